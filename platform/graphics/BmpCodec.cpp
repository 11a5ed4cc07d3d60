// BMP file images, read and written by our own code (the analysis works on these bytes).
// Reads: BITMAPCOREHEADER and BITMAPINFOHEADER (and its longer versions); 1, 4, 8, 16, 24 and
// 32 bits; uncompressed, RLE8, RLE4 and bit fields; bottom-up and top-down rows. Bit fields with
// an alpha mask (the longer headers) put their pixels on white, as every format does.
// Writes: a 14-byte file header, a 40-byte info header, the palette (pf1bit 2, pf8bit 256
// entries) and bottom-up rows padded to 4 bytes, so a saved bitmap loads back byte for byte.
// Cost: one pass over the pixels. Every offset is checked against the data before it is read.

#include "platform/core/Classes.h"
#include "platform/graphics/Codecs.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace
{
constexpr int FileHeaderSize = 14;
constexpr int InfoHeaderSize = 40;
constexpr int AlphaMaskHeaderSize = 56; // from here on the header holds an alpha mask
constexpr uint32_t BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitfields = 3;

[[noreturn]] void Fail(std::string_view fault)
{
    ThrowInvalidGraphic("BMP", fault);
}

struct Reader
{
    std::span<const uint8_t> bytes;

    void Need(size_t offset, size_t count) const
    {
        if (offset > bytes.size() || count > bytes.size() - offset)
            Fail("the file is truncated");
    }
    uint32_t U16(size_t offset) const
    {
        Need(offset, 2);
        return bytes[offset] | (uint32_t(bytes[offset + 1]) << 8);
    }
    uint32_t U32(size_t offset) const
    {
        Need(offset, 4);
        return U16(offset) | (U16(offset + 2) << 16);
    }
};

struct Header
{
    int64_t width = 0;
    int64_t height = 0; // rows, always positive
    bool topDown = false;
    int bits = 0;
    uint32_t compression = BiRgb;
    uint32_t masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha for 16 and 32 bits
    size_t paletteOffset = 0;
    int paletteEntrySize = 4;
    int paletteCount = 0;
    size_t pixelOffset = 0;
};

Header ReadHeader(const Reader& in)
{
    if (in.bytes.size() < 2 || in.bytes[0] != 'B' || in.bytes[1] != 'M')
        Fail("the file does not start with \"BM\"");
    Header h;
    h.pixelOffset = in.U32(10);
    const uint32_t headerSize = in.U32(14);
    uint32_t colorsUsed = 0;
    if (headerSize == 12)
    {
        h.width = in.U16(18);
        h.height = in.U16(20);
        h.bits = static_cast<int>(in.U16(24));
        h.paletteEntrySize = 3;
    }
    else if (headerSize >= InfoHeaderSize && headerSize <= 1024)
    {
        h.width = static_cast<int32_t>(in.U32(18));
        const int32_t height = static_cast<int32_t>(in.U32(22));
        h.topDown = height < 0;
        h.height = height < 0 ? -int64_t(height) : height;
        h.bits = static_cast<int>(in.U16(28));
        h.compression = in.U32(30);
        colorsUsed = in.U32(46);
    }
    else
        Fail("unknown header size " + std::to_string(headerSize));
    h.paletteOffset = FileHeaderSize + headerSize;
    if (h.compression == BiBitfields)
    {
        // The masks follow a 40-byte header and are part of the longer ones.
        const size_t at = FileHeaderSize + InfoHeaderSize;
        for (int i = 0; i < 3; ++i)
            h.masks[i] = in.U32(at + 4 * size_t(i));
        if (headerSize == InfoHeaderSize)
            h.paletteOffset += 12;
    }
    else if (h.bits == 16)
    {
        h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
    }
    else if (h.bits == 32)
    {
        h.masks[0] = 0xFF0000, h.masks[1] = 0x00FF00, h.masks[2] = 0x0000FF;
    }
    // Only bit fields name an alpha channel: in a plain 32-bit file the fourth byte is reserved,
    // and writers leave it 0, which as alpha would make the picture vanish.
    if (h.compression == BiBitfields && headerSize >= AlphaMaskHeaderSize)
        h.masks[3] = in.U32(FileHeaderSize + 52);

    const bool validBits =
        h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 16 || h.bits == 24 || h.bits == 32;
    if (!validBits)
        Fail("unsupported bit count " + std::to_string(h.bits));
    const bool validCompression = h.compression == BiRgb ||
                                  (h.compression == BiRle8 && h.bits == 8) ||
                                  (h.compression == BiRle4 && h.bits == 4) ||
                                  (h.compression == BiBitfields && (h.bits == 16 || h.bits == 32));
    if (!validCompression)
        Fail("unsupported compression " + std::to_string(h.compression));
    if (h.topDown && (h.compression == BiRle8 || h.compression == BiRle4))
        Fail("run-length data cannot be top-down");
    if (h.width < 0)
        Fail("negative width");
    CheckDecodedSize(h.width, h.height, "BMP");
    if (h.bits <= 8)
    {
        const int most = 1 << h.bits;
        h.paletteCount = colorsUsed == 0 || colorsUsed > uint32_t(most) ? most : int(colorsUsed);
        in.Need(h.paletteOffset, size_t(h.paletteCount) * size_t(h.paletteEntrySize));
    }
    return h;
}

// Scales a masked channel to 0 .. 255, rounded like every other decoder's narrowing.
uint8_t Channel(uint32_t value, uint32_t mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const uint64_t top = mask >> shift;
    return static_cast<uint8_t>((((value & mask) >> shift) * uint64_t(255) + top / 2) / top);
}

// Rows stored in the bitmap's own layout are copied whole, padding included.
bool CopiesWholeRows(const Header& h)
{
    return h.bits == 1 || h.bits == 8 || h.bits == 24 || (h.bits == 32 && h.compression == BiRgb);
}

size_t SourceStride(const Header& h)
{
    return static_cast<size_t>((h.width * h.bits + 31) / 32 * 4);
}

void DecodeUncompressed(const Reader& in, const Header& h, TBitmap& bitmap)
{
    const size_t stride = SourceStride(h);
    const int width = static_cast<int>(h.width);
    const bool directCopy = CopiesWholeRows(h);
    for (int64_t r = 0; r < h.height; ++r)
    {
        const uint8_t* src = in.bytes.data() + h.pixelOffset + static_cast<size_t>(r) * stride;
        uint8_t* dst = bitmap.ScanLine(static_cast<int>(h.topDown ? r : h.height - 1 - r));
        if (directCopy)
        {
            std::memcpy(dst, src, std::min(stride, static_cast<size_t>(bitmap.BytesPerLine())));
            continue;
        }
        for (int x = 0; x < width; ++x)
        {
            if (h.bits == 4)
            {
                dst[x] = (x & 1) ? (src[x / 2] & 0x0F) : (src[x / 2] >> 4);
                continue;
            }
            uint32_t v = 0;
            if (h.bits == 16)
                v = src[2 * x] | (uint32_t(src[2 * x + 1]) << 8);
            else
                std::memcpy(&v, src + 4 * x, 4); // little-endian host
            uint8_t* p = dst + x * (bitmap.BitsPerPixel() / 8);
            const unsigned alpha = h.masks[3] ? Channel(v, h.masks[3]) : 255u;
            p[0] = OverWhite(Channel(v, h.masks[2]), alpha);
            p[1] = OverWhite(Channel(v, h.masks[1]), alpha);
            p[2] = OverWhite(Channel(v, h.masks[0]), alpha);
        }
    }
}

struct RunLengthWalk
{
    int64_t pixels = 0;  // pixels put inside the picture
    int64_t lastRow = 0; // the row the data ended on
};

// Walks RLE8 or RLE4 data, calling put(x, row, index) for every pixel inside the picture. Data
// that stop before their end-of-bitmap mark are truncated.
template <class Put> RunLengthWalk WalkRunLength(const Reader& in, const Header& h, Put put)
{
    const bool four = h.compression == BiRle4;
    const int64_t width = h.width, height = h.height;
    size_t at = h.pixelOffset;
    int64_t x = 0, row = 0, count = 0;
    auto emit = [&](uint8_t index)
    {
        if (x < width && row < height)
        {
            put(x, row, index);
            ++count;
        }
        ++x;
    };
    in.Need(at, 0);
    while (row < height)
    {
        in.Need(at, 2);
        const uint8_t run = in.bytes[at], value = in.bytes[at + 1];
        at += 2;
        if (run > 0)
        {
            for (int i = 0; i < run; ++i)
                emit(four ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
            continue;
        }
        if (value == 0) // end of line
        {
            x = 0;
            ++row;
        }
        else if (value == 1) // end of bitmap
            break;
        else if (value == 2) // delta
        {
            in.Need(at, 2);
            x += in.bytes[at];
            row += in.bytes[at + 1];
            at += 2;
        }
        else // absolute run of `value` pixels, padded to 16 bits
        {
            const size_t dataBytes = four ? (value + 1u) / 2u : value;
            in.Need(at, dataBytes);
            for (int i = 0; i < value; ++i)
            {
                const uint8_t b = in.bytes[at + (four ? size_t(i / 2) : size_t(i))];
                emit(four ? ((i & 1) ? (b & 0x0F) : (b >> 4)) : b);
            }
            at += (dataBytes + 1) & ~size_t(1);
        }
    }
    return {count, row};
}

// Encoders write every pixel as runs; deltas and early line ends skip pixels for free, so a
// few bytes of them could claim a gigabyte of picture. Data must set at least this share of it.
constexpr int64_t MostSkippedPerSetPixel = 64;

// RLE8 and RLE4: pixels skipped by a delta stay at palette index 0. The data are walked once
// before the picture is allocated, so data that hold no pixel, set almost none of the picture,
// or end before the last row (the blank picture of a cut file), fail without allocating.
void CheckRunLength(const Reader& in, const Header& h)
{
    const RunLengthWalk walk = WalkRunLength(in, h, [](int64_t, int64_t, uint8_t) {});
    if (walk.pixels == 0)
        Fail("the run-length data hold no pixel");
    if (walk.pixels * MostSkippedPerSetPixel < int64_t(h.width) * h.height)
        Fail("the run-length data set only " + std::to_string(walk.pixels) + " of " +
             std::to_string(int64_t(h.width) * h.height) + " pixels");
    if (walk.lastRow < h.height - 1)
        Fail("the run-length data end at row " + std::to_string(walk.lastRow + 1) + " of " +
             std::to_string(h.height));
}

void DecodeRunLength(const Reader& in, const Header& h, TBitmap& bitmap)
{
    for (int y = 0; y < bitmap.Height(); ++y)
        std::memset(bitmap.ScanLine(y), 0, static_cast<size_t>(bitmap.BytesPerLine()));
    WalkRunLength(in, h,
                  [&](int64_t x, int64_t row, uint8_t index)
                  { bitmap.ScanLine(static_cast<int>(h.height - 1 - row))[x] = index; });
}

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
} // namespace

void ThrowInvalidGraphic(std::string_view format, std::string_view fault)
{
    throw EInvalidGraphic(FromUtf8(std::string(format) + " picture: " + std::string(fault)));
}

void CheckPictureSize(int64_t width, int64_t height, std::string_view format)
{
    if (width < 0 || height < 0)
        ThrowInvalidGraphic(format, "negative size");
    if (width > MaxPicturePixels || height > MaxPicturePixels || width * height > MaxPicturePixels)
        ThrowInvalidGraphic(format, std::to_string(width) + " x " + std::to_string(height) +
                                        " pixels is larger than the limit of 2^30 pixels");
}

void CheckDecodedSize(int64_t width, int64_t height, std::string_view format)
{
    CheckPictureSize(width, height, format);
    if (width == 0 || height == 0)
        ThrowInvalidGraphic(format, std::to_string(width) + " x " + std::to_string(height) +
                                        " pixels: the file holds no picture");
}

void CheckDataCanHold(int64_t width, int64_t height, uint64_t dataBytes, uint64_t pixelsPerByte,
                      std::string_view format)
{
    CheckDecodedSize(width, height, format);
    // Both factors stay below 2^31 after CheckDecodedSize's limits, so nothing overflows.
    const uint64_t most = std::min<uint64_t>(dataBytes, uint64_t(1) << 32) * pixelsPerByte;
    if (uint64_t(width) * uint64_t(height) > most)
        ThrowInvalidGraphic(format, std::to_string(width) + " x " + std::to_string(height) +
                                        " pixels cannot come out of " + std::to_string(dataBytes) +
                                        " bytes of data: the file is truncated");
}

void DecodeBmp(std::span<const uint8_t> bytes, TBitmap& bitmap)
{
    const Reader in{bytes};
    const Header h = ReadHeader(in);
    const bool runLength = h.compression == BiRle8 || h.compression == BiRle4;
    // A short file must not make us allocate its claimed size.
    if (runLength)
        CheckRunLength(in, h);
    else
        in.Need(h.pixelOffset, SourceStride(h) * static_cast<size_t>(h.height));
    TBitmap decoded;
    decoded.SetPixelFormat(h.bits == 1    ? pf1bit
                           : h.bits <= 8  ? pf8bit
                           : h.bits == 32 ? pf32bit
                                          : pf24bit);
    if (CopiesWholeRows(h) || runLength)
        decoded.SetSizeForOverwrite(static_cast<int>(h.width), static_cast<int>(h.height));
    else
        decoded.SetSize(static_cast<int>(h.width), static_cast<int>(h.height));
    for (int i = 0; i < decoded.PaletteSize(); ++i)
    {
        TColor color = clBlack;
        if (i < h.paletteCount)
        {
            const uint8_t* e =
                bytes.data() + h.paletteOffset + size_t(i) * size_t(h.paletteEntrySize);
            color = RGB(e[2], e[1], e[0]);
        }
        decoded.SetPaletteColor(i, color);
    }
    if (runLength)
        DecodeRunLength(in, h, decoded);
    else
        DecodeUncompressed(in, h, decoded);
    bitmap.Assign(std::move(decoded));
}

namespace
{
// The file header, the info header and the palette: everything before the rows.
std::vector<uint8_t> EncodeBmpHeader(const TBitmap& bitmap, uint32_t imageSize)
{
    const uint32_t paletteBytes = static_cast<uint32_t>(bitmap.PaletteSize()) * 4;
    const uint32_t offBits = FileHeaderSize + InfoHeaderSize + paletteBytes;
    std::vector<uint8_t> out;
    out.reserve(offBits);
    out.push_back('B');
    out.push_back('M');
    Put32(out, offBits + imageSize);
    Put32(out, 0);
    Put32(out, offBits);
    Put32(out, InfoHeaderSize);
    Put32(out, static_cast<uint32_t>(bitmap.Width()));
    Put32(out, static_cast<uint32_t>(bitmap.Height()));
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(bitmap.BitsPerPixel()));
    Put32(out, BiRgb);
    Put32(out, imageSize);
    Put32(out, 0); // pixels per metre: unknown
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(bitmap.PaletteSize()));
    Put32(out, 0);
    for (int i = 0; i < bitmap.PaletteSize(); ++i)
    {
        const TColor c = bitmap.PaletteColor(i);
        out.push_back(GetBValue(c));
        out.push_back(GetGValue(c));
        out.push_back(GetRValue(c));
        out.push_back(0);
    }
    return out;
}

