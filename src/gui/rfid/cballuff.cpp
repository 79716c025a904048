/*
 * Drives the RFID tag editor. init reads the tag layout named by the current machine, builds one
 * grid row per field (label, editor and an optional action button) and then opens the serial head.
 * slot_Read fetches the tag's bytes through QBalluff, decodes them into fields, shows them and
 * pairs each line editor's text with the decoded value. slot_Write validates the editors, reads
 * the tag first when PRESERVE fields exist, encodes the fields and writes them, then advances the
 * layout's write counter when it has one. The flags initializing, updating and showingValue mark
 * which phase is running while editors are filled, and raw copies of each read and written image
 * go to a service folder.
 */
#include "rfid/cballuff.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTcpSocket>

#include <cmath>
#include <ctime>
#include <limits>

#include "keyboard/myinputpanelcontext.h"
#include "rfid/BalluffCodec.h"
#include "rfid/qballuff.h"
#include "widgets/CheckBoxList.h"
#include "widgets/FieldEditors.h"
#include "shared/IniText.h"
#include "widgets/QExtDoubleValidator.h"
#include "widgets/QMessageBoxKovra.h"
#include "shared/SharedStruct.h"
#include "shared/ValueFormat.h"
#include "shared/WholeFile.h"

namespace {
// The raw copies of the last read and write, for the service.
const char copyFolder[] = "./balluff";
// File names joined to copyFolder by saveTelegram. The read copy holds the bytes the head
// returned; the written copy holds the whole encoded image, although only part of it is sent.
const char readCopy[] = "/BalluffIn.bin";
const char writtenCopy[] = "/BalluffOut.bin";

// Label background for locked fields; buildRow also gives them black text and skips the layout's
// own colours and font.
const QColor kLockedGrey(157, 157, 157);

// Stands in for a PRESERVE field's value in its editor, so the tag's kept bytes are never shown. A
// 4-byte field reads "PRESERVED 4 byte(s)".
QString preservedText(const DatiCampo &f)
{
    return QStringLiteral("PRESERVED %1 byte(s)").arg(f.ByteLength);
}

// The text of a tag's bytes for the editor: Latin-1, without the zero bytes
// that pad it on either side.
QString charText(const QVariant &v)
{
    QString t = BalluffCodec::valueText(v);
    // Trailing zeros go first, then leading ones; zeros in the middle stay. Bytes 0,'A','B',0,0
    // give "AB".
    while (t.endsWith(QChar(0)))
        t.chop(1);
    while (t.startsWith(QChar(0)))
        t.remove(0, 1);
    return t;
}

} // namespace

// The form is built before the head object, so its buttons exist to be connected. closing() is
// wired only when the parent has a closeBalluff() slot, looked up by name through its meta-object;
// any other parent gets no connection and no runtime warning.
cBalluffUI::cBalluffUI(QWidget *parent, MeasureServer *measureServer)
    : QWidget(parent), measureServer(measureServer), parentWindow(parent)
{
    ui.setupUi(this);
    balluff = new QBalluff(this);
    connect(balluff, &QBalluff::toggledCTS, this, &cBalluffUI::slot_toggledCTS);
    connect(balluff, &QBalluff::receiveError, this, &cBalluffUI::slot_receiveError);
    connect(balluff, &QBalluff::BnewDataReceived, this, &cBalluffUI::slot_newDataReceived);
    // What the head was sending when its line was lost is cut: never joined to what follows.
    connect(balluff, &ManageSerialPort::lineLost, this, [this] { rxBuffer.clear(); });
    connect(ui.pbAbort, &QPushButton::clicked, this, &cBalluffUI::slot_abortOperation);
    connect(ui.pbDefault, &QPushButton::clicked, this, &cBalluffUI::slot_SetDefaultData);
    connect(ui.pbClose, &QPushButton::clicked, this, &cBalluffUI::slot_Close);
    connect(ui.pbWrite, &QPushButton::clicked, this, &cBalluffUI::slot_Write);
    connect(ui.pbRead, &QPushButton::clicked, this, &cBalluffUI::slot_Read);
    if (parent && parent->metaObject()->indexOfSlot("closeBalluff()") >= 0)
        connect(this, SIGNAL(closing()), parent, SLOT(closeBalluff()));
}

