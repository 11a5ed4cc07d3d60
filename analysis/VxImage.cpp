// The picture holder: loading, snapshots and drawing in picture coordinates.
// Loading any picture format goes through the picture layer into a pf24bit bitmap; a file that
// cannot be decoded is reported and counted as a failed load. FillBackground works on the BMP
// bytes of the snapshot, every offset checked against the stream.

#include "analysis/VxImage.h"

#include "analysis/ContourPoints.h"
#include "imaging/QROIL.h"
#include "platform/core/BulkMemory.h"
#include "platform/core/FileIO.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/graphics/PictureFormats.h"
#include "platform/ui/ExtControls.h"
#include "support/Language.h"

#include <cerrno>
#include <cstdlib>
#include <new>
#include <utility>

namespace
{

uint32_t ReadLittleEndian(const uint8_t* bytes, int count)
{
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// Runs load; a stream that holds no picture is shown with the reader's reason and gives false
// instead of an exception.
template <class Load> bool LoadOrReport(Load&& load)
{
    String reason;
    try
    {
        load();
        return true;
    }
    catch (const Exception& e)
    {
        reason = e.Message();
    }
    catch (const std::bad_alloc&)
    {
        reason = L"out of memory";
    }
    ShowMessage(FormLanguage->InvalidFiletype->Caption() + L"\n" + reason);
    return false;
}

// The message for a file that cannot be read, by the error of the read.
void ShowReadFault(const String& fileName, int error)
{
    switch (error)
    {
    case ENOENT:
    case ENOTDIR:
        return FormLanguage->ShowLanguageMessage(FormLanguage->NoImage, fileName);
    case EISDIR:
        return FormLanguage->ShowLanguageMessage(FormLanguage->LImageIsFolder, fileName);
    case ELOOP:
        return FormLanguage->ShowLanguageMessage(FormLanguage->LImageLinkLoop, fileName);
    case EACCES:
    case EPERM:
        return FormLanguage->ShowLanguageMessage(FormLanguage->LImageNoAccess, fileName);
    default:
        return FormLanguage->ShowLanguageMessage(FormLanguage->LImageUnreadable, fileName,
                                                 FileFaultText(error));
    }
}

// Reads and decodes the picture file; false, with one message naming the file and what is
// wrong with it, when that fails.
bool ReadPictureFile(const String& fileName, TBitmap& bitmap)
{
    TBulkBytes bytes;
    if (!ReadFileBytes(fileName, bytes))
    {
        ShowReadFault(fileName, errno);
        return false;
    }
    const std::span<const uint8_t> content(bytes.data(), bytes.size());
    TLabel* fault = nullptr;
    String reason;
    if (content.empty())
        fault = FormLanguage->LImageEmpty;
    else if (DetectPictureFormat(content) == wifOther)
        fault = FormLanguage->LImageUnknownFormat;
    else
        try
        {
            LoadPictureBytes(content, bitmap);
            return true;
        }
        catch (const std::exception& e)
        {
            if (!IsOutOfMemory(e) && !dynamic_cast<const Exception*>(&e))
                throw;
            fault = IsOutOfMemory(e) ? FormLanguage->LImageTooLarge : FormLanguage->LImageDamaged;
            reason = FromUtf8(e.what());
        }
    FormLanguage->ShowLanguageMessage(fault, fileName, reason);
    return false;
}

} // namespace

void ShowPictureTooLarge(const String& fileName)
{
    FormLanguage->ShowLanguageMessage(FormLanguage->LImageTooLarge, fileName);
}

bool IsOutOfMemory(const std::exception& error)
{
    return dynamic_cast<const EOutOfMemory*>(&error) || dynamic_cast<const std::bad_alloc*>(&error);
}

TBmpLayout ReadBmpLayout(TMemoryStream& stream)
{
    constexpr int64_t headerEnd = 30;               // through biBitCount
    constexpr int64_t maxPixels = int64_t(1) << 30; // the picture layer's limit
    constexpr int maxBits = 64;
    if (stream.Size() < headerEnd)
        return {};
    const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
    TBmpLayout layout;
    layout.PixelOffset = ReadLittleEndian(bytes + 10, 4);
    layout.Width = static_cast<int32_t>(ReadLittleEndian(bytes + 18, 4));
    layout.Rows = std::llabs(int64_t(static_cast<int32_t>(ReadLittleEndian(bytes + 22, 4))));
    const int bits = static_cast<int>(ReadLittleEndian(bytes + 28, 2));
    // A header no picture of ours can have is treated as no picture, so that offsets computed
    // from it cannot overflow.
    if (layout.Width < 0 || bits > maxBits || layout.Width * layout.Rows > maxPixels)
        return {};
    layout.BytesPerPixel = bits / 8;
    layout.RowStride = (layout.Width * layout.BytesPerPixel + 3) / 4 * 4;
    return layout;
}

TVxImage::TVxImage(TImage* owner, int kind, const String& fileName)
    : Kind(kind), FileName(fileName), Owner(owner)
{
    LoadFailed = !LoadFromFile();
    ComputeFactors();
}

TVxImage::TVxImage(TImage* owner, int kind, TStream* stream)
    : Kind(kind), FileName(L"xxx"), Owner(owner)
{
    LoadFailed = !LoadFromStream(stream);
    ComputeFactors();
}

TVxImage::~TVxImage() = default;

void TVxImage::ComputeFactors()
{
    // A control without width or height has no meaningful scale; 0 keeps the marks one pixel.
    FactorX = Owner->Width() > 0 ? double(PictureWidth) / Owner->Width() : 0.0;
    FactorY = Owner->Height() > 0 ? double(PictureHeight) / Owner->Height() : 0.0;
}

void TVxImage::TakeLoadedSize()
{
    Backup->Clear();
    TBitmap* bitmap = Owner->Picture()->Bitmap();
    PictureWidth = bitmap->Width();
    PictureHeight = bitmap->Height();
}

bool TVxImage::LoadFromFile()
{
    TBitmap bitmap;
    if (FileName.empty() || !ReadPictureFile(FileName, bitmap))
        return false;
    bitmap.SetHandleType(bmDIB);
    bitmap.SetPixelFormat(pf24bit);
    Owner->Picture()->Assign(std::move(bitmap));
    TakeLoadedSize();
    return true;
}

bool TVxImage::LoadFromStream(TStream* stream)
{
    if (!stream)
    {
        FormLanguage->ShowLanguageMessage(FormLanguage->FMemoryStream);
        return false;
    }
    stream->SetPosition(0);
    TBitmap bitmap;
    if (!LoadOrReport([&] { bitmap.LoadFromStream(*stream); }))
        return false;
    Owner->Picture()->Assign(std::move(bitmap));
    TakeLoadedSize();
    return true;
}

bool TVxImage::LoadGraphicFromBackup(TGraphic* graphic)
{
    Backup->SetPosition(0);
    graphic->LoadFromStream(*Backup);
    Backup->SetPosition(0);
    return true;
}

void TVxImage::SnapshotOwner()
{
    Backup->Clear();
    Owner->Picture()->Bitmap()->SaveToStream(*Backup);
}

void TVxImage::Restore()
{
    // Without a snapshot there is nothing to put back.
    if (Backup->Size() > 0)
    {
        Backup->SetPosition(0);
        Owner->Picture()->Bitmap()->LoadFromStream(*Backup);
    }
    Backup->Clear();
    Owner->Repaint();
}

void TVxImage::SetPen(TColor color)
{
    TCanvas* canvas = Owner->Canvas();
    canvas->Pen.Color = color;
    canvas->Pen.Width = TruncToInt((FactorX + FactorY + 1.0) * 0.5);
}

void TVxImage::DrawLine(int x1, int y1, int x2, int y2, TColor color)
{
    SetPen(color);
    TCanvas* canvas = Owner->Canvas();
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
}

void TVxImage::DrawContourLine(const TContourLine* line, TColor color)
{
    SetPen(color);
    TCanvas* canvas = Owner->Canvas();
    canvas->MoveTo(TruncToInt(line->X1 + line->OffsetX), TruncToInt(line->Y1 + line->OffsetY));
    canvas->LineTo(TruncToInt(line->X2 + line->OffsetX), TruncToInt(line->Y2 + line->OffsetY));
}

void TVxImage::MarkPixel(int x, int y, TColor color, bool single)
{
    TCanvas* canvas = Owner->Canvas();
    canvas->Pen.Color = color;
    // Setting a brush colour made the brush solid on the old platform.
    canvas->Brush.Color = color;
    canvas->Brush.Style = bsSolid;
    const int right = single ? x + 1 : TruncToInt(x + FactorX) + 1;
    const int bottom = single ? y + 1 : TruncToInt(y + FactorY) + 1;
    canvas->FillRect(TRect{x, y, right, bottom});
}

void TVxImage::DrawRectangle(int x1, int y1, int x2, int y2, TColor color)
{
    DrawLine(x1, y1, x1, y2, color);
    DrawLine(x1, y2, x2, y2, color);
    DrawLine(x2, y2, x2, y1, color);
    DrawLine(x2, y1, x1, y1, color);
}

void TVxImage::SaveToFile(const String& fileName)
{
    Owner->Picture()->Bitmap()->SaveToFile(fileName);
}

void TVxImage::FillBackground()
{
    SnapshotOwner();
    const TBmpLayout bmp = ReadBmpLayout(*Backup);
    auto* bytes = static_cast<uint8_t*>(Backup->Memory());
    const int64_t size = Backup->Size();
    const int pixelBytes = bmp.BytesPerPixel;
    // Rows are filled while they lie in the stream; the padding bytes stay as they are.
    for (int64_t r = 0; pixelBytes > 0 && r < bmp.Rows && bmp.PixelAt(0, r) < size; ++r)
    {
        for (int64_t x = 0; x < bmp.Width; ++x)
        {
            const int64_t o = bmp.PixelAt(x, r);
            if (o + pixelBytes > size)
                break;
            for (int k = 0; k < pixelBytes; ++k)
                bytes[o + k] = k < 8 ? BackgroundPattern[k] : 0;
        }
    }
    Restore();
}

int TVxImage::ScaleX(int v)
{
    return TruncToInt(v * FactorX);
}

int TVxImage::ScaleY(int v)
{
    return TruncToInt(v * FactorY);
}
