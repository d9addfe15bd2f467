#include "platform/P2pSessionMgr.h"

P2pSessionMgr* P2pSessionMgr::GetInstance()
{
    static P2pSessionMgr instance;
    return &instance;
}

std::string P2pSessionMgr::GetDelSessDevID() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_szDeviceId.data();
}

void P2pSessionMgr::SetDelSessDevID(std::string_view deviceId)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_szDeviceId[deviceId.copy(m_szDeviceId.data(), m_szDeviceId.size() - 1)] = '\0';
}
