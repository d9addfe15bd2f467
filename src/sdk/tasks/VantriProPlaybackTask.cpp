// The playback task's commands, and what it hears on "ClientCore". Its thread is in PlaybackDelivery.cpp.

#include "sdk/tasks/VantriProPlaybackTask.h"

#include "platform/ZpLog.h"
#include "session/SdkResultCode.h"

#include <utility>

namespace netaccess_p2pquorvasdk {

namespace {

/// Ten tries, a second apart: the last at the limit.
constexpr Patience kControlPatience{std::chrono::milliseconds(9000), true, 10};

} // namespace

VantriProPlaybackTask::VantriProPlaybackTask(CommandSender& sender, const PlayParam& play, Request request)
    : VantriProTask(sender, play), m_request(std::move(request))
{
}

int VantriProPlaybackTask::StartPlayback()
{
    RecordRange range = m_request.range;
    if (!m_request.records.empty()) {
        const auto record = FindRecord(range.nStartTime);
        if (!record)
            return -1;
        range = RangeOf(*record, m_request.records[*record].nStartTime);
        const TaskLock lock(m_mutex);
        m_nCurRecord = *record;
    }
    bool running = false;
    const int result = Deliver(kInsist, [&] {
        if (OpenStream(range) != 0)
            return -1;
        running = CreateThread();
        return 0;
    });
    return running ? result : -1;
}

int VantriProPlaybackTask::PauseRecord(bool pause)
{
    return RunUnlessCancelled([&] {
        if (Send(Commands::PauseRecord(m_stParam, pause)) == 0) {
            m_bPauseRequested = true;
            return 0;
        }
        // A long pause lets the link time out. No device is then left to agree, and the queue would wait for ever.
        const TaskLock lock(m_mutex);
        if (pause || m_bStreamOpen || !m_pacer.IsPaused())
            return -1;
        m_pacer.SetPaused(false);
        m_bResumeOwed = !m_bFileEndPending && !m_bNextRecord;
        NoteChange();
        return 0;
    });
}

int VantriProPlaybackTask::SeekRecord(std::uint32_t seconds)
{
    const auto record = FindRecord(seconds);
    if (!record)
        return -1;
    return Deliver(kControlPatience, [&] {
        if (Send(Commands::SeekRecord(m_stParam, RangeOf(*record, seconds))) != 0)
            return -1;
        m_bFramesLost = false;
        const TaskLock lock(m_mutex);
        m_queue.Clear();
        m_nCurRecord = *record;
        StartAt(seconds);
        return 0;
    });
}

int VantriProPlaybackTask::SetPlaySpeed(int speed)
{
    if (speed > kSpeedDouble)
        return -1;
    {
        const TaskLock lock(m_mutex);
        m_pacer.SetSpeed(speed);
        NoteChange();
    }
    if (speed < kSpeedNormal)
        return -1;
    return Deliver(kControlPatience, [&] { return Send(Commands::PlaySpeed(m_stParam, speed)); });
}

void VantriProPlaybackTask::Step()
{
    const TaskLock lock(m_mutex);
    m_pacer.Step();
    NoteChange();
}

void VantriProPlaybackTask::StopTask()
{
    Cancel();
    m_bStopRefused = m_bPlayRequested && SendStop() != 0;
}

/// A session that refused the stop may still hold the stream.
void VantriProPlaybackTask::RetryStop()
{
    if (!m_bStopRefused || !m_sender.PauseBeforeRetry())
        return;
    m_sender.Core().RunOnCore([this] { SendStop(); });
}

std::optional<std::size_t> VantriProPlaybackTask::FindRecord(std::uint32_t seconds) const
{
    const std::vector<RecordRange>& records = m_request.records;
    if (!records.empty() && seconds < records.front().nStartTime)
        return 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (seconds >= records[i].nStartTime && seconds < records[i].nEndTime)
            return i;
    }
    return std::nullopt;
}

RecordRange VantriProPlaybackTask::RangeOf(std::size_t record, std::uint32_t fromSeconds) const
{
    const int fileType = m_request.records[record].nFileType == kFileType1 ? kFileType1 : kFileType2;
    return {fileType, fromSeconds, m_request.range.nEndTime};
}

/// On "ClientCore".
int VantriProPlaybackTask::OpenStream(const RecordRange& range)
{
    if (Send(Commands::PlayRecord(m_stParam, range)) != 0)
        return -1;
    m_bPlayRequested = m_bStreamOpen = m_bWaitFirst = m_bAwaitingFrames = true;
    m_bAnswered = m_bFramesLost = false;
    const TaskLock lock(m_mutex);
    StartAt(range.nStartTime);
    return 0;
}

/// On "ClientCore". The stream lived in the device's session, so without one there is nothing to stop, nor a search of
/// the channel for the stop to drop. A stop ends whatever the session holds on the channel, and drops a search of it,
/// so once another stream or a search has taken the channel since this task's stream or request left it, nothing is
/// sent either: what the session holds there is theirs.
int VantriProPlaybackTask::SendStop()
{
    m_bStreamOpen = m_bAnswered = m_bHeld = m_bAwaitingFrames = false;
    if (!m_sender.IsBuilt(m_strDeviceId) || !m_request.isChannelFree(*this))
        return 0;
    const int result = m_sender.SendNow(m_strDeviceId, Commands::StopRecord(m_stParam));
    // The session drops the search before it tells the device, so also when that fails.
    m_request.onStopSent();
    return result;
}

