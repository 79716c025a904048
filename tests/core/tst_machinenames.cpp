/*
 * Tests which machine rows each machine list offers and the single rule for new machine and
 * tooling-table names. Row filtering runs against a private in-memory SQLite table filled from
 * kNames, through the offered helper. The name rule runs against the tooling database opened by
 * ToolingDb: first every path that creates a name is tried, then names are stored directly, past
 * the rule, to check that they are still found and kept. initTestCase must run first, since it
 * creates the working folder and both databases, and cleanupTestCase undoes this in reverse order.
 */
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include "machines/MachineNames.h"
#include "machines/MachineRows.h"
#include "shared/CheckedStore.h"
#include "support/ToolingDb.h"
#include "tooling/DncData.h"
#include "tooling/TableCopy.h"
#include "tooling/ToolingTables.h"

#include <memory>

namespace {
// Inserted in this order into an empty AUTOINCREMENT table, so each name's id is its index plus 1.
const QStringList kNames{"LATHE1", "*FACTORY ZERO*", "*SERVICE", "*factory zero*", " *FACTORY ZERO*", "A*B", ""};
}

// Which machine rows each list offers: the main window's and the input box's
// machine lists and the machine list (operator or super user), the machine
// editor's masters (as an operator's list), and the serial line; and the
// rule of the names made.
class TestMachineNames : public QObject
{
    Q_OBJECT

    QSqlDatabase db;
    // Kept in a pointer so that it is created in initTestCase and removed in cleanupTestCase,
    // after ToolingDb::close.
    std::unique_ptr<TestWorkDir> wd;

    QStringList offered(const QString &sql)
    {
        QStringList names;
        QSqlQuery q(db);
        // A failed query returns one marker entry instead of an empty list. An empty list would
        // pass every row that expects a name to be missing.
        if (!q.exec(sql))
            return {"(refused: " + sql + ")"};
        while (q.next())
            names << q.value(0).toString();
        return names;
    }

private slots:
    void initTestCase()
    {
        wd = std::make_unique<TestWorkDir>();
        QVERIFY(ToolingDb::open());
        // Its own connection name keeps this in-memory database apart from the default connection
        // ToolingDb uses.
        db = QSqlDatabase::addDatabase("QSQLITE", "machinenames");
        db.setDatabaseName(":memory:");
        QVERIFY(db.open());
        QSqlQuery q(db);
        // AUTOINCREMENT on an empty table gives the ids 1 to 7 in insertion order.
        QVERIFY(q.exec("CREATE TABLE machine (idMachine INTEGER PRIMARY KEY AUTOINCREMENT, name VARCHAR(100))"));
        for (const QString &name : kNames) {
            QVERIFY(q.prepare("INSERT INTO machine (name) VALUES (:name)"));
            q.bindValue(":name", name);
            QVERIFY(q.exec());
        }
    }

