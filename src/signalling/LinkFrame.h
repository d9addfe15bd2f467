// The frame of the signalling links: a 32-bit big-endian length that counts itself, then the body. Any thread.
#pragma once

#include "runtime/Bytes.h"

constexpr std::size_t kFrameHeadSize = 4;

/// A received frame, and the payload of a sent message, must be shorter than this.
constexpr std::size_t DATA_PACKAGE_MAX_SIZE = 8192;

/// The frame of an empty body is the heartbeat.
inline std::string MakeLinkFrame(std::string_view body)
{
    const auto length = static_cast<std::uint32_t>(kFrameHeadSize + body.size());
    return ByteWriter().Big<std::uint32_t>(length).Append(body).Take();
}
