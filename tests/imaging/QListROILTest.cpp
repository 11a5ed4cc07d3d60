/*
 * Checks a list of mask regions, each with its own position: the merge into one region, the
 * removal of empty items, and operations applied to every item or pairwise with a second list.
 * Items are written as rows of text, where # is a set pixel, and are handed to the list as raw
 * pointers. The results are compared as text again or by counting pixels.
 */
#include "imaging/QListROIL.h"

#include "MaskText.h"
#include "imaging/QROIL.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
// Gives up ownership of the new region, so the caller must pass it on; here it goes straight into
// a list's Add.
TQROIL* Placed(const TMaskRows& rows, int x0, int y0)
{
    TQROIL* region = MaskFromText(rows).release();
    region->X0 = x0;
    region->Y0 = y0;
    return region;
}

TEST(QListROIL, EmptyList)
{
    TQListROIL list;
    EXPECT_EQ(list.MaxX(), 0);
    EXPECT_EQ(list.MaxY(), 0);
    EXPECT_EQ(list.MergeAll(), nullptr);
    // With no items there is nothing to merge and both merges return null, while combining with a
    // region or list still counts as success.
    TQROIL like(3, 3);
    EXPECT_EQ(list.MergeAllLike(&like), nullptr);
    EXPECT_TRUE(list.And(&like));
    EXPECT_TRUE(list.PasteMaskList(&list));
}

TEST(QListROIL, MergeAllCoversTheFarthestItemAtTheListOrigin)
{
    TQListROIL list;
    // Four wide and five high at (2, 3), it ends at x 6 and y 8. The second item ends at x 12 and
    // y 2, so the merge takes its height from one item and its width from the other.
    list.Add(Placed({"#...", "....", "....", "....", "...#"}, 2, 3));
    list.Add(Placed({"..", ".#"}, 10, 0));
    EXPECT_EQ(list.MaxX(), 12);
    EXPECT_EQ(list.MaxY(), 8);
    std::unique_ptr<TQROIL> merged(list.MergeAll());
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->Width, 12);
    EXPECT_EQ(merged->Height, 8);
    EXPECT_EQ(merged->X0, 0);
    EXPECT_EQ(merged->Y0, 0);
    EXPECT_EQ(merged->CountPixels(false), 3);
    EXPECT_EQ(merged->Mask[2][3], 1);
    // Masks are indexed by x first. Pixel (3, 4) of the item placed at (2, 3) lands at (5, 7).
    EXPECT_EQ(merged->Mask[5][7], 1);
    EXPECT_EQ(merged->Mask[11][1], 1);
}

TEST(QListROIL, MergeKeepsEarlierSetPixelsAndNegativeExtentsGiveZero)
{
    TQListROIL list;
    list.Add(Placed({"#"}, 0, 0));
    list.Add(Placed({"."}, 0, 0)); // merged without overwrite: does not clear
    std::unique_ptr<TQROIL> merged(list.MergeAll());
    EXPECT_EQ(MaskText(*merged), (TMaskRows{"#"}));

    TQListROIL farLeft;
    // This item ends at x -4 and y -4; the extent is held at 0 and does not become negative.
    farLeft.Add(Placed({"#"}, -5, -5));
    EXPECT_EQ(farLeft.MaxX(), 0);
    EXPECT_EQ(farLeft.MaxY(), 0);
    TQROIL like(2, 3);
    // The reference supplies just the size, 2 x 3, even though the item would need 1 x 1.
    std::unique_ptr<TQROIL> sized(list.MergeAllLike(&like));
    EXPECT_EQ(sized->Width, 2);
    EXPECT_EQ(sized->Height, 3);
}

TEST(QListROIL, RemoveEmptyFromTheEnd)
{
    TQListROIL list;
    list.Add(Placed({".."}, 0, 0));
    list.Add(Placed({".#"}, 1, 0));
    list.Add(Placed({"2."}, 2, 0)); // a byte of 2 is not counted
    EXPECT_TRUE(list.RemoveEmpty());
    ASSERT_EQ(list.Count(), 1);
    // The position tells which item survived: X0 is 1 only for the one with a set pixel.
    EXPECT_EQ(list.Item(0)->X0, 1);

    TQListROIL allEmpty;
    allEmpty.Add(Placed({"."}, 0, 0));
    allEmpty.Add(Placed({".."}, 0, 0));
    EXPECT_TRUE(allEmpty.RemoveEmpty());
    EXPECT_EQ(allEmpty.Count(), 0);
}

TEST(QListROIL, PerItemOperationsReachEveryItem)
{
    TQListROIL list;
    list.Add(Placed({"...", "...", "..."}, 0, 0));
    list.Add(Placed({"#..", "...", "..#"}, 0, 0));
    list.Fill(1);
    EXPECT_EQ(list.Item(0)->CountPixels(false), 9);
    EXPECT_EQ(list.Item(1)->CountPixels(false), 9);
    // Clears the outer ring, which in a 3 x 3 region leaves the centre alone. Invert below turns
    // that into a full ring with a hole.
    list.SetFrame(0);
    EXPECT_EQ(MaskText(*list.Item(1)), (TMaskRows{"...", ".#.", "..."}));
    EXPECT_TRUE(list.Invert());
    EXPECT_EQ(MaskText(*list.Item(0)), (TMaskRows{"###", "#.#", "###"}));
}

TEST(QListROIL, PairedOperationsStopAtTheShorterList)
{
    TQListROIL list;
    list.Add(Placed({"##"}, 0, 0));
    list.Add(Placed({"##"}, 0, 0));
    TQListROIL other;
    other.Add(Placed({"#."}, 0, 0));
    EXPECT_TRUE(list.AndList(&other));
    EXPECT_EQ(MaskText(*list.Item(0)), (TMaskRows{"#."}));
    // The second item has no partner in the shorter list and must stay as it was, and the call
    // still succeeds.
    EXPECT_EQ(MaskText(*list.Item(1)), (TMaskRows{"##"}));

    TQListROIL none;
    EXPECT_TRUE(list.AndList(&none));
    EXPECT_EQ(MaskText(*list.Item(1)), (TMaskRows{"##"}));
}

TEST(QListROIL, CopyHoldsPlainRegionsOfTheSameMasks)
{
    TQListROIL list;
    list.Add(Placed({"#.", ".#"}, 3, 4));
    TQListROIL copy(&list);
    ASSERT_EQ(copy.Count(), 1);
    // The copy owns separate regions with the same mask and position, so changing one list leaves
    // the other alone.
    EXPECT_NE(copy.Item(0), list.Item(0));
    EXPECT_EQ(MaskText(*copy.Item(0)), MaskText(*list.Item(0)));
    EXPECT_EQ(copy.Item(0)->X0, 3);
}
} // namespace
