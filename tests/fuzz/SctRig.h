// A reliable-UDP connection that a fuzz input drives step by step, and the format of such an input. A target makes
// the connection (one that a listener accepts, or one that connects) and fills in the one flag bit of its own; the
// steps, the checks and the end are the same for all. The fuzzer's thread drives the rig; the connection and all that
// the library calls back live on the loop's thread, which the rig reaches through GroundMsRun. The fuzz targets run on
// Linux alone.
//
// An input is a list of steps: a flags byte, a length byte, and that many bytes of datagram. The flags fill in what a
// fuzzer cannot guess, and make the connection's user act. Whatever came before, no fault may have been caught on the
// way, and a connection that still stands at the end must deliver a marker that its user writes, or break, once a
// well-behaved peer takes over.
#pragma once

#include "fuzz/FaultLog.h"
#include "fuzz/Fuzz.h"
#include "fuzz/SctFarEnd.h"
#include "runtime/Bytes.h"
#include "runtime/sct/Sct.h"
#include "support/Hex.h"
#include "support/Loopback.h"
#include "support/Time.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

/// The bits of a step's flags that every target reads the same way. 0x02 is the target's own.
enum SctStepFlag : std::uint8_t {
    kAddress = 0x01,  ///< The destination becomes the connection's identifier.
    kStranger = 0x04, ///< From another address.
    kPad = 0x08,      ///< 1400 more bytes.
    kWrite = 0x10,
    kToggleReading = 0x20,
    kSkipTime = 0x40,
    kClose = 0x80,
};

/// Where a datagram carries its destination's identifier, and where a handshake carries its sender's.
constexpr std::size_t kSctDestAt = 12;
constexpr std::size_t kSctHandshakeIdAt = 40;

class SctRig {
public:
    SctRig(const SctRig&) = delete;
    SctRig& operator=(const SctRig&) = delete;

    /// Sends the datagram, once filled in, unless it is a fence; waits until the port has read it; then the user acts
    /// and time skips as the flags say.
    void Step(std::uint8_t flags, std::string datagram)
    {
        if ((flags & kAddress) && datagram.size() >= kSctDestAt + 4)
            datagram.replace(kSctDestAt, 4, m_id);
        Fill(flags, datagram);
        if (flags & kPad)
            datagram.append(1400, 'p');
        if (datagram != kFence)
            Send(flags & kStranger ? m_stranger : m_peer, datagram);
        Fence();
        GroundMsRun(Ground(), [&] { Act(flags); });
        if (flags & kSkipTime)
            Skip(flags & kPad ? 16s : 300ms);
    }

    /// The user reads again, and a peer that acknowledges what it gets (and answers handshakes, for a connection that
    /// connects) takes over, until the marker arrives or the connection breaks. A connection that its user has closed
    /// is no longer asked anything.
    void Finish()
    {
        GroundMsRun(Ground(), [this] {
            if (m_sock && !m_bReading)
                SctEnable(m_sock.get(), kMsRead);
        });
        SctFarEnd peer(m_peer, m_port.address, m_id, m_bFarEndListens);
        bool written = false;
        for (auto skipped = 0ms; skipped < kLivenessBound; skipped += 100ms) {
            bool standing = false;
            GroundMsRun(Ground(), [&] {
                standing = m_sock != nullptr;
                if (standing && !written)
                    written = SctWrite(m_sock.get(), kMarker.data(), kMarker.size()) == 0;
            });
            if (!standing || peer.TakeArrivals(kMarker))
                return;
            peer.Answer();
            Fence();
            Skip(100ms);
        }
        Require(false);
    }

protected:
    /// Each user action of kWrite writes this many bytes. farEndListens: the connection connects, so the peer at the
    /// end answers its handshakes.
    SctRig(std::size_t writeSize, bool farEndListens) : m_nWriteSize(writeSize), m_bFarEndListens(farEndListens)
    {
        SctUnitedInit(OnForeign, this);
    }

    virtual ~SctRig() = default;

    static GroundMs* Ground()
    {
        static GroundMs* const ground = GroundMsInit("Fuzz");
        return ground;
    }

    /// Fills in what the target's own flag bit asks for, after the identifier and before the padding.
    virtual void Fill(std::uint8_t flags, std::string& datagram) const = 0;

    /// On the loop's thread, for the target's destructor: the target lets go of what it holds, in its own order, and
    /// the transport is cleaned up after it in the same pass.
    void TearDown(const std::function<void()>& release)
    {
        GroundMsRun(Ground(), [&] {
            release();
            SctUnitedCleanup();
        });
    }

