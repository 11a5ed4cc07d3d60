/*
 * Checks the summed tables of a grey picture and the code that reads them against slower direct
 * computations. RecurrenceTable rebuilds a table from the pixels, TableRows flattens the library's
 * table into the same row order, and PixelSum adds a rectangle pixel by pixel. The tests go from
 * the tables themselves to the rectangle sums taken from them, then to the Haar feature responses
 * that are differences of such sums. A last test covers the selection of a connected patch around
 * a seed point. The library calls return raw pointers, which the tests put into a unique_ptr at
 * once.
 */
#include "GreyPicture.h"
#include "MaskText.h"
#include "imaging/QHaar.h"
#include "imaging/QROID.h"
#include "imaging/QROII.h"
#include "imaging/QROIU.h"
#include "platform/core/Services.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The table's values row by row, as Out (an int table's as the unsigned sums they stand for).
template <class Out = double, class Table> std::vector<Out> TableRows(const Table& table)
{
    std::vector<Out> values;
    // Values is indexed column first, so y has to be the outer loop to give rows. With Out =
    // uint32_t a negative int entry becomes its value modulo 2^32, which is the unsigned sum it
    // stands for.
    for (int y = 0; y < table.Height; ++y)
        for (int x = 0; x < table.Width; ++x)
            values.push_back(static_cast<Out>(table.Values[x][y]));
    return values;
}

// The sum of the pixels x0 .. x1 - 1 by y0 .. y1 - 1, read directly.
int PixelSum(const TQROIU& grey, int x0, int y0, int x1, int y1)
{
    // Both ranges are half open, so x0 == x1 or y0 == y1 gives 0. The random rectangle test relies
    // on this, since its widths and heights can be 0.
    int sum = 0;
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y)
            sum += grey.Values[x][y];
    return sum;
}

// The tables by the four-term recurrence I(x, y) = t + I(x - 1, y) + I(x, y - 1) - I(x - 1,
// y - 1), t = v or v squared, in the arithmetic each kind of table is defined in (wrapping 32-bit
// sums for the int tables, exact sums for the double ones), row by row.
template <class Sum> std::vector<Sum> RecurrenceTable(const TQROIU& grey, bool squared)
{
    const auto w = static_cast<size_t>(grey.Width);
    const auto h = static_cast<size_t>(grey.Height);
    std::vector<Sum> table(w * h);
    // Returns a reference, so the same lambda reads the finished neighbours and stores the new
    // entry. The index is row by row, matching TableRows.
    auto at = [&](size_t x, size_t y) -> Sum& { return table[y * w + x]; };
    // Going up in x and y means that the left, upper and upper-left entries are final before an
    // entry that needs them is computed.
    for (size_t x = 0; x < w; ++x)
        for (size_t y = 0; y < h; ++y)
        {
            // The pixel is widened to Sum before it is squared, so that the product and the sums
            // follow the arithmetic of the table kind: modulo 2^32 for uint32_t, exact for
            // int64_t.
            const Sum v = grey.Values[x][y];
            Sum sum = squared ? v * v : v;
            if (x > 0)
                sum += at(x - 1, y);
            if (y > 0)
                sum += at(x, y - 1);
            // The upper-left block is contained in both the left and the upper sum, so it is taken
            // off once. For the rows 1 2 / 3 4 the last entry is 4 + 4 + 3 - 1 = 10.
            if (x > 0 && y > 0)
                sum -= at(x - 1, y - 1);
            at(x, y) = sum;
        }
    return table;
}

struct TTableSize
{
    // Used as the test name suffix, so it must be unique in the table and made of letters and
    // digits.
    const char* Name;
    int Width;
    int Height;
    int Value; // -1: random values
};

class IntegralTables : public testing::TestWithParam<TTableSize>
{
};
} // namespace

