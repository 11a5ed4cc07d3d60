/*
 * Checks the complex region: grey and double views of its components, the Fourier transform, text
 * exports, and operations on mask and values. Small regions are written out row by row, while
 * Values and Mask are indexed [x][y], so the helpers swap the indices in both directions. The
 * forward transform divides by the number of pixels and the inverse does not, so the comparison
 * with FFTW multiplies by n * n first. Refused input is checked through return values and recorded
 * message boxes.
 */
#include "imaging/QROIC.h"

#include "GreyPicture.h"
#include "MaskText.h"
#include "RegionRows.h"
#include "imaging/QROID.h"
#include "imaging/QROIU.h"
#include "platform/core/Services.h"
#include "tests/testing/ScratchFolder.h"

#include <cmath>
#include <complex>
#include <fftw3.h>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace
{
using TComplex = std::complex<double>;

// A region with a full mask and the values given row by row, top row first.
std::unique_ptr<TQROIC> Complex(const std::vector<std::vector<TComplex>>& rows)
{
    const int height = static_cast<int>(rows.size());
    const int width = static_cast<int>(rows[0].size());
    auto region = std::make_unique<TQROIC>(width, height);
    region->Fill(1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            region->Values[x][y] = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
    return region;
}

// The fixed seed makes a failure repeatable. Fills the values alone; a caller that needs a mask
// sets it.
std::unique_ptr<TQROIC> RandomComplex(int n, uint32_t seed)
{
    auto region = std::make_unique<TQROIC>(n, n);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-100.0, 100.0);
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y)
            region->Values[x][y] = TComplex(value(random), value(random));
    return region;
}

std::vector<std::vector<TComplex>> ComplexRows(const TQROIC& region)
{
    std::vector<std::vector<TComplex>> rows(static_cast<size_t>(region.Height));
    for (int y = 0; y < region.Height; ++y)
        for (int x = 0; x < region.Width; ++x)
            rows[static_cast<size_t>(y)].push_back(region.Values[x][y]);
    return rows;
}

// Takes its loop bounds from a alone, so b must be at least as large. The masks are not looked at.
double LargestDifference(const TQROIC& a, const TQROIC& b)
{
    double largest = 0.0;
    for (int x = 0; x < a.Width; ++x)
        for (int y = 0; y < a.Height; ++y)
            largest = std::max(largest, std::abs(a.Values[x][y] - b.Values[x][y]));
    return largest;
}
} // namespace

TEST(ComplexRegion, GreyViewsScaleTheRangeOntoTheBytes)
{
    // The smallest value maps to 0 and the largest to 255, with fractions cut: 1 in the range 0 to
    // 2 gives 127.5, stored as 127. A range without width cannot be scaled; ones then turn into
    // 128 and zeros stay 0.
    const auto ramp = Complex({{0.0, 1.0, 2.0}});
    EXPECT_EQ(GreyRow(*std::unique_ptr<TQROIU>(ramp->ToTQROIU(2, false))),
              (std::vector<int>{0, 127, 255}));
    const auto ones = Complex({{1.0, 1.0}});
    EXPECT_EQ(GreyRow(*std::unique_ptr<TQROIU>(ones->ToTQROIU(2, false))),
              (std::vector<int>{128, 128}));
    const auto zeros = Complex({{0.0, 0.0}});
    EXPECT_EQ(GreyRow(*std::unique_ptr<TQROIU>(zeros->ToTQROIU(0, false))),
              (std::vector<int>{0, 0}));
    const std::unique_ptr<TQROID> flat(ones->ToTQROID(2));
    EXPECT_EQ(flat->Values[0][0], 0.0); // no division by an empty range

    // Component 0 is the magnitude and 1 the angle, which counts as 0 for the value zero.
    // Component 4 agrees with ln(1 + magnitude), so e - 1 gives 1.
    const auto point =
        Complex({{TComplex(0, 0), TComplex(std::exp(1.0) - 1.0, 0), TComplex(3, 4)}});
    EXPECT_EQ(point->GetComponent(0, 0, 1), 0.0);
    EXPECT_DOUBLE_EQ(point->GetComponent(1, 0, 4), 1.0);
    EXPECT_EQ(point->GetComponent(2, 0, 0), 5.0);
    EXPECT_DOUBLE_EQ(point->GetComponent(2, 0, 1), std::atan2(4.0, 3.0));
}

