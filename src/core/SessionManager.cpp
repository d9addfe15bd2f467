#include "core/SessionManager.h"

#include "signalling/DebugLog.h"

VantriProSession* SessionManager::FindCloudSessionByLoginId(std::uint32_t deviceLoginId) const
{
    for (const auto& [deviceId, session] : m_cloudSessions) {
        if (session->DeviceLoginId() == deviceLoginId)
            return session.get();
    }
    return nullptr;
}

int SessionManager::DeleteCloudSessionByLoginId(std::uint32_t deviceLoginId, std::string& outDeviceId)
{
    VantriProSession* const session = FindCloudSessionByLoginId(deviceLoginId);
    if (!session)
        return -1;
    outDeviceId = session->DeviceId();
    session->SetDeviceLoginId(0);
    return DeleteCloudSession(outDeviceId);
}

int SessionManager::Add(Table& table, SessionPtr session)
{
    const std::string deviceId = session->DeviceId();
    return table.try_emplace(deviceId, std::move(session)).second ? 0 : REFUSE("Session has been exist!");
}

VantriProSession* SessionManager::Find(const Table& table, const std::string& deviceId)
{
    const auto found = table.find(deviceId);
    return found != table.end() ? found->second.get() : nullptr;
}

int SessionManager::Delete(Table& table, const std::string& deviceId)
{
    LOG_DEBUG("strDeviceId: %s", deviceId.c_str());
    return table.extract(deviceId) ? 0 : -1;
}

void SessionManager::Clear(Table& table)
{
    while (!table.empty())
        table.extract(table.begin());
}
