#include "signalling/tars/TarsUniPacket.h"
#include "support/Hex.h"

#include <gmock/gmock.h>

using tars::TarsUniPacket;
using testing::StrEq;
using testing::ThrowsMessage;

namespace {

TarsUniPacket Decoded(std::string_view hex)
{
    TarsUniPacket packet;
    packet.decode(Hex(hex));
    return packet;
}

template <class Action>
void ExpectError(Action action, const char* text)
{
    EXPECT_THAT(action, ThrowsMessage<std::runtime_error>(StrEq(text)));
}

/// An answer that returns 7, up to its last required field. The length in front is never looked at.
const std::string kAnswer = "00 00 00 00  10 03 41 01 2C 56 01 'S' 66 01 'F'"
                            "7D 00 00 0B  08 00 01 06 00 1D 00 00 02 00 07";

} // namespace

TEST(TarsUniPacket, EncodesOneFrameWithSortedAttributes)
{
    TarsUniPacket packet;
    ExpectError([&] { packet.encode(); }, "ServantName must not be empty");
    packet.sServantName = "S";
    ExpectError([&] { packet.encode(); }, "FuncName must not be empty");
    packet.sFuncName = "F";
    packet.iRequestId = 300;
    packet.put("b", 1);
    packet.put("a", 9);
    packet.put("a", "x");

    EXPECT_EQ(ToHex(packet.encode()), ToHex(Hex("00 00 00 30  10 03 2C 3C 41 01 2C 56 01 'S' 66 01 'F'"
                                                "7D 00 00 16  08 00 02"
                                                "    06 01 'a' 1D 00 00 03 06 01 'x'"
                                                "    06 01 'b' 1D 00 00 02 00 01"
                                                "8C 98 0C A8 0C")));
}

TEST(TarsUniPacket, DecodesAnAnswer)
{
    const TarsUniPacket packet = Decoded(kAnswer);
    EXPECT_EQ(packet.iRequestId, 300);
    EXPECT_EQ(packet.sFuncName, "F");
    EXPECT_EQ(packet.returnValue(), 7);
    EXPECT_EQ(packet.resultCode(), 0);

    ExpectError([&] { packet.get<int>("sRsp"); }, "UniAttribute not found key:sRsp");
    ExpectError([] { TarsUniPacket().returnValue(); }, "UniAttribute not found key:");
    ExpectError([] { Decoded("00 00 00"); }, "packet length too short");
    ExpectError([] { Decoded("00 00 00 00 10 03 4C 56 00 66 00 8C"); }, "require field not exist, tag: 7");
}

TEST(TarsUniPacket, TheResultCodeIsTheLeadingNumberOfItsStatusEntry)
{
    const std::pair<const char*, int> cases[] = {
        {"03 '12x'", 12}, {"03 ' -4'", -4}, {"02 'no'", 0}, {"0A '4294967296'", 2147483647}};
    for (const auto& [text, code] : cases)
        EXPECT_EQ(Decoded(kAnswer + "A8 00 01 06 12 'STATUS_RESULT_CODE' 16" + text).resultCode(), code) << text;
}
