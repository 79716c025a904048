/*
 * Drives one RFID head over ManageSerialPort through a state machine held in state. A read or a
 * write first waits for a tag, by CTS or by query telegrams. sendRequest then sends the request
 * with its check byte and waits for the acknowledgement, after which the data travels and the
 * operation ends in BC_DONE or BC_ERROR. processAnswer, called on each pass of every wait, turns
 * the received bytes into the next state. Line failures and abortOperation set BC_ERROR from
 * outside, and the running loop sees it at its next pass. Each wait goes through pause, which runs
 * a local event loop and reports whether the object still exists.
 */
#include "rfid/qballuff.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutexLocker>
#include <QPointer>
#include <QSettings>
#include <QTimer>

#include "rfid/BalluffTelegram.h"
#include "shared/App.h"

QBalluff::QBalluff(QObject *) : ManageSerialPort()
{
    init();
}

QBalluff::QBalluff(std::unique_ptr<AbstractSerialPort> port) : ManageSerialPort(std::move(port))
{
    init();
}

void QBalluff::init()
{
    // Received data is capped at kMaxReceived bytes.
    setBufferLimit(kMaxReceived);
    // Modem lines are watched only for CTS heads; setBisM switches this together with the mode.
    watchModemLines(!bisM);
    connect(this, &ManageSerialPort::MnewDataReceived, this, &QBalluff::BnewDataReceived);
    connect(this, &ManageSerialPort::receiveError, this, &QBalluff::lineFailed);
    // Closed once lost: an operation begun in between ends there.
    connect(this, &ManageSerialPort::lineLost, this, &QBalluff::lineFailed);
}

void QBalluff::lineFailed()
{
    // Only a running operation ends here: a finished one's result and the
    // operator's abort stay as they are.
    if (state == BC_IDLE || state == BC_DONE || state == BC_ERROR)
        return;
    // Code '9' gives the head's own text for a lost line.
    state = BC_ERROR;
    setError('9');
}

QBalluff::~QBalluff() = default;

void QBalluff::setBisM(bool on)
{
    bisM = on;
    watchModemLines(!on);
}

void QBalluff::sendFailed()
{
    // Unplugged, the head's line is closed until it comes back.
    setError(isLost() ? '9' : 'X');
    state = BC_ERROR;
}

