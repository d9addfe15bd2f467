// How the gateway link matches answers and time-outs to requests. Its login and losses are tested with the core.
#include "signalling/ClientToGateway.h"
#include "peers/Gateway.h"
#include "platform/Log.h"
#include "support/Hex.h"

#include <gmock/gmock.h>

using testing::IsEmpty;

namespace {

constexpr std::uint32_t kDevice = 0x80000077;
constexpr int kRequest = 0x2050;
constexpr int kAnswer = 0x2051;

/// Writes down every call that it gets, as the link's owner and as the callback of its requests.
class Journal final : public ClientToGateway::ToGatewayCallback, public DvClient::ReqMsgRespCallback {
public:
    int GetLoginInfoCb(LoginReq& /*req*/) override { return 0; }
    void GatewayDisconnectCb(int nErrCode) override { lines.Push(Format("lost %d", nErrCode)); }
    void GatewayLandedCb() override {}
    void GotTransPortCb(std::uint32_t /*transPort*/) override { lines.Push("landed"); }
    void DevSessionResetCb(std::uint32_t deviceLoginId) override { lines.Push(Format("reset %X", deviceLoginId)); }
    void RecvedTransMessageCb(const TransMessage& msg) override { lines.Push(Format("unasked %X", msg.nCmdId)); }

    void ReqMsgRespProcessCb(std::uint64_t nReqNum, bool bIsTimeout, int nType, std::string_view payload) override
    {
        lines.Push(Format("%s %u %X %s", bIsTimeout ? "timeout" : "answer", static_cast<std::uint32_t>(nReqNum), nType,
                          std::string(payload).c_str()));
    }

    Inbox<std::string> lines;
};

class GatewayLink : public testing::Test {
protected:
    void SetUp() override
    {
        m_site.Run([&] {
            m_link.emplace(m_site.Ground(), nullptr, m_journal);
            m_link->AsynConnectToGateway("127.0.0.1", m_gateway.Address().port, false);
        });
        ASSERT_EQ(Next(), "landed");
        m_gateway.rawMessages.Take();
        m_gateway.Silence();
    }

    void TearDown() override
    {
        m_site.Run([&] { m_link.reset(); });
        EXPECT_THAT(m_journal.lines.Items(), IsEmpty());
    }

    std::string Next() { return m_journal.lines.Take().value_or("nothing"); }

    std::uint64_t Ask(int seq, bool oneShot = false, RequestTimeout timeout = 60s)
    {
        TransMessage msg;
        msg.receiverId = kDevice;
        return m_site.Ask([&] {
            return m_link->ReqTransMsgToGateway(msg, seq, kRequest, "q", {oneShot, timeout, &m_journal});
        });
    }

    static std::string FromDevice(int seq, std::uint32_t number, std::string payload = "a",
                                  std::uint32_t sender = kDevice)
    {
        const peers::Transmit message{seq, number, sender, 0, "D", 1, "", 0, 0, std::move(payload)};
        return peers::GatewayFrame({peers::kRouterTransmit, 0, message.Nested()});
    }

    peers::Site m_site;
    peers::Gateway& m_gateway = m_site.Add<peers::Gateway>(Endpoint{peers::kLoopback, 0});
    Journal m_journal;
    std::optional<ClientToGateway> m_link;
};

} // namespace

TEST_F(GatewayLink, ARequestTakesEveryAnswerUntilItsTimeOutUnlessItIsOneShot)
{
    EXPECT_EQ(Ask(1), 0x8000007700000001U);
    EXPECT_NE(Ask(2, /*oneShot*/ true), 0U);
    EXPECT_NE(Ask(3, false, kNoRequestTimeout), 0U);

    SkipTime(40s);
    m_gateway.Send(FromDevice(1, kAnswer) + FromDevice(1, kAnswer, "b") + FromDevice(2, kAnswer) +
                   FromDevice(2, 0x2052));
    for (const char* line : {"answer 1 2051 a", "answer 1 2051 b", "answer 2 2051 a", "unasked 2052"})
        EXPECT_EQ(Next(), line);

    SkipTime(20s);
    m_gateway.Send(FromDevice(1, kAnswer) + FromDevice(3, kAnswer));
    for (const char* line : {"timeout 1 2050 ", "unasked 2051", "answer 3 2051 a"})
        EXPECT_EQ(Next(), line);
}

TEST_F(GatewayLink, OnlyTheAddressedDeviceAnswersAndNeverWithAnEventText)
{
    Ask(1, /*oneShot*/ true);
    m_gateway.Send(FromDevice(1, kAnswer, "a", kDevice + 1) + FromDevice(1, 254) + FromDevice(1, 255));
    for (const char* line : {"unasked 2051", "unasked FE", "answer 1 FF a"})
        EXPECT_EQ(Next(), line);
}

