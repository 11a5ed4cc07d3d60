/*
 * Checks the int region class by building small regions from drawn masks and rows of numbers,
 * running one operation on them and comparing values and mask with literals worked out by hand.
 * The kernel-set filter is also run on pseudo-random data and compared with a direct correlation
 * computed here. Region data is indexed column first, as Values[x][y], while the literals are rows
 * first, so the helpers swap the indices on the way in. The mask matters in nearly every case:
 * many operations take a flag that decides whether unmasked pixels take part. The tests share the
 * global QStatus, whose abort flag must be put back after use.
 */
#include "imaging/QROII.h"

#include "CaseName.h"
#include "MaskText.h"
#include "RegionRows.h"
#include "imaging/QKernel.h"
#include "imaging/QROID.h"
#include "platform/graphics/Graphics.h"
#include "tests/testing/ScratchFolder.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace
{

// An int region of the drawn mask with the values given row by row, top row first.
std::unique_ptr<TQROII> Ints(const TMaskRows& mask, const TRows& rows)
{
    // The size comes from the values, not the mask, so there must be at least one row, and later
    // rows must be no shorter than the first.
    const int height = static_cast<int>(rows.size());
    const int width = static_cast<int>(rows[0].size());
    auto region = std::make_unique<TQROII>(width, height);
    SetMaskText(*region, mask);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            region->Values[x][y] = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
    return region;
}

// A kernel of side n with the cells given row by row (cell [i][j] is row j, column i).
TQFilter* Kernel(const TRows& rows)
{
    const int n = static_cast<int>(rows.size());
    // The caller owns the returned kernel; KernelSet passes it straight on to a set.
    auto* kernel = new TQFilter(n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            kernel->Cells[i][j] = rows[static_cast<size_t>(j)][static_cast<size_t>(i)];
    return kernel;
}

// The kernels in the given order, owned by the set.
std::unique_ptr<TQFilterSet> KernelSet(const std::vector<TRows>& kernels)
{
    auto set = std::make_unique<TQFilterSet>();
    for (const TRows& rows : kernels)
        set->Filters.push_back(Kernel(rows));
    return set;
}

// Every kernel cell applied as a correlation, cells off the region skipped, the strictly larger
// magnitude winning; what the kernel-set filter must reproduce.
struct TKernelReference
{
    TRows Values;
    // Holding -1 for "no winner" works because 0 is a valid serial number.
    TRows Ids; // the winner's serial number (serials start at 0), -1 where none won
};

TKernelReference KernelReference(const TQROII& region, const TQFilterSet& set, bool absolute)
{
    // Values start as a copy of the region, so pixels skipped by the mask test below keep what
    // they had, and their ids stay -1.
    TKernelReference reference{ValueRows(region),
                               TRows(static_cast<size_t>(region.Height),
                                     std::vector<int>(static_cast<size_t>(region.Width), -1))};
    for (int x = 0; x < region.Width; ++x)
        for (int y = 0; y < region.Height; ++y)
        {
            // Any non-zero byte counts here, including 2. The filter under test treats byte 2
            // differently, so the random test corrects those pixels afterwards.
            if (region.Mask[x][y] == 0)
                continue;
            // Starting from 0 with a strict comparison means a kernel whose response is 0 can't
            // win, and a pixel without a winner ends as 0.
            int64_t best = 0;
            int id = -1;
            for (const TQFilter* kernel : set.Filters)
            {
                // For side 3 the offsets run from -1 to 1; for side 4, half is 2 and they run from
                // -2 to 1, so an even kernel reaches one pixel further left and up.
                const int half = kernel->Size / 2;
                // Summed in 64 bits, as a product of two ints may not fit in 32.
                int64_t response = 0;
                for (int i = 0; i < kernel->Size; ++i)
                    for (int j = 0; j < kernel->Size; ++j)
                    {
                        const int px = x + i - half;
                        const int py = y + j - half;
                        if (px >= 0 && px < region.Width && py >= 0 && py < region.Height)
                            response += int64_t{kernel->Cells[i][j]} * region.Values[px][py];
                    }
                // Both sides need the magnitude because a signed best may be negative: after 5, a
                // response of -9 wins since 9 > 5, and a later 7 then loses to it.
                if (std::llabs(response) > std::llabs(best))
                {
                    best = absolute ? std::llabs(response) : response;
                    id = kernel->Serial;
                }
            }
            // The result goes to the reference and not to the region, so later pixels still
            // correlate against unfiltered neighbours.
            reference.Values[static_cast<size_t>(y)][static_cast<size_t>(x)] =
                static_cast<int>(best);
            reference.Ids[static_cast<size_t>(y)][static_cast<size_t>(x)] = id;
        }
    return reference;
}
} // namespace

TEST(QROII, CopiesKeepGeometryMaskAndValuesOfAnyScalarRegion)
{
    // The smallest int is written as -2147483647 - 1 because the literal 2147483648 doesn't fit an
    // int. The mask character 2 stands for byte 2, which a copy has to keep distinct from 1.
    auto source = Ints({"#.", "2#"}, {{-5, 2147483647}, {7, -2147483647 - 1}});
    source->X0 = -3;
    source->Y0 = 12;
    const TQROII copy(source.get());
    EXPECT_EQ(copy.X0, -3);
    EXPECT_EQ(copy.Y0, 12);
    EXPECT_EQ(MaskText(copy), MaskText(*source));
    EXPECT_EQ(ValueRows(copy), ValueRows(*source));

    TQROID doubles(3, 1);
    doubles.Fill(1);
    doubles.X0 = 4;
    // Conversion cuts towards zero: -2.7 becomes -2, where rounding down or to nearest would give
    // -3, and 2.7 becomes 2.
    doubles.Values[0][0] = -2.7;
    doubles.Values[1][0] = 2.7;
    doubles.Values[2][0] = 1e300; // out of range: the nearest int
    const TQROII fromDoubles(&doubles);
    EXPECT_EQ(fromDoubles.X0, 4);
    EXPECT_EQ(ValueRows(fromDoubles), (TRows{{-2, 2, 2147483647}}));

    TQROIU grey(2, 1);
    // 200 is above the signed byte range, so the copy must widen it as unsigned. Pixel (0, 0) is
    // unmasked, yet its value is copied too.
    grey.Values[0][0] = 200;
    grey.Values[1][0] = 3;
    grey.Mask[1][0] = 1;
    const TQROII fromGrey(&grey);
    EXPECT_EQ(ValueRows(fromGrey), (TRows{{200, 3}}));
    EXPECT_EQ(MaskText(fromGrey), (TMaskRows{".#"}));
}

TEST(QROII, SizeAndSubAreaConstructors)
{
    const TQROII fresh(3, 2);
    EXPECT_EQ(ValueRows(fresh), (TRows{{0, 0, 0}, {0, 0, 0}}));
    // Normalised, the rectangle runs from (2, 3) to (5, 7): width 5 - 2 = 3, height 7 - 3 = 4,
    // origin at the smaller corner.
    TRect rect{5, 7, 2, 3}; // given the wrong way round
    const TQROII framed(rect);
    EXPECT_EQ(framed.Width, 3);
    EXPECT_EQ(framed.Height, 4);
    EXPECT_EQ(framed.X0, 2);
    EXPECT_EQ(framed.Y0, 3);

    auto source = Ints({"###", "#.#"}, {{1, 2, 3}, {4, 5, 6}});
    // Arguments are offset, then size: columns 1 and 2 of both rows, with the mask cut the same
    // way.
    const TQROII part(source.get(), 1, 0, 2, 2);
    EXPECT_EQ(ValueRows(part), (TRows{{2, 3}, {5, 6}}));
    EXPECT_EQ(MaskText(part), (TMaskRows{"##", ".#"}));
    // Swapped into order this spans columns 1 to 3 and rows 1 to 2, right and bottom excluded, so
    // two pixels of the lower row remain.
    TRect window{3, 2, 1, 1};
    const TQROII cut(source.get(), window);
    EXPECT_EQ(ValueRows(cut), (TRows{{5, 6}}));
    // The result comes back through a base pointer owned by the caller; the type check shows that
    // an int region makes another int region.
    const std::unique_ptr<TQROIL> made(source->CreateNew(4, 5));
    EXPECT_TRUE(made->InheritsFrom(L"TQROII"));
    EXPECT_EQ(made->Width, 4);
}

TEST(QROII, ListCopiesItsIntRegions)
{
    TQListTemplate<TQROII> list;
    // Add takes a raw pointer, so the region is released first; otherwise the temporary unique_ptr
    // would delete it at the end of the statement.
    list.Add(Ints({"#."}, {{9, -1}}).release());
    list.Add(Ints({"##"}, {{4, 5}}).release());
    TQListTemplate<TQROII> copy;
    copy.Assign(&list, false);
    ASSERT_EQ(copy.Count(), 2);
    // Different addresses with equal values below mean that the regions were duplicated and not
    // shared between the lists.
    EXPECT_NE(copy.Item(0), list.Item(0));
    EXPECT_EQ(ValueRows(*copy.Item(0)), (TRows{{9, -1}}));
    EXPECT_EQ(ValueRows(*copy.Item(1)), (TRows{{4, 5}}));
}

struct TGreyCase
{
    std::string Name;
    TMaskRows Mask;
    TRows Values;
    // When Lo and Hi are both 0, the cases expect the range to be found from the masked values.
    int Lo;
    int Hi;
    TRows Grey;
};

class QROIIToGrey : public testing::TestWithParam<TGreyCase>
{
};

TEST_P(QROIIToGrey, ScalesMaskValues)
{
    const TGreyCase& c = GetParam();
    auto region = Ints(c.Mask, c.Values);
    // A non-zero origin, to show that the conversion carries it over.
    region->X0 = 6;
    const std::unique_ptr<TQROIU> grey(region->ToTQROIU(c.Lo, c.Hi));
    EXPECT_EQ(ValueRows(*grey), c.Grey);
    EXPECT_EQ(MaskText(*grey), c.Mask);
    EXPECT_EQ(grey->X0, 6);
}

// With the range 10 to 20 found, 15 gives 5 * 255 / 10 = 127.5, cut to 127. With 0 to 100 given,
// -50 and 500 are first clamped to the ends. In the unclamped case the mask range is 0 to 10, so
// the unmasked 30 becomes 30 * 25.5 = 765, whose low byte is 253. The last case has a range of
// 2^32 - 1, too wide for an int difference.
INSTANTIATE_TEST_SUITE_P(
    , QROIIToGrey,
    testing::Values(
        TGreyCase{"AllEqualMapToZero", {"##"}, {{7, 7}}, 0, 0, {{0, 0}}},
        TGreyCase{"FoundRangeSpansTheBytes", {"###"}, {{10, 15, 20}}, 0, 0, {{0, 127, 255}}},
        TGreyCase{"GivenRangeClampsMaskValues", {"###"}, {{-50, 50, 500}}, 0, 100, {{0, 127, 255}}},
        // Outside the mask: (v - lo) * scale unclamped, low byte kept.
        TGreyCase{
            "OutsideTheMaskIsNotClamped", {"#.#"}, {{0, 30, 10}}, 0, 0, {{0, 765 & 255, 255}}},
        TGreyCase{
            "WideRangeDoesNotOverflow", {"##"}, {{-2147483647 - 1, 2147483647}}, 0, 0, {{0, 255}}}),
    TCaseName());

TEST(QROII, DrawToPaintsTheScaledGreyAtTheOrigin)
{
    // The unmasked 99 must not widen the range: over the mask it is 10 to 20, which puts 15 at
    // 127.
    auto region = Ints({"#.", "##"}, {{10, 99}, {20, 15}});
    region->X0 = 1;
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(4, 3);
    // Every byte starts at 77, a value the drawing doesn't produce here, so untouched pixels can
    // be told from painted ones. A row is 4 pixels of 4 bytes.
    for (int y = 0; y < 3; ++y)
        std::fill_n(bitmap.ScanLine(y), 16, uint8_t{77});
    // The factors of 3 don't move anything: region column 1 still lands in bitmap column 2, which
    // is byte 8 of the row.
    region->DrawTo(&bitmap, 3.0, 3.0);
    EXPECT_EQ(bitmap.ScanLine(0)[4], 0);   // (1, 0): the smallest
    EXPECT_EQ(bitmap.ScanLine(0)[8], 77);  // outside the mask: not drawn
    EXPECT_EQ(bitmap.ScanLine(1)[4], 255); // (1, 1): the largest
    EXPECT_EQ(bitmap.ScanLine(1)[8], 127);
    EXPECT_EQ(bitmap.ScanLine(1)[0], 77); // left of the origin
    // A null bitmap has to be tolerated; the test passes if the call returns.
    region->DrawTo(nullptr, 1.0, 1.0);
}

TEST(QROII, SaveToFileWritesOneLinePerPixelRowsOuter)
{
    ScratchFolder folder;
    // The mask holds a byte 2 and the values include the smallest int, so the text must show the
    // raw mask byte and a full 11-character number.
    auto region = Ints({"#.", "2#"}, {{-1, 2}, {30, -2147483647 - 1}});
    region->SaveToFile(folder.File("ints.txt"));
    EXPECT_EQ(ReadWholeFile(folder.File("ints.txt")),
              "i\tj\tl\tg\n0\t0\t1\t-1\n1\t0\t0\t2\n0\t1\t2\t30\n1\t1\t1\t-2147483648\n");
    region->SaveToFile(L"");
    // The folder "missing" was not created, so the file can't be opened, and the failure must
    // reach the caller as an exception.
    EXPECT_THROW(region->SaveToFile(folder.File("missing/ints.txt")), EFCreateError);
    EXPECT_EQ(ReadWholeFile(folder.File("missing/ints.txt")), "");
}

TEST(QROII, StretchMapsTheMaskRangeAndRefusesEmptyRanges)
{
    // The masked range is 10 to 20, so 15 maps to (15 - 10) * 100 / 10 = 50. The unmasked 99
    // neither widens the range nor changes.
    auto region = Ints({"##.#"}, {{10, 15, 99, 20}});
    EXPECT_TRUE(region->Stretch(0, 100));
    EXPECT_EQ(ValueRows(*region), (TRows{{0, 50, 99, 100}}));
    // A target range that is empty or reversed is refused with false.
    EXPECT_FALSE(region->Stretch(5, 5));
    EXPECT_FALSE(region->Stretch(9, 2));
    // Both masked values are 4, so there is no source range to divide by. The unmasked 8 doesn't
    // supply one, and the region stays as it was.
    auto flat = Ints({"##."}, {{4, 4, 8}});
    EXPECT_FALSE(flat->Stretch(0, 255));
    EXPECT_EQ(ValueRows(*flat), (TRows{{4, 4, 8}}));
    // The source range, 2^32 - 1, overflows an int difference; the ends must still land exactly on
    // -10 and 10.
    auto extreme = Ints({"##"}, {{-2147483647 - 1, 2147483647}});
    EXPECT_TRUE(extreme->Stretch(-10, 10));
    EXPECT_EQ(ValueRows(*extreme), (TRows{{-10, 10}}));
}

TEST(QROII, GradientOnAFullThreeByThreeMask)
{
    auto region = Ints({"###", "###", "###"}, {{1, 2, 3}, {4, 5, 16}, {7, 8, 9}});
    EXPECT_TRUE(region->Gradient(false));
    // Centre: max(|4 - 16|, |2 - 8|); edge middles have one difference; corners leave the mask.
    EXPECT_EQ(region->Values[1][1], 12);
    // The top middle has left and right neighbours but none above: |1 - 3| = 2. The left middle
    // has just the vertical pair: |1 - 7| = 6. The centre's 12 needs the original 4 on its left,
    // not the 6 written there, so differences are taken from unfiltered values.
    EXPECT_EQ(region->Values[1][0], 2);
    EXPECT_EQ(region->Values[0][1], 6);
    EXPECT_EQ(region->Values[2][1], 6);
    EXPECT_EQ(region->Values[1][2], 2);
    EXPECT_EQ(MaskText(*region), (TMaskRows{".#.", "###", ".#."}));
    EXPECT_EQ(region->Values[0][0], 1); // value stays where the mask is cleared

    // The difference across the middle pixel is the smallest int minus 0, whose magnitude has no
    // int representation.
    auto extreme = Ints({"###"}, {{-2147483647 - 1, 0, 0}});
    EXPECT_TRUE(extreme->Gradient(false));
    EXPECT_EQ(extreme->Values[1][0], -2147483647 - 1); // |INT_MIN| wraps to itself, stays in
    EXPECT_EQ(extreme->Mask[1][0], 1);
}

TEST(QROII, GradientWithAllPixelsNeverSetsTheMask)
{
    // With the flag true, unmasked pixels are computed as well: the centre becomes max(|4 - 6|, |2
    // - 8|) = 6. A corner has no complete pair and keeps its value.
    auto region = Ints({"...", "...", "..."}, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    EXPECT_TRUE(region->Gradient(true));
    EXPECT_EQ(region->Values[1][1], 6);
    EXPECT_EQ(region->Values[0][0], 1);
    EXPECT_EQ(MaskText(*region), (TMaskRows{"...", "...", "..."}));
}

TEST(QROII, MeanFilterRoundsHalfUpAndCountsMaskPixels)
{
    // The window is cut at the row's ends and divided by what is left: 0 / 2, 3 / 3 and 3 / 2,
    // each plus 0.5 before truncation.
    auto row = Ints({"###"}, {{0, 0, 3}});
    EXPECT_TRUE(row->FilterMean(1, true));
    EXPECT_EQ(ValueRows(*row), (TRows{{0, 1, 2}})); // trunc(0.5), trunc(1.5), trunc(2.0)

    // The unmasked 100 neither counts nor changes.
    auto masked = Ints({"#.##"}, {{2, 100, 4, 9}});
    EXPECT_TRUE(masked->FilterMean(1, false));
    EXPECT_EQ(ValueRows(*masked), (TRows{{2, 100, 7, 7}}));

    // Sums beyond 32 bits: the mean of large values stays exact.
    auto large = Ints({"###"}, {{2147483647, 2147483647, 2147483647}});
    EXPECT_TRUE(large->FilterMean(1, true));
    EXPECT_EQ(ValueRows(*large), (TRows{{2147483647, 2147483647, 2147483647}}));

    // One column wide, so the row pass changes nothing and the column pass does the work: 6 / 2, 6
    // / 3, 0 / 2. The middle result needs the original 6; with the 3 already written above it, it
    // would come out as 1.
    auto columns = Ints({"#", "#", "#"}, {{6}, {0}, {0}});
    EXPECT_TRUE(columns->FilterMean(1, true));
    EXPECT_EQ(ValueRows(*columns), (TRows{{3}, {2}, {0}}));
}

TEST(QROII, MeanFilterRefusesRadiusZeroAndReportsAnAbort)
{
    auto region = Ints({"###"}, {{0, 0, 3}});
    // A radius below 1 is refused without touching the values, whereas an empty mask further down
    // counts as success with nothing to do.
    EXPECT_FALSE(region->FilterMean(0, true));
    EXPECT_FALSE(region->FilterMean(-2, true));
    EXPECT_EQ(ValueRows(*region), (TRows{{0, 0, 3}}));
    auto empty = Ints({"..."}, {{0, 0, 3}});
    EXPECT_TRUE(empty->FilterMean(1, false));
    EXPECT_EQ(ValueRows(*empty), (TRows{{0, 0, 3}}));

    // An abort ends the row pass; the column pass (height 1: nothing moves) still runs.
    QStatus->Abort = true;
    EXPECT_FALSE(region->FilterMean(1, true));
    // The flag is global and must be cleared here, or later filter calls in the same process would
    // see it too.
    QStatus->Abort = false;
    EXPECT_EQ(ValueRows(*region), (TRows{{0, 0, 3}}));
}

TEST(QROII, SubtractBackgroundRemovesTheMedian)
{
    // A window cut to two values takes the lower one as its median: {20, 0} at the right end gives
    // 0. That is why the last pixel becomes 0 - 0 = 0 and not -20.
    const TRows row{{20, 20, 200, 20, 0}};
    auto plain = Ints({"#####"}, row);
    EXPECT_TRUE(plain->SubtractBackground(1, false, true));
    // The background (median, radius 1) is 20, 20, 20, 20, 0.
    EXPECT_EQ(ValueRows(*plain), (TRows{{0, 0, 180, 0, 0}}));
    // With pixel 3 unmasked, the window around 200 holds just {20, 200} and its median is 20.
    // Adding the mean back gives 200 - 20 + 15 = 195 there and 0 - 0 + 15 = 15 at the end.
    auto withMean = Ints({"###.#"}, row);
    EXPECT_TRUE(withMean->SubtractBackground(1, true, false));
    // Masked background: 20, 20, 20, (20 untouched), 0; mean over its mask 60 / 4 = 15. The
    // unmasked pixel leaves the mask and keeps its value.
    EXPECT_EQ(ValueRows(*withMean), (TRows{{15, 15, 195, 20, 15}}));
    EXPECT_EQ(MaskText(*withMean), (TMaskRows{"###.#"}));
}

TEST(QROII, KernelSetKeepsTheFirstOfEqualMagnitudesAndSignedResponses)
{
    // Two kernels with responses of equal magnitude: the first one wins the tie.
    auto region = Ints({"...", ".#.", "..."}, {{0, 0, 0}, {3, 0, 0}, {0, 0, 0}});
    auto tie = KernelSet({{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {-1, 0, 0}, {0, 0, 0}}});
    TQROII ids(3, 3);
    // The id mask starts full, so its cleared pixels at the end show that the filter resets it
    // wherever no kernel won.
    ids.Fill(1);
    region->FilterKernelSet(tie.get(), false, &ids);
    EXPECT_EQ(region->Values[1][1], 3);
    EXPECT_EQ(ids.Values[1][1], tie->GetFilter(0)->Serial);
    EXPECT_EQ(MaskText(ids), (TMaskRows{"...", ".#.", "..."}));

    // A response of -9 beats a current +5 with absolute false; absolute keeps the magnitude.
    auto signs = KernelSet({{{5}}, {{-9}}});
    auto signedRegion = Ints({"#"}, {{1}});
    signedRegion->FilterKernelSet(signs.get(), false, nullptr);
    EXPECT_EQ(signedRegion->Values[0][0], -9);
    auto absoluteRegion = Ints({"#"}, {{1}});
    absoluteRegion->FilterKernelSet(signs.get(), true, nullptr);
    EXPECT_EQ(absoluteRegion->Values[0][0], 9);

    // All responses 0: the pixel keeps 0 and has no winner; an empty set zeroes the mask values.
    auto zero = Ints({"##"}, {{0, 0}});
    TQROII noWinner(2, 1);
    noWinner.Fill(1);
    zero->FilterKernelSet(signs.get(), false, &noWinner);
    EXPECT_EQ(MaskText(noWinner), (TMaskRows{".."}));
    auto emptySet = KernelSet({});
    auto cleared = Ints({"#."}, {{4, 6}});
    cleared->FilterKernelSet(emptySet.get(), false, nullptr);
    EXPECT_EQ(ValueRows(*cleared), (TRows{{0, 6}}));
}

TEST(QROII, KernelSetCountsWeightedNeighboursOfABinaryMask)
{
    // The kernel's centre is 0, so a pixel doesn't count itself. The upper middle sees the ones at
    // both sides and two of the three below: 4. Counts must come from the original values, not
    // from neighbours already replaced.
    auto region = Ints({"###", "###"}, {{1, 0, 1}, {1, 1, 0}});
    auto neighbours = KernelSet({{{1, 1, 1}, {1, 0, 1}, {1, 1, 1}}});
    region->FilterKernelSet(neighbours.get(), false, nullptr);
    EXPECT_EQ(ValueRows(*region), (TRows{{2, 4, 1}, {2, 3, 2}}));
}

struct TKernelCase
{
    std::string Name;
    int Size;
    int Kernels;
    bool Absolute;
};

class QROIIKernelSetReference : public testing::TestWithParam<TKernelCase>
{
};

// Random values, masks (bytes 0, 1 and 2) and kernels against the plain correlation.
TEST_P(QROIIKernelSetReference, EqualsThePlainCorrelation)
{
    const TKernelCase& c = GetParam();
    // The seed depends on the case alone, for instance 3 * 31 + 4 = 97, so a failure repeats.
    // Remainders of raw mt19937 output are the same with every standard library, which the std
    // distributions don't promise.
    std::mt19937 random(static_cast<unsigned>(c.Size * 31 + c.Kernels));
    // Width and height differ, so swapped coordinates would show up.
    auto region = std::make_unique<TQROII>(13, 9);
    for (int x = 0; x < region->Width; ++x)
        for (int y = 0; y < region->Height; ++y)
        {
            // Values span -100 to 100, giving signed responses.
            region->Values[x][y] = static_cast<int>(random() % 201) - 100;
            region->Mask[x][y] = static_cast<uint8_t>(random() % 3);
        }
    std::vector<TRows> kernels;
    for (int k = 0; k < c.Kernels; ++k)
    {
        TRows rows(static_cast<size_t>(c.Size));
        // About a third of the cells are forced to 0; the others lie in -4 to 4.
        for (auto& row : rows)
            for (int i = 0; i < c.Size; ++i)
                row.push_back(random() % 3 == 0 ? 0 : static_cast<int>(random() % 9) - 4);
        kernels.push_back(rows);
    }
    auto set = KernelSet(kernels);
    // Must be computed before the filter runs, because the filter overwrites the region's values
    // in place.
    TKernelReference expected = KernelReference(*region, *set, c.Absolute);
    // Pixels with byte 2 are zeroed like every mask pixel but not filtered.
    for (int x = 0; x < region->Width; ++x)
        for (int y = 0; y < region->Height; ++y)
            if (region->Mask[x][y] == 2)
            {
                expected.Values[static_cast<size_t>(y)][static_cast<size_t>(x)] = 0;
                expected.Ids[static_cast<size_t>(y)][static_cast<size_t>(x)] = -1;
            }
    // Pixels of the id region beyond the filtered one must end up unmasked as well, although they
    // have no counterpart.
    TQROII ids(15, 10); // larger than the region
    ids.Fill(1);
    region->FilterKernelSet(set.get(), c.Absolute, &ids);
    EXPECT_EQ(ValueRows(*region), expected.Values);
    for (int x = 0; x < ids.Width; ++x)
        for (int y = 0; y < ids.Height; ++y)
        {
            const bool inside = x < region->Width && y < region->Height;
            const int id =
                inside ? expected.Ids[static_cast<size_t>(y)][static_cast<size_t>(x)] : -1;
            EXPECT_EQ(ids.Mask[x][y], id >= 0 ? 1 : 0) << x << "," << y;
            // Without a winner the id value itself is left unchecked; the mask says whether it
            // means anything.
            if (id >= 0)
            {
                EXPECT_EQ(ids.Values[x][y], id) << x << "," << y;
            }
        }
}

// Side 4 covers the lopsided reach of even kernels. Side 15 exceeds both the width of 13 and the
// height of 9, so at every pixel some cells fall outside and must be skipped.
INSTANTIATE_TEST_SUITE_P(, QROIIKernelSetReference,
                         testing::Values(TKernelCase{"OneByOne", 1, 2, false},
                                         TKernelCase{"ThreeSigned", 3, 4, false},
                                         TKernelCase{"ThreeAbsolute", 3, 8, true},
                                         TKernelCase{"EvenSize", 4, 3, false},
                                         TKernelCase{"LargerThanTheRegion", 15, 2, true}),
                         TCaseName());

TEST(QROII, KernelSetFromARotatedKernel)
{
    TQFilter line(3);
    // The first index is the column, so these three cells form a horizontal line through the
    // middle row.
    line.Cells[0][1] = 1;
    line.Cells[1][1] = 1;
    line.Cells[2][1] = 1;
    TQFilterSet set;
    set.Build(&line, 0, false);
    // At least two orientations are needed; with the horizontal one alone the filter would answer
    // 1.
    ASSERT_GE(set.Count(), 2);
    // A vertical line of three: the vertical kernel answers 3 at its centre, the horizontal 1.
    auto region = Ints({"...", "...", "..."}, {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}});
    // One masked pixel is enough: the line's other two pixels contribute as unmasked neighbours.
    region->Mask[1][1] = 1;
    TQROII ids(3, 3);
    region->FilterKernelSet(&set, false, &ids);
    EXPECT_EQ(region->Values[1][1], 3);
    // The id region stores serial numbers, so the winning kernel is looked up by serial. Its
    // middle column must add up to 3, which identifies the vertical line.
    const TQFilter* winner = set.FindBySerial(ids.Values[1][1]);
    ASSERT_NE(winner, nullptr);
    EXPECT_EQ(winner->Cells[1][0] + winner->Cells[1][1] + winner->Cells[1][2], 3);
}

TEST(QROII, SplitComponentsGivesOneRegionPerBlobAtItsBox)
{
    // With no mask pixels the result is an empty list, not a null pointer.
    auto empty = Ints({"...", "..."}, {{1, 2, 3}, {4, 5, 6}});
    const std::unique_ptr<TQListTemplate<TQROII>> none(empty->SplitComponents(1));
    EXPECT_EQ(none->Count(), 0);

    // The second blob spans columns 2 to 3 and rows 1 to 2, so its origin is (10 + 2, -2 + 1) =
    // (12, -1).
    auto region = Ints({"##..", "...#", "..##"}, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}});
    region->X0 = 10;
    region->Y0 = -2;
    const std::unique_ptr<TQListTemplate<TQROII>> parts(region->SplitComponents(1));
    ASSERT_EQ(parts->Count(), 2);
    const TQROII* first = parts->Item(0);
    EXPECT_TRUE(first->InheritsFrom(L"TQROII"));
    EXPECT_EQ(first->X0, 10);
    EXPECT_EQ(first->Y0, -2);
    EXPECT_EQ(ValueRows(*first), (TRows{{1, 2}}));
    const TQROII* second = parts->Item(1);
    EXPECT_EQ(second->X0, 12);
    EXPECT_EQ(second->Y0, -1);
    EXPECT_EQ(MaskText(*second), (TMaskRows{".#", "##"}));
    EXPECT_EQ(ValueRows(*second), (TRows{{7, 8}, {11, 12}})); // box values, also off the blob
}

