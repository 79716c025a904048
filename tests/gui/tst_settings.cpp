/*
 * Exercises the program's machine-settings code through Qt Test: the defaults of a fresh
 * s_MachineSettings record, how loadMachineSettings fills one from the settings file, the
 * translation file name taken from the stored language, and how WholeFile::replace treats links,
 * modes, folders and the umask. It also covers the start-up removal of save leftovers and
 * App::writeKovraSettings, which edits the settings file's text in place. Each case works in a
 * TestWorkDir, and relative paths such as ./T8A_M.cfg resolve inside it. Cases call
 * App::resetKovraSettings around their own file writes. An override of umask counts the process's
 * mask changes, so a case can prove none happened.
 */
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include "app/mainwindow.h"
#include "shared/App.h"
#include "shared/IniText.h"
#include "shared/SharedStruct.h"
#include "shared/WholeFile.h"
#include "support/TestWorkDir.h"

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// Every change of the process's umask made in this program, counted; the
// kernel's own call does the change.
static std::atomic<int> umaskCalls{0};
// Defining umask with C linkage here takes the place of the C library's function for the program's
// own calls, so WholeFile::replace and this test both pass through the counter; the calls this
// test makes to set and restore the mask are counted as well.
extern "C" mode_t umask(mode_t mask) noexcept
{
    ++umaskCalls;
    // Calling the kernel through syscall rather than the library's umask keeps this function from
    // calling itself; the previous mask comes back as the kernel returns it.
    return mode_t(::syscall(SYS_umask, mask));
}

using KeyValues = QList<QPair<QString, QVariant>>;
// Registering the list type lets QTest::addColumn<KeyValues> and QFETCH carry a whole set of keys
// in one data column.
Q_DECLARE_METATYPE(KeyValues)

namespace {
// The record's fields by name, so cases can name the field they pin.
QVariant field(const s_MachineSettings &m, const QString &name)
{
    // The table is rebuilt on every call from the record passed in, so it always shows that
    // record's current values; frameCounter, mmDecimals and inchDecimals go through int so their
    // QVariant holds an int and compares equal to the int expectations of the data rows.
    const QHash<QString, QVariant> f = {
        {"isMM", m.isMM},
        {"isRadius", m.isRadius},
        {"Language", m.Language},
        {"Password", m.Password},
        {"hasIndex", m.hasIndex},
        {"debug", m.debug},
        {"type", m.type},
        {"isPivra", m.isPivra},
        {"hasCAxis", m.hasCAxis},
        {"pulseRevC", m.pulseRevC},
        {"coarseZeroSearch", m.coarseZeroSearch},
        {"disableAnimation", m.disableAnimation},
        {"zeroReset", m.zeroReset},
        {"ClearLabelMode", m.ClearLabelMode},
        {"idleClick", m.idleClick},
        {"frameCounter", int(m.frameCounter)},
        {"axbVersion", m.axbVersion},
        {"printing", m.printing},
        {"ppEnabled", m.ppEnabled},
        {"ppFormatLocked", m.ppFormatLocked},
        {"ppDirLocked", m.ppDirLocked},
        {"balluffEnabled", m.balluffEnabled},
        {"logoPrint", m.logoPrint},
        {"custom", m.custom},
        {"vendorName", m.vendorName},
        {"logoName", m.logoName},
        {"mmDecimals", int(m.mmDecimals)},
        {"inchDecimals", int(m.inchDecimals)},
        {"angularHead", m.angularHead},
        {"automaticSpindle", m.automaticSpindle},
        {"disableRunout", m.disableRunout},
        {"AbsRefX", m.AbsRefX},
        {"AbsSysRefX", m.AbsSysRefX},
        {"AbsRefZ", m.AbsRefZ},
        {"AbsSysRefZ", m.AbsSysRefZ},
        {"hasNfc", m.hasNfc},
    };
    // A name not in the table yields an invalid QVariant, so a misspelled field name in a data row
    // fails its comparison against any valid expectation.
    return f.value(name);
}

// Writes each pair into ./T8A_M.cfg through Qt's own INI writer, so the file holds what the
// toolkit writes for those values; keys may come with or without a leading slash.
void writeSettings(const KeyValues &keys)
{
    // Reset before the write as well as after, so settings from an earlier case take no part in
    // this one.
    App::resetKovraSettings();
    {
        // The inner scope ends the QSettings object, and its destruction flushes the values to
        // disk before the second reset and before any loader reads the file.
        QSettings s(QStringLiteral("./T8A_M.cfg"), QSettings::IniFormat);
        // UTF-8 matches the codec the later checks use when they read the file back.
        s.setIniCodec("UTF-8");
        for (const auto &kv : keys)
            s.setValue(kv.first, kv.second);
    }
    // The second reset follows the flush, so whatever the case reads next comes after the file
    // holds the new keys.
    App::resetKovraSettings();
}
}

// Qt Test runs each private slot as a test; a slot ending in _data fills the row table for the
// slot of the same name without the suffix, which then runs once per row and reads its columns
// with QFETCH.
class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void initialValues_data();
    void initialValues();
    void loader_data();
    void loader();
    void loaderKeepsRunTimeFields();
    void loaderWritesNothing();
    void translationFile_data();
    void translationFile();
    void replacedFileKeepsItsPlace_data();
    void replacedFileKeepsItsPlace();
    void otherThreadsKeepTheUmask_data();
    void otherThreadsKeepTheUmask();
    void ownerKept();
    void saveLeftoversRemovedAtStart_data();
    void saveLeftoversRemovedAtStart();
    void settingsWriteKeepsTheText_data();
    void settingsWriteKeepsTheText();
    void valueAsTheToolkitWritesIt_data();
    void valueAsTheToolkitWritesIt();
    void settingsWriteLeavesUnchangedKeys_data();
    void settingsWriteLeavesUnchangedKeys();
};

