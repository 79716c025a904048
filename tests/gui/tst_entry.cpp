/*
 * Runs the built T8A_M program and the make-demo tool as child processes and checks what they
 * leave behind: standard output and error, files in the working directory, frames seen by a fake
 * axis board on a pseudo-terminal, open file descriptors, and the SQLite database and settings
 * they write. Each test gets its own TestWorkDir, and prepare points that folder's config at the
 * fake board. The demo tests then open the generated database in this process and drive cSetList
 * and cBalluffUI against it. While they do, they change the current directory and the default SQL
 * connection, and they put both back before returning.
 */
#include <QDir>
#include <QProcess>
#include <QtTest>

#include <QImage>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <QFileDialog>
#include <QSignalSpy>

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "axis/cAxisInterface.h"
#include "axis/measureserver.h"
#include "rfid/cballuff.h"
#include "shared/SharedStruct.h"
#include "tooling/ToolTolerance.h"
#include "tooling/csetlist.h"

#include "support/AxbLinkFixture.h"
#include "support/FakeAxbBoard.h"
#include "support/FakeBalluffHead.h"
#include "support/MessageBoxRecorder.h"
#include "support/PtyPeer.h"
#include "support/TestWorkDir.h"
#include "support/ProcessWait.h"

// Each private slot is one Qt Test case, and each _data slot feeds rows to the slot of the same
// name.
class TestEntry : public QObject
{
    Q_OBJECT
private slots:
    void versionQuery_data();
    void versionQuery();
    void normalStart();
    void secondCopyHoldsNoPort();
    void demoWorkingDirectory_data();
    void demoWorkingDirectory();
    void demoTagMeasures_data();
    void demoTagMeasures();

private:
    // A working directory the program can start in without hardware: the
    // board on a pseudo-terminal, the stand-in camera on one picture.
    static void prepare(const TestWorkDir &wd, const FakeAxbBoard &board);
};

void TestEntry::prepare(const TestWorkDir &wd, const FakeAxbBoard &board)
{
    QImage frame(64, 64, QImage::Format_Grayscale8);
    frame.fill(128);
    QDir().mkpath(wd.filePath("frames"));
    frame.save(wd.filePath("frames/a.png"));
    // QSettings writes the INI file when s is destroyed at the end of this function, so the config
    // exists before any program is started.
    QSettings s(wd.filePath("T8A_M.cfg"), QSettings::IniFormat);
    s.setValue("/TTY/AxbPort", board.slavePath());
    s.setValue("/camera/StandIn", wd.filePath("frames"));
    s.setValue("/camera/XCalibration", 0.01);
    s.setValue("/camera/ZCalibration", 0.01);
}

void TestEntry::versionQuery_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("answers");
    // Only a single argument that is exactly "--version" or "-v" answers; a case difference, an
    // extra argument or a longer spelling must not.
    QTest::newRow("long") << QStringList{"--version"} << true;
    QTest::newRow("short") << QStringList{"-v"} << true;
    QTest::newRow("upper case") << QStringList{"-V"} << false;
    QTest::newRow("two arguments") << QStringList{"-v", "x"} << false;
    QTest::newRow("prefix") << QStringList{"--versions"} << false;
}

