/*
 * Builds and then drives the touch-screen main window. The constructor runs its set-up steps in a
 * fixed order: instance lock, database, camera, machine settings, axis link, widgets, TCP server,
 * live camera panel, then the side editors, which share one measure server. Each sliding frame is
 * registered with the animator under an id, an open place, a closed rectangle and a group.
 * closeStartPanels then closes them all except the label panel. After start-up the code runs on
 * signals: answers from the axis board reach UpdateAxis, which colours the read-outs and tracks
 * referencing. A change in the machine combo rebuilds the global CurrentMachine. Slots open and
 * close the side panels, locking and then unlocking the buttons that would leave them.
 */
#include "app/mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QThread>
#include <QUrl>

#include <cfloat>

#include "app/AxisDisplay.h"
#include "app/CameraPalettes.h"
#include "app/InstanceLock.h"
#include "app/MeasureCommands.h"
#include "app/MainWindowForm.h"
#include "app/TouchScreen.h"
#include "axis/ManageSerialPort.h"
#include "axis/cAxisInterface.h"
#include "tooling/DncSerialService.h"
#include "camera/VideoCollector.h"
#include "camera/VideoDevice.h"
#include "dnc/cDnc.h"
#include "exchange/postpro.h"
#include "rfid/cballuff.h"
#include "interface/CamPanel.h"
#include "axis/measureserver.h"
#include "axis/tcpserver.h"
#include "keyboard/myinputpanel.h"
#include "machines/MachineRows.h"
#include "machines/MachineNames.h"
#include "machines/cmachinelist.h"
#include "keyboard/myinputpanelcontext.h"
#include "shared/App.h"
#include "shared/FatalExit.h"
#include "widgets/QExtDoubleValidator.h"
#include "widgets/QMessageBoxKovra.h"
#include "shared/SharedStruct.h"
#include "shared/WholeFile.h"
#include "tooling/ToolTableReport.h"
#include "widgets/SharedWidgets.h"
#include "tooling/csetlist.h"
#include "tooling/ctoolset.h"

namespace {

// Written to the settings at start-up and shown in lblVersion.
const char kVersion[] = "3.0";

// The measure server is kept for the whole run and never deleted (the leak
// checker's suppression file names this function).
MeasureServer *keptMeasureServer(cAxisInterface *axis, AnimatedWidgets *animator)
{
    return new MeasureServer(axis, animator, nullptr, nullptr);
}

// Clamp or unclamp a tool: a red dot, green when the tool is clamped.
const char kClampSheet[] =
    "QPushButton{border: 0px solid rgb(125, 125, 125);background-color: qradialgradient(spread:pad, cx:0.5, "
    "cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0.421569 rgba(255, 0, 0, 255), stop:1 rgba(255, 255, 255, "
    "0));}QPushButton::checked{border: 0px solid rgb(125, 125, 125);background-color: qradialgradient(spread:pad, "
    "cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0.421569 rgba(0, 255, 0, 255), stop:1 rgba(255, 255, 255, "
    "0));}";

// Returns null when the edit has no validator or a validator of another class; the const_cast is
// needed because QLineEdit::validator() returns a const pointer.
QExtDoubleValidator *doubleValidator(QLineEdit *edit)
{
    return dynamic_cast<QExtDoubleValidator *>(const_cast<QValidator *>(edit->validator()));
}

} // namespace

// Static and writable, so it can be changed before a window is built; checkEnv hands it to
// onlyTouchPointers.
QString MainWindow::inputDeviceFolder = QStringLiteral("/dev/input/by-id");
// When set before construction, it is used instead of CVideoCollector::Instance().
CVideoCollector *MainWindow::videoCollector = nullptr;

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui_MainWindow)
    , animator(nullptr)
{
    // Found lines travel from the capture thread as queued signals.
    qRegisterMetaType<sLineParam>("struct sLineParam");
    // Both spellings of the vector type are registered, so a queued connection resolves whichever
    // one the signal names.
    qRegisterMetaType<QVector<sLineParam>>("QVector <struct sLineParam>");
    qRegisterMetaType<QVector<sLineParam>>("QVector<sLineParam>");

    // Every ui member is null until this call, so it has to come first.
    ui->setupUi(this);
    ui->frmBackground->move(0, 0);
    inspectionColorIndex = 0;
    isSuperUser = false;
    enableToolingup = false;
    geometryActive = 0;
    // Panels move at once while the window is built; the settings decide
    // about animation when construction is over.
    animator.enableAnimation(false);

    // Written before the checks below, so a start that is refused still records the version.
    App::writeKovraSettings({{QStringLiteral("/Software/Version"), QString::fromLatin1(kVersion)}});

    // On failure the constructor returns at once and builds nothing more; checkEnv has already
    // called fatalExit.
    if (!checkEnv())
        return;
    if (!openDatabase())
        return;
    // The machines name folders written too: once the database is open.
    removeSaveLeftovers();
    initLabelPrint();
    initCameraGui();

    // Group 2, the same group as the camera measuring panels, which open in the same place at
    // (100, 630).
    registerPanel(QStringLiteral("index"), ui->frmIndex, QPoint(100, 630), QRect(650, 1000, 0, 0), 2);
    connect(ui->tbExitIndex, &QPushButton::clicked, this, &MainWindow::slotExitButton);

    initValidators();

    // Only device 0 is used; with no device the start ends in fatalExit.
    collector = videoCollector ? videoCollector : CVideoCollector::Instance();
    if (collector->NumberOfVideoDevices() < 1) {
        fatalExit(nullptr, tr("device error"), tr("Impossible to detect camera!"));
        return;
    }
    camera = collector->GetVideoDevice(0);
    camera->setCameraId(0);
    // Captures at 1280 x 1024, while the live panel below is 640 x 640.
    camera->SetSize(1280, 1024);

    // While constructing is set, activateMachineSettings leaves animation off.
    readMachineSettings();
    initAxisInterface();
    initMainGui();
    // With an automatic spindle, the INDEX button gets no click handler here.
    if (!MachineSettings.automaticSpindle)
        connect(ui->tbIndex, &QPushButton::clicked, this, &MainWindow::slotIndex);
    initTcp();

    // The live view is 640 x 640 inside frmCamera; activateMachine sets the camera's region of
    // interest to match, from 1 to 640 on each side.
    camPanel = new CCamPanel(camera, axis, QSize(640, 640), ui->frmCamera, nullptr);

    connect(ui->tbProfile, &QPushButton::clicked, camera, &CVideoDevice::addProfile);
    connect(ui->tbDelProfile, &QPushButton::clicked, camera, &CVideoDevice::clearProfile);
    connect(camera, &CVideoDevice::sigFoundLines, camPanel, &CCamPanel::slotFoundLines);
    initPalette();


    // Placed after camPanel exists, so that activating the first machine also resets the reticle;
    // the measure server is made next because the toolset, tag and DNC editors take it.
    initMachine();
    measureServer = keptMeasureServer(axis, &animator);
    initToolset();
    initSetList();
    initMachineList();
    initBalluff();
    initPostPro();
    initDnc();

    // Seeds the lastZero flags, so that the first UpdateAxis reacts only to a real change in
    // referencing.
    chechAxisInitStatus();
    selectMachine(MachineNames::defaultMachine());


    // The rotation control sits in the top right corner of the live image.
    ui->frmRotated->setParent(camPanel);
    // 3 px in from the right and the top: with a panel 640 wide and a frame 100 wide, x = 640 -
    // 100 - 3 = 537.
    ui->frmRotated->move(camPanel->width() - ui->frmRotated->width() - 3, 3);
    // Shown only with an angular head on the line-measuring reticles.
    updateRotatedFrame(reticleGroup.checkedId());
    connectCommands();

    // Must come last: every panel has to be registered before it can be closed.
    closeStartPanels();
    constructing = false;
    complete = true;
}

