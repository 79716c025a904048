#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QToolBox>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

#include "axis/cAxisInterface.h"
#include "camera/VideoDevice.h"
#include "camera/VideoStandIn.h"
#include "machines/ConfigurationForm.h"
#include "machines/cconfiguration.h"
#include "shared/App.h"
#include "widgets/QMessageBoxKovra.h"
#include "shared/SharedStruct.h"
#include "support/FakeAxbBoard.h"
#include "support/MovingEdgeFrameSource.h"
#include "support/Screenshot.h"
#include "support/StorageFault.h"
#include "support/TestWorkDir.h"

using Edit = std::function<void(Ui_cConfiguration *)>;
// Lets data rows carry the form edits and the scripted answers as columns that QFETCH can read
// back.
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

// Stands where the main window stands: counts the relay and the refresh.
class Host : public QWidget
{
    Q_OBJECT
public:
    // Counts calls of activateMachineSettings; the save tests expect one per accepted save and
    // none otherwise.
    int refreshed = 0;
signals:
    // Spied with QSignalSpy to count the relays the dialog sends through its parent after a save.
    void sigUpdGui();
public slots:
    void activateMachineSettings() { ++refreshed; }
};

namespace {

const int kX0 = 100000; // micrometres
const int kZ0 = 50000;

// Item texts of a combo box in display order, so a whole list is compared at once; an empty box
// gives an empty list.
QStringList entries(QComboBox *c)
{
    QStringList l;
    for (int i = 0; i < c->count(); ++i)
        l << c->itemText(i);
    return l;
}

} // namespace

// Every test function runs between init and cleanup, one run per data row, so each row starts with
// its own work directory, settings, host, camera and box handler.
class TestConfiguration : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void closing_data();
    void closing();
    void saving_data();
    void saving();
    void anotherPanelsFile_data();
    void anotherPanelsFile();
    void saveFailure_data();
    void saveFailure();
    void refusedWrite_data();
    void refusedWrite();
    void machineOptions_data();
    void machineOptions();
    void sensorControls_data();
    void sensorControls();
    void languages_data();
    void languages();
    void customization();
    void unlistedCustomization_data();
    void unlistedCustomization();
    void wizard_data();
    void wizard();
    void wizardRetryAndCancel();
    void screenshots();

private:
    // Builds the dialog over the current camera and axis interface; the axis pointer is null
    // unless startRig ran first.
    void open();
    // Each call replaces the previous reader, so a pointer returned earlier is no longer valid.
    QSettings *file();
    // Adds the fake axis board and the axis interface that only the wizard tests need.
    void startRig();

    std::unique_ptr<TestWorkDir> m_wd;
    std::unique_ptr<Host> m_host;
    std::unique_ptr<FakeAxbBoard> m_board;
    std::unique_ptr<CVideoDevice> m_camera;
    std::shared_ptr<CVideoStandIn> m_standIn;
    std::unique_ptr<cAxisInterface> m_axis;
    std::unique_ptr<QSettings> m_file;
    // Goes null by itself when the dialog is destroyed, which is how the tests see that Exit
    // closed it.
    QPointer<cConfiguration> m_dlg;
    // Points into the dialog's form; valid only while m_dlg is alive.
    Ui_cConfiguration *ui = nullptr;
    // Every box raised, in order, including the prompts the wizard raises.
    QList<QMessageBoxKovra::Box> m_boxes;
    // Answers taken from the front, one per box; once the list is empty the handler picks Yes,
    // then Ok, then the box's default.
    QList<QMessageBox::StandardButton> m_answers;
    // At each box: the camera's region of interest, and whether the dialog was enabled.
    QList<QRect> m_roiAtBox;
    QList<bool> m_enabledAtBox;
    // The wizard's camera: micrometres of axis per pixel (0: the edge does not
    // follow that axis); a shift the scales do not see, used at one prompt;
    // the region at whose prompt the camera stops delivering.
    double m_cpx = 5, m_cpz = 4;
    // Shift in pixels per region name; taken out at that region's first prompt, so a retried
    // prompt sees the tool in place.
    QHash<QString, QPointF> m_slipAt;
    // Stopping capture at that prompt keeps the frame of the previous region.
    QString m_stallAt;
    // The region at whose prompt the board stops answering, or the camera delivering.
    QString m_silentAt;
    QString m_failAt;
    // Taken by the corner function and by the handler, which both touch m_slip.
    QMutex m_slipLock;
    // Extra pixel offset added to the drawn corner; zero except during one slipped prompt.
    QPointF m_slip;
};

void TestConfiguration::init()
{
    // A new directory per run, so no settings file carries over from an earlier row.
    m_wd = std::make_unique<TestWorkDir>();
    App::resetKovraSettings();
    // Default record, which rows then adjust before opening the dialog.
    MachineSettings = s_MachineSettings();
    // A saved language: the loader's default "English" (no file) would count as an edit.
    MachineSettings.Language = "English|none";
    isSuperUser = false;
    // Configuration-user level, which the screenshot test relies on to show every control; cleanup
    // clears both flags.
    isSuperConfigUser = true;
    m_host = std::make_unique<Host>();
    m_host->resize(1024, 768);
    // Corner pixel of the edge. At rest the counts are (100000, 50000) and the corner is (70, 70).
    // With m_cpx 5, X moved to 102600 gives 70 + 2600/5 = 590. With m_cpx -5, X at 97400 gives 70
    // + (-2600)/(-5) = 590 as well. A zero factor keeps that coordinate at 70 whatever the counts.
    auto corner = [this] {
        // Before startRig there is no board, and the rest counts stand in so frames still show the
        // edge at (70, 70).
        const QPoint c = m_board ? m_board->counts() : QPoint(kX0, kZ0);
        QMutexLocker lock(&m_slipLock);
        return QPointF(m_cpx ? 70 + (c.x() - kX0) / m_cpx : 70, m_cpz ? 70 + (c.y() - kZ0) / m_cpz : 70) + m_slip;
    };
    // The frame source asks corner for each frame, so the edge follows board counts and m_slip as
    // they change.
    m_standIn = std::make_shared<CVideoStandIn>(std::make_shared<MovingEdgeFrameSource>(corner));
    m_camera = std::make_unique<CVideoDevice>(m_wd->filePath("video0"), nullptr, m_standIn);
    // Replaces the modal boxes for the whole run: records the box, then returns a button without
    // waiting for a user.
    QMessageBoxKovra::setHandler([this](const QMessageBoxKovra::Box &box) {
        m_boxes << box;
        // The region of interest as it stands while the box is up, stored as a rectangle from its
        // two corners.
        m_roiAtBox << QRect(QPoint(m_camera->roi.x1, m_camera->roi.y1), QPoint(m_camera->roi.x2, m_camera->roi.y2));
        // False when the dialog is gone or disabled while its box is shown.
        m_enabledAtBox << (m_dlg && m_dlg->isEnabled());
        // The operator moves the tool into the region, then presses Ok.
        if (m_axis && box.text.startsWith("Probe ")) {
            // Fourth word of the prompt: "Probe X in LEFT region of interest" gives "LEFT".
            const QString region = box.text.section(' ', 3, 3);
            // RIGHT moves X by the counts of 520 pixels, 2600 with m_cpx 5, which puts the edge at
            // pixel 590; LEFT, TOP and BOTTOM keep X at rest.
            const int x = kX0 + (region == "RIGHT" ? int(520 * m_cpx) : 0);
            const int z = kZ0 + (region == "BOTTOM" ? int(520 * m_cpz) : 0);
            {
                QMutexLocker lock(&m_slipLock);
                // A region with no entry gives a null point, so no shift.
                m_slip = m_slipAt.take(region);
            }
            // A camera that stopped delivering keeps the previous region's result.
            const bool stalled = region == m_stallAt;
            // A non-stalled prompt restarts capture, in case an earlier prompt stopped it.
            stalled ? m_camera->StopCapture() : m_camera->StartCapture();
            m_board->setCounts(x, z);
            // Counts frames delivered after the move. The wait that follows stops once the axis
            // link reports the new counts in millimetres and, unless stalled, three fresh frames
            // came in, or after 10 s. Its result is ignored: the wizard itself judges what it
            // read.
            QSignalSpy frames(m_camera.get(), &CVideoDevice::Notify);
            // Micrometres on the line; the link reads millimetres.
            (void)QTest::qWaitFor([&] { return m_axis->GetX_DXFref() == x / 1000.0 && m_axis->GetZ_DXFref() == z / 1000.0
                                         && (stalled || frames.size() >= 3); }, 10000);
            // The board is silenced only after it has reported the new position, and the box is
            // answered only once the axis interface notices.
            if (region == m_silentAt) {
                m_board->setAutoAnswer(false);
                (void)QTest::qWaitFor([&] { return m_axis->isSilent(); }, 10000);
            }
            // The camera is made to fail only after the frames at the new position, and the box
            // waits until it stops delivering.
            if (region == m_failAt) {
                m_standIn->setFaults(CVideoStandIn::SyncFails);
                (void)QTest::qWaitFor([&] { return !m_camera->delivers(); }, 10000);
            }
        }
        if (!m_answers.isEmpty())
            return m_answers.takeFirst();
        // Yes is chosen over Ok when a box offers both.
        return box.buttons & QMessageBox::Yes ? QMessageBox::Yes
             : box.buttons & QMessageBox::Ok  ? QMessageBox::Ok : box.defaultButton;
    });
}

