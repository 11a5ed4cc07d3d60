#pragma once
// Memory for big byte buffers (file images, pixels, pixel planes).
// Faulting in a fresh buffer 4 KiB at a time costs microseconds per page on virtual machines,
// more than filling it; blocks of megabytes therefore ask the kernel for huge pages (one fault
// per 2 MiB). The advice changes no contents and is ignored where huge pages are off.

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

// The allocator of big byte buffers (file images, pixels) that are written whole right after
// they grow: new elements are left uninitialised unless a value is given (assign(n, 0) still
// zeroes), and blocks of megabytes get huge pages, as faulting a fresh buffer in 4 KiB at a
// time costs more than filling it.
template <class T> struct TBulkAllocator
{
    using value_type = T;
    TBulkAllocator() = default;
    template <class U> TBulkAllocator(const TBulkAllocator<U>&) noexcept {}

    T* allocate(size_t count)
    {
        if (count > SIZE_MAX / sizeof(T))
            throw std::bad_array_new_length();
        const size_t bytes = count * sizeof(T);
        void* block = ::operator new(bytes);
        AdviseHugePages(block, bytes);
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) noexcept { ::operator delete(block); }
    template <class U> void construct(U* at) noexcept { ::new (static_cast<void*>(at)) U; }
    template <class U, class... Args> void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const TBulkAllocator&, const TBulkAllocator&) { return true; }
};

using TBulkBytes = std::vector<uint8_t, TBulkAllocator<uint8_t>>;

// The deleter of a zeroed block; it knows the block's size.
struct TZeroedFree
{
    size_t Bytes = 0;
    void operator()(uint8_t* block) const;
};

using TZeroedBytes = std::unique_ptr<uint8_t[], TZeroedFree>;

// bytes zeroed bytes (0 bytes: an empty, non-null block), or null when the system refuses them.
// From HugePageBytes on, a mapping of its own aligned to 2 MiB, zeroed by the system and marked
// for huge pages; below, calloc.
TZeroedBytes AllocateZeroed(size_t bytes);
