// The plain records that a host hands in and gets back. Include <P2PQuorvaSdk/VantriProAccess.h>.
//
// Start every record zeroed (`__tagNewP2PPlayParam play{};`). The library reads no further than the end of a character
// array, and every text that it writes ends with a NUL. Times are seconds since 1970 unless a field says otherwise.
#pragma once

#include <cstdint>

/// One media frame. In audio from the host only pData and nDataLen are read.
struct __tagNewP2PDataParam {
    std::uint8_t reserved0[4];
    std::uint32_t nFlags;      ///< FrameFlag bits.
    std::uint8_t nChannel;     ///< Low byte of the channel, or kIntercomChannel.
    std::uint8_t nPayloadType; ///< A PayloadType.
    std::uint8_t nAudioCodec;  ///< The device's codec number in audio frames, 2 in all others.
    std::uint8_t reserved1[5];
    std::uint32_t nTimeSec; ///< Time stamp in seconds. A download never reports more than its end time.
    std::uint8_t reserved2[4];
    std::uint16_t nFrameRate;
    std::uint8_t reserved3[6];
    std::uint64_t nTimeMs; ///< Time stamp in milliseconds. In playback, only those within the second (0 to 999).
    std::uint8_t reserved4[32];
    char* pData;
    std::uint8_t reserved5[16 - sizeof(char*)];
    std::uint32_t nDataLen;
    std::uint8_t reserved6[12];
};

/// A callback's result is ignored, a null callback is skipped, and what it is handed is valid only during the call.
/// A callback must not let an exception out: on Windows that ends the process.
using P2PDataCallback = int (*)(__tagNewP2PDataParam* frame, void* user);
using P2PStatusCallback = int (*)(int* code, void* user);

/// Names a device, one of its channels, the account to use and where a stream's frames and status codes go.
struct __tagNewP2PPlayParam {
    char szDeviceId[32]; ///< The device's serial number.
    std::int32_t nChannel;
    std::int32_t nStreamType; ///< Which of the channel's streams, as the device numbers them.
    std::uint8_t reserved0[36];
    std::uint8_t bAudioOpen; ///< Kept by P2POpenAudio and P2PCloseAudio in the object's copy.
    char szUserName[128];
    char szPassword[128];
    std::uint8_t reserved1[3];
    P2PDataCallback pfnData;          ///< Live, playback and download frames.
    P2PStatusCallback pfnStatus;      ///< StatusCode values.
    P2PDataCallback pfnIntercomAudio; ///< A recorder's audio during intercom.
    void* pUser;                      ///< Handed to all three.
};

struct __tagNewP2pPtzParam {
    std::int32_t nAction;    ///< A PtzAction.
    std::int32_t nDirection; ///< A PtzDirection.
};

/// Which recordings to look for.
struct __tagNewP2pSearchRecordParam {
    char szDeviceId[64]; ///< Not read: the play record names the device.
    std::int32_t nChannel;
    std::uint32_t nStartTime;
    std::uint32_t nEndTime;
    std::int32_t nFileType; ///< A FileType.
    std::uint8_t reserved[32];
};

struct P2PRecordItem {
    std::uint8_t reserved0[48];
    std::int32_t nFileType; ///< A FileType, or 0 when the device gave none.
    std::uint32_t nStartTime;
    std::uint32_t nEndTime;
    std::uint32_t nTotalTime; ///< Length in seconds.
    std::uint8_t reserved1[256];
};

/// The recordings found, by ascending start time. Of several with one start time only the first is listed.
struct __tagNewP2pRecordParam {
    std::int32_t nCount;
    P2PRecordItem* pItems;
};

/// The stretch of recording to play or download.
struct __tagNewP2pPlayBackParam {
    std::int32_t nFileType; ///< A FileType.
    std::uint8_t reserved0[8];
    std::uint32_t nStartTime;
    std::uint32_t nEndTime;
    std::uint8_t reserved1[256];
};

struct P2PKvRecord {
    std::uint8_t reserved0[100];
    std::int32_t nFileType; ///< kFileType1; anything else means kFileType2.
    std::uint32_t nStartTime;
    std::uint32_t nEndTime;
    std::uint8_t reserved1[1348];
};

/// Recordings to play one after another, in the order of time.
struct __tagKvRecordParam {
    std::uint8_t reserved0[116];
    std::int32_t nCount;
    P2PKvRecord* pRecords;
    std::uint8_t reserved1[4];
};

struct P2PLocalDevice {
    char szSerialNum[36];
    char szLocalIp[64];
    std::int32_t nLocalPort;
    std::int32_t nDevClass; ///< A DeviceClass.
    std::int32_t nChannelNum;
    std::int32_t bOnline; ///< 1 when the device says that it is logged in to the cloud.
    std::uint8_t reserved[128];
    char szDeviceType[64];
};

/// The devices found on the local network.
struct __tagNewP2PDeviceParamList {
    std::int32_t nCount;
    P2PLocalDevice* pItems;
};

struct P2PStreamInfo {
    char szResolution[10][20]; ///< The names of the resolutions on offer; unused ones are empty.
    std::int32_t nNowResolution;
    std::int32_t nTotalRate; ///< The highest frame rate.
    std::int32_t nNowRate;
};

/// A channel's settings. What the device left out is zero.
struct __tagChannelInfo {
    char szDeviceId[16]; ///< Cut to 15 characters.
    std::int32_t nChannel;
    char szChannelName[64];
    P2PStreamInfo stStream[3];
    std::int32_t nStreamNum; ///< Entries of stStream in use.
    std::int32_t bH264;      ///< 1 when the channel offers the codec.
    std::int32_t bH265;
    std::uint8_t reserved[8];
    std::int32_t nNowCodeType;
    std::uint8_t bMotionSwitch;
    std::uint8_t bH265Open;
    char szTfCard[50]; ///< Free and total space of the memory card, as "1.5000 G / 32.0000 G".
};

struct P2PDiskInfo {
    std::int32_t nDiskPort;
    std::int32_t nDiskAvlCap;
    std::int32_t nDiskTotalCap;
};

/// A recorder's type and disks.
struct __tagDeviceInfo {
    char szDeviceId[15]; ///< Cut to 14 characters.
    char szDevType[129];
    std::int32_t nDiskNum; ///< Entries of stDisk in use.
    P2PDiskInfo stDisk[10];
};

struct __tagNewP2pSyncTimeParam {
    std::uint64_t nTimeStamp; ///< Reaches the device unchanged.
};

struct __tagNewP2pMotionDetenctionParam {
    std::int32_t nSwitch; ///< Non-zero is on.
};

struct __tagNewP2pStorageParam {
    std::int32_t nMotDetRecord; ///< Non-zero records when there is motion.
};

struct __tagNewP2pSceneModeParam {
    std::int32_t nSceneMode;
};

/// These two appear in signatures only. A null pointer serves as well.
struct __tagNewP2pTalkParam {};
struct __tagP2PDeviceBasicInfo {};

using P2PDeviceListCallback = int (*)(__tagNewP2PDeviceParamList* devices, void* user);
using P2PRecordListCallback = int (*)(__tagNewP2pRecordParam* records, void* user);
using P2PChannelInfoCallback = int (*)(__tagChannelInfo* info, void* user);
using P2PDeviceInfoCallback = int (*)(__tagDeviceInfo* info, void* user);
