/*
 * Checks how a TDIBitmap derives the picture it shows from the one it loaded: brightness, contrast
 * and gamma act through one byte table (LUT), quarter turns go through a turned copy, and
 * LoadScaled shrinks or enlarges while reading. The tests mostly build a picture with numbered
 * pixels, pass it through a BMP file into the bitmap, change settings and read single pixels back.
 * Because the numbers tell pixels apart, a test can see where a pixel went and what the table did
 * to it. The loaded picture must survive adjustments and turns, since later redraws start from it.
 */
#include "imaging/DIBitmap.h"

#include "platform/core/Services.h"
#include "tests/imaging/CaseName.h"
#include "tests/testing/ScratchFolder.h"

#include <gtest/gtest.h>
#include <random>

namespace
{
// A 24-bit picture whose pixel (x, y) has the value x + 16 y in its blue byte, so every
// pixel can be told from the others.
std::unique_ptr<TBitmap> NumberedBitmap(int width, int height)
{
    auto picture = std::make_unique<TBitmap>();
    picture->SetSize(width, height);
    // The number is cut to a byte, so pixels are unique only up to 16 x 16. The 400 x 200 pictures
    // below repeat numbers and serve for size checks alone.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture->SetPixelColor(x, y, RGB(0, 0, static_cast<uint8_t>(x + 16 * y)));
    return picture;
}

// A colour value holds red in the lowest byte and blue in bits 16 to 23, so the shift leaves just
// the pixel's number.
int Number(const TBitmap& bitmap, int x, int y)
{
    return static_cast<int>(bitmap.PixelColor(x, y) >> 16);
}

// A DIBitmap loaded with the picture through a BMP file.
void Load(TDIBitmap& bitmap, const TBitmap& picture)
{
    ScratchFolder folder;
    picture.SaveToFile(folder.File("picture.bmp"));
    bitmap.LoadFromFile(folder.File("picture.bmp"));
}

struct TTableCase
{
    const char* Name;
    int Brightness;
    double Contrast;
    double Gamma;
    std::vector<std::pair<int, int>> Bytes; // in, out
};

class DIBitmapTables : public testing::TestWithParam<TTableCase>
{
};

// No picture is loaded: the table has to be built for an empty bitmap too.
TEST_P(DIBitmapTables, OneTableAdjustsEveryByte)
{
    const TTableCase& c = GetParam();
    TDIBitmap bitmap;
    bitmap.SetParameters(c.Brightness, c.Contrast, c.Gamma, 0);
    for (const auto& [in, out] : c.Bytes)
        EXPECT_EQ(bitmap.LUT[in], out) << "byte " << in;
}

// Results are limited to 0 to 255. Gamma 2 turns 128 into 255 * (128 / 255)^2 = 64.25, stored as
// 64. "Chained" fixes the order: brightness first lifts 118 to 128, which contrast leaves in
// place; contrast first would end near 118.
INSTANTIATE_TEST_SUITE_P(
    Cases, DIBitmapTables,
    testing::Values(TTableCase{"Identity", 0, 1.0, 1.0, {{0, 0}, {127, 127}, {255, 255}}},
                    TTableCase{"Brighter", 10, 1.0, 1.0, {{250, 255}, {0, 10}}},
                    TTableCase{"Darker", -20, 1.0, 1.0, {{10, 0}, {30, 10}}},
                    TTableCase{"Contrast", 0, 2.0, 1.0, {{64, 0}, {128, 128}, {200, 255}}},
                    TTableCase{"Gamma", 0, 1.0, 2.0, {{128, 64}, {255, 255}, {0, 0}}},
                    TTableCase{"Chained", 10, 2.0, 1.0, {{54, 0}, {118, 128}}}),
    TCaseName());

TEST(DIBitmap, GammaOfZeroOrBelowAndEqualValuesChangeNothing)
{
    TDIBitmap bitmap;
    bitmap.SetGamma(2.0);
    const auto before = bitmap.LUT;
    bitmap.SetGamma(0.0);
    bitmap.SetGamma(-1.0);
    // Brightness and contrast equal the current values and the gamma is invalid, so this call must
    // keep the gamma of 2 and its table.
    bitmap.SetParameters(0, 1.0, -3.0, 0);
    EXPECT_DOUBLE_EQ(bitmap.Gamma, 2.0);
    EXPECT_EQ(bitmap.LUT, before);
}

TEST(DIBitmap, TheShownPictureGoesThroughTheTableAndTheLoadedOneStays)
{
    TDIBitmap bitmap;
    Load(bitmap, *NumberedBitmap(4, 3));
    bitmap.SetBrightness(100);
    // Pixel (1, 2) is number 1 + 16 * 2 = 33, and brightness adds 100.
    EXPECT_EQ(Number(bitmap, 1, 2), 133);
    EXPECT_EQ(bitmap.PixelColor(1, 2) & 0xFFFF, 100u + (100u << 8)); // every byte
    EXPECT_EQ(Number(*bitmap.Loaded, 1, 2), 33);
    // The caller owns the copy; it carries the loaded values, without the brightness.
    const std::unique_ptr<TBitmap> copy(bitmap.CopyLoaded());
    EXPECT_EQ(Number(*copy, 3, 2), 35);
    // The redraw starts from the loaded picture, not the shown one, so going back to 0 restores 33
    // exactly.
    bitmap.SetBrightness(0);
    EXPECT_EQ(Number(bitmap, 1, 2), 33);
}

// Rotation is the angle the bitmap should store after being asked for Angle; Width and Height are
// the size it should then show.
struct TBitmapTurnCase
{
    const char* Name;
    int Angle;
    int Rotation;
    int Width, Height;
    // where the old pixels (0, 0) and (2, 1) of a 3 x 2 picture go
    TPoint Origin, Corner;
};

class DIBitmapTurns : public testing::TestWithParam<TBitmapTurnCase>
{
};

TEST_P(DIBitmapTurns, TurnsByQuarterTurns)
{
    const TBitmapTurnCase& c = GetParam();
    for (const bool adjusted : {false, true})
    {
        SCOPED_TRACE(adjusted ? "with a table" : "defaults");
        TDIBitmap bitmap;
        Load(bitmap, *NumberedBitmap(3, 2));
        if (adjusted)
            bitmap.SetContrast(1.5); // the redraw must take the turned size first
        bitmap.SetRotation(c.Angle);
        EXPECT_EQ(bitmap.Rotation, c.Rotation);
        ASSERT_EQ(bitmap.Width(), c.Width);
        ASSERT_EQ(bitmap.Height(), c.Height);
        EXPECT_EQ(bitmap.Turned->Width(), c.Width);
        // The two tracked pixels have the numbers 0 and 2 + 16 * 1 = 18. Looking them up in the
        // bitmap's own table makes the check hold with and without contrast.
        EXPECT_EQ(Number(bitmap, c.Origin.x, c.Origin.y), bitmap.LUT[0]);
        EXPECT_EQ(Number(bitmap, c.Corner.x, c.Corner.y), bitmap.LUT[18]);
        EXPECT_EQ(bitmap.Loaded->Width(), 3);
    }
}

// Positive angles turn counter-clockwise: at 90 the top left pixel goes to the bottom left. Angles
// are brought into one full turn, so 450 is stored as 90 and -90 as 270; 45 is no quarter turn and
// is stored as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, DIBitmapTurns,
    testing::Values(TBitmapTurnCase{"Quarter", 90, 90, 2, 3, {0, 2}, {1, 0}},
                    TBitmapTurnCase{"QuarterAndAFullTurn", 450, 90, 2, 3, {0, 2}, {1, 0}},
                    TBitmapTurnCase{"Back", 270, 270, 2, 3, {1, 0}, {0, 2}},
                    TBitmapTurnCase{"NegativeQuarter", -90, 270, 2, 3, {1, 0}, {0, 2}},
                    TBitmapTurnCase{"Half", 180, 180, 3, 2, {2, 1}, {0, 0}},
                    TBitmapTurnCase{"NegativeHalf", -180, 180, 3, 2, {2, 1}, {0, 0}},
                    TBitmapTurnCase{"NotAQuarter", 45, 0, 3, 2, {0, 0}, {2, 1}}),
    TCaseName());

