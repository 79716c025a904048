/*
 * Ends a setsid script's whole process group: a TERM and a bounded wait while it runs, then a
 * KILL.
 */
#include "support/ProcessWait.h"

#include <QProcess>

#include <csignal>

void endSession(QProcess &script, pid_t leader)
{
    if (leader <= 0)
        return;
    if (script.state() != QProcess::NotRunning) {
        ::kill(-leader, SIGTERM);
        script.waitForFinished(kProcessWaitMs);
    }
    ::kill(-leader, SIGKILL);
}
