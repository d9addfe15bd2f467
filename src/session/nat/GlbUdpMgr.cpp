#include "session/nat/GlbUdpMgr.h"

#include "runtime/sct/Sct.h"
#include "runtime/stun/StunNatType.h"
#include "session/nat/VantriProUdpMgr.h"
#include "signalling/AddressSettings.h"
#include "signalling/CallbackHandler.h"
#include "signalling/DebugLog.h"

namespace GlbUdpMgr {
namespace {

struct State {
    GroundMs* ground = nullptr;
    DvClient::CallbackHandler* handler = nullptr;
    NatDescription nat;
    StunNatTypePtr detector;
    std::map<std::uint32_t, std::uint32_t> punchedIps;
    std::map<MsSocket, VantriProUdpMgr*> managers;
};

/// Owned from GlbUdpMgrInit to GlbUdpMgrUninit. A plain pointer, so that a host which exits in between runs no
/// destructor that waits for the loop.
State* g_pState = nullptr;

void ClearAddressSettings()
{
    SetOwnLoginId(0);
    SetMappingSvrAddr({});
}

void UdpRecvedMsg(std::uint16_t /*localPort*/, MsSocket sock, std::string_view datagram, Endpoint from, void*)
{
    const auto filed = g_pState->managers.find(sock);
    if (filed == g_pState->managers.end())
        return LOG_ERROR("sockUdp: %d", static_cast<int>(sock));
    filed->second->UdpMsgProcess(sock, datagram, from);
}

void GotNatTypeCb(StunNatType*, const NatDescription& nat, const char* debugText, void*)
{
    LOG_DEBUG("got nat type: %d, port change value: %d, change law: %d, bPreservePort: %d, bHairpin: %d",
              static_cast<int>(nat.type), nat.portChangeValue, static_cast<int>(nat.law), nat.preservePort,
              nat.hairpin);
    g_pState->nat = nat;
    if (nat.type == NatTypeCode::Symmetric) {
        LOG_DEBUG("tMappedAddr1: %x:%d, tMappedAddr2: %x:%d", nat.mappedAddr1.ip, nat.mappedAddr1.port,
                  nat.mappedAddr2.ip, nat.mappedAddr2.port);
    } else {
        g_pState->nat.mappedAddr1 = g_pState->nat.mappedAddr2 = {};
    }
    g_pState->detector.reset();
    LOG_DEBUG(R"(APP NAT info strMessage: {"type":"NatType","Content":"%s"})", debugText);
}

/// Runs the work on the loop; before GlbUdpMgrInit, and when it cannot be run, the result is onFailure.
template <class Result, class Work>
Result OnLoop(Result onFailure, Work work)
{
    return g_pState ? GroundMsCall(g_pState->ground, onFailure, work) : onFailure;
}

} // namespace

void GlbUdpMgrInit(GroundMs* ground, DvClient::CallbackHandler* handler)
{
    GlbUdpMgrUninit();
    GroundMsRun(ground, [&] {
        g_pState = std::make_unique<State>().release();
        g_pState->ground = ground;
        g_pState->handler = handler;
        ClearAddressSettings();
        SctUnitedInit(UdpRecvedMsg, nullptr);
    });
}

int GlbUdpMgrUninit()
{
    return OnLoop(-1, [] {
        const std::unique_ptr<State> ended(std::exchange(g_pState, nullptr));
        ClearAddressSettings();
        return SctUnitedCleanup();
    });
}

int StartNatTypeDetect()
{
    return OnLoop(-1, [] {
        StunNatTypeParam param;
        param.server = GetMappingSvrAddr();
        g_pState->detector.reset(StunNatTypeCreate(g_pState->ground));
        return StunNatTypeStart(g_pState->detector.get(), param, GotNatTypeCb, nullptr);
    });
}

int ResetNatInfo()
{
    return OnLoop(-1, [] {
        g_pState->detector.reset();
        g_pState->nat = {};
        g_pState->punchedIps.clear();
        return 0;
    });
}

NatDescription GetNatInfo()
{
    return OnLoop(NatDescription{}, [] { return g_pState->nat; });
}

std::uint32_t GetLocalIp()
{
    std::vector<std::string> addresses;
    if (g_pState->handler->GetLocalHostIP(addresses) != 0 || addresses.empty()) {
        LOG_DEBUG("local ip: %s", GetRgnLocalIP());
        return MsIPv4StrToInt(GetRgnLocalIP());
    }
    for (std::size_t i = 0; i < addresses.size(); ++i)
        LOG_DEBUG("get local ip: %zu: %s", i, addresses[i].c_str());
    return MsIPv4StrToInt(addresses.front());
}

bool FileSocket(MsSocket sock, VantriProUdpMgr& manager)
{
    const bool filed = g_pState && g_pState->managers.emplace(sock, &manager).second;
    if (!filed)
        LOG_ERROR("bug: %d!!!", static_cast<int>(sock));
    return filed;
}

void UnfileSocket(MsSocket sock)
{
    if (!g_pState || g_pState->managers.erase(sock) == 0)
        LOG_ERROR("bug: %d!!!", static_cast<int>(sock));
}

void SetPunchedIp(std::uint32_t peerIp, std::uint32_t destinationIp)
{
    g_pState->punchedIps[peerIp] = destinationIp;
}

std::optional<std::uint32_t> GetPunchedIp(std::uint32_t peerIp)
{
    if (!g_pState)
        return std::nullopt;
    const auto found = g_pState->punchedIps.find(peerIp);
    return found != g_pState->punchedIps.end() ? std::optional(found->second) : std::nullopt;
}

} // namespace GlbUdpMgr
