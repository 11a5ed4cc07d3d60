#include "results/GridResult.h"

#include "ResultsTestSupport.h"
#include "platform/ui/ExtControls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/StdControls.h"
#include "results/ResultStore.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace
{
struct RowCase
{
    const char* name;
    const wchar_t* itemName;
    const wchar_t* text;
    double value;
    int decimals;
    bool isSD;
    const wchar_t* expected; // Value, or SD for an SD item
};

class GridRowFormat : public ::testing::TestWithParam<RowCase>
{
};

TEST_P(GridRowFormat, ShowsTheStoreText)
{
    const RowCase& c = GetParam();
    TResultItem item;
    item.Name = c.itemName;
    item.Caption = L"caption";
    item.Text = c.text;
    item.DoubleValue = c.value;
    item.Decimals = c.decimals;
    item.IsSD = c.isSD;
    item.Unit = L"mm";
    item.GridRow = 1;
    TGridResult header, row;
    const TGridRows rows = {&header, &row};
    TFormatSettings german = TFormatSettings::Invariant();
    german.DecimalSeparator = L',';
    FormatResultGridRow(item, rows, german);
    EXPECT_EQ(c.isSD ? row.SD : row.Value, c.expected);
    EXPECT_EQ(row.Label, c.isSD ? L"" : L"caption");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GridRowFormat,
    ::testing::Values(
        RowCase{"SmallIsExponent", L"SizeMean", L"x", 0.005, 2, false, L"5,00E-03"},
        RowCase{"HundredthIsFixed", L"SizeMean", L"x", 0.01, 2, false, L"0,01"},
        RowCase{"ZeroIsFixed", L"SizeMean", L"x", 0.0, 2, false, L"0,00"},
        RowCase{"NegativeIsFixed", L"SizeMean", L"x", -0.005, 2, false, L"-0,01"},
        RowCase{"EmptyValue", L"Count", L"", 3.0, 0, false, L" - "},
        RowCase{"SmallSDStaysFixed", L"SizeSD", L"x", 0.005, 2, true, L"0,01"},
        RowCase{"SDOfOneObject", L"SizeSD", L"-1", -1.0, 2, true, L" - "},
        RowCase{"EmptySD", L"SizeSD", L"", 4.0, 2, true, L" - "},
        RowCase{"FileNameOf16", L"FileName", L"abcdefghijklmnop", 0, 0, false, L"abcdefghijklmnop"},
        RowCase{"FileNameOf17", L"FileName", L"abcdefghijklmnopq", 0, 0, false,
                L"abcdefghijklmnop..."},
        RowCase{"EmptyDate", L"Date", L"", 0, 0, false, L"-"},
        RowCase{"Digest", L"SHAFile", L"0123456789abcdef", 0, 0, false, L"01234567..."},
        RowCase{"EmptyDigest", L"SHAResult", L"", 0, 0, false, L" - "}),
    [](const auto& row) { return row.param.name; });

// Beyond five digits before the separator the fixed format turns to exponent notation.
TEST(GridRowFormat, SixDigitsSwitchToExponent)
{
    TFormatSettings german = TFormatSettings::Invariant();
    german.DecimalSeparator = L',';
    EXPECT_EQ(FormatGridValue(123456.0, 2, german).substr(0, 7), L"1,2346E");
    EXPECT_EQ(FormatGridValue(99999.0, 2, german), L"99999,00");
}

TEST(GridRowFormat, RowsOutsideTheArrayAreLeftAlone)
{
    TGridResult row;
    const TGridRows rows = {&row};
    TResultItem item;
    item.Name = L"Count";
    item.Text = L"4";
    item.DoubleValue = 4;
    for (int gridRow : {-1, 1, 7})
    {
        item.GridRow = gridRow;
        FormatResultGridRow(item, rows);
        EXPECT_EQ(row.Value, L"") << gridRow;
    }
}

TEST_F(ResultGrids, LayoutPutsGlobalItemsFirstThenCheckedFeaturesInListOrder)
{
    FormOptions->CheckBoxUseUnit->SetChecked(true);
    Check({8, 5});
    BuildResultGridLayout(views);
    const std::vector<String> expected = {L"FileName",
                                          L"Date",
                                          L"Time",
                                          L"Count",
                                          L"ManIncl",
                                          L"ManExcl",
                                          L"AreaUnit",
                                          L"DensityUnit",
                                          L"ObjectAreaUnit",
                                          L"Porosity",
                                          L"EdgePercent",
                                          L"SHAFile",
                                          L"SHAOptions",
                                          L"SHAResult",
                                          L"BrightMean",
                                          L"BrightSD",
                                          L"RadiusOuterCircleMeanUnit",
                                          L"RadiusOuterCircleSDUnit"};
    EXPECT_EQ(StoreNames(), expected);
    const TResultItem& area = *store.Find(L"AreaUnit");
    EXPECT_EQ(area.Caption, L"Fläche");
    EXPECT_EQ(area.GridRow, 7);
    EXPECT_EQ(area.Decimals, 2);
    EXPECT_EQ(store.Find(L"RadiusOuterCircleSDUnit")->GridRow, 2);
    EXPECT_TRUE(store.Find(L"RadiusOuterCircleSDUnit")->IsSD);
    EXPECT_EQ(store.Find(L"BrightMean")->GridRow, 1);
}

TEST_F(ResultGrids, InitShowsDashesUnderTranslatedTitles)
{
    Check({0});
    InitResultGrids(views);
    ASSERT_EQ(globalCount, 15);
    ASSERT_EQ(objectCount, 2);
    EXPECT_EQ(globalRows[0]->Label, L"Global");
    EXPECT_TRUE(globalRows[0]->IsHeader);
    EXPECT_EQ(globalRows[1]->Value, L"-");
    EXPECT_EQ(globalRows[4]->Label, L"Anzahl");
    EXPECT_EQ(globalRows[4]->Value, L" - ");
    EXPECT_EQ(objectRows[0]->Label, L"Objekte");
    EXPECT_EQ(objectRows[1]->Label, L"Größe");
    EXPECT_EQ(objectRows[1]->Value, L" - ");
    EXPECT_EQ(objectRows[1]->SD, L" - ");
    EXPECT_EQ(global.ColWidths(2), 1);
    EXPECT_EQ(objects.ColWidths(0), static_cast<int>(4 * (objects.Width() / 8.5)));
}

TEST_F(ResultGrids, WithoutCheckedFeaturesTheObjectGridIsItsHeader)
{
    InitResultGrids(views);
    EXPECT_EQ(objects.RowCount(), 1);
    EXPECT_EQ(store.Count(), GlobalGridItemCount);
}

TEST_F(ResultGrids, PanelResizeGivesTheObjectGridSixtyPercent)
{
    InitResultGrids(views);
    panel.SetWidth(400);
    PanelForDrawGridResultsResize(views);
    EXPECT_EQ(objects.Width(), 240);
    EXPECT_EQ(objects.ColWidths(1), static_cast<int>(2 * (objects.ClientWidth() / 8.5)));
}

// Whether a pixel of the rectangle, clipped to the bitmap, differs from the background.
bool HasInk(TBitmap& bitmap, const TRect& r, TColor background)
{
    for (int y = r.Top; y < std::min(r.Bottom, bitmap.Height()); ++y)
        for (int x = r.Left; x < std::min(r.Right, bitmap.Width()); ++x)
            if (bitmap.Canvas()->Pixels(x, y) != background)
                return true;
    return false;
}

TEST_F(ResultGrids, CellsPaintTheRowColoursAndRightAlignedValues)
{
    Check({0, 1, 2});
    InitResultGrids(views);
    ConnectResultGrids(views);
    objectRows[2]->Value = L"12,50";
    objects.Paint();
    TBitmap& bitmap = *objects.CanvasBitmap();
    const TRect header = objects.CellRect(2, 0);
    const TRect odd = objects.CellRect(2, 1);
    const TRect even = objects.CellRect(2, 2);
    EXPECT_EQ(bitmap.Canvas()->Pixels(header.Left + 1, header.Top + 1), 0xE18559u);
    EXPECT_EQ(bitmap.Canvas()->Pixels(odd.Right - 1, odd.Bottom - 1), 0xFFFFFFu);
    EXPECT_EQ(bitmap.Canvas()->Pixels(even.Right - 1, even.Bottom - 1), 0xF3F1E7u);
    // "12,50 ±" ends at the cell's right edge; an empty cell stays plain.
    const TRect value = objects.CellRect(1, 2);
    EXPECT_TRUE(HasInk(bitmap, {value.Right - 6, value.Top, value.Right, value.Bottom}, 0xF3F1E7));
    EXPECT_FALSE(HasInk(bitmap, objects.CellRect(3, 2), 0xF3F1E7));
    // The header title is drawn in column 0 only.
    EXPECT_TRUE(HasInk(bitmap, objects.CellRect(0, 0), 0xE18559));
    EXPECT_FALSE(HasInk(bitmap, objects.CellRect(1, 0), 0xE18559));
}

// The global grid shows its values without a statistic mark, flush right, under the same
// header colour.
TEST_F(ResultGrids, GlobalCellsShowPlainValuesFlushRight)
{
    InitResultGrids(views);
    ConnectResultGrids(views);
    globalRows[3]->Value = L"42";
    global.Paint();
    TBitmap& bitmap = *global.CanvasBitmap();
    const TRect header = global.CellRect(1, 0);
    EXPECT_EQ(bitmap.Canvas()->Pixels(header.Left + 1, header.Top + 1), 0xE18559u);
    const TRect value = global.CellRect(1, 3);
    const int width = bitmap.Canvas()->TextWidth(L"42");
    EXPECT_TRUE(
        HasInk(bitmap, {value.Right - width, value.Top, value.Right, value.Bottom}, 0xFFFFFF));
    EXPECT_FALSE(
        HasInk(bitmap, {value.Left, value.Top, value.Right - width, value.Bottom}, 0xFFFFFF));
}

TEST_F(ResultGrids, StatisticLineChoosesTheValueMark)
{
    Check({0});
    InitResultGrids(views);
    objectRows[1]->Value = L"1";
    const TRect cell = objects.CellRect(1, 1);
    std::vector<int> inkWidths;
    for (int line : {0, 1, -1})
    {
        objects.OnDrawCell = [&, line](TObject*, int ACol, int ARow, TRect Rect, TGridDrawState)
        { ResultDrawGridDrawCell(objects, objectRows, line, ACol, ARow, Rect); };
        objects.Paint();
        int left = cell.Right;
        for (int x = cell.Left; x < cell.Right; ++x)
            for (int y = cell.Top; y < cell.Bottom && left == cell.Right; ++y)
                if (objects.CanvasBitmap()->Canvas()->Pixels(x, y) != 0xFFFFFFu)
                    left = x;
        inkWidths.push_back(cell.Right - left);
    }
    // "1 ±" is wider than "1  " (whose ink ends before the blanks); nothing for another line.
    EXPECT_GT(inkWidths[0], inkWidths[1]);
    EXPECT_GT(inkWidths[1], 0);
    EXPECT_EQ(inkWidths[2], 0);
}
} // namespace
