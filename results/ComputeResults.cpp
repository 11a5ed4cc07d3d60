// The result computation: records and options into named results, then the display settings
// of the computed items and their grid rows.

#include "results/ComputeResults.h"

#include "analysis/ObjectRecord.h"
#include "options/FormOptions.h"
#include "platform/core/TextCodec.h"
#include "platform/ui/Grids.h"
#include "results/Histogram.h"
#include "results/ResultFeatures.h"
#include "results/ResultStore.h"
#include "results/Sha2.h"
#include "support/KvUtil_Files.h"

#include <string>

namespace
{
constexpr int kSha256 = 16;

String SelectedUnitLine()
{
    const TComboBox* units = FormOptions->ComboBoxMeasureUnit;
    const int index = units->ItemIndex();
    // Without a selection the index is -1, which must not reach Strings. The empty text tells
    // FillResultStore to fall back to pixels.
    return index >= 0 && index < units->Items()->Count() ? units->Items()->Strings(index) : L"";
}

bool UseUnits()
{
    return FormOptions->CheckBoxUseUnit->Checked();
}

// The options as the dialog holds them: the current file, or a fresh copy when they changed.
String OptionsDigest()
{
    if (!FormOptions->OptionsModified())
        return HashFile(FormOptions->CurrentOptionsFile(), kSha256);
    // Changed options exist only in the dialog, so they are written out first; hashing the current
    // file would describe settings that this computation did not use.
    const String copy = GetUniqueTempFileName(L"sSHAtmp", L"ini");
    // Without a temporary file the digest stays empty and the computation goes on.
    if (copy.empty())
        return L"";
    FormOptions->WriteOptionsFile(copy);
    const String digest = HashFile(copy, kSha256);
    if (FileExists(copy))
        DeleteFile(copy);
    return digest;
}

// Calls each feature's statistic through the member pointer in its table entry. The order of
// ResultFeatureStoreOrder matters: keys not yet in the store are appended as they are written, and
// ResultDigest hashes the items in store order.
void StoreFeatureStatistics(TResult& store, const TObjectRecordList& records, bool useUnits)
{
    for (const int index : ResultFeatureStoreOrder)
    {
        const TResultFeature& feature = ResultFeatures[static_cast<size_t>(index)];
        double mean = 0.0;
        double sd = 0.0;
        double median = 0.0;
        const bool ok = (records.*feature.Stats)(mean, sd, median);
        // A feature of dimension 0 has nothing to convert, so it gets no "Unit" variants even when
        // units are on. When ok is false the three zeros are not stored.
        SetFeatureStatistics(store, feature.Name, mean, sd, median,
                             useUnits && feature.Dimension != 0, FormOptions->Scale(), ok);
    }
}

// Unit text and decimals of the 14 global display items.
void SetGlobalDisplay(TResultItem& item, bool useUnits, const String& unitText)
{
    const String& name = item.Name;
    const bool px = unitText == L"px";
    // The comparisons together form the condition: the density items and "Porosity" start with 2
    // decimals, everything else with 0. The branches below raise this where units or percentages
    // need fractions.
    item.Decimals = name == L"Density" || name == L"DensityUnit" || name == L"Porosity" ? 2 : 0;
    if (name == L"Area" || name == L"ObjectArea" || name == L"AreaUnit" ||
        name == L"ObjectAreaUnit")
    {
        // "mm" becomes "mm²", while "px" stays as it is, since a pixel already counts as an area.
        // Areas in pixels are whole numbers and keep 0 decimals.
        item.Unit = px ? unitText : unitText + L"²";
        if (useUnits)
            item.Decimals = 2;
    }
    else if (name == L"Density" || name == L"DensityUnit")
    {
        // The reciprocal of the area unit: "mm" gives "1/mm²" and "px" gives "1/px".
        item.Unit = px ? L"1/" + unitText : L"1/" + unitText + L"²";
        if (useUnits)
            item.Decimals = 2;
    }
    else if (name == L"EdgePercent")
    {
        item.Decimals = 2;
        item.Unit = L"%";
    }
    else
        item.Unit = L"";
}

String FeatureUnit(const TCheckListBoxResultItem& feature, const String& unitText)
{
    // The check list items hold the dimension as text, unlike the number in the feature table.
    // With "mm", dimension "2" gives "mm²" and any other dimension but "0" gives "mm"; pixels are
    // never squared.
    if (feature.Dimension == L"0")
        return L"";
    if (feature.Dimension == L"2" && unitText != L"px")
        return unitText + L"²";
    return unitText;
}

// The pointers refer to objects held by the options' check list, so they may be used only while
// its items stay in place. Entries without an object of the expected class are skipped.
std::vector<const TCheckListBoxResultItem*> CheckedFeatures()
{
    std::vector<const TCheckListBoxResultItem*> features;
    const TCheckListBox* list = FormOptions->CheckListResults;
    for (int i = 0; i < list->Items()->Count(); ++i)
        if (list->Checked(i))
            if (auto* item =
                    dynamic_cast<const TCheckListBoxResultItem*>(list->Items()->Objects(i)))
                features.push_back(item);
    return features;
}

// The mean item and the second statistic of a feature: the "Unit" family with units when it
// exists, else the plain one; the median instead of the SD on statistic line 1.
std::pair<TResultItem*, TResultItem*> FeatureItems(const TResult& store, const String& name,
                                                   bool useUnits, bool median)
{
    const String second = median ? L"Median" : L"SD";
    // A dimensionless feature has no "MeanUnit" item even with units on and falls through to the
    // plain names. For "Size" with units and the median, the pair is "SizeMeanUnit" and
    // "SizeMedianUnit".
    if (useUnits && store.Exists(name + L"MeanUnit"))
        return {store.Find(name + L"MeanUnit"), store.Find(name + second + L"Unit")};
    if (store.Exists(name + L"Mean"))
        return {store.Find(name + L"Mean"), store.Find(name + second)};
    return {nullptr, nullptr};
}

void FormatFeatureRows(const TResultGridViews& views, bool useUnits, const String& unitText)
{
    const std::vector<const TCheckListBoxResultItem*> features = CheckedFeatures();
    // One row more than there are features, for the header in row 0: three checked features need
    // four rows.
    const int rowCount = static_cast<int>(features.size()) + 1;
    views.ResultDrawGrid->SetRowCount(rowCount);
    // The rows must be rebuilt before the loop, which writes the formatted items into them.
    BuildGridRows(*views.ResultGridRows, *views.ResultGridRowCount, rowCount,
                  L"FormMain.ResObjects.Caption", views.LanguageFilePath);
    const bool median = FormOptions->ComboBoxStatistic->ItemIndex() == 1;
    int row = 0;
    for (const TCheckListBoxResultItem* feature : features)
    {
        const auto [mean, second] =
            FeatureItems(*views.ResultStore, feature->FeatureName, useUnits, median);
        // row advances only after this test, so a feature without a mean item leaves no gap and
        // the next one takes its place.
        if (!mean)
            continue;
        const String unit = FeatureUnit(*feature, unitText);
        ++row;
        mean->GridRow = row;
        mean->Unit = unit;
        mean->Caption = feature->Caption;
        mean->Decimals = 2;
        FormatResultGridRow(*mean, *views.ResultGridRows);
        if (!second)
            continue;
        // Set for the median too: the flag marks the second statistic of a row, whichever is
        // selected. Both items share one GridRow.
        second->IsSD = true;
        second->GridRow = row;
        second->Unit = unit;
        second->Decimals = 2;
        FormatResultGridRow(*second, *views.ResultGridRows);
    }
}
} // namespace

