#pragma once
// Regions drawn as unions of filled discs, for the separation tests.

#include "imaging/QROIL.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

struct TDisc
{
    int X = 0;
    int Y = 0;
    int Radius = 0;
};

// A width x height region at (x0, y0) holding the union of the filled discs.
inline std::unique_ptr<TQROIL> DiscsRegion(int width, int height, const std::vector<TDisc>& discs,
                                           int x0 = 0, int y0 = 0)
{
    auto region = std::make_unique<TQROIL>(width, height);
    region->X0 = x0;
    region->Y0 = y0;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            for (const TDisc& d : discs)
                if ((x - d.X) * (x - d.X) + (y - d.Y) * (y - d.Y) <= d.Radius * d.Radius)
                    region->Mask[x][y] = 1;
    return region;
}

// A filled ellipse of a picture: its centre, semi-axes, and its major axis turned by degrees
// from the x axis.
struct TGrain
{
    double X = 0.0;
    double Y = 0.0;
    double SemiMajor = 0.0;
    double SemiMinor = 0.0;
    double Degrees = 0.0;
};

// Whether (x, y) lies in the grain; with a wobble its edge wanders in and out by up to that many
// pixels along the outline, as a thresholded grain's does.
inline bool InGrain(const TGrain& grain, int x, int y, double wobble = 0.0)
{
    const double angle = grain.Degrees * std::numbers::pi / 180.0;
    const double along = (x - grain.X) * std::cos(angle) + (y - grain.Y) * std::sin(angle);
    const double across = (y - grain.Y) * std::cos(angle) - (x - grain.X) * std::sin(angle);
    const double around = std::atan2(across, along);
    const double edge = wobble * (std::sin(9 * around) + std::cos(13 * around + 1)) / 2;
    return std::pow(along / (grain.SemiMajor + edge), 2) +
               std::pow(across / (grain.SemiMinor + edge), 2) <=
           1.0;
}

// A size x size region holding the filled ellipse of the semi-axes centred in it, its major axis
// turned by degrees from the x axis, its edge wobbling as InGrain's.
inline std::unique_ptr<TQROIL> EllipseRegion(int size, double semiMajor, double semiMinor,
                                             double degrees, double wobble = 0.0)
{
    auto region = std::make_unique<TQROIL>(size, size);
    const TGrain grain{size / 2.0, size / 2.0, semiMajor, semiMinor, degrees};
    for (int x = 0; x < size; ++x)
        for (int y = 0; y < size; ++y)
            if (InGrain(grain, x, y, wobble))
                region->Mask[x][y] = 1;
    return region;
}

// A width x height region holding the union of the grains.
inline std::unique_ptr<TQROIL> GrainsRegion(int width, int height,
                                            const std::vector<TGrain>& grains)
{
    auto region = std::make_unique<TQROIL>(width, height);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            for (const TGrain& grain : grains)
                if (InGrain(grain, x, y))
                    region->Mask[x][y] = 1;
    return region;
}
