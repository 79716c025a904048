#pragma once

#include <QRect>

class QImage;

// Grey distance between the text in area of a rendered picture and its
// ground: the ground is the area's commonest grey, the text the grey farthest
// from it that covers a few pixels (not a lone anti-aliasing pixel). 128 or
// more reads well.
int textContrast(const QImage &image, const QRect &area);

// Contrast ratio (1 to 21, as of text on a screen) of the mark that tells a
// control's state on its box: on and off are the control rendered in two
// states; the box is on's commonest grey where they differ, the mark the grey
// of a few changed pixels farthest from it. 3 or more reads at a glance.
double stateContrast(const QImage &on, const QImage &off);
