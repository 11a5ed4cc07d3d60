// The histogram core: limits, classes, counts, axes, warning and table.

#include "results/Histogram.h"

#include "analysis/ObjectRecord.h"
#include "results/ResultFeatures.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The axis pattern follows the data range, so close values still get distinct labels.
String BottomFormatFor(double dataRange)
{
    // The limits are inclusive and tested from the smallest up: a range of 0.001 gets five
    // decimals, 0.005 gets four, and anything above 0.01 gets two.
    if (dataRange <= 0.001)
        return L"0.00000";
    if (dataRange <= 0.01)
        return L"0.0000";
    return L"0.00";
}

// Each limit is chosen on its own, so a single option can also cross the other side: a minimum of
// 50 over data of 10 to 40 gives 50 > 40, and both limits return to the data.
void ApplyLimits(const THistogramInput& input, THistogram& h)
{
    h.Min = input.OptionMin != HistogramLimitFromData ? input.OptionMin : input.DataMin;
    h.Max = input.OptionMax != HistogramLimitFromData ? input.OptionMax : input.DataMax;
    if (h.Min > h.Max)
    {
        h.Min = input.DataMin;
        h.Max = input.DataMax;
        h.LimitsSwapped = true;
    }
    // The order of the two tests matters: 7..7 becomes 0..7 and is left alone by the second, while
    // 0..0 is still empty after the first and becomes 0..10.
    if (h.Max == h.Min)
        h.Min = 0.0;
    if (h.Max == h.Min)
        h.Max = 10.0;
}

void Bin(const THistogramInput& input, int n, THistogram& h)
{
    h.Counts.assign(static_cast<size_t>(n), 0);
    for (const THistogramSample& sample : input.Samples)
    {
        if (sample.Status != osAuto)
            continue;
        // Counted before the value is placed, so a NaN, which fails all three comparisons below,
        // still makes Total exceed Inside and brings up the warning.
        ++h.Total;
        // Floor, so a value just below the minimum is under, not in class 0; the comparisons
        // keep NaN and infinities away from the int conversion.
        const double position = std::floor((sample.Value - h.Min) / h.Width);
        if (position < 0.0)
            ++h.Under;
        else if (position >= n)
            ++h.Over;
        else if (position >= 0.0)
        {
            ++h.Counts[static_cast<size_t>(position)];
            ++h.Inside;
        }
    }
}

String WarningFor(const THistogram& h, const TFormatSettings& fs)
{
    // This also covers a histogram without a counted sample (0 of 0), which would otherwise divide
    // by zero below.
    if (h.Inside == h.Total)
        return String();
    const double percent = 100.0 * h.Inside / h.Total;
    return L"WARNUNG: " + IntToStr(h.Inside) + L" von " + IntToStr(h.Total) + L" (" +
           FloatToStrF(percent, ffFixed, 4, 1, fs) + L"%) dargestellt";
}

// The class bounds are min plus a single-precision multiple of the width.
double ClassBound(const THistogram& h, int i)
{
    return h.Min + static_cast<double>(static_cast<float>(i) * h.Width);
}

// Gives n + 2 rows. The last bound lies beyond Max because of the 1.01 in the width: 0..10 in 10
// classes has width 1.01 and ends with "> 10.10".
void BuildRows(THistogram& h, int n, const TFormatSettings& fs)
{
    auto key = [&fs](double value) { return FloatToStrF(value, ffFixed, 5, 2, fs); };
    h.Rows.push_back({L"< " + key(h.Min), IntToStr(h.Under)});
    for (int i = 0; i < n; ++i)
        h.Rows.push_back({key(ClassBound(h, i)) + L" ... < " + key(ClassBound(h, i + 1)),
                          IntToStr(h.Counts[static_cast<size_t>(i)])});
    h.Rows.push_back({L"> " + key(ClassBound(h, n)), IntToStr(h.Over)});
}
} // namespace

THistogram ComputeHistogram(const THistogramInput& input, const TFormatSettings& fs)
{
    THistogram h;
    if (!input.HasRange)
        return h;
    h.HasRange = true;
    h.BottomFormat = BottomFormatFor(input.DataMax - input.DataMin);
    int n = input.ClassCount;
    if (n > MaxHistogramClasses)
    {
        n = MaxHistogramClasses;
        h.ClassCountCapped = true;
    }
    // Few classes get one tick per class bound, so 3 classes have 4 ticks. This uses the capped n
    // and is set before the early returns, as are the limits, so the axes have them even without
    // classes.
    h.BottomTicks = n < 5 ? n + 1 : 5;
    ApplyLimits(input, h);
    if (n <= 0)
        return h;
    // A width beyond the float range, or one that rounds to zero, gives no classes.
    const double width = (h.Max - h.Min) * 1.01 / n;
    // Written as a negated comparison so that a NaN width is turned away too. The test must
    // precede the cast, since converting a double beyond the float range is undefined.
    if (!(width <= std::numeric_limits<float>::max()))
        return h;
    h.Width = static_cast<float>(width);
    if (!(h.Width > 0.0f))
        return h;
    h.Classed = true;
    // Bin must run first: the warning, axis, table and bars all read its counts. As n is at least
    // 1 here, Counts is not empty and max_element can be dereferenced.
    Bin(input, n, h);
    h.Warning = WarningFor(h, fs);
    const int largest = *std::max_element(h.Counts.begin(), h.Counts.end());
    // Integer division picks the next multiple of 5 above 1.1 times the tallest bar: 20 gives 22,
    // then 4 * 5 + 5 = 25. With all classes empty the axis ends at 5.
    h.LeftMax = 5.0 * (static_cast<int>(1.1 * largest) / 5) + 5.0;
    BuildRows(h, n, fs);
    for (int i = 0; i < n; ++i)
        h.Bars.emplace_back(h.Min + (i + 0.5) * h.Width, h.Counts[static_cast<size_t>(i)]);
    return h;
}

// Fills only the range and the samples; the caller sets the option limits and ClassCount, whose
// default of 0 yields no classes.
THistogramInput CollectHistogramInput(const TObjectRecordList& records, int kind, double scale)
{
    const TResultFeature& feature = ResultFeatureAt(kind);
    const double s = std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
    // The range and every sample share this divisor, so they stay comparable. At scale 2 a length
    // is divided by 2, an area by 4 and a feature of dimension 0 by 1.
    const double divisor = std::pow(s, feature.Dimension);
    THistogramInput input;
    input.HasRange = (records.*feature.MinMax)(input.DataMin, input.DataMax);
    input.DataMin /= divisor;
    input.DataMax /= divisor;
    for (int i = records.Items.Count() - 1; i >= 0; --i)
    {
        const TObjectRecord& record = *records.Record(i);
        input.Samples.push_back({feature.Value(record) / divisor, record.Status});
    }
    return input;
}

String HistogramUnitText(bool useUnit, const String& unitLine)
{
    if (!useUnit || unitLine.empty())
        return L"px";
    return Copy(unitLine, 7, 2);
}

String HistogramCaption(const String& kindLine, int kind, const String& unitText)
{
    const TResultFeature& feature = ResultFeatureAt(kind);
    if (feature.Dimension == 2 && unitText != L"px")
        return kindLine + L" [" + unitText + L"²]";
    // An area in pixels fails the test above and lands here, while a feature of dimension 0 has no
    // unit and keeps its plain line.
    if (feature.Dimension > 0)
        return kindLine + L" [" + unitText + L"]";
    return kindLine;
}
