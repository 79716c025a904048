/*
 * Drives the main window's command panels through clicks, typed text and fed board lines. Each
 * test then checks what was left in the settings file, the current machine, the camera device, the
 * board's outputs and the shown widgets. The class reuses MainWindowFixture: init and cleanup open
 * and close a fresh window for every test, and each test first calls build, which writes settings,
 * may add a machine row and opens the window. Board lines go in through feed or feedPosition;
 * m_boxes records the message boxes shown and m_answers supplies their replies. Each _data
 * function feeds its rows to the QtTest test of the same name.
 */
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QToolBox>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

#include "app/CameraPalettes.h"
#include "app/MainWindowForm.h"
#include "app/mainwindow.h"
#include "axis/cAxisInterface.h"
#include "camera/VideoCollector.h"
#include "camera/VideoDevice.h"
#include "interface/CamPanel.h"
#include "keyboard/myinputpanel.h"
#include "keyboard/myinputpanelcontext.h"
#include "machines/ConfigurationForm.h"
#include "machines/cconfiguration.h"
#include "shared/App.h"
#include "shared/FatalExit.h"
#include "widgets/QExtDoubleValidator.h"
#include "widgets/QMessageBoxKovra.h"
#include "shared/SharedStruct.h"
#include "widgets/SharedWidgets.h"
#include "support/MainWindowFixture.h"
#include "support/Screenshot.h"
#include "support/StorageFault.h"
#include "support/TestWorkDir.h"
#include "support/ToolingDb.h"
#include "tooling/csetlist.h"
#include "tooling/ctoolset.h"

namespace {

// What a wait allows for the board's, the camera's and the screens' work to
// come through: far above any machine's need, a loaded one's too.
const int kWaitMs = 60000;

// Builds a found line with only m and the reference flag chosen, the rest left at sLineParam's
// defaults; foundLines, rotation and screenshots pass lists of these to slotFoundLines.
sLineParam line(float m, bool reference = false)
{
    sLineParam p;
    p.m = m;
    p.isReference = reference;
    return p;
}

using Settings = QMap<QString, QVariant>;

// The tool's edge as the capture thread would hand it over: min X 0.29 mm
// right of the picture's centre, min Y 0.2 mm above it.
void edgeOffCentre(CVideoDevice &cam, float xMm = 0.29f)
{
    // Entries 0 and 2 carry the two offsets and are marked valid; entries 1 and 3 stay invalid and
    // get CEdgeSearch::kNone as their index, so only the min X and min Y of profile 0 can be read.
    // xMm lets defaultReferenceReadsBack use 0.29045 mm instead of 0.29.
    const float mm[4] = {xMm, 0.0f, -0.2f, 0.0f};
    const bool valid[4] = {true, false, true, false};
    // A single profile, so every valid index points at profile 0.
    cam.profileCount = 1;
    for (int i = 0; i < 4; ++i) {
        cam.extremeIndex[i] = valid[i] ? 0 : CEdgeSearch::kNone;
        cam.profiles[0].ext[i].mm = mm[i];
        cam.profiles[0].ext[i].valid = valid[i];
    }
    // publishResult makes these values the current result; setPanelsWithEdge checks first that the
    // camera is not running, so no captured frame replaces them.
    cam.publishResult();
}

} // namespace

// QtTest class for the command panels. It inherits MainWindowFixture protected, so the fixture's
// members (m_w, ui, m_board, m_boxes, m_answers and the like) are reachable from every test but
// not from outside the class.
class TestCommands : public QObject, protected MainWindowFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void setPanels_data();
    void setPanels();
    void setPanelsWithEdge_data();
    void setPanelsWithEdge();
    void defaultReferenceReadsBack_data();
    void defaultReferenceReadsBack();
    void defaultReferenceFromFile_data();
    void defaultReferenceFromFile();
    void refusedReference_data();
    void refusedReference();
    void incompleteEntryChangesNothing_data();
    void incompleteEntryChangesNothing();
    void setCLeavesToggleUnrun();
    void incrementalToggles();
    void referenceFollowsInPosition_data();
    void referenceFollowsInPosition();
    void inputBoxKinds_data();
    void inputBoxKinds();
    void inputBoxReturnAndValidator();
    void inputBoxTables();
    void configurationOpener();
    void clamp_data();
    void clamp();
    void runOutTest();
    void vacuumPictures_data();
    void vacuumPictures();
    void radiusDiameter_data();
    void radiusDiameter();
    void radiusDiameterAndBack_data();
    void radiusDiameterAndBack();
    void angleReticle_data();
    void angleReticle();
    void circleReticle_data();
    void circleReticle();
    void cameraBar_data();
    void cameraBar();
    void reticleType();
    void startsWithoutRotationControl();
    void machineChangeResetsReticle();
    void foundLines_data();
    void foundLines();
    void foundCircle();
    void rotation();
    void pickedPoints_data();
    void pickedPoints();
    void measuredXRoads_data();
    void measuredXRoads();
    void noPointWritesNothing_data();
    void noPointWritesNothing();
    void manualTwoPoints();
    void manualFivePoints_data();
    void manualFivePoints();
    void inspection();
    void screenshots();

private:
    // Writes the settings, optionally adds a machine row with the given flags, opens the window
    // and, for a named machine, selects it; an empty name keeps the default machine in force.
    // radius, mm, swap and the reverse flags only reach the machine row, so a default-machine test
    // sets isRadius and isMM through the settings map instead.
    void build(const Settings &settings = {}, const QString &machine = QString(), bool swap = false,
               bool radius = true, bool mm = true, bool reverseX = false, bool reverseZ = false);
    // Turns millimetres into the board's thousandths, rounded: feedPosition(11.5, -3.25) feeds
    // x11500 z-3250 I0 O0 followed by a carriage return.
    void feedPosition(double xMm, double zMm) { feed(QStringLiteral("x%1 z%2 I0 O0\r").arg(qRound(xMm * 1000)).arg(qRound(zMm * 1000)).toLatin1()); }
    // True when the panel registered under id is enlarged; the tests use it as their check that a
    // panel is open.
    bool open(const char *id) { return m_w->panels().isEnlarged(QLatin1String(id)); }
    // The settings object the program reads; the tests call App::resetKovraSettings before it when
    // they need the value as it stands after a restart of the settings.
    QSettings &settings() { return App::kovraSettings(); }
};

void TestCommands::initTestCase()
{
    // Runs once for the whole case, before the first test.
    setUpWindowCase();
}

void TestCommands::cleanupTestCase()
{
    tearDownWindowCase();
}

void TestCommands::init()
{
    setUpWindow();
    // geometryActive is shared program state that cameraBar and rotation compare against 1 (angle
    // search) or 2 (circle search). Each test starts it at 0 so that a value left over by an
    // earlier test cannot pass as the one a panel set.
    geometryActive = 0;
}

void TestCommands::cleanup()
{
    tearDownWindow();
}

void TestCommands::build(const Settings &values, const QString &machine, bool swap, bool radius, bool mm,
                         bool reverseX, bool reverseZ)
{
    // Every build starts from a calibration of 0.01 on both axes and animations off, and a key in
    // values replaces these. With 0.01, the 150-pixel radius in foundCircle reads as R 1.500.
    Settings all{{"/camera/XCalibration", 0.01}, {"/camera/ZCalibration", 0.01}, {"/Machine/disableAnimation", true}};
    for (auto it = values.begin(); it != values.end(); ++it)
        all[it.key()] = it.value();
    writeSettings(all);
    // The inserted row gives the machine Xref 1000 and Zref 2000. measuredXRoads relies on X's
    // 1000 (1 mm) when it feeds 11.5 mm for a radius of 12.5 mm.
    if (!machine.isEmpty()) {
        QVERIFY(openDatabase());
        QSqlQuery q;
        q.prepare("INSERT INTO machine (name, Xref, Zref, isRadius, IsMM, swapXZ, reverseX, reverseZ) "
                  "VALUES (?, 1000, 2000, ?, ?, ?, ?, ?)");
        q.addBindValue(machine);
        q.addBindValue(radius ? 1 : 0);
        q.addBindValue(mm ? 1 : 0);
        q.addBindValue(swap ? 1 : 0);
        q.addBindValue(reverseX ? 1 : 0);
        q.addBindValue(reverseZ ? 1 : 0);
        QVERIFY(q.exec());
        QSqlDatabase::database().close();
        QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
    }
    openWindow();
    // isComplete is checked before anything else, so a half-built window fails here rather than in
    // a later step.
    QVERIFY(m_w->isComplete());
    if (!machine.isEmpty()) {
        // Selecting the machine makes it CurrentMachine; the compare catches a name the window did
        // not find.
        m_w->selectMachine(machine);
        QCOMPARE(CurrentMachine.name, machine);
    }
}

// References and incremental zeroes ----------------------------------------------

void TestCommands::setPanels_data()
{
    QTest::addColumn<QString>("machine");   // empty: the default machine
    QTest::addColumn<bool>("isMM");
    QTest::addColumn<bool>("radius");
    QTest::addColumn<bool>("swap");
    QTest::addColumn<QString>("axis");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("stored");       // a default-machine reference is stored
    QTest::addColumn<double>("gauge");      // um
    QTest::addColumn<bool>("xIncr");
    QTest::addColumn<bool>("zIncr");
    QTest::addColumn<QString>("shown");     // read-out of the set axis afterwards

    // Worked rows: a diameter X of 50.000 is stored as a radius gauge of 25000 um, and an inch Z
    // of 1.0000 as 25400 um. An inch radius X of 0.1235 is 3136.9 um, stored as 3136 with tenths
    // 31369. Rows on M1 store nothing and switch the typed axis to incremental instead; with swap,
    // the X panel switches Z.
    QTest::newRow("default, diameter X") << "" << true << false << false << "X" << "50.000" << true << 25000.0 << false << false << "50.000";
    QTest::newRow("default, radius X to nearest") << "" << true << true << false << "X" << "12.345" << true << 12345.0 << false << false << "12.345";
    QTest::newRow("default, inch Z") << "" << false << true << false << "Z" << "1.0000" << true << 25400.0 << false << false << "1.0000";
    QTest::newRow("default, inch X to nearest") << "" << false << true << false << "X" << "0.1235" << true << 3136.9 << false << false << "0.1235";
    QTest::newRow("default, mm Z negative") << "" << true << true << false << "Z" << "-7.25" << true << -7250.0 << false << false << "-7.250";
    QTest::newRow("machine, X incremental") << "M1" << true << true << false << "X" << "3.5" << false << 0.0 << true << false << "3.500";
    QTest::newRow("machine, Z incremental") << "M1" << true << true << false << "Z" << "-2" << false << 0.0 << false << true << "-2.000";
    QTest::newRow("swapped, diameter X sets Z zero") << "M1" << true << false << true << "X" << "50" << false << 0.0 << false << true << "50.000";
}

