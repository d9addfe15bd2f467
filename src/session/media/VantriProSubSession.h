// A media stream with its connection: frames up to the handler, talk audio and the face library down to the device,
// and the report of its end. Belongs to "ClientCore".
//
// Destroy it before its session's request table, routes and DeviceMedia: it withdraws from each of them.
#pragma once

#include "runtime/LoopEvents.h"
#include "session/SdkResultCode.h"
#include "session/media/RecordPacing.h"
#include "session/media/SubSession.h"
#include "session/nat/ConnType.h"

#include <memory>
#include <optional>
#include <string>

class SubConnection;
struct MediaFrameInfo;

class VantriProSubSession : public SubSession {
public:
    VantriProSubSession(MissionKey mission, VideoType type, int channel, int streamId, VantriProSession& session);
    /// Closes the connection without an event, and drops the talk audio that is still queued.
    ~VantriProSubSession() override;

    /// Closes the connection there is and starts one over the route. Returns 0 when the connect has started, else -1.
    /// Nothing is reported from inside the call. Once it is up, a face upload sends its library and a recorder talk
    /// creates its queue and starts sending.
    int BuildSubConnection(ConnType route);
    bool HasSubConnection() const { return m_pSubConn != nullptr; }
    /// Tells the route choice that this stream's route has failed.
    void SetSubConnFailure();

    int UploadFaceLibEvent() override;
    int SendTalkAudioEvent(std::chrono::milliseconds interval) override;
    /// Returns -1 when no audio was being sent.
    int StopTalkAudioEvent();

    void SetPicData(std::string library) { m_picData = std::move(library); }
    void SetPacing(const RecordPacing& pacing) { m_pacing = pacing; }

    /// What the device has agreed to on this stream; kept for the audio and talk commands.
    bool IsAudioOpen() const { return m_bAudioOpen; }
    void SetAudioOpen(bool open) { m_bAudioOpen = open; }
    bool IsTalkOpen() const { return m_bTalkOpen; }
    void SetTalkOpen(bool open) { m_bTalkOpen = open; }

    // Called by the connection.

    void OnStreamOpen();
    enum class Delivery {
        Taken,
        Busy, ///< Offer the frame again shortly.
        Lost, ///< It could not be kept: the link must end as a broken one.
    };
    /// The handler may delete this object.
    Delivery DeliverFrame(const MediaFrameInfo& frame);
    /// Removes this object from its session and then reports the end, at which the handler may delete the session.
    void EndStream(SdkResultCode code);

private:
    void SendTalkAudioCb();
    void UploadFaceLibCb();
    void Pace(std::uint64_t frameMs);
    /// Null for a stream whose end is told in another way.
    std::optional<std::string> BuildEndEvent(SdkResultCode code) const;

    bool m_bAudioOpen = false;
    bool m_bTalkOpen = false;
    RecordPacing m_pacing;
    Timer m_talkTimer;
    Timer m_eventFaceLIb;
    std::string m_picData;
    ConnType m_connType = ConnType::None;
    std::unique_ptr<SubConnection> m_pSubConn;
};
