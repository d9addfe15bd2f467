// Two-way audio with a recorder.
#pragma once

#include "sdk/tasks/VantriProTask.h"

namespace netaccess_p2pquorvasdk {

class VantriProIntercomTask final : public VantriProTask {
public:
    using VantriProTask::VantriProTask;

    /// onSent runs on "ClientCore" in one step with the send, before any answer.
    int StartIntercom(const std::function<void()>& onSent);

    /// On "ClientCore". Ends the device's intercom, whichever task has started it.
    int StopIntercom();

    /// False once the intercom has ended, and then the audio is dropped.
    bool InputIntercomData(std::string_view audio);

    void StopTask() override { StopIntercom(); }
    bool OnMediaFrame(DataParam& frame) override;
    void OnPushMessage(const LocalPushMessage& message) override;

    /// The talk and its request went with the session, and neither can report itself any more: a start still waiting
    /// for its answer ends as one that timed out, an accepted one as one that failed.
    void OnSessionLost(int code) override;

private:
    /// Unsent until the start has gone out; ended by any status but an acceptance, or by the session's loss.
    enum class Phase { Unsent, Asked, Talking, Ended };

    /// Written on "ClientCore", read by the host's threads too.
    std::atomic<Phase> m_phase{Phase::Unsent};
};

} // namespace netaccess_p2pquorvasdk
