// Flooding by immersion of a value map into numbered basins separated by one-pixel lines, the
// sort by value that fixes its order, and the flood-point queue.
// Algorithm: the mask pixels are sorted by their truncated value with the index quicksort (the
// order of equal levels is the quicksort's, and with it the queue order and the basin numbers);
// level by level, the pixels next to a labelled pixel start a breadth-first flood whose front is
// kept apart by separators, each pixel taking the label of the nearer labelled neighbours or
// becoming a line where two basins meet; the pixels of the level still unreached then open new
// basins, each flooded over its level at once.
// The flooding runs on flat planes with a frame, the quicksort on (level, position) pairs with
// int keys; both give exactly the order and labels of the plain steps.
// The separation's departures: finer levels (a fraction of a distance step); only minima deep
// below their pass to a deeper minimum open basins (found by a union of the sorted pixels), the
// others wait until a basin floods them; a pixel labelled beside another basin becomes a line.
// Cost: O(n log n) for the sort, O(n) for the flooding and the union (n mask pixels); a shallow
// minimum's pixels wait once per level until they are flooded.
// Edges: the eight neighbours inside the map only, always in the order (-1,-1), (-1,0), (-1,1),
// (0,1), (1,1), (1,0), (1,-1), (0,-1).

#include "analysis/Watershed.h"

#include "imaging/QROID.h"
#include "imaging/QROII.h"
#include "platform/core/Classes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <numeric>
#include <utility>

namespace
{

constexpr std::array<std::array<int, 2>, 8> NeighbourSteps{
    {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}}};

// Marks the pixels waiting at the current level.
constexpr int32_t Waiting = -2;
// Marks the pixels of a minimum too shallow to open a basin, waiting for a basin to reach them.
constexpr int32_t HeldBack = -3;
// The label of pixels left out of the flooding, and of the frame around the planes.
constexpr int32_t Outside = -1;
// The queue entry that separates one distance of the flood front from the next.
constexpr int32_t Separator = -1;

// Where the quicksort leaves the items of a range of n equal keys: its pass exchanges the range
// end for end, then both halves of n / 2 items (around a middle item that stays when n is odd)
// go the same way. source[t] is the position, within the range, of the item that ends at t.
// Built from the smallest half up, in place, in O(n).
void EqualRangeOrder(int n, std::vector<int>& source)
{
    source.assign(static_cast<size_t>(n), 0);
    int shift = 0;
    while ((n >> shift) > 1)
        ++shift;
    for (--shift; shift >= 0; --shift)
    {
        const int size = n >> shift;
        const int half = size / 2;
        for (int t = size - 1; t >= size - half; --t)
            source[static_cast<size_t>(t)] =
                half - 1 - source[static_cast<size_t>(t - (size - half))];
        if (size % 2 == 1)
            source[static_cast<size_t>(half)] = half;
        for (int t = 0; t < half; ++t)
            source[static_cast<size_t>(t)] = size - 1 - source[static_cast<size_t>(t)];
    }
}

template <class TItems> bool AllKeysEqual(const TItems& items, int lo, int hi)
{
    const auto first = items.Key(lo);
    for (int k = lo + 1; k <= hi; ++k)
        if (!(items.Key(k) == first))
            return false;
    return true;
}

// The exchanges of the index quicksort on positions [lowest, highest], for any array that
// offers Key(i), Swap(i, j) and Permute(lo, source). Equal keys end where this exact sequence
// of exchanges leaves them, so every caller sorts through here. A range of equal keys (equal by
// ==, so never one holding a NaN) is not partitioned further: it only ever exchanges end for
// end, so its final order is placed at once.
template <class TItems> void QuickSortRange(TItems& items, int lowest, int highest)
{
    // The ranges still to sort; disjoint, so the order in which they are sorted does not matter.
    std::vector<std::pair<int, int>> pending{{lowest, highest}};
    std::vector<int> equalOrder;
    while (!pending.empty())
    {
        auto [lo, hi] = pending.back();
        pending.pop_back();
        while (lo < hi)
        {
            if (AllKeysEqual(items, lo, hi))
            {
                EqualRangeOrder(hi - lo + 1, equalOrder);
                items.Permute(lo, equalOrder);
                break;
            }
            int i = lo;
            int j = hi;
            const auto pivot = items.Key(lo + (hi - lo) / 2);
            do
            {
                while (items.Key(i) < pivot)
                    ++i;
                while (items.Key(j) > pivot)
                    --j;
                if (i <= j)
                {
                    items.Swap(i, j);
                    ++i;
                    --j;
                }
            } while (i <= j);
            if (lo < j)
                pending.emplace_back(lo, j);
            lo = i;
        }
    }
}

