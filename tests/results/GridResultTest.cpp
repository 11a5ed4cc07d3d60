/*
 * Checks how result items turn into the texts, colours and column widths of the global grid and
 * the object grid. The checked features decide which items the layout puts into the store and
 * which grid row each one gets; formatting then writes the texts into row structures, and painting
 * reads them from there. Formatting is tested on bare rows, the rest on the ResultGrids fixture.
 * Tests that set row texts by hand do so after InitResultGrids, because that call fills the rows
 * with dashes. Width tests measure text in the grid's own font instead of relying on fixed pixel
 * numbers.
 */
#include "results/GridResult.h"

#include "ResultsTestSupport.h"
#include "analysis/ObjectRecord.h"
#include "platform/ui/ExtControls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/StdControls.h"
#include "results/ComputeResults.h"
#include "results/ResultStore.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace
{
// One formatting case. The name doubles as the suffix of the generated test name, so it has to be
// unique and made of letters and digits.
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

// Formats one item into row 1 below a header row. An SD item writes only the SD field and leaves
// the label empty, because it shares its row with the mean that supplies the label.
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
    // The decimal comma comes from the settings passed in, so the expected texts do not depend on
    // the machine's locale.
    german.DecimalSeparator = L',';
    FormatResultGridRow(item, rows, german);
    EXPECT_EQ(c.isSD ? row.SD : row.Value, c.expected);
    EXPECT_EQ(row.Label, c.isSD ? L"" : L"caption");
}

// The cases sit on both sides of each limit. A value of 0.005 turns to exponent notation while
// 0.01, zero and negative values stay fixed, and an SD stays fixed even at 0.005. An empty text
// gives a dash whatever the number is, as does an SD of -1. File names keep 16 characters and
// digests 8 before the dots. The empty date has a dash without blanks, unlike the others.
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
    // Only the start is compared, which leaves the form of the exponent open. 99999 has five
    // digits and is the largest whole number that stays fixed.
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
    // The array has one row, so -1 lies before it, 1 is the first index past its end and 7 lies
    // well beyond. None of them may write to row 0.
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
    // Checked in the order 8, 5, yet the expected names follow the feature list, so the order of
    // checking must not show.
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
    // AreaUnit is the seventh global item, and row 0 is the header, so it lands in row 7.
    EXPECT_EQ(area.GridRow, 7);
    EXPECT_EQ(area.Decimals, 2);
    // Mean and SD of a feature share a row: the second checked feature has both in row 2, and the
    // count starts again at 1 for the object grid.
    EXPECT_EQ(store.Find(L"RadiusOuterCircleSDUnit")->GridRow, 2);
    EXPECT_TRUE(store.Find(L"RadiusOuterCircleSDUnit")->IsSD);
    EXPECT_EQ(store.Find(L"BrightMean")->GridRow, 1);
}

TEST_F(ResultGrids, InitShowsDashesUnderTranslatedTitles)
{
    Check({0});
    InitResultGrids(views);
    // The header and 14 global items; the object grid has its header and one feature.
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
    // The global grid has no SD values, so that column is squeezed to a single pixel instead of
    // being removed, and the column numbers stay the same in both grids.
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
    // 60% of the panel's 400 pixels.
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
    // Connects the grids to their cell painting, so it has to come before Paint.
    ConnectResultGrids(views);
    objectRows[2]->Value = L"12,50";
    objects.Paint();
    TBitmap& bitmap = *objects.CanvasBitmap();
    const TRect header = objects.CellRect(2, 0);
    const TRect odd = objects.CellRect(2, 1);
    const TRect even = objects.CellRect(2, 2);
    // The background is sampled in a corner pixel, away from the text: top left for the header,
    // bottom right for the data rows.
    EXPECT_EQ(bitmap.Canvas()->Pixels(header.Left + 1, header.Top + 1), 0xE18559u);
    EXPECT_EQ(bitmap.Canvas()->Pixels(odd.Right - 1, odd.Bottom - 1), 0xFFFFFFu);
    EXPECT_EQ(bitmap.Canvas()->Pixels(even.Right - 1, even.Bottom - 1), 0xF3F1E7u);
    // "12,50 ±" ends at the cell's right edge; an empty cell stays plain.
    const TRect value = objects.CellRect(1, 2);
    // The last six pixels of the cell must contain part of the mark, which proves the text is
    // flush right.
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
    // Everything left of the width of "42" must be plain. A mark behind the value would push the
    // digits into this part.
    EXPECT_FALSE(
        HasInk(bitmap, {value.Left, value.Top, value.Right - width, value.Bottom}, 0xFFFFFF));
}

