// The ISEF edge detector's entries (contract in QISEF.h), its mirrored border and the grey
// region's entries to it. The passes work column by column on the planes, so that the detector
// needs one double plane and the padded byte picture: the smoothed picture is filtered in place,
// the Laplacian sign goes into the padded picture's mask, the gradient replaces the smoothed
// values a few columns behind the window, and the edge marks go into the padded values. The
// building blocks on regions run the same column passes. The steps are in QISEF_Smoothing.cpp,
// QISEF_Gradient.cpp and QISEF_Threshold.cpp.

#include "imaging/QISEF_Steps.h"

#include <vector>

using namespace ISEFSteps;

namespace
{
int Mirror(int s, int n, int m)
{
    if (s >= 0 && s < n)
        return s;
    const int q = (n * (2 * m + 4) + s) / n;
    const int r = (n * (m + 2) + s) % n;
    return q % 2 != 0 ? n - 1 - r : r;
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

std::unique_ptr<TQROIU> TQISEF::GradientPicture(const TQROIU* region) const
{
    return std::unique_ptr<TQROIU>(ZeroCrossingGradient(region)->ToTQROIU(0.0, 0.0));
}

void TQISEF::DetectEdgesUnpadded(const TQROIU* region, TQROIU* edges) const
{
    if (!edges)
        return;
    const int w = region->Width;
    const int h = region->Height;
    if (edges->Width != w || edges->Height != h)
        edges->SetSize(w, h);
    edges->X0 = region->X0;
    edges->Y0 = region->Y0;
    // The edge picture's mask, which nothing sets.
    edges->TQROIL::Fill(0);
    if (w < 1 || h < 1)
        return;
    const std::unique_ptr<TQROID> gradient = ZeroCrossingGradient(region);
    Threshold(gradient.get(), edges);
    MapBytes(edges->Values[0], static_cast<size_t>(w) * h, 0, 255, 0);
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
