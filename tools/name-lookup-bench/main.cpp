// What the program's name lookups cost it, with the system's resolver as it
// is set up where the bench runs (a plant network, or a network namespace
// made to play one):
//
//   name-lookup-bench reports NAME [N]  N RFID write reports to NAME (port 9,
//                                       SockNotifyError on): threads and open
//                                       files before and after, the longest
//                                       hold of the window, the boxes
//   name-lookup-bench silent NAME PORT  one report to NAME:PORT, a server of
//                                       the bench on every address at PORT:
//                                       the hold, what the server received
//   name-lookup-bench end NAME:PORT     a DNC panel opened on NAME:PORT and
//                                       closed after 1 s, in a program of its
//                                       own: how long that program then takes
//                                       to end (stopped after 60 s)
//   name-lookup-bench listen NAME       the measure server with "/SOCKET/Ip"
//                                       = NAME: where it listens, the boxes
//
// Without arguments each runs once on "localhost".
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "axis/tcpserver.h"
#include "dnc/cDnc.h"
#include "rfid/cballuff.h"
#include "shared/App.h"
#include "shared/SharedStruct.h"
#include "widgets/QMessageBoxKovra.h"

namespace {

int boxes = 0;

qint64 monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int entries(const char *folder)
{
    return int(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

// A tag layout of 36 one-byte fields whose write report goes to host:port.
void reportLayout(const QString &host, int port)
{
    QDir().mkpath("balluff");
    QFile f("balluff/bench.ini");
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write("[SETTINGS]\nTagType=M\nCustomer=Vuzedu\nSockNotifyError=true\nSockAddress=" + host.toUtf8()
            + "\nSockPort=" + QByteArray::number(port) + "\nTotFields=36\n");
    for (int i = 0; i < 36; ++i)
        f.write("[FIELD" + QByteArray::number(i) + "]\nLabel=f\nAddress=" + QByteArray::number(i)
                + "\nByteLength=1\nType=UBIN\n");
    CurrentMachine.Balluff = QStringLiteral("bench.ini");
}

// The reports' longest hold of the window, in ms.
qint64 report(cBalluffUI &editor, int count)
{
    qint64 longest = 0;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer t;
        t.start();
        editor.sendTcpMessage();
        longest = std::max(longest, t.elapsed());
    }
    return longest;
}

int reports(const QString &name, int count)
{
    boxes = 0;
    reportLayout(name, 9);
    QWidget host;
    cBalluffUI editor(&host, nullptr);
    if (!editor.ReadBallufConf(CurrentMachine.Balluff))
        return 1;
    const int threads = entries("/proc/self/task");
    const int files = entries("/proc/self/fd");
    const qint64 longest = report(editor, count);
    std::printf("%d reports to %s: threads %d -> %d, open files %d -> %d, longest hold %lld ms, %d boxes\n", count,
                qPrintable(name), threads, entries("/proc/self/task"), files, entries("/proc/self/fd"),
                static_cast<long long>(longest), boxes);
    return 0;
}

int silent(const QString &name, int port)
{
    boxes = 0;
    QTcpServer server;
    if (!server.listen(QHostAddress::Any, quint16(port)))
        return 1;
    int connections = 0;
    QList<int> sizes; // of what each connection brought
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *s = server.nextPendingConnection()) {
            ++connections;
            QObject::connect(s, &QTcpSocket::disconnected, [s, &sizes] {
                sizes << int(s->readAll().size());
                s->deleteLater();
            });
        }
    });
    reportLayout(name, port);
    QWidget host;
    cBalluffUI editor(&host, nullptr);
    if (!editor.ReadBallufConf(CurrentMachine.Balluff))
        return 1;
    const qint64 held = report(editor, 1);
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 2000 && sizes.size() < connections + (connections == 0))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QStringList got;
    for (int n : qAsConst(sizes))
        got << (n ? QStringLiteral("%1 bytes").arg(n) : QStringLiteral("empty"));
    std::printf("report to %s:%d: hold %lld ms, %d boxes; the server: %d connections (%s)\n", qPrintable(name), port,
                static_cast<long long>(held), boxes, connections, qPrintable(got.join(", ")));
    return 0;
}

