/*
 * Checks the operations that change a byte mask: frames, margins, logic with a second mask,
 * pasting by origin, erosion and dilation, and the skeleton, which is returned as points. Most
 * tests draw the input as text rows, run one operation and compare the text of the result. Logic
 * works on equal sizes and ignores the origins, whereas merging places the source by the
 * difference of the two origins. Erosion and dilation share a rule that shapes many expected
 * masks: the outermost rows and columns always end up zero.
 */
#include "CaseName.h"
#include "MaskText.h"
#include "imaging/QListPoint.h"
#include "imaging/QPoint.h"
#include "imaging/QROIL.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <utility>

namespace
{
TEST(QROILMorphology, SetFrameFillsWholeMaskWhenWiderThanHalfASide)
{
    // The frame is 3 wide in a mask of 5 columns, so the left and right bands overlap in column 2.
    // They fill the middle rows that the top and bottom bands do not reach.
    TQROIL region(5, 9);
    region.SetFrame(1, 3);
    EXPECT_EQ(MaskText(region), TMaskRows(9, "#####"));
}

TEST(QROILMorphology, SetFrameSetsOnlyTheFrame)
{
    TQROIL region(5, 4);
    region.SetFrame(1, 1);
    EXPECT_EQ(MaskText(region), (TMaskRows{"#####", "#...#", "#...#", "#####"}));
    region.SetFrame(0, 0); // nothing
    EXPECT_EQ(region.Mask[0][0], 1);
}

TEST(QROILMorphology, ClearMarginsAndCircle)
{
    TQROIL margins(5, 4);
    margins.Fill(1);
    // After the centre and the radius come the left, right, top and bottom margins. Left 1 clears
    // column 0, right 2 clears columns 3 and 4, top 1 clears row 0. Radius 0 turns the circle off,
    // otherwise little more than the centre could survive.
    margins.ClearMarginsAndCircle(2, 2, 0, 1, 2, 1, 0);
    EXPECT_EQ(MaskText(margins), (TMaskRows{".....", ".##..", ".##..", ".##.."}));

    TQROIL circle(7, 7);
    circle.Fill(1);
    circle.ClearMarginsAndCircle(3, 3, 2, 0, -1, 0, 9);
    // bottom 9 > height clears every row
    EXPECT_EQ(MaskText(circle), TMaskRows(7, "......."));

    circle.Fill(1);
    // Pixels outside the circle are cleared and those exactly on it stay: (3, 1) has a squared
    // distance of 4 = 2 * 2 and is kept, (2, 1) has 5 and goes.
    circle.ClearMarginsAndCircle(3, 3, 2, 0, 0, 0, 0);
    EXPECT_EQ(MaskText(circle), (TMaskRows{".......", "...#...", "..###..", ".#####.", "..###..",
                                           "...#...", "......."}));
}

TEST(QROILMorphology, ClearMarginsAndCircleHandlesRadiiBeyondIntSquares)
{
    TQROIL region(2, 2);
    region.Fill(1);
    // The square is 2,500,000,000, above the int limit of 2,147,483,647. Wrapped to a negative
    // number, it would put every pixel outside the circle and empty the mask.
    region.ClearMarginsAndCircle(0, 0, 50000, 0, 0, 0, 0); // 50000^2 overflows an int
    EXPECT_EQ(MaskText(region), (TMaskRows{"##", "##"}));
}

struct TLogicCase
{
    const char* Name;
    // std::function wraps the member pointer, with the region to change as its first argument.
    std::function<bool(TQROIL&, const TQROIL*)> Operation;
    TMaskRows Expected; // of "#.1." combined with "##.."
};

class QROILLogic : public testing::TestWithParam<TLogicCase>
{
};

TEST_P(QROILLogic, AppliesItsRuleAndReportsAChange)
{
    // The 2 at (0, 1) meets a set pixel of b and shows how a rule treats odd bytes: Or turns it
    // into 1, while And, Xor and AndNot clear it.
    auto a = MaskFromText({"#.#.", "2..."});
    const auto b = MaskFromText({"##..", "#.#."});
    b->X0 = 50; // origins play no part
    const TMaskRows before = MaskText(*a);
    const bool changed = GetParam().Operation(*a, b.get());
    EXPECT_EQ(MaskText(*a), GetParam().Expected);
    // The four rules all change this mask, so true is expected each time;
    // OrWithItselfChangesNothing covers false.
    EXPECT_EQ(changed, MaskText(*a) != before);
}

INSTANTIATE_TEST_SUITE_P(Rules, QROILLogic,
                         testing::Values(TLogicCase{"And", &TQROIL::And, {"#...", "...."}},
                                         TLogicCase{"Or", &TQROIL::Or, {"###.", "#.#."}},
                                         TLogicCase{"Xor", &TQROIL::Xor, {".##.", "..#."}},
                                         TLogicCase{"AndNot", &TQROIL::AndNot, {"..#.", "...."}}),
                         TCaseName());

// b is empty, so an And that ran over the common part would have cleared a. The surviving 1 shows
// that the size check comes before any write.
TEST(QROILMorphology, LogicOnDifferentSizesChangesNothing)
{
    TQROIL a(4, 4);
    a.Fill(1);
    TQROIL b(4, 5);
    EXPECT_FALSE(a.And(&b));
    EXPECT_EQ(a.Mask[0][0], 1);
    EXPECT_FALSE(a.Or(nullptr));
}

TEST(QROILMorphology, OrWithItselfChangesNothing)
{
    auto a = MaskFromText({"#.", ".#"});
    EXPECT_FALSE(a->Or(a.get()));
}

TEST(QROILMorphology, InvertFlipsEveryByte)
{
    auto a = MaskFromText({"#.", ".#"});
    a->Invert();
    EXPECT_EQ(MaskText(*a), (TMaskRows{".#", "#."}));
}

TEST(QROILMorphology, MergeMaskPlacesTheSourceByItsOrigin)
{
    auto target = MaskFromText({"....", "...."});
    auto source = MaskFromText({".###.#", "##.#.."});
    target->X0 = 10;
    source->X0 = 8; // two columns to the left: source column 2 lies on target column 0
    target->MergeMask(source.get(), false);
    EXPECT_EQ(MaskText(*target), (TMaskRows{"##.#", ".#.."}));

    target->Fill(1);
    EXPECT_TRUE(target->PasteMask(source.get()));
    EXPECT_EQ(MaskText(*target), (TMaskRows{"##.#", ".#.."}));

    // Having nothing to copy still counts as success.
    source->Y0 = 5; // no overlap
    target->Fill(0);
    EXPECT_TRUE(target->MergeMask(source.get(), true));
    EXPECT_EQ(MaskText(*target), (TMaskRows{"....", "...."}));
}

// The second argument decides whether source zeros are written too. The source covers columns 1
// and 2 of row 1: with false its 0 leaves column 1 set, with true it clears it.
TEST(QROILMorphology, MergeMaskKeepsTargetPixelsUnderSourceZeros)
{
    auto target = MaskFromText({"###", "###"});
    auto source = MaskFromText({".#"});
    source->X0 = 1;
    source->Y0 = 1;
    target->MergeMask(source.get(), false);
    EXPECT_EQ(MaskText(*target), (TMaskRows{"###", "###"}));
    target->MergeMask(source.get(), true);
    EXPECT_EQ(MaskText(*target), (TMaskRows{"###", "#.#"}));
}

struct TMorphCase
{
    const char* Name;
    void (TQROIL::*Operation)();
    TMaskRows Given;
    TMaskRows Expected;
};

class QROILMorphOperation : public testing::TestWithParam<TMorphCase>
{
};

TEST_P(QROILMorphOperation, GivesTheExpectedMask)
{
    // The raw pointer is needed because std::unique_ptr has no ->* operator.
    auto region = MaskFromText(GetParam().Given);
    (region.get()->*GetParam().Operation)();
    EXPECT_EQ(MaskText(*region), GetParam().Expected);
}

// Zeroed frames explain the small masks: a 3 x 3 mask has one inner pixel, and one of width 1 has
// none. In ErodeNeedsAllEightNeighbours the gap at (4, 2) touches column 3 in both inner rows,
// which leaves columns 1 and 2. In CloseFillsAGap dilation gives columns 1 to 5 of rows 1 to 3,
// and erosion shrinks that to columns 2 to 4 of row 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, QROILMorphOperation,
    testing::Values(TMorphCase{"ErodeFull3x3KeepsCentre",
                               &TQROIL::Erode,
                               {"###", "###", "###"},
                               {"...", ".#.", "..."}},
                    TMorphCase{"DilateCentreOf3x3StaysCentre",
                               &TQROIL::Dilate,
                               {"...", ".#.", "..."},
                               {"...", ".#.", "..."}},
                    TMorphCase{"DilateGrowsBlock",
                               &TQROIL::Dilate,
                               {".....", ".....", "..#..", ".....", "....."},
                               {".....", ".###.", ".###.", ".###.", "....."}},
                    TMorphCase{"DilateFramePixelsDoNotSpread",
                               &TQROIL::Dilate,
                               {"#....", ".....", "....."},
                               {".....", ".....", "....."}},
                    TMorphCase{"ErodeNeedsAllEightNeighbours",
                               &TQROIL::Erode,
                               {"#####", "#####", "####.", "#####"},
                               {".....", ".##..", ".##..", "....."}},
                    TMorphCase{"ErodeNeedsTheByteExactlyOne",
                               &TQROIL::Erode,
                               {"###", "#2#", "###"},
                               {"...", "...", "..."}},
                    TMorphCase{"ErodeNarrowMaskClearsAll", &TQROIL::Erode, {"#", "#"}, {".", "."}},
                    TMorphCase{"OpenRemovesThinLines",
                               &TQROIL::Open,
                               {"......", ".####.", ".####.", "......", ".#....", "......"},
                               {"......", "......", "......", "......", "......", "......"}},
                    TMorphCase{"CloseFillsAGap",
                               &TQROIL::Close,
                               {".......", ".......", "..#.#..", ".......", "......."},
                               {".......", ".......", "..###..", ".......", "......."}}),
    TCaseName());

