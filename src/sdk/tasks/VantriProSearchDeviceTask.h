// Hands the host the devices found on the local network, one pass at a time, on the task's thread.
#pragma once

#include "sdk/tasks/VantriProTask.h"

namespace netaccess_p2pquorvasdk {

class VantriProSearchDeviceTask final : public VantriProTask {
public:
    explicit VantriProSearchDeviceTask(CommandSender& sender) : VantriProTask(sender, {}) {}

    /// Returns -1 while a pass is pending or running.
    int StartTask(P2PDeviceListCallback callback, void* user);

private:
    void RunOnce() override;
    void ListDevices();

    /// Whoever sets it owns the two fields below, and then the pass does.
    std::atomic<bool> m_bBusy{false};
    P2PDeviceListCallback m_pfnDeviceList = nullptr;
    void* m_pDeviceListUser = nullptr;
};

} // namespace netaccess_p2pquorvasdk
