/*
 * Checks how a pixel data object is built, copied, swapped, merged, thresholded, eroded, dilated,
 * sampled down and split into connected objects. Many planes are written and read back as text
 * rows, so masks compare as pictures. Two coordinate frames run through the tests: plane
 * positions, which start at 0, and picture positions, which add X0 and Y0. The labelling tests
 * share the global abort flag and the message pump hook, which their fixture puts back after each
 * test.
 */
#include "analysis/VxImageData.h"

#include "analysis/AnalysisData.h"
#include "analysis/AnalysisHost.h"
#include "platform/core/Classes.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Services.h"
#include "tests/analysis/PixelDataTestSupport.h"
#include "tests/imaging/CaseName.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace
{

// ---- Construction and copying ----------------------------------------------------------------

TEST(VxImageDataConstruction, NewDataIsZeroWithChordUnset)
{
    TVxImageData data(4, 3, 7, 9);
    EXPECT_EQ(data.Width, 4);
    EXPECT_EQ(data.Height, 3);
    EXPECT_EQ(data.X0, 7);
    EXPECT_EQ(data.Y0, 9);
    // -1 stands for a mean or chord that has not been set, so it can be told from a real 0.
    EXPECT_EQ(data.MeanValue, -1.0);
    EXPECT_EQ(data.ChordX1, -1);
    EXPECT_EQ(data.ChordY2, -1);
    EXPECT_EQ(data.Contour.Count, 0);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 3; ++y)
        {
            EXPECT_EQ(data.Values[x][y], 0);
            EXPECT_EQ(data.Mask[x][y], 0);
        }
}

TEST(VxImageDataConstruction, ColumnsAreContiguousBlocks)
{
    TVxImageData data(3, 5);
    // Pixel (x, y) lies x * Height + y bytes into its plane, with no padding between columns. Code
    // that walks a plane as one block relies on this.
    EXPECT_EQ(data.Values[1] - data.Values[0], 5);
    EXPECT_EQ(data.Mask[2] - data.Mask[1], 5);
}

TEST(VxImageDataConstruction, NegativeAndOversizedPlanesAreRefused)
{
    EXPECT_THROW(TVxImageData(-1, 4), EInvalidOperation);
    // 65,536 * 16,385 is 1,073,807,360 pixels, just above 2^30. The size is refused with an
    // exception of its own kind, distinct from the one for a negative size.
    EXPECT_THROW(TVxImageData(1 << 16, (1 << 14) + 1), EOutOfMemory);
    // A huge width is accepted when the height is 0, since the product decides, and copying such
    // an object has to work too.
    TVxImageData empty(0x7FFFFFFF, 0); // no pixels, no memory
    EXPECT_EQ(empty.Width, 0x7FFFFFFF);
    TVxImageData copy(empty);
    EXPECT_EQ(copy.Height, 0);
}

TEST(VxImageDataConstruction, CopyIsDeepAndLeavesNodesAndChordBehind)
{
    auto source = DataFromRows({"#.", ".#"}, 9);
    source->X0 = 3;
    source->Y0 = 4;
    source->MeanValue = 12.5;
    source->Contour.Append(0, 0);
    source->Skeleton.Append(1, 1);
    source->Nodes.Append(1, 1);
    source->ChordX1 = 5;

    TVxImageData copy(*source);
    EXPECT_EQ(MaskRows(copy), (TRows{"#.", ".#"}));
    EXPECT_EQ(copy.Values[1][0], 9);
    EXPECT_EQ(copy.X0, 3);
    EXPECT_EQ(copy.Y0, 4);
    EXPECT_EQ(copy.MeanValue, 12.5);
    EXPECT_EQ(copy.Contour.Count, 1);
    EXPECT_EQ(copy.Skeleton.Count, 1);
    // Nodes and chord start afresh in the copy, although the source has a node and a chord value.
    EXPECT_EQ(copy.Nodes.Count, 0);
    EXPECT_EQ(copy.ChordX1, -1);

    // Changing the source after the copy shows that the two do not share a mask plane.
    source->Mask[1][0] = 1;
    EXPECT_EQ(copy.Mask[1][0], 0);
}

TEST(VxImageDataCopying, ClearZeroesBothPlanes)
{
    auto data = DataFromRows({"##", "##"}, 200);
    data->Clear();
    EXPECT_EQ(MaskRows(*data), (TRows{"..", ".."}));
    EXPECT_EQ(data->Values[1][1], 0);
}

