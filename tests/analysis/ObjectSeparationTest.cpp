#include "analysis/ObjectSeparation.h"

#include "analysis/NeckCut.h"
#include "analysis/VxImageData.h"
#include "analysis/Watershed.h"
#include "imaging/QListROIL.h"
#include "imaging/QROID.h"
#include "imaging/QROII.h"
#include "imaging/QROIU.h"
#include "tests/analysis/DiscRegions.h"
#include "tests/analysis/NoisyDentGrain.h"
#include "tests/imaging/CaseName.h"
#include "tests/imaging/MaskText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

using TPixelAt = std::pair<int, int>;
using TPixelSet = std::set<TPixelAt>;

std::unique_ptr<TQROIL> FilledRegion(int width, int height, int x0 = 0, int y0 = 0)
{
    auto region = std::make_unique<TQROIL>(width, height);
    region->Fill(1);
    region->X0 = x0;
    region->Y0 = y0;
    return region;
}

// The set pixels of a region in picture coordinates.
TPixelSet PicturePixels(const TQROIL& region)
{
    TPixelSet pixels;
    for (int x = 0; x < region.Width; ++x)
        for (int y = 0; y < region.Height; ++y)
            if (region.Mask[x][y] == 1)
                pixels.insert({region.X0 + x, region.Y0 + y});
    return pixels;
}

// How many pieces hold each picture pixel.
std::map<TPixelAt, int> Coverage(const TQListROIL& pieces)
{
    std::map<TPixelAt, int> count;
    for (const TQROIL* piece : pieces.Items)
        for (const TPixelAt& p : PicturePixels(*piece))
            ++count[p];
    return count;
}

// No pixel of one piece is among the eight neighbours of a pixel of another.
void ExpectNoPiecesTouch(const TQListROIL& pieces)
{
    std::map<TPixelAt, size_t> owner;
    for (size_t i = 0; i < pieces.Items.size(); ++i)
        for (const TPixelAt& p : PicturePixels(*pieces.Items[i]))
            owner[p] = i;
    for (const auto& [pixel, piece] : owner)
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
            {
                const auto other = owner.find({pixel.first + dx, pixel.second + dy});
                ASSERT_TRUE(other == owner.end() || other->second == piece)
                    << "pieces " << piece << " and " << other->second << " touch at ("
                    << pixel.first << ", " << pixel.second << ")";
            }
}

// count discs of radii in the range at random, their centres in the position range on both axes.
std::vector<TDisc> RandomDiscs(unsigned seed, int count, std::pair<int, int> positions,
                               std::pair<int, int> radii)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> position(positions.first, positions.second);
    std::uniform_int_distribution<int> radius(radii.first, radii.second);
    std::vector<TDisc> discs;
    for (int i = 0; i < count; ++i)
        discs.push_back({position(random), position(random), radius(random)});
    return discs;
}

// 120 small discs on 120 x 120 pixels, many touching and overlapping.
std::vector<TDisc> SmallTouchingDiscs()
{
    return RandomDiscs(5, 120, {8, 111}, {2, 8});
}

// Every piece lies inside the region and no pixel is in two pieces.
void ExpectDisjointInside(const TQListROIL& pieces, const TQROIL& region)
{
    const TPixelSet inside = PicturePixels(region);
    for (const auto& [pixel, count] : Coverage(pieces))
    {
        EXPECT_EQ(count, 1) << "pixel (" << pixel.first << ", " << pixel.second << ")";
        EXPECT_TRUE(inside.count(pixel)) << "(" << pixel.first << ", " << pixel.second << ")";
    }
}

size_t CoveredCount(const TQListROIL& pieces)
{
    return Coverage(pieces).size();
}

// The piece holding a picture pixel; -1 when none does.
int PieceAt(const TQListROIL& pieces, int x, int y)
{
    for (size_t i = 0; i < pieces.Items.size(); ++i)
    {
        const TQROIL& p = *pieces.Items[i];
        const int px = x - p.X0;
        const int py = y - p.Y0;
        if (px >= 0 && py >= 0 && px < p.Width && py < p.Height && p.Mask[px][py] == 1)
            return static_cast<int>(i);
    }
    return -1;
}

// ---- both routines as the analysis calls them -------------------------------------------------

using TSplit = std::function<std::unique_ptr<TQListROIL>(const TQROIL*, double)>;

struct TRoutine
{
    std::string Name;
    TSplit Split;
};

const TRoutine ExactRoutine{"Exact", [](const TQROIL* r, double f)
                            { return SplitTouchingObjectsExact(r, 0, 1, f); }};
const TRoutine FastRoutine{"Fast", [](const TQROIL* r, double f)
                           { return SplitTouchingObjects(r, 100, 0, 1, f); }};

// A mask thresholded from a picture and the discs drawn there.
struct TPictureMask
{
    TMaskRows Rows;
    std::vector<TDisc> Discs;
};

class SeparationRoutine : public testing::TestWithParam<TRoutine>
{
protected:
    // Each mask comes apart into a piece per disc, each holding its disc's centre.
    static void ExpectAPiecePerDisc(const std::vector<TPictureMask>& masks)
    {
        for (size_t i = 0; i < masks.size(); ++i)
        {
            SCOPED_TRACE("mask " + std::to_string(i));
            ExpectAPiecePerDisc(masks[i]);
        }
    }

    static void ExpectAPiecePerDisc(const TPictureMask& mask)
    {
        const auto region = MaskFromText(mask.Rows);
        const auto pieces = GetParam().Split(region.get(), 1.0);
        ASSERT_EQ(pieces->Count(), static_cast<int>(mask.Discs.size()));
        ExpectDisjointInside(*pieces, *region);
        ExpectNoPiecesTouch(*pieces);
        std::set<int> owners;
        for (const TDisc& disc : mask.Discs)
        {
            const int owner = PieceAt(*pieces, disc.X, disc.Y);
            EXPECT_GE(owner, 0) << disc.X << "," << disc.Y;
            owners.insert(owner);
        }
        EXPECT_EQ(owners.size(), mask.Discs.size());
    }
};

TEST_P(SeparationRoutine, TwoTouchingCirclesBecomeTwoPiecesWithALineBetween)
{
    // Radius 20, centres 30 apart; the box is under 100 pixels, so the fast form is not reduced.
    const auto region = DiscsRegion(72, 42, {{21, 21, 20}, {51, 21, 20}}, 500, 300);
    const auto pieces = GetParam().Split(region.get(), 1.0);

    ASSERT_EQ(pieces->Count(), 2);
    ExpectDisjointInside(*pieces, *region);
    EXPECT_NE(PieceAt(*pieces, 521, 321), PieceAt(*pieces, 551, 321));
    EXPECT_GE(PieceAt(*pieces, 521, 321), 0);
    EXPECT_GE(PieceAt(*pieces, 551, 321), 0);
    // The watershed line between the centres belongs to neither piece.
    EXPECT_EQ(PieceAt(*pieces, 536, 321), -1);
    EXPECT_LT(CoveredCount(*pieces), PicturePixels(*region).size());
    for (const TQROIL* piece : pieces->Items)
        EXPECT_EQ(piece->ClassName(), L"TQROIL");
}

TEST_P(SeparationRoutine, NearlyFullClippingLeavesThePairWhole)
{
    const auto region = DiscsRegion(72, 42, {{21, 21, 20}, {51, 21, 20}});
    const auto pieces = GetParam().Split(region.get(), 0.05);
    ASSERT_EQ(pieces->Count(), 1);
    ExpectDisjointInside(*pieces, *region);
}

