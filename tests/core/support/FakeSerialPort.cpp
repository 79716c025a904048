/*
 * Serves the serial port manager's calls from state the test scripts, all under one mutex because
 * the manager's threads and the test both call in. Test-side calls such as feed, setFailure,
 * hangUp, holdWrites and failWriteAt change that state and wake two wait conditions, and the
 * port-side reads, writes and waits recheck it after each wake. With UART rules each write pushes
 * m_sentAtNs, the moment the transmit buffer empties. The bytes still pending are derived from its
 * distance to m_clock, so draining needs no timer. Settings are only stored and returned.
 */
#include "support/FakeSerialPort.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

#include "axis/QextSerialPort.h"

#include <cstring>

void FakeSerialPort::setPortName(const QString &name) { QMutexLocker l(&m_mutex); m_name = name; }
QString FakeSerialPort::portName() const { QMutexLocker l(&m_mutex); return m_name; }
void FakeSerialPort::setBaudRate(BaudRateType rate) { QMutexLocker l(&m_mutex); m_baud = rate; }
BaudRateType FakeSerialPort::baudRate() const { QMutexLocker l(&m_mutex); return m_baud; }
void FakeSerialPort::setDataBits(DataBitsType bits) { QMutexLocker l(&m_mutex); m_dataBits = bits; }
DataBitsType FakeSerialPort::dataBits() const { QMutexLocker l(&m_mutex); return m_dataBits; }
void FakeSerialPort::setParity(ParityType parity) { QMutexLocker l(&m_mutex); m_parity = parity; }
ParityType FakeSerialPort::parity() const { QMutexLocker l(&m_mutex); return m_parity; }
void FakeSerialPort::setStopBits(StopBitsType bits) { QMutexLocker l(&m_mutex); m_stopBits = bits; }
StopBitsType FakeSerialPort::stopBits() const { QMutexLocker l(&m_mutex); return m_stopBits; }
void FakeSerialPort::setFlowControl(FlowType flow) { QMutexLocker l(&m_mutex); m_flow = flow; }
FlowType FakeSerialPort::flowControl() const { QMutexLocker l(&m_mutex); return m_flow; }

void FakeSerialPort::setTimeout(ulong sec, ulong millisec)
{
    QMutexLocker l(&m_mutex);
    m_timeoutMs = sec * 1000 + millisec;
}

ulong FakeSerialPort::timeoutMillisec() const { QMutexLocker l(&m_mutex); return m_timeoutMs; }
void FakeSerialPort::setLinkName(const QString &name) { QMutexLocker l(&m_mutex); m_linkName = name; }
QString FakeSerialPort::linkName() const { QMutexLocker l(&m_mutex); return m_linkName; }

bool FakeSerialPort::open(QIODevice::OpenMode)
{
    QMutexLocker l(&m_mutex);
    // The open mode is ignored, and a scripted failure leaves the port as it was.
    if (m_openFails) {
        m_lastError = E_INVALID_FD;
        return false;
    }
    m_open = true;
    // Reopening clears a hang-up and dropped output, so writes succeed again; bytes fed earlier
    // stay waiting.
    m_hungUp = false;
    m_outputDropped = false;
    m_lastError = 0;
    return true;
}

bool FakeSerialPort::openAgain(const LineDevice &lost)
{
    QMutexLocker l(&m_mutex);
    // Refused only when opens are not already set to fail and the lost line cannot be taken up by
    // the current device; a scripted failure fails in open instead, with E_INVALID_FD.
    const bool refused = !m_openFails && !lost.takesUp(m_named);
    if (refused)
        m_lastError = E_INVALID_DEVICE;
    // Unlocked before open, which locks the same non-recursive mutex again.
    l.unlock();
    return !refused && open(QIODevice::ReadWrite);
}

LineDevice FakeSerialPort::device() const { QMutexLocker l(&m_mutex); return m_named; }
void FakeSerialPort::setDevice(const LineDevice &device) { QMutexLocker l(&m_mutex); m_named = device; }

