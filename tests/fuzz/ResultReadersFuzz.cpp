// Result and event texts, in which a device has a say, into the records that the host gets.
// Dictionary: Json.dict

#include "Fuzz.h"
#include "sdk/HostRecords.h"
#include "sdk/LocalPushMessage.h"

using namespace netaccess_p2pquorvasdk;

namespace {

// Taking the fields as array references keeps each one's size, so fields of different lengths fit
// in one call. A text as long as its array would leave no room for the NUL, hence the strict
// comparison.
template <std::size_t... Sizes>
void RequireTerminated(const char (&... fields)[Sizes])
{
    Require(((TextOf(fields).size() < Sizes) && ...));
}

} // namespace

std::vector<std::string> FuzzSeeds()
{
    // The numbers sit at the edges of their types: the code is the lowest 64-bit integer and the
    // first ST the highest unsigned one. In the third seed the starts are 2147483648, 1700000000
    // and 4294967295 seconds, given in milliseconds: out of order, the first just past a signed
    // 32-bit range and the last at the end of the unsigned one.
    return {
        R"({"type":"live_playing_percent","device_id":"D","channel_id":1,"code":-9223372036854775808,"percent":3e1})",
        R"({"type":"record_search","data":[{"file_type":1,"ST":18446744073709551615,"ET":2.5,"TT":true},{"ST":1}]})",
        R"({"type":"record_search","data":[{"ST":2147483648000},{"ST":1700000000000},{"ST":4294967295000}]})",
        R"({"devices":[{"SerialNum":"S","dev_local_ip":"1","dev_local_port":1,"DevChannelNum":1,"DEVICE_TYPE":"p1",)"
        R"("DevOnlineSta":true}]})",
        R"({"type":"get_param","channel_name":"\u00e9","motswitch":0,"motDetOn":true,"tfCardAvlCap":1e38,)"
        R"("tfCardTotalCap":2,"enable":{"now_code_type":1,"isopen":true,"exist_code_type":["H264","H265"]},)"
        R"("stream":[{"now_resolution":1,"frame_rate":{"totle_rate":1,"now_rate":1},"resolution":["a"]}]})",
        R"({"type":"get_param","devType":"NVR","diskinfo":[{"DiskPort":1,"DiskTotalCap":2,"DiskAvlCap":3}]})",
    };
}

void FuzzOne(std::string_view input)
{
    // A refused text is no finding; the checks below bind only what the reader accepts.
    const auto message = ParseLocalPushMessage(input);
    if (!message)
        return;

    const __tagChannelInfo& channel = message->stChannelInfo;
    const __tagDeviceInfo& device = message->stDeviceInfo;
    Require(channel.nStreamNum >= 0 && channel.nStreamNum <= 3 && device.nDiskNum >= 0 && device.nDiskNum <= 10);
    RequireTerminated(channel.szDeviceId, channel.szChannelName, channel.szTfCard, device.szDeviceId, device.szDevType);
    // This walks the whole array, not just the first nStreamNum entries, so entries that the text
    // never filled must be terminated as well.
    for (const P2PStreamInfo& stream : channel.stStream) {
        for (const auto& name : stream.szResolution)
            RequireTerminated(name);
    }
    for (const P2PLocalDevice& found : message->devices)
        RequireTerminated(found.szSerialNum, found.szLocalIp, found.szDeviceType);
    // The host reads the start as unsigned seconds, which go on ascending past 2038.
    for (std::size_t i = 1; i < message->records.size(); ++i)
        Require(message->records[i - 1].nStartTime < message->records[i].nStartTime);
}
