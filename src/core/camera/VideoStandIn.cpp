/*
 * Emulates the camera driver behind the open, close, ioctl, mmap and munmap calls a video device
 * makes, filling per-open buffers with frames from a frame source. Each descriptor maps to an Open
 * with its own lock and buffer memory, while the opens, picture, counters and faults sit under
 * m_lock. Every call that may have to wait for a frame read takes the open's lock before m_lock,
 * then checks that the descriptor still names the same open, so a close in between, or a reused
 * number, fails with EBADF. Faults come from the configuration, from setFaults, or from an away
 * file read at each check, and the counters show what was sent, delivered, held and failed.
 */
#include "VideoStandIn.h"

#include "camera/FrameSource.h"

#include <QFile>
#include <QImage>
#include <QMutexLocker>
#include <QThread>

#include <linux/videodev2.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Sets errno and returns -1 as the system calls do, so callers read errors the same way.
int fail(int error)
{
    errno = error;
    return -1;
}

// What the away file asks for: nothing while it is missing (or not a plain
// file of its own: a link is not followed), a failing camera when it says
// "fail", else a stalled one.
CVideoStandIn::Faults awayFaults(const QString &path)
{
    if (path.isEmpty())
        return CVideoStandIn::NoFault;
    // O_NONBLOCK keeps a FIFO at the path from blocking the open, and the fstat below lets only a
    // regular file be read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return CVideoStandIn::NoFault;
    struct stat st {};
    // At most 15 bytes are read, which leaves a terminating zero; anything other than "fail" after
    // trimming, an empty file included, counts as a stall.
    char word[16] = {};
    ssize_t got = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        got = ::read(fd, word, sizeof(word) - 1);
    ::close(fd);
    if (got < 0)
        return CVideoStandIn::NoFault;
    return QByteArray(word, int(got)).trimmed() == "fail" ? CVideoStandIn::SyncFails : CVideoStandIn::Stalls;
}
}

CVideoStandIn::CVideoStandIn(std::shared_ptr<CFrameSource> source)
    : CVideoStandIn(std::move(source), Config())
{
}

CVideoStandIn::CVideoStandIn(std::shared_ptr<CFrameSource> source, const Config &config)
    : m_source(std::move(source)), m_config(config)
{
    // The count is kept within 1..VIDEO_MAX_FRAME so VIDIOCGMBUF never overruns the offsets array.
    // A negative buffer size becomes 0, and then every sync of a non-empty window fails with
    // EINVAL.
    m_config.buffers = std::clamp(m_config.buffers, 1, VIDEO_MAX_FRAME);
    m_config.bufferBytes = std::max(0, m_config.bufferBytes);
    // VIDIOCGPICT answers this mid-range, 8-bit grey picture until a VIDIOCSPICT replaces it.
    m_picture.brightness = 32768;
    m_picture.contrast = 32768;
    m_picture.depth = 8;
    m_picture.palette = VIDEO_PALETTE_GREY;
    m_clock.start();
}

CVideoStandIn::~CVideoStandIn() = default;

// Caller holds m_lock; null for a descriptor with no open.
std::shared_ptr<CVideoStandIn::Open> CVideoStandIn::openOf(int fd) const
{
    const auto it = m_opens.find(fd);
    return it == m_opens.end() ? nullptr : it->second;
}

int CVideoStandIn::open(const QString &node, int)
{
    QMutexLocker lock(&m_lock);
    // An empty configured node accepts any name.
    if (!m_config.node.isEmpty() && node != m_config.node)
        return fail(ENOENT);
    if (m_config.faults & Busy)
        return fail(EBUSY);
    if (m_config.faults & OpenFails)
        return fail(ENODEV);
    // As the kernel does: the lowest number that is free, a closed one again.
    int fd = 100;
    while (m_opens.count(fd))
        ++fd;
    auto open = std::make_shared<Open>();
    // A new open starts at the full window; VIDIOCMCAPTURE sets the frame size later.
    open->width = m_config.windowWidth;
    open->height = m_config.windowHeight;
    m_opens[fd] = open;
    return fd;
}

