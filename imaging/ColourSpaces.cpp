// Colour space conversions (contract in ColourSpaces.h) and the colour region's in-place forms.

#include "imaging/ColourSpaces.h"

#include "imaging/QROIRGB.h"
#include "platform/core/Services.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <mutex>

namespace
{
constexpr double Epsilon = 0.008856;
constexpr double Kappa = 7.787;
constexpr double Offset = 0.13793103448275862; // 16 / 116
// 4X/d and 9Y/d of the D65 white, with d = X + 15Y + 3Z = 95.047 + 1500 + 326.649 = 1921.696. Luv
// is therefore tied to D65 and takes no white point argument.
constexpr double UnD65 = 0.19783982482140777;
constexpr double VnD65 = 0.46833630293240974;

// Holds no Y, because Y is 100 for both whites and the callers write that number out.
struct TWhite
{
    double X;
    double Z;
};
constexpr TWhite D50{96.422, 82.521};
constexpr TWhite D65{95.047, 108.883};

// Just the value 1 selects D65; any other number falls back to D50 without an error.
TWhite WhiteOf(int whitePoint)
{
    return whitePoint == 1 ? D65 : D50;
}

// Linear light for each sRGB byte on a scale of 0 to 100, not 0 to 1. Byte 10 (0.0392) still takes
// the straight part and gives about 0.3035; byte 11 (0.0431) is the first to take the power.
// call_once lets several threads ask for the table at the same time.
const std::array<double, 256>& LinearTable()
{
    static std::array<double, 256> table{};
    static std::once_flag built;
    std::call_once(built,
                   []
                   {
                       for (int i = 0; i < 256; ++i)
                       {
                           const double c = i / 255.0;
                           table[static_cast<size_t>(i)] =
                               100.0 *
                               (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
                       }
                   });
    return table;
}

double Transfer(double t)
{
    return t > Epsilon ? std::cbrt(t) : Kappa * t + Offset;
}

// Tests the cube, not c, so that the branch point matches Transfer's Epsilon. A negative c has a
// negative cube and takes the line, which is zero at c = Offset.
double InverseTransfer(double c)
{
    const double cube = c * c * c;
    return cube > Epsilon ? cube : (c - Offset) / Kappa;
}

// Expects the table of LinearTable, so the results are on the 0 to 100 scale. White (255, 255,
// 255) sums to about 95.047, 100 and 108.883, the D65 white.
void LinearXYZ(const std::array<double, 256>& table, uint8_t r, uint8_t g, uint8_t b, double& X,
               double& Y, double& Z)
{
    const double R = table[r];
    const double G = table[g];
    const double B = table[b];
    X = 0.4124564 * R + 0.3575761 * G + 0.1804375 * B;
    Y = 0.2126729 * R + 0.7151522 * G + 0.072175 * B;
    Z = 0.0193339 * R + 0.119192 * G + 0.9503041 * B;
}

// L, u, v from XYZ that is not all zero.
void LuvOf(double X, double Y, double Z, double& L, double& u, double& v)
{
    // With all three values zero this would be 0 and the two divisions below would give NaN, which
    // is why XYZToLuv handles that case first.
    const double d = X + 15.0 * Y + 3.0 * Z;
    const double up = 4.0 * X / d;
    const double vp = 9.0 * Y / d;
    L = 116.0 * Transfer(Y / 100.0) - 16.0;
    u = 13.0 * L * (up - UnD65);
    v = 13.0 * L * (vp - VnD65);
}

// Truncates and does not round: 254.9 becomes 254. The negated test also sends NaN to 0, which
// matters because converting NaN or a negative double to an unsigned integer is undefined.
uint32_t ChannelOf(double value)
{
    if (!(value > 0.0))
        return 0;
    return static_cast<uint32_t>(std::min(value, 255.0));
}

uint32_t Pack(double a, double b, double c)
{
    return PackRGB(ChannelOf(a), ChannelOf(b), ChannelOf(c));
}

// The cube root on [2^-7, 2) without a call, to a relative 4e-9: a cell for the exponent and the
// top 7 bits of the mantissa holds the root c of its centre and 1 / c^3, and cbrt(t) =
// c (1 + d)^(1/3) with d = t / c^3 - 1, |d| < 3.9e-3, of whose binomial series three terms are
// taken (the rest is below 5/81 |d|^3).
class TCubeRoot
{
public:
    // Must not exceed Epsilon, since TPackedLab passes arguments down to Epsilon; a static_assert
    // there checks it.
    static constexpr double Lowest = 1.0 / 128;
    static constexpr double Highest = 2.0;

    TCubeRoot()
    {
        for (int e = 0; e < Exponents; ++e)
            for (int j = 0; j < Cells; ++j)
            {
                // The middle of cell j in the binade 2^(e - 7). For e = 7, j = 0 this is
                // 1.00390625, the centre of [1, 1 + 1/128).
                const double centre = std::ldexp(1.0 + (j + 0.5) / Cells, e - Exponents + 1);
                const double root = std::cbrt(centre);
                cells_[static_cast<size_t>(e * Cells + j)] = {root, 1.0 / (root * root * root)};
            }
    }

    double operator()(double t) const
    {
        assert(t >= Lowest && t < Highest);
        // For a positive double the shift leaves the exponent and the top 7 mantissa bits, which
        // count upwards through the cells without a gap. t = 1.0 gives 7 * 128 = 896, the cell the
        // constructor filled with e = 7, j = 0. A t outside the range would index past the table.
        const auto index = (std::bit_cast<uint64_t>(t) >> (52 - CellBits)) - First;
        const TCell& cell = cells_[static_cast<size_t>(index)];
        const double d = t * cell.InverseCube - 1.0;
        // 1 + d/3 - d^2/9, nested to save a multiplication.
        const double series = 1.0 + d * (1.0 / 3 - d * (1.0 / 9));
        return cell.Root * series;
    }

private:
    static constexpr int CellBits = 7;
    static constexpr int Cells = 1 << CellBits;
    static constexpr int Exponents = 8; // 2^-7 .. 2^0
    static constexpr uint64_t First = std::bit_cast<uint64_t>(Lowest) >> (52 - CellBits);
    struct TCell
    {
        double Root;
        double InverseCube;
    };
    std::array<TCell, Exponents * Cells> cells_{};
};

// Built at the first call and shared from then on; initialisation of a local static is
// thread-safe.
const TCubeRoot& CubeRoot()
{
    static const TCubeRoot root;
    return root;
}

// Mode 1 of the region conversion (L*a*b*, scale255, sRGB) packed to bytes, the same bytes as
// RGBToLab gives. The fast form multiplies by reciprocals and takes the cube root above: its
// transfer values lie within 4e-9 of RGBToLab's, or 3.3e-7 where the two fall on either side of
// the branch point (the jump there), so its results lie within 3e-4. A byte can then differ only
// where a result lies that close to a step of the truncation, and those colours go through
// RGBToLab itself.
class TPackedLab
{
public:
    // The reciprocals are computed from white_, so white_ has to stay declared before them:
    // members are initialised in the order of declaration, not of this list.
    explicit TPackedLab(int whitePoint)
        : whitePoint_(whitePoint), white_(WhiteOf(whitePoint)), inverseX_(1.0 / white_.X),
          inverseZ_(1.0 / white_.Z)
    {
    }

    // Computes the three channels the fast way and repeats the colour through RGBToLab when a
    // channel reports doubt. The formulas must stay in step with XYZToLab, or the bytes of the two
    // paths would differ.
    uint32_t operator()(uint32_t colour) const
    {
        const uint32_t r = RedOf(colour);
        const uint32_t g = GreenOf(colour);
        const uint32_t b = BlueOf(colour);
        double X = 0.0;
        double Y = 0.0;
        double Z = 0.0;
        LinearXYZ(table_, static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                  X, Y, Z);
        const double fx = Transfer(X * inverseX_);
        const double fy = Transfer(Y * 0.01);
        const double fz = Transfer(Z * inverseZ_);
        const double lightness = 116.0 * fy - 16.0;
        // Clamped before scaling, as in XYZToLab. A lightness of 100 gives 254.99999999999997 in
        // doubles, so white packs to 254 and not 255.
        const double L = std::clamp(lightness, 0.0, 100.0) * 2.55;
        // Maps -150..150 to 0..255, so a neutral 0 becomes 127.5 and packs to 127.
        const double A = (500.0 * (fx - fy) + 150.0) * (255.0 / 300.0);
        const double B = (200.0 * (fy - fz) + 150.0) * (255.0 / 300.0);
        // A clear clamp gives L exactly.
        const bool clamped = (lightness < -Doubt) | (lightness > 100.0 + Doubt);
        bool doubtful = false;
        const uint32_t l = Channel(L, doubtful, !clamped);
        const uint32_t a = Channel(A, doubtful, true);
        const uint32_t bb = Channel(B, doubtful, true);
        if (!doubtful)
            return PackRGB(l, a, bb);
        // Space 0 is the one RGBToXYZ accepts, so this call cannot fail; ConvertColourSpace uses
        // this class for space 0 only.
        double exact[3] = {0.0, 0.0, 0.0};
        RGBToLab(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                 exact[0], exact[1], exact[2], 0, whitePoint_, true);
        return Pack(exact[0], exact[1], exact[2]);
    }

private:
    // Above the fast form's error, far below the spacing of the steps.
    static constexpr double Doubt = 1e-3;

    // ChannelOf(v) for |v| < 1000 (these results stay within -500 .. 600); doubtful when
    // truncation could turn the other way within Doubt and that may matter. When it cannot, v
    // truncates as v - Doubt does.
    static uint32_t Channel(double v, bool& doubtful, bool mayMatter)
    {
        // v = 127.9995 gives 127 here and 128 for above, so the colour is doubtful; v = 127.5
        // gives 127 twice and is settled.
        const int below = static_cast<int>(v - Doubt);
        const int above = static_cast<int>(v + Doubt);
        // Bitwise operators, unlike && and ||, evaluate both sides and need no branch. A doubt
        // raised by an earlier channel is kept.
        doubtful = doubtful | (mayMatter & (below != above));
        return static_cast<uint32_t>(std::clamp(below, 0, 255));
    }

    // Without branches: dark and light colours are mixed in most pictures. t lies below 1.4 (the
    // largest ratio to a white); the cube root's argument is kept at Epsilon or above.
    double Transfer(double t) const
    {
        static_assert(Epsilon >= TCubeRoot::Lowest);
        // Below Epsilon the root is computed for Epsilon itself and then discarded by the mask;
        // the clamp just keeps the table index valid.
        const double root = cubeRoot_(std::max(t, Epsilon));
        const double line = Kappa * t + Offset;
        // All ones when t > Epsilon, otherwise all zeros, so that the next statement picks the
        // bits of root or of line. The comparison is strict, as in the free Transfer: t equal to
        // Epsilon takes the line.
        const uint64_t cube = uint64_t{0} - static_cast<uint64_t>(t > Epsilon);
        return std::bit_cast<double>((std::bit_cast<uint64_t>(root) & cube) |
                                     (std::bit_cast<uint64_t>(line) & ~cube));
    }

    // Kept as a reference so that the once-check of LinearTable runs per object and not per pixel.
    const std::array<double, 256>& table_ = LinearTable();
    int whitePoint_;
    TWhite white_;
    double inverseX_;
    double inverseZ_;
    const TCubeRoot& cubeRoot_ = CubeRoot();
};
} // namespace

// All three results are scaled to 255, with h = 255 standing for 360 degrees. (255, 128, 0) gives
// a hue of 30.12 degrees, so h = 21.33, s = 255, v = 255. Black is marked by h = -1; other greys
// get h = 0 and s = 0.
void RGBToHSV(uint8_t r, uint8_t g, uint8_t b, double& h, double& s, double& v)
{
    const double R = r / 255.0;
    const double G = g / 255.0;
    const double B = b / 255.0;
    const double maximum = std::max({R, G, B});
    const double minimum = std::min({R, G, B});
    if (maximum == 0.0)
    {
        h = -1.0;
        s = 0.0;
        v = 0.0;
        return;
    }
    const double delta = maximum - minimum;
    double H = 0.0;
    if (delta > 0.0)
    {
        // The comparisons are exact because maximum is a copy of one of the three. On a tie red
        // goes before green and green before blue. Red with more blue than green gives a negative
        // angle, which is turned by 360 below.
        if (R == maximum)
            H = (G - B) / delta;
        else if (G != maximum)
            H = (R - G) / delta + 4.0;
        else
            H = (B - R) / delta + 2.0;
        H *= 60.0;
        if (H < 0.0)
            H += 360.0;
    }
    h = H * 0.7083333333333334;
    s = delta / maximum * 255.0;
    v = maximum * 255.0;
}

// Inverse of RGBToHSV on the same 0 to 255 scales; the results are doubles and are not rounded.
// With s = 0 the hue is never read, so the -1 of black does no harm.
void HSVToRGB(double h, double s, double v, double& r, double& g, double& b)
{
    const double V = v / 255.0;
    if (s == 0.0)
    {
        r = g = b = V * 255.0;
        return;
    }
    const double x = h / 255.0 * 6.0;
    const double f = x - std::trunc(x);
    // Converting NaN, infinity or a huge double to int is undefined, so such hues become -1 and
    // end in the default branch.
    int i = std::isfinite(x) && std::fabs(x) < 1e9 ? static_cast<int>(std::trunc(x)) : -1;
    // h = 255 is the full circle, x = 6 with f = 0, and means the same red as h = 0.
    if (i == 6)
        i = 0;
    const double S = s / 255.0;
    // p is the lowest channel, q falls and t rises across a sector. For h = 21.33, s = v = 255: f
    // = 0.502, so t = 128 and p = 0, and sector 0 gives back (255, 128, 0).
    const double p = (1.0 - S) * V * 255.0;
    const double q = (1.0 - S * f) * V * 255.0;
    const double t = (1.0 - S * (1.0 - f)) * V * 255.0;
    const double full = V * 255.0;
    switch (i)
    {
    case 0:
        r = full, g = t, b = p;
        return;
    case 1:
        r = q, g = full, b = p;
        return;
    case 2:
        r = p, g = full, b = t;
        return;
    case 3:
        r = p, g = q, b = full;
        return;
    case 4:
        r = t, g = p, b = full;
        return;
    case 5:
        r = full, g = p, b = q;
        return;
    default:
        break;
    }
    // Reached for hues outside the six sectors; the user sees a message and the colour becomes a
    // grey of the given brightness.
    ShowMessage(L"Internal error #2105: No valid integer of H-value (HSV)");
    r = g = b = full;
}

// The result runs from 0 to 100, like the table.
double LinearizeSRGB(uint8_t c)
{
    return LinearTable()[c];
}

// Any space but 0 returns false and leaves X, Y and Z untouched.
bool RGBToXYZ(uint8_t r, uint8_t g, uint8_t b, double& X, double& Y, double& Z, int space,
              bool scale255)
{
    LinearTable();
    if (space != 0)
        return false;
    LinearXYZ(LinearTable(), r, g, b, X, Y, Z);
    if (scale255)
    {
        // 255 / 95.047, 255 / 100 and 255 / 108.883: each axis is stretched so that the D65 white
        // comes to about 255.
        X *= 2.682883205151136;
        Y *= 2.55;
        Z *= 2.341963391897725;
    }
    return true;
}

// Takes XYZ on the 0 to 100 scale. The results are not clamped, so colours outside sRGB come out
// below 0 or above 255; negative linear values take the straight part, which keeps pow away from a
// negative base.
void XYZToRGB(double X, double Y, double Z, double& R, double& G, double& B)
{
    const double x = X / 100.0;
    const double y = Y / 100.0;
    const double z = Z / 100.0;
    auto compand = [](double c) {
        return (c > 0.0031308 ? 1.055 * std::pow(c, 0.4166666666666667) - 0.055 : 12.92 * c) *
               255.0;
    };
    R = compand(3.2406 * x - 1.5372 * y - 0.4986 * z);
    G = compand(-0.9689 * x + 1.8758 * y + 0.0415 * z);
    B = compand(0.0557 * x - 0.204 * y + 1.057 * z);
}

// Expects XYZ on the 0 to 100 scale, not the scale255 form of RGBToXYZ. L is clamped but a and b
// are not, so even the scaled a and b are not bounded by this function.
void XYZToLab(double X, double Y, double Z, double& L, double& a, double& b, int whitePoint,
              bool scale255)
{
    const TWhite white = WhiteOf(whitePoint);
    const double fx = Transfer(X / white.X);
    const double fy = Transfer(Y / 100.0);
    const double fz = Transfer(Z / white.Z);
    L = std::clamp(116.0 * fy - 16.0, 0.0, 100.0);
    a = 500.0 * (fx - fy);
    b = 200.0 * (fy - fz);
    if (scale255)
    {
        L *= 2.55;
        a = (a + 150.0) / 300.0 * 255.0;
        b = (b + 150.0) / 300.0 * 255.0;
    }
}

// Inverts XYZToLab only for white point 1 and unscaled values, as D65 is fixed here. L = 100, a =
// b = 0 gives fy = 1 and so the white 95.047, 100, 108.883.
void LabToXYZ(double L, double a, double b, double& X, double& Y, double& Z)
{
    const double fy = (L + 16.0) / 116.0;
    const double fx = a / 500.0 + fy;
    const double fz = fy - b / 200.0;
    X = D65.X * InverseTransfer(fx);
    Y = 100.0 * InverseTransfer(fy);
    Z = D65.Z * InverseTransfer(fz);
}

// The XYZ step is asked for unscaled values because XYZToLab divides by whites on the 0 to 100
// scale; scale255 applies to the Lab result alone. On false the outputs are unchanged.
bool RGBToLab(uint8_t r, uint8_t g, uint8_t b, double& L, double& A, double& B, int space,
              int whitePoint, bool scale255)
{
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;
    if (!RGBToXYZ(r, g, b, X, Y, Z, space, false))
        return false;
    XYZToLab(X, Y, Z, L, A, B, whitePoint, scale255);
    return true;
}

void XYZToLuv(double X, double Y, double Z, double& L, double& u, double& v)
{
    if (X == 0.0 && Y == 0.0 && Z == 0.0)
    {
        L = u = v = 0.0;
        return;
    }
    LuvOf(X, Y, Z, L, u, v);
}

void LuvToXYZ(double L, double u, double v, double& X, double& Y, double& Z)
{
    // The formula divides by L; black has no chromaticity.
    if (L == 0.0)
    {
        X = Y = Z = 0.0;
        return;
    }
    const double c = (L + 16.0) / 116.0;
    const double yr = c * c * c > Epsilon ? c * c * c : (c - Offset) / Kappa;
    Y = 100.0 * yr;
    const double up = u / (13.0 * L) + UnD65;
    const double vp = v / (13.0 * L) + VnD65;
    // The denominator reduces to -4 vp, so this is X = 9 Y up / (4 vp). Z then follows from
    // solving vp = 9Y / (X + 15Y + 3Z), which is why X has to be computed first.
    X = -9.0 * Y * up / ((up - 4.0) * vp - up * vp);
    Z = (9.0 * Y - 15.0 * vp * Y - vp * X) / (3.0 * vp);
}

void RGBToLuv(uint8_t r, uint8_t g, uint8_t b, double& L, double& u, double& v)
{
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;
    LinearXYZ(LinearTable(), r, g, b, X, Y, Z);
    XYZToLuv(X, Y, Z, L, u, v);
}

// Whites scaled to Y = 1, unlike the 0 to 100 scale used elsewhere here. Another value of which
// leaves the outputs unset, where WhiteOf would choose D50.
void GetWhitePoint(double& Xn, double& Yn, double& Zn, int which)
{
    if (which != 0 && which != 1)
        return;
    const TWhite white = which == 1 ? D65 : D50;
    Xn = white.X / 100.0;
    Yn = 1.0;
    Zn = white.Z / 100.0;
}

void LabTransfer(double& t)
{
    t = Transfer(t);
}

// Takes Y from 0 to 1: y = 0.18 gives about 49.5 and y = 1 gives 100.
double LightnessFromY(double y)
{
    return y > Epsilon ? 116.0 * std::cbrt(y) - 16.0 : 903.3 * y;
}

// Works on the bytes as they are, without LinearTable. The results can leave the byte range: white
// gives about 268.2, 15.0 and -43.6, which Pack turns into 255, 14 and 0.
void RGBLinearTransform(uint8_t r, uint8_t g, uint8_t b, double& o0, double& o1, double& o2)
{
    o0 = 255.0 * (0.000233846 * r + 0.00261968 * g + 0.00127135 * b);
    o1 = 255.0 * (0.000726333 * r + 0.000718106 * g - 0.00121377 * b);
    o2 = 255.0 * (0.000846833 * r - 0.00173932 * g + 0.000221515 * b);
}

// Overwrites each pixel with its converted, truncated channels, so the original colours are lost.
// Mode 5 ignores space and whitePoint, mode 0 ignores them too, modes 1 to 3 act for space 0 only,
// and whitePoint matters to mode 1 alone.
void TQROIRGB::ConvertColourSpace(int mode, int space, int whitePoint)
{
    if (mode == 5)
        return RGBToHSVFixed();
    using TConversion = bool (*)(uint32_t c, double out[3], int space, int whitePoint);
    TConversion convert = nullptr;
    switch (mode)
    {
    case 0:
        convert = [](uint32_t c, double out[3], int, int)
        {
            // The Luv values are packed unscaled, so negative u and v become 0.
            RGBToLuv(RedOf(c), GreenOf(c), BlueOf(c), out[0], out[1], out[2]);
            return true;
        };
        break;
    case 1:
        if (space == 0 && Width > 0 && Height > 0)
        {
            // Built once per call, outside the loop. The size check above comes first because
            // Colours[0] does not exist to be read in an empty region; from it the pixels are
            // walked as one block of Width * Height.
            const TPackedLab lab(whitePoint);
            uint32_t* c = Colours[0];
            for (size_t i = 0, n = static_cast<size_t>(Width) * Height; i < n; ++i)
                c[i] = lab(c[i]);
        }
        return;
    case 2:
        convert = [](uint32_t c, double out[3], int, int)
        {
            RGBLinearTransform(RedOf(c), GreenOf(c), BlueOf(c), out[0], out[1], out[2]);
            return true;
        };
        break;
    case 3:
        convert = [](uint32_t c, double out[3], int s, int)
        { return RGBToXYZ(RedOf(c), GreenOf(c), BlueOf(c), out[0], out[1], out[2], s, true); };
        break;
    default:
        // Undefined modes (and 6) leave the colours as they are.
        return;
    }
    // Also stops mode 2, although its formula takes no space.
    if (mode != 0 && space != 0)
        return;
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
        {
            double out[3] = {0.0, 0.0, 0.0};
            if (convert(Colours[x][y], out, space, whitePoint))
                Colours[x][y] = Pack(out[0], out[1], out[2]);
        }
}

// Integer HSV in which hue 4096 is the full circle and saturation 4080 is 255 * 16; both drop 4
// bits at the end. One hue step is thus 1/256 of the circle, not 1/255 as in RGBToHSV, so the two
// hues must not be mixed. (255, 128, 0) packs to (21, 255, 255).
void TQROIRGB::RGBToHSVFixed()
{
    uint32_t* c = Colours[0];
    for (size_t i = 0, n = static_cast<size_t>(Width) * Height; i < n; ++i)
    {
        const int64_t r = RedOf(c[i]);
        const int64_t g = GreenOf(c[i]);
        const int64_t b = BlueOf(c[i]);
        const int64_t maximum = std::max({r, g, b});
        const int64_t d = maximum - std::min({r, g, b});
        if (maximum == 0)
        {
            c[i] = 0;
            continue;
        }
        // Zero for greys only: the smallest d of 1 with maximum 255 still gives 16. The early exit
        // for greys also keeps 6 * d from being a zero divisor below.
        const int64_t s12 = d * 4080 / maximum;
        if (s12 == 0)
        {
            c[i] = PackRGB(0, 0, static_cast<uint32_t>(maximum));
            continue;
        }
        int64_t h12 = 0;
        if (maximum == r)
        {
            // Adding a full circle, 6 * d, keeps the dividend positive when b > g; the excess is
            // taken off again. For (255, 128, 0): 1658 * 4096 / 1530 = 4438, less 4096 is 342, and
            // 342 >> 4 = 21.
            h12 = (g - b + 6 * d) * 4096 / (6 * d);
            if (h12 >= 4096)
                h12 -= 4096;
        }
        else if (maximum == g)
            h12 = ((b - r) * 4096 + 8192 * d) / (6 * d);
        else
            h12 = ((r - g) * 4096 + 16384 * d) / (6 * d);
        c[i] = PackRGB(static_cast<uint32_t>(h12 >> 4) & 255u,
                       static_cast<uint32_t>(s12 >> 4) & 255u, static_cast<uint32_t>(maximum));
    }
}

// Counterpart of RGBToHSVFixed for pixels packed as hue, saturation, value. The byte hue is
// coarse, so a round trip is not exact: (21, 255, 255) gives (255, 126, 0), not the 128 it came
// from.
void TQROIRGB::HSVFixedToRGB()
{
    uint32_t* c = Colours[0];
    for (size_t i = 0, n = static_cast<size_t>(Width) * Height; i < n; ++i)
    {
        const uint64_t h8 = RedOf(c[i]);
        const uint64_t s8 = GreenOf(c[i]);
        const uint64_t v8 = BlueOf(c[i]);
        if (s8 == 0)
        {
            c[i] = ColourOfGrey(static_cast<uint8_t>(v8));
            continue;
        }
        const uint64_t v12 = v8 * 16;
        const uint64_t s12 = s8 * 16;
        // 256 hue steps * 96 = 6 * 4096, so the bits above the low 12 are the sector. The largest
        // hue, 255, gives 24480 and sector 5, which the default branch handles.
        const uint64_t h = h8 * 96;
        const uint64_t sector = h >> 12;
        // 4096 - |e| rises from 0 to 4096 through an even sector and falls back through an odd
        // one, so a single formula for x serves both the rising and the falling channel.
        const int64_t e = static_cast<int64_t>(h % 8192) - 4096;
        // 64-bit products: the multiplications by 8421505 and 67372037 replace divisions.
        const uint64_t p = ((4080 - s12) * v12 * 8421505ull) >> 39;
        const uint64_t x12 = (((4096 - static_cast<uint64_t>(std::llabs(e))) * ((s12 * v12) >> 12) +
                               (4080 - s12) * v12) *
                              67372037ull) >>
                             38;
        // Rounds to the nearest byte by adding half of 16, whereas p is truncated by its shift.
        const uint64_t x = (x12 + 8) >> 4;
        const auto V = static_cast<uint32_t>(v8);
        const auto X = static_cast<uint32_t>(std::min<uint64_t>(x, 255));
        const auto P = static_cast<uint32_t>(std::min<uint64_t>(p, 255));
        switch (sector)
        {
        case 0:
            c[i] = PackRGB(V, X, P);
            break;
        case 1:
            c[i] = PackRGB(X, V, P);
            break;
        case 2:
            c[i] = PackRGB(P, V, X);
            break;
        case 3:
            c[i] = PackRGB(P, X, V);
            break;
        case 4:
            c[i] = PackRGB(X, P, V);
            break;
        default:
            c[i] = PackRGB(V, P, X);
            break;
        }
    }
}
