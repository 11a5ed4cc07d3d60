#pragma once
// Whole-file reads, the buffer type they fill, and atomic whole-file writes. A replacing write
// goes to a new temporary file in the target's folder, is flushed to disk and then renamed over
// the target, so a reader sees either the old or the new contents, never a part.

#include "platform/core/String.h"

#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// Reads all bytes of a file (in one read when its size holds still); false when it cannot be
// opened or read, and bytes is unchanged then.
bool ReadFileBytes(const String& fileName, std::string& bytes);
bool ReadFileBytes(const String& fileName, TBulkBytes& bytes);
// Replaces (or creates) fileName with bytes atomically; an existing file keeps its permission
// bits. On failure the old file is unchanged, no temporary file is left, and false returned.
bool WriteFileAtomic(const String& fileName, std::string_view bytes);
// Writes all bytes to an open descriptor, retrying short writes; false on an error.
bool WriteAllBytes(int fd, std::string_view bytes);
