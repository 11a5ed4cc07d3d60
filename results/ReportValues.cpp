// The report's value list: counts and areas by the count rule, the features by the feature
// rule (area values / scale², lengths / scale, the rest as the store wrote them).

#include "results/ReportValues.h"

#include "analysis/ObjectRecord.h"
#include "options/FormOptions.h"
#include "platform/core/Classes.h"
#include "results/DataFrame.h"
#include "results/GridResult.h"
#include "results/ReportTemplate.h"
#include "results/ResultFeatures.h"
#include "results/ResultStore.h"

#include <cmath>

namespace
{
// This is the placeholder of the value list; the HTML tables show " - " with spaces instead, from
// FormatReportValue.
const wchar_t* const NoValue = L"-";

// How a value is read from the store.
class TReportReader
{
public:
    // Only references are kept, so the store and the format settings must outlive the reader.
    TReportReader(const TResult& store, const TFormatSettings& fs) : store_(store), fs_(fs) {}

    // The stored text; "-" when missing or empty.
    String Text(const String& name) const
    {
        const TResultItem* item = store_.Find(name);
        return item && !item->Text.empty() ? item->Text : String(NoValue);
    }
    // The stored number divided by divisor (times it with multiply); "-" when there is no
    // number.
    String Scaled(const String& name, double divisor, bool multiply = false) const
    {
        const TResultItem* item = store_.Find(name);
        // The text decides whether there is a value at all: a numeric item with an empty text
        // gives "-", and a string item is never converted.
        if (!item || item->Text.empty() || item->Kind == ResultKindString)
            return NoValue;
        const double value =
            item->Kind == ResultKindInt ? static_cast<double>(item->IntValue) : item->DoubleValue;
        // Multiplying serves quantities per area, where the scale works the other way round. The
        // item's Decimals are not applied here, unlike in the HTML tables.
        return FloatToStr(multiply ? value * divisor : value / divisor, fs_);
    }
    // A feature value in its dimension: area, length or none.
    String Feature(const String& name, int dimension, double scale) const
    {
        // A dimensionless feature keeps the text the store wrote, rounding included, while lengths
        // and areas are computed anew from the number. With scale 4 a length of 10 becomes 2.5 and
        // an area of 32 becomes 2.
        if (dimension == 0)
            return Text(name);
        return Scaled(name, dimension == 2 ? scale * scale : scale);
    }
    // An SD of -1 marks one that was not computed.
    bool IsUncomputed(const String& name) const
    {
        // The exact comparison works because -1 has an exact double form. It has to look at the
        // stored number, since scaling would turn the mark into another value, such as -0.5 at
        // scale 2.
        const TResultItem* item = store_.Find(name);
        return item && item->Kind == ResultKindDouble && item->DoubleValue == -1.0;
    }
    // A missing or textual count reads as 0, which sends the callers down their "no objects"
    // paths.
    double Count() const
    {
        const TResultItem* item = store_.Find(L"Count");
        if (!item || item->Kind == ResultKindString)
            return 0.0;
        return item->Kind == ResultKindInt ? item->IntValue : item->DoubleValue;
    }

private:
    const TResult& store_;
    const TFormatSettings& fs_;
};

// The report name of a feature where it differs from the store's.
String FeatureKey(const String& storeName)
{
    // The store is still asked under its own name; the renamed form serves only as list key and as
    // column title.
    if (storeName == L"Bright")
        return L"Brightness";
    if (storeName == L"Form")
        return L"FormFactor";
    return storeName;
}

void AddGeneralValues(TStrings& list, const TReportReader& read, double count, double scale)
{
    const double area = scale * scale;
    // Without objects the counts and object measures read "0" rather than "-". Area is the
    // exception, because it can have a value even when nothing was counted.
    if (count <= 0.0)
    {
        for (const wchar_t* key : {L"Count", L"ManIncl", L"ManExcl"})
            AddReportValue(list, key, L"0");
        // A stored text of exactly "0" passes through whatever the item's kind, where Scaled would
        // give "-" for a string item. Other texts, "0.00" included, go through Scaled.
        const String areaText = read.Text(L"Area");
        AddReportValue(list, L"Area", areaText == L"0" ? areaText : read.Scaled(L"Area", area));
        for (const wchar_t* key : {L"ObjectArea", L"Density", L"Porosity", L"EdgePercent"})
            AddReportValue(list, key, L"0");
        return;
    }
    for (const wchar_t* key : {L"Count", L"ManIncl", L"ManExcl"})
        AddReportValue(list, key, read.Text(key));
    AddReportValue(list, L"Area", read.Scaled(L"Area", area));
    AddReportValue(list, L"ObjectArea", read.Scaled(L"ObjectArea", area));
    // Density counts per area, so it is multiplied by scale²: at scale 10, 0.002 per square pixel
    // becomes 0.2 per square unit.
    AddReportValue(list, L"Density", read.Scaled(L"Density", area, true));
    // Porosity and EdgePercent do not depend on the scale, so their stored texts are used
    // unchanged.
    AddReportValue(list, L"Porosity", read.Text(L"Porosity"));
    AddReportValue(list, L"EdgePercent", read.Text(L"EdgePercent"));
}

void AddFeatureValues(TStrings& list, const TReportReader& read, double count, double scale)
{
    for (const int index : ResultFeatureStoreOrder)
    {
        const TResultFeature& feature = ResultFeatures[static_cast<size_t>(index)];
        const String name = feature.Name;
        const String key = FeatureKey(name);
        for (const wchar_t* statistic : {L"Mean", L"Median", L"SD"})
        {
            // Reading uses the store name and writing the report name, so "BrightMean" is looked
            // up and "BrightnessMean" is added.
            const String stored = name + statistic;
            const bool sd = String(statistic) == L"SD";
            // With no objects all three statistics are "-". With one object the mean and median
            // appear but the SD stays "-", as a single value has no spread.
            const bool none = count <= 0.0 || (sd && (count <= 1.0 || read.IsUncomputed(stored)));
            AddReportValue(list, key + statistic,
                           none ? String(NoValue) : read.Feature(stored, feature.Dimension, scale));
        }
    }
}

// The feature columns of the per-object table, by store name.
constexpr const wchar_t* ObjectFeatureColumns[] = {L"Size",
                                                   L"DiamFeretMin",
                                                   L"DiamFeretMax",
                                                   L"DiamFeretRatio",
                                                   L"Bright",
                                                   L"Form",
                                                   L"Perimeter",
                                                   L"RadiusOuterCircle",
                                                   L"RadiusInnerCircle",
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
                                                   L"Solidity"};

// Names must match a feature's Name exactly. An unknown one yields the first feature, so its
// column would keep its own title but carry that feature's values.
const TResultFeature& FeatureNamed(const String& name)
{
    for (const TResultFeature& feature : ResultFeatures)
        if (name == feature.Name)
            return feature;
    return ResultFeatures[0];
}

String StatusWord(int status)
{
    switch (status)
    {
    case osAuto:
        return L"Auto";
    case osManualExcl:
        return L"ManualExcl";
    case osManualIncl:
        return L"ManualIncl";
    default:
        return L"AutoExcl";
    }
}

// Automatically found objects count, and manually included ones only if their original status was
// a different one. Excluded objects of either kind are left out.
bool IsReportedObject(const TObjectRecord& record)
{
    return record.Status == osAuto ||
           (record.Status == osManualIncl && record.OrigStatus != osManualIncl);
}

String ResultsRows(const TResultGridViews& views, const TReportFacts& facts)
{
    // The store is dereferenced unchecked, so views must carry one; the grids and row lists may be
    // null, which leaves out their table.
    const TResult& store = *views.ResultStore;
    const String& unit = facts.Unit.Unit;
    return BuildResultsHtml(views.GlobalDrawGrid, views.GlobalGridRows, false, false, unit,
                            facts.StatisticLine, store, facts.Format) +
           BuildResultsHtml(views.ResultDrawGrid, views.ResultGridRows, true, true, unit,
                            facts.StatisticLine, store, facts.Format);
}
} // namespace