// Paints the same value under three line numbers and compares how far the ink reaches from the
// right edge: 0 adds the mark, 1 adds blanks of a smaller width, and -1 draws nothing.
TEST_F(ResultGrids, StatisticLineChoosesTheValueMark)
{
    Check({0});
    InitResultGrids(views);
    objectRows[1]->Value = L"1";
    const TRect cell = objects.CellRect(1, 1);
    std::vector<int> inkWidths;
    for (int line : {0, 1, -1})
    {
        // The test installs its own handler in place of ConnectResultGrids, so that it can pass
        // the line number directly. That number is captured by value, since it changes with each
        // round.
        objects.OnDrawCell = [&, line](TObject*, int ACol, int ARow, TRect Rect, TGridDrawState)
        { ResultDrawGridDrawCell(objects, objectRows, line, ACol, ARow, Rect); };
        objects.Paint();
        int left = cell.Right;
        // Finds the leftmost column with ink. Once left is set, the inner condition fails at once
        // and the remaining columns are passed over.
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
// A text wider than its room keeps its start and ends in an ellipsis, so that it reads as cut.
TEST(GridCellText, CutTextsKeepTheirStartAndEndInAnEllipsis)
{
    TBitmap bitmap;
    // The bitmap is only there to provide a canvas for measuring; nothing is drawn on it.
    bitmap.SetSize(8, 8);
    const TCanvas& canvas = *bitmap.Canvas();
    const String text = L"1,6138E5";
    const int width = canvas.TextWidth(text);
    EXPECT_EQ(FittedCellText(canvas, text, width), text);
    // One pixel too little already forces a cut, and half the width forces a deep one. In both
    // cases at least one character must remain before the ellipsis.
    for (int room : {width - 1, width / 2})
    {
        const String cut = FittedCellText(canvas, text, room);
        ASSERT_GE(cut.size(), 2u) << room;
        EXPECT_LE(canvas.TextWidth(cut), room);
        EXPECT_EQ(cut.back(), L'\u2026');
        EXPECT_EQ(cut.substr(0, cut.size() - 1), text.substr(0, cut.size() - 1));
    }
    // Without any room not even the ellipsis is returned.
    EXPECT_EQ(FittedCellText(canvas, text, 0), L"");
}

// The first pixel column of the rectangle that holds ink, or its right edge.
int FirstInkColumn(TBitmap& bitmap, const TRect& r, TColor background)
{
    // Tests slices one pixel wide from left to right. The result r.Right means that there was no
    // ink.
    for (int x = r.Left; x < r.Right; ++x)
        if (HasInk(bitmap, {x, r.Top, x + 1, r.Bottom}, background))
            return x;
    return r.Right;
}

// A flush-right number wider than its column must not lose its leading digits: the cell's ink
// starts with the "1" of "1,6138E5", as a "1" drawn alone on the same background looks.
TEST_F(ResultGrids, AValueWiderThanItsColumnShowsItsLeadingDigit)
{
    InitResultGrids(views);
    ConnectResultGrids(views);
    const String value = L"1,6138E5";
    globalRows[7]->Value = value;
    global.Paint();
    // Two thirds of the text's width cannot hold the whole number, so the second Paint has to cut
    // it.
    global.SetColWidths(1, global.Canvas()->TextWidth(value) * 2 / 3);
    global.Paint();
    TBitmap& painted = *global.CanvasBitmap();
    const TRect cell = global.CellRect(1, 7);

    TBitmap alone;
    alone.SetSize(cell.Width(), cell.Height());
    TCanvas& canvas = *alone.Canvas();
    canvas.Brush.Color = 0xFFFFFF;
    canvas.FillRect({0, 0, cell.Width(), cell.Height()});
    canvas.Font.Assign(global.Canvas()->Font);
    canvas.Font.Color = 0;
    // Font, colour, style and clear brush must match the cell's painting, because the two digits
    // are compared pixel by pixel.
    canvas.Font.Style = TFontStyles();
    canvas.Brush.Style = bsClear;
    canvas.TextOut(0, 1, L"1");
    const int digitWidth = canvas.TextWidth(L"1");

    const int paintedLeft = FirstInkColumn(painted, cell, 0xFFFFFF);
    const int aloneLeft = FirstInkColumn(alone, {0, 0, cell.Width(), cell.Height()}, 0xFFFFFF);
    // Guarantees that the loop below compares at least two columns; otherwise it could pass
    // without looking at anything.
    ASSERT_LT(aloneLeft + 2, digitWidth);
    // Both sides start at their own first ink column, so the cell's inset does not matter. The
    // last column of the digit's width is left out, to stay clear of the next character: with a
    // width of 7 and ink from column 1, columns 1 to 5 are compared.
    for (int dx = 0; aloneLeft + dx < digitWidth - 1; ++dx)
        for (int y = 0; y < cell.Height(); ++y)
            ASSERT_EQ(painted.Canvas()->Pixels(paintedLeft + dx, cell.Top + y),
                      canvas.Pixels(aloneLeft + dx, y))
                << dx << "," << y;
}

// The room a text needs in a cell from the given inset, the grid line included.
int Room(TDrawGrid& grid, const String& text, int inset)
{
    TCanvas& canvas = *grid.Canvas();
    canvas.Font.Assign(grid.EffectiveFont());
    return inset + canvas.TextWidth(text) + grid.GridLineWidth();
}

// At the main window's default size the global grid is 184 pixels wide: after the analysis
// its date, numbers and units show whole, and the labels keep at least half their column.
TEST_F(ResultGrids, AfterTheAnalysisValuesAndUnitsFitTheirColumns)
{
    Check({0, 1});
    // Both widths are set before InitResultGrids, so that the first column widths are already
    // computed for them.
    global.SetWidth(184);
    objects.SetWidth(274);
    InitResultGrids(views);
    // The label width before any result exists, kept to limit how much the labels may give up
    // afterwards.
    const int labelWidth = global.ColWidths(0);
    TObjectRecordList records;
    records.RegionArea = 161380;
    FillResultStore(store, records, EncodeDate(2026, 12, 16) + EncodeTime(10, 16, 41, 0));
    FormatComputedResults(views);
    // Makes sure that the wide exponent form really is in the grid; a short number would fit
    // without any widening.
    ASSERT_EQ(globalRows[7]->Value.substr(0, 7), L"1,6138E");
    const int s = global.Canvas()->Font.Size();
    // Rows 2 to 11 run from the date to the edge percentage. The file name in row 1 and the
    // digests from row 12 on are left out, since they are shortened texts that may be cut.
    for (int row = 2; row <= 11; ++row)
    {
        EXPECT_LE(Room(global, globalRows[row]->Value, 0), global.ColWidths(1)) << row;
        EXPECT_LE(Room(global, globalRows[row]->Unit, s), global.ColWidths(3)) << row;
    }
    EXPECT_GE(global.ColWidths(0), labelWidth / 2);
    EXPECT_EQ(global.ColWidths(2), 1);
    int total = 0;
    for (int col = 0; col < 4; ++col)
        total += global.ColWidths(col);
    // The columns may only trade room among themselves; a larger sum would not fit the grid.
    EXPECT_LE(total, global.ClientWidth());
    for (int row = 1; row <= 2; ++row)
        EXPECT_LE(Room(objects, objectRows[row]->Value + L" ±", 0), objects.ColWidths(1)) << row;
}

// A shortened name is cut where it is drawn rather than narrowing the labels: it gets only
// the room the labels do not need, and shows whole when the grid is wide enough.
TEST_F(ResultGrids, AShortenedNameTakesOnlyTheRoomTheLabelsLeave)
{
    InitResultGrids(views);
    const String name = L"VxDemo_P24650_1...";
    const String date = L"16.12.2026";
    globalRows[1]->Value = name;
    globalRows[2]->Value = date;
    globalRows[5]->Label = L"Manuell eingeschlossen";
    global.SetWidth(184);
    SetResultGridColumnWidths(views, false);
    const int s = global.Canvas()->Font.Size();
    const int valueShare = static_cast<int>(1.5 * (global.ClientWidth() / 6.5));
    // In the narrow grid the value column gets the larger of its share and the date's need, and
    // the longer name does not count. With a client width of 184 the share would be 1.5 * 184 /
    // 6.5 = 42.
    EXPECT_EQ(global.ColWidths(1), std::max(valueShare, Room(global, date, s / 2)));
    global.SetWidth(600);
    SetResultGridColumnWidths(views, false);
    // At 600 pixels both the whole name and the longest label fit, so neither is cut at the
    // other's expense.
    EXPECT_LE(Room(global, name, s / 2), global.ColWidths(1));
    EXPECT_GE(global.ColWidths(0), Room(global, globalRows[5]->Label, 2 * s + s / 2));
}

// Labels too long for their column take the room the value, SD and unit columns have beyond
// their own widest texts, and never more: every value still shows whole.
TEST_F(ResultGrids, LongLabelsTakeOnlyTheRoomTheValuesLeave)
{
    Check({0, 1});
    objects.SetWidth(274);
    InitResultGrids(views);
    const int s = objects.Canvas()->Font.Size();
    // The widths the four texts of a row need, with the index equal to the column number. The
    // insets differ by column: labels get two and a half font sizes, value and SD half of one,
    // units one and a half.
    const auto rooms = [&](const TGridResult& row)
    {
        return std::vector<int>{Room(objects, row.Label, 2 * s + s / 2),
                                Room(objects, row.Value + L" ±", s / 2),
                                Room(objects, row.SD, s / 2), Room(objects, row.Unit, s + s / 2)};
    };
    // Taken before any text changes, because redistributing the columns must leave their sum as it
    // is.
    const int total =
        objects.ColWidths(0) + objects.ColWidths(1) + objects.ColWidths(2) + objects.ColWidths(3);
    for (TGridResult* row : {objectRows[1], objectRows[2]})
    {
        row->Label = L"Feret-Durchmesser max.";
        row->Value = L"1,23";
        row->SD = L"0,12";
        row->Unit = L"mm";
    }
    // The shares alone would cut the label although the values leave room enough.
    ASSERT_GT(rooms(*objectRows[1])[0], static_cast<int>(4 * (objects.ClientWidth() / 8.5)));
    SetResultGridColumnWidths(views, true);
    std::vector<int> needed = rooms(*objectRows[1]);
    EXPECT_LE(needed[0], objects.ColWidths(0));
    for (int col = 1; col < 4; ++col)
        EXPECT_LE(needed[col], objects.ColWidths(col)) << col;

    // Wide values leave less: each column keeps exactly what its widest text needs.
    objectRows[2]->Value = L"26487,00";
    // Value and SD of row 2 are now the widest in their columns, so these columns must equal its
    // needs exactly.
    objectRows[2]->SD = L"12345,67";
    objectRows[2]->Label = L"Kreisdurchmesser aus Fläche und Umfang";
    SetResultGridColumnWidths(views, true);
    needed = rooms(*objectRows[2]);
    // The label stays cut: the other columns have given up their spare room, and none may shrink
    // below its widest text.
    EXPECT_LT(objects.ColWidths(0), needed[0]);
    for (int col = 1; col < 3; ++col)
        EXPECT_EQ(objects.ColWidths(col), needed[col]) << col;
    // A column is as wide as its widest text over all rows, so both rows enter the maximum.
    EXPECT_EQ(objects.ColWidths(3), std::max(rooms(*objectRows[1])[3], rooms(*objectRows[2])[3]));
    EXPECT_EQ(objects.ColWidths(0) + objects.ColWidths(1) + objects.ColWidths(2) +
                  objects.ColWidths(3),
              total);
}

// Texts that fit keep the detail grid's sevenths; a wide value widens column 1, a wide unit
// column 2, both at the label column's cost.
TEST_F(ResultGrids, TheDetailGridWidensToItsTexts)
{
    // The rows are allocated here and not by the fixture, so the test has to release them itself
    // at the end.
    TGridRows rows = {NewMainGridRow(), NewMainGridRow()};
    rows[0]->IsHeader = true;
    rows[1]->Value = L"1";
    global.SetWidth(210);
    SetDetailGridColumnWidths(global, rows);
    // The three columns take 4, 2 and 1 sevenths; a client width of 210 would give 120, 60 and 30.
    const double d = global.ClientWidth() / 7.0;
    EXPECT_EQ(global.ColWidths(0), static_cast<int>(4 * d));
    EXPECT_EQ(global.ColWidths(1), static_cast<int>(2 * d));
    EXPECT_EQ(global.ColWidths(2), static_cast<int>(d));
    rows[1]->Value = L"123456789,00";
    rows[1]->Unit = L"µm² µm²";
    SetDetailGridColumnWidths(global, rows);
    const int s = global.Canvas()->Font.Size();
    EXPECT_LE(Room(global, rows[1]->Value, 0), global.ColWidths(1));
    EXPECT_LE(Room(global, rows[1]->Unit, s), global.ColWidths(2));
    // The sum uses the three shares cut to whole pixels one by one, as the columns are, and not
    // the client width, which can be a few pixels larger.
    EXPECT_EQ(global.ColWidths(0) + global.ColWidths(1) + global.ColWidths(2),
              static_cast<int>(4 * d) + static_cast<int>(2 * d) + static_cast<int>(d));
    int count = static_cast<int>(rows.size());
    FreeGridRows(rows, count);
}
} // namespace