void TestSettings::initTestCase()
{
    // Numbers are formatted and parsed in the US English locale by default, so every case starts
    // with a dot as the decimal separator; settingsWriteKeepsTheText leaves this locale for one
    // row only and comes back to it.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Rows pin the values a default-constructed record carries; several differ from what the loader
// gives for an absent key, such as hasIndex, false here but true after loading, and Language,
// empty here but English after loading.
void TestSettings::initialValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("isMM") << "isMM" << QVariant(true);
    QTest::newRow("isRadius") << "isRadius" << QVariant(true);
    QTest::newRow("Language") << "Language" << QVariant(QString());
    QTest::newRow("Password") << "Password" << QVariant(QString("tavo"));
    QTest::newRow("hasIndex") << "hasIndex" << QVariant(false);
    QTest::newRow("pulseRevC") << "pulseRevC" << QVariant(1000);
    QTest::newRow("ClearLabelMode") << "ClearLabelMode" << QVariant(2);
    QTest::newRow("idleClick") << "idleClick" << QVariant(0);
    QTest::newRow("frameCounter") << "frameCounter" << QVariant(0);
    QTest::newRow("axbVersion") << "axbVersion" << QVariant(QString("Axb version not available"));
    QTest::newRow("logoPrint") << "logoPrint" << QVariant(QString());
    QTest::newRow("custom") << "custom" << QVariant(QString());
    QTest::newRow("vendorName") << "vendorName" << QVariant(QString("Kovra"));
    QTest::newRow("mmDecimals") << "mmDecimals" << QVariant(3);
    QTest::newRow("inchDecimals") << "inchDecimals" << QVariant(4);
    QTest::newRow("hasNfc") << "hasNfc" << QVariant(false);
}

void TestSettings::initialValues()
{
    QFETCH(QString, name);
    QFETCH(QVariant, expected);
    // Qt Test runs the slots in declaration order, so the global is checked before any case that
    // loads settings runs.
    QCOMPARE(field(s_MachineSettings(), name), expected);
    // The global starts as a fresh record does.
    QCOMPARE(field(MachineSettings, name), expected);
}

// Each row gives the keys written to the file, the field to inspect and the value the loader must
// leave in it after starting from stale values.
void TestSettings::loader_data()
{
    QTest::addColumn<KeyValues>("keys");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("expected");

    const KeyValues none;
    // Builds a one-pair list and keeps the key as given, with or without a leading slash, so the
    // last row can check that the loader finds both forms.
    auto one = [](const char *key, const QVariant &v) { return KeyValues{{QString::fromLatin1(key), v}}; };

    // vendorName is trimmed and falls back to its default when nothing or only blanks remain;
    // logoPrint and custom take that same default when absent, but logoPrint keeps blanks as
    // written while an empty custom falls back.
    QTest::newRow("vendor absent") << none << "vendorName" << QVariant(QString("Kovra"));
    QTest::newRow("vendor blanks") << one("/Machine/vendorName", "   ") << "vendorName" << QVariant(QString("Kovra"));
    QTest::newRow("vendor trimmed") << one("/Machine/vendorName", " Acme ") << "vendorName" << QVariant(QString("Acme"));
    QTest::newRow("logoPrint absent") << none << "logoPrint" << QVariant(QString("Kovra"));
    QTest::newRow("logoPrint blanks kept") << one("/Machine/logoPrint", "   ") << "logoPrint" << QVariant(QString("   "));
    QTest::newRow("custom absent") << none << "custom" << QVariant(QString("Kovra"));
    QTest::newRow("custom empty") << one("/Machine/custom", "") << "custom" << QVariant(QString("Kovra"));
    QTest::newRow("custom trimmed") << one("/Machine/custom", " shop.cfg ") << "custom" << QVariant(QString("shop.cfg"));
    QTest::newRow("logoName trimmed") << one("/Machine/logoName", " a.png ") << "logoName" << QVariant(QString("a.png"));
    QTest::newRow("logoName absent") << none << "logoName" << QVariant(QString());

    QTest::newRow("mm decimals absent") << none << "mmDecimals" << QVariant(3);
    // The decimals rows pin a valid range: millimetres take 1 to 3 and inches 1 to 5, and anything
    // else, 0 included, gives the default of 3 or 4.
    QTest::newRow("mm decimals 0") << one("/Machine/mmDecimals", 0) << "mmDecimals" << QVariant(3);
    QTest::newRow("mm decimals 1") << one("/Machine/mmDecimals", 1) << "mmDecimals" << QVariant(1);
    QTest::newRow("mm decimals 4") << one("/Machine/mmDecimals", 4) << "mmDecimals" << QVariant(3);
    // 258 is not rejected as too large: the row expects 2, which is 258 taken modulo 256 and lies
    // in range; in the same way 257 for inches gives 1.
    QTest::newRow("mm decimals 258") << one("/Machine/mmDecimals", 258) << "mmDecimals" << QVariant(2);
    QTest::newRow("inch decimals absent") << none << "inchDecimals" << QVariant(4);
    QTest::newRow("inch decimals 5") << one("/Machine/inchDecimals", 5) << "inchDecimals" << QVariant(5);
    QTest::newRow("inch decimals 6") << one("/Machine/inchDecimals", 6) << "inchDecimals" << QVariant(4);
    QTest::newRow("inch decimals 0") << one("/Machine/inchDecimals", 0) << "inchDecimals" << QVariant(4);
    QTest::newRow("inch decimals 257") << one("/Machine/inchDecimals", 257) << "inchDecimals" << QVariant(1);

    QTest::newRow("idle absent") << none << "idleClick" << QVariant(0);
    // The stored idle value is multiplied by 1000 when loaded: 250 gives 250000 and 60000 gives
    // 60000000, which is also the cap, so 3000000 gives 60000000; a negative value gives 0.
    QTest::newRow("idle 250") << one("/Machine/idleClick", 250) << "idleClick" << QVariant(250000);
    QTest::newRow("idle 60000") << one("/Machine/idleClick", 60000) << "idleClick" << QVariant(60000000);
    QTest::newRow("idle too long") << one("/Machine/idleClick", 3000000) << "idleClick" << QVariant(60000000);
    QTest::newRow("idle negative") << one("/Machine/idleClick", -5) << "idleClick" << QVariant(0);

    // The reference values are stored as text with decimals and loaded as whole numbers cut toward
    // zero: -12.9 gives -12, 7.99 gives 7 and -0.5 gives 0.
    QTest::newRow("abs ref truncated") << one("/System/AbsRefX", "-12.9") << "AbsRefX" << QVariant(-12);
    QTest::newRow("abs sys ref X") << one("/System/AbsSysRefX", "7.99") << "AbsSysRefX" << QVariant(7);
    QTest::newRow("abs ref Z") << one("/System/AbsRefZ", "350") << "AbsRefZ" << QVariant(350);
    QTest::newRow("abs sys ref Z") << one("/System/AbsSysRefZ", "-0.5") << "AbsSysRefZ" << QVariant(0);

    // Language and Password are taken exactly as stored, blanks and the bar included, and fall
    // back to their defaults only when the key is absent.
    QTest::newRow("language absent") << none << "Language" << QVariant(QString("English"));
    QTest::newRow("language as stored")
        << one("/Machine/Language", "Italiano|t8a_it.qm") << "Language" << QVariant(QString("Italiano|t8a_it.qm"));
    QTest::newRow("password absent") << none << "Password" << QVariant(QString("tavo"));
    QTest::newRow("password as stored") << one("/Machine/Password", " Ab1 ") << "Password" << QVariant(QString(" Ab1 "));

    // Flags are read both from the text false and from a stored bool; hasIndex defaults to true
    // when the key is absent, unlike a fresh record.
    QTest::newRow("hasIndex absent") << none << "hasIndex" << QVariant(true);
    QTest::newRow("hasIndex false") << one("/Machine/hasIndex", "false") << "hasIndex" << QVariant(false);
    QTest::newRow("isMM absent") << none << "isMM" << QVariant(true);
    QTest::newRow("isMM false") << one("/Machine/isMM", "false") << "isMM" << QVariant(false);
    QTest::newRow("isRadius false") << one("/Machine/isRadius", false) << "isRadius" << QVariant(false);
    QTest::newRow("type 3") << one("/Machine/type", 3) << "type" << QVariant(3);
    QTest::newRow("pulseRevC absent") << none << "pulseRevC" << QVariant(1000);
    // A number stored as text is read as an int, so 36000 written as a string comes back as 36000.
    QTest::newRow("pulseRevC") << one("/Machine/pulseRevC", "36000") << "pulseRevC" << QVariant(36000);
    QTest::newRow("ClearLabelMode absent") << none << "ClearLabelMode" << QVariant(2);
    QTest::newRow("ClearLabelMode 0") << one("/Machine/ClearLabelMode", 0) << "ClearLabelMode" << QVariant(0);
    QTest::newRow("hasCAxis") << one("/Machine/hasCAxis", true) << "hasCAxis" << QVariant(true);
    QTest::newRow("coarseZeroSearch") << one("/Machine/coarseZeroSearch", true) << "coarseZeroSearch" << QVariant(true);
    QTest::newRow("disableAnimation") << one("/Machine/disableAnimation", true) << "disableAnimation" << QVariant(true);
    QTest::newRow("isPivra") << one("/Machine/isPivra", true) << "isPivra" << QVariant(true);
    QTest::newRow("ppEnabled") << one("/Machine/ppEnabled", true) << "ppEnabled" << QVariant(true);
    QTest::newRow("ppFormatLocked") << one("/Machine/ppFormatLocked", true) << "ppFormatLocked" << QVariant(true);
    QTest::newRow("ppDirLocked") << one("/Machine/ppDirLocked", true) << "ppDirLocked" << QVariant(true);
    QTest::newRow("balluffEnabled") << one("/Machine/balluffEnabled", true) << "balluffEnabled" << QVariant(true);
    QTest::newRow("angularHead") << one("/Machine/angularHead", true) << "angularHead" << QVariant(true);
    QTest::newRow("automaticSpindle") << one("/Machine/automaticSpindle", true) << "automaticSpindle" << QVariant(true);
    QTest::newRow("disableRunout") << one("/Machine/disableRunout", true) << "disableRunout" << QVariant(true);
    QTest::newRow("hasNfc") << one("/Machine/hasNfc", true) << "hasNfc" << QVariant(true);
    // Keys are found with or without the leading slash.
    QTest::newRow("key without slash") << one("Machine/type", 1) << "type" << QVariant(1);
}

