#pragma once
// The property every picture decoder's fuzz target checks: arbitrary bytes either decode or
// raise EInvalidGraphic, and whatever was decoded is a sound bitmap that survives a BMP round
// trip unchanged.
#include "platform/graphics/Codecs.h"

#include <cstdint>
#include <cstdlib>
#include <span>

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
    TBitmap back;
    DecodeBmp(EncodeBmp(bitmap), back);
    if (back.Width() != bitmap.Width() || back.Height() != bitmap.Height() ||
        back.SaveToBytes() != bitmap.SaveToBytes())
        std::abort();
    return 0;
}
