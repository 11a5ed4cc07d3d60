// The report's values and results mark-up from a computed store and the real grids: unit
// conversion, the count rule, missing values, and the tables matched by grid row.

#include "results/ReportValues.h"

#include "platform/core/Classes.h"
#include "platform/core/Services.h"
#include "results/ComputeResults.h"
#include "results/ReportTemplate.h"
#include "tests/results/ResultsTestSupport.h"

#include <gtest/gtest.h>
#include <set>

namespace
{
// Base for the tests that go from measured objects to report values. A test adds objects, calls
// Compute to fill the store and the grids, then asks Value for single keys. Each Value call builds
// the list anew, so a test may change the store or facts in between and see the effect.
class ReportValuesTest : public ResultGrids
{
protected:
    ReportValuesTest()
    {
        // The expected Area of 10000 and, at 10 pixels per mm, of 100,00 mm² come from this
        // number.
        records.RegionArea = 10000;
        facts.Format = German();
        facts.ImagePath = L"/bilder/Schaum.bmp";
        facts.OptionsFile = L"/optionen/KvVxdefault.ini";
        facts.Image1 = L"/tmp/vx/KvVxQReport_P1_1_Image1.bmp";
    }

    // Objects have to be in records before this call, since the store is computed from them here.
    // The grids are set up first, and the results are formatted only once the store is filled. The
    // fixed date keeps the result independent of the day the test runs.
    void Compute()
    {
        InitResultGrids(views);
        FillResultStore(store, records, EncodeDate(2026, 12, 15) + EncodeTime(16, 0, 0, 0));
        FormatComputedResults(views);
    }

    // The value of a key; fails the test when the list lacks it.
    String Value(const String& key)
    {
        list.Clear();
        FillReportValues(list, views, facts);
        // Keys stand at even places with their values right after them, so i points at values and
        // a value that equals a key is never taken for one.
        for (int i = 1; i < list.Count(); i += 2)
            if (list.Strings(i - 1) == key)
                return list.Strings(i);
        // Records the failure but does not stop the test; the caller goes on with an empty text.
        ADD_FAILURE() << "no key " << ToUtf8(key);
        return String();
    }

    // The report key and the store name of each feature's statistic.
    static std::vector<std::pair<String, String>> FeatureKeys(const wchar_t* statistic)
    {
        std::vector<std::pair<String, String>> keys;
        for (const TResultFeature& feature : ResultFeatures)
        {
            const String name = feature.Name;
            // Two features have longer names in the report than in the store: the statistic "Mean"
            // gives the pairs BrightnessMean with BrightMean and FormFactorMean with FormMean. The
            // others are spelled alike on both sides.
            const String key = name == L"Bright" ? L"Brightness"
                               : name == L"Form" ? L"FormFactor"
                                                 : name;
            keys.emplace_back(key + statistic, name + statistic);
        }
        return keys;
    }

