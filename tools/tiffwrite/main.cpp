// tiffwrite FILE WIDTH HEIGHT bilevel|grey|rgb|rgba [none|g3|g4|lzw|zip|zstd] [tile SIDE]
//           [strip ROWS] [bits 2|4|8] [orientation 1..8] [inverted] [blank]
// Writes a TIFF of the pattern (or all white) in the given layout, e.g. the blank pages of the
// TIFF fuzz corpus:
//   tiffwrite blank-fax-page.tif 8705 10280 bilevel g4 strip -1 blank
//   tiffwrite blank-rgba-page.tif 4096 4096 rgba zstd strip -1 blank
//   tiffwrite blank-mirrored-fax-page.tif 8705 10280 bilevel g4 strip -1 orientation 2 blank
#include "tests/testing/TestTiff.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: tiffwrite FILE WIDTH HEIGHT bilevel|grey|rgb|rgba "
                         "[none|g3|g4|lzw|zip|zstd] [tile SIDE] [strip ROWS] [bits 2|4|8] "
                         "[orientation 1..8] [inverted] [blank]\n");
    return 2;
}

bool ParseOptions(int argc, char** argv, TTestTiff& spec)
{
    static const std::map<std::string, TTestTiffKind> kinds = {{"bilevel", TTestTiffKind::Bilevel},
                                                               {"grey", TTestTiffKind::Grey},
                                                               {"rgb", TTestTiffKind::Rgb},
                                                               {"rgba", TTestTiffKind::Rgba}};
    static const std::map<std::string, uint16_t> compressions = {
        {"none", 1}, {"g3", 3}, {"g4", 4}, {"lzw", 5}, {"zip", 8}, {"zstd", 50000}};
    const auto kind = kinds.find(argv[4]);
    if (kind == kinds.end())
        return false;
    spec.Kind = kind->second;
    spec.Width = std::atoi(argv[2]);
    spec.Height = std::atoi(argv[3]);
    for (int i = 5; i < argc; ++i)
    {
        const std::string word = argv[i];
        if (compressions.count(word))
            spec.Compression = compressions.at(word);
        else if (word == "blank" || word == "inverted")
            (word == "blank" ? spec.Blank : spec.Inverted) = true;
        else if ((word == "tile" || word == "strip" || word == "bits") && i + 1 < argc)
            (word == "tile"    ? spec.TileSize
             : word == "strip" ? spec.RowsPerStrip
                               : spec.GreyBits) = std::atoi(argv[++i]);
        else if (word == "orientation" && i + 1 < argc)
            spec.Orientation = uint16_t(std::atoi(argv[++i]));
        else
            return false;
    }
    return spec.Width > 0 && spec.Height > 0;
}
} // namespace

int main(int argc, char** argv)
{
    TTestTiff spec;
    if (argc < 5 || !ParseOptions(argc, argv, spec))
        return Usage();
    try
    {
        WriteTestTiff(FromUtf8(argv[1]), spec);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "tiffwrite: %s\n", e.what());
        return 1;
    }
    return 0;
}
