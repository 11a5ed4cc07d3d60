// TCanvas drawing primitives on a TBitmap, with the old platform's pixel rules.
// Algorithm: every primitive first collects the pixels it covers as row spans of three kinds
// (pen, the gaps of a styled pen, brush fill), clipped to the bitmap; a pixel covered twice keeps
// its strongest kind; then every covered pixel is painted exactly once with the pen mode. So
// pmNot and pmXor are self-inverse for any shape, and wide-pen joints are not painted twice.
// Thin lines: Bresenham, the end pixel left out; wide lines: the pixels whose centre lies within
// width / 2 of the segment (round caps). Rectangle and Ellipse normalise their corners and leave
// out the right and bottom edge. Cost: proportional to the covered pixels.

#include "platform/graphics/Graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace
{
// The numeric order is the priority rule: ForEach keeps the largest value found on a pixel, so a
// pen pixel beats a gap and a gap beats fill. None must stay 0, the lowest value, because it marks
// pixels between spans that are not to be painted.
enum Kind : uint8_t
{
    None = 0,
    Fill = 1,
    Gap = 2,
    PenPixel = 3
};

struct Span
{
    int x0, x1; // [x0, x1)
    Kind kind;
};

// Collects the spans of one primitive and hands out its covered pixels afterwards. Spans may be
// added in any row order and may overlap; overlaps are settled in ForEach, not while adding.
class Coverage
{
public:
    Coverage(int width, int height) : width_(width), height_(height) {}

    // Takes a half-open range, so a reversed or zero-length one adds nothing. The ends are 64-bit
    // so that callers can pass sums such as x2 - 1 + width without overflow; they are narrowed
    // after clipping, when they lie in 0 .. width_.
    void AddSpan(int y, int64_t x0, int64_t x1, Kind kind)
    {
        if (y < 0 || y >= height_)
            return;
        x0 = std::max<int64_t>(x0, 0);
        x1 = std::min<int64_t>(x1, width_);
        // A row enters the map together with a non-empty span. ForEach relies on this: with no
        // spans its lo would stay above hi, and the buffer size hi - lo would be negative.
        if (x0 < x1)
            rows_[y].push_back({static_cast<int>(x0), static_cast<int>(x1), kind});
    }
    void Add(int64_t x, int64_t y, Kind kind)
    {
        // The range test comes before the cast, since a 64-bit y far outside the bitmap could
        // otherwise wrap onto a valid row.
        if (y >= 0 && y < height_)
            AddSpan(static_cast<int>(y), x, x + 1, kind);
    }

    // Calls paint once per covered pixel, rows from top to bottom and pixels from left to right.
    // The spans of a row are merged in a byte buffer that reaches from the leftmost to the
    // rightmost covered pixel.
    template <class Paint> void ForEach(Paint paint) const
    {
        std::vector<uint8_t> row;
        for (const auto& [y, spans] : rows_)
        {
            int lo = width_, hi = 0;
            for (const Span& s : spans)
                lo = std::min(lo, s.x0), hi = std::max(hi, s.x1);
            row.assign(static_cast<size_t>(hi - lo), None);
            for (const Span& s : spans)
                for (int x = s.x0; x < s.x1; ++x)
                    row[size_t(x - lo)] = std::max<uint8_t>(row[size_t(x - lo)], s.kind);
            for (int x = lo; x < hi; ++x)
                if (row[size_t(x - lo)] != None)
                    paint(x, y, static_cast<Kind>(row[size_t(x - lo)]));
        }
    }

private:
    int width_, height_;
    std::map<int, std::vector<Span>> rows_;
};

// Combines the colours bit by bit. Complements also set the bits above the 24 colour bits, so
// those results are masked again. For example pmXor with pen 0x0000FF on 0x00FFFF gives 0x00FF00,
// and a second pass gives 0x00FFFF back. Modes without a case of their own copy the pen.
TColor ApplyMode(TPenMode mode, TColor pen, TColor dst)
{
    constexpr TColor all = 0xFFFFFF;
    pen &= all;
    switch (mode)
    {
    case pmBlack:
        return 0;
    case pmWhite:
        return all;
    case pmNop:
        return dst;
    case pmNot:
        return ~dst & all;
    case pmNotCopy:
        return ~pen & all;
    case pmMergePenNot:
        return (pen | ~dst) & all;
    case pmMaskPenNot:
        return pen & ~dst & all;
    case pmMergeNotPen:
        return (~pen | dst) & all;
    case pmMaskNotPen:
        return ~pen & dst & all;
    case pmMerge:
        return pen | dst;
    case pmNotMerge:
        return ~(pen | dst) & all;
    case pmMask:
        return pen & dst;
    case pmNotMask:
        return ~(pen & dst) & all;
    case pmXor:
        return pen ^ dst;
    case pmNotXor:
        return ~(pen ^ dst) & all;
    default:
        return pen;
    }
}

// On and off lengths of the styled cosmetic pens, as the platform draws them.
std::vector<int> DashPattern(TPenStyle style)
{
    switch (style)
    {
    case psDash:
        return {18, 6};
    case psDot:
        return {3, 3};
    case psDashDot:
        return {9, 6, 3, 6};
    case psDashDotDot:
        return {9, 3, 3, 3, 3, 3};
    default:
        // An empty pattern means a solid line to PatternOn.
        return {};
    }
}

// Even entries of the pattern are on, odd ones off. With {18, 6} the period is 24: step 20 passes
// the first entry with 2 left, which falls in the 6 off pixels, while step 25 wraps to 1 and is
// on. The step must not be negative.
bool PatternOn(const std::vector<int>& pattern, int64_t step)
{
    if (pattern.empty())
        return true;
    int period = 0;
    for (int n : pattern)
        period += n;
    int64_t at = step % period;
    for (size_t i = 0; i < pattern.size(); ++i)
    {
        if (at < pattern[i])
            return i % 2 == 0;
        at -= pattern[i];
    }
    return true;
}

int64_t FloorDiv(int64_t a, int64_t b)
{
    // C++ division rounds towards zero, so a remainder with operands of different sign needs one
    // less: -7 / 2 gives -3, corrected to -4.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Bresenham from a towards b, b left out; only the steps that can fall inside the bitmap run.
void ThinLine(Coverage& c, TPoint a, TPoint b, const std::vector<int>& pattern, bool gaps,
              int width, int height)
{
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
    const int64_t steps = std::max(adx, ady);
    // A line without length has no pixel besides its left-out end, so nothing is drawn.
    if (steps == 0)
        return;
    // The line advances one pixel per step along its longer axis, the major one, so it has no
    // holes; the other coordinate is computed from the step number.
    const bool xMajor = adx >= ady;
    const int64_t major0 = xMajor ? a.x : a.y, majorSign = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int64_t limit = xMajor ? width : height;
    // Steps whose major coordinate lies in [0, limit).
    int64_t first = 0, last = steps; // [first, last)
    // Solves 0 <= major0 + i * majorSign < limit for i. A line from x = -1000 to x = 1000 on a
    // bitmap 100 wide runs steps 1000 to 1099 instead of all 2000.
    if (majorSign > 0)
        first = std::max<int64_t>(first, -major0), last = std::min<int64_t>(last, limit - major0);
    else
        first = std::max<int64_t>(first, major0 - limit + 1),
        last = std::min<int64_t>(last, major0 + 1);
    const int64_t minorDelta = xMajor ? ady : adx, minorSign = (xMajor ? dy : dx) < 0 ? -1 : 1;
    for (int64_t i = first; i < last; ++i)
    {
        // The minor offset is i * minorDelta / steps rounded to nearest, halves away from the
        // start. From (0, 0) to (5, 2) the rows for i = 0 .. 4 are 0, 0, 1, 1, 2. Computing it
        // directly from i lets the loop start in the middle of the line without changing its
        // pixels.
        const int64_t major = major0 + i * majorSign;
        const int64_t minor =
            (xMajor ? a.y : a.x) + minorSign * FloorDiv(2 * i * minorDelta + steps, 2 * steps);
        // The step is counted from a, not from the first visible pixel, so clipping does not shift
        // the dashes.
        const bool on = PatternOn(pattern, i);
        if (!on && !gaps)
            continue;
        const Kind kind = on ? PenPixel : Gap;
        if (xMajor)
            c.Add(major, minor, kind);
        else
            c.Add(minor, major, kind);
    }
}

// The interval of x where lo <= k * x + m <= hi; false when empty.
bool LinearRange(double k, double m, double lo, double hi, double& x0, double& x1)
{
    // Without a slope the condition does not depend on x: either the whole row satisfies it or
    // none of it does. The huge bounds stand for the whole row and leave the caller's other limits
    // in force.
    if (k == 0)
    {
        x0 = -1e300, x1 = 1e300;
        return m >= lo && m <= hi;
    }
    double a = (lo - m) / k, b = (hi - m) / k;
    // Dividing by a negative k swaps the ends of the interval.
    if (a > b)
        std::swap(a, b);
    x0 = a, x1 = b;
    return true;
}

// Turns a closed interval of real x into the whole pixels inside it: 0.2 .. 3.7 becomes 1 .. 3,
// passed on as [1, 4). The negated comparison also rejects NaN, and the limits at 1e9 keep the
// casts to integer in range.
void AddInterval(Coverage& c, int y, double x0, double x1, Kind kind)
{
    const double lo = std::ceil(x0), hi = std::floor(x1);
    if (!(lo <= hi) || hi < -1e9 || lo > 1e9)
        return;
    c.AddSpan(y, static_cast<int64_t>(std::max(lo, -1e9)),
              static_cast<int64_t>(std::min(hi, 1e9)) + 1, kind);
}

// Pixels whose centre lies within width / 2 of the segment; an even width shifts the segment
// up and left by half a pixel so that it covers exactly `width` rows or columns.
void WideLine(Coverage& c, TPoint a, TPoint b, int penWidth, int height)
{
    // A horizontal width-2 line at y = 5 moves to 4.5 and reaches from 3.5 to 5.5, which is rows 4
    // and 5; unshifted it would touch rows 4, 5 and 6. Here pixel centres lie on whole
    // coordinates.
    const double shift = penWidth % 2 == 0 ? -0.5 : 0.0;
    const double ax = a.x + shift, ay = a.y + shift, bx = b.x + shift, by = b.y + shift;
    const double r = penWidth / 2.0, dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    const double len = std::sqrt(len2);
    // The row range is cut to just around the bitmap before the cast, so a far-off line costs no
    // extra rows. The one row too many at either end is dropped by AddSpan.
    const int y0 = static_cast<int>(std::max(std::floor(std::min(ay, by) - r), -1.0));
    const int y1 = static_cast<int>(std::min(std::ceil(std::max(ay, by) + r), double(height)));
    for (int y = y0; y <= y1; ++y)
    {
        // The two caps and the body together form a convex shape, so a row crosses it in a single
        // interval and the smallest and largest x describe it fully.
        double lo = 1e300, hi = -1e300;
        for (const auto& [px, py] : {std::pair{ax, ay}, std::pair{bx, by}}) // the round caps
        {
            const double h = r * r - (y - py) * (y - py);
            if (h >= 0)
                lo = std::min(lo, px - std::sqrt(h)), hi = std::max(hi, px + std::sqrt(h));
        }
        double s0, s1, t0, t1;
        // The body is where two conditions hold: the distance from the line is at most r (scaled
        // by len to avoid a division), and the projection falls between the end points (scaled by
        // len). A segment of zero length skips this and leaves a round dot from the caps.
        if (len2 > 0 && LinearRange(dy, -(y - ay) * dx - dy * ax, -r * len, r * len, s0, s1) &&
            LinearRange(dx, (y - ay) * dy - dx * ax, 0, len2, t0, t1))
        {
            const double x0 = std::max(s0, t0), x1 = std::min(s1, t1);
            if (x0 <= x1)
                lo = std::min(lo, x0), hi = std::max(hi, x1);
        }
        if (lo <= hi)
            AddInterval(c, y, lo, hi, PenPixel);
    }
}

// Half-width of an ellipse row in pixel centres, or negative when the row misses it.
double EllipseHalfWidth(double rx, double ry, double dy)
{
    // The negative result is a marker, distinct from 0, which is a row that just touches the
    // ellipse. Shrunken radii may come in at or below zero and count as a miss too.
    if (rx <= 0 || ry <= 0 || std::abs(dy) > ry)
        return -1;
    return rx * std::sqrt(1 - (dy / ry) * (dy / ry));
}
} // namespace

// ---- pixels and lines ------------------------------------------------------------------------

TColor TCanvas::Pixels(int x, int y) const
{
    // The limit is the bitmap, not the clip rectangle: pixels outside the clip can still be read.
    // The value returned outside has bits above the 24 colour bits, so it differs from any plain
    // RGB colour.
    if (x < 0 || y < 0 || x >= bitmap_.Width() || y >= bitmap_.Height())
        return 0xFFFFFFFF;
    return bitmap_.PixelColor(x, y);
}

// Stores the colour directly, without the pen mode.
void TCanvas::SetPixels(int x, int y, TColor color)
{
    if (!InClip(x, y))
        return;
    bitmap_.SetPixelColor(x, y, color);
    bitmap_.Modified();
}

TRect TCanvas::ClipRect() const
{
    if (!clipped_)
        return {0, 0, bitmap_.Width(), bitmap_.Height()};
    // Right and Bottom are clamped from l and t upwards, so the result is never inverted: a clip
    // from 50 to 20 becomes the empty range 50 .. 50. This also keeps the lower bound given to
    // std::clamp from exceeding the upper one.
    const int l = std::clamp(clip_.Left, 0, bitmap_.Width());
    const int t = std::clamp(clip_.Top, 0, bitmap_.Height());
    return {l, t, std::clamp(clip_.Right, l, bitmap_.Width()),
            std::clamp(clip_.Bottom, t, bitmap_.Height())};
}

// The rectangle is kept as given; ClipRect fits it to the bitmap at each call, so it follows a
// later change of the bitmap's size.
void TCanvas::SetClipRect(const TRect& r)
{
    clip_ = r;
    clipped_ = true;
}

bool TCanvas::InClip(int x, int y) const
{
    const TRect clip = ClipRect();
    return x >= clip.Left && y >= clip.Top && x < clip.Right && y < clip.Bottom;
}

void TCanvas::MoveTo(int x, int y)
{
    penPos_ = {x, y};
}

namespace
{
// Adds one segment to the coverage without painting. Dash styles apply to pens of width 1 or less;
// wider ones are drawn solid. The gaps of a dashed pen are collected only with a solid brush,
// otherwise the background shows through.
void AddLine(Coverage& c, const TCanvas& canvas, TPoint a, TPoint b)
{
    const TPen& pen = canvas.Pen;
    if (pen.Style == psClear)
        return;
    const int w = canvas.Bitmap().Width(), h = canvas.Bitmap().Height();
    if (pen.Width > 1)
        WideLine(c, a, b, pen.Width, h);
    else
        ThinLine(c, a, b, DashPattern(pen.Style), canvas.Brush.Style == bsSolid, w, h);
}

// Must run once per primitive, after its last span is added, because ApplyMode reads the pixel it
// replaces. The pen mode applies to the fill and the gaps as well, which take the brush colour.
void Paint(const Coverage& c, TCanvas& canvas)
{
    TBitmap& bitmap = canvas.Bitmap();
    const TPenMode mode = canvas.Pen.Mode;
    const TRect clip = canvas.ClipRect();
    c.ForEach(
        [&](int x, int y, Kind kind)
        {
            if (x < clip.Left || y < clip.Top || x >= clip.Right || y >= clip.Bottom)
                return;
            const TColor color = kind == PenPixel ? canvas.Pen.Color : canvas.Brush.Color;
            bitmap.SetPixelColor(x, y, ApplyMode(mode, color, bitmap.PixelColor(x, y)));
        });
    bitmap.Modified();
}
} // namespace

void TCanvas::LineTo(int x, int y)
{
    Coverage c(bitmap_.Width(), bitmap_.Height());
    AddLine(c, *this, penPos_, {x, y});
    // The position moves on even when the pen is clear. The next LineTo starts on the pixel a thin
    // line has just left out, so joined lines do not paint it twice.
    penPos_ = {x, y};
    Paint(c, *this);
}

// The segments share one coverage, so crossings are painted once. Dashes restart at each point,
// fewer than two points draw nothing, and the pen position stays where it was.
void TCanvas::Polyline(std::span<const TPoint> points)
{
    Coverage c(bitmap_.Width(), bitmap_.Height());
    for (size_t i = 1; i < points.size(); ++i)
        AddLine(c, *this, points[i - 1], points[i]);
    Paint(c, *this);
}

void TCanvas::Polygon(std::span<const TPoint> points)
{
    if (points.empty())
        return;
    Coverage c(bitmap_.Width(), bitmap_.Height());
    if (Brush.Style == bsSolid)
    {
        // Alternate filling of the pixel centres; right and bottom edges stay outside.
        int top = points[0].y, bottom = points[0].y;
        for (const TPoint& p : points)
            top = std::min(top, p.y), bottom = std::max(bottom, p.y);
        top = std::max(top, 0), bottom = std::min(bottom, bitmap_.Height());
        std::vector<double> crossings;
        for (int y = top; y < bottom; ++y)
        {
            // Vertices have whole coordinates, so a scan line at y + 0.5 never passes through one.
            // Horizontal edges therefore give no crossing, the division below cannot be by zero,
            // and the closed outline gives an even number of crossings.
            const double yc = y + 0.5;
            crossings.clear();
            for (size_t i = 0; i < points.size(); ++i)
            {
                const TPoint p = points[i], q = points[(i + 1) % points.size()];
                if ((p.y <= yc) != (q.y <= yc))
                    crossings.push_back(p.x + (yc - p.y) * (q.x - p.x) / double(q.y - p.y));
            }
            std::sort(crossings.begin(), crossings.end());
            // Pixel x has its centre at x + 0.5, hence the shift by half. nextafter leaves out a
            // centre exactly on the right edge: crossings at 0 and 4 give pixels 0 .. 3, and a
            // right crossing at 3.5 ends at pixel 2.
            for (size_t i = 0; i + 1 < crossings.size(); i += 2)
                AddInterval(c, y, crossings[i] - 0.5,
                            std::nextafter(crossings[i + 1] - 0.5, -1e300), Fill);
        }
    }
    // The modulo closes the outline from the last point back to the first.
    for (size_t i = 0; i < points.size(); ++i)
        AddLine(c, *this, points[i], points[(i + 1) % points.size()]);
    Paint(c, *this);
}

// ---- rectangles and ellipses -----------------------------------------------------------------

void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    if (x1 == x2 || y1 == y2)
        return;
    Coverage c(bitmap_.Width(), bitmap_.Height());
    if (Pen.Style == psClear)
    {
        // Without a pen the platform fills one pixel less in each direction.
        if (Brush.Style == bsSolid)
            for (int y = y1; y < y2 - 1; ++y)
                c.AddSpan(y, x1, x2 - 1, Fill);
        Paint(c, *this);
        return;
    }
    // The outline runs through the pixels x1 .. x2 - 1 and y1 .. y2 - 1; a pen of width w
    // covers w pixels across it, starting w / 2 before.
    const int w = std::max(Pen.Width, 1), before = w / 2;
    // With x1 = 10, x2 = 20 and w = 3, before is 1 and the outer range is [9, 21), the inner one
    // [12, 18). The pen so covers 9 .. 11 and 18 .. 20, centred on the edge pixels 10 and 19.
    const int64_t outerL = int64_t(x1) - before, outerT = int64_t(y1) - before;
    const int64_t outerR = int64_t(x2) - 1 - before + w, outerB = int64_t(y2) - 1 - before + w;
    const int64_t innerL = outerL + w, innerT = outerT + w;
    const int64_t innerR = outerR - w, innerB = outerB - w;
    const int yFrom = static_cast<int>(std::max<int64_t>(outerT, 0));
    const int yTo = static_cast<int>(std::min<int64_t>(outerB, bitmap_.Height()));
    const bool dashed = w == 1 && Pen.Style != psSolid;
    for (int y = yFrom; y < yTo; ++y)
    {
        if (dashed)
            break;
        // When the pen is thicker than the rectangle, innerB lies above innerT and this holds for
        // each row, so the shape becomes solid pen.
        if (y < innerT || y >= innerB)
            c.AddSpan(y, outerL, outerR, PenPixel);
        else
        {
            c.AddSpan(y, outerL, innerL, PenPixel);
            c.AddSpan(y, innerR, outerR, PenPixel);
            if (Brush.Style == bsSolid)
                c.AddSpan(y, innerL, innerR, Fill);
        }
    }
    if (dashed)
    {
        // Each side starts at the corner that the side before it left out, so the four lines close
        // the outline. The dash pattern starts anew at each corner.
        const TPoint corners[] = {{x1, y1}, {x2 - 1, y1}, {x2 - 1, y2 - 1}, {x1, y2 - 1}};
        for (int i = 0; i < 4; ++i)
            AddLine(c, *this, corners[i], corners[(i + 1) % 4]);
        if (Brush.Style == bsSolid)
            for (int y = y1 + 1; y < y2 - 1; ++y)
                c.AddSpan(y, int64_t(x1) + 1, int64_t(x2) - 1, Fill);
    }
    Paint(c, *this);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    if (x1 == x2 || y1 == y2)
        return;
    Coverage c(bitmap_.Width(), bitmap_.Height());
    // Centre and radii are in edge coordinates, where pixel x spans x .. x + 1. This is why 0.5 is
    // added to y and taken from the x limits below.
    const double cx = (double(x1) + x2) / 2, cy = (double(y1) + y2) / 2;
    const double rx = (double(x2) - x1) / 2, ry = (double(y2) - y1) / 2;
    const bool pen = Pen.Style != psClear, fill = Brush.Style == bsSolid;
    const int w = std::max(Pen.Width, 1);
    // w / 2 is an integer division: a pen of 3 grows the radii by 1 and shrinks them by 2, a band
    // 3 wide in total.
    const double grow = w > 1 ? w / 2 : 0, shrink = w > 1 ? w - grow : 1;
    auto halfWidth = [&](double growBy, int y)
    { return EllipseHalfWidth(rx + growBy, ry + growBy, y + 0.5 - cy); };
    const int yFrom = std::max(static_cast<int>(std::floor(cy - ry - grow)), 0);
    const int yTo = std::min(static_cast<int>(std::ceil(cy + ry + grow)), bitmap_.Height());
    for (int y = yFrom; y < yTo; ++y)
    {
        const double outer = halfWidth(grow, y);
        if (outer < 0)
            continue;
        const double left = cx - outer - 0.5, right = cx + outer - 0.5;
        if (!pen)
        {
            if (fill)
                AddInterval(c, y, left, right, Fill);
            continue;
        }
        // The inside, as pixel indices: for a thin pen the pixels whose four neighbours are
        // all in the ellipse, for a wide one the pixels of the ellipse shrunk by the width.
        double innerLeft = std::ceil(left) + 1, innerRight = std::floor(right) - 1;
        // For Ellipse(0, 0, 4, 4), row 1 covers pixels 0 .. 3 and its narrower neighbour, row 0,
        // covers 1 .. 2. So 1 and 2 are inside, and the pen gets 0 and 3.
        const double inner =
            w > 1 ? halfWidth(-shrink, y) : std::min(halfWidth(0, y - 1), halfWidth(0, y + 1));
        // A neighbouring row outside the ellipse, or a pen that reaches the centre, leaves no
        // inside. The reversed range makes the test below give the whole row to the pen.
        if (inner < 0)
            innerLeft = 1, innerRight = 0;
        else if (w > 1)
            innerLeft = std::ceil(cx - inner - 0.5), innerRight = std::floor(cx + inner - 0.5);
        else
            innerLeft = std::max(innerLeft, std::ceil(cx - inner - 0.5)),
            innerRight = std::min(innerRight, std::floor(cx + inner - 0.5));
        if (innerLeft > innerRight)
        {
            AddInterval(c, y, left, right, PenPixel);
            continue;
        }
        AddInterval(c, y, left, innerLeft - 1, PenPixel);
        AddInterval(c, y, innerRight + 1, right, PenPixel);
        if (fill)
            AddInterval(c, y, innerLeft, innerRight, Fill);
    }
    Paint(c, *this);
}

