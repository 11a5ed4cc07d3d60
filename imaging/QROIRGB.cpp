// Construction, copying, pixels, fills, constant arithmetic, lookup table, stretch, two-region
// operations, bitmaps and channel transfers of the colour region.

#include "imaging/QROIRGB.h"

#include "imaging/QROIL_Drawing.h"
#include "imaging/QStatus.h"

#include <algorithm>
#include <vector>

namespace
{
uint32_t ClampChannel(double value)
{
    return static_cast<uint32_t>(std::clamp(TruncToInt(value), 0, 255));
}

// Each channel through f; the top byte is cleared.
template <class F> uint32_t MapChannels(uint32_t c, F f)
{
    // f must return at most 255, because PackRGB does not mask its arguments and a larger value
    // would spill into the neighbouring channel.
    return PackRGB(f(RedOf(c)), f(GreenOf(c)), f(BlueOf(c)));
}
} // namespace

// Shared frame of the two-region operations. CombineAt chooses the pixels and op does all reading
// and writing, using the same (x, y) in both regions. A null other gives false before anything is
// written.
template <class Op> bool TQROIRGB::CombineColours(const TQROIRGB* other, bool allPixels, Op op)
{
    if (!other)
        return false;
    CombineAt(other, allPixels, [&](int x, int y) { op(x, y); });
    return true;
}

TQROIRGB::TQROIRGB()
{
    CreateMatrix(Colours, Width, Height);
}

TQROIRGB::TQROIRGB(int width, int height) : TQROIU(width, height)
{
    CreateMatrix(Colours, Width, Height);
}

// Delegating to the default constructor gives the object a valid matrix before Assign compares
// sizes and replaces it. It also means the destructor runs if Assign throws.
TQROIRGB::TQROIRGB(const TQROIRGB* source) : TQROIRGB()
{
    Assign(source, false);
}

TQROIRGB::TQROIRGB(TRect& rect) : TQROIU(rect)
{
    CreateMatrix(Colours, Width, Height);
}

// The base constructor sets the size first; Colours is still null at that point and
// CopyColoursFrom allocates it. Parts of the rectangle outside the source stay 0.
TQROIRGB::TQROIRGB(const TQROIRGB* source, int x, int y, int width, int height)
    : TQROIU(source, x, y, width, height)
{
    CopyColoursFrom(source, x, y);
}

TQROIRGB::TQROIRGB(const TQROIRGB* source, TRect& rect) : TQROIU(source, rect)
{
    // The corner is read after the base constructor has had the rectangle by reference, so the
    // colours use the same corner it left there.
    CopyColoursFrom(source, rect.Left, rect.Top);
}

TQROIRGB::~TQROIRGB()
{
    ReleaseMatrix(Colours);
}

// The new matrix takes the current Width and Height, so a caller that changes the size must do so
// first. The old colours are lost.
void TQROIRGB::ReplaceColours()
{
    ReleaseMatrix(Colours);
    CreateMatrix(Colours, Width, Height);
}

bool TQROIRGB::CopyColoursFrom(const TQObject* source, int x, int y)
{
    // The cast yields null both for a null source and for a region of another kind; either way the
    // method ends with a zeroed matrix. Copying from itself must return before ReplaceColours,
    // which would free the very colours to be read.
    const auto* colour = dynamic_cast<const TQROIRGB*>(source);
    if (colour == this)
        return true;
    ReplaceColours();
    if (!colour)
        return true;
    // With equal sizes and no offset the matrix is copied as one block, which relies on its
    // columns lying one after another from Colours[0].
    if (x == 0 && y == 0 && SameSize(colour))
    {
        std::copy_n(colour->Colours[0], static_cast<size_t>(Width) * Height, Colours[0]);
        return true;
    }
    // Target column i reads source column x + i, so i is limited to where both exist. With a
    // source 10 wide, x = 7 and Width 5, columns 0 to 2 read 7 to 9 and columns 3 and 4 stay 0.
    // With x = -2 the loop starts at 2, which reads source column 0.
    const int iEnd = std::clamp(colour->Width - x, 0, Width);
    const int jEnd = std::clamp(colour->Height - y, 0, Height);
    for (int i = std::max(0, -x); i < iEnd; ++i)
        for (int j = std::max(0, -y); j < jEnd; ++j)
            Colours[i][j] = colour->Colours[x + i][y + j];
    return true;
}

void TQROIRGB::Assign(const TQObject* source, bool keepDisplay)
{
    if (source == this)
        return;
    // The size is noted before the base assignment can change it; the comparison below decides
    // whether the existing colours still fit.
    const int oldWidth = Width;
    const int oldHeight = Height;
    TQROIU::Assign(source, keepDisplay);
    if (dynamic_cast<const TQROIRGB*>(source))
        CopyColoursFrom(source, 0, 0);
    else if (Width != oldWidth || Height != oldHeight || !Colours)
        ReplaceColours();
}