bool QBalluff::pause(int ms, bool wakeOnData)
{
    // Slots run inside the nested loop can delete this object; the guard lets the caller find out
    // afterwards.
    QPointer<QBalluff> self(this);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Without wakeOnData, only the timer, a receive error or a lost line end the pause; tagPresent
    // uses this so that its query interval always runs in full.
    if (wakeOnData)
        connect(this, &ManageSerialPort::MnewDataReceived, &loop, &QEventLoop::quit);
    connect(this, &ManageSerialPort::receiveError, &loop, &QEventLoop::quit);
    connect(this, &ManageSerialPort::lineLost, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec();
    return !self.isNull();
}

QByteArray QBalluff::requestTelegram(char letter, int address, int count, int head, int flag) const
{
    // BIS M heads always get head 1 and flag 1, whatever the caller passes.
    if (bisM)
        head = flag = 1;
    return QByteArray(1, letter) + BalluffTelegram::digits(address, count, head, flag);
}

void QBalluff::setError(char code)
{
    bool known = false;
    // A code the table does not know leaves the previous error text in place.
    const QString text = BalluffTelegram::errorText(code, const_cast<QBalluff *>(this)->getPort(), &known);
    if (known)
        errorText = text;
}

int QBalluff::sendDataWithBCC(QByteArray &telegram)
{
    // The check byte is appended to the caller's array itself, which therefore grows by one. A
    // result of 0 from sendData is taken as queued by every caller here.
    telegram.append(BalluffTelegram::bcc(telegram));
    return sendData(telegram);
}

void QBalluff::processAnswer()
{
    if (!isReceivingEnabled())
        return;
    const QByteArray buffer = getBuffer();
    // Fewer than two bytes wait for more.
    if (buffer.size() < 2)
        return;
    switch (state) {
    case BC_READ_SENT:
    case BC_WRITE_SENT:
    case BC_WRITE_ACKED: {
        char code = 0;
        const BalluffTelegram::Answer a = BalluffTelegram::requestAnswer(buffer, &code);
        if (a == BalluffTelegram::Acknowledged) {
            // An acknowledgement advances by one step: a read request to BC_READ_ACKED, a write
            // request to BC_WRITE_ACKED, and an acknowledged write block to BC_DONE. A partial
            // answer leaves the buffer to grow.
            state = state == BC_READ_SENT    ? BC_READ_ACKED
                    : state == BC_WRITE_SENT ? BC_WRITE_ACKED
                                             : BC_DONE;
            resetBuffer();
        } else if (a == BalluffTelegram::Refused) {
            state = BC_ERROR;
            setError(code);
            resetBuffer();
        }
        break;
    }
    case BC_QUERY_SENT:
        // The buffer is kept, so the answer is parsed again as more bytes arrive.
        queryResult = BalluffTelegram::presenceAnswer(buffer);
        break;
    case BC_DONE:
    // Late bytes after the end of an operation are thrown away.
    case BC_ERROR:
        resetBuffer();
        break;
    // In BC_READ_ACKED the buffer is left alone for readBalluff, which parses the data block
    // itself.
    default:
        break;
    }
}

bool QBalluff::openBalluffInterface(QString port, BaudRateType baud, DataBitsType dataBits,
                                    ParityType parity, StopBitsType stopBits, FlowType flow)
{
    QSettings &s = App::kovraSettings();
    // Ports set aside for DNC and the axis board are refused before anything is opened; the axis
    // board's port defaults to /dev/ttyS0.
    const QString dncPort = s.value("/TTY/DncPort", QString()).toString();
    const QString axbPort = s.value("/TTY/AxbPort", QStringLiteral("/dev/ttyS0")).toString();
    if (port == dncPort) {
        errorText = QStringLiteral("TTY port used by DNC");
        return false;
    }
    if (port == axbPort) {
        errorText = QStringLiteral("TTY port used by AXB");
        return false;
    }
    // An open port is closed first, so the new settings take effect on a fresh open.
    if (isOpen())
        close();
    setPort(port);
    setBaudRate(baud);
    setDataBits(dataBits);
    setParity(parity);
    setStopBits(stopBits);
    setFlowControl(flow);
    setTimeout(0, 10);
    enableSending();
    enableReceiving();
    setLinkName(QStringLiteral("RFID"));
    // A head unplugged while the editor is open is taken up again.
    setReopenInterval(kReopenIntervalMs);
    if (open()) {
        resetBuffer();
        receiveData();
        return true;
    }
    // A port held by another user gets the busy text; any other failure gets code 'O'.
    if (isInUse())
        errorText = busyText();
    else
        setError('O');
    state = BC_IDLE;
    return false;
}

void QBalluff::closeBalluffInterface()
{
    if (state != BC_IDLE) {
        abortOperation();
        // The aborted operation's caller sets the state back to idle; after
        // an abort outside any operation nobody will, so the wait is bounded.
        QElapsedTimer clock;
        clock.start();
        // When pause reports the object deleted, the method returns without closing.
        while (state != BC_IDLE && clock.elapsed() < kCloseWaitMs)
            if (!pause(kPassMs))
                return;
    }
    close();
}

bool QBalluff::sendRequest(QByteArray &telegram, BalluffCommand sent, BalluffCommand acked)
{
    resetBuffer();
    // The state is set before sending, so that processAnswer reads the reply as an answer to this
    // request.
    state = sent;
    if (sendDataWithBCC(telegram) != 0) {
        sendFailed();
        return false;
    }
    for (;;) {
        processAnswer();
        if (state == acked)
            return true;
        if (state == BC_ERROR)
            return false;
        if (!pause(kPassMs))
            return false;
    }
}

bool QBalluff::readBalluff(QByteArray *out, int address, int count, int head, int flag)
{
    QByteArray telegram = requestTelegram('L', address, count, head, flag);
    resetBuffer();
    // In CTS mode tagPresent ends the operation when the state is BC_ERROR, so any earlier error
    // state is cleared first.
    state = BC_READ_SENT;
    if (!tagPresent())
        return false;

    if (!sendRequest(telegram, BC_READ_SENT, BC_READ_ACKED))
        return false;

    // After the acknowledgement, a single STX without a check byte asks the head for the data.
    QByteArray start(1, BalluffTelegram::STX);
    if (sendData(start) != 0) {
        sendFailed();
        return false;
    }
    for (;;) {
        if (state == BC_DONE)
            return true;
        if (state == BC_ERROR)
            return false;
        processAnswer();
        QByteArray data;
        // readReply expects count bytes of data; until they are complete, the loop pauses and
        // reads the buffer again.
        const BalluffTelegram::Answer a = BalluffTelegram::readReply(getBuffer(), count, &data);
        if (a == BalluffTelegram::Acknowledged) {
            state = BC_DONE;
            if (out)
                *out = data;
        } else if (a == BalluffTelegram::Refused) {
            // A refused data block is reported with code 'Y'.
            setError('Y');
            state = BC_ERROR;
        } else if (!pause(kPassMs)) {
            return false;
        }
    }
}

bool QBalluff::writeBalluff(QByteArray data, int address, int count, int head, int flag)
{
    QByteArray telegram = requestTelegram('P', address, count, head, flag);
    state = BC_WRITE_SENT;
    if (!tagPresent())
        return false;

    if (!sendRequest(telegram, BC_WRITE_SENT, BC_WRITE_ACKED))
        return false;

    // The write block is STX followed by the data, with a check byte appended; processAnswer turns
    // its acknowledgement into BC_DONE.
    QByteArray block = QByteArray(1, BalluffTelegram::STX) + data;
    if (sendDataWithBCC(block) != 0) {
        sendFailed();
        return false;
    }
    for (;;) {
        processAnswer();
        if (state == BC_DONE)
            return true;
        if (state == BC_ERROR)
            return false;
        if (!pause(kPassMs))
            return false;
    }
}

int QBalluff::queryBalluff()
{
    // While an abort is pending nothing is sent, and the previous result comes back.
    if (abortRequested)
        return queryResult;
    state = BC_QUERY_SENT;
    abortRequested = false;
    resetBuffer();
    queryResult = 0;
    QByteArray query("U");
    if (sendDataWithBCC(query) != 0) {
        sendFailed();
        // 2 means that the query could not be sent. 1 is the answer tagPresent takes as a tag, and
        // 0 a pass after this object was deleted.
        return 2;
    }
    while (state != BC_ERROR) {
        processAnswer();
        if (queryResult != 0)
            return queryResult;
        // The loop ends at the first nonzero answer, or when the state turns to BC_ERROR.
        if (!pause(kQueryPassMs))
            return 0;
    }
    return queryResult;
}

bool QBalluff::tagPresent()
{
    if (!bisM) {
        // CTS mode: the head raises CTS while a tag is in front of it. The
        // checks are paced so the wait does not take a whole core.
        for (;;) {
            if (isCtsOn())
                return state != BC_ERROR;
            if (state == BC_ERROR)
                return false;
            // A lost line ends the wait with code '9' instead of polling CTS for ever.
            if (isLost()) {
                state = BC_ERROR;
                setError('9');
                return false;
            }
            processAnswer();
            if (!pause(kPassMs))
                return false;
        }
    }
    // The editor may go away while a wait runs the event loop: nothing of
    // this object is touched after that.
    QPointer<QBalluff> self(this);
    // Cleared so that queryBalluff sends; an abort during the wait sets it again and stops the
    // loop.
    abortRequested = false;
    int answer = queryBalluff();
    while (self && answer != 1) {
        if (state == BC_ERROR || abortRequested)
            break;
        if (!pause(kQueryPassMs, false))
            return false;
        // Each query without a tag shows the tag as absent, the way a dropped CTS would.
        emit toggledCTS(false);
        if (!self || state == BC_ERROR || abortRequested)
            break;
        answer = queryBalluff();
    }
    if (!self)
        return false;
    // An abort or an error after an answer of 1 still counts as no tag.
    const bool present = answer == 1 && state != BC_ERROR && !abortRequested;
    // Asked, not signalled by a line: say that the tag is there.
    if (present)
        emit toggledCTS(true);
    return present;
}

void QBalluff::abortOperation()
{
    // The buffer, state, error text and flag are changed together under the mutex.
    QMutexLocker lock(&mutex);
    resetBuffer();
    state = BC_ERROR;
    setError('Z');
    // The flag stops tagPresent's polling and makes queryBalluff return without sending.
    abortRequested = true;
}