TEST(VxImageDataCopying, SwapExchangesPlanesListsAndMeanOnly)
{
    auto a = DataFromRows({"#."}, 1);
    auto b = DataFromRows({".#"}, 2);
    a->X0 = 10;
    a->MeanValue = 1.0;
    a->Contour.Append(0, 0);
    a->Nodes.Append(0, 0);
    b->ChordX1 = 4;
    a->Swap(b.get());
    EXPECT_EQ(MaskRows(*a), (TRows{".#"}));
    EXPECT_EQ(a->Values[0][0], 2);
    // The -1 is b's unset mean, which moves across with b's planes.
    EXPECT_EQ(a->MeanValue, -1.0);
    EXPECT_EQ(a->Contour.Count, 0);
    EXPECT_EQ(b->Contour.Count, 1);
    EXPECT_EQ(b->MeanValue, 1.0);
    // Size, offset, chord and nodes stay with their object.
    EXPECT_EQ(a->X0, 10);
    EXPECT_EQ(a->Nodes.Count, 1);
    EXPECT_EQ(b->ChordX1, 4);
}

TEST(VxImageDataCopying, SwapAndCopyFromRefuseMismatchedSizes)
{
    TVxImageData small(2, 2);
    TVxImageData wide(3, 2);
    small.Mask[0][0] = 1;
    // Swap needs equal sizes, and CopyFrom needs a source at least as large as the target. Both
    // refuse before touching a pixel, which the mask checks below confirm.
    EXPECT_THROW(small.Swap(&wide), EInvalidOperation);
    EXPECT_THROW(wide.CopyFrom(&small), EInvalidOperation);
    EXPECT_EQ(small.Mask[0][0], 1);
    EXPECT_EQ(wide.Mask[0][0], 0);
}

TEST(VxImageDataCopying, CopyFromTakesTheTopLeftOfALargerSource)
{
    auto source = DataFromRows({"#..", ".#.", "..#"}, 5);
    source->Contour.Append(2, 2);
    source->MeanValue = 3.0;
    auto target = DataFromRows({"..", ".."});
    target->Contour.Append(0, 0);
    target->Contour.Append(1, 1);
    target->CopyFrom(source.get());
    // The 2 by 2 target takes source pixels (0, 0) to (1, 1) and never looks at the third row or
    // column.
    EXPECT_EQ(MaskRows(*target), (TRows{"#.", ".#"}));
    EXPECT_EQ(target->Values[1][0], 5);
    // The target had two points and ends with the source's one, so the list is replaced and not
    // extended.
    EXPECT_EQ(target->Contour.Count, 1);
    EXPECT_EQ(target->MeanValue, 3.0);
}

TEST(VxImageDataCopying, MergePlacesByTheOtherOffsetAndSkipsWhatFallsOutside)
{
    // The target's columns end at 11. The object starts at picture column 10, so its columns 0 and
    // 1 land on 10 and 11, while its third column, with a set mask pixel, would land on 12 and is
    // skipped.
    TVxImageData target(12, 22);
    target.X0 = 5; // not used: the target is taken as picture-sized
    target.Values[11][21] = 77;
    auto object = DataFromRows({"#.#", "..."}, 40);
    object->X0 = 10;
    object->Y0 = 20;
    object->Contour.Append(0, 0);
    object->Skeleton.Append(2, 1);
    target.Merge(object.get());
    EXPECT_EQ(target.Mask[10][20], 1);
    EXPECT_EQ(target.Values[10][20], 40);
    EXPECT_EQ(target.Mask[11][21], 0); // outside the object's mask: nothing erased
    EXPECT_EQ(target.Values[11][21], 77);
    ASSERT_EQ(target.Contour.Count, 1);
    EXPECT_EQ(*CheckedIntAt(target.Contour.X, 0), 10);
    EXPECT_EQ(*CheckedIntAt(target.Contour.Y, 0), 20);
    // List points are shifted by the object's offset but not clipped as pixels are: (2, 1) becomes
    // (12, 21), one column past the plane.
    EXPECT_EQ(*CheckedIntAt(target.Skeleton.X, 0), 12);
    EXPECT_EQ(*CheckedIntAt(target.Skeleton.Y, 0), 21);
}

