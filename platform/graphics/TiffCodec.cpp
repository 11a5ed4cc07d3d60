// TIFF through libtiff on file images in memory: the first page. Bilevel, grey (2, 4, 8 and 16
// bits), paletted, 8-bit RGB and 8-bit CMYK pictures whose rows run from the left are read row by
// row (strips) or tile by tile straight into a bitmap of their own depth (pf1bit, pf8bit,
// pf24bit; min-is-white and palettes through the bitmap's palette), so a fax page that codes a
// blank row in a bit or two costs the picture's bits, not a raster of 4 bytes a pixel, and 16-bit
// samples are rounded to 8 bits as in every other format. Every other layout goes through
// libtiff's RGBA reader (every photometric and depth it knows) in bands, and may not claim more
// than 4096 pixels a byte of data. Both stop at the first read error; errors and warnings go to
// per-file handlers, never to stderr; associated (premultiplied) alpha is put on white.
// Writing: 8-bit RGB, LZW.

#include "platform/graphics/Codecs.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <tiffio.h>
#include <utility>
#include <vector>

namespace
{
// ---- TIFF memory I/O -------------------------------------------------------------------------

struct TiffMemory
{
    std::vector<uint8_t> data; // for writing
    std::span<const uint8_t> input;
    bool writing = false;
    uint64_t position = 0;
    std::string error;
};

tmsize_t TiffRead(thandle_t h, void* buffer, tmsize_t size)
{
    auto* m = static_cast<TiffMemory*>(h);
    const uint64_t length = m->writing ? m->data.size() : m->input.size();
    if (size <= 0 || m->position >= length)
        return 0;
    const uint64_t n = std::min<uint64_t>(uint64_t(size), length - m->position);
    const uint8_t* from = m->writing ? m->data.data() : m->input.data();
    std::memcpy(buffer, from + m->position, n);
    m->position += n;
    return tmsize_t(n);
}

tmsize_t TiffWrite(thandle_t h, void* buffer, tmsize_t size)
{
    auto* m = static_cast<TiffMemory*>(h);
    if (!m->writing || size < 0)
        return 0;
    const uint64_t end = m->position + uint64_t(size);
    if (end > m->data.size())
        m->data.resize(end);
    if (size > 0)
        std::memcpy(m->data.data() + m->position, buffer, size_t(size));
    m->position = end;
    return size;
}

toff_t TiffSeek(thandle_t h, toff_t offset, int whence)
{
    auto* m = static_cast<TiffMemory*>(h);
    const uint64_t length = m->writing ? m->data.size() : m->input.size();
    const uint64_t base = whence == SEEK_CUR ? m->position : whence == SEEK_END ? length : 0;
    m->position = base + offset;
    return m->position;
}

int TiffClose(thandle_t)
{
    return 0;
}

toff_t TiffSize(thandle_t h)
{
    auto* m = static_cast<TiffMemory*>(h);
    return m->writing ? m->data.size() : m->input.size();
}

int TiffMap(thandle_t, void**, toff_t*)
{
    return 0;
}
void TiffUnmap(thandle_t, void*, toff_t)
{
}

int TiffError(TIFF*, void* user, const char* module, const char* format, va_list args)
{
    auto* m = static_cast<TiffMemory*>(user);
    if (m->error.empty())
    {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        m->error = std::string(module ? module : "") + (module ? ": " : "") + text;
    }
    return 1;
}

int TiffWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// Frees the handle on every way out.
struct TiffHandle
{
    TIFF* tif = nullptr;
    ~TiffHandle()
    {
        if (tif)
            TIFFClose(tif);
    }
};

TIFF* OpenTiff(TiffMemory& memory, const char* mode)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, TiffError, &memory);
    TIFFOpenOptionsSetWarningHandlerExtR(options, TiffWarning, &memory);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(1) << 30);
    TIFF* tif = TIFFClientOpenExt("memory", mode, &memory, TiffRead, TiffWrite, TiffSeek, TiffClose,
                                  TiffSize, TiffMap, TiffUnmap, options);
    TIFFOpenOptionsFree(options);
    return tif;
}

[[noreturn]] void FailTiff(const TiffMemory& memory, std::string_view fallback)
{
    ThrowInvalidGraphic("TIFF", memory.error.empty() ? fallback : memory.error);
}

