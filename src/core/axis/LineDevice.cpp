#include "axis/LineDevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The majors of pseudo-terminal slaves (/dev/pts/N).
bool isPseudoTerminal(dev_t rdev)
{
    return major(rdev) >= 136 && major(rdev) <= 143;
}

// The links followed from `name` to the device, each as made: a link made
// anew (the user pointing it elsewhere) differs even when it names the same.
QString linksOf(const QString &name)
{
    QString links;
    QByteArray path = QFile::encodeName(name);
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        char target[PATH_MAX];
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        const ssize_t n = ::readlink(path.constData(), target, sizeof target);
        if (n <= 0 || n >= ssize_t(sizeof target))
            break;
        links += QStringLiteral(" link %1:%2@%3.%4")
                     .arg(qulonglong(st.st_dev))
                     .arg(qulonglong(st.st_ino))
                     .arg(qlonglong(st.st_ctim.tv_sec))
                     .arg(qlonglong(st.st_ctim.tv_nsec));
        const QByteArray next(target, int(n));
        path = next.startsWith('/') ? next : path.left(path.lastIndexOf('/') + 1) + next;
    }
    return links;
}

QString firstLine(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readLine()).trimmed() : QString();
}

// The USB adapter a tty of the kernel's device tree sits on: its interface
// and the adapter above it.
bool usbAdapter(dev_t rdev, LineDevice *device)
{
    const QString tty = QFileInfo(QStringLiteral("/sys/dev/char/%1:%2").arg(major(rdev)).arg(minor(rdev))).canonicalFilePath();
    if (tty.isEmpty())
        return false;
    QString interface;
    QString port = QStringLiteral("0");
    QDir dir(tty);
    while (dir.cdUp() && !dir.isRoot()) {
        if (QFile::exists(dir.filePath(QStringLiteral("port_number"))))
            port = firstLine(dir.filePath(QStringLiteral("port_number")));
        if (QFile::exists(dir.filePath(QStringLiteral("bInterfaceNumber"))))
            interface = dir.dirName();
        if (interface.isEmpty() || !QFile::exists(dir.filePath(QStringLiteral("idVendor"))))
            continue;
        const QString serial = firstLine(dir.filePath(QStringLiteral("serial")));
        const QString within = QStringLiteral(" interface %1 port %2").arg(interface.section(':', 1), port);
        device->kind = LineDevice::UsbAdapter;
        if (serial.isEmpty()) {
            device->id = QStringLiteral("usb at ") + dir.dirName() + within;
            device->text = QStringLiteral("USB adapter in USB port %1").arg(dir.dirName());
        } else {
            device->id = QStringLiteral("usb %1:%2 serial %3")
                             .arg(firstLine(dir.filePath(QStringLiteral("idVendor"))),
                                  firstLine(dir.filePath(QStringLiteral("idProduct"))), serial)
                + within;
            device->text = QStringLiteral("USB adapter with serial number %1").arg(serial);
        }
        return true;
    }
    return false;
}

// A process of another session whose controlling terminal is rdev, with its
// command; 0 when there is none.
pid_t sessionHolding(dev_t rdev, QString *command)
{
    const pid_t own = ::getsid(0);
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return 0;
    pid_t found = 0;
    while (const dirent *entry = ::readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end)
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char text[1024];
        const ssize_t n = ::read(fd, text, sizeof text);
        ::close(fd);
        if (n <= 0)
            continue;
        int session = 0;
        dev_t tty = 0;
        if (!LineDevice::processStat(QByteArray(text, int(n)), &session, &tty, command) || tty == 0 || session == own
            || tty != rdev)
            continue;
        found = pid_t(pid);
        break;
    }
    ::closedir(proc);
    return found;
}

} // namespace

bool LineDevice::processStat(const QByteArray &text, int *session, dev_t *terminal, QString *command)
{
    // "pid (command) state ppid pgrp session tty_nr ...": the command may hold anything.
    const int open = text.indexOf('(');
    const int close = text.lastIndexOf(')');
    unsigned int tty = 0;
    if (open < 0 || close < open || std::sscanf(text.constData() + close + 1, " %*c %*d %*d %d %u", session, &tty) != 2)
        return false;
    *terminal = makedev(major(tty), minor(tty));
    *command = QString::fromLocal8Bit(text.mid(open + 1, close - open - 1));
    return true;
}

LineDevice LineDevice::of(const QString &name, const struct stat &st)
{
    LineDevice device;
    const QString path = QFileInfo(name).canonicalFilePath();
    if (isPseudoTerminal(st.st_rdev)) {
        device.kind = PseudoTerminal;
        device.id = QStringLiteral("pty %1:%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev)) + linksOf(name);
        device.text = QStringLiteral("pseudo-terminal ") + (path.isEmpty() ? name : path);
    } else if (!usbAdapter(st.st_rdev, &device)) {
        device.kind = FixedPort;
        device.id = QStringLiteral("port %1:%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev));
        device.text = QStringLiteral("serial port ") + (path.isEmpty() ? name : path);
    }
    return device;
}

bool LineDevice::takesUp(const LineDevice &now) const
{
    // Nothing known of the device lost: the rules of any open hold alone.
    if (kind == Unknown)
        return true;
    if (kind == PseudoTerminal)
        return now.id != id;
    return now.id == id;
}

QString LineDevice::othersTerminal(const struct stat &st)
{
    // Device nodes of adapters and ports belong to root and a group; a
    // pseudo-terminal belongs to the user of the program that made it.
    QStringList whose;
    if (isPseudoTerminal(st.st_rdev) && st.st_uid != ::geteuid())
        whose << QStringLiteral("a pseudo-terminal of another user (uid %1)").arg(st.st_uid);
    QString command;
    if (const pid_t pid = sessionHolding(st.st_rdev, &command))
        whose << QStringLiteral("the controlling terminal of another session (process %1, %2)").arg(pid).arg(command);
    return whose.join(QStringLiteral(", "));
}
