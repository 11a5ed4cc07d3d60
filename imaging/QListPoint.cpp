// Point lists: accessors, extremes, the principal-axis fit, masks and bitmaps, the neighbour and
// chain filters, the text format and the cyclic reorder.
// Filters work on masks of (largest x + 1) x (largest y + 1); points with a negative coordinate
// are not in those masks. Cost: O(points + mask pixels).

#include "imaging/QListPoint.h"

#include "imaging/QBitmapFiles.h"
#include "imaging/QROIL.h"
#include "platform/core/Classes.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileIO.h"
#include "platform/core/SysUtils.h"
#include "platform/graphics/Graphics.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace
{
// The side of a mask that holds coordinates 0 .. largest.
int SideFor(int largest)
{
    // -1 gives 0 and 7 gives 8; at INT_MAX the addition would overflow, so the side stays there.
    return largest < 0 ? 0 : (largest < INT_MAX ? largest + 1 : INT_MAX);
}

// Pixels outside the mask count as unset, so the chain steps can look two pixels past the border
// without tests of their own.
bool IsSet(const TQROIL& mask, int x, int y)
{
    return x >= 0 && y >= 0 && x < mask.Width && y < mask.Height && mask.Mask[x][y] != 0;
}

// Points outside, including those with a negative coordinate, are dropped silently.
void SetIfInside(TQROIL& mask, int x, int y)
{
    if (x >= 0 && y >= 0 && x < mask.Width && y < mask.Height)
        mask.Mask[x][y] = 1;
}

// Calls visit(x, y) for every pixel, column by column.
template <class Visit> void ForEachPixel(const TQROIL& mask, Visit visit)
{
    for (int x = 0; x < mask.Width; ++x)
        for (int y = 0; y < mask.Height; ++y)
            visit(x, y);
}

// Leaving out the border lets the visitor read x - 1, x + 1, y - 1 and y + 1 unchecked. A side
// below 3 gives no visits.
template <class Visit> void ForEachInteriorPixel(const TQROIL& mask, Visit visit)
{
    for (int x = 1; x < mask.Width - 1; ++x)
        for (int y = 1; y < mask.Height - 1; ++y)
            visit(x, y);
}

// Chain steps; every step updates R in place, so pixels set earlier in a step count for the
// pixels examined after them.

void MarkStraightMiddles(const TQROIL& s, TQROIL& r)
{
    // Keeps the middle of three set pixels in a row or column: (3, 5), (4, 5) and (5, 5) mark (4,
    // 5) but neither end. Only s is read, so the visiting order does not change the outcome.
    ForEachPixel(s,
                 [&](int x, int y)
                 {
                     if (!s.Mask[x][y])
                         return;
                     for (int dy = -2; dy <= 2; ++dy)
                         for (int dx = -2; dx <= 2; ++dx)
                         {
                             // The offset is 2 or -2 on one axis and 0 on the other, so halving it
                             // lands exactly on the pixel between.
                             const bool straight =
                                 (std::abs(dx) == 2 && dy == 0) || (dx == 0 && std::abs(dy) == 2);
                             if (straight && IsSet(s, x + dx, y + dy) &&
                                 IsSet(s, x + dx / 2, y + dy / 2))
                                 SetIfInside(r, x + dx / 2, y + dy / 2);
                         }
                 });
}

void MarkKnightBridges(const TQROIL& s, TQROIL& r)
{
    // Links two set pixels a knight's move apart through one source pixel between them. The
    // visiting order matters here, as a bridge set for one pair is seen by the pairs after it.
    ForEachPixel(s,
                 [&](int x, int y)
                 {
                     if (!s.Mask[x][y])
                         return;
                     for (int dy = -2; dy <= 2; ++dy)
                         for (int dx = -2; dx <= 2; ++dx)
                         {
                             const bool knight = std::abs(dx) + std::abs(dy) == 3 &&
                                                 std::max(std::abs(dx), std::abs(dy)) == 2;
                             if (!knight || !IsSet(s, x + dx, y + dy))
                                 continue;
                             // Integer division turns 1 and -1 into 0, which yields the two pixels
                             // between the pair. From (0, 0) to (2, 1) the candidates are (1, 1)
                             // and then (1, 0); seen from (2, 1) they swap places, so the pixel
                             // visited first decides the preference.
                             const int c1x = std::abs(dx) == 2 ? x + dx / 2 : x + dx;
                             const int c1y = std::abs(dx) == 2 ? y + dy : y + dy / 2;
                             const int c2x = x + dx / 2;
                             const int c2y = y + dy / 2;
                             // One kept candidate already joins the pair; a second would thicken
                             // the chain.
                             if (IsSet(r, c1x, c1y) || IsSet(r, c2x, c2y))
                                 continue;
                             // Only pixels of s are taken, so a gap in the source is never filled.
                             // A hit in s also proves the index valid for r, which has the same
                             // size.
                             if (IsSet(s, c1x, c1y))
                                 r.Mask[c1x][c1y] = 1;
                             else if (IsSet(s, c2x, c2y))
                                 r.Mask[c2x][c2y] = 1;
                         }
                 });
}

void MarkDiagonalMiddles(const TQROIL& s, TQROIL& r)
{
    ForEachInteriorPixel(s,
                         [&](int x, int y)
                         {
                             if (!s.Mask[x][y] || r.Mask[x][y])
                                 return;
                             // Looks at the source, not at r: the pixel must have no neighbour
                             // beside, above or below it. With (1, 1), (2, 2) and (3, 3) set and
                             // nothing else around, (2, 2) is kept.
                             const bool isolated = !s.Mask[x - 1][y] && !s.Mask[x + 1][y] &&
                                                   !s.Mask[x][y - 1] && !s.Mask[x][y + 1];
                             const bool diagonal = (s.Mask[x - 1][y - 1] && s.Mask[x + 1][y + 1]) ||
                                                   (s.Mask[x + 1][y - 1] && s.Mask[x - 1][y + 1]);
                             if (isolated && diagonal)
                                 r.Mask[x][y] = 1;
                         });
}

void MarkDiagonalLinks(const TQROIL& s, TQROIL& r)
{
    // Adds a source pixel that joins two kept pixels at opposite corners. Unlike the step before,
    // it judges by what r holds so far, so pixels added earlier in this pass can trigger or
    // prevent later ones.
    ForEachInteriorPixel(s,
                         [&](int x, int y)
                         {
                             if (!s.Mask[x][y] || r.Mask[x][y])
                                 return;
                             // Refers to r's own mask, so the assignment at the end of this
                             // visitor changes r.
                             const auto m = r.Mask;
                             // The corners (x - 1, y - 1) and (x + 1, y + 1) need no link when two
                             // kept pixels already lead around the centre, for instance (x, y - 1)
                             // and (x + 1, y).
                             const bool falling =
                                 m[x - 1][y - 1] && m[x + 1][y + 1] &&
                                 !((m[x][y - 1] && m[x + 1][y]) || (m[x][y + 1] && m[x - 1][y]));
                             // The mirrored case, for the other pair of corners.
                             const bool rising =
                                 m[x + 1][y - 1] && m[x - 1][y + 1] &&
                                 !((m[x][y - 1] && m[x - 1][y]) || (m[x][y + 1] && m[x + 1][y]));
                             if (falling || rising)
                                 m[x][y] = 1;
                         });
}

void MarkChainEnds(const TQROIL& s, TQROIL& r)
{
    // Gives chains back the end pixels that the earlier steps leave out, wherever r reports
    // exactly one neighbour. r grows during the pass, so an added pixel counts for those visited
    // later.
    ForEachPixel(s,
                 [&](int x, int y)
                 {
                     if (s.Mask[x][y] && !r.Mask[x][y] && r.CountNeighbours(x, y) == 1)
                         r.Mask[x][y] = 1;
                 });
}
} // namespace