// ---- TIFF reading ----------------------------------------------------------------------------

// The most raw bytes one coded byte of a strip or tile can give, by compression: exact bounds
// for none, PackBits, Deflate and LZW; a wide one for the bilevel codes (fax, JBIG), which code
// a blank row in a bit or two and are read into a bitmap of 1 bit a pixel; Deflate's for the
// other codes (ZSTD, LZMA, JPEG, WebP ...), which no real picture passes, so that a blank
// picture compressed harder than that cannot make the decoder spend seconds and gigabytes.
uint64_t TiffExpansion(uint16_t compression)
{
    switch (compression)
    {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 64;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return 1032;
    case COMPRESSION_LZW:
        return 4096;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
    case COMPRESSION_JBIG:
        return uint64_t(1) << 16;
    default:
        return 1032;
    }
}

// The bytes of the file that strips or tiles cover, each byte once however many of them point
// at it, and only as far as the file reaches. Every strip or tile is listed in the file by an
// offset and a count of at least two bytes each; listings beyond what the file could hold are
// made up by libtiff and not counted.
uint64_t TiffCodedBytes(TIFF* tif, uint64_t fileSize)
{
    const uint64_t striles = std::min<uint64_t>(
        TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif), fileSize / 4);
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    ranges.reserve(size_t(striles));
    for (uint32_t i = 0; i < striles; ++i)
    {
        const uint64_t begin = std::min(TIFFGetStrileOffset(tif, i), fileSize);
        const uint64_t end = begin + std::min(TIFFGetStrileByteCount(tif, i), fileSize - begin);
        if (end > begin)
            ranges.emplace_back(begin, end);
    }
    std::sort(ranges.begin(), ranges.end());
    uint64_t total = 0, covered = 0; // covered: the end of the bytes counted so far
    for (const auto& [begin, end] : ranges)
    {
        if (end > covered)
            total += end - std::max(begin, covered);
        covered = std::max(covered, end);
    }
    return total;
}

// Refuses, before anything is allocated, a picture without pixels, in a compression we cannot
// decode, or with more raw samples than its strips or tiles can hold.
void CheckTiffData(TIFF* tif, uint32_t width, uint32_t height, uint64_t fileSize)
{
    CheckDecodedSize(width, height, "TIFF");
    uint16_t bits = 1, samples = 1, compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    // An unknown scheme would be "decoded" into a picture of made-up rows, and its expansion
    // bound is the widest.
    if (!TIFFIsCODECConfigured(compression))
        ThrowInvalidGraphic("TIFF",
                            "compression " + std::to_string(compression) + " is not supported");
    const uint64_t rowBits = uint64_t(width) * std::max<uint16_t>(bits, 1) * samples;
    const uint64_t rawBytes = (rowBits + 7) / 8 * height;
    const uint64_t coded = TiffCodedBytes(tif, fileSize);
    if (rawBytes > coded * TiffExpansion(compression))
        ThrowInvalidGraphic("TIFF", std::to_string(width) + " x " + std::to_string(height) +
                                        " pixels cannot come out of " + std::to_string(coded) +
                                        " bytes of data: the file is truncated or compressed "
                                        "harder than a real picture is");
    // Each reader holds one tile: a tile may outgrow a small picture, not a few megabytes.
    constexpr uint64_t SmallTileBytes = uint64_t(16) << 20;
    if (TIFFIsTiled(tif) && TIFFTileSize64(tif) > std::max(rawBytes, SmallTileBytes))
        ThrowInvalidGraphic("TIFF", "its tiles are larger than the picture");
}

// Ends the RGBA reader on every way out.
struct TiffRgba
{
    TIFFRGBAImage image = {};
    bool begun = false;
    ~TiffRgba()
    {
        if (begun)
            TIFFRGBAImageEnd(&image);
    }
};

// True when the file's first row is the picture's bottom row.
bool StartsAtBottom(uint16_t orientation)
{
    return orientation == ORIENTATION_BOTLEFT || orientation == ORIENTATION_BOTRIGHT ||
           orientation == ORIENTATION_LEFTBOT || orientation == ORIENTATION_RIGHTBOT;
}

