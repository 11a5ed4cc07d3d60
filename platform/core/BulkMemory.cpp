// Huge-page advice and zeroed blocks: calloc for small ones, an aligned mapping marked for huge
// pages for large ones.

#include "platform/core/BulkMemory.h"

#include <cstdlib>
#include <sys/mman.h>

namespace
{
size_t RoundUp(size_t bytes, size_t step)
{
    return (bytes + step - 1) / step * step;
}

// A mapping of bytes rounded up to 2 MiB that starts on a 2 MiB boundary: a larger mapping is
// made and the unaligned ends are given back.
uint8_t* MapAligned(size_t bytes)
{
    const size_t mapped = RoundUp(bytes, HugePageBytes);
    const size_t reserve = mapped + HugePageBytes;
    void* raw =
        ::mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = RoundUp(start, HugePageBytes);
    if (aligned > start)
        ::munmap(raw, aligned - start);
    const size_t tail = start + reserve - (aligned + mapped);
    if (tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + mapped), tail);
    auto* block = reinterpret_cast<uint8_t*>(aligned);
    AdviseHugePages(block, mapped);
    return block;
}
} // namespace

void AdviseHugePages(void* block, size_t bytes)
{
    const auto first = reinterpret_cast<uintptr_t>(block);
    const uintptr_t start = RoundUp(first, HugePageBytes);
    const uintptr_t end = (first + bytes) / HugePageBytes * HugePageBytes;
    if (end > start)
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

void TZeroedFree::operator()(uint8_t* block) const
{
    if (block == nullptr)
        return;
    if (Bytes >= HugePageBytes)
        ::munmap(block, RoundUp(Bytes, HugePageBytes));
    else
        std::free(block);
}

TZeroedBytes AllocateZeroed(size_t bytes)
{
    uint8_t* block = bytes >= HugePageBytes
                         ? MapAligned(bytes)
                         : static_cast<uint8_t*>(std::calloc(bytes > 0 ? bytes : 1, 1));
    return TZeroedBytes(block, TZeroedFree{bytes});
}
