#include <QtTest>

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>

#include <csignal>
#include <memory>

#include "app/LabelPainter.h"
#include "app/LabelPrinter.h"
#include "app/PrintSpooler.h"
#include "camera/VideoDevice.h"
#include "camera/VideoStandIn.h"
#include "shared/App.h"
#include "shared/SharedStruct.h"
#include "widgets/animatedwidgets.h"
#include "support/FakeSpooler.h"
#include "support/ImageListFrameSource.h"
#include "support/MessageBoxRecorder.h"
#include "support/PaintedInk.h"
#include "support/PrivateSpooler.h"
#include "support/ProcessWait.h"
#include "support/RecordingPaintDevice.h"
#include "support/Screenshot.h"
#include "support/TestWorkDir.h"

namespace {

const QByteArray kReady = "LabelWriter-450 is ready\nno entries\n";
const QByteArray kQueued = "LabelWriter-450 is ready and printing\n"
                           "Rank    Owner   Job     File(s)                         Total Size\n"
                           "active  kovra   17      label                           2048 bytes\n";
// Another job waits, held; the label's job 17 has gone.
const QByteArray kOther = "LabelWriter-450 is ready\n"
                          "Rank    Owner   Job     File(s)                         Total Size\n"
                          "1st     root    18      other                           1024 bytes\n";
const QByteArray kBoth = kOther + "2nd     root    17      label                           2048 bytes\n";
// What a label that would not lie whole on the printer's label is refused with.
const QString kOffsetsTold = "The label does not fit the printer's label. It lies whole with /Printer/offsetX from %1 "
                             "to %2 and /Printer/offsetY from %3 to %4 in the settings (now %5 and %6).";
const QString kTooSmall = "The label does not fit the printer's label: the printer's label is too small for the tool "
                          "label.";

// A printer that keeps what is painted on it, or none at all.
class TestLabelPrinter : public LabelPrinter
{
public:
    using LabelPrinter::LabelPrinter;
    bool printerPresent = true;
    int opened = 0;
    std::shared_ptr<RecordingPaintDevice> device = std::make_shared<RecordingPaintDevice>();

protected:
    QString printerQueue() override { return "LabelWriter"; }
    std::shared_ptr<QPaintDevice> openPrinter(const QString &queue, const QString &file) override
    {
        ++opened;
        if (!printerPresent || queue != "LabelWriter")
            return nullptr;
        FakeSpooler::writeLabelFile(file);
        return device;
    }
};

// The camera on the stand-in device, capturing a white frame.
struct Camera
{
    std::shared_ptr<CVideoStandIn> io;
    std::unique_ptr<CVideoDevice> dev;

    Camera()
    {
        CVideoStandIn::Config config;
        config.node = "/stand-in/video0";
        config.frameIntervalMs = 5;
        QImage white(64, 64, QImage::Format_Grayscale8);
        white.fill(255);
        io = std::make_shared<CVideoStandIn>(std::make_shared<ImageListFrameSource>(QList<QImage>{white}), config);
        dev = std::make_unique<CVideoDevice>(config.node, nullptr, io);
        dev->Open(2);
        dev->SetSize(1280, 1024);
    }
    ~Camera() { dev->StopCapture(); }
};

sLabelData toolLabel()
{
    sLabelData l;
    l.machine = "LATHE 2";
    l.toolset = "Shaft";
    l.t = "12";
    l.x = "25.400";
    l.z = "-103.125";
    l.angle = "35.00";
    l.radius = "0.400";
    l.code = "C-77";
    return l;
}

// Main window's translation context for the message texts.
QString mw(const char *text) { return QCoreApplication::translate("MainWindow", text); }

// The message filled in with the numbers text tells, in their order.
QString filledIn(QString message, const QString &text, QList<int> &told)
{
    QRegularExpressionMatchIterator numbers = QRegularExpression("-?\\d+").globalMatch(text);
    while (numbers.hasNext())
        told << numbers.next().captured().toInt();
    for (const int n : qAsConst(told))
        message = message.arg(n);
    return message;
}

// Every text painted on the device, as its face's outlines, and every
// rectangle with its pen lie within the device.
bool inkWithin(const RecordingPaintDevice &device)
{
    QPainterPath ink;
    for (const RecordingPaintDevice::Text &t : device.texts) {
        QPainterPath outline;
        outline.addText(t.baseline, QFont(t.font, &device), t.text);
        ink.addPath(t.transform.map(outline));
    }
    for (const RecordingPaintDevice::Rect &r : device.rects)
        ink.addRect(r.transform.mapRect(r.rect.adjusted(-0.5, -0.5, 0.5, 0.5)));
    return QRectF(0, 0, device.width(), device.height()).contains(ink.boundingRect());
}

// Bounding box of the dark pixels of an image.
QRect inkBox(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

}

class TestLabel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void spoolerAnswers_data();
    void spoolerAnswers();
    void spoolerWords_data();
    void spoolerWords();
    void spoolerChildEnvironment();

    void failureTable_data();
    void failureTable();
    void busyStateWhilePainting();
    void clearModes_data();
    void clearModes();
    void printSettings_data();
    void printSettings();

    void layout_data();
    void layout();
    void paintedImage();

    void realSpooler_data();
    void realSpooler();
    void printedValuesWhole_data();
    void printedValuesWhole();

private:
    std::unique_ptr<TestWorkDir> wd;
    std::unique_ptr<PrivateSpooler> spooler;
    QTemporaryDir home;
};

void TestLabel::initTestCase()
{
    spooler = std::make_unique<PrivateSpooler>();
    if (!spooler->started())
        return;
    // The program's spooler library finds the spooler in the user's client
    // configuration, as a site names its print server, before anything else.
    const QByteArray server = qgetenv("CUPS_SERVER");
    QVERIFY(home.isValid());
    QVERIFY(QDir(home.path()).mkpath(".cups"));
    QFile conf(home.filePath(".cups/client.conf"));
    QVERIFY(conf.open(QIODevice::WriteOnly) && conf.write("ServerName " + server + '\n') > 0);
    conf.close();
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("CUPS_SERVER");
    QCOMPARE(PrintSpooler::server(), QString(server));
    qputenv("CUPS_SERVER", server);
}

void TestLabel::cleanupTestCase()
{
    spooler.reset();
}

void TestLabel::init()
{
    wd = std::make_unique<TestWorkDir>();
    App::resetKovraSettings();
    App::kovraSettings().setValue("/Printer/Delay", 0);
    // The whole label on the label queue's page, as the demo prints it.
    App::kovraSettings().setValue("/Printer/offsetX", -35);
    App::kovraSettings().setValue("/Printer/offsetY", -36);
    MachineSettings.printing = false;
    MachineSettings.ClearLabelMode = 0;
    MachineSettings.vendorName = "VendorX";
    MachineSettings.logoPrint = "Made here";
}

void TestLabel::cleanup()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    MachineSettings.printing = false;
    App::resetKovraSettings();
    wd.reset();
}

void TestLabel::spoolerAnswers_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<bool>("ready");

    QTest::newRow("ready, empty queue") << kReady << true;
    QTest::newRow("ready and printing") << kQueued << true;
    QTest::newRow("another job waiting") << kOther << true;
    QTest::newRow("own job behind another") << kBoth << true;
    QTest::newRow("job 170 is not job 17")
        << QByteArray("LabelWriter is ready\nRank Owner Job File(s) Total Size\n1st root 170 x 1 bytes\n") << true;
    QTest::newRow("printer and ready on two lines")
        << QByteArray("LabelWriter-450\nis ready\nno entries\n") << false;
    QTest::newRow("another printer ready") << QByteArray("Office is ready\nno entries\n") << false;
    QTest::newRow("lower-case name") << QByteArray("labelwriter-450 is ready\nno entries\n") << false;
    QTest::newRow("not ready") << QByteArray("LabelWriter-450 is not ready\n") << false;
    QTest::newRow("disabled") << QByteArray("LabelWriter-450 is disabled\nno entries\n") << false;
    QTest::newRow("silent") << QByteArray() << false;
    QTest::newRow("an error, no listing")
        << QByteArray("lpq: Error - The printer or class does not exist.\n") << false;
    QTest::newRow("ready line then NUL") << QByteArray("LabelWriter is ready\0no entries", 31) << true;
    QTest::newRow("ready after NUL") << QByteArray("no entries\0LabelWriter is ready", 31) << false;
    QTest::newRow("windows line ends") << QByteArray("LabelWriter is ready\r\nno entries\r\n") << true;
}