// Writes the brush colour directly, without pen or pen mode. Right and Bottom stay outside, and an
// inverted rectangle fills nothing.
void TCanvas::FillRect(const TRect& r)
{
    if (Brush.Style == bsClear)
        return;
    const TRect clip = ClipRect();
    const int l = std::max(r.Left, clip.Left), t = std::max(r.Top, clip.Top);
    const int rr = std::min(r.Right, clip.Right), b = std::min(r.Bottom, clip.Bottom);
    for (int y = t; y < b; ++y)
        for (int x = l; x < rr; ++x)
            bitmap_.SetPixelColor(x, y, Brush.Color);
    bitmap_.Modified();
}

void TCanvas::FrameRect(const TRect& r)
{
    if (Brush.Style == bsClear || r.Left >= r.Right || r.Top >= r.Bottom)
        return;
    const TColor color = Brush.Color;
    auto put = [&](int x, int y)
    {
        if (InClip(x, y))
            bitmap_.SetPixelColor(x, y, color);
    };
    // The loops are cut to the bitmap so that a huge rectangle stays cheap; InClip then tests each
    // pixel, since an edge itself may lie outside. Corners are written twice, which is harmless
    // because the colour is stored without a pen mode.
    for (int x = std::max(r.Left, 0); x < std::min(r.Right, bitmap_.Width()); ++x)
        put(x, r.Top), put(x, r.Bottom - 1);
    for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, bitmap_.Height()); ++y)
        put(r.Left, y), put(r.Right - 1, y);
    bitmap_.Modified();
}

