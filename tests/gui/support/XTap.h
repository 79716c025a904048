#pragma once

#include <QPoint>

class QWidget;

// A touch as the X server delivers it (a VirtualDisplay's): the pointer
// moved to the widget's point (its centre by default) and the left button
// pressed and released through the XTest extension. True once the
// application got the release, within 5 s; whatever the release started (a
// dialog's own event loop) runs within the call.
bool xTap(QWidget *widget, QPoint at = QPoint(-1, -1));
// The same at a point of the screen.
bool xTapAt(const QPoint &global);
