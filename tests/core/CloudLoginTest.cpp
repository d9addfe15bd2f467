#include "fixtures/CoreFixture.h"
#include "platform/Clock.h"
#include "support/Hex.h"
#include "support/Process.h"

#include <gmock/gmock.h>

using peers::GatewayFrame;

namespace {

std::string LoginEvent(int code, int percent)
{
    return R"({"type":"login","code":)" + std::to_string(code) + R"(,"percent":)" + std::to_string(percent) + "}";
}

struct BadBytes {
    const char* what;
    std::string bytes;
    int code;
};

class CloudLoginTest : public CoreFixture {
protected:
    /// Starts a login and returns once the region step is over.
    void PassRegion()
    {
        ASSERT_EQ(StartLogin(), 0);
        ASSERT_EQ(handler.Take("login").text, LoginEvent(0, 50));
    }

    /// The failure is reported once, and the core comes back by itself.
    void ExpectFailureAndReturn(
        int code, const std::function<void()>& repair = [] {})
    {
        EXPECT_EQ(handler.Take("login").text, LoginEvent(code, 0));
        repair();
        SkipTime(6s);
        AwaitLogin();
    }
};

} // namespace

TEST_F(CloudLoginTest, BothRequestsAreExactlyTheseBytes)
{
    LogIn();
    EXPECT_EQ(ToHex(cloud.region.rawMessages.Take().value()),
              ToHex(Hex("00 00 00 6A  10 03 20 33 3C 40 01"
                        "56 28 'Quorva.RegionServer.UnsslRegionServerObj' 66 12 'GetUserServiceAddr'"
                        "7D 00 00 18  08 00 01 06 04 'sRsp' 1D 00 00 0B  0A 16 00 2C 36 00 4C 56 00 6C 0B"
                        "8C 98 0C A8 0C")));
    EXPECT_EQ(ToHex(cloud.gateway.rawMessages.Take().value()),
              ToHex(Hex("00 00 00 92  10 03 2C 3C 40 01"
                        "56 2C 'Quorva.UserGateWayServer.UnsslUserGateWayObj' 66 0C 'SendToRouter'"
                        "7D 00 00 43  08 00 01 06 09 'routerMsg' 1D 00 00 31  0A 01 01 01 11 10 05 2D 00 00 25"
                        "    0A 16 09 'test-user' 20 04 36 08 '1.0.3.38' 46 04 'hw-2' 56 04 'fw-1' 0B  0B"
                        "8C 98 0C A8 0C")));
    EXPECT_TRUE(WaitFor([&] { return cloud.region.OpenLinks() == 0; }));
}

TEST_F(CloudLoginTest, TheTlsFlagOnlySelectsServantsAndAnyRoleIsPassedOn)
{
    ASSERT_EQ(Sdk().LoginPlatform("u", "127.0.0.1", 9, "", "", peers::kRegionPort, 1), 0);
    AwaitLogin();
    EXPECT_EQ(cloud.region.requests.Take()->servant, "Quorva.RegionServer.RegionServerObj");
    EXPECT_EQ(cloud.gateway.calls.Take()->servant, "Quorva.UserGateWayServer.UserGateWayObj");
    EXPECT_EQ(cloud.gateway.logins.Take()->role, 9);
}

TEST_F(CloudLoginTest, AnsweredHeartbeatsKeepTheLinkAndSilenceEndsIt)
{
    const peers::Transmit text{0, 1, 0, 0, "", 0, "", 0, 0, R"({"type":"mark"})"};
    LogIn();
    for (std::size_t beats = 1; beats <= 3; ++beats) {
        SkipTime(180s);
        Settle();
        EXPECT_EQ(cloud.gateway.Heartbeats(), beats - 1);
        SkipTime(20s);
        ASSERT_TRUE(WaitFor([&] { return cloud.gateway.Heartbeats() == beats; }));
        // Once this has arrived, so has the answer before it.
        cloud.gateway.Send(GatewayFrame({peers::kRouterTransmit, 1, text.Nested()}));
        ASSERT_EQ(handler.Take("mark").text, text.payload);
    }
    cloud.gateway.Silence();
    EXPECT_EQ(TakeAtTimeout("login", 300s).Code(), 155);
}

