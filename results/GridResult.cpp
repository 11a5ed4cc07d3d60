// Result grid rows: the row objects, the layout of the display items, the row formatting, the
// column widths and the painting of both grids.

#include "results/GridResult.h"

#include "options/FormOptions.h"
#include "platform/ui/ExtControls.h"
#include "platform/ui/Grids.h"
#include "results/FormHistogram.h"
#include "results/ResultFeatures.h"
#include "results/ResultStore.h"
#include "support/KvUtil_Ini.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
constexpr TColor HeaderColour = 0xE18559;

// The length is compared first because the sizes are unsigned: for a text shorter than the suffix
// the subtraction would wrap around.
bool HasSuffix(const String& text, const String& suffix)
{
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

String WithoutSuffix(const String& text, const String& suffix)
{
    return HasSuffix(text, suffix) ? text.substr(0, text.size() - suffix.size()) : text;
}

String LanguageText(const String& key, const String& section, const String& languageFile)
{
    return IniReadString(key, section, languageFile, L"");
}

// A feature with dimension 0 has no length or area to convert, so BuildResultGridLayout keeps its
// plain name even when units are on. An unknown name counts as unscaled too.
bool IsScaledFeature(const String& name)
{
    for (const TResultFeature& feature : ResultFeatures)
        if (name == feature.Name)
            return feature.Dimension > 0;
    return false;
}

// The mark of a text the formatting shortened; such texts may be cut further where drawn.
const String CutMark = L"...";

// Judges by the ending alone, so the cell texts need no extra flag. The mark must therefore stay
// the same here, in ShortenedText and in the digest rows.
bool IsShortened(const String& text)
{
    return HasSuffix(text, CutMark);
}

// The mark comes on top of the kept characters. With keep 16, a name of 16 stays whole and one of
// 30 becomes 16 + 3 = 19 characters.
String ShortenedText(const String& text, size_t keep, const String& empty)
{
    if (text.empty())
        return empty;
    return text.size() > keep ? text.substr(0, keep) + CutMark : text;
}

String FixedGridText(double value, int decimals, const TFormatSettings& fs)
{
    return FloatToStrF(value, ffFixed, 5, decimals, fs);
}

// The row's place relative to the grid's header row picks its colours.
void FillDataCell(TCanvas& canvas, const TGridResult& row, int headerIndex, int ARow, int ACol,
                  const TRect& Rect)
{
    // Counted from the header, so the stripes start alike below it: with the header in row 0, row
    // 1 takes the odd colours and row 2 the even ones.
    const bool even = (ARow - headerIndex) % 2 == 0;
    canvas.Brush.Color = even ? row.EvenBrush : row.OddBrush;
    canvas.FillRect(Rect);
    // HighlightCol is -1 in a new row, which equals no column, so nothing is highlighted until a
    // column is set.
    canvas.Font.Color = row.HighlightCol == ACol ? clWhite : (even ? row.EvenFont : row.OddFont);
    canvas.Font.Style = TFontStyles();
    // Cleared only after the fill, so the text is drawn over the row's colour without a box of its
    // own.
    canvas.Brush.Style = bsClear;
}

// What a grid shows in its data cells: the value column's text, and the column of the unit
// (the detail grid has no SD column, so its unit stands in column 2).
struct TCellTexts
{
    std::function<String(const TGridResult&)> Value;
    int UnitColumn = 3;

    String Text(const TGridResult& row, int ACol) const
    {
        // The unit column is tested before the SD column. With UnitColumn 2, as in the detail
        // grid, column 2 shows the unit and the SD is never reached; with 3, column 2 shows the
        // SD.
        if (ACol == 0)
            return row.Label;
        if (ACol == 1)
            return Value(row);
        if (ACol == UnitColumn)
            return row.Unit;
        return ACol == 2 ? row.SD : String();
    }
    // Labels and units stand this many font sizes into their cell; the rest are flush right.
    int Indent(int ACol) const { return ACol == 0 ? 2 : (ACol == UnitColumn ? 1 : 0); }
    // The columns without an indent are the numeric ones, value and SD, so their last digits line
    // up at the right edge.
    bool RightAligned(int ACol) const { return Indent(ACol) == 0; }
};

String PlainValue(const TGridResult& row)
{
    return row.Value;
}

const TCellTexts PlainValueTexts{PlainValue};
const TCellTexts DetailCellTexts{PlainValue, 2};

TCellTexts ObjectCellTexts(int statisticLine)
{
    return {[statisticLine](const TGridResult& row)
            {
                if (statisticLine == 0)
                    return row.Value + L" ±";
                return statisticLine == 1 ? row.Value + L"  " : String();
            }};
}

// A left-aligned text that is too long loses its end at the cell's edge, which reads as cut; a
// flush-right one would lose its start, so it is cut at its end instead.
void DrawCellText(TCanvas& canvas, const TRect& Rect, int left, bool right, const String& text)
{
    if (!right)
    {
        canvas.TextOut(left, Rect.Top + 1, text);
        return;
    }
    const String shown = FittedCellText(canvas, text, Rect.Width());
    canvas.TextOut(Rect.Right - canvas.TextWidth(shown), Rect.Top + 1, shown);
}

void DrawGridCell(TDrawGrid& grid, const TGridRows& rows, int& headerIndex, int ACol, int ARow,
                  const TRect& Rect, const TCellTexts& texts)
{
    // The grid's row count is set before the row objects are rebuilt, so a cell may be asked for
    // that has no row yet. It is then left unpainted.
    if (ARow < 0 || ARow >= static_cast<int>(rows.size()) || !rows[static_cast<size_t>(ARow)])
        return;
    const TGridResult& row = *rows[static_cast<size_t>(ARow)];
    TCanvas& canvas = *grid.Canvas();
    const int s = canvas.Font.Size();
    if (row.IsHeader)
    {
        // The caller keeps this index between cells, as the data rows below need it for their
        // stripes. It starts at 0, which is where BuildGridRows puts the header.
        headerIndex = ARow;
        canvas.Brush.Color = HeaderColour;
        canvas.FillRect(Rect);
        // Header text stands in the first column only; the other header cells just get the fill.
        if (ACol == 0)
        {
            canvas.Brush.Style = bsClear;
            canvas.Font.Color = row.HeaderFont;
            canvas.Font.Style = TFontStyles() << fsBold;
            DrawCellText(canvas, Rect, Rect.Left + s, false, row.Label);
        }
    }
    else
    {
        FillDataCell(canvas, row, headerIndex, ARow, ACol, Rect);
        DrawCellText(canvas, Rect, Rect.Left + texts.Indent(ACol) * s, texts.RightAligned(ACol),
                     texts.Text(row, ACol));
    }
    // The text steps leave the brush clear, so it is made solid again for whatever is painted next
    // on this canvas.
    canvas.Brush.Style = bsSolid;
}

// The width a column needs for the widest of its data texts, shortened ones only with
// withShortened; every text keeps half a font size clear of the neighbouring column.
int WidestTextWidth(const TCanvas& canvas, const TGridRows& rows, const TCellTexts& texts, int ACol,
                    bool withShortened, int gridLine)
{
    const int s = canvas.Font.Size();
    // At font size 9 a label needs 2 * 9 + 4 = 22 pixels besides its text, a value only 4; s / 2
    // is an integer division.
    const int inset = texts.Indent(ACol) * s + s / 2;
    int widest = 0;
    for (const TGridResult* row : rows)
    {
        // Header labels do not count, so a long heading cannot push the columns apart.
        if (!row || row->IsHeader)
            continue;
        const String text = texts.Text(*row, ACol);
        // Empty texts are passed over, so a result of 0 means that the column has no text to show.
        // WidenLabelsFromSpareRoom and TextsShortfall rely on that.
        if (!text.empty() && (withShortened || !IsShortened(text)))
            widest = std::max(widest, inset + canvas.TextWidth(text) + gridLine);
    }
    return widest;
}

// Every column right of the labels that needs more room for its texts takes it from the label
// column, at most spare pixels in all.
void WidenColumnsFromLabels(TDrawGrid& grid, const TGridRows& rows, const TCellTexts& texts,
                            bool withShortened, int spare)
{
    const TCanvas& canvas = *grid.Canvas();
    // Goes from left to right, so the value column has the first claim on the spare room.
    for (int col = 1; col < grid.ColCount(); ++col)
    {
        const int needed =
            WidestTextWidth(canvas, rows, texts, col, withShortened, grid.GridLineWidth());
        // A column of 40 that needs 55 with 10 spare gets 10, and the columns after it get
        // nothing. The upper bound is kept at 0 or more because spare may come in negative, and
        // std::clamp requires its bounds in order.
        const int gain = std::clamp(needed - grid.ColWidths(col), 0, std::max(spare, 0));
        grid.SetColWidths(col, grid.ColWidths(col) + gain);
        // What one column gains the label column loses, so the total width of the grid does not
        // change.
        grid.SetColWidths(0, grid.ColWidths(0) - gain);
        spare -= gain;
    }
}

// Labels too long for their column take back what the other columns have beyond their widest
// text, shortened ones included, so no value is cut for them. A column without any text keeps
// its width (the global grid's one-pixel SD column).
void WidenLabelsFromSpareRoom(TDrawGrid& grid, const TGridRows& rows, const TCellTexts& texts)
{
    const TCanvas& canvas = *grid.Canvas();
    const int line = grid.GridLineWidth();
    // Zero or negative when the labels already fit; the loop is then not entered.
    int wanted = WidestTextWidth(canvas, rows, texts, 0, true, line) - grid.ColWidths(0);
    for (int col = 1; col < grid.ColCount() && wanted > 0; ++col)
    {
        const int needed = WidestTextWidth(canvas, rows, texts, col, true, line);
        // A column of 80 that needs 50 could give 30, but with 20 wanted it gives 20 and keeps 60.
        // One that is itself too narrow gives a negative difference, which the clamp turns into 0.
        const int gain = needed > 0 ? std::clamp(grid.ColWidths(col) - needed, 0, wanted) : 0;
        grid.SetColWidths(col, grid.ColWidths(col) - gain);
        grid.SetColWidths(0, grid.ColWidths(0) + gain);
        wanted -= gain;
    }
}

// The texts that must show whole may narrow the label column down to half its width; shortened
// names and digests get only the room its labels do not need; labels get what the rest leave.
// What still does not fit is cut where it is drawn.
void WidenColumnsToTexts(TDrawGrid& grid, const TGridRows& rows, const TCellTexts& texts)
{
    TCanvas& canvas = *grid.Canvas();
    // Painting a header leaves a bold font on the canvas, so the grid's own font is set before
    // anything is measured.
    canvas.Font.Assign(grid.EffectiveFont());
    // With a label column of 200, at most 100 pixels go to the texts that must show whole.
    WidenColumnsFromLabels(grid, rows, texts, false, grid.ColWidths(0) / 2);
    const int labels = WidestTextWidth(canvas, rows, texts, 0, true, grid.GridLineWidth());
    // The label width is read again, since the step above may have narrowed it. If the labels
    // already lack room the difference is negative and nothing moves.
    WidenColumnsFromLabels(grid, rows, texts, true, grid.ColWidths(0) - labels);
    WidenLabelsFromSpareRoom(grid, rows, texts);
}

void ColumnWidths(TDrawGrid& grid, double d, std::initializer_list<double> factors)
{
    int column = 0;
    // Each width is truncated on its own. A width of 300 with factors 4, 2, 1.5 and 1 has d = 300
    // / 8.5 = 35.29 and gives 141, 70, 52 and 35, so 2 pixels stay free.
    for (double factor : factors)
        grid.SetColWidths(column++, static_cast<int>(factor * d));
}

int CheckedCount(const TCheckListBox& list)
{
    int count = 0;
    for (int i = 0; i < list.Count(); ++i)
        count += list.Checked(i) ? 1 : 0;
    return count;
}

// How many pixels the grid's client width lacks for every text of its rows to show whole. A
// column without any text keeps its width, so the others cannot have it.
int TextsShortfall(TDrawGrid& grid, const TGridRows& rows, const TCellTexts& texts)
{
    TCanvas& canvas = *grid.Canvas();
    // Measured with the same font as in WidenColumnsToTexts, so both agree on what fits.
    canvas.Font.Assign(grid.EffectiveFont());
    int needed = 0;
    for (int col = 0; col < grid.ColCount(); ++col)
    {
        const int widest = WidestTextWidth(canvas, rows, texts, col, true, grid.GridLineWidth());
        needed += widest > 0 ? widest : grid.ColWidths(col);
    }
    // Texts that need 320 in a client width of 300 give 20; a grid with room to spare gives 0, not
    // a negative number.
    return std::max(0, needed - grid.ClientWidth());
}
} // namespace