// The interface is closed while the head object still exists. A lost head is closed as well, so
// nothing stays waiting on it.
cBalluffUI::~cBalluffUI()
{
    // A head lost is no longer waited for either.
    if (balluff->isOpen() || balluff->isLost())
        balluff->closeBalluffInterface();
    delete tcpSocket;
    delete balluff;
}

QString cBalluffUI::layoutPath() const
{
    // The layout file, which also holds the write counter. A machine whose layout name is X gives
    // "./balluff/X".
    return QStringLiteral("./balluff/") + CurrentMachine.Balluff;
}

QWidget *cBalluffUI::editor(int row) const
{
    // Column 1 holds the field's editor. Returns null before init has built the grid, or for a row
    // that has no widget.
    return grid ? grid->cellWidget(row, 1) : nullptr;
}

// Copies fields and hasCounter from the layout even when reading fails, and shows each problem in
// its own dialog. configErrorText ends up holding the last message and stays unchanged when there
// are none. slot_Read and slot_Write repeat it while configError is set.
bool cBalluffUI::ReadBallufConf(QString name)
{
    QStringList messages;
    const bool ok = layout.read(QStringLiteral("./balluff/") + name, &messages);
    fields = layout.fields;
    hasCounter = layout.hasCounter;
    for (const QString &m : messages) {
        configErrorText = m;
        QMessageBoxKovra::critical(parentWindow, QStringLiteral("BALLUFF"), m, QMessageBox::Ok, QMessageBox::NoButton);
    }
    return ok;
}

int cBalluffUI::readWriteCounter() const
{
    // A missing key reads as "0", so a new layout starts at 0 and the first written tag carries 1,
    // because EncodeTelegram adds one.
    return IniText(layoutPath(), IniText::Latin1).value(QStringLiteral("/SETTINGS/WriteCounter"), QStringLiteral("0")).toInt();
}

// ------------------------------------------------------------------ the grid

bool cBalluffUI::init()
{
    // Stays set while all rows are built and their default values go in; it is cleared before the
    // head is opened.
    initializing = true;
    configError = false;
    if (!ReadBallufConf(CurrentMachine.Balluff))
        configError = true;

    // init can run again: the old grid goes with its editors, and shown and marks are emptied so
    // no row index refers to the previous layout.
    delete grid;
    shown.clear();
    marks.clear();
    grid = new QTableWidget(int(fields.size()), 3, ui.qdBalluff);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setFocusPolicy(Qt::NoFocus);
    // Any PRESERVE field makes the write read the tag first, whatever its editor.
    hasPreserve = false;
    for (const DatiCampo &f : fields)
        if (f.Type == QLatin1String("PRESERVE"))
            hasPreserve = true;

    // Only visible rows count, since hidden ones get height 0 in buildRow. Ten visible fields give
    // 300, so the grid is 302 high. Twenty give 600, which is capped at 420 and scrolls.
    int total = 0;
    for (int i = 0; i < fields.size(); ++i) {
        buildRow(i);
        if (fields.at(i).Visible)
            total += 30;
    }
    const int width = 375;
    grid->setGeometry(0, 0, width, total <= 420 ? total + 2 : 420);
    // Of the 375-pixel width this gives 150, 149 and 46 pixels (375 × 0.125 = 46.875, truncated).
    grid->setColumnWidth(0, int(width * 0.4));
    grid->setColumnWidth(1, int(width * 0.4 - 1));
    grid->setColumnWidth(2, int(width * 0.125));
    // With a broken layout the grid is hidden but the form still opens, so Read and Write can
    // report configErrorText.
    grid->setVisible(!configError);

    ui.qdMessage->move(0, 200);
    ui.qdMessage->hide();
    ShowGrid();
    initializing = false;

    // Every serial setting except the port is fixed here. On failure the parent is asked to close
    // and false is returned, with the grid already built.
    if (!balluff->openBalluffInterface(layout.Com, BAUD9600, DATA_8, PAR_EVEN, STOP_1, FLOW_OFF)) {
        QMessageBoxKovra::critical(parentWindow, QStringLiteral("BALLUFF"), balluff->getError(), QMessageBox::Ok,
                                   QMessageBox::NoButton);
        emit closing();
        return false;
    }
    // TagType "M" switches the head into its M mode; every other type leaves it off.
    balluff->setBisM(layout.TagType == QLatin1String("M"));
    return true;
}

