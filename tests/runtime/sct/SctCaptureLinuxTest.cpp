// An independent decoder, tshark, reads a real exchange.
#include "platform/Log.h"
#include "runtime/Bytes.h"
#include "runtime/sct/SctSessionFixture.h"
#include "support/Hex.h"
#include "support/UdpForwarder.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <unistd.h>

using testing::Contains;
using testing::MatchesRegex;

namespace {

/// A capture file's record of one datagram, in an IP packet between two made-up hosts.
std::string Record(std::string_view datagram, bool toServer)
{
    const std::size_t length = 20 + 8 + datagram.size();
    ByteWriter record;
    record.Zeros(8).Little<std::uint32_t>(length).Little<std::uint32_t>(length);
    record.Append(Hex("4500")).Big<std::uint16_t>(length).Append(Hex("0000 0000 4011 0000"));
    record.Append(Hex(toServer ? "C0000201 C0000202 C351 C352" : "C0000202 C0000201 C352 C351"));
    return record.Big<std::uint16_t>(length - 20).Zeros(2).Append(datagram).Take();
}

class Capture {
public:
    explicit Capture(const std::vector<std::string>& records)
    {
        std::ofstream file(m_path, std::ios::binary);
        file << Hex("D4C3B2A1 0200 0400 00000000 00000000 FFFF0000 65000000");
        for (const std::string& record : records)
            file << record;
    }

    ~Capture() { std::remove(m_path.c_str()); }

    /// One line for each packet: "name=value" of each of these fields that it has.
    std::vector<std::string> Decode(const std::vector<std::string>& fields) const
    {
        std::string command = "tshark -n -T fields -r " + m_path;
        for (const std::string& field : fields)
            command += " -e " + field;
        const Owned<std::FILE, pclose> output(popen(command.c_str(), "r"));

        std::vector<std::string> lines;
        for (char text[1024]; output && std::fgets(text, sizeof text, output.get());) {
            std::istringstream values(std::string(text, std::strcspn(text, "\n")));
            std::string& line = lines.emplace_back();
            std::string value;
            for (const std::string& field : fields) {
                if (std::getline(values, value, '\t') && !value.empty())
                    line += (line.empty() ? "" : " ") + field.substr(field.rfind('.') + 1) + "=" + value;
            }
        }
        return lines;
    }

private:
    const std::string m_path = testing::TempDir() + Format("exchange-%d.pcap", getpid());
};

} // namespace

TEST_F(SctSession, TsharkDecodesAWholeExchange)
{
    Inbox<std::string> records;
    Inbox<std::string> handshakes;
    std::atomic<int> answers{0};
    int dataPackets = 0;
    const UdpForwarder path(Serve(""), 0ms, [&](std::string_view datagram, bool toServer) {
        const auto kind = ByteReader(datagram).Big<std::uint16_t>();
        // The second and the third packet of the message get lost.
        if (kind < 0x8000 && (++dataPackets == 2 || dataPackets == 3))
            return false;
        records.Push(Record(datagram, toServer));
        if (kind == 0x8000 && !toServer)
            handshakes.Push(std::string(datagram));
        answers += kind == 0x8006;
        return true;
    });
    const std::string message = peers::Pattern(0, 3 * 1400 + 77);
    StreamEnd& client = Connect(path.Address(), message);
    StreamEnd& server = *m_accepted.Take().value();
    ASSERT_TRUE(server.Receives(message));
    ASSERT_TRUE(WaitFor([&] { return answers > 0; }));
    client.ms.reset();
    ASSERT_EQ(server.events.Take(), kMsEventError);

    const std::vector<std::string> packets =
        Capture(records.Items()).Decode({"udp.dstport",    "udt.type",          "udt.id",
                                         "udt.seqno",      "udt.msgno",         "udt.msg.first",
                                         "udt.msg.last",   "udt.ackno",         "udt.ack_seqno",
                                         "udt.rtt",        "udt.buf",           "udt.hs.version",
                                         "udt.hs.isn",     "udt.hs.mtu",        "udt.hs.flow_window",
                                         "udt.hs.reqtype", "udt.hs.id",         "udt.hs.cookie",
                                         "udp.length",     "_ws.expert.message"});

    // What is drawn at random is taken from the acceptance; everything else is known.
    const auto isAcceptance = [](const std::string& bytes) { return bytes.substr(36, 4) == Hex("FFFFFFFF"); };
    const std::string acceptance = handshakes.TakeIf(isAcceptance).value();
    const auto word = [&](std::size_t index) { return ByteReader(acceptance.substr(4 * index)).Big<std::uint32_t>(); };
    const std::uint32_t clientId = word(3);
    const std::uint32_t isn = word(6);
    const std::uint32_t serverId = word(10);
    const std::uint32_t cookie = word(11);

    const auto control = [](bool toServer, int type, std::uint32_t dest) {
        return Format("dstport=%d type=0x%08x id=0x%08x ", toServer ? 50002 : 50001, type, dest);
    };
    const auto handshake = [&](int type, std::uint32_t id, std::uint32_t withCookie) {
        return Format("version=4 isn=%u mtu=1400 flow_window=46 reqtype=%d id=%u cookie=0x%08x length=72", isn, type,
                      id, withCookie);
    };
    const auto data = [&](std::uint32_t index, int payload) {
        return Format("dstport=50002 id=0x%08x seqno=%u msgno=1 first=%d last=%d length=%d", serverId, isn + index,
                      index == 0, index == 3, 8 + 16 + payload);
    };
    EXPECT_THAT(packets, testing::IsSupersetOf({
                             control(true, 0, 0) + handshake(1, clientId, 0),
                             control(false, 0, clientId) + handshake(1, clientId, cookie),
                             control(true, 0, 0) + handshake(-1, clientId, cookie),
                             control(false, 0, clientId) + handshake(-1, serverId, cookie),
                             data(0, 1400),
                             data(3, 77),
                             data(1, 1400),
                             data(2, 1400),
                             control(true, 6, serverId) + "ackno=1 length=28",
                             control(true, 5, serverId) + "length=28",
                         }));
    EXPECT_THAT(packets,
                Contains(MatchesRegex(control(false, 3, clientId) + Format("length=32 .*%u-%u.?", isn + 1, isn + 2))));
    // On a slow machine the timer can get an ACK in before the one for the whole message.
    EXPECT_THAT(packets, Contains(MatchesRegex(control(false, 2, clientId) + "ackno=1 .* rtt=100000 .*")));
    EXPECT_THAT(packets, Contains(MatchesRegex(control(false, 2, clientId) +
                                               Format(".* ack_seqno=%u .* buf=43 length=48", isn + 4))));
}
