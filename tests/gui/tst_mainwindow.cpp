/*
 * Drives the main window end to end under Qt Test. Each test calls build to write settings and, if
 * asked, machine rows into the database, and then has the fixture construct the window. It then
 * acts on the window by feeding board lines, clicking widgets, emitting signals or setting camera
 * faults. Checks look at widgets, at the global machine state, and at the message boxes and exit
 * codes the fixture records in m_boxes and m_exits. init and cleanup give every test its own
 * window, and initTestCase prepares the one camera frame all tests share. main can also serve as a
 * lock-holding process before any QApplication exists.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

#include "app/AxisDisplay.h"
#include "app/InstanceLock.h"
#include "app/MainWindowForm.h"
#include "app/mainwindow.h"
#include "axis/QextSerialPort.h"
#include "axis/cAxisInterface.h"
#include "axis/tcpserver.h"
#include "tooling/DncSerialService.h"
#include "camera/VideoCollector.h"
#include "camera/VideoDevice.h"
#include "camera/VideoStandIn.h"
#include "interface/CamPanel.h"
#include "shared/App.h"
#include "shared/FatalExit.h"
#include "widgets/QMessageBoxKovra.h"
#include "shared/SharedStruct.h"
#include "support/AnimationClock.h"
#include "support/FakeCncServer.h"
#include "support/LockHolder.h"
#include "support/MainWindowFixture.h"
#include "support/Screenshot.h"
#include "support/StallRelease.h"
#include "support/TestWorkDir.h"
#include "support/ProcessWait.h"

namespace {

// Frame counted on the board to learn how many resets the window sent; firstUpdateOnlyResets
// expects exactly one.
const QByteArray kReset("\x05R\r");
// Frame counted on the board in quit to learn whether the window sent a zero reset as it ended.
const QByteArray kZeroReset("\x05Z\r");

// Renders the widget as it stands now. Tests poll single pixels of this image until the camera
// picture has been painted.
QImage shot(QWidget *w)
{
    return w->grab().toImage();
}

} // namespace

// Qt Test runs the private slots in declaration order. An xxx_data slot runs before the slot of
// the same name, and that slot runs once per row the data slot adds, reading the row's columns
// with QFETCH.
class TestMainWindow : public QObject, protected MainWindowFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void construction_data();
    void construction();
    void registrations();
    void validators_data();
    void validators();
    void secondInstance_data();
    void secondInstance();
    void noCamera();
    void portHeldByAnotherProgram_data();
    void portHeldByAnotherProgram();
    void portOfTheBoardLink_data();
    void portOfTheBoardLink();

    void firstUpdateOnlyResets();
    void colourThroughLink_data();
    void colourThroughLink();
    void referenceTransitions();
    void referenceEndsIncrementalMode();
    void swappedAxesColours();
    void cAxis();
    void clampFollowsBoard_data();
    void clampFollowsBoard();
    void machineControls_data();
    void machineControls();

    void axisButtons_data();
    void axisButtons();
    void machineCombo();
    void defaultMachine();
    void runOutRoles_data();
    void runOutRoles();
    void serialDncLock();
    void inputBoxExit();

    void quit_data();
    void quit();
    void lightOffAtExit_data();
    void lightOffAtExit();
    void screenshots();
    void pointCounters_data();
    void pointCounters();
    void silentBoard_data();
    void silentBoard();

private:
    // Writes the settings and the database, then builds the window.
    void build(const QMap<QString, QVariant> &settings = {}, const QStringList &machines = {});
    // The application's settings object, read back so a test can check what the window wrote or
    // left alone, for example /Machine/isPivra in runOutRoles.
    QSettings &settings() { return App::kovraSettings(); }
};

// Builds the single camera frame once for the whole case, so every test sees the same picture.
void TestMainWindow::initTestCase()
{
    // One picture for the stand-in camera: a dark tool on white, its nose rounded.
    QImage frame = blankFrame();
    // Dark pixels fill x 0..319, y 320..639, except where x > 260 and y < 380 and the point lies
    // more than 60 from (260, 380). For example, (300, 340) gives 40² + 40² = 3200 ≤ 3600 and
    // turns dark, while (319, 321) gives 59² + 59² = 6962 and keeps the colour blankFrame gave it.
    for (int y = 320; y < 640; ++y)
        for (int x = 0; x < 320; ++x)
            if (x <= 260 || y >= 380 || (x - 260) * (x - 260) + (y - 380) * (y - 380) <= 60 * 60)
                frame.setPixel(x, y, qRgb(20, 20, 20));
    // Hands the frame to the fixture before any test window exists.
    setUpWindowCase(frame);
}

void TestMainWindow::cleanupTestCase()
{
    // Undoes setUpWindowCase after the last test.
    tearDownWindowCase();
}

void TestMainWindow::init()
{
    // Runs before each test row, so every row starts from a fresh fixture state.
    setUpWindow();
}

void TestMainWindow::cleanup()
{
    // A camera failed by a test that stopped half-way delivers again.
    m_camera->setFaults(CVideoStandIn::NoFault);
    // Runs after the faults are cleared, so the teardown sees a camera that delivers frames.
    tearDownWindow();
}

// Writes settings and optional machine rows, then builds the window. Both camera calibrations
// default to 0.01, and the caller's values overwrite keys of the same name. For example, passing
// /camera/XCalibration 0.02 leaves 0.02 for X and 0.01 for Z. A QVERIFY that fails here returns
// from build only: Qt Test records the failure, but the calling test carries on.
void TestMainWindow::build(const QMap<QString, QVariant> &values, const QStringList &machines)
{
    QMap<QString, QVariant> all{{"/camera/XCalibration", 0.01}, {"/camera/ZCalibration", 0.01}};
    // Caller values are applied after the defaults, so they take precedence on any shared key.
    for (auto it = values.begin(); it != values.end(); ++it)
        all[it.key()] = it.value();
    writeSettings(all);
    // With no machine names, the database is left for the window to create on its own.
    if (!machines.isEmpty()) {
        // The database of a new installation, with these machines in it.
        QVERIFY(openDatabase());
        // Each name becomes one row with the same fixed references and flags. Its networkPath is
        // "/net/" plus the name, which defaultMachine checks as "/net/A".
        for (const QString &name : machines) {
            QSqlQuery q;
            q.prepare("INSERT INTO machine (name, Xref, Zref, isRadius, IsMM, networkPath) VALUES (?, 1000, 2000, 1, 1, ?)");
            q.addBindValue(name);
            q.addBindValue("/net/" + name);
            QVERIFY(q.exec());
        }
        // The test's default connection is closed and removed before the window is built, so no
        // connection of the test is still registered under that name while the window runs.
        QSqlDatabase::database().close();
        QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
    }
    // The fixture constructs the window from what was just written.
    openWindow();
}

// Construction ----------------------------------------------------------------

void TestMainWindow::construction_data()
{
    // One row builds with animated panels and one without, so both construction paths are checked
    // for the same end state.
    QTest::addColumn<bool>("animation");
    QTest::newRow("animated panels") << true;
    QTest::newRow("panels without animation") << false;
}

void TestMainWindow::construction()
{
    QFETCH(bool, animation);
    // The setting disables animation, so it takes the inverse of the row's flag.
    build({{"/Machine/disableAnimation", !animation}});
    // A completed construction with no exit request and no message box is the normal start.
    QVERIFY(m_w->isComplete());
    QVERIFY(m_exits.isEmpty());
    QVERIFY(m_boxes.isEmpty());

    // The panel ids in the order the window registered them. The first entry, labelPrint, is the
    // one left open.
    const QStringList expected{"labelPrint", "cameraPanel", "setColor", "setAngle", "getAngle", "setPoint2P",
                               "setCircle", "getCircle", "getCircle5P", "inspectionLight", "index",
                               "vacuumPanel", "setX", "setZ", "setC", "inputBox", "machine", "getReference",
                               "toolset", "setList", "machineList", "balluff", "postPro", "dncPanel"};
    // A panel added, removed or reordered in the window shows up as a mismatch here.
    QCOMPARE(m_w->panelNames(), expected);

    // The label panel is open, every other panel already at its closed place:
    // nothing is left sliding.
    QCOMPARE(ui->frmLabelPrint->geometry(), QRect(644, 200, 375, 500));
    // Only labelPrint is enlarged; expected.mid(1) skips it in the loop below.
    QVERIFY(m_w->panels().isEnlarged(QStringLiteral("labelPrint")));
    QVERIFY(enableToolingup);
    for (const QString &id : expected.mid(1))
        QVERIFY2(!m_w->panels().isEnlarged(id), qPrintable(id));
    // Closed places of a few panels, matching the closed column of registrations; getAngle closes
    // at 1x1 rather than 0x0.
    QCOMPARE(ui->frmBottom1->geometry(), QRect(895, 696, 0, 0));
    QCOMPARE(ui->frmBottom2->geometry(), QRect(640, 150, 0, 0));
    QCOMPARE(ui->frmSetX->geometry(), QRect(650, 40, 0, 0));
    QCOMPARE(ui->frmGetAngle->geometry(), QRect(650, 1000, 1, 1));

    // Title, version label and the version written back to the settings come from the window's
    // start.
    QCOMPARE(m_w->windowTitle(), QStringLiteral("Kovra"));
    QCOMPARE(ui->lblVersion->text(), QStringLiteral("Software version 3.0"));
    QCOMPARE(settings().value("/Software/Version").toString(), QStringLiteral("3.0"));
    // Construction leaves a database file and a lock file in the working folder.
    QVERIFY(QFile::exists(m_wd->filePath("T8A_M.sqlite")));
    QVERIFY(QFile::exists(m_wd->filePath("T8A_M.lock")));
    // The default machine is selected; without references the machine list is locked.
    QCOMPARE(ui->cmbMachine->count(), 1);
    QCOMPARE(ui->cmbMachine->currentText(), QStringLiteral("*DEFAULT MACHINE*"));
    QCOMPARE(ui->cmbMachine->currentData().toInt(), -1);
    QCOMPARE(m_w->currentMachine(), -1);
    QCOMPARE(CurrentMachine.name, QStringLiteral("*DEFAULT MACHINE*"));
    QVERIFY(!ui->tbMachineList->isEnabled());
    QVERIFY(!ui->tbSetList->isEnabled());
    QVERIFY(ui->leToolset->isHidden());
    // These widgets are reparented onto the window or the camera panel, so their positions are
    // relative to that parent.
    QCOMPARE(ui->tbBrake->parentWidget(), m_w.get());
    QCOMPARE(ui->frmInputBox->parentWidget(), m_w.get());
    QCOMPARE(ui->frmRotated->parentWidget(), static_cast<QWidget *>(m_w->cameraPanel()));
    QCOMPARE(ui->frmRotated->pos(), QPoint(640 - 91 - 3, 3));
    QCOMPARE(m_w->cameraPanel()->parentWidget(), ui->frmCamera);
    // A measure object exists, and no position server is created when no socket settings are
    // written.
    QVERIFY(m_w->measures());
    QVERIFY(!m_w->positionServer());
    QCOMPARE(ui->tbExitSetX->focusPolicy(), Qt::ClickFocus);
    // Globals that other tests change are back at their defaults here.
    QVERIFY(!isSuperUser);
    QCOMPARE(geometryActive, 0);
    // The window is fit for use: the panels keep their state once shown.
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    QVERIFY(animationsTurned());
    QCOMPARE(ui->frmLabelPrint->geometry(), QRect(644, 200, 375, 500));
    QCOMPARE(ui->frmBottom2->geometry(), QRect(640, 150, 0, 0));
    // Starting capture can be slow on a loaded machine, hence the 60 s limit.
    QTRY_VERIFY_WITH_TIMEOUT(m_w->cameraDevice()->isRunning(), 60000);
    // The camera belongs to the collector: closing the window stops its
    // capture and leaves it listed and usable.
    m_w.reset();
    CVideoDevice *camera = m_cameras->GetVideoDevice(0);
    QVERIFY(camera->IsValid());
    QVERIFY(!camera->isRunning());
}

// Opens and closes each panel by id and checks the geometry it reaches, so a change to any
// registration fails on that row.
void TestMainWindow::registrations()
{
    // One panel: its id, the object name of its frame, and its geometry when open and when closed.
    struct Row
    {
        const char *id;
        const char *frame;
        QRect open;
        QRect closed;
    };
    const Row rows[] = {
        {"labelPrint", "frmLabelPrint", QRect(644, 200, 375, 500), QRect(650, 120, 0, 0)},
        {"cameraPanel", "frmBottom2", QRect(214, 250, 211, 390), QRect(640, 150, 0, 0)},
        {"setColor", "frmSetColor", QRect(100, 630, 410, 120), QRect(650, 1000, 0, 0)},
        {"setAngle", "frmSetAngle", QRect(100, 630, 410, 120), QRect(650, 1000, 0, 0)},
        {"getAngle", "frmGetAngle", QRect(100, 630, 410, 120), QRect(650, 1000, 1, 1)},
        {"setPoint2P", "frmSetPoint2P", QRect(100, 630, 410, 120), QRect(650, 1000, 0, 0)},
        {"setCircle", "frmSetCircle", QRect(100, 630, 410, 120), QRect(650, 1000, 0, 0)},
        {"getCircle", "frmGetRadius", QRect(100, 630, 410, 120), QRect(650, 1000, 0, 0)},
        {"getCircle5P", "frmSetPoint5P", QRect(100, 630, 410, 120), QRect(650, 1000, 0, 0)},
        {"inspectionLight", "frmSetLight", QRect(5, 475, 52, 290), QRect(650, 1000, 0, 0)},
        {"index", "frmIndex", QRect(100, 630, 410, 120), QRect(650, 1000, 0, 0)},
        {"vacuumPanel", "frmBottom1", QRect(185, 250, 270, 390), QRect(895, 696, 0, 0)},
        {"setX", "frmSetX", QRect(100, 130, 410, 120), QRect(650, 40, 0, 0)},
        {"setZ", "frmSetZ", QRect(100, 130, 410, 120), QRect(650, 120, 0, 0)},
        {"setC", "frmSetC", QRect(100, 130, 410, 120), QRect(650, 120, 0, 0)},
        {"inputBox", "frmInputBox", QRect(100, 130, 410, 120), QRect(650, 120, 0, 0)},
        {"getReference", "frmGetReference", QRect(100, 630, 410, 120), QRect(650, 300, 0, 0)},
    };
    // Without animation, setStatus moves a panel straight to its place, so the geometry can be
    // compared right after the call.
    build({{"/Machine/disableAnimation", true}});
    AnimatedWidgets &panels = m_w->panels();
    for (const Row &r : rows) {
        const QString id = QLatin1String(r.id);
        // The frame is looked up by object name, so a renamed frame fails with that name as the
        // message.
        auto *panel = m_w->findChild<QFrame *>(QLatin1String(r.frame));
        QVERIFY2(panel, r.frame);
        panels.setStatus(id, true);
        QVERIFY2(panel->geometry() == r.open, r.id);
        QVERIFY2(panels.isEnlarged(id), r.id);
        // Closing right after opening also checks that each panel returns to its own closed place
        // and not that of another panel.
        panels.setStatus(id, false);
        QVERIFY2(panel->geometry() == r.closed, r.id);
        QVERIFY2(!panels.isEnlarged(id), r.id);
    }
}

namespace {
// One validator check: the line edit's object name, the text typed, and the state the validator
// must return.
struct FieldCase
{
    const char *field;
    const char *text;
    QValidator::State state;
};
}
// QTest::addColumn needs a registered metatype, so the list of cases can be a data column only
// with this declaration.
Q_DECLARE_METATYPE(QList<FieldCase>)

void TestMainWindow::validators_data()
{
    // Each row sets the unit system and then checks all its cases on one window.
    QTest::addColumn<bool>("mm");
    QTest::addColumn<QList<FieldCase>>("cases");
    // Edge cases on millimetre machines: upper bounds, the number of decimals, a lone minus sign,
    // empty text, and a group separator.
    QTest::newRow("millimetre machine") << true << QList<FieldCase>{
        {"leCircleR", "3.5", QValidator::Acceptable}, // circle mm top
        {"leCircleR", "3.6", QValidator::Invalid}, // circle mm above
        {"leCircleR", "1.234", QValidator::Acceptable}, // circle mm decimals
        {"leCircleR", "1.2345", QValidator::Invalid}, // circle mm too many decimals
        {"leAngleA", "90", QValidator::Invalid}, // angle reticle 90
        {"leAngleA", "-89.99", QValidator::Acceptable}, // angle reticle -89.99
        {"leAngleA", "1.234", QValidator::Invalid}, // angle reticle 3 decimals
        {"leGauge", "-1", QValidator::Invalid}, // gauge negative
        {"leGauge", "-", QValidator::Invalid}, // gauge minus
        {"leGauge", "50.125", QValidator::Acceptable}, // gauge positive
        {"leGauge", "", QValidator::Intermediate}, // gauge empty
        {"leSetX", "-999.999", QValidator::Acceptable}, // set X inside
        {"leSetX", "1000.5", QValidator::Invalid}, // set X outside
        {"leSetC", "12.345", QValidator::Invalid}, // set C decimals
        {"leAngleLabel", "-359.9", QValidator::Acceptable}, // label angle
        {"leAngleLabel", "360", QValidator::Invalid}, // label angle outside
        {"leXLabel", "1,000", QValidator::Invalid}, // group separator
    };
    // On an inch machine the limits and the number of decimals differ for the same fields.
    QTest::newRow("inch machine") << false << QList<FieldCase>{
        {"leCircleR", "0.1377", QValidator::Acceptable}, // circle inch top
        {"leCircleR", "0.1378", QValidator::Invalid}, // circle inch above
        {"leCircleR", "0.12345", QValidator::Invalid}, // circle inch decimals
        {"leSetX", "1.2345", QValidator::Acceptable}, // set X inch decimals
    };
}

void TestMainWindow::validators()
{
    QFETCH(bool, mm);
    QFETCH(QList<FieldCase>, cases);
    // The unit comes from /Machine/isMM, which the window reads when it sets up its validators.
    build({{"/Machine/isMM", mm}});
    for (const FieldCase &k : cases) {
        auto *edit = m_w->findChild<QLineEdit *>(QLatin1String(k.field));
        // A field that is not found or has no validator fails here with its name.
        QVERIFY2(edit && edit->validator(), k.field);
        // validate takes the text and the cursor position by reference, so a local copy is passed.
        // The cursor sits at the end, as after typing the whole text.
        QString t = QString::fromLatin1(k.text);
        int pos = t.size();
        QVERIFY2(edit->validator()->validate(t, pos) == k.state, qPrintable(QString("%1 \"%2\"").arg(k.field, t)));
    }
}

// Each row sets up the working folder before the window starts and says whether the lock is
// refused. For refusals that come from the lock file itself, the row also gives the reason the box
// must show.
void TestMainWindow::secondInstance_data()
{
    QTest::addColumn<QString>("before"); // what the working folder holds
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("why"); // the lock file's, when it cannot be taken
    QTest::newRow("a running copy") << "running" << true << QString();
    QTest::newRow("a lock file of another panel") << "copied" << false << QString();
    QTest::newRow("a copy ended, a program it started runs on") << "child" << false << QString();
    QTest::newRow("a link as the lock file") << "link" << true << "a symbolic link, not a file of its own";
    // The reason for a folder in the lock file's place is the system's text for EISDIR, in the
    // local encoding, exactly as the box shows it.
    QTest::newRow("a lock file that cannot be opened") << "folder" << true << QString::fromLocal8Bit(strerror(EISDIR));
}

// Checks that the window refuses to start, or takes the lock over, depending on what already holds
// the lock file.
void TestMainWindow::secondInstance()
{
    QFETCH(QString, before);
    QFETCH(bool, refused);
    QFETCH(QString, why);
    // A process that holds the lock; it is started only in the "running" and "child" rows.
    QProcess holder;
    qint64 child = 0;
    // Kills the child process the holder started, on every way out of the test, including a failed
    // QVERIFY that returns early.
    auto endChild = qScopeGuard([&child] {
        if (child > 0)
            ::kill(pid_t(child), SIGKILL);
    });
    if (before == "copied") {
        // A lock file written by another panel name; the window must take the lock instead of
        // refusing.
        QVERIFY(m_wd->writeFile("T8A_M.lock", "1\nT8A_M\nother-panel\n0123456789abcdef0123456789abcdef\n"));
    } else if (before == "link") {
        // The lock file is a symbolic link to a file of the test, which must be refused without
        // writing through the link.
        QVERIFY(m_wd->writeFile("kept.txt", "kept\n") && QFile::link("kept.txt", m_wd->filePath("T8A_M.lock")));
    } else if (before == "folder") {
        // A folder under the lock file's name cannot be opened as a file.
        QVERIFY(QDir(m_wd->path()).mkdir("T8A_M.lock"));
    } else {
        // For "child", the holder reports the pid of a process it started, which then outlives it.
        QVERIFY(startLockHolder(holder, m_wd->path(), before == "child" ? &child : nullptr));
        if (before == "child") {
            // Closing the holder's input lets it end; the check after it proves its child is still
            // alive, so only that child could still hold the lock.
            holder.closeWriteChannel();
            QVERIFY(holder.waitForFinished(kProcessWaitMs));
            QCOMPARE(::kill(pid_t(child), 0), 0);
        }
    }

    build();
    // Accepted rows must leave the lock file rewritten with this process's pid as its first line.
    if (!refused) {
        QVERIFY(m_exits.isEmpty());
        QVERIFY(m_w->isComplete());
        QVERIFY(TestWorkDir::readFile(m_wd->filePath("T8A_M.lock"))
                    .startsWith(QByteArray::number(QCoreApplication::applicationPid()) + "\n"));
        return;
    }
    // A refusal asks for exactly one exit, with code 0, after one critical box.
    QCOMPARE(m_exits, QList<int>{0});
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].kind, QMessageBox::Critical);
    QCOMPARE(m_boxes[0].title, QStringLiteral("Kovra"));
    const QString lockFile = m_wd->filePath("T8A_M.lock");
    // A running copy gives the fixed text; a lock file that cannot be taken names the path and the
    // row's reason.
    QCOMPARE(m_boxes[0].text, why.isEmpty() ? "Program already in execution"
                                            : "Unable to take the lock file " + lockFile + "\n" + why);
    QCOMPARE(m_boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(m_boxes[0].parent, m_w.get());
    QVERIFY(!m_w->isComplete());
    // Stopped before the database is opened.
    QVERIFY(!QFile::exists(m_wd->filePath("T8A_M.sqlite")));
    // The window is destroyed before the holder is asked to end, so the lock is not given up while
    // the window still exists.
    m_w.reset();
    // Neither the file a link leads to nor the link is touched.
    if (before == "link")
        QVERIFY(QFileInfo(m_wd->filePath("T8A_M.lock")).isSymLink()
                && TestWorkDir::readFile(m_wd->filePath("kept.txt")) == "kept\n");
    // Rows without a holder leave the process NotRunning with exit code 0, so the same checks
    // serve every row.
    holder.closeWriteChannel();
    QVERIFY(holder.state() == QProcess::NotRunning || holder.waitForFinished(kProcessWaitMs));
    QCOMPARE(holder.exitCode(), 0);
}

// With no camera, the window must refuse to start with a box of its own and no parent.
void TestMainWindow::noCamera()
{
    QTemporaryDir empty;
    // An empty temporary folder holds no device files, so the scan finds none.
    CVideoCollector none(empty.filePath("video%d"));
    none.Scan();
    QCOMPARE(none.NumberOfVideoDevices(), 0);
    // The window takes its collector from a static member, which is swapped in only for this
    // build.
    MainWindow::videoCollector = &none;
    build();
    // Restored right after build, before any check, so a failing check cannot leave the static
    // pointing at a collector destroyed when the test returns.
    MainWindow::videoCollector = m_cameras;
    QCOMPARE(m_exits, QList<int>{0});
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].kind, QMessageBox::Critical);
    QCOMPARE(m_boxes[0].title, QStringLiteral("device error"));
    QCOMPARE(m_boxes[0].text, QStringLiteral("Impossible to detect camera!"));
    QCOMPARE(m_boxes[0].parent, nullptr);
    QVERIFY(!m_w->isComplete());
    // The window stops before it creates the axis link.
    QVERIFY(!m_w->axisLink());
    m_w.reset();
}

void TestMainWindow::portHeldByAnotherProgram_data()
{
    QTest::addColumn<bool>("boardHeld"); // else the DNC line
    QTest::newRow("board port") << true;
    QTest::newRow("DNC port") << false;
}

// The start goes on without the held device and says which one it is.
void TestMainWindow::portHeldByAnotherProgram()
{
    QFETCH(bool, boardHeld);
    // A pseudo-terminal pair whose slave side serves as the DNC port.
    PtyPeer dnc;
    // Opening the slave before build keeps it busy: either the board's port or the DNC port,
    // depending on the row.
    QextSerialPort otherProgram(boardHeld ? m_board->peer.slavePath() : dnc.slavePath());
    QVERIFY(otherProgram.open(QIODevice::ReadWrite));
    build({{"/TTY/DncPort", dnc.slavePath()}});
    // A busy device does not stop the start; one box names the port's own name.
    QVERIFY(m_w->isComplete());
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].title, QStringLiteral("Kovra"));
    QCOMPARE(m_boxes[0].text, QStringLiteral("TTY port %1 used by another program").arg(otherProgram.portName()));
}

void TestMainWindow::portOfTheBoardLink_data()
{
    QTest::addColumn<bool>("otherName"); // the DNC line names the board's device another way
    QTest::newRow("same name") << false;
    QTest::newRow("other name of the device") << true;
}

// A DNC line set to the board's own device is held by this program, not by
// another one.
void TestMainWindow::portOfTheBoardLink()
{
    QFETCH(bool, otherName);
    QTemporaryDir dir;
    // The DNC port is either the board device's own path or a symbolic link to it in a temporary
    // folder.
    const QString dnc = otherName ? dir.filePath("ttyDnc") : m_board->peer.slavePath();
    QVERIFY(!otherName || QFile::link(m_board->peer.slavePath(), dnc));
    build({{"/TTY/DncPort", dnc}});
    QVERIFY(m_w->isComplete());
    QCOMPARE(m_boxes.size(), 1);
    // The box names the DNC port as configured, so a link shows under its own path.
    QCOMPARE(m_boxes[0].text, QStringLiteral("TTY port %1 already used by this program's AXB link").arg(dnc));
}

// Axis display ------------------------------------------------------------------

void TestMainWindow::firstUpdateOnlyResets()
{
    build();
    // The board must have received a request and then exactly one reset before the first line is
    // fed.
    QTRY_VERIFY_WITH_TIMEOUT(m_board->requests >= 1, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(m_board->count(kReset), 1, 60000);
    // The first line only reset the board; the read-outs change from the second on.
    feed("X1000 Z2000 I0 O0\r");
    QCOMPARE(m_board->count(kReset), 1);
    QCOMPARE(ui->lblX->text(), m_w->axisLink()->ReadXString());
    QVERIFY(ui->lblX->text() != QStringLiteral("909.090"));
}

void TestMainWindow::colourThroughLink_data()
{
    // Each row feeds one board line with camera freeze, camera angle and auto-collimation set, and
    // gives the style sheets the X and Z read-outs must get.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("frozen");
    QTest::addColumn<float>("angle");
    QTest::addColumn<bool>("autocoll");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("z");
    const QString red("QLabel {color: red}"), white("QLabel{color:white;}"), green("QLabel{color:rgb(18,255,57);}"),
        orange("QLabel{color:rgb(255,160,16);}");
    // A lower-case axis letter in the line means that axis is unreferenced and its read-out turns
    // red.
    QTest::newRow("not referenced") << QByteArray("x10 z20 I0 O0\r") << false << 0.f << false << red << red;
    QTest::newRow("X referenced") << QByteArray("X10 z20 I0 O0\r") << false << 0.f << false << white << red;
    QTest::newRow("both") << QByteArray("X10 Z20 I0 O0\r") << false << 0.f << false << white << white;
    // Auto-collimation turns both referenced read-outs green, but only while the camera angle is
    // exactly zero; 0.0001 already gives white.
    QTest::newRow("auto-collimation") << QByteArray("X10 Z20 I0 O0\r") << false << 0.f << true << green << green;
    QTest::newRow("auto-collimation rotated") << QByteArray("X10 Z20 I0 O0\r") << false << 0.0001f << true << white
                                              << white;
    // A frozen picture gives orange over green, while an unreferenced axis stays red.
    QTest::newRow("frozen") << QByteArray("X10 Z20 I0 O0\r") << true << 0.f << true << orange << orange;
    QTest::newRow("frozen unreferenced Z") << QByteArray("X10 z20 I0 O0\r") << true << 0.f << false << orange << red;
}

void TestMainWindow::colourThroughLink()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, frozen);
    QFETCH(float, angle);
    QFETCH(bool, autocoll);
    QFETCH(QString, x);
    QFETCH(QString, z);
    build();
    // The device belongs to the collector and outlives the window, so its freeze state and angle
    // are set back at the end for later tests.
    CVideoDevice *camera = m_w->cameraDevice();
    camera->enableFreeze(frozen);
    camera->cameraAngle = angle;
    ui->tbAutocoll->setChecked(autocoll);
    feed(line);
    QCOMPARE(ui->lblX->styleSheet(), x);
    QCOMPARE(ui->lblZ->styleSheet(), z);
    camera->enableFreeze(false);
    camera->cameraAngle = 0;
}

void TestMainWindow::referenceTransitions()
{
    // The machines are stored as B then A; the combo lists them sorted, so index 0 is A.
    build({}, {"B", "A"});
    // An unreferenced line keeps the machine list locked; once both axes are referenced it is
    // enabled and the combo is visible.
    feed("x10 z20 I0 O0\r");
    QVERIFY(!ui->tbMachineList->isEnabled());
    feed("X10 Z20 I0 O0\r");
    QVERIFY(ui->tbMachineList->isEnabled());
    QVERIFY(!ui->cmbMachine->isHidden());
    ui->cmbMachine->setCurrentIndex(0);
    // Choosing a combo entry sets the global CurrentMachine.
    QCOMPARE(CurrentMachine.name, QStringLiteral("A"));
    // Losing one linear reference returns to the default machine and locks the list.
    feed("X10 z20 I0 O0\r");
    QVERIFY(!ui->tbMachineList->isEnabled());
    QVERIFY(ui->cmbMachine->isHidden());
    QCOMPARE(ui->cmbMachine->currentText(), QStringLiteral("*DEFAULT MACHINE*"));
    QCOMPARE(CurrentMachine.idMachine, -1);
    // Going back to the default machine also reopens the label panel.
    QVERIFY(m_w->panels().isEnlarged(QStringLiteral("labelPrint")));
}

void TestMainWindow::referenceEndsIncrementalMode()
{
    // CurrentMachine is global, so the flags set here must be ones the window's own handling
    // clears or keeps.
    build();
    feed("x10 z20 I0 O0\r");
    CurrentMachine.xIncr = true;
    CurrentMachine.zIncr = true;
    // X gains its reference while Z stays unreferenced: only the incremental mode of X ends.
    feed("X10 z20 I0 O0\r");
    QVERIFY(!CurrentMachine.xIncr);
    QVERIFY(CurrentMachine.zIncr);
    // An incremental axis shows yellow once referenced.
    QCOMPARE(ui->lblX->styleSheet(), QStringLiteral("QLabel{color:white;}"));
    // Once X is referenced, turning on incremental mode again keeps it through the next line and
    // shows the read-out in yellow.
    CurrentMachine.xIncr = true;
    feed("X11 z20 I0 O0\r");
    QCOMPARE(ui->lblX->styleSheet(), QStringLiteral("QLabel{color:yellow;}"));
    QVERIFY(CurrentMachine.xIncr);
}

// With swapXZ, reference colours follow the swapped axes while the text of X still comes from
// ReadXString.
void TestMainWindow::swappedAxesColours()
{
    build();
    feed("X10 Z20 I0 O0\r");
    // Changes the global machine state; it is set back at the end of the test.
    CurrentMachine.swapXZ = true;
    feed("x10 Z20 I0 O0\r");
    // The X scale is not referenced: its colour goes to the Z read-out.
    QCOMPARE(ui->lblZ->styleSheet(), QStringLiteral("QLabel {color: red}"));
    QCOMPARE(ui->lblX->styleSheet(), QStringLiteral("QLabel{color:white;}"));
    QCOMPARE(ui->lblX->text(), m_w->axisLink()->ReadXString());
    CurrentMachine.swapXZ = false;
}

void TestMainWindow::cAxis()
{
    // The C frame is shown only when /Machine/hasCAxis is set.
    build({{"/Machine/hasCAxis", true}});
    QVERIFY(!ui->frmCaxis->isHidden());
    // A lower-case c means C is unreferenced, so the C read-out is red; upper case gives white.
    feed("X10 Z20 I0 O0 c100\r");
    QCOMPARE(ui->lblC->styleSheet(), QStringLiteral("QLabel {color: red}"));
    feed("X10 Z20 I0 O0 C100\r");
    QCOMPARE(ui->lblC->styleSheet(), QStringLiteral("QLabel{color:white;}"));
    QCOMPARE(ui->lblC->text(), m_w->axisLink()->ReadCString());
    // The machine list depends on X and Z only, so it stays enabled however C's reference changes.
    QVERIFY(ui->tbMachineList->isEnabled());
    // Losing C alone changes nothing but its colour.
    feed("X10 Z20 I0 O0 c100\r");
    QCOMPARE(ui->lblC->styleSheet(), QStringLiteral("QLabel {color: red}"));
    QVERIFY(ui->tbMachineList->isEnabled());
    QVERIFY(!ui->cmbMachine->isHidden());
}

void TestMainWindow::clampFollowsBoard_data()
{
    // Type 3 shows the first pair of clamp pictures and makes the run-out button follow the clamp
    // input; other types show the second pair and leave the button alone.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("clamped");
    QTest::addColumn<QString>("open");
    QTest::addColumn<bool>("buttonFollows");
    QTest::newRow("type 3") << 3 << "Clamped" << "Unclamped" << true;
    QTest::newRow("other type") << 0 << "Clamped2" << "Unclamped2" << false;
}

void TestMainWindow::clampFollowsBoard()
{
    QFETCH(int, type);
    QFETCH(QString, clamped);
    QFETCH(QString, open);
    QFETCH(bool, buttonFollows);
    // Which of the four clamp pictures the label shows: a mix-up shows only
    // while each picture is there and looks like none of the others.
    const QStringList pictures{"Clamped", "Unclamped", "Clamped2", "Unclamped2"};
    // Pictures come from the resource file; each one must load, or the comparison below would
    // match a null image.
    const auto picture = [](const QString &name) { return QPixmap(":/img/" + name + ".png").toImage(); };
    for (const QString &name : pictures)
        QVERIFY2(!picture(name).isNull(), qPrintable(name));
    // Lists every one of the four pictures that equals the label's current pixmap, so exactly one
    // name is expected.
    const auto shown = [&] {
        const QImage img = ui->lblClamp->pixmap()->toImage();
        QStringList same;
        for (const QString &name : pictures)
            if (img == picture(name))
                same << name;
        return same;
    };
    build({{"/Machine/type", type}});
    // Input value 1 leaves the clamp bit clear, so the open picture shows and the button is
    // unchecked.
    feed("X10 Z20 I1 O0\r");
    QVERIFY(!ui->tbTestRnOut->isChecked());
    QCOMPARE(shown(), QStringList{open});
    // Cleared so that only frames sent after the clamp input changes are checked.
    m_board->frames.clear();
    // 9 keeps bit 0x01 and adds 0x08.
    feed("X10 Z20 I9 O0\r"); // input 0x08: tool clamped
    QCOMPARE(ui->tbTestRnOut->isChecked(), buttonFollows);
    QCOMPARE(shown(), QStringList{clamped});
    // Following the board sends no clamp pulse.
    for (const QByteArray &f : qAsConst(m_board->frames))
        QVERIFY2(!f.contains('B'), f.constData());
}

void TestMainWindow::machineControls_data()
{
    // Rows cover each machine type with or without an index. The index button follows hasIndex;
    // brake and clamp appear only for types 0 and 3.
    QTest::addColumn<bool>("hasIndex");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("index");
    QTest::addColumn<bool>("brakeAndClamp");
    QTest::newRow("index, basic type 0") << true << 0 << true << true;
    QTest::newRow("no index, type 1") << false << 1 << false << false;
    QTest::newRow("index, type 2") << true << 2 << true << false;
    QTest::newRow("no index, basic type 3") << false << 3 << false << true;
}

// What the operator can reach after start: the controls the machine has.
void TestMainWindow::machineControls()
{
    QFETCH(bool, hasIndex);
    QFETCH(int, type);
    QFETCH(bool, index);
    QFETCH(bool, brakeAndClamp);
    build({{"/Machine/hasIndex", hasIndex}, {"/Machine/type", type}});
    // Visibility is checked on a shown window, since isVisible is false for every child of a
    // hidden one.
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    QCOMPARE(ui->tbIndex->isVisible(), index);
    QCOMPARE(ui->tbBrake->isVisible(), brakeAndClamp);
    QCOMPARE(ui->frmClamp->isVisible(), brakeAndClamp);
    // They still sit on the window itself, over the central widget.
    for (QWidget *w : {static_cast<QWidget *>(ui->tbIndex), static_cast<QWidget *>(ui->tbBrake),
                       static_cast<QWidget *>(ui->frmClamp)})
        QCOMPARE(w->parentWidget(), static_cast<QWidget *>(m_w.get()));
}

void TestMainWindow::axisButtons_data()
{
    // Each row clicks one button and gives the exact frame the board must receive, or an empty
    // frame when nothing may be sent.
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("automaticSpindle");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("lock X") << "tbLockX" << false << QByteArray("\x05" "B1\r");
    QTest::newRow("lock Z") << "tbLockZ" << false << QByteArray("\x05" "B2\r");
    QTest::newRow("brake pulse") << "tbBrake" << false << QByteArray("\x05" "B8\r");
    QTest::newRow("index pulse") << "tbIndex" << false << QByteArray("\x05" "B16\r");
    // With an automatic spindle the index button sends no pulse.
    QTest::newRow("index with automatic spindle") << "tbIndex" << true << QByteArray();
}

void TestMainWindow::axisButtons()
{
    QFETCH(QString, button);
    QFETCH(bool, automaticSpindle);
    QFETCH(QByteArray, frame);
    build({{"/Machine/automaticSpindle", automaticSpindle}, {"/Machine/hasIndex", true}});
    // A referenced line first, so the buttons act on a live board.
    feed("X10 Z20 I128 O0\r");
    auto *b = m_w->findChild<QPushButton *>(button);
    QVERIFY(b);
    // Earlier frames are dropped, so counts cover only the click.
    m_board->frames.clear();
    b->click();
    // An absence cannot be awaited, so the test waits for boardGotAllSent and then checks that no
    // recorded frame contains 'B'.
    if (frame.isEmpty()) {
        QVERIFY(boardGotAllSent());
        for (const QByteArray &f : qAsConst(m_board->frames))
            QVERIFY2(!f.contains('B'), f.constData());
    } else {
        // The frame must arrive exactly once, not be repeated.
        QTRY_COMPARE_WITH_TIMEOUT(m_board->count(frame), 1, 60000);
    }
}

// Machine selection ---------------------------------------------------------------

void TestMainWindow::machineCombo()
{
    // Names are stored unsorted and include the factory machine, which an ordinary user must not
    // see.
    build({}, {"B", "*FACTORY ZERO*", "A"});
    QStringList items;
    for (int i = 0; i < ui->cmbMachine->count(); ++i)
        items << ui->cmbMachine->itemText(i);
    // Sorted user machines first, then the default machine last with item data -1.
    QCOMPARE(items, (QStringList{"A", "B", "*DEFAULT MACHINE*"}));
    QCOMPARE(ui->cmbMachine->itemData(2).toInt(), -1);
    // No exact match: the first entry.
    m_w->selectMachine("a");
    QCOMPARE(ui->cmbMachine->currentIndex(), 0);
    QCOMPARE(CurrentMachine.name, QStringLiteral("A"));
    QCOMPARE(m_w->currentMachine(), ui->cmbMachine->itemData(0).toInt());
    // A stored machine unlocks the set list; the default machine keeps it locked (see
    // defaultMachine).
    QVERIFY(ui->tbSetList->isEnabled());
    m_w->selectMachine("B");
    QCOMPARE(CurrentMachine.name, QStringLiteral("B"));
    // The service user sees the factory machine at the next refill.
    isSuperUser = true;
    // Refilling the combo as the service user adds the factory machine (4 entries) and selects the
    // name passed in.
    m_w->updateMacCombo("*FACTORY ZERO*");
    QCOMPARE(ui->cmbMachine->count(), 4);
    QCOMPARE(CurrentMachine.name, QStringLiteral("*FACTORY ZERO*"));
    isSuperUser = false;
}

void TestMainWindow::defaultMachine()
{
    // Settings the window reads only for the default machine: gauges, references, unit and radius
    // flag. Machine A's row differs from all of them.
    build({{"System/GaugeX", 25000}, {"System/RefX", 123456}, {"System/GaugeZ", 100000}, {"System/RefZ", -5000},
           {"/Machine/isMM", false}, {"/Machine/isRadius", false}},
          {"A"});
    // Selecting A first leaves its values in CurrentMachine, so the checks below show what the
    // default machine overwrites.
    m_w->selectMachine("A");
    QCOMPARE(CurrentMachine.networkPath, QStringLiteral("/net/A"));
    CurrentMachine.xIncr = true;
    m_w->selectMachine("*DEFAULT MACHINE*");
    QCOMPARE(CurrentMachine.idMachine, -1);
    // GaugeX 25000 becomes Xref at 25000 micrometres and RefX 123456 becomes sysXref; likewise for
    // Z with 100000 and -5000.
    QCOMPARE(CurrentMachine.Xref.micrometres(), 25000);
    QCOMPARE(CurrentMachine.sysXref, 123456);
    QCOMPARE(CurrentMachine.Zref.micrometres(), 100000);
    QCOMPARE(CurrentMachine.sysZref, -5000);
    QVERIFY(!CurrentMachine.IsMM);
    QVERIFY(!CurrentMachine.isRadius);
    // Switching to the default machine also clears incremental X mode.
    QVERIFY(!CurrentMachine.xIncr);
    // Fields the default machine does not set stay as the machine before left them.
    QCOMPARE(CurrentMachine.networkPath, QStringLiteral("/net/A"));
    QVERIFY(!ui->tbSetList->isEnabled());
    QVERIFY(ui->tbRadDia->isChecked());
    QVERIFY(ui->tbLblRadDia->isChecked());
}

void TestMainWindow::runOutRoles_data()
{
    // Each row combines the pivra option, machine type, automatic spindle and disabled run-out. It
    // gives the role, tooltip and visibility of the run-out button, and whether that button gets
    // the clamp style sheet.
    QTest::addColumn<bool>("pivra");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("autoSpindle");
    QTest::addColumn<bool>("noRunout");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("clampSheet");
    const int clamp = int(MainWindow::RunOutRole::Clamp), autoS = int(MainWindow::RunOutRole::AutomaticSpindle),
              hidden = int(MainWindow::RunOutRole::Hidden), test = int(MainWindow::RunOutRole::RunOutTest);
    QTest::newRow("run-out test") << false << 0 << false << false << test << "Run-out test" << true << false;
    // Type 3 always makes the button a clamp button; pivra does the same only for other types.
    QTest::newRow("pivra type 0") << true << 0 << false << false << clamp << "Clamp/unclamp tool" << true << false;
    QTest::newRow("type 3") << false << 3 << false << false << clamp << "Clamp/unclamp tool" << true << true;
    QTest::newRow("pivra type 3") << true << 3 << false << false << clamp << "Clamp/unclamp tool" << true << true;
    QTest::newRow("automatic spindle") << false << 1 << true << false << autoS << "Automatic spindle" << true << false;
    // Disabled run-out hides the button under a tooltip with a lower-case first letter.
    QTest::newRow("run-out disabled") << false << 1 << false << true << hidden << "run-out test" << false << false;
    // A type 1 machine without any option keeps the run-out test role but the button stays hidden.
    QTest::newRow("type 1 plain") << false << 1 << false << false << test << "Run-out test" << false << false;
}

void TestMainWindow::runOutRoles()
{
    QFETCH(bool, pivra);
    QFETCH(int, type);
    QFETCH(bool, autoSpindle);
    QFETCH(bool, noRunout);
    QFETCH(int, role);
    QFETCH(QString, tip);
    QFETCH(bool, visible);
    QFETCH(bool, clampSheet);
    build({{"/Machine/isPivra", pivra},
           {"/Machine/type", type},
           {"/Machine/automaticSpindle", autoSpindle},
           {"/Machine/disableRunout", noRunout},
           {"/Machine/idleClick", 250}});
    QCOMPARE(int(m_w->runOutRole()), role);
    QCOMPARE(ui->tbTestRnOut->toolTip(), tip);
    QCOMPARE(!ui->tbTestRnOut->isHidden(), visible);
    QCOMPARE(ui->tbTestRnOut->styleSheet().contains("rgba(0, 255, 0, 255)"), clampSheet);
    // The index button always gets the same style sheet as the run-out button.
    QCOMPARE(ui->tbIndex->styleSheet(), ui->tbTestRnOut->styleSheet());
    if (type == 3) {
        // Type 3 handles clamping itself: the option and the idle wait are off (in memory only).
        QVERIFY(!MachineSettings.isPivra);
        // For type 3 the in-memory values are forced off while the settings keep what was written.
        QCOMPARE(MachineSettings.idleClick, 0);
        QCOMPARE(settings().value("/Machine/isPivra").toBool(), pivra);
        QVERIFY(ui->tbLockX->isHidden());
    } else {
        // Other types hold the idle wait in memory as 1000 times the setting: 250 becomes 250000.
        QCOMPARE(MachineSettings.idleClick, 250000);
        QVERIFY(!ui->tbLockX->isHidden());
    }
    // The stop button of the run-out panel releases the run-out test only.
    ui->tbTestRnOut->setChecked(true);
    ui->tbStopRunOut->click();
    QCOMPARE(ui->tbTestRnOut->isChecked(), role != int(MainWindow::RunOutRole::RunOutTest));
}

void TestMainWindow::serialDncLock()
{
    // Checks that a DNC request disables the machine settings frame and that each further request
    // moves the unlock time forward.
    build();
    QElapsedTimer t;
    qint64 second = -1;
    // At most 5 tries. A try counts only if the second request arrives while the first lock still
    // holds.
    for (int attempt = 0; attempt < 5 && second < 0; ++attempt) {
        QTRY_VERIFY_WITH_TIMEOUT(ui->frmMacSet->isEnabled(), 60000);
        // Timed from the first request of the try.
        t.start();
        emit m_w->dncSerialService()->sigDncSerialActive();
        QVERIFY(!ui->frmMacSet->isEnabled());
        // The second request comes well within the first one's second. A
        // run so slow that the lock ran out meanwhile tells nothing: again.
        QTest::qWait(600);
        if (!ui->frmMacSet->isEnabled()) {
            emit m_w->dncSerialService()->sigDncSerialActive();
            // The time of the second request, measured from the first.
            second = t.elapsed();
        }
    }
    QVERIFY2(second >= 0, "the lock ran out before every second request");
    QTRY_VERIFY_WITH_TIMEOUT(ui->frmMacSet->isEnabled(), 60000);
    // Unlocked 1000 ms after the last request, not after the first.
    QVERIFY2(t.elapsed() - second >= 950, qPrintable(QString::number(t.elapsed() - second)));
}

void TestMainWindow::inputBoxExit()
{
    build();
    // The input box is opened with the central widget disabled.
    m_w->panels().setStatus(QStringLiteral("inputBox"), true);
    ui->centralwidget->setEnabled(false);
    // Its exit re-enables the central widget and closes the box.
    ui->tbExitInputBox->click();
    QVERIFY(ui->centralwidget->isEnabled());
    QVERIFY(!m_w->panels().isEnlarged(QStringLiteral("inputBox")));
    // Any other exit button closes its own panel only.
    m_w->panels().setStatus(QStringLiteral("setX"), true);
    ui->centralwidget->setEnabled(false);
    ui->tbExitSetX->click();
    QVERIFY(!m_w->panels().isEnlarged(QStringLiteral("setX")));
    QVERIFY(!ui->centralwidget->isEnabled());
    ui->centralwidget->setEnabled(true);
    // Pretends that a geometry measure and automatic circle finding are running; the radius
    // panel's exit must end both.
    geometryActive = 2;
    m_w->cameraDevice()->autoCircle = true;
    ui->tbExitGetRadius->click();
    QCOMPARE(geometryActive, 0);
    QVERIFY(!m_w->cameraDevice()->autoCircle);
}

// Quit ------------------------------------------------------------------------------

void TestMainWindow::quit_data()
{
    // Each row gives the answer to the quit box, the zeroReset setting, whether the window closes,
    // and how many zero resets the board must get.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("zeroReset");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("zeroResets");
    QTest::newRow("yes with zero reset") << int(QMessageBox::Yes) << true << true << 1;
    QTest::newRow("yes without zero reset") << int(QMessageBox::Yes) << false << true << 0;
    // Answering No closes nothing and sends nothing, even with zeroReset set.
    QTest::newRow("no with zero reset") << int(QMessageBox::No) << true << false << 0;
}

void TestMainWindow::quit()
{
    QFETCH(int, answer);
    QFETCH(bool, zeroReset);
    QFETCH(bool, closes);
    QFETCH(int, zeroResets);
    build();
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    // A referenced line first, so the board link is active when quitting.
    feed("X10 Z20 I0 O0\r");
    // Global state read at quit time; it is set after build so that the value from the settings is
    // overridden.
    MachineSettings.zeroReset = zeroReset;
    // The fixture answers the next box with this button instead of waiting for a user.
    m_answer = QMessageBox::StandardButton(answer);
    // Earlier boxes are dropped, so index 0 is the quit question.
    m_boxes.clear();
    ui->tbStandBy->click();
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].kind, QMessageBox::Question);
    QCOMPARE(m_boxes[0].text, QStringLiteral("Quit application?"));
    QCOMPARE(m_boxes[0].title, QStringLiteral("Kovra"));
    // Yes and No are offered with no default button.
    QCOMPARE(m_boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(m_boxes[0].defaultButton, QMessageBox::NoButton);
    QCOMPARE(m_w->isVisible(), !closes);
    if (closes)
        m_w.reset(); // the end of the program: the link goes with the window
    // With a zero reset expected, the test waits for it; otherwise it waits until the board has
    // what was sent and then checks that the count is still zero.
    if (zeroResets)
        QTRY_COMPARE_WITH_TIMEOUT(m_board->count(kZeroReset), zeroResets, 60000);
    else
        QVERIFY(boardGotAllSent());
    // Also catches more zero resets than expected after the awaited count was reached.
    QCOMPARE(m_board->count(kZeroReset), zeroResets);
}

void TestMainWindow::lightOffAtExit_data()
{
    QTest::addColumn<QString>("camera");
    // The camera delivers throughout, stalls with its capture already stopped, or stalls while its
    // capture runs.
    QTest::newRow("camera delivering") << "delivering";
    // The end returns however long the camera stalls.
    QTest::newRow("stalled camera, capture stopped (panel hidden)") << "stalled, stopped";
    QTest::newRow("stalled camera, capture running") << "stalled, running";
}

// Quitting in inspection mode: the last settings the camera gets are the
// measure set (front light off), and the device is left closed; behind a
// frame read the camera holds, nothing goes to it until that read ends.
void TestMainWindow::lightOffAtExit()
{
    QFETCH(QString, camera);
    build();
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    // The first settings the camera receives are taken as the measure set that quitting must
    // restore.
    QTRY_VERIFY_WITH_TIMEOUT(!m_camera->sentPictures().isEmpty(), 60000);
    const video_picture measure = m_camera->sentPictures().last();
    ui->tbInspection->click();
    // Inspection mode sends settings with another hue; the test waits until they have arrived.
    QTRY_VERIFY_WITH_TIMEOUT(m_camera->sentPictures().last().hue != measure.hue, 60000);
    CVideoDevice *device = m_w->cameraDevice();
    const bool running = camera.endsWith("running");
    // Hiding the camera panel stops the capture before the stall begins.
    if (camera.endsWith("stopped")) {
        m_w->cameraPanel()->hide();
        QTRY_VERIFY_WITH_TIMEOUT(!device->isRunning(), 60000);
    }
    if (camera != "delivering")
        m_camera->setFaults(CVideoStandIn::Stalls);
    // With capture running, the test waits until the camera holds one frame read.
    if (running)
        QTRY_COMPARE_WITH_TIMEOUT(m_camera->readsHeld(), 1, 60000);
    // The window is hidden at once; its destruction happens inside the block below.
    ui->tbStandBy->click();
    QVERIFY(!m_w->isVisible());
    {
        // While this object is alive the stall is in effect; the window must be destroyed without
        // waiting for the held read.
        StallRelease release(m_camera);
        m_w.reset();
        QVERIFY(release.returnedWhileStalled());
    }
    // While the read is held, nothing more reaches the device: the last hue is still 65535 and one
    // descriptor stays open. Once frames come again, capture stops and the device is closed with
    // no further settings sent.
    if (running) {
        QCOMPARE(m_camera->sentPictures().last().hue, quint16(65535));
        QCOMPARE(m_camera->openDescriptors(), 1);
        m_camera->setFaults(CVideoStandIn::NoFault);
        QTRY_VERIFY_WITH_TIMEOUT(!device->isRunning(), 60000);
        QCOMPARE(m_camera->sentPictures().last().hue, quint16(65535));
        QVERIFY(!m_camera->isMapped());
        QCOMPARE(m_camera->openDescriptors(), 0);
        return;
    }
    // When no read was held, the last settings equal the measure set in all five fields and the
    // device is unmapped and closed.
    const video_picture last = m_camera->sentPictures().last();
    QCOMPARE(last.hue, measure.hue);
    QCOMPARE(last.brightness, measure.brightness);
    QCOMPARE(last.contrast, measure.contrast);
    QCOMPARE(last.colour, measure.colour);
    QCOMPARE(last.whiteness, measure.whiteness);
    QVERIFY(!m_camera->isMapped());
    QCOMPARE(m_camera->openDescriptors(), 0);
}

void TestMainWindow::screenshots()
{
    // Takes pictures of the window at four stages and checks the read-out colour the picture must
    // show at each stage.
    build();
    m_w->resize(1024, 768);
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    feed("x1000 z2000 I128 O0\r");
    // Without a camera panel there is no picture to wait for.
    if (m_w->cameraPanel()) {
        // The camera image is painted once the capture runs.
        QTRY_VERIFY_WITH_TIMEOUT(m_w->cameraDevice()->isRunning(), 60000);
        // Polls until the pixel at (100, 700) is no longer (60, 60, 60), so that the screenshot
        // contains the camera image.
        QTRY_VERIFY_WITH_TIMEOUT(shot(m_w.get()).pixelColor(100, 700) != QColor(60, 60, 60), 60000);
    }
    saveScreenshot(m_w.get(), "mainwindow-start");
    // Lower-case axes: the start picture shows unreferenced read-outs.
    QCOMPARE(ui->lblX->styleSheet(), QStringLiteral("QLabel {color: red}"));

    feed("X1000 Z2000 I128 O0\r");
    saveScreenshot(m_w.get(), "mainwindow-referenced");
    QVERIFY(ui->tbMachineList->isEnabled());

    ui->tbAutocoll->setChecked(true);
    m_w->panels().setStatus(QStringLiteral("cameraPanel"), true);
    feed("X1001 Z2000 I128 O0\r");
    // Animation is on here, so the test waits for the camera bar to reach its open place before
    // taking the picture.
    QTRY_COMPARE(ui->frmBottom2->geometry(), QRect(214, 250, 211, 390));
    saveScreenshot(m_w.get(), "mainwindow-camera-bar");
    QCOMPARE(ui->lblX->styleSheet(), QStringLiteral("QLabel{color:rgb(18,255,57);}"));

    m_w->cameraDevice()->enableFreeze(true);
    feed("X1002 Z2000 I128 O0\r");
    saveScreenshot(m_w.get(), "mainwindow-frozen");
    QCOMPARE(ui->lblZ->styleSheet(), QStringLiteral("QLabel{color:rgb(255,160,16);}"));
    // The device outlives the window, so the freeze is turned off again.
    m_w->cameraDevice()->enableFreeze(false);
}

void TestMainWindow::pointCounters_data()
{
    // Each row gives the button that opens a point panel and that panel's number of points; the
    // frame, label and point button names are built from that number.
    QTest::addColumn<QString>("opener");
    QTest::addColumn<int>("points");
    QTest::newRow("two points") << "tbCamAngle2Point" << 2;
    QTest::newRow("five points") << "tbCamRadius5Point" << 5;
}

// The whole count shows, on nothing else of its panel.
void TestMainWindow::pointCounters()
{
    QFETCH(QString, opener);
    QFETCH(int, points);
    // Without animation the opened panel is at its place at once.
    build({{"/Machine/disableAnimation", true}});
    m_w->resize(1024, 768);
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    feed("X1000 Z2000 I128 O0\r");
    if (m_w->cameraPanel())
        QTRY_VERIFY_WITH_TIMEOUT(shot(m_w.get()).pixelColor(100, 200) == Qt::white, 60000);
    ui->tbCamera->setChecked(true);
    QTest::mouseClick(m_w->findChild<QAbstractButton *>(opener), Qt::LeftButton);
    auto *frame = m_w->findChild<QFrame *>(QString("frmSetPoint%1P").arg(points));
    auto *label = frame->findChild<QLabel *>(QString("lbl%1p").arg(points));
    // Clicks the point button one time fewer than the panel's count, so the label shows one short
    // of complete: "1/2" or "4/5".
    for (int i = 1; i < points; ++i)
        frame->findChild<QAbstractButton *>(QString("tbGetPoint%1PReticle").arg(points))->click();
    const QString shown = QString("%1/%2").arg(points - 1).arg(points);
    QCOMPARE(label->text(), shown);
    saveScreenshot(m_w.get(), "mainwindow-pick-" + QString::number(points) + "-points");

    // The label lies inside its frame, overlaps no direct sibling, and is wide and tall enough for
    // the text in its own font.
    QVERIFY(frame->rect().contains(label->geometry()));
    for (QWidget *other : frame->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        QVERIFY2(other == label || !other->geometry().intersects(label->geometry()), qPrintable(other->objectName()));
    const QFontMetrics fm(label->font());
    QVERIFY(fm.horizontalAdvance(shown) <= label->contentsRect().width() && fm.height() <= label->height());
}

void TestMainWindow::silentBoard_data()
{
    // Each row picks the device that goes quiet and the place in the window that then acts. The
    // board rows cover every place that takes an axis value.
    QTest::addColumn<QString>("device"); // what stops: "board", "camera" or "stalled camera"
    QTest::addColumn<QString>("place");
    QTest::newRow("read-outs, also after a refresh by the clamp button") << "board" << "clamp";
    QTest::newRow("label panel GET X") << "board" << "GET X";
    QTest::newRow("machine editor reference") << "board" << "reference";
    QTest::newRow("set panel of the default machine") << "board" << "set X";
    // Silent only after the wait for a still image has started, not at the press.
    QTest::newRow("set panel of the default machine, silent from during the wait") << "board" << "set X, stops in the wait";
    QTest::newRow("incremental X button") << "board" << "incremental";
    QTest::newRow("two-point measure") << "board" << "two points";
    QTest::newRow("point picked in the camera view") << "board" << "picked point";
    QTest::newRow("diameter between picked corners") << "board" << "picked diameter";
    QTest::newRow("set panel of C") << "board" << "set C";
    QTest::newRow("incremental C button") << "board" << "incremental C";
    QTest::newRow("brake button") << "board" << "brake";
    QTest::newRow("index button") << "board" << "index";
    QTest::newRow("clamp button") << "board" << "clamp button";
    QTest::newRow("run-out test button") << "board" << "run-out test";
    // The places that take the camera's part refuse as well while it delivers nothing.
    QTest::newRow("camera: read-outs") << "camera" << "clamp";
    QTest::newRow("camera: label panel GET X") << "camera" << "GET X";
    QTest::newRow("camera: set panel of the default machine") << "camera" << "set X";
    QTest::newRow("camera: incremental X button") << "camera" << "incremental";
    QTest::newRow("camera: two-point measure") << "camera" << "two points";
    QTest::newRow("camera: point picked in the camera view") << "camera" << "picked point";
    QTest::newRow("camera: diameter between picked corners") << "camera" << "picked diameter";
    QTest::newRow("camera: machine editor reference") << "camera" << "reference";
    QTest::newRow("camera: label panel ANGLE, stops in the wait") << "camera" << "angle, stops in the wait";
    QTest::newRow("camera: label panel RADIUS, stops in the wait") << "camera" << "radius, stops in the wait";
    // A host's position request: the read-outs without the edge they add are
    // no position to hand on (the board's silence: tst_axb).
    QTest::newRow("camera: serial DNC position request") << "camera" << "serial DNC";
    QTest::newRow("camera: TCP position request") << "camera" << "TCP";
    // A camera whose frame wait is held: no error, no frame.
    QTest::newRow("stalled camera: label panel GET X after DGT") << "stalled camera" << "GET X";
}

// The board stops answering, or the camera delivering: the read-outs say so,
// every place that would take that device's part as a measure refuses with one
// box and changes nothing, and the next answer (or frame) puts all back.
void TestMainWindow::silentBoard()
{
    QFETCH(QString, device);
    QFETCH(QString, place);
    // Every row that is not a board row is about the camera, whether it stalls or fails to sync.
    const bool camera = device != "board";
    const CVideoStandIn::Faults fault = device == "stalled camera" ? CVideoStandIn::Stalls : CVideoStandIn::SyncFails;
    // The board answers at the press and stops during a wait for a still image
    // that outlasts its second of grace.
    const bool inWait = place.endsWith("stops in the wait");
    const bool angle = place.startsWith("angle");
    // In the wait rows the idle wait is shortened to 600 ms for the camera or 1500 ms for the
    // board. All other rows enable C with 3600 pulses per turn, so the C places and the C read-out
    // exist.
    QMap<QString, QVariant> settings = inWait ? QMap<QString, QVariant>{{"/Machine/idleClick", camera ? 600 : 1500}}
                                              : QMap<QString, QVariant>{{"/Machine/hasCAxis", true},
                                                                        {"/Machine/pulseRevC", 3600}};
    PtyPeer dncHost;
    // The DNC host never answers; it is wired into the settings only for the serial DNC row.
    dncHost.setResponder([](const QByteArray &) { return QByteArray(); });
    if (place == "serial DNC")
        settings.insert("/TTY/DncPort", dncHost.slavePath());
    if (place == "clamp button")
        settings.insert("/Machine/type", 3);
    if (place == "TCP") {
        settings.insert("/SOCKET/Ip", "127.0.0.1");
        // Port 0 lets the system pick a free port; the client reads it from the server once the
        // window exists.
        settings.insert("/SOCKET/Port", 0);
    }
    build(settings);
    QTcpSocket client;
    QByteArray fromServer;
    if (place == "TCP") {
        client.connectToHost(QHostAddress::LocalHost, m_w->positionServer()->serverPort());
        QVERIFY(client.waitForConnected(5000));
        // Collects everything the server sends, across several reads.
        connect(&client, &QTcpSocket::readyRead, [&] { fromServer += client.readAll(); });
    }
    // What the host gets for one position request, once it was read.
    const auto askPosition = [&]() -> QByteArray {
        dncHost.clearReceived();
        fromServer.clear();
        if (place == "serial DNC") {
            dncHost.write("$X\r");
            (void)QTest::qWaitFor([&] { return dncHost.received().endsWith('\r') || dncHost.received().size() >= 2; },
                                  5000);
            return dncHost.received();
        }
        client.write("\x02");
        client.flush();
        const QTcpSocket *served = m_w->positionServer()->findChild<QTcpSocket *>();
        (void)QTest::qWaitFor([&] { return served && allReadBy(client, *served) && allReadBy(*served, client); },
                              5000);
        return fromServer;
    };
    // Pixel checks and screenshots need a shown window with a fixed size.
    if (place == "clamp" || camera) {
        m_w->resize(1024, 768);
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    }
    if (place == "clamp" && !camera) {
        // The intersection of the found lines, beside the read-outs.
        m_w->panels().setStatus(QStringLiteral("getAngle"), true);
        ui->lblAngleInt->setText("PX 1.000 PZ 2.000");
    }
    // The wait rows feed no C position.
    const QByteArray line = inWait ? "X1000 Z2000 I128 O0\r" : "X1000 Z2000 I128 O0 C900\r";
    feed(line);
    // Marker text in three label fields; a refused action must leave it in place.
    for (QLineEdit *field : {ui->leXLabel, ui->leAngleLabel, ui->leRadLabel})
        field->setText("kept");
    // Any reference emitted by the action is counted here and must stay at zero.
    QSignalSpy references(m_w.get(), &MainWindow::sigSetReference);
    // Everything a refused action could change: label fields, point count, stored reference,
    // incremental flags and offsets of X and C, and the reference in the settings.
    const auto state = [&] {
        return QStringList{ui->leXLabel->text(), ui->lbl2p->text(), QString::number(CurrentMachine.sysXref),
                           QString::number(CurrentMachine.xIncr), QString::number(ui->tbAIX->isChecked()),
                           App::kovraSettings().value("System/RefX").toString(), QString::number(references.count()),
                           QString::number(CurrentMachine.cIncr), QString::number(CurrentMachine.cIncrOffset),
                           QString::number(ui->tbAIC->isChecked()), ui->leAngleLabel->text(), ui->leRadLabel->text()};
    };
    const QStringList before = state();
    if (camera) {
        // The camera's picture is shown, then kept through the outage.
        QTRY_VERIFY_WITH_TIMEOUT(shot(m_w.get()).pixelColor(100, 200) == Qt::white, 60000);
        // The geometry is found at the press; the wait's first events stop the camera.
        if (inWait)
            (angle ? ui->tbCamAngle : ui->tbCamRadius)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!inWait || (angle ? ui->lblAngleAuto : ui->lblRadAuto)->text().contains(' '), 60000);
        // In the wait the camera stops at its first events, and the wait goes
        // on only once the camera has missed a frame, however slow the machine.
        QMetaObject::invokeMethod(
            this,
            [&] {
                m_camera->setFaults(fault);
                const QDeadlineTimer limit(60000);
                while (inWait && m_w->cameraDevice()->delivers() && !limit.hasExpired())
                    QThread::msleep(5);
            },
            Qt::QueuedConnection);
        // Outside the wait rows, the camera's silent label must appear before the action.
        QTRY_VERIFY_WITH_TIMEOUT(inWait || !ui->lblCameraSilent->isHidden(), 60000);
        // Pressing DGT twice changes the stream palette while the capture thread waits for a
        // frame; both clicks must return.
        if (fault == CVideoStandIn::Stalls) {
            // The stream palette changes while the capture thread waits for its frame.
            StallRelease release(m_camera);
            ui->tbDgt->click();
            ui->tbDgt->click();
            QVERIFY(release.returnedWhileStalled());
        }
    } else {
        // Clearing the board's line ends its answers. Outside the wait rows the board's silent
        // label must appear within 10 s.
        m_board->line.clear();
        if (!inWait)
            QTRY_VERIFY_WITH_TIMEOUT(!ui->lblAxbSilent->isHidden(), 10000);
    }
    m_boxes.clear();
    if (place == "clamp") {
        m_w->axisLink()->PressClampButton();
    } else if (place == "GET X") {
        ui->tbSaveX->click();
    } else if (place == "reference") {
        // Asks for an X reference, then reports X in position; the OK button is enabled only when
        // the camera still delivers.
        m_w->slotGetReference(cMachine::X, "10");
        emit m_w->cameraDevice()->XAxisInPos(true); // reported on the last frame: in position while frames come
        QCOMPARE(ui->tbOkGetReference->isEnabled(), !camera);
        m_w->slotOkGetReference();
    } else if (inWait && camera) {
        (angle ? ui->tbLabelAngle : ui->tbLabelRadius)->click();
    } else if (place.startsWith("set X")) {
        ui->leSetX->setText("10");
        m_w->PressedSetX();
    } else if (place == "incremental") {
        ui->tbAIX->click();
    } else if (place == "two points") {
        ui->tbGetPoint2PReticle->click();
    } else if (place == "picked point") {
        m_w->getRotatedValues(QPointF(1, 2), false);
    } else if (place == "picked diameter") {
        m_w->getRotatedValues(QPointF(1, 0), true);
    } else if (place == "set C") {
        ui->leSetC->setText("0");
        m_w->PressedSetC();
    } else if (place == "incremental C") {
        ui->tbAIC->click();
    } else if (place == "brake" || place == "index" || place == "clamp button" || place == "run-out test") {
        // The clamp button and the run-out button are the same widget; which role it has depends
        // on the machine type set above.
        QAbstractButton *pulse = place == "brake" ? ui->tbBrake : place == "index" ? ui->tbIndex : ui->tbTestRnOut;
        m_board->frames.clear();
        pulse->click();
        // Nothing sent, the button as it was.
        QVERIFY(boardGotAllSent() && m_board->outputs().isEmpty() && !pulse->isChecked());
    }
    // Host requests are answered by what goes back to the host, not by a box.
    const bool hostAsks = place == "serial DNC" || place == "TCP";
    if (hostAsks)
        QCOMPARE(askPosition(), place == "TCP" ? QByteArray() : QByteArray("\x15" "7"));
    QStringList texts;
    for (const auto &box : m_boxes)
        texts << box.text;
    const QString refusal = camera ? "The camera delivers no image: nothing can be measured on it"
                                   : "No answer from the axis board: the values shown are not current";
    // One refusal box for each acting place; the read-out refresh by the clamp press and the host
    // requests show none.
    QCOMPARE(texts, place == "clamp" || hostAsks ? QStringList() : QStringList{refusal});
    QCOMPARE(state(), before);
    if (camera) {
        // The board answers on: its read-outs stay live, without the camera's part.
        QVERIFY(ui->lblAxbSilent->isHidden());
        QCOMPARE(ui->lblX->styleSheet(), QStringLiteral("QLabel{color:white;}"));
        QTRY_COMPARE(ui->lblX->text(), QStringLiteral("1.000"));
        if (place == "clamp") {
            QCOMPARE(shot(m_w.get()).pixelColor(100, 200), QColor(Qt::white));
            saveScreenshot(m_w.get(), "mainwindow-camera-silent");
        }
        // Once frames come again, the silent label goes and hosts get positions starting with "X
        // ".
        m_camera->setFaults(CVideoStandIn::NoFault);
        QTRY_VERIFY_WITH_TIMEOUT(ui->lblCameraSilent->isHidden(), 60000);
        if (hostAsks)
            QVERIFY(askPosition().startsWith("X "));
        return;
    }
    QVERIFY(ui->lblCameraSilent->isHidden());
    // Outside the wait rows the label was already shown; in the wait rows it must appear now.
    QTRY_VERIFY_WITH_TIMEOUT(!ui->lblAxbSilent->isHidden(), 10000);
    // Every read-out, including the angle intersection and the radius centre, gets the silent
    // style while keeping its last text.
    for (QLabel *readout : {ui->lblX, ui->lblZ, ui->lblC, ui->lblAngleInt, ui->lblRadCenter})
        QCOMPARE(readout->styleSheet(), AxisDisplay::silentStyle());
    QCOMPARE(ui->lblX->text(), QStringLiteral("1.000"));
    if (place == "clamp")
        saveScreenshot(m_w.get(), "mainwindow-board-silent");

    // The next answer from the board puts every read-out back: X referenced and white, the
    // position labels without a style.
    feed(line);
    QVERIFY(ui->lblAxbSilent->isHidden());
    QCOMPARE(ui->lblX->styleSheet(), QStringLiteral("QLabel{color:white;}"));
    for (QLabel *position : {ui->lblAngleInt, ui->lblRadCenter})
        QCOMPARE(position->styleSheet(), QString());
}

int main(int argc, char *argv[])
{
    // When asked to act as a lock holder, the binary returns that result before creating any
    // QApplication or running a test.
    const int held = holdLockWhenAsked(argc, argv);
    if (held >= 0)
        return held;
    QApplication app(argc, argv);
    TestMainWindow t;
    // Runs every private slot of the test object, with the arguments given on the command line.
    return QTest::qExec(&t, argc, argv);
}
#include "tst_mainwindow.moc"
