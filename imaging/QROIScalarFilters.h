#pragma once
// Filters the typed regions share, written once over the region type; each region's members
// call them with its own value rules (a difference and a mean written as its type; the grey
// region uses the gradient and the box mean).
//   SavePixelTable             the text export, one line per pixel
//   SplitValueComponents       one new region per connected component (TQROIL::LabelComponents,
//                              then one box copy per label; an empty mask gives an empty list)
//   CentralDifferenceGradient  the larger central difference in x and y, read from a copy
//   SeparableBoxMean           box mean of side 2 * radius + 1: a running window sum per row,
//                              then per column, each pass reading a private copy; cost O(pixels)
//                              per pass whatever the radius
//   GradientWeightedMean       the values weighted by their larger central difference
//   EdgeThresholdSurface, ApplyEdgeThreshold, FitIntoSquare  the local threshold and the fitted
//                              square built from the operations above
// Pixels count in windows and differences when allPixels is set or their mask byte is not 0.

#include "imaging/QROITemplate.h"
#include "imaging/QStatus.h"
#include "imaging/QTextTable.h"

#include <algorithm>
#include <memory>

namespace QROIScalarFilters
{
// One line of the box mean: length pixels, read(i) and counts(i) on the copy, write(i, sum,
// count) for every selected pixel whose window holds a counting pixel.
template <class Sum, class Read, class Counts, class Selected, class Write>
void BoxMeanLine(int length, int radius, Read read, Counts counts, Selected selected, Write write)
{
    Sum sum = 0;
    int count = 0;
    for (int i = 0; i < std::min(radius, length); ++i)
        if (counts(i))
        {
            sum += read(i);
            ++count;
        }
    for (int i = 0; i < length; ++i)
    {
        const int entering = i + radius;
        if (entering < length && counts(entering))
        {
            sum += read(entering);
            ++count;
        }
        const int leaving = i - radius - 1;
        if (leaving >= 0 && counts(leaving))
        {
            sum -= read(leaving);
            --count;
        }
        if (count > 0 && selected(i))
            write(i, sum, count);
    }
}
} // namespace QROIScalarFilters

// Each considered pixel (all, or those in the mask) becomes the larger of distance(left, right)
// and distance(above, below) over the neighbours that count in a copy; one with neither
// difference loses its mask byte (the value stays). distance returns an ordered type that
// converts to the value type. Always true.
template <class TRegion, class Distance>
bool CentralDifferenceGradient(TRegion& region, bool allPixels, Distance distance)
{
    const TRegion copy(&region);
    auto counts = [&](int x, int y) { return allPixels || copy.Mask[x][y] != 0; };
    for (int x = 0; x < region.Width; ++x)
        for (int y = 0; y < region.Height; ++y)
        {
            if (!allPixels && region.Mask[x][y] == 0)
                continue;
            bool found = false;
            decltype(distance(0, 0)) largest{};
            if (x > 0 && x < region.Width - 1 && counts(x - 1, y) && counts(x + 1, y))
            {
                largest = distance(copy.Values[x - 1][y], copy.Values[x + 1][y]);
                found = true;
            }
            if (y > 0 && y < region.Height - 1 && counts(x, y - 1) && counts(x, y + 1))
            {
                const auto vertical = distance(copy.Values[x][y - 1], copy.Values[x][y + 1]);
                largest = found ? std::max(largest, vertical) : vertical;
                found = true;
            }
            if (!found)
                region.Mask[x][y] = 0;
            else
                region.Values[x][y] = static_cast<typename TRegion::ValueType>(largest);
        }
    return true;
}

