// Feeds arbitrary bytes to the GIF decoder.
#include "tests/fuzz/DecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzDecoder(data, size,
                       [](std::span<const uint8_t> bytes, TBitmap& bitmap)
                       { DecodeGif(bytes, bitmap); });
}
