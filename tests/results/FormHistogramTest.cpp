/*
 * Checks how measured object records become a histogram in the main window's plot, the large
 * window, the offscreen buffer and the class table. The fixture creates the controls and puts both
 * windows into their global pointers before a test body runs. A typical test adds records, calls
 * UpdateHistogram and reads bars, axes, captions or pixels back. Tests that run a window modally
 * install a scripted form service for that time and put the previous one back afterwards, because
 * the service is shared state outside the fixture.
 */
#include "results/FormHistogram.h"

#include "ResultsTestSupport.h"
#include "analysis/ObjectRecord.h"
#include "platform/core/Services.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/ExtControls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Plot.h"
#include "platform/ui/StdControls.h"
#include "platform/ui/UIServices.h"
#include "results/GridResult.h"
#include "tests/testing/ScriptedServices.h"

#include <gtest/gtest.h>

namespace
{
// The main window's histogram controls beside the two histogram windows.
class HistogramViews : public ResultViewsTest
{
protected:
    HistogramViews()
    {
        FormHistogram = new TFormHistogram(Application);
        FormHistogramBuffer = new TFormHistogramBuffer(Application);
        panel.SetBounds(0, 0, 400, 200);
        plot->SetParent(&panel);
        // The plot's width enters the expected bar width: 400 * 0.67 / 8 classes gives 33.5, cut
        // to 33.
        plot->SetBounds(0, 0, 400, 200);
        series->SetPlot(plot);
        // BufferRendersTheBarsOffscreen looks for this colour again as a pixel of the main plot,
        // whereas the buffer's own bars are silver.
        series->LineAttr()->SetColor(0x8C5014);
        // The struct refers to the fixture's own controls, so a caption set on unitX or unitY
        // later in a test is what the code under test sees.
        views = {plot, series, &part, &unitX, &unitY, &image};
        unitY.SetCaption(L"Anzahl");
    }
    // The globals are cleared after each delete so that no dangling window pointer reaches the
    // next test. The plot is deleted in the body, while the panel it is parented to still exists;
    // members are destroyed only afterwards.
    ~HistogramViews() override
    {
        delete FormHistogramBuffer;
        FormHistogramBuffer = nullptr;
        delete FormHistogram;
        FormHistogram = nullptr;
        delete plot;
    }

    // Appends one record per size, so repeated calls add up. Status and OrigStatus get the same
    // value, which makes the record look as if its status had never been changed by hand.
    void AddRecords(std::initializer_list<double> sizes, int status = osAuto)
    {
        for (double size : sizes)
        {
            auto record = std::make_unique<TObjectRecord>();
            record->Status = record->OrigStatus = status;
            record->Size = size;
            records.Items.Add(std::move(record));
        }
    }

    // Kind keeps its default, for which the caption shows the unit squared; a test that wants a
    // plain length changes the returned copy.
    static THistogramSettings Settings(double min, double max, int n)
    {
        THistogramSettings settings;
        settings.KindLine = L"Fläche";
        settings.UnitText = L"mm";
        settings.Min = min;
        settings.Max = max;
        settings.ClassCount = n;
        return settings;
    }

    // Read through the globals at call time, so the list is valid only while both windows exist.
    std::vector<Tsp_SpectrLines*> AllSeries() const
    {
        return {series, FormHistogram->sp_SpectrLinesSize, FormHistogramBuffer->sp_SpectrLinesSize};
    }

