#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "app/IppAnswer.h"

// Talks to the print spooler through its command-line tools, started by
// program name (found on PATH) with the child environment "LANG=en", so the
// spooler answers with the English phrases matched here, plus the spooler the
// program itself prints through (CUPS_SERVER: the spooler library's own
// choice, from the environment or the user's client configuration), so the
// queue asked is the queue printed on, and the user's home, where the spooler
// library found the instance printed on. Every command names the queue printed
// on; only lp names its instance.
class PrintSpooler
{
public:
    // Longest wait for one spooler command.
    static constexpr int kTimeoutMs = 2000;
    // Pause between two questions about a job that has not ended.
    static constexpr int kPollMs = 200;

    // A job as the spooler tells it: only a completed job printed, or one
    // gone from a spooler that keeps no record of finished jobs.
    enum class JobState {
        Unknown,     // not told (no answer, or none that holds)
        Unfinished,  // pending, held, processing or stopped
        Completed,
        Ended,       // aborted or canceled: nothing printed
        Gone         // no such job, nor among the user's unfinished ones
    };

    // An unfinished job as the spooler lists it to its owner.
    struct Job
    {
        int number = 0;
        QStringList titles;  // one, unless the spooler gives more
        int state = 0;       // the printing protocol's number (4: held)
        QString user;
        QString origin;      // the host the job came from, as the spooler names it
        qint64 created = 0;  // when the spooler took it, seconds since the epoch
    };

    // A run of the program as its labels' titles name it: the machine's boot,
    // the process-id space and, in it, the process's id and start. No other
    // run on the machine, in that space or another, before or after a
    // restart, is named alike.
    struct Run
    {
        QByteArray boot;    // the boot's id, 32 hexadecimal digits; empty when unknown
        quint64 space = 0;  // the process-id space's number
        qint64 pid = 0;
        quint64 start = 0;  // the process's start, in clock ticks after the boot
    };

    // destination: the print queue the label goes to, "queue/instance" for an
    // instance of it; empty: the spooler's default.
    explicit PrintSpooler(const QString &destination = QString());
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
    // Removes the job and tells the state it is left in: Gone only when lprm
    // found it gone already.
    JobState withdraw(const QString &jobId);
    // Removes this user's unfinished jobs of that title: a job the spooler
    // took while lp gave no id. False when the list could not be had or a
    // removal failed.
    bool removeTitled(const QString &title);
    // Removes this user's held label jobs made on this machine by runs of
    // the program that have ended for certain (killed between lp's answer and
    // the release): never a job of a run that may still run, nor of one whose
    // end cannot be told here (another process-id space's).
    bool removeEndedRuns();

    // The queue is ready and takes jobs: asked with lpq, then with lpstat
    // when the queue is named. A spooler that cannot be asked, or whose jobs'
    // states cannot be (no ipptool), is not ready.
    bool queueReady();
    // The job's state, asked with ipptool.
    JobState jobState(const QString &jobId);
    // The job's state once it has ended, or at the latest after delayMs.
    JobState awaitJob(const QString &jobId, int delayMs);
    // Completed, Ended or Gone.
    static bool hasEnded(JobState state);

    // The queue every question names: the part of a destination before "/".
    static QString queueOf(const QString &destination);
    // The run of a process of this process-id space (this one's: the
    // application's id); its start 0 when it cannot be told.
    static Run runOf(qint64 pid);
    // The title of a label job: the run and its press.
    static QString labelTitle(const Run &run, int press);
    // The run a label job's title names; pid 0 when the title is none of a label's.
    static Run labelRun(const QString &title);
    // The run has ended for certain: no process of its id and start runs in
    // its process-id space, which is this one's; or its boot is not this one
    // and its job (made at madeAt) is older than this boot. False when that
    // cannot be told.
    static bool runEnded(const Run &run, qint64 madeAt);

    // The server the spooler library prints through ("host:port" or a
    // socket's path); the environment's CUPS_SERVER without that library.
    static QString server();
    // The job's address on that server.
    static QString jobUri(const QString &server, int jobNumber);
    // The address of the queue on that server; of the whole server when no
    // queue is named.
    static QString queueUri(const QString &server, const QString &queue);
    // The answer lists jobs (some, or none).
    static bool listsJobs(const IppAnswer &answer);
    // The jobs listed in the answer to a Get-Jobs request.
    static QList<Job> jobsOf(const IppAnswer &answer);
    // The state in the answer to a Get-Job-Attributes request; Gone when the
    // spooler says it has no such job.
    static JobState jobStateOf(const IppAnswer &answer);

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
    // The tool's exit code; -1 when it could not be started, crashed or did not finish in time.
    int call(const QString &program, const QStringList &arguments, QByteArray *output, int timeoutMs = kTimeoutMs);
    bool run(const QString &program, const QStringList &arguments, QString *output, int timeoutMs = kTimeoutMs);
    bool ask(const char *request, const QString &uri, IppAnswer &answer);
    // This user's unfinished jobs on the queue, listed with ipptool. False
    // when the list could not be had.
    bool ownJobs(QList<Job> &jobs);
    QStringList queueArgument(const QString &option) const;
    int removeNumber(int jobNumber);
    bool madeHere(const QString &origin) const;

    QString destination;
    QString queue;
    QString spooler;
    QProcess process;
};
