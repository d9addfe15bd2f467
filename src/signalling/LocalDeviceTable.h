// The devices that have answered the local search, by serial number. It does no input or output and reads no clock.
// One thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

struct LocalDevRecord {
    /// Where the last answer came from.
    std::string ip;
    /// 0 while no answer has named one.
    std::uint16_t tcpPort = 0;
    std::string replyJson;
    std::int64_t lastSeenMs = 0;
};

class LocalDeviceTable {
public:
    class LocalSearchCallback {
    public:
        virtual ~LocalSearchCallback() = default;
        /// A device is new or may have moved; or it has fallen silent, and its record has no address and port 0.
        /// The call must leave the table alone.
        virtual void LocalDeviceChangedCb(const std::string& deviceId, const LocalDevRecord& dev) = 0;
    };

    /// Anyone on the network can invent serial numbers, so new ones are ignored while the table holds this many.
    static constexpr std::size_t kMaxDevices = 4096;

    explicit LocalDeviceTable(LocalSearchCallback& callback) : m_callback(callback) {}

    /// Files an answer, given up to its first NUL byte. Returns 0, or -1 when it was dropped.
    int ParseDeviceReply(std::string_view text, std::uint32_t sourceIp, std::int64_t nowMs);

    /// Drops and reports the devices that have not answered for more than ten seconds.
    void DropSilentDevices(std::int64_t nowMs);

    /// The device's record, or null.
    const LocalDevRecord* GetLocalDevice(const std::string& deviceId) const;

    // Each of these returns 0, or -1 when it finds no device, and reports nothing.

    /// The device's answer with "dev_local_ip" and "dev_local_port" added.
    int GetLocalDeviceJson(const std::string& deviceId, std::string& outJson) const;
    /// {"devices":[...]}, each answer with "device_id", "dev_local_ip" and "dev_local_port" added.
    int GetAllLocalDevice(std::string& outJson) const;
    int DeleteLocalDevice(const std::string& deviceId);
    int DeleteAllLocalDevice();

private:
    LocalSearchCallback& m_callback;
    std::map<std::string, LocalDevRecord> m_devices;
};
