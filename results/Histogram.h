#pragma once
// The histogram of one result feature over the objects of an analysed picture: classes, counts,
// the share shown, the axes and the table of class ranges. ComputeHistogram is the pure core;
// CollectHistogramInput reads the records and HistogramCaption/HistogramUnitText the x caption.
//
// Classes: n classes of width w = (max - min) * 1.01 / n (single precision; the 1.01 keeps the
// largest value inside the last class) from min. A value v lies in class floor((v - min) / w);
// below 0 it counts as under, from n on as over; NaN counts only in the total. Only objects of
// status 4 are binned (hand-included ones shape the range but are not drawn).
// Limits: the data range unless the options set one (-1e10 = from the data); options with the
// minimum above the maximum fall back to the data range; an empty range becomes 0..max, then
// 0..10. At most MaxHistogramClasses classes.

#include "platform/core/String.h"
#include "platform/core/SysUtils.h"

#include <cstdint>
#include <utility>
#include <vector>

struct TObjectRecordList;

constexpr double HistogramLimitFromData = -1e10;
constexpr int MaxHistogramClasses = 1000;

struct THistogramSample
{
    double Value = 0.0;
    int32_t Status = 0;
};

struct THistogramInput
{
    // The converted range of the included objects; false when none is included.
    bool HasRange = false;
    double DataMin = 0.0;
    double DataMax = 0.0;
    // Converted record values in binning order (last record first), with their status.
    std::vector<THistogramSample> Samples;
    double OptionMin = HistogramLimitFromData;
    double OptionMax = HistogramLimitFromData;
    int ClassCount = 0;
};

struct THistogramRow
{
    String Key;
    String Count;
};

struct THistogram
{
    // False when no object is included: nothing below is set.
    bool HasRange = false;
    String BottomFormat = L"0.00";
    int BottomTicks = 5;
    // The options' minimum exceeded their maximum; the data range was used.
    bool LimitsSwapped = false;
    // The options asked for more than MaxHistogramClasses classes.
    bool ClassCountCapped = false;
    // False when there are no classes (no range, no class, or no usable width): no bars, no
    // table, the axes keep their limits.
    bool Classed = false;
    double Min = 0.0;
    double Max = 0.0;
    float Width = 0.0f;
    std::vector<int> Counts;
    int Under = 0;
    int Over = 0;
    int Inside = 0;
    int Total = 0;
    double LeftMax = 0.0;
    // "WARNUNG: ..." when a binned value lies outside the classes; empty otherwise.
    String Warning;
    // "< min", one row per class, "> end"; rows whose keys format alike stay apart.
    std::vector<THistogramRow> Rows;
    // One bar per class at its centre.
    std::vector<std::pair<double, double>> Bars;
};

THistogram ComputeHistogram(const THistogramInput& input, const TFormatSettings& fs);

// The values of feature kind (a list index; outside the table 0) divided by scale to the power
// of the feature's dimension; a scale that is not a positive number counts as 1.
THistogramInput CollectHistogramInput(const TObjectRecordList& records, int kind, double scale);

// "mm" from the unit line "Pixel/mm" (its characters 7 and 8) with units, "px" without or when
// no unit line is selected.
String HistogramUnitText(bool useUnit, const String& unitLine);
// The x caption: the feature's line with " [unit²]" for the area, " [unit]" for lengths (and
// for the area in pixels).
String HistogramCaption(const String& kindLine, int kind, const String& unitText);
