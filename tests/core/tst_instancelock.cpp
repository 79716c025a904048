/*
 * Tests the single-instance lock file T8A_M.lock, the demo script's own check of it, and the
 * touch-screen check. A second run of this same binary acts as the lock holder: main hands over to
 * holdLockWhenAsked before any test runs, and startLockHolder starts that run. Each test makes a
 * fresh TestWorkDir, and InstanceLock, though given no path, uses the lock file inside it, as the
 * wd.filePath checks show. The lock file's lines are the holder's process id, its program file
 * name, the host name and the machine id. The holder is ended either by closing its input or by
 * killing it.
 */
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QFile>
#include <QProcess>
#include <QCoreApplication>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "app/InstanceLock.h"
#include "app/TouchScreen.h"
#include "support/LockHolder.h"
#include "support/TestWorkDir.h"
#include "support/ProcessWait.h"

// The single-instance lock between processes, and the touch-screen check.
class TestInstanceLock : public QObject
{
    Q_OBJECT
private slots:
    void otherProcessHoldsLock_data();
    void otherProcessHoldsLock();
    void oldLockOfRunningProcessStillHolds();
    void leftLockFileIsTakenOver_data();
    void leftLockFileIsTakenOver();
    void releasedOnDestruction();
    void unwritableFolder();
    void demoScriptFindsTheProgram_data();
    void demoScriptFindsTheProgram();
    void touchPointers_data();
    void touchPointers();

};

// Columns: child means the holder also starts a program that outlives it; killed means the holder
// gets SIGKILL instead of ending normally.
void TestInstanceLock::otherProcessHoldsLock_data()
{
    QTest::addColumn<bool>("child");
    QTest::addColumn<bool>("killed");
    QTest::newRow("holder ends") << false << false;
    QTest::newRow("holder killed") << false << true;
    QTest::newRow("holder ends, a program it started runs on") << true << false;
    QTest::newRow("holder killed, a program it started runs on") << true << true;
}

// Only a running holder keeps a second start out, however it ends, and not a
// program it started that runs on (a spooler, the PDF viewer).
void TestInstanceLock::otherProcessHoldsLock()
{
    QFETCH(bool, child);
    QFETCH(bool, killed);
    TestWorkDir wd;
    QProcess holder;
    qint64 childPid = 0;
    QVERIFY(startLockHolder(holder, wd.path(), child ? &childPid : nullptr));
    // Created after startLockHolder because the lambda copies childPid by value. It kills the
    // outliving program on every way out of the test, including a failed check that returns early.
    auto endChild = qScopeGuard([childPid] {
        if (childPid > 0)
            ::kill(pid_t(childPid), SIGKILL);
    });
    // The file names the holder as the demo's scripts read it.
    const QList<QByteArray> lines = TestWorkDir::readFile(wd.filePath("T8A_M.lock")).split('\n');
    // The first line is the holder's process id.
    QCOMPARE(lines.value(0), QByteArray::number(holder.processId()));
    // The second line is this test binary's file name, since the holder is a run of it.
    QCOMPARE(lines.value(1), QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8());

    InstanceLock second;
    // While the holder runs, a second acquire is refused and leaves the object not holding.
    QCOMPARE(second.acquire(), InstanceLock::HeldByOther);
    QVERIFY(!second.isHeld());

    if (killed)
        holder.kill();
    else
        holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(kProcessWaitMs));
    // kill with signal 0 only checks that the process exists. A 0 result proves the started
    // program still runs, so the next acquire shows that it does not keep the lock.
    if (child)
        QCOMPARE(::kill(pid_t(childPid), 0), 0);
    // Once the first copy has ended a new start succeeds.
    QCOMPARE(second.acquire(), InstanceLock::Acquired);
    QCOMPARE(TestWorkDir::readFile(wd.filePath("T8A_M.lock")).split('\n').value(0),
             QByteArray::number(QCoreApplication::applicationPid()));
}

