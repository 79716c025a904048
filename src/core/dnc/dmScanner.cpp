/*
 * Opens the DataMatrix serial line at 115200 baud in the constructor and turns its bytes into
 * codes through DmFrameReader. A one-shot timer of armDelayMs sets armed, and bytes arriving
 * before that are dropped. Receive errors mark the line lost, clear any partial code and are
 * signalled once.
 */
#include "dnc/dmScanner.h"

#include <QSettings>
#include <QTimerEvent>

#include "axis/ManageSerialPort.h"
#include "shared/App.h"

// This value is read only when the constructor starts the timer, so changing it affects only
// scanners made afterwards.
int dmScanner::armDelayMs = 500;

dmScanner::dmScanner(QObject *parent)
    : QObject(parent)
    , port(new ManageSerialPort())
{
    connect(port, &ManageSerialPort::MnewDataReceived, this, &dmScanner::slot_newDataReceived);
    connect(port, &ManageSerialPort::receiveError, this, &dmScanner::slot_receiveError);
    opened = port->openLine(
        App::kovraSettings().value(QStringLiteral("/DataMatrix/Port"), QStringLiteral("/dev/ttyACM0")).toString(), 115200,
        QStringLiteral("DataMatrix"));
    if (!opened && port->isInUse())
        busyText = port->busyText();
    if (opened) {
        buffer.clear();
        startTimer(armDelayMs);
        port->enableReceiving();
        port->receiveData();
    }
}

dmScanner::~dmScanner()
{
    port->stopReceiving();
    port->close();
    delete port;
}

void dmScanner::timerEvent(QTimerEvent *event)
{
    // Killing the timer on its first tick makes it one-shot.
    killTimer(event->timerId());
    armed = true;
}

void dmScanner::slot_newDataReceived(QByteArray data)
{
    if (!armed)
        return;
    QString code;
    if (buffer.append(data, code))
        emit receivedDmCode(code);
}

void dmScanner::slot_receiveError()
{
    // The line keeps failing while it is dead: it is told once.
    if (lost)
        return;
    lost = true;
    // A code cut by the unplug is no code.
    buffer.clear();
    emit lineLost();
}
