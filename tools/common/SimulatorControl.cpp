/*
 * Opens and finds the local-socket control channel of a simulator process. Both
 * `listenAsSimulator` and `connectToSimulator` resolve a name with `channelPath` and refuse a path
 * too long for a socket address before touching the socket. The listening side takes over a
 * leftover file only when nothing answers on it and it is a socket. The connecting side, given no
 * name, tries the current folder's socket and then the demo folder beside the executable's folder,
 * and reports each failure on standard error under the program's name.
 */
#include "SimulatorControl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <cstdio>
#include <sys/stat.h>
#include <sys/un.h>

namespace {

// With program "axb-sim": an empty name gives "<current dir>/axb-sim.socket", "run/a.sock"
// resolves against the current directory, and "sim1" gives "<temp dir>/sim1".
QString channelPath(const QString &name, const char *program)
{
    if (name.isEmpty())
        return QDir::current().absoluteFilePath(QString::fromLatin1(program) + QStringLiteral(".socket"));
    if (name.contains(QLatin1Char('/')))
        return QFileInfo(name).absoluteFilePath();
    return QDir(QDir::tempPath()).absoluteFilePath(name);
}

// A longer path would not be the one asked for: refuse it rather than meet
// whatever the socket layer makes of it.
bool fitsSocket(const QString &path, const char *program)
{
    // One byte of `sun_path` is kept for the terminating null, and the length is counted in
    // encoded file-name bytes, not characters.
    const int limit = int(sizeof(sockaddr_un::sun_path)) - 1;
    if (QFile::encodeName(path).size() <= limit)
        return true;
    std::fprintf(stderr, "%s: the socket path %s is longer than the %d bytes a socket path may have; use a folder "
                 "with a shorter path or a shorter --name\n", program, qPrintable(path), limit);
    return false;
}

bool connectTo(QLocalSocket &socket, const QString &path)
{
    socket.connectToServer(path);
    // Waits up to 2 seconds and returns false on a timeout or a refusal alike.
    return socket.waitForConnected(2000);
}

} // namespace

bool listenAsSimulator(QLocalServer &server, const QString &name, const char *program)
{
    const QString path = channelPath(name, program);
    if (!fitsSocket(path, program))
        return false;
    // Only an address already in use is worth probing. Any other listen error falls through to the
    // report below.
    if (!server.listen(path) && server.serverError() == QAbstractSocket::AddressInUseError) {
        QLocalSocket holder;
        // A socket that accepts a connection belongs to a live simulator.
        if (connectTo(holder, path)) {
            std::fprintf(stderr, "%s: a simulator already runs on %s; start this one in another folder or give it "
                         "another --name\n", program, qPrintable(path));
            return false;
        }
        // Only an ended simulator's socket is cleared, never a file of another kind.
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode)) {
            QLocalServer::removeServer(path);
            // If this retry fails, `isListening` stays false and the error printed below is the
            // retry's own.
            server.listen(path);
        }
    }
    if (server.isListening())
        return true;
    std::fprintf(stderr, "%s: cannot open %s: %s\n", program, qPrintable(path), qPrintable(server.errorString()));
    return false;
}

bool connectToSimulator(QLocalSocket &socket, const QString &name, const char *program)
{
    if (!name.isEmpty()) {
        const QString path = channelPath(name, program);
        if (!fitsSocket(path, program))
            return false;
        if (connectTo(socket, path))
            return true;
        std::fprintf(stderr, "%s: no simulator runs on %s\n", program, qPrintable(path));
        return false;
    }
    const QString file = QString::fromLatin1(program) + QStringLiteral(".socket");
    const QDir here = QDir::current();
    const QString own = here.absoluteFilePath(file);
    // A live simulator in this folder wins even when the demo's also runs.
    if (connectTo(socket, own))
        return true;
    // A folder a simulator ran in (its socket file, even one it left, or the
    // log a demo keeps of it) is that simulator's: a command run there goes
    // to no other demo.
    if (QFileInfo(own).exists() || QFileInfo(own).isSymLink()
        || QFileInfo::exists(here.absoluteFilePath(QString::fromLatin1(program) + QStringLiteral(".out")))) {
        std::fprintf(stderr, "%s: no simulator runs on %s\n", program, qPrintable(own));
        return false;
    }
    // For example, an application folder build-demo/tools gives build-demo/demo after `cleanPath`.
    const QString demo = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../demo"));
    const QString demoPath = QDir(demo).absoluteFilePath(file);
    // Equal paths mean the demo folder is the current one, already tried above, so it is not
    // connected to twice.
    if (demoPath != own && connectTo(socket, demoPath)) {
        std::fprintf(stderr, "%s: no simulator runs in this folder: reached the demo's in %s\n", program,
                     qPrintable(demo));
        return true;
    }
    std::fprintf(stderr, "%s: no simulator runs on %s or %s; run this in the folder a simulator was started in, or "
                 "give its socket file with --name\n", program, qPrintable(own), qPrintable(demoPath));
    return false;
}