TEST(ComplexRegion, CentredViewExchangesTheQuadrants)
{
    auto region = std::make_unique<TQROIC>(4, 4);
    region->Fill(1);
    // Each index moves by half the size and wraps: 0 goes to 2, and 3 goes to (3 + 2) mod 4 = 1.
    // The pixel at (3, 3) lies outside the mask but still gets its grey, 5 of 10 giving 127, and
    // takes its mask byte along.
    region->Values[0][0] = 10.0;
    region->Values[3][3] = 5.0;
    region->Mask[3][3] = 0;
    const std::unique_ptr<TQROIU> centred(region->ToTQROIU(0, true));
    EXPECT_EQ(centred->Values[2][2], 255);
    EXPECT_EQ(centred->Values[1][1], 127);
    EXPECT_EQ(centred->Mask[1][1], 0);
}

TEST(ComplexRegion, TransformOfAConstantIsItsZeroFrequency)
{
    auto region = Complex(std::vector<std::vector<TComplex>>(4, std::vector<TComplex>(4, 1.0)));
    ASSERT_TRUE(region->FFT(1));
    std::vector<std::vector<TComplex>> impulse(4, std::vector<TComplex>(4, 0.0));
    // Sixteen ones add up to 16, and the forward scaling by 1/16 leaves 1 at (0, 0).
    impulse[0][0] = 1.0;
    EXPECT_EQ(ComplexRows(*region), impulse);
    ASSERT_TRUE(region->FFT(-1));
    EXPECT_EQ(ComplexRows(*region),
              std::vector<std::vector<TComplex>>(4, std::vector<TComplex>(4, 1.0)));
}

TEST(ComplexRegion, TransformRefusesOtherSizes)
{
    TInstalledScriptedMessageBoxes boxes;
    struct TCase
    {
        int Width, Height;
        int Messages;
    };
    // Equal sides that are no power of two, or are below 2, are refused silently; unequal sides
    // bring a message. The 4x8 case has to stay last, since each round clears the boxes and the
    // text check after the loop reads what the last round left.
    for (const TCase& c : std::vector<TCase>{{6, 6, 0}, {1, 1, 0}, {0, 0, 0}, {4, 8, 1}})
    {
        boxes.Clear();
        TQROIC region(c.Width, c.Height);
        if (c.Width > 0)
            region.Values[0][0] = 3.0;
        EXPECT_FALSE(region.FFT(1)) << c.Width << "x" << c.Height;
        EXPECT_EQ(static_cast<int>(boxes.Shown().size()), c.Messages);
        if (c.Width > 0)
        {
            EXPECT_EQ(region.Values[0][0], 3.0);
        }
    }
    EXPECT_EQ(boxes.Shown()[0].Text, L"Error FFT: Unequal size of x- and y-values");
}

TEST(ComplexRegion, TransformMatchesFftwAndRoundTrips)
{
    for (const int n : {2, 4, 8, 32, 64})
    {
        auto region = RandomComplex(n, static_cast<uint32_t>(n));
        const TQROIC original(region.get());
        // FFTW's row-major arrays hold [y][x]; its forward transform is not scaled.
        std::vector<fftw_complex> data(static_cast<size_t>(n) * n);
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y)
            {
                data[static_cast<size_t>(y) * n + x][0] = region->Values[x][y].real();
                data[static_cast<size_t>(y) * n + x][1] = region->Values[x][y].imag();
            }
        // FFTW_ESTIMATE plans without touching the arrays, so the data may be filled in
        // beforehand; a measuring plan would overwrite it.
        fftw_plan plan =
            fftw_plan_dft_2d(n, n, data.data(), data.data(), FFTW_FORWARD, FFTW_ESTIMATE);
        fftw_execute(plan);
        fftw_destroy_plan(plan);

        ASSERT_TRUE(region->FFT(1));
        double largest = 0.0;
        double scale = 0.0;
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y)
            {
                const fftw_complex& f = data[static_cast<size_t>(y) * n + x];
                const TComplex expected(f[0], f[1]);
                largest =
                    std::max(largest, std::abs(region->Values[x][y] * double(n * n) - expected));
                scale = std::max(scale, std::abs(expected));
            }
        EXPECT_LT(largest, 1e-12 * scale * n) << n;

        ASSERT_TRUE(region->FFT(-1));
        EXPECT_LT(LargestDifference(*region, original), 1e-10) << n;
    }
}

TEST(ComplexRegion, OneDimensionalTransformOfAnImpulse)
{
    double re[8] = {0, 1, 0, 0, 0, 0, 0, 0};
    double im[8] = {};
    // The 3 is the exponent, 2^3 = 8 points, and both arrays are transformed in place. An impulse
    // at index 1 turns into exp(-2 pi i k / 8) / 8, so bin 2 has real part 0 and imaginary part
    // -1/8.
    EXPECT_TRUE(TQROIC::FFT1D(1, 3, re, im));
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_NEAR(re[k], std::cos(-2 * M_PI * k / 8) / 8, 1e-15) << k;
        EXPECT_NEAR(im[k], std::sin(-2 * M_PI * k / 8) / 8, 1e-15) << k;
    }
    int m = 0, power = 0;
    EXPECT_TRUE(TQROIC::PowerOf2(16, m, power));
    EXPECT_EQ(m, 4);
    // A size between powers is refused, yet power is still set, to the next one up: 12 gives 16.
    EXPECT_FALSE(TQROIC::PowerOf2(12, m, power));
    EXPECT_EQ(power, 16);
}

