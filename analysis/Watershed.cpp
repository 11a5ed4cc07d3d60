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
// The separation's repairs: a minimum one level deep pinched between two basins (the next-level
// pixels within four rings of it touch both) waits for the next level instead of opening a
// basin, and a pixel labelled beside another basin becomes a line pixel.
// Cost: O(n log n) for the sort, O(n) for the flooding (n mask pixels).
// Edges: the eight neighbours inside the map only, always in the order (-1,-1), (-1,0), (-1,1),
// (0,1), (1,1), (1,0), (1,-1), (0,-1).

#include "analysis/Watershed.h"

#include "imaging/QROID.h"
#include "imaging/QROII.h"
#include "platform/core/Classes.h"

#include <array>
#include <cstddef>
#include <numeric>
#include <utility>

namespace
{

constexpr std::array<std::array<int, 2>, 8> NeighbourSteps{
    {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}}};

// Marks the pixels waiting at the current level.
constexpr int32_t Waiting = -2;
// Marks the pixels of a shallow minimum held back to the next level.
constexpr int32_t HeldBack = -3;
// Marks the pixels of the next level while a shallow minimum is looked for, and the pixels a
// search has passed (restored when it ends). To the flooding they are all as Outside.
constexpr int32_t NextLevel = -4;
constexpr int32_t SearchedWaiting = -5;
constexpr int32_t SearchedNext = -6;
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
        SortElementsByKey(pixels);
        size_t first = 0;
        while (first < pixels.size())
        {
            const size_t end = LevelEnd(pixels, first);
            hasNextLevel_ = end < pixels.size();
            if (repairs_.MergeNeckRipples)
                MarkNextLevel(pixels, end);
            FloodLevel(pixels, first, end);
            first = end;
        }
        CopyTo(result);
    }

private:
    size_t PlaneSize() const
    {
        return static_cast<size_t>(width_ + 2) * static_cast<size_t>(stride_);
    }
    int32_t Index(int x, int y) const { return (x + 1) * stride_ + y + 1; }

    std::vector<TLevelPixel> MaskPixels() const
    {
        std::vector<TLevelPixel> pixels;
        for (int x = 0; x < width_; ++x)
        {
            const uint8_t* mask = map_.Mask[x];
            const double* values = map_.Values[x];
            for (int y = 0; y < height_; ++y)
                if (mask[y] == 1)
                    pixels.push_back({TruncToInt(values[y]), Index(x, y)});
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

    void MarkNextLevel(const std::vector<TLevelPixel>& pixels, size_t first)
    {
        const size_t end = LevelEnd(pixels, first);
        for (size_t k = first; k < end; ++k)
            labels_[static_cast<size_t>(pixels[k].Index)] = NextLevel;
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
            if (labels_[static_cast<size_t>(p)] == Waiting && !HoldBackShallowMinimum(p))
                OpenBasin(p);
        }
        for (const int32_t p : heldBack)
        {
            front_[static_cast<size_t>(p)] = 0;
            if (labels_[static_cast<size_t>(p)] == Waiting)
                OpenBasin(p);
        }
    }

    // A minimum one level deep pinched between two basins is a ripple of the distances at the
    // neck between them: opening a basin there would leave a sliver between the real ones, with
    // no line to either. Its pixels wait for the next level instead, where the two basins flood
    // them and meet in a line. Pinched means that the next level's pixels within a few steps of
    // the minimum already touch both basins; the centre of a small object whose necks lie only
    // a level above it is farther from its neighbours' basins, and opens its own basin, as does
    // a shallow minimum next to one basin only (a clipped top of two objects). True when held
    // back.
    bool HoldBackShallowMinimum(int32_t seed)
    {
        if (!repairs_.MergeNeckRipples || !hasNextLevel_)
            return false;
        const bool pinched = PinchedBetweenTwoBasins(seed);
        for (const int32_t p : search_)
        {
            int32_t& label = labels_[static_cast<size_t>(p)];
            label = label == SearchedWaiting ? Waiting : NextLevel;
        }
        if (pinched)
            HoldBackComponent(seed);
        return pinched;
    }

    // Collects in search_ the waiting pixels connected to the seed and the rings of next-level
    // pixels around them, PinchWidth rings deep, and looks for two different basins next to
    // them (the waiting pixels themselves touch none, or the growth would have reached them).
    // The pixels collected are left marked. Ripples at the necks of the sample pictures lie up
    // to four rings from both basins; small objects' centres, farther.
    bool PinchedBetweenTwoBasins(int32_t seed)
    {
        constexpr int PinchWidth = 4;
        search_.assign(1, seed);
        labels_[static_cast<size_t>(seed)] = SearchedWaiting;
        for (size_t read = 0; read < search_.size(); ++read)
            MarkNeighbours(search_[read], Waiting, SearchedWaiting);
        size_t ring = 0;
        for (int width = 0; width < PinchWidth; ++width)
        {
            const size_t end = search_.size();
            for (size_t read = ring; read < end; ++read)
                MarkNeighbours(search_[read], NextLevel, SearchedNext);
            ring = end;
        }
        int32_t firstBasin = 0;
        for (const int32_t p : search_)
            for (const int step : steps_)
            {
                const int32_t label = labels_[static_cast<size_t>(p + step)];
                if (label > 0 && firstBasin == 0)
                    firstBasin = label;
                else if (label > 0 && label != firstBasin)
                    return true;
            }
        return false;
    }

    // The neighbours of p labelled from are relabelled to and appended to search_.
    void MarkNeighbours(int32_t p, int32_t from, int32_t to)
    {
        for (const int step : steps_)
        {
            int32_t& label = labels_[static_cast<size_t>(p + step)];
            if (label == from)
            {
                label = to;
                search_.push_back(p + step);
            }
        }
    }

    // Every waiting pixel connected to the seed waits for the next level.
    void HoldBackComponent(int32_t seed)
    {
        labels_[static_cast<size_t>(seed)] = HeldBack;
        const size_t begin = heldBack_.size();
        heldBack_.push_back(seed);
        for (size_t read = begin; read < heldBack_.size(); ++read)
            for (const int step : steps_)
            {
                const int32_t q = heldBack_[read] + step;
                if (labels_[static_cast<size_t>(q)] == Waiting)
                {
                    labels_[static_cast<size_t>(q)] = HeldBack;
                    heldBack_.push_back(q);
                }
            }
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
    // Only when merging neck ripples: the pixels of the last search for two basins, and the
    // pixels held back to the next level.
    std::vector<int32_t> search_;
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
