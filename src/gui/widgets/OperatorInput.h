#pragma once

class QEvent;

// A press, release, key, touch or wheel of the operator: what a part that
// holds or drops the operator's input while it keeps the GUI thread stops.
bool isOperatorInput(const QEvent *event);
