/*
 * Builds, writes and strictly parses Tars records held as a map from tag to field. Parsing runs in
 * three steps: Reader decodes leniently, ParseFields writes the result again and demands identical
 * bytes, and Check compares the fields with a layout. Reader can therefore ignore order,
 * duplicates and number widths, because such deviations change the rewritten bytes. Any change to
 * a writing function also changes what the parser accepts.
 */
#include "peers/Record.h"

#include "runtime/Bytes.h"

#include <cctype>
#include <limits>

namespace peers {
namespace {

// The first four values are the base-2 logarithms of the integers' widths, so 1 << type gives the
// size in bytes. The order must not change.
enum Type { kInt8, kInt16, kInt32, kInt64, kText1 = 6, kText4, kMap, kBegin = 10, kEnd, kZero, kByteArray };

template <class Int>
bool Fits(std::int64_t value)
{
    return value >= std::numeric_limits<Int>::min() && value <= std::numeric_limits<Int>::max();
}

// Zero has a type of its own without any data bytes. 200 exceeds the signed 8-bit range and takes
// 16 bits.
Type NarrowestType(std::int64_t value)
{
    if (value == 0)
        return kZero;
    if (Fits<std::int8_t>(value))
        return kInt8;
    if (Fits<std::int16_t>(value))
        return kInt16;
    return Fits<std::int32_t>(value) ? kInt32 : kInt64;
}

void WriteHead(std::string& out, int tag, Type type)
{
    // Tag and type share one byte while the tag is below 15: tag 2 with type 6 gives 26. From 15
    // on, the upper half is F and the tag follows in a second byte, so tag 20 with type 0 gives F0
    // 14.
    out += static_cast<char>(std::min(tag, 15) << 4 | type);
    if (tag >= 15)
        out += static_cast<char>(tag);
}

void WriteInt(std::string& out, int tag, std::int64_t value)
{
    const Type type = NarrowestType(value);
    WriteHead(out, tag, type);
    // Cuts the leading bytes off the 8-byte form. For 300 the type is kInt16, so 8 - 2 = 6 bytes
    // go and 01 2C remains.
    if (type != kZero)
        out += ByteWriter().Big<std::int64_t>(value).Bytes().substr(8 - (1 << type));
}

void WriteText(std::string& out, int tag, const std::string& text)
{
    const bool isShort = text.size() < 256;
    WriteHead(out, tag, isShort ? kText1 : kText4);
    // A text of 255 bytes still gets a one-byte length, the last of the four; 256 needs all four.
    out += ByteWriter().Big<std::uint32_t>(text.size()).Bytes().substr(isShort ? 3 : 0);
    out += text;
}

// The array's head is followed by the head of its element type and then by the count as an
// ordinary number. Three bytes at tag 2 begin with 2D 00 00 03.
void WriteBytes(std::string& out, int tag, const std::string& bytes)
{
    WriteHead(out, tag, kByteArray);
    WriteHead(out, 0, kInt8);
    WriteInt(out, 0, static_cast<std::int64_t>(bytes.size()));
    out += bytes;
}

} // namespace

void Require(bool condition, const char* what)
{
    if (!condition)
        throw Malformed(what);
}

/// Reads leniently; ParseFields then compares the input with what a correct writer makes of the result.
class Record::Reader {
public:
    explicit Reader(std::string_view bytes) : m_in(bytes) {}

    Record ReadAll()
    {
        Record record;
        while (m_in.Left() > 0) {
            const Head head = ReadHead();
            // A repeated tag overwrites the earlier field. The input 10 01 10 02 is then rewritten
            // as 10 02 and fails the comparison in ParseFields.
            record.m_fields[head.tag] = head.type == kMap ? ReadMap() : ReadPlain(head.type);
        }
        Require(m_in.Ok(), "a record is cut short");
        return record;
    }

private:
    struct Head {
        int tag;
        int type;
    };

    Head ReadHead()
    {
        const int byte = m_in.Big<std::uint8_t>();
        // A small tag in the two-byte form is read here too, but is rejected later because
        // WriteHead would use one byte.
        return {byte >= 0xF0 ? m_in.Big<std::uint8_t>() : byte >> 4, byte & 0x0F};
    }

    std::int64_t ReadNumber(int type)
    {
        switch (type) {
        case kZero:
            return 0;
        case kInt8:
            return m_in.Big<std::int8_t>();
        case kInt16:
            return m_in.Big<std::int16_t>();
        case kInt32:
            return m_in.Big<std::int32_t>();
        case kInt64:
            return m_in.Big<std::int64_t>();
        default:
            throw Malformed("a field has a type that no record uses");
        }
    }

    std::size_t ReadCount()
    {
        const std::int64_t count = ReadNumber(ReadHead().type);
        // Bounding the count by the bytes left keeps a false count from driving a long loop or a
        // huge read. For a map this is only a rough limit, since an entry takes several bytes.
        Require(count >= 0 && static_cast<std::uint64_t>(count) <= m_in.Left(), "a count exceeds its record");
        return static_cast<std::size_t>(count);
    }

    Field ReadPlain(int type)
    {
        switch (type) {
        case kText1:
            return {Kind::Text, 0, std::string(m_in.Take(m_in.Big<std::uint8_t>())), {}};
        case kText4:
            return {Kind::Text, 0, std::string(m_in.Take(m_in.Big<std::uint32_t>())), {}};
        case kByteArray:
            // The element head is skipped unchecked; WriteBytes puts the only valid one back, so a
            // different one shows in the comparison.
            ReadHead();
            return {Kind::Bytes, 0, std::string(m_in.Take(ReadCount())), {}};
        default:
            return {Kind::Int, ReadNumber(type), {}, {}};
        }
    }

