/*
 * Configuration panel of the main window: it loads the global machine settings record and the
 * camera's current sensor set into its controls and keeps a snapshot of each as it stood when
 * opened or last saved. Sensor sliders, the scan line and the debug and zero-reset boxes act on
 * the camera or the live record at once; every other control is only read into a copy of the
 * record by getMacSettings. Saving asks first, writes the sensor keys and then the machine keys
 * through writeKeys, and only once the file took them updates the record, the snapshot and the
 * parent's screen. Closing compares the controls with both snapshots and offers Save, Discard or
 * Cancel. A calibration wizard probes an edge in two regions per axis and stores the derived
 * factors.
 */
#include "machines/cconfiguration.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QToolBox>
#include <QToolButton>

#include <cmath>
#include <memory>

#include "axis/cAxisInterface.h"
#include "axis/measureserver.h"
#include "machines/ConfigurationForm.h"
#include "machines/ParentLink.h"
#include "shared/App.h"
#include "widgets/QMessageBoxKovra.h"

namespace {

// Built-in vendor: default vendor name and label text, and the last entry of the customization
// list; picked whenever the stored customization is empty or equal to it.
const char kVendor[] = "Kovra";
// Password given to the built-in customization, and to a customization file that has no password
// of its own.
const char kDefaultPassword[] = "tavo";
// Language stored for a picked entry that has no file in languages, i.e. a translation line that
// did not split into exactly two parts.
const char kNoLanguage[] = "English|none";

// The two records differ in a field the dialog shows (debug, vendor name and
// logo name are not compared: the first is run-time, the others follow the
// customization).
bool sameShownFields(const s_MachineSettings &a, const s_MachineSettings &b)
{
    // Used both to skip a save that would write nothing and to decide whether closing has to ask.
    return a.isMM == b.isMM && a.isRadius == b.isRadius && a.Language == b.Language && a.Password == b.Password
        && a.hasIndex == b.hasIndex && a.type == b.type && a.hasCAxis == b.hasCAxis
        && a.coarseZeroSearch == b.coarseZeroSearch && a.disableAnimation == b.disableAnimation
        && a.zeroReset == b.zeroReset && a.isPivra == b.isPivra && a.ClearLabelMode == b.ClearLabelMode
        && a.ppEnabled == b.ppEnabled && a.ppFormatLocked == b.ppFormatLocked && a.ppDirLocked == b.ppDirLocked
        && a.balluffEnabled == b.balluffEnabled && a.logoPrint == b.logoPrint && a.custom == b.custom
        && a.angularHead == b.angularHead && a.disableRunout == b.disableRunout && a.hasNfc == b.hasNfc
        && a.automaticSpindle == b.automaticSpindle;
}

// All eight values take part, factor and hue too though no slider here sets them, so the sensor
// counts as unchanged only when every one matches.
bool sameSensorSet(const CVideoDevice::SensorSet &a, const CVideoDevice::SensorSet &b)
{
    return a.Brightness == b.Brightness && a.factor == b.factor && a.Contrast == b.Contrast && a.hue == b.hue
        && a.BiasB == b.BiasB && a.BiasR == b.BiasR && a.BiasGB == b.BiasGB && a.BiasGR == b.BiasGR;
}

// A key of a customization file; absent keys read as "*".
QString customValue(QSettings &file, const char *key, const QString &fallback)
{
    // A key that is present with the literal value "*" also yields the fallback.
    const QString v = file.value(QLatin1String(key), QStringLiteral("*")).toString();
    return v == QLatin1String("*") ? fallback : v;
}

std::unique_ptr<QSettings> customFile(const QString &name)
{
    // The same ./custom directory, relative to the working directory, that fillCustomizations
    // lists, so a name picked from the list opens its own file; read as UTF-8.
    auto file = std::make_unique<QSettings>(QStringLiteral("./custom/") + name, QSettings::IniFormat);
    file->setIniCodec("UTF-8");
    return file;
}

} // namespace

