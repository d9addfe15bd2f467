#include "session/media/MediaFixture.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

constexpr const char* kUpload = "cmd_upload_face_lib";
constexpr MissionKey kFaceMission = 50000;

std::string UploadEvent(const std::string& code)
{
    return R"({"type":"upload_face_lib","device_id":"DEV","code":)" + code + "}";
}

using Faces = MediaFixture;

TEST_F(Faces, TheCommandGoesToTheDeviceCompactlyOnceItIsReady)
{
    const SentMessage request = Ask(kUpload, R"( "z" : [1, 0.5],  "a": "x y" )");
    EXPECT_THAT(request, IsMessage(0x2080, ""));
    EXPECT_EQ(request.timeout, 90s);
    EXPECT_EQ(port.Accepted(), 0U);

    Answer(request, 0x2081);
    EXPECT_THAT(ToHex(port.Take(0x2B)), testing::EndsWith("0A 1C 20 05 3C 50 01 0B 0B 0B"));
    ExpectBytes(R"(CDAB4523 32000020 33000000 '{"cmd":"cmd_upload_face_lib","z":[1,0.5],"a":"x y"}')");
    Skip(80s);
    EXPECT_THAT(TakeEvents(), IsEmpty());

    Answer(request, 0x2100, GenericResult(0));
    EXPECT_THAT(TakeEvents(), ElementsAre(UploadEvent("0")));
    EXPECT_TRUE(WaitFor([&] { return port.OpenLinks() == 0; }));
}

TEST_F(Faces, AnyOtherAnswerIsFinalAndRemovesTheStream)
{
    isIPV6 = true;
    const Outcome outcomes[] = {
        {0x2082, GenericResult(0), 0},
        {0x2100, GenericResult(4), 713},
        {0x2100, GenericResult(33), 714},
        {0x2100, GenericResult(3), 712},
        {0x2100, Hex("0A 0B"), 712},
        {0x2100, "", 712},
        {0x2081, "", 600},
    };
    for (const Outcome& outcome : outcomes) {
        ExpectOutcomes(kUpload, "", UploadEvent("#"), {outcome});
        EXPECT_FALSE(HasStream(kFaceMission)) << outcome.code;
    }
}

TEST_F(Faces, ALaterUploadReplacesTheLinkThatATimeOutLeft)
{
    const SentMessage first = Ask(kUpload, R"("n":1)");
    Answer(first, 0x2081);
    AwaitOpen();
    ExpectBytes(R"(CDAB4523 32000020 23000000 '{"cmd":"cmd_upload_face_lib","n":1}')");
    TimeOut(first);
    EXPECT_THAT(TakeEvents(), ElementsAre(UploadEvent("711")));
    EXPECT_TRUE(HasStream(kFaceMission));

    Answer(Ask(kUpload, R"("n":2)"), 0x2081);
    AwaitOpen();
    ExpectBytes(R"(CDAB4523 32000020 23000000 '{"cmd":"cmd_upload_face_lib","n":2}')");
    EXPECT_EQ(port.Accepted(), 2U);
    EXPECT_TRUE(WaitFor([&] { return port.OpenLinks() == 1; }));
}

TEST_F(Faces, AnUploadWhoseStreamAnOverlappingOneRemovedFails)
{
    const SentMessage first = Ask(kUpload);
    const SentMessage second = Ask(kUpload);
    Answer(first, 0x2100, GenericResult(33));
    Answer(second, 0x2081);
    EXPECT_THAT(TakeEvents(), ElementsAre(UploadEvent("714"), UploadEvent("712")));
    EXPECT_EQ(Pending(), 0U);
}

TEST_F(Faces, SwitchesTheMode)
{
    constexpr const char* kSwitch = "cmd_switch_face_mode";
    ExpectRefused(kSwitch, {R"("channel_id":1)", R"("face_mode":1)", R"("channel_id":1,"face_mode":"1")"});
    ExpectOutcomes(kSwitch, R"("channel_id":1,"face_mode":2)",
                   R"({"type":"switch_face_mode","device_id":"DEV","channel_id":1,"code":#})",
                   {{0x2100, GenericResult(0), 0},
                    {0x2100, "", 0},
                    {kSilence, "", 716},
                    {0x2100, GenericResult(5), 717},
                    {0x2100, Hex("0A 0B"), 717},
                    {0x2081, GenericResult(0), 717},
                    {0x2100, GenericResult(4), 718},
                    {0x2100, GenericResult(32), 718}});
    EXPECT_THAT(Ask(kSwitch, R"("channel_id":1,"face_mode":0)"), IsMessage(0x2086, "0A 10 01 2C 0B"));
    // The record's numbers are unsigned, so a negative mode takes the eight-byte form.
    const SentMessage request = Ask(kSwitch, R"("channel_id":3,"face_mode":-300)");
    EXPECT_THAT(request, IsMessage(0x2086, "0A 10 03 23 00000000FFFFFED4 0B"));
    EXPECT_EQ(request.timeout, 30s);
}

} // namespace
