/*
 * Checks a list of line segments through its public calls: text export, extremes, rendering to a
 * bitmap, painting into a mask and copying. The tests create lines with new, hand them to a list
 * and never delete them themselves. Results are then read back from the exported text, the bitmap,
 * the mask rows or the copied list.
 */
#include "imaging/QListLine.h"

#include "MaskText.h"
#include "imaging/QROIL.h"
#include "platform/graphics/Graphics.h"
#include "tests/testing/ScratchFolder.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
const char* const Header = "i\tX0\tY0\txi\tyi\txf\tyf\tLength\n";
}

TEST(ListLine, EmptyListHasNoExtremesAndAnEmptyPicture)
{
    ScratchFolder folder;
    TQListLine lines;
    lines.SaveToFile(folder.File("empty.txt"));
    EXPECT_EQ(ReadWholeFile(folder.File("empty.txt")), Header);
    // 7 and 8 are markers: a call that returns false must leave both arguments as they were.
    double x = 7, y = 8;
    EXPECT_FALSE(lines.MaxXY(x, y));
    EXPECT_FALSE(lines.MinXY(x, y));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    // Even an empty list yields a bitmap object, 0 x 0 and owned by the caller, not null.
    const std::unique_ptr<TBitmap> bitmap(lines.ToBitmap());
    EXPECT_EQ(bitmap->Width(), 0);
    EXPECT_EQ(bitmap->Height(), 0);
}

TEST(ListLine, ExportWritesSinglePrecisionColumns)
{
    ScratchFolder folder;
    TQListLine lines;
    lines.Add(new TQLine(0, 0, 3, 0, 0, 0));
    // The last two arguments, -4 and 5, are the origin, which the export prints ahead of the
    // coordinates.
    lines.Add(new TQLine(0.1, 16777217.0, 1, 2, -4, 5));
    lines.SaveToFile(folder.File("lines.txt"));
    const std::string text = ReadWholeFile(folder.File("lines.txt"));
    std::string firstLine = Header; // appended, not chained: GCC 12 warns falsely on the latter
    firstLine += "0\t0\t0\t0.000000\t0.000000\t3.000000\t0.000000\t3.000000\n";
    // Cutting at the start of row 1 lets the header and row 0 be compared exactly.
    EXPECT_EQ(text.substr(0, text.find("1\t-4")), firstLine);
    // 0.1 prints through float as 0.100000; 16777217 is not a float and becomes 16777216.
    EXPECT_NE(text.find("1\t-4\t5\t0.100000\t16777216.000000\t1.000000\t2.000000\t"),
              std::string::npos);
    lines.SaveToFile(L""); // no name: nothing happens
}

TEST(ListLine, PaintIntoMaskStopsBeforeTheEndAndClips)
{
    TQROIL region(6, 3);
    region.Fill(0);
    TQListLine lines;
    lines.Add(new TQLine(0, 0, 3, 0, 0, 0));
    // Only x 4 and 5 exist in a region 6 wide, so the rest of the line up to x 9 is dropped.
    lines.Add(new TQLine(4, 1, 9, 1, 0, 0)); // leaves the region on the right
    lines.Add(new TQLine(2, 2, 2, 2, 0, 0)); // length 0 sets nothing
    lines.PaintIntoMask(&region, false);
    EXPECT_EQ(MaskText(region), (TMaskRows{"####..", "....##", "......"}));

    // With true the mask is cleared before painting, so this pixel goes although the list paints
    // nothing.
    region.Mask[0][2] = 1;
    TQListLine none;
    none.PaintIntoMask(&region, true);
    EXPECT_EQ(region.CountPixels(false), 0);
}

TEST(ListLine, ColourFollowsCopiesButNotAKeptDisplay)
{
    TQListLine source;
    source.Add(new TQLine(0, 0, 1, 1, 0, 0));
    source.SetColour(0x00FF00);
    EXPECT_EQ(source.Item(0)->Colour, 0x00FF00);
    const TQListLine copy(&source);
    EXPECT_EQ(copy.Colour, 0x00FF00);
    EXPECT_EQ(copy.Count(), 1);

    TQListLine kept;
    // The lines are copied but the default colour 0xFF0000 stays; passing false below takes the
    // source colour as well.
    kept.Assign(&source, true);
    EXPECT_EQ(kept.Colour, 0xFF0000);
    EXPECT_EQ(kept.Count(), 1);
    kept.Assign(&source, false);
    EXPECT_EQ(kept.Colour, 0x00FF00);
}

TEST(ListLine, PictureSizeComesFromTheLargestEndPoint)
{
    TQListLine lines;
    // The far end (9.7, 4.2) needs columns 0 to 9 and rows 0 to 4, hence 10 x 5.
    lines.Add(new TQLine(2.5, 1, 9.7, 4.2, 0, 0));
    const std::unique_ptr<TBitmap> bitmap(lines.ToBitmap());
    EXPECT_EQ(bitmap->Width(), 10);
    EXPECT_EQ(bitmap->Height(), 5);
    double x = 0, y = 0;
    EXPECT_TRUE(lines.MinXY(x, y));
    EXPECT_EQ(x, 2.5);
    EXPECT_EQ(y, 1);
}
