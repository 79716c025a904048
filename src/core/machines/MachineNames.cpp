#include "machines/MachineNames.h"

#include <QCoreApplication>

namespace MachineNames {

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("MachineNames", text);
}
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
    if (name.size() > kNameLength)
        why = tr(QT_TRANSLATE_NOOP("MachineNames", "It has %1 characters: a name has at most %2."))
                  .arg(name.size())
                  .arg(kNameLength);
    for (int i = 0; why.isEmpty() && i < name.size(); ++i) {
        const QChar c = name.at(i);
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
    return (machine ? tr(QT_TRANSLATE_NOOP("MachineNames", "Machine name not valid"))
                    : tr(QT_TRANSLATE_NOOP("MachineNames", "Tooling table name not valid")))
           + QLatin1Char('\n') + why;
}

}
