#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QtTest>

#include "axis/cAxisInterface.h"
#include "camera/PngFolderSource.h"
#include "camera/VideoCollector.h"
#include "camera/VideoStandIn.h"
#include "keyboard/myinputpanelcontext.h"
#include "shared/App.h"
#include "shared/FatalExit.h"
#include "shared/SharedStruct.h"
#include "support/ProcessWait.h"
#include "support/ToolingDb.h"

#include <sys/ioctl.h>

MainWindowBoard::MainWindowBoard()
{
    // Bytes build up in pending until a CR ends a frame, so a partial frame waits for its next
    // chunk. For example, the chunk "\x05S\r\x05B1" records and answers "\x05S", while "\x05B1"
    // stays pending.
    peer.setResponder([this](const QByteArray &chunk) {
        pending += chunk;
        QByteArray out;
        int end;
        while ((end = pending.indexOf('\r')) >= 0) {
            const QByteArray frame = pending.left(end);
            pending.remove(0, end + 1);
            frames << frame;
            // Only the text after the last ENQ counts as the body, and a frame with no ENQ is
            // taken whole.
            const int enq = frame.lastIndexOf('\x05');
            const QByteArray body = enq >= 0 ? frame.mid(enq + 1) : frame;
            // Each of the four request bodies is answered with the current line, once per request.
            if (body == "H" || body == "S" || body == "N" || body == "?") {
                ++requests;
                out += line;
            }
        }
        return out;
    });
}

int MainWindowBoard::count(const QByteArray &frame) const
{
    int n = 0;
    for (const QByteArray &f : frames)
        n += ("\x05" + f.mid(f.lastIndexOf('\x05') + 1) + "\r") == frame;
    return n;
}

QList<QByteArray> MainWindowBoard::outputs() const
{
    QList<QByteArray> out;
    for (const QByteArray &f : frames) {
        const int enq = f.lastIndexOf('\x05');
        const QByteArray body = enq >= 0 ? f.mid(enq + 1) : f;
        // Bodies starting with 'B' are returned in the order they arrived.
        if (body.startsWith('B'))
            out << body;
    }
    return out;
}

QImage MainWindowFixture::blankFrame()
{
    QImage frame(640, 640, QImage::Format_Grayscale8);
    // A white 640x640 grayscale picture.
    frame.fill(255);
    return frame;
}

void MainWindowFixture::setUpWindowCase(const QImage &frame)
{
    // As main() does: fields show and take a decimal point whatever the system locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The PNG source reads the folder that holds this picture.
    QVERIFY(frame.save(m_frames.filePath("frame.png")));
    // The program's own stand-in camera on that picture, kept at hand so
    // that a test can see what the device sent it.
    QFile node(m_frames.filePath("video0"));
    // Scan finds devices by node files matching video%d, so this empty file yields exactly one
    // camera.
    QVERIFY(node.open(QIODevice::WriteOnly));
    node.close();
    const QString folder = m_frames.path();
    m_cameras = new CVideoCollector(m_frames.filePath("video%d"), [this, folder](const QString &name) {
        CVideoStandIn::Config config;
        config.node = name;
        m_camera = std::make_shared<CVideoStandIn>(std::make_shared<CPngFolderSource>(folder), config);
        // The last camera made is kept in m_camera.
        return m_camera;
    });
    m_cameras->Scan();
    QCOMPARE(m_cameras->NumberOfVideoDevices(), 1);
    MainWindow::videoCollector = m_cameras;

    QApplication::setQuitOnLastWindowClosed(false);
    // The previous handler is saved here and restored in tearDownWindowCase.
    m_foundBoxHandler = QMessageBoxKovra::setHandler({});
    installBoxHandler();
    setFatalExitHook([this](int code) {
        // Every exit code is recorded, and it fails the test only when m_failOnFatalExit is set.
        m_exits << code;
        if (m_failOnFatalExit)
            QFAIL(qPrintable(QString("fatal exit %1").arg(code)));
    });
}

void MainWindowFixture::installBoxHandler()
{
    QMessageBoxKovra::setHandler([this](const QMessageBoxKovra::Box &box) {
        // The answer comes from queued answers first, then from m_answer unless it is NoButton,
        // then from the box's default, and otherwise Ok. Every box is recorded.
        m_boxes << box;
        if (!m_answers.isEmpty())
            return m_answers.takeFirst();
        if (m_answer != QMessageBox::NoButton)
            return m_answer;
        return box.defaultButton != QMessageBox::NoButton ? box.defaultButton : QMessageBox::Ok;
    });
}

