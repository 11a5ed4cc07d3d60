#pragma once
// The 22 result features: the per-object measures that the results summarise. The table is in
// list order, the order of the options' check list and histogram combo; the result store adds
// them in store order, which swaps "ConvexityRatio" and "RugosityCoefficient" (kept: the
// result files and the report depend on that column order).

#include "platform/core/Object.h"
#include "platform/core/String.h"

#include <array>

struct TObjectRecord;
struct TObjectRecordList;

struct TResultFeature
{
    // Key prefix of its results in the store and suffix of its language key.
    const wchar_t* Name;
    // How it converts with the scale: 2 area, 1 length, 0 none.
    int Dimension;
    // The record value that is binned and summarised.
    double (*Value)(const TObjectRecord& record);
    bool (TObjectRecordList::*MinMax)(double& min, double& max) const;
    bool (TObjectRecordList::*Stats)(double& mean, double& sd, double& median) const;
};

// In list order.
extern const std::array<TResultFeature, 22> ResultFeatures;
// Store position -> list index.
extern const std::array<int, 22> ResultFeatureStoreOrder;

// The feature at a list index; an index outside the table gives feature 0.
const TResultFeature& ResultFeatureAt(int index);

// One feature as attached to its line of the check list and of the histogram combo.
class TCheckListBoxResultItem : public TObject
{
    VX_CLASS(TCheckListBoxResultItem, TObject)

public:
    // The translated display name.
    String Caption;
    // The name of the feature table.
    String FeatureName;
    // "2", "1" or "0".
    String Dimension;
};

// The feature's caption in the language file, under "FormLanguage.ValueListEditorResultNames." +
// name; empty when missing.
String ResultFeatureCaption(const String& name, const String& languageFile);
// A new item for the feature at a list index, with its caption. The caller owns it.
TCheckListBoxResultItem* NewResultItem(int index, const String& languageFile);
