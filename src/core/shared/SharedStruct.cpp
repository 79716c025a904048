/*
 * Keeps the program-wide machine state, meaning the settings record, the current machine and the
 * user flags, together with the helpers built on it. It reads the machine section of the settings
 * file, loads a machine row and resolves its axis references through a master, converts and
 * formats lengths, checks the user's password, and opens the SQLite database named in the
 * settings. On a new file the database is created; on an existing one the missing columns and
 * tables are added. The formatting and table-type helpers read MachineSettings and CurrentMachine,
 * so their results follow whatever has been loaded into those.
 */
#include "SharedStruct.h"

#include "App.h"
#include "CheckedStore.h"
#include "FatalExit.h"
#include "QExtQuery.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QThread>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <climits>
#include <cmath>

// Read by MPrnExact() for its decimals, by getCurrentTableType() and isSpindleWithSpId() for their
// flags, and by getManualUrl() for the model and language.
s_MachineSettings MachineSettings;
// The units, radius mode and DNC and reader columns that the conversion and table-type helpers
// below apply.
s_machine CurrentMachine;
// Set by checkUser(): true only after the service code was typed.
bool isSuperUser = false;
bool isSuperConfigUser = false;
int geometryActive = geometryNone;
bool enableToolingup = false;

namespace {
// Stands in for the vendor and logo texts when the file lacks them or holds only blanks.
const char kDefaultVendor[] = "Kovra";
const char kDefaultPassword[] = "tavo";
// Codes accepted by checkUser() besides the stored password; each of them also raises its own user
// flag.
const char kServiceCode[] = "640517";
const char kConfigurationCode[] = "27064195";
// Longest measure wait the idle time may ask for.
const int kMaxIdleClickMs = 60000;

// A value made only of blanks counts as absent, so custom and vendorName are never empty.
QString trimmedOrVendor(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QString::fromLatin1(kDefaultVendor) : t;
}
}

// Settings file ---------------------------------------------------------------

void loadMachineSettings(s_MachineSettings &ms)
{
    QSettings &s = App::kovraSettings();
    ms.type = s.value("/Machine/type", 0).toInt();
    ms.hasIndex = s.value("/Machine/hasIndex", true).toBool();
    // The same default as the record and the user check, so saving the
    // configuration of a file without the key keeps the working password.
    ms.Password = s.value("/Machine/Password", QString::fromLatin1(kDefaultPassword)).toString();
    ms.Language = s.value("/Machine/Language", QStringLiteral("English")).toString();
    ms.isMM = s.value("/Machine/isMM", true).toBool();
    ms.isRadius = s.value("/Machine/isRadius", true).toBool();
    ms.hasCAxis = s.value("/Machine/hasCAxis", false).toBool();
    // A text or number in the file both convert through toInt(); a value that is not a number
    // gives 0.
    ms.pulseRevC = s.value("/Machine/pulseRevC", QStringLiteral("1000")).toInt();
    ms.coarseZeroSearch = s.value("/Machine/coarseZeroSearch", false).toBool();
    ms.disableAnimation = s.value("/Machine/disableAnimation", false).toBool();
    // Milliseconds in the file, microseconds in the record. Bounded so the
    // product fits and a negative value cannot lift the limit of the wait.
    const qlonglong idleMs = s.value("/Machine/idleClick", 0).toLongLong();
    // Example: 250 in the file gives 250000; 90000 is clamped to 60000 and gives 60000000; -5
    // gives 0.
    ms.idleClick = int(std::clamp<qlonglong>(idleMs, 0, kMaxIdleClickMs)) * 1000;
    ms.isPivra = s.value("/Machine/isPivra", false).toBool();
    ms.ClearLabelMode = s.value("/Machine/ClearLabelMode", 2).toInt();
    ms.ppEnabled = s.value("/Machine/ppEnabled", false).toBool();
    ms.ppFormatLocked = s.value("/Machine/ppFormatLocked", false).toBool();
    ms.ppDirLocked = s.value("/Machine/ppDirLocked", false).toBool();
    ms.balluffEnabled = s.value("/Machine/balluffEnabled", false).toBool();
    ms.angularHead = s.value("/Machine/angularHead", false).toBool();
    ms.automaticSpindle = s.value("/Machine/automaticSpindle", false).toBool();
    ms.disableRunout = s.value("/Machine/disableRunout", false).toBool();
    ms.hasNfc = s.value("/Machine/hasNfc", false).toBool();
    ms.custom = trimmedOrVendor(s.value("/Machine/custom", QString::fromLatin1(kDefaultVendor)).toString());
    ms.logoPrint = s.value("/Machine/logoPrint", QString::fromLatin1(kDefaultVendor)).toString();
    ms.vendorName = trimmedOrVendor(s.value("/Machine/vendorName", QString::fromLatin1(kDefaultVendor)).toString());
    ms.logoName = s.value("/Machine/logoName", QString()).toString().trimmed();

    // Decimals outside 1..3 for millimetres or 1..5 for inches fall back to the default, because
    // MPrnExact() passes them straight to QString::number.
    ms.mmDecimals = quint8(s.value("/Machine/mmDecimals", 3).toInt());
    if (ms.mmDecimals < 1 || ms.mmDecimals > 3)
        ms.mmDecimals = 3;
    ms.inchDecimals = quint8(s.value("/Machine/inchDecimals", 4).toInt());
    if (ms.inchDecimals < 1 || ms.inchDecimals > 5)
        ms.inchDecimals = 4;

    // Read as doubles and truncated toward zero, so a file value of 12.7 gives 12.
    ms.AbsRefX = int(s.value("/System/AbsRefX", 0).toDouble());
    ms.AbsSysRefX = int(s.value("/System/AbsSysRefX", 0).toDouble());
    ms.AbsRefZ = int(s.value("/System/AbsRefZ", 0).toDouble());
    ms.AbsSysRefZ = int(s.value("/System/AbsSysRefZ", 0).toDouble());
}