TEST(VxImageDataCopying, SetAndCopyValueWhereMask)
{
    auto data = DataFromRows({"#..", ".#."}, 1);
    // The second argument is the mask byte to match, so 0 paints the pixels outside the object and
    // leaves (0, 0) alone.
    data->SetValueWhereMask(50, 0);
    EXPECT_EQ(data->Values[0][0], 1);
    EXPECT_EQ(data->Values[1][0], 50);

    // Other lies one column right and one row down in the picture.
    TVxImageData other(2, 2, 1, 1);
    other.Values[0][0] = 90;
    other.Values[1][0] = 91;
    // Positions are matched through both offsets. Here other covers picture columns 1 and 2 and
    // rows 1 and 2, and a pixel is copied where this object's mask is 1 and other has a pixel.
    data->CopyValueWhereMask(&other, 1);
    EXPECT_EQ(data->Values[0][0], 1);  // (0, 0) lies outside other
    EXPECT_EQ(data->Values[1][1], 90); // picture (1, 1) = other's (0, 0)
    EXPECT_EQ(data->Values[2][0], 50); // mask 0: not copied
}

// ---- Thresholds ------------------------------------------------------------------------------

struct TDataThresholdCase
{
    std::string Name;
    int Level;
    // True keeps values below Level, false keeps those above; a value equal to Level is dropped
    // either way.
    bool Below;
    std::vector<uint8_t> Expected;
};

class VxImageDataThreshold : public testing::TestWithParam<TDataThresholdCase>
{
};

TEST_P(VxImageDataThreshold, KeepsMaskPixelsOnTheChosenSide)
{
    const TDataThresholdCase& c = GetParam();
    const std::vector<uint8_t> values = {99, 100, 101, 43, 44, 45, 100};
    TVxImageData data(static_cast<int>(values.size()), 1);
    for (int x = 0; x < data.Width; ++x)
    {
        data.Values[x][0] = values[static_cast<size_t>(x)];
        // The last pixel starts outside the mask. Its value 100 would pass the level 44 case, yet
        // it must stay 0, since a threshold can remove mask pixels but not add them.
        data.Mask[x][0] = x < data.Width - 1 ? 1 : 0;
    }
    data.Threshold(c.Level, c.Below);
    std::vector<uint8_t> mask;
    for (int x = 0; x < data.Width; ++x)
        mask.push_back(data.Mask[x][0]);
    EXPECT_EQ(mask, c.Expected);
}

// The level is reduced to its low eight bits before comparing: 300 - 256 = 44 and -156 + 256 =
// 100. So the level 300 case keeps 99, 100, 101 and 45, and the -156 case matches the plain level
// 100 below it.
INSTANTIATE_TEST_SUITE_P(
    Cases, VxImageDataThreshold,
    testing::Values(TDataThresholdCase{"Above", 100, false, {0, 0, 1, 0, 0, 0, 0}},
                    TDataThresholdCase{"Below", 100, true, {1, 0, 0, 1, 1, 1, 0}},
                    TDataThresholdCase{"LowEightBitsOf300Are44", 300, false, {1, 1, 1, 0, 0, 1, 0}},
                    TDataThresholdCase{"NegativeLevelWraps", -156, true, {1, 0, 0, 1, 1, 1, 0}}),
    TCaseName());

TEST(VxImageDataThresholds, MaskBytesOtherThanOneAreLeftAlone)
{
    TVxImageData data(1, 1);
    // The value is 0, which is not above 0, so a mask byte of 1 would have been cleared here.
    data.Mask[0][0] = 2;
    data.Threshold(0, false);
    EXPECT_EQ(data.Mask[0][0], 2);
}

TEST(VxImageDataThresholds, RethresholdWithContourFindsTheNewOne)
{
    auto data = DataFromRows({"###"}, 10);
    data->Values[1][0] = 30;
    data->Contour.Append(0, 0);
    // The arguments are the level, the side to keep and whether to find a contour afterwards. Only
    // 30 passes 20, so the old point at column 0 must give way to one at column 1.
    data->Rethreshold(20, false, true);
    EXPECT_EQ(MaskRows(*data), (TRows{".#."}));
    EXPECT_EQ(data->Contour.X.Items, (std::vector<int>{1}));
}

