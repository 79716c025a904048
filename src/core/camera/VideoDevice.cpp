#include "VideoDevice.h"

#include "camera/VideoIoV4l1.h"
#include "shared/App.h"
#include "shared/SharedStruct.h"

#include <QMutexLocker>
#include <QSettings>

#include <cmath>

#include <linux/videodev2.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace {
QString textOf(const char *chars, size_t capacity)
{
    return QString::fromLatin1(chars, int(strnlen(chars, capacity)));
}
}

CVideoDevice::CVideoDevice(const QString &device, cDemo *, std::shared_ptr<CVideoIo> videoIo)
    : nodeName(device), io(videoIo ? std::move(videoIo) : std::make_shared<CVideoIoV4l1>())
{
    registerLineParamMetaTypes();
    // The still-frame count lives in the machine-wide record.
    setStillCounter(&MachineSettings.frameCounter);
    waitClock.start();
    stallWatch.setInterval(250);
    QObject::connect(&stallWatch, &QTimer::timeout, this, [this] { watchFrameWait(); });

    sensorSets[0].factor = 1.0f;
    sensorSets[0].hue = 0;
    sensorSets[1].factor = 0.5f;
    sensorSets[1].hue = 65535;

    // Never handed to a program this one starts (a viewer would hold the
    // camera after the program ends): the library passes the flag through.
    const int probe = io->open(nodeName, O_RDONLY | O_CLOEXEC);
    if (probe < 0) {
        // Another program holds the camera: it exists all the same.
        valid = errno == EBUSY;
        return;
    }
    video_capability cap{};
    if (io->ioctl(probe, VIDIOCGCAP, &cap) == 0) {
        valid = true;
        maxWidth = cap.maxwidth;
        maxHeight = cap.maxheight;
        minWidth = cap.minwidth;
        minHeight = cap.minheight;
        intfName = textOf(cap.name, sizeof(cap.name));
        v4l2_capability v4l2cap{};
        if (io->ioctl(probe, VIDIOC_QUERYCAP, &v4l2cap) == 0)
            busInfo = textOf(reinterpret_cast<const char *>(v4l2cap.bus_info), sizeof(v4l2cap.bus_info));
    }
    io->close(probe);
    // The nominal frame size, where the camera allows it; no buffers exist yet.
    if (valid && maxWidth >= NominalWidth && maxHeight >= NominalHeight) {
        width = NominalWidth;
        height = NominalHeight;
    }
}

CVideoDevice::~CVideoDevice()
{
    if (openCount > 1)
        qWarning("Warning: CVideoDevice \"%s\" was destroyed when it was in use more than once.",
                 qPrintable(nodeName));
    shutDown();
    quit();
    // The thread works on this object: a read the camera still holds is
    // waited for. The program never destroys its devices (the collector
    // keeps them), so its end does not wait here.
    wait();
}

void CVideoDevice::shutDown()
{
    // Front light off: the measure settings go out with the thread's last
    // read or, without one in progress, with the closing.
    {
        QMutexLocker lock(&mutex);
        if (sensorMode == 1) {
            sensorMode = 0;
            sensorDirty = true;
        }
    }
    StopCapture();
    if (fd >= 0)
        closeNode();
    ResetImagesRGB();
    openCount = 0;
}

bool CVideoDevice::waitForLastRead()
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (!isRunning())
            return true;
        {
            // A camera already out past the bound is not waited for again.
            QMutexLocker lock(&stopLock);
            if (frameWaitSince >= 0 && waitClock.elapsed() - frameWaitSince >= kStallMs)
                return false;
        }
        if (waited.elapsed() >= kStallMs)
            return false;
        if (wait(QDeadlineTimer(10)))
            return true;
    }
}

void CVideoDevice::closeNode()
{
    // The thread's last read sends the pending settings: waited for, bounded.
    waitForLastRead();
    {
        QMutexLocker lock(&mutex);
        images.clear();
        if (readingOpen == openId) {
            // A stalled camera: its read holds the driver's lock, which both
            // unmapping and closing would wait for. The thread in that read
            // closes them when it ends; nothing more goes to that open.
            leftOpen.append({openId, fd, mapBase, mbuf.size > 0 ? mapSize : 0});
        } else {
            sendPendingSettings();
            if (mbuf.size > 0)
                io->munmap(mapBase, size_t(mapSize));
            io->close(fd);
        }
        mbuf.size = 0;
        mapSize = 0;
        mapBase = nullptr;
        frame = nullptr;
        bufferOffsets.clear();
        fd = -1;
        openId = 0;
    }
    emit Closed();
}

