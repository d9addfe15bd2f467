// The commands that read and write a device's settings. The whole command goes to the device, and its JSON answer to
// the host; neither is interpreted here.
#include "session/Command.h"
#include "session/VantriProSession.h"

namespace {

constexpr SdkResultCode kGetParamFailed = 440;
constexpr SdkResultCode kGetParamNotJson = 441;
constexpr SdkResultCode kGetParamTimeout = 442;
constexpr SdkResultCode kSetParamFailed = 443;
constexpr SdkResultCode kSetParamNotJson = 444;
constexpr SdkResultCode kSetParamTimeout = 445;

struct ParamCommand {
    const char* verb;
    DeviceMsg request;
    OutcomeCodes codes;
    SdkResultCode notJson;
    std::string (*buildEvent)(std::string_view id, int channel, int code, std::string_view data);
};

constexpr OutcomeCodes kGetOutcomes{kGetParamTimeout, kGetParamFailed, {}, DeviceMsg::GetParamAnswer};
constexpr OutcomeCodes kSetOutcomes{kSetParamTimeout, kSetParamFailed, {}, DeviceMsg::SetParamAnswer};

constexpr ParamCommand kGetParam{"get", DeviceMsg::GetParam, kGetOutcomes, kGetParamNotJson, BuildGetParamString};
constexpr ParamCommand kSetParam{"set", DeviceMsg::SetParam, kSetOutcomes, kSetParamNotJson, BuildSetParamString};

class ParamCallback : public DeviceRequest {
public:
    ParamCallback(VantriProSession& session, const ParamCommand& command, int channel)
        : DeviceRequest(session), m_command(command), m_nChannel(channel)
    {
    }

private:
    Verdict OnAnswer(const DeviceAnswer& answer) override
    {
        const SdkResultCode code = JudgeJsonAnswer(answer, m_command.codes, m_command.notJson);
        LOG_DEBUG("%s device: %s, channel: %d param %s", m_command.verb, DeviceId().c_str(), m_nChannel,
                  OutcomeWords(code, m_command.codes));
        return EndWith(m_command.buildEvent(DeviceId(), m_nChannel, code, code == kSuccess ? answer.payload : ""));
    }

    const ParamCommand& m_command;
    const int m_nChannel;
};

int RequestParam(VantriProSession& session, const ParamCommand& command, const Command& cmd)
{
    const auto channel = cmd.Int("channel");
    if (!channel || *channel < 0)
        return REFUSE("no channel!");
    return session.Request(command.request, cmd.Json() + '\0',
                           std::make_unique<ParamCallback>(session, command, *channel));
}

} // namespace

int VantriProSession::GetDeviceParam(const Command& cmd)
{
    return RequestParam(*this, kGetParam, cmd);
}

int VantriProSession::SetDeviceParam(const Command& cmd)
{
    return RequestParam(*this, kSetParam, cmd);
}
