/*
 * Writes and reads bitmaps in the format that the file extension names. Formats other than BMP
 * pass through a temporary picture object, which SaveAs and LoadVia create, adjust with a small
 * callback and discard.
 */
#include "imaging/QBitmapFiles.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/graphics/PictureFormats.h"

namespace
{
void RequireBitmap(const TBitmap* bitmap, const wchar_t* operation)
{
    if (!bitmap)
        throw EInvalidOperation(String(operation) + L" - no bitmap");
}

// Saves the bitmap through a picture object of the given format.
template <class Picture, class Setup>
void SaveAs(const String& fileName, const TBitmap& bitmap, Setup setup)
{
    // setup runs after the pixels are assigned and before the file is written.
    Picture picture;
    picture.Assign(bitmap);
    setup(picture);
    picture.SaveToFile(fileName);
}

// Loads the file into a picture object of the given format and hands its pixels to the bitmap.
template <class Picture, class Prepare>
void LoadVia(const String& fileName, TBitmap& bitmap, Prepare prepare)
{
    // A decoder error leaves the caller's bitmap as it was, because Assign comes last.
    Picture picture;
    picture.LoadFromFile(fileName);
    prepare(picture);
    bitmap.Assign(picture);
}
} // namespace

void SaveBitmapByExtension(const String& fileName, TBitmap* bitmap, int quality)
{
    RequireBitmap(bitmap, L"SaveBitmapByExtension");
    // Upper case makes photo.Jpg match .JPG.
    const String ext = UpperCase(ExtractFileExt(fileName));
    // The meaning of quality depends on the branch: -1 becomes 90 for JPEG but 0 for PNG. Neither
    // branch limits high values, and the others ignore it.
    if (ext == L".JPG" || ext == L".JPEG")
        SaveAs<TJPEGImage>(fileName, *bitmap,
                           [quality](TJPEGImage& jpeg)
                           { jpeg.SetCompressionQuality(quality < 0 ? 90 : quality); });
    else if (ext == L".PNG")
        SaveAs<TPngImage>(fileName, *bitmap,
                          [quality](TPngImage& png)
                          { png.SetCompressionLevel(quality < 1 ? 0 : quality); });
    else if (ext == L".TIF" || ext == L".TIFF" || ext == L".GIF")
        SaveAs<TWICImage>(fileName, *bitmap,
                          [&ext](TWICImage& wic)
                          { wic.SetImageFormat(ext == L".GIF" ? wifGif : wifTiff); });
    else
        bitmap->SaveToFile(fileName); // .BMP, and BMP data under any other name
}

bool LoadBitmapByExtension(const String& fileName, TBitmap* bitmap)
{
    // Comes before the other checks, so a missing file raises even when the extension is
    // unsupported or bitmap is null.
    if (!FileExists(fileName))
        throw Exception(L"LoadFromFile - File '" + fileName + L"' not found");
    RequireBitmap(bitmap, L"LoadBitmapByExtension");
    const String ext = UpperCase(ExtractFileExt(fileName));
    if (ext == L".JPG" || ext == L".JPEG")
        LoadVia<TJPEGImage>(fileName, *bitmap, [](TJPEGImage& jpeg) { jpeg.DIBNeeded(); });
    else if (ext == L".BMP")
        bitmap->LoadFromFile(fileName);
    else if (ext == L".PNG")
        LoadVia<TPngImage>(fileName, *bitmap, [](TPngImage& png) { png.RemoveTransparency(); });
    else if (ext == L".TIF" || ext == L".TIFF")
        LoadVia<TWICImage>(fileName, *bitmap, [](TWICImage&) {});
    else
        return false;
    // False can therefore also mean that a supported file left the bitmap empty, not only an
    // unknown extension.
    return !bitmap->Empty();
}
