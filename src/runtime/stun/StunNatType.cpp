#include "runtime/stun/StunNatType.h"

#include "platform/Log.h"
#include "platform/Random.h"
#include "runtime/stun/PortLawDetector.h"

namespace {

constexpr std::chrono::seconds kVerdictAfter{3};
constexpr int kMaxBlockedRetries = 80;
/// A blocked network is tried again after a pause of 60 to 99 seconds.
constexpr std::uint32_t kRetryPauseMinSeconds = 60;
constexpr std::uint32_t kRetryPauseSpreadSeconds = 40;

const char* VerdictText(NatTypeCode type, const NatEvidence& evidence)
{
    switch (type) {
    case NatTypeCode::Open:
        return "open";
    case NatTypeCode::Blocked:
        return "blocked";
    case NatTypeCode::FullCone:
        return "full cone";
    case NatTypeCode::Restricted:
        return evidence.Has(StunTest::ChangedAddress) ? "restricted" : "full cone or restricted";
    case NatTypeCode::PortRestricted:
        return "port restricted";
    case NatTypeCode::Symmetric:
        return "symertric";
    case NatTypeCode::Firewall:
        return "firewall";
    default:
        return "unknow";
    }
}

bool IsOwnAddress(std::uint32_t ip)
{
    std::uint16_t anyPort = 0;
    return static_cast<bool>(StunOpenUdp(ip, anyPort));
}

} // namespace

struct StunNatType {
public:
    explicit StunNatType(GroundMs* ground)
        : m_pGround(ground),
          m_verdictTimer(ground, [this] { StunComplete(FinalNatVerdict(m_tEvidence)); }),
          m_againTimer(ground, [this] { StunNatTypeAgain(); }),
          m_notifyTimer(ground, [this] { NotifyUserGotStunResult(); })
    {
    }

    GroundMs* Ground() const { return m_pGround; }

    bool Start(const StunNatTypeParam& param, StunNatTypeCb onResult, void* user)
    {
        m_tParam = param;
        m_onResult = onResult;
        m_pUser = user;
        m_againTimer.Stop();
        m_notifyTimer.Stop();
        m_lawDetector.reset();
        return Detect();
    }

private:
    /// The sockets of a detection that is waiting for answers. The change tests have one of their own, so that the
    /// first socket's requests to the server's second address cannot open the way for their answers.
    struct Sockets {
        Sockets(StunNatType& owner, UniqueSocket bound, UniqueSocket unbound)
            : first(owner.Listen(std::move(bound))), second(owner.Listen(std::move(unbound)))
        {
        }

        StunSocket first;
        StunSocket second;
    };

    StunSocket Listen(UniqueSocket sock);
    bool Detect();
    void SendRound();
    void RecvMsgFromStunServer(const StunMessage& message);
    bool TakeAnswer(StunTest test, const StunMessage& message);
    void StunComplete(NatTypeCode type);
    void DetectLaw();
    void StunNatTypeAgain();
    void NotifyUserGotStunResult();

    GroundMs* m_pGround;
    StunNatTypeParam m_tParam;
    StunNatTypeCb m_onResult = nullptr;
    void* m_pUser = nullptr;

    std::uint16_t m_nLocalPort = 0;
    StunAddrV4 m_tChangedAddr;
    NatEvidence m_tEvidence;
    NatDescription m_tResult;
    std::string m_strDebug;
    int m_nBlockedRetries = 0;

    StunRequests m_requests;
    std::unique_ptr<Sockets> m_pSockets;
    std::optional<PortLawDetector> m_lawDetector;
    Timer m_verdictTimer;
    Timer m_againTimer;
    Timer m_notifyTimer;
};

StunSocket StunNatType::Listen(UniqueSocket sock)
{
    return {m_pGround, std::move(sock), [this](const StunMessage& message) { RecvMsgFromStunServer(message); },
            [this] { SendRound(); }};
}

bool StunNatType::Detect()
{
    m_verdictTimer.Stop();
    m_pSockets.reset();
    m_nLocalPort = m_tParam.local.port;
    UniqueSocket bound = StunOpenUdp(m_tParam.local.ip, m_nLocalPort);
    UniqueSocket unbound = StunOpenUnboundUdp();
    if (!bound || !unbound)
        return false;

    m_tEvidence = {};
    m_tEvidence.changeIpEnabled = m_tParam.testII;
    m_tEvidence.hairpinEnabled = m_tParam.hairpin;
    m_requests = {};
    m_pSockets = std::make_unique<Sockets>(*this, std::move(bound), std::move(unbound));
    m_verdictTimer.Start(kVerdictAfter);
    SendRound();
    return true;
}

