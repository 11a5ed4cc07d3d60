/*
 * Checks how connected components of a mask are numbered and boxed, and how masks are split, have
 * holes filled or are cut down to one component. Constructing TComponentLabels runs the labelling,
 * after which the count, the labels and the boxes are read from it. Only bytes equal to 1 form
 * components, and they are numbered from 1 by their first pixel in column-major order. Small
 * pictures fix the rules and edge cases, and random masks are compared with a slow but simple
 * second solution.
 */
#include "CaseName.h"
#include "MaskCase.h"
#include "MaskText.h"
#include "imaging/QListROIL.h"
#include "imaging/QROIL.h"
#include "imaging/QStatus.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Naive oracle: repeated relaxation to the smallest column-major index in each component, then
// numbering by first appearance in column-major order.
std::vector<std::vector<int>> OracleLabels(const TQROIL& r, int connectivity)
{
    const int w = r.Width;
    const int h = r.Height;
    // Pixels that belong to no component hold -1 throughout; this includes a byte of 2, since only
    // bytes equal to 1 get a root.
    std::vector<std::vector<int>> root(static_cast<size_t>(w),
                                       std::vector<int>(static_cast<size_t>(h), -1));
    // The index x * h + y is unique and grows in column-major order, so the smallest one in a
    // component names its first pixel. With h = 3, (0, 2) has 2 and (1, 0) has 3.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (r.Mask[x][y] == 1)
                root[x][y] = x * h + y;
    // Sweeps repeat until one changes nothing. Roots only get smaller and never drop below 0, so
    // the loop ends, with one shared root in each component.
    for (bool changed = true; changed;)
    {
        changed = false;
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y)
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy)
                    {
                        // Connectivity 0 skips the diagonal steps. The step (0, 0) needs no test,
                        // because a root is never smaller than itself.
                        if ((dx != 0 && dy != 0 && connectivity == 0) || root[x][y] < 0)
                            continue;
                        const int nx = x + dx;
                        const int ny = y + dy;
                        // The bounds come first in the condition, so root is not read outside the
                        // mask.
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || root[nx][ny] < 0)
                            continue;
                        if (root[nx][ny] < root[x][y])
                        {
                            root[x][y] = root[nx][ny];
                            changed = true;
                        }
                    }
    }
    std::map<int, int> number;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (root[x][y] >= 0)
            {
                // This number is used only when the root is new. For a known root emplace keeps
                // the old entry and returns its number, so all pixels of a component get the same
                // one.
                const int n = static_cast<int>(number.size()) + 1;
                const int id = number.emplace(root[x][y], n).first->second;
                root[x][y] = id;
            }
    return root;
}

TEST(QROILLabelling, ThreeByThreeExampleWithEitherConnectivity)
{
    // No two set pixels touch just by a corner in this picture, so both connectivities must give
    // the same three components.
    for (int connectivity : {0, 1})
    {
        auto region = MaskFromText({"#.#", "#..", "..#"});
        TComponentLabels l(*region, connectivity);
        ASSERT_EQ(l.Count, 4);
        // Each inner group is a column, read from top to bottom: column 0 holds 1, 1 and -1.
        const int expected[3][3] = {{1, 1, -1}, {-1, -1, -1}, {2, -1, 3}}; // [x][y]
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y)
                EXPECT_EQ(l.Labels[x][y], expected[x][y]) << x << "," << y;
        // A row holds XMin, XMax, YMin and YMax. Components start at 1, so component k is in row k
        // - 1.
        const int boxes[4][4] = {{0, 0, 0, 1}, {2, 2, 0, 0}, {2, 2, 2, 2}};
        for (int k = 1; k < 4; ++k)
        {
            EXPECT_EQ(l.XMin[k], boxes[k - 1][0]);
            EXPECT_EQ(l.XMax[k], boxes[k - 1][1]);
            EXPECT_EQ(l.YMin[k], boxes[k - 1][2]);
            EXPECT_EQ(l.YMax[k], boxes[k - 1][3]);
        }
    }
}

// Expected: the count LabelComponents reports, one more than the components.
using TCountCase = TMaskCase<int>;

class QROILLabellingCount : public testing::TestWithParam<TCountCase>
{
};

TEST_P(QROILLabellingCount, CountsComponents)
{
    auto region = MaskFromText(GetParam().Rows);
    TComponentLabels l(*region, GetParam().Connectivity);
    EXPECT_EQ(l.Count, GetParam().Expected);
}

