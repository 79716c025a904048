#pragma once

#include <QList>
#include <QRect>

class QByteArray;
class QImage;

// What was painted in area of a rendered picture: the smallest rectangle
// holding every pixel whose grey lies far from the area's commonest grey (its
// background). Empty when nothing stands out. Measured on the picture, so it
// tells what the operator sees, whatever font properties claim.
QRect paintedInk(const QImage &image, const QRect &area);

// The separate marks (8-connected dark pixels, grey below 128) in area, as
// their bounding boxes, in the order first met row by row; specks of fewer
// than three pixels left out. A glyph cut at a box loses its lower marks (a
// decimal point) and height, whatever the face.
QList<QRect> inkMarks(const QImage &image, const QRect &area);

// The dots a label printer's driver sends it, a row a line of its feed, black
// on white: ESC B n (n bytes of the line skipped), ESC D n (bytes a line),
// SYN and a line's bytes, ETB and a line's runs (a byte a run: its top bit the
// dot, the rest its length less one), ESC f 1 n (n blank lines); the other ESC
// commands set the printer up. Null where the data holds anything else.
QImage labelPrinterDots(const QByteArray &data);
