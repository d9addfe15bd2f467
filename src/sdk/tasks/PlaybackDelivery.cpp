// The thread of a playback or download task.

#include "sdk/tasks/VantriProPlaybackTask.h"

namespace netaccess_p2pquorvasdk {

namespace {

/// A stream that has been silent this long, and was not asked for within that time, is asked for again.
constexpr std::int64_t kRefreshMs = 30000;

// The file end comes through the gateway and can overtake frames on the media link, so it waits until the link has been
// quiet for a while: briefly when the frames have come within kNearEndMs of the file's end, else long enough for lost
// packets to be repeated.
constexpr std::int64_t kQuietAtEndMs = 500;
constexpr std::int64_t kQuietBeforeEndMs = 2000;
constexpr std::uint64_t kNearEndMs = 200;

/// Enough for "ClientCore" to go round its sockets.
constexpr std::chrono::milliseconds kLoopPass{10};

/// The time that a device gets to close one file before it is asked for the next.
constexpr std::chrono::milliseconds kBetweenRecords{200};
constexpr Patience kNextRecordPatience{4000};

} // namespace

void VantriProPlaybackTask::RunOnce()
{
    TaskLock lock(m_mutex);
    if (m_bStop) {
        SetExit();
        return;
    }
    if (const std::int64_t due = NextWorkTime(); MonotonicMs() < due) {
        m_bChanged = false;
        m_changed.WaitUntil(lock, due, [this] { return m_bStop || m_bChanged; });
    } else if (!m_queue.empty()) {
        DeliverFrame(lock);
    } else if (m_bFileEndPending) {
        lock.unlock();
        if (ConfirmFileEnd())
            FinishFile();
    } else {
        const std::uint32_t from = m_pacer.NextWindowSeconds();
        m_nLastRequest = MonotonicMs();
        m_pacer.ExpectNextWindow();
        lock.unlock();
        RefreshPlayback(from);
    }
}

std::int64_t VantriProPlaybackTask::NextWorkTime()
{
    if (!m_queue.empty())
        return DueTime(m_queue.front().record);
    if (m_bFileEndPending)
        return QuietTime();
    if (m_bNextRecord)
        return Condition::kNoDeadline;
    return std::max(m_nLastHeard, m_nLastRequest) + kRefreshMs + 1;
}

std::int64_t VantriProPlaybackTask::QuietTime() const
{
    std::uint64_t endSeconds = m_request.range.nEndTime;
    if (!m_request.records.empty())
        endSeconds = std::min<std::uint64_t>(endSeconds, m_request.records[m_nCurRecord].nEndTime);
    const std::uint64_t endMs = endSeconds * 1000;
    const std::uint64_t lastMs = m_pacer.LastTimeStamp();
    const bool atEnd = lastMs + kNearEndMs >= endMs && lastMs <= endMs + kNearEndMs;
    return m_nLastHeard + (atEnd ? kQuietAtEndMs : kQuietBeforeEndMs);
}

void VantriProPlaybackTask::DeliverFrame(TaskLock& lock)
{
    QueuedFrame frame = std::move(m_queue.front());
    m_queue.pop_front();
    const std::int64_t now = MonotonicMs();
    m_pacer.NoteDelivered(frame.record, now);

    // A stream that was held up for long, as by a pause, may have ended meanwhile. It is asked for again at the next
    // window, unless the queue reaches into that one and the host would get frames twice.
    const std::uint32_t nextWindow = m_pacer.NextWindowSeconds();
    bool refresh = false;
    if (IsTimeForNextWindow()) {
        m_pacer.AdvanceWindow();
        const std::uint64_t receivedMs = (m_queue.empty() ? frame : m_queue.back()).record.nTimeMs;
        if (receivedMs / 1000 < nextWindow) {
            refresh = now - m_nLastRequest > kRefreshMs && !m_bFileEndPending && !m_bNextRecord;
            m_nLastRequest = now;
        }
    }

    StampForHost(frame.record);
    frame.record.pData = frame.data.data();
    lock.unlock();
    CallHost(m_stParam.pfnData, &frame.record, m_stParam.pUser);
    if (refresh)
        RefreshPlayback(nextWindow);
}

bool VantriProPlaybackTask::ConfirmFileEnd()
{
    // The link also seems quiet while a slow callback holds "ClientCore" up. Judge only once it has caught up.
    m_sender.Core().RunOnCore([] {});
    SleepFor(kLoopPass);
    const auto confirm = [this] {
        const TaskLock lock(m_mutex);
        if (!m_bFileEndPending || !m_queue.empty() || m_bHeld || MonotonicMs() < QuietTime())
            return -1;
        m_bFileEndPending = false;
        m_bNextRecord = true;
        return 0;
    };
    return RunUnlessCancelled(confirm) == 0;
}

void VantriProPlaybackTask::FinishFile()
{
    if (!m_stParam.pfnStatus)
        return;
    ReportStatus(kStatusFileEnd);
    PlayNextRecord();
}

/// The core refuses the command while the stream still exists.
void VantriProPlaybackTask::RefreshPlayback(std::uint32_t fromSeconds)
{
    TaskLock lock(m_mutex);
    const RecordRange range = m_request.records.empty()
                                  ? RecordRange{m_request.range.nFileType, fromSeconds, m_request.range.nEndTime}
                                  : RangeOf(m_nCurRecord, fromSeconds);
    lock.unlock();
    Deliver(kTryOnce, [&] {
        if (Send(Commands::PlayRecord(m_stParam, range)) != 0)
            return -1;
        m_bStreamOpen = true;
        return 0;
    });
}

void VantriProPlaybackTask::PlayNextRecord()
{
    RecordRange range;
    const auto leaveRecord = [&] {
        TaskLock lock(m_mutex);
        // A seek, perhaps from the status callback, has the last word.
        if (!m_bNextRecord || m_nCurRecord + 1 >= m_request.records.size())
            return -1;
        ++m_nCurRecord;
        range = RangeOf(m_nCurRecord, m_request.records[m_nCurRecord].nStartTime);
        lock.unlock();
        SendStop();
        return 0;
    };
    if (RunUnlessCancelled(leaveRecord) != 0)
        return;
    SleepFor(kBetweenRecords);
    if (Deliver(kNextRecordPatience, [&] { return OpenStream(range); }) == 0)
        return;

    // Leave the record to the refresh of a silent stream.
    const TaskLock lock(m_mutex);
    m_pacer.StartAt(range.nStartTime);
    m_bNextRecord = false;
    m_nLastRequest = MonotonicMs();
}

} // namespace netaccess_p2pquorvasdk