TEST(VxImageDataThresholds, RethresholdEmptiesTheContour)
{
    auto data = DataFromRows({"##"}, 10);
    data->Values[1][0] = 30;
    data->Contour.Append(0, 0);
    data->MeanValue = 20.0;
    data->Rethreshold(20, false, false);
    EXPECT_EQ(MaskRows(*data), (TRows{".#"}));
    EXPECT_EQ(data->Contour.Count, 0);
    // The stored mean survives although the mask has changed; Rethreshold neither clears nor
    // recomputes it.
    EXPECT_EQ(data->MeanValue, 20.0);
}

// Columns long enough for the 16-pixel steps and every tail length, against the rule per pixel.
TEST(VxImageDataThresholds, LongColumnsFollowTheRuleAtEveryPixel)
{
    std::mt19937 random(11);
    for (const bool below : {false, true})
        for (int height = 15; height <= 50; height += 7)
        {
            // Heights run 15, 22, 29, 36, 43 and 50, which gives from none to three full steps of
            // 16 pixels, each followed by a shorter tail.
            TVxImageData data(3, height);
            for (int x = 0; x < 3; ++x)
                for (int y = 0; y < height; ++y)
                {
                    data.Values[x][y] = static_cast<uint8_t>(random());
                    data.Mask[x][y] = static_cast<uint8_t>(random() % 3);
                }
            // The rule needs the mask as it was before, because Threshold overwrites it in place.
            const TVxImageData original(data);
            data.Threshold(128, below);
            for (int x = 0; x < 3; ++x)
                for (int y = 0; y < height; ++y)
                {
                    const int v = original.Values[x][y];
                    const uint8_t m = original.Mask[x][y];
                    // Bytes 0 and 2 pass through unchanged. A mask byte of 1 becomes the result of
                    // the comparison, and value 128 itself fails on both sides.
                    const uint8_t expected = m != 1 ? m : uint8_t(below ? v < 128 : v > 128);
                    ASSERT_EQ(data.Mask[x][y], expected) << height << " " << x << " " << y;
                }
        }
}

// ---- Morphology ------------------------------------------------------------------------------

struct TMorphologyCase
{
    std::string Name;
    // Taking the object by reference lets one table hold different member functions and run them
    // on the plane the test has built.
    std::function<void(TVxImageData&)> Operation;
    TRows Before;
    TRows After;
};

class VxImageDataMorphology : public testing::TestWithParam<TMorphologyCase>
{
};

TEST_P(VxImageDataMorphology, GivesTheExpectedMask)
{
    const TMorphologyCase& c = GetParam();
    auto data = DataFromRows(c.Before, 33);
    c.Operation(*data);
    EXPECT_EQ(MaskRows(*data), c.After);
    EXPECT_EQ(data->Values[0][0], 33); // values untouched
}

// These wrappers give the member functions the signature that Operation stores. They have to stand
// above the table that names them.
const auto Erode = [](TVxImageData& d) { d.Erode(); };
const auto Dilate = [](TVxImageData& d) { d.Dilate(); };
const auto Open = [](TVxImageData& d) { d.Open(); };
const auto Close = [](TVxImageData& d) { d.Close(); };

// Both operations leave the one-pixel frame of the plane cleared, which shapes several results.
// Dilating (1, 1) would fill columns and rows 0 to 2, but just 1 to 2 remain. In the closing case,
// dilation fills the hole but cannot keep its growth into the frame, so the erosion after it
// shrinks the 5 by 5 block to 3 by 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, VxImageDataMorphology,
    testing::Values(
        TMorphologyCase{"ErodeBlockKeepsCentre",
                        Erode,
                        {".....", ".###.", ".###.", ".###.", "....."},
                        {".....", ".....", "..#..", ".....", "....."}},
        TMorphologyCase{"DilatePixelGivesBlock",
                        Dilate,
                        {".....", ".....", "..#..", ".....", "....."},
                        {".....", ".###.", ".###.", ".###.", "....."}},
        TMorphologyCase{"DilateFramePixelVanishes", Dilate, {"#....", "....."}, {".....", "....."}},
        TMorphologyCase{"DilateClearsTheFrameItGrewInto",
                        Dilate,
                        {"....", ".#..", "....", "...."},
                        {"....", ".##.", ".##.", "...."}},
        TMorphologyCase{"ErodeFullPlaneKeepsTheInside",
                        Erode,
                        {"#####", "#####", "#####", "#####"},
                        {".....", ".###.", ".###.", "....."}},
        TMorphologyCase{"OpenRemovesALine",
                        Open,
                        {"......", ".####.", "......", "......"},
                        {"......", "......", "......", "......"}},
        TMorphologyCase{
            "CloseFillsAOnePixelHole",
            Close,
            {".......", ".#####.", ".#####.", ".##.##.", ".#####.", ".#####.", "......."},
            {".......", ".......", "..###..", "..###..", "..###..", ".......", "......."}}),
    TCaseName());