// Every table equals the recurrence exactly, whatever the column height (shorter than, equal to
// or not a multiple of the eight pixels the column loop is unrolled by); a bright picture wraps
// the squared int table past 2^32 while the double table stays exact.
TEST_P(IntegralTables, EqualTheFourTermRecurrence)
{
    const TTableSize& size = GetParam();
    auto grey = RandomGrey(size.Width, size.Height, 11);
    // A fixed value replaces the random pixels; only the size that has to overflow the squared int
    // table uses it.
    if (size.Value >= 0)
        grey->FillValue(static_cast<uint8_t>(size.Value), true);
    for (const bool squared : {false, true})
    {
        SCOPED_TRACE(squared ? "squared" : "plain");
        const std::unique_ptr<TQROII> ii(squared ? grey->IntegralImageSquared()
                                                 : grey->IntegralImage());
        const std::unique_ptr<TQROID> iid(squared ? grey->IntegralImageSquaredD()
                                                  : grey->IntegralImageD());
        EXPECT_EQ(TableRows<uint32_t>(*ii), RecurrenceTable<uint32_t>(*grey, squared));
        // Sums in int64_t serve as the reference for the double table. The largest is 300 * 300 *
        // 255 * 255 = 5852250000, above 2^32 but far below 2^53, so the conversion to double loses
        // nothing and an exact comparison is fair.
        const std::vector<int64_t> exact = RecurrenceTable<int64_t>(*grey, squared);
        EXPECT_EQ(TableRows(*iid), std::vector<double>(exact.begin(), exact.end()));
        // The mask of the table has to mark the whole picture as valid, not just the values be
        // right.
        EXPECT_EQ(ii->CountPixels(false), size.Width * size.Height);
    }
}

// The heights 7, 8 and 17 give a tail alone, one full block of eight, and two blocks with one
// pixel left over. The one-pixel, one-row and one-column sizes leave out the left or upper
// neighbour in the recurrence.
INSTANTIATE_TEST_SUITE_P(
    Sizes, IntegralTables,
    testing::Values(TTableSize{"OnePixel", 1, 1, -1}, TTableSize{"OneRow", 19, 1, -1},
                    TTableSize{"OneColumn", 1, 19, -1}, TTableSize{"SevenHigh", 6, 7, -1},
                    TTableSize{"EightHigh", 5, 8, -1}, TTableSize{"EightsAndATail", 9, 17, -1},
                    TTableSize{"SquaresWrap", 300, 300, 255}),
    [](const testing::TestParamInfo<TTableSize>& testInfo)
    { return std::string(testInfo.param.Name); });

TEST(IntegralImage, TwoByTwoTablesInEveryForm)
{
    const auto grey = GreyFromRows({{1, 2}, {3, 4}});
    // By rows: 1, 1 + 2 = 3, 1 + 3 = 4, and 10 for all four pixels. The squares give 1, 1 + 4 = 5,
    // 1 + 9 = 10 and 30.
    const std::vector<double> plain{1, 3, 4, 10};
    const std::vector<double> squared{1, 5, 10, 30};
    EXPECT_EQ(TableRows(*std::unique_ptr<TQROII>(grey->IntegralImage())), plain);
    EXPECT_EQ(TableRows(*std::unique_ptr<TQROID>(grey->IntegralImageD())), plain);
    EXPECT_EQ(TableRows(*std::unique_ptr<TQROII>(grey->IntegralImageSquared())), squared);
    EXPECT_EQ(TableRows(*std::unique_ptr<TQROID>(grey->IntegralImageSquaredD())), squared);
}

TEST(IntegralImage, RectangleSumsAndRectanglesOffTheTable)
{
    const auto grey = GreyFromRows({{1, 2}, {3, 4}});
    const std::unique_ptr<TQROII> ii(grey->IntegralImage());
    const std::unique_ptr<TQROID> iid(grey->IntegralImageD());
    struct TCase
    {
        TRect Rect;
        bool Inside;
        double Sum;
    };
    // Right and bottom are excluded: (1, 1, 2, 2) is the single pixel 4 and (0, 0, 2, 1) the upper
    // row, 1 + 2 = 3. An empty rectangle inside the picture succeeds with 0, while one that sticks
    // out, or whose left lies right of its right side, is refused.
    for (const TCase& c : std::vector<TCase>{{TRect(1, 1, 2, 2), true, 4},
                                             {TRect(0, 0, 2, 2), true, 10},
                                             {TRect(0, 0, 2, 1), true, 3},
                                             {TRect(1, 0, 1, 2), true, 0},
                                             {TRect(-1, 0, 1, 1), false, 0},
                                             {TRect(0, 0, 3, 2), false, 0},
                                             {TRect(1, 1, 0, 2), false, 0}})
    {
        // Starting from -1 shows that RectSum also writes its result when it refuses: the sum must
        // then be 0, not left as it was.
        double intSum = -1;
        double doubleSum = -1;
        EXPECT_EQ(TQROIU::RectSum(ii.get(), c.Rect, intSum), c.Inside);
        EXPECT_EQ(TQROIU::RectSum(iid.get(), c.Rect, doubleSum), c.Inside);
        EXPECT_EQ(intSum, c.Sum);
        EXPECT_EQ(doubleSum, c.Sum);
    }
    double sum = 0;
    // This overload takes x, y, width and height. The same four numbers read as a TRect would be
    // empty and give 0 instead of 4.
    EXPECT_TRUE(TQROIU::RectSum(ii.get(), 1, 1, 1, 1, sum));
    EXPECT_EQ(sum, 4);
}