// The queue state goes through a real child process and is judged line by
// line, case-sensitive, by the printer's name and "is ready".
void TestLabel::spoolerAnswers()
{
    QFETCH(QByteArray, output);
    QFETCH(bool, ready);

    FakeSpooler fake;
    fake.answer(1, output);
    PrintSpooler spooler("LabelWriter");
    QString state;
    QVERIFY(spooler.queryQueue(state));
    QCOMPARE(PrintSpooler::isReady(state), ready);
}

void TestLabel::spoolerWords_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("requestId");
    QTest::addColumn<bool>("accepting");  // as lpstat -a's answer for LabelWriter

    QTest::newRow("job taken") << "request id is LabelWriter-17 (1 file(s))\n" << "LabelWriter-17" << false;
    QTest::newRow("queue name with a dash") << "request id is Label-Writer-2-305 (1 file(s))"
                                            << "Label-Writer-2-305" << false;
    QTest::newRow("not accepting jobs") << "lp: Destination \"LabelWriter\" is not accepting jobs.\n" << QString()
                                        << false;
    QTest::newRow("no number") << "request id is LabelWriter- (1 file(s))" << QString() << false;
    QTest::newRow("number zero") << "request id is LabelWriter-0 (1 file(s))" << QString() << false;
    QTest::newRow("accepting") << "LabelWriter accepting requests since Sat Dec 12 10:00:00 2026\n" << QString()
                               << true;
    QTest::newRow("rejecting") << "LabelWriter not accepting requests since Sat Dec 12 10:00:00 2026 -\n"
                                  "\tRejecting Jobs\n"
                               << QString() << false;
    QTest::newRow("another queue accepting")
        << "LabelWriter not accepting requests since x -\nLabelWriter2 accepting requests since x\n" << QString()
        << false;
    QTest::newRow("reason naming the phrase")
        << "LabelWriter not accepting requests since x -\n\tLabelWriter accepting requests soon\n" << QString()
        << false;
}

// What lp and lpstat answer: the job's id, and whether the queue takes jobs.
void TestLabel::spoolerWords()
{
    QFETCH(QString, answer);
    QFETCH(QString, requestId);
    QFETCH(bool, accepting);

    QCOMPARE(PrintSpooler::requestId(answer), requestId);
    QCOMPARE(PrintSpooler::jobNumber(requestId) > 0, !requestId.isEmpty());
    QCOMPARE(PrintSpooler::isAccepting(answer, "LabelWriter"), accepting);
}

void TestLabel::spoolerChildEnvironment()
{
    const QByteArray server = qgetenv("CUPS_SERVER");
    const auto restore = qScopeGuard([&]() {
        if (server.isEmpty())
            qunsetenv("CUPS_SERVER");
        else
            qputenv("CUPS_SERVER", server);
    });
    qputenv("CUPS_SERVER", "/run/other-spooler.sock");
    FakeSpooler fake;
    fake.answer(1, kReady);
    fake.answer(2, kReady);
    PrintSpooler spooler("LabelWriter");
    QString state;
    QVERIFY(spooler.queryQueue(state));
    QCOMPARE(state, QString::fromLatin1(kReady));
    // The tools ask the spooler and the queue the label is printed on.
    // Not the one the environment names now, but the one the program prints on.
    if (this->spooler->started())
        QCOMPARE(fake.lpqEnvironment(), "LANG=en HOME=" + qgetenv("HOME") + " USER=unset CUPS_SERVER=" + server);
    QVERIFY(spooler.queueReady());
    QVERIFY(spooler.removeJob("LabelWriter-17"));
    QCOMPARE(fake.calls(), QStringList({"lpq -P LabelWriter", "lpq -P LabelWriter", "lpstat -a LabelWriter",
                                        "lprm -P LabelWriter 17"}));

    // A spooler that hangs is given up, and a missing one fails at once.
    fake.answer(3, "hang");
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!spooler.queryQueue(state));
    QVERIFY(timer.elapsed() >= PrintSpooler::kTimeoutMs - 100);
    qputenv("PATH", "/nonexistent-folder");
    QVERIFY(!spooler.queryQueue(state));
    QVERIFY(!spooler.removeJob("LabelWriter-17"));
}

void TestLabel::failureTable_data()
{
    QTest::addColumn<bool>("blank");
    QTest::addColumn<QByteArray>("lpq1");  // "missing": no lpq on PATH; "rejecting": ready, refusing jobs
    // The job's state as the spooler tells it; "lp refuses": not taken; "release fails": kept held.
    QTest::addColumn<QByteArray>("job");
    QTest::addColumn<bool>("alreadyPrinting");
    QTest::addColumn<bool>("printerPresent");
    QTest::addColumn<bool>("failBegin");
    QTest::addColumn<bool>("capturing");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lpqCalls");
    QTest::addColumn<bool>("lprm");
    QTest::addColumn<bool>("painted");

    using R = LabelPrinter::Result;
    const int none = QMessageBox::NoIcon, warn = QMessageBox::Warning, crit = QMessageBox::Critical;
    const QByteArray done = "completed";
    const QString vendor = "VendorX", notReady = "Printer is not ready", problem = "Printer problem. Check printer";

    QTest::newRow("blank label") << true << kReady << done << false << true << false << true << int(R::Blank)
                                 << warn << vendor << "Label data are empty" << 0 << false << false;
    QTest::newRow("no lpq") << false << QByteArray("missing") << done << false << true << false << true
                            << int(R::NotReady) << crit << vendor << notReady << 0 << false << false;
    QTest::newRow("lpq hangs") << false << QByteArray("hang") << done << false << true << false << true
                               << int(R::NotReady) << crit << vendor << notReady << 1 << false << false;
    QTest::newRow("lpq silent") << false << QByteArray() << done << false << true << false << true
                                << int(R::NotReady) << crit << vendor << notReady << 1 << false << false;
    QTest::newRow("name and ready apart") << false << QByteArray("LabelWriter\nis ready\n") << done << false
                                          << true << false << true << int(R::NotReady) << crit << vendor
                                          << notReady << 1 << false << false;
    QTest::newRow("already printing") << false << kReady << done << true << true << false << true
                                      << int(R::Busy) << none << QString() << QString() << 1 << false << false;
    QTest::newRow("no printer, capturing") << false << kReady << done << false << false << false << true
                                           << int(R::NoPrinter) << crit << "Error" << "No printer available" << 1
                                           << false << false;
    QTest::newRow("no printer, camera idle") << false << kReady << done << false << false << false << false
                                             << int(R::NoPrinter) << crit << "Error" << "No printer available"
                                             << 1 << false << false;
    QTest::newRow("printer cannot open") << false << kReady << done << false << true << true << true
                                         << int(R::PrinterProblem) << crit << vendor << problem << 1 << false
                                         << false;
    QTest::newRow("job stays queued") << false << kReady << QByteArray("processing") << false << true << false
                                      << true << int(R::PrinterProblem) << crit << vendor << problem << 1 << true
                                      << true;
    QTest::newRow("job state not told") << false << kReady << QByteArray("hang") << false << true << false << false
                                        << int(R::PrinterProblem) << crit << vendor << problem << 1 << true << true;
    QTest::newRow("no ipptool") << false << kReady << QByteArray("no ipptool") << false << true << false << true
                                << int(R::NotReady) << crit << vendor << notReady << 0 << false << false;
    QTest::newRow("queue rejects jobs") << false << QByteArray("rejecting") << done << false << true << false
                                        << true << int(R::NotReady) << crit << vendor << notReady << 1 << false
                                        << false;
    QTest::newRow("spooler does not take the job") << false << kReady << QByteArray("lp refuses") << false << true
                                                   << false << true << int(R::PrinterProblem) << crit << vendor
                                                   << problem << 1 << false << true;
    QTest::newRow("held job not released") << false << kReady << QByteArray("release fails") << false << true
                                           << false << true << int(R::PrinterProblem) << crit << vendor << problem
                                           << 1 << true << true;
    // Gone from the queue, yet printed nothing: nothing to remove.
    QTest::newRow("job aborted") << false << kReady << QByteArray("aborted") << false << true << false << true
                                 << int(R::PrinterProblem) << crit << vendor << problem << 1 << false << true;
    QTest::newRow("job canceled") << false << kReady << QByteArray("canceled") << false << true << false << true
                                  << int(R::PrinterProblem) << crit << vendor << problem << 1 << false << true;
    QTest::newRow("printed, capturing") << false << kReady << done << false << true << false << true
                                        << int(R::Printed) << none << QString() << QString() << 1 << false << true;
    QTest::newRow("printed, camera idle") << false << kReady << done << false << true << false << false
                                          << int(R::Printed) << none << QString() << QString() << 1 << false
                                          << true;
}