MainWindow::~MainWindow()
{
    // Null when no socket address is set in the settings.
    if (tcpServer) {
        tcpServer->closeSocket();
        delete tcpServer;
        tcpServer = nullptr;
    }
    // The camera panel is deleted before the axis link it was given.
    delete camPanel;
    camPanel = nullptr;
    // The DNC line asks the axis link for positions: it goes first.
    delete dncSerial;
    dncSerial = nullptr;
    delete axis;
    axis = nullptr;
    // The device belongs to the collector, which keeps listing it and is
    // never deleted: it is closed here as its destructor would (light off).
    if (camera)
        camera->shutDown();
    // The widgets belong to their Qt parents; deleting ui frees only the pointer holder.
    delete ui;
}

void MainWindow::registerPanel(const QString &id, QWidget *widget, const QPoint &open, const QRect &closed,
                               int group)
{
    // open is where the panel shows, closed is where it is parked, and group ties together the
    // panels that share a place.
    animator.addWidget(id, widget, open, closed, group);
    // Kept in registration order, so that closeStartPanels can visit every panel.
    panelIds.append(id);
}

// The tables' and machines' panels: they share the right-hand place over the
// live view and start closed.
void MainWindow::addSidePanel(const QString &id, QWidget *panel)
{
    // Group 4 and the same open place as the label panel, so a side panel and the label panel
    // share the right-hand area.
    registerPanel(id, panel, QPoint(644, 200), QRect(650, 24, 0, 0), 4);
    animator.setStatus(id, false);
    // Given the central widget as parent after registration, then shown so the animator can slide
    // it into view.
    panel->setParent(ui->centralwidget);
    panel->show();
}

void MainWindow::setInputContext(MyInputPanelContext *context)
{
    inputContext = context;
    // A numeric spin box asked for the keyboard: the angular-head angle box.
    if (!inputContext)
        return;
    // The unique connection stops repeated calls with the same context from opening the box twice.
    connect(inputContext, &MyInputPanelContext::reqInputBox, this, &MainWindow::showAngularInput,
            Qt::UniqueConnection);
    // A box or panel that closes takes the keyboard that typed into it along:
    // left open, it would cover what comes next and type into a hidden field.
    // One that opens sends away the keyboard of every field but its own.
    connect(&animator, &AnimatedWidgets::statusChanged, context, [this, context](const QString &id, bool open) {
        if (open)
            context->leaveFor(animator.widget(id));
        else
            context->closeWith(animator.widget(id));
    });
}

// Single instance and touch-screen cursor -------------------------------------

bool MainWindow::checkEnv()
{
    // Held in a member, so the lock lasts as long as the window.
    instanceLock = std::make_unique<InstanceLock>();
    const InstanceLock::Result r = instanceLock->acquire();
    // A start that cannot lock runs beside whoever else can: refused too.
    if (r != InstanceLock::Acquired) {
        // The absolute path tells the user which lock file failed.
        const QString file = QFileInfo(instanceLock->fileName()).absoluteFilePath();
        fatalExit(this, MachineSettings.vendorName,
                  r == InstanceLock::HeldByOther ? tr("Program already in execution")
                                                 : tr("Unable to take the lock file %1").arg(file) + QLatin1Char('\n')
                                                       + instanceLock->errorString());
        return false;
    }

    // The cursor is blanked only when every pointer device is a touch device.
    if (onlyTouchPointers(inputDeviceFolder))
        QApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    return true;
}

void MainWindow::removeSaveLeftovers()
{
    // Every folder the program replaces whole files in, each once.
    QStringList folders = App::settingsFolders();
    // The list may name one folder several times, or name folders that do not exist; the loop
    // below sorts this out.
    folders << ToolTableReport::folder() << cBalluffUI::folder();
    for (const QString &output : MachineRows::outputFolders())
        folders << (output.isEmpty() ? QStringLiteral(".") : output);
    // A layout's write counter is drafted beside the file a link leads to.
    for (const QString &layout : MachineRows::tagLayouts())
        folders << QFileInfo(cBalluffUI::folder() + QLatin1Char('/') + layout).canonicalPath();
    QSet<QString> done;
    const QString settingsName = QFileInfo(App::settingsFile()).fileName();
    for (const QString &folder : qAsConst(folders)) {
        // Duplicates collapse on their canonical path, so "." and the absolute working folder are
        // cleaned once; a folder that does not exist has an empty canonical path and is skipped.
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (!canonical.isEmpty() && !done.contains(canonical)) {
            done.insert(canonical);
            WholeFile::removeDrafts(folder, settingsName);
        }
    }
}

// Construction steps ------------------------------------------------------------

void MainWindow::initLabelPrint()
{
    // Group 4, which it shares with the side panels added by addSidePanel.
    registerPanel(QStringLiteral("labelPrint"), ui->frmLabelPrint, QPoint(644, 200), QRect(650, 120, 0, 0), 4);
    connectLabelPanel();
    // The six label fields start empty, as slotMachineChanged leaves them too.
    for (QLineEdit *e : {ui->leXLabel, ui->leZLabel, ui->leAngleLabel, ui->leRadLabel, ui->leLabelCode, ui->leLabelT})
        e->setText(QString());
    animator.setStatus(QStringLiteral("labelPrint"), true);
}

void MainWindow::initCameraGui()
{
    // Group 0, shared with the vacuum panel, both at the bottom of the screen.
    registerPanel(QStringLiteral("cameraPanel"), ui->frmBottom2, QPoint(214, 250), QRect(640, 150, 0, 0), 0);
    registerPanel(QStringLiteral("setColor"), ui->frmSetColor, QPoint(100, 630), QRect(650, 1000, 0, 0), 2);
    registerPanel(QStringLiteral("setAngle"), ui->frmSetAngle, QPoint(100, 630), QRect(650, 1000, 0, 0), 2);
    registerPanel(QStringLiteral("getAngle"), ui->frmGetAngle, QPoint(100, 630), QRect(650, 1000, 1, 1), 2);
    registerPanel(QStringLiteral("setPoint2P"), ui->frmSetPoint2P, QPoint(100, 630), QRect(650, 1000, 0, 0), 2);
    registerPanel(QStringLiteral("setCircle"), ui->frmSetCircle, QPoint(100, 630), QRect(650, 1000, 0, 0), 2);
    registerPanel(QStringLiteral("getCircle"), ui->frmGetRadius, QPoint(100, 630), QRect(650, 1000, 0, 0), 2);
    registerPanel(QStringLiteral("getCircle5P"), ui->frmSetPoint5P, QPoint(100, 630), QRect(650, 1000, 0, 0), 2);
    // Group 3 is used by this panel alone, so it can stay open beside a measuring panel.
    registerPanel(QStringLiteral("inspectionLight"), ui->frmSetLight, QPoint(5, 475), QRect(650, 1000, 0, 0), 3);
    for (QPushButton *b : {ui->tbExitSetColor, ui->tbExitSetAngle, ui->tbExitGetAngle, ui->tbExitSetPoint2P,
                           ui->tbExitSetCircle, ui->tbExitGetRadius, ui->tbExitSetPoint5P})
        connect(b, &QPushButton::clicked, this, &MainWindow::slotExitButton);
    // Switches the live palette between threshold and grey.
    connect(ui->tbDgt, &QPushButton::toggled, this, &MainWindow::setDigital);
}