// The program of "end": the panel looks its server up, is closed, and the
// program ends as the operator program does after its window closed.
int endChild(const QString &socket)
{
    if (!openDatabase())
        return 1;
    QDir().mkpath("dnc");
    QFile f("dnc/bench.dnc");
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    f.write("[SETTINGS]\nTotFields=1\n[FIELD0]\nLabel=T\nDncLabel=T\nFieldType=int\n");
    f.close();
    CurrentMachine.dncFormat = QStringLiteral("bench.dnc");
    CurrentMachine.dncSocket = socket;
    {
        QWidget host;
        cDnc panel(nullptr, nullptr, &host);
        if (!panel.init(false, -1))
            return 1;
        QElapsedTimer open;
        open.start();
        while (open.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::printf("panel state after 1 s: %s\n", qPrintable(panel.form()->lblMessage->text()));
        panel.closeForm();
    }
    std::printf("closed %lld\n", static_cast<long long>(monotonicNs()));
    std::fflush(stdout);
    return 0;
}

int end(const QString &socket)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("end-child"), socket});
    QByteArray out;
    while (!out.contains("closed ") && child.waitForReadyRead(60000))
        out += child.readAllStandardOutput();
    const bool ended = child.waitForFinished(60000);
    const qint64 now = monotonicNs();
    out += child.readAllStandardOutput();
    const int at = out.indexOf("closed ");
    if (at < 0) {
        child.kill();
        child.waitForFinished(-1);
        std::fprintf(stderr, "name-lookup-bench: the panel's program did not close its panel\n");
        return 1;
    }
    std::printf("%s", out.left(at).constData());
    const qint64 closed = out.mid(at + 7).trimmed().toLongLong();
    if (!ended) {
        child.kill();
        child.waitForFinished(-1);
        std::printf("DNC panel on %s: the program's end after the panel closed: not within 60 s (stopped)\n",
                    qPrintable(socket));
    } else {
        std::printf("DNC panel on %s: the program's end after the panel closed: %.0f ms\n", qPrintable(socket),
                    double(now - closed) / 1e6);
    }
    return 0;
}

int listen(const QString &name)
{
    boxes = 0;
    App::kovraSettings().setValue(QStringLiteral("/SOCKET/Port"), 0);
    TCPServer server(nullptr, nullptr, name);
    auto *listener = server.findChild<QTcpServer *>();
    std::printf("measure server on \"%s\": %s, %d boxes\n", qPrintable(name),
                server.isListening() ? qPrintable(QStringLiteral("listens on ") + listener->serverAddress().toString())
                                     : "not listening",
                boxes);
    server.closeSocket();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QMessageBoxKovra::setHandler([](const QMessageBoxKovra::Box &b) {
        std::printf("  box \"%s\": %s\n", qPrintable(b.title), qPrintable(b.text));
        ++boxes;
        return QMessageBox::Ok;
    });
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        return 1;
    App::resetKovraSettings();
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    if (mode == QLatin1String("reports"))
        return reports(args.value(1), std::max(1, args.value(2, QStringLiteral("30")).toInt()));
    if (mode == QLatin1String("silent"))
        return silent(args.value(1), args.value(2).toInt());
    if (mode == QLatin1String("end"))
        return end(args.value(1));
    if (mode == QLatin1String("end-child"))
        return endChild(args.value(1));
    if (mode == QLatin1String("listen"))
        return listen(args.value(1));
    if (!mode.isEmpty()) {
        std::fprintf(stderr, "usage: name-lookup-bench [reports NAME [N] | silent NAME PORT | end NAME:PORT | "
                             "listen NAME]\n");
        return 2;
    }
    QTcpServer free;
    if (!free.listen(QHostAddress::LocalHost, 0))
        return 1;
    const int port = free.serverPort();
    free.close();
    const QString local = QStringLiteral("localhost");
    return reports(local, 3) || silent(local, port) || end(local + QStringLiteral(":9")) || listen(local);
}
