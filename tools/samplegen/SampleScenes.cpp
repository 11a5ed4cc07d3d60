// The four sample scenes. Objects are placed by rejection sampling (a candidate that collides
// with an earlier object, grown by a gap, is drawn again), the lighting is a tilted plane with
// a vignette and a smooth irregularity, and the noise is added last, as a camera would.
// The brightness ranges keep the objects above their background in the channel each sample's
// options analyse (red for oats, millet and foam, grey for the colonies).

#include "tools/samplegen/SampleScenes.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace
{
constexpr double Pi = 3.141592653589793;

// The scenes fill this by position in the order Base, SlopeX, SlopeY, Vignette, Irregularity, so
// reordering the fields would change their lighting without a compile error. All values are parts
// of a brightness factor, where 1 leaves a pixel as it is.
struct TLighting
{
    double Base = 1.0;
    double SlopeX = 0.0;   // change from the left to the right edge
    double SlopeY = 0.0;   // change from the top to the bottom edge
    double Vignette = 0.0; // drop in the corners
    double Irregularity = 0.0;
};

// The returned function holds the noise through its shared pointer, so the field lives as long as
// the function does.
std::function<double(double, double)> LightField(const TLighting& l, int width, int height,
                                                 const std::shared_ptr<TValueNoise>& noise)
{
    return [l, width, height, noise](double x, double y)
    {
        // u and v run from -0.5 to 0.5, which makes Base the level at the picture's centre and
        // each slope the full change from edge to edge.
        const double u = x / width - 0.5;
        const double v = y / height - 0.5;
        // In a corner u * u + v * v is 0.5, so the factor 2 makes Vignette the whole drop there.
        // The oats' lower right corner gets 0.95 + 0.125 + 0.05 - 0.15 = 0.975, give or take the
        // irregularity of 0.04.
        return l.Base + l.SlopeX * u + l.SlopeY * v - l.Vignette * 2.0 * (u * u + v * v) +
               l.Irregularity * noise->At(x, y);
    };
}

// Must come after all painting, because it changes the pixels already drawn. Light goes before
// noise so that the noise is equally strong in bright and dark parts. Labels are not touched, so
// the true objects stay the same.
void Finish(TSampleImage& image, TSampleRandom& random, const TLighting& lighting, double noise)
{
    auto irregularity = std::make_shared<TValueNoise>(random, image.Width(), image.Height(), 160.0);
    image.Light(LightField(lighting, image.Width(), image.Height(), irregularity));
    image.AddNoise(random, noise);
}

// An ellipse with half axes a (along angle) and b, narrowed towards its +a end by taper;
// shade(u, v) colours it in its own axes.
TSampleShape Ellipse(double cx, double cy, double angle, double a, double b, double taper,
                     std::function<TRgb(double, double)> shade)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // No point of the shape is farther from the centre than the longer of a and the widest half
    // width, so a square box of this reach holds it at any angle.
    const double reach = std::max(a, b * (1.0 + taper));
    TSampleShape shape;
    shape.MinX = cx - reach;
    shape.MaxX = cx + reach;
    shape.MinY = cy - reach;
    shape.MaxY = cy + reach;
    // Captures by value, because the shape is used after this call has returned.
    shape.Inside = [=](double x, double y)
    {
        // Turns the point into the ellipse's own axes: u runs along angle, v across it.
        const double u = (x - cx) * c + (y - cy) * s;
        const double v = -(x - cx) * s + (y - cy) * c;
        // The half width changes linearly along u: with taper 0.2 it is 1.2 * b at u = -a, b in
        // the middle and 0.8 * b at u = a. Taper must stay below 1 to keep it positive.
        const double half = b * (1.0 - taper * u / a);
        return (u / a) * (u / a) + (v / half) * (v / half) <= 1.0;
    };
    shape.Colour = [cx, cy, c, s, shade = std::move(shade)](double x, double y)
    { return shade((x - cx) * c + (y - cy) * s, -(x - cx) * s + (y - cy) * c); };
    return shape;
}

