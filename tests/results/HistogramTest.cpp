/*
 * Checks how measured values become a histogram: the limits and width of the classes, the counts,
 * the axis settings, the table rows, the warning and the caption. InputOf builds an input by hand,
 * ComputeHistogram turns it into a THistogram, and the tests compare fields of that result. A
 * table of cases covers the binning itself, and single tests cover what is derived from it.
 * CollectHistogramInput, the step that makes such an input from object records, is tested on its
 * own near the end, as are the caption texts. Tests share no state and may run in any order.
 */
#include "results/Histogram.h"

#include "analysis/ObjectRecord.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{
// Only the decimal separator differs from the invariant settings; expected texts such as "0,00 ...
// < 12,63" and "90,0%" rest on that comma.
TFormatSettings German()
{
    TFormatSettings fs = TFormatSettings::Invariant();
    fs.DecimalSeparator = L',';
    return fs;
}

// Every sample gets osAuto, so it takes part in the binning; a test that needs another status
// changes it afterwards. HasRange is true even when no value is finite.
THistogramInput InputOf(std::vector<double> values, double optionMin, double optionMax, int n)
{
    THistogramInput input;
    input.HasRange = true;
    // The limits start crossed, so the first finite value replaces both. Infinities and NaN become
    // samples but leave the range alone: {1, Inf, -Inf, NaN} has the data range 1 to 1.
    input.DataMin = std::numeric_limits<double>::infinity();
    input.DataMax = -input.DataMin;
    for (double v : values)
    {
        input.Samples.push_back({v, osAuto});
        if (std::isfinite(v))
        {
            input.DataMin = std::min(input.DataMin, v);
            input.DataMax = std::max(input.DataMax, v);
        }
    }
    input.OptionMin = optionMin;
    input.OptionMax = optionMax;
    input.ClassCount = n;
    return input;
}

// Given as both option limits, this makes the range come from the data.
constexpr double FromData = HistogramLimitFromData;
constexpr double Inf = std::numeric_limits<double>::infinity();

struct BinCase
{
    const char* name;
    THistogramInput input;
    double min, max;
    // A float, because the comparison is exact and 5.05f is not the same number as the double
    // 5.05.
    float width;
    std::vector<int> counts;
    int under, over;
};

class HistogramBins : public ::testing::TestWithParam<BinCase>
{
};

TEST_P(HistogramBins, CountEveryValueOnce)
{
    const BinCase& c = GetParam();
    const THistogram h = ComputeHistogram(c.input, German());
    ASSERT_TRUE(h.Classed);
    EXPECT_EQ(h.Min, c.min);
    EXPECT_EQ(h.Max, c.max);
    EXPECT_EQ(h.Width, c.width);
    EXPECT_EQ(h.Counts, c.counts);
    EXPECT_EQ(h.Under, c.under);
    EXPECT_EQ(h.Over, c.over);
    // Total takes in NaN, which no other counter does: the case NonFiniteValues has four samples,
    // but its classes, under and over add up to three.
    EXPECT_EQ(h.Total, static_cast<int>(c.input.Samples.size()));
}

// The expected width is the range times 1.01 divided by the class count, which keeps the maximum
// inside the last class: 100 * 1.01 / 8 = 12.625. Equal values span nothing, so the range starts
// at 0: 5 * 1.01 / 4 = 1.2625, and 5 / 1.2625 = 3.96 is class 3. When the option minimum lies
// above the maximum, as with 9 and 1, both give way to the data.
INSTANTIATE_TEST_SUITE_P(
    Cases, HistogramBins,
    ::testing::Values(
        // 100 / 12.625 = 7.92 stays in the last class; 101 is the first value over.
        BinCase{"EightClassesOverHundred",
                InputOf({0, 12.6, 12.625, 100, 101}, 0, 100, 8),
                0,
                100,
                12.625f,
                {2, 1, 0, 0, 0, 0, 0, 1},
                0,
                1},
        // Less than one class width below the minimum is under, not class 0.
        BinCase{"JustBelowTheMinimumIsUnder",
                InputOf({-0.5, 0, 60}, 0, 100, 2),
                0,
                100,
                50.5f,
                {1, 1},
                1,
                0},
        BinCase{"EqualValuesStartAtZero",
                InputOf({5, 5, 5}, FromData, FromData, 4),
                0,
                5,
                1.2625f,
                {0, 0, 0, 3},
                0,
                0},
        BinCase{"AllZeroGivesZeroToTen",
                InputOf({0, 0}, FromData, FromData, 2),
                0,
                10,
                5.05f,
                {2, 0},
                0,
                0},
        // Infinities fall outside; NaN is in no class and neither under nor over.
        BinCase{"NonFiniteValues",
                InputOf({1, Inf, -Inf, std::nan("")}, 0, 10, 2),
                0,
                10,
                5.05f,
                {1, 0},
                1,
                1},
        BinCase{"SwappedOptionsTakeTheData", InputOf({2, 4}, 9, 1, 2), 2, 4, 1.01f, {1, 1}, 0, 0}),
    [](const auto& row) { return row.param.name; });

