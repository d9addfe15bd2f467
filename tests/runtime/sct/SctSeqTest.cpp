#include "runtime/sct/SctSndLossList.h"

#include <gmock/gmock.h>

TEST(SctSeq, CountsAcrossTheWrap)
{
    EXPECT_LT(SeqCmp(0x7FFFFFFF, 0), 0);
    EXPECT_GT(SeqCmp(0x3FFFFFFE, 0), 0);
    EXPECT_EQ(SeqLen(0x7FFFFFFE, 1), 4);
    EXPECT_EQ(SeqOff(0x7FFFFFFF, 0), 1);
    EXPECT_EQ(SeqOff(2, 0x7FFFFFFF), -3);
    EXPECT_EQ(SeqInc(0x7FFFFFFE, 5), 3);
    EXPECT_EQ(SeqDec(0), 0x7FFFFFFF);
    EXPECT_EQ(MsgNoInc(0x1FFFFFFF), 0U);
}

TEST(SctSndLossList, CountsEachNumberOnceAndGivesThemBackInOrder)
{
    for (const SctSeq base : {0, kSctMaxSeq - 12}) {
        SctSndLossList list;
        const auto insert = [&](int first, int last) { return list.Insert(SeqInc(base, first), SeqInc(base, last)); };
        EXPECT_EQ(insert(10, 12), 3);
        EXPECT_EQ(insert(11, 14), 2);
        EXPECT_EQ(insert(20, 20), 1);
        EXPECT_EQ(insert(16, 17), 2);
        EXPECT_EQ(insert(3, 8), 6);
        EXPECT_EQ(insert(12, 13), 0);
        EXPECT_EQ(insert(14, 18), 2);
        list.DropBefore(SeqInc(base, 7));

        std::vector<int> taken;
        while (const auto seq = list.TakeFirst())
            taken.push_back(SeqOff(base, *seq));
        EXPECT_THAT(taken, testing::ElementsAre(7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20));
    }
}