    void rowsOffered_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("operatorList");
        QTest::addColumn<bool>("superUserList");
        QTest::addColumn<bool>("serialLine");
        QTest::newRow("a machine") << "LATHE1" << true << true << true;
        // Only this exact spelling is hidden from operators. The lower-case and blank-prefixed
        // forms below stay offered.
        QTest::newRow("the factory zero") << "*FACTORY ZERO*" << false << true << false;
        // A leading "*" makes a system row, which is kept off the serial line even when a list
        // offers it.
        QTest::newRow("another system row") << "*SERVICE" << true << true << false;
        QTest::newRow("the factory zero in other case") << "*factory zero*" << true << true << false;
        // The blank before the star means this is not a system row, so the serial line takes it.
        QTest::newRow("the factory zero after a blank") << " *FACTORY ZERO*" << true << true << true;
        QTest::newRow("a star inside") << "A*B" << true << true << true;
        QTest::newRow("no name") << "" << true << true << true;
    }
    void rowsOffered()
    {
        QFETCH(QString, name);
        QFETCH(bool, operatorList);
        QFETCH(bool, superUserList);
        QFETCH(bool, serialLine);
        // offeredQuery(false) gives an operator's list and offeredQuery(true) the super user's,
        // which here offers every row.
        QCOMPARE(offered(MachineNames::offeredQuery(false)).contains(name), operatorList);
        QCOMPARE(offered(MachineNames::offeredQuery(true)).contains(name), superUserList);
        // The machine list's filter and the masters' condition.
        const QString condition = MachineNames::offeredCondition(false);
        QCOMPARE(offered("SELECT name FROM machine WHERE " + condition).contains(name), operatorList);
        // The super user's condition is empty, meaning no filter at all.
        QCOMPARE(MachineNames::offeredCondition(true), QString());
        // The serial line takes exactly the names that are not system rows.
        QCOMPARE(!MachineNames::isSystemRow(name), serialLine);
    }

    // The one rule of a new machine or tooling-table name, on each road of
    // the core that makes one; and the same name stored before the rule:
    // found as it is, kept by a store that leaves it alone, and made fit for
    // a copy. The refusals' last line says what to change. Beside each name
    // made: a machine "MΩ" and on each machine a table "TΩ".
    void nameRule_data()
    {
        QTest::addColumn<QString>("name");
        // An empty refusal means the name is taken.
        QTest::addColumn<QString>("machine"); // the refusal of a new machine, empty: taken
        QTest::addColumn<QString>("table");   // the same of a new tooling table
        const QString longName = "It has 21 characters: a name has at most 20.";
        const QString control = "It holds a control character (a TAB, a line end): a name holds none.";
        const QString at = "It holds \"@\": the serial line separates names with \"@\" and \"|\", a name holds neither.";
        const QString bar = "It holds \"|\": the serial line separates names with \"@\" and \"|\", a name holds neither.";
        const QString slash = "It holds \"/\": the serial line lists a table as machine/table, a machine name holds no \"/\".";
        const QString cannot = "\" (a character the line cannot carry reads \"?\"), like the ";
        const QString likeTable = "On the serial line it reads \"T?" + cannot + "table \"TΩ\": the line lists no two "
                                  "tables of a machine alike.";
        // One character outside the basic plane, stored in a QString as two UTF-16 units.
        const QString astral = QString::fromUcs4(U"𝔸");
        QTest::newRow("plain") << "LATHE 1" << "" << "";
        QTest::newRow("20 characters") << QString(20, 'N') << "" << "";
        QTest::newRow("21 characters") << QString(21, 'N') << longName << longName;
        QTest::newRow("beyond 8 bits") << QString::fromUtf8("DREH \u03a9") << "" << "";
        QTest::newRow("quote and percent") << "O'NEIL 50%" << "" << "";
        QTest::newRow("TAB") << "A\tB" << control << control;
        QTest::newRow("line feed") << "A\nB" << control << control;
        QTest::newRow("CR") << "A\rB" << control << control;
        QTest::newRow("NUL") << QString("A") + QChar(0) + "B" << control << control;
        // DEL (0x7f) and the C1 code 0x85 count as control characters just like the C0 ones.
        QTest::newRow("DEL") << "A\x7f" << control << control;
        QTest::newRow("control beyond 7 bits") << QString("A") + QChar(0x85) << control << control;
        QTest::newRow("at sign") << "A@B" << at << at;
        QTest::newRow("bar") << "A|B" << bar << bar;
        // "/" is refused only for a machine name, since tables are listed as machine/table.
        QTest::newRow("slash") << "A/B" << slash << "";
        QTest::newRow("star") << "A*B" << "Machine name can't contain * character" << "";
        QTest::newRow("the factory zero") << "*FACTORY ZERO*" << "" << "";
        // An empty name is refused only for a machine; a tooling table named "" is taken.
        QTest::newRow("empty") << "" << "Machine name can't be empty" << "";
        // "€" cannot be carried on the line and reads "?", so "T€" reads "T?" and clashes with the
        // existing table "TΩ". A literal "T?" clashes in the same way.
        QTest::newRow("listed like a table") << QString::fromUtf8("T€") << "" << likeTable;
        QTest::newRow("question mark listed like a table") << "T?" << "" << likeTable;
        QTest::newRow("listed like a machine") << QString::fromUtf8("M€")
                                               << "On the serial line it reads \"M?" + cannot
                                                      + "machine \"MΩ\": the line lists no two machines alike."
                                               << "";
        // 20 such characters are 40 UTF-16 units but are still accepted, so length is counted in
        // characters, not units.
        QTest::newRow("20 characters beyond the basic plane") << astral.repeated(20) << "" << "";
        QTest::newRow("21 characters beyond the basic plane") << astral.repeated(21) << longName << longName;
    }
    void nameRule()
    {
        QFETCH(QString, name);
        QFETCH(QString, machine);
        QFETCH(QString, table);
        using MachineNames::Named;
        ToolingDb::emptyTables();
        QVERIFY(ToolingDb::exec("DELETE FROM machine"));
        // The two "Machine name can't" refusals and the empty result are one line and compared as
        // they are. Every other refusal is a heading line, a line end and then the reason.
        const auto told = [](const QString &refusal, const QString &head, const QString &why) {
            if (why.isEmpty() || why.startsWith("Machine name can't"))
                return refusal == why;
            return refusal == head + "\n" + why;
        };
        const QString omega = QString::fromUtf8("Ω");

        // Made: a new table, a table renamed, a copy, a new machine.
        const int lathe = ToolingDb::addMachine("LATHE");
        // MILL holds the table OTHER, which is renamed and copied below.
        const int mill = ToolingDb::addMachine("MILL");
        const int other = ToolingDb::addTable(mill, "OTHER");
        const s_machine drill = getMachineData(ToolingDb::addMachine("DRILL"));
        ToolingDb::addMachine("M" + omega);
        // Each of these machines gets a "TΩ" table, so a name that reads "T?" clashes whichever of
        // them it is made on.
        for (const int id : {lathe, mill, drill.idMachine})
            ToolingDb::addTable(id, "T" + omega);
        QString error;
        QCOMPARE(ToolingTables::insert(lathe, name, &error), table.isEmpty());
        QVERIFY2(told(error, "Tooling table name not valid", table), qPrintable(error));
        error.clear();
        QCOMPARE(ToolingTables::rename(other, name, &error), table.isEmpty());
        QVERIFY(told(error, "Tooling table name not valid", table));
        // When the name is taken, the rename leaves no table called OTHER. A refused rename leaves
        // it in place.
        QCOMPARE(ToolingDb::probe(QString("SELECT COUNT(*) FROM toolingTables WHERE name='OTHER'")).toInt(),
                 table.isEmpty() ? 0 : 1);
        error.clear();
        // Copies OTHER onto DRILL under the new name. A positive result means the copy was made.
        QCOMPARE(TableCopy::copy(other, drill, drill, name, false, &error) > 0, table.isEmpty());
        QVERIFY(told(error, "Tooling table name not valid", table));
        s_machine m;
        m.name = name;
        {
            CheckedStore store;
            // true writes a new machine. CheckedStore carries the refusal text.
            QCOMPARE(MachineRows::write(store, m, true), machine.isEmpty());
            QVERIFY2(told(store.error(), "Machine name not valid", machine), qPrintable(store.error()));
        }

        // Found as stored before the rule.
        ToolingDb::emptyTables();
        QVERIFY(ToolingDb::exec("DELETE FROM machine"));
        m.idMachine = ToolingDb::addMachine(name);
        const int id = ToolingDb::addTable(m.idMachine, name);
        // toLatin1 turns each character Latin-1 cannot hold into "?", so "DREH Ω" is looked up as
        // "DREH ?/DREH ?".
        QCOMPARE(listedTable((name + "/" + name).toLatin1()), id);
        // The machine lookup is skipped for system rows and for the empty name, since neither is
        // offered on the serial line.
        if (!MachineNames::isSystemRow(name) && !name.isEmpty())
            QCOMPARE(listedMachine(name.toLatin1()), name);
        // Kept beside names listed alike, made since.
        ToolingDb::addMachine("M" + omega);
        ToolingDb::addTable(m.idMachine, "T" + omega);
        // Renaming a table to the name it already has is not refused, even if that name breaks the
        // rule.
        QCOMPARE(ToolingTables::renameRefusal(id, name), QString());
        QCOMPARE(MachineRows::nameRefusal(m, false), QString());
        {
            CheckedStore store;
            // false rewrites the existing machine; the store accepts it unchanged.
            QVERIFY(MachineRows::write(store, m, false));
        }
        // A copy's name is made without what a new name may not hold.
        QCOMPARE(MachineNames::refusal(TableCopy::candidateName(name, 0), Named::ToolingTable), QString());
    }

    void cleanupTestCase()
    {
        // Closes the database before removing the folder it was opened in, the reverse of
        // initTestCase.
        ToolingDb::close();
        wd.reset();
    }

    // Name and id, in name order.
    void offeredInOrder()
    {
        const QString all = MachineNames::offeredQuery(true);
        QStringList sorted = kNames;
        // std::sort compares UTF-16 units; for these ASCII names that matches SQLite's default
        // byte order, so "" comes first, then " *FACTORY ZERO*", then the names starting with "*".
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(offered(all), sorted);
        QSqlQuery q(db);
        QVERIFY(q.exec(all) && q.next());
        // The second column is the id. The first row is "" at index 6 of kNames, so its id must be
        // 7.
        QCOMPARE(q.value(1).toInt(), kNames.indexOf(q.value(0).toString()) + 1);
    }

};

QTEST_GUILESS_MAIN(TestMachineNames)
#include "tst_machinenames.moc"
