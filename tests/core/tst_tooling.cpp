// The rules of a tool that every road into table `tools` is held to, and the
// one way every road removes tools: with their DNC values, all or nothing.
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTranslator>
#include <QtTest>

#include <memory>

#include "dnc/DncLayout.h"
#include "dnc/DncValues.h"
#include "machines/MachineRows.h"
#include "shared/CheckedStore.h"
#include "shared/SharedStruct.h"
#include "support/TestWorkDir.h"
#include "support/ToolingDb.h"
#include "tooling/DncData.h"
#include "tooling/ToolRules.h"
#include "tooling/ToolingTables.h"

namespace {

// Answers for one translation context only.
class ContextTranslator : public QTranslator
{
public:
    // Only the pointer is kept, so the context string must outlive the translator; the string
    // literal passed in ownTranslationContext does.
    explicit ContextTranslator(const char *context)
        : context(context)
    {
    }
    // Answers only when both the context and the source text match; any other request gets an
    // empty QString, which Qt takes as no translation from this translator.
    QString translate(const char *c, const char *source, const char *, int) const override
    {
        // The answer keeps %1, so the caller's arg() still fills in the length and 41 characters
        // yields "Code über 40 Zeichen".
        return qstrcmp(c, context) == 0 && qstrcmp(source, "code longer than %1 characters") == 0
                   ? QStringLiteral("Code über %1 Zeichen")
                   : QString();
    }
    // No file is loaded, so this override is what reports the translator as holding content.
    bool isEmpty() const override { return false; }

private:
    const char *context;
};

// Runs a scalar query on the default connection and returns the first column of the first row as
// int, or -1 when the query fails or yields no row, so a broken query never passes a check for 0
// or 1.
int count(const QString &sql)
{
    QSqlQuery q;
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}

} // namespace

// Qt runs each test function once per row of its same-named _data function, and wraps every test
// function in init and cleanup, so each starts from the same five seeded tools and their DNC rows.
class tst_tooling : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestWorkDir> m_wd;
    // The seeded tools by name: table A of LATHE1 holds A1 to A3, its table
    // B holds B4, table C of MILL2 holds C5.
    QMap<QString, int> m_tools;
    // Ids of LATHE1 and of its table A, set again by init before each test function.
    int m_lathe = 0;
    int m_tableA = 0;

