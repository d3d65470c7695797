#pragma once

#include <QString>

// Whether the system's resolver turns `host` into an address the way the server asks for the
// address it binds to (getaddrinfo, passive, a stream socket, any family). It blocks for as long as
// the resolver takes: call it off the interface's thread.
bool HostNameResolves(const QString &host);
