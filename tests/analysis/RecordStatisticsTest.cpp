/*
 * Checks the range, mean, sample deviation and median that a record list gives for its numeric
 * features, and the array helpers that sort and average plain numbers. A table pairs a setter for
 * one record field with the two list operations that read it, and the parameterised tests run over
 * that table. They fill a list through Add, call the operations through member pointers and
 * compare with values worked out by hand. The remaining tests call single operations and the array
 * helpers directly, including their results for no value, one value and ties.
 */
#include "analysis/ObjectRecord.h"
#include "platform/core/Services.h"
#include "tests/imaging/CaseName.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace
{
using TSetter = std::function<void(TObjectRecord&, double)>;
using TMinMax = bool (TObjectRecordList::*)(double&, double&) const;
using TStats = bool (TObjectRecordList::*)(double&, double&, double&) const;

// The returned closure keeps the member pointer and casts to the field's own type, so float and
// double fields fit the same table.
template <typename TField> TSetter SetterOf(TField TObjectRecord::*field)
{
    return [field](TObjectRecord& r, double v) { r.*field = static_cast<TField>(v); };
}

// The list operations are member pointers, so one test body can call a different pair for each
// case.
struct TFeatureCase
{
    std::string Name;
    TSetter Set;
    TMinMax MinMax = nullptr;
    TStats Stats = nullptr;
};

// One name yields the test name and both operation names by pasting: Size gives MinMaxSize and
// StatsSize. The initialisers follow the member order of TFeatureCase, so a member added there
// needs a value here at the same position.
#define VX_FEATURE_CASE(Name, Field)                                                               \
    TFeatureCase                                                                                   \
    {                                                                                              \
#Name, SetterOf(&TObjectRecord::Field), &TObjectRecordList::MinMax##Name,                  \
            &TObjectRecordList::Stats##Name                                                        \
    }

// The order matters to later tests that pick rows by index: row 0 is Size and row 2 is
// DiamFeretMin. New rows belong at the end.
const std::vector<TFeatureCase> Features = {
    VX_FEATURE_CASE(Size, Size),
    VX_FEATURE_CASE(Perimeter, Perimeter),
    VX_FEATURE_CASE(DiamFeretMin, DiamFeretMin),
    VX_FEATURE_CASE(DiamFeretMax, DiamFeretMax),
    VX_FEATURE_CASE(DiamFeretRatio, DiamFeretRatio),
    VX_FEATURE_CASE(Brightness, Brightness),
    VX_FEATURE_CASE(FormFactor, FormFactor),
    VX_FEATURE_CASE(RadiusInnerCircle, RadiusInnerCircle),
    VX_FEATURE_CASE(RadiusOuterCircle, RadiusOuterCircle),
    VX_FEATURE_CASE(RadiiRatio, RadiiRatio),
    VX_FEATURE_CASE(CircleDiameterFromArea, CircleDiameterFromArea),
    VX_FEATURE_CASE(CircleDiameterFromPerimeter, CircleDiameterFromPerimeter),
    VX_FEATURE_CASE(WadellCircularityShapeRatio, WadellCircularityShapeRatio),
    VX_FEATURE_CASE(DegreeOfCircularity, DegreeOfCircularity),
    VX_FEATURE_CASE(HortonCompactnessFactor, HortonCompactnessFactor),
    VX_FEATURE_CASE(TickelRatio, TickelRatio),
    VX_FEATURE_CASE(PentlandProjectionSphericityRatio, PentlandProjectionSphericityRatio),
    VX_FEATURE_CASE(ModificationRatio, ModificationRatio),
    VX_FEATURE_CASE(ExtentRatio, ExtentRatio),
    VX_FEATURE_CASE(ConvexityRatio, ConvexityRatio),
    VX_FEATURE_CASE(RugosityCoefficient, RugosityCoefficient),
    VX_FEATURE_CASE(Solidity, Solidity),
    VX_FEATURE_CASE(AreaRootToPerimeterDiameter, AreaRootToPerimeterDiameter),
};
#undef VX_FEATURE_CASE

// Appends a record whose every feature holds filler and whose feature of the case holds value.
TObjectRecord& Add(TObjectRecordList& list, const TFeatureCase& feature, double value,
                   int32_t status = osAuto, int32_t origStatus = osAuto, double filler = 1000.0)
{
    auto record = std::make_unique<TObjectRecord>();
    for (const TFeatureCase& other : Features)
        other.Set(*record, filler);
    // This must come after the loop, which also writes the filler into this very field.
    feature.Set(*record, value);
    record->Status = status;
    record->OrigStatus = origStatus;
    // The list takes over the record, and the returned reference lets a test change further fields
    // while the list still holds it.
    return *list.Items[list.Items.Add(std::move(record))];
}

class RecordFeature : public testing::TestWithParam<TFeatureCase>
{
protected:
    bool MinMax(const TObjectRecordList& list, double& min, double& max) const
    {
        // The inner parentheses are needed because a call binds tighter than the member pointer
        // operator.
        return (list.*GetParam().MinMax)(min, max);
    }
    bool Stats(const TObjectRecordList& list, double& mean, double& sd, double& median) const
    {
        return (list.*GetParam().Stats)(mean, sd, median);
    }
};

// Every operation reads its own field: the other fields hold a value that would show.
TEST_P(RecordFeature, ReadsItsOwnField)
{
    // The four values are sums of powers of two, so a float field holds them exactly and the
    // comparisons work for both field types. Reading a wrong field would give the filler of 1000.
    TObjectRecordList list;
    for (double v : {0.25, 0.5, 0.75, 0.125})
        Add(list, GetParam(), v);
    double min = 0, max = 0, mean = 0, sd = 0, median = 0;
    ASSERT_TRUE(MinMax(list, min, max));
    EXPECT_DOUBLE_EQ(min, 0.125);
    EXPECT_DOUBLE_EQ(max, 0.75);
    ASSERT_TRUE(Stats(list, mean, sd, median));
    // The sum 1.625 divided by 4 is 0.40625. Sorted, the middle values are 0.25 and 0.5, which
    // average to 0.375.
    EXPECT_DOUBLE_EQ(mean, 0.40625);
    EXPECT_DOUBLE_EQ(median, 0.375);
}

// The two operations differ when no record counts: the range is overwritten with its start values,
// while the statistics leave the caller's variables alone. A caller has to look at the returned
// bool before using either.
TEST_P(RecordFeature, NothingCountedGivesNoResult)
{
    TObjectRecordList list;
    for (int32_t status : {1, 2, 5, 6, 8, 10, 12, 13})
        Add(list, GetParam(), 3.0, status, osAuto);
    double min = 0, max = 0;
    EXPECT_FALSE(MinMax(list, min, max));
    // The minimum starts high and the maximum starts low, so a first counted value would replace
    // both.
    EXPECT_EQ(min, 1e37);
    EXPECT_EQ(max, -1e37);
    // Three different start values show that none of the outputs was written or swapped.
    double mean = 11, sd = 12, median = 13;
    EXPECT_FALSE(Stats(list, mean, sd, median));
    EXPECT_EQ(mean, 11);
    EXPECT_EQ(sd, 12);
    EXPECT_EQ(median, 13);
}

// Hand-made objects enter only the size range; records with other statuses enter nothing.
TEST_P(RecordFeature, HandMadeAndExcludedObjectsStayOut)
{
    // The original status decides what is hand-made. The 4.0 record is included by hand but was
    // found automatically, so it counts; the -100.0 record has an automatic status but a hand-made
    // origin, so it stays out of the statistics.
    TObjectRecordList list;
    Add(list, GetParam(), 2.0);
    Add(list, GetParam(), 4.0, osManualIncl, osAuto);
    Add(list, GetParam(), 100.0, osManualIncl, osManualIncl);
    Add(list, GetParam(), -100.0, osAuto, osManualIncl);
    // A counted 50 would move the mean away from 3, and for features other than Size also the
    // maximum.
    for (int32_t status : {osManualExcl, osRestore, osHold})
        Add(list, GetParam(), 50.0, status, osAuto);

    double min = 0, max = 0, mean = 0, sd = 0, median = 0;
    ASSERT_TRUE(MinMax(list, min, max));
    // The case is recognised by its table name, so renaming the Size row would change what is
    // expected here.
    const bool takesHandMade = GetParam().Name == "Size";
    EXPECT_EQ(min, takesHandMade ? -100.0 : 2.0);
    EXPECT_EQ(max, takesHandMade ? 100.0 : 4.0);
    ASSERT_TRUE(Stats(list, mean, sd, median));
    // Only 2 and 4 are left: the mean and median are 3, and the squared deviations 1 + 1 over n -
    // 1 = 1 give a deviation of root 2.
    EXPECT_DOUBLE_EQ(mean, 3.0);
    EXPECT_DOUBLE_EQ(median, 3.0);
    EXPECT_DOUBLE_EQ(sd, std::sqrt(2.0));
}

INSTANTIATE_TEST_SUITE_P(AllFeatures, RecordFeature, testing::ValuesIn(Features), TCaseName());

// Input values with the results expected for them; Sd is -1 where a single value allows no sample
// deviation.
struct TValueSet
{
    std::string Name;
    std::vector<double> Values;
    double Mean = 0.0;
    double Sd = 0.0;
    double Median = 0.0;
};

class RecordValueSet : public testing::TestWithParam<TValueSet>
{
};

// One feature is enough here, because the table tests already tie each operation to its field.
TEST_P(RecordValueSet, MeanSampleDeviationAndMedian)
{
    const TValueSet& set = GetParam();
    TObjectRecordList list;
    for (double v : set.Values)
        Add(list, Features[2], v); // DiamFeretMin
    double mean = 0, sd = 0, median = 0;
    ASSERT_TRUE(list.StatsDiamFeretMin(mean, sd, median));
    EXPECT_DOUBLE_EQ(mean, set.Mean);
    // The tolerance covers expected deviations that are written with seven decimals.
    EXPECT_NEAR(sd, set.Sd, 1e-7);
    EXPECT_DOUBLE_EQ(median, set.Median);
    double min = 0, max = 0;
    ASSERT_TRUE(list.MinMaxDiamFeretMin(min, max));
    EXPECT_EQ(min, *std::min_element(set.Values.begin(), set.Values.end()));
    EXPECT_EQ(max, *std::max_element(set.Values.begin(), set.Values.end()));
    // The records keep their values; only the statistics' own copy is sorted.
    for (int i = 0; i < list.Items.Count(); ++i)
        EXPECT_EQ(list.Record(i)->DiamFeretMin, set.Values[static_cast<size_t>(i)]);
}

// For 1 to 4 the squared deviations add up to 5, and the root of 5 / 3 is 1.2909944. EvenWithRun
// has mean 13 / 4 = 3.25 and squared deviations of 18.75, so the root of 18.75 / 3 is 2.5; its two
// middle values are both 2.
INSTANTIATE_TEST_SUITE_P(
    Examples, RecordValueSet,
    testing::Values(TValueSet{"Single", {5.0}, 5.0, -1.0, 5.0},
                    TValueSet{"FourInOrder", {1, 2, 3, 4}, 2.5, 1.2909944, 2.5},
                    TValueSet{"FourShuffled", {4, 1, 3, 2}, 2.5, 1.2909944, 2.5},
                    TValueSet{"ThreeOdd", {3, 1, 2}, 2.0, 1.0, 2.0},
                    TValueSet{"EvenWithRun", {2, 7, 2, 2}, 3.25, 2.5, 2.0},
                    TValueSet{"Negative", {-3, -1}, -2.0, std::sqrt(2.0), -2.0}),
    TCaseName());

// The float fields give what double fields holding the same float values give.
TEST(RecordStatistics, FloatFieldsAreWidenedBeforeArithmetic)
{
    // None of these decimals is exact in binary, so a float and a double calculation could differ
    // in the last digits.
    const std::vector<float> values = {0.1f, 0.7f, 0.3f};
    TObjectRecordList list;
    for (float v : values)
    {
        // Add serves only to create a record with a counted status; the three fields compared
        // below are then overwritten.
        TObjectRecord& r = Add(list, Features[0], 1.0);
        r.FormFactor = v;
        r.Brightness = v;
        r.Perimeter = static_cast<double>(v);
    }
    double fm = 0, fs = 0, fmed = 0, bm = 0, bs = 0, bmed = 0, dm = 0, ds = 0, dmed = 0;
    ASSERT_TRUE(list.StatsFormFactor(fm, fs, fmed));
    ASSERT_TRUE(list.StatsBrightness(bm, bs, bmed));
    ASSERT_TRUE(list.StatsPerimeter(dm, ds, dmed));
    // Exact comparison is intended: the same widened values in the same order have to give
    // identical bits.
    EXPECT_EQ(fm, dm);
    EXPECT_EQ(fs, ds);
    EXPECT_EQ(fmed, dmed);
    EXPECT_EQ(bm, dm);
    // With three values the median is an element itself, so it equals the widened 0.3f and not the
    // double 0.3.
    EXPECT_EQ(fmed, static_cast<double>(0.3f));
}

// The test framework builds a new fixture for each test, so the boxes counted in one test come
// from that test alone.
class RecordMedianMessage : public testing::Test
{
protected:
    TInstalledScriptedMessageBoxes Boxes;
};

// A count of zero and a negative count are handled alike: the result is 0.0, one message appears
// per call and the array is not changed.
TEST_F(RecordMedianMessage, NoValueShowsTheInternalError)
{
    double value = 4.0;
    EXPECT_EQ(TObjectRecordList::GetMedian(&value, 0), 0.0);
    EXPECT_EQ(TObjectRecordList::GetMedian(&value, -3), 0.0);
    // This has to stop the test on failure, because the next lines index the first box.
    ASSERT_EQ(Boxes.Shown().size(), 2u);
    EXPECT_EQ(Boxes.Shown()[0].Text,
              L"Internal error calculating median (GetMedian(double *Scores, int Count))");
    EXPECT_TRUE(Boxes.Shown()[0].IsShowMessage);
    EXPECT_EQ(value, 4.0);
}

TEST_F(RecordMedianMessage, MedianOfOneOrMoreValuesShowsNothing)
{
    std::vector<double> values = {9.0, -1.0, 4.0, 4.0, 0.5};
    EXPECT_EQ(TObjectRecordList::GetMedian(values.data(), 1), 9.0);
    EXPECT_EQ(TObjectRecordList::GetMedian(values.data(), 5), 4.0);
    EXPECT_EQ(values, (std::vector<double>{-1.0, 0.5, 4.0, 4.0, 9.0}));
    EXPECT_TRUE(Boxes.Shown().empty());
}

// Random arrays with many ties: ascending values, and the indices say where each came from.
TEST(RecordStatistics, QuickSortWithIndexFollowsEveryExchange)
{
    // The fixed seed makes each run use the same arrays, so a reported round can be repeated.
    std::mt19937 random(99);
    for (int round = 0; round < 100; ++round)
    {
        // Lengths run from 1 to 300 with at most 20 different values, which forces ties in the
        // longer arrays; one distinct value makes the whole array equal.
        const int count = 1 + static_cast<int>(random() % 300);
        const unsigned distinct = 1 + random() % 20;
        std::vector<double> original(static_cast<size_t>(count));
        for (double& v : original)
            v = static_cast<double>(random() % distinct) - 5.0;
        std::vector<double> values = original;
        std::vector<int> indices(static_cast<size_t>(count));
        std::iota(indices.begin(), indices.end(), 0);

        TObjectRecordList::QuickSortWithIndex(values.data(), indices.data(), count);

        EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << round;
        // Sorted, the indices must be exactly 0 to count - 1. Without this check a repeated index
        // could go unnoticed among equal values.
        std::vector<int> seen = indices;
        std::sort(seen.begin(), seen.end());
        for (int i = 0; i < count; ++i)
        {
            EXPECT_EQ(seen[static_cast<size_t>(i)], i) << round;
            EXPECT_EQ(values[static_cast<size_t>(i)],
                      original[static_cast<size_t>(indices[static_cast<size_t>(i)])]);
        }
    }
}

TEST(RecordStatistics, QuickSortOfARangeLeavesTheRest)
{
    std::vector<double> values = {9, 8, 7, 6, 5, 4, 3};
    std::vector<int> indices = {0, 1, 2, 3, 4, 5, 6};
    // Both bounds are inclusive positions: 2 to 5 hold 7, 6, 5, 4 and come out ascending, with
    // their indices reversed to match.
    TObjectRecordList::QuickSortWithIndex(values.data(), indices.data(), 7, 2, 5);
    EXPECT_EQ(values, (std::vector<double>{9, 8, 4, 5, 6, 7, 3}));
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 5, 4, 3, 2, 6}));
}

