// Grey-value filters and statistics of TVxImageData (placeholders until they are built).

#include "analysis/VxImageData.h"

#include "platform/core/Exceptions.h"

void TVxImageData::PercentileFilter(int, float, TProgressBar*, int, int)
{
    throw EInvalidOperation(L"not built");
}

void TVxImageData::MeanFilter(int)
{
    throw EInvalidOperation(L"not built");
}

bool TVxImageData::Mean(double&)
{
    throw EInvalidOperation(L"not built");
}

bool TVxImageData::StdDev(double&) const
{
    throw EInvalidOperation(L"not built");
}

int TVxImageData::GradientWeightedLevel() const
{
    throw EInvalidOperation(L"not built");
}

bool TVxImageData::Difference(const TVxImageData*)
{
    throw EInvalidOperation(L"not built");
}

bool TVxImageData::NormalisedProduct(const TVxImageData*)
{
    throw EInvalidOperation(L"not built");
}

uint8_t TVxImageData::Min() const
{
    throw EInvalidOperation(L"not built");
}

uint8_t TVxImageData::Max() const
{
    throw EInvalidOperation(L"not built");
}

void TVxImageData::ContrastStretch()
{
    throw EInvalidOperation(L"not built");
}

int TVxImageData::Area() const
{
    throw EInvalidOperation(L"not built");
}

bool TVxImageData::Centroid(float&, float&) const
{
    throw EInvalidOperation(L"not built");
}

int TVxImageData::Median(bool) const
{
    throw EInvalidOperation(L"not built");
}

int TVxImageData::Percentile(float, bool) const
{
    throw EInvalidOperation(L"not built");
}

int TVxImageData::AutoThreshold(int) const
{
    throw EInvalidOperation(L"not built");
}

double TVxImageData::FindBimodalSplit(const int*, int, int)
{
    throw EInvalidOperation(L"not built");
}

void TVxImageData::QuickSortInt(int*, int, int)
{
    throw EInvalidOperation(L"not built");
}

void TVxImageData::SortValues(int*, int)
{
    throw EInvalidOperation(L"not built");
}

bool TVxImageData::CalcAreaAndPerimeter(double&, double&) const
{
    throw EInvalidOperation(L"not built");
}
