// Geometry of the base region's mask: new size, scaling, rotation, lens-distortion correction,
// borders. Every operation that changes the geometry replaces the mask; X0/Y0 never change.
// Sampling: nearest (interpolation 1) or bilinear (0), where a target pixel is set as soon as one
// of the four source pixels around it is set with a nonzero weight; any other interpolation
// reports one internal error per call and leaves the sampled pixels 0.
// Rotation: the target is the even-sized rectangle that holds the turned region; each target
// column samples only the rows between the two crossings of the turned outline. Quarter and
// half turns are exact pixel moves.
// Distortion: radial model r' = k r^3 + r about the centre; the inverse is solved by Newton's
// method per target pixel.
// Cost: O(target pixels) for all of them.
// Edges: target sides of 1 map to the first source column/row; sources narrower than 2 sample
// their single column/row bilinearly without reading outside.

#include "imaging/QLine.h"
#include "imaging/QROIL.h"
#include "imaging/QStatus.h"
#include "platform/core/Services.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr double Pi = 3.14159265358979323846;

// Reads a mask at fractional positions; an unknown interpolation is reported once.
class TMaskSampler
{
public:
    // Holds a reference, not a copy: the source must outlive the sampler and keep its mask and
    // size while sampling runs. The callers therefore write into a separate target and swap only
    // afterwards.
    TMaskSampler(const TQROIL& source, int interpolation, const wchar_t* errorNumber)
        : source_(source), interpolation_(interpolation), errorNumber_(errorNumber)
    {
    }

    // Callers make sure that the source has at least one column and one row before they come here;
    // the clamps below need a last index of 0 or more.
    uint8_t At(double fx, double fy)
    {
        if (interpolation_ == 1)
            return Nearest(fx, fy);
        if (interpolation_ == 0)
            return Bilinear(fx, fy);
        if (!reported_)
        {
            // Each operation makes its own sampler, so this flag limits the message to one per
            // call although every sampled pixel takes this path.
            reported_ = true;
            ShowMessage(String(L"Internal error #") + errorNumber_ +
                        L": Undefinded interpolation function in method resize.");
        }
        return 0;
    }

private:
    uint8_t Nearest(double fx, double fy) const
    {
        // Adding 0.5 before truncating rounds to the nearest index: 2.6 becomes 3.1 and gives
        // column 3. The clamp keeps positions near the far edge, such as Width - 0.3, on the last
        // column.
        const int x = std::clamp(TruncToInt(fx + 0.5), 0, source_.Width - 1);
        const int y = std::clamp(TruncToInt(fy + 0.5), 0, source_.Height - 1);
        return source_.Mask[x][y];
    }

    uint8_t Bilinear(double fx, double fy) const
    {
        // A single column or row is its own neighbour, so nothing outside is read.
        const int x0 = std::clamp(TruncToInt(fx), 0, std::max(0, source_.Width - 2));
        // The base index stops one short of the last row, so a position exactly on the last row
        // gets weight 0 for y0 and weight 1 for y1.
        const int y0 = std::clamp(TruncToInt(fy), 0, std::max(0, source_.Height - 2));
        const int x1 = std::min(x0 + 1, source_.Width - 1);
        const int y1 = std::min(y0 + 1, source_.Height - 1);
        const double a = source_.Mask[x0][y0];
        const double b = source_.Mask[x1][y0];
        const double c = source_.Mask[x0][y1];
        const double d = source_.Mask[x1][y1];
        // The weights are the distances to the opposite neighbour: at fx = 1.25 column 1 counts
        // 0.75 and column 2 counts 0.25.
        const double v = (y0 + 1 - fy) * (a * (x0 + 1 - fx) + b * (fx - x0)) +
                         (fy - y0) * (c * (x0 + 1 - fx) + d * (fx - x0));
        // The result is 0 or 1 whatever bytes the source holds, whereas the nearest path hands the
        // source byte on unchanged.
        return v != 0 ? 1 : 0;
    }

