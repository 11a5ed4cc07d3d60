#pragma once
// Writes TIFF files of any size in the layouts the decoder reads without libtiff's RGBA reader:
// bilevel (min-is-white, as fax pages are stored, or min-is-black), 8-bit grey (min-is-black or
// min-is-white) and 8-bit RGB, in strips or tiles, with any compression libtiff can write (CCITT
// G3 and G4 for bilevel pictures).
// Rows are written one at a time, so a picture of any size needs memory for one row or one
// row of tiles only.

#include "platform/core/String.h"

#include <cstdint>

enum class TTestTiffKind
{
    Bilevel,
    Grey,
    Rgb
};

struct TTestTiff
{
    int Width = 0;
    int Height = 0;
    TTestTiffKind Kind = TTestTiffKind::Grey;
    uint16_t Compression = 1; // libtiff's COMPRESSION_ numbers: 1 none, 3 G3, 4 G4, 5 LZW, 8 ZIP
    int TileSize = 0;         // 0: strips of RowsPerStrip rows; else square tiles of this side
    int RowsPerStrip = 0;     // 0: libtiff's default strip size; -1: the whole picture in one
    bool Blank = false;       // all white; otherwise the pattern of TestTiffLevel
    bool Inverted = false;    // bilevel stored min-is-black, grey min-is-white
};

// The level the picture shows at (x, y) in channel c (0 for bilevel and grey), however it is
// stored: 0 .. 255, for bilevel 0 or 255.
unsigned TestTiffLevel(const TTestTiff& spec, int x, int y, int c);

// Writes the file; raises an Exception naming the file when libtiff cannot.
void WriteTestTiff(const String& fileName, const TTestTiff& spec);
