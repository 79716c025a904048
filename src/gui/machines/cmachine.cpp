/*
 * Edits one machine record in a widget. setEditMachine loads a record into the form and keeps two
 * copies of it: openedMachine stays as opened, and editingMachine follows the operator's edits
 * through the unit, radius, link, offset and output-kind slots and the measured references that
 * setReference takes in. Lengths are held in tenths of a micrometre with X as a radius, and
 * lengthText and typedTenths convert them to and from the shown unit. saveData rebuilds the record
 * from the form, refuses a bad name, a missing reference or a link without a master, asks about
 * converting tool tables after a unit or X mode switch, then writes through a CheckedStore and
 * emits hideMachine. closeMachine compares the stored fields with the opened copy and asks before
 * leaving changes behind.
 */
#include "machines/cmachine.h"

#include <QDir>
#include <cmath>
#include <QSqlDatabase>
#include <QSqlError>

#include "keyboard/myinputpanelcontext.h"
#include "machines/MachineRows.h"
#include "machines/MachineNames.h"
#include "machines/ParentLink.h"
#include "widgets/QExtDoubleValidator.h"
#include "shared/CheckedStore.h"
#include "widgets/QMessageBoxKovra.h"
#include "tooling/TableCopy.h"
#include "widgets/SharedWidgets.h"
#include "ui_cmachine.h"

namespace {

// With 5 decimals in inches against 3 in mm, the offset fields keep about the same resolution:
// 0.00001 in is 0.000254 mm.
const double kInchTop = 39.37008; // 1000 mm in inches, as a float holds it

// Folder, filter and record field of each state of the output-kind box.
struct OutputKind
{
    const char *folder;
    const char *filter;
};
// Unchecked, and any other state, falls to the post-processor folder. slotPostBalluff lists the
// files in the returned folder that match the filter.
OutputKind outputKind(Qt::CheckState state)
{
    switch (state) {
    case Qt::PartiallyChecked:
        return {"./dnc", "*.dnc"};
    case Qt::Checked:
        return {"./balluff", "*.ini"};
    default:
        return {"./postpro", "*.pp"};
    }
}

// The fields that saving would write, compared to tell whether the operator
// changed anything.
bool sameStoredFields(const s_machine &a, const s_machine &b)
{
    // isRadius and idMachine are not compared. closeMachine calls this only after
    // setMachineDataFromGui has rebuilt editingMachine from the form.
    return a.name == b.name && a.Xref == b.Xref && a.Zref == b.Zref && a.sysXref == b.sysXref
        && a.sysZref == b.sysZref && a.isRadiusStored == b.isRadiusStored && a.swapXZ == b.swapXZ
        && a.IsMM == b.IsMM && a.reverseX == b.reverseX && a.reverseZ == b.reverseZ
        && a.linkToMasterX == b.linkToMasterX && a.linkToMasterZ == b.linkToMasterZ && a.idMasterX == b.idMasterX
        && a.idMasterZ == b.idMasterZ && a.smartX == b.smartX && a.smartZ == b.smartZ && a.PostPro == b.PostPro
        && a.networkPath == b.networkPath && a.Balluff == b.Balluff && a.dncSocket == b.dncSocket
        && a.dncFormat == b.dncFormat && a.toolId == b.toolId && a.spindleType == b.spindleType;
}

} // namespace