// Reads the picture in bands of whole strips or tiles (at least 4 MiB of raster each), so the
// raster never holds more than one band; premultiplied colours are put on white. libtiff turns
// each band upright on its own, so a bottom-up file's bands are placed from the bottom.
void ReadRgbaRows(TIFF* tif, TIFFRGBAImage& image, const TiffMemory& memory, TBitmap& bitmap)
{
    const uint32_t width = uint32_t(bitmap.Width()), height = uint32_t(bitmap.Height());
    uint32_t unit = 0;
    if (TIFFIsTiled(tif))
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &unit);
    else
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &unit);
    const uint32_t minimumRows = std::max<uint32_t>(1, (uint32_t(1) << 20) / width);
    const uint32_t band = std::clamp<uint32_t>(std::max(unit, minimumRows), 1, height);
    std::vector<uint32_t> raster = GuardAllocation(
        L"TIFF picture", [&] { return std::vector<uint32_t>(size_t(width) * band); });
    for (uint32_t top = 0; top < height; top += band)
    {
        const uint32_t rows = std::min(band, height - top);
        image.row_offset = int(top);
        if (!TIFFRGBAImageGet(&image, raster.data(), width, rows))
            FailTiff(memory, "the pixels cannot be read");
        const uint32_t first = StartsAtBottom(image.orientation) ? height - top - rows : top;
        for (uint32_t y = 0; y < rows; ++y)
        {
            uint8_t* dst = bitmap.ScanLine(int(first + y));
            const uint32_t* src = raster.data() + size_t(y) * width;
            for (uint32_t x = 0; x < width; ++x)
            {
                const uint32_t p = src[x];
                const unsigned white = 255u - TIFFGetA(p); // the colours are premultiplied
                dst[3 * x] = uint8_t(std::min(255u, TIFFGetB(p) + white));
                dst[3 * x + 1] = uint8_t(std::min(255u, TIFFGetG(p) + white));
                dst[3 * x + 2] = uint8_t(std::min(255u, TIFFGetR(p) + white));
            }
        }
    }
}
// ---- TIFF reading without the RGBA reader ----------------------------------------------------

// The bitmap formats that hold a picture's samples as they are (grey of fewer bits scaled to
// 8, 16 bits rounded to 8), but for white and black of a min-is-white picture changing places.
enum class TTiffDirect
{
    None, // through the RGBA reader
    Bilevel,
    Grey,    // pf8bit
    Palette, // pf8bit with the file's colour map
    Rgb,
    Cmyk // pf24bit, the inks taken off white
};

struct TTiffDirectLayout
{
    TTiffDirect Kind = TTiffDirect::None;
    int Bits = 8;            // of a sample: 1 to 16
    bool MinIsWhite = false; // given by the bitmap's palette
    bool BottomUp = false;   // the file's first row is the picture's last
};

// The rule of every 16-bit format.
uint8_t Round16To8(unsigned sample)
{
    return uint8_t((sample * 255u + 32767u) / 65535u);
}

// libtiff's RGBA reader takes the transposed orientations for their untransposed pairs; so do
// the direct readers, so that a picture looks the same whichever reads it. Mirrored rows are left
// to the RGBA reader: they are rare, and mirroring would cost another pass over the picture.
bool StartsAtRight(uint16_t orientation)
{
    return orientation == ORIENTATION_TOPRIGHT || orientation == ORIENTATION_BOTRIGHT ||
           orientation == ORIENTATION_RIGHTTOP || orientation == ORIENTATION_RIGHTBOT;
}

// The photometric of the file, or the RGBA reader's guess for a file without one; 0xFFFF when
// there is none to guess.
uint16_t PhotometricOf(TIFF* tif, uint16_t samples)
{
    uint16_t photometric = 0;
    if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
        return photometric;
    return samples == 1 ? PHOTOMETRIC_MINISBLACK : samples == 3 ? PHOTOMETRIC_RGB : 0xFFFF;
}