// ---- construction, copying, colour --------------------------------------------------------

TQListPoint::TQListPoint(const TQObject* source) : Colour(0)
{
    // A source that is no point list still goes to the base class, but Colour then stays 0.
    TQListTemplate<TQPoint>::Assign(source, false);
    if (const auto* list = dynamic_cast<const TQListPoint*>(source))
        Colour = list->Colour;
}

void TQListPoint::Assign(const TQObject* source, bool keepDisplay)
{
    TQListTemplate<TQPoint>::Assign(source, keepDisplay);
    const auto* list = dynamic_cast<const TQListPoint*>(source);
    // With keepDisplay the list retains its own colour.
    if (list && !keepDisplay)
        Colour = list->Colour;
}

void TQListPoint::SetColour(TColor colour)
{
    for (TQPoint* point : Items)
        point->Colour = colour;
    Colour = colour;
}

TQPoint* TQListPoint::NewPoint(int px, int py, int originX, int originY) const
{
    // The point takes the list's colour at this moment, and the caller owns it until a list
    // accepts it.
    return new TQPoint(px, py, Colour, originX, originY);
}

bool TQListPoint::AddPoint(int px, int py, int originX, int originY)
{
    return Add(NewPoint(px, py, originX, originY));
}

bool TQListPoint::InsertPoint(int index, int px, int py, int originX, int originY)
{
    // Holds the point until Insert has succeeded. Releasing earlier would leak it when Insert
    // raises; not releasing at all would delete a point the list still uses.
    std::unique_ptr<TQPoint> point(NewPoint(px, py, originX, originY));
    Insert(index, point.get()); // raises for an index outside 0 .. count
    point.release();
    return true;
}

