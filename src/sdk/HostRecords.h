// Reading and filling the records that the host shares with the library. Any thread.
#pragma once

#include "signalling/CallbackHandler.h"

#include <P2PQuorvaSdk/VantriProAccess.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace netaccess_p2pquorvasdk {

using PlayParam = __tagNewP2PPlayParam;
using DataParam = __tagNewP2PDataParam;

/// The text in a character array, which need not hold a NUL.
template <std::size_t Size>
std::string_view TextOf(const char (&field)[Size])
{
    return {field, static_cast<std::size_t>(std::find(field, field + Size, '\0') - field)};
}

/// Stores the text, cut so that a NUL follows it.
template <std::size_t Size>
void SetText(char (&field)[Size], std::string_view text)
{
    field[text.copy(field, Size - 1)] = '\0';
}

/// Whether two play records name the same stream: every byte counts but bAudioOpen, which changes while it runs.
bool IsSameRecord(const PlayParam& a, const PlayParam& b);

/// A frame record without data, holding what a record holds unless the frame says otherwise.
DataParam BlankFrame();

/// The host's record of a live or recorded frame, and of a recorder's intercom audio. Both point into the frame.
DataParam StreamFrame(const MediaFrameInfo& frame, int channel);
DataParam IntercomFrame(const MediaFrameInfo& frame);

inline bool IsAudio(const DataParam& frame)
{
    return (frame.nFlags & kFrameMediaMask) == kFrameAudio;
}

} // namespace netaccess_p2pquorvasdk
