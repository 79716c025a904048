/*
 * Edits the tools of one tooling table through two models: an editable tools-table model, whose
 * rows a QDataWidgetMapper puts into the line edits, and a read-only list query in the view, both
 * kept in the same order so that a row index means the same tool in each. setCurrentTable must run
 * before anything else, because it sets the table filter, the selection model, the validators and
 * the mappings. Leaving a field, clicking the list, sorting, inserting or exiting first stores the
 * form through updateRecord, which checks the form with ToolRules and writes it with
 * ToolingTables. gotoTool or gotoToolId then reloads both models and shows the wanted row. lastT
 * and lastIdTool name the tool the form holds, and the flags insertMode, gotoBusy, sorting and
 * viewClicking keep the signals fired during a move from starting a second store.
 */
#include "tooling/ctoolset.h"

#include <QFontMetrics>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlRelationalTableModel>

#include "axis/cAxisInterface.h"
#include "axis/measureserver.h"
#include "keyboard/myinputpanelcontext.h"
#include "widgets/QExtDoubleValidator.h"
#include "widgets/QMessageBoxKovra.h"
#include "shared/CheckedStore.h"
#include "shared/SharedStruct.h"
#include "tooling/ToolRules.h"
#include "tooling/ToolTableReport.h"
#include "tooling/ToolTolerance.h"
#include "tooling/ToolingTables.h"
#include "tooling/ctoolsearch.h"
#include "tooling/lineeditdelegate.h"
#include "ui_ctoolset.h"

// The panels' pictures live in the static library: register them so the
// panels show them whoever creates them.
static void initToolingPictures()
{
    // Called from the constructor; Q_INIT_RESOURCE cannot be used inside a namespace, hence this
    // free function.
    Q_INIT_RESOURCE(tooling);
    Q_INIT_RESOURCE(mainwin);
}

namespace {

// The editor's table model: the tools of one table in the list's order.
// Rows with equal values in the sort column are ordered by their id, exactly
// as in the list, so the form's row and the list's row always agree.
class ToolTableModel : public QSqlRelationalTableModel
{
public:
    ToolTableModel(QObject *parent, const QSqlDatabase &db)
        : QSqlRelationalTableModel(parent, db)
    {
    }

    // Column named in the ORDER BY; the shown code only sets it to "t" or to a value from
    // sortColumnOf.
    QString sortBy = QStringLiteral("t");

protected:
    QString orderByClause() const override
    {
        // With sortBy "x" this gives ORDER BY "x" ASC, "idTool" ASC; the idTool tie-breaker makes
        // the order total, so equal x values never swap places between a reselect and the list
        // query.
        return QStringLiteral("ORDER BY \"%1\" ASC, \"idTool\" ASC").arg(sortBy);
    }
};

// SQL models fetch rows lazily in batches and rowCount counts only the fetched ones; looping until
// canFetchMore is false lets rowCount, rowOfNumber and rowOfToolId see every tool.
void fetchAll(QAbstractItemModel *m)
{
    while (m->canFetchMore(QModelIndex()))
        m->fetchMore(QModelIndex());
}

// A column the list may be ordered by; anything else orders by tool number.
QString sortColumnOf(int section)
{
    // The section is the list header's column: clicking column 3 orders by x, column 5 by code,
    // and clicking column 0 or 7 orders by t.
    switch (section) {
    case 3:
        return QStringLiteral("x");
    case 4:
        return QStringLiteral("z");
    case 5:
        return QStringLiteral("code");
    default:
        return QStringLiteral("t");
    }
}

} // namespace

