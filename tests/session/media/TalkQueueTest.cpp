#include "session/media/MediaBuffer.h"
#include "support/Time.h"

#include <gmock/gmock.h>

#include <atomic>
#include <thread>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class TalkQueue : public testing::Test {
protected:
    int Put(int channel, std::string_view frame) { return m_buffer.PutMediaFrame("DEV", kTalkAudio, channel, frame); }

    /// Empties the queue, as "sequence number:data".
    std::vector<std::string> Drain(int channel)
    {
        std::vector<std::string> frames;
        while (const auto frame = m_media.GetMediaFrame(kTalkAudio, channel)) {
            frames.push_back(std::to_string(frame->nFrameSeq) + ":" + std::string(frame->data));
            m_media.ReleaseMediaFrame(kTalkAudio, channel, frame->nFrameSeq);
        }
        return frames;
    }

    MediaBuffer m_buffer;
    DeviceMedia m_media{"DEV", 1, m_buffer};
};

TEST_F(TalkQueue, TakesFramesOnlyWhileItExistsAndNumbersThemFromOne)
{
    EXPECT_EQ(Put(1, "early"), -1);
    ASSERT_EQ(m_media.MediaBufferCreate(kTalkAudio, 1, kTalkQueueFrames), 0);
    EXPECT_EQ(m_buffer.PutMediaFrame("OTHER", kTalkAudio, 1, "x"), -1);
    EXPECT_EQ(m_buffer.PutMediaFrame("DEV", 1, 1, "no such type"), -1);
    EXPECT_EQ(Put(1, "dropped"), 0);

    EXPECT_EQ(m_media.MediaBufferDestroy(kTalkAudio, 1), 0);
    EXPECT_EQ(m_media.MediaBufferDestroy(kTalkAudio, 1), -1);
    EXPECT_EQ(m_media.ReleaseMediaFrame(kTalkAudio, 1, 1), -1);
    EXPECT_EQ(Put(1, "late"), -1);

    ASSERT_EQ(m_media.MediaBufferCreate(kTalkAudio, 1, kTalkQueueFrames), 0);
    Put(1, "a");
    Put(255, "b");
    Put(-3, "c");
    EXPECT_THAT(Drain(1), ElementsAre("1:a", "2:b", "3:c"));
}

TEST_F(TalkQueue, DropsTheNewestFrameWhenFull)
{
    m_media.MediaBufferCreate(kTalkAudio, 0, kTalkQueueFrames);
    for (int i = 1; i <= 20; ++i)
        ASSERT_EQ(Put(0, "kept"), 0);
    EXPECT_EQ(Put(0, "dropped"), -1);
    EXPECT_EQ(m_media.ReleaseMediaFrame(kTalkAudio, 0, 77), 78);
    EXPECT_EQ(Put(0, "dropped"), -1);
    EXPECT_EQ(m_media.ReleaseMediaFrame(kTalkAudio, 0, 1), 2);
    EXPECT_EQ(Put(0, "last"), 0);

    const auto frames = Drain(0);
    ASSERT_EQ(frames.size(), 20U);
    EXPECT_EQ(frames.front(), "2:kept");
    EXPECT_EQ(frames.back(), "21:last");
}

TEST_F(TalkQueue, AnEndedStreamDropsItsAudioAndTheLastOneTakesTheQueueAlong)
{
    ASSERT_EQ(m_media.MediaBufferCreate(kTalkAudio, 1, kTalkQueueFrames), 0);
    EXPECT_EQ(m_media.MediaBufferCreate(kTalkAudio, 2, kTalkQueueFrames), -1);
    Put(1, "stays");
    m_media.MediaBufferLeave(kTalkAudio, 3);
    EXPECT_THAT(Drain(1), ElementsAre("1:stays"));

    Put(1, "stale");
    m_media.MediaBufferLeave(kTalkAudio, 1);
    EXPECT_THAT(Drain(2), IsEmpty());
    EXPECT_EQ(Put(2, "still talking"), 0);

    m_media.MediaBufferLeave(kTalkAudio, 2);
    EXPECT_EQ(Put(2, "nobody listens"), -1);
}

TEST_F(TalkQueue, ASecondSessionOfTheDeviceNeitherReplacesNorUnfilesTheFirst)
{
    m_media.MediaBufferCreate(kTalkAudio, 0, kTalkQueueFrames);
    {
        const DeviceMedia second("DEV", 1, m_buffer);
        Put(0, "a");
    }
    Put(0, "b");
    EXPECT_THAT(Drain(0), ElementsAre("1:a", "2:b"));
}

TEST_F(TalkQueue, AHostMayPutWhileSessionsComeAndGo)
{
    std::atomic<bool> stop{false};
    std::thread host([&] {
        while (!stop)
            m_buffer.PutMediaFrame("BUSY", kTalkAudio, 0, "0123456789abcdefghij");
    });
    for (int round = 0; round < 50; ++round) {
        DeviceMedia media("BUSY", 1, m_buffer);
        media.MediaBufferCreate(kTalkAudio, 0, kTalkQueueFrames);
        EXPECT_TRUE(WaitFor([&] {
            const auto frame = media.GetMediaFrame(kTalkAudio, 0);
            return frame && frame->data == "0123456789abcdefghij";
        }));
    }
    stop = true;
    host.join();
}

} // namespace