TEST(Histogram, OnlyAutomaticallyIncludedObjectsAreBinned)
{
    THistogramInput input = InputOf({1, 2, 3}, 0, 10, 1);
    input.Samples[1].Status = osManualIncl;
    input.Samples[2].Status = osManualExcl;
    const THistogram h = ComputeHistogram(input, German());
    EXPECT_EQ(h.Total, 1);
    EXPECT_EQ(h.Counts, std::vector<int>{1});
}

TEST(Histogram, YAxisRoundsTheLargestCountUp)
{
    // In these rows the axis ends at the next multiple of five strictly above the largest class
    // count, so 10 gives 15 and not 10.
    for (auto [count, top] : {std::pair{10, 15.0}, std::pair{4, 5.0}, std::pair{0, 5.0}})
    {
        THistogramInput input = InputOf(std::vector<double>(count, 1.0), 0, 10, 2);
        // Lies over the range, so it raises no class count, yet keeps the input from being empty
        // when count is 0.
        input.Samples.push_back({20.0, osAuto});
        EXPECT_EQ(ComputeHistogram(input, German()).LeftMax, top) << count;
    }
}

TEST(Histogram, WarningCountsWhatIsShownAndEmptiesWhenAllIsInside)
{
    // With the range 0 to 10 the five values of 50 are not shown: 45 / 50 = 90 %. The range 0 to
    // 60 takes them in, and the warning is empty.
    std::vector<double> values(45, 1.0);
    values.insert(values.end(), 5, 50.0);
    EXPECT_EQ(ComputeHistogram(InputOf(values, 0, 10, 5), German()).Warning,
              L"WARNUNG: 45 von 50 (90,0%) dargestellt");
    EXPECT_EQ(ComputeHistogram(InputOf(values, 0, 60, 5), German()).Warning, L"");
}

TEST(Histogram, TableKeysFollowTheClassesAndNeverMerge)
{
    // The rows are one for under, eight classes and one for over. The width is 12.625, so the
    // first class ends at 12,63 when rounded, and the last starts at 7 * 12.625 = 88.375, shown as
    // 88,38.
    const THistogram wide = ComputeHistogram(InputOf({0, 100, 200}, 0, 100, 8), German());
    ASSERT_EQ(wide.Rows.size(), 10u);
    EXPECT_EQ(wide.Rows[0].Key, L"< 0,00");
    EXPECT_EQ(wide.Rows[1].Key, L"0,00 ... < 12,63");
    EXPECT_EQ(wide.Rows[8].Key, L"88,38 ... < 101,00");
    EXPECT_EQ(wide.Rows[8].Count, L"1");
    EXPECT_EQ(wide.Rows[9].Key, L"> 101,00");
    EXPECT_EQ(wide.Rows[9].Count, L"1");
    // Classes of a tiny range format alike; each keeps its own row.
    const THistogram tiny = ComputeHistogram(InputOf({0, 0.001}, FromData, FromData, 4), German());
    ASSERT_EQ(tiny.Rows.size(), 6u);
    EXPECT_EQ(tiny.Rows[1].Key, tiny.Rows[2].Key);
    EXPECT_EQ(tiny.BottomFormat, L"0.00000");
}

TEST(Histogram, BottomAxisFormatAndTicksFollowDataAndClasses)
{
    struct Row
    {
        double top;
        int n;
        const wchar_t* format;
        int ticks;
    };
    // The smaller the range, the more decimals the axis shows. The ticks are one more than the
    // classes but at most five here: 3 classes give 4, 8 give 5. Both are set even with no class
    // at all.
    for (const Row& r : {Row{1, 3, L"0.00", 4}, Row{0.01, 5, L"0.0000", 5},
                         Row{0.0005, 8, L"0.00000", 5}, Row{1, 0, L"0.00", 1}})
    {
        const THistogram h =
            ComputeHistogram(InputOf({0, r.top}, FromData, FromData, r.n), German());
        EXPECT_EQ(h.BottomFormat, r.format) << r.top;
        EXPECT_EQ(h.BottomTicks, r.ticks) << r.n;
    }
}

