// The Tars decoder, for bytes from outside: whatever they hold, it does work and allocates memory only in proportion
// to their number. Every failure is a TarsDecodeException. One thread at a time for each stream.
#pragma once

#include "runtime/Bytes.h"
#include "signalling/tars/DataHead.h"
#include "signalling/tars/TarsException.h"

#include <string_view>
#include <type_traits>

namespace tars {

/// A position in bytes that the reader does not own. Reading past their end raises, and leaves nothing to read.
class BufferReader {
public:
    explicit BufferReader(std::string_view bytes = {}) : m_reader(bytes), m_nLength(bytes.size()) {}

    void setBuffer(std::string_view bytes) { *this = BufferReader(bytes); }

    /// The next bytes, in place.
    std::string_view readBuf(std::size_t count);

protected:
    /// Raises unless this many bytes are left.
    void require(std::size_t count);

    ByteReader m_reader;

private:
    std::size_t m_nLength;
};

/// Read the fields of a record in rising tag order. An absent field that is not required leaves the value as it was;
/// a field of the wrong type is an error either way.
class TarsInputStream : public BufferReader {
public:
    /// Unknown fields nested deeper than this are refused.
    static constexpr int kMaxDepth = 32;

    using BufferReader::BufferReader;

    /// Any integer type but std::uint64_t. An unsigned type takes the signed forms of up to twice its width and keeps
    /// the low bits; bool takes what a signed byte takes.
    template <class Int, std::enable_if_t<std::is_integral_v<Int>, int> = 0>
    void read(Int& value, Tag tag, bool isRequire)
    {
        constexpr bool widened = std::is_unsigned_v<Int> && !std::is_same_v<Int, bool> && !std::is_same_v<Int, char>;
        constexpr std::size_t width = widened ? 2 * sizeof(Int) : sizeof(Int);
        static_assert(width <= sizeof(std::int64_t));

        std::int64_t wide = 0;
        if (readInteger(wide, width, tag, isRequire))
            value = static_cast<Int>(wide);
    }

    /// A text.
    void read(std::string& text, Tag tag, bool isRequire);

    /// A map from text to text. A repeated key keeps its first value.
    void read(StringMap& map, Tag tag, bool isRequire);

    /// A nested record: anything that has readFrom(TarsInputStream&). Fields that it does not know are skipped.
    template <class Record, class = decltype(&Record::readFrom)>
    void read(Record& record, Tag tag, bool isRequire)
    {
        if (!enterStruct(tag, isRequire))
            return;
        record.readFrom(*this);
        skipToStructEnd();
    }

    /// A byte array.
    void readBytes(std::string& bytes, Tag tag, bool isRequire);

    /// A map from text to byte array.
    void readBytesMap(StringMap& map, Tag tag, bool isRequire);

    /// Moves to the head of the field with this tag. False when a higher tag, the end of the record or bytes that
    /// cannot be skipped come first.
    bool skipToTag(Tag tag);

    /// Moves past the rest of the current record and its end.
    void skipToStructEnd() { skipToStructEnd(0); }

private:
    using ReadString = void (TarsInputStream::*)(std::string&, Tag, bool);

    template <class Int>
    Int readBig();
    DataHead readHead();
    /// Moves past the head of the field with this tag; false when an optional field is absent.
    bool enterField(Tag tag, bool isRequire, DataHead::Type& type);
    bool enterStruct(Tag tag, bool isRequire);
    bool readInteger(std::int64_t& value, std::size_t width, Tag tag, bool isRequire);
    std::int32_t readCount();
    void readMap(StringMap& map, Tag tag, bool isRequire, ReadString readValue);

    void skipField(DataHead::Type type, int depth);
    void skipElements(std::size_t fieldsEach, int depth);
    void skipToStructEnd(int depth);
    std::size_t readSkippedCount();
    [[noreturn]] void abandon(const std::string& reason);
};

/// The required value at tag 0, which is how a record travels inside a payload.
template <class Value>
Value Decode(std::string_view bytes)
{
    Value value{};
    TarsInputStream(bytes).read(value, 0, true);
    return value;
}

} // namespace tars