// The caller owns the row; in the grid lists FreeGridRows deletes it. It starts as a data row with
// empty texts to be filled later, and BuildGridRows turns the first one into the header.
TGridResult* NewMainGridRow()
{
    auto* row = new TGridResult;
    row->HighlightCol = -1;
    row->HeaderBrush = HeaderColour;
    row->HeaderFont = 0xFFFFFF;
    row->EvenBrush = 0xF3F1E7;
    row->EvenFont = 0;
    row->OddBrush = 0xFFFFFF;
    row->OddFont = 0;
    return row;
}

// Empties the list and the separate count together, so that neither refers to a deleted row.
// Pointers to rows kept elsewhere are invalid afterwards.
void FreeGridRows(TGridRows& rows, int& rowCount)
{
    for (TGridResult* row : rows)
        delete row;
    rows.clear();
    rowCount = 0;
}

// newRowCount includes the header, so a grid of five features needs 6. With 0 the old rows are
// still freed and no header is made.
void BuildGridRows(TGridRows& rows, int& rowCount, int newRowCount, const String& headerKey,
                   const String& languageFile)
{
    FreeGridRows(rows, rowCount);
    for (int i = 0; i < newRowCount; ++i)
        rows.push_back(NewMainGridRow());
    rowCount = newRowCount;
    if (rows.empty())
        return;
    rows[0]->IsHeader = true;
    rows[0]->Label = LanguageText(headerKey, L"FormMain", languageFile);
}

