#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QMutex>
#include <QWaitCondition>

#include "axis/AbstractSerialPort.h"

// A scripted port for the serial port manager: the test decides exactly what
// is waiting at each poll, the modem lines and the failures, and sees every
// write call. Thread-safe (the manager's threads call it). A wait for input
// ends when bytes are fed, a failure is set, the line hangs up or the waiter
// is woken.
//
// With UART rules it answers as the termios port does on a real UART (a
// 16550, a USB adapter): modem-line requests are answered (and counted),
// written bytes wait in a transmit buffer of kUartBuffer bytes that drains at
// the baud rate (ten bits a byte), a write waits for room, flush waits for the
// drain up to the termios port's bound, close waits while output is pending
// (the kernel's closing wait) unless it was discarded.
class FakeSerialPort : public AbstractSerialPort
{
public:
    FakeSerialPort() { m_clock.start(); }
    void setPortName(const QString &name) override;
    QString portName() const override;
    void setBaudRate(BaudRateType rate) override;
    BaudRateType baudRate() const override;
    void setDataBits(DataBitsType bits) override;
    DataBitsType dataBits() const override;
    void setParity(ParityType parity) override;
    ParityType parity() const override;
    void setStopBits(StopBitsType bits) override;
    StopBitsType stopBits() const override;
    void setFlowControl(FlowType flow) override;
    FlowType flowControl() const override;
    void setTimeout(ulong sec, ulong millisec) override;
    ulong timeoutMillisec() const;

    bool open(QIODevice::OpenMode mode) override;
    // Refuses, as the termios port does, a device that may not take up the lost line.
    bool openAgain(const LineDevice &lost) override;
    LineDevice device() const override;
    void close() override;
    bool isOpen() const override;
    qint64 bytesAvailable() override;
    ulong lineStatus() override;
    qint64 read(char *data, qint64 maxSize) override;
    qint64 write(const char *data, qint64 size) override;
    void flush() override;
    void discardOutput() override;
    void waitForInput(unsigned long microseconds) override;
    void wakeWaiter() override;
    ulong lastError() const override;
    // A refusal names what the name now leads to.
    QString errorString() const override;
    void setLinkName(const QString &name) override;
    QString linkName() const;

    // Makes bytes wait at once (all of them seen by the next poll).
    void feed(const QByteArray &bytes);
    QByteArray pending() const;
    void setLineStatus(ulong bits);
    // While set, bytesAvailable() answers -1 with this error (0: port healthy).
    void setFailure(ulong error);
    void setOpenFails(bool fails);
    // What the name leads to, and so the device opened (another adapter
    // plugged in under it once the line is lost).
    void setDevice(const LineDevice &device);
    // Every byte written, and the length of each write call.
    QByteArray written() const;
    QList<int> writeSizes() const;
    int pollCount() const;
    // The write call of that number (0: the next) fails, and so do the
    // count - 1 calls after it, as a stalled line's write does, writing
    // nothing.
    void failWriteAt(int call, int count = 1);
    // While held, every write waits (a peer that does not read).
    void holdWrites(bool held);

    void setUartRules(bool on);
    static constexpr int kUartBuffer = 4096;
    // The kernel's closing wait of a serial port.
    static constexpr int kClosingWaitMs = 30000;
    // Bytes in the transmit buffer not yet sent.
    qint64 outputPending() const;
    // Bytes pending when close was last called.
    qint64 pendingAtClose() const;
    int modemLineRequests() const;
    // The adapter unplugged: the line hangs up (polls fail, pending output
    // is gone) and opens fail until setOpenFails(false) plugs it back.
    void hangUp();

private:
    mutable QMutex m_mutex;
    QString m_name;
    BaudRateType m_baud = BAUD9600;
    DataBitsType m_dataBits = DATA_8;
    ParityType m_parity = PAR_NONE;
    StopBitsType m_stopBits = STOP_1;
    FlowType m_flow = FLOW_OFF;
    ulong m_timeoutMs = 0;
    QString m_linkName;
    bool m_open = false;
    LineDevice m_named;
    bool m_openFails = false;
    QByteArray m_pending;
    QByteArray m_written;
    QList<int> m_writeSizes;
    ulong m_lineStatus = 0;
    ulong m_failure = 0;
    ulong m_lastError = 0;
    int m_polls = 0;
    int m_failWriteAt = -1;
    int m_failCount = 0;
    int m_writeCalls = 0;
    bool m_writesHeld = false;
    QWaitCondition m_released;
    // Input, failures, hang-ups, wake-ups and dropped output.
    QWaitCondition m_changed;
    bool m_wake = false;
    bool m_uart = false;
    bool m_hungUp = false;
    bool m_outputDropped = false;
    QElapsedTimer m_clock;
    // When the last byte written has gone out (ns of m_clock).
    qint64 m_sentAtNs = 0;
    qint64 m_pendingAtClose = 0;
    int m_modemRequests = 0;

    // Under m_mutex.
    qint64 nsPerByte() const;
    qint64 pendingNow() const;
    void waitForDrain(qint64 boundMs);
};