cToolset::cToolset(cAxisInterface *axis, MeasureServer *measure, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::cToolset)
    , measureServer(measure)
    , axisInterface(axis)
{
    // Resources are registered before setupUi, so the form's pictures are found when the widgets
    // are built.
    initToolingPictures();
    ui->setupUi(this);

    connect(ui->tbDelTool, &QPushButton::clicked, this, &cToolset::slotDelTool);
    connect(ui->tbInsertTool, &QPushButton::clicked, this, &cToolset::slotInsTool);
    connect(ui->tbOkTool, &QPushButton::clicked, this, &cToolset::slotOk);
    connect(ui->tbExitTool, &QPushButton::clicked, this, &cToolset::slotExit);
    connect(ui->tbSaveXset, &QPushButton::clicked, this, &cToolset::slotReadmeasure);
    connect(ui->tbSaveZset, &QPushButton::clicked, this, &cToolset::slotReadmeasure);
    connect(ui->leT, &QLineEdit::textChanged, this, &cToolset::adjustFont);
    connect(ui->leCode, &QLineEdit::textChanged, this, &cToolset::adjustFont);
    // What the operator types or pastes is what they mean, even the text shown.
    for (const auto &m : mappedFields()) {
        const QString column = QString::fromLatin1(m.second);
        // textEdited fires only for operator edits, not for the setText of the mapper or of
        // putText, so only a real edit drops the stored value held for that column and makes
        // fieldValue read the typed text.
        connect(m.first, &QLineEdit::textEdited, this, [this, column] { shown.forget(model->fieldIndex(column)); });
    }
    connect(ui->tbLabelPrint, &QPushButton::clicked, this, &cToolset::slotLabelPrint);
    connect(ui->tbListPrint, &QPushButton::clicked, this, &cToolset::printTable);
    connect(ui->tbSearch, &QPushButton::clicked, this, &cToolset::searchTool);
    connect(ui->tbDnc, &QPushButton::clicked, this, &cToolset::openDncSocket);
    connect(ui->tbAngleSet, &QPushButton::clicked, this, &cToolset::slotSetAngle);
    connect(ui->tbCircleSet, &QPushButton::clicked, this, &cToolset::slotSetCircle);
    // The parent's slots are looked up by name and connected only if present; with another parent,
    // reqPrintLabel and sigOpenDncSocket reach no slot.
    if (parent) {
        const QMetaObject *mo = parent->metaObject();
        // indexOfSlot expects the normalized signature, written without spaces.
        if (mo->indexOfSlot("printLabel(QString,QString,QString,QString,QString,QString,QString,QString,bool)") >= 0)
            connect(this, SIGNAL(reqPrintLabel(QString, QString, QString, QString, QString, QString, QString, QString, bool)),
                    parent, SLOT(printLabel(QString, QString, QString, QString, QString, QString, QString, QString, bool)));
        if (mo->indexOfSlot("slotDncSocket(bool,int)") >= 0)
            connect(this, SIGNAL(sigOpenDncSocket(bool, int)), parent, SLOT(slotDncSocket(bool, int)));
    }
    connect(ui->twTools->horizontalHeader(), &QHeaderView::sectionClicked, this, &cToolset::slotSortColumn);
    // Column widths fit the rows in sight; measuring every row of a long
    // table at each store would cost more than the store itself.
    ui->twTools->horizontalHeader()->setResizeContentsPrecision(0);

    // Only the table is set here; select waits for setCurrentTable, which first sets the idTable
    // filter.
    model = new ToolTableModel(this, QSqlDatabase::database());
    model->setTable(QStringLiteral("tools"));
    // With manual submit the model never writes the mapper's edits back by itself; the shown code
    // stores tools only through ToolingTables.
    model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    ui->tbOkTool->hide();

    // Gives the fields validators with 3 decimals until setCurrentTable applies the machine's own
    // decimals.
    limitFields(3);
    ui->leCode->setMaxLength(ToolRules::codeLength());

    // Child panel placed over the editor, hidden until searchTool shows it.
    toolSearch = new cToolSearch(this);
    toolSearch->hide();
    toolSearch->move(0, 280);
    connect(toolSearch, &cToolSearch::closeSearch, this, &cToolset::slotCloseSearch);
    connect(toolSearch, &cToolSearch::searchTool, this, &cToolset::slotSearchTool);
}

cToolset::~cToolset()
{
    delete ui;
}

int cToolset::lengthDecimals()
{
    // Decimals of lengths follow the current machine's unit: mmDecimals in millimetres,
    // inchDecimals otherwise.
    return CurrentMachine.IsMM ? MachineSettings.mmDecimals : MachineSettings.inchDecimals;
}

// Opening and moving --------------------------------------------------------