void TestConfiguration::cleanup()
{
    // A dialog that already closed left a null pointer here, and deleting null does nothing.
    delete m_dlg;
    // The axis interface was built with the camera's pointer, so it goes first and never outlives
    // the camera.
    m_axis.reset();
    // Capture is stopped before the device is destroyed.
    m_camera->StopCapture();
    m_camera.reset();
    m_board.reset();
    m_host.reset();
    m_file.reset();
    // Cleared only after the dialog is deleted, so a box raised while it goes away still has a
    // handler.
    QMessageBoxKovra::setHandler({});
    m_boxes.clear();
    m_answers.clear();
    m_silentAt.clear();
    m_failAt.clear();
    m_roiAtBox.clear();
    m_enabledAtBox.clear();
    isSuperConfigUser = isSuperUser = false;
    // Settings are reset before the work directory that holds their file is removed.
    App::resetKovraSettings();
    m_wd.reset();
}

void TestConfiguration::open()
{
    // The host is the parent; the wizard tests check that its boxes are parented to the host.
    m_dlg = new cConfiguration(m_camera.get(), m_axis.get(), m_host.get());
    ui = m_dlg->form();
    m_host->show();
    m_dlg->show();
}

// The settings file as a second reader sees it.
QSettings *TestConfiguration::file()
{
    // A fresh reader loads the file as it is on disk now, not a copy cached by an earlier reader.
    m_file = std::make_unique<QSettings>(m_wd->filePath("T8A_M.cfg"), QSettings::IniFormat);
    // UTF-8, so values such as "Acme präzise Werkzeuge" compare equal to what the test wrote.
    m_file->setIniCodec("UTF-8");
    return m_file.get();
}

void TestConfiguration::startRig()
{
    // Answering on its own and at the rest counts, so the edge starts at (70, 70).
    m_board = std::make_unique<FakeAxbBoard>();
    m_board->setAutoAnswer(true);
    m_board->setCounts(kX0, kZ0);
    // The axis port in the settings is the fake board's slave end, stored before the axis
    // interface is built.
    App::kovraSettings().setValue("/TTY/AxbPort", m_board->slavePath());
    // Open returns 0 on success; the frame size is set before capture starts.
    QCOMPARE(m_camera->Open(2), 0);
    QVERIFY(m_camera->SetSize(1280, 1024));
    m_camera->StartCapture();
    // Built last, after the board, its port and a capturing camera exist.
    m_axis = std::make_unique<cAxisInterface>(nullptr, m_camera.get());
}

void TestConfiguration::closing_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<bool>("asks");
    // An empty map leaves the file as init and the language line made it.
    const QVariantMap none;
    const Edit nothing = [](Ui_cConfiguration *) {};
    QTest::newRow("nothing") << none << nothing << false;
    // Debug is not counted as an edit worth a question.
    QTest::newRow("debug alone") << none << Edit([](Ui_cConfiguration *u) { u->chkDebug->setChecked(true); }) << false;
    QTest::newRow("zero reset") << none << Edit([](Ui_cConfiguration *u) { u->chkEnableZeroReset->setChecked(true); }) << true;
    QTest::newRow("unit") << none << Edit([](Ui_cConfiguration *u) { u->rbInch->setChecked(true); }) << true;
    QTest::newRow("exposure") << none << Edit([](Ui_cConfiguration *u) { u->sliExposure->setValue(7); }) << true;
    // The lock cannot stand with the post-processor off, so the dialog clears it at opening and
    // Exit sees a change.
    QTest::newRow("post-processor off, lock on: cleared at opening")
        << QVariantMap{{"/Machine/ppEnabled", false}, {"/Machine/ppFormatLocked", true}} << nothing << true;
    // Type 2 is shown with the first machine button checked; showing it differently from the
    // stored record counts as an edit.
    QTest::newRow("unknown machine type shows Corvo six")
        << QVariantMap{{"/Machine/type", 2}} << Edit([](Ui_cConfiguration *u) { QVERIFY(u->rbT8A->isChecked()); }) << true;
    // Files a fresh installation or another panel holds: nothing was edited.
    const QVariantMap listed{{"/Translations/Tr0", "Italiano|it"}, {"/Translations/Tr1", "English|none"}};
    // Four files with the same list that differ only in the stored language.
    QVariantMap fresh = listed, unlisted = listed, otherFile = listed, nameOnly = listed;
    // An invalid value means the key is removed from the file, not written.
    fresh.insert("/Machine/Language", QVariant());
    unlisted.insert("/Machine/Language", "Español|es");
    otherFile.insert("/Machine/Language", "Italiano|italiano");
    nameOnly.insert("/Machine/Language", "English");
    QTest::newRow("no language stored") << fresh << nothing << false;
    QTest::newRow("language not listed") << unlisted << nothing << false;
    QTest::newRow("language listed with another file") << otherFile << nothing << false;
    QTest::newRow("language name alone") << nameOnly << nothing << false;
    // The stored reader flag alone is shown without counting as an edit.
    QTest::newRow("NFC reader without automatic spindle") << QVariantMap{{"/Machine/hasNfc", true}} << nothing << false;
    // "1", "0" and "03" read as the same values the dialog shows, so Exit finds nothing changed.
    QTest::newRow("flags and numbers of another writer")
        << QVariantMap{{"/Machine/isMM", "1"}, {"/Machine/hasIndex", "0"}, {"/Machine/type", "03"}} << nothing << false;
    // Index 0 is Italiano, replacing the unlisted Español.
    QTest::newRow("language picked") << unlisted << Edit([](Ui_cConfiguration *u) { u->cmbLanguage->setCurrentIndex(0); })
                                     << true;
}

