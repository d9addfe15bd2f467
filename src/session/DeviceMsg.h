// The numbers of the messages that a session and its device exchange, and the device's own result codes.
#pragma once

/// An answer can carry any number, also one that is not listed here.
enum class DeviceMsg : int {
    OwnNatInfo = 0x2001,
    DeviceNatInfo = 0x2002,
    PunchSecondRound = 0x2004,

    BuildSession = 0x2010,
    BuildSessionAnswer = 0x2011,
    DestroySession = 0x2014,

    Relay = 0x2019,
    RelayAnswer = 0x201A,
    RelayProgress = 0x20FF,

    StreamInfo = 0x201E,
    StreamInfoAnswer = 0x201F,
    PlayLiveVideo = 0x2020,
    PlayLiveVideoAnswer = 0x2021,
    PlayLiveAudio = 0x2024,
    PlayLiveAudioAccepted = 0x2025,
    StopLiveVideo = 0x2028,
    StopLiveAudio = 0x202C,
    OpenTalk = 0x2030,
    CloseTalk = 0x2034,
    OpenNvrTalk = 0x20A2,
    CloseNvrTalk = 0x20A4,

    RecordSearch = 0x2038,
    RecordSearchPage = 0x2039,
    PlayRecord = 0x203C,
    PlayRecordAccepted = 0x203D,
    ContinueRecord = 0x203E,
    DownloadRecord = 0x2040,
    DownloadRecordAccepted = 0x2041,
    StopDownload = 0x2042,
    FileEnd = 0x2046,
    StopRecord = 0x2048,
    ChangeRecordSpeed = 0x2072,
    PauseRecord = 0x2074,
    ResumeRecord = 0x2075,

    SetParam = 0x204C,
    SetParamAnswer = 0x204D,
    GetParam = 0x2050,
    GetParamAnswer = 0x2051,
    Ptz = 0x205C,
    DeviceUpdate = 0x2060,
    UpnpMapping = 0x206A,

    UploadFaceLib = 0x2080,
    FaceLibReady = 0x2081,
    SwitchFaceMode = 0x2086,

    GetMainMenuBar = 0x2090,
    GetMainMenuBarAnswer = 0x2091,
    GetChildMenuBar = 0x2092,
    GetChildMenuBarAnswer = 0x2093,
    SetChildMenuParam = 0x2094,
    SetChildMenuParamAnswer = 0x2095,
    GetChildMenuParam = 0x2096,
    GetChildMenuParamAnswer = 0x2097,
    GetThirdMenuBar = 0x2098,
    GetThirdMenuBarAnswer = 0x2099,
    SetThirdMenuParam = 0x209A,
    SetThirdMenuParamAnswer = 0x209B,
    GetThirdMenuParam = 0x209C,
    GetThirdMenuParamAnswer = 0x209D,

    /// The answer to a request that has none of its own, or the refusal of one that has.
    GenericAnswer = 0x2100,
};

// The results of the generic answer.
constexpr int kDevSuccess = 0;
constexpr int kDevNoPermission = 3;
constexpr int kDevUnsupported = 4;
constexpr int kDevNoAccount = 7;
constexpr int kDevWrongPassword = 8;
constexpr int kDevPtzUnsupported = 9;
constexpr int kDevNoFaceMode = 32;
constexpr int kDevFaceRecognitionFailed = 33;
constexpr int kDevPlaybackLimit = 34;
constexpr int kDevTalkTaken = 48;
