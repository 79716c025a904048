/*
 * Drives the post-processor panel of the main window through MainWindowFixture. Each test calls
 * build to write settings and a tooling database with one machine, table TURRET and usually three
 * tools, then opens the window and selects the machine. The panel is opened through the set-list
 * buttons or ppToolset, and the test works its widgets by object name through w. Boxes shown
 * meanwhile land in m_boxes and are answered from m_answers in order, else by their default. Saves
 * are checked against the file on disk, the boxes in order and the machine row, including under a
 * size limit, StorageFault faults and a store that refuses SQL writes.
 */
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTextEdit>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

#include "exchange/postpro.h"
#include "shared/WholeFile.h"
#include "support/ChooserRows.h"
#include "support/MainWindowFixture.h"
#include "support/Screenshot.h"
#include "support/StorageFault.h"
#include "support/TestWorkDir.h"
#include "support/ToolingDb.h"
#include "support/UnexpectedBoxes.h"
#include "tooling/csetlist.h"

// The post-processor panel in the main window: opened from the table list,
// the tick list and live preview, saving with its questions and checks, the
// machine's default format and folder, and the buttons locked meanwhile.
class tst_postpro : public QObject, protected MainWindowFixture
{
    Q_OBJECT

private slots:
    // The window case is set up once for the class, while init and cleanup rebuild the window
    // around each test.
    void initTestCase() { setUpWindowCase(); }
    void cleanupTestCase() { tearDownWindowCase(); }
    void init()
    {
        setUpWindow();
        // With NoButton, each box that has no scripted answer in m_answers takes its default.
        m_answer = QMessageBox::NoButton; // every box takes its default
        // plain.pp is the format build gives the machine by default. codes.pp is one that tests
        // switch to. Its lines end in LF, yet its output, as checked in defaults, still ends each
        // line with CRLF.
        QVERIFY(m_wd->writeFile("postpro/plain.pp", "%\r\nO100\r\n<S>\r\nT@T X@R Z@L\r\n<E>\r\nM30"));
        QVERIFY(m_wd->writeFile("postpro/codes.pp", "<S>\n@D(5)\n<E>"));
        QVERIFY(QDir(m_wd->path()).mkpath("export"));
        QVERIFY(QDir(m_wd->path()).mkpath("other"));
        // The machine's folder in the database is set to this export path, so saves go there
        // unless a test picks another folder.
        m_export = m_wd->filePath("export");
    }
    void cleanup() { tearDownWindow(); }