cMachine::cMachine(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_cMachine)
{
    // Registers the resource sets named machines and mainwin so that their resource paths resolve
    // in this widget.
    Q_INIT_RESOURCE(machines);
    Q_INIT_RESOURCE(mainwin);
    // The string-based connection to the parent's sigSetReference carries this enum, and a queued
    // delivery needs the type registered under this exact name.
    qRegisterMetaType<cMachine::eRefType>("cMachine::eRefType");
    ui->setupUi(this);

    // Each pair is exclusive only within its own axis group, so X and Z choose master or link
    // independently.
    groupX.addButton(ui->optMasterX, 0);
    groupX.addButton(ui->optLinkX, 1);
    groupX.setExclusive(true);
    groupZ.addButton(ui->optMasterZ, 2);
    groupZ.addButton(ui->optLinkZ, 3);
    groupZ.setExclusive(true);
    // These are checked before the toggled slots are connected below, so those slots do not run
    // here. That is why the slave frames are hidden by hand further down.
    ui->optMasterX->setChecked(true);
    ui->optMasterZ->setChecked(true);
    // The gauge fields only show the size measured.
    ui->leGaugeX->setEnabled(false);
    ui->leGaugeZ->setEnabled(false);
    ui->frmAdvanced->hide();

    // The validators start with the mm range. setSmartValidators changes both whenever the unit is
    // switched.
    smartXValidator = new QExtDoubleValidator(-1000, 1000, 3, ui->leSmartX);
    smartZValidator = new QExtDoubleValidator(-1000, 1000, 3, ui->leSmartZ);
    ui->leSmartX->setValidator(smartXValidator);
    ui->leSmartZ->setValidator(smartZValidator);

    connect(ui->pbMeasureX, &QPushButton::clicked, this, &cMachine::measureReference);
    connect(ui->pbMeasureZ, &QPushButton::clicked, this, &cMachine::measureReference);
    // The parent may lack the signal. The string connect is made only when it has it, so the
    // widget works under any parent.
    if (hasMember(parent, SIGNAL(sigSetReference(cMachine::eRefType,int,QString))))
        connect(parent, SIGNAL(sigSetReference(cMachine::eRefType,int,QString)), this,
                SLOT(setReference(cMachine::eRefType,int,QString)));
    connect(ui->chkIsMM, &QCheckBox::toggled, this, &cMachine::toggledMM);
    connect(ui->chkIsRadius, &QCheckBox::toggled, this, &cMachine::toggledRadius);
    connect(ui->chkAdvanced, &QCheckBox::toggled, this, &cMachine::showAdvanced);
    connect(ui->optMasterX, &QRadioButton::toggled, this, &cMachine::slotMasterXtoggled);
    connect(ui->optMasterZ, &QRadioButton::toggled, this, &cMachine::slotMasterZtoggled);
    connect(ui->chkPostBalluff, &QCheckBox::stateChanged, this, &cMachine::slotPostBalluff);
    connect(ui->tbExitMachine, &QPushButton::clicked, this, &cMachine::closeMachine);
    connect(ui->tbOkMachine, &QPushButton::clicked, this, &cMachine::saveData);
    // hideMachine reaches the parent only if the parent has this slot; otherwise the signal goes
    // nowhere.
    if (hasMember(parent, SLOT(hideEditMachine(QString))))
        connect(this, SIGNAL(hideMachine(QString)), parent, SLOT(hideEditMachine(QString)));

    ui->frmSlaveX->hide();
    ui->frmSlaveZ->hide();
    // The offset fields appear only while their check box is on (slotChkSmartX and slotChkSmartZ).
    ui->leSmartX->hide();
    ui->leSmartZ->hide();
    // Only what the operator types is an offset: the program's own texts
    // (a unit or radius switch showing the stored one) are not read back.
    connect(ui->leSmartX, &QLineEdit::textEdited, this, &cMachine::slotSmartChanged);
    connect(ui->leSmartZ, &QLineEdit::textEdited, this, &cMachine::slotSmartChanged);
    connect(ui->chkSmartX, &QCheckBox::toggled, this, &cMachine::slotChkSmartX);
    connect(ui->chkSmartZ, &QCheckBox::toggled, this, &cMachine::slotChkSmartZ);
    // slotPostBalluff shows these two only for the DNC kind.
    ui->leSocket->hide();
    ui->chkDataMatrix->hide();
}

cMachine::~cMachine()
{
    delete ui;
}

void cMachine::setInsertMode()
{
    // Insert mode changes how saveData checks the name and writes the row. It also counts every
    // output file as picked and skips the tool-table conversion.
    insertMode = true;
}

void cMachine::setEditMode()
{
    insertMode = false;
}

// Lengths ---------------------------------------------------------------------

// A length in tenths of a micrometre (X as a radius) as the edited machine
// shows it.
QString cMachine::lengthText(qint64 tenths, bool isX) const
{
    // Example: 250000 tenths is 25 mm. For X with the radius not stored it shows 50 mm, and in
    // inches 50 / 25.4 ≈ 1.9685.
    double v = RefLength{tenths}.millimetres();
    if (isX && !editingMachine.isRadiusStored)
        v *= 2;
    if (!editingMachine.IsMM)
        v /= 25.4;
    return MPrn(float(v), editingMachine.IsMM);
}

