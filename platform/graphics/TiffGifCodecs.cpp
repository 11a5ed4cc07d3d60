// TIFF through libtiff and GIF through giflib, both on file images in memory.
// TIFF: the first page through libtiff's RGBA reader (every photometric and depth it knows),
// which stops at the first read error; errors and warnings go to per-file handlers, never to
// stderr; associated (premultiplied) alpha is put on white. Writing: 8-bit RGB, LZW.
// GIF: the first frame, placed on its logical screen; pixels outside the frame and the
// transparent index are white. Writing: the colours reduced to 256 by giflib's quantiser.

#include "platform/graphics/Codecs.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <gif_lib.h>
#include <tiffio.h>
#include <utility>

namespace
{
// ---- TIFF memory I/O -------------------------------------------------------------------------

struct TiffMemory
{
    // Grows as libtiff writes. It holds a complete file only after TIFFClose has flushed the last
    // strip and the directory.
    std::vector<uint8_t> data; // for writing
    // A view of the caller's bytes, which must stay alive until the handle is closed.
    std::span<const uint8_t> input;
    bool writing = false;
    // Shared by reads, writes and seeks. It may lie past the end: a read there gives 0 and a write
    // fills the gap.
    uint64_t position = 0;
    // The first error libtiff reports; empty means none so far.
    std::string error;
};

// Copies at most what is left, so a request for 50 bytes at position 80 of 100 returns 20 and the
// next one 0. While writing, it serves the bytes written so far.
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

// Overwrites or extends the buffer at the current position. With 100 bytes held, 50 bytes written
// at 80 grow it to 130; after a seek beyond the end, resize fills the gap with zeros.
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

// The offset is unsigned, so a negative relative move arrives as a huge value and the addition
// wraps round to the right place. The result is not limited to the length; TiffRead and TiffWrite
// deal with positions past the end.
toff_t TiffSeek(thandle_t h, toff_t offset, int whence)
{
    auto* m = static_cast<TiffMemory*>(h);
    const uint64_t length = m->writing ? m->data.size() : m->input.size();
    const uint64_t base = whence == SEEK_CUR ? m->position : whence == SEEK_END ? length : 0;
    m->position = base + offset;
    return m->position;
}

// Nothing to release: the TiffMemory belongs to the function that opened the handle.
int TiffClose(thandle_t)
{
    return 0;
}

toff_t TiffSize(thandle_t h)
{
    auto* m = static_cast<TiffMemory*>(h);
    return m->writing ? m->data.size() : m->input.size();
}

// Returning 0 tells libtiff that no mapping is available, so it goes through TiffRead instead.
int TiffMap(thandle_t, void**, toff_t*)
{
    return 0;
}
void TiffUnmap(thandle_t, void*, toff_t)
{
}

// Keeps only the first message, since later ones are often just consequences of it. Text beyond
// 511 characters is cut off. The nonzero result stops libtiff from passing the message on to its
// global handlers.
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

// The handlers are set through the open options so that errors raised during the open itself are
// caught too. The address of the memory is both I/O handle and error target, so it must neither
// move nor die before TIFFClose. Returns null on failure, with the reason in memory.error.
TIFF* OpenTiff(TiffMemory& memory, const char* mode)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, TiffError, &memory);
    TIFFOpenOptionsSetWarningHandlerExtR(options, TiffWarning, &memory);
    TIFF* tif = TIFFClientOpenExt("memory", mode, &memory, TiffRead, TiffWrite, TiffSeek, TiffClose,
                                  TiffSize, TiffMap, TiffUnmap, options);
    // libtiff has taken over the settings by now, so the options can go whether or not the open
    // succeeded.
    TIFFOpenOptionsFree(options);
    return tif;
}

// Prefers libtiff's own message; the fallback serves failures that reported nothing.
[[noreturn]] void FailTiff(const TiffMemory& memory, std::string_view fallback)
{
    ThrowInvalidGraphic("TIFF", memory.error.empty() ? fallback : memory.error);
}

// ---- GIF -------------------------------------------------------------------------------------

struct GifInput
{
    std::span<const uint8_t> bytes;
    // Never exceeds bytes.size(), so the subtraction in GifRead cannot wrap.
    size_t position = 0;
};

