// GIF through giflib on file images in memory: the first frame, placed on its logical screen;
// pixels outside the frame and the transparent index are white. Writing: the colours reduced to
// 256 by giflib's quantiser.

#include "platform/graphics/Codecs.h"

#include <algorithm>
#include <cstring>
#include <gif_lib.h>
#include <string>
#include <vector>

namespace
{
// The read cursor over the caller's bytes, which it doesn't own. DecodeGif hands it to giflib as
// UserData; GifRead moves position on as giflib consumes input, and ReadFrame looks ahead from the
// same position to size the frame's data.
struct GifInput
{
    std::span<const uint8_t> bytes;
    size_t position = 0;
};

// A short count tells giflib that the input has ended. position never passes the end, so the
// subtraction can't wrap, and a negative size counts as 0.
int GifRead(GifFileType* gif, GifByteType* buffer, int size)
{
    auto* in = static_cast<GifInput*>(gif->UserData);
    const size_t n = std::min<size_t>(size_t(std::max(size, 0)), in->bytes.size() - in->position);
    if (n == 0)
        return 0;
    std::memcpy(buffer, in->bytes.data() + in->position, n);
    in->position += n;
    return int(n);
}

// Appends to the vector behind UserData and reports the full size, since giflib takes any other
// count as a write error.
int GifWrite(GifFileType* gif, const GifByteType* buffer, int size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), buffer, buffer + size);
    return size;
}

// Closes the giflib file on every way out, exceptions included. writing must match the function
// that opened it, because giflib closes readers and writers differently; errors from this close
// are dropped.
struct GifHandle
{
    GifFileType* gif = nullptr;
    bool writing = false;
    ~GifHandle()
    {
        int error = 0;
        if (gif && writing)
            EGifCloseFile(gif, &error);
        else if (gif)
            DGifCloseFile(gif, &error);
    }
};

[[noreturn]] void FailGif(int error)
{
    // giflib gives null for a code it doesn't know, hence the fallback text.
    const char* text = GifErrorString(error);
    ThrowInvalidGraphic("GIF", text ? text : "the file cannot be read");
}

// The transparent index of a graphics control extension, or -1.
int TransparentIndex(const GifByteType* extension)
{
    // Byte 0 is the block's length, bit 0 of byte 1 the transparency flag and byte 4 the index:
    // {4, 1, 0, 0, 7} gives 7, {4, 0, 0, 0, 7} gives -1. Pixel indices are 0 to 255, so -1 matches
    // none.
    if (extension && extension[0] >= 4 && (extension[1] & 1))
        return extension[4];
    return -1;
}

// LZW codes are at least 3 bits long and none stands for more than 4096 pixels.
constexpr uint64_t LzwPixelsPerByte = 4096 * 8 / 3 + 1;

// The bytes of the frame's own LZW data: its sub-blocks from the input's position (just after
// the code size) to the block terminator or the end of the file. Other frames and extensions
// that follow are not the first frame's data.
uint64_t FrameDataBytes(const GifInput& input)
{
    uint64_t total = 0;
    for (size_t at = input.position; at < input.bytes.size() && input.bytes[at] != 0;)
    {
        const size_t length = input.bytes[at];
        // A sub-block cut off by the end of the file counts only the bytes present: a length of
        // 200 with 50 bytes left adds 50, and the next step ends the loop.
        total += std::min(length, input.bytes.size() - at - 1);
        at += length + 1;
    }
    return total;
}

void ReadFrame(GifFileType* gif, int transparent, TBitmap& bitmap)
{
    if (DGifGetImageDesc(gif) == GIF_ERROR)
        FailGif(gif->Error);
    const GifImageDesc& d = gif->Image;
    // The frame's own colour table takes precedence over the screen's.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map)
        ThrowInvalidGraphic("GIF", "the file has no colour table");
    // Must run after the image descriptor is read and before the first DGifGetLine, which moves
    // the input's position into the data.
    const uint64_t dataBytes = FrameDataBytes(*static_cast<const GifInput*>(gif->UserData));
    CheckDataCanHold(d.Width, d.Height, dataBytes, LzwPixelsPerByte, "GIF");
    int64_t screenW = gif->SWidth, screenH = gif->SHeight;
    // Without a usable screen size the frame's far edges set it: Left 5 and Width 10 give 15.
    if (screenW <= 0 || screenH <= 0)
        screenW = d.Left + int64_t(d.Width), screenH = d.Top + int64_t(d.Height);
    if (d.Left >= screenW || d.Top >= screenH)
        ThrowInvalidGraphic("GIF", "the picture lies wholly outside its screen");
    // The screen around the frame is no data either: it may not hold more than the frame's
    // data could.
    CheckPictureSize(screenW, screenH, "GIF");
    // With 10923 pixels per byte, 10 data bytes allow 109230 pixels: a 300 x 300 screen passes, a
    // 400 x 300 one is refused.
    if (uint64_t(screenW) * uint64_t(screenH) > dataBytes * LzwPixelsPerByte)
        ThrowInvalidGraphic("GIF", "its screen of " + std::to_string(screenW) + " x " +
                                       std::to_string(screenH) + " pixels is larger than the " +
                                       std::to_string(dataBytes) +
                                       " bytes of its first picture can fill");
    bitmap.SetPixelFormat(pf24bit);
    // SetSize keeps old pixels and whitens only new ones, so passing through 0 x 0 makes the whole
    // screen white.
    bitmap.SetSize(0, 0);
    bitmap.SetSize(int(screenW), int(screenH)); // white

    std::vector<GifPixelType> line(size_t(std::max(d.Width, 0)));
    // The rows in the order the file stores them. An interlaced frame 10 rows high gives 0, 8,
    // then 4, then 2, 6, then 1, 3, 5, 7, 9.
    std::vector<int> order;
    constexpr int passStart[] = {0, 4, 2, 1}, passStep[] = {8, 8, 4, 2};
    if (d.Interlace)
        for (int pass = 0; pass < 4; ++pass)
            for (int y = passStart[pass]; y < d.Height; y += passStep[pass])
                order.push_back(y);
    else
        for (int y = 0; y < d.Height; ++y)
            order.push_back(y);
    for (int row : order)
    {
        if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR)
            FailGif(gif->Error);
        const int64_t y = d.Top + int64_t(row);
        // Skipped only after its line was decoded, as lines come strictly in sequence; not a
        // break, because a later interlace pass returns to rows on the screen.
        if (y >= screenH)
            continue;
        for (int x = 0; x < d.Width; ++x)
        {
            const int64_t sx = d.Left + int64_t(x);
            const int index = line[size_t(x)];
            if (sx >= screenW || index == transparent)
                continue;
            // An index beyond the colour table is drawn black.
            const GifColorType c =
                index < map->ColorCount ? map->Colors[index] : GifColorType{0, 0, 0};
            bitmap.SetPixelColor(int(sx), int(y), RGB(c.Red, c.Green, c.Blue));
        }
    }
}
} // namespace