    void openTickAndClose_data()
    {
        QTest::addColumn<bool>("automaticSpindle");
        QTest::newRow("run-out button follows") << false;
        QTest::newRow("automatic spindle: run-out button untouched") << true;
    }
    void openTickAndClose()
    {
        QFETCH(bool, automaticSpindle);
        build({{"/Machine/automaticSpindle", automaticSpindle}, {"/Machine/defaultExt", ".tab"}});
        // The run-out button is disabled first so the test can see whether leaving the panel
        // re-enables it. With automaticSpindle false it comes back enabled; with true it stays
        // disabled.
        ui->tbTestRnOut->setEnabled(false);
        ui->tbSetList->click();
        m_w->setListPanel()->findChild<QPushButton *>("tbPostPro")->click();

        QVERIFY(m_w->panels().isEnlarged("postPro"));
        QCOMPARE(ui->leToolset->text(), QString("TURRET"));
        QVERIFY(!ui->leToolset->isHidden());
        for (QWidget *w : {(QWidget *)ui->tbMachineList, (QWidget *)ui->tbSetList, (QWidget *)ui->tbConfigure,
                           (QWidget *)ui->tbBrake, (QWidget *)ui->tbIndex, (QWidget *)ui->cmbMachine})
            QVERIFY(!w->isEnabled());
        QVERIFY(m_boxes.isEmpty());

        // The tools are inserted as 2, 1 and 12.5 but are listed by t as 1, 2, 12.5. The generated
        // text writes tool 12.5 as T12.
        QCOMPARE(items(), (QStringList{"T1 A", "T2 B", "T12.5 C"}));
        QCOMPARE(pp()->generatedText(), QString("%\r\nO100T1 X10.000 Z1.000\r\nT2 X20.000 Z2.000\r\n"
                                                "T12 X30.000 Z3.000\r\nM30"));
        // The editor shows the generated text with LF, where generatedText keeps CRLF.
        QCOMPARE(w<QTextEdit>("editBox")->toPlainText(), QString("%\nO100T1 X10.000 Z1.000\nT2 X20.000 Z2.000\n"
                                                         "T12 X30.000 Z3.000\nM30"));
        // The proposed file name is the table name plus the machine's defaultExt, here TURRET plus
        // .tab.
        QCOMPARE(w<QLineEdit>("leFilename")->text(), QString("TURRET.tab"));
        QCOMPARE(w<QLabel>("lblPath")->text(), m_export);
        QCOMPARE(w<QComboBox>("cmbPostProcessor")->currentText(), QString("plain.pp"));

        // A click on the row or on its tick mark takes the tool out once.
        QListWidget *list = w<QListWidget>("lstExistingFiles");
        list->item(1)->setCheckState(Qt::Unchecked); // what the tick mark does before the click arrives
        // The click arrives after the tick mark has already unticked row 1, and tool T2 must be
        // out exactly once. A direct toggleCheck then flips the row back to Checked.
        emit list->itemClicked(list->item(1));
        QCOMPARE(pp()->generatedText(), QString("%\r\nO100T1 X10.000 Z1.000\r\nT12 X30.000 Z3.000\r\nM30"));
        pp()->toggleCheck(list->item(1));
        QCOMPARE(list->item(1)->checkState(), Qt::Checked);
        w<QPushButton>("pbUncheckAll")->click();
        // With every row unticked, only the lines of the format outside the tool block are left.
        QCOMPARE(pp()->generatedText(), QString("%\r\nO100M30"));
        w<QPushButton>("pbCheckAll")->click();
        QVERIFY(pp()->generatedText().contains("T2 X20.000"));
        if (!qEnvironmentVariableIsEmpty("SCREENSHOT_DIR")) {
            // The wait of up to 60 s for the panel's final geometry runs only when screenshots are
            // wanted, so the picture is taken after layout has settled.
            QTRY_COMPARE_WITH_TIMEOUT(pp()->geometry(), QRect(0, 137, 1011, 564), 60000);
            saveScreenshot(m_w.get(), "postpro");
        }

        w<QPushButton>("pbExit")->click();
        QVERIFY(!m_w->panels().isEnlarged("postPro"));
        QVERIFY(ui->leToolset->isHidden());
        for (QWidget *w : {(QWidget *)ui->tbMachineList, (QWidget *)ui->tbSetList, (QWidget *)ui->tbConfigure,
                           (QWidget *)ui->tbBrake, (QWidget *)ui->tbIndex, (QWidget *)ui->cmbMachine})
            QVERIFY(w->isEnabled());
        QCOMPARE(ui->tbTestRnOut->isEnabled(), !automaticSpindle);
    }

