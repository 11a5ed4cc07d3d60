// JPEG file images through libjpeg (the 62 API of libjpeg-turbo). Errors, and the warnings that
// mean made-up pixels, leave by longjmp into the step that called libjpeg; those steps own no
// C++ object across setjmp, and the caller turns the message into EInvalidGraphic. Other
// warnings stay silent and libjpeg never exits the process. The size is checked after the
// header, rows are kept as they arrive, and libjpeg's working memory is bounded by the file's.
// Colour output is B,G,R straight from the library (JCS_EXT_BGR); CMYK files are converted here,
// and a picture with an EXIF orientation is turned upright.

#include "platform/graphics/Codecs.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jerror.h>
#include <jpeglib.h>
#include <span>
#include <utility>

namespace
{
struct ErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void OnError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings that mean pixels were made up rather than decoded.
bool LosesData(int code)
{
    return code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC;
}

void OnMessage(j_common_ptr cinfo, int level)
{
    // A truncated or resynchronised file is an error for us, not a grey lower half; so is a
    // file that keeps warning (libjpeg would go on guessing through all of it).
    constexpr long MostWarnings = 100;
    if (level < 0 && (LosesData(cinfo->err->msg_code) || cinfo->err->num_warnings++ > MostWarnings))
        OnError(cinfo);
}

void Install(ErrorManager& err, jpeg_common_struct& cinfo)
{
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.base.emit_message = OnMessage;
}

struct Decoded
{
    int width = 0, height = 0, components = 0;
    bool cmyk = false;
    int orientation = 1; // EXIF: 1 upright, 2-8 mirrored and/or turned
};

// Every scan of a progressive file passes over all blocks of its components, however few bytes
// it spends on them (an end-of-band run skips 32767 blocks in two bytes), so the scans, not the
// file's size, set the decoding time. Encoders write 6 (grey) to 10 (colour) scans, which pass
// over the picture's blocks between 5 and 6 times; more than 16 passes is no real picture.
constexpr uint64_t MostBlockPasses = 16;

[[noreturn]] void TooManyScans(ErrorManager& err)
{
    std::snprintf(err.message, sizeof err.message,
                  "its scans would pass over the picture's blocks more than %d times (real "
                  "pictures need at most 6): the file holds too many scans",
                  int(MostBlockPasses));
    std::longjmp(err.jump, 1);
}

// Counts the blocks the scans pass over as each scan starts and stops the decoding before a
// scan would exceed the bound.
struct ScanBudget
{
    jpeg_progress_mgr base = {};
    ErrorManager* err = nullptr;
    int scan = 0;         // the last scan counted
    uint64_t blocks = 0;  // the blocks of all components, one pass
    uint64_t visited = 0; // the blocks of the scans so far
};

void CountScan(j_common_ptr common)
{
    auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
    auto* budget = reinterpret_cast<ScanBudget*>(cinfo->progress);
    if (cinfo->input_scan_number == budget->scan)
        return;
    budget->scan = cinfo->input_scan_number;
    for (int i = 0; i < cinfo->comps_in_scan; ++i)
        budget->visited += uint64_t(cinfo->cur_comp_info[i]->width_in_blocks) *
                           cinfo->cur_comp_info[i]->height_in_blocks;
    if (budget->visited > MostBlockPasses * budget->blocks)
        TooManyScans(*budget->err);
}

// A decompressor whose steps each catch libjpeg's longjmp themselves, so the C++ code between
// them (which allocates) never has a jump cross it. Destroyed on every way out.
struct Decompressor
{
    jpeg_decompress_struct cinfo = {};
    ErrorManager err;
    ScanBudget scans;
    bool created = false;
    ~Decompressor()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }
};

uint64_t BlocksOf(const jpeg_component_info& component)
{
    return uint64_t(component.width_in_blocks) * component.height_in_blocks;
}