// Height of a dome over the normalised squared distance d2 (1 at the centre, 0 at the edge).
double Dome(double d2)
{
    // Paint takes the colour at the pixel's centre, which on an edge pixel can lie just outside
    // the shape. There d2 exceeds 1, and without the max the root would be NaN.
    return std::sqrt(std::max(0.0, 1.0 - d2));
}

std::function<TRgb(double, double)> Plain(TRgb colour)
{
    return [colour](double, double) { return colour; };
}

// ---- oats ------------------------------------------------------------------------------------

TSampleShape OatGrain(double cx, double cy, double angle, double a, double b, TRgb colour)
{
    return Ellipse(cx, cy, angle, a, b, 0.2,
                   [=](double u, double v)
                   {
                       // Repeats the narrowing of Ellipse, so the 0.2 here must equal the taper
                       // passed above; otherwise the shading would not reach its darkest value at
                       // the outline.
                       const double half = b * (1.0 - 0.2 * u / a);
                       double shade =
                           0.78 + 0.22 * Dome((u / a) * (u / a) + (v / half) * (v / half));
                       // The crease stops at three quarters of the length, so it does not reach
                       // the tips.
                       if (std::fabs(v) < 0.12 * b && std::fabs(u) < 0.75 * a)
                           shade *= 0.86; // the crease along the grain
                       return Scale(colour, shade);
                   });
}
} // namespace

// One generator feeds the textures, the grains, the chaff and the finish in that order. An added,
// removed or moved draw changes everything that follows it in the picture.
TSampleScene MakeOats()
{
    const int width = 1024;
    const int height = 768;
    TSampleRandom random(1001);
    TSampleImage image(width, height);
    const TValueNoise weave(random, width, height, 24.0);
    const TValueNoise fibre(random, width, height, 5.0);
    image.Fill(
        [&](double x, double y) {
            return Scale({34, 38, 58}, 1.0 + 0.10 * weave.At(x, y) + 0.06 * fibre.At(x, y));
        });

    int label = 0;
    // The attempt limit ends the loop even when no more grains fit, in which case there are fewer
    // than 40. The label advances only when a grain is painted, so the labels run from 1 without
    // gaps.
    for (int attempt = 0; attempt < 6000 && label < 40; ++attempt)
    {
        const double a = random.Uniform(46, 66);
        const double b = random.Uniform(15, 21);
        const double angle = random.Uniform(0, Pi);
        const double cx = random.Uniform(0, width);
        const double cy = random.Uniform(0, height);
        const TRgb colour = Scale({215, 186, 126}, random.Uniform(0.92, 1.06));
        // Only the candidate is grown, by 8 on both half axes, and that keeps grains apart. As
        // Collides also refuses a box that leaves the picture, no grain is cut by the edge.
        if (image.Collides(OatGrain(cx, cy, angle, a + 8, b + 8, colour)))
            continue;
        image.Paint(OatGrain(cx, cy, angle, a, b, colour), ++label);
    }
    // Chaff: small bright bits far below the size limit of the sample's options.
    for (int placed = 0, attempt = 0; attempt < 500 && placed < 6; ++attempt)
    {
        // The largest bit has half axes 7.2 and 4, an area of about 90 pixels.
        const double r = random.Uniform(2.0, 4.0);
        const double cx = random.Uniform(0, width);
        const double cy = random.Uniform(0, height);
        const TSampleShape chaff =
            Ellipse(cx, cy, random.Uniform(0, Pi), r * 1.8, r, 0.0, Plain({190, 165, 115}));
        // The probe is a circle around the longer half axis plus 6, so it holds the bit at any
        // angle. Its colour is never asked for, since Collides calls only Inside.
        if (image.Collides(Ellipse(cx, cy, 0, r * 1.8 + 6, r * 1.8 + 6, 0.0, Plain({}))))
            continue;
        // Label 0 keeps chaff out of the true objects. It also hides chaff from Collides, so two
        // bits may overlap.
        image.Paint(chaff, 0);
        ++placed;
    }
    Finish(image, random, {0.95, 0.25, 0.10, 0.15, 0.04}, 5.0);
    return {"Hafer", "oat grains on dark cloth; chaff specks below 200 pixels are not objects",
            std::move(image)};
}

