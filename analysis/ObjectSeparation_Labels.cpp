// Label maps of the separation made into pieces: one grey region per distinct value (the pieces
// of the fast routine and of the related flooding routines), or one plain region per 8-connected
// part of equal value (the pieces of the exact routine, whose basins may number thousands).
// Algorithm: per value, the value's rank among the distinct ones (a direct table when the values
// span a range not much wider than their count, else a search in the sorted distinct values),
// the box of its pixels, then its pixels copied; per part, the runs of equal value down each column
// joined across neighbouring columns by a union of runs, the boxes of the unions, then their runs
// filled in.
// Cost: two passes over the map per value split, plus the sort of the distinct values when they
// are spread wide; a pass over the map and one over its runs per part split, plus the sort of the
// parts by value.
// Edges: pixels off the mask belong to no region; a map without mask pixels gives none.

#include "analysis/ObjectSeparation.h"
#include "analysis/ObjectSeparation_Steps.h"
#include "imaging/MaskRuns.h"
#include "imaging/QListROIL.h"
#include "imaging/QROII.h"
#include "imaging/QROIU.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

using namespace SeparationSteps;

namespace
{

// The box of one value's pixels.
struct TValueBox
{
    int XMin = 0;
    int XMax = -1;
    int YMin = 0;
    int YMax = -1;

    void Include(int x, int y)
    {
        if (XMax < 0)
        {
            XMin = XMax = x;
            YMin = YMax = y;
            return;
        }
        XMin = std::min(XMin, x);
        XMax = std::max(XMax, x);
        YMin = std::min(YMin, y);
        YMax = std::max(YMax, y);
    }
};

// Calls visit(x, y, value) for every mask pixel of the map, column by column.
template <class Visit> void ForLabelled(const TQROII& labels, Visit visit)
{
    for (int x = 0; x < labels.Width; ++x)
    {
        const uint8_t* mask = labels.Mask[x];
        const int32_t* values = labels.Values[x];
        for (int y = 0; y < labels.Height; ++y)
            if (mask[y] == 1)
                visit(x, y, values[y]);
    }
}

// The rank of each labelled value among the distinct ones, ascending: a direct table when the
// values span a range not much wider than their count (basin numbers always do), else a search
// in the sorted distinct values.
class TValueSlots
{
public:
    explicit TValueSlots(const TQROII& labels)
    {
        int64_t lowest = INT32_MAX;
        int64_t highest = INT32_MIN;
        int64_t count = 0;
        ForLabelled(labels,
                    [&](int, int, int32_t v)
                    {
                        lowest = std::min<int64_t>(lowest, v);
                        highest = std::max<int64_t>(highest, v);
                        ++count;
                    });
        if (count == 0)
            return;
        lowest_ = lowest;
        if (highest - lowest < count * 4 + 1024)
        {
            table_.assign(static_cast<size_t>(highest - lowest + 1), -1);
            ForLabelled(labels, [&](int, int, int32_t v) { table_[Offset(v)] = 0; });
            for (int& slot : table_)
                if (slot == 0)
                    slot = count_++;
            return;
        }
        ForLabelled(labels, [&](int, int, int32_t v) { sorted_.push_back(v); });
        std::sort(sorted_.begin(), sorted_.end());
        sorted_.erase(std::unique(sorted_.begin(), sorted_.end()), sorted_.end());
        count_ = static_cast<int>(sorted_.size());
    }

    int Count() const { return count_; }
    size_t SlotOf(int32_t value) const
    {
        if (sorted_.empty())
            return static_cast<size_t>(table_[Offset(value)]);
        return static_cast<size_t>(std::lower_bound(sorted_.begin(), sorted_.end(), value) -
                                   sorted_.begin());
    }

private:
    size_t Offset(int32_t value) const { return static_cast<size_t>(value - lowest_); }

