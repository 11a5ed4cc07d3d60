// Flooding by immersion of a value map into numbered basins separated by one-pixel lines, the
// sort by value that fixes its order, and the flood-point queue.
// Algorithm: the mask pixels are sorted by their truncated value with the index quicksort (the
// order of equal levels is the quicksort's, and with it the queue order and the basin numbers);
// level by level, the pixels next to a labelled pixel start a breadth-first flood whose front is
// kept apart by separators, each pixel taking the label of the nearer labelled neighbours or
// becoming a line where two basins meet; the pixels of the level still unreached then open new
// basins, each flooded over its level at once.
// Cost: O(n log n) for the sort, O(n) for the flooding (n mask pixels).
// Edges: the eight neighbours inside the map only, always in the order (-1,-1), (-1,0), (-1,1),
// (0,1), (1,1), (1,0), (1,-1), (0,-1).

#include "analysis/Watershed.h"

#include "imaging/QROID.h"
#include "imaging/QROII.h"
#include "platform/core/Classes.h"

#include <array>
#include <cstddef>
#include <deque>
#include <numeric>
#include <utility>

namespace
{

constexpr std::array<std::array<int, 2>, 8> NeighbourSteps{
    {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}}};

// Marks the pixels waiting at the current level.
constexpr int32_t Waiting = -2;
// The flood point that separates one distance of the flood front from the next.
constexpr TFloodPoint Separator{-3, -3, -3};

bool IsSeparator(const TFloodPoint& p)
{
    return p.Value == Separator.Value && p.X == Separator.X && p.Y == Separator.Y;
}

// The positions of items in ascending key order, as the index quicksort leaves them.
std::vector<int> SortedOrder(std::vector<double> keys)
{
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    QuickSortKeysWithIndex(keys.data(), order.data(), static_cast<int>(keys.size()));
    return order;
}

// One partition step of positions [lo, hi]; afterwards [lo, j] and [i, hi] remain to sort.
void Partition(double* keys, int* indices, int lo, int hi, int& i, int& j)
{
    i = lo;
    j = hi;
    const double pivot = keys[lo + (hi - lo) / 2];
    do
    {
        while (keys[i] < pivot)
            ++i;
        while (keys[j] > pivot)
            --j;
        if (i <= j)
        {
            std::swap(keys[i], keys[j]);
            std::swap(indices[i], indices[j]);
            ++i;
            --j;
        }
    } while (i <= j);
}

class TFlooding
{
public:
    TFlooding(const TQROID& map, TQROII& labels)
        : map_(map), labels_(labels), width_(map.Width), height_(map.Height),
          front_(static_cast<size_t>(width_) * static_cast<size_t>(height_))
    {
    }

    void Run()
    {
        std::vector<TFloodPoint> pixels = MaskPixels();
        SortFloodPoints(pixels);
        size_t first = 0;
        while (first < pixels.size())
        {
            size_t end = first;
            while (end < pixels.size() && pixels[end].Value == pixels[first].Value)
                ++end;
            FloodLevel(pixels, first, end);
            first = end;
        }
    }

private:
    std::vector<TFloodPoint> MaskPixels() const
    {
        std::vector<TFloodPoint> pixels;
        for (int x = 0; x < width_; ++x)
            for (int y = 0; y < height_; ++y)
                if (map_.Mask[x][y] == 1)
                    pixels.push_back({TruncToInt(map_.Values[x][y]), x, y});
        return pixels;
    }

    int32_t& Label(int x, int y) const { return labels_.Values[x][y]; }
    void SetLabel(int x, int y, int32_t label) const
    {
        labels_.Values[x][y] = label;
        labels_.Mask[x][y] = label > 0 || label == Waiting ? 1 : 0;
    }
    int& Front(int x, int y)
    {
        return front_[static_cast<size_t>(x) * static_cast<size_t>(height_) +
                      static_cast<size_t>(y)];
    }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    TFloodPoint TakeFirst()
    {
        const TFloodPoint p = queue_.front();
        queue_.pop_front();
        return p;
    }

