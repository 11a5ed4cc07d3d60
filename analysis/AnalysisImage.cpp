// The analysed picture: construction, and the exchange of pixel data with the picture.
// Reading: grey = (B + G + R) * 21846 >> 16 (765 gives 255), or one colour byte; optionally
// inverted. The BMP in Backup is bottom-up (stream row r is picture row height - 1 - r) with
// rows padded to 4 bytes; every pixel's offset is checked against the stream before a byte is
// read or written, and the first miss of a call is reported once (InternalError1).
// A 24- or 32-bit picture is read and shown through the owner's bitmap directly, which gives
// the same data and the same bitmap as going through its snapshot, without encoding and
// decoding it.
// Reading at construction paints the working picture back into each pixel as it goes, so the
// picture is read and shown in one pass.
// Cost: one pass over the picture per operation; reading and in-place painting walk blocks of
// 64 columns row by row, so both the column planes and the picture rows stay in the cache, and
// 24-bit pictures go sixteen by sixteen pixels at a time (PictureTiles.h).

#include "analysis/AnalysisImage.h"

#include "analysis/AnalysisHost.h"
#include "analysis/ParallelSteps.h"
#include "analysis/PictureTiles.h"
#include "imaging/QStatus.h"
#include "options/FormOptions.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/graphics/Graphics.h"
#include "platform/ui/ExtControls.h"
#include "support/Language.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

// The channels ChannelValue reads: grey, red, green, blue.
bool KnownChannel(int channel)
{
    return channel >= 0 && channel <= 3;
}

// The channel's value of a pixel whose first three bytes are blue, green, red; false for an
// unknown channel.
bool ChannelValue(int channel, const uint8_t* bgr, uint8_t& value)
{
    switch (channel)
    {
    case 0:
        value = static_cast<uint8_t>(((bgr[0] + bgr[1] + bgr[2]) * 21846u) >> 16);
        return true;
    case 1:
        value = bgr[2];
        return true;
    case 2:
        value = bgr[1];
        return true;
    case 3:
        value = bgr[0];
        return true;
    default:
        return false;
    }
}

bool InvertImage()
{
    return FormOptions->CheckBoxInvertImage->Checked();
}

// Reports the first pixel of a call that lies past the end of the stream.
class TStreamMissReport
{
public:
    TStreamMissReport(int64_t streamSize, int bytesPerPixel)
        : size_(streamSize), bytesPerPixel_(bytesPerPixel)
    {
    }
    void Miss()
    {
        if (!missed_)
            FormLanguage->ShowLanguageMessage(FormLanguage->InternalError1, IntToStr(size_),
                                              IntToStr(bytesPerPixel_));
        missed_ = true;
    }
    bool Missed() const { return missed_; }

private:
    int64_t size_;
    int bytesPerPixel_;
    bool missed_ = false;
};

// Bytes per pixel of a bitmap whose BMP snapshot decodes back to the very same bitmap with
// every pixel inside the stream, so painting into it directly gives the same result as
// painting into the snapshot and restoring it; 0 for any other bitmap.
int InPlacePixelBytes(const TBitmap& bitmap)
{
    if (bitmap.Width() < 1 || bitmap.Height() < 1)
        return 0;
    return bitmap.PixelFormat() == pf24bit ? 3 : bitmap.PixelFormat() == pf32bit ? 4 : 0;
}

// Column blocks keep a walk over column-major planes and row-major pictures on few memory
// pages at a time: within a block, rows outside and columns inside.
constexpr int64_t BlockColumns = 64;

template <class Visit>
void ForColumnBlocks(int64_t left, int64_t right, int64_t top, int64_t bottom, Visit&& visit)
{
    for (int64_t first = left; first < right; first += BlockColumns)
    {
        const int64_t last = std::min(first + BlockColumns, right);
        for (int64_t y = top; y < bottom; ++y)
            visit(first, last, y);
    }
}

