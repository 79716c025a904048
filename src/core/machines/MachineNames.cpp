/*
 * Checks machine and tooling-table names against the serial line's rules, counting characters by
 * code point rather than by UTF-16 unit. refusal tries the machine editor's own texts first, then
 * length, then each character, and stops at the first reason found. listedAlike compares names by
 * listedForm, the same Latin-1 form the line uses. All texts go through the "MachineNames"
 * translation context.
 */
#include "machines/MachineNames.h"

#include <QCoreApplication>

namespace MachineNames {

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("MachineNames", text);
}

QString notValid(Named what)
{
    return what == Named::Machine ? tr(QT_TRANSLATE_NOOP("MachineNames", "Machine name not valid"))
                                  : tr(QT_TRANSLATE_NOOP("MachineNames", "Tooling table name not valid"));
}
}

int characters(const QString &name)
{
    // toUcs4 merges each surrogate pair into one code point, so a single emoji (two units) counts
    // as 1.
    return name.toUcs4().size();
}

QString leftCharacters(const QString &name, int n)
{
    int units = 0;
    // Steps two units over a complete surrogate pair and one otherwise; a lone high surrogate
    // counts as one. For example, n=1 on "😀a" takes two units.
    for (int taken = 0; taken < n && units < name.size(); ++taken)
        units += name.at(units).isHighSurrogate() && units + 1 < name.size() && name.at(units + 1).isLowSurrogate()
                     ? 2
                     : 1;
    return name.left(units);
}

QByteArray listedForm(const QString &name)
{
    // Characters outside Latin-1 become "?", so "Ł1" and "?1" list alike.
    return name.toLatin1();
}

QString listedAlike(const QString &name, const QStringList &others, Named what)
{
    const QByteArray listed = listedForm(name);
    for (const QString &other : others) {
        // Identical texts are skipped because the check of names already taken covers them.
        if (other == name || listedForm(other) != listed)
            continue;
        const QString why =
            what == Named::Machine
                ? tr(QT_TRANSLATE_NOOP("MachineNames", "On the serial line it reads \"%1\" (a character the line "
                                                       "cannot carry reads \"?\"), like the machine \"%2\": the line "
                                                       "lists no two machines alike."))
                : tr(QT_TRANSLATE_NOOP("MachineNames", "On the serial line it reads \"%1\" (a character the line "
                                                       "cannot carry reads \"?\"), like the table \"%2\": the line "
                                                       "lists no two tables of a machine alike."));
        return notValid(what) + QLatin1Char('\n') + why.arg(QString::fromLatin1(listed), other);
    }
    return QString();
}

QString refusal(const QString &name, Named what)
{
    const bool machine = what == Named::Machine;
    // The machine editor's own texts come first, in its order.
    if (machine && name != factoryZero() && name.contains(QLatin1Char('*')))
        return tr(QT_TRANSLATE_NOOP("MachineNames", "Machine name can't contain * character"));
    if (machine && name.isEmpty())
        return tr(QT_TRANSLATE_NOOP("MachineNames", "Machine name can't be empty"));
    QString why;
    // A 21-character name is refused here, and the character loop below then never runs.
    if (characters(name) > kNameLength)
        why = tr(QT_TRANSLATE_NOOP("MachineNames", "It has %1 characters: a name has at most %2."))
                  .arg(characters(name))
                  .arg(kNameLength);
    // The why.isEmpty() test in the condition ends the scan at the first offending character.
    for (int i = 0; why.isEmpty() && i < name.size(); ++i) {
        const QChar c = name.at(i);
        // Other_Control covers NUL, TAB, CR and line feed.
        if (c.category() == QChar::Other_Control)
            why = tr(QT_TRANSLATE_NOOP("MachineNames",
                                       "It holds a control character (a TAB, a line end): a name holds none."));
        else if (c == QLatin1Char('@') || c == QLatin1Char('|'))
            why = tr(QT_TRANSLATE_NOOP("MachineNames", "It holds \"%1\": the serial line separates names with "
                                                       "\"@\" and \"|\", a name holds neither."))
                      .arg(c);
        else if (machine && c == QLatin1Char('/'))
            why = tr(QT_TRANSLATE_NOOP("MachineNames", "It holds \"/\": the serial line lists a table as "
                                                       "machine/table, a machine name holds no \"/\"."));
    }
    if (why.isEmpty())
        return why;
    return notValid(what) + QLatin1Char('\n') + why;
}

}