    // Lets a test check through Shown() that missing values were handled without a message to the
    // user.
    TInstalledScriptedMessageBoxes boxes;
    TObjectRecordList records;
    TReportFacts facts;
    TStringList list;
};

TEST_F(ReportValuesTest, ListsEveryKeyOnceInTemplateOrder)
{
    AddMeasuredObject(records, osAuto, 10.0);
    Compute();
    // Called only to fill the list; the value itself does not matter here.
    Value(L"Program");
    std::vector<String> keys;
    for (int i = 0; i < list.Count(); i += 2)
        keys.push_back(list.Strings(i));
    // Has to stop the test on a wrong count, because the lines below take the first five keys and
    // the one at index 24 without checking.
    ASSERT_EQ(keys.size(), 94u);
    EXPECT_EQ(std::set<String>(keys.begin(), keys.end()).size(), keys.size());
    const std::vector<String> head(keys.begin(), keys.begin() + 5);
    EXPECT_EQ(head, (std::vector<String>{L"Program", L"Image1", L"Image2", L"HistogramImage",
                                         L"Version"}));
    EXPECT_EQ(keys[24], L"SizeMean");
    EXPECT_EQ(keys.back(), L"ResultsRows");
    // The image's folder keeps its final slash, while the folder of the options file below comes
    // without one.
    EXPECT_EQ(Value(L"FilePath"), L"/bilder/");
    EXPECT_EQ(Value(L"OptionFileName"), L"KvVxdefault.ini");
    EXPECT_EQ(Value(L"OptionFilePath"), L"/optionen");
    EXPECT_EQ(Value(L"Date"), store.GetString(L"Date") + L" " + store.GetString(L"Time"));
    EXPECT_EQ(Value(L"Image1"), facts.Image1);
    // This path holds nothing that needs encoding, so its URL is just the prefix and the path.
    EXPECT_EQ(Value(L"Image1Url"), L"file://" + facts.Image1);
}

// Pixel/mm at 10 pixels per mm: areas by 100, lengths by 10, densities times 100.
TEST_F(ReportValuesTest, ConvertsAreasLengthsAndDensityByTheScale)
{
    FormOptions->CheckBoxUseUnit->SetChecked(true);
    FormOptions->ComboBoxMeasureUnit->SetItemIndex(2);
    FormOptions->EditMeasure->SetText(L"10");
    // Carries the control settings over into the options before the unit is read from them.
    FormOptions->OptionsFromControls();
    facts.Unit = ReportUnitFromOptions();
    EXPECT_EQ(facts.Unit.Unit, L"mm");
    EXPECT_EQ(facts.Unit.Scale, 10.0);

    // The store is filled by hand instead of through Compute, so the expected numbers follow
    // directly: 250 / 100 = 2.5, 50 / 10 = 5 and 0.001 * 100 = 0.1. The form factor has no unit
    // and keeps its 0.5.
    store.AddDouble(L"Count", 3);
    store.AddDouble(L"SizeMean", 250);
    store.AddDouble(L"PerimeterMean", 50);
    store.AddDouble(L"Density", 0.001);
    store.AddDouble(L"FormMean", 0.5);
    EXPECT_EQ(Value(L"SizeMean"), L"2,5");
    EXPECT_EQ(Value(L"PerimeterMean"), L"5");
    EXPECT_EQ(Value(L"Density"), L"0,1");
    EXPECT_EQ(Value(L"FormFactorMean"), L"0,5");
    EXPECT_EQ(Value(L"Unit"), L"mm");

    // Unticking the box is enough here: the unit falls back to px and the scale to 1 without
    // another OptionsFromControls.
    FormOptions->CheckBoxUseUnit->SetChecked(false);
    const TReportUnit pixels = ReportUnitFromOptions();
    EXPECT_EQ(pixels.Unit, L"px");
    EXPECT_EQ(pixels.Scale, 1.0);
}

TEST_F(ReportValuesTest, WithoutUnitsEveryValueIsTheStoreText)
{
    // Two objects, so that the deviations exist as well, and values with fractions, so that any
    // rounding on the way to the report would show.
    AddMeasuredObject(records, osAuto, 10.5);
    AddMeasuredObject(records, osAuto, 31.25);
    Compute();
    for (const wchar_t* statistic : {L"Mean", L"Median", L"SD"})
        for (const auto& [key, stored] : FeatureKeys(statistic))
            EXPECT_EQ(Value(key), store.GetString(stored)) << ToUtf8(key);
    for (const wchar_t* key : {L"Count", L"Area", L"ObjectArea", L"Density", L"Porosity"})
        EXPECT_EQ(Value(key), store.GetString(key)) << ToUtf8(key);
    EXPECT_EQ(Value(L"Unit"), L"px");
}

TEST_F(ReportValuesTest, NoObjectGivesZerosAndDashes)
{
    Compute();
    // Counts and shares of nothing are a real zero, while a mean or median of nothing does not
    // exist and is a dash. The area belongs to the region and not to the objects, so it keeps its
    // value.
    for (const wchar_t* key :
         {L"Count", L"ManIncl", L"ManExcl", L"ObjectArea", L"Density", L"Porosity", L"EdgePercent"})
        EXPECT_EQ(Value(key), L"0") << ToUtf8(key);
    EXPECT_EQ(Value(L"Area"), L"10000");
    for (const wchar_t* statistic : {L"Mean", L"Median", L"SD"})
        for (const auto& [key, stored] : FeatureKeys(statistic))
            EXPECT_EQ(Value(key), L"-") << ToUtf8(key);
    EXPECT_TRUE(boxes.Shown().empty());
}

// The median of one object is its value; only a deviation needs two.
TEST_F(ReportValuesTest, OneObjectHasMeansAndMediansButNoDeviation)
{
    AddMeasuredObject(records, osAuto, 12.0);
    Compute();
    // Expecting 12 for every feature relies on AddMeasuredObject giving the object the same value
    // in each of them.
    for (const wchar_t* statistic : {L"Mean", L"Median"})
        for (const auto& [key, stored] : FeatureKeys(statistic))
            EXPECT_EQ(Value(key), L"12") << ToUtf8(key);
    for (const auto& [key, stored] : FeatureKeys(L"SD"))
        EXPECT_EQ(Value(key), L"-") << ToUtf8(key);
}

// Two objects of which one was added by hand: the count is 2, the statistics cover one object,
// so the deviation is the store's mark -1, shown as "-".
TEST_F(ReportValuesTest, MissingEmptyAndUncomputedValuesAreDashesWithoutMessages)
{
    AddMeasuredObject(records, osAuto, 12.0);
    AddMeasuredObject(records, osManualIncl, 14.0);
    Compute();
    EXPECT_EQ(Value(L"Count"), L"2");
    EXPECT_EQ(Value(L"SizeSD"), L"-");
    // From here on the store is damaged in three ways, each on another key: an emptied text, an
    // item that is text instead of a number, and an item that is gone. All three must end as a
    // dash.
    store.Find(L"PerimeterMean")->Text.clear();
    EXPECT_EQ(Value(L"PerimeterMean"), L"-");
    // A layout item that never got a number is text, which no number may be read from.
    store.AddString(L"SizeMean", L"");
    EXPECT_EQ(Value(L"SizeMean"), L"-");
    std::erase_if(store.Items, [](const auto& item) { return item->Name == L"SHAResult"; });
    EXPECT_EQ(Value(L"SHAResult"), L"-");
    EXPECT_TRUE(boxes.Shown().empty());
}

// The general table follows the grid rows, whatever their labels say: full file name, the
// report unit in the unit cells, wrapped file name and digests.
TEST_F(ReportValuesTest, GeneralTableFindsItsValuesByGridRow)
{
    FormOptions->CheckBoxUseUnit->SetChecked(true);
    FormOptions->ComboBoxMeasureUnit->SetItemIndex(2);
    FormOptions->EditMeasure->SetText(L"10");
    FormOptions->OptionsFromControls();
    // The angle brackets show that the file name is escaped in the table.
    FormOptions->SetImagePath(L"/bilder/ein langer Bildname <1>.bmp");
    AddMeasuredObject(records, osAuto, 12.0);
    AddMeasuredObject(records, osAuto, 14.0);
    Compute();
    store.AddString(L"SHAFile", L"0123456789abcdef0123456789abcdef");
    // Replaces the labels, so a table that looked up its values by label would find none. Row 0
    // keeps its text.
    for (size_t i = 1; i < globalRows.size(); ++i)
        globalRows[i]->Label = L"row " + IntToStr(static_cast<int>(i));
    const String html =
        BuildResultsHtml(&global, &globalRows, false, false, L"mm", 0, store, German());
    const auto cellsOf = [&](int row)
    {
        // The closing tag belongs to the search text: without it, "row 1" would also match "row
        // 10" and "row 11".
        const String label = L">row " + IntToStr(row) + L"</td>";
        const size_t at = html.find(label);
        EXPECT_NE(at, String::npos) << row;
        // Gives the rest of the row from its label on, so a match cannot come from a neighbouring
        // row.
        return html.substr(at, html.find(L"</tr>", at) - at);
    };
    EXPECT_NE(cellsOf(1).find(L"ein langer Bildname &lt;1&gt;.bmp</span>"), String::npos);
    EXPECT_NE(cellsOf(4).find(L">2</td>"), String::npos);
    EXPECT_NE(cellsOf(7).find(L">100,00</td>"), String::npos); // 10000 px² / 100
    EXPECT_NE(cellsOf(7).find(L">mm²</td>"), String::npos);
    EXPECT_NE(cellsOf(8).find(L">1/mm²</td>"), String::npos);
    EXPECT_NE(cellsOf(9).find(L">mm²</td>"), String::npos);
    EXPECT_NE(cellsOf(11).find(L">%</td>"), String::npos);
    EXPECT_NE(cellsOf(12).find(L">0123456789abcdef0123456789abcdef</span>"), String::npos);
    // The span marks the long texts that are wrapped, here the file name and the digest; an
    // ordinary row has none.
    EXPECT_EQ(cellsOf(2).find(L"<span"), String::npos);
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // beginning of the mark-up.
    EXPECT_EQ(html.rfind(L"<div class='results-block'><table class='report-table "
                         L"report-table-global'>",
                         0),
              0u);
}

TEST_F(ReportValuesTest, FeatureTableHasHeadingsThenAlternatingRows)
{
    // Three features are chosen, which gives the three rows expected after the headings.
    Check({0, 1, 2});
    AddMeasuredObject(records, osAuto, 12.0);
    AddMeasuredObject(records, osAuto, 14.0);
    Compute();
    objectRows[2]->Label = L"it's <b>";
    const String html =
        BuildResultsHtml(&objects, &objectRows, true, true, L"px", 0, store, German());
    EXPECT_EQ(html.rfind(L"<div class='results-block page-break-before'>", 0), 0u);
    const size_t headings = html.find(L"<tr class='report-row report-row-headings'>");
    ASSERT_NE(headings, String::npos);
    EXPECT_LT(html.find(L"<th colspan='4'>Objekte</th>"), headings);
    std::vector<String> classes;
    // Starts behind the heading row and collects the class of each later row; 11 is the length of
    // the search text, so the name begins there and runs to the next quote.
    for (size_t at = html.find(L"<tr class='", headings + 1); at != String::npos;
         at = html.find(L"<tr class='", at + 1))
        classes.push_back(html.substr(at + 11, html.find(L'\'', at + 11) - at - 11));
    EXPECT_EQ(classes, (std::vector<String>{L"report-row", L"report-row shaded", L"report-row"}));
    // Table text keeps its apostrophe, as HtmlEscapeText does, but the angle brackets are escaped.
    EXPECT_NE(html.find(L">it's &lt;b&gt;</td>"), String::npos);
    EXPECT_NE(html.find(L">" + objectRows[1]->Value + L"</td>"), String::npos);
}

// The third column of the feature table is headed by the statistic the grid shows there.
TEST_F(ReportValuesTest, FeatureTableHeadsItsSecondStatisticAsTheGridShowsIt)
{
    // The mean of 12, 14 and 19 is 15, and the squared distances are 9 + 1 + 16 = 26. Divided by n
    // - 1 = 2 that is 13, whose root is 3,61; dividing by 3 would give 2,94. The median is the
    // middle value, 14.
    const struct
    {
        int line;
        const wchar_t* heading;
        const wchar_t* value; // Size of 12, 14 and 19 pixels
    } cases[] = {{0, L"SD", L"3,61"}, {1, L"Median", L"14,00"}};
    Check({0});
    for (double size : {12.0, 14.0, 19.0})
        AddMeasuredObject(records, osAuto, size);
    for (const auto& c : cases)
    {
        FormOptions->ComboBoxStatistic->SetItemIndex(c.line);
        // The choice has to be set in both places: the grid follows the combo box, while the
        // report learns of it only through facts.
        facts.StatisticLine = c.line;
        Compute();
        // Makes sure the grid itself shows the expected statistic before the report is compared
        // with it.
        ASSERT_EQ(objectRows[1]->SD, c.value) << c.line;
        const String html = Value(L"ResultsRows");
        const String headings = L"<td class='label'><b>Merkmal</b></td>"
                                L"<td class='value'><b>Mittelwert</b></td>"
                                L"<td class='value'><b>" +
                                String(c.heading) + L"</b></td>";
        EXPECT_NE(html.find(headings), String::npos) << ToUtf8(c.heading);
        EXPECT_NE(html.find(L">" + String(c.value) + L"</td>"), String::npos) << c.line;
    }
}

TEST_F(ReportValuesTest, TablesWithoutRowsOrGridAreEmptyAndNullRowsAreSkipped)
{
    Compute();
    EXPECT_EQ(BuildResultsHtml(nullptr, &globalRows, false, false, L"px", 0, store), L"");
    EXPECT_EQ(BuildResultsHtml(&global, nullptr, false, false, L"px", 0, store), L"");
    // The null row is left out but still counts for the shading. The row at index 2 is shaded
    // although it is the first one shown, so the only data row is a shaded one.
    TGridRows sparse = {globalRows[0], nullptr, globalRows[2]};
    const String html = BuildResultsHtml(&global, &sparse, false, false, L"px", 0, store);
    EXPECT_EQ(html.find(L"<tr class='report-row'>"), String::npos);
    EXPECT_NE(html.find(L"<tr class='report-row shaded'>"), String::npos);
}
} // namespace
