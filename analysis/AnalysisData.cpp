// TAnalysisData: hole filling and Feret diameters of the working pixel data.
// FillHoles: the frame of the mask is cleared, then the background is flooded 8-connected
// from the frame; every pixel the flood does not reach becomes part of the mask. O(pixels).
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

// Marks in reached every background pixel (mask 0) 8-connected to the mask's frame.
void FloodBackgroundFromFrame(const TVxImageData& data, TBytePlane& reached)
{
    std::vector<std::pair<int, int>> queue;
    const auto enter = [&](int x, int y)
    {
        if (data.InBounds(x, y) && reached[x][y] == 0 && data.Mask[x][y] == 0)
        {
            reached[x][y] = 1;
            queue.emplace_back(x, y);
        }
    };
    for (int x = 0; x < data.Width; ++x)
    {
        enter(x, 0);
        enter(x, data.Height - 1);
    }
    for (int y = 0; y < data.Height; ++y)
    {
        enter(0, y);
        enter(data.Width - 1, y);
    }
    for (size_t head = 0; head < queue.size(); ++head)
    {
        const auto [px, py] = queue[head];
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                enter(px + dx, py + dy);
    }
}

} // namespace

void TAnalysisData::FillHoles()
{
    if (Width < 1 || Height < 1)
        return;
    // Kept: the frame is cleared first, so border pixels of the mask are lost for good.
    Mask.ClearFrame();
    TBytePlane outside(Width, Height);
    FloodBackgroundFromFrame(*this, outside);
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
            Mask[x][y] = outside[x][y] == 0 ? 1 : 0;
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
