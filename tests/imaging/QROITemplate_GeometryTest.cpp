/*
 * Checks the operations that change a region's size or orientation: resizing, rotation, borders
 * and distortion correction, where values and mask have to move together. Numbered writes each
 * pixel's coordinates into its value, so a result tells which source pixel it came from. The
 * fixture captures message boxes, which lets a test assert both a reported error and the absence
 * of one.
 */
#include "MaskText.h"
#include "imaging/QROITemplate.h"
#include "platform/core/Services.h"

#include <gtest/gtest.h>

namespace
{
using TByteRegion = TQROITemplate<unsigned char>;

// A full-mask region whose value at (x, y) is 10 * x + y.
std::unique_ptr<TByteRegion> Numbered(int width, int height)
{
    // The values stay unique up to a height of 10 and fit a byte while 10 * x + y is at most 255;
    // the largest region here, 9 x 9, ends at 88.
    auto region = std::make_unique<TByteRegion>(width, height);
    region->Fill(1);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            region->Values[x][y] = static_cast<unsigned char>(10 * x + y);
    return region;
}

class QROITemplateGeometry : public ::testing::Test
{
protected:
    // Being a fixture member, it is in place before each test body and starts with an empty list
    // for each test.
    TInstalledScriptedMessageBoxes boxes;
};

TEST_F(QROITemplateGeometry, NearestResizeTakesTheEndsAndTheMiddle)
{
    auto region = Numbered(5, 5);
    // The last argument picks the interpolation: 1 is nearest, 0 bilinear. Ends map to ends, so
    // the step is (5 - 1) / (3 - 1) = 2 and column 1 reads source column 2.
    region->Resize(3, 3, 1);
    ASSERT_EQ(region->Width, 3);
    EXPECT_EQ(region->Values[0][0], 0);
    EXPECT_EQ(region->Values[1][1], 22);
    EXPECT_EQ(region->Values[2][2], 44);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(QROITemplateGeometry, BilinearResizePutsTheCornerMeanInTheCentre)
{
    TByteRegion region(2, 2);
    region.Values[0][0] = 10;
    region.Values[1][0] = 20;
    region.Values[0][1] = 30;
    region.Values[1][1] = 41;
    region.Mask[1][1] = 1; // one corner in the mask is enough for the centre
    // Outputs step by half a source pixel, so (1, 1) samples at (0.5, 0.5), amid all four corners.
    // (2, 0) falls exactly on source (1, 0) and takes no share of the selected corner, hence its
    // empty mask.
    region.Resize(3, 3, 0);
    EXPECT_EQ(region.Values[1][1], 25); // trunc(101 / 4)
    EXPECT_EQ(MaskText(region), (TMaskRows{"...", ".##", ".##"}));
}

TEST_F(QROITemplateGeometry, FactorsRoundAndSidesOfOneAreSafe)
{
    auto region = Numbered(5, 5);
    // 5 * 0.5 = 2.5 rounds up to 3.
    region->ResizeByFactor(0.5, 0);
    EXPECT_EQ(region->Width, 3);
    EXPECT_EQ(region->Height, 3);
    region->Resize(1, 4, 0);
    EXPECT_EQ(region->Values[0][3], 4); // a single column takes the first source column
    region->Resize(3, 3, 0);            // bilinear from a one-pixel-wide source
    EXPECT_EQ(region->Values[2][0], 0);
}

TEST_F(QROITemplateGeometry, UnknownInterpolationIsReportedOncePerCall)
{
    auto region = Numbered(4, 4);
    region->Resize(3, 3, 7);
    // One message for nine target pixels: the check must not sit inside the pixel loop.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Text,
              L"Internal error #733: Undefinded interpolation function in method resize.");
    EXPECT_EQ(region->CountPixels(false), 0);
}

TEST_F(QROITemplateGeometry, RightAngleTurnsMoveValuesWithTheMask)
{
    auto region = Numbered(4, 2);
    region->Mask[3][0] = 0;
    region->X0 = 7;
    // Source (3, 0) goes to (2 - 1 - 0, 3) = (1, 3), taking its cleared mask byte along. The
    // origin is not turned.
    region->RotateByAngle(-90, 0); // a quarter turn of 270
    ASSERT_EQ(region->Width, 2);
    ASSERT_EQ(region->Height, 4);
    EXPECT_EQ(region->X0, 7);
    // new(height - 1 - y, x) = old(x, y)
    EXPECT_EQ(region->Values[1][3], 30);
    EXPECT_EQ(region->Mask[1][3], 0);
    EXPECT_EQ(region->Values[0][0], 1);

    auto other = Numbered(4, 2);
    // 450 is reduced to 90, the opposite direction to the turn above.
    other->RotateByAngle(450, 0); // new(y, width - 1 - x) = old(x, y)
    EXPECT_EQ(other->Values[0][3], 0);
    EXPECT_EQ(other->Values[1][0], 31);
    // On the 2 x 4 result the half turn brings the 0 from (0, 3) to (1, 0), and the full turn
    // leaves it there.
    other->RotateByAngle(180, 0);
    EXPECT_EQ(other->Values[1][0], 0);
    other->RotateByAngle(360, 0);
    EXPECT_EQ(other->Values[1][0], 0);
}

TEST_F(QROITemplateGeometry, FreeRotationSamplesOnlySourceValues)
{
    auto region = Numbered(9, 9);
    region->RotateByAngle(45, 1);
    ASSERT_GT(region->Width, 9);
    // Centres meet at half-pixel positions, so the centre comes from one of the middle four.
    const int centre = region->Values[region->Width / 2][region->Height / 2];
    EXPECT_TRUE(centre == 44 || centre == 45 || centre == 54 || centre == 55) << centre;
    EXPECT_EQ(region->Mask[0][0], 0); // corners lie outside the turned square
    for (int x = 0; x < region->Width; ++x)
        for (int y = 0; y < region->Height; ++y)
            if (region->Mask[x][y] != 0)
            {
                // Source rows end at 8, so a last digit of 9 would be a value that no source pixel
                // holds.
                EXPECT_LE(region->Values[x][y] % 10, 8) << x << "," << y;
            }
}

TEST_F(QROITemplateGeometry, BorderRoundTripRestoresValuesAndMask)
{
    auto region = Numbered(3, 2);
    region->Mask[1][1] = 0;
    // The copy must be taken before the border is added. The hole at (1, 1) makes the mask worth
    // comparing.
    const TByteRegion before(region.get());
    // Two pixels on each side give 3 + 4 = 7 columns and move (2, 1) to (4, 3).
    region->AddBorder(2);
    EXPECT_EQ(region->Width, 7);
    EXPECT_EQ(region->Values[2][2], 0);
    EXPECT_EQ(region->Values[4][3], 21);
    region->AddBorder(5); // already bordered
    EXPECT_EQ(region->Width, 7);
    region->RemoveBorder();
    ASSERT_TRUE(region->Equals(&before));
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y)
            EXPECT_EQ(region->Values[x][y], before.Values[x][y]);
}

TEST_F(QROITemplateGeometry, DistortionCorrectionKeepsMatricesInStep)
{
    auto region = Numbered(6, 6);
    region->CorrectDistortion(0.0, 1, false);
    // A width of 0 would make the index below -1. The width is read back because the correction
    // may change it; the values need to have followed.
    ASSERT_GT(region->Width, 0);
    EXPECT_EQ(region->Values[region->Width - 1][0], 10 * (region->Width - 1));
}
} // namespace