void TestCommands::setPanels()
{
    QFETCH(QString, machine);
    QFETCH(bool, isMM);
    QFETCH(bool, radius);
    QFETCH(bool, swap);
    QFETCH(QString, axis);
    QFETCH(bool, stored);
    QFETCH(double, gauge);
    QFETCH(QString, text);
    QFETCH(bool, xIncr);
    QFETCH(bool, zIncr);
    QFETCH(QString, shown);
    build({{"/Machine/isMM", isMM}, {"/Machine/isRadius", radius}}, machine, swap, radius);
    feed("x12345 z-6789 I0 O0\r");
    // x picks the X or the Z widget set; the panel id is the string the panels are registered
    // under.
    const bool x = axis == "X";
    QPushButton *type = x ? ui->tbTypeX : ui->tbTypeZ;
    QLineEdit *entry = x ? ui->leSetX : ui->leSetZ;
    const char *panel = x ? "setX" : "setZ";
    QTest::mouseClick(type, Qt::LeftButton);
    QVERIFY(open(panel));
    // The entry takes focus when the panel opens. A window that is not shown cannot hold focus, so
    // the check also passes then.
    QCOMPARE(QApplication::focusWidget() == entry || !m_w->isVisible(), true);
    entry->setText(text);
    QTest::mouseClick(x ? ui->tbSetX : ui->tbSetZ, Qt::LeftButton);
    // A complete number closes the panel, unlike the entries in incompleteEntryChangesNothing.
    QVERIFY(!open(panel));
    QCOMPARE(CurrentMachine.xIncr, xIncr);
    QCOMPARE(CurrentMachine.zIncr, zIncr);
    const QString gaugeKey = x ? "System/GaugeX" : "System/GaugeZ";
    const QString refKey = x ? "System/RefX" : "System/RefZ";
    if (stored) {
        // Whole micrometres truncated toward zero, the tenths beside them.
        QCOMPARE(settings().value(gaugeKey).toInt(), int(gauge));
        // The tenths key is rounded instead: for 3136.9 um it holds 31369, while the key above
        // holds 3136.
        QCOMPARE(settings().value(gaugeKey + "Tenths").toLongLong(), qint64(qRound(gauge * 10)));
        // RefX or RefZ pairs the gauge with the axis link's scale count at the moment the value
        // was set.
        QCOMPARE(settings().value(refKey).toInt(), x ? m_w->axisLink()->getScaleX() : m_w->axisLink()->getScaleZ());
        QCOMPARE((x ? CurrentMachine.Xref : CurrentMachine.Zref).tenths,
                 qRound(gauge * 10));
        // The stored pair survives a restart of the settings.
        App::resetKovraSettings();
        QCOMPARE(settings().value(gaugeKey).toInt(), int(gauge));
    } else {
        // A named machine keeps no gauge key at all; its set panel checks the axis's incremental
        // toggle instead.
        QVERIFY(!settings().contains(gaugeKey));
        QVERIFY((x ? ui->tbAIX : ui->tbAIZ)->isChecked());
    }
    // Feeding the same position again makes the read-out recompute with the new reference or zero;
    // shown is what it must then display.
    feed("x12345 z-6789 I0 O0\r");
    QCOMPARE((x ? ui->lblX : ui->lblZ)->text(), shown);
}

// With the edge reticle on and the tool's edge off the centre, a set panel
// places the zero (or the default machine's reference) so that the read-out
// of its row shows the typed value; the toggle alone places 0 the same way.
void TestCommands::setPanelsWithEdge_data()
{
    QTest::addColumn<QString>("axis");
    QTest::addColumn<int>("gauge");   // the default machine's stored reference, um
    const QStringList modes{"radius", "diameter"};
    for (const QString &mode : modes)
        for (const QString &unit : {QString("mm"), QString("inch")}) {
            const bool inch = unit == "inch";
            // X typed 10 mm (0.4 in), a radius or a diameter; the read-out adds -0.29 mm.
            const double xTyped = inch ? 0.4 * 25.4 : 10.0;
            const double xRadius = mode == "radius" ? xTyped : xTyped / 2;
            // Worked: mm radius gives (10 + 0.29) x 1000 = 10290. mm diameter halves first, 5.29
            // mm, giving 5290. Inch radius is 10.16 + 0.29 mm, giving 10450.
            const int xGauge = int(std::lround((xRadius + 0.29) * 1000));
            // Z typed 5 mm (0.2 in); the read-out adds 0.2 mm.
            const int zGauge = int(std::lround(((inch ? 0.2 * 25.4 : 5.0) - 0.2) * 1000));
            const QString setUp = "default, " + mode + (inch ? ", inch" : "");
            QTest::newRow(qPrintable(setUp + ": X")) << "X" << xGauge;
            QTest::newRow(qPrintable(setUp + ": Z")) << "Z" << zGauge;
        }
    // Rows on M1 carry a gauge of 0, which the test never reads for them. There the set places an
    // incremental zero, which is checked through the read-out and the toggle instead.
    for (const QString &mode : modes)
        for (const char *reversed : {"", ", reversed X", ", reversed Z"})
            for (const char *swapped : {"", ", swapped"})
                for (const char *inch : {"", ", inch"})
                    for (const char *axis : {"X", "Z"}) {
                        const QString setUp = mode + reversed + swapped + inch;
                        QTest::newRow(qPrintable(setUp + ": " + axis)) << axis << 0;
                    }
}

void TestCommands::setPanelsWithEdge()
{
    QFETCH(QString, axis);
    QFETCH(int, gauge);
    // The data tag before the colon carries the set-up. Words such as default, diameter, inch,
    // swapped, reversed X and reversed Z are searched for in it, so renaming a tag in the data
    // function changes the machine built here.
    const QString setUp = QString(QTest::currentDataTag()).section(':', 0, 0);
    const bool defaultMachine = setUp.startsWith("default");
    const bool radius = !setUp.contains("diameter");
    const bool mm = !setUp.contains("inch");
    build({{"/Machine/isMM", mm}, {"/Machine/isRadius", radius}}, defaultMachine ? QString() : "M1",
          setUp.contains("swapped"), radius, mm, setUp.contains("reversed X"), setUp.contains("reversed Z"));
    QCOMPARE(CurrentMachine.IsMM, mm);
    QCOMPARE(CurrentMachine.isRadius, radius);
    feed("x12345 z-6789 I0 O0\r");
    CVideoDevice *cam = m_w->cameraDevice();
    QVERIFY(!cam->isRunning());   // no frame replaces the edge below
    // The edge reticle must be on for the edge's offset to enter the set; measureLines confirms
    // the click took effect.
    QTest::mouseClick(ui->tbAutocoll, Qt::LeftButton);
    QVERIFY(cam->measureLines);
    edgeOffCentre(*cam);

    const bool x = axis == "X";
    // 10 mm and 0.4 in are not equal (0.4 in is 10.16 mm); the gauge rows account for this
    // difference.
    const QString typed = x ? (mm ? "10.000" : "0.4000") : (mm ? "5.000" : "0.2000");
    const QString zero = mm ? "0.000" : "0.0000";
    QLabel *shown = x ? ui->lblX : ui->lblZ;
    QTest::mouseClick(x ? ui->tbTypeX : ui->tbTypeZ, Qt::LeftButton);
    (x ? ui->leSetX : ui->leSetZ)->setText(typed);
    QTest::mouseClick(x ? ui->tbSetX : ui->tbSetZ, Qt::LeftButton);
    QVERIFY(!open(x ? "setX" : "setZ"));
    feed("x12345 z-6789 I0 O0\r");
    // Read-outs and expectations are collected into lists, so a single compare reports every
    // mismatch of a row.
    QStringList readOuts{shown->text()};
    QStringList expected{typed};
    if (defaultMachine) {
        // The reference stored is the one the read-out computes with.
        const QString key = x ? "System/GaugeX" : "System/GaugeZ";
        // The settings are reloaded first so the compare sees the value from the file, for example
        // 5290 for an mm diameter X.
        App::resetKovraSettings();
        QCOMPARE(settings().value(key).toInt(), gauge);
        QCOMPARE((x ? CurrentMachine.Xref : CurrentMachine.Zref).micrometres(), gauge);
    } else {
        // Unchecking and rechecking the toggle makes it place its own zero while the edge is still
        // off centre; the second read-out must then show 0 in the machine's unit.
        QPushButton *toggle = x ? ui->tbAIX : ui->tbAIZ;
        QVERIFY(toggle->isChecked());
        toggle->setChecked(false);
        toggle->setChecked(true);
        feed("x12345 z-6789 I0 O0\r");
        readOuts << shown->text();
        expected << zero;
    }
    QCOMPARE(readOuts, expected);
}

// The default machine's reference keeps the tenth of a micrometre that a
// diameter read-out doubles: the set value reads back, also from the file.
void TestCommands::defaultReferenceReadsBack_data()
{
    QTest::addColumn<bool>("isMM");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");     // um as an int, the read-out adding -0.29045 mm
    QTest::addColumn<qint64>("tenths");  // beside it
    // Worked: 10.000 as a diameter is 5 mm of radius; adding 0.29045 mm gives 5290.45 um, kept as
    // 5290 with tenths 52905. 25.002 gives 12.501 + 0.29045 mm = 12791.45 um, kept as 12791 with
    // tenths 127915.
    QTest::newRow("10.000 mm") << true << "10.000" << 5290 << qint64(52905);
    QTest::newRow("25.002 mm") << true << "25.002" << 12791 << qint64(127915);
}

void TestCommands::defaultReferenceReadsBack()
{
    QFETCH(bool, isMM);
    QFETCH(QString, typed);
    // M1 is built, but the lambda selects the default machine each time, so the set below stores a
    // default reference.
    build({{"/Machine/isMM", isMM}, {"/Machine/isRadius", false}}, "M1");
    // Each call selects the default machine, turns the edge reticle on and publishes the 0.29045
    // mm edge, then reads X at a fixed position.
    auto readOut = [&]() {
        m_w->selectMachine("*DEFAULT MACHINE*");
        QTest::mouseClick(ui->tbAutocoll, Qt::LeftButton);
        edgeOffCentre(*m_w->cameraDevice(), 0.29045f);
        feed("x12345 z-6789 I0 O0\r");
        return ui->lblX->text();
    };
    // This first call sets up the machine, the reticle and the edge before the set panel is used;
    // its text is not needed.
    readOut();
    QTest::mouseClick(ui->tbTypeX, Qt::LeftButton);
    ui->leSetX->setText(typed);
    QTest::mouseClick(ui->tbSetX, Qt::LeftButton);
    feed("x12345 z-6789 I0 O0\r");
    QCOMPARE(ui->lblX->text(), typed);
    App::resetKovraSettings();
    // A reader that takes the key as an int, an older program's included,
    // gets the whole micrometres truncated toward zero.
    QTEST(settings().value("System/GaugeX").toInt(), "stored");
    QTEST(settings().value("System/GaugeXTenths").toLongLong(), "tenths");
    // Switching to M1 and then back through readOut makes the default machine load its reference
    // again from the reloaded settings.
    m_w->selectMachine("M1");
    QCOMPARE(readOut(), typed);
}

// A settings file written before (whole micrometres alone, or a fraction)
// reads as it did; the tenths beside are taken while they stand for the
// micrometres key, not after another program wrote that key anew.
void TestCommands::defaultReferenceFromFile_data()
{
    QTest::addColumn<QVariant>("gauge");  // "System/GaugeX"
    QTest::addColumn<QVariant>("tenths"); // "System/GaugeXTenths"; invalid: none
    QTest::addColumn<qint64>("reference");
    // Worked: 1234 whole micrometres give 12340 tenths, and "10000.5" gives 100005. In the last
    // row the tenths 100005 stand for 10000 um, not for the 2000 in the micrometres key. They are
    // therefore not taken, and 2000 gives 20000.
    QTest::newRow("whole micrometres alone") << QVariant(1234) << QVariant() << qint64(12340);
    QTest::newRow("a fraction alone") << QVariant("10000.5") << QVariant() << qint64(100005);
    QTest::newRow("tenths beside") << QVariant(10000) << QVariant(100005) << qint64(100005);
    QTest::newRow("negative tenths beside") << QVariant(-10000) << QVariant(-100005) << qint64(-100005);
    QTest::newRow("tenths of an earlier reference") << QVariant(2000) << QVariant(100005) << qint64(20000);
}

void TestCommands::defaultReferenceFromFile()
{
    QFETCH(QVariant, gauge);
    QFETCH(QVariant, tenths);
    // RefX is written as well; sysXref must read back as 5678 in every row.
    Settings values{{"System/GaugeX", gauge}, {"System/RefX", 5678}};
    if (tenths.isValid())
        values["System/GaugeXTenths"] = tenths;
    build(values, "M1");
    // build leaves M1 selected; switching to the default machine makes the window read the gauge
    // keys.
    m_w->selectMachine("*DEFAULT MACHINE*");
    QTEST(CurrentMachine.Xref.tenths, "reference");
    QCOMPARE(CurrentMachine.sysXref, 5678);
}

void TestCommands::refusedReference_data()
{
    // The rows come from StorageFault and include an int column named fault; StorageFault::None is
    // the row where the write goes through.
    StorageFault::addRows();
}

