/*
 * Checks the two building blocks of the imaging classes: a matrix made of column pointers into one
 * block, and the owning list template. The matrix tests cover layout, zeroed contents, release and
 * refused sizes. The list tests use a small item class that records its size and how often it was
 * drawn, so that copies, kept objects and order become visible. Items passed to a list
 * successfully belong to it from then on.
 */
#include "imaging/QMatrix.h"

#include "CaseName.h"

#include <complex>
#include <gtest/gtest.h>

namespace
{
TEST(CreateMatrix, ColumnsAreContiguousRunsOfOneZeroedBlock)
{
    int** m = nullptr;
    ASSERT_TRUE(CreateMatrix(m, 3, 2));
    // The first index is the column. With 3 columns of 2 elements, m[2][1] is element 2 * 2 + 1 =
    // 5, so code may walk the whole block from m[0].
    EXPECT_EQ(m[1] - m[0], 2);
    EXPECT_EQ(&m[2][1], m[0] + 5); // the last element of the block
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(m[0][i], 0);
    // Release also resets the caller's pointer, so no dangling address stays behind.
    ReleaseMatrix(m);
    EXPECT_EQ(m, nullptr);
}

TEST(CreateMatrix, ComplexElementsStartAtZero)
{
    std::complex<double>** m = nullptr;
    CreateMatrix(m, 2, 2);
    EXPECT_EQ(m[1][1], std::complex<double>(0, 0));
    ReleaseMatrix(m);
}

TEST(CreateMatrix, WidthOrHeightZeroCreatesAndReleasesSafely)
{
    uint8_t** narrow = nullptr;
    // With no columns the pointer is still not null, so a zero width cannot be mistaken for a
    // failed creation.
    CreateMatrix(narrow, 0, 5);
    ASSERT_NE(narrow, nullptr);
    ReleaseMatrix(narrow);
    uint8_t** flat = nullptr;
    CreateMatrix(flat, 4, 0);
    ReleaseMatrix(flat);
    EXPECT_EQ(flat, nullptr);
}

// A size that must be refused. 50000 x 50000 is 2500000000, above the largest 32-bit signed value
// 2147483647, although each side alone is harmless.
struct TBadSize
{
    const char* Name;
    long X;
    long Y;
};

class CreateMatrixRefuses : public testing::TestWithParam<TBadSize>
{
};

TEST_P(CreateMatrixRefuses, WithTheLibraryMessage)
{
    // Has to be still null after the exception, so that no half-built matrix reaches the caller.
    uint8_t** m = nullptr;
    try
    {
        CreateMatrix(m, GetParam().X, GetParam().Y);
        FAIL() << "no exception";
    }
    catch (const EOutOfMemory& e) // so that the picture's loader reports it as too large
    {
        EXPECT_EQ(e.Message(), L"Zorvat: Can not create matrix with new - CreateMatrix(T**& m, "
                               L"long maxX, long maxY)");
    }
    EXPECT_EQ(m, nullptr);
}

// 65536 x 65536 wraps to 0 as a 32-bit product; it must not become a tiny matrix.
INSTANTIATE_TEST_SUITE_P(Sizes, CreateMatrixRefuses,
                         testing::Values(TBadSize{"NegativeWidth", -1, 10},
                                         TBadSize{"NegativeHeight", 10, -3},
                                         TBadSize{"ProductWrapsIn32Bits", 65536, 65536},
                                         TBadSize{"ProductAboveIntRange", 50000, 50000}),
                         TCaseName());

// A drawable item that records how it was copied.
class TItem : public TQDataObject
{
    VX_CLASS(TItem, TQDataObject)
public:
    TItem(int w, int h) : W(w), H(h) {}
    // During construction the virtual call resolves to this class's Assign, and W and H have
    // already been set to 0 by their initialisers.
    explicit TItem(const TItem* source) { Assign(source, false); }
    void Assign(const TQObject* source, bool keepDisplay) override
    {
        TQDataObject::Assign(source, keepDisplay);
        // A source of another type leaves the size as it is; only the base class part is applied.
        if (const auto* item = dynamic_cast<const TItem*>(source))
        {
            W = item->W;
            H = item->H;
        }
    }
    // Never touches the bitmap, which lets a test draw the list with a null one.
    void DrawTo(TBitmap*, double, double) override { ++Draws; }
    void GetExtent(int& width, int& height) override
    {
        width = W;
        height = H;
    }
    int W = 0;
    int H = 0;
    int Draws = 0;
};

using TItemList = TQListTemplate<TItem>;

// Items are square and named by their width, so a list can be described by plain numbers.
std::unique_ptr<TItemList> ListOf(std::initializer_list<int> widths)
{
    auto list = std::make_unique<TItemList>();
    for (int w : widths)
        list->Add(new TItem(w, w));
    return list;
}

TEST(QListTemplate, AssignShrinksToTheSourceCountUpdatingKeptItems)
{
    auto target = ListOf({1, 2, 3, 4, 5});
    // Kept to show that assigning reuses the existing item at the same index and only changes its
    // contents.
    TItem* first = target->Item(0);
    const auto source = ListOf({7, 8});
    target->Assign(source.get(), false);
    ASSERT_EQ(target->Count(), 2);
    EXPECT_EQ(target->Item(0), first); // updated in place, not replaced
    EXPECT_EQ(target->Item(0)->W, 7);
    EXPECT_EQ(target->Item(1)->W, 8);
}

TEST(QListTemplate, AssignGrowsWithCopiesThatTakeTheListSurface)
{
    auto target = ListOf({1, 2});
    auto* surface = reinterpret_cast<TQImage*>(0x1000); // only stored, never used
    // Set before the list grows: the three items added by Assign must receive this surface just
    // like the two that were already there.
    target->SetDisplay(surface);
    const auto source = ListOf({5, 6, 7, 8, 9});
    target->Assign(source.get(), false);
    ASSERT_EQ(target->Count(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(target->Item(i)->W, 5 + i);
        EXPECT_EQ(target->Item(i)->Display, surface);
        EXPECT_NE(target->Item(i), source->Item(i));
    }
}

TEST(QListTemplate, ExtentIsTheLargestOfTheItemsAndUntouchedWhenEmpty)
{
    TItemList empty;
    int w = 99;
    int h = 77;
    empty.GetExtent(w, h);
    EXPECT_EQ(w, 99);
    EXPECT_EQ(h, 77);

    TItemList list;
    list.Add(new TItem(10, 3));
    list.Add(new TItem(4, 8));
    w = 100;
    h = 100;
    // Width comes from the first item and height from the second, giving 10 x 8. The starting 100
    // must be overwritten, not treated as a minimum.
    list.GetExtent(w, h);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 8);
}

TEST(QListTemplate, InsertExchangeAndDrawFollowTheOrder)
{
    auto list = ListOf({1, 3});
    list->Insert(1, new TItem(2, 2));
    // Index 3 equals the count, which is allowed and appends. The widths are then 1, 2, 3, 4, and
    // the exchange of the ends gives 4, 2, 3, 1.
    list->Insert(3, new TItem(4, 4));
    list->Exchange(0, 3);
    std::vector<int> widths;
    for (TItem* item : list->Items)
        widths.push_back(item->W);
    EXPECT_EQ(widths, (std::vector<int>{4, 2, 3, 1}));
    list->DrawTo(nullptr, 1, 1);
    for (TItem* item : list->Items)
        EXPECT_EQ(item->Draws, 1);
    // Lives on the stack, so a list that kept or deleted it after throwing would corrupt memory.
    TItem stray(0, 0); // a refused item stays the caller's
    EXPECT_THROW(list->Insert(6, &stray), EListError);
    EXPECT_THROW(list->Exchange(0, 4), EListError);
    EXPECT_THROW(list->Item(-1), EListError);
}
} // namespace
