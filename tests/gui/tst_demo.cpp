// The demo control panel: samples from "./demoImages", the window moved over
// them, the spindle blur and the position line it plays.
#include <QComboBox>
#include <QDial>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest>

#include <unistd.h>

#include "axis/cdemo.h"
#include "support/MessageBoxRecorder.h"
#include "support/ScopedLocale.h"
#include "support/Screenshot.h"
#include "support/TestWorkDir.h"
#include "support/ProcessWait.h"

namespace {

// A grey tool on a light ground: dark (30) left of column `edge`, light (230)
// from there to column `back` (exclusive), dark again after it.
QImage sample(int w, int h, int edge, int back = 1 << 30)
{
    // In Format_Grayscale8, each byte of a scan line is one pixel. The default back of 1 << 30
    // lies past any width, so only the dark-to-light step appears.
    QImage img(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        uchar *line = img.scanLine(y);
        for (int x = 0; x < w; ++x)
            line[x] = x < edge || x >= back ? 30 : 230;
    }
    return img;
}

bool save(const QImage &img, const QString &file)
{
    // The folder is made relative to the current directory, which is where cDemo looks for
    // "./demoImages".
    QDir().mkpath("demoImages");
    return img.save("demoImages/" + file);
}

QByteArray bytes(const QString &file)
{
    QFile f(file);
    // An unreadable file yields an empty array, so a later comparison fails rather than crashing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

template <typename T>
T *child(QWidget &w, const char *name)
{
    // Returns null when no child has that object name.
    return w.findChild<T *>(name);
}

} // namespace

class TestDemo : public QObject
{
    Q_OBJECT
private slots:
    void samples();
    void positionLine_data();
    void positionLine();
    void invalidPicture_data();
    void invalidPicture();
    void otherKindsConvertedInMemory_data();
    void otherKindsConvertedInMemory();
    void inspection();
    void spindleBlur_data();
    void spindleBlur();
    void closeIgnored();
    void screenshots();
    void virtualDisplay_data();
    void virtualDisplay();
};

// Only names ending in "-M.png" are listed, with the suffix removed and in sorted order, so tool01
// comes before tool02 even though it was saved second.
void TestDemo::samples()
{
    TestWorkDir wd;
    QVERIFY(save(sample(1280, 1024, 600), "tool02-M.png"));
    QVERIFY(save(sample(1280, 1024, 700), "tool01-M.png"));
    QVERIFY(save(sample(1280, 1024, 700), "other.png"));
    QVERIFY(save(sample(1280, 1024, 700), "tool03-m.png")); // the loader asks for "-M.png": not listed
    QVERIFY(wd.writeFile("demoImages/tool01.html", "<p>Boring bar</p>"));
    MessageBoxRecorder boxes;
    cDemo demo;
    auto *combo = child<QComboBox>(demo, "cmbImage");
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QString("tool01"));
    QCOMPARE(combo->itemText(1), QString("tool02"));
    QCOMPARE(demo.hasDemoImages(), 2);
    QCOMPARE(child<QTextEdit>(demo, "txtInfo")->toPlainText(), QString("Boring bar"));
    // The constructor's own switch leaves the vacuum flag off.
    QCOMPARE(demo.isVacuumOk(), 1);

    // Sample numbers start at 1, so 2 selects tool02. isVacuumOk goes from 1 to 2 with it, and
    // tool02 has no .html, so the info text clears.
    demo.slotSelectSample(2);
    QCOMPARE(combo->currentText(), QString("tool02"));
    QCOMPARE(demo.isVacuumOk(), 2);
    QCOMPARE(demo.getDemoImage().pixelIndex(599, 500), 30);
    QCOMPARE(demo.getDemoImage().pixelIndex(600, 500), 230);
    QVERIFY(child<QTextEdit>(demo, "txtInfo")->toPlainText().isEmpty());
    // 3 is past the two samples, so the combo and isVacuumOk both stay as they were.
    demo.slotSelectSample(3);
    QCOMPARE(combo->currentText(), QString("tool02"));
    QCOMPARE(demo.isVacuumOk(), 2);
    QVERIFY(boxes.boxes().isEmpty());
}

void TestDemo::positionLine_data()
{
    // One row per entry of wireLocales, so the position line's "C0.00" must keep its '.' whatever
    // the numeric locale is.
    QTest::addColumn<QByteArray>("locale");
    for (const QByteArray &locale : wireLocales())
        QTest::newRow(locale.constData()) << locale;
}

