// The analysis pipeline of one picture: background correction, filters, threshold, an optional
// artefact pre-pass, labelling, optional separation of touching objects, one record per object,
// its measures and its classification by the option ranges.
// Algorithm: the steps run in a fixed order on WorkData in place; between steps (and per object)
// messages are pumped and AnalysisAbortFlag ends the run, keeping what was done so far.
// Cost: the filters and the labelling are O(pixels) (the percentile filters O(pixels x radius));
// the per-object measures are O(object pixels) plus O(contour points) for the Feret diameters.
// Edges: no object after thresholding leaves Objects and Records empty; ratios of empty or
// degenerate objects are IEEE infinities or NaN as they come.
// Preconditions: FormOptions exists with its parsed fields refreshed (OptionsFromControls);
// FormLanguage exists; the picture holder was freshly constructed (Records are appended to).

#include "analysis/AnalysisHost.h"
#include "analysis/AnalysisImage.h"
#include "analysis/ObjectSeparation.h"
#include "analysis/ParallelSteps.h"
#include "analysis/RegionPerimeter.h"
#include "analysis/Watershed.h"
#include "imaging/QListROIL.h"
#include "imaging/QROID.h"
#include "imaging/QROIU.h"
#include "options/FormOptions.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "support/KvUtil_Numbers.h"
#include "support/Language.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <utility>
#include <vector>

namespace
{

constexpr double Pi = 3.141592653589793;
constexpr double FourPi = 12.566370614359172;

bool Aborted()
{
    return AnalysisAbortFlag != 0;
}

bool PumpAborted()
{
    ProcessMessages();
    return Aborted();
}

void Progress(int value)
{
    if (AnalysisHost)
        AnalysisHost->SetProgress(value);
}

TProgressBar* HostProgressBar()
{
    return AnalysisHost ? AnalysisHost->ProgressBar() : nullptr;
}

void SetThresholdText(const String& text)
{
    if (AnalysisHost)
        AnalysisHost->SetThresholdInfo(text);
}

String ThresholdText()
{
    return AnalysisHost ? AnalysisHost->ThresholdInfo() : String();
}

// trunc(threshold x factor) in single precision, clamped to a byte (NaN gives 0).
int ScaledThreshold(int threshold, float factor)
{
    const float level = static_cast<float>(threshold) * factor;
    return std::clamp(TruncToInt(level), 0, 255);
}

// A region of the data's size and offset holding its mask.
template <class Region> std::unique_ptr<Region> MaskedRegion(const TVxImageData& data)
{
    auto region = std::make_unique<Region>(data.Width, data.Height);
    region->X0 = data.X0;
    region->Y0 = data.Y0;
    for (int x = 0; x < data.Width; ++x)
        std::copy_n(data.Mask[x], data.Height, region->Mask[x]);
    return region;
}

std::unique_ptr<TQROIL> MaskRegion(const TVxImageData& data)
{
    return MaskedRegion<TQROIL>(data);
}

// The same with the data's values.
std::unique_ptr<TQROIU> GreyRegion(const TVxImageData& data)
{
    auto region = MaskedRegion<TQROIU>(data);
    for (int x = 0; x < data.Width; ++x)
        std::copy_n(data.Values[x], data.Height, region->Values[x]);
    return region;
}

// Takes the regions out of a list without destroying them.
std::vector<TQROIL*> ReleaseItems(TQListROIL& list)
{
    std::vector<TQROIL*> items;
    items.swap(list.Items);
    return items;
}

// The automatic threshold of the chosen kind; "Fest" and an unknown kind give 0.
int AutomaticThreshold(const TVxImageData& data, int kind)
{
    switch (kind)
    {
    case 0:
        return data.GradientWeightedLevel();
    case 1:
        return data.AutoThreshold(0);
    case 2:
        return data.AutoThreshold(1);
    case 3:
        return 0;
    default:
        ShowMessage(L"Internal Error: void TAnalysisImage::Analyse(); switch "
                    L"(FormOptions->ComboBoxThresholdKind->ItemIndex)");
        return 0;
    }
}

// The final threshold; false, with the conversion's message shown, for a fixed threshold text
// that is no number.
bool FinalThreshold(int automatic, int kind, int& level)
{
    if (kind != 3)
    {
        level = ScaledThreshold(automatic, FormOptions->RelThresCol());
        return true;
    }
    try
    {
        // Typed with a point or a comma, as every option edit takes it; clamped, since the
        // thresholding would otherwise compare with the level's low byte only.
        const String text = NumberTextWithSeparator(FormOptions->EditThresFixed->Text(),
                                                    FormatSettings.DecimalSeparator);
        level = std::clamp(TruncToInt(StrToFloat(text)), 0, 255);
        return true;
    }
    catch (const EConvertError& error)
    {
        ShowMessage(error.Message());
        return false;
    }
}

// The limits under which a region is separated, parsed once per run so that a bad text is
// reported once.
struct TSeparationLimits
{
    bool Convexity = false;
    bool Area = false;
    bool Form = false;
    double MaxConvexity = 0.0;
    double MinArea = 0.0;
    double MaxForm = 0.0;