// Exit asks only about real edits; Discard brings back the record and the
// sensor as they were at opening; every way out but Cancel ends the scan line.
void TestConfiguration::closing()
{
    QFETCH(QVariantMap, settings);
    QFETCH(Edit, edit);
    QFETCH(bool, asks);
    // A saved language first; a row's map may then replace or remove it.
    App::kovraSettings().setValue("/Machine/Language", "English|none");
    for (auto it = settings.begin(); it != settings.end(); ++it)
        it.value().isValid() ? App::kovraSettings().setValue(it.key(), it.value()) : App::kovraSettings().remove(it.key());
    // Written to disk before the bytes are read, so the final check compares against the file as
    // it was at opening.
    App::kovraSettings().sync();
    const QByteArray text = TestWorkDir::readFile(m_wd->filePath("T8A_M.cfg"));
    loadMachineSettings(MachineSettings);
    const s_MachineSettings before = MachineSettings;
    // Sensor and scan-line state that a Discard must bring back and every exit must end.
    m_camera->sensorSets[0].Brightness = 3;
    m_camera->scanline = 300;
    m_camera->setMeasureLines(true);
    open();
    edit(ui);
    // The first Exit is answered Cancel and the second Discard; rows that ask nothing leave both
    // unused.
    m_answers << QMessageBox::Cancel << QMessageBox::Discard;
    QTest::mouseClick(ui->tbCancel, Qt::LeftButton);
    QCOMPARE(m_boxes.size(), asks ? 1 : 0);
    if (asks) {
        QCOMPARE(m_boxes.first().text, QString("Settings changed but not saved"));
        QCOMPARE(m_boxes.first().defaultButton, QMessageBox::Cancel);
        QVERIFY(m_dlg && !m_dlg->isHidden());
        // Cancel leaves the scan line running at the value set before opening.
        QCOMPARE(m_camera->scanline, qint16(300));
        // Second Exit, answered Discard by the queue.
        QTest::mouseClick(ui->tbCancel, Qt::LeftButton);
        QCOMPARE(MachineSettings.zeroReset, before.zeroReset);
        QCOMPARE(MachineSettings.ppFormatLocked, before.ppFormatLocked);
        QCOMPARE(MachineSettings.isMM, before.isMM);
        QCOMPARE(m_camera->sensorSets[0].Brightness, 3);
    }
    // Polled, so a deletion done from the event loop is seen.
    QTRY_VERIFY(!m_dlg);
    QVERIFY(!m_camera->measureLines);
    QCOMPARE(m_camera->scanline, qint16(0));
    // No way out through Exit writes the file, whatever was answered.
    QCOMPARE(TestWorkDir::readFile(m_wd->filePath("T8A_M.cfg")), text);
}

void TestConfiguration::saving_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("refusal"); // box after the question; empty: saved
    // Spaces alone are not an empty password, so they are saved as typed.
    QTest::newRow("blanks are a password") << "   " << QMessageBox::Yes << "";
    // No at the question: nothing is refused, and the record is not written.
    QTest::newRow("declined") << "new" << QMessageBox::No << "";
    QTest::newRow("empty password") << "" << QMessageBox::Yes << "Invalid empty password";
}

void TestConfiguration::saving()
{
    QFETCH(QString, password);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, refusal);
    // A listed value whose file part differs from the name, so a save shows which value was
    // stored.
    App::kovraSettings().setValue("/Translations/Tr0", "Italiano|kovra_it");
    open();
    QSignalSpy relay(m_host.get(), &Host::sigUpdGui);
    ui->cmbLanguage->setCurrentText("Italiano");
    ui->rbInch->setChecked(true);
    ui->lePassword->setText(password);
    // Saved trimmed, as "ACME".
    ui->leLabelLogo->setText("  ACME  ");
    // The gain slider feeds the set's Contrast.
    ui->sliGain->setValue(9);
    m_answers << answer;
    // Only Yes with an acceptable password saves the record.
    const bool saved = answer == QMessageBox::Yes && refusal.isEmpty();
    QCOMPARE(m_dlg->writeSettings(), saved);
    QCOMPARE(m_boxes.first().text, QString("Save settings as default?"));
    QCOMPARE(m_boxes.first().defaultButton, QMessageBox::No);
    // Without a refusal the question is also the last box, so the list holds nothing after it.
    QCOMPARE(m_boxes.last().text, refusal.isEmpty() ? m_boxes.first().text : refusal);
    QSettings *f = file();
    // The sensor is saved before the record's checks.
    QCOMPARE(f->value("sensorMeasure/Contrast", -1).toInt(), answer == QMessageBox::Yes ? 9 : -1);
    f->beginGroup("Machine");
    // The keys edited; every other stays as it was (absent here).
    QStringList keys = f->childKeys(), expected = saved ? QStringList{"isMM", "Password", "Language", "logoPrint"} : QStringList();
    keys.sort();
    expected.sort();
    QCOMPARE(keys, expected);
    QCOMPARE(relay.count(), saved ? 1 : 0);
    // The host is refreshed once, in step with the relay.
    QCOMPARE(m_host->refreshed, saved ? 1 : 0);
    QVERIFY(!m_dlg->isHidden());
    if (!saved) {
        // Not saved: the record in memory keeps its unit.
        QVERIFY(MachineSettings.isMM);
        return;
    }
    QCOMPARE(f->value("isMM").toBool(), false);
    QCOMPARE(f->value("Password").toString(), password);
    QCOMPARE(f->value("Language").toString(), QString("Italiano|kovra_it"));
    QCOMPARE(f->value("logoPrint").toString(), QString("ACME"));
    // Saved: a second save writes nothing and a close asks nothing.
    QVERIFY(m_dlg->writeSettings());
    // The second save sends no relay, since there was nothing new to write.
    QCOMPARE(relay.count(), 1);
    m_boxes.clear();
    QTest::mouseClick(ui->tbCancel, Qt::LeftButton);
    QTRY_VERIFY(!m_dlg);
    QVERIFY(m_boxes.isEmpty());
}

