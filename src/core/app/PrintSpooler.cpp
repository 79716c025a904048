#include "app/PrintSpooler.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QUrl>

#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include "shared/PrivateTempDir.h"

PrintSpooler::PrintSpooler(const QString &destination)
    : destination(destination), queue(queueOf(destination)), spooler(server())
{
    QStringList environment{QStringLiteral("LANG=en")};
    // The painting reaches the spooler the library chose: the tools ask the same one.
    if (!spooler.isEmpty())
        environment << QStringLiteral("CUPS_SERVER=") + spooler;
    // lp finds the options of the instance printed on where the library found the instance.
    if (qEnvironmentVariableIsSet("HOME"))
        environment << QStringLiteral("HOME=") + qEnvironmentVariable("HOME");
    process.setEnvironment(environment);
}

QString PrintSpooler::queueOf(const QString &destination)
{
    return destination.section(QLatin1Char('/'), 0, 0);
}

QString PrintSpooler::server()
{
    // The library the printer list and the painting go through, already
    // loaded by them; its choice is kept for the thread that made it.
    static void *const library = dlopen("libcups.so.2", RTLD_LAZY);
    using Server = const char *(*)();
    using Port = int (*)();
    const auto host = library ? reinterpret_cast<Server>(dlsym(library, "cupsServer")) : nullptr;
    const auto port = library ? reinterpret_cast<Port>(dlsym(library, "ippPort")) : nullptr;
    const QString name = host && port && host() ? QString::fromLocal8Bit(host()) : QString();
    if (name.isEmpty())
        return qEnvironmentVariable("CUPS_SERVER");
    if (name.startsWith(QLatin1Char('/')))
        return name;
    const QString bracketed = name.contains(QLatin1Char(':')) && !name.startsWith(QLatin1Char('['))
                                  ? QLatin1Char('[') + name + QLatin1Char(']')
                                  : name;
    return bracketed + QLatin1Char(':') + QString::number(port());
}

namespace
{
QString serverUri(const QString &server)
{
    QString host = server.isEmpty() ? QStringLiteral("localhost") : server;
    // A local socket is named by its path in place of the host.
    if (host.startsWith(QLatin1Char('/')))
        host = QString::fromLatin1(QUrl::toPercentEncoding(host));
    return QStringLiteral("ipp://") + host + QLatin1Char('/');
}

// The unfinished jobs of the user asking: the spooler tells a job's title
// and origin to its owner only.
const char ownJobsRequest[] = "{\n"
                              "NAME \"Own unfinished jobs\"\n"
                              "OPERATION Get-Jobs\n"
                              "GROUP operation-attributes-tag\n"
                              "ATTR charset attributes-charset utf-8\n"
                              "ATTR language attributes-natural-language en\n"
                              "ATTR uri printer-uri $uri\n"
                              "ATTR name requesting-user-name $user\n"
                              "ATTR boolean my-jobs true\n"
                              "ATTR keyword requested-attributes "
                              "job-id,job-name,job-state,job-originating-user-name,job-originating-host-name,"
                              "time-at-creation\n"
                              "}\n";

// The state of one job.
const char jobStateRequest[] = "{\n"
                               "NAME \"Job state\"\n"
                               "OPERATION Get-Job-Attributes\n"
                               "GROUP operation-attributes-tag\n"
                               "ATTR charset attributes-charset utf-8\n"
                               "ATTR language attributes-natural-language en\n"
                               "ATTR uri job-uri $uri\n"
                               "ATTR name requesting-user-name $user\n"
                               "ATTR keyword requested-attributes job-state\n"
                               "}\n";

// The job states of the printing protocol.
enum { kPending = 3, kHeld = 4, kProcessing = 5, kStopped = 6, kCanceled = 7, kAborted = 8, kCompleted = 9 };

// The one value of that attribute in the group; empty when there is none or more.
QString single(const IppAnswer::Group &group, const char *name)
{
    const QStringList found = IppAnswer::values(group, QLatin1String(name));
    return found.size() == 1 ? found.first() : QString();
}

int positive(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value > 0 ? value : 0;
}

// A whole number of up to 20 digits; 0 when the text is none.
quint64 count(const QString &text)
{
    bool ok = false;
    const quint64 value = text.toULongLong(&ok);
    return ok ? value : 0;
}

// What the kernel tells of a process in one of its files; empty when it
// cannot be read (error says why: ENOENT or ESRCH when no such process runs).
QByteArray processFile(qint64 pid, const char *name, int &error)
{
    const QByteArray path = "/proc/" + QByteArray::number(pid) + '/' + name;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return QByteArray();
    }
    char text[4096];
    ssize_t n;
    do
        n = ::read(fd, text, sizeof text);
    while (n < 0 && errno == EINTR);
    error = n < 0 ? errno : 0;
    ::close(fd);
    return n > 0 ? QByteArray(text, int(n)) : QByteArray();
}

