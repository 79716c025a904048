/*
 * Answers each written chunk from the head model, unless the latest telegram starts with the armed
 * prefix: then it answers nothing, disarms the prefix and hangs up on the next event-loop turn.
 */
#include "support/FakeBalluffHead.h"

#include <QTimer>

FakeBalluffHead::FakeBalluffHead(QObject *parent) : PtyPeer(Raw, parent)
{
    setResponder([this](const QByteArray &chunk) {
        const QByteArray answer = model.take(chunk);
        if (m_hangUpOn.isEmpty() || model.telegrams.isEmpty() || !model.telegrams.last().startsWith(m_hangUpOn))
            return answer;
        m_hangUpOn.clear();
        // Not from inside the line's own notification.
        QTimer::singleShot(0, this, &PtyPeer::hangUp);
        return QByteArray();
    });
}
