#pragma once

class QDialog;
class QMessageBox;

// The toolkit's own dialogs (folder and file choosers, value inputs) opened
// over the dark panels. Each panel's style sheet colours labels, buttons and
// fields for its dark ground, and a dialog inherits it; a dialog's own sheet
// wins over every inherited one, so this one gives it dark text on a light
// ground throughout, as the message boxes have, with buttons and lists sized
// for the touch screen.
void styleStandardDialog(QDialog *dialog);

// The program's box look for a message box, whatever panel opens it (and is
// its parent): the box's own sheet wins over the panels' sheets it inherits,
// so it names every property those set on labels and buttons (colour, ground,
// border, font), and its buttons are as wide as their texts in that font.
// Once per box. styled: the pale yellow box with grey buttons.
void styleMessageBox(QMessageBox *box, bool styled = false);
