/*
 * Checks how a search for recordings turns the device's pages into one event. Several answers can
 * arrive for one request; their records are gathered until the announced total is reached, and a
 * failure gives null in place of the list. While it runs, a search occupies the channel's playback
 * slot, or the download slot if the flag is set, and its event goes to the matching inbox.
 */
#include "session/SessionFixture.h"

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

constexpr const char* kSearch = "cmd_start_record_search";

std::string Members(int channel = 2, const char* more = "")
{
    return Format(R"("channel_id":%d,"file_type":4,"time_zone":28800,"start_time":1700000000000,)"
                  R"("end_time":1700000060000,"stream_id":1%s)",
                  channel, more);
}

// The data is inserted as raw JSON, so it is an array or the word null.
std::string Event(const std::string& code, const std::string& data)
{
    return R"({"type":"record_search","device_id":"DEV","channel_id":2,"stream_id":1,"code":)" + code + R"(,"data":)" +
           data + "}";
}

/// A record that starts at that millisecond and is otherwise 0.
std::string Record(int start)
{
    // A record has 53 bytes: 4 for the file type, 8 for the start, and 41 for the end, the
    // duration and the rest.
    return ByteWriter().Zeros(4).Little<std::int64_t>(start).Zeros(41).Take();
}

// Total, count and records are given separately so that tests can make them contradict each other.
std::string Page(std::uint32_t total, std::uint32_t count, std::string_view records)
{
    ByteWriter page;
    page.Append(Hex("0A 1C 2C 32")).Big<std::uint32_t>(total).Append(Hex("42")).Big<std::uint32_t>(count);
    return page.Append(Hex("5D 00 02")).Big<std::uint32_t>(records.size()).Append(records).Append(Hex("0B")).Take();
}

using RecordSearch = SessionFixture;

TEST_F(RecordSearch, GathersThePagesIntoOneEvent)
{
    const SentMessage request = Ask(kSearch, Members());
    EXPECT_THAT(request, IsMessage(0x2038, "0A 10 02 21 7080 33 0000018BCFE56800 43 0000018BCFE65260 50 04 60 01 0B"));
    EXPECT_EQ(request.timeout, 25s);

    // One record of 0x35, or 53, bytes with extreme values: the type, start and end are signed,
    // while FFFFFFFF as TT must come out as 4294967295.
    Answer(request, 0x2039,
           Hex("0A 1C 2C 30 03 40 01 5D 00 00 35 FEFFFFFF 0068E5CF8B010000 FFFFFFFFFFFFFFFF FFFFFFFF") +
               std::string(29, 'x') + Hex("0B"));
    // A page with the total 3 and no records does not end the search.
    Answer(request, 0x2039, Hex("0A 1C 2C 30 03 4C 0B"));
    EXPECT_THAT(TakeEvents(), IsEmpty());
    // The count of 2 decides, so the third record is ignored and 1 + 2 reaches the total of 3.
    Answer(request, 0x2039, Page(3, 2, Record(5) + Record(6) + Record(7)));
    EXPECT_THAT(TakeEvents(), ElementsAre(Event("0", R"([{"file_type":-2,"ST":1700000000000,"ET":-1,"TT":4294967295},)"
                                                     R"({"file_type":0,"ST":5,"ET":0,"TT":0},)"
                                                     R"({"file_type":0,"ST":6,"ET":0,"TT":0}])")));
    EXPECT_EQ(Pending(), 0U);
}