// The default machine's reference the settings file refuses: the operator is
// told, the earlier reference stays in force and shown, the file byte for byte.
void TestCommands::refusedReference()
{
    QFETCH(int, fault);
    const bool refused = fault != StorageFault::None;
    // The password key sits in the same file. It must survive both the refused write and the
    // accepted one.
    build({{"System/GaugeX", 1234}, {"System/RefX", 5678}, {"/Machine/Password", "secret"}});
    // T8A_M.cfg in the working directory is the file the fault is applied to and that is later
    // read back whole.
    const QString path = QDir::current().absoluteFilePath("T8A_M.cfg");
    const QByteArray start = TestWorkDir::readFile(path);
    feed("x12345 z-6789 I0 O0\r");
    const QString shown = ui->lblX->text();
    QTest::mouseClick(ui->tbTypeX, Qt::LeftButton);
    ui->leSetX->setText("50.000");
    // Boxes shown during build or the reads are dropped, so only the box raised by the set is
    // counted.
    m_boxes.clear();
    {
        // The fault holds only inside this block: the set runs under it, while the later sync and
        // reload run without it.
        StorageFault disk(StorageFault::Kind(fault), path);
        QVERIFY(disk.holds());
        QTest::mouseClick(ui->tbSetX, Qt::LeftButton);
    }
    // A refused write shows exactly one box; an accepted one shows none.
    QCOMPARE(m_boxes.size(), refused ? 1 : 0);
    if (refused)
        QCOMPARE(m_boxes.first().text,
                 QString("The settings file could not be written: the earlier reference stays in force"));
    // A refused write also leaves the in-memory reference at 1234, so the read-out agrees with the
    // file.
    QCOMPARE(CurrentMachine.Xref.micrometres(), refused ? 1234 : 50000);
    feed("x12345 z-6789 I0 O0\r");
    if (refused)
        QCOMPARE(ui->lblX->text(), shown);
    else
        QCOMPARE(ui->lblX->text(), QString("50.000"));
    // No temporary or partial file may remain beside the settings file after the fault.
    QCOMPARE(StorageFault::leftovers(path), QStringList());
    // Neither a later sync nor the end of the program writes the refused reference.
    settings().sync();
    App::resetKovraSettings();
    if (refused)
        QCOMPARE(TestWorkDir::readFile(path), start);
    QCOMPARE(settings().value("System/GaugeX").toInt(), refused ? 1234 : 50000);
    QCOMPARE(settings().value("Machine/Password").toString(), QString("secret"));
}

void TestCommands::incompleteEntryChangesNothing_data()
{
    QTest::addColumn<QString>("axis");
    QTest::addColumn<QString>("text");
    // Nine rows: the empty text, a lone point and a lone minus, on each of X, Z and C.
    for (const char *a : {"X", "Z", "C"}) {
        QTest::newRow(qPrintable(QString("%1 empty").arg(a))) << a << "";
        QTest::newRow(qPrintable(QString("%1 point").arg(a))) << a << ".";
        QTest::newRow(qPrintable(QString("%1 minus").arg(a))) << a << "-";
    }
}

void TestCommands::incompleteEntryChangesNothing()
{
    QFETCH(QString, axis);
    QFETCH(QString, text);
    // Gauges and references are given on both axes, so any change made by the refused entry shows
    // in the keys or in the machine.
    build({{"System/GaugeX", 1234}, {"System/RefX", 5678}, {"System/GaugeZ", 4321}, {"System/RefZ", 8765}});
    feed("x12345 z-6789 I0 O0\r");
    const QString before = ui->lblX->text() + ui->lblZ->text();
    QPushButton *type = axis == "X" ? ui->tbTypeX : axis == "Z" ? ui->tbTypeZ : ui->tbTypeC;
    QPushButton *set = axis == "X" ? ui->tbSetX : axis == "Z" ? ui->tbSetZ : ui->tbSetC;
    QLineEdit *entry = axis == "X" ? ui->leSetX : axis == "Z" ? ui->leSetZ : ui->leSetC;
    const QString panel = "set" + axis;
    QTest::mouseClick(type, Qt::LeftButton);
    entry->setText(text);
    QTest::mouseClick(set, Qt::LeftButton);
    // Nothing is taken: the panel stays open for a complete number.
    QVERIFY(m_w->panels().isEnlarged(panel));
    // Every axis's keys are checked whichever axis was typed, so an entry cannot leak into the
    // other axis.
    QCOMPARE(settings().value("System/GaugeX").toInt(), 1234);
    QCOMPARE(settings().value("System/RefX").toInt(), 5678);
    QCOMPARE(settings().value("System/GaugeZ").toInt(), 4321);
    QCOMPARE(settings().value("System/RefZ").toInt(), 8765);
    QCOMPARE(CurrentMachine.Xref.micrometres(), 1234);
    QCOMPARE(CurrentMachine.Zref.micrometres(), 4321);
    // No axis may turn incremental, C included.
    QVERIFY(!CurrentMachine.xIncr && !CurrentMachine.zIncr && !CurrentMachine.cIncr);
    QVERIFY(!ui->tbAIC->isChecked());
    feed("x12345 z-6789 I0 O0\r");
    QCOMPARE(ui->lblX->text() + ui->lblZ->text(), before);
}

void TestCommands::setCLeavesToggleUnrun()
{
    // With 3600 pulses per turn of C, the fed C900 is a quarter turn, 90 degrees, which the offset
    // below is measured from.
    build({{"/Machine/hasCAxis", true}, {"/Machine/pulseRevC", 3600}});
    feed("x0 z0 I0 O0 C900\r");
    QVERIFY(!ui->tbAIC->isChecked());
    // The spy counts toggled signals from this point on.
    QSignalSpy toggled(ui->tbAIC, &QPushButton::toggled);
    QTest::mouseClick(ui->tbTypeC, Qt::LeftButton);
    ui->leSetC->setText("10.5");
    QTest::mouseClick(ui->tbSetC, Qt::LeftButton);
    QVERIFY(!open("setC"));
    QVERIFY(ui->tbAIC->isChecked());
    // The toggle shows as checked without having emitted toggled, so nothing connected to that
    // signal runs over the offset the set panel placed.
    QCOMPARE(toggled.count(), 0);
    QVERIFY(CurrentMachine.cIncr);
    // Worked: 90 - 10.5 = 79.5, the offset that makes the fed C read 10.5.
    QCOMPARE(CurrentMachine.cIncrOffset, 90.0f - 10.5f);
}

void TestCommands::incrementalToggles()
{
    build({}, "M1");
    feed("x5000 z7000 I0 O0\r");
    ui->tbAIX->setChecked(true);
    QVERIFY(CurrentMachine.xIncr);
    QVERIFY(!CurrentMachine.zIncr);
    feed("x5000 z7000 I0 O0\r");
    // The zero taken at x5000 makes that same position read 0.000.
    QCOMPARE(ui->lblX->text(), QStringLiteral("0.000"));
    ui->tbAIZ->setChecked(true);
    QVERIFY(CurrentMachine.zIncr);
    feed("x6000 z7500 I0 O0\r");
    // Worked: 6000 - 5000 counts show 1.000 on X, and 7500 - 7000 show 0.500 on Z, each measured
    // against its own zero.
    QCOMPARE(ui->lblX->text(), QStringLiteral("1.000"));
    QCOMPARE(ui->lblZ->text(), QStringLiteral("0.500"));
    // The zero is saved before unchecking, to prove that the toggle only switches the mode off.
    const int zero = CurrentMachine.xIncrZero;
    ui->tbAIX->setChecked(false);
    QVERIFY(!CurrentMachine.xIncr);
    // The zero stays stored until another machine is activated.
    QCOMPARE(CurrentMachine.xIncrZero, zero);
}

void TestCommands::referenceFollowsInPosition_data()
{
    QTest::addColumn<bool>("coarse");
    QTest::addColumn<int>("axis");
    QTest::addColumn<QList<bool>>("xReports");   // in-position reports of X, then of Z
    QTest::addColumn<QList<bool>>("zReports");
    QTest::addColumn<QList<bool>>("enabled");    // OK button after each report, X ones first
    // Each row reports X first, then Z, and the OK button is read after every report. Without the
    // coarse search, OK follows only the in-position of the axis being referenced. With it, OK is
    // enabled from the start and stays enabled whatever is reported.
    QTest::newRow("X waits for X") << false << int(cMachine::X) << QList<bool>{true, false}
                                   << QList<bool>{true} << QList<bool>{true, false, false};
    QTest::newRow("Z ignores X") << false << int(cMachine::Z) << QList<bool>{true}
                                 << QList<bool>{true, false} << QList<bool>{false, true, false};
    QTest::newRow("coarse search takes any position") << true << int(cMachine::X) << QList<bool>{false, true}
                                                      << QList<bool>{false} << QList<bool>{true, true, true};
}

void TestCommands::referenceFollowsInPosition()
{
    QFETCH(bool, coarse);
    QFETCH(int, axis);
    QFETCH(QList<bool>, xReports);
    QFETCH(QList<bool>, zReports);
    QFETCH(QList<bool>, enabled);
    build({{"/Machine/coarseZeroSearch", coarse}});
    // The panel is opened directly through the slot with a target of 25.000; axis holds the row's
    // cMachine value.
    m_w->slotGetReference(cMachine::eRefType(axis), "25.000");
    QVERIFY(open("getReference"));
    // Before any report, only the coarse search enables OK.
    QCOMPARE(ui->tbOkGetReference->isEnabled(), coarse);
    CVideoDevice *cam = m_w->cameraDevice();
    QList<bool> seen;
    for (bool r : xReports) {
        // The reports are emitted on the camera device's in-position signals, as the window would
        // receive them.
        emit cam->XAxisInPos(r);
        seen << ui->tbOkGetReference->isEnabled();
    }
    for (bool r : zReports) {
        emit cam->ZAxisInPos(r);
        seen << ui->tbOkGetReference->isEnabled();
    }
    QCOMPARE(seen, enabled);
}

// Input box -----------------------------------------------------------------------

void TestCommands::inputBoxKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("password");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("rotation");   // the rotation spin box afterwards
    QTest::addColumn<QString>("box");       // the one message box shown, if any
    // Kind 7 opens with the spin box's 12.5 and takes 33.5. Kind 5, the settings password, refuses
    // the typed text with one box and leaves the rotation as it was. Kind 42 is unknown and only
    // closes the box.
    QTest::newRow("angular head") << 7 << "Angular heads\nSet rotation angle" << false << "33.5" << 33.5 << "";
    QTest::newRow("wrong settings password") << 5 << "Settings\nInsert password" << true << "secret" << 12.5
                                             << "Invalid password";
    QTest::newRow("unknown kind") << 42 << "any" << false << "45" << 12.5 << "";
}

void TestCommands::inputBoxKinds()
{
    QFETCH(int, kind);
    QFETCH(QString, label);
    QFETCH(bool, password);
    QFETCH(QString, typed);
    QFETCH(double, rotation);
    QFETCH(QString, box);
    build({{"/Machine/angularHead", true}});
    // Every row starts from 12.5, so an untouched spin box still shows 12.5 afterwards.
    ui->sbRotateMeasLine->setValue(12.5);
    if (kind == 7)
        m_w->showAngularInput();
    else if (kind == 5)
        QTest::mouseClick(ui->tbConfigure, Qt::LeftButton);
    else {
        // A kind outside the list can only reach the OK handler through the
        // box's stored kind.
        m_w->showInputBox(label, "start", ibNewMachine, false);
        ui->frmInputBox->setProperty("InputBoxType", kind);
    }
    QVERIFY(open("inputBox"));
    // The central widget is disabled while the box is open, and OK must enable it again.
    QVERIFY(!ui->centralwidget->isEnabled());
    QCOMPARE(ui->lblInputBox->text(), label);
    QCOMPARE(ui->frmInputBox->property("InputBoxType").toInt(), kind);
    // Only the password kind hides the typed characters.
    QCOMPARE(ui->leInputBox->echoMode(), password ? QLineEdit::Password : QLineEdit::Normal);
    if (kind == 7)
        QCOMPARE(ui->leInputBox->text(), QStringLiteral("12.5"));
    if (kind == 5)
        QVERIFY(ui->leInputBox->text().isEmpty());
    ui->leInputBox->setText(typed);
    QTest::mouseClick(ui->tbOkInputBox, Qt::LeftButton);
    QVERIFY(!open("inputBox"));
    QVERIFY(ui->centralwidget->isEnabled());
    QCOMPARE(ui->sbRotateMeasLine->value(), rotation);
    QCOMPARE(m_boxes.size(), box.isEmpty() ? 0 : 1);
    if (!box.isEmpty())
        QCOMPARE(m_boxes.first().text, box);
    // No row, the refused password included, may leave a configuration dialog behind.
    QVERIFY(!m_w->findChild<cConfiguration *>());
}

