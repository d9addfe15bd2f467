#include "signalling/RouterLink.h"

#include "signalling/TryDecode.h"

RouterLink::RouterLink(GroundMs* ground, DnsEvent* resolver, const Profile& profile)
    : m_link(ground, resolver, *this),
      m_transRequests(ground, profile.destination),
      m_profile(profile),
      m_heartbeat(ground, [this] { SendHeartbeat(); })
{
}

int RouterLink::Open(const std::string& host, std::uint16_t port)
{
    Disconnect();
    return m_link.Open(host, port, m_profile.loginTimeout);
}

void RouterLink::Disconnect()
{
    m_heartbeat.Stop();
    m_link.Close();
    m_nLoginId = 0;
    m_transRequests.Clear();
}

void RouterLink::TearDown(LinkCode code)
{
    Disconnect();
    ReportLoss(code);
}

void RouterLink::OnFrame(std::string_view frame)
{
    if (frame.size() > kFrameHeadSize)
        return OnMessage(frame);
    LOG_DEBUG("Recv HeartBeat Answer nLen: %zu, from %s", frame.size(), m_profile.peer);
}

void RouterLink::OnLost(LinkLoss loss)
{
    switch (loss) {
    case LinkLoss::Unresolved:
    case LinkLoss::NotConnected:
        return TearDown(m_profile.notConnected);
    case LinkLoss::Closed:
        return TearDown(m_profile.closed);
    case LinkLoss::BadLength:
        return TearDown(m_profile.badLength);
    case LinkLoss::Broken:
        return TearDown(m_nLoginId != 0 ? m_profile.broken : m_profile.brokenBeforeLogin);
    }
}

std::optional<LoginResp> RouterLink::AcceptLogin(std::string_view payload)
{
    const auto resp = TryDecode<LoginResp>(payload);
    // With login id 0 the link could never send a device message, however online the peer calls it.
    if (!resp || resp->online_status != LoginResp::kOnline || resp->loginId == 0) {
        if (resp)
            LOG_WARNING("tResp.online_status: %u, login id: %u", resp->online_status, resp->loginId);
        TearDown(kLinkProtocolError);
        return std::nullopt;
    }

    m_nLoginId = resp->loginId;
    m_link.SetReadTimeout(m_profile.idleTimeout);
    m_heartbeat.StartPeriodic(m_profile.heartbeatInterval);
    return resp;
}

void RouterLink::SendHeartbeat()
{
    LOG_DEBUG("Send HeartBeat Msg: %zu ...... to %s", kFrameHeadSize, m_profile.peer);
    m_link.Write(MakeLinkFrame({}));
}

std::string RouterLink::EncodeTransMsg(TransMessage msg, int seq, int command, std::string_view payload) const
{
    if (m_nLoginId == 0) {
        LOG_WARNING("not login to %s!", m_profile.peer);
        return {};
    }
    if (payload.size() >= DATA_PACKAGE_MAX_SIZE) {
        LOG_WARNING("transmit message size is too large: %zu", payload.size());
        return {};
    }

    msg.seq = seq;
    msg.nCmdId = command;
    msg.payload = payload;
    return tars::Encode(msg);
}

std::optional<TransMessage> RouterLink::DecodeTransMsg(std::string_view payload)
{
    auto msg = TryDecode<TransMessage>(payload);
    if (msg)
        LOG_DEBUG("nCmdId: %u", msg->nCmdId);
    else
        TearDown(kLinkProtocolError);
    return msg;
}

RouterLink::Delivery RouterLink::Deliver(std::uint64_t key, const TransMessage& msg)
{
    if (!m_transRequests.Has(key))
        return Delivery::Unsolicited;

    if (msg.nCmdId == SessionResp::kCmdId) {
        if (msg.payload.empty()) {
            LOG_WARNING("create session response is null!");
        } else if (const auto resp = TryDecode<SessionResp>(msg.payload); !resp) {
            TearDown(kLinkProtocolError);
            return Delivery::Done;
        } else if (resp->result == SessionResp::kSessionReset) {
            return Delivery::SessionReset;
        }
    }
    m_transRequests.Answer(key, static_cast<int>(msg.nCmdId), msg.payload);
    return Delivery::Done;
}
