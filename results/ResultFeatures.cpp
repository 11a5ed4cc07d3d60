// The feature table, the store order and the check-list items.

#include "results/ResultFeatures.h"

#include "analysis/ObjectRecord.h"
#include "platform/core/SysUtils.h"
#include "support/KvUtil_Ini.h"

namespace
{
using List = TObjectRecordList;

// Builds the fixed table of result features and hands out its rows as bounds-checked references or
// as new list items with captions. Each row carries a captureless lambda, which converts to the
// plain function pointer in Value, and two member pointers whose names are pasted from Family. The
// value read for an object and the list-wide range and statistics therefore stay paired in one
// row. The cast to double gives every field the same signature, whatever its own type.
#define VX_FEATURE(Name, Dimension, Field, Family)                                                 \
    TResultFeature                                                                                 \
    {                                                                                              \
        Name, Dimension,                                                                           \
            [](const TObjectRecord& record) { return static_cast<double>(record.Field); },         \
            &List::MinMax##Family, &List::Stats##Family                                            \
    }
} // namespace

// Name need not equal the record field: "Bright" reads Brightness and "Form" reads FormFactor.
// Moving a row changes the meaning of every list index, including those in
// ResultFeatureStoreOrder.
const std::array<TResultFeature, 22> ResultFeatures = {
    VX_FEATURE(L"Size", 2, Size, Size),
    VX_FEATURE(L"Perimeter", 1, Perimeter, Perimeter),
    VX_FEATURE(L"DiamFeretMin", 1, DiamFeretMin, DiamFeretMin),
    VX_FEATURE(L"DiamFeretMax", 1, DiamFeretMax, DiamFeretMax),
    VX_FEATURE(L"DiamFeretRatio", 0, DiamFeretRatio, DiamFeretRatio),
    VX_FEATURE(L"Bright", 0, Brightness, Brightness),
    VX_FEATURE(L"Form", 0, FormFactor, FormFactor),
    VX_FEATURE(L"RadiusInnerCircle", 1, RadiusInnerCircle, RadiusInnerCircle),
    VX_FEATURE(L"RadiusOuterCircle", 1, RadiusOuterCircle, RadiusOuterCircle),
    VX_FEATURE(L"RadiiRatio", 0, RadiiRatio, RadiiRatio),
    VX_FEATURE(L"CircleDiameterFromArea", 1, CircleDiameterFromArea, CircleDiameterFromArea),
    VX_FEATURE(L"CircleDiameterFromPerimeter", 1, CircleDiameterFromPerimeter,
               CircleDiameterFromPerimeter),
    VX_FEATURE(L"WadellCircularityShapeRatio", 0, WadellCircularityShapeRatio,
               WadellCircularityShapeRatio),
    VX_FEATURE(L"DegreeOfCircularity", 0, DegreeOfCircularity, DegreeOfCircularity),
    VX_FEATURE(L"HortonCompactnessFactor", 0, HortonCompactnessFactor, HortonCompactnessFactor),
    VX_FEATURE(L"TickelRatio", 0, TickelRatio, TickelRatio),
    VX_FEATURE(L"PentlandProjectionSphericityRatio", 0, PentlandProjectionSphericityRatio,
               PentlandProjectionSphericityRatio),
    VX_FEATURE(L"ModificationRatio", 0, ModificationRatio, ModificationRatio),
    VX_FEATURE(L"ExtentRatio", 0, ExtentRatio, ExtentRatio),
    VX_FEATURE(L"ConvexityRatio", 0, ConvexityRatio, ConvexityRatio),
    VX_FEATURE(L"RugosityCoefficient", 0, RugosityCoefficient, RugosityCoefficient),
    VX_FEATURE(L"Solidity", 0, Solidity, Solidity),
};

#undef VX_FEATURE

// Must stay a permutation of 0 to 21, or a feature would be stored twice and another left out.
// Store position 19 gives list index 20, "RugosityCoefficient", and position 20 gives 19,
// "ConvexityRatio".
const std::array<int, 22> ResultFeatureStoreOrder = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                     11, 12, 13, 14, 15, 16, 17, 18, 20, 19, 21};

const TResultFeature& ResultFeatureAt(int index)
{
    // The range is tested while index is still signed, so -1 and 22 both fall back to row 0,
    // "Size".
    const bool inside = index >= 0 && index < static_cast<int>(ResultFeatures.size());
    return ResultFeatures[inside ? static_cast<size_t>(index) : 0];
}

String ResultFeatureCaption(const String& name, const String& languageFile)
{
    // The feature name completes the key, so renaming a feature also loses its translation.
    return IniReadString(L"FormLanguage.ValueListEditorResultNames." + name, L"FormLanguage",
                         languageFile, L"");
}

TCheckListBoxResultItem* NewResultItem(int index, const String& languageFile)
{
    const TResultFeature& feature = ResultFeatureAt(index);
    auto* item = new TCheckListBoxResultItem;
    // The name comes from the table row, so an index outside the table yields a complete "Size"
    // item, not null.
    item->FeatureName = feature.Name;
    item->Dimension = IntToStr(feature.Dimension);
    item->Caption = ResultFeatureCaption(item->FeatureName, languageFile);
    return item;
}
