#pragma once

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>

// The addresses of a host that a socket of the program names, without the
// window's thread waiting on a name server: a name is looked up on a thread
// of its own and waited for only until the caller's deadline. A lookup not
// done by then is given up; its late answer reaches nobody.
class HostLookup
{
public:
    // An address written as one at once; a name's addresses in the order the
    // resolver gives them. Empty when the name does not resolve before the
    // deadline (or not at all).
    static QList<QHostAddress> addresses(const QString &host, QDeadlineTimer deadline);

    // Looks a name up, on the lookup's own thread.
    using Resolver = std::function<QList<QHostAddress>(const QString &name)>;
    // The resolver of the lookups that start from now on; an empty one puts
    // the system's back.
    static void setResolver(Resolver resolver);
};
