// Digitally convex regions stay whole: a region is digitally convex when every lattice point of
// the convex hull of its pixel centres is one of its pixels. Such a region has no neck at any
// scale the lattice can show, so it is one object. Where a grain's outline steps up on one side in
// the same column as it steps down on the other, that column is a pixel short and its distances
// dip as at a neck, but the hull holds no point the grain lacks; touching objects leave a notch
// at their neck. The same holds for two pieces the separation made: when they and the line
// between them form a convex region, the line crossed one object; so did it when they come
// close to the ellipse of their moments, as a grain cut across does and touching objects don't.
// Algorithm: the hull's side towards lower rows is the convex minorant of the columns' first
// pixels, the other side the concave majorant of their last ones, and every lattice point between
// the two sides must be set. Pieces are tried pair by pair in the pair's box, greedily; a pair is
// tried again when one of its pieces grew in the pass before, until none joins; then a piece
// between exactly two others may join both, and the pairs are tried again.
// With the grey values, one pixel of the pair's hull may lie just below the threshold when the
// line between them is as bright as the dimmer piece (TNearLevel): a pixel of noise left a dent.
// Cost: linear in the box of the region tested; for pieces, one test per pair of neighbours and
// per join, and for a pair that is not convex a pass over its box and its ellipse's; with grey
// values also a selection over the component's inner values, a smoothing of its pixels, and a pass
// over the pair's box for a pair that a pixel below the level keeps apart.
#include "analysis/ObjectSeparation.h"
#include "analysis/VxImageData.h"
#include "imaging/QListROIL.h"
#include "imaging/QROIL.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace
{

// The share of a component's contrast below the level within which a pixel off its mask may be
// noise: the noise of a picture is a few hundredths of the contrast between its objects and
// their background, and a notch between two objects lies deeper.
constexpr double NearLevelShare = 0.08;

// The share of a region's pixels that the ellipse of its moments may leave out or add when the
// region is one grain: a grain's pixels miss that ellipse by a few hundredths at every size and
// elongation, while two discs touching at a neck miss it by a sixth or more, at the notches of
// their neck and at both ends.
constexpr double MostEllipseMisfit = 0.09;

// The values of the component's pixels whose eight neighbours are its pixels too, or of all its
// pixels when none is: the outline's pixels are partly background.
std::vector<uint8_t> InnerValues(const TThresholdedValues& values, const TQROIL& component)
{
    const auto valueAt = [&](int x, int y)
    { return (*values.Values)[component.X0 + x][component.Y0 + y]; };
    const auto innerAt = [&](int x, int y)
    {
        for (int nx = x - 1; nx <= x + 1; ++nx)
            if (component.Mask[nx][y - 1] != 1 || component.Mask[nx][y] != 1 ||
                component.Mask[nx][y + 1] != 1)
                return false;
        return true;
    };
    std::vector<uint8_t> found;
    for (int x = 1; x + 1 < component.Width; ++x)
        for (int y = 1; y + 1 < component.Height; ++y)
            if (innerAt(x, y))
                found.push_back(valueAt(x, y));
    if (!found.empty())
        return found;
    for (int x = 0; x < component.Width; ++x)
        for (int y = 0; y < component.Height; ++y)
            if (component.Mask[x][y] == 1)
                found.push_back(valueAt(x, y));
    return found;
}

struct TColumnEnd
{
    int64_t X = 0;
    int64_t Y = 0;
};

// z-component of (b - a) x (c - a).
int64_t Cross(const TColumnEnd& a, const TColumnEnd& b, const TColumnEnd& c)
{
    return (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
}

// The corners of the hull side below the ends (sign 1: the convex minorant) or above them
// (sign -1: the concave majorant), by column.
std::vector<TColumnEnd> HullSide(const std::vector<TColumnEnd>& ends, int64_t sign)
{
    std::vector<TColumnEnd> corners;
    for (const TColumnEnd& end : ends)
    {
        while (corners.size() >= 2 &&
               sign * Cross(corners[corners.size() - 2], corners.back(), end) <= 0)
            corners.pop_back();
        corners.push_back(end);
    }
    return corners;
}

// One side of a hull, walked column by column from left to right.
class THullSideWalk
{
public:
    // sign as for HullSide; ends not empty.
    THullSideWalk(const std::vector<TColumnEnd>& ends, int64_t sign)
        : corners_(HullSide(ends, sign)), sign_(sign)
    {
    }

    // The innermost lattice row on or inside the side at column x, which never decreases from
    // one call to the next.
    int64_t InnerRow(int64_t x)
    {
        if (corners_.size() < 2)
            return corners_.front().Y; // a single column: its ends are the corners
        while (edge_ + 2 < corners_.size() && corners_[edge_ + 1].X < x)
            ++edge_;
        const TColumnEnd& a = corners_[edge_];
        const TColumnEnd& b = corners_[edge_ + 1];
        const int64_t dx = b.X - a.X;
        // The side's row at x, times dx and turned inward by the sign, rounded up.
        const int64_t side = sign_ * (a.Y * dx + (b.Y - a.Y) * (x - a.X));
        const int64_t inner = side >= 0 ? (side + dx - 1) / dx : -((-side) / dx);
        return sign_ * inner;
    }

private:
    std::vector<TColumnEnd> corners_;
    int64_t sign_ = 1;
    size_t edge_ = 0;
};

// A box of pixels, its sides included.
struct TBox
{
    int Left = 0;
    int Top = 0;
    int Right = -1;
    int Bottom = -1;

    TBox Joined(const TBox& other) const
    {
        return {std::min(Left, other.Left), std::min(Top, other.Top), std::max(Right, other.Right),
                std::max(Bottom, other.Bottom)};
    }
};

// Whether every lattice point of the hull of the pixels of the box that inside(x, y) holds for is
// such a pixel or one that either(x, y) lets count as one; false without such pixels.
template <class Inside, class Either>
bool ConvexInBox(const TBox& box, Inside inside, Either either)
{
    std::vector<TColumnEnd> firsts;
    std::vector<TColumnEnd> lasts;
    for (int x = box.Left; x <= box.Right; ++x)
    {
        int first = box.Top;
        while (first <= box.Bottom && !inside(x, first))
            ++first;
        if (first > box.Bottom)
            continue;
        int last = box.Bottom;
        while (!inside(x, last))
            --last;
        firsts.push_back({x, first});
        lasts.push_back({x, last});
    }
    if (firsts.empty())
        return false; // no pixel, no object
    THullSideWalk top(firsts, 1);
    THullSideWalk bottom(lasts, -1);
    for (int64_t x = firsts.front().X; x <= firsts.back().X; ++x)
        for (int64_t y = top.InnerRow(x), end = bottom.InnerRow(x); y <= end; ++y)
            if (!inside(static_cast<int>(x), static_cast<int>(y)) &&
                !either(static_cast<int>(x), static_cast<int>(y)))
                return false;
    return true;
}

// How many pixels the ellipse of the moments of the pixels of the box that inside(x, y) holds
// for leaves out or adds, as a share of them; 1 for fewer than three. That ellipse has the
// pixels' centroid and second moments, each pixel counted as a unit square.
template <class Inside> double EllipseMisfit(const TBox& box, Inside inside)
{
    double n = 0.0, sumX = 0.0, sumY = 0.0, sumXX = 0.0, sumYY = 0.0, sumXY = 0.0;
    for (int x = box.Left; x <= box.Right; ++x)
        for (int y = box.Top; y <= box.Bottom; ++y)
            if (inside(x, y))
            {
                n += 1.0;
                sumX += x;
                sumY += y;
                sumXX += static_cast<double>(x) * x;
                sumYY += static_cast<double>(y) * y;
                sumXY += static_cast<double>(x) * y;
            }
    if (n < 3.0)
        return 1.0;
    const double meanX = sumX / n;
    const double meanY = sumY / n;
    constexpr double squareSpread = 1.0 / 12.0;
    const double xx = sumXX / n - meanX * meanX + squareSpread;
    const double yy = sumYY / n - meanY * meanY + squareSpread;
    const double xy = sumXY / n - meanX * meanY;
    const double det = xx * yy - xy * xy;
    // A uniform ellipse holds the points within 2 of its centre in the metric of its moments.
    const auto inEllipse = [&](int x, int y)
    {
        const double dx = x - meanX;
        const double dy = y - meanY;
        return yy * dx * dx - 2.0 * xy * dx * dy + xx * dy * dy <= 4.0 * det;
    };
    const int reachX = static_cast<int>(std::ceil(2.0 * std::sqrt(xx)));
    const int reachY = static_cast<int>(std::ceil(2.0 * std::sqrt(yy)));
    const int left = static_cast<int>(std::floor(meanX)) - reachX;
    const int top = static_cast<int>(std::floor(meanY)) - reachY;
    const TBox around = box.Joined({left, top, left + 2 * reachX + 1, top + 2 * reachY + 1});
    const auto inBox = [&](int x, int y)
    { return x >= box.Left && x <= box.Right && y >= box.Top && y <= box.Bottom; };
    double misfit = 0.0;
    for (int x = around.Left; x <= around.Right; ++x)
        for (int y = around.Top; y <= around.Bottom; ++y)
            if (inEllipse(x, y) != (inBox(x, y) && inside(x, y)))
                misfit += 1.0;
    return misfit / n;
}

// The pieces near a pixel (within two pixels at most), each once.
struct TNextPieces
{
    std::array<int32_t, 24> Pieces{};
    size_t Count = 0;

    const int32_t* begin() const { return Pieces.data(); }
    const int32_t* end() const { return Pieces.data() + Count; }
    bool Empty() const { return Count == 0; }
    void Add(int32_t piece)
    {
        if (std::find(begin(), end(), piece) == end())
            Pieces[Count++] = piece;
    }
};

// The pieces of one component on a map of its box: 0 for its pixels in no piece (the lines), the
// piece's number from 1 for its own, -1 off the component.
class TPieceMap
{
public:
    TPieceMap(const TQROIL& component, const TQListROIL& pieces)
        : x0_(component.X0), y0_(component.Y0), width_(component.Width), height_(component.Height),
          owner_(static_cast<size_t>(width_) * static_cast<size_t>(height_), -1)
    {
        for (int x = 0; x < width_; ++x)
            for (int y = 0; y < height_; ++y)
                if (component.Mask[x][y] == 1)
                    At(x, y) = 0;
        boxes_.emplace_back();
        for (size_t k = 0; k < pieces.Items.size(); ++k)
        {
            const TQROIL& piece = *pieces.Items[k];
            const int dx = piece.X0 - component.X0;
            const int dy = piece.Y0 - component.Y0;
            // With the lines round it, which lie a pixel off.
            boxes_.push_back({dx - 1, dy - 1, dx + piece.Width, dy + piece.Height});
            for (int x = 0; x < piece.Width; ++x)
                for (int y = 0; y < piece.Height; ++y)
                    if (piece.Mask[x][y] == 1 && Holds(x + dx, y + dy))
                        At(x + dx, y + dy) = static_cast<int32_t>(k + 1);
        }
    }

    // The picture's coordinates of the map's (0, 0).
    int X0() const { return x0_; }
    int Y0() const { return y0_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Holds(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    int32_t Owner(int x, int y) const { return Holds(x, y) ? owner_[Index(x, y)] : -1; }
    // The box of a piece and the lines round it.
    const TBox& BoxOf(int32_t piece) const { return boxes_[static_cast<size_t>(piece)]; }

    // The pieces within reach pixels of (x, y) along rows and columns (at most 2).
    TNextPieces PiecesWithin(int x, int y, int reach) const
    {
        TNextPieces found;
        for (int nx = x - reach; nx <= x + reach; ++nx)
            for (int ny = y - reach; ny <= y + reach; ++ny)
                if (Owner(nx, ny) > 0)
                    found.Add(Owner(nx, ny));
        return found;
    }
    TNextPieces Neighbours(int x, int y) const { return PiecesWithin(x, y, 1); }

private:
    size_t Index(int x, int y) const
    {
        return static_cast<size_t>(x) * static_cast<size_t>(height_) + static_cast<size_t>(y);
    }
    int32_t& At(int x, int y) { return owner_[Index(x, y)]; }

    int x0_ = 0;
    int y0_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::vector<int32_t> owner_;
    std::vector<TBox> boxes_;
};

// Joins pieces whose union with the lines between them is convex, greedily pair by pair.
class TConvexJoins
{
public:
    TConvexJoins(const TPieceMap& map, size_t pieces, const TNearLevel& near)
        : map_(map), near_(near), group_(pieces + 1)
    {
        std::iota(group_.begin(), group_.end(), 0);
        for (size_t k = 0; k <= pieces; ++k)
            boxes_.push_back(map.BoxOf(static_cast<int32_t>(k)));
    }

    // Pairs are tried again only when one of their groups grew in the pass before; when none
    // joins, a group between two others may join both.
    void Run()
    {
        const std::set<std::pair<int32_t, int32_t>> pairs = NeighbourPairs();
        std::vector<bool> grew(group_.size(), true);
        bool joined = true;
        while (joined)
        {
            joined = false;
            std::vector<bool> growing(group_.size(), false);
            for (const auto& [a, b] : pairs)
            {
                const int32_t kept = Group(a);
                const int32_t ended = Group(b);
                if (kept == ended ||
                    !(grew[static_cast<size_t>(kept)] || grew[static_cast<size_t>(ended)]) ||
                    !JoinsAsOne(kept, ended))
                    continue;
                Merge(ended, kept);
                growing[static_cast<size_t>(kept)] = true;
                joined = true;
            }
            grew = std::move(growing);
            if (!joined)
                joined = JoinMiddle(pairs, grew);
        }
    }

    // The box of a group's pieces and the lines round them.
    const TBox& BoxOf(int32_t group) const { return boxes_[static_cast<size_t>(group)]; }

    int32_t Group(int32_t piece) const
    {
        while (group_[static_cast<size_t>(piece)] != piece)
            piece = group_[static_cast<size_t>(piece)];
        return piece;
    }

    // The group a line pixel joins: the one group all pieces next to it belong to, else 0.
    int32_t LineGroup(int x, int y) const
    {
        int32_t only = 0;
        for (const int32_t piece : map_.Neighbours(x, y))
        {
            if (only != 0 && Group(piece) != only)
                return 0;
            only = Group(piece);
        }
        return only;
    }

private:
    // Pieces are neighbours across a line pixel: within two pixels of it, as the fast routine's
    // widened lines are up to two pixels wide.
    std::set<std::pair<int32_t, int32_t>> NeighbourPairs() const
    {
        std::set<std::pair<int32_t, int32_t>> pairs;
        for (int x = 0; x < map_.Width(); ++x)
            for (int y = 0; y < map_.Height(); ++y)
            {
                if (map_.Owner(x, y) != 0)
                    continue;
                const TNextPieces near = map_.PiecesWithin(x, y, 2);
                for (const int32_t a : near)
                    for (const int32_t b : near)
                        if (a < b)
                            pairs.insert({a, b});
            }
        return pairs;
    }

    // Whether (x, y) holds a pixel of a piece member(piece) holds for, or a line pixel that only
    // such pieces touch.
    template <class Member> auto Inside(Member member) const
    {
        return [this, member](int x, int y)
        {
            const int32_t own = map_.Owner(x, y);
            if (own != 0)
                return own > 0 && member(own);
            const TNextPieces next = map_.Neighbours(x, y);
            return !next.Empty() && std::all_of(next.begin(), next.end(), member);
        };
    }

    // Group ended becomes part of group kept, whose box takes in its own.
    void Merge(int32_t ended, int32_t kept)
    {
        boxes_[static_cast<size_t>(kept)] =
            boxes_[static_cast<size_t>(kept)].Joined(boxes_[static_cast<size_t>(ended)]);
        group_[static_cast<size_t>(ended)] = kept;
    }

    // The groups next to each group across the lines.
    std::vector<std::set<int32_t>>
    NextGroups(const std::set<std::pair<int32_t, int32_t>>& pairs) const
    {
        std::vector<std::set<int32_t>> next(group_.size());
        for (const auto& [a, b] : pairs)
            if (Group(a) != Group(b))
            {
                next[static_cast<size_t>(Group(a))].insert(Group(b));
                next[static_cast<size_t>(Group(b))].insert(Group(a));
            }
        return next;
    }

    // Joins the first group that lies between exactly two others with both when the three make
    // an ellipse: a grain cut twice, whose pieces make no ellipse two by two. Only the joined
    // group has grown then.
    bool JoinMiddle(const std::set<std::pair<int32_t, int32_t>>& pairs, std::vector<bool>& grew)
    {
        const std::vector<std::set<int32_t>> next = NextGroups(pairs);
        for (size_t middle = 1; middle < group_.size(); ++middle)
        {
            const auto g = static_cast<int32_t>(middle);
            if (Group(g) != g || next[middle].size() != 2)
                continue;
            const int32_t a = *next[middle].begin();
            const int32_t b = *next[middle].rbegin();
            const auto inThree = [&](int32_t piece)
            { return Group(piece) == g || Group(piece) == a || Group(piece) == b; };
            const TBox box = boxes_[middle]
                                 .Joined(boxes_[static_cast<size_t>(a)])
                                 .Joined(boxes_[static_cast<size_t>(b)]);
            if (EllipseMisfit(box, Inside(inThree)) > MostEllipseMisfit)
                continue;
            Merge(a, g);
            Merge(b, g);
            grew.assign(group_.size(), false);
            grew[middle] = true;
            return true;
        }
        return false;
    }

    // Whether groups a and b with the lines only they touch form a convex region, or one close
    // to the ellipse of its moments: a grain cut across is that ellipse whatever its length,
    // while touching objects are not, however their neck was filled in. A line pixel
    // that one of them shares with a third piece lies between the pair and that piece, where the
    // boundary between them runs through the line: it counts either way. So does the first pixel
    // off the component just below the threshold, when the line between them is not darker.
    bool JoinsAsOne(int32_t a, int32_t b) const
    {
        const auto inPair = [&](int32_t piece) { return Group(piece) == a || Group(piece) == b; };
        const auto inside = Inside(inPair);
        const TBox box = boxes_[static_cast<size_t>(a)].Joined(boxes_[static_cast<size_t>(b)]);
        bool nearTaken = false;
        std::optional<bool> darker;
        const auto either = [&](int x, int y)
        {
            if (map_.Owner(x, y) < 0)
            {
                if (nearTaken || !near_.JustBelow(map_.X0() + x, map_.Y0() + y))
                    return false;
                nearTaken = true;
                if (!darker)
                    darker = LineDarker(a, b, box);
                return !*darker;
            }
            if (map_.Owner(x, y) != 0)
                return false;
            const TNextPieces next = map_.Neighbours(x, y);
            return std::any_of(next.begin(), next.end(), inPair);
        };
        return ConvexInBox(box, inside, either) || EllipseMisfit(box, inside) <= MostEllipseMisfit;
    }

    bool Touches(const TNextPieces& next, int32_t group) const
    {
        return std::any_of(next.begin(), next.end(),
                           [&](int32_t piece) { return Group(piece) == group; });
    }

    // Whether the brightest (smoothed) pixel of the line between groups a and b in the box is
    // darker than the dimmer group's brightest, or there is no such pixel: the blur darkens a
    // neck between two objects, while a line across one object runs as bright as the object.
    bool LineDarker(int32_t a, int32_t b, const TBox& box) const
    {
        double line = -1.0;
        for (int x = std::max(box.Left, 0); x <= std::min(box.Right, map_.Width() - 1); ++x)
            for (int y = std::max(box.Top, 0); y <= std::min(box.Bottom, map_.Height() - 1); ++y)
                if (map_.Owner(x, y) == 0)
                {
                    const TNextPieces next = map_.Neighbours(x, y);
                    if (Touches(next, a) && Touches(next, b))
                        line = std::max(line, near_.Smoothed(map_.X0() + x, map_.Y0() + y));
                }
        return line < 0.0 || line < std::min(GroupPeak(a), GroupPeak(b));
    }

    // The brightest smoothed value of the group's pieces; the pieces' values are found the first
    // time, as few pairs ask.
    double GroupPeak(int32_t group) const
    {
        if (peaks_.empty())
        {
            peaks_.assign(group_.size(), 0.0);
            for (int x = 0; x < map_.Width(); ++x)
                for (int y = 0; y < map_.Height(); ++y)
                    if (map_.Owner(x, y) > 0)
                    {
                        double& peak = peaks_[static_cast<size_t>(map_.Owner(x, y))];
                        peak = std::max(peak, near_.Smoothed(map_.X0() + x, map_.Y0() + y));
                    }
        }
        double peak = 0.0;
        for (size_t piece = 1; piece < group_.size(); ++piece)
            if (Group(static_cast<int32_t>(piece)) == group)
                peak = std::max(peak, peaks_[piece]);
        return peak;
    }

    const TPieceMap& map_;
    const TNearLevel& near_;
    std::vector<int32_t> group_;
    // By piece, once a pair asks: the brightest smoothed value of its pixels.
    mutable std::vector<double> peaks_;
    // By group: the box of its pieces and the lines round them.
    std::vector<TBox> boxes_;
};

// The group that takes each pixel of the component's box (by column): a piece's pixels go to
// its group, a line pixel to a joined group that alone touches it, unless a line pixel beside it
// goes to another one: the line between two joined groups keeps them apart. 0 for the others.
std::vector<int32_t> PixelGroups(const TPieceMap& map, const TConvexJoins& joins,
                                 const std::vector<bool>& joined)
{
    const size_t height = static_cast<size_t>(map.Height());
    std::vector<int32_t> groups(static_cast<size_t>(map.Width()) * height, 0);
    const auto at = [&](int x, int y) -> int32_t&
    { return groups[static_cast<size_t>(x) * height + static_cast<size_t>(y)]; };
    for (int x = 0; x < map.Width(); ++x)
        for (int y = 0; y < map.Height(); ++y)
        {
            const int32_t own = map.Owner(x, y);
            const int32_t line = own == 0 ? joins.LineGroup(x, y) : 0;
            at(x, y) = own > 0 ? joins.Group(own) : joined[static_cast<size_t>(line)] ? line : 0;
        }
    std::vector<int32_t> settled = groups;
    for (int x = 0; x < map.Width(); ++x)
        for (int y = 0; y < map.Height(); ++y)
            if (map.Owner(x, y) == 0 && at(x, y) != 0)
                for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, map.Width() - 1); ++nx)
                    for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, map.Height() - 1); ++ny)
                        if (at(nx, ny) != 0 && at(nx, ny) != at(x, y))
                            settled[static_cast<size_t>(x) * height + static_cast<size_t>(y)] = 0;
    return settled;
}

