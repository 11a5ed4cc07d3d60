// Picture tiles: sixteen B,G,R pixels are three 16-byte registers; byte shuffles gather one
// colour of them or spread sixteen values over them, and four rounds of byte interleaving
// transpose sixteen rows into sixteen columns (and back, the transpose being its own inverse).
// Grey: pmulhuw(B + G + R, 21846) is (sum * 21846) >> 16 exactly, as the sum stays below 2^16.

#include "analysis/PictureTiles.h"

#include "analysis/VxImage.h"

#include <array>
#include <tmmintrin.h>

namespace
{

// Sixteen rows or columns of a tile.
struct TTileRegisters
{
    __m128i Row[PictureTileSize];

    __m128i& operator[](int i) { return Row[i]; }
    const __m128i& operator[](int i) const { return Row[i]; }
};
using TTileShuffle = std::array<uint8_t, 16>;

// Byte i of the result is byte (3 i + colour) - 16 part of register part, or zero when that
// byte lies in another register.
constexpr TTileShuffle GatherShuffle(int colour, int part)
{
    TTileShuffle shuffle{};
    for (int i = 0; i < 16; ++i)
    {
        const int at = 3 * i + colour - 16 * part;
        shuffle[i] = at >= 0 && at < 16 ? static_cast<uint8_t>(at) : 0x80;
    }
    return shuffle;
}

// Byte b of register part of the three-byte pixels takes value (16 part + b) / 3.
constexpr TTileShuffle SpreadShuffle(int part)
{
    TTileShuffle shuffle{};
    for (int b = 0; b < 16; ++b)
        shuffle[b] = static_cast<uint8_t>((16 * part + b) / 3);
    return shuffle;
}

// The background pattern's bytes of register part of the three-byte pixels.
constexpr TTileShuffle PatternBytes(int part)
{
    TTileShuffle bytes{};
    for (int b = 0; b < 16; ++b)
        bytes[b] = BackgroundPattern[(16 * part + b) % 3];
    return bytes;
}

template <int Colour, int Part> constexpr TTileShuffle TileGather = GatherShuffle(Colour, Part);
template <int Part> constexpr TTileShuffle TileSpread = SpreadShuffle(Part);
template <int Part> constexpr TTileShuffle TilePattern = PatternBytes(Part);

__attribute__((target("ssse3"))) inline __m128i TileLoad(const void* at)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(at));
}

__attribute__((target("ssse3"))) inline void TileStore(void* at, __m128i value)
{
    _mm_storeu_si128(static_cast<__m128i*>(at), value);
}

__attribute__((target("ssse3"))) inline __m128i TileConstant(const TTileShuffle& bytes)
{
    return TileLoad(bytes.data());
}

// One round of the transpose: rows k and k + 8 interleaved into rows 2 k and 2 k + 1.
__attribute__((target("ssse3"), always_inline)) inline void
InterleaveRound(const TTileRegisters& from, TTileRegisters& to)
{
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k)
    {
        to[2 * k] = _mm_unpacklo_epi8(from[k], from[k + 8]);
        to[2 * k + 1] = _mm_unpackhi_epi8(from[k], from[k + 8]);
    }
}

__attribute__((target("ssse3"), always_inline)) inline void TransposeTile(TTileRegisters& tile)
{
    TTileRegisters other;
    InterleaveRound(tile, other);
    InterleaveRound(other, tile);
    InterleaveRound(tile, other);
    InterleaveRound(other, tile);
}

// Colour byte 0 (blue), 1 (green) or 2 (red) of the sixteen pixels.
template <int Colour>
__attribute__((target("ssse3"))) inline __m128i Colour16(const __m128i* pixels)
{
    return _mm_or_si128(
        _mm_or_si128(_mm_shuffle_epi8(pixels[0], TileConstant(TileGather<Colour, 0>)),
                     _mm_shuffle_epi8(pixels[1], TileConstant(TileGather<Colour, 1>))),
        _mm_shuffle_epi8(pixels[2], TileConstant(TileGather<Colour, 2>)));
}

