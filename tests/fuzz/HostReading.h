// What the host reads from an event text, compared whole: two texts that read alike tell the host the same. The fuzz
// targets run on one thread each.
#pragma once

#include "sdk/LocalPushMessage.h"

#include <cstring>
#include <vector>

namespace host_reading {

template <class T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

} // namespace host_reading

/// Every member that the host's reader fills, the host's records byte for byte.
inline bool ReadsAlike(const netaccess_p2pquorvasdk::LocalPushMessage& a,
                       const netaccess_p2pquorvasdk::LocalPushMessage& b)
{
    using host_reading::SameBytes;
    return a.nKind == b.nKind && a.nCode == b.nCode && a.strDeviceId == b.strDeviceId && a.nChannel == b.nChannel &&
           a.nPercent == b.nPercent && SameBytes(a.records, b.records) && SameBytes(a.devices, b.devices) &&
           std::memcmp(&a.stChannelInfo, &b.stChannelInfo, sizeof a.stChannelInfo) == 0 &&
           std::memcmp(&a.stDeviceInfo, &b.stDeviceInfo, sizeof a.stDeviceInfo) == 0;
}