// The pixels of a group, as a region at its own box.
TQROIL* GroupRegion(const TQROIL& component, const TPieceMap& map, const TConvexJoins& joins,
                    const std::vector<int32_t>& groups, int32_t group)
{
    const size_t height = static_cast<size_t>(map.Height());
    const auto in = [&](int x, int y)
    { return groups[static_cast<size_t>(x) * height + static_cast<size_t>(y)] == group; };
    const TBox& reach = joins.BoxOf(group);
    TBox box{map.Width(), map.Height(), -1, -1};
    for (int x = std::max(reach.Left, 0); x <= std::min(reach.Right, map.Width() - 1); ++x)
        for (int y = std::max(reach.Top, 0); y <= std::min(reach.Bottom, map.Height() - 1); ++y)
            if (in(x, y))
                box = box.Joined({x, y, x, y});
    auto* region = new TQROIL(box.Right - box.Left + 1, box.Bottom - box.Top + 1);
    region->X0 = component.X0 + box.Left;
    region->Y0 = component.Y0 + box.Top;
    for (int x = box.Left; x <= box.Right; ++x)
        for (int y = box.Top; y <= box.Bottom; ++y)
            region->Mask[x - box.Left][y - box.Top] = in(x, y) ? 1 : 0;
    return region;
}

} // namespace

