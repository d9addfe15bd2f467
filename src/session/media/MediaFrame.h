// The header that a device puts in front of each media frame. Any thread.
#pragma once

#include "signalling/CallbackHandler.h"

#include <optional>

/// The frame in a received body, with views into it. Nothing when the header or its payload does not fit the body.
std::optional<MediaFrameInfo> ParseMediaFrame(std::string_view body);
