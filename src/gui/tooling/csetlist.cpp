/*
 * Lists one machine's tooling tables from the toolingTables database table and runs create,
 * rename, delete, copy, CSV import and post-processing on them. selectToolset is the hub: it
 * rebuilds the model's filter from idMachine and the filter text, reloads every row and selects
 * the first, and each action that changes tables ends by calling it. Names and target machines are
 * asked for through signals to the parent's input box; newToolset, renameToolset, copyToolset and
 * importToolset take the answer and act on the current row. CSV import is split in two:
 * slotCsvImport loads the file into csvReader, and importToolset later turns that held data into
 * statements.
 */
#include "tooling/csetlist.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QStringList>

#include "widgets/DialogStyle.h"
#include "shared/QExtQuery.h"
#include "widgets/QMessageBoxKovra.h"
#include "tooling/TableCopy.h"
#include "tooling/ToolingTables.h"
#include "ui_csetlist.h"

// The panels' pictures live in the static library: register them so the
// panels show them whoever creates them.
static void initToolingPictures()
{
    // Called from the constructor before setupUi, so the form's icons from these resources are
    // registered before anything loads them.
    Q_INIT_RESOURCE(tooling);
    Q_INIT_RESOURCE(mainwin);
}

namespace {
// Positions in the toolingTables model: both id columns are hidden and only colName is shown.
enum { colIdTable = 0, colIdMachine = 1, colName = 2 };

// Shared by all instances; when set, slotCsvImport hands it the prepared dialog instead of running
// it, and a null path from it means cancel.
cSetList::FileDialogHook fileDialogHook;
}

// The message reads as what was not done, then a blank line, then the error text the failing call
// filled in.
void cSetList::tellNotDone(const QString &title, const QString &what, const QString &error)
{
    QMessageBoxKovra::critical(this, title, what + QStringLiteral("\n\n") + error, QMessageBox::Ok);
}

// An empty refusal means the name may be used, so this returns false and shows nothing; otherwise
// it shows the text and the caller stops.
bool cSetList::refuses(const QString &refusal, const QString &title)
{
    if (refusal.isEmpty())
        return false;
    QMessageBoxKovra::critical(this, title, refusal, QMessageBox::Ok);
    return true;
}

cSetList::cSetList(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::cSetList)
{
    initToolingPictures();
    ui->setupUi(this);

    // OnManualSubmit keeps view edits out of the database; every change in this widget goes
    // through ToolingTables or TableCopy, followed by a reselect.
    model = new QSqlTableModel(this, QSqlDatabase::database());
    model->setTable(QStringLiteral("toolingTables"));
    model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    ui->twToolset->setModel(model);
    model->setSort(colName, Qt::AscendingOrder);
    model->select();

    ui->twToolset->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->twToolset->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->twToolset->hideColumn(colIdTable);
    ui->twToolset->hideColumn(colIdMachine);
    ui->twToolset->setColumnWidth(colName, 276);
    model->setHeaderData(colName, Qt::Horizontal, tr("Tooling tables"));

    connect(ui->tbEdit, &QPushButton::clicked, this, &cSetList::slotEditToolset);
    connect(ui->tbNew, &QPushButton::clicked, this, &cSetList::reqNewToolset);
    connect(ui->tbDelete, &QPushButton::clicked, this, &cSetList::slotDeleteToolset);
    connect(ui->tbRename, &QPushButton::clicked, this, &cSetList::reqRenameToolset);
    connect(ui->tbCopy, &QPushButton::clicked, this, &cSetList::reqCopyToolset);
    connect(ui->tbCsvIn, &QPushButton::clicked, this, &cSetList::slotCsvImport);
    connect(ui->tbPostPro, &QPushButton::clicked, this, &cSetList::slotOpenPostPro);
    connect(ui->tbHide, &QPushButton::clicked, this, &cSetList::sigHideList);
    connect(ui->leFilter, &QLineEdit::textChanged, this, &cSetList::updateFilter);

    // The main window asks for the names in its input box.
    if (parent && parent->metaObject()->indexOfSlot("showInputBox(QString,QString,eInputBoxType,bool)") >= 0) {
        // Both name requests go to the same slot, and the eInputBoxType argument tells the box
        // which request it answers; without that slot on the parent the signals reach nothing
        // here.
        connect(this, SIGNAL(sigNewToolset(QString, QString, eInputBoxType, bool)), parent,
                SLOT(showInputBox(QString, QString, eInputBoxType, bool)));
        connect(this, SIGNAL(sigCopyToolset(QString, QString, eInputBoxType, bool)), parent,
                SLOT(showInputBox(QString, QString, eInputBoxType, bool)));
    }
}

