/*
 * Builds the tag editor's form by hand. setupUi registers the picture resources, sizes the top
 * widget and applies one shared style sheet. It then creates two frames: an upper one holding a
 * bottom row of four icon buttons, into which the owning widget later adds its field grid, and a
 * message panel with two centred labels and an abort button. The sheet picks widgets by object
 * name, so each setObjectName below must match a selector in kSheet. The owning widget shows one
 * frame or the other, never both.
 */
#include "rfid/BalluffForm.h"

#include <QCoreApplication>
#include <QIcon>

namespace {

// Applied to the whole form, so its combo box, line edit and scroll bar rules also reach the
// editors the owning widget adds later into the upper frame. Its image URLs resolve only after
// initBalluffPictures has run.
const char kSheet[] =
    "#qdBalluff { background-color: rgb(0, 0, 0); border: none; border-radius: 4px; }\n"
    "#qdMessage { background-color: rgb(0, 170, 0); border: none; border-radius: 4px; }\n"
    "QLabel#lblMessage, QLabel#lblTagMessage { font-size: 16px; }\n"
    "QPushButton { color: rgb(255, 255, 0); }\n"
    "QComboBox { combobox-popup: 1; font-size: 12px; border: none; border-radius: 4px;"
    " background-color: white; color: black; selection-background-color: rgb(6, 81, 2);"
    " selection-color: white; padding-left: 5px; }\n"
    "QComboBox QAbstractItemView { background-color: white; color: black; border: none;"
    " selection-background-color: rgb(6, 81, 2); selection-color: white; }\n"
    "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: top left; width: 20px;"
    " border-left: 1px solid darkgray; border-top-right-radius: 3px; border-bottom-right-radius: 3px; }\n"
    "QComboBox::down-arrow { image: url(:/img/DownArrowSmall.png); }\n"
    "QLineEdit { color: black; font-size: 12pt; background-color: rgb(255, 238, 221); border-radius: 4px; }\n"
    "QScrollBar:vertical { width: 25px; background: black; border: 1px solid grey; border-radius: 5px;"
    " margin: 22px 0 22px 0; }\n"
    "QScrollBar::handle:vertical { background: rgb(255, 213, 43); min-height: 20px; border-radius: 5px; }\n"
    "QScrollBar::add-line:vertical { height: 20px; border: none; background: none;"
    " image: url(:/img/scrollDown.png); subcontrol-position: bottom; subcontrol-origin: margin; }\n"
    "QScrollBar::sub-line:vertical { height: 20px; border: none; background: none;"
    " image: url(:/img/scrollUp.png); subcontrol-position: top; subcontrol-origin: margin; }\n"
    "QScrollBar::up-arrow:vertical, QScrollBar::down-arrow:vertical { width: 3px; height: 3px; background: none; }\n"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }\n";

// Makes one bottom-row button: a fixed 70x71 square at x in its parent row, with a 60x60 icon and
// no keyboard focus. The tooltip is translated in the cBalluffUI context, so it shares the form's
// translations; a null tip leaves it unset.
QPushButton *button(QWidget *parent, const char *name, int x, const char *icon, const char *tip)
{
    QPushButton *b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    // Height 71 equals the height of qdButtons and y is always 0, so each button fills the row
    // vertically.
    b->setGeometry(x, 0, 70, 71);
    b->setFocusPolicy(Qt::NoFocus);
    b->setIcon(QIcon(QLatin1String(icon)));
    b->setIconSize(QSize(60, 60));
    if (tip)
        b->setToolTip(QCoreApplication::translate("cBalluffUI", tip));
    return b;
}

} // namespace

// The pictures live in the static library: register them whoever builds the form.
static void initBalluffPictures()
{
    Q_INIT_RESOURCE(rfid);
    Q_INIT_RESOURCE(dnc);
    Q_INIT_RESOURCE(mainwin);
}

void Ui_cBalluffUI::setupUi(QWidget *w)
{
    // Must come before the style sheet and icons below, which load :/img/ paths.
    initBalluffPictures();
    w->setObjectName(QStringLiteral("cBalluffUI"));
    w->resize(375, 630);
    w->setWindowTitle(QCoreApplication::translate("cBalluffUI", "Form"));
    w->setStyleSheet(QString::fromLatin1(kSheet));

    // The frame covers the form's top 500 pixels; init places the grid at its top left.
    qdBalluff = new QFrame(w);
    qdBalluff->setObjectName(QStringLiteral("qdBalluff"));
    qdBalluff->setGeometry(0, 0, 375, 500);
    qdButtons = new QWidget(qdBalluff);
    qdButtons->setObjectName(QStringLiteral("qdButtons"));
    // The row starts at y 430, just below the 420-pixel cap init puts on the grid height, so the
    // grid never covers the buttons.
    qdButtons->setGeometry(3, 430, 369, 71);
    // The x positions 0, 80, 190 and 300, each button 70 wide, keep write and read together at the
    // left and default and exit further right.
    pbWrite = button(qdButtons, "pbWrite", 0, ":/img/balluffWrite.png", "write balluff");
    pbRead = button(qdButtons, "pbRead", 80, ":/img/balluffRead.png", "read balluff");
    pbDefault = button(qdButtons, "pbDefault", 190, ":/img/balluf-default.png", "default values");
    pbClose = button(qdButtons, "pbClose", 300, ":/img/Exit.png", "exit");

    qdMessage = new QFrame(w);
    qdMessage->setObjectName(QStringLiteral("qdMessage"));
    // Placed below the upper frame here; init moves it to y 200 and hides it until ShowMessage.
    qdMessage->setGeometry(0, 500, 381, 138);
    qdMessage->setFrameShape(QFrame::StyledPanel);
    qdMessage->setFrameShadow(QFrame::Raised);
    verticalLayout = new QVBoxLayout(qdMessage);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    // No spacing and 2-pixel top and bottom margins keep both labels and the abort button inside
    // the panel's height.
    verticalLayout->setContentsMargins(9, 2, 9, 2);
    lblMessage = new QLabel(qdMessage);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setAlignment(Qt::AlignCenter);
    // An error line as long as the head's cable break fits the panel's width
    // only on two lines (the panel's margins leave room for them).
    lblMessage->setWordWrap(true);
    verticalLayout->addWidget(lblMessage);
    lblTagMessage = new QLabel(qdMessage);
    lblTagMessage->setObjectName(QStringLiteral("lblTagMessage"));
    lblTagMessage->setAlignment(Qt::AlignCenter);
    verticalLayout->addWidget(lblTagMessage);
    // Unlike the row buttons it has no fixed geometry: the vertical layout sizes it under the two
    // labels. It reuses the exit icon and gets no tooltip.
    pbAbort = new QPushButton(qdMessage);
    pbAbort->setObjectName(QStringLiteral("pbAbort"));
    pbAbort->setFocusPolicy(Qt::NoFocus);
    pbAbort->setIcon(QIcon(QStringLiteral(":/img/Exit.png")));
    pbAbort->setIconSize(QSize(60, 60));
    verticalLayout->addWidget(pbAbort);
}