void MainWindowFixture::tearDownWindowCase()
{
    // The global pointer is cleared before the collector it points to is deleted.
    MainWindow::videoCollector = nullptr;
    QMessageBoxKovra::setHandler(m_foundBoxHandler);
    setFatalExitHook({});
    delete m_cameras;
    m_cameras = nullptr;
    m_camera.reset();
}

void MainWindowFixture::setUpWindow()
{
    m_wd = std::make_unique<TestWorkDir>();
    App::resetKovraSettings();
    // Each test gets a fresh work directory, and the input-device folder lives inside it.
    MainWindow::inputDeviceFolder = m_wd->filePath("by-id");
    m_board = std::make_unique<MainWindowBoard>();
    QVERIFY(m_board->peer.isValid());
    m_boxes.clear();
    m_answers.clear();
    m_exits.clear();
    // The machine globals are reset to default-constructed values.
    MachineSettings = s_MachineSettings();
    CurrentMachine = s_machine();
}

void MainWindowFixture::tearDownWindow()
{
    m_answers.clear();
    // Yes becomes the fixed answer again for the next test.
    m_answer = QMessageBox::Yes;
    m_w.reset();
    ui = nullptr;
    m_board.reset();
    ToolingDb::close();
    App::resetKovraSettings();
    m_wd.reset();
}

void MainWindowFixture::writeSettings(const QMap<QString, QVariant> &values)
{
    QSettings &s = App::kovraSettings();
    // The port always points to this board's peer, but caller values are written afterwards and
    // can override it.
    s.setValue("/TTY/AxbPort", m_board->peer.slavePath());
    for (auto it = values.begin(); it != values.end(); ++it)
        s.setValue(it.key(), it.value());
    // Flushes the values to storage.
    s.sync();
}

void MainWindowFixture::showWithKeys()
{
    m_context = new MyInputPanelContext(m_w.get());
    m_context->install();
    m_w->setInputContext(m_context);
    m_w->show();
    // On an X server both come from the server.
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get(), kProcessWaitMs));
    m_w->activateWindow();
    PROCESS_WAIT_VERIFY(m_w->isActiveWindow());
}

void MainWindowFixture::removeKeys()
{
    if (m_w)
        m_w->setInputContext(nullptr);
    delete m_context;
    m_context = nullptr;
}

void MainWindowFixture::openWindow()
{
    m_w = std::make_unique<MainWindow>();
    ui = m_w->form();
}

void MainWindowFixture::feed(const QByteArray &line)
{
    m_board->line = line;
    // Counting requests proves nothing on a loaded machine: the link asks
    // again when its answer time runs out, parsed or not. Wait for the link
    // to have used this very line, twice: the window takes the first line it
    // ever gets only to reset the board, so after two it has shown it.
    const cAxisInterface *link = m_w->axisLink();
    // A Latin-1 suffix match lets a fed line keep its trailing CR.
    const auto usedNow = [&] { return !link->lastLine().isEmpty() && line.endsWith(link->lastLine().toLatin1()); };
    const int before = link->linesUsed();
    QTRY_VERIFY_WITH_TIMEOUT(link->linesUsed() > before && usedNow(), 30000);
    const int first = link->linesUsed();
    QTRY_VERIFY_WITH_TIMEOUT(link->linesUsed() > first && usedNow(), 30000);
}

bool MainWindowFixture::boardGotAllSent()
{
    if (!m_w) {
        return QTest::qWaitFor([this] {
            int unread = -1;
            // With no window, the check succeeds once the master side has no unread bytes left,
            // waiting up to 60 s.
            return ::ioctl(m_board->peer.masterFd(), FIONREAD, &unread) == 0 && unread == 0;
        }, 60000);
    }
    const QByteArray reset("\x05R\r");
    const int before = m_board->count(reset);
    m_w->axisLink()->resetAXB();
    // A reset request goes out and the board must record one more of them. Because the
    // pseudo-terminal keeps order, everything sent before it has then arrived.
    return QTest::qWaitFor([&] { return m_board->count(reset) > before; }, 60000);
}