TEST(IntegralImage, RandomRectangleSumsMatchThePixels)
{
    const auto grey = RandomGrey(23, 17, 5);
    const std::unique_ptr<TQROII> ii(grey->IntegralImage());
    const std::unique_ptr<TQROID> iid(grey->IntegralImageD());
    for (int x = 0; x < 23; x += 3)
        for (int y = 0; y < 17; y += 2)
        {
            // The remainders keep x + w <= 23 and y + h <= 17, so no rectangle leaves the picture.
            // For x = 3, y = 2 they give w = 23 % 21 = 2 and h = 13 % 16 = 13.
            const int w = (x * 7 + y) % (24 - x);
            const int h = (y * 5 + x) % (18 - y);
            double a = 0;
            double b = 0;
            ASSERT_TRUE(TQROIU::RectSum(ii.get(), x, y, w, h, a));
            ASSERT_TRUE(TQROIU::RectSum(iid.get(), x, y, w, h, b));
            EXPECT_EQ(a, PixelSum(*grey, x, y, x + w, y + h));
            EXPECT_EQ(b, a);
        }
}

TEST(IntegralImage, TiltedTableStartsWithTheFirstColumn)
{
    const auto grey = RandomGrey(5, 6, 9);
    const std::unique_ptr<TQROII> t(grey->IntegralImageTilted());
    // Column 0 has no column to its left to add, so its entries are the plain pixels. The entry
    // checked afterwards is in row 2, where both diagonal neighbours, rows 1 and 3, exist.
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(t->Values[0][y], grey->Values[0][y]);
    // A second column sums its own and the first column's value with the diagonal neighbours.
    EXPECT_EQ(t->Values[1][2],
              grey->Values[1][2] + grey->Values[0][2] + grey->Values[0][1] + grey->Values[0][3]);
}

TEST(HaarEvaluation, TwoBandResponseIsTheUpperMinusTheLowerBand)
{
    const auto grey = RandomGrey(20, 16, 3);
    auto feature = std::make_unique<TQHaarFeature>();
    feature->MakeDoubleHaarFeature(4, 6);
    // No tables are passed in, and the call still has to deliver a full response.
    const std::unique_ptr<TQROII> response(
        grey->EvaluateHaarFeature(feature.get(), nullptr, nullptr));
    ASSERT_TRUE(response);
    // Bounds (-2, -3, 2, 3): anchors 2 .. 17 by 3 .. 12 fit.
    int written = 0;
    for (int px = 0; px < 20; ++px)
        for (int py = 0; py < 16; ++py)
        {
            // An anchor fits when the whole 4 by 6 window around it lies in the picture; elsewhere
            // both the mask and the value must be 0.
            const bool fits = px >= 2 && px < 18 && py >= 3 && py < 13;
            ASSERT_EQ(response->Mask[px][py], fits ? 1 : 0) << px << "," << py;
            if (!fits)
            {
                EXPECT_EQ(response->Values[px][py], 0);
                continue;
            }
            ++written;
            // The window starts one pixel after the bound: px = 2 covers columns 1 to 4, just as
            // the difference of the table entries at columns 4 and 0 does. The bands are three
            // rows high each.
            const int x = px - 2 + 1;
            const int y = py - 3 + 1;
            EXPECT_EQ(response->Values[px][py], PixelSum(*grey, x, y, x + 4, y + 3) -
                                                    PixelSum(*grey, x, y + 3, x + 4, y + 6));
        }
    EXPECT_EQ(written, 16 * 10);
}

