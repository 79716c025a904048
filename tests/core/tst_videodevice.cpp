/*
 * Exercises the camera layer with Qt Test: frame sources that centre a picture in a frame, the
 * collector that scans numbered device nodes, and CVideoDevice's opening, buffers, sizing, picture
 * settings, configuration reading and capture thread. Driver calls go to a CVideoStandIn built by
 * standIn(). Its Config and fault flags let each test choose buffer counts, sizes, card names and
 * failures, and its counters (open descriptors, queued captures, sent pictures) are what the tests
 * check. ProbeDevice exposes the device's protected state and records the centre pixel of each
 * frame the capture thread processes. Tests that touch settings call App::resetKovraSettings()
 * before and after, the carriage test sets the global CurrentMachine and puts back a default one
 * at its end, and TestWorkDir supplies the folder files are written to.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "camera/FrameSource.h"
#include "camera/PngFolderSource.h"
#include "camera/VideoCollector.h"
#include "camera/VideoDevice.h"
#include "camera/VideoStandIn.h"
#include "shared/App.h"
#include "shared/SharedStruct.h"
#include "support/ImageListFrameSource.h"
#include "support/StallRelease.h"
#include "support/TestWorkDir.h"

#include <cerrno>
#include <fcntl.h>
#include <cstring>

// Registered so both types can be columns of data rows and read back with QFETCH.
Q_DECLARE_METATYPE(CVideoStandIn::Faults)
Q_DECLARE_METATYPE(s_machine)

namespace {

const QString kNode = QStringLiteral("/stand-in/video0");

// A device that shows its driver state and records the centre pixel of every
// frame it processes.
class ProbeDevice : public CVideoDevice
{
public:
    ProbeDevice(std::shared_ptr<CVideoIo> io)
        : CVideoDevice(kNode, nullptr, std::move(io))
    {
    }
    // Stops the capture thread while ProbeDevice's own members still exist: the thread calls the
    // overridden processFrame, which locks recordLock and appends to recorded, and both are
    // destroyed before the base destructor runs.
    ~ProbeDevice() override { StopCapture(); }

    // Read-only views of the base's protected fields, for the tests' comparisons.
    int buffers() const { return bufferCount; }
    int frameW() const { return width; }
    int frameH() const { return height; }
    int descriptor() const { return fd; }
    int opens() const { return openCount; }
    int maxW() const { return maxWidth; }
    bool dirty() const { return sensorDirty; }

    // Puts a frame in place as the capture loop does, for pixel reads.
    void showFrame(const uchar *data, int w, int h)
    {
        // Only the pointer is kept, not the bytes, so the caller's buffer must outlive every
        // windowPixel read that follows.
        frame = data;
        frameWidth = w;
        frameHeight = h;
    }

    // Returns a copy under the lock, since the capture thread may append at the same time.
    QVector<int> centres() const
    {
        QMutexLocker lock(&recordLock);
        return recorded;
    }

protected:
    // Runs on the capture thread once per processed frame. A frame of the nominal size records
    // window pixel (320, 320), which is frame pixel (640, 512) because window coordinates are
    // frame coordinates less (320, 192); any other size records -1, so a wrongly sized frame shows
    // up in centres().
    void processFrame(const uchar *, int w, int h) override
    {
        QMutexLocker lock(&recordLock);
        recorded.append(w == NominalWidth && h == NominalHeight ? windowPixel(320, 320) : -1);
    }

private:
    // Mutable so the const centres() can lock it.
    mutable QMutex recordLock;
    QVector<int> recorded;
};

// A picture of one grey level, so its centre reads the same wherever placeCentred crops or pads
// it.
QImage flatPicture(int w, int h, int grey)
{
    QImage img(w, h, QImage::Format_Grayscale8);
    img.fill(grey);
    return img;
}

// The 8-bit picture has one grey over the 5 x 5 pixels around (x, y): no
// drawn edge reaches the pixel.
bool flatAround(const QImage &img, int x, int y)
{
    // Every pixel of the 5 x 5 block is compared with this one; the bounds are clipped to the
    // picture, so at (0, 0) only the 3 x 3 block inside is checked.
    const uchar grey = img.constScanLine(y)[x];
    for (int v = std::max(0, y - 2); v <= std::min(img.height() - 1, y + 2); ++v)
        for (int u = std::max(0, x - 2); u <= std::min(img.width() - 1, x + 2); ++u)
            if (img.constScanLine(v)[u] != grey)
                return false;
    return true;
}

std::shared_ptr<CVideoStandIn> standIn(CVideoStandIn::Config config = CVideoStandIn::Config(),
                                       std::shared_ptr<CFrameSource> source = nullptr)
{
    if (config.node.isEmpty())
        config.node = kNode;
    return std::make_shared<CVideoStandIn>(std::move(source), config);
}

// A source that holds the capture thread in its first frame until released.
class GateSource : public CFrameSource
{
public:
    // Releases "entered" first so the test knows the capture thread is inside the driver, then
    // blocks on "gate", which starts at zero. Once the test releases the gate this frame is drawn
    // white from a null picture and the gate is released again, so every later frame passes
    // straight through.
    void nextFrame(uchar *dst, int width, int height) override
    {
        entered.release();
        gate.acquire();
        placeCentred(QImage(), dst, width, height);
        gate.release();
    }
    // Both semaphores start with no permits.
    QSemaphore entered;
    QSemaphore gate;
};

} // namespace

// Each slot ending in _data feeds rows to the slot of the same name without it.
class TestVideoDevice : public QObject
{
    Q_OBJECT
private slots:
    void placeCentred_data();
    void placeCentred();
    void pngFolderOrder();

    void collectorScan_data();
    void collectorScan();
    void collectorNodeOrder();
    void collectorStandInKey();
    void standInFollowsCarriage_data();
    void standInFollowsCarriage();
    void realDriverOnPlainFiles();

    void probe_data();
    void probe();
    void openBuffers_data();
    void openBuffers();
    void openCountsAndCloses();
    void openFailureIsNotCounted();
    void deviceWithoutBuffers_data();
    void deviceWithoutBuffers();

    void setSize_data();
    void setSize();
    void windowPixelBounds_data();
    void windowPixelBounds();

    void pictureSent_data();
    void pictureSent();
    void failedSyncKeepsSettingsPending();
    void captureFailureReported();
    void endLeavesLightOff_data();
    void endLeavesLightOff();

    void settingsDefaults();
    void settingsCameraOne();
    void compensationNotANumber_data();
    void compensationNotANumber();
    void pointStepClamped_data();
    void pointStepClamped();

    void framesInOrder();
    void startOnRunningCaptureDoesNothing();
    void startStopCycles();

    void demoFrames_data();
    void demoFrames();
};

// ---------------------------------------------------------------- frame sources

void TestVideoDevice::placeCentred_data()
{
    // Sizes of the source picture and of the destination frame, in pixels.
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("frame");
    // Frame pixel -> expected grey; the picture's pixel (x, y) has grey 10 * y + x + 1.
    QTest::addColumn<QList<QPoint>>("points");
    QTest::addColumn<QList<int>>("greys");

    // A 2 x 2 picture in a 6 x 4 frame leaves margins of (6 - 2) / 2 = 2 and (4 - 2) / 2 = 1, so
    // frame (2, 1) is picture (0, 0) with grey 1 and frame (3, 2) is picture (1, 1) with grey 12;
    // frame (4, 2) lies past the picture and is white.
    QTest::newRow("smaller: centred, padded white")
            << QSize(2, 2) << QSize(6, 4)
            << QList<QPoint>{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {2, 2}, {3, 2}, {4, 2}, {2, 3}, {5, 3}}
            << QList<int>{255, 255, 1, 2, 11, 12, 255, 255, 255};
    // Margins of 3 columns and 3 rows split as 1 left and 1 above, so the picture starts at frame
    // (1, 1): (1, 1) is grey 1, (2, 1) grey 2, and (3, 1) and (1, 2) are white padding.
    QTest::newRow("odd margin rounds left and up")
            << QSize(2, 1) << QSize(5, 4)
            << QList<QPoint>{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {1, 2}}
            << QList<int>{255, 1, 2, 255, 255};
    // Cropping keeps the centre: the offset is (8 - 4) / 2 = 2 and (6 - 2) / 2 = 2, so frame (0,
    // 0) is picture (2, 2), grey 10 * 2 + 2 + 1 = 23, and frame (3, 1) is picture (5, 3), grey 36.
    QTest::newRow("larger: cropped around centre")
            << QSize(8, 6) << QSize(4, 2)
            << QList<QPoint>{{0, 0}, {3, 0}, {0, 1}, {3, 1}}
            << QList<int>{23, 26, 33, 36};
    // Cropped across and padded down at once: frame row 1 is picture row 0 from column 1 on, so
    // frame (0, 1) is grey 2 and (3, 1) grey 5, while rows 0 and 2 are white.
    QTest::newRow("wider, lower")
            << QSize(6, 1) << QSize(4, 3)
            << QList<QPoint>{{0, 0}, {0, 1}, {3, 1}, {3, 2}}
            << QList<int>{255, 2, 5, 255};
    // Equal sizes copy pixel for pixel: frame (2, 1) is grey 10 + 2 + 1 = 13.
    QTest::newRow("same size")
            << QSize(3, 2) << QSize(3, 2)
            << QList<QPoint>{{0, 0}, {2, 1}}
            << QList<int>{1, 13};
}

void TestVideoDevice::placeCentred()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, frame);
    QFETCH(QList<QPoint>, points);
    QFETCH(QList<int>, greys);

    // Drawn in colour on purpose: the source turns it grey.
    QImage img(picture, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            // For these pictures of at most 8 x 6 the grey 10 * y + x + 1 differs from pixel to
            // pixel and is never 0 or 255, so each expected value names one source pixel.
            const int g = 10 * y + x + 1;
            img.setPixel(x, y, qRgb(g, g, g));
        }
    // A guard byte after the frame catches writes beyond it.
    QByteArray out(frame.width() * frame.height() + 1, char(7));
    CFrameSource::placeCentred(img, reinterpret_cast<uchar *>(out.data()), frame.width(), frame.height());
    for (int i = 0; i < points.size(); ++i) {
        const QPoint p = points.at(i);
        // The frame is read row-major with a stride equal to its width: point (x, y) is byte y *
        // width + x.
        QCOMPARE(int(uchar(out.at(p.y() * frame.width() + p.x()))), greys.at(i));
    }
    // The guard byte still holds 7, so nothing was written past width * height bytes.
    QCOMPARE(int(out.back()), 7);

    // A null picture fills the whole frame white: exactly width * height bytes are 255 and the
    // guard byte is left alone.
    CFrameSource::placeCentred(QImage(), reinterpret_cast<uchar *>(out.data()), frame.width(), frame.height());
    QCOMPARE(out.count(char(255)), frame.width() * frame.height());
}

void TestVideoDevice::pngFolderOrder()
{
    TestWorkDir wd;
    QDir().mkpath("frames");
    // Written out of order; a non-picture file in between.
    const QStringList names{"c.png", "a.png", "b10.png", "b2.png"};
    // Greys follow the names in order: c.png 40, a.png 10, b10.png 30, b2.png 20.
    const QList<int> greys{40, 10, 30, 20};
    for (int i = 0; i < names.size(); ++i)
        QVERIFY(flatPicture(20, 10, greys.at(i)).save("frames/" + names.at(i)));
    QVERIFY(wd.writeFile("frames/notes.txt", "not a frame"));

    CPngFolderSource source("frames");
    // Only the four .png files are listed; notes.txt is left out.
    QCOMPARE(source.files().size(), 4);
    QVector<uchar> buf(64 * 32);
    QList<int> seen;
    // Six reads from four files show the order and its wrap-around. Each 20 x 10 picture sits
    // centred in the 64 x 32 frame, so pixel (32, 16) is its grey and pixel (0, 0) white padding.
    for (int i = 0; i < 6; ++i) {
        source.nextFrame(buf.data(), 64, 32);
        seen << buf.at(16 * 64 + 32);
        QCOMPARE(int(buf.at(0)), 255);
    }
    // a, b10, b2, c is plain character order, in which "b10" sorts before "b2"; after the last
    // file the first comes again.
    QCOMPARE(seen, (QList<int>{10, 30, 20, 40, 10, 30}));

    // A missing folder gives a source with no files, whose frames are all white.
    CPngFolderSource empty("no-such-folder");
    buf.fill(0);
    empty.nextFrame(buf.data(), 64, 32);
    QCOMPARE(buf.count(255), buf.size());
}

// ---------------------------------------------------------------- collector

void TestVideoDevice::collectorScan_data()
{
    // "listed": the scan keeps the device; "probed": the scan called the factory for the node.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("probed");

    // A busy node and one whose bus query fails are still listed; a node that cannot be opened or
    // lacks the capability is probed and dropped; links, dangling or not, and absent nodes are
    // skipped before the factory is asked.
    QTest::newRow("camera") << "camera" << true << true;
    QTest::newRow("busy node") << "busy" << true << true;
    QTest::newRow("no bus name") << "nobus" << true << true;
    QTest::newRow("cannot open") << "openfails" << false << true;
    QTest::newRow("no capability") << "nocap" << false << true;
    QTest::newRow("symbolic link") << "link" << false << false;
    QTest::newRow("dangling link") << "dangling" << false << false;
    QTest::newRow("no node") << "none" << false << false;
}

void TestVideoDevice::collectorScan()
{
    QFETCH(QString, kind);
    QFETCH(bool, listed);
    QFETCH(bool, probed);

    TestWorkDir wd;
    const QString node = wd.filePath("video0");
    // The link row's target, written in every row.
    QVERIFY(wd.writeFile("camera-elsewhere", "x"));
    if (kind == "link")
        QVERIFY(QFile::link(wd.filePath("camera-elsewhere"), node));
    else if (kind == "dangling")
        QVERIFY(QFile::link(wd.filePath("gone"), node));
    else if (kind != "none")
        QVERIFY(wd.writeFile("video0", ""));

    CVideoStandIn::Faults faults;
    if (kind == "busy")
        faults = CVideoStandIn::Busy;
    else if (kind == "openfails")
        faults = CVideoStandIn::OpenFails;
    else if (kind == "nocap")
        faults = CVideoStandIn::CapabilityFails;
    else if (kind == "nobus")
        faults = CVideoStandIn::QueryCapFails;

    QStringList asked;
    CVideoCollector collector(wd.filePath("video%d"), [&](const QString &n) {
        asked << n;
        CVideoStandIn::Config config;
        config.node = n;
        config.faults = faults;
        config.busInfo = "usb-1.2";
        return std::make_shared<CVideoStandIn>(nullptr, config);
    });
    collector.Scan();

    // A probed row asks for exactly the one node; the other rows never reach the factory.
    QCOMPARE(asked, probed ? QStringList{node} : QStringList());
    QCOMPARE(collector.NumberOfVideoDevices(), listed ? 1 : 0);
    if (!listed)
        return;
    CVideoDevice *device = collector.GetVideoDevice(0);
    QCOMPARE(device->GetNodeName(), node);
    QVERIFY(device->IsValid());
    // The scan leaves the devices it lists closed.
    QCOMPARE(device->GetDescriptor(), -1);
    // A busy node could not be asked anything.
    QCOMPARE(device->GetIntfName(), kind == "busy" ? QString() : QString("T8A camera stand-in"));
    // The bus name comes through only when the camera has no fault; both the busy node and the
    // failing query leave it empty.
    QCOMPARE(device->getBusInfo(), kind == "camera" ? QString("usb-1.2") : QString());
}

void TestVideoDevice::collectorNodeOrder()
{
    TestWorkDir wd;
    // video64 is written too; the expected list shows the scan does not reach it.
    for (int n : {7, 0, 63, 3, 64})
        QVERIFY(wd.writeFile(QString("video%1").arg(n), ""));
    CVideoCollector collector(wd.filePath("video%d"), [](const QString &n) {
        CVideoStandIn::Config config;
        config.node = n;
        return std::make_shared<CVideoStandIn>(nullptr, config);
    });
    collector.Scan();
    QStringList found;
    for (int i = 0; i < collector.NumberOfVideoDevices(); ++i)
        found << QFileInfo(collector.GetVideoDevice(i)->GetNodeName()).fileName();
    // Numeric order: video63 comes after video7, and video64 is not found.
    QCOMPARE(found, (QStringList{"video0", "video3", "video7", "video63"}));
}

void TestVideoDevice::collectorStandInKey()
{
    TestWorkDir wd;
    // Reset first so keys left by another test cannot change what Instance() builds.
    App::resetKovraSettings();
    QDir().mkpath("demo-frames");
    QVERIFY(flatPicture(100, 100, 60).save("demo-frames/f1.png"));
    App::kovraSettings().setValue("/camera/StandIn", "demo-frames");
    App::kovraSettings().setValue("/camera/StandInAway", "camera.away");

    CVideoCollector *collector = CVideoCollector::Instance();
    // Instance() hands back the same collector on each call.
    QCOMPARE(CVideoCollector::Instance(), collector);
    QCOMPARE(collector->NumberOfVideoDevices(), 1);
    CVideoDevice *device = collector->GetVideoDevice(0);
    QVERIFY(device->IsValid());
    // Before Open the device reports 0 x 0.
    QCOMPARE(device->GetSize(), QSize(0, 0)); // closed
    QCOMPARE(device->Open(2), 0);
    QVERIFY(device->SetSize(1280, 1024));
    QCOMPARE(device->MSync(), 0);
    const QImage img = device->GetRGB(0);
    QCOMPARE(img.size(), QSize(1280, 1024));
    // The 100 x 100 picture of grey 60 is centred in the 1280 x 1024 frame: the centre (640, 512)
    // is 60 and the corner (0, 0) white padding.
    QCOMPARE(int(img.constScanLine(512)[640]), 60);
    QCOMPARE(int(img.constScanLine(0)[0]), 255);

    // The demo's away file: "fail" in it fails the camera's syncs until it
    // goes; a link of that name is not followed.
    QVERIFY(wd.writeFile("elsewhere", "fail"));
    // Here the away name is a symbolic link to a file saying "fail", and the sync still succeeds.
    QVERIFY(QFile::link("elsewhere", "camera.away"));
    QCOMPARE(device->MCapture(0), 0);
    QCOMPARE(device->MSync(), 0);
    QVERIFY(QFile::remove("camera.away"));
    // A plain file of that name whose text is "fail" with a line end does fail the sync, with
    // -EIO.
    QVERIFY(wd.writeFile("camera.away", "fail\n"));
    QCOMPARE(device->MCapture(0), 0);
    QCOMPARE(device->MSync(), -EIO);
    QVERIFY(QFile::remove("camera.away"));
    // Once the file is gone the next sync succeeds again, with no new MCapture before it.
    QCOMPARE(device->MSync(), 0);
    App::resetKovraSettings();
}

void TestVideoDevice::standInFollowsCarriage_data()
{
    // The machine and the coordinates the device is handed first, then the
    // machine chosen next and the coordinates the link hands over with it;
    // the edges' move in pixels (0.01 mm each).
    QTest::addColumn<s_machine>("first");
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<s_machine>("then");
    QTest::addColumn<QPointF>("moved");
    QTest::addColumn<QPointF>("pixels");
    s_machine radius;
    s_machine diameter;
    diameter.isRadius = false;
    s_machine reversed;
    reversed.reverseX = true;
    s_machine swapped;
    swapped.swapXZ = true;
    s_machine swappedReversed;
    swappedReversed.swapXZ = true;
    swappedReversed.reverseX = true;
    s_machine other;
    other.Xref = RefLength::ofMicrometres(10000); // 10 mm further out: the same carriage reads X + 10
    s_machine incremental;
    incremental.xIncr = true;
    incremental.xIncrZero = 50000; // zero set 5 mm out: X - 5
    // X going from 10 to 10.5 mm is 0.5 mm of carriage, 50 pixels at 0.01 mm each.
    QTest::newRow("X") << radius << QPointF(10, 20) << radius << QPointF(10.5, 20) << QPointF(50, 0);
    // Z going from 20 to 19.7 mm is -0.3 mm, so the top edge moves 30 pixels up.
    QTest::newRow("Z") << radius << QPointF(10, 20) << radius << QPointF(10, 19.7) << QPointF(0, -30);
    // 0.255 mm is 25.5 pixels, so the sub-pixel part of the edge is measured too.
    QTest::newRow("part of a pixel") << radius << QPointF(10, 20) << radius << QPointF(10.255, 20) << QPointF(25.5, 0);
    // On a diameter machine X going from 20 to 21 is 0.5 mm of carriage, again 50 pixels.
    QTest::newRow("diameter: half the X") << diameter << QPointF(20, 20) << diameter << QPointF(21, 20) << QPointF(50, 0);
    // With X reversed, 10 to 9.5 gives the same +50 pixels as the plain row.
    QTest::newRow("reversed X") << reversed << QPointF(10, 20) << reversed << QPointF(9.5, 20) << QPointF(50, 0);
    // Swapped axes put machine X along the picture's columns: 0.5 mm moves the edges 50 pixels
    // down.
    QTest::newRow("swapped: X along the image's y") << swapped << QPointF(10, 20) << swapped << QPointF(10.5, 20)
                                                    << QPointF(0, 50);
    // Swapped, machine Z grows to the right on the picture (leftward when its
    // reference set is reversed): the picture moves the other way, so the
    // edge's read-out stays put.
    QTest::newRow("swapped: Z moves the picture left") << swapped << QPointF(10, 20) << swapped << QPointF(10, 20.3)
                                                       << QPointF(-30, 0);
    QTest::newRow("swapped, reversed X set: Z moves it right") << swappedReversed << QPointF(10, 20) << swappedReversed
                                                               << QPointF(10, 20.3) << QPointF(30, 0);
    // With Xref 10 mm further out the new machine reads X 20 where the first read 10, so the same
    // carriage is handed over and the edges stay.
    QTest::newRow("another machine: the carriage stayed") << radius << QPointF(10, 20) << other << QPointF(20, 20)
                                                          << QPointF(0, 0);
    // The incremental zero 5 mm out turns the first machine's X 10 into 5: again the same
    // carriage.
    QTest::newRow("incremental zero: the carriage stayed") << radius << QPointF(10, 20) << incremental
                                                           << QPointF(5, 20) << QPointF(0, 0);
}

// The settings' stand-in camera moves its picture with the carriage behind
// the coordinates the device is handed, and the device measures the move.
void TestVideoDevice::standInFollowsCarriage()
{
    QFETCH(s_machine, first);
    QFETCH(QPointF, at);
    QFETCH(s_machine, then);
    QFETCH(QPointF, moved);
    QFETCH(QPointF, pixels);
    TestWorkDir wd;
    QDir().mkpath("frames");
    // A tool below and right of the centre: its left and top edges cross there.
    QImage tool = flatPicture(1280, 1024, 255);
    for (int y = 512; y < 1024; ++y)
        std::memset(tool.scanLine(y) + 640, 20, 640);
    QVERIFY(tool.save("frames/tool.png"));
    CVideoCollector collector;
    collector.UseStandIn("frames");
    QCOMPARE(collector.NumberOfVideoDevices(), 1);
    CVideoDevice *device = collector.GetVideoDevice(0);
    QCOMPARE(device->Open(2), 0);
    QVERIFY(device->SetSize(1280, 1024));
    QSignalSpy frames(device, &CVideoDevice::Notify);
    // The integer edge point plus the device's sub-pixel correction: x of the left edge, y of the
    // top edge.
    const auto edges = [device] {
        return QPointF(device->getPointMinX(false).x + device->getMinXsub(),
                       device->getPointMinY(false).y + device->getMinYsub());
    };
    // Waits for at least three more Notify signals, 10 s at most, and for both edges being found,
    // so each reading comes from frames after the last change.
    const auto settle = [&] {
        const int now = frames.size();
        return QTest::qWaitFor([&] { return frames.size() >= now + 3; }, 10000) && device->MinXValid()
            && device->MinYValid();
    };
    CurrentMachine = first;
    device->StartCapture();
    QVERIFY(settle());
    const QPointF before = edges(); // no position handed over yet: the picture is centred
    QVERIFY(qAbs(before.x() - 320) < 1 && qAbs(before.y() - 320) < 1);
    // The first position handed over is the reference: the picture does not move yet.
    device->setAxisPosition(float(at.x()), float(at.y()));
    QVERIFY(settle());
    QCOMPARE(edges(), before);
    // The machine changes before the link hands over a position worked out with it.
    CurrentMachine = then;
    QVERIFY(settle());
    // Changing the machine alone, before a position worked out with it arrives, leaves the picture
    // where it was.
    QCOMPARE(edges(), before);
    device->setAxisPosition(float(moved.x()), float(moved.y()));
    QVERIFY(settle());
    // d is what is left after the expected move; a quarter pixel either way passes, and the
    // message gives the move measured.
    const QPointF d = edges() - before - pixels;
    QVERIFY2(qAbs(d.x()) < 0.25 && qAbs(d.y()) < 0.25,
             qPrintable(QString("moved by %1, %2").arg(d.x() + pixels.x()).arg(d.y() + pixels.y())));
    device->StopCapture();
    CurrentMachine = s_machine();
}

void TestVideoDevice::realDriverOnPlainFiles()
{
    // The real driver layer, on nodes that are no cameras: nothing is listed
    // and no descriptor is left open.
    TestWorkDir wd;
    QVERIFY(wd.writeFile("video0", "not a camera"));
    QVERIFY(wd.writeFile("video1", ""));
    // Counts the entries of /proc/self/fd, this process's open descriptors.
    const auto openFds = [] { return QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(); };
    const int before = openFds();
    CVideoCollector collector(wd.filePath("video%d"));
    collector.Scan();
    // Neither a text file nor an empty file is taken for a camera, and the scan closes whatever it
    // opened.
    QCOMPARE(collector.NumberOfVideoDevices(), 0);
    QCOMPARE(openFds(), before);

    // video9 does not exist: the device is invalid, cannot be opened or sized, and opens no
    // descriptor.
    CVideoDevice missing(wd.filePath("video9"), nullptr);
    QVERIFY(!missing.IsValid());
    QVERIFY(missing.Open(2) < 0);
    QVERIFY(!missing.SetSize(1280, 1024));
    QCOMPARE(missing.GetSize(), QSize(0, 0));
    QCOMPARE(openFds(), before);

    // What the driver opens is never handed to a program this one starts.
    CVideoDevice opened(wd.filePath("video0"), nullptr);
    // A plain file opens with 0 even though it is no camera.
    QCOMPARE(opened.Open(2), 0);
    int flags = -1;
    // Finds the descriptor whose link points at video0's canonical path and reads its descriptor
    // flags; FD_CLOEXEC means a child started through exec does not inherit it.
    for (const QString &fd : QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (QFile::symLinkTarget("/proc/self/fd/" + fd) == QFileInfo(wd.filePath("video0")).canonicalFilePath())
            flags = ::fcntl(fd.toInt(), F_GETFD);
    QCOMPARE(flags, FD_CLOEXEC);
}

// ---------------------------------------------------------------- open, buffers, size

void TestVideoDevice::probe_data()
{
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<int>("maxHeight");
    QTest::addColumn<QSize>("nominal");
    // A camera smaller than 1280 x 1024 in either direction gets no nominal size, shown as 0 x 0;
    // one at least that large gets exactly 1280 x 1024.
    QTest::newRow("large camera") << 2048 << 1536 << QSize(1280, 1024);
    QTest::newRow("exact") << 1280 << 1024 << QSize(1280, 1024);
    QTest::newRow("too narrow") << 1279 << 1024 << QSize(0, 0);
    QTest::newRow("too low") << 1280 << 960 << QSize(0, 0);
}

void TestVideoDevice::probe()
{
    QFETCH(int, maxWidth);
    QFETCH(int, maxHeight);
    QFETCH(QSize, nominal);
    CVideoStandIn::Config config;
    config.maxWidth = maxWidth;
    config.maxHeight = maxHeight;
    auto io = standIn(config);
    ProbeDevice device(io);
    // Construction probes the camera and closes it again: no descriptor stays open.
    QVERIFY(device.IsValid());
    QCOMPARE(device.maxW(), maxWidth);
    QCOMPARE(QSize(device.frameW(), device.frameH()), nominal);
    QCOMPARE(device.descriptor(), -1);
    QCOMPARE(io->openDescriptors(), 0);
}

void TestVideoDevice::openBuffers_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("driver");
    QTest::addColumn<int>("used");
    QTest::addColumn<bool>("limited");
    // A request of 0 or less takes every buffer the driver has; more than it has takes them all
    // and warns; fewer takes the number asked.
    QTest::newRow("two on a one-buffer driver") << 2 << 1 << 1 << true;
    QTest::newRow("two of four") << 2 << 4 << 2 << false;
    QTest::newRow("all of three") << 0 << 3 << 3 << false;
    QTest::newRow("negative means all") << -1 << 2 << 2 << false;
    QTest::newRow("five of four") << 5 << 4 << 4 << true;
}

void TestVideoDevice::openBuffers()
{
    QFETCH(int, requested);
    QFETCH(int, driver);
    QFETCH(int, used);
    QFETCH(bool, limited);
    CVideoStandIn::Config config;
    config.buffers = driver;
    config.frameIntervalMs = 0;
    auto io = standIn(config, std::make_shared<ImageListFrameSource>(QList<QImage>{flatPicture(8, 8, 0)}));
    ProbeDevice device(io);
    // The warning is expected only when the request exceeds the driver's count.
    if (limited)
        QTest::ignoreMessage(QtWarningMsg, "CVideoDevice::Init(): there are more buffers requested than MBUF can provide. Limiting buffers.");
    QCOMPARE(device.Open(requested), 0);
    QCOMPARE(device.buffers(), used);
    // The buffers are mapped as soon as Open succeeds.
    QVERIFY(io->isMapped());
    QVERIFY(device.SetSize(1280, 1024));
    // One image per buffer in use, each its own buffer.
    for (int back = 0; back < used; ++back)
        QVERIFY(!device.GetRGB(back).isNull());
    // The image index wraps at the buffer count: index used gives buffer 0's image.
    QCOMPARE(device.GetRGB(0).constBits(), device.GetRGB(used).constBits());
    if (used > 1)
        QVERIFY(device.GetRGB(0).constBits() != device.GetRGB(1).constBits());
}

void TestVideoDevice::openCountsAndCloses()
{
    auto io = standIn();
    ProbeDevice device(io);
    QSignalSpy closed(&device, &CVideoDevice::Closed);
    // Closing a device that was never opened returns 0 and emits nothing.
    QCOMPARE(device.Close(), 0); // never opened
    QCOMPARE(device.Open(2), 0);
    const int fd = device.descriptor();
    QVERIFY(fd >= 0);
    // A second Open reuses the descriptor and only raises the count.
    QCOMPARE(device.Open(2), 0); // shared: only counted
    QCOMPARE(device.descriptor(), fd);
    QCOMPARE(io->openDescriptors(), 1);
    QCOMPARE(device.opens(), 2);

    // Close returns the opens still outstanding; with one left, the descriptor and mapping stay
    // and Closed is not emitted.
    QCOMPARE(device.Close(), 1);
    QCOMPARE(io->openDescriptors(), 1);
    QVERIFY(io->isMapped());
    QCOMPARE(closed.count(), 0);

    // The last close releases descriptor and mapping, sets the descriptor to -1 and emits Closed
    // once; the image is null afterwards.
    QCOMPARE(device.Close(), 0);
    QCOMPARE(io->openDescriptors(), 0);
    QVERIFY(!io->isMapped());
    QCOMPARE(device.descriptor(), -1);
    QCOMPARE(closed.count(), 1);
    QVERIFY(device.GetRGB(0).isNull());
    // A further Close returns 0 and emits no second Closed.
    QCOMPARE(device.Close(), 0);
    QCOMPARE(closed.count(), 1);

    // A device destroyed while opened twice says so and gives the camera back.
    auto io2 = standIn();
    auto twice = std::make_unique<ProbeDevice>(io2);
    QCOMPARE(twice->Open(2), 0);
    QCOMPARE(twice->Open(2), 0);
    QSignalSpy gone(twice.get(), &CVideoDevice::Closed);
    // The message comes from the destructor, so it must be expected before reset.
    QTest::ignoreMessage(QtWarningMsg, QString("Warning: CVideoDevice \"%1\" was destroyed when it was in use more than once.")
                                               .arg(kNode).toUtf8().constData());
    twice.reset();
    QCOMPARE(gone.count(), 1);
    QCOMPARE(io2->openDescriptors(), 0);
    QVERIFY(!io2->isMapped());
}

void TestVideoDevice::openFailureIsNotCounted()
{
    auto io = standIn();
    ProbeDevice device(io);
    io->setFaults(CVideoStandIn::Busy);
    // The Busy fault makes Open return -EBUSY, and the failed attempt leaves the count at 0.
    QCOMPARE(device.Open(2), -EBUSY);
    QCOMPARE(device.descriptor(), -1);
    QCOMPARE(device.opens(), 0);
    io->setFaults(CVideoStandIn::NoFault);
    // The camera is free again: this open really opens it.
    QCOMPARE(device.Open(2), 0);
    QVERIFY(device.descriptor() >= 0);
    QCOMPARE(io->openDescriptors(), 1);
}

void TestVideoDevice::deviceWithoutBuffers_data()
{
    QTest::addColumn<CVideoStandIn::Faults>("fault");
    QTest::addColumn<QString>("warning");
    // A failed buffer request is silent; a failed mapping warns with ENOMEM.
    QTest::newRow("buffer request fails") << CVideoStandIn::Faults(CVideoStandIn::MbufFails) << QString();
    QTest::newRow("mapping fails") << CVideoStandIn::Faults(CVideoStandIn::MmapFails)
                                   << QString("CVideoDevice::Init(): mmap() failed (%1). Falling back to non-mmap()ed mode.").arg(ENOMEM);
}

void TestVideoDevice::deviceWithoutBuffers()
{
    QFETCH(CVideoStandIn::Faults, fault);
    QFETCH(QString, warning);
    auto io = standIn();
    io->setFaults(fault);
    ProbeDevice device(io);
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, warning.toUtf8().constData());
    // Open still succeeds, leaving the device unmapped.
    QCOMPARE(device.Open(2), 0);
    QVERIFY(!io->isMapped());
    QTest::ignoreMessage(QtWarningMsg, "CVideoDevice::SetSize(): the capture buffers do not hold a 1280 x 1024 frame.");
    // Without mapped buffers no size is accepted; then there is no image, captures and syncs
    // return 0 without queuing anything, and StartCapture starts no thread.
    QVERIFY(!device.SetSize(1280, 1024));
    QVERIFY(device.GetRGB(0).isNull());
    QCOMPARE(device.MCapture(0), 0);
    QCOMPARE(device.MSync(), 0);
    QCOMPARE(io->capturesQueued(), 0);
    device.StartCapture();
    QVERIFY(!device.isRunning());
    device.StopCapture();
    QCOMPARE(device.Close(), 0);
    QCOMPARE(io->openDescriptors(), 0);
}

void TestVideoDevice::setSize_data()
{
    // bufferBytes is the size of each driver buffer; at one byte per pixel a nominal frame needs
    // 1280 * 1024.
    QTest::addColumn<bool>("open");
    QTest::addColumn<QSize>("request");
    QTest::addColumn<int>("bufferBytes");
    QTest::addColumn<bool>("accepted");

    // A closed device refuses; a request up to 1280 x 1024 gets the nominal size; one wider or
    // higher than the camera is refused; buffers smaller than a nominal frame refuse any size,
    // larger ones are fine.
    QTest::newRow("closed") << false << QSize(1280, 1024) << 1280 * 1024 << false;
    QTest::newRow("open, nominal") << true << QSize(1280, 1024) << 1280 * 1024 << true;
    QTest::newRow("open, smaller request still nominal") << true << QSize(800, 600) << 1280 * 1024 << true;
    QTest::newRow("wider than the camera") << true << QSize(1281, 1024) << 1280 * 1024 << false;
    QTest::newRow("higher than the camera") << true << QSize(640, 1025) << 1280 * 1024 << false;
    QTest::newRow("buffers one byte short") << true << QSize(1280, 1024) << 1280 * 1024 - 1 << false;
    QTest::newRow("buffers of a smaller frame") << true << QSize(640, 480) << 640 * 480 << false;
    QTest::newRow("buffers larger than a frame") << true << QSize(1280, 1024) << 1280 * 1024 + 4096 << true;
}

void TestVideoDevice::setSize()
{
    QFETCH(bool, open);
    QFETCH(QSize, request);
    QFETCH(int, bufferBytes);
    QFETCH(bool, accepted);

    CVideoStandIn::Config config;
    config.bufferBytes = bufferBytes;
    config.frameIntervalMs = 0;
    auto io = standIn(config, std::make_shared<ImageListFrameSource>(QList<QImage>{flatPicture(4, 4, 9)}));
    ProbeDevice device(io);
    QSignalSpy resized(&device, &CVideoDevice::Resized);
    if (open)
        QCOMPARE(device.Open(2), 0);
    // The buffer warning is expected only when the request itself fits, so the refusal comes from
    // the buffers.
    if (open && !accepted && request.width() <= 1280 && request.height() <= 1024)
        QTest::ignoreMessage(QtWarningMsg, "CVideoDevice::SetSize(): the capture buffers do not hold a 1280 x 1024 frame.");
    QCOMPARE(device.SetSize(request), accepted);
    QCOMPARE(resized.count(), accepted ? 1 : 0);
    if (!accepted) {
        QVERIFY(device.GetRGB(0).isNull());
        QCOMPARE(io->capturesQueued(), 0);
        return;
    }
    // Resized carries the nominal size, not the one asked for: 800 x 600 still gives 1280 x 1024.
    QCOMPARE(resized.at(0).at(0).toSize(), QSize(1280, 1024));
    QCOMPARE(QSize(device.frameW(), device.frameH()), QSize(1280, 1024));
    // An accepted size marks the sensor settings as pending for the next sync.
    QVERIFY(device.dirty());
    // The first capture is queued; its frame lands in the image of buffer 0.
    QCOMPARE(io->capturesQueued(), 1);
    QCOMPARE(device.MSync(), 0);
    const QImage img = device.GetRGB(0);
    QCOMPARE(img.size(), QSize(1280, 1024));
    QCOMPARE(img.format(), QImage::Format_Indexed8);
    // The 4 x 4 picture of grey 9 lands at offset (1280 - 4) / 2 = 638, (1024 - 4) / 2 = 510,
    // covering columns 638 to 641 and rows 510 to 513: (639, 511) is inside, the last pixel white.
    QCOMPARE(int(img.constScanLine(511)[639]), 9);
    QCOMPARE(int(img.constScanLine(1023)[1279]), 255);
}

void TestVideoDevice::windowPixelBounds_data()
{
    QTest::addColumn<QPoint>("window");
    QTest::addColumn<int>("grey");
    // Frame 1280 x 1024 whose pixel (x, y) holds (x + 3 y) mod 251.
    auto at = [](int fx, int fy) { return (fx + 3 * fy) % 251; };
    QTest::newRow("centre") << QPoint(320, 320) << at(640, 512);
    QTest::newRow("window origin") << QPoint(0, 0) << at(320, 192);
    QTest::newRow("frame origin") << QPoint(-320, -192) << at(0, 0);
    QTest::newRow("last frame pixel") << QPoint(959, 831) << at(1279, 1023);
    // Frame x = -1 must read white, not a byte of the row before; past the right edge likewise not
    // a byte of the row below.
    QTest::newRow("left of the frame, not the row above") << QPoint(-321, 10) << 255;
    QTest::newRow("right of the frame, not the row below") << QPoint(960, 10) << 255;
    QTest::newRow("above the frame") << QPoint(10, -193) << 255;
    QTest::newRow("below the frame") << QPoint(10, 832) << 255;
    QTest::newRow("far outside") << QPoint(-100000, 100000) << 255;
}

void TestVideoDevice::windowPixelBounds()
{
    QFETCH(QPoint, window);
    QFETCH(int, grey);
    QVector<uchar> data(1280 * 1024);
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1280; ++x)
            data[y * 1280 + x] = uchar((x + 3 * y) % 251);
    ProbeDevice device(standIn());
    // Before any frame is shown every read is white.
    QCOMPARE(device.windowPixel(window.x(), window.y()), 255); // no frame yet
    device.showFrame(data.constData(), 1280, 1024);
    QCOMPARE(device.windowPixel(window.x(), window.y()), grey);
    // A smaller frame bounds the reads by its own size.
    device.showFrame(data.constData(), 960, 700);
    // The offset stays (320, 192) for a 960 x 700 frame: window (640, 0) is frame x 960 and (0,
    // 508) frame y 700, both outside, while (639, 507) is the last pixel (959, 699).
    QCOMPARE(device.windowPixel(640, 0), 255);
    QCOMPARE(device.windowPixel(0, 508), 255);
    QCOMPARE(device.windowPixel(639, 507), int(data[699 * 960 + 959]));
}

// ---------------------------------------------------------------- picture settings

void TestVideoDevice::pictureSent_data()
{
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<bool>("inspection");
    QTest::addColumn<QVariantMap>("keys");
    QTest::addColumn<int>("brightness");
    QTest::addColumn<int>("contrast");
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("whiteness");
    QTest::addColumn<int>("hue");

    // Keys of both sensor sets, measure and inspection.
    const QVariantMap biases{{"/sensorMeasure/Brightness", 40}, {"/sensorMeasure/Contrast", 7},
                             {"/sensorMeasure/BiasB", 1}, {"/sensorMeasure/BiasR", 2},
                             {"/sensorMeasure/BiasGB", 3}, {"/sensorMeasure/BiasGR", 4},
                             {"/sensorInspection/Brightness", 21}, {"/sensorInspection/Contrast", 5},
                             {"/sensorInspection/BiasB", 0x12}, {"/sensorInspection/BiasR", 0x34},
                             {"/sensorInspection/BiasGB", 0x56}, {"/sensorInspection/BiasGR", 0x78}};
    // Defaults: brightness 10 and contrast 3 in measure; inspection halves the brightness to 5 and
    // sends hue 65535, where measure sends 0.
    QTest::newRow("defaults, measure") << QByteArray("cam") << false << QVariantMap() << 10 << 3 << 0 << 0 << 0;
    QTest::newRow("defaults, inspection") << QByteArray("cam") << true << QVariantMap() << 5 << 3 << 0 << 0 << 65535;
    // Biases are packed in pairs: colour holds BiasB in the high byte and BiasR in the low one, so
    // 1 and 2 give 0x0102; whiteness holds BiasGB over BiasGR, so 3 and 4 give 0x0304.
    QTest::newRow("measure set packed") << QByteArray("cam") << false << biases << 40 << 7 << 0x0102 << 0x0304 << 0;
    // The inspection brightness 21 halves to 10.5 and is truncated to 10; contrast 5 is sent
    // unhalved.
    QTest::newRow("inspection set, half brightness truncated")
            << QByteArray("cam") << true << biases << 10 << 5 << 0x1234 << 0x5678 << 65535;
    // Only 16 bits survive: BiasB 0x1FF shifted up is 0x1FF00, kept as 0xFF00, and with BiasR 0x0F
    // gives 0xFF0F; BiasGB 0x100 shifted is 0x10000 and vanishes, leaving BiasGR's 0x0001.
    QTest::newRow("biases kept to 16 bits")
            << QByteArray("cam") << false
            << QVariantMap{{"/sensorMeasure/BiasB", 0x1FF}, {"/sensorMeasure/BiasR", 0x0F},
                           {"/sensorMeasure/BiasGB", 0x100}, {"/sensorMeasure/BiasGR", 0x1}}
            << 10 << 3 << 0xFF0F << 0x0001 << 0;
    // A card name containing MT9M001 anywhere is sent at least brightness 1, after any halving;
    // the match is case-sensitive, and other cards may get 0.
    QTest::newRow("MT9M001 measure 0 raised to 1")
            << QByteArray("Camchip MT9M001") << false << QVariantMap{{"/sensorMeasure/Brightness", 0}}
            << 1 << 3 << 0 << 0 << 0;
    QTest::newRow("MT9M001 inspection 1 halves to 0, raised to 1")
            << QByteArray("xMT9M001x") << true << QVariantMap{{"/sensorInspection/Brightness", 1}}
            << 1 << 3 << 0 << 0 << 65535;
    QTest::newRow("other card inspection 1 halves to 0")
            << QByteArray("cam") << true << QVariantMap{{"/sensorInspection/Brightness", 1}}
            << 0 << 3 << 0 << 0 << 65535;
    QTest::newRow("card name match is case-sensitive")
            << QByteArray("mt9m001") << false << QVariantMap{{"/sensorMeasure/Brightness", 0}}
            << 0 << 3 << 0 << 0 << 0;
}

void TestVideoDevice::pictureSent()
{
    QFETCH(QByteArray, card);
    QFETCH(bool, inspection);
    QFETCH(QVariantMap, keys);
    QFETCH(int, brightness);
    QFETCH(int, contrast);
    QFETCH(int, colour);
    QFETCH(int, whiteness);
    QFETCH(int, hue);

    TestWorkDir wd;
    App::resetKovraSettings();
    for (auto it = keys.constBegin(); it != keys.constEnd(); ++it)
        App::kovraSettings().setValue(it.key(), it.value());

    CVideoStandIn::Config config;
    config.cardName = card;
    config.frameIntervalMs = 0;
    auto io = standIn(config);
    ProbeDevice device(io);
    // Selecting camera 0 reads the settings just set.
    device.setCameraId(0);
    QCOMPARE(device.Open(2), 0);
    QVERIFY(device.SetSize(1280, 1024));
    if (inspection)
        device.setInspectionMode();
    // Nothing is sent before a sync; the first sync after SetSize sends one picture in the grey
    // palette and clears the pending flag.
    QVERIFY(io->sentPictures().isEmpty());
    QCOMPARE(device.MSync(), 0);
    QCOMPARE(io->sentPictures().size(), 1);
    const video_picture p = io->sentPictures().last();
    QCOMPARE(int(p.brightness), brightness);
    QCOMPARE(int(p.contrast), contrast);
    QCOMPARE(int(p.colour), colour);
    QCOMPARE(int(p.whiteness), whiteness);
    QCOMPARE(int(p.hue), hue);
    QCOMPARE(int(p.palette), VIDEO_PALETTE_GREY);
    QVERIFY(!device.dirty());
    App::resetKovraSettings();
}

void TestVideoDevice::failedSyncKeepsSettingsPending()
{
    CVideoStandIn::Config config;
    config.frameIntervalMs = 0;
    auto io = standIn(config);
    ProbeDevice device(io);
    QCOMPARE(device.Open(2), 0);
    QVERIFY(device.SetSize(1280, 1024));
    // A failing sync sends nothing and keeps the settings pending, so the next good sync still
    // sends them, once.
    io->setFaults(CVideoStandIn::SyncFails);
    QCOMPARE(device.MSync(), -EIO);
    QVERIFY(device.dirty());
    QVERIFY(io->sentPictures().isEmpty());
    io->setFaults(CVideoStandIn::NoFault);
    QCOMPARE(device.MSync(), 0);
    QCOMPARE(io->sentPictures().size(), 1);
    QVERIFY(!device.dirty());
}

void TestVideoDevice::captureFailureReported()
{
    auto io = standIn();
    ProbeDevice device(io);
    QCOMPARE(device.Open(2), 0);
    QVERIFY(device.SetSize(1280, 1024));
    io->setFaults(CVideoStandIn::CaptureFails);
    // The capture fault makes MCapture return -EIO; with two buffers only indices 0 and 1 are
    // valid, so 2 and -1 give -EINVAL.
    QCOMPARE(device.MCapture(1), -EIO);
    io->setFaults(CVideoStandIn::NoFault);
    QCOMPARE(device.MCapture(1), 0);
    QCOMPARE(device.MCapture(2), -EINVAL); // no such buffer
    QCOMPARE(device.MCapture(-1), -EINVAL);
}

void TestVideoDevice::endLeavesLightOff_data()
{
    QTest::addColumn<QString>("capture");
    QTest::addColumn<bool>("stalls");
    QTest::addColumn<QString>("end");
    // The measure settings (front light off) sent at the end; the
    // descriptors open right after it.
    QTest::addColumn<bool>("lightOff");
    // Descriptors still open right after the end step.
    QTest::addColumn<int>("leftOpen");
    QTest::newRow("camera delivering: destructor") << "none" << false << "destructor" << true << 0;
    QTest::newRow("stalled, capture stopped: program end") << "stopped" << true << "program end" << true << 0;
    // A close alone changes no setting.
    QTest::newRow("stalled, capture stopped: device close") << "stopped" << true << "device close" << false << 0;
    // The thread's read holds the driver's lock: no request gets through.
    QTest::newRow("stalled, capture running: program end") << "running" << true << "program end" << false << 1;
    // Reopening while the held read still owns the old descriptor leaves two open at once.
    QTest::newRow("stalled, capture running: closed, opened again") << "running" << true << "reopen" << false << 2;
}

// However the camera stalls, the end returns, and nothing reaches the camera
// behind a frame read; the light goes off wherever the driver takes it.
void TestVideoDevice::endLeavesLightOff()
{
    QFETCH(QString, capture);
    QFETCH(bool, stalls);
    QFETCH(QString, end);
    QFETCH(bool, lightOff);
    QFETCH(int, leftOpen);
    CVideoStandIn::Config config;
    config.frameIntervalMs = 0;
    auto io = standIn(config);
    auto device = std::make_unique<ProbeDevice>(io);
    // Reads the settings, so both sensor sets hold their defaults.
    device->ReadCameraSettings();
    QCOMPARE(device->Open(2), 0);
    QVERIFY(device->SetSize(1280, 1024));
    // Inspection mode makes the pictures sent while running carry hue 65535, so a switch to the
    // measure set at the end is visible.
    device->setInspectionMode();
    if (capture == "none") {
        QCOMPARE(device->MSync(), 0);
    } else {
        device->StartCapture();
        // Waits for the thread's first sync to send the inspection picture.
        QTRY_VERIFY_WITH_TIMEOUT(!io->sentPictures().isEmpty(), 60000);
        if (capture == "stopped") {
            device->StopCapture();
            QTRY_VERIFY_WITH_TIMEOUT(!device->isRunning(), 60000);
        }
    }
    QCOMPARE(int(io->sentPictures().last().hue), 65535);
    // Pictures sent so far; the counts after the end are taken against it.
    const int sent = io->sentPictures().size();
    if (stalls)
        io->setFaults(CVideoStandIn::Stalls);
    // Waits until the capture thread is held inside a read by the stall.
    if (capture == "running")
        QTRY_COMPARE_WITH_TIMEOUT(io->readsHeld(), 1, 60000);
    {
        // The end step runs inside this scope, and returnedWhileStalled is checked before the
        // scope ends.
        StallRelease release(io);
        if (end == "destructor") {
            device.reset();
        } else if (end == "program end") {
            device->shutDown();
        } else {
            QCOMPARE(device->Close(), 0);
            if (end == "reopen") {
                QCOMPARE(device->Open(2), 0);
                QVERIFY(device->SetSize(1280, 1024));
            }
        }
        QVERIFY(release.returnedWhileStalled());
    }
    // A stalled read of a running thread keeps its descriptor: one left after the program end, two
    // after reopening.
    QCOMPARE(io->openDescriptors(), leftOpen);
    const video_picture last = io->sentPictures().last();
    // Hue 0 with brightness 10 is the measure set with its defaults.
    QCOMPARE(int(last.hue), lightOff ? 0 : 65535);
    if (lightOff)
        QCOMPARE(int(last.brightness), 10);

    // The camera comes back: the read that held an open closes it and sends
    // nothing, to it or to the open after it.
    io->setFaults(CVideoStandIn::NoFault);
    // The device may already be destroyed; otherwise its thread ends once the read returns.
    QTRY_VERIFY_WITH_TIMEOUT(!device || !device->isRunning(), 60000);
    // The released read sends nothing: the count grew only by the light-off picture, if any.
    QCOMPARE(io->sentPictures().size(), sent + (lightOff ? 1 : 0));
    // Only the reopened device keeps a descriptor and mapping.
    QCOMPARE(io->openDescriptors(), end == "reopen" ? 1 : 0);
    QCOMPARE(io->isMapped(), end == "reopen");
    if (end == "reopen") {
        // The reopened device still captures, and its first sync sends exactly one picture.
        const int measured = device->centres().size();
        device->StartCapture();
        QTRY_VERIFY_WITH_TIMEOUT(device->centres().size() >= measured + 2, 60000);
        QCOMPARE(io->sentPictures().size(), sent + 1);
    }
}

// ---------------------------------------------------------------- camera settings

void TestVideoDevice::settingsDefaults()
{
    TestWorkDir wd;
    App::resetKovraSettings();
    ProbeDevice device(standIn());
    // Not the defaults before reading, so that reading is what sets them.
    device.AnalogImage = false;
    device.Geometry = true;
    device.XCalibration = 9;
    device.linearCompensationX = 0;
    device.sensorSets[1].Brightness = 99;
    device.sensorSets[1].factor = 3;
    // Selecting a camera reads its settings; with none stored every field takes its default.
    device.setCameraId(0);
    QCOMPARE(device.getCameraId(), 0);
    QCOMPARE(device.linearCompensationX, 1.0f);
    QCOMPARE(device.linearCompensationZ, 1.0f);
    QCOMPARE(device.AnalogImage, true);
    QCOMPARE(device.Geometry, false);
    QCOMPARE(device.PointStep, 3);
    QCOMPARE(device.MSE, 60);
    QCOMPARE(device.MinLineLenght, 40);
    QCOMPARE(device.MSEC, 50);
    QCOMPARE(device.MinCircleLenght, 20);
    QCOMPARE(device.XCalibration, 0.0f);
    QCOMPARE(device.ZCalibration, 0.0f);
    QCOMPARE(int(device.WhiteLevel), 230);
    QCOMPARE(int(device.BlackLevel), 25);
    for (int i = 0; i < 2; ++i) {
        const CVideoDevice::SensorSet &set = device.sensorSets[i];
        QCOMPARE(set.Brightness, 10);
        QCOMPARE(set.Contrast, 3);
        QCOMPARE(set.BiasB + set.BiasR + set.BiasGB + set.BiasGR, 0);
        // sensorSets[0] is the measure set (hue 0, factor 1), sensorSets[1] the inspection set
        // (hue 65535, factor 0.5), which is why inspection brightness is half the stored one.
        QCOMPARE(set.hue, i == 0 ? 0 : 65535);
        QCOMPARE(set.factor, i == 0 ? 1.0f : 0.5f);
    }
    // Reading settings does not mark them pending, and writes no configuration file.
    QVERIFY(!device.dirty());
    QVERIFY(!QFile::exists("T8A_M.cfg"));
    App::resetKovraSettings();
}

void TestVideoDevice::settingsCameraOne()
{
    TestWorkDir wd;
    // Unsuffixed groups hold camera 0's values, groups ending in 1 camera 1's; System is shared by
    // both.
    QVERIFY(wd.writeFile("T8A_M.cfg",
                         "[System]\nlinearCompensationX=1.5\n"
                         "[camera]\nXCalibration=0.009\nGeometry=false\nMSE=61\n"
                         "[camera1]\nXCalibration=0.012\nZCalibration=0.011\nGeometry=true\nMSE=120\nWhiteLevel=200\n"
                         "[sensorMeasure]\nBrightness=20\n[sensorMeasure1]\nBrightness=30\nBiasGR=4\n"
                         "[sensorInspection]\nContrast=8\n[sensorInspection1]\nContrast=9\n"));
    App::resetKovraSettings();
    ProbeDevice device(standIn());

    device.setCameraId(1);
    QCOMPARE(device.getCameraId(), 1);
    // Camera 1 reads its own groups: sensorMeasure1's brightness 30 and BiasGR 4,
    // sensorInspection1's contrast 9.
    QCOMPARE(device.XCalibration, 0.012f);
    QCOMPARE(device.ZCalibration, 0.011f);
    QCOMPARE(device.Geometry, true);
    QCOMPARE(device.MSE, 120);
    QCOMPARE(int(device.WhiteLevel), 200);
    QCOMPARE(device.linearCompensationX, 1.5f);
    QCOMPARE(device.sensorSets[0].Brightness, 30);
    QCOMPARE(device.sensorSets[0].BiasGR, 4);
    QCOMPARE(device.sensorSets[1].Contrast, 9);

    // Switching back reloads from scratch: keys camera 0 lacks (ZCalibration, WhiteLevel, BiasGR)
    // return to their defaults instead of keeping camera 1's values, while System's
    // linearCompensationX stays 1.5.
    device.setCameraId(0);
    QCOMPARE(device.XCalibration, 0.009f);
    QCOMPARE(device.ZCalibration, 0.0f);
    QCOMPARE(device.Geometry, false);
    QCOMPARE(device.MSE, 61);
    QCOMPARE(int(device.WhiteLevel), 230);
    QCOMPARE(device.linearCompensationX, 1.5f);
    QCOMPARE(device.sensorSets[0].Brightness, 20);
    QCOMPARE(device.sensorSets[0].BiasGR, 0);
    QCOMPARE(device.sensorSets[1].Contrast, 8);
    App::resetKovraSettings();
}

void TestVideoDevice::compensationNotANumber_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("nan") << QByteArray("nan");
    QTest::newRow("inf") << QByteArray("inf");
    QTest::newRow("-inf") << QByteArray("-inf");
}

void TestVideoDevice::compensationNotANumber()
{
    QFETCH(QByteArray, value);
    TestWorkDir wd;
    QVERIFY(wd.writeFile("T8A_M.cfg", "[System]\nlinearCompensationX=" + value + "\nlinearCompensationZ=" + value
                                          + "\n"));
    App::resetKovraSettings();
    ProbeDevice device(standIn());
    device.setCameraId(0);
    // A compensation that is not finite falls back to 1.0.
    QCOMPARE(device.linearCompensationX, 1.0f);
    QCOMPARE(device.linearCompensationZ, 1.0f);
    App::resetKovraSettings();
}

void TestVideoDevice::pointStepClamped_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("step");
    // 0 and text that is no number give the default 3; negatives become 1; values above 255 become
    // 255.
    QTest::newRow("zero gives the default") << "0" << 3;
    QTest::newRow("256") << "256" << 255;
    QTest::newRow("huge") << "100000" << 255;
    QTest::newRow("negative") << "-4" << 1;
    QTest::newRow("one") << "1" << 1;
    QTest::newRow("255") << "255" << 255;
    QTest::newRow("seven") << "7" << 7;
    QTest::newRow("not a number") << "abc" << 3;
}

void TestVideoDevice::pointStepClamped()
{
    QFETCH(QString, value);
    QFETCH(int, step);
    TestWorkDir wd;
    QVERIFY(wd.writeFile("T8A_M.cfg", "[camera]\nPointStep=" + value.toUtf8() + "\n"));
    App::resetKovraSettings();
    ProbeDevice device(standIn());
    device.setCameraId(0);
    QCOMPARE(device.PointStep, step);
    App::resetKovraSettings();
}

// ---------------------------------------------------------------- capture

void TestVideoDevice::framesInOrder()
{
    TestWorkDir wd;
    QDir().mkpath("frames");
    // Centre greys by name order: f1 -> 11, f2 -> 22, f3 -> 33; written shuffled.
    QVERIFY(flatPicture(64, 48, 33).save("frames/f3.png"));
    QVERIFY(flatPicture(64, 48, 11).save("frames/f1.png"));
    // The 2000 x 1200 picture is larger than the frame and gets cropped; being flat, its centre
    // still reads 22.
    QVERIFY(flatPicture(2000, 1200, 22).save("frames/f2.png"));

    CVideoStandIn::Config config;
    config.frameIntervalMs = 1;
    auto io = standIn(config, std::make_shared<CPngFolderSource>("frames"));
    ProbeDevice device(io);
    QCOMPARE(device.Open(2), 0);
    QVERIFY(device.SetSize(1280, 1024));
    QSignalSpy notify(&device, &CVideoDevice::Notify);
    device.StartCapture();
    QVERIFY(device.isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(device.centres().size() >= 7, 60000);
    device.StopCapture();
    // Its thread leaves with the frame it waited for.
    QTRY_VERIFY_WITH_TIMEOUT(!device.isRunning(), 60000);

    const QVector<int> centres = device.centres();
    for (int i = 0; i < centres.size(); ++i)
        QCOMPARE(centres.at(i), 11 * (i % 3 + 1));
    // One Notify per processed frame.
    QTRY_COMPARE(notify.count(), centres.size());
    QVERIFY(device.fps > 0);
    // The sync of the stop completed one more frame than was processed.
    QCOMPARE(io->framesDelivered(), centres.size() + 1);
    // The panel's image of the last processed frame.
    QCOMPARE(int(device.GetRGB(1).constScanLine(512)[640]), centres.last());
}

void TestVideoDevice::startOnRunningCaptureDoesNothing()
{
    auto source = std::make_shared<GateSource>();
    CVideoStandIn::Config config;
    config.frameIntervalMs = 0;
    auto io = standIn(config, source);
    ProbeDevice device(io);
    QCOMPARE(device.Open(2), 0);
    QVERIFY(device.SetSize(1280, 1024));
    device.StartCapture();
    // The thread now waits inside the driver for its first frame.
    QVERIFY(source->entered.tryAcquire(1, 5000));
    // The captures queued while the first frame is held.
    const int queued = io->capturesQueued();
    // A second start while running queues nothing more and leaves the thread running.
    device.StartCapture();
    QCOMPARE(io->capturesQueued(), queued);
    QVERIFY(device.isRunning());
    // Opens the gate; from then on GateSource passes every frame.
    source->gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(device.centres().size() >= 2, 60000);
    device.StopCapture();
    QTRY_VERIFY_WITH_TIMEOUT(!device.isRunning(), 60000);
}

void TestVideoDevice::startStopCycles()
{
    CVideoStandIn::Config config;
    config.frameIntervalMs = 0;
    auto source = std::make_shared<ImageListFrameSource>(QList<QImage>{flatPicture(10, 10, 1), flatPicture(10, 10, 2)});
    auto io = standIn(config, source);
    ProbeDevice device(io);
    QCOMPARE(device.Open(2), 0);
    QVERIFY(device.SetSize(1280, 1024));
    // The bounds are of this machine as it runs now: a frame's period (its
    // work and the thread's pause) measured first.
    QElapsedTimer reference;
    reference.start();
    device.StartCapture();
    QTRY_VERIFY_WITH_TIMEOUT(device.centres().size() >= 3, 60000);
    // Three frames took about two periods from the start, so half the elapsed time, at least 1 ms,
    // stands for a frame's period.
    const qint64 periodMs = qMax<qint64>(1, reference.elapsed() / 2);
    device.StopCapture();
    QElapsedTimer all;
    all.start();
    for (int cycle = 0; cycle < 200; ++cycle) {
        QElapsedTimer one;
        one.start();
        device.StartCapture();
        QVERIFY(device.isRunning());
        // Odd cycles let the thread run 200 µs first, so stops land both before and after it
        // starts working.
        if (cycle % 2)
            QThread::usleep(200);
        device.StopCapture();
        // StopCapture returns with capturing already off.
        QVERIFY(!device.isCapturing());
        // The mutex is free again: the panel can fetch its image.
        QVERIFY(!device.GetRGB(1).isNull());
        // A cycle takes a frame's work at most, the stop waking the thread.
        QVERIFY2(one.elapsed() < 10 * periodMs,
                 qPrintable(QString("cycle %1 took %2 ms, a frame %3 ms").arg(cycle).arg(one.elapsed()).arg(periodMs)));
    }
    // The 200 cycles must average under one period each.
    QVERIFY2(all.elapsed() < 200 * periodMs,
             qPrintable(QString("200 cycles took %1 ms, a frame %2 ms").arg(all.elapsed()).arg(periodMs)));
    // Still capturing after all that.
    const int before = device.centres().size();
    device.StartCapture();
    QTRY_VERIFY_WITH_TIMEOUT(device.centres().size() >= before + 3, 60000);
    device.StopCapture();
    // Its thread leaves with the frame it waited for.
    QTRY_VERIFY_WITH_TIMEOUT(!device.isRunning(), 60000);
}

// ---------------------------------------------------------------- demo frames

void TestVideoDevice::demoFrames_data()
{
    QTest::addColumn<QString>("scene");
    // Frame pixels that lie inside the still tool's shadow and in the light.
    QTest::addColumn<QList<QPoint>>("dark");
    QTest::addColumn<QList<QPoint>>("light");
    // Chamfer of 0.8 mm cuts the corner at the centre; a radius of 0.8 mm
    // rounds it; the tools come from below, tips up.
    QTest::newRow("chamfer") << "chamfer"
                             << QList<QPoint>{{700, 573}, {760, 533}, {660, 603}}
                             << QList<QPoint>{{640, 511}, {660, 523}, {600, 723}, {900, 463}};
    QTest::newRow("radius") << "radius"
                            << QList<QPoint>{{700, 573}, {760, 533}, {690, 553}}
                            << QList<QPoint>{{640, 511}, {660, 523}, {600, 723}, {900, 463}};
    QTest::newRow("drill") << "drill"
                           << QList<QPoint>{{640, 511}, {450, 923}, {830, 723}, {640, 458}}
                           << QList<QPoint>{{640, 443}, {430, 723}, {850, 723}, {450, 503}};
}

void TestVideoDevice::demoFrames()
{
    QFETCH(QString, scene);
    QFETCH(QList<QPoint>, dark);
    QFETCH(QList<QPoint>, light);

    // The frames kept in the source tree, found through the T8A_SOURCE_DIR environment variable.
    const QString committed = QString::fromLocal8Bit(qgetenv("T8A_SOURCE_DIR")) + "/demo/frames";
    // The tool runs once for all rows.
    static QTemporaryDir out;
    static bool ran = false;
    const QString madeDir = out.filePath("made");
    if (!ran) {
        // The built tool writes its frames under madeDir.
        const QString program = TestWorkDir::builtProgram("make-demo-frames");
        QVERIFY2(!program.isEmpty(), "make-demo-frames not built");
        QProcess tool;
        tool.start(program, {madeDir});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
        ran = true;
    }

    // One folder per tool; the committed frames are the ones the tool makes.
    QCOMPARE(QDir(madeDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
             QStringList({"chamfer", "drill", "radius"}));
    const QString made = madeDir + "/" + scene;
    const QStringList frames = QDir(made).entryList({"*.png"}, QDir::Files, QDir::Name);
    // Few enough for the stand-in to decode each frame once.
    QCOMPARE(frames.size(), 6);
    // The kept folder holds the same file names as the tool's.
    QCOMPARE(QDir(committed + "/" + scene).entryList({"*.png"}, QDir::Files, QDir::Name), frames);

    // The tool stands still: its shadow covers the same pixels in every frame.
    for (const QString &name : frames) {
        const QImage img(made + "/" + name);
        QCOMPARE(img.format(), QImage::Format_Grayscale8);
        QCOMPARE(img.size(), QSize(1280, 1024));
        // The edges are anti-aliased drawing, whose blending may round a grey
        // level otherwise on another CPU; the flat light and shadow are exact.
        const QImage kept(committed + "/" + scene + "/" + name);
        QCOMPARE(kept.format(), img.format());
        QCOMPARE(kept.size(), img.size());
        // worst is the largest grey difference; flatDiffers is the first differing pixel whose 5 x
        // 5 neighbourhood is one grey, where edge blending cannot explain a difference.
        int worst = 0;
        QPoint flatDiffers(-1, -1);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const int d = std::abs(kept.constScanLine(y)[x] - img.constScanLine(y)[x]);
                worst = std::max(worst, d);
                if (d && flatDiffers.x() < 0 && flatAround(img, x, y))
                    flatDiffers = QPoint(x, y);
            }
        // Differences of one grey level are allowed, and only near drawn edges.
        QVERIFY2(worst <= 1, qPrintable(QString("%1 differs by %2 grey levels").arg(name).arg(worst)));
        QVERIFY2(flatDiffers.x() < 0, qPrintable(QString("%1 differs at (%2, %3), away from the edges")
                                                      .arg(name).arg(flatDiffers.x()).arg(flatDiffers.y())));
        // Shadow pixels must be under 40 and light pixels over 220 in every frame.
        for (const QPoint &p : dark)
            QVERIFY2(qGray(img.pixel(p)) < 40, qPrintable(QString("%1 (%2, %3)").arg(name).arg(p.x()).arg(p.y())));
        for (const QPoint &p : light)
            QVERIFY2(qGray(img.pixel(p)) > 220, qPrintable(QString("%1 (%2, %3)").arg(name).arg(p.x()).arg(p.y())));
    }
}

// Runs the suite with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestVideoDevice)
#include "tst_videodevice.moc"