// ---- Positions -------------------------------------------------------------------------------

TEST(VxImageDataPositions, InBoundsAndMaskNeighbours)
{
    auto data = DataFromRows({"#..", "..."});
    EXPECT_TRUE(data->InBounds(0, 0));
    EXPECT_TRUE(data->InBounds(2, 1));
    EXPECT_FALSE(data->InBounds(3, 0));
    EXPECT_FALSE(data->InBounds(0, -1));
    // The neighbour of (-1, 0) on the right is the mask pixel (0, 0), so an outside position is a
    // valid question.
    EXPECT_TRUE(data->HasMaskNeighbour(-1, 0)); // the pixel itself may lie outside
    EXPECT_TRUE(data->HasMaskNeighbour(0, 1));
    EXPECT_TRUE(data->HasMaskNeighbour(1, 0));
    EXPECT_FALSE(data->HasMaskNeighbour(0, 0)); // its own mask does not count
    EXPECT_FALSE(data->HasMaskNeighbour(1, 1)); // nor a diagonal one
    // Adding 1 to INT_MAX or taking 1 from INT_MIN would overflow an int; the answer for such far
    // positions still has to be no.
    EXPECT_FALSE(data->HasMaskNeighbour(INT_MAX, INT_MIN));
}

TEST(VxImageDataPositions, DownsampleSamplesEveryFactorthPixel)
{
    TVxImageData data(5, 4, 8, 8);
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 4; ++y)
        {
            // Each value encodes its position, so a sample shows where it was taken: the largest
            // is 10 * 4 + 3 = 43, well within a byte.
            data.Values[x][y] = static_cast<uint8_t>(10 * x + y);
            data.Mask[x][y] = (x + y) % 2 == 0 ? 1 : 0;
        }
    const auto small = data.Downsample(2);
    // The size is Width / factor + 1 in whole numbers: 5 / 2 + 1 = 3 and 4 / 2 + 1 = 3. The extra
    // row or column can fall outside the source and is then left at 0.
    ASSERT_EQ(small->Width, 3);
    ASSERT_EQ(small->Height, 3);
    EXPECT_EQ(small->X0, 0);
    EXPECT_EQ(small->Y0, 0);
    for (int x = 0; x < 3; ++x)
    {
        EXPECT_EQ(small->Values[x][0], 20 * x);
        EXPECT_EQ(small->Values[x][1], 20 * x + 2);
        EXPECT_EQ(small->Values[x][2], 0); // row 4 does not exist
        // Row 1 samples source row 2 at even columns, where x + y is even and the mask is 1.
        EXPECT_EQ(small->Mask[x][1], 1);
    }
    // The added one also applies when nothing is skipped: 5 / 1 + 1 = 6.
    EXPECT_EQ(data.Downsample(1)->Width, 6);
}

TEST(VxImageDataPositions, DownsampleByLessThanOneIsRefused)
{
    TVxImageData data(3, 3);
    EXPECT_THROW(data.Downsample(0), EInvalidOperation);
    EXPECT_THROW(data.Downsample(-2), EInvalidOperation);
    // The largest factor leaves 3 / INT_MAX + 1 = 1 column, the sample at 0.
    EXPECT_EQ(data.Downsample(INT_MAX)->Width, 1);
}

// ---- Labelling -------------------------------------------------------------------------------

// The list the labelling fills, its objects read by reference.
struct TLabelledObjects
{
    // The reference is good only while the list holds the object, since the list owns its entries.
    TAnalysisData& operator[](int i) const { return *List.Items(i); }

    TAnalysisDataList List;
};

// Fixture for tests that may stop the labelling half way. The abort flag and the pump hook are
// global, so whatever a test does to them must be undone before the next one runs.
class VxImageDataLabelling : public testing::Test
{
protected:
    void TearDown() override
    {
        AnalysisAbortFlag = 0;
        // The hook captures this fixture and must not outlive it. The separate flag is needed
        // because the hook that was there before may itself be empty, which still has to be
        // restored.
        if (hookInstalled_)
            SetMessagePumpHook(previousPump_);
    }