    static TSeparationLimits FromOptions(int regionCount)
    {
        TSeparationLimits limits;
        limits.MaxConvexity = TFormOptions::ParseFloat(FormOptions->EditConvexity->Text(), true);
        limits.Convexity = FormOptions->CheckBoxConvexity->Checked();
        limits.Area = FormOptions->CheckBoxArea->Checked();
        limits.Form = FormOptions->CheckBoxForm->Checked();
        if (regionCount == 0)
            return limits;
        if (limits.Area)
            limits.MinArea = TFormOptions::ParseFloat(FormOptions->EditAreaExclusion->Text(), true);
        if (limits.Form)
            limits.MaxForm = TFormOptions::ParseFloat(FormOptions->EditFormExclusion->Text(), true);
        return limits;
    }

    bool Separates(const TQROIL& region) const
    {
        if (Convexity)
        {
            const double hullPerimeter = CalcPerimeter(CreateConvexHull(&region).get());
            if (!(hullPerimeter / CalcPerimeter(&region) <= MaxConvexity))
                return false;
        }
        if (Area && !(MinArea <= region.CountPixels(false)))
            return false;
        if (Form)
        {
            const double perimeter = CalcPerimeter(&region);
            const double form = region.CountPixels(false) * FourPi / (perimeter * perimeter);
            if (!(form <= MaxForm))
                return false;
        }
        return true;
    }
};

// How one region is split, read from the options when its turn comes.
struct TSplitKind
{
    bool Exact = true;
    double Fraction = 0.0;
    // Set when the region was split the fast way, which starts the process's stopwatch.
    bool StartsStopwatch = false;

    static TSplitKind FromOptions()
    {
        return {FormOptions->RadioButtonExactWS->Checked(), FormOptions->WaterShedPercentile()};
    }
};

// The pieces of one region: the region itself, or its parts when it is separated. The regions
// are objects of the labelling, each one 8-connected component already; frame is the rectangle
// the analysis region's margins leave, where the region ends an object's outline, and values
// the grey values the regions were thresholded from.
std::vector<TQROIL*> SeparateRegion(std::unique_ptr<TQROIL> region, const TSeparationLimits& limits,
                                    const TRect& frame, const TThresholdedValues& values,
                                    TSplitKind& kind)
{
    if (!limits.Separates(*region))
        return {region.release()};
    kind.StartsStopwatch = !kind.Exact;
    std::unique_ptr<TQListROIL> parts =
        kind.Exact
            ? SplitComponentExact(region.get(), 0, 1, kind.Fraction, frame, &values)
            : SplitTouchingObjectsQuietly(region.get(), 100, 0, 1, kind.Fraction, frame, &values);
    return ReleaseItems(*parts);
}

// The form factor 4 pi A / P^2 of an object's mask by pixel count and boundary length.
double PixelFormFactor(const TVxImageData& object)
{
    const double perimeter = CalcPerimeter(MaskRegion(object).get());
    return object.Area() * FourPi / (perimeter * perimeter);
}

// The points of the region's contour that lie inside the region's data, column by column: the
// border mask as sorted rows per column, so a record's test reads only its own columns.
class TBorderPoints
{
public:
    explicit TBorderPoints(const TAnalysisData& region)
        : width_(region.Width), columnStart_(static_cast<size_t>(region.Width) + 1, 0)
    {
        const TContourPoints& contour = region.Contour;
        std::vector<TPoint> points;
        points.reserve(static_cast<size_t>(contour.Count));
        for (int i = 0; i < contour.Count; ++i)
        {
            const int x = *CheckedIntAt(contour.X, i);
            const int y = *CheckedIntAt(contour.Y, i);
            if (region.InBounds(x, y))
                points.push_back({x, y});
        }
        for (const TPoint& point : points)
            ++columnStart_[static_cast<size_t>(point.x) + 1];
        std::partial_sum(columnStart_.begin(), columnStart_.end(), columnStart_.begin());
        rows_.resize(points.size());
        std::vector<size_t> next(columnStart_.begin(), columnStart_.end() - 1);
        for (const TPoint& point : points)
            rows_[next[static_cast<size_t>(point.x)]++] = point.y;
        for (size_t x = 0; x < static_cast<size_t>(width_); ++x)
            std::sort(rows_.begin() + static_cast<std::ptrdiff_t>(columnStart_[x]),
                      rows_.begin() + static_cast<std::ptrdiff_t>(columnStart_[x + 1]));
    }

