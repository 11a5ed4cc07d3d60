// Object records, the record list and its counts over the included objects, and the outer
// circle of an object.

#include "analysis/ObjectRecord.h"

#include "analysis/AnalysisData.h"
#include "analysis/CircumCircle.h"
#include "imaging/QROIL.h"

#include <cstring>
#include <memory>
#include <utility>

String ObjectStatusName(int32_t status)
{
    switch (status)
    {
    case osEdge:
        return L"Edge";
    case osForm:
        return L"Form";
    case osAuto:
        return L"Auto";
    case osSize:
        return L"Size";
    case osPlasma:
        return L"Plasma";
    case osManualExcl:
        return L"ManualExcl";
    case osManualIncl:
        return L"ManualIncl";
    case osRestore:
        return L"Restore";
    case osOutlier:
        return L"Outlier";
    case osBrightness:
        return L"Brightness";
    case osHold:
        return L"Hold";
    // osUnclassified has no case of its own, so a record still at its default Status gets the same
    // empty text as a code outside the enumeration.
    default:
        return String();
    }
}

// ---- TObjectRecord ---------------------------------------------------------------------------

const std::array<TRecordMeasure<float>, 4> TObjectRecord::FloatMeasures = {{
    {L"X", &TObjectRecord::X},
    {L"Y", &TObjectRecord::Y},
    {L"FormFactor", &TObjectRecord::FormFactor},
    {L"Brightness", &TObjectRecord::Brightness},
}};

// The count is fixed here and in the header: an entry too many does not compile, but one too few
// leaves a last element with a null name and a null field pointer.
const std::array<TRecordMeasure<double>, 21> TObjectRecord::DoubleMeasures = {{
    {L"Size", &TObjectRecord::Size},
    {L"Perimeter", &TObjectRecord::Perimeter},
    {L"DiamFeretMin", &TObjectRecord::DiamFeretMin},
    {L"DiamFeretMax", &TObjectRecord::DiamFeretMax},
    {L"DiamFeretRatio", &TObjectRecord::DiamFeretRatio},
    {L"RadiusInnerCircle", &TObjectRecord::RadiusInnerCircle},
    {L"RadiusOuterCircle", &TObjectRecord::RadiusOuterCircle},
    {L"RadiiRatio", &TObjectRecord::RadiiRatio},
    {L"CircleDiameterFromArea", &TObjectRecord::CircleDiameterFromArea},
    {L"CircleDiameterFromPerimeter", &TObjectRecord::CircleDiameterFromPerimeter},
    {L"WadellCircularityShapeRatio", &TObjectRecord::WadellCircularityShapeRatio},
    {L"AreaRootToPerimeterDiameter", &TObjectRecord::AreaRootToPerimeterDiameter},
    {L"DegreeOfCircularity", &TObjectRecord::DegreeOfCircularity},
    {L"HortonCompactnessFactor", &TObjectRecord::HortonCompactnessFactor},
    {L"TickelRatio", &TObjectRecord::TickelRatio},
    {L"PentlandProjectionSphericityRatio", &TObjectRecord::PentlandProjectionSphericityRatio},
    {L"ModificationRatio", &TObjectRecord::ModificationRatio},
    {L"ExtentRatio", &TObjectRecord::ExtentRatio},
    {L"ConvexityRatio", &TObjectRecord::ConvexityRatio},
    {L"RugosityCoefficient", &TObjectRecord::RugosityCoefficient},
    {L"Solidity", &TObjectRecord::Solidity},
}};

// Defined here because the header only declares TAnalysisData, and the delete needs the complete
// type. Records cannot be copied, so no copy can delete the same Data again.
TObjectRecord::~TObjectRecord()
{
    delete Data;
    Data = nullptr;
}

// OrigStatus is -1 until something writes it, such as CopyStatusToOrig; restoring before that
// makes the record count as not included.
void TObjectRecord::RestoreStatus()
{
    Status = OrigStatus;
}