private slots:
    void initTestCase()
    {
        // The work directory exists before the database is opened and is dropped only after it is
        // closed.
        m_wd = std::make_unique<TestWorkDir>();
        QVERIFY(ToolingDb::open());
    }
    void cleanupTestCase()
    {
        ToolingDb::close();
        m_wd.reset();
    }

    // Every number column's limits in either unit: the ends are taken, just
    // beyond them is refused; columns without a rule take any number.
    void limits_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("metric");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<double>("step"); // beyond an end
        // Every row is made once metric and once in inch; of these columns only the tolerances'
        // high end depends on the unit, 9.999 mm against 0.5 inch.
        for (bool metric : {true, false}) {
            const char *unit = metric ? "mm" : "inch";
            for (const char *c : {"x", "z", "cr", "Xth", "Zth"})
                QTest::newRow(qPrintable(QString("%1, %2").arg(c, unit))) << c << metric << -1500.0 << 1500.0 << 0.001;
            QTest::newRow(qPrintable(QString("angle, %1").arg(unit))) << "angle" << metric << -359.99 << 360.0 << 0.01;
            // Tool numbers are refused at 0 and at 100000000.
            QTest::newRow(qPrintable(QString("t, %1").arg(unit))) << "t" << metric << 1.0 << 99999999.0 << 1.0;
            for (const char *c : {"XtolPlus", "XtolMinus", "ZtolPlus", "ZtolMinus"})
                QTest::newRow(qPrintable(QString("%1, %2").arg(c, unit)))
                    << c << metric << 0.0 << (metric ? 9.999 : 0.5) << 0.001;
        }
        // The column name is matched without regard to case.
        QTest::newRow("column in other case") << "XTOLPLUS" << false << 0.0 << 0.5 << 0.001;
        // Infinite ends mark a column without a rule; its step of 0 is never used, since limits
        // returns early for it.
        const double any = std::numeric_limits<double>::infinity();
        QTest::newRow("column without a rule") << "idTable" << true << -any << any << 0.0;
    }
    void limits()
    {
        QFETCH(QString, column);
        QFETCH(bool, metric);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(double, step);
        // The reported ends must equal the table's exactly, not just round to them.
        const ToolRules::Range r = ToolRules::range(column, metric);
        QCOMPARE(r.low, low);
        QCOMPARE(r.high, high);
        const auto refusal = [&](double v) {
            // Twelve significant digits keep 1500.001 as "1500.001"; the default six would print
            // "1500" and the step beyond the end would vanish.
            return ToolRules::refusal(column, QString::number(v, 'g', 12), false, metric);
        };
        if (std::isinf(high)) {
            // The sum is empty only if both refusals are empty, so neither -1e300 nor 1e300 may be
            // refused.
            QCOMPARE(refusal(-1e300) + refusal(1e300), QString());
            return;
        }
        QCOMPARE(refusal(low), QString());
        QCOMPARE(refusal(high), QString());
        // With low -1500 and step 0.001 the value -1500.001 must be refused.
        QVERIFY(!refusal(low - step).isEmpty());
        QVERIFY(!refusal(high + step).isEmpty());
    }

    // What the store says of a refused value, and the code's length.
    void refusals_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("text");
        QTest::addColumn<bool>("metric");
        QTest::addColumn<QString>("refusal");
        // A refusal reads as column, value, then the range, with its ends in their shortest form,
        // 0 rather than 0.000.
        QTest::newRow("length beyond") << "x" << "-2000" << false << true << "x -2000 out of -1500 .. 1500";
        QTest::newRow("inch tolerance beyond") << "XtolPlus" << "0.8" << false << false << "XtolPlus 0.8 out of 0 .. 0.5";
        QTest::newRow("metric tolerance beyond") << "ZtolMinus" << "12.7" << false << true
                                                 << "ZtolMinus 12.7 out of 0 .. 9.999";
        QTest::newRow("negative tolerance") << "XtolMinus" << "-0.001" << false << true
                                            << "XtolMinus -0.001 out of 0 .. 9.999";
        QTest::newRow("tool number 0") << "t" << "0" << false << true << "t 0 out of 1 .. 99999999";
        // A tool number that is not whole gets its own text, naming the tool number rather than
        // the column.
        QTest::newRow("tool number not whole") << "t" << "7.5" << false << true << "tool number 7.5 is not a whole number";
        // The code length limit is 40: 40 characters pass, 41 are refused, and the metric flag
        // makes no difference.
        QTest::newRow("code of 40 characters") << "code" << QString(40, 'c') << true << true << "";
        QTest::newRow("code of 41 characters") << "code" << QString(41, 'c') << true << false
                                               << "code longer than 40 characters";
        // The column name's case does not matter for the length rule either.
        QTest::newRow("code in other case") << "CODE" << QString(41, 'c') << true << true << "code longer than 40 characters";
        // A text column other than code has no length limit, so 200 characters pass.
        QTest::newRow("other text column") << "name" << QString(200, 'n') << true << true << "";
    }
    void refusals()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(bool, text);
        QFETCH(bool, metric);
        QTEST(ToolRules::refusal(column, value, text, metric), "refusal");
    }

    // A whole tool: NULL takes anything, a number stored as text is read as
    // its number, the first reason found is told.
    void toolRefusal()
    {
        QSqlRecord tool;
        // Fields appended without a value are NULL, so code, x and XtolPlus start empty and take
        // anything.
        for (const char *c : {"t", "code", "x", "XtolPlus"})
            tool.append(QSqlField(c));
        // With t 3 inside 1 .. 99999999 and the rest NULL, no reason is given.
        tool.setValue("t", 3);
        QCOMPARE(ToolRules::toolRefusal(tool, false), QString());
        tool.setValue("x", QString("2000"));
        tool.setValue("XtolPlus", 0.8);
        // Both x (2000 from text) and XtolPlus (0.8 over the inch limit 0.5) are out of range, yet
        // only x's reason is told.
        QCOMPARE(ToolRules::toolRefusal(tool, false), QString("x 2000 out of -1500 .. 1500"));
        tool.setValue("code", QString(41, 'c'));
        // Once code is too long, its reason is told instead of x's, so code is looked at before x.
        QCOMPARE(ToolRules::toolRefusal(tool, false), QString("code longer than 40 characters"));
    }

    void numbersOncePerTable_data()
    {
        QTest::addColumn<QList<double>>("numbers");
        QTest::addColumn<QList<bool>>("taken");
        // take gives true the first time a number comes into a table and false on every repeat,
        // whether or not the repeats are next to each other.
        QTest::newRow("each once") << QList<double>{1, 2, 99999999} << QList<bool>{true, true, true};
        QTest::newRow("twice, not after each other") << QList<double>{5, 6, 5} << QList<bool>{true, true, false};
        QTest::newRow("three times") << QList<double>{5, 5, 5} << QList<bool>{true, false, false};
    }
    void numbersOncePerTable()
    {
        QFETCH(QList<double>, numbers);
        // A fresh Numbers for each row, so nothing is carried over between rows.
        ToolRules::Numbers table;
        QList<bool> taken;
        for (double n : numbers)
            taken << table.take(n);
        QTEST(taken, "taken");
        // Another table takes them again.
        QVERIFY(ToolRules::Numbers().take(numbers.first()));
    }

    // The texts are the rules' own, whichever road shows them.
    void ownTranslationContext()
    {
        ContextTranslator translator("ToolRules");
        // installTranslator returns true once the translator is in place.
        QVERIFY(QCoreApplication::installTranslator(&translator));
        // The refusal text is looked up in the "ToolRules" context; the translator answers only
        // there, so the German text proves which context was used.
        const QString why = ToolRules::refusal("code", QString(41, 'c'), true, true);
        // Removed before the compare, since a failing QCOMPARE returns at once and would leave a
        // stack object installed.
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(why, QString::fromUtf8("Code über 40 Zeichen"));
    }

    void init()
    {
        // Machine rows are deleted as well, so LATHE1 and MILL2 are the only machines.
        ToolingDb::emptyTables();
        ToolingDb::exec("DELETE FROM machine");
        m_lathe = ToolingDb::addMachine("LATHE1");
        const int mill = ToolingDb::addMachine("MILL2");
        m_tableA = ToolingDb::addTable(m_lathe, "A");
        const int b = ToolingDb::addTable(m_lathe, "B");
        const int c = ToolingDb::addTable(mill, "C");
        m_tools.clear();
        const QList<QPair<QString, int>> tools{{"A1", m_tableA}, {"A2", m_tableA}, {"A3", m_tableA}, {"B4", b}, {"C5", c}};
        for (const auto &t : tools) {
            // The tool number comes from the name's digits and the code is the name itself: "A2"
            // gives t 2 and code A2.
            const int id = ToolingDb::addTool(t.second, t.first.mid(1).toInt(), 1, 1, t.first);
            m_tools.insert(t.first, id);
            // One DNC row per tool, so each removal can be checked row by row.
            QVERIFY(ToolingDb::exec(QString("INSERT INTO dnc (idTool, dncNum0) VALUES (%1, 7)").arg(id)));
        }
    }
    void cleanup()
    {
        // A refused removal row leaves this trigger behind, and it would block every later delete
        // from tools.
        ToolingDb::exec("DROP TRIGGER IF EXISTS refuse");
        // The upgrade gives a file its dnc list back.
        upgradeDatabase();
    }

    // Each road that removes tools takes their DNC values with them and
    // leaves every other tool's; refused, it takes nothing.
    void removal_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("dncList");
        QTest::addColumn<QStringList>("gone");
        const QStringList tableA{"A1", "A2", "A3"};
        const QStringList lathe{"A1", "A2", "A3", "B4"};
        // Only A2 goes; A1 and A3 stay in the same table.
        QTest::newRow("one tool") << "tool" << false << true << QStringList{"A2"};
        QTest::newRow("table deleted") << "table" << false << true << tableA;
        // Deleting LATHE1 takes the tools of both its tables, A and B; C5 on MILL2 stays.
        QTest::newRow("machine deleted") << "machine" << false << true << lathe;
        // The import replaces table A's tools, so A1 to A3 go and a tool with t 7 takes their
        // place.
        QTest::newRow("table replaced by $I") << "import" << false << true << tableA;
        QTest::newRow("table deletion refused") << "table" << true << true << QStringList();
        QTest::newRow("machine deletion refused") << "machine" << true << true << QStringList();
        QTest::newRow("$I refused") << "import" << true << true << QStringList();
        QTest::newRow("one tool, file without dnc list") << "tool" << false << false << QStringList{"A2"};
        QTest::newRow("$I, file without dnc list") << "import" << false << false << tableA;
    }
    void removal()
    {
        QFETCH(QString, road);
        QFETCH(bool, refused);
        QFETCH(bool, dncList);
        QFETCH(QStringList, gone);
        // Without a dnc table every road must still remove the tools.
        if (!dncList)
            QVERIFY(ToolingDb::exec("DROP TABLE dnc"));
        // Refused once the DNC values are gone: those must come back too.
        if (refused)
            QVERIFY(ToolingDb::exec("CREATE TRIGGER refuse BEFORE DELETE ON tools BEGIN SELECT RAISE(ABORT, 'no'); END"));
        bool ok = false;
        if (road == "tool") {
            CheckedStore store;
            // Each step runs only if the one before succeeded; a failed begin or removal skips the
            // commit.
            ok = store.begin() && ToolingTables::removeTools(store, ToolingTables::Tools::One, m_tools.value("A2"))
                 && store.commit();
        } else if (road == "table") {
            ok = ToolingTables::remove(m_tableA);
        } else if (road == "machine") {
            ok = MachineRows::remove(m_lathe);
        } else {
            ok = importSet("@LATHE1@A@7,0,0,0,0,C7, \n@");
            if (ok)
                QCOMPARE(count(QString("SELECT COUNT(*) FROM tools WHERE idTable=%1 AND t=7").arg(m_tableA)), 1);
        }
        QCOMPARE(ok, !refused);
        for (auto t = m_tools.cbegin(); t != m_tools.cend(); ++t) {
            // A tool named in gone must count 0 in tools and, when the table exists, 0 in dnc;
            // every other tool counts 1 in both.
            const int kept = gone.contains(t.key()) ? 0 : 1;
            QCOMPARE(count(QString("SELECT COUNT(*) FROM tools WHERE idTool=%1").arg(t.value())), kept);
            if (dncList)
                QCOMPARE(count(QString("SELECT COUNT(*) FROM dnc WHERE idTool=%1").arg(t.value())), kept);
        }
        if (dncList)
            QCOMPARE(count("SELECT COUNT(*) FROM dnc WHERE idTool NOT IN (SELECT idTool FROM tools)"), 0);
        // No transaction was left open.
        QVERIFY(ToolingDb::exec("BEGIN") && ToolingDb::exec("COMMIT"));
    }

    // A store of one row by its key: refused, and said, when the row is
    // gone (nothing written in its place); done when it is there.
    void oneRowStore_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("removal"); // what takes the row away; empty: the row is there
        QTest::addColumn<QString>("written"); // counts 1 after a store that was done
        const QString tool = "DELETE FROM tools WHERE code='A2'";
        const QString table = "DELETE FROM toolingTables WHERE name='A'";
        const QString lathe = "DELETE FROM machine WHERE name='LATHE1'";
        // Takes away only A2's DNC row; the tool itself stays.
        const QString dnc = "DELETE FROM dnc WHERE idTool IN (SELECT idTool FROM tools WHERE code='A2')";
        // Each entry holds the road, the statement that removes its row and the query that finds
        // what a successful store wrote.
        const QList<QStringList> roads{
            {"tool store", tool, "SELECT COUNT(*) FROM tools WHERE code='STORED'"},
            {"table rename", table, "SELECT COUNT(*) FROM toolingTables WHERE name='RENAMED'"},
            {"output defaults", lathe, "SELECT COUNT(*) FROM machine WHERE PostPro='f.pp'"},
            {"machine", lathe, "SELECT COUNT(*) FROM machine WHERE name='RENAMED'"},
            {"DNC values", dnc, "SELECT COUNT(*) FROM dnc WHERE CAST(dncNum1 AS TEXT)='4'"}};
        for (const QStringList &r : roads) {
            // Every road gets a row where its target is there and one where it was removed first.
            QTest::newRow(qPrintable(r.at(0) + ", row there")) << r.at(0) << QString() << r.at(2);
            QTest::newRow(qPrintable(r.at(0) + ", row gone")) << r.at(0) << r.at(1) << r.at(2);
        }
    }
    void oneRowStore()
    {
        QFETCH(QString, road);
        QFETCH(QString, removal);
        QFETCH(QString, written);
        const int idTool = m_tools.value("A2");
        // The machine is read before any removal, so the machine road has a full row to write
        // back.
        const s_machine lathe = getMachineData(m_lathe);
        if (!removal.isEmpty())
            QVERIFY(ToolingDb::exec(removal));
        QString error;
        bool ok = false;
        if (road == "tool store") {
            QSqlRecord r;
            r.append(QSqlField("code", QVariant::String));
            r.setValue("code", "STORED");
            // Only the code field is sent, changing A2's code to STORED.
            ok = ToolingTables::storeTool(idTool, r, &error);
        } else if (road == "table rename") {
            ok = ToolingTables::rename(m_tableA, "RENAMED", &error);
        } else if (road == "output defaults") {
            ok = MachineRows::storeOutputDefaults(m_lathe, "f.pp", "/tmp", &error);
        } else if (road == "machine") {
            s_machine m = lathe;
            m.name = "RENAMED";
            CheckedStore store;
            ok = MachineRows::write(store, m, false);
            // The write reports its failure through the store, not through an out parameter.
            error = store.error();
        } else {
            DatiDnc f;
            f.SqlTable = "dnc";
            f.SqlField = "dncNum1";
            f.value = 4;
            // The check casts dncNum1 to text and expects '4', so the value must be stored as 4
            // and not 4.0.
            ok = DncValues::storeValues(idTool, {f}, {0}, false, &error);
        }
        // A store must succeed exactly when no removal ran before it.
        QCOMPARE(ok, removal.isEmpty());
        // After a refusal the check finds 0, so the store wrote nothing, not even a new row in
        // place of the missing one.
        QCOMPARE(count(written), ok ? 1 : 0);
        if (!ok)
            QVERIFY2(error.startsWith("The store changed no row"), qPrintable(error));
    }
};

// The guiless main makes a QCoreApplication, which installTranslator and the translation lookup
// rely on.
QTEST_GUILESS_MAIN(tst_tooling)
#include "tst_tooling.moc"
