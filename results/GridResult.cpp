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

#include <cmath>

namespace
{
constexpr TColor HeaderColour = 0xE18559;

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

bool IsScaledFeature(const String& name)
{
    for (const TResultFeature& feature : ResultFeatures)
        if (name == feature.Name)
            return feature.Dimension > 0;
    return false;
}

String ShortenedText(const String& text, size_t keep, const String& empty)
{
    if (text.empty())
        return empty;
    return text.size() > keep ? text.substr(0, keep) + L"..." : text;
}

String FixedGridText(double value, int decimals, const TFormatSettings& fs)
{
    return FloatToStrF(value, ffFixed, 5, decimals, fs);
}

// The row's place relative to the grid's header row picks its colours.
void FillDataCell(TCanvas& canvas, const TGridResult& row, int headerIndex, int ARow, int ACol,
                  const TRect& Rect)
{
    const bool even = (ARow - headerIndex) % 2 == 0;
    canvas.Brush.Color = even ? row.EvenBrush : row.OddBrush;
    canvas.FillRect(Rect);
    canvas.Font.Color = row.HighlightCol == ACol ? clWhite : (even ? row.EvenFont : row.OddFont);
    canvas.Font.Style = TFontStyles();
    canvas.Brush.Style = bsClear;
}

void DrawRightAligned(TCanvas& canvas, const TRect& Rect, const String& text)
{
    canvas.TextOut(Rect.Right - canvas.TextWidth(text), Rect.Top + 1, text);
}

// What every cell shares; the value column differs between the grids, and the detail grid
// has no SD column, so its unit stands in column 2.
template <typename TValueText>
void DrawGridCell(TDrawGrid& grid, const TGridRows& rows, int& headerIndex, int ACol, int ARow,
                  const TRect& Rect, TValueText valueText, int unitColumn = 3)
{
    if (ARow < 0 || ARow >= static_cast<int>(rows.size()) || !rows[static_cast<size_t>(ARow)])
        return;
    const TGridResult& row = *rows[static_cast<size_t>(ARow)];
    TCanvas& canvas = *grid.Canvas();
    const int s = canvas.Font.Size();
    if (row.IsHeader)
    {
        headerIndex = ARow;
        canvas.Brush.Color = HeaderColour;
        canvas.FillRect(Rect);
        if (ACol == 0)
        {
            canvas.Brush.Style = bsClear;
            canvas.Font.Color = row.HeaderFont;
            canvas.Font.Style = TFontStyles() << fsBold;
            canvas.TextOut(Rect.Left + s, Rect.Top + 1, row.Label);
        }
    }
    else
    {
        FillDataCell(canvas, row, headerIndex, ARow, ACol, Rect);
        if (ACol == 0)
            canvas.TextOut(Rect.Left + 2 * s, Rect.Top + 1, row.Label);
        else if (ACol == 1)
            DrawRightAligned(canvas, Rect, valueText(row));
        else if (ACol == unitColumn)
            canvas.TextOut(Rect.Left + s, Rect.Top + 1, row.Unit);
        else if (ACol == 2)
            DrawRightAligned(canvas, Rect, row.SD);
    }
    canvas.Brush.Style = bsSolid;
}

void ColumnWidths(TDrawGrid& grid, double d, std::initializer_list<double> factors)
{
    int column = 0;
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
} // namespace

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

void FreeGridRows(TGridRows& rows, int& rowCount)
{
    for (TGridResult* row : rows)
        delete row;
    rows.clear();
    rowCount = 0;
}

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
        const auto* item = dynamic_cast<const TCheckListBoxResultItem*>(list.Items()->Objects(i));
        names.push_back(item ? item->FeatureName : String(ResultFeatureAt(i).Name));
    }
    return names;
}

void AddGlobalResultRow(TResult& store, const String& name, int row, int decimals,
                        const String& unit, bool isSD, const String& languageFile)
{
    store.AddString(name, String());
    TResultItem* item = store.Find(name);
    item->GridRow = row;
    item->Unit = unit;
    item->Decimals = decimals;
    item->IsSD = isSD;
    if (isSD)
        return;
    const String key = WithoutSuffix(WithoutSuffix(name, L"Unit"), L"Mean");
    item->Caption = LanguageText(L"FormLanguage.ValueListEditorResultNames." + key, L"FormLanguage",
                                 languageFile);
}

void AddFeatureResultRows(TResult& store, const String& feature, int row, int decimals,
                          bool withUnits, const String& languageFile)
{
    const String unit = withUnits ? L"Unit" : L"";
    AddGlobalResultRow(store, feature + L"Mean" + unit, row, decimals, String(), false,
                       languageFile);
    AddGlobalResultRow(store, feature + L"SD" + unit, row, decimals, String(), true, languageFile);
}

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
    int row = 1;
    for (const TGlobalRow& r : plain)
        AddGlobalResultRow(store, r.name, row++, r.decimals, String(), false, language);
    for (const TGlobalRow& r : areas)
        AddGlobalResultRow(store, withUnits ? String(r.name) + L"Unit" : String(r.name), row++,
                           withUnits ? 2 : 0, String(), false, language);
    for (const TGlobalRow& r : rest)
        AddGlobalResultRow(store, r.name, row++, r.decimals, String(), false, language);
    row = 1;
    for (const String& feature : CheckedFeatureNames(*FormOptions->CheckListResults))
        AddFeatureResultRows(store, feature, row++, 2, withUnits && IsScaledFeature(feature),
                             language);
}

