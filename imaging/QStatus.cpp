#include "imaging/QStatus.h"

#include <bit>

TQStatus* QStatus = nullptr;
int32_t MaxThreadCount = 0;
int32_t ThreadTimeOutMs = 200000;

int CountLowProcessors(uint64_t affinityMask)
{
    return std::popcount(static_cast<uint32_t>(affinityMask & 0xFFFFFFFFu));
}
