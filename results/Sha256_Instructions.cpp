// SHA-256 with the x86 SHA extensions: sha256rnds2 runs two rounds on the state held as the
// register pair ABEF/CDGH, sha256msg1/msg2 extend the message schedule four words at a time.
// Chosen at run time from cpuid (SHA, SSSE3 and SSE4.1), so the build needs no special flags
// and other processors take the portable rounds.

#include "results/Sha256_Blocks.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>

namespace
{

bool CpuHasShaInstructions()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    const bool ssse3 = (ecx & (1u << 9)) != 0;
    const bool sse41 = (ecx & (1u << 19)) != 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx))
        return false;
    const bool sha = (ebx & (1u << 29)) != 0;
    return ssse3 && sse41 && sha;
}

__attribute__((target("sha,sse4.1"))) void
ShaInstructionBlocks(uint32_t state[8], const uint8_t* data, uint64_t blocks)
{
    const uint32_t* k = Sha256RoundConstants();
    // Byte order of each 32-bit word reversed: the message is big-endian.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);

    // DCBA/HGFE as stored -> ABEF/CDGH as the instructions want them.
    __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);
    __m128i state1 =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);

    for (; blocks > 0; --blocks, data += 64)
    {
        const __m128i savedAbef = state0;
        const __m128i savedCdgh = state1;
        __m128i msg[4];
        for (int i = 0; i < 4; ++i)
            msg[i] = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), byteSwap);

#pragma GCC unroll 16
        for (int group = 0; group < 16; ++group)
        {
            __m128i& current = msg[group % 4];
            __m128i& previous = msg[(group + 3) % 4];
            __m128i& next = msg[(group + 1) % 4];
            __m128i words = _mm_add_epi32(
                current, _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + 4 * group)));
            state1 = _mm_sha256rnds2_epu32(state1, state0, words);
            // Words 16.. of the schedule: the next group's words once the current are known.
            if (group >= 3 && group <= 14)
            {
                next = _mm_add_epi32(next, _mm_alignr_epi8(current, previous, 4));
                next = _mm_sha256msg2_epu32(next, current);
            }
            words = _mm_shuffle_epi32(words, 0x0E);
            state0 = _mm_sha256rnds2_epu32(state0, state1, words);
            if (group >= 1 && group <= 12)
                previous = _mm_sha256msg1_epu32(previous, current);
        }
        state0 = _mm_add_epi32(state0, savedAbef);
        state1 = _mm_add_epi32(state1, savedCdgh);
    }

    tmp = _mm_shuffle_epi32(state0, 0x1B);
    state1 = _mm_shuffle_epi32(state1, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(tmp, state1, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(state1, tmp, 8));
}

using TBlocksFunction = void (*)(uint32_t*, const uint8_t*, uint64_t);

TBlocksFunction ChosenBlocks()
{
    static const TBlocksFunction chosen =
        CpuHasShaInstructions() ? ShaInstructionBlocks : Sha256PortableBlocks;
    return chosen;
}

} // namespace

void Sha256Blocks(uint32_t state[8], const uint8_t* data, uint64_t blocks)
{
    ChosenBlocks()(state, data, blocks);
}

bool Sha256UsesInstructions()
{
    return ChosenBlocks() != Sha256PortableBlocks;
}

#else

void Sha256Blocks(uint32_t state[8], const uint8_t* data, uint64_t blocks)
{
    Sha256PortableBlocks(state, data, blocks);
}

bool Sha256UsesInstructions()
{
    return false;
}

#endif