TEST(DIBitmap, TurningBackShowsTheLoadedPictureAgain)
{
    TDIBitmap bitmap;
    Load(bitmap, *NumberedBitmap(3, 2));
    bitmap.SetParameters(0, 1.0, 1.0, 90);
    bitmap.SetParameters(0, 1.0, 1.0, 0);
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(Number(bitmap, 2, 1), 18);
}

TEST(DIBitmap, PicturesBelowEightBitsAreTakenAsTwentyFourBits)
{
    TBitmap mono;
    mono.SetPixelFormat(pf1bit);
    mono.SetSize(5, 2);
    mono.SetPixelColor(4, 1, clBlack);
    TDIBitmap bitmap;
    Load(bitmap, mono);
    EXPECT_EQ(bitmap.Loaded->PixelFormat(), pf24bit);
    bitmap.SetParameters(0, 1.0, 1.0, 90);
    // A quarter turn moves (x, y) to (y, width - 1 - x), so the black pixel (4, 1) of the 5 wide
    // picture lands on (1, 0).
    EXPECT_EQ(bitmap.PixelColor(1, 0), clBlack);
    EXPECT_EQ(bitmap.PixelColor(0, 0), clWhite);
}

// A box side of 0 leaves that side free, to follow from the picture's proportions; with both 0 the
// size is kept.
struct TScaledCase
{
    const char* Name;
    int BoxWidth, BoxHeight;
    int Width, Height;
};

