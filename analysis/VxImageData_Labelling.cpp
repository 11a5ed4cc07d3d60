// Cuts the mask of TVxImageData into its 8-connected components, one new TAnalysisData each.
// Algorithm: every column is cut into runs of mask bytes equal to 1; runs of neighbouring
// columns whose rows lie at most one apart belong together (union-find, each set rooted at its
// first run in scan order). A component's first run holds its first pixel met column by
// column, top to bottom, so numbering the roots in run order numbers the components in the
// order a seed search would find them; the new objects follow that order and take their
// pixels run by run. Cost: O(pixels) to find the runs, then O(runs); no per-pixel labels.
// Edges: pixels outside the planes are background. Only mask bytes equal to 1 are objects.
// Abort: the message pump runs as a column-wise seed search would run it (at the first column
// of every search, each search starting at the previous seed's column, and then every 10
// columns), the abort flag is tested at every such column, after every seed and after every
// object; an abort destroys the objects made so far and takes them out of the list again.

#include "analysis/AnalysisData.h"
#include "analysis/AnalysisHost.h"
#include "analysis/VxImageData.h"
#include "imaging/MaskRuns.h"
#include "platform/core/Classes.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Services.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

namespace
{

bool AbortRequested()
{
    return AnalysisAbortFlag != 0;
}

// Rows [Start, End) of one column whose mask bytes are 1.
struct TRun
{
    int Start = 0;
    int End = 0;
};

struct TLabelBox
{
    int MinX = INT_MAX;
    int MaxX = INT_MIN;
    int MinY = INT_MAX;
    int MaxY = INT_MIN;
};

// The runs of every column, in scan order, and the component of every run.
class TRunLabels
{
public:
    explicit TRunLabels(const TVxImageData& data)
        : columnStart_(static_cast<size_t>(data.Width) + 1)
    {
        for (int x = 0; x < data.Width; ++x)
        {
            columnStart_[static_cast<size_t>(x)] = runs_.size();
            AppendRuns(data.Mask[x], data.Height);
        }
        columnStart_.back() = runs_.size();
        sets_ = TRunSets(runs_.size());
        for (int x = 1; x < data.Width; ++x)
            JoinColumns(x - 1, x);
        Number(data.Width);
    }

    int Count() const { return static_cast<int>(seedColumns_.size()); }
    // Columns of the components' first pixels, by label.
    const std::vector<int>& SeedColumns() const { return seedColumns_; }
    const std::vector<TLabelBox>& Boxes() const { return boxes_; }

    template <class Visit> void ForEachRun(Visit&& visit) const
    {
        for (size_t x = 0; x + 1 < columnStart_.size(); ++x)
            for (size_t i = columnStart_[x]; i < columnStart_[x + 1]; ++i)
                visit(static_cast<int>(x), runs_[i], label_[i]);
    }

    // The label (1..n) of the pixel, 0 when it lies in no run.
    int LabelAt(int x, int y) const
    {
        const auto first =
            runs_.begin() + static_cast<std::ptrdiff_t>(columnStart_[static_cast<size_t>(x)]);
        const auto last =
            runs_.begin() + static_cast<std::ptrdiff_t>(columnStart_[static_cast<size_t>(x) + 1]);
        const auto after = std::upper_bound(
            first, last, y, [](int row, const TRun& run) { return row < run.Start; });
        if (after == first || y >= std::prev(after)->End)
            return 0;
        return label_[static_cast<size_t>(std::prev(after) - runs_.begin())];
    }

private:
    void AppendRuns(const uint8_t* mask, int height)
    {
        const uint8_t* end = mask + height;
        const uint8_t* p = mask;
        while (p < end)
        {
            p = static_cast<const uint8_t*>(std::memchr(p, 1, static_cast<size_t>(end - p)));
            if (!p)
                return;
            const uint8_t* q = p + 1;
            while (q < end && *q == 1)
                ++q;
            runs_.push_back({static_cast<int>(p - mask), static_cast<int>(q - mask)});
            p = q;
        }
    }

    // Runs of two neighbouring columns touch when their rows lie at most one apart.
    void JoinColumns(int left, int right)
    {
        const TRun* runs = runs_.data();
        ForTouchingRuns(
            runs + columnStart_[static_cast<size_t>(left)],
            runs + columnStart_[static_cast<size_t>(right)],
            runs + columnStart_[static_cast<size_t>(right)],
            runs + columnStart_[static_cast<size_t>(right) + 1], true,
            [this, runs](const TRun& a, const TRun& b)
            { sets_.Join(static_cast<size_t>(&a - runs), static_cast<size_t>(&b - runs)); });
    }

