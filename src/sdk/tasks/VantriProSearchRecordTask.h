// A search for recordings that was sent and awaits its answer. Its channel is the one that was searched.
#pragma once

#include "sdk/tasks/VantriProTask.h"

namespace netaccess_p2pquorvasdk {

class VantriProSearchRecordTask final : public VantriProTask {
public:
    VantriProSearchRecordTask(CommandSender& sender, const PlayParam& play, P2PRecordListCallback callback, void* user)
        : VantriProTask(sender, play), m_pfnRecordList(callback), m_pRecordListUser(user)
    {
    }

    void OnPushMessage(const LocalPushMessage& message) override
    {
        std::vector<P2PRecordItem> items = message.records;
        __tagNewP2pRecordParam list{static_cast<std::int32_t>(items.size()), items.empty() ? nullptr : items.data()};
        CallHost(m_pfnRecordList, message.nCode == 0 ? &list : nullptr, m_pRecordListUser);
    }

    void OnSessionLost(int /*code*/) override { OnNoAnswer(); }
    void OnNoAnswer() const { CallHost(m_pfnRecordList, nullptr, m_pRecordListUser); }

private:
    const P2PRecordListCallback m_pfnRecordList;
    void* const m_pRecordListUser;
};

} // namespace netaccess_p2pquorvasdk
