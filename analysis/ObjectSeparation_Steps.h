#pragma once
// The steps of the separation that more than one of its files uses (ObjectSeparation.cpp: the
// components, the pieces placed at an offset and the flooding of a component's distances;
// ObjectSeparation_Labels.cpp: the parts of equal value of a label map). Not for use outside the
// separation.

#include <cstdint>
#include <memory>

class TQListROIL;
class TQROII;
class TQROIL;

namespace SeparationSteps
{
// The 8-connected components of a region; SplitComponents only reads the region.
std::unique_ptr<TQListROIL> ComponentsOf(const TQROIL& region);

// Offsets add like the library's: wrapping at 32 bits.
inline int32_t WrappedSum(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Appends a plain copy of every piece, moved by (x0, y0).
void AppendPiecesAt(const TQListROIL& pieces, int32_t x0, int32_t y0, TQListROIL& result);

// The distance map of a component, lifted at the ridges between pixels, smoothed, with the top
// clipped unless fraction is 1, negated and flooded, in the component with its wide holes filled
// (their pixels take no label). The distances are exact: the 3 x 3 chamfer
// steps of the metric and radius asked for (0 and 1) leave ripples of sqrt 2 - 1 as deep as the top
// of a small object beside its neighbour. Null when the metric is refused. With cutFrom, the
// component is a part cut from that region at its necks.
std::unique_ptr<TQROII> FloodDistanceMap(const TQROIL& component, int metric, double fraction,
                                         bool linesBetweenAllBasins,
                                         const TQROIL* cutFrom = nullptr);

// The 8-connected parts of equal value among the mask pixels, as plain regions at their boxes
// (map coordinates plus the map's offset), by ascending value and, within a value, by their first
// pixel column by column: the pieces that splitting by value and then each region into its
// components gives. The runs of equal value are joined across neighbouring columns; a part's
// lowest run holds its first pixel, so numbering the parts by it keeps that order.
std::unique_ptr<TQListROIL> EqualValueParts(const TQROII& labels);
} // namespace SeparationSteps
