#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include "shared/App.h"
#include "shared/FatalExit.h"
#include "shared/SharedStruct.h"
#include "support/MessageBoxRecorder.h"
#include "support/StorageFault.h"
#include "support/TestWorkDir.h"

namespace {
// The statement is left without its closing parenthesis, so that rows can append extra column
// definitions before adding the ")".
const char kLegacyMachine[] =
    "CREATE TABLE machine (idMachine INTEGER PRIMARY KEY, name VARCHAR(50), Xref INTEGER, Zref INTEGER, "
    "sysXref INTEGER, sysZref INTEGER, isRadius BOOL, IsMM BOOL, swapXZ BOOL, reverseX BOOL, reverseZ BOOL, "
    "linkToMasterX BOOL, linkToMasterZ BOOL, idMasterX INTEGER, idMasterZ INTEGER, smartX INTEGER, smartZ INTEGER, "
    "calibrationDate DATE, PostPro VARCHAR(50), Balluff VARCHAR(50)";
const QStringList kLegacyColumns = {"idMachine", "name", "Xref", "Zref", "sysXref", "sysZref", "isRadius", "IsMM",
                                    "swapXZ", "reverseX", "reverseZ", "linkToMasterX", "linkToMasterZ", "idMasterX",
                                    "idMasterZ", "smartX", "smartZ", "calibrationDate", "PostPro", "Balluff"};
const char kNfc[] = "CREATE TABLE 'NFC_Spindle' ( `SerialNumber` CHAR NOT NULL UNIQUE, `Type` CHAR NOT NULL, "
                    "`SysCRef` INTEGER NOT NULL DEFAULT (0) )";

// The QSqlDatabase handle sits in an inner scope so it is destroyed before removeDatabase. If it
// still existed, Qt would warn that the connection is still in use. Passing false makes database()
// fetch the connection without opening it.
void closeDatabase()
{
    {
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
}

// Runs statements on a file through a connection of its own.
bool prepareFile(const QString &file, const QStringList &statements)
{
    // If open fails, the statements still run and fail on the closed connection, so ok ends up
    // false either way.
    bool ok = true;
    {
        // A named connection keeps setup work off the default connection that openDatabase uses.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "setup");
        db.setDatabaseName(file);
        ok = db.open();
        for (const QString &st : statements) {
            QSqlQuery q(db);
            if (!q.exec(st)) {
                qWarning() << st << q.lastError().text();
                ok = false;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("setup");
    return ok;
}

int schemaVersion()
{
    QSqlQuery q;
    if (!q.exec("PRAGMA schema_version") || !q.next())
        return -1;
    return q.value(0).toInt();
}

// Each row of table_info describes one column, in order. pk is 1 for the first column of the
// primary key, so pkColumn receives its index, or stays untouched if there is none. An unknown
// table yields an empty list.
QStringList columns(const QString &table, QStringList *types = nullptr, int *pkColumn = nullptr)
{
    QStringList names;
    QSqlQuery q;
    q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (q.next()) {
        names << q.value("name").toString();
        if (types)
            *types << q.value("type").toString();
        if (pkColumn && q.value("pk").toInt() == 1)
            *pkColumn = names.size() - 1;
    }
    return names;
}

// Tables named sqlite_% are excluded, which drops the sqlite_sequence table that AUTOINCREMENT
// creates. ORDER BY uses binary collation, so upper case sorts first: "NFC_Spindle" comes before
// "dnc".
QStringList tables()
{
    QStringList names;
    QSqlQuery q;
    q.exec("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
    while (q.next())
        names << q.value(0).toString();
    return names;
}

// Resetting first clears earlier values. sync writes the name out so that openDatabase finds it
// under /Database/Name.
void setDatabaseName(const QString &name)
{
    App::resetKovraSettings();
    App::kovraSettings().setValue("/Database/Name", name);
    App::kovraSettings().sync();
}
}

class TestDatabase : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void upgrade_data();
    void upgrade();
    void upgradeCut_data();
    void upgradeCut();
    void dncTable();
    void newInstallation_data();
    void newInstallation();
    void idsNeverReused_data();
    void idsNeverReused();
    void schemaStatements();
    void databaseNameFromSettings();
    void cannotOpen_data();
    void cannotOpen();
};

void TestDatabase::init()
{
    App::resetKovraSettings();
}

void TestDatabase::cleanup()
{
    closeDatabase();
    setFatalExitHook({});
    App::resetKovraSettings();
}

// schemaChanges is the expected rise in schema_version. For the plain legacy row it is 1 folder
// column + 4 + 4 tenths columns + 2 tables (dnc, NFC_Spindle) = 11.
void TestDatabase::upgrade_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QStringList>("machineColumns");
    QTest::addColumn<int>("schemaChanges");

    const QString legacy = QString::fromLatin1(kLegacyMachine) + ")";
    // The post-processor output's folder, added first.
    const QStringList folder = {"networkPath"};
    const QStringList four = {"spindleType", "dncSocket", "dncFormat", "toolId"};
    // References and smart offsets in tenths of a micrometre, added last.
    const QStringList tenths = {"XrefTenths", "ZrefTenths", "smartXTenths", "smartZTenths"};
    // With tooling tables, the tools table gains 6 columns and one index, giving 1+4+4+6+2+1 = 18.
    QTest::newRow("legacy machine")
        << QStringList{legacy} << kLegacyColumns + folder + four + tenths << 1 + 4 + 4 + 2;
    // The tools get their nominal values and tolerances too.
    QTest::newRow("legacy with tooling tables")
        << QStringList{legacy, "CREATE TABLE toolingTables (idTable INTEGER PRIMARY KEY, idMachine INTEGER, name)",
                       "CREATE TABLE tools (idTool INTEGER PRIMARY KEY, idTable, t, x, z, code, angle, cr)"}
        << kLegacyColumns + folder + four + tenths << 1 + 4 + 4 + 6 + 2 + 1;
    // Here three of the four columns already exist. networkPath and toolId are appended after them
    // in upgrade order, then the tenths columns, then the two tables: 2+4+2 = 8.
    QTest::newRow("dncSocket without toolId")
        << QStringList{QString::fromLatin1(kLegacyMachine) + ", spindleType CHAR, dncSocket CHAR, dncFormat CHAR)"}
        << kLegacyColumns + QStringList{"spindleType", "dncSocket", "dncFormat", "networkPath", "toolId"} + tenths
        << 2 + 4 + 2;
    // Only spindleType is missing, so it lands last among the four: 1+4+2 = 7.
    QTest::newRow("spindleType missing only")
        << QStringList{QString::fromLatin1(kLegacyMachine) + ", networkPath VARCHAR(100), dncSocket CHAR, dncFormat CHAR, "
                                                              "toolId BOOL)"}
        << kLegacyColumns + QStringList{"networkPath", "dncSocket", "dncFormat", "toolId", "spindleType"} + tenths
        << 1 + 4 + 2;
    // All machine columns are present, so only the missing tables remain to be created.
    const QString complete =
        QString::fromLatin1(kLegacyMachine) + ", networkPath VARCHAR(100), spindleType CHAR, dncSocket CHAR, "
                                              "dncFormat CHAR, toolId BOOL, XrefTenths INTEGER, ZrefTenths INTEGER, "
                                              "smartXTenths INTEGER, smartZTenths INTEGER)";
    const QStringList completeColumns = kLegacyColumns + folder + four + tenths;
    // Only NFC_Spindle is created, which is one change.
    QTest::newRow("dnc without NFC_Spindle")
        << QStringList{complete, "CREATE TABLE dnc (idTool INTEGER PRIMARY KEY NOT NULL)"} << completeColumns << 1;
    QTest::newRow("NFC_Spindle without dnc") << QStringList{complete, kNfc} << completeColumns << 1;
    // Nothing is left to do, so schema_version must not move.
    QTest::newRow("both present")
        << QStringList{complete, "CREATE TABLE dnc (idTool INTEGER PRIMARY KEY NOT NULL)", kNfc} << completeColumns
        << 0;
    // Without machine the upgrades of machine fail and are passed over; the
    // file is not taken for a new installation since it holds a table.
    QTest::newRow("no machine table") << QStringList{"CREATE TABLE other (a)"} << QStringList() << 2;
}

void TestDatabase::upgrade()
{
    QFETCH(QStringList, setup);
    QFETCH(QStringList, machineColumns);
    QFETCH(int, schemaChanges);
    TestWorkDir wd;
    QVERIFY(prepareFile(wd.filePath("T8A_M.sqlite"), setup));
    // The starting schema_version is read through a separate probe connection, which is closed and
    // removed before openDatabase runs.
    int before = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "probe");
        db.setDatabaseName(wd.filePath("T8A_M.sqlite"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("PRAGMA schema_version") && q.next());
        before = q.value(0).toInt();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("probe");

    MessageBoxRecorder rec;
    QVERIFY(openDatabase());
    // No message box means the upgrade steps that failed, such as the machine columns when there
    // is no machine table, were passed over without a prompt.
    QCOMPARE(rec.boxes().size(), 0);
    QCOMPARE(columns("machine"), machineColumns);
    QCOMPARE(schemaVersion() - before, schemaChanges);
    QVERIFY(tables().contains("dnc"));
    QVERIFY(tables().contains("NFC_Spindle"));
    if (machineColumns.isEmpty())
        QVERIFY(!tables().contains("machine"));
    // Only setups that created tools are checked for the added columns and for an index on
    // idTable.
    if (tables().contains("tools")) {
        for (const char *c : {"Xth", "XtolPlus", "XtolMinus", "Zth", "ZtolPlus", "ZtolMinus"})
            QVERIFY2(columns("tools").contains(QLatin1String(c)), c);
        QSqlQuery index;
        QVERIFY(index.exec("SELECT sql FROM sqlite_master WHERE type='index' AND tbl_name='tools'") && index.next());
        QVERIFY(index.value(0).toString().contains("(idTable)"));
    }

    // The next start finds nothing to do.
    const int after = schemaVersion();
    // Reopening must find every step already done: neither the version nor the column order may
    // change.
    closeDatabase();
    QVERIFY(openDatabase());
    QCOMPARE(schemaVersion(), after);
    QCOMPARE(columns("machine"), machineColumns);
}

// done runs from 1 to 17. Running all 18 steps is the complete upgrade, and 0 steps is the
// untouched file that upgrade() already covers.
void TestDatabase::upgradeCut_data()
{
    QTest::addColumn<int>("done");
    // The legacy file with tooling tables: 5 machine columns, 4 tenths
    // columns, dnc, NFC_Spindle, 6 tools columns and the index.
    for (int done = 1; done < 18; ++done)
        QTest::newRow(qPrintable(QString("cut after step %1").arg(done))) << done;
}

// A start cut short after any step of the upgrade (each commits on its
// own): the next start finishes it, into the file an uncut upgrade makes.
void TestDatabase::upgradeCut()
{
    QFETCH(int, done);
    TestWorkDir wd;
    QVERIFY(prepareFile(wd.filePath("T8A_M.sqlite"),
                        {QString::fromLatin1(kLegacyMachine) + ")",
                         "CREATE TABLE toolingTables (idTable INTEGER PRIMARY KEY, idMachine INTEGER, name)",
                         "CREATE TABLE tools (idTool INTEGER PRIMARY KEY, idTable, t, x, z, code, angle, cr)"}));
    {
        // This uses the default connection, so QSqlQuery() runs the steps against this file. The
        // scope ends the handle before closeDatabase removes the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE");
        db.setDatabaseName(wd.filePath("T8A_M.sqlite"));
        QVERIFY(db.open());
        const QStringList steps = upgradeStatements();
        // The 18 steps match the count in the tooling-tables row: 1+4+4+6+2+1.
        QCOMPARE(steps.size(), 18);
        for (int i = 0; i < done; ++i)
            QVERIFY2(QSqlQuery().exec(steps.at(i)), qPrintable(steps.at(i)));
    }
    closeDatabase();

    MessageBoxRecorder rec;
    QVERIFY(openDatabase());
    QCOMPARE(rec.boxes().size(), 0);
    // Whatever step the cut came after, the columns must end up in the same order an uncut upgrade
    // gives.
    QCOMPARE(columns("machine"), (kLegacyColumns + QStringList{"networkPath", "spindleType", "dncSocket", "dncFormat",
                                                               "toolId", "XrefTenths", "ZrefTenths", "smartXTenths",
                                                               "smartZTenths"}));
    QCOMPARE(columns("tools"), (QStringList{"idTool", "idTable", "t", "x", "z", "code", "angle", "cr", "Xth",
                                            "XtolPlus", "XtolMinus", "Zth", "ZtolPlus", "ZtolMinus"}));
    QCOMPARE(tables(), (QStringList{"NFC_Spindle", "dnc", "machine", "toolingTables", "tools"}));
    // 122 is idTool plus 100 numeric and 21 text columns.
    QCOMPARE(columns("dnc").size(), 122);
    // A machine is written with every column the program writes.
    QSqlQuery q;
    QVERIFY2(q.exec("INSERT INTO machine (name, dncFormat, dncSocket, toolId, spindleType, XrefTenths) "
                    "VALUES ('m', 'f', 's', 1, 'HSK', 10)"),
             qPrintable(q.lastError().text()));
    const int version = schemaVersion();
    closeDatabase();
    QVERIFY(openDatabase());
    QCOMPARE(schemaVersion(), version);
}

// Checks the layout of the dnc table that an upgrade creates: its column names, declared types and
// key position, plus the constraints and default of NFC_Spindle.
void TestDatabase::dncTable()
{
    TestWorkDir wd;
    QVERIFY(prepareFile(wd.filePath("T8A_M.sqlite"), {QString::fromLatin1(kLegacyMachine) + ")"}));
    QVERIFY(openDatabase());
    QStringList types;
    int pk = -1;
    const QStringList names = columns("dnc", &types, &pk);
    QCOMPARE(names.size(), 122);
    QStringList expected{"idTool"};
    QStringList expectedTypes{"INTEGER"};
    for (int i = 0; i < 100; ++i) {
        expected << QStringLiteral("dncNum%1").arg(i);
        expectedTypes << "FLOAT";
    }
    for (int i = 0; i < 21; ++i) {
        expected << QStringLiteral("dncAlpha%1").arg(i);
        expectedTypes << "VARCHAR(20)";
    }
    QCOMPARE(names, expected);
    QCOMPARE(types, expectedTypes);
    // A pk index of 0 means idTool, the first column, is the primary key.
    QCOMPARE(pk, 0);

    QStringList nfcTypes;
    QCOMPARE(columns("NFC_Spindle", &nfcTypes), (QStringList{"SerialNumber", "Type", "SysCRef"}));
    QSqlQuery q;
    QVERIFY(q.exec("INSERT INTO NFC_Spindle (SerialNumber, Type) VALUES ('a', 'HSK')"));
    // The second insert repeats serial number 'a', so the UNIQUE constraint must reject it.
    QVERIFY2(!q.exec("INSERT INTO NFC_Spindle (SerialNumber, Type) VALUES ('a', 'SK')"), "serial numbers are unique");
    QVERIFY(q.exec("SELECT SysCRef FROM NFC_Spindle") && q.next());
    // SysCRef was not given in the insert, so it takes its DEFAULT (0).
    QCOMPARE(q.value(0).toInt(), 0);
}

void TestDatabase::newInstallation_data()
{
    QTest::addColumn<bool>("emptyFileFirst");
    QTest::newRow("no file") << false;
    QTest::newRow("empty file") << true;
}

// A missing file and an empty file must both be treated as a new installation, with no message box
// shown.
void TestDatabase::newInstallation()
{
    QFETCH(bool, emptyFileFirst);
    TestWorkDir wd;
    if (emptyFileFirst)
        QVERIFY(wd.writeFile("T8A_M.sqlite", QByteArray()));
    MessageBoxRecorder rec;
    QVERIFY(openDatabase());
    QCOMPARE(rec.boxes().size(), 0);
    QVERIFY(QFile::exists(wd.filePath("T8A_M.sqlite")));
    QCOMPARE(tables(), (QStringList{"NFC_Spindle", "dnc", "machine", "toolingTables", "tools"}));

    QStringList machine = columns("machine");
    for (const char *c : {"idMachine", "name", "Xref", "Zref", "sysXref", "sysZref", "isRadius", "IsMM", "swapXZ",
                          "reverseX", "reverseZ", "linkToMasterX", "linkToMasterZ", "idMasterX", "idMasterZ", "smartX",
                          "smartZ", "calibrationDate", "PostPro", "networkPath", "Balluff", "dncSocket", "dncFormat",
                          "toolId", "spindleType"})
        QVERIFY2(machine.contains(QLatin1String(c)), c);
    QCOMPARE(machine.first(), QString("idMachine"));
    QCOMPARE(machine.at(1), QString("name"));
    // removeDuplicates returns how many entries it removed, so 0 means no column name appears
    // twice.
    QCOMPARE(machine.removeDuplicates(), 0);
    QCOMPARE(columns("toolingTables"), (QStringList{"idTable", "idMachine", "name"}));
    // In a new installation the tools columns come in this order: Xth and Zth before the
    // tolerances. This differs from the order the upgrade appends them in.
    QCOMPARE(columns("tools"), (QStringList{"idTool", "idTable", "t", "x", "z", "code", "angle", "cr", "Xth", "Zth",
                                            "XtolPlus", "XtolMinus", "ZtolPlus", "ZtolMinus"}));

    // The schema already holds what the upgrade would add.
    const int version = schemaVersion();
    closeDatabase();
    QVERIFY(openDatabase());
    QCOMPARE(schemaVersion(), version);
}

void TestDatabase::idsNeverReused_data()
{
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::newRow("machine") << "INSERT INTO machine (name) VALUES ('m')" << "machine" << "idMachine";
    QTest::newRow("toolingTables") << "INSERT INTO toolingTables (idMachine, name) VALUES (1, 't')"
                                   << "toolingTables" << "idTable";
    QTest::newRow("tools") << "INSERT INTO tools (idTable, t) VALUES (1, 4)" << "tools" << "idTool";
}

// Two inserts give ids 1 and 2. The second row is then deleted, and the next insert must get 3.
// Without AUTOINCREMENT, SQLite would hand out 2 again, one past the largest rowid left.
void TestDatabase::idsNeverReused()
{
    QFETCH(QString, insert);
    QFETCH(QString, table);
    QFETCH(QString, key);
    TestWorkDir wd;
    QVERIFY(openDatabase());
    QSqlQuery q;
    QVERIFY(q.exec(insert));
    QVERIFY(q.exec(insert));
    const int last = q.lastInsertId().toInt();
    QCOMPARE(last, 2);
    // The two-argument arg fills %1 and %2 with the table and key, and the following arg(last)
    // fills %3.
    QVERIFY(q.exec(QStringLiteral("DELETE FROM %1 WHERE %2=%3").arg(table, key).arg(last)));
    QVERIFY(q.exec(insert));
    QCOMPARE(q.lastInsertId().toInt(), 3);
}

// Each statement must create a table with an AUTOINCREMENT key and carry no trailing ';'.
void TestDatabase::schemaStatements()
{
    const QStringList statements = newInstallationStatements();
    QCOMPARE(statements.size(), 3);
    for (const QString &st : statements) {
        QVERIFY2(st.startsWith("CREATE TABLE"), qPrintable(st));
        QVERIFY2(st.contains("INTEGER PRIMARY KEY AUTOINCREMENT"), qPrintable(st));
        QVERIFY2(!st.endsWith(';'), qPrintable(st));
    }
}

// The relative name from the settings must be resolved inside the work folder, and the default
// file name must not be created alongside it.
void TestDatabase::databaseNameFromSettings()
{
    TestWorkDir wd;
    QVERIFY(QDir(wd.path()).mkpath("data"));
    setDatabaseName("./data/shop.sqlite");
    QVERIFY(openDatabase());
    QVERIFY(QFile::exists(wd.filePath("data/shop.sqlite")));
    QVERIFY(!QFile::exists(wd.filePath("T8A_M.sqlite")));
    QVERIFY(tables().contains("machine"));
}

void TestDatabase::cannotOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("room"); // bytes a file may grow to; -1: as the disk has
    QTest::addColumn<QString>("text");
    // "folder" is a directory, made by cannotOpen itself, so it cannot be opened as a database.
    QTest::newRow("folder") << "./folder" << qint64(-1) << "Unable to open database!";
    QTest::newRow("missing folder") << "./nowhere/T8A_M.sqlite" << qint64(-1) << "Unable to open database!";
    // A first start on a disk that refuses the new installation: told with
    // the store's reason, nothing of it stays, and the next start with room
    // installs as a first one does.
    for (const qint64 room : {0, 4096, 16384})
        QTest::newRow(qPrintable(QString("new installation, room for %1 bytes").arg(room)))
            << "./T8A_M.sqlite" << room << "Unable to create database!";
}

void TestDatabase::cannotOpen()
{
    QFETCH(QString, name);
    QFETCH(qint64, room);
    QFETCH(QString, text);
    TestWorkDir wd;
    QVERIFY(QDir(wd.path()).mkpath("folder"));
    setDatabaseName(name);
    MessageBoxRecorder rec;
    QList<int> exits;
    // The hook records exit codes in place of ending the process, so the test can continue after
    // the fatal path.
    setFatalExitHook([&](int code) { exits << code; });
    {
        // For rows with room -1 no fault is injected. The scope removes the fault before the
        // second start below.
        StorageFault full(room < 0 ? StorageFault::None : StorageFault::FullDisk, wd.filePath(name), room);
        QVERIFY(full.holds());
        QVERIFY(!openDatabase());
    }
    QCOMPARE(exits, QList<int>{0});
    QCOMPARE(rec.boxes().size(), 1);
    const QMessageBoxKovra::Box &b = rec.boxes().first();
    QCOMPARE(b.kind, QMessageBox::Critical);
    QCOMPARE(b.parent, static_cast<QWidget *>(nullptr));
    QCOMPARE(b.title, QString("Database error"));
    // Open failures show the exact text. Install failures show the text, a newline, and a
    // non-empty reason from the store.
    if (room < 0)
        QCOMPARE(b.text, text);
    else
        QVERIFY2(b.text.startsWith(text + "\n") && b.text.size() > text.size() + 1, qPrintable(b.text));
    QCOMPARE(int(b.buttons), int(QMessageBox::Ok));
    QCOMPARE(b.defaultButton, QMessageBox::NoButton);
    QVERIFY(!QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).isOpen());
    if (room < 0)
        return;

    // A fresh default connection must find no tables, so nothing of the refused installation
    // survives.
    closeDatabase();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE");
        db.setDatabaseName(wd.filePath(name));
        QVERIFY(db.open());
        QCOMPARE(tables(), QStringList());
    }
    closeDatabase();
    // With room again, the install completes. The exit and box counts stay at 1, showing no new
    // error.
    QVERIFY(openDatabase());
    QCOMPARE(exits.size(), 1);
    QCOMPARE(rec.boxes().size(), 1);
    QCOMPARE(tables(), (QStringList{"NFC_Spindle", "dnc", "machine", "toolingTables", "tools"}));
    QSqlQuery q;
    QVERIFY2(q.exec("INSERT INTO machine (name, dncFormat, toolId) VALUES ('m', 'f', 1)"),
             qPrintable(q.lastError().text()));
}

QTEST_MAIN(TestDatabase)
#include "tst_database.moc"
