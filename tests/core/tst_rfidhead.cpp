/*
 * Tests the Balluff RFID head driver QBalluff and its telegram helpers, plus how the head and the
 * data-matrix scanner behave on a hang-up. Telegram building and answer parsing are checked
 * directly. Reads and writes run either in query mode on a pseudo-terminal driven by
 * FakeBalluffHead, or in CTS mode through a scripted BalluffHeadPort that the head owns. Waits and
 * aborts depend on readBalluff and writeBalluff handling events while they wait, so timers and
 * queued connections fire in the middle of an operation. The settings for the AXB and DNC ports
 * are set once in initTestCase and are reserved, so the head refuses to open them.
 */
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include "axis/QextSerialPort.h"
#include "dnc/dmScanner.h"
#include "rfid/BalluffTelegram.h"
#include "rfid/qballuff.h"
#include "shared/App.h"
#include "support/BalluffHeadPort.h"
#include "support/FakeBalluffHead.h"
#include "support/TestWorkDir.h"
#include "support/ProcessWait.h"

namespace {

bool openOn(QBalluff &head, const QString &port)
{
    // 9600 baud, 8 data bits, even parity, 1 stop bit, no flow control, for every head in these
    // tests.
    return head.openBalluffInterface(port, BAUD9600, DATA_8, PAR_EVEN, STOP_1, FLOW_OFF);
}

// A head in CTS mode behind the scripted port.
struct CtsHead
{
    // A plain pointer kept for scripting the port. The head owns it, so the test must not delete
    // it.
    BalluffHeadPort *port;
    QBalluff head;
    CtsHead() : CtsHead(new BalluffHeadPort) {}
    // The unique_ptr hands the port to the head; port is declared first, so it is set before head
    // is built.
    explicit CtsHead(BalluffHeadPort *p) : port(p), head(std::unique_ptr<AbstractSerialPort>(p)) {}
};

// The byte i*7+3, cut to 8 bits. Since 7 is odd, all 256 values differ within one run, so a
// shifted or cut read shows up; pattern(3) is 03 0A 11.
QByteArray pattern(int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char(i * 7 + 3));
    return b;
}

} // namespace

class TestRfidHead : public QObject
{
    Q_OBJECT
    TestWorkDir dir;

private slots:
    void initTestCase()
    {
        // Fake names that refusedPorts compares against; nothing is opened on them.
        App::kovraSettings().setValue("/TTY/AxbPort", "/dev/axb-test");
        App::kovraSettings().setValue("/TTY/DncPort", "/dev/dnc-test");
    }