// Writes the row's keys into the work directory's settings file, loads them into a record and
// checks the one named field.
void TestSettings::loader()
{
    QFETCH(KeyValues, keys);
    QFETCH(QString, name);
    QFETCH(QVariant, expected);
    // The work directory lasts for this case only, so a row starts with no settings file until
    // writeSettings creates one.
    TestWorkDir wd;
    writeSettings(keys);

    // Start from a record whose fields all differ from what the file gives,
    // so a field the loader forgets shows.
    s_MachineSettings m;
    // Every text field starts as stale, so a row whose key is absent passes only if the loader
    // sets the default rather than keeping the old value.
    m.vendorName = m.custom = m.logoPrint = m.logoName = m.Language = m.Password = QStringLiteral("stale");
    // 77 is none of the expected results, so a field the loader skips cannot match by chance; for
    // the decimals it is also outside both valid ranges.
    m.type = m.pulseRevC = m.ClearLabelMode = m.idleClick = 77;
    m.AbsRefX = m.AbsSysRefX = m.AbsRefZ = m.AbsSysRefZ = 77;
    m.mmDecimals = m.inchDecimals = 77;
    loadMachineSettings(m);
    QCOMPARE(field(m, name), expected);
    // Reset after loading so the next row's writeSettings starts from the same state as this one.
    App::resetKovraSettings();
}

// Fields the settings file does not hold, such as debug, zeroReset, axbVersion, printing and
// frameCounter, must survive a load while vendorName is still read from the file.
void TestSettings::loaderKeepsRunTimeFields()
{
    TestWorkDir wd;
    writeSettings({{"/Machine/vendorName", "Acme"}});
    s_MachineSettings m;
    m.debug = true;
    m.zeroReset = true;
    m.axbVersion = QStringLiteral("AXB 2.7");
    m.printing = true;
    m.frameCounter = 5;
    loadMachineSettings(m);
    QCOMPARE(m.vendorName, QString("Acme"));
    QCOMPARE(m.debug, true);
    QCOMPARE(m.zeroReset, true);
    QCOMPARE(m.axbVersion, QString("AXB 2.7"));
    QCOMPARE(m.printing, true);
    QCOMPARE(int(m.frameCounter), 5);

    // A copy carries the counter too (the configuration dialog copies records).
    const s_MachineSettings copy = m;
    // The counter is checked on the copy itself, not on the source record.
    QCOMPARE(int(copy.frameCounter), 5);
    App::resetKovraSettings();
}