void MainWindow::initValidators()
{
    // Each validator has its edit as parent, so it is deleted with it; setValidators then narrows
    // most of these ranges for the current machine.
    for (QLineEdit *e : {ui->leSetX, ui->leSetZ, ui->leSetC, ui->leCircleR, ui->leXLabel, ui->leZLabel,
                         ui->leAngleLabel, ui->leRadLabel, ui->leAngleA, ui->leGauge})
        e->setValidator(new QExtDoubleValidator(DBL_MIN, DBL_MAX, 3, e));
    // The angle edit is not in setValidators, so the range set here lasts.
    QExtDoubleValidator *angle = doubleValidator(ui->leAngleA);
    angle->setRange(-89.99, 89.99, 0);
    angle->setDecimals(2);
    setValidators();
}

void MainWindow::setValidators()
{
    // Linear fields use the unit's decimals; the C axis and the label angle always use 2.
    const int decimals = CurrentMachine.IsMM ? MachineSettings.mmDecimals : MachineSettings.inchDecimals;
    struct Range
    {
        QLineEdit *edit;
        double bottom, top;
        int decimals;
    };
    // The 3.5 mm circle limit converted to inches: 3.5 / 25.4 ≈ 0.1378.
    const double circleTop = CurrentMachine.IsMM ? 3.5 : 3.5 / 25.4;
    const Range ranges[] = {
        {ui->leSetX, -1000, 1000, decimals},      {ui->leSetZ, -1000, 1000, decimals},
        {ui->leSetC, -1000, 1000, 2},             {ui->leCircleR, 0, circleTop, decimals},
        {ui->leXLabel, -1000, 1000, decimals},    {ui->leZLabel, -1000, 1000, decimals},
        {ui->leAngleLabel, -359.9, 359.9, 2},     {ui->leRadLabel, -1000, 1000, decimals},
    };
    for (const Range &r : ranges) {
        QExtDoubleValidator *v = doubleValidator(r.edit);
        // An edit whose validator is not a QExtDoubleValidator is left as it is.
        if (!v)
            continue;
        v->setRange(r.bottom, r.top, 0);
        v->setDecimals(r.decimals);
    }
}

void MainWindow::initAxisInterface()
{
    axis = new cAxisInterface(this, camera);
    // The DNC line reads positions through this lambda, which returns false while axis is null;
    // for this reason the destructor deletes dncSerial before axis.
    dncSerial = new DncSerialService([this](double &x, double &z) { return axis && axis->positionForDnc(x, z); }, this);
    // One critical box for each port that is already in use, for the axis link and the DNC line
    // alike.
    for (const QString &text : axis->busyPortTexts() + dncSerial->busyPortTexts())
        QMessageBoxKovra::critical(this, MachineSettings.vendorName, text);
    connect(dncSerial, &DncSerialService::sigActivateMachine, this, &MainWindow::selectMachine);
    connect(dncSerial, &DncSerialService::sigUpdateSettings, this, &MainWindow::readMachineSettings);
    connect(dncSerial, &DncSerialService::sigToolsetImported, this, &MainWindow::selectMachine);
    connect(axis, &cAxisInterface::sigUpdateGui, this, &MainWindow::activateMachineSettings);
    connect(dncSerial, &DncSerialService::sigDncSerialActive, this, &MainWindow::slotDncSerialActive);
    // When no DNC activity comes for a second, the machine selection is enabled again.
    connect(&dncSerialTimer, &QTimer::timeout, this, &MainWindow::slotDncSerialInactive);
    connect(axis, &cAxisInterface::UpdateAxesDisplay, this, &MainWindow::UpdateAxis);
    connect(axis, &cAxisInterface::silenceChanged, this, &MainWindow::showAxbSilence);
    connect(camera, &CVideoDevice::deliveryChanged, this, &MainWindow::showCameraOutage);
    // The serial DNC line's host gets no answer while its adapter is unplugged.
    connect(dncSerial, &DncSerialService::lineLostChanged, ui->lblDncLost, &QWidget::setVisible);
    // Sets the outage label from the camera's present state at start-up.
    showCameraOutage(camera->delivers());
    dncSerialTimer.setInterval(1000);
}

void MainWindow::initTcp()
{
    const QString address = App::kovraSettings().value(QStringLiteral("/SOCKET/Ip"), QString()).toString();
    // With no address set, no TCP server is made and tcpServer stays null.
    if (address.isEmpty())
        return;
    tcpServer = new TCPServer(this, axis, address);
}

void MainWindow::initMainGui()
{
    // Group 0, shared with the camera panel.
    registerPanel(QStringLiteral("vacuumPanel"), ui->frmBottom1, QPoint(185, 250), QRect(895, 696, 0, 0), 0);
    // setX, setZ, setC and inputBox form group 1, which showList shrinks before it opens a list.
    registerPanel(QStringLiteral("setX"), ui->frmSetX, QPoint(100, 130), QRect(650, 40, 0, 0), 1);
    connect(ui->tbExitSetX, &QPushButton::clicked, this, &MainWindow::slotExitButton);
    registerPanel(QStringLiteral("setZ"), ui->frmSetZ, QPoint(100, 130), QRect(650, 120, 0, 0), 1);
    connect(ui->tbExitSetZ, &QPushButton::clicked, this, &MainWindow::slotExitButton);
    registerPanel(QStringLiteral("setC"), ui->frmSetC, QPoint(100, 130), QRect(650, 120, 0, 0), 1);
    connect(ui->tbExitSetC, &QPushButton::clicked, this, &MainWindow::slotExitButton);
    registerPanel(QStringLiteral("inputBox"), ui->frmInputBox, QPoint(100, 130), QRect(650, 120, 0, 0), 1);
    connect(ui->tbExitInputBox, &QPushButton::clicked, this, &MainWindow::slotExitButton);

    // These stay usable while the input box disables the central widget.
    // A new parent hides a widget: each keeps what the machine settings
    // decided (a machine without an index has no INDEX button).
    for (QWidget *w : {static_cast<QWidget *>(ui->frmInputBox), static_cast<QWidget *>(ui->tbBrake),
                       static_cast<QWidget *>(ui->tbIndex), static_cast<QWidget *>(ui->frmClamp)}) {
        // Each widget keeps its geometry values and its visibility under the new parent.
        const QRect g = w->geometry();
        const bool shown = !w->isHidden();
        w->setParent(this);
        w->setGeometry(g);
        w->setVisible(shown);
    }

    connect(ui->tbLockX, &QPushButton::toggled, axis, &cAxisInterface::SetXLock);
    connect(ui->tbLockZ, &QPushButton::toggled, axis, &cAxisInterface::SetZLock);
    connect(ui->tbBrake, &QPushButton::clicked, this, &MainWindow::slotBrake);
    connect(ui->pbHelp, &QPushButton::clicked, this, &MainWindow::showHelp);

    ui->lblVersion->setText(QStringLiteral("Software version ") + QLatin1String(kVersion));
    ui->leToolset->hide();
    setWindowTitle(MachineSettings.vendorName);
    ui->tbMachineList->setEnabled(false);
    ui->tbSetList->setEnabled(false);
    ui->cmbMachine->hide();

    connect(&clockTimer, &QTimer::timeout, this, &MainWindow::slotUpdDateTime);
    clockTimer.setInterval(1000);
    clockTimer.start();

    auto *indexGroup = new QButtonGroup(this);
    indexGroup->addButton(ui->tbStartIndex);
    indexGroup->addButton(ui->tbStopIndex);
    indexGroup->setExclusive(true);
    // The ids are what updateRotatedFrame and slotReticleType work with: 0 fixed reticle, 1
    // autocollimation, 2 freeze.
    reticleGroup.addButton(ui->tbAutocoll, 1);
    reticleGroup.addButton(ui->tbRetFix, 0);
    reticleGroup.addButton(ui->pbFreeze, 2);
    reticleGroup.setExclusive(true);

    // Standby closes the window, and closeEvent asks for confirmation first.
    connect(ui->tbStandBy, &QPushButton::clicked, this, &QWidget::close);

    // Buttons take the focus when pressed, never through the tab key.
    for (QPushButton *b : ui->centralwidget->findChildren<QPushButton *>())
        b->setFocusPolicy(Qt::ClickFocus);
}