void SetGeneralResult(TResult& store, const String& name, double value, bool useUnits, double scale)
{
    store.AddDouble(name, value);
    if (!useUnits)
        return;
    // The scale is in pixels per unit and must not be 0. With scale 2, an "Area" of 400 gives
    // "AreaUnit" 100, and a "Density" of 0.25 gives "DensityUnit" 1, because a unit square covers
    // four pixels.
    double converted = value / scale;
    if (name == L"Area" || name == L"ObjectArea")
        converted = value / (scale * scale);
    else if (name == L"Density")
        converted = value * scale * scale;
    store.AddDouble(name + L"Unit", converted);
}

void SetFeatureStatistics(TResult& store, const String& name, double mean, double sd, double median,
                          bool withUnits, double scale, bool ok)
{
    // Returning before the first write keeps the keys of a feature without statistics from being
    // added with meaningless zeros.
    if (!ok)
        return;
    store.AddDouble(name + L"Mean", mean);
    store.AddDouble(name + L"SD", sd);
    store.AddDouble(name + L"Median", median);
    if (!withUnits)
        return;
    // "Size" is an area and is divided by the squared scale, any other feature by the scale. With
    // scale 4, a mean of 32 becomes 2 for "Size" and 8 for a length.
    const double f = name == L"Size" ? scale * scale : scale;
    store.AddDouble(name + L"MeanUnit", mean / f);
    // -1.0 marks an SD over fewer than two objects; it stays a mark.
    store.AddDouble(name + L"SDUnit", sd == -1.0 ? -1.0 : sd / f);
    store.AddDouble(name + L"MedianUnit", median / f);
}