// The two scale arguments are ignored. The painter asks the lambda for the colour of each pixel it
// draws.
void TQROIRGB::DrawTo(TBitmap* bitmap, double, double)
{
    if (!bitmap || !Mask)
        return;
    PaintSelectedPixelValues(*this, *bitmap,
                             [this](int64_t x, int64_t y) { return Colours[x][y]; });
}

void TQROIRGB::DrawGrey()
{
    // The cast selects the grey copy constructor. The temporary is a plain TQROIU, so virtual
    // calls made while drawing reach the grey versions and not the overrides of this class.
    TQROIU grey(static_cast<const TQROIU*>(this));
    grey.SetDisplay(Display);
    grey.Draw(false);
}

TQROIL* TQROIRGB::CreateNew(int width, int height)
{
    return new TQROIRGB(width, height);
}

bool TQROIRGB::SetSize(int width, int height)
{
    // The base call must come first, because ReplaceColours allocates from the Width and Height it
    // sets.
    TQROIU::SetSize(width, height);
    ReplaceColours();
    return true;
}

void TQROIRGB::CopyPixel(int x, int y, const TByteRegion* source, int sx, int sy)
{
    TByteRegion::CopyPixel(x, y, source, sx, sy);
    const auto* colour = dynamic_cast<const TQROIRGB*>(source);
    // A grey value of 0x80 becomes 0x808080. The source must not be null, since the grey branch
    // reads its Values directly.
    Colours[x][y] = colour ? colour->Colours[sx][sy] : ColourOfGrey(source->Values[sx][sy]);
}

void TQROIRGB::SetPixel(int x, int y, const TByteRegion* source, int sx, int sy)
{
    CopyPixel(x, y, source, sx, sy);
}

// Only colours are written; the grey values keep their old content, as in the three-channel
// overload.
bool TQROIRGB::FillRGB(uint8_t grey, bool allPixels)
{
    const uint32_t c = ColourOfGrey(grey);
    ForSelectedAt(allPixels, false, [&](int x, int y) { Colours[x][y] = c; });
    return true;
}

bool TQROIRGB::FillRGB(uint8_t r, uint8_t g, uint8_t b, bool allPixels)
{
    const uint32_t c = PackRGB(r, g, b);
    ForSelectedAt(allPixels, false, [&](int x, int y) { Colours[x][y] = c; });
    return true;
}

// The grey value is taken as given and not derived from r, g and b, so the two may disagree.
bool TQROIRGB::FillRGB(uint8_t r, uint8_t g, uint8_t b, uint8_t grey, bool allPixels)
{
    const uint32_t c = PackRGB(r, g, b);
    ForSelectedAt(allPixels, false,
                  [&](int x, int y)
                  {
                      Colours[x][y] = c;
                      Values[x][y] = grey;
                  });
    return true;
}

bool TQROIRGB::InvertColours()
{
    // Walks the matrix as one block. 0x00102030 becomes 0xFFEFDFCF, and a second call restores the
    // first value.
    uint32_t* c = Colours[0];
    for (size_t i = 0, n = static_cast<size_t>(Width) * Height; i < n; ++i)
        c[i] = ~c[i];
    return true;
}

// The shift moves the wanted channel to the low byte and the mask drops everything above it:
// 0x00102030 with shift 8 gives 0x20.
void TQROIRGB::GreyFromChannel(int shift)
{
    ForSelectedAt(true, false,
                  [&](int x, int y)
                  { Values[x][y] = static_cast<uint8_t>((Colours[x][y] >> shift) & 255u); });
}

void TQROIRGB::ChannelFromGrey(int shift)
{
    // Keeps the other two channels and clears the target and the top byte. For shift 8 the mask is
    // 0xFF00FF.
    const uint32_t keep = 0xFFFFFFu & ~(255u << shift);
    ForSelectedAt(true, false,
                  [&](int x, int y) {
                      Colours[x][y] =
                          (Colours[x][y] & keep) | (static_cast<uint32_t>(Values[x][y]) << shift);
                  });
}

void TQROIRGB::GreyFromRed()
{
    GreyFromChannel(16);
}

void TQROIRGB::GreyFromGreen()
{
    GreyFromChannel(8);
}

void TQROIRGB::GreyFromBlue()
{
    GreyFromChannel(0);
}

void TQROIRGB::RedFromGrey()
{
    ChannelFromGrey(16);
}

void TQROIRGB::GreenFromGrey()
{
    ChannelFromGrey(8);
}

void TQROIRGB::BlueFromGrey()
{
    ChannelFromGrey(0);
}