    /// Gives the connection the rig's callbacks, a watermark of one byte and the two time-outs.
    void Adopt(SctSock* sock, std::chrono::seconds timeout)
    {
        SctSetCb(sock, OnRead, nullptr, OnEvent, this);
        SctSetWatermark(sock, kMsRead | kMsWrite, 1, kMsDefaultHighWatermark);
        SctSetTimeouts(sock, timeout, timeout);
    }

    void Send(const BoundSocket& from, std::string_view bytes) const
    {
        SendToMs(from.sock.Get(), bytes.data(), bytes.size(), m_port.address);
    }

    /// The port's socket, which the target hands to the library; its address stays.
    BoundSocket m_port{UDPOpen()};
    const BoundSocket m_peer{UDPOpen()};
    const BoundSocket m_stranger{UDPOpen()};
    Owned<SctSock, SctClose> m_sock;
    /// The connection's identifier, which the target learns from the handshake.
    std::string m_id;
    /// Whether the handshake has ended with the connection. One that a listener accepts starts so.
    bool m_bConnected = false;

private:
    static constexpr std::string_view kFence = "fence";
    static constexpr std::string_view kMarker = "marker";
    /// More than the longest a working connection takes to recover from a peer's nonsense, or a handshake to give up.
    static constexpr auto kLivenessBound = 120s;

    /// Until the port has read everything sent to it before. A port that stops reading makes the fuzzer time out here.
    void Fence()
    {
        Send(m_peer, kFence);
        while (!m_bFencePassed.exchange(false))
            std::this_thread::yield();
    }

    /// The timers that the skip makes due run before the next datagram, so an input replays the same way.
    static void Skip(std::chrono::milliseconds amount)
    {
        SkipTime(amount);
        GroundMsRun(Ground(), [] {});
    }

    void Act(std::uint8_t flags)
    {
        if (m_sock && (flags & kWrite))
            SctWrite(m_sock.get(), std::string(m_nWriteSize, 'w').data(), m_nWriteSize);
        if (m_sock && (flags & kToggleReading))
            (m_bReading = !m_bReading) ? SctEnable(m_sock.get(), kMsRead) : SctDisable(m_sock.get(), kMsRead);
        if (flags & kClose)
            m_sock.reset();
    }

    static void OnForeign(std::uint16_t, MsSocket, std::string_view datagram, Endpoint, void* self)
    {
        if (datagram == kFence)
            static_cast<SctRig*>(self)->m_bFencePassed = true;
    }

    static void OnRead(SctSock* sock, void*)
    {
        char buffer[1000];
        Require(SctRead(sock, buffer, sizeof buffer) > 0);
    }

    /// As the transport's users do: a handshake ends with the connection or with its first other event, and a
    /// connection is never told twice that it stands.
    static void OnEvent(SctSock*, short events, void* self)
    {
        auto& rig = *static_cast<SctRig*>(self);
        Require(rig.m_sock != nullptr && !(rig.m_bConnected && events == kMsEventConnected));
        if (events == kMsEventConnected)
            rig.m_bConnected = true;
        else if (events == kMsEventError || !rig.m_bConnected)
            rig.m_sock.reset();
    }

    const std::size_t m_nWriteSize;
    const bool m_bFarEndListens;
    bool m_bReading = true;
    std::atomic<bool> m_bFencePassed{false};
};

/// One step of an input.
inline std::string Step(unsigned flags, const std::string& datagram)
{
    return ByteWriter().Big<std::uint8_t>(flags).Big<std::uint8_t>(datagram.size()).Append(datagram).Take();
}

/// A step with a packet to the connection: its first two words, a time stamp of zero and the destination that kAddress
/// fills in, then the body.
inline std::string Packet(const std::string& firstTwoWords, const char* body, unsigned flags = 0)
{
    return Step(kAddress | flags, Hex(firstTwoWords + "00000000 00000000" + body));
}

/// Runs an input on a fresh rig of the target's: at most 64 steps, then the end. A fault that was logged on the way,
/// the rig's making and unmaking included, makes the input a finding.
template <typename Rig>
void RunSctSteps(std::string_view input)
{
    constexpr std::size_t kMaxSteps = 64;
    const FaultLog log;
    {
        Rig rig;
        ByteReader reader(input);
        for (std::size_t step = 0; step < kMaxSteps && reader.Left() > 0; ++step) {
            const auto flags = reader.Big<std::uint8_t>();
            rig.Step(flags, std::string(reader.Take(reader.Big<std::uint8_t>())));
        }
        rig.Finish();
    }
    log.Check();
}
