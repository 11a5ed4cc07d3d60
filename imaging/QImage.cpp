// Static drawing primitives of the drawing surface.
// Each primitive sets the canvas properties it needs and leaves them so (the canvas is not
// restored); a property is written only when it differs from the wanted value, the pen width
// every time. Coordinates are picture pixels; the scale factors only size pens and pixel blocks.

#include "imaging/QImage.h"

#include "imaging/QROIL.h"
#include "platform/graphics/Graphics.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace
{
template <class T, class V> void SetIfDifferent(T& property, V wanted)
{
    if (property != wanted)
        property = wanted;
}

// x + size, saturated at the int range so a block at the far edge cannot wrap around.
int OffsetBy(int x, int size)
{
    return static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(x) + size, INT_MIN, INT_MAX));
}
} // namespace

int TQImage::PenWidthFor(double scaleX, double scaleY)
{
    return TruncToInt((scaleX + scaleY + 1.0) * 0.5);
}

int TQImage::PixelSizeFor(double scale)
{
    return std::max(1, TruncToInt(scale + 0.5));
}

void TQImage::DrawPixel(TBitmap* bitmap, int x, int y, TColor colour, double scaleX, double scaleY)
{
    if (!bitmap)
        return;
    TCanvas* canvas = bitmap->Canvas();
    SetIfDifferent(canvas->Pen.Color, colour);
    SetIfDifferent(canvas->Brush.Color, colour);
    SetIfDifferent(canvas->Brush.Style, bsSolid);
    SetIfDifferent(canvas->Pen.Style, psSolid);
    canvas->FillRect(
        TRect(x, y, OffsetBy(x, PixelSizeFor(scaleX)), OffsetBy(y, PixelSizeFor(scaleY))));
}

void TQImage::DrawLine(TBitmap* bitmap, int x1, int y1, int x2, int y2, TColor colour,
                       double scaleX, double scaleY)
{
    if (!bitmap)
        return;
    TCanvas* canvas = bitmap->Canvas();
    SetIfDifferent(canvas->Pen.Color, colour);
    canvas->Pen.Width = PenWidthFor(scaleX, scaleY);
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
}

void TQImage::DrawCircle(TBitmap* bitmap, int x, int y, int r, TColor colour, double scaleX,
                         double scaleY)
{
    if (!bitmap)
        return;
    TCanvas* canvas = bitmap->Canvas();
    SetIfDifferent(canvas->Pen.Color, colour);
    canvas->Pen.Width = PenWidthFor(scaleX, scaleY);
    SetIfDifferent(canvas->Brush.Style, bsClear);
    canvas->Ellipse(OffsetBy(x, -r), OffsetBy(y, -r), OffsetBy(x, r), OffsetBy(y, r));
}

void TQImage::DrawRectangle(TBitmap* bitmap, int x1, int y1, int x2, int y2, TColor colour,
                            double scaleX, double scaleY)
{
    DrawRectangle(bitmap, TRect(x1, y1, x2, y2), colour, scaleX, scaleY);
}

void TQImage::DrawRectangle(TBitmap* bitmap, const TRect& rect, TColor colour, double scaleX,
                            double scaleY)
{
    if (!bitmap)
        return;
    TCanvas* canvas = bitmap->Canvas();
    SetIfDifferent(canvas->Pen.Color, colour);
    SetIfDifferent(canvas->Brush.Style, bsClear);
    SetIfDifferent(canvas->Pen.Style, psSolid);
    canvas->Pen.Width = PenWidthFor(scaleX, scaleY);
    canvas->Rectangle(rect);
}

void TQImage::DrawCross(TBitmap* bitmap, int x, int y, int r, TColor colour, double scaleX,
                        double scaleY)
{
    DrawLine(bitmap, OffsetBy(x, r), y, OffsetBy(x, -r), y, colour, scaleX, scaleY);
    DrawLine(bitmap, x, OffsetBy(y, r), x, OffsetBy(y, -r), colour, scaleX, scaleY);
}

void TQImage::TextOut(TBitmap* bitmap, int x, int y, const String& text, TColor colour,
                      double scaleX, double scaleY)
{
    if (!bitmap)
        return;
    TCanvas* canvas = bitmap->Canvas();
    SetIfDifferent(canvas->Font.Color, colour);
    canvas->Pen.Width = PenWidthFor(scaleX, scaleY);
    canvas->TextOut(x, y, text);
}
