// The label panel's buttons and the tool label print of the main window.

#include "app/mainwindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/LabelPrinter.h"
#include "app/MainWindowForm.h"
#include "axis/cAxisInterface.h"
#include "axis/measureserver.h"
#include "interface/CamPanel.h"
#include "keyboard/myinputpanel.h"
#include "keyboard/myinputpanelcontext.h"
#include "shared/SharedStruct.h"
#include "widgets/SharedWidgets.h"

// Wires the label panel's buttons and turns them into the printed tool label. labelCommands fills
// the X or Z field from the MeasureServer, which has already checked the devices and display
// modes, or clears all six fields. slotLabelButtons prints, opens the on-screen keyboard on a
// field, or fills the angle or radius. It takes the camera's automatic geometry through
// takeSettledGeometry when there is some, else the read-out of an enlarged measuring panel, else
// it leaves the operator to type. printLabel packs the texts into an sLabelData and hands them to
// a short-lived LabelPrinter together with the same six fields.
void MainWindow::connectLabelPanel()
{
    connect(ui->tbSaveZ, &QPushButton::clicked, this, &MainWindow::labelCommands);
    connect(ui->tbSaveX, &QPushButton::clicked, this, &MainWindow::labelCommands);
    connect(ui->tbClearLabel, &QPushButton::clicked, this, &MainWindow::labelCommands);
    for (QPushButton *b : {ui->tbLabelPrint, ui->tbLabelT, ui->tbLabelCode, ui->tbLabelAngle, ui->tbLabelRadius})
        connect(b, &QPushButton::clicked, this, &MainWindow::slotLabelButtons);
}

void MainWindow::labelCommands()
{
    // A call that did not come from a button signal has no QPushButton sender and does nothing.
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    QString text;
    // A measure fills the label's field: the keys typing into it are done.
    if (button == ui->tbSaveX || button == ui->tbSaveZ)
        MyInputPanelContext::fieldDone(ui->frmLabelPrint);
    if (button == ui->tbSaveX) {
        // getX clears text and returns false when the operator declines or a device refuses, so
        // the field keeps its old value in that case; with no measureServer nothing happens.
        if (measureServer && measureServer->getX(text, ui->tbSaveX))
            ui->leXLabel->setText(text);
    } else if (button == ui->tbSaveZ) {
        if (measureServer && measureServer->getZ(text, ui->tbSaveZ))
            ui->leZLabel->setText(text);
    } else if (button == ui->tbClearLabel) {
        // The clear button empties the same six fields that printLabel passes to the printer.
        for (QLineEdit *e :
             {ui->leXLabel, ui->leZLabel, ui->leAngleLabel, ui->leRadLabel, ui->leLabelCode, ui->leLabelT})
            e->setText(QString());
    }
}

void MainWindow::slotLabelButtons()
{
    QObject *button = sender();
    // Focus first, keyboard second: the keyboard then types into the field just focused; without
    // an inputContext only the focus moves.
    auto typeInto = [this](QLineEdit *field) {
        field->setFocus(Qt::OtherFocusReason);
        if (inputContext)
            inputContext->showKeyboard(true);
    };
    QString text;

    if (button == ui->tbLabelPrint) {
        // The tooling-table name is never known on this panel.
        printLabel(ui->cmbMachine->currentText(), QString(), ui->leLabelT->text(), ui->leXLabel->text(),
                   ui->leZLabel->text(), ui->leAngleLabel->text(), ui->leRadLabel->text(), ui->leLabelCode->text(),
                   !ui->tbLblRadDia->isChecked());
    } else if (button == ui->tbLabelT) {
        typeInto(ui->leLabelT);
    } else if (button == ui->tbLabelCode) {
        typeInto(ui->leLabelCode);
    } else if (button == ui->tbLabelAngle) {
        // The first hasAutoAngle only decides whether there is an automatic angle; its text is
        // discarded, because takeSettledGeometry clears text and fills it only from the settled
        // reading.
        if (axis && axis->hasAutoAngle(text)) {
            MyInputPanelContext::fieldDone(ui->frmLabelPrint);
            // The angle of the lines found on the settled image: their
            // reports, queued while the wait held the window, are taken first.
            const auto settledAngle = [this](QString &angle) {
                // Only queued slot calls addressed to this window are delivered here, and this
                // happens after the wait, because the lambda runs inside takeSettledGeometry once
                // the image has settled.
                QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
                return axis->hasAutoAngle(angle);
            };
            if (measureServer->takeSettledGeometry(ui->tbLabelAngle, settledAngle, text))
                ui->leAngleLabel->setText(text);
        } else if (animator.isEnlarged(QStringLiteral("setPoint2P"))) {
            // Without an automatic angle, an enlarged two-point panel supplies its shown angle as
            // is, with none of the measure checks.
            ui->leAngleLabel->setText(ui->lblAngleDistance->text());
        } else {
            typeInto(ui->leAngleLabel);
        }
    } else if (button == ui->tbLabelRadius) {
        if (axis && axis->hasAutoCircle(text)) {
            MyInputPanelContext::fieldDone(ui->frmLabelPrint);
            // The radius of the circle seen once the image stood still.
            const auto settledRadius = [this](QString &radius) { return axis->hasAutoCircle(radius); };
            if (measureServer->takeSettledGeometry(ui->tbLabelRadius, settledRadius, text))
                ui->leRadLabel->setText(text);
        } else if (animator.isEnlarged(QStringLiteral("getCircle5P"))) {
            ui->leRadLabel->setText(ui->lblRadValue5P->text());
        } else {
            typeInto(ui->leRadLabel);
        }
    } else if (inputContext) {
        inputContext->showKeyboard(true);
    }
}

// radiusMode comes from the caller; the print button passes true when tbLblRadDia is unchecked.
void MainWindow::printLabel(QString prnMachine, QString prnToolset, QString prnT, QString prnX, QString prnZ,
                            QString prnA, QString prnCr, QString prnCode, bool radiusMode)
{
    sLabelData label;
    label.machine = prnMachine;
    label.toolset = prnToolset;
    label.t = prnT;
    label.x = prnX;
    label.z = prnZ;
    label.angle = prnA;
    label.radius = prnCr;
    label.code = prnCode;
    label.radiusMode = radiusMode;

    // The printer lives only for this call; it gets the print button, the camera panel, the camera
    // and the animator.
    LabelPrinter printer(this, ui->tbLabelPrint, camPanel, camera, &animator);
    printer.setLabelFields({ui->leXLabel, ui->leZLabel, ui->leAngleLabel, ui->leRadLabel, ui->leLabelCode,
                            ui->leLabelT});
    printer.print(label);
}
