// The far end of a reliable-UDP connection, played by hand once an input has had its say. It takes the data that
// arrives, acknowledges all of it and keeps the connection alive, so that a link that still works delivers what its
// local side writes. For a local side that connects, it also answers handshakes as a listener would. The fuzz targets
// run on Linux alone.
#pragma once

#include "fuzz/Fuzz.h"
#include "runtime/Bytes.h"
#include "runtime/sct/SctSeq.h"
#include "support/Hex.h"
#include "support/Loopback.h"

#include <poll.h>

class SctFarEnd {
public:
    /// The local side is reached at its port address under its four-byte identifier.
    /// What arrived before counts as lost: only a sender that still sends can get its data through.
    SctFarEnd(const BoundSocket& sock, Endpoint local, std::string_view localId, bool listens = false)
        : m_sock(sock), m_local(local), m_localId(localId), m_bListens(listens)
    {
        std::string datagram(2048, '\0');
        Endpoint from;
        for (pollfd ready{m_sock.sock.Get(), POLLIN, 0}; poll(&ready, 1, 0) > 0;)
            RecvFromMs(m_sock.sock.Get(), datagram.data(), datagram.size(), from);
    }

    /// Takes what has arrived. True once a data packet carries the marker alone.
    bool TakeArrivals(std::string_view marker)
    {
        bool arrived = false;
        pollfd ready{m_sock.sock.Get(), POLLIN, 0};
        while (poll(&ready, 1, 0) > 0) {
            std::string datagram(2048, '\0');
            Endpoint from;
            const int length = RecvFromMs(m_sock.sock.Get(), datagram.data(), datagram.size(), from);
            if (length < 16 || from != m_local)
                continue;
            datagram.resize(static_cast<std::size_t>(length));
            ByteReader reader(datagram);
            const auto word = reader.Big<std::uint32_t>();
            if (word == 0x80000000 && m_bListens && datagram.size() == 64)
                AnswerHandshake(datagram);
            if (word >> 31)
                continue;
            const SctSeq seq = SeqOf(word);
            if (!m_bAnyData || SeqOff(m_nHighest, seq) > 0)
                m_nHighest = seq;
            m_bAnyData = m_bNewData = true;
            arrived = arrived || datagram.substr(16) == marker;
        }
        return arrived;
    }

    /// Acknowledges everything up to the highest data packet seen when data came since the last call, and sends a
    /// keep-alive so that the local side never breaks for want of control traffic. Nothing is acknowledged that was
    /// not seen here.
    void Answer()
    {
        if (std::exchange(m_bNewData, false)) {
            Send(Control(2, ++m_nAckNo) + ByteWriter()
                                              .Big<std::uint32_t>(SeqInc(m_nHighest))
                                              .Big<std::uint32_t>(1000)
                                              .Big<std::uint32_t>(100)
                                              .Big<std::uint32_t>(46)
                                              .Big<std::uint32_t>(1000)
                                              .Big<std::uint32_t>(10000)
                                              .Take());
        }
        Send(Control(1, 0) + std::string(4, '\0'));
    }

private:
    /// A challenge to the first request, an acceptance of the second; each goes back under the request's identifier.
    void AnswerHandshake(std::string request) const
    {
        constexpr std::size_t kTypeAt = 36;
        constexpr std::size_t kIdAt = 40;
        constexpr std::size_t kCookieAt = 44;
        const std::string type = request.substr(kTypeAt, 4);
        if (type != Hex("00000001") && type != Hex("FFFFFFFF"))
            return;
        request.replace(12, 4, request.substr(kIdAt, 4));
        request.replace(kIdAt, 4, Hex("00000A0B"));
        request.replace(kCookieAt, 4, Hex("12345678"));
        Send(request);
    }

    std::string Control(std::uint16_t type, std::uint32_t info) const
    {
        return ByteWriter()
            .Big<std::uint32_t>(0x80000000U | std::uint32_t{type} << 16)
            .Big<std::uint32_t>(info)
            .Big<std::uint32_t>(0)
            .Append(m_localId)
            .Take();
    }

    void Send(const std::string& datagram) const
    {
        SendToMs(m_sock.sock.Get(), datagram.data(), datagram.size(), m_local);
    }

    const BoundSocket& m_sock;
    const Endpoint m_local;
    const std::string m_localId;
    const bool m_bListens;
    SctSeq m_nHighest = 0;
    std::uint32_t m_nAckNo = 0x100000;
    bool m_bAnyData = false;
    bool m_bNewData = false;
};