    const TQROIL& source_;
    int interpolation_ = 0;
    const wchar_t* errorNumber_ = L"";
    bool reported_ = false;
};

// Position in a source side of n pixels for target index i of m: ends meet ends; a target side
// of 1 takes the first source pixel.
double ScaledPosition(int i, int n, int m)
{
    // Also keeps m - 1 from becoming a zero divisor below.
    if (m < 2)
        return 0.0;
    // With n = 5 and m = 9, index 3 maps to 4 * 3 / 8 = 1.5 and the last index 8 to 4, the last
    // source pixel. The product is formed in 64 bits so that large sides do not overflow.
    return static_cast<double>(static_cast<int64_t>(n - 1) * i) / (m - 1.0);
}

// Rounds the magnitude up, so -2.1 gives 3 and a half extent is not cut short.
int CeilAbs(double value)
{
    return TruncToInt(std::ceil(std::fabs(value)));
}

// Distortion factor f(r) of the forward model.
double DistortionFactor(double k, double r)
{
    // Near the centre the quotient would approach 0 / 0, so the factor is taken as 1 there. For k
    // = 0.0001 and r = 10 it is (0.1 + 10) / 10 = 1.01.
    return r > 0.01 ? (k * r * r * r + r) / r : 1.0;
}
} // namespace

bool TQROIL::SetSize(int width, int height)
{
    ReplaceMask(width, height);
    return true;
}

void TQROIL::Resize(int width, int height, int interpolation)
{
    TQROIL target(width, height);
    // An empty source has nothing to sample; the region still takes the requested size.
    if (Width > 0 && Height > 0)
    {
        TMaskSampler sampler(*this, interpolation, L"266");
        for (int x = 0; x < width; ++x)
        {
            // Depends on the column alone, so it is worked out once for the whole inner loop.
            const double fx = ScaledPosition(x, Width, width);
            for (int y = 0; y < height; ++y)
                target.Mask[x][y] = sampler.At(fx, ScaledPosition(y, Height, height));
        }
    }
    // The sampler reads this object's mask and sides, so the swap and the new sides have to wait
    // until the last pixel is sampled.
    std::swap(Mask, target.Mask);
    Width = width;
    Height = height;
}

void TQROIL::ResizeByFactor(double factor, int interpolation)
{
    // Sides are truncated, not rounded: a width of 5 times 1.5 gives 7.
    Resize(TruncToInt(Width * factor), TruncToInt(Height * factor), interpolation);
}

void TQROIL::ResizeByFactors(double factorX, double factorY, int interpolation)
{
    Resize(TruncToInt(Width * factorX), TruncToInt(Height * factorY), interpolation);
}

// ---- rotation ---------------------------------------------------------------------------------

void TQROIL::RotateHalfTurn()
{
    // A separate target is needed because moving pixels in place would overwrite ones not yet
    // read. The sides stay the same, so only the masks are swapped at the end.
    TQROIL target(Width, Height);
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
            target.Mask[Width - 1 - x][Height - 1 - y] = Mask[x][y];
    std::swap(Mask, target.Mask);
}

void TQROIL::RotateQuarterTurn(int degrees)
{
    // Brings negative angles into 0 .. 359, so -90 becomes 270. Anything but a quarter turn, 0 and
    // 180 included, leaves the region unchanged.
    const int a = (degrees % 360 + 360) % 360;
    if (a != 90 && a != 270)
        return;
    TQROIL target(Height, Width);
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
        {
            // For a region 4 wide and 3 high, pixel (0, 0) goes to (0, 3) at 90 degrees and to (2,
            // 0) at 270, both inside the 3 x 4 target.
            if (a == 90)
                target.Mask[y][Width - 1 - x] = Mask[x][y];
            else
                target.Mask[Height - 1 - y][x] = Mask[x][y];
        }
    std::swap(Mask, target.Mask);
    std::swap(Width, Height);
}

