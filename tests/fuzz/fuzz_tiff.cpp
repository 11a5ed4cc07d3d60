// Feeds arbitrary bytes to the TIFF decoder.
#include "tests/fuzz/DecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzDecoder(data, size,
                       [](std::span<const uint8_t> bytes, TBitmap& bitmap)
                       { DecodeTiff(bytes, bitmap); });
}
