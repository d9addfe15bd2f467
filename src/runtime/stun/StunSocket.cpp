#include "runtime/stun/StunSocket.h"

#include "platform/Log.h"

namespace {

constexpr std::chrono::milliseconds kResendAfter{300};
constexpr std::uint32_t kLoopbackIp = 0x7F000001;

bool Bind(MsSocket sock, std::uint32_t ip, std::uint16_t port)
{
    if (ip == 0 || ip == kLoopbackIp) {
        const bool bound = BindSockPort(sock, port);
        RUNTIME_LOG("Bind port: %d%s", port, bound ? "" : " failed!");
        return bound;
    }
    const std::string text = MsIPv4IntToStr(ip);
    const bool bound = BindSockAddr(sock, port, text);
    RUNTIME_LOG("Bind addr: %s:%d%s", text.c_str(), port, bound ? "" : " failed!");
    return bound;
}

} // namespace

UniqueSocket StunOpenUnboundUdp()
{
    UniqueSocket sock(UDPOpen());
    if (sock)
        SetSockNoBlock(sock.Get());
    else
        RUNTIME_LOG("Open udp socket failed!");
    return sock;
}

UniqueSocket StunOpenUdp(std::uint32_t ip, std::uint16_t& port)
{
    UniqueSocket sock = StunOpenUnboundUdp();
    Endpoint local;
    if (!sock || !Bind(sock.Get(), ip, port) || GetSockLocalAddr(sock.Get(), local) != 0)
        return {};
    port = local.port;
    return sock;
}

StunSocket::StunSocket(GroundMs* ground, UniqueSocket sock, std::function<void(const StunMessage&)> onMessage,
                       std::function<void()> onSilence)
    : m_sock(std::move(sock)),
      m_readEvent(ground, m_sock.Get(),
                  [this, deliver = std::move(onMessage)] {
                      if (const auto message = Receive())
                          deliver(*message);
                  }),
      m_silenceTimer(ground, std::move(onSilence))
{
    m_silenceTimer.StartPeriodic(kResendAfter);
}

std::optional<StunMessage> StunSocket::Receive()
{
    std::array<char, 2048> buffer;
    Endpoint from;
    const int length = RecvFromMs(m_sock.Get(), buffer.data(), buffer.size(), from);
    if (length < 0)
        return std::nullopt;

    m_silenceTimer.StartPeriodic(kResendAfter);
    auto message = stunParseMessage({buffer.data(), static_cast<std::size_t>(length)});
    if (!message)
        RUNTIME_LOG("stunParseMessage failed!");
    return message;
}
