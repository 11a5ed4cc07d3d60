// The fast forms of the index quicksort, the flooding by immersion and the window distance
// transform against the steps spelled out plainly here (recursion, bounds tests, a square root
// per window cell, double keys), on random inputs with fixed seeds: every key, index, label,
// mask byte and distance must be the same bits.

#include "analysis/Watershed.h"
#include "imaging/QROID.h"
#include "imaging/QROII.h"
#include "imaging/QROIL.h"
#include "tests/imaging/CaseName.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{

// ---- reference forms ---------------------------------------------------------------------------

void ReferenceQuickSort(double* keys, int* indices, int lo, int hi)
{
    // The range must hold at least one key, because the pivot is read before any test. A single
    // key is swapped with itself and ends the work.
    int i = lo;
    int j = hi;
    // The pivot is copied by value, since the swaps below may move the key it came from.
    const double pivot = keys[(lo + hi) / 2];
    do
    {
        // Strict comparisons stop at keys equal to the pivot, so equal keys are swapped too and
        // ties change order. Keys {2, 2} with indices {0, 1} end with indices {1, 0}. This order
        // of ties is part of what the tests compare. The scans need no bounds test: the pivot, and
        // later the keys already swapped, stop them.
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
    // The parts are lo..j and i..hi. One key may lie between them; it equals the pivot and is
    // already in place.
    if (lo < j)
        ReferenceQuickSort(keys, indices, lo, j);
    if (i < hi)
        ReferenceQuickSort(keys, indices, i, hi);
}

// Two sweeps over the region, each taking the least sum of a step length and the value at the far
// end of the step. With r = 1 on a 3 by 3 region that is all foreground, the border pixels get 1
// and the centre 1 + 1 = 2. Values written in a sweep are read later in the same sweep, so the
// order of the loops belongs to the result.
std::unique_ptr<TQROID> ReferenceDistanceTransform(const TQROIL& region, int r)
{
    const int w = region.Width;
    const int h = region.Height;
    auto d = std::make_unique<TQROID>(w, h);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
        {
            // The mask byte is copied as it is, so a 2 stays a 2, although any nonzero byte counts
            // as foreground below.
            d->Mask[x][y] = region.Mask[x][y];
            // 1e300 means not reached. A step length added to it is lost in rounding, so an
            // unreached neighbour never improves a pixel, and with r = 0 the value remains.
            d->Values[x][y] = region.Mask[x][y] != 0 ? 1e300 : 0.0;
        }
    const auto update = [&](int x, int y, int xp, int yp)
    {
        const double dx = x - xp;
        const double dy = y - yp;
        // The root is taken first and the neighbour's value added afterwards. Another order of the
        // arithmetic could change the last bits, and the comparison is bit for bit.
        double dist = std::sqrt(dx * dx + dy * dy);
        // A cell outside the region acts as background with value 0, so only the step length
        // counts and the image edge limits the distance.
        if (xp >= 0 && yp >= 0 && xp < w && yp < h)
            dist = dist + d->Values[xp][yp];
        if (dist < d->Values[x][y])
            d->Values[x][y] = dist;
    };
    // The first sweep looks at the pixel's own column and the r columns to its left, which are
    // already done in this sweep.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (d->Mask[x][y] != 0)
                for (int xp = x - r; xp <= x; ++xp)
                    for (int yp = y - r; yp <= y + r; ++yp)
                        update(x, y, xp, yp);
    // The mirrored sweep brings in distances from the right. It starts from the values of the
    // first sweep and can only lower them.
    for (int x = w - 1; x >= 0; --x)
        for (int y = h - 1; y >= 0; --y)
            if (d->Mask[x][y] != 0)
                for (int xp = x + r; xp >= x; --xp)
                    for (int yp = y + r; yp >= y - r; --yp)
                        update(x, y, xp, yp);
    return d;
}

struct TRefPoint
{
    // Only the sorted pixel list uses this field; points queued during flooding carry 0 here.
    int Level = 0;
    int X = 0;
    int Y = 0;
};

// Floods a map from its lowest level upwards. Labels mean: -1 not reached, -2 waiting in the
// current level, 0 on a line between basins, above 0 the number of a basin. g_ holds the ring in
// which a pixel of the current level was reached, and 0 otherwise.
class TReferenceFlooding
{
public:
    // The map is kept by reference and must outlive this object.
    explicit TReferenceFlooding(const TQROID& map)
        : d_(map), w_(map.Width), h_(map.Height), l_(map.Width, map.Height),
          g_(static_cast<size_t>(map.Width) * static_cast<size_t>(map.Height), 0)
    {
        l_.FillValue(-1, true);
        l_.Fill(0);
    }

    // Meant to run once per object, since labels and the basin count are not reset. The result is
    // a reference into the object; a temporary object is enough for a caller that uses it within
    // the same full expression, as the tests do.
    const TQROII& Run()
    {
        std::vector<TRefPoint> pixels;
        for (int x = 0; x < w_; ++x)
            for (int y = 0; y < h_; ++y)
                if (d_.Mask[x][y] == 1)
                    pixels.push_back({TruncToInt(d_.Values[x][y]), x, y});
        pixels = Sorted(pixels);
        std::vector<int> levels;
        // The list is sorted, so comparing with the last level found is enough to collect each
        // level once, in rising order.
        for (const TRefPoint& p : pixels)
            if (levels.empty() || levels.back() != p.Level)
                levels.push_back(p.Level);
        for (const int level : levels)
            FloodLevel(pixels, level);
        return l_;
    }

private:
    // Sorts through an index array with the quicksort above, because the order within a level
    // decides the order of flooding and the numbers of the basins. A stable sort would leave ties
    // in another order.
    static std::vector<TRefPoint> Sorted(const std::vector<TRefPoint>& points)
    {
        std::vector<double> keys;
        std::vector<int> indices;
        for (size_t i = 0; i < points.size(); ++i)
        {
            keys.push_back(points[i].Level);
            indices.push_back(static_cast<int>(i));
        }
        // An empty list would make the quicksort read a pivot that does not exist.
        if (!points.empty())
            ReferenceQuickSort(keys.data(), indices.data(), 0, static_cast<int>(keys.size()) - 1);
        std::vector<TRefPoint> sorted;
        for (const int i : indices)
            sorted.push_back(points[static_cast<size_t>(i)]);
        return sorted;
    }

    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
    int& G(int x, int y) { return g_[static_cast<size_t>(x) * static_cast<size_t>(h_) + y]; }
    int& L(int x, int y) { return l_.Values[x][y]; }
    void Set(int x, int y, int label, uint8_t mask)
    {
        l_.Values[x][y] = label;
        l_.Mask[x][y] = mask;
    }
    // A label of 0 counts as well, so pixels that touch only a line are also queued at the start.
    bool HasLabelledNeighbour(int x, int y) const
    {
        for (const auto& [dx, dy] : Steps)
            if (Inside(x + dx, y + dy) && l_.Values[x + dx][y + dy] >= 0)
                return true;
        return false;
    }

    // Works in three steps: mark the pixels of the level and queue those next to labelled ground,
    // spread the old basins ring by ring, then turn what is still -2 into new basins. Lower levels
    // must be finished before.
    void FloodLevel(const std::vector<TRefPoint>& pixels, int level)
    {
        const TRefPoint separator{-3, -3, -3};
        std::vector<TRefPoint> queue;
        size_t head = 0;
        for (const TRefPoint& p : pixels)
            if (p.Level == level)
            {
                // Marking and looking for neighbours can share one loop, because -2 is below 0 and
                // so pixels of the same level never count as labelled.
                Set(p.X, p.Y, -2, 1);
                if (HasLabelledNeighbour(p.X, p.Y))
                {
                    G(p.X, p.Y) = 1;
                    queue.push_back(p);
                }
            }
        // The separator closes a ring. Pixels queued behind it belong to the next one, and c is
        // the number of the ring being worked on.
        queue.push_back(separator);
        int c = 1;
        while (head < queue.size())
        {
            TRefPoint p = queue[head++];
            if (p.X == -3)
            {
                // A separator with nothing behind it ends the spreading. Otherwise a new one goes
                // behind the ring just collected, before the first pixel of that ring is taken.
                if (head == queue.size())
                    break;
                queue.push_back(separator);
                ++c;
                p = queue[head++];
            }
            for (const auto& [dx, dy] : Steps)
            {
                const int qx = p.X + dx;
                const int qy = p.Y + dy;
                if (!Inside(qx, qy))
                    continue;
                // Labels come only from lower levels, where G is 0, or from an earlier ring. A
                // neighbour in the same ring has G equal to c and is passed over, so fronts
                // advance one pixel at a time.
                if (G(qx, qy) < c && L(qx, qy) >= 0)
                {
                    // A basin label is taken by a pixel that waits or lies on a line; a pixel
                    // already in another basin becomes line. A neighbour on a line turns only a
                    // waiting pixel into line. Neighbours 1 then 2 thus give -2, 1, 0.
                    if (L(qx, qy) > 0)
                    {
                        if (L(p.X, p.Y) == -2 || L(p.X, p.Y) == 0)
                            Set(p.X, p.Y, L(qx, qy), 1);
                        else if (L(p.X, p.Y) != L(qx, qy))
                            Set(p.X, p.Y, 0, 0);
                    }
                    else if (L(p.X, p.Y) == -2)
                        Set(p.X, p.Y, 0, 0);
                }
                else if (G(qx, qy) == 0 && L(qx, qy) == -2)
                {
                    // Setting G here keeps the pixel from being queued again by another neighbour
                    // in this ring.
                    G(qx, qy) = c + 1;
                    queue.push_back({0, qx, qy});
                }
            }
        }
        for (const TRefPoint& p : pixels)
            if (p.Level == level)
            {
                // Cleared before the test that may skip the pixel, so that each pixel of the level
                // counts as lower ground when the next level is flooded.
                G(p.X, p.Y) = 0;
                if (L(p.X, p.Y) != -2)
                    continue;
                // Still waiting means that no older basin reached this pixel, so it belongs to a
                // new minimum. Numbers start at 1, since 0 marks lines.
                ++n_;
                Set(p.X, p.Y, n_, 1);
                std::vector<TRefPoint> basin{p};
                // Walks by index because the vector grows inside the loop and push_back may move
                // its elements. Labelling before queuing keeps each pixel in it once.
                for (size_t k = 0; k < basin.size(); ++k)
                    for (const auto& [dx, dy] : Steps)
                    {
                        const int qx = basin[k].X + dx;
                        const int qy = basin[k].Y + dy;
                        if (Inside(qx, qy) && L(qx, qy) == -2)
                        {
                            Set(qx, qy, n_, 1);
                            basin.push_back({0, qx, qy});
                        }
                    }
            }
    }

    // The order matters: a pixel on a line takes the label of a later neighbour, so neighbours 1,
    // 2, 1 end as 1 but 1, 1, 2 end as a line.
    static constexpr std::pair<int, int> Steps[8] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1},
                                                     {1, 1},   {1, 0},  {1, -1}, {0, -1}};
    const TQROID& d_;
    int w_ = 0;
    int h_ = 0;
    TQROII l_;
    std::vector<int> g_;
    int n_ = 0;
};

