#include "signalling/tars/TarsOutputStream.h"

#include "platform/Log.h"
#include "signalling/tars/TarsException.h"

#include <limits>

namespace tars {
namespace {

template <class Int>
bool Fits(std::int64_t value)
{
    return value >= std::numeric_limits<Int>::min() && value <= std::numeric_limits<Int>::max();
}

template <class WriteValue>
void WriteMap(TarsOutputStream& os, const StringMap& map, Tag tag, WriteValue writeValue)
{
    os.writeHead(DataHead::Map, tag);
    os.write(static_cast<std::int64_t>(map.size()), 0);
    for (const auto& [key, value] : map) {
        os.write(key, 0);
        writeValue(value);
    }
}

} // namespace

void TarsOutputStream::writeHead(DataHead::Type type, Tag tag)
{
    if (tag < DataHead::kLongTag)
        m_writer.Big<std::uint8_t>(tag << 4 | type);
    else
        m_writer.Big<std::uint8_t>(DataHead::kLongTag << 4 | type).Big<std::uint8_t>(tag);
}

void TarsOutputStream::write(std::int64_t value, Tag tag)
{
    if (value == 0) {
        writeHead(DataHead::ZeroTag, tag);
    } else if (Fits<std::int8_t>(value)) {
        writeHead(DataHead::Char, tag);
        m_writer.Big<std::int8_t>(static_cast<std::int8_t>(value));
    } else if (Fits<std::int16_t>(value)) {
        writeHead(DataHead::Short, tag);
        m_writer.Big<std::int16_t>(static_cast<std::int16_t>(value));
    } else if (Fits<std::int32_t>(value)) {
        writeHead(DataHead::Int32, tag);
        m_writer.Big<std::int32_t>(static_cast<std::int32_t>(value));
    } else {
        writeHead(DataHead::Int64, tag);
        m_writer.Big<std::int64_t>(value);
    }
}

void TarsOutputStream::write(std::string_view text, Tag tag)
{
    if (text.size() > kMaxStringLength)
        throw TarsDecodeInvalidValue(Format("invalid string size, tag: %d, size: %zu", tag, text.size()));

    if (text.size() <= std::numeric_limits<std::uint8_t>::max()) {
        writeHead(DataHead::String1, tag);
        m_writer.Big<std::uint8_t>(static_cast<std::uint8_t>(text.size()));
    } else {
        writeHead(DataHead::String4, tag);
        m_writer.Big<std::uint32_t>(static_cast<std::uint32_t>(text.size()));
    }
    writeBuf(text);
}

void TarsOutputStream::write(const StringMap& map, Tag tag)
{
    WriteMap(*this, map, tag, [this](std::string_view text) { write(text, 1); });
}

void TarsOutputStream::writeBytes(std::string_view bytes, Tag tag)
{
    if (bytes.empty())
        return;
    writeHead(DataHead::SimpleList, tag);
    writeHead(DataHead::Char, 0);
    write(static_cast<std::int64_t>(bytes.size()), 0);
    writeBuf(bytes);
}

void TarsOutputStream::writeBytesMap(const StringMap& map, Tag tag)
{
    WriteMap(*this, map, tag, [this](std::string_view bytes) { writeBytes(bytes, 1); });
}

void TarsOutputStream::writeIfNotZero(std::int64_t value, Tag tag)
{
    if (value != 0)
        write(value, tag);
}

void TarsOutputStream::writeIfNotEmpty(std::string_view text, Tag tag)
{
    if (!text.empty())
        write(text, tag);
}

} // namespace tars
