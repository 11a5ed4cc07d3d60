/*
 * Searches byte columns sixteen bytes at a time and uses those searches to fill holes in a mask.
 * TWindowRuns cleans and cuts the columns, on several threads if the caller supplies a runner,
 * then puts the runs into one array whose positions serve as indices into TRunSets.
 * FillEnclosedBackground does the joining on the calling thread. Its filling pass must wait for
 * the last join, because a run may reach the edge only through a later column.
 */
#include "imaging/MaskRuns.h"

#include <algorithm>
#include <bit>
#include <emmintrin.h>
#include <numeric>
#include <vector>

namespace
{

// The bits of the bytes of column[y .. y + 15] that equal value.
unsigned EqualBits(const uint8_t* column, int y, uint8_t value)
{
    // The load needs no alignment but reads sixteen bytes, so y + 15 must lie inside the column.
    // Bit k of the result stands for byte y + k.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + y));
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(value));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)));
}

// The first byte of column[from, end) that equals value (Equal) or differs from it (!Equal).
template <bool Equal> int FindByte(const uint8_t* column, int from, int end, uint8_t value)
{
    int y = from;
    for (; y + 16 <= end; y += 16)
    {
        const unsigned equal = EqualBits(column, y, value);
        // The mask removes the upper bits that the complement sets; without it a block with no
        // match would look like a hit.
        const unsigned bits = Equal ? equal : ~equal & 0xFFFFu;
        // The lowest set bit is the first match: bits 0x0008 at y = 32 give 35.
        if (bits != 0)
            return y + std::countr_zero(bits);
    }
    while (y < end && (column[y] == value) != Equal)
        ++y;
    return y;
}

// A run of 0 bytes [Start, End) of one column.
struct TRun
{
    int Start = 0;
    int End = 0;
};

// Every byte other than 0 of column[0, height) becomes 1.
void NormaliseColumn(uint8_t* column, int height)
{
    int y = 0;
    const __m128i ones = _mm_set1_epi8(1);
    for (; y + 16 <= height; y += 16)
    {
        auto* at = reinterpret_cast<__m128i*>(column + y);
        // The minimum is unsigned, so 200 becomes 1 and 0 stays 0; a signed one would treat 200 as
        // negative and keep it.
        _mm_storeu_si128(at, _mm_min_epu8(_mm_loadu_si128(at), ones));
    }
    for (; y < height; ++y)
        column[y] = column[y] != 0 ? 1 : 0;
}

void AppendZeroRuns(const uint8_t* column, int height, std::vector<TRun>& runs)
{
    // The bytes 1 0 0 1 0 give the runs [1, 3) and [4, 5). Runs come out sorted and never empty,
    // as ForTouchingRuns needs.
    for (int y = FindZeroByte(column, 0, height); y < height;)
    {
        const int end = FindNonZeroByte(column, y, height);
        runs.push_back({y, end});
        y = FindZeroByte(column, end, height);
    }
}

// The runs of every column of the window, in column order, and where each column's runs begin.
struct TWindowRuns
{
    std::vector<TRun> Runs;
    // Has one entry more than there are columns, so column x owns the runs from ColumnStart[x] up
    // to ColumnStart[x + 1], even when it has none.
    std::vector<size_t> ColumnStart;

    TWindowRuns(const TMaskWindow& window, const TColumnBandRunner& runBands)
        : ColumnStart(static_cast<size_t>(window.Width) + 1, 0)
    {
        // Each band's runs, kept at the band's first column.
        std::vector<std::vector<TRun>> bandRuns(static_cast<size_t>(window.Width));
        // Each band writes only its own columns, their counts and the list at its first column, so
        // bands can run at the same time without a lock. runBands must not return before they have
        // all finished.
        const auto cut = [&](int, int first, int end)
        {
            std::vector<TRun>& runs = bandRuns[static_cast<size_t>(first)];
            for (int x = first; x < end; ++x)
            {
                uint8_t* column = Column(window, x);
                NormaliseColumn(column, window.Height);
                const size_t before = runs.size();
                AppendZeroRuns(column, window.Height, runs);
                ColumnStart[static_cast<size_t>(x) + 1] = runs.size() - before;
            }
        };
        if (runBands)
            runBands(window.Width, cut);
        else
            cut(0, 0, window.Width);
        // Counts were stored one place on, so the sum turns them into starts: 0, 2, 0, 3 becomes
        // 0, 2, 2, 5.
        std::partial_sum(ColumnStart.begin(), ColumnStart.end(), ColumnStart.begin());
        Runs.reserve(ColumnStart.back());
        for (const std::vector<TRun>& runs : bandRuns)
            Runs.insert(Runs.end(), runs.begin(), runs.end());
    }

    static uint8_t* Column(const TMaskWindow& window, int x)
    {
        return window.Bytes + (window.X0 + int64_t{x}) * window.Stride + window.Y0;
    }
};

} // namespace

int FindZeroByte(const uint8_t* column, int from, int end)
{
    return FindByte<true>(column, from, end, 0);
}

int FindNonZeroByte(const uint8_t* column, int from, int end)
{
    return FindByte<false>(column, from, end, 0);
}

int FindByteOtherThan(const uint8_t* column, int from, int end, uint8_t value)
{
    return FindByte<false>(column, from, end, value);
}

void FillEnclosedBackground(const TMaskWindow& window, bool eightConnected,
                            const TColumnBandRunner& runBands)
{
    if (window.Width < 1 || window.Height < 1)
        return;
    const TWindowRuns columns(window, runBands);
    const std::vector<TRun>& runs = columns.Runs;
    const size_t outside = runs.size();
    // The extra last element stands for the outside of the window.
    TRunSets sets(outside + 1);
    // Takes the runs by reference because their addresses give their indices; copies would break
    // the subtraction.
    const auto join = [&sets, &runs](const TRun& a, const TRun& b)
    { sets.Join(static_cast<size_t>(&a - runs.data()), static_cast<size_t>(&b - runs.data())); };
    const auto width = static_cast<size_t>(window.Width);
    for (size_t x = 0; x < width; ++x)
    {
        const size_t begin = columns.ColumnStart[x];
        const size_t end = columns.ColumnStart[x + 1];
        const bool edgeColumn = x == 0 || x + 1 == width;
        for (size_t i = begin; i < end; ++i)
            if (edgeColumn || runs[i].Start == 0 || runs[i].End == window.Height)
                sets.Join(i, outside);
        if (x + 1 < width)
        {
            const size_t next = columns.ColumnStart[x + 2];
            ForTouchingRuns(runs.data() + begin, runs.data() + end, runs.data() + end,
                            runs.data() + next, eightConnected, join);
        }
    }
    // The root is the lowest index, so once joined the outside is no longer its own root, and runs
    // are compared with this root instead.
    const size_t outsideSet = sets.Find(outside);
    for (size_t x = 0; x < width; ++x)
    {
        uint8_t* column = TWindowRuns::Column(window, static_cast<int>(x));
        for (size_t i = columns.ColumnStart[x]; i < columns.ColumnStart[x + 1]; ++i)
            if (sets.Find(i) != outsideSet)
                std::fill(column + runs[i].Start, column + runs[i].End, uint8_t{1});
    }
}
