#include "app/LabelPainter.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QTransform>

#include <algorithm>
#include <cmath>

bool sLabelData::isBlank() const
{
    for (const QString *s : {&toolset, &t, &x, &z, &angle, &radius, &code})
        if (!s->trimmed().isEmpty())
            return false;
    return true;
}

QString LabelPainter::footer(const QString &logoText, const QDateTime &when)
{
    return logoText + QLatin1Char(' ') + when.date().toString(Qt::TextDate) + QLatin1Char(' ') +
           when.time().toString(Qt::TextDate);
}

namespace
{
// Layout units of the label's length: the bar and the tooling table's box.
constexpr int kLabelLength = 300;
// Clear room kept at the ends of the bar, so a white name never meets its edge.
constexpr int kBarRoom = 2;

// One way over the label, painting it or only finding where it goes: both
// take the same faces, sizes and places, as the device gives them. The
// extent is what the painting covers, in the device's coordinates: the bar
// with its pen, and each text's line (its face's ascent and descent over its
// advance) with its ink, so a verdict on it holds whatever letters a text has.
class LabelWalk
{
public:
    LabelWalk(QPainter *painter, const QPaintDevice *device) : painter(painter), device(device) { turn.rotate(90); }

    QRectF extent;

    // The face of the texts that follow.
    void setFace(const QFont &face) { font = face; }
    void setColor(const QColor &color) { pen.setColor(color); }

    // A black bar, its edge in the pen's colour.
    void bar(const QRect &rect)
    {
        if (painter) {
            painter->setPen(pen);
            painter->setBrush(QBrush(QColor(0, 0, 0, 255), Qt::SolidPattern));
            painter->drawRect(rect);
            painter->setBrush(Qt::NoBrush);
        }
        // A stroked rectangle is one pen width larger than its size.
        const qreal half = pen.widthF() / 2;
        take(QRectF(rect).adjusted(-half, -half, half, half));
    }

    // Text at a point, in the face as it is.
    void text(const QPointF &baseline, const QString &text) { draw(baseline, text, font); }

    // Text at a point, whole up to the label's far end.
    void line(const QPointF &baseline, int labelEnd, const QString &text)
    {
        draw(baseline, text, fitted(text, labelEnd - baseline.x()));
    }

    // Text in a box: centred across the box's length or at its end, centred
    // in its height or at its top, whole within width.
    void boxed(const QRectF &box, Qt::Alignment align, qreal width, const QString &text)
    {
        const QFont face = fitted(text, width);
        const QFontMetricsF metrics(face, device);
        const qreal advance = metrics.horizontalAdvance(text);
        const qreal x = align & Qt::AlignHCenter ? box.center().x() - advance / 2 : box.right() - advance;
        const qreal top = align & Qt::AlignVCenter
                              ? box.top() + (box.height() - metrics.ascent() - metrics.descent()) / 2
                              : box.top();
        draw(QPointF(x, top + metrics.ascent()), text, face);
    }

    // A value right-aligned at the top of its box; a face whose ascent is
    // taller than the box keeps its baseline on the box's bottom, so neither
    // the foot of the digits nor the decimal point leaves the box, nor
    // reaches the line below.
    void value(const QRect &box, const QString &text)
    {
        const QFont face = fitted(text, box.width());
        const QFontMetricsF metrics(face, device);
        const qreal baseline = box.top() + std::min(metrics.ascent(), qreal(box.height()));
        draw(QPointF(box.right() + 1 - metrics.horizontalAdvance(text), baseline), text, face);
    }

private:
    // The face made smaller, as far as needed, for text to lie whole within
    // width from its start; untouched where it fits.
    QFont fitted(const QString &text, qreal width) const
    {
        QFont face = font;
        for (;;) {
            const QFontMetricsF metrics(face, device);
            const QRectF ink = metrics.boundingRect(text);
            const qreal needed =
                std::max(ink.right(), metrics.horizontalAdvance(text)) - std::min(ink.left(), qreal(0));
            if (needed <= width || face.pointSizeF() <= 1)
                return face;
            face.setPointSizeF(std::max(qreal(1), face.pointSizeF() * std::min(qreal(0.98), width / needed)));
        }
    }

    void draw(const QPointF &baseline, const QString &text, const QFont &face)
    {
        if (text.isEmpty())
            return;
        if (painter) {
            painter->setPen(pen);
            painter->setFont(face);
            painter->drawText(baseline, text);
        }
        const QFontMetricsF metrics(face, device);
        const QRectF line(baseline.x(), baseline.y() - metrics.ascent(), metrics.horizontalAdvance(text),
                          metrics.ascent() + metrics.descent());
        take(line | metrics.tightBoundingRect(text).translated(baseline));
    }

    void take(const QRectF &rect) { extent |= turn.mapRect(rect); }

