// What a serial line costs on a real UART's rules, for the figures of the
// serial code (the tests' UART-rules port stands for the adapter):
//   close   how long a close holds the calling (window's) thread at 9600 baud
//           with 10 000 bytes handed to the line
//   idle    the CPU three idle lines take over 5 s (modem lines answered)
//   replug  the time from an adapter plugged back under its configured name
//           (a link, as under /dev/serial/by-id) to the first answer read,
//           while the owner asks every 300 ms as the board link does
//
//   serial-line-bench [close|idle|replug]...     (default: all three)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <sys/resource.h>

#include "axis/ManageSerialPort.h"
#include "support/FakeSerialPort.h"
#include "support/PtyPeer.h"

namespace {

struct UartLine
{
    FakeSerialPort *port;
    std::unique_ptr<ManageSerialPort> manager;

    explicit UartLine(BaudRateType rate)
    {
        auto owned = std::make_unique<FakeSerialPort>();
        port = owned.get();
        port->setUartRules(true);
        port->setLineStatus(LS_DSR | LS_CTS);
        manager = std::make_unique<ManageSerialPort>(std::move(owned));
        manager->setBaudRate(rate);
        manager->enableSending();
        manager->enableReceiving();
        manager->open();
        manager->receiveData();
    }
};

double cpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop for ms without spinning.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void closeHold()
{
    UartLine line(BAUD9600);
    QByteArray bytes(10000, 'x');
    line.manager->sendData(bytes);
    QElapsedTimer t;
    t.start();
    while (line.port->outputPending() < FakeSerialPort::kUartBuffer - 64 && t.elapsed() < 10000)
        wait(1);
    t.start();
    line.manager->close();
    std::printf("close: held the calling thread %lld ms (9600 baud, 10000 bytes handed on, %lld in the driver)\n",
                static_cast<long long>(t.elapsed()), static_cast<long long>(FakeSerialPort::kUartBuffer));
}

void idleCpu()
{
    UartLine a(BAUD115200), b(BAUD115200), c(BAUD9600);
    wait(200);
    const double before = cpuSeconds();
    QElapsedTimer t;
    t.start();
    wait(5000);
    std::printf("idle: three lines took %.3f s of CPU in %.1f s (%d modem-line requests)\n", cpuSeconds() - before,
                t.elapsed() / 1000.0,
                a.port->modemLineRequests() + b.port->modemLineRequests() + c.port->modemLineRequests());
}

void replug()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("ttyAdapter");
    auto peer = std::make_unique<PtyPeer>();
    const auto answer = [](const QByteArray &) { return QByteArray("X1 Z2 I0 O0\r"); };
    peer->setResponder(answer);
    QFile::link(peer->slavePath(), name);
    ManageSerialPort m;
    m.setReopenInterval(ManageSerialPort::kReopenIntervalMs);
    m.enableSending();
    m.enableReceiving();
    if (!m.openLine(name, 115200, QString()) || m.receiveData() != 1) {
        std::fprintf(stderr, "replug: cannot open %s\n", qPrintable(name));
        return;
    }
    int answers = 0;
    QObject::connect(&m, &ManageSerialPort::MnewDataReceived, [&](const QByteArray &) { ++answers; });
    QTimer ask;
    QObject::connect(&ask, &QTimer::timeout, [&] {
        QByteArray request("\x05H\r");
        m.sendData(request);
    });
    ask.start(300);
    wait(1000);
    peer->hangUp();
    wait(500);
    peer = std::make_unique<PtyPeer>();
    peer->setResponder(answer);
    QFile::remove(name);
    QFile::link(peer->slavePath(), name);
    answers = 0;
    QElapsedTimer t;
    t.start();
    while (answers == 0 && t.elapsed() < 10000)
        wait(1);
    if (answers == 0)
        std::printf("replug: no answer within 10 s of the replug (the line was not taken up again)\n");
    else
        std::printf("replug: first answer %lld ms after the replug\n", static_cast<long long>(t.elapsed()));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The lines' own log (lost, opened again) is part of the run, not a fault.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        std::printf("%s\n", qPrintable(text));
    });
    QStringList what = app.arguments().mid(1);
    if (what.isEmpty())
        what = QStringList{"close", "idle", "replug"};
    for (const QString &w : what) {
        if (w == "close")
            closeHold();
        else if (w == "idle")
            idleCpu();
        else if (w == "replug")
            replug();
    }
    return 0;
}
