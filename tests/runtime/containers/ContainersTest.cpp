#include "runtime/containers/CmdTbl.h"
#include "runtime/containers/RateCount.h"
#include "runtime/containers/RingAry.h"

#include <gmock/gmock.h>

#include <map>
#include <random>

namespace {

/// The black height of a subtree, or -1 when it breaks a red-black rule.
int BlackHeight(const RBTreeLinks* node, const RBTreeLinks* parent)
{
    if (!node)
        return 0;
    const int left = BlackHeight(node->child[0], node);
    const bool redUnderRed = node->red && (!parent || parent->red);
    if (node->parent != parent || redUnderRed || left < 0 || left != BlackHeight(node->child[1], node))
        return -1;
    return left + !node->red;
}

} // namespace

TEST(RBTree, AgreesWithAStandardMapAndStaysBalanced)
{
    for (unsigned seed = 0; seed < 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        RBTreeU64<std::unique_ptr<int>> tree;
        std::map<std::uint64_t, int> model;
        for (int step = 0; step < 2000; ++step) {
            // The keys use the top bit, so a signed comparison would show.
            const std::uint64_t key = std::uint64_t{random() % (8 + 12 * seed)} << 56;
            if (random() % 2) {
                ASSERT_EQ(RBTreeInsert(tree, key, std::make_unique<int>(step)) != nullptr,
                          model.emplace(key, step).second);
            } else {
                const auto removed = RBTreeDelete(tree, key);
                const auto expected = model.extract(key);
                ASSERT_EQ(removed ? **removed : -1, expected ? expected.mapped() : -1);
            }
            ASSERT_GE(BlackHeight(tree.root, nullptr), 0);
            ASSERT_EQ(RBTreeSize(tree), model.size());
        }
        std::vector<std::pair<std::uint64_t, int>> walked;
        RBTreeWalk(tree, [&](std::uint64_t key, const auto& value) {
            walked.emplace_back(key, *value);
            return 0;
        });
        EXPECT_THAT(walked, testing::ElementsAreArray(model));
    }
}

TEST(RingAry, AgreesWithAStandardMapAcrossTheKeyWrap)
{
    for (unsigned seed = 0; seed < 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const int capacity = 1 + static_cast<int>(seed % 17);
        RingAry<int> ring(capacity);
        std::map<std::int64_t, int> model; // Its keys run on where the ring's wrap.
        const auto wrap = [](std::int64_t key) { return static_cast<std::int32_t>(key & 0x7FFFFFFF); };
        const auto keyAt = [&](auto at) { return at == model.end() ? kRingAryNoKey : wrap(at->first); };

        for (int step = 0; step < 2000; ++step) {
            const std::int64_t key = std::int64_t{0x7FFFFFFF} - 100 + step / 10 + random() % (capacity + 4);
            const auto found = model.find(key);
            const int* value = RingAryGet(ring, wrap(key));
            ASSERT_EQ(value ? *value : -1, found == model.end() ? -1 : found->second);
            if (found != model.end()) {
                ASSERT_EQ(RingAryNextKey(ring, wrap(key)), keyAt(std::next(found)));
                ASSERT_EQ(RingAryPrevKey(ring, wrap(key)),
                          keyAt(found == model.begin() ? model.end() : std::prev(found)));
            }

            if (const auto action = random() % 8; action < 5) {
                const bool fits =
                    model.empty() || (key - model.begin()->first < capacity && model.rbegin()->first - key < capacity);
                ASSERT_EQ(RingAryInsert(ring, wrap(key), step), fits && model.emplace(key, step).second);
            } else if (action < 7) {
                ASSERT_EQ(RingAryDelete(ring, wrap(key)).has_value(), model.erase(key) == 1);
            } else {
                ASSERT_EQ(RingAryPopHead(ring).value_or(-1),
                          model.empty() ? -1 : model.extract(model.begin()).mapped());
            }
            ASSERT_EQ(RingArySize(ring), static_cast<int>(model.size()));
            ASSERT_EQ(RingAryMinKey(ring), keyAt(model.begin()));
            ASSERT_EQ(RingAryMaxKey(ring), model.empty() ? kRingAryNoKey : wrap(model.rbegin()->first));
        }
    }
}

TEST(RingAry, MeasuresDistanceTheShorterWayRoundAndOneWayAtHalfTheSpace)
{
    struct Row {
        std::int32_t from, to;
        std::int64_t distance;
    };
    constexpr Row kRows[] = {
        {5, 5, 0},
        {0x7FFFFFFF, 0, 1},
        {2, 0x7FFFFFFF, -3},
        {5, 0x40000004, 0x3FFFFFFF},
        {0x40000006, 5, 0x3FFFFFFF},
        // Of two keys half the space apart the higher comes first, as it would just before a wrap.
        {0x40000005, 5, 0x40000000},
        {5, 0x40000005, -0x40000000},
        {0x7FFFFFFF, 0x3FFFFFFF, 0x40000000},
        {0x3FFFFFFF, 0x7FFFFFFF, -0x40000000},
    };
    for (const Row& row : kRows) {
        EXPECT_EQ(RingAry<int>::Distance(row.from, row.to), row.distance) << row.from << " to " << row.to;
        EXPECT_EQ(RingAry<int>::Distance(row.to, row.from), -row.distance) << row.to << " to " << row.from;
    }
}

TEST(CmdTbl, DispatchesByFourBytesToAHandlerThatMayDestroyIt)
{
    auto table = std::make_unique<CmdTbl<int>>();
    const std::string captured(100, 'x');
    const auto handler = [&table, captured](int value) {
        table.reset();
        return value + static_cast<int>(captured.size());
    };
    EXPECT_EQ(CmdTblAdd(*table, CmdTblKeyOf("GetUserServiceAddr"), handler), 0);
    EXPECT_EQ(CmdTblAdd(*table, CmdTblKeyOf("GetU"), [](int) { return 0; }), -1);
    EXPECT_EQ(CmdTblCall(*table, CmdTblKeyOf("Get"), 1), -1);
    EXPECT_EQ(CmdTblCall(*table, CmdTblKeyOf("GetUp"), 1), 101);
}

TEST(RateCount, QuietPeriodsLeaveEmptySlots)
{
    RateCount counter = RateCountCreate(1000, 5, 0);
    RateCountAdd(counter, 10, 999'999);
    RateCountAdd(counter, 7, 3'500'000);
    std::vector<std::int64_t> bytes;
    for (const RateCount::Slot& slot : counter.slots)
        bytes.push_back(slot.bytes);
    EXPECT_THAT(bytes, testing::ElementsAre(10, 0, 0, 7, 0));
    EXPECT_EQ(counter.slots[counter.current].startUs, 3'500'000);
    EXPECT_EQ(RateCountTotal(counter), 17);
}