// Unit and scale are set together or not at all: every early return hands back the default pair,
// so a unit name never appears beside unscaled values.
TReportUnit ReportUnitFromOptions()
{
    TReportUnit unit;
    if (!FormOptions->CheckBoxUseUnit->Checked())
        return unit;
    const TComboBox& units = *FormOptions->ComboBoxMeasureUnit;
    const int index = units.ItemIndex();
    const String line =
        index >= 0 && index < units.Items()->Count() ? units.Items()->Strings(index) : String();
    const double scale = FormOptions->Scale();
    // Without a unit or a usable scale the values stay in pixels.
    if (line.size() <= 6 || !std::isfinite(scale) || scale <= 0.0)
        return unit;
    // The first six characters of the list line are dropped, and the length test above ensures
    // that at least one remains. The scale is a divisor later, hence the demand that it be finite
    // and positive.
    unit.Unit = line.substr(6);
    unit.Scale = scale;
    return unit;
}

// Values go in unescaped, because escaping happens when the template is filled. Running this again
// on the same list updates the existing pairs instead of adding second ones.
void FillReportValues(TStrings& list, const TResultGridViews& views, const TReportFacts& facts)
{
    const TResult& store = *views.ResultStore;
    const TReportReader read(store, facts.Format);
    const double count = read.Count();
    const double scale = facts.Unit.Scale;
    AddReportValue(list, L"Program", facts.Program);
    AddReportValue(list, L"Image1", facts.Image1);
    AddReportValue(list, L"Image2", facts.Image2);
    AddReportValue(list, L"HistogramImage", facts.Histogram);
    AddReportValue(list, L"Version", facts.Version);
    // Trimming removes the joining space when one part is empty; with both empty nothing remains
    // and "-" is shown.
    const String stamp = Trim(store.GetString(L"Date") + L" " + store.GetString(L"Time"));
    AddReportValue(list, L"Date", stamp.empty() ? String(NoValue) : stamp);
    AddReportValue(list, L"FileName", read.Text(L"FileName"));
    AddReportValue(list, L"FilePath", ExtractFilePath(facts.ImagePath));
    AddReportValue(list, L"Unit", facts.Unit.Unit);
    for (const wchar_t* key : {L"SHAFile", L"SHAOptions", L"SHAResult"})
        AddReportValue(list, key, read.Text(key));
    AddReportValue(list, L"OptionFileName", ExtractFileName(facts.OptionsFile));
    AddReportValue(list, L"OptionFilePath", ExtractFileDir(facts.OptionsFile));
    AddReportValue(list, L"XLabel", facts.XLabel);
    AddReportValue(list, L"YLabel", facts.YLabel);
    AddGeneralValues(list, read, count, scale);
    AddFeatureValues(list, read, count, scale);
    AddReportValue(list, L"Image1Url", PathToFileUrl(facts.Image1));
    AddReportValue(list, L"Image2Url", PathToFileUrl(facts.Image2));
    AddReportValue(list, L"HistogramUrl", PathToFileUrl(facts.Histogram));
    // The mark-up is escaped cell by cell already, and this key is what lets it into the template
    // without a second escaping.
    AddReportValue(list, L"ResultsRows", ResultsRows(views, facts));
}