cConfiguration::cConfiguration(CVideoDevice *cam, cAxisInterface *axisLink, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_cConfiguration)
    , camera(cam)
    , axis(axisLink)
    , settingsSnapshot(MachineSettings)
{
    ui->setupUi(this);
    // The panel is deleted once a close is accepted; an ignored close in closeEvent keeps it
    // alive.
    setAttribute(Qt::WA_DeleteOnClose);
    // A child panel of the main window beside the camera view, not a window.
    setWindowFlags(Qt::Widget | Qt::FramelessWindowHint);

    // Read once: the mode picks the slider ranges, which of the camera's two sensor sets the
    // sliders edit and which settings group they are saved to, for the dialog's whole life.
    sensorMode = camera->sensorMode;

    ui->chkDebug->setChecked(MachineSettings.debug);
    ui->chkEnableCAxis->setChecked(MachineSettings.hasCAxis);
    ui->chkCoarseZeroSearch->setChecked(MachineSettings.coarseZeroSearch);
    ui->chkDisableAnimation->setChecked(MachineSettings.disableAnimation);
    ui->chkPivra->setChecked(MachineSettings.isPivra);
    ui->chkEnableZeroReset->setChecked(MachineSettings.zeroReset);
    ui->chkEnablePostPro->setChecked(MachineSettings.ppEnabled);
    ui->chkBalluff->setChecked(MachineSettings.balluffEnabled);
    ui->leLabelLogo->setText(MachineSettings.logoPrint);
    ui->chkAngularHeads->setChecked(MachineSettings.angularHead);
    ui->chkDisableRunOut->setChecked(MachineSettings.disableRunout);
    ui->chkAutomatic->setChecked(MachineSettings.automaticSpindle);

    // Locks without the post-processor mean nothing: cleared in the record
    // (the snapshot keeps them, so Discard brings them back).
    if (!MachineSettings.ppEnabled) {
        MachineSettings.ppFormatLocked = false;
        MachineSettings.ppDirLocked = false;
        ui->chkPostproLocked->setEnabled(false);
        ui->chkFolderLocked->setEnabled(false);
    }
    // Set after the clearing above, so without the post-processor both lock boxes show unticked
    // and disabled.
    ui->chkPostproLocked->setChecked(MachineSettings.ppFormatLocked);
    ui->chkFolderLocked->setChecked(MachineSettings.ppDirLocked);
    // Connected after every box has its value, so building the dialog does not clear the locks
    // through toggleEnablePP.
    connect(ui->chkEnablePostPro, &QCheckBox::toggled, this, &cConfiguration::toggleEnablePP);

    // Mode 0 allows exposure 1 to 25 and gain 0 to 25, any other mode 1 to 2047 and 0 to 47.
    if (sensorMode == 0) {
        ui->sliExposure->setRange(1, 25);
        ui->sliGain->setRange(0, 25);
    } else {
        ui->sliExposure->setRange(1, 2047);
        ui->sliGain->setRange(0, 47);
    }
    // These two write the live record directly, so they act before any save and are undone only by
    // Discard.
    connect(ui->chkDebug, &QCheckBox::toggled, this, &cConfiguration::toggleDebug);
    connect(ui->chkEnableZeroReset, &QCheckBox::toggled, this, &cConfiguration::toggleEnableZeroReset);

    // Each control gets its value before its slot is linked: building the
    // dialog changes nothing in the camera (a value out of range shows at the
    // bound while the camera keeps its own).
    const SensorSet &set = sensorSet();
    ui->sliExposure->setValue(set.Brightness);
    connect(ui->sliExposure, &QSlider::valueChanged, this, &cConfiguration::setExposure);
    ui->sliGain->setValue(set.Contrast);
    connect(ui->sliGain, &QSlider::valueChanged, this, &cConfiguration::setGain);
    ui->sliBiasB->setValue(set.BiasB);
    connect(ui->sliBiasB, &QSlider::valueChanged, this, &cConfiguration::setBiasB);
    ui->sliBiasGB->setValue(set.BiasGB);
    connect(ui->sliBiasGB, &QSlider::valueChanged, this, &cConfiguration::setBiasGB);
    ui->sliBiasR->setValue(set.BiasR);
    connect(ui->sliBiasR, &QSlider::valueChanged, this, &cConfiguration::setBiasR);
    ui->sliBiasGR->setValue(set.BiasGR);
    connect(ui->sliBiasGR, &QSlider::valueChanged, this, &cConfiguration::setBiasGR);
    // Row 0 stands for no manual scan line: the box shows unticked, the slider keeps its designer
    // value, and both scan line controls stay disabled.
    const int scanRow = camera->scanline;
    ui->chkManualScanline->setChecked(scanRow != 0);
    if (scanRow != 0)
        ui->sliScanline->setValue(scanRow);
    ui->sliScanline->setEnabled(scanRow != 0);
    ui->spinScanline->setEnabled(scanRow != 0);
    connect(ui->chkManualScanline, &QCheckBox::toggled, this, &cConfiguration::toggleScanline);
    connect(ui->sliScanline, &QSlider::valueChanged, this, &cConfiguration::setScanline);
    // The id selects the settings group for sensor and calibration keys: 0 the plain groups, any
    // other id the groups ending in 1.
    cameraId = camera->getCameraId();
    // Taken after every setValue; since each slot was linked only after its value was set, this
    // equals the set the camera had on opening.
    sensorSnapshot = sensorSet();

    ui->rbMM->setChecked(MachineSettings.isMM);
    ui->rbInch->setChecked(!MachineSettings.isMM);
    ui->rbRadius->setChecked(MachineSettings.isRadius);
    ui->rbDiameter->setChecked(!MachineSettings.isRadius);
    ui->chkIndex->setChecked(MachineSettings.hasIndex);
    ui->lePassword->setText(MachineSettings.Password);

    fillLanguages();

    showCalibration();
    connect(ui->pbCalibration, &QToolButton::clicked, this, &cConfiguration::slotCalibrationWizard);

    // Types other than 0 and 3 leave the type buttons as designed; getMacSettings keeps the stored
    // type when no button is checked.
    if (MachineSettings.type == 0)
        ui->rbT8B->setChecked(true);
    else if (MachineSettings.type == 3)
        ui->rbT9C->setChecked(true);
    // A mode outside 0 to 2 checks no option, and getMacSettings then keeps the stored mode.
    switch (MachineSettings.ClearLabelMode) {
    case 0: ui->optLabelClearNone->setChecked(true); break;
    case 1: ui->optLabelClearYes->setChecked(true); break;
    case 2: ui->optLabelClearConfirm->setChecked(true); break;
    default: break;
    }

    connect(ui->tbCancel, &QPushButton::clicked, this, &cConfiguration::exitConfig);
    connect(ui->tbSave, &QPushButton::clicked, this, &cConfiguration::writeSettings);
    // Each string-based link to updGui is made only when hasMember reports the parent has that
    // signal or slot; updGui is emitted only after a save the file took.
    if (hasMember(parent, SIGNAL(sigUpdGui())))
        connect(this, SIGNAL(updGui()), parent, SIGNAL(sigUpdGui()));
    if (hasMember(parent, SLOT(activateMachineSettings())))
        connect(this, SIGNAL(updGui()), parent, SLOT(activateMachineSettings()));

    // Page 1 of the tool box is reachable only by either super role, which also opens on it; the
    // camera sensor group shows for the configuration role alone.
    const bool advanced = isSuperUser || isSuperConfigUser;
    ui->toolBox->setItemEnabled(1, advanced);
    ui->toolBox->setCurrentIndex(advanced ? 1 : 0);
    ui->gbCameraSettings->setVisible(isSuperConfigUser);

    ui->lblSoftwareVersion->setText(tr("Software version") + QStringLiteral(" 3.0"));
    ui->lblAxbVersion->setText(MachineSettings.axbVersion);

    // fillCustomizations links its change handler only after selecting the stored entry, so
    // opening the dialog loads no customization file.
    fillCustomizations();
    showSpindleButtons();
    // Placed at x 640, to the right of the 640-pixel-wide camera view.
    move(640, 0);
}

