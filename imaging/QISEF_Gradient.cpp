// The Laplacian sign and the adaptive gradient at its zero crossings (contract in QISEF.h). The
// gradient replaces the smoothed values a few columns behind the window, so that the detector
// needs one double plane; the Laplacian sign goes into the padded picture's mask.

#include "imaging/QISEF_Steps.h"

#include <array>
#include <vector>

using namespace ISEFSteps;

namespace
{
// Column x of the Laplacian sign: 1 inside the band where smoothed > unsmoothed, else 0.
template <class T>
void SignColumn(const double* smoothed, const T* unsmoothed, uint8_t* sign, int h, bool inBand,
                TBand rows)
{
    std::fill_n(sign, h, 0);
    if (!inBand)
        return;
    for (int y = rows.First; y < rows.End; ++y)
        sign[y] = smoothed[y] > unsmoothed[y] ? 1 : 0;
}

// The zero-crossing test of row y with the sign and smoothed columns x - 1, x and x + 1: the
// first rule that applies. Without branches, since crossings are scattered: every rule is
// evaluated and the first that applies selected.
inline bool CrossesZero(const uint8_t* lLeft, const uint8_t* l, const uint8_t* lRight,
                        const double* sLeft, const double* s, const double* sRight, int y)
{
    const bool right = lRight[y] != 1;
    const bool below = l[y + 1] == 0;
    const bool left = lLeft[y] != 0;
    const bool byRight = sRight[y] > sLeft[y];
    const bool byBelow = s[y + 1] > s[y - 1];
    const bool byLeft = (l[y - 1] == 0) & (s[y - 1] > s[y + 1]);
    const bool otherwise = sLeft[y] > sRight[y];
    const bool beyondBelow = (left & byLeft) | ((!left) & otherwise);
    const bool beyondRight = (below & byBelow) | ((!below) & beyondBelow);
    return (right & byRight) | ((!right) & beyondRight);
}

// The mean of the negative side minus the mean of the positive side; a mean over no pixel is 0.
double MeanDifference(double negative, int negatives, double positive, int positives)
{
    const double meanNegative = negatives > 0 ? negative / negatives : 0.0;
    const double meanPositive = positives > 0 ? positive / positives : 0.0;
    return meanNegative - meanPositive;
}

// The adaptive gradient at (x, y): the window is added x outer, y inner.
double WindowGradient(const uint8_t* const* l, const double* const* s, int x, int y, int k)
{
    double positive = 0.0;
    double negative = 0.0;
    int positives = 0;
    for (int i = x - k; i <= x + k; ++i)
        for (int j = y - k; j <= y + k; ++j)
        {
            const bool one = l[i][j] == 1;
            (one ? positive : negative) += s[i][j];
            positives += one ? 1 : 0;
        }
    const int negatives = (2 * k + 1) * (2 * k + 1) - positives;
    return MeanDifference(negative, negatives, positive, positives);
}

// Two doubles added lane by lane, each an ordinary double addition.
using TPair = double __attribute__((vector_size(16)));
using TBits = int64_t __attribute__((vector_size(16)));

// The window columns of the adaptive gradient split by sign: per row the pair (smoothed value
// where the sign is 1 else +0.0, the other way round), and the running count of ones, for the
// 2k + 1 columns around the current one.
class TWindowColumns
{
public:
    static constexpr size_t Lanes = 8;

    TWindowColumns(int h, int k)
        : k_(k), slots_(static_cast<size_t>(std::max(0, 2 * k + 1))),
          length_(static_cast<size_t>(h) + 1), sides_(slots_ * length_), ones_(slots_ * length_)
    {
    }

    // Makes the columns around x ready; x grows from call to call.
    void Around(int x, const double* const* s, const uint8_t* const* l, int h)
    {
        for (int c = std::max(next_, x - k_); c <= x + k_; ++c)
        {
            const size_t at = Slot(c);
            TPair* sides = sides_.data() + at;
            int* ones = ones_.data() + at;
            ones[0] = 0;
            for (int y = 0; y < h; ++y)
            {
                // Without branches: the value on its side, +0.0 on the other.
                const int64_t one = l[c][y] == 1;
                const TBits side{-one, one - 1};
                sides[y] = reinterpret_cast<TPair>(
                    reinterpret_cast<TBits>(TPair{s[c][y], s[c][y]}) & side);
                ones[y + 1] = ones[y] + static_cast<int>(one);
            }
        }
        next_ = std::max(next_, x + k_ + 1);
    }

    // The adaptive gradients of Lanes rows ys of column x. Each row adds its window in the order
    // of the one-pixel form (x outer, y inner), so the sums are the same bits; the rows side by
    // side only let the independent sums run together.
    void Gradients(int x, const int* ys, double* gradients) const
    {
        std::array<TPair, Lanes> sums{};
        std::array<int, Lanes> positives{};
        for (int i = x - k_; i <= x + k_; ++i)
        {
            const size_t at = Slot(i);
            std::array<const TPair*, Lanes> rows{};
#pragma GCC unroll 8
            for (size_t r = 0; r < Lanes; ++r)
            {
                const auto first = static_cast<size_t>(ys[r] - k_);
                rows[r] = sides_.data() + at + first;
                positives[r] +=
                    ones_[at + first + static_cast<size_t>(2 * k_ + 1)] - ones_[at + first];
            }
            for (size_t j = 0; j <= static_cast<size_t>(2 * k_); ++j)
#pragma GCC unroll 8
                for (size_t r = 0; r < Lanes; ++r)
                    sums[r] += rows[r][j];
        }
        const int cells = (2 * k_ + 1) * (2 * k_ + 1);
        for (size_t r = 0; r < Lanes; ++r)
            gradients[r] =
                MeanDifference(sums[r][1], cells - positives[r], sums[r][0], positives[r]);
    }

private:
    size_t Slot(int c) const
    {
        return static_cast<size_t>(c) % slots_ * length_;
    }