// A typed or measured length in the edited machine's unit (X as it shows it)
// in tenths of a micrometre, X as a radius.
qint64 cMachine::typedTenths(double value, bool isX) const
{
    // This is the inverse of lengthText. Example: 1.9685 typed in inches for X with diameters
    // shown gives 1.9685 × 25.4 / 2 ≈ 25 mm, which is 250000 tenths.
    const double u = editingMachine.IsMM ? 1.0 : 25.4;
    const double d = isX && !editingMachine.isRadiusStored ? 2.0 : 1.0;
    return RefLength::ofMillimetres(value * u / d).tenths;
}

void cMachine::showSmart(QLineEdit *field, qint64 tenths, bool isX)
{
    field->setText(lengthText(tenths, isX));
}

void cMachine::setSmartValidators()
{
    // Both offset fields get the same range: ±1000 with 3 decimals in mm, or ±kInchTop with 5
    // decimals in inches.
    for (QExtDoubleValidator *v : {smartXValidator, smartZValidator}) {
        if (editingMachine.IsMM)
            v->setRange(-1000, 1000, 3);
        else
            v->setRange(-kInchTop, kInchTop, 5);
    }
}

// Opening ---------------------------------------------------------------------

void cMachine::setEditMachine(s_machine machine, QString name)
{
    // editingMachine takes every change, while openedMachine stays as opened. Saving and closing
    // compare against it, and saving falls back to it for fields left alone.
    editingMachine = machine;
    openedMachine = machine;
    returnName = name;
    // Reset so that a spindle index from an earlier opening is never taken as the operator's pick.
    openedSpindle = -1;

    limitName(ui->leName, machine.name);
    ui->leName->setText(machine.name);

    ui->chkIsMM->setChecked(machine.IsMM);
    // setChecked emits toggled only on a change, so the slot is called directly. This refreshes
    // the fields and CurrentMachine.IsMM even when the box already had this state.
    toggledMM(machine.IsMM);
    ui->chkIsRadius->setChecked(machine.isRadiusStored);
    toggledRadius(machine.isRadiusStored);

    ui->chkSwapXZ->setChecked(machine.swapXZ);
    ui->chkReverseX->setChecked(machine.reverseX);
    ui->chkReverseZ->setChecked(machine.reverseZ);

    // Stepping through both states makes the box emit toggled whatever its prior state.
    // showAdvanced is then called directly with the final state anyway.
    ui->chkAdvanced->setChecked(true);
    ui->chkAdvanced->setChecked(false);
    // The advanced frame opens when an advanced option is set or the output option is enabled.
    ui->chkAdvanced->setChecked(machine.reverseX || machine.reverseZ || machine.swapXZ
                                || MachineSettings.ppEnabled);
    showAdvanced(ui->chkAdvanced->isChecked());

    setupLinks();

    // The axes read unswapped and unreversed while a machine is edited.
    CurrentMachine.swapXZ = false;
    CurrentMachine.reverseX = false;
    CurrentMachine.reverseZ = false;

    // The factory machine's name cannot be edited; any other machine's can.
    ui->leName->setEnabled(machine.name != MachineNames::factoryZero());

    if (MachineSettings.ppEnabled) {
        // Without the RFID option the kind is the record's and stays so: a
        // tri-state box would still step on a click, hence also disabled.
        ui->chkPostBalluff->setCheckable(MachineSettings.balluffEnabled);
        ui->chkPostBalluff->setEnabled(MachineSettings.balluffEnabled);
        // A record with a DNC format shows as DNC even if it also names a Balluff or
        // post-processor file.
        if (!machine.dncFormat.isEmpty()) {
            ui->chkPostBalluff->setCheckState(Qt::PartiallyChecked);
            ui->leSocket->setText(machine.dncSocket);
            ui->chkDataMatrix->setChecked(machine.toolId);
        } else {
            ui->chkPostBalluff->setCheckState(machine.Balluff.isEmpty() ? Qt::Unchecked : Qt::Checked);
            ui->leSocket->clear();
            ui->chkDataMatrix->setChecked(false);
        }
        // Called directly because setCheckState emits only on a change. The file list must be
        // filled before the opened file is read from it.
        slotPostBalluff(ui->chkPostBalluff->checkState());
        // These are compared in setMachineDataFromGui to tell an operator's choice from the state
        // at opening. If no file was found, openedFile is the empty text.
        openedKind = ui->chkPostBalluff->checkState();
        openedFile = ui->cmbPostPro->currentText();
    } else {
        // No output option: nothing of it is offered.
        ui->leSocket->hide();
        ui->chkDataMatrix->hide();
    }
    ui->cmbPostPro->setVisible(MachineSettings.ppEnabled);
    ui->chkPostBalluff->setVisible(MachineSettings.ppEnabled);

    if (MachineSettings.automaticSpindle) {
        ui->cmbSpindle->show();
        ui->cmbSpindle->clear();
        // The leading empty item stands for no spindle type.
        ui->cmbSpindle->addItem(QString());
        ui->cmbSpindle->addItems(MachineRows::spindleTypes());
        // A stored type that is not listed gives index -1, and openedSpindle records that too.
        ui->cmbSpindle->setCurrentIndex(ui->cmbSpindle->findText(machine.spindleType, Qt::MatchExactly | Qt::MatchCaseSensitive));
        openedSpindle = ui->cmbSpindle->currentIndex();
    } else {
        ui->cmbSpindle->hide();
    }
}