void cToolset::setCurrentTable(int table, QString machine, QString name)
{
    idTable = table;
    machineName = machine;
    tableName = name;
    // On a reopening, the old view and field connections and the old selection model are removed
    // before the new ones are set up.
    if (selectionModel) {
        disconnect(ui->twTools, &QTableView::clicked, this, &cToolset::slotViewClicked);
        for (QLineEdit *e : {ui->leX, ui->leZ, ui->leCode, ui->leT})
            disconnect(e, &QLineEdit::editingFinished, this, qOverload<>(&cToolset::updateList));
        delete selectionModel;
        selectionModel = nullptr;
    }

    const int d = lengthDecimals();
    limitFields(d);

    // Each table opens in tool-number order, whatever order the previous one had.
    sortColumn = QStringLiteral("t");
    static_cast<ToolTableModel *>(model)->sortBy = sortColumn;
    model->setFilter(QStringLiteral("idTable=%1").arg(idTable));
    model->select();
    fetchAll(model);

    viewModel.setDecimals(char(d));
    refreshView();
    // The selection model works on the list query, not on the tools model; a list row maps to a
    // model row only because both use the same order.
    selectionModel = new QItemSelectionModel(&viewModel, this);

    ui->twTools->setModel(&viewModel);
    ui->twTools->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->twTools->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->twTools->setSelectionModel(selectionModel);
    ui->twTools->setWordWrap(true);
    ui->twTools->setTextElideMode(Qt::ElideRight);
    applyColumnLayout();
    ui->twTools->resizeColumnsToContents();
    // Fixed width for now; showRow later gives the code column whatever the view has left.
    ui->twTools->setColumnWidth(model->fieldIndex(QStringLiteral("code")), 120);

    mapper.setModel(model);
    // The delegate is made only once, because the mapper outlives reopenings; it records the texts
    // it puts into fields in shown, which fieldValue reads later.
    if (!qobject_cast<lineEditDelegate *>(mapper.itemDelegate())) {
        auto *delegate = new lineEditDelegate(&mapper);
        delegate->recordInto(&shown);
        mapper.setItemDelegate(delegate);
    }
    // addMapping replaces the earlier mapping of a widget, so calling this at each opening leaves
    // one mapping per field.
    addMappings();
    mapper.setSubmitPolicy(QDataWidgetMapper::ManualSubmit);

    // An empty table opens in insert mode straight away; DNC is hidden because there is no tool to
    // send.
    if (model->rowCount() == 0) {
        slotInsTool();
        ui->tbDnc->hide();
    } else {
        disableInsert();
        ui->twTools->selectRow(0);
        mapper.toFirst();
        currentIdTool = toolIdAt(0);
        const int number = toolNumberAt(0);
        // gotoTool sets lastT to the first tool's number through showRow.
        lastT = -1;
        lastIdTool = currentIdTool;
        gotoTool(number);
        ui->tbDnc->setVisible(!CurrentMachine.dncFormat.isEmpty());
    }

    // No transaction is held open: every store commits by itself.
    connect(ui->twTools, &QTableView::clicked, this, &cToolset::slotViewClicked, Qt::UniqueConnection);
    // UniqueConnection keeps a repeated opening from adding a second connection to each slot.
    for (QLineEdit *e : {ui->leX, ui->leZ, ui->leCode, ui->leT})
        connect(e, &QLineEdit::editingFinished, this, qOverload<>(&cToolset::updateList), Qt::UniqueConnection);
}

QList<QPair<QLineEdit *, const char *>> cToolset::mappedFields() const
{
    // Pairs each field with its tools column; formTool builds its record columns in this order.
    return {
        {ui->leT, "t"},           {ui->leCode, "code"},         {ui->leX, "x"},
        {ui->leZ, "z"},           {ui->leAngle, "angle"},       {ui->leCr, "cr"},
        {ui->leXTh, "Xth"},       {ui->leZTh, "Zth"},           {ui->leXTolMinus, "XtolMinus"},
        {ui->leXTolPlus, "XtolPlus"}, {ui->leZTolMinus, "ZtolMinus"}, {ui->leZTolPlus, "ZtolPlus"}};
}

void cToolset::limitFields(int decimals)
{
    for (const auto &m : mappedFields()) {
        QLineEdit *e = m.first;
        // The code is text; only its length is limited, by setMaxLength.
        if (e == ui->leCode)
            continue;
        // Ranges depend on the unit, so one field can allow different bounds on a millimetre
        // machine and on an inch machine.
        const ToolRules::Range r = ToolRules::range(QLatin1String(m.second), CurrentMachine.IsMM);
        // The angle always takes 2 decimals; the other lengths take the machine's decimals.
        const int places = e == ui->leAngle ? 2 : decimals;
        if (e == ui->leT) {
            // Tool numbers are the same in either unit.
            if (!e->validator())
                e->setValidator(new QExtIntValidator(int(r.low), int(r.high), this));
        } else if (auto *v = qobject_cast<QDoubleValidator *>(const_cast<QValidator *>(e->validator()))) {
            v->setRange(r.low, r.high, places);
        } else {
            e->setValidator(new QExtDoubleValidator(r.low, r.high, places, this));
        }
    }
}

void cToolset::addMappings()
{
    // Maps each field to its column's index in the tools model.
    for (const auto &m : mappedFields())
        mapper.addMapping(m.first, model->fieldIndex(QString::fromLatin1(m.second)));
}

void cToolset::refreshView()
{
    // The list is queried separately from the tools model, with the same table and the same sort
    // column.
    viewModel.setQuery(ToolingTables::toolList(idTable, sortColumn));
    fetchAll(&viewModel);
    applyColumnLayout();
}

void cToolset::applyColumnLayout()
{
    for (const char *column : {"idTool", "idTable", "angle", "cr", "Xth", "Zth", "XtolPlus", "XtolMinus", "ZtolPlus",
                               "ZtolMinus"}) {
        const int c = model->fieldIndex(QString::fromLatin1(column));
        // A name the tools model does not have gives -1 and is skipped.
        if (c >= 0)
            ui->twTools->setColumnHidden(c, true);
    }
}

