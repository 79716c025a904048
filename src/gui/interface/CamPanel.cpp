/*
 * Shows the camera's central 640 x 640 window and paints measurement overlays over each frame:
 * extreme-point lines, comparators, reticles, the region of interest, status icons and warnings.
 * The video device's Notify signal makes UpdateImage copy the window and ask for a repaint;
 * paintEvent waits until the capture has settled, then paintFrame calls the drawing helpers in a
 * fixed order, so later layers cover earlier ones. A press either starts the long-press timer that
 * switches the device's region of interest on or off, or, with rotation and measured lines, picks
 * a left or right corner from the extreme points and opens a menu whose actions carry absolute
 * points in their data and emit them through setRotatedValues. The axis interface supplies
 * emergency, spindle and zero state, and a board that falls silent clears the stored corner
 * points.
 */
#include "interface/CamPanel.h"

#include "axis/cAxisInterface.h"
#include "axis/measureserver.h"
#include "camera/CameraAxes.h"
#include "camera/GeometryFunctions.h"
#include "camera/VideoDevice.h"
#include "camera/debugwin.h"
#include "shared/App.h"
#include "shared/SharedStruct.h"

#include <QAction>
#include <QBitmap>
#include <QCursor>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QSettings>

#include <cmath>
#include <cstdio>

namespace {
// Width and height in pixels of the square view. It is also the far corner of the whole-view
// region of interest and the size SetSize gives the panel.
const int kView = 640;
// Float value of pi, used for the degree-to-radian conversions of the camera angle and the reticle
// angle.
const float kPi = 3.141592654f;
// Translucent fill (alpha 128) used for the no-edge box, the region-of-interest shadow and the
// warning band, so the picture stays visible beneath.
const QColor kWarningPink(239, 158, 158, 128);
// Pen for the frozen measure's extreme lines, which are drawn after the live blue ones and
// therefore on top of them.
const QColor kFrozenOrange(255, 160, 16);

// Marker stored in a menu action's data when it holds no point; isNoPoint recognises it.
QPointF noPoint()
{
    return QPointF(kNoPoint, kNoPoint);
}

// Accepts any type with x and y members, such as the device's extreme points. The values are
// converted to int by QPoint's constructor.
template <class P>
QPoint toQPoint(const P& p)
{
    return QPoint(p.x, p.y);
}

// The view's whole region of interest, (1, 1)-(640, 640).
template <class R>
bool isWholeView(const R& roi)
{
    // All four coordinates must match. toggleRoi uses the same test to decide between setting a
    // region and going back to the whole view.
    return roi.x1 == 1 && roi.y1 == 1 && roi.x2 == kView && roi.y2 == kView;
}

QFont sansSerif(int pointSize)
{
    return QFont("Sans Serif", pointSize);
}

// The points of a figure drawn over the picture, grouped by pen: the figure's
// own colour, or, for a transparent one, red or blue by the shade beneath.
struct PenPoints
{
    // Keeps one list per pen, so each pen is set once per figure rather than once per point.
    QPolygon plain, red, blue;

    // shade: what CCamPanel::pointColour gives for the point.
    void add(int x, int y, const QColor& colour, const QColor& shade)
    {
        // Only a transparent figure colour is replaced by the shade; any other colour is drawn as
        // given.
        if (colour != QColor(Qt::transparent))
            plain << QPoint(x, y);
        else if (shade == QColor(Qt::red))
            red << QPoint(x, y);
        else
            blue << QPoint(x, y);
    }

    // Draws the lists in the order plain, red, blue and skips empty ones. The painter's state is
    // saved, so the pen changes do not reach later drawing.
    void paint(QPainter* painter, const QColor& colour) const
    {
        painter->save();
        if (!plain.isEmpty()) {
            painter->setPen(colour);
            painter->drawPoints(plain);
        }
        if (!red.isEmpty()) {
            painter->setPen(Qt::red);
            painter->drawPoints(red);
        }
        if (!blue.isEmpty()) {
            painter->setPen(Qt::blue);
            painter->drawPoints(blue);
        }
        painter->restore();
    }
};
}

// The panel's pictures live in the static library: register them before use.
static void initPanelPictures()
{
    // Called first in the constructor, before any ":/img" path is loaded. Q_INIT_RESOURCE must not
    // be used inside a namespace, which is why this is a file-level function.
    Q_INIT_RESOURCE(campanel);
}

// ---------------------------------------------------------------- free painters

void DrawComparator(QPainter* painter, float deviation, bool vertical)
{
    // Deviations beyond ±0.05 draw nothing. The negated test also rejects NaN, because a NaN
    // compared with <= is false.
    if (!(std::fabs(double(deviation)) <= 0.05))
        return;
    // One micrometre moves the needle one pixel.
    const int u = int(deviation * 1000);

    // Worked example: a deviation of 0.012 gives u = 12. That falls in the orange band, and the
    // needle is three lines at columns 331 to 333 around 320 + 12.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::blue);
    painter->setBrush(QBrush(Qt::white, Qt::SolidPattern));
    // The white box spans 101 pixels from 269, so it is centred on row or column 320, the middle
    // of the view.
    if (vertical)
        painter->drawRoundedRect(QRectF(4, 269, 40, 101), 4, 4);
    else
        painter->drawRoundedRect(QRectF(269, 4, 101, 40), 4, 4);

    // Colour bands: |u| below 2 is green, below 35 is orange, otherwise red. Since the deviation
    // is limited to 0.05, |u| reaches at most 50.
    QColor colour;
    if (std::abs(u) < 2)
        colour = QColor(10, 125, 3);
    else if (std::abs(u) < 35)
        colour = QColor(243, 160, 13);
    else
        colour = Qt::red;
    painter->setPen(colour);
    painter->setBrush(QBrush(colour, Qt::SolidPattern));
    // u <= 0 draws the first arrow and u >= 0 the second, so at exactly zero both arrows show.
    if (vertical) {
        if (u <= 0)
            painter->drawPolygon(QPolygon({QPoint(13, 280), QPoint(36, 280), QPoint(24, 319)}));
        if (u >= 0)
            painter->drawPolygon(QPolygon({QPoint(13, 360), QPoint(36, 360), QPoint(24, 321)}));
    } else {
        if (u <= 0)
            painter->drawPolygon(QPolygon({QPoint(280, 13), QPoint(280, 36), QPoint(319, 24)}));
        if (u >= 0)
            painter->drawPolygon(QPolygon({QPoint(360, 13), QPoint(360, 36), QPoint(321, 24)}));
    }

    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::blue);
    // The needle is three pixels thick, centred at 320 + u. For example, u = -5 covers 314 to 316.
    for (int c = 320 + u - 1; c <= 320 + u + 1; ++c) {
        if (vertical)
            painter->drawLine(0, c, 48, c);
        else
            painter->drawLine(c, 0, c, 48);
    }
    painter->restore();
}

