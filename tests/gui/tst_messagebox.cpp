/*
 * Tests the message-box wrapper QMessageBoxKovra in its two modes. With a handler installed,
 * through MessageBoxRecorder or setHandler, each call is recorded and answered from a script or by
 * its default. With no handler (RealBoxes in scope, checked through hasHandler), a real modal
 * QMessageBox opens and a queued timer presses its button. Checks that must end or fail a process
 * re-run this test binary with one slot name and an environment variable, then read the child's
 * standard output and exit code. The child slots skip themselves when their variable is unset, so
 * a normal run passes over them.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include "shared/FatalExit.h"
#include "widgets/QMessageBoxKovra.h"
#include "support/MessageBoxRecorder.h"
#include "support/Screenshot.h"
#include "support/TestWorkDir.h"
#include "support/UnexpectedBoxes.h"
#include "support/ProcessWait.h"

using Op = QMessageBox::StandardButton (*)(QWidget *, const QString &, const QString &, QMessageBox::StandardButtons,
                                            QMessageBox::StandardButton, const QString &);

class TestMessageBox : public QObject
{
    Q_OBJECT
private slots:
    void handlerRecords_data();
    void handlerRecords();
    void scriptedAnswersInOrder();
    void standardBoxWithoutHandler_data();
    void standardBoxWithoutHandler();
    void styledBoxRestoresWindows();
    void fatalExitObserved();
    void fatalExitEndsProcess();
    void fatalExitChild();
    void recorderGivesBackHandler();
    void unexpectedBoxFailsTest_data();
    void unexpectedBoxFailsTest();
    void unexpectedBoxChild();
};

namespace {
// Lets one data-driven test reach all four static entry points through the same Op signature.
// Information and any other icon, such as NoIcon, fall to the default branch and map to
// information.
Op operation(QMessageBox::Icon kind)
{
    switch (kind) {
    case QMessageBox::Critical:
        return &QMessageBoxKovra::critical;
    case QMessageBox::Warning:
        return &QMessageBoxKovra::warning;
    case QMessageBox::Question:
        return &QMessageBoxKovra::question;
    default:
        return &QMessageBoxKovra::information;
    }
}

// Presses the button of the open modal box once it shows (and keeps a
// picture of it when SCREENSHOT_DIR is set).
void pressLater(QMessageBox::StandardButton button, QString *seenText = nullptr, bool *seenModal = nullptr,
                const QString &shot = QString())
{
    // A zero-delay timer fires only once the event loop runs, which is after the modal box's exec
    // has started. If the active modal widget is not yet a QMessageBox, the lambda queues itself
    // again through pressLater, so it polls once per event-loop pass until the box shows. The
    // capture is by value so that the pointers and the screenshot name survive after pressLater
    // returns.
    QTimer::singleShot(0, [=]() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            pressLater(button, seenText, seenModal, shot);
            return;
        }
        if (seenText)
            *seenText = box->text();
        if (seenModal)
            *seenModal = box->isModal();
        if (!shot.isEmpty())
            saveScreenshot(box, shot);
        box->button(button)->click();
    });
}
}

// Each row gives an icon, the buttons offered, the default button and the scripted answer. The
// enum values travel as int columns and are cast back inside the test.
void TestMessageBox::handlerRecords_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("answer");
    QTest::newRow("critical") << int(QMessageBox::Critical) << int(QMessageBox::Ok) << int(QMessageBox::NoButton)
                              << int(QMessageBox::Ok);
    QTest::newRow("warning") << int(QMessageBox::Warning) << int(QMessageBox::Ok | QMessageBox::Cancel)
                             << int(QMessageBox::Cancel) << int(QMessageBox::Ok);
    QTest::newRow("question") << int(QMessageBox::Question) << int(QMessageBox::Yes | QMessageBox::No)
                              << int(QMessageBox::No) << int(QMessageBox::Yes);
    QTest::newRow("information") << int(QMessageBox::Information) << int(QMessageBox::Ok) << int(QMessageBox::Ok)
                                 << int(QMessageBox::Ok);
}

void TestMessageBox::handlerRecords()
{
    QFETCH(int, kind);
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    QFETCH(int, answer);
    QWidget parent;
    MessageBoxRecorder rec;
    // The scripted answer must win over the default. In the warning row the default is Cancel and
    // the script says Ok, so a returned Ok shows the script was used.
    rec.answer(QMessageBox::StandardButton(answer));
    const auto pressed = operation(QMessageBox::Icon(kind))(&parent, "Title", "Text",
                                                             QMessageBox::StandardButtons(buttons),
                                                             QMessageBox::StandardButton(defaultButton), "pic.png");
    QCOMPARE(int(pressed), answer);
    // Exactly one record per call, and it keeps every argument: kind, parent pointer, title, text,
    // buttons and default.
    QCOMPARE(rec.boxes().size(), 1);
    const QMessageBoxKovra::Box &b = rec.boxes().first();
    QCOMPARE(int(b.kind), kind);
    QCOMPARE(b.parent, &parent);
    QCOMPARE(b.title, QString("Title"));
    QCOMPARE(b.text, QString("Text"));
    QCOMPARE(int(b.buttons), buttons);
    QCOMPARE(int(b.defaultButton), defaultButton);
}

// Scripted answers are used up in call order. The first call has default Yes but returns the first
// script entry, No. The second has default No but returns Yes.
void TestMessageBox::scriptedAnswersInOrder()
{
    MessageBoxRecorder rec;
    rec.answer(QMessageBox::No);
    rec.answer(QMessageBox::Yes);
    QCOMPARE(QMessageBoxKovra::question(nullptr, "a", "1", QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes),
             QMessageBox::No);
    QCOMPARE(QMessageBoxKovra::question(nullptr, "a", "2", QMessageBox::Yes | QMessageBox::No, QMessageBox::No),
             QMessageBox::Yes);
    // Nothing scripted any more: the default button, else the first one.
    QCOMPARE(QMessageBoxKovra::question(nullptr, "a", "3", QMessageBox::Yes | QMessageBox::No, QMessageBox::No),
             QMessageBox::No);
    // The fourth call has no scripted answer and no default, so it gets the only button, Ok.
    // msgBox with an explicit icon is recorded like the named helpers, which is why record 3 has
    // kind Warning.
    QCOMPARE(QMessageBoxKovra::msgBox(QMessageBox::Warning, nullptr, "a", "4", QMessageBox::Ok, QMessageBox::NoButton),
             QMessageBox::Ok);
    QCOMPARE(rec.boxes().size(), 4);
    QCOMPARE(rec.boxes().at(3).kind, QMessageBox::Warning);
    QCOMPARE(rec.boxes().at(2).text, QString("3"));
}

void TestMessageBox::standardBoxWithoutHandler_data()
{
    QTest::addColumn<int>("press");
    QTest::newRow("yes") << int(QMessageBox::Yes);
    QTest::newRow("no") << int(QMessageBox::No);
}

void TestMessageBox::standardBoxWithoutHandler()
{
    QFETCH(int, press);
    // Inside RealBoxes no handler is set, so question opens a real box. pressLater must be queued
    // before the call because question blocks in exec until a button is clicked.
    RealBoxes real;
    QVERIFY(!QMessageBoxKovra::hasHandler());
    QString seenText;
    bool seenModal = false;
    // Both the Yes and No rows must come back as the button pressed. The box text and its modality
    // are read while it is still open.
    pressLater(QMessageBox::StandardButton(press), &seenText, &seenModal, "messagebox-question");
    const auto pressed = QMessageBoxKovra::question(nullptr, "Quit", "Quit application?",
                                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    QCOMPARE(int(pressed), press);
    QCOMPARE(seenText, QString("Quit application?"));
    QVERIFY(seenModal);
}

void TestMessageBox::styledBoxRestoresWindows()
{
    // main is named MainWindow but is not the box's parent. The test expects that window to be
    // disabled as well while the box is up.
    RealBoxes real;
    QWidget main;
    main.setObjectName("MainWindow");
    main.show();
    QWidget parent;
    parent.show();
    bool mainDisabled = false;
    bool parentDisabled = false;
    QString text;
    // This timer is queued before pressLater's timer, so it runs first, while the box is open. It
    // records that both windows were disabled at that moment; afterwards, both must be enabled
    // again.
    QTimer::singleShot(0, [&]() {
        mainDisabled = !main.isEnabled();
        parentDisabled = !parent.isEnabled();
    });
    pressLater(QMessageBox::Ok, &text, nullptr, "messagebox-styled");
    const auto pressed = QMessageBoxKovra::msgBox(QMessageBox::Information, &parent, "Head", "Body", QMessageBox::Ok,
                                                  QMessageBox::Ok);
    QCOMPARE(pressed, QMessageBox::Ok);
    QVERIFY(mainDisabled);
    QVERIFY(parentDisabled);
    QVERIFY(main.isEnabled());
    QVERIFY(parent.isEnabled());
    // The title and body come back as one rich-text string, with the title in strong and the body
    // in a paragraph.
    QVERIFY(text.contains("<strong>Head</strong>"));
    QVERIFY(text.contains("<p>Body</p>"));
}

void TestMessageBox::fatalExitObserved()
{
    MessageBoxRecorder rec;
    QList<int> codes;
    // The hook takes the exit code in place of ending the process, so the test can see fatalExit's
    // box and code 0. It is cleared before the first QCOMPARE, because a failing QCOMPARE returns
    // early and would otherwise leave the hook set for later tests.
    setFatalExitHook([&](int code) { codes << code; });
    fatalExit(nullptr, "Camera", "Impossible to detect camera!");
    setFatalExitHook({});
    QCOMPARE(codes, QList<int>{0});
    QCOMPARE(rec.boxes().size(), 1);
    QCOMPARE(rec.boxes().first().kind, QMessageBox::Critical);
    QCOMPARE(rec.boxes().first().text, QString("Impossible to detect camera!"));
    QCOMPARE(int(rec.boxes().first().buttons), int(QMessageBox::Ok));
    QCOMPARE(rec.boxes().first().defaultButton, QMessageBox::NoButton);
}

void TestMessageBox::fatalExitEndsProcess()
{
    TestWorkDir wd;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child re-runs this binary with only fatalExitChild. Exit status NormalExit with code 0,
    // plus the handler's line and no "returned", shows that fatalExit ended the process with code
    // 0 right after its box.
    env.insert("T8A_FATAL_CHILD", "1");
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {"fatalExitChild"});
    QVERIFY(p.waitForFinished(kProcessWaitMs));
    const QByteArray out = p.readAllStandardOutput();
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QVERIFY2(out.contains("box: Second|Program already in execution"), out.constData());
    QVERIFY2(!out.contains("returned"), out.constData());
}

// Runs only inside the child process of fatalExitEndsProcess.
void TestMessageBox::fatalExitChild()
{
    if (qEnvironmentVariableIsEmpty("T8A_FATAL_CHILD"))
        QSKIP("runs as the child of fatalExitEndsProcess");
    // The handler prints title and text to stdout so the parent can check which box fatalExit
    // raised.
    QMessageBoxKovra::setHandler([](const QMessageBoxKovra::Box &b) {
        std::printf("box: %s|%s\n", qPrintable(b.title), qPrintable(b.text));
        return QMessageBox::Ok;
    });
    fatalExit(nullptr, "Second", "Program already in execution");
    std::printf("returned\n");
    // This is reached only if fatalExit came back. The printf before it lets the parent see that
    // case even without QTest's report.
    QFAIL("fatalExit returned");
}

void TestMessageBox::recorderGivesBackHandler()
{
    QStringList seen;
    // setHandler hands back the handler it replaces. That handler is put back at the end so later
    // tests start from the same state.
    const auto found = QMessageBoxKovra::setHandler([&](const QMessageBoxKovra::Box &b) {
        seen << b.text;
        return QMessageBox::Ok;
    });
    {
        // While the recorder lives, it takes the boxes, so "recorded" never reaches seen. Its
        // destructor puts this test's handler back, so "after" does reach it.
        MessageBoxRecorder rec;
        QMessageBoxKovra::information(nullptr, "a", "recorded");
    }
    QMessageBoxKovra::information(nullptr, "a", "after");
    QMessageBoxKovra::setHandler(found);
    QCOMPARE(seen, QStringList{"after"});
}

void TestMessageBox::unexpectedBoxFailsTest_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("answer");
    QTest::newRow("message box") << "unexpected box: Delete: Delete tool?" << "answered 65536";   // No
    // An input dialog runs its own event loop. The expected answer 0 is QDialog::Rejected, the
    // result of exec after reject.
    QTest::newRow("input dialog") << "dialog left open for 300 ms: QInputDialog \"Tool\": Length" << "answered 0";
}

// A box no test expects fails the test at once and is answered as Enter
// would; a dialog left open in its own event loop fails it and is rejected.
void TestMessageBox::unexpectedBoxFailsTest()
{
    QFETCH(QString, failure);
    QFETCH(QString, answer);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child reads the data tag to pick its case. The 300 ms limit passed here is the figure
    // the expected failure text names.
    env.insert("T8A_BOX_CHILD", QTest::currentDataTag());
    env.insert("T8A_DIALOG_LIMIT_MS", "300");
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {"unexpectedBoxChild"});
    QVERIFY(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // One failed test function in the child gives it exit code 1. The output must contain both
    // QTest's FAIL line and the child's own answer line, which proves the child went on after the
    // failure.
    QCOMPARE(p.exitCode(), 1);
    QVERIFY2(out.contains("FAIL!  : TestMessageBox::unexpectedBoxChild() " + failure), qPrintable(out));
    QVERIFY2(out.contains(answer), qPrintable(out));
}

// Runs only inside the child process of unexpectedBoxFailsTest.
void TestMessageBox::unexpectedBoxChild()
{
    const QByteArray kind = qgetenv("T8A_BOX_CHILD");
    if (kind.isEmpty())
        QSKIP("runs as the child of unexpectedBoxFailsTest");
    int answer = -1;
    // This slot installs no handler, so this is a box no test expects. The parent expects it
    // answered with its default, No.
    if (kind == "message box") {
        answer = QMessageBoxKovra::question(nullptr, "Delete", "Delete tool?", QMessageBox::Yes | QMessageBox::No,
                                            QMessageBox::No);
    } else {
        QInputDialog box;
        box.setWindowTitle("Tool");
        box.setLabelText("Length");
        answer = box.exec();
    }
    std::printf("answered %d\n", answer);
    // Flushing makes the answer line reach the pipe, whatever buffering stdout has when it is not
    // a terminal.
    std::fflush(stdout);
}

// QTEST_MAIN runs only the slots named on the command line, which is how each child process runs a
// single slot.
QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
