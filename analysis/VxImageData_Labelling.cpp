// Cuts the mask of TVxImageData into its 8-connected components, one new TAnalysisData each.
// Algorithm: seeds are searched column by column (top to bottom within a column), each seed
// is flooded breadth-first through one FIFO queue; one pass over the label plane gives every
// bounding box and a second hands each pixel to its object. Labels are 1..n in the order their
// seeds were found, which is the order of the new objects. Cost: O(pixels) time, 4 bytes of
// labels per pixel and 8 bytes of queue per pixel of the largest object.
// Edges: pixels outside the planes are background. Only mask bytes equal to 1 are objects.
// Abort: the message pump runs at the first column of every seed search and then every 10
// columns, and AnalysisAbortFlag is tested at every column, after every seed and after every
// object; an abort destroys the objects made so far and takes them out of the list again.

#include "analysis/AnalysisData.h"
#include "analysis/AnalysisHost.h"
#include "analysis/VxImageData.h"

#include "platform/core/Classes.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Services.h"

#include <algorithm>
#include <climits>
#include <new>
#include <vector>

namespace
{

struct TLabelBox
{
    int MinX = INT_MAX;
    int MaxX = INT_MIN;
    int MinY = INT_MAX;
    int MaxY = INT_MIN;
};

bool AbortRequested()
{
    return AnalysisAbortFlag != 0;
}

// Labels of one plane, indexed like the planes (column-major). 0 = unlabelled object pixel,
// negative = background, 1..n = component.
class TLabelPlane
{
public:
    TLabelPlane(const TVxImageData& data) : data_(data)
    {
        const auto size = static_cast<size_t>(data.Width) * static_cast<size_t>(data.Height);
        try
        {
            labels_.resize(size);
        }
        catch (const std::bad_alloc&)
        {
            throw EOutOfMemory(L"Out of memory for the labels of " + IntToStr(data.Width) +
                               L" x " + IntToStr(data.Height) + L" pixels");
        }
        for (int x = 0; x < data.Width; ++x)
            for (int y = 0; y < data.Height; ++y)
                At(x, y) = -static_cast<int32_t>(data.Mask[x][y] ^ 1u);
    }

    int32_t& At(int x, int y) { return labels_[Index(x, y)]; }
    int32_t At(int x, int y) const { return labels_[Index(x, y)]; }

    // Floods the component of the seed with label; false when an abort was asked for at the
    // seed (the flood itself is not interrupted).
    bool Flood(int seedX, int seedY, int32_t label)
    {
        At(seedX, seedY) = label;
        queue_.clear();
        queue_.push_back(Index(seedX, seedY));
        if (AbortRequested())
            return false;
        static constexpr int Steps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1},
                                            {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
        for (size_t head = 0; head < queue_.size(); ++head)
        {
            const size_t index = queue_[head];
            const int px = static_cast<int>(index / static_cast<size_t>(data_.Height));
            const int py = static_cast<int>(index % static_cast<size_t>(data_.Height));
            for (const auto& step : Steps)
            {
                const int nx = px + step[0];
                const int ny = py + step[1];
                if (data_.InBounds(nx, ny) && At(nx, ny) == 0 && data_.Mask[nx][ny] == 1)
                {
                    At(nx, ny) = label;
                    queue_.push_back(Index(nx, ny));
                }
            }
        }
        return true;
    }

    std::vector<TLabelBox> Boxes(int32_t count) const
    {
        std::vector<TLabelBox> boxes(static_cast<size_t>(count));
        for (int x = 0; x < data_.Width; ++x)
            for (int y = 0; y < data_.Height; ++y)
            {
                const int32_t label = At(x, y);
                if (label < 1)
                    continue;
                TLabelBox& box = boxes[static_cast<size_t>(label - 1)];
                box.MinX = std::min(box.MinX, x);
                box.MaxX = std::max(box.MaxX, x);
                box.MinY = std::min(box.MinY, y);
                box.MaxY = std::max(box.MaxY, y);
            }
        return boxes;
    }

private:
    size_t Index(int x, int y) const
    {
        return static_cast<size_t>(x) * static_cast<size_t>(data_.Height) + static_cast<size_t>(y);
    }