// Fills four bands around r and leaves r itself uncovered. The bands reach 1280 x 1025, far past
// the view, but paintFrame's clip rectangle cuts them to 640 x 640.
void DrawRoiShadow(QPainter* painter, QRect r, QColor colour)
{
    const QBrush brush(colour, Qt::SolidPattern);
    painter->fillRect(QRect(QPoint(0, 0), QPoint(1279, r.top() - 1)), brush);
    painter->fillRect(QRect(QPoint(0, r.top()), QPoint(r.left() - 1, r.bottom())), brush);
    painter->fillRect(QRect(QPoint(r.right() + 1, r.top()), QPoint(1280, r.bottom())), brush);
    painter->fillRect(QRect(QPoint(0, r.bottom() + 1), QPoint(1279, 1025)), brush);
}

// ---------------------------------------------------------------- construction

CCamPanel::CCamPanel(CVideoDevice* video_, cAxisInterface* axis_, const QSize& hintSize, QWidget* parent,
                     const char* /*name*/)
    : QWidget(parent),
      focusBars(nullptr, 0, 0, 0, 0),
      roiRect(QPoint(160, 160), QPoint(479, 479)),
      video(video_),
      axis(axis_)
{
    // A null device aborts here, so every other member can dereference video without a check.
    if (!video)
        qFatal("ASSERT: \"video != 0\" in interface/CamPanel");
    initPanelPictures();
    // A corner holds the axis position of its press: one taken before the
    // board fell silent is not current any more.
    if (axis)
        connect(axis, &cAxisInterface::silenceChanged, this, [this](bool silent) {
            // Only a silent board clears the points. When the board speaks again, nothing is
            // restored.
            if (silent)
                resetAngularPoints();
        });

    // SetSize ignores the size it is given and always makes the view 640 x 640.
    SetSize(video->GetSize());
    connect(video, &CVideoDevice::Resized, this, &CCamPanel::SetSize);

    // If the device fails to open, construction ends here: no frame notifications, debug window,
    // pictures, cursor, region timer or menu are set up, and the panel is not shown. The actions
    // stay null, which resetAngularPoints and mousePressEvent check for.
    const int rc = video->Open(2);
    if (rc < 0) {
        std::fprintf(stderr, "Error opening video device: %d.\n", rc);
        return;
    }

    // From here on, every frame notification copies the device's window and requests a repaint
    // through UpdateImage.
    connect(video, &CVideoDevice::Notify, this, &CCamPanel::UpdateImage);
    // The debug window is parented to the panel's parent, not to the panel, so the destructor
    // deletes it explicitly.
    debugWindow = new debugWin(parentWidget());
    debugWindow->setWindowFlags(Qt::Tool);
    connect(this, &CCamPanel::updScanlines, debugWindow.data(), &debugWin::setScanlines);
    connect(this, &CCamPanel::updDbgMessage, debugWindow.data(), &debugWin::setDbgMessage);

    // A zero hint keeps the device's own size.
    if (hintSize != QSize(0, 0)) {
        if (!video->SetSize(hintSize))
            std::fprintf(stderr, "Video device did not accept hint_size.\n");
    }

    move(0, 0);
    setCursor(QCursor(QBitmap(":/img/bmp.bmp"), QBitmap(":/img/msk.bmp"), 16, 16));
    setAttribute(Qt::WA_MouseTracking, true);
    setFocusPolicy(Qt::StrongFocus);

    imgEmergency = QImage(":/img/emergency.png");
    imgStop = QImage(":/img/stop.png");
    imgXInverted = QImage(":/img/XInverted-ico.png");
    imgZInverted = QImage(":/img/ZInverted-ico.png");
    imgSwapped = QImage(":/img/xzSwapped-ico.png");
    imgSpindle = QImage(":/img/lotus-spindle.png");
    imgPrinter = QImage(":/img/Printer-large.png");
    // The order matters, because drawZeroSearchWarning indexes this list. Without a C axis it uses
    // 0 to 2 (X, Z, XZ); with one it uses 3 to 9, for example 7 when X and C are not zeroed.
    for (const char* file : {":/img/zeroX.png", ":/img/zeroZ.png", ":/img/zeroXZ.png", ":/img/zeroX-Caxis.png",
                             ":/img/zeroZ-Caxis.png", ":/img/zeroXZ-Caxis.png", ":/img/zeroC-Caxis.png",
                             ":/img/zeroXC-Caxis.png", ":/img/zeroZC-Caxis.png", ":/img/zeroXZC-Caxis.png"})
        zeroImages << QImage(file);

    // The long-press region size comes from the settings and defaults to 200 x 200.
    roiSize = App::kovraSettings().value("ROI/size", QSize(200, 200)).toSize();

    // A press held for 500 ms toggles the region of interest; releasing earlier stops the timer
    // first.
    roiTimer.setInterval(500);
    roiTimer.setTimerType(Qt::PreciseTimer);
    connect(&roiTimer, &QTimer::timeout, this, &CCamPanel::toggleRoi);

    actLeft = menu.addAction(tr("Left point"));
    actRight = menu.addAction(tr("Right point"));
    actCenter = menu.addAction(tr("Center point"));
    actDiameter = menu.addAction(tr("Diameter"));
    menu.addSeparator();
    actClear = menu.addAction(tr("Clear"));
    // The four point actions start with no point. Clear carries no data and is never disabled by
    // the loop in mousePressEvent.
    for (QAction* a : {actLeft, actRight, actCenter, actDiameter})
        a->setData(noPoint());
    menu.setStyleSheet("QMenu::item { height: 24px;} QMenu { font-size: 20px;}");

    setMask(QPixmap(":/img/maskVideo.png").mask());
    show();
}

CCamPanel::~CCamPanel()
{
    // data() is null when the window is already gone, and deleting null does nothing.
    delete debugWindow.data();
}

