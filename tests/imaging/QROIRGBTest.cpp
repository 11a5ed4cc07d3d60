// The colour region: copying rules, fills, arithmetic, bitmaps, filters and geometry.

#include "imaging/QROIRGB.h"

#include "MaskText.h"
#include "imaging/QListROIU.h"
#include "imaging/QROID.h"
#include "imaging/QStatus.h"
#include "platform/core/Services.h"
#include "tests/testing/ScratchFolder.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace
{
// A colour region of the given size whose colours are filled by colourAt(x, y), full mask.
template <class ColourAt> std::unique_ptr<TQROIRGB> Colourful(int w, int h, ColourAt colourAt)
{
    auto region = std::make_unique<TQROIRGB>(w, h);
    region->Fill(1);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
        {
            region->Colours[x][y] = colourAt(x, y);
            // The grey value encodes the position, so later tests can tell where a pixel came
            // from: (3, 1) holds 31. It wraps at 256, so (26, 0) holds 4 and large regions repeat
            // values.
            region->Values[x][y] = static_cast<uint8_t>(x * 10 + y);
        }
    return region;
}

std::unique_ptr<TQROIRGB> Noise(int w, int h, unsigned seed)
{
    std::mt19937 random(seed);
    // The mask leaves the top byte zero, since many operations clear it and a comparison of raw
    // colours would otherwise differ. Pixels are drawn column by column, so the same seed and size
    // give the same region.
    return Colourful(w, h, [&](int, int) { return static_cast<uint32_t>(random()) & 0xFFFFFFu; });
}

TEST(TQROIRGB, NewColoursAreZeroedAndFollowTheSize)
{
    TQROIRGB region(3, 2);
    EXPECT_EQ(region.Colours[2][1], 0u);
    region.SetSize(5, 4);
    EXPECT_EQ(region.Colours[4][3], 0u);
    TQROIRGB empty;
    ASSERT_NE(empty.Colours, nullptr);
}

// A grey source has no colours to give. Its grey values and its empty mask replace the old ones,
// while the colours survive if the matrix still fits; at 6 x 5 a new zeroed matrix takes over.
TEST(TQROIRGB, AssignFromAGreyRegionKeepsColoursOnlyAtEqualSize)
{
    auto region = Colourful(3, 3, [](int x, int y) { return PackRGB(x, y, 9); });
    TQROIU same(3, 3);
    same.FillValue(42, true);
    region->Assign(&same, false);
    EXPECT_EQ(region->Values[1][1], 42);
    EXPECT_EQ(region->CountPixels(false), 0) << "mask taken from the source";
    EXPECT_EQ(region->Colours[2][1], PackRGB(2, 1, 9)) << "colours kept";
    TQROIU bigger(6, 5);
    region->Assign(&bigger, false);
    ASSERT_EQ(region->Width, 6);
    EXPECT_EQ(region->Colours[5][4], 0u) << "colour matrix of the new size, zeroed";
    const TQROIRGB copy(region.get());
    EXPECT_TRUE(copy.Equals(region.get(), true));
}

TEST(TQROIRGB, FillGreyOnAPartialMask)
{
    auto region = Colourful(3, 1, [](int, int) { return 0x123456u; });
    SetMaskText(*region, {"#.#"});
    // The single value goes into all three channels, and false limits the fill to mask pixels.
    region->FillRGB(7, false);
    EXPECT_EQ(region->Colours[0][0], 0x070707u);
    EXPECT_EQ(region->Colours[1][0], 0x123456u);
    EXPECT_EQ(region->Colours[2][0], 0x070707u);
    EXPECT_EQ(region->Values[2][0], 20) << "grey values untouched";
}

TEST(TQROIRGB, StretchMapsTheCommonChannelRange)
{
    auto region = Colourful(
        2, 1, [](int x, int) { return x == 0 ? PackRGB(50, 100, 150) : PackRGB(150, 150, 150); });
    region->Colours[1][0] |= 0xAB000000u;
    // One range serves the three channels: the lowest value is 50 and the highest 150, so 100
    // becomes 10 + 50 * 10 / 100 = 15. With a range per channel, green would run from 100 to 150
    // and its 100 would become 10.
    ASSERT_TRUE(region->Stretch(10, 20));
    EXPECT_EQ(region->Colours[0][0], PackRGB(10, 15, 20));
    EXPECT_EQ(region->Colours[1][0], PackRGB(20, 20, 20)) << "top byte cleared";
    // A flat region has no range to divide by, and target limits of 20 and 20 leave none to map
    // onto. Both are refused, and the flat colours stay as they were.
    auto flat = Colourful(2, 2, [](int, int) { return PackRGB(80, 80, 80); });
    EXPECT_FALSE(flat->Stretch(10, 20));
    EXPECT_EQ(flat->Colours[1][1], PackRGB(80, 80, 80));
    EXPECT_FALSE(region->Stretch(20, 20));
}

TEST(TQROIRGB, TwoRegionArithmetic)
{
    auto a = Colourful(1, 1, [](int, int) { return PackRGB(10, 13, 200); });
    auto b = Colourful(1, 1, [](int, int) { return PackRGB(13, 10, 100); });
    a->Values[0][0] = 10;
    b->Values[0][0] = 13;
    TQROIRGB difference(a.get());
    difference.SubtractROIRGB(b.get(), false);
    // Half the difference is cut towards zero and added to 128: (10 - 13) / 2 = -1 gives 127, (13
    // - 10) / 2 = 1 gives 129, and 100 / 2 gives 178. Equal pixels therefore land on 128.
    EXPECT_EQ(difference.Colours[0][0], PackRGB(127, 129, 178));
    EXPECT_EQ(difference.Values[0][0], 127);
    TQROIRGB average(a.get());
    average.AverageROI(b.get(), false);
    // Averages are cut, not rounded: 23 / 2 = 11.
    EXPECT_EQ(average.Colours[0][0], PackRGB(11, 11, 150));
    TQROIRGB offset(a.get());
    offset.SubtractROIWithOffsetRGB(b.get(), 0, 128, 200, true);
    // Here the difference is not halved and each channel has its own offset, with the result
    // clamped: 10 - 13 + 0 gives 0, 13 - 10 + 128 gives 131, 200 - 100 + 200 gives 255.
    EXPECT_EQ(offset.Colours[0][0], PackRGB(0, 131, 255));
    // Without allPixels a pixel the other region does not select leaves the mask.
    b->Mask[0][0] = 0;
    EXPECT_TRUE(a->SubtractROIRGB(b.get(), false));
    EXPECT_EQ(a->Mask[0][0], 0);
    EXPECT_FALSE(a->AverageROI(nullptr, true));
}

TEST(TQROIRGB, InvertColoursTwiceRestoresEveryBit)
{
    auto region = Noise(4, 3, 1);
    region->Colours[1][2] |= 0x5A000000u;
    const TQROIRGB original(region.get());
    region->InvertColours();
    // The inversion covers the top byte too, which is why a second pass restores it. The loop
    // compares raw colours because Equals ignores that byte.
    EXPECT_EQ(region->Colours[0][0] >> 24, 255u);
    region->InvertColours();
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(region->Colours[x][y], original.Colours[x][y]);
}

TEST(TQROIRGB, PastedGreyRegionGivesGreyColours)
{
    auto target = Colourful(4, 4, [](int, int) { return 0x00FF0000u; });
    TQROIU grey(2, 2);
    grey.Fill(1);
    grey.FillValue(0x40, true);
    grey.Mask[1][1] = 0;
    grey.X0 = 1;
    grey.Y0 = 2;
    // The grey region's origin puts its pixel (0, 0) on (1, 2) of the target. Its unselected pixel
    // (1, 1) falls on (2, 3), which keeps the grey value 2 * 10 + 3 = 23 and its red colour.
    target->Paste(&grey, false);
    EXPECT_EQ(target->Colours[1][2], 0x404040u);
    EXPECT_EQ(target->Values[2][3], 23) << "the unselected source pixel is not pasted";
    EXPECT_EQ(target->Colours[2][3], 0x00FF0000u);
    EXPECT_EQ(target->Values[1][2], 0x40);
}

TEST(TQROIRGB, ConstantsClampAndClearTheTopByte)
{
    auto region = Colourful(1, 1, [](int, int) { return 0xFF10F0FAu; });
    // The constant is cut to 10 before it is added: 0x10 becomes 0x1A, where rounding to 11 would
    // give 0x1B. Blue, 0xFA + 10, stops at 0xFF instead of carrying into green.
    region->AddConst(10.7, true);
    EXPECT_EQ(region->Colours[0][0], PackRGB(0x1A, 0xFA, 0xFF));
    region->SubtractConst(0x1B, true);
    EXPECT_EQ(region->Colours[0][0], PackRGB(0, 0xDF, 0xE4));
}

TEST(TQROIRGB, BitmapRoundTripKeepsFormatAndFourthByte)
{
    TBitmap bitmap;
    bitmap.SetSize(3, 2);
    bitmap.SetPixelFormat(pf32bit);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
        {
            uint8_t* p = bitmap.ScanLine(y) + 4 * x;
            p[0] = static_cast<uint8_t>(10 + x); // blue
            p[1] = 100;
            p[2] = 200;
            p[3] = 7;
        }
    // The trip through 24 bits has no room for the fourth byte, so the 7 written above does not
    // come through it, while blue, green and red do.
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetPixelFormat(pf32bit);
    TQROIRGB region;
    // Channels 1, 2 and 3 take red, green and blue as the grey value; 7 takes their mean, cut to
    // an integer: 311 / 3 = 103. Pixel (1, 0) is read, where blue is 11.
    for (const auto& [channel, grey] :
         std::vector<std::pair<int, int>>{{1, 200}, {2, 100}, {3, 11}, {7, (211 + 100 + 0) / 3}})
    {
        region.FromBitmap(&bitmap, channel);
        EXPECT_EQ(region.Values[1][0], grey) << "channel " << channel;
    }
    EXPECT_EQ(region.CountPixels(false), 6);
    EXPECT_EQ(BlueOf(region.Colours[2][1]), 12u);
    EXPECT_EQ(bitmap.PixelFormat(), pf32bit);

    TBitmap target;
    target.SetSize(2, 2);
    target.SetPixelFormat(pf24bit);
    region.X0 = 1;
    region.Y0 = 1;
    region.Colours[0][0] = PackRGB(1, 2, 3);
    region.DrawTo(&target, 1, 1);
    EXPECT_EQ(target.PixelFormat(), pf24bit) << "format restored";
    const uint8_t* p = target.ScanLine(1) + 3;
    EXPECT_EQ(p[0], 3);
    EXPECT_EQ(p[1], 2);
    EXPECT_EQ(p[2], 1);
}

TEST(TQROIRGB, AbortedBitmapImportLeavesZeros)
{
    TBitmap bitmap;
    bitmap.SetSize(60, 2);
    bitmap.SetPixelFormat(pf32bit);
    for (int y = 0; y < 2; ++y)
        std::fill_n(bitmap.ScanLine(y), 60 * 4, uint8_t{0x77});
    TQROIRGB region; // makes QStatus exist
    QStatus->Abort = true;
    region.FromBitmap(&bitmap, 0);
    // The flag is global, so it is lowered before the first assertion: a failing ASSERT leaves the
    // test at once and would make later imports abort as well.
    QStatus->Abort = false;
    // The size is already set when the import stops. The bitmap holds 0x77 throughout, so a zero
    // in the last pixel cannot have been copied from it.
    ASSERT_EQ(region.Width, 60);
    EXPECT_EQ(region.Colours[59][1], 0u);
    EXPECT_EQ(region.Values[59][1], 0);
}

TEST(TQROIRGB, PercentileFiltersPerChannel)
{
    auto region = Colourful(3, 1, [](int x, int) { return PackRGB(1 + 4 * x, 9 - 4 * x, 5); });
    // Red runs 1, 5, 9 and the window around the middle pixel covers all three, so fraction 0
    // gives the minimum, 0.5 the median and 1 the maximum.
    for (const auto& [fraction, red] :
         std::vector<std::pair<double, uint32_t>>{{0.0, 1}, {0.5, 5}, {1.0, 9}})
    {
        TQROIRGB filtered(region.get());
        filtered.FilterPercentileSingleThread(1, fraction, false);
        EXPECT_EQ(RedOf(filtered.Colours[1][0]), red) << fraction;
        EXPECT_EQ(filtered.Values[1][0], region->Values[1][0]);
    }
    // On a full mask the threaded filter and its single-thread twin agree.
    auto noise = Noise(23, 17, 4);
    TQROIRGB threaded(noise.get());
    TQROIRGB single(noise.get());
    threaded.FilterMedian(2, false);
    single.FilterPercentileSingleThread(2, 0.5, false);
    EXPECT_TRUE(threaded.Equals(&single, true));
}

TEST(TQROIRGB, SingleThreadPercentileCountsOnlyMaskOnes)
{
    auto region = Colourful(5, 1, [](int x, int) { return PackRGB(10 * x, 0, 0); });
    SetMaskText(*region, {"#...."});
    // With true, unselected pixels are written as well, if their window holds a mask pixel.
    // Windows go by the mask as it was before the call: if new mask pixels counted, the result at
    // column 1 would pass to column 2 and on to column 3, which has to stay at 30.
    region->FilterPercentileSingleThread(1, 0.5, true);
    EXPECT_EQ(RedOf(region->Colours[1][0]), 0u) << "only the mask pixel at 0 is in its window";
    EXPECT_EQ(region->Mask[1][0], 1) << "written pixels join the mask";
    EXPECT_EQ(RedOf(region->Colours[3][0]), 30u) << "no mask pixel within the radius";
    EXPECT_EQ(region->Mask[3][0], 0);
}

TEST(TQROIRGB, ConstantTimeMedianChangesOnlyColours)
{
    auto region = Noise(20, 15, 2);
    // Half the pixels are unselected, yet the comparison below uses a copy with a full mask.
    // Agreement there means that this median takes its windows without regard to the mask.
    SetMaskText(*region, TMaskRows(15, "#.#.#.#.#.#.#.#.#.#."));
    const TQROIRGB before(region.get());
    region->FilterMedianConstantTime(2);
    EXPECT_EQ(MaskText(*region), MaskText(before));
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 15; ++y)
            ASSERT_EQ(region->Values[x][y], before.Values[x][y]);
    TQROIRGB singleThread(&before);
    singleThread.Fill(1);
    singleThread.FilterPercentileSingleThread(2, 0.5, true);
    int same = 0;
    // Radius 2 keeps the window inside for x from 2 to 17 and y from 2 to 12, which makes 16 * 11
    // pixels. Nearer the edge the two filters may differ and are not compared.
    for (int x = 2; x < 18; ++x)
        for (int y = 2; y < 13; ++y)
            same += region->Colours[x][y] == singleThread.Colours[x][y];
    EXPECT_EQ(same, 16 * 11) << "inside, the windows need no edge replication";
}

