// Geometry, text export, comparison, components, selection, channel regions, channel statistics
// and axis projection of the colour region. The geometry walks the same target positions as the
// value-matrix geometry and samples colour, grey value and mask byte together.

#include "imaging/QROID.h"
#include "imaging/QROIRGB.h"
#include "imaging/QROIScalarFilters.h"
#include "imaging/QTextTable.h"
#include "platform/core/Services.h"

#include <cmath>
#include <memory>

namespace
{
// Nearest (1) or bilinear (0) samples of a colour region; any other kind is reported once and
// leaves colour, grey and mask 0.
class TColourSampler
{
public:
    // Keeps a reference and a bare pointer, so the source and the error text must outlive the
    // sampler. The callers pass *this and string literals.
    TColourSampler(const TQROIRGB& source, int interpolation, const wchar_t* errorNumber)
        : source_(source), interpolation_(interpolation), errorNumber_(errorNumber)
    {
    }

    // Writes colour, grey value and mask byte of target pixel (x, y) from source position (fx,
    // fy). The target must be another region than the source, which is still being read for later
    // pixels.
    void At(double fx, double fy, TQROIRGB& target, int x, int y)
    {
        if (interpolation_ == 1)
        {
            // Rounds to the nearest column and pulls positions outside back to the edge: in a
            // source 5 wide, fx = 4.6 rounds to 5 and is clamped to 4.
            const int sx = std::clamp(TruncToInt(fx + 0.5), 0, source_.Width - 1);
            const int sy = std::clamp(TruncToInt(fy + 0.5), 0, source_.Height - 1);
            target.Mask[x][y] = source_.Mask[sx][sy];
            target.Values[x][y] = source_.Values[sx][sy];
            target.Colours[x][y] = source_.Colours[sx][sy] & 0xFFFFFFu;
            return;
        }
        if (interpolation_ == 0)
        {
            source_.SampleBilinear(fx, fy, target.Colours[x][y], target.Values[x][y],
                                   target.Mask[x][y]);
            return;
        }
        // The flag lives as long as the sampler, so one geometry operation reports once and not
        // once per pixel.
        if (!reported_)
        {
            reported_ = true;
            ReportUndefinedInterpolation(errorNumber_);
        }
        target.Mask[x][y] = 0;
        target.Values[x][y] = 0;
        target.Colours[x][y] = 0;
    }

private:
    const TQROIRGB& source_;
    int interpolation_ = 0;
    const wchar_t* errorNumber_ = L"";
    bool reported_ = false;
};

bool InScope(const TQROIRGB& region, int x, int y, bool allPixels)
{
    return allPixels || region.Mask[x][y] != 0;
}
} // namespace

// Install takes over what the base class holds and the swap adds the colours, so all planes change
// together. Afterwards target holds the former colour plane and no longer the result.
void TQROIRGB::InstallColour(TQROIRGB& target)
{
    Install(target);
    std::swap(Colours, target.Colours);
}

bool TQROIRGB::SampleBilinear(double fx, double fy, uint32_t& colour, uint8_t& grey,
                              uint8_t& mask) const
{
    // The left corner stops at Width - 2 so that its right neighbour exists. With Width 10 and fx
    // = 9 this gives x0 = 8 and ax = 1, which puts the full weight on column 9. A single column
    // gives x0 = x1 = 0.
    const int x0 = std::clamp(TruncToInt(fx), 0, std::max(0, Width - 2));
    const int y0 = std::clamp(TruncToInt(fy), 0, std::max(0, Height - 2));
    const int x1 = std::min(x0 + 1, Width - 1);
    const int y1 = std::min(y0 + 1, Height - 1);
    const double ax = fx - x0;
    const double ay = fy - y0;
    auto mix = [&](auto at)
    {
        // Blends along x in both rows, then along y. With 10 and 20 above, 30 and 40 below, ax =
        // 0.25 and ay = 0.5, the rows give 12.5 and 32.5 and the result is 22.5, which is stored
        // as 22.
        return ((1 - ax) * at(x0, y0) + ax * at(x1, y0)) * (1 - ay) +
               ((1 - ax) * at(x0, y1) + ax * at(x1, y1)) * ay;
    };
    colour = 0;
    for (const int shift : {16, 8, 0})
    {
        const double v = mix([&](int x, int y) { return (Colours[x][y] >> shift) & 255u; });
        // For a position outside the grid ax or ay leaves 0 .. 1 and the blend extrapolates; the
        // clamp keeps such a value from spilling into the neighbouring channel.
        colour |= static_cast<uint32_t>(std::clamp(TruncToInt(v), 0, 255)) << shift;
    }
    // The grey value is interpolated from the grey plane and not computed from the new colour.
    grey = static_cast<uint8_t>(
        std::clamp(TruncToInt(mix([&](int x, int y) { return Values[x][y]; })), 0, 255));
    // Inside the grid, one mask pixel with a weight above 0 is enough to set the result, so the
    // mask tends to grow at its edges by up to a pixel.
    mask = mix([&](int x, int y) { return Mask[x][y]; }) != 0 ? 1 : 0;
    return true;
}

