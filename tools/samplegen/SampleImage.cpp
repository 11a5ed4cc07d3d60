// Drawing surface, random numbers and smooth noise of the sample-picture generator.
// Coverage: 16 sample points per pixel on a regular 4 x 4 grid. Cost: O(box area) per shape.

#include "tools/samplegen/SampleImage.h"

#include "platform/graphics/Graphics.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
constexpr int SubSamples = 4;

// Clamps first and then rounds half up, so the cast is reached only by values above 0 and below
// 255.
uint8_t ToByte(double value)
{
    // The negated test also catches NaN, for which each comparison is false; value <= 0.0 would
    // let it through to the cast, where the result is undefined.
    if (!(value > 0.0))
        return 0;
    if (value >= 255.0)
        return 255;
    return static_cast<uint8_t>(value + 0.5);
}

double Smoothstep(double t)
{
    // The slope is zero at t = 0 and t = 1, so the noise crosses grid lines without a visible
    // crease. For t = 0.25 it gives 0.0625 * 2.5 = 0.15625.
    return t * t * (3.0 - 2.0 * t);
}
} // namespace

TRgb Scale(const TRgb& colour, double factor)
{
    return {colour.R * factor, colour.G * factor, colour.B * factor};
}

// Share 0 gives from and 1 gives to; it is not clamped, so callers must keep it within 0 .. 1.
TRgb Mix(const TRgb& from, const TRgb& to, double share)
{
    return {from.R + (to.R - from.R) * share, from.G + (to.G - from.G) * share,
            from.B + (to.B - from.B) * share};
}

double TSampleRandom::Normal()
{
    // Four uniforms have variance 4/12; the factor makes it 1.
    const double sum = Uniform() + Uniform() + Uniform() + Uniform();
    // The sum has mean 2 and the factor is the square root of 3, so results never go beyond about
    // 3.46 deviations either way.
    return (sum - 2.0) * 1.7320508075688772;
}

// ---- TValueNoise -----------------------------------------------------------------------------

TValueNoise::TValueNoise(TSampleRandom& random, int width, int height, double spacing)
    : columns_(static_cast<int>(width / spacing) + 2),
      rows_(static_cast<int>(height / spacing) + 2), spacing_(spacing)
{
    // The two extra nodes per axis give the last pixels a right and lower neighbour: width 1024 at
    // spacing 160 has 6 + 2 = 8 columns, and x = 1023.5 lies between nodes 6 and 7. The grid's
    // size also sets how many random numbers are used up, so a changed spacing shifts all later
    // draws.
    nodes_.resize(static_cast<size_t>(columns_) * static_cast<size_t>(rows_));
    for (double& node : nodes_)
        node = random.Uniform(-1.0, 1.0);
}

double TValueNoise::Node(int i, int j) const
{
    // Indices beyond the grid repeat its edge nodes, so At can ask for i + 1 and j + 1 unchecked.
    i = std::clamp(i, 0, columns_ - 1);
    j = std::clamp(j, 0, rows_ - 1);
    return nodes_[static_cast<size_t>(j) * static_cast<size_t>(columns_) + static_cast<size_t>(i)];
}

double TValueNoise::At(double x, double y) const
{
    // With negative positions raised to 0, the casts below round down and the fractions stay in 0
    // .. 1.
    const double gx = std::max(0.0, x / spacing_);
    const double gy = std::max(0.0, y / spacing_);
    const int i = static_cast<int>(gx);
    const int j = static_cast<int>(gy);
    const double tx = Smoothstep(gx - i);
    const double ty = Smoothstep(gy - j);
    const double top = Node(i, j) + (Node(i + 1, j) - Node(i, j)) * tx;
    const double bottom = Node(i, j + 1) + (Node(i + 1, j + 1) - Node(i, j + 1)) * tx;
    return top + (bottom - top) * ty;
}

// ---- TSampleImage ----------------------------------------------------------------------------

TSampleImage::TSampleImage(int width, int height)
    : width_(width), height_(height),
      pixels_(static_cast<size_t>(width) * static_cast<size_t>(height)), labels_(pixels_.size(), 0)
{
}

void TSampleImage::Fill(const std::function<TRgb(double, double)>& colour)
{
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            pixels_[IndexOf(x, y)] = colour(x + 0.5, y + 0.5);
}