void TestConfiguration::anotherPanelsFile_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<bool>("exit"); // Exit, else Save
    QTest::addColumn<QByteArray>("from"); // the one part of the file that changes
    QTest::addColumn<QByteArray>("to");
    const Edit nothing = [](Ui_cConfiguration *) {};
    QTest::newRow("nothing edited, Exit") << nothing << true << QByteArray() << QByteArray();
    QTest::newRow("nothing edited, Save") << nothing << false << QByteArray() << QByteArray();
    // The stored "1" is rewritten as "false" only when the unit is changed.
    QTest::newRow("unit") << Edit([](Ui_cConfiguration *u) { u->rbInch->setChecked(true); }) << false
                          << QByteArray("isMM=1") << QByteArray("isMM=false");
    // The T9C button stores 3; the leading zero of "01" goes only with the line that changes.
    QTest::newRow("machine type") << Edit([](Ui_cConfiguration *u) { u->rbT9C->setChecked(true); }) << false
                                  << QByteArray("type=01") << QByteArray("type=3");
    // The language line is added after the last Machine key; every other byte stays.
    QTest::newRow("language picked") << Edit([](Ui_cConfiguration *u) { u->cmbLanguage->setCurrentIndex(0); }) << false
                                     << QByteArray("custom=Kovra\n") << QByteArray("custom=Kovra\nLanguage=Italiano|it\n");
    // Only the label line loses its Latin-1 bytes; the vendor name line keeps them.
    QTest::newRow("label text") << Edit([](Ui_cConfiguration *u) { u->leLabelLogo->setText("Acme"); }) << false
                                << QByteArray("logoPrint=M\xfcller Werkzeug") << QByteArray("logoPrint=Acme");
}

// A settings file written by another panel (flags as 1, a number with a
// zero, a Latin-1 vendor name, no language, no password): Exit asks nothing,
// and a Save changes the bytes of what was edited alone.
void TestConfiguration::anotherPanelsFile()
{
    QFETCH(Edit, edit);
    QFETCH(bool, exit);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    const QByteArray text("[Machine]\nisMM=1\nisRadius=1\ntype=01\nhasIndex=0\nvendorName=M\xfcller Werkzeug\n"
                          "logoPrint=M\xfcller Werkzeug\ncustom=Kovra\n\n[Translations]\nTr0=Italiano|it\n");
    QVERIFY(m_wd->writeFile("T8A_M.cfg", text));
    // Settings reread from the file just written, before the record is loaded from them.
    App::resetKovraSettings();
    loadMachineSettings(MachineSettings);
    open();
    // No language in the file, so no entry is selected.
    QCOMPARE(ui->cmbLanguage->currentIndex(), -1);
    edit(ui);
    if (exit) {
        QTest::mouseClick(ui->tbCancel, Qt::LeftButton);
        QTRY_VERIFY(!m_dlg);
        QVERIFY(m_boxes.isEmpty());
    } else {
        QVERIFY(m_dlg->writeSettings());
        // The one box is the save question.
        QCOMPARE(m_boxes.size(), 1);
    }
    QByteArray expected = text;
    if (!from.isEmpty()) {
        // The text to replace occurs exactly once, so the expected file differs only there.
        QCOMPARE(expected.count(from), 1);
        expected.replace(from, to);
    }
    QCOMPARE(TestWorkDir::readFile(m_wd->filePath("T8A_M.cfg")), expected);
    // The file holds no password, the record shows "tavo", and the byte check above shows a save
    // does not write it.
    QCOMPARE(MachineSettings.Password, QString("tavo"));
}

void TestConfiguration::saveFailure_data()
{
    QTest::addColumn<bool>("folder"); // the file replaced by a folder; else it stays a file
    QTest::addColumn<QByteArray>("start"); // the file at start-up
    QTest::addColumn<QString>("unit"); // "Machine/isMM" in the file after a later write
    QTest::addColumn<QString>("xCal"); // "camera/XCalibration" likewise
    QTest::newRow("file is a folder") << true << QByteArray() << "absent" << "absent";
    // The removed file's keys are not written back from memory: a later write
    // starts from what the disk holds.
    QTest::newRow("file is a folder, keys saved before it was removed")
        << true << QByteArray("[Machine]\nisMM=true\n[camera]\nXCalibration=0.01\n") << "absent" << "absent";
    // A missing bracket makes reading fail with FormatError, yet the file can still be written:
    // the unit and the calibration reach it.
    QTest::newRow("malformed line read at start-up")
        << false << QByteArray("[Translations\nTr0=Italiano|it\n") << "false" << "0.00500000";
}

// A file that cannot be written: the operator is told, the edits stay
// unsaved, and no later write of another part stores them. A file that could
// not be read whole at start-up is no such file.
void TestConfiguration::saveFailure()
{
    QFETCH(bool, folder);
    QFETCH(QByteArray, start);
    QFETCH(QString, unit);
    QFETCH(QString, xCal);
    const QString path = m_wd->filePath("T8A_M.cfg");
    // Start-up contents are written and loaded before the dialog opens; the status shows whether
    // the file was read whole.
    if (!start.isEmpty()) {
        QVERIFY(m_wd->writeFile("T8A_M.cfg", start));
        App::resetKovraSettings();
        QCOMPARE(App::kovraSettings().status(), folder ? QSettings::NoError : QSettings::FormatError);
    }
    open();
    // The edit is made while the file is still a file; only the save meets the folder.
    ui->rbInch->setChecked(true);
    if (folder) {
        QFile::remove(path);
        // A folder at the file's path makes the write fail.
        QVERIFY(QDir().mkdir(path));
    }
    QSignalSpy relay(m_host.get(), &Host::sigUpdGui);
    QCOMPARE(m_dlg->writeSettings(), !folder);
    QCOMPARE(m_boxes.last().title, QString("Configuration"));
    QCOMPARE(m_boxes.last().text, folder ? QString("Settings could not be saved") : QString("Save settings as default?"));
    QCOMPARE(relay.count(), folder ? 0 : 1);
    // With the write refused, the record stays metric (true); saved, the inch edit gives false.
    QCOMPARE(MachineSettings.isMM, folder);
    // Nor is a calibration announced, or used, that the file did not take.
    m_camera->XCalibration = 0.01f;
    m_camera->ZCalibration = 0.02f;
    ui->txtXcal->setText("0.00500000");
    ui->txtZcal->setText("0.00400000");
    m_boxes.clear();
    m_dlg->saveAxisCalibration();
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().text, folder ? QString("Settings could not be saved") : QString("Calibration updated"));
    QCOMPARE(m_camera->XCalibration, folder ? 0.01f : 0.005f);
    // The dialog shows the factors in force.
    QCOMPARE(ui->txtXcal->text(), folder ? QString("0.010000") : QString("0.00500000"));
    QCOMPARE(ui->txtZcal->text(), folder ? QString("0.020000") : QString("0.00400000"));
    m_boxes.clear();
    // Answer for the unsaved-changes box that the refused save leaves to Exit.
    m_answers << QMessageBox::Cancel;
    m_dlg->close();
    // value(0) gives an empty box when none was raised, as after a successful save.
    QCOMPARE(m_boxes.value(0).text, folder ? QString("Settings changed but not saved") : QString());
    // The file can be written again; another part writes its key.
    if (folder)
        QVERIFY(QDir().rmdir(path));
    QVERIFY(App::writeKovraSettings({{"/Software/Version", "3.0"}}));
    // Read again from disk, so the checks below see what the write left, not memory.
    App::resetKovraSettings();
    QCOMPARE(file()->value("Software/Version").toString(), QString("3.0"));
    QCOMPARE(file()->value("Machine/isMM", "absent").toString(), unit);
    // For the folder rows the calibration is absent too, even where the start file held it.
    QCOMPARE(file()->value("camera/XCalibration", "absent").toString(), xCal);
}

