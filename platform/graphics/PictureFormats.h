#pragma once
// Picture file formats behind TGraphic, and loading any supported picture by its content.
// Every decoder checks the picture's size before it allocates (more than 2^30 pixels are
// refused) and reports malformed or truncated data as EInvalidGraphic.

#include "platform/graphics/Graphics.h"

// A JPEG picture. It keeps the file image it was loaded from and decodes on demand; a picture
// assigned from a bitmap is compressed when it is saved, with CompressionQuality and Grayscale.
class TJPEGImage : public TGraphic
{
    VX_CLASS(TJPEGImage, TGraphic)
public:
    int Width() const override;
    int Height() const override;
    bool Empty() const override { return Width() == 0 || Height() == 0; }

    // 1 .. 100; values outside are clamped when the picture is compressed.
    int CompressionQuality() const { return quality_; }
    void SetCompressionQuality(int quality);
    // Decodes to an 8-bit grey bitmap and compresses as grey.
    bool Grayscale() const { return grayscale_; }
    void SetGrayscale(bool grayscale);
    // Decodes the file image into the bitmap that Assign and Draw use.
    void DIBNeeded() const;

    void Assign(const TGraphic& source) override;
    void AssignTo(TBitmap& target) const override;
    std::unique_ptr<TGraphic> Clone() const override;
    void LoadFromBytes(std::span<const uint8_t> bytes) override;
    std::vector<uint8_t> SaveToBytes() const override;

private:
    std::vector<uint8_t> data_; // the file image; empty until loaded or compressed
    mutable TBitmap bitmap_;    // decoded pixels, valid when decoded_
    mutable bool decoded_ = false;
    int width_ = 0;
    int height_ = 0;
    int quality_ = 90;
    bool grayscale_ = false;
};

// A PNG picture: 24-bit colour, or 32-bit B,G,R,A when the file has transparency.
class TPngImage : public TGraphic
{
    VX_CLASS(TPngImage, TGraphic)
public:
    int Width() const override { return bitmap_.Width(); }
    int Height() const override { return bitmap_.Height(); }
    bool Empty() const override { return bitmap_.Empty(); }

    // zlib level 0 .. 9, clamped.
    int CompressionLevel() const { return level_; }
    void SetCompressionLevel(int level);
    bool HasAlpha() const { return hasAlpha_; }
    // Flattens the picture onto white and drops the alpha channel.
    void RemoveTransparency();

    void Assign(const TGraphic& source) override;
    // A picture with alpha gives a pf32bit bitmap whose fourth byte is the alpha value.
    void AssignTo(TBitmap& target) const override;
    std::unique_ptr<TGraphic> Clone() const override;
    void LoadFromBytes(std::span<const uint8_t> bytes) override;
    std::vector<uint8_t> SaveToBytes() const override;

private:
    TBitmap bitmap_;
    int level_ = 6;
    bool hasAlpha_ = false;
};

enum TWICImageFormat
{
    wifBmp,
    wifPng,
    wifJpeg,
    wifGif,
    wifTiff,
    wifOther
};

// The general reader: loads TIFF, GIF, PNG, JPEG and BMP by content (GIF: the first frame),
// transparency flattened onto white. Saves in ImageFormat (TIFF unless set otherwise).
class TWICImage : public TGraphic
{
    VX_CLASS(TWICImage, TGraphic)
public:
    int Width() const override { return bitmap_.Width(); }
    int Height() const override { return bitmap_.Height(); }
    bool Empty() const override { return bitmap_.Empty(); }

    // After a load: the format that was read.
    TWICImageFormat ImageFormat() const { return format_; }
    void SetImageFormat(TWICImageFormat format) { format_ = format; }

    void Assign(const TGraphic& source) override;
    void AssignTo(TBitmap& target) const override;
    std::unique_ptr<TGraphic> Clone() const override;
    void LoadFromBytes(std::span<const uint8_t> bytes) override;
    std::vector<uint8_t> SaveToBytes() const override;

private:
    TBitmap bitmap_;
    TWICImageFormat format_ = wifTiff;
};

// The format of a file image by its first bytes; wifOther when none matches.
TWICImageFormat DetectPictureFormat(std::span<const uint8_t> bytes);

// Load any supported picture by content into a pf24bit bitmap, alpha flattened onto white.
// Unknown content raises EInvalidGraphic; a missing file raises EFOpenError.
void LoadPictureFile(const String& fileName, TBitmap& bitmap);
void LoadPictureStream(TStream& stream, TBitmap& bitmap);
void LoadPictureBytes(std::span<const uint8_t> bytes, TBitmap& bitmap);