TNearLevel::TNearLevel(const TThresholdedValues& values, const TQROIL& component)
    : values_(&values), component_(&component)
{
}

int TNearLevel::Lowest() const
{
    if (lowest_)
        return *lowest_;
    lowest_ = values_->Level + 1;
    std::vector<uint8_t> inner = InnerValues(*values_, *component_);
    if (inner.empty())
        return *lowest_;
    const auto middle = inner.begin() + static_cast<std::ptrdiff_t>(inner.size() / 2);
    std::nth_element(inner.begin(), middle, inner.end());
    const double contrast = static_cast<double>(*middle) - values_->Level;
    *lowest_ -= static_cast<int>(NearLevelShare * std::max(contrast, 0.0));
    return *lowest_;
}

int TNearLevel::ValueAt(int x, int y) const
{
    x = std::clamp(x, 0, values_->Width - 1);
    y = std::clamp(y, 0, values_->Height - 1);
    return (*values_->Values)[x][y];
}

double TNearLevel::Smoothed(int x, int y) const
{
    if (!values_)
        return 0.0;
    int sum = 0;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            sum += (2 - std::abs(dx)) * (2 - std::abs(dy)) * ValueAt(x + dx, y + dy);
    return sum / 16.0;
}

bool TNearLevel::JustBelow(int x, int y) const
{
    if (!values_ || x < 0 || y < 0 || x >= values_->Width || y >= values_->Height)
        return false;
    const int value = (*values_->Values)[x][y];
    return value <= values_->Level && value >= Lowest();
}