// Every way through a print ends with its message and with the printing
// state undone: flag, cursor, print button, camera panel and the capture as
// it was before.
void TestLabel::failureTable()
{
    QFETCH(bool, blank);
    QFETCH(QByteArray, lpq1);
    QFETCH(QByteArray, job);
    QFETCH(bool, alreadyPrinting);
    QFETCH(bool, printerPresent);
    QFETCH(bool, failBegin);
    QFETCH(bool, capturing);
    QFETCH(int, result);
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(int, lpqCalls);
    QFETCH(bool, lprm);
    QFETCH(bool, painted);

    FakeSpooler fake(lpq1 != "missing");
    fake.answer(1, lpq1 == "rejecting" ? kReady : lpq1);
    if (lpq1 == "rejecting")
        fake.acceptance("LabelWriter not accepting requests since Sat Dec 12 10:00:00 2026 -\n\tRejecting Jobs\n");
    if (job == "lp refuses")
        fake.refuseJobs("lp: Destination \"LabelWriter\" is not accepting jobs.\n");
    else if (job == "release fails")
        fake.refuseRelease("lp: Job #17 does not exist.\n");
    else
        fake.jobState(job);
    MessageBoxRecorder boxes;
    Camera camera;
    QVERIFY(camera.dev->IsValid());
    if (capturing) {
        camera.dev->StartCapture();
        QVERIFY(camera.dev->isRunning());
    }
    QWidget window;
    QPushButton button(&window);
    QWidget cameraPanel(&window);
    TestLabelPrinter printer(&window, &button, &cameraPanel, camera.dev.get(), nullptr);
    printer.printerPresent = printerPresent;
    printer.device->failBegin = failBegin;
    MachineSettings.printing = alreadyPrinting;

    sLabelData label = toolLabel();
    if (blank) {
        const sLabelData full = label;
        label = sLabelData();
        label.machine = full.machine;
        label.t = label.x = label.code = "  ";
    }

    QCOMPARE(int(printer.print(label)), result);

    if (kind == QMessageBox::NoIcon) {
        QCOMPARE(boxes.boxes().size(), 0);
    } else {
        QCOMPARE(boxes.boxes().size(), 1);
        const QMessageBoxKovra::Box box = boxes.boxes().first();
        QCOMPARE(int(box.kind), kind);
        QCOMPARE(box.title, mw(title.toLatin1()));
        QCOMPARE(box.text, mw(text.toLatin1()));
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box.parent, &window);
    }
    QCOMPARE(fake.lpqCalls(), lpqCalls);
    // Only the label's own job is ever removed.
    QCOMPARE(fake.calls().filter("lprm"), lprm ? QStringList{"lprm -P LabelWriter 17"} : QStringList());
    QCOMPARE(fake.calls().filter(QRegularExpression("^lp -d")).size(), painted ? 1 : 0);
    QCOMPARE(printer.device->ends > 0, painted);
    QCOMPARE(!printer.device->texts.isEmpty(), painted);

    QCOMPARE(MachineSettings.printing, alreadyPrinting);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(button.isEnabled());
    QVERIFY(cameraPanel.updatesEnabled());
    QCOMPARE(camera.dev->isRunning(), capturing);
}

void TestLabel::busyStateWhilePainting()
{
    FakeSpooler fake;
    fake.answer(1, kReady);
    fake.answer(2, kReady);
    MessageBoxRecorder boxes;
    Camera camera;
    camera.dev->StartCapture();
    QWidget window;
    QPushButton button(&window);
    QWidget cameraPanel(&window);
    TestLabelPrinter printer(&window, &button, &cameraPanel, camera.dev.get(), nullptr);

    QStringList state;
    printer.device->onBegin = [&]() {
        if (MachineSettings.printing)
            state << "printing";
        if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor)
            state << "wait cursor";
        if (!button.isEnabled())
            state << "button off";
        if (!cameraPanel.updatesEnabled())
            state << "panel frozen";
        if (!camera.dev->isCapturing())
            state << "capture stopped";
    };
    QCOMPARE(printer.print(toolLabel()), LabelPrinter::Result::Printed);
    QCOMPARE(state, QStringList({"printing", "wait cursor", "button off", "panel frozen", "capture stopped"}));
    QCOMPARE(printer.device->begins, 1);
    QVERIFY(camera.dev->isRunning());
    QVERIFY(boxes.boxes().isEmpty());
}

void TestLabel::clearModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("panelShown");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("cleared");

    QTest::newRow("mode 0") << 0 << true << 0 << false << false;
    QTest::newRow("mode 1") << 1 << true << 0 << false << true;
    QTest::newRow("mode 1, panel hidden") << 1 << false << 0 << false << false;
    QTest::newRow("mode 2, yes") << 2 << true << int(QMessageBox::Yes) << true << true;
    QTest::newRow("mode 2, no") << 2 << true << int(QMessageBox::No) << true << false;
    QTest::newRow("mode 2, panel hidden") << 2 << false << int(QMessageBox::Yes) << false << false;
    QTest::newRow("mode 3") << 3 << true << 0 << false << false;
}

// After a good print the label fields are emptied per the clear mode, and
// only while the label panel is the one shown.
void TestLabel::clearModes()
{
    QFETCH(int, mode);
    QFETCH(bool, panelShown);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, cleared);

    FakeSpooler fake;
    fake.answer(1, kReady);
    fake.answer(2, kReady);
    MessageBoxRecorder boxes;
    if (answer)
        boxes.answer(QMessageBox::StandardButton(answer));
    MachineSettings.ClearLabelMode = mode;

    QWidget window;
    QWidget labelPanel(&window);
    labelPanel.resize(375, 500);
    AnimatedWidgets panels;
    panels.enableAnimation(false);
    panels.addWidget("labelPrint", &labelPanel, QPoint(644, 200), QRect(650, 120, 0, 0), 4);
    panels.setStatus("labelPrint", panelShown);
    QCOMPARE(panels.isEnlarged("labelPrint"), panelShown);

    QPushButton button(&labelPanel);
    QList<QLineEdit *> fields;
    QStringList order;
    const QStringList names = {"X", "Z", "angle", "radius", "code", "T"};
    for (const QString &name : names) {
        auto *e = new QLineEdit("value of " + name, &labelPanel);
        QObject::connect(e, &QLineEdit::textChanged, [&order, name]() { order << name; });
        fields << e;
    }
    TestLabelPrinter printer(&window, &button, nullptr, nullptr, &panels);
    printer.setLabelFields(fields);

    QCOMPARE(printer.print(toolLabel()), LabelPrinter::Result::Printed);

    if (asked) {
        QCOMPARE(boxes.boxes().size(), 1);
        const QMessageBoxKovra::Box box = boxes.boxes().first();
        QCOMPARE(box.kind, QMessageBox::Question);
        QCOMPARE(box.title, QString("VendorX"));
        QCOMPARE(box.text, mw("Clear label data?"));
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.defaultButton, QMessageBox::NoButton);
    } else {
        QVERIFY(boxes.boxes().isEmpty());
    }
    for (int i = 0; i < fields.size(); ++i)
        QCOMPARE(fields[i]->text(), cleared ? QString() : "value of " + names[i]);
    QCOMPARE(order, cleared ? names : QStringList());
}

