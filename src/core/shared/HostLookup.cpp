#include "shared/HostLookup.h"

#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <netdb.h>
#include <sys/socket.h>

namespace {

// What one lookup hands over: shared by its thread and its caller, so
// either may be gone first.
struct Pending
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    QList<QHostAddress> result;
};

std::mutex resolverMutex;
HostLookup::Resolver installed;

// The system's resolver, called directly rather than through the toolkit's
// blocking lookup: a lookup given up may still be running when the program
// ends, and this touches nothing that the end of the program takes away.
QList<QHostAddress> systemAddresses(const QByteArray &ace)
{
    QList<QHostAddress> out;
    if (ace.isEmpty())
        return out;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo *found = nullptr;
    int err = getaddrinfo(ace.constData(), nullptr, &hints, &found);
    if (err == EAI_BADFLAGS) {
        hints.ai_flags = 0;
        err = getaddrinfo(ace.constData(), nullptr, &hints, &found);
    }
    if (err != 0)
        return out;
    for (const addrinfo *p = found; p; p = p->ai_next) {
        const QHostAddress address(p->ai_addr);
        if (!address.isNull() && !out.contains(address))
            out << address;
    }
    freeaddrinfo(found);
    return out;
}

} // namespace

QList<QHostAddress> HostLookup::addresses(const QString &host, QDeadlineTimer deadline)
{
    QHostAddress literal;
    if (literal.setAddress(host))
        return {literal};
    if (host.trimmed().isEmpty())
        return {};
    Resolver resolver;
    {
        std::lock_guard<std::mutex> lock(resolverMutex);
        resolver = installed;
    }
    if (!resolver) {
        const QByteArray ace = QUrl::toAce(host.trimmed());
        resolver = [ace](const QString &) { return systemAddresses(ace); };
    }
    auto pending = std::make_shared<Pending>();
    try {
        std::thread([pending, resolver, host] {
            QList<QHostAddress> result = resolver(host);
            std::lock_guard<std::mutex> lock(pending->mutex);
            pending->result.swap(result);
            pending->finished = true;
            pending->done.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        return {};
    }
    std::unique_lock<std::mutex> lock(pending->mutex);
    const auto finished = [&] { return pending->finished; };
    if (deadline.isForever())
        pending->done.wait(lock, finished);
    else
        pending->done.wait_for(lock, std::chrono::nanoseconds(qMax<qint64>(0, deadline.remainingTimeNSecs())),
                               finished);
    return pending->finished ? pending->result : QList<QHostAddress>();
}

void HostLookup::setResolver(Resolver resolver)
{
    std::lock_guard<std::mutex> lock(resolverMutex);
    installed = std::move(resolver);
}