// Example: after a store of row 4 in t order that changed only x, selectRow(4) rereads that row, t
// is unchanged, and no full select happens. If t went from 5 to 12, the row would move, so the
// model is reselected.
void cToolset::reloadModels(int storedRow)
{
    auto *tools = static_cast<ToolTableModel *>(model);
    // After a store only the stored row changed: read alone, it keeps its
    // place while its value in the sort column does.
    const int sortField = model->fieldIndex(sortColumn);
    // Read before selectRow rereads the row; for storedRow -1 the index is invalid and the
    // storedRow test below forces the select anyway.
    const QVariant before = model->index(storedRow, sortField).data();
    // The tests run left to right: selectRow is tried only for a valid row under an unchanged
    // order, and a failed reread also falls back to a full select.
    if (storedRow < 0 || tools->sortBy != sortColumn || !model->selectRow(storedRow)
        || model->index(storedRow, sortField).data() != before) {
        tools->sortBy = sortColumn;
        model->select();
        fetchAll(model);
    }
    // The list is always queried again, because a stored value may change what it shows.
    refreshView();
}

int cToolset::toolNumberAt(int row) const
{
    // An out-of-range row gives an invalid value, which toInt turns into 0.
    return model->index(row, model->fieldIndex(QStringLiteral("t"))).data().toInt();
}

int cToolset::toolIdAt(int row) const
{
    return model->index(row, model->fieldIndex(QStringLiteral("idTool"))).data().toInt();
}

QString cToolset::codeAt(int row) const
{
    return model->index(row, model->fieldIndex(QStringLiteral("code"))).data().toString();
}

// Linear scan that returns the first row with that number, or -1; it relies on fetchAll having
// loaded every row.
int cToolset::rowOfNumber(int t) const
{
    const int col = model->fieldIndex(QStringLiteral("t"));
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, col).data().toInt() == t)
            return row;
    return -1;
}

int cToolset::rowOfToolId(int idTool) const
{
    const int col = model->fieldIndex(QStringLiteral("idTool"));
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, col).data().toInt() == idTool)
            return row;
    return -1;
}

int cToolset::showRow(int row)
{
    // Example: a number typed into the search that no tool has gives -1 here, and the editor stays
    // on lastIdTool's row, or on row 0 if that tool was deleted.
    if (row < 0) {
        // Not in the table (any more): stay on the tool that was shown.
        row = rowOfToolId(lastIdTool);
        if (row < 0 && model->rowCount() > 0)
            row = 0;
    }
    if (row >= 0) {
        // The mapper fills the fields from the model row, and the view selects the same index in
        // the list.
        mapper.setCurrentIndex(row);
        currentIdTool = toolIdAt(row);
        ui->twTools->selectRow(row);
        // Records the tool the form now holds; refused stores and failed deletions go back to it.
        lastT = toolNumberAt(row);
        lastIdTool = currentIdTool;
    }

    QTableView *view = ui->twTools;
    // Example: after fitting and the 10 px padding, t is 50, x is 90 and z is 90 in a 600 px view,
    // so code gets 600 - 24 - 50 - 90 - 90 = 346 px.
    view->resizeColumnsToContents();
    const int ct = model->fieldIndex(QStringLiteral("t"));
    const int cx = model->fieldIndex(QStringLiteral("x"));
    const int cz = model->fieldIndex(QStringLiteral("z"));
    for (int c : {ct, cx, cz})
        view->setColumnWidth(c, view->columnWidth(c) + 10);
    const int code = model->fieldIndex(QStringLiteral("code"));
    view->setColumnWidth(code,
                         view->width() - 24 - view->columnWidth(ct) - view->columnWidth(cx) - view->columnWidth(cz));
    // One type for the whole column, in which every code fits it.
    viewModel.setCodeWidth(view->columnWidth(code));
    return row;
}

int cToolset::gotoTool(int t, int storedRow)
{
    // While the models reload and the fields change, gotoBusy makes updateList and slotViewClicked
    // return at once, so no nested store starts.
    gotoBusy = true;
    reloadModels(storedRow);
    // If the number is not found, showRow falls back to the tool that was shown.
    const int row = showRow(rowOfNumber(t));
    gotoBusy = false;
    return row;
}

// Goes by id, which stays the same when a store changes the tool's number.
int cToolset::gotoToolId(int idTool, int storedRow)
{
    gotoBusy = true;
    reloadModels(storedRow);
    const int row = showRow(rowOfToolId(idTool));
    gotoBusy = false;
    return row;
}

// Store step ------------------------------------------------------------------

bool cToolset::toolNumberRefused(int n)
{
    // An empty T field is refused without a box; a number already used by another tool of the
    // table is refused, and isDuplicated shows a box. The shown tool, lastIdTool, is left out of
    // the duplicate check.
    return ui->leT->text().trimmed().isEmpty() || isDuplicated(n, lastIdTool);
}

void cToolset::updateList(QString)
{
    // Overload for signals that carry a text, such as textChanged.
    updateList();
}

