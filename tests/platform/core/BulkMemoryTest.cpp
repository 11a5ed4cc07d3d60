#include "platform/core/BulkMemory.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
TEST(ZeroedMemory, EverySizeIsZeroedWritableAndLargeBlocksAreAligned)
{
    for (const size_t bytes : {size_t{0}, size_t{1}, size_t{4097}, HugePageBytes - 1, HugePageBytes,
                               5 * HugePageBytes + 3})
    {
        const TZeroedBytes block = AllocateZeroed(bytes);
        ASSERT_NE(block.get(), nullptr) << bytes;
        EXPECT_TRUE(std::all_of(block.get(), block.get() + bytes, [](uint8_t b) { return b == 0; }))
            << bytes;
        std::memset(block.get(), 0xA5, bytes);
        if (bytes >= HugePageBytes)
        {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block.get()) % HugePageBytes, 0u) << bytes;
        }
    }
}

TEST(ZeroedMemory, AFreedLargeBlockIsGivenBackAndANewOneIsZeroAgain)
{
    const size_t bytes = 3 * HugePageBytes;
    for (int round = 0; round < 3; ++round)
    {
        TZeroedBytes block = AllocateZeroed(bytes);
        ASSERT_NE(block.get(), nullptr);
        EXPECT_EQ(block[bytes / 2], 0) << round;
        EXPECT_EQ(block[bytes - 1], 0) << round;
        std::memset(block.get(), 0xFF, bytes);
    }
}
} // namespace