// The blocks the file's scans would pass over, read from the scan headers without decoding:
// markers are walked by their lengths, entropy-coded data up to the next marker.
uint64_t BlocksOfAllScans(std::span<const uint8_t> bytes, const jpeg_decompress_struct& cinfo)
{
    uint64_t blocks = 0;
    size_t at = 2;
    while (at + 4 <= bytes.size())
    {
        if (bytes[at] != 0xFF || bytes[at + 1] == 0xFF || bytes[at + 1] == 0 ||
            (bytes[at + 1] >= 0xD0 && bytes[at + 1] <= 0xD7))
        {
            ++at; // entropy-coded data, fill bytes, restart markers
            continue;
        }
        const uint8_t marker = bytes[at + 1];
        if (marker == 0xD9)
            break;
        const size_t length = size_t(bytes[at + 2] << 8 | bytes[at + 3]);
        if (marker == 0xDA && at + 5 <= bytes.size())
            for (size_t i = 0; i < bytes[at + 4] && at + 5 + 2 * i < bytes.size(); ++i)
                for (int c = 0; c < cinfo.num_components; ++c)
                    if (cinfo.comp_info[c].component_id == bytes[at + 5 + 2 * i])
                        blocks += BlocksOf(cinfo.comp_info[c]);
        at += 2 + length;
    }
    return blocks;
}

// Installs the scan budget once the header has given the components' sizes. A file whose scan
// headers already exceed it is refused before a scan is decoded; the budget itself counts what
// libjpeg really reads.
void LimitScans(Decompressor& d, std::span<const uint8_t> bytes)
{
    d.scans.base.progress_monitor = CountScan;
    d.scans.err = &d.err;
    for (int i = 0; i < d.cinfo.num_components; ++i)
        d.scans.blocks += BlocksOf(d.cinfo.comp_info[i]);
    if (BlocksOfAllScans(bytes, d.cinfo) > MostBlockPasses * d.scans.blocks)
        TooManyScans(d.err);
    d.cinfo.progress = &d.scans.base;
}

// The working memory libjpeg may take beyond its row buffers (a progressive file's coefficients)
// grows with the file: a short file cannot need gigabytes.
long MemoryLimitFor(size_t fileBytes)
{
    constexpr uint64_t Floor = uint64_t(64) << 20, PerFileByte = 1024;
    return long(std::min<uint64_t>(std::max<uint64_t>(Floor, fileBytes * PerFileByte), 1ull << 40));
}

// The Orientation tag (0x0112) of the first IFD in an APP1 "Exif" segment; 1 when there is none
// or it is damaged. Every offset is checked against the segment.
int ExifOrientation(jpeg_saved_marker_ptr marker)
{
    for (; marker != nullptr; marker = marker->next)
    {
        const std::span<const uint8_t> data(marker->data, marker->data_length);
        if (marker->marker != JPEG_APP0 + 1 || data.size() < 14 ||
            std::memcmp(data.data(), "Exif\0\0", 6) != 0)
            continue;
        const std::span<const uint8_t> tiff = data.subspan(6);
        const bool little = tiff[0] == 'I' && tiff[1] == 'I';
        if (!little && !(tiff[0] == 'M' && tiff[1] == 'M'))
            return 1;
        const auto u16 = [&](size_t at) -> uint32_t
        { return little ? tiff[at] | (tiff[at + 1] << 8) : (tiff[at] << 8) | tiff[at + 1]; };
        const auto u32 = [&](size_t at)
        { return little ? u16(at) | (u16(at + 2) << 16) : (u16(at) << 16) | u16(at + 2); };
        const size_t ifd = u32(4);
        if (ifd > tiff.size() - 2)
            return 1;
        const size_t entries = u16(ifd);
        for (size_t i = 0; i < entries && ifd + 2 + 12 * (i + 1) <= tiff.size(); ++i)
        {
            const size_t entry = ifd + 2 + 12 * i;
            if (u16(entry) == 0x0112 && u16(entry + 2) == 3 /* SHORT */)
            {
                const uint32_t value = u16(entry + 8);
                return value >= 1 && value <= 8 ? int(value) : 1;
            }
        }
        return 1;
    }
    return 1;
}

// Reads the header and fixes the output size and colour space.
bool ReadHeader(Decompressor& d, std::span<const uint8_t> bytes, bool grayscale, Decoded& info)
{
    jpeg_decompress_struct& cinfo = d.cinfo;
    Install(d.err, *reinterpret_cast<jpeg_common_struct*>(&cinfo));
    if (setjmp(d.err.jump))
        return false;
    jpeg_create_decompress(&cinfo);
    d.created = true;
    cinfo.mem->max_memory_to_use = MemoryLimitFor(bytes.size());
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    info.orientation = ExifOrientation(cinfo.marker_list);
    info.cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    if (grayscale || cinfo.jpeg_color_space == JCS_GRAYSCALE)
        cinfo.out_color_space = JCS_GRAYSCALE;
    else if (info.cmyk)
        cinfo.out_color_space = JCS_CMYK;
    else
        cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_calc_output_dimensions(&cinfo);
    info.width = int(cinfo.output_width);
    info.height = int(cinfo.output_height);
    info.components = cinfo.out_color_space == JCS_GRAYSCALE ? 1 : info.cmyk ? 4 : 3;
    return true;
}

