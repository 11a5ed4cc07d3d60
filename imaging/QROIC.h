#pragma once
// TQROIC, the complex region: the base region's mask plus one complex number per pixel,
// Values[x][y] like the mask, every new value 0 + 0i. The frequency-domain container of the
// library: a grey region becomes complex, is transformed in place by the two-dimensional FFT,
// filtered and combined, and is viewed again as a grey or double region (magnitude, phase, real
// part, imaginary part, log magnitude). Products follow the standard complex rules, infinities
// recovered from NaN parts included, so the build never uses -ffast-math.
//   QROIC.cpp           construction, copying, value operations, views, drawing, text exports
//   QROIC_Transform.cpp Fourier transform, geometry, mean filter, split, fitted square

#include "imaging/QMatrix.h"
#include "imaging/QROIL.h"

#include <complex>
#include <memory>

class TQROID;
class TQROIU;

class TQROIC : public TQROIL
{
    VX_CLASS(TQROIC, TQROIL)

public:
    using TComplex = std::complex<double>;

    // ---- construction ----
    // No value matrix.
    TQROIC() = default;
    // Mask and values of width x height, zeroed.
    TQROIC(int width, int height);
    explicit TQROIC(const TQROIC* source);
    // The width x height area at (x, y) of source, origin 0; the part off the source stays 0.
    TQROIC(const TQROIC* source, int x, int y, int width, int height);
    // Size and mask of the grey region, values grey + 0i, origin 0.
    explicit TQROIC(const TQROIU* grey);
    ~TQROIC() override;

    // ---- overridden virtual operations ----
    // The values follow a complex source as one block; from any other region only the base part
    // is taken, and values of a changed size start again at 0.
    void Assign(const TQObject* source, bool keepDisplay) override;
    // Draws the magnitude view on the region's own surface; the arguments are not used.
    void DrawTo(TBitmap* bitmap, double scaleX, double scaleY) override;
    TQROIL* CreateNew(int width, int height) override;
    // New zeroed mask and values.
    bool SetSize(int width, int height) override;
    // Geometry: the values follow the mask (same sampling positions and weights, real and
    // imaginary parts alike). An interpolation other than 0 and 1 is reported once per call and
    // leaves the values 0.
    void Resize(int width, int height, int interpolation) override;
    void ResizeByFactor(double factor, int interpolation) override;
    void ResizeByFactors(double factorX, double factorY, int interpolation) override;
    void CorrectDistortion(double k, int interpolation, bool grow) override;
    void RotateByAngle(double degrees, int interpolation) override;
    void AddBorder(int width) override;
    void RemoveBorder() override;
    // "i\tj\tl\tgMag\tgArg\tgReal\tgImag", rows outer; the phase column is empty at magnitude 0.
    // Nothing without a name; replaces the file atomically, EFCreateError when it cannot be
    // written.
    void SaveToFile(const String& fileName) override;

    // ---- the complex region's own virtual operations ----
    // One new region per component in label order, mask 1 on the component, all box values
    // copied. The caller owns the list.
    virtual TQListTemplate<TQROIC>* SplitComponents(int connectivity);
    // Separable complex box mean of side 2 * radius + 1 over the counting pixels; false for a
    // radius below 1 (nothing changed), true otherwise (also after an abort of the row pass).
    virtual bool FilterMean(int radius, bool allPixels);
    virtual bool AddConst(TComplex c, bool allPixels);

    // ---- value operations: a pixel counts when allPixels or its mask byte is not 0 ----
    void CopyPixel(const TQROIC* source, int x, int y, int sx, int sy);
    // Over the overlap of the regions placed by their origins, where allPixels or the source's
    // mask byte is set: mask byte and value from the source. Always true.
    bool Paste(const TQROIC* source, bool allPixels);
    bool Paste(const TQROIU* source, bool allPixels);
    bool FillValue(TComplex c, bool allPixels);
    bool MultiplyConst(TComplex c, bool allPixels);
    // At the same (x, y) over the common area; without allPixels only pixels whose own byte is 1
    // and whose other byte is set are combined, every other pixel loses its mask byte.
    bool SubtractROI(const TQROIC* other, bool allPixels);
    bool AddROI(const TQROIC* other, bool allPixels);
    bool MultiplyROI(const TQROIC* other, bool allPixels);
    // The mean of the counting pixels; 0 + 0i (and false) when none counts.
    TComplex GetMean(bool allPixels) const;
    bool GetMean(TComplex& mean, bool allPixels) const;

