/*
 * Qt Test cases for the camera panel CCamPanel, which draws measuring overlays on the camera
 * picture and turns presses on it into picked corners and regions. Each test builds either a Rig
 * (a device on the in-memory camera) or a LinkedRig (a device handing its position to an axis link
 * on a fake board). It sets device fields by hand and hands them over with publishResult, then
 * paints the panel into a 640×640 image or presses on it, and checks pixels, action texts and
 * data, and emitted signals. TestPanel exposes protected members and scripts the machine state and
 * the context-menu choice. init resets the work directory and the global MachineSettings and
 * CurrentMachine before every test, so each data row starts from the defaults.
 */
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QMutex>
#include <QPainter>
#include <QSemaphore>
#include <QSet>
#include <QtTest>

#include "axis/cAxisInterface.h"
#include "camera/FrameSource.h"
#include "camera/VideoDevice.h"
#include "camera/VideoStandIn.h"
#include "camera/debugwin.h"
#include "interface/CamPanel.h"
#include "shared/App.h"
#include "shared/SharedStruct.h"
#include "support/AxbLinkFixture.h"
#include "support/MessageBoxRecorder.h"
#include "support/Screenshot.h"
#include "support/SyntheticScene.h"
#include "support/TestWorkDir.h"

#include <functional>
#include <memory>

namespace {
// The fill colour of every test image; a pixel still equal to it proves nothing was drawn there.
const QRgb kBlack = qRgb(0, 0, 0);
// Compared through near() rather than exactly, so rounding in the half-alpha blend of up to 3 per
// channel still matches.
const QRgb kPinkOnBlack = qRgb(119, 79, 79);   // the warning pink at half alpha over black

// 256 entries mapping index i to grey (i, i, i). It is given both to the device's stream palette
// and to the Indexed8 test frames, so a pixel's index equals its grey level and pixelIndex reads
// back the value written.
QVector<uint> greyTable()
{
    QVector<uint> t;
    for (int i = 0; i < 256; ++i)
        t << qRgb(i, i, i);
    return t;
}

// Compares red, green and blue separately and ignores alpha. For example (119, 79, 79) and (121,
// 80, 77) are near at the default tolerance 3, but (119, 79, 83) is not.
bool near(QRgb a, QRgb b, int tolerance = 3)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Counts the pixels in area that pass test, with both the right and bottom edges included.
int countPixels(const QImage& img, const QRect& area, const std::function<bool(QRgb)>& test)
{
    int n = 0;
    // Clipping first keeps pixel() inside the image when an area reaches past it, as the reticle
    // boxes near the border can. A disjoint area gives an empty rectangle whose bottom is above
    // its top, so the loops do not run and the count is 0.
    const QRect r = area & img.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (test(img.pixel(x, y)))
                ++n;
    return n;
}

// Loose test for green overlay strokes: the green channel must be over 100 and red and blue under
// 90. Antialiased edges of a green line on black still count, while white, grey (100, 100, 100)
// and the pink warning tint do not.
bool greenish(QRgb c) { return qGreen(c) > 100 && qRed(c) < 90 && qBlue(c) < 90; }

// Frames of one grey value; the capture can be held inside the first frame.
class GreySource : public CFrameSource
{
public:
    // grey is only written when gated is set; an ungated source stamps each frame with its own
    // counter instead.
    explicit GreySource(int grey, bool gated = false) : grey(grey), gated(gated) {}
    // Runs on the capture thread and fills one byte per pixel. When gated, it first releases
    // entered so the test knows the thread has reached a frame, then blocks on gate. Taking the
    // permit and giving it straight back leaves gate open, so once the test releases it, every
    // later frame passes without waiting.
    void nextFrame(uchar* dst, int width, int height) override
    {
        if (gated) {
            entered.release();
            gate.acquire();
            gate.release();
        }
        // Ungated frames carry a running number: served goes 1, 2, 3… and the stamp is (served %
        // 200) + 20. The first frame is therefore 21, and the stamps stay in 20..219, repeating
        // every 200 frames. This lets showsProcessedFrame tell frames apart and spot a picture
        // mixed from two of them.
        const int stamp = gated ? grey : (++served % 200) + 20;
        // The size_t casts keep width × height from overflowing int before memset gets it.
        memset(dst, stamp, size_t(width) * size_t(height));
    }
    int grey;
    bool gated;
    // Atomic because the capture thread increments it.
    QAtomicInt served;
    // Both semaphores start with no permits, so a gated source blocks inside its first frame until
    // the test releases gate.
    QSemaphore entered, gate;
};

// Records the frame values that the measuring saw.
class RecordingDevice : public CVideoDevice
{
public:
    explicit RecordingDevice(std::shared_ptr<CVideoIo> io) : CVideoDevice("/dev/video0", nullptr, io) {}
    // Returns a copy taken under the lock, since processFrame adds to the set on the capture
    // thread while the test reads it on the GUI thread.
    QSet<int> processed() const { QMutexLocker l(&lock); return seen; }

protected:
    // Calls the base first so the frame is measured as usual, and only then records what
    // windowPixel returns at the picture's centre. For a GreySource frame this is the frame's
    // stamp, which showsProcessedFrame looks up to prove that a shown picture was one the
    // measuring saw.
    void processFrame(const uchar* frame, int w, int h) override
    {
        CVideoDevice::processFrame(frame, w, h);
        QMutexLocker l(&lock);
        seen.insert(windowPixel(320, 320));
    }

private:
    // Mutable so the const processed() can lock it.
    mutable QMutex lock;
    QSet<int> seen;
};

// Makes the panel's protected actions, timer, images and helpers public for assertions. It also
// replaces axisState and the context menu, so machine state and the menu choice are set by the
// test instead of the axis board and the user.
class TestPanel : public CCamPanel
{
public:
    using CCamPanel::CCamPanel;
    using CCamPanel::actCenter;
    using CCamPanel::actClear;
    using CCamPanel::actDiameter;
    using CCamPanel::actLeft;
    using CCamPanel::actRight;
    using CCamPanel::debugWindow;
    using CCamPanel::drawLine;
    using CCamPanel::image;
    using CCamPanel::roiTimer;
    using CCamPanel::skip;
    using CCamPanel::zeroImages;
    using CCamPanel::imgEmergency;
    using CCamPanel::imgSpindle;
    using CCamPanel::imgPrinter;

    // Returned by axisState. Tests set its zero-search, emergency and spindle flags to choose
    // which machine pictures the panel paints.
    AxisState state;
    // Each execMenu call appends its position, so the list's size is how many times the menu would
    // have opened.
    QList<QPoint> menuShownAt;
    // When unset, execMenu returns nullptr, as a dismissed QMenu::exec does, so a press then picks
    // without choosing an entry.
    std::function<QAction*()> choose;