bool StartDecompress(Decompressor& d, std::span<const uint8_t> bytes)
{
    if (setjmp(d.err.jump))
        return false;
    LimitScans(d, bytes);
    jpeg_start_decompress(&d.cinfo);
    return true;
}

// Decodes the next count rows; the last call also finishes the picture.
bool ReadRows(Decompressor& d, uint8_t** rows, int count)
{
    jpeg_decompress_struct& cinfo = d.cinfo;
    if (setjmp(d.err.jump))
        return false;
    for (int i = 0; i < count; i += int(jpeg_read_scanlines(&cinfo, rows + i, 1)))
    {
    }
    if (cinfo.output_scanline == cinfo.output_height)
        jpeg_finish_decompress(&cinfo);
    return true;
}

bool Compress(uint8_t** rows, int width, int height, int quality, bool grayscale,
              unsigned char** out, unsigned long* outSize, ErrorManager& err)
{
    jpeg_compress_struct cinfo;
    Install(err, *reinterpret_cast<jpeg_common_struct*>(&cinfo));
    if (setjmp(err.jump))
    {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    if (grayscale)
        jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height)
        jpeg_write_scanlines(&cinfo, rows + cinfo.next_scanline, 1);
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// Huffman-coded data spend at least one bit on every 8 x 8 block (its DC difference), so a file
// holds at most 512 pixels a byte; twice that leaves room. Only arithmetic coding can pack more,
// and its decoder makes up the missing rest of a cut file without a warning, so a few hundred
// bytes would give a picture of a hundred megabytes.
constexpr uint64_t MostPixelsPerByte = 1024;

// Rows decoded so far, in blocks of about 4 MiB: memory grows with the data that really
// arrive, not with the size a header claims.
struct RowBlocks
{
    int64_t rowBytes = 0;
    int rowsPerBlock = 1;
    std::vector<TBulkBytes> blocks;

    const uint8_t* Row(int y) const
    {
        return blocks[size_t(y / rowsPerBlock)].data() + (y % rowsPerBlock) * rowBytes;
    }
};

RowBlocks DecodeRows(Decompressor& d, const Decoded& info)
{
    RowBlocks out;
    out.rowBytes = int64_t(info.width) * info.components;
    out.rowsPerBlock = int(std::clamp<int64_t>((int64_t(4) << 20) / out.rowBytes, 1, info.height));
    std::vector<uint8_t*> rows(size_t(out.rowsPerBlock));
    for (int top = 0; top < info.height; top += out.rowsPerBlock)
    {
        const int count = std::min(out.rowsPerBlock, info.height - top);
        TBulkBytes& block = out.blocks.emplace_back(size_t(out.rowBytes) * size_t(count));
        for (int i = 0; i < count; ++i)
            rows[size_t(i)] = block.data() + i * out.rowBytes;
        if (!ReadRows(d, rows.data(), count))
            ThrowInvalidGraphic("JPEG", d.err.message);
    }
    return out;
}

// Adobe writes CMYK inverted: each channel is already 255 - ink.
void CmykRowToBgr(const uint8_t* src, uint8_t* dst, int width)
{
    for (int x = 0; x < width; ++x)
    {
        const uint8_t* p = src + 4 * x;
        const unsigned k = p[3];
        dst[3 * x] = uint8_t((p[2] * k + 127) / 255);
        dst[3 * x + 1] = uint8_t((p[1] * k + 127) / 255);
        dst[3 * x + 2] = uint8_t((p[0] * k + 127) / 255);
    }
}

// out: the picture as the camera meant it to be seen, the stored one mirrored and/or turned by
// its EXIF orientation. Orientations 5 to 8 swap width and height.
void Orient(const TBitmap& stored, int orientation, TBitmap& out)
{
    const int w = stored.Width(), h = stored.Height();
    const bool swaps = orientation >= 5;
    out.SetPixelFormat(stored.PixelFormat());
    out.SetSizeForOverwrite(swaps ? h : w, swaps ? w : h);
    const size_t bytes = size_t(stored.BitsPerPixel() / 8);
    for (int y = 0; y < out.Height(); ++y)
    {
        uint8_t* dst = out.ScanLine(y);
        for (int x = 0; x < out.Width(); ++x)
        {
            int sx = x, sy = y;
            switch (orientation)
            {
            case 2:
                sx = w - 1 - x;
                break;
            case 3:
                sx = w - 1 - x, sy = h - 1 - y;
                break;
            case 4:
                sy = h - 1 - y;
                break;
            case 5:
                sx = y, sy = x;
                break;
            case 6:
                sx = y, sy = h - 1 - x;
                break;
            case 7:
                sx = w - 1 - y, sy = h - 1 - x;
                break;
            case 8:
                sx = w - 1 - y, sy = x;
                break;
            default:
                break;
            }
            std::memcpy(dst + size_t(x) * bytes, stored.ScanLine(sy) + size_t(sx) * bytes, bytes);
        }
    }
}

void DecodeStarted(Decompressor& d, const Decoded& info, TBitmap& bitmap)
{
    const RowBlocks rows = DecodeRows(d, info);
    TBitmap decoded;
    decoded.SetPixelFormat(info.components == 1 ? pf8bit : pf24bit);
    decoded.SetSizeForOverwrite(info.width, info.height);
    for (int y = 0; y < info.height; ++y)
    {
        if (info.components == 4)
            CmykRowToBgr(rows.Row(y), decoded.ScanLine(y), info.width);
        else
            std::memcpy(decoded.ScanLine(y), rows.Row(y), static_cast<size_t>(rows.rowBytes));
    }
    if (info.orientation == 1)
    {
        bitmap.Assign(std::move(decoded));
        return;
    }
    TBitmap upright;
    Orient(decoded, info.orientation, upright);
    bitmap.Assign(std::move(upright));
}
} // namespace

