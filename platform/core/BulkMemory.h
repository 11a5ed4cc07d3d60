#pragma once
// Memory for big buffers (file images, pixels, pixel planes, matrices).
// Faulting in a fresh buffer costs more than most passes over it: the kernel zeroes every page
// first, and 4 KiB at a time costs microseconds per page on virtual machines. Blocks of
// megabytes are therefore 2 MiB-aligned mappings marked for huge pages, and freed ones are kept
// in a small cache and handed out again, so repeated work on pictures of one size reuses pages
// already faulted in. Smaller blocks come from malloc.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

inline constexpr size_t HugePageBytes = size_t{2} << 20;

// Asks the kernel to back the whole 2 MiB pages inside the block with huge pages; a hint that
// changes no contents, ignored where huge pages are off.
void AdviseHugePages(void* block, size_t bytes);

enum class TBulkFill
{
    Zeroed,
    Uninitialised, // for buffers the caller writes whole right away
};

// A block of bytes (0 bytes: a non-null block), or null when the system refuses it. From
// HugePageBytes on it is 2 MiB-aligned; a reused block is zeroed only when fill asks for it.
void* AllocateBulk(size_t bytes, TBulkFill fill);
// Frees a block from AllocateBulk (null is ignored). Big blocks go to the cache, which keeps at
// most BulkCacheBytes and gives the oldest back to the system: enough for a plane of a
// 64-megapixel picture, small enough that what it holds adds nothing to the peak of a whole
// analysis.
void FreeBulk(void* block) noexcept;
inline constexpr size_t BulkCacheBytes = size_t{64} << 20;
// Gives every cached block back to the system (at the end of a big piece of work).
void ReleaseBulkCache() noexcept;
// The bytes the cache holds now.
size_t BulkCacheHeld() noexcept;

// The allocator of big byte buffers (file images, pixels) that are written whole right after
// they grow: new elements are left uninitialised unless a value is given (assign(n, 0) still
// zeroes), and the memory comes from AllocateBulk.
template <class T> struct TBulkAllocator
{
    using value_type = T;
    TBulkAllocator() = default;
    template <class U> TBulkAllocator(const TBulkAllocator<U>&) noexcept {}

    T* allocate(size_t count)
    {
        if (count > SIZE_MAX / sizeof(T))
            throw std::bad_array_new_length();
        void* block = AllocateBulk(count * sizeof(T), TBulkFill::Uninitialised);
        if (!block)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) noexcept { FreeBulk(block); }
    template <class U> void construct(U* at) noexcept { ::new (static_cast<void*>(at)) U; }
    template <class U, class... Args> void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const TBulkAllocator&, const TBulkAllocator&) { return true; }
};

using TBulkBytes = std::vector<uint8_t, TBulkAllocator<uint8_t>>;

struct TBulkFree
{
    void operator()(uint8_t* block) const noexcept { FreeBulk(block); }
};

using TBulkBlock = std::unique_ptr<uint8_t[], TBulkFree>;

// bytes bytes filled as asked, or null when the system refuses them.
inline TBulkBlock AllocateBlock(size_t bytes, TBulkFill fill)
{
    return TBulkBlock(static_cast<uint8_t*>(AllocateBulk(bytes, fill)));
}
inline TBulkBlock AllocateZeroed(size_t bytes)
{
    return AllocateBlock(bytes, TBulkFill::Zeroed);
}
