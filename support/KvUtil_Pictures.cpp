// KvUtil picture and resource utilities.
// The format of a picture file follows its upper-cased extension; decoders and encoders are
// the platform picture classes. The picture rectangle keeps the aspect ratio: the picture fills
// the control's width when cw / w <= ch / h, else its height, and is centred in the other one.

#include "support/KvUtil_Pictures.h"

#include "platform/core/FileIO.h"
#include "platform/core/SysUtils.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/PictureFormats.h"
#include "platform/ui/ExtControls.h"
#include "support/KvUtil_Files.h"

#include <exception>
#include <map>
#include <string>

namespace
{
// Moves pictures and data blocks between files and memory, and works out where a picture appears
// in a control. Loading and saving pick a platform picture class by extension and turn its
// exceptions into null or false. GetPictureRectInImage measures the picture and leaves the scaling
// to FitPictureRect. Data resources live in one process-wide map, so RegisterDataResource must run
// before either writer asks for that identifier.
constexpr int kDefaultPngLevel = 7;

std::map<uint16_t, std::string>& DataResources()
{
    // Built on first use, so a module can register data even while static objects are still being
    // constructed.
    static std::map<uint16_t, std::string> resources;
    return resources;
}

} // namespace

std::unique_ptr<TBitmap> LoadPictureToBitmap(const String& fileName)
{
    if (!FileExists(fileName))
        return nullptr;
    try
    {
        auto bitmap = std::make_unique<TBitmap>();
        const String ext = UpperCase(ExtractFileExt(fileName));
        if (ext == L".BMP")
            bitmap->LoadFromFile(fileName);
        else if (ext == L".PNG")
        {
            TPngImage png;
            png.LoadFromFile(fileName);
            png.RemoveTransparency();
            bitmap->Assign(png);
        }
        else
        {
            TJPEGImage jpeg;
            jpeg.LoadFromFile(fileName);
            bitmap->Assign(jpeg);
        }
        // Set after the branches, so all three decoders end in the same pixel format whatever the
        // file held.
        bitmap->SetPixelFormat(pf24bit);
        return bitmap;
    }
    catch (const std::exception&)
    {
        return nullptr;
    }
}

bool SaveBitmapToPictureFile(const TBitmap* bitmap, const String& fileName, int quality)
{
    if (bitmap == nullptr)
        return false;
    const String ext = UpperCase(ExtractFileExt(fileName));
    try
    {
        if (ext == L".BMP")
        {
            bitmap->SaveToFile(fileName);
        }
        else if (ext == L".PNG")
        {
            TPngImage png;
            png.Assign(*bitmap);
            // A negative quality means "not chosen"; 0 is a real level and is passed on.
            png.SetCompressionLevel(quality >= 0 ? quality : kDefaultPngLevel);
            png.SaveToFile(fileName);
        }
        else if (ext == L".JPG" || ext == L".JPEG")
        {
            TJPEGImage jpeg;
            jpeg.Assign(*bitmap);
            if (quality >= 0)
                jpeg.SetCompressionQuality(quality);
            jpeg.SaveToFile(fileName);
        }
        else
        {
            return false;
        }
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

TRect FitPictureRect(int w, int h, int cw, int ch)
{
    if (w < 1 || h < 1)
        return TRect{0, 0, 0, 0};
    int width = 0;
    int height = 0;
    // 64-bit products: a picture side times a control side can pass 2^31.
    if (static_cast<double>(cw) / w <= static_cast<double>(ch) / h)
    {
        width = cw;
        height = static_cast<int>(static_cast<int64_t>(h) * cw / w);
    }
    else
    {
        height = ch;
        width = static_cast<int>(static_cast<int64_t>(w) * ch / h);
    }
    const int left = (cw - width) / 2;
    const int top = (ch - height) / 2;
    return TRect{left, top, left + width, top + height};
}

TRect GetPictureRectInImage(TImage* image)
{
    if (image == nullptr)
        return TRect{0, 0, 0, 0};
    TPicture& picture = *image->Picture();
    int w = picture.Width();
    int h = picture.Height();
    if (picture.Graphic() == nullptr || w == 0 || h == 0)
    {
        const TBitmap& bitmap = *picture.Bitmap();
        w = bitmap.Width();
        h = bitmap.Height();
    }
    TRect shown = FitPictureRect(w, h, image->Width(), image->Height());
    if (image->AlignWithMargins())
    {
        const TMargins& margins = *image->Margins();
        // The left and top margins are added to both opposite edges, so the rectangle moves but
        // keeps its size: margins 3 and 5 turn (0, 75, 300, 225) into (3, 80, 303, 230).
        shown = TRect{shown.Left + margins.Left, shown.Top + margins.Top,
                      shown.Right + margins.Left, shown.Bottom + margins.Top};
    }
    return shown;
}

void RegisterDataResource(uint16_t id, std::string_view bytes)
{
    // The bytes are copied, zeros included, so the caller's buffer may go away afterwards.
    // Registering an identifier again replaces its earlier data.
    DataResources()[id] = std::string(bytes);
}

bool WriteResourceToFile(uint16_t id, const String& fileName)
{
    // find is used because operator[] would add an empty resource for an unknown identifier.
    const auto found = DataResources().find(id);
    if (found == DataResources().end() || fileName.empty())
        return false;
    return WriteFileAtomic(fileName, found->second);
}

String WriteDataResourceToTempFile(uint16_t id, const String& extension)
{
    // Checked before a name is requested, so an unknown identifier leaves no temporary file
    // behind.
    if (DataResources().count(id) == 0)
        return String();
    const String name = GetUniqueTempFileName(L"KvData", extension);
    if (name.empty())
        return String();
    if (WriteResourceToFile(id, name))
        return name;
    DeleteFile(name); // the name was reserved by creating the file
    return String();
}