TEST_P(SeparationRoutine, TopsJoinedAtTheClipValueByAWideNeckStayApart)
{
    // Radius 20, centres 30 apart: the neck's distance (14) lies in the band of the clip value,
    // so the clipped plateau runs from one top through the neck to the other.
    const auto region = DiscsRegion(72, 42, {{21, 21, 20}, {51, 21, 20}});
    for (const double fraction : {0.90, 0.91})
    {
        const auto pieces = GetParam().Split(region.get(), fraction);
        ASSERT_EQ(pieces->Count(), 2) << fraction;
        ExpectNoPiecesTouch(*pieces);
        EXPECT_NE(PieceAt(*pieces, 21, 21), PieceAt(*pieces, 51, 21));
        EXPECT_GE(PieceAt(*pieces, 21, 21), 0);
        EXPECT_GE(PieceAt(*pieces, 51, 21), 0);
    }
    // Clipped well below the neck, the pair stays whole.
    EXPECT_EQ(GetParam().Split(region.get(), 0.80)->Count(), 1);
    const auto disc = DiscsRegion(61, 61, {{30, 30, 30}});
    EXPECT_EQ(GetParam().Split(disc.get(), 0.90)->Count(), 1);
}

TEST_P(SeparationRoutine, SingleShapesStayOnePiece)
{
    const auto disc = DiscsRegion(61, 61, {{30, 30, 30}}, 7, 9);
    const auto discPieces = GetParam().Split(disc.get(), 1.0);
    ASSERT_EQ(discPieces->Count(), 1);
    ExpectDisjointInside(*discPieces, *disc);

    const auto square = FilledRegion(40, 40, 3, 4);
    const auto squarePieces = GetParam().Split(square.get(), 1.0);
    ASSERT_EQ(squarePieces->Count(), 1);
    ExpectDisjointInside(*squarePieces, *square);
}

TEST_P(SeparationRoutine, SeparatePartsAreSplitOnTheirOwn)
{
    // A square and a pair of touching circles in one region.
    auto region = DiscsRegion(160, 42, {{21, 21, 20}, {51, 21, 20}}, 20, 30);
    for (int x = 110; x < 150; ++x)
        for (int y = 1; y < 41; ++y)
            region->Mask[x][y] = 1;
    const auto pieces = GetParam().Split(region.get(), 1.0);

    ASSERT_EQ(pieces->Count(), 3);
    ExpectDisjointInside(*pieces, *region);
    // Components come in column order, the pair's pieces first.
    EXPECT_EQ(PieceAt(*pieces, 20 + 130, 30 + 20), 2);
}

TEST_P(SeparationRoutine, ThinRegionsDoNotBreakTheSeparation)
{
    for (const auto& [width, height] :
         std::vector<TPixelAt>{{300, 5}, {5, 300}, {300, 1}, {301, 2}})
    {
        const auto region = FilledRegion(width, height, 11, 13);
        const auto pieces = GetParam().Split(region.get(), 1.0);
        ASSERT_GE(pieces->Count(), 1) << width << " x " << height;
        ExpectDisjointInside(*pieces, *region);
    }
}

// Three touching discs as the analysis thresholded them from a noisy picture. The distances
// ripple at the neck between the lower two: the plain flooding opens a fourth basin there, a
// sliver between the two pieces.
const TMaskRows ThreeDiscsWithARippleAtANeck{
    ".......######............................", ".....##########..........................",
    "...##############........................", "..################.......................",
    "..#################......................", ".##################......................",
    "####################.....................", "####################.....................",
    "####################.....................", "####################..........#####......",
    "####################........#########....", "####################.......###########...",
    "####################......#############..", "####################.....###############.",
    "###################......###############.", ".##################......################",
    "..##################....#################", "...######################################",
    "....#####################################", ".....####################################",
    "........################################.", ".........###############################.",
    ".........##############################..", ".........#############################...",
    ".........############################....", "........###########################......",
    "........#####################............", "........#####################............",
    "........#####################............", "........#####################............",
    ".........###################.............", ".........###################.............",
    "..........#################..............", "...........################..............",
    "............##############...............", ".............############................",
    "..............#########..................",
};

TEST_P(SeparationRoutine, ARippleAtANeckLeavesNoSliver)
{
    const auto region = MaskFromText(ThreeDiscsWithARippleAtANeck);
    const auto distances = EuclideanDistanceTransform(region.get(), 0, 1);
    distances->Negate(true);
    int lowest = 0;
    int basins = 0;
    ASSERT_TRUE(FloodFromMarkersInt(distances.get())->GetMinMax(lowest, basins, false));
    ASSERT_EQ(basins, 4) << "the fixture no longer holds the ripple";

    const auto pieces = GetParam().Split(region.get(), 1.0);
    ASSERT_EQ(pieces->Count(), 3);
    ExpectDisjointInside(*pieces, *region);
    for (const TQROIL* piece : pieces->Items)
        EXPECT_GT(piece->CountPixels(false), 150);
    ExpectNoPiecesTouch(*pieces);
}

// A disc of radius 3.4 on the shoulder of one of radius 5 (overlapping by half a pixel), as the
// analysis thresholded them from a blurred, noisy picture. The small disc's top (3.6) and the
// neck below it (3.2) lie in one whole distance step.
const TMaskRows SmallDiscOnTheShoulderOfALargerOne{
    "..............", ".......####...", "......######..", ".....########.", ".....########.",
    ".....#######..", "....########..", "...########...", "..#########...", ".##########...",
    ".##########...", ".##########...", ".##########...", "..#########...", "..#########...",
    "...#######....", "....###.......", "..............",
};

TEST_P(SeparationRoutine, ASmallTopInTheStepOfItsNeckGetsItsOwnPiece)
{
    const auto region = MaskFromText(SmallDiscOnTheShoulderOfALargerOne);
    const auto pieces = GetParam().Split(region.get(), 1.0);
    ASSERT_EQ(pieces->Count(), 2);
    ExpectDisjointInside(*pieces, *region);
    ExpectNoPiecesTouch(*pieces);
    EXPECT_NE(PieceAt(*pieces, 8, 3), PieceAt(*pieces, 5, 11));
    EXPECT_GE(PieceAt(*pieces, 8, 3), 0);
    EXPECT_GE(PieceAt(*pieces, 5, 11), 0);
}

TEST_P(SeparationRoutine, ASmallDiscWithoutADistancePeakOfItsOwnIsCutAtTheNeck)
{
    // Radius 4 beside radius 10, centres 12 apart: from the neck on the small disc's distances
    // only fall, so no flood opens it a piece; its outline still pinches at the neck.
    const auto region = DiscsRegion(32, 25, {{12, 12, 10}, {24, 12, 4}}, 3, 5);
    const auto pieces = GetParam().Split(region.get(), 1.0);
    ASSERT_EQ(pieces->Count(), 2);
    ExpectDisjointInside(*pieces, *region);
    ExpectNoPiecesTouch(*pieces);
    EXPECT_NE(PieceAt(*pieces, 15, 17), PieceAt(*pieces, 27, 17));
    EXPECT_GE(PieceAt(*pieces, 15, 17), 0);
    EXPECT_GE(PieceAt(*pieces, 27, 17), 0);
}

TEST_P(SeparationRoutine, TinyDiscsOnTheShouldersOfNoisyPicturesComeOutAPieceEach)
{
    // Thresholded from a picture with noise and blur: discs of radius 3 touching ones of radius 6.
    // The threshold rounds the small disc until it is hardly wider than the neck, and it has no
    // distance peak of its own.
    const std::vector<TPictureMask> shoulders = {
        {{
             ".....####..........",
             "...#######.........",
             "..#########........",
             ".###########.......",
             "#############......",
             "##############.....",
             "#################..",
             ".#################.",
             ".##################",
             ".##################",
             "..################.",
             "..#########..####..",
             "....######.........",
         },
         {{15, 9, 0}, {8, 6, 0}}},
        {{
             "...####......",
             "..######.....",
             "..######.....",
             "...#####.....",
             "...######....",
             "..#######....",
             "..########...",
             ".##########..",
             "############.",
             "############.",
             "#############",
             "#############",
             "#############",
             "############.",
             ".###########.",
             "..#########..",
             "...#######...",
             "....####.....",
         },
         {{5, 2, 0}, {6, 10, 0}}},
    };
    ExpectAPiecePerDisc(shoulders);
}

