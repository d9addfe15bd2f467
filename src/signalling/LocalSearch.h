// The table of local devices, kept up to date by a broadcast every five seconds. Belongs to the "ClientCore" loop.
#pragma once

#include "runtime/LoopEvents.h"
#include "signalling/LocalDeviceTable.h"

#include <optional>

enum class LocalSearchType { UnbindSearch = 1, BoundSearch = 2, SpecifySearch = 3, AllSearch = 4 };

class LocalSearch final : public LocalDeviceTable {
public:
    /// Searches from the interface that has localIp; without one the system chooses.
    LocalSearch(const char* localIp, GroundMs* ground, LocalSearchCallback& callback);

    /// Broadcasts now and from now on. SpecifySearch needs the device id. With a client address the datagram also
    /// says where to answer. Returns 0, or -1 when no datagram can be made of the arguments.
    int LocalSearchStart(LocalSearchType type, const char* deviceId = nullptr, const char* clientIp = nullptr);

    /// Empties the table too, and reports nothing.
    void LocalSearchStop();

private:
    /// Empty on failure.
    std::string BuildSearchString(LocalSearchType type, const char* deviceId, const char* clientIp) const;
    void Broadcast();
    void LocalSearchRecv();

    GroundMs* const m_pGround;
    UniqueSocket m_socket;
    std::uint16_t m_nUdpPort = 0;
    std::string m_bufSend;
    std::optional<ReadEvent> m_readEvent;
    /// Runs whatever arrives, so that a stream of answers can put off neither the ageing nor the broadcast.
    Timer m_timer;
};