void CVideoDevice::setCameraId(int id)
{
    cameraId = id;
    ReadCameraSettings();
}

void CVideoDevice::ReadCameraSettings()
{
    QSettings &s = App::kovraSettings();
    const QString suffix = cameraId == 0 ? QStringLiteral("/") : QStringLiteral("1/");
    const QString cam = QStringLiteral("/camera") + suffix;
    const QString measure = QStringLiteral("/sensorMeasure") + suffix;
    const QString inspection = QStringLiteral("/sensorInspection") + suffix;

    // A factor that is not a finite number ("nan", "inf" in the file) would
    // reach an integer conversion with every position line: none is applied.
    const auto factor = [&s](const QString &key) {
        const float f = s.value(key, 1).toFloat();
        return std::isfinite(f) ? f : 1.0f;
    };
    linearCompensationX = factor(QStringLiteral("/System/linearCompensationX"));
    linearCompensationZ = factor(QStringLiteral("/System/linearCompensationZ"));
    AnalogImage = s.value(cam + "AnalogImage", true).toBool();
    Geometry = s.value(cam + "Geometry", false).toBool();
    // The step walks the contour: 0 would never advance, so it gets the default.
    const int step = s.value(cam + "PointStep", 3).toInt();
    PointStep = step == 0 ? 3 : qBound(1, step, 255);
    MSE = s.value(cam + "MSE", 60).toInt();
    MinLineLenght = s.value(cam + "MinLineLenght", 40).toInt();
    MSEC = s.value(cam + "MSEC", 50).toInt();
    MinCircleLenght = s.value(cam + "MinCircleLenght", 20).toInt();
    XCalibration = s.value(cam + "XCalibration", 0).toFloat();
    ZCalibration = s.value(cam + "ZCalibration", 0).toFloat();
    WhiteLevel = qint16(s.value(cam + "WhiteLevel", 230).toInt());
    BlackLevel = qint16(s.value(cam + "BlackLevel", 25).toInt());

    const QString *groups[2] = {&measure, &inspection};
    for (int i = 0; i < 2; ++i) {
        SensorSet &set = sensorSets[i];
        const QString &g = *groups[i];
        set.Brightness = s.value(g + "Brightness", 10).toInt();
        set.Contrast = s.value(g + "Contrast", 3).toInt();
        set.BiasB = s.value(g + "BiasB", 0).toInt();
        set.BiasR = s.value(g + "BiasR", 0).toInt();
        set.BiasGB = s.value(g + "BiasGB", 0).toInt();
        set.BiasGR = s.value(g + "BiasGR", 0).toInt();
    }
    sensorSets[0].hue = 0;
    sensorSets[0].factor = 1.0f;
    sensorSets[1].hue = 65535;
    sensorSets[1].factor = 0.5f;
}

bool CVideoDevice::buffersHold(int w, int h) const
{
    if (!mapBase || mbuf.size <= 0 || bufferCount < 1 || bufferOffsets.size() != bufferCount)
        return false;
    const qint64 bytes = qint64(w) * qint64(h);
    for (int offset : bufferOffsets) {
        if (offset < 0 || qint64(offset) + bytes > qint64(mbuf.size))
            return false;
    }
    return true;
}

bool CVideoDevice::SetSize(int w, int h)
{
    if (fd < 0 || maxWidth < w || maxHeight < h)
        return false;
    // Every frame is the nominal one; the images wrap the driver's buffers, so
    // each of them must hold a whole frame.
    if (!buffersHold(NominalWidth, NominalHeight)) {
        qWarning("CVideoDevice::SetSize(): the capture buffers do not hold a %d x %d frame.",
                 NominalWidth, NominalHeight);
        return false;
    }
    // Nothing is read here: a frame read on the window's thread would hold
    // it for as long as the camera stalls; the settings go with the first
    // read of the capture.
    GetSize();
    width = NominalWidth;
    height = NominalHeight;
    ResetImagesRGB();
    CreateImagesRGB();
    MCapture(currentBuffer);
    SetSensor();
    emit Resized(QSize(width, height));
    return true;
}

