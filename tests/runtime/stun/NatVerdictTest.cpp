#include "runtime/stun/NatVerdict.h"

#include <gtest/gtest.h>

namespace {

using Type = NatTypeCode;
using Law = PortChangeLaw;

enum Trait { kPublicHost = 1, kOtherPort = 2, kOtherIp = 4, kNoTestII = 8, kHairpin = 16 };

TEST(NatVerdict, AnswersNameTheNatEarlyOrAtTheDeadline)
{
    const struct {
        int traits;
        /// Test ids in the order of their answers.
        std::vector<int> answers;
        /// Whether the last answer settles it.
        bool early;
        Type type;
    } cases[] = {
        {0, {}, false, Type::Blocked},
        {0, {3}, false, Type::Blocked},
        {kPublicHost, {1, 2}, true, Type::Open},
        {kPublicHost, {1, 3}, true, Type::Open},
        {kPublicHost, {1, 10}, false, Type::Firewall},
        {kPublicHost | kOtherPort, {1, 10}, false, Type::Firewall},
        {kPublicHost | kNoTestII, {1}, false, Type::Open},
        {0, {1, 3, 2}, true, Type::FullCone},
        {0, {1, 3, 10}, false, Type::Restricted},
        {0, {1, 3}, false, Type::Restricted},
        {0, {1, 10}, false, Type::PortRestricted},
        {kOtherPort, {1, 10}, true, Type::Symmetric},
        {kOtherIp, {1, 3, 10}, true, Type::Symmetric},
        {kOtherPort, {1}, false, Type::Unknown},
        // While the hairpin test is out, nothing is settled early.
        {kHairpin | kPublicHost, {1, 2}, false, Type::Open},
        {kHairpin | kOtherPort, {1, 10, 2}, false, Type::FullCone},
        {kHairpin | kOtherPort, {1, 10}, false, Type::Symmetric},
        {kHairpin | kPublicHost, {1, 2, 11}, true, Type::Open},
        {kHairpin | kPublicHost | kNoTestII, {1, 11}, true, Type::Open},
        {kHairpin | kPublicHost, {1, 3, 11}, false, Type::Firewall},
        {kHairpin | kOtherPort, {1, 10, 2, 11}, true, Type::FullCone},
        {kHairpin | kOtherPort, {1, 10, 11}, true, Type::Symmetric},
        {kHairpin | kOtherPort, {1, 11, 10}, true, Type::Symmetric},
        {kHairpin, {1, 10, 11}, false, Type::PortRestricted},
        // An answer that overtakes the first waits for it, and counts when it comes or is lost with it.
        {kPublicHost, {2, 1}, true, Type::Open},
        {kPublicHost, {3, 1}, true, Type::Open},
        {kPublicHost, {3, 2, 1}, true, Type::Open},
        {kPublicHost, {2}, false, Type::Blocked},
        {0, {2, 1}, true, Type::FullCone},
        {0, {3, 2, 1}, true, Type::FullCone},
        {0, {3, 1}, false, Type::Restricted},
        {kHairpin | kPublicHost, {2, 1, 11}, true, Type::Open},
    };
    for (const auto& [traits, answers, early, type] : cases) {
        SCOPED_TRACE(testing::Message() << "traits " << traits << ", answers " << testing::PrintToString(answers));
        NatEvidence evidence;
        evidence.changeIpEnabled = !(traits & kNoTestII);
        evidence.hairpinEnabled = traits & kHairpin;
        evidence.mappedAddr1 = {1, 1000};
        evidence.mappedAddr2 = {traits & kOtherIp ? 2u : 1u, static_cast<std::uint16_t>(1000 + (traits & kOtherPort))};

        std::optional<Type> verdict;
        for (const int answer : answers) {
            EXPECT_FALSE(verdict) << "settled before " << answer;
            // As in a detection, the first answer tells whether the host has a public address.
            if (answer == 1)
                evidence.notNated = traits & kPublicHost;
            evidence.answered.insert(static_cast<StunTest>(answer));
            verdict = EarlyNatVerdict(evidence, static_cast<StunTest>(answer));
        }
        EXPECT_EQ(verdict.has_value(), early);
        EXPECT_EQ(verdict.value_or(FinalNatVerdict(evidence)), type);
    }
}

TEST(NatVerdict, FourPortsGiveTheLaw)
{
    const struct {
        std::array<std::uint16_t, 4> ports;
        Law law;
        int value;
    } cases[] = {
        {{1000, 1001, 1002, 1003}, Law::Increase, 1},    {{1000, 1032, 1065, 1096}, Law::Increase, 32},
        {{1000, 1002, 1003, 1004}, Law::Increase, 32},   {{1000, 1029, 1063, 1127}, Law::Increase, 32},
        {{1000, 1028, 1060, 1092}, Law::Increase, 28},

        {{1000, 1035, 1068, 1101}, Law::Increase, 33},   {{1000, 1010, 1013, 1050}, Law::Increase, 3},
        {{1000, 1033, 1066, 1002}, Law::Increase, 32},   {{1000, 1033, 1066, 1065}, Law::Increase, 1},
        {{65530, 65535, 1024, 1029}, Law::Increase, 5},  {{2000, 1993, 1986, 1979}, Law::Decrease, -7},
        {{2000, 1990, 1979, 1970}, Law::Decrease, -11},  {{2000, 1968, 1935, 1904}, Law::Decrease, -32},
        {{2000, 1990, 2490, 2480}, Law::Decrease, -500}, {{1000, 1005, 1000, 1000}, Law::Random, 0},
        {{1000, 1000, 1000, 1000}, Law::Random, 0},
    };
    for (const auto& [ports, law, value] : cases) {
        SCOPED_TRACE(testing::PrintToString(ports));
        const PortChange change = JudgePortChange(ports);
        EXPECT_EQ(change.law, law);
        EXPECT_EQ(change.value, value);
    }
}

} // namespace
