// Construction, copying and the mask and value operations of TVxImageData.
// Planes are column-major (one contiguous column per x), so every loop runs x outside and y
// inside. Size mismatches the operations cannot handle raise EInvalidOperation.

#include "analysis/VxImageData.h"

#include "analysis/ParallelSteps.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"

#include <cstring>
#include <utility>

namespace
{

String SizeText(const TVxImageData& data)
{
    return IntToStr(data.Width) + L" x " + IntToStr(data.Height);
}

// Runs before an operation first dereferences its argument, so a null pointer raises an exception
// carrying the operation's name and nothing has been changed by then.
void RequireOther(const TVxImageData* other, const wchar_t* operation)
{
    if (other == nullptr)
        throw EInvalidOperation(String(operation) + L": no other pixel data");
}

// Thresholds pixels 0 .. count - 1 of a column, with no branch on the pixels.
template <bool Below>
void ThresholdPixels(const uint8_t* values, uint8_t* mask, int count, uint8_t cut)
{
    for (int y = 0; y < count; ++y)
    {
        // Both comparisons are strict, so a value equal to cut fails in either direction: with cut
        // 100, Below keeps 99 and drops 100, and the other form keeps 101 and drops 100.
        const bool passes = Below ? values[y] < cut : values[y] > cut;
        // Only mask bytes of 1 are decided anew; other bytes pass through. A threshold can
        // therefore clear pixels but never set them, and repeated thresholds narrow the mask.
        mask[y] = mask[y] == 1 ? static_cast<uint8_t>(passes) : mask[y];
    }
}

// The same in steps of 16 pixels copied into local arrays, which the compiler vectorises.
template <bool Below>
void ThresholdColumn(const uint8_t* values, uint8_t* mask, int height, uint8_t cut)
{
    constexpr int step = 16;
    int y = 0;
    for (; y + step <= height; y += step)
    {
        uint8_t v[step];
        uint8_t m[step];
        // The local arrays cannot overlap each other, which the two byte pointers could as far as
        // the compiler knows.
        std::memcpy(v, values + y, step);
        std::memcpy(m, mask + y, step);
        ThresholdPixels<Below>(v, m, step, cut);
        std::memcpy(mask + y, m, step);
    }
    // The rest of the column, fewer than 16 pixels: a height of 37 takes two steps and leaves 5.
    // Columns shorter than 16 are handled here alone.
    ThresholdPixels<Below>(values + y, mask + y, height - y, cut);
}

} // namespace

// ---- TBytePlane ------------------------------------------------------------------------------

TBytePlane::TBytePlane(int width, int height, TBulkFill fill) : width_(width), height_(height)
{
    // Must precede the casts below, which would turn a negative size into a huge unsigned one.
    if (width < 0 || height < 0)
        throw EInvalidOperation(L"Pixel data of negative size " + IntToStr(width) + L" x " +
                                IntToStr(height));
    // Multiplied in 64 bits, since the product of two large int sizes would overflow int before
    // the limit could be tested.
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (pixels > MaxPixels)
        throw EOutOfMemory(L"Pixel data of " + IntToStr(width) + L" x " + IntToStr(height) +
                           L" pixels is too large");
    // An empty plane owns no block but keeps its sizes, so 0 x 5 remains 0 x 5; Fill, ClearFrame
    // and copying each test for this case.
    if (pixels == 0)
        return;
    // Large planes in huge pages, recycled; a copy is written whole, so it is not zeroed first.
    bytes_ = AllocateBlock(static_cast<size_t>(pixels), fill);
    if (!bytes_)
        throw EOutOfMemory(L"Out of memory for pixel data of " + IntToStr(width) + L" x " +
                           IntToStr(height));
}

TBytePlane::TBytePlane(const TBytePlane& other)
    : TBytePlane(other.width_, other.height_, TBulkFill::Uninitialised)
{
    if (ByteCount() == 0)
        return;
    // In bands of columns: a fresh plane's pages are faulted in by several threads.
    ForEachColumnBand(width_, height_,
                      [&](int, int first, int end) {
                          // Columns lie one after another, so a band is a single run of bytes:
                          // columns 2 to 4 of a plane 100 high are 300 bytes starting at column 2.
                          std::memcpy((*this)[first], other[first],
                                      static_cast<size_t>(end - first) * size_t(height_));
                      });
}

TBytePlane& TBytePlane::operator=(const TBytePlane& other)
{
    if (this != &other)
    {
        // The copy is complete before this plane changes, so a failed allocation leaves the old
        // pixels in place; the old block is released with the local copy.
        TBytePlane copy(other);
        Swap(copy);
    }
    return *this;
}