    void telegrams_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("expected");
        // Telegram layout: command, 4-digit address, 4-digit length, head, flag, then a BCC. The
        // BCC is the XOR of all earlier bytes: 'L' with the "0000" zeros cancelling gives 0x4C,
        // "0512" XORs to 0x06, the two '1's cancel, so the BCC is 0x4A.
        QTest::newRow("read 0 512 1 1") << BalluffTelegram::request('L', 0, 512, 1, 1)
                                        << QByteArray::fromHex("4C303030303035313231314A");
        QTest::newRow("write 16 4 2 0") << BalluffTelegram::request('P', 16, 4, 2, 0)
                                        << QByteArray("P0016000420") + char('P' ^ '1' ^ '6' ^ '4' ^ '2' ^ '0' ^ '0' ^ '0' ^ '0' ^ '0' ^ '0');
        QTest::newRow("presence") << BalluffTelegram::presenceQuery() << QByteArray::fromHex("5555");
        QTest::newRow("data block") << BalluffTelegram::dataBlock(QByteArray::fromHex("0102"))
                                    << QByteArray::fromHex("02010201");
    }

    void telegrams()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, expected);
        QCOMPARE(bytes.toHex(' '), expected.toHex(' '));
    }

    void answers()
    {
        char code = 0;
        using namespace BalluffTelegram;
        // A lone ACK is not yet a complete answer.
        QCOMPARE(requestAnswer(QByteArray("\x06"), &code), Incomplete);
        QCOMPARE(requestAnswer(QByteArray("\x06" "0"), &code), Acknowledged);
        // Only an ACK followed by '0' counts as acknowledged.
        QCOMPARE(requestAnswer(QByteArray("\x06" "1"), &code), Other); // ACK with another digit waits on
        // A NAK followed by a digit is a refusal, and that digit is stored in code.
        QCOMPARE(requestAnswer(QByteArray("\x15" "7"), &code), Refused);
        QCOMPARE(code, '7');
        QCOMPARE(presenceAnswer("0x"), 1);
        QCOMPARE(presenceAnswer("1x"), 2);
        QCOMPARE(presenceAnswer("0"), 0);
    }

    void refusedPorts_data()
    {
        QTest::addColumn<QString>("dnc");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("error");
        QTest::newRow("DNC port") << "/dev/dnc-test" << "/dev/dnc-test" << "TTY port used by DNC";
        // With no DNC port set, an empty port name equals it, so it is refused as the DNC port.
        QTest::newRow("empty name, no DNC port") << "" << "" << "TTY port used by DNC";
        QTest::newRow("AXB port") << "/dev/dnc-test" << "/dev/axb-test" << "TTY port used by AXB";
        // The AXB name is compared as a whole, so a longer name is not refused for it and just
        // fails to open.
        QTest::newRow("AXB compared whole") << "/dev/dnc-test" << "/dev/axb-test2" << "Unable to open /dev/axb-test2";
        QTest::newRow("head held by another program") << "/dev/dnc-test" << "held"
                                                      << "TTY port %1 used by another program";
    }

    void refusedPorts()
    {
        QFETCH(QString, dnc);
        QFETCH(QString, port);
        QFETCH(QString, error);
        App::kovraSettings().setValue("/TTY/DncPort", dnc);
        FakeBalluffHead peer;
        QextSerialPort otherProgram(peer.slavePath());
        if (port == "held") {
            port = peer.slavePath();
            // Another program holds the pseudo-terminal, so the head's open must detect that.
            QVERIFY(otherProgram.open(QIODevice::ReadWrite));
        }
        QBalluff head;
        QVERIFY(!openOn(head, port));
        // Only the last row's text has %1; for the others arg leaves the text unchanged.
        QCOMPARE(head.getError(), error.arg(port));
        QVERIFY(!head.isOpen());
        // Puts the DNC setting back for the tests that follow.
        App::kovraSettings().setValue("/TTY/DncPort", "/dev/dnc-test");
    }

    // Query mode on a pseudo-terminal: head and flag go out as 1.
    void queryModeReadWrite()
    {
        FakeBalluffHead peer;
        // A 600-byte tag, larger than the 512 bytes read, so a read that ignores the address or
        // length fails the comparison.
        peer.model.tag = pattern(600);
        QBalluff head;
        QVERIFY(openOn(head, peer.slavePath()));
        head.setBisM(true);
        QByteArray out;
        // Asks for head 3 and flag 0, but the request on the line below carries 1 and 1.
        QVERIFY2(head.readBalluff(&out, 0, 512, 3, 0), qPrintable(head.getError()));
        QCOMPARE(out, pattern(600).left(512));
        // In query mode a presence query "UU" goes out before the read request.
        QCOMPARE(peer.model.telegrams.value(0), QByteArray::fromHex("5555"));
        QCOMPARE(peer.model.telegrams.value(1), QByteArray::fromHex("4C303030303035313231314A"));

        QVERIFY(head.writeBalluff(QByteArray("ABCD"), 16, 4, 2, 0));
        QCOMPARE(peer.model.tag.mid(16, 4), QByteArray("ABCD"));
        QCOMPARE(peer.model.telegrams.last(), BalluffTelegram::dataBlock("ABCD"));
        // The write request also goes out with head and flag 1, and the data block is the last
        // thing sent.
        QVERIFY(peer.model.telegrams.contains(BalluffTelegram::request('P', 16, 4, 1, 1)));
        // Returning to BC_IDLE first makes the close a normal one.
        head.setState(QBalluff::BC_IDLE);
        head.closeBalluffInterface();
        QVERIFY(!head.isOpen());
        // An even-parity line on a pseudo-terminal opens again (the editor
        // opens the head at every showing).
        QVERIFY2(openOn(head, peer.slavePath()), qPrintable(head.getError()));
        QVERIFY(head.readBalluff(&out, 0, 4, 1, 1));
    }

    void readReplies_data()
    {
        QTest::addColumn<bool>("badBcc");
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::newRow("wrong BCC") << true << QByteArray() << false << "BCC error, received bcc is wrong";
        QTest::newRow("longer, good BCC") << false << QByteArray("xy") << true << "";
    }

    void readReplies()
    {
        QFETCH(bool, badBcc);
        QFETCH(QByteArray, prefix);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        FakeBalluffHead peer;
        peer.model.tag = pattern(16);
        // badReadBcc makes the fake head send a wrong checksum; readPrefix puts extra bytes before
        // the data in its reply.
        peer.model.badReadBcc = badBcc;
        peer.model.readPrefix = prefix;
        QBalluff head;
        QVERIFY(openOn(head, peer.slavePath()));
        head.setBisM(true);
        QByteArray out;
        QCOMPARE(head.readBalluff(&out, 0, 16, 1, 1), ok);
        if (ok)
            QCOMPARE(out, prefix + pattern(16));
        else
            QCOMPARE(head.getError(), error);
    }

    // NAK codes on a CTS-mode head; a code without text keeps the last one.
    void nakCodes_data()
    {
        QTest::addColumn<QByteArray>("codes");
        QTest::addColumn<QString>("error");
        // Each character is one write in turn, answered by a NAK with that code. Only the last
        // error text is checked.
        QTest::newRow("1") << QByteArray("1") << "No data carrier present";
        // Code 5 gives the same text as code 1.
        QTest::newRow("5 like 1") << QByteArray("45") << "No data carrier present";
        QTest::newRow("4") << QByteArray("4") << "Write error";
        // E sets the CRC text; the following D, which has no text of its own, leaves it unchanged.
        QTest::newRow("D keeps the previous text") << QByteArray("ED") << "CRC error, CRC on data carrier is wrong";
    }

    void nakCodes()
    {
        QFETCH(QByteArray, codes);
        QFETCH(QString, error);
        CtsHead h;
        // CTS is asserted from the start, so the head sends at once and gets the NAK.
        h.port->setLineStatus(LS_CTS);
        QVERIFY(openOn(h.head, "/dev/rfid-test"));
        for (char c : codes) {
            h.port->withModel([c](BalluffHeadModel &m) { m.nakCodes = {c}; });
            QVERIFY(!h.head.writeBalluff("x", 0, 1, 1, 1));
            QCOMPARE(h.head.getState(), QBalluff::BC_ERROR);
        }
        QCOMPARE(h.head.getError(), error);
    }

    // CTS mode: the operation waits for the line, then reads.
    void ctsModeWaitsForTag()
    {
        CtsHead h;
        h.port->withModel([](BalluffHeadModel &m) { m.tag = pattern(32); });
        QVERIFY(openOn(h.head, "/dev/rfid-test"));
        // Sets CTS after 100 ms, while readBalluff is already waiting. This only works because the
        // wait handles events.
        QTimer::singleShot(100, [&h] { h.port->setLineStatus(LS_CTS); });
        QByteArray out;
        QVERIFY2(h.head.readBalluff(&out, 0, 32, 2, 0), qPrintable(h.head.getError()));
        QCOMPARE(out, pattern(32));
        // In CTS mode the request carries the caller's head and flag, here 2 and 0. The telegram
        // is 12 bytes.
        QCOMPARE(h.port->written().left(12), BalluffTelegram::request('L', 0, 32, 2, 0));
    }

    // A head that sends garbage while the program waits for a tag: what is kept
    // of it stays bounded.
    void garbageWhileWaiting()
    {
        CtsHead h;
        QVERIFY(openOn(h.head, "/dev/rfid-test"));
        // Four times the buffer limit is fed in 4096-byte pieces, one every 2 ms, and then the
        // read is aborted.
        const int total = 4 * QBalluff::kMaxReceived;
        int fed = 0;
        int largest = 0;
        QTimer feeder;
        connect(&feeder, &QTimer::timeout, [&] {
            // Measures the buffer before each piece arrives, so largest is the most the head has
            // kept.
            largest = std::max(largest, h.head.getBuffer().size());
            if (fed >= total) {
                h.head.abortOperation();
                return;
            }
            h.port->feed(QByteArray(4096, 'g'));
            fed += 4096;
        });
        feeder.start(2);
        QByteArray out;
        QVERIFY(!h.head.readBalluff(&out, 0, 8, 1, 0));
        QCOMPARE(h.head.getError(), QString("Operation aborted by user"));
        QVERIFY2(largest <= QBalluff::kMaxReceived, qPrintable(QString("kept %1 bytes").arg(largest)));
        // Proves the garbage did arrive, so the limit check above means something.
        QVERIFY(largest > 0);
    }

    void abortDuringPresenceWait_data()
    {
        QTest::addColumn<bool>("queryMode");
        QTest::newRow("query mode") << true;
        QTest::newRow("CTS mode") << false;
    }

    void abortDuringPresenceWait()
    {
        QFETCH(bool, queryMode);
        FakeBalluffHead peer;
        peer.model.tagPresent = false;
        CtsHead h;
        // Query mode uses its own head, owned by owned, on the pseudo-terminal. CTS mode uses h's
        // head, whose CTS line is never raised.
        QBalluff &head = queryMode ? *new QBalluff : h.head;
        std::unique_ptr<QBalluff> owned(queryMode ? &head : nullptr);
        QVERIFY(openOn(head, queryMode ? peer.slavePath() : QString("/dev/rfid-test")));
        head.setBisM(queryMode);
        QSignalSpy cts(&head, &QBalluff::toggledCTS);
        // Abort once the head is waiting for a tag: in query mode when it
        // reported the first empty answer, in CTS mode while it watches CTS.
        // The long timer only ends a wait that never starts.
        if (queryMode)
            connect(&head, &QBalluff::toggledCTS, &head, &QBalluff::abortOperation, Qt::QueuedConnection);
        QTimer::singleShot(queryMode ? 60000 : 300, &head, &QBalluff::abortOperation);
        QByteArray out;
        QVERIFY(!head.readBalluff(&out, 0, 8, 1, 1));
        QCOMPARE(head.getError(), QString("Operation aborted by user"));
        if (queryMode) {
            QVERIFY(cts.count() >= 1);
            // The first report is false: no tag present.
            QVERIFY(!cts.first().first().toBool());
            for (const QByteArray &t : peer.model.telegrams)
                QCOMPARE(t, QByteArray("UU"));
        }
    }

    void closeEnds_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("idle") << int(QBalluff::BC_IDLE);
        // The close starts from BC_ERROR with no operation to wind up, and must still end within
        // the 5 s checked below.
        QTest::newRow("error, nobody winds up") << int(QBalluff::BC_ERROR);
    }

    void closeEnds()
    {
        QFETCH(int, state);
        CtsHead h;
        QVERIFY(openOn(h.head, "/dev/rfid-test"));
        h.head.setState(QBalluff::BalluffCommand(state));
        QElapsedTimer clock;
        clock.start();
        h.head.closeBalluffInterface();
        QVERIFY(!h.head.isOpen());
        if (state == QBalluff::BC_IDLE)
            QVERIFY(h.head.getError().isEmpty()); // no abort
        else
            QVERIFY(clock.elapsed() < 5000);
    }

    // A device's line hung up (its cable pulled) while the program waits on
    // it: the head ends its operation with its own text for a cable break,
    // the scanner says once that it is gone. What an operation ended with
    // before the hang-up (a refusal, an abort, a success) stays.
    void lineHungUp_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QByteArray>("hangUpOn"); // the telegram the head does not answer; empty: after the end
        QTest::addColumn<QString>("told");
        const QString cableBreak = "Cable break from R/W head or not connected";
        QTest::newRow("head read, waiting for the tag") << "read" << QByteArray("U") << cableBreak;
        QTest::newRow("head read, data awaited") << "read" << QByteArray("\x02") << cableBreak;
        QTest::newRow("head write, data block sent") << "write" << QByteArray("\x02") << cableBreak;
        QTest::newRow("head write refused, then hung up") << "refused write" << QByteArray() << "Write error";
        QTest::newRow("head read aborted, then hung up") << "aborted read" << QByteArray()
                                                         << "Operation aborted by user";
        QTest::newRow("head read done, then hung up") << "read" << QByteArray() << "";
        QTest::newRow("scanner waiting for a code") << "scanner" << QByteArray() << "";
    }

    void lineHungUp()
    {
        QFETCH(QString, device);
        QFETCH(QByteArray, hangUpOn);
        QFETCH(QString, told);
        FakeBalluffHead peer;
        peer.model.tag = pattern(16);
        // '4' is the write-error code, so "refused write" ends with "Write error" before any
        // hang-up.
        peer.model.nakAfterData = device == "refused write" ? '4' : 0;
        peer.model.tagPresent = device != "aborted read";
        // The fake head stays silent on this telegram and hangs up there. With an empty value it
        // answers normally and hangs up only on peer.hangUp() below.
        peer.hangUpOn(hangUpOn);
        if (device == "scanner") {
            // dmScanner opens the port named in this setting, here the fake head's
            // pseudo-terminal.
            App::kovraSettings().setValue("/DataMatrix/Port", peer.slavePath());
            dmScanner scanner;
            QVERIFY(scanner.isOpened());
            QSignalSpy lost(&scanner, &dmScanner::lineLost);
            QTRY_VERIFY(scanner.isArmed());
            QVERIFY(!scanner.isLost());
            peer.hangUp();
            QVERIFY(lost.wait(60000));
            QVERIFY(scanner.isLost());
            // A second lineLost within 200 ms would mean the loss was reported more than once.
            QVERIFY(!lost.wait(200)); // told once, though the line keeps failing
            return;
        }
        QBalluff head;
        QVERIFY(openOn(head, peer.slavePath()));
        head.setBisM(true);
        if (device == "aborted read")
            connect(&head, &QBalluff::toggledCTS, &head, &QBalluff::abortOperation, Qt::QueuedConnection);
        // Only ends a wait that the hang-up does not end.
        QTimer::singleShot(10000, &head, &QBalluff::abortOperation);
        QByteArray out;
        // "read" and "aborted read" read; "write" and "refused write" write 4 bytes.
        const bool done = device.endsWith("read") ? head.readBalluff(&out, 0, 16, 1, 1)
                                                  : head.writeBalluff("ABCD", 0, 4, 1, 1);
        QCOMPARE(done, told.isEmpty());
        // The state the operation ended in, which a later hang-up must not change.
        const QBalluff::BalluffCommand ended = head.getState();
        // The peer is no longer valid only when it hung up during the operation.
        QCOMPARE(peer.isValid(), hangUpOn.isEmpty());
        if (peer.isValid()) {
            QSignalSpy errors(&head, &ManageSerialPort::receiveError);
            peer.hangUp();
            QVERIFY(errors.wait(60000));
        }
        // A hang-up after the end leaves the earlier result unchanged: no text after a success, or
        // the refusal or abort text.
        QCOMPARE(head.getError(), told);
        QCOMPARE(head.getState(), ended);
    }

    // The simulator answers a read and a write through the head protocol.
    void simulator()
    {
        const QString program = TestWorkDir::builtProgram("rfid-sim");
        // builtProgram returns an empty path when the simulator has not been built.
        QVERIFY2(!program.isEmpty(), "rfid-sim not built");
        dir.writeFile("sim-tag.bin", pattern(64));
        QProcess sim;
        sim.start(program, {"--tag", dir.filePath("sim-tag.bin"), "--size", "64"});
        QVERIFY(sim.waitForStarted(kProcessWaitMs));
        // The simulator first prints the device path of its head, then serves it.
        PROCESS_WAIT_VERIFY(sim.canReadLine());
        const QString path = QString::fromLocal8Bit(sim.readLine()).trimmed();
        QVERIFY2(path.startsWith("/dev/"), qPrintable(path));
        {
            QBalluff head;
            QVERIFY(openOn(head, path));
            head.setBisM(true);
            QVERIFY2(head.writeBalluff("hello", 10, 5, 1, 1), qPrintable(head.getError()));
            QByteArray out;
            QVERIFY2(head.readBalluff(&out, 0, 64, 1, 1), qPrintable(head.getError()));
            QByteArray expected = pattern(64);
            // The write puts "hello" at offset 10, so a full read returns the pattern with bytes
            // 10 to 14 replaced.
            expected.replace(10, 5, "hello");
            QCOMPARE(out, expected);
            QFile saved(dir.filePath("sim-tag.bin"));
            QVERIFY(saved.open(QIODevice::ReadOnly));
            // The simulator writes the tag back to the file it was given.
            QCOMPARE(saved.readAll(), expected);
            head.setState(QBalluff::BC_IDLE);
            head.closeBalluffInterface();
        }
        // Runs only after the block has closed the head.
        sim.terminate();
        QVERIFY(sim.waitForFinished(kProcessWaitMs));
    }
};

QTEST_GUILESS_MAIN(TestRfidHead)
#include "tst_rfidhead.moc"