// The configure button's password opens a new dialog beside the camera view
// each time; its save reaches the window (logo of the customization, the
// tooling-table list's refresh).
void TestCommands::configurationOpener()
{
    build({{"/Machine/Language", "English|none"}});
    // A customization named Acme points at a 33 by 17 picture, so the logo loaded after the save
    // can be told apart from any other by its size.
    QVERIFY(m_wd->writeFile("custom/Acme", "[Settings]\nlogo=acme.png\n"));
    QImage picture(33, 17, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(QDir().mkpath("custom/res") && picture.save("custom/res/acme.png"));
    // These two states are set away from what the login leaves, so the reset can be seen: X
    // incremental must end up off and the fixed reticle on.
    ui->tbAIX->setChecked(true);
    ui->tbRetFix->setChecked(false);
    // Two logins in a row: each one must add a new dialog rather than reuse the first.
    for (int login = 1; login <= 2; ++login) {
        QTest::mouseClick(ui->tbConfigure, Qt::LeftButton);
        QTest::keyClicks(ui->leInputBox, "TAVO");
        QTest::keyClick(ui->leInputBox, Qt::Key_Return);
        QCOMPARE(m_w->findChildren<cConfiguration *>().size(), login);
    }
    QVERIFY(m_boxes.isEmpty());
    cConfiguration *dlg = m_w->configurationDialog();
    QVERIFY(!dlg->isHidden());
    QCOMPARE(dlg->geometry().topLeft(), QPoint(640, 0));
    QVERIFY(!ui->tbAIX->isChecked());
    QVERIFY(ui->tbRetFix->isChecked());
    QVERIFY(!dlg->form()->toolBox->isItemEnabled(1)); // the plain password: no advanced page
    QVERIFY(saveScreenshot(m_w.get(), "configuration-in-window"));

    // The spy counts sigUpdGui, through which the window relays the dialog's save.
    QSignalSpy relay(m_w.get(), &MainWindow::sigUpdGui);
    dlg->form()->cmbCustom->setCurrentText("Acme");
    // One Yes is queued for the single question box the save is expected to show.
    m_answers << QMessageBox::Yes;
    QVERIFY(dlg->writeSettings());
    QCOMPARE(relay.count(), 1);
    QCOMPARE(logo->size(), QSize(33, 17));
    QCOMPARE(MachineSettings.logoName, QString("acme.png"));
}

void TestCommands::inputBoxReturnAndValidator()
{
    build({{"/Machine/angularHead", true}});
    m_w->showAngularInput();
    // The angle box installs a QDoubleValidator from 0 to 90 with two decimals.
    auto *v = qobject_cast<const QDoubleValidator *>(ui->leInputBox->validator());
    QVERIFY(v);
    QCOMPARE(v->bottom(), 0.0);
    QCOMPARE(v->top(), 90.0);
    QCOMPARE(v->decimals(), 2);
    ui->leInputBox->setText("45.5");
    // Return must change the spin box exactly once, and the camera must take the same angle and
    // turn rotation on.
    QSignalSpy rotated(ui->sbRotateMeasLine, QOverload<double>::of(&QDoubleSpinBox::valueChanged));
    QTest::keyClick(ui->leInputBox, Qt::Key_Return);
    QCOMPARE(rotated.count(), 1);
    QCOMPARE(ui->sbRotateMeasLine->value(), 45.5);
    QCOMPARE(m_w->cameraDevice()->cameraAngle, 45.5f);
    QVERIFY(m_w->cameraDevice()->rotation);
    QVERIFY(!open("inputBox"));

    // A spin box that asks the on-screen keyboard gets the angle box.
    MyInputPanelContext keyboard(m_w.get());
    // The window is given the keyboard context, so the context's reqInputBox reaches the angle
    // box.
    m_w->setInputContext(&keyboard);
    emit keyboard.reqInputBox();
    QVERIFY(open("inputBox"));
    // The box reopens as the angle kind, prefilled with the current 45.5.
    QCOMPARE(ui->frmInputBox->property("InputBoxType").toInt(), int(ibAngularHead));
    QCOMPARE(ui->leInputBox->text(), QStringLiteral("45.5"));
    QTest::mouseClick(ui->tbExitInputBox, Qt::LeftButton);
    // The context is a local object, so it is detached before it goes out of scope.
    m_w->setInputContext(nullptr);

    // The next box starts without the angle's validator: any text goes in.
    m_w->reqConfiguration();
    // reqConfiguration opens the password box, which must not keep the 0 to 90 validator; that
    // validator would refuse letters and spaces.
    QVERIFY(!ui->leInputBox->validator());
    QTest::keyClicks(ui->leInputBox, "pass-word 123");
    QCOMPARE(ui->leInputBox->text(), QStringLiteral("pass-word 123"));
    // Exit closes without any action.
    QTest::mouseClick(ui->tbExitInputBox, Qt::LeftButton);
    QVERIFY(!open("inputBox"));
    QVERIFY(ui->centralwidget->isEnabled());
    // Exit leaves the 45.5 taken earlier in place.
    QCOMPARE(ui->sbRotateMeasLine->value(), 45.5);
}

void TestCommands::inputBoxTables()
{
    build({}, "M1");
    // Lists M1's tooling-table names in name order, read straight from the database after each
    // step.
    auto tables = [] {
        QStringList names;
        QSqlQuery q("SELECT t.name FROM toolingTables t JOIN machine m ON m.idMachine = t.idMachine "
                    "WHERE m.name = 'M1' ORDER BY t.name");
        while (q.next())
            names << q.value(0).toString();
        return names;
    };
    // The table list is opened first; the new, rename and copy boxes act on it.
    QTest::mouseClick(ui->tbSetList, Qt::LeftButton);
    QVERIFY(open("setList"));

    // An ibNewToolset box with an empty start; Return confirms it the same way OK does.
    m_w->showInputBox("New table", QString(), ibNewToolset, false);
    QTest::keyClicks(ui->leInputBox, "Alpha");
    QTest::keyClick(ui->leInputBox, Qt::Key_Return);
    QVERIFY(!open("inputBox"));
    QCOMPARE(tables(), QStringList{"Alpha"});

    // Renaming keeps a single row: Alpha becomes Beta.
    m_w->showInputBox("Rename table", "Alpha", ibRenameToolset, false);
    ui->leInputBox->setText("Beta");
    QTest::mouseClick(ui->tbOkInputBox, Qt::LeftButton);
    QCOMPARE(tables(), QStringList{"Beta"});

    // The copy box offers the machines, never the built-in one; its OK copies
    // the current table to the chosen machine. The import name without a CSV
    // file read first finds no data and creates nothing.
    m_w->showInputBox("Copy table", QString(), ibCopyToolset, false);
    // The copy kind replaces the line edit with the machine combo. The combo holds only M1,
    // because the built-in default machine is left out.
    QVERIFY(ui->leInputBox->isHidden());
    QVERIFY(!ui->cmbInputBox->isHidden());
    QCOMPARE(ui->cmbInputBox->count(), 1);
    QCOMPARE(ui->cmbInputBox->itemText(0), QStringLiteral("M1"));
    QTest::mouseClick(ui->tbOkInputBox, Qt::LeftButton);
    QVERIFY(!open("inputBox"));
    QCOMPARE(tables(), QStringList({"Beta", "Beta(copy)"}));
    m_w->showInputBox("Import", "Gamma", ibImportToolset, false);
    QVERIFY(!ui->leInputBox->isHidden());
    QVERIFY(ui->cmbInputBox->isHidden());
    QTest::mouseClick(ui->tbOkInputBox, Qt::LeftButton);
    QCOMPARE(tables(), QStringList({"Beta", "Beta(copy)"}));
    // The refused import shows one box and adds no table.
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().text, QStringLiteral("Invalid data"));

    // A name stored before the name rule is offered whole: confirmed as it
    // stands, the table keeps it.
    const QString older(23, 'N');
    QSqlQuery rename;
    rename.prepare("UPDATE toolingTables SET name=? WHERE name='Beta'");
    rename.addBindValue(older);
    QVERIFY(rename.exec());
    // The rename box must show the long name whole. Confirming it unchanged keeps the name and
    // adds no box.
    m_w->showInputBox("Rename table", older, ibRenameToolset, false);
    QCOMPARE(ui->leInputBox->text(), older);
    QTest::mouseClick(ui->tbOkInputBox, Qt::LeftButton);
    QCOMPARE(tables(), QStringList({"Beta(copy)", older}));
    QCOMPARE(m_boxes.size(), 1);

    // A name's characters are counted whole, one beyond the basic plane once:
    // 21 are not taken, 20 are.
    const QString a = QString::fromUcs4(U"\U0001d538");
    m_w->showInputBox("New table", QString(), ibNewToolset, false);
    // The insert of 21 is refused whole: the field stays empty rather than being cut to 20.
    ui->leInputBox->insert(a.repeated(21));
    QCOMPARE(ui->leInputBox->text(), QString());
    ui->leInputBox->insert(a.repeated(20));
    // Return confirms the 20 characters as a new table.
    QTest::keyClick(ui->leInputBox, Qt::Key_Return);
    QCOMPARE(tables(), QStringList({"Beta(copy)", older, a.repeated(20)}));
}

// Axis commands ---------------------------------------------------------------------

void TestCommands::clamp_data()
{
    QTest::addColumn<Settings>("config");
    QTest::addColumn<bool>("blocked");
    // A type 3 board keeps the button disabled after the clamp pulse, while a pivra clamp leaves
    // it usable at once.
    QTest::newRow("type 3 board") << Settings{{"/Machine/type", 3}} << true;
    QTest::newRow("pivra clamp") << Settings{{"/Machine/isPivra", true}} << false;
}

