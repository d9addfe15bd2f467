// Fixed-width fields of wire formats: the bounds-checked reader for bytes from outside, and its writer.
// Bytes are held in std::string and viewed through std::string_view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

/// Reads fields in order. A read past the end gives 0 (or no bytes) and fails the reader for good, so a parser may
/// read all its fields and ask Ok() once.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : m_rest(bytes) {}
    ByteReader(const void* data, std::size_t length) : m_rest(static_cast<const char*>(data), length) {}

    bool Ok() const { return m_bOk; }
    std::size_t Left() const { return m_rest.size(); }
    /// The unread bytes; they stay unread.
    std::string_view Rest() const { return m_rest; }

    std::string_view Take(std::size_t count)
    {
        if (count > m_rest.size()) {
            m_bOk = false;
            m_rest = {};
            return {};
        }
        const std::string_view taken = m_rest.substr(0, count);
        m_rest.remove_prefix(count);
        return taken;
    }

    void Skip(std::size_t count) { Take(count); }

    /// An integer with its most significant byte first.
    template <class Int>
    Int Big()
    {
        std::uint64_t value = 0;
        for (const char byte : Take(sizeof(Int)))
            value = value << 8 | static_cast<unsigned char>(byte);
        return static_cast<Int>(value);
    }

    /// An integer with its least significant byte first.
    template <class Int>
    Int Little()
    {
        const std::string_view bytes = Take(sizeof(Int));
        std::uint64_t value = 0;
        for (std::size_t i = bytes.size(); i-- > 0;)
            value = value << 8 | static_cast<unsigned char>(bytes[i]);
        return static_cast<Int>(value);
    }

private:
    std::string_view m_rest;
    bool m_bOk = true;
};

/// Appends fields. Name the width: writer.Little<std::uint16_t>(channel).
class ByteWriter {
public:
    template <class Int>
    ByteWriter& Big(std::common_type_t<Int> value)
    {
        for (std::size_t i = sizeof(Int); i-- > 0;)
            m_bytes.push_back(static_cast<char>(static_cast<std::uint64_t>(value) >> 8 * i));
        return *this;
    }

    template <class Int>
    ByteWriter& Little(std::common_type_t<Int> value)
    {
        for (std::size_t i = 0; i < sizeof(Int); ++i)
            m_bytes.push_back(static_cast<char>(static_cast<std::uint64_t>(value) >> 8 * i));
        return *this;
    }

    ByteWriter& Append(std::string_view bytes)
    {
        m_bytes.append(bytes);
        return *this;
    }

    ByteWriter& Zeros(std::size_t count)
    {
        m_bytes.append(count, '\0');
        return *this;
    }

    /// A field of exactly this width: the text cut to it, or filled up with zeros.
    ByteWriter& Padded(std::string_view text, std::size_t width)
    {
        text = text.substr(0, width);
        return Append(text).Zeros(width - text.size());
    }

    const std::string& Bytes() const { return m_bytes; }
    std::string Take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
};
