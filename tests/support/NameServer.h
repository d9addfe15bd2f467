// Name resolution under a test's control. Linux only.
#pragma once

#include "support/Process.h"

/// Gives the calling thread, and those it starts later, this text as the system's resolver configuration.
void UseResolverConfiguration(const std::string& text);

/// A real name server on 127.0.0.1, ready once constructed. It denies every name under "test" that it was not given.
class NameServer {
public:
    /// Each record is "name,address[,address]".
    explicit NameServer(const std::vector<std::string>& records);

private:
    ChildProcess m_server;
};
