// The head that precedes every Tars value, and the limits that writer and reader share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace tars {

using Tag = std::uint8_t;

/// Maps from text to text and from text to bytes are both held in this; their wire forms differ.
using StringMap = std::map<std::string, std::string>;

constexpr std::size_t kMaxStringLength = 104857600;

struct DataHead {
    enum Type : std::uint8_t {
        Char = 0,
        Short = 1,
        Int32 = 2,
        Int64 = 3,
        Float = 4,
        Double = 5,
        String1 = 6,
        String4 = 7,
        Map = 8,
        List = 9,
        StructBegin = 10,
        StructEnd = 11,
        ZeroTag = 12,
        SimpleList = 13,
    };

    /// Tags from this one on take a byte of their own, announced by this value in the first byte's high half.
    static constexpr Tag kLongTag = 15;

    Type type;
    Tag tag;
};

} // namespace tars
