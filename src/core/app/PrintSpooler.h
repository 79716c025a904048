#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Talks to the print spooler through its command-line tools, started by
// program name (found on PATH) with the child environment "LANG=en", so the
// spooler answers with the English phrases matched here, plus the spooler the
// program itself prints through (CUPS_SERVER: the spooler library's own
// choice, from the environment or the user's client configuration), so the
// queue asked is the queue printed on. Every command names the queue printed on.
class PrintSpooler
{
public:
    // Longest wait for one spooler command.
    static constexpr int kTimeoutMs = 2000;
    // Pause between two questions about a job that has not ended.
    static constexpr int kPollMs = 200;

    // A job as the spooler tells it: only a completed job printed.
    enum class JobState {
        Unknown,     // not told (no answer, no such job)
        Unfinished,  // pending, held, processing or stopped
        Completed,
        Ended        // aborted or canceled: nothing printed
    };

    // queue: the print queue the label goes to; empty: the spooler's default.
    explicit PrintSpooler(const QString &queue = QString());
    ~PrintSpooler();

    // Runs "lpq" and gives its standard output. False when it could not be
    // started, failed or did not finish in time (output is then what it had
    // written).
    bool queryQueue(QString &output);
    // Runs "lpstat -a" for the queue and gives its standard output.
    bool queryAcceptance(QString &output);
    // Hands the file to the queue held ("lp -H hold"), awaited up to
    // timeoutMs: nothing prints before release(). jobId is the spooler's
    // request id ("<queue>-<number>"). False when lp gave no id: the spooler
    // may still have taken the job (see removeTitled).
    bool submit(const QString &file, const QString &title, QString &jobId, int timeoutMs = kTimeoutMs);
    // Lets the held job print ("lp -i <id> -H resume").
    bool release(const QString &jobId);
    // Runs "lprm" for that job only.
    bool removeJob(const QString &jobId);
    // Removes this user's unfinished jobs of that title, listed with
    // ipptool: a job the spooler took while lp gave no id. False when the
    // list could not be had or a removal failed.
    bool removeTitled(const QString &title);

    // The queue is ready and takes jobs: asked with lpq, then with lpstat
    // when the queue is named. A spooler that cannot be asked, or whose jobs'
    // states cannot be (no ipptool), is not ready.
    bool queueReady();
    // The job's state, asked with ipptool.
    JobState jobState(const QString &jobId);
    // The job's state once it has ended, or at the latest after delayMs.
    JobState awaitJob(const QString &jobId, int delayMs);

    // The server the spooler library prints through ("host:port" or a
    // socket's path); the environment's CUPS_SERVER without that library.
    static QString server();
    // The job's address on that server.
    static QString jobUri(const QString &server, int jobNumber);
    // The address of the queue on that server; of the whole server when no
    // queue is named.
    static QString queueUri(const QString &server, const QString &queue);
    // The job numbers of that title in ipptool's "job-id,job-name" list.
    static QList<int> jobsTitled(const QString &list, const QString &title);
    // The state in ipptool's answer to a get-job-attributes request.
    static JobState jobStateOf(const QString &answer);

    // Ready: one line names the label printer and says it is ready.
    static bool isReady(const QString &queueState);
    // lpstat -a says the queue accepts requests.
    static bool isAccepting(const QString &acceptance, const QString &queue);
    // The request id in lp's answer ("request id is <id> (1 file(s))"),
    // empty when there is none.
    static QString requestId(const QString &lpAnswer);
    // The job number of a request id ("LabelWriter-17": 17), 0 when none.
    static int jobNumber(const QString &jobId);

private:
    bool run(const QString &program, const QStringList &arguments, QString *output, int timeoutMs = kTimeoutMs);
    QStringList queueArgument(const QString &option) const;
    bool removeNumber(int jobNumber);

    QString queue;
    QString spooler;
    QProcess process;
};
