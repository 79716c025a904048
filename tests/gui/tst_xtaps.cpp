// Taps as a kiosk panel gets them: the real window on an X server without
// window manager, every touch delivered by the server. The keys type into the
// field tapped after a dialog window, a tap on another widget ends the field,
// and every box reads the same over every panel.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolBox>
#include <QToolButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QtTest>

#include "app/MainWindowForm.h"
#include "app/mainwindow.h"
#include "dnc/DncForm.h"
#include "dnc/cDnc.h"
#include "keyboard/myinputpanel.h"
#include "keyboard/myinputpanelcontext.h"
#include "machines/ConfigurationForm.h"
#include "machines/cconfiguration.h"
#include "machines/cmachine.h"
#include "rfid/cballuff.h"
#include "support/FakeBalluffHead.h"
#include "support/FakeCncServer.h"
#include "support/FakeScanner.h"
#include "support/MainWindowFixture.h"
#include "support/PanelKeys.h"
#include "support/ProcessWait.h"
#include "support/Screenshot.h"
#include "support/TextContrast.h"
#include "support/ToolingDb.h"
#include "support/UnexpectedBoxes.h"
#include "support/VirtualDisplay.h"
#include "support/XTap.h"
#include "exchange/postpro.h"
#include "tooling/csetlist.h"
#include "tooling/ctoolset.h"
#include "widgets/QMessageBoxKovra.h"

namespace {
// Set by main before the QApplication is built; initTestCase reads running() and failure() from
// it, so a missing X server stops the run with its reason instead of failing every tap.
VirtualDisplay *s_display = nullptr;

// The screen as the X server shows it, once the window just shown is drawn.
void saveScreen(const QString &name, QWidget *shown = nullptr)
{
    // Waiting for the window's exposure and then processing events lets its paint reach the server
    // before the grab; if the wait times out, the grab still happens.
    if (shown && QTest::qWaitForWindowExposed(shown, kProcessWaitMs))
        QCoreApplication::processEvents();
    // Window 0 is the root window, so the shot holds the whole screen as the server has it, the
    // key panel and any other top-level window included.
    saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), name);
}

// The first two fields of the DNC layout: an integer tool number and a two-entry kind list. build
// appends fields 2 to 15, so the file holds the sixteen fields that TotFields announces and the
// table runs long enough for the scroll-bar row's maximum() > 0 check.
const char kDncLayout[] = "[SETTINGS]\nTotFields=16\n"
                          "[FIELD0]\nLabel=Tool number\nDncLabel=T\nFieldType=int\n"
                          "[FIELD1]\nLabel=Tool kind\nDncLabel=K\nList=\"1 - turn;3 - drill\"\n";
} // namespace

// Each row builds the main window for one panel, opens that panel by name and drives it with taps
// sent through the X server. The fake CNC server, tag head and scanner are made in build and reset
// in cleanup, so they last only one row.
class TestXTaps : public QObject, protected MainWindowFixture
{
    Q_OBJECT
private slots:
    // Checks the environment once, before any row runs, and only then sets up the fixture's window
    // case.
    void initTestCase();
    // The counterpart of setUpWindowCase, which initTestCase calls last.
    void cleanupTestCase() { tearDownWindowCase(); }
    // Runs before every row; build then fills this window for the row's panel.
    void init() { setUpWindow(); }
    void cleanup();

    // Each test has a _data twin whose rows name the panel as a plain string. open, panelWidget
    // and part all branch on these same strings, so a new row must use one of them.
    void keysTypeAfterDialog_data();
    void keysTypeAfterDialog();
    void otherWidgetEndsField_data();
    void otherWidgetEndsField();
    void boxesKeepTheirLook_data();
    void boxesKeepTheirLook();

private:
    // The window on the X display, active, with the keys' input context.
    void build(const QString &panel);
    // Opens the panel; for the configuration, the password given.
    void open(const QString &panel);
    // Maps a panel name to its top widget. The two DNC names share one panel, and any other name,
    // "main window" included, gives the main window itself.
    QWidget *panelWidget(const QString &panel) const;
    // A widget of the open panel by role: "field", "field2", "list", "check",
    // "scroll", "arrow".
    QWidget *part(const QString &panel, const QString &role) const;
    // Taps the digits on the open key panel through the X server.
    void typeOnPanel(const QString &digits);
    // The shown key for the digit, or null when shownKey finds none; typeOnPanel fails the row on
    // null.
    QPushButton *key(QChar digit) const;
    // The keys count as open only at their full KbWidth by KbHeight size; the "leave" rows expect
    // 0 by 0 once they close.
    bool keysOpen() const;