    TInstalledScriptedMessageBoxes boxes;
    TPanel panel{nullptr};
    Tsp_XYPlot* plot = new Tsp_XYPlot(nullptr);
    // Declared after plot because its initialiser uses plot; members are initialised in the order
    // of declaration.
    Tsp_SpectrLines* series = new Tsp_SpectrLines(plot);
    TStaticText part{nullptr}, unitX{nullptr}, unitY{nullptr};
    TImage image{nullptr};
    THistogramViews views;
    TObjectRecordList records;
};

TEST_F(HistogramViews, FillsEveryPlotAndTheTable)
{
    AddRecords({0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 99, 100, 101, -1});
    // The classes span 0 to 101, one beyond the maximum, so each is 101 / 8 = 12.625 wide. The
    // last starts at 88.375 and takes 90, 99 and 100, while 101 itself already counts as above the
    // range. With -1 below, 12 of 14 records remain, which is 85.7%.
    UpdateHistogram(views, records, Settings(0, 100, 8));
    EXPECT_EQ(unitX.Caption(), L"Fläche [mm²]");
    EXPECT_EQ(part.Caption(), L"WARNUNG: 12 von 14 (85,7%) dargestellt");
    for (Tsp_SpectrLines* s : AllSeries())
    {
        ASSERT_EQ(s->Count(), 8);
        EXPECT_DOUBLE_EQ(s->XValue(7), 7.5 * 12.625);
        EXPECT_EQ(s->YValue(7), 3); // 90, 99 and 100
    }
    EXPECT_EQ(plot->BottomAxis()->Min(), 0.0);
    EXPECT_EQ(plot->BottomAxis()->Max(), 100.0);
    EXPECT_EQ(plot->BottomAxis()->TicksCount(), 5);
    EXPECT_EQ(plot->LeftAxis()->Max(), 5.0);
    EXPECT_EQ(series->LineAttr()->Width(), static_cast<int>(400 * 0.67 / 8));
    const TValueListEditor& table = *FormHistogram->ValueListEditorHistogram;
    // Eight classes plus one row for the sizes below the range and one for those above it.
    ASSERT_EQ(table.Strings()->Count(), 10);
    EXPECT_EQ(table.Strings()->Strings(0), L"< 0,00=1");
    EXPECT_EQ(table.Strings()->Strings(9), L"> 101,00=1");
}

// Many classes scroll the table vertically; its two columns need no horizontal bar beside
// the vertical one, and the counts keep their room.
TEST_F(HistogramViews, ManyClassesScrollTheTableVerticallyOnly)
{
    AddRecords({1, 2, 50});
    UpdateHistogram(views, records, Settings(0, 60, 40));
    TValueListEditor& table = *FormHistogram->ValueListEditorHistogram;
    table.SetHeight(400);
    // 40 classes, the two rows for sizes outside the range and the title row.
    ASSERT_EQ(table.RowCount(), 43);
    EXPECT_TRUE(table.VertScrollBarShown());
    EXPECT_FALSE(table.HorzScrollBarShown());
    const TRect counts = table.CellRect(1, 1);
    TCanvas& canvas = *table.Canvas();
    canvas.Font.Assign(table.EffectiveFont());
    // The column's left edge plus the text and 4 pixels of slack must end inside the client area,
    // which the vertical bar has already narrowed.
    EXPECT_LE(counts.Left + canvas.TextWidth(L"Anzahl") + 4, table.ClientWidth());
    table.SetRow(table.RowCount() - 1);
    EXPECT_EQ(table.TopRow(), table.MaxTopRow());
}

TEST_F(HistogramViews, ASecondHistogramReplacesTheBarsAndClearsTheWarning)
{
    AddRecords({1, 2, 50});
    // The size 50 lies outside 0 to 10, which brings up the warning that the second call has to
    // remove.
    UpdateHistogram(views, records, Settings(0, 10, 4));
    EXPECT_FALSE(part.Caption().empty());
    UpdateHistogram(views, records, Settings(0, 60, 2));
    for (Tsp_SpectrLines* s : AllSeries())
        EXPECT_EQ(s->Count(), 2);
    EXPECT_EQ(FormHistogram->ValueListEditorHistogram->Strings()->Count(), 4);
    EXPECT_EQ(part.Caption(), L"");
}

TEST_F(HistogramViews, OptionsThatCannotHoldTellTheUser)
{
    AddRecords({1, 2});
    // Both settings are out of order at once: the minimum exceeds the maximum and the class count
    // exceeds 1000. Each gets its own message, the range first. The histogram is still drawn, from
    // the smaller bound 1 and with 1000 classes.
    UpdateHistogram(views, records, Settings(9, 1, 2000));
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_NE(boxes.Shown()[0].Text.find(L"überschreitet das Minimum das Maximum"), String::npos);
    EXPECT_NE(boxes.Shown()[1].Text.find(L"1000 Klassen"), String::npos);
    EXPECT_EQ(plot->BottomAxis()->Min(), 1.0);
    EXPECT_EQ(series->Count(), 1000);
}

TEST_F(HistogramViews, WithoutIncludedObjectsOnlyTheCaptionIsSet)
{
    // The only record is excluded by hand, so nothing is left to count although its size 5 lies
    // inside the range.
    AddRecords({5}, osManualExcl);
    THistogramSettings settings = Settings(0, 100, 8);
    settings.Kind = 1;
    settings.KindLine = L"Umfang";
    UpdateHistogram(views, records, settings);
    EXPECT_EQ(unitX.Caption(), L"Umfang [mm]");
    for (Tsp_SpectrLines* s : AllSeries())
        EXPECT_EQ(s->Count(), 0);
    // The axis does not take the requested maximum of 100; 1.0 is also what ResetHistogramViews
    // leaves.
    EXPECT_EQ(plot->BottomAxis()->Max(), 1.0);
}

TEST_F(HistogramViews, ResetEmptiesEverything)
{
    AddRecords({1, 2, 50});
    // Chosen so that bars, table and warning all hold something before the reset.
    UpdateHistogram(views, records, Settings(0, 10, 4));
    ResetHistogramViews(views);
    for (Tsp_SpectrLines* s : AllSeries())
        EXPECT_EQ(s->Count(), 0);
    EXPECT_EQ(FormHistogram->ValueListEditorHistogram->Strings()->Count(), 0);
    EXPECT_EQ(part.Caption(), L"");
    EXPECT_EQ(plot->BottomAxis()->Max(), 1.0);
    EXPECT_EQ(plot->LeftAxis()->Max(), 2.0);
    EXPECT_EQ(plot->LeftAxis()->TicksCount(), 3);
}

// A bar's middle column from the base line up holds the bar colour; above the bar the field
// stays white.
TEST_F(HistogramViews, BufferRendersTheBarsOffscreen)
{
    AddRecords({1, 1, 1, 1, 8});
    // Two classes of 11 / 2 = 5.5 each: the four sizes of 1 make a first bar of height 4, and the
    // 8 makes a second of height 1.
    UpdateHistogram(views, records, Settings(0, 10, 2));
    FormHistogramBuffer->TakeAxesFrom(*plot, series->Count());
    EXPECT_EQ(FormHistogramBuffer->sp_XYPlotSize->BottomAxis()->Margin(), 12);
    EXPECT_EQ(FormHistogramBuffer->sp_SpectrLinesSize->LineAttr()->Width(),
              static_cast<int>(1284 * 0.67 / 2));
    TBitmap bitmap;
    FormHistogramBuffer->RenderTo(bitmap);
    ASSERT_EQ(bitmap.Width(), 1284);
    ASSERT_EQ(bitmap.Height(), 746);
    const Tsp_XYPlot& buffer = *FormHistogramBuffer->sp_XYPlotSize;
    const int x = buffer.XToPixel(series->XValue(0));
    // A count of 2.0 lies inside the first bar of height 4, and 4.5 lies just above it.
    EXPECT_EQ(bitmap.Canvas()->Pixels(x, buffer.YToPixel(2.0)), clSilver);
    EXPECT_EQ(bitmap.Canvas()->Pixels(x, buffer.YToPixel(4.5)), clWhite);

    TBitmap main;
    plot->PaintTo(main);
    // The second bar has height 1, so 0.5 is halfway up.
    EXPECT_EQ(main.Canvas()->Pixels(plot->XToPixel(series->XValue(1)), plot->YToPixel(0.5)),
              0x8C5014u);
}

TEST_F(HistogramViews, PlotClickOpensTheLargeWindowOnlyWithResults)
{
    TCheckedFormService forms;
    IFormService* previous = SetFormService(&forms);
    AddRecords({1, 2});
    UpdateHistogram(views, records, Settings(0, 10, 2));
    // The image has no click handler yet, which stands for no results, so the click must not open
    // a window even though the plot has bars.
    HistogramPlotClick(views);
    EXPECT_TRUE(forms.ShownModal().empty());
    image.OnClick = [](TObject*) {};
    // Changed after the update, so the large window can show this text only if it takes the
    // captions over at the click.
    unitX.SetCaption(L"Größe [mm²]");
    forms.QueueModalResult(mrClose);
    HistogramPlotClick(views);
    // Put back before the first ASSERT, which would leave the function on failure with the local
    // service still installed.
    SetFormService(previous);
    ASSERT_EQ(forms.ShownModal().size(), 1u);
    EXPECT_EQ(FormHistogram->LabelHistogramUnitX->Caption(), L"Größe [mm²]");
    EXPECT_EQ(FormHistogram->LabelHistogramUnitY->Caption(), L"Anzahl");
    EXPECT_EQ(FormHistogram->sp_XYPlotSize->BottomAxis()->Max(), 10.0);
    EXPECT_EQ(FormHistogram->sp_XYPlotSize->LeftAxis()->TicksCount(),
              plot->LeftAxis()->TicksCount());
}

TEST_F(HistogramViews, EscapeClosesTheLargeWindow)
{
    TCheckedFormService forms;
    IFormService* previous = SetFormService(&forms);
    // The queued function runs in place of the user while ShowModal is active. It sends key code
    // 27, Escape, as a key release, and the form must answer with mrCancel.
    forms.QueueModal(
        [](TCustomForm* form)
        {
            WORD key = 27;
            form->KeyUp(key, 0);
        });
    FormHistogram->ShowModal();
    SetFormService(previous);
    EXPECT_EQ(FormHistogram->ModalResult(), mrCancel);
}
} // namespace
