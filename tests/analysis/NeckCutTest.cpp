#include "analysis/NeckCut.h"

#include "analysis/ObjectSeparation.h"
#include "analysis/Watershed.h"
#include "imaging/QListROIL.h"
#include "imaging/QROID.h"
#include "tests/analysis/DiscRegions.h"
#include "tests/imaging/CaseName.h"
#include "tests/imaging/MaskText.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{

// An axis-aligned ellipse with half-axes a and b around (cx, cy).
std::unique_ptr<TQROIL> EllipseRegion(int width, int height, double cx, double cy, double a,
                                      double b)
{
    auto region = std::make_unique<TQROIL>(width, height);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
        {
            const double u = (x - cx) / a;
            const double v = (y - cy) / b;
            region->Mask[x][y] = u * u + v * v <= 1.0 ? 1 : 0;
        }
    return region;
}

// The part holding picture pixel (x, y), or -1.
int PartAt(const TQListROIL& parts, int x, int y)
{
    for (int i = 0; i < parts.Count(); ++i)
    {
        const TQROIL& part = *parts.Items[static_cast<size_t>(i)];
        const int px = x - part.X0;
        const int py = y - part.Y0;
        if (px >= 0 && py >= 0 && px < part.Width && py < part.Height && part.Mask[px][py] == 1)
            return i;
    }
    return -1;
}

struct TNeckCase
{
    std::string Name;
    std::function<std::unique_ptr<TQROIL>()> Region;
    // The points that must end in parts of their own; none when the region stays whole.
    std::vector<TDisc> Centres;
};

class RegionNecks : public testing::TestWithParam<TNeckCase>
{
};

// The parts lie in the region, no two touch (not even diagonally), each centre is in a part of
// its own, and only the cut lines' few pixels are lost.
TEST_P(RegionNecks, AreCutIntoAPartPerObject)
{
    const TNeckCase& c = GetParam();
    auto region = c.Region();
    region->X0 = 30;
    region->Y0 = 20;
    const auto parts = CutAtNecks(*region, 1.0);
    if (c.Centres.empty())
    {
        EXPECT_EQ(parts->Count(), 0) << "a region without a neck stays whole";
        return;
    }
    ASSERT_EQ(parts->Count(), static_cast<int>(c.Centres.size()));
    std::vector<int> owners;
    for (const TDisc& centre : c.Centres)
        owners.push_back(PartAt(*parts, region->X0 + centre.X, region->Y0 + centre.Y));
    for (size_t i = 0; i < owners.size(); ++i)
    {
        EXPECT_GE(owners[i], 0) << "centre " << i << " lies on a line";
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(owners[i], owners[j]) << "centres " << j << " and " << i;
    }
    int partPixels = 0;
    for (const TQROIL* part : parts->Items)
        for (int x = 0; x < part->Width; ++x)
            for (int y = 0; y < part->Height; ++y)
            {
                if (part->Mask[x][y] != 1)
                    continue;
                ++partPixels;
                const int gx = part->X0 + x;
                const int gy = part->Y0 + y;
                ASSERT_EQ(region->Mask[gx - region->X0][gy - region->Y0], 1) << gx << "," << gy;
                for (int nx = gx - 1; nx <= gx + 1; ++nx)
                    for (int ny = gy - 1; ny <= gy + 1; ++ny)
                    {
                        const int owner = PartAt(*parts, nx, ny);
                        ASSERT_TRUE(owner < 0 || parts->Items[static_cast<size_t>(owner)] == part)
                            << "parts touch at " << gx << "," << gy;
                    }
            }
    const int lost = region->CountPixels(false) - partPixels;
    EXPECT_GT(lost, 0) << "a line between the parts";
    EXPECT_LE(lost, 16 * (parts->Count() - 1)) << "only short lines";
}

INSTANTIATE_TEST_SUITE_P(
    CutAtNecks, RegionNecks,
    testing::Values(
        TNeckCase{"Disc",
                  [] {
                      return DiscsRegion(25, 25, {{12, 12, 10}});
                  },
                  {}},
        TNeckCase{"Ellipse", [] { return EllipseRegion(33, 15, 16, 7, 15, 6); }, {}},
        TNeckCase{"EllipseAcross", [] { return EllipseRegion(15, 33, 7, 16, 6, 15); }, {}},
        TNeckCase{"DiscWithOneBite",
                  []
                  {
                      auto disc = DiscsRegion(25, 25, {{12, 12, 10}});
                      const auto bite = DiscsRegion(25, 25, {{22, 12, 4}});
                      for (int x = 0; x < 25; ++x)
                          for (int y = 0; y < 25; ++y)
                              disc->Mask[x][y] &= bite->Mask[x][y] ^ 1;
                      return disc;
                  },
                  {}},
        TNeckCase{"SmallEllipse", [] { return EllipseRegion(19, 11, 9, 5, 8.5, 4.5); }, {}},
        TNeckCase{"SmallDiscOnAShoulder",
                  [] {
                      return DiscsRegion(32, 25, {{12, 12, 10}, {24, 12, 4}});
                  },
                  {{12, 12, 0}, {24, 12, 0}}},
        TNeckCase{"TouchingEqualDiscs",
                  [] {
                      return DiscsRegion(35, 21, {{10, 10, 8}, {24, 10, 8}});
                  },
                  {{10, 10, 0}, {24, 10, 0}}},
        TNeckCase{"ChainOfThree",
                  [] {
                      return DiscsRegion(27, 13, {{6, 6, 4}, {13, 6, 4}, {20, 6, 4}});
                  },
                  {{6, 6, 0}, {13, 6, 0}, {20, 6, 0}}},
        TNeckCase{"TriangleOfThree",
                  [] {
                      return DiscsRegion(32, 30, {{9, 9, 7}, {21, 9, 7}, {15, 19, 7}});
                  },
                  {{9, 9, 0}, {21, 9, 0}, {15, 19, 0}}},
        TNeckCase{"DiscsJoinedByAThread",
                  []
                  {
                      auto region = DiscsRegion(36, 15, {{7, 7, 6}, {28, 7, 6}});
                      for (int x = 13; x <= 22; ++x)
                          region->Mask[x][7] = 1;
                      return region;
                  },
                  {{7, 7, 0}, {28, 7, 0}}}),
    TCaseName());

