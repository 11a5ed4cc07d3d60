// Connected components of the mask: labelling, splitting into regions, hole filling and keeping
// the largest component.
// Algorithm: flooding by column runs from each unlabelled seed; seeds are sought column by column,
// each top to bottom, so components are numbered by the column-major position of their first
// pixel, whatever the flood order. Labels are addressed flat, each component's box grows as it
// floods. Hole filling joins the box's runs of background instead (MaskRuns.h). Cost: O(pixels).
// Edges: pixels outside the rectangle are background.
// Preconditions: only bytes equal to 1 belong to a component (a 2 is neither object nor
// background for the flood).

#include "imaging/MaskRuns.h"
#include "imaging/QListROIL.h"
#include "imaging/QROIL.h"
#include "imaging/QStatus.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace
{
struct TBox
{
    int XMinimum = 0;
    int XMaximum = 0;
    int YMinimum = 0;
    int YMaximum = 0;

    void Include(int x, int y)
    {
        XMinimum = std::min(XMinimum, x);
        XMaximum = std::max(XMaximum, x);
        YMinimum = std::min(YMinimum, y);
        YMaximum = std::max(YMaximum, y);
    }
};

// The flat labels of a w x h box, column-major.
struct TLabelPlane
{
    int* Labels = nullptr;
    int Width = 0;
    int Height = 0;
};

// Pushes the start of every run of unlabelled pixels (label 0) in column[from .. to].
void PushRunStarts(const int* column, int x, int from, int to,
                   std::vector<std::pair<int, int>>& seeds)
{
    for (int y = from; y <= to; ++y)
        if (column[y] == 0 && (y == from || column[y - 1] != 0))
            seeds.emplace_back(x, y);
}

// Floods the component of the labelled seed (x0, y0) over labels of 0 with its label; its box.
// Each seed grows to its whole run down the column, and the runs of the neighbouring columns
// that touch it (by an edge, or with 8 neighbours also by a corner) become seeds.
template <int Neighbours>
TBox FloodComponent(const TLabelPlane& plane, int x0, int y0, int label,
                    std::vector<std::pair<int, int>>& seeds)
{
    const int w = plane.Width;
    const int h = plane.Height;
    const int reach = Neighbours == 8 ? 1 : 0;
    TBox box{x0, x0, y0, y0};
    plane.Labels[static_cast<ptrdiff_t>(x0) * h + y0] = 0;
    seeds.assign(1, {x0, y0});
    while (!seeds.empty())
    {
        const auto [x, y] = seeds.back();
        seeds.pop_back();
        int* column = plane.Labels + static_cast<ptrdiff_t>(x) * h;
        if (column[y] != 0)
            continue;
        int top = y;
        while (top > 0 && column[top - 1] == 0)
            --top;
        int bottom = y;
        while (bottom + 1 < h && column[bottom + 1] == 0)
            ++bottom;
        std::fill(column + top, column + bottom + 1, label);
        box.Include(x, top);
        box.Include(x, bottom);
        const int from = std::max(top - reach, 0);
        const int to = std::min(bottom + reach, h - 1);
        if (x > 0)
            PushRunStarts(column - h, x - 1, from, to, seeds);
        if (x + 1 < w)
            PushRunStarts(column + h, x + 1, from, to, seeds);
    }
    return box;
}

bool ColumnReportDue(int column)
{
    const int step = QStatus->ReportStep;
    return step <= 0 || column % step == 0;
}
} // namespace