bool IsEllipse(const TQROIL& region)
{
    // The misfit asks only inside the box.
    const auto inside = [&](int x, int y) { return region.Mask[x][y] == 1; };
    return EllipseMisfit({0, 0, region.Width - 1, region.Height - 1}, inside) <= MostEllipseMisfit;
}

bool IsDigitallyConvex(const TQROIL& region)
{
    return ConvexInBox(
        {0, 0, region.Width - 1, region.Height - 1},
        [&](int x, int y) { return region.Mask[x][y] == 1; }, [](int, int) { return false; });
}

void JoinConvexPieces(const TQROIL& component, TQListROIL& pieces, const TNearLevel& near)
{
    if (pieces.Items.size() < 2)
        return;
    const TPieceMap map(component, pieces);
    TConvexJoins joins(map, pieces.Items.size(), near);
    joins.Run();
    const size_t count = pieces.Items.size();
    std::vector<size_t> members(count + 1, 0);
    for (size_t k = 1; k <= count; ++k)
        ++members[static_cast<size_t>(joins.Group(static_cast<int32_t>(k)))];
    std::vector<bool> joined(count + 1, false);
    for (size_t g = 1; g <= count; ++g)
        joined[g] = members[g] > 1;
    const std::vector<int32_t> groups = PixelGroups(map, joins, joined);
    std::vector<TQROIL*> kept;
    std::vector<bool> placed(count + 1, false);
    for (size_t k = 0; k < count; ++k)
    {
        const auto group = static_cast<size_t>(joins.Group(static_cast<int32_t>(k + 1)));
        if (!joined[group])
        {
            kept.push_back(pieces.Items[k]);
            continue;
        }
        if (!placed[group])
            kept.push_back(GroupRegion(component, map, joins, groups, static_cast<int32_t>(group)));
        placed[group] = true;
        delete pieces.Items[k];
    }
    pieces.Items = std::move(kept);
}