    int64_t lowest_ = 0;
    std::vector<int> table_;
    std::vector<int32_t> sorted_;
    int count_ = 0;
};

// One grey region per distinct labelled value, ascending, at the box of its pixels in map
// coordinates, with mask 1 and the value's low byte on them.
std::unique_ptr<TQListROIL> RegionsPerValue(const TQROII& labels)
{
    auto result = std::make_unique<TQListROIL>();
    const TValueSlots slots(labels);
    std::vector<TValueBox> boxes(static_cast<size_t>(slots.Count()));
    ForLabelled(labels, [&](int x, int y, int32_t v) { boxes[slots.SlotOf(v)].Include(x, y); });
    for (const TValueBox& box : boxes)
    {
        const int width = box.XMax - box.XMin + 1;
        const int height = box.YMax - box.YMin + 1;
        auto* region = new TQROIU(width, height);
        result->Add(region);
        region->X0 = box.XMin;
        region->Y0 = box.YMin;
    }
    ForLabelled(labels,
                [&](int x, int y, int32_t v)
                {
                    const size_t slot = slots.SlotOf(v);
                    const TValueBox& box = boxes[slot];
                    auto* region = static_cast<TQROIU*>(result->Items[slot]);
                    region->Mask[x - box.XMin][y - box.YMin] = 1;
                    region->Values[x - box.XMin][y - box.YMin] =
                        static_cast<uint8_t>(static_cast<uint32_t>(v));
                });
    return result;
}

// A run of mask pixels of one value down column X, rows [Start, End).
struct TValueRun
{
    int X = 0;
    int Start = 0;
    int End = 0;
    int32_t Value = 0;
};

// The runs of equal value among the mask pixels, column by column, and where each column's
// runs begin.
struct TValueRuns
{
    std::vector<TValueRun> Runs;
    std::vector<size_t> ColumnStart;

    explicit TValueRuns(const TQROII& labels)
    {
        ColumnStart.reserve(static_cast<size_t>(labels.Width) + 1);
        for (int x = 0; x < labels.Width; ++x)
        {
            ColumnStart.push_back(Runs.size());
            const uint8_t* mask = labels.Mask[x];
            const int32_t* values = labels.Values[x];
            for (int y = 0; y < labels.Height; ++y)
            {
                if (mask[y] != 1)
                    continue;
                if (!Runs.empty() && Runs.back().X == x && Runs.back().End == y &&
                    Runs.back().Value == values[y])
                    ++Runs.back().End;
                else
                    Runs.push_back({x, y, y + 1, values[y]});
            }
        }
        ColumnStart.push_back(Runs.size());
    }
};

} // namespace

namespace SeparationSteps
{

std::unique_ptr<TQListROIL> EqualValueParts(const TQROII& labels)
{
    const TValueRuns columns(labels);
    const std::vector<TValueRun>& runs = columns.Runs;
    TRunSets sets(runs.size());
    for (size_t x = 0; x + 1 < columns.ColumnStart.size() - 1; ++x)
        ForTouchingRuns(runs.data() + columns.ColumnStart[x],
                        runs.data() + columns.ColumnStart[x + 1],
                        runs.data() + columns.ColumnStart[x + 1],
                        runs.data() + columns.ColumnStart[x + 2], true,
                        [&](const TValueRun& a, const TValueRun& b)
                        {
                            if (a.Value == b.Value)
                                sets.Join(static_cast<size_t>(&a - runs.data()),
                                          static_cast<size_t>(&b - runs.data()));
                        });

    std::vector<int> partOfRun(runs.size());
    std::vector<int32_t> values;
    std::vector<TValueBox> boxes;
    for (size_t i = 0; i < runs.size(); ++i)
    {
        const size_t root = sets.Find(i);
        if (root == i)
        {
            partOfRun[i] = static_cast<int>(boxes.size());
            boxes.emplace_back();
            values.push_back(runs[i].Value);
        }
        else
            partOfRun[i] = partOfRun[root];
        TValueBox& box = boxes[static_cast<size_t>(partOfRun[i])];
        box.Include(runs[i].X, runs[i].Start);
        box.Include(runs[i].X, runs[i].End - 1);
    }
    std::vector<size_t> order(boxes.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return values[a] < values[b]; });

    std::vector<TQROIL*> regions(boxes.size());
    auto result = std::make_unique<TQListROIL>();
    for (const size_t number : order)
    {
        const TValueBox& box = boxes[number];
        auto* region = new TQROIL(box.XMax - box.XMin + 1, box.YMax - box.YMin + 1);
        result->Add(region);
        region->X0 = WrappedSum(box.XMin, labels.X0);
        region->Y0 = WrappedSum(box.YMin, labels.Y0);
        regions[number] = region;
    }
    for (size_t i = 0; i < runs.size(); ++i)
    {
        const auto number = static_cast<size_t>(partOfRun[i]);
        const TValueBox& box = boxes[number];
        uint8_t* column = regions[number]->Mask[runs[i].X - box.XMin];
        std::fill(column + (runs[i].Start - box.YMin), column + (runs[i].End - box.YMin),
                  uint8_t{1});
    }
    return result;
}

} // namespace SeparationSteps

std::unique_ptr<TQListROIL> SplitLabelImage(const TQROII* labels)
{
    return labels ? RegionsPerValue(*labels) : std::make_unique<TQListROIL>();
}
