// The ISEF edge detector (contract in QISEF.h) and the grey region's entries to it.
// The passes work column by column on the planes, so that the detector needs one double plane
// and the padded byte picture: the smoothed picture is filtered in place, the Laplacian sign goes
// into the padded picture's mask, the gradient replaces the smoothed values a few columns behind
// the window, and the edge marks go into the padded values. The building blocks on regions run
// the same column passes.

#include "imaging/QISEF.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <emmintrin.h>
#include <vector>

namespace
{
// The tracking's neighbour order.
constexpr std::array<std::array<int, 2>, 8> Neighbours{
    {{0, 1}, {0, -1}, {1, 1}, {1, 0}, {1, -1}, {-1, -1}, {-1, 0}, {-1, 1}}};

// Edge marks while tracking.
constexpr uint8_t Unvisited = 0;
constexpr uint8_t EdgeMark = 1;
constexpr uint8_t NotEdge = 255;
// The marks of a premarked edge picture before tracking: gradient 0 (never visited), or open,
// with one bit for a gradient at or below low and one for a seed (above high, inside the band).
// Open marks are told from 0, 1, Blocked and 255 by their top bits.
constexpr uint8_t Blocked = 2;
constexpr uint8_t OpenBit = 0x10;
constexpr uint8_t WeakBit = 0x01;
constexpr uint8_t SeedBit = 0x20;
constexpr uint8_t OpenTest = 0xD0;

constexpr bool IsOpen(uint8_t mark)
{
    return (mark & OpenTest) == OpenBit;
}

// The eight neighbours of an inner pixel as the bytes of one word, in column order: (-1, -1),
// (-1, 0), (-1, 1), (0, -1), (0, 1), (1, -1), (1, 0), (1, 1).
constexpr std::array<std::array<int, 2>, 8> ColumnOrder{
    {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}}};

// Bit n of a column-order set moved to the bit of the same neighbour in the visiting order.
constexpr std::array<uint8_t, 256> VisitingOrderOf = []
{
    std::array<uint8_t, 256> table{};
    for (unsigned set = 0; set < 256; ++set)
        for (size_t n = 0; n < 8; ++n)
            if ((set >> n) & 1u)
                for (size_t v = 0; v < 8; ++v)
                    if (Neighbours[v] == ColumnOrder[n])
                        table[set] = static_cast<uint8_t>(table[set] | 1u << v);
    return table;
}();

// The open ones among the neighbours of the inner pixel (x, y) of a premarked edge picture, one
// bit each in the visiting order: all eight bytes tested at once.
uint8_t OpenNeighboursOf(const uint8_t* const* e, int x, int y)
{
    const uint8_t* left = e[x - 1] + y - 1;
    const uint8_t* middle = e[x] + y - 1;
    const uint8_t* right = e[x + 1] + y - 1;
    const uint64_t word = uint64_t{left[0]} | uint64_t{left[1]} << 8 | uint64_t{left[2]} << 16 |
                          uint64_t{middle[0]} << 24 | uint64_t{middle[2]} << 32 |
                          uint64_t{right[0]} << 40 | uint64_t{right[1]} << 48 |
                          uint64_t{right[2]} << 56;
    constexpr uint64_t Ones = 0x0101010101010101ull;
    // Open bytes become 0; the classic test for zero bytes leaves bit 7 in each of them.
    const uint64_t z = (word & (Ones * OpenTest)) ^ (Ones * OpenBit);
    const uint64_t zero = ~(((z & (Ones * 0x7F)) + Ones * 0x7F) | z) & (Ones * 0x80);
    // Bit 7 of byte n to bit n.
    const auto set = static_cast<uint8_t>(((zero >> 7) * 0x0102040810204080ull) >> 56);
    return VisitingOrderOf[set];
}

int Mirror(int s, int n, int m)
{
    if (s >= 0 && s < n)
        return s;
    const int q = (n * (2 * m + 4) + s) / n;
    const int r = (n * (m + 2) + s) % n;
    return q % 2 != 0 ? n - 1 - r : r;
}

