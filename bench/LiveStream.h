// A live stream as a host runs it, with counters for what arrives. Its methods are for one thread at a time.
#pragma once

#include <P2PQuorvaSdk/VantriProAccess.h>

#include <atomic>
#include <deque>
#include <string>
#include <vector>

/// Counts delays between a device's sending and the host's callback. Its memory is fixed, so it costs no stream any.
class DelayHistogram {
public:
    void Add(std::int64_t delayUs);
    void Clear();
    /// The delay that this share of the frames stayed within.
    double QuantileMs(double share) const;

private:
    static constexpr std::int64_t kStepUs = 10;

    std::vector<std::atomic<std::uint32_t>> m_counts = std::vector<std::atomic<std::uint32_t>>(100000);
};

class LiveStream {
public:
    /// With a histogram, the device must stamp its frames.
    LiveStream(const std::string& deviceId, int channel, DelayHistogram* delays = nullptr);
    ~LiveStream() { m_access.P2PStopVideo(); }

    /// Returns how many milliseconds the first frame took. Throws when none comes.
    double Start();

    std::uint64_t Bytes() const { return m_nBytes; }
    /// Frames missing from the run of time stamps.
    std::uint64_t Lost() const { return m_nLost; }

private:
    void OnFrame(const __tagNewP2PDataParam& frame);

    netaccess_p2pquorvasdk::VantriProAccess m_access;
    __tagNewP2PPlayParam m_play;
    DelayHistogram* m_pDelays;
    std::uint64_t m_nNextTimeMs;
    std::atomic<std::int64_t> m_nFirstFrameUs{0};
    std::atomic<std::uint64_t> m_nBytes{0};
    std::atomic<std::uint64_t> m_nLost{0};
};

/// The play record of a simulated device's channel, without callbacks.
__tagNewP2PPlayParam PlayRecord(const std::string& deviceId, int channel);

/// One counter of LiveStream added up over the streams.
double Total(const std::deque<LiveStream>& streams, std::uint64_t (LiveStream::*counter)() const);

/// Has the library logged in, with a session to the device, for as long as it lives.
class LoggedIn {
public:
    explicit LoggedIn(const std::string& deviceId);
    ~LoggedIn();
    LoggedIn(const LoggedIn&) = delete;
    LoggedIn& operator=(const LoggedIn&) = delete;
};
