// The analysed picture's object marks, hit test and manual object changes.
// Marks: every point of a contour or skeleton list, in list order, is marked on a picture
// holder at (X0 + x, Y0 + y) of its data; points whose picture position does not fit an int
// are skipped. Cost: one MarkPixel per point (times the square for thick contours); the list
// operations merge their items into data of picture size first.
// Hit test: records in list order, the first whose mask is set at the point wins. Cost: one
// lookup per record.
// Manual changes work on ManualStatus and ManualChanged only; Status and OrigStatus stay.
// Preconditions: views and data are valid; records without data are never drawn or hit.

#include "analysis/AnalysisHost.h"
#include "analysis/AnalysisImage.h"
#include "imaging/QROIL.h"
#include "options/FormOptions.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/ExtControls.h"

#include <algorithm>
#include <climits>

namespace
{

// Hides a view's owner control for the lifetime of the guard, then gives it back its former
// visibility (a control that was hidden before stays hidden).
class THiddenOwner
{
public:
    explicit THiddenOwner(TVxImage* view) : owner_(view->Owner), wasVisible_(owner_->Visible())
    {
        owner_->SetVisible(false);
    }
    ~THiddenOwner() { owner_->SetVisible(wasVisible_); }
    THiddenOwner(const THiddenOwner&) = delete;
    THiddenOwner& operator=(const THiddenOwner&) = delete;

private:
    TImage* owner_;
    bool wasVisible_;
};

// Picture position of a point at offset origin; false when it does not fit an int.
bool PicturePosition(int origin, int v, int& position)
{
    const int64_t p = int64_t(origin) + v;
    if (p < INT_MIN || p > INT_MAX)
        return false;
    position = static_cast<int>(p);
    return true;
}

// Calls mark(x, y) at the picture position of point k of the list for every k that keep(k)
// accepts.
template <typename Keep, typename Mark>
void ForEachPicturePoint(const TContourPoints& points, int x0, int y0, Keep keep, Mark mark)
{
    for (int k = 0; k < points.Count; ++k)
    {
        if (!keep(k))
            continue;
        int x = 0;
        int y = 0;
        if (PicturePosition(x0, *CheckedIntAt(points.X, k), x) &&
            PicturePosition(y0, *CheckedIntAt(points.Y, k), y))
            mark(x, y);
    }
}

void MarkPoints(const TContourPoints& points, int x0, int y0, TColor color, TVxImage* view,
                bool single)
{
    ForEachPicturePoint(
        points, x0, y0, [](int) { return true; },
        [&](int x, int y) { view->MarkPixel(x, y, color, single); });
}

// Every TAnalysisData of the list merged into data of picture size, contours and skeletons
// shifted to picture positions.
std::unique_ptr<TAnalysisData> MergedList(const TAnalysisDataList* list, int width, int height)
{
    auto merged = std::make_unique<TAnalysisData>(width, height);
    for (const auto& object : *list)
        merged->Merge(object.get());
    return merged;
}

// The colour field of a status; false for a status that has none.
bool StatusColor(int32_t status, TColor& color)
{
    switch (status)
    {
    case osEdge:
    case osForm:
    case osSize:
    case osBrightness:
        color = FormOptions->ColorAutoExcl();
        return true;
    case osAuto:
        color = FormOptions->ColorAutoIncl();
        return true;
    case osManualExcl:
        color = FormOptions->ColorManualExcl();
        return true;
    case osManualIncl:
        color = FormOptions->ColorManualIncl();
        return true;
    case osHold:
        color = FormOptions->ColorShape();
        return true;
    default:
        return false;
    }
}

// Whether a group scope (1 to 7) selects the record.
bool ScopeSelects(int scope, const TObjectRecord& record)
{
    struct TScopeRule
    {
        uint8_t ManualChanged;
        int32_t Status;
    };
    static constexpr TScopeRule rules[] = {
        {0, osForm},       {0, osOutlier}, {0, osPlasma}, {0, osEdge},
        {1, osManualExcl}, {0, osAuto},    {1, osAuto},
    };
    const TScopeRule& rule = rules[scope - 1];
    return record.ManualChanged == rule.ManualChanged && record.Status == rule.Status;
}

void SetManualStatus(TObjectRecord* record, int32_t status, uint8_t changed)
{
    record->ManualStatus = status;
    record->ManualChanged = changed;
}

// Destroys a record of the list; one that is not in it stays as it is.
void RemoveRecord(TObjectRecordList& records, TObjectRecord* record)
{
    const int index = records.Items.IndexOf(record);
    if (index < 0)
        return;
    if (TAnalysisImage::OnRecordRemoved)
        TAnalysisImage::OnRecordRemoved(record);
    records.Items.Delete(index);
}

// The rule table of a change of one record by the action code.
void ChangeOneObjectState(TObjectRecordList& records, TObjectRecord* record, int code)
{
    if (!record)
        return;
    const int32_t orig = record->OrigStatus;
    if (orig == osAuto)
    {
        switch (code)
        {
        case osAuto:
        case osManualExcl:
        case osHold:
            SetManualStatus(record, code, 1);
            break;
        case osManualIncl:
        case osRestore:
            // Including an automatically included object undoes the manual change.
            SetManualStatus(record, osAuto, 0);
            break;
        default:
            break;
        }
    }
    else if (orig == osManualIncl)
    {
        if (code == osManualExcl || code == osRestore)
            RemoveRecord(records, record);
        else if (code == osManualIncl)
            SetManualStatus(record, osManualIncl, 1);
    }
    else if (code == osManualExcl || code == osRestore)
        SetManualStatus(record, orig, 0);
    else if (code == osManualIncl)
        SetManualStatus(record, osManualIncl, 1);
}

} // namespace

