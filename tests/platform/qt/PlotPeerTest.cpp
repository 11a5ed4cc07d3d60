// The plot shown through its peer: the widget shows what the model paints, follows its changes
// and turns a left click into the model's click.

#include "platform/qt/QtControlPeer.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Plot.h"
#include "tests/platform/qt/QtTestEnvironment.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace
{
class PlotPeer : public testing::Test
{
protected:
    void SetUp() override
    {
        form = NewForm<TForm>(nullptr);
        form->SetClientWidth(320);
        form->SetClientHeight(220);
        plot = new Tsp_XYPlot(form);
        plot->SetParent(form);
        plot->SetBounds(10, 10, 300, 200);
        // Fixed axes keep pixel positions predictable, because the tests turn axis values into
        // pixels with XToPixel and YToPixel.
        plot->LeftAxis()->SetMinMax(0, 10);
        plot->BottomAxis()->SetMinMax(0, 10);
        series = new Tsp_SpectrLines(form);
        series->SetPlot(plot);
        series->LineAttr()->SetColor(clBlue);
        // Wide enough that the sampled column lies well inside the bar, even if rounding shifts
        // the bar by a pixel.
        series->LineAttr()->SetWidth(8);
        form->Show();
        QApplication::processEvents();
    }
    // The plot and the series were created with the form as their owner, so only the form is
    // deleted.
    void TearDown() override { delete form; }

    QImage Shown()
    {
        // Pending changes are handled first, so the grab shows the model's latest state.
        QApplication::processEvents();
        return WidgetOf(plot)->grab().toImage();
    }
    static TColor At(const QImage& image, int x, int y)
    {
        const QColor c = image.pixelColor(x, y);
        return RGB(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                   static_cast<uint8_t>(c.blue()));
    }

    TForm* form = nullptr;
    Tsp_XYPlot* plot = nullptr;
    Tsp_SpectrLines* series = nullptr;
};

TEST_F(PlotPeer, TheWidgetShowsTheModelsPaintingAndFollowsItsChanges)
{
    QWidget* widget = WidgetOf(plot);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), QRect(10, 10, 300, 200));
    // The point (5, 2) lies on the bar later drawn for (5, 6), a third of the way up, and is still
    // background now.
    const int x = plot->XToPixel(5);
    const int y = plot->YToPixel(2);
    EXPECT_EQ(At(Shown(), x, y), clWhite);

    series->AddXY(5, 6);
    QImage shown = Shown();
    EXPECT_EQ(At(shown, x, y), clBlue);
    TBitmap painted;
    plot->PaintTo(painted);
    // A sparse lattice keeps the comparison quick, and the first differing pixel ends the test.
    for (int py = 0; py < painted.Height(); py += 7)
        for (int px = 0; px < painted.Width(); px += 5)
            ASSERT_EQ(At(shown, px, py), painted.PixelColor(px, py)) << px << "," << py;

    // The old pixel y is kept on purpose: it stands a fifth of the way up the axis, while 6 of 100
    // now reaches only about a sixteenth.
    plot->LeftAxis()->SetMinMax(0, 100); // the bar shrinks below y
    EXPECT_EQ(At(Shown(), x, y), clWhite);
}

TEST_F(PlotPeer, ALeftClickRunsTheClickHandler)
{
    int clicks = 0;
    plot->OnClick = [&](TObject* sender)
    {
        EXPECT_EQ(sender, plot);
        ++clicks;
    };
    QTest::mouseClick(WidgetOf(plot), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(WidgetOf(plot), Qt::RightButton, {}, QPoint(50, 50));
    EXPECT_EQ(clicks, 1);
}
} // namespace