void cToolset::updateList()
{
    // In insert mode there is no row to store; the other flags mean a move or a store is already
    // in progress.
    if (insertMode || gotoBusy || sorting || viewClicking)
        return;
    // No selected list row means no tool is shown.
    const int viewRow = ui->twTools->currentIndex().row();
    if (viewRow < 0)
        return;
    // A text that is not a decimal number gives 0, which updateRecord refuses with "Invalid tool
    // number".
    const int n = ui->leT->text().toInt(nullptr, 10);
    currentIdTool = toolIdAt(viewRow);
    if (toolNumberRefused(n)) {
        // Reloads the last shown tool, and the mapper's refill drops the edits.
        gotoTool(lastT);
        return;
    }
    // A store that failed keeps the editor's values, for the operator to try again.
    const int row = mapper.currentIndex();
    // The row is taken before the store so that reloadModels can reread just that row.
    if (!updateRecord())
        return;
    // Follows the tool to its new number: a T3 renumbered to T7 is shown at wherever T7 now sorts.
    gotoTool(n, row);
}

void cToolset::slotViewClicked(QModelIndex)
{
    if (gotoBusy)
        return;
    // Set for the whole click, so updateList, when started by a field signal during the click,
    // does not store a second time.
    viewClicking = true;
    const int row = ui->twTools->currentIndex().row();
    // With no current row, the target stays on the tool being edited.
    int target = lastIdTool;
    if (row >= 0) {
        target = toolIdAt(row);
        currentIdTool = target;
    }
    const int n = ui->leT->text().toInt(nullptr, 10);
    if (toolNumberRefused(n)) {
        gotoTool(lastT);
    } else if (updateRecord()) {
        // The mapper has not moved yet, so its index is the row just stored.
        gotoToolId(target, mapper.currentIndex());
    } else {
        // The list marks the tool whose values the editor still holds.
        currentIdTool = lastIdTool;
        ui->twTools->selectRow(rowOfToolId(lastIdTool));
    }
    viewClicking = false;
}

void cToolset::slotSortColumn(int section)
{
    // Pending edits are stored first, still under the old order.
    updateList();
    sortColumn = sortColumnOf(section);
    // In insert mode or on an empty table, only the chosen column is kept; the next reload uses
    // it.
    if (insertMode || model->rowCount() == 0)
        return;
    // Blocks updateList while the list and the form move to the first row.
    sorting = true;
    refreshView();
    ui->twTools->selectRow(0);
    ui->twTools->scrollToTop();
    mapper.toFirst();
    const int id = toolIdAt(0);
    const int number = toolNumberAt(0);
    currentIdTool = id;
    sorting = false;
    lastIdTool = id;
    lastT = number;
    // reloadModels finds sortBy different from sortColumn and reselects the tools model in the new
    // order.
    gotoTool(number);
}

void cToolset::disableInsert()
{
    // Leaves insert mode: brings back the buttons hidden by slotInsTool, re-enables the list and
    // restores the mappings it cleared.
    for (QWidget *w : {ui->tbDelTool, ui->tbInsertTool, ui->tbLabelPrint, ui->tbSearch, ui->tbListPrint})
        w->show();
    ui->tbDnc->setVisible(!CurrentMachine.dncFormat.isEmpty());
    ui->tbOkTool->hide();
    ui->twTools->setEnabled(true);
    mapper.clearMapping();
    addMappings();
    insertMode = false;
}

void cToolset::slotExit()
{
    MyInputPanelContext::fieldDone(this);
    // In insert mode with tools in the table, Exit drops the new tool and shows the last one
    // again; with an empty table the panel closes.
    if (insertMode) {
        if (model->rowCount() > 0) {
            disableInsert();
            gotoTool(lastT);
            return;
        }
    } else {
        const int n = ui->leT->text().toInt(nullptr, 10);
        // A duplicate number keeps the panel open; isDuplicated has already shown the box.
        if (isDuplicated(n, lastIdTool))
            return;
        // A T field that is empty or not a number gives 0 and closes without a store; otherwise a
        // refused store asks whether to discard the edits.
        if (n != 0 && !updateRecord(true))
            return;
    }
    emit sigCloseToolset();
    emit sigShowKeyboard(false);
}

void cToolset::adjustFont(QString text)
{
    QLineEdit *edit = qobject_cast<QLineEdit *>(sender());
    if (!edit)
        return;
    const QString style = QStringLiteral("QLineEdit{font-size:%1px;}");
    // Reset to 18 px first, so a text that got shorter grows back.
    edit->setStyleSheet(style.arg(18));
    if (edit != ui->leT && edit != ui->leCode)
        return;
    QFont font = edit->font();
    int size = 18;
    // Example: in a 200 px field, the size drops by one pixel until the text's width plus 5 px is
    // at most 200, or until it reaches 6 px.
    auto widthAt = [&](int px) {
        font.setPixelSize(px);
        return QFontMetrics(font).boundingRect(text).width() + 5;
    };
    // Shrinks in 1 px steps until the text fits; 6 px is the floor.
    while (size > 6 && widthAt(size) > edit->width())
        --size;
    if (size != 18)
        edit->setStyleSheet(style.arg(size));
}