    // Its address goes into the machine's dncSocket column in build.
    std::unique_ptr<FakeCncServer> m_server;
    std::unique_ptr<FakeBalluffHead> m_head;
    std::unique_ptr<FakeScanner> m_scanner;
};

void TestXTaps::initTestCase()
{
    // Every later step taps through this display, so a failed start ends the case here with the
    // reason.
    QVERIFY2(s_display->running(), qPrintable("no X server could start here: " + s_display->failure()));
    // main starts the display before the application, so the application should have picked the
    // xcb platform.
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    // Asked for a GL context, the platform loads no GL driver.
    QOpenGLContext gl;
    QVERIFY(!gl.create());
    // Each line of the process's memory map that names a file is cut from its first '/'. Any path
    // matching the DRI, GLX vendor or EGL vendor library patterns counts as a loaded GL driver.
    QFile maps("/proc/self/maps");
    QVERIFY(maps.open(QIODevice::ReadOnly));
    QSet<QString> drivers;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // A line without '/' gives indexOf -1; qMax turns that into 0, so the whole line is kept.
        const QString module = QString::fromLocal8Bit(line.mid(qMax(0, line.indexOf('/'))));
        if (module.contains("_dri.so") || module.contains("libGLX_") || module.contains("libEGL_"))
            drivers << module;
    }
    // Comparing against an empty list, rather than checking isEmpty, makes a failure print the
    // driver paths that were found.
    QCOMPARE(drivers.values(), QStringList());
    setUpWindowCase();
}

void TestXTaps::cleanup()
{
    // The box handler comes back and the keys go before the window is torn down. The fakes are
    // reset only after tearDownWindow, so the window ends while the server and serial ends it was
    // given still exist.
    installBoxHandler();
    removeKeys();
    tearDownWindow();
    m_server.reset();
    m_head.reset();
    m_scanner.reset();
}

