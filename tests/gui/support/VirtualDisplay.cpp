#include "support/VirtualDisplay.h"
#include "support/ProcessWait.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

VirtualDisplay::VirtualDisplay()
{
    int ready[2];
    if (pipe(ready) != 0) {
        why = QStringLiteral("no pipe: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return;
    }
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        why = QStringLiteral("no fork: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        close(ready[0]);
        close(ready[1]);
        return;
    }
    if (child == 0) {
        // Gone with the test, even one killed by its time limit.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(1);
        close(ready[0]);
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        char fd[16];
        snprintf(fd, sizeof fd, "%d", ready[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd, "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset",
               static_cast<char *>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    QByteArray number;
    pollfd p{ready[0], POLLIN, 0};
    // The server says its display number once it takes clients.
    while (!number.endsWith('\n') && poll(&p, 1, kProcessWaitMs) > 0) {
        char c;
        if (read(ready[0], &c, 1) != 1)
            break;
        number += c;
    }
    close(ready[0]);
    if (!number.endsWith('\n')) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        why = QStringLiteral("Xvfb did not start (is it installed? scripts/install-deps.sh)");
        return;
    }
    server = child;
    const QByteArray display = ':' + number.trimmed();
    setenv("DISPLAY", display.constData(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The program draws without GL. The platform's GL integration would load
    // the X server's software GL driver, which on some processors keeps
    // memory that the leak check then finds in a module already unloaded.
    setenv("QT_XCB_GL_INTEGRATION", "none", 1);
}

VirtualDisplay::~VirtualDisplay()
{
    if (server <= 0)
        return;
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
}
