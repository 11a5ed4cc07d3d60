// The result record and the detail lines: their columns built into private result stores and
// written as text lines or workbook rows.
// The record's numbers come from the main store's texts; a text "-1" (a value that cannot be
// given) and a statistic that has no value are written as empty fields, and so is a detail
// line's measure that was never taken (-1, as every measure of a hand-made object, whose
// brightness is not measured either). Texts that come from outside (file and folder names) have
// their control characters replaced, so one record stays one line.

#include "analysis/AnalysisData.h"
#include "analysis/ObjectRecord.h"
#include "options/FormOptions.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/CommonControls.h"
#include "results/ResultStore.h"
#include "results/SaveResults.h"
#include "support/KvUtil_Numbers.h"
#include "support/Language.h"

#include <cmath>

namespace
{

// A record column of a feature, the store's name of it and the power of the scale it is
// divided by (0 for ratios).
struct TFeatureColumn
{
    const wchar_t* Column;
    const wchar_t* Store;
    int ScalePower;
};

constexpr TFeatureColumn FeatureColumns[] = {
    {L"Size", L"Size", 2},
    {L"Perimeter", L"Perimeter", 1},
    {L"DiamFeretMin", L"DiamFeretMin", 1},
    {L"DiamFeretMax", L"DiamFeretMax", 1},
    {L"DiamFeretRatio", L"DiamFeretRatio", 0},
    {L"Brightness", L"Bright", 0},
    {L"FormFactor", L"Form", 0},
    {L"RadiusInnerCircle", L"RadiusInnerCircle", 1},
    {L"RadiusOuterCircle", L"RadiusOuterCircle", 1},
    {L"RadiiRatio", L"RadiiRatio", 0},
    {L"CircleDiameterFromArea", L"CircleDiameterFromArea", 1},
    {L"CircleDiameterFromPerimeter", L"CircleDiameterFromPerimeter", 1},
    {L"WadellCircularityShapeRatio", L"WadellCircularityShapeRatio", 0},
    {L"DegreeOfCircularity", L"DegreeOfCircularity", 0},
    {L"HortonCompactnessFactor", L"HortonCompactnessFactor", 0},
    {L"TickelRatio", L"TickelRatio", 0},
    {L"PentlandProjectionSphericityRatio", L"PentlandProjectionSphericityRatio", 0},
    {L"ModificationRatio", L"ModificationRatio", 0},
    {L"ExtentRatio", L"ExtentRatio", 0},
    {L"RugosityCoefficient", L"RugosityCoefficient", 0},
    {L"ConvexityRatio", L"ConvexityRatio", 0},
    {L"Solidity", L"Solidity", 0},
};

constexpr const wchar_t* StatisticSuffixes[] = {L"Mean", L"SD", L"Median"};

const String NotAvailable = L"-1";

// A field whose own text or whose source reads "-1" stands for a value that cannot be given;
// the test of the source catches converted values, which no longer read "-1". The field becomes
// an empty text, which a workbook takes as an empty cell and a reader does not average.
void BlankIfUnavailable(TResult& written, const String& name, const String& sourceText)
{
    if (written.GetString(name) == NotAvailable || sourceText == NotAvailable)
        written.AddString(name, L"");
}

// Control characters would split or shift the line of a text file.
String PrintableFieldText(const String& text)
{
    String field = text;
    for (wchar_t& c : field)
        if (c < 0x20 || c == 0x7F)
            c = L' ';
    return field;
}

// The folder without its trailing delimiter; the root keeps it.
String FolderWithoutDelimiter(const String& path)
{
    return ExtractFileDir(path);
}

void AddFeatureColumns(const TResult& store, const TSaveUnit& unit, TResult& record)
{
    for (const TFeatureColumn& feature : FeatureColumns)
        for (const wchar_t* suffix : StatisticSuffixes)
        {
            const String name = String(feature.Column) + suffix;
            const String text = store.GetString(String(feature.Store) + suffix);
            // A statistic the result computation could not give has no text: no value, not 0.
            if (Trim(text).empty())
            {
                record.AddString(name, L"");
                continue;
            }
            const double divisor = std::pow(unit.Scale, feature.ScalePower);
            record.AddDouble(name, StrToDoubleDef(text, 0.0) / divisor);
            BlankIfUnavailable(record, name, text);
        }
}

// Every column of the record whose source in the main store has the same name.
void BlankUnavailableValues(const TResult& store, TResult& record)
{
    for (int i = 0; i < record.Count(); ++i)
    {
        const String name = record.Item(i)->Name;
        BlankIfUnavailable(record, name, store.GetString(name));
    }
}

// A measure of the object, converted by the scale to the power given.
void AddMeasure(TResult& line, const wchar_t* name, double value, const TSaveUnit& unit, int power)
{
    line.AddDouble(name, value / std::pow(unit.Scale, power));
    BlankIfUnavailable(line, name, FloatToStr(value, FormatSettings));
}

} // namespace