void TestCommands::clamp()
{
    QFETCH(Settings, config);
    QFETCH(bool, blocked);
    build(config);
    // Both rows must give the run-out button the clamp role.
    QCOMPARE(m_w->runOutRole(), MainWindow::RunOutRole::Clamp);
    feed("x0 z0 I0 O0\r");
    // Frames from build and the first feed are dropped, so outputs hold only what the press sends.
    m_board->frames.clear();
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(ui->tbTestRnOut, Qt::LeftButton);
    // The press sends B4 then B0; the QTRY waits up to kWaitMs for both.
    QTRY_COMPARE_WITH_TIMEOUT(m_board->outputs(), (QList<QByteArray>{"B4", "B0"}), kWaitMs);
    QCOMPARE(ui->tbTestRnOut->isEnabled(), !blocked);
    if (blocked) {
        // A second press while blocked sends nothing.
        QTest::mouseClick(ui->tbTestRnOut, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(ui->tbTestRnOut->isEnabled(), kWaitMs);
        // The block lasts about three seconds: the button comes back no sooner than 2900 ms after
        // the first press, measured by the timer started before that press.
        QVERIFY(t.elapsed() >= 2900);
        // Still two frames: the press made while the button was disabled added none.
        QCOMPARE(m_board->outputs().size(), 2);
    }
}

void TestCommands::runOutTest()
{
    // Default settings give the button the run-out test role instead of the clamp.
    build();
    QCOMPARE(m_w->runOutRole(), MainWindow::RunOutRole::RunOutTest);
    feed("x0 z0 I0 O0\r");
    // Index and brake are made checkable and checked, so the start of the run-out can be seen to
    // uncheck and disable them.
    ui->tbIndex->setCheckable(true);
    ui->tbBrake->setCheckable(true);
    ui->tbIndex->setChecked(true);
    ui->tbBrake->setChecked(true);
    m_board->frames.clear();
    ui->tbTestRnOut->setCheckable(true);
    // Checking the button in code opens the vacuum panel and is expected to send B32 then B0.
    ui->tbTestRnOut->setChecked(true);
    QVERIFY(open("vacuumPanel"));
    QVERIFY(!ui->tbIndex->isEnabled());
    QVERIFY(!ui->tbBrake->isEnabled());
    QVERIFY(!ui->tbIndex->isChecked());
    QVERIFY(!ui->tbBrake->isChecked());
    QTRY_COMPARE_WITH_TIMEOUT(m_board->outputs(), (QList<QByteArray>{"B32", "B0"}), kWaitMs);
    // The spindle label starts on the rotation picture.
    QCOMPARE(ui->SpindleOK->pixmap(Qt::ReturnByValue).toImage(), QPixmap(":/img/SpindleRotation.png").toImage());

    // The board reports the vacuum output on: the stop button ends the test.
    feed("x0 z0 I0 O32\r");
    // The frames so far are dropped, so the B32 and B0 sent by the stop are what the wait below
    // sees.
    m_board->frames.clear();
    QTest::mouseClick(ui->tbStopRunOut, Qt::LeftButton);
    QVERIFY(!ui->tbTestRnOut->isChecked());
    QVERIFY(!open("vacuumPanel"));
    QVERIFY(ui->tbIndex->isEnabled());
    QVERIFY(ui->tbBrake->isEnabled());
    QVERIFY(!ui->tbIndex->isChecked());
    QTRY_COMPARE_WITH_TIMEOUT(m_board->outputs(), (QList<QByteArray>{"B32", "B0"}), kWaitMs);
}

void TestCommands::vacuumPictures_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("file");
    // States 0 to 2 map to the three pictures; state 3 has none and must clear the label.
    QTest::newRow("rotate") << 0 << ":/img/SpindleRotation.png";
    QTest::newRow("no vacuum") << 1 << ":/img/SpindleNo.png";
    QTest::newRow("ok") << 2 << ":/img/SpindleOk.png";
    QTest::newRow("unknown") << 3 << "";
}

void TestCommands::vacuumPictures()
{
    QFETCH(int, state);
    QFETCH(QString, file);
    build();
    // The label first shows state 2's picture, so a null pixmap afterwards proves that state 3
    // cleared it rather than never setting it.
    m_w->setVacuumImage(2);
    emit m_w->axisLink()->sigVacuumImg(state);
    const QPixmap shown = ui->SpindleOK->pixmap(Qt::ReturnByValue);
    if (file.isEmpty()) {
        QVERIFY(shown.isNull());
    } else {
        QVERIFY(!shown.isNull());
        // The expected file takes the label's way (a pixmap): converting both
        // back from premultiplied pixels gives results that differ per CPU.
        QCOMPARE(shown.toImage(), QPixmap(file).toImage());
    }
}

void TestCommands::radiusDiameter_data()
{
    QTest::addColumn<bool>("isMM");
    QTest::addColumn<bool>("diameter");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // Worked: a radius of 10.000 doubles to 20.000, and a diameter of 20.000 halves to 10.000. "
    // 1.25 " is trimmed and doubled to 2.500, and an inch value is shown with four decimals,
    // 1.0000. Empty or blank text stays as it was.
    QTest::newRow("to diameter") << true << true << "10.000" << "20.000";
    QTest::newRow("to radius") << true << false << "20.000" << "10.000";
    QTest::newRow("spaces around") << true << true << " 1.25 " << "2.500";
    QTest::newRow("inch to diameter") << false << true << "0.5" << "1.0000";
    QTest::newRow("empty field") << true << true << "" << "";
    QTest::newRow("blank field") << true << false << "   " << "   ";
}

void TestCommands::radiusDiameter()
{
    QFETCH(bool, isMM);
    QFETCH(bool, diameter);
    QFETCH(QString, before);
    QFETCH(QString, after);
    // isRadius is set to the row's diameter flag, so the button starts opposite to the target and
    // setChecked always toggles it.
    build({{"/Machine/isMM", isMM}, {"/Machine/isRadius", diameter}});
    QCOMPARE(ui->tbRadDia->isChecked(), !diameter);
    ui->leXLabel->setText(before);
    ui->tbRadDia->setChecked(diameter);
    QCOMPARE(ui->leXLabel->text(), after);
    // The machine's mode and the label panel's own radius/diameter button both follow the main
    // button.
    QCOMPARE(CurrentMachine.isRadius, !diameter);
    QCOMPARE(ui->tbLblRadDia->isChecked(), diameter);
}

void TestCommands::radiusDiameterAndBack_data()
{
    QTest::addColumn<bool>("isMM");
    QTest::addColumn<QString>("diameter");
    // Worked: 10.001 halves to 5.0005. If the radius were held at three decimals, it would come
    // back as 10.000 or 10.002. The larger row and the inch row check the same at another
    // magnitude and at four decimals.
    QTest::newRow("10.001 mm") << true << "10.001";
    QTest::newRow("1499.999 mm") << true << "1499.999";
    QTest::newRow("12.3457 inch") << false << "12.3457";
}

void TestCommands::radiusDiameterAndBack()
{
    QFETCH(bool, isMM);
    QFETCH(QString, diameter);
    build({{"/Machine/isMM", isMM}, {"/Machine/isRadius", false}});
    ui->leXLabel->setText(diameter);
    // Diameter to radius, then back again.
    ui->tbRadDia->setChecked(false);
    ui->tbRadDia->setChecked(true);
    QCOMPARE(ui->leXLabel->text(), diameter);
}

// Reticles and camera function bar ----------------------------------------------------

void TestCommands::angleReticle_data()
{
    QTest::addColumn<int>("slider");
    QTest::addColumn<QString>("text");
    // The slider counts hundredths of a degree and the text shows the nearest 0.05: 2519 gives
    // 25.20, 2511 gives 25.10, and 2515 stays 25.15.
    QTest::newRow("2519") << 2519 << "25.20";
    QTest::newRow("2511") << 2511 << "25.10";
    QTest::newRow("2515") << 2515 << "25.15";
}

void TestCommands::angleReticle()
{
    QFETCH(int, slider);
    QFETCH(QString, text);
    build();
    CVideoDevice *cam = m_w->cameraDevice();
    ui->sbAngle->setValue(slider);
    QCOMPARE(ui->leAngleA->text(), text);
    // The camera's reticle takes the rounded text, while the slider keeps its own unrounded value.
    QCOMPARE(cam->angleReticle, text.toFloat());
    QCOMPARE(ui->sbAngle->value(), slider);   // the slider keeps its own value

    // Typed text is taken as it stands, 12.34 rather than a rounded 12.35, and moves the slider to
    // 1234.
    ui->leAngleA->setText("12.34");
    QCOMPARE(cam->angleReticle, 12.34f);
    QCOMPARE(ui->sbAngle->value(), 1234);
    QCOMPARE(ui->leAngleA->text(), QStringLiteral("12.34"));
    // tbInsertAngle resets the text, the reticle and the slider to zero.
    QTest::mouseClick(ui->tbInsertAngle, Qt::LeftButton);
    QCOMPARE(ui->leAngleA->text(), QStringLiteral("0"));
    QCOMPARE(cam->angleReticle, 0.0f);
    QCOMPARE(ui->sbAngle->value(), 0);
}

void TestCommands::circleReticle_data()
{
    QTest::addColumn<bool>("isMM");
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("reticle");
    QTest::addColumn<int>("slider");
    // Worked: 0.1234 in x 25.4 = 3.13436 mm, giving a slider value of 313 in hundredths of a
    // millimetre. 10 mm goes past the slider's end, so the slider stops at 350. 2.5 mm gives 250.
    QTest::newRow("inch entry") << false << "0.1234" << 3.13436f << 313;
    QTest::newRow("mm entry past the slider") << true << "10" << 10.0f << 350;
    QTest::newRow("mm entry") << true << "2.5" << 2.5f << 250;
}

void TestCommands::circleReticle()
{
    QFETCH(bool, isMM);
    QFETCH(QString, text);
    QFETCH(float, reticle);
    QFETCH(int, slider);
    build({{"/Machine/isMM", isMM}});
    CVideoDevice *cam = m_w->cameraDevice();
    ui->leCircleR->setText(text);
    // Compared within 1e-5, because the inch conversion is done in float.
    QVERIFY(std::fabs(cam->circleReticle - reticle) < 1e-5f);
    QCOMPARE(ui->sbCircle->value(), slider);
    QCOMPARE(ui->leCircleR->text(), text);   // the entry keeps what was typed

    ui->sbCircle->setValue(100);
    // Slider 100 is 1.00 mm, shown in inches as 1 / 25.4 = 0.03937.
    QCOMPARE(ui->leCircleR->text(), isMM ? QStringLiteral("1.00") : QStringLiteral("0.03937"));
    QCOMPARE(cam->circleReticle, 1.0f);
    QTest::mouseClick(ui->tbInsertRadius, Qt::LeftButton);
    QCOMPARE(ui->leCircleR->text(), QStringLiteral("0"));
    QCOMPARE(cam->circleReticle, 0.0f);
    QCOMPARE(ui->sbCircle->value(), 0);
}

void TestCommands::cameraBar_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<int>("geometry");
    QTest::addColumn<bool>("search");
    QTest::addColumn<bool>("autoAngle");
    QTest::addColumn<bool>("autoCircle");
    // geometry 1 is the angle search and 2 the circle search; both also start the camera's
    // Geometry search. The reticle and manual buttons open their panels without a search, and exit
    // opens nothing.
    QTest::newRow("auto angle") << "tbCamAngle" << "getAngle" << 1 << true << true << false;
    QTest::newRow("auto circle") << "tbCamRadius" << "getCircle" << 2 << true << false << true;
    QTest::newRow("angle reticle") << "tbCamAngleReticle" << "setAngle" << 0 << false << false << false;
    QTest::newRow("circle reticle") << "tbCamRadiusReticle" << "setCircle" << 0 << false << false << false;
    QTest::newRow("two points") << "tbCamAngle2Point" << "setPoint2P" << 0 << false << false << false;
    QTest::newRow("five points") << "tbCamRadius5Point" << "getCircle5P" << 0 << false << false << false;
    QTest::newRow("exit") << "tbExitCamera" << "" << 0 << false << false << false;
}

