// Colour space conversions: reference values, edge rules and the region conversions.

#include "imaging/ColourSpaces.h"

#include "imaging/QROIRGB.h"
#include "platform/core/Services.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// Hue runs over 0 to 255 for the full circle, so green at 120 degrees is 85 and blue at 240
// degrees is 170. Black has no hue and reports -1, whereas grey reports hue 0 with saturation 0.
TEST(ColourSpaces, HSVReferenceValues)
{
    struct TCase
    {
        uint8_t R, G, B;
        double H, S, V;
    };
    for (const TCase& c : std::vector<TCase>{{0, 0, 0, -1, 0, 0},
                                             {128, 128, 128, 0, 0, 128},
                                             {255, 0, 0, 0, 255, 255},
                                             {0, 0, 255, 170, 255, 255},
                                             {0, 255, 0, 85, 255, 255}})
    {
        double h = 0, s = 0, v = 0;
        RGBToHSV(c.R, c.G, c.B, h, s, v);
        EXPECT_NEAR(h, c.H, 1e-9) << int(c.R) << "," << int(c.G) << "," << int(c.B);
        EXPECT_NEAR(s, c.S, 1e-9);
        EXPECT_NEAR(v, c.V, 1e-9);
    }
    double r = 0, g = 0, b = 0;
    HSVToRGB(255, 255, 200, r, g, b);
    EXPECT_NEAR(r, 200, 1e-9) << "hue 255 is hue 0";
    EXPECT_NEAR(g, 0, 1e-9);
    HSVToRGB(170, 255, 255, r, g, b);
    EXPECT_NEAR(b, 255, 1e-9);
    EXPECT_NEAR(r, 0, 1e-9);
}

// The scripted boxes record the message instead of showing it. A hue of 300 lies past the end of
// the scale, so all three outputs are overwritten with V, here 90.
TEST(ColourSpaces, HueOutsideTheSectorsIsReportedAndGivesGrey)
{
    TInstalledScriptedMessageBoxes boxes;
    double r = 1, g = 2, b = 3;
    HSVToRGB(300, 100, 90, r, g, b);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Text, L"Internal error #2105: No valid integer of H-value (HSV)");
    EXPECT_EQ(r, 90);
    EXPECT_EQ(g, 90);
    EXPECT_EQ(b, 90);
}

TEST(ColourSpaces, LabOfTheWhites)
{
    double L = 0, a = 0, b = 0;
    XYZToLab(95.047, 100.0, 108.883, L, a, b, 1, false);
    EXPECT_NEAR(L, 100.0, 1e-9);
    EXPECT_NEAR(a, 0.0, 1e-9);
    EXPECT_NEAR(b, 0.0, 1e-9);
    XYZToLab(95.047, 100.0, 108.883, L, a, b, 0, false);
    EXPECT_GT(std::fabs(a) + std::fabs(b), 1.0) << "against D50 the D65 white is coloured";
    // 0.5 of 100 is 0.005, below the 0.008856 threshold, so the linear branch applies instead of
    // the cube root: 116 * 0.176866 - 16 gives L of about 4.52.
    XYZToLab(0.5, 0.5, 0.5, L, a, b, 1, false);
    EXPECT_NEAR(L, 116.0 * (7.787 * 0.005 + 0.13793103448275862) - 16.0, 1e-12);
    ASSERT_TRUE(RGBToLab(255, 255, 255, L, a, b, 0, 1, false));
    EXPECT_NEAR(L, 100.0, 1e-3);
    EXPECT_NEAR(a, 0.0, 1e-2);
    double X = 0, Y = 0, Z = 0;
    // The inverse takes no white point argument: L 100 with a = b = 0 gives back the D65 white
    // used above.
    LabToXYZ(100, 0, 0, X, Y, Z);
    EXPECT_NEAR(X, 95.047, 1e-9);
    EXPECT_NEAR(Z, 108.883, 1e-9);
    EXPECT_FALSE(RGBToLab(1, 2, 3, L, a, b, 1, 1, false));
}