    // ---- views ----
    // 0 magnitude, 1 phase (0 at magnitude 0), 2 real part, 3 imaginary part, 4 ln(1 + magnitude).
    double GetComponent(int x, int y, int mode) const;
    // A new grey region of this size and origin: the view scaled from its range over the whole
    // rectangle onto 0 .. 255 (128 where the range is empty), mask bytes copied; centred moves
    // (0, 0) to (width / 2, height / 2). The caller owns it.
    TQROIU* ToTQROIU(int mode, bool centred) const;
    // The same scaling as doubles, not truncated, never centred; 0 where the range is empty.
    TQROID* ToTQROID(int mode) const;
    TQROIU* ToTQROIUMagnitude() const { return ToTQROIU(0, false); }
    TQROIU* ToTQROIUMagnitudeCentred() const { return ToTQROIU(0, true); }
    TQROIU* ToTQROIULogMagnitudeCentred() const { return ToTQROIU(4, true); }
    TQROIU* ToTQROIUPhase() const { return ToTQROIU(1, false); }
    TQROIU* ToTQROIUReal() const { return ToTQROIU(2, false); }
    TQROIU* ToTQROIUImaginary() const { return ToTQROIU(3, false); }
    TQROID* ToTQROIDMagnitude() const { return ToTQROID(0); }
    TQROID* ToTQROIDPhase() const { return ToTQROID(1); }
    TQROID* ToTQROIDReal() const { return ToTQROID(2); }
    TQROID* ToTQROIDImaginary() const { return ToTQROID(3); }
    void DrawComponent(int mode, bool fill);
    void DrawMagnitude(bool fill) { DrawComponent(0, fill); }
    void DrawPhase(bool fill) { DrawComponent(1, fill); }
    void DrawReal(bool fill) { DrawComponent(2, fill); }
    void DrawImaginary(bool fill) { DrawComponent(3, fill); }

    // ---- Fourier transform (QROIC_Transform.cpp) ----
    // In place over a square region whose side is a power of two of at least 2: rows, then
    // columns. Direction 1 is forward and divides by the side per pass (n^2 in all); any other
    // value is the inverse without scaling. False, values untouched, for another size (a message
    // for a region that is not square) or when the work arrays cannot be had.
    bool FFT(int direction);
    bool FFTForward() { return FFT(1); }
    bool FFTInverse() { return FFT(-1); }
    // Radix-2 decimation in time of 2^m points in place. Always true.
    static bool FFT1D(int direction, int m, double* re, double* im);
    // m and 2^m for the smallest power of two 2^m >= n (at least 2); true when it equals n.
    static bool PowerOf2(int n, int& m, int& twoPowM);
    // As SaveToFile with the centred frequency indices and their radius in front.
    void SaveSpectrumToFile(const String& fileName);

    // degrees 90 or 270 (others leave the region unchanged).
    void RotateQuarterTurn(int degrees);
    void RotateHalfTurn();

    // An n x n region of fill + 0i with a full mask and the grey source's mask pixels pasted at
    // its origin (scaled down bilinearly when its larger side exceeds n). The caller owns it.
    static TQROIC* CreateFitted(const TQROIU* source, int n, unsigned char fill);

    // Owned; null only after the default constructor.
    TComplex** Values = nullptr;

private:
    template <class Op> void ForCounting(bool allPixels, Op op);
    // The view min-max scaled onto 0 .. 255 (level(spread, scaled value)), mask bytes copied.
    template <class TView, class Level>
    std::unique_ptr<TView> ScaledView(int mode, Level level) const;
    // Smallest and largest view value over the rectangle, hi widened by 1e-30 when they meet.
    void ViewRange(int mode, double& lo, double& hi) const;
    void ReplaceValues(int width, int height);
    template <class PlaneOp, class MaskOp>
    void TransformWithMask(bool sampleValues, PlaneOp planeOp, MaskOp maskOp);
    void SaveTable(const String& fileName, bool spectrum);
};