void TQROIL::CalcRotatedSize(double degrees, int& width, int& height) const
{
    const double t = degrees * Pi / 180.0;
    const double hw = Width * 0.5;
    const double hh = Height * 0.5;
    const double s = std::sin(t);
    const double c = std::cos(t);
    // Two neighbouring corners suffice because the other two are their mirror images about the
    // centre. Rounding the half extent up and doubling it keeps the sides even: a 10 x 10 region
    // at 45 degrees reaches 7.07, so each side becomes 16.
    width = 2 * std::max(CeilAbs(hh * s + hw * c), CeilAbs(hh * s - hw * c));
    height = 2 * std::max(CeilAbs(hh * c - hw * s), CeilAbs(hh * c + hw * s));
}

bool TQROIL::CalcRotatedEdges(double c, double s, int cx, int cy, TQLine* l1, TQLine* l2,
                              TQLine* l3, TQLine* l4) const
{
    const double hw = Width * 0.5;
    const double hh = Height * 0.5;
    // The corners follow the outline, (-hw, -hh), (-hw, hh), (hw, hh), (hw, -hh) before turning,
    // so each line starts where the previous one ends and the fourth closes the shape.
    const double x1 = cx - hw * c + hh * s, y1 = cy - hw * s - hh * c;
    const double x2 = cx - hw * c - hh * s, y2 = cy - hw * s + hh * c;
    const double x3 = cx + hw * c - hh * s, y3 = cy + hw * s + hh * c;
    const double x4 = cx + hw * c + hh * s, y4 = cy + hw * s - hh * c;
    l1->Set(x1, y1, x2, y2);
    l2->Set(x2, y2, x3, y3);
    l3->Set(x3, y3, x4, y4);
    l4->Set(x4, y4, x1, y1);
    return true;
}

bool TQROIL::CalcRotateMinMax_j(int j, int targetHeight, const TQLine* l1, const TQLine* l2,
                                const TQLine* l3, const TQLine* l4, int& first, int& end) const
{
    // Two edges meeting at a corner cross a column through that corner at the same row: one
    // crossing, not two.
    constexpr double sameRow = 1e-9;
    double crossings[2] = {0, 0};
    int found = 0;
    for (const TQLine* line : {l1, l2, l3, l4})
    {
        // Such an edge runs almost along the column, and dividing by so small a UX would give a
        // meaningless row.
        if (std::fabs(line->UX) <= 1e-5)
            continue;
        const double y = (j - line->Xi) * line->UY / line->UX + line->Yi;
        // The crossing is computed for the line extended beyond its edge. Past a corner that
        // extension leaves the target, so the row range weeds it out. The negated test also drops
        // a NaN.
        if (!(y >= 2.0 && y < targetHeight - 2))
            continue;
        if (found > 0 && std::fabs(y - crossings[0]) < sameRow)
            continue;
        if (found > 1 && std::fabs(y - crossings[1]) < sameRow)
            continue;
        if (found == 2)
        {
            ShowMessage(L"Internal error TQROIL::CalcRotateMinMax_j_Sub");
            continue;
        }
        crossings[found++] = y;
    }
    // first and end stay untouched here, so the caller must preset them to a range that is valid
    // by itself.
    if (found < 2)
        return false;
    // Widens the span by two rows at both ends to absorb rounding, with end exclusive. Crossings
    // at 10.4 and 20.7 in a target 40 high give first = 8 and end = 23, so rows 8 to 22 are
    // sampled.
    first = std::max(TruncToInt(std::min(crossings[0], crossings[1])), 2) - 2;
    end = std::min(TruncToInt(std::max(crossings[0], crossings[1])) + 3, targetHeight);
    return true;
}

