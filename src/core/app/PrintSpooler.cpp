#include "app/PrintSpooler.h"

#include <QProcessEnvironment>
#include <QRegularExpression>

PrintSpooler::PrintSpooler(const QString &queue) : queue(queue)
{
    QStringList environment{QStringLiteral("LANG=en")};
    // The painting reaches the spooler this variable names: the tools ask the same one.
    const QString server = QProcessEnvironment::systemEnvironment().value(QStringLiteral("CUPS_SERVER"));
    if (!server.isEmpty())
        environment << QStringLiteral("CUPS_SERVER=") + server;
    process.setEnvironment(environment);
}

PrintSpooler::~PrintSpooler()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(kTimeoutMs);
    }
}

bool PrintSpooler::run(const QString &program, const QStringList &arguments, QString *output)
{
    process.start(program, arguments, QIODevice::ReadWrite);
    const bool finished = process.waitForFinished(kTimeoutMs) && process.exitStatus() == QProcess::NormalExit &&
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

bool PrintSpooler::submit(const QString &file, const QString &title, QString &jobId)
{
    QString answer;
    const bool taken = run(QStringLiteral("lp"),
                           queueArgument(QStringLiteral("-d")) + QStringList{QStringLiteral("-t"), title, file},
                           &answer);
    jobId = taken ? requestId(answer) : QString();
    return !jobId.isEmpty();
}

bool PrintSpooler::removeJob(const QString &jobId)
{
    const int number = jobNumber(jobId);
    if (number <= 0)
        return false;
    return run(QStringLiteral("lprm"), queueArgument(QStringLiteral("-P")) + QStringList{QString::number(number)},
               nullptr);
}

bool PrintSpooler::queueReady()
{
    QString state;
    if (!queryQueue(state) || !isReady(state))
        return false;
    // lpq says nothing of a queue that refuses jobs.
    if (queue.isEmpty())
        return true;
    return queryAcceptance(state) && isAccepting(state, queue);
}

bool PrintSpooler::jobGone(const QString &jobId)
{
    QString state;
    return queryQueue(state) && isJobGone(state, jobNumber(jobId));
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

bool PrintSpooler::isJobGone(const QString &queueState, int jobNumber)
{
    if (jobNumber <= 0)
        return false;
    bool listing = false;
    const QString number = QString::number(jobNumber);
    const QStringList lines = queueState.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (line.contains(QLatin1String("no entries")) || words.value(0) == QLatin1String("Rank"))
            listing = true;
        // Rank, owner, job number, file(s), size.
        else if (words.size() >= 3 && words.at(2) == number)
            return false;
    }
    return listing;
}