/// Sends every test that can be sent and has no answer yet.
void StunNatType::SendRound()
{
    const bool bound = m_tEvidence.Has(StunTest::Binding);
    const auto known = [bound](StunAddrV4 address) { return bound && address.ip != 0 && address.port != 0; };
    const MsSocket first = m_pSockets->first.Get();
    const MsSocket second = m_pSockets->second.Get();
    const struct {
        StunTest test;
        MsSocket from;
        StunAddrV4 to;
        bool wanted;
    } round[] = {
        {StunTest::Binding, first, m_tParam.server, true},
        {StunTest::ChangedAddress, first, m_tChangedAddr, known(m_tChangedAddr)},
        {StunTest::Hairpin, first, m_tEvidence.mappedAddr1, m_tParam.hairpin && known(m_tEvidence.mappedAddr1)},
        {StunTest::ChangeIp, second, m_tParam.server, m_tParam.testII},
        {StunTest::ChangePort, second, m_tParam.server, true},
    };
    for (const auto& [test, from, to, wanted] : round) {
        if (wanted && !m_tEvidence.Has(test) && !m_requests.Send(from, to, test))
            return StunComplete(NatTypeCode::Failure);
    }
}

/// Where an answer comes from is not looked at: the change tests ask for it to come from elsewhere.
void StunNatType::RecvMsgFromStunServer(const StunMessage& message)
{
    const auto test = m_requests.TestOf(message);
    if (!test || m_tEvidence.Has(*test))
        return;
    if (!TakeAnswer(*test, message))
        return RUNTIME_LOG("the answer to test %d lacks an address", static_cast<int>(*test));

    m_tEvidence.answered.insert(*test);
    if (const auto verdict = EarlyNatVerdict(m_tEvidence, *test))
        StunComplete(*verdict);
}

/// False when the answer lacks what its test needs.
bool StunNatType::TakeAnswer(StunTest test, const StunMessage& message)
{
    const auto mapped = StunMappedAddress(message);
    if (test == StunTest::Binding) {
        if (!mapped || !message.changedAddress)
            return false;
        m_tChangedAddr = *message.changedAddress;
        RUNTIME_LOG("Changed server addr: %s:%d", MsIPv4IntToStr(m_tChangedAddr.ip).c_str(), m_tChangedAddr.port);
        RUNTIME_LOG("Mapped addr: %s:%d", MsIPv4IntToStr(mapped->ip).c_str(), mapped->port);
        m_tEvidence.mappedAddr1 = *mapped;
        m_tEvidence.notNated = IsOwnAddress(mapped->ip);
    } else if (test == StunTest::ChangedAddress) {
        if (!mapped)
            return false;
        m_tEvidence.mappedAddr2 = *mapped;
    }
    return true;
}

void StunNatType::StunComplete(NatTypeCode type)
{
    m_verdictTimer.Stop();
    m_pSockets.reset();
    if (type != NatTypeCode::Failure)
        RUNTIME_LOG("Nat type is %s!", VerdictText(type, m_tEvidence));

    m_tResult = {type, m_tEvidence.mappedAddr1.port == m_nLocalPort, m_tEvidence.Has(StunTest::Hairpin),
                 m_tEvidence.mappedAddr1, m_tEvidence.mappedAddr2};
    m_strDebug = Format("NatType: %d, bPreservePort: %d, bHairpin: %d", static_cast<int>(type), m_tResult.preservePort,
                        m_tResult.hairpin);

    if (type == NatTypeCode::Blocked && m_nBlockedRetries < kMaxBlockedRetries) {
        ++m_nBlockedRetries;
        const std::uint32_t seconds = RandomBelow(kRetryPauseSpreadSeconds) + kRetryPauseMinSeconds;
        RUNTIME_LOG("ReDetect nat type after %u secs", seconds);
        return m_againTimer.Start(std::chrono::seconds(seconds));
    }

    m_nBlockedRetries = 0;
    if (type == NatTypeCode::Symmetric)
        DetectLaw();
    else
        m_notifyTimer.Start({});
}

void StunNatType::DetectLaw()
{
    const auto onDone = [this](PortChange change, const std::string& debugText) {
        m_tResult.law = change.law;
        m_tResult.portChangeValue = change.value;
        m_strDebug += debugText;
        RUNTIME_LOG("bufDebug: %s", m_strDebug.c_str());
        m_notifyTimer.Start({});
    };
    m_lawDetector.emplace(m_pGround, onDone).Start(m_tParam.server, m_tResult.mappedAddr1, m_tResult.mappedAddr2);
}

void StunNatType::StunNatTypeAgain()
{
    if (!Detect())
        NotifyUserGotStunResult();
}

void StunNatType::NotifyUserGotStunResult()
{
    RUNTIME_LOG("Got nat type: %d", static_cast<int>(m_tResult.type));
    const NatDescription result = m_tResult;
    const std::string debugText = m_strDebug;
    if (m_onResult)
        m_onResult(this, result, debugText.c_str(), m_pUser);
}

StunNatType* StunNatTypeCreate(GroundMs* ground)
{
    return GroundMsCall(ground, nullptr, [ground] { return std::make_unique<StunNatType>(ground).release(); });
}

int StunNatTypeStart(StunNatType* stun, const StunNatTypeParam& param, StunNatTypeCb onResult, void* user)
{
    if (!stun)
        return -1;
    return GroundMsCall(stun->Ground(), -1, [&] { return stun->Start(param, onResult, user) ? 0 : -1; });
}

void StunNatTypeDestroy(StunNatType* stun)
{
    if (stun)
        GroundMsRun(stun->Ground(), [stun] { std::default_delete<StunNatType>()(stun); });
}