void TestConfiguration::refusedWrite_data()
{
    QTest::addColumn<bool>("calibration"); // the wizard's factors; else the dialog's Save
    QTest::addColumn<int>("fault");
    // One row per pair of save path and fault kind, named for instance "calibration, " followed by
    // the kind's name.
    for (const bool calibration : {false, true})
        for (const int fault : StorageFault::kinds())
            QTest::newRow(qPrintable(QString("%1, %2").arg(calibration ? "calibration" : "configuration",
                                                           StorageFault::name(StorageFault::Kind(fault)))))
                << calibration << fault;
}

// A disk that refuses the settings file: the operator is told, the file stays
// byte for byte, the values in force are the file's, and nothing refused
// reaches the file later.
void TestConfiguration::refusedWrite()
{
    QFETCH(bool, calibration);
    QFETCH(int, fault);
    // The None kind lets the same steps run with an accepted write, as the comparison case.
    const bool refused = fault != StorageFault::None;
    const QString path = m_wd->filePath("T8A_M.cfg");
    // Keys that no save in the test touches, which must survive every path below.
    const QByteArray start("[Machine]\nPassword=secret\nisMM=true\n[TTY]\nAxbPort=/dev/ttyUSB7\n"
                           "[camera]\nXCalibration=0.01\nZCalibration=0.02\n");
    QVERIFY(m_wd->writeFile("T8A_M.cfg", start));
    App::resetKovraSettings();
    loadMachineSettings(MachineSettings);
    // Set again after loading, since the file holds no language and the loader's default would
    // count as an edit.
    MachineSettings.Language = "English|none";
    m_camera->XCalibration = 0.01f;
    m_camera->ZCalibration = 0.02f;
    open();
    QSignalSpy relay(m_host.get(), &Host::sigUpdGui);
    {
        // Active only inside this block; holds() checks that the fault took effect before the
        // write.
        StorageFault disk(StorageFault::Kind(fault), path);
        QVERIFY(disk.holds());
        if (calibration) {
            ui->txtXcal->setText("0.00500000");
            ui->txtZcal->setText("0.00400000");
            m_dlg->saveAxisCalibration();
        } else {
            ui->rbInch->setChecked(true);
            QCOMPARE(m_dlg->writeSettings(), !refused);
        }
    }
    QCOMPARE(m_boxes.last().text, refused ? QString("Settings could not be saved")
                                          : QString(calibration ? "Calibration updated" : "Save settings as default?"));
    // The values in force are the file's, and shown.
    QCOMPARE(MachineSettings.isMM, refused || calibration);
    // Only an accepted configuration save relays to the host.
    QCOMPARE(relay.count(), refused || calibration ? 0 : 1);
    QCOMPARE(m_camera->XCalibration, refused || !calibration ? 0.01f : 0.005f);
    if (calibration)
        QCOMPARE(ui->txtXcal->text(), refused ? QString("0.010000") : QString("0.00500000"));
    if (refused)
        QCOMPARE(TestWorkDir::readFile(path), start);
    // No partial or temporary files next to the settings file, whatever the fault kind.
    QCOMPARE(StorageFault::leftovers(path), QStringList());
    // A later sync, the end of the program and another part's write keep the refused values out.
    App::kovraSettings().sync();
    App::resetKovraSettings();
    if (refused)
        QCOMPARE(TestWorkDir::readFile(path), start);
    QVERIFY(App::writeKovraSettings({{"/Software/Version", "3.0"}}));
    QCOMPARE(file()->value("Software/Version").toString(), QString("3.0"));
    QCOMPARE(file()->value("Machine/isMM").toString(), QString(refused || calibration ? "true" : "false"));
    QCOMPARE(file()->value("camera/XCalibration").toString(),
             QString(refused || !calibration ? "0.01" : "0.00500000"));
    QCOMPARE(file()->value("Machine/Password").toString(), QString("secret"));
    QCOMPARE(file()->value("TTY/AxbPort").toString(), QString("/dev/ttyUSB7"));
    // So an unsaved-changes box raised while cleanup deletes the dialog discards instead of
    // saving.
    m_answers << QMessageBox::Discard;
}

void TestConfiguration::machineOptions_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    // Vacuum clamping is checked first, and T9C then forces it off in the saved record.
    QTest::newRow("T9C drops vacuum clamping")
        << Edit([](Ui_cConfiguration *u) { u->chkPivra->setChecked(true); u->rbT9C->setChecked(true); })
        << "Machine/isPivra" << QVariant(false);
    // No edit at all: the unknown type 2 is saved as 1.
    QTest::newRow("unknown type saves Corvo six") << Edit([](Ui_cConfiguration *) {}) << "Machine/type" << QVariant(1);
    QTest::newRow("automatic spindle")
        << Edit([](Ui_cConfiguration *u) { u->chkAutomatic->setChecked(true); }) << "Machine/hasNfc" << QVariant(true);
    // Off then on again: the lock set just before is cleared by the round trip.
    QTest::newRow("post-processor off and on again clears the locks") << Edit([](Ui_cConfiguration *u) {
        u->chkPostproLocked->setChecked(true);
        u->chkEnablePostPro->setChecked(false);
        u->chkEnablePostPro->setChecked(true);
    }) << "Machine/ppFormatLocked" << QVariant(false);
}

void TestConfiguration::machineOptions()
{
    QFETCH(Edit, edit);
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    // Start with an unknown type and every option the rows turn off switched on.
    MachineSettings.type = 2;
    MachineSettings.ppEnabled = true;
    MachineSettings.isPivra = MachineSettings.ppFormatLocked = true;
    open();
    edit(ui);
    QVERIFY(m_dlg->writeSettings());
    QCOMPARE(file()->value(key), stored);
    // Only the spindle row turns on the automatic spindle; the others expect it saved as false.
    const bool spindle = key == "Machine/hasNfc";
    QCOMPARE(file()->value("Machine/automaticSpindle").toBool(), spindle);
    // The restart notice replaces the usual question, its two sentences joined as shown.
    QCOMPARE(m_boxes.last().text, spindle ? QString("Automatic spindle option has changedApplication must be restarted")
                                          : QString("Save settings as default?"));
}

void TestConfiguration::sensorControls_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("cameraId");
    QTest::addColumn<int>("exposureTop");
    QTest::addColumn<int>("gainTop");
    QTest::addColumn<QString>("group");
    // Measure set on the first camera: exposure and gain both top out at 25.
    QTest::newRow("measure set") << 0 << 0 << 25 << 25 << "sensorMeasure";
    // Inspection set on the second camera: exposure tops out at 2047 and gain at 47, saved under
    // the group of that camera.
    QTest::newRow("inspection set, second camera") << 1 << 1 << 2047 << 47 << "sensorInspection1";
}

