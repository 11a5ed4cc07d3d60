// Fourier transform, geometry, mean filter, component split and fitted square of the complex
// region.
// FFT: iterative radix-2 decimation in time (bit-reversed order, then m stages of butterflies
// with the twiddle factors from the half-angle recurrence), over rows, then columns. Eight rows
// (or columns) are transformed side by side, interleaved in the work arrays, so the butterflies
// run as vectors; every lane does exactly the operations of a single transform.
// Cost: O(n^2 log n) for an n x n region; the work arrays hold 8 n complex values.
// Geometry: the real and imaginary parts go through the double region's geometry, which samples
// values at the positions and with the weights the mask is sampled with; the base region then
// transforms the mask itself.

#include "imaging/QROIC.h"
#include "imaging/QROID.h"
#include "imaging/QROIScalarFilters.h"
#include "imaging/QROIU.h"
#include "platform/core/Services.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <utility>

namespace
{
constexpr int MaxLanes = 8;

// One transform of 2^m points in each of Lanes interleaved lanes: point i of lane a is
// re[i * Lanes + a], im[i * Lanes + a].
template <int Lanes>
[[gnu::always_inline]] inline void TransformLanes(int direction, int m, double* re, double* im)
{
    const long n = 1L << m;
    long j = 0;
    for (long i = 0; i < n - 1; ++i)
    {
        if (i < j)
            for (int a = 0; a < Lanes; ++a)
            {
                std::swap(re[i * Lanes + a], re[j * Lanes + a]);
                std::swap(im[i * Lanes + a], im[j * Lanes + a]);
            }
        long k = n >> 1;
        while (k <= j)
        {
            j -= k;
            k >>= 1;
        }
        j += k;
    }
    double c1 = -1.0;
    double c2 = 0.0;
    long l2 = 1;
    for (int stage = 0; stage < m; ++stage)
    {
        const long l1 = l2;
        l2 <<= 1;
        double u1 = 1.0;
        double u2 = 0.0;
        for (long first = 0; first < l1; ++first)
        {
            for (long i = first; i < n; i += l2)
            {
                double* __restrict xr = re + i * Lanes;
                double* __restrict xi = im + i * Lanes;
                double* __restrict yr = re + (i + l1) * Lanes;
                double* __restrict yi = im + (i + l1) * Lanes;
                for (int a = 0; a < Lanes; ++a)
                {
                    const double t1 = u1 * yr[a] - u2 * yi[a];
                    const double t2 = u1 * yi[a] + u2 * yr[a];
                    yr[a] = xr[a] - t1;
                    yi[a] = xi[a] - t2;
                    xr[a] += t1;
                    xi[a] += t2;
                }
            }
            const double z = u1 * c1 - u2 * c2;
            u2 = u1 * c2 + u2 * c1;
            u1 = z;
        }
        c2 = std::sqrt((1.0 - c1) / 2.0);
        if (direction == 1)
            c2 = -c2;
        c1 = std::sqrt((1.0 + c1) / 2.0);
    }
    if (direction == 1)
    {
        // 1 / n is a power of two, so the product equals the quotient.
        const double scale = 1.0 / static_cast<double>(n);
        for (long i = 0; i < n * Lanes; ++i)
        {
            re[i] *= scale;
            im[i] *= scale;
        }
    }
}

// Chosen at run time like the other AVX2 kernels, not through target_clones: the resolver of a
// cloned function runs while the program is relocated, before ThreadSanitizer's runtime is set
// up, and crashed every test program that linked it.
__attribute__((target("avx2"))) void TransformEightAvx2(int direction, int m, double* re,
                                                        double* im)
{
    TransformLanes<MaxLanes>(direction, m, re, im);
}

void TransformEight(int direction, int m, double* re, double* im)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        TransformEightAvx2(direction, m, re, im);
    else
        TransformLanes<MaxLanes>(direction, m, re, im);
}

