// A TCP message session on a loop, with the other end in the test's hands.
#pragma once

#include "runtime/ServerMs.h"
#include "support/Inbox.h"
#include "support/Loopback.h"

#include <gtest/gtest.h>

#include <deque>

class TcpSession : public testing::Test {
protected:
    void OnLoop(const std::function<void()>& work) { ASSERT_TRUE(GroundMsRun(m_ground.get(), work)); }

    /// Starts a session that reads messages of the given sizes, one after the other.
    void Connect(Endpoint to, std::deque<std::size_t> sizes = {})
    {
        OnLoop([&] {
            m_sizes = std::move(sizes);
            m_ms.reset(ClientMsNewSSL(m_ground.get(), -1, ClientMsTcp));
            ClientMsSetCb(m_ms.get(), &OnRead, nullptr, &OnEvent, this);
            ClientMsSetTimeouts(m_ms.get(), 100s);
            AskForNext();
            EXPECT_EQ(ClientMsConnect(m_ms.get(), MsIPv4IntToStr(to.ip), to.port), 0);
            EXPECT_EQ(m_events.Size(), 0U) << "an event came inside the connect call";
        });
    }

    /// Connects to a plain socket, which becomes m_peer.
    void ConnectToPeer(std::deque<std::size_t> sizes)
    {
        const BoundSocket listener(TCPOpen());
        ASSERT_EQ(listen(listener.sock.Get(), 1), 0);
        Connect(listener.address, std::move(sizes));
        m_peer.Reset(static_cast<MsSocket>(accept(listener.sock.Get(), nullptr, nullptr)));
        ASSERT_EQ(m_events.Take(), kMsEventConnected);
    }

    void PeerSends(std::string_view bytes) { ASSERT_TRUE(SendAll(m_peer.Get(), bytes.data(), bytes.size())); }

    /// Whether the loop stays without an event when time is skipped.
    bool QuietAfter(std::chrono::seconds skipped)
    {
        SkipTime(skipped);
        OnLoop([] {});
        return m_events.Size() == 0;
    }

    GroundMsPtr m_ground{GroundMsInit("Test")};
    Inbox<short> m_events;
    Inbox<std::string> m_messages;
    std::function<void()> m_afterMessage = [] {};
    std::deque<std::size_t> m_sizes;
    ClientMsPtr m_ms;
    UniqueSocket m_peer;

private:
    void AskForNext()
    {
        if (!m_sizes.empty())
            ClientMsSetWatermark(m_ms.get(), kMsRead, m_sizes.front(), 8192);
    }

    static void OnRead(ClientMs* ms, void* user)
    {
        auto& self = *static_cast<TcpSession*>(user);
        ASSERT_FALSE(self.m_sizes.empty());
        std::string message(self.m_sizes.front(), '\0');
        self.m_sizes.pop_front();
        message.resize(ClientMsRead(ms, message.data(), message.size()));
        self.AskForNext();
        self.m_afterMessage();
        self.m_messages.Push(message);
    }

    static void OnEvent(ClientMs*, short events, void* user) { static_cast<TcpSession*>(user)->m_events.Push(events); }
};
