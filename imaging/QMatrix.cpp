/*
 * Turns matrix dimensions into an element count before memory is requested, raising the allocation
 * exception for unusable sizes.
 */
#include "imaging/QMatrix.h"

#include <limits>

void ThrowMatrixAllocationError()
{
    throw EOutOfMemory(L"Zorvat: Can not create matrix with new - CreateMatrix(T**& m, long maxX, "
                       L"long maxY)");
}

int64_t MatrixElementCount(long maxX, long maxY)
{
    if (maxX < 0 || maxY < 0 || maxX > std::numeric_limits<int32_t>::max() ||
        maxY > std::numeric_limits<int32_t>::max())
        ThrowMatrixAllocationError();
    // Both factors fit 32 bits, so the 64-bit product cannot overflow; 50000 x 50000 gives
    // 2500000000 and throws.
    const int64_t count = static_cast<int64_t>(maxX) * static_cast<int64_t>(maxY);
    if (count > std::numeric_limits<int32_t>::max())
        ThrowMatrixAllocationError();
    return count;
}