void TestXTaps::build(const QString &panel)
{
    // The fakes come first because their address and slave paths are written below, into the
    // database row, the tag ini and the settings.
    m_server = std::make_unique<FakeCncServer>();
    m_head = std::make_unique<FakeBalluffHead>();
    m_scanner = std::make_unique<FakeScanner>();
    // A fresh machine "LATHE 4" with table T1 and two tools; selectMachine at the end picks it by
    // that name.
    QVERIFY(ToolingDb::open());
    const int machine = ToolingDb::addMachine("LATHE 4");
    const int table = ToolingDb::addTable(machine, "T1");
    ToolingDb::addTool(table, 1, 10, 1, "A");
    ToolingDb::addTool(table, 2, 20, 2, "B");
    QByteArray dnc = kDncLayout;
    // With i running from 2 to 15, each pass adds one integer field; for example, i = 2 writes
    // [FIELD2] with Label=Tool life 2 and DncLabel=L2.
    for (int i = 2; i < 16; ++i)
        dnc += QString("[FIELD%1]\nLabel=Tool life %1\nDncLabel=L%1\nFieldType=int\n").arg(i).toLatin1();
    QVERIFY(m_wd->writeFile("dnc/t.dnc", dnc));
    // The statement has no WHERE, so it sets every machine row, here the single one just added.
    // toolId is 1 only for the DataMatrix row, and that is the only setting the DataMatrix and DNC
    // panel rows differ in.
    ToolingDb::exec(QString("UPDATE machine SET dncFormat='t.dnc', dncSocket='%1', toolId=%2, PostPro='x.pp'")
                        .arg(m_server->address())
                        .arg(panel == "DataMatrix" ? 1 : 0));
    ToolingDb::close();
    // The post-processor file the PostPro column above names.
    QVERIFY(m_wd->writeFile("postpro/x.pp", "<S>\nT@T\n<E>"));
    // A 32-byte tag with four fields of 4 + 4 + 1 + 4 = 13 bytes. Field 0 has an input box, which
    // part reaches as "input" and "boxed" in row 0; field 2 is the two-entry list that part
    // returns as "list" in row 2.
    QVERIFY(m_wd->writeFile("balluff/t.ini", "[SETTINGS]\nTagType=M\nTagSize=32\nCom=" + m_head->slavePath().toLocal8Bit()
                                         + "\nTotFields=4\n[FIELD0]\nLabel=Tool number\nByteLength=4\nType=UBIN\n"
                                           "FieldType=int\nHasInputBox=1\n[FIELD1]\nLabel=Tool life\nByteLength=4\n"
                                           "Type=UBIN\nFieldType=int\n[FIELD2]\nLabel=Kind\nByteLength=1\n"
                                           "Type=CHAR\nFieldType=string\nList=A;B\nDefaultValue=A\n"
                                           "[FIELD3]\nLabel=Tool count\nByteLength=4\nType=UBIN\nFieldType=int\n"));
    // The tag starts as 32 zero bytes, matching the TagSize written above.
    m_head->model.tag = QByteArray(32, '\0');
    // The seed folder comes from T8A_SOURCE_DIR. The old file is removed first because QFile::copy
    // does not overwrite an existing file, and the copy would fail.
    const QString seeds = QString::fromLocal8Bit(qgetenv("T8A_SOURCE_DIR")) + "/demo/csv/";
    QFile::remove("csv-import.cfg");
    QVERIFY(QFile::copy(seeds + "csv-import.cfg", "csv-import.cfg"));
    // Only the machine editor row turns on the post-processor and tag options.
    writeSettings({{"/camera/XCalibration", 0.01},
                   {"/camera/ZCalibration", 0.01},
                   {"/Machine/disableAnimation", true},
                   {"/Machine/ppEnabled", panel == "machine editor"}, // a box of three states
                   {"/Machine/balluffEnabled", panel == "machine editor"},
                   {"/DataMatrix/Port", m_scanner->slavePath()}});
    // The window is opened, placed at the screen's origin, then shown with the keys' input
    // context.
    openWindow();
    m_w->move(0, 0);
    showWithKeys();
    feed("X100000 Z200000 I0 O0\r");
    // The machine is chosen last, after the database, files and settings it reads are in place.
    m_w->selectMachine("LATHE 4");
}

void TestXTaps::open(const QString &panel)
{
    // The DNC panel counts as ready once its write button is enabled.
    if (panel == "DNC panel") {
        QVERIFY(xTap(ui->tbDnc));
        PROCESS_WAIT_VERIFY(m_w->dncPanel()->form()->pbWrite->isEnabled());
    } else if (panel == "DataMatrix") {
        // The panel first identifies the tool with the scanner's dialog.
        FakeScanner::whenReading(m_w->dncPanel(), [this] { m_scanner->scan("A"); });
        // The same set-list button as the table list rows; here it is expected to enlarge the DNC
        // panel, because of the toolId written in build.
        QVERIFY(xTap(ui->tbSetList));
        PROCESS_WAIT_VERIFY(m_w->panels().isEnlarged("dncPanel"));
    } else if (panel == "tag editor") {
        // Points the current machine at the tag ini written in build before the panel opens.
        CurrentMachine.Balluff = "t.ini";
        QVERIFY(m_w->openBalluff());
    } else if (panel == "configuration") {
        // Called by name through the meta-object, so slotConfiguration must stay invokable with
        // one QString argument; otherwise invokeMethod returns false and the row fails.
        QVERIFY(QMetaObject::invokeMethod(m_w.get(), "slotConfiguration", Q_ARG(QString, "TAVO")));
        QVERIFY(m_w->configurationDialog() && m_w->configurationDialog()->isVisible());
        // The first page is shown, so part's visibility filter finds widgets on it.
        m_w->configurationDialog()->form()->toolBox->setCurrentIndex(0);
    } else if (panel == "machine editor") {
        m_w->showNewMachine();
    } else if (panel == "table list" || panel == "post-processor" || panel == "table editor") {
        QVERIFY(xTap(ui->tbSetList));
        QVERIFY(m_w->panels().isEnlarged("setList"));
        // The table editor opens through tbEdit and the post-processor through tbPostPro, both
        // buttons of the set list.
        if (panel != "table list")
            m_w->setListPanel()->findChild<QPushButton *>(panel == "table editor" ? "tbEdit" : "tbPostPro")->click();
    }
}

