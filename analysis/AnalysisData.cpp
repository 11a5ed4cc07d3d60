// TAnalysisData: hole filling and Feret diameters of the working pixel data.
// FillHoles: the frame of the mask is cleared, then the background is flooded 8-connected
// from the frame; every pixel the flood does not reach becomes part of the mask. The flood
// grows whole column runs, so it costs O(pixels) time and O(runs) extra memory (its seed
// stack), not a plane or a queue of pixels.
// CalcFeretDiameters: for each of N angles over a quarter turn the contour is projected on
// the angle's direction and on its normal; the extents (+1 for the pixel width) give 2 x N
// caliper widths over a half turn. O(N x contour points).

#include "analysis/AnalysisData.h"

#include "imaging/QPoint.h"
#include "platform/core/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <vector>

TAnalysisData::TAnalysisData(int width, int height) : TVxImageData(width, height)
{
}

TAnalysisData::TAnalysisData(const TVxImageData* source) : TVxImageData(*source)
{
}

TAnalysisData::~TAnalysisData() = default;

// ---- Holes -----------------------------------------------------------------------------------

namespace
{

// A background pixel the flood from the frame has reached; masks otherwise hold 0 and 1.
constexpr uint8_t Reached = 2;

struct TSeed
{
    int X = 0;
    int Y = 0;
};

// Pushes one seed per run of background pixels in column[from..to].
void PushRunStarts(const uint8_t* column, int x, int from, int to, std::vector<TSeed>& seeds)
{
    for (int y = from; y <= to; ++y)
        if (column[y] == 0 && (y == from || column[y - 1] != 0))
            seeds.push_back({x, y});
}

// Marks Reached every background pixel (0) of mask 8-connected to (0, 0). Column runs: a
// seed grows to its whole run of background in its column, and the runs of the two
// neighbouring columns that touch it (diagonals included) become seeds.
void FloodBackgroundFrom00(TBytePlane& mask, int width, int height)
{
    std::vector<TSeed> seeds{{0, 0}};
    while (!seeds.empty())
    {
        const TSeed seed = seeds.back();
        seeds.pop_back();
        uint8_t* column = mask[seed.X];
        if (column[seed.Y] != 0)
            continue;
        int top = seed.Y;
        while (top > 0 && column[top - 1] == 0)
            --top;
        int bottom = seed.Y;
        while (bottom + 1 < height && column[bottom + 1] == 0)
            ++bottom;
        std::fill(column + top, column + bottom + 1, Reached);
        const int from = std::max(top - 1, 0);
        const int to = std::min(bottom + 1, height - 1);
        if (seed.X > 0)
            PushRunStarts(mask[seed.X - 1], seed.X - 1, from, to, seeds);
        if (seed.X + 1 < width)
            PushRunStarts(mask[seed.X + 1], seed.X + 1, from, to, seeds);
    }
}

} // namespace

void TAnalysisData::FillHoles()
{
    if (Width < 1 || Height < 1)
        return;
    // Kept: the frame is cleared first, so border pixels of the mask are lost for good.
    Mask.ClearFrame();
    // Any other value than 0 counts as mask; only Reached may mean outside afterwards.
    for (int x = 0; x < Width; ++x)
        for (uint8_t *v = Mask[x], *end = v + Height; v != end; ++v)
            *v = *v != 0 ? 1 : 0;
    // The cleared frame is one connected piece of background, so (0, 0) reaches all of it.
    FloodBackgroundFrom00(Mask, Width, Height);
    for (int x = 0; x < Width; ++x)
        for (uint8_t *v = Mask[x], *end = v + Height; v != end; ++v)
            *v = *v == Reached ? 0 : 1;
}

// ---- Feret diameters -------------------------------------------------------------------------

bool TAnalysisData::InitFeretTables(int N)
{
    const auto count = static_cast<size_t>(std::max(N, 0));
    cosineTable_ = std::make_unique<double[]>(count);
    sineTable_ = std::make_unique<double[]>(count);
    const double quarterTurn = 1.5707963267948966;
    for (size_t k = 0; k < count; ++k)
    {
        const double theta = static_cast<double>(k) * quarterTurn / N;
        cosineTable_[k] = std::cos(theta);
        sineTable_[k] = std::sin(theta);
    }
    return true;
}

bool TAnalysisData::CalcFeretDiameters(int N, double& min, double& max, double& ratio)
{
    InitFeretTables(N);
    std::vector<std::pair<double, double>> points(static_cast<size_t>(std::max(Contour.Count, 0)));
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = {*CheckedIntAt(Contour.X, static_cast<int>(i)),
                     *CheckedIntAt(Contour.Y, static_cast<int>(i))};

    min = 1e39;
    max = -1e39;
    ratio = -1e39;
    for (int k = 0; k < N && !points.empty(); ++k)
    {
        const TRotatedExtents extents =
            RotatedExtents(points, cosineTable_[static_cast<size_t>(k)],
                           sineTable_[static_cast<size_t>(k)], [](const auto& p) { return p; });
        min = std::min({min, extents.U, extents.V});
        max = std::max({max, extents.U, extents.V});
    }
    if (max > 0.0)
        ratio = min / max;
    else
        min = max = ratio = -1.0; // no contour (or no angle): nothing measured

    cosineTable_.reset();
    sineTable_.reset();
    return true;
}