void TQROIRGB::Resize(int width, int height, int interpolation)
{
    // Negative sizes become 0. The region itself stays untouched until InstallColour, because
    // every sample is read from it.
    TQROIRGB target(std::max(0, width), std::max(0, height));
    TColourSampler sampler(*this, interpolation, L"1526");
    WalkResize(target.Width, target.Height,
               [&](int x, int y, double fx, double fy) { sampler.At(fx, fy, target, x, y); });
    InstallColour(target);
}

void TQROIRGB::CorrectDistortion(double k, int interpolation, bool grow)
{
    // A NaN or infinite coefficient leaves the region unchanged.
    if (!std::isfinite(k))
        return;
    int width = 0;
    int height = 0;
    CalcDistortedSize(k, width, height, grow);
    TQROIRGB target(width, height);
    TColourSampler sampler(*this, interpolation, L"1628");
    WalkDistortion(k, width, height,
                   [&](int x, int y, double fx, double fy) { sampler.At(fx, fy, target, x, y); });
    InstallColour(target);
}

void TQROIRGB::RotateByAngle(double degrees, int interpolation)
{
    RotateDispatch(*this, degrees,
                   [&](double angle, int width, int height)
                   {
                       // Angle and size come from RotateDispatch, which decides when this callback
                       // runs; the target is filled completely before it replaces the planes still
                       // being sampled.
                       TQROIRGB target(width, height);
                       TColourSampler sampler(*this, interpolation, L"1656");
                       WalkRotation(angle, width, height,
                                    [&](int x, int y, double fx, double fy)
                                    { sampler.At(fx, fy, target, x, y); });
                       InstallColour(target);
                   });
}

void TQROIRGB::RotateHalfTurn()
{
    TQROIRGB target(Width, Height);
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
            target.CopyPixel(Width - 1 - x, Height - 1 - y, this, x, y);
    InstallColour(target);
}

void TQROIRGB::RotateQuarterTurn(int degrees)
{
    // Brings the angle into 0 .. 359, also for negative input, where % keeps the sign: -90 becomes
    // 270 and 450 becomes 90. Any other angle, 0 and 180 included, leaves the region as it is.
    const int a = ((degrees % 360) + 360) % 360;
    if (a != 90 && a != 270)
        return;
    // Width and height trade places. In a 4 x 3 region pixel (1, 2) goes to (2, 2) for 90 and to
    // (0, 1) for 270.
    TQROIRGB target(Height, Width);
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
            if (a == 270)
                target.CopyPixel(Height - 1 - y, x, this, x, y);
            else
                target.CopyPixel(y, Width - 1 - x, this, x, y);
    InstallColour(target);
}

void TQROIRGB::AddBorder(int width)
{
    if (Bordered || width < 0)
        return;
    // The base class call changes the size and the colour plane is replaced after it, so the old
    // colours survive only in this copy.
    const TQROIRGB copy(this);
    TByteRegion::AddBorder(width);
    ReplaceColours();
    // Shifts each old column right and down by the border width: with width 2, pixel (0, 0) lands
    // at (2, 2).
    for (int x = 0; x < copy.Width; ++x)
        std::copy_n(copy.Colours[x], copy.Height, Colours[x + width] + width);
}

void TQROIRGB::RemoveBorder()
{
    if (!Bordered)
        return;
    // Read before the base class call so that the offset belongs to the bordered layout held in
    // the copy. Pixel (b, b) of the copy becomes (0, 0).
    const int b = BorderWidth;
    const TQROIRGB copy(this);
    TByteRegion::RemoveBorder();
    ReplaceColours();
    for (int x = 0; x < Width; ++x)
        std::copy_n(copy.Colours[x + b] + b, Height, Colours[x]);
}