QWidget *TestXTaps::panelWidget(const QString &panel) const
{
    if (panel == "DNC panel" || panel == "DataMatrix")
        return m_w->dncPanel();
    if (panel == "tag editor")
        return m_w->balluffPanel();
    if (panel == "configuration")
        return m_w->configurationDialog();
    if (panel == "machine editor")
        return m_w->machinePanel();
    if (panel == "table list")
        return m_w->setListPanel();
    if (panel == "post-processor")
        return m_w->postProPanel();
    if (panel == "table editor")
        return m_w->toolsetPanel();
    // The fallback for "main window" and any name not listed.
    return m_w.get();
}

QWidget *TestXTaps::part(const QString &panel, const QString &role) const
{
    // The three table panels have their fields in cell widgets of column 1, so roles map to fixed
    // rows.
    if (panel == "DNC panel" || panel == "DataMatrix" || panel == "tag editor") {
        QTableWidget *rows = panel == "tag editor" ? m_w->balluffPanel()->table() : m_w->dncPanel()->table();
        // The tag editor's first row is typed through its input box.
        const bool tag = panel == "tag editor";
        if (role == "field" || role == "field2")
            return rows->cellWidget((role == "field" ? 0 : 2) + (tag ? 1 : 0), 1);
        // The tag editor's row 0 value, which its input box in column 2 ("input") fills.
        if (role == "boxed")
            return rows->cellWidget(0, 1);
        // The list field: FIELD1 "Tool kind" in the DNC layout, and FIELD2 "Kind" in the tag
        // layout.
        if (role == "list")
            return rows->cellWidget(tag ? 2 : 1, 1);
        if (role == "input")
            return rows->cellWidget(0, 2);
        if (role == "scroll")
            return rows->verticalScrollBar();
        // The table itself; otherWidgetEndsField taps row 0 of its first column with a non-empty
        // rect.
        if (role == "label")
            return rows;
        return nullptr;
    }
    QWidget *host = panelWidget(panel);
    // kind is only a typed null pointer that carries the widget type. The lambda returns the first
    // child, in findChildren order, that is visible, enabled and passes accept.
    const auto first = [host](auto *kind, auto accept) -> QWidget * {
        using W = std::remove_pointer_t<decltype(kind)>;
        for (W *w : host->findChildren<W *>())
            if (w->isVisible() && w->isEnabled() && accept(w))
                return w;
        return nullptr;
    };
    // The machine editor uses named edits: leName as the field, and leGaugeX as the disabled
    // field, which the data expects to keep the keys.
    if (panel == "machine editor" && (role == "field" || role == "disabled"))
        return host->findChild<QLineEdit *>(role == "field" ? "leName" : "leGaugeX");
    if (panel == "table editor" && role == "field")
        return host->findChild<QLineEdit *>("leZ");
    if (role == "rows") // a list that takes no focus
        return host->findChild<QAbstractItemView *>(panel == "table editor" ? "twTools" : "lstExistingFiles");
    if (role == "field" || role == "field2") {
        // "field2" skips whatever "field" returns, so the two are always distinct edits. Read-only
        // edits and the line edits inside spin boxes never count.
        QLineEdit *skip = qobject_cast<QLineEdit *>(role == "field2" ? part(panel, "field") : nullptr);
        return first(static_cast<QLineEdit *>(nullptr), [skip](QLineEdit *e) {
            return e != skip && !e->isReadOnly() && !qobject_cast<QAbstractSpinBox *>(e->parentWidget());
        });
    }
    if (role == "list")
        return first(static_cast<QComboBox *>(nullptr), [](QComboBox *c) { return c->count() > 0; });
    if (role == "radio")
        return first(static_cast<QRadioButton *>(nullptr), [](QRadioButton *r) { return !r->isChecked(); });
    if (role == "check")
        return first(static_cast<QCheckBox *>(nullptr), [](QCheckBox *) { return true; });
    if (role == "spin")
        return first(static_cast<QSpinBox *>(nullptr), [](QSpinBox *s) { return s->value() < s->maximum(); });
    return nullptr;
}

