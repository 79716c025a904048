#include "support/LockHolder.h"
#include "support/ProcessWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdio>

#include "app/InstanceLock.h"

int holdLockWhenAsked(int argc, char *argv[])
{
    const QByteArray holdIn = qgetenv("T8A_HOLD_LOCK_IN");
    if (holdIn.isEmpty())
        return -1;
    QCoreApplication app(argc, argv);
    QDir::setCurrent(QString::fromLocal8Bit(holdIn));
    InstanceLock lock;
    if (lock.acquire() != InstanceLock::Acquired)
        return 1;
    // The holder's own process reading the file (a copy of the folder, say)
    // must not end its lock, as a close ends a lock of the process's.
    {
        QFile own(QStringLiteral("T8A_M.lock"));
        if (!own.open(QIODevice::ReadOnly) || own.readAll().isEmpty())
            return 3;
    }
    // A program started from the holder (as the spooler or the PDF viewer
    // is), left running: its id follows the word.
    qint64 child = 0;
    if (!qgetenv("T8A_HOLD_LOCK_CHILD").isEmpty()) {
        QProcess p;
        p.setProgram(QStringLiteral("sleep"));
        p.setArguments({QStringLiteral("60")});
        p.setStandardInputFile(QProcess::nullDevice());
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        if (!p.startDetached(&child))
            return 2;
    }
    if (child > 0)
        std::printf("locked %lld\n", (long long)child);
    else
        std::printf("locked\n");
    std::fflush(stdout);
    char buffer[64];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
    return 0;
}

bool startLockHolder(QProcess &p, const QString &folder, qint64 *child)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("T8A_HOLD_LOCK_IN"), folder);
    if (child)
        env.insert(QStringLiteral("T8A_HOLD_LOCK_CHILD"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), QStringList());
    if (!p.waitForStarted(kProcessWaitMs) || !p.waitForReadyRead(kProcessWaitMs))
        return false;
    const QList<QByteArray> words = p.readLine().trimmed().split(' ');
    if (child)
        *child = words.value(1).toLongLong();
    return words.first() == "locked" && (!child || *child > 0);
}