// Each channel is read in place from the colours; a region this narrow and tall runs the filter
// in many stripes.
TEST(TQROIRGB, ConstantTimeMedianIsTheGreyMedianOfEachChannel)
{
    constexpr int Width = 40;
    constexpr int Height = 300;
    constexpr int Radius = 4;
    auto region = Noise(Width, Height, 4);
    region->Colours[3][5] |= 0x7F000000u;
    const TQROIRGB before(region.get());
    region->FilterMedianConstantTime(Radius);
    for (const int shift : {16, 8, 0})
    {
        // Its mask stays empty, which does not matter because this filter ignores the mask. The
        // cast keeps the low eight bits after the shift, so the extra top byte at (3, 5) does not
        // reach the red channel.
        TQROIU channel(Width, Height);
        for (int x = 0; x < Width; ++x)
            for (int y = 0; y < Height; ++y)
                channel.Values[x][y] = static_cast<uint8_t>(before.Colours[x][y] >> shift);
        channel.FilterMedianConstantTime(Radius);
        for (int x = 0; x < Width; ++x)
            for (int y = 0; y < Height; ++y)
                ASSERT_EQ((region->Colours[x][y] >> shift) & 255u, channel.Values[x][y])
                    << "shift " << shift << " at " << x << ", " << y;
    }
    EXPECT_EQ(region->Colours[3][5] >> 24, 0u) << "the top byte is cleared";
}