// ---------------------------------------------------------------- size, frames, show

void CCamPanel::SetSize(const QSize&)
{
    // The view is always the central 640 x 640 window, whatever the frame size.
    resize(kView, kView);
    // The view stays black until the first frame copy arrives.
    image = QImage(kView, kView, QImage::Format_RGB32);
    image.fill(Qt::black);
    focusBars.setSize(0, 0, kView, kView);
}

void CCamPanel::UpdateImage()
{
    // A copy taken by the capture thread under the device lock when it finished
    // the frame, so picture and overlays belong to the same frame.
    const QImage shown = video->GetWindowCopy();
    // A null copy (no frame yet) keeps the previous picture, but a repaint is still requested.
    if (!shown.isNull())
        image = shown;
    update();
}

// The lines are kept for drawGeometry and for the debug text.
void CCamPanel::slotFoundLines(QVector<sLineParam> lines)
{
    foundLines = lines;
}

void CCamPanel::showEvent(QShowEvent* event)
{
    // Capture runs only while the panel is shown; hideEvent stops it after the base handler runs.
    video->StartCapture();
    QWidget::showEvent(event);
}

void CCamPanel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    video->StopCapture();
}

// Maps a view pixel to machine coordinates. The view centre (320, 320) becomes the origin and y
// points up; for example, pixel (330, 300) gives (10, 20) times the X calibration. That result is
// then placed by CameraAxes using the device's axis position.
QPointF CCamPanel::PointToAbsCoordinate(QPoint p) const
{
    // As the found geometry: the X calibration scales both directions.
    const QPointF onPicture = QPointF(p.x() - 320, 320 - p.y()) * double(video->XCalibration);
    return CameraAxes::of(CurrentMachine).position(video->axisPosition(), onPicture);
}

CCamPanel::AxisState CCamPanel::axisState() const
{
    // With no axis interface, the state keeps its default values.
    AxisState s;
    if (axis) {
        s.emergency = axis->isEmergency();
        s.spindleLocked = axis->isSpindleLocked();
        s.zeroX = axis->ZeroX();
        s.zeroZ = axis->ZeroZ();
        s.zeroC = axis->ZeroC();
    }
    return s;
}

// ---------------------------------------------------------------- painting

void CCamPanel::paintEvent(QPaintEvent*)
{
    // Nothing is painted while the capture is off or the panel is hidden.
    if (!video->isCapturing() || !isVisible())
        return;
    // The first frames after the capture starts are not settled yet.
    if (skip < 18) {
        // skip counts up to 18 and then stays there, so only paints after the first 18 draw
        // anything.
        ++skip;
        return;
    }
    QPainter painter(this);
    paintFrame(painter);
}

void CCamPanel::paintFrame(QPainter& painter)
{
    // The clip keeps every overlay, including the oversized region shadow, inside the view.
    painter.setClipRect(0, 0, kView, kView);
    painter.drawImage(0, 0, image);
    painter.setBrush(Qt::NoBrush);

    // Order of layers: icons and lines first, then the region of interest, then the spindle,
    // emergency, printer, no-edge and calibration pictures on top.
    drawAxisSettingsIcons(painter);
    drawZeroSearchWarning(painter);
    drawFixedCross(painter);
    drawProfile(painter);
    drawGeometry(painter);
    drawLineReticle(painter);
    drawCircleReticle(painter);
    drawROI(painter);

    const AxisState state = axisState();
    // On this machine type the spindle picture shows until the spindle is locked.
    if (MachineSettings.type == 3 && !state.spindleLocked)
        painter.drawImage((kView - imgSpindle.width()) / 2, 100, imgSpindle);
    if (state.emergency)
        painter.drawImage((kView - imgEmergency.width()) / 2, 200, imgEmergency);
    // While printing, the central square is greyed and the printer picture is shown over it.
    if (MachineSettings.printing) {
        painter.fillRect(QRect(QPoint(70, 70), QPoint(569, 569)), QColor(158, 158, 158, 128));
        painter.drawImage((kView - imgPrinter.width()) / 2, 200, imgPrinter);
    }

    // The no-edge box appears only after more than four consecutive frames without an automatic
    // measure. Any measured frame, or an emergency, resets the count, so brief dropouts do not
    // flash the box.
    if (video->NoAutoMeasure() && !state.emergency) {
        ++noEdgeCount;
        if (noEdgeCount > 4) {
            const QRect box(image.width() / 2 - 100, image.height() / 2 - 50, 200, 100);
            painter.save();
            painter.fillRect(box, kWarningPink);
            painter.setFont(sansSerif(14));
            painter.setPen(QPen(Qt::blue, 1, Qt::SolidLine));
            painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, tr("No edge detected"));
            painter.restore();
        }
    } else {
        noEdgeCount = 0;
    }

    drawComparators(painter);
    if (!video->validateAxisCalibration())
        drawWarning(painter, tr("Check Camera calibration"));
    drawDebug(painter);
}

void CCamPanel::drawAxisSettingsIcons(QPainter& painter)
{
    // Icons are packed from x = 10 in 40-pixel steps. The swap icon, when shown, takes the first
    // place and moves the next icon to 50.
    int x = 10;
    if (CurrentMachine.swapXZ) {
        painter.drawImage(10, 0, imgSwapped);
        x = 50;
    }
    if (CurrentMachine.reverseZ) {
        // With X and Z swapped, a reversed Z shows the X icon and a reversed X shows the Z icon,
        // so each icon names the axis the operator sees.
        painter.drawImage(x, 0, CurrentMachine.swapXZ ? imgXInverted : imgZInverted);
        x += 40;
    }
    if (CurrentMachine.reverseX)
        painter.drawImage(x, 0, CurrentMachine.swapXZ ? imgZInverted : imgXInverted);
}

void CCamPanel::drawZeroSearchWarning(QPainter& painter)
{
    const AxisState s = axisState();
    int index;
    QPoint at;
    if (MachineSettings.hasCAxis) {
        if (s.zeroX && s.zeroZ && s.zeroC)
            return;
        // Worked example: X zeroed, Z and C not zeroed gives 2 + 2 + 4 = 8. The early return keeps
        // the all-zeroed case from reaching index 2.
        index = (!s.zeroX ? 3 : 2) + (!s.zeroZ ? 2 : 0) + (!s.zeroC ? 4 : 0);
        at = QPoint(50, 500);
    } else {
        if (s.zeroX && s.zeroZ)
            return;
        // Only X missing gives 0, only Z missing gives 1, and both missing gives 2.
        index = (!s.zeroX ? 1 : 0) + (!s.zeroZ ? 2 : 0) - 1;
        at = QPoint(100, 500);
    }
    // The range test keeps a short image list from being indexed out of bounds.
    if (index >= 0 && index < zeroImages.size())
        painter.drawImage(at, zeroImages.at(index));
}