/// Under m_mutex.
void VantriProPlaybackTask::StartAt(std::uint32_t seconds)
{
    m_pacer.StartAt(seconds);
    m_resumePoint = ResumePoint(seconds);
    m_bFileEndPending = m_bNextRecord = m_bResumeOwed = false;
    m_nLastRequest = MonotonicMs();
    m_nLongestWait = 0;
    NoteChange();
}

/// Under m_mutex.
void VantriProPlaybackTask::NoteChange()
{
    m_bChanged = true;
    m_changed.NotifyAll();
}

bool VantriProPlaybackTask::OnMediaFrame(DataParam& frame)
{
    m_bAnswered = true;
    m_bAwaitingFrames = false;
    if (std::exchange(m_bWaitFirst, false))
        OnMediaStarted();

    const TaskLock lock(m_mutex);
    const std::int64_t now = MonotonicMs();
    m_nLongestWait = std::max(m_nLongestWait, now - std::max(m_nLastHeard, m_nLastRequest));
    m_nLastHeard = now;
    m_bHeld = !m_queue.HasRoomFor(frame.nDataLen);
    if (m_bHeld)
        return false;
    // A frame that cannot be stored must be asked for again, so it does not count as received.
    const ResumePoint before = m_resumePoint;
    if (!m_resumePoint.Accept(frame))
        return true;
    try {
        m_queue.Push(frame);
    } catch (...) {
        m_resumePoint = before;
        throw;
    }
    if (m_queue.Size() == 1)
        NoteChange();
    return true;
}

void VantriProPlaybackTask::OnFrameLost()
{
    m_bFramesLost = true;
}

void VantriProPlaybackTask::OnPushMessage(const LocalPushMessage& message)
{
    switch (message.nKind) {
    case LocalPushMessageKind::LivePlayingPercent:
    case LocalPushMessageKind::RecordPlayingPercent:
        OnPlayingPercent(message);
        break;
    case LocalPushMessageKind::FileEnd:
        OnFileEnd();
        break;
    case LocalPushMessageKind::PauseRecord:
        OnPauseResponse(message.nCode);
        break;
    case LocalPushMessageKind::ResumeRecord:
        OnResumeResponse(message.nCode);
        break;
    default:
        break;
    }
}

/// A request that goes with the session is reported when the stream is next asked for, as one that went unanswered.
void VantriProPlaybackTask::OnSessionLost(int /*code*/)
{
    OnStreamEnd();
}

/// A refusal, or a stream that failed before its first frame, is told to the host each time; the delivery asks again
/// when the stream has been quiet for long enough. A stream that breaks later is only asked for again.
void VantriProPlaybackTask::OnPlayingPercent(const LocalPushMessage& message)
{
    if (message.nKind == LocalPushMessageKind::RecordPlayingPercent) {
        m_bAnswered = true;
        if (message.nCode != 0) {
            if (message.nCode == kMediaLinkError || message.nCode == kMediaBadFraming)
                m_bFramesLost = true;
            const bool refused = std::exchange(m_bAwaitingFrames, false);
            OnStreamEnd();
            if (refused) {
                m_bWaitFirst = true;
                ReportStatus(kStatusStreamLost);
            }
            return;
        }
    }
    if (message.SaysStreamAccepted()) {
        m_bWaitFirst = false;
        OnMediaStarted();
    }
}

void VantriProPlaybackTask::OnFileEnd()
{
    const TaskLock lock(m_mutex);
    if (!m_bAnswered || m_bNextRecord || m_bFramesLost)
        return;
    m_bFileEndPending = true;
    m_nLastHeard = MonotonicMs();
    NoteChange();
}

void VantriProPlaybackTask::OnPauseResponse(int code)
{
    if (code == 0)
        SetPaused(true);
    else
        SDK_ERROR("Pause fail, deviceId=%s, channelId=%d, code=%d", m_strDeviceId.c_str(), Channel(), code);
}

void VantriProPlaybackTask::OnResumeResponse(int code)
{
    if (code == 0)
        SetPaused(false);
    else
        SDK_ERROR("Resume fail, deviceId=%s, channelId=%d, code=%d", m_strDeviceId.c_str(), Channel(), code);
}

void VantriProPlaybackTask::OnStreamEnd()
{
    m_bStreamOpen = false;
    if (!std::exchange(m_bHeld, false) && !m_bFramesLost)
        return;
    // Frames went down with the link, so the file is not complete, whatever the device has said.
    const TaskLock lock(m_mutex);
    m_bFileEndPending = false;
}

void VantriProPlaybackTask::SetPaused(bool paused)
{
    const TaskLock lock(m_mutex);
    m_pacer.SetPaused(paused && m_bPauseRequested);
    m_nLastRequest = MonotonicMs();
    NoteChange();
}

} // namespace netaccess_p2pquorvasdk