bool CVideoDevice::SetSize(const QSize &size)
{
    return SetSize(size.width(), size.height());
}

QSize CVideoDevice::GetSize()
{
    QMutexLocker lock(&mutex);
    return askSize();
}

QSize CVideoDevice::askSize()
{
    // Not asked behind a frame read: the size stays as it is.
    if (fd >= 0 && !driverFree())
        return QSize(width, height);
    video_window win{};
    if (fd < 0 || io->ioctl(fd, VIDIOCGWIN, &win) < 0) {
        width = 0;
        height = 0;
    } else {
        width = int(win.width);
        height = int(win.height);
    }
    return QSize(width, height);
}

int CVideoDevice::Open(int buffers)
{
    if (openCount++ > 0)
        return 0;
    if (fd >= 0) {
        qWarning("Warning: VideoDevice already opened ?!?!");
        return 0;
    }
    // A thread still in a read of a closed open is not waited for: it
    // finds its open gone when the read ends.
    stopThread();
    const int opened = io->open(nodeName, O_RDONLY | O_CLOEXEC);
    if (opened < 0) {
        const int error = errno;
        // Not open, so not in use either: the next Open tries again.
        --openCount;
        return -error;
    }
    QMutexLocker lock(&mutex);
    fd = opened;
    openId = ++opensMade;
    bufferCount = buffers;
    Init();
    return 0;
}

int CVideoDevice::Close()
{
    if (openCount == 0)
        return 0;
    if (openCount == 1 && fd >= 0) {
        StopCapture();
        closeNode();
    }
    return --openCount;
}

void CVideoDevice::Init()
{
    currentBuffer = 0;
    io->ioctl(fd, VIDIOCGPICT, &picture);
    palette = picture.palette;
    askSize();

    mbuf = video_mbuf{};
    mapSize = 0;
    bufferOffsets.clear();
    if (io->ioctl(fd, VIDIOCGMBUF, &mbuf) < 0) {
        mbuf = video_mbuf{};
        return;
    }
    mbuf.frames = qBound(0, mbuf.frames, VIDEO_MAX_FRAME);
    mapSize = mbuf.size;
    if (bufferCount < 1) {
        bufferCount = mbuf.frames;
    } else if (bufferCount > mbuf.frames) {
        qWarning("CVideoDevice::Init(): there are more buffers requested than MBUF can provide. Limiting buffers.");
        bufferCount = mbuf.frames;
    }
    if (mbuf.size < 1)
        return;
    void *area = io->mmap(size_t(mbuf.size), PROT_READ, MAP_SHARED, fd, 0);
    if (area == MAP_FAILED || !area) {
        qWarning("CVideoDevice::Init(): mmap() failed (%d). Falling back to non-mmap()ed mode.", errno);
        mbuf.size = 0;
        mapBase = nullptr;
        return;
    }
    mapBase = static_cast<uchar *>(area);
    for (int i = 0; i < bufferCount; ++i)
        bufferOffsets.append(mbuf.offsets[i]);
}

void CVideoDevice::ResetImagesRGB()
{
    QMutexLocker lock(&mutex);
    images.clear();
}

void CVideoDevice::CreateImagesRGB()
{
    QMutexLocker lock(&mutex);
    images.clear();
    for (int offset : bufferOffsets)
        images.append(QImage(mapBase + offset, width, height, width, QImage::Format_Indexed8));
}

void CVideoDevice::StartCapture()
{
    {
        QMutexLocker lock(&stopLock);
        if (isRunning() && !leaving) {
            // Stopped while it waited for its frame: it goes on from there.
            stopRequested = false;
            capturing = true;
            stallWatch.start();
            return;
        }
    }
    // Past its last sync: it only has to leave.
    if (isRunning())
        wait();
    {
        QMutexLocker lock(&mutex);
        // Without buffers there is no frame to capture.
        if (images.isEmpty() || images.size() != bufferOffsets.size())
            return;
    }
    MCapture(currentBuffer);
    SetSensor();
    capturing = true;
    {
        QMutexLocker lock(&stopLock);
        stopRequested = false;
        leaving = false;
        frameWaitSince = -1;
    }
    start(QThread::InheritPriority);
    stallWatch.start();
}