void TestCommands::cameraBar()
{
    QFETCH(QString, button);
    QFETCH(QString, panel);
    QFETCH(int, geometry);
    QFETCH(bool, search);
    QFETCH(bool, autoAngle);
    QFETCH(bool, autoCircle);
    build();
    CVideoDevice *cam = m_w->cameraDevice();
    // The camera flags and these widgets are set away from what the buttons must leave, so each
    // reset can be seen.
    cam->Geometry = cam->autoAngle = cam->autoCircle = false;
    ui->pbAlternativeAngle->setCheckable(true);
    ui->pbAlternativeAngle->setChecked(true);
    ui->lbl2p->setText("2/2");
    ui->lbl5p->setText("4/5");
    ui->tbOkSetPoint2P->setEnabled(true);
    ui->tbOkSetPoint5P->setEnabled(true);
    ui->tbCamera->setChecked(true);
    QVERIFY(open("cameraPanel"));
    QTest::mouseClick(m_w->findChild<QPushButton *>(button), Qt::LeftButton);
    QVERIFY(!ui->tbCamera->isChecked());
    QVERIFY(!open("cameraPanel"));
    // Of the camera panels, exactly the row's panel must be open; for exit, none is.
    for (const char *id : {"setColor", "setAngle", "getAngle", "setPoint2P", "setCircle", "getCircle", "getCircle5P"})
        QCOMPARE(open(id), panel == id);
    QCOMPARE(geometryActive, geometry);
    QCOMPARE(cam->Geometry, search);
    QCOMPARE(cam->autoAngle, autoAngle);
    QCOMPARE(cam->autoCircle, autoCircle);
    // The auto-angle button unchecks the alternative-angle choice. The manual buttons restart
    // their point counts and disable OK.
    if (button == "tbCamAngle")
        QVERIFY(!ui->pbAlternativeAngle->isChecked());
    if (button == "tbCamAngle2Point") {
        QCOMPARE(ui->lbl2p->text(), QStringLiteral("0/2"));
        QVERIFY(!ui->tbOkSetPoint2P->isEnabled());
    }
    if (button == "tbCamRadius5Point") {
        QCOMPARE(ui->lbl5p->text(), QStringLiteral("0/5"));
        QVERIFY(!ui->tbOkSetPoint5P->isEnabled());
    }
    if (search) {
        // Opening the bar again ends the automatic measure and its search.
        ui->tbCamera->setChecked(true);
        QCOMPARE(geometryActive, 0);
        QVERIFY(!cam->Geometry);
        // geometryActive and Geometry drop at once, but the panel closes only after the search
        // ends, so QTRY waits for it.
        QTRY_VERIFY(!open(qPrintable(panel)));
    }
}

void TestCommands::reticleType()
{
    // angularHead puts the rotation frame into the window. The window is shown because the test
    // checks isVisible on the frame.
    build({{"/Machine/angularHead", true}});
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    CVideoDevice *cam = m_w->cameraDevice();
    const QList<QPushButton *> tools{ui->tbCamAngleReticle, ui->tbCamAngle2Point, ui->tbCamRadiusReticle,
                                     ui->tbCamRadius5Point};
    // With the edge reticle on, the manual reticle and point tools are disabled and the rotation
    // frame is shown.
    QTest::mouseClick(ui->tbAutocoll, Qt::LeftButton);
    QVERIFY(cam->measureLines);
    QVERIFY(!cam->isFrozen());
    for (QPushButton *b : tools)
        QVERIFY(!b->isEnabled());
    QVERIFY(ui->frmRotated->isVisible());

    // Freezing keeps the edge measure and the frame.
    QTest::mouseClick(ui->pbFreeze, Qt::LeftButton);
    QVERIFY(cam->isFrozen());
    QVERIFY(cam->measureLines);
    QVERIFY(ui->frmRotated->isVisible());

    // The fixed cross unfreezes the camera, stops the edge measure, enables the tools again and
    // hides the frame.
    QTest::mouseClick(ui->tbRetFix, Qt::LeftButton);
    QVERIFY(!cam->isFrozen());
    QVERIFY(!cam->measureLines);
    for (QPushButton *b : tools)
        QVERIFY(b->isEnabled());
    QVERIFY(!ui->frmRotated->isVisible());

    // In inspection mode the rotation frame stays hidden whatever the reticle.
    ui->tbInspection->setChecked(true);
    QTest::mouseClick(ui->tbAutocoll, Qt::LeftButton);
    QVERIFY(!ui->frmRotated->isVisible());
    ui->tbInspection->setChecked(false);
    QVERIFY(ui->frmRotated->isVisible());
}

void TestCommands::startsWithoutRotationControl()
{
    // The start machine is the default one: nothing selected after construction.
    build({{"/Machine/angularHead", true}});
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    QVERIFY(ui->tbRetFix->isChecked());
    QVERIFY(!ui->frmRotated->isVisible());
    QTest::mouseClick(ui->tbAutocoll, Qt::LeftButton);
    QVERIFY(ui->frmRotated->isVisible());
}

void TestCommands::machineChangeResetsReticle()
{
    // LATHE 1 is built and selected, so the switch below goes from a named machine to the default
    // one.
    build({{"/Machine/angularHead", true}}, "LATHE 1");
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    CVideoDevice *cam = m_w->cameraDevice();
    // At start the fixed cross: no edge lines measured, no rotation control.
    QVERIFY(ui->tbRetFix->isChecked());
    QVERIFY(!cam->measureLines);
    QVERIFY(!ui->frmRotated->isVisible());
    // Freeze turns the edge measure on by itself, without tbAutocoll, and shows the frame.
    QTest::mouseClick(ui->pbFreeze, Qt::LeftButton);
    QVERIFY(cam->measureLines);
    QVERIFY(cam->isFrozen());
    QVERIFY(ui->frmRotated->isVisible());
    // Another machine goes back to the fixed cross, the freeze released.
    m_w->selectMachine("*DEFAULT MACHINE*");
    QCOMPARE(CurrentMachine.name, QString("*DEFAULT MACHINE*"));
    QVERIFY(ui->tbRetFix->isChecked());
    QVERIFY(!cam->measureLines);
    QVERIFY(!cam->isFrozen());
    QVERIFY(ui->tbCamAngleReticle->isEnabled());
    QVERIFY(!ui->frmRotated->isVisible());
}

// Found geometry ----------------------------------------------------------------------

void TestCommands::foundLines_data()
{
    QTest::addColumn<QVector<sLineParam>>("lines");
    QTest::addColumn<bool>("alternative");
    QTest::addColumn<QString>("angle");
    QTest::addColumn<QString>("crossing");   // "axis": the link's intersection, "keep": unchanged
    using V = QVector<sLineParam>;
    // Rows by m: a single line of 1 reads -45.00, or 135.00 on the alternative side. Lines of 1
    // and -1 meet at 90.00, and a reference line of 1 against 0 gives 45.00. Three lines give only
    // the "A " prefix and leave the crossing label alone.
    QTest::newRow("no line") << V{} << false << "" << "";
    QTest::newRow("one line") << V{line(1)} << false << "A -45.00" << "";
    QTest::newRow("one line, other side") << V{line(1)} << true << "A 135.00" << "";
    QTest::newRow("two lines") << V{line(1), line(-1)} << false << "A 90.00" << "axis";
    QTest::newRow("reference line") << V{line(0), line(1, true)} << false << "A 45.00" << "reference";
    QTest::newRow("three lines") << V{line(0), line(1), line(2)} << false << "A " << "keep";
}

void TestCommands::foundLines()
{
    QFETCH(QVector<sLineParam>, lines);
    QFETCH(bool, alternative);
    QFETCH(QString, angle);
    QFETCH(QString, crossing);
    build();
    cAxisInterface *link = m_w->axisLink();
    // Lines seen while the automatic angle is not shown clear everything.
    ui->lblAngleAuto->setText("old");
    // autoAngleText is the link's copy of the shown angle. Lines that arrive while getAngle is
    // closed must clear both.
    link->autoAngleText = "A 1.00";
    m_w->slotFoundLines({line(1)});
    QVERIFY(ui->lblAngleAuto->text().isEmpty());
    QVERIFY(link->autoAngleText.isEmpty());

    ui->tbCamera->setChecked(true);
    QTest::mouseClick(ui->tbCamAngle, Qt::LeftButton);
    QVERIFY(open("getAngle"));
    // pbAlternativeAngle picks the other side of a single line.
    ui->pbAlternativeAngle->setCheckable(true);
    ui->pbAlternativeAngle->setChecked(alternative);
    // "previous" shows whether the crossing label was written.
    ui->lblAngleInt->setText("previous");
    m_w->slotFoundLines(lines);
    QCOMPARE(ui->lblAngleAuto->text(), angle);
    QCOMPARE(link->autoAngleText, angle);
    if (crossing == "axis")
        QCOMPARE(ui->lblAngleInt->text(),
                 QString("PX %1 PZ %2").arg(link->getIntersectionX(), link->getIntersectionZ()));
    else if (crossing == "reference")
        QCOMPARE(ui->lblAngleInt->text(), QString("PX 0 PZ %1").arg(link->getIntersectionZ()));
    else if (crossing == "keep")
        QCOMPARE(ui->lblAngleInt->text(), QStringLiteral("previous"));
    else
        QCOMPARE(ui->lblAngleInt->text(), crossing);
    QString text;
    // hasAutoAngle reports an angle only when the text holds more than the "A " prefix.
    QCOMPARE(link->hasAutoAngle(text), angle.size() > 2);
}

void TestCommands::foundCircle()
{
    build();
    CVideoDevice *cam = m_w->cameraDevice();
    // autoCircle is on while getCircle is closed. A found circle must turn it off and leave no
    // radius.
    cam->autoCircle = true;
    m_w->slotFoundCircle(QPoint(10, 20), 150);
    QVERIFY(!cam->autoCircle);
    QCOMPARE(m_w->cameraPanel()->circleR, 0);

    ui->tbCamera->setChecked(true);
    QTest::mouseClick(ui->tbCamRadius, Qt::LeftButton);
    QVERIFY(open("getCircle"));
    m_w->slotFoundCircle(QPoint(10, 20), 150);
    QVERIFY(cam->autoCircle);
    QCOMPARE(m_w->cameraPanel()->circleX, 10);
    QCOMPARE(m_w->cameraPanel()->circleY, 20);
    QCOMPARE(m_w->cameraPanel()->circleR, 150);
    // Worked: 150 pixels at build's calibration of 0.01 read as R 1.500.
    QCOMPARE(ui->lblRadAuto->text(), QStringLiteral("R 1.500"));
    QCOMPARE(ui->lblRadCenter->text(), QString("CX %1 CZ %2").arg(m_w->axisLink()->getCircleCenterX(),
                                                                   m_w->axisLink()->getCircleCenterZ()));
    // The point -999999, -999999 with radius 0 is the not-found mark: it turns the auto circle off
    // and clears both labels.
    m_w->slotFoundCircle(QPoint(-999999, -999999), 0);
    QVERIFY(!cam->autoCircle);
    QVERIFY(ui->lblRadAuto->text().isEmpty());
    QVERIFY(ui->lblRadCenter->text().isEmpty());
    QCOMPARE(m_w->cameraPanel()->circleR, 0);
}

void TestCommands::rotation()
{
    build({{"/Machine/angularHead", true}});
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    CVideoDevice *cam = m_w->cameraDevice();
    QTest::mouseClick(ui->tbAutocoll, Qt::LeftButton);
    // The spin box stays hidden until tbRotated is checked; the frame's style then carries
    // 116,200.
    QVERIFY(!ui->sbRotateMeasLine->isVisible());
    ui->tbRotated->setCheckable(true);
    ui->tbRotated->setChecked(true);
    QVERIFY(ui->sbRotateMeasLine->isVisible());
    QVERIFY(ui->pbSetRotatedAngle->isVisible());
    QVERIFY(ui->frmRotated->styleSheet().contains("116,200"));

    // The take-over button first opens the automatic angle...
    QTest::mouseClick(ui->pbSetRotatedAngle, Qt::LeftButton);
    QVERIFY(open("getAngle"));
    // geometryActive 1 and the camera flags show that the angle search started, not the circle
    // one.
    QCOMPARE(geometryActive, 1);
    QVERIFY(cam->Geometry && cam->autoAngle && !cam->autoCircle);
    // ... where two lines are turned by a quarter while the rotation is on.
    m_w->slotFoundLines({line(1), line(500)});
    QCOMPARE(ui->lblAngleAuto->text(), QStringLiteral("A 45.00"));
    // ... and then takes the angle found.
    QTest::mouseClick(ui->pbSetRotatedAngle, Qt::LeftButton);
    // The second press takes 45 into the spin box and the camera, and turns camera rotation on.
    QCOMPARE(ui->sbRotateMeasLine->value(), 45.0);
    QCOMPARE(cam->cameraAngle, 45.0f);
    QVERIFY(cam->rotation);

    // Unchecking hides the spin box and resets the angle to 0, in the camera too.
    ui->tbRotated->setChecked(false);
    QVERIFY(!ui->sbRotateMeasLine->isVisible());
    QCOMPARE(ui->sbRotateMeasLine->value(), 0.0);
    QCOMPARE(cam->cameraAngle, 0.0f);
    QVERIFY(!cam->rotation);
    QVERIFY(ui->frmRotated->styleSheet().contains("116,0)"));
}

