// Huge-page advice and big blocks: malloc for small ones; for large ones 2 MiB-aligned mappings
// marked for huge pages, recycled through a cache of freed blocks.
// The cache hands out the smallest cached block that is large enough, trimming its tail to the
// size asked for. A request no cached block can serve first gives the whole cache back, so the
// memory mapped at any time never exceeds what the live blocks plus one new block need by more
// than the cache's bound.

#include "platform/core/BulkMemory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/mman.h>

namespace
{
size_t RoundUp(size_t bytes, size_t step)
{
    return (bytes + step - 1) / step * step;
}

// A mapping of bytes (a multiple of 2 MiB) that starts on a 2 MiB boundary: a larger mapping is
// made and the unaligned ends are given back.
uint8_t* MapAligned(size_t bytes)
{
    const size_t reserve = bytes + HugePageBytes;
    void* raw =
        ::mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = RoundUp(start, HugePageBytes);
    if (aligned > start)
        ::munmap(raw, aligned - start);
    const size_t tail = start + reserve - (aligned + bytes);
    if (tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    auto* block = reinterpret_cast<uint8_t*>(aligned);
    AdviseHugePages(block, bytes);
    return block;
}

struct TBlock
{
    uint8_t* At = nullptr;
    size_t Mapped = 0; // a multiple of 2 MiB
};

// The live big blocks (to tell their size when freed) and the cached ones, oldest first.
class TBlockCache
{
public:
    uint8_t* Take(size_t mapped, bool& fresh)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        TBlock block = TakeCached(mapped);
        fresh = block.At == nullptr;
        if (fresh)
        {
            ReleaseCached(0);
            block = {MapAligned(mapped), mapped};
            if (!block.At)
                return nullptr;
        }
        live_.push_back(block);
        return block.At;
    }

    // False when the block is no big block.
    bool Give(void* at)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = std::find_if(live_.begin(), live_.end(),
                                        [at](const TBlock& block) { return block.At == at; });
        if (found == live_.end())
            return false;
        cached_.push_back(*found);
        cachedBytes_ += found->Mapped;
        *found = live_.back();
        live_.pop_back();
        ReleaseCached(BulkCacheBytes);
        return true;
    }

    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ReleaseCached(0);
    }

    size_t Held()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return cachedBytes_;
    }

private:
    // The smallest cached block of at least mapped bytes, cut down to mapped; none: At null.
    TBlock TakeCached(size_t mapped)
    {
        auto best = cached_.end();
        for (auto it = cached_.begin(); it != cached_.end(); ++it)
            if (it->Mapped >= mapped && (best == cached_.end() || it->Mapped < best->Mapped))
                best = it;
        if (best == cached_.end())
            return {};
        TBlock block = *best;
        cached_.erase(best);
        cachedBytes_ -= block.Mapped;
        if (block.Mapped > mapped)
            ::munmap(block.At + mapped, block.Mapped - mapped);
        block.Mapped = mapped;
        return block;
    }

    // Unmaps the oldest cached blocks until at most limit bytes stay cached.
    void ReleaseCached(size_t limit)
    {
        while (cachedBytes_ > limit)
        {
            const TBlock oldest = cached_.front();
            cached_.erase(cached_.begin());
            cachedBytes_ -= oldest.Mapped;
            ::munmap(oldest.At, oldest.Mapped);
        }
    }

    std::mutex mutex_;
    std::vector<TBlock> live_;
    std::vector<TBlock> cached_;
    size_t cachedBytes_ = 0;
};

TBlockCache& Cache()
{
    // Never destroyed: blocks may be freed by static objects after exit begins.
    static TBlockCache* cache = new TBlockCache;
    return *cache;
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

void* AllocateBulk(size_t bytes, TBulkFill fill)
{
    if (bytes < HugePageBytes)
    {
        const size_t size = std::max<size_t>(bytes, 1);
        return fill == TBulkFill::Zeroed ? std::calloc(size, 1) : std::malloc(size);
    }
    if (bytes > SIZE_MAX - 2 * HugePageBytes)
        return nullptr;
    bool fresh = false;
    uint8_t* block = Cache().Take(RoundUp(bytes, HugePageBytes), fresh);
    // A fresh mapping is zero already.
    if (block && !fresh && fill == TBulkFill::Zeroed)
        std::memset(block, 0, bytes);
    return block;
}

void FreeBulk(void* block) noexcept
{
    if (!block)
        return;
    // Big blocks start on a 2 MiB boundary; malloc's blocks rarely do, and those that happen to
    // are not found among the big ones.
    if (reinterpret_cast<uintptr_t>(block) % HugePageBytes == 0 && Cache().Give(block))
        return;
    std::free(block);
}

void ReleaseBulkCache() noexcept
{
    Cache().Release();
}

size_t BulkCacheHeld() noexcept
{
    return Cache().Held();
}