void cMachine::setupLinks()
{
    // The master lists are filled first, because setupAxisLink reads their count and looks up the
    // master id in them.
    populateCombo(ui->cmbMasterX, MachineRows::masters(editingMachine.idMachine, axisX));
    populateCombo(ui->cmbMasterZ, MachineRows::masters(editingMachine.idMachine, axisZ));
    const s_machine &m = editingMachine;
    setupAxisLink(m.linkToMasterX, m.idMasterX, m.smartX.tenths, axisX);
    setupAxisLink(m.linkToMasterZ, m.idMasterZ, m.smartZ.tenths, axisZ);
}

void cMachine::setupAxisLink(bool linked, int idMaster, qint64 smart, eAxis axis)
{
    const bool isX = axis == axisX;
    QComboBox *masters = isX ? ui->cmbMasterX : ui->cmbMasterZ;
    QRadioButton *optMaster = isX ? ui->optMasterX : ui->optMasterZ;
    QRadioButton *optLink = isX ? ui->optLinkX : ui->optLinkZ;
    QCheckBox *chkSmart = isX ? ui->chkSmartX : ui->chkSmartZ;
    QLineEdit *leSmart = isX ? ui->leSmartX : ui->leSmartZ;
    const QString masterText = isX ? tr("Master X") : tr("Master Z");

    // Linking is offered only when at least one master is listed.
    optLink->setEnabled(masters->count() > 0);
    if (linked) {
        optLink->setChecked(true);
        // An id that is not listed leaves no selection, and saveData refuses a link with no master
        // selected.
        masters->setCurrentIndex(masters->findData(idMaster));
        showSmart(leSmart, smart, isX);
        // A nonzero offset checks the box, and slotChkSmartX or slotChkSmartZ then shows its
        // field.
        chkSmart->setChecked(smart != 0);
        optMaster->setText(masterText);
        optLink->setVisible(true);
        return;
    }
    optMaster->setChecked(true);
    chkSmart->setChecked(false);
    const int slaves = countSlaveMachines(editingMachine.idMachine, axis);
    if (slaves > 0) {
        // A master with slaves on this axis cannot be linked on it itself.
        optLink->setVisible(false);
        // Example: with two slaves on X the option reads "Master X [2]".
        optMaster->setText(masterText + QStringLiteral(" [") + QString::number(slaves) + QStringLiteral("]"));
    } else {
        optMaster->setText(masterText);
        optLink->setVisible(true);
    }
}

// Widget slots ----------------------------------------------------------------

void cMachine::showAdvanced(bool on)
{
    ui->frmAdvanced->setVisible(on);
}

void cMachine::toggledMM(bool mm)
{
    editingMachine.IsMM = mm;
    // The main window's reference panel takes its input range from it.
    CurrentMachine.IsMM = mm;
    // Only the display changes: the stored tenths stay as they are. For example, an Xref of 250000
    // stored as a radius shows 25.000 in mm or 0.98425 in inches.
    setSmartValidators();
    const s_machine &m = editingMachine;
    ui->leGaugeX->setText(lengthText(m.Xref.tenths, true));
    ui->leGaugeZ->setText(lengthText(m.Zref.tenths, false));
    showSmart(ui->leSmartX, m.smartX.tenths, true);
    showSmart(ui->leSmartZ, m.smartZ.tenths, false);
}