void cBalluffUI::buildRow(int i)
{
    // Fills row i from fields[i]: a read-only label, at most one button in column 2 and one editor
    // in column 1. Each widget gets the row index as its status tip, e.g. "3", because the same
    // slots are connected for every row. A COUNTER field takes its next value here and a PRESERVE
    // field its placeholder text.
    DatiCampo &f = fields[i];
    const QString row = QString::number(i);

    auto *label = new QTableWidgetItem(f.Label);
    label->setFlags(Qt::ItemIsEnabled);
    label->setToolTip(f.Label);
    grid->setItem(i, 0, label);
    grid->setRowHeight(i, f.Visible ? 30 : 0);

    QPushButton *button = nullptr;
    // Each call deletes the previous button and its connection. When a field sets several flags,
    // the last one in the order AutoDefault, GetX/GetZ, HasInputBox wins.
    auto makeButton = [&](const QString &text, const QString &sheet, const QString &tip) {
        delete button;
        button = new QPushButton(text, grid);
        button->setStyleSheet(sheet);
        button->setToolTip(tip);
        button->setStatusTip(row);
        button->setFocusPolicy(Qt::NoFocus);
    };
    if (f.AutoDefault) {
        makeButton(QStringLiteral("A"),
                   QStringLiteral("QPushButton{ color: green; font-size:16pt; font-weight:bold; border: 0px solid "
                                  "#8f8f91; border-radius: 6px; background-color:#a0a0a0; }"),
                   tr("Autodefault"));
        connect(button, &QPushButton::clicked, this, &cBalluffUI::slot_showDefault);
    }
    if (f.GetX || f.GetZ) {
        // GetX takes precedence when both X and Z are set.
        const QString text = f.GetX ? QStringLiteral("X") : QStringLiteral("Z");
        makeButton(text,
                   QStringLiteral("QPushButton{ color: yellow; font-size:16pt; font-weight:bold; border: 0px solid "
                                  "#8f8f91; border-radius: 6px; background-color:#a0a0a0; }"),
                   tr("Read") + " " + text);
        connect(button, &QPushButton::clicked, this, &cBalluffUI::getMeasure);
    }
    if (f.HasInputBox) {
        makeButton(QStringLiteral("I"), QStringLiteral("QPushButton{color:blue;}"), tr("Insert value"));
        connect(button, &QPushButton::clicked, this, &cBalluffUI::slot_inputBox);
    }
    if (button)
        grid->setCellWidget(i, 2, button);

    // BitField wins over hasList; any other field gets a line edit.
    if (f.BitField) {
        auto *bits = new CheckBoxList(grid);
        bits->addItems(f.List);
        bits->setStatusTip(row);
        connect(bits, &CheckBoxList::checkedItemsChanged, this, &cBalluffUI::slot_bitFieldChanged);
        grid->setCellWidget(i, 1, bits);
        bits->setValue(0);
    } else if (f.hasList) {
        auto *list = new QComboBox(grid);
        // Connected before the items go in, so adding them already emits currentIndexChanged,
        // while initializing is still set.
        connect(list, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &cBalluffUI::slot_listChanged);
        list->addItems(f.List);
        list->setEditable(false);
        FieldEditors::listPopup(list);
        list->setStatusTip(row);
        // An empty text converts to 0, so the box starts on the item whose leading number is 0.
        // With no such item, index -1 leaves it blank.
        list->setCurrentIndex(findItem(QString(), list));
        list->setEnabled(!f.Locked);
        grid->setCellWidget(i, 1, list);
    } else {
        auto *line = new QLineEdit(grid);
        line->setStatusTip(row);
        connect(line, &QLineEdit::textChanged, this, &cBalluffUI::slot_textChanged);
        // No more decimals than the tag gives back: what is shown is what it holds.
        if (QValidator *v = FieldEditors::numberValidator(f, -std::numeric_limits<double>::max(), line,
                                                          fieldDecimals(f)))
            line->setValidator(v);
        if (f.kind == FieldValues::Kind::String) {
            // A string editor takes no more characters than the field has bytes; a negative length
            // is clamped to 0.
            line->setMaxLength(qMax(0, f.ByteLength));
        }
        line->setReadOnly(f.Locked || f.HasInputBox);
        line->setText(QString());
        grid->setCellWidget(i, 1, line);
        if (f.Type == QLatin1String("COUNTER"))
            f.value = readWriteCounter() + 1;
        else if (f.Type == QLatin1String("PRESERVE"))
            line->setText(preservedText(f));
    }

    if (f.Locked) {
        label->setBackground(kLockedGrey);
        label->setForeground(Qt::black);
    } else {
        if (!f.BackgroundColor.isEmpty())
            label->setBackground(QColor(f.BackgroundColor));
        if (!f.ForegroundColor.isEmpty())
            label->setForeground(QColor(f.ForegroundColor));
        QFont font = label->font();
        if (f.FontSize > 0)
            font.setPointSize(f.FontSize);
        font.setWeight(f.FontBold ? QFont::Bold : QFont::Normal);
        font.setItalic(f.FontItalic);
        label->setFont(font);
    }
    // Without a button, the editor spans columns 1 and 2.
    if (!button)
        grid->setSpan(i, 1, 1, 2);
}

