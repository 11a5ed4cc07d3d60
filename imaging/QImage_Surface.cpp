// The drawing surface's own state: binding to an image control, the scale factors between the
// picture and the control, loading, saving, sizing and clearing the picture, and the member
// forms of the primitives. A surface that was never bound refuses every member operation
// (false, nothing drawn) instead of drawing through a null control.

#include "imaging/QBitmapFiles.h"
#include "imaging/QFormImage.h"
#include "imaging/QImage.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/graphics/Graphics.h"
#include "platform/ui/ExtControls.h"

#include <utility>

namespace
{
// Left <= right and top <= bottom.
void Normalise(TRect& rect)
{
    // Each axis is ordered on its own, so any two opposite corners will do: (10, 5, 2, 8) becomes
    // (2, 5, 10, 8).
    if (rect.Left > rect.Right)
        std::swap(rect.Left, rect.Right);
    if (rect.Top > rect.Bottom)
        std::swap(rect.Top, rect.Bottom);
}
} // namespace

// Control is set before the body runs because AssignPicture refuses to work while it is null.
TQImage::TQImage(const TQImage* source, TImage* control) : Control(control)
{
    if (source)
    {
        SourceMark = source->SourceMark;
        AssignPicture(source->Control);
    }
    else
        Bind(control);
}

// The null result doubles as the "not bound" test of the member operations. A pointer kept from an
// earlier call may be stale once the picture has been assigned.
TBitmap* TQImage::BoundBitmap()
{
    Bitmap = Control ? Control->Picture()->Bitmap() : nullptr;
    return Bitmap;
}

bool TQImage::Bind(TImage* control)
{
    Control = control;
    TBitmap* bitmap = BoundBitmap();
    if (!bitmap)
        return false;
    // The format and brush belong to the bitmap, so they are set again at every binding. TextOut
    // sets no brush style itself; its background follows the brush left here or by the last
    // primitive.
    bitmap->SetPixelFormat(pf32bit);
    bitmap->Canvas()->Brush.Style = bsClear;
    ComputeScales();
    return true;
}

bool TQImage::AssignPicture(TImage* source)
{
    if (!Control || !source)
        return false;
    Control->Picture()->Assign(*source->Picture());
    return Bind(Control);
}

void TQImage::ComputeScales()
{
    const TImage* control = Control;
    // The size tests keep the divisions below from dividing by zero. A picture 2000 wide in a
    // control 500 wide gives 4.0; with the same factor vertically, PenWidthFor returns trunc(4.5)
    // = 4.
    if (control->Parent() && control->Width() != 0 && control->Height() != 0)
    {
        const TPicture* picture = control->Picture();
        ScaleX = static_cast<double>(picture->Width()) / control->Width();
        ScaleY = static_cast<double>(picture->Height()) / control->Height();
        ControlWidth = control->Width();
        ControlHeight = control->Height();
    }
    else
    {
        // The remembered control size is not touched here. A new surface whose sized control has
        // no parent yet therefore still sees a difference in the getters, which recompute until a
        // parent is there.
        ScaleX = 1.0;
        ScaleY = 1.0;
    }
}

bool TQImage::UpdateScales()
{
    if (!Control)
        return false;
    ComputeScales();
    return true;
}

double TQImage::GetScaleX()
{
    // Only a resized control is noticed here, not a resized picture; Bind and SetSize recompute
    // for that. ComputeScales renews both factors, so after a resize in both directions GetScaleY
    // normally finds nothing left to do.
    if (Control && ControlWidth != Control->Width())
        ComputeScales();
    return ScaleX;
}

double TQImage::GetScaleY()
{
    if (Control && ControlHeight != Control->Height())
        ComputeScales();
    return ScaleY;
}

void TQImage::RepaintControl()
{
    // Control is not tested here, so callers must have established that the surface is bound.
    Control->Repaint();
}

// ---- pictures ---------------------------------------------------------------------------------

bool TQImage::LoadFromFile(const String& fileName, int)
{
    // Tested before the file, so an unbound surface returns false without showing a message.
    if (!Control)
        return false;
    if (!FileExists(fileName))
    {
        ShowMessage(L"File " + fileName + L" not found.");
        return false;
    }
    // The name and mark are stored before loading, so they describe the new file even when the
    // result is false because the bitmap came out empty.
    FileName = fileName;
    SourceMark = 0;
    LoadBitmapByExtension(fileName, BoundBitmap());
    // Loading can change the bitmap's format and size, so binding again restores 32 bits and the
    // clear brush and recomputes the factors. It also refreshes Bitmap, which the return statement
    // reads.
    Bind(Control);
    RepaintControl();
    return !Bitmap->Empty();
}

bool TQImage::SetPicture(const String& fileName, const TGraphic& picture)
{
    if (!Control)
        return false;
    // The name is only recorded; nothing is read from disk, and the picture comes from the
    // argument.
    FileName = fileName;
    SourceMark = 0;
    Control->Picture()->Assign(picture);
    Bind(Control);
    RepaintControl();
    return true;
}

bool TQImage::SaveToFile(const String& fileName, int quality)
{
    TBitmap* bitmap = BoundBitmap();
    if (!bitmap)
        return false;
    SaveBitmapByExtension(fileName, bitmap, quality);
    return true;
}

void TQImage::MakeEmpty()
{
    // An unbound surface is silently left alone. The scale factors keep their previous values.
    if (TBitmap* bitmap = BoundBitmap())
    {
        bitmap->SetWidth(0);
        bitmap->SetHeight(0);
    }
}

bool TQImage::SetSize(int width, int height)
{
    TBitmap* bitmap = BoundBitmap();
    if (!bitmap)
        return false;
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    // The factors depend on the picture size: widening from 800 to 1600 in a control 400 wide
    // moves ScaleX from 2.0 to 4.0, which the getters would not detect.
    ComputeScales();
    return true;
}