// Number 0 is always counted, so a mask without components, or without pixels, gives 1. Any
// connectivity other than 0 joins diagonals, as the 7 shows. In "#2#" the 2 is no bridge: the two
// ends stay separate components and the count is 3.
INSTANTIATE_TEST_SUITE_P(Cases, QROILLabellingCount,
                         testing::Values(TCountCase{"Empty", {"...", "..."}, 1, 1},
                                         TCountCase{"ZeroSize", {}, 1, 1},
                                         TCountCase{"DiagonalPairFour", {"#.", ".#"}, 0, 3},
                                         TCountCase{"DiagonalPairEight", {"#.", ".#"}, 1, 2},
                                         TCountCase{"AnyNonzeroIsEight", {"#.", ".#"}, 7, 2},
                                         TCountCase{"ByteTwoNotLabelled", {"#2#"}, 1, 3},
                                         TCountCase{"ByteTwoOnly", {"22"}, 0, 1}),
                         TCaseName());

TEST(QROILLabelling, NumbersByColumnMajorFirstPixel)
{
    // (1, 0) comes before (0, 5) in rows but after it in columns.
    auto region = MaskFromText({".#", "..", "..", "..", "..", "#."});
    TComponentLabels l(*region, 1);
    ASSERT_EQ(l.Count, 3);
    // With a height of 6 the lower left pixel has index 0 * 6 + 5 = 5 and the upper right one 1 *
    // 6 + 0 = 6.
    EXPECT_EQ(l.Labels[0][5], 1);
    EXPECT_EQ(l.Labels[1][0], 2);
}

TEST(QROILLabelling, OnePixelBox)
{
    TQROIL region(4, 3);
    region.Mask[2][1] = 1;
    TComponentLabels l(region, 0);
    ASSERT_EQ(l.Count, 2);
    EXPECT_EQ(l.XMin[1], 2);
    EXPECT_EQ(l.XMax[1], 2);
    EXPECT_EQ(l.YMin[1], 1);
    EXPECT_EQ(l.YMax[1], 1);
    // A box starts with its minimum at the width and its maximum at -1, so that the first pixel
    // replaces both. No pixel is ever added to entry 0.
    EXPECT_EQ(l.XMin[0], 4); // entry 0 keeps its start values
    EXPECT_EQ(l.XMax[0], -1);
}

TEST(QROILLabelling, MatchesNaiveOracleOnRandomMasks)
{
    // Labels and boxes; a byte of 2 is neither object nor background and stays unlabelled.
    std::mt19937 random(17);
    // The fixed seed repeats the same 40 masks on each run. Sides start at 1, so single rows and
    // columns can occur, and nearly half of the bytes are set, with about one in twenty of those
    // being 2.
    for (int round = 0; round < 40; ++round)
    {
        const int w = 1 + static_cast<int>(random() % 23);
        const int h = 1 + static_cast<int>(random() % 19);
        TQROIL region(w, h);
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y)
                region.Mask[x][y] = random() % 100 < 45 ? (random() % 20 == 0 ? 2 : 1) : 0;
        for (int connectivity : {0, 1})
        {
            const auto oracle = OracleLabels(region, connectivity);
            TComponentLabels l(region, connectivity);
            // Starting at 0 makes the expected count 1 when no pixel is labelled, since the
            // oracle's -1 never lowers it.
            int largest = 0;
            for (int x = 0; x < w; ++x)
                for (int y = 0; y < h; ++y)
                {
                    // Only the sign is compared here, so any negative label is accepted for a
                    // pixel outside the components.
                    if (oracle[x][y] < 0)
                        ASSERT_LT(l.Labels[x][y], 0) << round << " at " << x << "," << y;
                    else
                        ASSERT_EQ(l.Labels[x][y], oracle[x][y]) << round << " at " << x << "," << y;
                    largest = std::max(largest, oracle[x][y]);
                }
            // This has to stop the test on a mismatch: the vectors below are sized by l.Count but
            // indexed with the oracle's numbers.
            ASSERT_EQ(l.Count, largest + 1);
            std::vector<int> xMin(static_cast<size_t>(l.Count), w);
            std::vector<int> xMax(static_cast<size_t>(l.Count), -1);
            std::vector<int> yMin(static_cast<size_t>(l.Count), h);
            std::vector<int> yMax(static_cast<size_t>(l.Count), -1);
            for (int x = 0; x < w; ++x)
                for (int y = 0; y < h; ++y)
                    if (const int k = oracle[x][y]; k > 0)
                    {
                        xMin[k] = std::min(xMin[k], x);
                        xMax[k] = std::max(xMax[k], x);
                        yMin[k] = std::min(yMin[k], y);
                        yMax[k] = std::max(yMax[k], y);
                    }
            // Starting at 0 also checks that the unused entry still holds its start values.
            for (int k = 0; k < l.Count; ++k)
            {
                EXPECT_EQ(l.XMin[k], xMin[static_cast<size_t>(k)]) << round << " component " << k;
                EXPECT_EQ(l.XMax[k], xMax[static_cast<size_t>(k)]) << round << " component " << k;
                EXPECT_EQ(l.YMin[k], yMin[static_cast<size_t>(k)]) << round << " component " << k;
                EXPECT_EQ(l.YMax[k], yMax[static_cast<size_t>(k)]) << round << " component " << k;
            }
        }
    }
}