TEST(QROILMorphology, EqualsComparesSizeAndMaskNotOrigin)
{
    auto a = MaskFromText({"#.", ".#"});
    auto b = MaskFromText({"#.", ".#"});
    b->X0 = 3;
    b->Y0 = 8;
    EXPECT_TRUE(a->Equals(b.get()));
    b->Mask[1][0] = 1;
    EXPECT_FALSE(a->Equals(b.get()));
    TQROIL wide(2, 3);
    EXPECT_FALSE(a->Equals(&wide));
    // Masks without columns have no bytes to compare, so equal sizes are enough.
    TQROIL emptyA(0, 4);
    TQROIL emptyB(0, 4);
    EXPECT_TRUE(emptyA.Equals(&emptyB));
}

// Copies the coordinates out before the list, which the caller of SkeletonPoints owns, is
// released. The order is kept, so the tests compare the sequence as well as the positions.
std::vector<std::pair<int, int>> Skeleton(const TMaskRows& rows)
{
    auto region = MaskFromText(rows);
    std::unique_ptr<TQListPoint> points(region->SkeletonPoints());
    std::vector<std::pair<int, int>> result;
    for (const TQPoint* p : points->Items)
        result.emplace_back(p->x, p->y);
    return result;
}

TEST(QROILMorphology, SkeletonOfEmptyMaskIsEmpty)
{
    EXPECT_TRUE(Skeleton({"...", "..."}).empty());
}

