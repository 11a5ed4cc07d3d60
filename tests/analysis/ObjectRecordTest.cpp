/*
 * Tests the bookkeeping of measured objects: how a record starts out, how status codes decide
 * which records the list's counts, density, edge share and size total take in, and how a status is
 * saved and restored. Tests of the counts build their lists from short specs without pixel data,
 * while those of brightness, contour and outer circle draw small masks as text. In both the
 * records and the list's results, -1 stands for "not measured" or "cannot be computed", so an
 * empty or missing input must give -1 and not 0.
 */
#include "analysis/ObjectRecord.h"

#include "analysis/AnalysisData.h"
#include "tests/imaging/CaseName.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// What the counts read of a record. The defaults make an included object off the border, so a test
// spells out only what it varies. OrigStatus starts as osAuto here, unlike a new record's -1.
struct TRecordSpec
{
    int32_t Status = osAuto;
    int32_t OrigStatus = osAuto;
    double Size = 10.0;
    uint8_t TouchesBorder = 0;
};

// A list of records without pixel data, as the counts need nothing else.
void Fill(TObjectRecordList& list, const std::vector<TRecordSpec>& specs)
{
    // Records are appended, so a second call on the same list adds to what the first one left.
    for (const TRecordSpec& spec : specs)
    {
        auto record = std::make_unique<TObjectRecord>();
        record->Status = spec.Status;
        record->OrigStatus = spec.OrigStatus;
        record->Size = spec.Size;
        record->TouchesBorder = spec.TouchesBorder;
        list.Items.Add(std::move(record));
    }
}

