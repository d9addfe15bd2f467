// A request for channel or device information that was sent and awaits its answer. The two are one command to the
// device, and their answers differ only in what they hold. The task's channel is the one that the command named.
#pragma once

#include "sdk/tasks/VantriProTask.h"

namespace netaccess_p2pquorvasdk {

class VantriProParamTask final : public VantriProTask {
public:
    VantriProParamTask(CommandSender& sender, const PlayParam& play, P2PChannelInfoCallback callback, void* user)
        : VantriProTask(sender, play),
          m_nKind(LocalPushMessageKind::ChannelParam),
          m_pfnChannelInfo(callback),
          m_pUser(user)
    {
    }

    VantriProParamTask(CommandSender& sender, const PlayParam& play, P2PDeviceInfoCallback callback, void* user)
        : VantriProTask(sender, play),
          m_nKind(LocalPushMessageKind::DeviceInfo),
          m_pfnDeviceInfo(callback),
          m_pUser(user)
    {
    }

    /// The kind of answer that the host has asked for.
    LocalPushMessageKind Kind() const { return m_nKind; }

    /// The host hears only of a good answer of that kind.
    void OnPushMessage(const LocalPushMessage& message) override
    {
        if (message.nCode != 0 || message.nKind != m_nKind)
            return;
        __tagChannelInfo channel = message.stChannelInfo;
        __tagDeviceInfo device = message.stDeviceInfo;
        CallHost(m_pfnChannelInfo, &channel, m_pUser);
        CallHost(m_pfnDeviceInfo, &device, m_pUser);
    }

private:
    const LocalPushMessageKind m_nKind;
    const P2PChannelInfoCallback m_pfnChannelInfo = nullptr;
    const P2PDeviceInfoCallback m_pfnDeviceInfo = nullptr;
    void* const m_pUser;
};

} // namespace netaccess_p2pquorvasdk