// The y pass of the recursive filter along Columns columns at once: their causal and
// anti-causal recursions run side by side, as none waits for another.
template <size_t Columns> class TColumnRecursion
{
public:
    TColumnRecursion(size_t h, double b) : h_(h), b_(b), a0_((1.0 - b) / (1.0 + b)), a1_(b * a0_)
    {
        for (size_t n = 0; n < Columns; ++n)
        {
            down_[n].resize(h);
            up_[n].resize(h);
        }
    }

    void Run(const std::array<double*, Columns>& o)
    {
        for (size_t n = 0; n < Columns; ++n)
        {
            down_[n][0] = a0_ * o[n][0];
            up_[n][h_ - 1] = a1_ * o[n][h_ - 1];
        }
        for (size_t i = 1; i < h_; ++i)
        {
            const size_t j = h_ - 1 - i;
            for (size_t n = 0; n < Columns; ++n)
            {
                down_[n][i] = a0_ * o[n][i] + b_ * down_[n][i - 1];
                up_[n][j] = a1_ * o[n][j] + b_ * up_[n][j + 1];
            }
        }
        for (size_t n = 0; n < Columns; ++n)
        {
            o[n][h_ - 1] = down_[n][h_ - 1];
            for (size_t y = 0; y + 1 < h_; ++y)
                o[n][y] = down_[n][y] + up_[n][y + 1];
        }
    }

private:
    size_t h_;
    double b_;
    double a0_;
    double a1_;
    std::array<std::vector<double>, Columns> down_;
    std::array<std::vector<double>, Columns> up_;
};

// The recursive filter of in's columns into out (both w x h), in place in out: out's column x
// holds the anti-causal part until column x is final. Out's column w - 2 and last row keep what
// they held before the x pass (kept: the y pass then reads them). done(x) runs once column x is
// final after both passes, for x in order.
template <class T, class Done>
void FilterColumns(const T* const* in, double* const* out, int w, int h, double b, Done done)
{
    if (w < 1 || h < 1)
        return;
    const double a0 = (1.0 - b) / (1.0 + b);
    const double a1 = b * a0;
    const auto column = static_cast<size_t>(h);
    std::vector<double> keptColumn(column);
    if (w >= 2)
        std::copy_n(out[w - 2], h, keptColumn.data());
    std::vector<double> keptRow(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x)
        keptRow[static_cast<size_t>(x)] = out[x][h - 1];
    for (int y = 0; y < h; ++y)
        out[w - 1][y] = a1 * in[w - 1][y];
    for (int x = w - 2; x >= 0; --x)
    {
        const T* v = in[x];
        const double* next = out[x + 1];
        double* anti = out[x];
        for (int y = 0; y < h; ++y)
            anti[y] = a1 * v[y] + b * next[y];
    }
    // The x pass of column x; column x + 1 still holds its anti-causal part.
    std::vector<double> causal(column);
    auto alongX = [&](int x)
    {
        const T* v = in[x];
        for (int y = 0; y < h; ++y)
            causal[static_cast<size_t>(y)] =
                x == 0 ? a0 * v[y] : a0 * v[y] + b * causal[static_cast<size_t>(y)];
        double* o = out[x];
        if (x == w - 1)
            std::copy_n(causal.data(), h - 1, o);
        else if (x == w - 2)
            std::copy_n(keptColumn.data(), h - 1, o);
        else
        {
            const double* next = out[x + 1];
            for (int y = 0; y < h - 1; ++y)
                o[y] = causal[static_cast<size_t>(y)] + next[y];
        }
        o[h - 1] = keptRow[static_cast<size_t>(x)];
    };
    // Columns in pairs, whose y passes run together.
    TColumnRecursion<2> pair(column, b);
    TColumnRecursion<1> single(column, b);
    for (int x = 0; x < w; x += 2)
    {
        alongX(x);
        if (x + 1 < w)
        {
            alongX(x + 1);
            pair.Run({out[x], out[x + 1]});
            done(x);
            done(x + 1);
        }
        else
        {
            single.Run({out[x]});
            done(x);
        }
    }
}

// The band [margin, n - margin) of a length n.
struct TBand
{
    int First;
    int End;
    bool Holds(int i) const { return i >= First && i < End; }
};