void TestInstanceLock::oldLockOfRunningProcessStillHolds()
{
    TestWorkDir wd;
    QProcess holder;
    QVERIFY(startLockHolder(holder, wd.path()));
    // The program runs for days: the age of its lock must not free it.
    QFile lockFile(wd.filePath("T8A_M.lock"));
    // QFileDevice::setFileTime works only on an open file.
    QVERIFY(lockFile.open(QIODevice::ReadWrite));
    // Sets the modification time three days back, so a lock judged by its age would look
    // abandoned.
    QVERIFY(lockFile.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
    lockFile.close();

    InstanceLock second;
    QCOMPARE(second.acquire(), InstanceLock::HeldByOther);
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(kProcessWaitMs));
}

void TestInstanceLock::leftLockFileIsTakenOver_data()
{
    // The file name of this test binary, so these rows name a program that could really be
    // running.
    const QByteArray program = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8();
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no process id") << QByteArray("garbage\n");
    // A working folder copied from another panel, or restored from a backup:
    // the process it names may run here, as something else or on no host.
    QTest::newRow("another host's, its id running here")
        << "1\n" + program + "\nother-panel\n0123456789abcdef0123456789abcdef\n";
    // Names this host and this machine id, but process id 1 is not a lock holder, so the file is
    // left over.
    QTest::newRow("this host's, its id now another program's")
        << "1\n" + program + "\n" + QSysInfo::machineHostName().toUtf8() + "\n" + QSysInfo::machineUniqueId() + "\n";
}

// A lock file nobody holds keeps nobody out, whatever it says; once taken it
// names this process.
void TestInstanceLock::leftLockFileIsTakenOver()
{
    QFETCH(QByteArray, content);
    TestWorkDir wd;
    // Writes the left-over content before any lock exists; with the empty row the file exists but
    // is empty.
    QVERIFY(wd.writeFile("T8A_M.lock", content));
    InstanceLock lock;
    QCOMPARE(lock.acquire(), InstanceLock::Acquired);
    // After taking over, the first line is this process's id followed by a line end.
    QVERIFY(TestWorkDir::readFile(wd.filePath("T8A_M.lock"))
                .startsWith(QByteArray::number(QCoreApplication::applicationPid()) + "\n"));
    // No other user may open it, so none can hold its lock.
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    // Any group or other read or write bit left on the file fails this check.
    QCOMPARE(QFileInfo(wd.filePath("T8A_M.lock")).permissions() & others, QFileDevice::Permissions());
}

void TestInstanceLock::releasedOnDestruction()
{
    TestWorkDir wd;
    {
        InstanceLock first;
        QCOMPARE(first.acquire(), InstanceLock::Acquired);
        // A second acquire by the object that already holds the lock still reports Acquired.
        QCOMPARE(first.acquire(), InstanceLock::Acquired);
        QVERIFY(QFile::exists(wd.filePath("T8A_M.lock")));
    }
    // Destroying the holder removes the lock file, not just its lock.
    QVERIFY(!QFile::exists(wd.filePath("T8A_M.lock")));
}

