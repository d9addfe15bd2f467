// The reliable transport on a loop, against a peer whose every datagram the test writes by hand.
#pragma once

#include "platform/Log.h"
#include "runtime/sct/Sct.h"
#include "support/Hex.h"
#include "support/Inbox.h"
#include "support/Loopback.h"

#include <gmock/gmock.h>

/// A plain UDP socket that talks to one port.
class HandPeer {
public:
    explicit HandPeer(Endpoint to) : m_to(to) { SetSockNoBlock(m_socket.sock.Get()); }

    Endpoint Address() const { return m_socket.address; }
    void Send(std::string_view bytes) const { SendToMs(m_socket.sock.Get(), bytes.data(), bytes.size(), m_to); }

    /// Removes and returns the datagrams that have arrived and begin with these hex digits.
    std::vector<std::string> Arrived(std::string_view start = {})
    {
        char buffer[2048];
        Endpoint from;
        for (int length; (length = RecvFromMs(m_socket.sock.Get(), buffer, sizeof buffer, from)) > 0;)
            m_arrived.emplace_back(buffer, static_cast<std::size_t>(length));
        const auto other = [prefix = Hex(start)](const std::string& bytes) { return bytes.rfind(prefix, 0) != 0; };
        const auto matching = std::stable_partition(m_arrived.begin(), m_arrived.end(), other);
        std::vector<std::string> taken(matching, m_arrived.end());
        m_arrived.erase(matching, m_arrived.end());
        return taken;
    }

    /// Waits for such datagrams and returns the newest.
    std::string Await(std::string_view start)
    {
        std::vector<std::string> taken;
        EXPECT_TRUE(WaitFor([&] { return !(taken = Arrived(start)).empty(); })) << "nothing like " << start;
        return taken.empty() ? std::string(64, '\0') : taken.back();
    }

private:
    const BoundSocket m_socket{UDPOpen()};
    const Endpoint m_to;
    std::vector<std::string> m_arrived;
};

/// The hex digits of one word of a datagram.
inline std::string WordOf(const std::string& datagram, std::size_t index)
{
    return ToHex(datagram.substr(4 * index, 4)) + " ";
}

class SctByHand : public testing::Test {
protected:
    static constexpr SctSizes kSizes{1400, 0x10000, 0x10000};

    SctByHand() { SctUnitedInit(OnForeign, this); }

    ~SctByHand() override
    {
        m_listener.reset();
        m_sock.reset();
        for (SctSock* accepted : m_accepted.Items())
            SctClose(accepted);
        SctUnitedCleanup();
        m_ground.reset();
    }

    /// The port's socket, which is the transport's from the first use on.
    MsSocket PortSocket()
    {
        m_port.sock.Release();
        return m_portSocket;
    }

    void Listen(int backlog = 10)
    {
        m_listener.reset(SctServerOpen({m_ground.get(), PortSocket(), OnAccept, backlog, kSizes, this}));
        ASSERT_TRUE(m_listener);
    }

    void Open(const SctSizes& sizes = kSizes)
    {
        m_sock.reset(SctClientOpen({m_ground.get(), PortSocket(), sizes}));
        SctSetCb(m_sock.get(), OnRead, nullptr, OnEvent, this);
    }

    void StartConnect() { ASSERT_EQ(SctConnect(m_sock.get(), "127.0.0.1", m_peer.Address().port), 0); }

    /// A handshake of the peer, whose identifier is 00000A0B.
    std::string Handshake(const std::string& dest, const char* type, const std::string& cookie,
                          const char* mss = "00000578") const
    {
        return Hex("80000000 00000000 00000000" + dest + "00000004 00000001" + m_isn + mss + "0000002E" + type +
                   "00000A0B" + cookie + "0100007F 00000000 00000000 00000000");
    }

    /// Waits for the client's first request and notes its numbers.
    std::string AwaitRequest()
    {
        std::string request = m_peer.Await("8000");
        m_isn = WordOf(request, 6);
        m_id = WordOf(request, 10);
        return request;
    }

    void Connect()
    {
        if (!m_sock)
            Open();
        StartConnect();
        AwaitRequest();
        m_peer.Send(Handshake(m_id, "00000001", "C00C1E00"));
        m_peer.Send(Handshake(m_id, "FFFFFFFF", "C00C1E00"));
        ASSERT_EQ(m_events.Take(), kMsEventConnected);
        m_peer.Arrived("8000");
    }

    /// A control packet for our connection.
    std::string Control(const std::string& type, const std::string& body = "00000000") const
    {
        return Hex(type + "0000 00000000 00000000" + m_id + body);
    }

    /// The stream's packet with this index, as a message of its own.
    std::string Data(int index, const std::string& payload) const
    {
        const int seq = static_cast<unsigned char>(Hex(m_isn).back()) + index;
        return Hex(Format("%08X C0000001 00000000", seq) + m_id) + payload;
    }

    /// Returns once the port has dealt with everything sent to it so far.
    void Settle()
    {
        m_peer.Send("fence");
        ASSERT_TRUE(m_foreign.TakeIf([](const std::string& bytes) { return bytes == "fence"; }));
    }

    /// Skips time and lets the timers that became due run.
    void Skip(std::chrono::milliseconds amount)
    {
        SkipTime(amount);
        GroundMsRun(m_ground.get(), [] {});
    }

    bool PortIsFree() const
    {
        GroundMsRun(m_ground.get(), [] {});
        return BindSockAddr(UniqueSocket(UDPOpen()).Get(), m_port.address.port, "127.0.0.1");
    }

    static void OnForeign(std::uint16_t, MsSocket, std::string_view datagram, Endpoint peer, void* self)
    {
        auto& test = *static_cast<SctByHand*>(self);
        test.m_onForeign(peer);
        test.m_foreign.Push(std::string(datagram));
    }

    static void OnAccept(SctPort*, SctSock* sock, Endpoint, void* self)
    {
        static_cast<SctByHand*>(self)->m_accepted.Push(sock);
    }

    static void OnRead(SctSock* sock, void* self)
    {
        auto& test = *static_cast<SctByHand*>(self);
        std::string bytes(test.m_nReadSize, '\0');
        bytes.resize(SctRead(sock, bytes.data(), bytes.size()));
        test.m_afterRead();
        test.m_reads.Push(bytes);
    }

    static void OnEvent(SctSock*, short events, void* self) { static_cast<SctByHand*>(self)->m_events.Push(events); }

    GroundMsPtr m_ground{GroundMsInit("Test")};
    BoundSocket m_port{UDPOpen()};
    const MsSocket m_portSocket = m_port.sock.Get();
    HandPeer m_peer{m_port.address};
    Owned<SctPort, SctListenClose> m_listener;
    Owned<SctSock, SctClose> m_sock;
    std::string m_isn = "00000021";
    std::string m_id;

    std::size_t m_nReadSize = 4096;
    std::function<void()> m_afterRead = [] {};
    std::function<void(Endpoint)> m_onForeign = [](Endpoint) {};
    Inbox<std::string> m_foreign;
    Inbox<std::string> m_reads;
    Inbox<short> m_events;
    Inbox<SctSock*> m_accepted;
};