void cMachine::toggledRadius(bool radius)
{
    // Both flags are set together. Only the X fields are refreshed, because the radius mode does
    // not touch Z.
    editingMachine.isRadius = radius;
    editingMachine.isRadiusStored = radius;
    const s_machine &m = editingMachine;
    ui->leGaugeX->setText(lengthText(m.Xref.tenths, true));
    showSmart(ui->leSmartX, m.smartX.tenths, true);
}

void cMachine::slotSmartChanged(QString text)
{
    const double value = text.toDouble();
    s_machine &m = editingMachine;
    // sender() tells which field was edited; any other caller changes nothing.
    if (sender() == ui->leSmartX)
        m.smartX.tenths = typedTenths(value, true);
    else if (sender() == ui->leSmartZ)
        m.smartZ.tenths = typedTenths(value, false);
}

void cMachine::slotMasterXtoggled(bool master)
{
    ui->frmSlaveX->setVisible(!master);
    ui->frmMasterX->setVisible(master);
}

void cMachine::slotMasterZtoggled(bool master)
{
    ui->frmSlaveZ->setVisible(!master);
    ui->frmMasterZ->setVisible(master);
}

void cMachine::slotChkSmartX(bool on)
{
    ui->leSmartX->setVisible(on);
    // setText does not emit textEdited, so slotSmartChanged does not run and the record's offset
    // is cleared here directly.
    if (!on) {
        ui->leSmartX->setText(QStringLiteral("0"));
        editingMachine.smartX = RefLength();
    }
}

void cMachine::slotChkSmartZ(bool on)
{
    ui->leSmartZ->setVisible(on);
    if (!on) {
        ui->leSmartZ->setText(QStringLiteral("0"));
        editingMachine.smartZ = RefLength();
    }
}

void cMachine::slotPostBalluff(int)
{
    // The int argument is ignored and the state is read from the box, so setEditMachine can call
    // this directly.
    const Qt::CheckState state = ui->chkPostBalluff->checkState();
    const OutputKind kind = outputKind(state);
    ui->cmbPostPro->clear();
    ui->cmbPostPro->addItems(QDir(QString::fromLatin1(kind.folder))
                                 .entryList(QStringList{QString::fromLatin1(kind.filter)}, QDir::Files,
                                            QDir::Name | QDir::IgnoreCase));
    // The current file of the chosen kind comes from CurrentMachine. If findText misses it, the
    // combo is left with no selection.
    const QString &current = state == Qt::PartiallyChecked ? CurrentMachine.dncFormat
                             : state == Qt::Checked        ? CurrentMachine.Balluff
                                                           : CurrentMachine.PostPro;
    ui->cmbPostPro->setCurrentIndex(ui->cmbPostPro->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive));

    const bool dnc = state == Qt::PartiallyChecked;
    // The combo is narrower for DNC to leave room for the socket field and the data-matrix box.
    const int width = dnc ? 140 : 280;
    ui->cmbPostPro->setMinimumWidth(width);
    ui->cmbPostPro->resize(width, ui->cmbPostPro->height());
    ui->leSocket->setVisible(dnc);
    ui->chkDataMatrix->setVisible(dnc);
}

// References ------------------------------------------------------------------

void cMachine::measureReference()
{
    // The measured value comes back through setReference, which is connected to the parent's
    // sigSetReference when the parent has it.
    if (sender() == ui->pbMeasureX)
        emit getReference(X, ui->leGaugeX->text());
    else if (sender() == ui->pbMeasureZ)
        emit getReference(Z, ui->leGaugeZ->text());
}

void cMachine::setReference(cMachine::eRefType axis, int rawCount, QString gauge)
{
    // A measured reference ends the typing in the editor.
    MyInputPanelContext::fieldDone(this);
    const double g = gauge.toDouble();
    s_machine &m = editingMachine;
    // Every axis value other than Z is taken as X.
    if (axis == Z) {
        ui->leGaugeZ->setText(gauge);
        // The raw count is stored as it arrives. Example: a gauge of "2.000" inches on X with
        // diameters shown gives 2 × 25.4 / 2 = 25.4 mm, which is 254000 tenths.
        m.sysZref = rawCount;
        m.Zref.tenths = typedTenths(g, false);
    } else {
        ui->leGaugeX->setText(gauge);
        m.sysXref = rawCount;
        m.Xref.tenths = typedTenths(g, true);
    }
}

