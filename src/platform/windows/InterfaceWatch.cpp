#include "platform/LocalAddress.h"

#include "platform/Log.h"
#include "platform/Socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

// After the two above, whose types it uses.
#include <mstcpip.h>

namespace {

constexpr std::size_t kPacketStartSize = 2048;

SOCKET Native(const UniqueSocket& sock)
{
    return static_cast<SOCKET>(sock.Get());
}

UniqueSocket OpenRawIcmp()
{
    return UniqueSocket(static_cast<MsSocket>(
        WSASocketW(AF_INET, SOCK_RAW, IPPROTO_ICMP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT)));
}

/// A socket that receives every packet of the address's interface, or none.
UniqueSocket OpenWatcher(std::uint32_t address)
{
    UniqueSocket sock = OpenRawIcmp();
    const std::string text = MsIPv4IntToStr(address);
    DWORD on = 1;
    DWORD returned = 0;
    if (!sock) {
        LogPrint("socket create error!\n");
    } else if (setsockopt(Native(sock), IPPROTO_IP, IP_HDRINCL, reinterpret_cast<const char*>(&on), sizeof on) != 0) {
        LogPrint("setsockopt IP_HDRINCL error:%d!\n", WSAGetLastError());
    } else if (!BindSockAddr(sock.Get(), 0, text)) {
        LogPrint("bind error!\n");
    } else if (WSAIoctl(Native(sock), SIO_RCVALL, &on, sizeof on, nullptr, 0, &returned, nullptr, nullptr) != 0) {
        LogPrint("ioctlsocket SIO_RCVALL error!\n");
    } else {
        LogPrint("local ip:%s\n", text.c_str());
        SetSockNoBlock(sock.Get());
        return sock;
    }
    return {};
}

class RawSocketWatch : public InterfaceWatch {
public:
    RawSocketWatch(std::vector<std::uint32_t> addresses, std::vector<UniqueSocket> watchers)
        : m_addresses(std::move(addresses)), m_watchers(std::move(watchers))
    {
    }

    const std::vector<std::uint32_t>& Addresses() const override { return m_addresses; }

    bool SendIcmp(std::string_view message, std::uint32_t destination) override
    {
        const UniqueSocket sock = OpenRawIcmp();
        return sock && SendToMs(sock.Get(), message.data(), message.size(), {destination, 0}) > 0;
    }

    std::string NextPacket(std::chrono::milliseconds patience) override
    {
        std::vector<WSAPOLLFD> polls;
        for (const UniqueSocket& sock : m_watchers)
            polls.push_back({Native(sock), POLLRDNORM, 0});
        WSAPoll(polls.data(), static_cast<ULONG>(polls.size()), static_cast<INT>(patience.count()));

        // In turn, so that a busy interface does not hide the others.
        for (std::size_t tried = 0; tried < polls.size(); ++tried) {
            m_nTurn = (m_nTurn + 1) % polls.size();
            if (polls[m_nTurn].revents == 0)
                continue;
            char packet[kPacketStartSize];
            Endpoint from;
            if (const int length = RecvFromMs(m_watchers[m_nTurn].Get(), packet, sizeof packet, from); length > 0)
                return {packet, static_cast<std::size_t>(length)};
        }
        return {};
    }

private:
    std::vector<std::uint32_t> m_addresses;
    std::vector<UniqueSocket> m_watchers;
    std::size_t m_nTurn = 0;
};

} // namespace

std::unique_ptr<InterfaceWatch> WatchInterfaces()
{
    std::vector<std::uint32_t> addresses;
    if (HostAddresses(addresses) != 0)
        LogPrint("gethostbyname error!\n");
    std::vector<UniqueSocket> watchers;
    for (const std::uint32_t address : addresses) {
        if (UniqueSocket sock = OpenWatcher(address))
            watchers.push_back(std::move(sock));
    }
    if (watchers.empty())
        return nullptr;
    return std::make_unique<RawSocketWatch>(std::move(addresses), std::move(watchers));
}