// ---- millet ----------------------------------------------------------------------------------

namespace
{
// A circle by centre and radius. The foam reuses it for its cell centres with R = 0.
struct TSeed
{
    double X = 0.0;
    double Y = 0.0;
    double R = 0.0;
};

TSampleShape MilletSeed(const TSeed& seed, double angle, double elongation, TRgb colour)
{
    // Stretching one axis and shrinking the other by the same share nearly keeps the area: at 0.07
    // it is 0.9951 of the circle's.
    const double a = seed.R * (1.0 + elongation);
    const double b = seed.R * (1.0 - elongation);
    return Ellipse(seed.X, seed.Y, angle, a, b, 0.0,
                   [=](double u, double v)
                   {
                       const double shade = 0.6 + 0.4 * Dome((u / a) * (u / a) + (v / b) * (v / b));
                       // The highlight sits off centre in the seed's own axes, so it turns with
                       // the seed's angle.
                       const double hx = u + 0.35 * a;
                       const double hy = v + 0.35 * b;
                       // Equal amounts go to all three channels, which makes the spot whitish. It
                       // falls to 1/e of its height at about 0.22 of the radius.
                       const double gloss =
                           70.0 * std::exp(-(hx * hx + hy * hy) / (0.05 * seed.R * seed.R));
                       const TRgb base = Scale(colour, shade);
                       return TRgb{base.R + gloss, base.G + gloss, base.B + gloss};
                   });
}

// Closest scales the sum of the radii: below 1 it allows overlap, at 0.86 two seeds of radius 40
// may come as near as 68.8. An empty list accepts any candidate.
bool FitsAmong(const TSeed& candidate, const std::vector<TSeed>& seeds, double closest)
{
    for (const TSeed& s : seeds)
        if (std::hypot(candidate.X - s.X, candidate.Y - s.Y) < closest * (candidate.R + s.R))
            return false;
    return true;
}
} // namespace

TSampleScene MakeMillet()
{
    const int width = 1024;
    const int height = 768;
    TSampleRandom random(2002);
    TSampleImage image(width, height);
    const TValueNoise grain(random, width, height, 12.0);
    image.Fill(
        [&](double x, double y) {
            return Scale({48, 38, 32}, 1.0 + 0.12 * grain.At(x, y));
        });

    // Seeds touch their neighbours (centre distance 0.86 to 0.96 of the radii's sum) in clusters.
    std::vector<TSeed> seeds;
    for (int attempt = 0; attempt < 20000 && seeds.size() < 48; ++attempt)
    {
        TSeed seed{0, 0, random.Uniform(36, 44)};
        // The first seed has no neighbour to join, and the short circuit then skips the draw as
        // well. Later on, about 60 percent of the candidates are set beside an existing seed.
        if (!seeds.empty() && random.Uniform() < 0.6)
        {
            const int pick = random.Index(static_cast<int>(seeds.size()));
            // The reference points into the vector, so it must not be used after the push_back
            // below, which may move the elements.
            const TSeed& neighbour = seeds[static_cast<size_t>(pick)];
            const double direction = random.Uniform(0, 2 * Pi);
            // For two radii of 40 the distance is 68.8 to 76.8, so the circles overlap by 3.2 to
            // 11.2 pixels.
            const double distance = (seed.R + neighbour.R) * random.Uniform(0.86, 0.96);
            seed.X = neighbour.X + distance * std::cos(direction);
            seed.Y = neighbour.Y + distance * std::sin(direction);
        }
        else
        {
            seed.X = random.Uniform(0, width);
            seed.Y = random.Uniform(0, height);
        }
        // 1.08 covers the greatest elongation of 0.07, and the 5 pixels keep the seed clear of the
        // picture's edge.
        const double reach = seed.R * 1.08 + 5;
        if (seed.X < reach || seed.Y < reach || seed.X > width - reach || seed.Y > height - reach)
            continue;
        // A seed set beside one neighbour can still come too near to another. The limit must not
        // exceed the lower distance factor above, or the chosen neighbour itself would refuse the
        // candidate.
        if (!FitsAmong(seed, seeds, 0.86))
            continue;
        const double angle = random.Uniform(0, Pi);
        const double elongation = random.Uniform(0.0, 0.07);
        const TRgb colour = Scale({236, 196, 92}, random.Uniform(0.93, 1.05));
        seeds.push_back(seed);
        // The seed is already in the list, so its size gives labels from 1. Where seeds overlap,
        // the later one covers the earlier, whose true area shrinks.
        image.Paint(MilletSeed(seed, angle, elongation, colour), static_cast<int>(seeds.size()));
    }
    Finish(image, random, {0.95, -0.20, 0.20, 0.20, 0.04}, 5.0);
    return {"Hirse", "millet seeds, many touching in clusters", std::move(image)};
}

