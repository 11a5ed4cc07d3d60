// Kernels and kernel sets.
// A kernel's direction pair comes from the principal axis of its positive cells: the unit normal
// of that axis through the centre cell, its angle folded into [0, pi] and sorted into one of four
// sectors of pi/4, each with a fixed pair of opposite neighbour offsets.
// Cost: every transform and comparison is O(n^2); RemoveDuplicates is O(k^2 n^2) for k kernels.

#include "imaging/QKernel.h"

#include "imaging/QLine.h"
#include "imaging/QListPoint.h"
#include "imaging/QMatrix.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileIO.h"

#include <algorithm>
#include <memory>
#include <numbers>
#include <sstream>

namespace
{
// Numbers every kernel object made in the process.
int32_t NextSerial = 0;

struct Offsets
{
    // dx counts columns and dy rows; the second pair is the first one negated.
    int dx1, dy1, dx2, dy2;
};

// The pair of opposite neighbour offsets for a normal angle in [0, pi].
Offsets OffsetsForAngle(double angle)
{
    // The bounds are odd multiples of pi/8, so each sector is centred on a multiple of pi/4. This
    // one wraps round: angles near 0 and near pi describe the same horizontal normal. An angle of
    // pi/4, about 0.785, falls to the next test and gives (1, 1) and (-1, -1).
    if (angle < 0.39269908169872414 || angle >= 2.748893571891069)
        return {1, 0, -1, 0};
    if (angle < 1.1780972450961724)
        return {1, 1, -1, -1};
    if (angle < 1.9634954084936207)
        return {0, 1, 0, -1};
    return {-1, 1, 1, -1};
}
} // namespace

// ---- TQFilter -----------------------------------------------------------------------------

TQFilter::TQFilter(int n) : Serial(NextSerial++), Size(n)
{
    CreateMatrix(Cells, n, n);
}

TQFilter::TQFilter(const TQFilter* source)
    : Serial(NextSerial++), Size(source->Size), UserValue(source->UserValue),
      UserValue64(source->UserValue64)
{
    CreateMatrix(Cells, Size, Size);
    // Copying from Cells[0] relies on all cells lying in one contiguous block; Fill and the
    // comparisons do too.
    std::copy_n(source->Cells[0], CellCount(), Cells[0]);
    // A deep copy, because each kernel deletes its own Direction.
    if (source->Direction)
        Direction = new TQListPoint(source->Direction);
}

TQFilter::~TQFilter()
{
    ReleaseMatrix(Cells);
    delete Direction;
}

template <class Target> void TQFilter::Remap(Target target)
{
    // A second matrix is needed because writing in place would overwrite cells not yet moved. The
    // target must map the grid one to one onto itself, or cells would be lost. Direction is not
    // adjusted; UpdateDirection has to run afterwards.
    int** turned = nullptr;
    CreateMatrix(turned, Size, Size);
    for (int i = 0; i < Size; ++i)
        for (int j = 0; j < Size; ++j)
        {
            const auto [ti, tj] = target(i, j);
            turned[ti][tj] = Cells[i][j];
        }
    ReleaseMatrix(Cells);
    Cells = turned;
}

void TQFilter::RotateQuarterTurn(int angle)
{
    // The sum is taken in 64 bits so that an angle near the int maximum cannot overflow. An angle
    // of -90 becomes 270, and 450 becomes 90. For n = 3 the 90 case moves cell (0, 0) to (0, 2),
    // and the 270 case moves it to (2, 0).
    const int n = Size;
    // The remainder keeps the sign of the dividend: -450 gives -90, which turns nothing.
    const int64_t a = (static_cast<int64_t>(angle) + 360) % 360;
    if (a == 90)
        Remap([n](int i, int j) { return std::pair(j, n - 1 - i); });
    else if (a == 270)
        Remap([n](int i, int j) { return std::pair(n - 1 - j, i); });
}

void TQFilter::RotateHalfTurn()
{
    const int n = Size;
    Remap([n](int i, int j) { return std::pair(n - 1 - i, n - 1 - j); });
}

void TQFilter::Mirror()
{
    const int n = Size;
    // Only the row index is reversed; with an odd size the middle row stays in place.
    Remap([n](int i, int j) { return std::pair(i, n - 1 - j); });
}

size_t TQFilter::CellCount() const
{
    // A negative size counts as no cells, and squaring in size_t keeps large sides from
    // overflowing int.
    const size_t side = static_cast<size_t>(std::max(Size, 0));
    return side * side;
}

void TQFilter::Fill(int value)
{
    std::fill_n(Cells[0], CellCount(), value);
}

bool TQFilter::Equals(const TQFilter* other) const
{
    // The sizes must match first, because the count taken from this kernel is also used to read
    // the other's cells.
    if (other->Size != Size)
        return false;
    const size_t count = CellCount();
    return std::equal(Cells[0], Cells[0] + count, other->Cells[0]);
}

bool TQFilter::IsNegation(const TQFilter* other) const
{
    if (other->Size != Size)
        return false;
    const size_t count = CellCount();
    // In 64 bits: the negation of INT_MIN must not overflow.
    return std::equal(Cells[0], Cells[0] + count, other->Cells[0],
                      [](int a, int b) { return static_cast<int64_t>(a) + b == 0; });
}

bool TQFilter::IsEquivalent(const TQFilter* other) const
{
    // Kernels that differ only in overall sign count as one for RemoveDuplicates. User values and
    // directions are not compared.
    return Equals(other) || IsNegation(other);
}

