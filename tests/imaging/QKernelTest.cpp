/*
 * Checks square integer kernels (comparing, turning, mirroring, direction, copying, saving) and
 * the sets built from them. Tests write kernels as rows, turn them into objects with KernelOf and
 * read them back with RowsOf; both swap the indices, because Cells is addressed column first. The
 * set tests pass a kernel, a mode and a mirror flag to Build and check which turned copies survive
 * and in what order. That order follows from one rule: a new kernel pushes out an earlier one that
 * is equal to it or its negation.
 */
#include "imaging/QKernel.h"

#include "imaging/QListPoint.h"
#include "platform/core/Exceptions.h"
#include "tests/testing/ScratchFolder.h"

#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using TKernelRows = std::vector<std::vector<int>>; // TKernelRows[j][i] = m[i][j]

// The size is the number of rows, so no row may be longer than that or the writes leave the cell
// array. A shorter row leaves zeros, since new kernels start at zero. The caller owns the result.
std::unique_ptr<TQFilter> KernelOf(const TKernelRows& rows)
{
    auto kernel = std::make_unique<TQFilter>(static_cast<int>(rows.size()));
    for (size_t j = 0; j < rows.size(); ++j)
        for (size_t i = 0; i < rows[j].size(); ++i)
            kernel->Cells[i][j] = rows[j][i];
    return kernel;
}

// The inverse of KernelOf, so whole kernels can be compared as nested vectors and a failure prints
// its rows. A kernel of size 0 gives no rows.
TKernelRows RowsOf(const TQFilter& kernel)
{
    TKernelRows rows(static_cast<size_t>(kernel.Size));
    for (int j = 0; j < kernel.Size; ++j)
        for (int i = 0; i < kernel.Size; ++i)
            rows[size_t(j)].push_back(kernel.Cells[i][j]);
    return rows;
}

// Needs a kernel that has a direction list; callers check for null first wherever that is in
// question. An empty list gives an empty result.
std::vector<std::pair<int, int>> DirectionOf(const TQFilter& kernel)
{
    std::vector<std::pair<int, int>> offsets;
    for (const TQPoint* p : kernel.Direction->Items)
        offsets.emplace_back(p->x, p->y);
    return offsets;
}

// All nine values differ, so any cell that ends up in the wrong place shows.
const TKernelRows Counting = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};

TEST(TQFilter, SerialNumbersRunOnAndCopiesGetTheirOwn)
{
    TQFilter first(3);
    TQFilter second(3);
    // Exact steps of one hold only while no other kernel is created in between, since all kernels
    // draw on one counter.
    EXPECT_EQ(second.Serial, first.Serial + 1);
    const TQFilter copy(&first);
    EXPECT_EQ(copy.Serial, second.Serial + 1);
}

TEST(TQFilter, NewKernelsAreZeroWithoutDirection)
{
    const TQFilter kernel(2);
    EXPECT_EQ(RowsOf(kernel), (TKernelRows{{0, 0}, {0, 0}}));
    EXPECT_EQ(kernel.Direction, nullptr);
}

struct TurnCase
{
    const char* name;
    int angle;
    TKernelRows expected;
};

class QuarterTurn : public testing::TestWithParam<TurnCase>
{
};

TEST_P(QuarterTurn, OfTheCountingKernel)
{
    auto kernel = KernelOf(Counting);
    kernel->RotateQuarterTurn(GetParam().angle);
    EXPECT_EQ(RowsOf(*kernel), GetParam().expected);
}

// As the rows are written, 90 turns anticlockwise: the right column 3, 6, 9 becomes the top row.
// 270 turns clockwise, with the left column read upwards as the top row.
const TKernelRows Turned90 = {{3, 6, 9}, {2, 5, 8}, {1, 4, 7}};
const TKernelRows Turned270 = {{7, 4, 1}, {8, 5, 2}, {9, 6, 3}};

// Whole turns are taken off positive angles: 450 - 360 = 90 and 630 - 360 = 270. -90 counts as
// 270, but -450 leaves the cells alone, as do angles that are not a quarter turn or three of them.
INSTANTIATE_TEST_SUITE_P(Angles, QuarterTurn,
                         testing::Values(TurnCase{"By90", 90, Turned90},
                                         TurnCase{"By270", 270, Turned270},
                                         TurnCase{"MinusNinetyIs270", -90, Turned270},
                                         TurnCase{"By450Is90", 450, Turned90},
                                         TurnCase{"By630Is270", 630, Turned270},
                                         TurnCase{"By180Unchanged", 180, Counting},
                                         TurnCase{"By45Unchanged", 45, Counting},
                                         TurnCase{"MinusFourFiftyUnchanged", -450, Counting}),
                         [](const testing::TestParamInfo<TurnCase>& testInfo)
                         { return std::string(testInfo.param.name); });

