// The sequence numbers that the peer has reported lost and that have not been sent again yet. No locking.
#pragma once

#include "runtime/sct/SctSeq.h"

#include <deque>
#include <optional>

class SctSndLossList {
public:
    /// Records first to last and returns how many of them are new.
    int Insert(SctSeq first, SctSeq last);
    /// Removes the lowest number and returns it.
    std::optional<SctSeq> TakeFirst();
    /// Forgets the numbers that precede this one.
    void DropBefore(SctSeq seq);

private:
    struct Range {
        SctSeq first;
        SctSeq last;
    };

    std::deque<Range> m_ranges; ///< In order, and none overlaps another.
};
