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

    void InputIntercomData(std::string_view audio);

    void StopTask() override { StopIntercom(); }
    bool OnMediaFrame(DataParam& frame) override;
    void OnPushMessage(const LocalPushMessage& message) override;
};

} // namespace netaccess_p2pquorvasdk
