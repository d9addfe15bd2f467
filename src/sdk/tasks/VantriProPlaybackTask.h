// One recorded stream. "ClientCore" fills a bounded queue, and the task's thread hands the frames to the host in their
// own time, asks for a stream that has gone quiet again, and ends each file after its last frame.
#pragma once

#include "sdk/CommandTexts.h"
#include "sdk/tasks/FrameQueue.h"
#include "sdk/tasks/PlaybackPacer.h"
#include "sdk/tasks/ResumePoint.h"
#include "sdk/tasks/VantriProTask.h"

namespace netaccess_p2pquorvasdk {

class VantriProPlaybackTask : public VantriProTask {
public:
    struct Request {
        RecordRange range;

        /// The recordings to play one after another, or none.
        std::vector<RecordRange> records;

        /// Runs on "ClientCore" after each stop command, with which the core silently drops a search of the channel.
        std::function<void()> onStopSent;

        /// Runs on "ClientCore": whether no stream but the task's own, and no search, holds the device's channel. A
        /// stop would end theirs.
        std::function<bool(const VantriProTask& self)> isChannelFree;
    };

    VantriProPlaybackTask(CommandSender& sender, const PlayParam& play, Request request);

    /// Call once.
    int StartPlayback();

    int PauseRecord(bool pause);
    int SeekRecord(std::uint32_t seconds);
    int SetPlaySpeed(int speed);
    void Step();

    void StopTask() override;
    void RetryStop() override;
    bool OnMediaFrame(DataParam& frame) override;
    void OnFrameLost() override;
    void OnPushMessage(const LocalPushMessage& message) override;
    void OnSessionLost(int code) override;

protected:
    // What a download does differently. They run on the task's thread, all but the last under m_mutex.
    virtual std::int64_t DueTime(const DataParam& frame) { return m_pacer.DueTime(frame); }
    /// Whether a stream that has gone quiet goes on at the next window, and not just behind its last frame.
    virtual bool MaySkip() const { return true; }
    virtual void StampForHost(DataParam& frame) const { frame.nTimeMs %= 1000; }
    virtual void FinishFile();

    const Request m_request;

private:
    std::optional<std::size_t> FindRecord(std::uint32_t seconds) const;
    RecordRange RangeOf(std::size_t record, std::uint32_t fromSeconds) const;
    int OpenStream(const RecordRange& range);
    int SendStop();
    void StartAt(std::uint32_t seconds);
    void NoteChange();

    void OnPlayingPercent(const LocalPushMessage& message);
    void OnFileEnd();
    void OnPauseResponse(int code);
    void OnResumeResponse(int code);
    void OnStreamEnd();
    void SetPaused(bool paused);

    void RunOnce() override;
    std::int64_t NextWorkTime();
    std::int64_t RefreshTime() const;
    std::int64_t QuietTime() const;
    void DeliverFrame(TaskLock& lock);
    bool ConfirmFileEnd();
    void ReopenStream(TaskLock& lock);
    /// False when the request could not be sent.
    bool RefreshPlayback(std::uint32_t fromSeconds);
    void ReportLost();
    void PlayNextRecord();

    // "ClientCore"
    bool m_bPlayRequested = false;
    bool m_bStreamOpen = false;
    bool m_bAnswered = false;       ///< Until then, a file end belongs to an earlier stream of the channel.
    bool m_bPauseRequested = false; ///< Until then, so does the answer to a pause.
    bool m_bWaitFirst = false;
    bool m_bHeld = false; ///< The last frame offered found no room.
    /// Frames of the stream have been lost on their way, so a file end must not be believed until it is asked again.
    bool m_bFramesLost = false;
    /// A request for the stream has gone out and no frame has come since, so a failure is that request's. It stays set
    /// when the session goes: the request has failed, though nothing will say so.
    bool m_bAwaitingFrames = false;

    /// Set by StopTask, for RetryStop.
    std::atomic<bool> m_bStopRefused{false};

    // Under m_mutex
    FrameQueue m_queue;
    PlaybackPacer m_pacer;
    ResumePoint m_resumePoint;
    std::size_t m_nCurRecord = 0;
    bool m_bFileEndPending = false; ///< The device has said so, but frames may be under way.
    bool m_bNextRecord = false;     ///< The file is over. Stays set after the last one.
    bool m_bResumeOwed = false;     ///< The host has resumed a stream that ended during the pause.
    bool m_bChanged = false;        ///< The thread should look again.
    std::int64_t m_nLastRequest = 0;
    std::int64_t m_nLastHeard = 0;   ///< The last frame offered, or the file end.
    std::int64_t m_nLongestWait = 0; ///< For a frame, since the device was last given a position.
};

} // namespace netaccess_p2pquorvasdk