    // Tools the format's MT leaves out are named, not dropped unseen.
    void toolsBeyondMtTold()
    {
        // The format is switched to short.pp only after the panel opened cleanly with plain.pp.
        // The warning therefore belongs to the switch: tools 1 and 2 are written, and tool 12 is
        // named in one box.
        QVERIFY(m_wd->writeFile("postpro/short.pp", "<SD>\nMT=2\n<ED>\n<S>\nT@T\n<E>"));
        build({});
        ui->tbSetList->click();
        m_w->setListPanel()->findChild<QPushButton *>("tbPostPro")->click();
        QVERIFY(m_boxes.isEmpty());
        w<QComboBox>("cmbPostProcessor")->setCurrentText("short.pp");
        QCOMPARE(pp()->generatedText(), QString("T1\r\nT2\r\n"));
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes.first().text, QString("Tools beyond MT 2 are not written: 12"));
        // Told once: a tick that leaves the same tools out asks nothing.
        w<QPushButton>("pbUncheckAll")->click();
        QCOMPARE(m_boxes.size(), 1);
    }

    // A value whose digits the mask drops on the left is written by the rule
    // and named in the preview's warning, once.
    void valueCutByMaskTold_data()
    {
        // z is the value stored for tool 3, line is the expected output, and told is the expected
        // warning, where empty means no box. For example, 9999.9999 rounds to 10000.000, one
        // integer digit more than ###0.000 holds. -12345.5 is written as -2345.500, keeping its
        // last four integer digits.
        QTest::addColumn<double>("z");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("told");
        QTest::newRow("fits") << 9999.5 << "T3 Z9999.500" << "";
        QTest::newRow("cut on the left") << 99999.9999 << "T3 Z0000.000" << "T3 Z 99999.9999 does not fit ###0.000";
        QTest::newRow("rounded past the mask") << 9999.9999 << "T3 Z0000.000" << "T3 Z 9999.9999 does not fit ###0.000";
        QTest::newRow("negative, minus in front") << -9999.5 << "T3 Z-9999.500" << "";
        QTest::newRow("negative cut") << -12345.5 << "T3 Z-2345.500" << "T3 Z -12345.5 does not fit ###0.000";
    }
    void valueCutByMaskTold()
    {
        QFETCH(double, z);
        QFETCH(QString, line);
        QFETCH(QString, told);
        QVERIFY(m_wd->writeFile("postpro/wide.pp", "<S>\nT@T Z@Z\n<E>"));
        // build runs without tools, so tool 3, inserted next, is the only line of output.
        build({}, false, "wide.pp");
        // The value is formatted with four decimals so that 99999.9999 and 9999.9999 reach the
        // database unrounded.
        QVERIFY(ToolingDb::exec(QString("INSERT INTO tools (idTable,t,x,z,Zth) VALUES (%1,3,1,1,%2)")
                                    .arg(m_table)
                                    .arg(z, 0, 'f', 4)));
        ui->tbSetList->click();
        m_w->setListPanel()->findChild<QPushButton *>("tbPostPro")->click();
        QCOMPARE(pp()->generatedText(), line + "\r\n");
        QCOMPARE(m_boxes.size(), told.isEmpty() ? 0 : 1);
        if (!told.isEmpty())
            QCOMPARE(m_boxes.first().text, told);
        // Regenerating through Check all must not repeat the warning: the box count stays at 0 or
        // 1.
        w<QPushButton>("pbCheckAll")->click();
        QCOMPARE(m_boxes.size(), told.isEmpty() ? 0 : 1);
    }

    void save_data()
    {
        QTest::addColumn<QString>("file");      // file name typed
        QTest::addColumn<QByteArray>("before"); // content of that file before; null: none
        QTest::addColumn<int>("answer");        // answer to the overwrite question
        QTest::addColumn<bool>("tools");        // the table has tools
        QTest::addColumn<QString>("box");       // the first box after Save
        QTest::addColumn<bool>("written");
        // Row outcomes: a new name is written; an existing file answered No keeps "old"; Yes
        // overwrites it; an empty name is refused; a table without tools gives an empty set and
        // writes nothing.
        QTest::newRow("new file") << "T.tab" << QByteArray() << 0 << true << "%1 saved successfully" << true;
        QTest::newRow("existing, No") << "T.tab" << QByteArray("old") << int(QMessageBox::No) << true
                                      << "File already exists.Overwrite?" << false;
        QTest::newRow("existing, Yes") << "T.tab" << QByteArray("old") << int(QMessageBox::Yes) << true
                                       << "File already exists.Overwrite?" << true;
        QTest::newRow("no file name") << "" << QByteArray() << 0 << true << "Invalid filename " << false;
        QTest::newRow("failed generation") << "T.tab" << QByteArray() << 0 << false << "Empty tooling set" << false;
    }
    void save()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, before);
        QFETCH(int, answer);
        QFETCH(bool, tools);
        QFETCH(QString, box);
        QFETCH(bool, written);
        build({}, tools);
        if (!before.isNull())
            QVERIFY(m_wd->writeFile("export/T.tab", before));
        m_w->ppToolset(m_table, "TURRET");
        w<QLineEdit>("leFilename")->setText(file);
        m_boxes.clear();
        // An answer of 0 scripts nothing, so each box takes its default.
        if (answer)
            m_answers << QMessageBox::StandardButton(answer);
        w<QPushButton>("pbSave")->click();

        QVERIFY(!m_boxes.isEmpty());
        const QString path = m_export + "/T.tab";
        // Box texts carry the full output path where the data row has %1.
        QCOMPARE(m_boxes.first().text, QString(box).replace("%1", path));
        QCOMPARE(m_boxes.first().title, QString("TARN"));
        QFile f(path);
        const QByteArray expected = "%\r\nO100T1 X10.000 Z1.000\r\nT2 X20.000 Z2.000\r\nT12 X30.000 Z3.000\r\nM30";
        // A file that cannot be opened reads as an empty array. For the rows with no earlier file
        // this equals the null before, so "nothing written" means "no file".
        QCOMPARE(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), written ? expected : before);
        // The folder and format are the machine's own: no defaults question.
        QCOMPARE(m_boxes.last().text, written ? path + " saved successfully" : box);
        // The panel closes only after a successful write.
        QCOMPARE(m_w->panels().isEnlarged("postPro"), !written);
    }

    // A file system that stops the write part-way: the file is not reported
    // as saved and the panel stays open.
    void saveFailsPartWay()
    {
        build();
        m_w->ppToolset(m_table, "TURRET");
        m_boxes.clear();
        rlimit old;
        // A 10-byte file-size limit is far below the generated output. SIGXFSZ is ignored so that
        // the over-limit write fails with an error instead of ending the test process.
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        small.rlim_cur = 10;
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        w<QPushButton>("pbSave")->click();
        // The limit and the signal disposition are restored right after the click, before any
        // QCOMPARE can return early.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        QCOMPARE(m_boxes.size(), 1);
        // No defaultExt is set here, so the file is named after the table alone.
        QCOMPARE(m_boxes.first().text, "Could not write to " + m_export + "/TURRET");
        QVERIFY(m_w->panels().isEnlarged("postPro"));
    }

    // A file the disk refuses: said, and the old file stays byte for byte (or
    // no file is there), never a file cut before its end block.
    void refusedFile_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("existing");
        // Each StorageFault kind is tried on an existing file and on a new one. ReadOnlyFile is
        // paired only with an existing file. Row names read, for example, "existing file, "
        // followed by the fault's name.
        for (const bool existing : {true, false})
            for (const int fault : StorageFault::kinds())
                if (existing || fault != StorageFault::ReadOnlyFile)
                    QTest::newRow(qPrintable(QString("%1 file, %2").arg(existing ? "existing" : "new",
                                                                      StorageFault::name(StorageFault::Kind(fault)))))
                        << fault << existing;
    }
    void refusedFile()
    {
        QFETCH(int, fault);
        QFETCH(bool, existing);
        // None is the one kind that lets the write go through.
        const bool refused = fault != StorageFault::None;
        build();
        const QString path = m_export + "/TURRET";
        const QByteArray before = "%\r\nO100T7 X70.000 Z7.000\r\nT8 X80.000 Z8.000\r\nM30";
        if (existing)
            QVERIFY(m_wd->writeFile("export/TURRET", before));
        m_w->ppToolset(m_table, "TURRET");
        m_boxes.clear();
        // Yes answers the overwrite question that the existing file raises.
        m_answers << QMessageBox::Yes;
        {
            // The fault lasts only for this scope, so the file checks below run on an undisturbed
            // disk.
            StorageFault disk(StorageFault::Kind(fault), path, existing ? -1 : 10);
            QVERIFY(disk.holds());
            w<QPushButton>("pbSave")->click();
        }
        QCOMPARE(m_boxes.last().text, refused ? "Could not write to " + path : path + " saved successfully");
        // The file exists afterwards if it was there before or if the write succeeded. When it
        // exists, it holds either the old bytes or the full new output, never part of one.
        QCOMPARE(QFile::exists(path), existing || !refused);
        const QByteArray expected = "%\r\nO100T1 X10.000 Z1.000\r\nT2 X20.000 Z2.000\r\nT12 X30.000 Z3.000\r\nM30";
        if (QFile::exists(path))
            QCOMPARE(TestWorkDir::readFile(path), refused ? before : expected);
        // No temporary or partial files may be left beside the output.
        QCOMPARE(StorageFault::leftovers(path), QStringList());
        QCOMPARE(m_w->panels().isEnlarged("postPro"), refused);
    }

    // A store that refuses the new default (a read-only database, the
    // machine's row gone): said, and the machine keeps the format and folder
    // it had.
    void refusedDefaults_data()
    {
        QTest::addColumn<QString>("refusal"); // statement that makes the store refuse
        QTest::addColumn<QString>("undo");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only database") << "PRAGMA query_only=1" << "PRAGMA query_only=0" << "readonly";
        QTest::newRow("machine's row gone") << "DELETE FROM machine" << "SELECT 1" << "The store changed no row";
    }
    void refusedDefaults()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, undo);
        QFETCH(QString, reason);
        build();
        m_w->ppToolset(m_table, "TURRET");
        // Switching to codes.pp makes the current setup differ from the machine's, which is what
        // leads to the defaults question after the save.
        w<QComboBox>("cmbPostProcessor")->setCurrentText("codes.pp");
        m_boxes.clear();
        // Ok answers the saved message, and Yes accepts storing the new defaults, which the store
        // then refuses.
        m_answers << QMessageBox::Ok << QMessageBox::Yes;
        QSqlQuery q;
        // The refusal is applied just before the click and undone right after it, before any check
        // can return early. The row-gone case undoes with a no-op query.
        QVERIFY(q.exec(refusal));
        w<QPushButton>("pbSave")->click();
        QVERIFY(q.exec(undo));
        QCOMPARE(m_boxes.size(), 3);
        QCOMPARE(m_boxes[2].kind, QMessageBox::Critical);
        QVERIFY2(m_boxes[2].text.startsWith("The configuration could not be stored\n\n")
                     && m_boxes[2].text.contains(reason),
                 qPrintable(m_boxes[2].text));
        // Both the in-memory machine and the database keep plain.pp after the refusal.
        QCOMPARE(CurrentMachine.PostPro, QString("plain.pp"));
        QCOMPARE(ToolingDb::probe("SELECT COUNT(*) FROM machine WHERE PostPro='codes.pp'").toInt(), 0);
    }

    void folderByTap_data()
    {
        QTest::addColumn<bool>("tapSub");
        QTest::newRow("a sub-folder tapped is the one chosen") << true;
        QTest::newRow("nothing tapped: the folder shown") << false;
    }
    // The chooser as the operator works it: a tap on a folder, then Choose.
    void folderByTap()
    {
        QFETCH(bool, tapSub);
        build();
        QVERIFY(QDir(m_export).mkpath("sub"));
        m_w->ppToolset(m_table, "TURRET");
        // The callback returns true only for the folder chooser it handled. In the tap case, the
        // first chooser row is clicked only if it is the folder "sub". The first button of the
        // button box is then clicked. If the dialog is still visible after that, it is rejected so
        // the test cannot block.
        WhenModalOpens choose([&](QWidget *box) {
            auto *chooser = qobject_cast<QFileDialog *>(box);
            if (!chooser)
                return false;
            QAbstractItemView *view = nullptr;
            const QModelIndex sub = firstChooserRow(chooser, &view);
            if (tapSub && sub.data().toString() == "sub")
                QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(sub).center());
            saveScreenshot(chooser, QString("postpro-folder-chooser-%1").arg(tapSub));
            QTest::mouseClick(chooser->findChild<QDialogButtonBox *>()->buttons().first(), Qt::LeftButton);
            if (chooser->isVisible())
                chooser->reject();
            return true;
        });
        w<QPushButton>("pbPath")->click();
        QVERIFY(choose.done());
        // The label shows the canonical form of the folder chosen: the tapped sub-folder, or the
        // folder shown when nothing was tapped.
        QCOMPARE(w<QLabel>("lblPath")->text(), QDir(m_export + (tapSub ? "/sub" : "")).canonicalPath());
    }

    void defaults_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes stores them") << int(QMessageBox::Yes);
        QTest::newRow("No keeps the machine's") << int(QMessageBox::No);
    }
    void defaults()
    {
        QFETCH(int, answer);
        build();
        m_w->ppToolset(m_table, "TURRET");
        w<QComboBox>("cmbPostProcessor")->setCurrentText("codes.pp");
        // codes.pp writes three lines, each ending in CRLF.
        QCOMPARE(pp()->generatedText(), QString("A\r\nB\r\nC\r\n"));
        chooseFolder(m_wd->filePath("other"));
        QCOMPARE(w<QLabel>("lblPath")->text(), QDir(m_wd->filePath("other")).canonicalPath());
        m_boxes.clear();
        // Ok answers the saved message. The second answer goes to the defaults question, which
        // comes because both the format and the folder now differ from the machine's.
        m_answers << QMessageBox::Ok << QMessageBox::StandardButton(answer);
        w<QPushButton>("pbSave")->click();

        QCOMPARE(m_boxes.size(), 2);
        QCOMPARE(m_boxes[1].title, QString("Post processor configuration"));
        QCOMPARE(m_boxes[1].text, QString("Save current configuration as default?"));
        QCOMPARE(m_boxes[1].parent, static_cast<QWidget *>(m_w.get()));
        QVERIFY(QFile::exists(m_wd->filePath("other/TURRET")));
        QVERIFY(!m_w->panels().isEnlarged("postPro"));
        const bool yes = answer == QMessageBox::Yes;
        // Yes stores codes.pp and the canonical path of "other" in the machine row and in
        // CurrentMachine. No leaves plain.pp and the export folder there. The file itself is
        // written to "other" in both cases.
        const QString folder = yes ? QDir(m_wd->filePath("other")).canonicalPath() : m_export;
        QCOMPARE(ToolingDb::probe(QString("SELECT PostPro FROM machine WHERE idMachine=%1").arg(m_machine)).toString(),
                 QString(yes ? "codes.pp" : "plain.pp"));
        QCOMPARE(ToolingDb::probe(QString("SELECT networkPath FROM machine WHERE idMachine=%1").arg(m_machine))
                     .toString(),
                 folder);
        QCOMPARE(CurrentMachine.networkPath, folder);
    }

    void lockedFormatAndFolder()
    {
        // With both locks set, format and folder cannot be changed, while the file name stays
        // editable.
        build({{"/Machine/ppFormatLocked", true}, {"/Machine/ppDirLocked", true}});
        m_w->ppToolset(m_table, "TURRET");
        QVERIFY(!w<QComboBox>("cmbPostProcessor")->isEnabled());
        QVERIFY(!w<QPushButton>("pbPath")->isEnabled());
        QVERIFY(w<QLineEdit>("leFilename")->isEnabled());
    }

    // The machine's format is gone: the opening says so, the preview reports
    // the engine's error and no format is selected.
    void missingFormat()
    {
        // gone.pp is never written, so the machine names a format file that is not there.
        build({}, true, "gone.pp");
        m_w->ppToolset(m_table, "TURRET");
        QVERIFY(m_w->panels().isEnlarged("postPro"));
        // Opening raises two boxes: first the invalid-format box on the main window, then the
        // generation error.
        QCOMPARE(m_boxes.size(), 2);
        QCOMPARE(m_boxes[0].kind, QMessageBox::Critical);
        QCOMPARE(m_boxes[0].text, QString("Invalid post processor [gone.pp]"));
        QCOMPARE(m_boxes[0].parent, static_cast<QWidget *>(m_w.get()));
        QCOMPARE(m_boxes[1].text, QString("Empty postprocessor format"));
        QCOMPARE(w<QComboBox>("cmbPostProcessor")->currentIndex(), -1);
        QVERIFY(w<QTextEdit>("editBox")->toPlainText().isEmpty());
    }

    // A save killed before its draft took the output's name leaves nothing
    // after the next start, in the machine's output folder as beside the
    // tag layouts; the files beside stay.
    void killedDraftsGoneAtStart()
    {
        // Drafts are made before build, so only the start inside build can remove them. One is in
        // the output folder and one is beside a file in the balluff folder.
        QVERIFY(QDir(m_wd->path()).mkpath("balluff"));
        const QString output = WholeFile::createDraft(m_export + "/TURRET");
        const QString counter = WholeFile::createDraft(m_wd->filePath("balluff/TAG.ini"));
        QVERIFY(!output.isEmpty() && !counter.isEmpty());
        QVERIFY(m_wd->writeFile("export/.TURRET.backup", "kept"));
        build();
        QVERIFY(!QFile::exists(output));
        QVERIFY(!QFile::exists(counter));
        // A dot file next to the output that is not a draft must keep its content.
        QCOMPARE(TestWorkDir::readFile(m_export + "/.TURRET.backup"), QByteArray("kept"));
    }

    // Opening the panel writes nothing, not even on a database without the
    // folder column (the start's upgrade adds that).
    void openingWritesNothing()
    {
        build();
        // The column is dropped after the window is open. The database's bytes and schema are then
        // taken as the baseline that opening the panel must leave unchanged.
        QVERIFY(ToolingDb::exec("ALTER TABLE machine DROP COLUMN networkPath"));
        const QString file = QSqlDatabase::database().databaseName();
        const QString schemaSql = "SELECT group_concat(sql, ';') FROM sqlite_master";
        const QByteArray bytes = TestWorkDir::readFile(file);
        const QString schema = ToolingDb::probe(schemaSql).toString();
        QVERIFY(!bytes.isEmpty());
        m_w->ppToolset(m_table, "TURRET");
        QVERIFY(m_w->panels().isEnlarged("postPro"));
        QCOMPARE(ToolingDb::probe(schemaSql).toString(), schema);
        QVERIFY(TestWorkDir::readFile(file) == bytes);
    }

