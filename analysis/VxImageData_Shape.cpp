// Skeleton and shape operations of TVxImageData: thinning to a one-pixel skeleton, its end and
// branch points, smoothing away one-pixel bridges and spurs, wrapping a contour around the mask
// from the plane's frame inwards, and the chessboard distance map.
// Thin: two-table parallel thinning; every pass decides on the state before it, and only the
// pixels still set are visited, so a pass costs O(set pixels) and the whole O(pixels x
// thickness). The mask keeps its shape (only its frame is cleared); the skeleton goes into
// Skeleton. DistanceMap: the fixed point of the in-place 3 x 3 sweeps that define it is the
// chessboard distance, computed here with one forward and one backward raster pass, O(pixels);
// values above 255 saturate. ShrinkWrapContour: a ring of points slides from the frame onto
// the mask, each move entering an unvisited pixel, so the cycles are bounded by the pixels.
// Edges: planes narrower or lower than 3 pixels thin to nothing; every neighbour outside the
// planes counts as background.
// Preconditions: mask bytes are 0 or 1.

#include "analysis/VxImageData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace
{

using TCodeTable = std::array<bool, 256>;

TCodeTable MakeCodeTable(std::initializer_list<int> codes)
{
    TCodeTable table{};
    for (const int code : codes)
        table[static_cast<size_t>(code)] = true;
    return table;
}

// The codes whose pixel each thinning pass removes.
const TCodeTable ThinPass1 =
    MakeCodeTable({3,   6,   7,   12,  14,  15,  24,  48,  56,  96,  112, 120, 129, 131, 135,
                   143, 192, 193, 195, 199, 207, 224, 225, 227, 231, 240, 241, 243, 248, 249});
const TCodeTable ThinPass2 =
    MakeCodeTable({3,  6,   7,   12,  14,  15,  24,  28,  30,  31,  48,  56,  60,  62,  63,
                   96, 112, 120, 124, 126, 129, 131, 135, 143, 159, 192, 224, 240, 248, 252});

// A copy of the mask as one column-major block: index x * height + y.
std::vector<uint8_t> MaskBlock(const TVxImageData& data)
{
    std::vector<uint8_t> block(static_cast<size_t>(data.Width) * static_cast<size_t>(data.Height));
    for (int x = 0; x < data.Width; ++x)
        std::copy(data.Mask[x], data.Mask[x] + data.Height,
                  block.begin() + static_cast<ptrdiff_t>(x) * data.Height);
    return block;
}

void ClearMaskFrame(TVxImageData& data)
{
    if (data.Width < 1 || data.Height < 1)
        return;
    for (int x = 0; x < data.Width; ++x)
    {
        data.Mask[x][0] = 0;
        data.Mask[x][data.Height - 1] = 0;
    }
    std::fill(data.Mask[0], data.Mask[0] + data.Height, uint8_t{0});
    std::fill(data.Mask[data.Width - 1], data.Mask[data.Width - 1] + data.Height, uint8_t{0});
}

// The 8-neighbour code of an inner pixel at index i of a column-major block of height h:
// above 1, above right 2, right 4, below right 8, below 16, below left 32, left 64, above
// left 128.
int NeighbourCode(const std::vector<uint8_t>& m, size_t i, size_t h)
{
    return (m[i - 1] != 0 ? 1 : 0) | (m[i + h - 1] != 0 ? 2 : 0) | (m[i + h] != 0 ? 4 : 0) |
           (m[i + h + 1] != 0 ? 8 : 0) | (m[i + 1] != 0 ? 16 : 0) | (m[i - h + 1] != 0 ? 32 : 0) |
           (m[i - h] != 0 ? 64 : 0) | (m[i - h - 1] != 0 ? 128 : 0);
}

// One thinning pass over the set pixels: removes from mask every pixel whose code, taken on the
// mask before the pass, is in the table. Drops the removed pixels from the set; returns how many.
size_t ThinPass(std::vector<uint8_t>& mask, std::vector<size_t>& set, size_t h,
                const TCodeTable& table)
{
    std::vector<size_t> removed;
    std::vector<size_t> kept;
    kept.reserve(set.size());
    for (const size_t i : set)
        (table[static_cast<size_t>(NeighbourCode(mask, i, h))] ? removed : kept).push_back(i);
    for (const size_t i : removed)
        mask[i] = 0;
    set.swap(kept);
    return removed.size();
}

// The 4-neighbour code of the smoothing: above 1, right 2, below 4, left 8; outside is 0.
int SideCode(const std::vector<uint8_t>& m, int x, int y, int width, int height)
{
    const auto at = [&](int cx, int cy)
    { return m[static_cast<size_t>(cx) * static_cast<size_t>(height) + static_cast<size_t>(cy)]; };
    return (y > 0 && at(x, y - 1) != 0 ? 1 : 0) | (x < width - 1 && at(x + 1, y) != 0 ? 2 : 0) |
           (y < height - 1 && at(x, y + 1) != 0 ? 4 : 0) | (x > 0 && at(x - 1, y) != 0 ? 8 : 0);
}

// Clears every mask pixel whose 4-neighbour code on a copy of the mask taken first satisfies
// the rule.
template <class Rule> void ClearBySideCode(TVxImageData& data, Rule removes)
{
    const std::vector<uint8_t> reference = MaskBlock(data);
    for (int x = 0; x < data.Width; ++x)
        for (int y = 0; y < data.Height; ++y)
        {
            const size_t i =
                static_cast<size_t>(x) * static_cast<size_t>(data.Height) + static_cast<size_t>(y);
            if (reference[i] != 0 && removes(SideCode(reference, x, y, data.Width, data.Height)))
                data.Mask[x][y] = 0;
        }
}

bool SamePoint(const TContourPoints& list, int i, int x, int y)
{
    return *CheckedIntAt(list.X, i) == x && *CheckedIntAt(list.Y, i) == y;
}

// Whether a point after the first one of the list lies at (x, y).
bool HoldsBeyondFirst(const TContourPoints& list, int x, int y)
{
    for (int i = 1; i < list.Count; ++i)
        if (SamePoint(list, i, x, y))
            return true;
    return false;
}

// The clockwise ring along the plane's frame from the top-left corner.
void AppendFrameRing(TContourPoints& ring, int width, int height)
{
    for (int x = 0; x <= width - 2; ++x)
        ring.Append(x, 0);
    for (int y = 0; y <= height - 2; ++y)
        ring.Append(width - 1, y);
    for (int x = width - 1; x >= 1; --x)
        ring.Append(x, height - 1);
    for (int y = height - 1; y >= 1; --y)
        ring.Append(0, y);
}

// The plane in which the wrapping ring marks the pixels its points have been on.
class TVisitedPlane
{
public:
    TVisitedPlane(int width, int height)
        : height_(static_cast<size_t>(height)),
          cells_(static_cast<size_t>(width) * static_cast<size_t>(height))
    {
    }
    bool Visited(int x, int y) const { return cells_[Index(x, y)] != 0; }
    void Mark(int x, int y) { cells_[Index(x, y)] = 1; }

private:
    size_t Index(int x, int y) const
    {
        return static_cast<size_t>(x) * height_ + static_cast<size_t>(y);
    }
    size_t height_ = 0;
    std::vector<uint8_t> cells_;
};

// Step 3 of a wrapping cycle: every point, direction by direction, slides while it is outside
// the mask, towards an unvisited pixel inside the planes that neither list neighbour holds.
// True when any point moved.
bool SlideRing(const TVxImageData& data, TContourPoints& ring, TVisitedPlane& visited)
{
    static constexpr std::array<std::array<int, 2>, 4> Directions{
        {{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};
    bool moved = false;
    for (const auto& [dx, dy] : Directions)
        for (int i = 0; i < ring.Count; ++i)
        {
            int px = ring.X.Items[static_cast<size_t>(i)];
            int py = ring.Y.Items[static_cast<size_t>(i)];
            const auto canStep = [&](int tx, int ty)
            {
                return data.InBounds(tx, ty) && data.Mask[px][py] == 0 &&
                       !visited.Visited(tx, ty) &&
                       !(i + 1 < ring.Count && SamePoint(ring, i + 1, tx, ty)) &&
                       !(i > 0 && SamePoint(ring, i - 1, tx, ty));
            };
            while (canStep(px + dx, py + dy))
            {
                visited.Mark(px, py);
                px += dx;
                py += dy;
                moved = true;
            }
            visited.Mark(px, py);
            ring.X.Items[static_cast<size_t>(i)] = px;
            ring.Y.Items[static_cast<size_t>(i)] = py;
        }
    return moved;
}

// Step 4: the points without a side neighbour in the mask leave the ring.
void DropDetachedPoints(const TVxImageData& data, TContourPoints& ring)
{
    int i = 0;
    while (i < ring.Count)
        if (data.HasMaskNeighbour(*CheckedIntAt(ring.X, i), *CheckedIntAt(ring.Y, i)))
            ++i;
        else
            ring.Delete(i);
}

// Step 5: between consecutive points that are not 8-neighbours the pixels of the joining
// segment are inserted, sampled every 0.4 pixels, skipping repeats and points already listed.
void FillRingGaps(TContourPoints& ring)
{
    for (int i = 1; i < ring.Count; ++i)
    {
        const int ax = *CheckedIntAt(ring.X, i - 1);
        const int ay = *CheckedIntAt(ring.Y, i - 1);
        const int bx = *CheckedIntAt(ring.X, i);
        const int by = *CheckedIntAt(ring.Y, i);
        const int64_t ex = static_cast<int64_t>(bx) - ax;
        const int64_t ey = static_cast<int64_t>(by) - ay;
        if (ex * ex + ey * ey < 3)
            continue;
        TContourLine segment;
        segment.Set(static_cast<float>(ax), static_cast<float>(ay), static_cast<float>(bx),
                    static_cast<float>(by));
        const float length = std::hypot(segment.X2 - segment.X1, segment.Y2 - segment.Y1);
        int lastX = ax;
        int lastY = ay;
        for (int k = 0;; ++k)
        {
            const float t = 0.1f + 0.4f * static_cast<float>(k);
            if (!(t < length - 0.1f))
                break;
            float qx = 0.0f;
            float qy = 0.0f;
            if (!segment.PointAtDistance(t, qx, qy, true))
                continue;
            // Between two pixels of the planes: finite and in range.
            const auto x = static_cast<int>(qx);
            const auto y = static_cast<int>(qy);
            if ((x == lastX && y == lastY) || (ring.Count >= 2 && HoldsBeyondFirst(ring, x, y)))
                continue;
            ring.Insert(i, x, y);
            ++i;
            lastX = x;
            lastY = y;
        }
        if (SamePoint(ring, i, *CheckedIntAt(ring.X, i - 1), *CheckedIntAt(ring.Y, i - 1)))
        {
            ring.Delete(i);
            --i;
        }
    }
}

} // namespace

void TVxImageData::Thin()
{
    ClearMaskFrame(*this);
    std::vector<uint8_t> mask = MaskBlock(*this);
    const auto h = static_cast<size_t>(Height);
    std::vector<size_t> set;
    for (int x = 1; x <= Width - 2; ++x)
        for (int y = 1; y <= Height - 2; ++y)
        {
            const size_t i = static_cast<size_t>(x) * h + static_cast<size_t>(y);
            if (mask[i] != 0)
                set.push_back(i);
        }
    size_t removed = 0;
    do
    {
        removed = ThinPass(mask, set, h, ThinPass1);
        removed += ThinPass(mask, set, h, ThinPass2);
    } while (removed > 0);

    Skeleton.Resize(0, 0);
    for (const size_t i : set)
        if (mask[i] == 1)
            Skeleton.Append(static_cast<int>(i / h), static_cast<int>(i % h));
}

void TVxImageData::FindSkeletonNodes()
{
    Nodes.Resize(0, 0);
    std::vector<uint8_t> marks(static_cast<size_t>(Width) * static_cast<size_t>(Height));
    const auto at = [&](int x, int y) -> uint8_t& {
        return marks[static_cast<size_t>(x) * static_cast<size_t>(Height) + static_cast<size_t>(y)];
    };
    for (int k = 0; k < Skeleton.Count; ++k)
    {
        const int x = *CheckedIntAt(Skeleton.X, k);
        const int y = *CheckedIntAt(Skeleton.Y, k);
        if (InBounds(x, y))
            at(x, y) = 1;
    }
    for (int k = 0; k < Skeleton.Count; ++k)
    {
        const int x = *CheckedIntAt(Skeleton.X, k);
        const int y = *CheckedIntAt(Skeleton.Y, k);
        int count = 0;
        for (int cx = x - 1; cx <= x + 1; ++cx)
            for (int cy = y - 1; cy <= y + 1; ++cy)
                if (InBounds(cx, cy))
                    count += at(cx, cy);
        // One neighbour: an end; five or more: a branch.
        if (count == 2 || count >= 6)
            Nodes.Append(x, y);
    }
}

void TVxImageData::SmoothMask()
{
    // Bridges first (only the two opposite neighbours set), then spurs (exactly one neighbour);
    // the spur pass sees the result of the bridge pass.
    ClearBySideCode(*this, [](int code) { return code == 5 || code == 10; });
    ClearBySideCode(*this,
                    [](int code) { return code == 1 || code == 2 || code == 4 || code == 8; });
    FindContour();
}

void TVxImageData::ShrinkWrapContour()
{
    TVisitedPlane visited(Width, Height);
    TContourPoints ring;
    AppendFrameRing(ring, Width, Height);
    for (int i = 0; i < ring.Count; ++i)
        visited.Mark(ring.X.Items[static_cast<size_t>(i)], ring.Y.Items[static_cast<size_t>(i)]);
    bool moved = true;
    while (moved)
    {
        moved = SlideRing(*this, ring, visited);
        DropDetachedPoints(*this, ring);
        FillRingGaps(ring);
    }
    Contour.CopyFrom(ring);
}

void TVxImageData::DistanceMap()
{
    // Chessboard distance to the nearest pixel that is not inside the mask (byte other than 1)
    // or lies outside the planes; a pixel of any other non-zero byte is 1 (it touches itself).
    const int w = Width;
    const int h = Height;
    std::vector<int> d(static_cast<size_t>(w) * static_cast<size_t>(h));
    const auto at = [&](int x, int y) -> int&
    { return d[static_cast<size_t>(x) * static_cast<size_t>(h) + static_cast<size_t>(y)]; };
    // Outside the planes is background.
    const auto near = [&](int x, int y)
    { return x < 0 || y < 0 || x >= w || y >= h ? 0 : at(x, y); };
    const int unreached = std::max(w, h) + 1;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            at(x, y) = Mask[x][y] == 1 ? unreached : 0;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (Mask[x][y] == 1)
                at(x, y) = std::min({at(x, y), near(x - 1, y - 1) + 1, near(x - 1, y) + 1,
                                     near(x - 1, y + 1) + 1, near(x, y - 1) + 1});
    for (int x = w - 1; x >= 0; --x)
        for (int y = h - 1; y >= 0; --y)
            if (Mask[x][y] == 1)
                at(x, y) = std::min({at(x, y), near(x + 1, y + 1) + 1, near(x + 1, y) + 1,
                                     near(x + 1, y - 1) + 1, near(x, y + 1) + 1});
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
        {
            const uint8_t m = Mask[x][y];
            Values[x][y] = m == 0 ? 0 : m == 1 ? static_cast<uint8_t>(std::min(at(x, y), 255)) : 1;
        }
}
