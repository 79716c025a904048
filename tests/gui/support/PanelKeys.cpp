/*
 * Looks a key up under each of its two object-name patterns and returns the first one found that
 * the panel shows.
 */
#include "support/PanelKeys.h"

#include <QPushButton>
#include <QString>

#include "keyboard/myinputpanel.h"

QPushButton *shownKey(MyInputPanel *panel, QChar character)
{
    for (const QString &name : {QString("panelButton_%1").arg(character), QString("btn%1").arg(character)}) {
        auto *key = panel->findChild<QPushButton *>(name);
        if (key && key->isVisibleTo(panel))
            return key;
    }
    return nullptr;
}