void MainWindow::initMachine()
{
    // The combo is filled before the slot is connected, so the first machine is activated once, by
    // this explicit call.
    fillMachineCombo();
    slotMachineChanged(0);
    connect(ui->cmbMachine, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MainWindow::slotMachineChanged);

    machineEditor = new cMachine(this);
    addSidePanel(QStringLiteral("machine"), machineEditor);
    connect(machineEditor, &cMachine::getReference, this, &MainWindow::slotGetReference);

    // Group 2, opened over the measuring panels from the machine editor's reference request.
    registerPanel(QStringLiteral("getReference"), ui->frmGetReference, QPoint(100, 630), QRect(650, 300, 0, 0),
                       2);
    connect(ui->tbExitGetReference, &QPushButton::clicked, this, &MainWindow::slotExitButton);
    connect(ui->tbOkGetReference, &QPushButton::clicked, this, &MainWindow::slotOkGetReference);

    animator.setStatus(QStringLiteral("cameraPanel"), false);
    animator.setStatus(QStringLiteral("vacuumPanel"), false);
}

// Every panel but the label panel starts closed, put straight to its closed
// place: nothing slides across the screen at start-up.
void MainWindow::closeStartPanels()
{
    // The animation is turned off so the panels jump to their closed places, and it is restored
    // from the settings at the end.
    animator.enableAnimation(false);
    for (const QString &id : qAsConst(panelIds)) {
        if (id != QLatin1String("labelPrint"))
            animator.setStatus(id, false);
    }
    // Closing a panel of its group may have shut the label panel: open it again.
    animator.setStatus(QStringLiteral("labelPrint"), true);
    animator.enableAnimation(!MachineSettings.disableAnimation);
}

// Settings and machine selection ------------------------------------------------

void MainWindow::readMachineSettings()
{
    loadMachineSettings(MachineSettings);
    activateMachineSettings();
}

void MainWindow::activateMachineSettings()
{
    // Machine types 0 and 3 are the basic machines, which show the brake, the clamp and the
    // run-out panel.
    const bool basic = MachineSettings.type == 0 || MachineSettings.type == 3;
    ui->tbIndex->setVisible(MachineSettings.hasIndex);
    ui->tbTestRnOut->setVisible(MachineSettings.automaticSpindle || MachineSettings.disableRunout || basic);
    ui->tbBrake->setVisible(basic);
    ui->frmClamp->setVisible(basic);
    ui->frmBottom1->setVisible(MachineSettings.hasIndex || basic);
    ui->frmCaxis->setVisible(MachineSettings.hasCAxis);

    // Drops the stop link from an earlier call, so repeated activations do not stack connections;
    // only the run-out role makes a new one.
    disconnect(stopRunOutLink);
    stopRunOutLink = {};

    if (MachineSettings.isPivra || MachineSettings.type == 3) {
        testRnOutRole = RunOutRole::Clamp;
        ui->tbTestRnOut->setIcon(QIcon(QStringLiteral(":/img/pivraClamp.png")));
        ui->tbTestRnOut->setToolTip(tr("Clamp/unclamp tool"));
        // For type 3 the button becomes a checkable clamp, drawn red or green by kClampSheet, and
        // isPivra and idleClick are cleared in the settings.
        if (MachineSettings.type == 3) {
            ui->tbTestRnOut->setCheckable(true);
            MachineSettings.isPivra = false;
            MachineSettings.idleClick = 0;
            ui->tbTestRnOut->setStyleSheet(QLatin1String(kClampSheet));
            ui->tbIndex->setStyleSheet(ui->tbTestRnOut->styleSheet());
            ui->tbBrake->setStyleSheet(ui->tbTestRnOut->styleSheet());
        }
    } else if (MachineSettings.automaticSpindle) {
        testRnOutRole = RunOutRole::AutomaticSpindle;
        ui->tbTestRnOut->setIcon(QIcon(QStringLiteral(":/img/autoSpindle.png")));
        ui->tbTestRnOut->setToolTip(tr("Automatic spindle"));
        for (QPushButton *b : {ui->tbTestRnOut, ui->tbIndex, ui->tbBrake})
            b->setStyleSheet(QString());
    } else if (MachineSettings.disableRunout) {
        testRnOutRole = RunOutRole::Hidden;
        ui->tbTestRnOut->hide();
    } else {
        testRnOutRole = RunOutRole::RunOutTest;
        ui->tbTestRnOut->setIcon(QIcon(QStringLiteral(":/img/TestRnOut.png")));
        ui->tbTestRnOut->setToolTip(tr("Run-out test"));
        for (QPushButton *b : {ui->tbTestRnOut, ui->tbIndex, ui->tbBrake})
            b->setStyleSheet(QString());
        // In this role the stop button unchecks the test button by passing clicked(false) on to
        // setChecked.
        stopRunOutLink = connect(ui->tbStopRunOut, &QPushButton::clicked, ui->tbTestRnOut, &QPushButton::setChecked);
    }
    linkTestRnOut();

    const bool locks = MachineSettings.type != 3;
    ui->tbLockX->setVisible(locks);
    ui->tbLockZ->setVisible(locks);

    // During construction closeStartPanels decides about the animation instead.
    if (!constructing)
        animator.enableAnimation(!MachineSettings.disableAnimation);

    QPixmap picture;
    // A custom logo is loaded from ./custom/res, otherwise the built-in one.
    if (!MachineSettings.logoName.isEmpty())
        picture.load(QStringLiteral("./custom/res/") + MachineSettings.logoName);
    else
        picture.load(QStringLiteral(":/img/Logo.png"));
    // The old logo is freed before it is replaced, so only one is held at a time.
    delete logo;
    logo = new QPixmap(picture);
    ui->tbConfigure->setIcon(QIcon(*logo));
}

// The machines the user may pick (the factory zero for the super user only),
// then the default machine.
void MainWindow::fillMachineCombo()
{
    // The factory zero machine is listed only for the super user.
    populateCombo(ui->cmbMachine, MachineRows::names(isSuperUser));
    ui->cmbMachine->addItem(MachineNames::defaultMachine(), -1);
    ui->cmbMachine->show();
}

void MainWindow::updateMacCombo(QString name)
{
    fillMachineCombo();
    selectMachine(name);
}

void MainWindow::selectMachine(QString name)
{
    // The name must match exactly and with the same case; when it is not found, the first entry is
    // taken.
    const int found = ui->cmbMachine->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0)
        ui->cmbMachine->setCurrentIndex(found);
    else if (ui->cmbMachine->count() > 0)
        ui->cmbMachine->setCurrentIndex(0);
}