// The caller owns the returned frame and must delete it. The scale must not be zero; 1 leaves the
// measures in pixels.
TDataFrame* NewObjectDataFrame(const TObjectRecordList& records, const TResult& store,
                               const String& imagePath, const String& unit, double scale)
{
    auto frame = std::make_unique<TDataFrame>();
    for (const wchar_t* name :
         {L"DateTime", L"FileName", L"FilePath", L"Status", L"X", L"Y", L"Unit"})
        frame->AddCol(name);
    // The features are collected in the order their columns are added, so one running column
    // number fits both.
    std::vector<const TResultFeature*> features;
    for (const wchar_t* name : ObjectFeatureColumns)
    {
        features.push_back(&FeatureNamed(name));
        frame->AddCol(FeatureKey(name));
    }
    // These values are the same in every row and are built once. The stamp is not trimmed here, so
    // two empty parts leave a single space.
    const Variant stamp(store.GetString(L"Date") + L" " + store.GetString(L"Time"));
    const Variant fileName(store.GetString(L"FileName"));
    const Variant filePath(ExtractFilePath(imagePath));
    const Variant unitText(unit);
    for (int i = 0; i < records.Items.Count(); ++i)
    {
        const TObjectRecord& record = *records.Record(i);
        if (!IsReportedObject(record))
            continue;
        // A row is added only after the filter, so skipped records leave no gaps and row can lag
        // behind i.
        const int row = frame->AddRow();
        // The order must match the seven column names added first. X and Y go in as recorded,
        // without the scale.
        const Variant fixed[] = {stamp,
                                 fileName,
                                 filePath,
                                 Variant(StatusWord(record.Status)),
                                 Variant(static_cast<double>(record.X)),
                                 Variant(static_cast<double>(record.Y)),
                                 unitText};
        // The column number runs on through both loops: 0 to 6 for the fixed cells, then from 7
        // for the features.
        int col = 0;
        for (const Variant& value : fixed)
            frame->SetCellValue(col++, row, value);
        for (const TResultFeature* feature : features)
        {
            // At scale 2 an area of 100 is divided by 4 and gives 25, a length of 10 gives 5, and
            // a ratio stays as it is.
            const double divisor = feature->Dimension == 2   ? scale * scale
                                   : feature->Dimension == 1 ? scale
                                                             : 1.0;
            frame->SetCellValue(col++, row, Variant(feature->Value(record) / divisor));
        }
    }
    // Until this point the smart pointer frees the frame if anything throws.
    return frame.release();
}