String ResultDigest(const TResult& store)
{
    std::string bytes;
    // The time stamps are left out so that repeating the same computation later gives the same
    // digest. Texts are joined without names or separators, so a changed item order or text format
    // changes the digest even when the values are equal.
    for (const auto& item : store.Items)
        if (item->Name != L"Date" && item->Name != L"Time")
            bytes += ToWindows1252(item->Text);
    return HashBuffer(bytes.data(), static_cast<int32_t>(bytes.size()), kSha256);
}

void FillResultStore(TResult& store, const TObjectRecordList& records, TDateTime now)
{
    const String& path = FormOptions->ImagePath();
    store.AddString(L"FileName", ExtractFileName(path));
    store.AddString(L"FilePath", ExtractFilePath(path));
    store.AddString(L"Date", DateToStr(now));
    store.AddString(L"Time", TimeToStr(now));
    // Read once and passed on, so that the unit text, the general values and the feature
    // statistics agree on whether units apply.
    const bool useUnits = UseUnits();
    const String unitLine = SelectedUnitLine();
    // Without a selected unit line the results carry pixels.
    store.AddString(L"Unit", useUnits && !unitLine.empty() ? unitLine : String(L"px"));

    const double scale = FormOptions->Scale();
    // As a double, so the porosity below is a fraction: 25 covered pixels of 100 give 0.25.
    const double area = static_cast<double>(records.RegionArea);
    const double objectArea = records.TotalIncludedSize();
    SetGeneralResult(store, L"Area", area, useUnits, scale);
    SetGeneralResult(store, L"ObjectArea", objectArea, useUnits, scale);
    SetGeneralResult(store, L"Density", records.Density(), useUnits, scale);
    store.AddDouble(L"Count", records.CountIncluded());
    store.AddDouble(L"ManIncl", records.CountManualIncluded());
    store.AddDouble(L"ManExcl", records.CountManualExcluded());
    // An empty region gives 0 instead of a division by zero.
    store.AddDouble(L"Porosity", area == 0.0 ? 0.0 : objectArea / area);
    store.AddDouble(L"EdgePercent", records.EdgePercent());

    store.AddString(L"SHAFile", HashFile(path, kSha256));
    store.AddString(L"SHAOptions", OptionsDigest());
    StoreFeatureStatistics(store, records, useUnits);
    // This must stay the last write: the digest covers the texts present in the store at this
    // moment, including the two file digests and the feature statistics.
    store.AddString(L"SHAResult", ResultDigest(store));
}

void FormatComputedResults(const TResultGridViews& views)
{
    const bool useUnits = UseUnits();
    const String unitText = HistogramUnitText(useUnits, SelectedUnitLine());
    // The global items are found by position, not by name, which is why the grid layout must have
    // filled the store first. The second bound covers a store that holds fewer items.
    for (int i = 0; i < GlobalGridItemCount && i < views.ResultStore->Count(); ++i)
    {
        TResultItem& item = *views.ResultStore->Item(i);
        // Unit and decimals have to be set first, since FormatResultGridRow gets them only through
        // the item.
        SetGlobalDisplay(item, useUnits, unitText);
        FormatResultGridRow(item, *views.GlobalGridRows);
    }
    FormatFeatureRows(views, useUnits, unitText);
    // The values are known only now; their columns widen where they need it.
    SetResultGridColumnWidths(views, false);
}
