// analyse-discs <out.bmp> <width> <height> <discs> [seed] [min radius] [max radius] [discs.tsv]
//               [--pairs F] [--triples F] [--overlap MIN MAX] [--noise SD] [--blur SIGMA]
//               [--elongation MIN MAX]
// Draws the benchmark picture: bright discs of radius 8 to 14 (or the range given) on a dark
// ground, about one in five placed against an earlier disc so that the two touch, under lighting
// that falls off across the picture and towards its corners, with pixel noise (standard
// deviation 6 unless given). With --pairs or --triples, that fraction of the discs is drawn in
// touching pairs or chains of three instead, each disc overlapping the one it touches by a share
// of the smaller radius drawn from the overlap range (0.15 to 0.15 unless given); --blur softens
// the discs' edges with a Gaussian before the noise; --elongation draws every disc as an ellipse
// of the same area, its long axis that many times its short one (a share drawn from the range)
// and turned at random, as grains are. The same seed and options draw the same
// picture. Prints the number of discs drawn (a disc that finds no free place is left out, a
// group that finds none is left out whole); with a discs file, writes the centre and radius of
// every disc drawn to it, one line each, so that a count can be matched disc by disc.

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
    // The radius of a disc of the same area.
    double R = 0.0;
    // The long axis over the short one, and the long axis's direction.
    double Elongation = 1.0;
    double Angle = 0.0;

    double SemiMajor() const { return R * std::sqrt(Elongation); }
};

// A disc's rim, its axes and direction taken once: the drawing asks for it at every pixel.
class TRim
{
public:
    explicit TRim(const TDisc& disc)
        : round_(disc.Elongation == 1.0), r_(disc.R), a_(disc.SemiMajor()),
          b_(disc.R / std::sqrt(disc.Elongation)), cos_(std::cos(disc.Angle)),
          sin_(std::sin(disc.Angle))
    {
    }

    // How far the rim lies from the centre towards the offset (dx, dy), not both 0; a disc's rim
    // costs no trigonometry.
    double Toward(double dx, double dy) const
    {
        if (round_)
            return r_;
        const double along = dx * cos_ + dy * sin_;
        const double across = dy * cos_ - dx * sin_;
        return a_ * b_ * std::hypot(along, across) / std::hypot(b_ * along, a_ * across);
    }

private:
    bool round_;
    double r_;
    double a_;
    double b_;
    double cos_;
    double sin_;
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

// Touching groups: the share of the discs drawn in pairs and in chains of three, and how deep
// each disc overlaps the one it touches, as a share of the smaller radius.
struct TGroups
{
    double Pairs = 0.0;
    double Triples = 0.0;
    double OverlapMin = 0.15;
    double OverlapMax = 0.15;
    double ElongationMin = 1.0;
    double ElongationMax = 1.0;

