// The ISEF edge detector (contract in QISEF.h) and the grey region's entries to it.

#include "imaging/QISEF.h"

#include "platform/core/BulkMemory.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace
{
// Edge marks while tracking.
constexpr uint8_t Unvisited = 0;
constexpr uint8_t EdgeMark = 1;
constexpr uint8_t NotEdge = 255;

// The tracking's neighbour order.
constexpr std::array<std::array<int, 2>, 8> Neighbours{
    {{0, 1}, {0, -1}, {1, 1}, {1, 0}, {1, -1}, {-1, -1}, {-1, 0}, {-1, 1}}};

int Mirror(int s, int n, int m)
{
    if (s >= 0 && s < n)
        return s;
    const int q = (n * (2 * m + 4) + s) / n;
    const int r = (n * (m + 2) + s) % n;
    return q % 2 != 0 ? n - 1 - r : r;
}

// A double copy of a grey region: mask and values.
std::unique_ptr<TQROID> ToDoubles(const TQROIU* region)
{
    auto out = std::make_unique<TQROID>(region->Width, region->Height);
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
    const int w = in->Width;
    const int h = in->Height;
    if (w < 1 || h < 1)
        return;
    const double b = B;
    const double a0 = (1.0 - b) / (1.0 + b);
    const double a1 = b * a0;
    const auto column = static_cast<size_t>(h);
    // x pass: the anti-causal part in full first, then the causal part column by column.
    // Written whole before it is read.
    std::vector<double, TBulkAllocator<double>> anti(static_cast<size_t>(w) * column);
    auto l = [&](int x) { return anti.data() + static_cast<size_t>(x) * column; };
    for (int y = 0; y < h; ++y)
        l(w - 1)[y] = a1 * in->Values[w - 1][y];
    for (int x = w - 2; x >= 0; --x)
    {
        const double* v = in->Values[x];
        const double* next = l(x + 1);
        double* cur = l(x);
        for (int y = 0; y < h; ++y)
            cur[y] = a1 * v[y] + b * next[y];
    }
    std::vector<double> causal(column);
    for (int x = 0; x < w; ++x)
    {
        const double* v = in->Values[x];
        for (int y = 0; y < h; ++y)
            causal[static_cast<size_t>(y)] =
                x == 0 ? a0 * v[y] : a0 * v[y] + b * causal[static_cast<size_t>(y)];
        double* o = out->Values[x];
        // Kept: column w - 2 and the last row are left as they are.
        if (x == w - 1)
            std::copy_n(causal.data(), h - 1, o);
        else if (x <= w - 3)
        {
            const double* next = l(x + 1);
            for (int y = 0; y < h - 1; ++y)
                o[y] = causal[static_cast<size_t>(y)] + next[y];
        }
    }
    // y pass along each column, in place once both parts are known.
    std::vector<double> down(column);
    std::vector<double> up(column);
    for (int x = 0; x < w; ++x)
    {
        double* v = out->Values[x];
        down[0] = a0 * v[0];
        for (int y = 1; y < h; ++y)
            down[static_cast<size_t>(y)] = a0 * v[y] + b * down[static_cast<size_t>(y) - 1];
        up[column - 1] = a1 * v[h - 1];
        for (int y = h - 2; y >= 0; --y)
            up[static_cast<size_t>(y)] = a1 * v[y] + b * up[static_cast<size_t>(y) + 1];
        v[h - 1] = down[column - 1];
        for (int y = 0; y < h - 1; ++y)
            v[y] = down[static_cast<size_t>(y)] + up[static_cast<size_t>(y) + 1];
    }
}

std::unique_ptr<TQROIL> TQISEF::LaplacianSign(const TQROID* smoothed,
                                              const TQROID* unsmoothed) const
{
    auto sign = std::make_unique<TQROIL>(smoothed->Width, smoothed->Height);
    for (int x = Margin; x < smoothed->Width - Margin; ++x)
        for (int y = Margin; y < smoothed->Height - Margin; ++y)
            sign->Mask[x][y] = smoothed->Values[x][y] > unsmoothed->Values[x][y] ? 1 : 0;
    return sign;
}

bool TQISEF::IsZeroCrossing(const TQROIL* sign, const TQROID* smoothed, int x, int y) const
{
    uint8_t** l = sign->Mask;
    double** s = smoothed->Values;
    if (l[x + 1][y] != 1)
        return s[x + 1][y] > s[x - 1][y];
    if (l[x][y + 1] == 0)
        return s[x][y + 1] > s[x][y - 1];
    if (l[x - 1][y] != 0)
        return l[x][y - 1] != 0 ? false : s[x][y - 1] > s[x][y + 1];
    return s[x - 1][y] > s[x + 1][y];
}

double TQISEF::AdaptiveGradient(const TQROIL* sign, const TQROID* smoothed, int x, int y) const
{
    const int k = Window / 2;
    double positive = 0.0;
    double negative = 0.0;
    int positives = 0;
    // Without branches: a product with 0 or 1 adds the value or exactly nothing.
    for (int i = x - k; i <= x + k; ++i)
    {
        const uint8_t* l = sign->Mask[i] + y - k;
        const double* s = smoothed->Values[i] + y - k;
        for (int j = 0; j <= 2 * k; ++j)
        {
            const int one = l[j] == 1;
            positive += one * s[j];
            negative += (1 - one) * s[j];
            positives += one;
        }
    }
    const int negatives = (2 * k + 1) * (2 * k + 1) - positives;
    const double meanNegative = negatives > 0 ? negative / negatives : 0.0;
    const double meanPositive = positives > 0 ? positive / positives : 0.0;
    return meanNegative - meanPositive;
}

void TQISEF::GradientAtZeroCrossings(TQROID* out, const TQROID* smoothed, const TQROIL* sign) const
{
    const int w = out->Width;
    const int h = out->Height;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
        {
            const bool inBand = x >= Margin && x < w - Margin && y >= Margin && y < h - Margin;
            out->Values[x][y] =
                inBand && sign->Mask[x][y] == 1 && IsZeroCrossing(sign, smoothed, x, y)
                    ? AdaptiveGradient(sign, smoothed, x, y)
                    : 0.0;
        }
}

std::unique_ptr<TQROID> TQISEF::ZeroCrossingGradient(const TQROIU* padded) const
{
    std::unique_ptr<TQROID> unsmoothed = ToDoubles(padded);
    const std::unique_ptr<TQROID> smoothed = ToDoubles(padded);
    RecursiveFilter(unsmoothed.get(), smoothed.get());
    const std::unique_ptr<TQROIL> sign = LaplacianSign(smoothed.get(), unsmoothed.get());
    GradientAtZeroCrossings(unsmoothed.get(), smoothed.get(), sign.get());
    return unsmoothed;
}

void TQISEF::HistogramThresholds(double& low, double& high, const TQROID* gradient) const
{
    const int w = gradient->Width;
    const int h = gradient->Height;
    double minimum = std::fabs(gradient->Values[w / 2][h / 2]);
    double maximum = minimum;
    for (int x = Margin; x < w - Margin; ++x)
        for (int y = Margin; y < h - Margin; ++y)
        {
            minimum = std::min(minimum, gradient->Values[x][y]);
            maximum = std::max(maximum, gradient->Values[x][y]);
        }
    const double scale = 256.0 / (maximum - minimum + 1.0);
    std::array<int64_t, 256> bins{};
    for (int x = Margin; x < w - Margin; ++x)
        for (int y = Margin; y < h - Margin; ++y)
        {
            const int bin = TruncToInt((gradient->Values[x][y] - minimum) * scale);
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
    const int w = gradient->Width;
    const int h = gradient->Height;
    auto visit = [&](int px, int py)
    {
        if (px < 0 || py < 0 || px >= w || py >= h || edges->Values[px][py] != Unvisited ||
            gradient->Values[px][py] == 0.0)
            return false;
        edges->Values[px][py] = gradient->Values[px][py] > low ? EdgeMark : NotEdge;
        return true;
    };
    if (!visit(x, y))
        return false;
    // The depth-first recursion as an explicit stack: same order, levels and thinning.
    struct TFrame
    {
        int X;
        int Y;
        int Level;
        int Next;
        bool Reached;
    };
    std::vector<TFrame> stack{{x, y, level, 0, false}};
    while (!stack.empty())
    {
        TFrame& top = stack.back();
        if (top.Next < static_cast<int>(Neighbours.size()))
        {
            const auto& d = Neighbours[static_cast<size_t>(top.Next++)];
            const int nx = top.X + d[0];
            const int ny = top.Y + d[1];
            if (visit(nx, ny))
                stack.push_back({nx, ny, top.Level + 1, 0, false});
            continue;
        }
        if (top.Level >= 1 && top.Reached && ThinningStep >= 1 && top.Level % ThinningStep != 0)
            edges->Values[top.X][top.Y] = NotEdge;
        stack.pop_back();
        if (!stack.empty())
            stack.back().Reached = true;
    }
    return true;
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
    edges->FillValue(0, true);
    const int w = gradient->Width;
    const int h = gradient->Height;
    for (int x = Margin; x < w - Margin; ++x)
        for (int y = Margin; y < h - Margin; ++y)
            if (gradient->Values[x][y] > high)
                MarkConnected(x, y, 0, low, gradient, edges);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (edges->Values[x][y] == NotEdge)
                edges->Values[x][y] = 0;
}

void TQISEF::DetectEdges(TQROIU* region)
{
    Margin = (Window + 1) / 2 + 1;
    const std::unique_ptr<TQROIU> padded = PadMirrored(region, Margin);
    TQROIU edges(padded->Width, padded->Height);
    const std::unique_ptr<TQROID> gradient = ZeroCrossingGradient(padded.get());
    Threshold(gradient.get(), &edges);
    for (int x = 0; x < edges.Width; ++x)
        for (int y = 0; y < edges.Height; ++y)
            edges.Values[x][y] = edges.Values[x][y] != 0 ? 0 : 255;
    TakeInner(region, &edges, Margin);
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
    const std::unique_ptr<TQROIU> strength(ZeroCrossingGradient(padded.get())->ToTQROIU(0.0, 0.0));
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
    TQROIU copy(this);
    detector.DetectEdges(&copy);
    copy.Fill(1);
    for (int x = 0; x < copy.Width; ++x)
        for (int y = 0; y < copy.Height; ++y)
            copy.Mask[x][y] = copy.Values[x][y] < 128 ? 1 : 0;
    return new TQROIL(static_cast<const TQROIL*>(&copy));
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
