#pragma once
// Bitmaps, their canvas and the picture container of the platform layer.
//
// TBitmap keeps its pixels in its own buffer in the layout of its pixel format; rows are
// addressed top-down through ScanLine. TCanvas draws on a bitmap with the rules of the old
// platform: Rectangle and FillRect leave out the right and bottom edge, LineTo leaves out its end
// pixel, a pen of width 0 draws one pixel, and every pen mode is applied once per pixel, so pmNot
// drawn twice restores the picture. Colours are 0x00BBGGRR.

#include "platform/core/Exceptions.h"
#include "platform/core/FileIO.h"
#include "platform/core/Object.h"
#include "platform/core/String.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class TStream;
class TBitmap;
class TCanvas;

// pfDevice stands for the screen's depth, which is 24 bits here.
enum TPixelFormat
{
    pfDevice,
    pf1bit,
    pf8bit,
    pf24bit,
    pf32bit
};

enum TBitmapHandleType
{
    bmDIB,
    bmDDB
};

enum TPenStyle
{
    psSolid,
    psDash,
    psDot,
    psDashDot,
    psDashDotDot,
    psClear
};

// The sixteen binary raster operations of the platform, in its order.
enum TPenMode
{
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor
};

enum TBrushStyle
{
    bsSolid,
    bsClear
};

enum TFontStyle
{
    fsBold,
    fsItalic,
    fsUnderline,
    fsStrikeOut
};

// A set of font styles: TFontStyles() << fsBold << fsItalic.
class TFontStyles
{
public:
    TFontStyles& operator<<(TFontStyle style)
    {
        bits_ |= Bit(style);
        return *this;
    }
    TFontStyles& operator>>(TFontStyle style)
    {
        bits_ &= ~Bit(style);
        return *this;
    }
    bool Contains(TFontStyle style) const { return (bits_ & Bit(style)) != 0; }
    bool Empty() const { return bits_ == 0; }
    friend bool operator==(const TFontStyles&, const TFontStyles&) = default;

private:
    static unsigned Bit(TFontStyle style) { return 1u << static_cast<unsigned>(style); }
    unsigned bits_ = 0;
};

struct TPen
{
    TColor Color = clBlack;
    int Width = 1; // 0 and 1 both draw the thinnest line
    TPenStyle Style = psSolid;
    TPenMode Mode = pmCopy;
};

struct TBrush
{
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

// Size is in points and Height in pixels at 96 pixels per inch; a negative Height is the
// character height without the internal leading, as the platform counts it.
class TFont
{
public:
    String Name = L"DejaVu Sans";
    TColor Color = clWindowText;
    TFontStyles Style;

    int Size() const { return size_; }
    void SetSize(int points) { size_ = points; }
    int Height() const;
    void SetHeight(int pixels);
    void Assign(const TFont& source) { *this = source; }

private:
    int size_ = 8;
};

// Any picture: a bitmap or a picture file format. Loading and saving go through streams; a file
// is read into memory and handed to the same code.
class TGraphic : public TObject
{
    VX_CLASS(TGraphic, TObject)
public:
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool Empty() const = 0;

    void LoadFromFile(const String& fileName);
    void SaveToFile(const String& fileName) const;
    // Reads from the stream's position to its end.
    void LoadFromStream(TStream& stream);
    // Writes the file image at the stream's position.
    virtual void SaveToStream(TStream& stream) const;

    // Takes the picture of any graphic (decoding or encoding as needed).
    virtual void Assign(const TGraphic& source) = 0;
    // Renders this picture into a bitmap (its natural pixel format); used by Assign and Draw.
    virtual void AssignTo(TBitmap& target) const = 0;
    virtual std::unique_ptr<TGraphic> Clone() const = 0;

    // The file image of the picture in its own format, and the reverse.
    virtual void LoadFromBytes(std::span<const uint8_t> bytes) = 0;
    virtual std::vector<uint8_t> SaveToBytes() const = 0;

    TNotifyEvent OnChange;

protected:
    void Changed();
};

class TCanvas : public TObject
{
    VX_CLASS(TCanvas, TObject)
public:
    explicit TCanvas(TBitmap& bitmap) : bitmap_(bitmap) {}
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TPen Pen;
    TBrush Brush;
    TFont Font;

    // Out of the bitmap: reads give 0xFFFFFFFF, writes are ignored.
    TColor Pixels(int x, int y) const;
    void SetPixels(int x, int y, TColor color);

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    TPoint PenPos() const { return penPos_; }
    void SetPenPos(TPoint p) { penPos_ = p; }
    // Draws the open path through the points; the pen position is left as it was.
    void Polyline(std::span<const TPoint> points);
    // A closed outline filled with the brush (alternate filling).
    void Polygon(std::span<const TPoint> points);
    // Outline with the pen and inside with the brush; corners are normalised.
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    // Fills with the brush colour in copy mode, whatever the pen mode; not normalised.
    void FillRect(const TRect& r);
    // A one-pixel frame in the brush colour.
    void FrameRect(const TRect& r);
    void Ellipse(int x1, int y1, int x2, int y2);
    void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }

    void Draw(int x, int y, const TGraphic& graphic);
    // Nearest-neighbour scaling that drops eliminated lines.
    void StretchDraw(const TRect& dest, const TGraphic& graphic);
    void CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect);

    // Text is drawn with the font's colour; with a solid brush its box is filled first.
    // The pen position moves to the end of the text.
    void TextOut(int x, int y, const String& text);
    int TextWidth(const String& text) const;
    int TextHeight(const String& text) const;
    TPoint TextExtent(const String& text) const; // x = width, y = height

    // Drawing changes only the pixels inside the clip rectangle (the whole bitmap unless one is
    // set), so that a grid cell's text cannot spill into its neighbours.
    TRect ClipRect() const;
    void SetClipRect(const TRect& r);
    void ClearClipRect() { clipped_ = false; }
    bool InClip(int x, int y) const;
    TBitmap& Bitmap() const { return bitmap_; }

private:
    TBitmap& bitmap_;
    TPoint penPos_;
    TRect clip_;
    bool clipped_ = false;
};

class TBitmap : public TGraphic
{
    VX_CLASS(TBitmap, TGraphic)
public:
    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    bool Empty() const override { return width_ == 0 || height_ == 0; }
    // Changing the size keeps the pixels of the common top-left part; new pixels are white.
    // Negative sizes count as 0; more than 2^30 pixels raise EInvalidGraphic.
    void SetSize(int width, int height);
    // SetSize for a writer that sets every byte of every row (padding included) right after:
    // the pixels are undefined until then.
    void SetSizeForOverwrite(int width, int height);
    void SetWidth(int width) { SetSize(width, height_); }
    void SetHeight(int height) { SetSize(width_, height); }

    TPixelFormat PixelFormat() const { return pixelFormat_; }
    // Converts the pixels; colours going to pf8bit or pf1bit take the nearest palette entry.
    void SetPixelFormat(TPixelFormat format);
    int BitsPerPixel() const;

    TBitmapHandleType HandleType() const { return handleType_; }
    void SetHandleType(TBitmapHandleType type) { handleType_ = type; }

    // Row y (top-down) in the layout of the pixel format; rows are padded to 4 bytes.
    uint8_t* ScanLine(int y);
    const uint8_t* ScanLine(int y) const;
    int BytesPerLine() const { return stride_; }

    // pf8bit has 256 entries (a grey ramp unless a file or SetPaletteColor says otherwise),
    // pf1bit two (black, white); other formats have none.
    int PaletteSize() const { return static_cast<int>(palette_.size()); }
    TColor PaletteColor(int index) const;
    void SetPaletteColor(int index, TColor color);

    // The colour of a pixel and its nearest representation in this format; no range checks.
    TColor PixelColor(int x, int y) const;
    void SetPixelColor(int x, int y, TColor color);

    TCanvas* Canvas() { return &canvas_; }

    void Assign(const TGraphic& source) override;
    // Takes the pixels without copying them; the source is left empty (0 x 0, its pixel format
    // kept) and both fire OnChange.
    void Assign(TBitmap&& source);
    void AssignTo(TBitmap& target) const override;
    std::unique_ptr<TGraphic> Clone() const override;
    // BMP file images.
    void LoadFromBytes(std::span<const uint8_t> bytes) override;
    std::vector<uint8_t> SaveToBytes() const override;
    void SaveToStream(TStream& stream) const override;

    // Fires OnChange; the canvas calls it after every drawing operation.
    void Modified() { Changed(); }

private:
    enum class TFill
    {
        Zeros,
        None
    };
    void Allocate(int width, int height, TPixelFormat format, TFill fill);
    void CopyPixelsFrom(const TBitmap& source);
    void TakePixelsFrom(TBitmap& source);
    void FillWhite();
    uint8_t NearestPaletteIndex(TColor color) const;

    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    TPixelFormat pixelFormat_ = pf24bit;
    TBitmapHandleType handleType_ = bmDIB;
    TBulkBytes bits_; // ByteCount() bytes
    std::vector<TColor> palette_;
    bool greyPalette_ = false;            // palette_ is the default grey ramp: fast nearest look-up
    mutable TColor cachedColor_ = clNone; // the last colour looked up in another palette
    mutable uint8_t cachedIndex_ = 0;
    TCanvas canvas_{*this};
};

// Holds one graphic of any kind. Bitmap() turns the picture into a bitmap when it holds another
// kind (the other graphic is dropped), as the platform did.
class TPicture : public TObject
{
    VX_CLASS(TPicture, TObject)
public:
    TPicture() = default;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    TGraphic* Graphic() const { return graphic_.get(); }
    // Takes a copy of the graphic (null empties the picture).
    void SetGraphic(const TGraphic* graphic);
    TBitmap* Bitmap();
    int Width() const { return graphic_ ? graphic_->Width() : 0; }
    int Height() const { return graphic_ ? graphic_->Height() : 0; }

    // Chooses the format by the file's content, not by its name.
    void LoadFromFile(const String& fileName);
    void SaveToFile(const String& fileName) const;
    void Assign(const TPicture& source) { SetGraphic(source.Graphic()); }
    void Assign(const TGraphic& source) { SetGraphic(&source); }
    // Holds a new bitmap with the source's pixels, moved, not copied; the source is left empty.
    void Assign(TBitmap&& source);

    TNotifyEvent OnChange;

private:
    void Take(std::unique_ptr<TGraphic> graphic);
    void Changed();

    std::unique_ptr<TGraphic> graphic_;
};