bool CVideoDevice::stopThread()
{
    if (!isRunning())
        return true;
    {
        QMutexLocker lock(&stopLock);
        stopRequested = true;
        stopWake.wakeAll();
    }
    // The frame it works on is finished; the frame it waits for is not
    // waited for here.
    for (;;) {
        {
            QMutexLocker lock(&stopLock);
            if (frameWaitSince >= 0)
                return false;
        }
        if (wait(QDeadlineTimer(10)))
            return true;
    }
}

void CVideoDevice::StopCapture()
{
    const bool ran = isRunning();
    stopThread();
    if (capturing) {
        capturing = false;
        // The thread completes its own last capture; without a thread the
        // pending settings go out here, without a frame read.
        if (!ran) {
            QMutexLocker lock(&mutex);
            sendPendingSettings();
        }
    }
}

bool CVideoDevice::pauseOrStop(int ms)
{
    QMutexLocker lock(&stopLock);
    if (!stopRequested && ms > 0)
        stopWake.wait(&stopLock, ulong(ms));
    return stopRequested;
}

int CVideoDevice::MCapture(int buffer)
{
    QMutexLocker lock(&mutex);
    if (mbuf.size == 0)
        return 0;
    if (buffer < 0 || buffer >= bufferOffsets.size())
        return -EINVAL;
    if (!driverFree())
        return -EBUSY;
    video_mmap request{};
    request.frame = unsigned(buffer);
    request.width = width;
    request.height = height;
    request.format = unsigned(palette);
    // Told by the capture loop, once per outage, not once per frame.
    if (io->ioctl(fd, VIDIOCMCAPTURE, &request) < 0)
        return -errno;
    return 0;
}

int CVideoDevice::MSync()
{
    return readFrame(nullptr);
}

int CVideoDevice::readFrame(bool *givenUp)
{
    int descriptor = -1;
    int buffer = 0;
    quint64 reading = 0;
    {
        QMutexLocker lock(&mutex);
        if (mbuf.size == 0)
            return 0;
        // One read at a time: a second would wait in the driver for the first.
        if (!driverFree())
            return -EBUSY;
        descriptor = fd;
        buffer = currentBuffer;
        reading = openId;
        readingOpen = openId;
    }
    // The read holds the driver's lock of this open and nothing the window
    // needs: a camera that stalls holds only the thread that asked.
    const int result = io->ioctl(descriptor, VIDIOCSYNC, &buffer);
    const int error = errno;
    LeftOpen left;
    {
        QMutexLocker lock(&mutex);
        if (readingOpen == reading)
            readingOpen = 0;
        if (reading == openId) {
            if (result < 0)
                return -error;
            sendPendingSettings();
            return 0;
        }
        // Closed while it read: nothing more goes to that open, whatever
        // number the current one has. Its buffers and descriptor were left
        // for this read's end.
        for (int i = 0; i < leftOpen.size(); ++i)
            if (leftOpen.at(i).id == reading)
                left = leftOpen.takeAt(i);
    }
    if (givenUp)
        *givenUp = true;
    if (left.id) {
        if (left.mapSize > 0)
            io->munmap(left.map, size_t(left.mapSize));
        io->close(left.fd);
    }
    return -EBADF;
}

bool CVideoDevice::driverFree() const
{
    return fd >= 0 && readingOpen != openId;
}

void CVideoDevice::sendPendingSettings()
{
    if (!sensorDirty || !driverFree())
        return;
    const SensorSet &set = sensorSets[sensorMode ? 1 : 0];
    picture.colour = quint16((set.BiasB << 8) | set.BiasR);
    picture.whiteness = quint16((set.BiasGB << 8) | set.BiasGR);
    picture.brightness = quint16(int(float(set.Brightness) * set.factor));
    picture.contrast = quint16(set.Contrast);
    picture.hue = quint16(set.hue);
    // This sensor takes a brightness of 0 as "unchanged".
    if (intfName.contains(QLatin1String("MT9M001")) && picture.brightness == 0)
        picture.brightness = 1;
    io->ioctl(fd, VIDIOCSPICT, &picture);
    sensorDirty = false;
}