void TQROIRGB::SaveToFile(const String& fileName)
{
    if (fileName.empty())
        return;
    TQTextTable file;
    file << "i\tj\tl\tg\tRrgb\tGrgb\tBrgb\tGREYrgb\n";
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
        {
            const uint32_t c = Colours[x][y];
            // Writes the stored grey value as well as the one computed from the colour; the two
            // can differ, since some operations change only the colours.
            file << x << '\t' << y << '\t' << Mask[x][y] << '\t' << Values[x][y] << '\t' << RedOf(c)
                 << '\t' << GreenOf(c) << '\t' << BlueOf(c) << '\t'
                 << GreyOfRGB(RedOf(c), GreenOf(c), BlueOf(c)) << '\n';
        }
    file.Save(fileName);
}

bool TQROIRGB::Equals(const TQROIRGB* other, bool allPixels) const
{
    // The base comparison runs first, whatever allPixels says; the loop then indexes the other
    // region with this one's size.
    if (!other || !TQROIL::Equals(other))
        return false;
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
            if (InScope(*this, x, y, allPixels) &&
                (Values[x][y] != other->Values[x][y] ||
                 ((Colours[x][y] ^ other->Colours[x][y]) & 0xFFFFFFu) != 0))
                return false;
    return true;
}

TQListTemplate<TQROIRGB>* TQROIRGB::SplitColourComponents(int connectivity)
{
    // The shared splitter fills mask and grey values, and the callback adds the colours for the
    // whole box, also for pixels outside the component. The splitter casts what CreateNew returns
    // to TQROIRGB, so CreateNew must make that type. The caller owns the list.
    return SplitComponentsInto<TQListTemplate<TQROIRGB>, TQROIRGB>(
        *this, connectivity,
        [this](TQROIRGB& part, int x, int y, int sx, int sy)
        { part.Colours[x][y] = Colours[sx][sy] & 0xFFFFFFu; });
}

// Selects the connected area around (x, y) whose channels each lie within tolerance of the colour
// there. The caller owns the result, which is returned even for a point outside the region. This
// region's own mask plays no part.
TQROIL* TQROIRGB::SelectRegionAtPoint(int tolerance, int x, int y)
{
    auto* result = new TQROIL(Width, Height);
    if (x < 0 || y < 0 || x >= Width || y >= Height)
        return result;
    const uint32_t c0 = Colours[x][y];
    // Widened to signed 64 bits so that the difference can be negative before abs. With tolerance
    // 10 and a red of 100 at the point, 90 to 110 passes; a negative tolerance accepts nothing.
    auto near = [tolerance](uint32_t a, uint32_t b)
    { return std::abs(static_cast<int64_t>(a) - static_cast<int64_t>(b)) <= tolerance; };
    for (int i = 0; i < Width; ++i)
        for (int j = 0; j < Height; ++j)
        {
            const uint32_t c = Colours[i][j];
            // Compares with the starting colour and not with the neighbour, so a slow gradient
            // cannot carry the selection beyond the tolerance.
            result->Mask[i][j] = near(RedOf(c), RedOf(c0)) && near(GreenOf(c), GreenOf(c0)) &&
                                 near(BlueOf(c), BlueOf(c0));
        }
    // The loop marks similar pixels everywhere; this step reduces them to the component that holds
    // the starting point.
    KeepComponentAt(*result, x, y);
    return result;
}

// Hands three new regions to the caller, who owns them. The output pointers are overwritten
// without freeing what they held, and each must be a valid address.
bool TQROIRGB::SplitChannels(TQROID** red, TQROID** green, TQROID** blue) const
{
    TQROID** outputs[3] = {red, green, blue};
    for (int i = 0; i < 3; ++i)
    {
        // Gives 16, 8 and 0, matching the order red, green, blue of the outputs.
        const int shift = 16 - 8 * i;
        auto* channel = new TQROID(Width, Height);
        for (int x = 0; x < Width; ++x)
            for (int y = 0; y < Height; ++y)
            {
                channel->Values[x][y] = static_cast<double>((Colours[x][y] >> shift) & 255u);
                channel->Mask[x][y] = Mask[x][y];
            }
        *outputs[i] = channel;
    }
    return true;
}

bool TQROIRGB::MergeChannels(const TQROID* red, const TQROID* green, const TQROID* blue)
{
    // All three channels are checked before anything is written, so false means no change. Larger
    // channels are accepted, and only their part from the origin up to this region's size is used.
    for (const TQROID* channel : {red, green, blue})
        if (!channel || channel->Width < Width || channel->Height < Height)
            return false;
    const std::unique_ptr<TQROIU> r(red->ToTQROIU(0.0, 0.0));
    const std::unique_ptr<TQROIU> g(green->ToTQROIU(0.0, 0.0));
    const std::unique_ptr<TQROIU> b(blue->ToTQROIU(0.0, 0.0));
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
            Colours[x][y] = PackRGB(r->Values[x][y], g->Values[x][y], b->Values[x][y]);
    return true;
}