cConfiguration::~cConfiguration()
{
    delete ui;
}

// A reference into the camera's own array: writes through it change the live set that SetSensor
// applies. Index 0 for mode 0, 1 for any other mode.
CVideoDevice::SensorSet &cConfiguration::sensorSet() const
{
    return camera->sensorSets[sensorMode == 0 ? 0 : 1];
}

bool cConfiguration::sensorUnchanged() const
{
    return sameSensorSet(sensorSet(), sensorSnapshot);
}

// Mode 0 on camera 0 gives "/sensorMeasure/"; a non-zero mode with a non-zero camera id gives
// "/sensorInspection1/". writeSettings appends the key names.
QString cConfiguration::sensorGroup() const
{
    return (sensorMode == 0 ? QStringLiteral("/sensorMeasure") : QStringLiteral("/sensorInspection"))
        + (cameraId == 0 ? QStringLiteral("/") : QStringLiteral("1/"));
}

// Called only from the constructor: the buttons follow the record as loaded, not the
// automatic-spindle box as ticked later.
void cConfiguration::showSpindleButtons()
{
    const s_MachineSettings &ms = MachineSettings;
    ui->tbSetCZero->setVisible(ms.hasNfc);
    ui->gbAutomaticSpindle->setVisible(ms.hasNfc || ms.automaticSpindle);
    ui->tbCleanSpindle->setVisible(ms.automaticSpindle);
    const bool service = (isSuperUser || isSuperConfigUser) && ms.automaticSpindle;
    ui->tbSaveXref->setVisible(service);
    ui->tbSaveZref->setVisible(service);
    ui->tbResetSpindleDb->setVisible(service);
}

// Settings record ---------------------------------------------------------------