void TBytePlane::Fill(uint8_t value)
{
    if (ByteCount() > 0)
        std::memset(bytes_.get(), value, ByteCount());
}

// Zeroes the outermost columns and rows. A 5 x 4 plane keeps only columns 1 to 3 of rows 1 and 2;
// a plane at most 2 wide or 2 high is cleared entirely.
void TBytePlane::ClearFrame()
{
    if (width_ < 1 || height_ < 1)
        return;
    std::memset((*this)[0], 0, static_cast<size_t>(height_));
    std::memset((*this)[width_ - 1], 0, static_cast<size_t>(height_));
    for (int x = 0; x < width_; ++x)
    {
        (*this)[x][0] = 0;
        (*this)[x][height_ - 1] = 0;
    }
}

void TBytePlane::Swap(TBytePlane& other) noexcept
{
    // The sizes travel with the block, because column addresses are computed from the height. No
    // pixels are copied.
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    std::swap(bytes_, other.bytes_);
}

// ---- Construction ----------------------------------------------------------------------------

TVxImageData::TVxImageData(int width, int height)
    : Values(width, height), Mask(width, height), Width(width), Height(height)
{
}

TVxImageData::TVxImageData(int width, int height, int x0, int y0) : TVxImageData(width, height)
{
    X0 = x0;
    Y0 = y0;
}

TVxImageData::TVxImageData(const TVxImageData& source)
    : MeanValue(source.MeanValue), Values(source.Values), Mask(source.Mask), Width(source.Width),
      Height(source.Height), X0(source.X0), Y0(source.Y0)
{
    Contour.CopyFrom(source.Contour);
    Skeleton.CopyFrom(source.Skeleton);
}

// ---- Whole-plane operations ------------------------------------------------------------------

void TVxImageData::Clear()
{
    // Only the planes are zeroed; the contour, skeleton, mean value and offset stay as they were.
    Values.Fill(0);
    Mask.Fill(0);
}

void TVxImageData::Swap(TVxImageData* other)
{
    RequireOther(other, L"Swap");
    if (other == this)
        return;
    // Sizes stay with each object, so planes of another size would be read out of range.
    if (other->Width != Width || other->Height != Height)
        throw EInvalidOperation(L"Swap of pixel data " + SizeText(*this) + L" with " +
                                SizeText(*other));
    // X0 and Y0 are not exchanged, so the swapped contents take on the position of the object that
    // receives them.
    Values.Swap(other->Values);
    Mask.Swap(other->Mask);
    Contour.Swap(other->Contour);
    Skeleton.Swap(other->Skeleton);
    std::swap(MeanValue, other->MeanValue);
}

void TVxImageData::CopyFrom(const TVxImageData* other)
{
    RequireOther(other, L"CopyFrom");
    if (other == this)
        return;
    // A larger source is allowed and gives its top-left Width x Height part; a smaller one would
    // be read past its end.
    if (other->Width < Width || other->Height < Height)
        throw EInvalidOperation(L"CopyFrom of pixel data " + SizeText(*other) + L" into " +
                                SizeText(*this));
    for (int x = 0; x < Width; ++x)
    {
        std::memcpy(Values[x], other->Values[x], static_cast<size_t>(Height));
        std::memcpy(Mask[x], other->Mask[x], static_cast<size_t>(Height));
    }
    // Each list is copied aside and then swapped in, so an exception during the copy leaves the
    // old list whole. Points are taken unclipped, even from a larger source, and this object's
    // offset is kept.
    TContourPoints contour;
    contour.CopyFrom(other->Contour);
    Contour.Swap(contour);
    TContourPoints skeleton;
    skeleton.CopyFrom(other->Skeleton);
    Skeleton.Swap(skeleton);
    MeanValue = other->MeanValue;
}

void TVxImageData::Merge(const TVxImageData* other)
{
    RequireOther(other, L"Merge");
    // Placed by other's offset alone: the target is data of picture size at offset (0, 0).
    for (int x = 0; x < other->Width; ++x)
    {
        const uint8_t* mask = other->Mask[x];
        const uint8_t* values = other->Values[x];
        for (int y = 0; y < other->Height; ++y)
        {
            // With other at X0 = 10, its column 3 lands in column 13 here. Pixels that fall
            // outside are dropped, and where both masks are set other's value wins.
            const int tx = other->X0 + x;
            const int ty = other->Y0 + y;
            if (mask[y] == 1 && InBounds(tx, ty))
            {
                Values[tx][ty] = values[y];
                Mask[tx][ty] = 1;
            }
        }
    }
    // Points get the same shift as the pixels but no bounds test, and they are added behind the
    // existing ones without a check for duplicates.
    const auto appendShifted = [other](TContourPoints& target, const TContourPoints& source)
    {
        for (int i = 0; i < source.Count; ++i)
            target.Append(other->X0 + *CheckedIntAt(source.X, i),
                          other->Y0 + *CheckedIntAt(source.Y, i));
    };
    appendShifted(Contour, other->Contour);
    appendShifted(Skeleton, other->Skeleton);
}

