/*
 * Checks Haar features made of weighted rectangles: how two-band and three-band features are
 * built, turned, scaled, anchored, listed and written to text. Rows turns a feature into plain
 * value rows, so one comparison covers the geometry, weights, angles and order of its rectangles.
 * Refusals are checked in two ways: by the null or false that the call returns, and by the
 * messages collected in a TInstalledScriptedMessageBoxes that has to exist before the call. The
 * numbers rest on one rule, that the weighted areas of a valid feature add up to zero.
 */
#include "imaging/QHaar.h"

#include "CaseName.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "tests/testing/ScratchFolder.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct TRectRow
{
    int x, y, w, h, weight, angle, kind;
    friend bool operator==(const TRectRow&, const TRectRow&) = default;
};

// Copies the rectangles by value in index order, so a comparison also fixes their order and does
// not depend on the feature staying alive.
std::vector<TRectRow> Rows(const TQHaarFeature& feature)
{
    std::vector<TRectRow> rows;
    for (int i = 0; i < feature.Count(); ++i)
    {
        const TQHaar* r = feature.Rect(i);
        rows.push_back({r->x, r->y, r->w, r->h, r->weight, r->angle, r->IntegralImageKind});
    }
    return rows;
}

// GoogleTest finds this function by argument-dependent lookup and uses it to print rows when a
// comparison fails, so it has to stay in the namespace of TRectRow.
void PrintTo(const TRectRow& r, std::ostream* os)
{
    *os << "(" << r.x << "," << r.y << "," << r.w << "," << r.h << "," << r.weight << "," << r.angle
        << "," << r.kind << ")";
}

// Uses EXPECT_TRUE because an ASSERT macro returns without a value and would not compile in a
// function that returns a pointer.
std::unique_ptr<TQHaarFeature> Triple(int w, int h)
{
    auto feature = std::make_unique<TQHaarFeature>();
    EXPECT_TRUE(feature->MakeTripleHaarFeature(w, h));
    return feature;
}
} // namespace

struct TBuilderCase
{
    std::string Name;
    bool TripleBands = false;
    int Width = 0;
    int Height = 0;
    bool Made = false;
    // Rects and Weight are compared only when Made is true; the refusal rows leave them empty and
    // zero.
    std::vector<TRectRow> Rects;
    double Weight = 0.0;
    int Messages = 0;
};

class HaarBuilder : public testing::TestWithParam<TBuilderCase>
{
};

TEST_P(HaarBuilder, BuildsTheBandsOrRefusesTheHeight)
{
    const TBuilderCase& c = GetParam();
    TInstalledScriptedMessageBoxes boxes;
    TQHaarFeature feature;
    feature.AddRect(new TQHaar(1, 1, 1, 1, 0, 0, 0)); // must survive a refusal
    const bool made = c.TripleBands ? feature.MakeTripleHaarFeature(c.Width, c.Height)
                                    : feature.MakeDoubleHaarFeature(c.Width, c.Height);
    EXPECT_EQ(made, c.Made);
    EXPECT_EQ(static_cast<int>(boxes.Shown().size()), c.Messages);
    if (!c.Made)
    {
        EXPECT_EQ(Rows(feature), (std::vector<TRectRow>{{1, 1, 1, 1, 0, 0, 0}}));
        return;
    }
    // The rectangle added at the start is missing from the expected rows, so a successful build
    // has to replace the old rectangles and not append to them.
    EXPECT_EQ(Rows(feature), c.Rects);
    EXPECT_TRUE(feature.Check());
    EXPECT_DOUBLE_EQ(feature.Weight, c.Weight);
}

// The double splits 24 x 12 into two bands of height 6: 144 - 144 = 0. The triple lays a band of
// height 6 and weight -2 over the whole area: 288 - 2 * 144 = 0, with strips of height 3 left
// above and below. Heights 7 and 0 are refused silently for the double, while height 10, which
// does not divide by 4, is refused for the triple with one message.
INSTANTIATE_TEST_SUITE_P(
    Haar, HaarBuilder,
    testing::Values(TBuilderCase{"Double",
                                 false,
                                 24,
                                 12,
                                 true,
                                 {{0, 0, 24, 6, 1, 0, 0}, {0, 6, 24, 6, -1, 0, 0}},
                                 1.0 / 288,
                                 0},
                    TBuilderCase{"DoubleOddHeight", false, 24, 7, false, {}, 0.0, 0},
                    TBuilderCase{"DoubleZeroHeight", false, 24, 0, false, {}, 0.0, 0},
                    TBuilderCase{"Triple",
                                 true,
                                 24,
                                 12,
                                 true,
                                 {{0, 0, 24, 12, 1, 0, 0}, {0, 3, 24, 6, -2, 0, 0}},
                                 1.0 / 288,
                                 0},
                    TBuilderCase{"TripleHeightTen", true, 24, 10, false, {}, 0.0, 1}),
    TCaseName());

