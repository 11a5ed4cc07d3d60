// The histogram windows and the painting of a computed histogram into the three plots.

#include "results/FormHistogram.h"

#include "options/FormOptions.h"
#include "platform/core/Services.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/ExtControls.h"
#include "platform/ui/FormBuilder.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Plot.h"
#include "platform/ui/StdControls.h"
#include "results/Histogram.h"
#include "results/ResultFeatures.h"

// Both stay null until the windows are created, so the functions below test each pointer before
// using it.
TFormHistogram* FormHistogram = nullptr;
TFormHistogramBuffer* FormHistogramBuffer = nullptr;

namespace
{
constexpr TColor BarColour = 0x8C5014;
constexpr WORD EscapeKey = 27;

const wchar_t* const SwappedLimitsMessage =
    L"Histogramm: Nach gesetzten Optionen überschreitet das Minimum das Maximum. Das Minimum und "
    L"Maximum werden nach der vorliegenden Analyse gesetzt. (Änderungen in allegmeinen "
    L"Einstellungen wird empfohlen).";
const wchar_t* const CappedClassesMessage =
    L"Histogramm: Es werden höchstens 1000 Klassen dargestellt. (Änderungen in allgemeinen "
    L"Einstellungen wird empfohlen).";

// The plot fills its parent and gets a grey grid on both axes. The callers differ only in text
// height and grid style: 12 and solid for the large window, 48 and dotted for the report buffer.
Tsp_XYPlot* BuildPlot(TComponent* owner, TWinControl* parent, int fontHeight, TPenStyle grid)
{
    auto* plot = Build<Tsp_XYPlot>(owner, parent, L"sp_XYPlotSize",
                                   {{L"Align", alClient}, {L"Color", clWhite}});
    TFont font;
    font.Name = L"Segoe UI";
    font.SetHeight(fontHeight);
    plot->SetFont(&font);
    for (Tsp_Axis* axis : {plot->LeftAxis(), plot->BottomAxis()})
    {
        axis->GridAttr()->SetVisible(true);
        axis->GridAttr()->SetStyle(grid);
        axis->GridAttr()->SetColor(clGray);
    }
    return plot;
}

// The series is given an owner but no parent control; SetPlot is what ties it to its plot, and
// without it the points would not be drawn there.
Tsp_SpectrLines* BuildSeries(TComponent* owner, Tsp_XYPlot* plot, TColor colour, int width)
{
    auto* series = Build<Tsp_SpectrLines>(owner, nullptr, L"sp_SpectrLinesSize");
    series->SetPlot(plot);
    series->LineAttr()->SetColor(colour);
    series->LineAttr()->SetWidth(width);
    return series;
}

// Accepts null, because AllSeries puts the main series in its list without a test. The points go
// first, so the capacity is taken to zero on an empty series.
void ClearSeries(Tsp_SpectrLines* series)
{
    if (!series)
        return;
    series->Clear();
    series->SetCapacity(0);
}

// Every series of the histogram: the main one and those of the windows that exist.
std::vector<Tsp_SpectrLines*> AllSeries(const THistogramViews& views)
{
    // Rebuilt at each call, so a window created or gone since the last call is taken into account.
    std::vector<Tsp_SpectrLines*> series = {views.sp_SpectrLinesSize};
    if (FormHistogram)
        series.push_back(FormHistogram->sp_SpectrLinesSize);
    if (FormHistogramBuffer)
        series.push_back(FormHistogramBuffer->sp_SpectrLinesSize);
    return series;
}

// InsertRow and AddXY only append, so a fresh histogram needs this first, or its bars and rows
// would be added to the previous ones.
void ClearViews(const THistogramViews& views)
{
    for (Tsp_SpectrLines* series : AllSeries(views))
        ClearSeries(series);
    if (FormHistogram)
        FormHistogram->ValueListEditorHistogram->Strings()->Clear();
}

// A combo without a selection has index -1, which gives an empty text like an index past the end.
String SelectedLine(const TComboBox& combo, int index)
{
    return index >= 0 && index < combo.Items()->Count() ? combo.Items()->Strings(index) : String();
}

// Works in three stages. The warning is set in every case, also to an empty text; the bottom axis'
// format and ticks need a range; limits, table rows and bars need classes. An early return leaves
// the series empty, as ClearViews ran before, and the axis settings not yet reached as they were.
void ShowHistogram(const THistogram& h, const THistogramViews& views)
{
    views.StaticTextHistogramPart->SetCaption(h.Warning);
    if (!h.HasRange)
        return;
    Tsp_XYPlot& plot = *views.sp_XYPlotSize;
    plot.BottomAxis()->SetLabelFormat(h.BottomFormat);
    plot.BottomAxis()->SetTicksCount(h.BottomTicks);
    if (!h.Classed)
        return;
    plot.LeftAxis()->SetMinMax(0.0, h.LeftMax);
    plot.BottomAxis()->SetMinMax(h.Min, h.Max);
    // Only the large window has a table, so the rows are skipped without it, while the remaining
    // series still get their bars below.
    if (FormHistogram)
        for (const THistogramRow& row : h.Rows)
            FormHistogram->ValueListEditorHistogram->InsertRow(row.Key, row.Count, true);
    // All series get the same points, but only the main plot's axes are set here. The large window
    // copies them in HistogramPlotClick, the report buffer in TakeAxesFrom.
    for (Tsp_SpectrLines* series : AllSeries(views))
        for (const auto& [x, y] : h.Bars)
            series->AddXY(x, y);
}
} // namespace