// Rearranges data[lo ..] so that position lo + t takes the item from lo + source[t].
template <class T>
void PermuteFrom(T* data, int lo, const std::vector<int>& source, std::vector<T>& scratch)
{
    T* range = data + lo;
    scratch.assign(range, range + source.size());
    for (size_t t = 0; t < source.size(); ++t)
        range[t] = scratch[static_cast<size_t>(source[t])];
}

struct TKeysWithIndex
{
    double* Keys = nullptr;
    int* Indices = nullptr;
    // Equal keys may still differ in the sign of a zero, so they move too.
    std::vector<double> KeyScratch;
    std::vector<int> IndexScratch;

    double Key(int i) const { return Keys[i]; }
    void Swap(int i, int j) const
    {
        std::swap(Keys[i], Keys[j]);
        std::swap(Indices[i], Indices[j]);
    }
    void Permute(int lo, const std::vector<int>& source)
    {
        PermuteFrom(Keys, lo, source, KeyScratch);
        PermuteFrom(Indices, lo, source, IndexScratch);
    }
};

// Exchanging whole elements by an integral key gives the order that the double keys with an
// index array give: the int32 keys convert to doubles exactly, and applying the index order
// afterwards moves each element to where its index went.
template <class TElement> struct TElementsByKey
{
    TElement* Elements = nullptr;
    std::vector<TElement> Scratch;

    int32_t Key(int i) const { return Elements[i].Value; }
    void Swap(int i, int j) const { std::swap(Elements[i], Elements[j]); }
    void Permute(int lo, const std::vector<int>& source)
    {
        PermuteFrom(Elements, lo, source, Scratch);
    }
};

template <class TElement> void SortElementsByKey(std::vector<TElement>& elements)
{
    TElementsByKey<TElement> items{elements.data(), {}};
    QuickSortRange(items, 0, static_cast<int>(elements.size()) - 1);
}

// The positions of items in ascending key order, as the index quicksort leaves them.
std::vector<int> SortedOrder(std::vector<double> keys)
{
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    QuickSortKeysWithIndex(keys.data(), order.data(), static_cast<int>(keys.size()));
    return order;
}

// One mask pixel of the map: its level and its position in the framed planes.
struct TLevelPixel
{
    int32_t Value = 0;
    int32_t Index = 0;
};

// The minima of a level map deep enough to open a basin of their own. The pixels are joined
// into parts in ascending level order; when two parts meet, the one whose peak is lower ends
// there, and it counts as deep when its peak stands above the pass by the depth times its own
// height: a ripple along a long object's ridge ends as part of it. The part left at the end of
// every connected region always counts. Heights are what the peaks are measured in (the distances
// before any clipping), passes are the map's own.
class TDeepMinima
{
public:
    // heights and passes by plane index (they may be one vector).
    TDeepMinima(const std::vector<double>& heights, const std::vector<double>& passes,
                const std::array<int, 8>& steps, TFloodRepairs repairs)
        : heights_(heights), passes_(passes), steps_(steps), depth_(repairs.PeakDepth),
          part_(heights.size(), NoPart), first_(new int32_t[heights.size()]),
          peak_(new double[heights.size()]), seeds_(heights.size(), 0)
    {
    }