cSetList::~cSetList()
{
    delete ui;
}

int cSetList::currentRow() const
{
    // Returns -1 with no current index; each caller checks for that.
    return ui->twToolset->currentIndex().row();
}

void cSetList::selectToolset(int machine, bool clearFilter)
{
    // Kept so later filter changes and actions use the same machine.
    idMachine = machine;
    ui->twToolset->setModel(model);
    ui->twToolset->hideColumn(colIdTable);
    ui->twToolset->hideColumn(colIdMachine);
    ui->twToolset->setColumnWidth(colName, 276);
    if (clearFilter) {
        // Re-enters through updateFilter when the text changes; the end state is the same.
        ui->leFilter->clear();
    }

    const QString filter = ui->leFilter->text();
    // Whitespace-only text counts as no filter.
    if (filter.trimmed().isEmpty()) {
        model->setFilter(QStringLiteral("idMachine=%1").arg(idMachine));
    } else {
        // The typed text only ever reaches the database as a bound value; the
        // model's filter names the matching tables by their ids. Names begin
        // with the text, whose "%" and "_" stay wildcards as in the tool search.
        QStringList ids;
        QExtQuery q;
        q.prepare(QStringLiteral(
            "SELECT idTable FROM toolingTables WHERE idMachine=:idMachine AND name LIKE :name"));
        q.bindValue(QStringLiteral(":idMachine"), idMachine);
        // For example "T1" binds "T1%", which matches "T10" and "T1_A".
        q.bindValue(QStringLiteral(":name"), filter + QLatin1Char('%'));
        // A failing query leaves ids empty, so the list then shows no tables.
        if (q.exec())
            while (q.next())
                ids << QString::number(q.value(0).toInt());
        // For machine 2 with ids 3 and 7 the filter is "idMachine=2 AND idTable IN (3,7)"; with no
        // ids, "AND 0" matches no row.
        model->setFilter(ids.isEmpty() ? QStringLiteral("idMachine=%1 AND 0").arg(idMachine)
                                       : QStringLiteral("idMachine=%1 AND idTable IN (%2)")
                                             .arg(idMachine)
                                             .arg(ids.join(QLatin1Char(','))));
    }
    model->setSort(model->fieldIndex(QStringLiteral("name")), Qt::AscendingOrder);
    model->select();
    // Loads every batch so rowCount counts all matches, not only the first batch; that count
    // drives visibility and the buttons.
    while (model->canFetchMore())
        model->fetchMore();

    const int rows = model->rowCount();
    ui->twToolset->setVisible(rows > 0);
    // Selects the first row so the row actions have a current table.
    if (rows > 0)
        ui->twToolset->selectRow(0);
    ui->tbPostPro->setVisible(MachineSettings.ppEnabled);
    enableListButton(rows);
}

void cSetList::updateFilter(QString)
{
    selectToolset(idMachine, false);
}

void cSetList::enableListButton(int n)
{
    // Buttons that act on a selected table are enabled only when the list has rows; new, import
    // and hide stay enabled.
    const bool any = n != 0;
    for (QPushButton *b : {ui->tbCopy, ui->tbEdit, ui->tbDelete, ui->tbRename, ui->tbPostPro})
        b->setEnabled(any);
    for (QPushButton *b : {ui->tbNew, ui->tbCsvIn, ui->tbHide})
        b->setEnabled(true);
}

void cSetList::updGui()
{
    ui->tbPostPro->setVisible(MachineSettings.ppEnabled);
}

void cSetList::slotEditToolset()
{
    // With no current row nothing is emitted.
    const int row = currentRow();
    if (row < 0)
        return;
    const QSqlRecord rec = model->record(row);
    emit sigEditToolset(rec.value(QStringLiteral("idTable")).toInt(), rec.value(QStringLiteral("name")).toString());
}

void cSetList::slotOpenPostPro()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const QSqlRecord rec = model->record(row);
    emit sigPostProToolset(rec.value(QStringLiteral("idTable")).toInt(),
                           rec.value(QStringLiteral("name")).toString());
}

void cSetList::reqNewToolset()
{
    // Starts with an empty name; ibNewToolset marks the answer as a new table.
    emit sigNewToolset(tr("Insert tooling table name"), QString(), ibNewToolset, false);
}

void cSetList::reqRenameToolset()
{
    const int row = currentRow();
    // With no current row the box opens empty, and renameToolset then returns without change.
    const QString name = row < 0 ? QString() : model->record(row).value(QStringLiteral("name")).toString();
    emit sigNewToolset(tr("Rename tooling table name"), name, ibRenameToolset, false);
}