    QPainter *painter;
    const QPaintDevice *device;
    QTransform turn;
    QFont font;
    QPen pen{QColor(0, 0, 0)};
};

void walkLabel(LabelWalk &walk, const sLabelData &label, int offsetX, int offsetY, const QString &footer)
{
    const int x0 = offsetY + 40;
    const int y0 = offsetX - 75;
    const int labelEnd = x0 + kLabelLength;

    // One font changed row by row.
    QFont font(QStringLiteral("Sans Serif"), 10, 75, false);

    // Machine name in white on a black bar of 150 x 17.
    walk.bar(QRect(x0, y0 - 15, 149, 16));

    // Every text is whole in its box: a name or value too long for the face
    // gets a smaller one, never a cut.
    walk.setFace(font);
    walk.setColor(Qt::white);
    walk.boxed(QRectF(x0, y0 - 15, 150, 17), Qt::AlignHCenter | Qt::AlignVCenter, 150 - 2 * kBarRoom, label.machine);

    walk.setColor(Qt::black);
    font.setWeight(50);
    walk.setFace(font);
    // Nor does the tooling table's name run into the bar beside it.
    walk.boxed(QRectF(x0 + 150, y0 - 15, 150, 17), Qt::AlignRight | Qt::AlignTop, 150 - kBarRoom, label.toolset);

    font.setPointSize(12);
    walk.setFace(font);
    walk.line(QPointF(x0, y0 + 20), labelEnd, QStringLiteral("T ") + label.t + QLatin1Char(' ') + label.code);

    font.setFamily(QStringLiteral("Courier new"));
    font.setPointSize(24);
    font.setWeight(75);
    walk.setFace(font);
    walk.text(QPointF(x0, y0 + 55), QStringLiteral("X"));
    walk.text(QPointF(x0, y0 + 85), QStringLiteral("Z"));
    walk.value(QRect(x0 + 35, y0 + 30, 160, 30), label.x);
    walk.value(QRect(x0 + 35, y0 + 60, 160, 30), label.z);

    font.setPointSize(12);
    walk.setFace(font);
    walk.text(QPointF(x0 + 22, y0 + 55), label.radiusMode ? QStringLiteral("r") : QStringLiteral("d"));

    font.setPointSize(11);
    walk.setFace(font);
    if (!label.angle.trimmed().isEmpty())
        walk.line(QPointF(x0 + 207, y0 + 50), labelEnd, QStringLiteral("A ") + label.angle);
    if (!label.radius.trimmed().isEmpty())
        walk.line(QPointF(x0 + 207, y0 + 80), labelEnd, QStringLiteral("Cr ") + label.radius);

    font.setPointSize(8);
    font.setWeight(50);
    font.setItalic(true);
    walk.setFace(font);
    walk.line(QPointF(x0, y0 + 105), labelEnd, footer);
}

// The device's printable area in its own coordinates. A printer's painting
// starts at its page rectangle's first whole device pixel, while its page
// layout tells the printable area exactly; other devices are printable whole.
QRectF printableArea(const QPaintDevice &device)
{
    const auto *paged = dynamic_cast<const QPagedPaintDevice *>(&device);
    if (!paged)
        return QRectF(0, 0, device.width(), device.height());
    const QPageLayout page = paged->pageLayout();
    const QRectF points = page.paintRect(QPageLayout::Point);
    const qreal perPointX = device.logicalDpiX() / 72.0, perPointY = device.logicalDpiY() / 72.0;
    const QPoint origin = page.paintRectPixels(device.logicalDpiX()).topLeft();
    return QRectF(points.left() * perPointX - origin.x(), points.top() * perPointY - origin.y(),
                  points.width() * perPointX, points.height() * perPointY);
}
} // namespace

void LabelPainter::paint(QPainter &painter, const sLabelData &label, int offsetX, int offsetY,
                         const QString &footer)
{
    painter.rotate(90);
    LabelWalk walk(&painter, painter.device());
    walkLabel(walk, label, offsetX, offsetY, footer);
}

sLabelFit LabelPainter::fit(const QPaintDevice &device, const sLabelData &label, int offsetX, int offsetY,
                            const QString &footer)
{
    LabelWalk walk(nullptr, &device);
    walkLabel(walk, label, offsetX, offsetY, footer);
    const QRectF area = printableArea(device);
    const QRectF &ink = walk.extent;

    // A larger offsetX moves the label towards a smaller device x, a larger
    // offsetY towards a larger device y; the label moves whole. A hair past
    // a whole offset is none: the figures come in fractions of a dot.
    constexpr qreal hair = 1e-6;
    const auto from = [](qreal shift) { return int(std::ceil(shift - hair)); };
    const auto to = [](qreal shift) { return int(std::floor(shift + hair)); };
    sLabelFit fit;
    fit.offsetXFrom = offsetX + from(ink.right() - area.right());
    fit.offsetXTo = offsetX + to(ink.left() - area.left());
    fit.offsetYFrom = offsetY + from(area.top() - ink.top());
    fit.offsetYTo = offsetY + to(area.bottom() - ink.bottom());
    fit.placeable = fit.offsetXFrom <= fit.offsetXTo && fit.offsetYFrom <= fit.offsetYTo;
    fit.fits = fit.placeable && offsetX >= fit.offsetXFrom && offsetX <= fit.offsetXTo &&
               offsetY >= fit.offsetYFrom && offsetY <= fit.offsetYTo;
    return fit;
}
