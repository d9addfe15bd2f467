#include "runtime/stun/NatVerdict.h"

#include <algorithm>
#include <cstdlib>

namespace {

/// NATs that hand out ports in blocks step by about this much.
constexpr int kPortBlock = 32;

bool MappingDependsOnDestination(const NatEvidence& evidence)
{
    return evidence.Has(StunTest::ChangedAddress) && evidence.mappedAddr1 != evidence.mappedAddr2;
}

/// For a host with a public address: nothing was seen to filter what comes in.
bool NothingFiltered(const NatEvidence& evidence)
{
    return evidence.Has(StunTest::ChangeIp) || !evidence.changeIpEnabled;
}

std::optional<NatTypeCode> VerdictIf(bool settled, NatTypeCode type)
{
    return settled ? std::optional(type) : std::nullopt;
}

/// What the answers to the change tests settle, whichever of them came first.
std::optional<NatTypeCode> ChangeTestsVerdict(const NatEvidence& evidence)
{
    if (evidence.Has(StunTest::ChangeIp))
        return evidence.notNated ? NatTypeCode::Open : NatTypeCode::FullCone;
    return VerdictIf(evidence.notNated && evidence.Has(StunTest::ChangePort), NatTypeCode::Open);
}

/// The remainder keeps the sign of the step, so a step against the trend is near a block only when it is a multiple.
bool IsNearBlock(int step)
{
    const int remainder = step % kPortBlock;
    return (remainder >= 0 && remainder <= 2) || remainder >= kPortBlock - 3;
}

} // namespace

std::optional<NatTypeCode> EarlyNatVerdict(const NatEvidence& evidence, StunTest justAnswered)
{
    // Only the first answer tells whether this host has a public address, and the others are weighed against it. An
    // answer that overtakes it is kept, and weighed when it comes.
    if (!evidence.Has(StunTest::Binding) || (evidence.hairpinEnabled && !evidence.Has(StunTest::Hairpin)))
        return std::nullopt;

    switch (justAnswered) {
    case StunTest::Binding:
    case StunTest::ChangeIp:
    case StunTest::ChangePort:
        return ChangeTestsVerdict(evidence);
    case StunTest::ChangedAddress:
        return VerdictIf(!evidence.notNated && MappingDependsOnDestination(evidence), NatTypeCode::Symmetric);
    case StunTest::Hairpin:
        if (evidence.notNated)
            return VerdictIf(NothingFiltered(evidence), NatTypeCode::Open);
        if (evidence.Has(StunTest::ChangeIp))
            return NatTypeCode::FullCone;
        return VerdictIf(MappingDependsOnDestination(evidence), NatTypeCode::Symmetric);
    }
    return std::nullopt;
}

NatTypeCode FinalNatVerdict(const NatEvidence& evidence)
{
    if (!evidence.Has(StunTest::Binding))
        return NatTypeCode::Blocked;
    if (evidence.notNated)
        return NothingFiltered(evidence) ? NatTypeCode::Open : NatTypeCode::Firewall;
    if (evidence.Has(StunTest::ChangeIp))
        return NatTypeCode::FullCone;
    if (MappingDependsOnDestination(evidence))
        return NatTypeCode::Symmetric;
    if (evidence.Has(StunTest::ChangePort))
        return NatTypeCode::Restricted;
    return evidence.Has(StunTest::ChangedAddress) ? NatTypeCode::PortRestricted : NatTypeCode::Unknown;
}

PortChange JudgePortChange(const std::array<std::uint16_t, 4>& ports)
{
    const std::array<int, 3> steps{ports[1] - ports[0], ports[2] - ports[1], ports[3] - ports[2]};
    const auto mostGo = [&](int sign) {
        return std::count_if(steps.begin(), steps.end(), [sign](int step) { return step * sign > 0; }) >= 2;
    };
    const bool increases = mostGo(1);
    if (!increases && !mostGo(-1))
        return {PortChangeLaw::Random, 0};

    const PortChangeLaw law = increases ? PortChangeLaw::Increase : PortChangeLaw::Decrease;
    const int sign = increases ? 1 : -1;
    if (steps[0] == steps[1] && steps[1] == steps[2])
        return {law, steps[0]};
    if (std::all_of(steps.begin(), steps.end(), [sign](int step) { return IsNearBlock(step * sign); }))
        return {law, sign * kPortBlock};
    const auto [smallest, largest] = std::minmax({std::abs(steps[0]), std::abs(steps[1]), std::abs(steps[2])});
    return {law, increases ? smallest : -largest};
}
