// The commands that walk and edit the tree of menus in which a device describes its settings. The whole command goes
// to the device, and its JSON answer to the host; neither is interpreted here.
#include "session/Command.h"
#include "session/VantriProSession.h"

namespace {

struct MenuCodes {
    SdkResultCode unsupported;
    SdkResultCode failed;
    SdkResultCode timeout;
    SdkResultCode notJson;
};

constexpr MenuCodes kGetMainMenuBarCodes{720, 721, 722, 723};
constexpr MenuCodes kGetChildMenuBarCodes{724, 725, 726, 727};
constexpr MenuCodes kSetChildMenuParamCodes{728, 729, 730, 731};
constexpr MenuCodes kGetChildMenuParamCodes{732, 733, 734, 735};
constexpr MenuCodes kGetThirdMenuBarCodes{736, 737, 738, 739};
constexpr MenuCodes kSetThirdMenuParamCodes{740, 741, 742, 743};
constexpr MenuCodes kGetThirdMenuParamCodes{744, 745, 746, 747};

/// What a command is about.
struct MenuPath {
    std::vector<std::string> names;
    std::optional<int> channel;
};

struct MenuCommand {
    const char* verb;
    const char* subject;
    /// How many menu names it needs, and whether a channel.
    std::size_t depth;
    bool perChannel;
    MenuCodes codes;
    DeviceMsg request;
    DeviceMsg answer;
    std::string (*buildEvent)(std::string_view id, const MenuPath& path, int code, std::string_view data);

    constexpr OutcomeCodes Outcomes() const
    {
        return {codes.timeout, codes.failed, {{kDevUnsupported, codes.unsupported}}, answer};
    }
};

/// Calls an event builder with as much of the path as it takes.
template <auto Build, std::size_t... Level>
std::string WithNames(std::string_view id, [[maybe_unused]] const MenuPath& path, int code, std::string_view data)
{
    return Build(id, path.names[Level]..., code, data);
}

template <auto Build>
std::string WithChannel(std::string_view id, const MenuPath& path, int code, std::string_view data)
{
    return Build(id, path.names[0], path.names[1], path.channel.value_or(0), code, data);
}

// clang-format off
constexpr MenuCommand kGetMainMenuBar{"get", "main menu bar", 0, false, kGetMainMenuBarCodes,
    DeviceMsg::GetMainMenuBar, DeviceMsg::GetMainMenuBarAnswer, WithNames<BuildGetMainMenuBarString>};
constexpr MenuCommand kGetChildMenuBar{"get", "sub menu bar", 1, false, kGetChildMenuBarCodes,
    DeviceMsg::GetChildMenuBar, DeviceMsg::GetChildMenuBarAnswer, WithNames<BuildGetChildMenuBarString, 0>};
constexpr MenuCommand kSetChildMenuParam{"set", "specific param", 2, true, kSetChildMenuParamCodes,
    DeviceMsg::SetChildMenuParam, DeviceMsg::SetChildMenuParamAnswer, WithChannel<BuildSetChildMenuParamString>};
constexpr MenuCommand kGetChildMenuParam{"get", "specific param", 2, true, kGetChildMenuParamCodes,
    DeviceMsg::GetChildMenuParam, DeviceMsg::GetChildMenuParamAnswer, WithChannel<BuildGetChildMenuParamString>};
constexpr MenuCommand kGetThirdMenuBar{"get", "third menu bar", 2, false, kGetThirdMenuBarCodes,
    DeviceMsg::GetThirdMenuBar, DeviceMsg::GetThirdMenuBarAnswer, WithNames<BuildGetThirdMenuBarString, 0, 1>};
constexpr MenuCommand kSetThirdMenuParam{"set", "specific param", 3, false, kSetThirdMenuParamCodes,
    DeviceMsg::SetThirdMenuParam, DeviceMsg::SetThirdMenuParamAnswer, WithNames<BuildSetThirdMenuParamString, 0, 1, 2>};
constexpr MenuCommand kGetThirdMenuParam{"get", "specific param", 3, false, kGetThirdMenuParamCodes,
    DeviceMsg::GetThirdMenuParam, DeviceMsg::GetThirdMenuParamAnswer, WithNames<BuildGetThirdMenuParamString, 0, 1, 2>};
// clang-format on

std::string Describe(const MenuPath& path)
{
    std::string text;
    for (std::size_t level = 0; level < path.names.size(); ++level)
        text += Format(" %s: %s,", kMenuLevels.at(level), path.names[level].c_str());
    return path.channel ? text + Format(" channel: %d,", *path.channel) : text;
}

class MenuCallback : public DeviceRequest {
public:
    MenuCallback(VantriProSession& session, const MenuCommand& command, MenuPath path)
        : DeviceRequest(session), m_command(command), m_path(std::move(path))
    {
    }

private:
    Verdict OnAnswer(const DeviceAnswer& answer) override
    {
        const OutcomeCodes outcomes = m_command.Outcomes();
        const SdkResultCode code = JudgeJsonAnswer(answer, outcomes, m_command.codes.notJson);
        LOG_DEBUG("%s device: %s,%s %s %s", m_command.verb, DeviceId().c_str(), Describe(m_path).c_str(),
                  m_command.subject, OutcomeWords(code, outcomes));
        return EndWith(m_command.buildEvent(DeviceId(), m_path, code, code == kSuccess ? answer.payload : ""));
    }

    const MenuCommand& m_command;
    const MenuPath m_path;
};

int RequestMenu(VantriProSession& session, const MenuCommand& command, const Command& cmd)
{
    MenuPath path;
    for (std::size_t level = 0; level < command.depth; ++level) {
        auto name = cmd.Text(kMenuLevels.at(level));
        if (!name)
            return REFUSE("no %s!", kMenuLevels.at(level));
        path.names.push_back(std::move(*name));
    }
    if (command.perChannel) {
        path.channel = cmd.Int("channel");
        if (!path.channel)
            return REFUSE("no channel!");
    }
    return session.Request(command.request, cmd.Json() + '\0',
                           std::make_unique<MenuCallback>(session, command, std::move(path)));
}

} // namespace

int VantriProSession::GetDevMainMenuBar(const Command& cmd)
{
    return RequestMenu(*this, kGetMainMenuBar, cmd);
}

int VantriProSession::GetDevSubMenuBar(const Command& cmd)
{
    return RequestMenu(*this, kGetChildMenuBar, cmd);
}

int VantriProSession::GetDevSubMenuParam(const Command& cmd)
{
    return RequestMenu(*this, kGetChildMenuParam, cmd);
}

int VantriProSession::SetDevSubMenuParam(const Command& cmd)
{
    return RequestMenu(*this, kSetChildMenuParam, cmd);
}

int VantriProSession::GetDevThirdMenuBar(const Command& cmd)
{
    return RequestMenu(*this, kGetThirdMenuBar, cmd);
}

int VantriProSession::GetDevThirdMenuParam(const Command& cmd)
{
    return RequestMenu(*this, kGetThirdMenuParam, cmd);
}

int VantriProSession::SetDevThirdMenuParam(const Command& cmd)
{
    return RequestMenu(*this, kSetThirdMenuParam, cmd);
}
