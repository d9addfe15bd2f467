// A fixed-capacity ring of values keyed by sequence numbers. All stored keys lie within one window of capacity-many
// consecutive numbers. Keys run from 0 to 0x7FFFFFFF and then start again at 0. No locking.
#pragma once

#include "platform/Log.h"

#include <cstdint>
#include <optional>
#include <vector>

/// The key of an empty slot, and the answer to a key question that has none.
constexpr std::int32_t kRingAryNoKey = -1;

template <class T>
struct RingAry {
    struct Slot {
        std::int32_t key = kRingAryNoKey;
        T value{};
    };

    explicit RingAry(int capacity) : slots(static_cast<std::size_t>(capacity)) {}

    /// How far "to" lies after "from", the shorter way round; negative when it lies before. Of two keys exactly half
    /// the space apart the higher comes first, as it would just before a wrap, so Distance(a, b) is -Distance(b, a).
    static std::int64_t Distance(std::int32_t from, std::int32_t to)
    {
        constexpr std::int64_t kKeys = std::int64_t{1} << 31;
        const std::int64_t ahead = (std::int64_t{to} - from + kKeys) % kKeys;
        return ahead < kKeys / 2 || (ahead == kKeys / 2 && to < from) ? ahead : ahead - kKeys;
    }

    int Capacity() const { return static_cast<int>(slots.size()); }
    int Wrap(std::int64_t index) const { return static_cast<int>((index + Capacity()) % Capacity()); }

    /// The slot of a key from the lowest to the highest stored one, else -1.
    int IndexOf(std::int32_t key) const
    {
        if (count == 0 || key < 0)
            return -1;
        const std::int64_t offset = Distance(slots[head].key, key);
        return offset < 0 || offset > Wrap(tail - head) ? -1 : Wrap(head + offset);
    }

    /// The first occupied slot after index, going forward (step 1) or backward (-1). One must exist.
    int NextOccupied(int index, int step) const
    {
        do
            index = Wrap(index + step);
        while (slots[index].key == kRingAryNoKey);
        return index;
    }

    std::vector<Slot> slots;
    int count = 0;
    int head = -1; ///< Slot of the lowest key.
    int tail = -1; ///< Slot of the highest key.
};

template <class T>
int RingArySize(const RingAry<T>& ring)
{
    return ring.count;
}

template <class T>
std::int32_t RingAryMinKey(const RingAry<T>& ring)
{
    return ring.count == 0 ? kRingAryNoKey : ring.slots[ring.head].key;
}

template <class T>
std::int32_t RingAryMaxKey(const RingAry<T>& ring)
{
    return ring.count == 0 ? kRingAryNoKey : ring.slots[ring.tail].key;
}

/// False when the key is taken or would stretch the window beyond the capacity; the value is then left alone.
template <class T, class Value>
bool RingAryInsert(RingAry<T>& ring, std::int32_t key, Value&& value)
{
    if (key < 0 || ring.Capacity() == 0)
        return false;
    int index = 0;
    if (ring.count == 0) {
        ring.head = ring.tail = 0;
    } else {
        const std::int64_t offset = ring.Distance(RingAryMinKey(ring), key);
        const int span = ring.Wrap(ring.tail - ring.head);
        if (offset >= ring.Capacity() || span - offset >= ring.Capacity())
            return false;
        index = ring.Wrap(ring.head + offset);
        if (ring.slots[index].key != kRingAryNoKey)
            return false;
        if (offset < 0)
            ring.head = index;
        else if (offset > span)
            ring.tail = index;
    }
    ring.slots[index].key = key;
    ring.slots[index].value = std::forward<Value>(value);
    ++ring.count;
    return true;
}

/// The value under exactly that key, or null.
template <class T>
T* RingAryGet(RingAry<T>& ring, std::int32_t key)
{
    const int index = ring.IndexOf(key);
    return index >= 0 && ring.slots[index].key == key ? &ring.slots[index].value : nullptr;
}

template <class T>
T* RingAryGetHead(RingAry<T>& ring)
{
    return RingAryGet(ring, RingAryMinKey(ring));
}

/// Removes the key and hands its value back.
template <class T>
std::optional<T> RingAryDelete(RingAry<T>& ring, std::int32_t key)
{
    const int index = ring.IndexOf(key);
    if (index < 0 || ring.slots[index].key != key)
        return std::nullopt;
    std::optional<T> value(std::move(ring.slots[index].value));
    ring.slots[index] = {};
    if (--ring.count == 0)
        ring.head = ring.tail = -1;
    else if (index == ring.head)
        ring.head = ring.NextOccupied(index, 1);
    else if (index == ring.tail)
        ring.tail = ring.NextOccupied(index, -1);
    return value;
}

template <class T>
std::optional<T> RingAryPopHead(RingAry<T>& ring)
{
    return RingAryDelete(ring, RingAryMinKey(ring));
}

/// The next higher stored key after one that lies from the lowest to the highest stored key.
template <class T>
std::int32_t RingAryNextKey(const RingAry<T>& ring, std::int32_t key)
{
    const int index = ring.IndexOf(key);
    return index < 0 || index == ring.tail ? kRingAryNoKey : ring.slots[ring.NextOccupied(index, 1)].key;
}

template <class T>
std::int32_t RingAryPrevKey(const RingAry<T>& ring, std::int32_t key)
{
    const int index = ring.IndexOf(key);
    return index < 0 || index == ring.head ? kRingAryNoKey : ring.slots[ring.NextOccupied(index, -1)].key;
}

template <class T>
void RingAryClear(RingAry<T>& ring)
{
    while (RingAryPopHead(ring)) {
    }
}

template <class T>
void RingAryPrint(const RingAry<T>& ring)
{
    std::string text = Format("nHead=%d, nTail=%d, nSize=%d\n", ring.head, ring.tail, ring.count);
    for (int i = 0; i < ring.Capacity(); ++i) {
        if (ring.slots[i].key != kRingAryNoKey)
            text += Format("[%d] key:%d\n", i, ring.slots[i].key);
    }
    LogPrint("%s", text.c_str());
}