// PaintInPlace over the columns left .. right - 1 and the rows top .. bottom - 1, all inside
// both the data and the bitmap, a pixel at a time.
template <int PixelBytes>
void PaintPixelsInPlace(TBitmap& bitmap, const TVxImageData& data, bool background, int64_t left,
                        int64_t right, int64_t top, int64_t bottom)
{
    // The block's columns, looked up once per block rather than per pixel.
    const uint8_t* masks[BlockColumns] = {};
    const uint8_t* values[BlockColumns] = {};
    int64_t block = -1;
    ForColumnBlocks(left, right, top, bottom,
                    [&](int64_t first, int64_t last, int64_t y)
                    {
                        const int count = static_cast<int>(last - first);
                        if (first != block)
                        {
                            block = first;
                            for (int i = 0; i < count; ++i)
                            {
                                const int dx = static_cast<int>(first + i - data.X0);
                                masks[i] = data.Mask[dx];
                                values[i] = data.Values[dx];
                            }
                        }
                        uint8_t* pixel = bitmap.ScanLine(static_cast<int>(y)) + first * PixelBytes;
                        const auto dy = static_cast<size_t>(y - data.Y0);
                        if (background)
                            for (int i = 0; i < count; ++i, pixel += PixelBytes)
                            {
                                const bool inside = masks[i][dy] == 1;
                                const uint8_t value = values[i][dy];
                                for (int k = 0; k < PixelBytes; ++k)
                                    pixel[k] = inside ? value : BackgroundPattern[k];
                            }
                        else
                            for (int i = 0; i < count; ++i, pixel += PixelBytes)
                                if (masks[i][dy] == 1)
                                    std::fill_n(pixel, PixelBytes, values[i][dy]);
                    });
}

// The rectangle [left, right) x [top, bottom) cut into whole tiles from its top-left corner,
// visited block of columns by block and row of tiles by row, so that each visit writes whole
// cache lines of picture rows; returns the right and bottom end of the tiles.
template <class Visit>
std::pair<int64_t, int64_t> ForPictureTiles(int64_t left, int64_t right, int64_t top,
                                            int64_t bottom, Visit&& visit)
{
    const int64_t tiledRight = left + (right - left) / PictureTileSize * PictureTileSize;
    const int64_t tiledBottom = top + (bottom - top) / PictureTileSize * PictureTileSize;
    for (int64_t first = left; first < tiledRight; first += BlockColumns)
    {
        const int64_t last = std::min(first + BlockColumns, tiledRight);
        for (int64_t y = top; y < tiledBottom; y += PictureTileSize)
            for (int64_t x = first; x < last; x += PictureTileSize)
                visit(x, y, static_cast<int>(x - first));
    }
    return {tiledRight, tiledBottom};
}

// The columns dx .. dx + BlockColumns - 1 of a plane (as far as it reaches).
template <class Byte>
void BlockOfColumns(const TBytePlane& plane, int width, int dx, Byte** columns)
{
    const int count = std::min<int>(static_cast<int>(BlockColumns), width - dx);
    for (int i = 0; i < count; ++i)
        columns[i] = plane[dx + i];
}

// PaintPixelsInPlace, with the whole tiles of 24-bit pictures painted sixteen pixels at a time.
template <int PixelBytes>
void PaintColumnsInPlace(TBitmap& bitmap, const TVxImageData& data, bool background, int64_t left,
                         int64_t right, int64_t top, int64_t bottom)
{
    if (PixelBytes != 3 || !PictureTilesAvailable())
        return PaintPixelsInPlace<PixelBytes>(bitmap, data, background, left, right, top, bottom);
    const uint8_t* masks[BlockColumns] = {};
    const uint8_t* values[BlockColumns] = {};
    const ptrdiff_t stride = bitmap.BytesPerLine();
    const auto [tiledRight, tiledBottom] = ForPictureTiles(
        left, right, top, bottom,
        [&](int64_t x, int64_t y, int i)
        {
            if (i == 0 && y == top)
            {
                const int dx = static_cast<int>(x - data.X0);
                BlockOfColumns(data.Mask, data.Width, dx, masks);
                BlockOfColumns(data.Values, data.Width, dx, values);
            }
            PaintPictureTile(bitmap.ScanLine(static_cast<int>(y)) + x * 3, stride, values + i,
                             masks + i, static_cast<size_t>(y - data.Y0), background);
        });
    PaintPixelsInPlace<3>(bitmap, data, background, tiledRight, right, top, bottom);
    PaintPixelsInPlace<3>(bitmap, data, background, left, tiledRight, tiledBottom, bottom);
}