void TestDemo::positionLine()
{
    QFETCH(QByteArray, locale);
    USE_NUMERIC_LOCALE(locale);
    TestWorkDir wd;
    // 120 x 76 pixels more than the window: it starts centred at 60, 38.
    QVERIFY(save(sample(1400, 1100, 700), "tool01-M.png"));
    cDemo demo;
    QSignalSpy lines(&demo, &cDemo::updAxis);
    QVERIFY(lines.wait(30000));
    // At 60, 38, the line reads X19400 Z99620. After moving to 10, 5 it reads X19900 Z99950: (60 -
    // 10) × 10 = 500 and (38 - 5) × 10 = 330. Each pixel is worth 10, counted against the scroll
    // direction.
    QCOMPARE(lines.last().at(0).toString(), QString("X19400 Z99620 I0 O1 C0.00"));

    auto *sbX = child<QScrollBar>(demo, "sbX");
    QCOMPARE(sbX->maximum(), 120);
    QCOMPARE(child<QScrollBar>(demo, "sbY")->maximum(), 76);
    // Each scroll bar and its dial are linked both ways: setting either one moves the other.
    sbX->setValue(10);
    QCOMPARE(child<QDial>(demo, "dialX")->value(), 10);
    child<QDial>(demo, "dialY")->setValue(5);
    QCOMPARE(child<QScrollBar>(demo, "sbY")->value(), 5);
    child<QScrollBar>(demo, "sbC")->setValue(-45);
    QCOMPARE(child<QDial>(demo, "dialAngle")->value(), -45);
    lines.clear();
    QVERIFY(lines.wait(30000));
    QCOMPARE(lines.last().at(0).toString(), QString("X19900 Z99950 I0 O1 C-45.00"));
    // The window moved with X: the tool's edge is 10 pixels further left.
    child<QScrollBar>(demo, "sbC")->setValue(0);
    QCOMPARE(demo.getDemoImage().pixelIndex(689, 500), 30);
    QCOMPARE(demo.getDemoImage().pixelIndex(690, 500), 230);
    child<QPushButton>(demo, "pbResetC")->click();
    QCOMPARE(child<QDial>(demo, "dialAngle")->value(), 0);
}

void TestDemo::invalidPicture_data()
{
    // An empty content means a 1279-pixel-wide picture, one short of the window. For the
    // inspection row any non-empty value serves, since a valid measure picture is saved and only
    // the -I.png is missing.
    QTest::addColumn<QByteArray>("content"); // empty: a picture smaller than the window
    QTest::addColumn<bool>("inspection");
    QTest::newRow("not a picture") << QByteArray("not a png") << false;
    QTest::newRow("smaller than the window") << QByteArray() << false;
    QTest::newRow("inspection picture missing") << QByteArray("-") << true;
}

void TestDemo::invalidPicture()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, inspection);
    TestWorkDir wd;
    if (inspection)
        QVERIFY(save(sample(1300, 1100, 700), "tool01-M.png"));
    else if (content.isEmpty())
        QVERIFY(save(sample(1279, 1024, 700), "tool01-M.png"));
    else
        QVERIFY(wd.writeFile("demoImages/tool01-M.png", content));
    MessageBoxRecorder boxes;
    cDemo demo;
    // In the inspection case the error appears only when switching to inspection, not while the
    // panel is being built.
    if (inspection) {
        QVERIFY(boxes.boxes().isEmpty());
        demo.setInspection(true);
    }
    QCOMPARE(boxes.boxes().size(), 1);
    const QMessageBoxKovra::Box box = boxes.boxes().first();
    QCOMPARE(box.kind, QMessageBox::Critical);
    QCOMPARE(box.parent, static_cast<QWidget *>(nullptr));
    QCOMPARE(box.title, QString("Demo"));
    QCOMPARE(box.text, QString("Invalid demo image!"));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // After the error, the frame is a white 1280×1024 picture.
    QImage white(1280, 1024, QImage::Format_Grayscale8);
    white.fill(255);
    QCOMPARE(demo.getDemoImage().convertToFormat(QImage::Format_Grayscale8), white);
}

void TestDemo::otherKindsConvertedInMemory_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("colour") << int(QImage::Format_RGB32);
    QTest::newRow("16-bit grey") << int(QImage::Format_Grayscale16);
    QTest::newRow("8-bit grey") << int(QImage::Format_Grayscale8);
}

