/*
 * Implements the pseudo-terminal peer around one master descriptor. The constructor opens the
 * pair, makes the master non-blocking and keeps the slave open. The step-by-step calls loop over
 * non-blocking reads and writes with short polls until their timeout passes. setResponder instead
 * lets a socket notifier call onReadable, which drains the master, records, signals and answers. A
 * master of -1, after a failed openpty or after hangUp, makes every read return empty and every
 * write return false.
 */
#include "support/PtyPeer.h"
#include "support/ProcessWait.h"

#include <QElapsedTimer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

PtyPeer::PtyPeer(LineMode mode, QObject *parent) : QObject(parent)
{
    char name[256] = {0};
    // On failure both descriptors go back to -1, so isValid() is false and the error text stays
    // readable.
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        m_master = m_slave = -1;
        return;
    }
    // Below, the master becomes non-blocking so the read loops end on EAGAIN instead of hanging,
    // and both ends are close-on-exec so processes started by the tests do not inherit them.
    m_slavePath = QString::fromLocal8Bit(name);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    // cfmakeraw on the slave turns off echo and CR/LF translation, so bytes pass unchanged in both
    // directions.
    if (mode == Raw) {
        termios tio;
        ::tcgetattr(m_slave, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(m_slave, TCSANOW, &tio);
    }
    // The slave stays open here too, so the line does not hang up while the
    // code under test closes and reopens its port.
}

std::unique_ptr<PtyPeer> PtyPeer::withName(const QString &path, LineMode mode)
{
    // The number at the end of a slave path, e.g. 7 for "/dev/pts/7".
    const auto number = [](const QString &slave) { return slave.section('/', -1).toInt(); };
    std::vector<std::unique_ptr<PtyPeer>> made; // the lower numbers, held while they climb
    // Each try opens one more terminal while the earlier ones stay held, so the kernel's lowest
    // free number climbs. For target 3 with 1 and 3 free, the tries get 1 and then 3: found.
    const bool found = QTest::qWaitFor([&] {
        made.push_back(std::make_unique<PtyPeer>(mode));
        // A number above the target means the target is still taken. Releasing all held terminals
        // lets the next try start from the lowest free number again.
        if (number(made.back()->slavePath()) > number(path))
            made.clear(); // not free yet: from the lowest again
        return !made.empty() && made.back()->slavePath() == path;
    }, kProcessWaitMs);
    // The match is moved out. The others are destroyed with the vector, which frees their numbers.
    return found ? std::move(made.back()) : nullptr;
}

PtyPeer::~PtyPeer()
{
    // The notifier goes before the descriptor it watches is closed.
    delete m_notifier;
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
}

bool PtyPeer::write(const QByteArray &data, int timeoutMs)
{
    if (m_master < 0)
        return false;
    int done = 0;
    QElapsedTimer stall;
    stall.start();
    while (done < data.size()) {
        const ssize_t w = ::write(m_master, data.constData() + done, size_t(data.size() - done));
        // Every bit of progress restarts the stall timer, so timeoutMs limits a pause, not the
        // whole write.
        if (w > 0) {
            done += int(w);
            stall.restart();
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        const qint64 left = timeoutMs - stall.elapsed();
        if (left <= 0)
            return false;
        // Waits at most 50 ms for room, then checks the stall limit again.
        pollfd p{m_master, POLLOUT, 0};
        ::poll(&p, 1, int(qMin<qint64>(left, 50)));
    }
    return true;
}

QByteArray PtyPeer::readAvailable()
{
    QByteArray out;
    if (m_master < 0)
        return out;
    char buf[4096];
    // Drains the master until read reports nothing more.
    for (;;) {
        const ssize_t r = ::read(m_master, buf, sizeof buf);
        if (r > 0) {
            out.append(buf, int(r));
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        break; // EAGAIN, or EIO while no slave is open
    }
    return out;
}

bool PtyPeer::allRead() const
{
    // A poll of the terminal first hands it what was written and is still
    // on its way (a count alone may miss that).
    pollfd readable{m_slave, POLLIN, 0};
    // A zero-timeout poll of the slave: 0 means nothing waits there for the reader. Without a
    // slave the answer is false.
    return m_slave >= 0 && ::poll(&readable, 1, 0) == 0;
}

bool PtyPeer::waitForReadyRead(int timeoutMs)
{
    if (m_master < 0)
        return false;
    pollfd p{m_master, POLLIN, 0};
    int r;
    do {
        // An interrupted poll is repeated with the full timeout.
        r = ::poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    return r > 0 && (p.revents & POLLIN);
}

QByteArray PtyPeer::read(int count, int timeoutMs)
{
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (out.size() < count) {
        char buf[4096];
        // Each read asks only for what is still missing, so no byte beyond count is consumed.
        const ssize_t r = m_master >= 0
            ? ::read(m_master, buf, size_t(qMin<int>(count - out.size(), int(sizeof buf))))
            : -1;
        if (r > 0) {
            out.append(buf, int(r));
            continue;
        }
        const qint64 left = timeoutMs - t.elapsed();
        // After hangUp the master is -1 and the loop ends with what arrived.
        if (left <= 0 || m_master < 0)
            break;
        waitForReadyRead(int(qMin<qint64>(left, 50)));
    }
    return out;
}

QByteArray PtyPeer::readUntil(const QByteArray &terminator, int timeoutMs)
{
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (!out.endsWith(terminator)) {
        // One byte at a time, so nothing after the terminator is consumed.
        char c;
        const ssize_t r = m_master >= 0 ? ::read(m_master, &c, 1) : -1;
        if (r == 1) {
            out.append(c);
            continue;
        }
        const qint64 left = timeoutMs - t.elapsed();
        if (left <= 0 || m_master < 0)
            break;
        waitForReadyRead(int(qMin<qint64>(left, 50)));
    }
    return out;
}

QByteArray PtyPeer::readFor(int ms)
{
    QByteArray out;
    QElapsedTimer t;
    t.start();
    // Always lasts the full ms, even when bytes come early, so it can show that nothing more
    // follows.
    for (;;) {
        out += readAvailable();
        const qint64 left = ms - t.elapsed();
        if (left <= 0)
            break;
        waitForReadyRead(int(qMin<qint64>(left, 20)));
    }
    return out;
}

void PtyPeer::setResponder(std::function<QByteArray(const QByteArray &)> responder)
{
    m_responder = std::move(responder);
    // The notifier is made once, on the first real responder and only with a valid master. An
    // empty function later only disables it.
    if (m_responder && !m_notifier && m_master >= 0) {
        m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &PtyPeer::onReadable);
    }
    if (m_notifier)
        m_notifier->setEnabled(bool(m_responder));
}

void PtyPeer::onReadable()
{
    const QByteArray chunk = readAvailable();
    // A wake-up with nothing to read is dropped without a signal.
    if (chunk.isEmpty())
        return;
    m_received += chunk;
    emit chunkReceived(chunk);
    if (m_responder) {
        // The answer goes out through write with its default timeout, which can block the event
        // loop until the line takes it.
        const QByteArray answer = m_responder(chunk);
        if (!answer.isEmpty())
            write(answer);
    }
}

void PtyPeer::hangUp()
{
    // The notifier is deleted before its descriptor closes. The slave stays open until
    // destruction.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}
