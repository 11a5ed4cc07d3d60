// Mask operations of the base region that change the mask in place or compare two masks.
// Fill/SetFrame/ClearMarginsAndCircle/Invert: direct writes, O(pixels).
// Logic operations: per-pixel rules on two equal-sized masks, pixel (x, y) meets (x, y).
// MergeMask: copy over the overlap of two regions placed by their origins in the parent picture.
// Erode/Dilate: 3 x 3 square element on a copy of the mask; the outer one-pixel frame is
// cleared afterwards, so a set frame pixel never spreads and the frame always ends up 0.
// SkeletonPoints: two-sub-iteration thinning driven by two tables of deletable neighbour codes,
// repeated until a pass deletes nothing. Cost: O(pixels) per pass.
// Preconditions: mask bytes are 0 or 1 unless an operation says otherwise.

#include "imaging/QListPoint.h"
#include "imaging/QPoint.h"
#include "imaging/QROIL.h"

#include <array>
#include <cstring>

namespace
{
// The mask of a region as an owned copy, released with the holder.
struct TMaskCopy
{
    explicit TMaskCopy(const TQROIL& region)
    {
        CreateMatrix(Mask, region.Width, region.Height);
        std::memcpy(Mask[0], region.Mask[0], static_cast<size_t>(region.Width) * region.Height);
    }
    ~TMaskCopy() { ReleaseMatrix(Mask); }
    TMaskCopy(const TMaskCopy&) = delete;
    TMaskCopy& operator=(const TMaskCopy&) = delete;
    uint8_t** Mask = nullptr;
};

// Applies rule(a, b) to every byte of a and the matching byte of b; true when one changed.
template <class Rule> bool CombineMasks(TQROIL& region, const TQROIL* other, Rule rule)
{
    if (!other || other->Width != region.Width || other->Height != region.Height ||
        region.Width < 1)
        return false;
    bool changed = false;
    const size_t count = static_cast<size_t>(region.Width) * region.Height;
    uint8_t* a = region.Mask[0];
    const uint8_t* b = other->Mask[0];
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t value = rule(a[i], b[i]);
        changed = changed || value != a[i];
        a[i] = value;
    }
    return changed;
}

void ClearColumns(TQROIL& region, int first, int end)
{
    for (int x = first; x < end; ++x)
        std::memset(region.Mask[x], 0, static_cast<size_t>(region.Height));
}

void ClearRows(TQROIL& region, int first, int end)
{
    for (int x = 0; x < region.Width; ++x)
        std::memset(region.Mask[x] + first, 0, static_cast<size_t>(end - first));
}

// Erosion and dilation leave a cleared one-pixel frame.
void ClearOuterFrame(TQROIL& region)
{
    if (region.Width < 2 || region.Height < 2)
    {
        region.Fill(0);
        return;
    }
    ClearColumns(region, 0, 1);
    ClearColumns(region, region.Width - 1, region.Width);
    ClearRows(region, 0, 1);
    ClearRows(region, region.Height - 1, region.Height);
}

// Neighbour codes whose centre pixel a thinning sub-iteration deletes.
using TThinningTable = std::array<bool, 256>;

TThinningTable MakeThinningTable(std::initializer_list<int> codes)
{
    TThinningTable table{};
    for (int code : codes)
        table[static_cast<size_t>(code)] = true;
    return table;
}

const TThinningTable& ThinningTable(int subIteration)
{
    static const TThinningTable first = MakeThinningTable(
        {3,   6,   7,   12,  14,  15,  24,  28,  30,  48,  56,  60,  62,  96,  112, 120, 129,
         131, 135, 143, 192, 193, 195, 199, 207, 224, 225, 227, 231, 240, 241, 243, 248, 249});
    static const TThinningTable second = MakeThinningTable(
        {3,   6,   7,   12,  14,  15,  24,  28,  30,  31,  48,  56,  60,  62,  63,  96,  112,
         120, 124, 126, 129, 131, 135, 143, 159, 192, 193, 195, 224, 225, 227, 240, 248, 252});
    return subIteration == 1 ? first : second;
}