void TestLabel::printSettings_data()
{
    QTest::addColumn<int>("offsetX");
    QTest::addColumn<int>("offsetY");
    QTest::addColumn<int>("delay");
    QTest::addColumn<QSize>("page");       // the printer's printable area, in its dots (96 per inch)
    QTest::addColumn<QString>("refused");  // the box where the label would not lie whole there

    // The footer starts left of the printable area.
    QTest::newRow("default offsets") << 0 << 0 << -1 << QSize(600, 600) << kOffsetsTold;
    QTest::newRow("offsets") << -40 << 12 << -1 << QSize(600, 600) << QString();
    QTest::newRow("delay") << -35 << 0 << 600 << QSize(600, 600) << QString();
    // Printable areas of labels in whole dots: 36 x 89 mm, 28 x 89 mm, a shorter one.
    QTest::newRow("36 x 89 mm label, default offsets") << 0 << 0 << -1 << QSize(126, 308) << kOffsetsTold;
    QTest::newRow("36 x 89 mm label, the demo's offsets") << -35 << -36 << -1 << QSize(126, 308) << QString();
    QTest::newRow("28 x 89 mm label") << -35 << -36 << -1 << QSize(96, 308) << kTooSmall;
    QTest::newRow("label shorter than the layout") << -35 << -36 << -1 << QSize(126, 290) << kTooSmall;
}

// A print reads the offsets and the longest wait for its job from the
// settings, and signs the label with the vendor's text. A label that would
// not lie whole on the printable area is not painted: the offsets told put it
// there whole, and not one further.
void TestLabel::printSettings()
{
    QFETCH(int, offsetX);
    QFETCH(int, offsetY);
    QFETCH(int, delay);
    QFETCH(QSize, page);
    QFETCH(QString, refused);

    QSettings &settings = App::kovraSettings();
    settings.remove("/Printer");
    if (offsetX)
        settings.setValue("/Printer/offsetX", offsetX);
    if (offsetY)
        settings.setValue("/Printer/offsetY", offsetY);
    if (delay >= 0)
        settings.setValue("/Printer/Delay", delay);
    FakeSpooler fake;
    fake.answer(1, kReady);
    // A job that does not end is waited for up to the delay.
    if (delay > 0)
        fake.jobState("processing");
    MessageBoxRecorder boxes;
    TestLabelPrinter printer(nullptr, nullptr, nullptr, nullptr, nullptr);
    printer.device = std::make_shared<RecordingPaintDevice>(page);

    QElapsedTimer timer;
    timer.start();
    QCOMPARE(printer.print(toolLabel()), !refused.isEmpty() ? LabelPrinter::Result::DoesNotFit
                                         : delay > 0        ? LabelPrinter::Result::PrinterProblem
                                                            : LabelPrinter::Result::Printed);
    if (delay > 0)
        QVERIFY(timer.elapsed() >= delay);
    // The settings of the printer are only read.
    QCOMPARE(settings.contains("/Printer/offsetX"), offsetX != 0);
    QCOMPARE(settings.contains("/Printer/offsetY"), offsetY != 0);
    QList<int> told;
    const QString said = boxes.boxes().value(0).text;
    if (!refused.isEmpty())
        QCOMPARE(said, filledIn(mw(refused.toLatin1()), said, told));
    QCOMPARE(printer.device->begins, refused.isEmpty() ? 1 : 0);
    QVERIFY(told.isEmpty() || told.mid(4) == QList<int>({offsetX, offsetY}));
    const QString stamp = LabelPainter::footer("Made here", QDateTime::currentDateTime());
    for (int end = 0; end < 2 && !told.isEmpty(); ++end) {  // the lowest offsets told, then the highest
        RecordingPaintDevice placed(page);
        const auto fitsAt = [&](int x, int y) { return LabelPainter::fit(placed, toolLabel(), x, y, stamp).fits; };
        const int x = told[end], y = told[2 + end], further = end ? 1 : -1;
        QVERIFY(fitsAt(x, y) && !fitsAt(x + further, y) && !fitsAt(x, y + further));
        QPainter painter(&placed);
        LabelPainter::paint(painter, toolLabel(), x, y, stamp);
        QVERIFY(painter.end() && inkWithin(placed));
    }
    if (!refused.isEmpty())
        return;
    QVERIFY(inkWithin(*printer.device));

    const RecordingPaintDevice::Text *x = printer.device->find("X");
    QVERIFY(x);
    QCOMPARE(x->baseline, QPointF(offsetY + 40, offsetX - 75 + 55));
    const QString footer = printer.device->texts.last().text;
    QVERIFY2(footer.startsWith("Made here " + QDate::currentDate().toString(Qt::TextDate) + ' '), qPrintable(footer));
}

void TestLabel::layout_data()
{
    QTest::addColumn<bool>("radiusMode");
    QTest::addColumn<QString>("angle");
    QTest::addColumn<QString>("radius");
    QTest::addColumn<int>("offsetX");
    QTest::addColumn<int>("offsetY");
    QTest::addColumn<QStringList>("texts");

    // The toolkit's text date names the day and month in the system's language.
    const QString footer = "Made here " + QDate(2026, 12, 8).toString(Qt::TextDate) + " 20:30:05";
    const QStringList head = {"LATHE 2", "Shaft", "T 12 C-77", "X", "Z", "25.400", "-103.125"};
    QTest::newRow("radius, all lines") << true << "35.00" << "0.400" << 0 << 0
                                       << head + QStringList{"r", "A 35.00", "Cr 0.400", footer};
    QTest::newRow("diameter") << false << "35.00" << "0.400" << 0 << 0
                              << head + QStringList{"d", "A 35.00", "Cr 0.400", footer};
    QTest::newRow("blank angle") << true << "   " << "0.400" << 0 << 0
                                 << head + QStringList{"r", "Cr 0.400", footer};
    QTest::newRow("no radius") << false << "35.00" << "" << 0 << 0 << head + QStringList{"d", "A 35.00", footer};
    QTest::newRow("angle with a leading space") << true << " 35.00" << " " << 0 << 0
                                                << head + QStringList{"r", "A  35.00", footer};
    QTest::newRow("offsets") << true << "35.00" << "0.400" << -40 << 12
                             << head + QStringList{"r", "A 35.00", "Cr 0.400", footer};
    QTest::newRow("negative offsets") << true << "35.00" << "0.400" << 25 << -30
                                      << head + QStringList{"r", "A 35.00", "Cr 0.400", footer};
}