// Ties are exchanged among themselves, so the index order is not the stable one.
TEST(RecordStatistics, QuickSortIsNotStable)
{
    std::vector<double> values = {1, 1, 1};
    std::vector<int> indices = {0, 1, 2};
    TObjectRecordList::QuickSortWithIndex(values.data(), indices.data(), 3);
    // The first and last entries have changed places although the values are equal, so callers
    // cannot rely on ties keeping their order.
    EXPECT_EQ(indices, (std::vector<int>{2, 1, 0}));
}

TEST(RecordStatistics, MeanAndStdDevOfArray)
{
    double mean = 7, sd = 8;
    // A count of zero fails with or without an array, and both outputs keep their old values.
    EXPECT_FALSE(MeanAndStdDevOfArray(nullptr, 0, mean, sd));
    const double one = 3.5;
    EXPECT_FALSE(MeanAndStdDevOfArray(&one, 0, mean, sd));
    EXPECT_EQ(mean, 7);
    EXPECT_EQ(sd, 8);
    ASSERT_TRUE(MeanAndStdDevOfArray(&one, 1, mean, sd));
    EXPECT_EQ(mean, 3.5);
    // One value is a success with a deviation of -1, which a caller must tell apart from a real
    // deviation of 0.
    EXPECT_EQ(sd, -1.0);
    const double four[] = {1, 2, 3, 4};
    ASSERT_TRUE(MeanAndStdDevOfArray(four, 4, mean, sd));
    EXPECT_EQ(mean, 2.5);
    EXPECT_NEAR(sd, 1.2909944, 1e-7);
}

// MedianOfFloats also leaves the caller's array sorted, as the second check on the odd array
// shows.
TEST(RecordStatistics, MedianOfFloats)
{
    std::vector<float> odd = {3.0f, 1.0f, 2.0f};
    EXPECT_EQ(MedianOfFloats(odd.data(), 3), 2.0f);
    EXPECT_EQ(odd, (std::vector<float>{1.0f, 2.0f, 3.0f}));
    std::vector<float> even = {0.1f, 0.7f, 0.2f, 0.4f};
    // The expected value is computed in float as well, since the comparison is exact; the sorted
    // middle values are 0.2 and 0.4.
    EXPECT_EQ(MedianOfFloats(even.data(), 4), (0.4f + 0.2f) * 0.5f);
    float single = 6.5f;
    EXPECT_EQ(MedianOfFloats(&single, 1), 6.5f);
    std::vector<float> many = {5, 3, 9, 1, 1, 7, 3};
    SortFloats(many.data(), 7);
    EXPECT_EQ(many, (std::vector<float>{1, 1, 3, 3, 5, 7, 9}));
}
} // namespace