TEST(Haar, RectangleTurnsOnlyByAQuarterFromZeroOrFortyFive)
{
    TInstalledScriptedMessageBoxes boxes;
    const TQHaar r(2, 3, 4, 5, -1, 0, 0);
    const std::unique_ptr<TQHaar> turned(r.Rotate(90));
    ASSERT_TRUE(turned);
    // The quarter turn takes x from the old y, negates the old x to get y, and swaps the sides:
    // (2, 3, 4, 5) becomes (3, -2, 5, 4). Weight and kind stay the same.
    EXPECT_EQ((TRectRow{turned->x, turned->y, turned->w, turned->h, turned->weight, turned->angle,
                        turned->IntegralImageKind}),
              (TRectRow{3, -2, 5, 4, -1, 90, 0}));
    // Both refusals return null and add one message each: a single rectangle takes no 45 degree
    // turn, and one already at 90 degrees cannot be turned again.
    EXPECT_EQ(r.Rotate(45), nullptr);
    EXPECT_EQ(turned->Rotate(90), nullptr);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].Text, L"Internal error #69: TQHaar::Rotate not allowed");
}

TEST(Haar, FortyFiveDegreeTurnScalesTheGrid)
{
    auto feature = Triple(24, 12);
    const std::unique_ptr<TQHaarFeature> turned(feature->Rotate(45));
    ASSERT_TRUE(turned);
    // Lengths are divided by the square root of 2 and rounded: 24 gives 17, 12 gives 8, 6 gives 4
    // and 3 gives 2. The areas still cancel, 17 * 8 - 2 * 17 * 4 = 0.
    EXPECT_EQ(Rows(*turned),
              (std::vector<TRectRow>{{0, 0, 17, 8, 1, 45, 1}, {0, 2, 17, 4, -2, 45, 1}}));
    // 272 is 2 * 17 * 8, whereas the upright feature has 24 * 12 = 288.
    EXPECT_DOUBLE_EQ(turned->Weight, 1.0 / 272);
    EXPECT_EQ(turned->IntegralImageKind, 1);
    EXPECT_EQ(Rows(*feature)[0], (TRectRow{0, 0, 24, 12, 1, 0, 0})); // the source is unchanged
}

TEST(Haar, FeatureListAddsTheTurnsTheAngleAsks)
{
    // Pairs a requested angle with the angles expected in the list, in order. A value of 30 adds
    // no turns, just like 0.
    for (const auto& [degrees, angles] : std::vector<std::pair<int, std::vector<int>>>{
             {45, {0, 45, 90, 135}}, {90, {0, 90}}, {0, {0}}, {30, {0}}})
    {
        TQHaarFeatureList list;
        EXPECT_TRUE(list.MakeAndAddAllTripleHaarFeatures(24, 12, degrees));
        std::vector<int> got;
        for (int i = 0; i < list.Count(); ++i)
        {
            EXPECT_TRUE(list.Feature(i)->Check());
            got.push_back(list.Feature(i)->angle);
        }
        EXPECT_EQ(got, angles) << degrees;
    }
    TInstalledScriptedMessageBoxes boxes;
    TQHaarFeatureList refused;
    // The call returns true although the height was refused, so only Count tells that nothing was
    // added.
    EXPECT_TRUE(refused.MakeAndAddAllTripleHaarFeatures(24, 10, 45));
    EXPECT_EQ(refused.Count(), 0);
}

TEST(Haar, AnchorAndBoundsOfTheTwoBandFeature)
{
    TQHaarFeature feature;
    feature.MakeDoubleHaarFeature(24, 12);
    feature.CalcAnchor();
    EXPECT_EQ(feature.OffsetX, 12);
    EXPECT_EQ(feature.OffsetY, 6);
    int bounds[4] = {};
    EXPECT_TRUE(feature.GetBounds(bounds[0], bounds[1], bounds[2], bounds[3]));
    // Bounds are relative to the anchor (12, 6): the feature spans 0 to 24 and 0 to 12, which
    // gives -12 to 12 and -6 to 6.
    EXPECT_EQ(std::vector<int>(bounds, bounds + 4), (std::vector<int>{-12, -6, 12, 6}));

    TQHaarFeatureList list;
    list.MakeAndAddAllDoubleHaarFeatures(24, 12, 90);
    int all[4] = {};
    list.GetBounds(all[0], all[1], all[2], all[3]);
    // The list bounds enclose both the upright feature and its quarter turn, so the vertical range
    // grows from 6 to 12 on either side.
    EXPECT_EQ(std::vector<int>(all, all + 4), (std::vector<int>{-12, -12, 12, 12}));
}