// Shapes are blended in call order over what is already there, so a later shape hides earlier ones
// and takes over their labels.
void TSampleImage::Paint(const TSampleShape& shape, int label)
{
    // The box is cut to the picture, so parts outside are skipped and a shape wholly outside runs
    // no loop.
    const int x0 = std::max(0, static_cast<int>(std::floor(shape.MinX)));
    const int y0 = std::max(0, static_cast<int>(std::floor(shape.MinY)));
    const int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(shape.MaxX)));
    const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(shape.MaxY)));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
        {
            int hits = 0;
            // The sample points lie at 0.125, 0.375, 0.625 and 0.875 of the pixel on both axes.
            for (int j = 0; j < SubSamples; ++j)
                for (int i = 0; i < SubSamples; ++i)
                    if (shape.Inside(x + (i + 0.5) / SubSamples, y + (j + 0.5) / SubSamples))
                        ++hits;
            if (hits == 0)
                continue;
            const double coverage = static_cast<double>(hits) / (SubSamples * SubSamples);
            TRgb& pixel = pixels_[IndexOf(x, y)];
            pixel = Mix(pixel, shape.Colour(x + 0.5, y + 0.5), coverage);
            // 8 hits of 16 are just enough to claim a pixel, while 5 hits only blend at 0.3125. A
            // shape with label 0 changes colours but leaves existing labels in place.
            if (label > 0 && coverage >= 0.5)
                labels_[IndexOf(x, y)] = label;
        }
}

// The coordinates are not checked. Unlike Paint, this also writes label 0 and so clears an earlier
// one.
void TSampleImage::Set(int x, int y, const TRgb& colour, int label)
{
    pixels_[IndexOf(x, y)] = colour;
    labels_[IndexOf(x, y)] = label;
}

bool TSampleImage::Collides(const TSampleShape& shape) const
{
    // The box is tested, not the shape, so a shape may be refused although its pixels would fit.
    // Past this point the coordinates are not negative, and only the upper ends need a check in
    // the loops.
    if (shape.MinX < 0.0 || shape.MinY < 0.0 || shape.MaxX >= width_ || shape.MaxY >= height_)
        return true;
    const int x0 = static_cast<int>(std::floor(shape.MinX));
    const int y0 = static_cast<int>(std::floor(shape.MinY));
    const int x1 = static_cast<int>(std::ceil(shape.MaxX));
    const int y1 = static_cast<int>(std::ceil(shape.MaxY));
    for (int y = y0; y <= y1 && y < height_; ++y)
        for (int x = x0; x <= x1 && x < width_; ++x)
            if (labels_[IndexOf(x, y)] != 0 && shape.Inside(x + 0.5, y + 0.5))
                return true;
    return false;
}

void TSampleImage::Light(const std::function<double(double, double)>& light)
{
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
        {
            TRgb& pixel = pixels_[IndexOf(x, y)];
            pixel = Scale(pixel, light(x + 0.5, y + 0.5));
        }
}

// Takes three normals per pixel in storage order. Channels may leave 0 .. 255 here; ToByte clamps
// them when the bitmap is made.
void TSampleImage::AddNoise(TSampleRandom& random, double deviation)
{
    for (TRgb& pixel : pixels_)
    {
        pixel.R += deviation * random.Normal();
        pixel.G += deviation * random.Normal();
        pixel.B += deviation * random.Normal();
    }
}

std::vector<TTrueObject> TSampleImage::TrueObjects() const
{
    struct TSums
    {
        double X = 0.0;
        double Y = 0.0;
        int Count = 0;
    };
    // The map sorts by label, and a label gets an entry only with its first pixel, so the division
    // by Count below never meets zero.
    std::map<int, TSums> sums;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
        {
            const int label = labels_[IndexOf(x, y)];
            if (label <= 0)
                continue;
            TSums& s = sums[label];
            // Sums whole pixel indices, not pixel centres: an object on columns 10 and 11 has its
            // centroid at 10.5.
            s.X += x;
            s.Y += y;
            ++s.Count;
        }
    std::vector<TTrueObject> objects;
    for (const auto& [label, s] : sums)
        objects.push_back({label, s.X / s.Count, s.Y / s.Count, s.Count});
    return objects;
}

std::unique_ptr<TBitmap> TSampleImage::ToBitmap() const
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(width_, height_);
    for (int y = 0; y < height_; ++y)
    {
        uint8_t* row = bitmap->ScanLine(y);
        for (int x = 0; x < width_; ++x)
        {
            const TRgb& pixel = pixels_[IndexOf(x, y)];
            // pf24bit stores blue first, then green and red.
            row[3 * x] = ToByte(pixel.B);
            row[3 * x + 1] = ToByte(pixel.G);
            row[3 * x + 2] = ToByte(pixel.R);
        }
    }
    return bitmap;
}
