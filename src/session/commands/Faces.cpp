// Face recognition on the device: uploading its library, and switching a channel's mode.
#include "session/Command.h"
#include "session/VantriProSession.h"
#include "session/media/VantriProSubSession.h"

namespace {

/// Covers the whole upload, from the request to the final answer.
constexpr std::chrono::seconds kUploadTimeout{90};

constexpr MissionKey kFaceMission = Session::GetFaceLibMission();

constexpr SdkResultCode kFaceLibTimeout = 711;
constexpr SdkResultCode kFaceLibFailed = 712;
constexpr SdkResultCode kFaceLibUnsupported = 713;
constexpr SdkResultCode kFaceRecognitionFailed = 714;
constexpr SdkResultCode kFaceModeTimeout = 716;
constexpr SdkResultCode kFaceModeFailed = 717;
constexpr SdkResultCode kFaceModeUnsupported = 718;

constexpr OutcomeCodes kFaceModeOutcomes{
    kFaceModeTimeout,
    kFaceModeFailed,
    {{kDevUnsupported, kFaceModeUnsupported}, {kDevNoFaceMode, kFaceModeUnsupported}},
    DeviceMsg::GenericAnswer,
    EmptyAnswer::Succeeds,
};

/// The final answer of an upload has the generic layout, whatever its number.
SdkResultCode JudgeUpload(const std::string& deviceId, const DeviceAnswer& answer)
{
    if (answer.payload.empty()) {
        LOG_WARNING("rev nSize :%d is error", 0);
        return kFaceLibFailed;
    }
    const auto verdict = answer.Read<R2100>();
    if (!verdict)
        return kFaceLibFailed;
    switch (verdict->resultCode) {
    case kDevSuccess:
        return kSuccess;
    case kDevUnsupported:
        LOG_WARNING("device: %s not support upload face lib!", deviceId.c_str());
        return kFaceLibUnsupported;
    case kDevFaceRecognitionFailed:
        LOG_WARNING("device: %s recognition face failed!", deviceId.c_str());
        return kFaceRecognitionFailed;
    default:
        LOG_WARNING("upload face lib to device: %s failed!, nType: %x", deviceId.c_str(),
                    static_cast<unsigned>(answer.type));
        return kFaceLibFailed;
    }
}

} // namespace

class VantriProSession::UploadFaceLibCallback final : public DeviceRequest {
public:
    UploadFaceLibCallback(VantriProSession& session, std::string library)
        : DeviceRequest(session), m_library(std::move(library))
    {
    }

private:
    Verdict OnAnswer(const DeviceAnswer& answer) override
    {
        // The stream stays for the next upload, or for one that overlaps this one.
        if (answer.timedOut)
            return Finish(kFaceLibTimeout);
        if (answer.Is(DeviceMsg::FaceLibReady))
            return SendLibrary();
        if (m_session.GetSubSession(kFaceMission))
            m_session.RemoveSubSession(kFaceMission);
        return Finish(JudgeUpload(DeviceId(), answer));
    }

    Verdict SendLibrary()
    {
        VantriProSubSession* stream = m_session.FindStream(kFaceMission);
        if (!stream) {
            LOG_WARNING("device: %s upload face mission has been removed!", DeviceId().c_str());
            return Finish(kFaceLibFailed);
        }
        stream->SetPicData(m_library);
        const StreamStart start = m_session.ConnectStream(kFaceMission);
        return start.code == kSuccess ? KeepWaiting() : Finish(start.code);
    }

    Verdict Finish(SdkResultCode code) const { return EndWith(BuildUploadFaceLibString(DeviceId(), code)); }

    const std::string m_library;
};

int VantriProSession::UploadFaceLib(const Command& cmd)
{
    if (GetSubSession(kFaceMission))
        LOG_WARNING("upload face lib mission: %d has been exist!", kFaceMission);
    AddStream(kFaceMission, VideoType::FaceLibUpload, 0);
    // The library is the command itself; only the device looks into it.
    return Request(DeviceMsg::UploadFaceLib, std::string_view(),
                   std::make_unique<UploadFaceLibCallback>(*this, cmd.Json()), kUploadTimeout);
}

int VantriProSession::SwitchFaceMode(const Command& cmd)
{
    const auto channel = cmd.Channel();
    const auto mode = cmd.Int("face_mode");
    if (!channel || !mode)
        return REFUSE("no channel_id or face_mode!");
    return Request(DeviceMsg::SwitchFaceMode, RPair{*channel, *mode},
                   std::make_unique<StatusRequest>(*this, *channel, kFaceModeOutcomes, &BuildSwitchFaceModeString));
}
