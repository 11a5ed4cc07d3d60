// The picture classes on top of the codecs, and loading any picture by its content.

#include "platform/graphics/PictureFormats.h"

#include "platform/core/Classes.h"
#include "platform/graphics/Codecs.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
// Turns the bytes of a picture file into TBitmap pixels and back, choosing the codec by the
// leading bytes of the content. The stream and file loaders end in LoadPictureBytes, which
// decodes, flattens onto white and hands over the bitmap. The JPEG class holds the file's bytes
// beside a bitmap decoded on demand, with decoded_ telling whether that bitmap is current. The PNG
// class keeps transparency together with a flag for it, while the class for mixed formats flattens
// its pixels and remembers which format to write.
bool StartsWith(std::span<const uint8_t> bytes, std::initializer_list<uint8_t> magic)
{
    // The length is compared first, so input shorter than the signature is a mismatch and
    // std::equal never reads past its end.
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

// Decodes any supported file image; pf32bit with alpha only for a PNG with transparency.
TWICImageFormat DecodeAny(std::span<const uint8_t> bytes, TBitmap& bitmap)
{
    const TWICImageFormat format = DetectPictureFormat(bytes);
    bool alpha = false;
    switch (format)
    {
    case wifBmp:
        DecodeBmp(bytes, bitmap);
        break;
    case wifPng:
        DecodePng(bytes, bitmap, alpha);
        break;
    case wifJpeg:
        DecodeJpeg(bytes, bitmap, false);
        break;
    case wifTiff:
        DecodeTiff(bytes, bitmap);
        break;
    case wifGif:
        DecodeGif(bytes, bitmap);
        break;
    default:
        throw EInvalidGraphic(
            L"Unknown picture format: the content is not BMP, PNG, JPEG, TIFF or GIF");
    }
    // Only the PNG case can set alpha, so a 32-bit result without it drops its fourth byte before
    // a caller could take that byte for transparency.
    if (!alpha && bitmap.PixelFormat() == pf32bit)
        bitmap.SetPixelFormat(pf24bit);
    return format;
}
} // namespace

// Empty or very short input matches no signature and gives wifOther, which DecodeAny turns into an
// exception.
TWICImageFormat DetectPictureFormat(std::span<const uint8_t> bytes)
{
    if (StartsWith(bytes, {'B', 'M'}))
        return wifBmp;
    if (StartsWith(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}))
        return wifPng;
    if (StartsWith(bytes, {0xFF, 0xD8, 0xFF}))
        return wifJpeg;
    if (StartsWith(bytes, {'G', 'I', 'F', '8'}))
        return wifGif;
    // Both byte orders are accepted, II for little-endian and MM for big-endian, each with version
    // 42 (classic TIFF) or 43 (BigTIFF).
    if (StartsWith(bytes, {'I', 'I', 42, 0}) || StartsWith(bytes, {'M', 'M', 0, 42}) ||
        StartsWith(bytes, {'I', 'I', 43, 0}) || StartsWith(bytes, {'M', 'M', 0, 43}))
        return wifTiff;
    return wifOther;
}

void LoadPictureBytes(std::span<const uint8_t> bytes, TBitmap& bitmap)
{
    // Decoding goes into a local bitmap, so a file that fails to decode leaves the caller's bitmap
    // as it was.
    TBitmap decoded;
    DecodeAny(bytes, decoded);
    FlattenOntoWhite(decoded);
    bitmap.Assign(std::move(decoded));
}

void LoadPictureStream(TStream& stream, TBitmap& bitmap)
{
    std::vector<uint8_t> holder;
    LoadPictureBytes(ReadRemainingBytes(stream, holder), bitmap);
}

void LoadPictureFile(const String& fileName, TBitmap& bitmap)
{
    TMemoryStream stream;
    stream.LoadFromFile(fileName);
    LoadPictureStream(stream, bitmap);
}

// ---- TJPEGImage ------------------------------------------------------------------------------

int TJPEGImage::Width() const
{
    // Before decoding, the size recorded from the header answers, so asking for it costs no
    // decode.
    return decoded_ ? bitmap_.Width() : width_;
}

int TJPEGImage::Height() const
{
    return decoded_ ? bitmap_.Height() : height_;
}

void TJPEGImage::SetCompressionQuality(int quality)
{
    // Out-of-range values are pulled in, so 0 becomes 1 and 150 becomes 100. The quality matters
    // only when SaveToBytes has no file bytes to return.
    quality_ = std::clamp(quality, 1, 100);
}

void TJPEGImage::SetGrayscale(bool grayscale)
{
    if (grayscale == grayscale_)
        return;
    DIBNeeded();
    grayscale_ = grayscale;
    // Without file bytes the bitmap is the only copy of the picture, so it stays valid and the new
    // mode first shows when SaveToBytes compresses it.
    if (!data_.empty())
        decoded_ = false; // decode again in the new mode
    Changed();
}

// Fills the bitmap from const methods too, so const calls on one object from several threads need
// outside locking.
void TJPEGImage::DIBNeeded() const
{
    if (decoded_)
        return;
    if (data_.empty())
        bitmap_.SetSize(0, 0);
    else
        DecodeJpeg(data_, bitmap_, grayscale_);
    // Set last: if DecodeJpeg throws, the flag stays false and the next call tries again.
    decoded_ = true;
}

