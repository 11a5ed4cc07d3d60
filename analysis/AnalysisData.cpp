// TAnalysisData: hole filling and Feret diameters of the working pixel data.
// FillHoles: the frame of the mask is cleared, then every run of background that is not
// 8-connected to the frame becomes part of the mask (MaskRuns.h). The columns are cut into runs
// in bands on the workers; the joining of the runs is sequential and O(runs), so the result
// does not depend on the bands. O(pixels) time, O(runs) extra memory.
// CalcFeretDiameters: for each of N angles over a quarter turn the contour is projected on
// the angle's direction and on its normal; the extents (+1 for the pixel width) give 2 x N
// caliper widths over a half turn. O(N x contour points).

#include "analysis/AnalysisData.h"

#include "analysis/ParallelSteps.h"
#include "imaging/MaskRuns.h"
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

// ---- Holes ---------------------------------------------------------------------------------

void TAnalysisData::FillHoles()
{
    if (Width < 1 || Height < 1)
        return;
    // Kept: the frame is cleared first, so border pixels of the mask are lost for good.
    Mask.ClearFrame();
    // The cleared frame is one connected piece of background, so the background on the edge
    // is all outside.
    const TMaskWindow whole{Mask[0], Height, 0, 0, Width, Height};
    FillEnclosedBackground(
        whole, true, [this](int count, const auto& cut) { ForEachColumnBand(count, Height, cut); });
}

// ---- Feret diameters -------------------------------------------------------------------------

namespace
{

// The cosines and sines of angle k x quarter turn / N, k = 0 .. N - 1.
void FillFeretAngles(int N, double* cosines, double* sines)
{
    const double quarterTurn = 1.5707963267948966;
    for (int k = 0; k < N; ++k)
    {
        const double theta = static_cast<double>(k) * quarterTurn / N;
        cosines[k] = std::cos(theta);
        sines[k] = std::sin(theta);
    }
}

// The angles of the last N asked for on this thread: every object asks for the same N.
struct TFeretAngles
{
    int N = -1;
    std::vector<double> Cosines;
    std::vector<double> Sines;

    static const TFeretAngles& Of(int N)
    {
        thread_local TFeretAngles angles;
        if (angles.N != N)
        {
            const auto count = static_cast<size_t>(std::max(N, 0));
            angles.Cosines.assign(count, 0.0);
            angles.Sines.assign(count, 0.0);
            FillFeretAngles(N, angles.Cosines.data(), angles.Sines.data());
            angles.N = N;
        }
        return angles;
    }
};

} // namespace

bool TAnalysisData::InitFeretTables(int N)
{
    const auto count = static_cast<size_t>(std::max(N, 0));
    cosineTable_ = std::make_unique<double[]>(count);
    sineTable_ = std::make_unique<double[]>(count);
    FillFeretAngles(N, cosineTable_.get(), sineTable_.get());
    return true;
}

bool TAnalysisData::CalcFeretDiameters(int N, double& min, double& max, double& ratio)
{
    const TFeretAngles& angles = TFeretAngles::Of(N);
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
            RotatedExtents(points, angles.Cosines[static_cast<size_t>(k)],
                           angles.Sines[static_cast<size_t>(k)], [](const auto& p) { return p; });
        min = std::min({min, extents.U, extents.V});
        max = std::max({max, extents.U, extents.V});
    }
    if (max > 0.0)
        ratio = min / max;
    else
        min = max = ratio = -1.0; // no contour (or no angle): nothing measured
    return true;
}
