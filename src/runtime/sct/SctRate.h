// The sender's rate control: the period between two data packets, steered by what the peer reports. No locking.
#pragma once

#include "runtime/sct/SctPacket.h"
#include "runtime/sct/SctTime.h"

#include <optional>

class SctRate {
public:
    explicit SctRate(SctTime now) : m_lastShortening(now) {}

    SctTime Period() const { return m_period; }

    /// Moves towards the link's capacity: at once when that is slower, gradually when it is faster.
    void SctRateOnAck(const SctAck& ack, SctTime rtt, SctTime now);
    /// Slows down by a quarter until the next ACK, once for each burst of losses.
    void SctRateOnLoss(SctTime rtt, SctTime now);
    /// The peer has been silent for a while: falls back to the speed at which packets last arrived there.
    void SctSendRateTimer();
    /// Nothing is left to send: the next burst starts at the initial rate.
    void Restart();

private:
    static constexpr int kInitialPacketsPerSecond = 400;
    static constexpr SctTime kInitialPeriod = SctTime(std::chrono::seconds(1)) / kInitialPacketsPerSecond;

    SctTime Shortened(SctTime now) const;
    void SlowDownTo(SctTime period);

    SctTime m_period = kInitialPeriod;
    SctTime m_savedPeriod = kInitialPeriod;
    bool m_bRestored = false; ///< Whether the saved period has been returned to since it was saved.
    SctTime m_lastShortening;
    std::optional<SctTime> m_lastDecrease;
    int m_nLinkCapacity = kInitialPacketsPerSecond;
    int m_nArrivalSpeed = kInitialPacketsPerSecond;
};
