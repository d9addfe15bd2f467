#include "BareReader.h"

#include "peers/Device.h"
#include "platform/Clock.h"

#include <unistd.h>

using namespace peers;

namespace {

UniqueSocket ConnectTo(Endpoint address)
{
    UniqueSocket sock(TCPOpen());
    const NativeAddress native(address);
    Require(connect(sock.Get(), native.Get(), native.Length()) == 0, "the device cannot be reached");
    return sock;
}

void Send(const UniqueSocket& sock, const RouterMessage& message)
{
    const std::string frame = LinkFrame(message.Nested());
    SendMs(sock.Get(), frame.data(), frame.size());
}

/// Returns the payload of the answer.
std::string Ask(const UniqueSocket& sock, const RouterMessage& message)
{
    Send(sock, message);
    std::string frame;
    for (char byte = 0; !FirstLinkFrame(frame); frame += byte)
        Require(RecvMs(sock.Get(), &byte, 1) == 1, "the device hung up");
    return RouterMessage::Parse(LinkFrameBody(frame)).payload;
}

/// Logs in, builds a session and asks for live video. Returns the login id.
std::uint32_t RequestVideo(const UniqueSocket& control, const std::string& deviceId)
{
    const auto loginId =
        static_cast<std::uint32_t>(Record::ParseNested(Ask(control, {0, kLogin, {}}), "-uuu").IntAt(1));
    const auto request = [&](std::int32_t seq, std::uint32_t number, const Record& record) {
        const Transmit message{seq, number, loginId, 0, deviceId, 1, {}, 0, 0, record.Nested()};
        Ask(control, {0, kRouterTransmit, message.Nested()});
    };

    const DeviceOptions account;
    Record build;
    build.Int(1, loginId).Text(2, "bench").Text(3, deviceId).Text(4, account.userName).Text(5, account.password);
    request(1, kBuildSession, build.Text(6, "").Int(7, 0).Int(8, 2).Int(9, 4));
    request(2, kPlayLive, Record().Int(1, 1).Bytes(5, std::string(10, '\0')));
    return loginId;
}

} // namespace

double ReadBarely(const std::string& deviceId, Endpoint lan, std::chrono::milliseconds duration)
{
    const UniqueSocket control = ConnectTo(lan);
    Transmit open;
    open.number = kOpenStream;
    open.sender = RequestVideo(control, deviceId);
    open.payload = Record().Int(1, open.sender).Int(2, 1).Int(3, 0).Int(5, 1).Nested();
    const UniqueSocket media = ConnectTo(lan);
    Send(media, {kRouterTransmit, kRouterTransmit, open.Nested()});

    std::vector<char> buffer(256 << 10);
    double bytes = 0;
    const std::int64_t endMs = MonotonicMs() + duration.count();
    while (MonotonicMs() < endMs) {
        const ssize_t count = read(media.Get(), buffer.data(), buffer.size());
        Require(count > 0, "the stream ended");
        bytes += static_cast<double>(count);
    }
    return bytes / std::chrono::duration<double>(duration).count();
}
