/*
 * Each member starts null and holds one widget of the form once the main window has called setupUi
 * on itself, which it does before touching any of them. The main window keeps the only
 * Ui_MainWindow, reaches every read-out, button and panel frame through these pointers, gives some
 * widgets a new parent and registers the frames with its panel animator under string ids. The
 * forward declarations let this header name the widget classes without including their Qt headers.
 */
#pragma once

// The main window's widget tree: a fixed 1024 x 768 touch screen with the axis
// read-outs, the camera frame, the selection and function buttons, and the
// sliding panels that the panel registry moves in and out. It carries no
// behaviour; the main window wires it.

class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPushButton;
class QScrollBar;
class QWidget;

// Holds raw pointers only and declares no destructor, so deleting it leaves the widgets to their
// Qt parents.
class Ui_MainWindow
{
public:
    QWidget *centralwidget = nullptr;
    QFrame *frmBackground = nullptr;

    // axis rows
    QFrame *frmAxis = nullptr;
    QPushButton *tbLockX = nullptr;
    QLabel *lblX_2 = nullptr;
    // UpdateAxis styles this label with the Z axis's state instead when the current machine has
    // swapXZ set.
    QLabel *lblX = nullptr;
    QPushButton *tbAIX = nullptr;
    QPushButton *tbTypeX = nullptr;
    QPushButton *tbRadDia = nullptr;
    QPushButton *tbLockZ = nullptr;
    QLabel *lblX_3 = nullptr;
    // With swapXZ set, UpdateAxis styles this label with the X axis's state.
    QLabel *lblZ = nullptr;
    QPushButton *tbAIZ = nullptr;
    QPushButton *tbTypeZ = nullptr;
    QFrame *frmCaxis = nullptr;
    QLabel *lblClbl = nullptr;
    QLabel *lblC = nullptr;
    QPushButton *tbAIC = nullptr;
    QPushButton *tbTypeC = nullptr;
    // Visible while the axis board is silent; showAxbSilence also greys the read-outs then.
    QLabel *lblAxbSilent = nullptr;
    // Visible while the camera delivers no frames.
    QLabel *lblCameraSilent = nullptr;
    // Its visibility follows the serial DNC service's lineLostChanged signal.
    QLabel *lblDncLost = nullptr;
    QPushButton *pbHelp = nullptr;

    // camera frame
    QFrame *frmCamera = nullptr;
    QLabel *lblVersion = nullptr;
    QFrame *frmRotated = nullptr;
    QPushButton *pbSetRotatedAngle = nullptr;
    QPushButton *tbRotated = nullptr;
    // Takes the angle typed into the input box of type ibAngularHead, limited to 0 to 90 with 2
    // decimals.
    QDoubleSpinBox *sbRotateMeasLine = nullptr;

    // top right
    QLabel *lblDateTime = nullptr;
    QPushButton *tbConfigure = nullptr;
    QFrame *frmMacSet = nullptr;
    QPushButton *tbMachineList = nullptr;
    // Each item's data is a machine id; the default machine comes last with id -1.
    QComboBox *cmbMachine = nullptr;
    QPushButton *tbSetList = nullptr;
    // Shows the table being edited or post-processed and stays hidden otherwise.
    QLineEdit *leToolset = nullptr;
    QWidget *layoutWidget = nullptr;
    QPushButton *tbCamera = nullptr;
    QPushButton *tbRetFix = nullptr;
    QPushButton *tbAutocoll = nullptr;
    // Reticle button with id 2 in the main window's exclusive group; tbRetFix has 0 and tbAutocoll
    // 1.
    QPushButton *pbFreeze = nullptr;

    // run-out panel and machine function buttons
    QFrame *frmBottom1 = nullptr;
    QLabel *lblTestRnOut = nullptr;
    QLabel *SpindleOK = nullptr;
    QPushButton *tbStopRunOut = nullptr;
    QPushButton *tbIndex = nullptr;
    QPushButton *tbBrake = nullptr;
    QFrame *frmClamp = nullptr;
    QLabel *lblClamp = nullptr;
    // Its role follows the machine settings: clamp button, automatic spindle, run-out test, or
    // hidden.
    QPushButton *tbTestRnOut = nullptr;
    QPushButton *tbStandBy = nullptr;

    // set panels
    QFrame *frmSetX = nullptr;
    QLineEdit *leSetX = nullptr;
    QPushButton *tbSetX = nullptr;
    QPushButton *tbExitSetX = nullptr;
    QFrame *frmSetZ = nullptr;
    QLineEdit *leSetZ = nullptr;
    QPushButton *tbSetZ = nullptr;
    QPushButton *tbExitSetZ = nullptr;
    QFrame *frmSetC = nullptr;
    QLineEdit *leSetC = nullptr;
    QPushButton *tbSetC = nullptr;
    QPushButton *tbExitSetC = nullptr;