TEST(TQFilter, HalfTurnAndMirror)
{
    auto kernel = KernelOf(Counting);
    kernel->RotateHalfTurn();
    EXPECT_EQ(RowsOf(*kernel), (TKernelRows{{9, 8, 7}, {6, 5, 4}, {3, 2, 1}}));
    // Both operations change the kernel in place, so the mirror needs a fresh one. It swaps top
    // and bottom rows and keeps the order within each row, unlike the half turn, which reverses
    // both.
    kernel = KernelOf(Counting);
    kernel->Mirror();
    EXPECT_EQ(RowsOf(*kernel), (TKernelRows{{7, 8, 9}, {4, 5, 6}, {1, 2, 3}}));
    kernel->Fill(-2);
    EXPECT_EQ(RowsOf(*kernel), (TKernelRows{{-2, -2, -2}, {-2, -2, -2}, {-2, -2, -2}}));
}

TEST(TQFilter, EqualityAndNegation)
{
    auto a = KernelOf({{1, -2}, {0, 3}});
    auto same = KernelOf({{1, -2}, {0, 3}});
    auto negated = KernelOf({{-1, 2}, {0, -3}});
    auto other = KernelOf({{1, -2}, {0, 4}});
    auto bigger = KernelOf(Counting);
    EXPECT_TRUE(a->Equals(same.get()));
    EXPECT_FALSE(a->IsNegation(same.get()));
    EXPECT_TRUE(a->IsNegation(negated.get()));
    EXPECT_FALSE(a->Equals(negated.get()));
    EXPECT_TRUE(a->IsEquivalent(negated.get()));
    EXPECT_TRUE(a->IsEquivalent(same.get()));
    EXPECT_FALSE(a->IsEquivalent(other.get()));
    // Kernels of different size are simply not equivalent; the comparison must not run into cells
    // that the smaller one lacks.
    EXPECT_FALSE(a->IsEquivalent(bigger.get()));
    const TQFilter empty1(0);
    const TQFilter empty2(0);
    EXPECT_TRUE(empty1.Equals(&empty2));
    auto zero = KernelOf({{0}});
    EXPECT_TRUE(zero->IsNegation(zero.get())) << "zero is its own negation";
    auto extreme = KernelOf({{INT_MIN}});
    // The negation of INT_MIN does not fit in an int. With wrapping arithmetic it would equal
    // itself, so this pins down that the comparison does not wrap.
    EXPECT_FALSE(extreme->IsNegation(extreme.get()));
}

struct DirectionCase
{
    const char* name;
    TKernelRows cells;
    // Offsets as (x, y) pairs in list order; empty means that the list exists but holds no points.
    std::vector<std::pair<int, int>> expected;
};

class KernelDirection : public testing::TestWithParam<DirectionCase>
{
};

TEST_P(KernelDirection, PointsAcrossThePositiveCells)
{
    auto kernel = KernelOf(GetParam().cells);
    kernel->UpdateDirection();
    // The list is created even when no direction is found, so null means only that the direction
    // was never worked out.
    ASSERT_NE(kernel->Direction, nullptr);
    EXPECT_EQ(DirectionOf(*kernel), GetParam().expected);
}

// The two offsets are opposite unit steps at right angles to the line of positive cells. The
// falling diagonal runs along (1, 1), so it gives (-1, 1) and (1, -1). The size of the cells has
// no effect, as the column of twos shows, and a single positive cell defines no line.
INSTANTIATE_TEST_SUITE_P(
    Shapes, KernelDirection,
    testing::Values(
        DirectionCase{"Row", {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}}, {{0, 1}, {0, -1}}},
        DirectionCase{"Column", {{0, 2, 0}, {0, 2, 0}, {0, 2, 0}}, {{1, 0}, {-1, 0}}},
        DirectionCase{"FallingDiagonal", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 1}, {1, -1}}},
        DirectionCase{"RisingDiagonal", {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}, {{1, 1}, {-1, -1}}},
        DirectionCase{
            "NegativeCellsIgnored", {{-5, -5, -5}, {1, 1, 1}, {-5, -5, -5}}, {{0, 1}, {0, -1}}},
        DirectionCase{"OnePositiveCell", {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}, {}},
        DirectionCase{"NoPositiveCell", {{0, -1}, {-1, 0}}, {}}),
    [](const testing::TestParamInfo<DirectionCase>& testInfo)
    { return std::string(testInfo.param.name); });