// A negative margin gives the whole length.
TBand BandOf(int n, int margin)
{
    const int first = std::max(0, margin);
    return {first, n - first};
}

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

// A double region of the padded picture's size and mask whose values become the zero-crossing
// gradient; the padded picture's mask is overwritten by the Laplacian sign.
std::unique_ptr<TQROID> GradientInPlace(const TQISEF& detector, TQROIU* padded)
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

// One pixel on the tracking stack, in 16 bits so that chains of millions of pixels stay small:
// its depth is its level and its position follows from the step that reached it.
using TTrackFrame = uint16_t;
constexpr TTrackFrame PendingBits = 0xFF;    // the neighbours still to try, one bit each in order
constexpr int StepShift = 8;                 // the neighbour index that led here from the parent
constexpr TTrackFrame ReachedBit = 1u << 11; // some neighbour's tracking returned true

// The premark of one gradient value (the marks above); seeds only where allowed.
uint8_t PremarkOf(double g, double low, double high, bool seeds)
{
    // Without branches: the crossings are scattered.
    const int seed = seeds & (g > high);
    const int open = OpenBit | (g > low ? 0 : WeakBit) | seed * SeedBit;
    const int zero = g == 0.0;
    return static_cast<uint8_t>(zero * Blocked + (1 - zero) * open);
}

// The 32-bit halves of two pairs of 64-bit comparison masks: one 32-bit mask per double.
__m128i MasksOfFour(__m128d front, __m128d back)
{
    return _mm_castps_si128(
        _mm_shuffle_ps(_mm_castpd_ps(front), _mm_castpd_ps(back), _MM_SHUFFLE(2, 0, 2, 0)));
}

// The comparisons of four gradient values, one 32-bit mask per value.
struct TFourComparisons
{
    __m128i Zero;
    __m128i AboveLow;
    __m128i AboveHigh;
};

// One byte mask per value of sixteen comparisons, taken from four groups of four.
template <class Member>
__m128i ByteMasks(const std::array<TFourComparisons, 4>& fours, Member member)
{
    return _mm_packs_epi16(_mm_packs_epi32(fours[0].*member, fours[1].*member),
                           _mm_packs_epi32(fours[2].*member, fours[3].*member));
}

// The premarks of the rows [first, end) of one gradient column, sixteen at a time: the same
// comparisons as PremarkOf, whose bytes are then combined as masks.
void PremarkRows(const double* g, uint8_t* e, int first, int end, double low, double high,
                 bool seeds)
{
    const __m128d lows = _mm_set1_pd(low);
    const __m128d highs = _mm_set1_pd(high);
    const __m128d zeros = _mm_setzero_pd();
    const __m128i seedBits = _mm_set1_epi8(static_cast<char>(seeds ? SeedBit : 0));
    int y = first;
    for (; y + 16 <= end; y += 16)
    {
        std::array<TFourComparisons, 4> fours{};
        for (size_t q = 0; q < 4; ++q)
        {
            const __m128d front = _mm_loadu_pd(g + y + 4 * q);
            const __m128d back = _mm_loadu_pd(g + y + 4 * q + 2);
            fours[q] = {MasksOfFour(_mm_cmpeq_pd(front, zeros), _mm_cmpeq_pd(back, zeros)),
                        MasksOfFour(_mm_cmpgt_pd(front, lows), _mm_cmpgt_pd(back, lows)),
                        MasksOfFour(_mm_cmpgt_pd(front, highs), _mm_cmpgt_pd(back, highs))};
        }
        const __m128i zero = ByteMasks(fours, &TFourComparisons::Zero);
        const __m128i weak =
            _mm_andnot_si128(ByteMasks(fours, &TFourComparisons::AboveLow), _mm_set1_epi8(WeakBit));
        const __m128i seed =
            _mm_and_si128(ByteMasks(fours, &TFourComparisons::AboveHigh), seedBits);
        const __m128i open = _mm_or_si128(_mm_or_si128(_mm_set1_epi8(OpenBit), weak), seed);
        const __m128i marks =
            _mm_or_si128(_mm_and_si128(zero, _mm_set1_epi8(Blocked)), _mm_andnot_si128(zero, open));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(e + y), marks);
    }
    for (; y < end; ++y)
        e[y] = PremarkOf(g[y], low, high, seeds);
}

