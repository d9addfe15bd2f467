// A network namespace: one machine of the lab. It has no name and ends with its last socket, thread and program.
#pragma once

#include <string>

class NetworkSpace {
public:
    /// While it lives, the calling thread is on that machine. Sockets, threads and programs made meanwhile stay there.
    class Visit {
    public:
        explicit Visit(const NetworkSpace& space);
        ~Visit();
        Visit(const Visit&) = delete;
        Visit& operator=(const Visit&) = delete;

    private:
        int m_home;
    };

    /// Throws when no namespace can be made.
    NetworkSpace();
    ~NetworkSpace();
    NetworkSpace(const NetworkSpace&) = delete;
    NetworkSpace& operator=(const NetworkSpace&) = delete;

    /// Runs the shell script there, and throws when one of its commands fails.
    void Run(const std::string& script) const;

    /// How `ip` names it.
    std::string Path() const;

    /// Makes an object there.
    template <class Make>
    auto Within(Make make) const
    {
        const Visit visit(*this);
        return make();
    }

private:
    int m_descriptor;
};