    int k_;
    size_t slots_;
    size_t length_;
    std::vector<TPair> sides_;
    std::vector<int> ones_;
    int next_ = 0;
};

// The gradient at the zero crossings of s inside the band, 0 elsewhere, into out (w x h), which
// may be s itself: each column is held back until no window reads its smoothed values any more.
// The band is narrowed where the window would leave the picture.
void GradientColumns(double* const* out, const double* const* s, const uint8_t* const* l, int w,
                     int h, int margin, int k)
{
    const int reach = std::max(1, k);
    const int edge = std::max(margin, reach);
    const TBand columns = BandOf(w, edge);
    const TBand rows = BandOf(h, edge);
    const auto column = static_cast<size_t>(h);
    const auto slots = static_cast<size_t>(reach) + 1;
    std::vector<double> held(slots * column);
    auto slot = [&](int x) { return held.data() + static_cast<size_t>(x) % slots * column; };
    constexpr size_t Lanes = TWindowColumns::Lanes;
    TWindowColumns window(h, k);
    std::vector<int> crossings(column + Lanes);
    for (int x = 0; x < w; ++x)
    {
        double* g = slot(x);
        std::fill_n(g, h, 0.0);
        size_t count = 0;
        if (columns.Holds(x))
        {
            window.Around(x, s, l, h);
            // Without branches: the row is written in any case and counted when it crosses.
            for (int y = rows.First; y < rows.End; ++y)
            {
                crossings[count] = y;
                count += (l[x][y] == 1) &
                         CrossesZero(l[x - 1], l[x], l[x + 1], s[x - 1], s[x], s[x + 1], y);
            }
        }
        // The last group is filled up with its first row, which is then rated more than once.
        const size_t last = count - count % Lanes;
        for (size_t n = count; n % Lanes != 0; ++n)
            crossings[n] = crossings[last];
        for (size_t n = 0; n < count; n += Lanes)
        {
            std::array<double, Lanes> rated{};
            window.Gradients(x, crossings.data() + n, rated.data());
            for (size_t r = 0; r < Lanes; ++r)
                g[crossings[n + r]] = rated[r];
        }
        if (x >= reach)
            std::copy_n(slot(x - reach), h, out[x - reach]);
    }
    for (int x = std::max(0, w - reach); x < w; ++x)
        std::copy_n(slot(x), h, out[x]);
}
} // namespace

std::unique_ptr<TQROID> ISEFSteps::GradientInPlace(const TQISEF& detector, TQROIU* padded)
{
    const int w = padded->Width;
    const int h = padded->Height;
    auto smoothed = std::make_unique<TQROID>(w, h, TBulkFill::Uninitialised);
    if (w < 1 || h < 1)
        return smoothed;
    const size_t count = static_cast<size_t>(w) * h;
    std::copy_n(padded->Mask[0], count, smoothed->Mask[0]);
    double** s = smoothed->Values;
    uint8_t** v = padded->Values;
    // The parts the x pass keeps start as the unsmoothed values.
    if (w >= 2)
        std::copy_n(v[w - 2], h, s[w - 2]);
    for (int x = 0; x < w; ++x)
        s[x][h - 1] = v[x][h - 1];
    const TBand columns = BandOf(w, detector.Margin);
    const TBand rows = BandOf(h, detector.Margin);
    FilterColumns(v, s, w, h, detector.B,
                  [&](int x)
                  { SignColumn(s[x], v[x], padded->Mask[x], h, columns.Holds(x), rows); });
    GradientColumns(s, s, padded->Mask, w, h, detector.Margin, detector.Window / 2);
    return smoothed;
}

std::unique_ptr<TQROIL> TQISEF::LaplacianSign(const TQROID* smoothed,
                                              const TQROID* unsmoothed) const
{
    const int w = smoothed->Width;
    const int h = smoothed->Height;
    auto sign = std::make_unique<TQROIL>(w, h, TBulkFill::Uninitialised);
    const TBand columns = BandOf(w, Margin);
    const TBand rows = BandOf(h, Margin);
    for (int x = 0; x < w; ++x)
        SignColumn(smoothed->Values[x], unsmoothed->Values[x], sign->Mask[x], h, columns.Holds(x),
                   rows);
    return sign;
}

bool TQISEF::IsZeroCrossing(const TQROIL* sign, const TQROID* smoothed, int x, int y) const
{
    uint8_t** l = sign->Mask;
    double** s = smoothed->Values;
    return CrossesZero(l[x - 1], l[x], l[x + 1], s[x - 1], s[x], s[x + 1], y);
}

double TQISEF::AdaptiveGradient(const TQROIL* sign, const TQROID* smoothed, int x, int y) const
{
    return WindowGradient(sign->Mask, smoothed->Values, x, y, Window / 2);
}

void TQISEF::GradientAtZeroCrossings(TQROID* out, const TQROID* smoothed, const TQROIL* sign) const
{
    GradientColumns(out->Values, smoothed->Values, sign->Mask, out->Width, out->Height, Margin,
                    Window / 2);
}

std::unique_ptr<TQROID> TQISEF::ZeroCrossingGradient(const TQROIU* padded) const
{
    // The sign goes into the copy's mask.
    TQROIU scratch(padded);
    return GradientInPlace(*this, &scratch);
}