    // Counts the pumps and sets the abort flag at the given call (1 = the first).
    void AbortAtPump(int call)
    {
        previousPump_ = SetMessagePumpHook(
            [this, call]
            {
                if (++pumps_ == call)
                    AnalysisAbortFlag = 1;
            });
        hookInstalled_ = true;
    }

    int pumps_ = 0;

private:
    TMessagePumpHook previousPump_;
    bool hookInstalled_ = false;
};

TEST_F(VxImageDataLabelling, CornerNeighboursFormOneObjectAndAGapTwo)
{
    TLabelledObjects corner;
    // Pixels that touch at a corner belong together, so labelling follows all eight neighbours.
    DataFromRows({"#.", ".#"})->LabelObjects(&corner.List);
    ASSERT_EQ(corner.List.Count(), 1);
    EXPECT_EQ(MaskRows(corner[0]), (TRows{"#.", ".#"}));

    TLabelledObjects gap;
    DataFromRows({"#.#"})->LabelObjects(&gap.List);
    EXPECT_EQ(gap.List.Count(), 2);
}

TEST_F(VxImageDataLabelling, ObjectsComeInColumnOrderWithTheirBoxesAndPixels)
{
    auto data = DataFromRows({".....#", ".....#", "......", "##...."}, 0);
    for (int x = 0; x < data->Width; ++x)
        for (int y = 0; y < data->Height; ++y)
            data->Values[x][y] = static_cast<uint8_t>(10 * x + y);
    data->X0 = 100;
    data->Y0 = 200;
    TLabelledObjects objects;
    data->LabelObjects(&objects.List);
    // The search runs down each column before moving right, so the pair at the lower left comes
    // first, although the other object lies higher up.
    ASSERT_EQ(objects.List.Count(), 2);
    // An object's offset is the data's offset plus the corner of its box: (100 + 0, 200 + 3), and
    // (100 + 5, 200 + 0) for the second.
    EXPECT_EQ(objects[0].X0, 100);
    EXPECT_EQ(objects[0].Y0, 203);
    EXPECT_EQ(MaskRows(objects[0]), (TRows{"##"}));
    // Position (1, 0) in the first object is (1, 3) in the data, whose value is 10 * 1 + 3 = 13.
    EXPECT_EQ(objects[0].Values[1][0], 13);
    EXPECT_EQ(objects[1].X0, 105);
    EXPECT_EQ(objects[1].Y0, 200);
    EXPECT_EQ(MaskRows(objects[1]), (TRows{"#", "#"}));
    EXPECT_EQ(objects[1].Values[0][1], 51);
    EXPECT_EQ(objects[1].MeanValue, -1.0);
}

TEST_F(VxImageDataLabelling, AnObjectTakesOnlyItsOwnPixelsFromItsBox)
{
    // The C shape's box holds the other object's pixel; the object must not take it.
    auto data = DataFromRows({"###", "#..", "#.#", "#..", "###"}, 9);
    data->Values[2][2] = 50;
    TLabelledObjects objects;
    data->LabelObjects(&objects.List);
    ASSERT_EQ(objects.List.Count(), 2);
    EXPECT_EQ(MaskRows(objects[0]), (TRows{"###", "#..", "#..", "#..", "###"}));
    // The foreign pixel's value stays out as well as its mask: the place reads 0, not 50.
    EXPECT_EQ(objects[0].Values[2][2], 0);
    EXPECT_EQ(objects[1].X0, 2);
    EXPECT_EQ(objects[1].Values[0][0], 50);
}

TEST_F(VxImageDataLabelling, EmptyMaskAppendsNothing)
{
    TLabelledObjects objects;
    // The raw pointer is kept to compare identity later; the list takes ownership on the next
    // line. Labelling appends and must leave earlier entries in place.
    auto* kept = new TAnalysisData(1, 1);
    objects.List.Add(std::unique_ptr<TAnalysisData>(kept));
    DataFromRows({"...", "..."})->LabelObjects(&objects.List);
    ASSERT_EQ(objects.List.Count(), 1);
    EXPECT_EQ(&objects[0], kept);
}

