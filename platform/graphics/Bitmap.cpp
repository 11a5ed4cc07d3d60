// TBitmap storage and pixel formats, TGraphic's file and stream plumbing, TFont sizes, TPicture.
// Pixels live in one buffer of top-down rows padded to 4 bytes; pf1bit packs the leftmost pixel
// into the highest bit, pf8bit and pf1bit index a palette, pf24bit is B,G,R and pf32bit B,G,R,X.

#include "platform/core/Classes.h"
#include "platform/graphics/Codecs.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/PictureFormats.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace
{
// TFont converts with this between points, 72 to the inch, and pixels.
constexpr int ScreenPixelsPerInch = 96;

int BitsOf(TPixelFormat format)
{
    switch (format)
    {
    case pf1bit:
        return 1;
    case pf8bit:
        return 8;
    case pf32bit:
        return 4 * 8;
    // Every format not named above counts as 24 bits, in step with the default branches of
    // PixelColor and SetPixelColor.
    default:
        return 3 * 8;
    }
}

// The platform's MulDiv: rounded to nearest, halves away from zero.
int MulDiv(int value, int numerator, int denominator)
{
    // The product is formed in double, where it cannot overflow as an int could.
    const double exact = static_cast<double>(value) * numerator / denominator;
    return static_cast<int>(std::lround(exact));
}

// The grey palette repeats the index in all three channels, so entry 0x80 is 0x808080. Formats
// above 8 bits get an empty palette, which Allocate takes as the sign that none is needed.
std::vector<TColor> DefaultPalette(TPixelFormat format)
{
    std::vector<TColor> palette;
    if (format == pf1bit)
        palette = {clBlack, clWhite};
    else if (format == pf8bit)
        for (uint32_t i = 0; i < 256; ++i)
            palette.push_back(i * 0x010101u);
    return palette;
}
} // namespace

// ---- TFont -----------------------------------------------------------------------------------

int TFont::Height() const
{
    // A positive point size gives a negative height: 12 points become -(12 * 96 / 72) = -16.
    // SetHeight reverses it, so -16 gives 12 again.
    return -MulDiv(size_, ScreenPixelsPerInch, 72);
}

void TFont::SetHeight(int pixels)
{
    size_ = -MulDiv(pixels, 72, ScreenPixelsPerInch);
}

// ---- TGraphic --------------------------------------------------------------------------------

void TGraphic::LoadFromFile(const String& fileName)
{
    TMemoryStream stream;
    stream.LoadFromFile(fileName);
    LoadFromStream(stream);
}

void TGraphic::SaveToFile(const String& fileName) const
{
    TMemoryStream stream;
    // The picture is encoded in memory first, so an exception while encoding leaves an existing
    // file untouched.
    SaveToStream(stream);
    stream.SaveToFile(fileName);
}

// The returned span points into the memory stream itself or into holder, so both must stay alive
// and unchanged while it is used. A position at or past the end gives an empty span.
std::span<const uint8_t> ReadRemainingBytes(TStream& stream, std::vector<uint8_t>& holder)
{
    const int64_t remaining = std::max<int64_t>(stream.Size() - stream.Position(), 0);
    if (remaining == 0)
        return {};
    if (auto* memory = dynamic_cast<TMemoryStream*>(&stream))
    {
        const auto* at = static_cast<const uint8_t*>(memory->Memory()) + memory->Position();
        // Moves to the end, as reading would have done, so the caller finds the stream consumed on
        // either path. The address was taken before, since it depends on the old position.
        memory->Seek(0, soEnd);
        return {at, static_cast<size_t>(remaining)};
    }
    holder.resize(static_cast<size_t>(remaining));
    stream.ReadBuffer(holder.data(), remaining);
    return holder;
}

void TGraphic::LoadFromStream(TStream& stream)
{
    // Must outlive the decoding, because the span may point into it.
    std::vector<uint8_t> holder;
    LoadFromBytes(ReadRemainingBytes(stream, holder));
}