void TQListPoint::ReplacePoints(std::vector<TQPoint*> points)
{
    // The list is emptied before the new points go in, so callers pass freshly made points, not
    // current items. RotateOrder, which reuses its items, does not come through here.
    ClearItems();
    for (TQPoint* point : points)
        Add(point);
}

// ---- accessors and measures ---------------------------------------------------------------

template <class Pick> bool TQListPoint::Extremes(int& extremeX, int& extremeY, Pick pick) const
{
    // Callers rely on the outputs staying untouched for an empty list: ToBitmap presets -1, the
    // filters preset 0.
    if (Items.empty())
        return false;
    extremeX = Items.front()->x;
    extremeY = Items.front()->y;
    for (const TQPoint* point : Items)
    {
        extremeX = pick(extremeX, point->x);
        extremeY = pick(extremeY, point->y);
    }
    return true;
}

int TQListPoint::GetX(int i) const
{
    // An index out of range reads as 0, which a caller cannot tell from a real coordinate of 0;
    // the setters ignore such an index.
    return i >= 0 && i < Count() ? Items[size_t(i)]->x : 0;
}

int TQListPoint::GetY(int i) const
{
    return i >= 0 && i < Count() ? Items[size_t(i)]->y : 0;
}

void TQListPoint::SetX(int i, int value)
{
    if (i >= 0 && i < Count())
        Items[size_t(i)]->x = value;
}

void TQListPoint::SetY(int i, int value)
{
    if (i >= 0 && i < Count())
        Items[size_t(i)]->y = value;
}

bool TQListPoint::MaxXY(int& maxX, int& maxY) const
{
    return Extremes(maxX, maxY, [](int a, int b) { return std::max(a, b); });
}

bool TQListPoint::MinXY(int& minX, int& minY) const
{
    return Extremes(minX, minY, [](int a, int b) { return std::min(a, b); });
}

bool TQListPoint::Centroid(double& cx, double& cy) const
{
    // Cleared before the test, so an empty list yields (0, 0) along with false, unlike MaxXY and
    // MinXY. The sums run in doubles and cannot overflow as integers would.
    cx = 0.0;
    cy = 0.0;
    if (Items.empty())
        return false;
    for (const TQPoint* point : Items)
    {
        cx += point->x;
        cy += point->y;
    }
    cx /= static_cast<double>(Items.size());
    cy /= static_cast<double>(Items.size());
    return true;
}

double TQListPoint::PathLength() const
{
    double length = 0.0;
    // Adds the gaps between consecutive points, without a closing step from last to first; fewer
    // than two points give 0.
    for (size_t i = 1; i < Items.size(); ++i)
        length += TQPoint::Distance(Items[i - 1], Items[i]);
    return length;
}

