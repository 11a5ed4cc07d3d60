// The adjustable bitmap: the three tables and their product, the turns by quarter turns
// (whole pixels copied by scanline), the redraw through the table, and loading a picture scaled
// into a box.

#include "imaging/DIBitmap.h"

#include "platform/core/Numerics.h"
#include "platform/core/Services.h"
#include "platform/ui/Forms.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr const wchar_t* kScalingError = L"Internal error in DIBitmap, Scaling Bitmap";

// 15- and 16-bit formats would be 2; this layer has none.
int BytesPerPixel(const TBitmap& bitmap)
{
    return std::max(1, bitmap.BitsPerPixel() / 8);
}

// Clamps before the cast because converting a double outside the byte range is undefined in C++.
// The fraction is dropped, not rounded, so a caller that wants rounding adds 0.5 itself.
uint8_t ClampedByte(double value)
{
    return static_cast<uint8_t>(TruncToInt(std::clamp(value, 0.0, 255.0)));
}

// Keeps the cursor of a long operation up until the end of the scope.
class TBusyCursor
{
public:
    TBusyCursor() : saved_(Screen->Cursor()) { Screen->SetCursor(crHourGlass); }
    ~TBusyCursor() { Screen->SetCursor(saved_); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    TCursor saved_;
};

// Copies every pixel of source (w x h, b bytes each) to place(x, y) of target.
template <class Place> void CopyPixels(const TBitmap& source, TBitmap& target, Place place)
{
    const int b = BytesPerPixel(source);
    for (int y = 0; y < source.Height(); ++y)
    {
        const uint8_t* row = source.ScanLine(y);
        for (int x = 0; x < source.Width(); ++x)
        {
            // place must give each source pixel its own position inside target, so target needs
            // its final size and the same bytes per pixel as source before the copy starts.
            const TPoint to = place(x, y);
            std::memcpy(target.ScanLine(to.y) + static_cast<ptrdiff_t>(to.x) * b,
                        row + static_cast<ptrdiff_t>(x) * b, static_cast<size_t>(b));
        }
    }
    target.Modified();
}

// Nearest-neighbour scaling onto a new 32-bit bitmap: eliminated lines are dropped.
void ScaleInto(const TBitmap& source, TBitmap& target, int width, int height)
{
    target.SetPixelFormat(pf32bit);
    target.SetSize(width, height);
    target.Canvas()->StretchDraw(TRect(0, 0, width, height), source);
}
} // namespace

bool ScaledPictureSize(int width, int height, int boxWidth, int boxHeight, int& scaledWidth,
                       int& scaledHeight)
{
    // Widened to 64 bits because the products below can pass the int range: 50000 * 50000 is
    // already 2.5 billion.
    const int64_t w = width;
    const int64_t h = height;
    int64_t sw = -1;
    int64_t sh = -1;
    if (boxWidth == 0 && boxHeight == 0)
    {
        sw = w;
        sh = h;
    }
    else if (boxWidth >= 1 && boxHeight >= 1)
    {
        // True when the picture is wider in proportion than the box, so the width sets the scale:
        // 400 x 200 in 100 x 100 compares 400 with 200 and gives width 100, height 200 * 100 / 400
        // = 50.
        if (w * boxHeight / boxWidth > h)
        {
            sw = boxWidth;
            sh = w > 0 ? h * boxWidth / w : 0;
        }
        else
        {
            sh = boxHeight;
            sw = h > 0 ? w * boxHeight / h : 0;
        }
    }
    else if (boxWidth >= 1 && boxHeight == 0)
    {
        sw = boxWidth;
        sh = w > 0 ? h * boxWidth / w : 0;
    }
    else if (boxWidth == 0 && boxHeight >= 1)
    {
        sh = boxHeight;
        sw = h > 0 ? w * boxHeight / h : 0;
    }
    // Catches the -1 left when no branch accepts the box, and a side cut to 0 by integer division:
    // 1000 x 2 in 100 x 100 gives a height of 200 / 1000 = 0. The outputs then hold the box's own
    // sides.
    if (sw <= 0 || sh <= 0 || sw > INT32_MAX || sh > INT32_MAX)
    {
        scaledWidth = boxWidth;
        scaledHeight = boxHeight;
        return false;
    }
    scaledWidth = static_cast<int>(sw);
    scaledHeight = static_cast<int>(sh);
    return true;
}

TDIBitmap::TDIBitmap() : Loaded(std::make_unique<TBitmap>()), Turned(std::make_unique<TBitmap>())
{
    // UpdateLUT combines the other three tables, so it has to come last. With the initial settings
    // each table maps a byte to itself.
    UpdateBrightnessLUT();
    UpdateContrastLUT();
    UpdateGammaLUT();
    UpdateLUT();
}

TDIBitmap::~TDIBitmap() = default;

// ---- loading ----------------------------------------------------------------------------------