// A sample that is not 8-bit indexed is used as grey, and its file stays as it was.
void TestDemo::otherKindsConvertedInMemory()
{
    QFETCH(int, format);
    TestWorkDir wd;
    // The red square covers 800..899 × 400..499, so pixel 850, 450 lies inside it in the colour
    // row.
    QImage picture = sample(1280, 1024, 640).convertToFormat(QImage::Format_RGB32);
    QPainter(&picture).fillRect(QRect(800, 400, 100, 100), qRgb(200, 40, 40));
    QVERIFY(save(picture.convertToFormat(QImage::Format(format)), "tool01-M.png"));
    const QByteArray before = bytes("demoImages/tool01-M.png");
    MessageBoxRecorder boxes;
    cDemo demo;
    QVERIFY(boxes.boxes().isEmpty());
    const QImage frame = demo.getDemoImage();
    // Whatever format was saved, the frame is 8-bit indexed with the grey values kept.
    QCOMPARE(frame.format(), QImage::Format_Indexed8);
    QCOMPARE(frame.pixelIndex(100, 100), 30);
    QCOMPARE(frame.pixelIndex(700, 100), 230);
    if (format == QImage::Format_RGB32)
        QCOMPARE(frame.pixelIndex(850, 450), qGray(200, 40, 40));
    // The file's bytes and the folder's listing stay unchanged: the conversion happens only in
    // memory.
    QCOMPARE(bytes("demoImages/tool01-M.png"), before);
    QCOMPARE(QDir("demoImages").entryList(QDir::Files), QStringList{"tool01-M.png"});
}

void TestDemo::inspection()
{
    TestWorkDir wd;
    QVERIFY(save(sample(1400, 1100, 700), "tool01-M.png"));
    // The inspection picture is smaller than the measure one.
    QVERIFY(save(sample(1300, 1050, 650), "tool01-I.png"));
    MessageBoxRecorder boxes;
    cDemo demo;
    demo.show();
    // 120, 76 are the measure picture's maxima. The inspection picture, 1300 × 1050, allows only
    // 20 and 26, so the values are clamped to those.
    child<QScrollBar>(demo, "sbX")->setValue(120);
    child<QScrollBar>(demo, "sbY")->setValue(76);
    const int vacuum = demo.isVacuumOk();

    demo.setInspection(true);
    QVERIFY(boxes.boxes().isEmpty());
    for (const char *name : {"dialAngle", "sbC", "lblC", "pbResetC"})
        QVERIFY2(!child<QWidget>(demo, name)->isVisible(), name);
    // The window stays inside the picture: at 20, 26, its right and lower edge.
    QCOMPARE(child<QScrollBar>(demo, "sbX")->maximum(), 20);
    QCOMPARE(child<QScrollBar>(demo, "sbX")->value(), 20);
    QCOMPARE(child<QScrollBar>(demo, "sbY")->value(), 26);
    const QImage frame = demo.getDemoImage();
    QCOMPARE(frame.size(), QSize(1280, 1024));
    // Row 1023 is the last row. The inspection edge at 650, seen from x 20, falls at 630.
    QCOMPARE(frame.pixelIndex(629, 1023), 30);
    QCOMPARE(frame.pixelIndex(630, 1023), 230);
    QCOMPARE(demo.isVacuumOk(), vacuum);

    demo.setInspection(false);
    for (const char *name : {"dialAngle", "sbC", "lblC", "pbResetC"})
        QVERIFY2(child<QWidget>(demo, name)->isVisible(), name);
    // Back on the measure picture, x stays at 20, so its edge at 700 falls at 680.
    QCOMPARE(demo.getDemoImage().pixelIndex(679, 0), 30);
    QCOMPARE(demo.getDemoImage().pixelIndex(680, 0), 230);
}

void TestDemo::spindleBlur_data()
{
    QTest::addColumn<int>("dial");
    QTest::addColumn<int>("edge"); // dark to light
    QTest::addColumn<int>("back"); // light to dark
    QTest::newRow("10 degrees") << 10 << 640 << 900;
    QTest::newRow("-10 degrees") << -10 << 640 << 900;
    // The ramps would reach past both sides of the frame.
    QTest::newRow("end of the dial") << 360 << 100 << 1200;
    QTest::newRow("other end of the dial") << -360 << 100 << 1200;
}