    // pixels: the map's pixels in ascending level order. 1 at the first pixel, in that order,
    // of every deep minimum.
    std::vector<uint8_t> Seeds(const std::vector<TLevelPixel>& pixels)
    {
        for (const TLevelPixel& pixel : pixels)
        {
            const int32_t p = pixel.Index;
            part_[static_cast<size_t>(p)] = p;
            first_[static_cast<size_t>(p)] = p;
            peak_[static_cast<size_t>(p)] = heights_[static_cast<size_t>(p)];
            for (const int step : steps_)
                if (part_[static_cast<size_t>(p + step)] != NoPart)
                    Join(Find(p), Find(p + step), passes_[static_cast<size_t>(p)]);
        }
        for (const TLevelPixel& pixel : pixels)
            if (part_[static_cast<size_t>(pixel.Index)] == pixel.Index)
                seeds_[static_cast<size_t>(first_[static_cast<size_t>(pixel.Index)])] = 1;
        return std::move(seeds_);
    }

private:
    static constexpr int32_t NoPart = -1;

    int32_t Find(int32_t p)
    {
        while (part_[static_cast<size_t>(p)] != p)
        {
            int32_t& parent = part_[static_cast<size_t>(p)];
            parent = part_[static_cast<size_t>(parent)];
            p = parent;
        }
        return p;
    }

    // The part with the lower peak (b) ends at the pass and joins a, whose first pixel stays
    // the one that opens the joined part's basin.
    void Join(int32_t a, int32_t b, double pass)
    {
        if (a == b)
            return;
        if (peak_[static_cast<size_t>(a)] < peak_[static_cast<size_t>(b)])
            std::swap(a, b);
        const double peak = peak_[static_cast<size_t>(b)];
        if (peak - pass >= depth_ * peak)
            seeds_[static_cast<size_t>(first_[static_cast<size_t>(b)])] = 1;
        part_[static_cast<size_t>(b)] = a;
    }

    const std::vector<double>& heights_;
    const std::vector<double>& passes_;
    const std::array<int, 8>& steps_;
    double depth_ = 0.0;
    // The part of every joined pixel, by a pixel nearer its root; NoPart until joined.
    std::vector<int32_t> part_;
    // By root: the part's first pixel in level order, and its highest height (set when the
    // pixel joins).
    std::unique_ptr<int32_t[]> first_;
    std::unique_ptr<double[]> peak_;
    std::vector<uint8_t> seeds_;
};

// The flooding works on flat column-major planes with a one-pixel frame of Outside labels: a
// frame neighbour neither counts as labelled nor waits, exactly as a neighbour off the map is
// skipped, so the loops need no bounds tests.
class TFlooding
{
public:
    TFlooding(const TQROID& map, TFloodRepairs repairs)
        : map_(map), width_(map.Width), height_(map.Height), stride_(height_ + 2),
          repairs_(repairs), labels_(PlaneSize(), Outside), front_(PlaneSize(), 0)
    {
        for (size_t k = 0; k < NeighbourSteps.size(); ++k)
            steps_[k] = NeighbourSteps[k][0] * stride_ + NeighbourSteps[k][1];
    }

    void Run(TQROII& result)
    {
        std::vector<TLevelPixel> pixels = MaskPixels();
        if (repairs_.PeakDepth <= 0.0)
            SortElementsByKey(pixels);
        else
        {
            SortByLevel(pixels);
            FindDeepMinima(pixels);
        }
        if (std::count(seeds_.begin(), seeds_.end(), 1) == 1)
            FillOneBasin(pixels);
        else
            FloodLevels(pixels);
        CopyTo(result);
    }

private:
    size_t PlaneSize() const
    {
        return static_cast<size_t>(width_ + 2) * static_cast<size_t>(stride_);
    }
    int32_t Index(int x, int y) const { return (x + 1) * stride_ + y + 1; }
    void FindDeepMinima(const std::vector<TLevelPixel>& pixels)
    {
        const std::vector<double> passes = PlaneValues(map_, -1.0);
        const std::vector<double> heights = repairs_.Heights != nullptr
                                                ? PlaneValues(*repairs_.Heights, 1.0)
                                                : std::vector<double>();
        seeds_ =
            TDeepMinima(repairs_.Heights != nullptr ? heights : passes, passes, steps_, repairs_)
                .Seeds(pixels);
    }

