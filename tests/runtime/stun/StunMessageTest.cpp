#include "runtime/stun/StunMessage.h"

#include "runtime/Bytes.h"
#include "support/Hex.h"

#include <gmock/gmock.h>

namespace {

const std::string kId = Hex("01 23 45 67 89 AB CD EF 00 11 22 33 44 55 66 77");

std::string Answer(const std::string& attributes)
{
    return ByteWriter().Big<std::uint16_t>(0x0101).Big<std::uint16_t>(attributes.size()).Take() + kId + attributes;
}

std::string Attribute(std::uint16_t type, std::size_t length)
{
    return ByteWriter().Big<std::uint16_t>(type).Big<std::uint16_t>(length).Zeros(length).Take();
}

TEST(StunMessage, ABindingRequestIsTheHeaderAndAChangeRequest)
{
    const std::string plain = stunEncodeMsg(stunBuildBindReq({}, false, false, 10));
    EXPECT_EQ(ToHex(plain.substr(0, 5)), "00 01 00 08 0A");
    EXPECT_EQ(ToHex(plain.substr(20)), "00 03 00 04 00 00 00 00");
    EXPECT_NE(plain, stunEncodeMsg(stunBuildBindReq({}, false, false, 10)));

    EXPECT_EQ(ToHex(stunEncodeMsg(stunBuildBindReq({}, true, false, 3)).substr(20)), "00 03 00 04 00 00 00 02");
    EXPECT_EQ(stunEncodeMsg(stunBuildBindReq("abcde", false, true, 2)).substr(20),
              Hex("0003 0004 00000004  0006 0008 'abcde' 000000"));
}

TEST(StunMessage, EveryAttributeIsReadAndWrittenBackInOrder)
{
    const std::string written = Hex("000F 0004 72C64BC6  0011 0008 0001 0011 0A000011  0001 0008 0001 1F90 C0A80102"
                                    "0002 0008 0001 0002 0A000002  000E 0008 0001 000E 0A00000E  0003 0004 00000006"
                                    "0004 0008 0001 0004 0A000004  0005 0008 0001 0D97 0A000005  0006 0004 'user'"
                                    "0007 0004 'pass'  0009 0008 0000 04 14 'oops'  000A 0004 0028 0029"
                                    "000B 0008 0001 000B 0A00000B  8020 0008 0001 8020 0A000020  8022 0004 'name'"
                                    "8050 0008 0001 8050 0A000050  000D 0004 00000258  0010 0004 00000040"
                                    "0013 0004 'data'");
    const std::string onlyRead = Attribute(0x0008, 20) + Hex("0012 0008 0001 0012 0A000012  0021 0000");

    const auto message = stunParseMessage(Answer(onlyRead + written));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->type, 0x0101);
    EXPECT_EQ(message->transactionId, kId);
    EXPECT_EQ(message->mappedAddress, (StunAddrV4{0xC0A80102, 8080}));
    EXPECT_EQ(message->changedAddress, (StunAddrV4{0x0A000005, 3479}));
    EXPECT_EQ(message->remoteAddress, (StunAddrV4{0x0A000012, 0x12}));
    EXPECT_EQ(message->errorCode->errorClass * 100 + message->errorCode->number, 420);
    EXPECT_THAT(*message->unknownAttributes, testing::ElementsAre(0x28, 0x29));
    EXPECT_EQ(message->lifetime, 600u);
    EXPECT_TRUE(message->xorOnly && message->messageIntegrity);
    EXPECT_EQ(ToHex(stunEncodeMsg(*message)), ToHex(Answer(written)));
}

TEST(StunMessage, AnyMalformedPartFailsTheWholeMessage)
{
    const std::string mapped = Hex("0001 0008 0001 1F90 C0A80102");
    const struct {
        const char* what;
        std::string datagram;
        bool parses;
    } cases[] = {
        {"no attributes", Answer(""), true},
        {"short header", Answer("").substr(0, 19), false},
        {"longer than stated", Answer(mapped) + '\0', false},
        {"shorter than stated", Answer(mapped).substr(0, 31), false},
        {"one trailing byte", Answer(mapped + Hex("80")), false},
        {"two trailing bytes", Answer(mapped + Hex("8028")), false},
        {"three trailing bytes", Answer(mapped + Hex("8028 00")), false},
        {"value beyond the end", Answer(Hex("8028 0005 00000000")), false},
        {"unknown optional", Answer(Attribute(0x8028, 4) + mapped), true},
        {"unknown required", Answer(Attribute(0x0028, 4) + mapped), false},
        {"odd length, no padding", Answer(Attribute(0x8022, 3) + mapped), true},
        {"odd length, padded", Answer(Attribute(0x8022, 3) + '\0' + mapped), false},
        {"IPv6", Answer(Hex("0001 0008 0002 1F90 C0A80102")), false},
        {"family 0", Answer(Attribute(0x0001, 8)), false},
        {"long address", Answer(Hex("0001 0009 0001 1F90 C0A80102 00")), false},
        {"change request of 3", Answer(Attribute(0x0003, 3)), false},
        {"lifetime of 5", Answer(Attribute(0x000D, 5)), false},
        {"text of 255", Answer(Attribute(0x0006, 255)), true},
        {"text of 256", Answer(Attribute(0x0006, 256)), false},
        {"integrity of 19", Answer(Attribute(0x0008, 19)), false},
        {"error of 3", Answer(Attribute(0x0009, 3)), false},
        {"error of 131", Answer(Attribute(0x0009, 131)), true},
        {"error of 132", Answer(Attribute(0x0009, 132)), false},
        {"type list of 16", Answer(Attribute(0x000A, 16)), true},
        {"type list of 6", Answer(Attribute(0x000A, 6)), false},
        {"type list of 20", Answer(Attribute(0x000A, 20)), false},
        {"data of 1499", Answer(Attribute(0x0013, 1499)), true},
        {"data of 1500", Answer(Attribute(0x0013, 1500)), false},
    };
    for (const auto& [what, datagram, parses] : cases)
        EXPECT_EQ(stunParseMessage(datagram).has_value(), parses) << what;
}

TEST(StunMessage, ThePlainMappedAddressWinsAndTheXoredOneIsDecoded)
{
    // 192.168.1.2:8080 under the key 01234567.
    const std::string xored = Hex("8020 0008 0001 1EB3 C18B4465");
    EXPECT_EQ(StunMappedAddress(*stunParseMessage(Answer(xored))), (StunAddrV4{0xC0A80102, 8080}));
    EXPECT_EQ(StunMappedAddress(*stunParseMessage(Answer(Hex("0001 0008 0001 0007 0A000001") + xored))),
              (StunAddrV4{0x0A000001, 7}));
    EXPECT_FALSE(StunMappedAddress(*stunParseMessage(Answer(""))));
}

} // namespace
