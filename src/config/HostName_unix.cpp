/*
 * Asks getaddrinfo with the server's hints about the host's UTF-8 text. Only success counts, and
 * any result list is freed.
 */
#include "config/HostName.h"

#include <netdb.h>
#include <sys/socket.h>

bool HostNameResolves(const QString &host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo *found = nullptr;
    const int result = getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found);
    if (found)
        freeaddrinfo(found);
    return result == 0;
}
