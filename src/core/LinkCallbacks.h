// What the client core does when its links and its local search report. All on the "ClientCore" loop.
// The handler may call back into the core, so none of these holds a session or a link across an event.
#pragma once

#include "signalling/ClientToGateway.h"
#include "signalling/ClientToLocalDev.h"
#include "signalling/ClientToRegion.h"
#include "signalling/LocalSearch.h"

class DvClientCore;

class RegionCallback final : public ClientToRegion::ToRegionCallback {
public:
    explicit RegionCallback(DvClientCore& core) : m_core(core) {}

    void FailedToRgnCb(int nErrCode) override;
    void GotRgnRespCb(const UserServiceAddr& addrs, const std::string& localIp) override;

private:
    DvClientCore& m_core;
};

class GatewayCallback final : public ClientToGateway::ToGatewayCallback {
public:
    explicit GatewayCallback(DvClientCore& core) : m_core(core) {}

    int GetLoginInfoCb(LoginReq& req) override;
    void GatewayDisconnectCb(int nErrCode) override;
    void GatewayLandedCb() override;
    void RecvedTransMessageCb(const TransMessage& msg) override;
    void DevSessionResetCb(std::uint32_t deviceLoginId) override;
    void GotTransPortCb(std::uint32_t transPort) override;

private:
    DvClientCore& m_core;
};

class LocalDevCallback final : public ClientToLocalDev::ToLocalDevCallback {
public:
    explicit LocalDevCallback(DvClientCore& core) : m_core(core) {}

    void LocalDevDisconnectCb(const std::string& deviceId, int nErrCode) override;
    void LocalDevConnectedCb(const std::string& deviceId, const std::string& devIp, std::uint16_t devTcpPort) override;
    void RecvedDeviceMessageCb(const std::string& deviceId, const TransMessage& msg) override;
    void DevLocalSessionResetCb(const std::string& deviceId) override;

private:
    DvClientCore& m_core;
};

class LocalSearchCallback final : public LocalSearch::LocalSearchCallback {
public:
    explicit LocalSearchCallback(DvClientCore& core) : m_core(core) {}

    void LocalDeviceChangedCb(const std::string& deviceId, const LocalDevRecord& dev) override;

private:
    DvClientCore& m_core;
};
