// Construction, drawing, text export and the saturating arithmetic of the grey region.
// Arithmetic in doubles is truncated toward zero, then clamped to 0 .. 255.

#include "imaging/QROIU.h"

#include "imaging/QROIL_Drawing.h"
#include "platform/core/FileIO.h"

#include <memory>
#include <sstream>

namespace
{
// The integer overload does the saturating; callers hand in 64-bit sums so that an intermediate
// result beyond int still reaches the clamp unwrapped.
uint8_t ClampByte(int64_t value)
{
    return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
}

uint8_t ClampByte(double value)
{
    return ClampByte(static_cast<int64_t>(TruncToInt(value)));
}
} // namespace

// The two scale arguments are ignored, so pixels are painted at their own size. The lambda is the
// pixel source: it reads the value matrix column first, as Values[x][y].
void TQROIU::DrawTo(TBitmap* bitmap, double, double)
{
    if (!bitmap || !Mask || !Values)
        return;
    PaintSelectedPixels(*this, *bitmap, [this](int64_t x, int64_t y) { return Values[x][y]; });
}

// Being virtual, this lets code that holds only a base pointer obtain another grey region. The
// caller owns the result.
TQROIL* TQROIU::CreateNew(int width, int height)
{
    return new TQROIU(width, height);
}

// An empty name writes nothing. The whole text is built in memory first, so the file is handed
// over in one piece. The casts to int matter because a byte would otherwise be streamed as a
// character, not as a number.
void TQROIU::SaveToFile(const String& fileName)
{
    if (fileName.empty())
        return;
    std::ostringstream file;
    file << "i\tj\tl\tg\n";
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            file << x << '\t' << y << '\t' << static_cast<int>(Mask[x][y]) << '\t'
                 << static_cast<int>(Values[x][y]) << '\n';
    SaveFileAtomic(fileName, file.str());
}

// 255 - v maps 0 .. 255 onto itself, so no clamp is needed: 200 becomes 55, and a second call
// restores it.
bool TQROIU::Negate(bool allPixels)
{
    ForSelected(allPixels, true, [](uint8_t& v) { v = static_cast<uint8_t>(255 - v); });
    return true;
}

// Equal pixels give 128, the zero level of the signed difference. The bytes are promoted to int
// before subtracting, so 10 - 13 is -3, halved to -1 and stored as 127.
bool TQROIU::SubtractROI(const TByteRegion* other, bool allPixels)
{
    // The halving truncates toward zero, so results stay within 1 .. 255.
    CombineWith(other, allPixels,
                [](uint8_t& a, uint8_t b) { a = static_cast<uint8_t>((a - b) / 2 + 128); });
    return true;
}

// Changes this region twice: its mask pixels are stretched, then the sum is written. Two stretched
// values add up to at most 254. A region that Stretch refuses, such as one with a single grey
// value, enters the sum with its values as they are.
bool TQROIU::AddROI(const TByteRegion* other, bool allPixels)
{
    // A private copy takes the stretch, so the caller's other region keeps its values.
    TQROIU stretched(other, 0, 0, other->Width, other->Height);
    stretched.Stretch(0, 127);
    Stretch(0, 127);
    // Kept on purpose: after both stretches the sum is taken modulo 256, not saturated.
    CombineWith(&stretched, allPixels,
                [](uint8_t& a, uint8_t b) { a = static_cast<uint8_t>(a + b); });
    return true;
}

// The sum is formed in double and then cut: 10 + 0.9 stays 10, 250 + 20 gives 255 and 3 + (-5)
// gives 0.
bool TQROIU::AddConst(double c, bool allPixels)
{
    ForSelected(allPixels, false, [c](uint8_t& v) { v = ClampByte(v + c); });
    return true;
}

bool TQROIU::SubtractConst(double c, bool allPixels)
{
    ForSelected(allPixels, false, [c](uint8_t& v) { v = ClampByte(v - c); });
    return true;
}

// Saturates at both ends: 200 * 1.5 gives 255, and a negative factor turns the selected pixels to
// 0.
bool TQROIU::MultiplyConst(double c, bool allPixels)
{
    ForSelected(allPixels, false, [c](uint8_t& v) { v = ClampByte(v * c); });
    return true;
}