void TestConfiguration::sensorControls()
{
    QFETCH(int, mode);
    QFETCH(int, exposureTop);
    QFETCH(QString, group);
    m_camera->sensorMode = quint8(mode);
    QFETCH(int, cameraId);
    // The mode and camera id are set before opening, so the dialog picks the set and its limits
    // from them.
    m_camera->setCameraId(cameraId);
    m_camera->sensorSets[mode].Brightness = 5000; // out of range: shown at the bound, kept
    open();
    // The slider opens at its bound while the set keeps 5000 until the slider moves.
    QCOMPARE(ui->sliExposure->value(), exposureTop);
    QCOMPARE(m_camera->sensorSets[mode].Brightness, 5000);
    // Moving to 1 first makes the clamped move to the top a real change, so the bound reaches the
    // set.
    ui->sliExposure->setValue(1);
    ui->sliExposure->setValue(99999);
    QCOMPARE(m_camera->sensorSets[mode].Brightness, exposureTop);
    // Clamped to the gain's top, which lands in Contrast.
    ui->sliGain->setValue(99999);
    QFETCH(int, gainTop);
    QCOMPARE(m_camera->sensorSets[mode].Contrast, gainTop);
    ui->sliBiasGR->setValue(77);
    QCOMPARE(m_camera->sensorSets[mode].BiasGR, 77);
    // The other set's bias is untouched.
    QCOMPARE(m_camera->sensorSets[1 - mode].BiasGR, 0);

    // Manual scan line: off at opening (camera at 0); off sets 0 and
    // disables the pair, on again takes the spin box's value.
    QVERIFY(!ui->sliScanline->isEnabled());
    // Turning it on enables both the slider and the spin box.
    ui->chkManualScanline->setChecked(true);
    QVERIFY(ui->sliScanline->isEnabled() && ui->spinScanline->isEnabled());
    ui->spinScanline->setValue(200);
    QCOMPARE(m_camera->scanline, qint16(200));
    ui->chkManualScanline->setChecked(false);
    QCOMPARE(m_camera->scanline, qint16(0));
    QVERIFY(!ui->sliScanline->isEnabled() && !ui->spinScanline->isEnabled());
    ui->chkManualScanline->setChecked(true);
    // On again takes 200 from the spin box rather than staying at 0.
    QCOMPARE(m_camera->scanline, qint16(200));

    QVERIFY(m_dlg->writeSettings());
    QSettings *f = file();
    QCOMPARE(f->value(group + "/Brightness").toInt(), exposureTop);
    QCOMPARE(f->value(group + "/BiasGR").toInt(), 77);
    // Even so a save is accepted and writes only sensor keys.
    QVERIFY(!f->contains("Machine/isMM")); // sensor only: the record is unchanged
}

void TestConfiguration::languages_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("pick"); // the entry the operator picks; empty: none
    QTest::addColumn<QString>("saved"); // "absent": no key
    const QStringList two{"Italiano|it", "Deutsch|de"};
    const QStringList names{"Italiano", "Deutsch"};
    // Until an entry is picked the language stays as stored.
    QTest::newRow("no list") << QStringList() << "Deutsch|de" << QStringList() << -1 << "" << "Deutsch|de";
    // No key: nothing selected, and the save writes no key, while the record in memory reads
    // "English".
    QTest::newRow("none stored") << two << "" << names << -1 << "" << "absent";
    // A bare name matches no entry, since entries carry a name and a file.
    QTest::newRow("stored without bar") << two << "English" << names << -1 << "" << "English";
    QTest::newRow("stored name not listed") << two << "Español|es" << names << -1 << "" << "Español|es";
    // Text up to the first bar is the shown name; "Klingon|x" selects Klingon by name and is saved
    // as stored.
    QTest::newRow("listed value without file")
        << QStringList{"Italiano|it", "Klingon", "a|b|c"} << "Klingon|x" << QStringList{"Italiano", "Klingon", "a"}
        << 1 << "" << "Klingon|x";
    // Selected by name, yet saved with the stored file part until an entry is picked.
    QTest::newRow("listed, another file") << two << "Deutsch|deutsch" << names << 1 << "" << "Deutsch|deutsch";
    QTest::newRow("picked") << two << "Español|es" << names << -1 << "Deutsch" << "Deutsch|de";
    // Picking the entry that is already selected leaves the stored value.
    QTest::newRow("picked back") << two << "Deutsch|deutsch" << names << 1 << "Deutsch" << "Deutsch|deutsch";
    // Klingon has no file part, so the save stores the default English setting.
    QTest::newRow("picked, listed without file")
        << QStringList{"Italiano|it", "Klingon"} << "" << QStringList{"Italiano", "Klingon"} << -1 << "Klingon"
        << "English|none";
    // Saved, then the entry of opening picked again: the list's setting.
    QTest::newRow("picked and saved, then the first again")
        << two << "Deutsch|deutsch" << names << 1 << "Italiano,Deutsch" << "Deutsch|de";
}

void TestConfiguration::languages()
{
    QFETCH(QStringList, listed);
    QFETCH(int, selected);
    for (int i = 0; i < listed.size(); ++i)
        App::kovraSettings().setValue(QString("/Translations/Tr%1").arg(i), listed.at(i));
    QFETCH(QString, stored);
    // An empty stored value leaves the key absent instead of writing an empty string.
    if (!stored.isEmpty())
        App::kovraSettings().setValue("/Machine/Language", stored);
    loadMachineSettings(MachineSettings);
    open();
    QFETCH(QStringList, shown);
    QCOMPARE(entries(ui->cmbLanguage), shown);
    QCOMPARE(ui->cmbLanguage->currentIndex(), selected);
    QFETCH(QString, pick);
    // Comma-separated picks; every pick but the last is saved at once.
    const QStringList picks = pick.split(',', Qt::SkipEmptyParts);
    for (int i = 0; i < picks.size(); ++i) {
        ui->cmbLanguage->setCurrentText(picks.at(i));
        if (i + 1 < picks.size())
            QVERIFY(m_dlg->writeSettings());
    }
    // A unit edit, so the last save writes the record even in rows where nothing was picked.
    ui->rbInch->setChecked(true);
    QVERIFY(m_dlg->writeSettings());
    QFETCH(QString, saved);
    QCOMPARE(file()->value("Machine/Language", "absent").toString(), saved);
    // The record falls back to "English" when the file has no key.
    QCOMPARE(MachineSettings.Language, saved == "absent" ? QString("English") : saved);
}

void TestConfiguration::customization()
{
    // zeta names only a vendor; Acme brings a logo, a label and a password as well.
    QVERIFY(m_wd->writeFile("custom/zeta", "[Settings]\nVendorName=Zeta\n"));
    QVERIFY(m_wd->writeFile("custom/Acme", QString("[Settings]\nVendorName=Acme Tools\nlogo=acme.png\n"
                                                   "logoPrint=Acme präzise Werkzeuge\npassword=acme1\n").toUtf8()));
    // A folder inside the custom directory is not offered as an entry.
    QVERIFY(QDir().mkpath(m_wd->filePath("custom/res")));
    MachineSettings.custom = "zeta";
    MachineSettings.logoName = "zeta.png";
    open();
    // Files first, Acme before zeta, then the built-in Kovra last.
    QCOMPARE(entries(ui->cmbCustom), QStringList({"Acme", "zeta", "Kovra"}));
    QCOMPARE(ui->cmbCustom->currentText(), QString("zeta"));

    // Kovra has no file: vendor Kovra, no logo, label Kovra and the default password, whatever was
    // typed.
    ui->cmbCustom->setCurrentText("Kovra");
    ui->lePassword->setText("typed");
    QVERIFY(m_dlg->writeSettings());
    QCOMPARE(MachineSettings.vendorName, QString("Kovra"));
    QCOMPARE(MachineSettings.logoName, QString());
    QCOMPARE(MachineSettings.Password, QString("tavo"));
    QCOMPARE(MachineSettings.logoPrint, QString("Kovra"));
    // zeta's file has no password or label, so the fields show "tavo" and "Kovra".
    ui->cmbCustom->setCurrentText("zeta");
    QCOMPARE(ui->lePassword->text(), QString("tavo"));
    QCOMPARE(ui->leLabelLogo->text(), QString("Kovra"));

    ui->cmbCustom->setCurrentText("Acme");
    QCOMPARE(ui->lePassword->text(), QString("acme1"));
    // Only the first 15 characters fit in the field.
    QCOMPARE(ui->leLabelLogo->text(), QString("Acme präzise We")); // the field holds 15
    // The typed password is replaced on save by the one the customization names.
    ui->lePassword->setText("typed");
    QVERIFY(m_dlg->writeSettings());
    QCOMPARE(MachineSettings.vendorName, QString("Acme Tools"));
    QCOMPARE(file()->value("Machine/Password").toString(), QString("acme1"));
    QCOMPARE(file()->value("Machine/logoName").toString(), QString("acme.png"));
    // Saved: Exit asks nothing, and the label text stays whole.
    m_boxes.clear();
    QTest::mouseClick(ui->tbCancel, Qt::LeftButton);
    QTRY_VERIFY(!m_dlg);
    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(file()->value("Machine/logoPrint").toString(), QString("Acme präzise Werkzeuge"));
}

