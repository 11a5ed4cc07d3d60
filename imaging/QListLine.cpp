// Line lists: colour, extremes, text export, picture and painting into a mask.

#include "imaging/QListLine.h"

#include "imaging/QBitmapFiles.h"
#include "imaging/QROIL.h"
#include "imaging/QTextTable.h"
#include "platform/graphics/Graphics.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// Single precision on purpose: the export's columns carry float digits.
double AsFloat(double value)
{
    return static_cast<double>(static_cast<float>(value));
}

// The rounding of a painted point (truncation toward zero after adding 0.5).
int PaintedIndex(double value)
{
    // 2.5 becomes 3, while -1.2 becomes 0, because -0.7 is cut toward zero.
    return TruncToInt(value + 0.5);
}
} // namespace

TQListLine::TQListLine(const TQObject* source)
{
    // The list part comes from the base class; a source that is no line list leaves Colour at its
    // default.
    TQListTemplate<TQLine>::Assign(source, false);
    if (const auto* lines = dynamic_cast<const TQListLine*>(source))
        Colour = lines->Colour;
}

void TQListLine::Assign(const TQObject* source, bool keepDisplay)
{
    TQListTemplate<TQLine>::Assign(source, keepDisplay);
    const auto* lines = dynamic_cast<const TQListLine*>(source);
    if (lines && !keepDisplay)
        Colour = lines->Colour;
}

void TQListLine::SetColour(int colour)
{
    // Recolours the lines held now; a line added later is not touched by this call.
    for (TQLine* line : Items)
        line->Colour = static_cast<TColor>(colour);
    Colour = colour;
}

template <class Pick> bool TQListLine::Extremes(double& x, double& y, Pick pick) const
{
    if (Items.empty())
        return false;
    // Seeding from the first line rather than from 0 keeps all-negative lists right: ends at -5
    // and -2 have the maximum -2. x and y are picked independently and may come from different
    // lines.
    x = pick(Items[0]->Xi, Items[0]->Xf);
    y = pick(Items[0]->Yi, Items[0]->Yf);
    for (const TQLine* line : Items)
    {
        x = pick(x, pick(line->Xi, line->Xf));
        y = pick(y, pick(line->Yi, line->Yf));
    }
    return true;
}

bool TQListLine::MaxXY(double& x, double& y) const
{
    return Extremes(x, y, [](double a, double b) { return std::max(a, b); });
}

bool TQListLine::MinXY(double& x, double& y) const
{
    return Extremes(x, y, [](double a, double b) { return std::min(a, b); });
}

void TQListLine::SaveToFile(const String& fileName)
{
    if (fileName.empty())
        return;
    TQTextTable file;
    file << "i\tX0\tY0\txi\tyi\txf\tyf\tLength\n";
    for (size_t i = 0; i < Items.size(); ++i)
    {
        const TQLine* line = Items[i];
        file << static_cast<int>(i) << '\t' << line->X0 << '\t' << line->Y0;
        for (const double value : {line->Xi, line->Yi, line->Xf, line->Yf, line->Length})
            (file << '\t').Fixed(AsFloat(value));
        file << '\n';
    }
    file.Save(fileName);
}

TBitmap* TQListLine::ToBitmap()
{
    // The smart pointer frees the bitmap if sizing or drawing throws; release then hands it to the
    // caller.
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf32bit);
    double maxX = 0.0;
    double maxY = 0.0;
    if (!MaxXY(maxX, maxY))
        return bitmap.release();
    // A largest x of 7.5 gives 8 columns, 0 to 7. A largest x of -3 would give -2, which is raised
    // to 0.
    bitmap->SetSize(std::max(0, TruncToInt(maxX + 1.0)), std::max(0, TruncToInt(maxY + 1.0)));
    // Drawn directly: painting would resize a bitmap that came out empty.
    if (!bitmap->Empty())
        DrawTo(bitmap.get(), 1.0, 1.0);
    return bitmap.release();
}

void TQListLine::SaveAsPicture(const String& fileName, int quality)
{
    // ToBitmap passes ownership, so the picture is freed here even when saving throws.
    const std::unique_ptr<TBitmap> bitmap(ToBitmap());
    SaveBitmapByExtension(fileName, bitmap.get(), quality);
}

void TQListLine::PaintIntoMask(TQROIL* region, bool clear)
{
    if (clear)
        region->Fill(0);
    for (const TQLine* line : Items)
    {
        // An infinite length would keep the loop below from ending, and a NaN or zero length has
        // no direction to follow.
        if (!(line->Length > 0.0) || !std::isfinite(line->Length))
            continue;
        // t = k * 0.1, not accumulated, so no rounding drift reaches the end point.
        for (long long k = 0;; ++k)
        {
            // A length of 0.25 visits t = 0, 0.1 and 0.2. Steps this much smaller than a pixel hit
            // the same pixel repeatedly, which is harmless since the mask byte is merely set to 1
            // again.
            const double t = static_cast<double>(k) * 0.1;
            if (!(t < line->Length))
                break;
            double px = 0.0;
            double py = 0.0;
            line->PointAtCoordinates(t, px, py);
            const int x = PaintedIndex(px);
            const int y = PaintedIndex(py);
            // Checked for each point, so a line that leaves the region and returns is still
            // painted where it is inside. The mask is indexed column first.
            if (x >= 0 && y >= 0 && x < region->Width && y < region->Height)
                region->Mask[x][y] = 1;
        }
    }
}
