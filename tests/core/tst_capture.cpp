#include <QtTest>
#include <memory>

#include "axis/cAxisInterface.h"
#include "camera/VideoDevice.h"
#include "camera/VideoStandIn.h"
#include "shared/App.h"
#include "shared/SharedStruct.h"
#include "support/ImageListFrameSource.h"
#include "support/SyntheticScene.h"
#include "support/StallRelease.h"
#include "support/TestWorkDir.h"

namespace {

// A circle reported at this point is logged as "C-", any other as "C+".
const QPoint kNone(-999999, -999999);

// Records, in the capture thread, every signal of the device in order, one
// list per frame (a frame ends with its Notify).
class EventLog
{
public:
    // Direct connections run the lambdas in the capture thread in emission order. The mutex lets
    // the test thread read frames() meanwhile. Codes: L<n> for n lines, C+/C- for the circle,
    // X1/X0 and Z1/Z0 for the in-position signals.
    explicit EventLog(CVideoDevice *dev)
    {
        auto add = [this](const QString &e) {
            QMutexLocker lock(&m_lock);
            m_current << e;
        };
        QObject::connect(dev, &CVideoDevice::sigFoundLines, dev, [add](QVector<sLineParam> l) {
            add(QString("L%1").arg(l.size()));
        }, Qt::DirectConnection);
        QObject::connect(dev, &CVideoDevice::sigFoundCircle, dev, [add](QPoint c, int) {
            add(c == kNone ? "C-" : "C+");
        }, Qt::DirectConnection);
        QObject::connect(dev, &CVideoDevice::XAxisInPos, dev, [add](bool in) { add(in ? "X1" : "X0"); },
                         Qt::DirectConnection);
        QObject::connect(dev, &CVideoDevice::ZAxisInPos, dev, [add](bool in) { add(in ? "Z1" : "Z0"); },
                         Qt::DirectConnection);
        // Notify closes the frame. Its events, joined by spaces, become one entry, so a frame
        // without events is an empty string.
        QObject::connect(dev, &CVideoDevice::Notify, dev, [this]() {
            QMutexLocker lock(&m_lock);
            m_frames << m_current.join(' ');
            m_current.clear();
        }, Qt::DirectConnection);
    }
    QStringList frames() const
    {
        QMutexLocker lock(&m_lock);
        return m_frames;
    }
    int count() const { return frames().size(); }

private:
    mutable QMutex m_lock;
    QStringList m_current;
    QStringList m_frames;
};

// A device that counts the frames its measuring body ran on.
class CountingDevice : public CVideoDevice
{
public:
    using CVideoDevice::CVideoDevice;
    // Stops capture while processFrame still resolves to this override and processed still exists.
    ~CountingDevice() override { StopCapture(); }
    void processFrame(const uchar *f, int w, int h) override
    {
        CVideoDevice::processFrame(f, w, h);
        // Counted after the base's body ran, so processed counts frames measured in full.
        processed.fetchAndAddRelaxed(1);
    }
    QAtomicInt processed;
};

struct Rig
{
    TestWorkDir wd;
    std::shared_ptr<CVideoStandIn> io;
    std::unique_ptr<CountingDevice> dev;

    explicit Rig(const SyntheticScene &scene)
    {
        CVideoStandIn::Config config;
        config.node = "/stand-in/video0";
        config.frameIntervalMs = 1;
        io = std::make_shared<CVideoStandIn>(
            std::make_shared<ImageListFrameSource>(QList<QImage>{scene.renderImage()}), config);
        dev = std::make_unique<CountingDevice>(config.node, nullptr, io);
        dev->Open(2);
        dev->SetSize(1280, 1024);
        dev->XCalibration = dev->ZCalibration = 0.01f;
    }
};

// The test expects getAutoCircle to find this centre x of 320 and radius of 200 within one pixel.
SyntheticScene halfDisc()
{
    SyntheticScene s;
    s.addDisc(QPointF(320, 640), 200);
    return s;
}

// An edge at column x; inPositionAndStillFrames calls 320 the centre.
SyntheticScene edgeAt(double x)
{
    SyntheticScene s;
    s.addHalfPlane(QPointF(x, 0), QPointF(1, 0));
    return s;
}

// The lines the program logged about frames its camera did not deliver.
QMutex loggedLock;
QStringList logged;
QtMessageHandler earlierHandler = nullptr;
// Keeps only the lines about missing frames, under a lock because the capture thread logs. Every
// line is then passed to the handler installed before.
void logHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.contains("delivers no frame")) {
        QMutexLocker lock(&loggedLock);
        logged << text;
    }
    earlierHandler(type, context, text);
}

}

Q_DECLARE_METATYPE(CVideoStandIn::Faults)

class TestCapture : public QObject
{
    Q_OBJECT
private slots:
    void notifyEveryFrameSearchEverySecond();
    void inPositionAndStillFrames_data();
    void inPositionAndStillFrames();
    void inspectionMode();
    void linesReachTheGuiThread();
    void outage_data();
    void outage();
};

