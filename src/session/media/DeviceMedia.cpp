#include "session/media/DeviceMedia.h"

#include "session/media/MediaBuffer.h"
#include "signalling/DebugLog.h"

#include <algorithm>
#include <climits>

namespace {

/// Wraps where the ring's keys do.
int NextSeq(int seq)
{
    return seq == INT_MAX ? 0 : seq + 1;
}

} // namespace

DeviceMedia::DeviceMedia(std::string deviceId, int channelCount, MediaBuffer& buffer)
    : m_strDeviceId(std::move(deviceId)), m_buffer(buffer), m_slots(static_cast<std::size_t>(std::max(channelCount, 1)))
{
    m_buffer.AddDeviceMedia(m_strDeviceId, this);
}

DeviceMedia::~DeviceMedia()
{
    // Waits for a put that is under way; afterwards no host thread can reach the queues.
    m_buffer.RemoveDeviceMedia(this);
}

int DeviceMedia::MediaBufferCreate(int type, int channel, int maxFrame)
{
    const MsMutexLock lock(m_mutex);
    std::optional<Queue>* slot = FindSlot(type, channel);
    if (!slot || maxFrame <= 0)
        return -1;
    const bool existed = slot->has_value();
    if (existed)
        LOG_ERROR("device: %s channel: %d have created media buffer!", m_strDeviceId.c_str(), channel);
    Queue& queue = existed ? **slot : slot->emplace(maxFrame);
    queue.channels.insert(channel);
    return existed ? -1 : 0;
}

int DeviceMedia::MediaBufferDestroy(int type, int channel)
{
    const MsMutexLock lock(m_mutex);
    if (!FindQueue(type, channel))
        return -1;
    FindSlot(type, channel)->reset();
    return 0;
}

void DeviceMedia::MediaBufferLeave(int type, int channel)
{
    const MsMutexLock lock(m_mutex);
    std::optional<Queue>* slot = FindSlot(type, channel);
    if (!slot || !slot->has_value())
        return;
    Queue& queue = **slot;
    if (queue.channels.erase(channel) == 0)
        return;
    RingAryClear(queue.hRingBuf);
    if (queue.channels.empty())
        slot->reset();
}

int DeviceMedia::PutMediaFrame(int type, int channel, std::string_view frame)
{
    const MsMutexLock lock(m_mutex);
    Queue* queue = FindQueue(type, channel);
    if (!queue)
        return -1;
    RingAry<std::string>& ring = queue->hRingBuf;
    if (RingArySize(ring) >= ring.Capacity()) {
        LOG_DEBUG("RingArySize(pBuffer->hRingBuf): %d, pBuffer->nMaxFrame: %d", RingArySize(ring), ring.Capacity());
        return -1;
    }
    const int seq = NextSeq(queue->nLastSeq);
    if (!RingAryInsert(ring, seq, std::string(frame))) {
        LOG_ERROR("nFrameSeq = %d, max = %d, min = %d, size = %d", seq, RingAryMaxKey(ring), RingAryMinKey(ring),
                  RingArySize(ring));
        RingAryPrint(ring);
        return -1;
    }
    queue->nLastSeq = seq;
    return 0;
}

std::optional<DeviceMedia::QueuedFrame> DeviceMedia::GetMediaFrame(int type, int channel)
{
    const MsMutexLock lock(m_mutex);
    Queue* queue = FindQueue(type, channel);
    const std::string* oldest = queue ? RingAryGetHead(queue->hRingBuf) : nullptr;
    if (!oldest)
        return std::nullopt;
    return QueuedFrame{RingAryMinKey(queue->hRingBuf), *oldest};
}

int DeviceMedia::ReleaseMediaFrame(int type, int channel, int seq)
{
    const MsMutexLock lock(m_mutex);
    Queue* queue = FindQueue(type, channel);
    if (!queue)
        return -1;
    RingAryDelete(queue->hRingBuf, seq);
    return NextSeq(seq);
}

std::optional<DeviceMedia::Queue>* DeviceMedia::FindSlot(int type, int channel)
{
    return type == kTalkAudio ? &m_slots[static_cast<unsigned>(channel) % m_slots.size()] : nullptr;
}

DeviceMedia::Queue* DeviceMedia::FindQueue(int type, int channel)
{
    std::optional<Queue>* slot = FindSlot(type, channel);
    if (slot && slot->has_value())
        return &**slot;
    LOG_ERROR("device: %s channel: %d have not create media buffer!", m_strDeviceId.c_str(), channel);
    return nullptr;
}
