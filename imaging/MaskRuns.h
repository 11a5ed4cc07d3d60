#pragma once
// Runs of a column-major byte mask: the fast search for the next zero, non-zero or other
// byte, hole filling over runs instead of pixels, and the union-find and touching-run test that
// the run labellings share.
// Algorithm: every column of the window is normalised to 0/1 and cut into its runs of 0 bytes;
// runs of neighbouring columns that touch (by edge, or also by corner) are joined with a
// union-find; runs joined to the window's edge are the outside, the others are holes and set
// to 1. Cost: O(pixels) for the cutting (sixteen bytes a step), O(runs) for the joining.
// Edges: the window's outside counts as background, so a run on its edge is never a hole.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <numeric>
#include <vector>

// Index of the first byte equal to 0 in column[from, end), else end.
int FindZeroByte(const uint8_t* column, int from, int end);
// Index of the first byte other than 0 in column[from, end), else end.
int FindNonZeroByte(const uint8_t* column, int from, int end);
// Index of the first byte other than value in column[from, end), else end.
int FindByteOtherThan(const uint8_t* column, int from, int end, uint8_t value);

// A rectangle of a contiguous column-major mask: column x starts at Bytes + x * Stride.
struct TMaskWindow
{
    uint8_t* Bytes = nullptr;
    int64_t Stride = 0;
    int X0 = 0;
    int Y0 = 0;
    int Width = 0;
    int Height = 0;
};

// Runs cut(band, first, end) over bands of the window's columns 0 .. count - 1, in any order and
// on any thread; every column in exactly one band.
using TColumnBandRunner =
    std::function<void(int count, const std::function<void(int band, int first, int end)>& cut)>;

// Sets every byte of the window other than 0 to 1, and every 0 byte that the connectivity
// (8 neighbours when eightConnected, else 4) cannot lead to the window's edge to 1 as well.
// The columns are cut on bands handed to runBands (all on the calling thread without one).
void FillEnclosedBackground(const TMaskWindow& window, bool eightConnected,
                            const TColumnBandRunner& runBands = {});

// Disjoint sets of runs by index; a set's root is its lowest index.
class TRunSets
{
public:
    explicit TRunSets(size_t count) : parent_(count)
    {
        std::iota(parent_.begin(), parent_.end(), 0);
    }

    size_t Find(size_t i)
    {
        while (parent_[i] != i)
        {
            parent_[i] = parent_[parent_[i]];
            i = parent_[i];
        }
        return i;
    }

    void Join(size_t a, size_t b)
    {
        a = Find(a);
        b = Find(b);
        if (a != b)
            parent_[std::max(a, b)] = std::min(a, b);
    }

private:
    std::vector<size_t> parent_;
};

// Calls join(a, b) for every run a of a column and b of the next column that touch: by an edge,
// or with eightConnected also by a corner. Runs have Start and End (one past the last row) and
// are sorted down their column.
template <class Run, class Join>
void ForTouchingRuns(const Run* left, const Run* leftEnd, const Run* right, const Run* rightEnd,
                     bool eightConnected, Join join)
{
    const int reach = eightConnected ? 1 : 0;
    const Run* first = right;
    for (const Run* a = left; a != leftEnd; ++a)
    {
        while (first != rightEnd && first->End + reach <= a->Start)
            ++first;
        for (const Run* b = first; b != rightEnd && b->Start < a->End + reach; ++b)
            join(*a, *b);
    }
}