// The data's mask pixels in their grey, and the others in the background pattern when asked,
// written straight into the bitmap (pixel (X0 + x, Y0 + y)) within [0, width) x [0, height);
// the rest of the bitmap stays.
template <int PixelBytes>
void PaintInPlace(TBitmap& bitmap, const TVxImageData& data, bool background, int64_t width,
                  int64_t height)
{
    const int64_t left = std::max<int64_t>(data.X0, 0);
    const int64_t right = std::min<int64_t>(int64_t(data.X0) + data.Width, width);
    const int64_t top = std::max<int64_t>(data.Y0, 0);
    const int64_t bottom = std::min<int64_t>(int64_t(data.Y0) + data.Height, height);
    if (right <= left || bottom <= top)
        return;
    // Bands of columns touch disjoint bytes of every row.
    ForEachColumnBand(static_cast<int>(right - left), static_cast<int>(bottom - top),
                      [&](int, int first, int end)
                      {
                          PaintColumnsInPlace<PixelBytes>(bitmap, data, background, left + first,
                                                          left + end, top, bottom);
                      });
}

// The background pattern over [0, width) x [0, height) of the bitmap.
template <int PixelBytes> void PaintBackground(TBitmap& bitmap, int64_t width, int64_t height)
{
    std::vector<uint8_t> row(static_cast<size_t>(std::max<int64_t>(width, 0)) * PixelBytes);
    for (size_t i = 0; i < row.size(); i += PixelBytes)
        std::copy_n(BackgroundPattern, PixelBytes, row.data() + i);
    for (int64_t y = 0; y < height; ++y)
        std::copy(row.begin(), row.end(), bitmap.ScanLine(static_cast<int>(y)));
}

// What painting the objects merged into zeroed data of width x height at offset (0, 0) gives:
// the background over that rectangle, then every object's mask pixels in their grey, later
// objects over earlier ones, as merging them in list order leaves them.
template <int PixelBytes>
void PaintObjectsInPlace(TBitmap& bitmap, const TAnalysisDataList& list, bool background,
                         int64_t width, int64_t height)
{
    width = std::min<int64_t>(width, bitmap.Width());
    height = std::min<int64_t>(height, bitmap.Height());
    if (background)
        PaintBackground<PixelBytes>(bitmap, width, height);
    for (const auto& object : list)
        PaintInPlace<PixelBytes>(bitmap, *object, false, width, height);
}

// ReadAndShowInPlace over the columns first .. end - 1 and the rows top .. bottom - 1, a pixel
// at a time: the channel's value (inverted: 255 - v, which is v ^ 255 for a byte), painted
// back into every byte of the pixel.
template <int PixelBytes>
void ReadPixelsInPlace(TBitmap& bitmap, int channel, uint8_t flip, TAnalysisData& data,
                       int64_t first, int64_t end, int64_t top, int64_t bottom)
{
    uint8_t* values[BlockColumns] = {};
    for (int64_t block = first; block < end; block += BlockColumns)
    {
        const int count = static_cast<int>(std::min(BlockColumns, end - block));
        BlockOfColumns(data.Values, data.Width, static_cast<int>(block), values);
        for (int64_t y = top; y < bottom; ++y)
        {
            uint8_t* pixel = bitmap.ScanLine(static_cast<int>(y)) + block * PixelBytes;
            for (int i = 0; i < count; ++i, pixel += PixelBytes)
            {
                uint8_t value = 0;
                ChannelValue(channel, pixel, value);
                value ^= flip;
                values[i][y] = value;
                std::fill_n(pixel, PixelBytes, value);
            }
        }
    }
}