void MainWindow::slotMachineChanged(int index)
{
    // A refill clears the combo first: no entry, nothing to activate.
    if (index < 0)
        return;
    // The id -1 means the built-in default machine.
    currentMachineId = ui->cmbMachine->itemData(index).toInt();
    activateMachine(currentMachineId);
    setValidators();
    ui->sbCircle->setSingleStep(1);
    ui->sbCircle->setPageStep(10);
    // Only a real machine re-enables the combo and reopens the label panel here.
    if (currentMachineId != -1) {
        animator.setStatus(QStringLiteral("labelPrint"), true);
        ui->cmbMachine->setEnabled(true);
    }
    for (QLineEdit *e : {ui->leXLabel, ui->leZLabel, ui->leAngleLabel, ui->leRadLabel, ui->leLabelCode, ui->leLabelT})
        e->setText(QString());
}

void MainWindow::activateMachine(int idMachine)
{
    if (idMachine == -1) {
        // The built-in machine: references from the settings file, the rest
        // of the record as the machine before left it.
        QSettings &s = App::kovraSettings();
        // Starts from a copy of the current record, so the fields not set below keep the values of
        // the machine chosen before.
        s_machine m = CurrentMachine;
        m.idMachine = -1;
        m.name = MachineNames::defaultMachine();
        const auto reference = [&s](const QString &key) {
            // Each gauge is read together with its tenths key and combined by referenceTenths.
            return MeasureCommands::referenceTenths(s.value(key), s.value(MeasureCommands::referenceTenthsKey(key)));
        };
        MeasureCommands::setReference(m, true, reference(QStringLiteral("System/GaugeX")));
        m.sysXref = s.value(QStringLiteral("System/RefX"), 0).toInt();
        MeasureCommands::setReference(m, false, reference(QStringLiteral("System/GaugeZ")));
        m.sysZref = s.value(QStringLiteral("System/RefZ"), 0).toInt();
        // The default machine has no swap, no reversal, no master link, no smart lengths and no
        // tables.
        m.swapXZ = m.reverseX = m.reverseZ = m.linkToMasterX = m.linkToMasterZ = false;
        m.IsMM = MachineSettings.isMM;
        m.isRadius = MachineSettings.isRadius;
        m.smartX = m.smartZ = RefLength();
        m.Balluff.clear();
        m.PostPro.clear();
        m.dncFormat.clear();
        m.dncSocket.clear();
        m.toolId = false;
        CurrentMachine = m;
        ui->tbSetList->setEnabled(false);
        animator.setStatus(QStringLiteral("labelPrint"), true);
    } else {
        // A real machine is loaded from the database, and only a real machine has tables.
        CurrentMachine = getMachineData(idMachine);
        ui->tbSetList->setEnabled(true);
    }

    // Every activation resets the incremental and lock state, and the reticle returns to the fixed
    // one.
    ui->tbAIX->setChecked(false);
    ui->tbAIZ->setChecked(false);
    ui->tbAIC->setChecked(false);
    ui->tbRadDia->setChecked(!CurrentMachine.isRadius);
    ui->tbRetFix->setChecked(true);
    // The reticle is reset only when both the camera and its panel exist.
    if (camera && camPanel)
        slotReticleType(0);

    CurrentMachine.xIncrZero = 0;
    CurrentMachine.zIncrZero = 0;
    CurrentMachine.xLock = CurrentMachine.zLock = false;
    CurrentMachine.xIncr = CurrentMachine.zIncr = CurrentMachine.cIncr = false;
    CurrentMachine.cIncrOffset = 0;

    if (camera) {
        // The region of interest covers the whole 640 x 640 live view.
        camera->roi.x1 = 1;
        camera->roi.y1 = 1;
        camera->roi.x2 = 640;
        camera->roi.y2 = 640;
    }
    ui->tbLblRadDia->setChecked(!CurrentMachine.isRadius);

    // The table type picks the icon of the tables button: 1 tags, 3 data matrix, anything else
    // tooling tables; only type 2 shows the DNC button.
    const int t = getCurrentTableType();
    if (t == 1)
        ui->tbSetList->setIcon(QIcon(QStringLiteral(":/img/balluff.png")));
    else if (t == 3)
        ui->tbSetList->setIcon(QIcon(QStringLiteral(":/img/datamatrixBtn.png")));
    else
        ui->tbSetList->setIcon(QIcon(QStringLiteral(":/img/ToolingTables.png")));
    ui->tbDnc->setVisible(t == 2);
}

void MainWindow::slotDncSerialActive()
{
    // Each activity disables the machine selection and restarts the 1 s timer, so the selection
    // comes back one second after the last activity.
    dncSerialTimer.stop();
    ui->frmMacSet->setEnabled(false);
    dncSerialTimer.start();
}

void MainWindow::slotDncSerialInactive()
{
    dncSerialTimer.stop();
    ui->frmMacSet->setEnabled(true);
}

// Axis display ------------------------------------------------------------------

namespace {
// The read-outs are updated on every board answer (hundreds a second); a style
// sheet set again re-polishes the label even when it did not change.
void setStyleSheetWhenChanged(QWidget *w, const QString &css)
{
    if (w->styleSheet() != css)
        w->setStyleSheet(css);
}
} // namespace

void MainWindow::UpdateAxis()
{
    // When a reset was requested, that answer is spent resetting the board and draws nothing.
    if (initRequest) {
        axis->resetAXB();
        initRequest = false;
        return;
    }
    const bool zeroX = axis->ZeroX();
    const bool zeroZ = axis->ZeroZ();
    const bool zeroC = axis->ZeroC();

    // With swapXZ the X state colours the Z label and the Z state the X label.
    QLabel *xTarget = CurrentMachine.swapXZ ? ui->lblZ : ui->lblX;
    QLabel *zTarget = CurrentMachine.swapXZ ? ui->lblX : ui->lblZ;

    // A frozen image follows the axes when they moved on.
    if (camera->isFrozen() && camera->frozenMoved(axis->getScaleX(), axis->getScaleZ()))
        camera->enableFreeze(true, axis->getScaleX(), axis->getScaleZ());

    // One state serves both axes; only referenced and incremental change between X and Z.
    AxisDisplay::LinearState s;
    s.frozen = camera->isFrozen();
    s.cameraAngle = camera->cameraAngle;
    s.noMachineName = CurrentMachine.name.isEmpty();
    s.autocollimation = ui->tbAutocoll->isChecked();

    s.referenced = zeroX;
    s.incremental = axis->isXIncr();
    setStyleSheetWhenChanged(xTarget, AxisDisplay::linearStyle(s));
    // On the rise of the X zero, the incremental mode is cleared.
    if (!lastZeroX && zeroX)
        CurrentMachine.xIncr = false;
    ui->lblX->setText(axis->ReadXString());

    s.referenced = zeroZ;
    s.incremental = axis->isZIncr();
    setStyleSheetWhenChanged(zTarget, AxisDisplay::linearStyle(s));
    if (!lastZeroZ && zeroZ)
        CurrentMachine.zIncr = false;
    ui->lblZ->setText(axis->ReadZString());

    if (MachineSettings.hasCAxis) {
        if (!zeroC) {
            // curColorC remembers the colour shown, so the sheet is set only on a change.
            if (curColorC != QColor(Qt::red)) {
                curColorC = Qt::red;
                ui->lblC->setStyleSheet(QStringLiteral("QLabel {color: red}"));
            }
        } else if (CurrentMachine.name.isEmpty()) {
            if (curColorC != QColor(Qt::yellow)) {
                ui->lblC->setStyleSheet(QStringLiteral("QLabel {color: yellow}"));
                curColorC = Qt::yellow;
            }
        } else {
            const bool incr = axis->isCIncr();
            setStyleSheetWhenChanged(ui->lblC, QStringLiteral("QLabel{color:") +
                                                   (incr ? QStringLiteral("yellow") : QStringLiteral("white")) +
                                                   QStringLiteral(";}"));
            curColorC = incr ? QColor(Qt::yellow) : QColor(Qt::white);
        }
        if (!lastZeroC && zeroC)
            CurrentMachine.cIncr = false;
        ui->lblC->setText(axis->ReadCString());
    }

    // On a change in referencing of X and Z together, the default machine is chosen again and the
    // machine controls are shown or hidden.
    const bool before = lastZeroX && lastZeroZ;
    const bool now = zeroX && zeroZ;
    if (!before && now) {
        selectMachine(MachineNames::defaultMachine());
        ui->tbMachineList->setEnabled(true);
        ui->cmbMachine->show();
        animator.setStatus(QStringLiteral("labelPrint"), true);
    } else if (before && !now) {
        selectMachine(MachineNames::defaultMachine());
        ui->tbMachineList->setEnabled(false);
        ui->cmbMachine->hide();
        animator.setStatus(QStringLiteral("labelPrint"), true);
    }
    // Kept to find the next rising or falling edge.
    lastZeroX = zeroX;
    lastZeroZ = zeroZ;
    lastZeroC = zeroC;

    ui->tbIndex->setChecked(axis->isIndexOn());
    ui->tbBrake->setChecked(axis->isBrakeOn());

    const bool clamped = axis->isClampOn();
    // The clamp picture is set on the first answer and then only when the state changes; type 3
    // uses its own images.
    if (firstRun || clamped != prevClamped) {
        prevClamped = clamped;
        const bool type3 = MachineSettings.type == 3;
        const char *file = clamped ? (type3 ? "Clamped.png" : "Clamped2.png")
                                   : (type3 ? "Unclamped.png" : "Unclamped2.png");
        ui->lblClamp->setPixmap(QPixmap(QStringLiteral(":/img/") + QLatin1String(file)));
        firstRun = false;
    }

    // Follow the board's clamp state without sending a clamp command: a
    // programmatic change of the checked state emits no click.
    if (MachineSettings.type == 3 && !MachineSettings.automaticSpindle && ui->tbTestRnOut->isChecked() != clamped)
        ui->tbTestRnOut->setChecked(clamped);

    // A refresh without a new answer (the clamp button) keeps them marked.
    if (!ui->lblAxbSilent->isHidden())
        showAxbSilence(true);
}

