#include "runtime/sct/SctFixture.h"

using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::SizeIs;

namespace {

const std::string kNobody = "00000000";
const std::string kShutdownToPeer = "80050000 00000000 00000000 00000A0B 00000000";

} // namespace

TEST_F(SctByHand, AClientReturnsTheFirstCookieAndAgreesOnTheSmallerMss)
{
    Open();
    StartConnect();
    const std::string request = AwaitRequest();
    const auto expected = [&](const std::string& dest, const char* type, const char* cookie) {
        return ToHex(Hex("80000000 00000000 00000000" + dest + "00000004 00000001" + m_isn + "00000578 0000002E" +
                         type + m_id + cookie + "0100007F 00000000 00000000 00000000"));
    };
    EXPECT_EQ(ToHex(request), expected(kNobody, "00000001", "00000000"));
    EXPECT_THAT(Hex(m_isn), testing::AllOf(testing::Ge(Hex("00000001")), testing::Le(Hex("00000063"))));

    m_peer.Send(Handshake(m_id, "FFFFFFFF", "11111111"));
    m_peer.Send(Handshake(m_id, "00000001", "11111111"));
    m_peer.Send(Handshake(m_id, "00000001", "22222222"));
    for (const char* mss : {"00000000", "FFFFFA88", "000001BB"})
        m_peer.Send(Handshake(m_id, "FFFFFFFF", "11111111", mss));
    Settle();
    EXPECT_THAT(m_events.Items(), IsEmpty());
    EXPECT_THAT(m_peer.Arrived(expected(kNobody, "FFFFFFFF", "11111111")), SizeIs(testing::Ge(2U)));

    EXPECT_EQ(SctWrite(m_sock.get(), std::string(501, 'w').data(), 501), 0);
    m_peer.Send(Handshake(m_id, "FFFFFFFF", "11111111", "000001F4"));
    EXPECT_EQ(m_events.Take(), kMsEventConnected);
    EXPECT_EQ(m_peer.Await(m_isn + "80000001").substr(12), Hex("00000A0B") + std::string(500, 'w'));

    m_peer.Send(Handshake(m_id, "FFFFFFFF", "11111111"));
    m_peer.Await(expected("00000A0B", "FFFFFFFF", "11111111"));
}

TEST_F(SctByHand, AConnectNobodyAnswersEndsWithTheReadTimeoutAlone)
{
    Open();
    SctSetTimeouts(m_sock.get(), 100s, kMsNoTimeout);
    StartConnect();
    for (int i = 0; i < 40; ++i)
        Skip(500ms);
    Settle();
    EXPECT_THAT(m_peer.Arrived("8000"), SizeIs(30));
    EXPECT_THAT(m_events.Items(), IsEmpty());
    EXPECT_EQ(SctWrite(m_sock.get(), "x", 1), -1);
    Skip(80s);
    EXPECT_EQ(m_events.Take(), kMsEventReadTimeout);
}

TEST_F(SctByHand, NothingIsReportedAfterTheCloseOfAFailedConnect)
{
    Listen();
    Open();
    SctSetTimeouts(m_sock.get(), 20s, 20s);
    StartConnect();
    AwaitRequest();
    m_peer.Send(Control("8005"));
    m_peer.Await("8005");
    m_sock.reset();
    Skip(25s);
    EXPECT_THAT(m_events.Items(), IsEmpty());
}