// This boot's id as a title names it.
QByteArray bootId()
{
    const QByteArray id = QSysInfo::bootUniqueId().replace('-', QByteArray()).toLower();
    static const QRegularExpression form(QStringLiteral("\\A[0-9a-f]{32}\\z"));
    return form.match(QString::fromLatin1(id)).hasMatch() ? id : QByteArray();
}

// The number of this process's process-id space ("pid:[4026531836]").
quint64 pidSpace()
{
    char link[64] = {};
    const ssize_t n = ::readlink("/proc/self/ns/pid", link, sizeof link - 1);
    const QByteArray name(link, n > 0 ? int(n) : 0);
    return name.startsWith("pid:[") && name.endsWith(']') ? count(QString::fromLatin1(name.mid(5).chopped(1))) : 0;
}

// When this boot began, seconds since the epoch; 0 when unknown.
qint64 bootTime()
{
    QFile stat(QStringLiteral("/proc/stat"));
    const QByteArray text = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
    const int at = text.indexOf("\nbtime ");
    return at < 0 ? 0 : qint64(count(QString::fromLatin1(text.mid(at + 7, text.indexOf('\n', at + 1) - at - 7))));
}

// The process's start in this process-id space: Ended when no process has
// that id or the one that has is a dead one not yet reaped; Unknown when it
// cannot be read.
enum class Process { Running, Ended, Unknown };
Process processStart(qint64 pid, quint64 &start)
{
    int error = 0;
    const QByteArray stat = processFile(pid, "stat", error).trimmed();
    if (stat.isEmpty())
        return error == ENOENT || error == ESRCH ? Process::Ended : Process::Unknown;
    // The program's name, in parentheses, may hold anything: the fields follow its last one.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return Process::Unknown;
    if (fields.at(0) == "Z" || fields.at(0) == "X")
        return Process::Ended;
    start = count(QString::fromLatin1(fields.at(19)));
    return start > 0 ? Process::Running : Process::Unknown;
}

// The name the spooler knows this process's user by, as ipptool and lp send it.
QString userName()
{
    const passwd *user = ::getpwuid(::getuid());
    return user && user->pw_name ? QString::fromLocal8Bit(user->pw_name) : QString();
}
} // namespace

QString PrintSpooler::jobUri(const QString &server, int jobNumber)
{
    return serverUri(server) + QStringLiteral("jobs/") + QString::number(jobNumber);
}

QString PrintSpooler::queueUri(const QString &server, const QString &queue)
{
    return queue.isEmpty() ? serverUri(server) : serverUri(server) + QStringLiteral("printers/") + queue;
}

PrintSpooler::~PrintSpooler()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(kTimeoutMs);
    }
}

int PrintSpooler::call(const QString &program, const QStringList &arguments, QByteArray *output, int timeoutMs)
{
    process.start(program, arguments, QIODevice::ReadWrite);
    const bool finished = process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit;
    const int code = finished ? process.exitCode() : -1;
    if (output) {
        // Text up to a first NUL byte.
        *output = process.readAllStandardOutput();
        const int nul = output->indexOf('\0');
        if (nul >= 0)
            output->truncate(nul);
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(kTimeoutMs);
    }
    return code;
}

bool PrintSpooler::run(const QString &program, const QStringList &arguments, QString *output, int timeoutMs)
{
    QByteArray data;
    const bool done = call(program, arguments, &data, timeoutMs) == 0;
    if (output)
        *output = QString::fromLocal8Bit(data);
    return done;
}

