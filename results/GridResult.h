#pragma once
// The two result grids of the main window: the global grid (file, date, time, counts, areas,
// density, porosity, edge share, digests) and the object grid (one row per checked feature:
// mean, SD or median, unit). Each grid row is a TGridResult that holds the row's texts and
// colours; the draw handlers paint from these rows only. The layout registers the display
// items in the result store (grid row, caption, decimals, unit, SD flag) before any value
// exists, so later value writes fill them in place.
//
// The functions reach the main window's grids, row arrays and store through TResultGridViews
// and the options through the FormOptions global.

#include "platform/core/SysUtils.h"
#include "platform/graphics/Graphics.h"

#include <cstdint>
#include <vector>

class TCheckListBox;
class TDrawGrid;
class TPanel;
class TResult;
class TResultItem;
struct THistogramViews;

class TGridResult : public TObject
{
    VX_CLASS(TGridResult, TObject)

public:
    bool IsHeader = false;
    // Column 0: the item's caption, or the title of a header row.
    String Label;
    // Column 1.
    String Value;
    // Column 3.
    String Unit;
    // Column 2.
    String SD;
    // Column drawn in white; -1 = none.
    int32_t HighlightCol = 0;
    TColor HeaderBrush = 0;
    TColor HeaderFont = 0;
    // Rows at an even distance from the header.
    TColor EvenBrush = 0;
    TColor EvenFont = 0;
    TColor OddBrush = 0;
    TColor OddFont = 0;
};

using TGridRows = std::vector<TGridResult*>;

// The main window's members the grids work on.
struct TResultGridViews
{
    TResult* ResultStore = nullptr;
    TPanel* PanelForDrawGridResults = nullptr;
    TDrawGrid* GlobalDrawGrid = nullptr;
    TGridRows* GlobalGridRows = nullptr;
    int* GlobalGridRowCount = nullptr;
    TDrawGrid* ResultDrawGrid = nullptr;
    TGridRows* ResultGridRows = nullptr;
    int* ResultGridRowCount = nullptr;
    String LanguageFilePath;
};

// The global grid's 14 items (after its header row).
constexpr int GlobalGridItemCount = 14;

// A row with the main window's colours: blue header with white text, white and light
// grey-blue rows with black text, no highlight.
TGridResult* NewMainGridRow();
// Frees the rows and empties the array.
void FreeGridRows(TGridRows& rows, int& rowCount);
// Replaces the rows by rowCount new main-window rows; row 0 becomes the header titled by the
// language text under headerKey in section "FormMain".
void BuildGridRows(TGridRows& rows, int& rowCount, int newRowCount, const String& headerKey,
                   const String& languageFile);

// The names of the checked features of the check list, in its order: the attached item's
// feature name, or the table's name when a line carries none.
std::vector<String> CheckedFeatureNames(const TCheckListBox& list);

// Registers one display item: an empty string item (an existing one keeps its value) with its
// grid row, unit, decimals and SD flag; a value item takes its caption from the language file.
void AddGlobalResultRow(TResult& store, const String& name, int row, int decimals,
                        const String& unit, bool isSD, const String& languageFile);
// The feature's Mean and SD items on one row, "...MeanUnit"/"...SDUnit" with units.
void AddFeatureResultRows(TResult& store, const String& feature, int row, int decimals,
                          bool withUnits, const String& languageFile);
// Clears the store and registers the 14 global items and the items of the checked features.
void BuildResultGridLayout(const TResultGridViews& views);

// The grids' number text: exponent notation with 3 digits for 0 < value < 0.01 ("5,00E-03"),
// else fixed with the decimals (exponent beyond 5 digits before the separator).
String FormatGridValue(double value, int decimals, const TFormatSettings& fs);
// Writes one store item into the row its GridRow names; nothing for -1 or a row outside.
void FormatResultGridRow(const TResultItem& item, const TGridRows& rows,
                         const TFormatSettings& fs = FormatSettings);

// Rebuilds both grids' rows from a fresh layout (every value " - ") and sets the column widths.
void InitResultGrids(const TResultGridViews& views);
// Before an analysis and after options change: the histogram views are emptied (the main
// plot's axes reset) and both grids rebuilt. The caller then updates its action states.
void ResetResultDisplays(const THistogramViews& histogram, const TResultGridViews& grids);
// Column widths of both grids; the object grid on its client width when it has more than 11
// rows (a scroll bar), else on its full width, unless alwaysClient. A value, SD or unit column
// too narrow for the texts of its rows is widened at the label column's cost, down to half of
// it; texts shortened with "..." get room only after the others.
void SetResultGridColumnWidths(const TResultGridViews& views, bool alwaysClient);
// The detail window's grid: a seventh of the client width d, widths 4d, 2d and d, widened to
// its texts as above.
void SetDetailGridColumnWidths(TDrawGrid& grid, const TGridRows& rows);
// How many pixels the detail grid's client width lacks for every text of its rows, labels
// included, to show whole; 0 when they all fit.
int DetailGridShortfall(TDrawGrid& grid, const TGridRows& rows);

// How many pixels the main window's grids lack for every text of their rows to show whole.
struct TResultGridShortfalls
{
    int Global = 0;
    int Objects = 0;
};
TResultGridShortfalls ResultGridShortfalls(const TResultGridViews& views);
// The panel's resize: the object grid takes 60 % of the panel, then the column widths.
void PanelForDrawGridResultsResize(const TResultGridViews& views);

// The text, or as much of its start as fits the room in pixels followed by an ellipsis, so a
// cut text reads as cut; empty when not even the ellipsis fits.
String FittedCellText(const TCanvas& canvas, const String& text, int room);
// Paint one cell from the rows (nothing without a row for it). Flush-right texts end at the
// cell's right edge; one wider than its cell is drawn from its start, cut as above.
void GlobalDrawGridDrawCell(TDrawGrid& grid, const TGridRows& rows, int ACol, int ARow,
                            const TRect& Rect);
// Column 1 carries " ±" for statistic line 0 (SD), two blanks for line 1 (median) and nothing
// for any other line.
void ResultDrawGridDrawCell(TDrawGrid& grid, const TGridRows& rows, int statisticLine, int ACol,
                            int ARow, const TRect& Rect);
// The detail window's grid of one object: label, value and unit in columns 0 to 2.
void DetailDrawGridDrawCell(TDrawGrid& grid, const TGridRows& rows, int ACol, int ARow,
                            const TRect& Rect);
// Hooks both draw handlers and the panel's resize to the views.
void ConnectResultGrids(const TResultGridViews& views);
