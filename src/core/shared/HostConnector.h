#pragma once

#include <QAbstractSocket>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QSocketNotifier;
class QTcpSocket;

// Connects a socket to a host written as an address or a name within one
// time: the name looked up without the window waiting on a name server
// (HostLookup), its addresses tried in turn, each given an even share of the
// time left, so that a first address that drops its packets leaves the
// others their turn. A connection made is the one used.
class HostConnector : public QObject
{
    Q_OBJECT
public:
    // Waits on this thread, at most until the deadline (a finite one). Only
    // the last address tried reaches the socket's signals: an earlier one
    // that fails is no failure of the connection.
    static bool connectWithin(QTcpSocket &socket, const QString &host, quint16 port, QDeadlineTimer deadline);

    // In the background: socket gets the connection once made (its state
    // goes to connected); until then it stays unconnected, and the steps
    // are told by stateChanged(), a connection that did not come by failed().
    explicit HostConnector(QTcpSocket *socket, QObject *parent = nullptr);
    ~HostConnector() override;

    // Drops what an earlier call started; the lookup and the connection
    // within withinMs.
    void connectTo(const QString &host, quint16 port, int withinMs);
    // Drops the lookup or connection under way; nothing more is told.
    void abort();

signals:
    // Host lookup (a name), connecting, unconnected (before failed()).
    void stateChanged(QAbstractSocket::SocketState state);
    // The reason: the last address's error, or the time that ran out.
    void failed(const QString &reason);

private:
    void lookedUp(const QList<QHostAddress> &found, bool timedOut);
    void tryNext();
    void attemptEnded();
    void stopWatch();
    void dropAttempt();
    void fail(const QString &reason);

    QTcpSocket *socket;
    QPointer<QObject> lookup;
    int attempt = -1; // the descriptor of the try under way
    QPointer<QSocketNotifier> watch;
    QTimer turn;
    QList<QHostAddress> addresses;
    int next = 0;
    bool named = false;
    quint16 port = 0;
    QDeadlineTimer deadline;
    QString lastError;
};