TEST(ComplexRegion, TextExportsWriteSevenOrEightColumns)
{
    ScratchFolder folder;
    TQROIC region(4, 3);
    region.Values[1][2] = TComplex(3, 4);
    region.Mask[1][2] = 1;
    region.SaveToFile(folder.File("values.txt"));
    const std::string text = ReadWholeFile(folder.File("values.txt"));
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), "i\tj\tl\tgMag\tgArg\tgReal\tgImag\n");
    EXPECT_NE(text.find("\n1\t2\t1\t5.000000\t0.927295\t3.000000\t4.000000\n"), std::string::npos);
    // Zero has no angle to write, so that column is left empty, seen as two tabs in a row.
    EXPECT_NE(text.find("\n0\t0\t0\t0.000000\t\t0.000000\t0.000000\n"), std::string::npos);

    region.SaveSpectrumToFile(folder.File("spectrum.txt"));
    const std::string spectrum = ReadWholeFile(folder.File("spectrum.txt"));
    std::vector<std::string> firstColumn;
    size_t line = spectrum.find('\n') + 1;
    // Takes the first field of the four lines after the heading. Columns from the middle on count
    // as negative frequencies: x 2 becomes 2 - 4 = -2 and x 3 becomes -1.
    for (int x = 0; x < 4; ++x, line = spectrum.find('\n', line) + 1)
        firstColumn.push_back(spectrum.substr(line, spectrum.find('\t', line) - line));
    EXPECT_EQ(firstColumn, (std::vector<std::string>{"0", "1", "-2", "-1"}));
    EXPECT_NE(spectrum.find("\n1\t-1\t1.414214\t1\t5.000000\t0.927295\t3.000000\t4.000000\n"),
              std::string::npos);
}

TEST(ComplexRegion, RightAngleTurnsMoveValuesWithTheMask)
{
    auto region = Complex({{1.0, 2.0}, {3.0, 4.0}, {5.0, 6.0}});
    region->Mask[0][0] = 0;
    auto quarter = std::make_unique<TQROIC>(region.get());
    quarter->RotateByAngle(90, 0);
    EXPECT_EQ(ComplexRows(*quarter),
              (std::vector<std::vector<TComplex>>{{2.0, 4.0, 6.0}, {1.0, 3.0, 5.0}}));
    // The turn makes the right column the top row, so the cleared pixel at (0, 0) moves to x 0, y
    // 1 together with its value 1.
    EXPECT_EQ(quarter->Mask[0][1], 0);
    for (const auto& [angle, same] : std::vector<std::pair<double, double>>{{450, 90}, {-90, 270}})
    {
        TQROIC a(region.get());
        TQROIC b(region.get());
        a.RotateByAngle(angle, 1);
        b.RotateByAngle(same, 1);
        EXPECT_EQ(ComplexRows(a), ComplexRows(b)) << angle;
        EXPECT_EQ(MaskText(a), MaskText(b));
    }
}

TEST(ComplexRegion, GeometryCarriesTheValues)
{
    TInstalledScriptedMessageBoxes boxes;
    auto region = Complex({{TComplex(1, -1), TComplex(3, 5)}});
    region->AddBorder(1);
    ASSERT_EQ(region->Width, 4);
    EXPECT_EQ(region->Values[2][1], TComplex(3, 5));
    region->RemoveBorder();
    EXPECT_EQ(ComplexRows(*region),
              (std::vector<std::vector<TComplex>>{{TComplex(1, -1), TComplex(3, 5)}}));

    // The new middle pixel is the mean of its neighbours, part by part: (1 + 3) / 2 = 2 and (-1 +
    // 5) / 2 = 2.
    region->Resize(3, 1, 0);
    EXPECT_EQ(ComplexRows(*region), (std::vector<std::vector<TComplex>>{
                                        {TComplex(1, -1), TComplex(2, 2), TComplex(3, 5)}}));
    EXPECT_TRUE(boxes.Shown().empty());
    // With 7 as the last argument the region still takes the new size, but the value checked is
    // zero. Just the messages with #249 are counted, so others may be shown without failing the
    // test.
    region->Resize(4, 2, 7);
    EXPECT_EQ(region->Width, 4);
    EXPECT_EQ(region->Values[3][1], TComplex(0, 0));
    int complexMessages = 0;
    for (const TShownMessage& shown : boxes.Shown())
        complexMessages += shown.Text.find(L"#249") != String::npos;
    EXPECT_EQ(complexMessages, 1);
}