void TestCapture::notifyEveryFrameSearchEverySecond()
{
    Rig rig(halfDisc());
    QVERIFY(rig.dev->IsValid());
    // Geometry on, so the circle and lines search runs.
    rig.dev->Geometry = true;
    EventLog log(rig.dev.get());
    rig.dev->StartCapture();
    QTRY_VERIFY_WITH_TIMEOUT(log.count() >= 8, 60000);
    rig.dev->StopCapture();

    const QStringList frames = log.frames();
    // Each measured frame produced exactly one Notify.
    QCOMPARE(frames.size(), rig.dev->processed.loadRelaxed());
    // The circle and its (empty) lines on every second frame only.
    for (int i = 0; i < frames.size(); ++i) {
        QVERIFY2(frames[i].isEmpty() || frames[i] == "C+ L0", qPrintable(frames[i]));
        if (i > 0)
            QVERIFY2(frames[i].isEmpty() != frames[i - 1].isEmpty(), qPrintable(frames.join('|')));
    }
    QVERIFY(std::abs(rig.dev->getAutoCircle().x - 320) <= 1);
    QVERIFY(std::abs(rig.dev->getAutoCircle().radius - 200) <= 1);
}

void TestCapture::inPositionAndStillFrames_data()
{
    QTest::addColumn<double>("edge");
    QTest::addColumn<QString>("inPos");
    QTest::newRow("edge on the centre") << 320.0 << "X1";
    QTest::newRow("edge one pixel off") << 321.0 << "X0";
}

void TestCapture::inPositionAndStillFrames()
{
    QFETCH(double, edge);
    QFETCH(QString, inPos);
    Rig rig(edgeAt(edge));
    rig.dev->setMeasureLines(false);      // in-position detection on
    QVERIFY(rig.dev->inPositionMode);
    // The counter starts at 500 so a reset shows. With 5 frames, edge 320 expects 505, while edge
    // 321 expects 4.
    MachineSettings.frameCounter = 500;
    EventLog log(rig.dev.get());
    rig.dev->StartCapture();
    QTRY_VERIFY_WITH_TIMEOUT(log.count() >= 5, 60000);
    rig.dev->StopCapture();
    const QStringList frames = log.frames();
    for (const QString &f : frames)
        QCOMPARE(f, inPos);
    // A still edge: the machine-wide counter counts every frame after the
    // first, which differs from the previous distance (0).
    const int expected = edge == 320.0 ? 500 + frames.size() : frames.size() - 1;
    QCOMPARE(MachineSettings.frameCounter.loadRelaxed(), expected);
}

void TestCapture::inspectionMode()
{
    Rig rig(edgeAt(320));
    rig.dev->Geometry = true;
    rig.dev->setMeasureLines(false);
    rig.dev->setInspectionMode();
    // Starts at 9 so the reset to 0 is visible.
    MachineSettings.frameCounter = 9;
    EventLog log(rig.dev.get());
    rig.dev->StartCapture();
    QTRY_VERIFY_WITH_TIMEOUT(log.count() >= 4, 60000);
    rig.dev->StopCapture();
    for (const QString &f : log.frames())
        QCOMPARE(f, QString("L0 C-"));
    QCOMPARE(MachineSettings.frameCounter.loadRelaxed(), 0);
    QCOMPARE(rig.dev->profileCount, 0);
}

void TestCapture::linesReachTheGuiThread()
{
    SyntheticScene s;
    s.addHalfPlane(QPointF(300, 300), QPointF(2, -1));
    Rig rig(s);
    rig.dev->Geometry = true;
    rig.dev->posX = 0.5f;
    QObject receiver;
    QVector<QVector<sLineParam>> got;
    // Receiver lives in the test thread, so this connection runs the lambda there. Empty line sets
    // are skipped.
    connect(rig.dev.get(), &CVideoDevice::sigFoundLines, &receiver, [&](QVector<sLineParam> l) {
        QCOMPARE(QThread::currentThread(), receiver.thread());
        if (!l.isEmpty())
            got << l;
    });
    rig.dev->StartCapture();
    QTRY_VERIFY_WITH_TIMEOUT(!got.isEmpty(), 60000);
    rig.dev->StopCapture();
    const QVector<sLineParam> l = got.first();
    // The first set holds the scene's line with slope near 2, then a reference line whose q is
    // expected at 370.
    QCOMPARE(l.size(), 2);
    QVERIFY(std::fabs(l[0].m - 2) < 0.02);
    QVERIFY(l[1].isReference);
    QCOMPARE(l[1].q, 370.0f);
}

void TestCapture::outage_data()
{
    QTest::addColumn<CVideoStandIn::Faults>("fault");
    QTest::newRow("sync fails (camera pulled)") << CVideoStandIn::Faults(CVideoStandIn::SyncFails);
    QTest::newRow("capture fails (camera stalled)") << CVideoStandIn::Faults(CVideoStandIn::CaptureFails);
    QTest::newRow("frame wait held (stream stopped on its cable)") << CVideoStandIn::Faults(CVideoStandIn::Stalls);
}

