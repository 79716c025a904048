#include "shared/HostLookup.h"

#include <QObject>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <netdb.h>
#include <sys/socket.h>

namespace {

// Names looked up at one time, at most: a further name is told unresolved
// at once rather than holding one more thread on a name server that never
// answers.
const size_t kMaxRunning = 8;

class Waiter;

// What one lookup hands over: shared by its thread and its callers, so
// any of them may be gone first.
struct Pending
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    QList<QHostAddress> result;
    std::vector<Waiter *> waiters; // told on their own threads once finished
};

struct Running
{
    std::mutex mutex;
    // A new resolver's lookups join none that an earlier one runs.
    quint64 generation = 0;
    HostLookup::Resolver installed;
    std::map<std::pair<quint64, QString>, std::shared_ptr<Pending>> byName;
};

// Never destroyed: a lookup given up may end after the program's statics.
Running &running()
{
    static Running *r = new Running;
    return *r;
}

// A caller that does not wait: finish() runs on its thread, from the event
// loop, when the lookup ends or the caller's deadline passes.
class Waiter : public QObject
{
public:
    Waiter(QObject *context, std::shared_ptr<Pending> pending, HostLookup::Done done)
        : QObject(context), pending(std::move(pending)), done(std::move(done))
    {
    }
    ~Waiter() override
    {
        if (!pending)
            return;
        // The lookup's thread tells its waiters under this lock: once it is
        // taken here, this one is never told.
        std::lock_guard<std::mutex> lock(pending->mutex);
        std::vector<Waiter *> &w = pending->waiters;
        w.erase(std::remove(w.begin(), w.end(), this), w.end());
    }
    void finish()
    {
        if (!done)
            return;
        QList<QHostAddress> found = ready;
        bool timedOut = false;
        if (pending) {
            std::lock_guard<std::mutex> lock(pending->mutex);
            timedOut = !pending->finished;
            if (pending->finished)
                found = pending->result;
        }
        const HostLookup::Done call = std::move(done);
        done = nullptr;
        deleteLater();
        call(found, timedOut);
    }
    void finishSoon()
    {
        QMetaObject::invokeMethod(this, [this] { finish(); }, Qt::QueuedConnection);
    }

    QList<QHostAddress> ready; // an address written as one

private:
    std::shared_ptr<Pending> pending;
    HostLookup::Done done;
};

// The system's resolver, called directly rather than through the toolkit's
// lookup: a lookup given up may still be running when the program ends, and
// this touches nothing that the end of the program takes away nor waits for.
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

// The lookup of a name that runs now, or a new one; none when too many run
// or no thread can be had.
std::shared_ptr<Pending> lookup(const QString &host)
{
    Running &r = running();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto key = std::make_pair(r.generation, host.trimmed().toLower());
    const auto it = r.byName.find(key);
    if (it != r.byName.end())
        return it->second;
    if (r.byName.size() >= kMaxRunning)
        return {};
    HostLookup::Resolver resolver = r.installed;
    if (!resolver) {
        const QByteArray ace = QUrl::toAce(host.trimmed());
        resolver = [ace](const QString &) { return systemAddresses(ace); };
    }
    auto pending = std::make_shared<Pending>();
    try {
        std::thread([pending, resolver, host, key] {
            QList<QHostAddress> result = resolver(host);
            {
                std::lock_guard<std::mutex> lock(pending->mutex);
                pending->result.swap(result);
                pending->finished = true;
                pending->done.notify_all();
                for (Waiter *w : pending->waiters)
                    w->finishSoon();
            }
            Running &r = running();
            std::lock_guard<std::mutex> lock(r.mutex);
            const auto it = r.byName.find(key);
            if (it != r.byName.end() && it->second == pending)
                r.byName.erase(it);
        }).detach();
    } catch (const std::system_error &) {
        return {};
    }
    r.byName.emplace(key, pending);
    return pending;
}

} // namespace

QList<QHostAddress> HostLookup::addresses(const QString &host, QDeadlineTimer deadline)
{
    QHostAddress literal;
    if (literal.setAddress(host))
        return {literal};
    if (host.trimmed().isEmpty())
        return {};
    const std::shared_ptr<Pending> pending = lookup(host);
    if (!pending)
        return {};
    std::unique_lock<std::mutex> lock(pending->mutex);
    const auto finished = [&] { return pending->finished; };
    if (deadline.isForever())
        pending->done.wait(lock, finished);
    else
        pending->done.wait_for(lock, std::chrono::nanoseconds(qMax<qint64>(0, deadline.remainingTimeNSecs())),
                               finished);
    return pending->finished ? pending->result : QList<QHostAddress>();
}

QObject *HostLookup::start(const QString &host, QDeadlineTimer deadline, QObject *context, Done done)
{
    QHostAddress literal;
    std::shared_ptr<Pending> pending;
    if (!literal.setAddress(host) && !host.trimmed().isEmpty())
        pending = lookup(host);
    auto *waiter = new Waiter(context, pending, std::move(done));
    if (!literal.isNull())
        waiter->ready = {literal};
    bool now = !pending;
    if (pending) {
        std::lock_guard<std::mutex> lock(pending->mutex);
        now = pending->finished;
        if (!now)
            pending->waiters.push_back(waiter);
    }
    if (now) {
        waiter->finishSoon();
    } else if (!deadline.isForever()) {
        auto *bound = new QTimer(waiter);
        bound->setSingleShot(true);
        bound->setTimerType(Qt::PreciseTimer); // never before the deadline
        QObject::connect(bound, &QTimer::timeout, waiter, [waiter] { waiter->finish(); });
        bound->start(int(qBound<qint64>(0, (deadline.remainingTimeNSecs() + 999999) / 1000000, INT_MAX)));
    }
    return waiter;
}

void HostLookup::setResolver(Resolver resolver)
{
    Running &r = running();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.installed = std::move(resolver);
    ++r.generation;
}