void TQImage::FillBitmap(TBitmap* bitmap, TColor colour)
{
    // The bitmap must not be null. FillRect leaves out the right and bottom edges, so passing the
    // full width and height covers exactly the whole bitmap. The brush has to be solid for the
    // fill and is cleared afterwards so that later text does not paint a background.
    TCanvas* canvas = bitmap->Canvas();
    canvas->Brush.Color = colour;
    canvas->Brush.Style = bsSolid;
    canvas->FillRect(Rect(0, 0, bitmap->Width(), bitmap->Height()));
    canvas->Brush.Style = bsClear;
}

bool TQImage::Clear(TColor colour)
{
    TBitmap* bitmap = BoundBitmap();
    if (!bitmap)
        return false;
    FillBitmap(bitmap, colour);
    return true;
}

bool TQImage::Clear()
{
    return Clear(static_cast<TColor>(Background));
}

bool TQImage::ShowIn(TQFormImage* viewer)
{
    TBitmap* bitmap = BoundBitmap();
    if (!bitmap || !viewer || !viewer->QImage)
        return false;
    // The viewer's surface must be bound as well, since its own control supplies the bitmap that
    // is overwritten. Only the bitmap is assigned; no repaint follows here.
    TBitmap* shown = viewer->QImage->BoundBitmap();
    if (!shown)
        return false;
    shown->Assign(*bitmap);
    return true;
}

// ---- member forms of the primitives ----------------------------------------------------------

template <class Draw> bool TQImage::DrawBound(bool repaint, Draw draw)
{
    // The common path of the member forms: fetch the current bitmap, bring the factors up to date,
    // draw, then repaint if asked. The factors come from the getters, not the fields, so a control
    // resized since the last drawing gets matching pen widths.
    TBitmap* bitmap = BoundBitmap();
    if (!bitmap)
        return false;
    const double scaleX = GetScaleX();
    const double scaleY = GetScaleY();
    draw(bitmap, scaleX, scaleY);
    if (repaint)
        RepaintControl();
    return true;
}

bool TQImage::DrawPixel(int x, int y, TColor colour)
{
    // The leading bitmap and the two trailing factors select the static overload inside the
    // lambda, so the member form does not call itself.
    return DrawBound(true,
                     [&](TBitmap* b, double sx, double sy) { DrawPixel(b, x, y, colour, sx, sy); });
}

bool TQImage::DrawPixelNoRepaint(int x, int y, TColor colour)
{
    return DrawBound(false,
                     [&](TBitmap* b, double sx, double sy) { DrawPixel(b, x, y, colour, sx, sy); });
}

bool TQImage::DrawLine(int x1, int y1, int x2, int y2, TColor colour)
{
    return DrawBound(true, [&](TBitmap* b, double sx, double sy)
                     { DrawLine(b, x1, y1, x2, y2, colour, sx, sy); });
}

bool TQImage::DrawLineNoRepaint(int x1, int y1, int x2, int y2, TColor colour)
{
    return DrawBound(false, [&](TBitmap* b, double sx, double sy)
                     { DrawLine(b, x1, y1, x2, y2, colour, sx, sy); });
}

bool TQImage::DrawCircle(int x, int y, int r, TColor colour)
{
    return DrawBound(true, [&](TBitmap* b, double sx, double sy)
                     { DrawCircle(b, x, y, r, colour, sx, sy); });
}

bool TQImage::DrawCircleNoRepaint(int x, int y, int r, TColor colour)
{
    return DrawBound(false, [&](TBitmap* b, double sx, double sy)
                     { DrawCircle(b, x, y, r, colour, sx, sy); });
}

bool TQImage::DrawRectangle(int x1, int y1, int x2, int y2, TColor colour)
{
    return DrawRectangle(TRect(x1, y1, x2, y2), colour);
}

bool TQImage::DrawRectangle(const TRect& rect, TColor colour)
{
    // The caller's rectangle is const, so a copy is ordered.
    TRect normalised = rect;
    Normalise(normalised);
    return DrawBound(true, [&](TBitmap* b, double sx, double sy)
                     { DrawRectangle(b, normalised, colour, sx, sy); });
}

bool TQImage::DrawRectangleNoRepaint(int x1, int y1, int x2, int y2, TColor colour)
{
    // The overload taking a reference changes its argument, so it needs a named local.
    TRect rect(x1, y1, x2, y2);
    return DrawRectangleNoRepaint(rect, colour);
}

bool TQImage::DrawRectangleNoRepaint(TRect& rect, TColor colour)
{
    // Checked before normalising, so a refused call leaves the caller's rectangle as it was.
    if (!Bound())
        return false;
    Normalise(rect);
    return DrawBound(false, [&](TBitmap* b, double sx, double sy)
                     { DrawRectangle(b, rect, colour, sx, sy); });
}

bool TQImage::DrawCross(int x, int y, int r, TColor colour)
{
    // Both strokes are drawn before the single repaint.
    return DrawBound(true, [&](TBitmap* b, double sx, double sy)
                     { DrawCross(b, x, y, r, colour, sx, sy); });
}

bool TQImage::DrawCrossNoRepaint(int x, int y, int r, TColor colour)
{
    return DrawBound(false, [&](TBitmap* b, double sx, double sy)
                     { DrawCross(b, x, y, r, colour, sx, sy); });
}

bool TQImage::TextOut(int x, int y, const String& text, TColor colour)
{
    // Passes false, so the text reaches the bitmap without a repaint of the control.
    return DrawBound(false, [&](TBitmap* b, double sx, double sy)
                     { TextOut(b, x, y, text, colour, sx, sy); });
}
