// Verifies routes by connecting and closing again at once. It belongs to the "ClientCore" loop.
#pragma once

#include "runtime/ClientMs.h"

#include <map>

class ConnectionProbe {
public:
    class ConnProbeCallback {
    public:
        virtual ~ConnProbeCallback() = default;

        /// Once for each probe that was not cancelled, on a later loop pass. It may destroy the ConnectionProbe.
        virtual void ConnProbeResultCb(int nMissNum, bool bSucceed) = 0;
    };

    /// Destruction cancels the probes that still run.
    ConnectionProbe(GroundMs* ground, ConnProbeCallback& callback) : m_pGround(ground), m_callback(callback) {}

    /// Returns the probe's number, or 0 when it could not be started. The socket is the transport's own for reliable
    /// UDP, and -1 for TCP. A peer that stays silent for 20 s fails the probe.
    int AsynProbeStart(ClientMsType type, MsSocket sock, const std::string& ip, std::uint16_t port, bool bIsIPV6);

    /// Any other number than that of a running probe is ignored.
    void Cancel(int nMissNum) { m_mapProbe.erase(nMissNum); }

private:
    struct Probe {
        ConnectionProbe* owner;
        int number;
        std::string ip;
        std::uint16_t port;
        ClientMsPtr ms;
    };

    static void ConnProbeEventCb(ClientMs* ms, short events, void* user);

    GroundMs* m_pGround;
    ConnProbeCallback& m_callback;
    int m_nLastNumber = 0;
    std::map<int, std::unique_ptr<Probe>> m_mapProbe;
};