TEST(QROILLabelling, AbortStopsBeforeTheNextSeedAndStillReturnsTrue)
{
    auto region = MaskFromText({"#.#"});
    // The labelling runs in the constructor, so the flag must be set before the object is built.
    // It is cleared right after, because QStatus is shared with the other tests.
    QStatus->Abort = true;
    TComponentLabels l(*region, 1);
    QStatus->Abort = false;
    EXPECT_EQ(l.Count, 1);
    // A 0 marks an object pixel that is waiting for its number, unlike the -1 of background.
    EXPECT_EQ(l.Labels[0][0], 0); // set but never reached
    EXPECT_EQ(l.Labels[1][0], -1);
}

TEST(QROILSplit, RegionsPlacedAtTheirBoxesInNumberOrder)
{
    auto region = MaskFromText({"##..", "....", "..#.", ".##."});
    region->X0 = 10;
    region->Y0 = 20;
    // The list is new and belongs to the caller; first and second are used only while it is alive.
    std::unique_ptr<TQListROIL> parts(region->SplitComponents(0));
    ASSERT_EQ(parts->Count(), 2);
    const TQROIL* first = parts->Item(0);
    EXPECT_EQ(first->X0, 10);
    EXPECT_EQ(first->Y0, 20);
    EXPECT_EQ(MaskText(*first), (TMaskRows{"##"}));
    const TQROIL* second = parts->Item(1);
    // The second box starts at (1, 2) in the mask, and the origin is added to it: 10 + 1 = 11 and
    // 20 + 2 = 22.
    EXPECT_EQ(second->X0, 11);
    EXPECT_EQ(second->Y0, 22);
    EXPECT_EQ(MaskText(*second), (TMaskRows{".#", "##"}));
}

TEST(QROILSplit, BoxKeepsOtherComponentsOut)
{
    // The island lies inside the ring's box but belongs to its own region.
    auto region = MaskFromText({"#####", "#...#", "#.#.#", "#...#", "#####"});
    // Background surrounds the island on all eight sides, so even diagonal steps do not join it to
    // the ring. The ring comes first because it holds (0, 0).
    std::unique_ptr<TQListROIL> parts(region->SplitComponents(1));
    ASSERT_EQ(parts->Count(), 2);
    EXPECT_EQ(MaskText(*parts->Item(0)), (TMaskRows{"#####", "#...#", "#...#", "#...#", "#####"}));
    EXPECT_EQ(MaskText(*parts->Item(1)), (TMaskRows{"#"}));
    EXPECT_EQ(parts->Item(1)->X0, 2);
    EXPECT_EQ(parts->Item(1)->Y0, 2);
}

TEST(QROILSplit, EmptyMaskGivesEmptyList)
{
    TQROIL region(3, 3);
    // Without components the result is an empty list, not a null pointer, so Count can be called
    // at once. A region without any size behaves the same way.
    std::unique_ptr<TQListROIL> parts(region.SplitComponents(1));
    EXPECT_EQ(parts->Count(), 0);
    TQROIL none;
    std::unique_ptr<TQListROIL> noParts(none.SplitComponents(1));
    EXPECT_EQ(noParts->Count(), 0);
}

using TFillCase = TMaskCase<TMaskRows>;

class QROILFillHoles : public testing::TestWithParam<TFillCase>
{
};

TEST_P(QROILFillHoles, FillsEnclosedBackground)
{
    auto region = MaskFromText(GetParam().Rows);
    region->FillHoles(GetParam().Connectivity);
    EXPECT_EQ(MaskText(*region), GetParam().Expected);
}