// The label's texts, fonts, colours and places: the painter is turned by 90
// degrees, and offsetY moves the layout along painter x, offsetX along y.
void TestLabel::layout()
{
    QFETCH(bool, radiusMode);
    QFETCH(QString, angle);
    QFETCH(QString, radius);
    QFETCH(int, offsetX);
    QFETCH(int, offsetY);
    QFETCH(QStringList, texts);

    sLabelData label = toolLabel();
    label.radiusMode = radiusMode;
    label.angle = angle;
    label.radius = radius;
    const QString footer =
        LabelPainter::footer("Made here", QDateTime(QDate(2026, 12, 8), QTime(20, 30, 5)));
    QCOMPARE(footer, texts.last());

    RecordingPaintDevice device;
    {
        QPainter painter(&device);
        LabelPainter::paint(painter, label, offsetX, offsetY, footer);
    }
    QCOMPARE(device.textList(), texts);

    const int x0 = offsetY + 40, y0 = offsetX - 75;
    QTransform turned;
    turned.rotate(90);
    for (const RecordingPaintDevice::Text &t : device.texts) {
        QVERIFY2(qFuzzyCompare(t.transform.m11() + 1, turned.m11() + 1) && qFuzzyCompare(t.transform.m12(), 1.0) &&
                     qFuzzyCompare(t.transform.m21(), -1.0),
                 qPrintable(t.text));
        // A painter point (x, y) lands on the device point (-y, x).
        QCOMPARE(t.deviceBaseline(), QPointF(-t.baseline.y(), t.baseline.x()));
    }

    struct Expected { QString text; QString family; int size; int weight; bool italic; QColor color; };
    const QString sans = "Sans Serif", courier = "Courier new";
    QList<Expected> fonts = {
        {"LATHE 2", sans, 10, 75, false, Qt::white}, {"Shaft", sans, 10, 50, false, Qt::black},
        {"T 12 C-77", sans, 12, 50, false, Qt::black}, {"X", courier, 24, 75, false, Qt::black},
        {"Z", courier, 24, 75, false, Qt::black}, {"25.400", courier, 24, 75, false, Qt::black},
        {"-103.125", courier, 24, 75, false, Qt::black}, {radiusMode ? "r" : "d", courier, 12, 75, false, Qt::black},
        {footer, courier, 8, 50, true, Qt::black}};
    if (!angle.trimmed().isEmpty())
        fonts << Expected{"A " + angle, courier, 11, 75, false, Qt::black};
    if (!radius.trimmed().isEmpty())
        fonts << Expected{"Cr " + radius, courier, 11, 75, false, Qt::black};
    for (const Expected &e : fonts) {
        const RecordingPaintDevice::Text *t = device.find(e.text);
        QVERIFY2(t, qPrintable(e.text));
        QCOMPARE(t->font.family(), e.family);
        QCOMPARE(t->font.pointSize(), e.size);
        QCOMPARE(t->font.weight(), e.weight);
        QCOMPARE(t->font.italic(), e.italic);
        QCOMPARE(t->color, e.color);
    }

    // Texts drawn at a point have their baseline there.
    const QList<QPair<QString, QPoint>> points = {
        {"T 12 C-77", {x0, y0 + 20}}, {"X", {x0, y0 + 55}}, {"Z", {x0, y0 + 85}},
        {radiusMode ? "r" : "d", {x0 + 22, y0 + 55}}, {"A " + angle, {x0 + 207, y0 + 50}},
        {"Cr " + radius, {x0 + 207, y0 + 80}}, {footer, {x0, y0 + 105}}};
    for (const auto &p : points) {
        const RecordingPaintDevice::Text *t = device.find(p.first);
        if (!t)
            continue;  // the optional lines, checked by the text list above
        QCOMPARE(t->baseline, QPointF(p.second));
    }

    // Boxed texts: the machine centred in the bar, the tooling table and the
    // values right-aligned at the top of their boxes.
    auto advance = [&device](const RecordingPaintDevice::Text *t) {
        return QFontMetricsF(t->font, &device).horizontalAdvance(t->text);
    };
    const RecordingPaintDevice::Text *machine = device.find("LATHE 2");
    QVERIFY(qAbs(machine->baseline.x() + advance(machine) / 2 - (x0 + 75)) <= 1.0);
    QVERIFY(machine->baseline.y() > y0 - 15 && machine->baseline.y() <= y0 + 2);
    const QList<QPair<QString, QRect>> boxed = {{"Shaft", QRect(x0 + 150, y0 - 15, 150, 17)},
                                                {"25.400", QRect(x0 + 35, y0 + 30, 160, 30)},
                                                {"-103.125", QRect(x0 + 35, y0 + 60, 160, 30)}};
    for (const auto &b : boxed) {
        const RecordingPaintDevice::Text *t = device.find(b.first);
        QVERIFY2(qAbs(t->baseline.x() + advance(t) - (b.second.right() + 1)) <= 1.0, qPrintable(b.first));
        const qreal ascent = QFontMetricsF(t->font, &device).ascent();
        QVERIFY2(qAbs(t->baseline.y() - ascent - b.second.top()) <= 1.0, qPrintable(b.first));
    }

    // The black bar behind the machine name: 150 x 17 once stroked.
    QCOMPARE(device.rects.size(), 1);
    const RecordingPaintDevice::Rect bar = device.rects.first();
    QCOMPARE(bar.rect, QRectF(x0, y0 - 15, 149, 16));
    QCOMPARE(bar.brush, QColor(0, 0, 0));
    QCOMPARE(bar.brushStyle, Qt::SolidPattern);
    QCOMPARE(bar.pen, QColor(0, 0, 0));
}

// The label as pixels: the offsets move the whole print, and the machine
// name stands white in its black bar.
void TestLabel::paintedImage()
{
    sLabelData label = toolLabel();
    const QString footer = LabelPainter::footer("Made here", QDateTime(QDate(2026, 12, 8), QTime(20, 30, 5)));
    auto render = [&](int offsetX, int offsetY) {
        QImage image(180, 420, QImage::Format_RGB32);
        image.setDotsPerMeterX(3780);  // 96 dpi, as on the screen
        image.setDotsPerMeterY(3780);
        image.fill(Qt::white);
        QPainter painter(&image);
        LabelPainter::paint(painter, label, offsetX, offsetY, footer);
        return image;
    };
    const QImage image = render(-40, 0);
    QVERIFY(saveScreenshot(image, "label-painted"));
    // Portrait view of the label as it leaves the printer.
    QVERIFY(saveScreenshot(image.transformed(QTransform().rotate(-90)), "label-painted-readable"));

    const QRect ink = inkBox(image);
    QVERIFY(!ink.isEmpty());
    // Layout y runs from the bar's top (y0 - 15) to the footer's descent.
    const int y0 = -40 - 75;
    QVERIFY2(ink.right() <= -(y0 - 15) && ink.right() >= -(y0 - 15) - 2, qPrintable(QString::number(ink.right())));
    QVERIFY2(ink.top() >= 40 && ink.top() <= 42, qPrintable(QString::number(ink.top())));
    QVERIFY(ink.left() >= 0 && ink.bottom() < image.height() - 1);

    // Bar: device columns -(y0+1)-1 .. -(y0-15)-1, rows 40 .. 189.
    const QPoint barCorner(-(y0 + 1) - 1 + 1, 40 + 1);
    QCOMPARE(qGray(image.pixel(barCorner)), 0);
    QCOMPARE(qGray(image.pixel(-(y0 - 15) - 1, 40 + 149)), 0);
    QCOMPARE(qGray(image.pixel(-(y0 - 15) - 1, 40 + 151)), 255);
    int white = 0;
    for (int y = 45; y < 185; ++y)
        for (int x = -(y0 + 1); x < -(y0 - 15) - 1; ++x)
            white += qGray(image.pixel(x, y)) > 128;
    QVERIFY(white > 20);

    QCOMPARE(inkBox(render(-30, 0)), ink.translated(-10, 0));
    QCOMPARE(inkBox(render(-40, 15)), ink.translated(0, 15));
}

