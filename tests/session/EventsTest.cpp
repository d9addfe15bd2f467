#include "session/Events.h"

#include "session/nat/NetInfo.h"
#include "signalling/Json.h"

#include <gtest/gtest.h>

// The events of the session's own commands are pinned where those are tested.
TEST(Events, HaveTheseTexts)
{
    rapidjson::Document records;
    ASSERT_TRUE(ParseJson(R"([ {"file_type": 1, "ST": 1700000000000} ])", records));
    const NetInfo app{1, NatTypeCode::Symmetric, {{{1, 2, 3}, {4, 40000, 5}}}, {{{5000, 0, 0xC0A80102}, {6, 0, 7}}}};

    const std::pair<std::string, const char*> cases[] = {
        {BuildLoginString(-1, 100), R"({"type":"login","code":-1,"percent":100})"},
        {BuildSessionStatusString("D", 405), R"({"type":"session_status","device_id":"D","code":405})"},
        {BuildP2pStatusString("D", ConnType::Udt, 0), R"({"type":"p2p_status","device_id":"D","connType":4,"code":0})"},
        {BuildNatInfoString("D", app, {}),
         R"({"type":"nat_info","device_id":"D","app_nat":{"nat_type":7,"public_ip":"192.168.1.2","public_port":5000,)"
         R"("port_change_law":2,"port_change_value":40000},"dev_nat":{"nat_type":0,"public_ip":"0.0.0.0",)"
         R"("public_port":0,"port_change_law":0,"port_change_value":0}})"},
        {BuildLivePlayingPercentString("D", 1, 2, 601, 0, ConnType::Relay),
         R"({"type":"live_playing_percent","device_id":"D","channel_id":1,"stream_id":2,"code":601,"percent":0,)"
         R"("connType":6})"},
        {BuildRecordPlayingPercentString("D", 1, 2, 0, 30, ConnType::LocalTcp),
         R"({"type":"record_playing_percent","device_id":"D","channel_id":1,"stream_id":2,"code":0,"percent":30,)"
         R"("connType":1})"},
        {BuildDownloadRecordFileString("D", 1, 2, 0, 30, ConnType::UpnpTcp),
         R"({"type":"download_record_file","device_id":"D","channel_id":1,"stream_id":2,"code":0,"percent":30,)"
         R"("connType":3})"},
        {BuildRecordSearchString("D", 1, 2, 0, records),
         R"({"type":"record_search","device_id":"D","channel_id":1,"stream_id":2,"code":0,)"
         R"("data":[{"file_type":1,"ST":1700000000000}]})"},
        {BuildRecordSearchString("D", 1, 2, 426, rapidjson::Value()),
         R"({"type":"record_search","device_id":"D","channel_id":1,"stream_id":2,"code":426,"data":null})"},
        {BuildPauseRecordString("D", 1, 433), R"({"type":"pause_record","device_id":"D","channel_id":1,"code":433})"},
        {BuildResumeRecordString("D", 1, 436), R"({"type":"resume_record","device_id":"D","channel_id":1,"code":436})"},
        {BuildVariableRecordString("D", 1, 0), R"({"type":"variable_record","device_id":"D","channel_id":1,"code":0})"},
        {BuildSwitchFaceModeString("D", 1, 0),
         R"({"type":"switch_face_mode","device_id":"D","channel_id":1,"code":0})"},
        {BuildUploadFaceLibString("D", 714), R"({"type":"upload_face_lib","device_id":"D","code":714})"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(text, expected);
}

TEST(Events, EscapeOnlyWhatJsonDemands)
{
    using namespace std::string_literals;
    EXPECT_EQ(BuildFileEndString("\"\\/\b\t\n\f\r\x1F\0\xC3\xA4\xFF"s, 0),
              R"({"type":"file_end","device_id":"\"\\/\b\t\n\f\r\u001F\u0000)"
              "\xC3\xA4\xFF"
              R"(","channel_id":0})");
}

TEST(Events, OwnMembersFollowThoseOfTheDevice)
{
    EXPECT_EQ(BuildGetParamString("D", 2, 0, R"({ "type": "x", "list": [1, 2.5, {"a": null}] })"),
              R"({"type":"x","list":[1,2.5,{"a":null}],"type":"get_param","code":0,"device_id":"D","channel_id":2})");
    EXPECT_EQ(BuildGetParamString("D", 2, 0, "{}"), R"({"type":"get_param","code":0,"device_id":"D","channel_id":2})");
    for (const char* noObject : {"", "[1]", "7", "{"})
        EXPECT_EQ(BuildGetParamString("D", 2, 0, noObject),
                  R"({"type":"get_param","device_id":"D","channel_id":2,"code":0})");
}