TEST_F(VxImageDataLabelling, ContourPointsGoToTheirObjectInItsOwnFrame)
{
    // Data with an offset: the points must land inside their object whatever the offset.
    auto data = DataFromRows({"##...", "##...", "....#"});
    data->X0 = 30;
    data->Y0 = 40;
    // Points are given in plane positions without the offset. (4, 2) falls in the second object,
    // whose box starts there, so it becomes (0, 0).
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {4, 2}, {3, 0}})
        data->Contour.Append(x, y);
    TLabelledObjects objects;
    data->LabelObjects(&objects.List);
    ASSERT_EQ(objects.List.Count(), 2);
    const TContourPoints& first = objects[0].Contour;
    ASSERT_EQ(first.Count, 2);
    EXPECT_EQ(first.X.Items, (std::vector<int>{0, 1}));
    EXPECT_EQ(first.Y.Items, (std::vector<int>{0, 1}));
    EXPECT_EQ(first.OriginX, 30);
    EXPECT_EQ(first.OriginY, 40);
    const TContourPoints& second = objects[1].Contour;
    ASSERT_EQ(second.Count, 1); // (3, 0) lies on no object
    EXPECT_EQ(second.X.Items, (std::vector<int>{0}));
    EXPECT_EQ(second.Y.Items, (std::vector<int>{0}));
    // The origin holds the picture position of the object's frame: 30 + 4 = 34 and 40 + 2 = 42.
    EXPECT_EQ(second.OriginX, 34);
    EXPECT_EQ(second.OriginY, 42);
}

TEST_F(VxImageDataLabelling, AbortDuringTheSeedSearchRemovesWhatWasMade)
{
    // An object every other column; the third pump, at the start of the third search, sets
    // the flag after two components were flooded.
    TRows rows = {std::string(25, '.')};
    for (size_t x = 0; x < 25; x += 2)
        rows[0][x] = '#';
    auto data = DataFromRows(rows);
    TLabelledObjects objects;
    auto* kept = new TAnalysisData(1, 1);
    objects.List.Add(std::unique_ptr<TAnalysisData>(kept));
    AbortAtPump(3);
    data->LabelObjects(&objects.List);
    EXPECT_EQ(pumps_, 3);
    ASSERT_EQ(objects.List.Count(), 1); // entries from before stay
    // Of all entries, just those made by the stopped run are removed, and the earlier one is still
    // the same object.
    EXPECT_EQ(&objects[0], kept);
    EXPECT_EQ(data->Mask[0][0], 1); // the data itself is unchanged
}

TEST_F(VxImageDataLabelling, LabellingRunsAgainAfterTheFlagIsCleared)
{
    auto data = DataFromRows({"#.#.#"});
    TLabelledObjects objects;
    AbortAtPump(1);
    data->LabelObjects(&objects.List);
    EXPECT_EQ(objects.List.Count(), 0);

    // The hook sets the flag when the count equals 1. The count keeps rising, so it cannot set it
    // again during the second run.
    AnalysisAbortFlag = 0;
    data->LabelObjects(&objects.List);
    EXPECT_EQ(objects.List.Count(), 3);
}

TEST_F(VxImageDataLabelling, PumpsAtTheFirstColumnOfEachSearchAndEveryTenColumns)
{
    // One object at column 0 and one at column 23: the first search pumps at column 0, the
    // second search starts at column 0 again and pumps at columns 0, 10 and 20.
    TRows rows = {std::string(30, '.')};
    rows[0][0] = '#';
    rows[0][23] = '#';
    // The count starts at 1, so -1 is never met and the hook merely counts.
    AbortAtPump(-1);
    TLabelledObjects objects;
    DataFromRows(rows)->LabelObjects(&objects.List);
    EXPECT_EQ(objects.List.Count(), 2);
    // Searches from column 0 (pump at 0), from 0 again (0, 10, 20), from 23 (23).
    EXPECT_EQ(pumps_, 5);
}

