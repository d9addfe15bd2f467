#include "session/media/MediaBuffer.h"

#include "signalling/DebugLog.h"

MediaBuffer::~MediaBuffer()
{
    LOG_DEBUG("m_mapMediaBuffer.size(): %zu", m_mapMediaBuffer.size());
    if (!m_mapMediaBuffer.empty())
        LOG_ERROR("it is a bug!");
}

int MediaBuffer::PutMediaFrame(const std::string& deviceId, int type, int channel, std::string_view frame)
{
    // Held across the put, so that the DeviceMedia cannot be destroyed under it.
    const MsMutexLock lock(m_mutex);
    const auto found = m_mapMediaBuffer.find(deviceId);
    if (found == m_mapMediaBuffer.end())
        return REFUSE("device: %s have not create media buffer!", deviceId.c_str());
    return found->second->PutMediaFrame(type, channel, frame);
}

int MediaBuffer::AddDeviceMedia(const std::string& deviceId, DeviceMedia* media)
{
    const MsMutexLock lock(m_mutex);
    return m_mapMediaBuffer.emplace(deviceId, media).second ? 0 : -1;
}

int MediaBuffer::RemoveDeviceMedia(const DeviceMedia* media)
{
    const MsMutexLock lock(m_mutex);
    const auto found = m_mapMediaBuffer.find(media->DeviceId());
    if (found == m_mapMediaBuffer.end() || found->second != media)
        return -1;
    m_mapMediaBuffer.erase(found);
    return 0;
}