// Saving and leaving ------------------------------------------------------------

void cMachine::setMachineDataFromGui()
{
    s_machine &m = editingMachine;
    // Names are stored trimmed and in upper case, the same form saveData checks for duplicates.
    m.name = ui->leName->text().trimmed().toUpper();
    m.isRadius = m.isRadiusStored = ui->chkIsRadius->isChecked();
    m.IsMM = ui->chkIsMM->isChecked();
    m.swapXZ = ui->chkSwapXZ->isChecked();
    m.reverseX = ui->chkReverseX->isChecked();
    m.reverseZ = ui->chkReverseZ->isChecked();
    m.linkToMasterX = ui->optLinkX->isChecked();
    m.linkToMasterZ = ui->optLinkZ->isChecked();
    // A hidden list, or one the operator did not pick from (a stored type it
    // does not list shows as none), leaves the stored type as it is.
    const bool spindlePicked = MachineSettings.automaticSpindle && ui->cmbSpindle->currentIndex() != openedSpindle;
    m.spindleType = spindlePicked ? ui->cmbSpindle->currentText() : openedMachine.spindleType;

    // A link without a master entry keeps -1 here; saving refuses it.
    if (m.linkToMasterX) {
        // The combo's item data holds the master id; with no selection the id is -1.
        m.idMasterX = ui->cmbMasterX->currentIndex() >= 0 ? ui->cmbMasterX->currentData().toInt() : -1;
    } else {
        // An unlinked axis drops its master and its offset.
        m.idMasterX = -1;
        m.smartX = RefLength();
    }
    if (m.linkToMasterZ) {
        m.idMasterZ = ui->cmbMasterZ->currentIndex() >= 0 ? ui->cmbMasterZ->currentData().toInt() : -1;
    } else {
        m.idMasterZ = -1;
        m.smartZ = RefLength();
    }

    // Output files the operator left alone stay as the record has them (a
    // machine may name a DNC layout and a post-processor format at once); a
    // new kind replaces them all, a new file its own field.
    m.PostPro = openedMachine.PostPro;
    m.Balluff = openedMachine.Balluff;
    m.dncFormat = openedMachine.dncFormat;
    m.dncSocket = openedMachine.dncSocket;
    m.toolId = openedMachine.toolId;
    // Without the output option the record's output fields are kept exactly as opened.
    if (!MachineSettings.ppEnabled)
        return;
    const Qt::CheckState kind = ui->chkPostBalluff->checkState();
    const QString file = ui->cmbPostPro->currentText();
    // Changing the kind clears all five output fields. Example: opened as a post-processor with
    // file A, switched to Checked and B picked: only Balluff = B remains.
    if (kind != openedKind) {
        m.PostPro.clear();
        m.Balluff.clear();
        m.dncFormat.clear();
        m.dncSocket.clear();
        m.toolId = false;
    }
    // A file counts as picked when inserting, when the kind changed, or when the operator chose
    // another file.
    const bool picked = insertMode || kind != openedKind || file != openedFile;
    switch (kind) {
    case Qt::Unchecked:
        if (picked)
            m.PostPro = file;
        break;
    case Qt::Checked:
        if (picked)
            m.Balluff = file;
        break;
    case Qt::PartiallyChecked:
        if (picked)
            m.dncFormat = file;
        // The socket is compared untrimmed against the stored one but stored trimmed.
        if (picked || ui->leSocket->text() != openedMachine.dncSocket)
            m.dncSocket = ui->leSocket->text().trimmed();
        // The data-matrix flag is always taken from its box for the DNC kind.
        m.toolId = ui->chkDataMatrix->isChecked();
        break;
    }
}

void cMachine::refuse(const QString &text)
{
    // Every refusal shows a critical box with only an Ok button and leaves the editor open.
    QMessageBoxKovra::critical(this, tr("Error"), text, QMessageBox::Ok, QMessageBox::NoButton);
}