s_MachineSettings cConfiguration::getMacSettings()
{
    // Starts from the live record, so fields without a control here (debug, zero reset, vendor
    // name, logo name) pass through as they are.
    s_MachineSettings ms = MachineSettings;
    ms.hasIndex = ui->chkIndex->isChecked();
    ms.Password = ui->lePassword->text();
    // A language the list cannot show, or none stored, stays as stored
    // until the operator picks an entry.
    if (ui->cmbLanguage->currentIndex() != openedLanguage)
        ms.Language = createIniLang(ui->cmbLanguage->currentText());
    ms.isMM = ui->rbMM->isChecked();
    ms.isRadius = ui->rbRadius->isChecked();
    ms.hasCAxis = ui->chkEnableCAxis->isChecked();
    ms.coarseZeroSearch = ui->chkCoarseZeroSearch->isChecked();
    ms.disableAnimation = ui->chkDisableAnimation->isChecked();
    ms.isPivra = ui->chkPivra->isChecked();
    ms.ppEnabled = ui->chkEnablePostPro->isChecked();
    // Also changes the screen: without the post-processor both lock boxes are unticked, on a save
    // and on the close check alike.
    if (!ms.ppEnabled) {
        ui->chkFolderLocked->setChecked(false);
        ui->chkPostproLocked->setChecked(false);
    }
    ms.ppDirLocked = ui->chkFolderLocked->isChecked();
    ms.ppFormatLocked = ui->chkPostproLocked->isChecked();
    ms.balluffEnabled = ui->chkBalluff->isChecked();
    ms.angularHead = ui->chkAngularHeads->isChecked();
    ms.disableRunout = ui->chkDisableRunOut->isChecked();
    // The box sets both options once the operator changes it; until then an
    // NFC reader fitted without the automatic spindle stays as stored.
    const bool spindle = ui->chkAutomatic->isChecked();
    // Example: stored NFC on, automatic spindle off, box left unticked: NFC stays on; ticking it
    // gives both on, unticking later both off.
    if (spindle != ms.automaticSpindle)
        ms.hasNfc = spindle;
    ms.automaticSpindle = spindle;
    // The field holds 15 characters: showing the start of a longer text is no edit of it.
    const QString logo = ui->leLabelLogo->text();
    // Example: a stored 20-character text shows its first 15; an untouched field keeps all 20,
    // while any edit stores the field's text trimmed.
    ms.logoPrint = logo == ms.logoPrint.left(ui->leLabelLogo->maxLength()) ? ms.logoPrint : logo.trimmed();
    // A customization the list cannot show (its file gone, or settings taken
    // from another machine) stays as stored until the operator picks an entry.
    if (ui->cmbCustom->currentIndex() >= 0)
        ms.custom = ui->cmbCustom->currentText();
    if (ui->optLabelClearNone->isChecked())
        ms.ClearLabelMode = 0;
    else if (ui->optLabelClearYes->isChecked())
        ms.ClearLabelMode = 1;
    else if (ui->optLabelClearConfirm->isChecked())
        ms.ClearLabelMode = 2;
    // The first checked type button wins; none checked keeps the stored type.
    if (ui->rbT8A->isChecked()) {
        ms.type = 1;
    } else if (ui->rbT8B->isChecked()) {
        ms.type = 0;
    } else if (ui->rbT9C->isChecked()) {
        ms.type = 3;
        // The T9C clamps by itself: no vacuum clamping option.
        ui->chkPivra->setChecked(false);
        ms.isPivra = false;
    }
    return ms;
}

// Every save path goes through here: on false the operator has already seen the box, so callers
// only return false.
bool cConfiguration::writeKeys(const QVector<App::SettingsKey> &values)
{
    if (App::writeKovraSettings(values))
        return true;
    QMessageBoxKovra::critical(this, tr("Configuration"), tr("Settings could not be saved"), QMessageBox::Ok);
    return false;
}