    // The pixels [first, end) of the sorted list share one level.
    void FloodLevel(const std::vector<TFloodPoint>& pixels, size_t first, size_t end)
    {
        for (size_t k = first; k < end; ++k)
        {
            const TFloodPoint& p = pixels[k];
            SetLabel(p.X, p.Y, Waiting);
            if (HasLabelledNeighbour(&labels_, p.X, p.Y))
            {
                Front(p.X, p.Y) = 1;
                queue_.push_back(p);
            }
        }
        GrowBasins();
        for (size_t k = first; k < end; ++k)
        {
            const TFloodPoint& p = pixels[k];
            Front(p.X, p.Y) = 0;
            if (Label(p.X, p.Y) == Waiting)
                OpenBasin(p);
        }
    }

    // The labelled basins grow over the waiting pixels, one distance of the front at a time.
    void GrowBasins()
    {
        queue_.push_back(Separator);
        int distance = 1;
        while (!queue_.empty())
        {
            TFloodPoint p = TakeFirst();
            if (IsSeparator(p))
            {
                if (queue_.empty())
                    break;
                queue_.push_back(Separator);
                ++distance;
                p = TakeFirst();
            }
            for (const auto& [dx, dy] : NeighbourSteps)
            {
                const int qx = p.X + dx;
                const int qy = p.Y + dy;
                if (Inside(qx, qy))
                    Meet(p, qx, qy, distance);
            }
        }
    }

    void Meet(const TFloodPoint& p, int qx, int qy, int distance)
    {
        const int32_t neighbour = Label(qx, qy);
        const int32_t own = Label(p.X, p.Y);
        if (Front(qx, qy) < distance && neighbour >= 0)
        {
            if (neighbour > 0)
            {
                if (own == Waiting || own == 0)
                    SetLabel(p.X, p.Y, neighbour);
                else if (own != neighbour)
                    SetLabel(p.X, p.Y, 0);
            }
            else if (own == Waiting)
                SetLabel(p.X, p.Y, 0);
        }
        else if (Front(qx, qy) == 0 && neighbour == Waiting)
        {
            Front(qx, qy) = distance + 1;
            queue_.push_back({TruncToInt(map_.Values[qx][qy]), qx, qy});
        }
    }

    void OpenBasin(const TFloodPoint& seed)
    {
        ++basins_;
        SetLabel(seed.X, seed.Y, basins_);
        queue_.push_back(seed);
        while (!queue_.empty())
        {
            const TFloodPoint p = TakeFirst();
            for (const auto& [dx, dy] : NeighbourSteps)
            {
                const int qx = p.X + dx;
                const int qy = p.Y + dy;
                if (Inside(qx, qy) && Label(qx, qy) == Waiting)
                {
                    SetLabel(qx, qy, basins_);
                    queue_.push_back({0, qx, qy});
                }
            }
        }
    }

    const TQROID& map_;
    TQROII& labels_;
    int width_ = 0;
    int height_ = 0;
    // The distance of a waiting pixel from the flood front; 0 when not queued.
    std::vector<int> front_;
    std::deque<TFloodPoint> queue_;
    int32_t basins_ = 0;
};

} // namespace

// ---- sorting ---------------------------------------------------------------------------------

void QuickSortKeysWithIndex(double* keys, int* indices, int count, int lowest, int highest)
{
    if (keys == nullptr || indices == nullptr || lowest < 0 || highest >= count)
        return;
    // The ranges still to sort; disjoint, so the order in which they are sorted does not matter.
    std::vector<std::pair<int, int>> pending{{lowest, highest}};
    while (!pending.empty())
    {
        auto [lo, hi] = pending.back();
        pending.pop_back();
        while (lo < hi)
        {
            int i = 0;
            int j = 0;
            Partition(keys, indices, lo, hi, i, j);
            if (lo < j)
                pending.emplace_back(lo, j);
            lo = i;
        }
    }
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
    std::vector<double> keys;
    keys.reserve(points.size());
    for (const TFloodPoint& p : points)
        keys.push_back(p.Value);
    const std::vector<int> order = SortedOrder(std::move(keys));
    std::vector<TFloodPoint> sorted;
    sorted.reserve(points.size());
    for (const int k : order)
        sorted.push_back(points[static_cast<size_t>(k)]);
    points.swap(sorted);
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
    if (map == nullptr)
        return nullptr;
    auto labels = std::make_unique<TQROII>(map->Width, map->Height);
    labels->X0 = map->X0;
    labels->Y0 = map->Y0;
    labels->FillValue(-1, true);
    labels->Fill(0);
    TFlooding(*map, *labels).Run();
    return labels;
}