    // True when a mask pixel of the data lies on a border point.
    bool Touches(const TVxImageData& data) const
    {
        for (int x = 0; x < data.Width; ++x)
        {
            const int64_t bx = int64_t(data.X0) + x;
            if (bx < 0 || bx >= width_)
                continue;
            const auto first = rows_.begin() + static_cast<std::ptrdiff_t>(columnStart_[bx]);
            const auto last = rows_.begin() + static_cast<std::ptrdiff_t>(columnStart_[bx + 1]);
            const int64_t top = data.Y0;
            const int64_t bottom = top + data.Height;
            for (auto row = std::lower_bound(first, last, top); row != last && *row < bottom; ++row)
                if (data.Mask[x][*row - top] == 1)
                    return true;
        }
        return false;
    }

private:
    int64_t width_ = 0;
    std::vector<size_t> columnStart_;
    std::vector<int64_t> rows_;
};

// Ratios that a real shape keeps at or below 1 (or, their inverses, at or above it) pass it for
// small objects, whose perimeters counted from pixels come out short: they are held at the bound.
// A ratio that is not a number stays as it comes.
double AtMostOne(double ratio)
{
    return ratio > 1.0 ? 1.0 : ratio;
}

double AtLeastOne(double ratio)
{
    return ratio < 1.0 ? 1.0 : ratio;
}

// Every measure of one record, in the order in which they build on each other.
void MeasureRecord(TObjectRecord& record, int index, const TBorderPoints& border)
{
    TAnalysisData& data = *record.Data;
    double area = 0.0;
    double bitQuadPerimeter = 0.0;
    data.CalcAreaAndPerimeter(area, bitQuadPerimeter);
    record.Size = area;
    record.ID = index;
    record.TouchesBorder = border.Touches(data) ? 1 : 0;
    const double perimeter = CalcPerimeter(MaskRegion(data).get());
    record.Perimeter = perimeter;
    const double form = FourPi * area / (perimeter * perimeter);
    record.FormFactor = static_cast<float>(AtMostOne(form));
    data.CalcFeretDiameters(90, record.DiamFeretMin, record.DiamFeretMax, record.DiamFeretRatio);

    const std::unique_ptr<TQROIU> grey = GreyRegion(data);
    double innerRadius = 0.0;
    {
        const std::unique_ptr<TQROID> distances = EuclideanDistanceTransform(grey.get(), 0, 1);
        double lowest = 0.0;
        if (distances)
            distances->GetMinMax(lowest, innerRadius, false);
    }
    innerRadius = std::min(innerRadius, record.DiamFeretMin * 0.5);
    record.RadiusInnerCircle = innerRadius;
    CalcRadiusOuterCircle(&record);
    const double outerRadius = record.RadiusOuterCircle;
    record.RadiiRatio = innerRadius / outerRadius;

    const double diameter = 2.0 * std::sqrt(area / Pi);
    record.CircleDiameterFromArea = diameter;
    record.CircleDiameterFromPerimeter = perimeter / Pi;
    record.WadellCircularityShapeRatio = diameter / record.DiamFeretMax;
    record.AreaRootToPerimeterDiameter = std::sqrt(area) / (perimeter / Pi);
    record.DegreeOfCircularity = AtMostOne(2.0 * std::sqrt(Pi * area) / perimeter);
    record.HortonCompactnessFactor = 1.0 / record.DegreeOfCircularity;
    record.TickelRatio = 4.0 * area / (FourPi * outerRadius * outerRadius);
    record.PentlandProjectionSphericityRatio =
        4.0 * area / (Pi * record.DiamFeretMax * record.DiamFeretMax);
    record.ModificationRatio = innerRadius / record.DiamFeretMax;
    record.ExtentRatio = area / (record.DiamFeretMin * record.DiamFeretMax);

    const std::unique_ptr<TQROIL> hull = CreateConvexHull(grey.get());
    const double hullPerimeter = CalcPerimeter(hull.get());
    record.ConvexityRatio = AtMostOne(hullPerimeter / perimeter);
    record.RugosityCoefficient = AtLeastOne(perimeter / hullPerimeter);
    record.Solidity = area / hull->BitQuadArea();
}

// The mean position of the pixels whose mask byte has its lowest bit set, in the picture.
void StoreCentroid(TObjectRecord& record)
{
    const TAnalysisData& data = *record.Data;
    double sumX = 0.0;
    double sumY = 0.0;
    double count = 0.0;
    for (int x = 0; x < data.Width; ++x)
        for (int y = 0; y < data.Height; ++y)
        {
            const uint8_t mask = data.Mask[x][y];
            if ((mask & 1) == 0)
                continue;
            sumX += x;
            sumY += y;
            count += mask;
        }
    if (count <= 0.0)
        return;
    record.X = static_cast<float>(sumX / count + data.X0);
    record.Y = static_cast<float>(sumY / count + data.Y0);
}

template <class Op> void ForEachRecord(const TObjectRecordList& records, Op op)
{
    for (int i = 0; i < records.Items.Count(); ++i)
        op(*records.Record(i));
}

} // namespace