// Here the connectivity applies to the background. In the diagonal ring, 0 keeps the centre
// enclosed and it is filled, while 1 lets it escape between the corners and the mask stays
// unchanged. A byte of 2 blocks the background as a 1 does and comes out as 1. An open ring keeps
// its gap, since background that reaches the edge of the box is no hole.
INSTANTIATE_TEST_SUITE_P(
    Cases, QROILFillHoles,
    testing::Values(
        TFillCase{"EmptyUnchanged", {"...", "..."}, 0, {"...", "..."}},
        TFillCase{"OneColumnUnchanged", {".#.", "...", ".#."}, 0, {".#.", "...", ".#."}},
        TFillCase{"OneRowUnchanged", {"#.#.#"}, 0, {"#.#.#"}},
        TFillCase{"SquareOutlineFour",
                  {"#####", "#...#", "#...#", "#...#", "#####"},
                  0,
                  {"#####", "#####", "#####", "#####", "#####"}},
        TFillCase{"SquareOutlineEight",
                  {"#####", "#...#", "#...#", "#...#", "#####"},
                  1,
                  {"#####", "#####", "#####", "#####", "#####"}},
        TFillCase{"DiagonalRingFour", {".#.", "#.#", ".#."}, 0, {".#.", "###", ".#."}},
        TFillCase{"DiagonalRingEight", {".#.", "#.#", ".#."}, 1, {".#.", "#.#", ".#."}},
        TFillCase{"OpenRingNotFilled", {"###", "#..", "###"}, 0, {"###", "#..", "###"}},
        TFillCase{"BytesInBoxBecomeOne",
                  {"...2", ".#2#", ".2.2", ".###"},
                  0,
                  {"...#", ".###", ".###", ".###"}},
        TFillCase{"StrayByteWidensBoxOnly",
                  {"......", ".###.2", ".#.#..", ".###.."},
                  1,
                  {"......", ".###.#", ".###..", ".###.."}},
        TFillCase{"TwoHoles", {"#####", "#.#.#", "#####"}, 0, {"#####", "#####", "#####"}}),
    TCaseName());

TEST(QROILFillHoles, OriginOffsetRegion)
{
    auto region = MaskFromText({"....", ".###", ".#.#", ".###"});
    // The origin must not enter the pixel indices: adding -7 to a column would point in front of
    // the mask.
    region->X0 = -7;
    region->Y0 = 3;
    region->FillHoles(0);
    EXPECT_EQ(MaskText(*region), (TMaskRows{"....", ".###", ".###", ".###"}));
    EXPECT_EQ(region->X0, -7);
}

struct TKeepCase
{
    const char* Name;
    TMaskRows Rows;
    int Connectivity;
    // False means that there was no component to keep; the mask is then left as it was.
    bool Result;
    TMaskRows Expected;
};

class QROILKeepLargest : public testing::TestWithParam<TKeepCase>
{
};

TEST_P(QROILKeepLargest, KeepsOneComponent)
{
    auto region = MaskFromText(GetParam().Rows);
    EXPECT_EQ(region->KeepLargestComponent(GetParam().Connectivity), GetParam().Result);
    EXPECT_EQ(MaskText(*region), GetParam().Expected);
}

// Equal sizes are decided by column-major order: in the tie case (0, 2) has index 2 and (1, 0) has
// index 3, so the lower pixel stays. With connectivity 0 the diagonal falls apart into three
// single pixels, and the same rule keeps (0, 0).
INSTANTIATE_TEST_SUITE_P(
    Cases, QROILKeepLargest,
    testing::Values(
        TKeepCase{"Empty", {"..", ".."}, 0, false, {"..", ".."}},
        TKeepCase{"Largest", {"#..#", "...#", "#..#"}, 0, true, {"...#", "...#", "...#"}},
        TKeepCase{
            "TieGoesToColumnMajorFirst", {".#.", "...", "#.."}, 0, true, {"...", "...", "#.."}},
        TKeepCase{"DiagonalJoinsWithEight", {"#..", ".#.", "..#"}, 1, true, {"#..", ".#.", "..#"}},
        TKeepCase{"DiagonalSplitsWithFour",
                  {"#..", ".#.", "...", "..#"},
                  0,
                  true,
                  {"#..", "...", "...", "..."}}),
    TCaseName());
} // namespace