QString GetTranslationFileName()
{
    // The language is kept as two texts split by a bar, and only the part after the bar names the
    // translation file. Without exactly one bar, as with the "*" default, the result is "none".
    const QString language = App::kovraSettings().value("/Machine/Language", QStringLiteral("*")).toString();
    const QStringList parts = language.split(QLatin1Char('|'));
    return parts.size() == 2 ? parts.at(1) : QStringLiteral("none");
}

// Machines ------------------------------------------------------------------

namespace {
// A length of a machine row in tenths of a micrometre: the tenths column when
// it holds the micrometre column's value (an older program that stored the
// micrometres alone leaves it behind), the micrometres otherwise.
qint64 storedTenths(const QSqlQuery &row, const char *column)
{
    const QString name = QString::fromLatin1(column);
    const qint64 micrometres = row.value(name).toInt();
    // indexOf() gives -1 when the database has no tenths column yet, and that case reads as a null
    // value, so the micrometres are used.
    const int at = row.record().indexOf(name + QStringLiteral("Tenths"));
    const QVariant tenths = at >= 0 ? row.value(at) : QVariant();
    bool ok = false;
    const qint64 t = tenths.toLongLong(&ok);
    // Example: micrometres 1235 with tenths 12347 keeps 12347 when nearestMicrometres(12347) is
    // 1235. If a program storing micrometres alone changed them to 1300, the two disagree and
    // 13000 is used.
    return !tenths.isNull() && ok && nearestMicrometres(t) == micrometres ? t : micrometres * 10;
}

// Reference of one axis: the machine's own, or the master's plus the smart
// offset (one level: the master's own link is not followed).
void resolveAxis(const QSqlQuery &own, bool linked, const char *refCol, const char *sysCol, const char *masterCol,
                 const char *smartCol, RefLength &ref, int &sysRef, int &idMaster, RefLength &smart)
{
    // idMaster -1 marks an axis with its own reference; smart is left as the caller passed it.
    if (!linked) {
        ref.tenths = storedTenths(own, refCol);
        sysRef = own.value(sysCol).toInt();
        idMaster = -1;
        return;
    }
    idMaster = own.value(masterCol).toInt();
    QExtQuery master;
    master.prepare(QStringLiteral("SELECT * FROM machine WHERE idMachine=:idMachine"));
    master.bindValue(QStringLiteral(":idMachine"), idMaster);
    master.exec();
    master.next();
    smart.tenths = storedTenths(own, smartCol);
    // Example: a master reference of 500000 tenths plus a smart offset of 1200 gives 501200, while
    // the system reference is taken from the master unchanged.
    ref.tenths = storedTenths(master, refCol) + smart.tenths;
    sysRef = master.value(sysCol).toInt();
}
}

