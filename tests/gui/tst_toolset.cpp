/*
 * Exercises the tool-table editor cToolset on its own, on a bare parent widget, against a test
 * tooling database held open for the whole case. ScriptedMeasure supplies fixed axis values to the
 * measure buttons, and Editor builds the panel and finds its widgets by object name.
 * RefusingEditor adds a RefusingDb so writes fail the way the row's StorageFault kind says, while
 * storedRows and stored read back what reached the database. init empties the tables, resets
 * CurrentMachine and sets the decimals to 3 for millimetres and 4 for inches, then adds table T1.
 * Tests open T1 with setCurrentTable, act through fields, buttons, list clicks and signals, and
 * check the form, the list, the recorded boxes and the stored rows.
 */
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QFontMetrics>
#include <QScopeGuard>
#include <QtTest>

#include <memory>
#include <tuple>

#include "axis/measureserver.h"
#include "shared/SharedStruct.h"
#include "support/MessageBoxRecorder.h"
#include "support/Screenshot.h"
#include "support/StorageFault.h"
#include "support/TestWorkDir.h"
#include "support/ToolingDb.h"
#include "tooling/ToolTolerance.h"
#include "tooling/ctoolsearch.h"
#include "tooling/ctoolset.h"

namespace {

// Measure server whose live axis value is scripted; it never waits for a camera.
class ScriptedMeasure : public MeasureServer
{
public:
    ScriptedMeasure()
        : MeasureServer(nullptr, nullptr, nullptr, nullptr)
    {
    }
    // These texts are handed back as the live value. A test sets only the axis it measures, and
    // the other stays empty.
    QString x, z;

protected:
    // Only X reads x; every other axis reads z.
    QString liveValue(eAxisType axisType) const override { return axisType == X ? x : z; }
    void settle(QPushButton *) override {}
};

// The editor on a plain parent, with its form's widgets by name.
struct Editor
{
    // The panel is built with parent as its Qt parent, so it is deleted along with the wrapper.
    // measure stays null for tests that never take a live value.
    explicit Editor(MeasureServer *measure = nullptr)
        : panel(new cToolset(nullptr, measure, &parent))
    {
        // Shown at a fixed size so the layout gives the list and fields real widths, which the
        // font and column-width checks measure.
        parent.resize(400, 520);
        parent.show();
    }
    QLineEdit *le(const char *name) const { return panel->findChild<QLineEdit *>(name); }
    QPushButton *btn(const char *name) const { return panel->findChild<QPushButton *>(name); }
    QTableView *view() const { return panel->findChild<QTableView *>("twTools"); }
    QString cell(int row, int column) const { return view()->model()->index(row, column).data().toString(); }
    // Returns -1 unless exactly one row is selected, so an empty or wider selection fails any row
    // comparison.
    int selectedRow() const
    {
        const QModelIndexList rows = view()->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.first().row() : -1;
    }
    // Types a text into a field and leaves it, as the operator does.
    void leave(const char *name, const QString &text) const
    {
        le(name)->setText(text);
        emit le(name)->editingFinished();
    }

    // This must stay declared before panel. Members are built in declaration order, and the
    // panel's initializer takes parent's address.
    QWidget parent;
    cToolset *panel;
};

// The editor open on the test's table while its database refuses writes as
// the row's StorageFault kind says, with the boxes it shows recorded.
struct RefusingEditor
{
    // Members are built in declaration order. The refusing disk comes first, so every write the
    // editor tries already fails; then come the editor, the close spy on its panel and the
    // recorder. The body opens T1 only after all four exist, so a box shown while opening is
    // recorded too.
    RefusingEditor(int fault, int table)
        : disk(fault)
    {
        e.panel->setCurrentTable(table, "LATHE 1", "T1");
    }
    RefusingDb disk;
    Editor e;
    QSignalSpy closed{e.panel, &cToolset::sigCloseToolset};
    MessageBoxRecorder rec;
};

// Returns the recorded box texts in the order the boxes came.
QStringList boxTexts(const MessageBoxRecorder &rec)
{
    QStringList texts;
    for (const auto &b : rec.boxes())
        texts << b.text;
    return texts;
}

// Every stored value of every tool, all of its digits: equal texts are equal bytes.
QString storedRows()
{
    // quote() writes each value with its SQLite storage type, so the text '1.5' and the real 1.5,
    // or NULL and an empty string, give different results.
    return ToolingDb::probe("SELECT group_concat(quote(idTool)||quote(t)||quote(code)||quote(x)||quote(z)"
                            "||quote(angle)||quote(cr)||quote(Xth)||quote(Zth)||quote(XtolPlus)"
                            "||quote(XtolMinus)||quote(ZtolPlus)||quote(ZtolMinus), ';') FROM tools")
        .toString();
}

QVariant stored(const QString &column, int idTool)
{
    // Column and id are pasted into the SQL, so column may also be an expression such as
    // typeof(x).
    return ToolingDb::probe(QStringLiteral("SELECT %1 FROM tools WHERE idTool=%2").arg(column).arg(idTool));
}

} // namespace

class tst_toolset : public QObject
{
    Q_OBJECT

private:
    // Keeps the test database open from initTestCase to cleanupTestCase.
    std::unique_ptr<ToolingDbScope> m_db;
    // Ids of LATHE 1, added once in initTestCase, and of T1, added again by each init.
    int machine = 0;
    int table = 0;

private slots:
    void initTestCase()
    {
        // As the program sets it at start: the fields' validators take a point.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_db = std::make_unique<ToolingDbScope>();
        QVERIFY(m_db->isOpen());
        machine = ToolingDb::addMachine("LATHE 1");
    }
    void cleanupTestCase() { m_db.reset(); }
    void init()
    {
        // Every test starts from empty tables and a fresh CurrentMachine from s_machine(), so
        // units, DNC format and radius settings changed by one test do not reach the next. The
        // decimals are reset too, because some tests lower millimetres to one.
        ToolingDb::emptyTables();
        CurrentMachine = s_machine();
        MachineSettings.mmDecimals = 3;
        MachineSettings.inchDecimals = 4;
        table = ToolingDb::addTable(machine, "T1");
    }