QPushButton *TestXTaps::key(QChar digit) const
{
    return shownKey(m_context->panel(), digit);
}

bool TestXTaps::keysOpen() const
{
    MyInputPanel *keys = m_context->panel();
    return keys->size() == QSize(keys->KbWidth(), keys->KbHeight());
}

void TestXTaps::typeOnPanel(const QString &digits)
{
    // The first tap waits until the keys reach full size; each digit then needs its own shown key.
    PROCESS_WAIT_VERIFY(keysOpen());
    for (const QChar digit : digits) {
        QPushButton *k = key(digit);
        QVERIFY(k);
        QVERIFY(xTap(k));
    }
}

void TestXTaps::keysTypeAfterDialog_data()
{
    QTest::addColumn<QString>("panel");
    // The handler matches this name with inherits(), so it can be a base class such as QFileDialog
    // or a program class such as AskDataMatrix.
    QTest::addColumn<QString>("dialog"); // what the closing act looks for
    QTest::newRow("tag editor's input box") << "tag editor" << "QInputDialog";
    QTest::newRow("table list's file chooser") << "table list" << "QFileDialog";
    QTest::newRow("post-processor's folder chooser") << "post-processor" << "QFileDialog";
    QTest::newRow("DataMatrix dialog") << "DataMatrix" << "AskDataMatrix";
    QTest::newRow("calibration wizard's box") << "configuration" << "QMessageBox";
    // Here the box is opened directly, with no panel in front of it.
    QTest::newRow("message box") << "main window" << "QMessageBox";
}