void cMachine::saveData()
{
    // Stored, or refused with a box: the keys are done either way.
    MyInputPanelContext::fieldDone(this);
    // The trimmed name is written back so that the duplicate check and the emitted name use the
    // same text that is stored.
    ui->leName->setText(ui->leName->text().trimmed());
    // nameRefusal reads editingMachine, so the record must be rebuilt from the form before the
    // checks.
    setMachineDataFromGui();

    const QString typedName = ui->leName->text().toUpper();
    // In edit mode the machine's own row is excluded, so keeping its name is no duplicate.
    const bool nameTaken =
        insertMode ? MachineRows::nameTaken(typedName) : MachineRows::nameTaken(typedName, editingMachine.idMachine);

    // A name is checked where it is made or changed: an older row keeps the
    // name it has.
    const QString nameRefusal = MachineRows::nameRefusal(editingMachine, insertMode);
    if (!nameRefusal.isEmpty()) {
        refuse(nameRefusal);
        return;
    }
    // A reference is required only on an axis that is not linked; a linked axis takes its
    // master's.
    if (editingMachine.Xref.micrometres() == 0 && !ui->optLinkX->isChecked()) {
        refuse(tr("X machine reference is not set"));
        return;
    }
    if (editingMachine.Zref.micrometres() == 0 && !ui->optLinkZ->isChecked()) {
        refuse(tr("Z machine reference is not set"));
        return;
    }
    // A link needs its master: without one the references would be nonsense.
    if (ui->optLinkX->isChecked() && ui->cmbMasterX->currentIndex() < 0) {
        refuse(tr("Master X machine is not selected"));
        return;
    }
    if (ui->optLinkZ->isChecked() && ui->cmbMasterZ->currentIndex() < 0) {
        refuse(tr("Master Z machine is not selected"));
        return;
    }
    if (nameTaken) {
        refuse(tr("Machine already exists"));
        return;
    }

    setMachineDataFromGui();
    const s_machine &m = editingMachine;

    // The tools' values mean other lengths after a unit or X mode switch:
    // the operator says whether they follow (one transaction with the
    // machine) or stay (a machine that was set up wrongly), before anything
    // is stored.
    bool convertTools = false;
    // Only a machine being edited can switch units or X mode. Example: opened in mm and saved in
    // inches.
    const bool switched =
        !insertMode && (m.IsMM != openedMachine.IsMM || m.isRadiusStored != openedMachine.isRadiusStored);
    QString countError;
    // A negative count reports a failure, and countError says why.
    const int toolCount = switched ? TableCopy::machineToolCount(m.idMachine, &countError) : 0;
    // Without the count the switch cannot be stored alone unasked.
    if (toolCount < 0) {
        refuse(tr("Machine not saved") + QStringLiteral("\n") + countError);
        return;
    }
    if (toolCount > 0) {
        const int answer = QMessageBoxKovra::question(
            this, tr("Warning"),
            tr("The tooling tables of this machine hold values in its former unit or X mode.\n"
               "Convert them to the new one?\n(No: store the switch alone, the values stay as they are.)"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
        // Cancel, or closing the box, returns before anything is stored.
        if (answer != QMessageBox::Yes && answer != QMessageBox::No)
            return;
        convertTools = answer == QMessageBox::Yes;
    }
    // A failed conversion marks the store failed, so commit reports failure and the save is
    // refused like any other store error.
    CheckedStore store;
    if (!store.begin()) {
        refuse(tr("Machine not saved") + QStringLiteral("\n") + store.error());
        return;
    }
    MachineRows::write(store, m, insertMode);
    QString error;
    // The conversion runs only if the row write did not fail, and it converts from the opened
    // units to the new ones.
    if (!store.failed() && convertTools && !TableCopy::convertMachineTools(openedMachine, m, &error))
        store.fail(error);
    if (!store.commit()) {
        // Nothing was stored: say so and leave the editor open.
        const QString why = store.error().trimmed();
        refuse(tr("Machine not saved") + (why.isEmpty() ? QString() : QStringLiteral("\n") + why));
        return;
    }

    // From here a later close sees no unsaved change.
    openedMachine = editingMachine;
    // The parent receives the new name in upper case.
    emit hideMachine(ui->leName->text().toUpper());
}

void cMachine::closeMachine()
{
    MyInputPanelContext::fieldDone(this);
    // The form is rebuilt into editingMachine so that unsaved edits in any field are noticed.
    setMachineDataFromGui();
    if (!sameStoredFields(editingMachine, openedMachine)
        && QMessageBoxKovra::warning(this, tr("Warning"), tr("Data are changed, exit anyway ?"),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    // Leaving returns the name given at opening, not the edited one.
    emit hideMachine(returnName.toUpper());
}
