// The device sessions of the client core: at most one on each road for a device. Belongs to the "ClientCore" loop.
#pragma once

#include "session/VantriProSession.h"

/// A session leaves its table before it is destroyed. A pointer that a lookup gives is good only until the next
/// handler call or the end of the current loop callback.
class SessionManager {
public:
    using SessionPtr = std::unique_ptr<VantriProSession>;

    /// Each returns 0, or -1 when the device has a session on that road: the new one is then deleted.
    int AddCloudSession(SessionPtr session) { return Add(m_cloudSessions, std::move(session)); }
    int AddLocalSession(SessionPtr session) { return Add(m_localSessions, std::move(session)); }

    /// Each gives the session, or null.
    VantriProSession* GetCloudSession(const std::string& deviceId) const { return Find(m_cloudSessions, deviceId); }
    VantriProSession* GetLocalSession(const std::string& deviceId) const { return Find(m_localSessions, deviceId); }
    VantriProSession* FindCloudSessionByLoginId(std::uint32_t deviceLoginId) const;

    /// Each returns 0, or -1 when there is no such session.
    int DeleteCloudSession(const std::string& deviceId) { return Delete(m_cloudSessions, deviceId); }
    int DeleteLocalSession(const std::string& deviceId) { return Delete(m_localSessions, deviceId); }
    /// For a session that the device has dropped already, so no farewell is sent.
    int DeleteCloudSessionByLoginId(std::uint32_t deviceLoginId, std::string& outDeviceId);

    void ClearCloudSessions() { Clear(m_cloudSessions); }
    void ClearLocalSessions() { Clear(m_localSessions); }

private:
    using Table = std::map<std::string, SessionPtr>;

    static int Add(Table& table, SessionPtr session);
    static VantriProSession* Find(const Table& table, const std::string& deviceId);
    static int Delete(Table& table, const std::string& deviceId);
    static void Clear(Table& table);

    Table m_cloudSessions;
    Table m_localSessions;
};
