// Distance maps of a mask, removal of components by size, the mask as a black-and-white bitmap
// and its boundary drawn in a colour.
// Distance map: two raster passes (columns outer, rows inner; then both reversed). Mode 0 takes,
// over a window reaching radius pixels back in x and radius pixels either way in y, the smallest
// neighbour distance plus the Euclidean step to it, the steps read from a table made once; modes
// 1 and 2 are the chamfer passes with edge and diagonal steps (1, 2) and (1, 1).
// Cost: O(pixels x (radius + 1) x (2 radius + 1)) for mode 0, O(pixels) for modes 1 and 2.
// Edges: positions outside the rectangle are background at distance 0.

#include "imaging/QBitmapFiles.h"
#include "imaging/QEdge.h"
#include "imaging/QListROIL.h"
#include "imaging/QROID.h"
#include "imaging/QROIL.h"
#include "platform/graphics/Graphics.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double Unreached = 1e300;

// g(dx, dy) = sqrt(dx^2 + dy^2) for dx in 0 .. radius and dy in -radius .. radius.
class TStepTable
{
public:
    explicit TStepTable(int radius) : radius_(radius), side_(2 * radius + 1)
    {
        steps_.resize(static_cast<size_t>(radius + 1) * static_cast<size_t>(side_));
        for (int dx = 0; dx <= radius; ++dx)
            for (int dy = -radius; dy <= radius; ++dy)
                steps_[Index(dx, dy)] =
                    std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    }
    double At(int dx, int dy) const { return steps_[Index(dx, dy)]; }

private:
    size_t Index(int dx, int dy) const
    {
        return static_cast<size_t>(dx) * static_cast<size_t>(side_) +
               static_cast<size_t>(dy + radius_);
    }
    int radius_;
    int side_;
    std::vector<double> steps_;
};

// One windowed update of d[x][y]; dir +1 looks back (forward pass), -1 ahead (backward pass).
void WindowUpdate(double** d, int width, int height, int x, int y, int radius, int dir,
                  const TStepTable& steps)
{
    double best = d[x][y];
    for (int k = radius; k >= 0; --k)
    {
        const int nx = x - dir * k;
        const bool columnInside = nx >= 0 && nx < width;
        for (int dy = -radius; dy <= radius; ++dy)
        {
            const int ny = y + dy;
            double g = steps.At(k, dy);
            if (columnInside && ny >= 0 && ny < height)
                g += d[nx][ny];
            best = std::min(best, g);
        }
    }
    d[x][y] = best;
}

void WindowedEuclidean(TQROID& map, int radius)
{
    const TStepTable steps(radius);
    const int w = map.Width;
    const int h = map.Height;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (map.Mask[x][y] != 0)
                WindowUpdate(map.Values, w, h, x, y, radius, 1, steps);
    for (int x = w - 1; x >= 0; --x)
        for (int y = h - 1; y >= 0; --y)
            if (map.Mask[x][y] != 0)
                WindowUpdate(map.Values, w, h, x, y, radius, -1, steps);
}

struct TChamferStep
{
    int dx;
    int dy;
    bool diagonal;
};

constexpr TChamferStep ForwardSteps[4] = {
    {0, -1, false}, {-1, -1, true}, {-1, 0, false}, {-1, 1, true}};
constexpr TChamferStep BackwardSteps[4] = {
    {1, -1, true}, {1, 0, false}, {1, 1, true}, {0, 1, false}};

void ChamferUpdate(double** d, int width, int height, int x, int y, const TChamferStep (&steps)[4],
                   double diagonal)
{
    for (const TChamferStep& s : steps)
    {
        const int nx = x + s.dx;
        const int ny = y + s.dy;
        double candidate = s.diagonal ? diagonal : 1.0;
        if (nx >= 0 && ny >= 0 && nx < width && ny < height)
            candidate += d[nx][ny];
        d[x][y] = std::min(d[x][y], candidate);
    }
}

void Chamfer(TQROID& map, double diagonal)
{
    const int w = map.Width;
    const int h = map.Height;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (map.Mask[x][y] == 1)
                ChamferUpdate(map.Values, w, h, x, y, ForwardSteps, diagonal);
    for (int x = w - 1; x >= 0; --x)
        for (int y = h - 1; y >= 0; --y)
            if (map.Mask[x][y] == 1)
                ChamferUpdate(map.Values, w, h, x, y, BackwardSteps, diagonal);
}

// Sets a region's origin to (0, 0) while it lives.
class TOriginAtZero
{
public:
    explicit TOriginAtZero(TQROIL& region) : region_(region), x0_(region.X0), y0_(region.Y0)
    {
        region.X0 = region.Y0 = 0;
    }
    ~TOriginAtZero()
    {
        region_.X0 = x0_;
        region_.Y0 = y0_;
    }
    TOriginAtZero(const TOriginAtZero&) = delete;
    TOriginAtZero& operator=(const TOriginAtZero&) = delete;

private:
    TQROIL& region_;
    int x0_;
    int y0_;
};
} // namespace

TQROID* TQROIL::DistanceMap(int mode, int radius)
{
    auto map = std::make_unique<TQROID>(Width, Height);
    map->CopyMaskFrom(this, 0, 0);
    map->X0 = X0;
    map->Y0 = Y0;
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
            map->Values[x][y] = Mask[x][y] != 0 ? Unreached : 0.0;
    if (mode == 0 && radius >= 0)
        WindowedEuclidean(*map, radius);
    else if (mode == 1)
        Chamfer(*map, 2.0);
    else if (mode == 2)
        Chamfer(*map, 1.0);
    return map.release();
}

bool TQROIL::RemoveComponentsBySize(int minimum, int maximum)
{
    const std::unique_ptr<TQListROIL> parts(SplitComponents(1));
    parts->RemoveBySize(minimum, maximum, true);
    Fill(0);
    for (TQROIL* part : parts->Items)
        MergeMask(part, false);
    return true;
}

bool TQROIL::RemoveLargeComponents(int maximum)
{
    return RemoveComponentsBySize(-1, maximum);
}

bool TQROIL::RemoveSmallComponents(int minimum)
{
    return RemoveComponentsBySize(minimum, 2147483647);
}

TBitmap* TQROIL::CopyToBitmap()
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetSize(Width, Height);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Brush.Color = static_cast<TColor>(0);
    canvas->Brush.Style = bsSolid;
    canvas->FillRect(Rect(0, 0, Width, Height));
    const TOriginAtZero origin(*this);
    // The base drawing, so typed regions too give the mask in white.
    TQROIL::DrawTo(bitmap.get(), 1.0, 1.0);
    return bitmap.release();
}

void TQROIL::SaveMaskBitmap(const String& fileName, int quality)
{
    const std::unique_ptr<TBitmap> bitmap(CopyToBitmap());
    SaveBitmapByExtension(fileName, bitmap.get(), quality);
}

void TQROIL::DrawBoundary(TQImage* display, int colour)
{
    TQEdge edge;
    edge.SetColour(static_cast<TColor>(colour));
    edge.FromBoundaryPixels(this);
    edge.DrawToDisplay(display ? display : Display, false);
}