// On an early return or a failed calculation the field keeps its previous value; nothing here
// resets it to -1.0.
void CalcRadiusOuterCircle(TObjectRecord* record)
{
    if (!record || !record->Data)
        return;
    const TAnalysisData& data = *record->Data;
    TQROIL region(data.Width, data.Height);
    for (int x = 0; x < data.Width; ++x)
        std::memcpy(region.Mask[x], data.Mask[x], static_cast<size_t>(data.Height));
    region.X0 = data.X0;
    region.Y0 = data.Y0;

    double centreX = 0.0;
    double centreY = 0.0;
    double radius = 0.0;
    // The half pixel takes the circle from the pixel centres to the pixel edges: five pixels in a
    // row have outer centres 4 apart, so radius 2 becomes 2.5.
    if (TCalcGeneralCircumCircle().Calculate(&region, centreX, centreY, radius))
        record->RadiusOuterCircle = radius + 0.5;
}

// ---- TObjectRecordList -----------------------------------------------------------------------

TObjectRecord* TObjectRecordList::AddRecord(TAnalysisData* data, int status)
{
    auto record = std::make_unique<TObjectRecord>();
    // The record owns the data before anything can throw, so nothing leaks on a failure.
    record->Data = data;
    if (data)
    {
        data->FindContour();
        double mean = -1.0;
        record->Brightness = data->Mean(mean) ? static_cast<float>(mean) : -1.0f;
    }
    // OrigStatus stays -1 here, so even a record added as osManualIncl is not hand-made for
    // IsHandMade until OrigStatus is written too.
    record->Status = status;
    // Taken before the move, which empties record. The list owns the object, so the caller must
    // not delete the returned pointer.
    TObjectRecord* added = record.get();
    Items.Add(std::move(record));
    return added;
}

int TObjectRecordList::CountIncluded() const
{
    int count = 0;
    for (int i = 0; i < Items.Count(); ++i)
        if (Record(i)->IsIncluded())
            ++count;
    return count;
}

double TObjectRecordList::Density() const
{
    // -1.0 means that no area is known, unlike the 0.0 of a known area without included objects.
    if (RegionArea < 1)
        return -1.0;
    return static_cast<double>(CountIncluded()) / static_cast<double>(RegionArea);
}

// Goes by the current Status, not OrigStatus, so an automatically found object later included by
// hand counts as well.
int TObjectRecordList::CountManualIncluded() const
{
    int count = 0;
    for (int i = 0; i < Items.Count(); ++i)
        if (Record(i)->Status == osManualIncl)
            ++count;
    return count;
}

int TObjectRecordList::CountManualExcluded() const
{
    int count = 0;
    for (int i = 0; i < Items.Count(); ++i)
        if (Record(i)->Status == osManualExcl)
            ++count;
    return count;
}

// Expects Size to be measured already: an included record still at -1.0 would take one off the
// total.
double TObjectRecordList::TotalIncludedSize() const
{
    double total = 0.0;
    for (int i = 0; i < Items.Count(); ++i)
    {
        const TObjectRecord& record = *Record(i);
        if (record.IsMeasuredIncluded())
            total += record.Size;
    }
    return total;
}

double TObjectRecordList::EdgePercent() const
{
    int included = 0;
    int onBorder = 0;
    for (int i = 0; i < Items.Count(); ++i)
    {
        const TObjectRecord& record = *Record(i);
        if (!record.IsIncluded())
            continue;
        ++included;
        if (record.TouchesBorder == 1)
            ++onBorder;
    }
    if (included == 0)
        return 0.0;
    // Multiplied before the division, which is done in double, so fractions survive: 3 of 8 gives
    // 300 / 8 = 37.5.
    return static_cast<double>(100 * onBorder) / included;
}

// Sets the state RestoreStatus returns to, overwriting the earlier one. It also decides which
// records are hand-made: one with Status osManualIncl still counts in CountIncluded afterwards but
// drops out of TotalIncludedSize.
void TObjectRecordList::CopyStatusToOrig()
{
    for (int i = 0; i < Items.Count(); ++i)
        Record(i)->OrigStatus = Record(i)->Status;
}