TEST(TQFilter, CopyTakesCellsValuesAndDirection)
{
    auto source = KernelOf({{0, 0, 0}, {1, 1, 1}, {0, 0, 0}});
    source->UserValue = 4;
    source->UserValue64 = 5;
    source->UpdateDirection();
    const TQFilter copy(source.get());
    EXPECT_EQ(RowsOf(copy), RowsOf(*source));
    EXPECT_EQ(copy.UserValue, 4);
    EXPECT_EQ(copy.UserValue64, 5);
    ASSERT_NE(copy.Direction, nullptr);
    // Equal points in separate lists: the copy must not share the source's list, or a change to
    // one kernel's direction would show in the other.
    EXPECT_NE(copy.Direction, source->Direction);
    EXPECT_EQ(DirectionOf(copy), DirectionOf(*source));
    source->Cells[0][0] = 9;
    EXPECT_EQ(copy.Cells[0][0], 0) << "the cells are the copy's own";

    // The temporary source is gone after this statement, so the copy may not depend on it.
    const TQFilter withoutDirection(KernelOf(Counting).get());
    EXPECT_EQ(withoutDirection.Direction, nullptr);
}

TEST(TQFilter, SaveToFileWritesRowsWithTabs)
{
    ScratchFolder folder;
    const String fileName = folder.File("kernel.txt");
    KernelOf({{1, 2}, {3, 4}})->SaveToFile(fileName);
    EXPECT_EQ(ReadWholeFile(fileName), "1\t2\n3\t4\n");
    // Saving again to the same name replaces the file, so nothing of the first kernel remains.
    // Tabs stand only between cells, and each row ends with a newline.
    KernelOf({{-7}})->SaveToFile(fileName);
    EXPECT_EQ(ReadWholeFile(fileName), "-7\n");
}

// A half turn of this kernel is the same as its negation, which makes opposite turns duplicates.
const TKernelRows Gradient = {{-1, 0, 1}, {-1, 0, 1}, {-1, 0, 1}};

TEST(TQFilterSet, NegatedTurnsAreDuplicates)
{
    auto kernel = KernelOf(Gradient);
    TQFilterSet set;
    // Mode 0 adds the copy and its turns by 90, 180 and 270 in that order. The half turn negates
    // the copy and the 270 turn negates the 90 turn, so the two earlier kernels go and the two
    // later ones remain.
    set.Build(kernel.get(), 0, false);
    ASSERT_EQ(set.Count(), 2);
    EXPECT_EQ(RowsOf(*set.GetFilter(0)), (TKernelRows{{1, 0, -1}, {1, 0, -1}, {1, 0, -1}}))
        << "the half turn";
    EXPECT_EQ(RowsOf(*set.GetFilter(1)), (TKernelRows{{-1, -1, -1}, {0, 0, 0}, {1, 1, 1}}))
        << "the three-quarter turn";
    EXPECT_EQ(RowsOf(*kernel), Gradient) << "the caller's kernel is left alone";
    for (const TQFilter* filter : set.Filters)
        EXPECT_NE(filter, kernel.get());
}

TEST(TQFilterSet, OtherModesAddOnlyTheCopy)
{
    auto kernel = KernelOf({{0, 1, 0}, {0, 1, 0}, {0, 1, 0}});
    TQFilterSet set;
    set.Build(kernel.get(), 2, false);
    ASSERT_EQ(set.Count(), 1);
    EXPECT_EQ(RowsOf(*set.GetFilter(0)), RowsOf(*kernel));
    EXPECT_NE(set.GetFilter(0)->Serial, kernel->Serial);
    // The caller never asked for a direction, so Build itself must have worked it out for the
    // stored copy.
    ASSERT_NE(set.GetFilter(0)->Direction, nullptr);
    EXPECT_EQ(DirectionOf(*set.GetFilter(0)), (std::vector<std::pair<int, int>>{{1, 0}, {-1, 0}}));
}