// What LoadDataFromBitmap reads from the snapshot of a bitmap InPlacePixelBytes accepts, read
// from the bitmap's columns first .. end - 1 itself: mask 1 for every pixel and the channel's
// value, which is painted back as ShowData paints that data (a known channel only).
template <int PixelBytes>
void ReadColumnsInPlace(TBitmap& bitmap, int channel, bool invert, TAnalysisData& data,
                        int64_t first, int64_t end)
{
    const auto height = static_cast<size_t>(data.Height);
    for (int64_t x = first; x < end; ++x)
        std::memset(data.Mask[static_cast<int>(x)], 1, height);
    if (!KnownChannel(channel))
        return;
    const uint8_t flip = invert ? 255 : 0;
    if (PixelBytes != 3 || !PictureTilesAvailable())
        return ReadPixelsInPlace<PixelBytes>(bitmap, channel, flip, data, first, end, 0,
                                             data.Height);
    uint8_t* values[BlockColumns] = {};
    const ptrdiff_t stride = bitmap.BytesPerLine();
    const auto [tiledRight, tiledBottom] = ForPictureTiles(
        first, end, 0, data.Height,
        [&](int64_t x, int64_t y, int i)
        {
            if (i == 0 && y == 0)
                BlockOfColumns(data.Values, data.Width, static_cast<int>(x), values);
            ReadPictureTile(bitmap.ScanLine(static_cast<int>(y)) + x * 3, stride, channel, flip,
                            values + i, static_cast<size_t>(y));
        });
    ReadPixelsInPlace<3>(bitmap, channel, flip, data, tiledRight, end, 0, data.Height);
    ReadPixelsInPlace<3>(bitmap, channel, flip, data, first, tiledRight, tiledBottom, data.Height);
}

// Reads the bitmap into data in bands of columns; true when the bitmap then shows the data as
// ShowData(data, true) paints it, false when the channel is unknown and nothing was painted.
bool ReadAndShowInPlace(TBitmap& bitmap, int pixelBytes, int channel, TAnalysisData& data)
{
    const bool invert = InvertImage();
    ForEachColumnBand(data.Width, data.Height,
                      [&](int, int first, int end)
                      {
                          if (pixelBytes == 3)
                              ReadColumnsInPlace<3>(bitmap, channel, invert, data, first, end);
                          else
                              ReadColumnsInPlace<4>(bitmap, channel, invert, data, first, end);
                      });
    return KnownChannel(channel);
}

} // namespace

TAnalysisImage::TAnalysisImage(TImage* owner, int kind, const String& fileName)
    : TVxImage(owner, kind, fileName), ColorChannel(FormOptions->ColorChannel())
{
    try
    {
        ReadWorkData();
    }
    catch (const std::exception& error)
    {
        if (!IsOutOfMemory(error))
            throw;
        // A picture too large for the memory is reported as such and counts as not loaded.
        RegionData.reset();
        WorkData.reset();
        ShowPictureTooLarge(FileName);
        LoadFailed = true;
        WorkData = std::make_unique<TAnalysisData>(0, 0);
        RegionData = std::make_unique<TAnalysisData>(WorkData.get());
    }
}

void TAnalysisImage::ReadWorkData()
{
    WorkData = std::make_unique<TAnalysisData>(PictureWidth, PictureHeight);
    if (!LoadFailed)
    {
        TBitmap* bitmap = Owner->Picture()->Bitmap();
        const int pixelBytes = InPlacePixelBytes(*bitmap);
        const bool inPlace = pixelBytes > 0 && bitmap->Width() == WorkData->Width &&
                             bitmap->Height() == WorkData->Height;
        bool shown = false;
        if (inPlace)
            shown = ReadAndShowInPlace(*bitmap, pixelBytes, ColorChannel, *WorkData);
        else
            SnapshotOwner();
        if (!inPlace && !LoadDataFromBitmap(WorkData.get()))
        {
            // Half-read data must not pass for a picture without objects.
            WorkData->Clear();
            LoadFailed = true;
        }
        // Painted while read, the picture needs only what ShowData does after painting.
        if (shown)
            PaintedInPlace(*bitmap);
        else
            ShowData(WorkData.get(), true);
        Backup->Clear();
    }
    RegionData = std::make_unique<TAnalysisData>(WorkData.get());
}

