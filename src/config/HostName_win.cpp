/*
 * Does the same lookup through Winsock's wide-character GetAddrInfoW, passing the QString's UTF-16
 * text directly.
 */
#include "config/HostName.h"

#include <winsock2.h>
#include <ws2tcpip.h>

bool HostNameResolves(const QString &host)
{
    // Winsock serves a thread only between WSAStartup and WSACleanup.
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return false;
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    ADDRINFOW *found = nullptr;
    const int result = GetAddrInfoW(reinterpret_cast<const wchar_t *>(host.utf16()), nullptr, &hints, &found);
    if (found)
        FreeAddrInfoW(found);
    // Cleanup balances the successful startup; a failed startup has already returned false.
    WSACleanup();
    return result == 0;
}
