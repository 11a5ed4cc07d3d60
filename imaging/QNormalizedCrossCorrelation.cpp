// Normalised cross-correlation of a grey template over a grey picture.
// Algorithm: window means and deviations from the double summed-area tables (eight reads per
// position); the cross term sum t(i, j) v(x0 + i, y0 + j) is built a window column at a time:
// for each template column the picture column, read as pairs of rows, is multiplied with the
// template's row pairs and added into int32 sums for every window position of that column (16-bit
// multiply-adds where the processor has AVX2). The products of two bytes are exact integers, so
// the sums equal the direct double sum exactly. Cost: O(pixels x template pixels).
// Edges: positions whose window leaves the picture, and flat windows or templates, get no value.

#include "imaging/QNormalizedCrossCorrelation.h"

#include "imaging/QROID.h"
#include "imaging/QROIU.h"
#include "platform/core/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <immintrin.h>
#include <memory>
#include <vector>

namespace
{
// Picture bytes in pairs: entry y of column x holds v(x, y) in its low and v(x, y + 1) in its high
// 16 bits (0 past the last row), so one multiply-add of 16-bit lanes takes two template rows.
std::vector<int32_t> PixelPairs(const TQROIU& picture)
{
    const size_t height = static_cast<size_t>(picture.Height);
    std::vector<int32_t> pairs(static_cast<size_t>(picture.Width) * height);
    for (int x = 0; x < picture.Width; ++x)
    {
        const uint8_t* column = picture.Values[x];
        int32_t* out = pairs.data() + static_cast<size_t>(x) * height;
        for (size_t y = 0; y < height; ++y)
            out[y] = column[y] | (y + 1 < height ? column[y + 1] << 16 : 0);
    }
    return pairs;
}

// Template column i in pairs of rows, the last one padded with 0 for an odd height.
std::vector<int32_t> WeightPairs(const TQROIU& templ, int i)
{
    std::vector<int32_t> weights(static_cast<size_t>((templ.Height + 1) / 2));
    for (int j = 0; j < templ.Height; j += 2)
        weights[static_cast<size_t>(j / 2)] =
            templ.Values[i][j] | (j + 1 < templ.Height ? templ.Values[i][j + 1] << 16 : 0);
    return weights;
}

int32_t PairProduct(int32_t pair, int32_t weight)
{
    return (pair & 0xFFFF) * (weight & 0xFFFF) + (pair >> 16) * (weight >> 16);
}

// acc[k] += sum over p of the pair product of pairs[k + 2 p] and weights[p].
void AddPairsPortable(const int32_t* pairs, const int32_t* weights, int pairCount, int32_t* acc,
                      int from, int count)
{
    for (int k = from; k < count; ++k)
    {
        int32_t sum = acc[k];
        for (int p = 0; p < pairCount; ++p)
            sum += PairProduct(pairs[k + 2 * p], weights[p]);
        acc[k] = sum;
    }
}

__attribute__((target("avx2"))) inline __m256i Load(const int32_t* at)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

__attribute__((target("avx2"))) inline void Store(int32_t* at, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), v);
}

// The same in 16-bit multiply-adds, 32 sums in registers at a time; the same integers.
__attribute__((target("avx2"))) void AddPairsAvx2(const int32_t* pairs, const int32_t* weights,
                                                  int pairCount, int32_t* acc, int count)
{
    int k = 0;
    for (; k + 32 <= count; k += 32)
    {
        __m256i a0 = Load(acc + k), a1 = Load(acc + k + 8);
        __m256i a2 = Load(acc + k + 16), a3 = Load(acc + k + 24);
        for (int p = 0; p < pairCount; ++p)
        {
            const __m256i w = _mm256_set1_epi32(weights[p]);
            const int32_t* src = pairs + k + 2 * p;
            a0 = _mm256_add_epi32(a0, _mm256_madd_epi16(Load(src), w));
            a1 = _mm256_add_epi32(a1, _mm256_madd_epi16(Load(src + 8), w));
            a2 = _mm256_add_epi32(a2, _mm256_madd_epi16(Load(src + 16), w));
            a3 = _mm256_add_epi32(a3, _mm256_madd_epi16(Load(src + 24), w));
        }
        Store(acc + k, a0);
        Store(acc + k + 8, a1);
        Store(acc + k + 16, a2);
        Store(acc + k + 24, a3);
    }
    for (; k + 8 <= count; k += 8)
    {
        __m256i a = Load(acc + k);
        for (int p = 0; p < pairCount; ++p)
            a = _mm256_add_epi32(
                a, _mm256_madd_epi16(Load(pairs + k + 2 * p), _mm256_set1_epi32(weights[p])));
        Store(acc + k, a);
    }
    AddPairsPortable(pairs, weights, pairCount, acc, k, count);
}