// ---- random inputs
// -------------------------------------------------------------------------------

// Overlapping discs of random sizes, a few holes and a few mask bytes of 2.
std::unique_ptr<TQROIL> RandomBlobs(std::mt19937& random, int w, int h)
{
    auto region = std::make_unique<TQROIL>(w, h);
    const int discs = 1 + static_cast<int>(random() % 6);
    for (int k = 0; k < discs; ++k)
    {
        const int cx = static_cast<int>(random() % static_cast<unsigned>(w));
        const int cy = static_cast<int>(random() % static_cast<unsigned>(h));
        const int r = 1 + static_cast<int>(random() % 12);
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    region->Mask[x][y] = 1;
    }
    // One speck per 40 pixels, rounded down: 62 for 50 by 50, none below 40 pixels. A mask byte of
    // 2 is foreground for the distance transform but is left out of the flooding, so specks reach
    // both rules.
    for (int k = 0; k < w * h / 40; ++k)
        region->Mask[random() % static_cast<unsigned>(w)][random() % static_cast<unsigned>(h)] =
            static_cast<uint8_t>(random() % 3);
    return region;
}

// Unlike ==, this tells -0.0 from 0.0 and accepts a NaN that has the same bits.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// ---- tests
// -----------------------------------------------------------------------------------------