void TAnalysisImage::ShowStep(const String& caption)
{
    if (!StepView)
        return;
    ShowData(WorkData.get(), true);
    DrawObjectMarks(this);
    if (StepWise && FormLanguage->LanguageMessageBox(caption, 65) != 1)
        AnalysisAbortFlag = 1;
}

void TAnalysisImage::Analyse()
{
    Progress(5);
    RegionData->ApplyAnalysisRegion();
    Progress(6);
    Progress(7);
    if (PumpAborted())
        return;

    if (!CorrectBackgroundAndFilter())
        return;

    const int kind = FormOptions->ComboBoxThresholdKind->ItemIndex();
    const int automatic = AutomaticThreshold(*WorkData, kind);
    SetThresholdText(L"TP: " + IntToStr(automatic));
    Progress(36);
    // The picture already shows WorkData as painted when the filters ended, and the threshold
    // search only reads it: painting it again would change no pixel.
    if (PumpAborted())
        return;

    if (FormOptions->CheckBoxExclFormPre->Checked() && !RemoveArtefacts(automatic))
        return;
    Progress(37);
    if (PumpAborted())
        return;

    int level = 0;
    if (!FinalThreshold(automatic, kind, level))
        return;
    SetThresholdText(ThresholdText() + L"; T: " + IntToStr(level));
    WorkData->Rethreshold(level, false, false);
    Progress(38);
    if (PumpAborted())
        return;

    Objects->Clear();
    if (FormOptions->CheckBoxRemoveHoles->Checked())
        WorkData->FillHoles();
    ShowData(WorkData.get(), true);
    ShowStep(FormLanguage->LabelStepRegionsThres->Caption());
    WorkData->LabelObjects(Objects.get());
    if (PumpAborted())
        return;

    Progress(39);
    Records->RegionArea = RegionData->Area();
    if (PumpAborted())
        return;

    if (FormOptions->CheckBoxSeparation->Checked() && !SeparateObjects(level))
        return;
    if (PumpAborted())
        return;
    Progress(61);
    if (PumpAborted())
        return;

    CreateRecords();
    Progress(62);
    ShowStep(FormLanguage->LabelStepSeparationObjects->Caption());
    if (Aborted() || PumpAborted())
        return;

    if (!MeasureRecords())
        return;
    Progress(89);
    ShowStep(FormLanguage->LabelStepOptionsSize->Caption());
    if (Aborted() || PumpAborted())
        return;

    ClassifyRecords();
}