    bool Elongated() const { return ElongationMax > 1.0; }
    bool Wanted() const { return Pairs > 0.0 || Triples > 0.0 || Elongated(); }
};

// How far apart the centres of two touching discs lie, the second towards (dx, dy) from the
// first, when they overlap by that share of the smaller one's radius there.
double TouchingDistance(const TDisc& first, const TDisc& second, double dx, double dy, double share)
{
    const double from = TRim(first).Toward(dx, dy);
    const double to = TRim(second).Toward(-dx, -dy);
    return from + to - share * std::min(from, to);
}

// Discs of the same group may overlap by up to the deepest share; others keep a gap.
bool FitsInGroup(const std::vector<TDisc>& discs, size_t groupBegin, const TDisc& disc,
                 double deepest)
{
    for (size_t i = 0; i < discs.size(); ++i)
    {
        const TDisc& other = discs[i];
        const double d = std::hypot(other.X - disc.X, other.Y - disc.Y);
        const double allowed = i >= groupBegin ? TouchingDistance(other, disc, disc.X - other.X,
                                                                  disc.Y - other.Y, deepest)
                                               : other.SemiMajor() + disc.SemiMajor() + 4.0;
        if (d < allowed - 1e-9)
            return false;
    }
    return true;
}

bool InsidePicture(const TDisc& disc, int width, int height)
{
    const double reach = disc.SemiMajor();
    return disc.X - reach > 2 && disc.Y - reach > 2 && disc.X + reach < width - 3 &&
           disc.Y + reach < height - 3;
}

// Places groups of one, two or three discs, their sizes drawn so that the shares of discs in
// pairs and triples come out as asked; a group that does not fit is dropped whole.
std::vector<TDisc> PlaceGroups(int width, int height, int count, TRadii radii, TGroups groups,
                               std::mt19937& random)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double singles = std::max(0.0, 1.0 - groups.Pairs - groups.Triples);
    const double weights[3] = {singles, groups.Pairs / 2.0, groups.Triples / 3.0};
    const double total = weights[0] + weights[1] + weights[2];
    std::vector<TDisc> discs;
    for (int attempt = 0; attempt < count * 50 && static_cast<int>(discs.size()) < count; ++attempt)
    {
        const double pick = unit(random) * total;
        const int size = pick < weights[0] ? 1 : pick < weights[0] + weights[1] ? 2 : 3;
        const size_t groupBegin = discs.size();
        bool placed = true;
        for (int member = 0; member < size && placed; ++member)
        {
            TDisc disc;
            disc.R = radii.Min + (radii.Max - radii.Min) * unit(random);
            if (groups.Elongated())
            {
                disc.Elongation = groups.ElongationMin +
                                  (groups.ElongationMax - groups.ElongationMin) * unit(random);
                disc.Angle = M_PI * unit(random);
            }
            if (member == 0)
            {
                const double reach = disc.SemiMajor();
                disc.X = reach + 3 + unit(random) * (width - 2 * reach - 6);
                disc.Y = reach + 3 + unit(random) * (height - 2 * reach - 6);
            }
            else
            {
                // A chain: each disc touches the one placed before it.
                const TDisc partner = discs.back();
                const double share =
                    groups.OverlapMin + (groups.OverlapMax - groups.OverlapMin) * unit(random);
                const double angle = 2.0 * M_PI * unit(random);
                const double d =
                    TouchingDistance(partner, disc, std::cos(angle), std::sin(angle), share);
                disc.X = partner.X + d * std::cos(angle);
                disc.Y = partner.Y + d * std::sin(angle);
            }
            placed = InsidePicture(disc, width, height) &&
                     FitsInGroup(discs, groupBegin, disc, groups.OverlapMax);
            if (placed)
                discs.push_back(disc);
        }
        if (!placed || static_cast<int>(discs.size()) > count)
            discs.resize(groupBegin);
    }
    return discs;
}