// A short count at the end of the data is how giflib learns that the file is cut off.
int GifRead(GifFileType* gif, GifByteType* buffer, int size)
{
    auto* in = static_cast<GifInput*>(gif->UserData);
    const size_t n = std::min<size_t>(size_t(std::max(size, 0)), in->bytes.size() - in->position);
    if (n == 0)
        return 0;
    std::memcpy(buffer, in->bytes.data() + in->position, n);
    in->position += n;
    return int(n);
}

// UserData is the output vector here, not a GifInput as in GifRead.
int GifWrite(GifFileType* gif, const GifByteType* buffer, int size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), buffer, buffer + size);
    return size;
}

struct GifHandle
{
    GifFileType* gif = nullptr;
    // Selects the closing function: giflib has separate ones for encoders and decoders, and each
    // must match the way the file was opened.
    bool writing = false;
    ~GifHandle()
    {
        // A close error is dropped here, as a destructor has no way to report it. EncodeGif
        // therefore closes its file itself on the successful path.
        int error = 0;
        if (gif && writing)
            EGifCloseFile(gif, &error);
        else if (gif)
            DGifCloseFile(gif, &error);
    }
};

// GifErrorString returns null for codes it does not know, hence the general text.
[[noreturn]] void FailGif(int error)
{
    const char* text = GifErrorString(error);
    ThrowInvalidGraphic("GIF", text ? text : "the file cannot be read");
}

// The transparent index of a graphics control extension, or -1.
int TransparentIndex(const GifByteType* extension)
{
    // giflib puts the block length in byte 0 and the data after it: flags in byte 1, with the low
    // bit marking transparency, the delay in 2 and 3, the index in 4. So 4, 1, 0, 0, 7 gives 7.
    // The -1 otherwise returned can never equal a pixel index, which is 0 to 255.
    if (extension && extension[0] >= 4 && (extension[1] & 1))
        return extension[4];
    return -1;
}

// Must be called right after giflib has announced an image record, because it reads the descriptor
// and then the pixel lines from the current file position.
void ReadFrame(GifFileType* gif, int transparent, TBitmap& bitmap)
{
    if (DGifGetImageDesc(gif) == GIF_ERROR)
        FailGif(gif->Error);
    const GifImageDesc& d = gif->Image;
    // A frame's own colour table takes precedence over the file's global one.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map)
        ThrowInvalidGraphic("GIF", "the file has no colour table");
    CheckPictureSize(d.Width, d.Height, "GIF");
    // Without a usable logical screen, the area reaching to the frame's right and bottom edges is
    // taken: left 10 and width 20 give 30. The sums are 64-bit so that they cannot overflow before
    // the size check.
    int64_t screenW = gif->SWidth, screenH = gif->SHeight;
    if (screenW <= 0 || screenH <= 0)
        screenW = d.Left + int64_t(d.Width), screenH = d.Top + int64_t(d.Height);
    CheckPictureSize(screenW, screenH, "GIF");
    bitmap.SetPixelFormat(pf24bit);
    // Going through 0 by 0 drops pixels already in the bitmap, so that every pixel skipped below
    // shows the fresh white.
    bitmap.SetSize(0, 0);
    bitmap.SetSize(int(screenW), int(screenH)); // white

    std::vector<GifPixelType> line(size_t(std::max(d.Width, 0)));
    // Maps the n-th stored line to its row in the frame. An interlaced frame of 10 rows is stored
    // as 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    std::vector<int> order;
    constexpr int passStart[] = {0, 4, 2, 1}, passStep[] = {8, 8, 4, 2};
    if (d.Interlace)
        for (int pass = 0; pass < 4; ++pass)
            for (int y = passStart[pass]; y < d.Height; y += passStep[pass])
                order.push_back(y);
    else
        for (int y = 0; y < d.Height; ++y)
            order.push_back(y);
    for (int row : order)
    {
        // Lines come one after another from the compressed stream, so even a line below the screen
        // must be read before it is skipped.
        if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR)
            FailGif(gif->Error);
        const int64_t y = d.Top + int64_t(row);
        if (y >= screenH)
            continue;
        for (int x = 0; x < d.Width; ++x)
        {
            const int64_t sx = d.Left + int64_t(x);
            const int index = line[size_t(x)];
            if (sx >= screenW || index == transparent)
                continue;
            // An index can lie beyond a short colour table; it then becomes black instead of
            // reading outside the array.
            const GifColorType c =
                index < map->ColorCount ? map->Colors[index] : GifColorType{0, 0, 0};
            bitmap.SetPixelColor(int(sx), int(y), RGB(c.Red, c.Green, c.Blue));
        }
    }
}
} // namespace

