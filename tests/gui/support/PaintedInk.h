#pragma once

#include <QList>
#include <QRect>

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
