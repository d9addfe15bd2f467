// The test process itself: its environment, what it holds, and the programs it runs beside it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

void SetEnv(const char* name, const std::string& value);

/// Wine's sockets differ from those of Windows in two ways that tests meet: a connection that was reset reads as an
/// end of file, and a datagram socket bound to any address but 127.0.0.1, even another machine's, is bound to all.
bool UnderWine();

/// What a leak would raise.
struct ProcessResources {
    std::size_t threads = 0;
    std::size_t descriptors = 0;

    friend bool operator==(const ProcessResources& a, const ProcessResources& b)
    {
        return a.threads == b.threads && a.descriptors == b.descriptors;
    }
};

ProcessResources CountResources();

/// Another program, found on the search path. It is killed with this object or with the test process. Linux only.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& command);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

private:
    int m_pid;
};
