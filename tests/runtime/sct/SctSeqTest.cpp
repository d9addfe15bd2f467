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

TEST(SctSeq, OfTwoNumbersHalfTheSpaceApartTheHigherComesFirst)
{
    for (const auto& [higher, lower] :
         {std::pair{0x40000000, 0}, {0x40000021, 0x21}, {0x7FFFFFFF, 0x3FFFFFFF}, {0x40000006, 0x6}}) {
        EXPECT_EQ(SeqOff(higher, lower), 0x40000000) << higher;
        EXPECT_EQ(SeqOff(lower, higher), -0x40000000) << higher;
        EXPECT_LT(SeqCmp(higher, lower), 0) << higher;
        EXPECT_GT(SeqCmp(lower, higher), 0) << higher;
    }
    EXPECT_EQ(SeqOff(0x5, 0x40000004), 0x3FFFFFFF) << "nearer than half";
    EXPECT_EQ(SeqOff(0x40000006, 0x5), 0x3FFFFFFF) << "nearer across the wrap";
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
