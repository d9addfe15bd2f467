// The first request to a device has to wait for the login and the session, and must then arrive exactly once.

#include "fixtures/HostFixture.h"

#include <algorithm>

using namespace netaccess_p2pquorvasdk;
using namespace testing;

namespace {

struct Request {
    const char* name;
    std::uint32_t message;
    std::function<int(Window&)> make;
};

std::vector<Request> Requests()
{
    static auto range = RecordedRange(0, 30);
    const auto search = [](Window& w) {
        __tagNewP2pSearchRecordParam what{};
        what.nChannel = w.play.nChannel;
        return w.P2PSearchRecord(&w.play, &what, nullptr, nullptr);
    };
    return {
        {"live", peers::kPlayLive, [](Window& w) { return w.StartVideo(); }},
        {"playback", peers::kPlayRecord, [](Window& w) { return w.PlaybackRecord(&w.play, &range); }},
        {"download", peers::kPlayRecord, [](Window& w) { return w.DownloadRecord(&w.play, &range); }},
        {"search", peers::kSearchRecords, search},
        {"intercom", peers::kOpenRecorderTalk, [](Window& w) { return w.StartIntercom(&w.play, nullptr); }},
        {"setting", peers::kSetParam, [](Window& w) { return w.RestartDevice(&w.play); }},
        {"channel", peers::kGetParam, [](Window& w) { return w.GetChannelName(&w.play, nullptr, nullptr); }},
        {"device", peers::kGetParam, [](Window& w) { return w.GetDeviceInfo(&w.play, nullptr, nullptr); }},
    };
}

class FirstRequest : public HostFixture {
protected:
    peers::Device& recorder = cloud.AddDevice(peers::Recorder("NVR00000000001", 8));
};

TEST_F(FirstRequest, EachKindArrivesOnce)
{
    for (const Request& request : Requests()) {
        SCOPED_TRACE(request.name);
        peers::Device& device = cloud.AddDevice(peers::Recorder(request.name));
        EXPECT_EQ(request.make(NewWindow(device)), 0);
        Settle(device);
        EXPECT_EQ(device.Count(request.message), request.message == peers::kGetParam ? 2u : 1u);
        EXPECT_EQ(device.Count(peers::kBuildSession), 1u);
    }
}

TEST_F(FirstRequest, RacingThreadsShareOneBuild)
{
    std::vector<std::future<int>> calls;
    for (const Request& request : Requests()) {
        Window& window = NewWindow(recorder, static_cast<int>(calls.size()));
        calls.push_back(InBackground([request, &window] { return request.make(window); }));
    }
    for (int i = 0; i < 2; ++i)
        calls.push_back(InBackground([&window = NewWindow(recorder, 0)] { return window.StartVideo(); }));
    for (auto& call : calls)
        EXPECT_EQ(call.get(), 0);
    Settle(recorder);
    EXPECT_EQ(recorder.Count(peers::kBuildSession), 1u);
    EXPECT_EQ(recorder.Count(peers::kPlayLive), 1u);
    EXPECT_EQ(recorder.Count(peers::kPlayRecord), 2u);
    EXPECT_EQ(recorder.Count(peers::kSetParam), 1u);
}

TEST_F(FirstRequest, ARefusedBuildFailsEachKindWithoutARetryAndBlocksNothing)
{
    peers::DeviceOptions intruder = recorder.Options();
    intruder.password = "wrong";
    Window& refused = NewWindow(intruder);
    for (const Request& request : Requests())
        EXPECT_EQ(request.make(refused), -1) << request.name;
    EXPECT_EQ(recorder.Count(peers::kBuildSession), Requests().size());
    EXPECT_EQ(refused.GetSessionStatus(&refused.play), 403);

    Window& unknown = NewWindow(peers::Camera("nobody"));
    EXPECT_EQ(unknown.GetSessionStatus(&unknown.play), 400);

    Window& window = NewWindow(recorder);
    ASSERT_EQ(window.StartVideo(), 0);
    window.NextFrame();
}

TEST_F(FirstRequest, AnotherAccountsRefusalIsNotInherited)
{
    recorder.Ignore(peers::kBuildSession);
    peers::DeviceOptions intruder = recorder.Options();
    intruder.password = "wrong";
    auto refused = InBackground([&window = NewWindow(intruder, 0)] { return window.StartVideo(); });
    const peers::DeviceMessage build = recorder.Take(peers::kBuildSession).value();
    auto rightful = InBackground([&window = NewWindow(recorder, 1)] { return window.RestartDevice(&window.play); });
    EXPECT_FALSE(WaitFor([&] { return IsDone(rightful); }, 50ms));
    recorder.On(peers::kBuildSession, nullptr);
    recorder.Serve(build);
    EXPECT_EQ(refused.get(), -1);
    EXPECT_EQ(rightful.get(), 0);
}

TEST_F(FirstRequest, AStopEndsAWaitingStartAndNeverBuilds)
{
    const std::pair<std::size_t, int (Window::*)()> stops[] = {
        {0, &Window::P2PStopVideo}, {1, &Window::PlaybackStop}, {2, &Window::DownloadStop}, {4, &Window::StopIntercom}};
    for (const auto& [index, stop] : stops) {
        const Request request = Requests()[index];
        SCOPED_TRACE(request.name);
        peers::Device& device = cloud.AddDevice(peers::Recorder(request.name));
        device.Ignore(peers::kBuildSession);
        Window& window = NewWindow(device);
        auto start = InBackground([&] { return request.make(window); });
        const peers::DeviceMessage build = device.Take(peers::kBuildSession).value();
        (window.*stop)();
        ASSERT_TRUE(WaitFor([&] { return IsDone(start); }, 10s));
        EXPECT_EQ(start.get(), -1);
        device.Serve(build);
        Settle(device);
        EXPECT_EQ(device.Count(request.message), 0u);
    }

    Window& window = NewWindow(recorder);
    ASSERT_EQ(window.StartVideo(), 0);
    cloud.gateway.ReportReset(recorder.LoginId());
    ASSERT_TRUE(WaitFor([&] { return recorder.OpenStreams().empty(); }));
    window.P2PStopVideo();
    Settle(cloud.AddDevice(peers::Camera()));
    EXPECT_EQ(recorder.Count(peers::kBuildSession), 1u);
}

TEST_F(FirstRequest, ASilentDeviceEndsTheWaitAfterFifteenSeconds)
{
    recorder.Ignore(peers::kBuildSession);
    auto call = InBackground([&window = NewWindow(recorder)] { return window.GetSessionStatus(&window.play); });
    ASSERT_TRUE(recorder.Take(peers::kBuildSession));
    SkipTime(10s);
    EXPECT_FALSE(WaitFor([&] { return IsDone(call); }, 50ms));
    SkipTime(5s);
    EXPECT_EQ(call.get(), -1);
}

TEST_F(FirstRequest, ASessionThatWasLostIsBuiltAgain)
{
    Window& window = NewWindow(recorder);
    Settle(recorder);
    cloud.gateway.ReportReset(recorder.LoginId());
    Settle(cloud.AddDevice(peers::Camera()));
    EXPECT_EQ(window.RestartDevice(&window.play), 0);
    EXPECT_TRUE(recorder.Take(peers::kSetParam));

    // After the loss the login is tried again until it succeeds, and each call that connects waits for it, also once
    // a new try has failed.
    cloud.gateway.Refuse();
    cloud.gateway.HangUp();
    ASSERT_TRUE(WaitFor([&] { return cloud.gateway.Clients() == 0; }));
    SkipTime(7s);
    (void)WaitFor([] { return false; }, 200ms);
    std::vector<std::future<int>> calls;
    for (const Request& request : Requests()) {
        if (request.message == peers::kOpenRecorderTalk || request.message == peers::kSetParam ||
            request.message == peers::kPlayLive || request.name == std::string("channel"))
            calls.push_back(InBackground([request, &window] { return request.make(window); }));
    }
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_FALSE(WaitFor([&] { return std::any_of(calls.begin(), calls.end(), IsDone<int>); }, 200ms));
    cloud.gateway.Refuse(false);
    SkipTime(6s);
    for (auto& call : calls)
        EXPECT_EQ(call.get(), 0);
    window.NextFrame();
    EXPECT_EQ(recorder.Count(peers::kBuildSession), 3u);
}

TEST_F(FirstRequest, TheSessionStatusIsTheDevicesAnswerAndOnlyAGoodOneIsKept)
{
    Window& window = NewWindow(recorder, 1);
    recorder.Refuse(peers::kStreamInfo, 1);
    EXPECT_EQ(window.GetSessionStatus(&window.play), 411);
    recorder.On(peers::kStreamInfo, nullptr);
    EXPECT_EQ(window.GetSessionStatus(&window.play), 0);
    EXPECT_EQ(window.GetSessionStatus(&window.play), 0);
    EXPECT_EQ(recorder.Count(peers::kStreamInfo), 2u);

    ASSERT_EQ(window.StartVideo(), 0);
    window.NextFrame();
    window.P2PStopVideo();

    recorder.AnswerWith(peers::kBuildSession, peers::kBuildSession + 1, peers::BuildAnswer(6));
    cloud.gateway.ReportReset(recorder.LoginId());
    EXPECT_TRUE(WaitFor([&] { return window.GetSessionStatus(&window.play) == 402; }));
}

} // namespace