void TGraphic::SaveToStream(TStream& stream) const
{
    const std::vector<uint8_t> bytes = SaveToBytes();
    if (!bytes.empty())
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TGraphic::Changed()
{
    if (OnChange)
        OnChange(this);
}

// ---- TBitmap ---------------------------------------------------------------------------------

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

int TBitmap::BitsPerPixel() const
{
    return BitsOf(pixelFormat_);
}

// The new buffer is complete before any member changes, so an exception up to that point alters
// none of them.
void TBitmap::Allocate(int width, int height, TPixelFormat format, TFill fill)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    CheckPictureSize(width, height, "Bitmap");
    // Rounds a row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // units, so 16 bytes. The 64-bit product keeps wide rows from overflowing.
    const int64_t stride = (static_cast<int64_t>(width) * BitsOf(format) + 31) / 32 * 4;
    const auto count = static_cast<size_t>(stride * height);
    TBulkBytes bits;
    try
    {
        if (fill == TFill::Zeros)
            bits.assign(count, 0);
        else
            bits.resize(count);
    }
    catch (const std::bad_alloc&)
    {
        throw EOutOfMemory(L"Bitmap: out of memory for " + std::to_wstring(width) + L" x " +
                           std::to_wstring(height) + L" pixels");
    }
    bits_ = std::move(bits);
    width_ = width;
    height_ = height;
    stride_ = static_cast<int>(stride);
    // A palette set by the caller survives a new size in the same format. It is replaced when the
    // format changes, or when a 1-bit or 8-bit bitmap has none yet.
    if (format != pixelFormat_ || palette_.empty() != (BitsOf(format) > 8))
    {
        palette_ = DefaultPalette(format);
        greyPalette_ = format == pf8bit;
        // Marks the cache as empty: lookups compare only 24-bit colours, and clNone is never one
        // of them.
        cachedColor_ = clNone;
    }
    pixelFormat_ = format;
}

void TBitmap::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_)
        return;
    const TBulkBytes oldBits = std::move(bits_);
    const int oldWidth = width_, oldHeight = height_, oldStride = stride_;
    Allocate(width, height, pixelFormat_, TFill::Zeros);
    // White first, then the common part copied over it, so only the area gained by growing shows
    // white.
    FillWhite();
    const int commonWidth = std::min(oldWidth, width_);
    const int bits = BitsPerPixel();
    // With no common width there are no rows to copy, and the possibly empty buffers are not
    // touched.
    const int commonHeight = commonWidth > 0 ? std::min(oldHeight, height_) : 0;
    for (int y = 0; y < commonHeight; ++y)
    {
        const uint8_t* from = oldBits.data() + static_cast<size_t>(y) * oldStride;
        uint8_t* to = ScanLine(y);
        // A pf1bit row of 13 common pixels has 1 whole byte, and pixels 8 to 12 follow one by one.
        // At 8 bits and more the whole bytes cover everything and the loop below does not run.
        const int wholeBytes = commonWidth * bits / 8;
        std::memcpy(to, from, static_cast<size_t>(wholeBytes));
        for (int x = wholeBytes * 8 / bits; x < commonWidth; ++x) // the last bits of pf1bit
        {
            const uint8_t mask = static_cast<uint8_t>(0x80u >> (x & 7));
            // Replaces a single bit, so the white pixels that share the last byte stay as they
            // are.
            to[x >> 3] = static_cast<uint8_t>((to[x >> 3] & ~mask) | (from[x >> 3] & mask));
        }
    }
    Changed();
}

void TBitmap::SetSizeForOverwrite(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_)
        return;
    // The old picture is not carried over, so the caller has to write every pixel. With an
    // unchanged size the method returns earlier and the old pixels remain.
    Allocate(width, height, pixelFormat_, TFill::None);
    Changed();
}

void TBitmap::FillWhite()
{
    if (Empty())
        return;
    const int bits = BitsPerPixel();
    if (bits == 1)
    {
        // White may be entry 0 or 1 depending on the palette, so the fill byte follows the lookup.
        // Eight pixels are set at a time, padding bits included.
        std::fill(bits_.begin(), bits_.end(), NearestPaletteIndex(clWhite) ? 0xFF : 0x00);
        return;
    }
    // One white pixel, repeated along the first row, and that row copied down.
    SetPixelColor(0, 0, clWhite);
    const int bytes = bits / 8;
    for (int x = 1; x < width_; ++x)
        std::memcpy(&bits_[size_t(x) * size_t(bytes)], &bits_[0], size_t(bytes));
    for (int y = 1; y < height_; ++y)
        std::memcpy(ScanLine(y), ScanLine(0), size_t(stride_));
}

