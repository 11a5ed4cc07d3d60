#pragma once
// Square-window median of an 8-bit plane in constant time per pixel (Perreault and Hebert,
// "Median filtering in constant time", 2007).
//   Result: every destination pixel (each channel) is the value at 0-based rank 2r(r + 1) of the
//   (2r + 1)^2 source window around it; samples outside the plane take the nearest edge pixel.
//   Algorithm: one two-level histogram (16 coarse, 256 fine 16-bit counts) per column, slid down
//   one row at a time, and one for the window, slid right one column at a time; the fine counts
//   of the window are brought up to date lazily, only for the coarse bin the search visits.
//   Counts are kept as running totals (the count below each bin), so each search is a single
//   comparison of 16 lanes.
//   Stripes: the column histograms of a stripe fit the memory budget; stripes overlap by 2r
//   columns, which are filtered twice.
//   Edges: a plane not wider than 2r, or a radius above 127 (the 16-bit counts would overflow),
//   is filtered by a sliding 256-bin histogram with the same meaning (cost grows with r there).
//   Radius 0 copies the plane.
//   Kernels: SSE2, or AVX2 where the processor has it; they take the same integer steps, so
//   every kernel gives the same bits.

#include <cstdint>

// Steps are in bytes; source and destination must not overlap.
void MedianFilterConstantTime(const uint8_t* source, uint8_t* destination, int width, int height,
                              int sourceStep, int destinationStep, int radius, int channels,
                              unsigned memoryBudget);

// The filter over a region's block of width x height pixels of pixelBytes bytes each, stored
// column after column: the first byte of each pixel is filtered into destination, a block of one
// byte per pixel in the same order. The budget is one byte per pixel. The plane filtered is the
// region transposed, which leaves a square-window median unchanged.
void MedianFilterColumnBlock(const uint8_t* block, int pixelBytes, uint8_t* destination, int width,
                             int height, int radius);

enum class TMedianKernel
{
    Sse2,
    Avx2,
};

// True when this processor can run the kernel.
bool MedianKernelRuns(TMedianKernel kernel);
// AVX2 where this processor has it, else SSE2.
TMedianKernel FastestMedianKernel();

// MedianFilterConstantTime on the kernel given (for tests and benchmarks); one this processor
// cannot run is replaced by SSE2.
void MedianFilterConstantTimeOn(TMedianKernel kernel, const uint8_t* source, uint8_t* destination,
                                int width, int height, int sourceStep, int destinationStep,
                                int radius, int channels, unsigned memoryBudget);

// The same result by a sliding 256-bin histogram over the edge-replicated window; any radius and
// any plane width.
void MedianFilterHistogram(const uint8_t* source, uint8_t* destination, int width, int height,
                           int sourceStep, int destinationStep, int radius, int channels);
