/*
 * Drives the main window's tooling panels as an operator would, by clicking their buttons. After
 * each step it checks three things: which animated panel is enlarged, which controls are enabled,
 * and what reached the tooling database. The fixture supplies the window, its form, the recorded
 * message boxes, the scripted board and the work folder. Each test starts from init, which writes
 * a fresh database with one machine, one table and two tools, closes it, and only then opens the
 * window and selects the machine. Every test opens the list panel through tbSetList before
 * pressing any of the list's own buttons.
 */
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QSqlTableModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "app/MainWindowForm.h"
#include "app/mainwindow.h"
#include "axis/cAxisInterface.h"
#include "camera/VideoCollector.h"
#include "shared/App.h"
#include "shared/FatalExit.h"
#include "widgets/QMessageBoxKovra.h"
#include "shared/SharedStruct.h"
#include "support/MainWindowFixture.h"
#include "support/Screenshot.h"
#include "support/TestWorkDir.h"
#include "support/ToolingDb.h"
#include "tooling/csetlist.h"
#include "tooling/ctoolset.h"

// The tooling panels in the main window: the table list opened from its
// button, names asked through the input box, the editor opened from the list
// and closed back to it.
class tst_toolingnav : public QObject, protected MainWindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpWindowCase(); }
    void cleanupTestCase() { tearDownWindowCase(); }
    void init()
    {
        setUpWindow();
        // Panels take their place at once.
        writeSettings({{"/Machine/disableAnimation", true}});
        // The database is filled and closed before openWindow, so the window finds these rows when
        // it starts. Tool 2 is added before tool 1, so the editor later showing tool 1 first comes
        // from its ordering, not from the order of insertion.
        QVERIFY(ToolingDb::open());
        m_machine = ToolingDb::addMachine("LATHE 1");
        m_table = ToolingDb::addTable(m_machine, "SHAFT");
        ToolingDb::addTool(m_table, 2, 20, 2, "B");
        ToolingDb::addTool(m_table, 1, 10, 1, "A");
        ToolingDb::close();
        openWindow();
        QVERIFY(m_w->isComplete());
        // The machine is chosen by name, and it must resolve to the id addMachine returned, which
        // the list checks below rely on.
        m_w->selectMachine("LATHE 1");
        QCOMPARE(m_w->currentMachine(), m_machine);
    }
    void cleanup() { tearDownWindow(); }

    // Follows one round trip. The list opens from its button, Edit hands over to the editor on the
    // list's only table, Exit hands back to the list, and Hide leaves for the label-print panel.
    // Exactly one of the two tooling panels is enlarged at each step.
    void listAndEditorHandOffs()
    {
        AnimatedWidgets &panels = m_w->panels();
        QVERIFY(!panels.isEnlarged("setList"));
        QVERIFY(ui->tbSetList->isEnabled());
        ui->tbSetList->click();
        QVERIFY(panels.isEnlarged("setList"));
        cSetList *list = m_w->setListPanel();
        QCOMPARE(list->machineId(), m_machine);
        // Only SHAFT belongs to this machine, so the list has one row.
        QCOMPARE(list->tableModel()->rowCount(), 1);

        list->findChild<QPushButton *>("tbEdit")->click();
        QVERIFY(panels.isEnlarged("toolset"));
        QVERIFY(!panels.isEnlarged("setList"));
        QVERIFY(!ui->leToolset->isHidden());
        QCOMPARE(ui->leToolset->text(), QString("SHAFT"));
        // While the editor is up, the set-list button, the machine combo and the stand-by button
        // are disabled. They come back once the editor exits.
        QVERIFY(!ui->tbSetList->isEnabled());
        QVERIFY(!ui->cmbMachine->isEnabled());
        QVERIFY(!ui->tbStandBy->isEnabled());
        cToolset *editor = m_w->toolsetPanel();
        QCOMPARE(editor->currentTable(), m_table);
        QCOMPARE(editor->findChild<QLineEdit *>("leT")->text(), QString("1"));
        // Screenshots are taken only when SCREENSHOT_DIR is set. The editor's geometry is awaited
        // for up to a minute first, so the picture is taken once the panel has reached that
        // rectangle.
        if (!qEnvironmentVariableIsEmpty("SCREENSHOT_DIR")) {
            QTRY_COMPARE_WITH_TIMEOUT(editor->geometry(), QRect(644, 200, 375, 500), 60000);
            saveScreenshot(m_w.get(), "mainwindow-toolset");
        }

        editor->findChild<QPushButton *>("tbExitTool")->click();
        QVERIFY(panels.isEnlarged("setList"));
        QVERIFY(!panels.isEnlarged("toolset"));
        QVERIFY(ui->leToolset->isHidden());
        QVERIFY(ui->tbSetList->isEnabled());
        QVERIFY(ui->cmbMachine->isEnabled());
        QVERIFY(ui->tbStandBy->isEnabled());

        // Hiding the list does not leave the panel area empty: the label-print panel is enlarged
        // in its place.
        list->findChild<QPushButton *>("tbHide")->click();
        QVERIFY(panels.isEnlarged("labelPrint"));
        QVERIFY(!panels.isEnlarged("setList"));
    }

    // Two rows share one path through the input box. A new name, with a quote in it, starts from
    // an empty field, and a rename starts from the current name. Only the new table opens the
    // editor.
    void namesThroughTheInputBox_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("opensEditor");
        QTest::newRow("new") << "tbNew" << "O'Neil" << "Insert tooling table name" << "" << true;
        QTest::newRow("rename") << "tbRename" << "TURNED" << "Rename tooling table name" << "SHAFT" << false;
    }
    void namesThroughTheInputBox()
    {
        QFETCH(QString, button);
        QFETCH(QString, typed);
        QFETCH(QString, label);
        QFETCH(QString, start);
        QFETCH(bool, opensEditor);
        AnimatedWidgets &panels = m_w->panels();
        ui->tbSetList->click();
        cSetList *list = m_w->setListPanel();
        list->findChild<QPushButton *>(button)->click();
        // While the box is up, the central widget is disabled, so nothing behind it can be
        // pressed.
        QVERIFY(panels.isEnlarged("inputBox"));
        QVERIFY(!ui->centralwidget->isEnabled());
        QCOMPARE(ui->lblInputBox->text(), label);
        QCOMPARE(ui->leInputBox->text(), start);
        QCOMPARE(ui->leInputBox->echoMode(), QLineEdit::Normal);
        ui->leInputBox->setText(typed);
        // Return in the field confirms the box, as Ok does.
        emit ui->leInputBox->returnPressed();
        QVERIFY(!panels.isEnlarged("inputBox"));
        QVERIFY(ui->centralwidget->isEnabled());
        // The count runs on the default connection with bound values, so the typed quote is
        // matched as typed. Exactly one table of that name must exist for this machine.
        QSqlQuery q;
        q.prepare("SELECT COUNT(*) FROM toolingTables WHERE idMachine=:m AND name=:n");
        q.bindValue(":m", m_machine);
        q.bindValue(":n", typed);
        QVERIFY(q.exec() && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(panels.isEnlarged("toolset"), opensEditor);
        if (opensEditor) {
            QCOMPARE(ui->leToolset->text(), typed);
            // A new table has no tools: the editor waits for the first one.
            QVERIFY(m_w->toolsetPanel()->isInsertMode());
        }
    }

    // The copy box offers the machines; its Ok copies the current table to
    // the chosen one and the list stays on its own machine.
    void copyThroughTheInputBox()
    {
        // A second machine is written straight into the database after the window opened. The copy
        // box still offers it, so its combo is filled when the box opens rather than at start.
        QVERIFY(ToolingDb::exec("INSERT INTO machine (name) VALUES ('LATHE 2')"));
        ui->tbSetList->click();
        cSetList *list = m_w->setListPanel();
        list->findChild<QPushButton *>("tbCopy")->click();
        QVERIFY(m_w->panels().isEnlarged("inputBox"));
        QCOMPARE(ui->lblInputBox->text(), QString("Copy tooling table\nSelect target machine"));
        // The copy box asks for a machine, not a name: the text field is hidden and the combo
        // lists both machines.
        QVERIFY(ui->leInputBox->isHidden());
        QCOMPARE(ui->cmbInputBox->count(), 2);
        ui->cmbInputBox->setCurrentText("LATHE 2");
        ui->tbOkInputBox->click();
        QVERIFY(!m_w->panels().isEnlarged("inputBox"));
        // The copy is named SHAFT(copy) on LATHE 2 and holds both of SHAFT's tools.
        QCOMPARE(ToolingDb::probe("SELECT COUNT(*) FROM tools WHERE idTable=(SELECT idTable FROM toolingTables "
                                  "WHERE name='SHAFT(copy)' AND idMachine=(SELECT idMachine FROM machine WHERE "
                                  "name='LATHE 2'))")
                     .toInt(),
                 2);
        // The list does not move to the target machine: it still shows LATHE 1 with its single
        // table.
        QCOMPARE(list->machineId(), m_machine);
        QCOMPARE(list->tableModel()->rowCount(), 1);
    }

    // CSV import through the list's button, the file dialog and the name box,
    // with the demo's description and sample.
    void csvImport_data()
    {
        QTest::addColumn<QByteArray>("csv"); // "missing": no such file
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refuseTool5");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("tools"); // in the new table, -1: none made
        // The demo's sample is read from the source tree named by T8A_SOURCE_DIR. A failing
        // QVERIFY here stops the test before any row runs.
        QFile sample(qEnvironmentVariable("T8A_SOURCE_DIR") + "/demo/csv/tools.csv");
        QVERIFY(sample.open(QIODevice::ReadOnly));
        const QByteArray demo = sample.readAll();
        QTest::newRow("demo sample") << demo << "tools" << false << "" << 5;
        // Rows that make no table keep the table count at one, SHAFT alone. An existing name, a
        // missing or blank file and a header-only file are each refused with their own box.
        QTest::newRow("existing name") << demo << "SHAFT" << false << "Tooling table name already exixting" << -1;
        QTest::newRow("missing file") << QByteArray("missing") << "" << false << "Unable to read file " << -1;
        QTest::newRow("no kept rows") << QByteArray(";;\r\n\r\n") << "" << false << "Unable to read file " << -1;
        QTest::newRow("header only") << QByteArray("T;CODE;X\r\n") << "H" << false << "Invalid data" << -1;
        // With tool 5 refused by a trigger, the whole import is dropped and no table stays behind.
        QTest::newRow("failing insert") << demo << "tools" << true << "Import failed\n" << -1;
        // One extra row that the import refuses does not stop the others: five tools are imported
        // and the box reports 5 of 6.
        QTest::newRow("refused row") << demo + "9;X;12,5;1;2;3\r\n" << "tools" << false << "5 of 6 rows imported" << 5;
    }
    void csvImport()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, name);
        QFETCH(bool, refuseTool5);
        QFETCH(QString, box);
        QFETCH(int, tools);
        // The import's configuration is copied from the demo into the current folder, and the CSV
        // goes into its csv subfolder.
        QVERIFY(QFile::copy(qEnvironmentVariable("T8A_SOURCE_DIR") + "/demo/csv/csv-import.cfg", "csv-import.cfg"));
        const QString path = QDir::current().absoluteFilePath("csv/tools.csv");
        QVERIFY(QDir().mkpath("csv"));
        // For the missing row nothing is written, yet the hook still returns the path, so the
        // import is handed a file that does not exist.
        if (csv != "missing")
            QVERIFY(m_wd->writeFile("csv/tools.csv", csv));
        if (refuseTool5)
            QVERIFY(ToolingDb::exec("CREATE TRIGGER refuse BEFORE INSERT ON tools WHEN NEW.t=5 "
                                    "BEGIN SELECT RAISE(ABORT, 'tool refused'); END"));
        QString offered;
        // The hook takes the file dialog's place. It records the folder the dialog was set to and
        // returns the path as if the operator had chosen it.
        cSetList::setFileDialogHook([&](QFileDialog &d) {
            offered = d.directory().absolutePath();
            return path;
        });
        ui->tbSetList->click();
        m_w->setListPanel()->findChild<QPushButton *>("tbCsvIn")->click();
        // The hook is cleared right after the click, so only this import uses it.
        cSetList::setFileDialogHook({});
        // The dialog must have been set to the csv folder of the current directory.
        QCOMPARE(offered, QDir::current().absoluteFilePath("csv"));
        // The name box comes up only on some rows. When it does, it must propose tools first, and
        // the row's name is then confirmed with Ok.
        if (m_w->panels().isEnlarged("inputBox")) {
            QCOMPARE(ui->leInputBox->text(), QString("tools"));
            ui->leInputBox->setText(name);
            ui->tbOkInputBox->click();
        }
        // At most one box is recorded. Its text is matched only at the start, because some
        // messages go on after the expected words.
        QCOMPARE(m_boxes.size(), box.isEmpty() ? 0 : 1);
        if (!box.isEmpty())
            QVERIFY2(m_boxes.first().text.startsWith(box), qPrintable(m_boxes.first().text));
        // One table means only SHAFT is there and nothing was made; two means the import created
        // its table.
        QCOMPARE(ToolingDb::probe("SELECT COUNT(*) FROM toolingTables").toInt(), tools < 0 ? 1 : 2);
        QCOMPARE(m_w->panels().isEnlarged("toolset"), tools >= 0);
        if (QByteArray(QTest::currentDataTag()) == "demo sample")
            saveScreenshot(m_w.get(), "csv-imported-table");
        // The new table is found by the name tools, which every row that makes a table uses.
        if (tools >= 0)
            QCOMPARE(ToolingDb::probe("SELECT COUNT(*) FROM tools t JOIN toolingTables n ON n.idTable=t.idTable "
                                      "WHERE n.name='tools'").toInt(),
                     tools);
    }

    // The operator's road: a measure taken from the board into a tool is
    // still there after the program was started again.
    void measureKeptAcrossRestart()
    {
        // This is the line the scripted board sends next.
        m_board->line = "x123450 z-45670 I0 O0\r";
        // Waits up to a minute until the X text differs from MPrn(0, true), which shows the
        // board's line has been taken in.
        QTRY_VERIFY_WITH_TIMEOUT(m_w->axisLink()->ReadXString() != MPrn(0, true), 60000);
        const QString measured = m_w->axisLink()->ReadXString();
        ui->tbSetList->click();
        m_w->setListPanel()->findChild<QPushButton *>("tbEdit")->click();
        cToolset *editor = m_w->toolsetPanel();
        // The X measure button copies the live X into the tool's field, which must equal the text
        // read above.
        editor->findChild<QPushButton *>("tbSaveXset")->click();
        QCOMPARE(editor->findChild<QLineEdit *>("leX")->text(), measured);
        // Tool 1 was stored with x 10, shown as 10.000, so this rules out a measure that merely
        // equals the old value.
        QVERIFY(measured != "10.000");

        // The window is destroyed first, so nothing of it still uses the connection. Then the
        // test's own handle is closed and the default connection removed, so the reopened window
        // reads the file again.
        m_w.reset();
        ToolingDb::close();
        QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
        openWindow();
        m_w->selectMachine("LATHE 1");
        ui->tbSetList->click();
        m_w->setListPanel()->findChild<QPushButton *>("tbEdit")->click();
        // Tool 1 is again the one shown, now with the measured X.
        QCOMPARE(m_w->toolsetPanel()->findChild<QLineEdit *>("leT")->text(), QString("1"));
        QCOMPARE(m_w->toolsetPanel()->findChild<QLineEdit *>("leX")->text(), measured);
    }

private:
    // Ids written by init and compared against what the window reports.
    int m_machine = 0;
    int m_table = 0;
};

QTEST_MAIN(tst_toolingnav)
#include "tst_toolingnav.moc"
