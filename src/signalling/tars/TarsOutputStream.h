// The Tars encoder. One thread at a time for each stream.
#pragma once

#include "runtime/Bytes.h"
#include "signalling/tars/DataHead.h"

#include <string_view>

namespace tars {

/// The growing bytes of a stream.
class BufferWriter {
public:
    void writeBuf(std::string_view bytes) { m_writer.Append(bytes); }
    void reset() { m_writer = {}; }
    const std::string& getByteBuffer() const { return m_writer.Bytes(); }

protected:
    ByteWriter m_writer;
};

/// Write the fields of a record in rising tag order.
class TarsOutputStream : public BufferWriter {
public:
    void writeHead(DataHead::Type type, Tag tag);

    /// Any integer, in the narrowest signed form that holds its value. Signedness therefore shows: -1 takes one byte
    /// as std::int32_t and eight as std::uint32_t.
    void write(std::int64_t value, Tag tag);

    /// A text. Raises TarsDecodeInvalidValue, and writes nothing, when it is longer than kMaxStringLength.
    void write(std::string_view text, Tag tag);

    /// A map from text to text.
    void write(const StringMap& map, Tag tag);

    /// A nested record: anything that has writeTo(TarsOutputStream&) const.
    template <class Record, class = decltype(&Record::writeTo)>
    void write(const Record& record, Tag tag)
    {
        writeHead(DataHead::StructBegin, tag);
        record.writeTo(*this);
        writeHead(DataHead::StructEnd, 0);
    }

    /// A byte array. An empty one leaves no trace.
    void writeBytes(std::string_view bytes, Tag tag);

    /// A map from text to byte array.
    void writeBytesMap(const StringMap& map, Tag tag);

    /// For fields that are left out while they hold their default.
    void writeIfNotZero(std::int64_t value, Tag tag);
    void writeIfNotEmpty(std::string_view text, Tag tag);
};

/// The value alone at tag 0, which is how a record travels inside a payload.
template <class Value>
std::string Encode(const Value& value)
{
    TarsOutputStream os;
    os.write(value, 0);
    return os.getByteBuffer();
}

} // namespace tars