// The whole data's contour, handed out by the labelling, gives each object exactly the contour
// it finds itself, in its own frame, whatever the offset of the labelled data.
TEST_F(VxImageDataLabelling, HandedOutContourEqualsEachObjectsOwnContour)
{
    std::mt19937 random(777);
    for (int round = 0; round < 10; ++round)
    {
        TVxImageData data(30, 20, static_cast<int>(random() % 50), static_cast<int>(random() % 50));
        for (int x = 0; x < data.Width; ++x)
            for (int y = 0; y < data.Height; ++y)
                data.Mask[x][y] = random() % 3 == 0 ? 1 : 0;
        // The contour has to be found before labelling, because labelling deals out the points
        // already in the data's list.
        data.FindContour();
        TLabelledObjects objects;
        data.LabelObjects(&objects.List);
        // Without at least one object the loop below would compare nothing and pass.
        ASSERT_GT(objects.List.Count(), 0);
        for (int i = 0; i < objects.List.Count(); ++i)
        {
            TAnalysisData& object = objects[i];
            // The contour is found again on a separate object built from this one, so the
            // handed-out points stay as they are for the comparison. Whole lists are compared,
            // which makes the order of the points count too.
            TAnalysisData own(&object);
            own.FindContour();
            EXPECT_EQ(object.Contour.X.Items, own.Contour.X.Items) << "object " << i;
            EXPECT_EQ(object.Contour.Y.Items, own.Contour.Y.Items) << "object " << i;
            EXPECT_EQ(object.Contour.OriginX, object.X0);
            EXPECT_EQ(object.Contour.OriginY, object.Y0);
        }
    }
}

// Labelling agrees with a plain recursive reference on random masks: same number of objects,
// every mask pixel in exactly one object, no two objects 8-connected.
TEST_F(VxImageDataLabelling, AgreesWithAReferenceOnRandomMasks)
{
    std::mt19937 random(12345);
    for (int round = 0; round < 20; ++round)
    {
        const int width = 1 + static_cast<int>(random() % 40);
        const int height = 1 + static_cast<int>(random() % 40);
        TVxImageData data(width, height, 3, 7);
        const unsigned density = 2 + random() % 5;
        // A pixel is set with chance (1 - 1 / density) / 2, from 25 percent at density 2 to about
        // 42 percent at density 6, which gives both scattered and joined shapes.
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
                data.Mask[x][y] = random() % density == 0 ? 0 : (random() % 2 == 0 ? 1 : 0);

        // Holds the object number of each pixel at x * height + y, counted from 1; 0 means no
        // object or not reached yet.
        std::vector<int> owner(static_cast<size_t>(width * height), 0);
        int expected = 0;
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
                if (data.Mask[x][y] == 1 && owner[static_cast<size_t>(x * height + y)] == 0)
                {
                    ++expected;
                    std::vector<std::pair<int, int>> stack = {{x, y}};
                    // A pixel is marked when it goes onto the stack, not when it comes off, so it
                    // is pushed once and the loop ends.
                    owner[static_cast<size_t>(x * height + y)] = expected;
                    while (!stack.empty())
                    {
                        const auto [px, py] = stack.back();
                        stack.pop_back();
                        for (int dx = -1; dx <= 1; ++dx)
                            for (int dy = -1; dy <= 1; ++dy)
                            {
                                const int nx = px + dx, ny = py + dy;
                                // The bounds test comes first because the mask may not be read
                                // outside the plane. The step (0, 0) needs no special case, as the
                                // pixel is already owned.
                                if (!data.InBounds(nx, ny) || data.Mask[nx][ny] != 1)
                                    continue;
                                int& o = owner[static_cast<size_t>(nx * height + ny)];
                                if (o == 0)
                                {
                                    o = expected;
                                    stack.emplace_back(nx, ny);
                                }
                            }
                    }
                }

        TLabelledObjects objects;
        data.LabelObjects(&objects.List);
        ASSERT_EQ(objects.List.Count(), expected) << "round " << round;
        std::vector<int> seen(owner.size(), 0);
        for (int i = 0; i < objects.List.Count(); ++i)
        {
            const TAnalysisData& object = objects[i];
            for (int x = 0; x < object.Width; ++x)
                for (int y = 0; y < object.Height; ++y)
                    if (object.Mask[x][y] == 1)
                    {
                        // Takes away the data's offset of (3, 7) to get from picture positions
                        // back to plane positions, where the reference numbers are stored.
                        const int px = object.X0 - 3 + x, py = object.Y0 - 7 + y;
                        ++seen[static_cast<size_t>(px * height + py)];
                        // In the reference the object numbers follow the same seed order.
                        EXPECT_EQ(owner[static_cast<size_t>(px * height + py)], i + 1);
                    }
        }
        // Each mask pixel must be seen exactly once and each other pixel not at all, so a lost
        // pixel and one shared by two objects both fail here.
        for (size_t p = 0; p < owner.size(); ++p)
            EXPECT_EQ(seen[p], owner[p] > 0 ? 1 : 0);
    }
}

} // namespace