QString FakeSerialPort::errorString() const
{
    QMutexLocker l(&m_mutex);
    return m_lastError == E_INVALID_DEVICE ? m_named.text : QString();
}

void FakeSerialPort::close()
{
    QMutexLocker l(&m_mutex);
    if (!m_open)
        return;
    // Recorded before the drain. Without UART rules, or after discardOutput or a hang-up,
    // m_sentAtNs is zero and close returns at once.
    m_pendingAtClose = pendingNow();
    // As the kernel's close of a serial port: output still pending goes out first.
    waitForDrain(kClosingWaitMs);
    m_open = false;
}
bool FakeSerialPort::isOpen() const { QMutexLocker l(&m_mutex); return m_open; }

qint64 FakeSerialPort::bytesAvailable()
{
    QMutexLocker l(&m_mutex);
    // Failing polls count too, and a hang-up's E_IO_ERROR wins over a scripted failure.
    ++m_polls;
    if (m_failure || m_hungUp) {
        m_lastError = m_hungUp ? E_IO_ERROR : m_failure;
        return -1;
    }
    return m_pending.size();
}

ulong FakeSerialPort::lineStatus()
{
    QMutexLocker l(&m_mutex);
    ++m_modemRequests;
    return m_hungUp ? 0 : m_lineStatus;
}

qint64 FakeSerialPort::read(char *data, qint64 maxSize)
{
    QMutexLocker l(&m_mutex);
    // It never blocks: it takes at most what is pending, and 0 when nothing is.
    const int n = int(qMin<qint64>(maxSize, m_pending.size()));
    std::memcpy(data, m_pending.constData(), size_t(n));
    m_pending.remove(0, n);
    return n;
}

qint64 FakeSerialPort::write(const char *data, qint64 size)
{
    QMutexLocker l(&m_mutex);
    while (m_writesHeld)
        m_released.wait(&m_mutex);
    // m_writeCalls counts only while a failure is armed. With failWriteAt(1, 2), call 0 passes,
    // calls 1 and 2 fail, and call 2 disarms it, so call 3 passes again.
    if (m_failWriteAt >= 0 && m_writeCalls++ >= m_failWriteAt) {
        if (--m_failCount <= 0)
            m_failWriteAt = -1;
        m_lastError = E_TRANSMIT_OVERFLOW;
        return -1;
    }
    // Waits for room as the termios port does, with its bound of no progress.
    QElapsedTimer stall;
    stall.start();
    // Room is kUartBuffer minus the bytes still pending. The wait rechecks every millisecond or on
    // a wake, and gives up with an overflow once kWriteStallMs have passed.
    while (m_uart && pendingNow() + size > kUartBuffer && !m_hungUp && !m_outputDropped) {
        if (stall.elapsed() >= QextSerialPort::kWriteStallMs) {
            m_lastError = E_TRANSMIT_OVERFLOW;
            return -1;
        }
        m_changed.wait(&m_mutex, 1);
    }
    if (m_hungUp || m_outputDropped) {
        m_lastError = E_WRITE_FAILED;
        return -1;
    }
    // New bytes go out after those still pending, or from now if the buffer has emptied: 100 bytes
    // at 9600 baud into an empty buffer finish about 104 ms from now.
    if (m_uart)
        m_sentAtNs = qMax(m_sentAtNs, m_clock.nsecsElapsed()) + size * nsPerByte();
    m_written.append(data, int(size));
    m_writeSizes.append(int(size));
    return size;
}

void FakeSerialPort::flush() {}

void FakeSerialPort::discardOutput()
{
    QMutexLocker l(&m_mutex);
    // Zeroing the send time empties the buffer at once. Later writes fail with E_WRITE_FAILED
    // until an open clears the flag, and writers waiting for room wake to see it.
    m_sentAtNs = 0;
    m_outputDropped = true;
    m_changed.wakeAll();
}

qint64 FakeSerialPort::nsPerByte() const
{
    // Ten bits a byte, so 9600 baud gives 1041666 ns per byte; the qMax keeps a zero rate from
    // dividing by zero.
    return 10 * qint64(1000000000) / qMax<uint>(1, baudRateValue(m_baud));
}