TEST(QuickSortEquivalence, LeavesKeysAndIndicesWhereTheSpelledOutQuicksortDoes)
{
    std::mt19937 random(2024);
    for (int round = 0; round < 400; ++round)
    {
        const int n = 1 + static_cast<int>(random() % (round < 200 ? 40 : 3000));
        // Few distinct values force many ties, and every fourth round has at most two. Ties are
        // where two quicksorts would first differ.
        const unsigned distinct = 1 + random() % (round % 4 == 0 ? 2 : 60);
        std::vector<double> keys(static_cast<size_t>(n));
        for (double& k : keys)
        {
            k = static_cast<double>(random() % distinct);
            if (k == 0.0 && random() % 2 == 0)
                k = -0.0; // equal to 0.0 in every comparison, yet other bits
        }
        if (round % 10 == 9)
            std::sort(keys.begin(), keys.end(), std::greater<double>());
        std::vector<int> indices(keys.size());
        for (int i = 0; i < n; ++i)
            indices[static_cast<size_t>(i)] = i;
        std::vector<double> expectedKeys = keys;
        std::vector<int> expectedIndices = indices;
        // Every third round sorts only from a random start. The whole arrays are compared
        // afterwards, so entries before lo must stay untouched.
        const int lo = round % 3 == 0 ? static_cast<int>(random() % static_cast<unsigned>(n)) : 0;
        ReferenceQuickSort(expectedKeys.data(), expectedIndices.data(), lo, n - 1);
        QuickSortKeysWithIndex(keys.data(), indices.data(), n, lo, n - 1);
        ASSERT_EQ(indices, expectedIndices) << "round " << round << ", " << n << " keys";
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(
                SameBits(keys[static_cast<size_t>(i)], expectedKeys[static_cast<size_t>(i)]));
    }
}