String FormatGridValue(double value, int decimals, const TFormatSettings& fs)
{
    if (value > 0.0 && value < 0.01)
        return FloatToStrF(value, ffExponent, 3, decimals, fs);
    return FixedGridText(value, decimals, fs);
}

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
        row.Value = text.empty() ? String(L" - ") : text.substr(0, 8) + L"...";
    }
    else if (!item.IsSD)
    {
        row.Label = item.Caption;
        row.Value =
            text.empty() ? String(L" - ") : FormatGridValue(item.DoubleValue, item.Decimals, fs);
        row.Unit = item.Unit;
    }
    else
    {
        row.SD = text.empty() || text == L"-1" ? String(L" - ")
                                               : FixedGridText(item.DoubleValue, item.Decimals, fs);
        row.Unit = item.Unit;
    }
}

void SetResultGridColumnWidths(const TResultGridViews& views, bool alwaysClient)
{
    TDrawGrid& objects = *views.ResultDrawGrid;
    const bool client = alwaysClient || objects.RowCount() > 11;
    ColumnWidths(objects, (client ? objects.ClientWidth() : objects.Width()) / 8.5, {4, 2, 1.5, 1});
    TDrawGrid& global = *views.GlobalDrawGrid;
    ColumnWidths(global, global.ClientWidth() / 6.5, {4, 1.5});
    // The global grid has no SD column to show.
    global.SetColWidths(2, 1);
    global.SetColWidths(3, static_cast<int>(global.ClientWidth() / 6.5));
}

void InitResultGrids(const TResultGridViews& views)
{
    TResult& store = *views.ResultStore;
    store.Clear();
    TDrawGrid& objects = *views.ResultDrawGrid;
    objects.SetRowCount(CheckedCount(*FormOptions->CheckListResults) + 1);
    BuildGridRows(*views.ResultGridRows, *views.ResultGridRowCount, objects.RowCount(),
                  L"FormMain.ResObjects.Caption", views.LanguageFilePath);
    BuildResultGridLayout(views);
    for (int i = GlobalGridItemCount; i < store.Count(); ++i)
        FormatResultGridRow(*store.Item(i), *views.ResultGridRows);
    views.GlobalDrawGrid->SetRowCount(GlobalGridItemCount + 1);
    BuildGridRows(*views.GlobalGridRows, *views.GlobalGridRowCount,
                  views.GlobalDrawGrid->RowCount(), L"FormMain.ResGlobal.Caption",
                  views.LanguageFilePath);
    SetResultGridColumnWidths(views, false);
    for (int i = 0; i < GlobalGridItemCount && i < store.Count(); ++i)
        FormatResultGridRow(*store.Item(i), *views.GlobalGridRows);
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
    objects.SetWidth(static_cast<int>(views.PanelForDrawGridResults->Width() * 0.6));
    SetResultGridColumnWidths(views, true);
}

void GlobalDrawGridDrawCell(TDrawGrid& grid, const TGridRows& rows, int ACol, int ARow,
                            const TRect& Rect)
{
    static int headerIndex = 0;
    DrawGridCell(grid, rows, headerIndex, ACol, ARow, Rect,
                 [](const TGridResult& row) { return row.Value; });
}

void ResultDrawGridDrawCell(TDrawGrid& grid, const TGridRows& rows, int statisticLine, int ACol,
                            int ARow, const TRect& Rect)
{
    static int headerIndex = 0;
    DrawGridCell(grid, rows, headerIndex, ACol, ARow, Rect,
                 [statisticLine](const TGridResult& row)
                 {
                     if (statisticLine == 0)
                         return row.Value + L" ±";
                     return statisticLine == 1 ? row.Value + L"  " : String();
                 });
}

void DetailDrawGridDrawCell(TDrawGrid& grid, const TGridRows& rows, int ACol, int ARow,
                            const TRect& Rect)
{
    static int headerIndex = 0;
    DrawGridCell(
        grid, rows, headerIndex, ACol, ARow, Rect, [](const TGridResult& row) { return row.Value; },
        2);
}

void ConnectResultGrids(const TResultGridViews& views)
{
    views.GlobalDrawGrid->OnDrawCell =
        [views](TObject*, int ACol, int ARow, TRect Rect, TGridDrawState)
    { GlobalDrawGridDrawCell(*views.GlobalDrawGrid, *views.GlobalGridRows, ACol, ARow, Rect); };
    views.ResultDrawGrid->OnDrawCell =
        [views](TObject*, int ACol, int ARow, TRect Rect, TGridDrawState)
    {
        ResultDrawGridDrawCell(*views.ResultDrawGrid, *views.ResultGridRows,
                               FormOptions->ComboBoxStatistic->ItemIndex(), ACol, ARow, Rect);
    };
    views.PanelForDrawGridResults->OnResize = [views](TObject*)
    { PanelForDrawGridResultsResize(views); };
}