TFormHistogram::TFormHistogram(TComponent* AOwner) : TForm(AOwner)
{
    SetName(L"FormHistogram");
    ApplySettings(this, {{L"Caption", L"Histogramm"},
                         {L"ClientWidth", 850},
                         {L"ClientHeight", 499},
                         {L"KeyPreview", true},
                         {L"Position", poMainFormCenter}});
    StatusBar = Build<TStatusBar>(this, this, L"StatusBar", {{L"Align", alBottom}});
    StatusBar->SetSimplePanel(true);
    // The panel is created hidden and its Close button with it, so the window is closed by its
    // frame or by Esc through FormKeyUp.
    PanelButtons = Build<TPanel>(this, this, L"PanelButtons",
                                 {{L"Align", alBottom}, {L"Height", 41}, {L"Visible", false}});
    BitBtnClose = Build<TBitBtn>(this, PanelButtons, L"BitBtnClose", {{L"Left", 8}, {L"Top", 8}});
    BitBtnClose->SetKind(bkClose);
    PanelClient =
        Build<TPanel>(this, this, L"PanelClient", {{L"Align", alClient}, {L"BevelOuter", bvNone}});
    ValueListEditorHistogram = Build<TValueListEditor>(
        this, PanelClient, L"ValueListEditorHistogram", {{L"Align", alRight}, {L"Width", 212}});
    // The two columns fit beside a vertical bar; a horizontal one would only hide a row.
    ValueListEditorHistogram->SetScrollBars(ssVertical);
    // The existing titles are removed first; AddStrings would put the two new ones behind them.
    ValueListEditorHistogram->TitleCaptions()->Clear();
    ValueListEditorHistogram->TitleCaptions()->AddStrings({L"Bereich", L"Anzahl"});
    ValueListEditorHistogram->SetColWidths(0, 141);
    ValueListEditorHistogram->SetColWidths(1, 65);
    PanelPlot = Build<TPanel>(this, PanelClient, L"PanelPlot",
                              {{L"Align", alClient}, {L"BevelOuter", bvNone}, {L"Color", clWhite}});
    // At the initial client width of 850 the table's 212 leave about 638 for the plot, so the
    // limit of 450 only matters once the window is made smaller.
    PanelPlot->Constraints()->SetMinWidth(450);
    PanelPlot->Constraints()->SetMinHeight(450);
    LabelHistogramUnitY = Build<TLabel>(this, PanelPlot, L"LabelHistogramUnitY",
                                        {{L"Align", alTop}, {L"Caption", L"Anzahl"}});
    // Both unit captions are starting texts; HistogramPlotClick replaces them with those of the
    // main window before each showing.
    LabelHistogramUnitX = Build<TLabel>(
        this, PanelPlot, L"LabelHistogramUnitX",
        {{L"Align", alBottom}, {L"Alignment", taCenter}, {L"Caption", L"Größe [Pixel]"}});
    sp_XYPlotSize = BuildPlot(this, PanelPlot, 12, psSolid);
    sp_SpectrLinesSize = BuildSeries(this, sp_XYPlotSize, BarColour, 10);
    // Double buffering keeps the nested panels and the plot from flickering while the window is
    // resized.
    for (TWinControl* control :
         {static_cast<TWinControl*>(PanelClient), static_cast<TWinControl*>(PanelPlot),
          static_cast<TWinControl*>(sp_XYPlotSize)})
        control->SetDoubleBuffered(true);
    // The handlers are attached last because FormShow and FormResize dereference the plot and its
    // series, which must exist by then.
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnResize = [this](TObject* Sender) { FormResize(Sender); };
    // The bar width depends on the plot's client width, not on the form's, so a resize of the plot
    // alone refits the bars too.
    sp_XYPlotSize->OnResize = [this](TObject* Sender) { FormResize(Sender); };
    // KeyPreview, set above, lets the form see the key before the focused control, so Esc also
    // works from within the table.
    OnKeyUp = [this](TObject* Sender, WORD& Key, TShiftState Shift)
    { FormKeyUp(Sender, Key, Shift); };
}

