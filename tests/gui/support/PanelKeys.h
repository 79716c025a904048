#pragma once

#include <QChar>

class MyInputPanel;
class QPushButton;

// The key of this character on the layout the key panel shows (the numeric
// pad or the letter keyboard); null when that layout has none.
QPushButton *shownKey(MyInputPanel *panel, QChar character);