// Box mean over the counting pixels of a copy, written to the selected ones (all, or those in
// the mask) as mean(sum, count). The row pass reports progress on slot 1 and ends early on an
// abort; the column pass still runs. False for a radius below 1 (nothing changed) and after an
// abort; true at once when no pixel is selected.
template <class Sum, class TRegion, class Mean>
bool SeparableBoxMean(TRegion& region, int radius, bool allPixels, Mean mean)
{
    using QROIScalarFilters::BoxMeanLine;
    if (radius < 1 || region.Width < 1 || region.Height < 1)
        return false;
    if (!allPixels && region.CountPixels(false) == 0)
        return true;
    TRegion copy(&region);
    auto counts = [&](int x, int y) { return allPixels || copy.Mask[x][y] != 0; };
    auto selected = [&](int x, int y) { return allPixels || region.Mask[x][y] != 0; };
    QStatus->InitProgress(1, 0, region.Height - 1, 0);
    const int step = std::max(1, static_cast<int>(QStatus->ReportStep));
    bool aborted = false;
    for (int y = 0; y < region.Height; ++y)
    {
        if (y % step == 0 && QStatus->ReportProgress(1, y))
        {
            aborted = true;
            break;
        }
        BoxMeanLine<Sum>(
            region.Width, radius, [&](int x) { return copy.Values[x][y]; },
            [&](int x) { return counts(x, y); }, [&](int x) { return selected(x, y); },
            [&](int x, Sum sum, int count) { region.Values[x][y] = mean(sum, count); });
    }
    copy.CopyFrom(&region);
    for (int x = 0; x < region.Width; ++x)
        BoxMeanLine<Sum>(
            region.Height, radius, [&](int y) { return copy.Values[x][y]; },
            [&](int y) { return counts(x, y); }, [&](int y) { return selected(x, y); },
            [&](int y, Sum sum, int count) { region.Values[x][y] = mean(sum, count); });
    return !aborted;
}

// T / S over the interior pixels (all of them with a full mask, else those whose own byte and
// whose four neighbours' bytes are 1), with g = the larger of distance(below, above) and
// distance(right, left), S the sum of g and T the sum of g times the value. False, weighted 0,
// when S does not exceed 1 or the region has no column.
template <class TRegion, class Distance>
bool GradientWeightedMean(const TRegion* region, double& weighted, Distance distance)
{
    weighted = 0.0;
    if (!region || region->Width < 1)
        return false;
    const int width = region->Width;
    const int height = region->Height;
    uint8_t** m = region->Mask;
    auto** v = region->Values;
    bool full = true;
    for (int x = 0; x < width && full; ++x)
        for (int y = 0; y < height && full; ++y)
            full = m[x][y] != 0;
    double weights = 0.0;
    double sum = 0.0;
    for (int x = 1; x < width - 1; ++x)
        for (int y = 1; y < height - 1; ++y)
        {
            if (!full && (m[x][y] != 1 || m[x - 1][y] != 1 || m[x + 1][y] != 1 ||
                          m[x][y - 1] != 1 || m[x][y + 1] != 1))
                continue;
            const double g = std::max(static_cast<double>(distance(v[x][y + 1], v[x][y - 1])),
                                      static_cast<double>(distance(v[x + 1][y], v[x - 1][y])));
            weights += g;
            sum += g * v[x][y];
        }
    if (!(weights > 1.0))
        return false;
    weighted = sum / weights;
    return true;
}

// *out = a copy of region whose mask holds the strong edges: the gradient (mask pixels),
// stretched to 0 .. 255 and smoothed by a radius-1 mean, kept where it exceeds factor times its
// MeanGradient (stored as the value type); then the box mean of all pixels and the mean of those
// over the edge pixels. The caller owns *out. Always true.
template <class TRegion>
bool EdgeThresholdSurface(const TRegion& region, TRegion** out, double factor, int radius)
{
    using T = typename TRegion::ValueType;
    *out = new TRegion(&region);
    TRegion edges(&region);
    edges.Gradient(false);
    edges.Stretch(T{0}, T{255});
    edges.FilterMean(1, false);
    T mean{};
    if (MeanGradient(&edges, mean) && region.Width > 0)
    {
        const T threshold = QROIValueRules::FromDouble<T>(factor * mean);
        for (int x = 0; x < edges.Width; ++x)
            for (int y = 0; y < edges.Height; ++y)
                if (edges.Mask[x][y] != 0 && !(edges.Values[x][y] > threshold))
                    edges.Mask[x][y] = 0;
    }
    (*out)->PasteMask(&edges);
    (*out)->FilterMean(radius, true);
    (*out)->FilterMean(radius, false);
    return true;
}

