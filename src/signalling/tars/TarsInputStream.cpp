#include "signalling/tars/TarsInputStream.h"

#include "platform/Log.h"

namespace tars {
namespace {

/// The number of bytes that follow the head of a number.
constexpr std::size_t WidthOf(DataHead::Type type)
{
    switch (type) {
    case DataHead::Char:
        return 1;
    case DataHead::Short:
        return 2;
    case DataHead::Int32:
    case DataHead::Float:
        return 4;
    case DataHead::Int64:
    case DataHead::Double:
        return 8;
    default:
        return 0;
    }
}

const char* IntegerName(std::size_t width)
{
    return width == 1 ? "Char" : width == 2 ? "Short" : width == 4 ? "Int32" : "Int64";
}

[[noreturn]] void ThrowMismatch(const char* wanted, Tag tag, DataHead::Type type)
{
    throw TarsDecodeMismatch(Format("read '%s' type mismatch, tag: %d, get type: %d.", wanted, tag, type));
}

} // namespace

std::string_view BufferReader::readBuf(std::size_t count)
{
    require(count);
    return m_reader.Take(count);
}

void BufferReader::require(std::size_t count)
{
    if (count <= m_reader.Left())
        return;
    m_reader.Skip(m_reader.Left());
    throw TarsDecodeException(Format("buffer overflow when peekBuf, over %zu.", m_nLength));
}

template <class Int>
Int TarsInputStream::readBig()
{
    require(sizeof(Int));
    return m_reader.Big<Int>();
}

DataHead TarsInputStream::readHead()
{
    const auto first = readBig<std::uint8_t>();
    DataHead head{static_cast<DataHead::Type>(first & 0x0F), static_cast<Tag>(first >> 4)};
    if (head.tag == DataHead::kLongTag)
        head.tag = readBig<Tag>();
    return head;
}

bool TarsInputStream::skipToTag(Tag tag)
{
    try {
        while (m_reader.Left() > 0) {
            const ByteReader atHead = m_reader;
            const DataHead head = readHead();
            if (head.tag >= tag || head.type == DataHead::StructEnd) {
                m_reader = atHead;
                return head.tag == tag;
            }
            skipField(head.type, 0);
        }
    } catch (const TarsDecodeException&) {
        // What cannot be reached is absent.
    }
    return false;
}

bool TarsInputStream::enterField(Tag tag, bool isRequire, DataHead::Type& type)
{
    if (skipToTag(tag)) {
        type = readHead().type;
        return true;
    }
    if (isRequire)
        throw TarsDecodeRequireNotExist(Format("require field not exist, tag: %d", tag));
    return false;
}

bool TarsInputStream::enterStruct(Tag tag, bool isRequire)
{
    DataHead::Type type{};
    if (!enterField(tag, isRequire, type))
        return false;
    if (type != DataHead::StructBegin)
        ThrowMismatch("struct", tag, type);
    return true;
}

bool TarsInputStream::readInteger(std::int64_t& value, std::size_t width, Tag tag, bool isRequire)
{
    if (!skipToTag(tag)) {
        if (isRequire)
            throw TarsDecodeRequireNotExist(Format("require field not exist, tag: %d%s", tag, width == 1 ? "." : ""));
        return false;
    }

    const DataHead::Type type = readHead().type;
    if (type == DataHead::ZeroTag)
        value = 0;
    else if (type > DataHead::Int64 || WidthOf(type) > width)
        ThrowMismatch(IntegerName(width), tag, type);
    else if (type == DataHead::Char)
        value = readBig<std::int8_t>(); // NOLINT(bugprone-signed-char-misuse): a number, not a character
    else if (type == DataHead::Short)
        value = readBig<std::int16_t>();
    else if (type == DataHead::Int32)
        value = readBig<std::int32_t>();
    else
        value = readBig<std::int64_t>();
    return true;
}

std::int32_t TarsInputStream::readCount()
{
    std::int32_t count = 0;
    read(count, 0, true);
    return count;
}

void TarsInputStream::read(std::string& text, Tag tag, bool isRequire)
{
    DataHead::Type type{};
    if (!enterField(tag, isRequire, type))
        return;
    if (type != DataHead::String1 && type != DataHead::String4)
        ThrowMismatch("string", tag, type);

    const std::uint32_t length = type == DataHead::String1 ? readBig<std::uint8_t>() : readBig<std::uint32_t>();
    if (length > kMaxStringLength)
        throw TarsDecodeInvalidValue(Format("invalid string size, tag: %d, size: %d", tag, static_cast<int>(length)));
    text = readBuf(length);
}

void TarsInputStream::readBytes(std::string& bytes, Tag tag, bool isRequire)
{
    DataHead::Type type{};
    if (!enterField(tag, isRequire, type))
        return;

    if (type == DataHead::SimpleList) {
        const DataHead::Type element = readHead().type;
        if (element != DataHead::Char)
            throw TarsDecodeMismatch(Format("type mismatch, tag: %d, type: %d, %d", tag, type, element));
        const std::int32_t count = readCount();
        if (count < 0)
            throw TarsDecodeInvalidValue(
                Format("invalid size, tag: %d, type: %d, %d, size: %d", tag, type, element, count));
        bytes = readBuf(count);
    } else if (type == DataHead::List) {
        const std::int32_t count = readCount();
        if (count < 0)
            throw TarsDecodeInvalidValue(Format("invalid size, tag: %d, type: %d, size: %d", tag, type, count));
        require(count);
        bytes.resize(count);
        for (char& byte : bytes)
            read(byte, 0, true);
    } else {
        throw TarsDecodeMismatch(Format("type mismatch, tag: %d, type: %d", tag, type));
    }
}

void TarsInputStream::read(StringMap& map, Tag tag, bool isRequire)
{
    readMap(map, tag, isRequire, &TarsInputStream::read);
}

void TarsInputStream::readBytesMap(StringMap& map, Tag tag, bool isRequire)
{
    readMap(map, tag, isRequire, &TarsInputStream::readBytes);
}

void TarsInputStream::readMap(StringMap& map, Tag tag, bool isRequire, ReadString readValue)
{
    DataHead::Type type{};
    if (!enterField(tag, isRequire, type))
        return;
    if (type != DataHead::Map)
        ThrowMismatch("map", tag, type);
    const std::int32_t count = readCount();
    if (count < 0)
        throw TarsDecodeInvalidValue(Format("invalid map, tag: %d, size: %d", tag, count));
    require(count);

    map.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        std::string key;
        std::string value;
        read(key, 0, true);
        (this->*readValue)(value, 1, true);
        map.emplace(std::move(key), std::move(value));
    }
}