// The loader must only read: with no file it creates none, and a file holding values it corrects
// keeps its bytes.
void TestSettings::loaderWritesNothing()
{
    TestWorkDir wd;
    // Each load is followed by a reset before the file is examined, so the check also covers
    // whatever the reset does with the settings the load left behind.
    App::resetKovraSettings();
    s_MachineSettings m;
    loadMachineSettings(m);
    App::resetKovraSettings();
    QVERIFY(!QFile::exists(wd.filePath("T8A_M.cfg")));

    // Both values are ones the loader changes, 250 by scaling and 9 as out of range, so a loader
    // that wrote its corrections back would change the bytes.
    writeSettings({{"/Machine/idleClick", 250}, {"/Machine/mmDecimals", 9}});
    QFile f(wd.filePath("T8A_M.cfg"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    loadMachineSettings(m);
    App::resetKovraSettings();
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The comparison is by bytes, so even a reordered key or a reformatted value fails.
    QCOMPARE(f.readAll(), before);
}

// The stored language is a display name and a file name joined by a bar; each row pins the result
// for one shape of that text.
void TestSettings::translationFile_data()
{
    QTest::addColumn<QVariant>("language");
    QTest::addColumn<QString>("expected");
    QTest::newRow("absent") << QVariant() << "none";
    QTest::newRow("name only") << QVariant("English") << "none";
    QTest::newRow("name and file") << QVariant("Italiano|t8a_it.qm") << "t8a_it.qm";
    // Only exactly two parts give a file name; no bar or two bars give none, while an empty part
    // on either side still counts, so Deutsch| gives an empty name and |t8a_de.qm gives the file.
    QTest::newRow("two bars") << QVariant("Italiano|t8a_it.qm|x") << "none";
    QTest::newRow("empty file part") << QVariant("Deutsch|") << "";
    QTest::newRow("empty name part") << QVariant("|t8a_de.qm") << "t8a_de.qm";
}

void TestSettings::translationFile()
{
    QFETCH(QVariant, language);
    QFETCH(QString, expected);
    TestWorkDir wd;
    KeyValues keys;
    if (language.isValid())
        keys << qMakePair(QStringLiteral("/Machine/Language"), language);
    // An invalid language writes no key at all, which is the absent row.
    writeSettings(keys);
    // The function reads the program's settings itself, so the file is written first and the
    // settings are reset around the call.
    QCOMPARE(GetTranslationFileName(), expected);
    App::resetKovraSettings();
}

// Each row puts a different thing at the replaced path: a link to real, real itself with a
// restricted mode, or a folder.
void TestSettings::replacedFileKeepsItsPlace_data()
{
    QTest::addColumn<QString>("kind"); // what stands at the path
    QTest::addColumn<bool>("replaced");
    QTest::newRow("a link: the file it leads to is replaced") << "link" << true;
    QTest::newRow("a file of restricted mode keeps it") << "mode" << true;
    QTest::newRow("a folder is not replaced") << "folder" << false;
}

// WholeFile::replace must write through a link to its target, keep the target's mode and leave no
// other file behind; a folder at the path makes it fail and change nothing.
void TestSettings::replacedFileKeepsItsPlace()
{
    QFETCH(QString, kind);
    QFETCH(bool, replaced);
    TestWorkDir wd;
    QVERIFY(wd.writeFile("real", "old"));
    // The later permission check expects exactly this mode, so a replacement must carry it over.
    QFile::setPermissions("real", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    // real is created in every row, so in the link and folder rows it is the file that must or
    // must not change while the path names something else.
    const QString path = kind == "link" ? "link" : kind == "mode" ? "real" : "folder";
    if (kind == "link")
        QVERIFY(QFile::link("real", "link"));
    if (kind == "folder")
        QVERIFY(QDir().mkdir("folder"));
    // The return value tells whether the write took place: true for the link and mode rows, false
    // for the folder.
    QCOMPARE(WholeFile::replace(path, "new"), replaced);
    QCOMPARE(TestWorkDir::readFile("real"), QByteArray(replaced ? "new" : "old"));
    QCOMPARE(QFileInfo("link").isSymLink(), kind == "link");
    QCOMPARE(QFileInfo("folder").isDir(), kind == "folder");
    // Qt reports the current user's bits alongside the owner's for a file the user owns, so both
    // flags appear for read and write.
    QCOMPARE(QFile::permissions("real"), QFile::ReadOwner | QFile::ReadUser | QFile::WriteOwner | QFile::WriteUser
                                             | QFile::ReadGroup);
    // Hidden and system entries are counted too, which catches a draft or temporary left in the
    // folder; the mode row has only real, the others real plus the link or the folder.
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot).size(),
             kind == "mode" ? 1 : 2);
}

// New files, the replacement's and those another thread makes meanwhile,
// get the mode the process's umask gives: a replace never changes the umask,
// not even for the moment another thread's new file would take it. Counted,
// any change shows, however short.
void TestSettings::otherThreadsKeepTheUmask_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("before"); // the replaced file's mode, -1 for none
    QTest::addColumn<int>("mode");
    // A new file gets 0666 less the mask's bits: 022 leaves 0644, 077 leaves 0600 and 002 leaves
    // 0664, while a replaced file keeps its own 0640 even under 077.
    QTest::newRow("new file, 022") << 022 << -1 << 0644;
    QTest::newRow("new file, 077") << 077 << -1 << 0600;
    QTest::newRow("new file, 002") << 002 << -1 << 0664;
    QTest::newRow("file replaced") << 077 << 0640 << 0640;
}

// Sets the row's mask and replaces the file named new, then checks that no umask call happened
// during the replace and what mode the result has.
void TestSettings::otherThreadsKeepTheUmask()
{
    QFETCH(int, mask);
    QFETCH(int, before);
    QFETCH(int, mode);
    TestWorkDir wd;
    // For the replace row the file exists first, with the mode it must keep.
    if (before >= 0) {
        QVERIFY(wd.writeFile("new", "old"));
        QCOMPARE(::chmod("new", mode_t(before)), 0);
    }
    // This call also goes through the counting override, which is why the count is taken only
    // after it.
    const mode_t saved = ::umask(mode_t(mask));
    const int calls = umaskCalls;
    const bool replaced = WholeFile::replace("new", "x");
    // The difference is taken before the mask is restored, because the restoring call is counted
    // too; the restore comes before the checks, so a failing check does not leave the process with
    // the row's mask.
    const int changes = umaskCalls - calls;
    ::umask(saved);
    QVERIFY(replaced);
    QCOMPARE(changes, 0);
    struct stat st;
    QCOMPARE(::stat("new", &st), 0);
    // Only the permission bits are compared, setuid, setgid and sticky included; the file type
    // bits are masked off.
    QCOMPARE(int(st.st_mode & 07777), mode);
}