    // A single deep minimum's basin takes every pixel: no other opens, so no line forms.
    void FillOneBasin(const std::vector<TLevelPixel>& pixels)
    {
        basins_ = 1;
        for (const TLevelPixel& pixel : pixels)
            labels_[static_cast<size_t>(pixel.Index)] = basins_;
    }

    void FloodLevels(const std::vector<TLevelPixel>& pixels)
    {
        size_t first = 0;
        while (first < pixels.size())
        {
            const size_t end = LevelEnd(pixels, first);
            hasNextLevel_ = end < pixels.size();
            FloodLevel(pixels, first, end);
            first = end;
        }
    }

    // The values of a map of the flooded map's size times sign, by plane index.
    std::vector<double> PlaneValues(const TQROID& map, double sign) const
    {
        std::vector<double> values(PlaneSize(), 0.0);
        for (int x = 0; x < width_; ++x)
        {
            double* plane = &values[static_cast<size_t>(Index(x, 0))];
            for (int y = 0; y < height_; ++y)
                plane[y] = sign * map.Values[x][y];
        }
        return values;
    }

    // Ascending by level, the column order kept within a level: a counting sort over the
    // separation's fine levels, whose order within a level is free. Levels spread far wider
    // than the pixels (no distances) take the quicksort.
    static void SortByLevel(std::vector<TLevelPixel>& pixels)
    {
        if (pixels.empty())
            return;
        const auto [low, high] = std::minmax_element(pixels.begin(), pixels.end(),
                                                     [](const TLevelPixel& a, const TLevelPixel& b)
                                                     { return a.Value < b.Value; });
        const int64_t lowest = low->Value;
        const int64_t range = static_cast<int64_t>(high->Value) - lowest + 1;
        if (range > 4 * static_cast<int64_t>(pixels.size()) + 65536)
        {
            SortElementsByKey(pixels);
            return;
        }
        std::vector<size_t> start(static_cast<size_t>(range) + 1, 0);
        for (const TLevelPixel& pixel : pixels)
            ++start[static_cast<size_t>(pixel.Value - lowest) + 1];
        for (size_t i = 1; i < start.size(); ++i)
            start[i] += start[i - 1];
        std::vector<TLevelPixel> sorted(pixels.size());
        for (const TLevelPixel& pixel : pixels)
            sorted[start[static_cast<size_t>(pixel.Value - lowest)]++] = pixel;
        pixels.swap(sorted);
    }

    std::vector<TLevelPixel> MaskPixels() const
    {
        std::vector<TLevelPixel> pixels;
        const double levelsPerStep = repairs_.LevelsPerStep;
        for (int x = 0; x < width_; ++x)
        {
            const uint8_t* mask = map_.Mask[x];
            const double* values = map_.Values[x];
            for (int y = 0; y < height_; ++y)
                if (mask[y] == 1)
                    pixels.push_back({TruncToInt(values[y] * levelsPerStep), Index(x, y)});
        }
        return pixels;
    }

    void CopyTo(TQROII& result) const
    {
        for (int x = 0; x < width_; ++x)
        {
            const int32_t* labels = &labels_[static_cast<size_t>(Index(x, 0))];
            int32_t* values = result.Values[x];
            uint8_t* mask = result.Mask[x];
            for (int y = 0; y < height_; ++y)
            {
                values[y] = labels[y];
                mask[y] = labels[y] > 0 ? 1 : 0;
            }
        }
    }

    bool HasLabelledNeighbour(int32_t p) const
    {
#pragma GCC unroll 8
        for (const int step : steps_)
            if (labels_[static_cast<size_t>(p + step)] >= 0)
                return true;
        return false;
    }

    void Push(int32_t p)
    {
        queue_.push_back(p);
    }
    bool QueueEmpty() const
    {
        return head_ == queue_.size();
    }
    int32_t TakeFirst()
    {
        return queue_[head_++];
    }
    void ClearQueue()
    {
        queue_.clear();
        head_ = 0;
    }

    // The end of the run of pixels that share the level of pixels[first].
    static size_t LevelEnd(const std::vector<TLevelPixel>& pixels, size_t first)
    {
        size_t end = first;
        while (end < pixels.size() && pixels[end].Value == pixels[first].Value)
            ++end;
        return end;
    }

