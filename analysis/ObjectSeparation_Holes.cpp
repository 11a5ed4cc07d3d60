// The wide holes of a component filled before its distances are measured: a ring (a dish's rim,
// a colony whose middle fell below the threshold, a bubble's wall) then rises towards the middle
// it encloses and floods as one basin, instead of one for every ripple of its wall's width. A hole
// is wide when its largest distance to the component exceeds the component's own largest
// distance to the background; the gap between objects touching round it is narrower than they
// are and stays a hole, as filling it would raise a false peak among them.
// Cost: a hole filling of the component's box; with holes, a distance map of the component and
// of each hole.
#include "analysis/ObjectSeparation.h"
#include "analysis/Watershed.h"
#include "imaging/QListROIL.h"
#include "imaging/QROID.h"
#include "imaging/QROII.h"

#include <algorithm>
#include <cstddef>
#include <memory>

namespace
{

double LargestDistance(const TQROIL& region)
{
    const std::unique_ptr<TQROID> distances = ExactDistanceMap(&region);
    const size_t pixels = static_cast<size_t>(region.Width) * static_cast<size_t>(region.Height);
    double largest = 0.0;
    for (size_t i = 0; i < pixels; ++i)
        if (distances->Mask[0][i] == 1)
            largest = std::max(largest, distances->Values[0][i]);
    return largest;
}

} // namespace

std::unique_ptr<TQROIL> WithWideHolesFilled(const TQROIL& component)
{
    auto filled = std::make_unique<TQROIL>(&component);
    filled->FillHoles(0);
    if (filled->CountPixels(false) == component.CountPixels(false))
        return nullptr;
    TQROIL holes(component.Width, component.Height);
    for (int x = 0; x < component.Width; ++x)
        for (int y = 0; y < component.Height; ++y)
            holes.Mask[x][y] = filled->Mask[x][y] == 1 && component.Mask[x][y] != 1 ? 1 : 0;
    const double wall = LargestDistance(component);
    bool wide = false;
    // Holes are the background that 4-neighbour steps cannot lead out of the component.
    const std::unique_ptr<TQListROIL> parts(holes.SplitComponents(0));
    for (const TQROIL* hole : parts->Items)
    {
        if (LargestDistance(*hole) > wall)
        {
            wide = true;
            continue;
        }
        for (int x = 0; x < hole->Width; ++x)
            for (int y = 0; y < hole->Height; ++y)
                if (hole->Mask[x][y] == 1)
                    filled->Mask[hole->X0 + x][hole->Y0 + y] = 0;
    }
    return wide ? std::move(filled) : nullptr;
}

void ClearHoles(const TQROIL& component, TQROII& labels)
{
    for (int x = 0; x < component.Width; ++x)
        for (int y = 0; y < component.Height; ++y)
            if (component.Mask[x][y] != 1)
            {
                labels.Values[x][y] = -1;
                labels.Mask[x][y] = 0;
            }
}