void TAnalysisImage::DrawContour(const TAnalysisData* data, TColor color, TVxImage* view,
                                 bool single) const
{
    THiddenOwner hidden(view);
    MarkPoints(data->Contour, data->X0, data->Y0, color, view, single);
}

void TAnalysisImage::DrawThickContour(const TAnalysisData* data, TColor color, TVxImage* view,
                                      int size) const
{
    const int h = std::max(size / 2, 1);
    ForEachPicturePoint(
        data->Contour, data->X0, data->Y0, [](int) { return true; },
        [&](int cx, int cy)
        {
            // Squares past the int range are cut there.
            for (int64_t x = std::max<int64_t>(int64_t(cx) - h, INT_MIN);
                 x <= std::min<int64_t>(int64_t(cx) + h, INT_MAX); ++x)
                for (int64_t y = std::max<int64_t>(int64_t(cy) - h, INT_MIN);
                     y <= std::min<int64_t>(int64_t(cy) + h, INT_MAX); ++y)
                    view->MarkPixel(static_cast<int>(x), static_cast<int>(y), color, false);
        });
}

void TAnalysisImage::DrawSkeleton(const TAnalysisData* data, TColor color, TVxImage* view) const
{
    MarkPoints(data->Skeleton, data->X0, data->Y0, color, view, false);
}

void TAnalysisImage::DrawListContours(const TAnalysisDataList* list, TColor color, TVxImage* view,
                                      bool single) const
{
    const std::unique_ptr<TAnalysisData> merged = MergedList(list, PictureWidth, PictureHeight);
    THiddenOwner hidden(view);
    MarkPoints(merged->Contour, 0, 0, color, view, single);
}

void TAnalysisImage::DrawListSkeletons(const TAnalysisDataList* list, TColor color,
                                       TVxImage* view) const
{
    const std::unique_ptr<TAnalysisData> merged = MergedList(list, PictureWidth, PictureHeight);
    MarkPoints(merged->Skeleton, 0, 0, color, view, false);
}

void TAnalysisImage::DrawDashedContour(const TAnalysisData* data, TColor color, TVxImage* view,
                                       bool single) const
{
    ForEachPicturePoint(
        data->Contour, data->X0, data->Y0, [](int k) { return k % 30 < 15; },
        [&](int x, int y) { view->MarkPixel(x, y, color, single); });
}

