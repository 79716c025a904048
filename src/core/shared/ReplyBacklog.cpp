#include "shared/ReplyBacklog.h"

#include <QAbstractSocket>
#include <QIODevice>

bool ReplyBacklog::write(QIODevice &peer, const QByteArray &reply)
{
    const qint64 waiting = peer.bytesToWrite();
    if (waiting > 0 && waiting + reply.size() > kMaxWaiting)
        return false;
    if (peer.write(reply) != reply.size())
        return false;
    // Handed to the system now, not at the next turn of the event loop: a
    // peer that asked and at once closed its sending side is let go as soon
    // as its close is read, and what still waits in the socket then is lost.
    // A peer that closed whole fails the write and is let go at once.
    if (auto *socket = qobject_cast<QAbstractSocket *>(&peer))
        socket->flush();
    return true;
}
