// The tool-bar icons, the OK and Cancel icons and the program icon, drawn with the canvas on the
// button face colour (the tool bar greys them itself when an action is disabled).

#include "app/Icons.h"

#include <array>

namespace
{
// Paints small pictures straight onto a bitmap's canvas. Each public function first calls
// NewPicture, which sizes the bitmap and fills the background, and then draws on top; later shapes
// cover earlier ones, so the order of the calls is part of the picture. Shape sets fill and
// outline together, and these stay on the canvas until changed, as does the pen width. Colours are
// written as blue, green, red, so 0x3030D0 is a red.
constexpr int kIcon = 24;
constexpr TColor kDark = 0x404040;

// Format and size are set before the canvas is used, since the fill must cover the final square.
void NewPicture(TBitmap& bitmap, int side, TColor background)
{
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(side, side);
    bitmap.Canvas()->Brush.Color = background;
    bitmap.Canvas()->FillRect(TRect{0, 0, side, side});
}

void Shape(TCanvas& c, TColor fill, TColor pen)
{
    c.Brush.Color = fill;
    c.Pen.Color = pen;
}

void DrawFolder(TCanvas& c)
{
    Shape(c, 0x4AC6F2, 0x1A7FB0);
    // The step from (9, 6) to (11, 8) forms the tab; Polygon joins the last point to the first by
    // itself.
    const std::array<TPoint, 6> folder{{{2, 6}, {9, 6}, {11, 8}, {21, 8}, {21, 19}, {2, 19}}};
    c.Polygon(folder);
}

void DrawDocument(TCanvas& c, TColor mark)
{
    Shape(c, clWhite, kDark);
    c.Rectangle(5, 2, 19, 22);
    c.Pen.Color = mark;
    for (int y : {7, 11, 15})
    {
        c.MoveTo(8, y);
        c.LineTo(16, y);
    }
}

void DrawGear(TCanvas& c)
{
    Shape(c, 0x909090, kDark);
    // Four thick lines through the centre (12, 12) give eight teeth. The disc drawn next covers
    // their middle, so only the ends stick out.
    c.Pen.Width = 3;
    for (auto [x1, y1, x2, y2] : std::array<std::array<int, 4>, 4>{
             {{12, 2, 12, 22}, {2, 12, 22, 12}, {5, 5, 19, 19}, {19, 5, 5, 19}}})
    {
        c.MoveTo(x1, y1);
        c.LineTo(x2, y2);
    }
    // Back to a thin pen, or the outlines of the disc and the hole would be as thick as the teeth.
    c.Pen.Width = 1;
    c.Ellipse(6, 6, 18, 18);
    // The hole is filled with the colour of the icon's background, which makes the gear look
    // pierced.
    Shape(c, clBtnFace, kDark);
    c.Ellipse(10, 10, 14, 14);
}

void DrawStart(TCanvas& c)
{
    Shape(c, 0x30B040, 0x207020);
    const std::array<TPoint, 3> triangle{{{6, 3}, {20, 12}, {6, 21}}};
    c.Polygon(triangle);
}

void DrawAbort(TCanvas& c)
{
    Shape(c, 0x3030D0, 0x202090);
    c.Ellipse(2, 2, 22, 22);
    c.Pen.Color = clWhite;
    c.Pen.Width = 3;
    c.MoveTo(8, 8);
    c.LineTo(16, 16);
    c.MoveTo(16, 8);
    c.LineTo(8, 16);
}

void DrawMagnifier(TCanvas& c)
{
    Shape(c, 0xF8E8D0, kDark);
    c.Pen.Width = 2;
    c.Ellipse(3, 3, 16, 16);
    // The handle starts just outside the rim of the lens and is drawn thicker than it.
    c.Pen.Width = 4;
    c.MoveTo(15, 15);
    c.LineTo(21, 21);
}

void DrawDisk(TCanvas& c)
{
    Shape(c, 0xB06020, 0x703010);
    c.Rectangle(3, 3, 21, 21);
    // Pen and fill are the same colour here and below, so these areas show no outline.
    Shape(c, clWhite, clWhite);
    c.Rectangle(7, 4, 17, 10);
    Shape(c, 0xD0D0D0, 0xD0D0D0);
    c.Rectangle(8, 14, 16, 21);
}

void DrawPrinter(TCanvas& c)
{
    Shape(c, clWhite, kDark);
    c.Rectangle(7, 3, 17, 10);
    // The body covers the lower edge of the sheet behind it, and the sheet drawn last covers the
    // body, so paper seems to go in and come out.
    Shape(c, 0x808080, kDark);
    c.Rectangle(3, 9, 21, 17);
    Shape(c, clWhite, kDark);
    c.Rectangle(7, 14, 17, 21);
}
} // namespace

void DrawToolBarIcon(int index, TBitmap& icon)
{
    NewPicture(icon, kIcon, clBtnFace);
    TCanvas& c = *icon.Canvas();
    switch (index)
    {
    case 0:
        DrawFolder(c);
        break;
    case 1:
        DrawDocument(c, 0xB06020);
        break;
    case 2:
        DrawGear(c);
        break;
    case 3:
        DrawStart(c);
        break;
    case 4:
        DrawAbort(c);
        break;
    case 5:
        DrawMagnifier(c);
        break;
    case 6:
        DrawDisk(c);
        break;
    // Index 7 and any index outside the list end here, so a picture is drawn in every case.
    default:
        DrawPrinter(c);
        break;
    }
}

void DrawOkCancelIcon(int index, TBitmap& icon)
{
    NewPicture(icon, OkCancelIconSize, clBtnFace);
    TCanvas& c = *icon.Canvas();
    c.Pen.Width = 3;
    // Every index other than OkIconIndex gets the cross.
    if (index == OkIconIndex)
    {
        c.Pen.Color = 0x20A030;
        const std::array<TPoint, 3> tick{{{2, 8}, {6, 12}, {13, 3}}};
        c.Polyline(tick);
        return;
    }
    c.Pen.Color = 0x2020D0;
    c.MoveTo(3, 3);
    c.LineTo(13, 13);
    c.MoveTo(13, 3);
    c.LineTo(3, 13);
}

// The grains are laid out on a grid of 80 x 80 and scaled to the side, while the pen width stays 2
// at any size.
void DrawProgramIcon(int side, TBitmap& icon)
{
    NewPicture(icon, side, clWhite);
    TCanvas& c = *icon.Canvas();
    Shape(c, 0x5A3C1E, 0x2A1C0E);
    c.Ellipse(1, 1, side - 1, side - 1);
    // Grains of different sizes, the included ones outlined in green.
    struct TGrain
    {
        int X, Y, R;
        bool Included;
    };
    for (const TGrain g :
         {TGrain{30, 28, 9, true}, TGrain{52, 34, 7, true}, TGrain{38, 52, 10, true},
          TGrain{58, 56, 5, false}, TGrain{22, 48, 4, false}})
    {
        // Multiplying before dividing keeps the whole-number result useful: for side 32, X = 30
        // gives 960 / 80 = 12, whereas 30 / 80 alone would be 0.
        const int x = g.X * side / 80;
        const int y = g.Y * side / 80;
        const int r = g.R * side / 80;
        Shape(c, 0xD8E8F0, g.Included ? clLime : clRed);
        c.Pen.Width = 2;
        c.Ellipse(x - r, y - r, x + r, y + r);
    }
}
