#include "axis/tcpserver.h"

#include "axis/PositionFormat.h"
#include "axis/cAxisInterface.h"
#include "shared/App.h"
#include "shared/HostLookup.h"
#include "shared/ReplyBacklog.h"
#include "widgets/QMessageBoxKovra.h"
#include "shared/SharedStruct.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

#include <sys/socket.h>

namespace {
// How long start-up waits for a listen address's name: far above what a name
// server of the plant network takes, short beside the start itself.
const int kNameLookupMs = 1000;
}

TCPServer::TCPServer(QWidget *parentWidget, cAxisInterface *axis, QString address)
    : axis(axis), parentWidget(parentWidget)
{
    QSettings &settings = App::kovraSettings();
    const quint16 port = quint16(settings.value("/SOCKET/Port", 50505).toInt() & 0xFFFF);
    charDnc = settings.value("/SOCKET/CharDnc", 2).toInt() & 0xFF;
    fmtMM = PositionFormat::checked(settings.value("/SOCKET/FmtMM", defaultFormatMM()).toString(),
                                    defaultFormatMM(), QStringLiteral("/SOCKET/FmtMM"));
    fmtInch = PositionFormat::checked(settings.value("/SOCKET/FmtInch", defaultFormatInch()).toString(),
                                      defaultFormatInch(), QStringLiteral("/SOCKET/FmtInch"));

    server = new QTcpServer(this);
    QString refused;
    if (!listen(address, port, refused)) {
        QMessageBoxKovra::critical(parentWidget, tr("DNC Server"), tr("Unable to start the server: %1.").arg(refused),
                                   QMessageBox::Ok, QMessageBox::NoButton);
        server->close();
        return;
    }
    connect(server, &QTcpServer::newConnection, this, &TCPServer::startConnection);
}

TCPServer::~TCPServer()
{
    delete server;
}

bool TCPServer::listen(const QString &address, quint16 port, QString &error)
{
    // An address written as one is listened on as written.
    QHostAddress written;
    if (written.setAddress(address)) {
        const bool ok = server->listen(written, port);
        error = server->errorString();
        return ok;
    }
    // A name is listened on at its own address of this machine, never on
    // all interfaces; plant clients ask by IPv4 address, so that comes first.
    QList<QHostAddress> named = HostLookup::addresses(address, QDeadlineTimer(kNameLookupMs));
    // A name other than "localhost" is meant for the plant's clients: its
    // loopback addresses (the host name as Debian's hosts file maps it to
    // 127.0.1.1) would serve none of them. Refused rather than listened on
    // at another address of this machine, which the operator did not choose.
    if (address.trimmed().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) {
        QStringList loopback;
        for (auto a = named.begin(); a != named.end();)
            a = a->isLoopback() ? (loopback << a->toString(), named.erase(a)) : a + 1;
        if (named.isEmpty() && !loopback.isEmpty()) {
            error = tr("%1 is only this machine's loopback address %2 here, which no other machine reaches")
                        .arg(address, loopback.join(QLatin1String(", ")));
            return false;
        }
    }
    std::stable_partition(named.begin(), named.end(),
                          [](const QHostAddress &a) { return a.protocol() == QAbstractSocket::IPv4Protocol; });
    // The socket layer's words for an address that is none of this machine's.
    error = QCoreApplication::translate("QNativeSocketEngine", "The address is not available");
    for (const QHostAddress &a : qAsConst(named)) {
        if (a.isEqual(QHostAddress::AnyIPv4, QHostAddress::ConvertV4MappedToIPv4) || a == QHostAddress::AnyIPv6)
            continue;
        if (server->listen(a, port))
            return true;
        error = server->errorString();
    }
    return false;
}

bool TCPServer::isListening() const
{
    return server && server->isListening();
}

quint16 TCPServer::serverPort() const
{
    return server ? server->serverPort() : 0;
}

void TCPServer::startConnection()
{
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        // Only the newest connection is answered: the one it replaces is
        // closed at once, its unsent replies dropped, so the server holds one
        // connection whether its clients read, hang or vanish.
        if (client) {
            // Reset, not closed: a close would leave the replies waiting in
            // the system's queue for as long as the client does not read.
            const linger reset{1, 0};
            ::setsockopt(int(client->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            client->abort();
            client->deleteLater();
        }
        client = socket;
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, &TCPServer::DncRead);
        connect(socket, &QTcpSocket::errorOccurred, this, &TCPServer::displayError);
    }
}

void TCPServer::DncRead()
{
    auto *from = qobject_cast<QTcpSocket *>(sender());
    if (from && from != client) {
        // An older connection: drop what it sends so its buffer cannot grow.
        from->readAll();
        return;
    }
    if (!client)
        return;
    const QByteArray data = client->readAll();
    if (!data.contains(char(charDnc)))
        return;
    // The reply line has no failure form: while the board does not answer, or
    // the camera delivers nothing, the request goes unanswered rather than
    // with values no longer confirmed.
    if (!axis->confirmPositionLine())
        return;

    const QByteArray line = PositionFormat::line(fmtMM, fmtInch, double(axis->ReadX()), double(axis->ReadZ()),
                                                 CurrentMachine, PositionFormat::Occasion::Trigger);
    // A client that asks and does not read gets no more replies than the
    // backlog holds.
    ReplyBacklog::write(*client, line);
}

void TCPServer::displayError(QAbstractSocket::SocketError socketError)
{
    if (socketError == QAbstractSocket::RemoteHostClosedError)
        return;
    // The text of the connection that failed (it may no longer be the newest).
    auto *from = qobject_cast<QTcpSocket *>(sender());
    QTcpSocket *failed = from ? from : client.data();
    const QString text = failed ? failed->errorString() : QString();
    QMessageBoxKovra::information(parentWidget, tr("TCP server"), tr("The following error occurred: %1.").arg(text),
                                  QMessageBox::Ok, QMessageBox::NoButton);
}

void TCPServer::closeSocket()
{
    if (client && client->state() == QAbstractSocket::ConnectedState)
        client->abort();
    if (server) {
        disconnect(server, &QTcpServer::newConnection, this, &TCPServer::startConnection);
        server->close();
    }
}
