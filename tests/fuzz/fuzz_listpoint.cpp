// Reads the input as a point list file, checks that a list it accepts saves and reads back the
// same points, and runs the list's measures over them (small lists also through the mask
// filters and the bitmap).
#include "imaging/QLine.h"
#include "imaging/QListPoint.h"
#include "platform/graphics/Graphics.h"
#include "tests/fuzz/FuzzFile.h"

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace
{
std::vector<std::pair<int, int>> CoordinatesOf(const TQListPoint& list)
{
    std::vector<std::pair<int, int>> points;
    for (const TQPoint* p : list.Items)
        points.emplace_back(p->x, p->y);
    return points;
}

// The filters and the bitmap allocate the points' bounding box: only for a small one.
void RunPictureOperations(TQListPoint& list)
{
    int minX = 0;
    int minY = 0;
    int maxX = 0;
    int maxY = 0;
    if (!list.MinXY(minX, minY) || !list.MaxXY(maxX, maxY) || minX < 0 || minY < 0 || maxX > 255 ||
        maxY > 255)
        return;
    std::unique_ptr<TBitmap>(list.ToBitmap());
    std::unique_ptr<TQListPoint>(list.SelectByNeighbourCount(2));
    list.FilterChains();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TQListPoint list;
    if (!list.LoadFromFile(WriteFuzzFile("points.txt", data, size)))
        return 0;

    const String saved = FuzzFileName("saved.txt");
    list.SaveToFile(saved);
    TQListPoint again;
    if (!again.LoadFromFile(saved) || CoordinatesOf(again) != CoordinatesOf(list))
        std::abort();

    double cx = 0;
    double cy = 0;
    list.Centroid(cx, cy);
    list.PathLength();
    std::unique_ptr<TQLine>(list.FitPrincipalAxisLine());
    list.RotateOrder(static_cast<int>(size));
    RunPictureOperations(list);
    return 0;
}
