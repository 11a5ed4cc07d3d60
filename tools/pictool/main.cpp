// pictool: checks the picture layer against other programs.
//   pictool info FILE      width, height, bits per pixel and the SHA-256 of the decoded 24-bit
//                          pixels (rows top-down, B,G,R, no padding)
//   pictool convert IN OUT IN written in the format of OUT's extension (bmp, png, jpg/jpeg,
//                          tif/tiff, gif)

#include "platform/graphics/PictureFormats.h"
#include "results/Sha2.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Returns the exit status for a wrong command line, 2, as Convert does for an unknown extension;
// failures while working give 1.
int Usage()
{
    std::fprintf(stderr, "usage: pictool info FILE\n       pictool convert IN OUT\n");
    return 2;
}

// Needs a 24-bit bitmap, as it takes Width * 3 bytes of each row. Padding after them is left out,
// so the digest does not depend on row alignment: a row 5 wide gives 15 bytes.
std::vector<uint8_t> PackedPixels(const TBitmap& bitmap)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(bitmap.Width()) * size_t(bitmap.Height()) * 3);
    for (int y = 0; y < bitmap.Height(); ++y)
    {
        const uint8_t* row = bitmap.ScanLine(y);
        bytes.insert(bytes.end(), row, row + size_t(bitmap.Width()) * 3);
    }
    return bytes;
}

// Loads the file twice: natural supplies the size and depth that are printed, pixels the bytes
// that are hashed.
int Info(const std::string& file)
{
    TPicture picture;
    picture.LoadFromFile(FromFileName(file));
    TBitmap natural;
    natural.Assign(*picture.Graphic());
    TBitmap pixels;
    LoadPictureFile(FromFileName(file), pixels);
    const std::vector<uint8_t> packed = PackedPixels(pixels);
    // Two hex digits for each digest byte and the terminating zero that printf needs: 65
    // characters for 32 bytes.
    char digest[2 * Sha256DigestBytes + 1];
    Sha256Hex(packed.data(), packed.size(), digest);
    std::printf("width %d\nheight %d\nbits per pixel %d\nsha256 %s\n", natural.Width(),
                natural.Height(), natural.BitsPerPixel(), digest);
    return 0;
}

// Expects the extension with its dot, in any case; one it does not know, or none at all, gives
// null.
std::unique_ptr<TGraphic> GraphicFor(std::string extension)
{
    // Taken as unsigned char because tolower is undefined for negative values other than EOF.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (extension == ".bmp")
        return std::make_unique<TBitmap>();
    if (extension == ".png")
        return std::make_unique<TPngImage>();
    if (extension == ".jpg" || extension == ".jpeg")
        return std::make_unique<TJPEGImage>();
    // Serves both GIF and TIFF; for TIFF the image keeps the format it was constructed with.
    auto wic = std::make_unique<TWICImage>();
    if (extension == ".gif")
        wic->SetImageFormat(wifGif);
    else if (extension != ".tif" && extension != ".tiff")
        return nullptr;
    return wic;
}

int Convert(const std::string& in, const std::string& out)
{
    // Chosen before IN is read, so an unknown extension ends the run with no file touched. Only
    // the last extension counts: "a.png.gif" is written as GIF.
    std::unique_ptr<TGraphic> target = GraphicFor(std::filesystem::path(out).extension().string());
    if (!target)
    {
        std::fprintf(stderr, "pictool: unknown picture extension of %s\n", out.c_str());
        return 2;
    }
    TBitmap pixels;
    LoadPictureFile(FromFileName(in), pixels);
    target->Assign(pixels);
    target->SaveToFile(FromFileName(out));
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // Leaves out the program name, so the counts below include the command word: info with one
    // file makes 2.
    const std::vector<std::string> args(argv + 1, argv + argc);
    try
    {
        if (args.size() == 2 && args[0] == "info")
            return Info(args[1]);
        if (args.size() == 3 && args[0] == "convert")
            return Convert(args[1], args[2]);
        return Usage();
    }
    catch (const Exception& e)
    {
        std::fprintf(stderr, "pictool: %s\n", e.what());
        return 1;
    }
    catch (const std::exception& e) // memory that ran out outside our own guards
    {
        std::fprintf(stderr, "pictool: %s\n", e.what());
        return 1;
    }
}
