// Distance transform of a mask, conversions between the typed regions, window filters on
// double regions and the distance of two points.
// EuclideanDistanceTransform: two in-place raster passes (forward, then backward), each pixel
// taking the least of its causal neighbours' distances plus the step to them; everything off
// the region is background at the plain step. Metric 0 uses the half window of the radius with
// Euclidean steps (radius 1 is the 3 x 3 chamfer with steps 1 and sqrt 2), metrics 1 and 2 the
// four causal 8-neighbours with diagonal step 2 or 1. Metric 0 tests bounds only for pixels whose
// window leaves the box; the radius is capped at the larger side, beyond which it changes
// nothing. Cost: O(pixels x radius^2) for metric 0, O(pixels) for 1, 2.
// ExactDistanceMap: the run lengths to background along each column, then per row the lower
// envelope of parabolas over their squares, or for a row whose runs are all short a direct
// search as far as each run reaches; O(pixels), O(pixels x 16) at most for the direct search.
// MinimumFilterROID / MaximumFilterROID: brute-force square window over a copy,
// O(pixels x radius^2).

#include "analysis/Watershed.h"
#include "imaging/QROID.h"
#include "imaging/QROII.h"
#include "imaging/QROIU.h"
#include "platform/core/Services.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

namespace
{

constexpr double Unreached = 1e300;

bool InBox(const TQROIL& region, int x, int y)
{
    return x >= 0 && y >= 0 && x < region.Width && y < region.Height;
}

// The distance through (nx, ny): its value plus the step when it lies on the region, the step
// alone when it does not.
void RelaxThrough(TQROID& d, int x, int y, int nx, int ny, double step)
{
    const double candidate = InBox(d, nx, ny) ? d.Values[nx][ny] + step : step;
    if (candidate < d.Values[x][y])
        d.Values[x][y] = candidate;
}

// One position of a half window: its step, that step's offset in the flat column-major values,
// and its distance.
struct TWindowStep
{
    int dx = 0;
    int dy = 0;
    ptrdiff_t offset = 0;
    double distance = 0.0;
};

// The half window a pass looks back over: columns from the pixel's side of the pass (dx of sign
// -direction, or 0), every row of the radius. The pixel itself changes nothing and is left out.
std::vector<TWindowStep> HalfWindow(int radius, int direction, ptrdiff_t stride)
{
    std::vector<TWindowStep> steps;
    for (int i = radius; i >= 0; --i)
        for (int dy = -radius; dy <= radius; ++dy)
            if (i != 0 || dy != 0)
            {
                const double dx = i;
                const double ddy = dy;
                steps.push_back({-direction * i, direction * dy,
                                 -direction * i * stride + direction * dy,
                                 std::sqrt(dx * dx + ddy * ddy)});
            }
    return steps;
}

// One pass in the given direction over the set mask pixels. No step reads the pixel itself, so
// its value is written once after its window. Pixels whose window lies in the box read their
// neighbours by flat offset; the others test each position, an off-box one adding its plain
// distance. Each column's rows are visited in the pass's order, the rows within the radius of
// the box's edges tested position by position.
template <int Direction, class TSteps> void WindowPass(TQROID& d, const TSteps& window, int radius)
{
    const int w = d.Width;
    const int h = d.Height;
    double* values = d.Values[0];
    for (int i = 0; i < w; ++i)
    {
        const int x = Direction > 0 ? i : w - 1 - i;
        const uint8_t* mask = d.Mask[x];
        double* column = values + static_cast<ptrdiff_t>(x) * h;
        const auto inner = [&](int y)
        {
            if (mask[y] == 0)
                return;
            double* pixel = column + y;
            double value = *pixel;
            // No value is NaN or -0, so the branch-free minimum equals "take it when smaller".
#pragma GCC unroll 8
            for (const TWindowStep& step : window)
            {
                const double candidate = pixel[step.offset] + step.distance;
                value = candidate < value ? candidate : value;
            }
            *pixel = value;
        };
        const auto edge = [&](int y)
        {
            if (mask[y] == 0)
                return;
            double* pixel = column + y;
            double value = *pixel;
            for (const TWindowStep& step : window)
            {
                const int nx = x + step.dx;
                const int ny = y + step.dy;
                const bool inBox = nx >= 0 && ny >= 0 && nx < w && ny < h;
                const double candidate = inBox ? pixel[step.offset] + step.distance : step.distance;
                value = candidate < value ? candidate : value;
            }
            *pixel = value;
        };
        const bool innerColumn = x >= radius && x < w - radius;
        // Rows [innerFirst, innerEnd) keep their window in the box.
        const int innerFirst = innerColumn ? std::min(radius, h) : h;
        const int innerEnd = innerColumn ? std::max(innerFirst, h - radius) : h;
        if (Direction > 0)
        {
            for (int y = 0; y < innerFirst; ++y)
                edge(y);
            for (int y = innerFirst; y < innerEnd; ++y)
                inner(y);
            for (int y = innerEnd; y < h; ++y)
                edge(y);
        }
        else
        {
            for (int y = h - 1; y >= innerEnd; --y)
                edge(y);
            for (int y = innerEnd - 1; y >= innerFirst; --y)
                inner(y);
            for (int y = innerFirst - 1; y >= 0; --y)
                edge(y);
        }
    }
}

template <size_t N> std::array<TWindowStep, N> FixedWindow(const std::vector<TWindowStep>& steps)
{
    std::array<TWindowStep, N> window{};
    std::copy(steps.begin(), steps.end(), window.begin());
    return window;
}

void WindowPasses(TQROID& d, int radius)
{
    if (radius < 0)
        return;
    // Beyond the larger side a window holds no further box pixel, and its nearer off-box
    // positions already give a smaller distance, so a larger radius changes nothing.
    const int r = std::min(radius, std::max(d.Width, d.Height));
    const ptrdiff_t stride = d.Height;
    const std::vector<TWindowStep> back = HalfWindow(r, 1, stride);
    const std::vector<TWindowStep> ahead = HalfWindow(r, -1, stride);
    if (r == 1)
    {
        // The 3 x 3 chamfer of every analysis: a fixed window the compiler unrolls.
        WindowPass<1>(d, FixedWindow<5>(back), r);
        WindowPass<-1>(d, FixedWindow<5>(ahead), r);
    }
    else
    {
        WindowPass<1>(d, back, r);
        WindowPass<-1>(d, ahead, r);
    }
}

void NeighbourPasses(TQROID& d, double diagonal)
{
    for (int x = 0; x < d.Width; ++x)
        for (int y = 0; y < d.Height; ++y)
            if (d.Mask[x][y] == 1)
            {
                RelaxThrough(d, x, y, x, y - 1, 1.0);
                RelaxThrough(d, x, y, x - 1, y - 1, diagonal);
                RelaxThrough(d, x, y, x - 1, y, 1.0);
                RelaxThrough(d, x, y, x - 1, y + 1, diagonal);
            }
    for (int x = d.Width - 1; x >= 0; --x)
        for (int y = d.Height - 1; y >= 0; --y)
            if (d.Mask[x][y] == 1)
            {
                RelaxThrough(d, x, y, x + 1, y - 1, diagonal);
                RelaxThrough(d, x, y, x + 1, y, 1.0);
                RelaxThrough(d, x, y, x + 1, y + 1, diagonal);
                RelaxThrough(d, x, y, x, y + 1, 1.0);
            }
}

bool IsClass(const TQROIL* region, const wchar_t* name)
{
    return region->ClassName() == name;
}

// Each selected pixel takes the best of the copy's mask-1 values in its window, its own value
// included; better(a, b) tells whether a replaces b.
bool WindowFilter(TQROID* region, int radius, bool allPixels,
                  const std::function<bool(double, double)>& better)
{
    if (region == nullptr || radius < 1)
        return false;
    const TQROID copy(region);
    for (int x = 0; x < region->Width; ++x)
        for (int y = 0; y < region->Height; ++y)
        {
            if (!allPixels && copy.Mask[x][y] != 1)
                continue;
            double& value = region->Values[x][y];
            for (int wx = std::max(0, x - radius); wx <= std::min(region->Width - 1, x + radius);
                 ++wx)
                for (int wy = std::max(0, y - radius);
                     wy <= std::min(region->Height - 1, y + radius); ++wy)
                    if (copy.Mask[wx][wy] == 1 && better(copy.Values[wx][wy], value))
                        value = copy.Values[wx][wy];
        }
    return true;
}

// The lower envelope of the parabolas (t - i)^2 + f[i] over one line (Felzenszwalb and
// Huttenlocher): f[1 .. n] holds the squared distances along the other direction (0 on
// background), f[0] and f[n + 1] the background just off both ends; the squared distance of
// position t to the nearest background is written to f[t] for t = 1 .. n.
class TParabolaEnvelope
{
public:
    void Apply(std::vector<double>& f)
    {
        const int n = static_cast<int>(f.size()) - 2;
        apex_.resize(f.size());
        bound_.resize(f.size() + 1);
        result_.resize(f.size());
        int k = 0;
        apex_[0] = 0;
        bound_[0] = -1e300;
        bound_[1] = 1e300;
        for (int i = 1; i <= n + 1; ++i)
        {
            const double lift = f[static_cast<size_t>(i)] + double(i) * i;
            double s = 0.0;
            for (;;)
            {
                const int j = apex_[static_cast<size_t>(k)];
                s = (lift - (f[static_cast<size_t>(j)] + double(j) * j)) / (2.0 * (i - j));
                if (s > bound_[static_cast<size_t>(k)])
                    break;
                --k;
            }
            ++k;
            apex_[static_cast<size_t>(k)] = i;
            bound_[static_cast<size_t>(k)] = s;
            bound_[static_cast<size_t>(k) + 1] = 1e300;
        }
        k = 0;
        for (int t = 1; t <= n; ++t)
        {
            while (bound_[static_cast<size_t>(k) + 1] < t)
                ++k;
            const int i = apex_[static_cast<size_t>(k)];
            result_[static_cast<size_t>(t)] = double(t - i) * (t - i) + f[static_cast<size_t>(i)];
        }
        std::copy(result_.begin() + 1, result_.begin() + n + 1, f.begin() + 1);
    }

private:
    std::vector<int> apex_;
    std::vector<double> bound_;
    std::vector<double> result_;
};

// Rows whose column distances stay this small take the direct search below: it looks only as far
// as the column distance of each position, and so costs less than the envelope's divisions.
constexpr double NearRowDepth = 16.0;

// The same as the envelope for one line: the squared distance of position t to the nearest
// background is the least (t - i)^2 + f[i] over the positions i nearer t than its own f[t]
// reaches. Whole numbers throughout, so both give the same values.
void NearestAlongShallowRow(std::vector<double>& f, std::vector<double>& scratch)
{
    const int n = static_cast<int>(f.size()) - 2;
    scratch.assign(f.begin(), f.end());
    for (int t = 1; t <= n; ++t)
    {
        double best = scratch[static_cast<size_t>(t)];
        for (int step = 1; double(step) * step < best; ++step)
        {
            const double offset = double(step) * step;
            const double before = t - step >= 0 ? scratch[static_cast<size_t>(t - step)] : 0.0;
            const double after = t + step <= n + 1 ? scratch[static_cast<size_t>(t + step)] : 0.0;
            best = std::min(best, offset + std::min(before, after));
        }
        f[static_cast<size_t>(t)] = best;
    }
}

} // namespace

