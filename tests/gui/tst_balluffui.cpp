/*
 * Drives the RFID tag layout editor through its widgets against a fake read/write head, and checks
 * what reaches the tag, the disk and the operator. Each test writes an INI layout with open(),
 * which loads it through init(), then clicks the form's Read, Write and Default buttons or a row's
 * button, or types into row editors. It then compares editor texts, the fake head's tag bytes and
 * telegram log, the raw copies under balluff/, the layout's stored write counter and the message
 * boxes a MessageBoxRecorder captured. init() and cleanup() build and drop a fresh head and editor
 * around every test function, and init() also resets the globals CurrentMachine and
 * MachineSettings. The report tests add a fake customer server, a scripted name resolver and a
 * silent address to see what the editor sends over TCP.
 */
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTcpSocket>
#include <QtTest>

#include "axis/measureserver.h"
#include "keyboard/myinputpanel.h"
#include "keyboard/myinputpanelcontext.h"
#include "rfid/BalluffCodec.h"
#include "rfid/cballuff.h"
#include "rfid/qballuff.h"
#include "shared/App.h"
#include "widgets/CheckBoxList.h"
#include "shared/IniText.h"
#include "shared/SharedStruct.h"
#include "support/FakeBalluffHead.h"
#include "support/FakeCustomerServer.h"
#include "support/MarkedRows.h"
#include "support/MessageBoxRecorder.h"
#include "support/Screenshot.h"
#include "support/ScriptedResolver.h"
#include "support/SilentAddress.h"
#include "support/StderrCapture.h"
#include "support/StorageFault.h"
#include "support/TestWorkDir.h"
#include "support/UnexpectedBoxes.h"
#include "support/WindowTap.h"
#include "support/ProcessWait.h"

namespace {

// A MeasureServer whose live axis value is whatever string a test put in x or z, and whose settle
// step does nothing, so pressing a row's X button takes a chosen measure at once.
class ScriptedMeasure : public MeasureServer
{
public:
    // Passes null for all four MeasureServer arguments; the values come from the overrides below.
    ScriptedMeasure() : MeasureServer(nullptr, nullptr, nullptr, nullptr) {}
    // Set before a row button is clicked: liveValue returns x for the X axis and z for every other
    // axis type, e.g. m_measure.x = "40" makes a GetX row show 40.000 or 20.000 depending on
    // diaMpy.
    QString x, z;

protected:
    QString liveValue(eAxisType axisType) const override { return axisType == X ? x : z; }
    void settle(QPushButton *) override {}
};

// One [FIELDn] section with its keys as given; n is the zero-based position open() passes, so
// field(2, "Label=c") yields "[FIELD2]\nLabel=c\n".
QByteArray field(int n, const QByteArray &keys)
{
    return "[FIELD" + QByteArray::number(n) + "]\n" + keys + "\n";
}

} // namespace

// Each private slot is one QtTest test function, and a slot ending in _data supplies its named
// rows; init() and cleanup() run around every row, so each row gets its own head and editor.
class tst_balluffui : public QObject
{
    Q_OBJECT

    TestWorkDir m_dir;
    // Parent of the editor, shown at 375x630 for the whole run; gridHeights' expected heights and
    // the screenshots rest on that size, and inputBoxTouched enlarges it only under a scope guard.
    QWidget m_host;
    ScriptedMeasure m_measure;
    // Recreated in init() and reset in cleanup() after the editor is deleted, so the editor never
    // runs against a destroyed head.
    std::unique_ptr<FakeBalluffHead> m_head;
    // Owned here: created with new in init() and deleted in cleanup().
    cBalluffUI *m_ui = nullptr;
    // Numbers the layout files and is never reset, so every open() in the run writes a new file
    // name and never reloads an earlier test's file; reportsNotMade uses its value to predict the
    // t<m_files>.ini path in its box text.
    int m_files = 0;

    // Writes a layout (a new file name each time) and opens the editor on it.
    bool open(const QByteArray &settings, const QList<QByteArray> &fields)
    {
        // Layout header inside [SETTINGS]: TagType=M, the fake head's slave path as Com, TotFields
        // as the field count or -1 when none are given (open("", {}) writes TotFields=-1), then
        // the caller's settings lines verbatim.
        QByteArray ini = "[SETTINGS]\nTagType=M\nCom=" + m_head->slavePath().toLocal8Bit()
                         + "\nTotFields=" + QByteArray::number(fields.isEmpty() ? -1 : fields.size()) + "\n"
                         + settings + "\n";
        for (int i = 0; i < fields.size(); ++i)
            ini += field(i, fields[i]);
        // The global file name is set, and the file written, before init() is called, so the
        // editor loads this layout; e.g. the third open() of the run writes balluff/t3.ini.
        CurrentMachine.Balluff = QString("t%1.ini").arg(++m_files);
        m_dir.writeFile("balluff/" + CurrentMachine.Balluff, ini);
        // The load result is returned so every caller can QVERIFY it before touching the rows.
        return m_ui->init();
    }
    // editor() is the widget in the row's value cell; le() casts it and gives null for list, combo
    // or bit-field rows, so callers use le() only on text rows.
    QWidget *ed(int row) { return m_ui->editor(row); }
    QLineEdit *le(int row) { return qobject_cast<QLineEdit *>(ed(row)); }
    QString button(int row)
    {
        // Column 2 holds the row's action button when the layout asks for one; a row with none
        // yields an empty string instead of a null dereference.
        auto *b = qobject_cast<QPushButton *>(m_ui->table()->cellWidget(row, 2));
        return b ? b->text() : QString();
    }
    QString layoutKey(const QString &key)
    {
        // Read back from the file on disk as it is now, decoded as UTF-8, so a test sees what a
        // write stored, not what the editor holds in memory.
        return IniText("balluff/" + CurrentMachine.Balluff, IniText::Utf8).value(key);
    }
    QByteArray file(const QString &name)
    {
        // A file that cannot be opened reads as "(none)", which keeps a missing raw copy distinct
        // from an empty one in comparisons.
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    }

    // Touches the open value box's field, the keys on the panel and OK.
    void touchValueBox(MyInputPanel *panel, const QStringList &keys)
    {
        // Called from a WhenModalOpens callback, so the value box is the application's active
        // modal widget at this point.
        auto *box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QAbstractSpinBox *spin = nullptr;
        // The last visible spin box wins: QInputDialog keeps an int and a double spin box and
        // shows the one for its input mode.
        for (QAbstractSpinBox *s : box->findChildren<QAbstractSpinBox *>())
            if (s->isVisible())
                spin = s;
        QVERIFY(spin);
        // The field is tapped through the window system, not given text, so the input panel
        // context sees a real touch; the panel then grows to its shown size of 240x413, which
        // QTRY_COMPARE waits for, while a closed panel is 0x0, as inputBoxTouched checks
        // afterwards.
        tapThroughWindow(spin->findChild<QLineEdit *>(), QPoint(5, 5));
        QTRY_COMPARE(panel->size(), QSize(240, 413));
        for (const QString &k : keys)
            tapThroughWindow(panel->findChild<QPushButton *>(k));
        // The box and the panel are painted onto the host's grab at their positions relative to
        // the host, so one screenshot shows all three together.
        QImage shot = m_host.grab().toImage();
        {
            QPainter p(&shot);
            p.drawPixmap(box->pos() - m_host.pos(), box->grab());
            p.drawPixmap(panel->pos() - m_host.pos(), panel->grab());
        }
        // The row's data tag names the file with its spaces turned into dashes, e.g. the row
        // "float field" saves rfid-value-box-typed-float-field.
        QVERIFY(saveScreenshot(shot, QStringLiteral("rfid-value-box-typed-") + QString(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))));
        // OK is tapped last, after every key, so the box accepts the whole typed number.
        tapThroughWindow(box->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok));
    }