    Field ReadMap()
    {
        Field field{Kind::TextMap, 0, {}, {}};
        for (std::size_t left = ReadCount(); left > 0; --left) {
            const Field key = ReadPlain(ReadHead().type);
            const Field value = ReadPlain(ReadHead().type);
            field.map[key.text] = value.text;
            // One byte array turns the whole map into a BytesMap. A mixed map is then rewritten
            // with byte arrays throughout and no longer matches. An empty map always reads as a
            // TextMap.
            if (value.kind == Kind::Bytes)
                field.kind = Kind::BytesMap;
        }
        return field;
    }

    ByteReader m_in;
};

Record& Record::Int(int tag, std::int64_t value)
{
    m_fields[tag] = {Kind::Int, value, {}, {}};
    return *this;
}

Record& Record::Text(int tag, std::string_view text)
{
    m_fields[tag] = {Kind::Text, 0, std::string(text), {}};
    return *this;
}

Record& Record::Bytes(int tag, std::string_view bytes, bool evenIfEmpty)
{
    // Skipping an empty array also leaves any earlier field at this tag untouched.
    if (evenIfEmpty || !bytes.empty())
        m_fields[tag] = {Kind::Bytes, 0, std::string(bytes), {}};
    return *this;
}

Record& Record::TextMap(int tag, Map map)
{
    m_fields[tag] = {Kind::TextMap, 0, {}, std::move(map)};
    return *this;
}

Record& Record::BytesMap(int tag, Map map)
{
    m_fields[tag] = {Kind::BytesMap, 0, {}, std::move(map)};
    return *this;
}

void Record::Write(std::string& out, int tag, const Field& field)
{
    if (field.kind == Kind::Int)
        return WriteInt(out, tag, field.number);
    if (field.kind == Kind::Text)
        return WriteText(out, tag, field.text);
    if (field.kind == Kind::Bytes)
        return WriteBytes(out, tag, field.text);

    // Keys go at tag 0 and values at tag 1, in the map's sorted order. The map {"a": "b"} at tag 1
    // becomes 18 00 01 06 01 61 16 01 62.
    WriteHead(out, tag, kMap);
    WriteInt(out, 0, static_cast<std::int64_t>(field.map.size()));
    for (const auto& [key, value] : field.map) {
        WriteText(out, 0, key);
        (field.kind == Kind::TextMap ? WriteText : WriteBytes)(out, 1, value);
    }
}

std::string Record::Fields() const
{
    std::string out;
    for (const auto& [tag, field] : m_fields)
        Write(out, tag, field);
    return out;
}

std::string Record::Nested() const
{
    // At tag 0 the head byte equals the type, so the bare markers 0A and 0B are complete heads.
    return static_cast<char>(kBegin) + Fields() + static_cast<char>(kEnd);
}

Record Record::ParseFields(std::string_view bytes, std::string_view layout)
{
    Record record = Reader(bytes).ReadAll();
    Require(record.Fields() == bytes, "a record is not in ascending order and narrowest form");
    record.Check(layout);
    return record;
}

Record Record::ParseNested(std::string_view bytes, std::string_view layout)
{
    Require(bytes.size() >= 2 && bytes.front() == kBegin && bytes.back() == kEnd, "not one structure at tag 0");
    return ParseFields(bytes.substr(1, bytes.size() - 2), layout);
}

const Record::Field& Record::At(int tag) const
{
    // Static, because At returns a reference that must outlive the call.
    static const Field kAbsent;
    const auto found = m_fields.find(tag);
    return found == m_fields.end() ? kAbsent : found->second;
}

void Record::Check(std::string_view layout) const
{
    const int tags = static_cast<int>(layout.size());
    // The map is sorted, so checking its highest tag covers the others.
    Require(m_fields.empty() || m_fields.rbegin()->first < tags, "a record has a field too many");

    for (int tag = 0; tag < tags; ++tag) {
        const auto fail = [&](const char* why) { throw Malformed("tag " + std::to_string(tag) + why); };
        const char letter = layout[tag];
        const bool optional = std::isupper(letter) != 0;
        if (!Has(tag)) {
            if (!optional && letter != '-')
                fail(" is missing");
            continue;
        }

        const Field& field = At(tag);
        const bool isInt = field.kind == Kind::Int;
        // Ranges are judged by value and not by wire type: 3000000000 travels as kInt64 and still
        // fits 'u'. Both map kinds fit 'm', as an empty map does not reveal its kind. A field
        // present at a '-' tag always fails.
        const std::map<int, bool> fitsLetter{
            {'i', isInt && Fits<std::int32_t>(field.number)},
            {'u', isInt && Fits<std::uint32_t>(field.number)},
            {'l', isInt},
            {'t', field.kind == Kind::Text},
            {'b', field.kind == Kind::Bytes},
            {'m', field.kind == Kind::TextMap || field.kind == Kind::BytesMap},
            {'-', false},
        };
        if (!fitsLetter.at(std::tolower(letter)))
            fail(" has the wrong type or range");
        // A well-formed 0 under 'U' is refused here, since a correct writer omits it.
        if (optional && field.number == 0 && field.text.empty())
            fail(" should have been left out");
    }
}

} // namespace peers
