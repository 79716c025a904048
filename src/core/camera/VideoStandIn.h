#pragma once

#include "camera/VideoIo.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QWaitCondition>
#include <QVector>

#include <libv4l1-videodev.h>

#include <map>
#include <memory>
#include <vector>

class CFrameSource;

// A camera answered in memory: the Video4Linux 1 requests the video device
// uses, capture buffers filled from a frame source, and driver faults that can
// be switched on to exercise the device's failure handling. Every picture
// setting it is sent is recorded.
//
// It keeps the rules of the library the program reaches a camera through
// (libv4l1): each open has one lock, taken by VIDIOCSPICT, VIDIOCGPICT,
// VIDIOCGWIN, VIDIOCGMBUF, VIDIOCMCAPTURE, munmap and close, and held by
// VIDIOCSYNC for the whole read of a frame, which it does whether or not a
// capture was queued; a close waits for a read another thread is in rather
// than ending it; and an open gets the lowest free descriptor number.
class CVideoStandIn : public CVideoIo
{
public:
    enum Fault {
        NoFault = 0,
        Busy = 0x01,            // open fails with EBUSY
        OpenFails = 0x02,       // open fails with ENODEV
        CapabilityFails = 0x04, // VIDIOCGCAP fails
        QueryCapFails = 0x08,   // VIDIOC_QUERYCAP fails (no bus name)
        MbufFails = 0x10,       // VIDIOCGMBUF fails
        MmapFails = 0x20,       // mmap fails
        CaptureFails = 0x40,    // VIDIOCMCAPTURE fails with EIO
        SyncFails = 0x80,       // VIDIOCSYNC fails with EIO
        Stalls = 0x100,         // VIDIOCSYNC waits, no frame and no error, until lifted
    };
    Q_DECLARE_FLAGS(Faults, Fault)

    struct Config {
        QString node;                 // the one node it answers to; empty: any
        QByteArray cardName = "T8A camera stand-in";
        QByteArray busInfo = "memory";
        int maxWidth = 1280, maxHeight = 1024;
        int minWidth = 32, minHeight = 32;
        int windowWidth = 1280, windowHeight = 1024;
        int buffers = 2;              // frames offered by VIDIOCGMBUF (1..32)
        int bufferBytes = 1280 * 1024; // bytes of each buffer
        int frameIntervalMs = 40;     // at least this long between two frames
        Faults faults = NoFault;
        // While this file exists the camera is away: it stalls, or fails its
        // syncs when the file says "fail". Empty: never away.
        QString awayFile;
    };

    explicit CVideoStandIn(std::shared_ptr<CFrameSource> source);
    CVideoStandIn(std::shared_ptr<CFrameSource> source, const Config &config);
    ~CVideoStandIn() override;

    int open(const QString &node, int flags) override;
    int close(int fd) override;
    int ioctl(int fd, unsigned long request, void *arg) override;
    void *mmap(std::size_t length, int prot, int flags, int fd, std::int64_t offset) override;
    int munmap(void *start, std::size_t length) override;

    void setFaults(Faults faults);
    Faults faults() const;
    void setFrameInterval(int ms);

    // What the device did, for tests and diagnostics.
    QVector<video_picture> sentPictures() const;
    video_picture picture() const;
    int openDescriptors() const;
    bool isMapped() const;
    int framesDelivered() const;
    // Frame reads (VIDIOCSYNC) the stall holds, each with its open's lock.
    int readsHeld() const;
    int capturesQueued() const;
    // Sync and capture requests failed by the faults switched on.
    int requestsFailed() const;

private:
    // Under m_lock: the faults switched on and those of the away file.
    Faults activeFaults();
    // One open of the camera, with the library's lock of that open.
    struct Open {
        QMutex lock;
        // The capture buffers, made by VIDIOCGMBUF.
        std::vector<uchar> memory;
        bool mapped = false;
        // The size of the frames read, as the last capture request set it.
        int width = 0, height = 0;
    };
    // Under m_lock: the open of `fd`, null when it is not open.
    std::shared_ptr<Open> openOf(int fd) const;
    int answer(Open &open, unsigned long request, void *arg);
    int sync(int fd, const std::shared_ptr<Open> &open, void *arg);

    std::shared_ptr<CFrameSource> m_source;
    Config m_config;
    mutable QMutex m_lock;
    QWaitCondition m_wake;
    std::map<int, std::shared_ptr<Open>> m_opens;
    // Opens closed while their buffers were mapped: the library keeps those.
    std::vector<std::shared_ptr<Open>> m_closedMapped;
    video_picture m_picture{};
    QVector<video_picture> m_sent;
    QElapsedTimer m_clock;
    qint64 m_lastFrameMs = -1;
    int m_delivered = 0;
    int m_held = 0;
    int m_captures = 0;
    int m_failed = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(CVideoStandIn::Faults)