TEST(QROILMorphology, SkeletonOfABlockIsItsCentre)
{
    EXPECT_EQ(Skeleton({".....", ".###.", ".###.", ".###.", "....."}),
              (std::vector<std::pair<int, int>>{{2, 2}}));
}

// The bar spans columns 1 to 7, yet the line runs from 2 to 5: thinning takes one pixel more from
// the right end than from the left.
TEST(QROILMorphology, SkeletonOfABarIsItsMiddleRow)
{
    EXPECT_EQ(Skeleton({".........", ".#######.", ".#######.", ".#######.", "........."}),
              (std::vector<std::pair<int, int>>{{2, 2}, {3, 2}, {4, 2}, {5, 2}}));
}

TEST(QROILMorphology, SkeletonLeavesTheRegionUnchanged)
{
    const TMaskRows rows{".....", ".###.", ".###.", ".###.", "....."};
    auto region = MaskFromText(rows);
    std::unique_ptr<TQListPoint> points(region->SkeletonPoints());
    EXPECT_EQ(MaskText(*region), rows);
}

// A naive 3 x 3 erosion and dilation as the oracle for random masks.
TEST(QROILMorphology, ErodeAndDilateMatchANaiveOracleOnRandomMasks)
{
    // The standard fixes the output of mt19937 for a seed, so a failing round can be repeated
    // anywhere.
    std::mt19937 random(12345);
    for (int round = 0; round < 20; ++round)
    {
        const int w = 3 + static_cast<int>(random() % 9);
        const int h = 3 + static_cast<int>(random() % 9);
        TQROIL region(w, h);
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y)
                region.Mask[x][y] = random() % 3 != 0 ? 1 : 0;
        TQROIL eroded(&region);
        eroded.Erode();
        TQROIL dilated(&region);
        dilated.Dilate();
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y)
            {
                const bool frame = x == 0 || y == 0 || x == w - 1 || y == h - 1;
                bool all = true;
                bool any = false;
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy)
                    {
                        const int nx = x + dx;
                        const int ny = y + dy;
                        // The two operations treat frame pixels differently. Erosion counts them
                        // as neighbours, so a set frame supports the pixels beside it; dilation
                        // spreads from inner pixels only. That is why the inner test enters any
                        // but not all.
                        const bool inner = nx > 0 && ny > 0 && nx < w - 1 && ny < h - 1;
                        const bool set =
                            nx >= 0 && ny >= 0 && nx < w && ny < h && region.Mask[nx][ny] == 1;
                        all = all && set;
                        any = any || (set && inner);
                    }
                EXPECT_EQ(eroded.Mask[x][y], !frame && all ? 1 : 0) << x << "," << y;
                EXPECT_EQ(dilated.Mask[x][y], !frame && any ? 1 : 0) << x << "," << y;
            }
    }
}
} // namespace