void TestEntry::versionQuery()
{
    QFETCH(QStringList, args);
    QFETCH(bool, answers);
    TestWorkDir wd;
    const QString program = TestWorkDir::builtProgram("T8A_M");
    QVERIFY2(!program.isEmpty(), "T8A_M not built");

    if (!answers) {
        // The normal start needs the whole system; only check the line is absent
        // when the program is stopped quickly.
        FakeAxbBoard board;
        prepare(wd, board);
        QProcess p;
        p.setWorkingDirectory(wd.path());
        p.start(program, args);
        QVERIFY(p.waitForStarted(kProcessWaitMs));
        // If it is still running after 1.5 s it is taken as a normal start and killed; standard
        // output up to that point is then searched.
        p.waitForFinished(1500);
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(kProcessWaitMs);
        }
        QVERIFY(!p.readAllStandardOutput().contains("current version"));
        return;
    }

    QProcess p;
    p.setWorkingDirectory(wd.path());
    // DISPLAY and QT_QPA_PLATFORM are removed, so the version answer is checked with no display
    // settings at all.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    p.setProcessEnvironment(env);
    p.start(program, args);
    QVERIFY(p.waitForFinished(kProcessWaitMs));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(p.readAllStandardOutput(), QByteArray("current version 3.0\n"));
    // The version query must create nothing in the working directory: no lock, database or config.
    QVERIFY(QDir(wd.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

void TestEntry::normalStart()
{
    TestWorkDir wd;
    FakeAxbBoard board;
    QVERIFY(board.isOpen());
    prepare(wd, board);
    QProcess p;
    p.setWorkingDirectory(wd.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the window be built without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(TestWorkDir::builtProgram("T8A_M"), QStringList());
    QVERIFY(p.waitForStarted(kProcessWaitMs));
    // The window is built: its first axis update resets the board.
    PROCESS_WAIT_VERIFY(board.countFrames("R") == 1);
    QCOMPARE(p.state(), QProcess::Running);
    // A normal start creates the lock file and the database, and stamps the config with the same
    // version the query prints.
    QVERIFY(QFile::exists(wd.filePath("T8A_M.lock")));
    QVERIFY(QFile::exists(wd.filePath("T8A_M.sqlite")));
    QCOMPARE(QSettings(wd.filePath("T8A_M.cfg"), QSettings::IniFormat).value("/Software/Version").toString(),
             QStringLiteral("3.0"));
    // The program is killed rather than shut down; the test only needs it to have reached the
    // running state.
    p.kill();
    QVERIFY(p.waitForFinished(kProcessWaitMs));
}

// Two copies started from two folders against one board and one DNC line:
// the second holds neither device, so no line is split between two readers.
void TestEntry::secondCopyHoldsNoPort()
{
    FakeAxbBoard board;
    PtyPeer dnc;
    QProcess copies[2];
    TestWorkDir folders[2];
    for (int i = 0; i < 2; ++i) {
        prepare(folders[i], board);
        // Both configs name the same DNC pseudo-terminal, in addition to the same board port set
        // by prepare.
        QSettings(folders[i].filePath("T8A_M.cfg"), QSettings::IniFormat).setValue("/TTY/DncPort", dnc.slavePath());
        copies[i].setWorkingDirectory(folders[i].path());
        copies[i].start(TestWorkDir::builtProgram("T8A_M"), QStringList());
        // On the second pass the count is already 1, so this passes without waiting for the second
        // copy; the standard-error wait below is what waits for it.
        PROCESS_WAIT_VERIFY(board.countFrames("R") == 1); // the first copy's window is built
    }
    // The second copy names the devices it left to the first.
    QByteArray said;
    const QString busy = QStringLiteral("TTY port %1 used by another program");
    // readAllStandardError returns only new bytes, so each poll appends to said. Once the DNC
    // message has arrived, the board message must already be in the collected text.
    PROCESS_WAIT_VERIFY((said += copies[1].readAllStandardError()).contains(busy.arg(dnc.slavePath()).toUtf8()));
    QVERIFY(said.contains(busy.arg(board.slavePath()).toUtf8()));
    for (int i = 0; i < 2; ++i) {
        // Each /proc/<pid>/fd entry is resolved to its target path, giving the devices that
        // process holds open.
        const QString fds = QStringLiteral("/proc/%1/fd/").arg(copies[i].processId());
        QStringList open;
        for (const QString &fd : QDir(fds).entryList(QDir::System))
            open << QFile::symLinkTarget(fds + fd);
        // For the first copy both lines expect true. For the second both expect false, so a second
        // copy holding even one of the two ports fails the "or" check.
        QCOMPARE(open.contains(board.slavePath()) && open.contains(dnc.slavePath()), i == 0);
        QCOMPARE(open.contains(board.slavePath()) || open.contains(dnc.slavePath()), i == 0);
        copies[i].kill();
        QVERIFY(copies[i].waitForFinished(kProcessWaitMs));
    }
}

void TestEntry::demoWorkingDirectory_data()
{
    // What the settings held before make-demo ran ("" for nothing), and the
    // camera folder and coarse zero search expected after it.
    QTest::addColumn<QString>("standInBefore");
    QTest::addColumn<QVariant>("coarseBefore");
    QTest::addColumn<QString>("standInAfter");
    QTest::addColumn<bool>("coarseAfter");
    QTest::newRow("fresh") << "" << QVariant() << "radius" << true;
    QTest::newRow("operator chose another tool") << "chamfer" << QVariant() << "chamfer" << true;
    QTest::newRow("folder without pictures") << "empty" << QVariant() << "radius" << true;
    QTest::newRow("coarse zero search turned off") << "" << QVariant(false) << "radius" << false;
}

void TestEntry::demoWorkingDirectory()
{
    QFETCH(QString, standInBefore);
    QFETCH(QVariant, coarseBefore);
    QFETCH(QString, standInAfter);
    QFETCH(bool, coarseAfter);
    TestWorkDir wd;
    const QString program = TestWorkDir::builtProgram("make-demo");
    QVERIFY2(!program.isEmpty(), "make-demo not built");
    // If T8A_SOURCE_DIR is unset, seeds becomes just "/demo".
    const QString seeds = QString::fromLocal8Bit(qgetenv("T8A_SOURCE_DIR")) + "/demo";
    const QString frames = seeds + "/frames/";
    QDir().mkpath(wd.filePath("demo/empty"));
    const auto folder = [&](const QString &name) {
        // "empty" maps to the folder made inside the work directory; any other name maps to a
        // picture folder of the source demo.
        return name == "empty" ? wd.filePath("demo/empty") : frames + name;
    };
    {
        // This is scoped so the settings are flushed to the file before make-demo reads them.
        QSettings s(wd.filePath("demo/T8A_M.cfg"), QSettings::IniFormat);
        if (!standInBefore.isEmpty())
            s.setValue("/camera/StandIn", folder(standInBefore));
        if (coarseBefore.isValid())
            s.setValue("/Machine/coarseZeroSearch", coarseBefore);
    }
    // A second run (the demo started again) adds no second set of samples.
    const auto machines = [&]() {
        // A named connection is used; it is removed after each call so the next addDatabase can
        // reuse the name.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "demo");
        db.setDatabaseName(wd.filePath("demo/T8A_M.sqlite"));
        QSqlQuery q(db);
        // The count is -1 if opening, the query or the row fails, and the counts.first() > 0 check
        // rules that out.
        const int n = db.open() && q.exec("SELECT COUNT(*) FROM machine") && q.next() ? q.value(0).toInt() : -1;
        // The query is finished and the database closed, so removeDatabase finds nothing in use
        // once the lambda returns.
        q.finish();
        db.close();
        return n;
    };
    QList<int> counts;
    for (int run = 0; run < 2; ++run) {
        QProcess tool;
        tool.start(program, {wd.filePath("demo"), "/dev/null", seeds});
        QVERIFY(tool.waitForFinished(kProcessWaitMs));
        QCOMPARE(tool.exitCode(), 0);
        counts << machines();
        QSqlDatabase::removeDatabase("demo");
    }
    // The first run must create machines, and the second run must leave the same count.
    QVERIFY(counts.first() > 0);
    QCOMPARE(counts.last(), counts.first());
    QSettings s(wd.filePath("demo/T8A_M.cfg"), QSettings::IniFormat);
    QCOMPARE(s.value("/camera/StandIn").toString(), folder(standInAfter));
    QCOMPARE(s.value("/Machine/coarseZeroSearch").toBool(), coarseAfter);

    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "demo");
        db.setDatabaseName(wd.filePath("demo/T8A_M.sqlite"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        // The table that shows the tolerance colouring: some tools inside, one outside.
        QVERIFY(q.exec("SELECT t, x, Xth, XtolPlus, XtolMinus, z, Zth, ZtolPlus, ZtolMinus FROM tools JOIN "
                       "toolingTables USING (idTable) WHERE toolingTables.name = 'TURRET A' ORDER BY t"));
        // out(c) passes columns c to c+3 (value, nominal, plus and minus tolerance) for X when c
        // is 1 and for Z when c is 5. Only tool 3 may fall outside.
        QList<int> outside;
        int rows = 0;
        while (q.next()) {
            ++rows;
            const auto out = [&](int c) {
                return isOutOfTolerance(q.value(c).toDouble(), q.value(c + 1).toDouble(), q.value(c + 2).toDouble(),
                                        q.value(c + 3).toDouble(), 3);
            };
            if (out(1) || out(5))
                outside << q.value(0).toInt();
        }
        QVERIFY(rows > 2);
        QCOMPARE(outside, QList<int>{3});

        // The tables written at preparation carry every value their format
        // writes as the machine keeps it: a diameter stays the diameter, inch
        // values keep their 4 decimals.
        QVERIFY(q.exec("SELECT m.IsMM, m.PostPro, n.name, x, z, cr FROM tools JOIN toolingTables n USING (idTable) "
                       "JOIN machine m USING (idMachine) WHERE m.PostPro <> '' AND n.idTable = "
                       "(SELECT MIN(idTable) FROM toolingTables WHERE idMachine = m.idMachine)"));
        // The query takes, for each machine with a post-processor, its first tooling table (lowest
        // idTable), which must be exported as demo/export/<name>.tab.
        QSet<QString> written;
        while (q.next()) {
            const QString file = "demo/export/" + q.value(2).toString() + ".tab";
            const QString text = QString::fromLatin1(TestWorkDir::readFile(wd.filePath(file)));
            // The cr column is only checked when the post-processor file contains "@I".
            const bool radiusWritten = TestWorkDir::readFile(wd.filePath("demo/postpro/" + q.value(1).toString()))
                                           .contains("@I");
            written << file;
            for (int c : {3, 4, 5}) {
                // Column 5 (cr) is skipped when the format has no radius or the stored cr is
                // empty.
                if (c == 5 && (!radiusWritten || q.value(c).toString().isEmpty()))
                    continue;
                // Values use 3 decimals for metric machines and 4 otherwise. For example, x = 12.5
                // must appear as "12.500" in mm or "12.5000" in inch, with either a point or a
                // comma.
                const QString value = QString::number(q.value(c).toDouble(), 'f', q.value(0).toBool() ? 3 : 4);
                QVERIFY2(text.contains(value) || text.contains(QString(value).replace('.', ',')),
                         qPrintable(file + ": no " + value + " in\n" + text));
            }
        }
        // Exactly three distinct export files are expected; duplicate names collapse in the set.
        QCOMPARE(written.size(), 3);
    }
    QSqlDatabase::removeDatabase("demo");

    // The CSV import as the README shows it: the list's CSV button offers the
    // demo's csv/ folder, and csv/tools.csv becomes a table of its five tools.
    for (const char *sample : {"csv-import.cfg", "csv/tools.csv", "csv/nedschroef.txt", "csv/nedschroef.cfg"})
        QVERIFY2(QFile::exists(wd.filePath("demo/") + sample), sample);
    {
        // The default connection is opened here and removed at the end of the test.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE");
        db.setDatabaseName(wd.filePath("demo/T8A_M.sqlite"));
        QVERIFY(db.open());
        // The current directory is the demo folder while the list runs, and it is restored before
        // the counts are checked.
        QVERIFY(QDir::setCurrent(wd.filePath("demo")));
        QSqlQuery lathe(db);
        QVERIFY(lathe.exec("SELECT idMachine FROM machine WHERE name = 'LATHE 1'") && lathe.next());
        MessageBoxRecorder boxes;
        cSetList list;
        list.selectToolset(lathe.value(0).toInt(), true);
        QString offered;
        // The hook stands in for the dialog. It records the folder the dialog opens at and answers
        // tools.csv in that folder.
        cSetList::setFileDialogHook([&](QFileDialog &d) {
            offered = d.directory().absolutePath();
            return d.directory().absoluteFilePath("tools.csv");
        });
        QSignalSpy asked(&list, &cSetList::sigNewToolset);
        list.slotCsvImport();
        // The hook is reset to empty so later code gets the normal dialog.
        cSetList::setFileDialogHook({});
        QCOMPARE(offered, wd.filePath("demo/csv"));
        QCOMPARE(asked.size(), 1);
        // Argument 1 of the single sigNewToolset emission is the value handed to importToolset.
        list.importToolset(asked.first().at(1).toString());
        QDir::setCurrent(wd.path());
        // The import must finish without any message box.
        QCOMPARE(boxes.boxes().size(), 0);
        QSqlQuery q(db);
        // The imported table is named after the file, and it must hold the five tools.
        QVERIFY(q.exec("SELECT COUNT(*) FROM tools JOIN toolingTables USING (idTable) WHERE name = 'tools'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 5);
        db.close();
    }
    // Removing the default connection here lets the next test add it again.
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
}

void TestEntry::demoTagMeasures_data()
{
    QTest::addColumn<QString>("field");
    // The field text must equal a Label in the tag editor's field list.
    QTest::newRow("X") << "Radius X";
    QTest::newRow("Z") << "Length Z";
}

// The RFID machine of the demo reads the board simulator's start counts as a
// tool whose X and Z the tag editor's measure buttons take within the demo
// layout's bounds, so the tag can be written.
void TestEntry::demoTagMeasures()
{
    QFETCH(QString, field);
    const QString program = TestWorkDir::builtProgram("make-demo");
    QVERIFY2(!program.isEmpty(), "make-demo not built");
    AxbLinkFixture::Options o;
    o.autoAnswer = true;
    AxbLinkFixture f(o);
    f.board.setCounts(26000, 98000); // axb-sim's start
    FakeBalluffHead head;
    const QString demo = f.workDir.filePath("demo");
    QProcess tool;
    // The fake Balluff head's pseudo-terminal is passed to make-demo as the RFID head.
    tool.start(program, {demo, "/dev/null", QString::fromLocal8Bit(qgetenv("T8A_SOURCE_DIR")) + "/demo",
                         "--rfid-head", head.slavePath()});
    QVERIFY(tool.waitForFinished(kProcessWaitMs));
    QCOMPARE(tool.exitCode(), 0);

    QVERIFY(QDir::setCurrent(demo));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE");
        db.setDatabaseName("T8A_M.sqlite");
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("SELECT idMachine FROM machine WHERE name = 'LATHE 5 RFID'") && q.next());
        // CurrentMachine is set to the RFID machine before the link and the editor are created.
        CurrentMachine = getMachineData(q.value(0).toInt());
    }
    MachineSettings.mmDecimals = 3;
    MachineSettings.idleClick = 0; // no camera frames to wait for
    cAxisInterface *link = f.start();
    // The test waits up to 60 s for the link to report an X scale of 260000 before the editor
    // opens.
    QTRY_COMPARE_WITH_TIMEOUT(link->getScaleX(), 260000, 60000);

    MessageBoxRecorder boxes;
    QWidget host;
    MeasureServer measure(link, nullptr, nullptr, nullptr);
    {
        // The editor lives in this inner scope so it is destroyed before the directory is restored
        // and the connection removed.
        cBalluffUI editor(&host, &measure);
        QVERIFY(editor.init());
        int row = 0;
        // The loop finds the row whose label matches the field; the next check fails if there is
        // none.
        while (row < editor.fieldList().size() && editor.fieldList().at(row).Label != field)
            ++row;
        QVERIFY(row < editor.fieldList().size());
        // The tag as the demo starts it: the layout's defaults.
        boxes.answer(QMessageBox::Yes);
        editor.form()->pbDefault->click();
        boxes.clear();
        auto *value = qobject_cast<QLineEdit *>(editor.editor(row));
        // The value is cleared so that non-empty text after clicking column 2's button proves the
        // measurement filled it.
        value->clear();
        qobject_cast<QPushButton *>(editor.table()->cellWidget(row, 2))->click();
        QCOMPARE(boxes.boxes().size(), 0);
        QVERIFY(!value->text().isEmpty());
        // What the write checks first.
        QString refused;
        // validateData fills refused with its reason, and the failure message shows that reason
        // next to the measured value.
        QVERIFY2(editor.validateData(refused), qPrintable(value->text() + ": " + refused));
    }
    // The current directory and the default connection are put back for later tests.
    QDir::setCurrent(f.workDir.path());
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
}

QTEST_MAIN(TestEntry)
#include "tst_entry.moc"