// Keeps a mask pixel of region where the surface has an edge and the value lies above (below
// with invert) the surface value times scale; values are unchanged.
template <class TRegion>
void ApplyEdgeThreshold(TRegion& region, double scale, double factor, int radius, bool invert)
{
    TRegion* raw = nullptr;
    region.LocalThresholdSurface(&raw, factor, radius);
    const std::unique_ptr<TRegion> surface(raw);
    surface->MultiplyConst(scale, true);
    for (int x = 0; x < region.Width; ++x)
        for (int y = 0; y < region.Height; ++y)
        {
            if (region.Mask[x][y] == 0)
                continue;
            const auto s = surface->Values[x][y];
            const auto v = region.Values[x][y];
            const bool keep = surface->Mask[x][y] == 1 && (invert ? v < s : v > s);
            region.Mask[x][y] = keep ? 1 : 0;
        }
}

// An n x n region filled with value and a full mask, with source's mask pixels pasted at its
// origin (scaled down bilinearly to fit when its larger side exceeds n). The caller owns it.
template <class TRegion>
TRegion* FitIntoSquare(const TRegion* source, int n, typename TRegion::ValueType value)
{
    auto result = std::make_unique<TRegion>(n, n);
    result->FillValue(value, true);
    result->Fill(1);
    TRegion scaled(source);
    const int largest = std::max(scaled.Width, scaled.Height);
    if (largest > n)
        scaled.ResizeByFactor(static_cast<double>(n) / largest, 0);
    result->Paste(&scaled, false);
    return result.release();
}

// One new region per component in label order, placed at its box (origin plus box corner,
// wrapping like every origin sum); its mask is 1 exactly on the component and its values are
// the box's values, also where the label differs; copyMore(part, x, y, sx, sy) copies what else
// the region carries. The items are made by CreateNew and added to a new TList; the caller owns
// it.
template <class TList, class TItem, class TRegion, class CopyMore>
TList* SplitComponentsInto(TRegion& region, int connectivity, CopyMore copyMore)
{
    const TComponentLabels components(region, connectivity);
    const int* xMin = components.XMin;
    const int* xMax = components.XMax;
    const int* yMin = components.YMin;
    const int* yMax = components.YMax;
    auto* list = new TList;
    for (int k = 1; k < components.Count; ++k)
    {
        auto* part =
            static_cast<TItem*>(region.CreateNew(xMax[k] - xMin[k] + 1, yMax[k] - yMin[k] + 1));
        list->Add(part);
        part->X0 =
            static_cast<int32_t>(static_cast<uint32_t>(region.X0) + static_cast<uint32_t>(xMin[k]));
        part->Y0 =
            static_cast<int32_t>(static_cast<uint32_t>(region.Y0) + static_cast<uint32_t>(yMin[k]));
        for (int x = 0; x < part->Width; ++x)
            for (int y = 0; y < part->Height; ++y)
            {
                part->Mask[x][y] = components.Labels[xMin[k] + x][yMin[k] + y] == k ? 1 : 0;
                part->Values[x][y] = region.Values[xMin[k] + x][yMin[k] + y];
                copyMore(*part, x, y, xMin[k] + x, yMin[k] + y);
            }
    }
    return list;
}

template <class TRegion>
TQListTemplate<TRegion>* SplitValueComponents(TRegion& region, int connectivity)
{
    return SplitComponentsInto<TQListTemplate<TRegion>, TRegion>(
        region, connectivity, [](TRegion&, int, int, int, int) {});
}

// "i\tj\tl\tg\n", then one line "x\ty\tmask byte\t" per pixel, rows outer, ended by
// printValue(table, value). Nothing is written without a name; the table is made in memory and
// replaces the file atomically, and a file that cannot be written raises EFCreateError.
template <class TRegion, class PrintValue>
void SavePixelTable(const TRegion& region, const String& fileName, PrintValue printValue)
{
    if (fileName.empty())
        return;
    TQTextTable table;
    table << "i\tj\tl\tg\n";
    for (int y = 0; y < region.Height; ++y)
        for (int x = 0; x < region.Width; ++x)
        {
            table << x << '\t' << y << '\t' << region.Mask[x][y] << '\t';
            printValue(table, region.Values[x][y]);
        }
    table.Save(fileName);
}
