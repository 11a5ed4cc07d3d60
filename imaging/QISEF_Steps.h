#pragma once
// The steps of the ISEF detector that more than one of its files uses (QISEF.cpp: the entries and
// the mirrored border; QISEF_Smoothing.cpp: the recursive filter; QISEF_Gradient.cpp: the
// Laplacian sign and the gradient at its zero crossings; QISEF_Threshold.cpp: the thresholds and
// the edge tracking). Not for use outside the detector.

#include "imaging/QISEF.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace ISEFSteps
{
// The band [margin, n - margin) of a length n.
struct TBand
{
    int First;
    int End;
    bool Holds(int i) const { return i >= First && i < End; }
};

// A negative margin gives the whole length.
inline TBand BandOf(int n, int margin)
{
    const int first = std::max(0, margin);
    return {first, n - first};
}

// The recursive filter of in's columns into out (both w x h), in place in out: out's column x
// holds the anti-causal part until column x is final. Out's column w - 2 and last row keep what
// they held before the x pass (kept: the y pass then reads them). done(x) runs once column x is
// final after both passes, for x in order. For grey and double pictures.
template <class T>
void FilterColumns(const T* const* in, double* const* out, int w, int h, double b,
                   const std::function<void(int)>& done);
extern template void FilterColumns<uint8_t>(const uint8_t* const*, double* const*, int, int, double,
                                            const std::function<void(int)>&);
extern template void FilterColumns<double>(const double* const*, double* const*, int, int, double,
                                           const std::function<void(int)>&);

// A double region of the padded picture's size and mask whose values become the zero-crossing
// gradient; the padded picture's mask is overwritten by the Laplacian sign.
std::unique_ptr<TQROID> GradientInPlace(const TQISEF& detector, TQROIU* padded);

// bytes[i] = bytes[i] == match ? equal : other, sixteen at a time.
void MapBytes(uint8_t* bytes, size_t n, uint8_t match, uint8_t equal, uint8_t other);
} // namespace ISEFSteps