// Object data at (x0, y0): the mask set where rows hold '#', each value the given grey.
TAnalysisData* MakeObject(const std::vector<std::string>& rows, int x0, int y0, uint8_t grey)
{
    // The first row sets the width, so rows must not be empty and no row may be shorter than the
    // first.
    const int height = static_cast<int>(rows.size());
    const int width = static_cast<int>(rows[0].size());
    // The caller takes over the object: tests hand it to AddRecord or store it in a record's Data.
    auto* data = new TAnalysisData(width, height);
    data->X0 = x0;
    data->Y0 = y0;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            if (rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#')
            {
                // The text is indexed row first, the mask and values column first.
                data->Mask[x][y] = 1;
                data->Values[x][y] = grey;
            }
    return data;
}

// The names of the record's measures that hold anything but -1.
std::vector<String> MeasuredNames(const TObjectRecord& r)
{
    // Comparing with -1.0 exactly is sound, as -1 has an exact float and double form. The lambda
    // is generic so that it accepts both measure lists; names come out with the float measures
    // first.
    std::vector<String> names;
    const auto collect = [&](const auto& measures)
    {
        for (const auto& m : measures)
            if (r.*m.Field != -1.0)
                names.emplace_back(m.Name);
    };
    collect(TObjectRecord::FloatMeasures);
    collect(TObjectRecord::DoubleMeasures);
    return names;
}

// The start status 5 has no name and is not counted as included; -1 as OrigStatus means that none
// has been saved yet.
TEST(ObjectRecord, StartsUnmeasuredAndUnclassified)
{
    const TObjectRecord r;
    EXPECT_EQ(r.Status, 5);
    EXPECT_EQ(r.OrigStatus, -1);
    EXPECT_EQ(r.ID, -1);
    EXPECT_EQ(r.ManualChanged, 0);
    EXPECT_EQ(r.TouchesBorder, 0);
    EXPECT_EQ(r.Data, nullptr);
    EXPECT_EQ(MeasuredNames(r), std::vector<String>{});
}

// The lists hold each measure once: setting one field through its entry changes no other.
TEST(ObjectRecord, MeasureListsNameEveryFieldOnce)
{
    const auto setEachAlone = [](const auto& measures)
    {
        for (const auto& m : measures)
        {
            // A fresh record for each entry keeps earlier writes out. Were two entries to share a
            // field, both names would be collected and the comparison would fail.
            TObjectRecord r;
            r.*m.Field = 7;
            EXPECT_EQ(MeasuredNames(r), std::vector<String>{m.Name});
        }
    };
    setEachAlone(TObjectRecord::FloatMeasures);
    setEachAlone(TObjectRecord::DoubleMeasures);
}

// Codes 3 and 5 have no text, and neither do 0, 14 and -1, which lie outside the range 1 to 13.
TEST(ObjectRecord, StatusNamesAreTheWrittenTexts)
{
    const std::vector<std::pair<int, String>> names = {
        {1, L"Edge"},       {2, L"Form"},     {3, L""},         {4, L"Auto"},
        {5, L""},           {6, L"Size"},     {7, L"Plasma"},   {8, L"ManualExcl"},
        {9, L"ManualIncl"}, {10, L"Restore"}, {11, L"Outlier"}, {12, L"Brightness"},
        {13, L"Hold"},      {0, L""},         {14, L""},        {-1, L""}};
    for (const auto& [code, name] : names)
        EXPECT_EQ(ObjectStatusName(code), name) << code;
}

// With no objects the edge share is 0, not a division by zero. Density tells two cases apart: -1
// without a region area, 0 for a known area that holds nothing.
TEST(ObjectRecordList, EmptyListCountsNothing)
{
    TObjectRecordList list;
    EXPECT_EQ(list.RegionArea, 0);
    EXPECT_EQ(list.CountIncluded(), 0);
    EXPECT_EQ(list.CountManualIncluded(), 0);
    EXPECT_EQ(list.CountManualExcluded(), 0);
    EXPECT_EQ(list.TotalIncludedSize(), 0.0);
    EXPECT_EQ(list.EdgePercent(), 0.0);
    EXPECT_EQ(list.Density(), -1.0);
    list.RegionArea = 1;
    EXPECT_EQ(list.Density(), 0.0);
}

// Four default records on an area of 1000 give 4 / 1000 = 0.004; a zero or negative area gives -1
// whatever the list holds.
TEST(ObjectRecordList, DensityNeedsARegionArea)
{
    TObjectRecordList list;
    Fill(list, {{}, {}, {}, {}});
    for (int area : {0, -5})
    {
        list.RegionArea = area;
        EXPECT_EQ(list.Density(), -1.0) << area;
    }
    list.RegionArea = 1000;
    EXPECT_DOUBLE_EQ(list.Density(), 0.004);
}

// The second record is osManualIncl in both status fields. It counts in the density (2 / 100) and
// the edge share (1 of 2), but its size of 29 stays out of the total.
TEST(ObjectRecordList, HandMadeObjectCountsButAddsNoSize)
{
    TObjectRecordList list;
    list.RegionArea = 100;
    Fill(list, {{osAuto, osAuto, 12.5, 0}, {osManualIncl, osManualIncl, 29.0, 1}});
    EXPECT_EQ(list.CountIncluded(), 2);
    EXPECT_EQ(list.CountManualIncluded(), 1);
    EXPECT_DOUBLE_EQ(list.Density(), 0.02);
    EXPECT_DOUBLE_EQ(list.EdgePercent(), 50.0);
    EXPECT_DOUBLE_EQ(list.TotalIncludedSize(), 12.5);
}

// Excluded records leave both sides of the ratio alone: after the second Fill the list holds five
// records, three of them on the border, yet the share is still 1 of 3.
TEST(ObjectRecordList, OneOfThreeOnTheBorderIsAThird)
{
    TObjectRecordList list;
    Fill(list, {{osAuto, osAuto, 1, 1}, {osAuto, osAuto, 1, 0}, {osManualIncl, osAuto, 1, 0}});
    EXPECT_DOUBLE_EQ(list.EdgePercent(), 100.0 / 3.0);
    // An excluded object on the border changes nothing.
    Fill(list, {{osEdge, osEdge, 1, 1}, {osManualExcl, osAuto, 1, 1}});
    EXPECT_DOUBLE_EQ(list.EdgePercent(), 100.0 / 3.0);
}

struct TExcludedCase
{
    std::string Name;
    int32_t Status = 0;
};

class ObjectRecordListExcluded : public testing::TestWithParam<TExcludedCase>
{
};

// Only 4 and 9 count; 8 counts only as a manual exclusion.
TEST_P(ObjectRecordListExcluded, StatusCountsInNoOperation)
{
    const int32_t status = GetParam().Status;
    TObjectRecordList list;
    list.RegionArea = 50;
    // The size of 1000 and the border flag make a wrongly counted record show: the total would be
    // 1004, the density 2 / 50 and the edge share 50.
    Fill(list, {{osAuto, osAuto, 4.0, 0}, {status, osAuto, 1000.0, 1}});
    EXPECT_EQ(list.CountIncluded(), 1);
    EXPECT_EQ(list.CountManualIncluded(), 0);
    EXPECT_EQ(list.CountManualExcluded(), status == osManualExcl ? 1 : 0);
    EXPECT_DOUBLE_EQ(list.TotalIncludedSize(), 4.0);
    EXPECT_DOUBLE_EQ(list.Density(), 1.0 / 50.0);
    EXPECT_EQ(list.EdgePercent(), 0.0);
}

// The codes from 1 to 13 except the two included ones, 4 and 9.
INSTANTIATE_TEST_SUITE_P(Statuses, ObjectRecordListExcluded,
                         testing::Values(TExcludedCase{"Edge", 1}, TExcludedCase{"Form", 2},
                                         TExcludedCase{"Unused", 3},
                                         TExcludedCase{"Unclassified", 5}, TExcludedCase{"Size", 6},
                                         TExcludedCase{"Plasma", 7}, TExcludedCase{"ManualExcl", 8},
                                         TExcludedCase{"Restore", 10}, TExcludedCase{"Outlier", 11},
                                         TExcludedCase{"Brightness", 12},
                                         TExcludedCase{"Hold", 13}),
                         TCaseName());

// Saving must come before restoring: each OrigStatus starts at -1 here, and RestoreStatus brings
// back whatever was saved last.
TEST(ObjectRecordList, CopyStatusToOrigMakesRestoreANoOp)
{
    TObjectRecordList list;
    Fill(list, {{osAuto, -1}, {osSize, -1}, {osBrightness, -1}, {osEdge, -1}, {osForm, -1}});
    list.CopyStatusToOrig();
    for (int i = 0; i < list.Items.Count(); ++i)
    {
        TObjectRecord& record = *list.Record(i);
        const int32_t before = record.Status;
        record.RestoreStatus();
        EXPECT_EQ(record.Status, before);
        EXPECT_EQ(record.OrigStatus, before);
    }
    // A later manual change leaves the saved status alone, so restoring returns record 1 to
    // osSize.
    list.Record(1)->Status = osManualIncl;
    list.Record(1)->RestoreStatus();
    EXPECT_EQ(list.Record(1)->Status, osSize);
}

TEST(ObjectRecordList, AddRecordOwnsTheDataAndMeasuresItsBrightness)
{
    TObjectRecordList list;
    TAnalysisData* data = MakeObject({"###", "###", "###"}, 10, 20, 90);
    data->Values[1][1] = 180; // mean (8 * 90 + 180) / 9 = 100
    // The record keeps the passed pointer itself, not a copy. Its OrigStatus stays -1 until a
    // status is saved.
    TObjectRecord* record = list.AddRecord(data, osAuto);
    ASSERT_EQ(list.Items.Count(), 1);
    EXPECT_EQ(list.Record(0), record);
    EXPECT_EQ(record->Data, data);
    EXPECT_EQ(record->Status, osAuto);
    EXPECT_EQ(record->OrigStatus, -1);
    EXPECT_FLOAT_EQ(record->Brightness, 100.0f);
    EXPECT_EQ(record->Data->Contour.Count, 8); // the border pixels, the centre left out

    // Records are kept in the order added.
    TObjectRecord* second = list.AddRecord(MakeObject({"#"}, 0, 0, 7), osManualIncl);
    EXPECT_EQ(list.Record(1), second);
    EXPECT_FLOAT_EQ(second->Brightness, 7.0f);
}

// With no mask pixel there is no mean to take, so the brightness stays at -1; 0 would pass for a
// black object.
TEST(ObjectRecordList, AddRecordOfAnEmptyObjectHasNoBrightness)
{
    TObjectRecordList list;
    TObjectRecord* record = list.AddRecord(MakeObject({"...", "..."}, 0, 0, 0), osAuto);
    EXPECT_EQ(record->Brightness, -1.0f);
    EXPECT_EQ(record->Status, osAuto);
}

// The two corner pixels differ by (4, 2), so the enclosing circle has half that distance as its
// radius: hypot(2, 1) + 0.5, about 2.74. The offset (100, 200) plays no part. The disc reaches 3
// pixels from its centre, which gives 3.5.
TEST(ObjectRecord, OuterCircleIsTheEnclosingRadiusPlusAHalf)
{
    TObjectRecord record;
    record.Data = MakeObject({"#....", ".....", "....#"}, 100, 200, 1);
    CalcRadiusOuterCircle(&record);
    EXPECT_DOUBLE_EQ(record.RadiusOuterCircle, std::hypot(2.0, 1.0) + 0.5);

    // The hand-made object: a disc of radius 3 in a 7 x 7 box.
    TObjectRecord handMade;
    handMade.Data = new TAnalysisData(7, 7);
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j)
            handMade.Data->Mask[i][j] = (i - 3) * (i - 3) + (j - 3) * (j - 3) <= 9 ? 1 : 0;
    CalcRadiusOuterCircle(&handMade);
    EXPECT_DOUBLE_EQ(handMade.RadiusOuterCircle, 3.5);
}

TEST(ObjectRecord, OuterCircleNeedsMaskPixels)
{
    TObjectRecord noData;
    CalcRadiusOuterCircle(&noData);
    EXPECT_EQ(noData.RadiusOuterCircle, -1.0);
    TObjectRecord emptyMask;
    emptyMask.Data = new TAnalysisData(3, 3);
    CalcRadiusOuterCircle(&emptyMask);
    EXPECT_EQ(emptyMask.RadiusOuterCircle, -1.0);
    // A null record must be tolerated; returning without a crash is the whole check.
    CalcRadiusOuterCircle(nullptr);
}
} // namespace
