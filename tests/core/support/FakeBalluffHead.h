#pragma once

#include "rfid/BalluffHeadModel.h"
#include "support/PtyPeer.h"

// A read/write head on a pseudo-terminal (query mode): the program opens
// slavePath() as the head's port; model holds the tag and the scripted
// refusals and answers from the test's event loop.
class FakeBalluffHead : public PtyPeer
{
    Q_OBJECT
public:
    explicit FakeBalluffHead(QObject *parent = nullptr);

    // Hangs up (its cable pulled) instead of answering the next telegram
    // that starts with these bytes.
    void hangUpOn(const QByteArray &telegramStart) { m_hangUpOn = telegramStart; }

    BalluffHeadModel model;

private:
    QByteArray m_hangUpOn;
};
