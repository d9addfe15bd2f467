/*
 * Feeds JSON texts to ParseLocalPushMessage and compares the records it fills, field by field. A
 * text that is refused gives an empty optional, while an accepted one gives a message whose kind
 * tells which of its parts matter. The cases fix the limits of that conversion: numbers are cut or
 * skipped, strings and arrays are cut to the size of their record, and members of the wrong type
 * leave their field at zero or empty.
 */
#include "sdk/LocalPushMessage.h"

#include <gmock/gmock.h>

using namespace netaccess_p2pquorvasdk;
using namespace testing;

namespace {

LocalPushMessage Read(const std::string& text)
{
    // value() throws when the text was refused, so a test that expects a message fails there and
    // does not go on with an empty one.
    return ParseLocalPushMessage(text).value();
}

std::string Repeat(const std::string& text, int count)
{
    // The first copy is there before the loop, and the decrement comes before the test: a count of
    // 3 adds two more and gives "a,a,a". A count of 0 or less still gives one copy.
    std::string all = text;
    while (--count > 0)
        all += ',' + text;
    return all;
}

TEST(LocalPushMessage, TheTypeDecidesTheKind)
{
    // The comparison is exact, so "Login" is kind 0, and "ipc" differs from "IPC". A type that is
    // present wins over a devices array even when it is unknown, the last of two types counts, and
    // an array as the root is an accepted message of kind 0.
    const std::pair<const char*, int> cases[] = {
        {R"({"type":"login"})", 1},
        {R"({"type":"session_status"})", 2},
        {R"({"type":"stream_info"})", 3},
        {R"({"type":"live_playing_percent"})", 4},
        {R"({"type":"cmd_start_record_search"})", 5},
        {R"({"type":"record_search"})", 5},
        {R"({"type":"record_playing_percent"})", 6},
        {R"({"type":"file_end"})", 7},
        {R"({"devices":[]})", 8},
        {R"({"type":"get_param"})", 9},
        {R"({"type":"get_param","devType":"IPC"})", 9},
        {R"({"type":"get_param","devType":"ipc"})", 10},
        {R"({"type":"nvr_voice_talk_status"})", 11},
        {R"({"type":"pause_record"})", 12},
        {R"({"type":"resume_record"})", 13},
        {R"({"type":"Login"})", 0},
        {R"({"type":"set_param","devices":[]})", 0},
        {R"({"type":["login"]})", 0},
        {R"({"type":"login","type":"file_end"})", 7},
        {"[1]", 0},
    };
    for (const auto& [text, kind] : cases)
        EXPECT_EQ(static_cast<int>(Read(text).nKind), kind) << text;
}

TEST(LocalPushMessage, WhatIsNoStrictOrShallowJsonGivesNothing)
{
    // The depth of 5000 would cost a recursive reader a stack frame per level. The last text of
    // the loop also has a quote inside a comment, which would mislead a bracket count that takes
    // it for the start of a string.
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    for (const std::string& text : {std::string(), std::string("7"), std::string(R"({"type":)"), std::string("/**/{}"),
                                    deep, R"({/*"*/"a":)" + deep + "}"})
        EXPECT_FALSE(ParseLocalPushMessage(text)) << text.substr(0, 20);
}

TEST(LocalPushMessage, ACodeIsCutTo32BitsOrSkipped)
{
    // Whole numbers keep their low 32 bits: 4294967701 - 4294967296 is 405, and 2^64 - 1 becomes
    // -1. Fractions are dropped, and a floating value of 2^63 or more fits no 64-bit integer and
    // gives 0.
    const std::pair<std::string, int> cases[] = {{"-2001", -2001}, {"4294967701", 405}, {"18446744073709551615", -1},
                                                 {"30.9", 30},     {"1e300", 0},        {"9223372036854775808.0", 0},
                                                 {R"("7")", 0},    {"null", 0},         {"{}", 0}};
    for (const auto& [value, code] : cases)
        EXPECT_EQ(Read(R"({"type":"login","code":)" + value + "}").nCode, code) << value;
}

TEST(LocalPushMessage, RecordsAreSortedAndThoseWithOneStartAreKeptOnce)
{
    // Milliseconds are cut to seconds, so 10000 and 10500 both start at 10 and the earlier entry
    // of the array stays. The bare 5 is passed over, and the negative end and the text as total
    // give 0.
    const auto records = Read(R"({"type":"record_search","data":[
        {"file_type":1,"ST":30999,"ET":40000,"TT":9001}, 5, {"file_type":7,"ST":10000,"ET":20000,"TT":10000},
        {"file_type":1,"ST":10500}, {"ST":1700000000000,"ET":-1,"TT":"x"}]})")
                             .records;
    std::vector<std::vector<std::int64_t>> read;
    for (const P2PRecordItem& item : records)
        read.push_back({item.nFileType, item.nStartTime, item.nEndTime, item.nTotalTime});
    EXPECT_THAT(read,
                ElementsAre(ElementsAre(2, 10, 20, 10), ElementsAre(1, 30, 40, 9), ElementsAre(0, 1700000000, 0, 0)));
}

