// Construction, copying, value operations, views, drawing and text exports of the complex region.

#include "imaging/QROIC.h"

#include "imaging/QROID.h"
#include "imaging/QROITemplate.h"
#include "imaging/QROIU.h"
#include "imaging/QTextTable.h"

#include <algorithm>
#include <cmath>
#include <memory>

TQROIC::TQROIC(int width, int height) : TQROIL(width, height)
{
    CreateMatrix(Values, Width, Height);
}

TQROIC::TQROIC(const TQROIC* source)
{
    // Values is still null here, so Assign allocates a matrix even when the source has none.
    TQROIC::Assign(source, false);
}

TQROIC::TQROIC(const TQROIC* source, int x, int y, int width, int height)
    : TQROIL(source, x, y, width, height)
{
    CreateMatrix(Values, Width, Height);
    // The loops visit just the indices that lie inside both regions. With a source 10 wide and a
    // width of 5, x = -2 copies i = 2 to 4, and x = 8 copies i = 0 to 1; the other values keep
    // their initial 0.
    const int xEnd = std::min(Width, source->Width - x);
    const int yEnd = std::min(Height, source->Height - y);
    for (int i = std::max(0, -x); i < xEnd; ++i)
        for (int j = std::max(0, -y); j < yEnd; ++j)
            Values[i][j] = source->Values[x + i][y + j];
}

TQROIC::TQROIC(const TQROIU* grey) : TQROIL(grey, 0, 0, grey->Width, grey->Height)
{
    CreateMatrix(Values, Width, Height);
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
            Values[x][y] = TComplex(grey->Values[x][y], 0.0);
}

TQROIC::~TQROIC()
{
    ReleaseMatrix(Values);
}

// Builds the new zeroed matrix before releasing the old one, so if the allocation throws, Values
// still points to a valid matrix. The old contents are not carried over.
void TQROIC::ReplaceValues(int width, int height)
{
    TComplex** values = nullptr;
    CreateMatrix(values, width, height);
    ReleaseMatrix(Values);
    Values = values;
}

void TQROIC::Assign(const TQObject* source, bool keepDisplay)
{
    // The base Assign may change Width and Height, so the old size is kept to tell later whether
    // Values still fits.
    const int oldWidth = Width;
    const int oldHeight = Height;
    TQROIL::Assign(source, keepDisplay);
    // On self-assignment ReplaceValues would release the very matrix that is to be copied.
    if (source == this)
        return;
    const auto* complex = dynamic_cast<const TQROIC*>(source);
    if (complex && complex->Values)
    {
        ReplaceValues(Width, Height);
        // Copying from Values[0] relies on the matrix being one contiguous block and on the base
        // Assign having taken over the source's size.
        std::copy_n(complex->Values[0], static_cast<size_t>(Width) * Height, Values[0]);
    }
    else if (!Values || Width != oldWidth || Height != oldHeight)
        // Values that no longer match the size would be read out of bounds.
        ReplaceValues(Width, Height);
}

TQROIL* TQROIC::CreateNew(int width, int height)
{
    return new TQROIC(width, height);
}

bool TQROIC::SetSize(int width, int height)
{
    TQROIL::SetSize(width, height);
    // Runs even when the size is unchanged, so SetSize also clears the values.
    ReplaceValues(Width, Height);
    return true;
}

// ---- value operations ---------------------------------------------------------------------------

template <class Op> void TQROIC::ForCounting(bool allPixels, Op op)
{
    // The operation gets a reference and changes the value in place; mask bytes are only read.
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
            if (allPixels || Mask[x][y] != 0)
                op(Values[x][y]);
}

// Checks no bounds: both positions must lie inside their regions.
void TQROIC::CopyPixel(const TQROIC* source, int x, int y, int sx, int sy)
{
    Mask[x][y] = source->Mask[sx][sy];
    Values[x][y] = source->Values[sx][sy];
}

namespace
{
// Runs copy(tx, ty, sx, sy) over the overlap of target and source placed by their origins.
template <class Copy> void ForOverlap(const TQROIL& target, const TQROIL& source, Copy copy)
{
    // The offset turns source indices into target indices. With target X0 = 10 and width 20, and
    // source X0 = 5 and width 10, offsetX is -5: sx runs from 5 to 9 and lands on 0 to 4. Regions
    // that do not meet give empty loops.
    const int offsetX = source.X0 - target.X0;
    const int offsetY = source.Y0 - target.Y0;
    const int sxEnd = std::min(source.Width, target.Width - offsetX);
    const int syEnd = std::min(source.Height, target.Height - offsetY);
    for (int sx = std::max(0, -offsetX); sx < sxEnd; ++sx)
        for (int sy = std::max(0, -offsetY); sy < syEnd; ++sy)
            copy(sx + offsetX, sy + offsetY, sx, sy);
}
} // namespace