void cBalluffUI::setTableValue(int row)
{
    // Rows out of range, or a missing grid, are ignored. The value becomes text according to the
    // field's kind and goes into the row's editor.
    if (row < 0 || row >= fields.size() || !grid)
        return;
    const DatiCampo &f = fields.at(row);
    const QVariant &v = f.value;
    QString t;
    // A script's text is read as the editor's text is: through the Format.
    const QVariant number = v.type() == QVariant::String ? editorValue(f, v.toString()) : v;
    if (f.isInt()) {
        // Truncates toward zero: 3.9 shows as 3 and -3.9 as -3.
        const int n = BalluffCodec::toInt(std::trunc(number.toDouble()));
        // The editor's text is what a write takes: a pattern the formatter
        // cannot take shows the value as an empty pattern would.
        if (f.formatted())
            t = f.format.print(n);
        else
            t = QString::number(n);
    } else if (f.kind == FieldValues::Kind::Float) {
        t = floatText(f, number.toDouble());
    } else if (f.kind == FieldValues::Kind::Date) {
        t = ValueFormat::printDate(f.Format, number.toLongLong());
    } else {
        t = charText(v);
    }

    // A value shown from inside the showing of another (a script's output
    // whose field's own script sets further fields) reaches its editor
    // without a change signal, so that no further script runs: two fields
    // that set each other stop after one nested run.
    QWidget *w = editor(row);
    const bool nested = showingValue;
    // A null object makes the blocker do nothing, so only nested calls silence the editor.
    const QSignalBlocker quiet(nested ? w : nullptr);
    showingValue = true;
    if (auto *bits = qobject_cast<CheckBoxList *>(w))
        bits->setValue(int(FieldValues::bitMask(v)));
    else if (auto *list = qobject_cast<QComboBox *>(w))
        list->setCurrentIndex(findItem(t, list));
    else if (auto *line = qobject_cast<QLineEdit *>(w)) {
        // A value put in here is written as the editor shows it, even when
        // the text stays as it was (no change signal then); only the read
        // flow keeps the values behind the texts it shows.
        shown.forget(row);
        line->setText(f.Type == QLatin1String("PRESERVE") ? preservedText(f) : t);
    }
    // Without its change signal the value's mark follows it here.
    if (nested)
        recheckMark(row);
    // The previous state is restored rather than cleared, so an outer showing still in progress
    // stays marked.
    showingValue = nested;
}