// A dialog window has closed, and with it the activation: the first tap on a
// field opens the keys for that field, they type into it, and its window is
// the active one again.
void TestXTaps::keysTypeAfterDialog()
{
    QFETCH(QString, panel);
    QFETCH(QString, dialog);
    build(panel);
    // A failed QVERIFY inside build returns only from build, so the row checks currentTestFailed
    // and stops itself.
    if (QTest::currentTestFailed())
        return;
    RealBoxes shown;
    QString seen;
    bool closedByTap = false;
    // The handler passes over, by returning false, any modal that is not of the row's dialog class
    // or is not yet visible. It returns true once it has handled one, which close.done() checks
    // after the opening act.
    WhenModalOpens close([&](QWidget *modal) {
        if (!modal->inherits(dialog.toLatin1()) || !modal->isVisible())
            return false;
        seen = modal->metaObject()->className();
        // The file name uses the panel's first word; for example, "xtaps-dialog-tag-QInputDialog".
        saveScreen("xtaps-dialog-" + panel.section(' ', 0, 0) + "-" + dialog, modal);
        // Closed by a tap on its button (the scan closes the scanner's dialog).
        auto *buttons = modal->findChild<QDialogButtonBox *>();
        // The input dialog gets 12 and then Ok; the row later reads "12" back from the boxed
        // field.
        if (auto *input = qobject_cast<QInputDialog *>(modal)) {
            input->setIntValue(12);
            closedByTap = xTap(buttons->button(QDialogButtonBox::Ok));
        } else if (buttons) {
            // Cancel is used when the box has one, Ok otherwise.
            QAbstractButton *cancel = buttons->button(QDialogButtonBox::Cancel);
            closedByTap = xTap(cancel ? cancel : buttons->button(QDialogButtonBox::Ok));
        } else {
            // The only dialog without a button box here is the scanner's; the scan registered in
            // open closes it.
            closedByTap = true;
        }
        return true;
    });
    open(panel);
    if (QTest::currentTestFailed())
        return;
    // The act that opens each row's dialog. The DataMatrix and configuration dialogs open inside
    // open itself, through the scan and the calibration button.
    if (panel == "tag editor") {
        QVERIFY(xTap(part(panel, "input")));
        QCOMPARE(qobject_cast<QLineEdit *>(part(panel, "boxed"))->text(), QString("12"));
    } else if (panel == "table list") {
        QMetaObject::invokeMethod(m_w->setListPanel(), "slotCsvImport");
    } else if (panel == "post-processor") {
        QVERIFY(xTap(m_w->postProPanel()->findChild<QPushButton *>("pbPath")));
    } else if (panel == "configuration") {
        QVERIFY(xTap(m_w->configurationDialog()->form()->pbCalibration));
    } else if (panel == "main window") {
        // The box runs modally; the handler above closes it while this call waits.
        QMessageBoxKovra::information(m_w.get(), "Warning", "X machine reference is not set");
    }
    QVERIFY2(close.done(), qPrintable(dialog));
    QCOMPARE(seen.isEmpty(), false);
    QVERIFY(closedByTap);
    // No field is tapped until every modal window has gone.
    PROCESS_WAIT_VERIFY(!QApplication::activeModalWidget());

    // The main window row has no panel, so it types into leLabelCode.
    QLineEdit *field = qobject_cast<QLineEdit *>(panel == "main window" ? ui->leLabelCode
                                                                         : part(panel, "field"));
    QVERIFY(field);
    QVERIFY(xTap(field));
    PROCESS_WAIT_VERIFY(keysOpen());
    // The tap alone must give the keys this field as their target.
    QCOMPARE(m_context->target(), static_cast<QWidget *>(field));
    typeOnPanel("7");
    QCOMPARE(field->text(), QString("7"));
    // The window tapped took the activation, and the field the focus.
    PROCESS_WAIT_VERIFY(field->window()->isActiveWindow());
    PROCESS_WAIT_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field));
    saveScreen("xtaps-typed-after-" + panel.section(' ', 0, 0) + "-" + dialog, field);
}

void TestXTaps::otherWidgetEndsField_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("other"); // the part tapped after a key
    QTest::addColumn<QString>("keys");  // "leave", "stay" or "next" (serve the part tapped)
    // "leave" expects the keys to close, "next" moves them to field2, and "stay" keeps them on the
    // first field for a scroll bar, a label or a disabled field.
    QTest::newRow("DNC panel, list") << "DNC panel" << "list" << "leave";
    QTest::newRow("DNC panel, another field") << "DNC panel" << "field2" << "next";
    QTest::newRow("DNC panel, the table's scroll bar") << "DNC panel" << "scroll" << "stay";
    QTest::newRow("DNC panel, a field's label") << "DNC panel" << "label" << "stay";
    QTest::newRow("tag editor, list") << "tag editor" << "list" << "leave";
    QTest::newRow("tag editor, another field") << "tag editor" << "field2" << "next";
    QTest::newRow("configuration, check box") << "configuration" << "check" << "leave";
    QTest::newRow("configuration, another field") << "configuration" << "field2" << "next";
    QTest::newRow("machine editor, check box") << "machine editor" << "check" << "leave";
    QTest::newRow("machine editor, radio button") << "machine editor" << "radio" << "leave";
    QTest::newRow("machine editor, disabled field") << "machine editor" << "disabled" << "stay";
    QTest::newRow("table editor, the tool list") << "table editor" << "rows" << "leave";
    QTest::newRow("post-processor, the tick list") << "post-processor" << "rows" << "leave";
}