// minimum and maximum widened by std::min and std::max to the values of column g in rows, two
// rows at a time. minpd and maxpd keep their second operand where std::min and std::max keep
// theirs, so only the sign of a zero may come out otherwise, which no threshold depends on.
void WidenRange(double& minimum, double& maximum, const double* g, TBand rows)
{
    __m128d least = _mm_set1_pd(minimum);
    __m128d greatest = _mm_set1_pd(maximum);
    int y = rows.First;
    for (; y + 2 <= rows.End; y += 2)
    {
        const __m128d pair = _mm_loadu_pd(g + y);
        least = _mm_min_pd(pair, least);
        greatest = _mm_max_pd(pair, greatest);
    }
    minimum = std::min(_mm_cvtsd_f64(least), _mm_cvtsd_f64(_mm_unpackhi_pd(least, least)));
    maximum = std::max(_mm_cvtsd_f64(greatest), _mm_cvtsd_f64(_mm_unpackhi_pd(greatest, greatest)));
    for (; y < rows.End; ++y)
    {
        minimum = std::min(minimum, g[y]);
        maximum = std::max(maximum, g[y]);
    }
}

// bytes[i] = bytes[i] == match ? equal : other, sixteen at a time.
void MapBytes(uint8_t* bytes, size_t n, uint8_t match, uint8_t equal, uint8_t other)
{
    const __m128i matches = _mm_set1_epi8(static_cast<char>(match));
    const __m128i equals = _mm_set1_epi8(static_cast<char>(equal));
    const __m128i others = _mm_set1_epi8(static_cast<char>(other));
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
    {
        auto* at = reinterpret_cast<__m128i*>(bytes + i);
        const __m128i same = _mm_cmpeq_epi8(_mm_loadu_si128(at), matches);
        _mm_storeu_si128(at,
                         _mm_or_si128(_mm_and_si128(same, equals), _mm_andnot_si128(same, others)));
    }
    for (; i < n; ++i)
        bytes[i] = bytes[i] == match ? equal : other;
}

// visit(y) for the open seeds of the rows of a premarked column, in order. Tracking only
// closes marks, so a group of sixteen without a seed is passed over, and each seed found is
// tested again when its turn comes.
template <class Visit> void ForSeeds(const uint8_t* e, TBand rows, Visit visit)
{
    auto isSeed = [&](int y) { return IsOpen(e[y]) && (e[y] & SeedBit) != 0; };
    const __m128i seedTest = _mm_set1_epi8(static_cast<char>(OpenTest | SeedBit));
    const __m128i seed = _mm_set1_epi8(static_cast<char>(OpenBit | SeedBit));
    int y = rows.First;
    for (; y + 16 <= rows.End; y += 16)
    {
        const __m128i marks = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e + y));
        auto found = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(marks, seedTest), seed)));
        for (; found != 0; found &= found - 1)
        {
            const int at = y + std::countr_zero(found);
            if (isSeed(at))
                visit(at);
        }
    }
    for (; y < rows.End; ++y)
        if (isSeed(y))
            visit(y);
}

