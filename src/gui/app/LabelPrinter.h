#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

#include "app/LabelPainter.h"
#include "app/PrintSpooler.h"

class AnimatedWidgets;
class CVideoDevice;
class QLineEdit;
class QPaintDevice;
class QPushButton;
class QWidget;

// Prints one tool label on the default printer, which is the label printer
// behind the print spooler: the label is painted into a PDF file on the
// queue's page and handed to that queue, and only that job is followed. While the label is painted and spooled the GUI
// shows the printing state: wait cursor, print button off, camera capture
// paused and the camera panel frozen; every way out of that state undoes it.
class LabelPrinter : public QObject
{
    Q_OBJECT
public:
    enum class Result {
        Blank,           // nothing but a machine name: warned
        NotReady,        // the spooler does not report the label printer ready and taking jobs: warned
        Busy,            // a print is running: nothing done
        NoPrinter,       // no default printer: warned
        DoesNotFit,      // would not lie whole on the printer's label: told which offsets place it, nothing printed
        PrinterProblem,  // not painted, not taken, aborted or canceled, or not completed within the delay (removed): warned
        Printed          // completed, or gone from a spooler that keeps no record of finished jobs
    };

    // window: parent of the message boxes; printButton and cameraPanel show
    // the printing state; camera is paused meanwhile; panels tells whether the
    // label panel is shown. Any of them may be null.
    LabelPrinter(QWidget *window, QPushButton *printButton, QWidget *cameraPanel, CVideoDevice *camera,
                 AnimatedWidgets *panels, QObject *parent = nullptr);
    ~LabelPrinter() override;

    void setCamera(CVideoDevice *device) { camera = device; }
    void setCameraPanel(QWidget *panel) { cameraPanel = panel; }
    // The label panel's fields, cleared after a good print in this order.
    void setLabelFields(const QList<QLineEdit *> &fields) { labelFields = fields; }

    Result print(const sLabelData &label);

    // Gives the queue and the printer in place of the default ones (null
    // source: back to the default printer). Lets a test keep what a print
    // paints; the source is handed the file the spooler is given.
    using PrinterSource = std::function<std::shared_ptr<QPaintDevice>(const QString &file)>;
    static void setPrinterSource(PrinterSource source, const QString &queue = QString());

protected:
    // The name of the queue printed on: the default printer's.
    virtual QString printerQueue();
    // The printer of the label on that queue, painting into file; null when
    // the system has no default printer.
    virtual std::shared_ptr<QPaintDevice> openPrinter(const QString &queue, const QString &file);

private:
    void enterBusyState();
    void leaveBusyState();
    Result printerProblem();
    void clearFieldsAfterPrint();

    QPointer<QWidget> window;
    QPointer<QPushButton> printButton;
    QPointer<QWidget> cameraPanel;
    CVideoDevice *camera = nullptr;
    AnimatedWidgets *panels = nullptr;
    QList<QLineEdit *> labelFields;
    // The capture was running and has been stopped for this print.
    bool captureStopped = false;
};