TEST(Haar, UncancelledFeatureFailsItsCheckAndTurn)
{
    TInstalledScriptedMessageBoxes boxes;
    TQHaarFeature feature;
    // The weighted areas leave a remainder, 4 * 4 - 4 * 3 = 4, which is what Check rejects.
    feature.AddRect(new TQHaar(0, 0, 4, 4, 1, 0, 0));
    feature.AddRect(new TQHaar(0, 4, 4, 3, -1, 0, 0));
    EXPECT_FALSE(feature.Check());
    EXPECT_EQ(feature.Rotate(90), nullptr);
    // ScaleXY also returns null but shows no message, hence the single message expected below.
    EXPECT_EQ(feature.ScaleXY(2.0, 2.0), nullptr);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Text, L"Internal error #91: TQHaarFeature::Rotate not allowed");

    TQHaarFeatureList list;
    EXPECT_TRUE(list.Check());
    // The list is handed a heap copy because the feature itself is a local variable.
    list.AddFeature(new TQHaarFeature(&feature));
    EXPECT_FALSE(list.Check());
}

TEST(Haar, ScalingStretchesEachDirectionOnItsGrid)
{
    TQHaarFeature feature;
    feature.MakeDoubleHaarFeature(24, 12);
    // The first factor scales the vertical step, the second the horizontal one.
    const std::unique_ptr<TQHaarFeature> scaled(feature.ScaleXY(2.0, 0.5));
    EXPECT_EQ(Rows(*scaled),
              (std::vector<TRectRow>{{0, 0, 12, 12, 1, 0, 0}, {0, 12, 12, 12, -1, 0, 0}}));
    EXPECT_DOUBLE_EQ(scaled->Weight, 1.0 / 288);

    TInstalledScriptedMessageBoxes boxes;
    TQHaarFeature offGrid;
    // Each pair cancels, so the feature is balanced and only its grid stands in the way: the
    // offset 4 is not a multiple of the height 3. Scale then returns an unscaled copy with one
    // message, not null.
    offGrid.AddRect(new TQHaar(0, 0, 4, 6, 1, 0, 0));
    offGrid.AddRect(new TQHaar(0, 0, 4, 6, -1, 0, 0));
    offGrid.AddRect(new TQHaar(0, 4, 4, 3, 1, 0, 0));
    offGrid.AddRect(new TQHaar(0, 4, 4, 3, -1, 0, 0));
    const std::unique_ptr<TQHaarFeature> copy(offGrid.Scale(2.0));
    EXPECT_EQ(Rows(*copy), Rows(offGrid));
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

TEST(Haar, ListExportWritesEveryRectangleWithItsFeature)
{
    ScratchFolder folder;
    TQHaarFeatureList list;
    list.MakeAndAddAllDoubleHaarFeatures(24, 12, 0);
    list.Feature(0)->CalcAnchor();
    list.SaveToFile(folder.File("list.txt"));
    // The expected text goes through the same number conversion, so the test does not fix the
    // digits or the decimal separator.
    const std::string weight = ToUtf8(FloatToStr(1.0 / 288));
    EXPECT_EQ(ReadWholeFile(folder.File("list.txt")),
              "HFNo\tHNo\tx\ty\tw\th\tweight\tangle\tIntegralImageKind\tOffsetX\tOffsetY\tWeight\n"
              "0\t0\t0\t0\t24\t6\t1\t0\tii0\t12\t6\t" +
                  weight + "\n0\t1\t0\t6\t24\t6\t-1\t0\tii0\t12\t6\t" + weight + "\n");

    const TQHaar tilted(1, 2, 3, 4, -2, 45, 1);
    tilted.SaveToFile(folder.File("rect.txt"));
    // A lone rectangle is written without the index, offset and feature weight columns; kind 1
    // appears as ii45, kind 0 above as ii0.
    EXPECT_EQ(ReadWholeFile(folder.File("rect.txt")),
              "x\ty\tw\th\tweight\tangle\tIntegralImageKind\n1\t2\t3\t4\t-2\t45\tii45\n");
    tilted.SaveToFile(L"");
}