TEST_P(SeparationRoutine, TwoSmallDiscsPinchedOnOneSideComeOutAPieceEach)
{
    // Thresholded from pictures with noise and blur: discs of radius 3-6 touching, where the
    // threshold filled the notch on one side of the neck.
    const std::vector<TPictureMask> pairs = {
        {{
             ".........######...",
             "........########..",
             ".......##########.",
             "......############",
             ".....#############",
             "....##############",
             "...###############",
             "..################",
             ".################.",
             "#################.",
             "################..",
             "########.#####....",
             ".#####............",
             "..##..............",
         },
         {{3, 9, 0}, {11, 5, 0}}},
        {{
             ".#####..",
             "#######.",
             "########",
             "########",
             "########",
             "########",
             "#######.",
             "######..",
             "#######.",
             "#######.",
             "#######.",
             "#######.",
             "#######.",
             ".#####..",
             "..####..",
         },
         {{3, 3, 0}, {3, 11, 0}}},
    };
    ExpectAPiecePerDisc(pairs);
}

TEST_P(SeparationRoutine, TwoSmallDiscsTouchingOnADiagonalComeOutAPieceEach)
{
    // Thresholded from pictures with noise and blur: on a diagonal the notch between the discs
    // is a row of missing pixels, 0.71 of a pixel deep across the side, which misses three or
    // four lattice points of the hull.
    const std::vector<TPictureMask> pairs = {
        {{
             "........####...",
             ".......######..",
             "......########.",
             ".....##########",
             ".....##########",
             "....###########",
             "...###########.",
             ".#############.",
             "#############..",
             "###########....",
             "#########......",
             "########.......",
             ".######........",
             "..####.........",
         },
         {{9, 4, 0}, {3, 10, 0}}},
        {{
             "......####..",
             ".....######.",
             "....########",
             "....########",
             "....########",
             "...#########",
             "..#########.",
             ".##########.",
             ".#########..",
             "########....",
             "#######.....",
             "#######.....",
             ".#####......",
         },
         {{7, 4, 0}, {3, 9, 0}}},
    };
    ExpectAPiecePerDisc(pairs);
}

TEST_P(SeparationRoutine, AGrainTwoLatticePointsShortOfConvexStaysWhole)
{
    // Thresholded from a noisy picture of grains: a stray pixel or two off a convex outline
    // leave a dent a step deep along the lattice on either side.
    const std::vector<TPictureMask> grains = {
        {{
             "....###............",
             "#########..........",
             "#############......",
             "###############....",
             "#################..",
             ".#################.",
             "...################",
             ".....##############",
             ".......############",
             "...........#######.",
             "..............#.#..",
         },
         {{9, 5, 0}}},
    };
    ExpectAPiecePerDisc(grains);
}

TEST_P(SeparationRoutine, APairWhoseNotchHasAFlatBottomIsCutAtItsMiddle)
{
    // Thresholded from a picture with noise and blur: discs of radius 3.5 and 4.5 touching
    // diagonally. The notch on the left runs down a column for two pixels; only the chord from
    // the lower of them is short enough for the dents' depths.
    ExpectAPiecePerDisc({{
                             ".####.........",
                             "######........",
                             "#######.......",
                             "########......",
                             "###########...",
                             "############..",
                             ".############.",
                             "...##########.",
                             "....##########",
                             ".....#########",
                             ".....########.",
                             "......######..",
                             ".......####...",
                         },
                         {{3, 3, 0}, {8, 8, 0}}});
}

TEST_P(SeparationRoutine, SlantedGrainsStayWhole)
{
    // The ridge of a slanted ellipse passes between pixel centres and back, and its exact
    // distances ripple by up to 0.6 along it; a few degrees off a row, the dips lie far apart.
    struct TGrain
    {
        double SemiMajor;
        double SemiMinor;
        double Degrees;
    };
    for (const TGrain& grain :
         {TGrain{6, 3.5, 15}, TGrain{8, 2.5, 30}, TGrain{10, 3.5, 60}, TGrain{10, 4.5, 150},
          TGrain{13, 4.5, 30}, TGrain{16, 3.5, 120}, TGrain{16, 5.5, 60}, TGrain{8, 2.5, 15},
          TGrain{8, 3.5, 85}, TGrain{13, 4.5, 15}, TGrain{16, 5.5, 160}})
    {
        SCOPED_TRACE(testing::Message() << grain.SemiMajor << " x " << grain.SemiMinor << " at "
                                        << grain.Degrees << " degrees");
        const auto region = EllipseRegion(37, grain.SemiMajor, grain.SemiMinor, grain.Degrees);
        const auto pieces = GetParam().Split(region.get(), 1.0);
        ASSERT_EQ(pieces->Count(), 1);
        EXPECT_EQ(CoveredCount(*pieces), PicturePixels(*region).size());
    }
}

TEST_P(SeparationRoutine, TouchingDiscsOfEverySizeComeApart)
{
    // Two discs that overlap by a share of their radius leave a notch at each side of their
    // neck and stand out beyond the ellipse of the pair's moments at both ends.
    for (const int radius : {5, 8, 14, 25})
        for (const double overlap : {0.15, 0.3, 0.45})
        {
            SCOPED_TRACE(testing::Message() << "radius " << radius << ", overlap " << overlap);
            const int apart = static_cast<int>(std::lround((2.0 - overlap) * radius));
            const auto region = DiscsRegion(
                apart + 2 * radius + 3, 2 * radius + 3,
                {{radius + 1, radius + 1, radius}, {radius + 1 + apart, radius + 1, radius}});
            const auto pieces = GetParam().Split(region.get(), 1.0);
            ASSERT_EQ(pieces->Count(), 2);
            EXPECT_NE(PieceAt(*pieces, radius + 1, radius + 1),
                      PieceAt(*pieces, radius + 1 + apart, radius + 1));
        }
}

// Takes off the grain's outermost pixel on each side of its major axis, across from the point
// at that share of the semi-major axis from the centre: a pixel of noise on either side.
void BiteBothSides(TQROIL& grain, double semiMajor, double degrees, double at)
{
    const double angle = degrees * std::numbers::pi / 180.0;
    const double x = grain.Width / 2.0 + at * semiMajor * std::cos(angle);
    const double y = grain.Height / 2.0 + at * semiMajor * std::sin(angle);
    for (const double side : {-1.0, 1.0})
    {
        const auto pixelAt = [&](double out)
        {
            return std::pair<int, int>{
                static_cast<int>(std::floor(x - side * out * std::sin(angle))),
                static_cast<int>(std::floor(y + side * out * std::cos(angle)))};
        };
        double out = 0.0;
        for (auto next = pixelAt(out + 0.25); grain.Mask[next.first][next.second] == 1;
             next = pixelAt(out + 0.25))
            out += 0.25;
        const auto [bx, by] = pixelAt(out);
        grain.Mask[bx][by] = 0;
    }
}

TEST_P(SeparationRoutine, SmallGrainsWithDentsOfNoiseStayWhole)
{
    // A pixel of noise bites into each side of a thin grain at the same place: the outline
    // pinches there and the ridge dips as at the neck of two touching discs, but the pieces a
    // cut leaves make the grain's ellipse again.
    struct TDentedGrain
    {
        double SemiMajor;
        double SemiMinor;
        double Degrees;
        double At;
    };
    for (const TDentedGrain& grain :
         {TDentedGrain{8, 2.5, 30, 0.0}, TDentedGrain{10, 3.0, 60, 0.3},
          TDentedGrain{12, 3.5, 15, -0.4}, TDentedGrain{7, 2.6, 100, 0.2},
          TDentedGrain{11, 2.8, 0, 0.0}, TDentedGrain{9, 3.0, 135, -0.2}})
    {
        SCOPED_TRACE(testing::Message() << grain.SemiMajor << " x " << grain.SemiMinor << " at "
                                        << grain.Degrees << " degrees");
        auto region = EllipseRegion(37, grain.SemiMajor, grain.SemiMinor, grain.Degrees);
        BiteBothSides(*region, grain.SemiMajor, grain.Degrees, grain.At);
        const auto pieces = GetParam().Split(region.get(), 1.0);
        ASSERT_EQ(pieces->Count(), 1);
        EXPECT_EQ(CoveredCount(*pieces), PicturePixels(*region).size());
    }
}

