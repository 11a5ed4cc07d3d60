#pragma once
// The drawing surface of the sample-picture generator: a floating-point RGB picture with a
// label map that records, per pixel, which true object it shows (0 = none). Shapes are painted
// with 4 x 4 supersampled coverage; a pixel belongs to the topmost object that covers at least
// half of it, so occlusion reduces the hidden object's true area.
//
// Everything is deterministic: the random numbers come from std::mt19937 with a fixed seed and
// are turned into doubles by our own arithmetic (the standard distributions differ between
// library versions).

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

class TBitmap;

struct TRgb
{
    double R = 0.0;
    double G = 0.0;
    double B = 0.0;
};

TRgb Scale(const TRgb& colour, double factor);
TRgb Mix(const TRgb& from, const TRgb& to, double share);

class TSampleRandom
{
public:
    explicit TSampleRandom(uint32_t seed) : engine_(seed) {}
    // Uniform in [0, 1).
    double Uniform() { return static_cast<double>(engine_()) * (1.0 / 4294967296.0); }
    double Uniform(double low, double high) { return low + (high - low) * Uniform(); }
    // 0 .. count - 1; count must be at least 1.
    int Index(int count) { return static_cast<int>(engine_() % static_cast<uint32_t>(count)); }
    // Approximately normal with mean 0 and deviation 1 (sum of four uniforms).
    double Normal();

private:
    std::mt19937 engine_;
};

// Smooth random field in about [-1, 1]: random values on a square grid of the given spacing,
// interpolated with a smoothstep.
class TValueNoise
{
public:
    TValueNoise(TSampleRandom& random, int width, int height, double spacing);
    double At(double x, double y) const;

private:
    double Node(int i, int j) const;
    int columns_ = 0;
    int rows_ = 0;
    double spacing_ = 1.0;
    std::vector<double> nodes_;
};

// A region of the picture plane with its colour; Inside and Colour take picture coordinates
// (pixel (x, y) covers [x, x + 1) x [y, y + 1)).
struct TSampleShape
{
    double MinX = 0.0;
    double MinY = 0.0;
    double MaxX = 0.0;
    double MaxY = 0.0;
    std::function<bool(double, double)> Inside;
    std::function<TRgb(double, double)> Colour;
};

// One true object of a finished picture.
struct TTrueObject
{
    int Label = 0;
    double X = 0.0; // centroid column
    double Y = 0.0; // centroid row
    int Area = 0;   // pixels
};

class TSampleImage
{
public:
    TSampleImage(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }

    // Every pixel := colour(x + 0.5, y + 0.5).
    void Fill(const std::function<TRgb(double, double)>& colour);
    // Blends the shape in by its coverage; label > 0 claims the pixels it covers at least half.
    void Paint(const TSampleShape& shape, int label);
    // Sets a pixel's colour and label directly (for scenes computed per pixel).
    void Set(int x, int y, const TRgb& colour, int label);
    // True when a shape pixel (coverage test at pixel centres) lies on a labelled pixel or
    // outside the picture.
    bool Collides(const TSampleShape& shape) const;
    // Multiplies every pixel by light(x + 0.5, y + 0.5).
    void Light(const std::function<double(double, double)>& light);
    // Adds normal noise of the given deviation to every channel.
    void AddNoise(TSampleRandom& random, double deviation);

    // Objects with at least one pixel, in label order.
    std::vector<TTrueObject> TrueObjects() const;
    // The picture as a 24-bit bitmap, every channel rounded and clamped to 0 .. 255.
    std::unique_ptr<TBitmap> ToBitmap() const;

private:
    size_t IndexOf(int x, int y) const
    {
        return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<TRgb> pixels_;
    std::vector<int> labels_;
};