void CCamPanel::drawFixedCross(QPainter& painter)
{
    const int W = image.width(), H = image.height();
    painter.save();
    // In position mode the panel shows only a green centre cross.
    if (video->inPositionMode) {
        painter.setPen(Qt::green);
        painter.drawLine(0, H / 2, width(), H / 2);
        painter.drawLine(W / 2, 0, W / 2, height());
        painter.restore();
        return;
    }
    // Extreme lines are drawn only with measured lines on and sensor mode 0.
    if (!video->measureLines || video->sensorMode != 0) {
        painter.restore();
        return;
    }

    // The side lines are perpendicular to the base lines: the side slope is tan(90° − a) and the
    // base slope is tan(−a), with a the camera angle in radians.
    const float a = video->cameraAngle * kPi / 180;
    const float sideSlope = std::tan(1.570796327f - a);   // min X and max X lines
    const float baseSlope = std::tan(-a);                 // min Y and max Y lines
    // Un-rotates the extreme point, then takes the intercept q = y − m·x, or the point's x for a
    // column slope, and draws the line across the view.
    auto rotatedLine = [&](QPoint p, float m) {
        p = unrotatePoint(p);
        const float q = isColumnSlope(m) ? float(p.x()) : float(p.y()) - m * p.x();
        drawLine(&painter, m, q);
    };
    // A horizontal line across the view at the point's row, plus a 20-pixel tick at its column.
    // columnLine is the same figure transposed.
    auto rowLine = [&](QPoint p) {
        painter.drawLine(width(), p.y(), 0, p.y());
        painter.drawLine(p.x(), p.y() - 10, p.x(), p.y() + 10);
    };
    auto columnLine = [&](QPoint p) {
        painter.drawLine(p.x(), 0, p.x(), height());
        painter.drawLine(p.x() - 10, p.y(), p.x() + 10, p.y());
    };

    painter.setPen(Qt::blue);
    // Live extremes are drawn in blue only when a profile was found, and each one only when it is
    // valid.
    if (video->result().profileCount > 0) {
        if (video->rotation) {
            if (video->MinXValid()) rotatedLine(toQPoint(video->getPointMinX(false)), sideSlope);
            if (video->MaxXValid()) rotatedLine(toQPoint(video->getPointMaxX(false)), sideSlope);
            if (video->MinYValid()) rotatedLine(toQPoint(video->getPointMinY(false)), baseSlope);
            if (video->MaxYValid()) rotatedLine(toQPoint(video->getPointMaxY(false)), baseSlope);
        } else {
            if (video->MaxYValid()) rowLine(toQPoint(video->getPointMaxY(false)));
            if (video->MinYValid()) rowLine(toQPoint(video->getPointMinY(false)));
            if (video->MaxXValid()) columnLine(toQPoint(video->getPointMaxX(false)));
            if (video->MinXValid()) columnLine(toQPoint(video->getPointMinX(false)));
        }
    }

    // Frozen extremes are drawn in orange without validity checks, over the live ones.
    if (video->isFrozen()) {
        painter.setPen(kFrozenOrange);
        if (video->rotation) {
            rotatedLine(toQPoint(video->getPointMinX(true)), sideSlope);
            rotatedLine(toQPoint(video->getPointMaxX(true)), sideSlope);
            rotatedLine(toQPoint(video->getPointMaxY(true)), baseSlope);
            rotatedLine(toQPoint(video->getPointMinY(true)), baseSlope);
        } else {
            rowLine(toQPoint(video->getPointMaxY(true)));
            rowLine(toQPoint(video->getPointMinY(true)));
            columnLine(toQPoint(video->getPointMaxX(true)));
            columnLine(toQPoint(video->getPointMinX(true)));
        }
    }
    painter.restore();
}

void CCamPanel::drawProfile(QPainter& painter)
{
    const QPolygon stored = video->storedProfile;
    if (stored.isEmpty())
        return;
    painter.save();
    painter.setPen(Qt::red);
    painter.drawPoints(stored);
    painter.restore();
}

void CCamPanel::drawGeometry(QPainter& painter)
{
    if (!video->Geometry)
        return;
    painter.save();
    painter.setPen(Qt::magenta);
    // Draws a circle of radius circleR around (circleX, circleY), with a small cyan cross and a
    // "C" at its centre.
    if (video->autoCircle) {
        painter.drawEllipse(circleX - circleR, circleY - circleR, 2 * circleR, 2 * circleR);
        painter.setPen(Qt::cyan);
        painter.drawLine(circleX - 5, circleY, circleX + 5, circleY);
        painter.drawLine(circleX, circleY - 5, circleX, circleY + 5);
        painter.setFont(sansSerif(10));
        painter.drawText(circleX, circleY - 5, "C");
    } else if (video->autoAngle) {
        for (const sLineParam& l : foundLines)
            drawLine(&painter, l.m, l.q);
        // The crossing uses view-centred coordinates with y up, and it is drawn at (320 + ix, 320
        // − iy). For example, (10, 20) puts the cross at (330, 300).
        const QPoint i = video->getIntersection();
        if (!(i.x() == kNoPoint && i.y() == kNoPoint)) {
            const int ix = i.x(), iy = i.y();
            painter.setPen(Qt::cyan);
            painter.drawLine(ix + 315, 320 - iy, ix + 325, 320 - iy);
            painter.drawLine(ix + 320, 315 - iy, ix + 320, 325 - iy);
            painter.setFont(sansSerif(10));
            painter.drawText(ix + 310, 315 - iy, "P");
        }
    }
    painter.restore();
}