// ---- bacterial colonies ----------------------------------------------------------------------

TSampleScene MakeColonies()
{
    const int width = 1024;
    const int height = 774;
    const double centreX = 503;
    const double centreY = 373;
    TSampleRandom random(3003);
    TSampleImage image(width, height);
    const TValueNoise agarTexture(random, width, height, 40.0);
    const TValueNoise benchTexture(random, width, height, 9.0);
    image.Fill(
        [&](double x, double y)
        {
            const double r = std::hypot(x - centreX, y - centreY);
            // Is 1 up to radius 332 and falls to 0 at 362, so the agar darkens by 12 percent
            // towards the rim.
            const double towardsRim = std::clamp((362.0 - r) / 30.0, 0.0, 1.0);
            const TRgb agar = Scale({168, 122, 62}, (1.0 + 0.05 * agarTexture.At(x, y)) *
                                                        (0.88 + 0.12 * towardsRim));
            const TRgb rim{186, 186, 180};
            const TRgb bench = Scale({22, 22, 26}, 1.0 + 0.15 * benchTexture.At(x, y));
            // Fill takes one colour per pixel without supersampling, so the edges are softened
            // here: each blend runs over one pixel, centred on radius 362 for the inner and 371
            // for the outer edge of the rim. At r = 361.9 the share of the rim is 0.4.
            const TRgb inner = Mix(agar, rim, std::clamp(r - 361.5, 0.0, 1.0));
            return Mix(inner, bench, std::clamp(r - 370.5, 0.0, 1.0));
        });

    // Colonies lie well inside the analysed circle (radius 352) and never touch each other.
    std::vector<TSeed> colonies;
    for (int attempt = 0; attempt < 30000 && colonies.size() < 170; ++attempt)
    {
        const double u = random.Uniform();
        // Squaring u favours small radii in the range 3 to 14: the middle value u = 0.5 gives
        // 5.75.
        const double r = 3.0 + 11.0 * u * u; // mostly small ones
        const double direction = random.Uniform(0, 2 * Pi);
        // The square root spreads the centres evenly over the disc; a plain uniform distance would
        // crowd them in the middle. Subtracting r keeps the whole colony within radius 330.
        const double distance = std::sqrt(random.Uniform()) * (330.0 - r);
        const TSeed colony{centreX + distance * std::cos(direction),
                           centreY + distance * std::sin(direction), r};
        bool free = true;
        // Compares circles directly rather than through Collides, and demands a gap of at least 3
        // pixels between outlines.
        for (const TSeed& c : colonies)
            free = free && std::hypot(colony.X - c.X, colony.Y - c.Y) >= colony.R + c.R + 3.0;
        if (!free)
            continue;
        // Drawn only for accepted colonies, so a refused candidate uses up three random numbers
        // and an accepted one four.
        const TRgb colour = Scale({234, 224, 192}, random.Uniform(0.94, 1.04));
        colonies.push_back(colony);
        const auto dome = [=](double du, double dv)
        { return Scale(colour, 0.8 + 0.2 * Dome((du * du + dv * dv) / (r * r))); };
        image.Paint(Ellipse(colony.X, colony.Y, 0, r, r, 0.0, dome),
                    static_cast<int>(colonies.size()));
    }
    Finish(image, random, {1.0, 0.15, -0.10, 0.25, 0.03}, 3.0);
    return {"Bakterienkolonien", "bacterial colonies on agar in a dish", std::move(image)};
}