bool TQROIRGB::GetMeanRGB(double& meanR, double& meanG, double& meanB, bool allPixels) const
{
    // The outputs are set before counting, so they read 0 when no pixel is in scope and the result
    // is false.
    meanR = meanG = meanB = 0.0;
    double sums[3] = {0.0, 0.0, 0.0};
    int64_t n = 0;
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
            if (InScope(*this, x, y, allPixels))
            {
                const uint32_t c = Colours[x][y];
                sums[0] += RedOf(c);
                sums[1] += GreenOf(c);
                sums[2] += BlueOf(c);
                ++n;
            }
    if (n == 0)
        return false;
    meanR = sums[0] / static_cast<double>(n);
    meanG = sums[1] / static_cast<double>(n);
    meanB = sums[2] / static_cast<double>(n);
    return true;
}

bool TQROIRGB::GetMeanStdDevRGB(double& meanR, double& meanG, double& meanB, double& sdR,
                                double& sdG, double& sdB, bool allPixels) const
{
    // -1 marks a deviation that could not be computed. A single pixel thus yields valid means,
    // deviations of -1 and false.
    sdR = sdG = sdB = -1.0;
    if (!GetMeanRGB(meanR, meanG, meanB, allPixels))
        return false;
    double squares[3] = {0.0, 0.0, 0.0};
    int64_t n = 0;
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
            if (InScope(*this, x, y, allPixels))
            {
                const uint32_t c = Colours[x][y];
                squares[0] += (RedOf(c) - meanR) * (RedOf(c) - meanR);
                squares[1] += (GreenOf(c) - meanG) * (GreenOf(c) - meanG);
                squares[2] += (BlueOf(c) - meanB) * (BlueOf(c) - meanB);
                ++n;
            }
    if (n < 2)
        return false;
    // Divides by n - 1, the sample form: values 10 and 20 have mean 15 and squares summing to 50,
    // so the deviation is the root of 50 / 1, about 7.07.
    sdR = std::sqrt(squares[0] / static_cast<double>(n - 1));
    sdG = std::sqrt(squares[1] / static_cast<double>(n - 1));
    sdB = std::sqrt(squares[2] / static_cast<double>(n - 1));
    return true;
}

// Replaces each colour in scope by its projections onto three axes, one per channel and centred on
// 128. The axes need not be perpendicular; the grey values are not updated.
bool TQROIRGB::ProjectOntoAxes(double a1, double a2, double a3, double b1, double b2, double b3,
                               double c1, double c2, double c3, bool allPixels)
{
    double axes[3][3] = {{a1, a2, a3}, {b1, b2, b3}, {c1, c2, c3}};
    for (auto& axis : axes)
    {
        const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        // Written as a negation so that a NaN length fails too. All axes are checked before the
        // first pixel changes, so false leaves the region untouched.
        if (!(length > 0.0) || !std::isfinite(length))
            return false;
        for (double& v : axis)
            v /= length;
    }
    bool outside = false;
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
        {
            if (!InScope(*this, x, y, allPixels))
                continue;
            const uint32_t c = Colours[x][y];
            // The factor 2/7 shrinks the longest colour vector, 255 times the root of 3 or about
            // 441.7, to about 126.2, which fits on either side of 128. Pure red on the axis (1, 0,
            // 0) gives 128 + 72.86, stored as 200, and black gives 128.
            const double scaled[3] = {RedOf(c) * 0.2857142857142857,
                                      GreenOf(c) * 0.2857142857142857,
                                      BlueOf(c) * 0.2857142857142857};
            uint32_t channels[3] = {0, 0, 0};
            for (int i = 0; i < 3; ++i)
            {
                const int v = TruncToInt(128.0 + axes[i][0] * scaled[0] + axes[i][1] * scaled[1] +
                                         axes[i][2] * scaled[2]);
                // Collected over all pixels so that the message appears at most once, after the
                // loop.
                outside = outside || v < 0 || v > 255;
                channels[i] = static_cast<uint32_t>(v) & 255u;
            }
            Colours[x][y] = PackRGB(channels[0], channels[1], channels[2]);
        }
    // Unit axes keep every value within 1.8 .. 254.2: this marks a broken invariant.
    if (outside)
        ShowMessage(L"Internal error!!");
    return true;
}