void DecodeGif(std::span<const uint8_t> bytes, TBitmap& bitmap)
{
    GifInput input{bytes};
    int error = 0;
    GifHandle handle{DGifOpen(&input, GifRead, &error)};
    if (!handle.gif)
        FailGif(error);
    // Carried across records: the last graphics control extension before the frame decides.
    int transparent = -1;
    for (;;)
    {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(handle.gif, &record) == GIF_ERROR)
            FailGif(handle.gif->Error);
        if (record == TERMINATE_RECORD_TYPE)
            ThrowInvalidGraphic("GIF", "the file holds no picture");
        if (record == IMAGE_DESC_RECORD_TYPE)
        {
            // Decoded apart and moved over at the end, so a failure leaves the caller's bitmap as
            // it was.
            TBitmap decoded;
            ReadFrame(handle.gif, transparent, decoded);
            bitmap.Assign(std::move(decoded));
            return;
        }
        if (record != EXTENSION_RECORD_TYPE)
            continue;
        int code = 0;
        GifByteType* extension = nullptr;
        if (DGifGetExtension(handle.gif, &code, &extension) == GIF_ERROR)
            FailGif(handle.gif->Error);
        if (code == GRAPHICS_EXT_FUNC_CODE)
            transparent = TransparentIndex(extension);
        // The remaining sub-blocks must be consumed before the next record type can be read;
        // giflib sets extension to null at the terminator.
        while (extension)
            if (DGifGetExtensionNext(handle.gif, &extension) == GIF_ERROR)
                FailGif(handle.gif->Error);
    }
}

std::vector<uint8_t> EncodeGif(const TBitmap& source)
{
    if (source.Empty())
        ThrowInvalidGraphic("GIF", "cannot write an empty picture");
    const int w = source.Width(), h = source.Height();
    // GIF stores its dimensions in 16 bits.
    if (w > 0xFFFF || h > 0xFFFF)
        ThrowInvalidGraphic("GIF", "the picture is larger than 65535 pixels in one direction");
    const size_t n = size_t(w) * size_t(h);
    std::vector<GifByteType> red(n), green(n), blue(n), indices(n);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const TColor c = source.PixelColor(x, y);
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            red[i] = GetRValue(c), green[i] = GetGValue(c), blue[i] = GetBValue(c);
        }
    int colours = 256;
    GifColorType palette[256] = {};
    if (GifQuantizeBuffer(unsigned(w), unsigned(h), &colours, red.data(), green.data(), blue.data(),
                          indices.data(), palette) == GIF_ERROR)
        ThrowInvalidGraphic("GIF", "the colours cannot be reduced");
    // Declared before handle so that it outlives it: closing after a failure can still write
    // through GifWrite.
    std::vector<uint8_t> out;
    int error = 0;
    GifHandle handle{EGifOpen(&out, GifWrite, &error), true};
    if (!handle.gif)
        FailGif(error);
    // All 256 entries are passed, however many colours were found, because giflib accepts only
    // powers of two; unused ones stay black.
    ColorMapObject* map = GifMakeMapObject(256, palette);
    const bool ok = map && EGifPutScreenDesc(handle.gif, w, h, 8, 0, map) != GIF_ERROR &&
                    EGifPutImageDesc(handle.gif, 0, 0, w, h, false, nullptr) != GIF_ERROR;
    // The screen descriptor holds its own copy of the map, so this one is freed on success and
    // failure alike.
    GifFreeMapObject(map);
    if (!ok)
        FailGif(handle.gif->Error);
    for (int y = 0; y < h; ++y)
        if (EGifPutLine(handle.gif, indices.data() + size_t(y) * size_t(w), w) == GIF_ERROR)
            FailGif(handle.gif->Error);
    int closeError = 0;
    // Closed here rather than by the destructor because closing writes the trailer, and its
    // failure must be reported.
    const int closed = EGifCloseFile(handle.gif, &closeError);
    // Cleared before the check below can throw, or the destructor would close the file twice.
    handle.gif = nullptr;
    if (closed == GIF_ERROR)
        FailGif(closeError);
    return out;
}
