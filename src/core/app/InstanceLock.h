#pragma once

#include <QCoreApplication>
#include <QString>

// Keeps a second copy of the program from running in the same working
// directory. The lock is one the kernel holds on the lock file for the life
// of this object's process, whatever way the process ends: a lock file left
// behind (a crash, a power cut, a folder copied from another panel or
// restored from a backup) keeps nobody out, and the programs the process
// starts (spooler, PDF viewer) never inherit it. The file names the holder:
// its process id on the first line, its program name on the second. Only a
// regular file of its own is taken: a link, or a file with other names, is
// never opened for writing, and the file is one only its user may open.
class InstanceLock
{
    Q_DECLARE_TR_FUNCTIONS(InstanceLock)

public:
    enum Result {
        Acquired,     // this process holds the lock now
        HeldByOther,  // another running process holds it
        Unavailable   // the lock file cannot be made or locked (errorString says why)
    };

    explicit InstanceLock(const QString &fileName = QStringLiteral("./T8A_M.lock"));
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    Result acquire();
    bool isHeld() const { return m_fd >= 0; }
    QString fileName() const { return m_fileName; }
    // Why the last acquire() ended Unavailable, in the system's words.
    QString errorString() const { return m_error; }

private:
    Result unavailable(const QString &why);

    QString m_fileName;
    QString m_error;
    int m_fd = -1;
};
