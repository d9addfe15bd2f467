// A result or event text of the client core, read into the records that the host gets. Any thread.
#pragma once

#include <P2PQuorvaSdk/VantriProAccess.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace netaccess_p2pquorvasdk {

enum class LocalPushMessageKind {
    Other = 0,
    Login = 1,
    SessionStatus = 2,
    StreamInfo = 3,
    LivePlayingPercent = 4,
    RecordSearch = 5,
    RecordPlayingPercent = 6,
    FileEnd = 7,
    Devices = 8,
    ChannelParam = 9,
    DeviceInfo = 10,
    IntercomStatus = 11,
    PauseRecord = 12,
    ResumeRecord = 13,
};

/// What the text lacks, or holds with a type or size that does not fit, stays zero.
struct LocalPushMessage {
    LocalPushMessageKind nKind = LocalPushMessageKind::Other;
    int nCode = 0;
    /// In full, unlike the copies in the host's records.
    std::string strDeviceId;
    std::optional<int> nChannel;
    int nPercent = 0;

    // Each of these is filled for one kind only.
    std::vector<P2PRecordItem> records;
    std::vector<P2PLocalDevice> devices;
    __tagChannelInfo stChannelInfo{};
    __tagDeviceInfo stDeviceInfo{};

    /// Whether this is progress at which the device has accepted a stream.
    bool SaysStreamAccepted() const { return nCode == 0 && nPercent >= 30; }
};

/// Reads the text up to its first NUL. Gives nothing when that is not a JSON object or array, or is nested too deeply.
/// Of members with one name the last counts, which is how the core's own members outrank a device's.
std::optional<LocalPushMessage> ParseLocalPushMessage(std::string_view text);

} // namespace netaccess_p2pquorvasdk