// Each step between dark and light becomes a ramp of |dial| pixels; the scan
// and the ramps stay inside the frame however far the dial turns.
void TestDemo::spindleBlur()
{
    QFETCH(int, dial);
    QFETCH(int, edge);
    QFETCH(int, back);
    TestWorkDir wd;
    QVERIFY(save(sample(1280, 1024, edge, back), "tool01-M.png"));
    cDemo demo;
    const QImage sharp = demo.getDemoImage();
    child<QDial>(demo, "dialAngle")->setValue(dial);
    const QImage frame = demo.getDemoImage();
    QCOMPARE(frame.size(), QSize(1280, 1024));
    // Rows around the blurred band are untouched.
    for (int y : {0, 191, 832, 1023})
        QCOMPARE(QByteArray((const char *)frame.constScanLine(y), 1280),
                 QByteArray((const char *)sharp.constScanLine(y), 1280));
    // step is integer division, so a dial of 10 gives 25 and a dial of 360 gives 0.
    const int w = std::abs(dial);
    const int step = 255 / w;
    // For w = 10, the pixels before the edge read 250 down to 25, from edge-1 to edge-10. After
    // back they read 230 down to 5, from back to back+9. The bounds checks keep every index inside
    // columns 0 to 1279.
    for (int y : {192, 500, 831}) {
        if (edge - w - 1 >= 0)
            QCOMPARE(frame.pixelIndex(edge - w - 1, y), 30);
        for (int k = 1; k <= w && edge - k >= 0; ++k)
            QCOMPARE(frame.pixelIndex(edge - k, y), step * (w - k + 1));
        QCOMPARE(frame.pixelIndex(edge, y), 230);
        for (int i = 0; i < w && back + i < 1280; ++i)
            QCOMPARE(frame.pixelIndex(back + i, y), 255 - step * (i + 1));
        if (back + w < 1280)
            QCOMPARE(frame.pixelIndex(back + w, y), 30);
    }
}

void TestDemo::closeIgnored()
{
    TestWorkDir wd;
    MessageBoxRecorder boxes;
    cDemo demo;
    demo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&demo));
    // close() returns false when the close is refused, and Escape must not hide the panel either.
    QVERIFY(!demo.close());
    QTest::keyClick(&demo, Qt::Key_Escape);
    QVERIFY(demo.isVisible());
    QCOMPARE(demo.windowTitle(), QString("Demo control panel"));
}

void TestDemo::screenshots()
{
    TestWorkDir wd;
    // Two tools on a light ground, each with its description and tool picture.
    const QList<QPolygon> outlines{QPolygon(QRect(0, 480, 760, 140)),
                                   QPolygon({QPoint(0, 450), QPoint(640, 450), QPoint(760, 550), QPoint(640, 650),
                                             QPoint(0, 650)})};
    for (int i = 0; i < 2; ++i) {
        // An edge of 0 makes the whole picture light, and the polygons then paint each tool dark
        // on it.
        QImage tool = sample(1400, 1100, 0);
        QPainter p(&tool);
        p.setBrush(QColor(30, 30, 30));
        p.drawPolygon(outlines[i]);
        p.end();
        const QString name = QString("tool0%1").arg(i + 1);
        QVERIFY(save(tool, name + "-M.png"));
        QVERIFY(save(tool.scaled(300, 86), name + "-P.png"));
        QVERIFY(wd.writeFile("demoImages/" + name + ".html",
                             i ? "<h3>Drill</h3><p>Point angle 118 degrees</p>" : "<h3>Boring bar</h3>"));
    }
    MessageBoxRecorder boxes;
    cDemo demo;
    demo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&demo));
    QVERIFY(child<QLabel>(demo, "lblDemoImage")->isVisible());
    QVERIFY(child<QLabel>(demo, "lblTool")->isVisible());
    saveScreenshot(&demo, "demo-panel-tool01");
    demo.slotSelectSample(2);
    child<QDial>(demo, "dialAngle")->setValue(30);
    saveScreenshot(&demo, "demo-panel-tool02");
    QVERIFY(boxes.boxes().isEmpty());
}