bool TAnalysisImage::CorrectBackgroundAndFilter()
{
    TProgressBar* bar = HostProgressBar();
    const int backgroundRadius = FormOptions->MedianBackgroundRadius();
    if (backgroundRadius > 0)
    {
        TAnalysisData background(WorkData.get());
        // Pixels of value 0 carry no light and stay out of the background estimate.
        background.Rethreshold(0, false, false);
        // The background's values are still WorkData's: its filter reads them there, and the 3 x 3
        // median filters in place, so neither needs a copy of the values.
        background.PercentileFilterFrom(WorkData->Values, backgroundRadius, 0.5f, bar, 8, 25);
        WorkData->PercentileFilter(1, 0.5f, bar, 26, 30);
        background.Difference(WorkData.get());
        WorkData->Swap(&background);
    }
    Progress(31);
    if (PumpAborted())
        return false;

    if (FormOptions->CheckBoxAbsoluteValueDifference->Checked())
    {
        const int median = WorkData->Median(true);
        for (int x = 0; x < WorkData->Width; ++x)
        {
            uint8_t* values = WorkData->Values[x];
            for (int y = 0; y < WorkData->Height; ++y)
                values[y] = static_cast<uint8_t>(std::abs(values[y] - median));
        }
        WorkData->ContrastStretch();
    }
    Progress(32);
    if (PumpAborted())
        return false;

    if (FormOptions->MeanFilterRadius() > 0)
        WorkData->MeanFilter(FormOptions->MeanFilterRadius());
    Progress(33);
    if (PumpAborted())
        return false;

    const double medianRadius = TFormOptions::ParseFloat(FormOptions->EditMedian->Text(), true);
    if (medianRadius > 0.0)
    {
        // A window wider than the picture covers it from every pixel; larger radii add nothing.
        const int widest = std::max({WorkData->Width, WorkData->Height, 1});
        WorkData->PercentileFilter(std::min(TruncToInt(medianRadius), widest), 0.5f, nullptr, 0,
                                   100);
    }
    Progress(34);
    ShowData(WorkData.get(), true);
    ShowStep(FormLanguage->LabelStepAnaBackground->Caption());
    Progress(35);
    return !PumpAborted();
}

bool TAnalysisImage::RemoveArtefacts(int automatic)
{
    TAnalysisData candidates(WorkData.get());
    if (PumpAborted())
        return false;
    const int level = ScaledThreshold(automatic, FormOptions->RelThresForm());
    candidates.Rethreshold(level, false, false);
    candidates.Rethreshold(level, false, true);
    if (PumpAborted())
        return false;

    WorkData->Clear();
    candidates.LabelObjects(Objects.get());
    const double limit = FormOptions->FormExcl();
    const bool keepLower = FormOptions->CheckBoxExclFormLower->Checked();
    for (int i = 0; i < Objects->Count();)
    {
        const TAnalysisData* object = Objects->Items(i);
        const double form = PixelFormFactor(*object);
        if (keepLower ? form < limit : form > limit)
        {
            WorkData->Merge(object);
            ++i;
            continue;
        }
        Objects->Delete(i);
    }
    return true;
}

