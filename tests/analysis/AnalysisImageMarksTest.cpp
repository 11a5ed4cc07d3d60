/*
 * Object records with small hand-drawn masks are put into a TAnalysisImage, one of its operations
 * is called, and the resulting marks, record fields or list contents are compared with expected
 * ones. Drawing goes to a second holder, TRecordingView, which collects the marks for inspection.
 * TMarksTest builds both holders on a blank 40 x 30 picture; colours come from the global
 * FormOptions, and the static DetailView and OnRecordRemoved must be cleared after each test. The
 * mask border and status text tests at the end need no fixture.
 */
#include "analysis/AnalysisHost.h"
#include "analysis/AnalysisImage.h"
#include "imaging/QROIL.h"
#include "options/FormOptions.h"
#include "platform/core/Exceptions.h"
#include "tests/analysis/PictureTestSupport.h"
#include "tests/imaging/CaseName.h"
#include "tests/testing/ScratchFolder.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace
{

struct TMark
{
    int X;
    int Y;
    TColor Color;
    bool Single;
    bool OwnerVisible;
};

// A picture holder that records its marks instead of painting them, with the owner's
// visibility at the moment of each mark.
class TRecordingView : public TVxImage
{
public:
    TRecordingView(TImage* owner, const String& fileName) : TVxImage(owner, 1, fileName) {}
    void MarkPixel(int x, int y, TColor color, bool single) override
    {
        // The visibility has to be read here, because the drawing method may show the owner again
        // before it returns and the test could not see the hidden phase.
        Marks.push_back({x, y, color, single, Owner->Visible()});
    }
    // Marks stay in call order with duplicates kept, so tests can check sequence and count as well
    // as position.
    std::vector<TMark> Marks;
};

using TPointSet = std::set<std::pair<int, int>>;

// A set forgets order and repeated marks. Tests that care about how often a pixel was marked
// compare the size of the mark list separately.
TPointSet PositionsOf(const std::vector<TMark>& marks)
{
    TPointSet points;
    for (const TMark& m : marks)
        points.insert({m.X, m.Y});
    return points;
}

// The points of a list at the offset, as picture positions.
TPointSet Shifted(const TContourPoints& points, int x0, int y0)
{
    TPointSet shifted;
    for (int k = 0; k < points.Count; ++k)
        shifted.insert({x0 + points.X.Items[k], y0 + points.Y.Items[k]});
    return shifted;
}

// Object data from rows of text ('#' inside) at an offset, with its contour.
TAnalysisData* MakeData(int x0, int y0, const std::vector<std::string>& rows)
{
    // The first row sets the width, so there must be at least one row and no row may be shorter.
    // The caller receives ownership, and either wraps the result or passes it on to AddRecord.
    const int height = static_cast<int>(rows.size());
    const int width = static_cast<int>(rows[0].size());
    auto* data = new TAnalysisData(width, height);
    data->X0 = x0;
    data->Y0 = y0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            data->Mask[x][y] = rows[y][x] == '#' ? 1 : 0;
    // The contour is derived from the mask, so this must follow the filling loop. Its points are
    // relative to the object; X0 and Y0 are added when drawing.
    data->FindContour();
    return data;
}

// Its contour is the ring of eight pixels around the centre.
const std::vector<std::string> Square3 = {"###", "###", "###"};

class TMarksTest : public TPictureTest
{
protected:
    void SetUp() override
    {
        TPictureTest::SetUp();
        // The options are created once and kept for the following tests; TearDown does not delete
        // them.
        if (!FormOptions)
            FormOptions = new TFormOptions(nullptr);
        // Both holders take their picture from a file, so a blank one is saved first.
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetSize(40, 30);
        const String file = Folder.File("blank.bmp");
        bitmap.SaveToFile(file);
        Image = std::make_unique<TAnalysisImage>(ImageControl.get(), 1, file);
        View = std::make_unique<TRecordingView>(ViewControl.get(), file);
    }
    void TearDown() override
    {
        // Both statics outlive the fixture. Left set, DetailView would point to a destroyed view
        // and OnRecordRemoved would refer to local variables of a finished test.
        TAnalysisImage::DetailView = nullptr;
        TAnalysisImage::OnRecordRemoved = nullptr;
        TPictureTest::TearDown();
    }

    TObjectRecord* AddObject(int x0, int y0, const std::vector<std::string>& rows, int status,
                             int orig)
    {
        TObjectRecord* record = Image->Records->AddRecord(MakeData(x0, y0, rows), status);
        // AddRecord receives the current status only. The original status is set apart from it
        // because the rules for manual changes look at the original one.
        record->OrigStatus = orig;
        return record;
    }
    // These objects all lie on the same spot, which is fine where marks are told apart by record
    // order and colour.
    TObjectRecord* AddObject(int status) { return AddObject(1, 1, Square3, status, status); }

    int RecordCount() const { return Image->Records->Items.Count(); }

    // The colours of the marks, one per record in order; fails when a record's marks differ.
    std::vector<TColor> ColoursPerRecord() const
    {
        std::vector<TColor> colours;
        // Runs through the marks across record boundaries: each record is expected to own as many
        // consecutive marks as its contour has points.
        size_t next = 0;
        for (int i = 0; i < RecordCount(); ++i)
        {
            const int count = Image->Records->Record(i)->Data->Contour.Count;
            EXPECT_GT(count, 0);
            // Checked access makes the test fail with an exception when too few marks were made,
            // instead of reading past the end.
            colours.push_back(View->Marks.at(next).Color);
            for (int k = 0; k < count; ++k, ++next)
                EXPECT_EQ(View->Marks.at(next).Color, colours.back()) << "record " << i;
        }
        // Marks left over after the last record would mean that something was drawn twice or did
        // not belong to a record.
        EXPECT_EQ(next, View->Marks.size());
        return colours;
    }

    // Members are destroyed in reverse order, so the holders go before the controls they point to,
    // and the folder with the picture file goes last.
    ScratchFolder Folder;
    std::unique_ptr<TImage> ImageControl = MakeControl(40, 30);
    std::unique_ptr<TImage> ViewControl = MakeControl(40, 30);
    std::unique_ptr<TAnalysisImage> Image;
    std::unique_ptr<TRecordingView> View;
};

// ---- Marking contours and skeletons ---------------------------------------------------------

TEST_F(TMarksTest, ContourMarksEveryPointAtItsPicturePositionWithTheOwnerHidden)
{
    std::unique_ptr<TAnalysisData> data(MakeData(7, 4, {"####.", "#..##", "#####"}));
    ASSERT_GT(data->Contour.Count, 0);

    Image->DrawContour(data.get(), clYellow, View.get(), true);

    // Must stop the test on a mismatch, since the loop below indexes both lists by the same k.
    ASSERT_EQ(static_cast<int>(View->Marks.size()), data->Contour.Count);
    for (int k = 0; k < data->Contour.Count; ++k)
    {
        const TMark& m = View->Marks[k];
        EXPECT_EQ(m.X, 7 + data->Contour.X.Items[k]);
        EXPECT_EQ(m.Y, 4 + data->Contour.Y.Items[k]);
        EXPECT_EQ(m.Color, clYellow);
        EXPECT_TRUE(m.Single);
        EXPECT_FALSE(m.OwnerVisible);
    }
    // The owner was hidden during the marking and has to be visible again once it is done.
    EXPECT_TRUE(ViewControl->Visible());
}

TEST_F(TMarksTest, ContourOnAHiddenOwnerLeavesItHidden)
{
    std::unique_ptr<TAnalysisData> data(MakeData(0, 0, Square3));
    // Restoring means returning to the state before the call: an owner that was hidden already
    // must not be shown by the drawing.
    ViewControl->SetVisible(false);

    Image->DrawContour(data.get(), clRed, View.get(), false);

    EXPECT_FALSE(View->Marks.empty());
    EXPECT_FALSE(View->Marks[0].Single);
    EXPECT_FALSE(ViewControl->Visible());
}

TEST_F(TMarksTest, ContourMarksOnThePaintedPictureOfARealHolder)
{
    std::unique_ptr<TAnalysisData> data(MakeData(10, 5, Square3));
    TVxImage painted(ViewControl.get(), 1, Folder.File("blank.bmp"));
    // The centre of the square placed at (10, 5). Its colour is sampled before drawing, so the
    // test need not assume what a blank picture looks like.
    const TColor blank = PixelOf(*ViewControl, 11, 6);
    ASSERT_NE(blank, clLime);

    Image->DrawContour(data.get(), clLime, &painted, true);

    // A 3 x 3 square's contour is its ring; its centre stays blank.
    for (int x = 10; x < 13; ++x)
        for (int y = 5; y < 8; ++y)
            EXPECT_EQ(PixelOf(*ViewControl, x, y), x == 11 && y == 6 ? blank : clLime)
                << x << "," << y;
    // The first column to the right of the square, to catch marks that spill over.
    EXPECT_EQ(PixelOf(*ViewControl, 13, 5), blank);
}

struct TThickCase
{
    std::string Name;
    int Size;
    int Side;
};

class ThickContour : public TMarksTest, public testing::WithParamInterface<TThickCase>
{
};

TEST_P(ThickContour, MarksASquareOfBlocksAroundEveryPoint)
{
    // The contour is written by hand instead of traced, which gives two known centres: (1, 2) and
    // (3, 0) at the offset (10, 20) become (11, 22) and (13, 20).
    std::unique_ptr<TAnalysisData> data(new TAnalysisData(5, 5));
    data->X0 = 10;
    data->Y0 = 20;
    data->Contour.Append(1, 2);
    data->Contour.Append(3, 0);
    const int h = GetParam().Side / 2;

    Image->DrawThickContour(data.get(), clRed, View.get(), GetParam().Size);

    const int side = GetParam().Side;
    // The squares overlap, and shared pixels are marked twice. With side 3 there are 18 marks but
    // 17 positions, as (12, 21) belongs to both; with side 5 there are 50 marks on 41 positions.
    ASSERT_EQ(View->Marks.size(), size_t(2 * side * side));
    TPointSet expected;
    for (auto [cx, cy] : {std::pair{11, 22}, std::pair{13, 20}})
        for (int x = cx - h; x <= cx + h; ++x)
            for (int y = cy - h; y <= cy + h; ++y)
                expected.insert({x, y});
    EXPECT_EQ(PositionsOf(View->Marks), expected);
    for (const TMark& m : View->Marks)
    {
        EXPECT_FALSE(m.Single);
        // Unlike DrawContour, the thick form leaves the owner visible while it marks.
        EXPECT_TRUE(m.OwnerVisible);
    }
}

// The cases fit a half width of Size / 2 in whole numbers, but at least 1: sizes up to 3 and
// negative ones give side 3, while 4 and 5 give 2 * 2 + 1 = 5.
INSTANTIATE_TEST_SUITE_P(Sizes, ThickContour,
                         testing::Values(TThickCase{"Size0", 0, 3}, TThickCase{"Size1", 1, 3},
                                         TThickCase{"Size2", 2, 3}, TThickCase{"Size3", 3, 3},
                                         TThickCase{"Size4", 4, 5}, TThickCase{"Size5", 5, 5},
                                         TThickCase{"Negative", -6, 3}),
                         TCaseName());

TEST_F(TMarksTest, DashedContourDrawsFifteenPointsAndSkipsFifteen)
{
    std::unique_ptr<TAnalysisData> data(new TAnalysisData(50, 2));
    // A negative offset puts the first three points left of the picture. They must still reach
    // MarkPixel, and they count in the dash pattern.
    data->X0 = -3;
    for (int k = 0; k < 40; ++k)
        data->Contour.Append(k, 1);

    Image->DrawDashedContour(data.get(), clBlue, View.get(), true);

    std::vector<int> drawn;
    for (const TMark& m : View->Marks)
    {
        // Adding 3 undoes the offset and gives back the index k of the contour point.
        drawn.push_back(m.X + 3);
        EXPECT_EQ(m.Y, 1);
        EXPECT_TRUE(m.Single);
    }
    std::vector<int> expected;
    // Points 0 to 14 are drawn, 15 to 29 skipped, and the next dash is cut short by the end of the
    // list after 30 to 39: 25 marks in total.
    for (int k = 0; k < 40; ++k)
        if (k < 15 || k >= 30)
            expected.push_back(k);
    EXPECT_EQ(drawn, expected);
}

TEST_F(TMarksTest, SkeletonMarksBlocksAtPicturePositions)
{
    std::unique_ptr<TAnalysisData> data(MakeData(5, 6, Square3));
    // MakeData finds the contour only, so the skeleton points are added by hand. At the offset (5,
    // 6) they land on (6, 6) and (6, 8).
    data->Skeleton.Append(1, 0);
    data->Skeleton.Append(1, 2);

    Image->DrawSkeleton(data.get(), clGreen, View.get());

    EXPECT_EQ(PositionsOf(View->Marks), (TPointSet{{6, 6}, {6, 8}}));
    for (const TMark& m : View->Marks)
        EXPECT_FALSE(m.Single);
}

TEST_F(TMarksTest, ListsAreMergedAtTheirOffsets)
{
    TAnalysisDataList list;
    // The list takes ownership and Add returns the index, through which the pointer is fetched
    // back for the checks. It stays valid as long as the list does.
    TAnalysisData* a = list[list.Add(std::unique_ptr<TAnalysisData>(MakeData(2, 3, Square3)))];
    TAnalysisData* b =
        list[list.Add(std::unique_ptr<TAnalysisData>(MakeData(20, 10, {"##", "##"})))];
    a->Skeleton.Append(1, 1);
    b->Skeleton.Append(0, 1);

    Image->DrawListContours(&list, clRed, View.get(), true);
    TPointSet contours = Shifted(a->Contour, 2, 3);
    contours.merge(Shifted(b->Contour, 20, 10));
    EXPECT_EQ(PositionsOf(View->Marks), contours);
    for (const TMark& m : View->Marks)
    {
        EXPECT_TRUE(m.Single);
        EXPECT_FALSE(m.OwnerVisible);
    }
    EXPECT_TRUE(ViewControl->Visible());

    // Without this the contour marks would still be in the list and mix with those of the
    // skeletons.
    View->Marks.clear();
    Image->DrawListSkeletons(&list, clRed, View.get());
    // The first point is (2 + 1, 3 + 1), the second (20 + 0, 10 + 1).
    EXPECT_EQ(PositionsOf(View->Marks), (TPointSet{{3, 4}, {20, 11}}));
    for (const TMark& m : View->Marks)
    {
        EXPECT_FALSE(m.Single);
        // As with the thick contour, skeletons are marked on a visible owner.
        EXPECT_TRUE(m.OwnerVisible);
    }
}

// ---- Status colours ---------------------------------------------------------------------------

struct TColourCase
{
    std::string Name;
    int Status;
    // Holds the getter instead of the colour, because the case list is built before SetUp makes
    // sure that FormOptions exists.
    TColor (TFormOptions::*Colour)() const;
};

class StatusColour : public TMarksTest, public testing::WithParamInterface<TColourCase>
{
};

TEST_P(StatusColour, EveryContourPointOfTheRecordInItsStatusColour)
{
    AddObject(GetParam().Status);

    Image->DrawObjectMarks(View.get());

    EXPECT_EQ(ColoursPerRecord(), std::vector<TColor>{(FormOptions->*GetParam().Colour)()});
    for (const TMark& m : View->Marks)
    {
        EXPECT_TRUE(m.Single);
        EXPECT_FALSE(m.OwnerVisible);
    }
    EXPECT_TRUE(ViewControl->Visible());
}

// The four automatic exclusion statuses share one colour, while the two manual statuses and Hold
// have their own getters.
INSTANTIATE_TEST_SUITE_P(
    Table, StatusColour,
    testing::Values(TColourCase{"Edge", osEdge, &TFormOptions::ColorAutoExcl},
                    TColourCase{"Form", osForm, &TFormOptions::ColorAutoExcl},
                    TColourCase{"Size", osSize, &TFormOptions::ColorAutoExcl},
                    TColourCase{"Brightness", osBrightness, &TFormOptions::ColorAutoExcl},
                    TColourCase{"Auto", osAuto, &TFormOptions::ColorAutoIncl},
                    TColourCase{"ManualExcl", osManualExcl, &TFormOptions::ColorManualExcl},
                    TColourCase{"ManualIncl", osManualIncl, &TFormOptions::ColorManualIncl},
                    TColourCase{"Hold", osHold, &TFormOptions::ColorShape},
                    // Nothing drawn before: the exclusion colour.
                    TColourCase{"FirstWithoutColour", osOutlier, &TFormOptions::ColorAutoExcl}),
    TCaseName());

TEST_F(TMarksTest, AStatusWithoutColourTakesTheColourOfTheRecordBefore)
{
    // Outlier, Plasma and Restore have no colour of their own. Plasma and Restore follow each
    // other, which shows that a colour carries on over more than one record until a status with a
    // colour comes.
    AddObject(osAuto);
    AddObject(osOutlier);
    AddObject(osManualExcl);
    AddObject(osPlasma);
    AddObject(osRestore);
    // If both colours were equal, the check below would pass without proving where a colour came
    // from.
    ASSERT_NE(FormOptions->ColorAutoIncl(), FormOptions->ColorManualExcl());

    Image->DrawObjectMarks(View.get());

    const TColor incl = FormOptions->ColorAutoIncl();
    const TColor excl = FormOptions->ColorManualExcl();
    EXPECT_EQ(ColoursPerRecord(), (std::vector<TColor>{incl, incl, excl, excl, excl}));
}

TEST_F(TMarksTest, TheDetailViewColoursByManualStatusAnyOtherViewByStatus)
{
    TObjectRecord* record = AddObject(osBrightness);
    // Status and ManualStatus now disagree, so the colour reveals which of the two was used.
    record->ManualStatus = osManualIncl;
    ASSERT_NE(FormOptions->ColorAutoExcl(), FormOptions->ColorManualIncl());

    Image->DrawObjectMarks(View.get());
    EXPECT_EQ(ColoursPerRecord(), std::vector<TColor>{FormOptions->ColorAutoExcl()});

    // The same view is drawn again; being registered as the detail view is all that changes
    // between the two calls.
    TAnalysisImage::DetailView = View.get();
    View->Marks.clear();
    Image->DrawObjectMarks(View.get());
    EXPECT_EQ(ColoursPerRecord(), std::vector<TColor>{FormOptions->ColorManualIncl()});
}

TEST_F(TMarksTest, IncludedContoursAreTheAutoAndManualIncludedOnes)
{
    // The current status decides, not the original one: the third object is drawn though it was
    // first excluded by size, and the fourth is left out though it began as included.
    TObjectRecord* automatic = AddObject(1, 1, Square3, osAuto, osAuto);
    AddObject(10, 1, Square3, osForm, osForm);
    TObjectRecord* manual = AddObject(20, 1, {"##", "##"}, osManualIncl, osSize);
    AddObject(30, 1, Square3, osManualExcl, osAuto);

    Image->DrawIncludedContours(View.get());

    TPointSet expected = Shifted(automatic->Data->Contour, 1, 1);
    expected.merge(Shifted(manual->Data->Contour, 20, 1));
    EXPECT_EQ(PositionsOf(View->Marks), expected);
    for (const TMark& m : View->Marks)
    {
        // Objects included by hand get the automatic inclusion colour here too, unlike in
        // DrawObjectMarks.
        EXPECT_EQ(m.Color, FormOptions->ColorAutoIncl());
        EXPECT_TRUE(m.Single);
        EXPECT_FALSE(m.OwnerVisible);
    }
}

// ---- Hit test -----------------------------------------------------------------------------------

TEST_F(TMarksTest, HitTestFindsTheFirstRecordWhoseMaskIsSet)
{
    // Rectangles overlap at (6..7, 6..7); a's mask has a hole at its centre (6, 6).
    TObjectRecord* a = AddObject(5, 5, {"###", "#.#", "###"}, osAuto, osAuto);
    TObjectRecord* b = AddObject(6, 6, {"###", "###", "###"}, osAuto, osAuto);
    // Two by two pixels with just (0, 0) set, so (1, 1) lies in its rectangle but hits nothing.
    TObjectRecord* c = AddObject(0, 0, {"#.", ".."}, osAuto, osAuto);

    EXPECT_EQ(Image->FindObjectAt(7, 7), a); // both masks set: list order wins
    EXPECT_EQ(Image->FindObjectAt(6, 6), b); // in a's rectangle, outside its mask
    EXPECT_EQ(Image->FindObjectAt(8, 8), b);
    EXPECT_EQ(Image->FindObjectAt(0, 0), c);
    EXPECT_EQ(Image->FindObjectAt(1, 1), nullptr);
    EXPECT_EQ(Image->FindObjectAt(9, 9), nullptr);
    EXPECT_EQ(Image->FindObjectAt(-1, 0), nullptr);
    // Extreme positions must simply miss. Subtracting an offset of 5 from INT_MIN would overflow
    // an int, so a plain difference cannot be relied on for them.
    EXPECT_EQ(Image->FindObjectAt(INT_MIN, INT_MAX), nullptr);
}

// ---- Manual changes of one record ------------------------------------------------------------

constexpr int Unchanged = -2;
// Both markers are negative and so cannot be confused with a status code in the ManualStatus
// column.
constexpr int Removed = -3;

struct TOneCase
{
    std::string Name;
    int Orig;
    int Code;
    int ManualStatus; // Unchanged, Removed or the new value
    int ManualChanged;
};

class ChangeOne : public TMarksTest, public testing::WithParamInterface<TOneCase>
{
};

TEST_P(ChangeOne, FollowsTheRulesOfTheOriginalStatus)
{
    const TOneCase& c = GetParam();
    // With one record before and one after it, the tested record sits in the middle of the list
    // when it is removed.
    AddObject(osAuto);
    // The current status is the same in each case while the original one varies, so differing
    // outcomes can only come from the original status.
    TObjectRecord* record = AddObject(10, 10, Square3, osSize, c.Orig);
    AddObject(osForm);
    // 77 is not a status used in the table, so a field that was left alone can be recognised.
    record->ManualStatus = 77;
    record->ManualChanged = 0;
    std::vector<const TObjectRecord*> removed;
    TAnalysisImage::OnRecordRemoved = [&](const TObjectRecord* r) { removed.push_back(r); };

    // Scope 0 addresses the given record alone; the other scopes are covered by ChangeGroup.
    Image->ChangeObjectState(record, c.Code, 0);

    if (c.ManualStatus == Removed)
    {
        EXPECT_EQ(RecordCount(), 2);
        // After a removal the record is compared by address but not read, and the return below
        // keeps the field checks away from it.
        EXPECT_EQ(Image->Records->Items.IndexOf(record), -1);
        EXPECT_EQ(removed, std::vector<const TObjectRecord*>{record});
        return;
    }
    EXPECT_EQ(RecordCount(), 3);
    EXPECT_TRUE(removed.empty());
    // A manual change is kept beside the automatic result: Status and OrigStatus stay as they
    // were, which is what makes a later restore possible.
    EXPECT_EQ(record->Status, osSize);
    EXPECT_EQ(record->OrigStatus, c.Orig);
    EXPECT_EQ(record->ManualStatus, c.ManualStatus == Unchanged ? 77 : c.ManualStatus);
    EXPECT_EQ(record->ManualChanged, c.ManualStatus == Unchanged ? 0 : c.ManualChanged);
}

// An automatic object (4) becomes 8 with the changed flag when excluded, and include or restore
// takes it back to 4 with the flag cleared. Hold is accepted for these objects but ignored for
// hand-made (9) and form-excluded (2) ones. Excluding or restoring a hand-made object removes it,
// as there is no automatic result to return to. One excluded by size (6) becomes 9 when included
// and returns to 6 otherwise.
INSTANTIATE_TEST_SUITE_P(
    Table, ChangeOne,
    testing::Values(
        TOneCase{"AutoAuto", 4, 4, 4, 1}, TOneCase{"AutoExclude", 4, 8, 8, 1},
        TOneCase{"AutoInclude", 4, 9, 4, 0}, TOneCase{"AutoRestore", 4, 10, 4, 0},
        TOneCase{"AutoHold", 4, 13, 13, 1}, TOneCase{"AutoOtherCode", 4, 2, Unchanged, 0},
        TOneCase{"HandMadeAuto", 9, 4, Unchanged, 0}, TOneCase{"HandMadeExclude", 9, 8, Removed, 0},
        TOneCase{"HandMadeInclude", 9, 9, 9, 1}, TOneCase{"HandMadeRestore", 9, 10, Removed, 0},
        TOneCase{"HandMadeHold", 9, 13, Unchanged, 0}, TOneCase{"SizeAuto", 6, 4, Unchanged, 0},
        TOneCase{"SizeExclude", 6, 8, 6, 0}, TOneCase{"SizeInclude", 6, 9, 9, 1},
        TOneCase{"SizeRestore", 6, 10, 6, 0}, TOneCase{"FormHold", 2, 13, Unchanged, 0},
        TOneCase{"FormOtherCode", 2, 12, Unchanged, 0}),
    TCaseName());

TEST_F(TMarksTest, RemovingAHandMadeRecordThatIsNotInTheListDoesNothing)
{
    AddObject(osAuto);
    // It lives on the stack and is not listed, so an attempt to remove it must neither report nor
    // alter it. The null record in the second call is ignored as well.
    TObjectRecord stranger;
    stranger.OrigStatus = osManualIncl;
    stranger.ManualStatus = 77;
    bool called = false;
    TAnalysisImage::OnRecordRemoved = [&](const TObjectRecord*) { called = true; };

    Image->ChangeObjectState(&stranger, osManualExcl, 0);
    Image->ChangeObjectState(nullptr, osManualExcl, 0);

    EXPECT_EQ(RecordCount(), 1);
    EXPECT_EQ(stranger.ManualStatus, 77);
    EXPECT_FALSE(called);
}

TEST_F(TMarksTest, SetObjectStateAppliesNoRules)
{
    TObjectRecord* record = AddObject(10, 10, Square3, osForm, osForm);

    // ChangeObjectState refuses Hold for an object excluded by form, as the case FormHold shows;
    // here it is stored as 13 with the flag set. Restore still has a meaning of its own: it copies
    // the original status, 2, and clears the flag.
    TAnalysisImage::SetObjectState(record, osHold);
    EXPECT_EQ(std::tuple(record->ManualStatus, record->ManualChanged), std::tuple(13, 1));
    TAnalysisImage::SetObjectState(record, osRestore);
    EXPECT_EQ(std::tuple(record->ManualStatus, record->ManualChanged), std::tuple(2, 0));
    TAnalysisImage::SetObjectState(nullptr, osHold);
    EXPECT_EQ(record->Status, osForm);
}

// ---- Manual changes of groups -----------------------------------------------------------------

// (ManualChanged, Status) of the population every group case starts from; OrigStatus is 6.
const std::vector<std::pair<uint8_t, int>> Population = {
    {0, osForm},       {1, osForm}, {0, osOutlier}, {1, osOutlier},
    {0, osPlasma},     {0, osEdge}, {1, osEdge},    {1, osManualExcl},
    {0, osManualExcl}, {0, osAuto}, {1, osAuto},    {0, osBrightness},
};

// Scopes 1 to 8 choose records by flag and status, so Population holds most statuses both with and
// without the flag to show that both conditions count.
struct TGroupCase
{
    std::string Name;
    int Scope;
    std::vector<int> Selected; // indices into Population
};

class ChangeGroup : public TMarksTest, public testing::WithParamInterface<TGroupCase>
{
protected:
    void Fill()
    {
        for (auto [changed, status] : Population)
        {
            // The original status differs from most current ones, so a restore that copied Status
            // by mistake would be noticed.
            TObjectRecord* record = AddObject(1, 1, Square3, status, osSize);
            record->ManualChanged = changed;
            record->ManualStatus = 77;
        }
    }
    // Goes through the whole population: the selected records must have the new values, and the
    // others must keep 77 and the flag they started with.
    void Check(int code, int selectedStatus, uint8_t selectedChanged)
    {
        const std::vector<int>& selected = GetParam().Selected;
        ASSERT_EQ(RecordCount(), static_cast<int>(Population.size()));
        for (int i = 0; i < RecordCount(); ++i)
        {
            const TObjectRecord* r = Image->Records->Record(i);
            const bool hit = std::find(selected.begin(), selected.end(), i) != selected.end();
            EXPECT_EQ(r->ManualStatus, hit ? selectedStatus : 77)
                << "record " << i << " code " << code;
            EXPECT_EQ(r->ManualChanged, hit ? selectedChanged : Population[i].first)
                << "record " << i << " code " << code;
            EXPECT_EQ(r->Status, Population[i].second);
        }
    }
};

TEST_P(ChangeGroup, IncludeSelectsByManualChangedAndStatus)
{
    Fill();
    // No record is passed, since a scope other than 0 selects from the list by itself.
    Image->ChangeObjectState(nullptr, osManualIncl, GetParam().Scope);
    Check(osManualIncl, osManualIncl, 1);
}

TEST_P(ChangeGroup, RestoreReturnsTheSelectedToTheirOriginalStatus)
{
    Fill();
    Image->ChangeObjectState(nullptr, osRestore, GetParam().Scope);
    // Restored records get their original status and a cleared flag, including those that carried
    // the flag before, such as indices 7 and 10.
    Check(osRestore, osSize, 0);
}

// Scopes 5 and 7 want the changed flag set, so they take indices 7 and 10 and not 8 and 9. Scopes
// 1 to 4 and 6 want it clear: scope 1 takes index 0 but not 1. Scope 8 takes everything, and
// numbers outside the range select nothing.
INSTANTIATE_TEST_SUITE_P(
    Scopes, ChangeGroup,
    testing::Values(TGroupCase{"Form", 1, {0}}, TGroupCase{"Outlier", 2, {2}},
                    TGroupCase{"Plasma", 3, {4}}, TGroupCase{"Edge", 4, {5}},
                    TGroupCase{"ManualExcl", 5, {7}}, TGroupCase{"UnchangedAuto", 6, {9}},
                    TGroupCase{"ChangedAuto", 7, {10}},
                    TGroupCase{"Every", 8, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
                    TGroupCase{"Above8", 9, {}}, TGroupCase{"Negative", -1, {}}),
    TCaseName());

TEST_F(TMarksTest, RestoringEveryRecordRemovesTheHandMadeOnes)
{
    std::vector<const TObjectRecord*> handMade;
    for (int i = 0; i < 10; ++i)
    {
        // The first, a middle and the last record are hand-made, so removal is tried at both ends
        // of the list and in between.
        const bool made = i == 0 || i == 4 || i == 9;
        TObjectRecord* record = AddObject(i * 3, 1, {"##", "##"}, made ? osManualIncl : osAuto,
                                          made ? osManualIncl : (i % 2 ? osAuto : osForm));
        // Each record starts on Hold with the flag set, which gives the restore something to undo
        // in those that stay.
        record->ManualStatus = osHold;
        record->ManualChanged = 1;
        if (made)
            handMade.push_back(record);
    }
    std::vector<const TObjectRecord*> removed;
    TAnalysisImage::OnRecordRemoved = [&](const TObjectRecord* r)
    {
        // Told while the record is still whole and listed.
        EXPECT_GE(Image->Records->Items.IndexOf(const_cast<TObjectRecord*>(r)), 0);
        EXPECT_NE(r->Data, nullptr);
        removed.push_back(r);
    };

    Image->ChangeObjectState(nullptr, osRestore, 8);

    // The list is worked from its end, so records 9, 4 and 0 are reported in that order. Removing
    // from the back leaves the positions of the records still to be visited unchanged.
    EXPECT_EQ(removed, (std::vector<const TObjectRecord*>{handMade[2], handMade[1], handMade[0]}));
    ASSERT_EQ(RecordCount(), 7);
    for (int i = 0; i < 7; ++i)
    {
        const TObjectRecord* r = Image->Records->Record(i);
        EXPECT_NE(r->OrigStatus, osManualIncl);
        EXPECT_EQ(r->ManualStatus, r->OrigStatus);
        EXPECT_EQ(r->ManualChanged, 0);
    }
}

TEST_F(TMarksTest, CodeMinusOneChangesNothing)
{
    // A hand-made original is the most sensitive choice, because exclude and restore would remove
    // it. Code -1 must leave it alone for the single record, a group and the whole list.
    TObjectRecord* record = AddObject(10, 10, Square3, osAuto, osManualIncl);
    record->ManualStatus = 77;

    for (int scope : {0, 5, 8})
        Image->ChangeObjectState(record, -1, scope);

    ASSERT_EQ(RecordCount(), 1);
    EXPECT_EQ(record->ManualStatus, 77);
    EXPECT_EQ(record->ManualChanged, 0);
}

// ---- Mask border ------------------------------------------------------------------------------

class MaskBorder : public testing::TestWithParam<int>
{
};

TEST_P(MaskBorder, PadPlacesTheMaskInsideAZeroBorderAndUnpadRestoresIt)
{
    const int b = GetParam();
    TQROIL region(5, 3);
    region.X0 = 7;
    region.Y0 = 9;
    // Sets (0, 0), (4, 0), (3, 1) and (2, 2). The pattern is uneven, so a copy that is shifted or
    // mirrored would not match.
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 3; ++y)
            region.Mask[x][y] = (x * 7 + y * 3) % 4 == 0 ? 1 : 0;

    std::unique_ptr<TQROIL> padded = TAnalysisImage::PadMask(&region, b);

    ASSERT_EQ(padded->Width, 5 + 2 * b);
    ASSERT_EQ(padded->Height, 3 + 2 * b);
    // The padded region does not inherit the offset (7, 9); it starts at the origin.
    EXPECT_EQ(std::tuple(padded->X0, padded->Y0), std::tuple(0, 0));
    for (int x = 0; x < padded->Width; ++x)
        for (int y = 0; y < padded->Height; ++y)
        {
            // For a border of 1 the inner part is x 1 to 5 and y 1 to 3, and pixel (1, 1) comes
            // from (0, 0). A border of 0 makes this a plain copy.
            const bool inner = x >= b && y >= b && x < 5 + b && y < 3 + b;
            EXPECT_EQ(padded->Mask[x][y], inner ? region.Mask[x - b][y - b] : 0) << x << "," << y;
        }

    TQROIL target(5, 3);
    // Starting from ones shows that the zeros of the mask are written back too, not just its set
    // pixels.
    target.Fill(1);
    TAnalysisImage::UnpadMask(padded.get(), &target, b);
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(target.Mask[x][y], region.Mask[x][y]) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Borders, MaskBorder, testing::Values(0, 1, 3));

TEST(MaskBorderLimits, UnpadIntoALargerTargetClearsWhatThePaddedMaskLacks)
{
    TQROIL padded(4, 4);
    padded.Fill(1);
    TQROIL target(6, 6);
    target.Fill(1);

    // Target pixel (x, y) comes from (x + 1, y + 1), which exists in the 4 x 4 mask up to x = 2
    // and y = 2. The far border is not held back, so 3 x 3 pixels are copied and the rest of the
    // target becomes 0.
    TAnalysisImage::UnpadMask(&padded, &target, 1);

    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 6; ++y)
            EXPECT_EQ(target.Mask[x][y], x < 3 && y < 3 ? 1 : 0) << x << "," << y;
}

TEST(MaskBorderLimits, ANegativeOrOversizedBorderIsRefused)
{
    TQROIL region(2, 2);
    EXPECT_THROW(TAnalysisImage::PadMask(&region, -1), EInvalidOperation);
    // Twice this border is one more than INT_MAX, so the padded width could not be held in an int
    // even before the region's own width is added.
    EXPECT_THROW(TAnalysisImage::PadMask(&region, INT_MAX / 2 + 1), EInvalidOperation);
}

// ---- Status text ------------------------------------------------------------------------------

TEST(AnalysisStatus, GoesToTheMainWindowWhenThereIsOne)
{
    // Without a host the text is dropped without an error. It is not kept for later either, as the
    // final check finds only the second text.
    TAnalysisImage::ShowAnalysisStatus(L"without a window");
    TRecordingHost host;
    // The earlier host is put back before the local one goes out of scope, otherwise the global
    // pointer would be left pointing to a dead object.
    IAnalysisHost* previous = AnalysisHost;
    AnalysisHost = &host;

    TAnalysisImage::ShowAnalysisStatus(L"Schritt 3");

    AnalysisHost = previous;
    EXPECT_EQ(host.Texts, std::vector<String>{L"Schritt 3"});
}

} // namespace
