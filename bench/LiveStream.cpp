#include "LiveStream.h"

#include "peers/Device.h"
#include "platform/Clock.h"
#include "runtime/Bytes.h"

#include <numeric>
#include <stdexcept>

using namespace netaccess_p2pquorvasdk;

void DelayHistogram::Add(std::int64_t delayUs)
{
    ++m_counts[std::min<std::size_t>(delayUs / kStepUs, m_counts.size() - 1)];
}

void DelayHistogram::Clear()
{
    std::fill(m_counts.begin(), m_counts.end(), 0);
}

double DelayHistogram::QuantileMs(double share) const
{
    double left = share * std::accumulate(m_counts.begin(), m_counts.end(), 0.0);
    std::size_t steps = 0;
    while (left > 0 && steps < m_counts.size())
        left -= m_counts[steps++];
    return static_cast<double>(steps * kStepUs) / 1000;
}

__tagNewP2PPlayParam PlayRecord(const std::string& deviceId, int channel)
{
    const peers::DeviceOptions account;
    __tagNewP2PPlayParam play{};
    deviceId.copy(play.szDeviceId, sizeof play.szDeviceId - 1);
    account.userName.copy(play.szUserName, sizeof play.szUserName - 1);
    account.password.copy(play.szPassword, sizeof play.szPassword - 1);
    play.nChannel = channel;
    return play;
}

double Total(const std::deque<LiveStream>& streams, std::uint64_t (LiveStream::*counter)() const)
{
    double total = 0;
    for (const LiveStream& stream : streams)
        total += static_cast<double>((stream.*counter)());
    return total;
}

LoggedIn::LoggedIn(const std::string& deviceId)
{
    __tagNewP2PPlayParam play = PlayRecord(deviceId, 0);
    if (netaccess_p2pquorvasdk::VantriProAccess::Init() != 0 ||
        netaccess_p2pquorvasdk::VantriProAccess().GetSessionStatus(&play) != 0)
        throw std::runtime_error("the library did not get logged in");
}

LoggedIn::~LoggedIn()
{
    netaccess_p2pquorvasdk::VantriProAccess::Uninit();
}

LiveStream::LiveStream(const std::string& deviceId, int channel, DelayHistogram* delays)
    : m_play(PlayRecord(deviceId, channel)), m_pDelays(delays), m_nNextTimeMs(peers::kEpochMs)
{
    m_play.pUser = this;
    m_play.pfnData = [](__tagNewP2PDataParam* frame, void* self) {
        static_cast<LiveStream*>(self)->OnFrame(*frame);
        return 0;
    };
    // With a status callback the stream's watchdog is at work, as it is in a real host.
    m_play.pfnStatus = [](int*, void*) { return 0; };
}

double LiveStream::Start()
{
    const std::int64_t beganUs = MonotonicUs();
    if (m_access.P2PStartVideo(&m_play) != 0 || !WaitFor([&] { return m_nFirstFrameUs != 0; }))
        throw std::runtime_error(std::string("no video from ") + m_play.szDeviceId);
    return static_cast<double>(m_nFirstFrameUs - beganUs) / 1000;
}

void LiveStream::OnFrame(const __tagNewP2PDataParam& frame)
{
    if ((frame.nFlags & kFrameMediaMask) != kFrameVideo)
        return;
    if (m_nFirstFrameUs == 0)
        m_nFirstFrameUs = MonotonicUs();
    if (m_pDelays)
        m_pDelays->Add(MonotonicUs() - ByteReader(frame.pData, frame.nDataLen).Little<std::int64_t>());

    const std::uint64_t intervalMs = 1000 / frame.nFrameRate;
    m_nLost += (frame.nTimeMs - m_nNextTimeMs) / intervalMs;
    m_nNextTimeMs = frame.nTimeMs + intervalMs;
    m_nBytes += frame.nDataLen;
}