    // camera measuring panels
    QFrame *frmSetColor = nullptr;
    QPushButton *tbColorCyan = nullptr;
    QPushButton *tbColorWhite = nullptr;
    QPushButton *tbColorMagenta = nullptr;
    QPushButton *tbColorYellow = nullptr;
    QPushButton *tbExitSetColor = nullptr;
    QFrame *frmSetCircle = nullptr;
    QPushButton *tbInsertRadius = nullptr;
    QScrollBar *sbCircle = nullptr;
    // Accepts 0 to 3.5 in millimetres, or 3.5 / 25.4 (about 0.1378) in inches.
    QLineEdit *leCircleR = nullptr;
    QPushButton *tbExitSetCircle = nullptr;
    QFrame *frmSetAngle = nullptr;
    QPushButton *tbInsertAngle = nullptr;
    QScrollBar *sbAngle = nullptr;
    // Limited to -89.99 to 89.99 with 2 decimals, set once and kept across machines.
    QLineEdit *leAngleA = nullptr;
    QPushButton *tbExitSetAngle = nullptr;
    QFrame *frmSetPoint2P = nullptr;
    QPushButton *tbGetPoint2PReticle = nullptr;
    QLabel *lbl2p = nullptr;
    QLabel *lblAngleDistance = nullptr;
    QPushButton *tbOkSetPoint2P = nullptr;
    QPushButton *tbExitSetPoint2P = nullptr;
    QFrame *frmSetPoint5P = nullptr;
    QPushButton *tbGetPoint5PReticle = nullptr;
    QLabel *lbl5p = nullptr;
    QLabel *lblRadValue5P = nullptr;
    QPushButton *tbOkSetPoint5P = nullptr;
    QPushButton *tbExitSetPoint5P = nullptr;
    QFrame *frmGetRadius = nullptr;
    QLabel *lblRadAuto = nullptr;
    QLabel *lblRadCenter = nullptr;
    QPushButton *tbExitGetRadius = nullptr;
    QFrame *frmGetAngle = nullptr;
    QPushButton *pbAlternativeAngle = nullptr;
    QLabel *lblAngleAuto = nullptr;
    QLabel *lblAngleInt = nullptr;
    QPushButton *tbExitGetAngle = nullptr;

    // reference, input box, index, inspection light
    QFrame *frmGetReference = nullptr;
    QLabel *lblReferenceType = nullptr;
    QLabel *lblGauge = nullptr;
    // Limited to ±1000 with 3 decimals in millimetres, ±39.37008 with 5 in inches, set each time
    // the reference panel opens.
    QLineEdit *leGauge = nullptr;
    QPushButton *tbOkGetReference = nullptr;
    QPushButton *tbExitGetReference = nullptr;
    // Given the window itself as parent, it stays usable while the input box disables the central
    // widget.
    QFrame *frmInputBox = nullptr;
    QLabel *lblInputBoxPic = nullptr;
    QLabel *lblInputBox = nullptr;
    QLineEdit *leInputBox = nullptr;
    // Shown instead of leInputBox only when a toolset is copied; it lists the machines.
    QComboBox *cmbInputBox = nullptr;
    QPushButton *tbOkInputBox = nullptr;
    QPushButton *tbExitInputBox = nullptr;
    QFrame *frmIndex = nullptr;
    QLabel *lblCamRadius_2 = nullptr;
    QPushButton *tbStopIndex = nullptr;
    QPushButton *tbStartIndex = nullptr;
    QPushButton *tbIndexMinus = nullptr;
    QLabel *lblIndex = nullptr;
    QPushButton *tbIndexPlus = nullptr;
    QPushButton *tbExitIndex = nullptr;
    QFrame *frmSetLight = nullptr;
    QLabel *label = nullptr;
    QScrollBar *sbLight = nullptr;

    // camera function panel
    QFrame *frmBottom2 = nullptr;
    QPushButton *tbInspection = nullptr;
    QPushButton *tbInspectionColor = nullptr;
    QPushButton *tbDgt = nullptr;
    QPushButton *tbCamAngleReticle = nullptr;
    QPushButton *tbCamAngle = nullptr;
    QPushButton *tbCamAngle2Point = nullptr;
    QPushButton *tbCamRadiusReticle = nullptr;
    QPushButton *tbCamRadius = nullptr;
    QPushButton *tbCamRadius5Point = nullptr;
    QPushButton *tbProfile = nullptr;
    QPushButton *tbDelProfile = nullptr;
    QPushButton *tbExitCamera = nullptr;

    // label panel
    QFrame *frmLabelPrint = nullptr;
    QPushButton *tbLabelT = nullptr;
    QLineEdit *leLabelT = nullptr;
    QPushButton *tbLabelCode = nullptr;
    QLineEdit *leLabelCode = nullptr;
    QPushButton *tbSaveX = nullptr;
    QPushButton *tbLblRadDia = nullptr;
    QLineEdit *leXLabel = nullptr;
    QPushButton *tbSaveZ = nullptr;
    QLineEdit *leZLabel = nullptr;
    QPushButton *tbLabelAngle = nullptr;
    QLineEdit *leAngleLabel = nullptr;
    QPushButton *tbLabelRadius = nullptr;
    QLineEdit *leRadLabel = nullptr;
    QPushButton *tbLabelPrint = nullptr;
    QPushButton *tbDnc = nullptr;
    QPushButton *tbClearLabel = nullptr;

    // Must run before any member above is used.
    void setupUi(QMainWindow *MainWindow);
    void retranslateUi(QMainWindow *MainWindow);

    // The window's style sheet (also used by tests to check single rules).
    static const char *styleSheet();
};

namespace Ui {
// Adds nothing, so the form can also be named as Ui::MainWindow.
class MainWindow : public Ui_MainWindow
{
};
}
