// PNG file images through libpng. Reading uses the simplified API (every colour type and depth
// converted to 8-bit B,G,R or B,G,R,A; libpng reports errors as a message, never exits); the size
// is checked after the header, before the pixels are allocated. Writing uses the full API for the
// compression level, its errors come back by longjmp into one function that owns no C++ object.

#include "platform/graphics/Codecs.h"

#include <algorithm>
#include <cstring>
#include <png.h>
#include <utility>

namespace
{
struct WriteState
{
    std::vector<uint8_t>* out = nullptr;
    char message[200] = {};
};

void WriteBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* state = static_cast<WriteState*>(png_get_io_ptr(png));
    state->out->insert(state->out->end(), data, data + length);
}

void OnWriteError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<WriteState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp)
{
}

// Returns false with state.message set on failure; rows are R,G,B(,A) rows.
bool WriteRows(WriteState& state, png_bytepp rows, int width, int height, int level, bool alpha)
{
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnWriteError, OnWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &state, WriteBytes, nullptr);
    png_set_compression_level(png, level);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_bgr(png);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
} // namespace

void DecodePng(std::span<const uint8_t> bytes, TBitmap& bitmap, bool& hasAlpha)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        ThrowInvalidGraphic("PNG", image.message);
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    try
    {
        CheckPictureSize(image.width, image.height, "PNG");
        TBitmap decoded;
        decoded.SetPixelFormat(alpha ? pf32bit : pf24bit);
        decoded.SetSize(int(image.width), int(image.height));
        image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
        if (!decoded.Empty() && !png_image_finish_read(&image, nullptr, decoded.ScanLine(0),
                                                       decoded.BytesPerLine(), nullptr))
            ThrowInvalidGraphic("PNG", image.message);
        png_image_free(&image);
        bitmap.Assign(std::move(decoded));
        hasAlpha = alpha;
    }
    catch (...)
    {
        png_image_free(&image);
        throw;
    }
}

std::vector<uint8_t> EncodePng(const TBitmap& source, int level, bool withAlpha)
{
    if (source.Empty())
        ThrowInvalidGraphic("PNG", "cannot write an empty picture");
    TBitmap copy;
    const TBitmap* bitmap = &source;
    withAlpha = withAlpha && source.PixelFormat() == pf32bit;
    const TPixelFormat wanted = withAlpha ? pf32bit : pf24bit;
    if (source.PixelFormat() != wanted)
    {
        copy.Assign(source);
        copy.SetPixelFormat(wanted);
        bitmap = &copy;
    }
    std::vector<png_bytep> rows(static_cast<size_t>(bitmap->Height()));
    for (int y = 0; y < bitmap->Height(); ++y)
        rows[size_t(y)] = const_cast<png_bytep>(bitmap->ScanLine(y));
    std::vector<uint8_t> out;
    WriteState state;
    state.out = &out;
    if (!WriteRows(state, rows.data(), bitmap->Width(), bitmap->Height(), std::clamp(level, 0, 9),
                   withAlpha))
        ThrowInvalidGraphic("PNG", state.message[0] ? state.message : "cannot be written");
    return out;
}