void TQROIL::RotateByAngle(double degrees, int interpolation)
{
    if (!std::isfinite(degrees))
        return;
    // fmod keeps the sign of its argument, so -90 stays -90 until a full turn is added and makes
    // it 270.
    double angle = std::fmod(degrees, 360.0);
    if (angle < 0)
        angle += 360.0;
    // A tiny negative angle plus 360 can round to exactly 360, which has to count as no turn.
    if (angle >= 360.0)
        angle = 0.0;
    if (angle == 0.0)
        return;
    if (angle == 180.0)
    {
        RotateHalfTurn();
        return;
    }
    if (angle == 90.0 || angle == 270.0)
    {
        RotateQuarterTurn(static_cast<int>(angle));
        return;
    }
    int width = 0;
    int height = 0;
    CalcRotatedSize(angle, width, height);
    TQROIL target(width, height);
    QStatus->InitProgress(5, 0, width - 1, 0);
    const double t = angle * Pi / 180.0;
    const double c = std::cos(t);
    const double s = std::sin(t);
    TQLine edges[4];
    // The sampling below maps target to source with s; the outline goes the other way, from source
    // to target, hence the negated sine. Both must keep opposite signs, or the row limits would
    // belong to a region turned the wrong way.
    CalcRotatedEdges(c, -s, width / 2, height / 2, &edges[0], &edges[1], &edges[2], &edges[3]);
    // At least 1, because it is used as a divisor in the loop.
    const int step = std::max(1, static_cast<int>(QStatus->ReportStep));
    if (Width > 0 && Height > 0)
    {
        TMaskSampler sampler(*this, interpolation, L"406");
        for (int x = 0; x < width; ++x)
        {
            // A true result ends the loop early. The columns done so far are still swapped in at
            // the new size, and the remaining ones stay 0.
            if (x % step == 0 && QStatus->ReportProgress(2, x))
                break;
            int first = 0;
            int end = height;
            // The result can be ignored: if no two crossings are found, the full column set just
            // above is sampled, which costs more time but misses nothing.
            CalcRotateMinMax_j(x, height, &edges[0], &edges[1], &edges[2], &edges[3], first, end);
            const double dx = x - width / 2;
            for (int y = first; y < end; ++y)
            {
                const double dy = y - height / 2;
                // Turns the offset from the target centre back into the source and adds the source
                // centre, so the two centres coincide.
                const double sx = dx * c - dy * s + Width * 0.5;
                const double sy = dx * s + dy * c + Height * 0.5;
                // Accepts only positions with a further source column to the right and a row
                // below, which the bilinear path needs as neighbours.
                if (sx >= 0 && sx < Width - 1 && sy >= 0 && sy < Height - 1)
                    target.Mask[x][y] = sampler.At(sx, sy);
            }
        }
    }
    std::swap(Mask, target.Mask);
    Width = width;
    Height = height;
}

// ---- lens distortion --------------------------------------------------------------------------

void TQROIL::DistortPoint(double k, double x, double y, double& xOut, double& yOut) const
{
    const double cx = Width * 0.5;
    const double cy = Height * 0.5;
    const double f = DistortionFactor(k, std::hypot(x - cx, y - cy));
    xOut = (x - cx) * f + cx;
    yOut = (y - cy) * f + cy;
}

void TQROIL::CalcDistortedSize(double k, int& width, int& height, bool grow) const
{
    const double cx = Width * 0.5;
    const double cy = Height * 0.5;
    double xL = 0, yL = 0, xC = 0, yC = 0, xT = 0, yT = 0;
    // By symmetry the middle of the left side, one corner and the middle of the top side stand for
    // the whole outline; distances from the centre are doubled below.
    DistortPoint(k, 0.0, cy, xL, yL);
    DistortPoint(k, 0.0, 0.0, xC, yC);
    DistortPoint(k, cx, 0.0, xT, yT);
    // With grow the innermost of the mapped points sets each side, without it the outermost. For a
    // 100 x 100 region and k = 0.000011 the left side maps to -1.375 and the corner to -2.75,
    // giving 102 with grow and 106 without.
    if (grow)
    {
        width = TruncToInt(std::floor(2 * (cx - std::max(xL, xC))));
        height = TruncToInt(std::floor(2 * (cy - std::max(yC, yT))));
    }
    else
    {
        width = TruncToInt(std::ceil(2 * (cx - std::min(xL, xC))));
        height = TruncToInt(std::ceil(2 * (cy - std::min(yC, yT))));
    }
}