uint32_t ImageSize(const TBitmap& bitmap)
{
    return static_cast<uint32_t>(bitmap.BytesPerLine()) * static_cast<uint32_t>(bitmap.Height());
}
} // namespace

std::vector<uint8_t> EncodeBmp(const TBitmap& bitmap)
{
    const uint32_t imageSize = ImageSize(bitmap);
    std::vector<uint8_t> out = EncodeBmpHeader(bitmap, imageSize);
    out.reserve(out.size() + imageSize);
    for (int y = bitmap.Height() - 1; y >= 0; --y)
    {
        const uint8_t* row = bitmap.ScanLine(y);
        out.insert(out.end(), row, row + bitmap.BytesPerLine());
    }
    return out;
}

void EncodeBmp(const TBitmap& bitmap, TStream& stream)
{
    const uint32_t imageSize = ImageSize(bitmap);
    const std::vector<uint8_t> header = EncodeBmpHeader(bitmap, imageSize);
    if (auto* memory = dynamic_cast<TMemoryStream*>(&stream))
        memory->SetCapacity(
            std::max(memory->Size(), memory->Position() + int64_t(header.size()) + imageSize));
    stream.WriteBuffer(header.data(), static_cast<int64_t>(header.size()));
    for (int y = bitmap.Height() - 1; y >= 0; --y)
        stream.WriteBuffer(bitmap.ScanLine(y), bitmap.BytesPerLine());
}
