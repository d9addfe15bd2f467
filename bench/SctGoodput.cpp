#include "SctGoodput.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "runtime/ServerMs.h"
#include "support/UdpForwarder.h"

#include <atomic>
#include <list>
#include <random>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr std::size_t kMessageSize = 32 * 1024;
/// The rate control starts at 400 packets a second and needs a few seconds to find the path's rate. On loopback it
/// needs up to twenty: while two packets are more than five round trips apart, it takes that for silence.
constexpr auto kWarmUp = 25s;
constexpr auto kMeasured = 15s;

struct Path {
    std::chrono::milliseconds roundTrip;
    unsigned lossPercent; ///< In each direction.
    double target;
};

constexpr Path kPaths[] = {
    {0ms, 0, 60},   {0ms, 1, 0},    {0ms, 5, 0},    //
    {20ms, 0, 12},  {20ms, 1, 7},   {20ms, 5, 2.5}, //
    {80ms, 0, 3.3}, {80ms, 1, 2.2}, {80ms, 5, 1.1},
};

/// A writer and a reader, each on a loop of its own.
class Transfer {
public:
    explicit Transfer(const Path& path)
    {
        BoundSocket listening(UDPOpen());
        Endpoint to = listening.address;
        if (path.roundTrip > 0ms || path.lossPercent > 0) {
            const auto survives = [path, random = std::mt19937()](std::string_view, bool) mutable {
                return random() % 100 >= path.lossPercent;
            };
            to = m_forwarder.emplace(to, path.roundTrip / 2, survives).Address();
        }
        GroundMs* reading = m_readerGround.get();
        GroundMsRun(reading, [&] {
            m_server.reset(ServerMsNew(reading, OnAccept, nullptr, this, 1, listening.sock.Release(), ClientMsUdt));
        });
        GroundMsRun(m_writerGround.get(), [&] {
            m_writer.reset(ClientMsNewSSL(m_writerGround.get(), UDPOpen(), ClientMsUdt));
            ClientMsSetCb(m_writer.get(), nullptr, Write, IgnoreEvent, this);
            ClientMsSetWatermark(m_writer.get(), kMsWrite, 2 * kMessageSize, 4 * kMessageSize);
            ClientMsConnect(m_writer.get(), MsIPv4IntToStr(to.ip), to.port);
            Write(m_writer.get(), this);
        });
    }

    /// The bytes read since the last call.
    std::uint64_t TakeCount() { return m_nBytesRead.exchange(0); }

private:
    static void IgnoreEvent(ClientMs*, short, void*) {}

    static void OnAccept(ServerMs*, ClientMs* ms, Endpoint, void* self)
    {
        static_cast<Transfer*>(self)->m_reader.reset(ms);
        ClientMsSetCb(ms, Read, nullptr, IgnoreEvent, self);
        ClientMsSetWatermark(ms, kMsRead, 1, kMsDefaultHighWatermark);
    }

    static void Write(ClientMs* ms, void* self)
    {
        while (ClientMsWrite(ms, static_cast<Transfer*>(self)->m_message.data(), kMessageSize) == 0) {
        }
    }

    static void Read(ClientMs* ms, void* self)
    {
        char buffer[kMsDefaultHighWatermark];
        static_cast<Transfer*>(self)->m_nBytesRead += ClientMsRead(ms, buffer, sizeof buffer);
    }

    const std::string m_message = std::string(kMessageSize, 'm');
    std::atomic<std::uint64_t> m_nBytesRead{0};
    const GroundMsPtr m_readerGround{GroundMsInit("Reader")};
    const GroundMsPtr m_writerGround{GroundMsInit("Writer")};
    std::optional<UdpForwarder> m_forwarder;
    ClientMsPtr m_reader;
    ServerMsPtr m_server;
    ClientMsPtr m_writer;
};

} // namespace

std::vector<SctGoodputRow> MeasureSctGoodput()
{
    std::list<Transfer> transfers(std::begin(kPaths), std::end(kPaths));
    std::this_thread::sleep_for(kWarmUp);
    const std::int64_t startUs = MonotonicUs();
    for (Transfer& transfer : transfers)
        transfer.TakeCount();
    std::this_thread::sleep_for(kMeasured);

    const auto elapsedUs = static_cast<double>(MonotonicUs() - startUs);
    auto transfer = transfers.begin();
    std::vector<SctGoodputRow> rows;
    for (const Path& path : kPaths) {
        const int ms = static_cast<int>(path.roundTrip.count());
        const std::string way = ms > 0 ? Format("%d ms round trip", ms) : "loopback";
        rows.push_back({Format("reliable UDP, %s, %u%% loss", way.c_str(), path.lossPercent),
                        8.0 * static_cast<double>((transfer++)->TakeCount()) / elapsedUs, path.target});
    }
    return rows;
}
