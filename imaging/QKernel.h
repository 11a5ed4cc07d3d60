#pragma once
// Square integer convolution kernels (TQFilter) and owning kernel sets made from one kernel by
// quarter turns and mirroring, with duplicates removed (TQFilterSet). Cells are m[i][j], i the
// column and j the row.

#include "platform/core/Object.h"
#include "platform/core/String.h"

#include <cstdint>
#include <iosfwd>
#include <vector>

class TQListPoint;

class TQFilter : public TObject
{
    VX_CLASS(TQFilter, TObject)

public:
    // An n x n kernel of zeros with the next serial number.
    explicit TQFilter(int n);
    // Same size, cells, user values and direction pair; a new serial number.
    explicit TQFilter(const TQFilter* source);
    ~TQFilter() override;
    TQFilter(const TQFilter&) = delete;
    TQFilter& operator=(const TQFilter&) = delete;

    // (angle + 360) mod 360, the remainder with the dividend's sign, is 90 or 270: the cells are
    // turned; any other angle leaves them.
    void RotateQuarterTurn(int angle);
    void RotateHalfTurn();
    // Swaps the rows top to bottom.
    void Mirror();
    void Fill(int value);

    // Same size and equal cells; two kernels of size below 1 are equal.
    bool Equals(const TQFilter* other) const;
    // Same size and every cell the negative of the other's.
    bool IsNegation(const TQFilter* other) const;
    bool IsEquivalent(const TQFilter* other) const;

    // The pair of neighbour offsets across the run of positive cells; empty with fewer than two
    // positive cells.
    void UpdateDirection();
    // One line per row, cells as integers separated by TAB.
    virtual void SaveToFile(const String& fileName);

    int32_t Serial = 0;
    int32_t Size = 0;
    // Owned n x n cells m[i][j].
    int** Cells = nullptr;
    // Values that no library operation interprets; the copy constructor carries them over.
    int32_t UserValue = 0;
    int64_t UserValue64 = 0;
    // Owned; null until UpdateDirection runs.
    TQListPoint* Direction = nullptr;

private:
    // Replaces the cells by the image of the transform new[ti][tj] := old[i][j].
    template <class Target> void Remap(Target target);
    size_t CellCount() const;
    friend class TQFilterSet;
    void WriteRows(std::ostream& file) const;
};

class TQFilterSet : public TObject
{
    VX_CLASS(TQFilterSet, TObject)

public:
    TQFilterSet() = default;
    ~TQFilterSet() override;
    TQFilterSet(const TQFilterSet&) = delete;
    TQFilterSet& operator=(const TQFilterSet&) = delete;

    // Appends copies of kernel: itself, then for mode 0 its turns by 90, 180 and 270, for mode 1
    // its half turn (other modes nothing more); with mirror the same for the mirrored kernel.
    // Every copy gets its direction; then duplicates go. The kernel stays the caller's.
    void Build(const TQFilter* kernel, int mode, bool mirror);
    int Count() const { return static_cast<int>(Filters.size()); }
    // Still owned by the set; EListError outside the set.
    TQFilter* GetFilter(int index) const;
    void Delete(int index);
    void Clear();
    TQFilter* FindBySerial(int serial) const;
    // Of every group of equivalent kernels (equal or negated) the last one stays.
    void RemoveDuplicates();
    // "\nFilter k\n" and the rows of every kernel.
    virtual void SaveToFile(const String& fileName);

    // Owned kernels in order.
    std::vector<TQFilter*> Filters;

private:
    // Appends a copy of source turned by 0, 90, 180 or 270 degrees, with its direction.
    void AddTurned(const TQFilter* source, int degrees);
    void CheckIndex(int index) const;
};
