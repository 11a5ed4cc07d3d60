// The thresholds of the ISEF detector and its edge tracking with hysteresis and thinning (contract
// in QISEF.h). The edge picture is premarked first, so that the tracking reads the gradient plane
// not at all and a group of sixteen rows without a seed is passed over.

#include "imaging/QISEF_Steps.h"

#include <array>
#include <bit>
#include <cmath>
#include <emmintrin.h>
#include <vector>

using namespace ISEFSteps;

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
} // namespace

void ISEFSteps::MapBytes(uint8_t* bytes, size_t n, uint8_t match, uint8_t equal, uint8_t other)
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
