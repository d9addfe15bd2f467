// STUN and punch datagrams, and the device's NAT description, into a session's UDP manager while it maps and punches.
#include "Fuzz.h"

#include "runtime/Bytes.h"
#include "session/nat/GlbUdpMgr.h"
#include "session/nat/VantriProUdpPunch.h"
#include "signalling/AddressSettings.h"
#include "signalling/CallbackHandler.h"
#include "support/Hex.h"

namespace {

constexpr std::uint32_t kDeviceLoginId = 9;
constexpr Endpoint kPeer{0x7F000001, 9};

class Listener : public VantriProUdpPunch::UdpPunchCallback {
public:
    void UdpNetInfoNoticeCb(const NetInfo&) override { mapped = true; }
    void NotifyPeerPunch2ndCb(const NetInfo&) override {}
    void UdpPunchFailedCb(PunchFailure) override {}
    void UdpPunchSucceedCb(MsSocket, Endpoint) override { ++successes; }

    bool mapped = false;
    int successes = 0;
};

/// What was read can be written, and the public address survives that.
void CheckCodec(std::string_view datagram)
{
    auto message = stunParseMessage(datagram);
    if (!message)
        return;
    // Padding can take these beyond the lengths that are accepted.
    message->username = message->password = message->serverName = message->data = std::nullopt;
    message->errorCode.reset();
    const auto again = stunParseMessage(stunEncodeMsg(*message));
    Require(again && StunMappedAddress(*again) == StunMappedAddress(*message));
}

/// Whatever a device says of its NAT, the probes stay on the networks that it named.
void CheckSchedule(const NetInfo& device)
{
    PunchSchedule schedule;
    schedule.Choose(device, device, device.id);
    for (const std::size_t pair : {0, 1}) {
        for (int attempt = 1; attempt <= schedule.MaxAttempts(); ++attempt) {
            for (const PunchTarget& target : schedule.NextTargets(pair, attempt))
                Require(target.address.ip >> 16 == (target.isPublic ? device.mapAddr : device.hostAddr)[pair].ip >> 16);
        }
    }
}

void Feed(GroundMs* ground, std::string_view input)
{
    Listener listener;
    VantriProUdpMgr manager(ground);
    manager.UdpMgrStart();
    VantriProUdpPunch punch(kDeviceLoginId, manager, listener);
    punch.UdpMappingStart();

    for (ByteReader reader(input); reader.Left() > 0;) {
        const auto length = reader.Big<std::uint16_t>();
        const std::string_view bytes = reader.Take(std::min<std::size_t>(length, reader.Left()));
        const auto device = bytes.size() == 40 ? DecodeNetInfo(bytes) : std::nullopt;
        if (device && punch.UdpPunchStart(*device) == 0)
            CheckSchedule(*device);
        CheckCodec(bytes);
        manager.UdpMsgProcess(manager.Socket(), bytes, kPeer);
    }
    // Nobody can guess a transaction id.
    Require(!listener.mapped && listener.successes <= 1);
}

} // namespace

std::vector<std::string> FuzzSeeds()
{
    return {
        Hex("0038 0101 0024 'sixteen byte id.' 0001 0008 0001 1F90 C0A80102  8020 0008 0001 1EB3 C18B4465"
            "0009 0008 0000 04 14 'oops'"),
        Hex("0028 09000000 07000000 0150 0200 0100007F 0150 0500 0100007F 0250 0000 0200007F 0250 0000 0200007F"
            "0018 00000000 00000000 00000000 00010000 09000000 07000000"
            "0018 00000000 00000000 00000000 02010000 09000000 07000000"),
    };
}

/// The input is a row of datagrams, each behind its 16-bit length. One of 40 bytes also serves as a description.
void FuzzOne(std::string_view input)
{
    struct Handler : DvClient::CallbackHandler {
        int LocalPushMediaOpt(const MediaFrameInfo*, const char*, int) override { return 0; }
        void LocalPushMessageOpt(const std::string&) override {}
        int LocalPushDownloadMediaOpt(const MediaFrameInfo*, const char*, int) override { return 0; }
        void LocalPushDownloadMessageOpt(const std::string&) override {}
    };
    static Handler handler;
    static GroundMs* const ground = GroundMsInit("ClientCore");

    Require(GroundMsRun(ground, [&] {
        GlbUdpMgr::GlbUdpMgrInit(ground, &handler);
        SetMappingSvrAddr(kPeer);
        Feed(ground, input);
    }));
}
