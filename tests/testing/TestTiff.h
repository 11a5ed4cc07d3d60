#pragma once
// Writes TIFF files of any size: bilevel (min-is-white, as fax pages are stored, or
// min-is-black), grey of 2, 4 or 8 bits (min-is-black or min-is-white) and 8-bit RGB (with or
// without alpha), in strips
// or tiles, in any orientation, with any compression libtiff can write (CCITT G3 and G4 for
// bilevel pictures).
// Rows are written one at a time, so a picture of any size needs memory for one row or one
// row of tiles only.

#include "platform/core/String.h"

#include <cstdint>

enum class TTestTiffKind
{
    Bilevel,
    Grey,
    Rgb,
    Rgba // RGB with an opaque (unassociated) alpha sample, which the RGBA reader converts
};

struct TTestTiff
{
    int Width = 0;
    int Height = 0;
    TTestTiffKind Kind = TTestTiffKind::Grey;
    uint16_t Compression = 1; // libtiff's numbers: 1 none, 3 G3, 4 G4, 5 LZW, 8 ZIP, 50000 ZSTD
    int GreyBits = 8;         // 2, 4 or 8 for grey pictures
    uint16_t Orientation = 1; // the TIFF tag: 1 top-left .. 8 left-bottom
    int TileSize = 0;         // 0: strips of RowsPerStrip rows; else square tiles of this side
    int RowsPerStrip = 0;     // 0: libtiff's default strip size; -1: the whole picture in one
    bool Blank = false;       // all white; otherwise the pattern of TestTiffLevel
    bool Inverted = false;    // bilevel stored min-is-black, grey min-is-white
};

// The level the file stores at its column x of its row y in channel c (0 for bilevel and grey)
// as 0 .. 255, whatever its photometric: for bilevel 0 or 255, for grey of fewer bits a multiple
// of 255 / (2^bits - 1). The orientation says where in the picture that pixel shows.
unsigned TestTiffLevel(const TTestTiff& spec, int x, int y, int c);

// Writes the file; raises an Exception naming the file when libtiff cannot.
void WriteTestTiff(const String& fileName, const TTestTiff& spec);