int CVideoStandIn::close(int fd)
{
    // m_lock is dropped before waiting on the open's lock, because a sync holds the open's lock
    // while it takes m_lock; holding both the other way round would deadlock.
    std::shared_ptr<Open> open;
    {
        QMutexLocker lock(&m_lock);
        open = openOf(fd);
    }
    if (!open)
        return fail(EBADF);
    // The open's lock first: a frame read another thread is in is waited
    // for, not ended.
    QMutexLocker held(&open->lock);
    QMutexLocker lock(&m_lock);
    // Checked again after the wait, since another close, or a close and a new open reusing the
    // number, may have come in between.
    if (openOf(fd) != open)
        return fail(EBADF);
    m_opens.erase(fd);
    // Buffers still mapped stay, as the library leaves them.
    if (open->mapped)
        m_closedMapped.push_back(open);
    return 0;
}

int CVideoStandIn::ioctl(int fd, unsigned long request, void *arg)
{
    std::shared_ptr<Open> open;
    {
        QMutexLocker lock(&m_lock);
        open = openOf(fd);
    }
    if (!open)
        return fail(EBADF);
    // The sync takes its own locks, because it drops m_lock while it paces and fills the frame.
    if (request == VIDIOCSYNC)
        return sync(fd, open, arg);
    // The requests the library makes under the open's lock wait for a read.
    const bool locked = request == VIDIOCSPICT || request == VIDIOCGPICT || request == VIDIOCGWIN
                        || request == VIDIOCGMBUF || request == VIDIOCMCAPTURE;
    // A null mutex makes the locker do nothing, so the other requests take only m_lock.
    QMutexLocker held(locked ? &open->lock : nullptr);
    QMutexLocker lock(&m_lock);
    if (openOf(fd) != open)
        return fail(EBADF);
    return answer(*open, request, arg);
}

int CVideoStandIn::sync(int fd, const std::shared_ptr<Open> &open, void *arg)
{
    // The library reads the frame holding the open's lock, whether or not a
    // capture was queued.
    QMutexLocker held(&open->lock);
    int frame = -1;
    int w = 0, h = 0;
    {
        QMutexLocker lock(&m_lock);
        if (openOf(fd) != open)
            return fail(EBADF);
        if (!arg)
            return fail(EFAULT);
        frame = *static_cast<int *>(arg);
        // EINVAL before VIDIOCGMBUF made the buffers, for an index outside them, or when the
        // current size does not fit one buffer (1280 x 1024 needs 1310720 bytes).
        if (open->memory.empty() || frame < 0 || frame >= m_config.buffers
            || qint64(open->width) * open->height > m_config.bufferBytes)
            return fail(EINVAL);
        // A stalled camera: no frame and no error for as long as it lasts.
        if (activeFaults() & Stalls) {
            // m_held counts reads parked here. The wait releases m_lock and wakes on setFaults, or
            // every 50 ms to reread the away file.
            ++m_held;
            while (activeFaults() & Stalls)
                m_wake.wait(&m_lock, 50);
            --m_held;
        }
        // Checked after the stall, so a stall that turns into "fail" ends the read with EIO.
        if (activeFaults() & SyncFails) {
            ++m_failed;
            return fail(EIO);
        }
        // VIDIOCMCAPTURE needs the open's lock, which this read holds, so this size stays valid
        // for the fill.
        w = open->width;
        h = open->height;
    }
    // Sleeps outside m_lock until frameIntervalMs after the last delivery of any open. With an
    // interval of 40, a last frame at 1000 ms and now at 1015 ms, it waits 25 ms, then rechecks.
    for (;;) {
        qint64 wait = 0;
        {
            QMutexLocker lock(&m_lock);
            if (m_lastFrameMs >= 0)
                wait = m_lastFrameMs + m_config.frameIntervalMs - m_clock.elapsed();
        }
        if (wait <= 0)
            break;
        QThread::msleep(ulong(wait));
    }

    // The open's buffers live while its lock is held: the source may take its
    // time (decoding a picture) without the stand-in's own lock.
    uchar *dst = open->memory.data() + size_t(frame) * size_t(m_config.bufferBytes);
    if (m_source)
        m_source->nextFrame(dst, w, h);
    else
        CFrameSource::placeCentred(QImage(), dst, w, h);

    QMutexLocker lock(&m_lock);
    // Stamps the delivery for the next read's pacing.
    m_lastFrameMs = m_clock.elapsed();
    ++m_delivered;
    return 0;
}

