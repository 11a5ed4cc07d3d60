#pragma once
// Sixteen histogram counts of 16 bits added, compared and searched as one block of lanes: with
// SSE2 (two registers) or AVX2 (one). Both do the same integer steps, so kernels built on either
// give the same bits. The constant-time median and the rank filter slide their histograms with
// these; callers compile their AVX2 kernel with target("avx2") and flatten, and choose it at run
// time with __builtin_cpu_supports.

#include <cstdint>
#include <immintrin.h>

constexpr int CountLaneCount = 16;

// Sixteen 16-bit counts, aligned for whole-register loads.
struct alignas(32) TCounts
{
    uint16_t Lanes[CountLaneCount];
};

// 16 lanes in two SSE2 registers. Arithmetic wraps; every total that is compared fits 16 bits.
struct TSse2Lanes
{
    using TStored = TCounts;

    struct TVector
    {
        __m128i Low;
        __m128i High;
    };

    static void Load(TVector& v, const TCounts& at)
    {
        const auto* in = reinterpret_cast<const __m128i*>(at.Lanes);
        v.Low = _mm_load_si128(in);
        v.High = _mm_load_si128(in + 1);
    }
    static void Store(TCounts& at, const TVector& v)
    {
        auto* out = reinterpret_cast<__m128i*>(at.Lanes);
        _mm_store_si128(out, v.Low);
        _mm_store_si128(out + 1, v.High);
    }
    static void Clear(TVector& v) { v.Low = v.High = _mm_setzero_si128(); }
    static void Add(TVector& v, const TCounts& at)
    {
        const auto* in = reinterpret_cast<const __m128i*>(at.Lanes);
        v.Low = _mm_add_epi16(v.Low, _mm_load_si128(in));
        v.High = _mm_add_epi16(v.High, _mm_load_si128(in + 1));
    }
    static void Subtract(TVector& v, const TCounts& at)
    {
        const auto* in = reinterpret_cast<const __m128i*>(at.Lanes);
        v.Low = _mm_sub_epi16(v.Low, _mm_load_si128(in));
        v.High = _mm_sub_epi16(v.High, _mm_load_si128(in + 1));
    }
    // v = from - lane i of lanes, in every lane.
    static void LessLane(TVector& v, const TVector& from, const TVector& lanes, int i)
    {
        TCounts stored;
        Store(stored, lanes);
        const __m128i lane = _mm_set1_epi16(static_cast<short>(stored.Lanes[i]));
        v.Low = _mm_sub_epi16(from.Low, lane);
        v.High = _mm_sub_epi16(from.High, lane);
    }
    static void Broadcast(TVector& v, uint32_t value)
    {
        v.Low = v.High = _mm_set1_epi16(static_cast<short>(value));
    }
    // The leading lanes at or below the lanes of bound.
    static int CountAtMost(const TVector& v, const TVector& bound)
    {
        const __m128i zero = _mm_setzero_si128();
        // A lane is at most the bound exactly when the saturating difference is 0.
        const __m128i low = _mm_cmpeq_epi16(_mm_subs_epu16(v.Low, bound.Low), zero);
        const __m128i high = _mm_cmpeq_epi16(_mm_subs_epu16(v.High, bound.High), zero);
        const auto leading = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
        // popcnt is not in the baseline instruction set; a trailing-ones count is.
        return __builtin_ctz(~leading);
    }
};

// The same steps on one AVX2 register.
struct TAvx2Lanes
{
    using TStored = TCounts;

    struct TVector
    {
        __m256i All;
    };

    __attribute__((target("avx2"))) static void Load(TVector& v, const TCounts& at)
    {
        v.All = _mm256_load_si256(reinterpret_cast<const __m256i*>(at.Lanes));
    }
    __attribute__((target("avx2"))) static void Store(TCounts& at, const TVector& v)
    {
        _mm256_store_si256(reinterpret_cast<__m256i*>(at.Lanes), v.All);
    }
    __attribute__((target("avx2"))) static void Clear(TVector& v)
    {
        v.All = _mm256_setzero_si256();
    }
    __attribute__((target("avx2"))) static void Add(TVector& v, const TCounts& at)
    {
        v.All =
            _mm256_add_epi16(v.All, _mm256_load_si256(reinterpret_cast<const __m256i*>(at.Lanes)));
    }
    __attribute__((target("avx2"))) static void Subtract(TVector& v, const TCounts& at)
    {
        v.All =
            _mm256_sub_epi16(v.All, _mm256_load_si256(reinterpret_cast<const __m256i*>(at.Lanes)));
    }
    __attribute__((target("avx2"))) static void LessLane(TVector& v, const TVector& from,
                                                         const TVector& lanes, int i)
    {
        TCounts stored;
        Store(stored, lanes);
        v.All = _mm256_sub_epi16(from.All, _mm256_set1_epi16(static_cast<short>(stored.Lanes[i])));
    }
    __attribute__((target("avx2"))) static void Broadcast(TVector& v, uint32_t value)
    {
        v.All = _mm256_set1_epi16(static_cast<short>(value));
    }
    __attribute__((target("avx2"))) static int CountAtMost(const TVector& v, const TVector& bound)
    {
        const __m256i atMost =
            _mm256_cmpeq_epi16(_mm256_subs_epu16(v.All, bound.All), _mm256_setzero_si256());
        // Two mask bits per lane; the 64-bit complement is never 0.
        const auto leading = static_cast<uint32_t>(_mm256_movemask_epi8(atMost));
        return __builtin_ctzll(~static_cast<uint64_t>(leading)) / 2;
    }
};

// The registers of a two-level rank search over a window: its coarse totals, the fine totals of
// one coarse bin, and the rank in every lane; all 0 to start.
template <typename TLanes> struct TRankSearch
{
    TRankSearch()
    {
        TLanes::Clear(Coarse);
        TLanes::Clear(Fine);
        TLanes::Clear(Rank);
    }
    typename TLanes::TVector Coarse;
    typename TLanes::TVector Fine;
    typename TLanes::TVector Rank;
};
