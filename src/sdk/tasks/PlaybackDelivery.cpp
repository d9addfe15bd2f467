// The thread of a playback or download task.

#include "sdk/tasks/VantriProPlaybackTask.h"

#include <utility>

namespace netaccess_p2pquorvasdk {

namespace {

/// A stream that has been silent this long, and was not asked for within that time, is asked for again.
constexpr std::int64_t kRefreshMs = 30000;

// The file end comes through the gateway and can overtake frames on the media link, so it waits until the link has been
// quiet for a while: briefly when the frames have come within kNearEndMs of the file's end, else long enough for lost
// packets to be repeated, and longer on a link that has been seen to stall.
constexpr std::int64_t kQuietAtEndMs = 500;
constexpr std::int64_t kQuietBeforeEndMs = 2000;
constexpr std::int64_t kLongestQuietMs = 10000;
constexpr std::uint64_t kNearEndMs = 200;

/// Enough for "ClientCore" to go round its sockets.
constexpr std::chrono::milliseconds kLoopPass{10};

/// The time that a device gets to close one stream before it is asked for the next.
constexpr std::chrono::milliseconds kBetweenStreams{200};
/// Five tries, a second apart. No host call waits for them, so a session being built gets its full time.
constexpr Patience kNextRecordPatience{kConnectLimit, true, 5};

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
    } else if (m_bResumeOwed || (m_queue.Empty() && !m_bFileEndPending)) {
        ReopenStream(lock);
    } else if (!m_queue.Empty()) {
        DeliverFrame(lock);
    } else {
        lock.unlock();
        if (ConfirmFileEnd())
            FinishFile();
    }
}

std::int64_t VantriProPlaybackTask::NextWorkTime()
{
    if (m_bResumeOwed)
        return PlaybackPacer::kNow;
    if (!m_queue.Empty())
        return DueTime(m_queue.Front().record);
    if (m_bFileEndPending)
        return QuietTime();
    return RefreshTime();
}

std::int64_t VantriProPlaybackTask::RefreshTime() const
{
    if (m_bNextRecord || m_pacer.IsPaused())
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
    return m_nLastHeard + (atEnd ? kQuietAtEndMs : std::clamp(2 * m_nLongestWait, kQuietBeforeEndMs, kLongestQuietMs));
}

void VantriProPlaybackTask::DeliverFrame(TaskLock& lock)
{
    FrameQueue::Frame frame = m_queue.Pop();
    const std::int64_t now = MonotonicMs();
    m_pacer.NoteDelivered(frame.record, now);

    // A stream that the host has held up for long may have ended meanwhile. It is asked for again at the next
    // window, unless the queue reaches into that one and the host would get frames twice.
    const std::uint32_t nextWindow = m_pacer.NextWindowSeconds();
    bool refresh = false;
    if (MaySkip() && m_pacer.IsAtWindowEnd()) {
        m_pacer.AdvanceWindow();
        const std::uint64_t receivedMs = (m_queue.Empty() ? frame : m_queue.Back()).record.nTimeMs;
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
        if (!m_bFileEndPending || !m_queue.Empty() || m_bHeld || MonotonicMs() < QuietTime())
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

/// For a stream that has gone quiet, or has ended during a pause.
void VantriProPlaybackTask::ReopenStream(TaskLock& lock)
{
    const bool resumed = std::exchange(m_bResumeOwed, false);
    lock.unlock();

    std::uint32_t from = 0;
    bool stopFirst = false;
    bool unanswered = false;
    const auto leaveStream = [&] {
        TaskLock onCore(m_mutex);
        if (!resumed && MonotonicMs() < RefreshTime())
            return -1;
        m_nLastRequest = MonotonicMs();
        if (MaySkip() && !resumed) {
            from = m_pacer.NextWindowSeconds();
            m_pacer.ExpectNextWindow();
        } else {
            from = m_resumePoint.Rewind();
        }
        onCore.unlock();
        // A request whose stream has brought nothing is given up here, and the stop takes it back before the core
        // could report its time-out.
        unanswered = std::exchange(m_bAwaitingFrames, false);
        // The device may remember the pause, and heartbeats keep a quiet link open for ever.
        stopFirst = resumed || m_bStreamOpen;
        if (stopFirst)
            SendStop();
        return 0;
    };
    if (RunUnlessCancelled(leaveStream) != 0)
        return;
    // Once in each round, as for a live stream: when the request before has brought nothing, or this one cannot go out.
    if (unanswered)
        ReportLost();
    if (stopFirst && !SleepFor(kBetweenStreams))
        return;
    if (!RefreshPlayback(from) && !unanswered)
        ReportLost();
}

/// A stream that comes back after it was reported lost is told again.
void VantriProPlaybackTask::ReportLost()
{
    const auto expectStart = [this] {
        m_bWaitFirst = true;
        return 0;
    };
    if (RunUnlessCancelled(expectStart) == 0)
        ReportStatus(kStatusStreamLost);
}

/// The core refuses the command while the stream still exists.
bool VantriProPlaybackTask::RefreshPlayback(std::uint32_t fromSeconds)
{
    TaskLock lock(m_mutex);
    const RecordRange range = m_request.records.empty()
                                  ? RecordRange{m_request.range.nFileType, fromSeconds, m_request.range.nEndTime}
                                  : RangeOf(m_nCurRecord, fromSeconds);
    lock.unlock();
    return Deliver(kTryOnce, [&] {
               if (Send(Commands::PlayRecord(m_stParam, range)) != 0)
                   return -1;
               m_bStreamOpen = m_bAwaitingFrames = true;
               m_bFramesLost = false;
               return 0;
           }) == 0;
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
    SleepFor(kBetweenStreams);
    if (Deliver(kNextRecordPatience, [&] { return OpenStream(range); }) == 0)
        return;

    // Leave the record to the refresh of a silent stream.
    const TaskLock lock(m_mutex);
    StartAt(range.nStartTime);
}

} // namespace netaccess_p2pquorvasdk