void TDIBitmap::TakeLoaded(const TBitmap& picture)
{
    // Below 8 bits several pixels share a byte, which the bytewise turns and table lookup cannot
    // handle, so the conversion comes before the other two copies are made.
    Loaded->Assign(picture);
    if (Loaded->BitsPerPixel() < 8)
        Loaded->SetPixelFormat(pf24bit);
    Turned->Assign(*Loaded);
    TBitmap::Assign(*Loaded);
}

void TDIBitmap::LoadFromFile(const String& fileName)
{
    // Read into a local bitmap first: if reading throws, TakeLoaded is not reached and the three
    // pictures stay as they were.
    TBitmap picture;
    picture.LoadFromFile(fileName);
    TakeLoaded(picture);
}

bool TDIBitmap::LoadScaled(const String& fileName, int width, int height)
{
    if (width < 0 || height < 0)
    {
        ShowMessage(kScalingError);
        return false;
    }
    TPicture file;
    file.LoadFromFile(fileName);
    TBitmap work;
    work.Assign(*file.Graphic());
    work.SetPixelFormat(pf32bit);
    int scaledWidth = 0;
    int scaledHeight = 0;
    if (!ScaledPictureSize(work.Width(), work.Height(), width, height, scaledWidth, scaledHeight))
        ShowMessage(kScalingError);
    if (width == 0 && height == 0)
    {
        TakeLoaded(work);
        return true;
    }
    TBitmap scaled;
    ScaleInto(work, scaled, scaledWidth, scaledHeight);
    TakeLoaded(scaled);
    return true;
}

TBitmap* TDIBitmap::CopyLoaded() const
{
    auto* copy = new TBitmap;
    copy->Assign(*Loaded);
    return copy;
}

// ---- tables -----------------------------------------------------------------------------------

void TDIBitmap::UpdateBrightnessLUT()
{
    for (int i = 0; i < 256; ++i)
        BrightnessLUT[i] = static_cast<uint8_t>(std::clamp(i + Brightness, 0, 255));
}

void TDIBitmap::UpdateContrastLUT()
{
    for (int i = 0; i < 256; ++i)
    {
        // Scales the distance from 127.5, the middle of 0 .. 255. At contrast 2, 100 becomes -27.5
        // * 2 + 127.5 = 72.5, stored as 72; at contrast 0 every entry is 127.
        const float centred = static_cast<float>(i) - 127.5f;
        const auto product = static_cast<float>(static_cast<double>(centred) * Contrast);
        ContrastLUT[i] = ClampedByte(product + 127.5f);
    }
}

void TDIBitmap::UpdateGammaLUT()
{
    for (int i = 0; i < 256; ++i)
    {
        const float ratio = static_cast<float>(i) / 255.0f;
        // Adding 0.5 rounds to the nearest value. At gamma 2, 64 gives 4096 / 255 = 16.06, stored
        // as 16. Positive exponents leave 0 and 255 fixed.
        GammaLUT[i] = ClampedByte(std::pow(static_cast<double>(ratio), Gamma) * 255.0 + 0.5);
    }
}

void TDIBitmap::UpdateLUT()
{
    // The order matters: with brightness 50, contrast 2 and gamma 1, 100 goes to 150 and then 172,
    // while contrast before brightness would give 122.
    for (int i = 0; i < 256; ++i)
        LUT[i] = GammaLUT[ContrastLUT[BrightnessLUT[i]]];
}

// True when the combined table is the identity, so callers may copy pixels instead of looking them
// up. Rotation is not part of the test.
bool TDIBitmap::DefaultSettings() const
{
    return Contrast == 1.0 && Brightness == 0 && Gamma == 1.0;
}

// Only the setting's own table is rebuilt here; LUT stays out of date until the caller runs
// UpdateLUT.
template <class T> bool TDIBitmap::StoreSetting(T& field, T value, void (TDIBitmap::*update)())
{
    if (value == field)
        return false;
    field = value;
    (this->*update)();
    return true;
}

void TDIBitmap::SetBrightness(int brightness)
{
    if (StoreSetting(Brightness, brightness, &TDIBitmap::UpdateBrightnessLUT))
        RedrawWithNewTable();
}

void TDIBitmap::SetContrast(double contrast)
{
    if (StoreSetting(Contrast, contrast, &TDIBitmap::UpdateContrastLUT))
        RedrawWithNewTable();
}

void TDIBitmap::SetGamma(double gamma)
{
    // The range test comes first, so a refused gamma is never stored; NaN fails it too.
    if (gamma > 0.0 && StoreSetting(Gamma, gamma, &TDIBitmap::UpdateGammaLUT))
        RedrawWithNewTable();
}

void TDIBitmap::RedrawWithNewTable()
{
    UpdateLUT();
    ApplyLUT();
}

// ---- redraw -----------------------------------------------------------------------------------