TEST(HaarEvaluation, ListResultsFollowTheListAndRefuseAFailedCheck)
{
    TInstalledScriptedMessageBoxes boxes;
    const auto grey = RandomGrey(30, 30, 4);
    TQHaarFeatureList list;
    list.MakeAndAddAllTripleHaarFeatures(8, 8, 45);
    list.AddFeature(new TQHaarFeature); // no rectangles: fits nowhere
    const std::unique_ptr<TQROII> ii(grey->IntegralImage());
    const std::unique_ptr<TQListTemplate<TQROII>> results(
        grey->EvaluateHaarFeatures(&list, ii.get(), nullptr));
    ASSERT_TRUE(results);
    // Steps of 45 degrees give four features, and the one without rectangles makes five.
    ASSERT_EQ(results->Count(), 5);
    EXPECT_GT(results->Item(0)->CountPixels(false), 0);
    EXPECT_GT(results->Item(1)->CountPixels(false), 0); // the 45-degree table made on demand
    // A feature that fits nowhere still gets a result, with an empty mask, so that result i
    // belongs to feature i.
    EXPECT_EQ(results->Item(4)->CountPixels(false), 0);
    // A uniform picture gives the balanced upright features (0 and 90 degrees) the response 0.
    TQROIU flat(30, 30);
    flat.FillValue(77, true);
    const std::unique_ptr<TQListTemplate<TQROII>> flatResults(
        flat.EvaluateHaarFeatures(&list, nullptr, nullptr));
    // With steps of 45 degrees, the indices 0 and 2 are the features at 0 and 90 degrees.
    for (const int upright : {0, 2})
        for (int x = 0; x < 30; ++x)
            for (int y = 0; y < 30; ++y)
                ASSERT_EQ(flatResults->Item(upright)->Values[x][y], 0);
    // The feature without rectangles passes the check silently, so the two messages counted at the
    // end come from the broken one alone.
    EXPECT_TRUE(boxes.Shown().empty());

    TQHaarFeatureList empty;
    const std::unique_ptr<TQListTemplate<TQROII>> none(
        grey->EvaluateHaarFeatures(&empty, nullptr, nullptr));
    // An empty list gives an empty result list. Null is the answer to a failed check.
    ASSERT_TRUE(none);
    EXPECT_EQ(none->Count(), 0);

    auto* broken = new TQHaarFeature;
    broken->AddRect(new TQHaar(0, 0, 2, 2, 1, 0, 0));
    list.AddFeature(broken);
    // One bad feature refuses the whole list, although the five before it are usable. The list
    // reports this with a single message of its own, and the direct call below adds the feature's.
    EXPECT_EQ(grey->EvaluateHaarFeatures(&list, nullptr, nullptr), nullptr);
    EXPECT_EQ(grey->EvaluateHaarFeature(broken, nullptr, nullptr), nullptr);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].Text, L"TQHaarFeatureList Check ERROR!!!");
    EXPECT_EQ(boxes.Shown()[1].Text, L"TQHaarFeature Check ERROR!!!");
}

TEST(SelectRegionAtPoint, KeepsTheConnectedPatchOfTheSeed)
{
    const auto grey = GreyFromRows({{5, 5, 0, 0, 5}, {5, 0, 0, 0, 5}, {0, 0, 6, 0, 5}});
    grey->Fill(0); // the mask is not consulted
    // The arguments are the tolerance, x and y. The seed is a 5 in the last column; the 5s at the
    // upper left have the same value but are not connected to it.
    const std::unique_ptr<TQROIL> exact(grey->SelectRegionAtPoint(0, 4, 1));
    EXPECT_EQ(MaskText(*exact), (TMaskRows{"....#", "....#", "....#"}));
    // The seed is a 0, so a tolerance of 1 takes in neither the 5s nor the 6.
    const std::unique_ptr<TQROIL> tolerant(grey->SelectRegionAtPoint(1, 0, 2));
    EXPECT_EQ(MaskText(*tolerant), (TMaskRows{"..##.", ".###.", "##.#."}));
    // x = 5 is one past the last column. The result is an empty region of the picture's size, not
    // null.
    const std::unique_ptr<TQROIL> outside(grey->SelectRegionAtPoint(0, 5, 0));
    EXPECT_EQ(outside->CountPixels(false), 0);
    EXPECT_EQ(outside->Width, 5);
}
