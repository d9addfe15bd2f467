#include "runtime/stun/StunMessage.h"

#include "platform/Log.h"
#include "platform/Random.h"
#include "runtime/Bytes.h"

#include <algorithm>

#define STUN_WARNING(...) LogPrint("WARNING: stun: %s\r\n", Format(__VA_ARGS__).c_str())
/// Logs an error and yields false.
#define STUN_ERROR(...) (LogPrint("ERROR: stun: %s\r\n", Format(__VA_ARGS__).c_str()), false)

namespace {

constexpr std::uint8_t kFamilyIPv4 = 1;
constexpr std::uint8_t kFamilyIPv6 = 2;
constexpr std::size_t kMaxStringSize = 256;
/// A receiver may skip unknown attributes from this type up.
constexpr std::uint16_t kFirstOptionalType = 0x8000;

// One struct for each kind of attribute value: Parse checks and decodes it, Write encodes it.

struct AddressValue {
    static bool Parse(std::string_view bytes, StunAddrV4& address)
    {
        if (bytes.size() != 8)
            return STUN_ERROR("hdrLen wrong for Address");
        ByteReader reader(bytes.substr(1));
        const auto family = reader.Big<std::uint8_t>();
        if (family == kFamilyIPv6)
            return STUN_ERROR("ipv6 not supported");
        if (family != kFamilyIPv4)
            return STUN_ERROR("bad address family: %i", family);
        address.port = reader.Big<std::uint16_t>();
        address.ip = reader.Big<std::uint32_t>();
        return true;
    }

    static void Write(ByteWriter& out, StunAddrV4 address)
    {
        out.Big<std::uint16_t>(kFamilyIPv4).Big<std::uint16_t>(address.port).Big<std::uint32_t>(address.ip);
    }
};

struct NumberValue {
    static bool Parse(std::string_view bytes, std::uint32_t& number)
    {
        number = ByteReader(bytes).Big<std::uint32_t>();
        return bytes.size() == 4;
    }

    static void Write(ByteWriter& out, std::uint32_t number) { out.Big<std::uint32_t>(number); }
};

struct ChangeRequestValue : NumberValue {
    static bool Parse(std::string_view bytes, std::uint32_t& flags)
    {
        return NumberValue::Parse(bytes, flags) || STUN_ERROR("Incorrect size for SA_CHANGEREQUEST");
    }
};

struct StringValue {
    static bool Parse(std::string_view bytes, std::string& text)
    {
        text = bytes;
        return bytes.size() < kMaxStringSize || STUN_ERROR("String is too large");
    }

    static void Write(ByteWriter& out, std::string_view text) { out.Append(text.substr(0, kMaxStringSize)); }
};

struct DataValue {
    static bool Parse(std::string_view bytes, std::string& data)
    {
        data = bytes;
        return bytes.size() < 1500 || STUN_ERROR("Incorrect size for TA_DATA");
    }

    static void Write(ByteWriter& out, std::string_view data) { out.Append(data); }
};

struct IntegrityValue {
    static bool Parse(std::string_view bytes, std::string& digest)
    {
        digest = bytes;
        return bytes.size() == 20 || STUN_ERROR("SA_MESSAGEINTEGRITY must be 20 bytes");
    }
};

struct ErrorCodeValue {
    static bool Parse(std::string_view bytes, StunErrorCode& error)
    {
        if (bytes.size() < 4 || bytes.size() > 131)
            return STUN_ERROR("Incorrect size for SA_ERRORCODE");
        ByteReader reader(bytes.substr(2));
        error.errorClass = reader.Big<std::uint8_t>();
        error.number = reader.Big<std::uint8_t>();
        error.reason = reader.Rest();
        return true;
    }

    static void Write(ByteWriter& out, const StunErrorCode& error)
    {
        out.Zeros(2).Big<std::uint8_t>(error.errorClass).Big<std::uint8_t>(error.number).Append(error.reason);
    }
};

struct TypeListValue {
    static bool Parse(std::string_view bytes, std::vector<std::uint16_t>& types)
    {
        if (bytes.size() > 17)
            return STUN_ERROR("Incorrect size for SA_UNKNOWNATTRIBUTE");
        for (ByteReader reader(bytes); reader.Left() > 0;)
            types.push_back(reader.Big<std::uint16_t>());
        return bytes.size() % 4 == 0;
    }