// Pictures of unsigned samples without extra samples whose rows run from the left; the RGBA
// reader converts the rest.
// Bilevel tiles must start on whole bytes.
TTiffDirectLayout DirectLayoutOf(TIFF* tif)
{
    uint16_t bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG, inks = INKSET_CMYK;
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    uint16_t orientation = ORIENTATION_TOPLEFT, format = SAMPLEFORMAT_UINT, extraCount = 0;
    uint16_t* extra = nullptr;
    uint32_t tileWidth = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inks);
    const bool colourMap = TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) != 0;
    if (format != SAMPLEFORMAT_UINT || extraCount != 0 || StartsAtRight(orientation))
        return {};
    const uint16_t photometric = PhotometricOf(tif, samples);
    const bool minIsWhite = photometric == PHOTOMETRIC_MINISWHITE;
    const bool grey = minIsWhite || photometric == PHOTOMETRIC_MINISBLACK;
    TTiffDirect kind = TTiffDirect::None;
    if (grey && samples == 1 && bits == 1 && tileWidth % 8 == 0)
        kind = TTiffDirect::Bilevel;
    else if (grey && samples == 1 && (bits == 2 || bits == 4 || bits == 8 || bits == 16))
        kind = TTiffDirect::Grey;
    else if (photometric == PHOTOMETRIC_PALETTE && colourMap && samples == 1 &&
             (bits == 1 || bits == 2 || bits == 4 || bits == 8))
        kind = TTiffDirect::Palette;
    else if (photometric == PHOTOMETRIC_RGB && samples == 3 && bits == 8 &&
             planar == PLANARCONFIG_CONTIG)
        kind = TTiffDirect::Rgb;
    else if (photometric == PHOTOMETRIC_SEPARATED && inks == INKSET_CMYK && samples == 4 &&
             bits == 8 && planar == PLANARCONFIG_CONTIG)
        kind = TTiffDirect::Cmyk;
    return {kind, bits, minIsWhite, StartsAtBottom(orientation)};
}

TPixelFormat PixelFormatOf(TTiffDirect kind)
{
    return kind == TTiffDirect::Bilevel                                ? pf1bit
           : kind == TTiffDirect::Grey || kind == TTiffDirect::Palette ? pf8bit
                                                                       : pf24bit;
}

// The colour map as the bitmap's palette. Old writers stored 8-bit colours in it; like libtiff,
// a map without any entry above 255 is taken for one of those.
void SetColourMap(TIFF* tif, TBitmap& bitmap, int entries)
{
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue);
    bool sixteen = false;
    for (int i = 0; i < entries; ++i)
        sixteen = sixteen || red[i] > 255 || green[i] > 255 || blue[i] > 255;
    const auto level = [sixteen](uint16_t v) { return sixteen ? Round16To8(v) : uint8_t(v); };
    for (int i = 0; i < entries; ++i)
        bitmap.SetPaletteColor(i, RGB(level(red[i]), level(green[i]), level(blue[i])));
}

// A min-is-white picture keeps its samples; its palette runs from white to black. A paletted
// one keeps its indices.
void SetDirectPalette(TIFF* tif, TBitmap& bitmap, TTiffDirectLayout layout)
{
    if (layout.Kind == TTiffDirect::Palette)
        SetColourMap(tif, bitmap, 1 << layout.Bits);
    if (!layout.MinIsWhite)
        return;
    const int last = bitmap.PaletteSize() - 1;
    for (int i = 0; i <= last; ++i)
        bitmap.SetPaletteColor(i, TColor((255 * (last - i) / last) * 0x010101u));
}

// Samples of 1, 2 or 4 bits, the leftmost in the highest bits: grey levels scaled to 0 .. 255,
// palette indices as they are.
void PutNarrowRow(const uint8_t* src, uint8_t* dst, uint32_t pixels, TTiffDirectLayout layout)
{
    const unsigned bits = unsigned(layout.Bits), top = (1u << bits) - 1;
    const unsigned scale = layout.Kind == TTiffDirect::Grey ? 255 / top : 1;
    for (uint32_t x = 0; x < pixels; ++x)
    {
        const size_t at = size_t(x) * bits;
        const unsigned sample = (src[at / 8] >> (8 - bits - at % 8)) & top;
        dst[x] = uint8_t(sample * scale);
    }
}

// C, M, Y, K inks as B, G, R, each colour left where neither its ink nor black covers it.
void PutCmykRow(const uint8_t* src, uint8_t* dst, uint32_t pixels)
{
    for (uint32_t x = 0; x < pixels; ++x)
    {
        const uint8_t* p = src + 4 * size_t(x);
        const unsigned white = 255u - p[3];
        for (int c = 0; c < 3; ++c)
            dst[3 * size_t(x) + 2 - size_t(c)] = uint8_t(((255u - p[c]) * white + 127u) / 255u);
    }
}