// ---- pictures --------------------------------------------------------------------------------

namespace
{
// Nearest-neighbour copy of src's rectangle s onto dst's rectangle d, clipped to clip.
void StretchCopy(TBitmap& dst, const TRect& clip, const TRect& d, const TBitmap& src,
                 const TRect& s)
{
    const int64_t dw = d.Width(), dh = d.Height(), sw = s.Width(), sh = s.Height();
    // Reversed rectangles are not mirrored; they draw nothing.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
    const int x0 = std::max(d.Left, clip.Left), x1 = std::min(d.Right, clip.Right);
    const int y0 = std::max(d.Top, clip.Top), y1 = std::min(d.Bottom, clip.Bottom);
    for (int y = y0; y < y1; ++y)
    {
        // Enlarging 3 rows to 6 reads source rows 0, 0, 1, 1, 2, 2. Clipping does not change the
        // mapping, since it is measured from d.Top and not from y0. Target pixels whose source
        // lies outside src keep their colour.
        const int64_t sy = s.Top + (y - int64_t(d.Top)) * sh / dh;
        if (sy < 0 || sy >= src.Height())
            continue;
        for (int x = x0; x < x1; ++x)
        {
            const int64_t sx = s.Left + (x - int64_t(d.Left)) * sw / dw;
            if (sx >= 0 && sx < src.Width())
                dst.SetPixelColor(x, y, src.PixelColor(int(sx), int(sy)));
        }
    }
    dst.Modified();
}

// The graphic's pixels, decoded only when it is not a bitmap already.
const TBitmap& PixelsOf(const TGraphic& graphic, TBitmap& scratch)
{
    if (const auto* bitmap = dynamic_cast<const TBitmap*>(&graphic))
        return *bitmap;
    graphic.AssignTo(scratch);
    return scratch;
}
} // namespace

void TCanvas::Draw(int x, int y, const TGraphic& graphic)
{
    TBitmap scratch;
    const TBitmap& src = PixelsOf(graphic, scratch);
    StretchCopy(bitmap_, ClipRect(), {x, y, x + src.Width(), y + src.Height()}, src,
                {0, 0, src.Width(), src.Height()});
}

void TCanvas::StretchDraw(const TRect& dest, const TGraphic& graphic)
{
    TBitmap scratch;
    const TBitmap& src = PixelsOf(graphic, scratch);
    StretchCopy(bitmap_, ClipRect(), dest, src, {0, 0, src.Width(), src.Height()});
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect)
{
    // Source and target may overlap on the same bitmap, and the copy loop would then read pixels
    // it has already overwritten, so it reads from a copy.
    if (&source.bitmap_ == &bitmap_)
    {
        TBitmap copy;
        copy.Assign(bitmap_);
        StretchCopy(bitmap_, ClipRect(), dest, copy, sourceRect);
        return;
    }
    StretchCopy(bitmap_, ClipRect(), dest, source.bitmap_, sourceRect);
}