void TQFilter::UpdateDirection()
{
    // A cell's value only decides whether its position is collected; a 5 weighs no more than a 1.
    TQListPoint positive;
    for (int i = 0; i < Size; ++i)
        for (int j = 0; j < Size; ++j)
            if (Cells[i][j] > 0)
                positive.AddPoint(i, j, 0, 0);
    const std::unique_ptr<TQLine> axis(positive.FitPrincipalAxisLine());
    delete Direction;
    // The list is made even when no axis could be fitted, so an empty Direction means computed
    // without result, while null means not computed.
    Direction = new TQListPoint;
    if (!axis)
        return;
    // Integer division: size 3 gives 1, size 4 gives 2.
    const int centre = Size / 2;
    const std::unique_ptr<TQLine> normal(axis->PerpendicularAt(centre, centre));
    double angle = normal->Angle();
    // Opposite normals describe the same axis, so 5pi/4 folds to pi/4. For a vertical run of
    // positive cells the normal is horizontal, and the offsets are the right and left neighbours.
    if (angle > std::numbers::pi)
        angle -= std::numbers::pi;
    const Offsets offsets = OffsetsForAngle(angle);
    Direction->AddPoint(offsets.dx1, offsets.dy1, 0, 0);
    Direction->AddPoint(offsets.dx2, offsets.dy2, 0, 0);
}

void TQFilter::WriteRows(std::ostream& file) const
{
    // The row index runs in the outer loop because cells are stored column first.
    for (int j = 0; j < Size; ++j)
    {
        for (int i = 0; i < Size; ++i)
            file << (i > 0 ? "\t" : "") << Cells[i][j];
        file << '\n';
    }
}

void TQFilter::SaveToFile(const String& fileName)
{
    std::ostringstream file;
    WriteRows(file);
    SaveFileAtomic(fileName, file.str());
}

// ---- TQFilterSet --------------------------------------------------------------------------

TQFilterSet::~TQFilterSet()
{
    Clear();
}

void TQFilterSet::AddTurned(const TQFilter* source, int degrees)
{
    auto copy = std::make_unique<TQFilter>(source);
    // The half turn has its own branch because RotateQuarterTurn ignores 180. The direction is
    // recomputed last, since the copy still carries the pair of the unturned source.
    if (degrees == 180)
        copy->RotateHalfTurn();
    else if (degrees != 0)
        copy->RotateQuarterTurn(degrees);
    copy->UpdateDirection();
    Filters.push_back(copy.release());
}

void TQFilterSet::Build(const TQFilter* kernel, int mode, bool mirror)
{
    auto addTurns = [this, mode](const TQFilter* source)
    {
        AddTurned(source, 0);
        if (mode == 1)
            AddTurned(source, 180);
        else if (mode == 0)
            for (int degrees : {90, 180, 270})
                AddTurned(source, degrees);
    };
    // The set is not cleared first, so kernels already in it also take part in the duplicate
    // removal. If a half turn equals the negated kernel, as with a left-to-right gradient, mode 0
    // without mirroring adds four copies and at most two survive, the 180 and 270 turns.
    addTurns(kernel);
    if (mirror)
    {
        TQFilter mirrored(kernel);
        mirrored.Mirror();
        addTurns(&mirrored);
    }
    RemoveDuplicates();
}

void TQFilterSet::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        ThrowListIndexError(index);
}

TQFilter* TQFilterSet::GetFilter(int index) const
{
    CheckIndex(index);
    return Filters[static_cast<size_t>(index)];
}

void TQFilterSet::Delete(int index)
{
    CheckIndex(index);
    // Pointers obtained earlier for this kernel become invalid, and the indexes of later kernels
    // drop by one.
    delete Filters[static_cast<size_t>(index)];
    Filters.erase(Filters.begin() + index);
}

void TQFilterSet::Clear()
{
    for (TQFilter* filter : Filters)
        delete filter;
    Filters.clear();
}

TQFilter* TQFilterSet::FindBySerial(int serial) const
{
    // Copies get new serials, so the serial of a kernel passed to Build does not find the copies
    // made from it.
    const auto found = std::find_if(Filters.begin(), Filters.end(),
                                    [serial](const TQFilter* f) { return f->Serial == serial; });
    return found != Filters.end() ? *found : nullptr;
}

void TQFilterSet::RemoveDuplicates()
{
    // Marking is finished before anything is deleted, so the indexes stay valid during the
    // comparisons. A kernel is marked when a later one is equivalent, which leaves the last of
    // each group.
    std::vector<bool> marked(Filters.size(), false);
    for (size_t i = 0; i < Filters.size(); ++i)
        for (size_t j = i + 1; j < Filters.size() && !marked[i]; ++j)
            marked[i] = Filters[i]->IsEquivalent(Filters[j]);
    // Going backwards keeps the smaller indexes valid: with 0 and 1 marked out of four, 1 goes
    // first, then 0.
    for (size_t i = Filters.size(); i-- > 0;)
        if (marked[i])
            Delete(static_cast<int>(i));
}

void TQFilterSet::SaveToFile(const String& fileName)
{
    std::ostringstream file;
    // Numbering starts at 0 and follows the current order, not the serials. An empty set produces
    // empty content.
    for (size_t k = 0; k < Filters.size(); ++k)
    {
        file << "\nFilter " << k << '\n';
        Filters[k]->WriteRows(file);
    }
    SaveFileAtomic(fileName, file.str());
}
