// Feeds arbitrary bytes to the PNG decoder: it must either decode or raise EInvalidGraphic.
#include "platform/graphics/Codecs.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TBitmap bitmap;
    bool alpha = false;
    try
    {
        DecodePng(std::span<const uint8_t>(data, size), bitmap, alpha);
    }
    catch (const EInvalidGraphic&)
    {
        return 0;
    }
    // Whatever was decoded is a sound bitmap: it survives a BMP round trip unchanged.
    TBitmap back;
    DecodeBmp(EncodeBmp(bitmap), back);
    if (back.Width() != bitmap.Width() || back.Height() != bitmap.Height() ||
        back.SaveToBytes() != bitmap.SaveToBytes())
        std::abort();
    return 0;
}