TEST_P(SeparationRoutine, LargeGrainsWithRippledSidesStayWhole)
{
    // The ridge along a long grain is nearly flat, and every ripple of its sides puts a bump on
    // it; at this size a bump stands out by a few tenths, as deep as the neck between two small
    // touching discs, but by a few percent of the grain's width only.
    struct TGrain
    {
        double SemiMajor;
        double SemiMinor;
        double Degrees;
    };
    for (const TGrain& grain : {TGrain{40, 14, 0}, TGrain{40, 14, 35}, TGrain{36, 18, 70},
                                TGrain{30, 12, 120}, TGrain{45, 16, 160}})
    {
        SCOPED_TRACE(testing::Message() << grain.SemiMajor << " x " << grain.SemiMinor << " at "
                                        << grain.Degrees << " degrees");
        const auto region =
            EllipseRegion(100, grain.SemiMajor, grain.SemiMinor, grain.Degrees, 0.8);
        const auto pieces = GetParam().Split(region.get(), 1.0);
        ASSERT_EQ(pieces->Count(), 1);
        EXPECT_EQ(CoveredCount(*pieces), PicturePixels(*region).size());
    }
}

TEST_P(SeparationRoutine, RingsStayWhole)
{
    // A ring has no neck, however its wall's width ripples along it: its distances rise along
    // the wall, and each ripple of the wall would open a piece of its own.
    struct TRing
    {
        const char* Name;
        double Inner;
        double Outer;
        // How far the wall's edges wander, in and out, along the ring.
        double Wobble;
    };
    for (const TRing& ring :
         {TRing{"dish rim", 52, 61, 1.2}, TRing{"ring-shaped colony", 6, 12, 0.8},
          TRing{"bubble wall", 17, 21, 0.7}})
        for (const double fraction : {1.0, 0.97})
        {
            SCOPED_TRACE(testing::Message() << ring.Name << ", percentile " << fraction);
            const int size = static_cast<int>(2 * (ring.Outer + ring.Wobble)) + 5;
            auto region = std::make_unique<TQROIL>(size, size);
            const double centre = size / 2.0;
            for (int x = 0; x < size; ++x)
                for (int y = 0; y < size; ++y)
                {
                    const double angle = std::atan2(y - centre, x - centre);
                    const double radius = std::hypot(x - centre, y - centre);
                    const double wobble =
                        ring.Wobble * (std::sin(7 * angle) + std::cos(11 * angle + 1)) / 2;
                    if (radius >= ring.Inner - wobble && radius <= ring.Outer + wobble)
                        region->Mask[x][y] = 1;
                }
            const auto pieces = GetParam().Split(region.get(), fraction);
            ASSERT_EQ(pieces->Count(), 1);
            EXPECT_EQ(CoveredCount(*pieces), PicturePixels(*region).size());
        }
}

TEST_P(SeparationRoutine, SmallElongatedGrainsStayWhole)
{
    // Thresholded from pictures of rice-like grains with noise and blur. The steps of a slanted
    // side lie up to nearly a pixel below the hull, on both sides of the grain at once, and the
    // steps of the first two together are as deep as their chord asks.
    const std::vector<TPictureMask> grains = {
        {{
             "...#...",
             "..###..",
             ".#####.",
             ".#####.",
             ".#####.",
             ".#####.",
             "######.",
             "######.",
             "######.",
             "######.",
             ".######",
             ".######",
             ".#####.",
             ".#####.",
             ".#####.",
             ".#####.",
             "..####.",
             "...##..",
         },
         {{3, 8, 0}}},
        {{
             "..##...",
             ".####..",
             "######.",
             "######.",
             "######.",
             "######.",
             "#######",
             ".######",
             ".######",
             ".######",
             "..####.",
             "...##..",
         },
         {{3, 5, 0}}},
        {{
             ".........###..",
             "........#####.",
             ".......#######",
             "......########",
             ".....########.",
             "....#########.",
             "...##########.",
             "...#########..",
             "..#########...",
             ".##########...",
             ".#########....",
             ".########.....",
             "########......",
             ".#######......",
             ".#####........",
             "..###.........",
         },
         {{6, 8, 0}}},
        {{
             "..#######.......",
             ".############...",
             "###############.",
             ".###############",
             "..##############",
             "...############.",
             ".......#######..",
         },
         {{8, 3, 0}}},
        {{
             ".##....",
             "####...",
             "#####..",
             "#####..",
             "######.",
             "######.",
             "######.",
             "#######",
             "#######",
             ".######",
             ".######",
             ".######",
             "..#####",
             "..#####",
             "...###.",
         },
         {{3, 7, 0}}},
        {{
             "....###.",
             "...#####",
             "..######",
             "..######",
             ".#######",
             ".######.",
             ".######.",
             "#######.",
             ".#####..",
             ".####...",
             "..##....",
         },
         {{4, 5, 0}}},
        {{
             ".............###.",
             "..........#######",
             "........#########",
             "......###########",
             ".....###########.",
             "...############..",
             "..############...",
             ".############....",
             "############.....",
             "##########.......",
             "#########........",
             ".####............",
         },
         {{8, 6, 0}}},
    };
    ExpectAPiecePerDisc(grains);
}

TEST_P(SeparationRoutine, ConvexGrainsWithAColumnAPixelShortStayWhole)
{
    // Thresholded from pictures of small grains with noise and blur: where the outline steps on
    // both sides in one column, that column is a pixel shorter than its neighbours and the
    // distances dip there as at a neck, though no lattice point of the hull is missing.
    const std::vector<TPictureMask> grains = {
        {{
             ".............####",
             "...........######",
             ".........########",
             "........########.",
             "......#########..",
             ".....##########..",
             "....##########...",
             "...##########....",
             "..#########......",
             ".#########.......",
             ".########........",
             "########.........",
             ".####............",
         },
         {{8, 6, 0}}},
        {{
             ".........#.",
             "........###",
             ".......####",
             "......#####",
             ".....######",
             "....#######",
             "....######.",
             "...######..",
             "..######...",
             "..######...",
             "..#####....",
             ".#####.....",
             ".#####.....",
             "####.......",
             ".##........",
         },
         {{5, 7, 0}}},
        {{
             ".........##",
             ".......####",
             "......#####",
             ".....######",
             ".....######",
             "....######.",
             "...######..",
             "..#######..",
             "..######...",
             ".######....",
             ".######....",
             "######.....",
             "#####......",
             "###........",
         },
         {{5, 7, 0}}},
        {{
             "..##...",
             ".####..",
             ".####..",
             ".####..",
             ".#####.",
             "######.",
             "######.",
             "######.",
             ".#####.",
             ".#####.",
             ".######",
             ".######",
             ".#####.",
             ".#####.",
             "..####.",
             "..####.",
             "..####.",
             "...##..",
         },
         {{3, 9, 0}}},
    };
    ExpectAPiecePerDisc(grains);
}

TEST_P(SeparationRoutine, TouchingGrainsWithAColumnAPixelShortComeOutAPieceEach)
{
    // As above, with a second grain touching: the grain's own pieces and the line between them
    // are convex, the grain and its neighbour are not.
    const std::vector<TPictureMask> pairs = {
        {{
             "...........##..",
             "..........####.",
             "..........#####",
             "..........#####",
             ".........######",
             ".........######",
             ".........######",
             ".........######",
             ".........######",
             "........#######",
             "###############",
             "###############",
             "###############",
             "###############",
             ".##############",
             "..############.",
             "....##########.",
             "........#####..",
         },
         {{12, 8, 0}, {6, 13, 0}}},
        {{
             ".......#........", "......###.......", "......####......", "......#####.....",
             "......#####.....", "......######....", "......######....", "......######....",
             ".......######...", ".......######...", ".......#######..", "........######..",
             "........######..", ".......#######..", ".#############..", "###############.",
             "################", "################", "..##############", ".....##########.",
         },
         {{10, 9, 0}, {7, 16, 0}}},
        {{
             ".......##.....",
             "......####....",
             ".....#####....",
             "....######....",
             "...#######....",
             "...######.....",
             "..######......",
             "..######......",
             ".########.....",
             "#############.",
             "##############",
             ".#############",
             "....##########",
             ".......######.",
         },
         {{7, 10, 0}, {5, 5, 0}}},
        {{
             ".........###.......", "........#####......", "......#######......",
             ".....#######.......", "....########.......", "...########........",
             "..#########........", "..########.........", ".#########.........",
             "##########.........", "###########........", "############.......",
             "#####..######......", ".#......######.....", ".........######....",
             ".........#######...", ".........#######...", "..........#######..",
             "...........#######.", "...........#######.", "............######.",
             ".............######", "..............#####", "................##.",
         },
         {{6, 6, 0}, {13, 16, 0}}},
    };
    ExpectAPiecePerDisc(pairs);
}