TEST(QROII, MeanGradientWeightsValuesByTheirDifferences)
{
    // Starts at -1 to show that a failing call still writes 0.
    int result = -1;
    // Two columns leave no pixel with neighbours on all four sides, so there is nothing to
    // average.
    auto narrow = Ints({"##", "##", "##"}, {{1, 9}, {4, 7}, {2, 8}});
    EXPECT_FALSE(MeanGradient(narrow.get(), result));
    EXPECT_EQ(result, 0);
    // Centre only: g = max(|8 - 2|, |10 - 0|) = 10, so the mean is the centre value.
    auto region = Ints({"###", "###", "###"}, {{0, 2, 0}, {0, 5, 10}, {0, 8, 0}});
    EXPECT_TRUE(MeanGradient(region.get(), result));
    EXPECT_EQ(result, 5);
    // Equal values make every weight 0. The call must report failure instead of dividing by that
    // sum, and it must replace the 5 left from before.
    auto flat = Ints({"###", "###", "###"}, {{3, 3, 3}, {3, 3, 3}, {3, 3, 3}});
    EXPECT_FALSE(MeanGradient(flat.get(), result));
    EXPECT_EQ(result, 0);
}

TEST(QROII, LocalThresholdKeepsPixelsAboveTheSurface)
{
    // A bright square on a dark ground: the edges carry the threshold.
    const int side = 12;
    auto region = std::make_unique<TQROII>(side, side);
    region->Fill(1);
    // The square covers columns and rows 4 to 7, leaving ground of width 4 on every side.
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y)
            region->Values[x][y] = x >= 4 && x < 8 && y >= 4 && y < 8 ? 200 : 10;
    // The call stores a region in this pointer, and the unique_ptr below takes it over.
    TQROII* raw = nullptr;
    EXPECT_TRUE(region->LocalThresholdSurface(&raw, 1.0, 2));
    const std::unique_ptr<TQROII> surface(raw);
    EXPECT_EQ(surface->Values[0][0], 10); // plain box mean far from the square
    EXPECT_EQ(surface->Mask[0][0], 0);
    EXPECT_GT(surface->CountPixels(false), 0);
    // The mask was full before, so the cleared corner shows that the threshold rewrites it. At (0,
    // 0) the surface equals the pixel's own 10, and equal isn't above.
    region->ApplyLocalThreshold(1.0, 1.0, 2, false);
    EXPECT_GT(region->CountPixels(false), 0);
    EXPECT_EQ(region->Mask[0][0], 0);
    EXPECT_EQ(region->Values[5][5], 200); // values unchanged
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y)
            if (region->Mask[x][y] != 0)
            {
                EXPECT_EQ(region->Values[x][y], 200) << x << "," << y;
            }
}

