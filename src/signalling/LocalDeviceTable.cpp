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

/// The answer with the address appended, and before it the device id when one is given.
std::string Describe(rapidjson::Document reply, const std::string& ip, std::uint16_t port, const std::string* deviceId)
{
    auto& allocator = reply.GetAllocator();
    if (deviceId)
        reply.AddMember("device_id", *deviceId, allocator);
    reply.AddMember("dev_local_ip", ip, allocator);
    reply.AddMember("dev_local_port", unsigned{port}, allocator);
    return WriteJson(reply);
}

std::string Describe(const LocalDevRecord& dev, const std::string* deviceId)
{
    rapidjson::Document reply;
    ParseJson(dev.replyJson, reply); // Only objects are stored.
    return Describe(std::move(reply), dev.ip, dev.tcpPort, deviceId);
}

} // namespace

int LocalDeviceTable::ParseDeviceReply(std::string_view text, std::uint32_t sourceIp, std::int64_t nowMs)
{
    text = text.substr(0, text.find('\0'));
    rapidjson::Document reply;
    const auto serial = ReadSerial(text, reply);
    if (!serial || IsPlaceholderSerial(*serial))
        return -1;

    const auto devPort = JsonUint(reply, "DevPort");
    if (!devPort)
        LOG_ERROR("no device local tcp port! or json format is error: %s", WithoutPassword(text).c_str());
    const auto port = static_cast<std::uint16_t>(devPort.value_or(0));
    const std::string ip = MsIPv4IntToStr(sourceIp);
    const LocalDevRecord* known = GetLocalDevice(*serial);
    const std::uint16_t keptPort = port != 0 || !known ? port : known->tcpPort;
    // What the list will hold of it, with the comma before it: written again, a number may take more room than in
    // the answer, as 1e20 does.
    const std::size_t listBytes = Describe(std::move(reply), ip, keptPort, &*serial).size() + 1;
    if (!HasRoom(*serial, listBytes))
        return -1;

    LocalDevRecord& dev = m_devices[*serial];
    const bool isUnchanged = ip == dev.ip && port != 0 && port == dev.tcpPort;
    m_isFullLogged = m_isFullLogged && listBytes >= dev.listBytes;
    m_listBytes = m_listBytes - dev.listBytes + listBytes;
    dev = {ip, keptPort, std::string(text), nowMs, listBytes};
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
    m_listBytes = 0;
    m_isFullLogged = false;
    return 0;
}

bool LocalDeviceTable::HasRoom(const std::string& deviceId, std::size_t size)
{
    const LocalDevRecord* known = GetLocalDevice(deviceId);
    const std::size_t bytes = m_listBytes - (known ? known->listBytes : 0) + size;
    if ((known || m_devices.size() < kMaxDevices) && bytes <= kMaxListBytes)
        return true;
    if (!std::exchange(m_isFullLogged, true)) {
        LOG_WARNING("local device table is full (%zu devices, %zu bytes), ignore answers such as: %s", m_devices.size(),
                    m_listBytes, deviceId.c_str());
    }
    return false;
}

std::map<std::string, LocalDevRecord>::iterator
LocalDeviceTable::Forget(std::map<std::string, LocalDevRecord>::iterator entry)
{
    m_listBytes -= entry->second.listBytes;
    m_isFullLogged = false;
    return m_devices.erase(entry);
}
