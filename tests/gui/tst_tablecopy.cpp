/*
 * Tests that copying a tooling table through the cSetList panel converts tool values to the target
 * machine's settings, asks once per differing flag, picks free copy names on the same machine, and
 * writes nothing when a question is cancelled or an insert fails. Before each test, init empties
 * the database; each test then builds machines, tables and tools with ToolingDb. copy() selects
 * the source table in a fresh panel and copies it, while MessageBoxRecorder supplies answers and
 * records each box shown. Results are read back as blank-joined rows through rows() and tables().
 */
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTableView>
#include <QtTest>

#include <memory>

#include "shared/SharedStruct.h"
#include "support/MessageBoxRecorder.h"
#include "support/ToolingDb.h"
#include "tooling/csetlist.h"

namespace {
// A machine whose columns are set by an SQL assignment list ("" for defaults).
int addMachine(const QString &name, const QString &set)
{
    const int id = ToolingDb::addMachine(name);
    // An empty list is skipped because "SET  WHERE" would be invalid SQL; the list is pasted
    // unquoted into the statement.
    if (!set.isEmpty())
        ToolingDb::exec(QStringLiteral("UPDATE machine SET %1 WHERE idMachine=%2").arg(set).arg(id));
    return id;
}

// Each row of the statement, its columns joined by blanks.
QStringList rows(const QString &sql)
{
    QStringList out;
    QSqlQuery q;
    q.exec(sql);
    while (q.next()) {
        QStringList f;
        for (int i = 0; i < q.record().count(); ++i)
            f << q.value(i).toString();
        out << f.join(' ');
    }
    return out;
}

QStringList tables(int idMachine)
{
    // Ordered by idTable, so copies follow the tables they were made from, in creation order.
    return rows(QStringLiteral("SELECT name FROM toolingTables WHERE idMachine=%1 ORDER BY idTable").arg(idMachine));
}
} // namespace

class tst_tablecopy : public QObject
{
    Q_OBJECT
    std::unique_ptr<ToolingDbScope> m_db;

