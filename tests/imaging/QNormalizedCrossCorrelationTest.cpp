/*
 * These tests check normalised cross-correlation of a grey template against a grey picture, mostly
 * through Match, which returns a region with coefficients in Values and the scored positions
 * marked in Mask. Both are indexed by the template's centre, column first. Expected scores come
 * from evaluating the correlation formula directly or from inputs with a known answer. The later
 * tests call SetImage, SetTemplate and Search separately to pin down what a refused template
 * leaves behind.
 */
#include "imaging/QNormalizedCrossCorrelation.h"

#include "GreyPicture.h"
#include "imaging/QROID.h"
#include "imaging/QROIU.h"
#include "platform/core/Exceptions.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace
{
// The coefficient at (x, y) by the textbook formula over the window centred there.
double DirectCoefficient(const TQROIU& picture, const TQROIU& templ, int x, int y)
{
    // Integer halving puts the centre of an odd-sized window exactly at (x, y): a width of 7
    // starts 3 columns to the left. Nothing is clipped, so the whole window must lie inside the
    // picture.
    const int x0 = x - templ.Width / 2;
    const int y0 = y - templ.Height / 2;
    const double n = static_cast<double>(templ.Width) * templ.Height;
    double st = 0, sv = 0;
    for (int i = 0; i < templ.Width; ++i)
        for (int j = 0; j < templ.Height; ++j)
        {
            st += templ.Values[i][j];
            sv += picture.Values[x0 + i][y0 + j];
        }
    double cross = 0, tt = 0, vv = 0;
    for (int i = 0; i < templ.Width; ++i)
        for (int j = 0; j < templ.Height; ++j)
        {
            const double t = templ.Values[i][j] - st / n;
            const double v = picture.Values[x0 + i][y0 + j] - sv / n;
            cross += t * v;
            tt += t * t;
            vv += v * v;
        }
    // A flat window or template makes this product zero, so both need some variation.
    return cross / std::sqrt(tt * vv);
}

std::unique_ptr<TQROIU> Cut(const TQROIU& picture, int x, int y, int w, int h)
{
    auto part = std::make_unique<TQROIU>(static_cast<const TQROIL*>(&picture), x, y, w, h);
    return part;
}
} // namespace

TEST(NormalizedCrossCorrelation, CutTemplateScoresOneAndItsNegationMinusOne)
{
    auto picture = RandomGrey(40, 30, 11);
    // The non-zero origin must pass to the result while indices stay local: the 7 by 5 cut at (10,
    // 8) is centred at (10 + 3, 8 + 2) = (13, 10).
    picture->X0 = 7;
    picture->Y0 = -3;
    auto templ = Cut(*picture, 10, 8, 7, 5);
    TQNormalizedCrossCorrelation ncc;
    const std::unique_ptr<TQROID> result(ncc.Match(picture.get(), templ.get()));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->X0, 7);
    EXPECT_EQ(result->Y0, -3);
    EXPECT_NEAR(result->Values[13][10], 1.0, 1e-12);
    EXPECT_EQ(result->Mask[13][10], 1);

    // Subtracting from 255 flips the sign of each deviation from the mean but keeps its size, so
    // the score goes from 1 to -1. The template object is changed in place, so the second Match
    // must take its statistics anew.
    for (int x = 0; x < templ->Width; ++x)
        for (int y = 0; y < templ->Height; ++y)
            templ->Values[x][y] = static_cast<unsigned char>(255 - templ->Values[x][y]);
    const std::unique_ptr<TQROID> negated(ncc.Match(picture.get(), templ.get()));
    EXPECT_NEAR(negated->Values[13][10], -1.0, 1e-12);
}

TEST(NormalizedCrossCorrelation, EveryCoefficientEqualsTheDirectFormula)
{
    // 61 rows give 55 window rows: blocks of 32 and 8 and single rows of the vector path.
    const auto picture = RandomGrey(37, 61, 12);
    const auto templ = RandomGrey(9, 7, 13);
    TQNormalizedCrossCorrelation ncc;
    const std::unique_ptr<TQROID> result(ncc.Match(picture.get(), templ.get()));
    int written = 0;
    for (int x = 0; x < 37; ++x)
        for (int y = 0; y < 61; ++y)
        {
            // Half of 9 is 4 and half of 7 is 3, so valid centres are columns 4 to 32 and rows 3
            // to 57.
            const bool inside = x >= 4 && x < 33 && y >= 3 && y < 58;
            ASSERT_EQ(result->Mask[x][y], inside ? 1 : 0) << x << "," << y;
            if (!inside)
                continue;
            ++written;
            const double expected = DirectCoefficient(*picture, *templ, x, y);
            // The absolute part of the tolerance covers coefficients close to zero, where the
            // relative part vanishes.
            EXPECT_NEAR(result->Values[x][y], expected, 1e-12 * std::fabs(expected) + 1e-15);
        }
    EXPECT_EQ(written, 29 * 55);
}