void TestLabel::realSpooler_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");   // the box the operator sees
    QTest::addColumn<int>("labels");     // label PDFs the queue wrote
    QTest::addColumn<bool>("otherLeft"); // the job the test left in the queue is still there

    using R = LabelPrinter::Result;
    const QString notReady = "Printer is not ready", problem = "Printer problem. Check printer";
    QTest::newRow("ready") << "ready" << int(R::Printed) << QString() << 1 << false;
    QTest::newRow("rejecting jobs") << "rejecting" << int(R::NotReady) << notReady << 0 << false;
    QTest::newRow("disabled") << "disabled" << int(R::NotReady) << notReady << 0 << false;
    QTest::newRow("spooler stopped") << "stopped" << int(R::NotReady) << notReady << 0 << false;
    QTest::newRow("another job waiting") << "other" << int(R::Printed) << QString() << 1 << true;
    QTest::newRow("own job stuck") << "stuck" << int(R::PrinterProblem) << problem << 0 << false;
    QTest::newRow("own job stuck beside another") << "stuck other" << int(R::PrinterProblem) << problem << 0 << true;
    QTest::newRow("PRINTER names a disabled queue") << "printer disabled" << int(R::NotReady) << notReady << 0
                                                    << false;
    QTest::newRow("PRINTER names a ready queue") << "printer ready" << int(R::Printed) << QString() << 1 << false;
    QTest::newRow("another user adds a queue, cancels") << "other user" << int(R::Printed) << QString() << 1 << true;
    QTest::newRow("stale pid file") << "stale pid" << int(R::Printed) << QString() << 1 << false;
    QTest::newRow("restarted over a label of before") << "restarted" << int(R::Printed) << QString() << 2 << false;
    QTest::newRow("Ctrl-C while the demo's spooler starts") << "demo INT" << int(R::Printed) << QString() << 1 << false;
    QTest::newRow("demo alone hung up as it starts") << "demo HUP" << int(R::Printed) << QString() << 1 << false;
    // Its device fails: the job leaves the queue as a printed one does.
    QTest::newRow("abort-job queue") << "printer aborts" << int(R::PrinterProblem) << problem << 0 << false;
    QTest::newRow("lp answers late") << "late lp" << int(R::Printed) << QString() << 1 << false;
    // Its job taken, lp still silent when its wait ends: the job never prints.
    QTest::newRow("lp killed after the job was taken") << "killed lp, other" << int(R::PrinterProblem) << problem
                                                       << 0 << true;
    QTest::newRow("server named by the client configuration only") << "client" << int(R::Printed) << QString()
                                                                   << 1 << false;
    // Its completed job forgotten at once: neither listed nor known.
    QTest::newRow("spooler without job history") << "no history" << int(R::Printed) << QString() << 1 << false;
    QTest::newRow("an instance as the default") << "instance" << int(R::Printed) << QString() << 1 << false;
    // Held labels: one of a run that ended goes; this running one's and a two-line title stay.
    QTest::newRow("held label of a run that ended") << "ended run, other" << int(R::Printed) << QString() << 1 << true;
    QTest::newRow("job-state request in the working folder") << "stuck, request file" << int(R::PrinterProblem)
                                                             << problem << 0 << false;
    // The driver's own page and filters to its last: the label printed at its size, or nothing sent where it
    // would not lie whole; a queue without a driver gets the tool label's page.
    QTest::newRow("label printer's driver") << "driver w102h252" << int(R::Printed) << QString() << 1 << false;
    QTest::newRow("label printer's driver, default offsets") << "driver w102h252 at 0 0" << int(R::DoesNotFit)
                                                             << kOffsetsTold << 0 << false;
    QTest::newRow("label printer's driver, 28 x 89 mm label") << "driver w79h252" << int(R::DoesNotFit) << kTooSmall
                                                              << 0 << false;
    QTest::newRow("queue without a driver, default offsets") << "printer ready at 0 0" << int(R::DoesNotFit)
                                                             << kOffsetsTold << 0 << false;
    // Held jobs of titles XML takes not as they are (a form feed, a vertical tab, U+FFFE, a surrogate).
    QTest::newRow("odd titles, spooler without job history") << "no history, odd titles" << int(R::Printed)
                                                             << QString() << 1 << true;
    QTest::newRow("held label of a run that ended, odd titles") << "ended run, odd titles" << int(R::Printed)
                                                                << QString() << 1 << true;
    // Another hand removed the held job before its release: it never printed.
    QTest::newRow("held label removed before its release") << "no history, removed while held"
                                                           << int(R::PrinterProblem) << problem << 0 << false;
    QTest::newRow("TMPDIR open to all users") << "open tmp" << int(R::Printed) << QString() << 1 << false;
}

