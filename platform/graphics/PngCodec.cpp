// PNG file images through libpng's full API. Reading: every colour type and depth becomes 8-bit
// B,G,R or B,G,R,A with the samples as stored: no gamma conversion, 16-bit samples rounded to
// 8 bits (the rule of every 16-bit format). The size is checked against the IDAT data before
// the pixels are allocated. Errors come back by longjmp into the step that called libpng; those
// steps own no C++ object across setjmp.

#include "platform/graphics/Codecs.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <png.h>
#include <string>
#include <tmmintrin.h>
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

namespace
{
struct ReadState
{
    std::span<const uint8_t> bytes;
    size_t position = 0;
    char message[200] = {};
};

void ReadBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
    if (length > state->bytes.size() - state->position)
        png_error(png, "the file is truncated");
    std::memcpy(data, state->bytes.data() + state->position, length);
    state->position += length;
}

void OnReadError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

// R,G,B(,A) rows to B,G,R(,A) as libpng's last step (a user transform, after the expansion to
// 8-bit samples), sixteen pixels at a time where libpng's own swap goes a byte at a time. The
// registers of three-byte pixels are filled from their neighbours too, so that no load overlaps
// the store before it (which would stall the processor).
using TSwapShuffle = std::array<uint8_t, 16>;

// Byte b of output register out takes byte source of the block when that lies in register in.
constexpr TSwapShuffle SwapShuffle(int pixelBytes, int out, int in)
{
    TSwapShuffle shuffle{};
    for (int b = 0; b < 16; ++b)
    {
        const int at = 16 * out + b;
        const int k = at % pixelBytes;
        const int source = at - k + (k < 3 ? 2 - k : k);
        shuffle[b] = source / 16 == in ? static_cast<uint8_t>(source % 16) : 0x80;
    }
    return shuffle;
}

template <int PixelBytes, int Out, int In>
constexpr TSwapShuffle SwapBytes = SwapShuffle(PixelBytes, Out, In);

template <int PixelBytes, int Out, int In>
__attribute__((target("ssse3"), always_inline)) inline __m128i SwapPart(const __m128i* in)
{
    // Four-byte pixels never straddle two registers.
    if constexpr (In < 0 || In >= PixelBytes || (PixelBytes == 4 && In != Out))
        return _mm_setzero_si128();
    else
        return _mm_shuffle_epi8(in[In], _mm_loadu_si128(reinterpret_cast<const __m128i*>(
                                            SwapBytes<PixelBytes, Out, In>.data())));
}

// Output registers Out .. PixelBytes - 1 of a block.
template <int PixelBytes, int Out>
__attribute__((target("ssse3"), always_inline)) inline void StoreSwapped(__m128i* registers,
                                                                         const __m128i* in)
{
    _mm_storeu_si128(registers + Out,
                     _mm_or_si128(_mm_or_si128(SwapPart<PixelBytes, Out, Out - 1>(in),
                                               SwapPart<PixelBytes, Out, Out>(in)),
                                  SwapPart<PixelBytes, Out, Out + 1>(in)));
    if constexpr (Out + 1 < PixelBytes)
        StoreSwapped<PixelBytes, Out + 1>(registers, in);
}

// Swaps the blocks of PixelBytes registers (sixteen pixels) of the row; returns the bytes done.
template <int PixelBytes>
__attribute__((target("ssse3"))) size_t SwapRedAndBlueShuffled(uint8_t* row, size_t bytes)
{
    constexpr size_t block = 16 * PixelBytes;
    size_t at = 0;
    for (; at + block <= bytes; at += block)
    {
        auto* registers = reinterpret_cast<__m128i*>(row + at);
        __m128i in[PixelBytes];
        for (int i = 0; i < PixelBytes; ++i)
            in[i] = _mm_loadu_si128(registers + i);
        StoreSwapped<PixelBytes, 0>(registers, in);
    }
    return at;
}

void SwapRedAndBlue(png_structp, png_row_infop info, png_bytep row)
{
    const int pixelBytes = info->channels;
    if (info->bit_depth != 8 || (pixelBytes != 3 && pixelBytes != 4))
        return;
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    const size_t bytes = info->rowbytes;
    size_t at = 0;
    if (shuffles)
        at = pixelBytes == 3 ? SwapRedAndBlueShuffled<3>(row, bytes)
                             : SwapRedAndBlueShuffled<4>(row, bytes);
    for (; at + pixelBytes <= bytes; at += pixelBytes)
        std::swap(row[at], row[at + 2]);
}