// Run by the super user, a replaced file keeps its owner and group: the
// operator's user may still write it.
void TestSettings::ownerKept()
{
    // Changing a file's owner needs the super user, so for anyone else the case is skipped rather
    // than failed.
    if (::geteuid() != 0)
        QSKIP("only the super user may give a file away");
    TestWorkDir wd;
    QVERIFY(wd.writeFile("T8A_M.cfg", "[a]\nb=1\n"));
    // The owner and group become ids other than root's, so a replace that created the file anew as
    // root would show in the later checks.
    QCOMPARE(::chown("T8A_M.cfg", 65534, 65534), 0);
    App::resetKovraSettings();
    // The write goes through the program's settings writer, and each element names a key and its
    // new value.
    QVERIFY(App::writeKovraSettings({{"a/b", 2}}));
    struct stat st;
    QCOMPARE(::stat("T8A_M.cfg", &st), 0);
    QCOMPARE(int(st.st_uid), 65534);
    QCOMPARE(int(st.st_gid), 65534);
    // Reading the value back through the program's settings confirms the file now holds the new
    // content and was not simply left alone.
    QCOMPARE(App::kovraSettings().value("a/b").toInt(), 2);
    App::resetKovraSettings();
}

// What a killed save left, and only that, goes at the program's start from
// every folder the program writes whole files into (the settings file's and
// its link target's, the reports', the tag's, each machine's post-processor
// output folder and tag layout folder): the drafts the writers make, the
// toolkit's lock and temporary of such a draft, earlier versions' settings
// drafts by their role word; a name an operator may have chosen stays byte
// for byte, and so does a draft in a folder the program does not write.
void TestSettings::saveLeftoversRemovedAtStart_data()
{
    QTest::addColumn<QString>("file");   // a real draft of this file, or the name itself
    QTest::addColumn<bool>("draft");
    QTest::addColumn<QString>("suffix"); // after the draft's name
    QTest::addColumn<bool>("gone");
    QTest::addColumn<bool>("linked");    // the settings file a link to elsewhere/real.cfg
    // In rows with draft true the name is a real draft of file made by WholeFile::createDraft,
    // plus the suffix; in the other rows file is the name itself, which covers names that only
    // look like drafts.
    QTest::newRow("settings draft") << "T8A_M.cfg" << true << "" << true << false;
    QTest::newRow("toolkit lock of a settings draft") << "T8A_M.cfg" << true << ".lock" << true << false;
    QTest::newRow("toolkit temporary of a settings draft") << "T8A_M.cfg" << true << ".aBcDeF" << true << false;
    QTest::newRow("settings draft beside the link's target") << "T8A_M.cfg" << true << "" << true << true;
    // Names with the draft or check role word and a random part count as earlier versions'
    // leftovers beside the settings file, but the same form beside an output is kept, as a later
    // row shows.
    QTest::newRow("earlier draft") << ".T8A_M.cfg.draft.aB3dE9" << false << "" << true << false;
    QTest::newRow("earlier check") << ".T8A_M.cfg.check.aB3dE9" << false << "" << true << false;
    QTest::newRow("report draft") << "report/TURRET A.pdf" << true << "" << true << false;
    QTest::newRow("raw copy draft, written") << "balluff/BalluffOut.bin" << true << "" << true << false;
    QTest::newRow("raw copy draft, read") << "balluff/BalluffIn.bin" << true << "" << true << false;
    // Backups, numbered copies and a lock on such a copy are kept, since an operator may have made
    // them.
    QTest::newRow("settings backup") << ".T8A_M.cfg.backup" << false << "" << false << false;
    QTest::newRow("settings numbered copy") << ".T8A_M.cfg.OLD001" << false << "" << false << false;
    QTest::newRow("lock of a copy") << ".T8A_M.cfg.bak123.lock" << false << "" << false << false;
    QTest::newRow("backup beside the link's target") << "elsewhere/.real.cfg.backup" << false << "" << false << true;
    QTest::newRow("report backup") << "report/.TURRET A.pdf.backup" << false << "" << false << false;
    QTest::newRow("report folder note") << "report/.report-backup" << false << "" << false << false;
    QTest::newRow("raw copy backup") << "balluff/.BalluffOut.bin.backup" << false << "" << false << false;
    QTest::newRow("a report") << "report/SHAFT.pdf" << false << "" << false << false;
    // A draft of any file in a folder the program writes is removed, even when the file is not the
    // settings file.
    QTest::newRow("draft of another file of a written folder") << "T8A_M.sqlite" << true << "" << true << false;
    QTest::newRow("post-processor output draft") << "export/TURRET" << true << "" << true << false;
    // Machine B has no output folder set and writes into the working directory, so drafts there
    // count.
    QTest::newRow("post-processor output draft, no folder set") << "TURRET.nc" << true << "" << true << false;
    QTest::newRow("tag layout counter draft") << "balluff/layout.ini" << true << "" << true << false;
    QTest::newRow("counter draft beside a layout link's target") << "balluff/linked.ini" << true << "" << true
                                                                 << false;
    QTest::newRow("toolkit lock of a report draft") << "report/SHAFT.pdf" << true << ".lock" << true << false;
    QTest::newRow("a post-processor output") << "export/TURRET" << false << "" << false << false;
    QTest::newRow("post-processor output backup") << "export/.TURRET.backup" << false << "" << false << false;
    QTest::newRow("earlier versions' name of an output") << "export/.TURRET.draft.aB3dE9" << false << "" << false
                                                         << false;
    // A draft in a folder no machine names stays, and so does a settings draft in postpro, which
    // is not the settings file's folder.
    QTest::newRow("draft in a folder no machine writes") << "other/TURRET" << true << "" << false << false;
    QTest::newRow("a tag layout") << "balluff/layout.ini" << false << "" << false << false;
    QTest::newRow("backup beside a layout link's target") << "layouts/.linked.ini.backup" << false << "" << false
                                                          << false;
    QTest::newRow("draft of a settings file of another folder") << "postpro/T8A_M.cfg" << true << "" << false << false;
    // A name whose random part differs in shape from the writers' drafts is kept byte for byte.
    QTest::newRow("a draft's name with another random part") << ".T8A_M.cfg.~draft-0123456789ABCDEF" << false << ""
                                                             << false << false;
}