void TVxImageData::SetValueWhereMask(uint8_t value, uint8_t maskValue)
{
    for (int x = 0; x < Width; ++x)
    {
        uint8_t* values = Values[x];
        const uint8_t* mask = Mask[x];
        for (int y = 0; y < Height; ++y)
            if (mask[y] == maskValue)
                values[y] = value;
    }
}

void TVxImageData::CopyValueWhereMask(const TVxImageData* other, uint8_t maskValue)
{
    RequireOther(other, L"CopyValueWhereMask");
    for (int x = 0; x < Width; ++x)
    {
        // Goes through the common picture position: with X0 = 10 here and 4 in other, column 2
        // here is column 8 there. Only this object's mask selects pixels, and those other does not
        // cover keep their value.
        const int ox = x + X0 - other->X0;
        for (int y = 0; y < Height; ++y)
        {
            const int oy = y + Y0 - other->Y0;
            if (Mask[x][y] == maskValue && other->InBounds(ox, oy))
                Values[x][y] = other->Values[ox][oy];
        }
    }
}

// ---- Thresholds ------------------------------------------------------------------------------

void TVxImageData::Threshold(int level, bool below)
{
    // Each pixel's decision depends on that pixel alone, so the mask is updated in place; the
    // values, lists and mean stay as they are.
    const auto cut = static_cast<uint8_t>(static_cast<uint32_t>(level) & 0xFFu);
    // Bands are separate columns, so no two threads write the same mask byte. The cut is the low
    // byte of level: 300 acts as 44.
    ForEachColumnBand(Width, Height,
                      [this, cut, below](int, int first, int end)
                      {
                          for (int x = first; x < end; ++x)
                              if (below)
                                  ThresholdColumn<true>(Values[x], Mask[x], Height, cut);
                              else
                                  ThresholdColumn<false>(Values[x], Mask[x], Height, cut);
                      });
}

void TVxImageData::Rethreshold(int level, bool below, bool withContour)
{
    // The old contour is dropped even when no new one is wanted, since it may not fit the changed
    // mask. The skeleton is left alone.
    Contour.Resize(0, 0);
    Threshold(level, below);
    if (withContour)
        FindContour();
}

// ---- Positions -------------------------------------------------------------------------------

bool TVxImageData::InBounds(int x, int y) const
{
    return x >= 0 && x < Width && y >= 0 && y < Height;
}

bool TVxImageData::HasMaskNeighbour(int x, int y) const
{
    // In 64 bits, so that a position at the int limits has no wrapped neighbour.
    const auto setAt = [this](int64_t nx, int64_t ny) {
        // Positions outside count as unset, so (x, y) may itself lie outside: x = -1 still sees
        // column 0. Any non-zero mask byte counts, not just 1.
        return nx >= 0 && nx < Width && ny >= 0 && ny < Height &&
               Mask[static_cast<int>(nx)][ny] != 0;
    };
    const int64_t px = x;
    const int64_t py = y;
    return setAt(px + 1, py) || setAt(px - 1, py) || setAt(px, py + 1) || setAt(px, py - 1);
}

std::unique_ptr<TVxImageData> TVxImageData::Downsample(int factor) const
{
    // Factor 0 would divide by zero, and a negative one would step x below 0.
    if (factor < 1)
        throw EInvalidOperation(L"Downsample by factor " + IntToStr(factor));
    // The extra column and row hold a partial last block: width 10 with factor 4 reads columns 0,
    // 4 and 8 into 0, 1 and 2. When the factor divides the width, the last column is not written.
    auto result = std::make_unique<TVxImageData>(Width / factor + 1, Height / factor + 1);
    // 64-bit steps: x + factor must not wrap for a large factor.
    for (int64_t x = 0; x < Width; x += factor)
        for (int64_t y = 0; y < Height; y += factor)
        {
            const auto sx = static_cast<int>(x);
            const auto sy = static_cast<int>(y);
            // Takes the top-left pixel of each block, without averaging: with factor 4, result
            // pixel (1, 2) comes from (4, 8). Offset, lists and mean value are not carried over.
            result->Mask[sx / factor][sy / factor] = Mask[sx][sy];
            result->Values[sx / factor][sy / factor] = Values[sx][sy];
        }
    return result;
}