// Pixels of a file row (or of its part in one tile) into a bitmap row, from a whole byte on.
void PutDirectRow(const uint8_t* src, uint8_t* dst, uint32_t pixels, TTiffDirectLayout layout)
{
    const bool oneByte = layout.Kind == TTiffDirect::Grey || layout.Kind == TTiffDirect::Palette;
    if (oneByte && layout.Bits < 8)
        return PutNarrowRow(src, dst, pixels, layout);
    if (layout.Kind == TTiffDirect::Cmyk)
        return PutCmykRow(src, dst, pixels);
    if (layout.Kind == TTiffDirect::Grey && layout.Bits == 16)
    {
        for (uint32_t x = 0; x < pixels; ++x)
        {
            uint16_t sample = 0; // in the host's order
            std::memcpy(&sample, src + 2 * size_t(x), 2);
            dst[x] = Round16To8(sample);
        }
        return;
    }
    const size_t bytes = layout.Kind == TTiffDirect::Bilevel ? (size_t(pixels) + 7) / 8
                         : oneByte                           ? size_t(pixels)
                                                             : 3 * size_t(pixels);
    if (layout.Kind == TTiffDirect::Rgb)
        for (size_t i = 0; i < bytes; i += 3)
        {
            dst[i] = src[i + 2];
            dst[i + 1] = src[i + 1];
            dst[i + 2] = src[i];
        }
    else
        std::memcpy(dst, src, bytes);
}

// The rows' bytes past the last pixel, which the rows put there or left undefined, set to 0.
void ClearRowEnds(TBitmap& bitmap)
{
    const size_t usedBits = size_t(bitmap.Width()) * size_t(bitmap.BitsPerPixel());
    const size_t whole = usedBits / 8;
    const unsigned partBits = unsigned(usedBits % 8);
    for (int y = 0; y < bitmap.Height(); ++y)
    {
        uint8_t* row = bitmap.ScanLine(y);
        size_t from = whole;
        if (partBits != 0)
            row[from++] &= uint8_t(0xFF00u >> partBits);
        std::memset(row + from, 0, size_t(bitmap.BytesPerLine()) - from);
    }
}

// The bitmap row of the file's row y: a bottom-up file's rows are placed from the bottom.
uint8_t* DirectRow(TBitmap& bitmap, TTiffDirectLayout layout, uint32_t y)
{
    return bitmap.ScanLine(layout.BottomUp ? bitmap.Height() - 1 - int(y) : int(y));
}

void ReadDirectStrips(TIFF* tif, TTiffDirectLayout layout, const TiffMemory& memory,
                      TBitmap& bitmap)
{
    std::vector<uint8_t> row = GuardAllocation(
        L"TIFF row", [&] { return std::vector<uint8_t>(size_t(TIFFScanlineSize64(tif))); });
    for (int y = 0; y < bitmap.Height(); ++y)
    {
        if (TIFFReadScanline(tif, row.data(), uint32_t(y), 0) < 0)
            FailTiff(memory, "the pixels cannot be read");
        PutDirectRow(row.data(), DirectRow(bitmap, layout, uint32_t(y)), uint32_t(bitmap.Width()),
                     layout);
    }
}

void ReadDirectTiles(TIFF* tif, TTiffDirectLayout layout, const TiffMemory& memory, TBitmap& bitmap)
{
    uint32_t tileWidth = 0, tileLength = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
    const uint32_t width = uint32_t(bitmap.Width()), height = uint32_t(bitmap.Height());
    if (tileWidth == 0 || tileLength == 0)
        FailTiff(memory, "the tiles have no size");
    std::vector<uint8_t> tile = GuardAllocation(
        L"TIFF tile", [&] { return std::vector<uint8_t>(size_t(TIFFTileSize64(tif))); });
    const size_t tileRowBytes = size_t(TIFFTileRowSize64(tif));
    const size_t bitsPerPixel = size_t(bitmap.BitsPerPixel());
    for (uint32_t top = 0; top < height; top += tileLength)
        for (uint32_t left = 0; left < width; left += tileWidth)
        {
            if (TIFFReadTile(tif, tile.data(), left, top, 0, 0) < 0)
                FailTiff(memory, "the pixels cannot be read");
            const uint32_t rows = std::min(tileLength, height - top);
            const uint32_t pixels = std::min(tileWidth, width - left);
            for (uint32_t y = 0; y < rows; ++y)
                PutDirectRow(tile.data() + size_t(y) * tileRowBytes,
                             DirectRow(bitmap, layout, top + y) + size_t(left) * bitsPerPixel / 8,
                             pixels, layout);
        }
}

