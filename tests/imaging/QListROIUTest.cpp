// The grey region list: merging, export, empty items, thresholds and paired wrappers.

#include "imaging/QListROIU.h"

#include "MaskText.h"
#include "imaging/QROIRGB.h"
#include "tests/testing/ScratchFolder.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
// Builds a rectangle with every mask pixel set and one grey value throughout, so its pixel count
// is width x height. The caller receives a raw pointer and passes it to a list.
TQROIU* Item(int x0, int y0, int width, int height, uint8_t value)
{
    auto* item = new TQROIU(width, height);
    item->X0 = x0;
    item->Y0 = y0;
    item->Fill(1);
    item->FillValue(value, true);
    return item;
}

TEST(TQListROIU, MergeOfTwoItems)
{
    TQListROIU list;
    list.Add(Item(2, 3, 4, 5, 9));
    // The first item ends at x 6 and y 8, this one at x 12 and y 3, which makes the merge 12 x 8.
    // They do not overlap, so 20 + 4 = 24 pixels are set.
    list.Add(Item(10, 1, 2, 2, 4));
    EXPECT_EQ(list.MaxX(), 12);
    EXPECT_EQ(list.MaxY(), 8);
    const std::unique_ptr<TQROIU> merged(list.MergeAll());
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->Width, 12);
    EXPECT_EQ(merged->Height, 8);
    EXPECT_EQ(merged->CountPixels(false), 24);
    EXPECT_EQ(merged->Values[2][3], 9);
    EXPECT_EQ(merged->Values[11][2], 4);
    EXPECT_EQ(merged->Values[0][0], 0) << "outside the items the merge is zero";
    // A 5 x 6 region cuts the first item to columns 2 to 4 and rows 3 to 5. The second one starts
    // at x 10 and is lost completely.
    TQROIU reference(5, 6);
    const std::unique_ptr<TQROIU> clipped(list.MergeAllLike(&reference));
    EXPECT_EQ(clipped->CountPixels(false), 9) << "3 x 3 of the first item fit";
}

TEST(TQListROIU, ColourItemsMergeIntoAColourRegion)
{
    TQListROIU list;
    auto* colour = new TQROIRGB(2, 1);
    colour->Fill(1);
    colour->FillRGB(1, 2, 3, true);
    // The colour item covers x 1 and 2, leaving x 0 for the grey item, so each can be checked
    // without overlap.
    colour->X0 = 1;
    list.Add(colour);
    list.Add(Item(0, 0, 1, 1, 0x20));
    const std::unique_ptr<TQROIU> merged(list.MergeAll());
    // MergeAll returns the grey base type; the cast shows that a colour item in the list makes the
    // merged region a colour one.
    const auto* result = dynamic_cast<const TQROIRGB*>(merged.get());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->Colours[2][0], PackRGB(1, 2, 3));
    EXPECT_EQ(result->Colours[0][0], 0x202020u) << "a grey item pastes grey colours";
}

TEST(TQListROIU, EmptyList)
{
    TQListROIU list;
    TQListROIU other;
    other.Add(Item(0, 0, 2, 2, 1));
    EXPECT_EQ(list.MaxX(), 0);
    EXPECT_EQ(list.MergeAll(), nullptr);
    // Operations on an empty list report success, even when the other list has an item to offer.
    EXPECT_TRUE(list.FilterMedian(1, false));
    EXPECT_TRUE(list.AndList(&other));
    ScratchFolder folder;
    // An empty list still writes the header line.
    list.SaveToFile(folder.File("empty.txt"));
    EXPECT_EQ(ReadWholeFile(folder.File("empty.txt")),
              "i\tX0\tY0\tmaxX\tmaxY\tArea\tMean\tMedian\n");
}

TEST(TQListROIU, ExportLine)
{
    TQListROIU list;
    TQROIU* item = Item(4, 5, 3, 2, 0);
    // Sets (0, 0), (2, 0) and (1, 1), whose values 1, 9 and 5 below have mean 5 and median 5.
    SetMaskText(*item, {"#.#", ".#."});
    item->Values[0][0] = 1;
    item->Values[1][1] = 5;
    item->Values[2][0] = 9;
    // Lies outside the mask. If it were counted, the area would be 4 and the mean 53.75.
    item->Values[1][0] = 200;
    list.Add(item);
    ScratchFolder folder;
    list.SaveToFile(folder.File("list.txt"));
    EXPECT_EQ(ReadWholeFile(folder.File("list.txt")),
              "i\tX0\tY0\tmaxX\tmaxY\tArea\tMean\tMedian\n0\t4\t5\t3\t2\t3\t5.000000\t5\n");
}

