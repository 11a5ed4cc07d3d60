// The analysis-region mask of the working data (placeholder until it is built).

#include "analysis/AnalysisData.h"

#include "platform/core/Exceptions.h"

void TAnalysisData::ApplyAnalysisRegion()
{
    throw EInvalidOperation(L"not built");
}