bool PrintSpooler::ask(const char *request, const QString &uri, IppAnswer &answer)
{
    // The request is written into a folder of this call's own: ipptool reads
    // no file of that name from the working folder, none outlives the call,
    // and no other user can swap it before ipptool reads it.
    PrivateTempDir folder;
    QFile file(folder.filePath(QStringLiteral("request.test")));
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(request) != qint64(qstrlen(request)) ||
        !file.flush())
        return false;
    file.close();
    // ipptool fails a request whose answer it finds malformed, yet writes that answer whole.
    QByteArray xml;
    if (call(QStringLiteral("ipptool"), {QStringLiteral("-X"), uri, file.fileName()}, &xml) < 0)
        return false;
    answer = IppAnswer(xml);
    return answer.answered();
}

QStringList PrintSpooler::queueArgument(const QString &option) const
{
    return queue.isEmpty() ? QStringList() : QStringList{option, queue};
}

bool PrintSpooler::queryQueue(QString &output)
{
    return run(QStringLiteral("lpq"), queueArgument(QStringLiteral("-P")), &output);
}

bool PrintSpooler::queryAcceptance(QString &output)
{
    QStringList arguments{QStringLiteral("-a")};
    if (!queue.isEmpty())
        arguments << queue;
    return run(QStringLiteral("lpstat"), arguments, &output);
}

bool PrintSpooler::submit(const QString &file, const QString &title, QString &jobId, int timeoutMs)
{
    QString answer;
    // The instance printed on, so its options apply.
    const QStringList to = destination.isEmpty() ? QStringList() : QStringList{QStringLiteral("-d"), destination};
    const bool taken = run(QStringLiteral("lp"),
                           to + QStringList{QStringLiteral("-H"), QStringLiteral("hold"), QStringLiteral("-t"), title,
                                           file},
                           &answer, timeoutMs);
    jobId = taken ? requestId(answer) : QString();
    return !jobId.isEmpty();
}

bool PrintSpooler::release(const QString &jobId)
{
    return jobNumber(jobId) > 0 && run(QStringLiteral("lp"),
                                       {QStringLiteral("-i"), jobId, QStringLiteral("-H"), QStringLiteral("resume")},
                                       nullptr);
}

bool PrintSpooler::removeJob(const QString &jobId)
{
    return removeNumber(jobNumber(jobId)) == 0;
}

int PrintSpooler::removeNumber(int number)
{
    if (number <= 0)
        return -1;
    return call(QStringLiteral("lprm"), queueArgument(QStringLiteral("-P")) + QStringList{QString::number(number)},
                nullptr);
}

bool PrintSpooler::ownJobs(QList<Job> &jobs)
{
    IppAnswer answer;
    if (!ask(ownJobsRequest, queueUri(spooler, queue), answer) || !listsJobs(answer))
        return false;
    // Another user's job is never counted, even from a spooler that lists everyone's.
    const QString user = userName();
    jobs.clear();
    for (const Job &job : jobsOf(answer))
        if (!user.isEmpty() && job.user == user)
            jobs << job;
    return true;
}

bool PrintSpooler::removeTitled(const QString &title)
{
    QList<Job> jobs;
    if (!ownJobs(jobs))
        return false;
    bool removed = true;
    for (const Job &job : qAsConst(jobs))
        if (job.titles == QStringList{title})
            removed = removeNumber(job.number) == 0 && removed;
    return removed;
}

bool PrintSpooler::removeEndedRuns()
{
    QList<Job> jobs;
    if (!ownJobs(jobs))
        return false;
    bool removed = true;
    for (const Job &job : qAsConst(jobs)) {
        // Only here is it known whether the run that made a job has ended.
        if (job.state != kHeld || job.titles.size() != 1 || !madeHere(job.origin))
            continue;
        if (runEnded(labelRun(job.titles.first()), job.created))
            removed = removeNumber(job.number) == 0 && removed;
    }
    return removed;
}