TEST(Histogram, WithoutClassesNothingIsBinned)
{
    struct Row
    {
        const char* name;
        THistogramInput input;
        bool capped;
    };
    THistogramInput none = InputOf({1}, 0, 10, 4);
    none.HasRange = false;
    // The last two rows fail on the width as a float: 1e-300 * 1.01 / 4 becomes 0, and 2e300 *
    // 1.01 / 4 exceeds the largest float.
    for (const Row& r :
         {Row{"no object", none, false}, Row{"no class", InputOf({1}, 0, 10, 0), false},
          Row{"width rounds to zero", InputOf({0}, 0, 1e-300, 4), false},
          Row{"width beyond float", InputOf({0}, -1e300, 1e300, 4), false}})
    {
        const THistogram h = ComputeHistogram(r.input, German());
        EXPECT_FALSE(h.Classed) << r.name;
        EXPECT_TRUE(h.Bars.empty() && h.Rows.empty() && h.Warning.empty()) << r.name;
    }
}

TEST(Histogram, ClassCountIsCapped)
{
    const THistogram h = ComputeHistogram(InputOf({1, 2}, 0, 10, 5000), German());
    EXPECT_TRUE(h.ClassCountCapped);
    EXPECT_EQ(h.Counts.size(), static_cast<size_t>(MaxHistogramClasses));
    // A count of 1000 passes unchanged, so the cap lies at 1000 or above.
    EXPECT_FALSE(ComputeHistogram(InputOf({1, 2}, 0, 10, 1000), German()).ClassCountCapped);
}

TEST(Histogram, BarsStandAtTheClassCentres)
{
    const THistogram h = ComputeHistogram(InputOf({1, 6, 7}, 0, 10, 2), German());
    ASSERT_EQ(h.Bars.size(), 2u);
    // The width is 10 * 1.01 / 2 as a float. The product has to start from 5.05f, since a double
    // 5.05 would miss by more than EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(h.Bars[0].first, 0.5 * 5.05f);
    EXPECT_EQ(h.Bars[0].second, 1);
    EXPECT_DOUBLE_EQ(h.Bars[1].first, 1.5 * 5.05f);
    EXPECT_EQ(h.Bars[1].second, 2);
}

TEST(Histogram, CollectedValuesAreScaledByDimensionLastRecordFirst)
{
    TObjectRecordList list;
    for (double size : {400.0, 100.0})
    {
        auto record = std::make_unique<TObjectRecord>();
        record->Status = record->OrigStatus = osAuto;
        record->Size = size;
        record->Perimeter = size / 10;
        list.Items.Add(std::move(record));
    }
    // Feature 0 is an area and is divided by the scale squared: 100 / 4 = 25 for the last record,
    // which comes first, and 400 / 4 = 100 as the maximum. Feature 1 is a length, so 40 / 2 = 20.
    // A negative scale leaves values as they are, and the unknown index 99 is treated like feature
    // 0.
    const THistogramInput area = CollectHistogramInput(list, 0, 2.0);
    ASSERT_EQ(area.Samples.size(), 2u);
    EXPECT_EQ(area.Samples[0].Value, 25.0);
    EXPECT_EQ(area.DataMax, 100.0);
    EXPECT_EQ(CollectHistogramInput(list, 1, 2.0).Samples[1].Value, 20.0);
    EXPECT_EQ(CollectHistogramInput(list, 1, -1.0).Samples[1].Value, 40.0);
    EXPECT_EQ(CollectHistogramInput(list, 99, 2.0).Samples[0].Value, 25.0);
    EXPECT_FALSE(CollectHistogramInput(TObjectRecordList(), 3, 1.0).HasRange);
}

TEST(Histogram, CaptionNamesTheUnit)
{
    EXPECT_EQ(HistogramUnitText(true, L"Pixel/mm"), L"mm");
    EXPECT_EQ(HistogramUnitText(false, L"Pixel/mm"), L"px");
    EXPECT_EQ(HistogramUnitText(true, L""), L"px");
    // Areas get the squared unit, except for px; feature 6 has no unit and so no brackets. The
    // index 40 is again handled like feature 0.
    EXPECT_EQ(HistogramCaption(L"Fläche", 0, L"mm"), L"Fläche [mm²]");
    EXPECT_EQ(HistogramCaption(L"Fläche", 0, L"px"), L"Fläche [px]");
    EXPECT_EQ(HistogramCaption(L"Umfang", 1, L"mm"), L"Umfang [mm]");
    EXPECT_EQ(HistogramCaption(L"Form", 6, L"mm"), L"Form");
    EXPECT_EQ(HistogramCaption(L"Fläche", 40, L"µm"), L"Fläche [µm²]");
}
} // namespace