std::vector<String> CheckedFeatureNames(const TCheckListBox& list)
{
    std::vector<String> names;
    for (int i = 0; i < list.Count(); ++i)
    {
        if (!list.Checked(i))
            continue;
        // An entry that carries its own item names its feature itself; for others the position in
        // the list has to match the feature table.
        const auto* item = dynamic_cast<const TCheckListBoxResultItem*>(list.Items()->Objects(i));
        names.push_back(item ? item->FeatureName : String(ResultFeatureAt(i).Name));
    }
    return names;
}

void AddGlobalResultRow(TResult& store, const String& name, int row, int decimals,
                        const String& unit, bool isSD, const String& languageFile)
{
    // The item is added with an empty text, which FormatResultGridRow shows as a dash until a
    // result is stored. It is then looked up by name to set the remaining fields.
    store.AddString(name, String());
    TResultItem* item = store.Find(name);
    item->GridRow = row;
    item->Unit = unit;
    item->Decimals = decimals;
    item->IsSD = isSD;
    // An SD item shares its row with the mean, and that one supplies the label.
    if (isSD)
        return;
    // Removes Unit before Mean, as they stand in that order from the end: AreaMeanUnit becomes
    // AreaMean and then Area. The other way round Mean would not be found at the end and would
    // stay in the key.
    const String key = WithoutSuffix(WithoutSuffix(name, L"Unit"), L"Mean");
    item->Caption = LanguageText(L"FormLanguage.ValueListEditorResultNames." + key, L"FormLanguage",
                                 languageFile);
}