s_machine getMachineData(int idMachine)
{
    s_machine m;
    QExtQuery q;
    q.prepare(QStringLiteral("SELECT * FROM machine WHERE idMachine=:idMachine"));
    q.bindValue(QStringLiteral(":idMachine"), idMachine);
    q.exec();
    // An unknown id leaves the query without a row, so every field below reads as zero, false or
    // empty.
    q.next();

    m.idMachine = q.value("idMachine").toInt();
    m.name = q.value("name").toString();
    m.calibrationDate = q.value("calibrationDate").toDate();
    m.linkToMasterX = q.value("linkToMasterX").toBool();
    resolveAxis(q, m.linkToMasterX, "Xref", "sysXref", "idMasterX", "smartX", m.Xref, m.sysXref, m.idMasterX,
                m.smartX);
    m.linkToMasterZ = q.value("linkToMasterZ").toBool();
    resolveAxis(q, m.linkToMasterZ, "Zref", "sysZref", "idMasterZ", "smartZ", m.Zref, m.sysZref, m.idMasterZ,
                m.smartZ);

    m.Balluff = q.value("Balluff").toString().trimmed();
    m.PostPro = q.value("PostPro").toString().trimmed();
    m.networkPath = q.value("networkPath").toString().trimmed();
    // An empty or blank folder falls back to a fixed shared folder.
    if (m.networkPath.isEmpty())
        m.networkPath = QStringLiteral("/home/kovra/shared");
    m.dncSocket = q.value("dncSocket").toString().trimmed();
    m.dncFormat = q.value("dncFormat").toString().trimmed();
    m.toolId = q.value("toolId").toBool();

    m.swapXZ = q.value("swapXZ").toBool();
    m.IsMM = q.value("IsMM").toBool();
    m.reverseX = q.value("reverseX").toBool();
    m.reverseZ = q.value("reverseZ").toBool();
    m.isRadius = q.value("isRadius").toBool();
    // Remembers the mode the row stores, apart from isRadius, so storedX() can convert a shown
    // value back to it.
    m.isRadiusStored = m.isRadius;
    m.spindleType = q.value("spindleType").toString().trimmed();
    return m;
}

int countSlaveMachines(int idMachine, eAxis axis)
{
    QExtQuery q;
    // axisXZ binds a second name to the same id so that both placeholders are filled; any other
    // axis counts nothing.
    switch (axis) {
    case axisX:
        q.prepare(QStringLiteral("SELECT COUNT(*) as numSlaves FROM machine WHERE idMasterX=:id1"));
        break;
    case axisZ:
        q.prepare(QStringLiteral("SELECT COUNT(*) as numSlaves FROM machine WHERE idMasterZ=:id1"));
        break;
    case axisXZ:
        q.prepare(QStringLiteral("SELECT COUNT(*) as numSlaves FROM machine WHERE idMasterX=:id1 OR idMasterZ=:id2"));
        q.bindValue(QStringLiteral(":id2"), idMachine);
        break;
    default:
        return 0;
    }
    q.bindValue(QStringLiteral(":id1"), idMachine);
    // A failing query counts as no slaves.
    if (!q.exec() || !q.next())
        return 0;
    return q.value("numSlaves").toInt();
}

int getCurrentTableType()
{
    // A DNC format wins over the reader, and toolId picks its data-matrix variant. The reader
    // table needs both the setting enabled and a reader configured on the machine.
    if (!CurrentMachine.dncFormat.isEmpty())
        return CurrentMachine.toolId ? tableDncDataMatrix : tableDnc;
    if (MachineSettings.balluffEnabled && !CurrentMachine.Balluff.isEmpty())
        return tableRfid;
    return tablePlain;
}

bool isValidSpindle()
{
    return true;
}

