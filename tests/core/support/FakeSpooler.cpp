/*
 * Writes shell scripts named after the spooler tools into a temporary folder, and makes that
 * folder the whole PATH until destruction restores the old one and QTemporaryDir removes the
 * folder. Each script finds its folder from $0, logs its arguments to the calls file, and reads
 * control files there that the setters write. ipptool answers a job request with that job's state,
 * and any other request with a list of two held jobs.
 */
#include "support/FakeSpooler.h"

#include <QFile>
#include <QRegularExpression>

// Without lpq the program finds none, since the folder is all of PATH.
FakeSpooler::FakeSpooler(bool withLpq)
    : m_oldPath(qgetenv("PATH"))
{
    m_bin = m_dir.path();
    // lpq numbers its calls by the first missing lpq.called.<n> marker, so answer(n, ...) reaches
    // the n-th call. A hang marker wins over lpq.<n>, which wins over lpq.out; otherwise lpq
    // prints nothing and succeeds.
    if (withLpq)
        script("lpq", "n=1\n"
                      "while [ -e \"$d/lpq.called.$n\" ]; do n=$((n+1)); done\n"
                      ": > \"$d/lpq.called.$n\"\n"
                      "echo \"lpq $*\" >> \"$d/calls\"\n"
                      "echo \"LANG=$LANG HOME=${HOME-unset} USER=${USER-unset} CUPS_SERVER=${CUPS_SERVER-unset}\" "
                      "> \"$d/lpq.env\"\n"
                      "[ -e \"$d/lpq.$n.hang\" ] && exec /bin/sleep 10\n"
                      "if [ -e \"$d/lpq.$n\" ]; then exec /bin/cat \"$d/lpq.$n\"; fi\n"
                      "[ -e \"$d/lpq.out\" ] && exec /bin/cat \"$d/lpq.out\"\n"
                      "exit 0\n");
    // lprm removes the hold and writes canceled as the job state, so a later ipptool reports the
    // job canceled.
    script("lprm", "echo \"lprm $*\" >> \"$d/calls\"\n"
                   "rm -f \"$d/held\"; echo canceled > \"$d/job.state\"\n");
    // The queue named takes jobs, and each job is number 17, unless told otherwise.
    script("lpstat", "echo \"lpstat $*\" >> \"$d/calls\"\n"
                     "[ -e \"$d/lpstat.out\" ] && exec /bin/cat \"$d/lpstat.out\"\n"
                     "echo \"$2 accepting requests since Sat Dec 12 10:00:00 2026\"\n");
    // A job handed over with "-H hold" waits, held, for "-i <id> -H resume".
    script("lp", "echo \"lp $*\" >> \"$d/calls\"\n"
                 "if [ \"$1\" = -i ]; then [ -e \"$d/resume.out\" ] && { /bin/cat \"$d/resume.out\" >&2; exit 1; }\n"
                 "  rm -f \"$d/held\"; exit 0; fi\n"
                 "if [ -e \"$d/lp.out\" ]; then /bin/cat \"$d/lp.out\"; exit 1; fi\n"
                 "case \" $* \" in *\" -H hold \"*) : > \"$d/held\" ;; esac\n"
                 "echo \"request id is LabelWriter-17 (1 file(s))\"\n");
    // Each job completes at once, unless told otherwise. The list of one's
    // unfinished jobs holds held labels of runs that ended, but another
    // user's and one from another machine.
    script("ipptool", "echo \"ipptool $*\" >> \"$d/calls\"\n"
                      "s=$(/bin/cat \"$d/job.state\" 2>/dev/null || echo completed)\n"
                      "[ -e \"$d/held\" ] && s=pending-held\n"
                      "[ \"$s\" = hang ] && exec /bin/sleep 10\n"
                      "a() { printf '<plist><dict><key>Tests</key><array><dict><key>StatusCode</key><string>%s</string>"
                      "<key>ResponseAttributes</key><array><dict><key>attributes-charset</key><string>utf-8</string>"
                      "</dict>%s</array></dict></array></dict></plist>\\n' \"$@\"; }\n"
                      "j() { printf '<dict><key>job-id</key><integer>%s</integer><key>job-name</key><string>%s</string>"
                      "<key>job-state</key><integer>4</integer><key>job-originating-user-name</key><string>%s</string>"
                      "<key>job-originating-host-name</key><string>%s</string></dict>' \"$@\"; }\n"
                      "case $2 in */jobs/*) ;; *) a successful-ok \"$(j 18 'label 2147483647-1' other localhost)"
                      "$(j 19 'label 2147483647-2' \"$(id -un)\" 192.0.2.1)\"; exit ;; esac\n"
                      "case $s in pending-held) n=4 ;; processing) n=5 ;; canceled) n=7 ;; aborted) n=8 ;; completed) n=9 ;;"
                      " *) n=3 ;; esac\n"
                      "a successful-ok \"<dict><key>job-state</key><integer>$n</integer></dict>\"\n");
    // Set only after every script exists. The scripts call cat and sleep by absolute path because
    // PATH holds only this folder.
    qputenv("PATH", m_bin.toLocal8Bit());
}

FakeSpooler::~FakeSpooler()
{
    qputenv("PATH", m_oldPath);
}

void FakeSpooler::answer(int call, const QByteArray &output)
{
    // The empty marker makes that call sleep ten seconds instead of answering.
    if (output == "hang")
        write(QString("lpq.%1.hang").arg(call), "");
    else
        write(QString("lpq.%1").arg(call), output);
}

void FakeSpooler::acceptance(const QByteArray &output)
{
    write("lpstat.out", output);
}

void FakeSpooler::jobState(const QByteArray &state)
{
    // Removing the script leaves no ipptool on PATH; the state file is still written.
    if (state == "no ipptool")
        QFile::remove(m_bin + "/ipptool");
    // ipptool maps pending-held, processing, canceled, aborted and completed to IPP job-state
    // numbers and anything else to 3; while the held marker exists it reports pending-held.
    write("job.state", state);
}

void FakeSpooler::refuseJobs(const QByteArray &output)
{
    // lp prints this and exits 1 before it marks any job held.
    write("lp.out", output);
}

void FakeSpooler::refuseRelease(const QByteArray &output)
{
    // Only lp -i reads this: it prints it on stderr and exits 1, leaving the job held.
    write("resume.out", output);
}

bool FakeSpooler::writeLabelFile(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write("%PDF-1.4 label\n") > 0 && f.flush();
}

QStringList FakeSpooler::calls() const
{
    // A missing log gives an empty list, and empty lines are dropped.
    return read("calls").split('\n', Qt::SkipEmptyParts);
}

int FakeSpooler::lpqCalls() const
{
    return calls().filter(QRegularExpression("^lpq")).size();
}

QString FakeSpooler::lpqEnvironment() const
{
    // lpq overwrites lpq.env on each call, so this holds the last call's values; trimmed drops the
    // trailing newline from echo.
    return read("lpq.env").trimmed();
}

void FakeSpooler::script(const QString &name, const QByteArray &body)
{
    write(name, "#!/bin/sh\nd=${0%/*}\n" + body);
    QFile::setPermissions(m_bin + '/' + name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void FakeSpooler::write(const QString &name, const QByteArray &content)
{
    QFile f(m_bin + '/' + name);
    // Truncation lets a later setter call replace an earlier answer, and a file that cannot be
    // written aborts the test run.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
    else
        qFatal("FakeSpooler: cannot write %s", qPrintable(f.fileName()));
}

QString FakeSpooler::read(const QString &name) const
{
    QFile f(m_bin + '/' + name);
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}