void TestConfiguration::unlistedCustomization_data()
{
    QTest::addColumn<QString>("pick");     // entry chosen; empty: none
    QTest::addColumn<bool>("save");        // Save, else Exit
    QTest::addColumn<QString>("boxes");
    QTest::addColumn<QString>("stored");   // custom, Password, vendorName, logoPrint, logoName in the file
    // Fields in the order of the keys: custom, Password, vendorName, logoPrint, logoName.
    const QString acme = "Acme | acme1 | Acme Tools | Acme | acme.png";
    QTest::newRow("nothing picked, Save") << "" << true << "Save settings as default?" << acme;
    QTest::newRow("nothing picked, Exit") << "" << false << "" << acme;
    QTest::newRow("Kovra picked, Save") << "Kovra" << true << "Save settings as default?"
                                        << "Kovra | tavo | Kovra | Kovra | ";
    // zeta picked and then Exit: the unsaved-changes box is answered Save, and zeta's file fills
    // vendor Zeta, with the default password and label and no logo.
    QTest::newRow("zeta picked, Exit saves") << "zeta" << false
                                             << "Settings changed but not saved | Save settings as default?"
                                             << "zeta | tavo | Zeta | Kovra | ";
}

// A customization whose file the list does not hold stays as stored until
// an entry is picked; picking one applies it.
void TestConfiguration::unlistedCustomization()
{
    QFETCH(QString, pick);
    QFETCH(bool, save);
    // Only zeta has a file; the stored Acme is absent from the list.
    QVERIFY(m_wd->writeFile("custom/zeta", "[Settings]\nVendorName=Zeta\n"));
    const QStringList keys = {"custom", "Password", "vendorName", "logoPrint", "logoName"};
    const QStringList acme = {"Acme", "acme1", "Acme Tools", "Acme", "acme.png"};
    App::kovraSettings().setValue("/Machine/Language", "English|none");
    for (int i = 0; i < keys.size(); ++i)
        App::kovraSettings().setValue("/Machine/" + keys.at(i), acme.at(i));
    App::kovraSettings().sync();
    // Bytes at opening, compared at the end for the rows where nothing was picked.
    const QByteArray text = TestWorkDir::readFile(m_wd->filePath("T8A_M.cfg"));
    loadMachineSettings(MachineSettings);
    open();
    // The stored Acme selects no entry, yet its password is shown.
    QCOMPARE(ui->cmbCustom->currentIndex(), -1);
    QCOMPARE(ui->lePassword->text(), QString("acme1"));
    if (!pick.isEmpty())
        ui->cmbCustom->setCurrentText(pick);
    if (save) {
        QVERIFY(m_dlg->writeSettings());
    } else {
        // Answer for the unsaved-changes box the pick raises.
        m_answers << QMessageBox::Save;
        QTest::mouseClick(ui->tbCancel, Qt::LeftButton);
        QTRY_VERIFY(!m_dlg);
    }
    QStringList texts;
    for (const auto &b : qAsConst(m_boxes))
        texts << b.text;
    // The box texts joined with " | " are compared to the row's boxes column; an empty list gives
    // "".
    QTEST(texts.join(" | "), "boxes");
    QStringList stored;
    for (const QString &k : keys)
        stored << file()->value("Machine/" + k).toString();
    QTEST(stored.join(" | "), "stored");
    // The record in memory matches what the file holds.
    QCOMPARE(MachineSettings.Password, stored.at(1));
    // Nothing picked, nothing written at all; a pick writes what it changes.
    if (pick.isEmpty())
        QCOMPARE(TestWorkDir::readFile(m_wd->filePath("T8A_M.cfg")), text);
    // No unit was edited, so a pick never adds the unit key.
    QVERIFY(!file()->contains("Machine/isMM"));
}

void TestConfiguration::wizard_data()
{
    QTest::addColumn<double>("cpx");
    QTest::addColumn<double>("cpz");
    QTest::addColumn<QString>("slipRegion");
    QTest::addColumn<QPointF>("slip");
    QTest::addColumn<QString>("stallAt");
    QTest::addColumn<QString>("silentAt");
    QTest::addColumn<QString>("failAt"); // the camera stops delivering there
    QTest::addColumn<QString>("refusal"); // empty: accepted
    const QString silence = "No answer from the axis board: the values shown are not current";
    QTest::newRow("image follows the axes") << 5.0 << 4.0 << "" << QPointF() << "" << "" << "" << "";
    // A negative factor: X counts fall while the edge moves right, and the saved factor keeps the
    // sign.
    QTest::newRow("X axis against the image") << -5.0 << 4.0 << "" << QPointF() << "" << "" << "" << "";
    // With capture stopped at RIGHT, the X pixel stays at LEFT's 70, so the wizard sees no edge
    // motion.
    QTest::newRow("camera stalled: same X pixel twice") << 5.0 << 4.0 << "" << QPointF() << "RIGHT" << "" << ""
        << "Calibration failed: the edge did not move between the two regions";
    // cpz 0 keeps BOTTOM's counts at rest, and the 520 px shift moves the edge anyway, so the
    // pixel changed with no change in the Z reading.
    QTest::newRow("edge moved, Z scale did not") << 5.0 << 0.0 << "BOTTOM" << QPointF(0, 520) << "" << "" << ""
        << "Calibration failed: the axis reading did not change between the two regions";
    QTest::newRow("board silent at the last region") << 5.0 << 4.0 << "" << QPointF() << "" << "BOTTOM" << ""
        << silence;
    // The silence is told first, not the missing edge.
    QTest::newRow("board silent, no edge in the last region") << 5.0 << 4.0 << "BOTTOM" << QPointF(0, 100) << ""
        << "BOTTOM" << "" << silence;
    QTest::newRow("camera delivers nothing at the last region") << 5.0 << 4.0 << "" << QPointF() << "" << ""
        << "BOTTOM" << "The camera delivers no image: nothing can be measured on it";
}