// A label printed through a spooler of the test's own, in each state the
// spooler can be in: what the operator is shown, what the queue wrote and
// what is left in the queue. Only the label's own job is ever followed and
// removed.
void TestLabel::realSpooler()
{
    QFETCH(QString, state);
    QFETCH(int, result);
    QFETCH(QString, text);
    QFETCH(int, labels);
    QFETCH(bool, otherLeft);

    if (!spooler->started())
        QSKIP(qPrintable("no print spooler of the test's own could be started: " + spooler->reason()));
    QVERIFY(spooler->reset());
    // The print ends when the job has; a job held at the device stays far beyond its delay.
    const bool held = state.startsWith("stuck"), killed = state.startsWith("killed");
    App::kovraSettings().setValue("/Printer/Delay", held ? 1000 : killed ? 2000 : kProcessWaitMs);
    MachineSettings.ClearLabelMode = 0;
    const QByteArray path = qgetenv("PATH"), server = qgetenv("CUPS_SERVER");
    const auto restore = qScopeGuard([&]() {
        qunsetenv("PRINTER");
        qunsetenv("TMPDIR");
        qputenv("PATH", path);
        qputenv("CUPS_SERVER", server);
        spooler->hold(false);
        spooler->tool("chmod", {"0700", spooler->state()});
        QFile::remove(home.filePath(".cups/lpoptions"));
        if (qEnvironmentVariableIsSet("LABEL_QUEUE_HISTORY")) {
            qunsetenv("LABEL_QUEUE_HISTORY");
            spooler->stop();
            QVERIFY(spooler->start());
        }
    });

    QStringList others;
    QVERIFY(wd->writeFile("other.txt", "another job"));
    if (state.contains("other")) {
        QString answer;
        QVERIFY(spooler->tool("lp", {"-d", "LabelWriter", "-H", "hold", "-t", "other", wd->path() + "/other.txt"},
                              &answer));
        others << PrintSpooler::requestId(answer);
    }
    if (state.startsWith("no history")) {
        spooler->stop();
        qputenv("LABEL_QUEUE_HISTORY", "No");
        QVERIFY(spooler->start());
    }
    if (state.startsWith("ended run")) {
        // Gone: a run that ended, and one whose process id a later process took. Kept: this run, one of another
        // process-id space or of another boot, a title of two lines, one naming a process id alone.
        QProcess ended;
        ended.start("sleep", {"60"});
        QVERIFY(ended.waitForStarted(kProcessWaitMs));
        const PrintSpooler::Run run = PrintSpooler::runOf(ended.processId());
        ended.kill();
        QVERIFY(ended.waitForFinished(kProcessWaitMs));
        PrintSpooler::Run self = PrintSpooler::runOf(QCoreApplication::applicationPid()), reused = self,
                          space = run, boot = run;
        reused.start += 1;
        space.space += 1;
        boot.boot.fill(boot.boot.startsWith('0') ? '1' : '0');
        const QString title = PrintSpooler::labelTitle(run, 1);
        const QStringList gone = {title, PrintSpooler::labelTitle(reused, 1)};
        for (const QString &held :
             gone + QStringList{PrintSpooler::labelTitle(self, 1000), "x\n1," + title,
                                PrintSpooler::labelTitle(space, 1), PrintSpooler::labelTitle(boot, 1),
                                QString("label %1-1").arg(run.pid)}) {
            QString answer;
            QVERIFY(spooler->tool("lp", {"-H", "hold", "-t", held, wd->path() + "/other.txt"}, &answer));
            if (!gone.contains(held))
                others << PrintSpooler::requestId(answer);
        }
    }
    if (state.contains("odd titles")) {
        for (const char *title : {"a\\fb", "a\\vb", "a\\357\\277\\276b", "a\\355\\240\\200b"}) {
            QString answer;
            QVERIFY(spooler->tool("sh", {"-c", "lp -H hold -t \"$(printf \"$0\")\" \"$1\"", title,
                                         wd->filePath("other.txt")}, &answer));
            others << PrintSpooler::requestId(answer);
        }
    }
    others.sort();
    QFile options(home.filePath(".cups/lpoptions"));
    if (state == "instance")  // with an option of its own
        QVERIFY(options.open(QIODevice::WriteOnly) && options.write("Default LabelWriter/label job-priority=70\n") > 0
                && options.flush());
    if (state.endsWith("request file"))  // one that reads as completed
        QVERIFY(wd->writeFile("get-job-attributes.test", "{\nOPERATION Get-Job-Attributes\nGROUP operation-attributes-tag\n"
                                                         "ATTR charset attributes-charset utf-8\nATTR language "
                                                         "attributes-natural-language en\nATTR uri job-uri $uri\n"
                                                         "ATTR enum job-state 9\n}\n"));
    if (state.startsWith("printer")) {
        const bool aborts = state == "printer aborts";
        QVERIFY(spooler->tool("lpadmin", {"-p", "LabelWriter2", "-E", "-v",
                                          "labelpdf:" + spooler->folder() + (aborts ? "/missing" : ""), "-o",
                                          "printer-error-policy=" + QString(aborts ? "abort-job" : "stop-printer")}));
        qputenv("PRINTER", "LabelWriter2");
    }
    if (state.startsWith("driver")) {  // the label printer's PPD and filters (run as the spooler's user) on that label
        QVERIFY(spooler->tool("sh", {"-c", "/usr/lib/cups/driver/dymo cat dymo:0/cups/model/lw450.ppd >lw450.ppd && "
                                           "chgrp lp \"$0\" && chmod 0710 \"$0\"", spooler->state()}));
        QVERIFY(spooler->tool("lpadmin", {"-p", "LabelWriter450", "-E", "-v", "labelpdf:" + spooler->folder(), "-P",
                                          "lw450.ppd", "-o", "PageSize=" + state.section(' ', 1, 1)}));
        qputenv("PRINTER", "LabelWriter450");
    }
    if (state.endsWith("at 0 0")) {
        App::kovraSettings().remove("/Printer/offsetX");
        App::kovraSettings().remove("/Printer/offsetY");
    }
    const QString lpAnswer = wd->filePath("lp.answer");
    if (state.contains(" lp")) {
        // The spooler takes the job at once and answers lp only after lp's own
        // wait; when killed, lp answers where only the test reads it, and the
        // program stands still until the spooler has the job, however long
        // that takes (its wait for lp ends after it).
        QVERIFY(wd->writeFile("bin/lp", "#!/bin/sh\n" + QByteArray(killed ? "kill -STOP $PPID\n" : "") +
                                            QStandardPaths::findExecutable("lp").toLocal8Bit() + " \"$@\"" +
                                            (killed ? " >" + QFile::encodeName(lpAnswer) : "") + "; rc=$?; " +
                                            (killed ? "kill -CONT $PPID; " : "") + "sleep " + (killed ? "8" : "3") +
                                            "; exit $rc\n"));
        QVERIFY(QFile::setPermissions(wd->path() + "/bin/lp", QFile::ReadOwner | QFile::ExeOwner));
        qputenv("PATH", wd->path().toLocal8Bit() + "/bin:" + path);
    }
    if (state.endsWith("removed while held"))  // by another hand as soon as lp has handed it over
        QVERIFY(wd->writeFile("bin/lp", "#!/bin/sh\nout=$(" + QStandardPaths::findExecutable("lp").toLocal8Bit() +
                                            " \"$@\") || exit; echo \"$out\"\n"
                                            "[ \"$1\" = -i ] || cancel \"$(echo \"$out\" | cut -d' ' -f4)\"\n"));
    if (state == "open tmp")  // what is handed to lp and ipptool is logged
        for (const QByteArray tool : {"lp", "ipptool"})
            QVERIFY(wd->writeFile("bin/" + tool, "#!/bin/sh\necho \"$@\" >>" + QFile::encodeName(wd->filePath("handed"))
                                                     + "\nexec " + QStandardPaths::findExecutable(tool).toLocal8Bit()
                                                     + " \"$@\"\n") &&
                    QFile::setPermissions(wd->filePath("bin/" + tool), QFile::ReadOwner | QFile::ExeOwner));
    if (state.endsWith("removed while held") || state == "open tmp") {
        QVERIFY(QFile::setPermissions(wd->filePath("bin/lp"), QFile::ReadOwner | QFile::ExeOwner));
        qputenv("PATH", wd->path().toLocal8Bit() + "/bin:" + path);
    }
    if (state == "client")
        qunsetenv("CUPS_SERVER");
    // The label's file is gone before any box.
    QVERIFY(QDir().mkpath(wd->path() + "/tmp"));
    qputenv("TMPDIR", QFile::encodeName(wd->path() + "/tmp"));
    if (state == "open tmp")
        QVERIFY(QFile::setPermissions(wd->path() + "/tmp", QFileDevice::Permissions(0x7777)));
    if (state == "rejecting")
        QVERIFY(spooler->tool("cupsreject", {"LabelWriter"}));
    if (state == "disabled")
        QVERIFY(spooler->tool("cupsdisable", {"LabelWriter"}));
    if (state == "printer disabled")
        QVERIFY(spooler->tool("cupsdisable", {"LabelWriter2"}));
    if (state == "stopped")
        spooler->stop();
    if (state == "other user") {  // in its own name or the owner's, even let into the socket's folder
        const QString socketFolder = QFileInfo(qEnvironmentVariable("CUPS_SERVER")).path();
        const QStringList as = {"-w", "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
        QVERIFY(spooler->tool("chmod", {"0711", spooler->state(), socketFolder}));
        for (const QString name : {"nobody", "root"})
            QVERIFY(!spooler->tool("setsid", as + QStringList{"lpadmin", "-U", name, "-p", "Other", "-v", "labelpdf:/"})
                    && !spooler->tool("setsid", as + QStringList{"cancel", "-U", name, others.first()}));
        QVERIFY(spooler->tool("chmod", {"0700", spooler->state(), socketFolder}));
    }
    if (state == "restarted" || state == "stale pid") {  // over a label of before; a pid file naming the test
        spooler->stop();
        QFile file(state == "restarted" ? spooler->folder() + "/label-1.pdf" : spooler->state() + "/cupsd.pid");
        QVERIFY(QDir().mkpath(QFileInfo(file).path()) && file.open(QIODevice::WriteOnly)
                && file.write(QByteArray::number(QCoreApplication::applicationPid())) > 0);
        file.close();
        QVERIFY(spooler->start());
    }
    if (state.startsWith("demo")) {  // signalled while its spooler starts: the daemon runs, its queue is held back
        QVERIFY(wd->writeFile("bin/lpadmin", "#!/bin/sh\ntouch started; until [ -e go ]; do sleep 0.05; done; exec "
                                                 + QStandardPaths::findExecutable("lpadmin").toLocal8Bit() + " \"$@\"\n"));
        QVERIFY(QFile::setPermissions(wd->filePath("bin/lpadmin"), QFile::ReadOwner | QFile::ExeOwner));
        QProcess demo;
        pid_t pid = 0;  // Ctrl-C reaches its whole group
        // Ended with its spooler, whatever ends the row.
        const auto ended = qScopeGuard([&] {
            wd->writeFile("go", "");
            endSession(demo, pid);
        });
        demo.setProcessChannelMode(QProcess::MergedChannels);
        demo.start("setsid", {"sh", "-c", "ROOT=$0; TMPDIR=$1; PATH=$1/bin:$PATH; . \"$0/scripts/demo-workdir.sh\"; "
                                          "at_end stop_demo_processes; start_label_printer \"$1/labels\"; sleep 60",
                              qEnvironmentVariable("T8A_SOURCE_DIR"), wd->path()});
        QVERIFY(demo.waitForStarted(kProcessWaitMs));
        pid = pid_t(demo.processId());
        PROCESS_WAIT_VERIFY(QFile::exists("started") || demo.state() == QProcess::NotRunning);
        QVERIFY2(QFile::exists("started"), demo.readAll().constData());
        QCOMPARE(state == "demo INT" ? ::kill(-pid, SIGINT) : ::kill(pid, SIGHUP), 0);
        QVERIFY(wd->writeFile("go", "") && demo.waitForFinished(kProcessWaitMs));
        QProcess daemons;
        daemons.start("pgrep", {"-f", "cupsd .*" + wd->path() + '/'});
        QVERIFY(daemons.waitForFinished(kProcessWaitMs) && daemons.exitCode() == 1);
    }
    spooler->hold(held);

    MessageBoxRecorder boxes;
    QStringList leftAtBox;
    const QMessageBoxKovra::Handler recorded = QMessageBoxKovra::setHandler({});
    QMessageBoxKovra::setHandler([&](const QMessageBoxKovra::Box &box) {
        leftAtBox << QDir(wd->path() + "/tmp").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        return recorded(box);
    });
    LabelPrinter printer(nullptr, nullptr, nullptr, nullptr, nullptr);
    const auto got = printer.print(toolLabel());
    if (state == "stopped")
        QVERIFY2(spooler->start(), qPrintable(spooler->reason()));

    QCOMPARE(int(got), result);
    QCOMPARE(boxes.boxes().size(), text.isEmpty() ? 0 : 1);
    QList<int> told;
    const QString said = boxes.boxes().value(0).text;
    QCOMPARE(said, text.isEmpty() ? QString() : filledIn(mw(text.toLatin1()), said, told));
    QString made;  // a label refused makes no job at all
    QVERIFY(result != int(LabelPrinter::Result::DoesNotFit) ||
            (spooler->tool("lpstat", {"-W", "all", "-o"}, &made) && made.isEmpty()));
    // The device would print the killed lp's job at once: it ends unprinted.
    if (killed)
        PROCESS_WAIT_COMPARE(
            PrintSpooler("LabelWriter").jobState(PrintSpooler::requestId(TestWorkDir::readFile(lpAnswer))),
            PrintSpooler::JobState::Ended);
    PROCESS_WAIT_COMPARE(spooler->jobs(), otherLeft ? others : QStringList());
    QCOMPARE(spooler->labels().size(), labels);
    QCOMPARE(leftAtBox, QStringList());
    const QByteArray handed = TestWorkDir::readFile(wd->filePath("handed"));
    if (state == "open tmp")  // in none that another user can change
        QVERIFY2(handed.contains("/label.pdf\n") && handed.contains("/request.test\n") &&
                     !handed.contains(QFile::encodeName(wd->path())), handed.constData());
    QString attributes;
    const QString label = spooler->labels().value(0);
    if (state == "ready" || state == "printer ready") {  // handed over as painted, on the queue's default page or,
                                                           // where the queue tells none, the tool label's: 36 x 89 mm
        QVERIFY(spooler->tool("pdfinfo", {spooler->folder() + '/' + label}, &attributes));
        QVERIFY2(attributes.contains(QRegularExpression("Page size: +101(\\.\\d*)? x 251(\\.\\d*)? pts")),
                 qPrintable(attributes));
    }
    if (state == "driver w102h252") {  // the printer's own lines read back: whole at its size, 300 painter units along
                                       // the label, 119 to 126 across
        const QImage dots = labelPrinterDots(TestWorkDir::readFile(spooler->folder() + '/' + label));
        QVERIFY(saveScreenshot(dots, "label-printer-dots"));
        const QSizeF printed = QSizeF(inkBox(dots).size()) * QPrinter(QPrinter::ScreenResolution).resolution() / 300;
        QVERIFY2(qAbs(printed.height() - 300) <= 3 && qAbs(printed.width() - 122.5) <= 3.5,
                 qPrintable(QString("%1 x %2 units").arg(printed.width()).arg(printed.height())));
    }
    if (state == "instance")  // printed with the instance's options
        QVERIFY(spooler->tool("ipptool", {"-tv", PrintSpooler::jobUri(server, spooler->labels().first().mid(6).chopped(4).toInt()),
                                          "/usr/share/cups/ipptool/get-job-attributes.test"}, &attributes)
                && attributes.contains("job-priority (integer) = 70"));
}

void TestLabel::printedValuesWhole_data()
{
    QTest::addColumn<QString>("face");  // in place of "Courier new"; empty: the one the system finds
    QTest::addColumn<bool>("longest");  // names and code as wide as their rules allow

    QTest::newRow("face the system finds") << QString() << false;
    // Taller than the value boxes were made for.
    QTest::newRow("Noto Sans Mono") << "Noto Sans Mono" << false;
    QTest::newRow("longest names") << QString() << true;
}

// The printed label as a picture: each X and Z value has as many marks, as
// tall, as the same text painted on its own in the same face, so no glyph
// is cut at its box (not the foot of the digits, nor the decimal point).
void TestLabel::printedValuesWhole()
{
    QFETCH(QString, face);
    QFETCH(bool, longest);

    if (!spooler->started())
        QSKIP(qPrintable("no print spooler of the test's own could be started: " + spooler->reason()));
    QVERIFY(spooler->reset());
    if (!face.isEmpty())
        QFont::insertSubstitution("Courier new", face);
    // The print ends when its job has, however long the spooler takes.
    App::kovraSettings().setValue("/Printer/Delay", kProcessWaitMs);
    sLabelData label = toolLabel();
    label.x = "25.260";
    label.z = "98.095";
    if (longest) {
        label.machine = label.toolset = QString(20, 'W');
        label.code = QString(40, 'W');
    }
    MessageBoxRecorder boxes;
    LabelPrinter printer(nullptr, nullptr, nullptr, nullptr, nullptr);
    const auto got = printer.print(label);
    QFont::removeSubstitutions("Courier new");
    QCOMPARE(got, LabelPrinter::Result::Printed);
    PROCESS_WAIT_COMPARE(spooler->labels().size(), 1);

    const int dpi = 288;
    QProcess pdftoppm;
    pdftoppm.start("/usr/bin/pdftoppm", {"-r", QString::number(dpi), "-png", "-singlefile",
                                          spooler->folder() + '/' + spooler->labels().first(), wd->path() + "/page"});
    QVERIFY(pdftoppm.waitForFinished(kProcessWaitMs) && pdftoppm.exitCode() == 0);
    const QImage page(wd->path() + "/page.png");
    QVERIFY(!page.isNull());
    QVERIFY(saveScreenshot(page, longest ? "label-printed-longest-names" : face.isEmpty() ? "label-printed"
                                                                                          : "label-printed-tall-face"));

    // The painter's unit on the page: the printer paints at the screen's resolution.
    const qreal unit = qreal(dpi) / QPrinter(QPrinter::ScreenResolution).resolution();
    // The ink's top right corner is the bar's corner: layout (x0, y0 - 15) with
    // x0 = 4 and y0 = -110 (the demo's offsets), a layout point (x, y) lands on the device at (-y, x).
    const QRect ink = paintedInk(page, page.rect());
    QVERIFY(!ink.isEmpty());
    const QPointF corner(ink.right() + 1 - 125 * unit, ink.top() - 4 * unit);
    auto onPage = [&](qreal x, qreal y) { return corner + QPointF(-y, x) * unit; };
    const int y0 = -110, x0 = 4;
    // Both value boxes, grown across the label towards the line above and the footer.
    const QRectF values = QRectF(onPage(x0 + 35, y0 + 92), onPage(x0 + 200, y0 + 25)).normalized();
    const QList<QRect> marks = inkMarks(page, values.toAlignedRect());
    const qreal split = onPage(0, y0 + 60).x();

    // Every text whole in its box: nothing beyond the label's length, the
    // white name clear of the bar's ends, the table's name clear of the bar.
    auto plain = [&](qreal x, qreal y, qreal width, qreal height) {
        return paintedInk(page, QRectF(onPage(x, y), onPage(x + width, y + height)).normalized().toRect()).isEmpty();
    };
    QVERIFY(ink.bottom() <= onPage(x0 + 300, y0).y() + 1);
    QVERIFY(plain(x0 + 0.5, y0 - 14, 1, 14) && plain(x0 + 148, y0 - 14, 1, 14));
    QVERIFY(plain(x0 + 150.5, y0 - 15, 1, 16));

    for (const QString &value : {label.x, label.z}) {
        // Device x runs up the glyphs: the X value lies right of the split.
        QList<QRect> line;
        for (const QRect &m : marks)
            if ((m.center().x() > split) == (value == label.x))
                line << m;
        QRect printed;
        for (const QRect &m : line)
            printed |= m;

        QFont font("Courier new", 24, 75);
        QImage alone(int(400 * unit), int(60 * unit), QImage::Format_RGB32);
        alone.setDotsPerMeterX(qRound(dpi / 0.0254));
        alone.setDotsPerMeterY(qRound(dpi / 0.0254));
        alone.fill(Qt::white);
        if (!face.isEmpty())
            QFont::insertSubstitution("Courier new", face);
        {
            QPainter painter(&alone);
            painter.setFont(font);
            painter.drawText(QPointF(10, 45 * unit), value);
        }
        QFont::removeSubstitutions("Courier new");
        const QList<QRect> wanted = inkMarks(alone, alone.rect());
        QRect whole;
        for (const QRect &m : wanted)
            whole |= m;

        QCOMPARE(line.size(), wanted.size());
        // The height of the printed glyphs along the page: one unit of slack.
        QVERIFY2(qAbs(printed.width() - whole.height()) <= unit,
                 qPrintable(QString("%1: printed %2 px tall, alone %3 px").arg(value).arg(printed.width())
                                .arg(whole.height())));
    }
}

QTEST_MAIN(TestLabel)
#include "tst_label.moc"
