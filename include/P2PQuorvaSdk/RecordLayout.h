// The binary layout of the host records where pointers are 4 bytes wide. Checked in the host's own build, so that a
// packing option which would break it stops the compiler. Include <P2PQuorvaSdk/VantriProAccess.h>.
#pragma once

#include "Records.h"

#include <cstddef>

#define P2PQUORVA_SIZE(record, size) static_assert(sizeof(void*) != 4 || sizeof(record) == (size), #record)
#define P2PQUORVA_AT(record, field, offset)                                                                            \
    static_assert(sizeof(void*) != 4 || offsetof(record, field) == (offset), #record "::" #field)

P2PQUORVA_SIZE(__tagNewP2PPlayParam, 352);
P2PQUORVA_AT(__tagNewP2PPlayParam, szDeviceId, 0);
P2PQUORVA_AT(__tagNewP2PPlayParam, nChannel, 32);
P2PQUORVA_AT(__tagNewP2PPlayParam, nStreamType, 36);
P2PQUORVA_AT(__tagNewP2PPlayParam, bAudioOpen, 76);
P2PQUORVA_AT(__tagNewP2PPlayParam, szUserName, 77);
P2PQUORVA_AT(__tagNewP2PPlayParam, szPassword, 205);
P2PQUORVA_AT(__tagNewP2PPlayParam, pfnData, 336);
P2PQUORVA_AT(__tagNewP2PPlayParam, pfnStatus, 340);
P2PQUORVA_AT(__tagNewP2PPlayParam, pfnIntercomAudio, 344);
P2PQUORVA_AT(__tagNewP2PPlayParam, pUser, 348);

P2PQUORVA_SIZE(__tagNewP2PDataParam, 104);
P2PQUORVA_AT(__tagNewP2PDataParam, nFlags, 4);
P2PQUORVA_AT(__tagNewP2PDataParam, nChannel, 8);
P2PQUORVA_AT(__tagNewP2PDataParam, nPayloadType, 9);
P2PQUORVA_AT(__tagNewP2PDataParam, nAudioCodec, 10);
P2PQUORVA_AT(__tagNewP2PDataParam, nTimeSec, 16);
P2PQUORVA_AT(__tagNewP2PDataParam, nFrameRate, 24);
P2PQUORVA_AT(__tagNewP2PDataParam, nTimeMs, 32);
P2PQUORVA_AT(__tagNewP2PDataParam, pData, 72);
P2PQUORVA_AT(__tagNewP2PDataParam, nDataLen, 88);

P2PQUORVA_SIZE(__tagNewP2pPtzParam, 8);
P2PQUORVA_AT(__tagNewP2pPtzParam, nAction, 0);
P2PQUORVA_AT(__tagNewP2pPtzParam, nDirection, 4);

P2PQUORVA_SIZE(__tagNewP2pSearchRecordParam, 112);
P2PQUORVA_AT(__tagNewP2pSearchRecordParam, szDeviceId, 0);
P2PQUORVA_AT(__tagNewP2pSearchRecordParam, nChannel, 64);
P2PQUORVA_AT(__tagNewP2pSearchRecordParam, nStartTime, 68);
P2PQUORVA_AT(__tagNewP2pSearchRecordParam, nEndTime, 72);
P2PQUORVA_AT(__tagNewP2pSearchRecordParam, nFileType, 76);

P2PQUORVA_SIZE(__tagNewP2pRecordParam, 8);
P2PQUORVA_AT(__tagNewP2pRecordParam, nCount, 0);
P2PQUORVA_AT(__tagNewP2pRecordParam, pItems, 4);

P2PQUORVA_SIZE(P2PRecordItem, 320);
P2PQUORVA_AT(P2PRecordItem, nFileType, 48);
P2PQUORVA_AT(P2PRecordItem, nStartTime, 52);
P2PQUORVA_AT(P2PRecordItem, nEndTime, 56);
P2PQUORVA_AT(P2PRecordItem, nTotalTime, 60);

P2PQUORVA_SIZE(__tagNewP2pPlayBackParam, 276);
P2PQUORVA_AT(__tagNewP2pPlayBackParam, nFileType, 0);
P2PQUORVA_AT(__tagNewP2pPlayBackParam, nStartTime, 12);
P2PQUORVA_AT(__tagNewP2pPlayBackParam, nEndTime, 16);

P2PQUORVA_SIZE(__tagKvRecordParam, 128);
P2PQUORVA_AT(__tagKvRecordParam, nCount, 116);
P2PQUORVA_AT(__tagKvRecordParam, pRecords, 120);

P2PQUORVA_SIZE(P2PKvRecord, 1460);
P2PQUORVA_AT(P2PKvRecord, nFileType, 100);
P2PQUORVA_AT(P2PKvRecord, nStartTime, 104);
P2PQUORVA_AT(P2PKvRecord, nEndTime, 108);

P2PQUORVA_SIZE(__tagNewP2PDeviceParamList, 8);
P2PQUORVA_AT(__tagNewP2PDeviceParamList, nCount, 0);
P2PQUORVA_AT(__tagNewP2PDeviceParamList, pItems, 4);

P2PQUORVA_SIZE(P2PLocalDevice, 308);
P2PQUORVA_AT(P2PLocalDevice, szSerialNum, 0);
P2PQUORVA_AT(P2PLocalDevice, szLocalIp, 36);
P2PQUORVA_AT(P2PLocalDevice, nLocalPort, 100);
P2PQUORVA_AT(P2PLocalDevice, nDevClass, 104);
P2PQUORVA_AT(P2PLocalDevice, nChannelNum, 108);
P2PQUORVA_AT(P2PLocalDevice, bOnline, 112);
P2PQUORVA_AT(P2PLocalDevice, szDeviceType, 244);

P2PQUORVA_SIZE(__tagChannelInfo, 796);
P2PQUORVA_AT(__tagChannelInfo, szDeviceId, 0);
P2PQUORVA_AT(__tagChannelInfo, nChannel, 16);
P2PQUORVA_AT(__tagChannelInfo, szChannelName, 20);
P2PQUORVA_AT(__tagChannelInfo, stStream, 84);
P2PQUORVA_AT(__tagChannelInfo, nStreamNum, 720);
P2PQUORVA_AT(__tagChannelInfo, bH264, 724);
P2PQUORVA_AT(__tagChannelInfo, bH265, 728);
P2PQUORVA_AT(__tagChannelInfo, nNowCodeType, 740);
P2PQUORVA_AT(__tagChannelInfo, bMotionSwitch, 744);
P2PQUORVA_AT(__tagChannelInfo, bH265Open, 745);
P2PQUORVA_AT(__tagChannelInfo, szTfCard, 746);

P2PQUORVA_SIZE(P2PStreamInfo, 212);
P2PQUORVA_AT(P2PStreamInfo, szResolution, 0);
P2PQUORVA_AT(P2PStreamInfo, nNowResolution, 200);
P2PQUORVA_AT(P2PStreamInfo, nTotalRate, 204);
P2PQUORVA_AT(P2PStreamInfo, nNowRate, 208);

P2PQUORVA_SIZE(__tagDeviceInfo, 268);
P2PQUORVA_AT(__tagDeviceInfo, szDeviceId, 0);
P2PQUORVA_AT(__tagDeviceInfo, szDevType, 15);
P2PQUORVA_AT(__tagDeviceInfo, nDiskNum, 144);
P2PQUORVA_AT(__tagDeviceInfo, stDisk, 148);

P2PQUORVA_SIZE(P2PDiskInfo, 12);
P2PQUORVA_AT(P2PDiskInfo, nDiskPort, 0);
P2PQUORVA_AT(P2PDiskInfo, nDiskAvlCap, 4);
P2PQUORVA_AT(P2PDiskInfo, nDiskTotalCap, 8);

P2PQUORVA_SIZE(__tagNewP2pSyncTimeParam, 8);
P2PQUORVA_SIZE(__tagNewP2pMotionDetenctionParam, 4);
P2PQUORVA_SIZE(__tagNewP2pStorageParam, 4);
P2PQUORVA_SIZE(__tagNewP2pSceneModeParam, 4);

#undef P2PQUORVA_SIZE
#undef P2PQUORVA_AT
