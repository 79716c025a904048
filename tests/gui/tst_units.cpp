/*
 * Runs Qt Test cases for the unit helpers used by the GUI. These cover X and Z values by radius or
 * diameter and mm or inch mode, rounding to micrometres, text for lengths and angles, scaling a
 * picture file into a label, and the tool-tip filter. The helpers read the globals CurrentMachine
 * and MachineSettings, so each test sets the fields it needs. cleanup resets both globals to
 * default-constructed values after each test run, so a row cannot leak its settings into the next
 * one.
 */
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QtTest>

#include "shared/SharedStruct.h"
#include "widgets/SharedWidgets.h"
#include "widgets/ToolTipFilter.h"
#include "support/TestWorkDir.h"

class TestUnits : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void xzValues_data();
    void xzValues();
    void micrometres_data();
    void micrometres();
    void lengthText_data();
    void lengthText();
    void angleText_data();
    void angleText();
    void picture_data();
    void picture();
    void toolTipsSwallowed();
};

void TestUnits::initTestCase()
{
    // Fixes the default locale so that any locale-aware formatting uses a dot decimal separator
    // and the expected texts match on any host.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestUnits::cleanup()
{
    // Restores the globals after each run, since the tests below write straight into them.
    CurrentMachine = s_machine();
    MachineSettings = s_MachineSettings();
}

void TestUnits::xzValues_data()
{
    QTest::addColumn<bool>("isRadius");
    QTest::addColumn<bool>("isMM");
    QTest::addColumn<float>("value");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("z");
    QTest::newRow("radius mm") << true << true << 10.f << 10.f << 10.f;
    QTest::newRow("diameter mm") << false << true << 10.f << 20.f << 10.f;
    QTest::newRow("radius inch") << true << false << 25.4f << 1.f << 1.f;
    // X is the value, doubled in diameter mode and divided by 25.4 in inch mode, while Z is only
    // divided. For example, 10 in diameter inch mode gives X = 20/25.4 = 0.787402 and Z = 10/25.4
    // = 0.393701.
    QTest::newRow("diameter inch") << false << false << 10.f << 0.787402f << 0.393701f;
    QTest::newRow("diameter mm negative") << false << true << -1.25f << -2.5f << -1.25f;
    QTest::newRow("zero") << false << false << 0.f << 0.f << 0.f;
}

void TestUnits::xzValues()
{
    QFETCH(bool, isRadius);
    QFETCH(bool, isMM);
    QFETCH(float, value);
    QFETCH(float, x);
    QFETCH(float, z);
    CurrentMachine.isRadius = isRadius;
    CurrentMachine.IsMM = isMM;
    // The stored mode does not matter, only the one shown now.
    CurrentMachine.isRadiusStored = !isRadius;
    // Float division needs a tolerance rather than exact equality. On failure, the message prints
    // the actual value to 9 significant digits.
    QVERIFY2(qAbs(XVal(value) - x) < 1e-5f, qPrintable(QString::number(XVal(value), 'g', 9)));
    QVERIFY2(qAbs(ZVal(value) - z) < 1e-5f, qPrintable(QString::number(ZVal(value), 'g', 9)));
}

void TestUnits::micrometres_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("isMM");
    QTest::addColumn<int>("expected");
    // The value is multiplied by 1000 for mm or 25400 for inch and rounded to the nearest integer.
    // For example, 0.5 inch gives 12700, -1234.6 gives -1235, and 0.9999 gives 1; results beyond
    // int are clamped to INT_MAX.
    QTest::newRow("25 mm") << 25.0 << true << 25000;
    QTest::newRow("one inch") << 1.0 << false << 25400;
    QTest::newRow("half inch") << 0.5 << false << 12700;
    QTest::newRow("inch fraction rounds up") << 0.12345 << false << 3136;   // 3135.63
    QTest::newRow("mm fraction rounds to nearest") << 12.3456 << true << 12346;
    QTest::newRow("float-typed half radius") << double(50.0f * 0.5f) << true << 25000;
    QTest::newRow("value just below a micrometre") << 0.0009999 << true << 1;
    QTest::newRow("negative") << -1.2346 << true << -1235;
    QTest::newRow("zero") << 0.0 << false << 0;
    QTest::newRow("beyond the int range, its bound") << 1e30 << true << INT_MAX;
}

void TestUnits::micrometres()
{
    QFETCH(double, value);
    QFETCH(bool, isMM);
    QFETCH(int, expected);
    QCOMPARE(toMicrometres(value, isMM), expected);
}