// The four regions over a tool that moves with the board's counts: the
// factors are the counts per pixel of the camera model; a pair that did not
// move is refused and the calibration in force stays.
void TestConfiguration::wizard()
{
    QFETCH(double, cpx);
    QFETCH(double, cpz);
    QFETCH(QString, refusal);
    // These members are read by corner and by the box handler during the wizard's prompts.
    m_cpx = cpx;
    m_cpz = cpz;
    QFETCH(QString, slipRegion);
    QFETCH(QPointF, slip);
    QFETCH(QString, stallAt);
    m_stallAt = stallAt;
    QFETCH(QString, silentAt);
    m_silentAt = silentAt;
    QFETCH(QString, failAt);
    m_failAt = failAt;
    // Rows with no shift insert it under an empty name, which no prompt has.
    m_slipAt.insert(slipRegion, slip);
    // Factors in force before the wizard, shown with six decimals when the dialog opens.
    m_camera->XCalibration = 0.0123f;
    m_camera->ZCalibration = 0.0456f;
    startRig();
    open();
    QCOMPARE(ui->txtXcal->text(), QString("0.012300"));
    // The whole wizard runs inside this click, since the handler answers each box at once.
    QTest::mouseClick(ui->pbCalibration, Qt::LeftButton);
    QCOMPARE(m_boxes.value(0).text, QString("Probe X in LEFT region of interest"));
    QCOMPARE(m_boxes.value(3).text, QString("Probe Z in BOTTOM region of interest"));
    QCOMPARE(m_boxes.value(0).parent, m_host.get());
    // Four prompts and one result box.
    QCOMPARE(m_boxes.size(), 5);
    QVERIFY(m_dlg->isEnabled());
    // After the wizard the camera keeps measure lines on and the region ends at x 640.
    QCOMPARE(m_camera->roi.x2, 640);
    QVERIFY(m_camera->measureLines);
    const QSettings *f = file();
    // Region at the RIGHT prompt, holding the edge's pixel 590.
    QCOMPARE(m_roiAtBox.value(1), QRect(QPoint(560, 240), QPoint(619, 439)));
    QVERIFY(!m_enabledAtBox.last()); // the dialog comes back after the last box
    if (refusal.isEmpty()) {
        QCOMPARE(m_boxes.last().text, QString("Calibration updated"));
        // The factor is counts per pixel in millimetres: 2600 counts over 520 px gives 5 µm, shown
        // as 0.005; with cpx -5 it is -0.005.
        QVERIFY(qAbs(ui->txtXcal->text().toDouble() - cpx / 1000) < 1e-6);
        QVERIFY(qAbs(ui->txtZcal->text().toDouble() - cpz / 1000) < 1e-6);
        // The new factor is shown with eight decimals.
        QCOMPARE(ui->txtXcal->text().section('.', 1).size(), 8);
        QCOMPARE(f->value("camera/XCalibration").toString(), ui->txtXcal->text());
        QCOMPARE(f->value("camera/ZCalibration").toString(), ui->txtZcal->text());
        // The camera uses the value shown, as a float.
        QCOMPARE(m_camera->XCalibration, ui->txtXcal->text().toFloat());
    } else {
        // Board silence and a camera without images come as warnings; the other refusals are
        // critical.
        const bool deviceRefused = !silentAt.isEmpty() || !failAt.isEmpty();
        QCOMPARE(m_boxes.last().kind, deviceRefused ? QMessageBox::Warning : QMessageBox::Critical);
        QCOMPARE(m_boxes.last().text, refusal);
        QCOMPARE(ui->txtXcal->text(), QString("0.012300"));
        QCOMPARE(ui->txtZcal->text(), QString("0.045600"));
        QCOMPARE(m_camera->XCalibration, 0.0123f);
        // Refused: the file gains no calibration key.
        QVERIFY(!f->contains("camera/XCalibration"));
    }
}

void TestConfiguration::wizardRetryAndCancel()
{
    startRig();
    open();
    const QString before = ui->txtXcal->text();
    // LEFT with the edge outside the region, Retry, then Ok over the edge.
    m_slipAt.insert("LEFT", QPointF(-60, 0));
    // Ok at LEFT, Retry at the missing-line box, then Ok at the repeated LEFT, RIGHT and TOP, and
    // Cancel at BOTTOM.
    m_answers << QMessageBox::Ok << QMessageBox::Retry;
    m_answers << QMessageBox::Ok << QMessageBox::Ok << QMessageBox::Ok << QMessageBox::Cancel;
    // (the second LEFT prompt finds the tool back in place: the shift is used once)
    QTest::mouseClick(ui->pbCalibration, Qt::LeftButton);
    QStringList texts;
    for (const auto &b : m_boxes)
        texts << b.text;
    // Cancel at BOTTOM ends the wizard with no result box.
    QCOMPARE(texts, QStringList({"Probe X in LEFT region of interest", "No measure line detected",
                                 "Probe X in LEFT region of interest", "Probe X in RIGHT region of interest",
                                 "Probe Z in TOP region of interest", "Probe Z in BOTTOM region of interest"}));
    QCOMPARE(m_roiAtBox.value(2), m_roiAtBox.value(0)); // Retry: the same region again
    // Cancel keeps the factors in force and writes nothing.
    QCOMPARE(ui->txtXcal->text(), before);
    QVERIFY(!file()->contains("camera/XCalibration"));
    // The region is set back after the wizard, with x1 at 1.
    QCOMPARE(m_camera->roi.x1, 1);
    // The dialog is enabled again after the last box.
    QVERIFY(m_dlg->isEnabled());
}

void TestConfiguration::screenshots()
{
    QVERIFY(m_wd->writeFile("custom/Acme", "[Settings]\nVendorName=Acme\n"));
    App::kovraSettings().setValue("/Translations/Tr0", "English|none");
    App::kovraSettings().setValue("/Translations/Tr1", "Italiano|it");
    MachineSettings.Language = "English|none";
    // Options switched on so the pages show their dependent controls in the pictures.
    MachineSettings.automaticSpindle = MachineSettings.hasNfc = true;
    MachineSettings.ppEnabled = true;
    MachineSettings.custom = MachineSettings.logoPrint = "Kovra";
    m_camera->XCalibration = 0.005f;
    m_camera->ZCalibration = 0.004f;
    // A full sensor set, so the camera page shows values instead of defaults.
    m_camera->sensorSets[0] = {12, 1.0f, 8, 0, 128, 120, 96, 100};
    m_camera->scanline = 320;
    open(); // with the configuration code: every control shown
    // Page 1 is open and enabled at opening for the configuration user.
    QVERIFY(ui->toolBox->isItemEnabled(1) && ui->toolBox->currentIndex() == 1);
    QVERIFY(!ui->gbCameraSettings->isHidden() && !ui->tbSaveXref->isHidden());
    // Placed at x 640 when it opens.
    QCOMPARE(m_dlg->pos(), QPoint(640, 0));
    for (int page = 0; page < 2; ++page) {
        ui->toolBox->setCurrentIndex(page);
        QCoreApplication::sendPostedEvents(); // the page is laid out before it is drawn
        QVERIFY(saveScreenshot(m_dlg, page == 0 ? "configuration-settings" : "configuration-advanced"));
    }
}

// Creates the application and runs each private slot as a test, its _data rows first.
QTEST_MAIN(TestConfiguration)
#include "tst_configuration.moc"
