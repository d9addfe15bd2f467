#include "session/SessionRig.h"

#include "support/Hex.h"

SessionRig::SessionRig()
{
    SocketLibraryStart();
    m_pGround.reset(GroundMsInit("ClientCore"));
    GlbUdpMgr::GlbUdpMgrInit(m_pGround.get(), this);

    const auto onAccept = [](ServerMs*, ClientMs* ms, Endpoint, void* user) {
        auto* rig = static_cast<SessionRig*>(user);
        rig->m_mediaLinks.emplace_back(ms);
        ++rig->connections;
    };
    OnLoop([&] {
        const MsSocket sock = TCPOpen();
        BindSockAddr(sock, 0, "127.0.0.1");
        GetSockLocalAddr(sock, m_mediaAddress);
        m_pMediaPort.reset(ServerMsNew(m_pGround.get(), onAccept, nullptr, this, 256, sock, ClientMsTcp));
    });
}

SessionRig::~SessionRig()
{
    Close();
    m_pMediaPort.reset();
    m_mediaLinks.clear();
    GlbUdpMgr::GlbUdpMgrUninit();
    m_pGround.reset();
    SocketLibraryStop();
}

template <class Form>
void SessionRig::Open(const Form& form)
{
    OnLoop([&] {
        Close();
        m_mediaLinks.clear();
        const Session::Context context{kDeviceId, "vms", 4, m_pGround.get(), *this, *this, mediaBuffer};
        session = std::make_unique<VantriProSession>(context, form);
        session->Routes().SetLanAddress("127.0.0.1", m_mediaAddress.port);
    });
}

void SessionRig::OpenLocal()
{
    Open(DeviceCredentials{"admin", "pw", 0});
}

void SessionRig::OpenCloud()
{
    Open(CloudAddress{kOwnLoginId, kDeviceLoginId, DeviceInfoResp::kGateCloud, "gate", 8});
}

void SessionRig::Build()
{
    Answer(Ask("cmd_get_param", R"("dev_username":"admin")"), 0x2011, Hex("0A 1C 26 00 3C 46 00 0B"));
    TakeEvents();
}

void SessionRig::Close()
{
    OnLoop([&] { session.reset(); });
}

int SessionRig::Run(std::string_view name, std::string_view members)
{
    const std::string comma = members.empty() ? "" : ",";
    return session->ParseCommand(R"({"cmd":")" + std::string(name) + '"' + comma + std::string(members) + '}');
}

SentMessage SessionRig::Ask(std::string_view name, std::string_view members)
{
    SentMessage message;
    OnLoop([&] {
        while (sent.Size() != 0)
            sent.Take();
        if (Run(name, members) == 0 && sent.Size() == 1)
            message = sent.Take().value_or(SentMessage{});
    });
    return message;
}

bool SessionRig::Answer(const SentMessage& request, int command, std::string_view payload)
{
    return Deliver(request, false, command, payload);
}

bool SessionRig::TimeOut(const SentMessage& request)
{
    return Deliver(request, true, request.command, {});
}

bool SessionRig::Deliver(const SentMessage& request, bool timedOut, int command, std::string_view payload)
{
    return GroundMsCall(m_pGround.get(), false, [&] {
        const auto found = m_pending.find(request.nReqNum);
        if (found == m_pending.end())
            return false;
        DvClient::ReqMsgRespCallback* callback = found->second;
        if (timedOut)
            m_pending.erase(found);
        callback->ReqMsgRespProcessCb(request.nReqNum, timedOut, command, payload);
        return true;
    });
}

void SessionRig::Push(int command, std::string_view payload)
{
    OnLoop([&] { session->ParseTransMsg(0, command, payload); });
}

std::vector<std::string> SessionRig::TakeEvents()
{
    std::vector<std::string> taken;
    while (events.Size() != 0)
        taken.push_back(events.Take().value_or(""));
    return taken;
}

std::size_t SessionRig::Pending()
{
    return GroundMsCall(m_pGround.get(), 0, [&] { return m_pending.size(); });
}

bool SessionRig::HasStream(MissionKey mission)
{
    return GroundMsCall(m_pGround.get(), false, [&] { return session->GetSubSession(mission) != nullptr; });
}

void SessionRig::Collect(Inbox<std::string>& inbox, const std::string& event)
{
    inbox.Push(event);
    if (onEvent)
        onEvent(event);
}

void SessionRig::SessionBuildResultCb(const std::string& deviceId, bool ok, int code)
{
    Collect(events, ok == (code == 0) ? BuildSessionStatusString(deviceId, code) : "ok and code disagree");
}

int SessionRig::SessionSendMsgCb(const TransMessage& msg, int seq, int command, std::string_view payload)
{
    if (!roadIsUp)
        return -1;
    sent.Push({msg, seq, command, std::string(payload)});
    return 1;
}

std::uint64_t SessionRig::SessionReqMsgCb(const TransMessage& msg, int seq, int command, std::string_view payload,
                                          bool /*oneShot*/, RequestTimeout timeout, DvClient::ReqMsgRespCallback* cb)
{
    if (!roadIsUp)
        return 0;
    m_pending[++m_nLastReqNum] = cb;
    sent.Push({msg, seq, command, std::string(payload), m_nLastReqNum, timeout});
    return m_nLastReqNum;
}

int SessionRig::SessionCancelReqMsgCb(const std::string& /*deviceId*/, std::uint64_t nReqNum)
{
    return m_pending.erase(nReqNum) != 0 ? 0 : -1;
}

void SessionRig::SessionGetGatewayAddrCb(std::string& outAddr, int& outPort)
{
    if (session->Type() == SessionType::Cloud) {
        outAddr = "10.0.0.1";
        outPort = 9000;
    }
}
