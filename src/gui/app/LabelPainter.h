#pragma once

#include <QDateTime>
#include <QString>

class QPaintDevice;
class QPainter;

// What one tool label shows. The values come already formatted by the caller.
struct sLabelData
{
    QString machine;
    QString toolset;
    QString t;
    QString x;
    QString z;
    QString angle;
    QString radius;
    QString code;
    // True when x is a radius, false when it is a diameter.
    bool radiusMode = true;

    // True when nothing but (at most) the machine name is given: such a label
    // is not worth printing.
    bool isBlank() const;
};

// Whether the painted label lies whole on a device's printable area, and the
// offsets ("/Printer/offsetX", "/Printer/offsetY") that put it there whole.
struct sLabelFit
{
    bool fits = false;
    // False where no offsets put it there: the printable area is smaller
    // than the label. Otherwise the offsets that do, both ends included.
    bool placeable = false;
    int offsetXFrom = 0;
    int offsetXTo = 0;
    int offsetYFrom = 0;
    int offsetYTo = 0;
};

// Paints the adhesive tool label. The painter is turned by 90 degrees first,
// so the label runs along the printer's paper feed: a layout point (x, y)
// lands on the device point (-y, x) and the label occupies negative layout y.
// offsetX moves the layout across the label, offsetY along it.
class LabelPainter
{
public:
    static void paint(QPainter &painter, const sLabelData &label, int offsetX, int offsetY,
                      const QString &footer);

    // Holds what paint puts on the device (each text's line and ink in the
    // face the device takes, the bar with its pen), at those offsets,
    // against the device's printable area; paints nothing.
    static sLabelFit fit(const QPaintDevice &device, const sLabelData &label, int offsetX, int offsetY,
                         const QString &footer);

    // The footer line: the vendor's label text, then the date and the time.
    static QString footer(const QString &logoText, const QDateTime &when);
};
