#include "runtime/sct/SctSndLossList.h"

#include <algorithm>

int SctSndLossList::Insert(SctSeq first, SctSeq last)
{
    const auto begin = std::partition_point(m_ranges.begin(), m_ranges.end(),
                                            [first](const Range& range) { return SeqCmp(range.last, first) < 0; });
    Range merged{first, last};
    int known = 0;
    auto end = begin;
    for (; end != m_ranges.end() && SeqCmp(end->first, last) <= 0; ++end) {
        known += SeqLen(end->first, end->last);
        if (SeqCmp(end->first, merged.first) < 0)
            merged.first = end->first;
        if (SeqCmp(end->last, merged.last) > 0)
            merged.last = end->last;
    }
    m_ranges.insert(m_ranges.erase(begin, end), merged);
    return SeqLen(merged.first, merged.last) - known;
}

std::optional<SctSeq> SctSndLossList::TakeFirst()
{
    if (m_ranges.empty())
        return std::nullopt;
    const SctSeq first = m_ranges.front().first;
    DropBefore(SeqInc(first));
    return first;
}

void SctSndLossList::DropBefore(SctSeq seq)
{
    while (!m_ranges.empty() && SeqCmp(m_ranges.front().last, seq) < 0)
        m_ranges.pop_front();
    if (!m_ranges.empty() && SeqCmp(m_ranges.front().first, seq) < 0)
        m_ranges.front().first = seq;
}