void TBitmap::SetPixelFormat(TPixelFormat format)
{
    // Replaced before the comparison, so asking a 24-bit bitmap for pfDevice changes nothing.
    if (format == pfDevice)
        format = pf24bit;
    if (format == pixelFormat_)
        return;
    TBitmap old;
    // The pixels are moved, not copied. This bitmap is 0 x 0 until Allocate, but old keeps format
    // and palette, which PixelColor needs for reading below.
    old.TakePixelsFrom(*this);
    try
    {
        Allocate(old.width_, old.height_, format, TFill::Zeros);
    }
    catch (...)
    {
        TakePixelsFrom(old); // a failed conversion leaves the picture as it was
        throw;
    }
    // Each pixel passes through a TColor. A palette format takes the nearest entry of its new
    // default palette: pure red in pf8bit becomes grey (255 + 0 + 0 + 1) / 3 = 85.
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            SetPixelColor(x, y, old.PixelColor(x, y));
    Changed();
}

uint8_t* TBitmap::ScanLine(int y)
{
    // as_const picks the const overload, so the range check exists once; dropping const again is
    // allowed because this object is not const.
    return const_cast<uint8_t*>(std::as_const(*this).ScanLine(y));
}

const uint8_t* TBitmap::ScanLine(int y) const
{
    if (y < 0 || y >= height_)
        throw EInvalidGraphic(L"Scan line index out of range");
    // The pointer goes stale as soon as the buffer is replaced, for example by SetSize or
    // SetPixelFormat.
    return bits_.data() + static_cast<size_t>(y) * stride_;
}

TColor TBitmap::PaletteColor(int index) const
{
    if (index < 0 || index >= PaletteSize())
        throw EInvalidGraphic(L"Palette index out of range: " + std::to_wstring(index));
    return palette_[static_cast<size_t>(index)];
}

void TBitmap::SetPaletteColor(int index, TColor color)
{
    if (index < 0 || index >= PaletteSize())
        throw EInvalidGraphic(L"Palette index out of range: " + std::to_wstring(index));
    // Entries keep only the 24 colour bits, the same form in which colours are compared and
    // cached.
    color &= 0xFFFFFF;
    if (palette_[static_cast<size_t>(index)] == color)
        return;
    palette_[static_cast<size_t>(index)] = color;
    // The averaging shortcut holds only for the default grey palette, and the cached index may no
    // longer be the nearest, so both are given up.
    greyPalette_ = false;
    cachedColor_ = clNone;
    Changed();
}

// Although const, this writes the cached colour and index, so threads must not call it at the same
// time on one bitmap. SetPixelColor reaches it for pf1bit and pf8bit.
uint8_t TBitmap::NearestPaletteIndex(TColor color) const
{
    const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    // Entry i of the grey palette is (i, i, i), so the rounded mean is the nearest index without a
    // search: (10, 20, 31) gives 62 / 3 = 20.
    if (greyPalette_)
        return static_cast<uint8_t>((r + g + b + 1) / 3);
    // Remembers just the last colour, which spares the search for runs of equal pixels.
    if (cachedColor_ == (color & 0xFFFFFF))
        return cachedIndex_;
    int best = 0;
    // Larger than any possible distance, which is at most 3 * 255 * 255 = 195075, so the first
    // entry is always taken.
    int bestDistance = 1 << 30;
    for (int i = 0; i < PaletteSize(); ++i)
    {
        const TColor p = palette_[static_cast<size_t>(i)];
        const int dr = GetRValue(p) - r, dg = GetGValue(p) - g, db = GetBValue(p) - b;
        const int distance = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index when two entries are equally near.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = i;
            if (distance == 0)
                break;
        }
    }
    cachedColor_ = color & 0xFFFFFF;
    cachedIndex_ = static_cast<uint8_t>(best);
    return cachedIndex_;
}