// Builds the folders the program might write into, a settings file or link and a database listing
// two machines, then one file under the row's name; it runs the start-up removal and checks that
// the name went or stayed as the row says.
void TestSettings::saveLeftoversRemovedAtStart()
{
    QFETCH(QString, file);
    QFETCH(bool, draft);
    QFETCH(QString, suffix);
    QFETCH(bool, gone);
    QFETCH(bool, linked);
    TestWorkDir wd;
    // Every folder a row names exists, whether or not the program writes into it, so only the
    // program's choice decides what goes.
    for (const QString &folder : {"report", "balluff", "postpro", "elsewhere", "export", "layouts", "other"})
        QVERIFY(QDir().mkpath(folder));
    // In linked rows the settings file is a link to elsewhere/real.cfg, which makes elsewhere a
    // written folder too.
    if (linked) {
        QVERIFY(wd.writeFile("elsewhere/real.cfg", "[a]\nb=1\n"));
        QVERIFY(QFile::link("elsewhere/real.cfg", "T8A_M.cfg"));
    } else {
        QVERIFY(wd.writeFile("T8A_M.cfg", "[a]\nb=1\n"));
    }
    QVERIFY(wd.writeFile("layouts/linked.ini", "[SETTINGS]\nWriteCounter=1\n"));
    // The link target is relative to the link's own folder, so ../layouts reaches layouts from
    // balluff.
    QVERIFY(QFile::link("../layouts/linked.ini", "balluff/linked.ini"));
    // One machine writes its output into "export", one into the working
    // directory; their layouts, one of them a link.
    App::resetKovraSettings();
    // openDatabase is called after the reset, with the settings file already in place.
    QVERIFY(openDatabase());
    // The guard closes and drops the default connection and resets the settings on every way out,
    // a failed QVERIFY's early return included, so the next row can open the database afresh.
    const auto closeDb = qScopeGuard([] {
        QSqlDatabase::database().close();
        QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
        App::resetKovraSettings();
    });
    QSqlQuery q;
    QVERIFY(q.prepare("INSERT INTO machine (name, networkPath, Balluff) VALUES (?, ?, ?)"));
    // Machine A writes into export with layout.ini; machine B has an empty output path and uses
    // linked.ini, the layout that is a link.
    for (const QStringList &m : {QStringList{"A", wd.filePath("export"), "layout.ini"}, QStringList{"B", "", "linked.ini"}}) {
        q.addBindValue(m[0]);
        q.addBindValue(m[1]);
        q.addBindValue(m[2]);
        QVERIFY(q.exec());
    }
    QString name = file;
    if (draft) {
        name = WholeFile::createDraft(file);
        QVERIFY(!name.isEmpty());
        // createDraft's result is made relative to the work directory so the suffix extends the
        // draft's own name and the failure message stays short.
        name = QDir::current().relativeFilePath(name) + suffix;
    }
    // The explicit length keeps the content at seven bytes, one of them not valid UTF-8, so any
    // rewrite of a kept file shows in the byte comparison.
    const QByteArray content("kept \xff\n", 7);
    QVERIFY(wd.writeFile(name, content));
    // The removal runs as it does at the program's start, with the database open and the settings
    // read from the work directory.
    MainWindow::removeSaveLeftovers();
    // The row's name must be gone exactly when the row says so; the name in the message tells
    // which file failed.
    QVERIFY2(QFile::exists(name) != gone, qPrintable(name));
    if (!gone)
        QCOMPARE(TestWorkDir::readFile(name), content);
    // In every row the settings file, or the target it links to, keeps its content.
    QCOMPARE(TestWorkDir::readFile("T8A_M.cfg"), QByteArray("[a]\nb=1\n"));
}