// MarkConnected (contract in QISEF.h). Premarked: edges holds the marks above, so the tracking
// reads the gradient plane not at all. stack is scratch, handed in so that a whole thresholding
// grows it only once.
template <bool Premarked>
bool Track(int x, int y, int level, double low, const TQROID* gradient, TQROIU* edges,
           int thinningStep, std::vector<TTrackFrame>& stack)
{
    const int w = gradient->Width;
    const int h = gradient->Height;
    double** g = gradient->Values;
    uint8_t** e = edges->Values;
    auto free = [&](int px, int py)
    {
        if constexpr (Premarked)
            return IsOpen(e[px][py]);
        else
            return (e[px][py] == Unvisited) & (g[px][py] != 0.0);
    };
    auto open = [&](int px, int py)
    { return px >= 0 && py >= 0 && px < w && py < h && free(px, py); };
    auto mark = [&](int px, int py)
    {
        if constexpr (Premarked)
            e[px][py] = (e[px][py] & WeakBit) != 0 ? NotEdge : EdgeMark;
        else
            e[px][py] = g[px][py] > low ? EdgeMark : NotEdge;
    };
    // The neighbours open now, one bit each in the visiting order. A pixel once closed stays
    // closed, so only these need a second look when their turn comes.
    auto openNeighbours = [&](int px, int py)
    {
        TTrackFrame bits = 0;
        const bool inside = px >= 1 && py >= 1 && px < w - 1 && py < h - 1;
        if constexpr (Premarked)
            if (inside)
                return static_cast<TTrackFrame>(OpenNeighboursOf(e, px, py));
        for (size_t n = 0; n < Neighbours.size(); ++n)
        {
            const int nx = px + Neighbours[n][0];
            const int ny = py + Neighbours[n][1];
            bits |= static_cast<TTrackFrame>((inside ? free(nx, ny) : open(nx, ny)) << n);
        }
        return bits;
    };
    if (!open(x, y))
        return false;
    mark(x, y);
    // The depth-first recursion as an explicit stack: same order, levels and thinning. (px, py)
    // is the pixel of the top frame.
    int px = x;
    int py = y;
    stack.clear();
    stack.push_back(openNeighbours(x, y));
    while (!stack.empty())
    {
        TTrackFrame& top = stack.back();
        if ((top & PendingBits) != 0)
        {
            const int n = std::countr_zero(static_cast<unsigned>(top & PendingBits));
            top &= static_cast<TTrackFrame>(~(1u << n));
            const auto& d = Neighbours[static_cast<size_t>(n)];
            if (free(px + d[0], py + d[1]))
            {
                px += d[0];
                py += d[1];
                mark(px, py);
                stack.push_back(static_cast<TTrackFrame>(openNeighbours(px, py) | n << StepShift));
            }
            continue;
        }
        const int depth = level + static_cast<int>(stack.size()) - 1;
        if (depth >= 1 && (top & ReachedBit) != 0 && thinningStep >= 1 && depth % thinningStep != 0)
            e[px][py] = NotEdge;
        const auto& from = Neighbours[static_cast<size_t>((top >> StepShift) & 7)];
        stack.pop_back();
        if (!stack.empty())
        {
            stack.back() |= ReachedBit;
            px -= from[0];
            py -= from[1];
        }
    }
    return true;
}

// A double copy of a grey region: mask and values.
std::unique_ptr<TQROID> ToDoubles(const TQROIU* region)
{
    auto out = std::make_unique<TQROID>(region->Width, region->Height, TBulkFill::Uninitialised);
    const size_t count = static_cast<size_t>(region->Width) * region->Height;
    std::copy_n(region->Mask[0], count, out->Mask[0]);
    std::copy_n(region->Values[0], count, out->Values[0]);
    return out;
}

// The region takes the inner part of a padded picture, mask and values.
void TakeInner(TQROIU* region, const TQROIU* padded, int margin)
{
    const std::unique_ptr<TQROIU> inner = TQISEF::Crop(padded, margin);
    // The result stays where the region was.
    inner->X0 = region->X0;
    inner->Y0 = region->Y0;
    region->CopyFrom(inner.get());
}
} // namespace

std::unique_ptr<TQROIU> TQISEF::PadMirrored(const TQROIU* region, int margin)
{
    const int border = margin + 2;
    const int w = region->Width;
    const int h = region->Height;
    auto padded = std::make_unique<TQROIU>(w + 2 * border, h + 2 * border);
    padded->Fill(1);
    // An empty picture has nothing to mirror: its border stays 0.
    if (w < 1 || h < 1)
        return padded;
    std::vector<int> rows(static_cast<size_t>(padded->Height));
    for (int y = 0; y < padded->Height; ++y)
        rows[static_cast<size_t>(y)] = Mirror(y - border, h, margin);
    for (int x = 0; x < padded->Width; ++x)
    {
        const uint8_t* column = region->Values[Mirror(x - border, w, margin)];
        uint8_t* out = padded->Values[x];
        for (int y = 0; y < padded->Height; ++y)
            out[y] = column[rows[static_cast<size_t>(y)]];
    }
    return padded;
}