    // The pixels [first, end) of the sorted list share one level; the pixels held back from
    // the level before wait with them.
    void FloodLevel(const std::vector<TLevelPixel>& pixels, size_t first, size_t end)
    {
        ClearQueue();
        std::vector<int32_t> heldBack;
        heldBack.swap(heldBack_);
        for (const int32_t p : heldBack)
            labels_[static_cast<size_t>(p)] = Waiting;
        for (size_t k = first; k < end; ++k)
        {
            const int32_t p = pixels[k].Index;
            labels_[static_cast<size_t>(p)] = Waiting;
            if (HasLabelledNeighbour(p))
            {
                front_[static_cast<size_t>(p)] = 1;
                Push(p);
            }
        }
        GrowBasins();
        for (size_t k = first; k < end; ++k)
        {
            const int32_t p = pixels[k].Index;
            front_[static_cast<size_t>(p)] = 0;
            if (labels_[static_cast<size_t>(p)] == Waiting && OpensBasin(p))
                OpenBasin(p);
        }
        for (const int32_t p : heldBack)
            front_[static_cast<size_t>(p)] = 0;
        for (size_t k = first; k < end; ++k)
            HoldBackOrOpen(pixels[k].Index);
        for (const int32_t p : heldBack)
            HoldBackOrOpen(p);
    }

    // Every unreached minimum opens a basin, unless only deep minima may; at the last level
    // every pixel still unreached opens one, so no pixel is left without a label.
    bool OpensBasin(int32_t p) const
    {
        return seeds_.empty() || !hasNextLevel_ || seeds_[static_cast<size_t>(p)] != 0;
    }

    // A pixel still unreached once the deep minima of its level have opened their basins
    // belongs to a shallow minimum: it waits, level by level, until a basin floods it.
    void HoldBackOrOpen(int32_t p)
    {
        int32_t& label = labels_[static_cast<size_t>(p)];
        if (label != Waiting)
            return;
        if (!hasNextLevel_)
        {
            OpenBasin(p);
            return;
        }
        label = HeldBack;
        heldBack_.push_back(p);
    }

    // The labelled basins grow over the waiting pixels, one distance of the front at a time.
    void GrowBasins()
    {
        Push(Separator);
        int distance = 1;
        while (!QueueEmpty())
        {
            int32_t p = TakeFirst();
            if (p == Separator)
            {
                if (QueueEmpty())
                    break;
                Push(Separator);
                ++distance;
                p = TakeFirst();
            }
#pragma GCC unroll 8
            for (const int step : steps_)
                Meet(p, p + step, distance);
            if (repairs_.LineBetweenAllBasins)
                KeepApartFromOtherBasins(p);
        }
        ClearQueue();
    }

    // The steps above only look at pixels reached before this front, and a line pixel takes
    // the basin of any later neighbour, so two basins can end side by side with no line
    // between them. A pixel labelled next to a pixel of another basin becomes the line.
    void KeepApartFromOtherBasins(int32_t p)
    {
        int32_t& own = labels_[static_cast<size_t>(p)];
        if (own <= 0)
            return;
        for (const int step : steps_)
        {
            const int32_t neighbour = labels_[static_cast<size_t>(p + step)];
            if (neighbour > 0 && neighbour != own)
            {
                own = 0;
                return;
            }
        }
    }

    void Meet(int32_t p, int32_t q, int distance)
    {
        int32_t& own = labels_[static_cast<size_t>(p)];
        const int32_t neighbour = labels_[static_cast<size_t>(q)];
        int& front = front_[static_cast<size_t>(q)];
        if (front < distance && neighbour >= 0)
        {
            if (neighbour > 0)
            {
                if (own == Waiting || own == 0)
                    own = neighbour;
                else if (own != neighbour)
                    own = 0;
            }
            else if (own == Waiting)
                own = 0;
        }
        else if (front == 0 && neighbour == Waiting)
        {
            front = distance + 1;
            Push(q);
        }
    }