// A settings write sets its keys in the file's text: comments, order,
// blanks and a byte written by hand stay; the value is written as the
// toolkit's writer writes it, so its reader reads the same value back.
void TestSettings::settingsWriteKeepsTheText_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("from"); // the one part of the file that changes
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<bool>("commaLocale");
    QTest::addColumn<QByteArray>("file"); // instead of the hand-written file below
    // Each row names the one part of the hand-written file that must change and what it becomes;
    // the whole file is then compared byte for byte, so any other change fails.
    QTest::newRow("a value") << "System/GaugeX" << QVariant(QString("13.25")) << QByteArray("GaugeX=12.5")
                             << QByteArray("GaugeX=13.25") << false << QByteArray();
    // Blanks around the equals sign and the trailing comment stay; only the value between them is
    // replaced.
    QTest::newRow("blanks and comment around the value") << "/System/RefX" << QVariant(200)
                                                          << QByteArray("RefX = 100   ;") << QByteArray("RefX = 200   ;")
                                                          << false << QByteArray();
    // The value is written while the default locale uses a comma, yet the file gets 0.5 with a
    // dot, as the toolkit writes it.
    QTest::newRow("a number in a comma-decimal locale") << "System/GaugeX" << QVariant(0.5)
                                                        << QByteArray("GaugeX=12.5") << QByteArray("GaugeX=0.5") << true << QByteArray();
    QTest::newRow("a flag") << "Machine/isMM" << QVariant(false) << QByteArray("isMM=true")
                            << QByteArray("isMM=false") << false << QByteArray();
    // Text with a comma, quotes or a semicolon is quoted and its quotes escaped; in the next row a
    // leading @ is doubled.
    QTest::newRow("a text with a comma, quotes and a semicolon")
        << "Machine/Note" << QVariant(QString("x, \"y\"; z")) << QByteArray("Note = a b")
        << QByteArray("Note = \"x, \\\"y\\\"; z\"") << false << QByteArray();
    QTest::newRow("a text beginning with @") << "Machine/Note" << QVariant(QString("@x")) << QByteArray("Note = a b")
                                              << QByteArray("Note = @@x") << false << QByteArray();
    // Multi-byte text goes into the file as UTF-8 bytes, while the tab becomes a backslash escape.
    QTest::newRow("a text beyond Latin-1 and a tab") << "Machine/Note" << QVariant(QString::fromUtf8("M\xc3\xbc\tller \xe2\x82\xac"))
                                                     << QByteArray("Note = a b")
                                                     << QByteArray("Note = M\xc3\xbc\\tller \xe2\x82\xac") << false << QByteArray();
    QTest::newRow("a list") << "Machine/Note" << QVariant(QStringList{"a", "b c"}) << QByteArray("Note = a b")
                            << QByteArray("Note = a, b c") << false << QByteArray();
    // A new key goes right after the last key of its group, before the blank line and comment that
    // follow; a subkey is written with a backslash.
    QTest::newRow("a new key after its group's last") << "Machine/type" << QVariant(3)
                                                      << QByteArray("isMM=true\n") << QByteArray("isMM=true\ntype=3\n")
                                                      << false << QByteArray();
    QTest::newRow("a new key deeper in its group") << "Machine/sub/key" << QVariant(1)
                                                   << QByteArray("isMM=true\n") << QByteArray("isMM=true\nsub\\key=1\n")
                                                   << false << QByteArray();
    // A new group goes at the end of the file, after a blank line.
    QTest::newRow("a new group at the end") << "sensorMeasure/Brightness" << QVariant(50)
                                            << QByteArray("; end\n") << QByteArray("; end\n\n[sensorMeasure]\nBrightness=50\n")
                                            << false << QByteArray();
    // An invalid value removes the key, and its whole line goes, newline included.
    QTest::newRow("a removed key") << "Machine/isMM" << QVariant() << QByteArray("isMM=true\n") << QByteArray()
                                   << false << QByteArray();
    // In this CRLF file group A appears twice: every occurrence of the key is set or removed, line
    // endings stay CRLF, and a new key in B goes after B's last key.
    const QByteArray twice("[A]\r\nk=1\r\n[B]\r\nx=2\r\n[A]\r\nk = 1 ;again\r\n");
    QTest::newRow("a key on two lines of a CRLF file") << "A/k" << QVariant(5) << twice
                                                       << QByteArray("[A]\r\nk=5\r\n[B]\r\nx=2\r\n[A]\r\nk = 5 ;again\r\n")
                                                       << false << twice;
    QTest::newRow("a key removed from two lines") << "A/k" << QVariant() << twice
                                                  << QByteArray("[A]\r\n[B]\r\nx=2\r\n[A]\r\n") << false << twice;
    QTest::newRow("a new key in a CRLF file") << "B/y" << QVariant(3) << twice
                                              << QByteArray("[A]\r\nk=1\r\n[B]\r\nx=2\r\ny=3\r\n[A]\r\nk = 1 ;again\r\n")
                                              << false << twice;
}

void TestSettings::settingsWriteKeepsTheText()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(bool, commaLocale);
    QFETCH(QByteArray, file);
    TestWorkDir wd;
    const QByteArray handWritten("; calibrated by service 2026-03-02\n"
                          "[Machine]\n"
                          "Note = a b\n"
                          "VendorName=M\xfcller\n"
                          "isMM=true\n"
                          "\n"
                          "; the references\n"
                          "[System]\n"
                          "RefX = 100   ; by hand\n"
                          "GaugeX=12.5\n"
                          "; end\n");
    // A row with its own file replaces the hand-written one; its from part is then that whole
    // file.
    const QByteArray text = file.isEmpty() ? handWritten : file;
    QVERIFY(wd.writeFile("T8A_M.cfg", text));
    // The file's keys are read through the program's settings before the write, giving the values
    // the other keys must still have afterwards.
    App::resetKovraSettings();
    QMap<QString, QVariant> before;
    for (const QString &k : App::kovraSettings().allKeys())
        before.insert(k, App::kovraSettings().value(k));
    // The locale is switched only around the write and is restored before QVERIFY, so a failed
    // write does not leave later rows in the comma locale.
    if (commaLocale)
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    const bool written = App::writeKovraSettings({{key, value}});
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(written);
    QByteArray expected = text;
    // The changed part must occur exactly once, so a single replace gives the expected text
    // without ambiguity.
    QCOMPARE(expected.count(from), 1);
    expected.replace(from, to);
    QCOMPARE(TestWorkDir::readFile("T8A_M.cfg"), expected);
    // The toolkit's reader, on the file anew: the key as set, the others as they were.
    const QString k = QString(key).remove(0, key.startsWith('/') ? 1 : 0);
    // The key loses a leading slash to match the form allKeys returns, then the expected map takes
    // the new value or drops the key.
    if (value.isValid())
        before.insert(k, value);
    else
        before.remove(k);
    // After a reset, a fresh QSettings reads the written file, apart from the program's own
    // reader.
    App::resetKovraSettings();
    QSettings r("./T8A_M.cfg", QSettings::IniFormat);
    r.setIniCodec("UTF-8");
    // Equal key counts rule out keys gained or lost beyond the one set.
    QCOMPARE(r.allKeys().size(), before.size());
    // The INI reader gives values back as text, so a value matches either as it was or through its
    // string form.
    for (auto b = before.cbegin(); b != before.cend(); ++b)
        QVERIFY2(r.value(b.key()) == b.value() || r.value(b.key()).toString() == b.value().toString(),
                 qPrintable(b.key()));
    // A list is also compared element by element.
    if (value.userType() == QMetaType::QStringList)
        QCOMPARE(r.value(k).toStringList(), value.toStringList());
    App::resetKovraSettings();
}

