// Construction, copying and text export of the base region.

#include "imaging/QROIL.h"

#include "imaging/QFormImage.h"
#include "imaging/QImage.h"
#include "imaging/QROIL_Drawing.h"
#include "platform/core/FileIO.h"
#include "platform/graphics/Graphics.h"
#include "platform/ui/ExtControls.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>

// Allocates, copies, shows and exports a region's byte mask. Copies go through CopyMaskFrom, which
// makes a zeroed mask of the current Width and Height and fills in what overlaps the source, so
// both fields must be set before it is called. The mask is indexed column first, with a column's
// rows adjacent in memory, so rows are copied in runs. The region owns its mask, and the
// destructor releases it.
TQROIL::TQROIL(int width, int height, TBulkFill fill) : Width(width), Height(height)
{
    CreateMatrix(Mask, Width, Height, fill);
}

TQROIL::TQROIL(const TQObject* source)
{
    TQROIL::Assign(source, false);
}

namespace
{
// Swaps the sides of a rectangle given the wrong way round.
void NormaliseRect(TRect& rect)
{
    // Left 9 and Right 4 become 4 and 9, giving width 5 instead of -5.
    if (rect.Right < rect.Left)
        std::swap(rect.Left, rect.Right);
    if (rect.Bottom < rect.Top)
        std::swap(rect.Top, rect.Bottom);
}
} // namespace

TQROIL::TQROIL(TRect& rect)
{
    NormaliseRect(rect);
    Width = rect.Width();
    Height = rect.Height();
    CreateMatrix(Mask, Width, Height);
    X0 = rect.Left;
    Y0 = rect.Top;
}

TQROIL::TQROIL(const TQROIL* source, int x, int y, int width, int height)
    : Width(width), Height(height)
{
    CopyMaskFrom(source, x, y);
}

TQROIL::TQROIL(const TQROIL* source, TRect& rect)
{
    NormaliseRect(rect);
    Width = rect.Width();
    Height = rect.Height();
    CopyMaskFrom(source, rect.Left, rect.Top);
}

TQROIL::~TQROIL()
{
    ReleaseMatrix(Mask);
}

void TQROIL::ReplaceMask(int width, int height)
{
    // Allocated before the old mask is released, so an allocation that throws leaves mask and size
    // as they were.
    uint8_t** mask = nullptr;
    CreateMatrix(mask, width, height);
    ReleaseMatrix(Mask);
    Mask = mask;
    Width = width;
    Height = height;
}

// With Width 10 and a source 8 wide, dx = 3 fills columns 0 .. 4 from source columns 3 .. 7, and
// dx = -2 fills columns 2 .. 9 from 0 .. 7. A source that is no region or has no mask leaves the
// new mask zeroed.
bool TQROIL::CopyMaskFrom(const TQObject* source, int dx, int dy)
{
    ReplaceMask(Width, Height);
    const auto* region = dynamic_cast<const TQROIL*>(source);
    if (!region || !region->Mask)
        return true;
    if (dx == 0 && dy == 0 && SameSize(region))
    {
        // One block copy, relying on the columns lying back to back from Mask[0].
        std::memcpy(Mask[0], region->Mask[0], static_cast<size_t>(Width) * Height);
        return true;
    }
    Bordered = false;
    BorderWidth = 0;
    // Only the part of the window that lies on the source is copied; the rest stays 0.
    const int xFirst = std::max(0, -dx);
    const int xEnd = std::min(Width, region->Width - dx);
    const int yFirst = std::max(0, -dy);
    const int yEnd = std::min(Height, region->Height - dy);
    // A negative row count would turn into a huge size_t in memcpy; an empty column range just
    // skips the loop.
    if (yEnd <= yFirst)
        return true;
    for (int x = xFirst; x < xEnd; ++x)
        std::memcpy(Mask[x] + yFirst, region->Mask[x + dx] + yFirst + dy,
                    static_cast<size_t>(yEnd - yFirst));
    return true;
}

void TQROIL::Assign(const TQObject* source, bool keepDisplay)
{
    TQDataObject::Assign(source, keepDisplay);
    const auto* region = dynamic_cast<const TQROIL*>(source);
    // Copying from itself would release the mask before it is read.
    if (!region || region == this)
        return;
    if (!keepDisplay)
    {
        Bordered = region->Bordered;
        BorderWidth = region->BorderWidth;
    }
    ReleaseMatrix(Mask);
    // Taking over the size first leads CopyMaskFrom into its same-size path, which keeps the
    // border state set above.
    Width = region->Width;
    Height = region->Height;
    CopyMaskFrom(source, 0, 0);
}

void TQROIL::SetDisplay(TQImage* display)
{
    TQDataObject::SetDisplay(display);
    if (!display || !display->Control)
        return;
    // Grows the surface so the region fits; each side only when it is too small.
    TBitmap* bitmap = display->Control->Picture()->Bitmap();
    if (bitmap->Width() < Width)
        bitmap->SetWidth(Width);
    if (bitmap->Height() < Height)
        bitmap->SetHeight(Height);
}

bool TQROIL::ShowIn(TQFormImage* viewer)
{
    if (!viewer || !viewer->QImage)
        return false;
    int width = 0;
    int height = 0;
    // Virtual, so a derived region can size the surface differently.
    GetExtent(width, height);
    viewer->QImage->SetSize(width, height);
    viewer->QImage->Clear();
    return TQDataObject::ShowIn(viewer);
}

void TQROIL::DrawTo(TBitmap* bitmap, double, double)
{
    if (!bitmap || !Mask)
        return;
    PaintSelectedPixels(*this, *bitmap, [](int64_t, int64_t) { return 0xFF; });
}

void TQROIL::GetExtent(int& width, int& height)
{
    width = Width;
    height = Height;
}

TQROIL* TQROIL::CreateNew(int width, int height)
{
    return new TQROIL(width, height);
}

bool TQROIL::HasScalarValues()
{
    return false;
}

// Adds bytes, so the result is a pixel count only for a 0/1 mask; a corner pixel has at most three
// neighbours.
int TQROIL::CountNeighbours(int x, int y) const
{
    int count = 0;
    for (int nx = x - 1; nx <= x + 1; ++nx)
        for (int ny = y - 1; ny <= y + 1; ++ny)
            if ((nx != x || ny != y) && nx >= 0 && nx < Width && ny >= 0 && ny < Height)
                count += Mask[nx][ny];
    return count;
}

void TQROIL::SaveToFile(const String& fileName)
{
    std::ostringstream file;
    file << "i\tj\tl\n";
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            file << x << '\t' << y << '\t' << static_cast<int>(Mask[x][y]) << '\n';
    SaveFileAtomic(fileName, file.str());
}
