#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Fake spooler tools in a folder of their own, which becomes the whole PATH
// while the object lives. The child sees LANG=en (and HOME), so the fakes find
// their canned answers beside themselves: lpq answers its n-th call with the file
// "lpq.<n>" (or "lpq.out"), hangs when "lpq.<n>.hang" exists, and records its
// environment; lpstat says the queue named accepts requests and lp takes each
// job as "LabelWriter-17" unless told otherwise (held while "-H hold" asked
// for it, until "lp -i <id> -H resume"), ipptool tells it completed unless
// told otherwise (and lists no own job to remove: held labels of ended runs,
// but another user's and another machine's), lprm cancels it; every tool logs
// its calls.
class FakeSpooler
{
public:
    explicit FakeSpooler(bool withLpq = true);
    ~FakeSpooler();

    // Answer of the n-th lpq call (1-based); "hang" makes it never finish.
    void answer(int call, const QByteArray &output);
    // What "lpstat -a" answers in place of "<queue> accepting requests ...".
    void acceptance(const QByteArray &output);
    // The state ipptool tells of the job ("processing", "aborted", ...); "hang":
    // no answer; "no ipptool": none on PATH.
    void jobState(const QByteArray &state);
    // lp fails with this answer rather than take the job.
    void refuseJobs(const QByteArray &output);
    // lp fails with this answer rather than release a held job.
    void refuseRelease(const QByteArray &output);
    // Leaves in file what a painted label leaves for lp to take.
    static bool writeLabelFile(const QString &file);
    // The calls made, one "<tool> <arguments>" line each.
    QStringList calls() const;
    int lpqCalls() const;
    // "LANG=... HOME=... USER=... CUPS_SERVER=..." as the last lpq saw them ("unset" when absent).
    QString lpqEnvironment() const;

private:
    void script(const QString &name, const QByteArray &body);
    void write(const QString &name, const QByteArray &content);
    QString read(const QString &name) const;

    QTemporaryDir m_dir;
    QString m_bin;
    QByteArray m_oldPath;
};