// Products of two bytes that an int32 sum takes without overflow (pairs count twice).
constexpr int MaxTermsPerSum = 2147483647 / (255 * 255);

// Builds the cross terms column by column: cross[k] is the term of the window whose top-left
// corner is (x0, k), for k from 0 to picture height - template height.
class TCrossTerms
{
public:
    TCrossTerms(const TQROIU& picture, const TQROIU& templ)
        : picture_(picture), templ_(templ), pairs_(PixelPairs(picture)),
          count_(picture.Height - templ.Height + 1), avx2_(__builtin_cpu_supports("avx2"))
    {
        for (int i = 0; i < templ.Width; ++i)
            weights_.push_back(WeightPairs(templ, i));
    }

    const std::vector<double>& Column(int x0)
    {
        cross_.assign(static_cast<size_t>(count_), 0.0);
        acc_.assign(static_cast<size_t>(count_), 0);
        int terms = 0;
        const int pairsPerChunk = MaxTermsPerSum / 2;
        for (int i = 0; i < templ_.Width; ++i)
        {
            const int32_t* column =
                pairs_.data() + static_cast<size_t>(x0 + i) * static_cast<size_t>(picture_.Height);
            const std::vector<int32_t>& weights = weights_[static_cast<size_t>(i)];
            const int pairCount = static_cast<int>(weights.size());
            for (int p0 = 0; p0 < pairCount; p0 += pairsPerChunk)
            {
                const int n = std::min(pairsPerChunk, pairCount - p0);
                if (terms + 2 * n > MaxTermsPerSum)
                    Flush(terms);
                if (avx2_)
                    AddPairsAvx2(column + 2 * p0, weights.data() + p0, n, acc_.data(), count_);
                else
                    AddPairsPortable(column + 2 * p0, weights.data() + p0, n, acc_.data(), 0,
                                     count_);
                terms += 2 * n;
            }
        }
        Flush(terms);
        return cross_;
    }

private:
    void Flush(int& terms)
    {
        for (size_t k = 0; k < cross_.size(); ++k)
        {
            cross_[k] += acc_[k];
            acc_[k] = 0;
        }
        terms = 0;
    }

    const TQROIU& picture_;
    const TQROIU& templ_;
    std::vector<int32_t> pairs_;
    std::vector<std::vector<int32_t>> weights_;
    int count_;
    bool avx2_;
    std::vector<double> cross_;
    std::vector<int32_t> acc_;
};

// Frees the search tables however the search ends.
struct TTableGuard
{
    explicit TTableGuard(TQROID*& sums, TQROID*& squares) : sums_(sums), squares_(squares) {}
    ~TTableGuard()
    {
        delete sums_;
        delete squares_;
        sums_ = squares_ = nullptr;
    }
    TTableGuard(const TTableGuard&) = delete;
    TTableGuard& operator=(const TTableGuard&) = delete;

private:
    TQROID*& sums_;
    TQROID*& squares_;
};
} // namespace

TQNormalizedCrossCorrelation::~TQNormalizedCrossCorrelation()
{
    FreeTables();
}

void TQNormalizedCrossCorrelation::FreeTables()
{
    delete SumTable;
    delete SquareTable;
    SumTable = SquareTable = nullptr;
}

bool TQNormalizedCrossCorrelation::SetTemplate(TQROIU* templ)
{
    Template = templ;
    if (!templ)
        return false;
    if (templ->Width % 2 == 0 || templ->Height % 2 == 0)
    {
        // A template that was refused must not be searched with the old statistics.
        Template = nullptr;
        throw Exception(L"Error #104 TQNormalizedCrossCorrelation: Template must have odd width "
                        L"and odd height");
    }
    return CalcTemplateStatistics();
}

