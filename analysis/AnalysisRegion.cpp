// The analysis-region mask of a whole-picture working data: the exclusion margins of the
// options, then the inclusion circle, then the contour of what is left.
// Algorithm: clears the margin columns and rows, then every pixel farther from the circle's
// centre than its radius (single precision; a pixel exactly on the circle stays).
// Cost: O(pixels) for the margins; the circle tests only the rows it clears and two per column.
// Edges: margins larger than the picture clear the whole mask; negative margins clear nothing; a
// NaN radius clears nothing. Preconditions: FormOptions exists and OptionsFromControls has
// refreshed its fields.

#include "analysis/AnalysisData.h"
#include "analysis/ParallelSteps.h"
#include "options/FormOptions.h"

#include <algorithm>

namespace
{

void ClearColumns(TVxImageData& data, int from, int to)
{
    for (int x = from; x < to; ++x)
        std::fill_n(data.Mask[x], data.Height, uint8_t(0));
}

void ClearRows(TVxImageData& data, int from, int to)
{
    for (int x = 0; x < data.Width; ++x)
        std::fill(data.Mask[x] + from, data.Mask[x] + to, uint8_t(0));
}

// Clears the rows y of a column whose distance dx*dx + dy*dy (dy = y - centreY) lies beyond
// radiusSquared. dy runs monotonically down the column, so the rows inside form one run: the
// rows outside are those before the first row inside and after the last, found by walking in
// from both ends with the very test every row would get.
void ClearOutsideCircle(uint8_t* mask, int height, float dx, float centreY, float radiusSquared)
{
    const auto outside = [=](int y)
    {
        const float dy = static_cast<float>(y) - centreY;
        return dx * dx + dy * dy > radiusSquared;
    };
    int top = 0;
    while (top < height && outside(top))
        ++top;
    int bottom = height;
    while (bottom > top && outside(bottom - 1))
        --bottom;
    std::fill(mask, mask + top, uint8_t(0));
    std::fill(mask + bottom, mask + height, uint8_t(0));
}

// How many of count lines a margin covers.
int MarginLines(int margin, int count)
{
    return std::clamp(margin, 0, count);
}

} // namespace

TRect TAnalysisData::AnalysisFrame() const
{
    const TFormOptions& options = *FormOptions;
    const int left = MarginLines(options.ExclLeft(), Width);
    const int top = MarginLines(options.ExclUp(), Height);
    return Rect(left, top, std::max(left, Width - MarginLines(options.ExclRight(), Width)),
                std::max(top, Height - MarginLines(options.ExclDown(), Height)));
}

void TAnalysisData::ApplyAnalysisRegion()
{
    const TFormOptions& options = *FormOptions;
    ClearColumns(*this, 0, MarginLines(options.ExclLeft(), Width));
    ClearColumns(*this, Width - MarginLines(options.ExclRight(), Width), Width);
    ClearRows(*this, 0, MarginLines(options.ExclUp(), Height));
    ClearRows(*this, Height - MarginLines(options.ExclDown(), Height), Height);

    const float centreX = options.CircleX();
    const float centreY = options.CircleY();
    const float radius = options.CircleRadius();
    const float radiusSquared = radius * radius;
    ForEachColumnBand(Width, Height,
                      [this, centreX, centreY, radiusSquared](int, int first, int end)
                      {
                          for (int x = first; x < end; ++x)
                              ClearOutsideCircle(Mask[x], Height, static_cast<float>(x) - centreX,
                                                 centreY, radiusSquared);
                      });
    FindContour();
}
