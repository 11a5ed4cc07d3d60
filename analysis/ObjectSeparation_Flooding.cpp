// The related flooding routines, which the program does not call: lists of components flooded by
// their distances (as the exact separation floods them, without the cut at the necks) or by their
// own values, each giving one label map merged from its parts or a list of pieces.
// Algorithm: per component or region, a flooding of its map; a merged map spans the origin to the
// largest corner of the parts and takes each part's labels at its offset, basin numbers starting
// at 1 in every part; the pieces are the label map's values, one region each, moved to the part's
// offset.
// Cost: one flooding per component, and for a merged map a paste of each part's labels.
// Edges: a component whose metric is refused or whose flooding fails leaves nothing in a merged
// map; regions without values give no piece.

#include "analysis/ObjectSeparation.h"
#include "analysis/ObjectSeparation_Steps.h"
#include "analysis/Watershed.h"
#include "imaging/QListROIL.h"
#include "imaging/QROID.h"
#include "imaging/QROII.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

using namespace SeparationSteps;

namespace
{

using TLabelMaps = std::vector<std::unique_ptr<TQROII>>;

// One map from the origin to the largest corner of the parts, each pasted at its offset.
std::unique_ptr<TQROII> MergeLabelMaps(const TLabelMaps& maps)
{
    int64_t width = 0;
    int64_t height = 0;
    for (const auto& map : maps)
    {
        width = std::max(width, static_cast<int64_t>(map->X0) + map->Width);
        height = std::max(height, static_cast<int64_t>(map->Y0) + map->Height);
    }
    // Sizes no matrix can hold are refused by the matrix allocation.
    const auto side = [](int64_t v) { return static_cast<int>(std::min<int64_t>(v, INT32_MAX)); };
    auto merged = std::make_unique<TQROII>(side(width), side(height));
    for (const auto& map : maps)
        merged->Paste(map.get(), false);
    return merged;
}

// The map's own values flooded, each basin appended as a piece at the map's offset.
void AppendFloodPieces(const TQROID& map, TQListROIL& result)
{
    const std::unique_ptr<TQROII> labels = FloodFromMarkersInt(&map);
    const std::unique_ptr<TQListROIL> pieces = SplitLabelImage(labels.get());
    AppendPiecesAt(*pieces, map.X0, map.Y0, result);
}

std::unique_ptr<TQListTemplate<TQROID>> ValueComponentsOf(const TQROIL* region)
{
    const std::unique_ptr<TQROID> values = ToDoubleROI(region);
    if (!values)
        return nullptr;
    return std::unique_ptr<TQListTemplate<TQROID>>(values->SplitComponents(1));
}

} // namespace

std::unique_ptr<TQROII> SplitByDistanceMerged(const TQROIL* region, int metric, int radius,
                                              double fraction)
{
    if (!region)
        return nullptr;
    const std::unique_ptr<TQListROIL> components = ComponentsOf(*region);
    return FloodDistanceComponentsMerged(components.get(), metric, radius, fraction);
}

std::unique_ptr<TQROII> FloodDistanceComponentsMerged(const TQListROIL* components, int metric,
                                                      int /*radius*/, double fraction)
{
    if (!components)
        return nullptr;
    TLabelMaps maps;
    for (const TQROIL* component : components->Items)
        if (auto labels = FloodDistanceMap(*component, metric, fraction, true))
            maps.push_back(std::move(labels));
    return MergeLabelMaps(maps);
}

std::unique_ptr<TQROII> WatershedOfValuesMerged(const TQROIL* region)
{
    const auto components = ValueComponentsOf(region);
    return components ? FloodComponentsMerged(components.get()) : nullptr;
}

std::unique_ptr<TQROII> FloodComponentsMerged(const TQListTemplate<TQROID>* components)
{
    if (!components)
        return nullptr;
    TLabelMaps maps;
    for (const TQROID* component : components->Items)
    {
        const std::unique_ptr<TQROID> values = ToDoubleROI(component);
        if (auto labels = FloodFromMarkersInt(values.get()))
            maps.push_back(std::move(labels));
    }
    return MergeLabelMaps(maps);
}

std::unique_ptr<TQListROIL> SplitByValuesFlood(const TQROIL* region)
{
    const auto components = ValueComponentsOf(region);
    return components ? SplitComponentsByFlood(components.get()) : std::make_unique<TQListROIL>();
}

std::unique_ptr<TQListROIL> SplitComponentsByFlood(const TQListTemplate<TQROID>* components)
{
    auto result = std::make_unique<TQListROIL>();
    if (components)
        for (const TQROID* component : components->Items)
            AppendFloodPieces(*component, *result);
    return result;
}

std::unique_ptr<TQListROIL> SplitRegionsByFlood(const TQListROIL* regions)
{
    auto result = std::make_unique<TQListROIL>();
    if (regions)
        for (const TQROIL* region : regions->Items)
            if (const std::unique_ptr<TQROID> values = ToDoubleROI(region))
                AppendFloodPieces(*values, *result);
    return result;
}