void CCamPanel::drawLineReticle(QPainter& painter)
{
    // Drawn only in position mode with a non-zero reticle angle.
    if (!video->inPositionMode || video->angleReticle == 0)
        return;
    painter.save();
    painter.setPen(QPen(Qt::red, 1, Qt::SolidLine));
    const int cx = image.width() / 2, cy = image.height() / 2;
    // t is the vertical offset at the view's edge. At 45° it is 320, giving rays to the four
    // corners (an X shape); at 90° it is 0, giving an upright cross.
    const float t = std::tan((90 - video->angleReticle) * kPi / 180) * cx;
    // Far beyond the view the end point only sets the direction; keep it an int.
    const int d = std::isfinite(t) ? qRound(qBound(-1.0e6f, t, 1.0e6f)) : 1000000;
    const QPoint c(cx, cy);
    // Four rays from the centre, each cut at the picture's edge by the point-stepping drawLine,
    // drawn in plain red.
    drawLine(&painter, c, QPoint(2 * cx, cy + d), Qt::red);
    drawLine(&painter, c, QPoint(0, cy - d), Qt::red);
    drawLine(&painter, c, QPoint(cx - d, cy + cx), Qt::red);
    drawLine(&painter, c, QPoint(cx + d, cy - cx), Qt::red);
    painter.restore();
}