TEST(CutAtNecks, ANeckAsWideAsTheClippedTopStaysWhole)
{
    // The neck between the discs lies about four pixels from the background: a clipping at a
    // lower level joins both tops into one plateau, so the separation keeps them together.
    const auto region = DiscsRegion(32, 25, {{12, 12, 10}, {24, 12, 4}});
    EXPECT_EQ(CutAtNecks(*region, 0.3)->Count(), 0);
    EXPECT_EQ(CutAtNecks(*region, 0.99)->Count(), 2);
}

TEST(CutAtNecks, CutsOffNoPartThinnerThanAnObject)
{
    // A small grain with a one-pixel bite: the bite and a step of the outline across from it can
    // pass as a neck, but no cut may then take off the horn its line leaves. Parts of a cut
    // across the grain are joined again as the ellipse they make, so the grain stays whole.
    auto grain = EllipseRegion(19, 11, 9, 5, 8.5, 4.5);
    const auto bite = DiscsRegion(19, 11, {{9, 0, 1}});
    for (int x = 0; x < 19; ++x)
        for (int y = 0; y < 11; ++y)
            grain->Mask[x][y] &= bite->Mask[x][y] ^ 1;
    EXPECT_EQ(SplitComponentExact(grain.get(), 0, 1, 1.0)->Count(), 1);
    const auto parts = CutAtNecks(*grain, 1.0);
    for (const TQROIL* part : parts->Items)
    {
        const auto distances = ExactDistanceMap(part);
        double reach = 0.0;
        for (int x = 0; x < part->Width; ++x)
            for (int y = 0; y < part->Height; ++y)
                reach = std::max(reach, distances->Values[x][y]);
        EXPECT_GE(reach, 2.0) << "part at " << part->X0 << "," << part->Y0;
    }
}

// The sliver of a cell that the picture's top edge cut off (foam, row 0 of a 1024 x 768
// picture): it tapers to three pixels where the outline meets the edge, which passes for a neck
// pinched on one side unless the edge counts as no outline. Also flipped onto the bottom edge.
TEST(CutAtNecks, ASliverTheFrameCutOffStaysWhole)
{
    const std::vector<std::string> rows = {
        "######################################", "#####################################.",
        "###################################...", "###############################.......",
        "###########################...........", "########################..............",
        ".####################.................", "..##############......................",
        "...########...........................",
    };
    const TRect frame = Rect(0, 0, 1024, 768);
    for (const bool onBottom : {false, true})
    {
        TQROIL sliver(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
        for (int y = 0; y < sliver.Height; ++y)
            for (int x = 0; x < sliver.Width; ++x)
            {
                const std::string& row =
                    rows[static_cast<size_t>(onBottom ? sliver.Height - 1 - y : y)];
                sliver.Mask[x][y] = row[static_cast<size_t>(x)] == '#' ? 1 : 0;
            }
        sliver.X0 = 614;
        sliver.Y0 = onBottom ? frame.Bottom - sliver.Height : frame.Top;
        EXPECT_EQ(CutAtNecks(sliver, 1.0, frame)->Count(), 0) << "on the bottom " << onBottom;
        // Without the frame the same outline is cut: the edge alone keeps it whole.
        EXPECT_GE(CutAtNecks(sliver, 1.0)->Count(), 2) << "on the bottom " << onBottom;
    }
}

TEST(CutAtNecks, GrainsTouchingAtAWideNeckAreCutIntoTheirEllipses)
{
    // Two small grains of a drawn picture, one's end on the other's side: the neck between them
    // is wider than either, which no ratio of neck to part allows; but the piece is no ellipse,
    // and the cut leaves two.
    const auto region = MaskFromText({
        "...........######.........", ".........##########..####.", ".......###################",
        "......####################", "....######################", "...#######################",
        "..########################", "..########################", ".#########################",
        ".#########################", "#########################.", "#########################.",
        "#########################.", "###########..###########..", "##########....##########..",
        ".#######......#########...", "..............########....", "...............######.....",
        "...............#####......", "................###.......",
    });
    ASSERT_FALSE(IsEllipse(*region));
    const auto parts = CutAtNecks(*region, 1.0);
    ASSERT_EQ(parts->Count(), 2);
    for (const TQROIL* part : parts->Items)
        EXPECT_TRUE(IsEllipse(*part));
    EXPECT_NE(PartAt(*parts, 9, 8), PartAt(*parts, 20, 10));
}

TEST(CutAtNecks, AnEmptyRegionStaysWhole)
{
    const TQROIL empty(5, 5);
    EXPECT_EQ(CutAtNecks(empty, 1.0)->Count(), 0);
    const TQROIL none;
    EXPECT_EQ(CutAtNecks(none, 1.0)->Count(), 0);
}

} // namespace