bool isSpindleWithSpId(const QString &description)
{
    QExtQuery q;
    q.prepare(QStringLiteral("SELECT Size FROM T_AttackType WHERE Description=:description"));
    q.bindValue(QStringLiteral(":description"), description);
    q.exec();
    q.next();
    // A type counts only when its Size is nonzero and NFC is enabled; an unknown description reads
    // Size as 0.
    return q.value("Size").toInt() != 0 && MachineSettings.hasNfc;
}

void setSpindleWithSpId(const QString &description)
{
    // With NFC disabled the check is always false, so the update runs every time and sets Size to
    // 1 again.
    if (isSpindleWithSpId(description))
        return;
    QExtQuery q;
    q.prepare(QStringLiteral("UPDATE T_AttackType SET Size=1 WHERE Description=:description"));
    q.bindValue(QStringLiteral(":description"), description);
    q.exec();
}

// Units and formatting --------------------------------------------------------

float XVal(float value)
{
    // A machine showing diameters doubles the value, and inches divide by 25.4. Example: radius
    // 12.7 on a diameter, inch machine gives 25.4 and then 1.0.
    if (!CurrentMachine.isRadius)
        value *= 2;
    if (!CurrentMachine.IsMM)
        value /= 25.4f;
    return value;
}

float ZVal(float value)
{
    if (!CurrentMachine.IsMM)
        value /= 25.4f;
    return value;
}

int toMicrometres(double value, bool isMM)
{
    // A tag's float field can hold lengths no int holds: they keep the
    // nearest bound.
    const double um = std::round((isMM ? value : value * 25.4) * 1000.0);
    // A NaN input stays NaN through the rounding and maps to 0; infinities reach the bounds.
    // Example: 0.5 inch gives 12700.
    if (std::isnan(um))
        return 0;
    return um >= double(INT_MAX) ? INT_MAX : um <= double(INT_MIN) ? INT_MIN : int(um);
}

// Example: 10 shown as a radius but stored as a diameter gives 20; 10 shown as a diameter but
// stored as a radius gives 5.
double storedX(double shown, bool radiusShown, bool radiusStored)
{
    if (radiusShown && !radiusStored)
        return shown + shown;
    if (!radiusShown && radiusStored)
        return shown * 0.5;
    return shown;
}

QString MPrn(float value, bool isMM)
{
    return MPrnExact(value, isMM);
}

QString MPrnExact(double value, bool isMM)
{
    // Example: 1.23456 prints as 1.235 with the default 3 millimetre decimals and as 1.2346 with
    // the default 4 inch decimals.
    return QString::number(value, 'f', isMM ? MachineSettings.mmDecimals : MachineSettings.inchDecimals);
}

QString APrn(float value)
{
    return QString::number(value, 'f', 2);
}

// Shared small functions ------------------------------------------------------

bool getManualUrl(QUrl &url, const QString &appFolder)
{
    QString model;
    // The flag is tested before the type, so it decides the model whatever the type; type 3 and
    // type 0 have their own models, and every other type shares one.
    if (MachineSettings.isPivra)
        model = QStringLiteral("T80D");
    else if (MachineSettings.type == 3)
        model = QStringLiteral("T5K");
    else if (MachineSettings.type == 0)
        model = QStringLiteral("merla");
    else
        model = QStringLiteral("corvo");

    const QString english = model + QStringLiteral("_us.pdf");
    const int underscore = MachineSettings.Language.indexOf(QLatin1Char('_'));
    // mid() takes the underscore and the next two characters, so a language "X_de" gives the model
    // plus "_de.pdf".
    QString fileName = underscore >= 0 ? model + MachineSettings.Language.mid(underscore, 3) + QStringLiteral(".pdf")
                                       : english;
    QString path = QStringLiteral("%1/doc/%2").arg(appFolder, fileName);
    // A missing localized manual falls back to the "_us" one. When both are missing the result is
    // false and url is left untouched.
    if (!QFileInfo::exists(path)) {
        path = QStringLiteral("%1/doc/%2").arg(appFolder, english);
        if (!QFileInfo::exists(path))
            return false;
    }
    // The URL is local only when appFolder is absolute; applicationDirPath() always gives an
    // absolute path.
    url = QUrl(QStringLiteral("file://%1").arg(path));
    return true;
}