TEST_F(SctByHand, AListenerAcceptsOnlyItsOwnCookieFromTheChallengedAddress)
{
    Listen();
    const std::string tail = "0100007F 00000009 0000000A 0000000B";
    const std::string head = "80000000 00000000 00000000 00000A0B 00000004 00000001 00000021";
    m_peer.Send(Handshake(kNobody, "00000001", kNobody, "000002BC").substr(0, 48) + Hex(tail));
    const std::string challenge = m_peer.Await("8000");
    const std::string cookie = WordOf(challenge, 11);
    EXPECT_EQ(ToHex(challenge), ToHex(Hex(head + "000002BC 0000002E 00000001 00000A0B" + cookie + tail)));
    m_peer.Send(Handshake(kNobody, "00000001", kNobody));
    EXPECT_EQ(m_peer.Await("8000"), challenge);

    HandPeer stranger(m_port.address);
    stranger.Send(Handshake(kNobody, "FFFFFFFF", cookie));
    m_peer.Send(Handshake(kNobody, "FFFFFFFF", "BADC00C1"));
    m_peer.Send(Handshake(kNobody, "FFFFFFFF", cookie, "00000001"));
    Settle();
    EXPECT_THAT(m_peer.Arrived(), IsEmpty());
    EXPECT_THAT(stranger.Arrived(), IsEmpty());

    m_peer.Send(Handshake(kNobody, "FFFFFFFF", cookie, "000002BC"));
    const std::string acceptance = m_peer.Await("8000");
    m_id = WordOf(acceptance, 10);
    // 65536 / 700 packets of room.
    EXPECT_EQ(ToHex(acceptance), ToHex(Hex(head + "000002BC 0000005D FFFFFFFF" + m_id + cookie + tail)));
    m_peer.Send(Handshake(kNobody, "FFFFFFFF", cookie));
    EXPECT_EQ(m_peer.Await("8000"), acceptance);
    m_sock.reset(m_accepted.Take().value());
    EXPECT_EQ(m_accepted.Size(), 0U);

    SctSetCb(m_sock.get(), OnRead, nullptr, OnEvent, this);
    m_peer.Send(Data(0, "early"));
    Settle();
    EXPECT_EQ(m_reads.Size(), 0U) << "no watermark has been set";
    EXPECT_EQ(SctWrite(m_sock.get(), "x", 1), -1);
    SctSetWatermark(m_sock.get(), kMsRead, 0, 100);
    EXPECT_EQ(m_reads.Take(), "early");
}

TEST_F(SctByHand, ACookieLastsAsLongAsItsListener)
{
    Open();
    const auto newCookie = [&] {
        m_peer.Send(Handshake(kNobody, "00000001", kNobody));
        return WordOf(m_peer.Await("8000"), 11);
    };
    Listen();
    const std::string first = newCookie();
    Skip(16s);
    EXPECT_EQ(newCookie(), first);
    m_listener.reset();
    Listen();
    EXPECT_NE(newCookie(), first);
}

TEST_F(SctByHand, TheBacklogLimitsHandshakesUntilTheyExpire)
{
    Listen(10);
    const auto challengesFor = [&](int first, int last) {
        for (int id = first; id <= last; ++id)
            m_peer.Send(Handshake(kNobody, "00000001", kNobody).replace(43, 1, 1, static_cast<char>(id)));
        Settle();
        return m_peer.Arrived("8000").size();
    };
    EXPECT_EQ(challengesFor(1, 11), 10U);
    Skip(10s);
    EXPECT_EQ(challengesFor(12, 12), 0U);
    Skip(5s);
    EXPECT_EQ(challengesFor(13, 14), 2U);
}

TEST_F(SctByHand, AFloodOfHandshakesCannotFillTheMemory)
{
    Listen(2000);
    m_peer.Send(Handshake(kNobody, "00000001", kNobody));
    const std::string cookie = WordOf(m_peer.Await("8000"), 11);
    for (int id = 1; id <= 1100; ++id) {
        for (const char* type : {"00000001", "FFFFFFFF"})
            m_peer.Send(Handshake(kNobody, type, cookie).replace(40, 4, Hex(Format("%08X", id))));
        if (id % 25 == 0)
            Settle();
    }
    EXPECT_EQ(m_accepted.Size(), 1024U);
}

TEST_F(SctByHand, OnlyControlPacketsKeepAConnectionAlive)
{
    Connect();
    Skip(3100ms);
    EXPECT_EQ(m_peer.Await("8001"), Hex("80010000 00000000 00000000 00000A0B 00000000"));
    for (const char* type : {"8001", "8004", "8007"}) {
        m_peer.Send(Control(type));
        Settle();
        Skip(35s);
    }
    m_peer.Send(Data(0, "data"));
    HandPeer(m_port.address).Send(Control("8001"));
    Settle();
    EXPECT_THAT(m_events.Items(), IsEmpty());
    Skip(11s);
    EXPECT_EQ(m_events.Take(), kMsEventError);
}

