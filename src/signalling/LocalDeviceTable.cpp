#include "signalling/LocalDeviceTable.h"

#include "platform/Ipv4.h"
#include "signalling/DebugLog.h"
#include "signalling/Json.h"
#include "signalling/Redact.h"

#include <utility>

namespace {

constexpr std::int64_t kMaxSilenceMs = 10000;

/// The list of all devices puts each answer two levels deeper, {"devices":[answer]}, and must still read as JSON.
constexpr int kMaxAnswerDepth = kMaxJsonDepth - 2;

/// Devices that were never given a serial number answer with placeholders that begin like this.
bool IsPlaceholderSerial(std::string_view serial)
{
    const std::string_view prefix = serial.substr(0, 3);
    return prefix == "888" || prefix == "123" || prefix == "222";
}

std::optional<std::string> ReadSerial(std::string_view text, rapidjson::Document& reply)
{
    if (!ParseJson(text, reply, kMaxAnswerDepth) || !reply.IsObject()) {
        LOG_ERROR("parse device response info: %s failed!", WithoutPassword(text).c_str());
        return std::nullopt;
    }
    if (!JsonMember(reply, "SerialNum")) {
        LOG_ERROR("device response info: %s has no device id!", WithoutPassword(text).c_str());
        return std::nullopt;
    }
    auto serial = JsonString(reply, "SerialNum");
    if (!serial)
        LOG_WARNING("json format is error: %s", WithoutPassword(text).c_str());
    return serial;
}

/// The stored answer with the address appended, and before it the device id when one is given.
std::string Describe(const LocalDevRecord& dev, const std::string* deviceId)
{
    rapidjson::Document reply;
    ParseJson(dev.replyJson, reply); // Only objects are stored.
    auto& allocator = reply.GetAllocator();
    if (deviceId)
        reply.AddMember("device_id", *deviceId, allocator);
    reply.AddMember("dev_local_ip", dev.ip, allocator);
    reply.AddMember("dev_local_port", unsigned{dev.tcpPort}, allocator);
    return WriteJson(reply);
}

} // namespace

int LocalDeviceTable::ParseDeviceReply(std::string_view text, std::uint32_t sourceIp, std::int64_t nowMs)
{
    text = text.substr(0, text.find('\0'));
    rapidjson::Document reply;
    const auto serial = ReadSerial(text, reply);
    if (!serial || IsPlaceholderSerial(*serial))
        return -1;
    if (!HasRoom(*serial, text.size()))
        return -1;

    const auto devPort = JsonUint(reply, "DevPort");
    if (!devPort)
        LOG_ERROR("no device local tcp port! or json format is error: %s", WithoutPassword(text).c_str());
    const auto port = static_cast<std::uint16_t>(devPort.value_or(0));
    const std::string ip = MsIPv4IntToStr(sourceIp);

    LocalDevRecord& dev = m_devices[*serial];
    const bool isUnchanged = ip == dev.ip && port != 0 && port == dev.tcpPort;
    m_isFullLogged = m_isFullLogged && text.size() >= dev.replyJson.size();
    m_answerBytes = m_answerBytes - dev.replyJson.size() + text.size();
    dev = {ip, port != 0 ? port : dev.tcpPort, std::string(text), nowMs};
    if (!isUnchanged)
        m_callback.LocalDeviceChangedCb(*serial, dev);
    return 0;
}

void LocalDeviceTable::DropSilentDevices(std::int64_t nowMs)
{
    for (auto entry = m_devices.begin(); entry != m_devices.end();) {
        if (nowMs - entry->second.lastSeenMs > kMaxSilenceMs) {
            m_callback.LocalDeviceChangedCb(entry->first, {});
            entry = Forget(entry);
        } else {
            ++entry;
        }
    }
}

const LocalDevRecord* LocalDeviceTable::GetLocalDevice(const std::string& deviceId) const
{
    const auto found = m_devices.find(deviceId);
    return found != m_devices.end() ? &found->second : nullptr;
}

int LocalDeviceTable::GetLocalDeviceJson(const std::string& deviceId, std::string& outJson) const
{
    LOG_DEBUG("device id: %s", deviceId.c_str());
    const LocalDevRecord* dev = GetLocalDevice(deviceId);
    if (!dev)
        return -1;
    outJson = Describe(*dev, nullptr);
    return 0;
}

int LocalDeviceTable::GetAllLocalDevice(std::string& outJson) const
{
    if (m_devices.empty())
        return -1;
    std::string list;
    for (const auto& [deviceId, dev] : m_devices)
        list += (list.empty() ? "" : ",") + Describe(dev, &deviceId);
    outJson = R"({"devices":[)" + list + "]}";
    return 0;
}

int LocalDeviceTable::DeleteLocalDevice(const std::string& deviceId)
{
    const auto found = m_devices.find(deviceId);
    if (found == m_devices.end())
        return -1;
    Forget(found);
    LOG_DEBUG("delete local device: %s", deviceId.c_str());
    return 0;
}

int LocalDeviceTable::DeleteAllLocalDevice()
{
    if (m_devices.empty())
        return -1;
    m_devices.clear();
    m_answerBytes = 0;
    m_isFullLogged = false;
    return 0;
}

bool LocalDeviceTable::HasRoom(const std::string& deviceId, std::size_t size)
{
    const LocalDevRecord* known = GetLocalDevice(deviceId);
    const std::size_t bytes = m_answerBytes - (known ? known->replyJson.size() : 0) + size;
    if ((known || m_devices.size() < kMaxDevices) && bytes <= kMaxAnswerBytes)
        return true;
    if (!std::exchange(m_isFullLogged, true)) {
        LOG_WARNING("local device table is full (%zu devices, %zu bytes), ignore answers such as: %s", m_devices.size(),
                    m_answerBytes, deviceId.c_str());
    }
    return false;
}

std::map<std::string, LocalDevRecord>::iterator
LocalDeviceTable::Forget(std::map<std::string, LocalDevRecord>::iterator entry)
{
    m_answerBytes -= entry->second.replyJson.size();
    m_isFullLogged = false;
    return m_devices.erase(entry);
}