// A value reaches the file as the toolkit's own writer writes it.
void TestSettings::valueAsTheToolkitWritesIt_data()
{
    QTest::addColumn<QVariant>("value");
    // The rows cover what the toolkit's writer treats specially: quoting, a leading @, blanks,
    // backslashes, control characters, a null, non-ASCII text, lists, numbers of several types and
    // a byte array.
    QTest::newRow("comma, quotes, semicolon") << QVariant(QString("x, \"y\"; z"));
    QTest::newRow("equals sign") << QVariant(QString("a=b"));
    QTest::newRow("leading @") << QVariant(QString("@x"));
    QTest::newRow("blanks around") << QVariant(QString(" lead "));
    QTest::newRow("backslash") << QVariant(QString("C:\\cnc"));
    // The control characters sit before letters that are also hex digits, so a written escape ends
    // right next to one.
    QTest::newRow("control characters before hex digits") << QVariant(QString(QChar(1)) + "a\x02" + "F\n\r\t");
    QTest::newRow("a null character") << QVariant(QString(QChar(0)) + "7");
    QTest::newRow("beyond ASCII") << QVariant(QString::fromUtf8("M\xc3\xbcller \xe2\x82\xac a\xc2\x80"));
    QTest::newRow("empty text") << QVariant(QString());
    QTest::newRow("list") << QVariant(QStringList{"a", "b, c", ""});
    QTest::newRow("empty list") << QVariant(QStringList{});
    QTest::newRow("list of values") << QVariant(QVariantList{QString("a,b"), 3, true});
    QTest::newRow("int") << QVariant(-42);
    QTest::newRow("long long") << QVariant(Q_INT64_C(-9007199254740993));
    QTest::newRow("unsigned") << QVariant(4000000000u);
    QTest::newRow("double") << QVariant(0.1);
    QTest::newRow("large double") << QVariant(1e20);
    QTest::newRow("bool") << QVariant(true);
    QTest::newRow("byte array") << QVariant(QByteArray("a\0b", 3));
}

// Writes the value with QSettings into a fresh file and expects IniText::iniValue to give the same
// bytes, so the program's writer and the toolkit's reader agree.
void TestSettings::valueAsTheToolkitWritesIt()
{
    QFETCH(QVariant, value);
    TestWorkDir wd;
    {
        QSettings w("toolkit.ini", QSettings::IniFormat);
        w.setIniCodec("UTF-8");
        w.setValue("g/k", value);
    }
    QByteArray mine;
    // iniValue must accept every row's value.
    QVERIFY(IniText::iniValue(value, mine));
    // The toolkit's file holds only the group and the one key, so its whole text is known apart
    // from the value.
    QCOMPARE(TestWorkDir::readFile("toolkit.ini"), "[g]\nk=" + mine + "\n");
}

// A write of several keys changes only those whose value changed: the others
// keep their bytes, compared as the value's type reads them, and an absent
// key whose value is the one the program took for it stays absent.
void TestSettings::settingsWriteLeavesUnchangedKeys_data()
{
    QTest::addColumn<QByteArray>("line"); // the key's line in the file; empty: absent
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("loaded");
    QTest::addColumn<QByteArray>("after"); // the key's line after the write; empty: absent
    const QString latin1Name = QString::fromUtf8("M\xef\xbf\xbdller Werkzeug"); // as the UTF-8 reader reads it
    // A value that equals the file's, read as the value's type, keeps the file's bytes: true keeps
    // 1 and 1 keeps 01, even with no loaded value.
    QTest::newRow("flag stored as 1") << QByteArray("isMM=1\n") << "Machine/isMM" << QVariant(true) << QVariant()
                                      << QByteArray("isMM=1\n");
    QTest::newRow("flag stored as 1, loaded as set") << QByteArray("isMM=1\n") << "Machine/isMM" << QVariant(true)
                                                     << QVariant(true) << QByteArray("isMM=1\n");
    QTest::newRow("number with a zero") << QByteArray("type=01\n") << "Machine/type" << QVariant(1) << QVariant(1)
                                        << QByteArray("type=01\n");
    // The text reaches the program as the file's byte read through the UTF-8 reader; writing that
    // string back would change the byte, so an unchanged value must leave the line as it is.
    QTest::newRow("Latin-1 text") << QByteArray("vendorName=M\xfcller Werkzeug\n") << "Machine/vendorName"
                                  << QVariant(latin1Name) << QVariant(latin1Name)
                                  << QByteArray("vendorName=M\xfcller Werkzeug\n");
    // An absent key whose value equals the loaded default stays absent, with or without the
    // leading slash.
    QTest::newRow("absent, its default") << QByteArray() << "/Machine/Language" << QVariant(QString("English"))
                                         << QVariant(QString("English")) << QByteArray();
    // When the new value equals the loaded one, the key is left alone even though the file now
    // holds something else, so a change made elsewhere survives.
    QTest::newRow("changed elsewhere meanwhile, not here") << QByteArray("isMM=false\n") << "Machine/isMM"
                                                           << QVariant(true) << QVariant(true) << QByteArray("isMM=false\n");
    // A value that differs from the loaded one is written in the toolkit's form, so 1 becomes
    // false and 01 becomes 3.
    QTest::newRow("flag changed") << QByteArray("isMM=1\n") << "Machine/isMM" << QVariant(false) << QVariant(true)
                                  << QByteArray("isMM=false\n");
    QTest::newRow("number changed") << QByteArray("type=01\n") << "Machine/type" << QVariant(3) << QVariant(1)
                                    << QByteArray("type=3\n");
    QTest::newRow("text changed") << QByteArray("vendorName=M\xfcller Werkzeug\n") << "Machine/vendorName"
                                  << QVariant(QString("Acme")) << QVariant(latin1Name) << QByteArray("vendorName=Acme\n");
    // An absent key whose value changed is added as the last key of its group.
    QTest::newRow("absent, set") << QByteArray() << "Machine/Language" << QVariant(QString("Italiano|it"))
                                 << QVariant(QString("English")) << QByteArray("Language=Italiano|it\n");
}

// Writes two triples of key, new value and loaded value; the second always changes hasCAxis, so
// the file is written and the row's key can be seen to be left alone.
void TestSettings::settingsWriteLeavesUnchangedKeys()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QVariant, loaded);
    QFETCH(QByteArray, after);
    TestWorkDir wd;
    // The tail's comment and its System group must come through the write unchanged.
    const QByteArray head("[Machine]\nhasCAxis=false\n");
    const QByteArray tail("; by service\n[System]\nRefX = 100\n");
    QVERIFY(wd.writeFile("T8A_M.cfg", head + line + tail));
    App::resetKovraSettings();
    // With a key that changes, so the file is written.
    QVERIFY(App::writeKovraSettings({{key, value, loaded}, {"/Machine/hasCAxis", true, false}}));
    // The expected file is the head with hasCAxis set, then the row's after line, then the
    // untouched tail.
    QCOMPARE(TestWorkDir::readFile("T8A_M.cfg"), "[Machine]\nhasCAxis=true\n" + after + tail);
    App::resetKovraSettings();
}

// Creates the application object Qt Test needs and runs every slot of TestSettings.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
