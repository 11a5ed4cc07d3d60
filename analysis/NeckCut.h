#pragma once
// Cutting a region of touching objects where its outline pinches: two dents of the outline face
// each other across a neck not much wider than the thinner of the two parts it joins. The
// flooding of the distance map cannot part such a pair when the smaller object has no distance
// peak of its own (it sits on the shoulder of its neighbour); its outline still shows the dents,
// or one of them where the threshold filled the notch on the other side.

#include "platform/core/Types.h"

#include <memory>

class TQROIL;
class TQListROIL;

// The region's parts where its outline pinches, each cut again where it has a neck of its own,
// as plain regions at their boxes in the region's frame plus its offset; the pixels of a cut line
// belong to no part. Empty when no neck qualifies. With fraction below 1 the separation clips the
// distance map at that percentile; a neck whose middle lies as far from the background as the
// clipped top, which would join the tops into one plateau, is not cut either. Frame is the
// analysis region's bounds in the region's coordinates (none when empty): where its edge cut the
// object, the outline is not the object's, and a dent facing it is no neck.
std::unique_ptr<TQListROIL> CutAtNecks(const TQROIL& region, double fraction,
                                       const TRect& frame = {});