// A camera that stops delivering: no edge handed on (the read-outs add none),
// no still frame, no frame measured, one log line for the whole outage; its
// next frame counts again.
void TestCapture::outage()
{
    QFETCH(CVideoStandIn::Faults, fault);
    Rig rig(edgeAt(330));
    // Fresh settings with the axis board port pointed at a path in the test's folder, so the axis
    // interface starts without a board.
    App::resetKovraSettings();
    App::kovraSettings().setValue("/TTY/AxbPort", rig.wd.filePath("no-board"));
    CurrentMachine = s_machine();
    cAxisInterface axis(nullptr, rig.dev.get());
    rig.dev->setMeasureLines(true);
    QMutex toldLock;
    QList<bool> told;
    // Each delivery change is recorded in the emitting thread. The test expects one false and, on
    // recovery, one true.
    connect(rig.dev.get(), &CVideoDevice::deliveryChanged, rig.dev.get(), [&](bool delivering) {
        QMutexLocker lock(&toldLock);
        told << delivering;
    }, Qt::DirectConnection);
    logged.clear();
    // Installed before capture so the outage line is caught. It is restored at the end.
    earlierHandler = qInstallMessageHandler(logHandler);
    const auto still = [] { return MachineSettings.frameCounter.loadRelaxed(); };
    MachineSettings.frameCounter = 0;

    rig.dev->StartCapture();
    // More than two still frames first, and a measured edge away from zero as the baseline.
    QTRY_VERIFY_WITH_TIMEOUT(still() > 2, 60000);
    const QPointF edge = axis.readoutEdge();
    QVERIFY(std::fabs(edge.x()) > 0.05);
    QVERIFY(axis.cameraDelivers());

    rig.io->setFaults(fault);
    // With a stalled wait, delivers() must turn false before any deliveryChanged is emitted.
    if (fault == CVideoStandIn::Stalls) {
        // Refused before any turn of the window tells it, as in a wait for a still image.
        const QDeadlineTimer limit(60000);
        while (rig.dev->delivers() && !limit.hasExpired())
            QThread::msleep(5);
        // The temporary locker only holds the lock while told is read; its mutex is never null.
        QVERIFY(QMutexLocker(&toldLock).mutex() && told.isEmpty());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!rig.dev->delivers(), 10000);
    // Frames measured up to the outage; none may be added while it lasts.
    const int measured = rig.dev->processed.loadRelaxed();
    if (fault == CVideoStandIn::Stalls) {
        // Told by the window's own turns, while the thread still waits.
        QTRY_VERIFY_WITH_TIMEOUT(QMutexLocker(&toldLock).mutex() && told.size() == 1, 10000);
        // The window's calls on the device, a stop and a start among them:
        // none waits for the frame.
        StallRelease release(rig.io);
        rig.dev->setStreamPalette(QVector<uint>(256, 0xff000000));
        (void)rig.dev->GetWindowCopy();
        QCOMPARE(rig.dev->GetSize(), QSize(1280, 1024));
        rig.dev->setPotLight(0.5f);
        rig.dev->StopCapture();
        rig.dev->StartCapture();
        // True only when all these calls returned with the stall still on.
        QVERIFY(release.returnedWhileStalled());
    } else {
        // Five more failed requests show several loop passes without a frame.
        const int failed = rig.io->requestsFailed();
        // Several turns of the loop without a frame.
        QTRY_VERIFY_WITH_TIMEOUT(rig.io->requestsFailed() >= failed + 5, 10000);
    }
    QCOMPARE(rig.dev->processed.loadRelaxed(), measured);
    // No still frame is counted while no frame comes.
    QCOMPARE(still(), 0);
    QVERIFY(!axis.cameraDelivers());
    QCOMPARE(axis.readoutEdge(), QPointF());
    const AxisCamera::View view = rig.dev->axisView();
    // None of the four edges keeps a live or a held value.
    for (int e = 0; e < 4; ++e)
        QVERIFY(!view.liveValid[e] && !view.heldValid[e]);
    QVERIFY(!rig.dev->result().valid[EXT_MIN_X]);

    // Clearing the fault must bring frames, measurement, delivery and the same edge back.
    rig.io->setFaults(CVideoStandIn::NoFault);
    QTRY_VERIFY_WITH_TIMEOUT(still() > 2, 60000);
    QVERIFY(rig.dev->processed.loadRelaxed() > measured);
    QVERIFY(rig.dev->delivers());
    QCOMPARE(axis.readoutEdge(), edge);
    rig.dev->StopCapture();
    qInstallMessageHandler(earlierHandler);
    // One log line for the whole outage, naming the camera's node.
    QCOMPARE(logged.size(), 1);
    QVERIFY2(logged.first().contains("/stand-in/video0"), qPrintable(logged.first()));
    QCOMPARE(told, QList<bool>({false, true}));
    // Leaves default settings for later tests.
    App::resetKovraSettings();
}

QTEST_GUILESS_MAIN(TestCapture)
#include "tst_capture.moc"