TEST(ComplexRegion, RowMeanAndTwoRegionRules)
{
    auto row = Complex({{0.0, 0.0, TComplex(0, 3)}});
    EXPECT_FALSE(row->FilterMean(0, true));
    // The window is cut off at the ends, so 3i is averaged over three pixels in the middle and
    // over two at the edge: i and 1.5i.
    EXPECT_TRUE(row->FilterMean(1, true));
    EXPECT_EQ(ComplexRows(*row)[0], (std::vector<TComplex>{0.0, TComplex(0, 1), TComplex(0, 1.5)}));

    auto a = Complex({{1.0, 2.0, 3.0}});
    auto b = Complex({{1.0, 1.0, 1.0}});
    a->Mask[1][0] = 2;
    b->Mask[2][0] = 0;
    // Pixel 0 alone has mask byte 1 in a and is set in b, so 1 - 1 is stored there. The other two
    // leave the mask but keep 2 and 3, which GetMean counts when its flag is true: (0 + 2 + 3) /
    // 3.
    a->SubtractROI(b.get(), false);
    EXPECT_EQ(MaskText(*a), TMaskRows{"#.."});
    EXPECT_EQ(ComplexRows(*a)[0], (std::vector<TComplex>{0.0, 2.0, 3.0}));
    EXPECT_EQ(a->GetMean(false), TComplex(0.0, 0.0));
    TComplex mean;
    EXPECT_TRUE(a->GetMean(mean, true));
    EXPECT_EQ(mean, TComplex(5.0 / 3, 0));
}

TEST(ComplexRegion, ProductsRecoverInfinitiesFromNaNParts)
{
    const double inf = std::numeric_limits<double>::infinity();
    auto a = Complex({{TComplex(inf, inf)}});
    auto b = Complex({{TComplex(0, 1)}});
    // The plain formula gives inf * 0 - inf * 1 and inf * 1 + inf * 0, both NaN. An infinite
    // factor has to leave at least one infinite part instead.
    a->MultiplyROI(b.get(), true);
    EXPECT_TRUE(std::isinf(a->Values[0][0].real()) || std::isinf(a->Values[0][0].imag()));
}

TEST(ComplexRegion, CopiesAndAssignmentsFollowTheSize)
{
    auto small = Complex({{1.0, 2.0}});
    auto large = RandomComplex(8, 3);
    large->Fill(1);
    small->Assign(large.get(), false);
    ASSERT_EQ(small->Width, 8);
    EXPECT_EQ(LargestDifference(*small, *large), 0.0);

    // A 3x3 cut from (6, 6) reaches one column and one row past the 8x8 source; [2][2] would be
    // (8, 8).
    const TQROIC part(large.get(), 6, 6, 3, 3);
    EXPECT_EQ(part.Values[1][1], large->Values[7][7]);
    EXPECT_EQ(part.Values[2][2], TComplex(0, 0)); // off the source

    const auto grey = GreyFromRows({{10, 20}, {30, 40}});
    grey->Mask[1][1] = 0;
    const TQROIC fromGrey(grey.get());
    EXPECT_EQ(fromGrey.Values[1][0], TComplex(20, 0));
    EXPECT_EQ(fromGrey.Mask[1][1], 0);

    const std::unique_ptr<TQROIC> fitted(TQROIC::CreateFitted(grey.get(), 3, 7));
    EXPECT_EQ(ComplexRows(*fitted)[0], (std::vector<TComplex>{10.0, 20.0, 7.0}));
    EXPECT_EQ(fitted->Values[1][1], TComplex(7, 0)); // unmasked source pixel not pasted
    EXPECT_EQ(MaskText(*fitted), (TMaskRows{"###", "###", "###"}));
}

TEST(ComplexRegion, SplitPlacesEachComponentWithItsValues)
{
    auto region = Complex({{1.0, 0.0, TComplex(0, 2)}});
    region->Mask[1][0] = 0;
    region->X0 = 10;
    // Clearing the middle pixel breaks the row into two parts; the second starts at x 2, hence the
    // origin 10 + 2.
    const std::unique_ptr<TQListTemplate<TQROIC>> parts(region->SplitComponents(0));
    ASSERT_EQ(parts->Count(), 2);
    EXPECT_EQ(parts->Item(1)->X0, 12);
    EXPECT_EQ(parts->Item(1)->Values[0][0], TComplex(0, 2));
    EXPECT_EQ(parts->Item(0)->Width, 1);
}
