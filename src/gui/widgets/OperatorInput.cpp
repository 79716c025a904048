/*
 * Sorts events into operator input (mouse buttons, keys, touch, wheel) and all others; mouse
 * moves, hovering and focus changes do not count.
 */
#include "widgets/OperatorInput.h"

#include <QEvent>

bool isOperatorInput(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}