void MainWindow::showAxbSilence(bool silent)
{
    ui->lblAxbSilent->setVisible(silent);
    // The intersection and circle centre texts hold the axis position too;
    // without a sheet of their own they take the panel's colour.
    for (QLabel *position : {ui->lblAngleInt, ui->lblRadCenter})
        setStyleSheetWhenChanged(position, silent ? AxisDisplay::silentStyle() : QString());
    // Once the board answers again, its next refresh gives the colours back.
    if (!silent)
        return;
    for (QLabel *readout : {ui->lblX, ui->lblZ, ui->lblC})
        setStyleSheetWhenChanged(readout, AxisDisplay::silentStyle());
    // The C rules set their colour only when it differs from the one shown.
    curColorC = QColor();
}

void MainWindow::showCameraOutage(bool delivering)
{
    ui->lblCameraSilent->setVisible(!delivering);
    // No frame, no axis in position: the reference panel's OK waits anew.
    if (!delivering)
        referenceInPosition(refAxis, false);
}

void MainWindow::chechAxisInitStatus()
{
    lastZeroX = axis->ZeroX();
    lastZeroZ = axis->ZeroZ();
    // A machine without a C axis counts C as referenced.
    lastZeroC = MachineSettings.hasCAxis ? axis->ZeroC() : true;
    if (lastZeroX && lastZeroZ && lastZeroC) {
        ui->tbMachineList->setEnabled(true);
        ui->cmbMachine->show();
        animator.setStatus(QStringLiteral("labelPrint"), true);
    }
}

void MainWindow::initPalette()
{
    QSettings &s = App::kovraSettings();
    // Without settings the grey range runs from 0 to 255.
    const int forceWhite = s.value(QStringLiteral("/camera/forceWhite"), 255).toInt();
    const int forceBlack = s.value(QStringLiteral("/camera/forceBlack"), 0).toInt();
    greyColorTable = CameraPalettes::grey(forceBlack, forceWhite);
    thresholdColorTable = CameraPalettes::threshold();
    // Inspection starts with a copy of the grey table.
    inspectionColorTable = greyColorTable;
    camera->setStreamPalette(greyColorTable);
}

void MainWindow::setDigital(bool on)
{
    if (camera)
        camera->setStreamPalette(on ? thresholdColorTable : greyColorTable);
}

void MainWindow::slotUpdDateTime()
{
    ui->lblDateTime->setText(QDate::currentDate().toString(Qt::TextDate) + QStringLiteral(" ") +
                             QTime::currentTime().toString(Qt::TextDate));
}

// Shutdown and small slots ------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The default button is none, so Enter does not answer for the user.
    const int answer = QMessageBoxKovra::question(this, MachineSettings.vendorName, tr("Quit application?"),
                                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (answer == QMessageBox::No) {
        // Ignoring the event keeps the window open.
        event->ignore();
        return;
    }
    if (MachineSettings.zeroReset && axis) {
        // The scale zeroes are reset only when the settings ask for it.
        axis->resetScalesZeroes();
        // The frame goes out through the port's send thread; closing the
        // port right after the window would drop it, so give it time to leave.
        QThread::msleep(100);
    }
    event->accept();
}

void MainWindow::slotExitButton()
{
    // Shared by every exit button; the sender tells which panel is to be closed.
    auto *button = qobject_cast<QWidget *>(sender());
    if (!button)
        return;
    // Closes the panel that holds the button.
    animator.setParentStatus(button, false);
    if (button == ui->tbExitGetAngle || button == ui->tbExitGetRadius) {
        // Leaving the automatic angle or circle turns off the geometry search.
        geometryActive = 0;
        if (camera) {
            camera->Geometry = false;
            camera->autoAngle = false;
            camera->autoCircle = false;
        }
    } else if (button == ui->tbExitGetReference) {
        // The machine editor was disabled while the reference was taken.
        if (machineEditor)
            machineEditor->setEnabled(true);
    } else if (button == ui->tbExitInputBox) {
        ui->centralwidget->setEnabled(true);
        animator.setStatus(QStringLiteral("inputBox"), false);
        if (inputContext)
            inputContext->showKeyboard(false);
    }
}

void MainWindow::showHelp()
{
    QUrl url;
    if (!getManualUrl(url))
        return;
    // The window stays disabled while the viewer call lasts.
    setEnabled(false);
    ToolTableReport::openInViewer(url.toLocalFile());
    setEnabled(true);
}

void MainWindow::slotShowKeyboard(bool show)
{
    if (inputContext)
        inputContext->showKeyboard(show);
}

void MainWindow::initAutomaticSpindle()
{
}

void MainWindow::closeAutospindleGui()
{
}

// Tooling tables ----------------------------------------------------------------

void MainWindow::initToolset()
{
    toolset = new cToolset(axis, measureServer, this);
    addSidePanel(QStringLiteral("toolset"), toolset);
    connect(toolset, &cToolset::sigCloseToolset, this, &MainWindow::hideList);
    connect(toolset, &cToolset::sigShowKeyboard, this, &MainWindow::slotShowKeyboard);
}

