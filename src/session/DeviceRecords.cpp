#include "session/DeviceRecords.h"

#include "signalling/tars/TarsInputStream.h"
#include "signalling/tars/TarsOutputStream.h"

namespace {

/// Devices declare their 32-bit fields unsigned, so a negative number travels as its two's complement, in eight bytes.
std::uint32_t Unsigned(int value)
{
    return static_cast<std::uint32_t>(value);
}

/// Reads a field whose value nothing uses: it must still be a number, and be there if it is required.
void CheckNumber(tars::TarsInputStream& is, tars::Tag tag, bool isRequire)
{
    std::uint32_t unused = 0;
    is.read(unused, tag, isRequire);
}

/// Reads an unsigned field into the int that it stands for.
int ReadUnsigned(tars::TarsInputStream& is, tars::Tag tag, bool isRequire)
{
    std::uint32_t value = 0;
    is.read(value, tag, isRequire);
    return static_cast<int>(value);
}

/// Fields 1 to 4 of the requests that name a stretch of a channel's recordings.
template <class Record>
void WriteRange(tars::TarsOutputStream& os, const Record& record)
{
    os.write(Unsigned(record.channel), 1);
    os.write(Unsigned(record.timeZone), 2);
    os.write(static_cast<std::int64_t>(record.startTime), 3);
    os.write(static_cast<std::int64_t>(record.endTime), 4);
}

} // namespace

void R2010::writeTo(tars::TarsOutputStream& os) const
{
    constexpr int kAlwaysTwo = 2;

    os.write(ownLoginId, 1);
    os.write(userName, 2);
    os.write(deviceId, 3);
    os.write(devUserName, 4);
    os.write(devPasswd, 5);
    os.write(gatewayAddr, 6);
    os.write(Unsigned(gatewayPort), 7);
    os.write(kAlwaysTwo, 8);
    os.write(Unsigned(clientRole), 9);
    // Tag 10 is the kind of build. This client knows only kind 0, which is left out.
    os.writeIfNotZero(pwdEncrypt, 11);
}

void R2014::writeTo(tars::TarsOutputStream& os) const
{
    os.write(userLoginId, 1);
}

void R2019::writeTo(tars::TarsOutputStream& os) const
{
    os.write(Unsigned(channel), 1);
    os.writeIfNotZero(relayIp, 2);
    os.writeIfNotZero(relayPort, 3);
    os.writeIfNotZero(Unsigned(nSessionId), 4);
    os.writeIfNotZero(Unsigned(nSockFd), 5);
}

void R201A::readFrom(tars::TarsInputStream& is)
{
    CheckNumber(is, 1, true);
    for (tars::Tag tag = 2; tag <= 5; ++tag)
        CheckNumber(is, tag, false);
    is.read(result, 6, false);
}

void R201F::readFrom(tars::TarsInputStream& is)
{
    CheckNumber(is, 1, true);
    is.read(streamMask, 2, false);
}

void R2020::writeTo(tars::TarsOutputStream& os) const
{
    os.write(Unsigned(channelNum), 1);
    os.writeBytes(entries, 5);
    os.writeIfNotZero(Unsigned(smartPlay), 6);
}

void R2021::readFrom(tars::TarsInputStream& is)
{
    is.read(channelNum, 1, true);
    is.readBytes(entries, 2, false);
}

void R2024::writeTo(tars::TarsOutputStream& os) const
{
    os.writeIfNotZero(Unsigned(channel), 1);
}

void R2028::writeTo(tars::TarsOutputStream& os) const
{
    os.write(Unsigned(channelNum), 1);
    os.writeBytes(entries, 2);
}

void R2038::writeTo(tars::TarsOutputStream& os) const
{
    WriteRange(os, *this);
    os.write(fileType, 5);
    os.write(Unsigned(streamId), 6);
    os.writeIfNotZero(Unsigned(downloadFlag), 7);
}

void R2039::readFrom(tars::TarsInputStream& is)
{
    CheckNumber(is, 1, true);
    CheckNumber(is, 2, true);
    is.read(total, 3, true);
    is.read(count, 4, true);
    is.readBytes(records, 5, count != 0);
}

void R203D::readFrom(tars::TarsInputStream& is)
{
    is.read(channel, 1, false);
}

void R203E::writeTo(tars::TarsOutputStream& os) const
{
    os.writeIfNotZero(Unsigned(channel), 1);
    os.writeIfNotZero(Unsigned(streamId), 2);
    os.writeIfNotZero(Unsigned(kind), 3);
}

void R2046::readFrom(tars::TarsInputStream& is)
{
    channel = ReadUnsigned(is, 1, true);
    nDownRecordFlag = ReadUnsigned(is, 2, false);
}

void R2060::writeTo(tars::TarsOutputStream& os) const
{
    os.write(Unsigned(channel), 1);
    os.writeIfNotEmpty(url, 2);
}

void R206A::readFrom(tars::TarsInputStream& is)
{
    is.read(bIsPrepared, 1, true);
    is.read(nAddr, 2, true);
    is.read(nPort, 3, true);
}

void R2100::readFrom(tars::TarsInputStream& is)
{
    CheckNumber(is, 1, true);
    is.read(resultCode, 2, true);
    CheckNumber(is, 3, false);
}

void RChannel::writeTo(tars::TarsOutputStream& os) const
{
    os.write(Unsigned(channel), 1);
}

void RPair::writeTo(tars::TarsOutputStream& os) const
{
    os.write(Unsigned(channel), 1);
    os.write(Unsigned(value), 2);
}

void RTalk::writeTo(tars::TarsOutputStream& os) const
{
    os.write(Unsigned(channel), 1);
    os.writeIfNotZero(Unsigned(sampleRate), 2);
    os.writeIfNotZero(Unsigned(encodeType), 3);
    os.writeIfNotZero(Unsigned(audioChannelNum), 4);
    os.writeIfNotZero(Unsigned(bitWidth), 5);
}

void RRecord::writeTo(tars::TarsOutputStream& os) const
{
    WriteRange(os, *this);
    os.write(duration, 5);
    os.writeIfNotZero(fileType << 16, 6);
    os.write(Unsigned(streamId), 7);
}

void RPause::writeTo(tars::TarsOutputStream& os) const
{
    os.write(Unsigned(channel), 1);
    os.writeIfNotZero(Unsigned(streamId), 2);
    os.writeIfNotZero(Unsigned(downloadFlag), 3);
}
