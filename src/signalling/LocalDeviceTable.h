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
    /// What the record takes in the list of all devices.
    std::size_t listBytes = 0;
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

    /// Anyone on the network can invent serial numbers and answer for them, so the table is bounded both in devices
    /// and in the bytes of the list of all devices, as each answer will be written there; an answer that does not fit
    /// is dropped. A camera answers with a few hundred bytes, so the bytes leave room for a thousand devices and more,
    /// more than one local network holds, while the list that the host reads on each search stays within half a
    /// megabyte, even in a 32-bit process.
    static constexpr std::size_t kMaxDevices = 4096;
    static constexpr std::size_t kMaxListBytes = 512 * 1024;

    explicit LocalDeviceTable(LocalSearchCallback& callback) : m_callback(callback) {}

    /// Files an answer, given up to its first NUL byte. Returns 0, or -1 when it was dropped: for text that is not a
    /// JSON object with a serial number, for a placeholder serial, for lack of room, and for nesting so deep that the
    /// list of all devices could not hold the answer.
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
    /// Whether the device's record, taking this much of the list, may take the place of its last one, if any. Logs the
    /// first refusal only, until a record has left or shrunk.
    bool HasRoom(const std::string& deviceId, std::size_t size);
    /// Removes the record and frees its room.
    std::map<std::string, LocalDevRecord>::iterator Forget(std::map<std::string, LocalDevRecord>::iterator entry);

    LocalSearchCallback& m_callback;
    std::map<std::string, LocalDevRecord> m_devices;
    /// The bytes that all the records take in the list, the commas between them included.
    std::size_t m_listBytes = 0;
    bool m_isFullLogged = false;
};