// With a in 10 .. 20 and b in 2 .. 4, lo is 20, hi is 80 and the scale is 4.25, so 15 * 3 = 45
// becomes 25 * 4.25 = 106.25, stored as 106.
bool TQROIU::MultiplyROI(const TByteRegion* other, bool allPixels)
{
    uint8_t a0 = 0, a1 = 0, b0 = 0, b1 = 0;
    if (!GetMinMax(a0, a1, allPixels) || !other->GetMinMax(b0, b1, allPixels))
        return false;
    const uint32_t lo = static_cast<uint32_t>(a0) * b0;
    const uint32_t hi = static_cast<uint32_t>(a1) * b1;
    if (hi == lo)
        return false;
    // Each minimum is at most its maximum, so hi is at least lo and the unsigned difference cannot
    // wrap; the equality test above rules out a division by zero.
    const double scale = 255.0 / static_cast<double>(hi - lo);
    CombineWith(other, allPixels,
                [lo, scale](uint8_t& a, uint8_t b) {
                    // The product becomes a double before lo is subtracted, so a product below lo
                    // goes negative and clamps to 0 instead of wrapping.
                    a = ClampByte((static_cast<double>(static_cast<uint32_t>(a) * b) - lo) * scale);
                });
    return true;
}

// The sum is widened to 64 bits before the offset is added, so an offset near the int limits
// cannot overflow. For example, 50 + 10 - 80 is -20 and is stored as 0.
bool TQROIU::SubtractROIWithOffset(const TByteRegion* other, int offset, bool allPixels)
{
    CombineWith(other, allPixels,
                [offset](uint8_t& a, uint8_t b)
                { a = ClampByte(static_cast<int64_t>(a) + offset - b); });
    return true;
}

// The range is tested after truncation, so a small factor can empty it: 0.1 over values 0 .. 9
// gives 0 and 0, hence false with nothing changed.
bool TQROIU::MultiplyConstNormalized(double c, bool allPixels)
{
    uint8_t minimum = 0, maximum = 0;
    if (!GetMinMax(minimum, maximum, allPixels))
        return false;
    const int lo = TruncToInt(c * minimum);
    const int hi = TruncToInt(c * maximum);
    if (hi == lo)
        return false;
    // For a negative c, hi lies below lo and the scale is negative too, so the minimum still maps
    // to 0 and the maximum to 255.
    const double scale = 255.0 / (static_cast<double>(hi) - lo);
    ForSelected(allPixels, false,
                [c, lo, scale](uint8_t& v)
                { v = ClampByte((static_cast<double>(TruncToInt(v * c)) - lo) * scale); });
    return true;
}

// *dest must already point to a region, since it is overwritten and not allocated here. The result
// is that of the filter; when it refuses, *dest is left as a plain copy.
bool TQROIU::FilterMeanTo(TQROIU** dest, int radius, bool allPixels)
{
    (*dest)->CopyFrom(this);
    return (*dest)->FilterMean(radius, allPixels);
}

bool TQROIU::FillValueTo(TQROIU** dest, uint8_t value, bool allPixels)
{
    (*dest)->CopyFrom(this);
    return (*dest)->FillValue(value, allPixels);
}

bool TQROIU::PasteTo(TQROIU** dest, bool allPixels)
{
    (*dest)->CopyFrom(this);
    return (*dest)->Paste(this, allPixels);
}

// other must not be *dest, because the copy overwrites *dest before the operand is read.
bool TQROIU::SubtractROITo(TQROIU** dest, const TByteRegion* other, bool allPixels)
{
    (*dest)->CopyFrom(this);
    return (*dest)->SubtractROI(other, allPixels);
}

// AddROI stretches the region it runs on, so working on the copy keeps this region's values
// intact.
bool TQROIU::AddROITo(TQROIU** dest, const TByteRegion* other, bool allPixels)
{
    (*dest)->CopyFrom(this);
    return (*dest)->AddROI(other, allPixels);
}

bool TQROIU::MultiplyROITo(TQROIU** dest, const TByteRegion* other, bool allPixels)
{
    (*dest)->CopyFrom(this);
    return (*dest)->MultiplyROI(other, allPixels);
}

// Sources that already fit are not enlarged. A 400 x 200 source with n = 100 is scaled by 0.25.
TQROIU* CreateFitted(const TQROIU* source, int n, uint8_t fill)
{
    auto result = std::make_unique<TQROIU>(n, n);
    result->FillValue(fill, true);
    result->Fill(1);
    // Scaling happens in this copy, so the source stays unchanged.
    TQROIU scaled(source);
    const int largest = std::max(scaled.Width, scaled.Height);
    if (largest > n)
        scaled.ResizeByFactor(static_cast<double>(n) / largest, 0);
    result->Paste(&scaled, false);
    return result.release();
}