TEST_F(GatewayLink, ACancelledOrDroppedRequestIsNeverCalled)
{
    const std::uint64_t key = Ask(1);
    EXPECT_EQ(Ask(1), 0U) << "the key is taken";
    EXPECT_EQ(m_site.Ask([&] { return m_link->CancelTransRequest(key); }), 0);
    EXPECT_EQ(m_site.Ask([&] { return m_link->CancelTransRequest(key); }), -1);

    Ask(2);
    ASSERT_TRUE(WaitFor([&] { return m_gateway.rawMessages.Size() == 3; }));
    m_gateway.HangUp();
    EXPECT_EQ(Next(), "lost 152");
    EXPECT_EQ(Ask(3), 0U);
    SkipTime(400s);
}

TEST_F(GatewayLink, AResetTakesThePlaceOfTheAnswerAndLeavesTheRequestPending)
{
    const auto ack = [](std::int32_t returned, const char* hex) {
        return peers::GatewayFrame({peers::kRouterTransmitAck, 0, Hex(hex)}, returned);
    };
    Ask(1, /*oneShot*/ true);
    m_gateway.Send(ack(0, "0A 10 4B 0B") + ack(12, "0A 10 4C 0B") + ack(3701, "FF") + ack(3701, "0A 10 4D 0B") +
                   FromDevice(1, 0x2011, Hex("0A 10 05 26 00 3C 46 00 0B")) + FromDevice(1, 0x2011, ""));
    for (const char* line : {"reset 4D", "reset 80000077", "answer 1 2011 "})
        EXPECT_EQ(Next(), line);

    Ask(2);
    m_gateway.Send(FromDevice(2, 0x2011, Hex("0A 10 05 0B")));
    EXPECT_EQ(Next(), "lost 153");
}

TEST_F(GatewayLink, AnAnswerOfTheGatewayIsMatchedByItsWholeRequestId)
{
    m_site.KeepRecords(false);
    const std::uint64_t key = m_site.Ask([&] {
        for (int requestId = 2; requestId < 40000; ++requestId)
            m_link->SendMsgToGateway(kRouterRequest, 0x1009, "x");
        return m_link->RequestToGateway(kRouterRequest, 0x1009, "q", {true, 60s, &m_journal});
    });
    EXPECT_EQ(key, (std::uint64_t{m_gateway.logins.Take()->loginId} << 32) + 40000);

    const auto answer = [](std::int32_t requestId, const char* payload) {
        return peers::GatewayFrame({peers::kRouterAnswer, 0x100A, payload}, 0, requestId);
    };
    m_gateway.Send(answer(40000 + 65536, "stray") + answer(40000, "a"));
    EXPECT_EQ(Next(), "answer 40000 100A a");
}

TEST(GatewayRequestId, StartsAgainAtOneAfterTheLargest)
{
    EXPECT_EQ(NextRequestId(0x7FFFFFFE), 0x7FFFFFFF);
    EXPECT_EQ(NextRequestId(0x7FFFFFFF), 1);
}

TEST_F(GatewayLink, FramesAreCutOutOfAnyPiecesUpToTheLongest)
{
    const std::size_t overhead = FromDevice(1, 0x2046, std::string(1000, 'x')).size() - 1000;
    const std::string longest = FromDevice(1, 0x2046, std::string(8191 - overhead, 'x'));
    ASSERT_EQ(longest.size(), 8191U);

    // The link shares the loop with its peer, so it has read each byte before the next is sent.
    for (const char byte : Hex("00 00 00 04") + FromDevice(1, 0x2045)) {
        m_gateway.Send({&byte, 1});
        m_site.Run([] {});
    }
    m_gateway.Send(longest + longest + Hex("00 00 00 04 00 00 00 04") + FromDevice(1, 0x2047));
    m_gateway.HangUp();
    for (const char* line : {"unasked 2045", "unasked 2046", "unasked 2046", "unasked 2047", "lost 152"})
        EXPECT_EQ(Next(), line);
}

TEST_F(GatewayLink, ThePayloadAloneIsLimitedTo8191Bytes)
{
    m_site.Run([&] {
        EXPECT_EQ(m_link->SendMsgToGateway(kRouterRequest, 0x1009, std::string(8192, 'x')), -1);
        EXPECT_EQ(m_link->SendMsgToGateway(kRouterRequest, 0x1009, std::string(8191, 'x')), 8191);
        m_link->Disconnect();
    });
}
