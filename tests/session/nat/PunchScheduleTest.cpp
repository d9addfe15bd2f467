#include "session/nat/PunchSchedule.h"

#include "support/Time.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Law = PortChangeLaw;
using Method = PunchMethod;

/// Local addresses 10.0.0.1:1 and 10.0.0.2:2, public addresses 5.6.127.8 and 5.6.253.9.
NetInfo Cone(std::uint16_t publicPort = 4000)
{
    return {7,
            NatTypeCode::PortRestricted,
            {{{1, 0, 0x0A000001}, {2, 0, 0x0A000002}}},
            {{{publicPort, 0, 0x05067F08}, {5000, 0, 0x0506FD09}}}};
}

NetInfo Symmetric(Law law, std::uint16_t value, std::uint16_t publicPort = 4000)
{
    NetInfo info = Cone(publicPort);
    info.natType = NatTypeCode::Symmetric;
    info.hostAddr[0].aux = static_cast<std::uint16_t>(law);
    info.hostAddr[1].aux = value;
    return info;
}

NetInfo KeepingPort()
{
    NetInfo info = Symmetric(Law::Random, 500);
    info.mapAddr[0].aux = 1;
    return info;
}

/// A local target is "host" and the number of its pair.
std::string Text(const PunchTargets& targets)
{
    std::string text;
    for (const auto& [address, isPublic] : targets) {
        text += text.empty() ? "" : " ";
        text += isPublic ? MsIPv4IntToStr(address.ip) + ':' + std::to_string(address.port)
                         : "host" + std::to_string(address.port - 1);
    }
    return text;
}

TEST(PunchSchedule, BothDescriptionsChooseMethodAndPace)
{
    const struct {
        NetInfo own;
        NetInfo peer;
        Method method;
        int attempts;
        std::chrono::milliseconds interval;
    } cases[] = {
        {Cone(), Cone(), Method::Plain, 20, 1ms},
        {Cone(), Symmetric(Law::Increase, 299), Method::Increase, 20, 1ms},
        {Cone(), Symmetric(Law::Decrease, 5), Method::Decrease, 20, 1ms},
        {Cone(), Symmetric(Law::Increase, 300), Method::Random, 100, 200ms},
        {Cone(), Symmetric(Law::None, 300), Method::Random, 100, 200ms},
        {Cone(), Symmetric(Law::Random, 0), Method::Random, 100, 200ms},
        {Cone(), Symmetric(Law::None, 0), Method::Increase, 20, 150ms},
        {Cone(), KeepingPort(), Method::Walk, 1530, 100ms},
        {Symmetric(Law::Increase, 299), Cone(), Method::Plain, 20, 1ms},
        {Symmetric(Law::Decrease, 300), Cone(), Method::Plain, 100, 200ms},
        {Symmetric(Law::Random, 0), Symmetric(Law::Increase, 5), Method::Increase, 100, 200ms},
        {Symmetric(Law::Random, 0), Symmetric(Law::Failure, 0), Method::Increase, 20, 150ms},
        {Symmetric(Law::Random, 0), KeepingPort(), Method::Walk, 1530, 100ms},
        {KeepingPort(), Cone(), Method::Plain, 1530, 100ms},
        {KeepingPort(), Symmetric(Law::Random, 0), Method::Random, 1530, 100ms},
        {KeepingPort(), Symmetric(Law::None, 0), Method::Increase, 20, 150ms},
    };
    PunchSchedule schedule;
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        schedule.Choose(row.own, row.peer, 1);
        EXPECT_EQ(schedule.Method(), row.method);
        EXPECT_EQ(schedule.MaxAttempts(), row.attempts);
        EXPECT_EQ(schedule.Interval(), row.interval);
    }
}

TEST(PunchSchedule, EachMethodAimsItsAttempts)
{
    const NetInfo stepping = Symmetric(Law::Increase, 5);
    const struct {
        NetInfo own;
        NetInfo peer;
        std::size_t pair;
        int attempt;
        const char* targets;
    } cases[] = {
        {Cone(), Cone(), 0, 9, "host0 5.6.127.8:4000"},
        {Cone(), Cone(), 1, 9, "host1 5.6.253.9:5000"},
        {Cone(), stepping, 0, 3, "host0 5.6.127.8:4014 host0 5.6.127.8:4016 host0 5.6.127.8:4015"},
        {stepping, stepping, 1, 20, "host1 5.6.253.9:5100"},
        {stepping, Symmetric(Law::None, 7), 0, 2, "host0 5.6.127.8:4064"},
        {stepping, Symmetric(Law::Decrease, 11), 0, 2, "host0 5.6.127.8:3978"},
        {stepping, Symmetric(Law::Increase, 1, 65535), 0, 1, "host0 5.6.127.8:1"},
        {stepping, Symmetric(Law::Decrease, 5, 5), 0, 2, "host0 5.6.127.8:65530"},
        {Cone(), Symmetric(Law::Decrease, 5, 5), 0, 1, "host0 5.6.127.8:65534 host0 5.6.127.8:0 host0 5.6.127.8:65535"},
        {Cone(), KeepingPort(), 0, 5, "host0 5.6.127.8:4000"},
        {Cone(), KeepingPort(), 0, 6, "host0 5.6.120.254:4000"},
        {Cone(), KeepingPort(), 0, 254, "host0 5.6.120.6:4000"},
        {Cone(), KeepingPort(), 0, 255, "host0 5.6.121.254:4000"},
        {Cone(), KeepingPort(), 0, 509, "host0 5.6.121.0:4000"},
        {Cone(), KeepingPort(), 0, 1530, "host0 5.6.126.254:4000"},
        {Cone(), KeepingPort(), 1, 7, "host1 5.6.0.253:5000"},
    };
    for (const auto& row : cases) {
        PunchSchedule schedule;
        schedule.Choose(row.own, row.peer, 1);
        for (int attempt = 1; attempt < row.attempt; ++attempt)
            schedule.NextTargets(row.pair, attempt);
        EXPECT_EQ(Text(schedule.NextTargets(row.pair, row.attempt)), row.targets) << "row " << &row - cases;
    }
}

TEST(PunchSchedule, TheRandomMethodGuessesDistinctPortsAndSkipsTheOneJustTried)
{
    PunchSchedule schedule;
    const auto guesses = [&](std::uint32_t seed, std::uint16_t namedPort) {
        schedule.Choose(Cone(), Symmetric(Law::Random, 0, namedPort), seed);
        std::vector<std::uint16_t> ports;
        for (int attempt = 1; attempt <= schedule.MaxAttempts(); ++attempt)
            ports.push_back(schedule.NextTargets(0, attempt).at(1).address.port);
        return ports;
    };

    const auto first = guesses(1, 1000);
    const std::set<std::uint16_t> distinct(first.begin(), first.end());
    EXPECT_EQ(distinct.size(), 100u);
    EXPECT_GE(*distinct.begin(), 1025);
    EXPECT_GT(*distinct.rbegin() - *distinct.begin(), 50000);
    EXPECT_NE(guesses(2, 1000), first);

    const auto again = guesses(1, first[0]);
    EXPECT_EQ(distinct.count(again[0]), 0u);
    EXPECT_TRUE(std::equal(again.begin() + 1, again.end(), first.begin() + 1));
}

} // namespace
