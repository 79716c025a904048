#include "app/LabelPrinter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QLineEdit>
#include <QPainter>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSettings>

#include "camera/VideoDevice.h"
#include "shared/App.h"
#include "shared/PrivateTempDir.h"
#include "widgets/QMessageBoxKovra.h"
#include "shared/SharedStruct.h"
#include "widgets/OperatorInput.h"
#include "widgets/animatedwidgets.h"

namespace
{
// The texts belong to the main window's translation.
QString mwText(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

struct Source
{
    LabelPrinter::PrinterSource open;
    QString queue;
};

Source &printerSource()
{
    static Source source;
    return source;
}

// Presses made while the GUI thread was busy printing wait in the window
// system's queue: they are taken out and dropped before the buttons come
// back, on every road that asks for a print.
class PressesDropped : public QObject
{
public:
    PressesDropped()
    {
        QCoreApplication::instance()->installEventFilter(this);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    ~PressesDropped() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override { return isOperatorInput(e); }
};

// The tool label's own page, 36 x 89 mm, with the printable area a label
// printer's driver gives that label.
QPageLayout toolLabelPage()
{
    return QPageLayout(QPageSize(QSizeF(101.28, 251.04), QPageSize::Point, QStringLiteral("Label 36 x 89 mm"),
                                 QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF(4.32, 16.08, 2.88, 4.32), QPageLayout::Point);
}

// The queue's default page and printable area, as its driver gives them:
// given a queue, the toolkit's printer keeps its own starting page, which the
// driver would shrink onto the label. A queue that tells none (no driver
// here, as one forwarding to a print server whose driver prints) gets the
// tool label's page, which a driver further on prints at its size.
QPageLayout queuePage(QPrinter &printer)
{
    const QPageSize size = QPrinterInfo(printer).defaultPageSize();
    if (!size.isValid() || !printer.setPageSize(size))
        return toolLabelPage();
    QPageLayout page = printer.pageLayout();
    page.setMargins(page.minimumMargins());
    return page;
}

// What the operator is told of a label that would not lie whole on the
// printer's label.
QString doesNotFit(const sLabelFit &fit, int offsetX, int offsetY)
{
    if (!fit.placeable)
        return mwText("The label does not fit the printer's label: the printer's label is too small for the "
                      "tool label.");
    return mwText("The label does not fit the printer's label. It lies whole with /Printer/offsetX from %1 to %2 "
                  "and /Printer/offsetY from %3 to %4 in the settings (now %5 and %6).")
        .arg(fit.offsetXFrom)
        .arg(fit.offsetXTo)
        .arg(fit.offsetYFrom)
        .arg(fit.offsetYTo)
        .arg(offsetX)
        .arg(offsetY);
}

// An offset read from the settings: one beyond any label is kept within
// what the layout's arithmetic can count.
int offsetSetting(const QSettings &settings, const QString &key)
{
    constexpr int kFarthest = 1000000;
    return qBound(-kFarthest, settings.value(key, 0).toInt(), kFarthest);
}

// A file the painter has finished: there and not empty.
bool fileComplete(const QString &file)
{
    const QFileInfo info(file);
    return info.isFile() && info.size() > 0;
}
} // namespace

LabelPrinter::LabelPrinter(QWidget *window, QPushButton *printButton, QWidget *cameraPanel, CVideoDevice *camera,
                           AnimatedWidgets *panels, QObject *parent)
    : QObject(parent), window(window), printButton(printButton), cameraPanel(cameraPanel), camera(camera),
      panels(panels)
{
}

LabelPrinter::~LabelPrinter() = default;

void LabelPrinter::setPrinterSource(PrinterSource source, const QString &queue)
{
    printerSource() = Source{std::move(source), queue};
}

QString LabelPrinter::printerQueue()
{
    if (printerSource().open)
        return printerSource().queue;
    return QPrinterInfo::defaultPrinterName();
}

std::shared_ptr<QPaintDevice> LabelPrinter::openPrinter(const QString &queue, const QString &file)
{
    if (printerSource().open)
        return printerSource().open(file);
    if (queue.isEmpty())
        return nullptr;
    auto printer = std::make_shared<QPrinter>(QPrinter::ScreenResolution);
    printer->setPrinterName(queue);
    if (printer->printerName().isEmpty())
        return nullptr;
    // The queue's own page, painted into a file the spooler is handed: only
    // so is the job's id known.
    const QPageLayout page = queuePage(*printer);
    printer->setOutputFileName(file);
    printer->setPageLayout(page);
    return printer;
}

void LabelPrinter::enterBusyState()
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    MachineSettings.printing = true;
    if (printButton)
        printButton->setEnabled(false);
    // Show the printing state before the GUI thread blocks.
    if (cameraPanel)
        cameraPanel->repaint();
    if (printButton)
        printButton->repaint();
}

void LabelPrinter::leaveBusyState()
{
    {
        const PressesDropped dropped;
    }
    QApplication::restoreOverrideCursor();
    if (cameraPanel)
        cameraPanel->setUpdatesEnabled(true);
    // Start again only a capture that this print stopped: one that was not
    // running (camera panel never shown) stays off.
    if (captureStopped && camera)
        camera->StartCapture();
    captureStopped = false;
    if (printButton)
        printButton->setEnabled(true);
    MachineSettings.printing = false;
}

LabelPrinter::Result LabelPrinter::print(const sLabelData &label)
{
    if (label.isBlank()) {
        QMessageBoxKovra::warning(window, MachineSettings.vendorName, mwText("Label data are empty"), QMessageBox::Ok);
        return Result::Blank;
    }

    const QString queue = printerQueue();
    PrintSpooler spooler(queue);
    // A spooler that cannot be asked (no lpq, no answer) is no ready printer,
    // nor is a queue that refuses jobs.
    if (!spooler.queueReady()) {
        QMessageBoxKovra::critical(window, MachineSettings.vendorName, mwText("Printer is not ready"), QMessageBox::Ok);
        return Result::NotReady;
    }

    if (MachineSettings.printing)
        return Result::Busy;

    enterBusyState();
    // A run killed between lp's answer and the release left its label held for good.
    spooler.removeEndedRuns();

    QSettings &settings = App::kovraSettings();
    const int offsetX = offsetSetting(settings, QStringLiteral("/Printer/offsetX"));
    const int offsetY = offsetSetting(settings, QStringLiteral("/Printer/offsetY"));
    const int delay = settings.value(QStringLiteral("/Printer/Delay"), 4500).toInt();

    // The label's file lives only until the spooler holds its own copy: no
    // box is shown while it is there, so no program ended at a box leaves it.
    // No other user can put another file in its place.
    auto folder = std::make_unique<PrivateTempDir>();
    const QString file = folder->filePath(QStringLiteral("label.pdf"));
    std::shared_ptr<QPaintDevice> printer = folder->isValid() ? openPrinter(queue, file) : nullptr;
    if (!printer) {
        folder.reset();
        leaveBusyState();
        QMessageBoxKovra::critical(window, mwText("Error"), mwText("No printer available"), QMessageBox::Ok);
        return Result::NoPrinter;
    }

    // Nothing is printed that would not lie whole on the printer's label.
    const QString footer = LabelPainter::footer(MachineSettings.logoPrint, QDateTime::currentDateTime());
    const sLabelFit fit = LabelPainter::fit(*printer, label, offsetX, offsetY, footer);
    if (!fit.fits) {
        printer.reset();
        folder.reset();
        leaveBusyState();
        QMessageBoxKovra::critical(window, MachineSettings.vendorName, doesNotFit(fit, offsetX, offsetY),
                                   QMessageBox::Ok);
        return Result::DoesNotFit;
    }

    if (camera && camera->isCapturing()) {
        camera->StopCapture();
        captureStopped = true;
    }
    if (cameraPanel)
        cameraPanel->setUpdatesEnabled(false);

    QPainter painter;
    if (!painter.begin(printer.get())) {
        // Nothing reached the spooler; an empty queue must not pass for a print.
        printer.reset();
        folder.reset();
        return printerProblem();
    }
    LabelPainter::paint(painter, label, offsetX, offsetY, footer);
    const bool painted = painter.end();
    // The file is complete once the printer has gone.
    printer.reset();

    // The job is handed over held: nothing prints before the program knows
    // it. A slow spooler may answer lp late yet take the job: lp is awaited
    // within the label's delay; a job taken whose lp never answered is found
    // by this press's own title and removed.
    static int presses = 0;
    static const PrintSpooler::Run run = PrintSpooler::runOf(QCoreApplication::applicationPid());
    const QString title = PrintSpooler::labelTitle(run, ++presses);
    QString job;
    const bool complete = painted && fileComplete(file);
    const bool taken = complete && spooler.submit(file, title, job, qMax(PrintSpooler::kTimeoutMs, delay));
    folder.reset();
    if (!taken) {
        if (complete)
            spooler.removeTitled(title);
        return printerProblem();
    }

    // Only this job is followed, and only a completed one printed: an
    // aborted or canceled job leaves the queue as a printed one does. A
    // spooler that keeps no record of finished jobs tells neither: its job
    // has gone.
    PrintSpooler::JobState state = PrintSpooler::JobState::Unknown;
    const bool released = spooler.release(job);
    if (released)
        state = spooler.awaitJob(job, delay);
    // A job that ended before it could be removed has printed, or not.
    if (!PrintSpooler::hasEnded(state))
        state = spooler.withdraw(job);
    // A held job never prints: one gone that was not let go was removed by
    // another hand (another run, tool or user).
    if (state == PrintSpooler::JobState::Completed || (state == PrintSpooler::JobState::Gone && released)) {
        leaveBusyState();
        clearFieldsAfterPrint();
        return Result::Printed;
    }
    return printerProblem();
}

LabelPrinter::Result LabelPrinter::printerProblem()
{
    leaveBusyState();
    QMessageBoxKovra::critical(window, MachineSettings.vendorName, mwText("Printer problem. Check printer"),
                               QMessageBox::Ok);
    return Result::PrinterProblem;
}

void LabelPrinter::clearFieldsAfterPrint()
{
    if (!panels || !panels->isEnlarged(QStringLiteral("labelPrint")))
        return;
    bool clear = false;
    if (MachineSettings.ClearLabelMode == 1)
        clear = true;
    else if (MachineSettings.ClearLabelMode == 2)
        clear = QMessageBoxKovra::question(window, MachineSettings.vendorName, mwText("Clear label data?"),
                                           QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    if (!clear)
        return;
    for (QLineEdit *field : qAsConst(labelFields))
        if (field)
            field->setText(QString());
}