TEST(NormalizedCrossCorrelation, SizesThatLeaveFewOrNoPositions)
{
    TQNormalizedCrossCorrelation ncc;
    const auto picture = RandomGrey(3, 3, 1);
    const auto same = RandomGrey(3, 3, 2);
    const std::unique_ptr<TQROID> one(ncc.Match(picture.get(), same.get()));
    EXPECT_EQ(one->CountPixels(false), 1);
    EXPECT_EQ(one->Mask[1][1], 1);

    // A template wider than the picture still gives a result object, but with no position marked.
    const auto larger = RandomGrey(5, 3, 3);
    const std::unique_ptr<TQROID> none(ncc.Match(picture.get(), larger.get()));
    EXPECT_EQ(none->CountPixels(false), 0);

    // A constant template has zero variance, so the coefficient is undefined and no position may
    // be marked.
    TQROIU flat(3, 3);
    flat.FillValue(9, true);
    const auto big = RandomGrey(10, 10, 4);
    const std::unique_ptr<TQROID> flatResult(ncc.Match(big.get(), &flat));
    EXPECT_EQ(flatResult->CountPixels(false), 0);
}

TEST(NormalizedCrossCorrelation, EvenTemplateIsRefusedAndForgotten)
{
    TQNormalizedCrossCorrelation ncc;
    EXPECT_EQ(ncc.Search(), nullptr); // no picture yet
    const auto picture = RandomGrey(20, 20, 5);
    const auto good = RandomGrey(5, 5, 6);
    const auto even = RandomGrey(4, 5, 7);
    ncc.SetImage(picture.get());
    // A valid template goes in first, so the null from Search after the refusal shows that it was
    // dropped too.
    ncc.SetTemplate(good.get());
    try
    {
        ncc.SetTemplate(even.get());
        FAIL() << "an even width was accepted";
    }
    catch (const Exception& e)
    {
        EXPECT_EQ(e.Message(), L"Error #104 TQNormalizedCrossCorrelation: Template must have odd "
                               L"width and odd height");
    }
    EXPECT_EQ(ncc.Search(), nullptr);
    EXPECT_THROW(ncc.Match(picture.get(), even.get()), Exception);
}

TEST(NormalizedCrossCorrelation, NullTemplateIsRefusedAndForgotten)
{
    TQNormalizedCrossCorrelation ncc;
    const auto picture = RandomGrey(20, 20, 5);
    const auto good = RandomGrey(5, 5, 6);
    ncc.SetImage(picture.get());
    ASSERT_TRUE(ncc.SetTemplate(good.get()));
    EXPECT_FALSE(ncc.SetTemplate(nullptr));
    EXPECT_FALSE(ncc.CalcTemplateStatistics());
    EXPECT_EQ(ncc.Search(), nullptr) << "the old template is not searched";
    EXPECT_EQ(ncc.Match(picture.get(), nullptr), nullptr);
}

TEST(NormalizedCrossCorrelation, WindowStatisticsNeedARunningSearch)
{
    TQNormalizedCrossCorrelation ncc;
    const auto picture = GreyFromRows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    const auto templ = GreyFromRows({{1, 0, 1}});
    ncc.SetImage(picture.get());
    ncc.SetTemplate(templ.get());
    double deviation = -1;
    double mean = -1;
    // Without a running search the call fails but still overwrites the -1 in deviation with 0.
    EXPECT_FALSE(ncc.WindowStatisticsAt(1, 1, deviation, mean));
    EXPECT_EQ(deviation, 0.0);
    double covariance = 0;
    // Window centred at (1, 2): 7, 8, 9 against 1, 0, 1, minus a * N * b.
    EXPECT_TRUE(ncc.CovarianceSumAt(1, 2, 2.0, 0.5, covariance));
    // The products sum to 7 + 0 + 9 = 16 and the correction is 3, leaving 13.
    EXPECT_EQ(covariance, 16.0 - 2.0 * 3 * 0.5);
    // Centred at column 0, the three-wide window would start at column -1.
    EXPECT_FALSE(ncc.CovarianceSumAt(0, 2, 0, 0, covariance));
    ncc.GetTemplateStatistics(0, 0, deviation, mean);
    EXPECT_DOUBLE_EQ(mean, 2.0 / 3);
    // The deviation is the root of the summed squares, not divided by the count: sqrt(2 - 4/3),
    // about 0.816.
    EXPECT_DOUBLE_EQ(deviation, std::sqrt(2.0 - mean * 2.0));
}