std::unique_ptr<TQROID> EuclideanDistanceTransform(const TQROIL* region, int metric, int radius)
{
    if (region == nullptr || metric < 0 || metric > 2)
        return nullptr;
    auto d = std::make_unique<TQROID>(region->Width, region->Height);
    for (int x = 0; x < region->Width; ++x)
    {
        const uint8_t* source = region->Mask[x];
        uint8_t* mask = d->Mask[x];
        double* values = d->Values[x];
        for (int y = 0; y < region->Height; ++y)
        {
            mask[y] = source[y];
            values[y] = source[y] != 0 ? Unreached : 0.0;
        }
    }
    if (metric == 0)
        WindowPasses(*d, radius);
    else
        NeighbourPasses(*d, metric == 1 ? 2.0 : 1.0);
    d->X0 = region->X0;
    d->Y0 = region->Y0;
    return d;
}

std::unique_ptr<TQROID> ToDoubleROI(const TQROIL* region)
{
    if (region == nullptr ||
        !(IsClass(region, L"TQROID") || IsClass(region, L"TQROII") || IsClass(region, L"TQROIU")))
        return nullptr;
    return std::make_unique<TQROID>(region);
}

std::unique_ptr<TQROII> ToIntROI(const TQROIL* region)
{
    if (region == nullptr)
        return nullptr;
    if (IsClass(region, L"TQROID"))
    {
        ShowMessage(L"Internal error #100989");
        return nullptr;
    }
    if (!(IsClass(region, L"TQROII") || IsClass(region, L"TQROIU")))
        return nullptr;
    return std::make_unique<TQROII>(region);
}