// 2^31 s is 2038-01-19 03:14:08 UTC; 2^32 - 1 s is the last that a start time holds.
TEST(LocalPushMessage, RecordsAreOrderedByStartOnBothSidesOf2038)
{
    // Compared as signed 32-bit values, the starts from 2147483648 on would be negative and come
    // first. 2147483647999 ms is cut down, not rounded, to 2147483647 s.
    const auto records = Read(R"({"type":"record_search","data":[
        {"ST":4294967295000}, {"ST":2147483648000}, {"ST":1700000000000}, {"ST":2147483647999}, {"ST":3000000000000}]})")
                             .records;
    std::vector<std::uint32_t> starts;
    for (const P2PRecordItem& item : records)
        starts.push_back(item.nStartTime);
    EXPECT_THAT(starts, ElementsAre(1700000000u, 2147483647u, 2147483648u, 3000000000u, 4294967295u));
}

TEST(LocalPushMessage, DevicesKeepTheirPlaces)
{
    // The entry that is no object still takes a place, as an empty record, so indexes match those
    // of the array. DevOnlineSta counts only as a boolean, the port 2^32 becomes 0, and 70 letters
    // are cut to 63 to leave room for the terminator.
    const auto devices = Read(R"({"devices":[
        {"SerialNum":"S1","dev_local_ip":"10.0.0.7","dev_local_port":8000,"DevChannelNum":4,"DEVICE_TYPE":"my-p6x",
         "DevOnlineSta":true}, "junk",
        {"DEVICE_TYPE":")" + std::string(70, 'N') +
                              R"(","DevOnlineSta":1,"dev_local_port":4294967296}]})")
                             .devices;
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_THAT(devices[0], FieldsAre(StrEq("S1"), StrEq("10.0.0.7"), 8000, 0, 4, 1, Each(0), StrEq("my-p6x")));
    EXPECT_THAT(devices[1], FieldsAre(StrEq(""), StrEq(""), 0, 0, 0, 0, _, StrEq("")));
    EXPECT_THAT(devices[2], FieldsAre(_, _, 0, 1, 0, 0, _, StrEq(std::string(63, 'N'))));
}

TEST(LocalPushMessage, ChannelInformationIsCutToItsRecord)
{
    // Twelve resolutions of 25 letters and, below, five streams are more than the record holds.
    // The expected result has 3 streams, with each name cut to 19 letters.
    const std::string stream = R"({"now_resolution":2,"frame_rate":{"totle_rate":30,"now_rate":25},"resolution":[)" +
                               Repeat('"' + std::string(25, 'r') + '"', 12) + "]}";
    const LocalPushMessage message = Read(
        R"({"type":"get_param","device_id":"A-long-serial-number","channel_id":2,"channel_name":"Gate",
        "motswitch":false,"motDetOn":1,"tfCardAvlCap":1.5,"tfCardTotalCap":32,
        "enable":{"now_code_type":7,"isopen":true,"exist_code_type":[3,"H265"]},"stream":[)" +
        Repeat(stream, 5) + "]}");
    // The message keeps the whole id, while the copy in the fixed record is cut to 15 characters.
    EXPECT_EQ(message.strDeviceId, "A-long-serial-number");
    const auto streams = Each(FieldsAre(Each(StrEq(std::string(19, 'r'))), 2, 30, 25));
    EXPECT_THAT(message.stChannelInfo, FieldsAre(StrEq("A-long-serial-n"), 2, StrEq("Gate"), streams, 3, 0, 1, Each(0),
                                                 7, 1, 1, StrEq("1.5000 G / 32.0000 G")));
}

TEST(LocalPushMessage, DeviceInformationIsCutToItsRecord)
{
    // Of the 12 disks 10 are kept, and the id is cut to 14 characters here, one fewer than in the
    // channel record.
    const __tagDeviceInfo info =
        Read(R"({"type":"get_param","device_id":"A-long-serial-number","devType":"NVR","diskinfo":[)" +
             Repeat(R"({"DiskPort":1,"DiskTotalCap":2000,"DiskAvlCap":1500})", 12) + "]}")
            .stDeviceInfo;
    EXPECT_THAT(info, FieldsAre(StrEq("A-long-serial-"), StrEq("NVR"), 10, Each(FieldsAre(1, 1500, 2000))));
}

TEST(LocalPushMessage, MembersOfTheWrongTypeAreSkipped)
{
    // The stream entry 4 is no object but still counts, so there are two streams of zeros. One
    // capacity given as text leaves the whole capacity string empty, although the other is a valid
    // number.
    const __tagChannelInfo info = Read(R"({"type":"get_param","device_id":7,"channel_id":"2","channel_name":[],
        "devType":{},"motswitch":true,"motDetOn":"no","enable":[1],"tfCardAvlCap":"1","tfCardTotalCap":2,
        "stream":[4,{"frame_rate":9,"resolution":{"a":1},"now_resolution":1e30}]})")
                                      .stChannelInfo;
    const auto streams = Each(FieldsAre(Each(StrEq("")), 0, 0, 0));
    EXPECT_THAT(info, FieldsAre(StrEq(""), 0, StrEq(""), streams, 2, 0, 0, _, 0, 1, 0, StrEq("")));
}

} // namespace