void TestCommands::pickedPoints_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<bool>("diameterMode");
    QTest::addColumn<bool>("isDiameter");
    QTest::addColumn<QStringList>("fields");   // X, Z, radius of the panel afterwards
    // A picked point of 12.5, -3.25 goes to X and Z, with X doubled on the label panel in diameter
    // mode. A diameter pick goes to the radius field as 12.500 in every mode. With no panel open,
    // nothing is written.
    QTest::newRow("label panel point") << "labelPrint" << false << false << QStringList{"12.500", "-3.250", ""};
    QTest::newRow("label panel point, diameter") << "labelPrint" << true << false << QStringList{"25.000", "-3.250", ""};
    QTest::newRow("label panel diameter") << "labelPrint" << false << true << QStringList{"", "", "12.500"};
    // Between two picked corners: a length, never doubled.
    QTest::newRow("label panel diameter, diameter mode") << "labelPrint" << true << true << QStringList{"", "", "12.500"};
    QTest::newRow("tool editor point") << "toolset" << false << false << QStringList{"12.500", "-3.250", ""};
    QTest::newRow("tool editor diameter") << "toolset" << false << true << QStringList{"", "", "12.500"};
    QTest::newRow("neither") << "" << false << false << QStringList{"", "", ""};
}

void TestCommands::pickedPoints()
{
    QFETCH(QString, panel);
    QFETCH(bool, diameterMode);
    QFETCH(bool, isDiameter);
    QFETCH(QStringList, fields);
    build({{"/Machine/isRadius", !diameterMode}});
    // Corners lie at positions the board gave.
    feedPosition(0, 0);
    // The tool editor's fields are found by object name, and all three must exist.
    QLineEdit *tx = m_w->toolsetPanel()->findChild<QLineEdit *>("leX");
    QLineEdit *tz = m_w->toolsetPanel()->findChild<QLineEdit *>("leZ");
    QLineEdit *tr = m_w->toolsetPanel()->findChild<QLineEdit *>("leCr");
    QVERIFY(tx && tz && tr);
    // All six fields start empty, so any write shows and a stale value cannot match.
    for (QLineEdit *e : {tx, tz, tr, ui->leXLabel, ui->leZLabel, ui->leRadLabel})
        e->clear();
    if (panel.isEmpty())
        m_w->panels().setStatus("labelPrint", false);
    else
        m_w->panels().setStatus(panel, true);
    // setRotatedValues is emitted as the camera panel would emit it after a pick.
    emit m_w->cameraPanel()->setRotatedValues(QPointF(12.5, -3.25), isDiameter);
    const QStringList label{ui->leXLabel->text(), ui->leZLabel->text(), ui->leRadLabel->text()};
    const QStringList table{tx->text(), tz->text(), tr->text()};
    const QStringList empty{"", "", ""};
    QCOMPARE(label, panel == "labelPrint" ? fields : empty);
    QCOMPARE(table, panel == "toolset" ? fields : empty);
}

// Every road of a measured X into a tool (the editor's X button, a picked
// corner) asks the same questions and puts the X in the mode the machine
// stores tools in, whichever mode the display shows.
void TestCommands::measuredXRoads_data()
{
    QTest::addColumn<bool>("corner");
    QTest::addColumn<bool>("radiusStored");
    QTest::addColumn<bool>("diameterShown");
    QTest::addColumn<bool>("tolerance"); // 10 +/- 0.01 against a radius of 12.5
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("x");      // the field and the stored X afterwards
    // The two question texts: the modes one appears when the display mode differs from the stored
    // mode, the tolerance one when the X falls outside the tolerance.
    const QString modes = "Current radius/diameter mode different from machine setting\nSave anyway?";
    const QString beyond = "Measure out of tolerance, overwrite?";
    const int yes = QMessageBox::Yes;
    const int no = QMessageBox::No;
    // Worked: with radius stored the tool takes 12.500, with diameter stored it is doubled to
    // 25.000, and a No keeps the tool's 10.000.
    for (const bool corner : {false, true}) {
        const QString road = corner ? "corner: " : "X button: ";
        // row prefixes each name with its road, so both roads share the seven cases.
        auto row = [&](const char *name) { return &QTest::newRow(qPrintable(road + name)); };
        *row("radius stored, radius shown") << corner << true << false << false << yes << "" << "12.500";
        *row("radius stored, diameter shown") << corner << true << true << false << yes << modes << "12.500";
        *row("diameter stored, radius shown") << corner << false << false << false << yes << modes << "25.000";
        *row("diameter stored, diameter shown") << corner << false << true << false << yes << "" << "25.000";
        *row("modes declined") << corner << true << true << false << no << modes << "10.000";
        *row("beyond the tolerance, kept") << corner << true << false << true << no << beyond << "10.000";
        *row("beyond the tolerance, overwritten") << corner << true << false << true << yes << beyond << "12.500";
    }
}

void TestCommands::measuredXRoads()
{
    QFETCH(bool, corner);
    QFETCH(bool, radiusStored);
    QFETCH(bool, diameterShown);
    QFETCH(bool, tolerance);
    QFETCH(int, answer);
    QFETCH(QString, box);
    QFETCH(QString, x);
    // The machine LATHE is built with the row's stored mode, radius when radiusStored is set.
    build({}, "LATHE", false, radiusStored);
    // Table T1 holds tool 1, whose X the editor opens with as 10.000.
    ToolingDb::addTool(ToolingDb::addTable(m_w->currentMachine(), "T1"), 1, 10, 1);
    // Where the row asks for it, the display mode is then switched away from the stored one.
    ui->tbRadDia->setChecked(diameterShown);
    QCOMPARE(CurrentMachine.isRadius, !diameterShown);
    ui->tbSetList->click();
    m_w->setListPanel()->findChild<QPushButton *>("tbEdit")->click();
    cToolset *editor = m_w->toolsetPanel();
    QVERIFY(m_w->panels().isEnlarged("toolset"));
    QLineEdit *leX = editor->findChild<QLineEdit *>("leX");
    QCOMPARE(leX->text(), QString("10.000"));
    // A tolerance of 10 +/- 0.01 puts 12.5 far outside, which raises the tolerance question.
    if (tolerance) {
        editor->findChild<QLineEdit *>("leXTh")->setText("10");
        editor->findChild<QLineEdit *>("leXTolPlus")->setText("0.01");
        editor->findChild<QLineEdit *>("leXTolMinus")->setText("0.01");
    }
    // A radius of 12.5 mm on the axis (the machine's X reference is 1 mm)
    // and in the picture.
    feedPosition(11.5, -3.25);
    m_boxes.clear();
    // A single answer is queued, for the row's one box.
    m_answers = {QMessageBox::StandardButton(answer)};
    if (corner)
        emit m_w->cameraPanel()->setRotatedValues(QPointF(12.5, -3.25), false);
    else
        editor->findChild<QPushButton *>("tbSaveXset")->click();
    QStringList boxes;
    for (const auto &b : m_boxes)
        boxes << b.text;
    QCOMPARE(boxes, box.isEmpty() ? QStringList() : QStringList(box));
    QCOMPARE(leX->text(), x);
    // Leaving the editor writes the tool, so the stored X can then be read from the tools table.
    editor->findChild<QPushButton *>("tbExitTool")->click();
    QCOMPARE(ToolingDb::probe("SELECT x FROM tools WHERE t=1").toDouble(), x.toDouble());
}

// A menu entry without a point hands over the panel's no-point mark: no
// field of the label panel or the tool editor takes it.
void TestCommands::noPointWritesNothing_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<bool>("isDiameter");
    // Each panel is paired with both pick kinds. The fields hold 1.000, so any write would change
    // them.
    QTest::newRow("label panel point") << "labelPrint" << false;
    QTest::newRow("label panel diameter") << "labelPrint" << true;
    QTest::newRow("tool editor point") << "toolset" << false;
    QTest::newRow("tool editor diameter") << "toolset" << true;
}

void TestCommands::noPointWritesNothing()
{
    QFETCH(QString, panel);
    QFETCH(bool, isDiameter);
    build();
    QLineEdit *tx = m_w->toolsetPanel()->findChild<QLineEdit *>("leX");
    QLineEdit *tz = m_w->toolsetPanel()->findChild<QLineEdit *>("leZ");
    QLineEdit *tr = m_w->toolsetPanel()->findChild<QLineEdit *>("leCr");
    QVERIFY(tx && tz && tr);
    const QList<QLineEdit *> fields{tx, tz, tr, ui->leXLabel, ui->leZLabel, ui->leRadLabel};
    for (QLineEdit *e : fields)
        e->setText("1.000");
    m_w->panels().setStatus(panel, true);
    // -999999, -999999 is the same no-point mark that foundCircle uses.
    emit m_w->cameraPanel()->setRotatedValues(QPointF(-999999, -999999), isDiameter);
    QStringList texts, before;
    for (QLineEdit *e : fields) {
        texts << e->text();
        before << "1.000";
    }
    QCOMPARE(texts, before);
}

// Manual measures ---------------------------------------------------------------------

void TestCommands::manualTwoPoints()
{
    build();
    ui->tbCamera->setChecked(true);
    QTest::mouseClick(ui->tbCamAngle2Point, Qt::LeftButton);
    QVERIFY(open("setPoint2P"));
    // OK stays disabled until two points give an angle.
    QVERIFY(!ui->tbOkSetPoint2P->isEnabled());

    // The corners (10, 0) and (0, 10) mm give the 45.00 shown below.
    feedPosition(10, 0);
    QTest::mouseClick(ui->tbGetPoint2PReticle, Qt::LeftButton);
    QCOMPARE(ui->lbl2p->text(), QStringLiteral("1/2"));
    QVERIFY(!ui->tbOkSetPoint2P->isEnabled());
    feedPosition(0, 10);
    QTest::mouseClick(ui->tbGetPoint2PReticle, Qt::LeftButton);
    QCOMPARE(ui->lbl2p->text(), QStringLiteral("2/2"));
    QCOMPARE(ui->lblAngleDistance->text(), QStringLiteral("45.00"));
    QVERIFY(ui->tbOkSetPoint2P->isEnabled());

    // The label panel is open: the angle goes there, the manual panel stays.
    QTest::mouseClick(ui->tbOkSetPoint2P, Qt::LeftButton);
    QCOMPARE(ui->leAngleLabel->text(), QStringLiteral("45.00"));
    QVERIFY(open("setPoint2P"));

    // Third press only clears; the fourth takes the first point again.
    QTest::mouseClick(ui->tbGetPoint2PReticle, Qt::LeftButton);
    QCOMPARE(ui->lbl2p->text(), QStringLiteral("0/2"));
    QVERIFY(ui->lblAngleDistance->text().isEmpty());
    QVERIFY(!ui->tbOkSetPoint2P->isEnabled());
    QTest::mouseClick(ui->tbGetPoint2PReticle, Qt::LeftButton);
    QCOMPARE(ui->lbl2p->text(), QStringLiteral("1/2"));

    // Both points in one place give no direction: nothing to confirm.
    QTest::mouseClick(ui->tbGetPoint2PReticle, Qt::LeftButton);
    QCOMPARE(ui->lbl2p->text(), QStringLiteral("2/2"));
    QVERIFY(ui->lblAngleDistance->text().isEmpty());
    QVERIFY(!ui->tbOkSetPoint2P->isEnabled());

    // The tool editor takes the angle when it is the open panel.
    QTest::mouseClick(ui->tbGetPoint2PReticle, Qt::LeftButton);
    // The press before this one cleared the pair, so (10, 5) and (0, 5) become points one and two:
    // a line parallel to X.
    feedPosition(10, 5);
    QTest::mouseClick(ui->tbGetPoint2PReticle, Qt::LeftButton);
    feedPosition(0, 5);
    QTest::mouseClick(ui->tbGetPoint2PReticle, Qt::LeftButton);
    QVERIFY(ui->tbOkSetPoint2P->isEnabled());
    // Opening the tool editor closes the label panel, so OK writes the editor's angle field
    // instead.
    m_w->panels().setStatus("toolset", true);
    QVERIFY(!open("labelPrint"));
    ui->leAngleLabel->clear();
    QTest::mouseClick(ui->tbOkSetPoint2P, Qt::LeftButton);
    QCOMPARE(m_w->toolsetPanel()->findChild<QLineEdit *>("leAngle")->text(), ui->lblAngleDistance->text());
    QVERIFY(ui->leAngleLabel->text().isEmpty());
}