void TestInstanceLock::unwritableFolder()
{
    if (::geteuid() == 0)
        QSKIP("the super user writes into any folder");
    TestWorkDir wd;
    // Leaves the owner only read and search rights, so no lock file can be created in the folder.
    QVERIFY(QFile::setPermissions(wd.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    InstanceLock lock;
    QCOMPARE(lock.acquire(), InstanceLock::Unavailable);
    // Gives write permission back before wd goes out of scope; entries in a folder without write
    // permission cannot be removed.
    QFile::setPermissions(wd.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestInstanceLock::demoScriptFindsTheProgram_data()
{
    // lock picks how the working folder is prepared; inExecution is what the script and
    // InstanceLock should both find.
    QTest::addColumn<QString>("lock");
    QTest::addColumn<bool>("inExecution");
    QTest::addColumn<QString>("refusal");  // why the start would not take the lock
    // An empty refusal means the script prints nothing. Only the running copy counts as in
    // execution.
    QTest::newRow("a running copy") << "running" << true << "";
    QTest::newRow("left by a crashed copy") << "crashed" << false << "";
    QTest::newRow("no process id") << "garbage\n" << false << "";
    QTest::newRow("process id now of another program") << "own id" << false << "";
    // Names a live process called T8A_M that holds no lock.
    QTest::newRow("left, its process id now of another running T8A_M") << "other T8A_M" << false << "";
    QTest::newRow("no lock") << "" << false << "";
    QTest::newRow("a link as the lock file") << "link" << false << "a symbolic link, not a file of its own";
    QTest::newRow("a folder as the lock file") << "folder" << false << "not a regular file";
    QTest::newRow("a working folder of another user")
        << "other's folder" << false << "the working folder <wd>: <wd> belongs to another user (nobody)";
    // The TMPDIR rows put the chmod mode as the key's second word. A 777 folder is refused, but
    // 1777 is accepted because of its sticky bit.
    QTest::newRow("a temporary folder open to all")
        << "TMPDIR 777" << false << "the temporary folder <wd>/tmp (TMPDIR): <wd>/tmp is writable by other users";
    QTest::newRow("a shared temporary folder with the sticky bit") << "TMPDIR 1777" << false << "";
    QTest::newRow("a temporary folder not from the root")
        << "TMPDIR 700 relative" << false << "the temporary folder tmp (TMPDIR): not a path from the root";
}

// The demo script refuses a second start before it starts or writes anything,
// so it must find the running program as the program's own start would.
void TestInstanceLock::demoScriptFindsTheProgram()
{
    QFETCH(QString, lock);
    QFETCH(bool, inExecution);
    QFETCH(QString, refusal);
    TestWorkDir wd;
    QProcess holder;
    if (lock == "running" || lock == "crashed") {
        QVERIFY(startLockHolder(holder, wd.path()));
        if (lock == "crashed") {
            holder.kill();
            QVERIFY(holder.waitForFinished(kProcessWaitMs));
        }
    } else if (lock == "own id") {
        // Names this test's own running process but the program T8A_M, so the id runs as another
        // program.
        QVERIFY(wd.writeFile("T8A_M.lock", QByteArray::number(QCoreApplication::applicationPid()) + "\nT8A_M\n"
                                               + QSysInfo::machineHostName().toUtf8() + "\n"));
    } else if (lock == "other T8A_M") {  // a program of that name that holds no lock: it ends with its input
        // A copy of cat named T8A_M gives a live process with the right name. It ends once its
        // input closes, which the end of this test does.
        QVERIFY(QFile::copy("/bin/cat", wd.filePath("T8A_M")));
        holder.start(wd.filePath("T8A_M"), QStringList());
        QVERIFY(holder.waitForStarted(kProcessWaitMs));
        QVERIFY(wd.writeFile("T8A_M.lock", QByteArray::number(holder.processId()) + "\nT8A_M\n"));
    } else if (lock == "link") {
        // The link points at a real file, so only its being a link can cause the refusal.
        QVERIFY(wd.writeFile("kept.txt", "kept\n") && QFile::link("kept.txt", wd.filePath("T8A_M.lock")));
    } else if (lock == "folder") {
        QVERIFY(QDir(wd.path()).mkdir("T8A_M.lock"));
    } else if (lock == "other's folder") {
        if (::geteuid() != 0)
            QSKIP("only the super user may give a folder away");
        // Hands the working folder to the user nobody, matching the "(nobody)" in the expected
        // refusal.
        QVERIFY(QProcess::execute("chown", {"nobody", wd.path()}) == 0);
    } else if (lock.startsWith("TMPDIR")) {
        QVERIFY(QDir(wd.path()).mkdir("tmp"));
        // Uses the mode from the key, for example "TMPDIR 1777" gives chmod 1777.
        QVERIFY(QProcess::execute("chmod", {lock.section(' ', 1, 1), wd.filePath("tmp")}) == 0);
    } else if (!lock.isEmpty()) {
        QVERIFY(wd.writeFile("T8A_M.lock", lock.toUtf8()));
    }

    QProcess script;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removes any inherited TMPDIR so that only the TMPDIR rows test it.
    environment.remove("TMPDIR");
    if (lock.startsWith("TMPDIR"))
        environment.insert("TMPDIR", lock.endsWith("relative") ? "tmp" : wd.filePath("tmp"));
    script.setProcessEnvironment(environment);
    // In sh -c, $0 is the source folder read from T8A_SOURCE_DIR and $1 the working folder. The
    // three functions are joined by &&, so the exit status is 0 only if all succeed; by the data,
    // both refused rows and rows without a running copy end non-zero.
    script.start("sh", {"-c", ". \"$0/scripts/demo-workdir.sh\" && demo_folder_refusal \"$1\" && demo_lock_refusal \"$1\" "
                              "&& demo_in_execution \"$1\"",
                        QString::fromLocal8Bit(qgetenv("T8A_SOURCE_DIR")), wd.path()});
    QVERIFY(script.waitForFinished(kProcessWaitMs));
    // Nothing may go to standard error, so the refusal text on standard output is the only thing
    // printed.
    QCOMPARE(script.readAllStandardError(), QByteArray());
    QCOMPARE(script.exitCode() == 0, inExecution);
    // The expected refusal holds <wd> for the working folder path, which is only known at run
    // time.
    QCOMPARE(QString::fromUtf8(script.readAllStandardOutput()).trimmed(), refusal.replace("<wd>", wd.path()));
    InstanceLock second;
    // The program's own InstanceLock must reach the same verdict as the script.
    QCOMPARE(second.acquire() == InstanceLock::HeldByOther, inExecution);

    // Ends the lock holder or the cat copy by closing its input, for the rows that started one.
    holder.closeWriteChannel();
    holder.waitForFinished(kProcessWaitMs);
}

void TestInstanceLock::touchPointers_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<bool>("onlyTouch");
    // "-" stands for a by-id folder that does not exist; that still counts as touch only.
    QTest::newRow("no folder") << QStringList{"-"} << true;
    QTest::newRow("no mouse") << QStringList{"usb-Keys-event-kbd"} << true;
    QTest::newRow("touch only") << QStringList{"usb-Ev_TouchController-event-mouse"} << true;
    QTest::newRow("ordinary mouse")
        << QStringList{"usb-Ev_TouchController-event-mouse", "usb-Logi_Optical-event-mouse"} << false;
    // Lower case "touchcontroller" is not taken as the touch controller, so it counts as an
    // ordinary mouse.
    QTest::newRow("letter case counts") << QStringList{"usb-touchcontroller-event-mouse"} << false;
    // Only names ending in "-mouse" count as pointers, so this entry is ignored.
    QTest::newRow("name must end in -mouse") << QStringList{"usb-Logi_Optical-mouse-event"} << true;
}

void TestInstanceLock::touchPointers()
{
    QFETCH(QStringList, devices);
    QFETCH(bool, onlyTouch);
    TestWorkDir wd;
    QString folder = wd.filePath("by-id");
    if (devices == QStringList{"-"}) {
        folder = wd.filePath("missing");
    } else {
        QVERIFY(QDir().mkpath(folder));
        // Device entries are special files; named pipes stand in for them.
        for (const QString &d : devices)
            QCOMPARE(::mkfifo(QFile::encodeName(folder + "/" + d).constData(), 0600), 0);
        // A plain file is no device entry and never counts.
        QVERIFY(wd.writeFile("by-id/plain-file-mouse", "x"));
    }
    // onlyTouchPointers is false as soon as any pointer entry other than the touch controller is
    // present.
    QCOMPARE(onlyTouchPointers(folder), onlyTouch);
}

int main(int argc, char *argv[])
{
    // A negative result means this run is a normal test run. Otherwise this run was started as a
    // lock holder, and the result is its exit code.
    const int held = holdLockWhenAsked(argc, argv);
    if (held >= 0)
        return held;
    QCoreApplication app(argc, argv);
    TestInstanceLock t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_instancelock.moc"