TEST(ColourSpaces, LinearisationXYZAndLuv)
{
    EXPECT_EQ(LinearizeSRGB(0), 0.0);
    EXPECT_NEAR(LinearizeSRGB(255), 100.0, 1e-12);
    double X = -1, Y = -1, Z = -1;
    // A colour space number that is not defined returns false and leaves the outputs alone, hence
    // the -1 start values.
    EXPECT_FALSE(RGBToXYZ(9, 9, 9, X, Y, Z, 2, false));
    EXPECT_EQ(X, -1.0);
    ASSERT_TRUE(RGBToXYZ(255, 255, 255, X, Y, Z, 0, false));
    EXPECT_NEAR(Y, 100.0, 1e-4);
    double R = 0, G = 0, B = 0;
    XYZToRGB(X, Y, Z, R, G, B);
    EXPECT_NEAR(R, 255.0, 0.2);
    double L = 0, u = 0, v = 0;
    RGBToLuv(255, 255, 255, L, u, v);
    EXPECT_NEAR(L, 100.0, 1e-4);
    EXPECT_NEAR(u, 0.0, 0.05);
    LuvToXYZ(L, u, v, X, Y, Z);
    EXPECT_NEAR(Y, 100.0, 1e-4);
    // With L = 0 the inverse formula would divide by zero, so black must be handled apart,
    // whatever u and v hold.
    LuvToXYZ(0.0, 5.0, 5.0, X, Y, Z);
    EXPECT_EQ(X, 0.0);
    EXPECT_EQ(Y, 0.0);
    EXPECT_EQ(Z, 0.0);
    // The threshold itself belongs to the linear branch. The cube root form differs there by about
    // 3e-5, far more than the tolerance allows.
    EXPECT_NEAR(LightnessFromY(0.008856), 903.3 * 0.008856, 1e-12);
    double Xn = 7, Yn = 7, Zn = 7;
    // White point 3 is not defined and keeps the caller's values; 0 is D50, given on a scale where
    // Y is 1, not 100.
    GetWhitePoint(Xn, Yn, Zn, 3);
    EXPECT_EQ(Xn, 7.0);
    GetWhitePoint(Xn, Yn, Zn, 0);
    EXPECT_EQ(Zn, 0.82521);
}

// The region converts in place: H, S and V replace R, G and B in the same packed pixel. Unlike
// RGBToHSV, black gets hue 0 here, since a byte cannot hold -1.
TEST(ColourSpaces, FixedPointHSVOfTheRegion)
{
    TQROIRGB region(4, 1);
    region.Colours[0][0] = PackRGB(255, 0, 0);
    region.Colours[1][0] = 0;
    region.Colours[2][0] = PackRGB(90, 90, 90);
    region.Colours[3][0] = PackRGB(0, 0, 255);
    region.RGBToHSVFixed();
    EXPECT_EQ(region.Colours[0][0], PackRGB(0, 255, 255));
    EXPECT_EQ(region.Colours[1][0], 0u);
    EXPECT_EQ(region.Colours[2][0], PackRGB(0, 0, 90));
    EXPECT_EQ(region.Colours[3][0], PackRGB(170, 255, 255));
    region.HSVFixedToRGB();
    EXPECT_EQ(region.Colours[0][0], PackRGB(255, 0, 0));
    EXPECT_EQ(region.Colours[2][0], PackRGB(90, 90, 90));
    EXPECT_EQ(region.Colours[3][0], PackRGB(0, 4, 255)) << "the 8-bit hue of blue is 170.67";
    // With saturation 0 the hue of 77 must be ignored and V alone gives the grey.
    region.Colours[1][0] = PackRGB(77, 0, 33);
    region.HSVFixedToRGB();
    EXPECT_EQ(region.Colours[1][0], PackRGB(33, 33, 33));
}

