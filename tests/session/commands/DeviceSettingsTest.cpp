// PTZ, the update notice, parameters and menus.
#include "session/SessionFixture.h"

using namespace testing;

namespace {

using DeviceControlTest = SessionFixture;

/// A command that travels as JSON text.
struct JsonCommand {
    const char* type;
    /// Each is required.
    std::vector<std::string> members;
    int request;
    int unsupported, failed, timeout, notJson;
    /// The event's own members after "device_id": alone, and behind those of the device.
    std::string plain;
    std::string appended;
};

const std::string kMain = R"(,"main_menu":"m")";
const std::string kChild = R"(,"child_menu":"c")";
const std::string kThird = R"(,"third_menu":"t")";
const std::string kChannel = R"(,"channel":2)";
const std::string kChannelId = R"(,"channel_id":2)";

const JsonCommand kJsonCommands[] = {
    {"get_param", {kChannel}, 0x2050, 440, 440, 442, 441, kChannelId, kChannelId},
    {"set_param", {kChannel}, 0x204C, 443, 443, 445, 444, kChannelId, kChannelId},
    {"get_main_menu_bar", {}, 0x2090, 720, 721, 722, 723, "", ""},
    {"get_child_menu_bar", {kMain}, 0x2092, 724, 725, 726, 727, kMain, kMain},
    {"set_child_menu_param",
     {kMain, kChild, kChannel},
     0x2094,
     728,
     729,
     730,
     731,
     kMain + kChild + kChannelId,
     kChannelId + kMain + kChild},
    {"get_child_menu_param",
     {kMain, kChild, kChannel},
     0x2096,
     732,
     733,
     734,
     735,
     kMain + kChild + kChannelId,
     kChannelId + kMain + kChild},
    {"get_third_menu_bar", {kMain, kChild}, 0x2098, 736, 737, 738, 739, kMain + kChild, kMain + kChild},
    {"set_third_menu_param",
     {kMain, kChild, kThird},
     0x209A,
     740,
     741,
     742,
     743,
     kMain + kChild + kThird,
     kMain + kChild + kThird},
    {"get_third_menu_param",
     {kMain, kChild, kThird},
     0x209C,
     744,
     745,
     746,
     747,
     kMain + kChild + kThird,
     kMain + kChild + kThird},
};

class JsonCommandTest : public SessionFixture, public WithParamInterface<JsonCommand> {
protected:
    /// The command's members, with one of them replaced.
    static std::string Members(const std::string& replaced = "", const std::string& replacement = "")
    {
        std::string text = R"("dev_passwd":"pw")";
        for (const std::string& member : GetParam().members)
            text += member == replaced ? replacement : member;
        return text;
    }

    const std::string m_type = GetParam().type;
    const std::string m_name = "cmd_" + m_type;
    const int m_answer = GetParam().request + 1;
};

} // namespace

TEST_F(DeviceControlTest, Ptz)
{
    const char* members = R"("channel_id":0,"ptz_cmd":4294967295)";
    ExpectRefused("cmd_ptz_control", {members});
    PlayLive(0);
    ExpectRefused("cmd_ptz_control", {R"("channel_id":0)", R"("ptz_cmd":1)", R"("channel_id":0,"ptz_cmd":-1)"});
    ExpectOutcomes("cmd_ptz_control", members, R"({"type":"ptz_status","device_id":"DEV","channel_id":0,"code":#})",
                   {{0x2100, GenericResult(0), 0},
                    {kSilence, "", 449},
                    {0x2100, GenericResult(3), 703},
                    {0x2100, GenericResult(7), 701},
                    {0x2100, GenericResult(8), 702},
                    {0x2100, GenericResult(9), 451},
                    {0x2100, GenericResult(4), 450},
                    {0x2100, "", 450},
                    {0x2100, Hex("0A 1C 0B"), 450},
                    {0x205D, GenericResult(0), 450}});
    EXPECT_THAT(Ask("cmd_ptz_control", members), IsMessage(0x205C, "0A 1C 23 00000000FFFFFFFF 0B"));
}

TEST_F(DeviceControlTest, UpdateNotice)
{
    const char* members = R"("channel_id":1,"dev_update_url":"http://a/b")";
    ExpectRefused("cmd_dev_update",
                  {R"("channel_id":1)", R"("dev_update_url":"")", R"("channel_id":1,"dev_update_url":5)"});
    ExpectOutcomes("cmd_dev_update", members, R"({"type":"dev_update","device_id":"DEV","channel_id":1,"code":#})",
                   {{0x2100, GenericResult(0), 0},
                    {kSilence, "", 448},
                    {0x2100, GenericResult(5), 447},
                    {0x2100, "", 447},
                    {0x2061, "", 447}});
    EXPECT_THAT(Ask("cmd_dev_update", members), IsMessage(0x2060, "0A 10 01 26 0A 'http://a/b' 0B"));
    EXPECT_THAT(Ask("cmd_dev_update", R"("channel_id":0,"dev_update_url":"")"), IsMessage(0x2060, "0A 1C 0B"));
}

TEST_P(JsonCommandTest, TheWholeCommandGoesOutAndTheWholeAnswerComesBack)
{
    const SentMessage request = Ask(m_name, Members() + R"(, "z" : [ 1, {"a": "\u0041"} ])");
    EXPECT_EQ(request.command, GetParam().request);
    EXPECT_EQ(request.timeout, 30s);
    EXPECT_EQ(request.payload, R"({"cmd":")" + m_name + "\"," + Members() + R"(,"z":[1,{"a":"A"}]})" + '\0');

    // The text ends at its NUL or with the payload, whichever comes first.
    Answer(request, m_answer, std::string(R"({"a": 1})") + '\0' + "rest");
    Answer(Ask(m_name, Members()), m_answer, std::string_view(R"({"a": 1}rest)").substr(0, 8));
    const auto event = R"({"a":1,"type":")" + m_type + R"(","code":0,"device_id":"DEV")" + GetParam().appended + "}";
    EXPECT_THAT(TakeEvents(), ElementsAre(event, event));
}

TEST_P(JsonCommandTest, EveryOtherOutcomeHasThePlainForm)
{
    const JsonCommand& command = GetParam();
    for (const std::string& member : command.members)
        ExpectRefused(m_name, {Members(member), Members(member, member.substr(0, member.find(':')) + ":null")});

    ExpectOutcomes(m_name, Members(),
                   R"({"type":")" + m_type + R"(","device_id":"DEV")" + command.plain + R"(,"code":#})",
                   {{m_answer, "", 0},
                    {m_answer, "[1]", 0},
                    {m_answer, R"({"a":)", command.notJson},
                    {m_answer, std::string(4000, '[') + std::string(4000, ']'), command.notJson},
                    {m_answer, R"({"a":2e308})", command.notJson},
                    {m_answer, R"({"a":[-10e308]})", command.notJson},
                    {m_answer, R"({"a":{"b":1.8e308}})", command.notJson},
                    {kSilence, "", command.timeout},
                    {0x2100, GenericResult(4), command.unsupported},
                    {0x2100, GenericResult(0), command.failed},
                    {0x2100, "", command.failed},
                    {m_answer + 2, "{}", command.failed}});
}

INSTANTIATE_TEST_SUITE_P(, JsonCommandTest, ValuesIn(kJsonCommands), [](const auto& test) { return test.param.type; });