int CVideoStandIn::answer(Open &open, unsigned long request, void *arg)
{
    // A null argument fails with EFAULT before the request is looked at, so an unknown request
    // with null gets EFAULT rather than ENOTTY.
    if (!arg)
        return fail(EFAULT);

    switch (request) {
    case VIDIOCGCAP: {
        if (m_config.faults & CapabilityFails)
            return fail(EINVAL);
        auto *cap = static_cast<video_capability *>(arg);
        std::memset(cap, 0, sizeof(*cap));
        // Copying one byte less than the field after the memset keeps the name zero-terminated and
        // cuts a long name short.
        std::strncpy(cap->name, m_config.cardName.constData(), sizeof(cap->name) - 1);
        cap->type = VID_TYPE_CAPTURE;
        cap->channels = 1;
        cap->maxwidth = m_config.maxWidth;
        cap->maxheight = m_config.maxHeight;
        cap->minwidth = m_config.minWidth;
        cap->minheight = m_config.minHeight;
        return 0;
    }
    case VIDIOC_QUERYCAP: {
        if (m_config.faults & QueryCapFails)
            return fail(EINVAL);
        auto *cap = static_cast<v4l2_capability *>(arg);
        std::memset(cap, 0, sizeof(*cap));
        std::strncpy(reinterpret_cast<char *>(cap->card), m_config.cardName.constData(), sizeof(cap->card) - 1);
        std::strncpy(reinterpret_cast<char *>(cap->bus_info), m_config.busInfo.constData(), sizeof(cap->bus_info) - 1);
        cap->capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
        return 0;
    }
    case VIDIOCGPICT:
        *static_cast<video_picture *>(arg) = m_picture;
        return 0;
    case VIDIOCSPICT: {
        const video_picture sent = *static_cast<video_picture *>(arg);
        // Each sent picture is logged in order, even when its palette is ignored.
        m_sent.append(sent);
        // Only grey is offered: another palette is ignored, as drivers do.
        const quint16 palette = m_picture.palette;
        const quint16 depth = m_picture.depth;
        m_picture = sent;
        if (sent.palette != VIDEO_PALETTE_GREY) {
            m_picture.palette = palette;
            m_picture.depth = depth;
        }
        return 0;
    }
    case VIDIOCGWIN: {
        auto *win = static_cast<video_window *>(arg);
        std::memset(win, 0, sizeof(*win));
        // Reports the configured window, not the size of the last capture.
        win->width = uint32_t(m_config.windowWidth);
        win->height = uint32_t(m_config.windowHeight);
        return 0;
    }
    case VIDIOCGMBUF: {
        if (m_config.faults & MbufFails)
            return fail(EINVAL);
        // The buffers are made here, as the library makes its own.
        const size_t bytes = size_t(m_config.buffers) * size_t(m_config.bufferBytes);
        // The memory is made once per open, filled with 255; a repeated request keeps what the
        // buffers hold.
        if (open.memory.size() != bytes)
            open.memory.assign(bytes, 255);
        auto *mbuf = static_cast<video_mbuf *>(arg);
        std::memset(mbuf, 0, sizeof(*mbuf));
        mbuf->size = int(bytes);
        mbuf->frames = m_config.buffers;
        for (int i = 0; i < m_config.buffers; ++i)
            mbuf->offsets[i] = i * m_config.bufferBytes;
        return 0;
    }
    case VIDIOCMCAPTURE: {
        const auto *mm = static_cast<video_mmap *>(arg);
        if (activeFaults() & CaptureFails) {
            ++m_failed;
            return fail(EIO);
        }
        // Rejects a frame outside the buffers, a format other than the current palette, a zero
        // size, a size beyond the window, or a size that does not fit one buffer; these rejects
        // are not counted in m_failed.
        if (mm->frame >= unsigned(m_config.buffers) || mm->format != m_picture.palette
            || mm->width < 1 || mm->height < 1
            || mm->width > m_config.windowWidth || mm->height > m_config.windowHeight
            || qint64(mm->width) * mm->height > m_config.bufferBytes)
            return fail(EINVAL);
        // The size of the frames read from now on.
        open.width = mm->width;
        open.height = mm->height;
        ++m_captures;
        return 0;
    }
    default:
        return fail(ENOTTY);
    }
}