class DIBitmapScaled : public testing::TestWithParam<TScaledCase>
{
};

// The smaller of the two scales wins, so the picture fits both ways: 400 x 200 in a 1000 x 100 box
// is scaled by 0.5, not 2.5. The loaded picture is the scaled one as well; the full size is not
// kept.
TEST_P(DIBitmapScaled, FitsThePictureIntoTheBox)
{
    const TScaledCase& c = GetParam();
    ScratchFolder folder;
    NumberedBitmap(400, 200)->SaveToFile(folder.File("wide.bmp"));
    TDIBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadScaled(folder.File("wide.bmp"), c.BoxWidth, c.BoxHeight));
    EXPECT_EQ(bitmap.Width(), c.Width);
    EXPECT_EQ(bitmap.Height(), c.Height);
    EXPECT_EQ(bitmap.Loaded->Width(), c.Width);
    EXPECT_EQ(bitmap.PixelFormat(), pf32bit);
}

INSTANTIATE_TEST_SUITE_P(Cases, DIBitmapScaled,
                         testing::Values(TScaledCase{"Box", 100, 100, 100, 50},
                                         TScaledCase{"WidthOnly", 100, 0, 100, 50},
                                         TScaledCase{"HeightOnly", 0, 100, 200, 100},
                                         TScaledCase{"Kept", 0, 0, 400, 200},
                                         TScaledCase{"TallBox", 1000, 100, 200, 100}),
                         TCaseName());

TEST(DIBitmap, ScalingTakesTheNearestPixelAndDropsEliminatedLines)
{
    ScratchFolder folder;
    // The fixed seed gives the same noise in each run, so a failing pixel can be reproduced.
    std::mt19937 random(7);
    TBitmap source;
    source.SetSize(37, 23);
    for (int y = 0; y < source.Height(); ++y)
        for (int x = 0; x < source.Width(); ++x)
            source.SetPixelColor(x, y, random() & 0xFFFFFF);
    source.SaveToFile(folder.File("noise.bmp"));
    // Covers shrinking by width, enlarging and shrinking by height. The source column is x * 37 /
    // width in whole numbers: at width 10, column 9 comes from 333 / 10 = 33.
    for (const auto& [w, h] : {std::pair{10, 0}, std::pair{100, 0}, std::pair{0, 7}})
    {
        TDIBitmap bitmap;
        ASSERT_TRUE(bitmap.LoadScaled(folder.File("noise.bmp"), w, h));
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x)
                ASSERT_EQ(bitmap.PixelColor(x, y),
                          source.PixelColor(x * 37 / bitmap.Width(), y * 23 / bitmap.Height()))
                    << x << "," << y << " of " << bitmap.Width() << " x " << bitmap.Height();
    }
}

TEST(DIBitmap, ASizeThatCannotBeComputedIsReported)
{
    ScratchFolder folder;
    NumberedBitmap(400, 200)->SaveToFile(folder.File("wide.bmp"));
    TInstalledScriptedMessageBoxes boxes;
    TDIBitmap bitmap;
    Load(bitmap, *NumberedBitmap(3, 2));
    EXPECT_FALSE(bitmap.LoadScaled(folder.File("wide.bmp"), -5, 10));
    EXPECT_EQ(bitmap.Width(), 3); // untouched
    EXPECT_EQ(bitmap.Loaded->Width(), 3);
    // A side that shrinks to 0 is reported as well, but unlike the negative box it returns true
    // and leaves the bitmap empty.
    EXPECT_TRUE(bitmap.LoadScaled(folder.File("wide.bmp"), 1, 0)); // height 200 / 400 is 0
    EXPECT_TRUE(bitmap.Empty());
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].Text, L"Internal error in DIBitmap, Scaling Bitmap");
}
} // namespace
