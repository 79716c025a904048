// Operator commands of the main window: set panels and references, the input
// box openers, axis commands, the camera function bar and its panels, found
// geometry, manual measures and inspection mode.

#include "app/mainwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QThread>
#include <QTimer>
#include <QValidator>

#include <cmath>

#include "app/CameraPalettes.h"
#include "app/MainWindowForm.h"
#include "app/MeasureCommands.h"
#include "machines/MachineNames.h"
#include "axis/cAxisInterface.h"
#include "axis/measureserver.h"
#include "camera/CameraAxes.h"
#include "camera/VideoDevice.h"
#include "interface/CamPanel.h"
#include "keyboard/myinputpanel.h"
#include "keyboard/myinputpanelcontext.h"
#include "machines/cconfiguration.h"
#include "shared/App.h"
#include "widgets/QMessageBoxKovra.h"
#include "shared/SharedStruct.h"
#include "widgets/SharedWidgets.h"
#include "tooling/ctoolset.h"

namespace {

// Only a complete number is acted on: an empty entry, "." or "-" would read as 0.
bool acceptable(QLineEdit *edit, double &value)
{
    // The whole text goes through the field's validator first: anything short of Acceptable, such
    // as an entry still being typed, is turned away before it is parsed. A field without a
    // validator is judged by the parse alone.
    QString text = edit->text();
    if (const QValidator *v = edit->validator()) {
        int pos = 0;
        if (v->validate(text, pos) != QValidator::Acceptable)
            return false;
    }
    bool ok = false;
    // value is written even when false comes back. Callers must use it only on true. isfinite also
    // turns away an infinite or NaN parse result.
    value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

bool isDefaultMachine()
{
    // The default machine is treated apart by the set presses: placeSetValue stores its value as a
    // reference in the settings instead of an incremental zero.
    return CurrentMachine.name == MachineNames::defaultMachine();
}

} // namespace

// Runs once while the window is built. The connections from axis, camera and camPanel only take
// hold if those objects exist by then.
void MainWindow::connectCommands()
{
    connect(ui->tbSetX, &QPushButton::clicked, this, &MainWindow::PressedSetX);
    connect(ui->tbSetZ, &QPushButton::clicked, this, &MainWindow::PressedSetZ);
    connect(ui->tbSetC, &QPushButton::clicked, this, &MainWindow::PressedSetC);
    connect(ui->tbAIX, &QPushButton::toggled, this, &MainWindow::toggleXincr);
    connect(ui->tbAIZ, &QPushButton::toggled, this, &MainWindow::toggleZincr);
    connect(ui->tbAIC, &QPushButton::toggled, this, &MainWindow::toggleCincr);
    connect(ui->tbRadDia, &QPushButton::toggled, this, &MainWindow::toggleRadDia);
    connect(ui->tbConfigure, &QPushButton::clicked, this, &MainWindow::reqConfiguration);
    connect(axis, &cAxisInterface::sigVacuumImg, this, &MainWindow::setVacuumImage);

    connect(ui->tbCamera, &QPushButton::toggled, this, &MainWindow::slotCamera);
    for (QPushButton *b : {ui->tbTypeX, ui->tbTypeZ, ui->tbTypeC})
        connect(b, &QPushButton::clicked, this, &MainWindow::slotTypeMeasure);
    // The int overload hands over the clicked button's id in reticleGroup. slotReticleType treats
    // 0, 1 and 2 as distinct reticles.
    connect(&reticleGroup, QOverload<int>::of(&QButtonGroup::buttonClicked), this, &MainWindow::slotReticleType);
    for (QPushButton *b : {ui->tbInspectionColor, ui->tbCamAngleReticle, ui->tbCamAngle, ui->tbCamAngle2Point,
                           ui->tbCamRadiusReticle, ui->tbExitCamera, ui->tbCamRadius, ui->tbCamRadius5Point})
        connect(b, &QPushButton::clicked, this, &MainWindow::slotCameraCommand);
    connect(ui->sbCircle, &QScrollBar::valueChanged, this, &MainWindow::sliCircle);
    connect(ui->leCircleR, &QLineEdit::textChanged, this, &MainWindow::setCircleReticle);
    connect(ui->tbInsertRadius, &QPushButton::clicked, this, &MainWindow::resetRadius);
    connect(ui->sbAngle, &QScrollBar::valueChanged, this, &MainWindow::sliAngle);
    connect(ui->leAngleA, &QLineEdit::textChanged, this, &MainWindow::setAngleReticle);
    connect(ui->tbInsertAngle, &QPushButton::clicked, this, &MainWindow::resetAngle);
    connect(ui->tbInspection, &QPushButton::toggled, this, &MainWindow::slotInspection);
    for (QPushButton *b : {ui->tbColorCyan, ui->tbColorMagenta, ui->tbColorWhite, ui->tbColorYellow})
        connect(b, &QPushButton::clicked, this, &MainWindow::setInspectionColor);
    connect(ui->sbLight, &QScrollBar::valueChanged, this, &MainWindow::sliLight);
    for (QPushButton *b : {ui->tbGetPoint2PReticle, ui->tbGetPoint5PReticle})
        connect(b, &QPushButton::clicked, this, &MainWindow::manualMeasures);
    for (QPushButton *b : {ui->tbOkSetPoint2P, ui->tbOkSetPoint5P})
        connect(b, &QPushButton::clicked, this, &MainWindow::setManualValue);
    // Colours are chosen only in inspection mode.
    ui->tbInspectionColor->setEnabled(false);

    connect(camera, &CVideoDevice::XAxisInPos, this, &MainWindow::slotAxisInPosX);
    connect(camera, &CVideoDevice::ZAxisInPos, this, &MainWindow::slotAxisInPosZ);
    connect(camera, &CVideoDevice::sigFoundLines, this, &MainWindow::slotFoundLines);
    connect(camera, &CVideoDevice::sigFoundCircle, this, &MainWindow::slotFoundCircle);
    connect(camPanel, &CCamPanel::setRotatedValues, this, &MainWindow::getRotatedValues);
    connect(ui->sbRotateMeasLine, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &MainWindow::slotRotMeasLine);
    connect(ui->pbSetRotatedAngle, &QPushButton::clicked, this, &MainWindow::setAutoAngleReticle);
    connect(ui->tbRotated, &QPushButton::toggled, this, &MainWindow::measRotated);
    // Called after the spin box's valueChanged link above, so that the reset to 0 can reach
    // slotRotMeasLine. QDoubleSpinBox emits only when the value actually changes.
    measRotated(false);
}

// References and incremental zeroes ---------------------------------------------

void MainWindow::PressedSetX()
{
    double v = 0;
    // Nothing is done on an incomplete entry, or when MeasureServer refuses for the devices.
    if (!acceptable(ui->leSetX, v) || MeasureServer::refusedForDevices(axis, this))
        return;
    // On a diameter machine the entry is a diameter and is halved to the radius the axis uses:
    // 20.0 typed places 10.0.
    if (!CurrentMachine.isRadius)
        v *= 0.5;
    const bool defaultMachine = isDefaultMachine();
    // What the toggle below changes, put back when the press is refused after the wait.
    const s_machine before = CurrentMachine;
    // Kept so that a refusal after the wait can put the button back as the operator left it.
    const bool wasChecked = ui->tbAIX->isChecked();
    if (!defaultMachine) {
        // Checking an unchecked button emits toggled, which runs toggleXincr and
        // setRowIncremental. Those may refuse and uncheck it. An already checked button emits
        // nothing.
        ui->tbAIX->setChecked(true);
        // Unchecked again: the toggle was refused (its box shown), nothing is placed.
        if (!ui->tbAIX->isChecked())
            return;
    }
    animator.setStatus(QStringLiteral("setX"), false);
    // The comments below call this a wait. The devices are checked again after it, because their
    // state may have changed meanwhile.
    freezeMeasureButton(ui->tbAIX);
    // The board may have gone silent (or the camera stopped) during the wait:
    // the toggle's zero goes too.
    if (MeasureServer::refusedForDevices(axis, this)) {
        // Only the four incremental fields are put back. Any other change to CurrentMachine made
        // meanwhile stays.
        CurrentMachine.xIncr = before.xIncr;
        CurrentMachine.zIncr = before.zIncr;
        CurrentMachine.xIncrZero = before.xIncrZero;
        CurrentMachine.zIncrZero = before.zIncrZero;
        // Blocked so that restoring the check state does not run toggleXincr a second time.
        const QSignalBlocker block(ui->tbAIX);
        ui->tbAIX->setChecked(wasChecked);
        return;
    }
    placeSetValue(true, v, defaultMachine);
}

void MainWindow::PressedSetZ()
{
    double v = 0;
    if (!acceptable(ui->leSetZ, v) || MeasureServer::refusedForDevices(axis, this))
        return;
    // Z is entered as a length, so unlike X it is never halved.
    const bool defaultMachine = isDefaultMachine();
    animator.setStatus(QStringLiteral("setZ"), false);
    freezeMeasureButton(ui->tbAIZ);
    // The board may have gone silent (or the camera stopped) during the wait.
    if (MeasureServer::refusedForDevices(axis, this))
        return;
    // Unlike X, the row is switched on only after the wait and the second check, so a refusal here
    // leaves nothing to undo.
    if (!defaultMachine) {
        ui->tbAIZ->setChecked(true);
        // Unchecked again: the toggle was refused (its box shown), nothing is placed.
        if (!ui->tbAIZ->isChecked())
            return;
    }
    placeSetValue(false, v, defaultMachine);
}

// A machine takes v as the incremental zero of the axis shown on that row (the
// other one when X and Z are swapped); the default machine takes it as its
// reference, kept in the settings.
void MainWindow::placeSetValue(bool xRow, double v, bool defaultMachine)
{
    // For the default machine, the value first becomes the axis reference. Only once the settings
    // file has taken it does the incremental call below run.
    if (defaultMachine) {
        // The read-out shows v at the reference placed where the axis stands now.
        const qint64 gauge = axis->setValueCoordinate(xRow, v);
        const int scaleRef = xRow ? axis->getScaleX() : axis->getScaleZ();
        const QString letter = QLatin1String(xRow ? "X" : "Z");
        const QString gaugeKey = QStringLiteral("System/Gauge") + letter;
        // The file first: a reference it refused is not the one measures use.
        // Whole micrometres where every reader looks, the tenths beside them.
        if (!App::writeKovraSettings({{gaugeKey, MeasureCommands::referenceMicrometres(gauge)},
                                      {MeasureCommands::referenceTenthsKey(gaugeKey), gauge},
                                      {QStringLiteral("System/Ref") + letter, scaleRef}})) {
            QMessageBoxKovra::critical(this, MachineSettings.vendorName,
                                       tr("The settings file could not be written: the earlier reference stays in force"),
                                       QMessageBox::Ok);
            return;
        }
        // Memory is updated only after the file accepted the values, so both hold the same
        // reference.
        MeasureCommands::setReference(CurrentMachine, xRow, gauge);
        (xRow ? CurrentMachine.sysXref : CurrentMachine.sysZref) = scaleRef;
    }
    // The swap counts only for machines. With swapXZ set, the X row (xRow true) gives onX false,
    // so the Z axis takes the zero. The default machine always uses the row's own axis.
    const bool onX = defaultMachine ? xRow : xRow != CurrentMachine.swapXZ;
    // The flag is true for a machine, which switches incremental on at v. It is false for the
    // default machine, whose v already went into the reference.
    if (onX)
        axis->SetIncrementalX(!defaultMachine, float(v));
    else
        axis->SetIncrementalZ(!defaultMachine, float(v));
}

void MainWindow::PressedSetC()
{
    double v = 0;
    // C is refused only for a silent board. Unlike X and Z, its read-out needs no camera.
    if (!acceptable(ui->leSetC, v) || MeasureServer::refusedForSilence(axis, this))
        return;
    // The zero is placed first. The button is then checked with its signal blocked, so toggleCincr
    // does not call the board again.
    axis->SetIncrementalC(true, float(v));
    {
        // The zero is already placed: the toggle must not move it back.
        const QSignalBlocker block(ui->tbAIC);
        ui->tbAIC->setChecked(true);
    }
    animator.setStatus(QStringLiteral("setC"), false);
}

void MainWindow::toggleXincr(bool on)
{
    // Runs for every toggle, including the ones PressedSetX and PressedSetZ cause.
    freezeMeasureButton(ui->tbAIX);
    setRowIncremental(true, on);
}

void MainWindow::toggleZincr(bool on)
{
    freezeMeasureButton(ui->tbAIZ);
    setRowIncremental(false, on);
}

// Switches the axis shown on the row (the other one when X and Z are swapped)
// when it is not already so.
void MainWindow::setRowIncremental(bool xRow, bool on)
{
    // A refused switch-on has already unchecked the button, so the board is not told.
    if (incrementalRefused(xRow ? ui->tbAIX : ui->tbAIZ, on))
        return;
    // Chooses the axis: X when xRow and swapXZ differ. For example, the Z row on a swapped machine
    // lands on X. The board is told only when the stored state differs from the requested one.
    if (xRow != CurrentMachine.swapXZ) {
        if (CurrentMachine.xIncr != on)
            axis->SetIncrementalX(on, 0.0f);
    } else if (CurrentMachine.zIncr != on) {
        axis->SetIncrementalZ(on, 0.0f);
    }
}

// The zero goes at the present position: only at one the board confirms,
// and for X and Z (whose read-outs add the edge) one the camera sees.
bool MainWindow::incrementalRefused(QPushButton *button, bool on)
{
    // Switching off is never refused: it needs no position.
    if (!on)
        return false;
    // C asks only for board silence, X and Z for every device the read-out needs.
    if (button == ui->tbAIC ? !MeasureServer::refusedForSilence(axis, this)
                            : !MeasureServer::refusedForDevices(axis, this))
        return false;
    // Blocked so the forced uncheck does not come back through the toggle slot.
    const QSignalBlocker block(button);
    button->setChecked(false);
    return true;
}

void MainWindow::toggleCincr(bool on)
{
    if (incrementalRefused(ui->tbAIC, on))
        return;
    if (CurrentMachine.cIncr != on)
        axis->SetIncrementalC(on, 0.0f);
}

// Input box openers ---------------------------------------------------------------

void MainWindow::showAngularInput()
{
    // The box starts with the present rotation angle, written with up to six significant digits:
    // 12.5 stays "12.5".
    showInputBox(tr("Angular heads") + QStringLiteral("\n") + tr("Set rotation angle"),
                 QString::number(ui->sbRotateMeasLine->value(), 'g', 6), ibAngularHead, false);
    // The touch that asked for the box asked for the pad to type the angle.
    if (inputContext && QApplication::focusWidget() == ui->leInputBox)
        inputContext->showKeyboard(true);
}

void MainWindow::reqConfiguration()
{
    showInputBox(tr("Settings") + QStringLiteral("\n") + tr("Insert password"), QString(), ibConfiguration, true);
}

cConfiguration *MainWindow::configurationDialog() const
{
    // The QPointer turns to null by itself once the dialog has deleted itself on closing.
    return configuration;
}

void MainWindow::slotConfiguration(QString password)
{
    // A wrong password leaves everything as it was.
    if (!ValidateUser(this, password))
        return;
    // A new dialog each time: it compares against the settings of its own opening.
    configuration = new cConfiguration(camera, axis, this);
    // Unchecking the incremental buttons runs their toggle slots. Switching off is never refused,
    // so each active incremental zero on the board is switched off before the dialog opens.
    ui->tbAIX->setChecked(false);
    ui->tbAIZ->setChecked(false);
    ui->tbAIC->setChecked(false);
    ui->tbRetFix->setChecked(true);
    configuration->show();
}

// Axis commands -----------------------------------------------------------------

void MainWindow::linkTestRnOut()
{
    // The old link is dropped first, so a change of role never leaves the button driving two
    // slots.
    disconnect(testRnOutLink);
    testRnOutLink = {};
    // Clamp reacts to clicks and the run-out test to toggles. AutomaticSpindle and Hidden get no
    // link here.
    if (testRnOutRole == RunOutRole::Clamp)
        testRnOutLink = connect(ui->tbTestRnOut, &QPushButton::clicked, this, &MainWindow::slotClamp);
    else if (testRnOutRole == RunOutRole::RunOutTest)
        testRnOutLink = connect(ui->tbTestRnOut, &QPushButton::toggled, this, &MainWindow::slotTestRnOut);
}

bool MainWindow::boardTakesPress(QAbstractButton *button)
{
    // The click has toggled it already.
    const bool before = button->isCheckable() && !button->isChecked();
    if (!MeasureServer::refusedForSilence(axis, this))
        return true;
    const QSignalBlocker quiet(button);
    button->setChecked(before);
    return false;
}

void MainWindow::slotBrake()
{
    if (boardTakesPress(ui->tbBrake))
        axis->PressBrakeButton();
}

void MainWindow::slotIndex()
{
    if (boardTakesPress(ui->tbIndex))
        axis->PressIndexButton();
}

void MainWindow::slotClamp()
{
    if (!boardTakesPress(ui->tbTestRnOut))
        return;
    axis->PressClampButton();
    // Only for machine type 3 is the button locked, for 3000 ms.
    if (MachineSettings.type == 3) {
        // The clamp needs its time: no second pulse before it is done.
        ui->tbTestRnOut->setEnabled(false);
        // With this as context, the timer does not fire once the window is gone.
        QTimer::singleShot(3000, this, &MainWindow::slotEnableClamp);
    }
}

void MainWindow::slotEnableClamp()
{
    ui->tbTestRnOut->setEnabled(true);
}

void MainWindow::slotTestRnOut(bool on)
{
    // On an isPivra machine the button does nothing at all, not even a stop.
    if (MachineSettings.isPivra)
        return;
    // A test started on a silent board would read no board; a stop always ends it.
    if (on && !boardTakesPress(ui->tbTestRnOut))
        return;
    // The vacuum picture is reset for both a start and a stop.
    setVacuumImage(0);
    animator.setStatus(QStringLiteral("vacuumPanel"), on);
    // Brake and index cannot be used during the test, and they are released when it starts.
    ui->tbBrake->setEnabled(!on);
    ui->tbIndex->setEnabled(!on);
    if (on) {
        ui->tbIndex->setChecked(false);
        ui->tbBrake->setChecked(false);
        axis->startVacuumTest();
    } else {
        axis->stopVacuumTest();
    }
}

void MainWindow::setVacuumImage(int state)
{
    const QString file = MeasureCommands::vacuumPicture(state);
    // An empty name from vacuumPicture clears the picture.
    ui->SpindleOK->setPixmap(file.isEmpty() ? QPixmap() : QPixmap(file));
}

void MainWindow::toggleRadDia(bool on)
{
    const QString text = ui->leXLabel->text().trimmed();
    if (!text.isEmpty()) {
        // If the field still shows the text last written here, the exact labelX is used, not the
        // rounded text. For example, 12.3456 shown rounded doubles to 24.6912, and switching back
        // halves that to exactly 12.3456. Typed text is parsed as it stands.
        const double value = text == labelXText ? labelX : text.toDouble();
        labelX = value * (on ? 2.0 : 0.5);
        labelXText = MPrn(float(labelX), CurrentMachine.IsMM);
        ui->leXLabel->setText(labelXText);
    }
    // The button being on means diameter. PressedSetX and manualMeasures read isRadius to halve X
    // values.
    CurrentMachine.isRadius = !on;
    ui->tbLblRadDia->setChecked(on);
}

// Camera function bar and reticles --------------------------------------------------

void MainWindow::slotCamera(bool on)
{
    if (on)
        animator.shrinkByGroup(2);
    // Automatic geometry is stopped both on opening and on closing. slotCameraCommand switches it
    // on again where needed.
    camera->Geometry = false;
    animator.setStatus(QStringLiteral("cameraPanel"), on);
}

void MainWindow::slotCameraCommand()
{
    QObject *button = sender();
    // Every command closes the camera bar first. Its toggled signal runs slotCamera(false), which
    // clears Geometry, so the angle and radius branches below must set Geometry after this.
    ui->tbCamera->setChecked(false);
    if (button == ui->tbInspectionColor) {
        animator.setStatus(QStringLiteral("setColor"), true);
    } else if (button == ui->tbCamAngleReticle) {
        animator.setStatus(QStringLiteral("setAngle"), true);
    } else if (button == ui->tbCamRadiusReticle) {
        animator.setStatus(QStringLiteral("setCircle"), true);
    } else if (button == ui->tbCamAngle2Point) {
        animator.setStatus(QStringLiteral("setPoint2P"), true);
        ui->lbl2p->setText(QStringLiteral("0/2"));
        ui->lblAngleDistance->setText(QString());
        ui->tbOkSetPoint2P->setEnabled(false);
        // A fresh panel starts an empty point set, matching the "0/2" counter.
        pointList.clear();
    } else if (button == ui->tbCamRadius5Point) {
        animator.setStatus(QStringLiteral("getCircle5P"), true);
        ui->lbl5p->setText(QStringLiteral("0/5"));
        ui->lblRadValue5P->setText(QString());
        ui->tbOkSetPoint5P->setEnabled(false);
        pointList.clear();
    } else if (button == ui->tbCamAngle) {
        animator.setStatus(QStringLiteral("getAngle"), true);
        camera->Geometry = true;
        camera->autoCircle = false;
        camera->autoAngle = true;
        ui->pbAlternativeAngle->setChecked(false);
        geometryActive = 1;
    } else if (button == ui->tbCamRadius) {
        animator.setStatus(QStringLiteral("getCircle"), true);
        geometryActive = 2;
        camera->Geometry = true;
        camera->autoCircle = true;
        camera->autoAngle = false;
    } else if (button == ui->tbExitCamera) {
        ui->tbCamera->setChecked(false);
    }
}

void MainWindow::slotTypeMeasure()
{
    QObject *button = sender();
    QString id;
    QLineEdit *entry = nullptr;
    if (button == ui->tbTypeX) {
        id = QStringLiteral("setX");
        entry = ui->leSetX;
    } else if (button == ui->tbTypeZ) {
        id = QStringLiteral("setZ");
        entry = ui->leSetZ;
    } else if (button == ui->tbTypeC) {
        id = QStringLiteral("setC");
        entry = ui->leSetC;
    } else {
        return;
    }
    // The same button opens and closes the set panel. The entry gets focus only on opening, ready
    // for typing.
    if (animator.isEnlarged(id)) {
        animator.setStatus(id, false);
    } else {
        animator.setStatus(id, true);
        entry->setFocus(Qt::OtherFocusReason);
    }
}

void MainWindow::updateRotatedFrame(int reticleId)
{
    // In sensorMode 1 the rotation frame is never shown. Otherwise it is shown only with an
    // angular head and for reticle 1 or 2.
    if (camera->sensorMode == 1)
        ui->frmRotated->hide();
    else
        ui->frmRotated->setVisible(MachineSettings.angularHead && (reticleId == 1 || reticleId == 2));
}

void MainWindow::slotReticleType(int id)
{
    const bool measureLines = id != 0;
    // Reticle 0 unfreezes and clears the angular points, reticle 1 only unfreezes, and reticle 2
    // freezes at the present X and Z scale counts.
    if (id == 0) {
        camera->enableFreeze(false, 0, 0);
        camPanel->resetAngularPoints();
    } else if (id == 1) {
        camera->enableFreeze(false, 0, 0);
    } else if (id == 2) {
        // When pbFreeze is checked, freezing is first switched off and, after a 1500 µs pause, on
        // again with the present scale counts.
        if (ui->pbFreeze->isChecked()) {
            camera->enableFreeze(false, 0, 0);
            QThread::usleep(1500);
            camera->enableFreeze(true, axis->getScaleX(), axis->getScaleZ());
        }
        camera->enableFreeze(true, axis->getScaleX(), axis->getScaleZ());
    }
    // The four measuring commands can be used only on reticle 0.
    for (QPushButton *b : {ui->tbCamAngleReticle, ui->tbCamAngle2Point, ui->tbCamRadiusReticle, ui->tbCamRadius5Point})
        b->setEnabled(id == 0);
    // Measuring lines are on for any reticle except 0.
    camera->setMeasureLines(measureLines);
    updateRotatedFrame(id);
}

void MainWindow::sliCircle(int value)
{
    // setText below fires setCircleReticle, which would set the slider again. The flag breaks that
    // loop, and setAngleReticle and sliAngle use it the same way.
    if (reticleSync)
        return;
    reticleSync = true;
    // The slider counts hundredths of a millimetre: 250 gives a 2.5 mm reticle. The text is
    // written in the machine's display unit.
    camera->circleReticle = float(value / 100.0);
    ui->leCircleR->setText(MeasureCommands::circleReticleText(value, CurrentMachine.IsMM));
    reticleSync = false;
}

void MainWindow::setCircleReticle(QString text)
{
    if (reticleSync)
        return;
    reticleSync = true;
    // The typed text is read in the display unit and turned into millimetres for both the camera
    // and the slider position.
    const double mm = MeasureCommands::circleReticleMm(text, CurrentMachine.IsMM);
    camera->circleReticle = float(mm);
    ui->sbCircle->setValue(MeasureCommands::circleSliderValue(mm));
    reticleSync = false;
}

void MainWindow::resetRadius()
{
    // The text change runs setCircleReticle, which moves the camera reticle and the slider to
    // zero.
    ui->leCircleR->setText(QStringLiteral("0"));
}

void MainWindow::sliAngle(int value)
{
    if (reticleSync)
        return;
    reticleSync = true;
    // The camera gets the snapped slider value in hundredths: 4500 gives 45.0 when snapAngleSlider
    // leaves it as is. The text is built from the raw value.
    camera->angleReticle = float(MeasureCommands::snapAngleSlider(value) / 100.0);
    ui->leAngleA->setText(MeasureCommands::angleReticleText(value));
    reticleSync = false;
}

void MainWindow::setAngleReticle(QString text)
{
    if (reticleSync)
        return;
    reticleSync = true;
    camera->angleReticle = float(text.toDouble());
    // "30.5" places the slider at 3050. Fractions below a hundredth are cut off by the int
    // conversion, and text that is not a number gives 0.
    ui->sbAngle->setValue(int(text.toDouble() * 100.0));
    reticleSync = false;
}

void MainWindow::resetAngle()
{
    ui->leAngleA->setText(QStringLiteral("0"));
}

// The reference panel's OK waits for the measured axis to stand in position,
// as the camera's frames report it (none while it delivers nothing), unless
// the coarse zero search takes any position.
void MainWindow::referenceInPosition(int refType, bool inPos)
{
    // Reports for the axis not being referenced are ignored.
    if (refAxis == refType)
        ui->tbOkGetReference->setEnabled(MachineSettings.coarseZeroSearch || (inPos && axis->cameraDelivers()));
}

void MainWindow::slotAxisInPosX(bool inPos)
{
    referenceInPosition(cMachine::X, inPos);
}

void MainWindow::slotAxisInPosZ(bool inPos)
{
    referenceInPosition(cMachine::Z, inPos);
}

// Found geometry and rotation -------------------------------------------------------

void MainWindow::slotFoundLines(QVector<sLineParam> lines)
{
    // With the angle panel closed or no line found, the labels and the axis's copy are cleared, so
    // no stale angle stays on show.
    if (!animator.isEnlarged(QStringLiteral("getAngle")) || lines.isEmpty()) {
        ui->lblAngleAuto->clear();
        ui->lblAngleInt->clear();
        axis->autoAngleText.clear();
        return;
    }
    const QString text = MeasureCommands::foundLinesAngle(lines, ui->pbAlternativeAngle->isChecked(),
                                                          ui->sbRotateMeasLine->isVisible());
    // With one line there is no intersection. With two, it is shown, with PX given as 0 when the
    // second line is the reference. With more lines, lblAngleInt keeps its previous text.
    if (lines.size() == 1) {
        ui->lblAngleInt->clear();
    } else if (lines.size() == 2) {
        const QString x = lines[1].isReference ? QStringLiteral("0") : axis->getIntersectionX();
        ui->lblAngleInt->setText(QStringLiteral("PX %1 PZ %2").arg(x, axis->getIntersectionZ()));
    }
    ui->lblAngleAuto->setText(QStringLiteral("A ") + text);
    // The axis keeps the same text as the label, "A " prefix included.
    axis->autoAngleText = ui->lblAngleAuto->text();
}

void MainWindow::slotFoundCircle(QPoint centre, int radius)
{
    // Circles reported while the circle panel is closed switch the automatic search off.
    if (!animator.isEnlarged(QStringLiteral("getCircle"))) {
        camera->autoCircle = false;
        return;
    }
    camPanel->circleX = centre.x();
    camPanel->circleY = centre.y();
    camPanel->circleR = radius;
    // A radius of 0 means no circle was found: the search flag goes off and the labels are
    // cleared.
    camera->autoCircle = radius != 0;
    if (radius == 0) {
        ui->lblRadAuto->clear();
        ui->lblRadCenter->clear();
        return;
    }
    // The pixel radius is scaled by the X calibration. For example, 120 pixels at 0.005 give 0.6
    // before ZVal and MPrn format it.
    const float r = float(radius) * camera->XCalibration;
    ui->lblRadAuto->setText(QStringLiteral("R ") + MPrn(ZVal(r), CurrentMachine.IsMM));
    ui->lblRadCenter->setText(QStringLiteral("CX %1 CZ %2").arg(axis->getCircleCenterX(), axis->getCircleCenterZ()));
}

void MainWindow::slotRotMeasLine(double value)
{
    camera->cameraAngle = float(value);
    // Rotation is on only for a non-zero angle. Frozen points taken under the old angle are
    // dropped.
    camera->rotation = !(value == 0.0);
    camera->invalidateFrozenPoints();
}

void MainWindow::measRotated(bool rotated)
{
    ui->sbRotateMeasLine->setVisible(rotated);
    ui->pbSetRotatedAngle->setVisible(rotated);
    // The same frame style is used both ways, with alpha 200 as the highlight when rotated and 0
    // when not.
    if (rotated) {
        ui->frmRotated->setStyleSheet(
            QStringLiteral("QFrame#frmRotated { border-radius: 6px; background-color: rgba(253, 255, 116,200); }"));
    } else {
        // Resetting to 0 runs slotRotMeasLine, which switches the camera's rotation off.
        ui->sbRotateMeasLine->setValue(0.0);
        ui->frmRotated->setStyleSheet(
            QStringLiteral("QFrame#frmRotated {border-radius: 6px; background-color: rgba(253, 255, 116,0); }"));
    }
}

void MainWindow::setAutoAngleReticle()
{
    // The first press opens the angle panel and starts the search, as tbCamAngle does. A press
    // with the panel open copies the found angle into the spin box.
    if (!animator.isEnlarged(QStringLiteral("getAngle"))) {
        animator.setStatus(QStringLiteral("getAngle"), true);
        camera->Geometry = true;
        camera->autoCircle = false;
        camera->autoAngle = true;
        ui->pbAlternativeAngle->setChecked(false);
        geometryActive = 1;
        return;
    }
    QString text;
    // Setting the spin box rotates the measuring line through slotRotMeasLine. Nothing changes
    // when no angle was found.
    if (axis->hasAutoAngle(text))
        ui->sbRotateMeasLine->setValue(text.toFloat());
}

void MainWindow::getRotatedValues(QPointF val, bool isDiameter)
{
    // An entry without a point has no value to write.
    if (CCamPanel::isNoPoint(val))
        return;
    // The tooling table wins when both panels are open.
    const bool table = animator.isEnlarged(QStringLiteral("toolset"));
    const bool label = !table && animator.isEnlarged(QStringLiteral("labelPrint"));
    if (table || label)
        MyInputPanelContext::fieldDone(table ? static_cast<QWidget *>(toolset) : ui->frmLabelPrint);
    // Every corner lies at the axis position of its own press, the diameter
    // between two of them too.
    if ((table || label) && MeasureServer::refusedForDevices(axis, this))
        return;
    // A point's X is a radius; a diameter is a length, never doubled.
    const CameraAxes axes = CameraAxes::of(CurrentMachine);
    // The diameter is taken through shownZ, which applies no radius-to-diameter doubling.
    const double x = isDiameter ? axes.shownZ(val.x()) : axes.shownX(val.x());
    const double z = axes.shownZ(val.y());
    const QString xText = MPrn(float(x), axes.isMM);
    const QString zText = MPrn(float(z), axes.isMM);
    if (table) {
        // A corner into a tool goes the way of the editor's own measures.
        if (isDiameter)
            toolset->setCr(xText);
        else
            toolset->takeCorner(x, z);
    } else if (label) {
        if (isDiameter) {
            ui->leRadLabel->setText(xText);
        } else {
            ui->leXLabel->setText(xText);
            ui->leZLabel->setText(zText);
        }
    }
}

// Manual measures -------------------------------------------------------------------

void MainWindow::manualMeasures()
{
    QObject *button = sender();
    const bool twoPoints = button == ui->tbGetPoint2PReticle;
    if (!twoPoints && button != ui->tbGetPoint5PReticle)
        return;
    const int needed = twoPoints ? 2 : 5;
    QLabel *counter = twoPoints ? ui->lbl2p : ui->lbl5p;
    QLabel *result = twoPoints ? ui->lblAngleDistance : ui->lblRadValue5P;
    QPushButton *confirm = twoPoints ? ui->tbOkSetPoint2P : ui->tbOkSetPoint5P;

    // A press after a complete set starts over: the points, counter, result and OK are cleared,
    // and no point is taken. The third press in two-point mode shows "0/2".
    if (pointList.size() >= needed) {
        pointList.clear();
        counter->setText(QStringLiteral("0/%1").arg(needed));
        confirm->setEnabled(false);
        result->clear();
        return;
    }
    if (MeasureServer::refusedForDevices(axis, this))
        return;
    const float z = axis->ReadZ();
    // Points are kept as radii: on a diameter machine, an X reading of 40.0 is stored as 20.0.
    const float x = axis->ReadX() / (CurrentMachine.isRadius ? 1.0f : 2.0f);
    pointList.append(QPointF(x, z));
    // The counter follows each point, as in "1/2" after the first.
    counter->setText(QStringLiteral("%1/%2").arg(pointList.size()).arg(needed));
    if (pointList.size() < needed)
        return;
    // A fit that gives no value is no measure: nothing to confirm.
    float value = 0;
    bool ok;
    // Two points give an angle and five points a radius. A failed fit leaves the result empty and
    // OK disabled.
    if (twoPoints)
        ok = MeasureCommands::twoPointAngle(pointList, value);
    else
        ok = MeasureCommands::fivePointRadius(pointList, value);
    result->setText(ok ? (twoPoints ? APrn(value) : MPrn(value, CurrentMachine.IsMM)) : QString());
    confirm->setEnabled(ok);
}

void MainWindow::setManualValue()
{
    QObject *button = sender();
    // Here the label panel wins when both are open, the reverse of getRotatedValues.
    const bool label = animator.isEnlarged(QStringLiteral("labelPrint"));
    const bool table = !label && animator.isEnlarged(QStringLiteral("toolset"));
    if (label)
        MyInputPanelContext::fieldDone(ui->frmLabelPrint);
    if (button == ui->tbOkSetPoint2P) {
        // The value is taken as the label shows it, already formatted for the display unit.
        const QString text = ui->lblAngleDistance->text();
        if (label)
            ui->leAngleLabel->setText(text);
        else if (table)
            toolset->setAngle(text);
    } else if (button == ui->tbOkSetPoint5P) {
        const QString text = ui->lblRadValue5P->text();
        if (label)
            ui->leRadLabel->setText(text);
        else if (table)
            toolset->setCr(text);
    }
}

// Inspection mode -------------------------------------------------------------------

void MainWindow::slotInspection(bool on)
{
    animator.setStatus(QStringLiteral("inspectionLight"), on);
    ui->tbInspectionColor->setEnabled(on);
    if (on) {
        // Inspection uses the colour palette. Leaving it restores the threshold palette when tbDgt
        // is checked, and the grey one otherwise.
        camera->setStreamPalette(inspectionColorTable);
        camera->setInspectionMode();
        ui->frmRotated->hide();
    } else {
        camera->setStreamPalette(ui->tbDgt->isChecked() ? thresholdColorTable : greyColorTable);
        camera->setMeasureMode();
        // After inspection, the rotation frame comes back only with an angular head and with
        // autocollimation or freeze on.
        ui->frmRotated->setVisible(MachineSettings.angularHead
                                   && (ui->tbAutocoll->isChecked() || ui->pbFreeze->isChecked()));
    }
    // Digital mode and automatic angle and radius cannot be used during inspection.
    for (QPushButton *b : {ui->tbDgt, ui->tbCamAngle, ui->tbCamRadius})
        b->setEnabled(!on);
}

void MainWindow::setInspectionColor()
{
    QObject *button = sender();
    // A sender other than the four colour buttons changes nothing.
    if (button == ui->tbColorWhite)
        inspectionColorIndex = CameraPalettes::White;
    else if (button == ui->tbColorCyan)
        inspectionColorIndex = CameraPalettes::Cyan;
    else if (button == ui->tbColorMagenta)
        inspectionColorIndex = CameraPalettes::Magenta;
    else if (button == ui->tbColorYellow)
        inspectionColorIndex = CameraPalettes::Yellow;
    else
        return;
    // The table is kept so that slotInspection uses the chosen colour the next time inspection is
    // switched on.
    inspectionColorTable = CameraPalettes::inspection(inspectionColorIndex);
    camera->setStreamPalette(inspectionColorTable);
}

void MainWindow::sliLight(int value)
{
    // The light runs opposite to the slider: 0 gives 1.0, 51 gives 0.8 and 255 gives 0.0.
    camera->setPotLight(float(255 - value) / 255.0f);
}
