#pragma once
// TQROIRGB, the colour region: a grey region that carries, beside its grey values, one 32-bit
// colour 0x00RRGGBB per pixel in Colours[x][y]. Grey values and colours are independent data;
// every operation says which it reads and writes. Values built from three channels have a top
// byte of 0; values copied whole keep theirs. Colours always match the region's size (zeroed when
// new), so colour operations never read outside the matrix.
//   QROIRGB.cpp           construction, copying, pixels, fills, arithmetic, bitmaps, channels
//   QROIRGB_Filters.cpp   gradient, percentile, constant-time median, mean, background
//   QROIRGB_Geometry.cpp  resize, distortion, rotation, borders, export, comparison, components,
//                         selection, channel regions, means, projection
//   ColourSpaces.cpp      colour space conversions of single colours and of the whole region

#include "imaging/QROIU.h"

#include <cstdint>

class TQROID;

constexpr uint32_t RedOf(uint32_t c)
{
    return (c >> 16) & 255u;
}
constexpr uint32_t GreenOf(uint32_t c)
{
    return (c >> 8) & 255u;
}
constexpr uint32_t BlueOf(uint32_t c)
{
    return c & 255u;
}
// Channels above 255 are not allowed; the top byte is 0.
constexpr uint32_t PackRGB(uint32_t r, uint32_t g, uint32_t b)
{
    return (r << 16) | (g << 8) | b;
}
// The library's grey of a colour: the integer mean of the three channels.
constexpr uint8_t GreyOfRGB(uint32_t r, uint32_t g, uint32_t b)
{
    return static_cast<uint8_t>(((r + g + b) * 21846u) >> 16);
}
constexpr uint32_t ColourOfGrey(uint8_t grey)
{
    return grey * 0x010101u;
}

class TQROIRGB : public TQROIU
{
    VX_CLASS(TQROIRGB, TQROIU)

public:
    using TQROIU::GetMinMax;

    // ---- construction (new colours are zeroed) ----
    TQROIRGB();
    TQROIRGB(int width, int height);
    explicit TQROIRGB(const TQROIRGB* source);
    // The rectangle is handed back normalised; the region lies at its top-left corner.
    explicit TQROIRGB(TRect& rect);
    TQROIRGB(const TQROIRGB* source, int x, int y, int width, int height);
    TQROIRGB(const TQROIRGB* source, TRect& rect);
    ~TQROIRGB() override;

    // Mask and grey values from any region; the colours from a colour region. A source of
    // another kind keeps the colours when its size is equal (restoring grey values and mask
    // leaves the colours alone), otherwise they are reallocated, zeroed.
    void Assign(const TQObject* source, bool keepDisplay) override;
    // Replaces the colours by a matrix of this size filled from a colour source at (x, y) (the
    // part it covers); zeroed for any other source. Always true.
    bool CopyColoursFrom(const TQObject* source, int x, int y);

    // Full colour values of mask bytes 1 into the bitmap, clipped to it; it is drawn as 32-bit
    // and keeps its own format.
    void DrawTo(TBitmap* bitmap, double scaleX, double scaleY) override;
    // The grey values drawn like the region itself would be.
    void DrawGrey();
    TQROIL* CreateNew(int width, int height) override;
    // New zeroed mask, grey values and colours.
    bool SetSize(int width, int height) override;
    // Mask, grey value and colour; a grey source gives the colour grey * 0x010101. No bounds check.
    void CopyPixel(int x, int y, const TByteRegion* source, int sx, int sy) override;
    void SetPixel(int x, int y, const TByteRegion* source, int sx, int sy) override;

    // ---- fills, pixels and channels ----
    bool FillRGB(uint8_t grey, bool allPixels);
    bool FillRGB(uint8_t r, uint8_t g, uint8_t b, bool allPixels);
    // Also sets the grey values.
    bool FillRGB(uint8_t r, uint8_t g, uint8_t b, uint8_t grey, bool allPixels);
    // Bitwise complement of every colour (top byte included); mask ignored. True.
    bool InvertColours();
    void GreyFromRed();
    void GreyFromGreen();
    void GreyFromBlue();
    void RedFromGrey();
    void GreenFromGrey();
    void BlueFromGrey();
    void GreyFromColour();

    // ---- ranges and arithmetic ----
    // Smallest and largest of all R, G and B in scope; false, outputs untouched, for none.
    bool GetMinMax(uint8_t& minimum, uint8_t& maximum, bool allPixels) const override;
    bool GetMinMaxRGB(uint8_t& rMin, uint8_t& rMax, uint8_t& gMin, uint8_t& gMax, uint8_t& bMin,
                      uint8_t& bMax, bool allPixels) const;
    // Grey value and each channel trunc(v +- c) clamped to 0 .. 255.
    bool AddConst(double c, bool allPixels) override;
    bool SubtractConst(double c, bool allPixels) override;
    // Grey value and each channel through the lookup table, every pixel.
    void ApplyLUT() override;
    // Each channel of mask bytes 1 mapped from the common channel range onto lo .. hi; grey values
    // untouched. False when hi <= lo or the range is empty.
    bool Stretch(uint8_t lo, uint8_t hi) override;
    // With the template's two-region scope rule; other must be a colour region (false if not).
    // Grey value and each channel (a + b) >> 1.
    virtual bool AverageROI(const TQROIRGB* other, bool allPixels);
    // Grey value and each channel (a - b) / 2 + 128.
    virtual bool SubtractROIRGB(const TQROIRGB* other, bool allPixels);
    // Each channel clamp(a + offset - b, 0, 255); grey values untouched.
    virtual bool SubtractROIWithOffsetRGB(const TQROIRGB* other, int offR, int offG, int offB,
                                          bool allPixels);

