// Contour operations of TVxImageData (placeholders until they are built).

#include "analysis/VxImageData.h"

#include "platform/core/Exceptions.h"

void TVxImageData::FindContour()
{
    throw EInvalidOperation(L"not built");
}

void TVxImageData::KeepEveryNthContourPoint(int)
{
    throw EInvalidOperation(L"not built");
}

void TVxImageData::FindLongestChord()
{
    throw EInvalidOperation(L"not built");
}

std::unique_ptr<TContourLine> TVxImageData::FindNeckLine() const
{
    throw EInvalidOperation(L"not built");
}

bool TVxImageData::PointsToMask(const TContourPoints*)
{
    throw EInvalidOperation(L"not built");
}
