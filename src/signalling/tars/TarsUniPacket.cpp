#include "signalling/tars/TarsUniPacket.h"

#include "signalling/LinkFrame.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace tars {

void RequestPacket::writeTo(TarsOutputStream& os) const
{
    os.write(iVersion, 1);
    os.write(cPacketType, 2);
    os.write(iMessageType, 3);
    os.write(iRequestId, 4);
    os.write(sServantName, 5);
    os.write(sFuncName, 6);
    os.writeBytes(sBuffer, 7);
    os.write(iTimeout, 8);
    os.write(context, 9);
    os.write(status, 10);
}

void RequestPacket::readFrom(TarsInputStream& is)
{
    *this = {};
    is.read(iVersion, 1, true);
    is.read(cPacketType, 2, false);
    is.read(iMessageType, 3, false);
    is.read(iRequestId, 4, true);
    is.read(sServantName, 5, true);
    is.read(sFuncName, 6, true);
    is.readBytes(sBuffer, 7, true);
    is.read(iTimeout, 8, false);
    is.read(context, 9, false);
    is.read(status, 10, false);
}

const std::string& UniAttribute::find(const std::string& name) const
{
    const auto found = m_attributes.find(name);
    if (found == m_attributes.end())
        throw std::runtime_error("UniAttribute not found key:" + name);
    return found->second;
}

std::string TarsUniPacket::encode()
{
    if (sServantName.empty())
        throw std::runtime_error("ServantName must not be empty");
    if (sFuncName.empty())
        throw std::runtime_error("FuncName must not be empty");

    TarsOutputStream os;
    os.writeBytesMap(m_attributes, 0);
    sBuffer = os.getByteBuffer();

    os.reset();
    writeTo(os);
    return MakeLinkFrame(os.getByteBuffer());
}

void TarsUniPacket::decode(std::string_view frame)
{
    if (frame.size() < kFrameHeadSize)
        throw std::runtime_error("packet length too short");

    TarsInputStream is(frame.substr(kFrameHeadSize));
    readFrom(is);
    is.setBuffer(sBuffer);
    is.readBytesMap(m_attributes, 0, true);
}

int TarsUniPacket::resultCode() const
{
    const auto found = status.find("STATUS_RESULT_CODE");
    if (found == status.end())
        return 0;
    // Clamped, so that a huge code cannot wrap round to success.
    using Limits = std::numeric_limits<int>;
    const long long code = std::strtoll(found->second.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(code, Limits::min(), Limits::max()));
}

} // namespace tars