void TJPEGImage::Assign(const TGraphic& source)
{
    if (&source == this)
        return;
    if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(&source))
    {
        data_ = jpeg->data_;
        width_ = jpeg->width_;
        height_ = jpeg->height_;
        quality_ = jpeg->quality_;
        grayscale_ = jpeg->grayscale_;
        decoded_ = false;
    }
    else
    {
        source.AssignTo(bitmap_);
        // Dropping the old file bytes makes SaveToBytes compress the new pixels. width_ and
        // height_ may stay outdated, because Width and Height read the bitmap while decoded_ is
        // true.
        data_.clear();
        decoded_ = true;
    }
    Changed();
}

void TJPEGImage::AssignTo(TBitmap& target) const
{
    DIBNeeded();
    target.Assign(bitmap_);
}

std::unique_ptr<TGraphic> TJPEGImage::Clone() const
{
    auto copy = std::make_unique<TJPEGImage>();
    copy->Assign(*this);
    return copy;
}

void TJPEGImage::LoadFromBytes(std::span<const uint8_t> bytes)
{
    int width = 0, height = 0;
    // The size already allows for EXIF orientation: a stored 4000 x 3000 picture with orientation
    // 6 gives 3000 x 4000, the same as the turned bitmap. No member changes until this call and
    // the decode have both succeeded.
    ReadJpegSize(bytes, width, height);
    TBitmap decoded;
    DecodeJpeg(bytes, decoded, grayscale_); // a broken file fails here, not at first use
    data_.assign(bytes.begin(), bytes.end());
    bitmap_.Assign(std::move(decoded));
    width_ = width;
    height_ = height;
    decoded_ = true;
    Changed();
}

std::vector<uint8_t> TJPEGImage::SaveToBytes() const
{
    // A picture that was loaded and not changed keeps its file image; an assigned one is
    // compressed with the current quality.
    if (!data_.empty())
        return data_;
    DIBNeeded();
    return EncodeJpeg(bitmap_, quality_, grayscale_);
}

// ---- TPngImage -------------------------------------------------------------------------------

void TPngImage::SetCompressionLevel(int level)
{
    level_ = std::clamp(level, 0, 9);
}

void TPngImage::RemoveTransparency()
{
    if (!hasAlpha_)
        return;
    FlattenOntoWhite(bitmap_);
    hasAlpha_ = false;
    Changed();
}

void TPngImage::Assign(const TGraphic& source)
{
    if (&source == this)
        return;
    if (const auto* png = dynamic_cast<const TPngImage*>(&source))
    {
        bitmap_.Assign(png->bitmap_);
        hasAlpha_ = png->hasAlpha_;
        level_ = png->level_;
    }
    else
    {
        // The platform's pf32bit fourth byte is no alpha unless a PNG said so.
        source.AssignTo(bitmap_);
        // Applies to 8-bit sources as well, so whatever is not a TPngImage ends up as 24-bit here.
        if (bitmap_.PixelFormat() != pf24bit)
            bitmap_.SetPixelFormat(pf24bit);
        hasAlpha_ = false;
    }
    Changed();
}

void TPngImage::AssignTo(TBitmap& target) const
{
    target.Assign(bitmap_);
}

std::unique_ptr<TGraphic> TPngImage::Clone() const
{
    auto copy = std::make_unique<TPngImage>();
    copy->Assign(*this);
    return copy;
}

void TPngImage::LoadFromBytes(std::span<const uint8_t> bytes)
{
    bool alpha = false;
    DecodePng(bytes, bitmap_, alpha);
    hasAlpha_ = alpha;
    Changed();
}

std::vector<uint8_t> TPngImage::SaveToBytes() const
{
    return EncodePng(bitmap_, level_, hasAlpha_);
}

// ---- TWICImage -------------------------------------------------------------------------------

void TWICImage::Assign(const TGraphic& source)
{
    if (&source == this)
        return;
    // Other kinds of source leave format_ alone, so the new pixels will be saved in the format
    // this object already had.
    if (const auto* wic = dynamic_cast<const TWICImage*>(&source))
        format_ = wic->format_;
    source.AssignTo(bitmap_);
    FlattenOntoWhite(bitmap_);
    Changed();
}

void TWICImage::AssignTo(TBitmap& target) const
{
    target.Assign(bitmap_);
}

std::unique_ptr<TGraphic> TWICImage::Clone() const
{
    auto copy = std::make_unique<TWICImage>();
    copy->Assign(*this);
    return copy;
}

void TWICImage::LoadFromBytes(std::span<const uint8_t> bytes)
{
    TBitmap decoded;
    const TWICImageFormat format = DecodeAny(bytes, decoded);
    FlattenOntoWhite(decoded);
    bitmap_.Assign(std::move(decoded));
    // Updated only after decoding has succeeded, so a failed load keeps the earlier picture and
    // its format together.
    format_ = format;
    Changed();
}

std::vector<uint8_t> TWICImage::SaveToBytes() const
{
    // The pixels are encoded afresh on each save, since this class keeps no file bytes.
    switch (format_)
    {
    case wifBmp:
        return EncodeBmp(bitmap_);
    case wifPng:
        // No alpha is written because both Assign and LoadFromBytes flatten the bitmap.
        return EncodePng(bitmap_, 6, false);
    case wifJpeg:
        return EncodeJpeg(bitmap_, 90, false);
    case wifGif:
        return EncodeGif(bitmap_);
    // Takes wifTiff and also any format value without a case above.
    default:
        return EncodeTiff(bitmap_);
    }
}