TEST(QROII, CopyThenOperateLeavesTheSourceAlone)
{
    auto source = Ints({"##."}, {{1, 2, 3}});
    auto other = Ints({"###"}, {{10, -20, 30}});
    // Deliberately the wrong size: each call below first gives the target the source's size, mask
    // and values, then operates on it.
    auto target = std::make_unique<TQROII>(1, 1);
    TQROII* dest = target.get();
    EXPECT_TRUE(source->AddROITo(&dest, other.get(), true));
    EXPECT_EQ(ValueRows(*target), (TRows{{11, -18, 33}}));
    // Starts again from the source, not from the sums above: 1 - 10 = -9 and 2 + 20 = 22. The
    // third pixel is unmasked and keeps the source's 3.
    EXPECT_TRUE(source->SubtractROITo(&dest, other.get(), false));
    EXPECT_EQ(ValueRows(*target), (TRows{{-9, 22, 3}}));
    EXPECT_EQ(MaskText(*target), (TMaskRows{"##."}));
    EXPECT_TRUE(source->MultiplyROITo(&dest, other.get(), true));
    EXPECT_EQ(ValueRows(*target), (TRows{{10, -40, 90}}));
    EXPECT_TRUE(source->FillValueTo(&dest, 7, false));
    EXPECT_EQ(ValueRows(*target), (TRows{{7, 7, 3}}));
    EXPECT_TRUE(source->PasteTo(&dest, true));
    EXPECT_EQ(ValueRows(*target), (TRows{{1, 2, 3}}));
    // Over the mask both pixels average 1.5, which rounds up to 2.
    EXPECT_TRUE(source->FilterMeanTo(&dest, 1, false));
    EXPECT_EQ(ValueRows(*target), (TRows{{2, 2, 3}}));
    EXPECT_EQ(ValueRows(*source), (TRows{{1, 2, 3}}));
}