TEST_F(SctByHand, ACloseNobodyAnswersSendsThirtyShutdownsAndThenReleasesThePort)
{
    Connect();
    m_sock.reset();
    m_peer.Send(Control("8001"));
    Settle();
    ASSERT_TRUE(SkipUntil([&] { return PortIsFree(); }, 40s, 1s));
    EXPECT_THAT(m_peer.Arrived(kShutdownToPeer), SizeIs(30 + 1)) << "one of them answers the keep-alive";
    EXPECT_THAT(m_events.Items(), IsEmpty());
}

TEST_F(SctByHand, AnAnsweredCloseReleasesThePortAtOnce)
{
    Connect();
    m_sock.reset();
    m_peer.Await(kShutdownToPeer);
    m_peer.Send(Control("8005"));
    EXPECT_TRUE(WaitFor([&] { return PortIsFree(); }));
}

TEST_F(SctByHand, ThePeersShutdownBreaksTheConnectionWhichLingersAfterItsClose)
{
    Connect();
    HandPeer(m_port.address).Send(Control("8005"));
    Settle();
    EXPECT_THAT(m_events.Items(), IsEmpty());
    m_peer.Send(Control("8005"));
    m_peer.Await(kShutdownToPeer);
    EXPECT_EQ(m_events.Take(), kMsEventError);
    EXPECT_EQ(SctWrite(m_sock.get(), "x", 1), -1);

    Skip(100s);
    m_sock.reset();
    Skip(20s);
    EXPECT_FALSE(PortIsFree());
    Skip(10s);
    EXPECT_TRUE(PortIsFree());
}

TEST_F(SctByHand, AnInvalidNakBreaksTheConnection)
{
    Connect();
    m_peer.Send(Control("8003", "80000064 0000005A"));
    EXPECT_EQ(m_events.Take(), kMsEventError);
}

TEST_F(SctByHand, ANakFromHalfTheSequenceSpaceAwayBreaksAConnectionWithDataInFlight)
{
    Listen();
    m_peer.Send(Handshake(kNobody, "00000001", kNobody));
    const std::string cookie = WordOf(m_peer.Await("8000"), 11);
    m_peer.Send(Handshake(kNobody, "FFFFFFFF", cookie));
    m_id = WordOf(m_peer.Await("8000"), 10);
    m_sock.reset(m_accepted.Take().value());
    SctSetCb(m_sock.get(), OnRead, nullptr, OnEvent, this);
    SctSetWatermark(m_sock.get(), kMsRead | kMsWrite, 0, 0x10000);
    ASSERT_EQ(SctWrite(m_sock.get(), "talk", 4), 0);
    m_peer.Await("00000021 C0000001");

    // The connection's guard would break it too, so the break alone does not show that the NAK was judged.
    testing::internal::CaptureStdout();
    m_peer.Send(Control("8003", "C0000021 00000021"));
    const std::optional<short> event = m_events.Take();
    Skip(3s);
    Settle();
    EXPECT_THAT(testing::internal::GetCapturedStdout(), Not(HasSubstr("exception")));
    EXPECT_EQ(event, kMsEventError);
    EXPECT_THAT(m_peer.Arrived(), IsEmpty()) << "nothing is left running";
}

TEST_F(SctByHand, AFaultInTheConnectionsOwnWorkBreaksItAndIsLoggedOnce)
{
    constexpr std::string_view kFault = "the reader has failed";
    Connect();
    m_afterRead = [&] { throw std::runtime_error(std::string(kFault)); };
    testing::internal::CaptureStdout();
    for (int index = 0; index < 3; ++index) {
        m_peer.Send(Data(index, "x"));
        Settle();
    }
    const std::optional<short> event = m_events.Take();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(event, kMsEventError);
    std::size_t faults = 0;
    for (std::size_t at = log.find(kFault); at != std::string::npos; at = log.find(kFault, at + 1))
        ++faults;
    EXPECT_EQ(faults, 1U);
}