TEST_F(CloudLoginTest, BadAnswersOfTheRegionServer)
{
    const auto spoilt = [&](const std::function<void(peers::TupPacket&)>& spoil) {
        peers::TupPacket answer = cloud.region.Answer();
        spoil(answer);
        return answer.Frame();
    };
    const BadBytes cases[] = {
        {"nothing", "", 102},
        {"half an answer", cloud.region.Answer().Frame().substr(0, 40), 102},
        {"a heartbeat", Hex("00 00 00 04"), 103},
        {"too short", Hex("00 00 00 03"), 103},
        {"too long", Hex("00 00 20 00"), 103},
        {"no packet", Hex("00 00 00 09 07 FF FF FF FB"), 103},
        {"a result code", spoilt([](auto& answer) { answer.status["STATUS_RESULT_CODE"] = "-3"; }), 103},
        {"a return value", spoilt([](auto& answer) { answer.Returns(1); }), 103},
        {"no return value", spoilt([](auto& answer) { answer.attributes.erase(""); }), 103},
        {"another function", spoilt([](auto& answer) { answer.function = "GetDeviceAddr"; }), 103},
        {"no addresses", spoilt([](auto& answer) { answer.attributes["sRsp"] = Hex("0A 0B"); }), 103},
    };
    for (const auto& [what, bytes, code] : cases) {
        SCOPED_TRACE(what);
        cloud.region.AnswerNextWith(bytes, /*thenHangUp*/ true);
        ASSERT_EQ(StartLogin(), 0);
        ExpectFailureAndReturn(code);
    }

    // Four letters of the function's name suffice, and a close right behind the answer is no failure.
    cloud.region.AnswerNextWith(spoilt([](auto& answer) { answer.function = "GetU"; }), /*thenHangUp*/ true);
    ASSERT_EQ(StartLogin(), 0);
    AwaitLogin();
}

TEST_F(CloudLoginTest, ARegionServerThatRefusesOrKeepsSilent)
{
    cloud.region.Refuse();
    ASSERT_EQ(StartLogin(), 0);
    ExpectFailureAndReturn(101, [&] { cloud.region.Refuse(false); });

    cloud.region.Silence();
    ASSERT_EQ(StartLogin(), 0);
    ASSERT_TRUE(WaitFor([&] { return cloud.region.requests.Size() == 2; }));
    EXPECT_EQ(TakeAtTimeout("login", 20s).Code(), 104);
}

TEST_F(CloudLoginTest, BadAnswersToTheGatewayLogin)
{
    const auto answer = [](const std::string& payload, std::int32_t returned = 0) {
        return GatewayFrame({peers::kRouterAnswer, peers::kLoginAnswer, payload}, returned);
    };
    const BadBytes cases[] = {
        {"nothing", "", 152},
        {"offline", answer(peers::LoginAnswer(7, 0)), 153},
        {"no login id", answer(peers::LoginAnswer(0)), 153},
        {"a return value", answer(peers::LoginAnswer(7), 1), 153},
        {"no record", answer("x"), 153},
        {"no payload", answer(""), 153},
    };
    for (const auto& [what, bytes, code] : cases) {
        SCOPED_TRACE(what);
        cloud.gateway.AnswerNextWith(bytes, /*thenHangUp*/ true);
        PassRegion();
        ExpectFailureAndReturn(code);
    }
}

TEST_F(CloudLoginTest, BadMessagesOfTheGateway)
{
    const std::string message = peers::Transmit{1, 0x2046, 2, 3, "D", 1, "", 0, 0, ""}.Nested();
    peers::TupPacket failed = peers::TupPacket::Parse(GatewayFrame({peers::kRouterTransmit, 0, message}));
    peers::TupPacket bare = failed;
    failed.status["STATUS_RESULT_CODE"] = "1";
    bare.attributes.erase("routerMsg");

    const BadBytes cases[] = {
        {"a close message", GatewayFrame({peers::kRouterClose, 0, "bye"}), 152},
        {"length 0", Hex("00 00 00 00"), 153},
        {"length 8192", Hex("00 00 20 00"), 153},
        {"the largest length", Hex("FF FF FF FF"), 153},
        {"one byte of body", Hex("00 00 00 05 0B"), 153},
        {"a result code", failed.Frame(), 153},
        {"no router message", bare.Frame(), 153},
        {"a message with a return value", GatewayFrame({peers::kRouterTransmit, 0, message}, 1), 153},
        {"half a message", GatewayFrame({peers::kRouterTransmit, 0, message.substr(0, 9)}), 153},
    };
    LogIn();
    for (const auto& [what, bytes, code] : cases) {
        SCOPED_TRACE(what);
        cloud.gateway.Send(bytes + bytes);
        ExpectFailureAndReturn(code);
    }
}