bool cConfiguration::writeSettings()
{
    // Any answer but Yes saves nothing and returns false, which keeps the panel open when called
    // from closeEvent's Save.
    if (QMessageBoxKovra::question(this, tr("Configuration"), tr("Save settings as default?"),
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return false;

    // Sensor keys are written apart and first: changed sliders are stored even when the record
    // itself is unchanged, and a failed sensor write stops before the machine keys.
    if (!sensorUnchanged()) {
        const SensorSet &set = sensorSet();
        const SensorSet &was = sensorSnapshot;
        const QString group = sensorGroup();
        if (!writeKeys({{group + QLatin1String("Brightness"), set.Brightness, was.Brightness},
                        {group + QLatin1String("Contrast"), set.Contrast, was.Contrast},
                        {group + QLatin1String("BiasR"), set.BiasR, was.BiasR},
                        {group + QLatin1String("BiasB"), set.BiasB, was.BiasB},
                        {group + QLatin1String("BiasGB"), set.BiasGB, was.BiasGB},
                        {group + QLatin1String("BiasGR"), set.BiasGR, was.BiasGR}}))
            return false;
        // The sensor snapshot follows the file now, so a later close does not ask about these
        // values even if the machine write below fails.
        sensorSnapshot = set;
    }

    s_MachineSettings ms = getMacSettings();
    // Checked after the sensor write, so an empty password refuses only the machine keys.
    if (ms.Password.isEmpty()) {
        QMessageBoxKovra::critical(this, tr("Configuration"), tr("Invalid empty password"), QMessageBox::Ok);
        return false;
    }
    // Nothing shown changed: true with no write, no snapshot update and no updGui.
    if (sameShownFields(ms, settingsSnapshot))
        return true;

    // A changed customization replaces the password and label text read from the controls with the
    // file's values, or the built-in ones for the built-in entry or an empty name; the fields show
    // them after the write.
    if (ms.custom != settingsSnapshot.custom) {
        if (ms.custom.isEmpty() || ms.custom == QLatin1String(kVendor)) {
            ms.vendorName = QString::fromLatin1(kVendor);
            ms.logoName.clear();
            ms.Password = QString::fromLatin1(kDefaultPassword);
            ms.logoPrint = QString::fromLatin1(kVendor);
        } else {
            // Keys missing from the file, or stored as "*", take the fallbacks given here.
            auto file = customFile(ms.custom);
            ms.vendorName = customValue(*file, "/Settings/VendorName", QString::fromLatin1(kVendor));
            ms.logoName = customValue(*file, "/Settings/logo", QString());
            ms.logoPrint = customValue(*file, "/Settings/logoPrint", QString::fromLatin1(kVendor));
            ms.Password = customValue(*file, "/Settings/password", QString::fromLatin1(kDefaultPassword));
        }
    }
    // Only informs: the save goes on with the new spindle option.
    if (ms.automaticSpindle != settingsSnapshot.automaticSpindle)
        QMessageBoxKovra::warning(this, tr("Automatic spindle"),
                                  tr("Automatic spindle option has changed") + tr("Application must be restarted"),
                                  QMessageBox::Ok);

    // The screen must not claim a state the file does not hold: no record,
    // no snapshot and no refresh unless the file took it.
    // Each key with the value the dialog opened on: what the operator did
    // not change keeps its bytes in the file.
    const s_MachineSettings &was = settingsSnapshot;
    if (!writeKeys({
            {QStringLiteral("/Machine/isMM"), ms.isMM, was.isMM},
            {QStringLiteral("/Machine/isRadius"), ms.isRadius, was.isRadius},
            {QStringLiteral("/Machine/Password"), ms.Password, was.Password},
            {QStringLiteral("/Machine/Language"), ms.Language, was.Language},
            {QStringLiteral("/Machine/type"), ms.type, was.type},
            {QStringLiteral("/Machine/hasCAxis"), ms.hasCAxis, was.hasCAxis},
            {QStringLiteral("/Machine/hasIndex"), ms.hasIndex, was.hasIndex},
            {QStringLiteral("/Machine/coarseZeroSearch"), ms.coarseZeroSearch, was.coarseZeroSearch},
            {QStringLiteral("/Machine/disableAnimation"), ms.disableAnimation, was.disableAnimation},
            {QStringLiteral("/Machine/isPivra"), ms.isPivra, was.isPivra},
            {QStringLiteral("/Machine/ClearLabelMode"), ms.ClearLabelMode, was.ClearLabelMode},
            {QStringLiteral("/Machine/ppEnabled"), ms.ppEnabled, was.ppEnabled},
            {QStringLiteral("/Machine/ppDirLocked"), ms.ppDirLocked, was.ppDirLocked},
            {QStringLiteral("/Machine/ppFormatLocked"), ms.ppFormatLocked, was.ppFormatLocked},
            {QStringLiteral("/Machine/balluffEnabled"), ms.balluffEnabled, was.balluffEnabled},
            {QStringLiteral("/Machine/angularHead"), ms.angularHead, was.angularHead},
            {QStringLiteral("/Machine/disableRunout"), ms.disableRunout, was.disableRunout},
            {QStringLiteral("/Machine/automaticSpindle"), ms.automaticSpindle, was.automaticSpindle},
            {QStringLiteral("/Machine/hasNfc"), ms.hasNfc, was.hasNfc},
            {QStringLiteral("/Machine/logoPrint"), ms.logoPrint, was.logoPrint},
            {QStringLiteral("/Machine/custom"), ms.custom, was.custom},
            {QStringLiteral("/Machine/vendorName"), ms.vendorName, was.vendorName},
            {QStringLiteral("/Machine/logoName"), ms.logoName, was.logoName}}))
        return false;

    // Record first, then the snapshot that closeEvent and the next save compare against.
    MachineSettings = ms;
    settingsSnapshot = MachineSettings;
    // The entry saved is the one a later pick is measured from.
    openedLanguage = ui->cmbLanguage->currentIndex();
    // A customization may have replaced the password and the label text.
    ui->lePassword->setText(ms.Password);
    ui->leLabelLogo->setText(ms.logoPrint);
    // Reaches the parent's slots linked in the constructor, if any.
    emit updGui();
    return true;
}

void cConfiguration::exitConfig()
{
    // Measure lines go off even when the close below is then refused.
    camera->setMeasureLines(false);
    close();
}

void cConfiguration::closeEvent(QCloseEvent *event)
{
    // Runs getMacSettings for the comparison, with its effects on the lock, vacuum-clamping boxes.
    const s_MachineSettings ms = getMacSettings();
    if (!sensorUnchanged() || !sameShownFields(ms, settingsSnapshot)) {
        const QMessageBox::StandardButton answer = QMessageBoxKovra::question(
            this, tr("Configuration"), tr("Settings changed but not saved"),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer == QMessageBox::Discard) {
            // Restores the record, including debug and zero reset set live, and the camera's
            // sensor set, which SetSensor applies at once.
            MachineSettings = settingsSnapshot;
            sensorSet() = sensorSnapshot;
            camera->SetSensor();
            event->accept();
        } else if (answer == QMessageBox::Save) {
            // writeSettings returns false on No, on an empty password or on a refused write; the
            // panel then stays open.
            if (writeSettings())
                event->accept();
            else
                event->ignore();
        } else {
            // Cancel returns before the scan line is reset, so a manual scan line stays while the
            // panel stays.
            event->ignore();
            return;
        }
    } else {
        event->accept();
    }
    // Reached after every branch but Cancel.
    camera->scanline = 0;
}

// Run-time switches and post-processor options ------------------------------------

void cConfiguration::toggleDebug(bool on)
{
    MachineSettings.debug = on;
}

void cConfiguration::toggleEnableZeroReset(bool on)
{
    MachineSettings.zeroReset = on;
}

// Any toggle unticks both locks; they can be ticked again only while the post-processor is on.
void cConfiguration::toggleEnablePP(bool)
{
    ui->chkPostproLocked->setChecked(false);
    ui->chkFolderLocked->setChecked(false);
    const bool enabled = ui->chkEnablePostPro->isChecked();
    ui->chkPostproLocked->setEnabled(enabled);
    ui->chkFolderLocked->setEnabled(enabled);
}

// Camera sensor and scan line ----------------------------------------------------

void cConfiguration::setExposure(int value)
{
    // Each sensor slider changes the live set and applies it at once; the snapshot stays as the
    // basis for Save and Discard.
    sensorSet().Brightness = value;
    camera->SetSensor();
}

void cConfiguration::setGain(int value)
{
    sensorSet().Contrast = value;
    camera->SetSensor();
}

void cConfiguration::setBiasB(int value)
{
    sensorSet().BiasB = value;
    camera->SetSensor();
}

void cConfiguration::setBiasGB(int value)
{
    sensorSet().BiasGB = value;
    camera->SetSensor();
}

void cConfiguration::setBiasR(int value)
{
    sensorSet().BiasR = value;
    camera->SetSensor();
}

void cConfiguration::setBiasGR(int value)
{
    sensorSet().BiasGR = value;
    camera->SetSensor();
}

void cConfiguration::toggleScanline(bool on)
{
    // On takes the spin box's row, off stores 0, the value the constructor reads as no manual scan
    // line.
    camera->scanline = on ? qint16(ui->spinScanline->value()) : qint16(0);
    ui->sliScanline->setEnabled(on);
    ui->spinScanline->setEnabled(on);
}

void cConfiguration::setScanline(int row)
{
    camera->scanline = qint16(row);
}

// Pixel calibration -----------------------------------------------------------------

QMessageBox::StandardButton cConfiguration::cameraBox(QMessageBox::Icon kind, const QString &text,
                                                      QMessageBox::StandardButtons buttons)
{
    // Boxes belong to the parent widget rather than to this panel, which the wizard disables.
    const QString title = tr("Calibration");
    QWidget *owner = parentWidget();
    // With a handler installed its box is used, and the placement below is skipped.
    if (QMessageBoxKovra::hasHandler()) {
        switch (kind) {
        case QMessageBox::Critical: return QMessageBoxKovra::critical(owner, title, text, buttons);
        case QMessageBox::Question: return QMessageBoxKovra::question(owner, title, text, buttons);
        default: return QMessageBoxKovra::information(owner, title, text, buttons);
        }
    }
    // Shown first so its frame is known, then centred on the 640 x 640 camera
    // view and 128 pixels lower, out of the way of the regions probed.
    auto *box = new QMessageBox(kind, title, text, buttons, owner);
    box->show();
    const QRect frame = box->frameGeometry();
    // Example: a 300 x 120 frame gives right minus left 299 and bottom minus top 119, so x = (639
    // - 299) / 2 = 170 and y = (639 - 119) / 2 + 128 = 388.
    box->move((639 - (frame.right() - frame.left())) / 2, (639 - (frame.bottom() - frame.top())) / 2 + 128);
    // Shown already, then run modally; deleted right after its answer is taken.
    const auto answer = QMessageBox::StandardButton(box->exec());
    delete box;
    return answer;
}

void cConfiguration::endWizard()
{
    // Back to the whole 640 x 640 view starting at 1, 1, and the panel enabled again: the shared
    // exit of every cancelled step.
    camera->roi = {1, 1, 640, 640};
    setEnabled(true);
}

void cConfiguration::slotCalibrationWizard()
{
    // One probing step: the region the camera looks in, its prompt, the axis it belongs to and the
    // two readings it collects.
    struct Step
    {
        CVideoDevice::Roi roi;
        const char *prompt;
        bool xAxis;
        double pixel = 0;   // edge position with its sub-pixel offset
        double axisMm = 0;
    };
    // Each axis has two regions on opposite sides of the view, 520 pixels apart: X left and right
    // at the same rows, Z top and bottom at the same columns.
    Step steps[] = {
        {{40, 240, 99, 439}, QT_TR_NOOP("Probe X in LEFT region of interest"), true},
        {{560, 240, 619, 439}, QT_TR_NOOP("Probe X in RIGHT region of interest"), true},
        {{220, 40, 419, 99}, QT_TR_NOOP("Probe Z in TOP region of interest"), false},
        {{220, 560, 419, 619}, QT_TR_NOOP("Probe Z in BOTTOM region of interest"), false},
    };

    // The panel stays disabled through the wizard; every exit below enables it again.
    camera->setMeasureLines(true);
    setEnabled(false);
    for (Step &step : steps) {
        camera->roi = step.roi;
        // X steps read the extreme at EXT_MIN_X and its x coordinate, Z steps the one at EXT_MIN_Y
        // and its y.
        const int extreme = step.xAxis ? EXT_MIN_X : EXT_MIN_Y;
        EdgeResult r;
        // Repeats until a frame holds a valid edge; Cancel on either box ends the wizard with
        // nothing stored.
        for (;;) {
            if (cameraBox(QMessageBox::Question, tr(step.prompt), QMessageBox::Ok | QMessageBox::Cancel)
                != QMessageBox::Ok) {
                endWizard();
                return;
            }
            // The board's silence and the camera's outage first, as every
            // measure: an edge seen says nothing of positions no longer sent.
            if (MeasureServer::refusedForDevices(axis, parentWidget())) {
                endWizard();
                return;
            }
            // The check, the point and its sub-pixel part from one frame: a
            // frame without an edge coming in between would leave a stale point.
            r = camera->result();
            if (r.valid[extreme])
                break;
            if (cameraBox(QMessageBox::Critical, tr("No measure line detected"), QMessageBox::Retry | QMessageBox::Cancel)
                != QMessageBox::Retry) {
                endWizard();
                return;
            }
        }
        const POINT &p = r.point[extreme];
        // Example: sub-pixel part 0.25 and point x 72 give 72.25.
        step.pixel = double(r.sub[extreme]) + (step.xAxis ? p.x : p.y);
        // Without an axis link every reading is 0, so the axis difference is 0 and the wizard
        // fails with the axis message unless an edge stood still.
        step.axisMm = !axis ? 0.0 : step.xAxis ? axis->GetX_DXFref() : axis->GetZ_DXFref();
    }

    // Example: left edge 72.25 at 10.0, right edge 590.75 at 36.0 gives 26.0 / 518.5, shown as
    // 0.05014465 per pixel.
    const double xAxis = steps[1].axisMm - steps[0].axisMm;
    const double xPixels = steps[1].pixel - steps[0].pixel;
    const double zAxis = steps[3].axisMm - steps[2].axisMm;
    const double zPixels = steps[3].pixel - steps[2].pixel;
    // An edge that stood still gives no factor at all, an axis that stood
    // still a factor of 0: either would make every camera measure wrong, so
    // the calibration in force stays (a negative factor is a valid one).
    const bool edgeStill = xPixels == 0.0 || zPixels == 0.0 || !std::isfinite(xAxis / xPixels)
        || !std::isfinite(zAxis / zPixels);
    if (edgeStill || xAxis == 0.0 || zAxis == 0.0) {
        camera->roi = {1, 1, 640, 640};
        cameraBox(QMessageBox::Critical,
                  edgeStill ? tr("Calibration failed: the edge did not move between the two regions")
                            : tr("Calibration failed: the axis reading did not change between the two regions"),
                  QMessageBox::Ok);
        setEnabled(true);
        return;
    }
    // Shown with 8 decimals; saveAxisCalibration stores this text and the camera takes it back as
    // float, so the factor in force is this rounding.
    ui->txtXcal->setText(QString::number(xAxis / xPixels, 'f', 8));
    ui->txtZcal->setText(QString::number(zAxis / zPixels, 'f', 8));
    camera->roi = {1, 1, 640, 640};
    saveAxisCalibration();
    setEnabled(true);
}

void cConfiguration::showCalibration()
{
    ui->txtXcal->setText(QString::number(double(camera->XCalibration), 'f', 6));
    ui->txtZcal->setText(QString::number(double(camera->ZCalibration), 'f', 6));
}

void cConfiguration::saveAxisCalibration()
{
    // Same camera-id rule as sensorGroup: camera 0 the plain group, any other id the one ending in
    // 1.
    const QString group = cameraId == 0 ? QStringLiteral("/camera/") : QStringLiteral("/camera1/");
    // Calibration keys go without an opened value.
    if (!writeKeys({{group + QLatin1String("XCalibration"), ui->txtXcal->text()},
                    {group + QLatin1String("ZCalibration"), ui->txtZcal->text()}})) {
        // The factors the file refused are not the ones measures use.
        showCalibration();
        return;
    }
    // Measures go on with the calibration in force until the file holds the new one.
    camera->XCalibration = ui->txtXcal->text().toFloat();
    camera->ZCalibration = ui->txtZcal->text().toFloat();
    // Reached only after the file took both factors.
    cameraBox(QMessageBox::Information, tr("Calibration updated"), QMessageBox::Ok);
}

// Languages and customization ------------------------------------------------------

QString cConfiguration::createIniLang(const QString &name) const
{
    // Example: a list line "Name|file" makes the entry Name stored as "Name|file"; a name with no
    // recorded file stores the no-language value.
    const auto it = languages.constFind(name);
    if (it == languages.constEnd())
        return QString::fromLatin1(kNoLanguage);
    return name + QLatin1Char('|') + it.value();
}

void cConfiguration::fillLanguages()
{
    ui->cmbLanguage->clear();
    // Translations are read as Tr0, Tr1 and on; the first missing key, or one stored as "*", ends
    // the list, so a gap hides every later line.
    QSettings &s = App::kovraSettings();
    for (int i = 0;; ++i) {
        const QString value = s.value(QStringLiteral("/Translations/Tr%1").arg(i), QStringLiteral("*")).toString();
        if (value == QLatin1String("*"))
            break;
        const QStringList parts = value.split(QLatin1Char('|'));
        // A line without exactly two parts still adds an entry (its text up to the first '|') but
        // records no file for it.
        if (parts.size() == 2)
            languages.insert(parts.at(0), parts.at(1));
        ui->cmbLanguage->addItem(parts.at(0));
    }
    // Only a stored "name|file" of a listed name selects an entry: a name
    // alone (or none stored, which reads as one) is no language the list shows.
    const QStringList current = MachineSettings.Language.split(QLatin1Char('|'));
    // Index -1 selects nothing; getMacSettings keeps the stored language until the index changes.
    openedLanguage = current.size() == 2
        ? ui->cmbLanguage->findText(current.at(0), Qt::MatchExactly | Qt::MatchCaseSensitive)
        : -1;
    ui->cmbLanguage->setCurrentIndex(openedLanguage);
}

void cConfiguration::fillCustomizations()
{
    // Every file in ./custom, sorted by name ignoring case; the built-in entry follows them last.
    const QStringList files =
        QDir(QStringLiteral("./custom")).entryList({QStringLiteral("*")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    ui->cmbCustom->addItems(files);
    ui->cmbCustom->addItem(QString::fromLatin1(kVendor));
    // A stored customization not in the list gives -1: no entry selected, and getMacSettings keeps
    // the stored name.
    ui->cmbCustom->setCurrentIndex(
        ui->cmbCustom->findText(MachineSettings.custom, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // Index -1 yields empty item text, which activateCustomization treats as the built-in
    // defaults.
    connect(ui->cmbCustom, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { activateCustomization(ui->cmbCustom->itemText(index)); });
}

void cConfiguration::activateCustomization(QString name)
{
    // An empty name fills in the built-in password and label text without opening a file.
    if (name.isEmpty()) {
        ui->lePassword->setText(QString::fromLatin1(kDefaultPassword));
        ui->leLabelLogo->setText(QString::fromLatin1(kVendor));
        return;
    }
    // A name with no file behind it, such as the built-in entry, reads no keys and so gets the
    // same fallbacks.
    auto file = customFile(name);
    ui->leLabelLogo->setText(customValue(*file, "/Settings/logoPrint", QString::fromLatin1(kVendor)));
    ui->lePassword->setText(customValue(*file, "/Settings/password", QString::fromLatin1(kDefaultPassword)));
}