TEST_P(SeparationRoutine, AGrainCutBesideTheLineToItsNeighbourComesOutWhole)
{
    // Thresholded from a picture of small grains: a slanted grain touching the side of an upright
    // one, which is cut across at a column a pixel short next to the line between the two.
    const std::vector<TPictureMask> pairs = {
        {{
             "####......", "#####.....", "######....", "#######...", ".#######..", "..#######.",
             "..#######.", "..########", ".#########", ".########.", ".#######..", ".######...",
             ".######...", ".######...", ".######...", ".######...", ".######...", "..#####...",
             "..#####...", "..#####...", "...###....",
         },
         {{4, 4, 0}, {3, 13, 0}}},
    };
    ExpectAPiecePerDisc(pairs);
}

TEST_P(SeparationRoutine, ThreeDiscsSharingANotchComeOutAPieceEach)
{
    // Thresholded from pictures with noise and blur: three discs of radius 5-7 meet at one notch of
    // the outline. The first cut parts one disc there; the other two are pinched at that notch
    // too, by a neck hardly narrower than the smaller of them once the threshold has rounded it.
    const std::vector<TPictureMask> triples = {
        {{
             "..........####........", ".........#######......", "........#########.....",
             ".......##########.....", ".......##########.....", "......###########.....",
             "....#############.....", "..###############.....", ".#################....",
             ".##################...", ".###################..", "#####################.",
             "######################", ".#####################", ".#####################",
             "..######.#############", "....###...############", "...........###########",
             "............#########.", ".............#######..", "..............###.....",
         },
         {{5, 11, 0}, {16, 14, 0}, {12, 5, 0}}},
        {{
             ".........######........", "........########.......", ".......##########......",
             ".......###########.....", "......############.....", "......############.....",
             "......############.....", ".....#############.....", "....#############......",
             "..###############......", ".#################.....", "####################...",
             "#####################..", "######################.", "######################.",
             "#######################", ".######################", "..#####################",
             "...#####..#############", "..........############.", "..........############.",
             "...........##########..", "............########...", "..............####.....",
         },
         {{12, 5, 0}, {5, 13, 0}, {16, 17, 0}}},
    };
    ExpectAPiecePerDisc(triples);
}

TEST_P(SeparationRoutine, TwoTouchingDiscsOfANoisyPictureComeOutAPieceEach)
{
    // Thresholded from a picture with noise: a ripple of the upper disc's outline faces the deep
    // notch where the discs meet, and the two dents together are deep enough for the chord
    // between them, which runs across the upper disc. A ripple makes no neck.
    const auto region = MaskFromText({
        "..................###..........", ".............#..######.........",
        ".............############......", "...........###############.....",
        "...........################....", "..........##################...",
        "..........###################..", ".........#####################.",
        ".........#####################.", "........######################.",
        "........######################.", "........######################.",
        ".........######################", ".........######################",
        ".........######################", ".........#####################.",
        ".........####################..", "..........##################...",
        "...........################....", "............###############....",
        ".............#############.....", "..............###########......",
        "..........####...###...........", ".........########..............",
        "......###########..............", ".....##############............",
        ".....##############............", "...#################...........",
        "...#################...........", "..###################..........",
        "..###################..........", "..###################..........",
        "..###################..........", "..##################...........",
        "######################.........", "...##################..........",
        "...##################..........", "....################...........",
        ".....###############...........", "......##############...........",
        ".......###########.............", ".......#########...............",
        "..........##.#.................",
    });
    const auto pieces = GetParam().Split(region.get(), 1.0);
    ASSERT_EQ(pieces->Count(), 2);
    ExpectDisjointInside(*pieces, *region);
    ExpectNoPiecesTouch(*pieces);
    EXPECT_NE(PieceAt(*pieces, 19, 11), PieceAt(*pieces, 11, 32));
    EXPECT_GE(PieceAt(*pieces, 19, 11), 0);
    EXPECT_GE(PieceAt(*pieces, 11, 32), 0);
}

// A grid of touching discs of one radius with the given spacing of their centres, a margin of
// two pixels around it; chains are grids of one row.
struct TDiscGrid
{
    std::string Name;
    int Columns = 1;
    int Rows = 1;
    int Radius = 0;
    int Spacing = 0;
};

std::vector<TDisc> GridDiscs(const TDiscGrid& grid)
{
    std::vector<TDisc> discs;
    for (int c = 0; c < grid.Columns; ++c)
        for (int r = 0; r < grid.Rows; ++r)
            discs.push_back({grid.Radius + 2 + c * grid.Spacing, grid.Radius + 2 + r * grid.Spacing,
                             grid.Radius});
    return discs;
}

// Every disc of the grid comes out as a piece of its own, holding its centre and a fair share of
// the disc, and no two pieces touch.
void ExpectOnePiecePerDisc(const TDiscGrid& grid, const TSplit& split)
{
    const std::vector<TDisc> discs = GridDiscs(grid);
    const int side = 2 * grid.Radius + 5;
    const auto region = DiscsRegion((grid.Columns - 1) * grid.Spacing + side,
                                    (grid.Rows - 1) * grid.Spacing + side, discs, 40, 30);
    ASSERT_EQ(std::unique_ptr<TQListROIL>(region->SplitComponents(1))->Count(), 1);
    const auto pieces = split(region.get(), 1.0);

    ASSERT_EQ(pieces->Count(), static_cast<int>(discs.size()));
    ExpectDisjointInside(*pieces, *region);
    ExpectNoPiecesTouch(*pieces);
    std::set<int> found;
    for (const TDisc& d : discs)
        found.insert(PieceAt(*pieces, 40 + d.X, 30 + d.Y));
    EXPECT_EQ(found.size(), discs.size()) << "each centre in a piece of its own";
    EXPECT_EQ(found.count(-1), 0u) << "a centre on a line";
    // Inside a grid a disc owns at most its cell, less the lines and the gaps between discs.
    const double share = std::min(M_PI * grid.Radius * grid.Radius,
                                  static_cast<double>(grid.Spacing * grid.Spacing));
    for (const TQROIL* piece : pieces->Items)
        EXPECT_GT(piece->CountPixels(false), 0.4 * share);
}

class SmallDiscGrid : public testing::TestWithParam<TDiscGrid>
{
};

// Discs of radius 4 with centres 7 apart: the distances of a disc's centre lie only a level or
// two below the neck, and each must still flood a piece of its own.
TEST_P(SmallDiscGrid, ExactSeparationGivesOnePiecePerDisc)
{
    ExpectOnePiecePerDisc(GetParam(), ExactRoutine.Split);
}

INSTANTIATE_TEST_SUITE_P(SplitTouchingObjectsExact, SmallDiscGrid,
                         testing::Values(TDiscGrid{"ChainOfThree", 3, 1, 4, 7},
                                         TDiscGrid{"ChainOfFive", 5, 1, 4, 7},
                                         TDiscGrid{"ThreeByThree", 3, 3, 4, 7},
                                         TDiscGrid{"TwentyByFifteen", 20, 15, 4, 7}),
                         TCaseName());

class DiscChain : public testing::TestWithParam<std::tuple<TRoutine, int>>
{
};

