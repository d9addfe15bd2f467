// The simulated cloud and its devices as a program, for the demo, the benchmarks and hosts in other processes.
#include "peers/Cloud.h"
#include "peers/DeviceMessages.h"
#include "peers/DeviceNat.h"
#include "support/Hex.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

constexpr const char* kUsage = R"(Usage: quorva_simulator [OPTION]...
Serves a simulated cloud until it is killed. Breaches of the protocol are printed on standard error.

  --address IP        where the servers listen (127.0.0.1); the region server's port is 35008
  --punch on|off      run a mapping server and no relay, and let every device punch and answer live requests only
                      then, so that streams take reliable UDP (off)
  --ready FILE        create this file once everything is up
  --spoil-live HEX    answer the first live request, of any device, and every second one after it with this body
                      (hex digits) in place of the real answer; given again, the bodies take turns; not with --punch on
  --camera ID         add a camera
  --recorder ID       add a recorder

These apply to the devices added after them, whose user is "admin" with the password "s3cret-pw":
  --route lan|relay   whether they answer the local search, which makes a host fetch media directly (relay)
  --channels N        channels of a recorder (4)
  --h264 FILE         show this stream, made with access unit delimiters and a key frame every 25 pictures
  --frame-bytes N     show one picture of this size over and over, which costs the simulator least
  --key-frame-bytes N make each key frame a picture of this size, and keep the picture given before (by
                      --frame-bytes, or the default one) for the frames between them
  --pace real|flood   send live frames 25 times a second, or as fast as they are taken (real)
  --stamp on|off      put the time of sending at the front of each live frame (off)
  --record-seconds N  the length of each of their three recordings (30)
  --record-pace window|all
                      send a playback or download one window ahead of the client's pacing requests, or all that
                      it asks for at once (window)
)";

struct Setup {
    peers::CloudOptions cloud;
    std::vector<peers::DeviceOptions> devices;
    bool punch = false;
    std::string readyFile;
    std::vector<std::string> spoiledLiveAnswers;
};

std::vector<std::string> ReadPictures(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    auto pictures = peers::SplitPictures(std::string(std::istreambuf_iterator<char>(file), {}));
    if (pictures.empty())
        throw std::runtime_error("no pictures in " + path);
    return pictures;
}

/// A key frame of that size, then the footage's one picture until the next key frame.
std::vector<std::string> WithKeyFrames(const peers::Footage& footage, std::size_t keyBytes)
{
    if (footage.pictures.size() > 1)
        throw std::invalid_argument("--key-frame-bytes after --h264");
    const std::string between =
        footage.pictures.empty() ? peers::Pattern(0, footage.videoBytes) : footage.pictures.front();
    std::vector<std::string> pictures(footage.keyFrameEvery, between);
    pictures.front() = peers::Pattern(1, keyBytes);
    return pictures;
}

/// True for the first of the two words, false for the second.
bool Choose(const std::string& value, const char* yes, const char* no)
{
    if (value != yes && value != no)
        throw std::invalid_argument(value);
    return value == yes;
}

Setup ReadArguments(const std::vector<std::string>& arguments)
{
    Setup setup;
    peers::DeviceOptions next = peers::Recorder();
    const auto addDevice = [&](const std::string& id) -> peers::DeviceOptions& {
        next.id = id;
        return setup.devices.emplace_back(next);
    };
    using Value = const std::string&;
    const std::map<std::string, std::function<void(Value)>> options{
        {"--address", [&](Value ip) { setup.cloud.ip = setup.cloud.mapping.ip = next.lan.ip = MsIPv4StrToInt(ip); }},
        {"--punch", [&](Value punch) { setup.punch = Choose(punch, "on", "off"); }},
        {"--ready", [&](Value path) { setup.readyFile = path; }},
        {"--spoil-live", [&](Value digits) { setup.spoiledLiveAnswers.push_back(Hex(digits)); }},
        {"--recorder", addDevice},
        {"--camera",
         [&](Value id) {
             peers::DeviceOptions& camera = addDevice(id);
             camera.type = peers::Camera().type;
             camera.channels = 1;
         }},
        {"--route", [&](Value route) { next.discoverable = Choose(route, "lan", "relay"); }},
        {"--channels", [&](Value count) { next.channels = std::stoi(count); }},
        {"--h264", [&](Value path) { next.footage.pictures = ReadPictures(path); }},
        {"--frame-bytes", [&](Value size) { next.footage.pictures = {peers::Pattern(0, std::stoul(size))}; }},
        {"--key-frame-bytes",
         [&](Value size) { next.footage.pictures = WithKeyFrames(next.footage, std::stoul(size)); }},
        {"--pace",
         [&](Value pace) {
             next.livePace = Choose(pace, "real", "flood") ? peers::LivePace::RealTime : peers::LivePace::Flood;
         }},
        {"--stamp", [&](Value stamp) { next.stampSendTime = Choose(stamp, "on", "off"); }},
        {"--record-seconds", [&](Value seconds) { next.recordings = peers::Recordings(3, std::stoi(seconds)); }},
        {"--record-pace", [&](Value pace) { next.sendsAtOnce = !Choose(pace, "window", "all"); }},
    };
    for (std::size_t at = 0; at < arguments.size(); at += 2)
        options.at(arguments[at])(arguments.at(at + 1));
    if (setup.punch && !setup.spoiledLiveAnswers.empty())
        throw std::invalid_argument("--spoil-live with --punch on");
    return setup;
}

[[noreturn]] void Serve(const Setup& setup)
{
    peers::Cloud cloud(setup.cloud);
    cloud.KeepRecords(false);
    if (setup.punch) {
        cloud.Add<peers::MappingServer>(setup.cloud.mapping);
        cloud.relay.Refuse();
    }
    std::size_t asked = 0;
    for (const peers::DeviceOptions& options : setup.devices) {
        peers::Device& device = cloud.AddDevice(options);
        if (setup.punch)
            cloud.Add<peers::DeviceNat>(device, peers::DeviceNatOptions{setup.cloud.mapping}).HoldLiveUntilVerified();
        if (!setup.spoiledLiveAnswers.empty()) {
            // On the loop, as are the scripts of every device, so the count needs no lock.
            device.On(peers::kPlayLive, [&device, &spoiled = setup.spoiledLiveAnswers, &asked](const auto& request) {
                const std::size_t number = asked++;
                if (number % 2 != 0)
                    return device.Serve(request);
                device.Answer(request, peers::kPlayLive + 1, spoiled[number / 2 % spoiled.size()]);
            });
        }
    }
    if (!setup.readyFile.empty())
        std::ofstream(setup.readyFile) << "ready\n";
    for (;;)
        std::this_thread::sleep_for(1h);
}

} // namespace

int main(int argc, char** argv)
{
    try {
        Serve(ReadArguments({argv + 1, argv + argc}));
    } catch (const std::logic_error&) {
        std::fputs(kUsage, stderr);
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quorva_simulator: %s\n", error.what());
        return 1;
    }
}