TEST(TQListROIU, RemoveEmptyAndPairedWrappersStopAtTheShorterList)
{
    TQListROIU list;
    // The empty items stand on both sides of the full one, so removal must cope with the indices
    // shifting.
    for (const TMaskRows& rows : {TMaskRows{"..."}, TMaskRows{"###"}, TMaskRows{"..."}})
    {
        TQROIU* item = Item(0, 0, 3, 1, 0);
        SetMaskText(*item, rows);
        list.Add(item);
    }
    EXPECT_TRUE(list.RemoveEmpty());
    ASSERT_EQ(list.Count(), 1);
    // A second item without a partner in the shorter list, which AndList must leave full.
    list.Add(Item(0, 0, 3, 1, 0));
    TQListROIU shorter;
    TQROIU* cut = Item(0, 0, 3, 1, 0);
    SetMaskText(*cut, {"#.#"});
    shorter.Add(cut);
    list.AndList(&shorter);
    EXPECT_EQ(MaskText(*list.Item(0)), (TMaskRows{"#.#"}));
    EXPECT_EQ(MaskText(*list.Item(1)), (TMaskRows{"###"}));
}

TEST(TQListROIU, ThresholdByRegionClearsWhatTheReferenceDoesNotCover)
{
    TQListROIU list;
    TQROIU* item = Item(0, 0, 4, 1, 0);
    for (int x = 0; x < 4; ++x)
        item->Values[x][0] = static_cast<uint8_t>(10 * x);
    list.Add(item);
    // One column narrower than the item, so x 3 has no reference value and is cleared although 30
    // lies above 15.
    TQROIU reference(3, 1);
    reference.Fill(1);
    reference.FillValue(15, true);
    reference.Mask[0][0] = 0;
    list.ThresholdByRegion(&reference, false);
    EXPECT_EQ(MaskText(*item), (TMaskRows{"..#."})) << "x 0: reference mask 0; x 3: not covered";
}

TEST(TQListROIU, SplitOfAGreyRegion)
{
    TQROIU region(4, 2);
    // Columns 0 and 3 do not touch and form two parts, each one pixel wide.
    SetMaskText(region, {"#..#", "#..#"});
    region.Values[3][1] = 77;
    region.X0 = 5;
    const std::unique_ptr<TQListROIU> parts(region.SplitComponents(1));
    ASSERT_EQ(parts->Count(), 2);
    const TQROIU* second = parts->Item(1);
    // The origin of the region and the column within it add up: 5 + 3 = 8.
    EXPECT_EQ(second->X0, 8);
    EXPECT_EQ(second->Width, 1);
    // Values move with the part: source column 3 becomes its column 0, while the row stays 1.
    EXPECT_EQ(second->Values[0][1], 77);
    EXPECT_EQ(parts->Item(0)->ClassName(), L"TQROIU");
}
// A null region or list is refused like the base region list refuses it: nothing changes and
// nothing is read through the pointer.
TEST(TQListROIU, NullArgumentsChangeNothing)
{
    TQListROIU list;
    list.Add(Item(0, 0, 2, 2, 50));
    EXPECT_EQ(list.MergeAllLike(nullptr), nullptr);
    list.ThresholdByRegion(nullptr, true);
    list.ThresholdByList(nullptr, false);
    EXPECT_EQ(list.Items[0]->CountPixels(false), 4);
    // A null list acts like an empty one in the paired calls: no pair exists, nothing changes and
    // the result is true.
    for (auto op : {&TQListROIU::SubtractList, &TQListROIU::AddList, &TQListROIU::MultiplyList})
        EXPECT_TRUE((list.*op)(nullptr, true)) << "no pair to combine";
    for (auto op : {&TQListROIU::AndList, &TQListROIU::OrList, &TQListROIU::XorList,
                    &TQListROIU::PasteMaskList})
        EXPECT_TRUE((list.*op)(nullptr));
    TQListROIU other;
    other.Add(Item(0, 0, 2, 2, 10));
    // Gives the second form of a missing target. The To calls take the address of a list pointer,
    // and both a null address and the address of a null pointer must be refused with false.
    TQListROIU* none = nullptr;
    for (auto op :
         {&TQListROIU::SubtractListTo, &TQListROIU::AddListTo, &TQListROIU::MultiplyListTo})
    {
        EXPECT_FALSE((list.*op)(nullptr, &other, true));
        EXPECT_FALSE((list.*op)(&none, &other, true));
    }
    // A single region is a required operand, so null gives false here, not the true that a null
    // list gives.
    for (auto op : {&TQListROIU::SubtractROI, &TQListROIU::AddROI, &TQListROIU::MultiplyROI})
        EXPECT_FALSE((list.*op)(nullptr, true));
    // The original value 50 shows that none of the refused calls did arithmetic on the item.
    EXPECT_EQ(list.Items[0]->Values[1][1], 50);
    EXPECT_EQ(list.Items[0]->CountPixels(false), 4);
}
} // namespace