TEST_P(DiscChain, EveryDiscIsAPiece)
{
    const auto& [routine, length] = GetParam();
    ExpectOnePiecePerDisc({"", length, 1, 10, 18}, routine.Split);
}

INSTANTIATE_TEST_SUITE_P(ObjectSeparation, DiscChain,
                         testing::Combine(testing::Values(ExactRoutine, FastRoutine),
                                          testing::Values(2, 3, 4, 5)),
                         [](const testing::TestParamInfo<std::tuple<TRoutine, int>>& chain)
                         {
                             return std::get<0>(chain.param).Name + "Radius10Of" +
                                    std::to_string(std::get<1>(chain.param));
                         });

TEST_P(SeparationRoutine, EmptyOrMissingRegionGivesNoPiece)
{
    EXPECT_EQ(GetParam().Split(nullptr, 1.0)->Count(), 0);
    TQROIL empty(10, 10);
    EXPECT_EQ(GetParam().Split(&empty, 1.0)->Count(), 0);
    // Taken as one component already, as the analysis passes its objects.
    EXPECT_EQ(SplitComponentExact(&empty, 0, 1, 1.0)->Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(ObjectSeparation, SeparationRoutine,
                         testing::Values(ExactRoutine, FastRoutine), TCaseName());

// ---- the exact routine -------------------------------------------------------------------------

// The exact routine floods with both repairs.
const TFloodRepairs SeparationRepairs = SeparationFlooding(true, nullptr);

// An object of the labelling is one component already: splitting it without cutting it into
// components first gives the same pieces, in the same order, at the same places.
TEST(SplitComponentExact, GivesThePiecesOfTheComponentSplit)
{
    std::mt19937 random(606);
    std::uniform_int_distribution<int> offset(-6, 6);
    std::uniform_int_distribution<int> radius(6, 14);
    int split = 0;
    for (int round = 0; round < 30; ++round)
    {
        const int r = radius(random);
        const auto region = DiscsRegion(
            70, 50,
            {{20, 25, r}, {20 + r + radius(random) - 3, 25 + offset(random), radius(random)}},
            100 + round, 7);
        if (std::unique_ptr<TQListROIL>(region->SplitComponents(1))->Count() != 1)
            continue;
        const auto expected = SplitTouchingObjectsExact(region.get(), 0, 1, 1.0);
        const auto pieces = SplitComponentExact(region.get(), 0, 1, 1.0);
        ASSERT_EQ(pieces->Count(), expected->Count()) << round;
        split += pieces->Count() > 1 ? 1 : 0;
        for (int i = 0; i < pieces->Count(); ++i)
        {
            const TQROIL& piece = *pieces->Item(i);
            const TQROIL& wanted = *expected->Item(i);
            EXPECT_EQ(piece.X0, wanted.X0);
            EXPECT_EQ(piece.Y0, wanted.Y0);
            EXPECT_EQ(MaskText(piece), MaskText(wanted)) << round << " " << i;
        }
    }
    EXPECT_GT(split, 10);
    EXPECT_EQ(SplitComponentExact(nullptr, 0, 1, 1.0)->Count(), 0);
}

// The oracle of the exact separation: the component cut at its necks, each part flooded in its
// distances to the background with the component's pixels next to it (the cut lines) counted
// in, as label maps at the parts' offsets.
std::vector<std::unique_ptr<TQROII>> PartBasins(const TQROIL& component)
{
    std::unique_ptr<TQListROIL> parts = CutAtNecks(component, 1.0);
    const bool cut = !parts->Items.empty();
    if (!cut)
        parts->Add(new TQROIL(&component));
    const TPixelSet inComponent = PicturePixels(component);
    std::vector<std::unique_ptr<TQROII>> basins;
    for (const TQROIL* part : parts->Items)
    {
        const TPixelSet inPart = PicturePixels(*part);
        TQROIL grown(part->Width + 2, part->Height + 2);
        grown.X0 = part->X0 - 1;
        grown.Y0 = part->Y0 - 1;
        for (const auto& [x, y] : inComponent)
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    if (inPart.count({x + dx, y + dy}) && (cut || inPart.count({x, y})))
                        grown.Mask[x - grown.X0][y - grown.Y0] = 1;
        const auto distances = ExactDistanceMap(&grown);
        const auto exact = [&](int x, int y) {
            return inPart.count({x, y}) ? distances->Values[x - grown.X0][y - grown.Y0] : 0.0;
        };
        // A pair of row or column neighbours whose outer neighbours both lie lower takes the
        // height where the outer slopes meet between them.
        std::map<std::pair<int, int>, double> lifted;
        for (const auto& [x, y] : inPart)
            lifted[{x, y}] = exact(x, y);
        for (const auto& [x, y] : inPart)
            for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}})
            {
                if (!inPart.count({x + dx, y + dy}))
                    continue;
                const double a = exact(x, y);
                const double b = exact(x + dx, y + dy);
                const double outerA = exact(x - dx, y - dy);
                const double outerB = exact(x + 2 * dx, y + 2 * dy);
                if (outerA >= std::min(a, b) || outerB >= std::min(a, b))
                    continue;
                const double along =
                    std::clamp((b - a + b - outerB) / (a - outerA + b - outerB), 0.0, 1.0);
                const double ridge = a + (a - outerA) * along;
                lifted[{x, y}] = std::max(lifted[{x, y}], ridge);
                lifted[{x + dx, y + dy}] = std::max(lifted[{x + dx, y + dy}], ridge);
            }
        // Then smoothed by 1 2 1 in both directions, background as 0.
        const auto distance = [&](int x, int y)
        {
            const auto found = lifted.find({x, y});
            return found == lifted.end() ? 0.0 : found->second;
        };
        TQROID within(part->Width, part->Height);
        within.X0 = part->X0;
        within.Y0 = part->Y0;
        for (const auto& [x, y] : inPart)
        {
            double sum = 0.0;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    sum += (dx == 0 ? 2 : 1) * (dy == 0 ? 2 : 1) * distance(x + dx, y + dy);
            within.Mask[x - part->X0][y - part->Y0] = 1;
            within.Values[x - part->X0][y - part->Y0] = -sum / 16.0;
        }
        basins.push_back(FloodFromMarkersInt(&within, SeparationRepairs));
    }
    return basins;
}

TEST(SplitTouchingObjectsExact, MoreThan256TouchingBasinsStayApart)
{
    // One component of many overlapping random discs; the flooding of its parts is the oracle.
    auto region = DiscsRegion(380, 380, RandomDiscs(11, 2200, {10, 369}, {3, 7}));
    ASSERT_TRUE(region->KeepLargestComponent(1));
    const std::vector<std::unique_ptr<TQROII>> basins = PartBasins(*region);
    // A basin is known by its part and its number there.
    const auto basinAt = [&](int x, int y)
    {
        for (size_t i = 0; i < basins.size(); ++i)
        {
            const TQROII& map = *basins[i];
            const int mx = x - map.X0;
            const int my = y - map.Y0;
            if (mx >= 0 && my >= 0 && mx < map.Width && my < map.Height && map.Mask[mx][my] == 1)
                return std::pair<size_t, int>{i, map.Values[mx][my]};
        }
        return std::pair<size_t, int>{basins.size(), 0};
    };
    int count = 0;
    int most = 0;
    for (const auto& map : basins)
    {
        int lowest = 0;
        int highest = 0;
        ASSERT_TRUE(map->GetMinMax(lowest, highest, false));
        count += highest;
        most = std::max(most, highest);
    }
    ASSERT_GT(most, 256) << "one flooding numbers more basins than a byte holds";

    const auto pieces = SplitTouchingObjectsExact(region.get(), 0, 1, 1.0);
    ExpectDisjointInside(*pieces, *region);
    ExpectNoPiecesTouch(*pieces);
    // A piece is one basin, or a few basins that meet, joined with the lines between them.
    std::map<std::pair<size_t, int>, int> pieceOf;
    int joinedBasins = 0;
    for (size_t k = 0; k < pieces->Items.size(); ++k)
    {
        const TQROIL& piece = *pieces->Items[k];
        std::set<std::pair<size_t, int>> labels;
        for (const auto& [x, y] : PicturePixels(piece))
            if (basinAt(x, y).second > 0)
                labels.insert(basinAt(x, y));
        ASSERT_FALSE(labels.empty());
        if (labels.size() > 1)
        {
            const std::unique_ptr<TQListROIL> parts(const_cast<TQROIL&>(piece).SplitComponents(1));
            EXPECT_EQ(parts->Count(), 1) << "piece " << k << " joins basins that do not meet";
            joinedBasins += static_cast<int>(labels.size());
        }
        for (const auto& label : labels)
            EXPECT_TRUE(pieceOf.emplace(label, static_cast<int>(k)).second)
                << "a basin in two pieces";
    }
    EXPECT_EQ(pieceOf.size(), static_cast<size_t>(count)) << "every basin lies in a piece";
    EXPECT_LT(joinedBasins, count / 20) << "joins are for pieces of one object";
}