TEST(QuickSortEquivalence, FloodPointsComeOutInTheIndexSortsOrder)
{
    std::mt19937 random(77);
    for (int round = 0; round < 100; ++round)
    {
        const int n = 1 + static_cast<int>(random() % 5000);
        const unsigned distinct = 1 + random() % 30;
        std::vector<TFloodPoint> points(static_cast<size_t>(n));
        std::vector<double> keys;
        std::vector<int> indices;
        for (int i = 0; i < n; ++i)
        {
            // Values run from -15 to at most 14. X carries the original position, so after sorting
            // it can be compared directly with the index array.
            points[static_cast<size_t>(i)] = {static_cast<int32_t>(random() % distinct) - 15, i, 0};
            keys.push_back(points[static_cast<size_t>(i)].Value);
            indices.push_back(i);
        }
        ReferenceQuickSort(keys.data(), indices.data(), 0, n - 1);
        SortFloodPoints(points);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(points[static_cast<size_t>(i)].X, indices[static_cast<size_t>(i)]);
    }
}

void ExpectSameLabels(const TQROII& actual, const TQROII& expected)
{
    // ASSERT leaves only this function, which is why it returns void; the calling round goes on.
    // Equal sizes are needed before the loops may index both maps.
    ASSERT_EQ(actual.Width, expected.Width);
    ASSERT_EQ(actual.Height, expected.Height);
    for (int x = 0; x < expected.Width; ++x)
        for (int y = 0; y < expected.Height; ++y)
        {
            ASSERT_EQ(actual.Values[x][y], expected.Values[x][y]) << "at " << x << ", " << y;
            ASSERT_EQ(actual.Mask[x][y], expected.Mask[x][y]) << "at " << x << ", " << y;
        }
}