    void OpenBasin(int32_t seed)
    {
        ++basins_;
        labels_[static_cast<size_t>(seed)] = basins_;
        Push(seed);
        while (!QueueEmpty())
        {
            const int32_t p = TakeFirst();
#pragma GCC unroll 8
            for (const int step : steps_)
            {
                int32_t& label = labels_[static_cast<size_t>(p + step)];
                if (label == Waiting)
                {
                    label = basins_;
                    Push(p + step);
                }
            }
        }
        ClearQueue();
    }

    const TQROID& map_;
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    TFloodRepairs repairs_;
    std::array<int, 8> steps_{};
    // The labels being built; Outside on the frame and where the map's mask is not 1.
    std::vector<int32_t> labels_;
    // The distance of a waiting pixel from the flood front; 0 when not queued.
    std::vector<int> front_;
    // Plane indices; taken from head_ on, emptied whenever a flood phase ends.
    std::vector<int32_t> queue_;
    size_t head_ = 0;
    int32_t basins_ = 0;
    // Only when deep minima alone open basins: 1 at the pixel of each that opens its basin, and
    // the pixels of shallow minima still waiting for a basin.
    std::vector<uint8_t> seeds_;
    std::vector<int32_t> heldBack_;
    bool hasNextLevel_ = false;
};

} // namespace

// ---- sorting ---------------------------------------------------------------------------------

void QuickSortKeysWithIndex(double* keys, int* indices, int count, int lowest, int highest)
{
    if (keys == nullptr || indices == nullptr || lowest < 0 || highest >= count)
        return;
    TKeysWithIndex items{keys, indices, {}, {}};
    QuickSortRange(items, lowest, highest);
}

void QuickSortKeysWithIndex(double* keys, int* indices, int count)
{
    QuickSortKeysWithIndex(keys, indices, count, 0, count - 1);
}

void SortByValue(TList* list)
{
    if (list == nullptr || list->Count() == 0)
        return;
    std::vector<double> keys;
    std::vector<void*> items;
    for (int i = 0; i < list->Count(); ++i)
    {
        items.push_back(list->Items(i));
        keys.push_back(*static_cast<const int32_t*>(items.back()));
    }
    const std::vector<int> order = SortedOrder(std::move(keys));
    for (size_t i = 0; i < order.size(); ++i)
        list->SetItems(static_cast<int>(i), items[static_cast<size_t>(order[i])]);
}

void SortFloodPoints(std::vector<TFloodPoint>& points)
{
    SortElementsByKey(points);
}

// ---- flood point queue -----------------------------------------------------------------------

int AddFloodPoint(TList* list, int value, int x, int y)
{
    if (list == nullptr)
        return -1;
    auto point = std::make_unique<TFloodPoint>(TFloodPoint{value, x, y});
    const int index = list->Add(point.get());
    point.release();
    return index;
}

TFloodPoint* TakeFirstPoint(TList* list)
{
    if (IsQueueEmpty(list))
        return nullptr;
    auto* point = static_cast<TFloodPoint*>(list->Items(0));
    list->Delete(0);
    return point;
}

bool IsQueueEmpty(const TList* list)
{
    return list == nullptr || list->Count() == 0;
}

// ---- flooding --------------------------------------------------------------------------------

bool HasLabelledNeighbour(const TQROII* labels, int x, int y)
{
    if (labels == nullptr)
        return false;
    for (const auto& [dx, dy] : NeighbourSteps)
    {
        const int nx = x + dx;
        const int ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < labels->Width && ny < labels->Height &&
            labels->Values[nx][ny] >= 0)
            return true;
    }
    return false;
}

std::unique_ptr<TQROII> FloodFromMarkersInt(const TQROID* map)
{
    return FloodFromMarkersInt(map, TFloodRepairs{});
}

std::unique_ptr<TQROII> FloodFromMarkersInt(const TQROID* map, TFloodRepairs repairs)
{
    if (map == nullptr)
        return nullptr;
    auto labels = std::make_unique<TQROII>(map->Width, map->Height);
    labels->X0 = map->X0;
    labels->Y0 = map->Y0;
    TFlooding(*map, repairs).Run(*labels);
    return labels;
}