void cSetList::reqCopyToolset()
{
    emit sigCopyToolset(tr("Copy tooling table") + QStringLiteral("\n") + tr("Select target machine"), QString(),
                        ibCopyToolset, false);
}

bool cSetList::toolsetExists(QString tsName)
{
    return ToolingTables::exists(idMachine, tsName);
}

bool cSetList::insertToolset(QString tsName, QString *error)
{
    return ToolingTables::insert(idMachine, tsName, error);
}

// The first row whose column equals value as a QVariant is selected and, if open, opened for
// editing; with no match the selection is left as is.
void cSetList::selectRowWhere(const QString &column, const QVariant &value, bool open)
{
    const int col = model->fieldIndex(column);
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, col).data() == value) {
            ui->twToolset->selectRow(row);
            if (open)
                slotEditToolset();
            return;
        }
    }
}

void cSetList::newToolset(QString name)
{
    if (refuses(ToolingTables::newNameRefusal(idMachine, name), tr("Insert tooling table")))
        return;
    QString error;
    const bool made = insertToolset(name, &error);
    // The filter is cleared before selecting by name, so a new table the filter would hide still
    // shows; the list is refreshed even when the insert failed.
    selectToolset(idMachine, true);
    if (made)
        selectRowWhere(QStringLiteral("name"), name, true);
    else
        tellNotDone(tr("Insert tooling table"), tr("Tooling table not created"), error);
}

void cSetList::renameToolset(QString name)
{
    const int row = currentRow();
    if (row < 0)
        return;
    // The id is read before the refresh, which moves the current row, and the row is found again
    // by id because the name may or may not have changed.
    const int idTable = model->record(row).value(QStringLiteral("idTable")).toInt();
    if (refuses(ToolingTables::renameRefusal(idTable, name), tr("Rename tooling table")))
        return;
    QString error;
    const bool renamed = ToolingTables::rename(idTable, name, &error);
    selectToolset(idMachine, true);
    selectRowWhere(QStringLiteral("idTable"), idTable, false);
    if (!renamed)
        tellNotDone(tr("Rename tooling table"), tr("Tooling table not renamed"), error);
}