void TDIBitmap::ApplyLUT()
{
    if (Turned->Empty())
        return;
    // The copy is needed only when the shape differs, as after a quarter turn of a picture that is
    // not square. Otherwise the loop overwrites the old pixels in place.
    if (Width() != Turned->Width() || Height() != Turned->Height() ||
        PixelFormat() != Turned->PixelFormat())
        TBitmap::Assign(*Turned);
    const int rowBytes = Turned->Width() * BytesPerPixel(*Turned);
    for (int y = 0; y < Turned->Height(); ++y)
    {
        // Reads from Turned, not from the pixels on show, so repeated adjustments do not build on
        // each other's clipping.
        const uint8_t* from = Turned->ScanLine(y);
        uint8_t* to = ScanLine(y);
        for (int i = 0; i < rowBytes; ++i)
            to[i] = LUT[from[i]];
    }
    Modified();
}

// ---- turns ------------------------------------------------------------------------------------

int TDIBitmap::NormalisedAngle(int angle)
{
    // The remainder keeps the sign of the angle in C++: -90 stays -90 and becomes 270 below, while
    // 450 gives 90.
    int turn = angle % 360;
    if (turn < 0)
        turn += 360;
    return turn % 90 == 0 ? turn : -1;
}

void TDIBitmap::Turn()
{
    if (Turned->Empty())
        return;
    switch (Rotation)
    {
    case 0:
        TurnNone();
        break;
    case 90:
    case 270:
        TurnQuarter();
        break;
    case 180:
        TurnHalf();
        break;
    default:
        break;
    }
}

// Unlike the other turns, this one also updates the bitmap itself, which is why callers skip
// ShowTurned when Rotation is 0.
void TDIBitmap::TurnNone()
{
    Turned->Assign(*Loaded);
    TBitmap::Assign(*Loaded);
}

void TDIBitmap::TurnQuarter()
{
    const TBusyCursor busy;
    if (Loaded->Empty())
        return;
    const int w = Loaded->Width();
    const int h = Loaded->Height();
    // Assign carries the pixel format and palette; every pixel is then overwritten.
    Turned->Assign(*Loaded);
    Turned->SetSizeForOverwrite(h, w);
    // In a 3 x 2 picture, pixel (2, 0) moves to (0, 0) for 90, and pixel (0, 0) moves to (1, 0)
    // for 270.
    if (Rotation == 90)
        CopyPixels(*Loaded, *Turned, [w](int x, int y) { return TPoint{y, w - 1 - x}; });
    else
        CopyPixels(*Loaded, *Turned, [h](int x, int y) { return TPoint{h - 1 - y, x}; });
}

void TDIBitmap::TurnHalf()
{
    const int w = Loaded->Width();
    const int h = Loaded->Height();
    Turned->Assign(*Loaded);
    CopyPixels(*Loaded, *Turned, [w, h](int x, int y) { return TPoint{w - 1 - x, h - 1 - y}; });
}

void TDIBitmap::ShowTurned()
{
    if (!Turned->Empty())
        TBitmap::Assign(*Turned);
}

bool TDIBitmap::StoreRotation(int angle)
{
    const int turn = NormalisedAngle(angle);
    if (turn < 0 || turn == Rotation)
        return false;
    // Stored before the call because Turn and TurnQuarter read Rotation to choose the mapping.
    Rotation = turn;
    Turn();
    return true;
}

void TDIBitmap::SetRotation(int angle)
{
    if (!StoreRotation(angle))
        return;
    if (DefaultSettings())
    {
        if (Rotation != 0)
            ShowTurned();
        return;
    }
    ApplyLUT();
}

void TDIBitmap::SetParameters(int brightness, double contrast, double gamma, int angle)
{
    // The turn comes first, so that a redraw at the end reads the new Turned picture.
    const bool turned = StoreRotation(angle);
    bool tableChanged = StoreSetting(Brightness, brightness, &TDIBitmap::UpdateBrightnessLUT);
    // The compound assignment still calls StoreSetting when tableChanged is already true; a
    // short-circuiting || would skip the remaining settings.
    tableChanged |= StoreSetting(Contrast, contrast, &TDIBitmap::UpdateContrastLUT);
    if (gamma > 0.0)
        tableChanged |= StoreSetting(Gamma, gamma, &TDIBitmap::UpdateGammaLUT);
    if (tableChanged)
        UpdateLUT();
    // After a turn the plain copy is enough. Without one, a setting that has just gone back to its
    // default, such as brightness 30 to 0, needs ApplyLUT to replace the adjusted pixels with the
    // unadjusted ones.
    if (DefaultSettings())
    {
        if (turned && Rotation != 0)
            ShowTurned();
        else if (!turned && tableChanged)
            ApplyLUT();
        return;
    }
    if (turned || tableChanged)
        ApplyLUT();
}