void TarsInputStream::skipField(DataHead::Type type, int depth)
{
    if (depth > kMaxDepth)
        abandon(Format("skipField nested deeper than %d.", kMaxDepth));

    switch (type) {
    case DataHead::Char:
    case DataHead::Short:
    case DataHead::Int32:
    case DataHead::Int64:
    case DataHead::Float:
    case DataHead::Double:
    case DataHead::StructEnd:
    case DataHead::ZeroTag:
        readBuf(WidthOf(type));
        return;
    case DataHead::String1:
        readBuf(readBig<std::uint8_t>());
        return;
    case DataHead::String4:
        readBuf(readBig<std::uint32_t>());
        return;
    case DataHead::Map:
        return skipElements(2, depth + 1);
    case DataHead::List:
        return skipElements(1, depth + 1);
    case DataHead::StructBegin:
        return skipToStructEnd(depth + 1);
    case DataHead::SimpleList:
        if (const DataHead::Type element = readHead().type; element != DataHead::Char)
            throw TarsDecodeMismatch(Format("skipField with invalid type, type value: %d, %d.", type, element));
        readBuf(readSkippedCount());
        return;
    }
    throw TarsDecodeMismatch(Format("skipField with invalid type, type value:%d.", type));
}

void TarsInputStream::skipElements(std::size_t fieldsEach, int depth)
{
    for (std::size_t left = readSkippedCount() * fieldsEach; left > 0; --left)
        skipField(readHead().type, depth);
}

void TarsInputStream::skipToStructEnd(int depth)
{
    for (DataHead::Type type = readHead().type; type != DataHead::StructEnd; type = readHead().type)
        skipField(type, depth);
}

std::size_t TarsInputStream::readSkippedCount()
{
    const std::int32_t count = readCount();
    if (count < 0)
        abandon(Format("skipField with invalid size: %d.", count));
    require(count);
    return count;
}

// A search for an optional tag swallows the error, so nothing may be left that could pass for further fields.
void TarsInputStream::abandon(const std::string& reason)
{
    m_reader.Skip(m_reader.Left());
    throw TarsDecodeInvalidValue(reason);
}

} // namespace tars
