#pragma once
// Tiles of 16 x 16 pixels between a 24-bit picture (rows of B,G,R bytes) and column-major byte
// planes, sixteen pixels of a row at a time with a 16 x 16 byte transpose in between.
// Reading gives what the analysed picture reads from a pixel: grey (B + G + R) * 21846 >> 16 or
// one colour byte, xor flip; painting writes what its in-place painting writes: the value in all
// three bytes where the mask byte is 1, else the background pattern or nothing.
// Preconditions: the tile lies inside the picture and inside the planes; the rows of the tile
// are stride bytes apart. Only where PictureTilesAvailable() (the processor has SSSE3).

#include <cstddef>
#include <cstdint>

inline constexpr int PictureTileSize = 16;

bool PictureTilesAvailable();

// Reads the tile whose top-left pixel starts at pixels into values[i][y .. y + 15] for its
// columns i = 0 .. 15 (channel 0 is grey, 1 red, 2 green, 3 blue), and paints every pixel read
// with its value in all three bytes.
void ReadPictureTile(uint8_t* pixels, ptrdiff_t stride, int channel, uint8_t flip,
                     uint8_t* const* values, size_t y);

// Paints values[i][y .. y + 15] of the tile's columns i = 0 .. 15 into the tile whose top-left
// pixel starts at pixels: where masks[i] holds 1 the value, elsewhere the background pattern
// when background is set, else the pixel stays.
void PaintPictureTile(uint8_t* pixels, ptrdiff_t stride, const uint8_t* const* values,
                      const uint8_t* const* masks, size_t y, bool background);