bool CVideoDevice::SetSensor()
{
    QMutexLocker lock(&mutex);
    sensorDirty = true;
    return true;
}

void CVideoDevice::setMeasureMode()
{
    QMutexLocker lock(&mutex);
    sensorMode = 0;
    sensorDirty = true;
}

void CVideoDevice::setInspectionMode()
{
    QMutexLocker lock(&mutex);
    sensorMode = 1;
    sensorSets[0].hue = 0;
    sensorDirty = true;
}

void CVideoDevice::setPotLight(float value)
{
    QMutexLocker lock(&mutex);
    sensorSets[sensorMode ? 1 : 0].factor = value;
    sensorDirty = true;
}

void CVideoDevice::setStreamPalette(const QVector<uint> &table)
{
    QMutexLocker lock(&mutex);
    streamPalette = table;
}

QImage CVideoDevice::GetRGB(int back) const
{
    QMutexLocker lock(&mutex);
    if (bufferCount < 1 || images.size() != bufferCount)
        return QImage();
    const int index = ((currentBuffer - back) % bufferCount + bufferCount) % bufferCount;
    return images.at(index);
}

namespace {
QVector<QRgb> greyColorTable()
{
    QVector<QRgb> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = qRgb(i, i, i);
    return table;
}
}

QImage CVideoDevice::GetWindowCopy() const
{
    QMutexLocker lock(&mutex);
    return windowCopy;
}

void CVideoDevice::setMeasureLines(bool on)
{
    measureLines = on;
    inPositionMode = !on;
}

bool CVideoDevice::TryPalette(int pal, int depth)
{
    picture.palette = quint16(pal);
    picture.depth = quint16(depth);
    if (io->ioctl(fd, VIDIOCSPICT, &picture) < 0)
        return false;
    if (io->ioctl(fd, VIDIOCGPICT, &picture) < 0)
        return false;
    return picture.palette == pal;
}

bool CVideoDevice::SetPalette()
{
    QMutexLocker lock(&mutex);
    if (!driverFree())
        return false;
    if (TryPalette(VIDEO_PALETTE_GREY, 8))
        palette = VIDEO_PALETTE_GREY;
    else if (TryPalette(VIDEO_PALETTE_RGB32, 32))
        palette = VIDEO_PALETTE_RGB32;
    else if (TryPalette(VIDEO_PALETTE_RGB24, 24))
        palette = VIDEO_PALETTE_RGB24;
    else
        palette = 0;
    return palette != 0;
}

bool CVideoDevice::SetBrightness(int value)
{
    if (fd < 0)
        return false;
    QMutexLocker lock(&mutex);
    picture.brightness = quint16(value);
    sensorDirty = true;
    return true;
}

bool CVideoDevice::SetHue(int value)
{
    if (fd < 0)
        return false;
    QMutexLocker lock(&mutex);
    picture.hue = quint16(value);
    sensorDirty = true;
    return true;
}

bool CVideoDevice::SetColour(int value)
{
    if (fd < 0)
        return false;
    QMutexLocker lock(&mutex);
    picture.colour = quint16(value);
    sensorDirty = true;
    return true;
}

bool CVideoDevice::SetContrast(int)
{
    if (fd < 0)
        return false;
    QMutexLocker lock(&mutex);
    sensorDirty = true;
    return true;
}

bool CVideoDevice::SetWhiteness(int)
{
    if (fd < 0)
        return false;
    QMutexLocker lock(&mutex);
    sensorDirty = true;
    return true;
}

int CVideoDevice::GetHue()
{
    capturing = false;
    MSync();
    {
        QMutexLocker lock(&mutex);
        if (driverFree())
            io->ioctl(fd, VIDIOCGPICT, &picture);
    }
    capturing = true;
    return picture.hue;
}

void CVideoDevice::shutDownFrontLight()
{
    QMutexLocker lock(&mutex);
    sensorMode = 0;
    picture.hue = 0;
    if (driverFree())
        io->ioctl(fd, VIDIOCSPICT, &picture);
}