void TAnalysisImage::DrawObjectMarks(TVxImage* view) const
{
    const bool manual = view == DetailView;
    // Kept: a status without a colour of its own is drawn like the record before it.
    TColor color = FormOptions->ColorAutoExcl();
    for (int i = 0; i < Records->Items.Count(); ++i)
    {
        const TObjectRecord* record = Records->Record(i);
        StatusColor(manual ? record->ManualStatus : record->Status, color);
        if (record->Data)
            DrawContour(record->Data, color, view, true);
    }
}

void TAnalysisImage::DrawIncludedContours(TVxImage* view) const
{
    const TColor color = FormOptions->ColorAutoIncl();
    for (int i = 0; i < Records->Items.Count(); ++i)
    {
        const TObjectRecord* record = Records->Record(i);
        if (record->IsIncluded() && record->Data)
            DrawContour(record->Data, color, view, true);
    }
}

TObjectRecord* TAnalysisImage::FindObjectAt(int x, int y) const
{
    for (int i = 0; i < Records->Items.Count(); ++i)
    {
        TObjectRecord* record = Records->Record(i);
        const TAnalysisData* data = record->Data;
        if (!data)
            continue;
        const int64_t dx = int64_t(x) - data->X0;
        const int64_t dy = int64_t(y) - data->Y0;
        if (dx < 0 || dy < 0 || dx >= data->Width || dy >= data->Height)
            continue;
        const int ix = static_cast<int>(dx);
        const int iy = static_cast<int>(dy);
        if (data->InBounds(ix, iy) && data->Mask[ix][iy] != 0)
            return record;
    }
    return nullptr;
}

void TAnalysisImage::SetObjectState(TObjectRecord* record, int code)
{
    if (!record)
        return;
    if (code == osRestore)
        SetManualStatus(record, record->OrigStatus, 0);
    else
        SetManualStatus(record, code, 1);
}

void TAnalysisImage::ChangeObjectState(TObjectRecord* record, int code, int scope)
{
    if (code == -1 || scope < 0 || scope > 8)
        return;
    if (scope == 0)
    {
        ChangeOneObjectState(*Records, record, code);
        return;
    }
    if (scope == 8 && code == osRestore)
        for (int i = Records->Items.Count() - 1; i >= 0; --i)
            if (Records->Record(i)->OrigStatus == osManualIncl)
                RemoveRecord(*Records, Records->Record(i));
    for (int i = 0; i < Records->Items.Count(); ++i)
    {
        TObjectRecord* item = Records->Record(i);
        if (scope == 8 || ScopeSelects(scope, *item))
            SetObjectState(item, code);
    }
}

std::unique_ptr<TQROIL> TAnalysisImage::PadMask(const TQROIL* region, int b)
{
    const int64_t width = int64_t(region->Width) + 2 * int64_t(b);
    const int64_t height = int64_t(region->Height) + 2 * int64_t(b);
    if (b < 0 || width > INT_MAX || height > INT_MAX)
        throw EInvalidOperation(L"TAnalysisImage::PadMask: border " + std::to_wstring(b) +
                                L" around a region of " + std::to_wstring(region->Width) + L" x " +
                                std::to_wstring(region->Height));
    auto padded = std::make_unique<TQROIL>(static_cast<int>(width), static_cast<int>(height));
    for (int x = 0; x < region->Width; ++x)
        std::copy_n(region->Mask[x], region->Height, padded->Mask[x + b] + b);
    return padded;
}

void TAnalysisImage::UnpadMask(const TQROIL* padded, TQROIL* target, int b)
{
    target->Fill(0);
    for (int x = 0; x < target->Width; ++x)
        for (int y = 0; y < target->Height; ++y)
        {
            const int64_t px = int64_t(x) + b;
            const int64_t py = int64_t(y) + b;
            if (px >= 0 && py >= 0 && px < padded->Width && py < padded->Height)
                target->Mask[x][y] = padded->Mask[px][py];
        }
}

void TAnalysisImage::ShowAnalysisStatus(const String& text)
{
    if (AnalysisHost)
        AnalysisHost->ShowStatusText(text);
}
