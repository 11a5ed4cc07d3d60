/*
 * Checks zeroed allocation, the reuse of freed large blocks through a cache, and the growth of
 * TBulkBytes vectors. The cache outlives a single test, so the BulkCache fixture empties it before
 * and after each of its tests, and BulkCacheHeld then reflects only what that test freed. Blocks
 * are filled with a known byte before they are freed, because only then does a later read show
 * whether reuse cleared them.
 */
#include "platform/core/BulkMemory.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
TEST(ZeroedMemory, EverySizeIsZeroedWritableAndLargeBlocksAreAligned)
{
    // The sizes sit on both sides of the huge page boundary. Size 0 must still give a non-null
    // pointer, while its zero check passes trivially on an empty range.
    for (const size_t bytes : {size_t{0}, size_t{1}, size_t{4097}, HugePageBytes - 1, HugePageBytes,
                               5 * HugePageBytes + 3})
    {
        const TBulkBlock block = AllocateZeroed(bytes);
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
        // The block dies at the end of each round, filled with 0xFF, so stale contents would show
        // up as 255 in the next round.
        TBulkBlock block = AllocateZeroed(bytes);
        ASSERT_NE(block.get(), nullptr);
        EXPECT_EQ(block[bytes / 2], 0) << round;
        EXPECT_EQ(block[bytes - 1], 0) << round;
        std::memset(block.get(), 0xFF, bytes);
    }
}
} // namespace

namespace
{
bool AllBytes(const uint8_t* block, size_t bytes, uint8_t value)
{
    return std::all_of(block, block + bytes, [value](uint8_t b) { return b == value; });
}

class BulkCache : public ::testing::Test
{
protected:
    void SetUp() override { ReleaseBulkCache(); }
    void TearDown() override { ReleaseBulkCache(); }
};

TEST_F(BulkCache, AFreedBlockServesTheNextRequestItFitsZeroedOnlyWhenAsked)
{
    const size_t bytes = 4 * HugePageBytes;
    auto* first = static_cast<uint8_t*>(AllocateBulk(bytes, TBulkFill::Uninitialised));
    ASSERT_NE(first, nullptr);
    std::memset(first, 0x5A, bytes);
    FreeBulk(first);
    EXPECT_EQ(BulkCacheHeld(), bytes);

    // A smaller request takes the block and the rest of it is given back.
    const size_t smaller = 2 * HugePageBytes + 10;
    auto* again = static_cast<uint8_t*>(AllocateBulk(smaller, TBulkFill::Uninitialised));
    ASSERT_EQ(again, first);
    EXPECT_EQ(BulkCacheHeld(), 0u);
    EXPECT_TRUE(AllBytes(again, smaller, 0x5A));
    FreeBulk(again);
    // Two huge pages and 10 bytes round up to three pages, so only three of the original four
    // return to the cache.
    EXPECT_EQ(BulkCacheHeld(), 3 * HugePageBytes);

    const TBulkBlock zeroed = AllocateZeroed(smaller);
    ASSERT_EQ(zeroed.get(), first);
    EXPECT_TRUE(AllBytes(zeroed.get(), smaller, 0));
}

TEST_F(BulkCache, ARequestNoCachedBlockServesGivesTheCacheBack)
{
    void* one = AllocateBulk(HugePageBytes, TBulkFill::Zeroed);
    void* three = AllocateBulk(3 * HugePageBytes, TBulkFill::Zeroed);
    FreeBulk(one);
    FreeBulk(three);
    EXPECT_EQ(BulkCacheHeld(), 4 * HugePageBytes);
    // The cached blocks of one and three pages add up to four, but neither can hold eight, so both
    // are given up.
    auto* large = static_cast<uint8_t*>(AllocateBulk(8 * HugePageBytes, TBulkFill::Zeroed));
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(BulkCacheHeld(), 0u);
    EXPECT_TRUE(AllBytes(large, 8 * HugePageBytes, 0));
    FreeBulk(large);
}

TEST_F(BulkCache, HoldsAtMostItsBoundAndSmallBlocksNeverEnterIt)
{
    std::vector<void*> blocks;
    // Four blocks of a third each come to about 4/3 of the bound, so the cache cannot keep them
    // all.
    const size_t bytes = BulkCacheBytes / 3;
    for (int i = 0; i < 4; ++i)
        blocks.push_back(AllocateBulk(bytes, TBulkFill::Uninitialised));
    for (void* block : blocks)
    {
        ASSERT_NE(block, nullptr);
        FreeBulk(block);
    }
    EXPECT_LE(BulkCacheHeld(), BulkCacheBytes);
    EXPECT_GT(BulkCacheHeld(), 0u);
    ReleaseBulkCache();

    void* small = AllocateBulk(HugePageBytes - 1, TBulkFill::Uninitialised);
    ASSERT_NE(small, nullptr);
    FreeBulk(small);
    EXPECT_EQ(BulkCacheHeld(), 0u);
}

TEST_F(BulkCache, BulkByteVectorsOfEverySizeKeepTheirContentsWhenTheyGrow)
{
    TBulkBytes bytes;
    for (const size_t size : {size_t{10}, HugePageBytes + 1, 3 * HugePageBytes, size_t{100}})
    {
        // Only the shorter of the old and new lengths must survive: 0, 10, HugePageBytes + 1 and
        // finally 100 bytes. The pattern wraps at 256, so index 37 holds 259 - 256 = 3.
        const size_t kept = std::min(bytes.size(), size);
        bytes.resize(size);
        bytes.shrink_to_fit();
        for (size_t i = 0; i < kept; ++i)
            ASSERT_EQ(bytes[i], uint8_t(i * 7)) << size;
        for (size_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(i * 7);
    }
}
} // namespace
