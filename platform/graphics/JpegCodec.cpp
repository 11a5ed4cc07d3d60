// JPEG file images through libjpeg (the 62 API of libjpeg-turbo). Errors and the warning for a
// premature end of data leave by longjmp into the function that started the work; those
// functions own no C++ object across setjmp, and the caller turns the message into
// EInvalidGraphic. Warnings otherwise stay silent and libjpeg never exits the process.
// Colour output is B,G,R straight from the library (JCS_EXT_BGR); CMYK files are converted here.

#include "platform/graphics/Codecs.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jerror.h>
#include <jpeglib.h>
#include <utility>

namespace
{
struct ErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void OnError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level)
{
    // A truncated file is an error for us, not a grey lower half.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        OnError(cinfo);
}

void Install(ErrorManager& err, jpeg_common_struct& cinfo)
{
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.base.emit_message = OnMessage;
}

struct Decoded
{
    int width = 0, height = 0, components = 0;
    bool cmyk = false;
};

// Reads the header; with `rows` decodes into them (one pointer per row, sized by the caller
// after a first call without rows).
bool Decompress(std::span<const uint8_t> bytes, bool grayscale, Decoded& info, uint8_t** rows,
                ErrorManager& err)
{
    jpeg_decompress_struct cinfo;
    Install(err, *reinterpret_cast<jpeg_common_struct*>(&cinfo));
    if (setjmp(err.jump))
    {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    info.cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    if (grayscale || cinfo.jpeg_color_space == JCS_GRAYSCALE)
        cinfo.out_color_space = JCS_GRAYSCALE;
    else if (info.cmyk)
        cinfo.out_color_space = JCS_CMYK;
    else
        cinfo.out_color_space = JCS_EXT_BGR;
    info.width = int(cinfo.image_width);
    info.height = int(cinfo.image_height);
    info.components = cinfo.out_color_space == JCS_GRAYSCALE ? 1 : info.cmyk ? 4 : 3;
    if (rows)
    {
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height)
            jpeg_read_scanlines(&cinfo, rows + cinfo.output_scanline, 1);
        jpeg_finish_decompress(&cinfo);
    }
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool Compress(uint8_t** rows, int width, int height, int quality, bool grayscale,
              unsigned char** out, unsigned long* outSize, ErrorManager& err)
{
    jpeg_compress_struct cinfo;
    Install(err, *reinterpret_cast<jpeg_common_struct*>(&cinfo));
    if (setjmp(err.jump))
    {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    if (grayscale)
        jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height)
        jpeg_write_scanlines(&cinfo, rows + cinfo.next_scanline, 1);
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

Decoded ReadHeader(std::span<const uint8_t> bytes, bool grayscale)
{
    if (bytes.empty())
        ThrowInvalidGraphic("JPEG", "the file is empty");
    Decoded info;
    ErrorManager err;
    if (!Decompress(bytes, grayscale, info, nullptr, err))
        ThrowInvalidGraphic("JPEG", err.message);
    CheckPictureSize(info.width, info.height, "JPEG");
    return info;
}
} // namespace

void ReadJpegSize(std::span<const uint8_t> bytes, int& width, int& height)
{
    const Decoded info = ReadHeader(bytes, false);
    width = info.width;
    height = info.height;
}

void DecodeJpeg(std::span<const uint8_t> bytes, TBitmap& bitmap, bool grayscale)
{
    Decoded info = ReadHeader(bytes, grayscale);
    const int64_t rowBytes = int64_t(info.width) * info.components;
    std::vector<uint8_t> pixels(static_cast<size_t>(rowBytes * info.height));
    std::vector<uint8_t*> rows(static_cast<size_t>(info.height));
    for (int y = 0; y < info.height; ++y)
        rows[size_t(y)] = pixels.data() + y * rowBytes;
    ErrorManager err;
    if (!Decompress(bytes, grayscale, info, rows.data(), err))
        ThrowInvalidGraphic("JPEG", err.message);

    TBitmap decoded;
    decoded.SetPixelFormat(info.components == 1 ? pf8bit : pf24bit);
    decoded.SetSize(info.width, info.height);
    for (int y = 0; y < info.height; ++y)
    {
        const uint8_t* src = rows[size_t(y)];
        uint8_t* dst = decoded.ScanLine(y);
        if (info.components != 4)
        {
            std::memcpy(dst, src, static_cast<size_t>(rowBytes));
            continue;
        }
        // Adobe writes CMYK inverted: each channel is already 255 - ink.
        for (int x = 0; x < info.width; ++x)
        {
            const uint8_t* p = src + 4 * x;
            const unsigned k = p[3];
            dst[3 * x] = uint8_t(p[2] * k / 255);
            dst[3 * x + 1] = uint8_t(p[1] * k / 255);
            dst[3 * x + 2] = uint8_t(p[0] * k / 255);
        }
    }
    bitmap.Assign(std::move(decoded));
}

std::vector<uint8_t> EncodeJpeg(const TBitmap& source, int quality, bool grayscale)
{
    if (source.Empty())
        ThrowInvalidGraphic("JPEG", "cannot write an empty picture");
    TBitmap copy;
    copy.Assign(source);
    copy.SetPixelFormat(pf24bit);
    std::vector<uint8_t*> rows(static_cast<size_t>(copy.Height()));
    for (int y = 0; y < copy.Height(); ++y)
        rows[size_t(y)] = copy.ScanLine(y);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    ErrorManager err;
    const bool ok = Compress(rows.data(), copy.Width(), copy.Height(), std::clamp(quality, 1, 100),
                             grayscale, &buffer, &size, err);
    std::vector<uint8_t> out;
    if (ok)
        out.assign(buffer, buffer + size);
    std::free(buffer);
    if (!ok)
        ThrowInvalidGraphic("JPEG", err.message);
    return out;
}