void TestDemo::virtualDisplay_data()
{
    // Each row is a shell script. %1 is replaced by the chain that starts the display and runs the
    // checks, and "%2 " by the prefix that runs as nobody. Any output other than the display size
    // fails the row.
    QTest::addColumn<QString>("then"); // what the script does on the display, "%1" its script, "%2 " another user; it prints what is amiss
    QTest::newRow("the demo's own display") << "%1";
    // head exits after the first line, so later writes meet a closed pipe.
    QTest::newRow("its output's reader gone") << "{ %1; while sleep 0.1; do echo; done; } | head -n 1";
    QTest::newRow("its output's reader gone after its last line") << "{ %1 && { sleep 600 & APP=$!; wait $APP; }; } | head -n 1";
    // The program keeps writing to stderr, which goes into a pipe whose reader has gone. The loop
    // after the pipe waits until the marker file appears or the process is gone, and reports if it
    // is gone without the marker.
    QTest::newRow("the program's errors into the pipe, its reader gone") << "{ %1 && start_program sh -c 'trap \"\" TERM; while "
        "echo >&2; do sleep 0.05; done; : >\"$0\"' \"$1/m\" && wait $APP; } 2>&1 | head -n 2 | head -n 1; while [ ! -e \"$1/m\" ] && pgrep -f "
        "\"$1/m\" >/dev/null; do sleep 0.1; done; [ -e \"$1/m\" ] || echo the program was killed by the pipe";
    // trap prints the handlers that are set. Each EXIT, HUP, INT, PIPE and TERM handler must begin
    // by ignoring INT TERM HUP PIPE.
    QTest::newRow("its end handlers ignore further end signals first") << "%1 && trap >\"$1/t\" && [ \"$(while read -r l; do eval "
        "\"set -- $l\"; case \"$3\" in \"trap '' INT TERM HUP PIPE; \"*) echo $4;; esac; done <\"$1/t\" | sort | xargs)\" = "
        "\"EXIT HUP INT PIPE TERM\" ] || echo an end handler takes further end signals";
    // nobody holds flocks on both folders and both lock files. The loop waits until both folders
    // are really locked, and the demo's own hold and lock must still succeed under that.
    QTest::newRow("another user's locks held") << "%1 && chmod 755 \"$1\" && mkdir \"$1/d\" && (hold_demo_folder \"$1/d\" && lock_build "
        "\"$1\") && for f in \"$1\" \"$1/d\" \"$1/demo-build.lock\" \"$1/d/demo.lock\"; do %2 sh -c '{ flock 3 && exec sleep 60; } "
        "3<\"$0\"' \"$f\" 2>/dev/null & held=\"$held $!\"; done; while flock -n \"$1\" true || flock -n \"$1/d\" true; do sleep 0.1; "
        "done; { hold_demo_folder \"$1/d\" && lock_build \"$1\"; } >/dev/null || echo not held; kill $held 2>/dev/null";
    // grep -v removes only the expected refusal message. "not held", "started" or any other line
    // reaches the output and fails the row.
    QTest::newRow("a second start while one starts in its folder") << "%1 && mkdir \"$1/d\" && { hold_demo_folder \"$1/d\" || echo "
        "not held; } && { T8A_DEMO_DIR=\"$1/d\" \"$0/scripts/demo.sh\" 2>&1 && echo started; } | grep -vxF \"demo: another demo is starting in $1/d\"";
}

// The demo's clients reach the server it started, not another user's whose files were gone; no other user its.
// However the script ends, nothing it started is left.
void TestDemo::virtualDisplay()
{
    QFETCH(QString, then);
    TestWorkDir wd;
    // setpriv can switch to another user only when run as root.
    if (::geteuid() != 0)
        QSKIP("only the super user may act as another user");
    const QString nobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
    QProcess other, demo;
    pid_t leader = 0;
    // The guard ends the session, and the display with it, on every exit from the test, including
    // a failed QVERIFY.
    const auto ended = qScopeGuard([&] { endSession(demo, leader); });  // its display with it
    // On a number it finds free itself: such a server of another run has no files either.
    other.start("sh", {"-c", "exec " + nobody + "Xvfb -displayfd 1 -screen 0 640x480x24 -nolisten tcp"});
    PROCESS_WAIT_VERIFY(other.canReadLine());
    const QString x = QString::fromLatin1(other.readLine()).trimmed();
    // Removing the socket leaves this server running with no file under /tmp/.X11-unix, so its
    // number looks free to the demo.
    QVERIFY(QFile::remove("/tmp/.X11-unix/X" + x));  // it makes no lock file
    // setsid puts the script in its own session, whose id is the process id read below. $0 is the
    // source folder and $1 the work folder.
    demo.start("setsid", {"sh", "-c",
                          ". \"$0/scripts/demo-workdir.sh\" && " + then.arg("at_end stop_demo_processes && start_virtual_display && "
                          "xdpyinfo | sed -n 's/^ *dimensions: *\\([0-9x]*\\) .*/\\1/p' && "
                          "{ ! " + nobody + "xdpyinfo >/dev/null 2>&1 || echo another user sees it; }").replace("%2 ", nobody),
                          qEnvironmentVariable("T8A_SOURCE_DIR"), wd.path()});
    QVERIFY(demo.waitForStarted(kProcessWaitMs));
    leader = pid_t(demo.processId());
    QVERIFY(demo.waitForFinished(kProcessWaitMs));
    other.terminate();
    QVERIFY(other.waitForFinished(kProcessWaitMs));
    QCOMPARE(demo.readAllStandardOutput(), QByteArray("1024x768\n"));
    // pgrep -s lists everything left in that session; the check must eventually find none.
    PROCESS_WAIT_VERIFY(QProcess::execute("sh", {"-c", "! pgrep -s \"$0\" >/dev/null", QString::number(leader)}) == 0);
}

QTEST_MAIN(TestDemo)
#include "tst_demo.moc"
