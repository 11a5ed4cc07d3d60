// Peaks that the percentile clipping would join: the clipping flattens every distance from the
// clip value up into one plateau, and where two objects touch along a neck whose distance lies
// within the level of the clip value, their tops merge through it into one minimum of the
// flooding, so one basin takes both. Each of two such peaks that rises far enough above the
// saddle where they meet keeps its top one level above the plateau and opens its own basin.
// Ripples of the distances stay flat, and a neck below the clip value's level stays clipped.
// Cost: a sort and a union of the pixels at or above the clip value (the top few percent).
#include "analysis/ObjectSeparation.h"
#include "imaging/QROID.h"
#include "support/KvUtil_Numbers.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace
{

// How far, in distance steps, a peak must stand above the saddle to its neighbour to count as
// an object's own: ripples of the distances along one object rise less than half a step, the
// tops of touching objects more than three quarters.
constexpr double SeparatePeakDepth = 0.6;

struct TPeakPixel
{
    double Distance = 0.0;
    size_t Position = 0;
};

// Joins the pixels from the highest distance down; a join within the clip value's level of two
// parts whose peaks both stand SeparatePeakDepth above the joining pixel marks both parts as
// separate tops.
class TPeakUnion
{
public:
    TPeakUnion(size_t planeSize, int top) : part_(planeSize, NoPart), top_(top) {}

    void Add(const TPeakPixel& pixel, const std::vector<size_t>& neighbours)
    {
        size_t own = members_.size();
        members_.push_back({pixel.Position});
        peaks_.push_back(pixel.Distance);
        part_[pixel.Position] = own;
        for (const size_t q : neighbours)
        {
            const size_t other = part_[q];
            if (other == NoPart || other == own)
                continue;
            own = Join(own, other, pixel);
        }
    }

    // The pixels of the separate tops, and the pixels where two of them met.
    const std::vector<size_t>& Tops() const { return tops_; }
    const std::vector<size_t>& Saddles() const { return saddles_; }

private:
    static constexpr size_t NoPart = static_cast<size_t>(-1);

    size_t Join(size_t a, size_t b, const TPeakPixel& pixel)
    {
        if (members_[a].size() < members_[b].size())
            std::swap(a, b);
        if (pixel.Distance < top_ + 1 && peaks_[a] - pixel.Distance >= SeparatePeakDepth &&
            peaks_[b] - pixel.Distance >= SeparatePeakDepth)
        {
            tops_.insert(tops_.end(), members_[a].begin(), members_[a].end());
            tops_.insert(tops_.end(), members_[b].begin(), members_[b].end());
            saddles_.push_back(pixel.Position);
        }
        for (const size_t m : members_[b])
            part_[m] = a;
        members_[a].insert(members_[a].end(), members_[b].begin(), members_[b].end());
        members_[b].clear();
        members_[b].shrink_to_fit();
        peaks_[a] = std::max(peaks_[a], peaks_[b]);
        return a;
    }

    std::vector<size_t> part_;
    int top_ = 0;
    std::vector<std::vector<size_t>> members_;
    std::vector<double> peaks_;
    std::vector<size_t> tops_;
    std::vector<size_t> saddles_;
};

} // namespace

void KeepSeparatePeaks(TQROID* clipped, const TQROID* distances)
{
    if (!clipped || !distances || clipped->Width != distances->Width ||
        clipped->Height != distances->Height)
        return;
    const int width = clipped->Width;
    const int height = clipped->Height;
    const size_t stride = static_cast<size_t>(height);
    const size_t planeSize = static_cast<size_t>(width) * stride;
    const uint8_t* mask = clipped->Mask[0];
    const double* original = distances->Values[0];
    double* values = clipped->Values[0];
    bool any = false;
    int top = 0;
    for (size_t i = 0; i < planeSize; ++i)
        if (mask[i] == 1)
        {
            top = any ? std::max(top, TruncToInt(values[i])) : TruncToInt(values[i]);
            any = true;
        }
    // The clipping leaves the pixels of its own level that sort before the percentile above
    // the plateau; flooded at levels finer than whole steps they would be tops of their own.
    std::vector<TPeakPixel> plateau;
    for (size_t i = 0; i < planeSize; ++i)
        if (mask[i] == 1 && original[i] >= top)
        {
            plateau.push_back({original[i], i});
            values[i] = top;
        }
    std::stable_sort(plateau.begin(), plateau.end(),
                     [](const TPeakPixel& a, const TPeakPixel& b)
                     { return a.Distance > b.Distance; });
    TPeakUnion peaks(planeSize, top);
    std::vector<bool> onPlateau(planeSize, false);
    std::vector<size_t> neighbours;
    for (const TPeakPixel& pixel : plateau)
    {
        const int x = static_cast<int>(pixel.Position / stride);
        const int y = static_cast<int>(pixel.Position % stride);
        neighbours.clear();
        for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, width - 1); ++nx)
            for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, height - 1); ++ny)
            {
                const size_t q = static_cast<size_t>(nx) * stride + static_cast<size_t>(ny);
                if (onPlateau[q])
                    neighbours.push_back(q);
            }
        peaks.Add(pixel, neighbours);
        onPlateau[pixel.Position] = true;
    }
    for (const size_t p : peaks.Tops())
        values[p] = top + 1;
    for (const size_t p : peaks.Saddles())
        values[p] = top;
}
