// The client core's directory of talk-audio queues, through which the host's threads reach a device's queue.
// Any thread. Its lock is taken before a DeviceMedia's, never after.
#pragma once

#include "runtime/MsMutex.h"
#include "session/media/DeviceMedia.h"

#include <map>

/// Must outlive every DeviceMedia that is filed with it.
class MediaBuffer {
public:
    MediaBuffer() = default;
    ~MediaBuffer();
    MediaBuffer(const MediaBuffer&) = delete;
    MediaBuffer& operator=(const MediaBuffer&) = delete;

    /// Queues a copy of the frame. Returns -1 when the device is not talking or its queue is full.
    int PutMediaFrame(const std::string& deviceId, int type, int channel, std::string_view frame);

    /// Returns -1 when the device is filed already; the first entry stays.
    int AddDeviceMedia(const std::string& deviceId, DeviceMedia* media);
    /// Returns -1 when that object is not the one filed for its device.
    int RemoveDeviceMedia(const DeviceMedia* media);

private:
    MsMutex m_mutex;
    std::map<std::string, DeviceMedia*> m_mapMediaBuffer;
};