// Tool rows -------------------------------------------------------------------

// A field still showing the text it was filled with stands for the stored
// number, which may hold more decimals than the field shows; only a changed
// text is read.
QVariant cToolset::fieldValue(const QLineEdit *e, const char *column, bool zeroWhenEmpty) const
{
    // Example: a stored 12.34567 shown as 12.346 with 3 decimals comes back as 12.34567 as long as
    // the field is untouched, so a store does not round it.
    const QVariant held = shown.heldFor(model->fieldIndex(QLatin1String(column)), e->text());
    if (held.isValid())
        return held;
    // Otherwise the typed text is returned unconverted; with zeroWhenEmpty an empty field counts
    // as "0".
    return zeroWhenEmpty && e->text().isEmpty() ? QStringLiteral("0") : e->text();
}

void cToolset::putText(QLineEdit *e, const char *column, const QString &text)
{
    // Drops the held value first, so the new text, not the old stored number, is what fieldValue
    // reads.
    shown.forget(model->fieldIndex(QLatin1String(column)));
    e->setText(text);
}

void cToolset::putMeasure(QLineEdit *e, const char *column, const QString &text)
{
    MyInputPanelContext::fieldDone(this);
    putText(e, column, text);
}

QSqlRecord cToolset::formTool(int t, const QVariant &code) const
{
    // One field per mapped column, with no idTool or idTable. The angle and corner radius stay
    // empty when left blank, and the other blank numbers become "0".
    QSqlRecord tool;
    for (const auto &m : mappedFields()) {
        const QString column = QString::fromLatin1(m.second);
        tool.append(QSqlField(column));
        tool.setValue(column, m.first == ui->leT      ? QVariant(t)
                              : m.first == ui->leCode ? code
                                                      : fieldValue(m.first, m.second, m.first != ui->leAngle && m.first != ui->leCr));
    }
    return tool;
}

void cToolset::slotInsTool()
{
    // The shown tool is stored (or refused with a box) and the form emptied.
    MyInputPanelContext::fieldDone(this);
    // With an empty table there is nothing to store. Outside insert mode, a refused number or a
    // failed store keeps the current tool in the form and does not enter insert mode.
    if (model->rowCount() > 0) {
        const int n = ui->leT->text().toInt(nullptr, 10);
        if (!insertMode) {
            if (toolNumberRefused(n) || !updateRecord())
                return;
        }
    }
    insertMode = true;
    for (QWidget *w : {ui->tbDelTool, ui->tbInsertTool, ui->tbLabelPrint, ui->tbListPrint, ui->tbDnc, ui->tbSearch})
        w->hide();
    ui->tbOkTool->show();
    ui->twTools->setEnabled(false);
    // The emptied fields are no longer tied to a model row; disableInsert maps them again.
    mapper.clearMapping();
    // Nothing held from the last tool may stand for the new texts.
    shown.clear();
    for (QLineEdit *e : {ui->leT, ui->leCode, ui->leX, ui->leZ, ui->leAngle, ui->leCr, ui->leXTh, ui->leZTh,
                         ui->leXTolMinus, ui->leXTolPlus, ui->leZTolMinus, ui->leZTolPlus})
        e->clear();
    ui->leCode->setMaxLength(ToolRules::codeLength());
    ui->leT->setFocus();
}

void cToolset::slotOk()
{
    MyInputPanelContext::fieldDone(this);
    const int t = ui->leT->text().toInt(nullptr, 10);
    // Outside insert mode, OK only jumps to the typed number.
    if (!insertMode) {
        gotoTool(t);
        return;
    }
    // -1 leaves no tool out of the check, because the new tool is not stored yet.
    if (isDuplicated(t, -1))
        return;
    if (t == 0) {
        QMessageBoxKovra::warning(this, tr("Warning"), tr("Invalid tool number"), QMessageBox::Ok);
        return;
    }
    // The typed code is trimmed here, unlike the edit path, which passes fieldValue's text.
    const QSqlRecord tool = formTool(t, ui->leCode->text().trimmed());
    const QString why = ToolRules::toolRefusal(tool, CurrentMachine.IsMM);
    if (!why.isEmpty()) {
        QMessageBoxKovra::warning(this, tr("Warning"), why, QMessageBox::Ok);
        return;
    }
    // The new tool is checked by ToolRules before it is added, so it goes through the same check
    // as a stored edit.
    if (!ToolingTables::addTool(idTable, tool)) {
        // The typed tool stays in the form so the operator can try again.
        QMessageBoxKovra::warning(this, tr("Warning"), tr("Unable to store tool"), QMessageBox::Ok);
        return;
    }
    // Back to edit mode, showing the new tool by its number.
    disableInsert();
    gotoTool(t);
}