// Neighbour code of (x, y): bit 1 above, then clockwise; outside neighbours count 0. The pixel
// above adds its byte value, as the original code did.
int NeighbourCode(const TQROIL& work, int x, int y)
{
    const auto set = [&work](int nx, int ny)
    { return nx >= 0 && nx < work.Width && ny >= 0 && ny < work.Height && work.Mask[nx][ny] != 0; };
    int code = y > 0 ? work.Mask[x][y - 1] : 0;
    code += set(x + 1, y - 1) ? 2 : 0;
    code += set(x + 1, y) ? 4 : 0;
    code += set(x + 1, y + 1) ? 8 : 0;
    code += set(x, y + 1) ? 16 : 0;
    code += set(x - 1, y + 1) ? 32 : 0;
    code += set(x - 1, y) ? 64 : 0;
    code += set(x - 1, y - 1) ? 128 : 0;
    return code;
}

// One sub-iteration: deletes in result the pixels of work whose code is in the table.
int ThinningStep(const TQROIL& work, TQROIL& result, const TThinningTable& table)
{
    int deleted = 0;
    for (int x = 0; x < work.Width; ++x)
        for (int y = 0; y < work.Height; ++y)
        {
            if (work.Mask[x][y] == 0)
                continue;
            const int code = NeighbourCode(work, x, y);
            if (code < 256 && table[static_cast<size_t>(code)])
            {
                result.Mask[x][y] = 0;
                ++deleted;
            }
        }
    return deleted;
}
} // namespace

void TQROIL::Fill(uint8_t value)
{
    if (Width < 1 || Height < 1)
        return;
    std::memset(Mask[0], value, static_cast<size_t>(Width) * Height);
}

void TQROIL::SetFrame(uint8_t value, int n)
{
    if (n <= 0)
        return;
    if (n > Width / 2 || n > Height / 2)
    {
        Fill(value);
        return;
    }
    for (int x = 0; x < Width; ++x)
    {
        const bool sideColumn = x < n || x >= Width - n;
        if (sideColumn)
        {
            std::memset(Mask[x], value, static_cast<size_t>(Height));
            continue;
        }
        std::memset(Mask[x], value, static_cast<size_t>(n));
        std::memset(Mask[x] + Height - n, value, static_cast<size_t>(n));
    }
}

void TQROIL::ClearMarginsAndCircle(int cx, int cy, int radius, int left, int right, int top,
                                   int bottom)
{
    if (left > 0)
        ClearColumns(*this, 0, std::min(left, Width));
    if (right > 0)
        ClearColumns(*this, Width - std::min(right, Width), Width);
    if (top > 0)
        ClearRows(*this, 0, std::min(top, Height));
    if (bottom > 0)
        ClearRows(*this, Height - std::min(bottom, Height), Height);
    if (Height < 1 || radius < 1)
        return;
    // 64 bits: a radius above 46340 would overflow an int square.
    const double radius2 = static_cast<double>(static_cast<int64_t>(radius) * radius);
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
        {
            const double dx = static_cast<double>(x) - cx;
            const double dy = static_cast<double>(y) - cy;
            if (dx * dx + dy * dy > radius2)
                Mask[x][y] = 0;
        }
}

void TQROIL::Invert()
{
    const size_t count = Width > 0 && Height > 0 ? static_cast<size_t>(Width) * Height : 0;
    for (size_t i = 0; i < count; ++i)
        Mask[0][i] ^= 1;
}

bool TQROIL::And(const TQROIL* other)
{
    return CombineMasks(*this, other,
                        [](uint8_t a, uint8_t b) -> uint8_t { return a == 1 && b != 0 ? 1 : 0; });
}

bool TQROIL::Or(const TQROIL* other)
{
    return CombineMasks(*this, other,
                        [](uint8_t a, uint8_t b) -> uint8_t { return a != 0 ? 1 : b; });
}

