// The talk-audio queues of one device session. The host's threads put frames in; everything else is called on
// "ClientCore".
#pragma once

#include "runtime/MsMutex.h"
#include "runtime/containers/RingAry.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class MediaBuffer;

/// The only type of frame that is queued.
constexpr int kTalkAudio = 0;
/// How many talk frames may wait for a slow link.
constexpr int kTalkQueueFrames = 20;

/// Channels share a queue when their numbers are equal modulo the channel count. Results are 0, or -1 for failure.
class DeviceMedia {
public:
    /// The data stay valid until the frame is released or its queue emptied.
    struct QueuedFrame {
        int nFrameSeq;
        std::string_view data;
    };

    /// Files itself with the buffer for as long as it lives.
    DeviceMedia(std::string deviceId, int channelCount, MediaBuffer& buffer);
    ~DeviceMedia();
    DeviceMedia(const DeviceMedia&) = delete;
    DeviceMedia& operator=(const DeviceMedia&) = delete;

    const std::string& DeviceId() const { return m_strDeviceId; }

    /// Fails when the queue exists; the channel then shares it.
    int MediaBufferCreate(int type, int channel, int maxFrame);
    /// Ends the queue for every channel that shares it.
    int MediaBufferDestroy(int type, int channel);
    /// The channel's stream has ended: what is queued is dropped, and the queue goes unless another channel shares it.
    /// Does nothing when the channel has no share in a queue.
    void MediaBufferLeave(int type, int channel);

    /// Queues a copy. Fails when there is no queue or it is full.
    int PutMediaFrame(int type, int channel, std::string_view frame);
    /// The oldest frame, which stays queued.
    std::optional<QueuedFrame> GetMediaFrame(int type, int channel);
    /// Returns the sequence number after the given one, or -1 when there is no queue.
    int ReleaseMediaFrame(int type, int channel, int seq);

private:
    struct Queue {
        explicit Queue(int maxFrame) : hRingBuf(maxFrame) {}

        RingAry<std::string> hRingBuf;
        int nLastSeq = 0;
        std::set<int> channels;
    };

    std::optional<Queue>* FindSlot(int type, int channel);
    Queue* FindQueue(int type, int channel);

    const std::string m_strDeviceId;
    MediaBuffer& m_buffer;
    MsMutex m_mutex;
    std::vector<std::optional<Queue>> m_slots;
};