bool TQNormalizedCrossCorrelation::SetImage(TQROIU* picture)
{
    Image = picture;
    return true;
}

bool TQNormalizedCrossCorrelation::CalcTemplateStatistics()
{
    if (!Template)
        return false;
    double sum = 0.0;
    double squares = 0.0;
    for (int x = 0; x < Template->Width; ++x)
        for (int y = 0; y < Template->Height; ++y)
        {
            const double t = Template->Values[x][y];
            sum += t;
            squares += t * t;
        }
    const double n = static_cast<double>(Template->Width) * Template->Height;
    TemplateMean = sum / n;
    TemplateDeviation = std::sqrt(squares - TemplateMean * sum);
    return true;
}

bool TQNormalizedCrossCorrelation::GetTemplateStatistics(int, int, double& deviation,
                                                         double& mean) const
{
    deviation = TemplateDeviation;
    mean = TemplateMean;
    return true;
}

bool TQNormalizedCrossCorrelation::WindowAt(int x, int y, int& x0, int& y0) const
{
    if (!Template || !Image)
        return false;
    const int tw = Template->Width;
    const int th = Template->Height;
    x0 = x - tw / 2;
    y0 = y - th / 2;
    return x0 >= 0 && y0 >= 0 && x0 + tw <= Image->Width && y0 + th <= Image->Height && tw > 0 &&
           th > 0;
}

bool TQNormalizedCrossCorrelation::WindowStatisticsAt(int x, int y, double& deviation,
                                                      double& mean) const
{
    deviation = 0.0;
    int x0 = 0, y0 = 0;
    if (!SumTable || !SquareTable || !WindowAt(x, y, x0, y0))
        return false;
    double sum = 0.0;
    double squares = 0.0;
    TQROIU::RectSum(SumTable, x0, y0, Template->Width, Template->Height, sum);
    TQROIU::RectSum(SquareTable, x0, y0, Template->Width, Template->Height, squares);
    mean = sum / (static_cast<double>(Template->Width) * Template->Height);
    deviation = std::sqrt(squares - mean * sum);
    return true;
}

bool TQNormalizedCrossCorrelation::CovarianceSumAt(int x, int y, double a, double b,
                                                   double& out) const
{
    int x0 = 0, y0 = 0;
    if (!WindowAt(x, y, x0, y0))
        return false;
    double cross = 0.0;
    for (int i = 0; i < Template->Width; ++i)
        for (int j = 0; j < Template->Height; ++j)
            cross += Template->Values[i][j] * Image->Values[x0 + i][y0 + j];
    out = cross - a * (static_cast<double>(Template->Width) * Template->Height) * b;
    return true;
}

TQROID* TQNormalizedCrossCorrelation::Search()
{
    if (!Image || !Template)
        return nullptr;
    auto result = std::make_unique<TQROID>(static_cast<const TQROIL*>(Image));
    result->FillValue(0.0, true);
    result->Fill(0);
    FreeTables();
    const TTableGuard guard(SumTable, SquareTable);
    SumTable = Image->IntegralImageD();
    SquareTable = Image->IntegralImageSquaredD();

    const int tw = Template->Width;
    const int th = Template->Height;
    const double n = static_cast<double>(tw) * th;
    if (tw > Image->Width || th > Image->Height)
        return result.release();
    TCrossTerms terms(*Image, *Template);
    for (int x0 = 0; x0 + tw <= Image->Width; ++x0)
    {
        const std::vector<double>& cross = terms.Column(x0);
        const int x = x0 + tw / 2;
        for (int y0 = 0; y0 + th <= Image->Height; ++y0)
        {
            const int y = y0 + th / 2;
            double windowDeviation = 0.0;
            double windowMean = 0.0;
            if (!WindowStatisticsAt(x, y, windowDeviation, windowMean))
                continue;
            const double d = TemplateDeviation * windowDeviation;
            if (!(d > 0.0))
                continue;
            result->Values[x][y] =
                (cross[static_cast<size_t>(y0)] - n * windowMean * TemplateMean) / d;
            result->Mask[x][y] = 1;
        }
    }
    return result.release();
}

TQROID* TQNormalizedCrossCorrelation::Match(TQROIU* picture, TQROIU* templ)
{
    SetImage(picture);
    SetTemplate(templ);
    return Search();
}