void TQROIRGB::GreyFromColour()
{
    ForSelectedAt(true, false,
                  [&](int x, int y)
                  {
                      const uint32_t c = Colours[x][y];
                      // The factor is just above 65536 / 3, so exact means are not rounded down: a
                      // sum of 3 gives 65538 >> 16 = 1. The largest sum, 765, gives 255 and fits
                      // the byte.
                      Values[x][y] = GreyOfRGB(RedOf(c), GreenOf(c), BlueOf(c));
                  });
}

// Works on the colours, not on the grey values, and merges the three channel ranges into one.
// Locals receive the ranges so that the outputs stay untouched on failure.
bool TQROIRGB::GetMinMax(uint8_t& minimum, uint8_t& maximum, bool allPixels) const
{
    uint8_t rMin = 0, rMax = 0, gMin = 0, gMax = 0, bMin = 0, bMax = 0;
    if (!GetMinMaxRGB(rMin, rMax, gMin, gMax, bMin, bMax, allPixels))
        return false;
    minimum = std::min({rMin, gMin, bMin});
    maximum = std::max({rMax, gMax, bMax});
    return true;
}

bool TQROIRGB::GetMinMaxRGB(uint8_t& rMin, uint8_t& rMax, uint8_t& gMin, uint8_t& gMax,
                            uint8_t& bMin, uint8_t& bMax, bool allPixels) const
{
    // Starting from the opposite ends lets the first pixel in scope set both limits. The found
    // flag is needed because an empty scope would otherwise report 255 as minimum and 0 as
    // maximum.
    uint32_t low[3] = {255, 255, 255};
    uint32_t high[3] = {0, 0, 0};
    bool found = false;
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
        {
            if (!allPixels && Mask[x][y] == 0)
                continue;
            found = true;
            const uint32_t c = Colours[x][y];
            const uint32_t channels[3] = {RedOf(c), GreenOf(c), BlueOf(c)};
            for (int i = 0; i < 3; ++i)
            {
                low[i] = std::min(low[i], channels[i]);
                high[i] = std::max(high[i], channels[i]);
            }
        }
    if (!found)
        return false;
    rMin = static_cast<uint8_t>(low[0]);
    rMax = static_cast<uint8_t>(high[0]);
    gMin = static_cast<uint8_t>(low[1]);
    gMax = static_cast<uint8_t>(high[1]);
    bMin = static_cast<uint8_t>(low[2]);
    bMax = static_cast<uint8_t>(high[2]);
    return true;
}

bool TQROIRGB::AddConst(double c, bool allPixels)
{
    // One rule serves the grey value and the channels. For c = -7.5 a value of 5 gives -2.5,
    // truncated to -2 and clamped to 0.
    auto add = [c](uint32_t v) { return ClampChannel(v + c); };
    ForSelectedAt(allPixels, false,
                  [&](int x, int y)
                  {
                      Values[x][y] = static_cast<uint8_t>(add(Values[x][y]));
                      Colours[x][y] = MapChannels(Colours[x][y], add);
                  });
    return true;
}

bool TQROIRGB::SubtractConst(double c, bool allPixels)
{
    // Negating the constant keeps truncation and clamping identical in both directions.
    return AddConst(-c, allPixels);
}

void TQROIRGB::ApplyLUT()
{
    // Channels and grey values are at most 255, so the table is indexed only from 0 to 255.
    auto lookUp = [this](uint32_t v) { return static_cast<uint32_t>(LUT[v]); };
    ForSelectedAt(true, false,
                  [&](int x, int y)
                  {
                      Values[x][y] = LUT[Values[x][y]];
                      Colours[x][y] = MapChannels(Colours[x][y], lookUp);
                  });
}

bool TQROIRGB::Stretch(uint8_t lo, uint8_t hi)
{
    if (hi <= lo)
        return false;
    uint8_t minimum = 0;
    uint8_t maximum = 0;
    // The range comes from masked pixels only, the same scope that is mapped below. A flat range
    // is refused, as it would divide by zero.
    if (!GetMinMax(minimum, maximum, false) || maximum <= minimum)
        return false;
    // One factor serves all three channels, so equal channels stay equal. With a range of 50 to
    // 150 mapped onto 0 to 200 the factor is 2, and 100 becomes 100.
    const double factor = static_cast<double>(hi - lo) / (maximum - minimum);
    auto map = [&](uint32_t v)
    { return static_cast<uint32_t>(TruncToInt((static_cast<double>(v) - minimum) * factor + lo)); };
    ForSelectedAt(false, true,
                  [&](int x, int y) { Colours[x][y] = MapChannels(Colours[x][y], map); });
    return true;
}

