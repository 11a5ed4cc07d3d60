#pragma once
// The picture codecs on file images in memory, shared by the picture classes, the fuzz targets
// and the tools. Decoders raise EInvalidGraphic with a message that names the format and the
// fault; none of them allocates before the size has been checked.

#include "platform/graphics/Graphics.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// The largest picture any decoder accepts, in pixels.
constexpr int64_t MaxPicturePixels = int64_t(1) << 30;

// Raises EInvalidGraphic unless 0 <= width, height and width x height <= MaxPicturePixels.
void CheckPictureSize(int64_t width, int64_t height, std::string_view format);
[[noreturn]] void ThrowInvalidGraphic(std::string_view format, std::string_view fault);
// CheckPictureSize for a decoded picture, which must have pixels: zero width or height is no
// picture and raises EInvalidGraphic.
void CheckDecodedSize(int64_t width, int64_t height, std::string_view format);
// A header may claim more pixels than its file holds. Raises EInvalidGraphic when width x height
// pixels cannot come out of dataBytes of coded data that yield at most pixelsPerByte pixels
// each; decoders call it before they allocate the picture.
void CheckDataCanHold(int64_t width, int64_t height, uint64_t dataBytes, uint64_t pixelsPerByte,
                      std::string_view format);

// BMP: 1, 4, 8, 16, 24 and 32 bits, bottom-up and top-down, uncompressed, RLE and bit fields.
// 1-bit files give pf1bit, 4- and 8-bit pf8bit with the file's palette, 16 and 24 bits pf24bit,
// 32 bits pf32bit with the fourth byte as stored. Writing keeps the bitmap's format exactly.
void DecodeBmp(std::span<const uint8_t> bytes, TBitmap& bitmap);
std::vector<uint8_t> EncodeBmp(const TBitmap& bitmap);
// The same bytes written at the stream's position; a memory stream is given room for all of
// them first.
void EncodeBmp(const TBitmap& bitmap, TStream& stream);

// PNG: any colour type and depth; pf32bit with alpha when the file has transparency (hasAlpha),
// else pf24bit. Writing: RGB, or RGBA from a pf32bit bitmap when withAlpha.
void DecodePng(std::span<const uint8_t> bytes, TBitmap& bitmap, bool& hasAlpha);
std::vector<uint8_t> EncodePng(const TBitmap& bitmap, int level, bool withAlpha);

// JPEG: colour files give pf24bit, grey files (or grayscale output) pf8bit with a grey palette.
void ReadJpegSize(std::span<const uint8_t> bytes, int& width, int& height);
void DecodeJpeg(std::span<const uint8_t> bytes, TBitmap& bitmap, bool grayscale);
std::vector<uint8_t> EncodeJpeg(const TBitmap& bitmap, int quality, bool grayscale);

// TIFF (first page): bilevel to pf1bit and grey of 2, 4 or 8 bits to pf8bit (the palette runs
// from white to black for a min-is-white file) unless the rows run from the right; every other
// picture to pf24bit with transparency on white.
void DecodeTiff(std::span<const uint8_t> bytes, TBitmap& bitmap);
std::vector<uint8_t> EncodeTiff(const TBitmap& bitmap);
// GIF (first frame): pf24bit with transparency on white.
void DecodeGif(std::span<const uint8_t> bytes, TBitmap& bitmap);
std::vector<uint8_t> EncodeGif(const TBitmap& bitmap);

// A pf32bit bitmap whose fourth byte is alpha becomes pf24bit on a white background; any other
// becomes pf24bit with its colours (a paletted one a row at a time).
void FlattenOntoWhite(TBitmap& bitmap);
// One colour channel with its (not premultiplied) alpha put on white, rounded: the one rule
// every format's transparency follows.
inline uint8_t OverWhite(unsigned channel, unsigned alpha)
{
    return uint8_t((channel * alpha + 255u * (255u - alpha) + 127u) / 255u);
}

// The bytes from the stream's position to its end, where the position is left (an empty span
// and the position unchanged when there are none). A memory stream's bytes are used in place,
// valid while that stream is unchanged; any other stream is read into holder.
std::span<const uint8_t> ReadRemainingBytes(TStream& stream, std::vector<uint8_t>& holder);