void MainWindow::initSetList()
{
    setList = new cSetList(this);
    setList->show();
    // Added as a side panel; showList opens it.
    addSidePanel(QStringLiteral("setList"), setList);
    connect(ui->tbSetList, &QPushButton::clicked, this, &MainWindow::showList);
    connect(setList, &cSetList::sigHideList, this, &MainWindow::hideList);
    connect(setList, &cSetList::sigEditToolset, this, &MainWindow::editToolset);
    connect(setList, &cSetList::sigPostProToolset, this, &MainWindow::ppToolset);
    connect(this, &MainWindow::sigUpdGui, setList, &cSetList::updGui);
    connect(ui->tbOkInputBox, &QPushButton::clicked, this, &MainWindow::okInputBox);
    connect(ui->leInputBox, &QLineEdit::returnPressed, this, &MainWindow::okInputBox);
}

void MainWindow::showInputBox(QString label, QString text, eInputBoxType type, bool password)
{
    ui->lblInputBox->setText(label);
    // The type is stored on the frame, so okInputBox knows what to do with the text.
    ui->frmInputBox->setProperty("InputBoxType", int(type));
    ui->centralwidget->setEnabled(false);
    if (type == ibCopyToolset) {
        ui->leInputBox->hide();
        populateCombo(ui->cmbInputBox, MachineRows::names(isSuperUser));
        ui->cmbInputBox->show();
        ui->cmbInputBox->setFocus();
    } else if (int(type) >= 0 && int(type) <= ibImportToolset) {
        // A longer name stored before the name rule is shown whole: cut, it
        // would be renamed by a confirmation that changes nothing. A name's
        // characters are counted whole below.
        ui->leInputBox->setMaxLength(qMax(MachineNames::kNameLength, text.size()));
        ui->leInputBox->setText(text);
        ui->leInputBox->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
        ui->leInputBox->show();
        ui->cmbInputBox->hide();
        ui->leInputBox->setFocus();
    }
    // Every box starts without the validator a previous one may have set.
    if (const QValidator *old = ui->leInputBox->validator()) {
        ui->leInputBox->setValidator(nullptr);
        delete old;
    }
    if (type == ibAngularHead)
        ui->leInputBox->setValidator(new QExtDoubleValidator(0, 90, 2, ui->leInputBox));
    else if (type == ibNewToolset || type == ibRenameToolset || type == ibImportToolset)
        limitName(ui->leInputBox, text);
    animator.setStatus(QStringLiteral("inputBox"), true);
}

void MainWindow::okInputBox()
{
    const int type = ui->frmInputBox->property("InputBoxType").toInt();
    const QString text = ui->leInputBox->text();
    switch (type) {
    case ibDeleteMachine:
        machineList->deleteMachine(text);
        break;
    case ibNewMachine:
        // Password boxes open the machine editor only when ValidateUser accepts the text.
        if (ValidateUser(this, text))
            showNewMachine();
        break;
    case ibEditMachine:
        if (ValidateUser(this, text))
            showEditMachine();
        break;
    case ibNewToolset:
        setList->newToolset(text);
        break;
    case ibRenameToolset:
        setList->renameToolset(text);
        break;
    case ibCopyToolset:
        // Nothing is copied when the combo has no selection.
        if (ui->cmbInputBox->currentIndex() >= 0)
            setList->copyToolset(ui->cmbInputBox->currentData().toInt());
        break;
    case ibConfiguration:
        slotConfiguration(text);
        break;
    case ibImportToolset:
        setList->importToolset(text);
        break;
    case ibAngularHead:
        ui->sbRotateMeasLine->setValue(text.toFloat());
        break;
    default:
        break;
    }
    // Every type closes the box and enables the central widget again, including an unknown type.
    animator.setStatus(QStringLiteral("inputBox"), false);
    ui->centralwidget->setEnabled(true);
}

void MainWindow::showList()
{
    // Closes the set panels of group 1 before a list opens.
    animator.shrinkByGroup(1);
    if (sender() == ui->tbMachineList) {
        machineList->setCurrentMachine(CurrentMachine.name);
        ui->cmbMachine->setEnabled(false);
        animator.setStatus(QStringLiteral("machineList"), true);
        return;
    }
    if (sender() != ui->tbSetList)
        return;
    const int tableType = getCurrentTableType();
    // Tag machines open the tag editor instead of the table list, with the machine controls
    // locked.
    if (tableType == tableRfid) {
        // These machines keep their tools on tags.
        ui->cmbMachine->setEnabled(false);
        ui->tbMachineList->setEnabled(false);
        openBalluff();
        return;
    }
    if (tableType == tableDncDataMatrix) {
        slotDncSocket(false, -1);
        return;
    }
    // The table list opens on the tables of the current machine.
    setList->selectToolset(currentMachineId, true);
    animator.setStatus(QStringLiteral("setList"), true);
}

void MainWindow::hideList()
{
    // The set list and the machine list return to the label panel; the toolset editor returns to
    // the set list and unlocks what editToolset locked.
    if (sender() == setList || sender() == machineList) {
        ui->cmbMachine->setEnabled(true);
        animator.setStatus(QStringLiteral("labelPrint"), true);
    } else if (sender() == toolset) {
        ui->leToolset->hide();
        ui->tbMachineList->setEnabled(true);
        ui->cmbMachine->setEnabled(true);
        ui->tbSetList->setEnabled(true);
        animator.setStatus(QStringLiteral("setList"), true);
        ui->tbStandBy->setEnabled(true);
    }
}

void MainWindow::editToolset(int idTable, QString name)
{
    ui->leToolset->setText(name);
    ui->leToolset->show();
    ui->tbMachineList->setEnabled(false);
    ui->tbSetList->setEnabled(false);
    ui->cmbMachine->setEnabled(false);
    // The toolset editor gets the table id, the machine name and the table name.
    toolset->setCurrentTable(idTable, ui->cmbMachine->currentText(), name);
    animator.setStatus(QStringLiteral("toolset"), true);
    ui->tbStandBy->setEnabled(false);
}

// RFID tag editor ---------------------------------------------------------------

void MainWindow::initBalluff()
{
    // The editor connects its own closing() to closeBalluff().
    balluff = new cBalluffUI(this, measureServer);
    addSidePanel(QStringLiteral("balluff"), balluff);
}

bool MainWindow::openBalluff()
{
    // closeBalluff enables the tables button again.
    ui->tbSetList->setEnabled(false);
    animator.setStatus(QStringLiteral("balluff"), true);
    // On failure the editor has told why and emitted closing() itself.
    return balluff->init();
}

void MainWindow::closeBalluff()
{
    ui->tbMachineList->setEnabled(true);
    ui->tbSetList->setEnabled(true);
    ui->cmbMachine->setEnabled(true);
    animator.setStatus(QStringLiteral("labelPrint"), true);
}

// DNC panel ---------------------------------------------------------------------

void MainWindow::initDnc()
{
    dnc = new cDnc(axis, measureServer, this);
    addSidePanel(QStringLiteral("dncPanel"), dnc);
    connect(ui->tbDnc, &QPushButton::clicked, this, [this] { slotDncSocket(false, -1); });
    connect(dnc, &cDnc::sigCloseDncSocket, this, &MainWindow::slotCloseDncSocket);
    connect(dnc, &cDnc::tidDataOk, camPanel, &CCamPanel::displayTidMessage);
}

void MainWindow::slotDncSocket(bool fromTable, int toolId)
{
    // The two button states are saved, so that a failed init or slotCloseDncSocket can restore
    // them.
    dncFoundSetList = ui->tbSetList->isEnabled();
    dncFoundDncButton = ui->tbDnc->isEnabled();
    ui->tbSetList->setEnabled(false);
    ui->tbDnc->setEnabled(false);
    if (!dnc->init(fromTable, toolId)) {
        ui->tbSetList->setEnabled(dncFoundSetList);
        ui->tbDnc->setEnabled(dncFoundDncButton);
        return;
    }
    animator.setStatus(QStringLiteral("dncPanel"), true);
}

