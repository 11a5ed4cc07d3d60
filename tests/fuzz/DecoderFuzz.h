#pragma once
// The property every picture decoder's fuzz target checks: arbitrary bytes either decode or
// raise EInvalidGraphic, and whatever was decoded is a sound bitmap that survives a BMP round
// trip unchanged (checked up to a few megapixels).
#include "platform/graphics/Codecs.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

template <class Decode> int FuzzDecoder(const uint8_t* data, size_t size, Decode decode)
{
    TBitmap bitmap;
    try
    {
        decode(std::span<const uint8_t>(data, size), bitmap);
    }
    catch (const EInvalidGraphic&)
    {
        return 0;
    }
    // The round trip's property does not grow with the picture, its cost does: a few bytes that
    // legitimately decode to megapixels would only spend the time limit on it.
    constexpr int64_t MostRoundTripPixels = int64_t(1) << 22;
    if (int64_t(bitmap.Width()) * bitmap.Height() > MostRoundTripPixels)
        return 0;
    const std::vector<uint8_t> encoded = EncodeBmp(bitmap);
    TBitmap back;
    DecodeBmp(encoded, back);
    if (back.Width() != bitmap.Width() || back.Height() != bitmap.Height() ||
        EncodeBmp(back) != encoded)
        std::abort();
    return 0;
}