bool TQROIC::Paste(const TQROIC* source, bool allPixels)
{
    ForOverlap(*this, *source,
               [&](int x, int y, int sx, int sy)
               {
                   // With allPixels, zero mask bytes are copied as well and can clear pixels of
                   // the target's mask.
                   if (allPixels || source->Mask[sx][sy] != 0)
                       CopyPixel(source, x, y, sx, sy);
               });
    return true;
}

bool TQROIC::Paste(const TQROIU* source, bool allPixels)
{
    ForOverlap(*this, *source,
               [&](int x, int y, int sx, int sy)
               {
                   if (!allPixels && source->Mask[sx][sy] == 0)
                       return;
                   Mask[x][y] = source->Mask[sx][sy];
                   Values[x][y] = TComplex(source->Values[sx][sy], 0.0);
               });
    return true;
}

bool TQROIC::FillValue(TComplex c, bool allPixels)
{
    ForCounting(allPixels, [c](TComplex& v) { v = c; });
    return true;
}

bool TQROIC::AddConst(TComplex c, bool allPixels)
{
    ForCounting(allPixels, [c](TComplex& v) { v += c; });
    return true;
}

bool TQROIC::MultiplyConst(TComplex c, bool allPixels)
{
    ForCounting(allPixels, [c](TComplex& v) { v *= c; });
    return true;
}

bool TQROIC::SubtractROI(const TQROIC* other, bool allPixels)
{
    CombineAtSamePixels(*this, *other, allPixels, [](TComplex& a, TComplex b) { a -= b; });
    return true;
}

bool TQROIC::AddROI(const TQROIC* other, bool allPixels)
{
    CombineAtSamePixels(*this, *other, allPixels, [](TComplex& a, TComplex b) { a += b; });
    return true;
}

bool TQROIC::MultiplyROI(const TQROIC* other, bool allPixels)
{
    CombineAtSamePixels(*this, *other, allPixels, [](TComplex& a, TComplex b) { a *= b; });
    return true;
}

bool TQROIC::GetMean(TComplex& mean, bool allPixels) const
{
    TComplex sum = 0.0;
    long long count = 0;
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
            if (allPixels || Mask[x][y] != 0)
            {
                sum += Values[x][y];
                ++count;
            }
    // With no counting pixel the division would be 0 by 0.
    mean = count > 0 ? sum / static_cast<double>(count) : TComplex(0.0, 0.0);
    return count > 0;
}

// Drops the success flag, so an empty selection cannot be told from a true mean of 0; use the
// other overload where that matters.
TQROIC::TComplex TQROIC::GetMean(bool allPixels) const
{
    TComplex mean;
    GetMean(mean, allPixels);
    return mean;
}

// ---- views --------------------------------------------------------------------------------------

double TQROIC::GetComponent(int x, int y, int mode) const
{
    // For 3 + 4i, modes 0 to 4 give 5, about 0.927, 3, 4 and ln 6, about 1.792. Any mode outside 0
    // to 3 takes the logarithm.
    const TComplex v = Values[x][y];
    switch (mode)
    {
    case 0:
        return std::hypot(v.real(), v.imag());
    case 1:
        // The test matters for signed zeros: atan2(0.0, -0.0) would give pi rather than 0.
        return std::hypot(v.real(), v.imag()) == 0.0 ? 0.0 : std::atan2(v.imag(), v.real());
    case 2:
        return v.real();
    case 3:
        return v.imag();
    default:
        return std::log(1.0 + std::hypot(v.real(), v.imag()));
    }
}

