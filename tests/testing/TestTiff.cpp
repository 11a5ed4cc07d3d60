// One row of samples at a time through TIFFWriteScanline, or one row of tiles through
// TIFFWriteTile.

#include "tests/testing/TestTiff.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FileIO.h"

#include <algorithm>
#include <memory>
#include <tiffio.h>
#include <unistd.h>
#include <vector>

namespace
{
int SamplesOf(TTestTiffKind kind)
{
    return kind == TTestTiffKind::Rgba ? 4 : kind == TTestTiffKind::Rgb ? 3 : 1;
}

// GreyBits counts only for grey, so an RGB spec with GreyBits left at 2 still gets 8 bits a
// sample.
int BitsOf(const TTestTiff& spec)
{
    return spec.Kind == TTestTiffKind::Bilevel ? 1
           : spec.Kind == TTestTiffKind::Grey  ? spec.GreyBits
                                               : 8;
}

// Inverted swaps each kind's usual order: plain bilevel gives true and inverted bilevel false,
// plain grey false and inverted grey true. The answer means nothing for RGB, so callers look at
// SamplesOf first.
bool MinIsWhite(const TTestTiff& spec)
{
    return (spec.Kind == TTestTiffKind::Bilevel) != spec.Inverted;
}

// A row of the pattern in the file's layout; samples of fewer than 8 bits are packed with the
// leftmost in the highest bits.
void FillRow(const TTestTiff& spec, int y, std::vector<uint8_t>& row)
{
    // The packed branch below ORs samples into the row, so bits left from the row before would
    // show through.
    std::fill(row.begin(), row.end(), 0);
    const int bits = BitsOf(spec);
    const unsigned top = (1u << bits) - 1;
    // XOR with top turns a sample s into top - s, which is how a min-is-white file stores the same
    // level; with more than one sample a pixel nothing is flipped.
    const unsigned flip = SamplesOf(spec.Kind) == 1 && MinIsWhite(spec) ? top : 0;
    if (bits < 8)
    {
        for (int x = 0; x < spec.Width; ++x)
        {
            // TestTiffLevel returns multiples of 255 / top here, so the division is exact: at 2
            // bits level 170 gives 170 * 3 / 255 = 2, stored as 2 ^ 3 = 1 when min-is-white.
            const unsigned sample = (TestTiffLevel(spec, x, y, 0) * top / 255) ^ flip;
            const size_t at = size_t(x) * size_t(bits);
            // For x = 5 at 2 bits, at is 10: byte 1, shifted left by 8 - 2 - 2 = 4, the second
            // pair from the top.
            row[at / 8] |= uint8_t(sample << (8 - bits - at % 8));
        }
        return;
    }
    const int samples = SamplesOf(spec.Kind);
    for (int x = 0; x < spec.Width; ++x)
        for (int c = 0; c < samples; ++c)
            row[size_t(x) * samples + c] = uint8_t(TestTiffLevel(spec, x, y, c) ^ flip);
}

// Must run before any row or tile is written, since the writers size their buffers from these
// tags.
void SetTags(TIFF* tif, const TTestTiff& spec)
{
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(spec.Width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(spec.Height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, SamplesOf(spec.Kind));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, BitsOf(spec));
    TIFFSetField(tif, TIFFTAG_ORIENTATION, spec.Orientation);
    if (spec.Kind == TTestTiffKind::Rgba)
    {
        // RGB photometric accounts for three samples; the fourth has to be declared as an extra
        // one.
        const uint16_t alpha = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &alpha);
    }
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 SamplesOf(spec.Kind) > 1 ? PHOTOMETRIC_RGB
                 : MinIsWhite(spec)       ? PHOTOMETRIC_MINISWHITE
                                          : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Has to come before the Group 3 options, a tag libtiff knows only once the fax codec is
    // chosen.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, spec.Compression);
    if (spec.Compression == COMPRESSION_CCITTFAX3)
        TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_2DENCODING);
    // The default strip size is worked out from the width, samples and bits set above, so this
    // choice stays after them.
    if (spec.TileSize > 0)
    {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(spec.TileSize));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(spec.TileSize));
    }
    else
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
                     spec.RowsPerStrip < 0    ? uint32_t(spec.Height)
                     : spec.RowsPerStrip == 0 ? TIFFDefaultStripSize(tif, 0)
                                              : uint32_t(spec.RowsPerStrip));
}

void WriteStrips(TIFF* tif, const TTestTiff& spec, const String& fileName)
{
    // A scanline is rounded up to whole bytes: 10 bilevel pixels take 2.
    std::vector<uint8_t> row(size_t(TIFFScanlineSize64(tif)));
    for (int y = 0; y < spec.Height; ++y)
    {
        FillRow(spec, y, row);
        if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0)
            throw Exception(L"Cannot write row " + std::to_wstring(y) + L" of " + fileName);
    }
}