TEST(FloodingEquivalence, NegatedDistanceMapsOfRandomBlobsGiveTheSpelledOutLabels)
{
    std::mt19937 random(31);
    for (int round = 0; round < 60; ++round)
    {
        const int w = 1 + static_cast<int>(random() % 50);
        const int h = 1 + static_cast<int>(random() % 50);
        const auto blobs = RandomBlobs(random, w, h);
        const auto map = EuclideanDistanceTransform(blobs.get(), 0, 1);
        // Negated, the pixels farthest from the background become the lowest and are flooded
        // first.
        map->Negate(true);
        // The offsets change with the round and differ in sign, so losing or swapping them would
        // show in the labels.
        map->X0 = round;
        map->Y0 = -round;
        const auto labels = FloodFromMarkersInt(map.get());
        ExpectSameLabels(*labels, TReferenceFlooding(*map).Run());
        EXPECT_EQ(labels->X0, round);
        EXPECT_EQ(labels->Y0, -round);
    }
}

TEST(FloodingEquivalence, RandomLevelMapsWithPlateausGiveTheSpelledOutLabels)
{
    // Few levels and noisy values: many plateaus, ties and meeting fronts; truncation toward zero
    // puts -0.7 and 0.7 on one level.
    std::mt19937 random(8);
    // The standard fixes the numbers of the engine but not those of the distribution, so maps may
    // differ between standard libraries. Both forms get the same map, so the comparison holds
    // either way.
    std::uniform_real_distribution<double> value(-4.0, 4.0);
    for (int round = 0; round < 80; ++round)
    {
        const int w = 1 + static_cast<int>(random() % 30);
        const int h = 1 + static_cast<int>(random() % 30);
        TQROID map(w, h);
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y)
            {
                map.Values[x][y] = value(random);
                // About one pixel in eight draws its mask byte from 0, 1 and 2, which leaves
                // scattered gaps in the plateaus.
                map.Mask[x][y] = random() % 8 == 0 ? static_cast<uint8_t>(random() % 3) : 1;
            }
        ExpectSameLabels(*FloodFromMarkersInt(&map), TReferenceFlooding(map).Run());
    }
}

struct TRadiusCase
{
    std::string Name;
    int Radius = 0;
    // Upper limit of the random sides. The reference visits (r + 1) * (2r + 1) cells per pixel and
    // sweep, 3321 for r = 40, so large radii are paired with small maps.
    int MaxSide = 0;
};

class DistanceTransformEquivalence : public testing::TestWithParam<TRadiusCase>
{
};

TEST_P(DistanceTransformEquivalence, RandomMasksGiveTheSpelledOutDistancesBitForBit)
{
    const TRadiusCase c = GetParam();
    // The seed depends on the radius alone, so a case gets the same masks when it runs by itself
    // or in another order.
    std::mt19937 random(static_cast<unsigned>(100 + c.Radius));
    for (int round = 0; round < 25; ++round)
    {
        const int w = 1 + static_cast<int>(random() % static_cast<unsigned>(c.MaxSide));
        const int h = 1 + static_cast<int>(random() % static_cast<unsigned>(c.MaxSide));
        const auto blobs = RandomBlobs(random, w, h);
        blobs->X0 = 3;
        blobs->Y0 = 4;
        const auto actual = EuclideanDistanceTransform(blobs.get(), 0, c.Radius);
        const auto expected = ReferenceDistanceTransform(*blobs, c.Radius);
        EXPECT_EQ(actual->X0, 3);
        EXPECT_EQ(actual->Y0, 4);
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y)
            {
                // Distances are compared as bits and not within a tolerance, so even a different
                // order of additions in the fast form would fail here.
                ASSERT_TRUE(SameBits(actual->Values[x][y], expected->Values[x][y]))
                    << "at " << x << ", " << y << ": " << actual->Values[x][y] << " instead of "
                    << expected->Values[x][y];
                ASSERT_EQ(actual->Mask[x][y], expected->Mask[x][y]);
            }
    }
}

// Radius 0 changes nothing; radii beyond the larger side are capped in the fast form.
INSTANTIATE_TEST_SUITE_P(
    Radii, DistanceTransformEquivalence,
    testing::Values(TRadiusCase{"Radius0", 0, 30}, TRadiusCase{"Radius1", 1, 60},
                    TRadiusCase{"Radius2", 2, 40}, TRadiusCase{"Radius3", 3, 30},
                    TRadiusCase{"Radius9", 9, 12}, TRadiusCase{"Radius40", 40, 10}),
    TCaseName());

} // namespace