// Both items get the same row number: the mean fills label and value, the SD its own column.
void AddFeatureResultRows(TResult& store, const String& feature, int row, int decimals,
                          bool withUnits, const String& languageFile)
{
    const String unit = withUnits ? L"Unit" : L"";
    AddGlobalResultRow(store, feature + L"Mean" + unit, row, decimals, String(), false,
                       languageFile);
    AddGlobalResultRow(store, feature + L"SD" + unit, row, decimals, String(), true, languageFile);
}

// The order of the items is part of the layout. InitResultGrids sends the first
// GlobalGridItemCount items to the global grid and the rest to the object grid, so that constant
// has to match the three tables here: 6 + 3 + 5 = 14.
void BuildResultGridLayout(const TResultGridViews& views)
{
    TResult& store = *views.ResultStore;
    const String& language = views.LanguageFilePath;
    const bool withUnits = FormOptions->CheckBoxUseUnit->Checked();
    store.Clear();
    struct TGlobalRow
    {
        const wchar_t* name;
        int decimals;
    };
    const TGlobalRow plain[] = {{L"FileName", 0}, {L"Date", 0},    {L"Time", 0},
                                {L"Count", 0},    {L"ManIncl", 0}, {L"ManExcl", 0}};
    const TGlobalRow areas[] = {{L"Area", 0}, {L"Density", 0}, {L"ObjectArea", 0}};
    const TGlobalRow rest[] = {{L"Porosity", 2},
                               {L"EdgePercent", 2},
                               {L"SHAFile", 0},
                               {L"SHAOptions", 0},
                               {L"SHAResult", 0}};
    // Row 0 is the header, so the items start at 1.
    int row = 1;
    for (const TGlobalRow& r : plain)
        AddGlobalResultRow(store, r.name, row++, r.decimals, String(), false, language);
    // With units the areas are stored under a name ending in Unit and shown with 2 decimals; in
    // pixels they are whole numbers.
    for (const TGlobalRow& r : areas)
        AddGlobalResultRow(store, withUnits ? String(r.name) + L"Unit" : String(r.name), row++,
                           withUnits ? 2 : 0, String(), false, language);
    for (const TGlobalRow& r : rest)
        AddGlobalResultRow(store, r.name, row++, r.decimals, String(), false, language);
    // The features go into the other grid, so the count starts again below that grid's header.
    row = 1;
    for (const String& feature : CheckedFeatureNames(*FormOptions->CheckListResults))
        AddFeatureResultRows(store, feature, row++, 2, withUnits && IsScaledFeature(feature),
                             language);
}

