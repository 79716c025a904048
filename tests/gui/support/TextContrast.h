#pragma once

#include <QRect>

class QImage;

// Grey distance between the text in area of a rendered picture and its
// ground: the ground is the area's commonest grey, the text the grey farthest
// from it that covers a few pixels (not a lone anti-aliasing pixel). 128 or
// more reads well.
int textContrast(const QImage &image, const QRect &area);
