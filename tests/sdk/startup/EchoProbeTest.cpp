#include "sdk/startup/EchoProbe.h"

#include "support/Hex.h"
#include "support/Time.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

constexpr std::uint32_t kOwn = 0xC0000202;
constexpr std::uint32_t kOutside = 0xC6336401;

std::string Packet(const std::string& protocol, const std::string& addresses, const std::string& type)
{
    return Hex("4500 001C 0001 4000 40" + protocol + "0000" + addresses + type + "00 0000 00000000");
}

const std::string kInbound = "C6336401 C0000202";
const std::string kOutbound = "C0000202 C6336401";

/// Shows its packets, and after them lets the time pass that it is asked to wait.
struct ScriptedWatch : InterfaceWatch {
    const std::vector<std::uint32_t>& Addresses() const override { return addresses; }

    bool SendIcmp(std::string_view message, std::uint32_t destination) override
    {
        EXPECT_EQ(destination, kOutside);
        sent.emplace_back(message);
        return canSend;
    }

    std::string NextPacket(std::chrono::milliseconds patience) override
    {
        if (packets.empty()) {
            waited += patience;
            SkipTime(patience);
            return {};
        }
        std::string packet = packets.front();
        packets.pop_front();
        return packet;
    }

    std::vector<std::uint32_t> addresses{0xCB007101, kOwn};
    std::deque<std::string> packets;
    bool canSend = true;
    std::vector<std::string> sent;
    std::chrono::milliseconds waited{0};
};

TEST(EchoProbeTest, BuildsTheRequestWithItsChecksum)
{
    // 0800 + 0201 + 0403 + F0E0 + D0C0 = 1CFA4, folded CFA5, inverted 305A.
    EXPECT_EQ(ToHex(BuildEchoRequest(0x0102, 0x0304, 0xC0D0E0F0)),
              ToHex(Hex("08 00 305A 0201 0403 F0E0D0C0") + std::string(32, '\0')));
}

TEST(EchoProbeTest, OnlyAnIcmpPacketThatYieldsAnOwnAddressDecides)
{
    const struct {
        const char* what;
        std::string packet;
        std::uint32_t address;
    } cases[] = {
        {"reply", Packet("01", kInbound, "00"), kOwn},
        {"unreachable", Packet("01", kInbound, "03"), kOwn},
        {"time exceeded", Packet("01", kInbound, "0B"), kOwn},
        {"request", Packet("01", kOutbound, "08"), kOwn},
        {"redirect", Packet("01", kOutbound, "05"), kOwn},
        {"header with options", Hex("4600 0020 0001 0000 4001 0000" + kOutbound + "00000000 0800"), kOwn},
        {"somebody pings the host", Packet("01", kInbound, "08"), 0},
        {"the host answers a ping", Packet("01", kOutbound, "00"), 0},
        {"another ICMP type", Packet("01", kInbound, "0D"), 0},
        {"UDP from port 53", Packet("11", kInbound, "00"), 0},
        {"later fragment", Hex("4500 001C 0001 00B9 4001 0000" + kInbound + "0000"), 0},
        {"cut short", Packet("01", kInbound, "00").substr(0, 20), 0},
        {"not IPv4", Hex("6500 001C 0001 0000 4001 0000" + kInbound + "0000"), 0},
    };
    for (const auto& [what, bytes, address] : cases) {
        const std::optional<SeenPacket> packet = ReadSeenPacket(bytes);
        EXPECT_EQ(packet ? OwnAddressIn(*packet, {0xCB007101, kOwn}) : 0, address) << what;
    }
}

TEST(EchoProbeTest, WatchesUntilAPacketDecidesOrFiveSecondsHavePassed)
{
    ScriptedWatch watch;
    watch.packets = {Packet("06", kInbound, "00"), "junk", Packet("01", kOutbound, "08"), Packet("11", kInbound, "00")};
    EXPECT_EQ(ProbeByEcho(watch, kOutside), kOwn);
    EXPECT_EQ(watch.packets.size(), 1u);

    watch.canSend = false;
    EXPECT_EQ(ProbeByEcho(watch, kOutside), 0u);
    EXPECT_EQ(watch.waited, 0ms);

    watch.canSend = true;
    EXPECT_EQ(ProbeByEcho(watch, kOutside), 0u);
    EXPECT_TRUE(watch.waited > 3s && watch.waited <= 5s) << watch.waited.count();
    EXPECT_NE(watch.sent.at(0).substr(4, 4), watch.sent.at(2).substr(4, 4));
}

} // namespace