// With two decimals 0.004 would read as 0.00, so small positive values take the exponent form.
// Zero, 0.01 itself and negative values stay in fixed notation.
String FormatGridValue(double value, int decimals, const TFormatSettings& fs)
{
    if (value > 0.0 && value < 0.01)
        return FloatToStrF(value, ffExponent, 3, decimals, fs);
    return FixedGridText(value, decimals, fs);
}

// Carries one store item into its row object; repainting is left to the caller. An item whose row
// number lies outside the given rows is ignored.
void FormatResultGridRow(const TResultItem& item, const TGridRows& rows, const TFormatSettings& fs)
{
    if (item.GridRow < 0 || item.GridRow >= static_cast<int>(rows.size()) ||
        !rows[static_cast<size_t>(item.GridRow)])
        return;
    TGridResult& row = *rows[static_cast<size_t>(item.GridRow)];
    const String& text = item.Text;
    if (item.Name == L"FileName" || item.Name == L"Date" || item.Name == L"Time")
    {
        row.Label = item.Caption;
        row.Value = item.Name == L"FileName" ? ShortenedText(text, 16, L"-")
                                             : (text.empty() ? String(L"-") : text);
    }
    else if (item.Name == L"SHAFile" || item.Name == L"SHAOptions" || item.Name == L"SHAResult")
    {
        row.Label = item.Caption;
        // The first 8 characters are enough to compare digests by eye. The mark is always added,
        // so the column widths treat the text as a shortened one.
        row.Value = text.empty() ? String(L" - ") : text.substr(0, 8) + CutMark;
    }
    else if (!item.IsSD)
    {
        row.Label = item.Caption;
        // Whether there is a result is decided by the text, while the number shown comes from
        // DoubleValue; a stored zero therefore appears as a number and not as a dash.
        row.Value =
            text.empty() ? String(L" - ") : FormatGridValue(item.DoubleValue, item.Decimals, fs);
        row.Unit = item.Unit;
    }
    else
    {
        // The text -1 stands for a missing deviation and shows the same dash as an empty one.
        row.SD = text.empty() || text == L"-1" ? String(L" - ")
                                               : FixedGridText(item.DoubleValue, item.Decimals, fs);
        row.Unit = item.Unit;
    }
}

