#pragma once
// TQImage, the drawing surface of the image library. Its static primitives paint the library's
// marks on any bitmap in picture coordinates; the two scale factors (picture size over control
// size) never move a mark, they only give pens and pixel blocks a visible size when the picture
// is shown shrunk. The surface's own state (the bound image control and its member forms of the
// same primitives) extends this class.

#include "imaging/QObject.h"
#include "platform/core/String.h"
#include "platform/core/Types.h"

class TBitmap;

class TQImage : public TQObject
{
    VX_CLASS(TQImage, TQObject)

public:
    // trunc((scaleX + scaleY + 1) / 2): 0 (the thinnest pen) below a mean factor of 0.5.
    static int PenWidthFor(double scaleX, double scaleY);
    // The side of a drawn pixel block: max(1, trunc(scale + 0.5)).
    static int PixelSizeFor(double scale);

    // A solid block of PixelSizeFor(scaleX) x PixelSizeFor(scaleY) whose top-left is (x, y).
    static void DrawPixel(TBitmap* bitmap, int x, int y, TColor colour, double scaleX,
                          double scaleY);
    static void DrawLine(TBitmap* bitmap, int x1, int y1, int x2, int y2, TColor colour,
                         double scaleX, double scaleY);
    // The outline of the circle of radius r around (x, y); the inside is left alone.
    static void DrawCircle(TBitmap* bitmap, int x, int y, int r, TColor colour, double scaleX,
                           double scaleY);
    static void DrawRectangle(TBitmap* bitmap, int x1, int y1, int x2, int y2, TColor colour,
                              double scaleX, double scaleY);
    // The rectangle as given, not normalised.
    static void DrawRectangle(TBitmap* bitmap, const TRect& rect, TColor colour, double scaleX,
                              double scaleY);
    // A horizontal then a vertical stroke of half-length r through (x, y).
    static void DrawCross(TBitmap* bitmap, int x, int y, int r, TColor colour, double scaleX,
                          double scaleY);
    static void TextOut(TBitmap* bitmap, int x, int y, const String& text, TColor colour,
                        double scaleX, double scaleY);
};