    const TVxImageData& data_;
    std::vector<int32_t> labels_;
    std::vector<size_t> queue_;
};

// Labels every component; the number of labels, or -1 after an abort.
int32_t LabelComponents(const TVxImageData& data, TLabelPlane& labels)
{
    int32_t count = 0;
    int searchStart = 0;
    int seedX = 0;
    int seedY = 0;
    bool seedFound = true;
    while (seedFound)
    {
        seedFound = false;
        for (int x = searchStart; x < data.Width && !seedFound; ++x)
        {
            if ((x - searchStart) % 10 == 0)
                ProcessMessages();
            if (AbortRequested())
                return -1;
            // Everything before the previous seed in scan order is labelled or background, so
            // its column is scanned from the seed's row on: same seeds, O(pixels) in all.
            for (int y = x == searchStart ? seedY : 0; y < data.Height; ++y)
                if (labels.At(x, y) == 0 && data.Mask[x][y] == 1)
                {
                    seedFound = true;
                    seedX = x;
                    seedY = y;
                    break;
                }
        }
        if (!seedFound)
            break;
        if (count == INT32_MAX)
            throw EInvalidOperation(L"Too many objects to label");
        ++count;
        if (!labels.Flood(seedX, seedY, count))
            return -1;
        searchStart = seedX;
    }
    return count;
}

// Removes and destroys the objects appended from index first on.
void DropObjectsFrom(TList& list, int first)
{
    while (list.Count() > first)
    {
        delete static_cast<TAnalysisData*>(list.Last());
        list.Delete(list.Count() - 1);
    }
}

} // namespace

void TVxImageData::LabelObjects(TList* list)
{
    if (list == nullptr)
        throw EInvalidOperation(L"LabelObjects: no list");
    const int firstNew = list->Count();
    TLabelPlane labels(*this);
    const int32_t count = LabelComponents(*this, labels);
    if (count < 0)
        return;

    const std::vector<TLabelBox> boxes = labels.Boxes(count);
    std::vector<TAnalysisData*> objects(static_cast<size_t>(count));
    try
    {
        for (int32_t label = 1; label <= count; ++label)
        {
            const TLabelBox& box = boxes[static_cast<size_t>(label - 1)];
            auto object = std::make_unique<TAnalysisData>(box.MaxX - box.MinX + 1,
                                                          box.MaxY - box.MinY + 1);
            object->X0 = static_cast<int>(static_cast<uint32_t>(X0) + static_cast<uint32_t>(box.MinX));
            object->Y0 = static_cast<int>(static_cast<uint32_t>(Y0) + static_cast<uint32_t>(box.MinY));
            list->Add(object.get());
            objects[static_cast<size_t>(label - 1)] = object.release();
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

    // One pass hands every pixel to its object (boxes of nested objects overlap).
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
        {
            const int32_t label = labels.At(x, y);
            if (label < 1)
                continue;
            const TLabelBox& box = boxes[static_cast<size_t>(label - 1)];
            TAnalysisData& object = *objects[static_cast<size_t>(label - 1)];
            object.Values[x - box.MinX][y - box.MinY] = Values[x][y];
            object.Mask[x - box.MinX][y - box.MinY] = Mask[x][y];
        }

    // Each object takes the contour points that lie in it, moved into its own frame.
    for (int i = 0; i < Contour.Count; ++i)
    {
        const int cx = *CheckedIntAt(Contour.X, i);
        const int cy = *CheckedIntAt(Contour.Y, i);
        if (!InBounds(cx, cy))
            continue;
        const int32_t label = labels.At(cx, cy);
        if (label < 1 || label > count)
            continue;
        const TLabelBox& box = boxes[static_cast<size_t>(label - 1)];
        TAnalysisData* object = objects[static_cast<size_t>(label - 1)];
        object->Contour.Append(cx - box.MinX, cy - box.MinY);
        object->Contour.OriginX = object->X0;
        object->Contour.OriginY = object->Y0;
    }
}