void TestUnits::lengthText_data()
{
    QTest::addColumn<int>("mmDecimals");
    QTest::addColumn<int>("inchDecimals");
    QTest::addColumn<float>("value");
    QTest::addColumn<bool>("isMM");
    QTest::addColumn<QString>("expected");
    // The decimal count comes from mmDecimals or inchDecimals, chosen by the isMM argument. The US
    // locale still yields no group separator, as "12345.500" shows.
    QTest::newRow("mm 3") << 3 << 4 << 1.23456f << true << "1.235";
    QTest::newRow("inch 4") << 3 << 4 << 1.23456f << false << "1.2346";
    QTest::newRow("mm 1") << 1 << 4 << 1.23456f << true << "1.2";
    QTest::newRow("inch 5") << 3 << 5 << 0.787402f << false << "0.78740";
    QTest::newRow("inch 1") << 3 << 1 << 2.f << false << "2.0";
    QTest::newRow("mm 2 negative") << 2 << 4 << -0.5f << true << "-0.50";
    QTest::newRow("no group separator") << 3 << 4 << 12345.5f << true << "12345.500";
    QTest::newRow("unit flag, not machine") << 2 << 5 << 3.f << false << "3.00000";
}

void TestUnits::lengthText()
{
    QFETCH(int, mmDecimals);
    QFETCH(int, inchDecimals);
    QFETCH(float, value);
    QFETCH(bool, isMM);
    QFETCH(QString, expected);
    MachineSettings.mmDecimals = quint8(mmDecimals);
    MachineSettings.inchDecimals = quint8(inchDecimals);
    // Setting the machine's mode opposite to the argument means that a formatter which followed
    // the machine would pick the wrong decimal count and fail.
    CurrentMachine.IsMM = !isMM;
    QCOMPARE(MPrn(value, isMM), expected);
}

void TestUnits::angleText_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("right angle") << 90.f << "90.00";
    QTest::newRow("rounded") << 45.678f << "45.68";
    QTest::newRow("negative") << -179.999f << "-180.00";
    QTest::newRow("small") << 0.004f << "0.00";
}

void TestUnits::angleText()
{
    QFETCH(float, value);
    QFETCH(QString, expected);
    // Angles print with two decimals even though mmDecimals is set to 1 here. For example,
    // -179.999 rounds to "-180.00".
    MachineSettings.mmDecimals = 1;
    QCOMPARE(APrn(value), expected);
}

void TestUnits::picture_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("picture"); // size of the file written; empty: none
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QRect>("expected"); // label geometry; empty: hidden
    // The picture is scaled to fit the rect with its aspect ratio kept, then centred. A 200x100
    // image in 100x100 at (10,20) scales by 0.5 to 100x50, at y = 20 + (100-50)/2 = 45. A 50x100
    // image in 300x200 scales to 100x200, at x = (300-100)/2 = 100. A missing or empty file name
    // hides the label.
    QTest::newRow("wide picture") << "a.png" << QSize(200, 100) << QRect(10, 20, 100, 100) << QRect(10, 45, 100, 50);
    QTest::newRow("tall picture") << "a.png" << QSize(50, 100) << QRect(0, 0, 300, 200) << QRect(100, 0, 100, 200);
    QTest::newRow("missing file") << "b.png" << QSize() << QRect(0, 0, 100, 100) << QRect();
    QTest::newRow("no file name") << "" << QSize() << QRect(0, 0, 100, 100) << QRect();
}

void TestUnits::picture()
{
    QFETCH(QString, file);
    QFETCH(QSize, picture);
    QFETCH(QRect, rect);
    QFETCH(QRect, expected);
    TestWorkDir wd;
    // An invalid QSize means no file is written, which gives the missing-file case.
    if (picture.isValid()) {
        QImage img(picture, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(wd.filePath(file)));
    }
    QWidget top;
    top.resize(400, 400);
    QLabel *label = new QLabel(&top);
    // isVisible is only true when every ancestor is shown too, so both widgets are shown first;
    // after that, the label's visibility reflects only what PicUpdate did.
    top.show();
    label->show();
    PicUpdate(file, wd.path(), label, rect);
    QCOMPARE(label->isVisible(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(label->geometry(), expected);
}

void TestUnits::toolTipsSwallowed()
{
    ToolTipFilter filter;
    QObject target;
    QHelpEvent tip(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
    QEvent other(QEvent::MouseButtonPress);
    // The filter returns true for a ToolTip event, which consumes it, and returns false for other
    // events so they pass on to the target.
    QCOMPARE(filter.eventFilter(&target, &tip), true);
    QCOMPARE(filter.eventFilter(&target, &other), false);
}

QTEST_MAIN(TestUnits)
#include "tst_units.moc"