bool TQROIL::MapDistortedPoint(double k, double x, double y, double& sourceX, double& sourceY,
                               int targetWidth, int targetHeight) const
{
    const double dx = x - targetWidth * 0.5;
    const double dy = y - targetHeight * 0.5;
    const double rd = std::sqrt(dx * dx + dy * dy);
    double scale = 1.0;
    if (k != 0 && rd >= 1e-12)
    {
        // The distorted radius is the starting guess, since for a small k the model is close to
        // the identity. With k = 0.0001 a target radius of 10.1 converges to a source radius of
        // 10.
        double r = rd;
        for (int i = 0; i < 25; ++i)
        {
            // Derivative of k r^3 + r. A negative k can make it vanish, and the iteration then
            // stops with the radius reached so far instead of dividing by almost 0.
            const double slope = 3 * k * r * r + 1;
            if (std::fabs(slope) < 1e-15)
                break;
            const double step = (k * r * r * r + r - rd) / slope;
            r = std::max(0.0, r - step);
            if (std::isnan(r))
            {
                r = 0;
                break;
            }
            if (std::fabs(step) < 1e-12)
                break;
        }
        // The model only moves points along the radius, so one ratio serves both axes.
        scale = r / rd;
    }
    sourceX = dx * scale + Width * 0.5;
    sourceY = dy * scale + Height * 0.5;
    // The source position is written in either case; the result only tells whether it lies within
    // the region.
    return sourceX >= 0 && sourceX < Width && sourceY >= 0 && sourceY < Height;
}

void TQROIL::CorrectDistortion(double k, int interpolation, bool grow)
{
    // Leaves the region untouched, as no size can be derived from such a factor.
    if (!std::isfinite(k))
        return;
    int width = 0;
    int height = 0;
    CalcDistortedSize(k, width, height, grow);
    TQROIL target(width, height);
    if (Width > 0 && Height > 0)
    {
        TMaskSampler sampler(*this, interpolation, L"1628");
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
            {
                double sx = 0;
                double sy = 0;
                // Target pixels whose source falls outside the region are not sampled and stay 0.
                if (MapDistortedPoint(k, x, y, sx, sy, width, height))
                    target.Mask[x][y] = sampler.At(sx, sy);
            }
    }
    std::swap(Mask, target.Mask);
    Width = width;
    Height = height;
}

// ---- borders ----------------------------------------------------------------------------------

void TQROIL::AddBorder(int width)
{
    // Only one border can exist at a time, because a single BorderWidth is all that RemoveBorder
    // has to go by. A width of 0 is accepted and still marks the region as bordered.
    if (Bordered || width < 0)
        return;
    TQROIL target(Width + 2 * width, Height + 2 * width);
    // Mask[x] is a column of Height bytes, so each copy moves one column, shifted right and down
    // by the border width.
    for (int x = 0; x < Width; ++x)
        std::memcpy(target.Mask[x + width] + width, Mask[x], static_cast<size_t>(Height));
    std::swap(Mask, target.Mask);
    // Only the mask pointers were swapped, so target still holds the new sides.
    Width = target.Width;
    Height = target.Height;
    BorderWidth = width;
    Bordered = true;
}

void TQROIL::RemoveBorder()
{
    if (!Bordered)
        return;
    const int b = BorderWidth;
    // Held at 0 in case the region is now smaller than its two borders; the loop then copies
    // nothing. Otherwise a 10 x 6 region bordered by 2 goes from 14 x 10 back to 10 x 6, and
    // whatever was set in the border is lost.
    TQROIL target(std::max(0, Width - 2 * b), std::max(0, Height - 2 * b));
    for (int x = 0; x < target.Width; ++x)
        std::memcpy(target.Mask[x], Mask[x + b] + b, static_cast<size_t>(target.Height));
    std::swap(Mask, target.Mask);
    Width = target.Width;
    Height = target.Height;
    Bordered = false;
    BorderWidth = 0;
}