// One band of rows as tall as a tile, cut into tiles.
void WriteTiles(TIFF* tif, const TTestTiff& spec, const String& fileName)
{
    const size_t rowBytes = size_t(TIFFScanlineSize64(tif));
    const int side = spec.TileSize;
    // Bytes of one tile row. A picture 40 wide at 2 bits has 10-byte rows, so a tile of side 16
    // takes 16 * 10 / 40 = 4. The check in WriteTestTiff keeps this division exact.
    const size_t tileRowBytes = size_t(side) * rowBytes / size_t(spec.Width);
    std::vector<uint8_t> band(rowBytes * size_t(side));
    std::vector<uint8_t> row(rowBytes);
    std::vector<uint8_t> tile(size_t(TIFFTileSize64(tif)));
    for (int top = 0; top < spec.Height; top += side)
    {
        // The last band may reach below the picture; its missing rows stay zero instead of
        // repeating the band above.
        std::fill(band.begin(), band.end(), 0);
        for (int y = top; y < std::min(top + side, spec.Height); ++y)
        {
            FillRow(spec, y, row);
            std::copy(row.begin(), row.end(), band.begin() + ptrdiff_t(size_t(y - top) * rowBytes));
        }
        for (int left = 0; left < spec.Width; left += side)
        {
            std::fill(tile.begin(), tile.end(), 0);
            const size_t from = size_t(left) * rowBytes / size_t(spec.Width);
            // The last column may be cut short: in the 40-wide example the tile at 32 starts at
            // byte 8 and has only 2 of its 4 bytes, the rest staying zero.
            const size_t bytes = std::min(tileRowBytes, rowBytes - from);
            for (int y = 0; y < side; ++y)
                std::copy_n(band.begin() + ptrdiff_t(size_t(y) * rowBytes + from), bytes,
                            tile.begin() + ptrdiff_t(size_t(y) * tileRowBytes));
            if (TIFFWriteTile(tif, tile.data(), uint32_t(left), uint32_t(top), 0, 0) < 0)
                throw Exception(L"Cannot write a tile of " + fileName);
        }
    }
}
} // namespace

unsigned TestTiffLevel(const TTestTiff& spec, int x, int y, int c)
{
    if (spec.Blank)
        return 255;
    // Blocks 7 wide and 5 high alternate, starting with white: (0, 0) gives 255, (7, 0) gives 0
    // and (7, 5) gives 255 again.
    if (spec.Kind == TTestTiffKind::Bilevel)
        return (x / 7 + y / 5) & 1 ? 0 : 255;
    if (c == 3)
        return 255;
    // The ramp wraps past 255: x = 80, y = 10, c = 1 gives 375, kept as 119.
    const unsigned level = unsigned(x * 3 + y * 5 + c * 85) & 0xFF;
    if (spec.Kind != TTestTiffKind::Grey || spec.GreyBits >= 8)
        return level;
    // Keeps the top bits and spreads them over 0 .. 255 again: at 2 bits 119 becomes 1, then 1 *
    // 255 / 3 = 85.
    const unsigned top = (1u << spec.GreyBits) - 1;
    return (level >> (8 - spec.GreyBits)) * 255 / top;
}

void WriteTestTiff(const String& fileName, const TTestTiff& spec)
{
    // WriteTiles cuts rows at byte offsets in proportion to the width, which padding bits would
    // upset: 10 pixels at 2 bits are refused, 12 pass. Checked before the file is opened.
    if (spec.TileSize > 0 && BitsOf(spec) < 8 && spec.Width * BitsOf(spec) % 8 != 0)
        throw Exception(L"Tiled pictures of fewer than 8 bits need rows of whole bytes: " +
                        fileName);
    // Written to a file that replaces the old one only when whole; libtiff closes its own
    // descriptor, so it gets a duplicate.
    TAtomicFile file;
    const int fd = file.Open(fileName) ? ::dup(file.Descriptor()) : -1;
    std::unique_ptr<TIFF, void (*)(TIFF*)> tif(
        fd >= 0 ? TIFFFdOpen(fd, ToUtf8(fileName).c_str(), "w") : nullptr, TIFFClose);
    if (!tif)
    {
        // No TIFF handle took over the duplicate, so it is closed here; the null pointer never
        // calls TIFFClose.
        if (fd >= 0)
            ::close(fd);
        throw Exception(L"Cannot create " + fileName);
    }
    SetTags(tif.get(), spec);
    if (spec.TileSize > 0)
        WriteTiles(tif.get(), spec, fileName);
    else
        WriteStrips(tif.get(), spec, fileName);
    // TIFFClose returns nothing, so a failure to write the remaining data has to be caught here.
    if (!TIFFFlush(tif.get()))
        throw Exception(L"Cannot write " + fileName);
    // Closes libtiff's descriptor before the commit, so nothing is written through it afterwards.
    tif.reset();
    if (!file.Commit())
        throw Exception(L"Cannot write " + fileName);
}
