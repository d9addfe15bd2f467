// The frames of a recording between "ClientCore" and the task's thread, bounded in count and in bytes. It has no lock:
// its task supplies one.
#pragma once

#include "sdk/HostRecords.h"

#include <cstddef>
#include <deque>
#include <string>

namespace netaccess_p2pquorvasdk {

class FrameQueue {
public:
    struct Frame {
        DataParam record;
        std::string data;
    };

    /// Whether a frame of this many bytes may join. An empty queue takes any frame, so that none waits for ever.
    bool HasRoomFor(std::size_t bytes) const
    {
        return m_frames.empty() || (m_frames.size() < kMaxFrames && m_nBytes + bytes <= kMaxBytes);
    }

    /// Copies the frame's data. When the copy cannot be made it throws, and the queue is as it was.
    void Push(const DataParam& record)
    {
        m_frames.push_back({record, std::string(record.pData, record.nDataLen)});
        m_nBytes += m_frames.back().data.size();
    }

    Frame Pop()
    {
        Frame frame = std::move(m_frames.front());
        m_frames.pop_front();
        m_nBytes -= frame.data.size();
        return frame;
    }

    void Clear()
    {
        m_frames.clear();
        m_nBytes = 0;
    }

    bool Empty() const { return m_frames.empty(); }
    std::size_t Size() const { return m_frames.size(); }
    const Frame& Front() const { return m_frames.front(); }
    const Frame& Back() const { return m_frames.back(); }

    static constexpr std::size_t kMaxFrames = 500;

    /// What a queue may hold of the frames' data. The pacer hands out one frame at a time and needs only the next one
    /// at hand when it is due; the link refills the queue as it drains, since a link held for want of room offers its
    /// frame again every 10 ms. So the bound has only to cover the time the link takes to flow again once it has been
    /// held: a loop pass, and a round trip for the device to resume sending. 8 MiB is 1.6 s of a 40 Mbit/s recording,
    /// 0.8 s of it at double speed, and five of the largest frames that a link carries, while 64 playbacks together
    /// stay within 512 MiB, a quarter of what a 32-bit host can address.
    static constexpr std::size_t kMaxBytes = std::size_t{8} << 20;

private:
    std::deque<Frame> m_frames;
    std::size_t m_nBytes = 0;
};

} // namespace netaccess_p2pquorvasdk
