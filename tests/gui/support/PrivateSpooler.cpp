/*
 * Runs a private CUPS spooler through the demo's queue script and puts the process's CUPS_SERVER
 * back afterwards. The constructor records the old value and starts the spooler. start gives the
 * script a state folder and a label folder, then sets CUPS_SERVER to the address the script
 * prints. The destructor stops the spooler and restores or unsets the variable. tool runs the CUPS
 * command-line programs against this spooler, and jobs and reset are built from its captured
 * output and from the two folders.
 */
#include "support/PrivateSpooler.h"
#include "support/ProcessWait.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace {

QString queueScript()
{
    // The script path is taken from T8A_SOURCE_DIR; when that variable is unset, the path starts
    // at the filesystem root.
    return qEnvironmentVariable("T8A_SOURCE_DIR") + "/scripts/label-queue.sh";
}

} // namespace

PrivateSpooler::PrivateSpooler()
    : m_oldServer(qgetenv("CUPS_SERVER")), m_hadServer(qEnvironmentVariableIsSet("CUPS_SERVER"))
{
    m_started = start();
}

PrivateSpooler::~PrivateSpooler()
{
    stop();
    if (m_hadServer)
        qputenv("CUPS_SERVER", m_oldServer);
    else
        qunsetenv("CUPS_SERVER");
}

bool PrivateSpooler::start()
{
    if (!m_dir.isValid() || !m_state.isValid()) {
        m_reason = "no temporary folder";
        return false;
    }
    QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x7755));  // rwxr-xr-x as the demo's labels
    QProcess p;
    p.start("/bin/sh", {queueScript(), "start", m_state.path(), m_dir.path()});
    // A script that runs past kProcessWaitMs or exits non-zero fails the start; its error text
    // becomes the reason.
    if (!p.waitForFinished(kProcessWaitMs) || p.exitCode() != 0) {
        m_reason = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        if (m_reason.isEmpty())
            m_reason = "the spooler script did not finish";
        return false;
    }
    // The script's standard output is the server address; once it is in the environment, later
    // tools and the process's printing go to this spooler.
    qputenv("CUPS_SERVER", p.readAllStandardOutput().trimmed());
    return true;
}

void PrivateSpooler::stop()
{
    QProcess p;
    p.start("/bin/sh", {queueScript(), "stop", m_state.path()});
    p.waitForFinished(kProcessWaitMs);
}

bool PrivateSpooler::tool(const QString &program, const QStringList &arguments, QString *output) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LANG", "en");
    // Its answers are read in English, whatever the language of the run.
    env.insert("LC_ALL", "C");
    // PRINTER and LPDEST are removed so that a destination in the caller's environment does not
    // choose the queue.
    env.remove("PRINTER");
    env.remove("LPDEST");
    p.setProcessEnvironment(env);
    // Merged channels, so said holds the error text too, for the warning and for the caller.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    const bool done = p.waitForFinished(kProcessWaitMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    const QByteArray said = p.readAll();
    if (!done)  // said, so a failed step of a test's set-up shows its cause
        qWarning() << "spooler tool failed:" << program << arguments << said;
    if (output)
        *output = QString::fromLocal8Bit(said);
    return done;
}

QStringList PrivateSpooler::jobs() const
{
    QString out;
    tool("lpstat", {"-o"}, &out);
    QStringList ids;
    for (const QString &line : out.split('\n', Qt::SkipEmptyParts))
        ids << line.section(QRegularExpression("\\s+"), 0, 0);
    ids.sort();
    return ids;
}

QStringList PrivateSpooler::labels() const
{
    return QDir(m_dir.path()).entryList({"label-*.pdf"}, QDir::Files, QDir::Name);
}

void PrivateSpooler::hold(bool held)
{
    // The hold is simply whether a file named hold exists in the state folder.
    const QString file = m_state.filePath("hold");
    if (held)
        QFile(file).open(QIODevice::WriteOnly);
    else
        QFile::remove(file);
}

bool PrivateSpooler::reset()
{
    // A row that failed may have left it stopped: the next starts it again.
    QString scheduler;
    // When lpstat -r fails or reports anything other than a running scheduler, the spooler is
    // stopped and started afresh; a failed start fails reset.
    if (!tool("lpstat", {"-r"}, &scheduler) || !scheduler.startsWith("scheduler is running")) {
        stop();
        if (!start())
            return false;
    }
    hold(false);
    for (const QString &label : labels())
        QFile::remove(m_dir.filePath(label));
    QString queues;
    tool("lpstat", {"-v"}, &queues);
    // Every job is cancelled and purged; a failure is kept in ok, and the extra queues below are
    // still removed.
    bool ok = tool("cancel", {"-a", "-x"});
    for (const QString &line : queues.split('\n', Qt::SkipEmptyParts)) {
        // For "device for Other: file:/x", section 2 is "Other:" and chopped(1) drops the colon.
        const QString queue = line.section(' ', 2, 2).chopped(1);  // "device for <queue>: <uri>"
        if (queue != "LabelWriter")
            ok = tool("lpadmin", {"-x", queue}) && ok;
    }
    // The default queue is enabled and set to accept jobs again, whatever state an earlier row
    // left it in.
    return tool("cupsenable", {"LabelWriter"}) && tool("cupsaccept", {"LabelWriter"}) && ok;
}
