#pragma once
// TQISEF, the Shen-Castan edge detector (infinite symmetric exponential filter).
//   Algorithm: the picture is mirrored out by a border, smoothed by a recursive exponential
//   filter (two passes per direction, cost independent of B), the sign of smoothed minus
//   unsmoothed marks the band-limited Laplacian, its zero crossings are rated by an adaptive
//   gradient (mean of the smoothed values on the negative side minus the mean on the positive
//   side within a Window x Window square), and crossings above a high threshold are tracked
//   through their 8-neighbours down to a low one, with optional contour thinning.
//   Edges: a band of Margin pixels at the picture's edge is never rated or thresholded; the
//   mirrored border keeps every window inside the padded picture.
//   Cost: O(pixels) plus Window^2 per crossing; the tracking uses an explicit stack of 2 bytes a
//   level, so chains of any length are safe. Memory: the padded picture and one double plane of
//   its size (the passes run column by column in place), which the block cache keeps between
//   calls on pictures of one size.

#include "imaging/QROID.h"
#include "imaging/QROIU.h"
#include "platform/core/Object.h"

#include <memory>

class TQISEF : public TObject
{
    VX_CLASS(TQISEF, TObject)

public:
    // Each set to 0 (edge) or 255; same width and height. The mask is cleared.
    void DetectEdges(TQROIU* region);
    // The edge picture of DetectEdges before cropping: the size of PadMirrored(region, Margin),
    // values 0 (edge) or 255, mask cleared. Sets Margin.
    std::unique_ptr<TQROIU> PaddedEdges(const TQROIU* region);
    // The values minus their smoothed values, mapped to 0 .. 255 by the double region's range.
    void Smooth(TQROIU* region);
    // The zero-crossing gradient mapped to 0 .. 255, computed with a margin of 1.
    void EdgeStrength(TQROIU* region);
    // The zero-crossing gradient of the region itself, without a mirrored border, mapped to
    // 0 .. 255 by the double region's range; with Margin as it is set. Caller owns it.
    std::unique_ptr<TQROIU> GradientPicture(const TQROIU* region) const;
    // DetectEdges on the region itself, without enlarging it, with Margin as it is set: edges
    // takes the region's size (resized when it differs) and origin, 0 on edge pixels, 255
    // elsewhere, mask cleared. Nothing without edges.
    void DetectEdgesUnpadded(const TQROIU* region, TQROIU* edges) const;

    // ---- building blocks ----
    // in smoothed into out (same size as in); out's last row and its column w - 2 keep what they
    // held after the x pass (kept: the y pass then reads them).
    void RecursiveFilter(const TQROID* in, TQROID* out) const;
    // The two passes RecursiveFilter runs fused, as building blocks: each computes the causal part
    // r into causal's values and the anti-causal part l into antiCausal's values completely, then
    // writes out. FilterX: out(w - 1, y) = r(w - 1, y) and out(x, y) = r(x, y) + l(x + 1, y) for
    // x <= w - 3, rows 0 .. h - 2 only; out's last row and column w - 2 keep what they held.
    // FilterY: out(x, h - 1) = r(x, h - 1) and out(x, y) = r(x, y) + l(x, y + 1) over the whole
    // picture; out may be in. Nothing is written when out or a scratch region is smaller than in.
    void FilterX(const TQROID* in, TQROID* out, TQROID* causal, TQROID* antiCausal) const;
    void FilterY(const TQROID* in, TQROID* out, TQROID* causal, TQROID* antiCausal) const;
    // A new region (width + 2m + 4) x (height + 2m + 4), full mask, mirrored about the edges with
    // the edge pixel repeated, across several periods when the border is wider than the picture.
    static std::unique_ptr<TQROIU> PadMirrored(const TQROIU* region, int margin);
    // The inner part without the border that PadMirrored(m) added; values and mask bytes.
    static std::unique_ptr<TQROIU> Crop(const TQROIU* region, int margin);
    // Values minus smoothed values, as a grey region mapped by its own range.
    std::unique_ptr<TQROIU> LaplacianPicture(const TQROIU* region) const;
    // The adaptive gradient at the zero crossings of the padded picture, 0 elsewhere.
    std::unique_ptr<TQROID> ZeroCrossingGradient(const TQROIU* padded) const;
    // Mask 1 inside the band where smoothed > unsmoothed.
    std::unique_ptr<TQROIL> LaplacianSign(const TQROID* smoothed, const TQROID* unsmoothed) const;
    void GradientAtZeroCrossings(TQROID* out, const TQROID* smoothed, const TQROIL* sign) const;
    bool IsZeroCrossing(const TQROIL* sign, const TQROID* smoothed, int x, int y) const;
    double AdaptiveGradient(const TQROIL* sign, const TQROID* smoothed, int x, int y) const;
    // edges := 1 on the tracked edge pixels, 0 elsewhere.
    void Threshold(const TQROID* gradient, TQROIU* edges) const;
    void HistogramThresholds(double& low, double& high, const TQROID* gradient) const;
    // Tracks from (x, y) at depth level: marks 1 (gradient above low) or 255, visits the eight
    // neighbours in the fixed order below, and thins by ThinningStep. False when (x, y) lies
    // outside, is marked already or has gradient 0.
    bool MarkConnected(int x, int y, int level, const double& low, const TQROID* gradient,
                       TQROIU* edges) const;

    int Margin = 0;
    // 0: high threshold from the gradient histogram (Ratio); 1: Factor times the mean gradient;
    // any other value behaves as 0.
    int ThresholdMode = 0;
    double B = 0.0;
    double Ratio = 0.05;
    double Factor = 1.0;
    int Window = 0;
    bool Hysteresis = false;
    int ThinningStep = 0;
};
