// The commands that steer a camera and tell a device of a firmware update.
#include "session/Command.h"
#include "session/VantriProSession.h"
#include "session/media/VantriProSubSession.h"

namespace {

constexpr SdkResultCode kUpdateFailed = 447;
constexpr SdkResultCode kUpdateTimeout = 448;
constexpr SdkResultCode kPtzTimeout = 449;
constexpr SdkResultCode kPtzFailed = 450;
constexpr SdkResultCode kPtzUnsupported = 451;

constexpr OutcomeCodes kPtzOutcomes{kPtzTimeout,
                                    kPtzFailed,
                                    {{kDevNoPermission, kNoPermission},
                                     {kDevNoAccount, kNoAccount},
                                     {kDevWrongPassword, kWrongPassword},
                                     {kDevPtzUnsupported, kPtzUnsupported}}};

constexpr OutcomeCodes kUpdateOutcomes{kUpdateTimeout, kUpdateFailed};

} // namespace

class VantriProSession::PtzCallback : public StatusRequest {
public:
    PtzCallback(VantriProSession& session, int channel)
        : StatusRequest(session, channel, kPtzOutcomes, BuildPtzStatusString)
    {
    }

private:
    std::string Subject() const override { return StatusRequest::Subject() + " ptz"; }
};

class VantriProSession::DevUpdateCallback : public StatusRequest {
public:
    DevUpdateCallback(VantriProSession& session, int channel)
        : StatusRequest(session, channel, kUpdateOutcomes, BuildDevUpdateString)
    {
    }

private:
    std::string Subject() const override { return "notify " + StatusRequest::Subject() + " update"; }
};

int VantriProSession::PTZControl(const Command& cmd)
{
    const auto action = cmd.Uint("ptz_cmd");
    if (!action)
        return REFUSE("no ptz command!");
    // A camera is steered only while it is being watched.
    const VantriProSubSession* stream = FindLiveStream(cmd);
    if (!stream)
        return -1;
    const RPair req{stream->Channel(), static_cast<int>(*action)};
    return Request(DeviceMsg::Ptz, req, std::make_unique<PtzCallback>(*this, req.channel));
}

int VantriProSession::NotifyDeviceUpdate(const Command& cmd)
{
    const auto channel = cmd.Channel();
    if (!channel)
        return REFUSE("no channel id!");
    const auto url = cmd.Text("dev_update_url");
    if (!url)
        return REFUSE("no update url!");
    return Request(DeviceMsg::DeviceUpdate, R2060{*channel, *url},
                   std::make_unique<DevUpdateCallback>(*this, *channel));
}
