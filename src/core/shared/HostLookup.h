#pragma once

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>

class QObject;

// The addresses of a host that a socket of the program names, without the
// window's thread waiting on a name server: a name is looked up on a thread
// of its own and waited for only until the caller's deadline. A lookup not
// done by then is given up; its late answer reaches nobody. One lookup of a
// name runs at a time: a caller while it runs waits for that one, so a name
// server that never answers holds one thread, however often it is asked.
class HostLookup
{
public:
    // An address written as one at once; a name's addresses in the order the
    // resolver gives them. Empty when the name does not resolve before the
    // deadline (or not at all).
    static QList<QHostAddress> addresses(const QString &host, QDeadlineTimer deadline);

    // The same without waiting: done runs on context's thread, from its event
    // loop, with what addresses() would give, and whether that is because the
    // deadline passed first; never once context is gone. The handle returned
    // is a child of context that goes by itself once done has run; deleting
    // it first cancels.
    using Done = std::function<void(const QList<QHostAddress> &found, bool timedOut)>;
    static QObject *start(const QString &host, QDeadlineTimer deadline, QObject *context, Done done);

    // Looks a name up, on the lookup's own thread.
    using Resolver = std::function<QList<QHostAddress>(const QString &name)>;
    // The resolver of the lookups that start from now on; an empty one puts
    // the system's back.
    static void setResolver(Resolver resolver);
};