std::unique_ptr<TQROIU> IntToGreyROI(const TQROII* region)
{
    if (region == nullptr)
        return nullptr;
    auto grey = std::make_unique<TQROIU>(region->Width, region->Height);
    for (int x = 0; x < region->Width; ++x)
        for (int y = 0; y < region->Height; ++y)
        {
            grey->Mask[x][y] = region->Mask[x][y];
            grey->Values[x][y] = static_cast<uint8_t>(static_cast<uint32_t>(region->Values[x][y]));
        }
    return grey;
}

bool MinimumFilterROID(TQROID* region, int radius, bool allPixels)
{
    return WindowFilter(region, radius, allPixels, std::less<double>());
}

bool MaximumFilterROID(TQROID* region, int radius, bool allPixels)
{
    return WindowFilter(region, radius, allPixels, std::greater<double>());
}

double PointDistance(double x1, double x2, double y1, double y2, int metric)
{
    const double dx = x1 - x2;
    const double dy = y1 - y2;
    switch (metric)
    {
    case 0:
        return std::sqrt(dx * dx + dy * dy);
    case 1:
        return std::fabs(dx) + std::fabs(dy);
    case 2:
        return std::max(std::fabs(dx), std::fabs(dy));
    default:
        return 0.0;
    }
}

std::unique_ptr<TQROID> ExactDistanceMap(const TQROIL* region)
{
    if (region == nullptr)
        return nullptr;
    const int width = region->Width;
    const int height = region->Height;
    auto d = std::make_unique<TQROID>(width, height);
    // Along each column: the distance to the nearest background in the column.
    for (int x = 0; x < width; ++x)
    {
        const uint8_t* mask = region->Mask[x];
        std::copy(mask, mask + height, d->Mask[x]);
        double* values = d->Values[x];
        double run = 0.0;
        for (int y = 0; y < height; ++y)
        {
            run = mask[y] != 0 ? run + 1.0 : 0.0;
            values[y] = run;
        }
        run = 0.0;
        for (int y = height - 1; y >= 0; --y)
        {
            run = mask[y] != 0 ? run + 1.0 : 0.0;
            values[y] = std::min(values[y], run);
        }
    }
    // Along each row: the nearest of those, through the envelope of their squares. Only the
    // span from the row's first to its last inside pixel needs it: the background just beyond
    // either end is nearer than any farther out, and every pixel outside the span stays 0.
    std::vector<double> line;
    std::vector<double> nearScratch;
    TParabolaEnvelope envelope;
    for (int y = 0; y < height; ++y)
    {
        int first = 0;
        while (first < width && region->Mask[first][y] == 0)
            ++first;
        if (first == width)
            continue;
        int last = width - 1;
        while (region->Mask[last][y] == 0)
            --last;
        line.assign(static_cast<size_t>(last - first) + 3, 0.0);
        double deepest = 0.0;
        for (int x = first; x <= last; ++x)
        {
            deepest = std::max(deepest, d->Values[x][y]);
            line[static_cast<size_t>(x - first) + 1] = d->Values[x][y] * d->Values[x][y];
        }
        if (deepest <= NearRowDepth)
            NearestAlongShallowRow(line, nearScratch);
        else
            envelope.Apply(line);
        for (int x = first; x <= last; ++x)
            d->Values[x][y] =
                region->Mask[x][y] != 0 ? std::sqrt(line[static_cast<size_t>(x - first) + 1]) : 0.0;
    }
    d->X0 = region->X0;
    d->Y0 = region->Y0;
    return d;
}
