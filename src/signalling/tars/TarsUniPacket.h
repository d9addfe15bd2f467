// The TUP packet, version 3: one call to the region server or the gateway, or its answer. Failures are raised as
// std::runtime_error or its Tars descendants. One thread at a time for each packet.
#pragma once

#include "signalling/tars/TarsInputStream.h"
#include "signalling/tars/TarsOutputStream.h"

namespace tars {

struct RequestPacket {
    std::int16_t iVersion = 3;
    std::int8_t cPacketType = 0;
    std::int32_t iMessageType = 0;
    std::int32_t iRequestId = 0;
    std::string sServantName;
    std::string sFuncName;
    std::string sBuffer; ///< The encoded attributes.
    std::int32_t iTimeout = 0;
    StringMap context;
    StringMap status;

    void writeTo(TarsOutputStream& os) const;
    void readFrom(TarsInputStream& is);
};

/// The named values of a call. The one with the empty name is its return value.
class UniAttribute {
public:
    template <class Value>
    void put(const std::string& name, const Value& value)
    {
        m_attributes[name] = Encode(value);
    }

    template <class Value>
    Value get(const std::string& name) const
    {
        return Decode<Value>(find(name));
    }

protected:
    StringMap m_attributes;

private:
    const std::string& find(const std::string& name) const;
};

class TarsUniPacket : public RequestPacket, public UniAttribute {
public:
    /// One whole link frame, its length in front.
    std::string encode();

    /// Takes one whole link frame. The length in front is not checked again.
    void decode(std::string_view frame);

    /// What the server's framework says about the call; 0 is success.
    int resultCode() const;

    /// What the called function returned.
    std::int32_t returnValue() const { return get<std::int32_t>(""); }
};

} // namespace tars