void TestCommands::manualFivePoints_data()
{
    QTest::addColumn<bool>("diameterMode");
    QTest::addColumn<QList<QPointF>>("points");   // X radius, Z in mm
    QTest::addColumn<double>("radius");           // 0: no result
    // Five points on a circle of radius 5 around (20, 30), 22.5 degrees apart, from 0 to 90.
    QList<QPointF> arc;
    for (int i = 0; i < 5; ++i) {
        const double a = i * 22.5 * M_PI / 180.0;
        arc << QPointF(20 + 5 * std::cos(a), 30 + 5 * std::sin(a));
    }
    QTest::newRow("arc r5") << false << arc << 5.0;
    QTest::newRow("arc r5, diameter display") << true << arc << 5.0;
    // Points on one line, or all in one place, give no circle: no radius is shown and OK stays
    // disabled.
    QTest::newRow("straight edge") << false << QList<QPointF>{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}} << 0.0;
    QTest::newRow("one place") << false << QList<QPointF>{{4, 4}, {4, 4}, {4, 4}, {4, 4}, {4, 4}} << 0.0;
}

void TestCommands::manualFivePoints()
{
    QFETCH(bool, diameterMode);
    QFETCH(QList<QPointF>, points);
    QFETCH(double, radius);
    build({{"/Machine/isRadius", !diameterMode}});
    ui->tbCamera->setChecked(true);
    QTest::mouseClick(ui->tbCamRadius5Point, Qt::LeftButton);
    QVERIFY(open("getCircle5P"));
    for (int i = 0; i < points.size(); ++i) {
        feedPosition(points[i].x(), points[i].y());
        QTest::mouseClick(ui->tbGetPoint5PReticle, Qt::LeftButton);
        QCOMPARE(ui->lbl5p->text(), QString("%1/5").arg(i + 1));
        // OK is enabled only at the fifth point, and only when a circle was found.
        QCOMPARE(ui->tbOkSetPoint5P->isEnabled(), i == 4 && radius > 0);
    }
    if (radius > 0) {
        QVERIFY2(std::fabs(ui->lblRadValue5P->text().toDouble() - radius) <= 0.002, qPrintable(ui->lblRadValue5P->text()));
        QTest::mouseClick(ui->tbOkSetPoint5P, Qt::LeftButton);
        QCOMPARE(ui->leRadLabel->text(), ui->lblRadValue5P->text());
    } else {
        QVERIFY(ui->lblRadValue5P->text().isEmpty());
        // OK without a result writes nothing to the label panel.
        QTest::mouseClick(ui->tbOkSetPoint5P, Qt::LeftButton);
        QVERIFY(ui->leRadLabel->text().isEmpty());
    }
    // A sixth press starts over at 0/5.
    QTest::mouseClick(ui->tbGetPoint5PReticle, Qt::LeftButton);
    QCOMPARE(ui->lbl5p->text(), QStringLiteral("0/5"));
    QVERIFY(!ui->tbOkSetPoint5P->isEnabled());
}

// Inspection mode -----------------------------------------------------------------------

void TestCommands::inspection()
{
    // forceBlack 200 and forceWhite 100 are the two ends of the grey table, which
    // CameraPalettes::grey builds from the same numbers.
    build({{"/camera/forceBlack", 200}, {"/camera/forceWhite", 100}});
    CVideoDevice *cam = m_w->cameraDevice();
    const QVector<uint> grey = CameraPalettes::grey(200, 100);
    // The frames are shown through the table in use.
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    // The camera must be running, because the tables are checked on captured frames.
    QTRY_VERIFY_WITH_TIMEOUT(cam->isRunning(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(cam->GetRGB(0).colorTable(), grey, kWaitMs);
    QVERIFY(!ui->tbInspectionColor->isEnabled());

    // tbDgt switches the shown frames to the threshold table.
    ui->tbDgt->setCheckable(true);
    ui->tbDgt->setChecked(true);
    QTRY_COMPARE_WITH_TIMEOUT(cam->GetRGB(0).colorTable(), CameraPalettes::threshold(), kWaitMs);

    ui->tbInspection->setCheckable(true);
    ui->tbInspection->setChecked(true);
    QVERIFY(open("inspectionLight"));
    QVERIFY(ui->tbInspectionColor->isEnabled());
    // Inspection switches the sensor to set 1 and the view back to grey; the threshold, angle and
    // circle buttons are disabled there.
    QCOMPARE(int(cam->sensorMode), 1);
    QTRY_COMPARE_WITH_TIMEOUT(cam->GetRGB(0).colorTable(), grey, kWaitMs);
    for (QPushButton *b : {ui->tbDgt, ui->tbCamAngle, ui->tbCamRadius})
        QVERIFY(!b->isEnabled());

    QTest::mouseClick(ui->tbInspectionColor, Qt::LeftButton);
    QVERIFY(open("setColor"));
    QTest::mouseClick(ui->tbColorCyan, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(cam->GetRGB(0).colorTable(), CameraPalettes::inspection(CameraPalettes::Cyan), kWaitMs);
    QTest::mouseClick(ui->tbColorYellow, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(cam->GetRGB(0).colorTable(), CameraPalettes::inspection(CameraPalettes::Yellow), kWaitMs);

    // Worked: the light factor is 1 at 0 and 0.50196 at 127, both matching 1 - value/255 (1 -
    // 127/255 = 128/255).
    ui->sbLight->setValue(200);
    ui->sbLight->setValue(127);
    QVERIFY(std::fabs(cam->sensorSets[1].factor - 0.50196f) < 1e-5f);
    ui->sbLight->setValue(0);
    QCOMPARE(cam->sensorSets[1].factor, 1.0f);

    // Leaving: the threshold view chosen before is back.
    ui->tbInspection->setChecked(false);
    QVERIFY(!open("inspectionLight"));
    QCOMPARE(int(cam->sensorMode), 0);
    QTRY_COMPARE_WITH_TIMEOUT(cam->GetRGB(0).colorTable(), CameraPalettes::threshold(), kWaitMs);
    QVERIFY(!ui->tbInspectionColor->isEnabled());
    for (QPushButton *b : {ui->tbDgt, ui->tbCamAngle, ui->tbCamRadius})
        QVERIFY(b->isEnabled());
    // Entering again keeps the last colour.
    ui->tbInspection->setChecked(true);
    QTRY_COMPARE_WITH_TIMEOUT(cam->GetRGB(0).colorTable(), CameraPalettes::inspection(CameraPalettes::Yellow), kWaitMs);
    ui->tbInspection->setChecked(false);
    // Leaving both modes returns the view to the grey table.
    ui->tbDgt->setChecked(false);
    QTRY_COMPARE_WITH_TIMEOUT(cam->GetRGB(0).colorTable(), grey, kWaitMs);
}

// Screenshots of each panel ---------------------------------------------------------------

void TestCommands::screenshots()
{
    build({{"/Machine/angularHead", true}, {"/Machine/hasCAxis", true}});
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    // This machine has a C axis, so the fed line carries C900.
    feed("x12345 z-6789 I0 O0 C900\r");
    AnimatedWidgets &p = m_w->panels();

    // Each set panel is opened by its type button, and opening the Z panel closes the X panel.
    QTest::mouseClick(ui->tbTypeX, Qt::LeftButton);
    ui->leSetX->setText("50.000");
    saveScreenshot(m_w.get(), "commands-setX");
    QTest::mouseClick(ui->tbTypeZ, Qt::LeftButton);
    QVERIFY(!open("setX"));
    ui->leSetZ->setText("120.5");
    saveScreenshot(m_w.get(), "commands-setZ");
    QTest::mouseClick(ui->tbTypeC, Qt::LeftButton);
    ui->leSetC->setText("90");
    saveScreenshot(m_w.get(), "commands-setC");
    // Only setC is closed by its exit button.
    QTest::mouseClick(ui->tbExitSetC, Qt::LeftButton);

    m_w->slotGetReference(cMachine::Z, "40.000");
    QVERIFY(open("getReference"));
    saveScreenshot(m_w.get(), "commands-getReference");
    QTest::mouseClick(ui->tbExitGetReference, Qt::LeftButton);

    m_w->showAngularInput();
    saveScreenshot(m_w.get(), "commands-inputBox-angle");
    QTest::mouseClick(ui->tbExitInputBox, Qt::LeftButton);

    ui->tbTestRnOut->setCheckable(true);
    ui->tbTestRnOut->setChecked(true);
    saveScreenshot(m_w.get(), "commands-vacuumPanel");
    ui->tbTestRnOut->setChecked(false);

    ui->tbCamera->setChecked(true);
    saveScreenshot(m_w.get(), "commands-cameraBar");

    QTest::mouseClick(ui->tbCamAngleReticle, Qt::LeftButton);
    ui->sbAngle->setValue(2519);
    saveScreenshot(m_w.get(), "commands-setAngle");
    ui->tbCamera->setChecked(true);
    QTest::mouseClick(ui->tbCamRadiusReticle, Qt::LeftButton);
    ui->leCircleR->setText("1.25");
    saveScreenshot(m_w.get(), "commands-setCircle");
    ui->tbCamera->setChecked(true);
    QTest::mouseClick(ui->tbCamAngle, Qt::LeftButton);
    // Lines of 1 and -0.2 fill the angle panel with a result.
    m_w->slotFoundLines({line(1), line(-0.2f)});
    saveScreenshot(m_w.get(), "commands-getAngle");
    ui->tbCamera->setChecked(true);
    QTest::mouseClick(ui->tbCamRadius, Qt::LeftButton);
    m_w->slotFoundCircle(QPoint(300, 300), 150);
    saveScreenshot(m_w.get(), "commands-getCircle");
    ui->tbCamera->setChecked(true);
    QTest::mouseClick(ui->tbCamAngle2Point, Qt::LeftButton);
    // This machine has a C axis: its lines carry C or are not used.
    feed("x10000 z0 I0 O0 C900\r");
    // Two points, (10, 0) and (0, 10) mm, fill the two-point panel.
    QTest::mouseClick(ui->tbGetPoint2PReticle, Qt::LeftButton);
    feed("x0 z10000 I0 O0 C900\r");
    QTest::mouseClick(ui->tbGetPoint2PReticle, Qt::LeftButton);
    saveScreenshot(m_w.get(), "commands-setPoint2P");
    ui->tbCamera->setChecked(true);
    QTest::mouseClick(ui->tbCamRadius5Point, Qt::LeftButton);
    // One press leaves the five-point panel at 1/5.
    QTest::mouseClick(ui->tbGetPoint5PReticle, Qt::LeftButton);
    saveScreenshot(m_w.get(), "commands-getCircle5P");

    QTest::mouseClick(ui->tbAutocoll, Qt::LeftButton);
    ui->tbRotated->setCheckable(true);
    ui->tbRotated->setChecked(true);
    ui->sbRotateMeasLine->setValue(30);
    saveScreenshot(m_w.get(), "commands-rotation");

    // Inspection in magenta; inspectionLight and setColor must both stay open for the picture.
    ui->tbInspection->setChecked(true);
    QTest::mouseClick(ui->tbInspectionColor, Qt::LeftButton);
    QTest::mouseClick(ui->tbColorMagenta, Qt::LeftButton);
    QVERIFY(p.isEnlarged("setColor"));
    saveScreenshot(m_w.get(), "commands-inspection");
    QVERIFY(p.isEnlarged("inspectionLight"));
}

// Creates the application the window needs and runs the private slots in declaration order, each
// test between init and cleanup.
QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