bool TQROIRGB::AverageROI(const TQROIRGB* other, bool allPixels)
{
    return CombineColours(
        other, allPixels,
        [&](int x, int y)
        {
            // The sums are formed in wider integers, so 255 + 254 = 509 does not wrap and halves
            // to 254.
            Values[x][y] = static_cast<uint8_t>((Values[x][y] + other->Values[x][y]) >> 1);
            const uint32_t b = other->Colours[x][y];
            const uint32_t a = Colours[x][y];
            Colours[x][y] = PackRGB((RedOf(a) + RedOf(b)) >> 1, (GreenOf(a) + GreenOf(b)) >> 1,
                                    (BlueOf(a) + BlueOf(b)) >> 1);
        });
}

bool TQROIRGB::SubtractROIRGB(const TQROIRGB* other, bool allPixels)
{
    // The halving truncates toward zero, so results stay within 1 .. 255.
    auto half = [](int a, int b) { return static_cast<uint32_t>((a - b) / 2 + 128); };
    return CombineColours(other, allPixels,
                          [&](int x, int y)
                          {
                              // Equal values land on the middle, 128. For a = 10 and b = 20 the
                              // result is -5 + 128 = 123.
                              Values[x][y] =
                                  static_cast<uint8_t>(half(Values[x][y], other->Values[x][y]));
                              const uint32_t b = other->Colours[x][y];
                              const uint32_t a = Colours[x][y];
                              Colours[x][y] = PackRGB(
                                  half(static_cast<int>(RedOf(a)), static_cast<int>(RedOf(b))),
                                  half(static_cast<int>(GreenOf(a)), static_cast<int>(GreenOf(b))),
                                  half(static_cast<int>(BlueOf(a)), static_cast<int>(BlueOf(b))));
                          });
}

bool TQROIRGB::SubtractROIWithOffsetRGB(const TQROIRGB* other, int offR, int offG, int offB,
                                        bool allPixels)
{
    auto shifted = [](uint32_t a, int offset, uint32_t b)
    {
        // 64-bit arithmetic keeps a large offset from overflowing before the clamp. With a = 100,
        // offset 20 and b = 150 the sum is -30, stored as 0.
        return static_cast<uint32_t>(std::clamp(
            static_cast<int64_t>(a) + offset - static_cast<int64_t>(b), int64_t{0}, int64_t{255}));
    };
    return CombineColours(other, allPixels,
                          [&](int x, int y)
                          {
                              const uint32_t b = other->Colours[x][y];
                              const uint32_t a = Colours[x][y];
                              Colours[x][y] = PackRGB(shifted(RedOf(a), offR, RedOf(b)),
                                                      shifted(GreenOf(a), offG, GreenOf(b)),
                                                      shifted(BlueOf(a), offB, BlueOf(b)));
                          });
}

void TQROIRGB::FromBitmap(TBitmap* bitmap, int channel)
{
    // The caller's handle type and format are saved here because the bitmap itself is converted
    // for reading; they are put back in reverse order at the end. The bitmap must not be null.
    const TBitmapHandleType handleType = bitmap->HandleType();
    const TPixelFormat format = bitmap->PixelFormat();
    bitmap->SetHandleType(bmDIB);
    bitmap->SetPixelFormat(pf32bit);
    SetSize(bitmap->Width(), bitmap->Height());
    Fill(1);
    QStatus->InitProgress(3, 0, Width - 1, 0);
    // At least 1, because the step is the divisor of the remainder below.
    const int step = std::max(1, static_cast<int>(QStatus->ReportStep));
    // The loop runs column by column while the bitmap is stored in rows, so each row address is
    // fetched once, after the format change, instead of once per pixel.
    std::vector<const uint8_t*> rows(static_cast<size_t>(Height));
    for (int y = 0; y < Height; ++y)
        rows[static_cast<size_t>(y)] = bitmap->ScanLine(y);
    for (int x = 0; x < Width; ++x)
    {
        // An abort leaves only the loop, so the bitmap's format and handle type are still restored
        // below.
        if (x % step == 0 && QStatus->ReportProgress(3, x))
            break;
        for (int y = 0; y < Height; ++y)
        {
            // Four bytes per pixel in the order blue, green, red, fourth: bytes 0x10, 0x20, 0x30,
            // 0 give the colour 0x00302010. Passing blue first to GreyOfRGB is harmless, since it
            // only sums the channels.
            const uint8_t* p = rows[static_cast<size_t>(y)] + static_cast<ptrdiff_t>(x) * 4;
            Colours[x][y] = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                            static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
            // Kept: 1 red, 2 green, 3 blue, anything else the grey rule (unlike the template's
            // numbering).
            Values[x][y] = channel == 1   ? p[2]
                           : channel == 2 ? p[1]
                           : channel == 3 ? p[0]
                                          : GreyOfRGB(p[0], p[1], p[2]);
        }
    }
    bitmap->SetPixelFormat(format);
    bitmap->SetHandleType(handleType);
}
