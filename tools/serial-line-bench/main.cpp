// What a serial line costs on a real UART's rules, for the figures of the
// serial code (the tests' UART-rules port stands for the adapter):
//   close   how long a close holds the calling (window's) thread at 9600 baud
//           with 10 000 bytes handed to the line
//   idle    the CPU three idle lines take over 5 s (modem lines answered)
//   replug  the time from an adapter plugged back under its configured name
//           (a link, as under /dev/serial/by-id) to the first answer read,
//           while the owner asks every 300 ms as the board link does
//
//   takeover a simulator's line lost (named by its number, or by a link): its
//           freed number made a login's terminal (another user's, its
//           session's), keys typed there while the owner polls: what reached
//           whom within 5 s; then the user's simulator started anew on that
//           number, the link made anew: how soon it is taken up
//   swap    an adapter unplugged and another plugged in under its name
//   board   the board's adapter pulled while an answer is on its way (its
//           "X100 Z200 I0 O0", or the "T" of a type report on a type 3
//           machine), the X lock switched meanwhile, plugged back with the
//           board 474 mm further: the first position the link takes, the
//           machine type, and what the board gets before its first answer
//
//   serial-line-bench [close|idle|replug|takeover|swap|board]...     (default: all)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include "axis/ManageSerialPort.h"
#include "axis/cAxisInterface.h"
#include "shared/App.h"
#include "shared/SharedStruct.h"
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

// A line as the board link keeps it: asked every 300 ms, taken up again once lost.
struct PollingLine
{
    ManageSerialPort manager;
    QTimer ask;
    QByteArray read;
    QElapsedTimer clock;
    qint64 takenUpMs = -1;

    explicit PollingLine(const QString &name)
    {
        manager.setReopenInterval(ManageSerialPort::kReopenIntervalMs);
        manager.enableSending();
        manager.enableReceiving();
        if (!manager.openLine(name, 115200, QString()) || manager.receiveData() != 1)
            std::fprintf(stderr, "cannot open %s\n", qPrintable(name));
        QObject::connect(&manager, &ManageSerialPort::MnewDataReceived, [this](const QByteArray &b) { read += b; });
        QObject::connect(&manager, &ManageSerialPort::lineRestored, [this] { takenUpMs = clock.elapsed(); });
        QObject::connect(&ask, &QTimer::timeout, [this] {
            QByteArray request("\x05H\r");
            manager.sendData(request);
        });
        ask.start(300);
    }
};

void takeover()
{
    for (const bool viaLink : {false, true}) {
        QTemporaryDir dir;
        auto simulator = std::make_unique<PtyPeer>();
        const QString number = simulator->slavePath();
        const QString name = viaLink ? dir.filePath("ttyAdapter") : number;
        if (viaLink)
            QFile::link(number, name);
        PollingLine line(name);
        wait(500);
        simulator->hangUp();
        wait(500);
        simulator.reset();
        // The number freed is a login's: its session's controlling terminal,
        // another user's when the bench may give it away.
        auto login = PtyPeer::withName(number, PtyPeer::Terminal);
        if (!login) {
            std::fprintf(stderr, "takeover: %s not made again\n", qPrintable(number));
            return;
        }
        if (::chown(QFile::encodeName(number).constData(), 65534, 65534) != 0)
            std::printf("takeover: %s stays the bench user's\n", qPrintable(number));
        QProcess shell;
        shell.start("setsid", {"sh", "-c", "exec 3<>\"$0\"; echo in; exec sleep 600", number});
        shell.waitForReadyRead(10000);
        line.read.clear();
        line.clock.start();
        wait(2500);
        const QByteArray typed("secret-keystrokes");
        login->write(typed);
        wait(2500);
        termios tio{};
        ::tcgetattr(login->masterFd(), &tio);
        const QByteArray intoTerminal = login->readAvailable();
        std::printf("takeover (%s): %s; the terminal %s; %d bytes typed there read as line data; %d polls written "
                    "into it\n",
                    viaLink ? "through a link still pointing there" : "by its number",
                    line.takenUpMs < 0 ? "not taken up in 5 s"
                                       : qPrintable(QStringLiteral("taken up after %1 ms").arg(line.takenUpMs)),
                    (tio.c_lflag & ICANON) ? "left as it was" : "set raw", line.read.count(typed) * typed.size(),
                    intoTerminal.count('\x05'));
        shell.kill();
        shell.waitForFinished();
        if (!viaLink)
            continue;
        // The user's own simulator started anew on the number freed, the link made anew.
        login.reset();
        simulator = PtyPeer::withName(number, PtyPeer::Raw);
        QFile::remove(name);
        QFile::link(number, name);
        line.clock.start();
        line.takenUpMs = -1;
        while (line.takenUpMs < 0 && line.clock.elapsed() < 5000)
            wait(1);
        std::printf("takeover: the user's simulator anew on %s behind a link made anew: %s\n", qPrintable(number),
                    line.takenUpMs < 0 ? "not taken up in 5 s"
                                       : qPrintable(QStringLiteral("taken up after %1 ms").arg(line.takenUpMs)));
    }
}