private:
    // The default settings disable animation and enable the post-processor. Caller settings are
    // laid over them, so a caller's value wins.
    void build(const QMap<QString, QVariant> &settings = {}, bool withTools = true,
               const QString &format = "plain.pp")
    {
        QMap<QString, QVariant> values{{"/Machine/disableAnimation", true}, {"/Machine/ppEnabled", true}};
        for (auto it = settings.begin(); it != settings.end(); ++it)
            values.insert(it.key(), it.value());
        writeSettings(values);
        QVERIFY(ToolingDb::open());
        m_machine = ToolingDb::addMachine("LATHE 1");
        QSqlQuery q;
        // The machine row gets the requested format and the export folder, so each test starts
        // with them as the machine's own defaults.
        q.prepare("UPDATE machine SET PostPro=:p, networkPath=:n WHERE idMachine=:id");
        q.bindValue(":p", format);
        q.bindValue(":n", m_export);
        q.bindValue(":id", m_machine);
        QVERIFY(q.exec());
        m_table = ToolingDb::addTable(m_machine, "TURRET");
        if (withTools) {
            // Tools go in out of order, and 12.5 is inserted by SQL with code C, so tests can
            // check the sort and how a fractional t is written.
            ToolingDb::addTool(m_table, 2, 20, 2, "B");
            ToolingDb::addTool(m_table, 1, 10, 1, "A");
            ToolingDb::exec(QString("INSERT INTO tools (idTable,t,x,z,code) VALUES (%1,12.5,30,3,'C')").arg(m_table));
        }
        ToolingDb::close();
        openWindow();
        QVERIFY(m_w->isComplete());
        // The machine is selected by name, and the window must report the id that addMachine
        // returned.
        m_w->selectMachine("LATHE 1");
        QCOMPARE(m_w->currentMachine(), m_machine);
    }
    // Picks a folder in the panel's folder chooser.
    void chooseFolder(const QString &folder)
    {
        // The callback accepts the chooser on the given folder and returns whether the modal
        // widget was a chooser.
        WhenModalOpens choose([&](QWidget *box) {
            auto *chooser = qobject_cast<QFileDialog *>(box);
            if (chooser) {
                chooser->setDirectory(folder);
                static_cast<QDialog *>(chooser)->accept();
            }
            return chooser != nullptr;
        });
        w<QPushButton>("pbPath")->click();
        QVERIFY(choose.done());
    }
    postPro *pp() const { return m_w->postProPanel(); }
    template <typename T>
    T *w(const char *name) const
    {
        // A missing widget stops the whole run through qFatal instead of handing null to a caller
        // that uses the result at once.
        T *found = pp()->findChild<T *>(name);
        if (!found)
            qFatal("no %s in the panel", name);
        return found;
    }
    // Returns each row's text, with " (unticked)" appended to rows whose state is not Checked.
    QStringList items() const
    {
        QStringList out;
        for (int i = 0; i < w<QListWidget>("lstExistingFiles")->count(); ++i) {
            out << w<QListWidget>("lstExistingFiles")->item(i)->text();
            if (w<QListWidget>("lstExistingFiles")->item(i)->checkState() != Qt::Checked)
                out.last() += " (unticked)";
        }
        return out;
    }

    QString m_export;
    int m_machine = -1;
    int m_table = -1;
};

QTEST_MAIN(tst_postpro)
#include "tst_postpro.moc"