TEST_F(CloudLoginTest, AGatewayThatCannotBeReachedOrBreaks)
{
    const peers::ServiceAddresses services = cloud.region.Services();
    cloud.region.SetServices({});
    PassRegion();
    ExpectFailureAndReturn(151, [&] { cloud.region.SetServices(services); });

    cloud.gateway.Refuse();
    PassRegion();
    ExpectFailureAndReturn(151, [&] { cloud.gateway.Refuse(false); });

    cloud.gateway.Abort();
    ExpectFailureAndReturn(UnderWine() ? 152 : 155);

    ASSERT_EQ(Sdk().LoginPlatform(std::string(9000, 'u').c_str(), "127.0.0.1", 4, "", "", peers::kRegionPort, 0), 0);
    EXPECT_EQ(handler.Take("login").text, LoginEvent(0, 50));
    EXPECT_EQ(handler.Take("login").Code(), 156) << "a login that cannot be sent";

    const std::size_t calls = cloud.gateway.rawMessages.Size();
    cloud.gateway.Silence();
    PassRegion();
    ASSERT_TRUE(WaitFor([&] { return cloud.gateway.rawMessages.Size() > calls; }));
    EXPECT_EQ(TakeAtTimeout("login", 300s).Code(), 154);
}

TEST_F(CloudLoginTest, ReconnectsSlowDownFromTheTwelfthUntilALoginSucceeds)
{
    Inbox<std::int64_t> failures;
    handler.OnEvent([&](const CoreEvent& event) {
        if (event.Code() != 0)
            failures.Push(MonotonicMs());
    });
    std::int64_t lastFailure = 0;
    const auto expectWait = [&](std::chrono::milliseconds least) {
        // Skipping on the loop, so that no skip falls between the start of a wait and its event.
        for (auto skipped = 0s; skipped < least + 4s && !WaitFor([&] { return failures.Size() > 0; }, 2ms); ++skipped)
            Sdk().RunOnCore([] { SkipTime(1s); });
        const std::int64_t now = failures.Take().value();
        const std::chrono::milliseconds waited(now - std::exchange(lastFailure, now));
        EXPECT_GE(waited, least - 500ms);
        EXPECT_LT(waited, least + 9s);
    };

    cloud.region.Refuse();
    ASSERT_EQ(StartLogin(), 0);
    lastFailure = failures.Take().value();
    for (int reconnect = 1; reconnect <= 13; ++reconnect) {
        SCOPED_TRACE(reconnect);
        expectWait(reconnect <= 11 ? 2s : 22s);
    }

    cloud.region.Refuse(false);
    SkipTime(26s);
    ASSERT_TRUE(handler.events.TakeIf([](const CoreEvent& event) { return event.text == LoginEvent(0, 100); }));
    cloud.region.Refuse();
    cloud.gateway.HangUp();
    lastFailure = failures.Take().value();
    expectWait(2s);
    DestroySdk();
}

TEST_F(CloudLoginTest, ANewLoginReplacesTheOldOneAndItsReconnect)
{
    peers::Device& camera = AddCloudDevice();
    ASSERT_EQ(StartLogin(), 0);
    AwaitLogin();
    EXPECT_TRUE(WaitFor([&] { return cloud.gateway.OpenLinks() == 1; }));
    EXPECT_EQ(Sdk().DeleteCloudSession(camera.Id().c_str()), -1) << "it carried the old login id";
    BuildSession(camera);

    cloud.gateway.HangUp();
    EXPECT_NE(handler.Take("login").Code(), 0);
    EXPECT_EQ(StartLogin(""), -1);
    SkipTime(60s);
    Settle();
    EXPECT_EQ(handler.Count("login"), 0U);
    EXPECT_EQ(cloud.region.Accepted(), 2U);
}

TEST_F(CloudLoginTest, TheHandlerMayLogInAnewFromAnyLoginEvent)
{
    cloud.region.AnswerNextWith("", /*thenHangUp*/ true);
    const std::string triggers[] = {LoginEvent(102, 0), LoginEvent(0, 50), LoginEvent(0, 100)};
    std::size_t next = 0;
    handler.OnEvent([&](const CoreEvent& event) {
        if (next < std::size(triggers) && event.text == triggers[next]) {
            ++next;
            EXPECT_EQ(StartLogin(), 0);
        }
    });

    ASSERT_EQ(StartLogin(), 0);
    EXPECT_EQ(handler.Take("login").text, triggers[0]);
    EXPECT_EQ(handler.Take("login").text, triggers[1]);
    AwaitLogin();
    AwaitLogin();
    EXPECT_TRUE(WaitFor([&] { return cloud.gateway.OpenLinks() == 1; }));
    DestroySdk();
}
