#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A print spooler of the test's own, started with the demo's script
// (scripts/label-queue.sh): a private cupsd in a temporary folder, reached
// only through its own socket, whose default queue "LabelWriter" writes each
// job it prints as label-<job>.pdf in another one. The process prints on it
// (CUPS_SERVER) while the object lives. The spooler library keeps the first
// server it is given, so one object serves a whole test program.
class PrivateSpooler
{
public:
    PrivateSpooler();
    ~PrivateSpooler();

    // False where no spooler could be started (reason() says why).
    bool started() const { return m_started; }
    QString reason() const { return m_reason; }
    QString folder() const { return m_dir.path(); }
    QString state() const { return m_state.path(); }

    // Runs a spooler tool on this spooler: true when it succeeded.
    bool tool(const QString &program, const QStringList &arguments, QString *output = nullptr) const;
    // The request ids of the jobs not completed, in every queue.
    QStringList jobs() const;
    // The PDF files the queue's device wrote, in name order.
    QStringList labels() const;
    // While held, the device keeps each job it is given.
    void hold(bool held);
    // Back to a ready default queue with no job, no other queue and no label,
    // on a spooler started again when it does not answer.
    bool reset();
    // The spooler stopped, and started again as it was.
    void stop();
    bool start();

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_state;
    QByteArray m_oldServer;
    bool m_hadServer = false;
    bool m_started = false;
    QString m_reason;
};
