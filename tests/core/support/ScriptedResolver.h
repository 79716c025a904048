#pragma once

#include "shared/HostLookup.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QStringList>

#include <memory>

// A name server the test controls in place of the system's, until the guard
// it returns goes: it knows one name, answers at once or, held, only then (a
// minute at most), and sends nothing anywhere.
inline auto scriptedResolver(const QString &name, const QStringList &addresses, bool held = false)
{
    auto gone = std::make_shared<QSemaphore>();
    HostLookup::setResolver([=](const QString &asked) {
        QList<QHostAddress> found;
        for (int i = 0; asked == name && i < addresses.size(); ++i)
            found << QHostAddress(addresses[i]);
        return held && gone->tryAcquire(1, 60000) ? QList<QHostAddress>() : found;
    });
    return qScopeGuard([gone] {
        HostLookup::setResolver({});
        gone->release(1000);
    });
}
