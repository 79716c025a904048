#include "app/InstanceLock.h"

#include <QFile>
#include <QtGlobal>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The file name of the running executable, as /proc shows it to a reader of
// the lock file ("name (deleted)" once the file was replaced on disk).
QByteArray programName()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return QByteArray();
    QByteArray name(path, int(n));
    const QByteArray deleted(" (deleted)");
    if (name.endsWith(deleted))
        name.chop(deleted.size());
    return name.mid(name.lastIndexOf('/') + 1);
}

// The descriptor still names the file at that path: a holder that ended
// removes the file, and a lock taken on the removed one keeps nobody out. A
// link put there since names another file.
bool stillNamed(int fd, const QByteArray &path)
{
    struct stat held, named;
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 && held.st_dev == named.st_dev
        && held.st_ino == named.st_ino;
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool writeAll(int fd, const QByteArray &text)
{
    if (::ftruncate(fd, 0) != 0)
        return false;
    qint64 done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pwrite(fd, text.constData() + done, size_t(text.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return ::fdatasync(fd) == 0;
}

// The lines the file holds for this process: its id, its program name, its
// host name, the machine's and the boot's ids.
QByteArray holderText()
{
    return QByteArray::number(qint64(::getpid())) + '\n' + programName() + '\n' + QSysInfo::machineHostName().toUtf8()
        + '\n' + QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() + '\n';
}
}

InstanceLock::InstanceLock(const QString &fileName)
    : m_fileName(fileName)
{
}

InstanceLock::~InstanceLock()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so no start in between takes the old file.
    if (stillNamed(m_fd, QFile::encodeName(m_fileName)))
        ::unlink(QFile::encodeName(m_fileName).constData());
    ::close(m_fd);
}

InstanceLock::Result InstanceLock::unavailable(const QString &why)
{
    m_error = why;
    return Unavailable;
}

InstanceLock::Result InstanceLock::acquire()
{
    if (m_fd >= 0)
        return Acquired;
    m_error.clear();
    const QByteArray path = QFile::encodeName(m_fileName);
    // A few rounds at most: each one lost only to a holder that ended meanwhile.
    for (int round = 0; round < 8; ++round) {
        // Close-on-exec: a program started from here never holds the lock.
        // A link is not followed: the file it leads to, anywhere, would be
        // emptied and written. A pipe or a terminal put there neither blocks
        // the start nor becomes its terminal.
        const int fd =
            ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
        if (fd < 0) {
            const int error = errno;
            struct stat named;
            if (error == ELOOP && ::lstat(path.constData(), &named) == 0 && S_ISLNK(named.st_mode))
                return unavailable(tr("a symbolic link, not a file of its own"));
            return unavailable(systemReason(error));
        }
        // Only a file of its own is written: another name of it may be any
        // file the program's user can write.
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_nlink > 1) {
            ::close(fd);
            return unavailable(S_ISREG(opened.st_mode) ? tr("a file with other names too") : tr("not a regular file"));
        }
        // A lock of the open file itself (not of the process, as F_SETLK
        // is): no other close of the file in this process ends it.
        int r;
        do {
            r = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (r != 0 && errno == EINTR);
        if (r != 0) {
            const int error = errno;
            ::close(fd);
            return error == EWOULDBLOCK ? HeldByOther : unavailable(systemReason(error));
        }
        if (!stillNamed(fd, path)) {
            ::close(fd);
            continue;
        }
        // A lock file another user may open is one whose lock they may hold,
        // keeping every later start out: one left so by an older copy is
        // made this user's alone.
        if ((opened.st_mode & 077) != 0 && opened.st_uid == ::geteuid())
            ::fchmod(fd, 0600);
        // What a holder left in the file names nobody now: this process.
        // The lock holds whether or not the disk takes the lines.
        if (!writeAll(fd, holderText()))
            qWarning("InstanceLock: the lock file does not name this process");
        m_fd = fd;
        return Acquired;
    }
    return HeldByOther;
}
