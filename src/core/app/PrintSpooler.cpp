#include "app/PrintSpooler.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <dlfcn.h>

PrintSpooler::PrintSpooler(const QString &queue) : queue(queue), spooler(server())
{
    QStringList environment{QStringLiteral("LANG=en")};
    // The painting reaches the spooler the library chose: the tools ask the same one.
    if (!spooler.isEmpty())
        environment << QStringLiteral("CUPS_SERVER=") + spooler;
    process.setEnvironment(environment);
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

// The unfinished jobs of the user asking, by number and title: the spooler
// tells a job's title to its owner only.
const char ownJobsRequest[] = "{\n"
                              "NAME \"Own unfinished jobs\"\n"
                              "OPERATION Get-Jobs\n"
                              "GROUP operation-attributes-tag\n"
                              "ATTR charset attributes-charset utf-8\n"
                              "ATTR language attributes-natural-language en\n"
                              "ATTR uri printer-uri $uri\n"
                              "ATTR name requesting-user-name $user\n"
                              "ATTR boolean my-jobs true\n"
                              "ATTR keyword requested-attributes job-id,job-name\n"
                              "STATUS successful-ok\n"
                              "DISPLAY job-id\n"
                              "DISPLAY job-name\n"
                              "}\n";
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

bool PrintSpooler::run(const QString &program, const QStringList &arguments, QString *output, int timeoutMs)
{
    process.start(program, arguments, QIODevice::ReadWrite);
    const bool finished = process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit &&
                          process.exitCode() == 0;
    if (output) {
        // Text up to a first NUL byte.
        QByteArray data = process.readAllStandardOutput();
        const int nul = data.indexOf('\0');
        if (nul >= 0)
            data.truncate(nul);
        *output = QString::fromLocal8Bit(data);
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(kTimeoutMs);
    }
    return finished;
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
    const bool taken = run(QStringLiteral("lp"),
                           queueArgument(QStringLiteral("-d")) +
                               QStringList{QStringLiteral("-H"), QStringLiteral("hold"), QStringLiteral("-t"), title,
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
    return removeNumber(jobNumber(jobId));
}

bool PrintSpooler::removeNumber(int number)
{
    if (number <= 0)
        return false;
    return run(QStringLiteral("lprm"), queueArgument(QStringLiteral("-P")) + QStringList{QString::number(number)},
               nullptr);
}

bool PrintSpooler::removeTitled(const QString &title)
{
    // The request lives only while it is asked: no file of it outlives the call.
    QString list;
    {
        QTemporaryDir folder;
        QFile request(folder.filePath(QStringLiteral("own-jobs.test")));
        if (!folder.isValid() || !request.open(QIODevice::WriteOnly) ||
            request.write(ownJobsRequest) != qint64(sizeof ownJobsRequest - 1) || !request.flush())
            return false;
        request.close();
        if (!run(QStringLiteral("ipptool"), {QStringLiteral("-c"), queueUri(spooler, queue), request.fileName()},
                 &list))
            return false;
    }
    bool removed = true;
    for (const int number : jobsTitled(list, title))
        removed = removeNumber(number) && removed;
    return removed;
}

QList<int> PrintSpooler::jobsTitled(const QString &list, const QString &title)
{
    static const QRegularExpression row(QStringLiteral("^([0-9]{1,9}),(.*)$"));
    QList<int> numbers;
    const QStringList lines = list.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QRegularExpressionMatch m = row.match(line);
        const int number = m.hasMatch() ? m.captured(1).toInt() : 0;
        if (number > 0 && m.captured(2) == title)
            numbers << number;
    }
    return numbers;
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
    if (number <= 0)
        return JobState::Unknown;
    // lpq lists only unfinished jobs and lpstat shows an aborted job as a
    // completed one: the job's own state tells them apart.
    QString answer;
    run(QStringLiteral("ipptool"),
        {QStringLiteral("-tv"), jobUri(spooler, number), QStringLiteral("get-job-attributes.test")}, &answer);
    return jobStateOf(answer);
}

PrintSpooler::JobState PrintSpooler::awaitJob(const QString &jobId, int delayMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const JobState state = jobState(jobId);
        const qint64 left = delayMs - waited.elapsed();
        if (state == JobState::Completed || state == JobState::Ended || left <= 0)
            return state;
        QThread::msleep(ulong(qMin<qint64>(left, kPollMs)));
    }
}

PrintSpooler::JobState PrintSpooler::jobStateOf(const QString &answer)
{
    static const QRegularExpression line(QStringLiteral("^\\s*job-state \\(enum\\) = ([a-z-]+)\\s*$"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(answer);
    if (!m.hasMatch())
        return JobState::Unknown;
    const QString state = m.captured(1);
    if (state == QLatin1String("completed"))
        return JobState::Completed;
    if (state == QLatin1String("aborted") || state == QLatin1String("canceled"))
        return JobState::Ended;
    if (state.startsWith(QLatin1String("pending")) || state.startsWith(QLatin1String("processing")))
        return JobState::Unfinished;
    return JobState::Unknown;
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