void TQROIC::ViewRange(int mode, double& lo, double& hi) const
{
    // The limits start reversed so that the first value replaces both. Pixels outside the mask
    // count too.
    lo = 1e300;
    hi = -1e300;
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
        {
            const double v = GetComponent(x, y, mode);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    // The widening only takes hold near 0. If all values are 0, hi becomes 1e-30 and the range no
    // longer counts as empty; if all are 5, the addition is lost in rounding and hi stays equal to
    // lo.
    if (std::fabs(hi - lo) < 1e-30)
        hi += 1e-30;
}

template <class TView, class Level>
std::unique_ptr<TView> TQROIC::ScaledView(int mode, Level level) const
{
    auto view = std::make_unique<TView>(Width, Height);
    view->X0 = X0;
    view->Y0 = Y0;
    double lo = 0.0;
    double hi = 0.0;
    ViewRange(mode, lo, hi);
    const bool spread = hi > lo;
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
        {
            view->Mask[x][y] = Mask[x][y];
            // With lo = 2 and hi = 6, a value of 3 becomes 63.75. For an empty range the quotient
            // is NaN before level is called, so level must test spread before it uses the number.
            view->Values[x][y] = level(spread, (GetComponent(x, y, mode) - lo) * 255 / (hi - lo));
        }
    return view;
}

TQROIU* TQROIC::ToTQROIU(int mode, bool centred) const
{
    auto grey = ScaledView<TQROIU>(mode, [](bool spread, double level)
                                   { return spread ? TruncToInt(level) : 128; });
    if (!centred)
        return grey.release();
    // Exchanges the quadrants so that (0, 0) lands at (width / 2, height / 2).
    const TQROIU copy(grey.get());
    // Reads come from the copy because writing in place would overwrite pixels not yet moved. The
    // shift wraps round, so every target pixel is written once: at width 5, columns 0 to 4 go to
    // 2, 3, 4, 0, 1.
    for (int i = 0; i < Width; ++i)
        for (int j = 0; j < Height; ++j)
        {
            const int x = (Width / 2 + i) % Width;
            const int y = (Height / 2 + j) % Height;
            grey->Mask[x][y] = copy.Mask[i][j];
            grey->Values[x][y] = copy.Values[i][j];
        }
    return grey.release();
}

TQROID* TQROIC::ToTQROID(int mode) const
{
    // An empty range would divide 0 by 0; such pixels get 0.
    return ScaledView<TQROID>(mode, [](bool spread, double level) { return spread ? level : 0.0; })
        .release();
}

void TQROIC::DrawComponent(int mode, bool fill)
{
    const std::unique_ptr<TQROIU> grey(ToTQROIU(mode, false));
    // The temporary view draws on this region's display and is deleted on return.
    grey->TQROIL::SetDisplay(Display);
    grey->Draw(fill);
}

void TQROIC::DrawTo(TBitmap*, double, double)
{
    DrawComponent(0, true);
}

// ---- text exports -------------------------------------------------------------------------------

void TQROIC::SaveTable(const String& fileName, bool spectrum)
{
    if (fileName.empty())
        return;
    TQTextTable file;
    file << (spectrum ? "i\tj\trad\tl\tgMag\tgArg\tgReal\tgImag\n"
                      : "i\tj\tl\tgMag\tgArg\tgReal\tgImag\n");
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
        {
            if (spectrum)
            {
                // Maps the upper half of the indices to negative frequencies: at width 8, x = 3
                // stays 3, x = 4 becomes -4 and x = 7 becomes -1.
                const int u = (x + Width / 2) % Width - Width / 2;
                const int v = (y + Height / 2) % Height - Height / 2;
                file << u << '\t' << v << '\t';
                // The factors are widened first so that the squares cannot overflow an int.
                file.Fixed(std::sqrt(static_cast<double>(u) * u + static_cast<double>(v) * v))
                    << '\t';
            }
            else
                file << x << '\t' << y << '\t';
            const TComplex c = Values[x][y];
            const double magnitude = std::hypot(c.real(), c.imag());
            file << static_cast<int>(Mask[x][y]) << '\t';
            file.Fixed(magnitude) << '\t';
            // The tab after this field is written in either case, so an empty phase keeps the
            // later columns in place.
            if (magnitude > 0.0)
                file.Fixed(std::atan2(c.imag(), c.real()));
            (file << '\t').Fixed(c.real()) << '\t';
            file.Fixed(c.imag()) << '\n';
        }
    file.Save(fileName);
}

void TQROIC::SaveToFile(const String& fileName)
{
    SaveTable(fileName, false);
}

void TQROIC::SaveSpectrumToFile(const String& fileName)
{
    // Nothing is transformed here: the indices are frequencies only if Values already holds a
    // spectrum with frequency 0 at index 0.
    SaveTable(fileName, true);
}