// Leaves the bitmap as pf24bit in every case. Only pf32bit has an alpha byte to blend; other
// formats are just converted.
void FlattenOntoWhite(TBitmap& bitmap)
{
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
            // Here the colours are not premultiplied, unlike in DecodeTiff. Adding 127 rounds to
            // the nearest value: colour 100 with alpha 128 gives (12800 + 32385 + 127) / 255 =
            // 177. Alpha 0 gives 255 and alpha 255 keeps the colour.
            for (int c = 0; c < 3; ++c)
                dst[3 * x + c] = uint8_t((src[4 * x + c] * a + 255u * (255u - a) + 127u) / 255u);
        }
    }
    bitmap.Assign(std::move(flat));
}

// Decodes into a local bitmap and assigns it last, so a file that fails leaves the caller's bitmap
// as it was.
void DecodeTiff(std::span<const uint8_t> bytes, TBitmap& bitmap)
{
    // Declared before the handle so that it is destroyed after it; TIFFClose still uses it.
    TiffMemory memory;
    memory.input = bytes;
    TiffHandle handle{OpenTiff(memory, "rm")};
    if (!handle.tif)
        FailTiff(memory, "the file is not a TIFF picture");
    uint32_t width = 0, height = 0;
    TIFFGetField(handle.tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(handle.tif, TIFFTAG_IMAGELENGTH, &height);
    // Checked before the raster is allocated, since the dimensions come straight from the file.
    CheckPictureSize(width, height, "TIFF");
    if (width == 0 || height == 0)
        ThrowInvalidGraphic("TIFF", "the picture has no pixels");
    char reason[1024] = {};
    if (!TIFFRGBAImageOK(handle.tif, reason))
        ThrowInvalidGraphic("TIFF", reason);
    std::vector<uint32_t> raster(size_t(width) * height);
    // The orientation argument puts the top row first whatever the file's own row order, and the
    // final 1 makes libtiff stop at the first error.
    if (!TIFFReadRGBAImageOriented(handle.tif, width, height, raster.data(), ORIENTATION_TOPLEFT,
                                   1))
        FailTiff(memory, "the pixels cannot be read");
    TBitmap decoded;
    // No format is set, so the three-byte writes below rely on a new TBitmap being pf24bit.
    decoded.SetSize(int(width), int(height));
    for (uint32_t y = 0; y < height; ++y)
    {
        uint8_t* dst = decoded.ScanLine(int(y));
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint32_t p = raster[size_t(y) * width + x];
            // White shows through by the part alpha leaves free: a stored red of 100 with alpha
            // 128 becomes 100 + 127 = 227. The min covers files whose colour exceeds their alpha,
            // where the sum would pass 255 and wrap.
            const unsigned white = 255u - TIFFGetA(p); // the colours are premultiplied
            dst[3 * x] = uint8_t(std::min(255u, TIFFGetB(p) + white));
            dst[3 * x + 1] = uint8_t(std::min(255u, TIFFGetG(p) + white));
            dst[3 * x + 2] = uint8_t(std::min(255u, TIFFGetR(p) + white));
        }
    }
    bitmap.Assign(std::move(decoded));
}

std::vector<uint8_t> EncodeTiff(const TBitmap& source)
{
    if (source.Empty())
        ThrowInvalidGraphic("TIFF", "cannot write an empty picture");
    // Works on a copy because the source is const and may have another pixel format.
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
        // Asked for after the size, sample and compression tags, because libtiff works out its
        // default from them.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
        std::vector<uint8_t> row(size_t(copy.Width()) * 3);
        for (int y = 0; y < copy.Height(); ++y)
        {
            const uint8_t* src = copy.ScanLine(y);
            for (int x = 0; x < copy.Width(); ++x)
            {
                // Scan lines hold blue, green, red, while TIFF expects red first.
                row[3 * size_t(x)] = src[3 * x + 2];
                row[3 * size_t(x) + 1] = src[3 * x + 1];
                row[3 * size_t(x) + 2] = src[3 * x];
            }
            if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0)
                FailTiff(memory, "cannot be written");
        }
    }
    // The block above ends first because TIFFClose writes the remaining data and returns no
    // status. A failure there shows only in memory.error, and memory.data is not complete before
    // it.
    if (!memory.error.empty())
        FailTiff(memory, "cannot be written");
    return std::move(memory.data);
}

