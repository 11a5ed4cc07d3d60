/*
 * Pins down the fixed table of result features: the order in which the store keeps them, the
 * dimension of each, the record field and statistics each one reads, and the list box item built
 * from it. Table index and store position are separate numberings, so the two helpers translate a
 * name to an index and an index to a position. Features are looked up by name where a test feeds
 * in values, which keeps those checks tied to the feature and not to its place.
 */
#include "results/ResultFeatures.h"

#include "analysis/ObjectRecord.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>

namespace
{
// Returns -1 for an unknown name; ResultFeatureAt turns that into Size, so a misspelled name
// compares the wrong feature instead of crashing.
int ListIndexOf(const String& name)
{
    for (size_t i = 0; i < ResultFeatures.size(); ++i)
        if (ResultFeatures[i].Name == name)
            return static_cast<int>(i);
    return -1;
}

// An index missing from the order gives the order's length, which the position check then reports
// as a mismatch.
int StorePositionOf(int listIndex)
{
    const auto& order = ResultFeatureStoreOrder;
    return static_cast<int>(std::find(order.begin(), order.end(), listIndex) - order.begin());
}

TEST(ResultFeatures, StoreOrderSwapsConvexityAndRugosityOnly)
{
    // The set drops duplicates, so a repeated index shows up as a size below 22.
    std::set<int> seen(ResultFeatureStoreOrder.begin(), ResultFeatureStoreOrder.end());
    EXPECT_EQ(seen.size(), 22u);
    EXPECT_EQ(*seen.rbegin(), 21);
    for (int i = 0; i < 22; ++i)
    {
        const String name = ResultFeatures[static_cast<size_t>(i)].Name;
        // ConvexityRatio has list index 19 but store position 20, and RugosityCoefficient has 20
        // but 19.
        const int expected = name == L"ConvexityRatio"        ? 20
                             : name == L"RugosityCoefficient" ? 19
                                                              : i;
        EXPECT_EQ(StorePositionOf(i), expected) << name;
    }
    EXPECT_EQ(ListIndexOf(L"ConvexityRatio"), 19);
    EXPECT_EQ(ListIndexOf(L"RugosityCoefficient"), 20);
}

TEST(ResultFeatures, OnlyAreaAndLengthsConvert)
{
    const std::set<String> scaled = {L"Size",
                                     L"Perimeter",
                                     L"DiamFeretMin",
                                     L"DiamFeretMax",
                                     L"RadiusInnerCircle",
                                     L"RadiusOuterCircle",
                                     L"CircleDiameterFromArea",
                                     L"CircleDiameterFromPerimeter"};
    for (const TResultFeature& feature : ResultFeatures)
    {
        // Size is tested first because it is in the set too; for the others the bool becomes 1 or
        // 0.
        const int expected = String(feature.Name) == L"Size" ? 2 : scaled.contains(feature.Name);
        EXPECT_EQ(feature.Dimension, expected) << feature.Name;
    }
}

// Each feature reads its own field: a record with distinct values tells them apart.
TEST(ResultFeatures, ValuesAndStatisticsReadTheNamedField)
{
    TObjectRecordList list;
    TObjectRecord* record = list.Items[list.Items.Add(std::make_unique<TObjectRecord>())];
    record->Status = osAuto;
    record->OrigStatus = osAuto;
    // These values are exact in binary, so float and double compare equal without a tolerance.
    record->Brightness = 7.0f;
    record->ConvexityRatio = 0.75;
    record->RugosityCoefficient = 1.25;
    for (auto [name, expected] : {std::pair{L"Bright", 7.0}, std::pair{L"ConvexityRatio", 0.75},
                                  std::pair{L"RugosityCoefficient", 1.25}})
    {
        const TResultFeature& feature = ResultFeatureAt(ListIndexOf(name));
        EXPECT_EQ(feature.Value(*record), expected) << name;
        double mean = 0.0, sd = 0.0, median = 0.0, min = 0.0, max = 0.0;
        // With a single record in the list, mean and maximum must both equal its value.
        ASSERT_TRUE((list.*feature.Stats)(mean, sd, median));
        ASSERT_TRUE((list.*feature.MinMax)(min, max));
        EXPECT_EQ(mean, expected) << name;
        EXPECT_EQ(max, expected) << name;
    }
}

TEST(ResultFeatures, AnIndexOutsideTheTableIsTheSize)
{
    for (int index : {-1, 22, 1000})
        EXPECT_STREQ(ResultFeatureAt(index).Name, L"Size") << index;
}

TEST(ResultFeatures, NewItemCarriesNameDimensionAndTranslatedCaption)
{
    const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) /
                                       ("ResultFeaturesLang" + std::to_string(getpid()) + ".ini");
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // NewResultItem gets the path.
    std::ofstream(file) << "[FormLanguage]\n"
                           "FormLanguage.ValueListEditorResultNames.Perimeter=Umfang\n";
    const String path = file.wstring();
    // Only Perimeter, index 1, has an entry in the language file; the other two expect an empty
    // caption.
    for (auto [index, caption, dimension] :
         {std::tuple{1, L"Umfang", L"1"}, std::tuple{21, L"", L"0"}, std::tuple{0, L"", L"2"}})
    {
        std::unique_ptr<TCheckListBoxResultItem> item(NewResultItem(index, path));
        EXPECT_EQ(item->FeatureName, ResultFeatures[static_cast<size_t>(index)].Name);
        EXPECT_EQ(item->Caption, caption);
        EXPECT_EQ(item->Dimension, dimension);
    }
    std::filesystem::remove(file);
}
} // namespace
