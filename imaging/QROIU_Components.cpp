// Component split and selection at a point of the grey region.

#include "imaging/QListROIL.h"
#include "imaging/QListROIU.h"
#include "imaging/QROIScalarFilters.h"
#include "imaging/QROIU.h"

#include <memory>

// The callback does nothing because a grey component needs no work beyond what the shared splitter
// does.
TQListROIU* TQROIU::SplitComponents(int connectivity)
{
    return SplitComponentsInto<TQListROIU, TQROIU>(*this, connectivity,
                                                   [](TQROIU&, int, int, int, int) {});
}

// The split must come before the mask is cleared, as the parts are what the chosen component is
// restored from. If no part holds the point, the mask stays empty.
void KeepComponentAt(TQROIL& selection, int x, int y)
{
    const std::unique_ptr<TQListROIL> parts(selection.SplitComponents(1));
    selection.Fill(0);
    for (int i = 0; i < parts->Count(); ++i)
    {
        const TQROIL* part = parts->Item(i);
        const int px = x - part->X0;
        const int py = y - part->Y0;
        // The box test guards the mask read, and the mask byte decides, since boxes of different
        // components can overlap.
        if (px >= 0 && py >= 0 && px < part->Width && py < part->Height && part->Mask[px][py] != 0)
        {
            selection.MergeMask(part, false);
            return;
        }
    }
}

// This region's own mask is not consulted. The comparison runs in int, so value 5 with tolerance
// 10 accepts -5 .. 15 without byte wrap-around.
TQROIL* TQROIU::SelectRegionAtPoint(int tolerance, int x, int y)
{
    auto* result = new TQROIL(Width, Height);
    if (x < 0 || y < 0 || x >= Width || y >= Height)
        return result;
    const int c = Values[x][y];
    for (int i = 0; i < Width; ++i)
        for (int j = 0; j < Height; ++j)
            result->Mask[i][j] = Values[i][j] >= c - tolerance && Values[i][j] <= c + tolerance;
    KeepComponentAt(*result, x, y);
    return result;
}
