#pragma once
// TQImage, the drawing surface of the image library, bound to an image control and drawing on
// the bitmap of the control's picture. Its static primitives paint the library's marks on any
// bitmap in picture coordinates; the two scale factors (picture size over control size) never
// move a mark, they only give pens and pixel blocks a visible size when the picture is shown
// shrunk. The member forms draw on the bound bitmap with the factors of the bound control; on
// a surface that is not bound they do nothing and return false.

#include "imaging/QObject.h"
#include "platform/core/String.h"
#include "platform/core/Types.h"

class TBitmap;
class TGraphic;
class TImage;
class TQImage : public TQObject
{
    VX_CLASS(TQImage, TQObject)

public:
    TQImage() = default;
    // Bound to control, whose picture takes the source surface's picture.
    TQImage(const TQImage* source, TImage* control);

    // Binds to the control: its picture's bitmap becomes 32 bits per pixel with a clear brush,
    // and the scale factors are computed. False for a null control.
    bool Bind(TImage* control);
    // The own control's picture takes the source control's picture, then binds again.
    bool AssignPicture(TImage* source);
    // Picture size over control size; 1.0 when the control has no parent or no size.
    bool UpdateScales();
    // The factors, computed again when the control was resized since they were last computed.
    double GetScaleX();
    double GetScaleY();
    bool Bound() const { return Control != nullptr; }

    // "File <name> not found." for a missing file; false also when the loaded bitmap is empty.
    bool LoadFromFile(const String& fileName, int unused = 0);
    bool SetPicture(const String& fileName, const TGraphic& picture);
    // The format by extension; quality -1 takes the format's default.
    bool SaveToFile(const String& fileName, int quality);
    void MakeEmpty();
    bool SetSize(int width, int height);
    // Fills the whole bitmap with the colour (a platform colour value); no repaint.
    bool Clear(TColor colour);
    bool Clear();
    // The viewer's own surface takes this surface's bitmap.
    bool ShowIn(TQFormImage* viewer) override;

    // Member forms: the bound bitmap with this surface's scale factors, then a repaint.
    bool DrawPixel(int x, int y, TColor colour);
    bool DrawLine(int x1, int y1, int x2, int y2, TColor colour);
    bool DrawCircle(int x, int y, int r, TColor colour);
    bool DrawRectangle(int x1, int y1, int x2, int y2, TColor colour);
    // Draws the normalised copy of the rectangle.
    bool DrawRectangle(const TRect& rect, TColor colour);
    bool DrawCross(int x, int y, int r, TColor colour);
    bool DrawPixelNoRepaint(int x, int y, TColor colour);
    bool DrawLineNoRepaint(int x1, int y1, int x2, int y2, TColor colour);
    bool DrawCircleNoRepaint(int x, int y, int r, TColor colour);
    bool DrawRectangleNoRepaint(int x1, int y1, int x2, int y2, TColor colour);
    // Normalises the caller's rectangle in place, then draws it.
    bool DrawRectangleNoRepaint(TRect& rect, TColor colour);
    bool DrawCrossNoRepaint(int x, int y, int r, TColor colour);
    bool TextOut(int x, int y, const String& text, TColor colour);

    // Fills the whole bitmap with a solid brush and leaves the brush clear.
    static void FillBitmap(TBitmap* bitmap, TColor colour);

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

    double ScaleX = 0.0;
    double ScaleY = 0.0;
    // Not owned.
    TImage* Control = nullptr;
    // The bitmap of the control's picture, taken again by every member operation because the
    // picture may have replaced it; not owned.
    TBitmap* Bitmap = nullptr;
    int ControlWidth = 0;
    int ControlHeight = 0;
    // 2 when constructed, 0 once a file or picture was taken; no operation decides on it.
    int SourceMark = 2;
    String FileName;
    // A platform colour value: 128 is 0x000080.
    int Background = 128;

private:
    // The bound bitmap, refreshed from the control; null when not bound.
    TBitmap* BoundBitmap();
    void ComputeScales();
    void RepaintControl();
    template <class Draw> bool DrawBound(bool repaint, Draw draw);
};
