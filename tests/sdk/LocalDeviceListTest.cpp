// The local device table as the host reads it: whatever one device answers, the others stay in the list.
#include "sdk/LocalPushMessage.h"
#include "session/Command.h"
#include "signalling/LocalDeviceTable.h"

#include <gmock/gmock.h>

using namespace netaccess_p2pquorvasdk;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

constexpr std::uint32_t kSourceIp = 0xC0000201;
constexpr const char* kGood = R"({"SerialNum":"GOOD","DevPort":80,"DEVICE_TYPE":"IPC"})";

class HostList : public testing::Test, protected LocalDeviceTable::LocalSearchCallback {
protected:
    void LocalDeviceChangedCb(const std::string& /*deviceId*/, const LocalDevRecord& /*dev*/) override {}

    /// The serial numbers in the list as the host reads it.
    std::vector<std::string> Read() const
    {
        std::string text;
        // Failure comes back as a marker string, so the matcher prints which step went wrong and
        // an unreadable list never passes for an empty one.
        if (m_table.GetAllLocalDevice(text) != 0)
            return {"empty table"};
        const auto message = ParseLocalPushMessage(text);
        if (!message)
            return {"no list"};
        std::vector<std::string> serials;
        for (const P2PLocalDevice& device : message->devices)
            serials.emplace_back(device.szSerialNum);
        return serials;
    }

    LocalDeviceTable m_table{*this};
};

/// An answer whose arrays reach the given depth, the answer's own object counted.
std::string Nested(int depth)
{
    // The object is one level and each bracket pair another, so Nested(3) gives an object whose
    // "x" is [[]]. The depth must be at least 1, since a negative count would turn into a huge
    // string length.
    return R"({"SerialNum":"DEEP","x":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

} // namespace

TEST_F(HostList, ANumberBeyondTheRangeOfADoubleIsTextThatDoesNotParse)
{
    for (const char* number : {"2e308", "-10e308", "1.8e308"}) {
        rapidjson::Document document;
        EXPECT_FALSE(ParseJson(R"({"a":[)" + std::string(number) + "]}", document)) << number;
        EXPECT_FALSE(Command().Parse(R"({"cmd":"cmd_set_param","device_id":"D","a":)" + std::string(number) + "}"));

        m_table.DeleteAllLocalDevice();
        EXPECT_EQ(m_table.ParseDeviceReply(kGood, kSourceIp, 0), 0);
        EXPECT_EQ(m_table.ParseDeviceReply(R"({"SerialNum":"BAD","a":)" + std::string(number) + "}", kSourceIp, 0), -1);
        EXPECT_THAT(Read(), ElementsAre("GOOD")) << number;
    }
}

TEST_F(HostList, AnAnswerTooDeepForTheListIsNotKept)
{
    // An answer is read back inside the list's own object and its devices array. These two levels
    // fit the expectations: an answer of depth kMaxJsonDepth - 2 just stays, and one level more
    // drops it without harming GOOD.
    const struct {
        int depth;
        std::vector<std::string> serials;
    } cases[] = {
        {kMaxJsonDepth - 2, {"DEEP", "GOOD"}},
        {kMaxJsonDepth - 1, {"GOOD"}},
        {kMaxJsonDepth, {"GOOD"}},
    };
    for (const auto& test : cases) {
        m_table.DeleteAllLocalDevice();
        EXPECT_EQ(m_table.ParseDeviceReply(kGood, kSourceIp, 0), 0);
        // DEEP arrives after GOOD but is expected ahead of it, so the order of the list is not the
        // order of arrival. The return value is left unchecked here because what counts is the
        // list the host reads.
        m_table.ParseDeviceReply(Nested(test.depth), kSourceIp, 0);
        EXPECT_THAT(Read(), ElementsAreArray(test.serials)) << test.depth;
    }
}
