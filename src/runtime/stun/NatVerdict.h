// The rules that name a NAT and its port-change law from the answers that came back. No input or output; any thread.
#pragma once

#include "runtime/stun/NatType.h"
#include "runtime/stun/StunRequests.h"

#include <array>
#include <set>

/// What one detection asked and has learnt so far.
struct NatEvidence {
    bool changeIpEnabled = true;
    bool hairpinEnabled = false;
    std::set<StunTest> answered;
    /// The first public address is an address of this host.
    bool notNated = false;
    /// The answers to the Binding and ChangedAddress tests.
    StunAddrV4 mappedAddr1;
    StunAddrV4 mappedAddr2;

    bool Has(StunTest test) const { return answered.count(test) > 0; }
};

/// The verdict, if the answer that has just been added settles it before the waiting time is over. Nothing is settled
/// before the Binding test is answered; answers that came earlier count from then on.
std::optional<NatTypeCode> EarlyNatVerdict(const NatEvidence& evidence, StunTest justAnswered);

/// The verdict once no more answers are waited for.
NatTypeCode FinalNatVerdict(const NatEvidence& evidence);

struct PortChange {
    PortChangeLaw law;
    /// 0 for the random law.
    int value;
};

/// The law behind four public ports, in the order in which a symmetric NAT handed them out.
PortChange JudgePortChange(const std::array<std::uint16_t, 4>& ports);
