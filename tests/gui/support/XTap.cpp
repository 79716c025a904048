#include "support/XTap.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest>

#include <memory>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {
// Counts the releases that reach a window of the application.
class Releases : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && watched->isWindowType())
            ++count;
        return false;
    }
};

} // namespace

bool xTapAt(const QPoint &global)
{
    // A connection of its own for each tap: none is left when the server goes.
    std::unique_ptr<Display, int (*)(Display *)> connection(XOpenDisplay(nullptr), XCloseDisplay);
    Display *d = connection.get();
    if (!d)
        return false;
    Releases releases;
    QCoreApplication::instance()->installEventFilter(&releases);
    XTestFakeMotionEvent(d, -1, global.x(), global.y(), CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    const bool got = QTest::qWaitFor([&releases] { return releases.count > 0; }, 60000);
    QCoreApplication::instance()->removeEventFilter(&releases);
    return got;
}

bool xTap(QWidget *widget, QPoint at)
{
    return xTapAt(widget->mapToGlobal(at.x() < 0 ? widget->rect().center() : at));
}