bool TQROIL::Xor(const TQROIL* other)
{
    return CombineMasks(*this, other,
                        [](uint8_t a, uint8_t b) -> uint8_t { return a + b == 1 ? 1 : 0; });
}

bool TQROIL::AndNot(const TQROIL* other)
{
    return CombineMasks(*this, other,
                        [](uint8_t a, uint8_t b) -> uint8_t { return a == 1 && b != 1 ? 1 : 0; });
}

bool TQROIL::MergeMask(const TQROIL* source, bool overwrite)
{
    if (!source || !source->Mask || !Mask)
        return true;
    // Source pixel (x, y) lies on this region's (x + ox, y + oy); 64 bits keep far-apart
    // origins from overflowing.
    const int64_t ox = static_cast<int64_t>(source->X0) - X0;
    const int64_t oy = static_cast<int64_t>(source->Y0) - Y0;
    const int64_t xFirst = std::max<int64_t>(0, -ox);
    const int64_t xEnd = std::min<int64_t>(source->Width, Width - ox);
    const int64_t yFirst = std::max<int64_t>(0, -oy);
    const int64_t yEnd = std::min<int64_t>(source->Height, Height - oy);
    for (int64_t x = xFirst; x < xEnd; ++x)
    {
        const uint8_t* from = source->Mask[x];
        uint8_t* to = Mask[x + ox] + oy;
        for (int64_t y = yFirst; y < yEnd; ++y)
            if (overwrite || from[y] != 0)
                to[y] = from[y];
    }
    return true;
}

bool TQROIL::PasteMask(const TQROIL* source)
{
    return MergeMask(source, true);
}

void TQROIL::Erode()
{
    const TMaskCopy copy(*this);
    uint8_t** old = copy.Mask;
    for (int x = 1; x < Width - 1; ++x)
        for (int y = 1; y < Height - 1; ++y)
        {
            const int neighbours = old[x - 1][y - 1] + old[x][y - 1] + old[x + 1][y - 1] +
                                   old[x - 1][y] + old[x + 1][y] + old[x - 1][y + 1] +
                                   old[x][y + 1] + old[x + 1][y + 1];
            Mask[x][y] = old[x][y] == 1 && neighbours >= 8 ? 1 : 0;
        }
    ClearOuterFrame(*this);
}

void TQROIL::Dilate()
{
    const TMaskCopy copy(*this);
    for (int x = 1; x < Width - 1; ++x)
        for (int y = 1; y < Height - 1; ++y)
        {
            if (copy.Mask[x][y] == 0)
                continue;
            for (int nx = x - 1; nx <= x + 1; ++nx)
                for (int ny = y - 1; ny <= y + 1; ++ny)
                    if (nx != x || ny != y)
                        Mask[nx][ny] = 1;
        }
    ClearOuterFrame(*this);
}

void TQROIL::Open()
{
    Erode();
    Dilate();
}

void TQROIL::Close()
{
    Dilate();
    Erode();
}

bool TQROIL::Equals(const TQROIL* other) const
{
    if (!SameSize(other))
        return false;
    if (Width < 1 || Height < 1)
        return true;
    return std::memcmp(Mask[0], other->Mask[0], static_cast<size_t>(Width) * Height) == 0;
}

TQListPoint* TQROIL::SkeletonPoints() const
{
    // Mask-only copies: the display of this region plays no part.
    TQROIL result(Width, Height);
    result.CopyMaskFrom(this, 0, 0);
    TQROIL work(Width, Height);
    work.CopyMaskFrom(this, 0, 0);
    for (;;)
    {
        int deleted = 0;
        for (int subIteration = 1; subIteration <= 2; ++subIteration)
        {
            deleted += ThinningStep(work, result, ThinningTable(subIteration));
            work.CopyMaskFrom(&result, 0, 0);
        }
        if (deleted == 0)
            break;
    }
    auto* points = new TQListPoint;
    for (int x = 0; x < result.Width; ++x)
        for (int y = 0; y < result.Height; ++y)
            if (result.Mask[x][y] == 1)
                points->Add(new TQPoint(x, y, 0, 0));
    return points;
}