// Modes without a conversion leave the pixel as it is. Results are cut off, not rounded: white
// gives 254 because its L comes out just under 100, and red's X gives 41.25 / 95.047 * 255 =
// 110.67, stored as 110.
TEST(ColourSpaces, RegionModes)
{
    TQROIRGB region(1, 1);
    for (const int mode : {4, 6, 9, -1})
    {
        region.Colours[0][0] = PackRGB(10, 20, 30);
        region.ConvertColourSpace(mode, 0, 1);
        EXPECT_EQ(region.Colours[0][0], PackRGB(10, 20, 30)) << "mode " << mode;
    }
    region.Colours[0][0] = PackRGB(255, 255, 255);
    region.ConvertColourSpace(1, 0, 1);
    EXPECT_EQ(region.Colours[0][0], PackRGB(254, 127, 127)) << "L 100 * 2.55, a = b = 0 -> 127.5";
    region.Colours[0][0] = PackRGB(255, 0, 0);
    region.ConvertColourSpace(3, 1, 1);
    EXPECT_EQ(region.Colours[0][0], PackRGB(255, 0, 0)) << "undefined space: unchanged";
    region.ConvertColourSpace(3, 0, 1);
    EXPECT_EQ(region.Colours[0][0], PackRGB(110, 54, 4)) << "X 41.25, Y 21.27, Z 1.93 scaled";
}
// The region's fast L*a*b* path against RGBToLab packed by the region's rule, over a grid of
// colours, every grey, the primaries' ramps, and the colours whose a or b lies so close to a
// step that the fast form alone would miss it by one.
TEST(ColourSpaces, RegionLabEqualsTheSingleColourConversion)
{
    std::vector<uint32_t> colours;
    for (uint32_t r = 0; r < 256; r += 5)
        for (uint32_t g = 0; g < 256; g += 3)
            for (uint32_t b = 0; b < 256; b += 7)
                colours.push_back(PackRGB(r, g, b));
    // The last entry sets the top byte, which is not part of the colour. The expected value is
    // packed from three channels only, so that byte must not influence the result.
    for (uint32_t v = 0; v < 256; ++v)
        for (const uint32_t c : {PackRGB(v, v, v), PackRGB(v, 0, 0), PackRGB(0, v, 0),
                                 PackRGB(0, 0, v), PackRGB(v, 255, 255), 0xFF000000u | v})
            colours.push_back(c);
    for (const uint32_t c :
         {0x53ca05u, 0xe2ec08u, 0x2f9a43u, 0x839b7bu, 0x8759ccu, 0xb9ffb7u, 0xbe24b5u})
        colours.push_back(c);
    // The region's packing rule: limit to 0 to 255, then drop the fraction. Negative values become
    // 0 before the cast, because converting a negative double to an unsigned type is undefined.
    auto channel = [](double value)
    { return value > 0.0 ? static_cast<uint32_t>(std::min(value, 255.0)) : 0u; };
    for (const int whitePoint : {0, 1})
    {
        // One column per colour in a single row, so that index i finds both the input colour and
        // its converted pixel.
        TQROIRGB region(static_cast<int>(colours.size()), 1);
        for (size_t i = 0; i < colours.size(); ++i)
            region.Colours[i][0] = colours[i];
        region.ConvertColourSpace(1, 0, whitePoint);
        int wrong = 0;
        // Stops after five mismatches per white point; a systematic error would otherwise flood
        // the log with many thousands of lines.
        for (size_t i = 0; i < colours.size() && wrong < 5; ++i)
        {
            const uint32_t c = colours[i];
            double L = 0, a = 0, b = 0;
            // The final true asks for values already scaled to the byte range, so they can be
            // packed directly.
            ASSERT_TRUE(RGBToLab(static_cast<uint8_t>(RedOf(c)), static_cast<uint8_t>(GreenOf(c)),
                                 static_cast<uint8_t>(BlueOf(c)), L, a, b, 0, whitePoint, true));
            const uint32_t expected = PackRGB(channel(L), channel(a), channel(b));
            if (region.Colours[i][0] != expected)
            {
                ++wrong;
                ADD_FAILURE() << std::hex << "colour 0x" << c << " white " << whitePoint << ": 0x"
                              << region.Colours[i][0] << " instead of 0x" << expected;
            }
        }
    }
}
} // namespace
