// A built session for the tests of commands, and the two tables that every command is put through.
#pragma once

#include "session/SessionRig.h"
#include "support/Hex.h"

#include <gmock/gmock.h>

/// The generic answer with a result from 0 to 127.
inline std::string GenericResult(int result)
{
    return Hex("0A 1C 20") + static_cast<char>(result) + Hex("0B");
}

/// Stands in an Outcome for the message number when the device stays silent.
constexpr int kSilence = 0;

/// One answer and the code that it must yield.
struct Outcome {
    int command;
    std::string payload;
    int code;
};

class SessionFixture : public testing::Test, public SessionRig {
protected:
    using SessionRig::Run;

    SessionFixture()
    {
        OpenLocal();
        Build();
    }

    /// Files the channel's live stream and has the device accept it.
    void PlayLive(int channel)
    {
        const auto request = Ask("cmd_play_live_video", Format(R"("channels":[%d],"stream_type":[0])", channel));
        const std::string entry = ByteWriter().Little<std::uint16_t>(channel).Zeros(8).Take();
        ASSERT_TRUE(Answer(request, 0x2021, Hex("0A 10 01 2D 00 00 0A") + entry + Hex("0B")));
        ASSERT_THAT(TakeEvents(), testing::ElementsAre(testing::HasSubstr(R"("code":0,)")));
    }

    /// Sends the command once for each outcome. Every answer must end the request with one event: the given text, its
    /// "#" replaced by the code.
    void ExpectOutcomes(std::string_view name, std::string_view members, const std::string& event,
                        const std::vector<Outcome>& outcomes)
    {
        for (const Outcome& outcome : outcomes) {
            SCOPED_TRACE(
                Format("answer %x: %s", static_cast<unsigned>(outcome.command), ToHex(outcome.payload).c_str()));
            const SentMessage request = Ask(name, members);
            ASSERT_TRUE(outcome.command == kSilence ? TimeOut(request)
                                                    : Answer(request, outcome.command, outcome.payload));
            const auto expected = std::string(event).replace(event.find('#'), 1, std::to_string(outcome.code));
            EXPECT_THAT(TakeEvents(), testing::ElementsAre(expected));
            EXPECT_EQ(Pending(), 0u);
        }
    }

    /// With each list of members the command must fail and send nothing.
    void ExpectRefused(std::string_view name, const std::vector<std::string>& memberLists)
    {
        for (const std::string& members : memberLists) {
            const std::size_t before = sent.Size();
            EXPECT_EQ(Run(name, members), -1) << name << ' ' << members;
            EXPECT_EQ(sent.Size(), before) << name << ' ' << members;
        }
    }
};

/// Matches a SentMessage by its number and its payload, given as for Hex.
MATCHER_P2(IsMessage, command, hex, "")
{
    *result_listener << Format("is %x: ", static_cast<unsigned>(arg.command)) << ToHex(arg.payload);
    return arg.command == command && arg.payload == Hex(hex);
}