TSaveUnit SaveUnitFromOptions()
{
    TSaveUnit unit;
    if (!FormOptions || !FormOptions->CheckBoxUseUnit->Checked())
        return unit;
    const double scale = FormOptions->Scale();
    const int index = FormOptions->ComboBoxMeasureUnit->ItemIndex();
    // Without a usable scale or a chosen unit the values stay in pixels, labelled so.
    if (!(scale > 0) || !std::isfinite(scale) || index < 0 ||
        index >= FormOptions->ComboBoxMeasureUnit->Items()->Count())
        return unit;
    unit.On = true;
    unit.Scale = scale;
    unit.DetailUnit = FormOptions->ComboBoxMeasureUnit->Items()->Strings(index);
    unit.RecordUnit = unit.DetailUnit.size() > 6 ? unit.DetailUnit.substr(6) : String();
    return unit;
}

void BuildResultRecord(const TResult& store, const TSaveUnit& unit, TResult& record)
{
    const double area = unit.Scale * unit.Scale;
    auto text = [&](const wchar_t* name)
    { record.AddString(name, PrintableFieldText(store.GetString(name))); };
    const String optionsFile = FormOptions ? FormOptions->CurrentOptionsFile() : String();

    record.AddString(L"DateTime", PrintableFieldText(store.GetString(L"Date") + L" " +
                                                     store.GetString(L"Time")));
    text(L"FileName");
    text(L"FilePath");
    record.AddString(L"Unit", unit.RecordUnit);
    text(L"Count");
    text(L"ManIncl");
    text(L"ManExcl");
    record.AddDouble(L"Area", store.GetDouble(L"Area") / area);
    record.AddDouble(L"ObjectArea", store.GetDouble(L"ObjectArea") / area);
    record.AddDouble(L"Density", store.GetDouble(L"Density") * area);
    for (const wchar_t* name :
         {L"Porosity", L"EdgePercent", L"SHAFile", L"SHAOptions", L"SHAResult"})
        text(name);
    record.AddString(L"OptionFileName", PrintableFieldText(ExtractFileName(optionsFile)));
    record.AddString(L"OptionFilePath", PrintableFieldText(FolderWithoutDelimiter(optionsFile)));

    if (store.Count() < 1)
        for (const TFeatureColumn& feature : FeatureColumns)
            for (const wchar_t* suffix : StatisticSuffixes)
                record.AddString(String(feature.Column) + suffix, L"");
    else
        AddFeatureColumns(store, unit, record);
    BlankUnavailableValues(store, record);
}

