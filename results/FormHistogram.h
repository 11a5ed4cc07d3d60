#pragma once
// The histogram views: the main window's plot with its captions, the large histogram window
// (TFormHistogram: the same bars and a table of class ranges and counts) and the hidden report
// buffer (TFormHistogramBuffer: a 1284 x 746 copy of the plot with large text, rendered into a
// bitmap for the report). UpdateHistogram fills all three from the analysed picture's records.
//
// The main window's controls come in through THistogramViews; the two windows are the globals
// FormHistogram and FormHistogramBuffer (created at start-up; either may be missing), the
// options the FormOptions global.

#include "platform/ui/Forms.h"

class TBitmap;
class TImage;
class TLabel;
class TPanel;
class TStaticText;
class TStatusBar;
class TBitBtn;
class TValueListEditor;
class Tsp_XYPlot;
class Tsp_SpectrLines;
struct TObjectRecordList;

class TFormHistogram : public TForm
{
    VX_CLASS(TFormHistogram, TForm)

public:
    explicit TFormHistogram(TComponent* AOwner);

    // Bar width on show and resize.
    void FormShow(TObject* Sender);
    void FormResize(TObject* Sender);
    // Esc closes the window.
    void FormKeyUp(TObject* Sender, WORD& Key, TShiftState Shift);

    TPanel* PanelClient = nullptr;
    TValueListEditor* ValueListEditorHistogram = nullptr;
    TPanel* PanelPlot = nullptr;
    TLabel* LabelHistogramUnitY = nullptr;
    TLabel* LabelHistogramUnitX = nullptr;
    Tsp_XYPlot* sp_XYPlotSize = nullptr;
    Tsp_SpectrLines* sp_SpectrLinesSize = nullptr;
    TStatusBar* StatusBar = nullptr;
    TPanel* PanelButtons = nullptr;
    TBitBtn* BitBtnClose = nullptr;
};

class TFormHistogramBuffer : public TForm
{
    VX_CLASS(TFormHistogramBuffer, TForm)

public:
    explicit TFormHistogramBuffer(TComponent* AOwner);

    // Takes the main plot's axes (every setting, a bottom margin of 12) and fits the bars to
    // the main histogram's bar count.
    void TakeAxesFrom(const Tsp_XYPlot& mainPlot, int mainBarCount);
    // Paints the plot offscreen into the bitmap, sized to the plot (24 bits).
    void RenderTo(TBitmap& bitmap) const;

    Tsp_XYPlot* sp_XYPlotSize = nullptr;
    Tsp_SpectrLines* sp_SpectrLinesSize = nullptr;
};

extern TFormHistogram* FormHistogram;
extern TFormHistogramBuffer* FormHistogramBuffer;

// The main window's histogram controls.
struct THistogramViews
{
    Tsp_XYPlot* sp_XYPlotSize = nullptr;
    Tsp_SpectrLines* sp_SpectrLinesSize = nullptr;
    TStaticText* StaticTextHistogramPart = nullptr;
    TStaticText* StaticTextHistogramUnitX = nullptr;
    TStaticText* StaticTextHistogramUnitY = nullptr;
    // The left picture: the plot opens the large window only while it has a click handler.
    TImage* Image1 = nullptr;
};

// Bar width := trunc(plot client width * 0.67 / barCount); unchanged without bars.
void FitBarWidth(const Tsp_XYPlot& plot, Tsp_SpectrLines& series, int barCount);
// What the histogram takes from the options.
struct THistogramSettings
{
    // A list index of the features (0 for none selected).
    int Kind = 0;
    // The kind's line of the histogram combo.
    String KindLine;
    // The unit of the captions ("mm", or "px" without units).
    String UnitText = L"px";
    // Pixels per unit; 1 without units.
    double Scale = 1.0;
    double Min = -1e10;
    double Max = -1e10;
    int ClassCount = 0;
};

// The settings from FormOptions: the selected kind and unit lines, the scale with units, the
// parsed limits and class count.
THistogramSettings HistogramSettingsFromOptions();
// Computes the histogram of the feature over the records and fills the main plot, the large
// window (bars and table) and the report buffer; a message tells when the options' limits were
// swapped or their class count was capped.
void UpdateHistogram(const THistogramViews& views, const TObjectRecordList& records,
                     const THistogramSettings& settings);
// The same with the settings of the options.
void UpdateHistogram(const THistogramViews& views, const TObjectRecordList& records);
// The plot's click: the large window takes the captions, axes and picture path and is shown
// modally.
void HistogramPlotClick(const THistogramViews& views);
// Empties every series, the table and the warning; the main plot's axes go to 0..1 (5 ticks)
// and 0..2 (3 ticks).
void ResetHistogramViews(const THistogramViews& views);