QString cBalluffUI::floatText(const DatiCampo &f, double value)
{
    if (f.formatted())
        return f.format.print(value);
    // Without a Format, the value is printed as a float according to the machine's IsMM setting.
    return MPrn(float(value), CurrentMachine.IsMM);
}

void cBalluffUI::LoadTableData()
{
    for (int i = 0; i < fields.size(); ++i)
        setTableValue(i);
}

void cBalluffUI::rememberTagValues()
{
    // Only line edits are paired: each one's shown text with the value decoded from the tag.
    // Called only after a successful read.
    for (int i = 0; i < fields.size(); ++i)
        if (auto *line = qobject_cast<QLineEdit *>(editor(i)))
            shown.remember(i, line->text(), fields.at(i).value);
}

int cBalluffUI::findItem(QString value, QComboBox *list)
{
    // A null list gives -1. Each item is compared by its part before " -", so "12 - Steel" matches
    // "12". Text that is not a number counts as 0. The first match wins, and no match gives -1.
    if (!list)
        return -1;
    const int n = value.toInt();
    for (int k = 0; k < list->count(); ++k) {
        QString item = list->itemText(k);
        const int dash = item.indexOf(QStringLiteral(" -"));
        if (dash >= 0)
            item = item.left(dash);
        if (item.toInt() == n)
            return k;
    }
    return -1;
}

void cBalluffUI::ShowGrid()
{
    ui.qdMessage->hide();
    ui.qdBalluff->show();
    show();
}

void cBalluffUI::ShowMessage(QString text)
{
    // Swaps the grid frame for the message panel. With a valid layout, the current CTS state is
    // applied at once, which replaces the text with the approach prompt when no tag is present.
    ui.qdMessage->show();
    ui.qdBalluff->hide();
    ui.lblMessage->setText(text);
    if (!configError)
        slot_toggledCTS(balluff->isCtsOn());
}

void cBalluffUI::slot_Close()
{
    // The head goes back to idle before it is closed, and a lost head is closed too.
    balluff->setState(QBalluff::BC_IDLE);
    if (balluff->isOpen() || balluff->isLost())
        balluff->closeBalluffInterface();
    emit closing();
}

// ------------------------------------------------------------- the head

int cBalluffUI::requestFlag(const QString &tagType, int tagSize)
{
    // Returns 0 only for C-type tags of 1024 bytes or more. C with 2048 gives 0; C with 512, or M
    // with 2048, gives 1.
    return tagType == QLatin1String("C") && tagSize >= 1024 ? 0 : 1;
}

int cBalluffUI::preserveFlag(int tagSize)
{
    // Used for the read before a write: 1 up to 1023 bytes and 0 from 1024 on, whatever the tag
    // type.
    return tagSize <= 1023 ? 1 : 0;
}

void cBalluffUI::DecodeTelegram(QByteArray telegram, QList<DatiCampo> &list)
{
    // A codec is built for each call from the layout's BCD sign and dot settings and its format
    // id.
    BalluffCodec(layout.BCDplus, layout.BCDminus, layout.BCDdot, layout.formatId).decode(telegram, list);
}

bool cBalluffUI::EncodeTelegram(QByteArray *image, QByteArray &tagBytes)
{
    // Every editor's value is copied into fields while updating is set.
    updating = true;
    for (int i = 0; i < fields.size(); ++i)
        setBalluffValue(i, true);
    updating = false;
    // The tag carries the write count: the layout's counter as it will be
    // once this write succeeds (the editor stays blank).
    const int counter = readWriteCounter() + 1;
    // With 5 stored, the tag gets 6, and slot_Write stores 6 only after the write succeeds.
    for (DatiCampo &f : fields)
        if (f.Type == QLatin1String("COUNTER"))
            f.value = counter;
    QString error;
    // tagBytes holds the tag read beforehand when PRESERVE fields exist, and is empty otherwise.
    // An encoding error is shown and gives false.
    if (!BalluffCodec(layout.BCDplus, layout.BCDminus, layout.BCDdot, layout.formatId)
             .encode(fields, tagBytes, image, &error)) {
        QMessageBoxKovra::critical(parentWindow, QStringLiteral("BALLUFF"), error, QMessageBox::Ok,
                                   QMessageBox::NoButton);
        return false;
    }
    return true;
}