void CCamPanel::drawCircleReticle(QPainter& painter)
{
    const float r = video->circleReticle;
    if (r == 0 || !video->inPositionMode)
        return;
    // Without a calibration there is no pixel size to draw the circle with.
    const float cal = video->XCalibration;
    if (!(cal > 0))
        return;
    // The radius in pixels. For example, a radius of 1.0 with a calibration of 0.01 gives 100
    // pixels.
    const double rp = double(r / cal);
    if (!std::isfinite(rp) || std::fabs(rp) > 1.0e6)
        return;   // a circle that far out lies wholly outside the view

    const double W = image.width(), H = image.height();
    painter.save();
    painter.setFont(sansSerif(10));
    painter.setPen(QPen(Qt::green, 1, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    // The label divides by 25.4 when the machine is not in millimetres.
    const QString label = MPrn(r / (CurrentMachine.IsMM ? 1.0 : 25.4), CurrentMachine.IsMM);
    // From a reticle radius of 2.8 upward, the label sits inside the circle's right edge; below
    // that it sits outside. With rp = 100, that is x = 362 or x = 423.
    const int labelX = double(r) >= 2.8 ? int(std::trunc(W / 2 - 58 + rp)) : int(std::trunc(W / 2 + 3 + rp));
    painter.drawText(labelX, int(H / 2 - 2), label);
    painter.drawEllipse(QRect(int(std::trunc(W / 2 - rp)), int(std::trunc(H / 2 - rp)), int(std::trunc(2 * rp)),
                              int(std::trunc(2 * rp))));
    painter.restore();
}

void CCamPanel::drawROI(QPainter& painter)
{
    // The device's region of interest; when it is the whole view, nothing is drawn.
    const auto& roi = video->roi;
    if (isWholeView(roi))
        return;
    const QRect r(QPoint(roi.x1, roi.y1), QPoint(roi.x2, roi.y2));
    painter.save();
    painter.setPen(QPen(Qt::green, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r);
    // Shades everything outside the region rectangle.
    DrawRoiShadow(&painter, r, kWarningPink);
    painter.restore();
}

void CCamPanel::drawComparators(QPainter& painter)
{
    // Comparators and focus bars need sensor mode 0 and at least one profile.
    if (video->sensorMode != 0 || video->result().profileCount == 0)
        return;
    const bool minX = video->MinXValid(), maxX = video->MaxXValid();
    const bool minY = video->MinYValid(), maxY = video->MaxYValid();
    if (!video->measureLines) {
        // With both sides valid, the deviation nearer zero is chosen: a min of −0.02 and a max of
        // 0.01 give 0.01. It returns false when neither side is valid, and dev is not used then.
        auto choose = [](bool minValid, float minDev, bool maxValid, float maxDev, float& dev) {
            if (minValid && maxValid)
                dev = std::fabs(maxDev) < std::fabs(minDev) ? maxDev : minDev;
            else if (minValid)
                dev = minDev;
            else if (maxValid)
                dev = maxDev;
            else
                return false;
            return true;
        };
        float dev = 0;
        // The getters run only for valid sides. X deviations drive the horizontal comparator and Y
        // deviations the vertical one.
        if (choose(minX, minX ? video->getMinX(false) : 0, maxX, maxX ? video->getMaxX(false) : 0, dev))
            DrawComparator(&painter, dev, false);
        if (choose(minY, minY ? video->getMinY(false) : 0, maxY, maxY ? video->getMaxY(false) : 0, dev))
            DrawComparator(&painter, dev, true);
    }
    // Focus bars are drawn with measured lines on as well. Invalid sides pass 0.
    focusBars.drawFocus(&painter, minX ? video->getFocusMinX() : 0, maxX ? video->getFocusMaxX() : 0,
                        minY ? video->getFocusMinY() : 0, maxY ? video->getFocusMaxY() : 0);
}

void CCamPanel::drawWarning(QPainter& painter, QString text)
{
    painter.save();
    painter.setFont(sansSerif(16));
    painter.setPen(Qt::red);
    // A pink band with the stop picture at its left and the wrapped text to the right of it.
    painter.fillRect(QRect(QPoint(30, 170), QPoint(609, 289)), kWarningPink);
    painter.drawImage(40, 190, imgStop);
    painter.drawText(QRect(QPoint(125, 170), QPoint(584, 289)), Qt::AlignCenter | Qt::TextWordWrap, text);
    painter.restore();
}

void CCamPanel::drawDebug(QPainter& painter)
{
    // The debug window's visibility follows the debug setting on every paint.
    if (debugWindow)
        debugWindow->setVisible(MachineSettings.debug);
    if (!MachineSettings.debug)
        return;

    QString text = QString::asprintf("%.2f fps\n", video->fps);
    if (video->MinXValid()) {
        const QPoint p = toQPoint(video->getPointMinX(false));
        text += QString::asprintf("MinX Pix %d subX X%3.3f misX %3.3f  F%d", p.x(), double(video->getMinXsub()),
                                  double(video->getMinX(false)), int(video->getFocusMinX()));
    }
    text += "\n";
    if (video->MaxXValid()) {
        const QPoint p = toQPoint(video->getPointMaxX(false));
        text += QString::asprintf("MaxX Pix %d subX X%3.3f misX %3.3f F%d", p.x(), double(video->getMaxXsub()),
                                  double(video->getMaxX(false)), int(video->getFocusMaxX()));
    }
    text += "\n";
    if (video->MinYValid()) {
        const QPoint p = toQPoint(video->getPointMinY(false));
        text += QString::asprintf("MinY Pix %d subY Y%3.3f misY %3.3f F%d", p.y(), double(video->getMinYsub()),
                                  double(video->getMinY(false)), int(video->getFocusMinY()));
    }
    text += "\n";
    if (video->MaxYValid()) {
        const QPoint p = toQPoint(video->getPointMaxY(false));
        text += QString::asprintf("MaxY Pix %d subY Y%3.3f misY %3.3f F%d", p.y(), double(video->getMaxYsub()),
                                  double(video->getMaxY(false)), int(video->getFocusMaxY()));
    }
    text += "\n";
    const EdgeResult found = video->result();
    text += QString::asprintf("Profiles=%d\n", found.profileCount);
    text += QString::asprintf("Entities=%d\n", found.entities.size());
    // In angle mode, each found line is listed, and any matching entity of type 0 is listed with a
    // ">>>" prefix.
    if (video->autoAngle) {
        for (int i = 0; i < foundLines.size(); ++i) {
            text += QString("L%1 m%2 q%3\n").arg(i).arg(double(foundLines.at(i).m)).arg(double(foundLines.at(i).q));
            if (i < found.entities.size() && found.entities.at(i).type == 0)
                text += QString(">>>L%1 m%2 q%3\n")
                            .arg(i)
                            .arg(double(found.entities.at(i).m))
                            .arg(double(found.entities.at(i).q));
        }
    }
    emit updDbgMessage(text);

    // The scan-row plot is made only for 8-bit indexed pictures, whose pixel index reads as a grey
    // level.
    if (image.format() != QImage::Format_Indexed8)
        return;
    // The scan row: the configured one, else the row of the min-X point; with
    // neither there is no row to show.
    int y0 = video->scanline;
    // A scan line of 0 means none is configured, so the min-X point's row is used instead.
    if (y0 == 0) {
        if (!video->MinXValid())
            return;
        y0 = video->getPointMinX(false).y;
    }
    const int W = image.width();
    QPolygon row, below;
    // Builds a plot of grey level against x from x = 10, for the scan row and the row below. Rows
    // outside 0 to 639 or outside the picture contribute nothing.
    for (int x = 10; x < W; ++x) {
        if (x < 0 || x > 639)
            continue;
        if (y0 >= 0 && y0 <= 639 && y0 < image.height())
            row << QPoint(x, image.pixelIndex(x, y0));
        if (y0 + 1 >= 0 && y0 + 1 <= 639 && y0 + 1 < image.height())
            below << QPoint(x, image.pixelIndex(x, y0 + 1));
    }
    painter.save();
    painter.setPen(Qt::red);
    painter.drawLine(0, y0, W, y0);
    painter.restore();
    // The debug window receives both rows as separate polygons.
    emit updScanlines(QVector<QPolygon>{row, below});
}

void CCamPanel::drawLine(QPainter* painter, float m, float q)
{
    // Ends go to whole pixels, so a line meant to be vertical or horizontal
    // stays on its column or row whatever the rounding of a steep slope.
    auto pixel = [](const QPointF& p) { return QPoint(qRound(p.x()), qRound(p.y())); };
    // A column slope stands for the vertical line x = q.
    if (isColumnSlope(m)) {
        // A column up to 2 pixels beyond the view is still drawn; one further off draws nothing.
        if (q > -2 && q < kView + 2)   // a column off the view draws nothing
            painter->drawLine(pixel(QPointF(q, 2)), pixel(QPointF(q, 635)));
        return;
    }
    // Ends are the crossings with the border lines x = 2, x = 635, y = 2,
    // y = 635 whose other coordinate lies on the view.
    auto counts = [](float v) { return v >= 0 && v <= 635; };
    // For example, m = 1 and q = 0 give left (2, 2) and right (635, 635), and the line joins them.
    // When m = 0, top and bottom are infinite and never count.
    const QPointF left(2, 2 * m + q), right(635, 635 * m + q);
    const QPointF top((2 - q) / m, 2), bottom((635 - q) / m, 635);
    const bool hasLeft = counts(float(left.y())), hasRight = counts(float(right.y()));
    const bool hasTop = counts(float(top.x()));
    QPointF from, to;
    // The first end found (left, right, top) is the start, and the next one found is the end.
    // Bottom is never tested and is used as the last choice.
    if (hasLeft) {
        from = left;
        to = hasRight ? right : hasTop ? top : bottom;
    } else if (hasRight) {
        from = right;
        to = hasTop ? top : bottom;
    } else if (hasTop) {
        from = top;
        to = bottom;
    } else {
        return;
    }
    // The last fallback end may lie anywhere; keep it in a range that converts to int.
    auto bounded = [](QPointF p) {
        return QPointF(qBound(-1.0e6, p.x(), 1.0e6), qBound(-1.0e6, p.y(), 1.0e6));
    };
    painter->drawLine(pixel(bounded(from)), pixel(bounded(to)));
}

QColor CCamPanel::pointColour(int x, int y, const QColor& colour) const
{
    // A set colour is returned unchanged; only a transparent one is chosen by the pixel beneath.
    if (colour != QColor(Qt::transparent))
        return colour;
    QRgb rgb;
    // An indexed picture without a colour table has its index read as a grey level.
    if (image.format() == QImage::Format_Indexed8 && image.colorCount() == 0) {
        const int g = image.pixelIndex(x, y);
        rgb = qRgb(g, g, g);
    } else {
        rgb = image.pixel(x, y);
    }
    // Compares the packed value, with alpha forced opaque, against opaque grey (128, 128, 128), so
    // the red byte decides first. For example, (100, 200, 200) counts as darker and gives red.
    return (rgb | 0xff000000u) <= qRgb(128, 128, 128) ? QColor(Qt::red) : QColor(Qt::blue);
}

// Steps one pixel along the longer axis and moves along the shorter one when the error goes
// negative. From (0, 0) to (4, 2) it plots (1, 0), (2, 1), (3, 1), (4, 2); the start point itself
// is not plotted.
void CCamPanel::drawLine(QPainter* painter, QPoint from, QPoint to, QColor colour)
{
    const int dx = to.x() - from.x(), dy = to.y() - from.y();
    const int adx = std::abs(dx), ady = std::abs(dy);
    const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    const int steps = qMax(adx, ady);
    // A line of zero length draws nothing.
    if (steps == 0)
        return;
    const QRect inside = image.rect();
    PenPoints points;
    int x = from.x(), y = from.y();
    int err = steps / 2;
    bool wasInside = inside.contains(from);
    for (int i = 0; i < steps; ++i) {
        if (adx >= ady) {
            x += sx;
            err -= ady;
            if (err < 0) {
                y += sy;
                err += adx;
            }
        } else {
            y += sy;
            err -= adx;
            if (err < 0) {
                x += sx;
                err += ady;
            }
        }
        // Points before the line enters the picture are skipped. Once it has been inside and
        // leaves, stepping stops.
        if (!inside.contains(x, y)) {
            // A straight line that has left the picture does not come back.
            if (wasInside)
                break;
            continue;
        }
        wasInside = true;
        points.add(x, y, colour, pointColour(x, y, colour));
    }
    points.paint(painter, colour);
}

void CCamPanel::drawCircle(QPainter* painter, QPoint centre, int radius, QColor colour)
{
    PenPoints points;
    auto plot = [&](int x, int y) {
        // Points within 2 pixels of the top or left edge, or outside the picture, are not plotted.
        if (x < 2 || x > image.width() - 1 || y < 2 || y > image.height() - 1 || !image.rect().contains(x, y))
            return;
        points.add(x, y, colour, pointColour(x, y, colour));
    };
    // Midpoint circle: one octant is walked until x < y and mirrored eight ways. For radius 3 the
    // octant is (3, 0), (3, 1), (2, 2).
    int x = radius, y = 0, err = 1 - radius;
    while (x >= y) {
        const int cx = centre.x(), cy = centre.y();
        plot(cx + x, cy + y);
        plot(cx + y, cy + x);
        plot(cx - y, cy + x);
        plot(cx - x, cy + y);
        plot(cx - x, cy - y);
        plot(cx - y, cy - x);
        plot(cx + y, cy - x);
        plot(cx + x, cy - y);
        ++y;
        if (err < 0) {
            err += 2 * y + 1;
        } else {
            --x;
            err += 2 * (y - x) + 1;
        }
    }
    points.paint(painter, colour);
}

// ---------------------------------------------------------------- picking

QPoint CCamPanel::unrotatePoint(QPoint p) const
{
    // Rotates the point by minus the camera angle about the picture's origin (0, 0), the top-left
    // pixel. At 90°, (x, y) becomes (y, −x).
    const float a = video->cameraAngle * kPi / 180;
    const float c = std::cos(a), s = std::sin(a);
    return QPoint(qRound(p.x() * c + p.y() * s), qRound(-p.x() * s + p.y() * c));
}

void CCamPanel::calculateLineParam(QPoint p, float angle, float& m, float& q)
{
    const float a = std::fabs(angle);
    // Exact multiples of 90° are special-cased: upright gives a column with q = x, and flat gives
    // the row marker with q = y.
    if (a == 90 || a == 270) {
        m = kColumnSlope;
        q = p.x();
    } else if (angle == 0 || a == 180) {
        m = kRowMark;
        q = p.y();
    } else {
        // For example, 45° through (100, 50) gives m ≈ 1 and q ≈ −50.
        m = std::tan(angle * kPi / 180);
        q = p.y() - m * p.x();
        // As steep as the vertical mark or steeper (within about 0.1 degrees of
        // upright): a vertical line, held by its column as it is drawn.
        if (isColumnSlope(m)) {
            m = kColumnSlope;
            q = p.x();
        }
    }
}

bool CCamPanel::isNoPoint(const QPointF& p)
{
    // A point counts as none only when both coordinates equal kNoPoint to within 1e-12.
    return std::fabs(p.x() - kNoPoint) < 1e-12 && std::fabs(p.y() - kNoPoint) < 1e-12;
}

QPoint CCamPanel::CalculateIntersection(float m1, float q1, float m2, float q2)
{
    // Converts the two slope-intercept lines for lineCrossing and returns its crossing point.
    return lineCrossing({m1, q1}, {m2, q2}, 0.002);
}

void CCamPanel::resetAngularPoints()
{
    // Each action is tested for null, because they stay null when the device failed to open.
    for (QAction* a : {actLeft, actRight, actCenter, actDiameter})
        if (a)
            a->setData(noPoint());
}

// Blocks until the menu closes; returns the chosen action, or null when dismissed.
QAction* CCamPanel::execMenu(const QPoint& pos)
{
    return menu.exec(pos);
}

void CCamPanel::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->pos();
    // Without measured lines, every press is a long press for the region of interest.
    if (!video->measureLines) {
        longPress(pos);
        return;
    }
    // The corner square at the top right belongs to a button over the view.
    if (QRect(QPoint(546, 3), QPoint(635, 92)).contains(pos))
        return;
    // Without rotation, or without a menu, a press is a long press too.
    if (!video->rotation || !actLeft) {
        longPress(pos);
        return;
    }

    const float a = video->cameraAngle;
    // Corners are built from the frozen extremes while the view is frozen, otherwise from the live
    // ones.
    const bool fromFreeze = video->isFrozen();
    // A line is made only through a valid extreme point.
    auto made = [&](bool valid, const POINT& p, float angle, sLineParam& line) {
        if (valid)
            calculateLineParam(unrotatePoint(toQPoint(p)), angle, line.m, line.q);
        return valid;
    };
    sLineParam minX, maxX, minY;
    // Side lines use 90 − a and the base line uses −a, matching the slopes drawFixedCross draws.
    const bool hasMinX = made(video->MinXValid(), video->getPointMinX(fromFreeze), 90 - a, minX);
    const bool hasMaxX = made(video->MaxXValid(), video->getPointMaxX(fromFreeze), 90 - a, maxX);
    const bool hasMinY = made(video->MinYValid(), video->getPointMinY(fromFreeze), -a, minY);

    QAction* picked = nullptr;
    QPoint corner;
    // A press within Manhattan distance 15 of a corner picks it, and the left corner is tested
    // first. A press at (105, 203) near a corner at (100, 200) gives 8 and picks Left.
    if (hasMinX && hasMinY) {
        corner = CalculateIntersection(minX.m, minX.q, minY.m, minY.q);
        if ((pos - corner).manhattanLength() < 15)
            picked = actLeft;
    }
    if (!picked && hasMaxX && hasMinY) {
        corner = CalculateIntersection(maxX.m, maxX.q, minY.m, minY.q);
        if ((pos - corner).manhattanLength() < 15)
            picked = actRight;
    }
    if (!picked) {
        longPress(pos);
        return;
    }
    // A corner takes the axis position of its press, on a frame the camera delivered.
    if (MeasureServer::refusedForDevices(axis, this))
        return;
    // Only the picked corner changes. The other keeps its earlier point, so left and right can be
    // taken in separate presses.
    picked->setData(PointToAbsCoordinate(corner));

    const CameraAxes axes = CameraAxes::of(CurrentMachine);
    const bool mm = axes.isMM;
    auto pointText = [&](const QString& title, const QPointF& p) {
        return QString("%1 X %2 Z %3")
            .arg(title, MPrn(float(axes.shownX(p.x())), mm), MPrn(float(axes.shownZ(p.y())), mm));
    };
    const QPointF left = actLeft->data().toPointF(), right = actRight->data().toPointF();
    actLeft->setText(isNoPoint(left) ? tr("Left point") : pointText(tr("Left point"), left));
    actRight->setText(isNoPoint(right) ? tr("Right point") : pointText(tr("Right point"), right));
    if (!isNoPoint(left) && !isNoPoint(right)) {
        // With both corners known, the centre is their midpoint and the diameter their distance.
        // Left (0, 0) and right (3, 4) give centre (1.5, 2) and diameter 5.
        const QPointF centre((left.x() + right.x()) / 2, (left.y() + right.y()) / 2);
        actCenter->setData(centre);
        actCenter->setText(pointText(tr("Center point"), centre));
        // A length between two corners: in the unit, never doubled.
        const float dx = float(left.x() - right.x()), dz = float(left.y() - right.y());
        const float d = std::sqrt(dx * dx + dz * dz);
        // The length travels in x with y = 0, and it is emitted with the flag true.
        actDiameter->setData(QPointF(d, 0));
        actDiameter->setText(QString("%1 %2").arg(tr("Diameter"), MPrn(float(axes.shownZ(d)), mm)));
    } else {
        actCenter->setText(tr("Center point"));
        actDiameter->setText(tr("Diameter"));
    }
    // An entry without a point (a corner not picked, or dropped when the
    // board fell silent) has nothing to give.
    for (QAction* a : {actLeft, actRight, actCenter, actDiameter})
        a->setEnabled(!isNoPoint(a->data().toPointF()));

    QAction* chosen = execMenu(pos);
    // A dismissed menu returns null, and a disabled entry gives nothing.
    if (!chosen || !chosen->isEnabled())
        return;
    if (chosen == actClear)
        resetAngularPoints();
    else if (chosen == actLeft || chosen == actRight || chosen == actCenter)
        emit setRotatedValues(chosen->data().toPointF(), false);
    else if (chosen == actDiameter)
        emit setRotatedValues(chosen->data().toPointF(), true);
}

void CCamPanel::mouseReleaseEvent(QMouseEvent*)
{
    // Releasing before the timer fires cancels the toggle, so short presses leave the region
    // unchanged.
    roiTimer.stop();
}

void CCamPanel::longPress(const QPoint& pos)
{
    // Presses while the timer runs neither restart it nor move the origin taken from the first
    // press.
    if (roiTimer.isActive())
        return;
    roiTimer.start();
    // Centres the region on the press: a press at (300, 300) with a size of 200 gives origin (200,
    // 200) and a region from (200, 200) to (399, 399).
    roiOrigin = QPoint(pos.x() - roiSize.width() / 2, pos.y() - roiSize.height() / 2);
}

void CCamPanel::toggleRoi()
{
    roiTimer.stop();
    // A region is set only when the device shows the whole view; otherwise the device goes back to
    // (1, 1) to (640, 640).
    roiRect = QRect(roiOrigin, roiSize);
    auto& roi = video->roi;
    if (isWholeView(roi)) {
        roi.x1 = roiRect.left();
        roi.y1 = roiRect.top();
        roi.x2 = roiRect.right();
        roi.y2 = roiRect.bottom();
    } else {
        roi.x1 = 1;
        roi.y1 = 1;
        roi.x2 = kView;
        roi.y2 = kView;
    }
}

// ---------------------------------------------------------------- acknowledgement

void CCamPanel::displayTidMessage(bool)
{
    // Shows a centred picture with a large "OK" over it that fades out over 1500 ms.
    const QPixmap picture(":/img/scanner-on.png");
    QLabel* label = new QLabel(this);
    label->setPixmap(picture);
    label->setGeometry((kView - picture.width()) / 2, (kView - picture.height()) / 2, picture.width(),
                       picture.height());
    label->setStyleSheet("background-color: rgba(0,255,0,0); border:0px; border-radius:10px; ");

    QLabel* text = new QLabel(label);
    text->setGeometry(0, 0, label->width(), label->height());
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet("color:rgb(115,255,0); font-size: 100px; font-weight: bold; "
                        "background-color: rgba(0,255,0,0); border:0px; border-radius:10px; ");
    text->setText("OK");
    label->show();
    text->show();

    QGraphicsOpacityEffect* effect = new QGraphicsOpacityEffect(label);
    effect->setOpacity(1.0);
    label->setGraphicsEffect(effect);
    // Keeps the newest label and effect; older ones still fade and remove themselves.
    tidLabel = label;
    tidEffect = effect;

    // Parented to the label: a panel closed during the fade takes the fade with it.
    QPropertyAnimation* fade = new QPropertyAnimation(effect, "opacity", label);
    fade->setDuration(1500);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    // InCubic starts slowly, so the label stays visible for most of the 1.5 seconds.
    fade->setEasingCurve(QEasingCurve::InCubic);
    connect(fade, &QPropertyAnimation::finished, this, &CCamPanel::onTidAnimationFinished);
    // The animation deletes itself when it stops, before or after its finished handler runs.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void CCamPanel::onTidAnimationFinished()
{
    // Each fade removes its own label, also when a newer one is showing.
    auto* fade = qobject_cast<QPropertyAnimation*>(sender());
    QObject* effect = fade ? fade->targetObject() : nullptr;
    // The effect was parented to its label, so the label is found through it.
    QObject* label = effect ? effect->parent() : nullptr;
    // Deleting the label also removes its text, effect and fade, which are all its children.
    if (label)
        label->deleteLater();
}