    // The source machine with the table "name" holding tool 4, its list panel
    // showing it; copies the table named name to the target.
    void copy(const QString &source, int target, const QString &name = "SHAFT")
    {
        // The panel is owned by this stack widget and is destroyed when copy returns, so every
        // call works on a new panel.
        QWidget host;
        cSetList *list = new cSetList(&host);
        // The machine is found by name, which relies on init having deleted every machine so that
        // only one is called source.
        const int id = ToolingDb::probe(QStringLiteral("SELECT idMachine FROM machine WHERE name='%1'").arg(source)).toInt();
        // CurrentMachine is global state and is set to the source before the panel selects its
        // toolset.
        CurrentMachine = getMachineData(id);
        list->selectToolset(id, true);
        QSqlTableModel *m = list->tableModel();
        // Column 2 holds the table name; when several rows match, the last one becomes current.
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 2).data() == name)
                list->findChild<QTableView *>()->setCurrentIndex(m->index(r, 2));
        list->copyToolset(target);
        QCOMPARE(list->machineId(), id); // the list stays on the source machine
    }
    int sourceWithTool(const QString &set, double x, double z, const QString &table = "SHAFT")
    {
        const int id = addMachine("SOURCE", set);
        const int tool = ToolingDb::addTool(ToolingDb::addTable(id, table), 4, x, z, "CNMG");
        // Nonzero Xth and XtolPlus let the values test check that they arrive as 0, while cr and
        // angle are kept.
        ToolingDb::exec(QStringLiteral("UPDATE tools SET cr=0.8, angle=35.5, Xth=9, XtolPlus=0.1 WHERE idTool=%1").arg(tool));
        return id;
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<ToolingDbScope>();
        QVERIFY(m_db->isOpen());
    }
    void cleanupTestCase() { m_db.reset(); }
    void init()
    {
        // Clearing tables and machines before every data row keeps names and ids from earlier rows
        // out of each check.
        ToolingDb::emptyTables();
        ToolingDb::exec("DELETE FROM machine");
    }

    // t x z cr angle code Xth XtolPlus as they arrive: nominal values and
    // tolerances are not copied; X is shifted as a radius.
    void values_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("tool");
        // The rows imply a shift of 30 in radius X and 20 in Z between these references: 100
        // arrives as 70 and z 50 as 30. Radius to diameter gives (100-30)*2=140. Diameter to
        // radius gives (100-60)/2=20.
        const QString src = "Xref=50000, sysXref=1000000, Zref=120000", dst = "Xref=40000, sysXref=1200000, Zref=100000";
        QTest::newRow("reference shift: x 100 arrives as 70") << src << dst << 100.0 << "4 70 30 0.8 35.5 CNMG 0 0";
        // Every length is divided by 25.4: 25.4 becomes 1, 50 becomes 1.9685 and cr 0.8 becomes
        // 0.0315. The angle is unchanged.
        QTest::newRow("millimetre to inch") << "" << "IsMM=0" << 25.4 << "4 1 1.9685 0.0315 35.5 CNMG 0 0";
        // Lengths are multiplied by 25.4: 1 becomes 25.4, 50 becomes 1270 and 0.8 becomes 20.32.
        QTest::newRow("inch to millimetre") << "IsMM=0" << "" << 1.0 << "4 25.4 1270 20.32 35.5 CNMG 0 0";
        QTest::newRow("diameters shift by 2 dx") << src + ", isRadius=0" << dst + ", isRadius=0" << 100.0
                                                 << "4 40 30 0.8 35.5 CNMG 0 0";
        QTest::newRow("radius to diameter") << src << dst + ", isRadius=0" << 100.0 << "4 140 30 0.8 35.5 CNMG 0 0";
        QTest::newRow("diameter to radius") << src + ", isRadius=0" << dst << 100.0 << "4 20 30 0.8 35.5 CNMG 0 0";
        QTest::newRow("swap differs, Ok: X and Z erased") << src << dst + ", swapXZ=1" << 100.0
                                                         << "4 0 0 0.8 35.5 CNMG 0 0";
    }
    void values()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(double, x);
        QFETCH(QString, tool);
        sourceWithTool(source, x, 50);
        const int dst = addMachine("TARGET", target);
        MessageBoxRecorder rec;
        rec.answer(QMessageBox::Ok);
        copy("SOURCE", dst);
        QCOMPARE(tables(dst), QStringList{"SHAFT(copy)"});
        QCOMPARE(rows("SELECT t,x,z,cr,angle,code,Xth,XtolPlus FROM tools WHERE idTable=(SELECT MAX(idTable) FROM "
                      "toolingTables)"),
                 QStringList{tool});
        // Only the swap row makes the flags differ, so it alone shows a box, which is answered Ok.
        QCOMPARE(rec.boxes().size(), target.contains("swap") ? 1 : 0);
    }

    // On the same machine: no question, values kept, a free name within 20
    // whole characters, none the serial line lists like a table beside; a
    // name stored before the name rule is copied under one that keeps it.
    void namesOnTheSameMachine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("beside"); // another table of the machine
        QTest::addColumn<QStringList>("copies");
        // A 20-character name is cut so that the suffix fits: 14+6 characters for "(copy)", then
        // 13+7 for "(copy1)".
        const QStringList cut{"ABCDEFGHIJKLMN(copy)", "ABCDEFGHIJKLM(copy1)"};
        // One character outside the basic plane, stored as two UTF-16 units; the rows check that
        // it counts as one character at the cut.
        const QString a = QString::fromUcs4(U"\U0001d538");
        QTest::newRow("20 characters") << "ABCDEFGHIJKLMNOPQRST" << "" << cut;
        // The expected copies drop the TAB, bar and at sign, which leaves the same letters as the
        // 20-character row.
        QTest::newRow("older name: 22 characters, TAB, bar, at sign") << "A\tB|C@DEFGHIJKLMNOPQRS" << "" << cut;
        QTest::newRow("beyond the basic plane at the cut")
            << "ABCDEFGHIJKLM" + a + "OPQRST" << "" << QStringList({"ABCDEFGHIJKLM" + a + "(copy)", cut.at(1)});
        QTest::newRow("20 characters beyond the basic plane")
            << a.repeated(20) << "" << QStringList({a.repeated(14) + "(copy)", a.repeated(13) + "(copy1)"});
        // The table beside already takes the first copy name, so the copies start at "(copy1)".
        QTest::newRow("listed like the table beside") << QString::fromUtf8("T€") << QString::fromUtf8("TΩ(copy)")
                                                      << QStringList({"T€(copy1)", "T€(copy2)"});
    }
    void namesOnTheSameMachine()
    {
        QFETCH(QString, name);
        QFETCH(QString, beside);
        QFETCH(QStringList, copies);
        const int src = sourceWithTool("", 10, 20, name);
        if (!beside.isEmpty())
            ToolingDb::addTable(src, beside);
        MessageBoxRecorder rec;
        copy("SOURCE", src, name);
        copy("SOURCE", src, name);
        QCOMPARE(tables(src), QStringList{name} + (beside.isEmpty() ? QStringList() : QStringList{beside}) + copies);
        QVERIFY(rec.boxes().isEmpty());
        // The copies stay on their own machine, so all three tools keep x 10 and z 20 unconverted.
        QCOMPARE(rows("SELECT x,z FROM tools"), QStringList({"10 20", "10 20", "10 20"}));
    }

    // One question per differing flag; Cancel in any writes nothing.
    void questions_data()
    {
        QTest::addColumn<int>("second");
        QTest::newRow("Ok, Ok") << int(QMessageBox::Ok);
        QTest::newRow("Ok, Cancel") << int(QMessageBox::Cancel);
    }
    void questions()
    {
        QFETCH(int, second);
        sourceWithTool("", 10, 20);
        // swapXZ and reverseZ both differ from the source, which gives two questions; the second
        // answer decides whether anything is written.
        const int dst = addMachine("TARGET", "swapXZ=1, reverseZ=1");
        MessageBoxRecorder rec;
        rec.answer(QMessageBox::Ok);
        rec.answer(QMessageBox::StandardButton(second));
        copy("SOURCE", dst);
        QCOMPARE(rec.boxes().size(), 2);
        QCOMPARE(rec.boxes().at(1).title, QString("Copy tooling table"));
        QCOMPARE(rec.boxes().at(1).text, QString("Z axis is reversed\nAxis measures will be erased\nContinue?"));
        QCOMPARE(rec.boxes().at(1).defaultButton, QMessageBox::Cancel);
        // Cancel on the second question, after Ok on the first, leaves the target without a table.
        QCOMPARE(tables(dst).size(), second == QMessageBox::Ok ? 1 : 0);
    }

    void emptyTableWritesOnlyItsRow()
    {
        ToolingDb::addTable(addMachine("SOURCE", ""), "EMPTY");
        const int dst = addMachine("TARGET", "");
        copy("SOURCE", dst, "EMPTY");
        QCOMPARE(tables(dst), QStringList{"EMPTY(copy)"});
        QCOMPARE(ToolingDb::probe("SELECT COUNT(*) FROM tools").toInt(), 0);
    }

    // A tool the database refuses leaves no half table, and the operator is told.
    void failedInsertLeavesNothing()
    {
        const int src = sourceWithTool("", 10, 20);
        // The source has one table, so the probe finds it; tool 6 is the one the trigger refuses.
        ToolingDb::addTool(ToolingDb::probe("SELECT idTable FROM toolingTables").toInt(), 6, 12, 22);
        const int dst = addMachine("TARGET", "");
        // The existing OTHER table shows that a failed copy leaves the target's other tables
        // untouched.
        ToolingDb::addTable(dst, "OTHER");
        QVERIFY(ToolingDb::exec("CREATE TRIGGER refuse BEFORE INSERT ON tools WHEN NEW.t=6 "
                                "BEGIN SELECT RAISE(ABORT, 'tool refused'); END"));
        MessageBoxRecorder rec;
        copy("SOURCE", dst);
        QCOMPARE(tables(dst), QStringList{"OTHER"});
        QCOMPARE(tables(src), QStringList{"SHAFT"});
        // Only the two source tools remain, so the tool-4 row written before the refusal was
        // rolled back too.
        QCOMPARE(ToolingDb::probe("SELECT COUNT(*) FROM tools").toInt(), 2);
        QCOMPARE(rec.boxes().size(), 1);
        QCOMPARE(rec.boxes().first().kind, QMessageBox::Critical);
        QVERIFY(rec.boxes().first().text.startsWith("Tooling table not copied"));
        QVERIFY(rec.boxes().first().text.contains("tool refused"));
        // rollback() fails when no transaction is active, which proves the copy closed its own
        // transaction.
        QVERIFY(!QSqlDatabase::database().rollback()); // no transaction left open
    }
};

QTEST_MAIN(tst_tablecopy)
#include "tst_tablecopy.moc"
