// Message sessions over the reliable transport: a listener on one loop, and its clients on another.
#pragma once

#include "peers/Footage.h"
#include "runtime/ServerMs.h"
#include "support/Inbox.h"
#include "support/Loopback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <list>

/// One end of a stream: writes what it is given and keeps what it reads.
struct StreamEnd {
    /// On the session's Ground.
    StreamEnd(ClientMs* session, std::string toSend) : ms(session), unsent(std::move(toSend))
    {
        ClientMsSetCb(session, Read, Write, Event, this);
        ClientMsSetWatermark(session, kMsRead, 1, kMsDefaultHighWatermark);
        ClientMsSetWatermark(session, kMsWrite, 0x4000, 0x8000);
        Write(session, this);
    }

    static void Read(ClientMs* session, void* self)
    {
        auto& end = *static_cast<StreamEnd*>(self);
        char buffer[3000];
        end.received.append(buffer, ClientMsRead(session, buffer, sizeof buffer));
        end.receivedCount = end.received.size();
    }

    static void Write(ClientMs* session, void* self)
    {
        std::string& rest = static_cast<StreamEnd*>(self)->unsent;
        for (;;) {
            const std::size_t length = std::min<std::size_t>(rest.size(), 10'000);
            const MsIoVec pieces[] = {{rest.data(), length / 3}, {rest.data() + length / 3, length - length / 3}};
            if (ClientMsWriteV(session, pieces, 2) != 0)
                return;
            rest.erase(0, length);
        }
    }

    static void Event(ClientMs*, short what, void* self) { static_cast<StreamEnd*>(self)->events.Push(what); }

    bool Receives(const std::string& expected) const
    {
        return WaitFor([&] { return receivedCount >= expected.size(); }) && received == expected;
    }

    std::string received;
    std::atomic<std::size_t> receivedCount{0};
    Inbox<short> events;
    ClientMsPtr ms;
    std::string unsent;
};

class SctSession : public testing::Test {
protected:
    ~SctSession() override
    {
        m_server.reset();
        for (std::list<StreamEnd>* ends : {&m_clients, &m_served}) {
            for (StreamEnd& end : *ends)
                end.ms.reset();
        }
    }

    /// Bytes in which a misplaced packet shows.
    /// Every accepted session sends these bytes.
    Endpoint Serve(std::string bytes)
    {
        m_toServe = std::move(bytes);
        BoundSocket bound(UDPOpen());
        GroundMs* ground = m_serverGround.get();
        GroundMsRun(ground, [&] {
            m_server.reset(ServerMsNew(ground, OnAccept, nullptr, this, 10, bound.sock.Release(), ClientMsUdt));
        });
        return bound.address;
    }

    /// All clients share one port.
    StreamEnd& Connect(Endpoint to, const std::string& bytes, const std::function<void(ClientMs*)>& prepare = {})
    {
        GroundMsRun(m_clientGround.get(), [&] {
            ClientMs* ms = ClientMsNewSSL(m_clientGround.get(), m_clients.empty() ? UDPOpen() : 0, ClientMsUdt);
            m_clients.emplace_back(ms, bytes);
            if (prepare)
                prepare(ms);
            EXPECT_EQ(ClientMsConnect(ms, MsIPv4IntToStr(to.ip), to.port), 0);
        });
        EXPECT_EQ(m_clients.back().events.Take(), kMsEventConnected);
        return m_clients.back();
    }

    static void OnAccept(ServerMs*, ClientMs* ms, Endpoint, void* self)
    {
        auto& test = *static_cast<SctSession*>(self);
        test.m_accepted.Push(&test.m_served.emplace_back(ms, test.m_toServe));
    }

    const GroundMsPtr m_serverGround{GroundMsInit("Server")};
    const GroundMsPtr m_clientGround{GroundMsInit("Client")};
    std::string m_toServe;
    ServerMsPtr m_server;
    std::list<StreamEnd> m_served;
    std::list<StreamEnd> m_clients;
    Inbox<StreamEnd*> m_accepted;
};