bool cToolset::updateRecord(bool leaving)
{
    // Returns true when there is nothing to store, when the store succeeds, or when the operator
    // chooses to discard while leaving.
    const int t = ui->leT->text().toInt(nullptr, 10);
    if (t == 0) {
        QMessageBoxKovra::warning(this, tr("Warning"), tr("Invalid tool number"), QMessageBox::Ok);
        return false;
    }
    // An unedited code is the stored one (NULL, or longer than the field takes).
    const QSqlRecord tool = formTool(t, fieldValue(ui->leCode, "code"));
    // A form equal to its row is not written: nothing for a full or
    // read-only disk to refuse.
    if (ToolingTables::holdsTool(lastIdTool, tool))
        return true;
    // The one check of a tool that every road into the table passes.
    const QString why = ToolRules::toolRefusal(tool, CurrentMachine.IsMM);
    // Stored by lastIdTool for the same reason.
    if (why.isEmpty() && ToolingTables::storeTool(lastIdTool, tool))
        return true;
    const QString refusal = why.isEmpty() ? tr("Unable to store tool") : why;
    // Outside an exit, the refusal is shown and false keeps the form as typed.
    if (!leaving) {
        QMessageBoxKovra::warning(this, tr("Warning"), refusal, QMessageBox::Ok);
        return false;
    }
    // The way out when the store is refused every time: the table stays as it was.
    return QMessageBoxKovra::question(this, tr("Warning"), refusal + QStringLiteral("\n") + tr("Discard the changes?"),
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

void cToolset::slotDelTool()
{
    // No is the default button, so Enter does not delete.
    if (QMessageBoxKovra::warning(this, tr("Delete tool"), tr("Delete current tool?"), QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::No)
        == QMessageBox::No)
        return;
    int removed = -1;
    // All removals go into one store that is committed at the end; a failed step or commit shows
    // the store's error and shows lastIdTool's tool again.
    CheckedStore store;
    bool ok = store.begin();
    const QModelIndexList rows = ui->twTools->selectionModel()->selectedRows();
    for (const QModelIndex &index : rows) {
        // Once ok is false, no further removal is tried; with single selection there is at most
        // one row.
        ok = ok && ToolingTables::removeTools(store, ToolingTables::Tools::One, toolIdAt(index.row()));
        removed = index.row();
    }
    if (!ok || !store.commit()) {
        QMessageBoxKovra::critical(this, tr("Delete tool"),
                                   tr("Tool not deleted") + QStringLiteral("\n\n") + store.error(), QMessageBox::Ok);
        gotoToolId(lastIdTool);
        return;
    }
    model->select();
    fetchAll(model);
    if (model->rowCount() > 0) {
        // Example: deleting list row 3 shows the tool now at row 2; deleting row 0 shows the new
        // row 0. The number is read from the reselected model before the list is queried again.
        const int target = removed > 0 ? removed - 1 : 0;
        const int number = toolNumberAt(target);
        refreshView();
        gotoTool(number);
    } else {
        // The last tool is gone, so the form switches to insert mode for a new one.
        slotInsTool();
    }
}

bool cToolset::isDuplicated(int t, int idTool)
{
    // idTool is left out of the search, so a tool keeping its own number is not a duplicate; the
    // box is shown here when the number is taken.
    if (ToolingTables::numberTaken(idTable, t, idTool)) {
        QMessageBoxKovra::warning(this, tr("Warning"), tr("Duplicated tool number"), QMessageBox::Ok);
        return true;
    }
    return false;
}

// Measures and requests -------------------------------------------------------

bool cToolset::takeMeasure(bool isX, double shown)
{
    double value = shown;
    // X is converted with the machine's isRadius and isRadiusStored flags before it is compared
    // and written.
    if (isX)
        value = storedX(value, CurrentMachine.isRadius, CurrentMachine.isRadiusStored);
    // Nominal and tolerances come through fieldValue, so untouched fields give their full stored
    // values.
    const double nominal = (isX ? fieldValue(ui->leXTh, "Xth") : fieldValue(ui->leZTh, "Zth")).toDouble();
    const double plus = (isX ? fieldValue(ui->leXTolPlus, "XtolPlus") : fieldValue(ui->leZTolPlus, "ZtolPlus")).toDouble();
    const double minus =
        (isX ? fieldValue(ui->leXTolMinus, "XtolMinus") : fieldValue(ui->leZTolMinus, "ZtolMinus")).toDouble();
    const int d = lengthDecimals();
    // An out-of-tolerance value is written only after a Yes; No leaves the field as it was and
    // returns false.
    if (isOutOfTolerance(value, nominal, plus, minus, d)) {
        if (QMessageBoxKovra::question(this, isX ? tr("Measure X") : tr("Measure Z"),
                                       tr("Measure out of tolerance, overwrite?"), QMessageBox::Yes | QMessageBox::No,
                                       QMessageBox::No)
            != QMessageBox::Yes)
            return false;
    }
    // Example: with 3 decimals, 25.4 is written as "25.400"; putMeasure drops the held value so
    // this text is what gets stored.
    putMeasure(isX ? ui->leX : ui->leZ, isX ? "x" : "z", QString::number(value, 'f', d));
    return true;
}

void cToolset::slotReadmeasure()
{
    QPushButton *button = qobject_cast<QPushButton *>(sender());
    // Both measure buttons come here; sender tells X from Z.
    const bool isX = button == ui->tbSaveXset;
    const bool isZ = button == ui->tbSaveZset;
    if ((isX || isZ) && measureServer) {
        // A measure fills a field: the keys typing into it are done.
        MyInputPanelContext::fieldDone(this);
        QString text;
        const bool got = isX ? measureServer->getX(text, button) : measureServer->getZ(text, button);
        bool ok = false;
        // No number measured: the field stays as it is.
        const double value = text.trimmed().toDouble(&ok);
        // A refused overwrite returns without storing; when no value is measured, the form is
        // still stored by updateList below.
        if (got && ok && !takeMeasure(isX, value))
            return;
    }
    updateList();
}

void cToolset::slotSetAngle()
{
    QString text;
    // If the axis gives an angle, it is put into the field; otherwise the field takes focus and
    // the keyboard is shown for manual entry.
    if (axisInterface && axisInterface->hasAutoAngle(text)) {
        putMeasure(ui->leAngle, "angle", text);
        return;
    }
    ui->leAngle->setFocus();
    emit sigShowKeyboard(true);
}

void cToolset::slotSetCircle()
{
    QString text;
    if (axisInterface && axisInterface->hasAutoCircle(text)) {
        putMeasure(ui->leCr, "cr", text);
        return;
    }
    ui->leCr->setFocus();
    emit sigShowKeyboard(true);
}

void cToolset::takeCorner(double shownX, double shownZ)
{
    // Each axis is taken only when its mode is accepted, and the Z question can still come after X
    // was refused.
    if (MeasureServer::modesAccepted(MeasureServer::X))
        takeMeasure(true, shownX);
    if (MeasureServer::modesAccepted(MeasureServer::Z))
        takeMeasure(false, shownZ);
}

void cToolset::setCr(QString text)
{
    putMeasure(ui->leCr, "cr", text);
}

void cToolset::setAngle(QString text)
{
    putMeasure(ui->leAngle, "angle", text);
}

void cToolset::slotLabelPrint()
{
    // The label carries the field texts as shown, not the held stored values.
    emit reqPrintLabel(machineName, tableName, ui->leT->text(), ui->leX->text(), ui->leZ->text(), ui->leAngle->text(),
                       ui->leCr->text(), ui->leCode->text(), CurrentMachine.isRadiusStored);
}

void cToolset::openDncSocket()
{
    emit sigOpenDncSocket(true, currentIdTool);
}

void cToolset::searchTool()
{
    // The list stays disabled while the search is open, until slotSearchTool or slotCloseSearch
    // re-enables it.
    ui->twTools->setEnabled(false);
    toolSearch->showSearch(idTable);
}

void cToolset::slotSearchTool(int t)
{
    // A number the table does not have leaves the editor on the last tool.
    gotoTool(t);
    ui->twTools->setEnabled(true);
}

void cToolset::slotCloseSearch()
{
    ui->twTools->setEnabled(true);
}

void cToolset::printTable()
{
    const QString path = ToolTableReport::reportPath(tableName);
    // The panel is disabled while the report is written.
    setEnabled(false);
    // The form is stored first, so that the report reads the table with the edits in it.
    updateList();
    ToolTableReport::prepareFolder();
    const QString written =
        ToolTableReport::write(path, idTable, CurrentMachine.name, tableName, lengthDecimals());
    // write returns the path it wrote, or an empty text on failure; the folder is pruned only
    // after a success.
    if (!written.isEmpty())
        ToolTableReport::pruneFolder(written);
    if (written.isEmpty())
        // No file to show: the viewer would only complain about a missing one.
        QMessageBoxKovra::critical(this, tr("Print list"), tr("Unable to write the report") + QStringLiteral("\n") + path,
                                   QMessageBox::Ok);
    else if (!ToolTableReport::openInViewer(written))
        // Without a viewer the report would go nowhere the operator sees.
        QMessageBoxKovra::information(this, tr("Print list"),
                                      tr("No PDF viewer could be started. The report was written to") +
                                          QStringLiteral("\n") + QFileInfo(written).absoluteFilePath(),
                                      QMessageBox::Ok);
    // Reached on every path, so the panel is never left disabled.
    setEnabled(true);
}
