// The process-wide registry that names the device whose cloud session a logout is to end. Any thread.
#pragma once

#include <array>
#include <mutex>
#include <string>
#include <string_view>

class P2pSessionMgr {
public:
    static P2pSessionMgr* GetInstance();

    /// Empty until one is set.
    std::string GetDelSessDevID() const;

    /// Keeps at most 63 characters.
    void SetDelSessDevID(std::string_view deviceId);

private:
    P2pSessionMgr() = default;

    mutable std::mutex m_mutex;
    // Not a string, so that nothing is freed at exit under a thread that still reads it.
    std::array<char, 64> m_szDeviceId{};
};