qint64 FakeSerialPort::pendingNow() const
{
    // Rounds down: 5 ms left at 9600 baud is 4 bytes, and a send time already past gives 0.
    return qMax<qint64>(0, m_sentAtNs - m_clock.nsecsElapsed()) / nsPerByte();
}

void FakeSerialPort::waitForDrain(qint64 boundMs)
{
    const QDeadlineTimer until(boundMs);
    // Waiting releases the caller's hold on m_mutex, and waking each millisecond lets the
    // time-derived count fall without any signal.
    while (pendingNow() > 0 && !until.hasExpired())
        m_changed.wait(&m_mutex, 1);
}

void FakeSerialPort::waitForInput(unsigned long microseconds)
{
    QMutexLocker l(&m_mutex);
    // A wait without a time has the termios port's longest idle wait.
    const qint64 us = microseconds ? qint64(microseconds) : qint64(2000) * 1000;
    QDeadlineTimer until(Qt::PreciseTimer);
    until.setPreciseRemainingTime(0, us * 1000, Qt::PreciseTimer);
    while (!m_wake && m_pending.isEmpty() && !m_failure && !m_hungUp && !until.hasExpired())
        m_changed.wait(&m_mutex, until);
    // A wakeWaiter that came before the wait still ends it, because m_wake stays set until a wait
    // consumes it.
    m_wake = false;
}

void FakeSerialPort::wakeWaiter()
{
    QMutexLocker l(&m_mutex);
    m_wake = true;
    m_changed.wakeAll();
}

void FakeSerialPort::setUartRules(bool on) { QMutexLocker l(&m_mutex); m_uart = on; }

qint64 FakeSerialPort::outputPending() const { QMutexLocker l(&m_mutex); return pendingNow(); }
qint64 FakeSerialPort::pendingAtClose() const { QMutexLocker l(&m_mutex); return m_pendingAtClose; }
int FakeSerialPort::modemLineRequests() const { QMutexLocker l(&m_mutex); return m_modemRequests; }

void FakeSerialPort::hangUp()
{
    QMutexLocker l(&m_mutex);
    // From now on opens fail and pending output is gone; m_open is untouched, so isOpen stays true
    // until close.
    m_hungUp = m_openFails = true;
    m_sentAtNs = 0;
    m_changed.wakeAll();
}

void FakeSerialPort::failWriteAt(int call, int count)
{
    QMutexLocker l(&m_mutex);
    m_writeCalls = 0;
    m_failWriteAt = call;
    m_failCount = count;
}

void FakeSerialPort::holdWrites(bool held)
{
    QMutexLocker l(&m_mutex);
    m_writesHeld = held;
    // Held writers wake and recheck the flag, so only a release lets them go on.
    m_released.wakeAll();
}
ulong FakeSerialPort::lastError() const { QMutexLocker l(&m_mutex); return m_lastError; }

void FakeSerialPort::feed(const QByteArray &bytes)
{
    QMutexLocker l(&m_mutex);
    m_pending += bytes;
    m_changed.wakeAll();
}
QByteArray FakeSerialPort::pending() const { QMutexLocker l(&m_mutex); return m_pending; }
void FakeSerialPort::setLineStatus(ulong bits) { QMutexLocker l(&m_mutex); m_lineStatus = bits; }

void FakeSerialPort::setFailure(ulong error)
{
    QMutexLocker l(&m_mutex);
    m_failure = error;
    // Clearing the failure also clears the last error; setting one leaves lastError as it was
    // until the next poll reports it.
    if (!error)
        m_lastError = 0;
    m_changed.wakeAll();
}

void FakeSerialPort::setOpenFails(bool fails) { QMutexLocker l(&m_mutex); m_openFails = fails; }
QByteArray FakeSerialPort::written() const { QMutexLocker l(&m_mutex); return m_written; }
QList<int> FakeSerialPort::writeSizes() const { QMutexLocker l(&m_mutex); return m_writeSizes; }
int FakeSerialPort::pollCount() const { QMutexLocker l(&m_mutex); return m_polls; }