__attribute__((target("ssse3"))) inline __m128i Grey16(const __m128i* pixels)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i blue = Colour16<0>(pixels);
    const __m128i green = Colour16<1>(pixels);
    const __m128i red = Colour16<2>(pixels);
    const __m128i weight = _mm_set1_epi16(21846);
    const auto grey8 = [&](auto unpack)
    {
        const __m128i sum = _mm_add_epi16(_mm_add_epi16(unpack(blue, zero), unpack(green, zero)),
                                          unpack(red, zero));
        return _mm_mulhi_epu16(sum, weight);
    };
    return _mm_packus_epi16(grey8([](__m128i a, __m128i b) { return _mm_unpacklo_epi8(a, b); }),
                            grey8([](__m128i a, __m128i b) { return _mm_unpackhi_epi8(a, b); }));
}

__attribute__((target("ssse3"))) inline __m128i Channel16(const __m128i* pixels, int channel)
{
    switch (channel)
    {
    case 0:
        return Grey16(pixels);
    case 1:
        return Colour16<2>(pixels);
    case 2:
        return Colour16<1>(pixels);
    default:
        return Colour16<0>(pixels);
    }
}

// The sixteen values spread over their pixels' three bytes.
__attribute__((target("ssse3"))) inline void Spread16(__m128i values, __m128i* pixels)
{
    pixels[0] = _mm_shuffle_epi8(values, TileConstant(TileSpread<0>));
    pixels[1] = _mm_shuffle_epi8(values, TileConstant(TileSpread<1>));
    pixels[2] = _mm_shuffle_epi8(values, TileConstant(TileSpread<2>));
}

} // namespace

bool PictureTilesAvailable()
{
    static const bool available = __builtin_cpu_supports("ssse3");
    return available;
}

__attribute__((target("ssse3"))) void ReadPictureTile(uint8_t* pixels, ptrdiff_t stride,
                                                      int channel, uint8_t flip,
                                                      uint8_t* const* values, size_t y)
{
    const __m128i flips = _mm_set1_epi8(static_cast<char>(flip));
    TTileRegisters tile;
    for (int r = 0; r < PictureTileSize; ++r, pixels += stride)
    {
        __m128i row[3] = {TileLoad(pixels), TileLoad(pixels + 16), TileLoad(pixels + 32)};
        tile[r] = _mm_xor_si128(Channel16(row, channel), flips);
        Spread16(tile[r], row);
        for (int part = 0; part < 3; ++part)
            TileStore(pixels + 16 * part, row[part]);
    }
    TransposeTile(tile);
    for (int i = 0; i < PictureTileSize; ++i)
        TileStore(values[i] + y, tile[i]);
}

namespace
{
template <bool Background>
__attribute__((target("ssse3"), always_inline)) inline void
PaintTileRows(uint8_t* pixels, ptrdiff_t stride, const TTileRegisters& value,
              const TTileRegisters& inside)
{
    const __m128i pattern[3] = {TileConstant(TilePattern<0>), TileConstant(TilePattern<1>),
                                TileConstant(TilePattern<2>)};
    for (int r = 0; r < PictureTileSize; ++r, pixels += stride)
    {
        __m128i painted[3];
        __m128i chosen[3];
        Spread16(value[r], painted);
        Spread16(inside[r], chosen);
#pragma GCC unroll 3
        for (int part = 0; part < 3; ++part)
        {
            const __m128i outside = Background ? pattern[part] : TileLoad(pixels + 16 * part);
            TileStore(pixels + 16 * part, _mm_or_si128(_mm_and_si128(chosen[part], painted[part]),
                                                       _mm_andnot_si128(chosen[part], outside)));
        }
    }
}
} // namespace

__attribute__((target("ssse3"))) void PaintPictureTile(uint8_t* pixels, ptrdiff_t stride,
                                                       const uint8_t* const* values,
                                                       const uint8_t* const* masks, size_t y,
                                                       bool background)
{
    TTileRegisters value;
    TTileRegisters inside;
    const __m128i one = _mm_set1_epi8(1);
    for (int i = 0; i < PictureTileSize; ++i)
    {
        value[i] = TileLoad(values[i] + y);
        inside[i] = _mm_cmpeq_epi8(TileLoad(masks[i] + y), one);
    }
    TransposeTile(value);
    TransposeTile(inside);
    if (background)
        PaintTileRows<true>(pixels, stride, value, inside);
    else
        PaintTileRows<false>(pixels, stride, value, inside);
}