TQLine* TQListPoint::FitPrincipalAxisLine(double& ratio) const
{
    // Set first, so the null result for fewer than two points comes with a ratio of 0.
    ratio = 0.0;
    double mx = 0.0;
    double my = 0.0;
    if (!Centroid(mx, my) || Items.size() < 2)
        return nullptr;
    double sxx = 0.0;
    double syy = 0.0;
    double sxy = 0.0;
    for (const TQPoint* point : Items)
    {
        const double dx = point->x - mx;
        const double dy = point->y - my;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    // The division turns the sums into variances and a covariance. It does not alter the ratio,
    // but the 1e-12 limits below then apply to values independent of the number of points.
    const double n = static_cast<double>(Items.size());
    sxx /= n;
    syy /= n;
    sxy /= n;
    // lambda1 and lambda2 are the eigenvalues of the matrix (sxx, sxy; sxy, syy), the spreads
    // along and across the main axis. For (0, 0) and (2, 2) all three entries are 1, so r is 2,
    // lambda1 is 2 and lambda2 is 0.
    const double r = std::sqrt((sxx - syy) * (sxx - syy) + 4 * sxy * sxy);
    const double lambda1 = (sxx + syy + r) / 2;
    const double lambda2 = (sxx + syy - r) / 2;
    // Points on one line have no spread across it, so 1e99 stands in for the division by zero.
    // Coinciding points give 1e99 as well; an even spread gives 1.
    ratio = std::fabs(lambda2) > 1e-12 ? lambda1 / lambda2 : 1e99;

    // Without covariance the axis with the larger spread is the answer. The eigenvector formula
    // below would yield (0, 0) when syy is the larger, because lambda1 then equals syy.
    double ux = sxx >= syy ? 1.0 : 0.0;
    double uy = sxx >= syy ? 0.0 : 1.0;
    if (std::fabs(sxy) > 1e-12)
    {
        // An eigenvector for lambda1, not yet of length 1. In the example it is (2 - 1, 1) = (1,
        // 1), about (0.707, 0.707) after scaling.
        ux = lambda1 - syy;
        uy = sxy;
    }
    const double length = std::sqrt(ux * ux + uy * uy);
    if (length <= 1e-12)
    {
        ux = 1.0;
        uy = 0.0;
    }
    else
    {
        ux /= length;
        uy /= length;
    }
    // The line starts at the centroid and has length 1; its origin is 0 because the points'
    // origins were not added. The caller owns it.
    return new TQLine(mx, my, mx + ux, my + uy, 0, 0);
}

TQLine* TQListPoint::FitPrincipalAxisLine() const
{
    double ratio = 0.0;
    return FitPrincipalAxisLine(ratio);
}

// ---- masks and bitmaps --------------------------------------------------------------------

void TQListPoint::PaintIntoMask(TQROIL* region, bool clearFirst) const
{
    if (clearFirst)
        region->Fill(0);
    for (const TQPoint* point : Items)
        SetIfInside(*region, point->x, point->y);
}

TBitmap* TQListPoint::ToBitmap()
{
    // For an empty list these stay at -1, and SideFor turns them into a 0 x 0 bitmap; a preset of
    // 0 would give one pixel.
    int maxX = -1;
    int maxY = -1;
    MaxXY(maxX, maxY);
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf32bit);
    // One more than the largest coordinate, so the extreme points are drawn too.
    bitmap->SetSize(SideFor(maxX), SideFor(maxY));
    PaintOn(bitmap.get(), false, 128, 1.0, 1.0);
    return bitmap.release();
}

void TQListPoint::SaveAsBitmap(const String& fileName, int quality)
{
    // Takes over the bitmap from ToBitmap, so it is freed on every way out.
    const std::unique_ptr<TBitmap> bitmap(ToBitmap());
    SaveBitmapByExtension(fileName, bitmap.get(), quality);
}

// ---- filters ------------------------------------------------------------------------------

TQListPoint* TQListPoint::SelectByNeighbourCount(int minNeighbours) const
{
    // An empty list keeps these zeros and gets a 1 x 1 mask, which no point then uses.
    int maxX = 0;
    int maxY = 0;
    MaxXY(maxX, maxY);
    TQROIL work(SideFor(maxX), SideFor(maxY));
    work.Fill(0);
    PaintIntoMask(&work, false);
    auto selected = std::make_unique<TQListPoint>();
    // The comparison is strict: minNeighbours = 2 keeps points with 3 or more. Duplicates share
    // one mask pixel but are tested and kept one by one. New points take this list's origin, not
    // that of the point tested.
    for (const TQPoint* point : Items)
        if (work.CountNeighbours(point->x, point->y) > minNeighbours)
            selected->AddPoint(point->x, point->y, X0, Y0);
    return selected.release();
}