int CVideoDevice::windowPixel(int x, int y) const
{
    const int fx = x + WindowLeft;
    const int fy = y + WindowTop;
    if (!frame || fx < 0 || fy < 0 || fx >= frameWidth || fy >= frameHeight)
        return 255;
    return frame[size_t(fy) * size_t(frameWidth) + size_t(fx)];
}

void CVideoDevice::run()
{
    fpsClock.start();
    fpsFrames = 0;
    const int pauseMs = intfName == QLatin1String("Camchip MT9M001") ? 30 : 50;
    for (;;) {
        {
            QMutexLocker lock(&stopLock);
            frameWaitSince = waitClock.elapsed();
        }
        bool givenUp = false;
        const int synced = readFrame(&givenUp);
        // Held while the thread works on what the sync brought; free while it waits.
        QMutexLocker work(&searchLock);
        {
            // A stop asked meanwhile ends the thread here, with no capture
            // left queued and the pending settings sent.
            QMutexLocker lock(&stopLock);
            frameWaitSince = -1;
            if (stopRequested) {
                leaving = true;
                break;
            }
        }
        // Its open was closed while it read, and the capture started again
        // on a new one: the next read is on that.
        if (givenUp)
            continue;

        int buffer;
        {
            QMutexLocker lock(&mutex);
            if (images.isEmpty() || images.size() != bufferOffsets.size() || !mapBase) {
                QMutexLocker stop(&stopLock);
                leaving = true;
                break;
            }
            buffer = currentBuffer;
        }
        const int queued = MCapture((buffer + 1) % bufferOffsets.size());
        if (synced < 0 || queued < 0) {
            // The buffer holds no new frame (or the next one will not come):
            // nothing is measured on it and nothing counted. The loop goes on
            // over the buffers, so a device that delivers again is taken up.
            missedFrame(synced < 0 ? -synced : -queued);
            {
                QMutexLocker lock(&mutex);
                currentBuffer = (buffer + 1) % bufferOffsets.size();
            }
            // A stop asked is taken after the sync of the capture queued.
            pauseOrStop(pauseMs);
            continue;
        }

        {
            QMutexLocker lock(&mutex);
            if (images.isEmpty() || images.size() != bufferOffsets.size() || !mapBase) {
                QMutexLocker stop(&stopLock);
                leaving = true;
                break;
            }
            QImage &image = images[buffer];
            if (image.colorTable() != streamPalette) {
                // A fresh image over the same buffer: changing the table of an
                // image that someone else still shares would copy its pixels
                // and leave the buffer.
                appliedColorTable = streamPalette;
                QImage fresh(mapBase + bufferOffsets.at(buffer), image.width(), image.height(),
                             image.bytesPerLine(), QImage::Format_Indexed8);
                fresh.setColorTable(appliedColorTable);
                image = fresh;
            }
            frameWidth = image.width();
            frameHeight = image.height();
            frame = mapBase + bufferOffsets.at(buffer);
        }

        processFrame(frame, frameWidth, frameHeight);
        if (!delivering.exchange(true))
            emit deliveryChanged(true);

        ++fpsFrames;
        const qint64 elapsed = fpsClock.elapsed();
        if (elapsed > 0)
            fps = float(fpsFrames * 1000.0 / double(elapsed));

        {
            QMutexLocker lock(&mutex);
            // The view shows this frame with its measures: copy it while the
            // buffer is still ours (it is queued again on the next turn).
            if (buffer < images.size()) {
                windowCopy = images.at(buffer).copy(WindowLeft, WindowTop, WindowSize, WindowSize);
                // Before any stream palette is set the frame has no colour
                // table, and drawing such an image reads outside it: show grey.
                if (windowCopy.colorCount() == 0)
                    windowCopy.setColorTable(greyColorTable());
            }
            currentBuffer = (buffer + 1) % bufferOffsets.size();
        }
        emit Notify();

        pauseOrStop(pauseMs);
    }
}

void CVideoDevice::missedFrame(int error)
{
    if (!delivering.exchange(false))
        return;
    noFrame();
    tellOutage(strerror(error));
}