bool getManualUrl(QUrl &url)
{
    return getManualUrl(url, QCoreApplication::applicationDirPath());
}

// User check ----------------------------------------------------------------

bool checkUser(const QString &password)
{
    // Both sides are upper-cased, so the letter case of the password never matters. An empty entry
    // is always refused.
    const QString stored =
        App::kovraSettings().value("/Machine/Password", QString::fromLatin1(kDefaultPassword)).toString().toUpper();
    const QString typed = password.toUpper();
    if (!typed.isEmpty()
        && (typed == stored || typed == QLatin1String(kServiceCode) || typed == QLatin1String(kConfigurationCode))) {
        // A password match that is neither code clears isSuperUser, so only the service code
        // raises it.
        isSuperUser = typed == QLatin1String(kServiceCode);
        isSuperConfigUser = typed == QLatin1String(kConfigurationCode);
        return true;
    }
    isSuperUser = false;
    return false;
}

// Database ------------------------------------------------------------------

namespace {
// Returns the CREATE statement SQLite keeps for the table, or an empty text when the table is
// absent. upgradeStatements() looks for column names in it by substring.
QString tableDefinition(const QString &table)
{
    QExtQuery q;
    q.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=:name"));
    q.bindValue(QStringLiteral(":name"), table);
    if (q.exec() && q.next())
        return q.value(0).toString();
    return QString();
}

// The result is ignored, so upgradeDatabase() goes on whatever any one statement does.
void run(const QString &statement)
{
    QExtQuery q;
    q.exec(statement);
}

QString dncTableStatement()
{
    QStringList cols;
    cols << QStringLiteral("`idTool` INTEGER PRIMARY KEY NOT NULL");
    // Example: the loops give dncNum0 to dncNum99 and dncAlpha0 to dncAlpha20, 121 value columns
    // besides idTool.
    for (int i = 0; i < 100; ++i)
        cols << QStringLiteral("`dncNum%1` FLOAT NULL").arg(i);
    for (int i = 0; i < 21; ++i)
        cols << QStringLiteral("`dncAlpha%1` VARCHAR(20) NULL").arg(i);
    return QStringLiteral("CREATE TABLE 'dnc' ( %1 )").arg(cols.join(QStringLiteral(", ")));
}

bool hasAnyTable()
{
    QExtQuery q;
    // Any table at all, whatever its name, marks the file as an existing database that is to be
    // upgraded rather than installed.
    return q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'")) && q.next();
}
}

bool tableExists(const QString &table)
{
    QExtQuery q;
    q.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' and name=:name"));
    q.bindValue(QStringLiteral(":name"), table);
    return q.exec() && q.next() && q.value("name").toString() == table;
}