bool PrintSpooler::madeHere(const QString &origin) const
{
    // "host:port", "[address]:port" or a socket's path.
    QString host = spooler;
    if (host.startsWith(QLatin1Char('[')))
        host = host.mid(1, host.indexOf(QLatin1Char(']')) - 1);
    else if (host.count(QLatin1Char(':')) == 1)
        host = host.section(QLatin1Char(':'), 0, 0);
    // A spooler of this machine tells its own jobs as made on "localhost"; one
    // elsewhere tells this machine by one of its addresses.
    if (host.isEmpty() || host.startsWith(QLatin1Char('/')) || host == QLatin1String("localhost") ||
        QHostAddress(host).isLoopback())
        return origin == QLatin1String("localhost");
    const QHostAddress address(origin);
    return !address.isNull() && !address.isLoopback() && QNetworkInterface::allAddresses().contains(address);
}

PrintSpooler::Run PrintSpooler::runOf(qint64 pid)
{
    Run run;
    run.boot = bootId();
    run.space = pidSpace();
    run.pid = pid;
    if (processStart(run.pid, run.start) != Process::Running)
        run.start = 0;
    return run;
}

QString PrintSpooler::labelTitle(const Run &run, int press)
{
    return QStringLiteral("label %1-%2-%3-%4-%5")
        .arg(QString::fromLatin1(run.boot))
        .arg(run.space)
        .arg(run.pid)
        .arg(run.start)
        .arg(press);
}

PrintSpooler::Run PrintSpooler::labelRun(const QString &title)
{
    static const QRegularExpression form(QStringLiteral(
        "\\Alabel ([0-9a-f]{32})-([1-9][0-9]{0,19})-([1-9][0-9]{0,9})-([1-9][0-9]{0,19})-[1-9][0-9]{0,9}\\z"));
    const QRegularExpressionMatch m = form.match(title);
    Run run;
    if (!m.hasMatch())
        return run;
    run.space = count(m.captured(2));
    run.start = count(m.captured(4));
    // A number past what the kernel counts names no run.
    const qint64 pid = m.captured(3).toLongLong();
    if (run.space == 0 || run.start == 0 || pid != qint64(pid_t(pid)))
        return Run();
    run.boot = m.captured(1).toLatin1();
    run.pid = pid;
    return run;
}

bool PrintSpooler::runEnded(const Run &run, qint64 madeAt)
{
    if (run.pid <= 0 || run.boot.isEmpty())
        return false;
    // A run of an earlier boot of this machine has ended; a job made since
    // this boot began comes of a run beside this one (a machine of its own
    // that shares the spooler's address).
    if (run.boot != bootId()) {
        const qint64 booted = bootTime();
        return booted > 0 && madeAt > 0 && madeAt < booted;
    }
    // A process id names a process in its own space only.
    if (run.space != pidSpace())
        return false;
    quint64 start = 0;
    switch (processStart(run.pid, start)) {
    case Process::Ended:
        return true;
    case Process::Running:
        // The id was taken by a later process.
        return start != run.start;
    case Process::Unknown:
        break;
    }
    return false;
}

bool PrintSpooler::listsJobs(const IppAnswer &answer)
{
    // ipptool calls the answer a bad request when a value in it is malformed
    // (a title with a line break); the jobs it lists are the spooler's answer.
    return answer.answered() &&
           (answer.status().startsWith(QLatin1String("successful-ok")) || answer.groups().size() > 1);
}

QList<PrintSpooler::Job> PrintSpooler::jobsOf(const IppAnswer &answer)
{
    QList<Job> jobs;
    for (const IppAnswer::Group &group : answer.groups()) {
        Job job;
        job.number = positive(single(group, "job-id"));
        if (job.number <= 0)
            continue;
        job.titles = IppAnswer::values(group, QStringLiteral("job-name"));
        job.state = positive(single(group, "job-state"));
        job.user = single(group, "job-originating-user-name");
        job.origin = single(group, "job-originating-host-name");
        job.created = qint64(count(single(group, "time-at-creation")));
        jobs << job;
    }
    return jobs;
}

