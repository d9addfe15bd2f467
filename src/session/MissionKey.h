// The keys that name a session's streams and the requests that lead up to them. Any thread.
#pragma once

/// 0 is no mission.
using MissionKey = int;

/// The kinds lie only 100 channels apart. So the hundreds of the channel also go into the last two digits, which are
/// otherwise 0: on a large recorder the playback of channel 100 must not be the download of channel 0.
constexpr MissionKey MakeMissionKey(int kind, int channel)
{
    return (channel + kind) * 100 + channel / 100;
}
