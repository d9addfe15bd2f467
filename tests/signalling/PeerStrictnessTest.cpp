// "No complaints" vouches for a client only if the peers do complain.
#include "peers/Cloud.h"
#include "support/Hex.h"

#include <gmock/gmock.h>

using namespace peers;
using testing::ElementsAre;
using testing::HasSubstr;

TEST(PeerRecord, WritesAndReadsLiteralBytes)
{
    const std::string bytes = Hex("0A 1C 21 00C8 33 0000000080000000 46 02'ab' 5D 00 0001 41 0B");
    EXPECT_EQ(ToHex(Record().Int(1, 0).Int(2, 200).Int(3, 0x80000000).Text(4, "ab").Bytes(5, "A").Nested()),
              ToHex(bytes));

    const Record record = Record::ParseNested(bytes, "-uUutbU");
    EXPECT_EQ(record.IntAt(3), 0x80000000);
    EXPECT_EQ(record.TextAt(5), "A");
    EXPECT_FALSE(record.Has(6));
}

TEST(PeerRecord, RefusesWhatNoCorrectWriterProduces)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a number wider than it need be", "0A 11 0001 0B"},
        {"tags out of order", "0A 20 01 10 01 0B"},
        {"a missing field", "0A 20 01 0B"},
        {"a zero that should be left out", "0A 10 01 2C 0B"},
        {"an unsigned number written as negative", "0A 10 FF 0B"},
        {"a text for a number", "0A 16 00 0B"},
        {"a field too many", "0A 10 01 30 01 0B"},
        {"a field cut short", "0A 12 0100 0B"},
        {"bytes after the end", "0A 10 01 0B 0B"},
    };
    EXPECT_NO_THROW(Record::ParseNested(Hex("0A 10 01 0B"), "-uU"));
    for (const auto& [fault, bytes] : cases)
        EXPECT_THROW(Record::ParseNested(Hex(bytes), "-uU"), Malformed) << fault;
}

TEST(Peers, ComplainOfABreachAndHangUp)
{
    Cloud cloud;
    Device& camera = cloud.AddDevice();
    const std::string heartbeat = LinkFrame({});
    const std::string wrongAccess = StreamMessage(kRelayHead, kRelayBind, camera.Id() + std::string(64, '\0'));
    const std::pair<Endpoint, std::string> breaches[] = {
        {cloud.region.Address(), heartbeat},
        {cloud.gateway.Address(), GatewayFrame({kRouterRequest, kLogin, "x"}, 0, 1)},
        {cloud.relay.Address(), wrongAccess},
        {camera.Lan().Address(), LinkFrame(RouterMessage{0, kDeviceInfo, {}}.Nested())},
    };

    for (const auto& breach : breaches) {
        const UniqueSocket client(TCPOpen());
        const NativeAddress peer(breach.first);
        ASSERT_EQ(connect(client.Get(), peer.Get(), peer.Length()), 0);
        SendMs(client.Get(), breach.second.data(), breach.second.size());
        char byte = 0;
        EXPECT_LE(RecvMs(client.Get(), &byte, 1), 0);
    }
    EXPECT_THAT(cloud.Complaints(),
                ElementsAre(HasSubstr("region"), HasSubstr("gateway"), HasSubstr("relay"), HasSubstr(camera.Id())));
}