TEST(TQFilterSet, HalfTurnModeAndKernelsAlreadyInTheSet)
{
    auto kernel = KernelOf({{1, 0}, {0, 0}});
    TQFilterSet set;
    set.Build(kernel.get(), 1, false);
    ASSERT_EQ(set.Count(), 2);
    EXPECT_EQ(RowsOf(*set.GetFilter(1)), (TKernelRows{{0, 0}, {0, 1}}));
    // Remembered as a number because the next Build removes this kernel, after which a pointer to
    // it could not be used.
    const int oldest = set.GetFilter(0)->Serial;
    // Build adds to what the set already holds. The new copy equals the kernel at index 0, which
    // is removed, so the half turn moves down to 0 and the copy is appended at 1.
    set.Build(kernel.get(), 2, false);
    EXPECT_EQ(set.Count(), 2) << "the earlier equal kernel goes, the new copy stays";
    EXPECT_EQ(set.FindBySerial(oldest), nullptr);
    EXPECT_EQ(RowsOf(*set.GetFilter(0)), (TKernelRows{{0, 0}, {0, 1}}));
    EXPECT_EQ(RowsOf(*set.GetFilter(1)), (TKernelRows{{1, 0}, {0, 0}}));
}

TEST(TQFilterSet, MirroredTurnsReplaceEqualTurns)
{
    auto kernel = KernelOf({{1, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    TQFilterSet set;
    // The plain turns already put the 1 in each of the four corners. The mirrored series does the
    // same and comes later, so it replaces all four, and the order below is that of the mirrored
    // turns.
    set.Build(kernel.get(), 0, true);
    ASSERT_EQ(set.Count(), 4);
    // The mirrored kernel and its turns by 90, 180 and 270.
    EXPECT_EQ(RowsOf(*set.GetFilter(0)), (TKernelRows{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}));
    EXPECT_EQ(RowsOf(*set.GetFilter(1)), (TKernelRows{{0, 0, 0}, {0, 0, 0}, {0, 0, 1}}));
    EXPECT_EQ(RowsOf(*set.GetFilter(2)), (TKernelRows{{0, 0, 1}, {0, 0, 0}, {0, 0, 0}}));
    EXPECT_EQ(RowsOf(*set.GetFilter(3)), (TKernelRows{{1, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
}

TEST(TQFilterSet, MirrorOfAnAsymmetricKernelDoublesTheSet)
{
    auto kernel = KernelOf({{1, 1, 0}, {0, 0, 0}, {0, 0, 0}});
    TQFilterSet set;
    set.Build(kernel.get(), 0, true);
    EXPECT_EQ(set.Count(), 8);
    // Compares each of the 28 pairs once. Equivalence includes negation, so this is the full
    // duplicate rule of the set.
    for (int i = 0; i < set.Count(); ++i)
        for (int j = i + 1; j < set.Count(); ++j)
            EXPECT_FALSE(set.GetFilter(i)->IsEquivalent(set.GetFilter(j))) << i << ", " << j;
}

TEST(TQFilterSet, IndexOperations)
{
    auto kernel = KernelOf({{1, 2}, {3, 4}});
    TQFilterSet set;
    set.Build(kernel.get(), 0, false);
    ASSERT_EQ(set.Count(), 4);
    const int serial = set.GetFilter(2)->Serial;
    EXPECT_EQ(set.FindBySerial(serial), set.GetFilter(2));
    // Later kernels move down by one, leaving 0 to 2 as the valid indices; that is why 3 is now
    // out of range.
    set.Delete(2);
    EXPECT_EQ(set.Count(), 3);
    EXPECT_EQ(set.FindBySerial(serial), nullptr);
    EXPECT_THROW(set.GetFilter(3), EListError);
    EXPECT_THROW(set.GetFilter(-1), EListError);
    EXPECT_THROW(set.Delete(3), EListError);
    set.Clear();
    EXPECT_EQ(set.Count(), 0);
}

TEST(TQFilterSet, SaveToFileNumbersTheKernels)
{
    ScratchFolder folder;
    const String fileName = folder.File("set.txt");
    TQFilterSet set;
    set.SaveToFile(fileName);
    EXPECT_EQ(ReadWholeFile(fileName), "");
    auto kernel = KernelOf({{1, 0}, {0, 0}});
    set.Build(kernel.get(), 1, false);
    set.SaveToFile(fileName);
    // Each kernel is preceded by an empty line and a heading numbered from 0, the first one
    // included, while an empty set writes an empty file.
    EXPECT_EQ(ReadWholeFile(fileName), "\nFilter 0\n1\t0\n0\t0\n\nFilter 1\n0\t0\n0\t1\n");
}
} // namespace