    static void Write(ByteWriter& out, const std::vector<std::uint16_t>& types)
    {
        for (const std::uint16_t type : types)
            out.Big<std::uint16_t>(type);
    }
};

template <class Value, auto Field>
bool ParseField(std::string_view bytes, StunMessage& message)
{
    return Value::Parse(bytes, (message.*Field).emplace());
}

template <class Value, auto Field>
bool WriteField(const StunMessage& message, ByteWriter& out)
{
    const auto& field = message.*Field;
    if (field)
        Value::Write(out, *field);
    return field.has_value();
}

bool ParseXorOnly(std::string_view, StunMessage& message)
{
    STUN_WARNING("SA_XORONLY - non standard extension ignored");
    message.xorOnly = true;
    return true;
}

struct Attribute {
    std::uint16_t type;
    /// Named in a second log line when the value is refused; may be null.
    const char* name;
    bool (*parse)(std::string_view bytes, StunMessage& message);
    /// Writes the value and says whether the message has one; null for an attribute that is only read.
    bool (*write)(const StunMessage& message, ByteWriter& out);
};

template <class Value, auto Field>
constexpr Attribute Both(std::uint16_t type, const char* name = nullptr)
{
    return {type, name, ParseField<Value, Field>, WriteField<Value, Field>};
}

/// In the order in which they are written.
constexpr Attribute kAttributes[] = {
    Both<NumberValue, &StunMessage::magicCookie>(0x000F),
    Both<AddressValue, &StunMessage::destinationAddress>(0x0011),
    Both<AddressValue, &StunMessage::mappedAddress>(0x0001, "SA_MAPPEDADDRESS"),
    Both<AddressValue, &StunMessage::responseAddress>(0x0002, "SA_RESPONSEADDRESS"),
    Both<AddressValue, &StunMessage::alternateServer>(0x000E),
    Both<ChangeRequestValue, &StunMessage::changeRequest>(0x0003, "SA_CHANGEREQUEST"),
    Both<AddressValue, &StunMessage::sourceAddress>(0x0004, "SA_SOURCEADDRESS"),
    Both<AddressValue, &StunMessage::changedAddress>(0x0005, "SA_CHANGEDADDRESS"),
    Both<StringValue, &StunMessage::username>(0x0006, "SA_USERNAME"),
    Both<StringValue, &StunMessage::password>(0x0007, "SA_PASSWORD"),
    Both<ErrorCodeValue, &StunMessage::errorCode>(0x0009, "SA_ERRORCODE"),
    Both<TypeListValue, &StunMessage::unknownAttributes>(0x000A, "SA_UNKNOWNATTRIBUTE"),
    Both<AddressValue, &StunMessage::reflectedFrom>(0x000B, "SA_REFLECTEDFROM"),
    Both<AddressValue, &StunMessage::xorMappedAddress>(0x8020, "SA_XORMAPPEDADDRESS"),
    Both<StringValue, &StunMessage::serverName>(0x8022, "SA_SOFTWARE"),
    Both<AddressValue, &StunMessage::secondaryAddress>(0x8050),
    Both<NumberValue, &StunMessage::lifetime>(0x000D),
    Both<NumberValue, &StunMessage::bandwidth>(0x0010),
    Both<DataValue, &StunMessage::data>(0x0013, "TA_DATA"),
    {0x0008, "SA_MESSAGEINTEGRITY", ParseField<IntegrityValue, &StunMessage::messageIntegrity>, nullptr},
    {0x0012, nullptr, ParseField<AddressValue, &StunMessage::remoteAddress>, nullptr},
    {0x0021, nullptr, ParseXorOnly, nullptr},
};

bool ParseAttribute(ByteReader& reader, StunMessage& message)
{
    const auto type = reader.Big<std::uint16_t>();
    const std::string_view value = reader.Take(reader.Big<std::uint16_t>());
    if (!reader.Ok())
        return STUN_ERROR("claims attribute is larger than size of message (attribute type=%i)", type);

    const auto* const known = std::find_if(std::begin(kAttributes), std::end(kAttributes),
                                           [type](const Attribute& attribute) { return attribute.type == type; });
    if (known == std::end(kAttributes)) {
        STUN_WARNING("Unknown attribute: %04x", type);
        if (type < kFirstOptionalType)
            STUN_WARNING("Unknown Comprehension-Required attribute: %04x", type);
        return type >= kFirstOptionalType;
    }
    return known->parse(value, message) || (known->name && STUN_ERROR("problem parsing %s", known->name));
}

} // namespace

std::optional<StunMessage> stunParseMessage(std::string_view datagram)
{
    StunMessage message;
    ByteReader reader(datagram);
    message.type = reader.Big<std::uint16_t>();
    const auto length = reader.Big<std::uint16_t>();
    message.transactionId = reader.Take(kStunTransactionIdSize);
    if (!reader.Ok()) {
        STUN_WARNING("message too short");
        return std::nullopt;
    }
    if (length != reader.Left()) {
        STUN_WARNING("Message header length doesn't match message size: %i - %zu", length, datagram.size());
        return std::nullopt;
    }

    while (reader.Left() > 0) {
        if (!ParseAttribute(reader, message))
            return std::nullopt;
    }
    return message;
}

StunMessage stunBuildBindReq(std::string_view username, bool changePort, bool changeIp, std::uint8_t testId)
{
    StunMessage message;
    message.type = kStunBindRequest;
    message.transactionId.resize(kStunTransactionIdSize);
    RandomBytes(message.transactionId.data(), kStunTransactionIdSize);
    if (testId != 0)
        message.transactionId[0] = static_cast<char>(testId);
    message.changeRequest = (changePort ? kStunChangePort : 0) | (changeIp ? kStunChangeIp : 0);
    if (!username.empty())
        message.username = username;
    return message;
}

std::string stunEncodeMsg(const StunMessage& message)
{
    ByteWriter body;
    for (const Attribute& attribute : kAttributes) {
        ByteWriter value;
        if (!attribute.write || !attribute.write(message, value))
            continue;
        // The stated length includes the padding, because a receiver skips none.
        const auto length = static_cast<std::uint16_t>((value.Bytes().size() + 3) / 4 * 4);
        body.Big<std::uint16_t>(attribute.type).Big<std::uint16_t>(length).Padded(value.Bytes(), length);
    }
    return ByteWriter()
        .Big<std::uint16_t>(message.type)
        .Big<std::uint16_t>(static_cast<std::uint16_t>(body.Bytes().size()))
        .Padded(message.transactionId, kStunTransactionIdSize)
        .Append(body.Bytes())
        .Take();
}

std::optional<StunAddrV4> StunMappedAddress(const StunMessage& message)
{
    if (message.mappedAddress || !message.xorMappedAddress)
        return message.mappedAddress;

    // The key is the start of the transaction id, which is also where later STUN versions keep their magic cookie.
    const auto key = ByteReader(message.transactionId).Big<std::uint32_t>();
    return StunAddrV4{message.xorMappedAddress->ip ^ key,
                      static_cast<std::uint16_t>(message.xorMappedAddress->port ^ key >> 16)};
}