TEST(TQROIRGB, MeanRoundsHalvesUp)
{
    auto region = Colourful(3, 1,
                            [](int x, int) {
                                return PackRGB(x == 0 ? 0 : x == 1 ? 3 : 4, 0, 0);
                            });
    // At the edge the window shrinks and no pixel is repeated: column 0 averages 0 and 3 to 1.5,
    // which rounds to 2, and column 2 averages 3 and 4 to 3.5, which rounds to 4. The middle gives
    // 7 / 3, rounded to 2.
    region->FilterMean(1, false);
    EXPECT_EQ(RedOf(region->Colours[0][0]), 2u);
    EXPECT_EQ(RedOf(region->Colours[1][0]), 2u);
    EXPECT_EQ(RedOf(region->Colours[2][0]), 4u);
    EXPECT_FALSE(region->FilterMean(0, false));
}

TEST(TQROIRGB, BackgroundOfItsOwnMedianIs128)
{
    auto region = Colourful(6, 6, [](int, int) { return PackRGB(30, 60, 90); });
    // In a uniform region the background equals the pixel in every channel, so the difference is 0
    // and lands on the middle value 128.
    region->SubtractBackground(2, false, false);
    EXPECT_EQ(region->Colours[3][3], PackRGB(128, 128, 128));
}