TEST_F(RecordSearch, FindsNothingOrFails)
{
    ExpectOutcomes(kSearch, Members(), Event("#", "[]"),
                   {{0x2039, Page(0, 0, ""), 0}, {0x2039, Hex("0A 1C 2C 3C 4C 0B"), 0}, {0x2039, "", 0}});
    // An announced count must be backed by bytes: a missing count, missing records or a last
    // record that is one byte short fails the whole search.
    ExpectOutcomes(kSearch, Members(), Event("#", "null"),
                   {
                       {kSilence, "", 426},
                       {0x2100, GenericResult(0), 425},
                       {0x2039, Hex("0A 1C 2C 3C 0B"), 425},
                       {0x2039, Hex("0A 1C 2C 30 01 40 01 0B"), 425},
                       {0x2039, Page(2, 2, Record(1) + Record(2).substr(1)), 425},
                       {0x2039, Page(81'037'119, 81'037'119, Record(1)), 425}, // Times 53 it is 11 modulo 2^32.
                   });
}

TEST_F(RecordSearch, PagesThatMissTheTotalEndByAnEmptyPageTheTimeOutOrTheBound)
{
    SentMessage request = Ask(kSearch, Members());
    Answer(request, 0x2039, Page(9, 1, Record(1)));
    // A wholly empty answer ends the search early, and what was gathered so far is reported as
    // success.
    Answer(request, 0x2039, "");
    EXPECT_THAT(TakeEvents(), ElementsAre(Event("0", R"([{"file_type":0,"ST":1,"ET":0,"TT":0}])")));

    request = Ask(kSearch, Members());
    // Two records overshoot the total of 1, which does not end the search; the time-out then
    // discards them.
    Answer(request, 0x2039, Page(1, 2, Record(1) + Record(2)));
    TimeOut(request);
    EXPECT_THAT(TakeEvents(), ElementsAre(Event("426", "null")));

    request = Ask(kSearch, Members());
    // Each page adds 150 records to a total of 1 that is already passed. Answer gives false once
    // the search has ended itself, and the assertion keeps a search without a bound from looping
    // forever.
    const std::string endless = Page(1, 150, std::string(150 * 53, '\1'));
    for (int pages = 0; Answer(request, 0x2039, endless); ++pages)
        ASSERT_LT(pages, 1000);
    EXPECT_THAT(TakeEvents(), ElementsAre(Event("425", "null")));
}

TEST_F(RecordSearch, HoldsThePlaybackOfItsChannelOrWithTheFlagItsDownload)
{
    const std::string forDownload = Members(2, R"(,"down_record_file_flag":1)");
    // Members with a duration also form a valid range for play and download, so their refusals are
    // due to the slot.
    const std::string range = Members(2, R"(,"duration":10)");
    ASSERT_EQ(Run(kSearch, Members()), 0);
    ExpectRefused(kSearch, {Members()});
    ExpectRefused("cmd_play_record_stream", {range});
    EXPECT_EQ(Run(kSearch, Members(3)), 0);

    // The flag chooses the other slot, so this search can run beside the first one on channel 2.
    const SentMessage request = Ask(kSearch, forDownload);
    EXPECT_THAT(ToHex(request.payload), HasSubstr("60 01 70 01 0B"));
    ExpectRefused("cmd_download_record_file", {range});
    Answer(request, 0x2039, "");
    EXPECT_THAT(downloadEvents.Items(), ElementsAre(Event("0", "[]")));
    EXPECT_THAT(TakeEvents(), IsEmpty());

    // The finished search has released the slot, which the download now takes, and that in turn
    // keeps a search out.
    Answer(Ask("cmd_download_record_file", range), 0x2041, Hex("0A 0B"));
    ExpectRefused(kSearch, {forDownload});
}

TEST_F(RecordSearch, RefusesMalformedCommands)
{
    // Replaces a name to make its member missing, or a value to make it invalid. The searched text
    // must occur in Members(), or replace throws.
    const auto with = [](const std::string& from, const char* to) {
        return Members().replace(Members().find(from), from.size(), to);
    };
    ExpectRefused(kSearch, {with("channel_id", "x"), with("file_type", "x"), with("time_zone", "x"),
                            with("start_time", "x"), with("end_time", "x"), with("stream_id", "x"), Members(-1),
                            with("1700000000000", "-1"), Members(2, R"(,"down_record_file_flag":"1")")});
}

} // namespace