// ---- foam ------------------------------------------------------------------------------------

namespace
{
// Nearest cell centre of a point and its distance to the nearest wall between two cells.
struct TCellHit
{
    // Index into the cell centres; Hit replaces the -1 for each point of the picture.
    int Cell = -1;
    double WallDistance = 0.0;
};

class TFoamCells
{
public:
    // The nominal centres lie at (i - 0.5) * size. For width 1023 and size 62 that makes 16 + 3 =
    // 19 columns from -31 to 1085, so pixels at the edge have neighbours on both sides. The braces
    // fix the order of the draws, x before y.
    TFoamCells(TSampleRandom& random, int width, int height, double size)
        : size_(size), columns_(static_cast<int>(width / size) + 3),
          rows_(static_cast<int>(height / size) + 3)
    {
        // A jittered grid, reaching one cell beyond the picture, gives cells of even size.
        for (int j = 0; j < rows_; ++j)
            for (int i = 0; i < columns_; ++i)
                centres_.push_back({(i - 0.5 + random.Uniform(-0.35, 0.35)) * size,
                                    (j - 0.5 + random.Uniform(-0.35, 0.35)) * size, 0.0});
    }

    int Count() const { return static_cast<int>(centres_.size()); }
    // In pixels; a larger value rounds the corners more and widens the junctions.
    static constexpr double Softness = 2.5;

    TCellHit Hit(double x, double y) const
    {
        // Gives the grid column whose nominal centre lies in the middle of the point's square: x =
        // 100 gives 2, with its centre at 93.
        const int gi = static_cast<int>(std::floor(x / size_)) + 1;
        const int gj = static_cast<int>(std::floor(y / size_)) + 1;
        TCellHit hit;
        double nearest = 1e300;
        // Two columns and rows each way are enough: the centre of the point's own square is at
        // most 0.85 * 1.414 = 1.2 sizes away, while one three columns off is at least 2.15 away.
        ForNeighbours(gi, gj,
                      [&](int k)
                      {
                          const double d = Squared(x, y, k);
                          if (d < nearest)
                          {
                              nearest = d;
                              hit.Cell = k;
                          }
                      });
        // A soft minimum of the distances to the walls rounds the cells' corners and thickens
        // the walls where three cells meet, as the liquid gathers there in a real foam.
        const TSeed& own = centres_[static_cast<size_t>(hit.Cell)];
        double closeness = 0.0;
        ForNeighbours(gi, gj,
                      [&](int k)
                      {
                          if (k == hit.Cell)
                              return;
                          const TSeed& other = centres_[static_cast<size_t>(k)];
                          const double spacing = std::hypot(other.X - own.X, other.Y - own.Y);
                          // The difference of squares over twice the spacing is the distance to
                          // the line midway between the two centres. With centres at 0 and 60 and
                          // a point at 20 it is (1600 - 400) / 120 = 10, and the wall is indeed at
                          // 30.
                          if (spacing > 0.0)
                              closeness += std::exp(-(Squared(x, y, k) - nearest) /
                                                    (2.0 * spacing) / Softness);
                      });
        // One wall at distance 10 gives 10, two such walls give 10 - 2.5 * ln 2 = 8.27, so points
        // near a junction count as closer to the wall. If the sum is zero the logarithm has no
        // finite value, and the point counts as far from all walls.
        hit.WallDistance = closeness > 0.0 ? -Softness * std::log(closeness) : 1e300;
        return hit;
    }

private:
    double Squared(double x, double y, int k) const
    {
        const TSeed& c = centres_[static_cast<size_t>(k)];
        return (x - c.X) * (x - c.X) + (y - c.Y) * (y - c.Y);
    }