TEST(TQROIRGB, GradientNeedsAPairOfNeighbours)
{
    // One pixel wide: only the vertical pair exists, so the end rows lose their mask bytes.
    auto column = Colourful(1, 5, [](int, int y) { return PackRGB(y * y, 0, 50 - y); });
    column->Gradient(false);
    EXPECT_EQ(MaskText(*column), (TMaskRows{".", "#", "#", "#", "."}));
    // Row 2 compares rows 1 and 3: red 9 - 1 = 8, blue 47 - 49 taken without its sign = 2. The
    // missing horizontal pair adds nothing.
    EXPECT_EQ(column->Colours[0][2], PackRGB(8, 0, 2));
    EXPECT_EQ(column->Values[0][2], 2) << "grey values follow the same rule";
}

TEST(TQROIRGB, NearestResizeClearsTheTopByte)
{
    auto region = Colourful(5, 5, [](int x, int y) { return 0xEE000000u | PackRGB(x, y, 1); });
    region->Resize(3, 3, 1);
    ASSERT_EQ(region->Width, 3);
    // Going from 5 to 3 columns, new pixel 1 takes old pixel 2 and new pixel 2 takes old pixel 4.
    // The expected colours have no top byte, so the 0xEE must be gone.
    EXPECT_EQ(region->Colours[1][1], PackRGB(2, 2, 1));
    EXPECT_EQ(region->Colours[2][2], PackRGB(4, 4, 1));
    EXPECT_EQ(region->Mask[2][2], 1);
}