// Frees libpng's structures on every way out.
struct PngReader
{
    ReadState state;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

struct PngLayout
{
    uint32_t width = 0, height = 0;
    uint64_t storedRowBytes = 0; // as filtered in the file, the filter byte included
    bool alpha = false;
};

// Reads up to the first IDAT and sets the transforms to 8-bit B,G,R(,A) as stored.
bool ReadPngHeader(PngReader& r, PngLayout& layout)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_set_read_fn(r.png, &r.state, ReadBytes);
    png_set_user_limits(r.png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_chunk_malloc_max(r.png, size_t(8) << 20);
    // Nothing here uses texts, profiles or suggested palettes; libpng would inflate every one.
    static const png_byte unused[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf";
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, unused, 6);
    png_read_info(r.png, r.info);
    const int colorType = png_get_color_type(r.png, r.info);
    layout.width = png_get_image_width(r.png, r.info);
    layout.height = png_get_image_height(r.png, r.info);
    layout.storedRowBytes = 1 + (uint64_t(layout.width) * png_get_bit_depth(r.png, r.info) *
                                     png_get_channels(r.png, r.info) +
                                 7) /
                                    8;
    layout.alpha =
        (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(r.png, r.info, PNG_INFO_tRNS);
    png_set_expand(r.png);
    png_set_scale_16(r.png);
    if (!(colorType & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(r.png);
    png_set_read_user_transform_fn(r.png, SwapRedAndBlue);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    return true;
}

bool ReadPngRows(PngReader& r, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_read_image(r.png, rows); // what follows the pixels is not needed
    return true;
}

uint32_t ChunkLength(std::span<const uint8_t> bytes, size_t at)
{
    return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) |
           (uint32_t(bytes[at + 2]) << 8) | bytes[at + 3];
}

// libpng allocates a chunk's claimed length before it reads a byte of it: every chunk that
// png_read_info reads (those before the first IDAT) must lie within the file.
void CheckChunksBeforeData(std::span<const uint8_t> bytes)
{
    for (size_t at = 8; at + 8 <= bytes.size();)
    {
        const std::string kind(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        if (kind == "IDAT" || kind == "IEND")
            return;
        const uint64_t length = ChunkLength(bytes, at);
        const uint64_t left = bytes.size() - at - 8;
        if (length + 4 > left)
            ThrowInvalidGraphic("PNG", "its " + kind + " chunk claims " + std::to_string(length) +
                                           " bytes where " + std::to_string(left) +
                                           " are left: the file is truncated or damaged");
        at += size_t(length) + 12;
    }
}

// The length of the IDAT data, read from the chunk headers (each counted only as far as the
// file reaches).
uint64_t IdatBytes(std::span<const uint8_t> bytes)
{
    uint64_t total = 0;
    for (size_t at = 8; at + 8 <= bytes.size();)
    {
        const uint64_t length = ChunkLength(bytes, at);
        const uint64_t left = bytes.size() - at - 8;
        if (std::memcmp(&bytes[at + 4], "IDAT", 4) == 0)
            total += std::min(length, left);
        if (length + 4 > left)
            break;
        at += size_t(length) + 12;
    }
    return total;
}

// zlib's deflate never expands more than 1032 times.
constexpr uint64_t DeflateExpansion = 1032;

void CheckPngData(const PngLayout& layout, std::span<const uint8_t> bytes)
{
    CheckDecodedSize(layout.width, layout.height, "PNG");
    // An interlaced file's seven passes add at most one filter byte per row and pass.
    const uint64_t raw = layout.storedRowBytes * layout.height;
    const uint64_t idat = IdatBytes(bytes);
    if (raw > (idat + 1) * DeflateExpansion + 7 * uint64_t(layout.height))
        ThrowInvalidGraphic("PNG", std::to_string(layout.width) + " x " +
                                       std::to_string(layout.height) +
                                       " pixels cannot come out of " + std::to_string(idat) +
                                       " bytes of data: the file is truncated");
}
} // namespace

void DecodePng(std::span<const uint8_t> bytes, TBitmap& bitmap, bool& hasAlpha)
{
    PngReader r;
    r.state.bytes = bytes;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r.state, OnReadError, OnWarning);
    r.info = r.png ? png_create_info_struct(r.png) : nullptr;
    if (!r.info)
        throw EOutOfMemory(L"PNG picture: out of memory");
    CheckChunksBeforeData(bytes);
    PngLayout layout;
    if (!ReadPngHeader(r, layout))
        ThrowInvalidGraphic("PNG", r.state.message);
    CheckPngData(layout, bytes);
    TBitmap decoded;
    decoded.SetPixelFormat(layout.alpha ? pf32bit : pf24bit);
    decoded.SetSizeForOverwrite(int(layout.width), int(layout.height));
    if (png_get_rowbytes(r.png, r.info) != size_t(layout.width) * (layout.alpha ? 4 : 3))
        ThrowInvalidGraphic("PNG", "unexpected row layout");
    std::vector<png_bytep> rows(layout.height);
    for (uint32_t y = 0; y < layout.height; ++y)
        rows[y] = decoded.ScanLine(int(y));
    if (!ReadPngRows(r, rows.data()))
        ThrowInvalidGraphic("PNG", r.state.message);
    bitmap.Assign(std::move(decoded));
    hasAlpha = layout.alpha;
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