void *CVideoStandIn::mmap(std::size_t length, int, int, int fd, std::int64_t offset)
{
    std::shared_ptr<Open> open;
    {
        QMutexLocker lock(&m_lock);
        open = openOf(fd);
    }
    if (!open) {
        errno = EBADF;
        return MAP_FAILED;
    }
    QMutexLocker held(&open->lock);
    QMutexLocker lock(&m_lock);
    if (openOf(fd) != open) {
        errno = EBADF;
        return MAP_FAILED;
    }
    // Only one mapping of all the open's memory from offset 0 is allowed, and every call returns
    // the same start.
    if ((m_config.faults & MmapFails) || offset != 0 || length == 0 || length > open->memory.size()) {
        errno = (m_config.faults & MmapFails) ? ENOMEM : EINVAL;
        return MAP_FAILED;
    }
    open->mapped = true;
    return open->memory.data();
}

// The open is found by its mapped start, among live opens and those closed while mapped; the
// length is not checked.
int CVideoStandIn::munmap(void *start, std::size_t)
{
    std::shared_ptr<Open> open;
    bool closed = false;
    {
        QMutexLocker lock(&m_lock);
        for (const auto &entry : m_opens)
            if (entry.second->mapped && entry.second->memory.data() == start)
                open = entry.second;
        for (const auto &kept : m_closedMapped)
            if (kept->memory.data() == start) {
                open = kept;
                closed = true;
            }
    }
    if (!open)
        return fail(EINVAL);
    // Buffers of an open still open: under its lock, as the library unmaps them.
    QMutexLocker held(closed ? nullptr : &open->lock);
    QMutexLocker lock(&m_lock);
    // Checked again under the locks, so a second unmap of the same start fails with EINVAL.
    if (!open->mapped)
        return fail(EINVAL);
    open->mapped = false;
    // Once unmapped, a closed open leaves m_closedMapped, and its memory goes with it when nothing
    // else holds it.
    m_closedMapped.erase(std::remove(m_closedMapped.begin(), m_closedMapped.end(), open), m_closedMapped.end());
    return 0;
}

// Called under m_lock. The away file is read on each call, so creating or removing it takes effect
// at the next check, stalled syncs included.
CVideoStandIn::Faults CVideoStandIn::activeFaults()
{
    return m_config.faults | awayFaults(m_config.awayFile);
}

void CVideoStandIn::setFaults(Faults faults)
{
    QMutexLocker lock(&m_lock);
    m_config.faults = faults;
    // Wakes parked syncs, so clearing Stalls ends a stall at once rather than at the next poll.
    m_wake.wakeAll();
}

// The configured faults only; the away file's are not included.
CVideoStandIn::Faults CVideoStandIn::faults() const
{
    QMutexLocker lock(&m_lock);
    return m_config.faults;
}

void CVideoStandIn::setFrameInterval(int ms)
{
    QMutexLocker lock(&m_lock);
    // A negative interval becomes 0: no pacing.
    m_config.frameIntervalMs = std::max(0, ms);
}

QVector<video_picture> CVideoStandIn::sentPictures() const
{
    QMutexLocker lock(&m_lock);
    return m_sent;
}

video_picture CVideoStandIn::picture() const
{
    QMutexLocker lock(&m_lock);
    return m_picture;
}

int CVideoStandIn::openDescriptors() const
{
    QMutexLocker lock(&m_lock);
    // Live opens only, not those closed while mapped.
    return int(m_opens.size());
}

bool CVideoStandIn::isMapped() const
{
    QMutexLocker lock(&m_lock);
    for (const auto &entry : m_opens)
        if (entry.second->mapped)
            return true;
    // Buffers left mapped by closed opens count too.
    return !m_closedMapped.empty();
}

int CVideoStandIn::framesDelivered() const
{
    QMutexLocker lock(&m_lock);
    return m_delivered;
}

int CVideoStandIn::readsHeld() const
{
    QMutexLocker lock(&m_lock);
    return m_held;
}

int CVideoStandIn::capturesQueued() const
{
    QMutexLocker lock(&m_lock);
    return m_captures;
}

int CVideoStandIn::requestsFailed() const
{
    QMutexLocker lock(&m_lock);
    // Only the injected EIO failures of sync and capture.
    return m_failed;
}