    // Size of the bitmap, full mask, colour = the 32-bit pixel as it is (fourth byte on top);
    // grey = R for channel 1, G for 2, B for 3, else (B + G + R) * 21846 >> 16. An abort leaves
    // the columns not yet read at 0.
    void FromBitmap(TBitmap* bitmap, int channel) override;

    // ---- filters (QROIRGB_Filters.cpp); grey values untouched unless said ----
    // Grey values and each channel: the larger valid central difference.
    bool Gradient(bool allPixels) override;
    // Each channel of the colours; false after a time-out or an abort, as the grey filter.
    bool FilterPercentile(int radius, double fraction, bool allPixels) override;
    // Counts only mask bytes 1 in the window; every written pixel gets mask byte 1. False after
    // an abort.
    bool FilterPercentileSingleThread(int radius, double fraction, bool allPixels) override;
    // Each channel; mask and grey values unchanged.
    void FilterMedianConstantTime(int radius) override;
    // Separable box mean of the colours, trunc(sum / count + 0.5); false for radius 0.
    bool FilterMean(int radius, bool allPixels) override;
    // False, nothing subtracted, when the median filter of the background fails.
    bool SubtractBackground(int radius, bool addMean, bool allPixels) override;

    // ---- geometry (QROIRGB_Geometry.cpp): colours follow mask and grey values ----
    void Resize(int width, int height, int interpolation) override;
    void CorrectDistortion(double k, int interpolation, bool grow) override;
    void RotateByAngle(double degrees, int interpolation) override;
    void AddBorder(int width) override;
    void RemoveBorder() override;
    void RotateHalfTurn();
    void RotateQuarterTurn(int degrees);
    // Colour (channels interpolated and truncated), grey and mask at (fx, fy). True.
    bool SampleBilinear(double fx, double fy, uint32_t& colour, uint8_t& grey, uint8_t& mask) const;
    // "i\tj\tl\tg\tRrgb\tGrgb\tBrgb\tGREYrgb" then one line per pixel, rows outer. Nothing
    // without a name; replaces the file atomically, EFCreateError when it cannot be written.
    void SaveToFile(const String& fileName) override;

    // ---- comparison, components, selection, channels ----
    using TQROIL::Equals;
    // Same size and mask, then the same grey and low 24 colour bits in scope; false for null.
    bool Equals(const TQROIRGB* other, bool allPixels) const;
    // One colour region per component (top bytes cleared); the caller owns the list.
    TQListTemplate<TQROIRGB>* SplitColourComponents(int connectivity);
    // The 8-connected set around (x, y) of colours within tolerance in every channel.
    TQROIL* SelectRegionAtPoint(int tolerance, int x, int y) override;
    bool SplitChannels(TQROID** red, TQROID** green, TQROID** blue) const;
    // Each region mapped to 0 .. 255 by its own range into the channel; false unless all three
    // are at least this size.
    bool MergeChannels(const TQROID* red, const TQROID* green, const TQROID* blue);
    bool GetMeanRGB(double& meanR, double& meanG, double& meanB, bool allPixels) const;
    // Sample standard deviations; -1 with fewer than two pixels (false).
    bool GetMeanStdDevRGB(double& meanR, double& meanG, double& meanB, double& sdR, double& sdG,
                          double& sdB, bool allPixels) const;
    // Each colour projected, scaled by 2/7, onto the normalised axes a, b, c around 128.
    bool ProjectOntoAxes(double a1, double a2, double a3, double b1, double b2, double b3,
                         double c1, double c2, double c3, bool allPixels);

    // ---- colour spaces (ColourSpaces.cpp), every pixel, grey values untouched ----
    // 0 Luv, 1 Lab, 2 the fixed linear transform, 3 XYZ, 5 fixed-point HSV; others change
    // nothing.
    void ConvertColourSpace(int mode, int space, int whitePoint);
    void RGBToHSVFixed();
    void HSVFixedToRGB();

    // Owned; always the region's size.
    uint32_t** Colours = nullptr;

private:
    template <class Op> bool CombineColours(const TQROIRGB* other, bool allPixels, Op op);
    void ReplaceColours();
    // Puts channel (16 red, 8 green, 0 blue) into the grey values, or the grey values into it.
    void GreyFromChannel(int shift);
    void ChannelFromGrey(int shift);
    // Takes the colours of target and its mask, grey values and size.
    void InstallColour(TQROIRGB& target);
};
