#include "app/LabelPainter.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QRect>

#include <algorithm>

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

// The painter's face made smaller, as far as needed, for text to lie whole
// within width from its start; untouched where it fits.
void fitFace(QPainter &painter, const QString &text, qreal width)
{
    QFont font = painter.font();
    for (;;) {
        const QFontMetricsF metrics(font, painter.device());
        const QRectF ink = metrics.boundingRect(text);
        const qreal needed = std::max(ink.right(), metrics.horizontalAdvance(text)) - std::min(ink.left(), qreal(0));
        if (needed <= width || font.pointSizeF() <= 1)
            break;
        font.setPointSizeF(std::max(qreal(1), font.pointSizeF() * std::min(qreal(0.98), width / needed)));
    }
    painter.setFont(font);
}

// Text at a point, whole up to the label's far end.
void drawLine(QPainter &painter, const QPoint &baseline, int labelEnd, const QString &text)
{
    const QFont face = painter.font();
    fitFace(painter, text, labelEnd - baseline.x());
    painter.drawText(baseline, text);
    painter.setFont(face);
}
} // namespace

void LabelPainter::drawValue(QPainter &painter, const QRect &box, const QString &value)
{
    const QFont face = painter.font();
    fitFace(painter, value, box.width());
    // Right-aligned at the top of the box; a face whose ascent is taller than
    // the box keeps its baseline on the box's bottom, so neither the foot of
    // the digits nor the decimal point leaves the box, nor reaches the line
    // below.
    const QFontMetricsF metrics(painter.font(), painter.device());
    const qreal baseline = box.top() + std::min(metrics.ascent(), qreal(box.height()));
    painter.drawText(QPointF(box.right() + 1 - metrics.horizontalAdvance(value), baseline), value);
    painter.setFont(face);
}

void LabelPainter::paint(QPainter &painter, const sLabelData &label, int offsetX, int offsetY,
                         const QString &footer)
{
    painter.rotate(90);

    const int x0 = offsetY + 40;
    const int y0 = offsetX - 75;

    // Boxed texts are never cut at their box.
    const int unclipped = Qt::TextDontClip;

    // One font changed row by row.
    QFont font(QStringLiteral("Sans Serif"), 10, 75, false);
    QPen pen(QColor(0, 0, 0));

    // Machine name in white on a black bar of 150 x 17 (a stroked rectangle
    // is one pen width larger than its size).
    painter.setPen(pen);
    painter.setBrush(QBrush(QColor(0, 0, 0, 255), Qt::SolidPattern));
    painter.drawRect(QRect(x0, y0 - 15, 149, 16));
    painter.setBrush(Qt::NoBrush);

    // Every text is whole in its box: a name or value too long for the face
    // gets a smaller one, never a cut.
    const int labelEnd = x0 + kLabelLength;
    painter.setFont(font);
    fitFace(painter, label.machine, 150 - 2 * kBarRoom);
    pen.setColor(Qt::white);
    painter.setPen(pen);
    painter.drawText(QRect(x0, y0 - 15, 150, 17), Qt::AlignHCenter | Qt::AlignVCenter | unclipped,
                     label.machine);

    pen.setColor(Qt::black);
    painter.setPen(pen);
    font.setWeight(50);
    painter.setFont(font);
    // Nor does the tooling table's name run into the bar beside it.
    fitFace(painter, label.toolset, 150 - kBarRoom);
    painter.drawText(QRect(x0 + 150, y0 - 15, 150, 17), Qt::AlignRight | Qt::AlignTop | unclipped, label.toolset);

    font.setPointSize(12);
    painter.setFont(font);
    drawLine(painter, QPoint(x0, y0 + 20), labelEnd, QStringLiteral("T ") + label.t + QLatin1Char(' ') + label.code);

    font.setFamily(QStringLiteral("Courier new"));
    font.setPointSize(24);
    font.setWeight(75);
    painter.setFont(font);
    painter.drawText(QPoint(x0, y0 + 55), QStringLiteral("X"));
    painter.drawText(QPoint(x0, y0 + 85), QStringLiteral("Z"));
    drawValue(painter, QRect(x0 + 35, y0 + 30, 160, 30), label.x);
    drawValue(painter, QRect(x0 + 35, y0 + 60, 160, 30), label.z);

    font.setPointSize(12);
    painter.setFont(font);
    painter.drawText(QPoint(x0 + 22, y0 + 55), label.radiusMode ? QStringLiteral("r") : QStringLiteral("d"));

    font.setPointSize(11);
    painter.setFont(font);
    if (!label.angle.trimmed().isEmpty())
        drawLine(painter, QPoint(x0 + 207, y0 + 50), labelEnd, QStringLiteral("A ") + label.angle);
    if (!label.radius.trimmed().isEmpty())
        drawLine(painter, QPoint(x0 + 207, y0 + 80), labelEnd, QStringLiteral("Cr ") + label.radius);

    font.setPointSize(8);
    font.setWeight(50);
    font.setItalic(true);
    painter.setFont(font);
    drawLine(painter, QPoint(x0, y0 + 105), labelEnd, footer);
}
