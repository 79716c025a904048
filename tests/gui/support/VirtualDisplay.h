#pragma once

#include <QString>
#include <sys/types.h>

// An X server of the test's own, without window manager, as a kiosk panel
// runs: Xvfb (1024 x 768) on a display number the server picks itself, so two
// runs never share one. Made before the application object: while it runs,
// DISPLAY names it and the application takes the xcb platform, without GL. It
// stops with the object, or with the test process however that ends.
class VirtualDisplay
{
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    bool running() const { return server > 0; }
    // Why no server runs (for the skip message); empty while one runs.
    QString failure() const { return why; }

private:
    pid_t server = -1;
    QString why;
};