TEST(SplitTouchingObjectsExact, PiecesAreEachBasinsComponentsInValueOrder)
{
    // The oracle: the steps spelled out with the library's splitting.
    const auto region = DiscsRegion(120, 120, SmallTouchingDiscs(), 30, 40);
    TQListROIL expected;
    const std::unique_ptr<TQListROIL> components(region->SplitComponents(1));
    for (const TQROIL* component : components->Items)
        for (const auto& labels : PartBasins(*component))
        {
            const std::unique_ptr<TQListROIL> basins = SplitLabelImage(labels.get());
            for (const TQROIL* basin : basins->Items)
            {
                TQROIL copy(basin);
                copy.X0 += labels->X0;
                copy.Y0 += labels->Y0;
                std::unique_ptr<TQListROIL> parts(copy.SplitComponents(1));
                for (TQROIL* part : parts->Items)
                    expected.Add(part);
                parts->Items.clear();
            }
        }
    const auto pieces = SplitTouchingObjectsExact(region.get(), 0, 1, 1.0);

    ASSERT_GT(expected.Count(), 20);
    ASSERT_EQ(pieces->Count(), expected.Count());
    for (int i = 0; i < expected.Count(); ++i)
    {
        const TQROIL& want = *expected.Items[static_cast<size_t>(i)];
        const TQROIL& got = *pieces->Items[static_cast<size_t>(i)];
        EXPECT_EQ(got.X0, want.X0) << "piece " << i;
        EXPECT_EQ(got.Y0, want.Y0) << "piece " << i;
        EXPECT_EQ(MaskText(got), MaskText(want)) << "piece " << i;
    }
}

// ---- the fast routine --------------------------------------------------------------------------

TEST(SplitTouchingObjects, UnreducedPiecesDoNotTouchEvenDiagonally)
{
    // Where the flooding parts touching discs, a line lies between them; two discs whose outline
    // has no neck to cut are an ellipse, which stays one object.
    const auto region = DiscsRegion(120, 120, SmallTouchingDiscs());
    const auto pieces = SplitTouchingObjects(region.get(), 100, 0, 1, 1.0);
    ASSERT_GT(pieces->Count(), 20);
    ExpectNoPiecesTouch(*pieces);

    const auto exact = SplitTouchingObjectsExact(region.get(), 0, 1, 1.0);
    EXPECT_LT(CoveredCount(*pieces), CoveredCount(*exact)) << "the lines are widened";
}

TEST(SplitTouchingObjects, ReducedPiecesCoverEveryPixel)
{
    // Two discs overlapping so deeply that the outline has no neck, 176 wide, reduced by
    // 100 / 176 before the flooding, which parts them: no line lies between the pieces.
    const auto pair = DiscsRegion(176, 124, {{62, 62, 60}, {118, 62, 60}}, 40, 50);
    const auto pieces = SplitTouchingObjects(pair.get(), 100, 0, 1, 1.0);
    ASSERT_EQ(pieces->Count(), 2);
    ExpectDisjointInside(*pieces, *pair);
    EXPECT_EQ(CoveredCount(*pieces), PicturePixels(*pair).size());
    EXPECT_NE(PieceAt(*pieces, 40 + 62, 50 + 62), PieceAt(*pieces, 40 + 118, 50 + 62));

    // 300 x 50 is reduced by 1/3 to 100 x 16.
    const auto bar = FilledRegion(300, 50, 5, 6);
    const auto barPieces = SplitTouchingObjects(bar.get(), 100, 0, 1, 1.0);
    ASSERT_GE(barPieces->Count(), 1);
    ExpectDisjointInside(*barPieces, *bar);
    EXPECT_EQ(CoveredCount(*barPieces), PicturePixels(*bar).size());
}

// ---- percentile clipping -----------------------------------------------------------------------

TEST(ClipDistanceMapAtPercentile, FlattensTheTopAtTheTruncatedValueOfThePosition)
{
    // Values v + 0.5 with many ties, so every pixel the clipping sets is recognisable.
    TQROID map(40, 30);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> level(0, 12);
    std::vector<int> levels;
    for (int x = 0; x < map.Width; ++x)
        for (int y = 0; y < map.Height; ++y)
        {
            map.Mask[x][y] = (x * 7 + y * 3) % 5 != 0;
            map.Values[x][y] = level(random) + 0.5;
            if (map.Mask[x][y])
                levels.push_back(static_cast<int>(map.Values[x][y]));
        }
    const TQROID before(&map);
    const int n = static_cast<int>(levels.size());
    const double fraction = 0.97;
    const int k = static_cast<int>(fraction * n);
    std::sort(levels.begin(), levels.end());
    const double top = levels[static_cast<size_t>(k)];
    EXPECT_EQ(ClipLevel(map, fraction), top);

    ClipDistanceMapAtPercentile(&map, fraction);

    int set = 0;
    for (int x = 0; x < map.Width; ++x)
        for (int y = 0; y < map.Height; ++y)
        {
            const double old = before.Values[x][y];
            const double now = map.Values[x][y];
            if (!map.Mask[x][y] || std::trunc(old) < top)
                EXPECT_EQ(now, old);
            else if (std::trunc(old) > top)
                EXPECT_EQ(now, top);
            else
                EXPECT_TRUE(now == old || now == top);
            set += now == top;
        }
    EXPECT_EQ(set, n - k);
}

TEST(ClipDistanceMapAtPercentile, FractionsBeyondTheEndsAreClamped)
{
    TQROID map(3, 1);
    map.Fill(1);
    map.Values[0][0] = 2.5;
    map.Values[1][0] = 1.5;
    map.Values[2][0] = 3.5;
    EXPECT_EQ(ClipLevel(map, 5.0), 3.0);
    EXPECT_EQ(ClipLevel(map, -1.0), 1.0);
    ClipDistanceMapAtPercentile(&map, 5.0);
    EXPECT_EQ(map.Values[0][0], 2.5);
    EXPECT_EQ(map.Values[2][0], 3.0) << "only the last position";
    ClipDistanceMapAtPercentile(&map, -1.0);
    EXPECT_EQ(map.Values[0][0], 1.0);
    EXPECT_EQ(map.Values[1][0], 1.0);
    EXPECT_EQ(map.Values[2][0], 1.0);
}

TEST(ClipDistanceMapAtPercentile, ASingleMaskPixelIsLeftAlone)
{
    TQROID map(2, 2);
    map.Mask[1][1] = 1;
    map.Values[1][1] = 4.75;
    map.Values[0][0] = 9.25;
    ClipDistanceMapAtPercentile(&map, 0.0);
    EXPECT_EQ(map.Values[1][1], 4.75);
    EXPECT_EQ(map.Values[0][0], 9.25);
    ClipDistanceMapAtPercentile(nullptr, 0.5);
}

// ---- label map splitting -----------------------------------------------------------------------