void swap()
{
    auto owned = std::make_unique<FakeSerialPort>();
    FakeSerialPort *port = owned.get();
    port->setDevice({LineDevice::UsbAdapter, "usb A", "USB adapter with serial number A"});
    ManageSerialPort m(std::move(owned));
    m.setReopenInterval(ManageSerialPort::kReopenIntervalMs);
    m.enableSending();
    m.enableReceiving();
    m.open();
    m.receiveData();
    QTimer ask;
    QObject::connect(&ask, &QTimer::timeout, [&] {
        QByteArray request("\x05H\r");
        m.sendData(request);
    });
    ask.start(300);
    wait(500);
    port->hangUp();
    wait(500);
    port->setDevice({LineDevice::UsbAdapter, "usb B", "USB adapter with serial number B"});
    const int before = port->written().size();
    port->setOpenFails(false);
    wait(3000);
    std::printf("swap: another adapter under the name for 3 s: %s, %d request bytes written to it\n",
                m.isLost() ? "not taken up" : "taken up", port->written().size() - before);
}

void boardReplug(const QByteArray &cut, int type)
{
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    App::resetKovraSettings();
    MachineSettings = s_MachineSettings();
    CurrentMachine = s_machine();
    MachineSettings.type = type;
    const QString name = dir.filePath("ttyAxb");
    auto board = std::make_unique<PtyPeer>();
    board->setResponder([](const QByteArray &) { return QByteArray("X100 Z200 I0 O0\r"); });
    QFile::link(board->slavePath(), name);
    App::kovraSettings().setValue("/TTY/AxbPort", name);
    auto link = std::make_unique<cAxisInterface>(nullptr, nullptr);
    QString first; // the position taken when the board answered again
    QObject::connect(link.get(), &cAxisInterface::silenceChanged, [&](bool silent) {
        if (!silent && first.isEmpty())
            first = QString::number(link->ReadX(), 'f', 3);
    });
    wait(1000);
    // The board stops in the middle of an answer, and is unplugged.
    board->setResponder([](const QByteArray &) { return QByteArray(); });
    board->write(cut);
    wait(200);
    board->hangUp();
    wait(500);
    link->SetXLock(true);
    board = std::make_unique<PtyPeer>();
    board->setResponder([](const QByteArray &) { return QByteArray("X474000 Z200 I0 O0\r"); });
    QFile::remove(name);
    QFile::link(board->slavePath(), name);
    QElapsedTimer t;
    t.start();
    while (first.isEmpty() && t.elapsed() < 5000)
        wait(1);
    const QByteArray got = board->received();
    std::printf("board (%s cut off): first X taken after the replug %s mm (the board at 474.000); machine type %d "
                "(was %d); before its first answer the board got %s\n",
                cut.constData(), first.isEmpty() ? "none" : qPrintable(first), MachineSettings.type, type,
                got.startsWith("\x05" "B1\r") ? "the X lock (B1)" : "no lock");
    link.reset();
    App::resetKovraSettings();
    QDir::setCurrent(before);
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
        what = QStringList{"close", "idle", "replug", "takeover", "swap", "board"};
    for (const QString &w : what) {
        if (w == "close")
            closeHold();
        else if (w == "idle")
            idleCpu();
        else if (w == "replug")
            replug();
        else if (w == "takeover")
            takeover();
        else if (w == "swap")
            swap();
        else if (w == "board")
            for (const QByteArray &cut : {QByteArray("X100 Z200 I0 O0"), QByteArray("T")})
                boardReplug(cut, cut == "T" ? 3 : 0);
    }
    return 0;
}
