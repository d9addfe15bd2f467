#include "signalling/Records.h"

void RouterMsg::writeTo(tars::TarsOutputStream& os) const
{
    os.write(type, 0);
    os.write(command, 1);
    os.writeBytes(payload, 2);
}

void RouterMsg::readFrom(tars::TarsInputStream& is)
{
    *this = {};
    is.read(type, 0, true);
    is.read(command, 1, true);
    is.readBytes(payload, 2, true);
}

void TransMessage::writeTo(tars::TarsOutputStream& os) const
{
    os.write(seq, 1);
    os.write(nCmdId, 2);
    os.write(senderId, 3);
    os.write(receiverId, 4);
    os.write(deviceId, 5);
    os.write(value6, 6);
    os.write(text7, 7);
    os.write(value8, 8);
    os.write(value9, 9);
    os.writeBytes(payload, 10);
}

void TransMessage::readFrom(tars::TarsInputStream& is)
{
    *this = {};
    is.read(seq, 1, true);
    is.read(nCmdId, 2, true);
    is.read(senderId, 3, true);
    is.read(receiverId, 4, true);
    is.read(deviceId, 5, true);
    is.read(value6, 6, true);
    is.read(text7, 7, true);
    is.read(value8, 8, true);
    is.read(value9, 9, true);
    is.readBytes(payload, 10, false);
}

void LoginReq::writeTo(tars::TarsOutputStream& os) const
{
    os.write(userName, 1);
    os.write(clientRole, 2);
    os.writeIfNotEmpty(sdkVersion, 3);
    os.writeIfNotEmpty(hardwareVersion, 4);
    os.writeIfNotEmpty(firmwareVersion, 5);
    os.writeIfNotEmpty(text6, 6);
}

void LoginResp::readFrom(tars::TarsInputStream& is)
{
    *this = {};
    is.read(loginId, 1, true);
    is.read(online_status, 2, false);
    is.read(trans_port, 3, false);
}

void TransAck::readFrom(tars::TarsInputStream& is)
{
    *this = {};
    is.read(deviceLoginId, 1, true);
}

void SessionResp::readFrom(tars::TarsInputStream& is)
{
    *this = {};
    is.read(result, 1, true);
    is.read(text2, 2, true);
    is.read(number3, 3, true);
    is.read(text4, 4, true);
}

void UserServiceAddr::writeTo(tars::TarsOutputStream& os) const
{
    os.write(gatewayAddr, 1);
    os.write(gatewayPort, 2);
    os.write(mappingAddr, 3);
    os.write(mappingPort, 4);
    os.write(relayAddr, 5);
    os.write(relayPort, 6);
}

void UserServiceAddr::readFrom(tars::TarsInputStream& is)
{
    *this = {};
    is.read(gatewayAddr, 1, true);
    is.read(gatewayPort, 2, true);
    is.read(mappingAddr, 3, true);
    is.read(mappingPort, 4, true);
    is.read(relayAddr, 5, true);
    is.read(relayPort, 6, true);
}

void DeviceInfoReq::writeTo(tars::TarsOutputStream& os) const
{
    os.write(deviceId, 1);
    os.write(value2, 2);
    os.write(value3, 3);
}

void DeviceInfoResp::readFrom(tars::TarsInputStream& is)
{
    *this = {};
    is.read(text1, 1, true);
    is.read(deviceLoginId, 2, false);
    is.read(text3, 3, false);
    is.read(value4, 4, false);
    is.read(value5, 5, false);
    is.read(gateType, 6, true);
    is.read(sdkVersion, 7, false);
}
