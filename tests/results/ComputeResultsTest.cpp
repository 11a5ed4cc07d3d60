// The result computation: the store order the digest hashes, the digest's blind spot for date
// and time, unit conversion, and features without a statistic.

#include "results/ComputeResults.h"

#include "analysis/ObjectRecord.h"
#include "results/ResultStore.h"
#include "tests/results/ResultsTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Gathers the objects in records and the outcome in store. A test ticks features and adds objects
// first and calls Compute last, since Compute reads both when it runs.
class ComputeResultsTest : public ResultViewsTest
{
protected:
    ComputeResultsTest()
    {
        // The region area is the divisor for the area shares: objects of 10 and 20 in 10000 give
        // the porosity 30 / 10000 = 0.003 expected below.
        records.RegionArea = 10000;
        FormOptions->CheckBoxUseUnit->SetChecked(false);
    }

    void AddObject(int status, double value) { AddMeasuredObject(records, status, value); }

    void Compute()
    {
        // The views hand the store to the layout step, which has to run before FillResultStore:
        // the entries of the layout then stand first, and the fill step sets those and appends the
        // rest. The fixed date and time keep the result independent of the clock.
        TResultGridViews views;
        views.ResultStore = &store;
        views.LanguageFilePath = LanguageFile();
        BuildResultGridLayout(views);
        FillResultStore(store, records, EncodeDate(2026, 12, 15) + EncodeTime(16, 0, 0, 0));
    }

    std::vector<String> Names() const
    {
        // Reads the items in their stored order, without sorting, because that order is itself
        // under test.
        std::vector<String> names;
        for (const auto& item : store.Items)
            names.push_back(item->Name);
        return names;
    }

    TObjectRecordList records;
    TResult store;
};

TEST_F(ComputeResultsTest, WithUnitsOffTheStoreKeepsTheLayoutThenAppendsInStoreOrder)
{
    // With features 0 and 1 ticked, the mean and SD of Size and Perimeter belong to the layout and
    // come before FilePath. Their medians are not part of it and follow among the appended items.
    Check({0, 1});
    AddObject(osAuto, 10.0);
    AddObject(osAuto, 20.0);
    Compute();
    std::vector<String> expected = {L"FileName",      L"Date",           L"Time",        L"Count",
                                    L"ManIncl",       L"ManExcl",        L"Area",        L"Density",
                                    L"ObjectArea",    L"Porosity",       L"EdgePercent", L"SHAFile",
                                    L"SHAOptions",    L"SHAResult",      L"SizeMean",    L"SizeSD",
                                    L"PerimeterMean", L"PerimeterSD",    L"FilePath",    L"Unit",
                                    L"SizeMedian",    L"PerimeterMedian"};
    // The remaining features in store order: RugosityCoefficient before ConvexityRatio.
    for (const wchar_t* feature : {L"DiamFeretMin",
                                   L"DiamFeretMax",
                                   L"DiamFeretRatio",
                                   L"Bright",
                                   L"Form",
                                   L"RadiusInnerCircle",
                                   L"RadiusOuterCircle",
                                   L"RadiiRatio",
                                   L"CircleDiameterFromArea",
                                   L"CircleDiameterFromPerimeter",
                                   L"WadellCircularityShapeRatio",
                                   L"DegreeOfCircularity",
                                   L"HortonCompactnessFactor",
                                   L"TickelRatio",
                                   L"PentlandProjectionSphericityRatio",
                                   L"ModificationRatio",
                                   L"ExtentRatio",
                                   L"RugosityCoefficient",
                                   L"ConvexityRatio",
                                   L"Solidity"})
        for (const wchar_t* statistic : {L"Mean", L"SD", L"Median"})
            expected.push_back(String(feature) + statistic);
    // The list holds 22 names written out and 20 features with three statistics, 82 in all.
    // Comparing the whole vector catches a missing, doubled or moved item alike.
    EXPECT_EQ(Names(), expected);
    EXPECT_EQ(store.GetString(L"Unit"), L"px");
    EXPECT_EQ(store.GetString(L"Count"), L"2");
    // The mean of 10 and 20.
    EXPECT_EQ(store.GetString(L"SizeMean"), L"15");
    EXPECT_EQ(store.GetString(L"Porosity"), L"0,003");
    // The digest covers the store as it was before the digest itself was written.
    const String digest = store.GetString(L"SHAResult");
    store.AddString(L"SHAResult", L"");
    EXPECT_EQ(digest, ResultDigest(store));
}

