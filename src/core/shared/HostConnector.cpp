#include "shared/HostConnector.h"

#include "shared/HostLookup.h"

#include <QCoreApplication>
#include <QSignalBlocker>
#include <QSocketNotifier>
#include <QTcpSocket>

#include <cerrno>
#include <climits>
#include <cstring>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The share of the time left that the next of `left` addresses may take;
// 0 when none is left.
int share(const QDeadlineTimer &deadline, int left)
{
    const qint64 remaining = deadline.remainingTime();
    if (remaining <= 0 || left <= 0)
        return 0;
    return int(qBound<qint64>(1, remaining / left, INT_MAX));
}

// Where a try connects to; 0 for no address a socket can take.
socklen_t socketAddress(const QHostAddress &address, quint16 port, sockaddr_storage &to)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4) {
        auto *in = reinterpret_cast<sockaddr_in *>(&to);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(v4);
        return sizeof *in;
    }
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return 0;
    auto *in6 = reinterpret_cast<sockaddr_in6 *>(&to);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    std::memcpy(&in6->sin6_addr, &bytes, sizeof bytes);
    const QString scope = address.scopeId();
    bool numbered = false;
    in6->sin6_scope_id = scope.toUInt(&numbered);
    if (!scope.isEmpty() && !numbered)
        in6->sin6_scope_id = ::if_nametoindex(scope.toLatin1().constData());
    return sizeof *in6;
}

// The socket layer's own words.
QString timedOutText()
{
    return QCoreApplication::translate("QAbstractSocket", "Socket operation timed out");
}

} // namespace

bool HostConnector::connectWithin(QTcpSocket &socket, const QString &host, quint16 port, QDeadlineTimer deadline)
{
    // A connection whose write timed out may still be closing: the next
    // would be refused on it.
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.abort();
    const QList<QHostAddress> addresses = HostLookup::addresses(host, deadline);
    for (int i = 0; i < addresses.size(); ++i) {
        // No attempt is begun without time to wait for it: one cut at once
        // would leave the server an empty connection.
        const int wait = share(deadline, int(addresses.size()) - i);
        if (wait == 0)
            break;
        const bool last = i + 1 == addresses.size();
        const QSignalBlocker quiet(last ? nullptr : &socket);
        socket.connectToHost(addresses.at(i), port, QIODevice::ReadWrite);
        if (socket.waitForConnected(wait))
            return true;
        if (!last)
            socket.abort();
    }
    return false;
}

HostConnector::HostConnector(QTcpSocket *socket, QObject *parent) : QObject(parent), socket(socket)
{
    turn.setSingleShot(true);
    turn.setTimerType(Qt::PreciseTimer);
    connect(&turn, &QTimer::timeout, this, [this] {
        // A connection made as the turn ends is used, not cut empty.
        pollfd p{attempt, POLLOUT, 0};
        if (attempt >= 0 && ::poll(&p, 1, 0) == 1) {
            attemptEnded();
            return;
        }
        lastError = timedOutText();
        dropAttempt();
        tryNext();
    });
}

HostConnector::~HostConnector()
{
    dropAttempt();
}

void HostConnector::connectTo(const QString &host, quint16 port, int withinMs)
{
    abort();
    this->port = port;
    deadline = QDeadlineTimer(qMax(0, withinMs));
    addresses.clear();
    next = 0;
    lastError.clear();
    named = !QHostAddress().setAddress(host);
    emit stateChanged(named ? QAbstractSocket::HostLookupState : QAbstractSocket::ConnectingState);
    lookup = HostLookup::start(host, deadline, this,
                               [this](const QList<QHostAddress> &found, bool timedOut) { lookedUp(found, timedOut); });
}

void HostConnector::abort()
{
    delete lookup;
    dropAttempt();
}

void HostConnector::lookedUp(const QList<QHostAddress> &found, bool timedOut)
{
    if (found.isEmpty()) {
        fail(timedOut ? tr("Host lookup timed out") : QCoreApplication::translate("QAbstractSocket", "Host not found"));
        return;
    }
    addresses = found;
    if (named)
        emit stateChanged(QAbstractSocket::ConnectingState);
    tryNext();
}

// Each try is a descriptor of this class's own that only connects: nothing
// reads from it before the caller's socket has the connection.
void HostConnector::tryNext()
{
    while (attempt < 0) {
        const int wait = share(deadline, int(addresses.size()) - next);
        if (wait == 0) {
            fail(lastError.isEmpty() ? timedOutText() : lastError);
            return;
        }
        sockaddr_storage to{};
        const socklen_t size = socketAddress(addresses.at(next++), port, to);
        const int fd = size ? ::socket(to.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0) : -1;
        if (fd < 0) {
            lastError = size ? qt_error_string(errno) : QCoreApplication::translate("QAbstractSocket", "Host not found");
            continue;
        }
        attempt = fd;
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&to), size) != 0 && errno != EINPROGRESS) {
            lastError = qt_error_string(errno);
            dropAttempt();
            continue;
        }
        watch = new QSocketNotifier(fd, QSocketNotifier::Write, this);
        connect(watch, &QSocketNotifier::activated, this, &HostConnector::attemptEnded);
        turn.start(wait);
    }
}

void HostConnector::attemptEnded()
{
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(attempt, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        error = errno;
    if (error != 0) {
        lastError = qt_error_string(error);
        dropAttempt();
        tryNext();
        return;
    }
    // The connection goes over to the caller's socket as it stands.
    turn.stop();
    stopWatch();
    const int fd = attempt;
    attempt = -1;
    if (!socket->setSocketDescriptor(fd, QAbstractSocket::ConnectedState, QIODevice::ReadWrite)) {
        ::close(fd);
        fail(socket->errorString());
    }
}

void HostConnector::stopWatch()
{
    // It may be the one whose signal runs now: it goes once that is done.
    if (watch) {
        watch->setEnabled(false);
        watch->deleteLater();
    }
    watch = nullptr;
}

void HostConnector::dropAttempt()
{
    turn.stop();
    stopWatch();
    if (attempt >= 0)
        ::close(attempt);
    attempt = -1;
}

void HostConnector::fail(const QString &reason)
{
    dropAttempt();
    emit stateChanged(QAbstractSocket::UnconnectedState);
    emit failed(reason);
}