void cBalluffUI::saveTelegram(QByteArray data, QString name)
{
    // A copy for the service of the last attempt: one the disk refuses takes
    // the earlier one away, which would describe another attempt, or says so.
    const QString path = QLatin1String(copyFolder) + name;
    QString error;
    // A warning appears only when neither replacing nor removing the old copy worked. A failed
    // replace whose old file could be removed, or that had no old file, passes silently.
    if (!WholeFile::replace(path, data, &error) && !QFile::remove(path) && QFile::exists(path))
        QMessageBoxKovra::warning(parentWindow, QStringLiteral("BALLUFF"),
                                  tr("Unable to replace %1").arg(QFileInfo(path).absoluteFilePath()) + QStringLiteral("\n")
                                      + error,
                                  QMessageBox::Ok, QMessageBox::NoButton);
}

QString cBalluffUI::folder()
{
    return QLatin1String(copyFolder);
}

bool cBalluffUI::checkFormatId()
{
    // Only the first FORMATID field is compared. A layout without one gives false, and slot_Read
    // checks only when formatId is not 0.
    for (const DatiCampo &f : fields)
        if (f.Type == QLatin1String("FORMATID"))
            return f.value.toInt() == int(layout.formatId);
    return false;
}

void cBalluffUI::slot_Read()
{
    rxBuffer.clear();
    operationText = tr("Reading...");
    ShowMessage(operationText);
    if (configError) {
        QMessageBoxKovra::critical(parentWindow, QStringLiteral("BALLUFF"), configErrorText, QMessageBox::Ok,
                                   QMessageBox::NoButton);
        return;
    }
    // Held from the read through decoding and the table load.
    updating = true;
    QByteArray data;
    QPointer<cBalluffUI> self(this);
    // The form can be deleted while this call waits for the head, so the QPointer is checked
    // before any member is used.
    const bool ok = balluff->readBalluff(&data, 0, layout.TagSize, layout.Head, requestFlag(layout.TagType, layout.TagSize));
    if (!self)
        return; // the editor went away while the head was waited for
    if (!ok) {
        operationText = tr("Error ") + balluff->getError();
        ui.lblMessage->setText(operationText);
    } else {
        saveTelegram(data, QLatin1String(readCopy));
        DecodeTelegram(data, fields);
        if (layout.formatId != 0 && !checkFormatId()) {
            ui.lblMessage->setText(tr("Invalid balluff format"));
            // On a format mismatch, the last field's value is zeroed and the values are shown
            // anyway.
            if (!fields.isEmpty())
                fields.last().value = 0;
            QMessageBoxKovra::warning(parentWindow, tr("Invalid balluff format"),
                                      tr("Balluf format on tag doesn't match selected format"), QMessageBox::Ok,
                                      QMessageBox::NoButton);
        }
        LoadTableData();
        rememberTagValues();
        // Every value is the tag's now.
        for (int i = 0; i < fields.size(); ++i)
            recheckMark(i);
        ShowGrid();
    }
    updating = false;
    // The head returns to idle either way. After an error the message panel stays up with the
    // error text.
    balluff->setState(QBalluff::BC_IDLE);
}

