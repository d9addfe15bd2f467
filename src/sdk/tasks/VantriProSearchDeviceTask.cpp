#include "sdk/tasks/VantriProSearchDeviceTask.h"

#include "signalling/Redact.h"

namespace netaccess_p2pquorvasdk {

int VantriProSearchDeviceTask::StartTask(P2PDeviceListCallback callback, void* user)
{
    if (m_bStop || m_bBusy.exchange(true))
        return -1;
    DestroyThread();
    m_pfnDeviceList = callback;
    m_pDeviceListUser = user;
    if (CreateThread())
        return 0;
    m_bBusy = false;
    return -1;
}

void VantriProSearchDeviceTask::RunOnce()
{
    RunGuarded([this] { ListDevices(); });
    SetExit();
    m_bBusy = false;
}

void VantriProSearchDeviceTask::ListDevices()
{
    std::string text;
    std::optional<LocalPushMessage> message;
    if (m_sender.Core().GetAllLocalDevice(text) == 0) {
        // The devices' own answers to the search, which may say anything.
        LogPrint("Local devices:%s\n", WithoutPassword(text).c_str());
        message = ParseLocalPushMessage(text);
    } else {
        LogPrint("Get Loacl devices failed!\n");
    }

    __tagNewP2PDeviceParamList list{};
    if (message && !message->devices.empty())
        list = {static_cast<std::int32_t>(message->devices.size()), message->devices.data()};
    CallHost(m_pfnDeviceList, message ? &list : nullptr, m_pDeviceListUser);
}

} // namespace netaccess_p2pquorvasdk