void MainWindow::slotCloseDncSocket(bool fromTable)
{
    // The view returns to the toolset editor when the DNC panel was opened from a table, otherwise
    // to the label panel.
    animator.setStatus(fromTable ? QStringLiteral("toolset") : QStringLiteral("labelPrint"), true);
    ui->tbSetList->setEnabled(dncFoundSetList);
    ui->tbDnc->setEnabled(dncFoundDncButton);
}

// Post-processor ------------------------------------------------------------------

void MainWindow::initPostPro()
{
    postProcessor = new postPro(this);
    postProcessor->setParent(ui->centralwidget);
    postProcessor->show();
    // Below the table button (ends at 137), above the run-out button (icon from 701).
    registerPanel(QStringLiteral("postPro"), postProcessor, QPoint(0, 137), QRect(650, 24, 0, 0), 5);
    animator.setStatus(QStringLiteral("postPro"), false);
    connect(postProcessor, &postPro::sigPostProClosed, this, &MainWindow::ClosePostPro);
}

// The buttons that leave the panel are locked while it is open; the run-out
// button stays as it is on a machine with an automatic spindle.
void MainWindow::ppToolset(int idTable, QString name)
{
    ui->leToolset->setText(name);
    ui->leToolset->show();
    // The table name is shown in green while the post-processor is open.
    ui->leToolset->setStyleSheet(QStringLiteral("QWidget{background-color: rgb(221, 235, 124); color:green;}"));
    ui->tbMachineList->setEnabled(false);
    ui->tbSetList->setEnabled(false);
    ui->tbConfigure->setEnabled(false);
    ui->tbBrake->setEnabled(false);
    ui->tbIndex->setEnabled(false);
    if (!MachineSettings.automaticSpindle)
        ui->tbTestRnOut->setEnabled(false);
    ui->cmbMachine->setEnabled(false);
    postProcessor->init(idTable, name);
    animator.setStatus(QStringLiteral("postPro"), true);
}

void MainWindow::ClosePostPro()
{
    animator.setStatus(QStringLiteral("postPro"), false);
    ui->leToolset->hide();
    // The table field returns to black on white.
    ui->leToolset->setStyleSheet(QStringLiteral("QWidget{background-color: white;color:black;}"));
    ui->cmbMachine->setEnabled(true);
    ui->tbBrake->setEnabled(true);
    ui->tbIndex->setEnabled(true);
    if (!MachineSettings.automaticSpindle)
        ui->tbTestRnOut->setEnabled(true);
    ui->tbMachineList->setEnabled(true);
    ui->tbSetList->setEnabled(true);
    ui->tbConfigure->setEnabled(true);
}

// Machines ----------------------------------------------------------------------

void MainWindow::initMachineList()
{
    machineList = new cMachineList(this);
    addSidePanel(QStringLiteral("machineList"), machineList);
    connect(ui->tbMachineList, &QPushButton::clicked, this, &MainWindow::showList);
    connect(machineList, &cMachineList::sigHideList, this, &MainWindow::hideList);
    connect(machineList, &cMachineList::sigEdit, this, &MainWindow::reqShowEditMachine);
    connect(machineList, &cMachineList::sigNew, this, &MainWindow::reqShowNewMachine);
}

void MainWindow::reqShowNewMachine()
{
    showInputBox(tr("New machine") + QStringLiteral("\n") + tr("Insert password"), QString(), ibNewMachine, true);
}

void MainWindow::reqShowEditMachine()
{
    showInputBox(tr("Edit machine") + QStringLiteral("\n") + tr("Insert password"), QString(), ibEditMachine, true);
}

void MainWindow::showNewMachine()
{
    ui->frmBackground->setEnabled(false);
    s_machine machine;
    // The id -2 marks a machine that is not yet saved.
    machine.idMachine = -2;
    machine.isRadius = machine.isRadiusStored = machine.IsMM = true;
    // -1 means no master machine on either axis.
    machine.idMasterX = machine.idMasterZ = -1;
    machine.calibrationDate = QDate(2000, 1, 1);
    machineEditor->setInsertMode();
    // Leaving without saving returns to the machine selected now.
    machineEditor->setEditMachine(machine, ui->cmbMachine->currentText());
    ui->tbRetFix->setChecked(true);
    slotReticleType(0);
    ui->tbAIX->setChecked(false);
    ui->tbAIZ->setChecked(false);
    ui->tbAIC->setChecked(false);
    animator.setStatus(QStringLiteral("machine"), true);
}

void MainWindow::showEditMachine()
{
    ui->tbRetFix->setChecked(true);
    slotReticleType(0);
    ui->tbAIX->setChecked(false);
    ui->tbAIZ->setChecked(false);
    ui->tbAIC->setChecked(false);
    const QString name = machineList->getSelectedMachineName();
    // The machine chosen in the list becomes the current one first.
    selectMachine(name);
    ui->frmBackground->setEnabled(false);
    // The editor gets a copy of the record.
    const s_machine machine = CurrentMachine;
    machineEditor->setEditMode();
    machineEditor->setEditMachine(machine, name);
    animator.setStatus(QStringLiteral("machine"), true);
}

void MainWindow::hideEditMachine(QString name)
{
    // The combo is refilled, so a new or renamed machine appears and is selected.
    ui->frmBackground->setEnabled(true);
    updateMacCombo(name);
    machineList->setCurrentMachine(name);
    slotShowKeyboard(false);
    // Any status change in the panels' group shuts the group's open panel:
    // the label panel goes first, so the list stays open without animation too.
    animator.setStatus(QStringLiteral("labelPrint"), false);
    animator.setStatus(QStringLiteral("machineList"), true);
}

void MainWindow::slotGetReference(cMachine::eRefType type, QString gauge)
{
    refAxis = type;
    const bool z = type == cMachine::Z;
    ui->lblReferenceType->setPixmap(QPixmap(z ? QStringLiteral(":/img/caliperZ.png") : QStringLiteral(":/img/caliperX.png")));
    ui->lblGauge->setPixmap(QPixmap(z ? QStringLiteral(":/img/gaugeZ.png") : QStringLiteral(":/img/gaugeX.png")));
    if (QExtDoubleValidator *v = doubleValidator(ui->leGauge)) {
        // 39.37008 inches is 1000 mm / 25.4, with 5 decimals for the inch.
        if (CurrentMachine.IsMM)
            v->setRange(-1000, 1000, 3);
        else
            v->setRange(-39.37008, 39.37008, 5);
    }
    ui->leGauge->setText(gauge);
    machineEditor->setEnabled(false);
    // Without the coarse search the in-position report of the axis enables it.
    ui->tbOkGetReference->setEnabled(MachineSettings.coarseZeroSearch);
    animator.setStatus(QStringLiteral("getReference"), true);
}

void MainWindow::slotOkGetReference()
{
    // The position is taken as the camera saw it in place: both devices first.
    if (MeasureServer::refusedForDevices(axis, this))
        return;
    const QString gauge = ui->leGauge->text();
    // The raw scale count of the chosen axis is sent, together with the typed gauge text.
    const int raw = refAxis == cMachine::Z ? axis->getScaleZ() : axis->getScaleX();
    emit sigSetReference(cMachine::eRefType(refAxis), raw, gauge);
    // Undoes the lock set in slotGetReference.
    machineEditor->setEnabled(true);
    animator.setStatus(QStringLiteral("getReference"), false);
}
