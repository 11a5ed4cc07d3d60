// Contour operations of TVxImageData: the border pixels of the mask, thinning the contour out,
// the longest chord, the narrowest neck line and stamping a point list into the mask.
// Algorithms: FindContour is one column-major scan, O(pixels); the border test looks at the
// four side neighbours, sixteen rows a step, and the plane's frame counts as border.
// FindLongestChord and FindNeckLine compare every pair of contour points, O(n^2);
// KeepEveryNthContourPoint deletes point by point through the list, so the box follows the list's
// own deletion rules. Edges: an empty contour gives no chord (the ends stay -1) and no neck (a zero
// segment). Preconditions: mask bytes are 0 or 1; contour points lie in this data's own frame.

#include "analysis/VxImageData.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <emmintrin.h>
#include <vector>

namespace
{

__m128i Load16(const uint8_t* bytes)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// The bits of the border pixels among rows y .. y + 15 of an inner column (rows y - 1 and
// y + 16 must exist).
unsigned BorderBits(const uint8_t* left, const uint8_t* column, const uint8_t* right, int y)
{
    const __m128i ones = _mm_set1_epi8(1);
    const __m128i sidesSet = _mm_and_si128(_mm_cmpeq_epi8(Load16(left + y), ones),
                                           _mm_cmpeq_epi8(Load16(right + y), ones));
    const __m128i aboveSet = _mm_cmpeq_epi8(Load16(column + y - 1), ones);
    const __m128i belowClear = _mm_cmpeq_epi8(Load16(column + y + 1), _mm_setzero_si128());
    const __m128i inner = _mm_andnot_si128(belowClear, _mm_and_si128(sidesSet, aboveSet));
    const __m128i border = _mm_andnot_si128(inner, _mm_cmpeq_epi8(Load16(column + y), ones));
    return static_cast<unsigned>(_mm_movemask_epi8(border));
}

// Appends the rows of one column's border pixels: mask pixels with a side neighbour outside
// the mask, or on the plane's frame. The lower neighbour is tested for 0 and the others for
// "not 1" (kept: the two differ only for bytes other than 0 and 1). left and right are the
// neighbour columns, null on the frame.
void AppendBorderRows(const uint8_t* left, const uint8_t* column, const uint8_t* right, int height,
                      int x, std::vector<int>& xs, std::vector<int>& ys)
{
    const auto append = [&](int y)
    {
        xs.push_back(x);
        ys.push_back(y);
    };
    if (!left || !right || height < 3)
    {
        for (int y = 0; y < height; ++y)
            if (column[y] == 1)
                append(y);
        return;
    }
    if (column[0] == 1)
        append(0);
    int y = 1;
    // Sixteen rows a step; inside an object (or outside all) no bit is set.
    for (; y + 16 < height; y += 16)
        for (unsigned bits = BorderBits(left, column, right, y); bits != 0; bits &= bits - 1)
            append(y + std::countr_zero(bits));
    for (; y < height - 1; ++y)
        if (column[y] == 1 &&
            (left[y] != 1 || right[y] != 1 || column[y - 1] != 1 || column[y + 1] == 0))
            append(y);
    if (column[height - 1] == 1)
        append(height - 1);
}

} // namespace

void TVxImageData::FindContour()
{
    std::vector<int> xs;
    std::vector<int> ys;
    for (int x = 0; x < Width; ++x)
    {
        const bool inner = x > 0 && x < Width - 1;
        AppendBorderRows(inner ? Mask[x - 1] : nullptr, Mask[x], inner ? Mask[x + 1] : nullptr,
                         Height, x, xs, ys);
    }
    // Resize leaves the box as it was.
    Contour.Resize(static_cast<int>(xs.size()), -1);
    std::copy(xs.begin(), xs.end(), Contour.X.Items.begin());
    std::copy(ys.begin(), ys.end(), Contour.Y.Items.begin());
}

void TVxImageData::KeepEveryNthContourPoint(int n)
{
    if (n < 1)
        return;
    for (int i = Contour.Count - 1; i >= 0; --i)
        if (i % n != 0)
            Contour.Delete(i);
}

void TVxImageData::FindLongestChord()
{
    if (Contour.Count < 1)
    {
        // No contour, no chord: the ends keep their "not computed" mark.
        ChordX1 = ChordY1 = ChordX2 = ChordY2 = -1;
        return;
    }
    Contour.FarthestPair(ChordX1, ChordY1, ChordX2, ChordY2);
}

std::unique_ptr<TContourLine> TVxImageData::FindNeckLine() const
{
    auto line = std::make_unique<TContourLine>();
    line->SetWithOffset(0.0f, 0.0f, 0.0f, 0.0f, X0, Y0);
    const int n = Contour.Count;
    float best = 1.0e38f;
    for (int i = 0; i < n; ++i)
    {
        const int xi = *CheckedIntAt(Contour.X, i);
        const int yi = *CheckedIntAt(Contour.Y, i);
        for (int d = 3; d <= n / 2; ++d)
        {
            const int j = (i + d) % n;
            const auto dx = static_cast<float>(xi - *CheckedIntAt(Contour.X, j));
            const auto dy = static_cast<float>(yi - *CheckedIntAt(Contour.Y, j));
            const auto steps = static_cast<float>(d);
            const float score = (dx * dx + dy * dy) / (steps * steps);
            if (score < best)
            {
                best = score;
                line->X1 = static_cast<float>(xi);
                line->Y1 = static_cast<float>(yi);
                line->X2 = static_cast<float>(*CheckedIntAt(Contour.X, j));
                line->Y2 = static_cast<float>(*CheckedIntAt(Contour.Y, j));
            }
        }
    }
    line->UnitValid = 0;
    return line;
}

bool TVxImageData::PointsToMask(const TContourPoints* points)
{
    if (points == nullptr)
        return false;
    bool allInside = true;
    for (int i = 0; i < points->Count; ++i)
    {
        const int x = *CheckedIntAt(points->X, i);
        const int y = *CheckedIntAt(points->Y, i);
        if (x >= 0 && x < Width && y >= 0 && y < Height)
            Mask[x][y] = 1;
        else
            allInside = false;
    }
    return allInside;
}
