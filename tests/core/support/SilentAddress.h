#pragma once

#include <QHostAddress>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// An IPv4 loopback address and port that take no connection and refuse
// none, as a host that drops its packets: a listener whose one-place queue
// a connection of its own already fills.
class SilentAddress
{
public:
    SilentAddress(const QHostAddress &address, quint16 port)
    {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(port);
        at.sin_addr.s_addr = htonl(address.toIPv4Address());
        const int on = 1;
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ok = ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0
             && ::bind(listener, reinterpret_cast<sockaddr *>(&at), sizeof at) == 0 && ::listen(listener, 0) == 0
             && ::connect(filler, reinterpret_cast<sockaddr *>(&at), sizeof at) == 0;
    }
    ~SilentAddress()
    {
        ::close(filler);
        ::close(listener);
    }
    SilentAddress(const SilentAddress &) = delete;
    SilentAddress &operator=(const SilentAddress &) = delete;

    bool isSilent() const { return ok; }

private:
    int listener = -1;
    int filler = -1;
    bool ok = false;
};
