// A small host. It lists the local devices, records live video to a file, steers the camera, renames its channel and
// downloads a recording.
//
// It speaks on standard error, because the library writes its log to standard output.
#include <P2PQuorvaSdk/VantriProAccess.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <future>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

using namespace netaccess_p2pquorvasdk;
using namespace std::chrono_literals;

namespace {

constexpr auto kPatience = 30s;
constexpr std::uint64_t kLiveMs = 3000;

void Check(bool succeeded, const char* problem)
{
    if (!succeeded)
        throw std::runtime_error(problem);
}

/// Carries the one result of a callback to the thread that asked for it.
template <class Result>
class Reply {
public:
    static void Give(void* user, Result result) { static_cast<Reply*>(user)->m_promise.set_value(std::move(result)); }

    /// A callback may come, or still be returning, until Uninit. So a reply is never freed before that.
    Result Await()
    {
        std::future<Result> future = m_promise.get_future();
        Check(future.wait_for(kPatience) == std::future_status::ready, "no answer");
        return future.get();
    }

private:
    std::promise<Result> m_promise;
};

/// Writes the first so many milliseconds of a stream's video to a file, from its first key frame on.
class VideoFile {
public:
    VideoFile(const std::string& path, std::uint64_t lengthMs) : m_file(path, std::ios::binary), m_nLengthMs(lengthMs)
    {
        Check(m_file.is_open(), "cannot create the video file");
    }

    /// The play record that sends a stream's frames here.
    __tagNewP2PPlayParam Receive(__tagNewP2PPlayParam play)
    {
        play.pUser = this;
        play.pfnData = [](__tagNewP2PDataParam* frame, void* user) {
            static_cast<VideoFile*>(user)->Write(*frame);
            return 0;
        };
        return play;
    }

    /// Shows the progress until the file is complete. False when the frames stop coming or cannot be written.
    bool AwaitEnd()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (int shown = -1; shown < 100;) {
            if (!m_progressed.wait_for(lock, kPatience, [&] { return m_nPercent != shown; }))
                return false;
            shown = m_nPercent;
            const int frames = m_nFrames;
            lock.unlock(); // A slow terminal must not hold up the library's thread.
            std::cerr << "\r  [" << std::string(shown / 5, '#') << std::string(20 - shown / 5, '.') << "] " << shown
                      << "%, " << frames << " frames";
            lock.lock();
        }
        std::cerr << '\n';
        return m_file.flush().good();
    }

private:
    /// On a thread of the library. The frame is valid only during the call.
    void Write(const __tagNewP2PDataParam& frame)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const bool isVideo = (frame.nFlags & kFrameMediaMask) == kFrameVideo;
        const bool decodable = m_nFrames > 0 || (frame.nFlags & kFrameKindMask) == kFrameKey;

        if (frame.nFlags & kFrameEndOfDownload) {
            m_nPercent = 100;
        } else if (isVideo && decodable && m_nPercent < 100) {
            if (m_nFrames++ == 0)
                m_nFirstMs = frame.nTimeMs;
            m_file.write(frame.pData, frame.nDataLen);
            const std::uint64_t doneMs = frame.nTimeMs - m_nFirstMs;
            m_nPercent = doneMs >= m_nLengthMs ? 100 : static_cast<int>(doneMs * 20 / m_nLengthMs) * 5;
        }
        m_progressed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_progressed;
    std::ofstream m_file;
    const std::uint64_t m_nLengthMs;
    std::uint64_t m_nFirstMs = 0;
    int m_nFrames = 0;
    int m_nPercent = 0;
};

/// Has the library running for as long as it lives, and outlives everything that a callback may still touch.
class Host {
public:
    Host(const __tagNewP2PPlayParam& device, std::string directory)
        : m_device(device), m_strDirectory(std::move(directory))
    {
        if (VantriProAccess::Init() != 0) {
            VantriProAccess::Uninit();
            throw std::runtime_error("the login did not start");
        }
    }

    ~Host() { VantriProAccess::Uninit(); }

    void Connect()
    {
        const int status = m_access.GetSessionStatus(&m_device);
        if (status != kSessionOk)
            throw std::runtime_error("the device cannot be reached, status " + std::to_string(status));
        std::cerr << "Reached " << m_device.szDeviceId << " through the cloud\n";
    }

