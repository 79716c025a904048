#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The machines the system keeps for itself, which machine rows a list
// offers, and the rule every machine and tooling-table name keeps.
namespace MachineNames {

// The most characters of a machine or tooling-table name.
constexpr int kNameLength = 20;

// The characters of a name, each counted once: one outside the basic plane
// too, which the text holds in two halves.
int characters(const QString &name);
// The first n characters of a name, never half of one.
QString leftCharacters(const QString &name, int n);

// A name as the serial line lists it and finds it by: its 8-bit form, a
// character the line cannot carry as "?". The line's lists and lookups and
// the rule of names made all take it from here, so they never disagree.
QByteArray listedForm(const QString &name);

// What a name is given to: the rule differs in "/" alone.
enum class Named { Machine, ToolingTable };

// Why a name cannot be given to a machine or a tooling table where one is
// made or changed (new, renamed, imported, copied, a machine saved with
// another name), in the operator's words: what is wrong and the rule it
// breaks; empty when it can. At most kNameLength characters, no control
// character (a NUL ends the stored text, a CR or line feed splits the lists
// the serial line sends), no "@" or "|" (they separate the names of those
// lists and of an import), and for a machine no "/" (it separates machine
// and table in "machine/table"), no "*" but in the factory zero's own name,
// and not empty. Names stored before are found as they are, whatever this
// says of them.
QString refusal(const QString &name, Named what);
// Why a name made or changed cannot be given beside `others` (the other
// machines, or the other tables of the machine): one of them has another
// text that the serial line lists alike, so the line could find neither.
// An equal text is left to the check of names taken. Empty when none is.
QString listedAlike(const QString &name, const QStringList &others, Named what);

// The built-in machine (id -1, no row) whose references come from the
// settings file.
inline QString defaultMachine()
{
    return QStringLiteral("*DEFAULT MACHINE*");
}

// The factory's own row: listed for the super user alone, offered to nobody
// as a master.
inline QString factoryZero()
{
    return QStringLiteral("*FACTORY ZERO*");
}

// The condition on column name of the rows a list offers: every row to the
// super user (empty), every row but the factory zero otherwise.
inline QString offeredCondition(bool superUser)
{
    return superUser ? QString() : QStringLiteral("name<> '%1'").arg(factoryZero());
}

// The machines a list offers, name and id, in name order.
inline QString offeredQuery(bool superUser)
{
    const QString condition = offeredCondition(superUser);
    return QStringLiteral("SELECT name,idMachine FROM machine ")
           + (condition.isEmpty() ? QString() : QStringLiteral("WHERE ") + condition) + QStringLiteral(" ORDER BY name");
}

// A row of the system's own, the factory zero among them: its name begins
// with "*". The serial line neither lists nor selects one.
inline bool isSystemRow(const QString &name)
{
    return name.startsWith(QLatin1Char('*'));
}

}