    AxisState axisState() const override { return state; }
    QAction* execMenu(const QPoint& pos) override
    {
        menuShownAt << pos;
        return choose ? choose() : nullptr;
    }
    // Paints through paintFrame into a fresh black RGB32 image without showing the widget. It does
    // not publish device fields; Rig::paint does that first.
    QImage paint()
    {
        QImage img(640, 640, QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        paintFrame(p);
        return img;
    }
    // Calls the handler directly rather than through the event loop, so the press's effects (a
    // menu, a started timer) can be checked as soon as it returns.
    void press(QPoint at)
    {
        QMouseEvent e(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        mousePressEvent(&e);
    }
    // The buttons state is NoButton because no button is held once the release has happened.
    void release(QPoint at)
    {
        QMouseEvent e(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        mouseReleaseEvent(&e);
    }
};

// One extreme point of profile 0 (order min X, max X, min Y, max Y), handed over.
void setExtreme(CVideoDevice& device, int e, QPoint p, float mm, bool valid = true, int focus = 0)
{
    device.profileCount = 1;
    device.extremeIndex[e] = 0;
    device.profiles[0].ext[e].point = {p.x(), p.y()};
    device.profiles[0].ext[e].mm = mm;
    device.profiles[0].ext[e].sub = 0.25f;
    device.profiles[0].ext[e].valid = valid;
    device.profiles[0].focus[e] = quint8(focus);
    device.publishResult();
}

// A device on the in-memory camera and a panel on it that is not shown (no capture).
struct Rig
{
    // With withParent false the panel becomes a window of its own that shows itself, so the
    // capture runs (see paintStartsWithNineteenth). Otherwise it sits in parent, which is never
    // shown, and no capture starts. Without a source, an ungated GreySource(200) supplies frames,
    // so its stamps vary from frame to frame.
    explicit Rig(std::shared_ptr<CFrameSource> source = nullptr, CVideoStandIn::Config config = {},
                 bool withParent = true)
    {
        // Settings are reset before the device and panel are built, so both start from defaults
        // whatever an earlier test left.
        App::resetKovraSettings();
        io = std::make_shared<CVideoStandIn>(source ? source : std::make_shared<GreySource>(200), config);
        device.reset(new RecordingDevice(io));
        // At 0.01 mm a pixel in both directions, within the 0.005 to 0.015 range that
        // calibrationWarning accepts, so no calibration warning covers the picture by default.
        device->XCalibration = 0.01f;
        device->ZCalibration = 0.01f;
        device->setStreamPalette(greyTable());
        // The second argument is the axis link; none here, while LinkedRig passes one. The fixed
        // 640×640 size is what fixedSizeAndShape expects to survive any reported frame size.
        panel.reset(new TestPanel(device.get(), nullptr, QSize(640, 640), withParent ? &parent : nullptr));
    }
    // Panel first, since it holds a raw pointer to the device. Both go before parent is destroyed,
    // because parent deleting the panel and the unique_ptr deleting it again would be a double
    // delete.
    ~Rig()
    {
        panel.reset();
        device.reset();
    }
    // The fields set by a test are handed over as a frame's end would.
    QImage paint()
    {
        // Without this publish, fields a test set on the device would not reach paintFrame.
        device->publishResult();
        return panel->paint();
    }
    // One extreme point of profile 0 (order min X, max X, min Y, max Y).
    void setExtreme(int e, QPoint p, float mm, bool valid = true, int focus = 0)
    {
        ::setExtreme(*device, e, p, mm, valid, focus);
    }
    // A rotated tool with a left corner about (200, 150) and a right one
    // about (rightColumn, 150), for the pick menu.
    void twoCorners(int rightColumn = 400, bool measureLines = true, bool rotation = true)
    {
        // Extreme 0 (min X) gives the left corner's column 200, extreme 1 (max X) the right
        // corner's column, and extreme 2 (min Y) the row 150 shared by both corners. So the tests
        // expect corners at (200, 150) and (rightColumn, 150). The points are 0 mm off, so no
        // gauge needle moves.
        device->measureLines = measureLines;
        device->rotation = rotation;
        setExtreme(0, QPoint(200, 300), 0);
        setExtreme(1, QPoint(rightColumn, 300), 0);
        setExtreme(2, QPoint(250, 150), 0);
    }
    QWidget parent;
    std::shared_ptr<CVideoStandIn> io;
    std::unique_ptr<RecordingDevice> device;
    std::unique_ptr<TestPanel> panel;
};

// An axis link on a fake board that answers and a panel over a camera it
// hands its position to, at 0.01 mm a pixel, on a machine set up as named
// ("diameter, reversed X, swapped, inch").
struct LinkedRig
{
    // The setUp text drives the machine flags. isRadius holds unless it starts with "diameter";
    // "reversed X", "reversed Z" and "swapped" may appear anywhere; inch units only if it ends
    // with "inch". For example, "diameter, reversed X, swapped, inch" gives isRadius false,
    // reverseX true, swapXZ true and IsMM false, while "radius" keeps the defaults.
    explicit LinkedRig(const QString& setUp) : f(AxbLinkFixture::Options{0, true, false})
    {
        CurrentMachine.isRadius = !setUp.startsWith("diameter");
        CurrentMachine.reverseX = setUp.contains("reversed X");
        CurrentMachine.reverseZ = setUp.contains("reversed Z");
        CurrentMachine.swapXZ = setUp.contains("swapped");
        CurrentMachine.IsMM = !setUp.endsWith("inch");
        // The camera belongs to the fixture and is made before the link starts and the panel is
        // built, as both are handed it.
        f.camera.reset(new RecordingDevice(std::make_shared<CVideoStandIn>(std::make_shared<GreySource>(200))));
        f.camera->XCalibration = 0.01f;
        f.camera->ZCalibration = 0.012f;   // the picture's rows take the X calibration too
        // Kept as a raw pointer; the fixture f owns the link.
        link = f.start();
        panel.reset(new TestPanel(f.camera.get(), link, QSize(640, 640), &parent));
        // Corner picks need both: cornerPick shows that with either off a press only starts the
        // long-press timer.
        f.camera->measureLines = true;
        f.camera->rotation = true;
    }
    // The panel goes before the fixture, which owns the camera and link the panel points at.
    ~LinkedRig() { panel.reset(); }
    // Machine X 1.500 mm as a radius, Z 2.000 mm (their signs by the reversal):
    // the board answers with them, and true once the link has read them. The
    // board goes on answering, however long the test takes over a frame.
    bool atPosition()
    {
        // A referenced board with counts 1500 and 2000. When the axes are swapped, the two counts
        // go to the other channels, so machine X still reads 1.500 and Z 2.000.
        f.board.setReferenced(true);
        CurrentMachine.swapXZ ? f.board.setCounts(2000, 1500) : f.board.setCounts(1500, 2000);
        const QString line = QString::fromLatin1(f.board.positionLine());
        // The link's last received line must equal the board's current position line. qWaitFor
        // gives false after 30 s, which the calling tests check with QVERIFY.
        return QTest::qWaitFor([&] { return link->lastLine() == line; }, 30000);
    }
    // The tool's corners: left at (column, row), right 200 pixels to its right.
    void corners(int column, int row)
    {
        // Min X sets the left corner's column, max X the right one 200 pixels further, and min Y
        // in between sets the shared row. The 400 given to the first two is only their own row and
        // takes no part in the corners.
        setExtreme(*f.camera, EXT_MIN_X, QPoint(column, 400), 0);
        setExtreme(*f.camera, EXT_MAX_X, QPoint(column + 200, 400), 0);
        setExtreme(*f.camera, EXT_MIN_Y, QPoint(column + 100, row), 0);
    }
    QStringList circleCentre(QPoint at)
    {
        // A circle of radius 10 at the pixel, published as a frame would be. The link's centre
        // strings come back in the read-out's format, so they compare directly with the data rows'
        // X and Z texts.
        f.camera->circleResult = {at.x(), at.y(), 10};
        f.camera->publishResult();
        return {link->getCircleCenterX(), link->getCircleCenterZ()};
    }
    AxbLinkFixture f;
    cAxisInterface* link = nullptr;
    QWidget parent;
    std::unique_ptr<TestPanel> panel;
};
}

class TestCamPanel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void fixedSizeAndShape_data();
    void fixedSizeAndShape();
    void pointToMachine_data();
    void pointToMachine();
    void lineParameters_data();
    void lineParameters();
    void intersection_data();
    void intersection();

    void cornerPick_data();
    void cornerPick();
    void menuChoice_data();
    void menuChoice();
    void longPressToggle();
    void entryWithoutPoint_data();
    void entryWithoutPoint();
    void rotatedCornerPick_data();
    void rotatedCornerPick();
    void pointsOnMachineAxes_data();
    void pointsOnMachineAxes();
    void silentBoardDropsCorners();

    void comparator_data();
    void comparator();
    void comparatorChoice_data();
    void comparatorChoice();
    void zeroSearchPicture_data();
    void zeroSearchPicture();
    void machinePictures_data();
    void machinePictures();
    void reticleLabel_data();
    void reticleLabel();
    void drawLineEnds_data();
    void drawLineEnds();
    void pointLineColours();
    void fixedCross_data();
    void fixedCross();
    void roiAndGeometry();
    void noEdgeBox();
    void calibrationWarning_data();
    void calibrationWarning();
    void debugOutput();

    void paintStartsWithNineteenth();
    void showsProcessedFrame();
    void acknowledgement();
    void openFailure();
    void screenshots();

private:
    // Replaced by init for every test, so files such as longPressToggle's configuration do not
    // carry over.
    std::unique_ptr<TestWorkDir> workDir;
};

void TestCamPanel::initTestCase()
{
    // Needed so QSignalSpy can store the updScanlines argument, which debugOutput reads back with
    // value<QVector<QPolygon>>().
    qRegisterMetaType<QVector<QPolygon>>();
}

void TestCamPanel::init()
{
    workDir.reset(new TestWorkDir);
    App::resetKovraSettings();
    // Fresh global settings and machine for every row: tests change type, hasCAxis, printing,
    // debug and the axis reversals directly.
    MachineSettings = s_MachineSettings();
    CurrentMachine = s_machine();
}

void TestCamPanel::fixedSizeAndShape_data()
{
    QTest::addColumn<QSize>("reported");
    QTest::newRow("small") << QSize(320, 240);
    QTest::newRow("frame") << QSize(1280, 1024);
    // An empty reported size must not shrink the panel either.
    QTest::newRow("empty") << QSize(0, 0);
}

void TestCamPanel::fixedSizeAndShape()
{
    QFETCH(QSize, reported);
    Rig rig;
    // Neither SetSize nor the device's Resized signal may change the fixed 640×640 panel or its
    // image.
    rig.panel->SetSize(reported);
    QCOMPARE(rig.panel->size(), QSize(640, 640));
    QCOMPARE(rig.panel->image.size(), QSize(640, 640));
    emit rig.device->Resized(reported);
    QCOMPARE(rig.panel->size(), QSize(640, 640));
    // A rounded window: the centre and the middle of the edges are in, the very corner is out.
    const QRegion mask = rig.panel->mask();
    QVERIFY(mask.contains(QPoint(320, 320)));
    QVERIFY(mask.contains(QPoint(320, 0)) && mask.contains(QPoint(0, 320)));
    QVERIFY(!mask.contains(QPoint(0, 0)) && !mask.contains(QPoint(639, 639)));
    // A bitmap cursor with its hot spot at (16, 16).
    QCOMPARE(rig.panel->cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(rig.panel->cursor().hotSpot(), QPoint(16, 16));
}

void TestCamPanel::pointToMachine_data()
{
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QPointF>("expected");
    // At the centre the result is the axis position itself. Moving right lowers the first
    // coordinate and moving up raises the second, both at the X calibration 0.008. For example,
    // (330, 300) is 10 right and 20 up, giving 12.5 − 0.08 = 12.42 and −4.0 + 0.16 = −3.84.
    QTest::newRow("centre") << QPoint(320, 320) << QPointF(12.5, -4.0);
    // The X calibration scales both directions, as for the found geometry.
    QTest::newRow("right and up") << QPoint(330, 300) << QPointF(12.5 - 10 * 0.008, -4.0 + 20 * 0.008);
    // The far corner: 320 pixels left gives +2.56 and 319 down gives −2.552.
    QTest::newRow("corner") << QPoint(0, 639) << QPointF(12.5 + 320 * 0.008, -4.0 - 319 * 0.008);
}

void TestCamPanel::pointToMachine()
{
    QFETCH(QPoint, pixel);
    QFETCH(QPointF, expected);
    Rig rig;
    rig.device->XCalibration = 0.008f;
    // The Z calibration differs on purpose; the expected values use only 0.008, so a result using
    // 0.012 would fail.
    rig.device->ZCalibration = 0.012f;
    rig.device->setAxisPosition(12.5f, -4.0f);
    const QPointF p = rig.panel->PointToAbsCoordinate(pixel);
    QVERIFY2(qAbs(p.x() - expected.x()) < 1e-4 && qAbs(p.y() - expected.y()) < 1e-4,
             qPrintable(QString("%1 %2").arg(p.x()).arg(p.y())));
}

void TestCamPanel::lineParameters_data()
{
    // Slope m and offset q for a line through (10, 20). A vertical line is marked by m 500 with q
    // its column; a horizontal one by m 0.002 with q its row. Otherwise q = y − m·x; for example,
    // at 45° m is 1 and q is 20 − 10 = 10, and at −45° m is −1 and q is 20 + 10 = 30.
    QTest::addColumn<float>("angle");
    QTest::addColumn<float>("m");
    QTest::addColumn<float>("q");
    const QPoint p(10, 20);
    for (float a : {90.f, -90.f, 270.f, -270.f})
        QTest::newRow(qPrintable(QString("vertical %1").arg(a))) << a << 500.f << float(p.x());
    for (float a : {0.f, 180.f, -180.f})
        QTest::newRow(qPrintable(QString("horizontal %1").arg(a))) << a << 0.002f << float(p.y());
    // Within about 0.1 degrees of upright the slope passes the vertical mark:
    // such a line is vertical, held by its column.
    for (float a : {89.9f, 90.05f, -89.95f})
        QTest::newRow(qPrintable(QString("nearly vertical %1").arg(a))) << a << 500.f << float(p.x());
    QTest::newRow("45") << 45.f << 1.f << 10.f;
    QTest::newRow("-45") << -45.f << -1.f << 30.f;
}

void TestCamPanel::lineParameters()
{
    QFETCH(float, angle);
    QFETCH(float, m);
    QFETCH(float, q);
    float gm = 0, gq = 0;
    CCamPanel::calculateLineParam(QPoint(10, 20), angle, gm, gq);
    // The looser tolerance on q allows for float error in the offset.
    QVERIFY2(qAbs(gm - m) < 1e-4f && qAbs(gq - q) < 1e-3f, qPrintable(QString("%1 %2").arg(gm).arg(gq)));
}

void TestCamPanel::intersection_data()
{
    // Each row holds m1, q1, m2, q2. A slope of 500 or more in size is a vertical line at column
    // q, and a line with slope 0.002 keeps row q. Where no single crossing is returned, the result
    // is (-999999, -999999).
    QTest::addColumn<QVector<float>>("lines");
    QTest::addColumn<QPoint>("expected");
    // The column 100.4 rounds to 100, and the row from the other line, 0.5·100.4 + 10 = 60.2,
    // rounds to 60, whichever line comes first.
    QTest::newRow("vertical first") << QVector<float>{500, 100.4f, 0.5f, 10} << QPoint(100, 60);
    QTest::newRow("vertical second") << QVector<float>{0.5f, 10, 500, 100.4f} << QPoint(100, 60);
    QTest::newRow("truncated y") << QVector<float>{500, 200, 0.002f, 150} << QPoint(200, 150);
    // 0.002·600 + 150 would be 151.2, yet the expected row is 150: the horizontal mark keeps its
    // row q.
    QTest::newRow("horizontal mark far right") << QVector<float>{500, 600, 0.002f, 150} << QPoint(600, 150);
    // A row comes from the unrounded column, rounded like the column.
    QTest::newRow("vertical first, row at the unrounded column") << QVector<float>{500, 100.4f, 0.5f, 10.6f} << QPoint(100, 61);
    // m −600 counts as vertical too, so the size of the slope, not its sign, marks a column.
    QTest::newRow("steep downward line is a column") << QVector<float>{-600, 100, 0.5f, 10} << QPoint(100, 60);
    // y = x meets y = −x + 640 at x = 320, y = 320.
    QTest::newRow("crossing") << QVector<float>{1, 0, -1, 640} << QPoint(320, 320);
    // The steep side of a corner at 5 degrees first: its row comes from the
    // flat line at the crossing's own column (250.52), not from the steep one
    // at the rounded column (385.5).
    QTest::newRow("steep first line") << QVector<float>{11.43f, -2483.4f, -0.0874887f, 401.96f} << QPoint(251, 380);
    // Slopes 1 and 1.001 would meet at x = 50 / (1 − 1.001) = −50000, far outside; the sentinel
    // comes back instead.
    QTest::newRow("nearly parallel") << QVector<float>{1.0f, 0, 1.001f, 50} << QPoint(-999999, -999999);
    QTest::newRow("both vertical") << QVector<float>{500, 10, 500, 20} << QPoint(-999999, -999999);
}

void TestCamPanel::intersection()
{
    QFETCH(QVector<float>, lines);
    QFETCH(QPoint, expected);
    QCOMPARE(CCamPanel::CalculateIntersection(lines[0], lines[1], lines[2], lines[3]), expected);
}

void TestCamPanel::cornerPick_data()
{
    // The press position, the right corner's column, the two device modes, and what the press
    // should lead to.
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<int>("rightColumn");
    QTest::addColumn<bool>("measureLines");
    QTest::addColumn<bool>("rotation");
    QTest::addColumn<QString>("outcome");   // left, right, long press, ignored
    // Corners: left (200, 150), right (rightColumn, 150).
    QTest::newRow("left at 14") << QPoint(207, 157) << 400 << true << true << "left";
    QTest::newRow("left at 15") << QPoint(208, 157) << 400 << true << true << "long press";
    QTest::newRow("right at 14") << QPoint(386, 150) << 400 << true << true << "right";
    // Both corners are 5 away; the left one is picked.
    QTest::newRow("both near: left wins") << QPoint(205, 150) << 210 << true << true << "left";
    // The press lands 100 rows above the right corner, in the top right region, and is neither a
    // pick nor a long press: no menu and no timer.
    QTest::newRow("top right square") << QPoint(600, 50) << 600 << true << true << "ignored";
    QTest::newRow("not rotated") << QPoint(200, 150) << 400 << true << false << "long press";
    QTest::newRow("measure lines off") << QPoint(200, 150) << 400 << false << true << "long press";
}

void TestCamPanel::cornerPick()
{
    QFETCH(QPoint, press);
    QFETCH(int, rightColumn);
    QFETCH(bool, measureLines);
    QFETCH(bool, rotation);
    QFETCH(QString, outcome);
    Rig rig;
    rig.twoCorners(rightColumn, measureLines, rotation);
    rig.panel->press(press);

    // The (-999999, -999999) sentinel marks an action with no point; any other value means a
    // corner was taken.
    const bool leftSet = rig.panel->actLeft->data().toPointF() != QPointF(-999999, -999999);
    const bool rightSet = rig.panel->actRight->data().toPointF() != QPointF(-999999, -999999);
    QCOMPARE(rig.panel->menuShownAt.size(), (outcome == "left" || outcome == "right") ? 1 : 0);
    QCOMPARE(leftSet, outcome == "left");
    QCOMPARE(rightSet, outcome == "right");
    // Only a press that picks nothing and is not ignored starts the long-press timer.
    QCOMPARE(rig.panel->roiTimer.isActive(), outcome == "long press");
    if (outcome == "left")
        QCOMPARE(rig.panel->actLeft->data().toPointF(), rig.panel->PointToAbsCoordinate(QPoint(200, 150)));
    if (!rig.panel->menuShownAt.isEmpty())
        QCOMPARE(rig.panel->menuShownAt.first(), press);
    // Released so the timer stops before the rig goes.
    rig.panel->release(press);
}

void TestCamPanel::menuChoice_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("emitted");
    QTest::addColumn<QPointF>("value");
    QTest::addColumn<bool>("isDiameter");
    // The corners are at 0.01 mm a pixel. Left (200, 150) is 120 pixels left and 170 up of the
    // centre, giving X 1.2 and Z 1.7. Right (400, 150) is 80 right, giving X −0.8. The centre is
    // their mean, (1.2 − 0.8) / 2 = 0.2, and the diameter 1.2 − (−0.8) = 2.0 is sent as (2.0, 0)
    // with the diameter flag set.
    QTest::newRow("left") << "left" << true << QPointF(1.2, 1.7) << false;
    QTest::newRow("right") << "right" << true << QPointF(-0.8, 1.7) << false;
    QTest::newRow("centre") << "centre" << true << QPointF(0.2, 1.7) << false;
    QTest::newRow("diameter") << "diameter" << true << QPointF(2.0, 0) << true;
    // Clear and a dismissed menu both emit nothing; only clear empties the points.
    QTest::newRow("clear") << "clear" << false << QPointF() << false;
    QTest::newRow("nothing") << "" << false << QPointF() << false;
}

void TestCamPanel::menuChoice()
{
    QFETCH(QString, entry);
    QFETCH(bool, emitted);
    QFETCH(QPointF, value);
    QFETCH(bool, isDiameter);
    Rig rig;
    rig.twoCorners();
    TestPanel* panel = rig.panel.get();
    // setRotatedValues carries the chosen point and whether it is a diameter.
    QSignalSpy spy(panel, &CCamPanel::setRotatedValues);

    // First pick: only the left corner is known, centre and diameter stay plain.
    panel->press(QPoint(200, 150));
    QCOMPARE(panel->actLeft->text(), QString("Left point X 1.200 Z 1.700"));
    QCOMPARE(panel->actRight->text(), QString("Right point"));
    QCOMPARE(panel->actCenter->text(), QString("Center point"));
    QCOMPARE(panel->actDiameter->text(), QString("Diameter"));
    QCOMPARE(spy.count(), 0);

    panel->choose = [&]() -> QAction* {
        if (entry == "left") return panel->actLeft;
        if (entry == "right") return panel->actRight;
        if (entry == "centre") return panel->actCenter;
        if (entry == "diameter") return panel->actDiameter;
        if (entry == "clear") return panel->actClear;
        return nullptr;
    };
    // The texts are updated before the menu runs, so they can be checked whatever was chosen.
    panel->press(QPoint(400, 150));
    QCOMPARE(panel->actRight->text(), QString("Right point X -0.800 Z 1.700"));
    QCOMPARE(panel->actCenter->text(), QString("Center point X 0.200 Z 1.700"));
    QCOMPARE(panel->actDiameter->text(), QString("Diameter 2.000"));
    // One signal for a point entry, none for clear or nothing.
    QCOMPARE(spy.count(), emitted ? 1 : 0);
    if (emitted) {
        const QPointF got = spy.at(0).at(0).toPointF();
        QVERIFY2(qAbs(got.x() - value.x()) < 1e-5 && qAbs(got.y() - value.y()) < 1e-5,
                 qPrintable(QString("%1 %2").arg(got.x()).arg(got.y())));
        QCOMPARE(spy.at(0).at(1).toBool(), isDiameter);
    }
    // Clear resets all four actions' data to the sentinel; any other outcome keeps the left
    // corner.
    const bool cleared = panel->actLeft->data().toPointF() == QPointF(-999999, -999999);
    QCOMPARE(cleared, entry == "clear");
    if (entry == "clear")
        for (QAction* a : {panel->actRight, panel->actCenter, panel->actDiameter})
            QCOMPARE(a->data().toPointF(), QPointF(-999999, -999999));
}

// An entry whose point is missing (a corner not picked yet, or dropped
// when the board fell silent) is shown disabled and hands over nothing.
void TestCamPanel::entryWithoutPoint_data()
{
    QTest::addColumn<bool>("dropped");      // both corners picked, then dropped
    QTest::addColumn<QString>("entry");
    QTest::newRow("centre, left corner only") << false << "centre";
    QTest::newRow("diameter, left corner only") << false << "diameter";
    QTest::newRow("right, left corner only") << false << "right";
    // Both corners are picked with no menu choice, then dropped, then only the left one is picked
    // again: three menus in all, and the later entries must not reuse the dropped right corner.
    QTest::newRow("centre, corners dropped, left picked again") << true << "centre";
    QTest::newRow("diameter, corners dropped, left picked again") << true << "diameter";
}

void TestCamPanel::entryWithoutPoint()
{
    QFETCH(bool, dropped);
    QFETCH(QString, entry);
    Rig rig;
    rig.twoCorners();
    TestPanel* panel = rig.panel.get();
    QSignalSpy spy(panel, &CCamPanel::setRotatedValues);
    if (dropped) {
        panel->press(QPoint(200, 150));
        panel->press(QPoint(400, 150));
        // Drops the stored corners, as the panel does when the board falls silent (see
        // silentBoardDropsCorners).
        panel->resetAngularPoints();   // what a silence of the board does
    }
    panel->choose = [&]() -> QAction* {
        return entry == "centre" ? panel->actCenter : entry == "diameter" ? panel->actDiameter : panel->actRight;
    };
    panel->press(QPoint(200, 150));
    // The menu still opens for the left pick, but the chosen disabled entry must not emit.
    QCOMPARE(panel->menuShownAt.size(), dropped ? 3 : 1);
    const QList<bool> enabled{panel->actLeft->isEnabled(), panel->actRight->isEnabled(),
                              panel->actCenter->isEnabled(), panel->actDiameter->isEnabled()};
    QCOMPARE(enabled, (QList<bool>{true, false, false, false}));
    QCOMPARE(spy.count(), 0);
}

// A tool's sharp corner drawn with its edges along the turned camera's axes:
// a press on it picks the corner at its own machine coordinates, within a
// pixel (0.01 mm).
void TestCamPanel::rotatedCornerPick_data()
{
    QTest::addColumn<float>("angle");
    // From 0.1° to 30°, so both nearly straight and clearly turned tools are covered.
    for (float a : {0.1f, 2.0f, 5.0f, 30.0f})
        QTest::newRow(qPrintable(QString("%1 degrees").arg(double(a)))) << a;
}

void TestCamPanel::rotatedCornerPick()
{
    QFETCH(float, angle);
    LinkedRig rig("radius");
    // After this the picture's centre reads X 1.500 and Z 2.000 mm.
    QVERIFY(rig.atPosition());   // X 1.500, Z 2.000 at the centre
    CVideoDevice& cam = *rig.f.camera;
    cam.cameraAngle = angle;
    // The corner lies in the middle of pixel (250, 380): X 1.500 + 0.70, Z 2.000 - 0.60.
    const QPointF corner(250.5, 380.5);
    const double a = double(angle) * M_PI / 180;
    SyntheticScene scene;
    // Its top edge runs along the turned picture's rows, its left edge along the columns.
    const QPointF along(std::cos(a), -std::sin(a)), down(std::sin(a), std::cos(a));
    scene.addPolygon(QPolygonF(QVector<QPointF>{corner, corner + 2000 * along, corner + 2000 * (along + down), corner + 2000 * down}));
    const QByteArray frame = scene.render();
    // Fed straight to the device on this thread, so the measuring is done before the press.
    cam.processFrame(reinterpret_cast<const uchar*>(frame.constData()), scene.width(), scene.height());
    QVERIFY(cam.MinXValid() && cam.MinYValid());

    TestPanel& panel = *rig.panel;
    panel.press(QPoint(250, 380));
    QCOMPARE(panel.menuShownAt.size(), 1);
    const QPointF picked = panel.actLeft->data().toPointF();
    // A tolerance of one pixel (0.01 mm), plus a little float slack.
    QVERIFY2(std::fabs(picked.x() - 2.2) <= 0.0101 && std::fabs(picked.y() - 1.4) <= 0.0101,
             qPrintable(QString("X %1 Z %2").arg(picked.x(), 0, 'f', 4).arg(picked.y(), 0, 'f', 4)));
    if (angle == 30.0f) {
        // A 640×640 view into the rendered frame, starting at row 192 and column 320 with rows
        // 1280 bytes apart. It is converted to RGB32 because the QImage only wraps the
        // QByteArray's bytes, which frame owns.
        panel.image = QImage(reinterpret_cast<const uchar*>(frame.constData()) + 192 * 1280 + 320, 640, 640, 1280,
                             QImage::Format_Grayscale8)
                          .convertToFormat(QImage::Format_RGB32);
        saveScreenshot(panel.paint(), "campanel-rotated-corner-30");
    }
}

void TestCamPanel::pointsOnMachineAxes_data()
{
    // Expected texts as "X Z". Swapped rows move the other axis. For example, in "radius" right of
    // centre X drops 100·0.01 to 0.500, and in "radius, swapped" the same move raises Z to 3.000.
    QTest::addColumn<QStringList>("centre");    // X, Z of the picture's centre (the read-out)
    QTest::addColumn<QStringList>("right");     // 100 pixels right of it
    QTest::addColumn<QStringList>("up");        // 100 pixels above it
    // In "radius", X falls to 0 at 1.500 mm, 150 pixels right of the centre, i.e. at column 470.
    // There the edge is at row 420, 100 below the centre, so Z = 2.000 − 1.000 = 1.0.
    QTest::addColumn<double>("axisZ");          // where the tool's line crosses X 0, mm
    const auto add = [](const char* setUp, const char* centre, const char* right, const char* up, double axisZ) {
        const auto xz = [](const char* text) { return QString(text).split(' '); };
        QTest::newRow(setUp) << xz(centre) << xz(right) << xz(up) << axisZ;
    };
    // The axes at X 1.500 (a radius) and Z 2.000 mm; the tool's edge runs
    // through (470, 420) at 45 degrees. Swapped, machine Z is read with the X
    // reference set and its reversal.
    add("radius", "1.500 2.000", "0.500 2.000", "1.500 3.000", 1.0);
    // Inch rows are the millimetre values over 25.4, e.g. 1.5 / 25.4 = 0.0591 and 2.0 / 25.4 =
    // 0.0787, with four decimals.
    add("radius, inch", "0.0591 0.0787", "0.0197 0.0787", "0.0591 0.1181", 1.0);
    add("radius, swapped", "1.500 2.000", "1.500 3.000", "2.500 2.000", 4.0);
    add("radius, swapped, inch", "0.0591 0.0787", "0.0591 0.1181", "0.0984 0.0787", 4.0);
    add("radius, reversed X", "-1.500 2.000", "-0.500 2.000", "-1.500 3.000", 1.0);
    add("radius, reversed X, inch", "-0.0591 0.0787", "-0.0197 0.0787", "-0.0591 0.1181", 1.0);
    add("radius, reversed X, swapped", "1.500 -2.000", "1.500 -3.000", "2.500 -2.000", -4.0);
    add("radius, reversed X, swapped, inch", "0.0591 -0.0787", "0.0591 -0.1181", "0.0984 -0.0787", -4.0);
    // A diameter doubles X: 3.000 at the centre, and 100 pixels right lowers it by 2.000 to 1.000.
    // X still reaches 0 150 pixels out, so axisZ is unchanged.
    add("diameter", "3.000 2.000", "1.000 2.000", "3.000 3.000", 1.0);
    add("diameter, inch", "0.1181 0.0787", "0.0394 0.0787", "0.1181 0.1181", 1.0);
    add("diameter, swapped", "3.000 2.000", "3.000 3.000", "5.000 2.000", 4.0);
    add("diameter, swapped, inch", "0.1181 0.0787", "0.1181 0.1181", "0.1969 0.0787", 4.0);
    add("diameter, reversed X", "-3.000 2.000", "-1.000 2.000", "-3.000 3.000", 1.0);
    add("diameter, reversed X, inch", "-0.1181 0.0787", "-0.0394 0.0787", "-0.1181 0.1181", 1.0);
    add("diameter, reversed X, swapped", "3.000 -2.000", "3.000 -3.000", "5.000 -2.000", -4.0);
    add("diameter, reversed X, swapped, inch", "0.1181 -0.0787", "0.1181 -0.1181", "0.1969 -0.0787", -4.0);
    add("diameter, reversed Z", "3.000 -2.000", "1.000 -2.000", "3.000 -3.000", -1.0);
    add("diameter, reversed Z, swapped", "-3.000 2.000", "-3.000 3.000", "-5.000 2.000", 4.0);
}

// Picked corners, found circles and the spindle axis of a single found line
// are placed on the machine's axes by one rule: at the picture's centre the
// read-out, elsewhere the read-out moved by the picture's offset.
void TestCamPanel::pointsOnMachineAxes()
{
    QFETCH(QStringList, centre);
    QFETCH(QStringList, right);
    QFETCH(QStringList, up);
    QFETCH(double, axisZ);
    // The row's tag is also the machine set-up string that LinkedRig parses.
    LinkedRig rig(QTest::currentDataTag());
    QVERIFY(rig.atPosition());
    // Units follow the machine, so the diameter text and the axis crossing are checked in the
    // matching scale.
    const bool inch = !CurrentMachine.IsMM;
    TestPanel& panel = *rig.panel;
    const auto point = [](const QString& title, const QStringList& xz) {
        return QString("%1 X %2 Z %3").arg(title, xz.at(0), xz.at(1));
    };

    // Corner at the picture's centre: its point must equal the read-out strings.
    rig.corners(320, 320);
    QCOMPARE((QStringList{rig.link->ReadXString(), rig.link->ReadZString()}), centre);
    panel.press(QPoint(320, 320));
    QCOMPARE(panel.actLeft->text(), point("Left point", centre));
    rig.corners(320, 220);
    panel.press(QPoint(320, 220));
    QCOMPARE(panel.actLeft->text(), point("Left point", up));
    // A circle centre at the same pixel must give the same coordinates as the corner: one rule for
    // both.
    QCOMPARE(rig.circleCentre(QPoint(320, 220)), up);

    rig.corners(220, 320);
    // Two presses pick the left corner at column 220 and then the right one at 420, 100 pixels
    // either side of the centre.
    panel.press(QPoint(220, 320));
    panel.press(QPoint(420, 320));
    QCOMPARE(panel.actRight->text(), point("Right point", right));
    QCOMPARE(panel.actCenter->text(), point("Center point", centre));
    // Two corners 200 pixels apart: a length, never doubled.
    QCOMPARE(panel.actDiameter->text(), QString("Diameter ") + (inch ? "0.0787" : "2.000"));
    QCOMPARE(rig.circleCentre(QPoint(420, 320)), right);

    // One line found: the spindle axis is added where machine X is 0.
    CVideoDevice& cam = *rig.f.camera;
    // Corner modes off and Geometry on, so the frames are searched for lines instead.
    cam.measureLines = false;
    cam.rotation = false;
    cam.Geometry = true;
    SyntheticScene scene;
    // A dark half-plane whose edge passes through (470, 420) at 45°.
    scene.addHalfPlane(QPointF(470, 420), QPointF(1, -1));
    const QByteArray frame = scene.render();
    for (int i = 0; i < 2; ++i)   // the lines are searched on every second frame
        cam.processFrame(reinterpret_cast<const uchar*>(frame.constData()), scene.width(), scene.height());
    // Besides the found edge, a second line marked as the reference, the spindle axis, is added.
    QCOMPARE(cam.lines.size(), 2);
    QVERIFY(cam.lines[1].isReference);
    // Only this row also paints the axis, to save a screenshot of the swapped, reversed case.
    if (QByteArray(QTest::currentDataTag()) == "diameter, reversed X, swapped") {
        cam.autoAngle = true;
        panel.slotFoundLines(cam.lines);
        saveScreenshot(panel.paint(), "campanel-spindle-axis-swapped");
    }
    // The intersection must lie exactly on machine X 0.
    QCOMPARE(rig.link->getIntersectionX(), QString(inch ? "0.0000" : "0.000"));
    const double z = rig.link->getIntersectionZ().toDouble();
    // Inch results are converted to mm before comparing; 0.011 mm is about one pixel.
    const double unit = inch ? 25.4 : 1.0;   // within a pixel
    QVERIFY2(std::fabs(z * unit - axisZ) <= 0.011, qPrintable(rig.link->getIntersectionZ()));
}

// A corner holds the axis position of its press: none is taken while the
// board is silent, and one taken before is dropped when the silence begins.
void TestCamPanel::silentBoardDropsCorners()
{
    LinkedRig rig("radius");
    QVERIFY(rig.atPosition());
    rig.corners(220, 320);
    TestPanel& panel = *rig.panel;
    panel.press(QPoint(220, 320));
    QVERIFY(panel.actLeft->data().toPointF() != QPointF(-999999, -999999));

    // The fake board stops answering. Within 10 s the link must report silence, and the corner
    // taken before must be dropped back to the sentinel.
    rig.f.board.setAutoAnswer(false);
    QTRY_VERIFY_WITH_TIMEOUT(rig.link->isSilent(), 10000);
    QTRY_COMPARE(panel.actLeft->data().toPointF(), QPointF(-999999, -999999));
    // Records message boxes instead of showing them, so the press can be checked without blocking.
    MessageBoxRecorder boxes;
    panel.press(QPoint(420, 320));
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().at(0).text, QString("No answer from the axis board: the values shown are not current"));
    // No corner is taken while silent, and the menu count stays at the 1 from the earlier pick.
    QCOMPARE(panel.actRight->data().toPointF(), QPointF(-999999, -999999));
    QCOMPARE(panel.menuShownAt.size(), 1);
}

void TestCamPanel::longPressToggle()
{
    // The configured region size of 100×80 is read from the work directory's configuration file.
    workDir->writeFile("T8A_M.cfg", "[ROI]\nsize=@Size(100 80)\n");
    Rig rig;
    auto& roi = rig.device->roi;
    // The ROI's corners are inclusive, so (1, 1)–(640, 640) is the whole 640×640 view.
    auto roiRect = [&]() { return QRect(QPoint(roi.x1, roi.y1), QPoint(roi.x2, roi.y2)); };
    const QRect whole(QPoint(1, 1), QPoint(640, 640));

    // A short press does nothing.
    rig.panel->press(QPoint(300, 300));
    QVERIFY(rig.panel->roiTimer.isActive());
    QCOMPARE(rig.panel->roiTimer.interval(), 500);
    rig.panel->release(QPoint(300, 300));
    QVERIFY(!rig.panel->roiTimer.isActive());
    // Nor later: not by the time a held press would have acted, every timer
    // due by then having fired.
    QElapsedTimer released;
    released.start();
    (void)QTest::qWaitFor([&] { return released.elapsed() > rig.panel->roiTimer.interval() + 50; }, 15000);
    // Lets any timer that came due run before the region is checked.
    QCoreApplication::processEvents();
    QCOMPARE(roiRect(), whole);

    // Held: the region of the configured size around the press, after 500 ms.
    QElapsedTimer clock;
    clock.start();
    rig.panel->press(QPoint(300, 300));
    // Ignored: the region that appears is still centred on the first press at (300, 300).
    rig.panel->press(QPoint(310, 310));   // a second press while held changes nothing
    QTRY_VERIFY_WITH_TIMEOUT(roiRect() != whole, 60000);
    // The region must not appear before the 500 ms interval, allowing 5 ms for timer granularity.
    QVERIFY2(clock.elapsed() >= 495, qPrintable(QString::number(clock.elapsed())));
    // Centred on the press: 300 − 50 = 250 and 300 − 40 = 260, size 100×80.
    QCOMPARE(roiRect(), QRect(250, 260, 100, 80));
    rig.panel->release(QPoint(300, 300));

    // Held again: back to the whole view; near the edge the region reaches outside.
    rig.panel->press(QPoint(20, 20));
    // A second long press toggles back to the whole view.
    QTRY_COMPARE_WITH_TIMEOUT(roiRect(), whole, 60000);
    rig.panel->release(QPoint(20, 20));
    rig.panel->press(QPoint(20, 20));
    // The region is not clamped: 20 − 50 = −30 and 20 − 40 = −20.
    QTRY_COMPARE_WITH_TIMEOUT(roiRect(), QRect(-30, -20, 100, 80), 60000);
}

void TestCamPanel::comparator_data()
{
    QTest::addColumn<double>("deviation");
    QTest::addColumn<bool>("vertical");
    // The needle moves one pixel per 0.001 mm from column 320, truncating toward zero. 0.0345
    // gives 34 and −0.0015 gives −1. Above 0.05 in size no gauge is drawn.
    QTest::addColumn<int>("u");   // needle offset; 999 = no gauge
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("lowArrow");    // left / upper
    QTest::addColumn<bool>("highArrow");   // right / lower
    const QColor green(10, 125, 3), orange(243, 160, 13), red(Qt::red);
    // Green near zero, orange from 0.034 and red from 0.035 in these horizontal rows. The arrow on
    // the side of the deviation lights, and both light at 0.
    QTest::newRow("0.001") << 0.001 << false << 1 << green << false << true;
    QTest::newRow("0.034") << 0.034 << false << 34 << orange << false << true;
    QTest::newRow("0.035") << 0.035 << false << 35 << red << false << true;
    QTest::newRow("0.0345") << 0.0345 << false << 34 << orange << false << true;
    QTest::newRow("0.0355") << 0.0355 << false << 35 << red << false << true;
    QTest::newRow("-0.0015") << -0.0015 << false << -1 << green << true << false;
    QTest::newRow("0.0005 both") << 0.0005 << false << 0 << green << true << true;
    QTest::newRow("zero both") << 0.0 << false << 0 << green << true << true;
    QTest::newRow("-0.0499 drawn") << -0.0499 << false << -49 << red << true << false;
    // The float nearest 0.05 is slightly above it, so the gauge is already gone.
    QTest::newRow("0.05 stored just above") << 0.05 << false << 999 << QColor() << false << false;
    QTest::newRow("0.0501 none") << 0.0501 << false << 999 << QColor() << false << false;
    // The vertical gauge is orange already at 0.002 and −0.02.
    QTest::newRow("vertical -0.02") << -0.02 << true << -20 << orange << true << false;
    QTest::newRow("vertical 0.002") << 0.002 << true << 2 << orange << false << true;
    QTest::newRow("vertical -0.06 none") << -0.06 << true << 999 << QColor() << false << false;
}

void TestCamPanel::comparator()
{
    QFETCH(double, deviation);
    QFETCH(bool, vertical);
    QFETCH(int, u);
    QFETCH(QColor, colour);
    QFETCH(bool, lowArrow);
    QFETCH(bool, highArrow);
    QImage img(640, 640, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    DrawComparator(&p, float(deviation), vertical);
    p.end();
    // Points across the gauge: (along, across) turned for the vertical one.
    auto at = [&](int along, int across) { return vertical ? img.pixel(across, along) : img.pixel(along, across); };
    if (u == 999) {
        QCOMPARE(countPixels(img, img.rect(), [](QRgb c) { return c != kBlack; }), 0);
        return;
    }
    const QRgb blue = qRgb(0, 0, 255);
    // The needle is three pixels wide at row 1, with black two pixels either side.
    for (int c = 320 + u - 1; c <= 320 + u + 1; ++c)
        QCOMPARE(at(c, 1), blue);
    QCOMPARE(at(320 + u - 2, 1), kBlack);
    QCOMPARE(at(320 + u + 2, 1), kBlack);
    QCOMPARE(at(275, 6), qRgb(255, 255, 255));   // inside the white box
    // Arrow interiors away from the needle.
    const int lowProbe = (u >= -30 && u <= -24) ? 290 : 293;
    const int highProbe = (u >= 24 && u <= 30) ? 350 : 347;
    QCOMPARE(near(at(lowProbe, 24), colour.rgb()), lowArrow);
    QCOMPARE(near(at(highProbe, 24), colour.rgb()), highArrow);
    // An unlit arrow leaves the white box showing.
    if (!lowArrow)
        QCOMPARE(at(lowProbe, 24), qRgb(255, 255, 255));
}

void TestCamPanel::comparatorChoice_data()
{
    // Each row gives the deviations of the four extremes. The needle's column or row is 320 plus
    // 1000 times the chosen deviation: −0.010 gives 310, 0.005 gives 325 and 0.004 gives 324.
    QTest::addColumn<QVector<float>>("dev");   // min X, max X, min Y, max Y; 9 = not valid
    QTest::addColumn<bool>("measureLines");
    QTest::addColumn<int>("needleX");   // column of the X needle, 0 none
    QTest::addColumn<int>("needleZ");   // row of the Z needle, 0 none
    // With equal sizes, min X wins.
    QTest::newRow("tie picks min X") << QVector<float>{-0.010f, 0.010f, 9, 9} << false << 310 << 0;
    QTest::newRow("smaller max X") << QVector<float>{-0.020f, 0.005f, 9, 9} << false << 325 << 0;
    QTest::newRow("only max X") << QVector<float>{9, 0.003f, 9, 9} << false << 323 << 0;
    QTest::newRow("Z from min Y") << QVector<float>{9, 9, 0.004f, -0.030f} << false << 0 << 324;
    // While measuring with lines, no gauge is drawn at all.
    QTest::newRow("measure lines: no gauge") << QVector<float>{-0.010f, 0.010f, 0.004f, 9} << true << 0 << 0;
}

void TestCamPanel::comparatorChoice()
{
    QFETCH(QVector<float>, dev);
    QFETCH(bool, measureLines);
    QFETCH(int, needleX);
    QFETCH(int, needleZ);
    Rig rig;
    rig.device->measureLines = measureLines;
    rig.device->rotation = true;   // keep the measure lines' own drawing out of the gauges
    rig.device->cameraAngle = 0;
    const QPoint points[4] = {QPoint(100, 600), QPoint(500, 600), QPoint(600, 100), QPoint(600, 500)};
    for (int e = 0; e < 4; ++e)
        rig.setExtreme(e, points[e], dev[e] == 9 ? 0 : dev[e], dev[e] != 9, 50);
    const QImage img = rig.paint();
    const QRgb blue = qRgb(0, 0, 255);
    // Where no needle is expected, the whole strip where one could be must hold no blue.
    if (needleX)
        QCOMPARE(img.pixel(needleX, 1), blue);
    else
        QVERIFY(countPixels(img, QRect(260, 0, 120, 3), [&](QRgb c) { return c == blue; }) == 0);
    if (needleZ)
        QCOMPARE(img.pixel(1, needleZ), blue);
    else
        QVERIFY(countPixels(img, QRect(0, 260, 3, 120), [&](QRgb c) { return c == blue; }) == 0);
    // The focus bars come with the gauges and also without them (focus 50: ten bars).
    QCOMPARE(rig.panel->focusBars.heldPeak(cFocusBars::MinX), dev[0] == 9 ? 0 : 10);
}

void TestCamPanel::zeroSearchPicture_data()
{
    QTest::addColumn<bool>("cAxis");
    // Whether X, Z and C reached zero. The expected picture index and position, −1 meaning none.
    QTest::addColumn<QVector<bool>>("reached");   // X, Z, C
    QTest::addColumn<int>("index");
    QTest::addColumn<QPoint>("at");
    // C is unreached here but ignored, as the machine has no C axis.
    QTest::newRow("all reached") << false << QVector<bool>{true, true, false} << -1 << QPoint();
    // Without a C axis the picture sits at (100, 500); with one it sits at (50, 500) and takes
    // indexes 3 to 9.
    QTest::newRow("X missing") << false << QVector<bool>{false, true, true} << 0 << QPoint(100, 500);
    QTest::newRow("only Z missing") << false << QVector<bool>{true, false, true} << 1 << QPoint(100, 500);
    QTest::newRow("X and Z missing") << false << QVector<bool>{false, false, false} << 2 << QPoint(100, 500);
    QTest::newRow("C axis, all reached") << true << QVector<bool>{true, true, true} << -1 << QPoint();
    QTest::newRow("C axis, X missing") << true << QVector<bool>{false, true, true} << 3 << QPoint(50, 500);
    QTest::newRow("C axis, only C missing") << true << QVector<bool>{true, true, false} << 6 << QPoint(50, 500);
    QTest::newRow("C axis, Z and C missing") << true << QVector<bool>{true, false, false} << 8 << QPoint(50, 500);
    QTest::newRow("C axis, all missing") << true << QVector<bool>{false, false, false} << 9 << QPoint(50, 500);
}

void TestCamPanel::zeroSearchPicture()
{
    QFETCH(bool, cAxis);
    QFETCH(QVector<bool>, reached);
    QFETCH(int, index);
    QFETCH(QPoint, at);
    // Set before the rig is built.
    MachineSettings.hasCAxis = cAxis;
    Rig rig;
    rig.panel->state.zeroX = reached[0];
    rig.panel->state.zeroZ = reached[1];
    rig.panel->state.zeroC = reached[2];
    const QImage img = rig.paint();
    // Nothing may be drawn in the bottom 160 rows.
    if (index < 0) {
        QCOMPARE(countPixels(img, QRect(0, 480, 640, 160), [](QRgb c) { return c != kBlack; }), 0);
        return;
    }
    QImage expected(640, 640, QImage::Format_RGB32);
    expected.fill(Qt::black);
    QPainter p(&expected);
    p.drawImage(at, rig.panel->zeroImages.at(index));
    p.end();
    const QRect area(at, rig.panel->zeroImages.at(index).size());
    QVERIFY(!rig.panel->zeroImages.at(index).isNull());
    // Pixel for pixel against the chosen picture drawn alone on black.
    QCOMPARE(img.copy(area), expected.copy(area));
}

void TestCamPanel::machinePictures_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("spindleLocked");
    QTest::addColumn<bool>("emergency");
    QTest::addColumn<bool>("printing");
    QTest::newRow("quiet") << 0 << false << false << false;
    // The spindle picture appears only for machine type 3 with the spindle not locked.
    QTest::newRow("spindle unlocked on type 3") << 3 << false << false << false;
    QTest::newRow("spindle locked on type 3") << 3 << true << false << false;
    QTest::newRow("emergency") << 0 << true << true << false;
    QTest::newRow("printing") << 0 << true << false << true;
}

void TestCamPanel::machinePictures()
{
    QFETCH(int, type);
    QFETCH(bool, spindleLocked);
    QFETCH(bool, emergency);
    QFETCH(bool, printing);
    MachineSettings.type = type;
    MachineSettings.printing = printing;
    Rig rig;
    rig.panel->state.spindleLocked = spindleLocked;
    rig.panel->state.emergency = emergency;
    const QImage img = rig.paint();

    QImage expected(640, 640, QImage::Format_RGB32);
    expected.fill(Qt::black);
    QPainter p(&expected);
    // The reference painting: pictures centred across, the spindle at row 100 and the emergency or
    // printer picture at row 200. Printing first greys the area from (70, 70) to (569, 569) at
    // half alpha.
    if (type == 3 && !spindleLocked)
        p.drawImage((640 - rig.panel->imgSpindle.width()) / 2, 100, rig.panel->imgSpindle);
    if (emergency)
        p.drawImage((640 - rig.panel->imgEmergency.width()) / 2, 200, rig.panel->imgEmergency);
    if (printing) {
        p.fillRect(QRect(QPoint(70, 70), QPoint(569, 569)), QColor(158, 158, 158, 128));
        p.drawImage((640 - rig.panel->imgPrinter.width()) / 2, 200, rig.panel->imgPrinter);
    }
    p.end();
    // Only the 520×520 middle, from (60, 60), is compared.
    QCOMPARE(img.copy(60, 60, 520, 520), expected.copy(60, 60, 520, 520));
}

void TestCamPanel::reticleLabel_data()
{
    QTest::addColumn<float>("radius");
    // With the X calibration, it converts the reticle radius to pixels.
    QTest::addColumn<float>("calibration");
    QTest::addColumn<int>("labelColumn");   // left end of the label, 0 no reticle
    // The label's left end is either 320 − 58 + r (inside the circle) or 320 + 3 + r (outside),
    // with r the radius in pixels. 3.0 mm gives r 300 and column 562 inside; 2.5 gives 250 and
    // column 573 outside.
    QTest::newRow("3.0 inside") << 3.0f << 0.01f << int(320 - 58 + 300);
    QTest::newRow("2.5 outside") << 2.5f << 0.01f << int(320 + 3 + 250);
    // The expected column is computed with the same float division the test uses for r, so it
    // matches whatever the truncation gives.
    QTest::newRow("2.8 stored counts below") << 2.8f << 0.01f << int(320 + 3 + 2.8f / 0.01f);
    QTest::newRow("no calibration") << 3.0f << 0.0f << 0;
    QTest::newRow("no radius") << 0.0f << 0.01f << 0;
}

void TestCamPanel::reticleLabel()
{
    QFETCH(float, radius);
    QFETCH(float, calibration);
    QFETCH(int, labelColumn);
    Rig rig;
    // The reticle is drawn in position mode.
    rig.device->inPositionMode = true;
    rig.device->circleReticle = radius;
    rig.device->XCalibration = calibration;
    const QImage img = rig.paint();
    // Green away from the fixed cross (row 320 and column 320).
    auto greenOffCross = [&](const QRect& r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (x != 320 && y != 320 && img.rect().contains(x, y) && greenish(img.pixel(x, y)))
                    ++n;
        return n;
    };
    if (!labelColumn) {
        QCOMPARE(greenOffCross(img.rect()), 0);
        return;
    }
    const int rp = int(radius / calibration);
    const int diag = int(rp * 0.7071);
    // A point of the circle at 45°: r·0.7071 right and up of the centre, e.g. 212 for r 300,
    // probed in a 3×3 box.
    QVERIFY(greenOffCross(QRect(320 + diag - 1, 320 - diag - 1, 3, 3)) > 0);            // the circle
    QVERIFY(greenOffCross(QRect(labelColumn, 305, 34, 12)) > 5);                        // label there
    // The label's other possible place must stay empty.
    const int other = labelColumn == 320 - 58 + rp ? 320 + 3 + rp : 320 - 58 + rp;
    QCOMPARE(greenOffCross(QRect(other + 4, 305, 30, 12)), 0);                           // not the other place
}

void TestCamPanel::drawLineEnds_data()
{
    QTest::addColumn<float>("m");
    QTest::addColumn<float>("q");
    QTest::addColumn<QPoint>("from");
    // Expected first and last blue pixels of y = m·x + q drawn across the picture, clipped to
    // columns and rows 2..635. For example, y = x + 300 starts at (2, 302) and leaves the bottom
    // at x = 335. A slope of 500 is a vertical line at column q.
    QTest::addColumn<QPoint>("to");   // both (-1, -1): nothing drawn
    QTest::newRow("horizontal") << 0.f << 100.f << QPoint(2, 100) << QPoint(635, 100);
    QTest::newRow("vertical") << 500.f << 300.f << QPoint(300, 2) << QPoint(300, 635);
    QTest::newRow("diagonal") << 1.f << 0.f << QPoint(2, 2) << QPoint(635, 635);
    QTest::newRow("left to bottom") << 1.f << 300.f << QPoint(2, 302) << QPoint(335, 635);
    QTest::newRow("right to bottom") << -1.f << 700.f << QPoint(635, 65) << QPoint(65, 635);
    // y = 3x − 298 meets row 2 at x = 100 and row 635 at x = 311.
    QTest::newRow("top to bottom") << 3.f << -298.f << QPoint(100, 2) << QPoint(311, 635);
    // Row 700 is below the picture, so nothing is drawn.
    QTest::newRow("outside") << 0.f << 700.f << QPoint(-1, -1) << QPoint(-1, -1);
}

void TestCamPanel::drawLineEnds()
{
    QFETCH(float, m);
    QFETCH(float, q);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    Rig rig;
    QImage img(640, 640, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setPen(Qt::blue);
    rig.panel->drawLine(&p, m, q);
    p.end();
    const QRgb blue = qRgb(0, 0, 255);
    if (from.x() < 0) {
        QCOMPARE(countPixels(img, img.rect(), [&](QRgb c) { return c == blue; }), 0);
        return;
    }
    QCOMPARE(img.pixel(from), blue);
    QCOMPARE(img.pixel(to), blue);
    // Nothing beyond the ends along the line.
    const QPoint dir = (to - from) / qMax(qAbs((to - from).x()), qAbs((to - from).y()));
    const QPoint beforeStart = from - dir * 2, afterEnd = to + dir * 2;
    if (img.rect().contains(beforeStart))
        QCOMPARE(img.pixel(beforeStart), kBlack);
    if (img.rect().contains(afterEnd))
        QCOMPARE(img.pixel(afterEnd), kBlack);
    // Nothing in the last four columns.
    QCOMPARE(countPixels(img, QRect(636, 0, 4, 640), [&](QRgb c) { return c == blue; }), 0);
}

void TestCamPanel::pointLineColours()
{
    Rig rig;
    QImage frame(640, 640, QImage::Format_Indexed8);
    frame.setColorTable(greyTable());
    for (int y = 0; y < 640; ++y) {
        // Grey 60 on the left half, 200 on the right, so the line's colour choice can be seen at
        // the boundary.
        memset(frame.scanLine(y), 60, 320);         // dark left half
        memset(frame.scanLine(y) + 320, 200, 320);  // bright right half
    }
    rig.panel->image = frame;
    QImage img(640, 640, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // Transparent makes the line take its colour from the picture underneath: red over the dark
    // half, blue over the bright one.
    rig.panel->drawLine(&p, QPoint(100, 50), QPoint(500, 50), Qt::transparent);
    rig.panel->drawLine(&p, QPoint(100, 60), QPoint(100, 60), Qt::green);   // equal ends: nothing
    rig.panel->drawLine(&p, QPoint(630, 70), QPoint(700, 70), Qt::green);   // clipped to the picture
    p.end();
    // The start point is left out and the end point drawn.
    QCOMPARE(img.pixel(100, 50), qRgb(255, 255, 255));   // start excluded
    QCOMPARE(img.pixel(101, 50), qRgb(255, 0, 0));       // dark: red
    QCOMPARE(img.pixel(319, 50), qRgb(255, 0, 0));
    QCOMPARE(img.pixel(320, 50), qRgb(0, 0, 255));       // bright: blue
    QCOMPARE(img.pixel(500, 50), qRgb(0, 0, 255));       // end included
    QCOMPARE(img.pixel(501, 50), qRgb(255, 255, 255));
    QCOMPARE(img.pixel(100, 60), qRgb(255, 255, 255));
    // The clipped line still reaches the picture's last column.
    QCOMPARE(img.pixel(639, 70), qRgb(0, 255, 0));
}

void TestCamPanel::fixedCross_data()
{
    QTest::addColumn<QString>("mode");
    // Pixels that must be the mode's overlay colour: green in position, blue while measuring
    // lines, orange for frozen points.
    QTest::addColumn<QVector<QPoint>>("colourPixels");   // expected pixels of the overlay colour
    QTest::addColumn<QRgb>("colour");
    const QRgb blue = qRgb(0, 0, 255), green = qRgb(0, 255, 0), orange = qRgb(255, 160, 16);
    // Points: min X (200, 300), max X (450, 320), min Y (260, 150), max Y (300, 500).
    QTest::newRow("in position") << "in position" << QVector<QPoint>{{100, 320}, {320, 100}, {320, 600}} << green;
    QTest::newRow("measure lines") << "lines"
        << QVector<QPoint>{{200, 20}, {195, 300}, {450, 600}, {20, 150}, {260, 145}, {620, 500}} << blue;
    QTest::newRow("rotated, angle 0") << "rotated"
        << QVector<QPoint>{{200, 20}, {200, 600}, {450, 20}, {20, 150}, {600, 500}} << blue;
    // Frozen, the lines follow the frozen points, e.g. column 120 and row 90, not the live
    // extremes.
    QTest::newRow("frozen") << "frozen" << QVector<QPoint>{{120, 20}, {125, 310}, {20, 90}} << orange;
    QTest::newRow("frozen, rotated") << "frozen rotated" << QVector<QPoint>{{120, 20}, {120, 600}, {20, 90}}
                                     << orange;
}

void TestCamPanel::fixedCross()
{
    QFETCH(QString, mode);
    QFETCH(QVector<QPoint>, colourPixels);
    QFETCH(QRgb, colour);
    Rig rig;
    rig.device->inPositionMode = mode == "in position";
    rig.device->measureLines = mode != "in position";
    rig.device->rotation = mode.contains("rotated");
    rig.setExtreme(0, QPoint(200, 300), 0.5f);
    rig.setExtreme(1, QPoint(450, 320), 0.5f);
    rig.setExtreme(2, QPoint(260, 150), 0.5f);
    rig.setExtreme(3, QPoint(300, 500), 0.5f);
    // Min X (120, 310), max X (130, 310), min Y (125, 90), max Y (125, 95).
    if (mode.startsWith("frozen")) {
        rig.device->frozen = true;
        rig.device->frozenPoint[0] = {120, 310};
        rig.device->frozenPoint[1] = {130, 310};
        rig.device->frozenPoint[2] = {125, 90};
        rig.device->frozenPoint[3] = {125, 95};
    }
    const QImage img = rig.paint();
    for (const QPoint& p : colourPixels)
        QVERIFY2(img.pixel(p) == colour, qPrintable(QString("%1,%2 is %3").arg(p.x()).arg(p.y())
                                                        .arg(img.pixel(p), 8, 16)));
    // Nothing of the overlay where no line runs.
    QCOMPARE(img.pixel(560, 250), kBlack);
}

void TestCamPanel::roiAndGeometry()
{
    Rig rig;
    rig.device->roi = {200, 200, 400, 400};
    rig.device->Geometry = true;
    rig.device->autoCircle = true;
    rig.panel->circleX = 300;
    rig.panel->circleY = 300;
    rig.panel->circleR = 50;
    QImage img = rig.paint();
    // The area outside the ROI is tinted pink; the inside stays black.
    QVERIFY(near(img.pixel(100, 100), kPinkOnBlack));
    QVERIFY(near(img.pixel(500, 300), kPinkOnBlack));
    QCOMPARE(img.pixel(300, 210), kBlack);
    // The ROI's border is drawn in pure green along column 200.
    QVERIFY(countPixels(img, QRect(199, 199, 3, 203), [](QRgb c) { return c == qRgb(0, 255, 0); }) > 50);
    // Radius 50 to the right of (300, 300).
    QCOMPARE(img.pixel(350, 300), qRgb(255, 0, 255));   // the circle
    QCOMPARE(img.pixel(303, 300), qRgb(0, 255, 255));   // its centre cross

    // Lines and intersection instead of the circle.
    rig.device->autoCircle = false;
    rig.device->autoAngle = true;
    rig.device->roi = {1, 1, 640, 640};
    // The intersection is an offset from the centre with Y upward: 320 − 20 = 300 and 320 − 30 =
    // 290.
    rig.device->intersection = QPoint(-20, 30);   // pixel (300, 290)
    // A horizontal line at row 290 and a vertical reference line at column 300.
    rig.panel->slotFoundLines({sLineParam{0.002f, 290, false}, sLineParam{500, 300, true}});
    img = rig.paint();
    // With the ROI reset to the whole view, the pink tint is gone.
    QCOMPARE(img.pixel(100, 100), kBlack);
    QCOMPARE(img.pixel(100, 290), qRgb(255, 0, 255));
    QCOMPARE(img.pixel(300, 500), qRgb(255, 0, 255));
    QCOMPARE(img.pixel(297, 290), qRgb(0, 255, 255));
}

void TestCamPanel::noEdgeBox()
{
    Rig rig;
    rig.device->measureLines = true;
    // A pink pixel here means the box is up.
    const QPoint probe(230, 365);   // inside the box, below the emergency picture
    // Each call publishes and paints once, counting as one frame.
    auto boxShown = [&]() { return near(rig.paint().pixel(probe), kPinkOnBlack); };
    // Four frames without an edge show no box; the fifth and later do.
    for (int frame = 1; frame <= 4; ++frame)
        QVERIFY2(!boxShown(), qPrintable(QString("frame %1").arg(frame)));
    QVERIFY(boxShown());
    QVERIFY(boxShown());

    // A frame with an edge starts the count again.
    rig.setExtreme(0, QPoint(100, 300), 0.0f);
    QVERIFY(!boxShown());
    rig.device->extremeIndex[0] = -1;
    rig.device->profileCount = 0;
    for (int frame = 1; frame <= 4; ++frame)
        QVERIFY(!boxShown());
    // So does an emergency.
    rig.panel->state.emergency = true;
    QVERIFY(!boxShown());
    rig.panel->state.emergency = false;
    for (int frame = 1; frame <= 4; ++frame)
        QVERIFY(!boxShown());
    QVERIFY(boxShown());
    // Only measuring with lines looks for the edge.
    rig.device->measureLines = false;
    QVERIFY(!boxShown());
}

void TestCamPanel::calibrationWarning_data()
{
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("z");
    QTest::addColumn<bool>("warned");
    QTest::newRow("set") << 0.01f << 0.01f << false;
    // 0.005 and 0.015 are still accepted, so the limits are inclusive.
    QTest::newRow("limits") << 0.005f << 0.015f << false;
    QTest::newRow("X not set") << 0.0f << 0.01f << true;
    QTest::newRow("X too small") << 0.0049f << 0.01f << true;
    QTest::newRow("Z too large") << 0.01f << 0.0151f << true;
}

void TestCamPanel::calibrationWarning()
{
    QFETCH(float, x);
    QFETCH(float, z);
    QFETCH(bool, warned);
    Rig rig;
    rig.device->XCalibration = x;
    rig.device->ZCalibration = z;
    const QImage img = rig.paint();
    // The warning shows as pink at both probes and more than 20 red text pixels in the middle.
    QCOMPARE(near(img.pixel(35, 175), kPinkOnBlack), warned);
    QCOMPARE(near(img.pixel(600, 280), kPinkOnBlack), warned);
    QCOMPARE(countPixels(img, QRect(125, 170, 460, 120), [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 100; }) > 20,
             warned);
}

void TestCamPanel::debugOutput()
{
    Rig rig;
    // Spies on the debug text and the scan-line plot.
    QSignalSpy message(rig.panel.get(), &CCamPanel::updDbgMessage);
    QSignalSpy scan(rig.panel.get(), &CCamPanel::updScanlines);
    rig.paint();
    // The debug window exists but stays hidden, and no message is sent while debug is off.
    QVERIFY(rig.panel->debugWindow && !rig.panel->debugWindow->isVisible());
    QCOMPARE(message.count(), 0);

    MachineSettings.debug = true;
    rig.device->fps = 25;
    rig.device->autoAngle = true;
    rig.device->entityCount = 2;
    rig.device->entities[0].type = 0;
    rig.device->entities[0].m = 0.25f;
    rig.device->entities[0].q = 3;
    rig.device->entities[1].type = 1;
    // Min X at (123, 300) with −1.5 mm and focus 90, as the message's "MinX Pix 123 … misX -1.500
    // F90" line shows.
    rig.setExtreme(0, QPoint(123, 300), -1.5f, true, 90);
    rig.panel->slotFoundLines({sLineParam{0.5f, 10, false}, sLineParam{500, 321.5f, true}});
    QImage frame(640, 640, QImage::Format_Indexed8);
    frame.setColorTable(greyTable());
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 640; ++x)
            frame.setPixel(x, y, uint((x + y) % 256));
    rig.panel->image = frame;
    rig.paint();
    QVERIFY(rig.panel->debugWindow->isVisible());
    QCOMPARE(message.count(), 1);
    QCOMPARE(message.at(0).at(0).toString(),
             QString("25.00 fps\nMinX Pix 123 subX X0.250 misX -1.500  F90\n\n\n\nProfiles=1\nEntities=2\n"
                     "L0 m0.5 q10\n>>>L0 m0.25 q3\nL1 m500 q321.5\n"));
    QCOMPARE(rig.panel->debugWindow->dbgMessage(), message.at(0).at(0).toString());
    // Scan row of the min-X point and the row below.
    QCOMPARE(scan.count(), 1);
    const auto lines = scan.at(0).at(0).value<QVector<QPolygon>>();
    QCOMPARE(lines.size(), 2);
    // The row of the min X point, 300, and the row below, 301. Each holds 630 points, columns 10
    // to 639: (10, 310 mod 256) = (10, 54) first.
    QCOMPARE(lines[0].size(), 630);
    QCOMPARE(lines[0].first(), QPoint(10, (10 + 300) % 256));
    QCOMPARE(lines[1].last(), QPoint(639, (639 + 301) % 256));

    // The configured scan row wins; at the last row there is no row below.
    rig.device->scanline = 639;
    rig.paint();
    const auto last = scan.at(1).at(0).value<QVector<QPolygon>>();
    QCOMPARE(last[0].first(), QPoint(10, (10 + 639) % 256));
    QVERIFY(last[1].isEmpty());
    // Without a scan row and without a min-X point there is nothing to plot.
    rig.device->scanline = 0;
    rig.device->extremeIndex[0] = -1;
    rig.paint();
    // No new plot, but the message is still sent on every debug paint.
    QCOMPARE(scan.count(), 2);
    QCOMPARE(message.count(), 3);

    MachineSettings.debug = false;
    rig.paint();
    QVERIFY(!rig.panel->debugWindow->isVisible());
}

void TestCamPanel::paintStartsWithNineteenth()
{
    CVideoStandIn::Config config;
    // Frames come as fast as possible, so only the gate holds the capture.
    config.frameIntervalMs = 0;
    auto source = std::make_shared<GreySource>(90, true);
    Rig rig(source, config, false);   // a window of its own: shown, so the capture runs
    QVERIFY(rig.panel->isVisible());
    // The first frame is held, so no picture reaches the panel during the loop.
    QVERIFY(source->entered.tryAcquire(1, 5000));   // the capture thread is in its first frame
    QVERIFY(rig.device->isRunning());
    QCoreApplication::processEvents();
    // Counted from zero after pending events, so the loop's grabs are paints 1 to 19.
    rig.panel->skip = 0;
    for (int paint = 1; paint <= 19; ++paint) {
        const QImage shown = rig.panel->grab().toImage();
        // Grabs 1 to 18 must not show black at (100, 100); the 19th must.
        QCOMPARE(shown.pixel(100, 100) == kBlack, paint == 19);
        if (paint == 19)
            saveScreenshot(shown, "campanel-first-painted");
    }
    // Lets the capture go on before hiding, so the thread is not left blocked in the gate.
    source->gate.release();
    rig.panel->hide();
    // Hiding stops the capture, after which the grab is no longer black there.
    QVERIFY(!rig.device->isCapturing());
    QVERIFY(rig.panel->grab().toImage().pixel(100, 100) != kBlack);   // not capturing: nothing painted
}

void TestCamPanel::showsProcessedFrame()
{
    CVideoStandIn::Config config;
    // Fast frames from an ungated source, so every frame carries a different stamp.
    config.frameIntervalMs = 5;
    auto source = std::make_shared<GreySource>(0);
    Rig rig(source, config, false);
    int updates = 0;
    QStringList faults;
    // Every shown picture is a whole frame that the measuring saw.
    connect(rig.device.get(), &CVideoDevice::Notify, rig.panel.get(), [&]() {
        const QImage img = rig.panel->currentImage();
        // Skips notifications before a camera picture is shown.
        if (img.format() != QImage::Format_Indexed8)
            return;
        ++updates;
        // All bytes of a frame hold its stamp, so differing corners and centre mean two frames
        // were mixed.
        const int stamp = img.pixelIndex(0, 0);
        if (!rig.device->processed().contains(stamp))
            faults << QString("frame %1 was not measured").arg(stamp);
        if (img.pixelIndex(639, 639) != stamp || img.pixelIndex(320, 320) != stamp)
            faults << QString("frame %1 mixed").arg(stamp);
    });
    // Waits for six checked pictures, then hides to stop the capture before the faults are read.
    QTRY_VERIFY_WITH_TIMEOUT(updates >= 6, 60000);
    rig.panel->hide();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
    QCOMPARE(rig.panel->currentImage().size(), QSize(640, 640));
}

void TestCamPanel::acknowledgement()
{
    Rig rig;
    // Both results show the same "OK" label inside a direct-child frame at a fixed place.
    for (bool ok : {true, false}) {
        rig.panel->displayTidMessage(ok);
        const QList<QLabel*> labels = rig.panel->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels[0]->geometry(), QRect(94, 149, 451, 341));
        const QList<QLabel*> texts = labels[0]->findChildren<QLabel*>();
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts[0]->text(), QString("OK"));
        // The label fades and is deleted, leaving no QLabel anywhere below the panel.
        QTRY_VERIFY_WITH_TIMEOUT(rig.panel->findChildren<QLabel*>().isEmpty(), 60000);
    }
    // Two in a row: each fade removes its own label. The second comes while
    // the first fades.
    rig.panel->displayTidMessage(true);
    const QList<QLabel*> first = rig.panel->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(first.size(), 1);
    auto* fading = qobject_cast<QGraphicsOpacityEffect*>(first[0]->graphicsEffect());
    QVERIFY(fading);
    // Waits until the fade has begun before showing the second label.
    QTRY_VERIFY(fading->opacity() < 1.0);
    rig.panel->displayTidMessage(true);
    // The second label is added, not swapped for the first.
    QCOMPARE(rig.panel->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(rig.panel->findChildren<QLabel*>().isEmpty(), 60000);
}

void TestCamPanel::openFailure()
{
    CVideoStandIn::Config config;
    // The camera cannot be opened.
    config.faults = CVideoStandIn::OpenFails;
    Rig rig(nullptr, config);
    // No debug window is made, under the panel or under its parent.
    QVERIFY(!rig.panel->debugWindow);
    QVERIFY(rig.parent.findChildren<debugWin*>().isEmpty());
    QCOMPARE(rig.panel->size(), QSize(640, 640));
    // Painting with debug and line measuring on, and pressing, must still just return.
    MachineSettings.debug = true;
    rig.device->measureLines = true;
    rig.paint();
    rig.panel->press(QPoint(320, 320));
    rig.panel->release(QPoint(320, 320));
}

void TestCamPanel::screenshots()
{
    Rig rig;
    QImage frame(640, 640, QImage::Format_Indexed8);
    frame.setColorTable(greyTable());
    frame.fill(235);
    // A dark tool tip entering from the bottom left.
    for (int y = 260; y < 640; ++y)
        for (int x = 0; x < qMin(640, 180 + (y - 260) / 2); ++x)
            frame.setPixel(x, y, 30);
    // Restores every field that any shot changes, so each shot shows only its own feature.
    auto reset = [&]() {
        rig.panel->image = frame;
        rig.device->inPositionMode = rig.device->measureLines = rig.device->rotation = rig.device->frozen = false;
        rig.device->Geometry = rig.device->autoCircle = rig.device->autoAngle = false;
        rig.device->angleReticle = rig.device->circleReticle = 0;
        rig.device->roi = {1, 1, 640, 640};
        rig.device->XCalibration = rig.device->ZCalibration = 0.01f;
        rig.device->profileCount = 0;
        for (int e = 0; e < 4; ++e)
            rig.device->extremeIndex[e] = -1;
        rig.panel->state = {};
        MachineSettings = s_MachineSettings();
        CurrentMachine = s_machine();
    };
    auto shot = [&](const QString& name) {
        QImage img = rig.paint();
        // As on the screen: the panel's rounded window.
        QPainter p(&img);
        // Greys everything outside the panel's mask, as the rounded window shows on screen.
        p.setClipRegion(QRegion(img.rect()).subtracted(rig.panel->mask()));
        p.fillRect(img.rect(), Qt::darkGray);
        p.end();
        saveScreenshot(img, "campanel-" + name);
        return img;
    };
    auto tool = [&]() {
        // Min X and min Y extremes with small deviations and different focus values, so gauges and
        // focus bars show.
        rig.setExtreme(0, QPoint(180, 450), -0.004f, true, 80);
        rig.setExtreme(2, QPoint(300, 262), 0.012f, true, 45);
    };

    reset(); rig.device->inPositionMode = true; rig.device->angleReticle = 30; rig.device->circleReticle = 1.5f;
    shot("reticles");
    reset(); tool(); shot("comparators-focus");
    reset(); tool(); rig.device->measureLines = true; rig.device->frozen = true;
    rig.device->frozenPoint[0] = {170, 450}; rig.device->frozenPoint[1] = {170, 450};
    rig.device->frozenPoint[2] = {300, 255}; rig.device->frozenPoint[3] = {300, 255};
    shot("edge-lines");
    reset(); rig.device->measureLines = true;
    // Five paints, as noEdgeBox shows the box only from the fifth frame without an edge.
    for (int i = 0; i < 5; ++i) rig.paint();
    shot("no-edge");
    reset(); rig.device->XCalibration = 0; shot("calibration-warning");
    reset(); rig.device->roi = {120, 200, 420, 520}; shot("roi");
    reset(); MachineSettings.hasCAxis = true; rig.panel->state.zeroX = false; rig.panel->state.zeroC = false;
    CurrentMachine.swapXZ = CurrentMachine.reverseX = CurrentMachine.reverseZ = true;
    shot("zero-search-icons");
    reset(); MachineSettings.type = 3; rig.panel->state.spindleLocked = false; rig.panel->state.emergency = true;
    shot("spindle-emergency");
    reset(); MachineSettings.printing = true; shot("printing");
    reset(); rig.device->Geometry = true; rig.device->autoCircle = true;
    rig.panel->circleX = 250; rig.panel->circleY = 380; rig.panel->circleR = 90;
    shot("circle");
    reset(); tool(); rig.device->Geometry = true; rig.device->autoAngle = true;
    rig.device->intersection = QPoint(-140, -60);
    rig.panel->slotFoundLines({sLineParam{0.5f, 290, false}, sLineParam{500, 180, true}});
    const QImage all = shot("lines-intersection");
    QCOMPARE(all.pixel(100, 340), qRgb(255, 0, 255));
    rig.panel->displayTidMessage(true);
    // Grabbed from the widget, since the label is a child widget and paintFrame does not draw it.
    saveScreenshot(rig.panel->grab().toImage(), "campanel-acknowledgement");
}

// Creates the application object the widget tests need and runs each private slot, calling init
// before every test function.
QTEST_MAIN(TestCamPanel)
#include "tst_campanel.moc"
