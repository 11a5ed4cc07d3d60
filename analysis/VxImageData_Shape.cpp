// Skeleton and shape operations of TVxImageData (placeholders until they are built).

#include "analysis/VxImageData.h"

#include "platform/core/Exceptions.h"

void TVxImageData::Thin()
{
    throw EInvalidOperation(L"not built");
}

void TVxImageData::FindSkeletonNodes()
{
    throw EInvalidOperation(L"not built");
}

void TVxImageData::SmoothMask()
{
    throw EInvalidOperation(L"not built");
}

void TVxImageData::ShrinkWrapContour()
{
    throw EInvalidOperation(L"not built");
}

void TVxImageData::DistanceMap()
{
    throw EInvalidOperation(L"not built");
}
