#include "lab/NatLab.h"
#include "runtime/stun/StunNatType.h"

#include <gtest/gtest.h>

namespace {

class RealNat : public testing::TestWithParam<NatKind> {};

TEST_P(RealNat, TheDetectorNamesIt)
{
    const NatKind& kind = GetParam();
    Internet internet;
    const Premises host(internet, Premises::Side::Host, kind);
    const NetworkSpace::Visit visit(host.machine);

    Inbox<NatDescription> reports;
    const auto onResult = [](StunNatType*, const NatDescription& nat, const char*, void* inbox) {
        static_cast<Inbox<NatDescription>*>(inbox)->Push(nat);
    };
    const GroundMsPtr ground(GroundMsInit("Stun"));
    const StunNatTypePtr detector(StunNatTypeCreate(ground.get()));
    ASSERT_EQ(StunNatTypeStart(detector.get(), {kStunServer, true, false, {}}, onResult, &reports), 0);
    const auto reported = [&] {
        internet.AwaitStunServer();
        GroundMsRun(ground.get(), [] {});
        return reports.Size() > 0;
    };
    ASSERT_TRUE(kind.natType == peers::kNatBlocked ? SkipUntil(reported, 6h, 100s) : SkipUntil(reported, 10s, 300ms));

    const NatDescription nat = reports.Take().value();
    EXPECT_EQ(static_cast<std::uint32_t>(nat.type), kind.natType);
    if (kind.step != 0) {
        EXPECT_EQ(nat.law, PortChangeLaw::Increase);
        EXPECT_EQ(nat.portChangeValue, kind.step);
    }
}

INSTANTIATE_TEST_SUITE_P(Lab, RealNat,
                         testing::Values(kOpen, kFirewall, kBlocked, kFullCone, kRestricted, kPortRestricted,
                                         kRandomPorts, Stepping(5), Stepping(32)),
                         [](const auto& test) {
                             return test.param.name + (test.param.step ? std::to_string(test.param.step) : "");
                         });

} // namespace