void SetResultGridColumnWidths(const TResultGridViews& views, bool alwaysClient)
{
    TDrawGrid& objects = *views.ResultDrawGrid;
    // Up to 11 rows, header included, the full width is shared out; from 12 on the client width,
    // which leaves out a vertical scroll bar.
    const bool client = alwaysClient || objects.RowCount() > 11;
    ColumnWidths(objects, (client ? objects.ClientWidth() : objects.Width()) / 8.5, {4, 2, 1.5, 1});
    // Room for the widest statistic mark, the SD's " ±", whichever line is chosen.
    WidenColumnsToTexts(objects, *views.ResultGridRows, ObjectCellTexts(0));
    TDrawGrid& global = *views.GlobalDrawGrid;
    // The factors cover 5.5 of 6.5 parts. The unit column takes the last part below, and the SD
    // column between them shrinks to one pixel.
    ColumnWidths(global, global.ClientWidth() / 6.5, {4, 1.5});
    // The global grid has no SD column to show.
    global.SetColWidths(2, 1);
    global.SetColWidths(3, static_cast<int>(global.ClientWidth() / 6.5));
    // Comes after all four widths are set, because it only moves pixels between the columns.
    WidenColumnsToTexts(global, *views.GlobalGridRows, PlainValueTexts);
}

void SetDetailGridColumnWidths(TDrawGrid& grid, const TGridRows& rows)
{
    // The factors add up to 7, so the three columns share the whole client width before the texts
    // are taken into account.
    ColumnWidths(grid, grid.ClientWidth() / 7.0, {4, 2, 1});
    WidenColumnsToTexts(grid, rows, DetailCellTexts);
}

int DetailGridShortfall(TDrawGrid& grid, const TGridRows& rows)
{
    return TextsShortfall(grid, rows, DetailCellTexts);
}

// Measures with the same texts as SetResultGridColumnWidths, including the wide " ±" mark, so the
// answer does not change with the chosen statistic.
TResultGridShortfalls ResultGridShortfalls(const TResultGridViews& views)
{
    return {TextsShortfall(*views.GlobalDrawGrid, *views.GlobalGridRows, PlainValueTexts),
            TextsShortfall(*views.ResultDrawGrid, *views.ResultGridRows, ObjectCellTexts(0))};
}

// Sets both grids up for a new analysis from the options: one object row per checked feature plus
// the header, and a fixed number of global rows. Each grid's row objects must be rebuilt before
// its items are formatted, since the formatting writes into them.
void InitResultGrids(const TResultGridViews& views)
{
    TResult& store = *views.ResultStore;
    store.Clear();
    TDrawGrid& objects = *views.ResultDrawGrid;
    objects.SetRowCount(CheckedCount(*FormOptions->CheckListResults) + 1);
    BuildGridRows(*views.ResultGridRows, *views.ResultGridRowCount, objects.RowCount(),
                  L"FormMain.ResObjects.Caption", views.LanguageFilePath);
    BuildResultGridLayout(views);
    // The items behind the global ones are the mean and SD pairs, each pair filling one object
    // row.
    for (int i = GlobalGridItemCount; i < store.Count(); ++i)
        FormatResultGridRow(*store.Item(i), *views.ResultGridRows);
    views.GlobalDrawGrid->SetRowCount(GlobalGridItemCount + 1);
    BuildGridRows(*views.GlobalGridRows, *views.GlobalGridRowCount,
                  views.GlobalDrawGrid->RowCount(), L"FormMain.ResGlobal.Caption",
                  views.LanguageFilePath);
    SetResultGridColumnWidths(views, false);
    for (int i = 0; i < GlobalGridItemCount && i < store.Count(); ++i)
        FormatResultGridRow(*store.Item(i), *views.GlobalGridRows);
    // New results are read from their first row, wherever the last ones were scrolled to.
    for (TDrawGrid* grid : {views.GlobalDrawGrid, &objects})
        grid->SetTopRow(grid->FixedRows());
    // The cells are drawn from the row objects, and changing those does not repaint anything by
    // itself.
    views.GlobalDrawGrid->Invalidate();
    objects.Invalidate();
}