bool TAnalysisImage::SeparateObjects(int level)
{
    ShowObjects(Objects.get(), true);
    TQListROIL regions;
    for (const auto& object : *Objects)
        regions.Add(MaskRegion(*object).release());

    const int count = regions.Count();
    const TSeparationLimits limits = TSeparationLimits::FromOptions(count);
    const TRect frame = RegionData->AnalysisFrame();
    const TThresholdedValues values{&WorkData->Values, WorkData->Width, WorkData->Height, level};
    const double step = count > 0 ? 20.0 / count : 1.0;
    std::vector<TSplitKind> kinds(static_cast<size_t>(count));
    // Each region's pieces, owned also when the loop stops early.
    std::vector<std::vector<std::unique_ptr<TQROIL>>> parts(static_cast<size_t>(count));
    const bool separated = ForEachInOrder(
        count,
        [&](int i)
        {
            Progress(TruncToInt(i * step) + 40);
            kinds[static_cast<size_t>(i)] = TSplitKind::FromOptions();
            return !PumpAborted();
        },
        [&](int i)
        {
            const auto at = static_cast<size_t>(i);
            for (TQROIL* piece : SeparateRegion(std::make_unique<TQROIL>(regions.Item(i)), limits,
                                                frame, values, kinds[at]))
                parts[at].emplace_back(piece);
        });
    // The workers split without the stopwatch, which the fast split starts on this thread.
    if (std::any_of(kinds.begin(), kinds.end(),
                    [](const TSplitKind& kind) { return kind.StartsStopwatch; }))
        StopwatchStart();
    if (!separated)
        return false;
    TQListROIL pieces;
    for (auto& part : parts)
        for (auto& piece : part)
            pieces.Add(piece.release());
    Progress(60);

    Objects->Clear();
    for (const TQROIL* piece : pieces.Items)
    {
        auto object = std::make_unique<TAnalysisData>(piece->Width, piece->Height);
        object->X0 = piece->X0;
        object->Y0 = piece->Y0;
        for (int x = 0; x < piece->Width; ++x)
            std::copy_n(piece->Mask[x], piece->Height, object->Mask[x]);
        Objects->Add(std::move(object));
    }
    return true;
}

void TAnalysisImage::CreateRecords()
{
    for (const auto& object : *Objects)
    {
        auto data = std::make_unique<TAnalysisData>(object.get());
        data->CopyValueWhereMask(WorkData.get(), 1);
        Records->AddRecord(data.release(), osAuto);
    }
}

bool TAnalysisImage::MeasureRecords()
{
    const TBorderPoints border(*RegionData);
    if (PumpAborted())
        return false;
    Progress(63);

    const int count = Records->Items.Count();
    const double step = count > 0 ? 25.0 / count : 1.0;
    return ForEachInOrder(
        count,
        [&](int i)
        {
            Progress(TruncToInt(i * step) + 65);
            return !PumpAborted();
        },
        [&](int i) { MeasureRecord(*Records->Record(i), i, border); });
}

void TAnalysisImage::ClassifyRecords()
{
    // Each check overwrites the status of the one before, so the last failing check decides.
    const float minBright = FormOptions->MinBright();
    const float maxBright = FormOptions->MaxBright();
    ForEachRecord(*Records,
                  [&](TObjectRecord& record)
                  {
                      if (record.Brightness >= 0 &&
                          (record.Brightness < minBright || record.Brightness > maxBright))
                          record.Status = osBrightness;
                  });
    ShowStep(FormLanguage->LabelStepBright->Caption());
    if (Aborted() || PumpAborted())
        return;

    const int minSize = FormOptions->MinSize();
    const int maxSize = FormOptions->MaxSize();
    ForEachRecord(*Records,
                  [&](TObjectRecord& record)
                  {
                      if (record.Size < minSize || record.Size > maxSize)
                          record.Status = osSize;
                  });
    if (PumpAborted())
        return;

    if (FormOptions->CheckBoxExcludeEdgeElements->Checked())
        ForEachRecord(*Records,
                      [](TObjectRecord& record)
                      {
                          if (record.TouchesBorder)
                              record.Status = osEdge;
                      });
    if (PumpAborted())
        return;

    const float minForm = FormOptions->MinFormFactor();
    const float maxForm = FormOptions->MaxFormFactor();
    ForEachRecord(*Records,
                  [&](TObjectRecord& record)
                  {
                      if (record.FormFactor < minForm || record.FormFactor > maxForm)
                          record.Status = osForm;
                      StoreCentroid(record);
                  });
    ShowStep(FormLanguage->LabelStepForm->Caption());
    if (Aborted())
        return;
    Records->CopyStatusToOrig();
}
