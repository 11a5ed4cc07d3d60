// analyse-discs <out.bmp> <width> <height> <discs> [seed] [min radius] [max radius] [discs.tsv]
// Draws the benchmark picture: bright discs of radius 8 to 14 (or the range given) on a dark
// ground, about one in
// five placed against an earlier disc so that the two touch, under lighting that falls off
// across the picture and towards its corners, with pixel noise. The same seed draws the same
// picture. Prints the number of discs drawn (a disc that finds no free place is left out); with a
// discs file, writes the centre and radius of every disc drawn to it, one line each, so that a
// count can be matched disc by disc.

#include "bench/TextFileOutput.h"
#include "platform/core/String.h"
#include "platform/graphics/Graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace
{

struct TDisc
{
    double X = 0.0;
    double Y = 0.0;
    double R = 0.0;
};

// Touching discs may overlap by up to a fifth of the smaller radius; others keep a gap.
bool Fits(const std::vector<TDisc>& discs, const TDisc& disc, const TDisc* partner)
{
    for (const TDisc& other : discs)
    {
        const double d = std::hypot(other.X - disc.X, other.Y - disc.Y);
        const double allowed = &other == partner
                                   ? other.R + disc.R - 0.2 * std::min(other.R, disc.R)
                                   : other.R + disc.R + 4.0;
        if (d < allowed)
            return false;
    }
    return true;
}

struct TRadii
{
    double Min = 8.0;
    double Max = 14.0;
};

std::vector<TDisc> PlaceDiscs(int width, int height, int count, TRadii radii, std::mt19937& random)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<TDisc> discs;
    for (int attempt = 0; attempt < count * 50 && static_cast<int>(discs.size()) < count; ++attempt)
    {
        TDisc disc;
        disc.R = radii.Min + (radii.Max - radii.Min) * unit(random);
        const TDisc* partner = nullptr;
        if (!discs.empty() && unit(random) < 0.2)
        {
            partner = &discs[static_cast<size_t>(unit(random) * discs.size()) % discs.size()];
            const double angle = 2.0 * M_PI * unit(random);
            const double d = partner->R + disc.R - 0.15 * std::min(partner->R, disc.R);
            disc.X = partner->X + d * std::cos(angle);
            disc.Y = partner->Y + d * std::sin(angle);
        }
        else
        {
            disc.X = disc.R + 3 + unit(random) * (width - 2 * disc.R - 6);
            disc.Y = disc.R + 3 + unit(random) * (height - 2 * disc.R - 6);
        }
        const bool inside = disc.X - disc.R > 2 && disc.Y - disc.R > 2 &&
                            disc.X + disc.R < width - 3 && disc.Y + disc.R < height - 3;
        if (inside && Fits(discs, disc, partner))
            discs.push_back(disc);
    }
    return discs;
}

bool WriteDiscs(const std::vector<TDisc>& discs, const char* path)
{
    return WriteTextFileAtomic(path,
                               [&](std::FILE* file)
                               {
                                   for (const TDisc& disc : discs)
                                       std::fprintf(file, "%.17g\t%.17g\t%.17g\n", disc.X, disc.Y,
                                                    disc.R);
                               });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5)
    {
        std::fprintf(stderr, "usage: analyse-discs <out.bmp> <width> <height> <discs> [seed] [min "
                             "radius] [max radius] [discs.tsv]\n");
        return 2;
    }
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    const int count = std::atoi(argv[4]);
    const unsigned seed = argc > 5 ? static_cast<unsigned>(std::atoi(argv[5])) : 1u;
    TRadii radii;
    if (argc > 7)
        radii = {std::atof(argv[6]), std::atof(argv[7])};
    if (width < 32 || height < 32 || count < 0)
    {
        std::fprintf(stderr, "analyse-discs: the picture must be at least 32 x 32\n");
        return 2;
    }
    if (!(radii.Min >= 1.0 && radii.Max >= radii.Min &&
          2 * radii.Max + 6 < std::min(width, height)))
    {
        std::fprintf(stderr, "analyse-discs: the radii must be at least 1, in order and fit\n");
        return 2;
    }
    std::mt19937 random(seed);
    const std::vector<TDisc> discs = PlaceDiscs(width, height, count, radii, random);

    // Disc cover per pixel, antialiased over the disc's rim.
    std::vector<float> cover(static_cast<size_t>(width) * static_cast<size_t>(height), 0.0f);
    for (const TDisc& disc : discs)
    {
        const int x0 = std::max(0, static_cast<int>(disc.X - disc.R - 1));
        const int x1 = std::min(width - 1, static_cast<int>(disc.X + disc.R + 1));
        const int y0 = std::max(0, static_cast<int>(disc.Y - disc.R - 1));
        const int y1 = std::min(height - 1, static_cast<int>(disc.Y + disc.R + 1));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
            {
                const double d = std::hypot(x - disc.X, y - disc.Y);
                const float c = static_cast<float>(std::clamp(disc.R + 0.5 - d, 0.0, 1.0));
                float& pixel = cover[static_cast<size_t>(y) * static_cast<size_t>(width) + x];
                pixel = std::max(pixel, c);
            }
    }

    std::normal_distribution<float> noise(0.0f, 6.0f);
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y)
    {
        uint8_t* line = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x)
        {
            const double u = double(x) / width - 0.5;
            const double v = double(y) / height - 0.5;
            // Light from the left, weaker towards the corners.
            const double light = 0.75 + 0.35 * (0.5 - u) * 0.8 - 0.6 * (u * u + v * v);
            const double ground = 40.0 * light;
            const double object = 170.0 * light;
            const float c = cover[static_cast<size_t>(y) * static_cast<size_t>(width) + x];
            const double value = ground + (object - ground) * c + noise(random);
            const auto byte = static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
            std::fill_n(line + 3 * x, 3, byte);
        }
    }
    bitmap.SaveToFile(FromFileName(argv[1]));
    if (argc > 8 && !WriteDiscs(discs, argv[8]))
    {
        std::fprintf(stderr, "analyse-discs: cannot write %s\n", argv[8]);
        return 1;
    }
    std::printf("%zu\n", discs.size());
    return 0;
}