TEST(TQROIRGB, UnknownInterpolationIsReportedOncePerCall)
{
    // Has to exist before Resize runs, so that the message is recorded here and can be counted.
    TInstalledScriptedMessageBoxes boxes;
    auto region = Noise(5, 5, 6);
    region->Resize(4, 4, 9);
    // Sixteen target pixels share one message, so the mode is not reported pixel by pixel. The
    // region is left with an empty mask.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Text,
              L"Internal error #1526: Undefinded interpolation function in method resize.");
    EXPECT_EQ(region->CountPixels(false), 0);
}

TEST(TQROIRGB, BilinearSampleInterpolatesEachChannel)
{
    auto region = Colourful(
        2, 2, [](int x, int) { return x == 0 ? PackRGB(0, 100, 10) : PackRGB(10, 0, 20); });
    uint32_t colour = 0;
    uint8_t grey = 0;
    uint8_t mask = 0;
    // Halfway between the two columns each channel is the mean of its neighbours: green (100 + 0)
    // / 2 = 50. The grey values 0 and 10 give 5 in the same way.
    ASSERT_TRUE(region->SampleBilinear(0.5, 0.0, colour, grey, mask));
    EXPECT_EQ(colour, PackRGB(5, 50, 15));
    EXPECT_EQ(grey, 5);
    EXPECT_EQ(mask, 1);
}