TEST(QROII, CreateFittedScalesALargeSourceIntoTheTopRows)
{
    TQROII source(40, 20);
    source.Fill(1);
    source.FillValue(50, true);
    // The longer side, 40, shrinks to 10, a factor of 4, so the 20 rows become 5. The remaining
    // five rows take the fill value and are masked like the rest.
    const std::unique_ptr<TQROII> fitted(CreateFitted(&source, 10, -1));
    ASSERT_EQ(fitted->Width, 10);
    ASSERT_EQ(fitted->Height, 10);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y)
        {
            EXPECT_EQ(fitted->Values[x][y], y < 5 ? 50 : -1) << x << "," << y;
            EXPECT_EQ(fitted->Mask[x][y], 1);
        }
    // A source smaller than the target isn't enlarged but padded. The unmasked 4 is also replaced
    // by the fill value.
    auto small = Ints({"#.", "##"}, {{3, 4}, {5, 6}});
    const std::unique_ptr<TQROII> padded(CreateFitted(small.get(), 3, 0));
    EXPECT_EQ(ValueRows(*padded), (TRows{{3, 0, 0}, {5, 6, 0}, {0, 0, 0}}));
}

TEST(QROII, TypeRulesWrapAndTruncate)
{
    auto region = Ints({"###"}, {{2147483647, -2147483647 - 1, -7}});
    // -2147483648 + 0.9 is cut to -2147483647 and -7 + 0.9 to -6, so the negation below has no
    // smallest int to deal with.
    region->AddConst(0.9, true); // truncated sums saturate at the int range
    region->Negate(true);
    EXPECT_EQ(ValueRows(*region), (TRows{{-2147483647, 2147483647, 6}}));
    auto other = Ints({"###"}, {{2, 2, 2}});
    // Region arithmetic wraps where AddConst saturates: 2147483647 + 2 becomes -2147483647.
    region->AddROI(other.get(), true);
    EXPECT_EQ(ValueRows(*region), (TRows{{-2147483645, -2147483647, 8}}));
    // Wraps modulo 2^32: -2147483645 * 2 = -4294967290, and adding 4294967296 gives 6.
    region->MultiplyROI(other.get(), true);
    EXPECT_EQ(ValueRows(*region), (TRows{{6, 2, 16}}));
    int minimum = 0, maximum = 0;
    EXPECT_TRUE(region->GetMinMax(minimum, maximum, false));
    EXPECT_EQ(minimum, 2);
    EXPECT_EQ(maximum, 16);
}