void cBalluffUI::slot_Write()
{
    MyInputPanelContext::fieldDone(this);
    if (configError) {
        QMessageBoxKovra::critical(parentWindow, QStringLiteral("BALLUFF"), configErrorText, QMessageBox::Ok,
                                   QMessageBox::NoButton);
        return;
    }
    if (fields.isEmpty()) {
        QMessageBoxKovra::critical(parentWindow, QStringLiteral("BALLUFF"), tr("The tag layout has no fields"),
                                   QMessageBox::Ok, QMessageBox::NoButton);
        return;
    }
    QString message;
    // validateData gathers the offending fields into message.
    if (!validateData(message)) {
        const QString head = tr("One ore more field(s) are out of bounds") + "\n\n" + message + "\n\n";
        // A value the tag would hand back as another number is never written.
        if (layout.ForceConstraints || unwritable) {
            QMessageBoxKovra::critical(parentWindow, QStringLiteral("Balluff"), head + tr("Unable to continue"),
                                       QMessageBox::Ok, QMessageBox::NoButton);
            return;
        }
        if (QMessageBoxKovra::warning(parentWindow, QStringLiteral("Balluff"), head + tr("Confirm writing?"),
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
            return;
    }
    rxBuffer.clear();
    operationText = tr("Writing...");
    ShowMessage(operationText);

    QPointer<cBalluffUI> self(this);
    QByteArray tagBytes;
    bool ok = true;
    // PRESERVE fields need the tag's current bytes, read with preserveFlag instead of requestFlag.
    // A failed read skips encoding and writing.
    if (hasPreserve) {
        ok = balluff->readBalluff(&tagBytes, 0, layout.TagSize, layout.Head, preserveFlag(layout.TagSize));
        if (!self)
            return;
        if (!ok) {
            operationText = tr("Error ") + balluff->getError();
            ui.lblMessage->setText(operationText);
        }
    }
    QByteArray image;
    // When scriptsRead is false, nothing is encoded or written and the message panel stays up.
    if (ok && layout.scriptsRead && EncodeTelegram(&image, tagBytes)) {
        saveTelegram(image, QLatin1String(writtenCopy));
        // Written from the first field's address: tag bytes below it are not
        // the layout's and stay as they are.
        const QByteArray bytes = BalluffCodec::writeBytes(image, fields);
        ok = balluff->writeBalluff(bytes, BalluffCodec::writeAddress(fields), bytes.size(), layout.Head,
                                   requestFlag(layout.TagType, layout.TagSize));
        if (!self)
            return;
        if (ok) {
            // Only the counter's value changes: the settings class would
            // write the whole layout anew, its texts with commas among them.
            const bool counted = !hasCounter
                                 || IniText::write(layoutPath(), QStringLiteral("/SETTINGS/WriteCounter"),
                                                   QByteArray::number(readWriteCounter() + 1));
            if (counted)
                QMessageBoxKovra::information(parentWindow, QStringLiteral("BALLUFF"), tr("Tag written with success"),
                                              QMessageBox::Ok, QMessageBox::NoButton);
            else
                // The next write would give the tag the same count again.
                QMessageBoxKovra::warning(parentWindow, QStringLiteral("BALLUFF"),
                                          tr("Tag written, but the layout's write counter could not be stored"),
                                          QMessageBox::Ok, QMessageBox::NoButton);
            ShowGrid();
            // For one customer named in the layout, a TCP message follows a successful write.
            if (layout.Customer == QLatin1String("Vuzedu"))
                sendTcpMessage();
        } else {
            operationText = tr("Error ") + balluff->getError();
            ui.lblMessage->setText(operationText);
        }
    }
    balluff->setState(QBalluff::BC_IDLE);
}

void cBalluffUI::slot_abortOperation()
{
    // Marks the head in error, aborts, and returns to the grid whatever the outcome.
    balluff->setState(QBalluff::BC_ERROR);
    balluff->abortOperation();
    ShowGrid();
}

void cBalluffUI::slot_toggledCTS(bool present)
{
    // The top label shows whether a tag is present. The main label shows the running operation's
    // text when a tag is present, and otherwise asks for one.
    ui.lblTagMessage->setText(tr("Tag ") + (present ? tr("present") : tr("not present")));
    ui.lblMessage->setText(present ? operationText : tr("Approach tag to the R/W head"));
}

void cBalluffUI::slot_newDataReceived(const QByteArray &data)
{
    // Bytes only accumulate here; rxBuffer is emptied at each Read and Write and when the line is
    // lost.
    rxBuffer.append(data);
}

// Receive errors get no handling here.
void cBalluffUI::slot_receiveError() {}