void ResetResultDisplays(const THistogramViews& histogram, const TResultGridViews& grids)
{
    ResetHistogramViews(histogram);
    InitResultGrids(grids);
}

void PanelForDrawGridResultsResize(const TResultGridViews& views)
{
    TDrawGrid& objects = *views.ResultDrawGrid;
    // The object grid gets 60 percent of the panel, truncated: 600 of 1000 pixels. The columns are
    // shared out afterwards, as they depend on the new width.
    objects.SetWidth(static_cast<int>(views.PanelForDrawGridResults->Width() * 0.6));
    SetResultGridColumnWidths(views, true);
}

String FittedCellText(const TCanvas& canvas, const String& text, int room)
{
    if (canvas.TextWidth(text) <= room)
        return text;
    const String ellipsis = L"\u2026";
    // Tries ever shorter beginnings with an ellipsis, down to the ellipsis alone. The test comes
    // before the decrement, so the unsigned counter ends after 0 without another pass.
    for (size_t keep = text.size(); keep-- > 0;)
    {
        const String cut = text.substr(0, keep) + ellipsis;
        if (canvas.TextWidth(cut) <= room)
            return cut;
    }
    // Not even the ellipsis fits, so the cell stays blank.
    return String();
}

void GlobalDrawGridDrawCell(TDrawGrid& grid, const TGridRows& rows, int ACol, int ARow,
                            const TRect& Rect)
{
    // Each of the three drawing functions has its own index, so the header of one kind of grid
    // does not shift the stripes of another.
    static int headerIndex = 0;
    DrawGridCell(grid, rows, headerIndex, ACol, ARow, Rect, PlainValueTexts);
}

void ResultDrawGridDrawCell(TDrawGrid& grid, const TGridRows& rows, int statisticLine, int ACol,
                            int ARow, const TRect& Rect)
{
    static int headerIndex = 0;
    DrawGridCell(grid, rows, headerIndex, ACol, ARow, Rect, ObjectCellTexts(statisticLine));
}

void DetailDrawGridDrawCell(TDrawGrid& grid, const TGridRows& rows, int ACol, int ARow,
                            const TRect& Rect)
{
    static int headerIndex = 0;
    DrawGridCell(grid, rows, headerIndex, ACol, ARow, Rect, DetailCellTexts);
}

// The handlers hold their own copy of views, so the caller's structure may go after the call. The
// grids and row lists it points to must last as long as the handlers can fire.
void ConnectResultGrids(const TResultGridViews& views)
{
    views.GlobalDrawGrid->OnDrawCell =
        [views](TObject*, int ACol, int ARow, TRect Rect, TGridDrawState)
    { GlobalDrawGridDrawCell(*views.GlobalDrawGrid, *views.GlobalGridRows, ACol, ARow, Rect); };
    views.ResultDrawGrid->OnDrawCell =
        [views](TObject*, int ACol, int ARow, TRect Rect, TGridDrawState)
    {
        // The chosen statistic is read for every cell drawn, so a new choice takes effect with the
        // next repaint and needs no new rows.
        ResultDrawGridDrawCell(*views.ResultDrawGrid, *views.ResultGridRows,
                               FormOptions->ComboBoxStatistic->ItemIndex(), ACol, ARow, Rect);
    };
    views.PanelForDrawGridResults->OnResize = [views](TObject*)
    { PanelForDrawGridResultsResize(views); };
}