void Transform(int lanes, int direction, int m, double* re, double* im)
{
    switch (lanes)
    {
    case MaxLanes:
        return TransformEight(direction, m, re, im);
    case 4:
        return TransformLanes<4>(direction, m, re, im);
    case 2:
        return TransformLanes<2>(direction, m, re, im);
    default:
        return TransformLanes<1>(direction, m, re, im);
    }
}

bool SamplesValues(int interpolation)
{
    return interpolation == 0 || interpolation == 1;
}

bool IsRightAngle(double degrees)
{
    if (!std::isfinite(degrees))
        return true; // nothing is sampled: the rotation leaves the region as it is
    double angle = std::fmod(degrees, 360.0);
    if (angle < 0)
        angle += 360.0;
    return angle == 0.0 || angle == 90.0 || angle == 180.0 || angle == 270.0 || angle >= 360.0;
}
} // namespace

// ---- Fourier transform --------------------------------------------------------------------------

bool TQROIC::PowerOf2(int n, int& m, int& twoPowM)
{
    long long power = 2;
    m = 1;
    while (power < n)
    {
        power *= 2;
        ++m;
    }
    twoPowM = static_cast<int>(std::min<long long>(power, std::numeric_limits<int>::max()));
    return power == n;
}

bool TQROIC::FFT1D(int direction, int m, double* re, double* im)
{
    TransformLanes<1>(direction, m, re, im);
    return true;
}

bool TQROIC::FFT(int direction)
{
    if (Width != Height)
    {
        ShowMessage(L"Error FFT: Unequal size of x- and y-values");
        return false;
    }
    int m = 0;
    int side = 0;
    if (!PowerOf2(Width, m, side))
        return false;
    const int n = Width;
    const int lanes = std::min(n, MaxLanes);
    // Allocated once before any pass, so a failure leaves the values untouched.
    std::unique_ptr<double[]> re(new (std::nothrow) double[static_cast<size_t>(n) * lanes]);
    std::unique_ptr<double[]> im(new (std::nothrow) double[static_cast<size_t>(n) * lanes]);
    if (!re || !im)
        return false;
    // Rows: lanes consecutive rows, read from each column's contiguous run.
    for (int y0 = 0; y0 < n; y0 += lanes)
    {
        for (int x = 0; x < n; ++x)
            for (int a = 0; a < lanes; ++a)
            {
                re[static_cast<size_t>(x) * lanes + a] = Values[x][y0 + a].real();
                im[static_cast<size_t>(x) * lanes + a] = Values[x][y0 + a].imag();
            }
        Transform(lanes, direction, m, re.get(), im.get());
        for (int x = 0; x < n; ++x)
            for (int a = 0; a < lanes; ++a)
                Values[x][y0 + a] = TComplex(re[static_cast<size_t>(x) * lanes + a],
                                             im[static_cast<size_t>(x) * lanes + a]);
    }
    // Columns: lanes consecutive columns.
    for (int x0 = 0; x0 < n; x0 += lanes)
    {
        for (int a = 0; a < lanes; ++a)
            for (int y = 0; y < n; ++y)
            {
                re[static_cast<size_t>(y) * lanes + a] = Values[x0 + a][y].real();
                im[static_cast<size_t>(y) * lanes + a] = Values[x0 + a][y].imag();
            }
        Transform(lanes, direction, m, re.get(), im.get());
        for (int a = 0; a < lanes; ++a)
            for (int y = 0; y < n; ++y)
                Values[x0 + a][y] = TComplex(re[static_cast<size_t>(y) * lanes + a],
                                             im[static_cast<size_t>(y) * lanes + a]);
    }
    return true;
}

// ---- geometry -----------------------------------------------------------------------------------