TEST_F(ComputeResultsTest, AStatisticWithoutValueStaysEmptyWhenEveryObjectIsHandMade)
{
    Check({0});
    // Hand-made objects are counted, so Count and ManIncl both give 2, but their sizes stay out of
    // the statistics: the mean of 10 and 30 would be 20, and the test expects no text instead.
    AddObject(osManualIncl, 10.0);
    AddObject(osManualIncl, 30.0);
    Compute();
    EXPECT_EQ(store.GetString(L"Count"), L"2");
    EXPECT_EQ(store.GetString(L"ManIncl"), L"2");
    // Existence is checked apart from the text, so that an item that is present but empty is told
    // from an absent one. SizeMean is there because the layout names it; SizeMedian is not in the
    // layout and is not appended without a value.
    ASSERT_TRUE(store.Exists(L"SizeMean"));
    EXPECT_EQ(store.GetString(L"SizeMean"), L"");
    EXPECT_EQ(store.GetString(L"SizeSD"), L"");
    EXPECT_FALSE(store.Exists(L"SizeMedian"));
}

// One overwrite of a stored item, and whether the digest has to change with it.
struct TDigestCase
{
    // Becomes the suffix of the test name, so it has to be unique within the suite and made of
    // letters and digits.
    const char* Name;
    const wchar_t* Item;
    const wchar_t* NewText;
    bool Changes;
};

class ResultDigestTest : public ::testing::TestWithParam<TDigestCase>
{
};

TEST_P(ResultDigestTest, FollowsEveryTextButDateAndTime)
{
    const TDigestCase& c = GetParam();
    TResult store;
    store.AddString(L"FileName", L"a.bmp");
    store.AddString(L"Date", L"15.12.2026");
    store.AddString(L"Time", L"16:00:00");
    store.AddString(L"Unit", L"px");
    store.AddDouble(L"Count", 12.0);
    // Taken before the overwrite, as the reference for the comparison at the end.
    const String before = ResultDigest(store);
    EXPECT_EQ(before.size(), 64u);
    // The item exists already, so this replaces its text. Count was stored as a number, 12, and is
    // overwritten with the text 13.
    store.AddString(c.Item, c.NewText);
    // Comparing the two truth values lets one line check both kinds of row, those that must change
    // the digest and those that must not.
    EXPECT_EQ(ResultDigest(store) != before, c.Changes);
}

INSTANTIATE_TEST_SUITE_P(Items, ResultDigestTest,
                         ::testing::Values(TDigestCase{"Date", L"Date", L"16.12.2026", false},
                                           TDigestCase{"Time", L"Time", L"09:15:00", false},
                                           TDigestCase{"FileName", L"FileName", L"b.bmp", true},
                                           TDigestCase{"Unit", L"Unit", L"Pixel/mm", true},
                                           TDigestCase{"Value", L"Count", L"13", true}),
                         [](const ::testing::TestParamInfo<TDigestCase>& row)
                         { return std::string(row.param.Name); });

// Sd goes into the call; MeanUnit and SdUnit are the converted values expected back. The mean is 8
// in all rows.
struct TStatisticsCase
{
    const char* Name;
    const wchar_t* Feature;
    double Sd;
    double MeanUnit;
    double SdUnit;
};

class FeatureStatisticsTest : public ::testing::TestWithParam<TStatisticsCase>
{
};

// Scale 2 pixels per unit: areas divide by 4, lengths by 2; an SD of -1 (one object) stays.
TEST_P(FeatureStatisticsTest, ConvertsByTheFeaturesDimension)
{
    const TStatisticsCase& c = GetParam();
    TResult store;
    // For Size the mean 8 / 4 gives 2 and the SD 4 / 4 gives 1; for Perimeter 8 / 2 gives 4 and 4
    // / 2 gives 2. The unconverted mean has to stay in the store beside the converted one.
    SetFeatureStatistics(store, c.Feature, 8.0, c.Sd, 6.0, true, 2.0, true);
    const String name = c.Feature;
    EXPECT_DOUBLE_EQ(store.GetDouble(name + L"Mean"), 8.0);
    EXPECT_DOUBLE_EQ(store.GetDouble(name + L"MeanUnit"), c.MeanUnit);
    EXPECT_DOUBLE_EQ(store.GetDouble(name + L"SDUnit"), c.SdUnit);
    // The last argument is false here and true above: the first call creates its items in the
    // empty store, while this one must not create an item that is absent.
    SetFeatureStatistics(store, L"Other", 1.0, 1.0, 1.0, true, 2.0, false);
    EXPECT_FALSE(store.Exists(L"OtherMean"));
}

INSTANTIATE_TEST_SUITE_P(Features, FeatureStatisticsTest,
                         ::testing::Values(TStatisticsCase{"Area", L"Size", 4.0, 2.0, 1.0},
                                           TStatisticsCase{"Length", L"Perimeter", 4.0, 4.0, 2.0},
                                           TStatisticsCase{"SingleObject", L"Size", -1.0, 2.0,
                                                           -1.0}),
                         [](const ::testing::TestParamInfo<TStatisticsCase>& row)
                         { return std::string(row.param.Name); });

} // namespace