bool AnalyseWithinMemory(TAnalysisImage& image)
{
    try
    {
        image.Analyse();
        return true;
    }
    catch (const std::exception& error)
    {
        if (!IsOutOfMemory(error))
            throw;
        AnalysisAbortFlag = 1;
        ShowPictureTooLarge(image.FileName);
        return false;
    }
}

TAnalysisImage::~TAnalysisImage() = default;

bool TAnalysisImage::LoadDataFromBitmap(TAnalysisData* data)
{
    const TBmpLayout bmp = ReadBmpLayout(*Backup);
    const int64_t size = Backup->Size();
    if (bmp.BytesPerPixel < 3)
    {
        FormLanguage->ShowLanguageMessage(FormLanguage->TrueColor);
        return false;
    }
    if (data->Width != bmp.Width || data->Height != bmp.Rows)
    {
        ShowMessage(L"Internal error: TAnalysisImage::LoadDataFromBitmap: the data is " +
                    IntToStr(data->Width) + L" x " + IntToStr(data->Height) + L", the picture " +
                    IntToStr(bmp.Width) + L" x " + IntToStr(bmp.Rows) + L".");
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(Backup->Memory());
    const bool invert = InvertImage();
    TStreamMissReport report(size, bmp.BytesPerPixel);
    ForColumnBlocks(0, data->Width, 0, data->Height,
                    [&](int64_t first, int64_t last, int64_t r)
                    {
                        const int y = static_cast<int>(data->Height - 1 - r);
                        for (int64_t x = first; x < last; ++x)
                        {
                            const int64_t o = bmp.PixelAt(x, r);
                            if (o + 3 > size)
                            {
                                report.Miss();
                                continue;
                            }
                            uint8_t value = 0;
                            if (ChannelValue(ColorChannel, bytes + o, value))
                                data->Values[static_cast<int>(x)][y] =
                                    invert ? static_cast<uint8_t>(255 - value) : value;
                            data->Mask[static_cast<int>(x)][y] = 1;
                        }
                    });
    return !report.Missed();
}

void TAnalysisImage::PaintedInPlace(TBitmap& bitmap)
{
    // What the snapshot's round trip leaves behind: a DIB, told it changed, no snapshot.
    bitmap.SetHandleType(bmDIB);
    bitmap.Modified();
    Backup->Clear();
    Owner->Repaint();
}

void TAnalysisImage::ShowData(const TAnalysisData* data, bool background)
{
    TBitmap* bitmap = Owner->Picture()->Bitmap();
    if (const int pixelBytes = InPlacePixelBytes(*bitmap))
    {
        if (pixelBytes == 3)
            PaintInPlace<3>(*bitmap, *data, background, bitmap->Width(), bitmap->Height());
        else
            PaintInPlace<4>(*bitmap, *data, background, bitmap->Width(), bitmap->Height());
        PaintedInPlace(*bitmap);
        return;
    }
    SnapshotOwner();
    const TBmpLayout bmp = ReadBmpLayout(*Backup);
    const int64_t size = Backup->Size();
    auto* bytes = static_cast<uint8_t*>(Backup->Memory());
    const int pixelBytes = bmp.BytesPerPixel;
    TStreamMissReport report(size, pixelBytes);
    // Only the data's rectangle changes: walk the part of it that lies in the picture.
    const int64_t left = std::max<int64_t>(data->X0, 0);
    const int64_t right = std::min<int64_t>(int64_t(data->X0) + data->Width, bmp.Width);
    const int64_t top = std::max<int64_t>(data->Y0, 0);
    const int64_t bottom = std::min<int64_t>(int64_t(data->Y0) + data->Height, bmp.Rows);
    for (int64_t x = left; x < right; ++x)
    {
        const uint8_t* values = data->Values[static_cast<int>(x - data->X0)];
        const uint8_t* mask = data->Mask[static_cast<int>(x - data->X0)];
        for (int64_t y = top; y < bottom; ++y)
        {
            const int64_t o = bmp.PixelAt(x, bmp.Rows - 1 - y);
            if (o + pixelBytes > size)
            {
                report.Miss();
                continue;
            }
            const int dy = static_cast<int>(y - data->Y0);
            if (mask[dy] == 1)
                std::fill_n(bytes + o, pixelBytes, values[dy]);
            else if (background)
                for (int k = 0; k < pixelBytes; ++k)
                    bytes[o + k] = k < 8 ? BackgroundPattern[k] : 0;
        }
    }
    Restore();
}

void TAnalysisImage::ShowObjects(const TAnalysisDataList* list, bool background)
{
    TBitmap* bitmap = Owner->Picture()->Bitmap();
    if (const int pixelBytes = InPlacePixelBytes(*bitmap))
    {
        // No picture-sized merge: the objects are painted where they lie.
        if (pixelBytes == 3)
            PaintObjectsInPlace<3>(*bitmap, *list, background, PictureWidth, PictureHeight);
        else
            PaintObjectsInPlace<4>(*bitmap, *list, background, PictureWidth, PictureHeight);
        PaintedInPlace(*bitmap);
        return;
    }
    TAnalysisData merged(PictureWidth, PictureHeight);
    for (const auto& object : *list)
        merged.Merge(object.get());
    ShowData(&merged, background);
}

void TAnalysisImage::BitmapToData(TBitmap* bitmap, TAnalysisData* data)
{
    if (!bitmap)
        return;
    const TPixelFormat format = bitmap->PixelFormat();
    const int pixelBytes = format == pf24bit ? 3 : format == pf32bit ? 4 : 1;
    // Here an unknown channel reads the red byte.
    const int channel = ColorChannel >= 0 && ColorChannel <= 3 ? ColorChannel : 1;
    const bool invert = InvertImage();
    const TBitmapHandleType handleType = bitmap->HandleType();
    bitmap->SetHandleType(bmDIB);
    const int width = std::min(bitmap->Width(), data->Width);
    const int height = std::min(bitmap->Height(), data->Height);
    const int64_t lineBytes = bitmap->BytesPerLine();
    const int step = QStatus ? QStatus->ReportStep : 0;
    for (int x = 0; x < width; ++x)
    {
        if (step > 0 && x % step == 0 && QStatus->ReportProgress(3, x))
            break;
        const int64_t first = int64_t(x) * pixelBytes;
        for (int y = 0; y < height; ++y)
        {
            // Formats of less than 3 bytes per pixel may lack the bytes at the row's end.
            const uint8_t* line = bitmap->ScanLine(y);
            uint8_t bgr[3] = {0, 0, 0};
            std::copy_n(line + first, std::clamp<int64_t>(lineBytes - first, 0, 3), bgr);
            uint8_t value = 0;
            ChannelValue(channel, bgr, value);
            data->Values[x][y] = invert ? static_cast<uint8_t>(255 - value) : value;
            data->Mask[x][y] = 1;
        }
    }
    bitmap->SetHandleType(handleType);
}

void TAnalysisImage::DataToBitmap(TBitmap* bitmap, const TAnalysisData* data, bool background)
{
    if (!bitmap || bitmap->PixelFormat() != pf24bit)
        return;
    if (background)
        DrawBackground(bitmap);
    for (int x = 0; x < data->Width; ++x)
    {
        const int64_t px = int64_t(data->X0) + x;
        if (px < 0 || px >= bitmap->Width())
            continue;
        for (int y = 0; y < data->Height; ++y)
        {
            const int64_t py = int64_t(data->Y0) + y;
            if (data->Mask[x][y] != 1 || py < 0 || py >= bitmap->Height())
                continue;
            std::fill_n(bitmap->ScanLine(static_cast<int>(py)) + px * 3, 3, data->Values[x][y]);
        }
    }
    bitmap->Modified();
}

void TAnalysisImage::DrawBackground(TBitmap* bitmap)
{
    try
    {
        TCanvas* canvas = bitmap->Canvas();
        canvas->Brush.Color = BackgroundColor;
        canvas->Brush.Style = bsSolid;
        canvas->FillRect(TRect{0, 0, bitmap->Width(), bitmap->Height()});
        canvas->Brush.Style = bsClear;
    }
    catch (const std::exception&)
    {
        throw Exception(L"TAnalysisImage::DrawBackground");
    }
}