void CVideoDevice::watchFrameWait()
{
    if (!isRunning()) {
        stallWatch.stop();
        return;
    }
    // Not taken: the thread works on a frame, so it is not held in its wait.
    if (!searchLock.tryLock())
        return;
    bool stalled = false;
    {
        QMutexLocker lock(&stopLock);
        stalled = frameWaitSince >= 0 && waitClock.elapsed() - frameWaitSince >= kStallMs
                  && delivering.exchange(false);
    }
    // The thread takes the search again only through searchLock: its state
    // is withdrawn here as a failed sync withdraws it.
    if (stalled)
        noFrame();
    searchLock.unlock();
    if (stalled)
        tellOutage("none for 2 s");
}

void CVideoDevice::tellOutage(const char *why)
{
    qWarning("Camera %s delivers no frame (%s): its edges are withdrawn until it delivers again.",
             qPrintable(nodeName), why);
    emit deliveryChanged(false);
    // The views drop what they drew of the last frame.
    emit Notify();
}

bool CVideoDevice::delivers() const
{
    if (!delivering.load())
        return false;
    // A stall counts before it is told: a window held in a wait for a still
    // image takes no value of the frame before it.
    QMutexLocker lock(&stopLock);
    return frameWaitSince < 0 || waitClock.elapsed() - frameWaitSince < kStallMs;
}

void CVideoDevice::processFrame(const uchar *data, int w, int h)
{
    {
        QMutexLocker lock(&mutex);
        if (axisSet) {
            posX = axisX;
            posZ = axisZ;
            machineAxes = handedAxes;
        }
    }
    CEdgeSearch::processFrame(data, w, h);
}

void CVideoDevice::setAxisPosition(float x, float z, const CameraAxes &axes)
{
    QMutexLocker lock(&mutex);
    axisSet = true;
    axisX = x;
    axisZ = z;
    handedAxes = axes;
}

QPointF CVideoDevice::axisPosition() const
{
    QMutexLocker lock(&mutex);
    return axisSet ? QPointF(axisX, axisZ) : QPointF(posX, posZ);
}

bool CVideoDevice::hasAxisPosition() const
{
    QMutexLocker lock(&mutex);
    return axisSet;
}

void CVideoDevice::foundLines(const QVector<sLineParam> &found)
{
    emit sigFoundLines(found);
}

void CVideoDevice::foundCircle(QPoint centre, int radius)
{
    emit sigFoundCircle(centre, radius);
}

void CVideoDevice::axisInPosition(int axis, bool inPosition)
{
    if (axis == 0)
        emit XAxisInPos(inPosition);
    else
        emit ZAxisInPos(inPosition);
}

// The camera fields the axis readouts combine, read in one go.
AxisCamera::View CVideoDevice::axisView() const
{
    AxisCamera::View v;
    const CVideoDevice &cam = *this;
    v.measureLines = cam.measureLines;
    v.autoAngle = cam.autoAngle;
    v.cameraAngle = cam.cameraAngle;
    v.xCalibration = cam.XCalibration;
    // A camera that delivers nothing hands no edge on, not even a held one.
    if (!delivers())
        return v;

    // Everything the camera found comes from one frame.
    const EdgeResult r = cam.result();
    v.frozen = r.frozen;
    const int order[4] = {EXT_MIN_X, EXT_MAX_X, EXT_MIN_Y, EXT_MAX_Y};
    for (int i = 0; i < 4; ++i) {
        const int e = order[i];
        v.liveValid[i] = r.valid[e];
        v.live[i] = r.mm[e];
        v.heldValid[i] = !(r.frozenPoint[e].x == 0 && r.frozenPoint[e].y == 0);
        v.held[i] = r.frozenMm[e];
    }
    v.circleX = r.circle.x;
    v.circleY = r.circle.y;
    v.circleRadius = r.circle.radius;
    v.crossingX = r.intersection.x();
    v.crossingY = r.intersection.y();
    v.crossingOnAxis = r.crossingOnAxis;
    return v;
}

float CVideoDevice::compensationX() const
{
    return linearCompensationX;
}

float CVideoDevice::compensationZ() const
{
    return linearCompensationZ;
}