bool PrintSpooler::queueReady()
{
    // Without the tool that tells a printed job, no label can count as printed.
    if (QStandardPaths::findExecutable(QStringLiteral("ipptool")).isEmpty())
        return false;
    QString state;
    if (!queryQueue(state) || !isReady(state))
        return false;
    // lpq says nothing of a queue that refuses jobs.
    if (queue.isEmpty())
        return true;
    return queryAcceptance(state) && isAccepting(state, queue);
}

PrintSpooler::JobState PrintSpooler::jobState(const QString &jobId)
{
    const int number = jobNumber(jobId);
    IppAnswer answer;
    // lpq lists only unfinished jobs and lpstat shows an aborted job as a
    // completed one: the job's own state tells them apart.
    if (number <= 0 || !ask(jobStateRequest, jobUri(spooler, number), answer))
        return JobState::Unknown;
    const JobState state = jobStateOf(answer);
    if (state != JobState::Gone)
        return state;
    // "No such job" may come of an address the spooler does not serve: the
    // job has gone only when the list of the user's unfinished jobs lacks it too.
    QList<Job> jobs;
    if (!ownJobs(jobs))
        return JobState::Unknown;
    for (const Job &job : qAsConst(jobs))
        if (job.number == number)
            return JobState::Unknown;
    return JobState::Gone;
}

PrintSpooler::JobState PrintSpooler::awaitJob(const QString &jobId, int delayMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const JobState state = jobState(jobId);
        const qint64 left = delayMs - waited.elapsed();
        if (hasEnded(state) || left <= 0)
            return state;
        QThread::msleep(ulong(qMin<qint64>(left, kPollMs)));
    }
}

PrintSpooler::JobState PrintSpooler::withdraw(const QString &jobId)
{
    const int removal = removeNumber(jobNumber(jobId));
    const JobState state = jobState(jobId);
    // Without a record, a job the removal took leaves no more trace than a
    // printed one: it has gone printed only when lprm found it gone already.
    if (state == JobState::Gone && removal <= 0)
        return JobState::Unknown;
    return state;
}

bool PrintSpooler::hasEnded(JobState state)
{
    return state == JobState::Completed || state == JobState::Ended || state == JobState::Gone;
}

PrintSpooler::JobState PrintSpooler::jobStateOf(const IppAnswer &answer)
{
    if (!answer.answered())
        return JobState::Unknown;
    if (answer.status() == QLatin1String("client-error-not-found"))
        return JobState::Gone;
    if (!answer.status().startsWith(QLatin1String("successful-ok")))
        return JobState::Unknown;
    QStringList states;
    for (const IppAnswer::Group &group : answer.groups())
        states << IppAnswer::values(group, QStringLiteral("job-state"));
    switch (states.size() == 1 ? positive(states.first()) : 0) {
    case kCompleted:
        return JobState::Completed;
    case kCanceled:
    case kAborted:
        return JobState::Ended;
    case kPending:
    case kHeld:
    case kProcessing:
    case kStopped:
        return JobState::Unfinished;
    default:
        return JobState::Unknown;
    }
}

bool PrintSpooler::isReady(const QString &queueState)
{
    const QStringList lines = queueState.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        if (line.contains(QLatin1String("LabelWriter")) && line.contains(QLatin1String("is ready")))
            return true;
    return false;
}

bool PrintSpooler::isAccepting(const QString &acceptance, const QString &queue)
{
    const QString accepting = queue + QLatin1String(" accepting requests");
    const QStringList lines = acceptance.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        if (line.startsWith(accepting))
            return true;
    return false;
}

QString PrintSpooler::requestId(const QString &lpAnswer)
{
    static const QRegularExpression id(QStringLiteral("^request id is (\\S+-[0-9]+) \\("),
                                       QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = id.match(lpAnswer);
    return m.hasMatch() && jobNumber(m.captured(1)) > 0 ? m.captured(1) : QString();
}

int PrintSpooler::jobNumber(const QString &jobId)
{
    const int dash = jobId.lastIndexOf(QLatin1Char('-'));
    if (dash < 0)
        return 0;
    bool ok = false;
    const int number = jobId.mid(dash + 1).toInt(&ok);
    return ok && number > 0 ? number : 0;
}
