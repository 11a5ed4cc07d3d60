// Per-feature range and statistics of the included records, the median and its quicksort.
// Range: one pass, min/max starting from 1e37/-1e37. Statistics: the counted values in record
// order, mean, sample deviation (n - 1), median after an in-place sort. Cost: O(n log n).
// Quicksort: Hoare partition around the middle position's value; equal values stop both scans,
// so runs of equal values are exchanged and the index array records that order. The smaller
// part is sorted by recursion and the larger by iteration, which bounds the stack to O(log n)
// and leaves the same final order as any other order of sorting the two disjoint parts.
// Float and int feature fields are widened to double before any arithmetic.

#include "analysis/ObjectRecord.h"
#include "platform/core/Services.h"

#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

namespace
{
template <typename TField>
bool MinMaxOf(const TObjectRecordList& list, TField TObjectRecord::*field, bool withHandMade,
              double& min, double& max)
{
    min = 1e37;
    max = -1e37;
    bool any = false;
    for (int i = 0; i < list.Items.Count(); ++i)
    {
        const TObjectRecord& record = *list.Record(i);
        if (!(withHandMade ? record.IsIncluded() : record.IsMeasuredIncluded()))
            continue;
        const double value = static_cast<double>(record.*field);
        if (value < min)
            min = value;
        if (value > max)
            max = value;
        any = true;
    }
    return any;
}

template <typename TField>
bool StatsOf(const TObjectRecordList& list, TField TObjectRecord::*field, double& mean, double& sd,
             double& median)
{
    std::vector<double> values;
    values.reserve(static_cast<size_t>(list.Items.Count()));
    for (int i = 0; i < list.Items.Count(); ++i)
    {
        const TObjectRecord& record = *list.Record(i);
        if (record.IsMeasuredIncluded())
            values.push_back(static_cast<double>(record.*field));
    }
    if (!MeanAndStdDevOfArray(values.data(), static_cast<int>(values.size()), mean, sd))
        return false;
    median = TObjectRecordList::GetMedian(values.data(), static_cast<int>(values.size()));
    return true;
}

// Sorts values[lowest..highest]; onExchange(i, j) follows every exchange of two values.
template <typename TValue, typename TOnExchange>
void QuickSort(TValue* values, int lowest, int highest, TOnExchange onExchange)
{
    while (lowest < highest)
    {
        int i = lowest;
        int j = highest;
        const TValue pivot = values[lowest + (highest - lowest) / 2];
        do
        {
            while (values[i] < pivot)
                ++i;
            while (values[j] > pivot)
                --j;
            if (i <= j)
            {
                std::swap(values[i], values[j]);
                onExchange(i, j);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - lowest < highest - i)
        {
            if (lowest < j)
                QuickSort(values, lowest, j, onExchange);
            lowest = i;
        }
        else
        {
            if (i < highest)
                QuickSort(values, i, highest, onExchange);
            highest = j;
        }
    }
}
} // namespace

bool MeanAndStdDevOfArray(const double* values, int n, double& mean, double& sd)
{
    if (n < 1 || !values)
        return false;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += values[i];
    const double average = sum / n;
    double squares = 0.0;
    for (int i = 0; i < n; ++i)
        squares += (values[i] - average) * (values[i] - average);
    mean = average;
    sd = n >= 2 ? std::sqrt(squares / (n - 1)) : -1.0;
    return true;
}

double TObjectRecordList::GetMedian(double* values, int count)
{
    if (count < 1 || !values)
    {
        ShowMessage(L"Internal error calculating median (GetMedian(double *Scores, int Count))");
        return 0.0;
    }
    if (count == 1)
        return values[0];
    std::vector<int> indices(static_cast<size_t>(count));
    std::iota(indices.begin(), indices.end(), 0);
    QuickSortWithIndex(values, indices.data(), count);
    const int middle = count / 2;
    return count % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

void TObjectRecordList::QuickSortWithIndex(double* values, int* indices, int count, int lowest,
                                           int highest)
{
    if (!values || !indices || lowest < 0 || highest >= count)
        return;
    QuickSort(values, lowest, highest,
              [indices](int i, int j) { std::swap(indices[i], indices[j]); });
}

void TObjectRecordList::QuickSortWithIndex(double* values, int* indices, int count)
{
    QuickSortWithIndex(values, indices, count, 0, count - 1);
}

void QuickSortFloats(float* values, int n, int lowest, int highest)
{
    if (!values || lowest < 0 || highest >= n)
        return;
    QuickSort(values, lowest, highest, [](int, int) {});
}

void SortFloats(float* values, int n)
{
    QuickSortFloats(values, n, 0, n - 1);
}

float MedianOfFloats(float* values, int n)
{
    if (n < 1 || !values)
        return 0.0f;
    SortFloats(values, n);
    if (n % 2 == 1)
        return values[n / 2];
    return (values[n / 2] + values[n / 2 - 1]) * 0.5f;
}

// One range and one statistics operation per record feature.
#define VX_RECORD_FEATURE(Name, Field)                                                             \
    bool TObjectRecordList::MinMax##Name(double& min, double& max) const                           \
    {                                                                                              \
        return MinMaxOf(*this, &TObjectRecord::Field, false, min, max);                            \
    }                                                                                              \
    bool TObjectRecordList::Stats##Name(double& mean, double& sd, double& median) const            \
    {                                                                                              \
        return StatsOf(*this, &TObjectRecord::Field, mean, sd, median);                            \
    }

VX_RECORD_FEATURE(Perimeter, Perimeter)
VX_RECORD_FEATURE(DiamFeretMin, DiamFeretMin)
VX_RECORD_FEATURE(DiamFeretMax, DiamFeretMax)
VX_RECORD_FEATURE(DiamFeretRatio, DiamFeretRatio)
VX_RECORD_FEATURE(Brightness, Brightness)
VX_RECORD_FEATURE(FormFactor, FormFactor)
VX_RECORD_FEATURE(RadiusInnerCircle, RadiusInnerCircle)
VX_RECORD_FEATURE(RadiusOuterCircle, RadiusOuterCircle)
VX_RECORD_FEATURE(RadiiRatio, RadiiRatio)
VX_RECORD_FEATURE(CircleDiameterFromArea, CircleDiameterFromArea)
VX_RECORD_FEATURE(CircleDiameterFromPerimeter, CircleDiameterFromPerimeter)
VX_RECORD_FEATURE(WadellCircularityShapeRatio, WadellCircularityShapeRatio)
VX_RECORD_FEATURE(DegreeOfCircularity, DegreeOfCircularity)
VX_RECORD_FEATURE(HortonCompactnessFactor, HortonCompactnessFactor)
VX_RECORD_FEATURE(TickelRatio, TickelRatio)
VX_RECORD_FEATURE(PentlandProjectionSphericityRatio, PentlandProjectionSphericityRatio)
VX_RECORD_FEATURE(ModificationRatio, ModificationRatio)
VX_RECORD_FEATURE(ExtentRatio, ExtentRatio)
VX_RECORD_FEATURE(ConvexityRatio, ConvexityRatio)
VX_RECORD_FEATURE(RugosityCoefficient, RugosityCoefficient)
VX_RECORD_FEATURE(Solidity, Solidity)
VX_RECORD_FEATURE(AreaRootToPerimeterDiameter, AreaRootToPerimeterDiameter)

#undef VX_RECORD_FEATURE

// The size range is the one operation that takes hand-made objects too.
bool TObjectRecordList::MinMaxSize(double& min, double& max) const
{
    return MinMaxOf(*this, &TObjectRecord::Size, true, min, max);
}

bool TObjectRecordList::StatsSize(double& mean, double& sd, double& median) const
{
    return StatsOf(*this, &TObjectRecord::Size, mean, sd, median);
}