// A Gaussian blur of the cover, row then column, with the kernel cut at three sigma.
void Blur(std::vector<float>& cover, int width, int height, double sigma)
{
    const int reach = static_cast<int>(std::ceil(3.0 * sigma));
    std::vector<float> kernel(static_cast<size_t>(2 * reach + 1));
    float sum = 0.0f;
    for (int k = -reach; k <= reach; ++k)
        sum += kernel[static_cast<size_t>(k + reach)] =
            static_cast<float>(std::exp(-0.5 * k * k / (sigma * sigma)));
    for (float& weight : kernel)
        weight /= sum;
    const auto pass = [&](int lines, int length, size_t lineStep, size_t pixelStep)
    {
        std::vector<float> line(static_cast<size_t>(length));
        for (int l = 0; l < lines; ++l)
        {
            float* first = cover.data() + static_cast<size_t>(l) * lineStep;
            for (int i = 0; i < length; ++i)
            {
                float value = 0.0f;
                for (int k = -reach; k <= reach; ++k)
                {
                    const int j = std::clamp(i + k, 0, length - 1);
                    value += kernel[static_cast<size_t>(k + reach)] *
                             first[static_cast<size_t>(j) * pixelStep];
                }
                line[static_cast<size_t>(i)] = value;
            }
            for (int i = 0; i < length; ++i)
                first[static_cast<size_t>(i) * pixelStep] = line[static_cast<size_t>(i)];
        }
    };
    pass(height, width, static_cast<size_t>(width), 1);
    pass(width, height, 1, static_cast<size_t>(width));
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

// The options after the positional arguments; false, with a message, for one it does not know.
struct TOptions
{
    TGroups Groups;
    float Noise = 6.0f;
    double Blur = 0.0;
};

bool ParseOptions(int first, int argc, char** argv, TOptions& options)
{
    for (int i = first; i < argc; ++i)
    {
        const std::string name = argv[i];
        const int values = name == "--overlap" || name == "--elongation" ? 2 : 1;
        if (i + values >= argc)
        {
            std::fprintf(stderr, "analyse-discs: %s needs a value\n", name.c_str());
            return false;
        }
        const double value = std::atof(argv[i + 1]);
        if (name == "--pairs")
            options.Groups.Pairs = value;
        else if (name == "--triples")
            options.Groups.Triples = value;
        else if (name == "--overlap")
        {
            options.Groups.OverlapMin = value;
            options.Groups.OverlapMax = std::atof(argv[i + 2]);
        }
        else if (name == "--elongation")
        {
            options.Groups.ElongationMin = value;
            options.Groups.ElongationMax = std::atof(argv[i + 2]);
        }
        else if (name == "--noise")
            options.Noise = static_cast<float>(value);
        else if (name == "--blur")
            options.Blur = value;
        else
        {
            std::fprintf(stderr, "analyse-discs: unknown option %s\n", name.c_str());
            return false;
        }
        i += values;
    }
    const TGroups& g = options.Groups;
    if (!(g.Pairs >= 0 && g.Triples >= 0 && g.Pairs + g.Triples <= 1 && g.OverlapMin >= 0 &&
          g.OverlapMax >= g.OverlapMin && g.OverlapMax < 1 && options.Noise >= 0 &&
          options.Blur >= 0 && g.ElongationMin >= 1 && g.ElongationMax >= g.ElongationMin))
    {
        std::fprintf(stderr, "analyse-discs: shares from 0 to 1, overlaps in order below 1, "
                             "noise and blur not negative, elongations in order from 1\n");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int positional = 1;
    while (positional < argc && std::string(argv[positional]).rfind("--", 0) != 0)
        ++positional;
    if (positional < 5)
    {
        std::fprintf(stderr, "usage: analyse-discs <out.bmp> <width> <height> <discs> [seed] [min "
                             "radius] [max radius] [discs.tsv] [--pairs F] [--triples F] "
                             "[--overlap MIN MAX] [--noise SD] [--blur SIGMA] "
                             "[--elongation MIN MAX]\n");
        return 2;
    }
    TOptions options;
    if (!ParseOptions(positional, argc, argv, options))
        return 2;
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    const int count = std::atoi(argv[4]);
    const unsigned seed = positional > 5 ? static_cast<unsigned>(std::atoi(argv[5])) : 1u;
    TRadii radii;
    if (positional > 7)
        radii = {std::atof(argv[6]), std::atof(argv[7])};
    if (width < 32 || height < 32 || count < 0)
    {
        std::fprintf(stderr, "analyse-discs: the picture must be at least 32 x 32\n");
        return 2;
    }
    if (!(radii.Min >= 1.0 && radii.Max >= radii.Min &&
          2 * radii.Max * std::sqrt(options.Groups.ElongationMax) + 6 < std::min(width, height)))
    {
        std::fprintf(stderr, "analyse-discs: the radii must be at least 1, in order and fit\n");
        return 2;
    }
    std::mt19937 random(seed);
    const std::vector<TDisc> discs =
        options.Groups.Wanted() ? PlaceGroups(width, height, count, radii, options.Groups, random)
                                : PlaceDiscs(width, height, count, radii, random);

    // Disc cover per pixel, antialiased over the disc's rim.
    std::vector<float> cover(static_cast<size_t>(width) * static_cast<size_t>(height), 0.0f);
    for (const TDisc& disc : discs)
    {
        const double reach = disc.SemiMajor();
        const TRim rim(disc);
        const int x0 = std::max(0, static_cast<int>(disc.X - reach - 1));
        const int x1 = std::min(width - 1, static_cast<int>(disc.X + reach + 1));
        const int y0 = std::max(0, static_cast<int>(disc.Y - reach - 1));
        const int y1 = std::min(height - 1, static_cast<int>(disc.Y + reach + 1));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
            {
                const double d = std::hypot(x - disc.X, y - disc.Y);
                const double edge = rim.Toward(x - disc.X, y - disc.Y);
                const float c = static_cast<float>(std::clamp(edge + 0.5 - d, 0.0, 1.0));
                float& pixel = cover[static_cast<size_t>(y) * static_cast<size_t>(width) + x];
                pixel = std::max(pixel, c);
            }
    }
    if (options.Blur > 0.0)
        Blur(cover, width, height, options.Blur);

    std::normal_distribution<float> noise(0.0f, options.Noise);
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
    if (positional > 8 && !WriteDiscs(discs, argv[8]))
    {
        std::fprintf(stderr, "analyse-discs: cannot write %s\n", argv[8]);
        return 1;
    }
    std::printf("%zu\n", discs.size());
    return 0;
}