    void ListLocalDevices()
    {
        const auto onDevices = [](__tagNewP2PDeviceParamList* list, void* user) {
            Reply<Devices>::Give(user, list ? Devices(list->pItems, list->pItems + list->nCount) : Devices());
            return 0;
        };
        Check(m_access.P2PSearchDevice(onDevices, &m_devices) == 0, "the device search did not start");

        std::cerr << "Devices on the local network:\n";
        for (const P2PLocalDevice& device : m_devices.Await())
            std::cerr << "  " << device.szSerialNum << ": " << device.szDeviceType << " with " << device.nChannelNum
                      << " channel(s) at " << device.szLocalIp << ':' << device.nLocalPort << '\n';
    }

    void RecordLiveVideo()
    {
        std::cerr << "Recording live video, and panning left meanwhile\n";
        VideoFile file(m_strDirectory + "/live.h264", kLiveMs);
        __tagNewP2PPlayParam play = file.Receive(m_device);
        Check(m_access.P2PStartVideo(&play) == 0, "live video did not start");

        __tagNewP2pPtzParam ptz{kPtzStart, kPtzLeft};
        m_access.P2PCtrlPTZ(&ptz);
        const bool complete = file.AwaitEnd();
        ptz.nAction = kPtzStop;
        m_access.P2PCtrlPTZ(&ptz);

        m_access.P2PStopVideo(); // No frame comes after this, so the file may go.
        Check(complete, "live video broke off");
    }

    void RenameChannel(std::string name)
    {
        const auto onInfo = [](__tagChannelInfo* info, void* user) {
            Reply<std::string>::Give(user, info->szChannelName);
            return 0;
        };
        Check(m_access.SetChannelName(&m_device, name.data()) == 0, "the new name was not sent");
        Check(m_access.GetChannelName(&m_device, onInfo, &m_channelName) == 0, "the question was not sent");
        Check(m_channelName.Await() == name, "the channel did not take its new name");
        std::cerr << "Renamed the channel to \"" << name << "\"\n";
    }

    P2PRecordItem FindLatestRecording()
    {
        const auto onRecords = [](__tagNewP2pRecordParam* list, void* user) {
            Reply<Records>::Give(user, list ? Records(list->pItems, list->pItems + list->nCount) : Records());
            return 0;
        };
        __tagNewP2pSearchRecordParam search{};
        search.nChannel = m_device.nChannel;
        search.nEndTime = static_cast<std::uint32_t>(std::time(nullptr));
        search.nFileType = kFileTypeAny;
        Check(m_access.P2PSearchRecord(&m_device, &search, onRecords, &m_records) == 0, "the search was not sent");

        const Records records = m_records.Await();
        Check(!records.empty(), "no recording was found");
        std::cerr << "Found " << records.size() << " recordings\n";
        return records.back();
    }

    void Download(const P2PRecordItem& record)
    {
        std::cerr << "Downloading the latest, " << record.nTotalTime << " s long\n";
        VideoFile file(m_strDirectory + "/recording.h264", (record.nEndTime - record.nStartTime) * std::uint64_t{1000});
        __tagNewP2PPlayParam play = file.Receive(m_device);
        __tagNewP2pPlayBackParam range{};
        range.nFileType = record.nFileType;
        range.nStartTime = record.nStartTime;
        range.nEndTime = record.nEndTime;
        Check(m_access.DownloadRecord(&play, &range) == 0, "the download did not start");

        const bool complete = file.AwaitEnd();
        m_access.DownloadStop();
        Check(complete, "the download broke off");
    }

private:
    using Devices = std::vector<P2PLocalDevice>;
    using Records = std::vector<P2PRecordItem>;

    __tagNewP2PPlayParam m_device;
    std::string m_strDirectory;
    VantriProAccess m_access;
    Reply<Devices> m_devices;
    Reply<std::string> m_channelName;
    Reply<Records> m_records;
};

} // namespace

int main(int argc, char** argv)
{
    const char* password = std::getenv("DEVICE_PASSWORD");
    if (argc != 4 || !password) {
        std::cerr << "Usage: DEVICE_PASSWORD=... example_host DEVICE_ID USER DIRECTORY\n";
        return 2;
    }

    __tagNewP2PPlayParam device{};
    std::snprintf(device.szDeviceId, sizeof device.szDeviceId, "%s", argv[1]);
    std::snprintf(device.szUserName, sizeof device.szUserName, "%s", argv[2]);
    std::snprintf(device.szPassword, sizeof device.szPassword, "%s", password);

    try {
        Host host(device, argv[3]);
        host.Connect();
        host.ListLocalDevices();
        host.RecordLiveVideo();
        host.RenameChannel("Front door");
        host.Download(host.FindLatestRecording());
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "\nFailed: " << error.what() << '\n';
        return 1;
    }
}