// Thins the list to the pixels that carry chains, always a subset of the painted ones. Duplicates
// merge, points with a negative coordinate disappear, and the rest come back column by column with
// origin 0 and the list's colour.
void TQListPoint::FilterChains()
{
    int maxX = 0;
    int maxY = 0;
    MaxXY(maxX, maxY);
    TQROIL source(SideFor(maxX), SideFor(maxY));
    // Both masks must have the same size, because the steps index one with positions checked
    // against the other.
    TQROIL result(source.Width, source.Height);
    source.Fill(0);
    result.Fill(0);
    PaintIntoMask(&source, false);

    // The order matters: the knight, link and end steps read what the steps before them left in
    // the result.
    MarkStraightMiddles(source, result);
    MarkKnightBridges(source, result);
    if (source.Width >= 3 && source.Height >= 3)
    {
        MarkDiagonalMiddles(source, result);
        MarkDiagonalLinks(source, result);
    }
    // Comes last, since ends can be recognised only once the inner pixels are in place.
    MarkChainEnds(source, result);

    std::vector<TQPoint*> chains;
    ForEachPixel(result,
                 [&](int x, int y)
                 {
                     if (result.Mask[x][y])
                         chains.push_back(NewPoint(x, y, 0, 0));
                 });
    // The old points are given up only now, after the masks no longer need them.
    ReplacePoints(std::move(chains));
}

// ---- text format --------------------------------------------------------------------------

void TQListPoint::SaveToFile(const String& fileName)
{
    // Colour and origins are not written, so a list read back has origin 0 and the colour of the
    // list that loads it.
    std::ostringstream file;
    file << "i\tx\ty\n";
    for (size_t i = 0; i < Items.size(); ++i)
        file << i << '\t' << Items[i]->x << '\t' << Items[i]->y << '\n';
    SaveFileAtomic(fileName, file.str());
}

bool TQListPoint::LoadFromFile(const String& fileName)
{
    if (!FileExists(fileName))
        return false;
    TStringList lines;
    try
    {
        lines.LoadFromFile(fileName);
    }
    catch (const EStreamError&)
    {
        return false;
    }
    // Parsed apart first, so a bad field leaves the list as it was.
    std::vector<std::unique_ptr<TQPoint>> parsed;
    TStringList fields;
    fields.Delimiter = L'\t';
    // Starts at 1 because the first line is taken as the header, whatever it holds.
    for (int i = 1; i < lines.Count(); ++i)
    {
        fields.SetDelimitedText(lines.Strings(i));
        // Lines without exactly three fields, such as blank ones, are skipped, whereas a bad
        // number in a three-field line ends the load with false. The index in the first field is
        // not checked.
        if (fields.Count() != 3)
            continue;
        int px = 0;
        int py = 0;
        if (!TryStrToInt(fields.Strings(1), px) || !TryStrToInt(fields.Strings(2), py))
            return false;
        parsed.emplace_back(NewPoint(px, py, 0, 0));
    }
    // Ownership moves only after every line has been parsed. A file with nothing but a header
    // therefore succeeds and leaves the list empty.
    std::vector<TQPoint*> points;
    for (auto& point : parsed)
        points.push_back(point.release());
    ReplacePoints(std::move(points));
    return true;
}

// ---- order --------------------------------------------------------------------------------

void TQListPoint::RotateOrder(int k)
{
    // Also protects the remainder below from a division by zero.
    const int n = Count();
    if (n == 0)
        return;
    // Brings any k, negative ones too, into 0 .. n - 1. With n = 5, k = -1 gives 4, so the old
    // order 0 1 2 3 4 becomes 4 0 1 2 3; k = 7 gives 2.
    const int first = ((k % n) + n) % n;
    std::vector<TQPoint*> moved(Items.size());
    for (int i = 0; i < n; ++i)
        moved[size_t(i)] = Items[size_t((first + i) % n)];
    // Drops the pointers only: the same points are added again from moved, so ClearItems is not
    // used here.
    Items.clear();
    for (TQPoint* point : moved)
        Add(point);
}