TEST(SplitLabelImage, OneGreyRegionPerValueAtItsBox)
{
    TQROII map(9, 7);
    map.X0 = 100;
    map.Mask[5][3] = 1;
    map.Values[5][3] = 7;
    map.Mask[6][4] = 1;
    map.Values[6][4] = 7;
    map.Values[0][0] = 3; // not labelled: mask 0
    const auto parts = SplitLabelImage(&map);

    ASSERT_EQ(parts->Count(), 1);
    const auto* part = dynamic_cast<const TQROIU*>(parts->Items[0]);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->X0, 5) << "map coordinates, not the picture's";
    EXPECT_EQ(part->Y0, 3);
    EXPECT_EQ(MaskText(*part), (TMaskRows{"#.", ".#"}));
    EXPECT_EQ(part->Values[0][0], 7);
    EXPECT_EQ(part->Values[1][1], 7);
    EXPECT_EQ(part->Values[1][0], 0);
}

TEST(SplitLabelImage, ValuesInAscendingOrderAndAsLowBytes)
{
    // Dense basin numbers and values far apart take different paths to the same order.
    for (const std::vector<int>& values :
         {std::vector<int>{3, 1, 300, 2}, std::vector<int>{2000000000, -5, 300, 70000}})
    {
        TQROII map(4, 2);
        for (int x = 0; x < 4; ++x)
        {
            map.Mask[x][1] = 1;
            map.Values[x][1] = values[static_cast<size_t>(x)];
        }
        const auto parts = SplitLabelImage(&map);
        ASSERT_EQ(parts->Count(), 4);
        std::vector<int> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < 4; ++i)
        {
            const auto* part = static_cast<const TQROIU*>(parts->Items[static_cast<size_t>(i)]);
            const int v = sorted[static_cast<size_t>(i)];
            const int x =
                static_cast<int>(std::find(values.begin(), values.end(), v) - values.begin());
            EXPECT_EQ(part->X0, x);
            EXPECT_EQ(part->Y0, 1);
            EXPECT_EQ(part->Values[0][0], static_cast<uint8_t>(static_cast<uint32_t>(v)));
        }
    }
    EXPECT_EQ(SplitLabelImage(nullptr)->Count(), 0);
}

// ---- nearest label -----------------------------------------------------------------------------

TEST(NearestLabel, TheFirstRingWithACandidateDecides)
{
    TQROII map(20, 20);
    map.Mask[13][13] = 1; // ring 3, squared distance 18
    map.Values[13][13] = 4;
    map.Mask[10][14] = 1; // ring 4, squared distance 16
    map.Values[10][14] = 9;
    int label = -1;
    ASSERT_TRUE(NearestLabel(&map, nullptr, 10, 10, label));
    EXPECT_EQ(label, 4);

    // Within a ring the Euclidean distance decides: (10, 7) beats the corner (13, 13).
    map.Mask[10][7] = 1;
    map.Values[10][7] = 5;
    ASSERT_TRUE(NearestLabel(&map, nullptr, 10, 10, label));
    EXPECT_EQ(label, 5);
}

TEST(NearestLabel, CandidatesNeedAPositiveLabelAndAnObjectPixel)
{
    TQROII map(12, 12);
    map.Mask[6][7] = 1;
    map.Values[6][7] = 0; // not a label
    map.Mask[6][8] = 1;
    map.Values[6][8] = 3;
    map.Values[6][4] = 8; // mask 0
    map.Mask[1][1] = 1;
    map.Values[1][1] = 2;
    TQROII objects(12, 12);
    objects.Fill(1);
    objects.Mask[6][8] = 0;

    int label = -1;
    ASSERT_TRUE(NearestLabel(&map, nullptr, 6, 6, label));
    EXPECT_EQ(label, 3);
    ASSERT_TRUE(NearestLabel(&map, &objects, 6, 6, label));
    EXPECT_EQ(label, 2) << "the object map hides label 3";

    map.Mask[1][1] = 0;
    label = -1;
    EXPECT_FALSE(NearestLabel(&map, &objects, 6, 6, label));
    EXPECT_EQ(label, -1);
    EXPECT_FALSE(NearestLabel(nullptr, nullptr, 0, 0, label));
    TQROII none;
    EXPECT_FALSE(NearestLabel(&none, nullptr, 0, 0, label));
}

// ---- merged flooding routines ------------------------------------------------------------------

TEST(SplitByDistanceMerged, EachComponentNumbersItsBasinsFromOne)
{
    auto region = DiscsRegion(130, 42, {{21, 21, 20}, {51, 21, 20}}, 4, 6);
    for (int x = 90; x < 120; ++x)
        for (int y = 5; y < 35; ++y)
            region->Mask[x][y] = 1;
    const auto merged = SplitByDistanceMerged(region.get(), 0, 1, 1.0);

    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->X0, 0);
    EXPECT_EQ(merged->Width, 4 + 120);
    EXPECT_EQ(merged->Height, 6 + 42);
    const int left = merged->Values[4 + 21][6 + 21];
    const int right = merged->Values[4 + 51][6 + 21];
    EXPECT_TRUE((left == 1 && right == 2) || (left == 2 && right == 1));
    EXPECT_EQ(merged->Values[4 + 105][6 + 20], 1) << "the square's basin starts again at 1";
    EXPECT_EQ(merged->Mask[4 + 36][6 + 21], 0) << "watershed line";
    EXPECT_EQ(merged->Mask[0][0], 0);
}

TEST(WatershedOfValuesMerged, FloodsTheRegionsOwnValues)
{
    // Two valleys of an int region, 0 at x = 2 and x = 9, rising towards x = 5 .. 6.
    TQROII region(12, 3);
    region.Fill(1);
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 3; ++y)
            region.Values[x][y] = x < 6 ? std::abs(x - 2) : std::abs(x - 9);
    const auto merged = WatershedOfValuesMerged(&region);
    ASSERT_NE(merged, nullptr);
    EXPECT_NE(merged->Values[2][1], merged->Values[9][1]);
    EXPECT_GT(merged->Values[2][1], 0);
    EXPECT_GT(merged->Values[9][1], 0);

    const auto pieces = SplitByValuesFlood(&region);
    EXPECT_EQ(pieces->Count(), 2);
    TQListROIL regions;
    regions.Add(new TQROII(&region));
    regions.Items[0]->X0 = 50;
    regions.Add(new TQROIL(&region)); // no values: no piece
    const auto moved = SplitRegionsByFlood(&regions);
    ASSERT_EQ(moved->Count(), 2);
    EXPECT_GE(moved->Items[0]->X0, 50);

    const TQROIL plain(&region);
    EXPECT_EQ(WatershedOfValuesMerged(&plain), nullptr);
    EXPECT_EQ(SplitByValuesFlood(&plain)->Count(), 0);
}

using TSplitWithValues =
    std::function<std::unique_ptr<TQListROIL>(const TQROIL*, const TThresholdedValues*)>;

// Both routines as the analysis calls them with the grey values.
TEST(SeparationWithGreyValues, AGrainWithADentOfNoiseComesOutWhole)
{
    const std::vector<std::pair<std::string, TSplitWithValues>> routines = {
        {"exact", [](const TQROIL* r, const TThresholdedValues* v)
         { return SplitComponentExact(r, 0, 1, 1.0, {}, v); }},
        {"fast", [](const TQROIL* r, const TThresholdedValues* v)
         { return SplitTouchingObjectsQuietly(r, 100, 0, 1, 1.0, {}, v); }},
    };
    const auto grain = MaskFromText(NoisyDentGrainRows);
    TBytePlane plane(grain->Width, grain->Height);
    for (int y = 0; y < grain->Height; ++y)
        for (int x = 0; x < grain->Width; ++x)
            plane[x][y] = NoisyDentGrainValues[static_cast<size_t>(y)][static_cast<size_t>(x)];
    const TThresholdedValues values{&plane, grain->Width, grain->Height, NoisyDentGrainLevel};
    for (const auto& [name, split] : routines)
    {
        EXPECT_EQ(split(grain.get(), nullptr)->Count(), 2) << name;
        const auto pieces = split(grain.get(), &values);
        ASSERT_EQ(pieces->Count(), 1) << name;
        EXPECT_EQ(CoveredCount(*pieces), static_cast<size_t>(grain->CountPixels(false))) << name;
    }
}

} // namespace
