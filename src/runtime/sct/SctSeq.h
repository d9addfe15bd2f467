// Sequence numbers run from 0 to 0x7FFFFFFF and then start again; message numbers do the same within 29 bits.
// Two sequence numbers are compared the shorter way round. Of two that lie exactly half the space apart the higher
// comes first, as it would just before a wrap, so of two different numbers exactly one precedes the other.
// Any thread.
#pragma once

#include <cstdint>

using SctSeq = std::int32_t;

constexpr SctSeq kSctMaxSeq = 0x7FFFFFFF;
constexpr std::uint32_t kSctMaxMsgNo = 0x1FFFFFFF;

/// The sequence number in the low 31 bits of a word.
constexpr SctSeq SeqOf(std::uint32_t word)
{
    return static_cast<SctSeq>(word & kSctMaxSeq);
}

constexpr SctSeq SeqInc(SctSeq seq, std::int32_t count = 1)
{
    return SeqOf(static_cast<std::uint32_t>(seq) + static_cast<std::uint32_t>(count));
}

constexpr SctSeq SeqDec(SctSeq seq)
{
    return SeqInc(seq, -1);
}

/// How far "to" lies after "from"; negative when it lies before. SeqOff(a, b) is always -SeqOff(b, a).
constexpr std::int32_t SeqOff(SctSeq from, SctSeq to)
{
    constexpr SctSeq kHalf = kSctMaxSeq / 2 + 1;
    const SctSeq ahead = SeqInc(to, -from);
    return ahead < kHalf || (ahead == kHalf && to < from) ? ahead : ahead - kSctMaxSeq - 1;
}

/// Negative when a precedes b, positive when it follows.
constexpr std::int32_t SeqCmp(SctSeq a, SctSeq b)
{
    return SeqOff(b, a);
}

/// The count of numbers from first to last, both included. The last must not precede the first.
constexpr std::int32_t SeqLen(SctSeq first, SctSeq last)
{
    return SeqOff(first, last) + 1;
}

constexpr std::uint32_t MsgNoInc(std::uint32_t msgNo)
{
    return (msgNo + 1) & kSctMaxMsgNo;
}
