// The client core on the local-network road, where a session and the link to its device come and go together.
#include "core/DvClientCore.h"

#include "signalling/DebugLog.h"
#include "signalling/Json.h"

#include <limits>

namespace {

/// What a command has to say about its device for a session to be made of it.
struct LocalTarget {
    std::string ip;
    std::uint16_t port = 0;
    std::string deviceId;
    DeviceCredentials credentials;
};

std::nullopt_t Missing(const char* what)
{
    LOG_ERROR("jsonReq have no %s!", what);
    return std::nullopt;
}

std::optional<LocalTarget> ReadLocalTarget(const rapidjson::Value& command)
{
    const auto ip = JsonString(command, "dev_local_ip");
    if (!ip)
        return Missing("device local ip");
    const auto port = JsonUint(command, "dev_local_port");
    if (!port || *port > std::numeric_limits<std::uint16_t>::max())
        return Missing("device local port");
    const auto deviceId = JsonString(command, "device_id");
    if (!deviceId)
        return Missing("device id");
    const auto userName = JsonString(command, "dev_username");
    if (!userName)
        return Missing("device username");

    const auto pwdEncrypt = JsonUint(command, "pwd_encrypt");
    if (!pwdEncrypt)
        LOG_DEBUG("jsonReq have no pwd_encrypt!");
    const auto password = JsonString(command, "dev_passwd");
    if (!password)
        LOG_DEBUG("jsonReq have no device password!");
    return LocalTarget{
        *ip, static_cast<std::uint16_t>(*port), *deviceId, {*userName, password.value_or(""), pwdEncrypt.value_or(0)}};
}

} // namespace

int DvClientCore::SendCommandByLocal(const std::string& deviceId, std::string_view jsonReq)
{
    return OnLoop([&] {
        if (Session* const session = m_sessions.GetLocalSession(deviceId)) {
            LOG_DEBUG("device: %s local session have already created, parse command directly!", deviceId.c_str());
            return session->ParseCommand(jsonReq);
        }
        LOG_DEBUG("device: %s not built session, start build local session!", deviceId.c_str());
        return BuildLocalSessionInt(jsonReq);
    });
}

// The session is built once its link has logged in; the command itself is never run.
int DvClientCore::BuildLocalSessionInt(std::string_view jsonReq)
{
    rapidjson::Document command;
    if (!ParseJson(jsonReq, command))
        return REFUSE("parse jsonReq failed!");
    const auto target = ReadLocalTarget(command);
    if (!target)
        return -1;
    const std::string& deviceId = target->deviceId;
    if (FindLocalDevLink(deviceId))
        return REFUSE("device: %s has a link already", deviceId.c_str());

    LOG_DEBUG("isPwdEncrypt: %u", target->credentials.pwdEncrypt);
    const Session::Context context = SessionContext(deviceId, m_localSessionCallback);
    if (m_sessions.AddLocalSession(std::make_unique<VantriProSession>(context, target->credentials)) != 0)
        return -1;

    if (ConnectToLocalDevice(deviceId, target->ip, target->port) == 0)
        return 0;
    DeleteLocalSessionInt(deviceId);
    return REFUSE("connect to device: %s failed!", deviceId.c_str());
}

int DvClientCore::ConnectToLocalDevice(const std::string& deviceId, const std::string& devIp, std::uint16_t devTcpPort)
{
    return OnLoop([&] {
        LOG_DEBUG("strDeviceId: %s, strDevIP: %s, nDevTcpPort: %d", deviceId.c_str(), devIp.c_str(), devTcpPort);
        const auto link =
            m_localDevLinkTable.try_emplace(deviceId, deviceId, m_pGround.get(), m_pResolver.get(), m_localDevCallback)
                .first;
        if (link->second.ConnectToLocalDev(devIp, devTcpPort) == 0)
            return 0;
        // Left in the table, a link that never started would keep every later session of the device from being made.
        m_localDevLinkTable.erase(link);
        return -1;
    });
}

int DvClientCore::DeleteLocalSession(const std::string& deviceId)
{
    return OnLoop([&] { return DeleteLocalSessionInt(deviceId); });
}

// The session goes first: its requests are cancelled through the link.
int DvClientCore::DeleteLocalSessionInt(const std::string& deviceId)
{
    m_sessions.DeleteLocalSession(deviceId);
    return m_localDevLinkTable.erase(deviceId) != 0 ? 0 : -1;
}

ClientToLocalDev* DvClientCore::FindLocalDevLink(const std::string& deviceId)
{
    const auto found = m_localDevLinkTable.find(deviceId);
    return found != m_localDevLinkTable.end() ? &found->second : nullptr;
}