void BuildDetailLine(const TObjectRecord& object, const String& imagePath, const String& dateTime,
                     const TSaveUnit& unit, TResult& line)
{
    const TAnalysisData* data = object.Data;
    line.AddString(L"DateTime", dateTime);
    line.AddString(L"FileName", PrintableFieldText(ExtractFileName(imagePath)));
    line.AddString(L"FilePath", PrintableFieldText(ExtractFilePath(imagePath)));
    // An unnamed status keeps its empty column, so the line stays under its header.
    line.AddString(L"Status", ObjectStatusName(object.Status));
    line.AddInt(L"ID", object.ID);
    line.AddInt(L"X0", data ? data->X0 : 0);
    line.AddInt(L"Y0", data ? data->Y0 : 0);
    line.AddInt(L"maxX", data ? data->Width : 0);
    line.AddInt(L"maxY", data ? data->Height : 0);
    line.AddDouble(L"X", object.X);
    line.AddDouble(L"Y", object.Y);
    line.AddInt(L"lUnit", unit.On ? 1 : 0);
    line.AddString(L"sUnit", unit.DetailUnit);
    line.AddDouble(L"Measure", FormOptions ? FormOptions->Scale() : -1.0);
    AddMeasure(line, L"Size", object.Size, unit, 2);
    AddMeasure(line, L"Perimeter", object.Perimeter, unit, 1);
    AddMeasure(line, L"DiamFeretMin", object.DiamFeretMin, unit, 1);
    AddMeasure(line, L"DiamFeretMax", object.DiamFeretMax, unit, 1);
    AddMeasure(line, L"DiamFeretRatio", object.DiamFeretRatio, unit, 0);
    // A hand-made object's mask covers pixels that hold no value of the picture: their mean
    // is no brightness, so it is not measured either.
    AddMeasure(line, L"Brightness", object.IsHandMade() ? -1.0 : object.Brightness, unit, 0);
    AddMeasure(line, L"FormFactor", object.FormFactor, unit, 0);
    AddMeasure(line, L"RadiusInnerCircle", object.RadiusInnerCircle, unit, 1);
    AddMeasure(line, L"RadiusOuterCircle", object.RadiusOuterCircle, unit, 1);
    AddMeasure(line, L"RadiiRatio", object.RadiiRatio, unit, 0);
    AddMeasure(line, L"CircleDiameterFromArea", object.CircleDiameterFromArea, unit, 1);
    AddMeasure(line, L"CircleDiameterFromPerimeter", object.CircleDiameterFromPerimeter, unit, 1);
    AddMeasure(line, L"WadellCircularityShapeRatio", object.WadellCircularityShapeRatio, unit, 0);
    AddMeasure(line, L"DegreeOfCircularity", object.DegreeOfCircularity, unit, 0);
    AddMeasure(line, L"HortonCompactnessFactor", object.HortonCompactnessFactor, unit, 0);
    AddMeasure(line, L"TickelRatio", object.TickelRatio, unit, 0);
    AddMeasure(line, L"PentlandProjectionSphericityRatio", object.PentlandProjectionSphericityRatio,
               unit, 0);
    AddMeasure(line, L"ModificationRatio", object.ModificationRatio, unit, 0);
    AddMeasure(line, L"ExtentRatio", object.ExtentRatio, unit, 0);
    AddMeasure(line, L"RugosityCoefficient", object.RugosityCoefficient, unit, 0);
    AddMeasure(line, L"ConvexityRatio", object.ConvexityRatio, unit, 0);
    AddMeasure(line, L"Solidity", object.Solidity, unit, 0);
}

bool WriteResultRecord(const TResult& store, const String& fileName, bool workbook, String* fault)
{
    TResult record;
    BuildResultRecord(store, SaveUnitFromOptions(), record);
    if (!workbook)
    {
        const bool written = record.SaveToFile(fileName);
        if (fault != nullptr)
            *fault = record.LastSaveFault;
        return written;
    }
    FormOptions->RadioGroupSaveKind->SetTag(0);
    int status = -1;
    const bool written = record.SaveToFileAsExcel(fileName, status, false);
    // The row reaches the disk only when the workbook is saved, which may also say why not.
    const bool saved = record.CloseExcel() && written;
    if (fault != nullptr)
        *fault = record.LastSaveFault;
    return saved;
}

bool WriteDetailedResults(const TObjectRecordList& records, const String& imagePath,
                          const String& fileName, bool workbook, TProgressBar* bar)
{
    const String dateTime = DateTimeToStr(Now());
    const int count = records.Items.Count();
    if (bar)
        bar->SetMax(count);
    const TSaveUnit unit = SaveUnitFromOptions();
    // A failed workbook test marks the save kind; rows are then refused, never dropped silently.
    const bool refused = workbook && FormOptions && FormOptions->RadioGroupSaveKind->Tag() == -1;
    TResult line;
    bool ok = !refused;
    // The text lines of one save go in together, so a reader never finds part of an analysis.
    std::string lines;
    for (int i = 1; i <= count && ok; ++i)
    {
        if (bar)
            bar->SetPosition(i);
        line.Clear();
        BuildDetailLine(*records.Record(i - 1), imagePath, dateTime, unit, line);
        if (!workbook)
            lines += line.TextLine();
        else
        {
            int status = -1;
            ok = line.SaveToFileAsExcel(fileName, status, true);
        }
    }
    if (!workbook && count > 0)
        ok = line.SaveLinesToFile(fileName, lines); // under the header of the last line's names
    if (!line.CloseExcel())
        ok = false;
    if (ok)
        return true;
    if (!line.LastSaveFault.empty())
        ShowMessage(SaveFaultText(fileName, line.LastSaveFault));
    else if (FormLanguage)
        FormLanguage->ShowLanguageMessage(FormLanguage->LSaveResult, fileName);
    return false;
}