void ReadDirect(TIFF* tif, TTiffDirectLayout layout, const TiffMemory& memory, TBitmap& bitmap)
{
    if (TIFFIsTiled(tif))
        ReadDirectTiles(tif, layout, memory, bitmap);
    else
        ReadDirectStrips(tif, layout, memory, bitmap);
    ClearRowEnds(bitmap);
}

// The RGBA reader gives 3 bytes a pixel whatever the file holds, in bands of whole strips. No
// real picture it converts codes more than 4096 pixels in a byte (LZW and Deflate stay near
// 1400 and 1000 for a blank 8-bit picture, JPEG near 350); fax pages do, and are read directly.
constexpr uint64_t RgbaPixelsPerCodedByte = 4096;

void CheckRgbaReaderData(TIFF* tif, uint32_t width, uint32_t height, uint64_t fileSize)
{
    const uint64_t coded = TiffCodedBytes(tif, fileSize);
    if (uint64_t(width) * height > coded * RgbaPixelsPerCodedByte)
        ThrowInvalidGraphic("TIFF", std::to_string(width) + " x " + std::to_string(height) +
                                        " pixels cannot come out of " + std::to_string(coded) +
                                        " bytes of data in this layout (at most " +
                                        std::to_string(RgbaPixelsPerCodedByte) + " pixels a byte)");
}

void ReadThroughRgba(TIFF* tif, const TiffMemory& memory, TBitmap& bitmap)
{
    TiffRgba rgba;
    char reason[1024] = {};
    if (!TIFFRGBAImageOK(tif, reason) || !TIFFRGBAImageBegin(&rgba.image, tif, 0, reason))
        ThrowInvalidGraphic("TIFF", reason);
    rgba.begun = true;
    rgba.image.req_orientation = ORIENTATION_TOPLEFT;
    ReadRgbaRows(tif, rgba.image, memory, bitmap);
}
// The B,G,R bytes of the eight pixels of every pf1bit byte.
using TBilevelBytes = std::array<std::array<uint8_t, 24>, 256>;

TBilevelBytes BilevelBytes(const uint8_t (&bgr)[256][3])
{
    TBilevelBytes bytes;
    for (unsigned value = 0; value < 256; ++value)
        for (unsigned bit = 0; bit < 8; ++bit)
            std::memcpy(&bytes[value][3 * bit], bgr[(value >> (7 - bit)) & 1u], 3);
    return bytes;
}

// A pf8bit or pf1bit bitmap as pf24bit through its palette, a row at a time (pf1bit a byte of 8
// pixels at a time): what SetPixelFormat gives, without its pixel-by-pixel colour look-ups.
void ExpandPalette(TBitmap& bitmap)
{
    const int width = bitmap.Width();
    uint8_t bgr[256][3] = {};
    for (int i = 0; i < bitmap.PaletteSize(); ++i)
    {
        const TColor c = bitmap.PaletteColor(i);
        bgr[i][0] = GetBValue(c), bgr[i][1] = GetGValue(c), bgr[i][2] = GetRValue(c);
    }
    const bool bilevel = bitmap.PixelFormat() == pf1bit;
    const TBilevelBytes eights = bilevel ? BilevelBytes(bgr) : TBilevelBytes{};
    TBitmap wide;
    wide.SetHandleType(bitmap.HandleType());
    wide.SetSizeForOverwrite(width, bitmap.Height());
    for (int y = 0; y < bitmap.Height(); ++y)
    {
        const uint8_t* src = bitmap.ScanLine(y);
        uint8_t* dst = wide.ScanLine(y);
        int x = 0;
        if (bilevel)
            for (; x + 8 <= width; x += 8)
                std::memcpy(dst + 3 * size_t(x), eights[src[x / 8]].data(), 24);
        for (; x < width; ++x)
        {
            const unsigned index = bilevel ? (src[x / 8] >> (7 - x % 8)) & 1u : src[x];
            std::memcpy(dst + 3 * size_t(x), bgr[index], 3);
        }
        std::memset(dst + 3 * size_t(width), 0, size_t(wide.BytesPerLine()) - 3 * size_t(width));
    }
    bitmap.Assign(std::move(wide));
}
// A cut file is named as such rather than by libtiff's words for the read that failed. Only
// the classic header, whose first directory's offset is four bytes at 4, is checked.
void CheckTiffHeader(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 8)
        ThrowInvalidGraphic("TIFF", "the file is truncated: it ends inside its header");
    if (bytes[2] + bytes[3] != 42) // not the classic header (BigTIFF: 43)
        return;
    const bool little = bytes[0] == 'I';
    uint64_t first = 0;
    for (int i = 0; i < 4; ++i)
        first = first << 8 | bytes[size_t(little ? 7 - i : 4 + i)];
    if (first + 2 > bytes.size())
        ThrowInvalidGraphic("TIFF", "the file is truncated: its directory at byte " +
                                        std::to_string(first) + " lies beyond its end at byte " +
                                        std::to_string(bytes.size()));
}
} // namespace