    void Number(int width)
    {
        label_.resize(runs_.size());
        for (size_t x = 0; x < static_cast<size_t>(width); ++x)
            for (size_t i = columnStart_[x]; i < columnStart_[x + 1]; ++i)
            {
                const size_t root = sets_.Find(i);
                if (root == i)
                {
                    seedColumns_.push_back(static_cast<int>(x));
                    boxes_.emplace_back();
                    label_[i] = static_cast<int>(seedColumns_.size());
                }
                else
                    label_[i] = label_[root];
                TLabelBox& box = boxes_[static_cast<size_t>(label_[i] - 1)];
                box.MinX = std::min(box.MinX, static_cast<int>(x));
                box.MaxX = std::max(box.MaxX, static_cast<int>(x));
                box.MinY = std::min(box.MinY, runs_[i].Start);
                box.MaxY = std::max(box.MaxY, runs_[i].End - 1);
            }
    }

    std::vector<TRun> runs_;
    std::vector<size_t> columnStart_;
    TRunSets sets_{0};
    std::vector<int> label_;
    std::vector<int> seedColumns_;
    std::vector<TLabelBox> boxes_;
};

// Pumps and tests the flag where a search for one seed after the other would: each search
// starts at the previous seed's column and ends at the column of its seed (the last one at the
// last column). False when an abort was asked for.
bool PumpLikeTheSeedSearch(const std::vector<int>& seedColumns, int width)
{
    int start = 0;
    for (size_t k = 0; k <= seedColumns.size(); ++k)
    {
        const bool seedFound = k < seedColumns.size();
        const int end = seedFound ? seedColumns[k] : width - 1;
        for (int x = start; x <= end; ++x)
        {
            if ((x - start) % 10 == 0)
                ProcessMessages();
            if (AbortRequested())
                return false;
        }
        if (seedFound)
        {
            if (AbortRequested())
                return false;
            start = end;
        }
    }
    return true;
}

// Removes and destroys the objects appended from index first on.
void DropObjectsFrom(TAnalysisDataList& list, int first)
{
    while (list.Count() > first)
        list.Delete(list.Count() - 1);
}

} // namespace

void TVxImageData::LabelObjects(TAnalysisDataList* list)
{
    if (list == nullptr)
        throw EInvalidOperation(L"LabelObjects: no list");
    const int firstNew = list->Count();
    const TRunLabels labels(*this);
    if (!PumpLikeTheSeedSearch(labels.SeedColumns(), Width))
        return;

    const std::vector<TLabelBox>& boxes = labels.Boxes();
    std::vector<TAnalysisData*> objects(static_cast<size_t>(labels.Count()));
    try
    {
        for (size_t i = 0; i < objects.size(); ++i)
        {
            const TLabelBox& box = boxes[i];
            auto object =
                std::make_unique<TAnalysisData>(box.MaxX - box.MinX + 1, box.MaxY - box.MinY + 1);
            object->X0 =
                static_cast<int>(static_cast<uint32_t>(X0) + static_cast<uint32_t>(box.MinX));
            object->Y0 =
                static_cast<int>(static_cast<uint32_t>(Y0) + static_cast<uint32_t>(box.MinY));
            objects[i] = object.get();
            list->Add(std::move(object));
            if (AbortRequested())
            {
                DropObjectsFrom(*list, firstNew);
                return;
            }
        }
    }
    catch (...)
    {
        DropObjectsFrom(*list, firstNew);
        throw;
    }

    // Run by run (boxes of nested objects overlap, runs never do).
    labels.ForEachRun(
        [&](int x, const TRun& run, int label)
        {
            const TLabelBox& box = boxes[static_cast<size_t>(label - 1)];
            TAnalysisData& object = *objects[static_cast<size_t>(label - 1)];
            const int length = run.End - run.Start;
            std::copy_n(Values[x] + run.Start, length,
                        object.Values[x - box.MinX] + (run.Start - box.MinY));
            std::fill_n(object.Mask[x - box.MinX] + (run.Start - box.MinY), length, uint8_t{1});
        });

    // Each object takes the contour points that lie in it, moved into its own frame.
    for (int i = 0; i < Contour.Count; ++i)
    {
        const int cx = *CheckedIntAt(Contour.X, i);
        const int cy = *CheckedIntAt(Contour.Y, i);
        if (!InBounds(cx, cy))
            continue;
        const int label = labels.LabelAt(cx, cy);
        if (label < 1)
            continue;
        const TLabelBox& box = boxes[static_cast<size_t>(label - 1)];
        TAnalysisData* object = objects[static_cast<size_t>(label - 1)];
        object->Contour.Append(cx - box.MinX, cy - box.MinY);
        object->Contour.OriginX = object->X0;
        object->Contour.OriginY = object->Y0;
    }
}
