/*
 * Builds the scanning dialog by hand and animates it. setupUi lays two full-size scanner pictures
 * over the black dialog, keeps the exit button above them and wires that button to reject. The
 * constructor starts a 400 ms timer whose ticks swap which picture shows. showScannerLost stops
 * that timer, leaves the off picture up and lays a text strip over the lower part. Accepting the
 * dialog is left to its owner.
 */
#include "dnc/AskDataMatrix.h"

#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

void Ui_AskDataMatrix::setupUi(QDialog *d)
{
    d->setObjectName(QStringLiteral("AskDataMatrix"));
    d->setWindowModality(Qt::ApplicationModal);
    d->resize(453, 341);
    d->setStyleSheet(QStringLiteral("QDialog { background-color: black; }"));
    pushButton = new QPushButton(d);
    pushButton->setObjectName(QStringLiteral("pushButton"));
    pushButton->setGeometry(390, 280, 60, 60);
    pushButton->setIcon(QIcon(QStringLiteral(":/img/Exit.png")));
    pushButton->setIconSize(QSize(60, 60));
    pushButton->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; }"
        "QPushButton:pressed { background-color: qradialgradient(spread:pad, cx:0.5, cy:0.5, radius:0.5, fx:0.5, "
        "fy:0.5, stop:0 rgba(255, 0, 0, 255), stop:1 rgba(0, 0, 0, 0)); }"));
    lblOn = new QLabel(d);
    lblOn->setObjectName(QStringLiteral("lblOn"));
    lblOn->setGeometry(0, 0, 451, 341);
    lblOn->setPixmap(QPixmap(QStringLiteral(":/img/scanner-on.png")));
    lblOff = new QLabel(d);
    lblOff->setObjectName(QStringLiteral("lblOff"));
    lblOff->setGeometry(0, 0, 451, 341);
    lblOff->setPixmap(QPixmap(QStringLiteral(":/img/scanner-off.png")));
    // The pictures cover the dialog; the exit button stays on top.
    pushButton->raise();
    // The exit button only rejects.
    QObject::connect(pushButton, &QPushButton::clicked, d, &QDialog::reject);
}

AskDataMatrix::AskDataMatrix(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , ui(new Ui_AskDataMatrix)
{
    ui->setupUi(this);
    // The id is kept so showScannerLost can stop the blinking; zero there means it already
    // stopped.
    blinkTimer = startTimer(400);
}

AskDataMatrix::~AskDataMatrix()
{
    delete ui;
}

void AskDataMatrix::showScannerLost(const QString &text)
{
    if (blinkTimer) {
        killTimer(blinkTimer);
        blinkTimer = 0;
    }
    ui->lblOn->hide();
    ui->lblOff->show();
    // The strip is made on the first loss only; a later loss just changes its text.
    if (!lostText) {
        lostText = new QLabel(this);
        lostText->setObjectName(QStringLiteral("lblLost"));
        // Over the picture's "scan the tool code", left of the exit button.
        lostText->setGeometry(0, 262, 388, 79);
        lostText->setAlignment(Qt::AlignCenter);
        lostText->setWordWrap(true);
        lostText->setStyleSheet(QStringLiteral("QLabel { color: white; background-color: black; }"));
        QFont big = lostText->font();
        big.setPointSize(16);
        big.setBold(true);
        lostText->setFont(big);
    }
    lostText->setText(text);
    lostText->show();
    // The strip is created after the button and would otherwise lie over it.
    ui->pushButton->raise();
}

void AskDataMatrix::timerEvent(QTimerEvent *)
{
    // Each tick shows one picture and hides the other. blink starts false, so the first tick shows
    // the off picture.
    ui->lblOn->setVisible(blink);
    ui->lblOff->setVisible(!blink);
    blink = !blink;
}