void ReadJpegSize(std::span<const uint8_t> bytes, int& width, int& height)
{
    if (bytes.empty())
        ThrowInvalidGraphic("JPEG", "the file is empty");
    Decompressor d;
    Decoded info;
    if (!ReadHeader(d, bytes, false, info))
        ThrowInvalidGraphic("JPEG", d.err.message);
    CheckDecodedSize(info.width, info.height, "JPEG");
    const bool swaps = info.orientation >= 5;
    width = swaps ? info.height : info.width;
    height = swaps ? info.width : info.height;
}

void DecodeJpeg(std::span<const uint8_t> bytes, TBitmap& bitmap, bool grayscale)
{
    if (bytes.empty())
        ThrowInvalidGraphic("JPEG", "the file is empty");
    Decompressor d;
    Decoded info;
    if (!ReadHeader(d, bytes, grayscale, info))
        ThrowInvalidGraphic("JPEG", d.err.message);
    CheckDataCanHold(info.width, info.height, bytes.size(), MostPixelsPerByte, "JPEG");
    if (!StartDecompress(d, bytes))
        ThrowInvalidGraphic("JPEG", d.err.message);
    GuardAllocation(L"JPEG picture", [&] { DecodeStarted(d, info, bitmap); });
}

std::vector<uint8_t> EncodeJpeg(const TBitmap& source, int quality, bool grayscale)
{
    if (source.Empty())
        ThrowInvalidGraphic("JPEG", "cannot write an empty picture");
    TBitmap copy;
    copy.Assign(source);
    copy.SetPixelFormat(pf24bit);
    std::vector<uint8_t*> rows(static_cast<size_t>(copy.Height()));
    for (int y = 0; y < copy.Height(); ++y)
        rows[size_t(y)] = copy.ScanLine(y);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    ErrorManager err;
    const bool ok = Compress(rows.data(), copy.Width(), copy.Height(), std::clamp(quality, 1, 100),
                             grayscale, &buffer, &size, err);
    std::vector<uint8_t> out;
    if (ok)
        out.assign(buffer, buffer + size);
    std::free(buffer);
    if (!ok)
        ThrowInvalidGraphic("JPEG", err.message);
    return out;
}