TColor TBitmap::PixelColor(int x, int y) const
{
    // Neither x nor y is checked here or in SetPixelColor, unlike in ScanLine; the caller must
    // keep them inside the bitmap.
    const uint8_t* row = bits_.data() + static_cast<size_t>(y) * stride_;
    switch (pixelFormat_)
    {
    case pf1bit:
        // Pixel 10 lies in byte 1 and is shifted down by 7 - 2 = 5, because the leftmost pixel has
        // the highest bit.
        return palette_[(row[x >> 3] >> (7 - (x & 7))) & 1u];
    case pf8bit:
        return palette_[row[x]];
    case pf32bit:
        return RGB(row[x * 4 + 2], row[x * 4 + 1], row[x * 4]);
    default:
        return RGB(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    }
}

void TBitmap::SetPixelColor(int x, int y, TColor color)
{
    uint8_t* row = bits_.data() + static_cast<size_t>(y) * stride_;
    switch (pixelFormat_)
    {
    case pf1bit:
    {
        const uint8_t mask = static_cast<uint8_t>(0x80u >> (x & 7));
        // Only two entries exist, so the index itself is the bit to store.
        if (NearestPaletteIndex(color))
            row[x >> 3] |= mask;
        else
            row[x >> 3] &= static_cast<uint8_t>(~mask);
        break;
    }
    case pf8bit:
        row[x] = NearestPaletteIndex(color);
        break;
    case pf32bit:
        row[x * 4] = GetBValue(color);
        row[x * 4 + 1] = GetGValue(color);
        row[x * 4 + 2] = GetRValue(color);
        // The fourth byte is written as 0 and PixelColor does not read it; it carries no
        // transparency.
        row[x * 4 + 3] = 0;
        break;
    default:
        row[x * 3] = GetBValue(color);
        row[x * 3 + 1] = GetGValue(color);
        row[x * 3 + 2] = GetRValue(color);
        break;
    }
}

void TBitmap::Assign(const TGraphic& source)
{
    if (&source == this)
        return;
    // Another bitmap is copied with its format and palette. Other graphics are asked to write
    // themselves into this one through AssignTo.
    if (const auto* bitmap = dynamic_cast<const TBitmap*>(&source))
    {
        CopyPixelsFrom(*bitmap);
        Changed();
        return;
    }
    source.AssignTo(*this);
    Changed();
}

void TBitmap::Assign(TBitmap&& source)
{
    if (&source == this)
        return;
    TakePixelsFrom(source);
    Changed();
    // The source has become an empty 0 x 0 bitmap, so its listener is told as well.
    source.Changed();
}

void TBitmap::CopyPixelsFrom(const TBitmap& source)
{
    // A buffer of the same length is reused: no new pages to fault in.
    if (source.bits_.size() != bits_.size())
        bits_ = GuardAllocation(L"Bitmap copy", [&] { return TBulkBytes(source.bits_.size()); });
    // An empty buffer may have a null address, which memcpy must not be given even for zero bytes.
    if (!bits_.empty())
        std::memcpy(bits_.data(), source.bits_.data(), bits_.size());
    palette_ = source.palette_;
    greyPalette_ = source.greyPalette_;
    cachedColor_ = clNone;
    width_ = source.width_;
    height_ = source.height_;
    stride_ = source.stride_;
    pixelFormat_ = source.pixelFormat_;
    handleType_ = source.handleType_;
}

void TBitmap::TakePixelsFrom(TBitmap& source)
{
    bits_ = std::move(source.bits_);
    // A moved-from container need not be empty, and the buffer has to match the size of 0 x 0 set
    // below.
    source.bits_.clear();
    palette_ = source.palette_; // the source keeps its format, so its palette stays valid
    greyPalette_ = source.greyPalette_;
    cachedColor_ = clNone;
    width_ = std::exchange(source.width_, 0);
    height_ = std::exchange(source.height_, 0);
    stride_ = std::exchange(source.stride_, 0);
    pixelFormat_ = source.pixelFormat_;
    handleType_ = source.handleType_;
}

void TBitmap::AssignTo(TBitmap& target) const
{
    // Ends in the bitmap branch of Assign, which does not call AssignTo again, so the two cannot
    // call each other endlessly.
    target.Assign(*this);
}

std::unique_ptr<TGraphic> TBitmap::Clone() const
{
    auto copy = std::make_unique<TBitmap>();
    // Copies pixels, palette and format but not OnChange, so the clone starts without a listener.
    copy->Assign(*this);
    return copy;
}

void TBitmap::LoadFromBytes(std::span<const uint8_t> bytes)
{
    DecodeBmp(bytes, *this);
    // Told only after DecodeBmp has returned; if it throws, no change is reported.
    Changed();
}

std::vector<uint8_t> TBitmap::SaveToBytes() const
{
    return EncodeBmp(*this);
}

void TBitmap::SaveToStream(TStream& stream) const
{
    // Hands the stream to the encoder, where the inherited method would first collect the whole
    // file through SaveToBytes.
    EncodeBmp(*this, stream);
}

// ---- TPicture --------------------------------------------------------------------------------

void TPicture::SetGraphic(const TGraphic* graphic)
{
    // The picture's own graphic needs no clone. A null graphic goes on to Take even when the
    // picture is already empty, so OnChange is still called.
    if (graphic == graphic_.get() && graphic)
        return;
    // The picture owns a clone; the caller keeps the graphic it passed in.
    Take(graphic ? graphic->Clone() : nullptr);
}

TBitmap* TPicture::Bitmap()
{
    if (auto* bitmap = dynamic_cast<TBitmap*>(graphic_.get()))
        return bitmap;
    // A graphic of another kind is dropped, not converted, and an empty bitmap takes its place.
    // The returned pointer is good until the next graphic is taken.
    Take(std::make_unique<TBitmap>());
    return static_cast<TBitmap*>(graphic_.get());
}

void TPicture::Assign(TBitmap&& source)
{
    if (&source == graphic_.get())
        return;
    auto bitmap = std::make_unique<TBitmap>();
    // Takes over the pixel buffer without copying it and leaves source empty.
    bitmap->Assign(std::move(source));
    Take(std::move(bitmap));
}

void TPicture::LoadFromFile(const String& fileName)
{
    TMemoryStream stream;
    stream.LoadFromFile(fileName);
    // Points into the stream's memory, so stream must live until LoadFromBytes has returned.
    const std::span<const uint8_t> bytes(static_cast<const uint8_t*>(stream.Memory()),
                                         static_cast<size_t>(stream.Size()));
    std::unique_ptr<TGraphic> graphic;
    // The content decides, not the extension of fileName, so a PNG file named .bmp still loads as
    // PNG.
    switch (DetectPictureFormat(bytes))
    {
    case wifBmp:
        graphic = std::make_unique<TBitmap>();
        break;
    case wifPng:
        graphic = std::make_unique<TPngImage>();
        break;
    case wifJpeg:
        graphic = std::make_unique<TJPEGImage>();
        break;
    case wifGif:
    case wifTiff:
        graphic = std::make_unique<TWICImage>();
        break;
    default:
        throw EInvalidGraphic(L"Unknown picture file format: " + fileName);
    }
    // Decodes into the new graphic while the picture still holds the old one; if decoding throws,
    // the old picture stays.
    graphic->LoadFromBytes(bytes);
    Take(std::move(graphic));
}

void TPicture::SaveToFile(const String& fileName) const
{
    // An empty picture writes no file and reports nothing.
    if (graphic_)
        graphic_->SaveToFile(fileName);
}

void TPicture::Take(std::unique_ptr<TGraphic> graphic)
{
    graphic_ = std::move(graphic);
    // Later changes of the graphic are passed on as changes of the picture. The handler is
    // attached only now, after any loading, so a load is reported once, by the call below. It
    // holds the address of this picture, which must therefore outlive the graphic's use of it.
    if (graphic_)
        graphic_->OnChange = [this](TObject*) { Changed(); };
    Changed();
}

void TPicture::Changed()
{
    if (OnChange)
        OnChange(this);
}