void FlattenOntoWhite(TBitmap& bitmap)
{
    if (bitmap.PixelFormat() == pf8bit || bitmap.PixelFormat() == pf1bit)
    {
        ExpandPalette(bitmap);
        return;
    }
    if (bitmap.PixelFormat() != pf32bit)
    {
        bitmap.SetPixelFormat(pf24bit);
        return;
    }
    TBitmap flat;
    flat.SetSize(bitmap.Width(), bitmap.Height());
    for (int y = 0; y < bitmap.Height(); ++y)
    {
        const uint8_t* src = bitmap.ScanLine(y);
        uint8_t* dst = flat.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x)
        {
            const unsigned a = src[4 * x + 3];
            for (int c = 0; c < 3; ++c)
                dst[3 * x + c] = OverWhite(src[4 * x + c], a);
        }
    }
    bitmap.Assign(std::move(flat));
}

void DecodeTiff(std::span<const uint8_t> bytes, TBitmap& bitmap)
{
    TiffMemory memory;
    memory.input = bytes;
    CheckTiffHeader(bytes);
    TiffHandle handle{OpenTiff(memory, "rm")};
    if (!handle.tif)
        FailTiff(memory, "the file is not a TIFF picture");
    uint32_t width = 0, height = 0;
    TIFFGetField(handle.tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(handle.tif, TIFFTAG_IMAGELENGTH, &height);
    CheckTiffData(handle.tif, width, height, bytes.size());
    const TTiffDirectLayout layout = DirectLayoutOf(handle.tif);
    if (layout.Kind == TTiffDirect::None)
        CheckRgbaReaderData(handle.tif, width, height, bytes.size());
    TBitmap decoded;
    decoded.SetPixelFormat(PixelFormatOf(layout.Kind));
    SetDirectPalette(handle.tif, decoded, layout);
    decoded.SetSizeForOverwrite(int(width), int(height));
    if (layout.Kind == TTiffDirect::None)
        ReadThroughRgba(handle.tif, memory, decoded);
    else
        ReadDirect(handle.tif, layout, memory, decoded);
    bitmap.Assign(std::move(decoded));
}

std::vector<uint8_t> EncodeTiff(const TBitmap& source)
{
    if (source.Empty())
        ThrowInvalidGraphic("TIFF", "cannot write an empty picture");
    TBitmap copy;
    copy.Assign(source);
    copy.SetPixelFormat(pf24bit);
    TiffMemory memory;
    memory.writing = true;
    {
        TiffHandle handle{OpenTiff(memory, "w")};
        if (!handle.tif)
            FailTiff(memory, "cannot be written");
        TIFF* tif = handle.tif;
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(copy.Width()));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(copy.Height()));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
        std::vector<uint8_t> row(size_t(copy.Width()) * 3);
        for (int y = 0; y < copy.Height(); ++y)
        {
            const uint8_t* src = copy.ScanLine(y);
            for (int x = 0; x < copy.Width(); ++x)
            {
                row[3 * size_t(x)] = src[3 * x + 2];
                row[3 * size_t(x) + 1] = src[3 * x + 1];
                row[3 * size_t(x) + 2] = src[3 * x];
            }
            if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0)
                FailTiff(memory, "cannot be written");
        }
    }
    if (!memory.error.empty())
        FailTiff(memory, "cannot be written");
    return std::move(memory.data);
}