// UpdateHistogram adds bars to this window's series without fitting their width, so it is done
// when the window appears.
void TFormHistogram::FormShow(TObject* /*Sender*/)
{
    FitBarWidth(*sp_XYPlotSize, *sp_SpectrLinesSize, sp_SpectrLinesSize->Count());
}

void TFormHistogram::FormResize(TObject* /*Sender*/)
{
    FitBarWidth(*sp_XYPlotSize, *sp_SpectrLinesSize, sp_SpectrLinesSize->Count());
}

void TFormHistogram::FormKeyUp(TObject* /*Sender*/, WORD& Key, TShiftState /*Shift*/)
{
    if (Key == EscapeKey)
        Close();
}

// The size is fixed here and no resize handler is attached. The bar width of 20 is only a start;
// TakeAxesFrom fits it.
TFormHistogramBuffer::TFormHistogramBuffer(TComponent* AOwner) : TForm(AOwner)
{
    SetName(L"FormHistogramBuffer");
    ApplySettings(this, {{L"ClientWidth", 1284}, {L"ClientHeight", 746}, {L"Visible", false}});
    sp_XYPlotSize = BuildPlot(this, this, 48, psDot);
    sp_SpectrLinesSize = BuildSeries(this, sp_XYPlotSize, clSilver, 20);
}

// Call it after UpdateHistogram, which fills this window's series but does not touch its axes.
void TFormHistogramBuffer::TakeAxesFrom(const Tsp_XYPlot& mainPlot, int mainBarCount)
{
    sp_XYPlotSize->LeftAxis()->Assign(*mainPlot.LeftAxis());
    sp_XYPlotSize->BottomAxis()->Assign(*mainPlot.BottomAxis());
    // Must follow Assign, which would overwrite the margin with that of the main plot.
    sp_XYPlotSize->BottomAxis()->SetMargin(12);
    if (sp_SpectrLinesSize->Count() > 0)
        FitBarWidth(*sp_XYPlotSize, *sp_SpectrLinesSize, mainBarCount);
}

void TFormHistogramBuffer::RenderTo(TBitmap& bitmap) const
{
    sp_XYPlotSize->PaintTo(bitmap);
}

// The product is a double, so only the final result is truncated. With a client width of 638 and
// 20 bars, 638 * 0.67 / 20 = 21.37 gives 21, which leaves about a third of each bar's share as a
// gap. The test also rules out a division by zero.
void FitBarWidth(const Tsp_XYPlot& plot, Tsp_SpectrLines& series, int barCount)
{
    if (barCount >= 1)
        series.LineAttr()->SetWidth(static_cast<int>(plot.ClientWidth() * 0.67 / barCount));
}