// A tap on another widget of the panel ends the field the keys serve: they
// leave, or serve the field tapped, and no key reaches the first field again;
// a list's scroll bar keeps them on it.
void TestXTaps::otherWidgetEndsField()
{
    QFETCH(QString, panel);
    QFETCH(QString, other);
    QFETCH(QString, keys);
    build(panel);
    // open runs only if build passed; the single check after it covers both.
    if (!QTest::currentTestFailed())
        open(panel);
    if (QTest::currentTestFailed())
        return;
    auto *field = qobject_cast<QLineEdit *>(part(panel, "field"));
    QWidget *tapped = part(panel, other);
    QVERIFY(field && tapped);
    QVERIFY(xTap(field));
    typeOnPanel("7");
    QCOMPARE(field->text(), QString("7"));

    // A tap opens the popup, and the last entry is picked.
    if (auto *combo = qobject_cast<QComboBox *>(tapped)) {
        QVERIFY(xTap(combo));
        QAbstractItemView *view = combo->view();
        PROCESS_WAIT_VERIFY(view->isVisible());
        const int pick = combo->count() - 1;
        // The list takes no release for a moment after it opened, and goes
        // a moment after the entry was picked: tap again only while it stays.
        const QPoint entry = view->visualRect(view->model()->index(pick, 0)).center();
        // At most five taps on the entry, each followed by a wait of up to 1 s for the popup to
        // close.
        for (int tries = 0; tries < 5 && view->isVisible(); ++tries) {
            QVERIFY(xTap(view->viewport(), entry));
            if (QTest::qWaitFor([view] { return !view->isVisible(); }, 1000))
                break;
        }
        PROCESS_WAIT_VERIFY(!view->isVisible());
        QCOMPARE(combo->currentIndex(), pick);
    } else if (auto *bar = qobject_cast<QScrollBar *>(tapped)) {
        QVERIFY(bar->isVisible() && bar->maximum() > 0);
        // Below the handle: the rows move down a page.
        QVERIFY(xTap(bar, QPoint(bar->width() / 2, bar->height() - 35)));
        PROCESS_WAIT_VERIFY(bar->value() > 0);
        // The value returns to 0 before the keys type again.
        bar->setValue(0);
    } else if (auto *rows = qobject_cast<QAbstractItemView *>(tapped)) {
        QRect at; // the second row, on a column shown; in a table of fields, a field's label
        // Columns are tried until one has a non-empty rect, which passes hidden columns. The
        // "rows" role uses row 1 and the label role uses row 0.
        for (int column = 0; at.isEmpty(); ++column)
            at = rows->visualRect(rows->model()->index(other == "rows" ? 1 : 0, column));
        QVERIFY(xTap(rows->viewport(), at.center()));
    } else {
        QVERIFY(xTap(tapped));
    }
    // Read after the tap, because the table editor refills the field with the tool tapped; the
    // "leave" check compares against this.
    const QString shown = field->text(); // the table editor shows the tool tapped
    // Runs of non-letters become '-', so "DNC panel, list" gives "xtaps-other-DNC-panel-list".
    saveScreen("xtaps-other-" + QString(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z]+"), "-"), field);
    if (keys == "leave") {
        // The closed key panel has size 0 by 0.
        PROCESS_WAIT_COMPARE(m_context->panel()->size(), QSize(0, 0));
        // On failure, the message names the target the keys still hold.
        QVERIFY2(!m_context->target(), m_context->target() ? qPrintable(m_context->target()->objectName() + m_context->target()->metaObject()->className()) : "");
        // A key that still arrives types nowhere.
        key('5')->click();
        QCOMPARE(field->text(), panel == "table editor" ? shown : QString("7"));
    } else {
        // For "stay" and "next", the keys must still be open to type.
        typeOnPanel("5");
        if (keys == "stay") {
            QCOMPARE(field->text(), QString("75"));
        } else {
            QCOMPARE(field->text(), QString("7"));
            QCOMPARE(qobject_cast<QLineEdit *>(tapped)->text(), QString("5"));
        }
    }
}

void TestXTaps::boxesKeepTheirLook_data()
{
    QTest::addColumn<QString>("panel");
    // The DataMatrix and table editor rows are left out here.
    for (const char *panel : {"DNC panel", "tag editor", "configuration", "machine editor", "table list",
                              "post-processor", "main window"})
        QTest::newRow(panel) << panel;
}

// A box opened over a panel keeps that panel as its parent and the program's
// box look: dark text on a light ground, on its label and on every button,
// each button as wide as its text in the font it is painted in. Every check
// box of the panel shows its state on its box.
void TestXTaps::boxesKeepTheirLook()
{
    QFETCH(QString, panel);
    build(panel);
    if (!QTest::currentTestFailed())
        open(panel);
    if (QTest::currentTestFailed())
        return;
    QWidget *parent = panelWidget(panel);
    QVERIFY(parent && parent->isVisible());
    // Signals are blocked, so the state changes never reach the panel. Each shown, enabled box
    // must differ from its unchecked image by a contrast of at least 3.0 when checked, and also
    // when partly checked if it is tristate. Its state is then restored.
    for (QCheckBox *b : parent->findChildren<QCheckBox *>()) {
        const QSignalBlocker quiet(b);
        const Qt::CheckState was = b->checkState();
        // The comma operator sets Unchecked first, and only then grabs the image.
        const QImage off = (b->setCheckState(Qt::Unchecked), b->grab().toImage());
        for (const Qt::CheckState state : {Qt::Checked, Qt::PartiallyChecked})
            if (b->isVisible() && b->isEnabled() && (state == Qt::Checked || b->isTristate())) {
                b->setCheckState(state);
                const double contrast = stateContrast(b->grab().toImage(), off);
                QVERIFY2(contrast >= 3.0, qPrintable(QString("%1 %2").arg(b->objectName()).arg(contrast)));
            }
        b->setCheckState(was);
    }
    RealBoxes shown;
    // Two boxes per panel: a three-button question, then the styled msgBox with Ok and Cancel.
    for (const bool styled : {false, true}) {
        QStringList low;
        QWidget *parentSeen = nullptr;
        WhenModalOpens look([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box || !box->isVisible())
                return false;
            parentSeen = box->parentWidget();
            const QImage image = box->grab().toImage();
            // qt_msgbox_label is the object name QMessageBox gives its text label.
            QList<QWidget *> texts{box->findChild<QLabel *>("qt_msgbox_label")};
            for (QAbstractButton *b : box->buttons()) {
                texts << b;
                QStyleOptionButton option;
                option.initFrom(b);
                // A button counts as cut when its contents rect is narrower than its text's
                // advance plus, with an icon, the icon width and 4 px. For example, 60 px of text
                // and a 16 px icon need 80 px.
                if (b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b).width()
                    < QFontMetrics(b->font()).horizontalAdvance(b->text()) + (b->icon().isNull() ? 0 : b->iconSize().width() + 4))
                    low << b->text() + " cut";
            }
            for (QWidget *w : texts) {
                // Each area is inset 2 px on every side and clipped to the grabbed image.
                const QRect area = QRect(w->mapTo(box, QPoint(0, 0)), w->size()).adjusted(2, 2, -2, -2);
                const int contrast = textContrast(image, area & image.rect());
                // Anything under 128 is listed by object name, or by class name when it has none.
                if (contrast < 128)
                    low << QString("%1 %2").arg(w->objectName().isEmpty() ? w->metaObject()->className()
                                                                          : w->objectName())
                               .arg(contrast);
            }
            saveScreen(QString("xtaps-box-over-%1%2").arg(QString(panel).replace(' ', '-'), styled ? "-styled" : ""), box);
            // Clicking the first button closes the box, so the opening call can return.
            box->buttons().first()->click();
            return true;
        });
        const QString text = "Connection error: the host refused the connection";
        if (styled)
            QMessageBoxKovra::msgBox(QMessageBox::Warning, parent, "Warning", text, QMessageBox::Ok | QMessageBox::Cancel,
                                     QMessageBox::Ok);
        else
            QMessageBoxKovra::question(parent, "Configuration", "Settings changed but not saved",
                                       QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        QVERIFY(look.done());
        // The box must keep the panel as its parent and not move up to the window.
        QCOMPARE(parentSeen, parent);
        QVERIFY2(low.isEmpty(), qPrintable(low.join(", ")));
    }
}

int main(int argc, char **argv)
{
    // The display first: the application takes the platform it names.
    VirtualDisplay display;
    // Set before the display could be read by initTestCase.
    s_display = &display;
    QApplication app(argc, argv);
    TestXTaps test;
    // Records the source path that QFINDTESTDATA searches.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_xtaps.moc"