template <class PlaneOp, class MaskOp>
void TQROIC::TransformWithMask(bool sampleValues, PlaneOp planeOp, MaskOp maskOp)
{
    std::unique_ptr<TQROID> real;
    std::unique_ptr<TQROID> imaginary;
    if (sampleValues)
    {
        real = std::make_unique<TQROID>(static_cast<const TQROIL*>(this));
        imaginary = std::make_unique<TQROID>(static_cast<const TQROIL*>(this));
        for (int x = 0; x < Width; ++x)
            for (int y = 0; y < Height; ++y)
            {
                real->Values[x][y] = Values[x][y].real();
                imaginary->Values[x][y] = Values[x][y].imag();
            }
        planeOp(*real);
        planeOp(*imaginary);
    }
    maskOp();
    ReplaceValues(Width, Height);
    if (!sampleValues)
        return;
    const int width = std::min(Width, real->Width);
    const int height = std::min(Height, real->Height);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            Values[x][y] = TComplex(real->Values[x][y], imaginary->Values[x][y]);
}

void TQROIC::Resize(int width, int height, int interpolation)
{
    const bool sample = SamplesValues(interpolation);
    if (!sample)
        ShowMessage(L"Internal error #249: Undefinded interpolation function in method resize.");
    TransformWithMask(
        sample, [&](TQROID& plane) { plane.Resize(width, height, interpolation); },
        [&] { TQROIL::Resize(width, height, interpolation); });
}

void TQROIC::ResizeByFactor(double factor, int interpolation)
{
    ResizeByFactors(factor, factor, interpolation);
}

void TQROIC::ResizeByFactors(double factorX, double factorY, int interpolation)
{
    TQROIC::Resize(TruncToInt(Width * factorX + 0.5), TruncToInt(Height * factorY + 0.5),
                   interpolation);
}

void TQROIC::RotateByAngle(double degrees, int interpolation)
{
    const bool sample = SamplesValues(interpolation) || IsRightAngle(degrees);
    if (!sample)
        ShowMessage(L"Internal error #347: Undefinded interpolation function in method resize.");
    TransformWithMask(
        sample, [&](TQROID& plane) { plane.RotateByAngle(degrees, interpolation); },
        [&] { TQROIL::RotateByAngle(degrees, interpolation); });
}

void TQROIC::RotateQuarterTurn(int degrees)
{
    TransformWithMask(
        true, [&](TQROID& plane) { plane.RotateQuarterTurn(degrees); },
        [&] { TQROIL::RotateQuarterTurn(degrees); });
}

void TQROIC::RotateHalfTurn()
{
    TransformWithMask(
        true, [](TQROID& plane) { plane.RotateHalfTurn(); }, [&] { TQROIL::RotateHalfTurn(); });
}

void TQROIC::CorrectDistortion(double k, int interpolation, bool grow)
{
    TransformWithMask(
        SamplesValues(interpolation),
        [&](TQROID& plane) { plane.CorrectDistortion(k, interpolation, grow); },
        [&] { TQROIL::CorrectDistortion(k, interpolation, grow); });
}

void TQROIC::AddBorder(int width)
{
    TransformWithMask(
        true, [&](TQROID& plane) { plane.AddBorder(width); }, [&] { TQROIL::AddBorder(width); });
}

void TQROIC::RemoveBorder()
{
    TransformWithMask(
        true, [](TQROID& plane) { plane.RemoveBorder(); }, [&] { TQROIL::RemoveBorder(); });
}

// ---- filter, split, fitted square ---------------------------------------------------------------

bool TQROIC::FilterMean(int radius, bool allPixels)
{
    if (radius < 1)
        return false;
    SeparableBoxMean<TComplex>(*this, radius, allPixels,
                               [](TComplex sum, int count)
                               { return sum / static_cast<double>(count); });
    return true;
}

TQListTemplate<TQROIC>* TQROIC::SplitComponents(int connectivity)
{
    return SplitValueComponents(*this, connectivity);
}

TQROIC* TQROIC::CreateFitted(const TQROIU* source, int n, unsigned char fill)
{
    auto fitted = std::make_unique<TQROIC>(n, n);
    fitted->FillValue(TComplex(fill, 0.0), true);
    fitted->Fill(1);
    TQROIU copy(source);
    const int larger = std::max(copy.Width, copy.Height);
    if (larger > n)
        copy.ResizeByFactor(static_cast<double>(n) / larger, 0);
    fitted->Paste(&copy, false);
    return fitted.release();
}
