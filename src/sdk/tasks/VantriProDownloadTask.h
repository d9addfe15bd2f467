// A recorded stream that is delivered as fast as the host takes it, and ends with a mark in place of a status code.
#pragma once

#include "sdk/tasks/VantriProPlaybackTask.h"

namespace netaccess_p2pquorvasdk {

class VantriProDownloadTask final : public VantriProPlaybackTask {
public:
    using VantriProPlaybackTask::VantriProPlaybackTask;

private:
    std::int64_t DueTime(const DataParam& /*frame*/) override { return PlaybackPacer::kNow; }

    bool MaySkip() const override { return false; }

    void StampForHost(DataParam& frame) const override
    {
        frame.nTimeSec = std::min(frame.nTimeSec, m_request.range.nEndTime);
    }

    void FinishFile() override
    {
        DataParam mark = BlankFrame();
        mark.nFlags = kFrameEndOfDownload;
        mark.nTimeSec = m_request.range.nEndTime;
        CallHost(m_stParam.pfnData, &mark, m_stParam.pUser);
    }
};

} // namespace netaccess_p2pquorvasdk
