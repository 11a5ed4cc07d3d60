// Normalised cross-correlation of a grey template over a grey picture.
// Algorithm: window means and deviations from the double summed-area tables (eight reads per
// position); the cross term sum t(i, j) v(x0 + i, y0 + j) is built a picture column at a time:
// for each template cell the shifted picture column, times the cell, is added to a row of int32
// sums over every window position of that column. The products of two bytes are exact integers,
// so the sums equal the direct double sum exactly. Cost: O(pixels x template pixels), vectorised.
// Edges: positions whose window leaves the picture, and flat windows or templates, get no value.

#include "imaging/QNormalizedCrossCorrelation.h"

#include "imaging/QROID.h"
#include "imaging/QROIU.h"
#include "platform/core/Exceptions.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
// acc[k] += weight * column[k]; the innermost loop of the cross term, built for AVX2 too.
__attribute__((target_clones("avx2", "default"))) void
AddWeightedColumn(int32_t* acc, const uint8_t* column, int count, int32_t weight)
{
    for (int k = 0; k < count; ++k)
        acc[k] += weight * static_cast<int32_t>(column[k]);
}

// Terms of at most 255 * 255 that an int32 sum takes without overflow.
constexpr int MaxTermsPerSum = 2147483647 / (255 * 255);

// cross[k] = the cross term of the window whose top-left corner is (x0, k), for every k from 0
// to picture height - template height.
void CrossTermColumn(const TQROIU& picture, const TQROIU& templ, int x0, std::vector<double>& cross,
                     std::vector<int32_t>& acc)
{
    const int count = picture.Height - templ.Height + 1;
    cross.assign(static_cast<size_t>(count), 0.0);
    acc.assign(static_cast<size_t>(count), 0);
    int terms = 0;
    auto flush = [&]
    {
        for (int k = 0; k < count; ++k)
        {
            cross[static_cast<size_t>(k)] += acc[static_cast<size_t>(k)];
            acc[static_cast<size_t>(k)] = 0;
        }
        terms = 0;
    };
    for (int i = 0; i < templ.Width; ++i)
    {
        const uint8_t* column = picture.Values[x0 + i];
        const uint8_t* weights = templ.Values[i];
        for (int j = 0; j < templ.Height; ++j)
        {
            if (terms == MaxTermsPerSum)
                flush();
            AddWeightedColumn(acc.data(), column + j, count, weights[j]);
            ++terms;
        }
    }
    flush();
}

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
    std::vector<double> cross;
    std::vector<int32_t> acc;
    for (int x0 = 0; x0 + tw <= Image->Width; ++x0)
    {
        if (th > Image->Height)
            break;
        CrossTermColumn(*Image, *Template, x0, cross, acc);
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
