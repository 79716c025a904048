#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Talks to the print spooler through its command-line tools, started by
// program name (found on PATH) with the child environment "LANG=en", so the
// spooler answers with the English phrases matched here, plus the process's
// own choice of spooler (CUPS_SERVER), so the tools ask the spooler the
// label is printed through. Every command names the queue printed on.
class PrintSpooler
{
public:
    // Longest wait for one spooler command.
    static constexpr int kTimeoutMs = 2000;

    // queue: the print queue the label goes to; empty: the spooler's default.
    explicit PrintSpooler(const QString &queue = QString());
    ~PrintSpooler();

    // Runs "lpq" and gives its standard output. False when it could not be
    // started, failed or did not finish in time (output is then what it had
    // written).
    bool queryQueue(QString &output);
    // Runs "lpstat -a" for the queue and gives its standard output.
    bool queryAcceptance(QString &output);
    // Hands the file to the queue with "lp"; jobId is the spooler's request
    // id ("<queue>-<number>"). False when the spooler did not take the job.
    bool submit(const QString &file, const QString &title, QString &jobId);
    // Runs "lprm" for that job only.
    bool removeJob(const QString &jobId);

    // The queue is ready and takes jobs: asked with lpq, then with lpstat
    // when the queue is named. A spooler that cannot be asked is not ready.
    bool queueReady();
    // The job has left the queue: lpq answered with a listing in which the
    // job is not. A spooler that cannot be asked still has the job.
    bool jobGone(const QString &jobId);

    // Ready: one line names the label printer and says it is ready.
    static bool isReady(const QString &queueState);
    // lpstat -a says the queue accepts requests.
    static bool isAccepting(const QString &acceptance, const QString &queue);
    // The request id in lp's answer ("request id is <id> (1 file(s))"),
    // empty when there is none.
    static QString requestId(const QString &lpAnswer);
    // The job number of a request id ("LabelWriter-17": 17), 0 when none.
    static int jobNumber(const QString &jobId);
    // lpq's answer is a listing of the queue (empty or with its job table)
    // and the job with that number is not in it.
    static bool isJobGone(const QString &queueState, int jobNumber);

private:
    bool run(const QString &program, const QStringList &arguments, QString *output);
    QStringList queueArgument(const QString &option) const;

    QString queue;
    QProcess process;
};