void cSetList::slotDeleteToolset()
{
    if (QMessageBoxKovra::warning(this, tr("Delete tooling table"), tr("Delete current tooling table?"),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::No)
        return;
    // Read only after the answer, so the table deleted is the one current when Yes was pressed.
    const int row = currentRow();
    QString error;
    // With no current row nothing is removed and no error is shown, but the list is still
    // refreshed.
    const bool deleted = row < 0 || ToolingTables::remove(model->record(row).value(QStringLiteral("idTable")).toInt(), &error);
    selectToolset(idMachine, true);
    if (!deleted)
        tellNotDone(tr("Delete tooling table"), tr("Tooling table not deleted"), error);
}

void cSetList::copyToolset(int idTarget)
{
    const int row = currentRow();
    if (row < 0)
        return;
    const QSqlRecord rec = model->record(row);
    const int idTable = rec.value(QStringLiteral("idTable")).toInt();
    const QString name = rec.value(QStringLiteral("name")).toString();
    // The copy is made from the current machine's settings to the target's, read by id.
    const s_machine source = CurrentMachine;
    const s_machine target = getMachineData(idTarget);

    // Measures taken on axes that differ in swap or reversal mean nothing on
    // the target: the operator may carry the table over with them erased.
    bool erase = false;
    // Each differing axis setting asks separately: Cancel on any stops with nothing copied, and OK
    // on any sets erase, so swapped axes plus a reversed X ask twice.
    const struct
    {
        bool differs;
        const char *reason;
    } checks[] = {{source.swapXZ != target.swapXZ, QT_TR_NOOP("Axis are swapped")},
                  {source.reverseX != target.reverseX, QT_TR_NOOP("X axis is reversed")},
                  {source.reverseZ != target.reverseZ, QT_TR_NOOP("Z axis is reversed")}};
    for (const auto &check : checks) {
        if (!check.differs)
            continue;
        if (QMessageBoxKovra::warning(this, tr("Copy tooling table"),
                                      tr(check.reason) + QStringLiteral("\n") + tr("Axis measures will be erased")
                                          + QStringLiteral("\n") + tr("Continue?"),
                                      QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
            == QMessageBox::Cancel)
            return;
        erase = true;
    }

    QString error;
    // A negative result is a failure; the list is refreshed either way.
    if (TableCopy::copy(idTable, source, target, TableCopy::freeName(target.idMachine, name), erase, &error) < 0)
        tellNotDone(tr("Copy tooling table"), tr("Tooling table not copied"), error);
    selectToolset(idMachine, true);
}

// CSV import ------------------------------------------------------------------

void cSetList::setFileDialogHook(FileDialogHook hook)
{
    fileDialogHook = std::move(hook);
}

void cSetList::slotCsvImport()
{
    // A fresh reader each time, so the previous file's data and format do not carry over.
    csvReader = io_CSV_T8AM();
    csvReader.setMetric(CurrentMachine.IsMM);
    QString error;
    // The configuration path is relative to the working directory.
    if (!csvReader.setFormat(QStringLiteral("./csv-import.cfg"), error)) {
        QMessageBoxKovra::critical(this, tr("CSV import"),
                                   tr("Unable to read CSV configuration file") + QStringLiteral("\n\n") + error,
                                   QMessageBox::Ok);
        return;
    }

    QFileDialog dialog(this, QString(), QString(), QString());
    dialog.setSidebarUrls({QUrl::fromLocalFile(QStringLiteral("/")), QUrl::fromLocalFile(QStringLiteral("/media")),
                           QUrl::fromLocalFile(QDir::homePath())});
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOptions(QFileDialog::DontResolveSymlinks | QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(csvReader.getDir());
    // The file is picked in the list: no typing on the touch screen.
    if (QWidget *w = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        w->hide();
    if (QWidget *w = dialog.findChild<QLabel *>(QStringLiteral("fileNameLabel")))
        w->hide();
    dialog.setGeometry(20, 200, 600, 400);
    styleStandardDialog(&dialog);

    QString path;
    // The hook replaces exec; a null path from it cancels the same way a rejected dialog does.
    if (fileDialogHook) {
        path = fileDialogHook(dialog);
        if (path.isNull())
            return;
    } else {
        if (dialog.exec() != QDialog::Accepted)
            return;
        // value(0) gives an empty path if nothing was selected, which setDataByFile then has to
        // handle.
        path = dialog.selectedFiles().value(0);
    }
    if (!csvReader.setDataByFile(path)) {
        QMessageBoxKovra::critical(this, tr("CSV import"), tr("Unable to read file") + QStringLiteral(" ") + path,
                                   QMessageBox::Ok);
        return;
    }
    // The file's base name is offered as the table name, e.g. "/media/usb/lathe.tools.csv" offers
    // "lathe", since baseName stops at the first dot.
    emit sigNewToolset(tr("Insert tooling table name"), QFileInfo(path).baseName(), ibImportToolset, false);
}

void cSetList::importToolset(QString name)
{
    if (refuses(ToolingTables::newNameRefusal(idMachine, name), tr("CSV import")))
        return;
    // Uses the data held since slotCsvImport; no statements means nothing in it could be imported.
    const QList<QStringList> statements = csvReader.createImportQuery(QStringLiteral("tools"));
    if (statements.isEmpty()) {
        QMessageBoxKovra::critical(this, tr("CSV import"), tr("Invalid data"), QMessageBox::Ok);
        return;
    }

    int imported = 0;
    QString error;
    if (!ToolingTables::import(idMachine, name, statements, &imported, &error)) {
        QMessageBoxKovra::critical(this, tr("CSV import"), tr("Import failed") + QStringLiteral("\n") + error,
                                   QMessageBox::Ok);
        return;
    }
    // Fewer rows imported than read: the operator is told which were refused.
    if (imported < csvReader.dataRowCount()) {
        QString text = tr("%1 of %2 rows imported").arg(imported).arg(csvReader.dataRowCount());
        // The first rows refused and how many more: the box must fit the screen.
        const QStringList refused = csvReader.refusedRowTexts();
        // With 20 refused rows the box lists 15 and adds "and 5 more".
        const int shown = 15;
        if (!refused.isEmpty())
            text += QStringLiteral("\n\n") + tr("Not imported:") + QLatin1Char('\n')
                    + refused.mid(0, shown).join(QLatin1Char('\n'));
        if (refused.size() > shown)
            text += QLatin1Char('\n') + tr("and %1 more").arg(refused.size() - shown);
        QMessageBoxKovra::information(this, tr("CSV import"), text, QMessageBox::Ok);
    }
    // Refreshes with the filter cleared, then selects and opens the new table by name.
    selectToolset(idMachine, true);
    selectRowWhere(QStringLiteral("name"), name, true);
}