private slots:
    void initTestCase()
    {
        // A fixed US English locale makes decimal points and number texts comparable as written,
        // e.g. "100.000" and "12.5".
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The app's serial port settings for the axis and DNC ports get test device paths before
        // any editor is built.
        App::kovraSettings().setValue("/TTY/AxbPort", "/dev/axb-test");
        App::kovraSettings().setValue("/TTY/DncPort", "/dev/dnc-test");
        // 375x630 is the size that gridHeights' heights and most screenshots are taken at.
        m_host.resize(375, 630);
        m_host.show();
    }
    void init()
    {
        // The machine globals are reset from s_machine() for every test; metric with 3 decimals is
        // why lengths show as "12.500" or "100.000" unless a Format says otherwise.
        CurrentMachine = s_machine();
        CurrentMachine.IsMM = true;
        MachineSettings.mmDecimals = 3;
        m_head = std::make_unique<FakeBalluffHead>();
        // A new editor per test on the shared host, measuring through the scripted server.
        m_ui = new cBalluffUI(&m_host, &m_measure);
    }
    void cleanup()
    {
        // Editor first, then head: the reverse of their creation in init().
        delete m_ui;
        m_head.reset();
    }

    void gridHeights_data()
    {
        // Rows: visible and hidden field counts, the table's expected height, and whether it
        // scrolls. No fields give a 2-pixel table. 14 visible rows plus a zero-height hidden one
        // give 422 without a scroll bar. 15 rows give 420 with one.
        QTest::addColumn<int>("visible");
        QTest::addColumn<int>("hidden");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("no fields") << 0 << 0 << 2 << false;
        QTest::newRow("14 rows and a hidden one") << 14 << 1 << 422 << false;
        QTest::newRow("15 rows") << 15 << 0 << 420 << true;
    }
    void gridHeights()
    {
        MessageBoxRecorder rec;
        QFETCH(int, visible);
        QFETCH(int, hidden);
        QList<QByteArray> fields;
        // Hidden fields come first (i < hidden gets Visible=0), which is why rowHeight(0) is the
        // one checked for 0; each field sits at its own one-byte address.
        for (int i = 0; i < visible + hidden; ++i)
            fields << "Label=F\nAddress=" + QByteArray::number(i) + "\nByteLength=1\nType=UBIN\nVisible="
                          + (i < hidden ? "0" : "1");
        QVERIFY(open("", fields));
        QCOMPARE(m_ui->table()->rowCount(), visible + hidden);
        QTEST(m_ui->table()->height(), "height");
        if (hidden)
            QCOMPARE(m_ui->table()->rowHeight(0), 0);
        QTEST(m_ui->table()->verticalScrollBar()->maximum() > 0, "scrolls");
    }

    void rows()
    {
        MessageBoxRecorder rec;
        // Nine fields, one per row kind: input box, X measure with bounds, auto default float,
        // locked coded list, locked bit field, counter, preserve with a list, text, and bounded
        // float.
        QVERIFY(open("", {"Label=a\nByteLength=1\nType=UBIN\nHasInputBox=1\nGetX=1\nAutoDefault=1\nFieldType=int",
                          "Label=b\nAddress=1\nByteLength=1\nType=UBIN\nGetX=1\nGetZ=1\nFieldType=int\nMin=-5.7\nMax=10.9",
                          "Label=c\nAddress=2\nByteLength=1\nType=UBIN\nDiv=1000\nAutoDefault=1\nFieldType=float",
                          "Label=d\nAddress=3\nByteLength=1\nType=UBIN\nList=\"1 - a;3 - b\"\nLocked=1",
                          "Label=e\nAddress=4\nByteLength=1\nType=UBIN\nBitField=1\nList=\"x;y\"\nLocked=1",
                          "Label=f\nAddress=5\nByteLength=4\nType=COUNTER",
                          "Label=g\nAddress=9\nByteLength=6\nType=PRESERVE\nList=\"1 - a\"",
                          "Label=h\nAddress=15\nByteLength=8\nType=CHAR\nFieldType=string",
                          "Label=i\nAddress=23\nByteLength=1\nType=UBIN\nDiv=1000\nFieldType=float\nMin=-1\nMax=1"}));
        // Row 0 has HasInputBox, GetX and AutoDefault yet shows I; row 1, with GetX and GetZ,
        // shows X; row 2, with AutoDefault alone, shows A.
        QCOMPARE(button(0), QString("I"));
        QCOMPARE(button(1), QString("X"));
        QCOMPARE(button(2), QString("A"));
        // The locked coded list spans the value and button columns and is disabled, while the
        // locked bit field stays enabled and only its label cell turns grey.
        QCOMPARE(m_ui->table()->columnSpan(3, 1), 2);
        QVERIFY(!ed(3)->isEnabled());
        QVERIFY(ed(4)->isEnabled());
        QCOMPARE(m_ui->table()->item(4, 0)->background().color(), QColor(157, 157, 157));
        // A counter row is read-only and starts empty, while its value is already WriteCounter +
        // 1.
        QVERIFY(le(5)->isReadOnly() && le(5)->text().isEmpty());
        QCOMPARE(m_ui->fieldList()[5].value, QVariant(1)); // no WriteCounter yet: 0 + 1
        // A PRESERVE field edited through a list still keeps the tag's bytes.
        QVERIFY(m_ui->preservesBytes());
        // A list on a PRESERVE field starts with no item chosen, since no tag has been read.
        QCOMPARE(qobject_cast<QComboBox *>(ed(6))->currentIndex(), -1);
        // A CHAR field's text is limited to its ByteLength, 8 here.
        QCOMPARE(le(7)->maxLength(), 8);

        int pos = 0;
        // One shared cursor position; a text counts only when the row's validator calls it
        // Acceptable, not Intermediate.
        auto accepts = [&](int row, QString text) { return le(row)->validator()->validate(text, pos) == QValidator::Acceptable; };
        QVERIFY(accepts(0, "-2147483648") && accepts(0, "99999"));    // int, 0/0: any int
        // Row 1 is int with Min -5.7 and Max 10.9, so -5 and 10 pass and 11 does not. Row 8 is
        // float within -1..1, so 0.5 passes while 2 and the exponent form 1e0 do not. Row 2,
        // without bounds, still accepts -1e5.
        QVERIFY(accepts(1, "-5") && accepts(1, "10") && !accepts(1, "11"));
        QVERIFY(accepts(2, "-1e5") && accepts(2, "12.125"));         // float, 0/0: any number
        QVERIFY(accepts(8, "0.5") && !accepts(8, "2") && !accepts(8, "1e0"));

        // findItem matches the code before " - ", so "3" finds "3 - b" at index 1; an empty text
        // in a list without codes gives index 0.
        QComboBox list;
        list.addItems({"1 - a", "3 - b"});
        QCOMPARE(m_ui->findItem("3", &list), 1);
        list.clear();
        list.addItems({"a", "b"});
        QCOMPARE(m_ui->findItem("", &list), 0);

        // A second opening builds the grid anew.
        QTableWidget *first = m_ui->table();
        // The QPointer turns null once the old editor is deleted, which is how a rebuilt grid is
        // told apart.
        QPointer<QWidget> oldEditor = ed(0);
        QVERIFY(open("", {"Label=z\nByteLength=1\nType=UBIN"}));
        // Either a new table or the old one rebuilt with a single row passes.
        QVERIFY(m_ui->table() != first || m_ui->table()->rowCount() == 1);
        QCOMPARE(m_ui->table()->rowCount(), 1);
        QVERIFY(oldEditor.isNull());
    }

    void requestFlags_data()
    {
        // Rows: tag type and size with the expected request and preserve flags. C at 1024 bytes
        // gives 0 and 0, C at 1023 gives 1 and 1, and M at 1024 gives a request flag of 1 with
        // preserve 0, so in these rows the preserve flag follows the size alone.
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("flag");
        QTest::addColumn<int>("preserve");
        QTest::newRow("C 1024") << "C" << 1024 << 0 << 0;
        QTest::newRow("C 1023") << "C" << 1023 << 1 << 1;
        QTest::newRow("M 1024") << "M" << 1024 << 1 << 0;
    }
    void requestFlags()
    {
        QFETCH(QString, type);
        QFETCH(int, size);
        QTEST(cBalluffUI::requestFlag(type, size), "flag");
        QTEST(cBalluffUI::preserveFlag(size), "preserve");
    }

    // Read, edit, write, read back, with the tag's raw copies and the counter.
    void readAndWrite()
    {
        MessageBoxRecorder rec;
        // A 32-byte tag with format id 5 and a stored write count of 4; the five fields cover
        // addresses 0 to 16.
        QVERIFY(open("TagSize=32\nformatId=5\nWriteCounter=4",
                     {"Label=id\nByteLength=1\nType=FORMATID\nFieldType=int",
                      "Label=len\nAddress=1\nByteLength=4\nType=SBIN\nDiv=1000\nFieldType=float",
                      "Label=name\nAddress=5\nByteLength=6\nType=CHAR\nFieldType=string",
                      "Label=n\nAddress=11\nByteLength=4\nType=COUNTER",
                      "Label=keep\nAddress=15\nByteLength=2\nType=PRESERVE"}));
        // Byte 0 is the format id 5. Then SBIN 000186A0 = 100000, which Div 1000 shows as 100.000.
        // Six CHAR bytes follow: T, the Latin-1 byte D8 shown as Ø, a space, 1, and two NULs that
        // are not shown. Then comes the counter 9 and the preserved "KP"; the rest is zero up to
        // 32 bytes.
        m_head->model.tag = QByteArray::fromHex("05000186A0") + QByteArray("T\xD8 1\0\0", 6) + QByteArray::fromHex("00000009") + "KP";
        m_head->model.tag.append(QByteArray(32 - m_head->model.tag.size(), '\0'));
        // A successful read raises no box and leaves the table showing.
        m_ui->form()->pbRead->click();
        QCOMPARE(rec.boxes().size(), 0);
        QCOMPARE(le(1)->text(), QString("100.000"));
        QCOMPARE(le(2)->text(), QString::fromUtf8("TØ 1"));
        QCOMPARE(le(3)->text(), QString("9"));
        // A read dumps the raw tag bytes to balluff/BalluffIn.bin.
        QCOMPARE(file("balluff/BalluffIn.bin"), m_head->model.tag);
        QVERIFY(m_ui->form()->qdBalluff->isVisible());

        // 12.5 at Div 1000 becomes 12500, checked below as 0x30d4.
        le(1)->setText("12.5");
        m_head->model.tag.replace(15, 2, "ZZ"); // the tag changed meanwhile: kept as it is now
        // Cleared so the log holds only this write's telegrams. The second one is the preserving
        // read, whose last character is the XOR of all before it: the six '0' characters cancel in
        // pairs, leaving 'L' ^ '3' ^ '2' ^ '1' ^ '1'.
        m_head->model.telegrams.clear();
        m_ui->form()->pbWrite->click();
        QCOMPARE(rec.boxes().size(), 1);
        QCOMPARE(rec.boxes().at(0).text, QString("Tag written with success"));
        // The preserving read comes first (flag 1 for 32 bytes).
        QCOMPARE(m_head->model.telegrams.value(1), QByteArray("L0000003211") + char('L' ^ '3' ^ '2' ^ '1' ^ '1'));
        // 0x30d4 = 12500 = 12.5 × 1000, as SBIN in four big-endian bytes.
        QCOMPARE(m_head->model.tag.mid(1, 4).toHex(), QByteArray("000030d4"));
        // The untouched text goes back byte for byte, including the D8 and the NULs.
        QCOMPARE(m_head->model.tag.mid(5, 6), QByteArray("T\xD8 1\0\0", 6));
        // The counter written is the stored count plus one, 4 + 1, not the 9 the tag held.
        QCOMPARE(m_head->model.tag.mid(11, 4).toHex(), QByteArray("00000005")); // the write count
        QCOMPARE(m_head->model.tag.mid(15, 2), QByteArray("ZZ"));
        // The raw copy of a write holds the bytes from address 0 through the last field, 15 + 2 =
        // 17, not the whole 32-byte tag.
        QCOMPARE(file("balluff/BalluffOut.bin"), m_head->model.tag.left(17));
        QCOMPARE(layoutKey("/SETTINGS/WriteCounter").toInt(), 5);
        QVERIFY(le(3)->text() == "9"); // the editor is left alone

        // A second write counts on from the stored value, giving 6 on the tag and in the layout:
        // one step per successful write.
        m_ui->form()->pbWrite->click();
        QCOMPARE(m_head->model.tag.mid(11, 4).toHex(), QByteArray("00000006"));
        QCOMPARE(layoutKey("/SETTINGS/WriteCounter").toInt(), 6);

        // A format id that differs: warned, the last field set to 0.
        m_head->model.tag[0] = 6;
        // Byte 0 is now 6 while the layout expects 5.
        m_ui->form()->pbRead->click();
        QCOMPARE(rec.boxes().last().title, QString("Invalid balluff format"));
        // After the mismatch warning, the last field (the PRESERVE one here) gets the value 0.
        QCOMPARE(m_ui->fieldList().last().value, QVariant(0));
        saveScreenshot(m_ui, "rfid-editor-small-layout");
    }

    // A write stores the counter and leaves every other byte of the layout,
    // its comments and texts with commas, as it was.
    void counterStored_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("storedAs");
        // "in place" changes only "= 4 ;" to "= 5 ;", keeping the spacing and the comment after
        // it. "added under its section" inserts WriteCounter=1 (0 + 1) right after the [SETTINGS]
        // header when the key is missing.
        QTest::newRow("in place") << QByteArray("WriteCounter = 4 ; by the editor") << QByteArray("= 4 ;")
                                  << QByteArray("= 5 ;");
        QTest::newRow("added under its section") << QByteArray() << QByteArray("[SETTINGS]\n")
                                                 << QByteArray("[SETTINGS]\nWriteCounter=1\n");
    }
    void counterStored()
    {
        QFETCH(QByteArray, settings);
        MessageBoxRecorder rec;
        // The comma in the label and the trailing comment line are bytes the write must leave as
        // they are.
        QVERIFY(open(settings + "\n; the tool's count", {"Label=n, count\nByteLength=4\nType=COUNTER"}));
        QByteArray expected = file("balluff/" + CurrentMachine.Balluff);
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, storedAs);
        // The expected file is the file before the write with only the counter text replaced.
        expected.replace(stored, storedAs);
        m_ui->form()->pbWrite->click();
        QCOMPARE(rec.boxes().size(), 1);
        QCOMPARE(file("balluff/" + CurrentMachine.Balluff), expected);
    }

    // A counter the disk refuses: the tag was written, which is said, and so
    // is that the count was not stored; the layout stays byte for byte.
    void counterRefused_data()
    {
        // StorageFault supplies the rows and their int "fault" column; StorageFault::None is the
        // row without a fault.
        StorageFault::addRows();
    }
    void counterRefused()
    {
        QFETCH(int, fault);
        // refused is true for every row but None.
        const bool refused = fault != StorageFault::None;
        MessageBoxRecorder rec;
        QVERIFY(open("WriteCounter=41 ; by the editor", {"Label=n, count\nByteLength=4\nType=COUNTER"}));
        // An absolute path, as StorageFault and leftovers() are given it.
        const QString path = QDir::current().absoluteFilePath("balluff/" + CurrentMachine.Balluff);
        const QByteArray start = file(path);
        {
            // The fault holds only inside this block, so the write runs under it and the checks
            // after it see a working disk.
            StorageFault disk(StorageFault::Kind(fault), path);
            QVERIFY(disk.holds());
            m_ui->form()->pbWrite->click();
        }
        // The counter, 41 + 1 = 42 = 0x2a, reaches the tag whatever the disk does.
        QCOMPARE(m_head->model.tag.left(4).toHex(), QByteArray("0000002a"));
        QCOMPARE(rec.boxes().size(), 1);
        QCOMPARE(rec.boxes().at(0).text, refused ? QString("Tag written, but the layout's write counter could not be stored")
                                                 : QString("Tag written with success"));
        // When refused, the layout is unchanged byte for byte; otherwise only "=41 ;" became "=42
        // ;", with the comment kept.
        QCOMPARE(file(path), refused ? start : QByteArray(start).replace("=41 ;", "=42 ;"));
        QCOMPARE(layoutKey("/SETTINGS/WriteCounter").toInt(), refused ? 41 : 42);
        // No temporary or backup files may remain beside the layout.
        QCOMPARE(StorageFault::leftovers(path), QStringList());
    }

    // A raw copy the disk refuses to replace is taken away (it would describe
    // an earlier write) or, when it cannot be, that is said.
    void staleRawCopy_data() { StorageFault::addRows(); }
    void staleRawCopy()
    {
        QFETCH(int, fault);
        MessageBoxRecorder rec;
        QVERIFY(open("", {"Label=n\nByteLength=4\nType=SBIN\nFieldType=int"}));
        const QString path = QDir::current().absoluteFilePath("balluff/BalluffOut.bin");
        // A stale raw copy, as an earlier write would have left.
        QVERIFY(m_dir.writeFile("balluff/BalluffOut.bin", "OLD"));
        // 7 becomes 00000007 on the tag.
        le(0)->setText("7");
        {
            StorageFault disk(StorageFault::Kind(fault), path);
            QVERIFY(disk.holds());
            m_ui->form()->pbWrite->click();
        }
        QCOMPARE(m_head->model.tag.left(4).toHex(), QByteArray("00000007"));
        // With no fault, the copy holds the four bytes written. Under ReadOnlyFolder, the copy can
        // be neither replaced nor removed, so it stays "OLD" and an extra box starting "Unable to
        // replace <path>" comes first. Under any other fault, the old copy is gone and file()
        // reads "(none)".
        const QByteArray kept = fault == StorageFault::None ? m_head->model.tag.left(4)
                                : fault == StorageFault::ReadOnlyFolder ? QByteArray("OLD")
                                                                        : QByteArray("(none)");
        QCOMPARE(file(path), kept);
        QCOMPARE(rec.boxes().size(), kept == "OLD" ? 2 : 1);
        QCOMPARE(rec.boxes().first().text.startsWith("Unable to replace " + path + "\n"), kept == "OLD");
    }

    void failures_data()
    {
        // Rows: NAK codes the fake head answers with in turn, a NAK for after the data block, the
        // expected panel text, and whether the write's raw copy was dumped. A NAK on the
        // preserving read ends with "Error Read error" before anything is dumped; a NAK after the
        // data ends with "Error Write error" after the dump.
        QTest::addColumn<QByteArray>("naks");
        QTest::addColumn<char>("afterData");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("dumped");
        QTest::newRow("preserving read fails") << QByteArray("2") << char(0) << "Error Read error" << false;
        QTest::newRow("write fails") << QByteArray() << '4' << "Error Write error" << true;
    }
    void failures()
    {
        QFETCH(QByteArray, naks);
        QFETCH(char, afterData);
        MessageBoxRecorder rec;
        // An 8-byte tag with a counter and a preserved pair, so the write starts with a preserving
        // read.
        QVERIFY(open("TagSize=8\nWriteCounter=2", {"Label=n\nByteLength=4\nType=COUNTER",
                                                   "Label=keep\nAddress=4\nByteLength=2\nType=PRESERVE"}));
        // Removed so that "dumped" reflects only this write.
        QFile::remove("balluff/BalluffOut.bin");
        for (char c : naks)
            m_head->model.nakCodes << c;
        m_head->model.nakAfterData = afterData;
        m_ui->form()->pbWrite->click();
        QTEST(m_ui->form()->lblMessage->text(), "message");
        QVERIFY(m_ui->form()->qdMessage->isVisible());
        // The fake head completes no write in either row.
        QCOMPARE(m_head->model.writes, 0);
        QTEST(QFile::exists("balluff/BalluffOut.bin"), "dumped");
        // The counter stays at 2: a failed write stores nothing.
        QCOMPARE(layoutKey("/SETTINGS/WriteCounter").toInt(), 2);
        // While the failure is shown the head is back at BC_IDLE; Abort sets BC_ERROR and returns
        // to the table, and the next Read brings it to BC_IDLE again.
        QCOMPARE(m_ui->head()->getState(), QBalluff::BC_IDLE);
        // Abort goes back to the table; the next read starts normally.
        m_ui->form()->pbAbort->click();
        QVERIFY(m_ui->form()->qdBalluff->isVisible());
        QCOMPARE(m_ui->head()->getState(), QBalluff::BC_ERROR);
        m_ui->form()->pbRead->click();
        QVERIFY(m_ui->form()->qdBalluff->isVisible());
        QCOMPARE(m_ui->head()->getState(), QBalluff::BC_IDLE);
    }

    // The head's cable pulled while it reads or writes: the operation ends
    // with the head's text for that, on the message panel as any failure.
    void headGone_data()
    {
        QTest::addColumn<bool>("write");
        QTest::newRow("during a read") << false;
        QTest::newRow("during a write") << true;
    }
    void headGone()
    {
        QFETCH(bool, write);
        MessageBoxRecorder rec;
        QVERIFY(open("TagSize=8", {"Label=n\nByteLength=4\nType=UBIN\nFieldType=int"}));
        // hangUpOn makes the fake head drop its line when that byte arrives, so the same trap
        // serves both rows.
        m_head->hangUpOn("\x02"); // the read start or the data block
        // Only ends a wait that the hang-up does not end.
        QTimer::singleShot(10000, m_ui->form()->pbAbort, &QPushButton::click);
        (write ? m_ui->form()->pbWrite : m_ui->form()->pbRead)->click();
        QCOMPARE(m_ui->form()->lblMessage->text(), QString("Error Cable break from R/W head or not connected"));
        QVERIFY(m_ui->form()->qdMessage->isVisible());
        // The head is no longer valid and no message box appears: the failure is shown on the
        // message panel only.
        QVERIFY(!m_head->isValid());
        QVERIFY(rec.boxes().isEmpty());
        saveScreenshot(m_ui, write ? "rfid-head-gone-write" : "rfid-head-gone-read");
        // Abort returns to the table even with the head gone.
        m_ui->form()->pbAbort->click();
        QVERIFY(m_ui->form()->qdBalluff->isVisible());
        // Still gone: the next read says so too.
        m_ui->form()->pbRead->click();
        QCOMPARE(m_ui->form()->lblMessage->text(), QString("Error Cable break from R/W head or not connected"));
    }

    // The head finds the tag by asking (no CTS line): the status line behind
    // the write's box says what the write found.
    void tagStatusAtWrite()
    {
        // No MessageBoxRecorder here: a handler is set directly so the status label can be read at
        // the moment the box opens.
        QVERIFY(open("TagSize=8", {"Label=n\nByteLength=4\nType=UBIN\nFieldType=int"}));
        QStringList seen;
        // Records each box's text together with the tag status label as it stands when the box
        // shows, and answers Ok.
        QMessageBoxKovra::setHandler([&](const QMessageBoxKovra::Box &box) {
            seen << box.text << m_ui->form()->lblTagMessage->text();
            return QMessageBox::Ok;
        });
        m_ui->form()->pbWrite->click();
        // The handler is cleared so the lambda, which captures locals, is never called after this
        // test.
        QMessageBoxKovra::setHandler({});
        QCOMPARE(seen, QStringList({"Tag written with success", "Tag present"}));
    }

    void emptyLayout()
    {
        MessageBoxRecorder rec;
        // open("", {}) writes TotFields=-1.
        QVERIFY(open("", {}));
        m_ui->form()->pbRead->click();
        QVERIFY(m_ui->form()->qdBalluff->isVisible());
        m_head->model.telegrams.clear();
        // A write with no fields shows one box and sends no telegram at all.
        m_ui->form()->pbWrite->click();
        QCOMPARE(rec.boxes().size(), 1);
        QVERIFY(m_head->model.telegrams.isEmpty());
    }

    void validation_data()
    {
        QTest::addColumn<bool>("force");
        // Rows: ForceConstraints, the answer to the confirmation, and the writes expected.
        // Unforced, No writes nothing and Yes writes once; forced, even Yes writes nothing.
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("writes");
        QTest::newRow("asked, No") << false << int(QMessageBox::No) << 0;
        QTest::newRow("asked, Yes writes") << false << int(QMessageBox::Yes) << 1;
        QTest::newRow("forced") << true << int(QMessageBox::Yes) << 0;
    }
    void validation()
    {
        QFETCH(bool, force);
        QFETCH(int, answer);
        MessageBoxRecorder rec;
        rec.answer(QMessageBox::StandardButton(answer));
        // Four fields that fail in turn: L's 12.5 is over Max 10; S has no text under a minimum
        // length of 1; K's item " - none" has an empty code; and R's AutoDefault replaces the
        // typed "OK" with its default "ab", which fails [A-Z]*.
        QVERIFY(open(force ? "ForceConstraints=true" : "",
                     {"Label=L\nByteLength=2\nType=UBIN\nDiv=10\nFieldType=float\nMax=10",
                      "Label=S\nAddress=2\nByteLength=4\nType=CHAR\nFieldType=string\nMin=1\nMax=10",
                      "Label=K\nAddress=6\nByteLength=1\nType=UBIN\nList=\"12 - twelve; - none\"",
                      "Label=R\nAddress=7\nByteLength=2\nType=CHAR\nRegExp=[A-Z]*\nAutoDefault=1\nDefaultValue=ab"}));
        le(0)->setText("12.5");
        qobject_cast<QComboBox *>(ed(2))->setCurrentIndex(1);
        le(3)->setText("OK");
        m_ui->form()->pbWrite->click();
        // One line per failing field, in field order; L shows with the machine's 3 decimals and
        // its bounds with six.
        const QString lines = "L 12.500 [0.000000,10.000000]\nS length 0 [min length 1,max lenght 10]\n"
                              "K value not in list\nR contains invalid chars [ab]";
        QCOMPARE(rec.boxes().first().text, "One ore more field(s) are out of bounds\n\n" + lines + "\n\n"
                                               + (force ? "Unable to continue" : "Confirm writing?"));
        QCOMPARE(le(3)->text(), QString("ab")); // AutoDefault reset
        // The failing row's label cell turns red.
        QCOMPARE(m_ui->table()->item(0, 0)->background().color(), QColor(Qt::red));
        QTEST(m_head->model.writes, "writes");
        // Choosing "12 - twelve" and validating stores the code "12" as a string value, without
        // writing.
        qobject_cast<QComboBox *>(ed(2))->setCurrentIndex(0);
        QString message;
        m_ui->validateData(message);
        QCOMPARE(m_ui->fieldList()[2].value, QVariant("12"));
    }

    // The red marks of a refused write follow the values: a field whose
    // value changes, on any road, loses its mark once it passes.
    void marksFollowValues_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("marked"); // after the road
        // Rows: the road a value change takes after a refused write, and which rows stay marked
        // afterwards.
        QTest::newRow("typed") << "typed" << "Kind Life Warn";
        QTest::newRow("defaults, X's fails") << "default" << "X";
        QTest::newRow("script, Life's 0 fails") << "script" << "Kind Life X";
        QTest::newRow("measure") << "measure" << "Kind Life Warn";
        QTest::newRow("read, X's 0 fails") << "read" << "X";
    }
    void marksFollowValues()
    {
        QFETCH(QString, road);
        MessageBoxRecorder rec;
        // A radius machine; on the "measure" road the X button takes the measure 20, inside X's
        // bounds.
        CurrentMachine.isRadius = true;
        m_measure.x = "20";
        // Kind is a coded list with default 3. Life is 1..100 with default 50 and a script that
        // sets Warn to Life / 10. Warn is SBIN at Div 10 within -5..5. X is GetX within 1..40 at
        // Div 100.
        QVERIFY(open("TagSize=5",
                     {"Label=Kind\nByteLength=1\nType=UBIN\nList=\"1 - turn;3 - drill\"\nDefaultValue=3",
                      "Label=Life\nAddress=1\nByteLength=1\nType=UBIN\nFieldType=int\nMin=1\nMax=100\nDefaultValue=50\n"
                      "Script=\"blfOut.push('2|' + Number(blfVal[1]) / 10); blfOut\"",
                      "Label=Warn\nAddress=2\nByteLength=1\nType=SBIN\nDiv=10\nFieldType=float\nMin=-5\nMax=5",
                      "Label=X\nAddress=3\nByteLength=2\nType=UBIN\nDiv=100\nFieldType=float\nGetX=1\nMin=1\nMax=40"}));
        // The bytes the "read" road reads: Kind 3, Life 0x32 = 50, Warn 0x0a = 10 shown as 1.0,
        // and X 0, under its Min of 1.
        m_head->model.tag = QByteArray::fromHex("03320a0000");
        // All four fail: no Kind is chosen, Life is 0 (its script puts 0 / 10 into Warn), Warn is
        // then typed as 9 (over Max 5), and X is still empty.
        qobject_cast<QComboBox *>(ed(0))->setCurrentIndex(-1);
        le(1)->setText("0");
        le(2)->setText("9");
        const auto marked = [this] { return markedRows(m_ui->table()); };
        m_ui->form()->pbWrite->click(); // refused: confirming it is answered No
        QCOMPARE(marked(), QString("Kind Life Warn X"));
        // typed: X 20 passes. default: Kind 3 and Life 50 (whose script gives Warn 5) pass, while
        // X has no default and stays marked. script: Life "00" is still 0 but reruns its script,
        // so Warn changes to 0 and passes. measure: X takes 20. read: every value changes, and X
        // reads 0 and fails.
        if (road == "typed") {
            le(3)->setText("20");
        } else if (road == "default") {
            rec.answer(QMessageBox::Yes);
            m_ui->form()->pbDefault->click();
        } else if (road == "script") {
            le(1)->setText("00");
        } else if (road == "measure") {
            qobject_cast<QPushButton *>(m_ui->table()->cellWidget(3, 2))->click();
        } else if (road == "read") {
            m_ui->form()->pbRead->click();
        }
        QTEST(marked(), "marked");
        // No road writes: the marks change only with the values.
        QCOMPARE(m_head->model.writes, 0);
    }

    // A value whose bytes would read back as another number never reaches
    // the tag, even when the operator would confirm the write.
    void valueBeyondBytes_data()
    {
        // Rows: field keys, the typed value, and the range named in the refusal, empty when the
        // value fits and must read back equal. UBIN 2 bytes at Div 1000 spans 0..65535 / 1000 =
        // [0,65.535], so 200 is refused and 65.535 fits. SBIN 4 bytes at Div -10 spans 2147483647
        // / -10 to -2147483648 / -10, i.e. [-214748364.7,214748364.8].
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("range"); // empty: written and read back
        QTest::newRow("UBIN 1 byte -1") << QByteArray("Type=UBIN\nByteLength=1") << "-1" << "1 byte(s) [0,255]";
        QTest::newRow("UBIN 2 bytes Div 1000 200") << QByteArray("Type=UBIN\nByteLength=2\nDiv=1000") << "200"
                                                   << "2 byte(s) [0,65.535]";
        QTest::newRow("UBIN 2 bytes Div 1000 65.535") << QByteArray("Type=UBIN\nByteLength=2\nDiv=1000") << "65.535" << "";
        QTest::newRow("UBIN 3 bytes Div 1000 9000") << QByteArray("Type=UBIN\nByteLength=3\nDiv=1000") << "9000"
                                                    << "3 byte(s) [-8388.608,8388.607]";
        QTest::newRow("UBIN 4 bytes 2147483648") << QByteArray("Type=UBIN\nByteLength=4") << "2147483648"
                                                 << "4 byte(s) [-2147483648,2147483647]";
        QTest::newRow("SBIN 1 byte 128") << QByteArray("Type=SBIN\nByteLength=1") << "128" << "1 byte(s) [-128,127]";
        QTest::newRow("SBIN 2 bytes -32769") << QByteArray("Type=SBIN\nByteLength=2") << "-32769" << "2 byte(s) [-32768,32767]";
        QTest::newRow("SBIN 3 bytes 8388608") << QByteArray("Type=SBIN\nByteLength=3") << "8388608"
                                              << "3 byte(s) [-8388608,8388607]";
        QTest::newRow("SBIN 4 bytes Div -10 214748364.9") << QByteArray("Type=SBIN\nByteLength=4\nDiv=-10") << "214748364.9"
                                                          << "4 byte(s) [-214748364.7,214748364.8]";
        QTest::newRow("MODSIGN 1 byte 200") << QByteArray("Type=MODSIGN\nByteLength=1") << "200" << "1 byte(s) [-127,127]";
        QTest::newRow("MODSIGN 1 byte -127") << QByteArray("Type=MODSIGN\nByteLength=1") << "-127" << "";
        QTest::newRow("UBCD 5 bytes 2147483648") << QByteArray("Type=UBCD\nByteLength=5") << "2147483648"
                                                 << "5 byte(s) [0,2147483647]";
        QTest::newRow("BCD 5 bytes 2147483648") << QByteArray("Type=BCD\nByteLength=5") << "2147483648"
                                                << "5 byte(s) [-999999999,2147483647]";
        QTest::newRow("FORMATNUM %08X -1") << QByteArray("Type=FORMATNUM\nByteLength=8\nFieldType=int\nFormatNum=%08X")
                                           << "-1" << "";
        QTest::newRow("IEEE 1e39") << QByteArray("Type=IEEE\nByteLength=4") << "1e39"
                                   << "4 byte(s) [-3.40282346639e+38,3.40282346639e+38]";
    }
    void valueBeyondBytes()
    {
        QFETCH(QByteArray, keys);
        QFETCH(QString, value);
        QFETCH(QString, range);
        MessageBoxRecorder rec;
        // Yes would confirm an out-of-bounds write; these values are refused anyway with "Unable
        // to continue".
        rec.answer(QMessageBox::Yes);
        QVERIFY(open("TagSize=8", {"Label=L\n" + keys}));
        // A known tag, so an unchanged tag proves nothing was written.
        m_head->model.tag = QByteArray::fromHex("1122334455667788");
        le(0)->setText(value);
        m_ui->form()->pbWrite->click();
        if (range.isEmpty()) {
            QCOMPARE(m_head->model.writes, 1);
            m_ui->form()->pbRead->click();
            // A fitting value is written once and reads back as the same number, e.g. -1 through
            // FORMATNUM %08X.
            QCOMPARE(m_ui->fieldList()[0].value.toDouble(), value.toDouble());
            return;
        }
        QCOMPARE(rec.boxes().size(), 1);
        QCOMPARE(rec.boxes().at(0).text, "One ore more field(s) are out of bounds\n\nL " + value + " does not fit " + range
                                             + "\n\nUnable to continue");
        // Refused before any telegram, even the preserving read.
        QVERIFY(m_head->model.telegrams.isEmpty());
        QCOMPARE(m_head->model.tag.toHex(), QByteArray("1122334455667788"));
    }

    // A measure out of bounds is questioned only when both bounds are set.
    void measures_data()
    {
        // Rows: diaMpy, bounds, the text shown after the X button, and the question asked (empty
        // when none). On this diameter machine, a measure of 40 shows 20.000 with diaMpy 1 and
        // 40.000 with 2. Min 0 with Max 30 asks nothing, though 40 is over 30. Min 10 with Max 30
        // asks, and No leaves the editor empty.
        QTest::addColumn<int>("diaMpy");
        QTest::addColumn<QByteArray>("bounds");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("question"); // answered No
        QTest::newRow("radius of a diameter") << 1 << QByteArray() << "20.000" << "";
        QTest::newRow("diameter kept") << 2 << QByteArray() << "40.000" << "";
        QTest::newRow("Min 0 is no question") << 2 << QByteArray("Min=0\nMax=30") << "40.000" << "";
        QTest::newRow("10..30 asked") << 2 << QByteArray("Min=10\nMax=30") << ""
                                      << "X Data out of bounds [10,30]\nOverwrite?";
    }
    void measures()
    {
        MessageBoxRecorder rec;
        rec.answer(QMessageBox::No);
        // A diameter machine that does not store radii.
        CurrentMachine.isRadius = false;
        CurrentMachine.isRadiusStored = false;
        m_measure.x = "40";
        QFETCH(int, diaMpy);
        QFETCH(QByteArray, bounds);
        QVERIFY(open("", {"Label=X\nByteLength=4\nType=SBIN\nFieldType=float\nGetX=1\ndiaMpy=" + QByteArray::number(diaMpy)
                          + "\n" + bounds}));
        qobject_cast<QPushButton *>(m_ui->table()->cellWidget(0, 2))->click();
        QTEST(le(0)->text(), "shown");
        QTEST(rec.boxes().isEmpty() ? QString() : rec.boxes().first().text, "question");
    }

    // A measure shows what the tag reads back: an "int" field in its Format,
    // truncated as the DNC panel shows it; a float field with no more
    // decimals than its bytes give back.
    void measureRoundTrip_data()
    {
        // Rows: keys, the measured string and the trip. An int field truncates 200.7 to 200 =
        // 0xc8, shown as "C8" under %X and "310" under %o. A float field keeps only the decimals
        // its bytes hold, so 0.406 at UBCD Div 100 becomes 0.41, stored as the digits 0041 and
        // shown as 0.410. SBIN without Div rounds 40.7 to 41 = 0x29.
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<QString>("measured");
        QTest::addColumn<QString>("trip"); // shown | tag (hex) | shown after reading it
        const QByteArray intField = "Type=UBIN\nFieldType=int\nFormat=";
        QTest::newRow("int %X") << intField + "%X" << "200.7" << "C8 | 00c8 | C8";
        QTest::newRow("int %o") << intField + "%o" << "200.7" << "310 | 00c8 | 310";
        QTest::newRow("int, no Format") << intField << "200.7" << "200 | 00c8 | 200";
        const QByteArray floatField = "FieldType=float\nType=";
        QTest::newRow("float UBCD Div 100") << floatField + "UBCD\nDiv=100" << "0.406" << "0.410 | 0041 | 0.410";
        QTest::newRow("float UBIN Div 1000") << floatField + "UBIN\nDiv=1000" << "0.406" << "0.406 | 0196 | 0.406";
        QTest::newRow("float SBIN, no Div") << floatField + "SBIN" << "40.7" << "41.000 | 0029 | 41.000";
    }
    void measureRoundTrip()
    {
        QFETCH(QByteArray, keys);
        QFETCH(QString, measured);
        MessageBoxRecorder rec;
        CurrentMachine.isRadius = true;
        m_measure.x = measured;
        QVERIFY(open("TagSize=3", {"Label=L\nByteLength=2\nGetX=1\n" + keys,
                                   "Label=M\nAddress=2\nByteLength=1\nType=UBIN"}));
        // The third byte is M's 5, which the write must keep.
        m_head->model.tag = QByteArray::fromHex("000005");
        qobject_cast<QPushButton *>(m_ui->table()->cellWidget(0, 2))->click();
        QStringList trip{le(0)->text()};
        m_ui->form()->pbWrite->click();
        QCOMPARE(rec.boxes().size(), 1);
        QCOMPARE(rec.boxes().first().text, QString("Tag written with success"));
        // Only L's two bytes.
        trip << m_head->model.tag.left(2).toHex();
        // Cleared so that the read alone refills the editor.
        le(0)->clear();
        m_ui->form()->pbRead->click();
        trip << le(0)->text();
        QTEST(trip.join(" | "), "trip");
    }

    // The row's "I" box on a touch screen: its field, the keys and its OK are
    // touched through the window system, as the screen delivers them.
    void inputBoxTouched_data()
    {
        // Rows: FieldType with any extra keys, the object names of the panel keys, and the text
        // shown; "float field" at Div 10 types 12.5 and shows 12.500, while "int field" types 73.
        QTest::addColumn<QByteArray>("fieldType");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("shown");
        // Div 10: the byte keeps the decimal typed.
        QTest::newRow("float field") << QByteArray("float\nDiv=10")
                                     << QStringList{"panelButton_1", "panelButton_2", "panelButton_dot", "panelButton_5"}
                                     << "12.500";
        QTest::newRow("int field") << QByteArray("int") << QStringList{"panelButton_7", "panelButton_3"} << "73";
    }
    void inputBoxTouched()
    {
        QFETCH(QByteArray, fieldType);
        QFETCH(QStringList, keys);
        MessageBoxRecorder rec;
        // The box and panel need more room; the guard restores 375x630 even when a QVERIFY returns
        // early.
        m_host.resize(1024, 768);
        const auto restore = qScopeGuard([this] { m_host.resize(375, 630); });
        QVERIFY(open("", {"Label=a\nByteLength=1\nType=UBIN\nHasInputBox=1\nMin=1\nMax=200\nFieldType=" + fieldType}));
        // The panel context is installed on the host, and the panel's transient parent is kept so
        // its return can be checked.
        std::unique_ptr<MyInputPanelContext> ctx(new MyInputPanelContext(&m_host));
        ctx->install();
        QPointer<MyInputPanel> panel = ctx->panel();
        QWindow *homeParent = panel->windowHandle()->transientParent();
        // No reqInputBox may be emitted while the value box itself is being typed into.
        QSignalSpy req(ctx.get(), &MyInputPanelContext::reqInputBox);

        // Runs when a modal opens, and returns false to leave other modals alone. Whatever modal
        // is still open after the touches is closed, so a failed check inside does not leave the
        // test stuck in the box's event loop.
        WhenModalOpens touch([&](QWidget *box) {
            if (!qobject_cast<QInputDialog *>(box))
                return false;
            touchValueBox(panel, keys);
            if (QWidget *open = QApplication::activeModalWidget())
                open->close();
            return true;
        });
        tapThroughWindow(m_ui->table()->cellWidget(0, 2));
        // done() tells whether the callback ran at all.
        QVERIFY(touch.done());
        QVERIFY(!QApplication::activeModalWidget());
        // A QVERIFY in touchValueBox only returns from that function, so a failure there is caught
        // here, before checks that would read a wrong state.
        if (QTest::currentTestFailed())
            return;
        QTEST(le(0)->text(), "shown");
        QCOMPARE(req.size(), 0);
        // Closed with the box and the editor's window's panel again.
        QVERIFY(panel);
        // The panel is hidden again at 0x0, and its transient parent is the editor window's once
        // more.
        QCOMPARE(panel->size(), QSize(0, 0));
        QCOMPARE(panel->windowHandle()->transientParent(), homeParent);
    }
    // The row's "I" box of an "int" field takes and shows its number in the
    // Format's base, within the bounds the editor takes; what it gives goes
    // to the editor in the Format's text and to the tag as that number.
    void inputBoxInFormatBase_data()
    {
        // Rows: Format and the trip. Min 16 and Max 255 show as [10,FF] under %X. The read 0x1a
        // starts the spin box as "1a" or 26. Choosing 200 gives C8 or 200 in the editor, and 00c8
        // on the tag either way.
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("trip"); // label | start | shown | box | tag (hex)
        QTest::newRow("%X") << QByteArray("%X") << "L [10,FF] | 1a | C8 | Tag written with success | 00c8";
        QTest::newRow("no Format") << QByteArray() << "L [16,255] | 26 | 200 | Tag written with success | 00c8";
    }
    void inputBoxInFormatBase()
    {
        QFETCH(QByteArray, format);
        MessageBoxRecorder rec;
        QVERIFY(open("TagSize=3", {"Label=L\nByteLength=2\nType=UBIN\nFieldType=int\nMin=16\nMax=255\nHasInputBox=1\nFormat="
                                       + format,
                                   "Label=M\nAddress=2\nByteLength=1\nType=UBIN"}));
        // L holds 0x001a = 26, and M holds 5.
        m_head->model.tag = QByteArray::fromHex("001a05");
        m_ui->form()->pbRead->click();
        QStringList trip;
        WhenModalOpens answer([&](QWidget *w) {
            auto *box = qobject_cast<QInputDialog *>(w);
            if (!box)
                return false;
            // A QSpinBox is present only in int mode, so a double box would record "(no spin
            // box)".
            auto *spin = box->findChild<QSpinBox *>();
            trip << box->labelText() << (spin ? spin->text() : QString("(no spin box)"));
            // The operator's choice is 200 in decimal, whatever the Format.
            box->setIntValue(200);
            box->accept();
            return true;
        });
        qobject_cast<QPushButton *>(m_ui->table()->cellWidget(0, 2))->click();
        QVERIFY(answer.done());
        trip << le(0)->text();
        m_ui->form()->pbWrite->click();
        trip << (rec.boxes().isEmpty() ? QString() : rec.boxes().first().text) << m_head->model.tag.left(2).toHex();
        QTEST(trip.join(" | "), "trip");
    }
    // The row's "I" box of a "float" field starts from the value the editor
    // shows, read through its Format; OK with nothing changed writes the
    // bytes read, a value chosen goes to the editor through the Format.
    void floatInputBox_data()
    {
        // Rows: keys, the field's four bytes, the value chosen in the box, and the trip. 00bc614e
        // = 12345678 at Div 10000 shows 1234.568, and OK unchanged writes 00bc614e again, not
        // 12345680. 000004d3 = 1235 at Div 100 shows "12.35 mm" with the box at 12.35; choosing
        // 2.5 gives 250 = 0xfa and "2.50 mm".
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<QByteArray>("bytes"); // hex, the field's bytes read
        QTest::addColumn<double>("chosen");    // 0: OK unchanged
        QTest::addColumn<QString>("trip");     // shown | box's start | shown after OK | tag (hex) after a write
        QTest::newRow("Div 10000, OK unchanged") << QByteArray("ByteLength=4\nType=SBIN\nDiv=10000") << QByteArray("00bc614e")
                                                 << 0.0 << "1234.568 | 1234.568 | 1234.568 | 00bc614e";
        QTest::newRow("%.2f mm, OK unchanged") << QByteArray("ByteLength=4\nType=UBIN\nDiv=100\nFormat=%.2f mm")
                                               << QByteArray("000004d3") << 0.0
                                               << "12.35 mm | 12.35 | 12.35 mm | 000004d3";
        QTest::newRow("%.2f mm, 2.5 chosen") << QByteArray("ByteLength=4\nType=UBIN\nDiv=100\nFormat=%.2f mm")
                                             << QByteArray("000004d3") << 2.5 << "12.35 mm | 12.35 | 2.50 mm | 000000fa";
    }
    void floatInputBox()
    {
        QFETCH(QByteArray, keys);
        QFETCH(QByteArray, bytes);
        QFETCH(double, chosen);
        MessageBoxRecorder rec;
        QVERIFY(open("TagSize=5", {"Label=L\nFieldType=float\nHasInputBox=1\n" + keys,
                                   "Label=M\nAddress=4\nByteLength=1\nType=UBIN"}));
        // Four field bytes, then M's 5 at address 4.
        m_head->model.tag = QByteArray::fromHex(bytes) + '\x05';
        m_ui->form()->pbRead->click();
        QStringList trip{le(0)->text()};
        WhenModalOpens answer([&](QWidget *w) {
            auto *box = qobject_cast<QInputDialog *>(w);
            if (!box)
                return false;
            auto *spin = box->findChild<QDoubleSpinBox *>();
            trip << (spin ? spin->text() : QString("(no spin box)"));
            // 0 in the data means OK with the start value left as it is.
            if (chosen != 0)
                box->setDoubleValue(chosen);
            box->accept();
            return true;
        });
        qobject_cast<QPushButton *>(m_ui->table()->cellWidget(0, 2))->click();
        QVERIFY(answer.done());
        trip << le(0)->text();
        m_ui->form()->pbWrite->click();
        QCOMPARE(rec.boxes().size(), 1);
        QCOMPARE(rec.boxes().first().text, QString("Tag written with success"));
        trip << m_head->model.tag.left(4).toHex();
        QTEST(trip.join(" | "), "trip");
    }

    void defaultsAndScripts()
    {
        MessageBoxRecorder rec;
        rec.answer(QMessageBox::Yes);
        // ScriptFunctions defines twice() for every field's script. a's script sets b to twice a,
        // and b's sets c to b + 1 and also pushes "9|x". mm and inch convert into each other by
        // 25.4.
        QVERIFY(open("ScriptFunctions=\"function twice(v) { return 2 * Number(v); }\"",
                     {"Label=a\nByteLength=1\nType=UBIN\nDefaultValue=3\nScript=\"blfOut.push('1|' + twice(blfVal[0])); blfOut\"",
                      "Label=b\nAddress=1\nByteLength=1\nType=UBIN\nScript=\"blfOut.push('2|' + (Number(blfVal[1]) + 1)); blfOut.push('9|x'); blfOut\"",
                      "Label=c\nAddress=2\nByteLength=1\nType=UBIN",
                      "Label=p\nAddress=3\nByteLength=4\nType=PRESERVE",
                      "Label=bits\nAddress=7\nByteLength=1\nType=UBIN\nBitField=1\nList=\"x;y;z\"\nDefaultValue=5",
                      "Label=mm\nAddress=8\nByteLength=1\nType=UBIN\nFieldType=float\n"
                      "Script=\"blfOut.push('6|' + Number(blfVal[5]) / 25.4); blfOut\"",
                      "Label=inch\nAddress=9\nByteLength=1\nType=UBIN\nFieldType=float\n"
                      "Script=\"blfOut.push('5|' + Number(blfVal[6]) * 25.4); blfOut\""}));
        // Emptying p's editor shows that Default refills it with "PRESERVED 4 byte(s)".
        le(3)->setText("");
        m_ui->form()->pbDefault->click();
        QCOMPARE(le(0)->text(), QString("3"));
        QCOMPARE(le(3)->text(), QString("PRESERVED 4 byte(s)"));
        // The default 5, binary 101, checks items x and z.
        QCOMPARE(qobject_cast<CheckBoxList *>(ed(4))->getValue(), 5);
        // a's script sets b, whose own script sets c: both editors show it.
        le(0)->setText("4");
        // a = 4 gives b = 8 through twice(), which runs b's script and gives c = 9.
        QCOMPARE(le(1)->text(), QString("8"));
        QCOMPARE(le(2)->text(), QString("9"));
        // Two fields that set each other: one nested run, whose output still
        // reaches the first field's value and editor.
        rec.clear();
        le(5)->setText("10");
        // 10 mm is 0.3937 inch, shown as 0.394. inch's script then sets mm from that 0.394: 0.394
        // × 25.4 = 10.0076, shown as 10.008 and held as 10.0076. No box comes from the nested run.
        QCOMPARE(le(6)->text(), QString("0.394"));
        QCOMPARE(le(5)->text(), QString("10.008"));
        QVERIFY(m_ui->fieldList()[5].value.toString().startsWith("10.007"));
        QVERIFY(rec.boxes().isEmpty());
    }

    // The tag's bytes read, shown and written back untouched stay as they
    // were, whatever the display pattern and however few decimals it shows;
    // a text the operator changed is what is written.
    void displayFormats_data()
    {
        // Rows: keys, the field's bytes, the text a read shows, the count of stderr lines while
        // loading, the text typed after the read, and the bytes written.
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<QByteArray>("bytes"); // hex, on the tag from address 0
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("errorLines");
        QTest::addColumn<QString>("typed"); // empty: left as shown
        QTest::addColumn<QByteArray>("written");
        const QByteArray ubin1("ByteLength=1\nType=UBIN\n");
        // A Format that does not suit the field (%.1f on int, %d%d, %.3Lf) writes one stderr line
        // and still loads without a config error; %.2lf writes none.
        QTest::newRow("float %.2lf") << ubin1 + "FieldType=float\nFormat=%.2lf" << QByteArray("2a") << "42.00" << 0 << ""
                                     << QByteArray("2a");
        QTest::newRow("int %.1f") << ubin1 + "FieldType=int\nFormat=%.1f" << QByteArray("2a") << "42" << 1 << ""
                                  << QByteArray("2a");
        QTest::newRow("int %d%d") << ubin1 + "FieldType=int\nFormat=%d%d" << QByteArray("2a") << "42" << 1 << ""
                                  << QByteArray("2a");
        QTest::newRow("float %.3Lf") << ubin1 + "FieldType=float\nFormat=%.3Lf" << QByteArray("2a") << "42.000" << 1 << ""
                                     << QByteArray("2a");
        // 0x0001e240 = 123456 at Div 10000 is 12.3456, shown as 12.346 with the machine's 3
        // decimals and still written back as 0001e240.
        QTest::newRow("float Div 10000, machine decimals")
            << QByteArray("ByteLength=4\nType=SBIN\nDiv=10000\nFieldType=float") << QByteArray("0001e240") << "12.346" << 0
            << "" << QByteArray("0001e240");
        // 0x04d2 = 1234 at Div 1000 shows 1.2 under %.1f, yet 04d2 is written back.
        QTest::newRow("float Div 1000 %.1f") << QByteArray("ByteLength=2\nType=UBIN\nDiv=1000\nFieldType=float\nFormat=%.1f")
                                             << QByteArray("04d2") << "1.2" << 0 << "" << QByteArray("04d2");
        // 0x01000001 = 16777217 shows as 16777216.000 and still goes back as 01000001.
        QTest::newRow("float 16777217, beyond single precision")
            << QByteArray("ByteLength=4\nType=SBIN\nFieldType=float") << QByteArray("01000001") << "16777216.000" << 0 << ""
            << QByteArray("01000001");
        // 0x01a9 = 425 at Div 10 is 42.5, shown as 42 in an int field inside 1..50, and written
        // back unchanged.
        QTest::newRow("int Div 10 within limits") << QByteArray("ByteLength=2\nType=UBIN\nDiv=10\nFieldType=int\nMin=1\nMax=50")
                                                  << QByteArray("01a9") << "42" << 0 << "" << QByteArray("01a9");
        // Typing 1 runs L's own script, which sets L to 12.3456; it shows 12.346, and the tag gets
        // 123460 = 0x0001e244, the shown number.
        QTest::newRow("float Div 10000, a script's output")
            << QByteArray("ByteLength=4\nType=SBIN\nDiv=10000\nFieldType=float\nScript=\"blfOut.push('0|12.3456'); blfOut\"")
            << QByteArray("00000000") << "0.000" << 0 << "1" << QByteArray("0001e244");
        // 2.5 typed at Div 1000 is 2500 = 0x09c4.
        QTest::newRow("float Div 1000 %.1f typed") << QByteArray("ByteLength=2\nType=UBIN\nDiv=1000\nFieldType=float\nFormat=%.1f")
                                                   << QByteArray("04d2") << "1.2" << 0 << "2.5" << QByteArray("09c4");
    }
    void displayFormats()
    {
        QFETCH(QByteArray, keys);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, typed);
        QFETCH(QByteArray, written);
        MessageBoxRecorder rec;
        StderrCapture err;
        QVERIFY(open("TagSize=5", {"Label=L\n" + keys, "Label=M\nAddress=4\nByteLength=1\nType=UBIN"}));
        // A Format that does not suit the field is not a config error.
        QVERIFY(!m_ui->hasConfigError());
        // err has gathered every stderr line written during open().
        QTEST(int(err.text().count('\n')), "errorLines");
        // The bytes are padded with zeros to L's four addresses, followed by M's 5 at address 4.
        m_head->model.tag = QByteArray::fromHex(bytes).leftJustified(4, '\0') + '\x05';
        m_ui->form()->pbRead->click();
        QTEST(le(0)->text(), "shown");
        if (!typed.isEmpty())
            le(0)->setText(typed);
        m_ui->form()->pbWrite->click();
        QCOMPARE(m_head->model.writes, 1);
        // written, padded to eight hex digits, followed by M's 05 unchanged.
        QCOMPARE(m_head->model.tag.toHex(), QByteArray(written + QByteArray(8 - written.size(), '0') + "05"));
        QCOMPARE(rec.boxes().size(), 1); // the success box alone
    }

    // A "float" field takes no more decimals than its bytes give back and
    // its Format shows: what is typed is what the tag holds after a write.
    void decimalsHeld_data()
    {
        // Rows: keys, the keystrokes and the trip. UBCD at Div 100 refuses a third decimal, so
        // 0.405 becomes 0.40, the digits 0040, read back as 0.400. UBIN Div 10 under %.2f keeps
        // one decimal: 1.25 becomes 1.2 = 12 = 0x0c. Div 1 takes no decimals, leaving "12.".
        // FORMATNUM %5.1f keeps one as the text " 12.3". SBIN Div 1000 keeps 1.234 = 0x04d2.
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("trip"); // shown | tag (hex) | shown after reading it
        QTest::newRow("UBCD 2 bytes Div 100, 0.405") << QByteArray("ByteLength=2\nType=UBCD\nDiv=100") << "0.405"
                                                     << "0.40 | 004000 | 0.400";
        QTest::newRow("UBIN Div 10 under %.2f, 1.25") << QByteArray("ByteLength=2\nType=UBIN\nDiv=10\nFormat=%.2f")
                                                      << "1.25" << "1.2 | 000c00 | 1.20";
        QTest::newRow("UBIN Div 1, 12.5") << QByteArray("ByteLength=1\nType=UBIN") << "12.5" << "12. | 0c0000 | 12.000";
        QTest::newRow("FORMATNUM %5.1f, 12.34") << QByteArray("ByteLength=5\nType=FORMATNUM\nFormatNum=%5.1f") << "12.34"
                                               << "12.3 | 2031322e33 | 12.300";
        QTest::newRow("SBIN Div 1000 keeps 1.234") << QByteArray("ByteLength=4\nType=SBIN\nDiv=1000") << "1.234"
                                                   << "1.234 | 000004d2 | 1.234";
    }
    void decimalsHeld()
    {
        QFETCH(QByteArray, keys);
        QFETCH(QString, typed);
        MessageBoxRecorder rec;
        QVERIFY(open("TagSize=8", {"Label=L\nFieldType=float\n" + keys, "Label=M\nAddress=7\nByteLength=1\nType=UBIN"}));
        m_head->model.tag = QByteArray(8, '\0');
        // Typed key by key so the validator filters each keystroke, which setText would not do.
        le(0)->setFocus();
        QTest::keyClicks(le(0), typed);
        QStringList trip{le(0)->text()};
        m_ui->form()->pbWrite->click();
        QCOMPARE(rec.boxes().size(), 1);
        QCOMPARE(rec.boxes().first().text, QString("Tag written with success"));
        const int length = m_ui->fieldList().first().ByteLength;
        // At least three bytes, so one- and two-byte fields also show the zero bytes after them.
        trip << m_head->model.tag.left(qMax(length, 3)).toHex();
        le(0)->clear();
        m_ui->form()->pbRead->click();
        trip << le(0)->text();
        QTEST(trip.join(" | "), "trip");
    }

    // A number text another writer put on the tag, read and written back
    // untouched while another field changes, keeps its bytes.
    void foreignTextRewritten_data()
    {
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<QByteArray>("text"); // on the tag from address 0, as the other writer printed it
        QTest::addColumn<QString>("trip");    // shown | box | L's bytes after the write
        // Rows: FORMATNUM keys, the text another writer printed on the tag, and the trip; both
        // texts fill their field's width exactly, 10 and 9 characters.
        QTest::newRow("%10.2f 1234567.89") << QByteArray("ByteLength=10\nFormatNum=%10.2f\nFormat=%.2f") << QByteArray("1234567.89")
                                          << "1234567.89 | Tag written with success | 1234567.89";
        QTest::newRow("%9.3f 99999.999") << QByteArray("ByteLength=9\nFormatNum=%9.3f\nFormat=%.3f") << QByteArray("99999.999")
                                        << "99999.999 | Tag written with success | 99999.999";
    }
    void foreignTextRewritten()
    {
        QFETCH(QByteArray, keys);
        QFETCH(QByteArray, text);
        MessageBoxRecorder rec;
        QVERIFY(open("TagSize=11", {"Label=L\nType=FORMATNUM\nFieldType=float\n" + keys,
                                    "Label=M\nAddress=10\nByteLength=1\nType=UBIN"}));
        // The text is padded with NULs to L's ten addresses, then M's 5 follows.
        m_head->model.tag = text.leftJustified(10, '\0') + '\x05';
        m_ui->form()->pbRead->click();
        QStringList trip{le(0)->text()};
        // Only M changes, to 6, so L goes back as it was read.
        le(1)->setText("6");
        m_ui->form()->pbWrite->click();
        trip << (rec.boxes().isEmpty() ? QString() : rec.boxes().first().text)
             << QString::fromLatin1(m_head->model.tag.left(text.size()));
        QTEST(trip.join(" | "), "trip");
        // M's byte after the write is 6.
        QCOMPARE(m_head->model.tag.at(10), '\x06');
    }

    // Only a field left as the tag read showed it keeps the value read; a
    // script's value or a text the operator typed (even the one shown) goes
    // to the checks and the tag as the editor shows it.
    void shownIsWritten_data()
    {
        // Rows: settings, L's keys, L's bytes, the script's output for L, the text typed into L,
        // what L shows, the first box and the tag afterwards. An int field shows a script's 3.6 as
        // 3 and writes 03. In a forced -5..3 field, 7.5 shows 7 and is refused, leaving
        // 0000000005. Typing 1.2 over bytes holding 1.234, or a script giving 1.2, writes 1200 =
        // 0x04b0. T's byte is 01 after its script ran, otherwise 05.
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<QByteArray>("bytes"); // hex, the field's bytes on the tag
        QTest::addColumn<QString>("script"); // the trigger field's output for L
        QTest::addColumn<QString>("typed"); // typed into L after clearing it
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QByteArray>("tag"); // hex, the whole tag afterwards
        const QByteArray intField("ByteLength=1\nType=SBIN\nFieldType=int\n");
        const QByteArray oneDecimal("ByteLength=2\nType=UBIN\nDiv=1000\nFieldType=float\nFormat=%.1f");
        const QString written("Tag written with success");
        QTest::newRow("int, script 3.6") << QByteArray() << intField << QByteArray("00") << "3.6" << "" << "3" << written
                                         << QByteArray("0300000001");
        QTest::newRow("int, script 42.7") << QByteArray() << intField << QByteArray("00") << "42.7" << "" << "42" << written
                                          << QByteArray("2a00000001");
        QTest::newRow("int -5..3 forced, script 7.5")
            << QByteArray("ForceConstraints=true") << intField + "Min=-5\nMax=3" << QByteArray("00") << "7.5" << "" << "7"
            << "One ore more field(s) are out of bounds\n\nL 7 [-5,3]\n\nUnable to continue" << QByteArray("0000000005");
        QTest::newRow("int 1..50, script 42.7") << QByteArray() << intField + "Min=1\nMax=50" << QByteArray("01") << "42.7"
                                                << "" << "42" << written << QByteArray("2a00000001");
        QTest::newRow("%.1f holding 1.234, 1.2 typed") << QByteArray() << oneDecimal << QByteArray("04d2") << "" << "1.2"
                                                      << "1.2" << written << QByteArray("04b0000005");
        QTest::newRow("%.1f holding 1.234, script 1.2") << QByteArray() << oneDecimal << QByteArray("04d2") << "1.2" << ""
                                                       << "1.2" << written << QByteArray("04b0000001");
    }
    void shownIsWritten()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, keys);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, script);
        QFETCH(QString, typed);
        MessageBoxRecorder rec;
        rec.answer(QMessageBox::Yes);
        // T's script sets field 0 to the row's text; the string is empty when the row types into L
        // instead.
        const QByteArray trigger = script.isEmpty() ? QByteArray() : "\nScript=\"blfOut.push('0|" + script.toLatin1() + "'); blfOut\"";
        QVERIFY(open("TagSize=5\n" + settings, {"Label=L\n" + keys, "Label=T\nAddress=4\nByteLength=1\nType=UBIN" + trigger}));
        m_head->model.tag = QByteArray::fromHex(bytes).leftJustified(4, '\0') + '\x05';
        m_ui->form()->pbRead->click();
        // Typing 1 into T runs its script and sets T's own byte to 1.
        if (!script.isEmpty())
            le(1)->setText("1");
        if (!typed.isEmpty()) {
            // Cleared with select-all and Backspace, then typed key by key, so even a text equal
            // to the shown one arrives as typed.
            le(0)->selectAll();
            QTest::keyClick(le(0), Qt::Key_Backspace);
            QTest::keyClicks(le(0), typed);
        }
        QTEST(le(0)->text(), "shown");
        m_ui->form()->pbWrite->click();
        QVERIFY(!rec.boxes().isEmpty());
        QTEST(rec.boxes().first().text, "box");
        QTEST(m_head->model.tag.toHex(), "tag");
    }

    // A bit field keeps the bits its list does not name: drawing the editor
    // changes nothing, toggling an item changes its bit alone, and the
    // write sends the value whole.
    void bitFieldKeepsUnnamedBits_data()
    {
        // Rows: the field's bytes read, the item toggled, and the bytes written. With items x, y,
        // z on bits 0 to 2, 0x0d = 1101 keeps its bit 3, and setting y gives 1111 = 0x0f. 0x08
        // with x set gives 0x09. DefaultValue 2147483656 = 0x80000008 needs four bytes and sets
        // bits 31 and 3, neither of them named.
        QTest::addColumn<QByteArray>("read");  // hex, the field's byte on the tag
        QTest::addColumn<int>("toggled");       // item toggled; -1: none; -2: the defaults (2147483656)
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("13 drawn") << QByteArray("0d") << -1 << QByteArray("0d");
        QTest::newRow("8 drawn") << QByteArray("08") << -1 << QByteArray("08");
        QTest::newRow("13, y set") << QByteArray("0d") << 1 << QByteArray("0f");
        QTest::newRow("8, x set") << QByteArray("08") << 0 << QByteArray("09");
        QTest::newRow("default with the top bit") << QByteArray("00000000") << -2 << QByteArray("80000008");
    }
    void bitFieldKeepsUnnamedBits()
    {
        QFETCH(QByteArray, read);
        QFETCH(int, toggled);
        MessageBoxRecorder rec;
        // One byte per two hex digits: "0d" makes a 1-byte field and tag, "00000000" a 4-byte one.
        const QByteArray n = QByteArray::number(read.size() / 2);
        QVERIFY(open("TagSize=" + n, {"Label=L\nByteLength=" + n + "\nType=UBIN\nBitField=1\nList=\"x;y;z\"\nDefaultValue=2147483656"}));
        m_head->model.tag = QByteArray::fromHex(read);
        m_ui->form()->pbRead->click();
        auto *bits = qobject_cast<CheckBoxList *>(ed(0));
        QVERIFY(bits);
        // Grabbing the host paints the bit field's editor, which must not change its value; the
        // same grab follows the toggle.
        m_host.grab();
        if (toggled >= 0)
            bits->setItemData(toggled, !bits->itemData(toggled, Qt::UserRole).toBool(), Qt::UserRole);
        rec.answer(QMessageBox::Yes);
        if (toggled == -2)
            m_ui->form()->pbDefault->click();
        m_host.grab();
        // A zeroed tag, so the bytes after the write come from the editor's value alone.
        m_head->model.tag = QByteArray(read.size() / 2, '\0');
        m_ui->form()->pbWrite->click();
        // Default asks whether to replace the data, which adds one box before the success box.
        QCOMPARE(rec.boxes().size(), toggled == -2 ? 2 : 1);
        QCOMPARE(rec.boxes().last().text, QString("Tag written with success"));
        QTEST(m_head->model.tag.toHex(), "written");
    }

    // A script's value goes to the tag as the number it computed, or the
    // number its text means through the field's Format, and reads back as
    // shown; a text that is no number is refused, naming the field, and the
    // tag is left as it was.
    void scriptValuesThroughFormat_data()
    {
        // Rows: L's keys, T's script output for L, and the trip. A text is read through L's
        // Format: "c8" under %x is 200 = 0x00c8, and "T007" is 7. A number goes out in the
        // Format's base: 15 under %o shows 17 and stores 0x000f. 256 under %X shows 100, outside
        // [10,FF], and is refused. The default 12.0 under %x fits 1..50 as 12 = 0x000c. "xyz" is
        // not a number and is refused.
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<QString>("script"); // L's value from T's script
        QTest::addColumn<QString>("trip");   // shown | box | tag (hex) | shown after reading it
        const QByteArray word("ByteLength=2\nType=UBIN\n");
        QTest::newRow("%x c8") << word + "FieldType=int\nFormat=%x" << "c8" << "c8 | written | 00c8 | c8";
        QTest::newRow("T%03d 7") << word + "FieldType=int\nFormat=T%03d" << "7" << "T007 | written | 0007 | T007";
        QTest::newRow("%o 15") << word + "FieldType=int\nFormat=%o" << "15" << "17 | written | 000f | 17";
        QTest::newRow("%.2f mm 12.35") << word + "Div=100\nFieldType=float\nFormat=%.2f mm" << "12.35"
                                       << "12.35 mm | written | 04d3 | 12.35 mm";
        QTest::newRow("script's own text T007") << word + "FieldType=int\nFormat=T%03d" << "T007"
                                                << "T007 | written | 0007 | T007";
        QTest::newRow("%X 16..255, 256 out of bounds in hex") << word + "FieldType=int\nFormat=%X\nMin=16\nMax=255"
                                                            << "256" << "100 | L 100 [10,FF] | 1122 | 1122";
        QTest::newRow("%x 1..50, a decimal default no hex reads")
            << word + "FieldType=int\nFormat=%x\nMin=1\nMax=50\nAutoDefault=1\nDefaultValue=12.0" << "1"
            << "1 | written | 000c | c";
        QTest::newRow("default xyz refused")
            << word + "FieldType=int\nFormat=%x\nAutoDefault=1\nDefaultValue=xyz" << "1"
            << "1 | L is not a number [xyz] | 1122 | 1122";
    }
    void scriptValuesThroughFormat()
    {
        QFETCH(QByteArray, keys);
        QFETCH(QString, script);
        MessageBoxRecorder rec;
        QVERIFY(open("TagSize=5", {"Label=L\n" + keys, "Label=T\nAddress=4\nByteLength=1\nType=UBIN\nScript=\"blfOut.push('0|"
                                                           + script.toLatin1() + "'); blfOut\""}));
        // L holds 0x1122 before anything happens; T's byte at address 4 is 5.
        m_head->model.tag = QByteArray::fromHex("1122000005");
        // Typing 1 into T runs its script, which sets L.
        le(1)->setText("1");
        QStringList out{le(0)->text()};
        m_ui->form()->pbWrite->click();
        QVERIFY(!rec.boxes().isEmpty());
        const QString box = rec.boxes().first().text;
        // For a refusal, only the part between the first and second blank lines is kept: the
        // field's own line.
        out << (box == "Tag written with success" ? "written" : box.section("\n\n", 1, 1));
        out << m_head->model.tag.left(2).toHex();
        m_ui->form()->pbRead->click();
        // A read that leaves L empty contributes the tag's bytes instead.
        out << (le(0)->text().isEmpty() ? m_head->model.tag.left(2).toHex() : le(0)->text());
        QTEST(out.join(" | "), "trip");
    }

    // A script computes on the number a field holds and hands back numbers:
    // a value handed through to a field of the same Format stays itself, a
    // computed one is the number, in every base: shown, written, read back.
    void scriptNumbers_data()
    {
        // Rows: the Format shared by L and T, the text typed into T, the script expression for L,
        // and the trip. Handing blfVal[1] on passes T's number through: "10" under %x is 16, so L
        // shows 10 and stores 0x0010. A literal is a number: 200 under %x shows c8, and 15 under
        // %o shows 17. c8 plus one is 201, shown as c9.
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("typed");  // into T, whose script sets L
        QTest::addColumn<QByteArray>("output"); // T's script's value for L
        QTest::addColumn<QString>("trip");   // L shown | box | L on the tag (hex) | L shown after reading it
        const QByteArray passed("blfVal[1]");
        QTest::newRow("%x 10") << QByteArray("%x") << "10" << passed << "10 | Tag written with success | 0010 | 10";
        QTest::newRow("%X 100") << QByteArray("%X") << "100" << passed << "100 | Tag written with success | 0100 | 100";
        QTest::newRow("%o 17") << QByteArray("%o") << "17" << passed << "17 | Tag written with success | 000f | 17";
        QTest::newRow("%x 200 computed") << QByteArray("%x") << "1" << QByteArray("200")
                                         << "c8 | Tag written with success | 00c8 | c8";
        QTest::newRow("%x c8 plus one") << QByteArray("%x") << "c8" << QByteArray("(Number(blfVal[1]) + 1)")
                                        << "c9 | Tag written with success | 00c9 | c9";
        QTest::newRow("%o 15 computed") << QByteArray("%o") << "1" << QByteArray("15")
                                        << "17 | Tag written with success | 000f | 17";
    }
    void scriptNumbers()
    {
        QFETCH(QByteArray, format);
        QFETCH(QString, typed);
        QFETCH(QByteArray, output);
        MessageBoxRecorder rec;
        const QByteArray word = "ByteLength=2\nType=UBIN\nFieldType=int\nFormat=" + format;
        // L and T are the same two-byte int field with the same Format; T's script sets L.
        QVERIFY(open("TagSize=4", {"Label=L\n" + word, "Label=T\nAddress=2\n" + word
                                                          + "\nScript=\"blfOut.push('0|' + " + output
                                                          + "); blfOut\""}));
        m_head->model.tag = QByteArray::fromHex("11220000");
        // Typing into T runs its script, which fills L before the write.
        QTest::keyClicks(le(1), typed);
        QStringList trip{le(0)->text()};
        m_ui->form()->pbWrite->click();
        trip << (rec.boxes().isEmpty() ? QString() : rec.boxes().first().text) << m_head->model.tag.left(2).toHex();
        le(0)->clear();
        m_ui->form()->pbRead->click();
        trip << le(0)->text();
        QTEST(trip.join(" | "), "trip");
    }

    // Text a tag cannot hold is refused, naming the field, before anything
    // is written.
    void textOutsideLatin1_data()
    {
        // Rows: the text typed into the four-byte CHAR field, the refusal line (empty when
        // written), and the tag afterwards. Ω and 中 are outside Latin-1, so the tag keeps
        // 1122334405; Ø and é are the Latin-1 bytes d8 and e9, padded with zeros.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QByteArray>("tag"); // hex
        QTest::newRow("greek, Latin-1 and CJK") << QString("\u03a9\u00e9\u4e2d")
                                                << "L contains characters the tag cannot hold [\u03a9\u00e9\u4e2d]"
                                                << QByteArray("1122334405");
        QTest::newRow("Latin-1 written") << QString("\u00d8\u00e9") << "" << QByteArray("d8e9000005");
    }
    void textOutsideLatin1()
    {
        QFETCH(QString, typed);
        QFETCH(QString, box);
        MessageBoxRecorder rec;
        QVERIFY(open("TagSize=5", {"Label=L\nByteLength=4\nType=CHAR\nFieldType=string",
                                   "Label=M\nAddress=4\nByteLength=1\nType=UBIN"}));
        m_head->model.tag = QByteArray::fromHex("1122334405");
        m_ui->form()->pbRead->click();
        le(0)->setText(typed);
        m_ui->form()->pbWrite->click();
        QCOMPARE(rec.boxes().size(), 1);
        QCOMPARE(rec.boxes().at(0).text == "Tag written with success" ? QString() : rec.boxes().at(0).text.section("\n\n", 1, 1), box);
        QTEST(m_head->model.tag.toHex(), "tag");
    }

    void notification_data()
    {
        // Rows: settings with %1 for the server's port, the field count, whether a frame arrives,
        // whether the lookup is held, and the addresses the name resolves to. The report needs 36
        // fields, so 35 sends nothing, and without an address nothing is sent either. The by-name
        // rows differ in SockConnDelay: 60000, 50 and 1000.
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("fields");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("held"); // the lookup of "customer.invalid" answers only after the report
        QTest::addColumn<QStringList>("named"); // its addresses; 127.0.0.2 drops what it is sent
        const QByteArray byName = "SockAddress=customer.invalid\nSockPort=%1\nSockNotifyError=true\nSockConnDelay=";
        const QStringList refusing{"::1", "127.0.0.1"};
        QTest::newRow("worked frame") << QByteArray("SockAddress=127.0.0.1\nSockPort=%1") << 36 << true << false << refusing;
        QTest::newRow("no address") << QByteArray("SockPort=%1\nSockNotifyError=true") << 36 << false << false << refusing;
        QTest::newRow("35 fields") << QByteArray("SockAddress=127.0.0.1\nSockPort=%1") << 35 << false << false << refusing;
        QTest::newRow("name whose first address refuses") << byName + "60000" << 36 << true << false << refusing;
        QTest::newRow("name resolved after the connection's time") << byName + "50" << 36 << false << true << refusing;
        QTest::newRow("name whose first address is silent")
            << byName + "1000" << 36 << true << false << QStringList{"127.0.0.2", "127.0.0.1"};
    }
    void notification()
    {
        QFETCH(QByteArray, settings);
        QFETCH(int, fields);
        QFETCH(bool, sent);
        QFETCH(bool, held);
        QFETCH(QStringList, named);
        // The resolver answers customer.invalid with the row's addresses; when held is true, the
        // answer comes only after the report.
        const auto resolver = scriptedResolver("customer.invalid", named, held);
        MessageBoxRecorder rec;
        FakeCustomerServer server;
        const SilentAddress silent(QHostAddress("127.0.0.2"), server.port());
        QVERIFY(silent.isSilent());
        QList<QByteArray> list;
        for (int i = 0; i < fields; ++i)
            list << "Label=f\nAddress=" + QByteArray::number(i) + "\nByteLength=1\nType=UBIN";
        // %1 in the row's settings becomes the server's port.
        QVERIFY(open("Customer=Vuzedu\n" + QString(settings).arg(server.port()).toLatin1(), list));
        QList<DatiCampo> &f = m_ui->fieldList();
        // Pairs of field index and value; an index beyond the layout, 35 in the 35-field row, is
        // skipped.
        const QVariant values[][2] = {{0, 7}, {1, 12}, {35, 3}, {24, 100.0f}, {25, 25.0f}, {28, 0.5f}};
        for (const auto &v : values)
            if (v[0].toInt() < f.size())
                f[v[0].toInt()].value = v[1];
        m_ui->sendTcpMessage();
        // A name not resolved in time is a connection that did not come.
        QCOMPARE(rec.boxes().size(), int(held));
        if (held)
            QCOMPARE(rec.boxes().first().text, QString("Connection timeout customer.invalid:%1").arg(server.port()));
        if (!sent) {
            // Any report connects before sendTcpMessage returns, so no pending connection within 0
            // ms proves none came.
            QVERIFY(!server.waitForNewConnection(0)); // a report connects before sendTcpMessage returns
            return;
        }
        QTRY_COMPARE(server.frames.size(), 1); // the socket was closed after the write
        QCOMPARE(server.connections, 1);
        const QByteArray frame = server.frames.first();
        // Every frame is 81 bytes.
        QCOMPARE(frame.size(), 81);
        QCOMPARE(frame.mid(24, 12), QByteArray(settings.contains("customer") ? "000000000000" : "127000000001"));
        // Bytes 36 and 37 hold the port, low byte first.
        QCOMPARE(frame.mid(36, 2), QByteArray(1, char(server.port() & 0xFF)) + char(server.port() >> 8));
        QCOMPARE(frame.mid(40, 12).toHex(), QByteArray("1e000000640000001d000000"));
        // From byte 52 the values are joined with "|": 7, 12, false, then field 35's 3, then the
        // floats times 1000, so 100 becomes 100000, 25 becomes 25000 and 0.5 becomes 500.
        QCOMPARE(frame.mid(52), QByteArray("7|12|false|3|100000|25000|500"));
        // The first 24 bytes: four NULs, twelve '0' characters and eight NULs.
        QCOMPARE(frame.left(24), QByteArray(4, '\0') + QByteArray(12, '0') + QByteArray(8, '\0'));
    }

    // A report that cannot be made is told where the layout asks for it and
    // leaves nothing behind: a name server that never answers holds one
    // lookup, however many reports ask.
    void reportsNotMade_data()
    {
        // Rows: the number of reports, whether the layout file is removed after loading, the field
        // count, and the one box text each report gives, with %1 for the layout number.
        QTest::addColumn<int>("reports");
        QTest::addColumn<bool>("gone"); // the layout file taken away once loaded
        QTest::addColumn<int>("fields");
        QTest::addColumn<QString>("box");
        QTest::newRow("30 reports, lookup never answers") << 30 << false << 36 << "Connection timeout customer.invalid:7";
        QTest::newRow("layout gone")
            << 1 << true << 36 << "Report to customer.invalid not sent: the tag layout ./balluff/t%1.ini cannot be read";
        QTest::newRow("35 fields")
            << 1 << false << 35 << "Report to customer.invalid not sent: the tag layout has 35 fields, the report needs 36";
    }
    void reportsNotMade()
    {
        QFETCH(int, reports);
        QFETCH(bool, gone);
        QFETCH(int, fields);
        QFETCH(QString, box);
        // The lookup is held for the whole test, so every report waits on the same unanswered
        // name.
        const auto resolver = scriptedResolver("customer.invalid", {"127.0.0.1"}, true);
        MessageBoxRecorder rec;
        QList<QByteArray> list;
        for (int i = 0; i < fields; ++i)
            list << "Label=f\nAddress=" + QByteArray::number(i) + "\nByteLength=1\nType=UBIN";
        QVERIFY(open("Customer=Vuzedu\nSockAddress=customer.invalid\nSockPort=7\nSockConnDelay=20\nSockNotifyError=true",
                     list));
        // The file is removed only in the "layout gone" row.
        QVERIFY(!gone || QFile::remove("balluff/" + CurrentMachine.Balluff));
        // This process's thread count, read from the Linux /proc tree; after 30 reports, at most
        // one thread may be added, for the one lookup.
        const uint threads = QDir("/proc/self/task").count();
        for (int i = 0; i < reports; ++i)
            m_ui->sendTcpMessage();
        QVERIFY2(QDir("/proc/self/task").count() <= threads + 1, qPrintable(QString::number(threads)));
        // One box per report, each with the title "Connection error".
        QCOMPARE(rec.boxes().size(), reports);
        for (const auto &b : rec.boxes())
            QCOMPARE(b.title + ": " + b.text, "Connection error: " + QString(box).replace("%1", QString::number(m_files)));
    }

    // A successful write reports to the server only for the customer
    // "Vuzedu", compared exactly, with the numbers written to the tag: the
    // lengths as the nearest micrometres, in the machine's unit.
    void reportAfterWrite_data()
    {
        // Rows: customer name, metric or inch, texts typed into fields 24, 25 and 28, and the
        // report's values from byte 52 (empty when none may be sent). The customer comparison is
        // case-sensitive, so the lowercase row sends nothing. Metric 1.005, 100.001 and 2.675
        // become exactly 1005, 100001 and 2675 micrometres. Inch 0.1, 1.005 and 0.5 become 2.54,
        // 25.527 and 12.7 mm, i.e. 2540, 25527 and 12700.
        QTest::addColumn<QByteArray>("customer");
        QTest::addColumn<bool>("isMM");
        QTest::addColumn<QStringList>("typed"); // fields 24, 25 and 28; none: as read
        QTest::addColumn<QByteArray>("report"); // empty: none
        QTest::newRow("Vuzedu") << QByteArray("Vuzedu") << true << QStringList() << QByteArray("0|0|false|0|1001|0|0");
        QTest::newRow("other case") << QByteArray("vuzedu") << true << QStringList() << QByteArray();
        QTest::newRow("mm just under a micrometre in single precision")
            << QByteArray("Vuzedu") << true << QStringList{"1.005", "100.001", "2.675"}
            << QByteArray("0|0|false|0|1005|100001|2675");
        QTest::newRow("inch") << QByteArray("Vuzedu") << false << QStringList{"0.1", "1.005", "0.5"}
                              << QByteArray("0|0|false|0|2540|25527|12700");
    }
    void reportAfterWrite()
    {
        QFETCH(QByteArray, customer);
        QFETCH(bool, isMM);
        QFETCH(QStringList, typed);
        QFETCH(QByteArray, report);
        MessageBoxRecorder rec;
        FakeCustomerServer server;
        CurrentMachine.IsMM = isMM;
        const QList<int> lengths{24, 25, 28};
        QList<QByteArray> list;
        // 36 fields: 24, 25 and 28 are four-byte SBIN at Div 10000, the rest are one-byte UBIN,
        // and the address moves on by each field's length, so field 24 is at address 24, 25 at 28,
        // 26 at 32, 27 at 33 and 28 at 34.
        for (int i = 0, address = 0; i < 36; address += lengths.contains(i++) ? 4 : 1)
            list << "Label=f\nAddress=" + QByteArray::number(address) + "\nByteLength="
                        + (lengths.contains(i) ? "4\nType=SBIN\nDiv=10000\nFieldType=float" : "1\nType=UBIN");
        QVERIFY(open("TagSize=64\nCustomer=" + customer + "\nSockAddress=127.0.0.1\nSockPort="
                         + QByteArray::number(server.port()),
                     list));
        // Field 24 holds 0x2716 = 10006, i.e. 1.0006 at Div 10000, which shows as 1.001 and is
        // reported as the nearest micrometres, 1001.
        m_head->model.tag = QByteArray(24, '\0') + QByteArray::fromHex("00002716") + QByteArray(36, '\0');
        m_ui->form()->pbRead->click();
        if (typed.isEmpty())
            QCOMPARE(le(24)->text(), QString("1.001")); // holding 1.0006
        for (int k = 0; k < typed.size(); ++k)
            le(lengths[k])->setText(typed[k]);
        m_ui->form()->pbWrite->click();
        // Exactly one write in every row, whether or not a report follows.
        QCOMPARE(m_head->model.writes, 1);
        if (report.isEmpty()) {
            // A report connects before the write returns, so no pending connection means none was
            // made.
            QVERIFY(!server.waitForNewConnection(0)); // a report connects before the write returns
            return;
        }
        QTRY_COMPARE(int(server.frames.size()), 1);
        // The values start at byte 52, as in notification().
        QCOMPARE(server.frames.first().mid(52), report);
    }

    // The first report decides whether socket errors reach the editor; the
    // timeout box follows each report's own setting.
    void notifyErrorOrder_data()
    {
        // Rows: SockNotifyError for the first report (the second report uses the opposite), and
        // the box titles expected after both.
        QTest::addColumn<bool>("first");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("off, then on") << false << QStringList{"Connection error"};
        QTest::newRow("on, then off") << true << QStringList{"Connection error:", "Connection error", "Connection error:"};
    }
    void notifyErrorOrder()
    {
        QFETCH(bool, first);
        MessageBoxRecorder rec;
        // The port of a server that is destroyed at the end of this block.
        quint16 closedPort;
        {
            FakeCustomerServer gone;
            closedPort = gone.port();
        }
        QList<QByteArray> list;
        for (int i = 0; i < 36; ++i)
            list << "Label=f\nAddress=" + QByteArray::number(i) + "\nByteLength=1\nType=UBIN";
        // A 2000 ms connection delay on 127.0.0.1.
        const QByteArray base = "SockAddress=127.0.0.1\nSockConnDelay=2000\nSockPort=" + QByteArray::number(closedPort);
        QVERIFY(open(base + "\nSockNotifyError=" + (first ? "true" : "false"), list));
        m_ui->sendTcpMessage();
        // The setting flips in the layout file between the two reports, while the editor stays as
        // it was loaded.
        QSettings("balluff/" + CurrentMachine.Balluff, QSettings::IniFormat)
            .setValue("/SETTINGS/SockNotifyError", !first);
        m_ui->sendTcpMessage();
        QStringList titles;
        for (const auto &b : rec.boxes())
            titles << b.title;
        QTEST(titles, "titles");
        // The last box either names the closed port or has a title ending in ':'.
        QVERIFY(rec.boxes().last().text.contains(QString(":%1").arg(closedPort)) || rec.boxes().last().title.endsWith(':'));
    }

    // The demo's road on the head simulator: read, change a value, write,
    // read the new value back.
    void demoFlowOnSimulator()
    {
        // The simulator must be built beside the tests; a missing build fails the test rather than
        // skipping it.
        const QString program = TestWorkDir::builtProgram("rfid-sim");
        QVERIFY2(!program.isEmpty(), "rfid-sim not built");
        // The demo layout comes from the source tree named by T8A_SOURCE_DIR.
        QFile f(QString::fromLocal8Bit(qgetenv("T8A_SOURCE_DIR")) + "/demo/balluff/tool.ini");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QProcess sim;
        // The simulator keeps its tag in the work dir and prints the device path to use as its
        // first output line.
        sim.start(program, {"--tag", m_dir.filePath("sim-tag.bin")});
        QVERIFY(sim.waitForStarted(kProcessWaitMs));
        PROCESS_WAIT_VERIFY(sim.canReadLine());
        const QByteArray path = sim.readLine().trimmed();
        // The demo layout's empty Com= gets the simulator's path.
        m_dir.writeFile("balluff/sim.ini", f.readAll().replace("Com=\n", "Com=" + path + "\n"));
        CurrentMachine.Balluff = "sim.ini";
        MessageBoxRecorder rec;
        rec.answer(QMessageBox::Yes);
        // Loaded through init() directly, since open() would write a layout of its own.
        QVERIFY(m_ui->init());
        // Yes answers the question whether to replace the data.
        m_ui->form()->pbDefault->click(); // a new tag: the layout's defaults
        m_ui->form()->pbWrite->click();
        // Field 4 gets 123.456, which is written, cleared and then read back.
        le(4)->setText("123.456");
        m_ui->form()->pbWrite->click();
        le(4)->setText("");
        m_ui->form()->pbRead->click();
        QCOMPARE(le(4)->text(), QString("123.456"));
        QCOMPARE(le(16)->text(), QString("2")); // two writes
        // Every kind of row after a read, for the screenshots.
        le(2)->setText(QString::fromUtf8("DRILL Ø12"));
        m_ui->form()->pbWrite->click();
        le(2)->setText("");
        m_ui->form()->pbRead->click();
        // The Ø makes the round trip through the simulator's tag.
        QCOMPARE(le(2)->text(), QString::fromUtf8("DRILL Ø12"));
        saveScreenshot(m_ui, "rfid-editor-demo-after-read");
        // Scrolled to the last row for the second screenshot.
        m_ui->table()->verticalScrollBar()->setValue(m_ui->table()->verticalScrollBar()->maximum());
        saveScreenshot(m_ui, "rfid-editor-demo-after-read-scrolled");
        QStringList texts;
        for (const auto &b : rec.boxes())
            texts << b.text;
        // One question and then three successes, one per write.
        QCOMPARE(texts, QStringList({"Replace current data with default values?", "Tag written with success",
                                     "Tag written with success", "Tag written with success"}));
        m_ui->form()->pbClose->click();
        // Terminated and waited for, so no simulator outlives the test.
        sim.terminate();
        QVERIFY(sim.waitForFinished(kProcessWaitMs));
    }
};

// QTEST_MAIN supplies main() with an application object and runs every test slot; the .moc include
// is needed because Q_OBJECT is declared in this .cpp.
QTEST_MAIN(tst_balluffui)
#include "tst_balluffui.moc"
