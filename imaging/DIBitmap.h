#pragma once
// TDIBitmap, a bitmap that shows an adjustable view of a picture: it keeps the picture as
// loaded, a copy turned by 0, 90, 180 or 270 degrees, and shows the turned copy through one
// 256-entry table made of a brightness offset, a contrast factor about 127.5 and a gamma
// exponent. Every byte of every pixel goes through the same table, so the colour channels of
// 24- and 32-bit pictures are adjusted alike. The settings never change the loaded picture:
// every view is computed from it.
//
// Every bitmap here is device-independent, so a turn never meets a device-dependent picture.
// Pictures of fewer than 8 bits per pixel are converted to 24 bits when they are loaded.

#include "platform/graphics/Graphics.h"

#include <array>
#include <cstdint>
#include <memory>

class TDIBitmap : public TBitmap
{
    VX_CLASS(TDIBitmap, TBitmap)

public:
    using TLookUp = std::array<uint8_t, 256>;

    TDIBitmap();
    ~TDIBitmap() override;

    // BMP data into the bitmap, the loaded and the turned copy; settings are not applied.
    void LoadFromFile(const String& fileName);
    // Any picture format, fitted into width x height keeping its aspect ratio (0 for a side
    // leaves it to the ratio, 0 x 0 keeps the picture's size); nearest-neighbour scaling that
    // drops eliminated lines. A negative side is reported and changes nothing (false).
    bool LoadScaled(const String& fileName, int width, int height);
    // A copy of the picture as loaded, owned by the caller.
    TBitmap* CopyLoaded() const;

    // A changed value rebuilds its table and redraws; equal values (and a gamma of 0 or
    // below) change nothing.
    void SetBrightness(int brightness);
    void SetContrast(double contrast);
    void SetGamma(double gamma);
    // Turns by the angle taken modulo 360 (negative angles count backwards: -90 is 270);
    // angles that are not a multiple of 90 change nothing.
    void SetRotation(int angle);
    // All settings at once, turning and redrawing at most once.
    void SetParameters(int brightness, double contrast, double gamma, int angle);

    void UpdateBrightnessLUT();
    void UpdateContrastLUT();
    void UpdateGammaLUT();
    void UpdateLUT();
    // The turned picture through the table into the bitmap, which first takes the turned
    // picture's size and pixel format.
    void ApplyLUT();
    void Turn();
    void ShowTurned();

    std::unique_ptr<TBitmap> Loaded;
    std::unique_ptr<TBitmap> Turned;
    int Brightness = 0;
    double Contrast = 1.0;
    double Gamma = 1.0;
    TLookUp BrightnessLUT{};
    TLookUp ContrastLUT{};
    TLookUp GammaLUT{};
    TLookUp LUT{};
    int Rotation = 0;

private:
    // Stores a changed setting and rebuilds its table; false when the value is the same.
    template <class T> bool StoreSetting(T& field, T value, void (TDIBitmap::*update)());
    void RedrawWithNewTable();
    bool DefaultSettings() const;
    // The angle as a turn 0, 90, 180 or 270; -1 when it is not a multiple of 90.
    static int NormalisedAngle(int angle);
    // Stores a new rotation and turns; false when it is not new or not a quarter turn.
    bool StoreRotation(int angle);
    void TurnNone();
    void TurnQuarter();
    void TurnHalf();
    // Loaded, Turned and the bitmap itself take the picture.
    void TakeLoaded(const TBitmap& picture);
};

// The scaled size LoadScaled gives a width x height picture for a target box; false when it
// cannot be computed (a negative side, or a side that comes out as 0).
bool ScaledPictureSize(int width, int height, int boxWidth, int boxHeight, int& scaledWidth,
                       int& scaledHeight);