bool TQROIL::LabelComponents(int**& labels, int*& xMinimum, int*& xMaximum, int*& yMinimum,
                             int*& yMaximum, int& count, int connectivity)
{
    const int w = Width;
    const int h = Height;
    labels = nullptr;
    CreateMatrix(labels, w, h);
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    int* label = labels[0];
    const uint8_t* mask = pixels ? Mask[0] : nullptr;
    // A label of 0 now marks exactly the unreached bytes of 1, so no test reads the mask again.
    for (size_t i = 0; i < pixels; ++i)
        label[i] = -static_cast<int>(mask[i] ^ 1);

    const int neighbours = connectivity == 0 ? 4 : 8;
    const TLabelPlane plane{label, w, h};
    // Each component's box, grown as it floods; entry 0 stays empty.
    std::vector<TBox> boxes{TBox{w, -1, h, -1}};

    count = 0;
    QStatus->InitProgress(0, 0, w - 1, 0);
    std::vector<std::pair<int, int>> seeds;
    size_t seed = 0;
    int cx = 0;
    for (;;)
    {
        ++count;
        // Kept on slot 4 although slot 0 was initialised: the progress bars are set up that way.
        if (ColumnReportDue(cx) && QStatus->ReportProgress(4, cx))
            break;
        while (seed < pixels && label[seed] != 0)
            ++seed;
        if (seed == pixels)
            break;
        cx = static_cast<int>(seed / static_cast<size_t>(h));
        const int cy = static_cast<int>(seed % static_cast<size_t>(h));
        label[seed] = count;
        boxes.push_back(neighbours == 4 ? FloodComponent<4>(plane, cx, cy, count, seeds)
                                        : FloodComponent<8>(plane, cx, cy, count, seeds));
    }

    xMinimum = new int[static_cast<size_t>(count)];
    xMaximum = new int[static_cast<size_t>(count)];
    yMinimum = new int[static_cast<size_t>(count)];
    yMaximum = new int[static_cast<size_t>(count)];
    // boxes holds entry 0 and one per component: count entries.
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        const TBox& box = boxes[i];
        xMinimum[i] = box.XMinimum;
        xMaximum[i] = box.XMaximum;
        yMinimum[i] = box.YMinimum;
        yMaximum[i] = box.YMaximum;
    }
    return true;
}

TQListROIL* TQROIL::SplitComponents(int connectivity)
{
    const TComponentLabels components(*this, connectivity);
    const int* xMin = components.XMin;
    const int* xMax = components.XMax;
    const int* yMin = components.YMin;
    const int* yMax = components.YMax;
    auto* list = new TQListROIL;
    for (int k = 1; k < components.Count; ++k)
    {
        TQROIL* part = CreateNew(xMax[k] - xMin[k] + 1, yMax[k] - yMin[k] + 1);
        list->Add(part);
        part->X0 = static_cast<int32_t>(static_cast<uint32_t>(X0) + static_cast<uint32_t>(xMin[k]));
        part->Y0 = static_cast<int32_t>(static_cast<uint32_t>(Y0) + static_cast<uint32_t>(yMin[k]));
        for (int x = 0; x < part->Width; ++x)
        {
            const int* sourceLabels = components.Labels[xMin[k] + x] + yMin[k];
            const uint8_t* sourceMask = Mask[xMin[k] + x] + yMin[k];
            uint8_t* target = part->Mask[x];
            for (int y = 0; y < part->Height; ++y)
                target[y] = sourceLabels[y] == k ? sourceMask[y] : 0;
        }
    }
    return list;
}

void TQROIL::FillHoles(int connectivity)
{
    // Declines for an empty mask and for set pixels in one column or one row alone.
    int xMin = Width;
    int xMax = -1;
    int yMin = Height;
    int yMax = -1;
    for (int x = 0; x < Width; ++x)
    {
        const int first = FindNonZeroByte(Mask[x], 0, Height);
        if (first == Height)
            continue;
        int last = Height - 1;
        while (Mask[x][last] == 0)
            --last;
        xMin = std::min(xMin, x);
        xMax = x;
        yMin = std::min(yMin, first);
        yMax = std::max(yMax, last);
    }
    const bool spread = xMin < xMax && yMin < yMax;
    if (!spread)
        return;
    // Outside the box the mask is clear, so a background run on the box's edge is outside.
    const TMaskWindow box{Mask[0], Height, xMin, yMin, xMax - xMin + 1, yMax - yMin + 1};
    FillEnclosedBackground(box, connectivity != 0);
}

bool TQROIL::KeepLargestComponent(int connectivity)
{
    TQListROIL* parts = SplitComponents(connectivity);
    const TQROIL* largest = nullptr;
    long largestSize = 0;
    for (const TQROIL* part : parts->Items)
    {
        long size = 0;
        const size_t n = static_cast<size_t>(part->Width) * static_cast<size_t>(part->Height);
        for (size_t i = 0; i < n; ++i)
            size += part->Mask[0][i];
        if (!largest || size > largestSize)
        {
            largest = part;
            largestSize = size;
        }
    }
    Fill(0);
    if (largest)
        MergeMask(largest, true);
    delete parts;
    return largest != nullptr;
}