THistogramSettings HistogramSettingsFromOptions()
{
    THistogramSettings settings;
    const TComboBox& kinds = *FormOptions->ComboBoxHistogramKind;
    settings.Kind = kinds.ItemIndex();
    // No selection (-1) or an index past the feature list falls back to the first feature.
    // KindLine is read only afterwards, so the caption and the feature always match.
    if (settings.Kind < 0 || settings.Kind >= static_cast<int>(ResultFeatures.size()))
        settings.Kind = 0;
    settings.KindLine = SelectedLine(kinds, settings.Kind);
    const bool useUnit = FormOptions->CheckBoxUseUnit->Checked();
    const TComboBox& units = *FormOptions->ComboBoxMeasureUnit;
    settings.UnitText = HistogramUnitText(useUnit, SelectedLine(units, units.ItemIndex()));
    // The same check box decides the unit text and the scale, so captions and values stay in one
    // unit; a scale of 1.0 keeps pixels.
    settings.Scale = useUnit ? FormOptions->Scale() : 1.0;
    settings.Min = FormOptions->HistogramMin();
    settings.Max = FormOptions->HistogramMax();
    settings.ClassCount = FormOptions->HistogramBinCount();
    return settings;
}

// The order matters: empty the views, set the caption, collect, compute, report, draw. All option
// values come in through settings, so only the overload below depends on the options window.
void UpdateHistogram(const THistogramViews& views, const TObjectRecordList& records,
                     const THistogramSettings& settings)
{
    ClearViews(views);
    views.StaticTextHistogramUnitX->SetCaption(
        HistogramCaption(settings.KindLine, settings.Kind, settings.UnitText));
    THistogramInput input = CollectHistogramInput(records, settings.Kind, settings.Scale);
    input.OptionMin = settings.Min;
    input.OptionMax = settings.Max;
    input.ClassCount = settings.ClassCount;
    const THistogram h = ComputeHistogram(input, FormatSettings);
    // The messages are modal and come before the drawing. While they are open the views are
    // already empty, so no bars of an earlier picture stand behind them.
    if (h.LimitsSwapped)
        ShowMessage(SwappedLimitsMessage);
    if (h.ClassCountCapped)
        ShowMessage(CappedClassesMessage);
    ShowHistogram(h, views);
    // Only the main series is fitted here; the two windows fit theirs in FormShow and
    // TakeAxesFrom.
    FitBarWidth(*views.sp_XYPlotSize, *views.sp_SpectrLinesSize, views.sp_SpectrLinesSize->Count());
}

void UpdateHistogram(const THistogramViews& views, const TObjectRecordList& records)
{
    UpdateHistogram(views, records, HistogramSettingsFromOptions());
}

void HistogramPlotClick(const THistogramViews& views)
{
    // Without a picture click handler or without the window the click does nothing.
    if (!views.Image1 || !views.Image1->OnClick || !FormHistogram)
        return;
    TFormHistogram& window = *FormHistogram;
    window.StatusBar->SetSimpleText(FormOptions->ImagePath());
    window.LabelHistogramUnitX->SetCaption(views.StaticTextHistogramUnitX->Caption());
    window.LabelHistogramUnitY->SetCaption(views.StaticTextHistogramUnitY->Caption());
    const Tsp_XYPlot& main = *views.sp_XYPlotSize;
    // Limits and tick counts are taken over at each click because ShowHistogram sets them on the
    // main plot only. Bars and table are already there from the last UpdateHistogram.
    for (auto [from, to] : {std::pair{main.BottomAxis(), window.sp_XYPlotSize->BottomAxis()},
                            std::pair{main.LeftAxis(), window.sp_XYPlotSize->LeftAxis()}})
    {
        to->SetMinMax(from->Min(), from->Max());
        to->SetTicksCount(from->TicksCount());
    }
    // Blocks until the window is closed, so everything it shows has to be set before; its OnShow
    // then fits the bars.
    window.ShowModal();
}

void ResetHistogramViews(const THistogramViews& views)
{
    views.StaticTextHistogramPart->SetCaption(String());
    ClearViews(views);
    Tsp_XYPlot& plot = *views.sp_XYPlotSize;
    // Emptying the series leaves the axes of the last histogram standing, so format, limits and
    // ticks are all set back explicitly.
    plot.BottomAxis()->SetLabelFormat(L"0.00");
    plot.BottomAxis()->SetMinMax(0.0, 1.0);
    plot.BottomAxis()->SetTicksCount(5);
    plot.LeftAxis()->SetMinMax(0.0, 2.0);
    plot.LeftAxis()->SetTicksCount(3);
}
