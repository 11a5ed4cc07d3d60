#pragma once
// TVxImage, the picture holder: binds one picture to one image control (the owner), loads a
// picture file of any supported format or a BMP stream into it as a bitmap, keeps the scale
// between picture and control, a snapshot stream (Backup) of the owner's bitmap as a BMP file
// image, and draws lines, marks and rectangles in picture coordinates on the owner's canvas.
// The drawing operations and loads are virtual; no subclass overrides them.

#include "platform/core/Classes.h"
#include "platform/core/String.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <exception>
#include <memory>

class TImage;
class TGraphic;
struct TContourLine;

// The fields of a BMP file image in a memory stream that the holder and the analysed picture
// read. A stream too short for a header gives all zero.
struct TBmpLayout
{
    int64_t PixelOffset = 0; // bfOffBits
    int64_t Width = 0;       // biWidth
    int64_t Rows = 0;        // |biHeight|
    int BytesPerPixel = 0;   // biBitCount / 8
    int64_t RowStride = 0;   // bytes of a row with its padding to 4 bytes

    // Start of stream pixel (x, r); callers check it against the stream size.
    int64_t PixelAt(int64_t x, int64_t r) const
    {
        return PixelOffset + r * RowStride + x * BytesPerPixel;
    }
};

TBmpLayout ReadBmpLayout(TMemoryStream& stream);

// The background of the program's pictures: blue 140, green 80, red 20, then zeros.
inline constexpr uint8_t BackgroundPattern[8] = {140, 80, 20, 0, 0, 0, 0, 0};
inline constexpr TColor BackgroundColor = 0x8C5014;

// Shows that the picture file is too large for the memory there is.
void ShowPictureTooLarge(const String& fileName);
// True for the errors of memory that ran out (EOutOfMemory, std::bad_alloc).
bool IsOutOfMemory(const std::exception& error);

class TVxImage
{
public:
    // Loads the file (LoadFailed tells whether that failed) and computes the scale factors.
    TVxImage(TImage* owner, int kind, const String& fileName);
    // The same from a BMP stream; FileName becomes "xxx".
    TVxImage(TImage* owner, int kind, TStream* stream);
    virtual ~TVxImage();
    TVxImage(const TVxImage&) = delete;
    TVxImage& operator=(const TVxImage&) = delete;

    // False for a missing file (reported unless the name is empty) and for a file that cannot
    // be decoded (reported); the owner is unchanged then. Any format ends as a 24-bit bitmap.
    virtual bool LoadFromFile();
    // False for a null stream or one that holds no BMP file image (both reported); the bitmap
    // keeps the stream's pixel format.
    virtual bool LoadFromStream(TStream* stream);
    // Puts the snapshot in Backup back into the owner, empties Backup and repaints.
    virtual void Restore();
    virtual void DrawLine(int x1, int y1, int x2, int y2, TColor color);
    virtual void DrawContourLine(const TContourLine* line, TColor color);
    // One picture pixel when single, else a block of about one control pixel.
    virtual void MarkPixel(int x, int y, TColor color, bool single);
    virtual void DrawRectangle(int x1, int y1, int x2, int y2, TColor color);
    // The owner's bitmap as a BMP file, whatever the name's extension.
    virtual void SaveToFile(const String& fileName);
    // Every pixel of the owner's bitmap becomes the background colour (bitmaps of 8 bits and
    // more; a 1-bit bitmap stays as it is).
    virtual void FillBackground();
    // Control length -> picture length, truncated toward zero.
    virtual int ScaleX(int v);
    virtual int ScaleY(int v);

    // graphic loads itself from Backup from position 0; Backup's position is 0 afterwards.
    bool LoadGraphicFromBackup(TGraphic* graphic);

    int Kind = 0;
    String FileName;
    double FactorX = 0.0; // picture width / control width; 0 after a failed load
    double FactorY = 0.0;
    int PictureWidth = 0;
    int PictureHeight = 0;
    std::unique_ptr<TMemoryStream> Backup = std::make_unique<TMemoryStream>();
    bool LoadFailed = false;
    TImage* Owner = nullptr;

protected:
    // Empties Backup and saves the owner's bitmap into it as a BMP file image.
    void SnapshotOwner();

private:
    void ComputeFactors();
    void TakeLoadedSize();
    void SetPen(TColor color);
};