    // Visits up to 5 x 5 centres, cut at the grid's border. The index must follow the row by row
    // order in which the constructor stored them.
    template <typename TVisit> void ForNeighbours(int gi, int gj, TVisit visit) const
    {
        for (int j = std::max(0, gj - 2); j <= std::min(rows_ - 1, gj + 2); ++j)
            for (int i = std::max(0, gi - 2); i <= std::min(columns_ - 1, gi + 2); ++i)
                visit(j * columns_ + i);
    }

    double size_ = 1.0;
    int columns_ = 0;
    int rows_ = 0;
    std::vector<TSeed> centres_;
};
} // namespace

TSampleScene MakeFoam()
{
    const int width = 1023;
    const int height = 768;
    TSampleRandom random(4004);
    TSampleImage image(width, height);
    const TFoamCells cells(random, width, height, 62.0);
    const TValueNoise wallWidth(random, width, height, 30.0);
    const TValueNoise film(random, width, height, 7.0);
    std::vector<double> tint(static_cast<size_t>(cells.Count()));
    for (double& t : tint)
        t = random.Uniform(0.95, 1.05);

    // First pass: which cell every pixel shows; fragments at the picture's edge that are too
    // small to look like cells become part of the wall.
    std::vector<TCellHit> hits(static_cast<size_t>(width) * static_cast<size_t>(height));
    std::vector<int> area(static_cast<size_t>(cells.Count()), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            TCellHit hit = cells.Hit(x + 0.5, y + 0.5);
            // Takes off half the wall's thickness, 2.4 to 4.2 pixels depending on the place. From
            // here on, zero marks the visible edge of the cell and negative values lie in the
            // wall.
            hit.WallDistance -= 3.3 + 0.9 * wallWidth.At(x + 0.5, y + 0.5);
            hits[static_cast<size_t>(y) * width + x] = hit;
            // Uses the same condition as the label below, so the count is the area the cell would
            // have as a true object. It must be complete before the second pass can judge any
            // cell.
            if (hit.WallDistance >= 0.0)
                ++area[static_cast<size_t>(hit.Cell)];
        }

    const TRgb interior{206, 210, 220};
    const TRgb wall{58, 60, 68};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const TCellHit& hit = hits[static_cast<size_t>(y) * width + x];
            const bool whole = area[static_cast<size_t>(hit.Cell)] >= 150;
            // Blends over one pixel around the edge: a distance of 0.2 gives 0.7. At distance 0
            // the share is 0.5, so labelled pixels are at least half cell, as in Paint.
            const double inside = whole ? std::clamp(hit.WallDistance + 0.5, 0.0, 1.0) : 0.0;
            // The cell brightens up to 22 pixels from its edge and is even beyond; at 11 the depth
            // is 0.5 and the shade 0.94 before the tint.
            const double depth = std::min(1.0, std::max(0.0, hit.WallDistance) / 22.0);
            const double shade = (0.88 + 0.12 * depth) * tint[static_cast<size_t>(hit.Cell)];
            const TRgb cell = Scale(interior, shade);
            const TRgb border = Scale(wall, 1.0 + 0.1 * film.At(x + 0.5, y + 0.5));
            // Adds 1 because 0 means no object. Cells that are too small or lie outside the
            // picture leave gaps in the labels, which TrueObjects passes over.
            const int label = whole && hit.WallDistance >= 0.0 ? hit.Cell + 1 : 0;
            image.Set(x, y, Mix(border, cell, inside), label);
        }
    Finish(image, random, {0.9, 0.45, 0.22, 0.2, 0.05}, 6.0);
    return {"Schaum", "foam cells between dark walls, cells cut by the picture's edge included",
            std::move(image)};
}
