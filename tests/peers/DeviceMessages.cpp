/*
 * Ties each message number to the form of its payload, in both directions. ReadPayload sends an
 * incoming message down one of three ways by its number, record layout, compact JSON or fixed
 * size, and only the first fills in the record that handlers read later. The answer functions keep
 * no state: they pack fields or fixed-size entries into a string for the caller to send.
 */
#include "peers/DeviceMessages.h"

#include "runtime/Bytes.h"
#include "signalling/Json.h"

namespace peers {
namespace {

constexpr std::size_t kNetInfoSize = 40;

/// The messages whose payload is a record, with its layout as Record::ParseNested takes it.
const std::map<std::uint32_t, std::string_view> kLayouts{
    {kBuildSession, "-utttttuuu-U"},
    {kDestroySession, "-u"},
    {kJoinRelay, "-uUUUU"},
    {kStreamInfo, "-u"},
    {kPlayLive, "-u---bU"},
    {kPlayAudio, "-U"},
    {kStopLive, "-ub"},
    {kStopAudio, "-u"},
    {kOpenTalk, "-uUUUU"},
    {kCloseTalk, "-u"},
    {kSearchRecords, "-uulluuU"},
    {kPlayRecord, "-uulluUu"},
    {kContinueRecord, "-UUU"},
    {kDownloadRecord, "-uulluUu"},
    {kStopDownload, "-uu"},
    {kStopRecord, "-uu"},
    {kPtz, "-uu"},
    {kUpdate, "-uT"},
    {kChangeSpeed, "-uu"},
    {kPauseRecord, "-uUU"},
    {kResumeRecord, "-uUU"},
    {kFaceMode, "-uu"},
    {kOpenRecorderTalk, "-uUUUU"},
    {kCloseRecorderTalk, "-u"},
};

void CheckJson(const DeviceMessage& message)
{
    rapidjson::Document document;
    Require(ParseJson(message.payload, document) && document.IsObject(), "the payload is no JSON object");
    // Writing the parsed document out again and comparing bytes catches what a parser forgives:
    // {"a": 1} parses, but its space makes it differ from the rewritten {"a":1}.
    Require(message.payload == JsonPayload(WriteJson(document)), "the payload is not compact JSON with one NUL");
}

} // namespace

bool CarriesJson(std::uint32_t number)
{
    // Between the menu numbers only even ones are requests, as an answer is its request plus one:
    // 0x2092 passes, 0x2093 does not.
    return number == kGetParam || number == kSetParam ||
           (number >= kGetMainMenu && number <= kGetThirdParam && number % 2 == 0);
}

void ReadPayload(DeviceMessage& message)
{
    if (const auto layout = kLayouts.find(message.number); layout != kLayouts.end())
        message.record = Record::ParseNested(message.payload, layout->second);
    else if (CarriesJson(message.number))
        CheckJson(message);
    else if (message.number == kNatInfo || message.number == kPunchAgain)
        Require(message.payload.size() == kNetInfoSize, "a NAT description is not 40 bytes long");
    else
        Require(message.number == kUploadFaces && message.payload.empty(), "unknown number, or a payload too many");
}

std::string GenericAnswer(std::int32_t result)
{
    return Record().Int(1, 77).Int(2, result).Nested();
}

std::string BuildAnswer(std::int32_t result)
{
    return Record().Int(1, result).Text(2, "device").Int(3, 77).Text(4, "2.4.0").Nested();
}

std::string StreamInfoAnswer(int channel, int streamMask)
{
    return Record().Int(1, channel).Int(2, streamMask).Nested();
}

std::string LiveAnswer(const std::vector<LiveAnswerEntry>& entries)
{
    // An entry takes 10 bytes: 2 + 2 + 1 + 3 filler + 1 + 1 filler. The filler is not zero, so a
    // reader that takes it for data shows up.
    ByteWriter out;
    for (const LiveAnswerEntry& entry : entries) {
        out.Little<std::int16_t>(entry.channel).Little<std::int16_t>(entry.result);
        out.Little<std::uint8_t>(entry.streamMask).Append("\xEE\xEE\xEE");
        out.Little<std::uint8_t>(entry.highPpd).Append("\xEE");
    }
    return Record().Int(1, static_cast<std::int64_t>(entries.size())).Bytes(2, out.Bytes()).Nested();
}

std::string SearchPage(std::size_t total, const std::vector<Recording>& page)
{
    // An entry takes 53 bytes: 4 + 8 + 8 + 4 + 29 filler. The duration has 32 bits, which hold
    // about 49 days of milliseconds. Field 3 counts the matches of the whole search, field 4 those
    // of this page.
    ByteWriter out;
    for (const Recording& recording : page) {
        out.Little<std::int32_t>(recording.fileType).Little<std::int64_t>(recording.startMs);
        out.Little<std::int64_t>(recording.endMs).Little<std::uint32_t>(recording.endMs - recording.startMs);
        out.Append(std::string(29, '\xEE'));
    }
    Record record;
    record.Int(1, 77).Int(2, 78).Int(3, static_cast<std::int64_t>(total));
    return record.Int(4, static_cast<std::int64_t>(page.size())).Bytes(5, out.Bytes()).Nested();
}

std::string RelayAnswer(std::int32_t result)
{
    return Record().Int(1, 77).Int(6, result).Nested();
}

std::string RelayProgress(std::int32_t result)
{
    // Unlike the other results, this one is four bare bytes and no record.
    return ByteWriter().Little<std::int32_t>(result).Take();
}

std::string FileEnd(int channel, bool download)
{
    Record record;
    // Field 2 is left out at the end of a playback, not written as 0.
    if (download)
        record.Int(2, 1);
    return record.Int(1, channel).Nested();
}

std::string UpnpMapping(std::uint32_t ip, std::uint16_t port)
{
    return Record().Int(1, 1).Int(2, ip).Int(3, port).Nested();
}

std::string JsonPayload(std::string_view json)
{
    // The NUL counts towards the size, so {} becomes three bytes.
    return std::string(json) + '\0';
}

} // namespace peers