    // An older tools table gets the tolerance columns at the start's
    // upgrade, its tools kept, and not from the editor, which changes no
    // schema; a file that refuses the change stays as it was, with no
    // transaction left open.
    void olderTableGetsTolerances_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("columns");
        const QString old = "idTool,idTable,t,x,z,code,angle,cr";
        QTest::newRow("writable") << int(StorageFault::None)
                                  << old + ",Xth,XtolPlus,XtolMinus,Zth,ZtolPlus,ZtolMinus";
        QTest::newRow("read-only file") << int(StorageFault::ReadOnlyFile) << old;
    }
    void olderTableGetsTolerances()
    {
        QFETCH(int, fault);
        QFETCH(QString, columns);
        // The current tools table is moved aside and an old-style one without tolerance columns
        // takes its place. The scope guard drops that table and renames the kept one back on every
        // exit, including a failed check, which returns early.
        QVERIFY(ToolingDb::exec("ALTER TABLE tools RENAME TO toolsKept"));
        const auto restore = qScopeGuard([] {
            ToolingDb::exec("DROP TABLE IF EXISTS tools");
            ToolingDb::exec("ALTER TABLE toolsKept RENAME TO tools");
        });
        QVERIFY(ToolingDb::exec("CREATE TABLE tools (idTool INTEGER PRIMARY KEY AUTOINCREMENT, idTable INTEGER NOT NULL, "
                                "t INTEGER NOT NULL DEFAULT 0, x FLOAT DEFAULT 0, z FLOAT DEFAULT 0, "
                                "code VARCHAR(100) DEFAULT '', angle FLOAT DEFAULT 0, cr FLOAT DEFAULT 0)"));
        const int id = ToolingDb::addTool(table, 7, 1.5, 2.5, "OLD");
        // Lists the column names in table order, so the added columns must come last and in this
        // order.
        const QString names = "SELECT group_concat(name) FROM (SELECT name FROM pragma_table_info('tools') ORDER BY cid)";
        const QString before = ToolingDb::probe(names).toString();
        {
            // An editor made and destroyed must leave the schema exactly as it was.
            Editor e;
            QCOMPARE(ToolingDb::probe(names).toString(), before);
        }
        {
            RefusingDb disk(fault);
            QVERIFY(disk.holds());
            // The upgrade runs under the row's fault. Beginning a transaction afterwards succeeds
            // only if the upgrade left none open, and the rollback closes it again.
            upgradeDatabase();
            QVERIFY(QSqlDatabase::database().transaction());
            QVERIFY(QSqlDatabase::database().rollback());
        }
        // The writable file gains the six tolerance columns after the old ones. The read-only file
        // keeps the old list, and tool 7 OLD survives either way.
        QCOMPARE(ToolingDb::probe(names).toString(), columns);
        QCOMPARE(ToolingDb::probe(QString("SELECT t||code FROM tools WHERE idTool=%1").arg(id)).toString(),
                 QString("7OLD"));
    }

    void tolerance_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("nominal");
        QTest::addColumn<double>("plus");
        QTest::addColumn<double>("minus");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("out");
        // Zero plus and zero minus mean no check at all, so 99 against 10 passes. A zero minus
        // beside a nonzero plus is a real limit, so 9.99 against 10 +0.02/-0 is out.
        QTest::newRow("no tolerance") << 99.0 << 10.0 << 0.0 << 0.0 << 3 << false;
        QTest::newRow("on plus limit") << 10.02 << 10.0 << 0.02 << 0.0 << 3 << false;
        QTest::newRow("beyond plus") << 10.03 << 10.0 << 0.02 << 0.0 << 3 << true;
        QTest::newRow("one step beyond plus") << 10.021 << 10.0 << 0.02 << 0.0 << 3 << true;
        QTest::newRow("inside") << 10.01 << 10.0 << 0.02 << 0.0 << 3 << false;
        QTest::newRow("below zero minus") << 9.99 << 10.0 << 0.02 << 0.0 << 3 << true;
        QTest::newRow("on minus limit") << 9.95 << 10.0 << 0.0 << 0.05 << 3 << false;
        QTest::newRow("beyond minus") << 9.949 << 10.0 << 0.0 << 0.05 << 3 << true;
        QTest::newRow("half plus") << 10.5 << 10.0 << 0.5 << 0.0 << 3 << false;
        // Value and limits are compared as shown at the given decimals. 10.0204 shows as 10.020,
        // which equals the limit 10.02, so it is inside.
        QTest::newRow("rounds to shown limit") << 10.0204 << 10.0 << 0.02 << 0.0 << 3 << false;
        QTest::newRow("inch on limit") << 0.4012 << 0.4 << 0.0012 << 0.0 << 4 << false;
        QTest::newRow("inch beyond") << 0.4013 << 0.4 << 0.0012 << 0.0 << 4 << true;
        QTest::newRow("negative nominal") << -5.98 << -6.0 << 0.02 << 0.02 << 3 << false;
        // At one decimal 0.04 shows as 0.0, yet it still counts as a tolerance. The limit 10.04
        // shows as 10.0, so 10.3 is out.
        QTest::newRow("tolerance finer than shown") << 10.3 << 10.0 << 0.04 << 0.04 << 1 << true;
        // With plus 0.06 the limit 10.06 shows as 10.1, the same as 10.08, so that value is
        // inside.
        QTest::newRow("limit rounded as shown") << 10.08 << 10.0 << 0.06 << 0.0 << 1 << false;
    }
    void tolerance()
    {
        QFETCH(double, value);
        QFETCH(double, nominal);
        QFETCH(double, plus);
        QFETCH(double, minus);
        QFETCH(int, decimals);
        QFETCH(bool, out);
        QCOMPARE(isOutOfTolerance(value, nominal, plus, minus, decimals), out);
    }

    void opensSortedWithDecimals_data()
    {
        QTest::addColumn<bool>("metric");
        QTest::addColumn<QString>("x");
        QTest::newRow("mm") << true << "12.500";
        QTest::newRow("inch") << false << "12.5000";
    }
    void opensSortedWithDecimals()
    {
        QFETCH(bool, metric);
        QFETCH(QString, x);
        CurrentMachine.IsMM = metric;
        // Tools are added as 3, 1, 2, and the list must show them by number as 1, 2, 3. X 12.5 is
        // formatted to the unit's decimals, and the first row is selected and loaded into the
        // form.
        ToolingDb::addTool(table, 3, 30, 3, "C");
        const int first = ToolingDb::addTool(table, 1, 12.5, 1, "A");
        ToolingDb::addTool(table, 2, 20, 2, "B");
        Editor e;
        e.panel->setCurrentTable(table, "LATHE 1", "T1");
        QVERIFY(!e.panel->isInsertMode());
        QCOMPARE(e.view()->model()->rowCount(), 3);
        for (int row = 0; row < 3; ++row)
            QCOMPARE(e.cell(row, 2), QString::number(row + 1));
        QCOMPARE(e.cell(0, 3), x);
        QCOMPARE(e.le("leX")->text(), x);
        QCOMPARE(e.le("leT")->text(), QString("1"));
        QCOMPARE(e.selectedRow(), 0);
        QCOMPARE(e.panel->currentToolId(), first);
        // Only t, x, z and code are listed.
        QStringList shown;
        // Hidden columns are found by asking the view, since the model still holds every column.
        for (int c = 0; c < e.view()->model()->columnCount(); ++c)
            if (!e.view()->isColumnHidden(c))
                shown << e.view()->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(shown, QStringList({"t", "x", "z", "code"}));
        saveScreenshot(e.panel, metric ? "toolset-mm" : "toolset-inch");
    }

    // The list's code column: short and long codes in one type, each whole.
    void codeColumnOneType()
    {
        ToolingDb::addTool(table, 1, 10, 1, "CNMG 120408 ROUGH");
        ToolingDb::addTool(table, 2, 20, 2, "VBMT 160404 FINE");
        ToolingDb::addTool(table, 3, 30, 3, "DRILL 12");
        Editor e;
        e.panel->setCurrentTable(table, "LATHE 1", "T1");
        QAbstractItemModel *m = e.view()->model();
        // Column 5 of the model holds the code.
        const int code = 5;
        saveScreenshot(e.panel, "toolset-codes");
        QSet<int> sizes;
        // Each row's font comes from the model's FontRole. Every code must fit its column at that
        // font, and all rows must share one pixel size.
        for (int row = 0; row < m->rowCount(); ++row) {
            const QFont f = m->data(m->index(row, code), Qt::FontRole).value<QFont>();
            sizes << f.pixelSize();
            const QString text = m->data(m->index(row, code)).toString();
            QVERIFY2(QFontMetrics(f).horizontalAdvance(text) < e.view()->columnWidth(code), qPrintable(text));
        }
        QCOMPARE(sizes.size(), 1);
    }

    void emptyTableOpensInInsertMode()
    {
        // A DNC format is set, so the DNC button is hidden because of insert mode; with a format
        // and tools the button shows, as labelAndDncRequests checks.
        CurrentMachine.dncFormat = "cnc.dnc";
        Editor e;
        e.panel->setCurrentTable(table, "LATHE 1", "T1");
        QVERIFY(e.panel->isInsertMode());
        QVERIFY(e.btn("tbDnc")->isHidden());
        QVERIFY(e.btn("tbDelTool")->isHidden());
        QVERIFY(!e.btn("tbOkTool")->isHidden());
        QVERIFY(!e.view()->isEnabled());
        QVERIFY(e.le("leT")->text().isEmpty());
    }

    void leavingAFieldStoresDurably_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("expected");
        // Leaving a field keeps the code exactly as typed, blanks included. The insert path, by
        // contrast, stores it trimmed.
        QTest::newRow("x") << "leX" << "7.250" << "x" << QVariant(7.25);
        QTest::newRow("z") << "leZ" << "-3.5" << "z" << QVariant(-3.5);
        QTest::newRow("code keeps blanks") << "leCode" << " AB 1 " << "code" << QVariant(" AB 1 ");
        QTest::newRow("code quote") << "leCode" << "O'Brien" << "code" << QVariant("O'Brien");
        QTest::newRow("number") << "leT" << "44" << "t" << QVariant(44);
    }
    void leavingAFieldStoresDurably()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, column);
        QFETCH(QVariant, expected);
        const int id = ToolingDb::addTool(table, 5, 1, 1, "X");
        Editor e;
        e.panel->setCurrentTable(table, "LATHE 1", "T1");
        e.leave(field.toLatin1().constData(), text);
        // Seen by another connection at once: nothing waits for the editor's exit.
        const QVariant value = stored(column, id);
        // Numbers are compared as doubles and texts as strings.
        if (expected.type() == QVariant::Double)
            QCOMPARE(value.toDouble(), expected.toDouble());
        else
            QCOMPARE(value.toString(), expected.toString());
        // The same tool stays shown and selected after its store.
        QCOMPARE(e.panel->shownToolId(), id);
        QCOMPARE(e.selectedRow(), 0);
    }

    void emptyFieldsStoredAsTheyAre()
    {
        const int id = ToolingDb::addTool(table, 5, 1, 1, "X");
        Editor e;
        e.panel->setCurrentTable(table, "LATHE 1", "T1");
        // These five fields are only cleared, not left. Leaving X then stores the whole form, so
        // they are written as they stand.
        for (const char *f : {"leXTh", "leZTh", "leXTolPlus", "leAngle", "leCr"})
            e.le(f)->clear();
        e.leave("leX", "");
        // The empty X is stored as the real 0, while the empty angle and radius are stored as
        // empty text.
        QCOMPARE(stored("x", id).toDouble(), 0.0);
        QCOMPARE(stored("typeof(x)", id).toString(), QString("real"));
        QCOMPARE(stored("Xth", id).toDouble(), 0.0);
        QCOMPARE(stored("typeof(angle)", id).toString(), QString("text"));
        QCOMPARE(stored("cr", id).toString(), QString());
    }

    void secondOpeningStoresOnce()
    {
        // Every UPDATE on tools adds a row to stores. The table is emptied first, since it may
        // already exist.
        ToolingDb::exec("CREATE TABLE IF NOT EXISTS stores (n INTEGER)");
        ToolingDb::exec("DELETE FROM stores");
        ToolingDb::exec("CREATE TRIGGER IF NOT EXISTS countStores AFTER UPDATE ON tools BEGIN INSERT INTO stores VALUES (1); END");
        ToolingDb::addTool(table, 5, 1, 1, "X");
        Editor e;
        e.panel->setCurrentTable(table, "LATHE 1", "T1");
        // Opening the same table twice must not make one leave store twice: exactly one update is
        // counted.
        e.panel->setCurrentTable(table, "LATHE 1", "T1");
        e.leave("leZ", "2.000");
        QCOMPARE(ToolingDb::probe("SELECT COUNT(*) FROM stores").toInt(), 1);
        ToolingDb::exec("DROP TRIGGER countStores");
    }

    void refusedNumbers_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("warning");
        // A duplicate number warns, while an empty one is dropped without a word. Either way
        // nothing is stored, not even the X typed before.
        QTest::newRow("duplicate") << "2" << "Duplicated tool number";
        QTest::newRow("empty") << "" << "";
    }
    void refusedNumbers()
    {
        QFETCH(QString, number);
        QFETCH(QString, warning);
        const int id = ToolingDb::addTool(table, 1, 1, 1, "A");
        ToolingDb::addTool(table, 2, 2, 2, "B");
        Editor e;
        e.panel->setCurrentTable(table, "LATHE 1", "T1");
        MessageBoxRecorder rec;
        // X is typed but not left, so it could only be stored together with the number.
        e.le("leX")->setText("9.999");
        e.leave("leT", number);
        QCOMPARE(boxTexts(rec), warning.isEmpty() ? QStringList() : QStringList(warning));
        // Row unchanged, the form shows the stored tool again.
        QCOMPARE(stored("t", id).toInt(), 1);
        QCOMPARE(stored("x", id).toDouble(), 1.0);
        // The form reloads the stored tool: number 1 and X 1.000.
        QCOMPARE(e.le("leT")->text(), QString("1"));
        QCOMPARE(e.le("leX")->text(), QString("1.000"));
        // Checked again on the next try, not only once per opening.
        rec.clear();
        e.leave("leT", "2");
        QCOMPARE(boxTexts(rec), QStringList("Duplicated tool number"));
    }

    void insertTool_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<bool>("inserted");
        // The code's trailing blank is trimmed on insert. Number 9 exists only in T2, so
        // duplicates are checked within the table. A FAIL code is refused by the trigger below and
        // reported.
        QTest::newRow("new") << "7" << "O'Brien " << QStringList() << true;
        QTest::newRow("duplicate") << "1" << "A" << QStringList("Duplicated tool number") << false;
        QTest::newRow("empty number") << "" << "A" << QStringList("Invalid tool number") << false;
        QTest::newRow("same number as in other table") << "9" << "B" << QStringList() << true;
        QTest::newRow("refused by database") << "8" << "FAIL" << QStringList("Unable to store tool") << false;
    }
    void insertTool()
    {
        QFETCH(QString, number);
        QFETCH(QString, code);
        QFETCH(QStringList, warnings);
        QFETCH(bool, inserted);
        ToolingDb::addTool(table, 1, 1, 1, "A");
        const int other = ToolingDb::addTable(machine, "T2");
        ToolingDb::addTool(other, 9, 1, 1, "Z");
        // Refuses any insert whose code is FAIL, which gives a store that fails.
        ToolingDb::exec("CREATE TRIGGER refuse BEFORE INSERT ON tools WHEN NEW.code='FAIL' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        Editor e;
        e.panel->setCurrentTable(table, "LATHE 1", "T1");
        MessageBoxRecorder rec;
        // The new tool is typed with its X, but no field is left; Ok is what stores it.
        e.btn("tbInsertTool")->click();
        QVERIFY(e.panel->isInsertMode());
        e.le("leT")->setText(number);
        e.le("leCode")->setText(code);
        e.le("leX")->setText("12.345");
        e.btn("tbOkTool")->click();
        QCOMPARE(boxTexts(rec), warnings);
        QCOMPARE(e.panel->isInsertMode(), !inserted);
        const int count = ToolingDb::probe(QString("SELECT COUNT(*) FROM tools WHERE idTable=%1").arg(table)).toInt();
        QCOMPARE(count, inserted ? 2 : 1);
        // On success the form, the list selection and the X field show the new tool. On failure
        // the editor stays in insert mode with the typed values kept.
        if (inserted) {
            QCOMPARE(ToolingDb::probe(QString("SELECT code FROM tools WHERE idTable=%1 AND t=%2").arg(table).arg(number))
                         .toString(),
                     code.trimmed());
            QCOMPARE(e.le("leT")->text(), number);
            QCOMPARE(e.cell(e.selectedRow(), 2), number);
            QCOMPARE(e.le("leX")->text(), QString("12.345"));
        } else {
            // The typed tool is still there to be corrected.
            QCOMPARE(e.le("leT")->text(), number);
            QCOMPARE(e.le("leCode")->text(), code);
        }
    }

    void unknownNumberKeepsCurrentTool()
    {
        ToolingDb::addTool(table, 1, 1, 1, "A");
        const int id = ToolingDb::addTool(table, 2, 2, 2, "B");
        // Any update that sets t to 99 is refused.
        ToolingDb::exec("CREATE TRIGGER refuse BEFORE UPDATE ON tools WHEN NEW.t=99 "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        Editor e;
        e.panel->setCurrentTable(table, "LATHE 1", "T1");
        auto *search = e.panel->findChild<cToolSearch *>();
        // The search picks tool 2 on row 1. The unknown number 555 then changes nothing.
        emit search->searchTool(2);
        QCOMPARE(e.panel->currentToolId(), id);
        emit search->searchTool(555);
        QCOMPARE(e.panel->currentToolId(), id);
        QCOMPARE(e.panel->shownToolId(), id);
        QCOMPARE(e.selectedRow(), 1);
        QCOMPARE(e.le("leT")->text(), QString("2"));
        // A store the database refuses is reported and the typed number stays
        // to be corrected; later edits still reach the tool.
        MessageBoxRecorder rec;
        e.leave("leT", "99");
        QCOMPARE(boxTexts(rec), QStringList("Unable to store tool"));
        QCOMPARE(e.panel->shownToolId(), id);
        QCOMPARE(e.le("leT")->text(), QString("99"));
        // Putting the number back and leaving Z reaches the same row, so the refused store did not
        // detach the form from its tool.
        e.leave("leT", "2");
        e.leave("leZ", "4.000");
        QCOMPARE(stored("z", id).toDouble(), 4.0);
    }

    void deleteTool_data()
    {
        QTest::addColumn<int>("tools");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("left");
        QTest::addColumn<QString>("shown");
        QTest::newRow("only tool") << 1 << 0 << int(QMessageBox::Yes) << 0 << "";
        // Deleting the first of three moves tool 2 up and shows it, and deleting the last shows
        // tool 2 before it. Answering No keeps tool 2 on row 1. Deleting the only tool empties the
        // form and returns to insert mode.
        QTest::newRow("first of three") << 3 << 0 << int(QMessageBox::Yes) << 2 << "2";
        QTest::newRow("last of three") << 3 << 2 << int(QMessageBox::Yes) << 2 << "2";
        QTest::newRow("answer no") << 3 << 1 << int(QMessageBox::No) << 3 << "2";
    }
    void deleteTool()
    {
        QFETCH(int, tools);
        QFETCH(int, row);
        QFETCH(int, answer);
        QFETCH(int, left);
        QFETCH(QString, shown);
        // Each tool gets one dnc row, so the dnc counts below tell whether the deleted tool's row
        // went with it.
        for (int t = 1; t <= tools; ++t) {
            const int id = ToolingDb::addTool(table, t, t, t, QString("C%1").arg(t));
            QVERIFY(ToolingDb::exec(QString("INSERT INTO dnc (idTool, dncNum0) VALUES (%1, 7)").arg(id)));
        }
        Editor e;
        e.panel->setCurrentTable(table, "LATHE 1", "T1");
        // Row 0 is already selected on opening. Other rows are picked by setting the index and
        // sending the click the view would send.
        if (row > 0) {
            e.view()->setCurrentIndex(e.view()->model()->index(row, 2));
            emit e.view()->clicked(e.view()->currentIndex());
        }
        MessageBoxRecorder rec;
        rec.answer(QMessageBox::StandardButton(answer));
        e.btn("tbDelTool")->click();
        // Exactly one confirmation is shown, with No as its default.
        QCOMPARE(rec.boxes().size(), 1);
        QCOMPARE(rec.boxes().first().defaultButton, QMessageBox::No);
        QCOMPARE(ToolingDb::probe(QString("SELECT COUNT(*) FROM tools WHERE idTable=%1").arg(table)).toInt(), left);
        // The DNC values go with their tool; the others' stay.
        QCOMPARE(ToolingDb::probe("SELECT COUNT(*) FROM dnc WHERE idTool IN (SELECT idTool FROM tools)").toInt(), left);
        // Both counts equal the tools left: the deleted tool's dnc row is gone and no other row
        // was touched.
        QCOMPARE(ToolingDb::probe("SELECT COUNT(*) FROM dnc").toInt(), left);
        QCOMPARE(e.panel->isInsertMode(), left == 0);
        QCOMPARE(e.le("leT")->text(), shown);
    }

    // On a disk that refuses every write a form equal to its row is not
    // stored again: moving, a new tool and leaving go on without a word.
    void unchangedFormStoresNothing_data() { StorageFault::addRows(); }
    void unchangedFormStoresNothing()
    {
        QFETCH(int, fault);
        ToolingDb::addTool(table, 1, 1.25, 1, "A");
        const int second = ToolingDb::addTool(table, 2, 2, 2, "B");
        RefusingEditor r(fault, table);
        QVERIFY(r.disk.holds());
        // std::tie binds short-named references to the wrapper's editor, spy and recorder.
        auto [e, closed, rec] = std::tie(r.e, r.closed, r.rec);
        const QModelIndex other = e.view()->model()->index(1, 0);
        e.view()->setCurrentIndex(other);
        emit e.view()->clicked(other);
        QCOMPARE(e.panel->shownToolId(), second);
        // Picking another row, starting a new tool and the first exit, which drops the unfinished
        // tool, pass without any box. The second exit then closes the editor, once.
        e.btn("tbInsertTool")->click();
        QVERIFY(e.panel->isInsertMode());
        e.btn("tbExitTool")->click();
        e.btn("tbExitTool")->click();
        QCOMPARE(boxTexts(rec), QStringList());
        QCOMPARE(closed.count(), 1);
    }

    // Browsing writes nothing: every tool's row stays as it was stored, byte
    // for byte, and a refusing disk has nothing to refuse.
    void browsingWritesNothing_data()
    {
        QTest::addColumn<QString>("values"); // of (code, x, angle, cr, Xth)
        QTest::addColumn<int>("fault");
        // Three odd stored rows: a code of 60 characters, a NULL code, and an X stored as text
        // with five decimals beside NULL angle, radius and nominal. Each runs on a writable and on
        // a read-only file.
        const QList<QPair<const char *, QString>> tools = {
            {"code longer than the field", QString("'%1', 1.5, 0, 0, 0").arg(QString(60, 'K'))},
            {"NULL code", "NULL, 1.5, 0, 0, 0"},
            {"NULL angle, radius and nominal, x with more decimals as text", "'A', '1.23456', NULL, NULL, NULL"}};
        for (const auto &tool : tools)
            for (int fault : {int(StorageFault::None), int(StorageFault::ReadOnlyFile)})
                QTest::newRow(qPrintable(QString("%1, %2").arg(tool.first, StorageFault::name(StorageFault::Kind(fault)))))
                    << tool.second << fault;
    }
    void browsingWritesNothing()
    {
        QFETCH(QString, values);
        QFETCH(int, fault);
        // The values are spliced raw into the insert, so NULLs and text numbers keep their storage
        // type.
        QVERIFY(ToolingDb::exec(QString("INSERT INTO tools (idTable,t,code,x,angle,cr,Xth) VALUES (%1,1,%2)")
                                    .arg(table)
                                    .arg(values)));
        ToolingDb::addTool(table, 2, 2, 2, "B");
        const QString before = storedRows();
        {
            RefusingEditor r(fault, table);
            QVERIFY(r.disk.holds());
            auto [e, closed, rec] = std::tie(r.e, r.closed, r.rec);
            // The long code is shown whole on opening; only an edit cuts it to the field's limit.
            if (values.startsWith("'K"))
                QCOMPARE(e.le("leCode")->text(), QString(60, 'K'));
            // Moving back and forth between the two rows loads each one into the form twice.
            for (int row : {1, 0, 1, 0}) {
                const QModelIndex index = e.view()->model()->index(row, 0);
                e.view()->setCurrentIndex(index);
                emit e.view()->clicked(index);
                QCOMPARE(e.selectedRow(), row);
            }
            e.btn("tbExitTool")->click();
            QCOMPARE(boxTexts(rec), QStringList());
            QCOMPARE(closed.count(), 1);
        }
        // This is read after the editor and the refusing disk are gone. X rounded to three
        // decimals or a shortened code must not have been written back.
        QCOMPARE(storedRows(), before);
    }

    // The store holds every tool to the one check of a tool, whatever put
    // the value in the form: the camera past the field's validator, or a row
    // another road stored.
    void storeChecksTool_data()
    {
        QTest::addColumn<bool>("metric");
        QTest::addColumn<QString>("stored"); // set in the tool's row before opening
        QTest::addColumn<bool>("inserting");
        QTest::addColumn<QString>("camera"); // X of a corner from the camera; empty: X typed
        QTest::addColumn<QString>("refusal");
        // A camera value skips the field's validator, so the store's own check refuses it, naming
        // column, value and range. The third row stores an inch XtolPlus of 0.8 directly, beyond
        // 0.5; leaving X is then refused for it, though X itself is fine.
        QTest::newRow("X from the camera, a field left") << true << "" << false << "2000" << "x 2000.000 out of -1500 .. 1500";
        QTest::newRow("X from the camera, new tool") << true << "" << true << "-2000" << "x -2000.000 out of -1500 .. 1500";
        QTest::newRow("stored inch tolerance beyond the limit, X typed")
            << false << "XtolPlus=0.8" << false << "" << "XtolPlus 0.8 out of 0 .. 0.5";
    }
    void storeChecksTool()
    {
        QFETCH(bool, metric);
        QFETCH(QString, stored);
        QFETCH(bool, inserting);
        QFETCH(QString, camera);
        QFETCH(QString, refusal);
        CurrentMachine.IsMM = metric;
        const int id = ToolingDb::addTool(table, 1, 1, 1, "A");
        if (!stored.isEmpty())
            QVERIFY(ToolingDb::exec(QString("UPDATE tools SET %1 WHERE idTool=%2").arg(stored).arg(id)));
        // Whatever is refused, every stored row must stay unchanged and insert mode must stay as
        // it was.
        const QString before = storedRows();
        Editor e;
        e.panel->setCurrentTable(table, "LATHE 1", "T1");
        MessageBoxRecorder rec;
        if (inserting) {
            e.btn("tbInsertTool")->click();
            e.le("leT")->setText("7");
        }
        // The camera puts the corner's X straight into the form.
        if (!camera.isEmpty())
            e.panel->takeCorner(camera.toDouble(), 1);
        // Leaving a field stores the whole form. Z is left when the bad X came from the camera,
        // and X is left when the bad value was stored.
        if (inserting)
            e.btn("tbOkTool")->click();
        else
            e.leave(camera.isEmpty() ? "leX" : "leZ", "2.0000");
        QCOMPARE(boxTexts(rec), QStringList(refusal));
        QCOMPARE(e.panel->isInsertMode(), inserting);
        QCOMPARE(storedRows(), before);
    }

    // A code longer than the field is held to the field's limit once edited.
    void editedLongCodeHeldToLimit()
    {
        const int id = ToolingDb::addTool(table, 1, 1, 1, QString(60, 'K'));
        Editor e;
        e.panel->setCurrentTable(table, "LATHE 1", "T1");
        QLineEdit *code = e.le("leCode");
        QCOMPARE(code->text(), QString(60, 'K'));
        code->setFocus();
        // With the cursor at the end, one Backspace leaves 40 characters, not 59. An edit cuts the
        // text to the field's limit of 40, and a further key adds nothing.
        code->end(false);
        QTest::keyClick(code, Qt::Key_Backspace);
        QCOMPARE(code->text(), QString(40, 'K'));
        QTest::keyClick(code, Qt::Key_A);
        QCOMPARE(code->text(), QString(40, 'K'));
        emit code->editingFinished();
        // The shortened code is what leaving stores.
        QCOMPARE(stored("code", id).toString(), QString(40, 'K'));
    }

    // An edit the disk refuses is said; leaving, it may be given up and the
    // table stays as it was.
    void refusedEditCanBeGivenUp_data() { StorageFault::addRows(); }
    void refusedEditCanBeGivenUp()
    {
        QFETCH(int, fault);
        const bool refused = fault != StorageFault::None;
        const int id = ToolingDb::addTool(table, 1, 1, 1, "A");
        RefusingEditor r(fault, table);
        QVERIFY(r.disk.holds());
        auto [e, closed, rec] = std::tie(r.e, r.closed, r.rec);
        // Answers are queued in the order the boxes come: Ok for the store's refusal, then Yes to
        // discard the change on exit.
        rec.answer(QMessageBox::Ok);
        rec.answer(QMessageBox::Yes);
        e.leave("leX", "7.5");
        e.btn("tbExitTool")->click();
        QCOMPARE(boxTexts(rec), refused ? QStringList({"Unable to store tool", "Unable to store tool\nDiscard the changes?"})
                                        : QStringList());
        QCOMPARE(closed.count(), 1);
        // The editor closes in both cases. A refused store leaves X at 1; otherwise 7.5 is stored.
        QCOMPARE(stored("x", id).toDouble(), refused ? 1.0 : 7.5);
    }

    // A deletion the disk refuses is said with the store's error; the list
    // and the form show the tool still there.
    void refusedDeletionIsTold_data() { StorageFault::addRows(); }
    void refusedDeletionIsTold()
    {
        QFETCH(int, fault);
        const bool refused = fault != StorageFault::None;
        // Tools A and B, each with one dnc row.
        for (int t = 1; t <= 2; ++t)
            QVERIFY(ToolingDb::exec(QString("INSERT INTO dnc (idTool, dncNum0) VALUES (%1, 7)")
                                        .arg(ToolingDb::addTool(table, t, t, t, QString(QChar('A' + t - 1))))));
        RefusingEditor r(fault, table);
        QVERIFY(r.disk.holds());
        auto [e, rec] = std::tie(r.e, r.rec);
        rec.answer(QMessageBox::Yes);
        e.btn("tbDelTool")->click();
        // A refusal adds a second box after the confirmation. It starts with the fixed heading and
        // a blank line and must carry more than that: the store's error.
        QCOMPARE(rec.boxes().size(), refused ? 2 : 1);
        if (refused)
            QVERIFY2(rec.boxes().last().text.startsWith("Tool not deleted\n\n")
                         && rec.boxes().last().text.size() > 20,
                     qPrintable(rec.boxes().last().text));
        QCOMPARE(e.view()->model()->rowCount(), refused ? 2 : 1);
        QCOMPARE(ToolingDb::probe(QString("SELECT COUNT(*) FROM tools WHERE idTable=%1").arg(table)).toInt(),
                 refused ? 2 : 1);
        // After a refusal tool 1 is still shown; after a deletion the form moves to tool 2.
        QCOMPARE(e.le("leT")->text(), QString(refused ? "1" : "2"));
        QCOMPARE(ToolingDb::probe("SELECT COUNT(*) FROM dnc").toInt(), refused ? 2 : 1);
    }

    // A field takes what the store takes of its column, in the machine's
    // unit, from the editor's making on; an end it takes is stored.
    void fieldsTakeWhatTheStoreTakes_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("metric");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("taken");
        QTest::addColumn<QStringList>("refused");
        // Each row names a text the field's validator must take and texts it must refuse. "As
        // made" means the editor was built without opening a table, so the validators are in place
        // from construction. In inches the X tolerance minus takes 0.5000 but not 0.5001, and in
        // millimetres the Z tolerance plus stops short of 10.000. Angles take -359.99 but refuse
        // -360 and 360.01, and tool numbers take 99999999 but refuse 0 and 100000000.
        QTest::newRow("X tolerance plus, mm, as made") << "leXTolPlus" << "XtolPlus" << true << false << "9.999"
                                                       << QStringList{"10", "-1"};
        QTest::newRow("Z tolerance minus, inch, as made") << "leZTolMinus" << "ZtolMinus" << false << false << "0.5"
                                                          << QStringList{"0.6", "-1"};
        QTest::newRow("X tolerance minus, inch, opened") << "leXTolMinus" << "XtolMinus" << false << true << "0.5000"
                                                         << QStringList{"0.5001", "-1"};
        QTest::newRow("Z tolerance plus, mm, opened") << "leZTolPlus" << "ZtolPlus" << true << true << "9.999"
                                                      << QStringList{"10.000"};
        QTest::newRow("corner radius, inch, opened") << "leCr" << "cr" << false << true << "-1500.0000"
                                                     << QStringList{"-1500.0001"};
        QTest::newRow("Z nominal, mm, opened") << "leZTh" << "Zth" << true << true << "1500.000"
                                               << QStringList{"1500.001"};
        QTest::newRow("angle, opened") << "leAngle" << "angle" << true << true << "-359.99" << QStringList{"-360", "360.01"};
        QTest::newRow("tool number, opened") << "leT" << "t" << true << true << "99999999"
                                             << QStringList{"0", "100000000"};
    }
    void fieldsTakeWhatTheStoreTakes()
    {
        QFETCH(QString, field);
        QFETCH(QString, column);
        QFETCH(bool, metric);
        QFETCH(bool, opened);
        QFETCH(QString, taken);
        QFETCH(QStringList, refused);
        CurrentMachine.IsMM = metric;
        const int id = ToolingDb::addTool(table, 1, 1, 1, "A");
        Editor e;
        if (opened)
            e.panel->setCurrentTable(table, "LATHE 1", "T1");
        QLineEdit *edit = e.le(qPrintable(field));
        // Validates with the cursor at the end, as after typing. The text is passed by value
        // because validate may change it.
        const auto state = [edit](QString text) {
            int pos = text.size();
            return edit->validator()->validate(text, pos);
        };
        QCOMPARE(state(taken), QValidator::Acceptable);
        for (const QString &text : refused)
            QVERIFY2(state(text) != QValidator::Acceptable, qPrintable(text));
        // Rows "as made" stop here, since no table is open to store into.
        if (!opened)
            return;
        MessageBoxRecorder rec;
        edit->setText(taken);
        // Leaving X stores the whole form.
        e.leave("leX", e.le("leX")->text());
        QCOMPARE(boxTexts(rec), QStringList());
        // The accepted end is stored as its number.
        QCOMPARE(stored(column, id).toDouble(), taken.toDouble());
    }

    // The code column's one size follows each stored, added or deleted code,
    // longer or shorter, and codes that other roads wrote.
    void codeSizeFollowsStores()
    {
        ToolingDb::addTool(table, 1, 1, 1, "A");
        ToolingDb::addTool(table, 2, 2, 2, "B");
        Editor e;
        e.panel->setCurrentTable(table, "LATHE 1", "T1");
        // codeColumnPixelSize is the one font size for every code in the list: 18 pixels with
        // short codes, 11 once a 40-character code is among them.
        const auto pixels = [&] { return e.panel->listModel()->codeColumnPixelSize(); };
        QCOMPARE(pixels(), 18);
        e.leave("leCode", QString(40, 'W'));
        QCOMPARE(pixels(), 11);
        e.leave("leCode", "A");
        QCOMPARE(pixels(), 18);
        MessageBoxRecorder rec;
        // A new tool with a long code shrinks the size. Deleting that tool, the one shown after
        // its insert, brings it back to 18.
        e.btn("tbInsertTool")->click();
        e.le("leT")->setText("3");
        e.le("leCode")->setText(QString(40, 'W'));
        e.btn("tbOkTool")->click();
        QCOMPARE(pixels(), 11);
        rec.answer(QMessageBox::Yes);
        e.btn("tbDelTool")->click();
        QCOMPARE(pixels(), 18);
        // A code written meanwhile by another road counts at the next reading.
        QVERIFY(ToolingDb::exec(QString("UPDATE tools SET code='%1' WHERE t=1").arg(QString(40, 'W'))));
        // Clicking a row rereads the list, which picks up the code written directly into the
        // database.
        const QModelIndex first = e.view()->model()->index(0, 0);
        e.view()->setCurrentIndex(first);
        emit e.view()->clicked(first);
        QCOMPARE(pixels(), 11);
    }

    void sortingWithTiesKeepsFormAndListTogether()
    {
        // Equal X values in an order that differs from their ids.
        ToolingDb::addTool(table, 4, 5, 1, "D");
        ToolingDb::addTool(table, 1, 5, 2, "A");
        ToolingDb::addTool(table, 3, 2, 3, "C");
        ToolingDb::addTool(table, 2, 5, 4, "B");
        Editor e;
        e.panel->setCurrentTable(table, "LATHE 1", "T1");
        // Clicking the x header sorts by x. Three tools share X 5 and their ids run in a different
        // order from their numbers, so a sort that lost the link between row and tool would show a
        // mismatch here.
        emit e.view()->horizontalHeader()->sectionClicked(3);
        QCOMPARE(e.panel->currentSortColumn(), QString("x"));
        // The tool first before (1) is still shown, at its new place.
        QCOMPARE(e.le("leT")->text(), QString("1"));
        QCOMPARE(e.cell(e.selectedRow(), 2), QString("1"));
        // Each row clicked must load that row's own tool, ties included.
        for (int row = 0; row < 4; ++row) {
            e.view()->setCurrentIndex(e.view()->model()->index(row, 2));
            emit e.view()->clicked(e.view()->currentIndex());
            QCOMPARE(e.selectedRow(), row);
            QCOMPARE(e.le("leT")->text(), e.cell(row, 2));
            QCOMPARE(e.le("leCode")->text(), e.cell(row, 5));
        }
        // Reopening starts by tool number again.
        e.panel->setCurrentTable(table, "LATHE 1", "T1");
        QCOMPARE(e.panel->currentSortColumn(), QString("t"));
        QCOMPARE(e.cell(0, 2), QString("1"));
    }

    void measure_data()
    {
        QTest::addColumn<bool>("xAxis");
        QTest::addColumn<bool>("radiusShown");
        QTest::addColumn<bool>("radiusStored");
        QTest::addColumn<QString>("measured");
        QTest::addColumn<QString>("tolerances"); // nominal;plus;minus
        QTest::addColumn<bool>("asks");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("written");
        // On X, a radius shown against a diameter stored doubles the measure, 12.5 to 25.000, and
        // the reverse halves 25 to 12.500; Z is written as measured. Tolerances are given as
        // nominal;plus;minus. All zero, or only a nominal, never asks. 10.02 on 10 +0.02 is
        // inside, while 10.03 is beyond, asks, and is written only on Yes.
        QTest::newRow("radius shown, diameter stored") << true << true << false << "12.5" << "0;0;0" << false
                                                       << int(QMessageBox::Yes) << "25.000";
        QTest::newRow("diameter shown, radius stored") << true << false << true << "25" << "0;0;0" << false
                                                       << int(QMessageBox::Yes) << "12.500";
        QTest::newRow("z never converted") << false << true << false << "12.5" << "0;0;0" << false
                                           << int(QMessageBox::Yes) << "12.500";
        QTest::newRow("no tolerance") << true << true << true << "55" << "10;0;0" << false << int(QMessageBox::Yes)
                                      << "55.000";
        QTest::newRow("on the limit") << true << true << true << "10.02" << "10;0.02;0" << false
                                      << int(QMessageBox::Yes) << "10.020";
        QTest::newRow("beyond, overwrite") << true << true << true << "10.03" << "10;0.02;0" << true
                                           << int(QMessageBox::Yes) << "10.030";
        QTest::newRow("beyond, keep") << true << true << true << "10.03" << "10;0.02;0" << true
                                      << int(QMessageBox::No) << "";
        // 9.99 on 10 +0.02/-0 is out, because a zero minus is a limit once plus is set.
        QTest::newRow("below zero minus") << false << true << true << "9.99" << "10;0.02;0" << true
                                          << int(QMessageBox::No) << "";
        QTest::newRow("z on minus limit") << false << true << true << "9.95" << "10;0;0.05" << false
                                          << int(QMessageBox::Yes) << "9.950";
    }
    void measure()
    {
        QFETCH(bool, xAxis);
        QFETCH(bool, radiusShown);
        QFETCH(bool, radiusStored);
        QFETCH(QString, measured);
        QFETCH(QString, tolerances);
        QFETCH(bool, asks);
        QFETCH(int, answer);
        QFETCH(QString, written);
        const int id = ToolingDb::addTool(table, 1, 1, 1, "A");
        const QStringList tol = tolerances.split(';');
        // Only the measured axis gets a live value.
        ScriptedMeasure server;
        (xAxis ? server.x : server.z) = measured;
        Editor e(&server);
        CurrentMachine.isRadius = radiusShown;
        CurrentMachine.isRadiusStored = radiusStored;
        e.panel->setCurrentTable(table, "LATHE 1", "T1");
        // Nominal and tolerances are typed without leaving the fields. The measure's store writes
        // them with the value, as the Xth or Zth check below shows.
        e.le(xAxis ? "leXTh" : "leZTh")->setText(tol[0]);
        e.le(xAxis ? "leXTolPlus" : "leZTolPlus")->setText(tol[1]);
        e.le(xAxis ? "leXTolMinus" : "leZTolMinus")->setText(tol[2]);
        MessageBoxRecorder rec;
        // Answers are used in the order the boxes come, so the unit question's answer goes ahead
        // of the tolerance answer.
        if (xAxis && radiusShown != radiusStored)
            rec.answer(QMessageBox::Yes); // "Save anyway?" of the measure server
        rec.answer(QMessageBox::StandardButton(answer));
        e.btn(xAxis ? "tbSaveXset" : "tbSaveZset")->click();
        const bool asked = boxTexts(rec).contains("Measure out of tolerance, overwrite?");
        QCOMPARE(asked, asks);
        // The tolerance question names its axis in the title and defaults to No.
        if (asked) {
            const auto box = rec.boxes().last();
            QCOMPARE(box.title, QString(xAxis ? "Measure X" : "Measure Z"));
            QCOMPARE(box.defaultButton, QMessageBox::No);
        }
        const QString column = xAxis ? "x" : "z";
        // When the measure is kept out, the field returns to the stored 1.000 and the row is
        // unchanged.
        if (written.isEmpty()) {
            QCOMPARE(e.le(xAxis ? "leX" : "leZ")->text(), QString("1.000"));
            QCOMPARE(stored(column, id).toDouble(), 1.0);
        } else {
            QCOMPARE(e.le(xAxis ? "leX" : "leZ")->text(), written);
            QCOMPARE(stored(column, id).toDouble(), written.toDouble());
            QCOMPARE(stored(xAxis ? "Xth" : "Zth", id).toDouble(), tol[0].toDouble());
        }
    }

    // Tolerances stored with more decimals than shown (one decimal here) are
    // judged and kept as stored.
    void measureAgainstFinerTolerance_data()
    {
        QTest::addColumn<QString>("measured");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QString>("written");
        // At one decimal 10.3 is out of 10 ±0.04 and is written after Yes. 10.04 shows as 10.0, on
        // the limit 10.04 also shown as 10.0, so there is no question and 10.0 is what gets
        // stored.
        QTest::newRow("10.3 against 10 +/-0.04") << "10.3" << true << "10.3";
        QTest::newRow("10.04 shown on its limit") << "10.04" << false << "10.0";
    }
    void measureAgainstFinerTolerance()
    {
        QFETCH(QString, measured);
        QFETCH(bool, asks);
        QFETCH(QString, written);
        MachineSettings.mmDecimals = 1;
        const int id = ToolingDb::addTool(table, 1, 1, 1, "A");
        ToolingDb::exec(QStringLiteral("UPDATE tools SET Xth=10, XtolPlus=0.04, XtolMinus=0.04 WHERE idTool=%1").arg(id));
        ScriptedMeasure server;
        server.x = measured;
        Editor e(&server);
        e.panel->setCurrentTable(table, "LATHE 1", "T1");
        MessageBoxRecorder rec;
        rec.answer(QMessageBox::Yes);
        e.btn("tbSaveXset")->click();
        QCOMPARE(boxTexts(rec).contains("Measure out of tolerance, overwrite?"), asks);
        QCOMPARE(e.le("leX")->text(), written);
        QCOMPARE(stored("x", id).toDouble(), written.toDouble());
        // The finer tolerances stay as stored, not rounded to the 0.0 shown.
        QCOMPARE(stored("XtolPlus", id).toDouble(), 0.04);
        QCOMPARE(stored("XtolMinus", id).toDouble(), 0.04);
    }

    // A store the database refuses (a full disk, a read-only file) keeps the
    // measure just taken in the editor, which stays open for a retry.
    void failedStoreKeepsMeasure_data()
    {
        QTest::addColumn<QString>("then"); // what the operator presses after the refused measure
        QTest::newRow("measure only") << "";
        QTest::newRow("exit") << "tbExitTool";
        QTest::newRow("new tool") << "tbInsertTool";
        QTest::newRow("another tool picked") << "view";
    }
    void failedStoreKeepsMeasure()
    {
        QFETCH(QString, then);
        const int id = ToolingDb::addTool(table, 1, 1, 1, "A");
        ToolingDb::addTool(table, 2, 2, 2, "B");
        // Every update is refused, so the measure's store and any store a follow-up button
        // attempts all fail.
        ToolingDb::exec("CREATE TRIGGER refuse BEFORE UPDATE ON tools BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        ScriptedMeasure server;
        server.x = "12.345";
        Editor e(&server);
        e.panel->setCurrentTable(table, "LATHE 1", "T1");
        QSignalSpy closed(e.panel, &cToolset::sigCloseToolset);
        MessageBoxRecorder rec;
        // The measure fills X with 12.345 and its store is refused; then the row's follow-up is
        // tried.
        e.btn("tbSaveXset")->click();
        if (then == "view") {
            const QModelIndex other = e.view()->model()->index(1, 0);
            e.view()->setCurrentIndex(other);
            emit e.view()->clicked(other);
        } else if (!then.isEmpty()) {
            e.btn(qPrintable(then))->click();
        }
        // Whatever followed, the editor holds the same tool with the measure in its field. It
        // stays open and out of insert mode, and the row keeps X 1.
        QVERIFY(boxTexts(rec).contains("Unable to store tool"));
        QCOMPARE(e.le("leX")->text(), QString("12.345"));
        QCOMPARE(e.le("leT")->text(), QString("1"));
        QCOMPARE(e.panel->shownToolId(), id);
        QCOMPARE(e.selectedRow(), 0);
        QVERIFY(!e.panel->isInsertMode());
        QCOMPARE(closed.count(), 0);
        QCOMPARE(stored("x", id).toDouble(), 1.0);
        // The store works again: the retry takes the measure and leaves.
        ToolingDb::exec("DROP TRIGGER refuse");
        // With the trigger gone, exit stores the kept measure and closes.
        e.btn("tbExitTool")->click();
        QCOMPARE(closed.count(), 1);
        QCOMPARE(stored("x", id).toDouble(), 12.345);
    }

    void retypedTextIsStored()
    {
        // 0.04 shows as "0.0" at one decimal; typing "0.0" over it means 0.
        MachineSettings.mmDecimals = 1;
        const int id = ToolingDb::addTool(table, 1, 1, 1, "A");
        ToolingDb::exec(QStringLiteral("UPDATE tools SET XtolPlus=0.04, XtolMinus=0.04 WHERE idTool=%1").arg(id));
        Editor e;
        e.panel->setCurrentTable(table, "LATHE 1", "T1");
        QLineEdit *plus = e.le("leXTolPlus");
        QCOMPARE(plus->text(), QString("0.0"));
        // Selecting all and typing the same 0.0 counts as an edit, so the store writes 0. The
        // minus field shows the same text but is untouched, so it keeps 0.04.
        plus->selectAll();
        QTest::keyClicks(plus, "0.0");
        QTest::keyClick(e.le("leX"), Qt::Key_Return); // stores the tool
        QCOMPARE(stored("XtolPlus", id).toDouble(), 0.0);
        QCOMPARE(stored("XtolMinus", id).toDouble(), 0.04);
    }

    void measureInInsertModeWaitsForConfirmation()
    {
        ToolingDb::addTool(table, 1, 1, 1, "A");
        ScriptedMeasure server;
        server.z = "33.3";
        Editor e(&server);
        e.panel->setCurrentTable(table, "LATHE 1", "T1");
        e.btn("tbInsertTool")->click();
        // In insert mode the Z measure fills the field at three decimals without writing a row. Ok
        // then stores it with the new tool 2.
        e.btn("tbSaveZset")->click();
        QCOMPARE(e.le("leZ")->text(), QString("33.300"));
        QCOMPARE(ToolingDb::probe("SELECT COUNT(*) FROM tools").toInt(), 1);
        e.le("leT")->setText("2");
        e.btn("tbOkTool")->click();
        QCOMPARE(ToolingDb::probe("SELECT z FROM tools WHERE t=2").toDouble(), 33.3);
    }

    void labelAndDncRequests()
    {
        ToolingDb::addTool(table, 1, 1, 1, "A");
        const int second = ToolingDb::addTool(table, 2, 2, 2, "B");
        CurrentMachine.dncFormat = "cnc.dnc";
        CurrentMachine.isRadiusStored = false;
        Editor e;
        e.panel->setCurrentTable(table, "LATHE 1", "T1");
        QVERIFY(!e.btn("tbDnc")->isHidden());
        // Row 1, tool 2, is picked as the view's click would pick it.
        e.view()->setCurrentIndex(e.view()->model()->index(1, 2));
        emit e.view()->clicked(e.view()->currentIndex());
        // Not stored yet: the label shows what the fields show.
        e.le("leX")->setText("8.888");
        e.le("leAngle")->setText("45.00");
        QSignalSpy label(e.panel, &cToolset::reqPrintLabel);
        QSignalSpy dnc(e.panel, &cToolset::sigOpenDncSocket);
        // The label request carries machine, table and tool number, then the field texts for X, Z,
        // angle, radius and code as they stand, then a flag that is false here. The DNC request
        // carries true and the shown tool's id.
        e.btn("tbLabelPrint")->click();
        e.btn("tbDnc")->click();
        QCOMPARE(label.count(), 1);
        const QList<QVariant> args = label.first();
        QStringList texts;
        for (int i = 0; i < 8; ++i)
            texts << args.at(i).toString();
        QCOMPARE(texts, QStringList({"LATHE 1", "T1", "2", "8.888", "2.000", "45.00", "0.000", "B"}));
        QCOMPARE(args.at(8).toBool(), false);
        QCOMPARE(dnc.count(), 1);
        QCOMPARE(dnc.first().at(0).toBool(), true);
        QCOMPARE(dnc.first().at(1).toInt(), second);
    }

    void exitStoresAndLeaves_data()
    {
        QTest::addColumn<bool>("inserting");
        QTest::addColumn<int>("tools");
        QTest::addColumn<int>("closes");
        // When browsing, exit stores the form and closes. When inserting into a table with tools,
        // the first exit drops the new tool and stays open. An empty table opens in insert mode,
        // and its exit closes without adding a tool.
        QTest::newRow("browsing") << false << 1 << 1;
        QTest::newRow("inserting with tools") << true << 1 << 0;
        QTest::newRow("inserting in empty table") << true << 0 << 1;
    }
    void exitStoresAndLeaves()
    {
        QFETCH(bool, inserting);
        QFETCH(int, tools);
        QFETCH(int, closes);
        // id stays 0 without tools and is then never read.
        const int id = tools ? ToolingDb::addTool(table, 1, 1, 1, "A") : 0;
        Editor e;
        e.panel->setCurrentTable(table, "LATHE 1", "T1");
        if (inserting && tools)
            e.btn("tbInsertTool")->click();
        e.le("leZ")->setText("6.000");
        QSignalSpy closed(e.panel, &cToolset::sigCloseToolset);
        QSignalSpy keyboard(e.panel, &cToolset::sigShowKeyboard);
        e.btn("tbExitTool")->click();
        QCOMPARE(closed.count(), closes);
        // Closing also asks for the keyboard to be hidden.
        if (closes)
            QCOMPARE(keyboard.first().first().toBool(), false);
        if (tools)
            QCOMPARE(stored("z", id).toDouble(), inserting ? 1.0 : 6.0);
        else
            QCOMPARE(ToolingDb::probe("SELECT COUNT(*) FROM tools").toInt(), 0);
        if (inserting && tools) {
            // The new tool was dropped; the next exit leaves.
            QVERIFY(!e.panel->isInsertMode());
            QCOMPARE(e.le("leT")->text(), QString("1"));
            e.btn("tbExitTool")->click();
            QCOMPARE(closed.count(), 1);
        }
    }

    void longTextsShrinkTheirFont_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("smaller");
        // A field shrinks its font once the text would not fit: 18 pixels is the full size and 6
        // the floor.
        QTest::newRow("short number") << "leT" << "12" << false;
        QTest::newRow("8 digits") << "leT" << "12345678" << true;
        QTest::newRow("short code") << "leCode" << "ABC" << false;
        QTest::newRow("40 characters") << "leCode" << QString(40, 'W') << true;
    }
    void longTextsShrinkTheirFont()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, smaller);
        Editor e;
        QLineEdit *edit = e.le(field.toLatin1().constData());
        edit->setText(text);
        // The size is read from the field's style sheet, where the editor sets it.
        const QRegularExpressionMatch m = QRegularExpression("font-size:(\\d+)px").match(edit->styleSheet());
        QVERIFY(m.hasMatch());
        const int px = m.captured(1).toInt();
        QCOMPARE(px < 18, smaller);
        QFont f = edit->font();
        f.setPixelSize(px);
        // The text must fit with 5 pixels to spare, unless the font has already reached 6 pixels.
        QVERIFY(QFontMetrics(f).boundingRect(text).width() + 5 <= edit->width() || px == 6);
    }

    void cameraValuesOrKeyboard()
    {
        ToolingDb::addTool(table, 1, 1, 1, "A");
        Editor e;
        e.panel->setCurrentTable(table, "LATHE 1", "T1");
        QSignalSpy keyboard(e.panel, &cToolset::sigShowKeyboard);
        // With no measure server given, each camera button asks for the keyboard: two requests,
        // the first with true.
        e.btn("tbAngleSet")->click();
        e.btn("tbCircleSet")->click();
        QCOMPARE(keyboard.count(), 2);
        QCOMPARE(keyboard.first().first().toBool(), true);
        // setAngle and setCr put their texts into the fields as given, without reformatting them.
        e.panel->setAngle("30.50");
        e.panel->setCr("0.400");
        QCOMPARE(e.le("leAngle")->text(), QString("30.50"));
        QCOMPARE(e.le("leCr")->text(), QString("0.400"));
        // Stored with the next store step.
        e.leave("leX", "1.000");
        QCOMPARE(ToolingDb::probe("SELECT angle FROM tools").toDouble(), 30.5);
        QCOMPARE(ToolingDb::probe("SELECT cr FROM tools").toDouble(), 0.4);
    }
};

QTEST_MAIN(tst_toolset)
#include "tst_toolset.moc"
