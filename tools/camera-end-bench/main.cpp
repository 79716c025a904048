// How long the camera's end takes while the camera stalls: the program's end
// (what the main window's end calls) and a device close, each with the
// capture running and with it stopped (camera panel hidden, a label print),
// on the stand-in camera, which keeps the driver library's locks. An end that
// the stall holds is let go by lifting the stall after the cap:
//
//   camera-end-bench [cap seconds, default 10]
//
// Goal: every end within 2.5 s (the 2 s bound of a frame wait, and slack).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>

#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include "camera/VideoDevice.h"
#include "camera/VideoStandIn.h"

namespace {

const double kGoalS = 2.5;

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QThread::msleep(5);
    }
    return true;
}

struct Figure {
    double seconds = -1;
    bool lifted = false;
};

Figure endDuringStall(bool running, bool close, int capMs)
{
    CVideoStandIn::Config config;
    config.node = QStringLiteral("/stand-in/video0");
    auto io = std::make_shared<CVideoStandIn>(nullptr, config);
    CVideoDevice device(config.node, nullptr, io);
    Figure figure;
    if (device.Open(2) != 0 || !device.SetSize(1280, 1024))
        return figure;
    device.StartCapture();
    if (!waitFor([&] { return io->framesDelivered() >= 3; }, 10000))
        return figure;
    if (!running) {
        device.StopCapture();
        if (!waitFor([&] { return !device.isRunning(); }, 10000))
            return figure;
    }
    io->setFaults(CVideoStandIn::Stalls);
    // Running: the thread is in its stalled read before the end begins.
    if (running && !waitFor([&] { return io->readsHeld() == 1; }, 10000))
        return figure;

    QSemaphore ended;
    std::thread lifter([&] {
        if (!ended.tryAcquire(1, capMs)) {
            figure.lifted = true;
            io->setFaults(CVideoStandIn::NoFault);
        }
    });
    QElapsedTimer clock;
    clock.start();
    if (close)
        device.Close();
    else
        device.shutDown();
    figure.seconds = clock.nsecsElapsed() / 1e9;
    ended.release();
    lifter.join();
    // The camera comes back, so the device can go.
    io->setFaults(CVideoStandIn::NoFault);
    return figure;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int capS = argc > 1 ? QByteArray(argv[1]).toInt() : 10;
    if (capS < 1) {
        std::fprintf(stderr, "usage: camera-end-bench [cap seconds]\n");
        return 2;
    }
    // The outage is told on stderr by design; here only the figures count.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    std::printf("camera end during a stall (stall lifted after %d s if the end still waits)\n", capS);
    bool met = true;
    for (const bool running : {true, false})
        for (const bool close : {false, true}) {
            const Figure f = endDuringStall(running, close, capS * 1000);
            if (f.seconds < 0) {
                std::fprintf(stderr, "camera-end-bench: the stand-in camera did not start\n");
                return 2;
            }
            met = met && !f.lifted && f.seconds <= kGoalS;
            std::printf("  capture %-7s %-13s %6.3f s%s\n", running ? "running," : "stopped,",
                        close ? "device close:" : "program end:", f.seconds,
                        f.lifted ? " (held until the stall was lifted)" : "");
        }
    std::printf("  goal every end within %.1f s: %s\n", kGoalS, met ? "met" : "NOT met");
    return met ? 0 : 1;
}
