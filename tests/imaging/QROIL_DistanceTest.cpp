/*
 * Checks that components outside a size range are dropped, that distance maps hold the right
 * values and that a mask can be painted and saved as a bitmap. Masks are drawn as rows of text,
 * '#' for byte 1 and '.' for 0, and results are read back as text or numbers. Distances are
 * compared with rings written by hand or with a plain search over the pixels.
 */
#include "MaskText.h"
#include "imaging/QListROIL.h"
#include "imaging/QROID.h"
#include "imaging/QROIL.h"
#include "platform/graphics/Graphics.h"
#include "tests/testing/ScratchFolder.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace
{
std::vector<std::vector<double>> ValueRows(const TQROID& map)
{
    std::vector<std::vector<double>> rows(static_cast<size_t>(map.Height));
    for (int y = 0; y < map.Height; ++y)
        for (int x = 0; x < map.Width; ++x)
            rows[static_cast<size_t>(y)].push_back(map.Values[x][y]);
    return rows;
}

// The Euclidean distance to the nearest unset pixel or position outside the rectangle.
double NearestBackground(const TQROIL& mask, int x, int y)
{
    // Positions just outside count as background: column -1 is x + 1 away and column Width is
    // Width - x away, so a corner pixel gets 1 even in a full mask.
    double best = std::min({x + 1, y + 1, mask.Width - x, mask.Height - y});
    for (int i = 0; i < mask.Width; ++i)
        for (int j = 0; j < mask.Height; ++j)
            if (mask.Mask[i][j] == 0)
                best = std::min(best, std::hypot(i - x, j - y));
    return best;
}
} // namespace

TEST(RemoveComponentsBySize, KeepsTheComponentsInsideTheRange)
{
    const TMaskRows picture{"###....####", // 3 pixels | 12 pixels
                            "......#####", //
                            "###...###..", // 7 pixels
                            "####......."};
    auto mask = MaskFromText(picture);
    // Of the sizes 3, 12 and 7 only 7 lies within 5 to 10.
    EXPECT_TRUE(mask->RemoveComponentsBySize(5, 10));
    EXPECT_EQ(MaskText(*mask),
              (TMaskRows{"...........", "...........", "###........", "####......."}));

    auto diagonal = MaskFromText({"#..", ".#.", "..."});
    diagonal->RemoveComponentsBySize(2, 2); // one 8-connected component of 2
    EXPECT_EQ(diagonal->CountPixels(false), 2);

    // With a limit of 0 each component is too large and none is too small, so one call clears the
    // mask and the other leaves it alone.
    auto large = MaskFromText(picture);
    large->RemoveLargeComponents(0);
    EXPECT_EQ(large->CountPixels(false), 0);
    auto small = MaskFromText(picture);
    small->RemoveSmallComponents(0);
    EXPECT_EQ(MaskText(*small), picture);
}

TEST(RemoveComponentsBySize, ListDestroysOrClearsByMaskSum)
{
    auto mask = MaskFromText({"#.##.###"});
    std::unique_ptr<TQListROIL> parts(mask->SplitComponents(1));
    parts->Item(1)->Mask[0][0] = 3; // the sum counts bytes, not pixels: 4
    // The sums are 1, 4 and 3, so only the last fits 2 to 3. With false the misfits are cleared
    // but stay in the list; with true, further down, they leave it.
    parts->RemoveBySize(2, 3, false);
    ASSERT_EQ(parts->Count(), 3);
    EXPECT_EQ(parts->Item(0)->CountPixels(false), 0);
    EXPECT_EQ(parts->Item(1)->CountPixels(false), 0);
    EXPECT_EQ(parts->Item(2)->CountPixels(false), 3);
    parts->RemoveBySize(1, 10, true);
    EXPECT_EQ(parts->Count(), 1);
}

TEST(DistanceMap, ChamferRingsOfAFullSquare)
{
    auto mask = MaskFromText({"#####", "#####", "#####", "#####", "#####"});
    mask->X0 = 4;
    const std::unique_ptr<TQROID> chessboard(mask->DistanceMap(2, 0));
    EXPECT_EQ(
        ValueRows(*chessboard),
        (std::vector<std::vector<double>>{
            {1, 1, 1, 1, 1}, {1, 2, 2, 2, 1}, {1, 2, 3, 2, 1}, {1, 2, 2, 2, 1}, {1, 1, 1, 1, 1}}));
    EXPECT_EQ(chessboard->X0, 4);
    EXPECT_EQ(MaskText(*chessboard), MaskText(*mask));
    const std::unique_ptr<TQROID> cityBlock(mask->DistanceMap(1, 0));
    EXPECT_EQ(cityBlock->Values[2][2], 3);
    EXPECT_EQ(cityBlock->Values[1][1], 2);
}

TEST(DistanceMap, WideWindowGivesTheExactEuclideanDistance)
{
    std::mt19937 random(21);
    TQROIL mask(19, 14);
    for (int x = 0; x < 19; ++x)
        for (int y = 0; y < 14; ++y)
            mask.Mask[x][y] = random() % 9 != 0 ? 1 : 0;
    // In a mask 14 high no pixel is more than 7 away from the outside, so a window of 19 reaches
    // the nearest background from anywhere.
    const std::unique_ptr<TQROID> map(mask.DistanceMap(0, 19));
    for (int x = 0; x < 19; ++x)
        for (int y = 0; y < 14; ++y)
            ASSERT_DOUBLE_EQ(map->Values[x][y],
                             mask.Mask[x][y] ? NearestBackground(mask, x, y) : 0.0)
                << x << "," << y;
}

TEST(DistanceMap, OtherModesReturnTheInitialMap)
{
    auto mask = MaskFromText({"##.", "###"});
    // Mode 7 selects no distance rule, so set pixels keep the start value 1e300 and unset ones
    // keep 0.
    const std::unique_ptr<TQROID> map(mask->DistanceMap(7, 3));
    EXPECT_EQ(ValueRows(*map),
              (std::vector<std::vector<double>>{{1e300, 1e300, 0}, {1e300, 1e300, 1e300}}));
}

TEST(MaskBitmap, PaintsTheMaskAtTheCornerAndKeepsTheOrigin)
{
    auto mask = MaskFromText({"#..", ".2#"});
    mask->X0 = 50;
    const std::unique_ptr<TBitmap> bitmap(mask->CopyToBitmap());
    ASSERT_EQ(bitmap->Width(), 3);
    ASSERT_EQ(bitmap->Height(), 2);
    EXPECT_EQ(mask->X0, 50);
    // The factor 4 relies on four bytes per pixel; the first byte of each is compared.
    auto pixel = [&](int x, int y) { return bitmap->ScanLine(y)[4 * x]; };
    EXPECT_EQ(pixel(0, 0), 255);
    EXPECT_EQ(pixel(1, 0), 0);
    EXPECT_EQ(pixel(1, 1), 0); // only bytes equal to 1 are white
    EXPECT_EQ(pixel(2, 1), 255);

    ScratchFolder folder;
    mask->SaveMaskBitmap(folder.File("mask.bmp"), 0);
    EXPECT_EQ(ReadWholeFile(folder.File("mask.bmp")).substr(0, 2), "BM");
}