TEST(TQROIRGB, QuarterTurnsMoveEverything)
{
    auto region = Colourful(4, 2, [](int x, int y) { return PackRGB(x, y, 7); });
    // Marks one corner with the only zero in the mask, so the turn is checked for colours, grey
    // values and mask together. From (3, 1) it goes to (1, 0) at 90 degrees and to (0, 3) at -90.
    region->Mask[3][1] = 0;
    for (const double degrees : {90.0, -90.0})
    {
        TQROIRGB turned(region.get());
        turned.RotateByAngle(degrees, 0);
        ASSERT_EQ(turned.Width, 2);
        ASSERT_EQ(turned.Height, 4);
        // 90: new(y, width - 1 - x) = old(x, y); 270: new(height - 1 - y, x).
        const int nx = degrees > 0 ? 1 : 0;
        const int ny = degrees > 0 ? 0 : 3;
        EXPECT_EQ(turned.Colours[nx][ny], PackRGB(3, 1, 7)) << degrees;
        EXPECT_EQ(turned.Mask[nx][ny], 0) << degrees;
        EXPECT_EQ(turned.Values[nx][ny], 31) << degrees;
    }
    TQROIRGB full(region.get());
    full.RotateByAngle(360, 0);
    EXPECT_TRUE(full.Equals(region.get(), true));
}

TEST(TQROIRGB, BorderRoundTrip)
{
    auto region = Noise(3, 2, 8);
    const TQROIRGB original(region.get());
    // Two pixels on each side turn a width of 3 into 7 and move old pixel (0, 0) to (2, 2).
    // RemoveBorder takes no width, so it has to find out by itself how much to cut off.
    region->AddBorder(2);
    ASSERT_EQ(region->Width, 7);
    EXPECT_EQ(region->Colours[0][0], 0u);
    EXPECT_EQ(region->Colours[2][2], original.Colours[0][0]);
    region->RemoveBorder();
    EXPECT_TRUE(region->Equals(&original, true));
}

TEST(TQROIRGB, ExportOfOnePixel)
{
    TQROIRGB region(1, 1);
    region.Mask[0][0] = 1;
    region.Values[0][0] = 7;
    region.Colours[0][0] = PackRGB(10, 20, 30);
    ScratchFolder folder;
    region.SaveToFile(folder.File("one.txt"));
    // The row holds the position, the mask byte 1, the stored grey value 7, the three channels and
    // their mean (10 + 20 + 30) / 3 = 20. The last figure is computed from the colours and is
    // independent of the 7.
    EXPECT_EQ(ReadWholeFile(folder.File("one.txt")),
              "i\tj\tl\tg\tRrgb\tGrgb\tBrgb\tGREYrgb\n0\t0\t1\t7\t10\t20\t30\t20\n");
}

TEST(TQROIRGB, EqualsIgnoresTheTopByteOnly)
{
    auto a = Noise(3, 3, 9);
    TQROIRGB b(a.get());
    b.Colours[1][1] ^= 0x7F000000u;
    EXPECT_TRUE(a->Equals(&b, false));
    b.Colours[1][1] ^= 1u;
    EXPECT_FALSE(a->Equals(&b, false));
    // The cast gives the null pointer a type, which picks the overload for colour regions.
    EXPECT_FALSE(a->Equals(static_cast<const TQROIRGB*>(nullptr), false));
}

TEST(TQROIRGB, SelectionAtAPointKeepsItsPatch)
{
    auto region = Colourful(
        5, 1, [](int x, int) { return x == 2 ? PackRGB(200, 0, 0) : PackRGB(10, 10, 10); });
    // The first argument is the allowed colour difference, followed by the point. Columns 3 and 4
    // have the same colour as the start but lie behind the red pixel, so they are not reached. A
    // difference of 255 lets the patch cross it.
    const std::unique_ptr<TQROIL> left(region->SelectRegionAtPoint(0, 0, 0));
    EXPECT_EQ(MaskText(*left), (TMaskRows{"##..."}));
    const std::unique_ptr<TQROIL> wide(region->SelectRegionAtPoint(255, 4, 0));
    EXPECT_EQ(MaskText(*wide), (TMaskRows{"#####"}));
    // A point outside gives a region with an empty mask, not null, so callers can use the result
    // without a check.
    const std::unique_ptr<TQROIL> outside(region->SelectRegionAtPoint(0, 5, 0));
    EXPECT_EQ(outside->CountPixels(false), 0);
}

