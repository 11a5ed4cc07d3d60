// The recursive exponential filter of the ISEF detector (contract in QISEF.h): both passes run
// column by column in place, the y pass two columns at a time.

#include "imaging/QISEF_Steps.h"

#include <array>
#include <vector>

namespace
{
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

// A double copy of a grey region: mask and values.
std::unique_ptr<TQROID> ToDoubles(const TQROIU* region)
{
    auto out = std::make_unique<TQROID>(region->Width, region->Height, TBulkFill::Uninitialised);
    const size_t count = static_cast<size_t>(region->Width) * region->Height;
    std::copy_n(region->Mask[0], count, out->Mask[0]);
    std::copy_n(region->Values[0], count, out->Values[0]);
    return out;
}
} // namespace

namespace ISEFSteps
{
template <class T>
void FilterColumns(const T* const* in, double* const* out, int w, int h, double b,
                   const std::function<void(int)>& done)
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

template void FilterColumns<uint8_t>(const uint8_t* const*, double* const*, int, int, double,
                                     const std::function<void(int)>&);
template void FilterColumns<double>(const double* const*, double* const*, int, int, double,
                                    const std::function<void(int)>&);
} // namespace ISEFSteps

using namespace ISEFSteps;

namespace
{
// Whether region holds at least the width and height of in.
bool Covers(const TQROID* region, const TQROID* in)
{
    return region && region->Width >= in->Width && region->Height >= in->Height;
}

// One pass along a line of n values: at(i) reads or writes element i of the line. r and l are
// computed completely before write(i, r, l) runs for every i.
template <class Read, class Causal, class AntiCausal>
void Recursions(int n, double b, Read v, Causal r, AntiCausal l)
{
    const double a0 = (1.0 - b) / (1.0 + b);
    const double a1 = b * a0;
    r(0) = a0 * v(0);
    for (int i = 1; i < n; ++i)
        r(i) = a0 * v(i) + b * r(i - 1);
    l(n - 1) = a1 * v(n - 1);
    for (int i = n - 2; i >= 0; --i)
        l(i) = a1 * v(i) + b * l(i + 1);
}
} // namespace

void TQISEF::FilterX(const TQROID* in, TQROID* out, TQROID* causal, TQROID* antiCausal) const
{
    const int w = in->Width;
    const int h = in->Height;
    if (w < 1 || h < 1 || !Covers(out, in) || !Covers(causal, in) || !Covers(antiCausal, in))
        return;
    double** v = in->Values;
    double** r = causal->Values;
    double** l = antiCausal->Values;
    for (int y = 0; y < h; ++y)
        Recursions(
            w, B, [&](int x) { return v[x][y]; }, [&](int x) -> double& { return r[x][y]; },
            [&](int x) -> double& { return l[x][y]; });
    for (int y = 0; y + 1 < h; ++y)
    {
        out->Values[w - 1][y] = r[w - 1][y];
        for (int x = 0; x + 3 <= w; ++x)
            out->Values[x][y] = r[x][y] + l[x + 1][y];
    }
}

void TQISEF::FilterY(const TQROID* in, TQROID* out, TQROID* causal, TQROID* antiCausal) const
{
    const int w = in->Width;
    const int h = in->Height;
    if (w < 1 || h < 1 || !Covers(out, in) || !Covers(causal, in) || !Covers(antiCausal, in))
        return;
    for (int x = 0; x < w; ++x)
    {
        const double* v = in->Values[x];
        double* r = causal->Values[x];
        double* l = antiCausal->Values[x];
        Recursions(
            h, B, [&](int y) { return v[y]; }, [&](int y) -> double& { return r[y]; },
            [&](int y) -> double& { return l[y]; });
        double* o = out->Values[x];
        o[h - 1] = r[h - 1];
        for (int y = 0; y + 1 < h; ++y)
            o[y] = r[y] + l[y + 1];
    }
}

void TQISEF::RecursiveFilter(const TQROID* in, TQROID* out) const
{
    FilterColumns(in->Values, out->Values, in->Width, in->Height, B, [](int) {});
}

std::unique_ptr<TQROIU> TQISEF::LaplacianPicture(const TQROIU* region) const
{
    const std::unique_ptr<TQROID> laplacian = ToDoubles(region);
    const std::unique_ptr<TQROID> smoothed = ToDoubles(region);
    RecursiveFilter(laplacian.get(), smoothed.get());
    laplacian->SubtractROI(smoothed.get(), true);
    return std::unique_ptr<TQROIU>(laplacian->ToTQROIU(0.0, 0.0));
}
