/*
 * Tests the tooling-table list panel cSetList against a scratch database. Each test fills
 * toolingTables and tools through ToolingDb, opens the panel for a machine inside the List
 * fixture, and drives it through its buttons, filter box or public methods. It then checks the
 * shown rows, enabled buttons, emitted signals and boxes caught by MessageBoxRecorder against what
 * SQL reads back. InputBoxHost is the panel's parent and records input-box requests instead of
 * showing them. The database scope opens once per run, while init() empties the tables before
 * every test so no test sees another's rows.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlTableModel>
#include <QTableView>
#include <QScopeGuard>
#include <QtTest>

#include <memory>

#include "shared/SharedStruct.h"
#include "support/MessageBoxRecorder.h"
#include "support/Screenshot.h"
#include "support/TestWorkDir.h"
#include "support/ToolingDb.h"
#include "tooling/csetlist.h"
#include "tooling/ctoolset.h"

namespace {

// Stands in for the main window's input box.
class InputBoxHost : public QWidget
{
    Q_OBJECT
public:
    // Holds one call's arguments; the type is kept as an int so tests compare it with plain
    // numbers, 3 and 4 in inputBoxRequests.
    struct Request
    {
        QString label, text;
        int type;
        bool password;
    };
    QList<Request> requests;

public slots:
    // Only records the call, so a test can click tbNew and tbRename with no box blocking, then
    // read the requests in call order.
    void showInputBox(QString label, QString text, eInputBoxType type, bool password)
    {
        requests << Request{label, text, int(type), password};
    }
};

struct List
{
    // host is declared before panel, so it is built first and &host already names a constructed
    // widget when this initializer runs; swapping the two member declarations would hand the panel
    // an unbuilt parent.
    List()
        : panel(new cSetList(&host))
    {
        // Shown at a fixed size so the panel lays out its children and the screenshot saved in
        // filter() has the same size each run.
        host.resize(380, 510);
        host.show();
    }
    QTableView *view() const { return panel->findChild<QTableView *>("twToolset"); }
    // findChild returns null when no child has that object name.
    QPushButton *btn(const char *name) const { return panel->findChild<QPushButton *>(name); }
    QLineEdit *filter() const { return panel->findChild<QLineEdit *>("leFilter"); }
    // Column 2 of the panel's model holds the table name and column 0 its id, as rename() reads;
    // names come back in model row order, so tests also check the panel's sort.
    QStringList names() const
    {
        QStringList n;
        for (int r = 0; r < panel->tableModel()->rowCount(); ++r)
            n << panel->tableModel()->index(r, 2).data().toString();
        return n;
    }
    // With no current index the row is -1, the index invalid and the result an empty string.
    QString current() const { return panel->tableModel()->index(view()->currentIndex().row(), 2).data().toString(); }
    void select(const QString &name) const
    {
        // A name not listed gives row -1, so an invalid index is passed instead of the old one
        // kept.
        const int row = names().indexOf(name);
        view()->setCurrentIndex(panel->tableModel()->index(row, 2));
    }

    InputBoxHost host;
    cSetList *panel;
};

int count(const QString &sql)
{
    // A result that is not a number reads as 0.
    return ToolingDb::probe(sql).toInt();
}

} // namespace

class tst_setlist : public QObject
{
    Q_OBJECT

private:
    // Keeps the test database open from initTestCase to cleanupTestCase, where it is reset so it
    // closes before the application ends.
    std::unique_ptr<ToolingDbScope> m_db;
    int machine = 0;
    // A second machine: its tables must never show in the first machine's list, and with none of
    // its own it gives the empty-panel case.
    int other = 0;

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<ToolingDbScope>();
        QVERIFY(m_db->isOpen());
        machine = ToolingDb::addMachine("LATHE 1");
        other = ToolingDb::addMachine("LATHE 2");
    }
    void cleanupTestCase() { m_db.reset(); }
    // Runs before each test; ppEnabled is put back because emptyMachine sets it either way.
    void init()
    {
        ToolingDb::emptyTables();
        MachineSettings.ppEnabled = false;
    }

    // The text works as a prefix pattern: "ab" matches AB1 and abc in any case but not xab, "%"
    // spans any run and "_" one character, so "%b" catches xab while "a_" does not. A quote is
    // literal, only blanks list everything, and a leading blank before letters matches nothing.
    // Expected lists are sorted by character code: digits, then upper case, then lower case.
    void filter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("listed");
        const QStringList all = {"50 off", "50%off", "AB1", "O'Hara", "a_b", "abc", "axb", "xab"};
        QTest::newRow("none") << "" << all;
        QTest::newRow("blanks") << "   " << all;
        QTest::newRow("ab, any case, prefix only") << "ab" << QStringList({"AB1", "abc"});
        QTest::newRow("percent: any run of characters") << "%b" << QStringList({"AB1", "a_b", "abc", "axb", "xab"});
        QTest::newRow("underscore: any one character") << "a_" << QStringList({"AB1", "a_b", "abc", "axb"});
        QTest::newRow("quote literal") << "O'" << QStringList({"O'Hara"});
        QTest::newRow("leading blank kept") << " ab" << QStringList();
        QTest::newRow("no match") << "zz" << QStringList();
    }
    void filter()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, listed);
        // Added out of listed order so the comparison also checks the sort; abz on the other
        // machine matches "ab" yet must stay out.
        for (const char *n : {"AB1", "abc", "xab", "50%off", "50 off", "O'Hara", "a_b", "axb"})
            ToolingDb::addTable(machine, n);
        ToolingDb::addTable(other, "abz");
        List l;
        l.panel->selectToolset(machine, true);
        l.filter()->setText(text);
        QCOMPARE(l.names(), listed);
        // An empty result hides the view and disables Edit; otherwise the first row is made
        // current.
        QCOMPARE(l.view()->isVisibleTo(&l.host), !listed.isEmpty());
        QCOMPARE(l.btn("tbEdit")->isEnabled(), !listed.isEmpty());
        if (!listed.isEmpty())
            QCOMPARE(l.current(), listed.first());
        // Opening the panel again empties the filter.
        l.panel->selectToolset(machine, true);
        QVERIFY(l.filter()->text().isEmpty());
        QCOMPARE(l.names().size(), 8);
        if (text == "ab")
            saveScreenshot(l.panel, "setlist");
    }

    void emptyMachine_data()
    {
        QTest::addColumn<bool>("postPro");
        QTest::newRow("post-processor off") << false;
        QTest::newRow("post-processor on") << true;
    }
    // The other machine has no table here, so each button acting on a selected table is off while
    // New, CSV import and Hide stay on; the post-processor button follows ppEnabled only once
    // updGui runs again.
    void emptyMachine()
    {
        QFETCH(bool, postPro);
        MachineSettings.ppEnabled = postPro;
        List l;
        l.panel->selectToolset(other, true);
        QVERIFY(!l.view()->isVisibleTo(&l.host));
        for (const char *b : {"tbEdit", "tbDelete", "tbCopy", "tbRename", "tbPostPro"})
            QVERIFY2(!l.btn(b)->isEnabled(), b);
        for (const char *b : {"tbNew", "tbCsvIn", "tbHide"})
            QVERIFY2(l.btn(b)->isEnabled(), b);
        QCOMPARE(l.btn("tbPostPro")->isVisibleTo(&l.host), postPro);
        MachineSettings.ppEnabled = !postPro;
        l.panel->updGui();
        QCOMPARE(l.btn("tbPostPro")->isVisibleTo(&l.host), !postPro);
        QSignalSpy hide(l.panel, &cSetList::sigHideList);
        l.btn("tbHide")->click();
        QCOMPARE(hide.count(), 1);
    }

    void inputBoxRequests()
    {
        ToolingDb::addTable(machine, "Old name");
        List l;
        l.panel->selectToolset(machine, true);
        l.btn("tbNew")->click();
        l.btn("tbRename")->click();
        QCOMPARE(l.host.requests.size(), 2);
        QCOMPARE(l.host.requests[0].label, QString("Insert tooling table name"));
        QCOMPARE(l.host.requests[0].text, QString());
        // The new-name box starts empty, while the rename box starts from the current table's
        // name, the only table here.
        QCOMPARE(l.host.requests[0].type, 3);
        QCOMPARE(l.host.requests[0].password, false);
        QCOMPARE(l.host.requests[1].label, QString("Rename tooling table name"));
        QCOMPARE(l.host.requests[1].text, QString("Old name"));
        QCOMPARE(l.host.requests[1].type, 4);
    }

    void newTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("created");
        QTest::newRow("new") << "FRONT" << true;
        QTest::newRow("exists on this machine") << "EXISTING" << false;
        QTest::newRow("exists on another machine only") << "ELSEWHERE" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("quote and percent") << "O'Neil 50%" << true;
    }
    // A name is refused only when the same machine already has it: ELSEWHERE, an empty name and a
    // quote with a percent are all created.
    void newTable()
    {
        QFETCH(QString, name);
        QFETCH(bool, created);
        ToolingDb::addTable(machine, "EXISTING");
        ToolingDb::addTable(other, "ELSEWHERE");
        List l;
        l.panel->selectToolset(machine, true);
        // Set so the test can see that creating a table clears the filter and makes the new row
        // current.
        l.filter()->setText("EX");
        QSignalSpy edit(l.panel, &cSetList::sigEditToolset);
        MessageBoxRecorder rec;
        l.panel->newToolset(name);
        const int rows = count(QString("SELECT COUNT(*) FROM toolingTables WHERE idMachine=%1").arg(machine));
        QCOMPARE(rows, created ? 2 : 1);
        if (created) {
            QVERIFY(rec.boxes().isEmpty());
            QCOMPARE(edit.count(), 1);
            // sigEditToolset carries the new table's id and then its name; the id is read back to
            // check the stored name.
            QCOMPARE(edit.first().at(1).toString(), name);
            QCOMPARE(ToolingDb::probe(QString("SELECT name FROM toolingTables WHERE idTable=%1")
                                          .arg(edit.first().at(0).toInt()))
                         .toString(),
                     name);
            QVERIFY(l.filter()->text().isEmpty());
            QCOMPARE(l.current(), name);
        } else {
            QCOMPARE(edit.count(), 0);
            QCOMPARE(rec.boxes().size(), 1);
            QCOMPARE(rec.boxes().first().kind, QMessageBox::Critical);
            QCOMPARE(rec.boxes().first().title, QString("Insert tooling table"));
            QCOMPARE(rec.boxes().first().text, QString("Tooling table name already exixting"));
        }
    }

    void rename_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "NEW NAME";
        QTest::newRow("quote") << "it';DROP TABLE tools";
        QTest::newRow("name of another table") << "B";
        QTest::newRow("empty") << "";
    }
    // Renaming changes only the name: the tool row and the three tables stay, no editor is opened,
    // and the current row still holds the table's id.
    void rename()
    {
        QFETCH(QString, name);
        ToolingDb::addTable(machine, "A");
        const int id = ToolingDb::addTable(machine, "B");
        ToolingDb::addTable(machine, "C");
        ToolingDb::addTool(id, 1, 1, 1);
        List l;
        l.panel->selectToolset(machine, true);
        l.select("B");
        QSignalSpy edit(l.panel, &cSetList::sigEditToolset);
        l.panel->renameToolset(name);
        QCOMPARE(ToolingDb::probe(QString("SELECT name FROM toolingTables WHERE idTable=%1").arg(id)).toString(), name);
        QCOMPARE(count("SELECT COUNT(*) FROM tools"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM toolingTables"), 3);
        QCOMPARE(edit.count(), 0);
        QCOMPARE(l.panel->tableModel()->index(l.view()->currentIndex().row(), 0).data().toInt(), id);
    }

    // A name no new table may have is refused on every road that makes or
    // changes one, with a box that says why; the name a table has stored is
    // not refused where nobody changes it.
    void nameRefused_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("stored"); // the selected table's name
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text"); // the box, empty: none and the name taken
        const QString invalid = "Tooling table name not valid\n";
        const QString control = invalid + "It holds a control character (a TAB, a line end): a name holds none.";
        const QString separators = "\": the serial line separates names with \"@\" and \"|\", a name holds neither.";
        const QString exists = "Tooling table name already exixting";
        QTest::newRow("new, line feed") << "new" << "B" << "A\nB" << control;
        // 20 characters is the limit, and the box names the length it found.
        QTest::newRow("rename, 21 characters") << "rename" << "B" << QString(21, 'N')
                                               << invalid + "It has 21 characters: a name has at most 20.";
        QTest::newRow("CSV import, tab") << "import" << "B" << "A\tB" << control;
        QTest::newRow("new, at sign") << "new" << "B" << "A@B" << invalid + "It holds \"@" + separators;
        QTest::newRow("rename, bar") << "rename" << "B" << "A|B" << invalid + "It holds \"|" + separators;
        QTest::newRow("rename to another table's name") << "rename" << "B" << "A" << exists;
        // A stored name holding a TAB passes when given back unchanged, but adding one letter
        // makes it checked in full and refused for the TAB.
        QTest::newRow("rename, older name kept") << "rename" << "OLD\tNAME" << "OLD\tNAME" << "";
        QTest::newRow("rename, older name changed") << "rename" << "OLD\tNAME" << "OLD\tNAMES" << control;
        // A slash is neither a control character nor a separator, so the name is taken.
        QTest::newRow("new, slash") << "new" << "B" << "SET/1" << "";
    }
    void nameRefused()
    {
        QFETCH(QString, road);
        QFETCH(QString, stored);
        QFETCH(QString, name);
        QFETCH(QString, text);
        ToolingDb::addTable(machine, "A");
        const int id = ToolingDb::addTable(machine, stored);
        List l;
        l.panel->selectToolset(machine, true);
        l.select(stored);
        MessageBoxRecorder rec;
        if (road == "new")
            l.panel->newToolset(name);
        else if (road == "rename")
            l.panel->renameToolset(name);
        else
            l.panel->importToolset(name);
        const QString titles[] = {"Insert tooling table", "Rename tooling table", "CSV import"};
        // Accepted: new adds a third row for the machine, rename adds none, and the name is listed
        // exactly once.
        if (text.isEmpty()) {
            QVERIFY(rec.boxes().isEmpty());
            QCOMPARE(count(QString("SELECT COUNT(*) FROM toolingTables WHERE idMachine=%1").arg(machine)),
                     road == "new" ? 3 : 2);
            QCOMPARE(l.names().count(name), 1);
            return;
        }
        // Refused: the selected table keeps its stored name and no road leaves a third table
        // behind.
        QCOMPARE(ToolingDb::probe(QString("SELECT name FROM toolingTables WHERE idTable=%1").arg(id)).toString(), stored);
        QCOMPARE(count("SELECT COUNT(*) FROM toolingTables"), 2);
        QCOMPARE(rec.boxes().size(), 1);
        QCOMPARE(rec.boxes().first().title, titles[road == "new" ? 0 : road == "rename" ? 1 : 2]);
        QCOMPARE(rec.boxes().first().text, text);
    }

    void deleteTable_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("refusedByDatabase");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("dncList");
        QTest::newRow("yes") << int(QMessageBox::Yes) << false << true << true;
        QTest::newRow("no") << int(QMessageBox::No) << false << false << true;
        QTest::newRow("all or nothing") << int(QMessageBox::Yes) << true << false << true;
        QTest::newRow("file without dnc list") << int(QMessageBox::Yes) << false << true << false;
    }
    void deleteTable()
    {
        QFETCH(int, answer);
        QFETCH(bool, refusedByDatabase);
        QFETCH(bool, deleted);
        QFETCH(bool, dncList);
        // The upgrade gives the file its dnc list back.
        const auto restore = qScopeGuard([] { upgradeDatabase(); });
        if (!dncList)
            QVERIFY(ToolingDb::exec("DROP TABLE dnc"));
        const int keep = ToolingDb::addTable(machine, "A KEEP");
        const int gone = ToolingDb::addTable(machine, "B GONE");
        const int kept = ToolingDb::addTool(keep, 1, 1, 1);
        // dnc rows: 3 for the deleted table's tools plus 1 for the kept tool make 4; a completed
        // delete leaves only the kept tool's row.
        for (int t = 1; t <= 3; ++t) {
            const int tool = ToolingDb::addTool(gone, t, 1, 1);
            if (dncList)
                ToolingDb::exec(QString("INSERT INTO dnc (idTool, dncNum0) VALUES (%1, 1)").arg(tool));
        }
        if (dncList)
            ToolingDb::exec(QString("INSERT INTO dnc (idTool, dncNum0) VALUES (%1, 1)").arg(kept));
        // The trigger aborts any delete on toolingTables, so nothing may go: the tools and dnc
        // rows stay too, and a second box reports the refusal.
        if (refusedByDatabase)
            ToolingDb::exec("CREATE TRIGGER refuse BEFORE DELETE ON toolingTables BEGIN SELECT RAISE(ABORT, 'no'); END");
        List l;
        l.panel->selectToolset(machine, true);
        l.select("B GONE");
        l.filter()->setText("B");
        // Selected again because the filter rebuilds the rows; with "B" only B GONE remains.
        l.select("B GONE");
        MessageBoxRecorder rec;
        // Answers the confirmation box, whose default button must be No.
        rec.answer(QMessageBox::StandardButton(answer));
        l.btn("tbDelete")->click();
        QCOMPARE(rec.boxes().size(), refusedByDatabase ? 2 : 1);
        QCOMPARE(rec.boxes().first().title, QString("Delete tooling table"));
        QCOMPARE(rec.boxes().first().defaultButton, QMessageBox::No);
        QCOMPARE(count(QString("SELECT COUNT(*) FROM toolingTables WHERE idTable=%1").arg(gone)), deleted ? 0 : 1);
        QCOMPARE(count(QString("SELECT COUNT(*) FROM tools WHERE idTable=%1").arg(gone)), deleted ? 0 : 3);
        if (dncList)
            QCOMPARE(count("SELECT COUNT(*) FROM dnc"), deleted ? 1 : 4);
        QCOMPARE(count(QString("SELECT COUNT(*) FROM tools WHERE idTable=%1").arg(keep)), 1);
        // After Yes, even when the database refuses, the filter is cleared and the first row is
        // current.
        if (answer == QMessageBox::Yes) {
            QVERIFY(l.filter()->text().isEmpty());
            QCOMPARE(l.view()->currentIndex().row(), 0);
        }
    }

    // A change the disk refuses is said with the store's error; the list
    // shows what the database holds.
    void refusedChangeIsTold_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("change");
        // One row per fault kind and change; the None kind checks that the change goes through.
        for (const StorageFault::Kind kind : StorageFault::kinds())
            for (const char *change : {"created", "renamed", "deleted"})
                QTest::addRow("%s, %s", StorageFault::name(kind), change) << int(kind) << QString(change);
    }
    void refusedChangeIsTold()
    {
        QFETCH(int, fault);
        QFETCH(QString, change);
        ToolingDb::addTable(machine, "A");
        ToolingDb::addTable(machine, "B");
        MessageBoxRecorder rec;
        rec.answer(QMessageBox::Yes);
        QStringList listed;
        {
            // The fault holds only inside this block, so the list is read inside it and the
            // database after it.
            RefusingDb disk(fault);
            QVERIFY(disk.holds());
            List l;
            l.panel->selectToolset(machine, true);
            l.select("B");
            if (change == "created")
                l.panel->newToolset("C");
            else if (change == "renamed")
                l.panel->renameToolset("C");
            else
                l.btn("tbDelete")->click();
            listed = l.names();
        }
        // Names sorted and comma-joined like listed.join(','): with no fault, created gives A,B,C,
        // renamed A,C and deleted A.
        const QString held = ToolingDb::probe(QString("SELECT group_concat(name) FROM (SELECT name FROM toolingTables "
                                                      "WHERE idMachine=%1 ORDER BY name)").arg(machine))
                                 .toString();
        QCOMPARE(listed.join(','), held);
        QStringList told;
        for (const auto &b : rec.boxes())
            if (b.kind == QMessageBox::Critical)
                told << b.text;
        if (fault == StorageFault::None) {
            QCOMPARE(told, QStringList());
            QVERIFY(held != "A,B");
        } else {
            QCOMPARE(held, QString("A,B"));
            QCOMPARE(told.size(), 1);
            // "Tooling table not created" plus the two line ends is 27 characters, as each change
            // word has 7, so more than 30 asks for at least 4 characters of the store's own error.
            QVERIFY2(told.first().startsWith("Tooling table not " + change + "\n\n") && told.first().size() > 30,
                     qPrintable(told.first()));
        }
    }

    // In a file whose table keys are reused, a new table must not inherit
    // the tools of a deleted one.
    void newTableAfterDeleteStartsEmpty()
    {
        ToolingDb::exec("DROP TABLE toolingTables");
        // Rebuilt without AUTOINCREMENT: SQLite then gives a new row the highest key plus one, so
        // once OLD, the only table, is deleted, the next table gets OLD's key back.
        ToolingDb::exec("CREATE TABLE toolingTables (idTable INTEGER PRIMARY KEY, idMachine INTEGER, name VARCHAR(100))");
        const int gone = ToolingDb::addTable(machine, "OLD");
        ToolingDb::addTool(gone, 1, 1, 1);
        List l;
        l.panel->selectToolset(machine, true);
        MessageBoxRecorder rec;
        rec.answer(QMessageBox::Yes);
        l.btn("tbDelete")->click();
        // Made after the delete so only newToolset's emission is counted.
        QSignalSpy edit(l.panel, &cSetList::sigEditToolset);
        l.panel->newToolset("NEW");
        QCOMPARE(edit.count(), 1);
        QCOMPARE(edit.first().at(0).toInt(), gone); // the key was handed out again
        QCOMPARE(count(QString("SELECT COUNT(*) FROM tools WHERE idTable=%1").arg(gone)), 0);
    }

    void editorOpensFromListAndReturns()
    {
        const int id = ToolingDb::addTable(machine, "SHAFT");
        ToolingDb::addTool(id, 2, 20, 2, "B");
        ToolingDb::addTool(id, 1, 10, 1, "A");
        List l;
        auto *editor = new cToolset(nullptr, nullptr, &l.host);
        editor->hide();
        // Wires panel and editor by hand: the edit signal hides the list and loads the table, the
        // close signal swaps back.
        QObject::connect(l.panel, &cSetList::sigEditToolset, editor, [&](int table, QString name) {
            l.panel->hide();
            editor->setCurrentTable(table, "LATHE 1", name);
            editor->show();
        });
        QObject::connect(editor, &cToolset::sigCloseToolset, l.panel, [&] {
            editor->hide();
            l.panel->show();
        });
        l.panel->selectToolset(machine, true);
        l.btn("tbEdit")->click();
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->currentTable(), id);
        // Tool 2 was added before tool 1, yet the T field shows 1, so the editor opens on the
        // lowest tool number.
        QCOMPARE(editor->findChild<QLineEdit *>("leT")->text(), QString("1"));
        editor->findChild<QPushButton *>("tbExitTool")->click();
        QVERIFY(l.panel->isVisible());
        QVERIFY(!editor->isVisible());
    }
};

QTEST_MAIN(tst_setlist)
#include "tst_setlist.moc"