// Walks the records up to the first image and ignores whatever follows it. As in DecodeTiff, the
// caller's bitmap changes only on success.
void DecodeGif(std::span<const uint8_t> bytes, TBitmap& bitmap)
{
    GifInput input{bytes};
    int error = 0;
    GifHandle handle{DGifOpen(&input, GifRead, &error)};
    if (!handle.gif)
        FailGif(error);
    // Carries over from a graphics control extension to the image after it. A later extension
    // without the transparency flag sets it back to -1.
    int transparent = -1;
    for (;;)
    {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(handle.gif, &record) == GIF_ERROR)
            FailGif(handle.gif->Error);
        if (record == TERMINATE_RECORD_TYPE)
            ThrowInvalidGraphic("GIF", "the file holds no picture");
        if (record == IMAGE_DESC_RECORD_TYPE)
        {
            TBitmap decoded;
            ReadFrame(handle.gif, transparent, decoded);
            bitmap.Assign(std::move(decoded));
            return;
        }
        if (record != EXTENSION_RECORD_TYPE)
            continue;
        int code = 0;
        GifByteType* extension = nullptr;
        if (DGifGetExtension(handle.gif, &code, &extension) == GIF_ERROR)
            FailGif(handle.gif->Error);
        if (code == GRAPHICS_EXT_FUNC_CODE)
            transparent = TransparentIndex(extension);
        // An extension may span several blocks, and all must be consumed up to the null that ends
        // them, or the next record type would be read from the middle of its data.
        while (extension)
            if (DGifGetExtensionNext(handle.gif, &extension) == GIF_ERROR)
                FailGif(handle.gif->Error);
    }
}

std::vector<uint8_t> EncodeGif(const TBitmap& source)
{
    if (source.Empty())
        ThrowInvalidGraphic("GIF", "cannot write an empty picture");
    const int w = source.Width(), h = source.Height();
    // GIF stores width and height in 16 bits.
    if (w > 0xFFFF || h > 0xFFFF)
        ThrowInvalidGraphic("GIF", "the picture is larger than 65535 pixels in one direction");
    const size_t n = size_t(w) * size_t(h);
    // The quantiser takes one plane per colour and returns one palette index per pixel.
    std::vector<GifByteType> red(n), green(n), blue(n), indices(n);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const TColor c = source.PixelColor(x, y);
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            red[i] = GetRValue(c), green[i] = GetGValue(c), blue[i] = GetBValue(c);
        }
    // In and out: giflib may lower it when fewer colours are needed. The unused palette entries
    // then stay black.
    int colours = 256;
    GifColorType palette[256] = {};
    if (GifQuantizeBuffer(unsigned(w), unsigned(h), &colours, red.data(), green.data(), blue.data(),
                          indices.data(), palette) == GIF_ERROR)
        ThrowInvalidGraphic("GIF", "the colours cannot be reduced");
    // Declared before the handle, so that closing after an exception can still write to it.
    std::vector<uint8_t> out;
    int error = 0;
    GifHandle handle{EGifOpen(&out, GifWrite, &error), true};
    if (!handle.gif)
        FailGif(error);
    // Always 256 entries, whatever count the quantiser returned, because giflib accepts only
    // powers of two.
    ColorMapObject* map = GifMakeMapObject(256, palette);
    const bool ok = map && EGifPutScreenDesc(handle.gif, w, h, 8, 0, map) != GIF_ERROR &&
                    EGifPutImageDesc(handle.gif, 0, 0, w, h, false, nullptr) != GIF_ERROR;
    // The screen descriptor keeps its own copy of the map, so this one is freed on success and
    // failure alike.
    GifFreeMapObject(map);
    if (!ok)
        FailGif(handle.gif->Error);
    for (int y = 0; y < h; ++y)
        if (EGifPutLine(handle.gif, indices.data() + size_t(y) * size_t(w), w) == GIF_ERROR)
            FailGif(handle.gif->Error);
    int closeError = 0;
    // Closing writes the end of the file, so its result decides whether the output is complete.
    // Clearing the handle afterwards keeps the destructor from closing it a second time.
    const int closed = EGifCloseFile(handle.gif, &closeError);
    handle.gif = nullptr;
    if (closed == GIF_ERROR)
        FailGif(closeError);
    return out;
}
