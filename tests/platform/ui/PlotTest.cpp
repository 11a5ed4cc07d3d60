// The histogram plot model: ticks, value mapping, margins, the bar series and the painting.

#include "platform/ui/Plot.h"

#include "platform/graphics/Graphics.h"
#include "platform/ui/Forms.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{
// One row of the tick table: an axis range, the number of ticks asked for, and the values expected
// in order.
struct TickCase
{
    // It becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* Name;
    double Min;
    double Max;
    int Count;
    std::vector<double> Expected;
};

class AxisTicks : public testing::TestWithParam<TickCase>
{
};

TEST_P(AxisTicks, LieEvenlyFromMinToMax)
{
    const TickCase& c = GetParam();
    Tsp_Axis axis(nullptr);
    axis.SetMinMax(c.Min, c.Max);
    axis.SetTicksCount(c.Count);
    const std::vector<double> ticks = axis.TickValues();
    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(ticks.size(), c.Expected.size());
    for (size_t i = 0; i < ticks.size(); ++i)
        EXPECT_DOUBLE_EQ(ticks[i], c.Expected[i]) << "tick " << i;
}

// With n ticks there are n - 1 steps: 2 to 8.06 with 4 ticks gives steps of 6.06 / 3 = 2.02. A
// single tick has no step and lies at the minimum, and a range without width still gives the
// number asked for, all at the same value.
INSTANTIATE_TEST_SUITE_P(
    Plot, AxisTicks,
    testing::Values(TickCase{"ResetBottom", 0, 1, 5, {0, 0.25, 0.5, 0.75, 1}},
                    TickCase{"ResetLeft", 0, 2, 3, {0, 1, 2}},
                    TickCase{"ThreeClasses", 2, 8.06, 4, {2, 4.02, 6.04, 8.06}},
                    TickCase{"One", 3, 9, 1, {3}}, TickCase{"None", 3, 9, 0, {}},
                    TickCase{"EmptyRange", 4, 4, 3, {4, 4, 4}}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(PlotAxis, LabelsFollowTheFormatAndAssignCopiesEverySetting)
{
    Tsp_Axis source(nullptr);
    source.SetMinMax(-1, 7);
    source.SetTicksCount(3);
    source.SetLabelFormat(L"0.0000");
    source.SetMargin(12);
    // The grid line attributes are an object of their own inside the axis, so Assign has to carry
    // over its contents as well.
    source.GridAttr()->SetVisible(true);
    source.GridAttr()->SetStyle(psDot);
    source.GridAttr()->SetColor(clSilver);
    EXPECT_EQ(source.LabelText(1.5).size(), 6u); // "1" separator "5000"
    // The digit and the separator are skipped, so the test passes whichever decimal separator is
    // in use.
    EXPECT_EQ(source.LabelText(1.5).substr(2), L"5000");

    Tsp_Axis target(nullptr);
    target.Assign(source);
    EXPECT_EQ(target.Min(), -1);
    EXPECT_EQ(target.Max(), 7);
    EXPECT_EQ(target.TicksCount(), 3);
    EXPECT_EQ(target.LabelFormat(), L"0.0000");
    EXPECT_EQ(target.Margin(), 12);
    EXPECT_TRUE(target.GridAttr()->Visible());
    EXPECT_EQ(target.GridAttr()->Style(), psDot);
    EXPECT_EQ(target.GridAttr()->Color(), clSilver);
}

// A plot of 240 x 160 pixels with axes 0..10 both ways and one red bar series.
class PlotTest : public testing::Test
{
protected:
    // The members below are already built when this body runs, so the plot and the series can be
    // joined here. No point is added, so each test starts with an empty series.
    PlotTest()
    {
        plot->SetBounds(0, 0, 240, 160);
        plot->LeftAxis()->SetMinMax(0, 10);
        plot->BottomAxis()->SetMinMax(0, 10);
        // Six ticks on 0 to 10 lie at 0, 2, 4, 6, 8 and 10; the grid line test relies on the one
        // at 4.
        plot->BottomAxis()->SetTicksCount(6);
        series->SetPlot(plot);
        series->LineAttr()->SetColor(clRed);
        series->LineAttr()->SetWidth(6);
    }
    // Each call paints anew into the same bitmap. The reference it returns shows the latest
    // painting, not the one made when it was taken.
    TBitmap& Painted()
    {
        plot->PaintTo(bitmap);
        return bitmap;
    }

    // The form must stand before the plot and the series, whose initialisers pass it as their
    // owner. Members are built in the order they are declared.
    TForm form{nullptr};
    Tsp_XYPlot* plot = new Tsp_XYPlot(&form);
    Tsp_SpectrLines* series = new Tsp_SpectrLines(&form);
    TBitmap bitmap;
};

TEST_F(PlotTest, ValuesMapOntoTheField)
{
    // The field depends on labels and margins, so the tests ask for it and work relative to it
    // instead of writing pixel numbers.
    const TRect field = plot->FieldRect();
    ASSERT_GT(field.Width(), 100);
    ASSERT_GT(field.Height(), 80);
    EXPECT_EQ(plot->XToPixel(0), field.Left);
    // The field's right edge is exclusive, so the maximum falls on the last column inside it.
    EXPECT_EQ(plot->XToPixel(10), field.Right - 1);
    // The exact middle may fall between two pixels, so one pixel either way is accepted.
    EXPECT_NEAR(plot->XToPixel(5), (field.Left + field.Right - 1) / 2.0, 1.0);
    // Pixel rows count downwards: the minimum is on the last row of the field and the maximum on
    // its first.
    EXPECT_EQ(plot->YToPixel(0), field.Bottom - 1);
    EXPECT_EQ(plot->YToPixel(10), field.Top);
    // Values beyond the limits map beyond the field; the bars are clipped there.
    EXPECT_GT(plot->XToPixel(11), field.Right - 1);
    EXPECT_LT(plot->YToPixel(20), field.Top);
}

TEST_F(PlotTest, AnAxisThatCannotPlaceValuesMapsToItsEdge)
{
    const TRect field = plot->FieldRect();
    EXPECT_EQ(plot->XToPixel(std::numeric_limits<double>::quiet_NaN()), field.Left);
    // Even plus infinity goes to the left edge: a value that is not finite has no place, and it is
    // not treated as a very large one.
    EXPECT_EQ(plot->XToPixel(std::numeric_limits<double>::infinity()), field.Left);
    plot->LeftAxis()->SetMinMax(5, 5);
    // The field is asked for again after each change of limits, because new limits can bring
    // labels of another width.
    EXPECT_EQ(plot->YToPixel(5), plot->FieldRect().Bottom - 1);
    // A minimum above the maximum is handled like an empty range: the value 2 lies between the two
    // limits and still maps to the left edge.
    plot->BottomAxis()->SetMinMax(3, 1);
    EXPECT_EQ(plot->XToPixel(2), plot->FieldRect().Left);
    series->AddXY(2, 5);
    Painted(); // no division by the empty range
    EXPECT_EQ(bitmap.Width(), 240);
}

TEST_F(PlotTest, MarginsMakeRoomOnTheirSide)
{
    const TRect before = plot->FieldRect();
    // The new margins are the old ones plus 12 and 20, so the field must shrink by just these
    // amounts, whatever the defaults are.
    plot->BottomAxis()->SetMargin(plot->BottomAxis()->Margin() + 12);
    plot->LeftAxis()->SetMargin(plot->LeftAxis()->Margin() + 20);
    const TRect after = plot->FieldRect();
    EXPECT_EQ(after.Bottom, before.Bottom - 12);
    EXPECT_EQ(after.Left, before.Left + 20);
    // The sides without an axis must not move.
    EXPECT_EQ(after.Top, before.Top);
    EXPECT_EQ(after.Right, before.Right);
}

// Wide labels at both ends of the bottom axis stay whole inside the picture, with short
// labels on the left axis (little room there) and a wide last label.
TEST_F(PlotTest, TheOutermostBottomLabelsStayInsideThePicture)
{
    plot->LeftAxis()->SetMinMax(0, 5);
    plot->LeftAxis()->SetTicksCount(2);
    plot->BottomAxis()->SetMinMax(1000, 25000);
    plot->BottomAxis()->SetLabelFormat(L"0.00");
    plot->BottomAxis()->SetTicksCount(3);
    const TBitmap& painted = Painted();
    const TRect field = plot->FieldRect();
    // The search starts with the two ends crossed over. If nothing is painted below the field,
    // first stays at the picture's width and the check after the loops fails.
    int first = painted.Width();
    int last = -1;
    // Only the rows below the field are searched, so what is painted inside it does not count as a
    // label.
    for (int y = field.Bottom + 2; y < painted.Height(); ++y)
        for (int x = 0; x < painted.Width(); ++x)
            if (painted.PixelColor(x, y) != clWhite)
            {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    ASSERT_LT(first, field.Left); // the first label reaches out left of the field ...
    EXPECT_GT(first, 0);          // ... but not to the picture's edge
    EXPECT_GT(last, field.Right);
    // At least one blank column must remain at the right, which shows that the last label was not
    // cut off.
    EXPECT_LT(last, painted.Width() - 1);
}

TEST_F(PlotTest, BarsRiseFromTheBaseLineToTheirValue)
{
    // The points are added with falling x, so the bars can't depend on sorted input.
    series->AddXY(5, 10);
    series->AddXY(2, 4);
    TBitmap& painted = Painted();
    const TRect field = plot->FieldRect();
    const int x5 = plot->XToPixel(5);
    const int x2 = plot->XToPixel(2);
    // The value 10 is the axis maximum, so this bar fills the field up to its first row.
    EXPECT_EQ(painted.PixelColor(x5, field.Top), clRed);
    EXPECT_EQ(painted.PixelColor(x5, plot->YToPixel(1)), clRed);
    // Six pixels wide around the value.
    EXPECT_EQ(painted.PixelColor(x5 - 3, plot->YToPixel(5)), clRed);
    EXPECT_EQ(painted.PixelColor(x5 + 2, plot->YToPixel(5)), clRed);
    EXPECT_EQ(painted.PixelColor(x5 - 4, plot->YToPixel(5)), clWhite);
    EXPECT_EQ(painted.PixelColor(x5 + 3, plot->YToPixel(5)), clWhite);
    // The lower bar ends at its value.
    EXPECT_EQ(painted.PixelColor(x2, plot->YToPixel(3)), clRed);
    EXPECT_EQ(painted.PixelColor(x2, plot->YToPixel(5)), clWhite);
}

TEST_F(PlotTest, BarsAreClippedToTheField)
{
    series->AddXY(5, 25);
    // The bar is now wider than the whole plot and, with 25 on an axis that ends at 10, too high
    // as well, so it overruns the field on three sides at once.
    series->LineAttr()->SetWidth(400);
    TBitmap& painted = Painted();
    const TRect field = plot->FieldRect();
    EXPECT_EQ(painted.PixelColor(field.Left, field.Top), clRed);
    EXPECT_EQ(painted.PixelColor(field.Right - 1, field.Top), clRed);
    // Just outside the field the test asks only for a colour other than red, since axis lines and
    // labels may be drawn there.
    EXPECT_NE(painted.PixelColor(field.Left - 2, field.Top), clRed);
    EXPECT_NE(painted.PixelColor(field.Right, field.Top), clRed);
    EXPECT_NE(painted.PixelColor(field.Left + 5, field.Top - 1), clRed);
}

TEST_F(PlotTest, GridLinesAreDrawnOnlyWhenVisible)
{
    // This counts the grey pixels in the column of one vertical grid line. The series is empty, so
    // no bar can cover that column.
    const auto grayOnLine = [this](const TBitmap& painted)
    {
        const TRect field = plot->FieldRect();
        const int x = plot->XToPixel(4); // a tick of 0, 2, ..., 10
        int count = 0;
        for (int y = field.Top; y < field.Bottom; ++y)
            count += painted.PixelColor(x, y) == clGray;
        return count;
    };
    EXPECT_EQ(grayOnLine(Painted()), 0);
    plot->BottomAxis()->GridAttr()->SetVisible(true);
    plot->BottomAxis()->GridAttr()->SetStyle(psDot);
    const int dotted = grayOnLine(Painted());
    EXPECT_GT(dotted, 10);
    // A solid line would give one grey pixel for each row of the field.
    EXPECT_LT(dotted, plot->FieldRect().Height()); // dotted, not solid
}

TEST_F(PlotTest, PaintingFillsTheClientAreaInThePlotColour)
{
    plot->SetColor(clAqua);
    TBitmap& painted = Painted();
    // The bitmap starts without a size, so PaintTo has to set both the size and the pixel format.
    EXPECT_EQ(painted.Width(), 240);
    EXPECT_EQ(painted.Height(), 160);
    EXPECT_EQ(painted.PixelFormat(), pf24bit);
    EXPECT_EQ(painted.PixelColor(239, 0), clAqua);
    // The field's background has the plot's colour too, not a white of its own.
    EXPECT_EQ(painted.PixelColor(plot->XToPixel(5), plot->YToPixel(5)), clAqua);
}

TEST_F(PlotTest, ATinyPlotPaintsOnlyItsBackground)
{
    series->AddXY(5, 5);
    plot->SetBounds(0, 0, 12, 9);
    // When labels and margins need more than the plot has, the width stops at 0 and does not turn
    // negative.
    EXPECT_EQ(plot->FieldRect().Width(), 0);
    TBitmap& painted = Painted();
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(painted.PixelColor(x, y), clWhite);
    // With no area at all, painting must still succeed and leave an empty bitmap.
    plot->SetBounds(0, 0, 0, 0);
    EXPECT_TRUE(Painted().Empty());
}

TEST_F(PlotTest, SeriesHoldTheirPointsInOrder)
{
    series->AddXY(1.5, 3);
    series->AddXY(4.5, 7);
    ASSERT_EQ(series->Count(), 2);
    EXPECT_EQ(series->XValue(1), 4.5);
    EXPECT_EQ(series->YValue(0), 3);
    // Two points make 0 and 1 the valid indexes; the test tries one past the end and one before
    // the start.
    EXPECT_THROW(series->XValue(2), EListError);
    EXPECT_THROW(series->YValue(-1), EListError);
    // A capacity below the count cuts the list off at the end, so the first point is the one that
    // stays.
    series->SetCapacity(1);
    EXPECT_EQ(series->Count(), 1);
    EXPECT_EQ(series->XValue(0), 1.5);
    series->Clear();
    series->SetCapacity(0);
    EXPECT_EQ(series->Count(), 0);
    EXPECT_EQ(series->Capacity(), 0);
    // A capacity of 0 is no limit: adding a point makes room again.
    series->AddXY(2, 2);
    EXPECT_EQ(series->Count(), 1);
}

TEST_F(PlotTest, ASeriesAndItsPlotForgetEachOtherWhenOneGoes)
{
    EXPECT_EQ(plot->SeriesCount(), 1);
    EXPECT_EQ(plot->Series(0), series);
    auto* second = new Tsp_SpectrLines(&form);
    second->SetPlot(plot);
    EXPECT_EQ(plot->SeriesCount(), 2);
    // The series has to leave the plot's list as it is destroyed, or the plot would later paint
    // through a dangling pointer.
    delete second;
    EXPECT_EQ(plot->SeriesCount(), 1);
    EXPECT_THROW(plot->Series(1), EListError);

    // Now the other way round: the plot goes first and the series must drop its pointer to it.
    delete plot;
    // The fixture's pointer would dangle from here on.
    plot = nullptr;
    EXPECT_EQ(series->Plot(), nullptr);
    series->AddXY(1, 1); // no plot to tell
    EXPECT_EQ(series->Count(), 1);
}

TEST(PlotClass, FollowsTheControlTree)
{
    Tsp_XYPlot plot(nullptr);
    EXPECT_EQ(plot.ClassName(), L"Tsp_XYPlot");
    // The class is asked for by name, so this checks the class information and not just the C++
    // inheritance.
    EXPECT_TRUE(plot.InheritsFrom(L"TWinControl"));
    Tsp_SpectrLines series(nullptr);
    EXPECT_TRUE(series.InheritsFrom(L"TComponent"));
}
} // namespace
