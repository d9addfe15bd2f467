// The search for a channel's recordings, which the device answers page by page.
#include "runtime/Bytes.h"
#include "session/Command.h"
#include "session/VantriProSession.h"

namespace {

constexpr std::chrono::seconds kSearchTimeout{25};

constexpr SdkResultCode kRecordSearchFailed = 425;
constexpr SdkResultCode kRecordSearchTimeout = 426;

constexpr std::size_t kRecordSize = 53;

/// More than two months of one-minute recordings. A search that gathers more fails.
constexpr std::size_t kMaxRecords = 100'000;

rapidjson::Value RecordToJson(std::string_view bytes, rapidjson::Document::AllocatorType& allocator)
{
    ByteReader reader(bytes);
    rapidjson::Value record(rapidjson::kObjectType);
    record.AddMember("file_type", reader.Little<std::int32_t>(), allocator);
    record.AddMember("ST", reader.Little<std::int64_t>(), allocator);
    record.AddMember("ET", reader.Little<std::int64_t>(), allocator);
    record.AddMember("TT", reader.Little<std::uint32_t>(), allocator);
    return record;
}

} // namespace

class VantriProSession::RecordSearchCallback final : public DeviceRequest {
public:
    RecordSearchCallback(VantriProSession& session, MissionKey mission, const R2038& search)
        : DeviceRequest(session, mission), m_search(search)
    {
    }

private:
    Verdict OnAnswer(const DeviceAnswer& answer) override
    {
        if (answer.timedOut)
            return Finish(kRecordSearchTimeout);
        if (!answer.Is(DeviceMsg::RecordSearchPage))
            return Finish(kRecordSearchFailed);
        if (answer.payload.empty())
            return Finish(kSuccess);
        const auto page = answer.Read<R2039>();
        if (!page || !Gather(*page))
            return Finish(kRecordSearchFailed);
        return m_records.Size() == page->total ? Finish(kSuccess) : KeepWaiting();
    }

    bool Gather(const R2039& page)
    {
        if (page.count > page.records.size() / kRecordSize || page.count > kMaxRecords - m_records.Size()) {
            LOG_ERROR("cannot take %u records in %zu bytes after %u", page.count, page.records.size(),
                      m_records.Size());
            return false;
        }
        ByteReader reader(page.records);
        auto& allocator = m_records.GetAllocator();
        for (std::uint32_t i = 0; i < page.count; ++i)
            m_records.PushBack(RecordToJson(reader.Take(kRecordSize), allocator), allocator);
        return true;
    }

    Verdict Finish(SdkResultCode code)
    {
        if (code != kSuccess)
            m_records.SetNull();
        return EndWith(BuildRecordSearchString(DeviceId(), m_search.channel, m_search.streamId, code, m_records),
                       EventSlotFor(m_search.downloadFlag));
    }

    const R2038 m_search;
    rapidjson::Document m_records{rapidjson::kArrayType};
};

int VantriProSession::RecordFileSearch(const Command& cmd)
{
    const auto channel = cmd.Channel();
    if (!channel)
        return REFUSE("no channel id!");
    const auto fileType = cmd.Uint("file_type");
    const auto timeZone = cmd.Int("time_zone");
    const auto startTime = cmd.Uint64("start_time");
    const auto endTime = cmd.Uint64("end_time");
    const auto streamId = cmd.Int("stream_id");
    const auto downloadFlag = cmd.IntOrZero("down_record_file_flag");
    if (!fileType || !timeZone || !startTime || !endTime || !streamId || !downloadFlag)
        return REFUSE("no record file search info!");

    // A pending search holds the key of the stream that it prepares, so the two exclude each other.
    const MissionKey mission = *downloadFlag == 1 ? GetRecordDownMission(*channel) : GetRecordPlayMission(*channel);
    if (IsMissionBusy(mission))
        return REFUSE("record video mission: %d has been exist!", *channel);

    const R2038 search{*channel, *timeZone, *startTime, *endTime, *fileType, *streamId, *downloadFlag};
    return Request(DeviceMsg::RecordSearch, search, std::make_unique<RecordSearchCallback>(*this, mission, search),
                   kSearchTimeout);
}
