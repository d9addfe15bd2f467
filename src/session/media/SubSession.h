// One media stream of a device session, as the session files it under its mission key. Belongs to "ClientCore".
#pragma once

#include "runtime/Lifetime.h"
#include "session/MissionKey.h"

#include <chrono>

class VantriProSession;

/// What a stream carries. The numbers go to the device.
enum class VideoType { Live = 1, RecordPlay = 3, RecordDownload = 4, FaceLibUpload = 5, NvrTalk = 6 };

/// How often queued talk audio is sent.
constexpr std::chrono::milliseconds kTalkInterval{50};

class SubSession {
public:
    SubSession(MissionKey mission, VideoType type, int channel, int streamId, VantriProSession& session)
        : m_session(session), m_nMissNum(mission), m_videoType(type), m_nChannel(channel), m_nStreamId(streamId)
    {
    }
    virtual ~SubSession() = default;
    SubSession(const SubSession&) = delete;
    SubSession& operator=(const SubSession&) = delete;

    /// Sends the face library shortly from now. Returns 0.
    virtual int UploadFaceLibEvent() = 0;
    /// Sends the device's queued talk audio at this interval, whenever the stream is open. Returns 0.
    virtual int SendTalkAudioEvent(std::chrono::milliseconds interval) = 0;

    VantriProSession& Owner() const { return m_session; }
    MissionKey MissNum() const { return m_nMissNum; }
    VideoType Type() const { return m_videoType; }
    int Channel() const { return m_nChannel; }
    int StreamId() const { return m_nStreamId; }
    /// The device may open another live stream than the one asked for.
    void SetStreamId(int streamId) { m_nStreamId = streamId; }

    /// A download's frames and events go to the handler's download slots.
    bool IsDownload() const { return m_videoType == VideoType::RecordDownload; }
    /// On these streams the device need not send anything.
    bool IsOutgoing() const { return m_videoType == VideoType::FaceLibUpload || m_videoType == VideoType::NvrTalk; }

    /// Tells whether this very stream still exists.
    Lifetime::Watcher Watch() const { return m_lifetime.Watch(); }

private:
    VantriProSession& m_session;
    const MissionKey m_nMissNum;
    const VideoType m_videoType;
    const int m_nChannel;
    int m_nStreamId;
    Lifetime m_lifetime;
};