TEST(TQROIRGB, ComponentsAreColourRegionsWithClearedTopBytes)
{
    auto region = Colourful(4, 2, [](int x, int) { return 0xCC000000u | PackRGB(x, 0, 0); });
    SetMaskText(*region, {"#..#", "#..."});
    region->X0 = 10;
    const std::unique_ptr<TQListTemplate<TQROIRGB>> parts(region->SplitColourComponents(1));
    ASSERT_EQ(parts->Count(), 2);
    // Parts are cut down to their own box: the right one starts at column 3, so its origin is 10 +
    // 3 = 13 and its pixel (0, 0) is the old (3, 0).
    EXPECT_EQ(parts->Item(1)->X0, 13);
    EXPECT_EQ(parts->Item(1)->Colours[0][0], PackRGB(3, 0, 0));
    // The grey list comes from the same region but still holds colour regions, as the class name
    // shows.
    const std::unique_ptr<TQListROIU> grey(region->SplitComponents(1));
    ASSERT_EQ(grey->Count(), 2);
    EXPECT_EQ(grey->Item(0)->ClassName(), L"TQROIRGB");
}

TEST(TQROIRGB, ChannelsSplitAndMergeBack)
{
    auto region =
        Colourful(2, 2, [](int x, int y) { return PackRGB(x * 255, y * 255, 0 + x * 255); });
    TQROID* red = nullptr;
    TQROID* green = nullptr;
    TQROID* blue = nullptr;
    region->SplitChannels(&red, &green, &blue);
    // The channels arrive as raw pointers that the caller owns; wrapping them at once frees them
    // even if an assertion ends the test early.
    const std::unique_ptr<TQROID> r(red), g(green), b(blue);
    EXPECT_EQ(r->Values[1][0], 255.0);
    // Wipes the colours, so what is read after the merge can only have come from the three
    // channels.
    region->FillRGB(0, 0, 0, true);
    ASSERT_TRUE(region->MergeChannels(r.get(), g.get(), b.get()));
    EXPECT_EQ(region->Colours[1][1], PackRGB(255, 255, 255));
    const TQROID small(1, 1);
    EXPECT_FALSE(region->MergeChannels(r.get(), &small, b.get()));
}

TEST(TQROIRGB, ChannelStatistics)
{
    auto region = Colourful(2, 1, [](int x, int) { return PackRGB(10 + 10 * x, 4, 0); });
    double m[3] = {};
    double sd[3] = {};
    ASSERT_TRUE(region->GetMeanStdDevRGB(m[0], m[1], m[2], sd[0], sd[1], sd[2], false));
    EXPECT_DOUBLE_EQ(m[0], 15.0);
    // The variance divides by n - 1: 10 and 20 lie 5 away from 15, so 50 / 1 = 50. Dividing by n
    // would give a deviation of 5.
    EXPECT_DOUBLE_EQ(sd[0], std::sqrt(50.0));
    EXPECT_DOUBLE_EQ(sd[1], 0.0);
    region->Mask[1][0] = 0;
    // With one pixel left n - 1 is zero, so the deviation is reported as -1 and the call as false.
    // The means are still written, so false does not make them invalid.
    EXPECT_FALSE(region->GetMeanStdDevRGB(m[0], m[1], m[2], sd[0], sd[1], sd[2], false));
    EXPECT_DOUBLE_EQ(m[0], 10.0);
    EXPECT_EQ(sd[0], -1.0);
}

TEST(TQROIRGB, ProjectionOntoTheChannelAxes)
{
    auto region = Colourful(
        2, 1, [](int x, int) { return x == 0 ? PackRGB(0, 0, 0) : PackRGB(255, 255, 255); });
    // The axes point along red, green and blue with lengths 1, 2 and 3. White gives 200 in all
    // three channels, so the length of an axis does not affect the result.
    ASSERT_TRUE(region->ProjectOntoAxes(1, 0, 0, 0, 2, 0, 0, 0, 3, true));
    EXPECT_EQ(region->Colours[0][0], PackRGB(128, 128, 128));
    EXPECT_EQ(region->Colours[1][0], PackRGB(200, 200, 200));
    // The first axis is zero and has no direction, so the projection is refused.
    EXPECT_FALSE(region->ProjectOntoAxes(0, 0, 0, 0, 1, 0, 0, 0, 1, true));
}
} // namespace