QStringList newInstallationStatements()
{
    // Registers the embedded schema. A resource that cannot be opened gives an empty list, and the
    // installation then runs only the upgrade's statements.
    Q_INIT_RESOURCE(schema);
    QFile f(QStringLiteral(":/schema/schema.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList statements;
    QString current;
    // One statement ends at a ";" closing a line; "--" lines are comments.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1String("--")))
            continue;
        // Lines keep their newlines, so a statement spread over several lines reads as written;
        // the closing ";" is dropped.
        current += line + QLatin1Char('\n');
        if (t.endsWith(QLatin1Char(';'))) {
            current = current.trimmed();
            current.chop(1);
            statements << current;
            current.clear();
        }
    }
    // A last statement without a closing ";" is still taken.
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

QStringList upgradeStatements()
{
    // Each column and table is looked for on its own: a start finishes an
    // upgrade cut short between two of its statements.
    QStringList statements;
    // Without a machine table the definition is empty and matches nothing, so each of its ALTER
    // statements is listed and then refused when run.
    const QString machine = tableDefinition(QStringLiteral("machine"));
    // The post-processor output's folder.
    if (!machine.contains(QLatin1String("networkPath")))
        statements << QStringLiteral("ALTER TABLE machine ADD COLUMN networkPath VARCHAR(100)");
    if (!machine.contains(QLatin1String("spindleType")))
        statements << QStringLiteral("ALTER TABLE machine ADD COLUMN spindleType CHAR DEFAULT ''");
    if (!machine.contains(QLatin1String("dncSocket")))
        statements << QStringLiteral("ALTER TABLE main.machine ADD COLUMN \"dncSocket\" CHAR");
    if (!machine.contains(QLatin1String("dncFormat")))
        statements << QStringLiteral("ALTER TABLE main.machine ADD COLUMN \"dncFormat\" CHAR");
    if (!machine.contains(QLatin1String("toolId")))
        statements << QStringLiteral("ALTER TABLE main.machine ADD COLUMN \"toolId\" BOOL NOT NULL  DEFAULT false");
    // References and smart offsets in tenths of a micrometre beside the
    // micrometre columns, which older programs go on reading.
    for (const char *column : {"XrefTenths", "ZrefTenths", "smartXTenths", "smartZTenths"})
        if (!machine.contains(QLatin1String(column)))
            statements
                << QStringLiteral("ALTER TABLE main.machine ADD COLUMN \"%1\" INTEGER").arg(QLatin1String(column));

    if (!tableExists(QStringLiteral("dnc")))
        statements << dncTableStatement();
    if (!tableExists(QStringLiteral("NFC_Spindle")))
        statements << QStringLiteral("CREATE TABLE 'NFC_Spindle' ( `SerialNumber` CHAR NOT NULL UNIQUE, `Type` CHAR "
                                     "NOT NULL, `SysCRef` INTEGER NOT NULL DEFAULT (0) )");
    // A tool's nominal values and tolerances.
    const QString tools = tableDefinition(QStringLiteral("tools"));
    // Taken only when the tools table exists; without it neither these columns nor the index are
    // asked for.
    for (const char *column : {"Xth", "XtolPlus", "XtolMinus", "Zth", "ZtolPlus", "ZtolMinus"})
        if (!tools.isEmpty() && !tools.contains(QLatin1String(column)))
            statements
                << QStringLiteral("ALTER TABLE tools ADD COLUMN '%1' FLOAT DEFAULT 0").arg(QLatin1String(column));
    // A table's tools are found, replaced and sent by their table.
    if (!tools.isEmpty())
        statements << QStringLiteral("CREATE INDEX IF NOT EXISTS toolsByTable ON tools(idTable)");
    return statements;
}

void upgradeDatabase()
{
    // Each statement on its own: one refused (machine missing, say) leaves
    // the others to run.
    for (const QString &statement : upgradeStatements())
        run(statement);
}

bool openDatabase()
{
    // The relative default name resolves against the working folder.
    const QString name = App::kovraSettings().value("/Database/Name", QStringLiteral("./T8A_M.sqlite")).toString();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(name);
    // SQLite opens a folder without complaint and fails only at the first
    // statement, so a folder is refused here.
    if (QFileInfo(name).isDir() || !db.open() || !QExtQuery().exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        // Reached when the name is a folder, the open fails, or the probe of sqlite_master fails,
        // which is where a file that is not an SQLite database shows.
        db.close();
        fatalExit(nullptr, QCoreApplication::translate("SharedStruct", "Database error"),
                  QCoreApplication::translate("SharedStruct", "Unable to open database!"));
        return false;
    }

    // An existing database is only upgraded, statement by statement and outside any transaction.
    if (hasAnyTable()) {
        upgradeDatabase();
        return true;
    }
    // A new installation: the tables the program relies on and the
    // upgrade's, all or none, so a refused one leaves the file without a
    // table of ours and the next start installs again.
    CheckedStore store;
    // Once a statement is refused, && skips every later one and nothing is committed.
    bool ok = store.begin();
    for (const QString &statement : newInstallationStatements())
        ok = ok && store.run(statement);
    // This list is built only after the schema's statements have run inside the same transaction,
    // so it asks just for what the schema left out.
    for (const QString &statement : upgradeStatements())
        ok = ok && store.run(statement);
    if (ok && store.commit())
        return true;
    db.close();
    // The store's error text follows the message on a line of its own.
    fatalExit(nullptr, QCoreApplication::translate("SharedStruct", "Database error"),
              QCoreApplication::translate("SharedStruct", "Unable to create database!") + QStringLiteral("\n")
                  + store.error().trimmed());
    return false;
}