std::unique_ptr<TQROIU> TQISEF::Crop(const TQROIU* region, int margin)
{
    const int border = margin + 2;
    auto out = std::make_unique<TQROIU>(std::max(0, region->Width - 2 * border),
                                        std::max(0, region->Height - 2 * border));
    for (int x = 0; x < out->Width; ++x)
    {
        std::copy_n(region->Values[x + border] + border, out->Height, out->Values[x]);
        std::copy_n(region->Mask[x + border] + border, out->Height, out->Mask[x]);
    }
    return out;
}

void TQISEF::RecursiveFilter(const TQROID* in, TQROID* out) const
{
    FilterColumns(in->Values, out->Values, in->Width, in->Height, B, [](int) {});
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

void TQISEF::HistogramThresholds(double& low, double& high, const TQROID* gradient) const
{
    const int w = gradient->Width;
    const int h = gradient->Height;
    double minimum = std::fabs(gradient->Values[w / 2][h / 2]);
    double maximum = minimum;
    const TBand columns = BandOf(w, Margin);
    const TBand rows = BandOf(h, Margin);
    for (int x = columns.First; x < columns.End; ++x)
        WidenRange(minimum, maximum, gradient->Values[x], rows);
    const double scale = 256.0 / (maximum - minimum + 1.0);
    std::array<int64_t, 256> bins{};
    for (int x = columns.First; x < columns.End; ++x)
        for (int y = rows.First; y < rows.End; ++y)
        {
            // Finite gradients fall into 0 .. 256; the general conversion is for the others.
            const double at = (gradient->Values[x][y] - minimum) * scale;
            const int bin = at >= 0.0 && at < 256.0 ? static_cast<int>(at) : TruncToInt(at);
            ++bins[static_cast<size_t>(std::clamp(bin, 0, 255))];
        }
    const auto target = static_cast<int64_t>(std::trunc(h * (w * Ratio)));
    int t = 255;
    int64_t above = bins[255];
    while (t > 0 && above < target)
        above += bins[static_cast<size_t>(--t)];
    if (above < target)
        t = -1;
    high = minimum + t / scale;
    low = high * 0.5;
}

bool TQISEF::MarkConnected(int x, int y, int level, const double& low, const TQROID* gradient,
                           TQROIU* edges) const
{
    std::vector<TTrackFrame> stack;
    return Track<false>(x, y, level, low, gradient, edges, ThinningStep, stack);
}

void TQISEF::Threshold(const TQROID* gradient, TQROIU* edges) const
{
    double high = 0.0;
    double low = 0.0;
    if (ThresholdMode == 1)
    {
        double mean = 0.0;
        if (!MeanGradient(gradient, mean))
            mean = 0.0;
        high = Factor * mean;
    }
    else
        HistogramThresholds(low, high, gradient);
    low = Hysteresis ? high * 0.5 : high;
    const int w = gradient->Width;
    const int h = gradient->Height;
    const TBand columns = BandOf(w, Margin);
    const TBand rows = BandOf(h, Margin);
    for (int x = 0; x < w; ++x)
    {
        const double* g = gradient->Values[x];
        uint8_t* e = edges->Values[x];
        const bool seedColumn = columns.Holds(x);
        const int first = std::min(rows.First, h);
        const int end = std::max(first, rows.End);
        PremarkRows(g, e, 0, first, low, high, false);
        PremarkRows(g, e, first, end, low, high, seedColumn);
        PremarkRows(g, e, end, h, low, high, false);
    }
    // Seeds in the order of the scan; one already tracked is closed by then.
    std::vector<TTrackFrame> stack;
    for (int x = columns.First; x < columns.End; ++x)
        ForSeeds(edges->Values[x], rows,
                 [&](int y) { Track<true>(x, y, 0, low, gradient, edges, ThinningStep, stack); });
    for (int x = 0; x < w; ++x)
        MapBytes(edges->Values[x], static_cast<size_t>(h), EdgeMark, 1, 0);
}

std::unique_ptr<TQROIU> TQISEF::PaddedEdges(const TQROIU* region)
{
    Margin = (Window + 1) / 2 + 1;
    std::unique_ptr<TQROIU> padded = PadMirrored(region, Margin);
    const std::unique_ptr<TQROID> gradient = GradientInPlace(*this, padded.get());
    // The padded picture becomes the edge picture, whose mask nothing sets.
    padded->Fill(0);
    Threshold(gradient.get(), padded.get());
    uint8_t* v = padded->Values[0];
    MapBytes(v, static_cast<size_t>(padded->Width) * padded->Height, 0, 255, 0);
    return padded;
}

void TQISEF::DetectEdges(TQROIU* region)
{
    const std::unique_ptr<TQROIU> edges = PaddedEdges(region);
    TakeInner(region, edges.get(), Margin);
}

std::unique_ptr<TQROIU> TQISEF::LaplacianPicture(const TQROIU* region) const
{
    const std::unique_ptr<TQROID> laplacian = ToDoubles(region);
    const std::unique_ptr<TQROID> smoothed = ToDoubles(region);
    RecursiveFilter(laplacian.get(), smoothed.get());
    laplacian->SubtractROI(smoothed.get(), true);
    return std::unique_ptr<TQROIU>(laplacian->ToTQROIU(0.0, 0.0));
}

void TQISEF::Smooth(TQROIU* region)
{
    Margin = 0;
    const std::unique_ptr<TQROIU> laplacian = LaplacianPicture(region);
    laplacian->X0 = region->X0;
    laplacian->Y0 = region->Y0;
    region->CopyFrom(laplacian.get());
}

void TQISEF::EdgeStrength(TQROIU* region)
{
    Margin = 1;
    const std::unique_ptr<TQROIU> padded = PadMirrored(region, 1);
    const std::unique_ptr<TQROIU> strength(
        GradientInPlace(*this, padded.get())->ToTQROIU(0.0, 0.0));
    TakeInner(region, strength.get(), 1);
}

TQROIL* TQROIU::DetectEdgesISEF(int mode, double b, double threshold, int window, int thinningStep,
                                bool hysteresis) const
{
    TQISEF detector;
    detector.ThresholdMode = mode;
    detector.B = b;
    detector.Window = window;
    detector.ThinningStep = thinningStep;
    detector.Hysteresis = hysteresis;
    if (mode == 1)
        detector.Factor = threshold == -1.0 ? 1.0 : threshold;
    else if (mode == 0)
        detector.Ratio = threshold == -1.0 ? 0.05 : threshold;
    // As a copy of this region that went through DetectEdges, its mask set where the detector
    // marked edges dark, but without the copy: the result takes this region's geometry and
    // display, and the user values of the fresh picture the copy took.
    // The result is made first, so that every plane of a second call of this size comes out of
    // the block cache whole.
    auto* result = new TQROIL(static_cast<const TQROIL*>(this));
    const std::unique_ptr<TQROIU> edges = detector.PaddedEdges(this);
    result->UserValue = 0;
    result->UserValue64 = 0;
    const int border = detector.Margin + 2;
    for (int x = 0; x < result->Width; ++x)
    {
        const uint8_t* v = edges->Values[x + border] + border;
        uint8_t* m = result->Mask[x];
        for (int y = 0; y < result->Height; ++y)
            m[y] = v[y] < 128 ? 1 : 0;
    }
    return result;
}

namespace
{
// A copy of region through one entry of a detector with smoothing b, with a full mask.
TQROIU* RunDetector(const TQROIU* region, double b, void (TQISEF::*entry)(TQROIU*))
{
    TQISEF detector;
    detector.B = b;
    auto* copy = new TQROIU(region);
    (detector.*entry)(copy);
    copy->Fill(1);
    return copy;
}
} // namespace

TQROIU* TQROIU::SmoothISEF(double b) const
{
    return RunDetector(this, b, &TQISEF::Smooth);
}

TQROIU* TQROIU::EdgeStrengthISEF(double b) const
{
    return RunDetector(this, b, &TQISEF::EdgeStrength);
}
