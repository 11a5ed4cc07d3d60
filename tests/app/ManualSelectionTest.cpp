// The detail window driven by injected mouse events on its picture: the zoom's picture points,
// the fit, the status changes of single objects, hand-made objects, the hold, Reset, OK and
// Cancel, and the measures in its grid.

#include "analysis/AnalysisImage.h"
#include "app/FormManualSelection.h"
#include "options/FormOptions.h"
#include "platform/core/SysUtils.h"
#include "results/ResultStore.h"
#include "tests/app/AppFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace
{
class ManualSelection : public AppFixture
{
protected:
    // The oat sample analysed: 40 objects included, 6 excluded for their size.
    void SetUp() override
    {
        Start(Hafer);
        FormMain->ActionStart->Execute();
        ASSERT_EQ(FormMain->UIState, 3);
    }

    static TObjectRecordList& Records() { return *FormMain->AnalysisImage->Records; }
    static TFormManualSelection* Form() { return FormManualSelection; }

    static TObjectRecord* FirstWithStatus(int status)
    {
        for (int i = 0; i < Records().Items.Count(); ++i)
            if (Records().Record(i)->Status == status)
                return Records().Record(i);
        return nullptr;
    }

    // A picture point inside the record's mask.
    static TPoint PointOf(const TObjectRecord* record)
    {
        const TAnalysisData& data = *record->Data;
        for (int i = 0; i < data.Width; ++i)
            for (int j = 0; j < data.Height; ++j)
                if (data.Mask[i][j] &&
                    FormMain->AnalysisImage->FindObjectAt(data.X0 + i, data.Y0 + j) == record)
                    return TPoint(data.X0 + i, data.Y0 + j);
        ADD_FAILURE() << "record without a pixel of its own";
        return TPoint(0, 0);
    }

    static TPoint ContourPoint(const TObjectRecord* record)
    {
        const TAnalysisData& data = *record->Data;
        return TPoint(data.X0 + data.Contour.X.Items[0], data.Y0 + data.Contour.Y.Items[0]);
    }

    // A picture point whose 7 x 7 neighbourhood touches no object.
    static TPoint EmptyGround()
    {
        const TAnalysisImage& image = *FormMain->AnalysisImage;
        for (int x = 10; x < image.PictureWidth - 10; x += 7)
            for (int y = 10; y < image.PictureHeight - 10; y += 7)
            {
                bool empty = true;
                for (int dx = -4; dx <= 4 && empty; ++dx)
                    for (int dy = -4; dy <= 4 && empty; ++dy)
                        empty = image.FindObjectAt(x + dx, y + dy) == nullptr;
                if (empty)
                    return TPoint(x, y);
            }
        ADD_FAILURE() << "no empty ground";
        return TPoint(0, 0);
    }

    // At zoom 200 % the control point (2x + 1, 2y + 1) lies on picture point (x, y).
    static void Click(TPoint p)
    {
        Form()->ImageManuell->MouseUp(mbLeft, 0, 2 * p.x + 1, 2 * p.y + 1);
    }
    static void Move(TPoint p) { Form()->ImageManuell->MouseMove(0, 2 * p.x + 1, 2 * p.y + 1); }

    // Shows the detail window at 200 % in the mode, runs the steps and closes it with result.
    void ShowDetail(int mode, const std::function<void()>& steps, TModalResult result)
    {
        forms.QueueModal(
            [=](TCustomForm* form)
            {
                Form()->CBZoom->SetText(L"200");
                Form()->ApplyZoom();
                Form()->RadioGroupObject->SetItemIndex(mode);
                steps();
                form->SetModalResult(result);
            });
        FormMain->ActionDetail->Execute();
        ASSERT_EQ(forms.PendingModal(), 0);
    }

    // Excludes the first counted object and adds one on empty ground, committed with OK.
    void ExcludeOneAndAddOneByHand()
    {
        ShowDetail(
            TFormManualSelection::ModeInclExcl,
            [&]
            {
                Click(PointOf(FirstWithStatus(osAuto)));
                Click(EmptyGround());
            },
            mrOk);
    }

    static std::vector<int> Statuses()
    {
        std::vector<int> statuses;
        for (int i = 0; i < Records().Items.Count(); ++i)
            statuses.push_back(Records().Record(i)->Status);
        return statuses;
    }

    static TColor ShownColour(TPoint p)
    {
        return Form()->ImageManuell->Picture()->Bitmap()->Canvas()->Pixels(p.x, p.y);
    }
};

TEST_F(ManualSelection, AtZoom200AControlPointTestsHalfItsCoordinates)
{
    ShowDetail(
        TFormManualSelection::ModeInfo,
        [&]
        {
            EXPECT_EQ(Form()->ImageManuell->Width(), 2048);
            EXPECT_EQ(Form()->PicturePoint(101, 51), TPoint(50, 25));
            const TObjectRecord* record = FirstWithStatus(osAuto);
            const TPoint p = PointOf(record);
            Form()->ImageManuell->MouseMove(0, 2 * p.x, 2 * p.y);
            EXPECT_EQ(Form()->CurrentRecord, record);
            EXPECT_EQ(Form()->ImageManuell->Cursor(), crHandPoint);
            Move(EmptyGround());
            EXPECT_EQ(Form()->CurrentRecord, nullptr);
            EXPECT_EQ(Form()->ImageManuell->Cursor(), crDefault);
        },
        mrCancel);
}

TEST_F(ManualSelection, FitOfTheWholePictureTruncatesThePercentage)
{
    ShowDetail(
        TFormManualSelection::ModeInfo,
        [&]
        {
            TScrollBox* box = Form()->ScrollBox1;
            box->SetAlign(alNone);
            box->SetClientWidth(400);
            box->SetClientHeight(600);
            Form()->BitBtnFit->Click();
            EXPECT_EQ(Form()->CBZoom->Text(), L"39");
            EXPECT_EQ(Form()->ImageManuell->Width(), static_cast<int>(1024 * 0.39));
            // Kept: a zoom text that is no whole number counts as 100 %.
            Form()->CBZoom->SetText(L"1,5");
            Form()->CBZoomChange(nullptr);
            EXPECT_EQ(Form()->ImageManuell->Width(), 1024);
        },
        mrCancel);
}

struct TClickCase
{
    const char* name;
    int status; // the analysis status of the clicked object; 0: empty ground
    int first;  // ManualStatus after the first click
    int second; // after the second; 0: the hand-made object is gone
};

class ClickTable : public ManualSelection, public ::testing::WithParamInterface<TClickCase>
{
};

TEST_P(ClickTable, TwoClicksInInclusionModeChangeAndReturn)
{
    const TClickCase c = GetParam();
    const int before = Records().Items.Count();
    ShowDetail(
        TFormManualSelection::ModeInclExcl,
        [&]
        {
            const TPoint p = c.status ? PointOf(FirstWithStatus(c.status)) : EmptyGround();
            Click(p);
            TObjectRecord* record = FormMain->AnalysisImage->FindObjectAt(p.x, p.y);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->ManualStatus, c.first);
            if (!c.status)
            {
                // A filled circle of radius 3 around the click, outlined in the colour
                // of manual inclusion.
                int pixels = 0;
                for (int i = 0; i < 7; ++i)
                    for (int j = 0; j < 7; ++j)
                        pixels += record->Data->Mask[i][j];
                EXPECT_EQ(pixels, 29);
                EXPECT_EQ(record->Data->X0, p.x - 3);
                EXPECT_EQ(Records().Items.Count(), before + 1);
                EXPECT_EQ(ShownColour(TPoint(p.x, p.y - 3)), FormOptions->ColorManualIncl());
            }
            Click(p);
            record = FormMain->AnalysisImage->FindObjectAt(p.x, p.y);
            if (c.second)
                EXPECT_EQ(record->ManualStatus, c.second);
            else
                EXPECT_EQ(record, nullptr);
        },
        mrCancel);
    EXPECT_EQ(Records().Items.Count(), before);
}

INSTANTIATE_TEST_SUITE_P(Objects, ClickTable,
                         ::testing::Values(TClickCase{"auto", osAuto, osManualExcl, osAuto},
                                           TClickCase{"size", osSize, osManualIncl, osSize},
                                           TClickCase{"ground", 0, osManualIncl, 0}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(ManualSelection, ResetModeAddsNothingOnEmptyGround)
{
    const int before = Records().Items.Count();
    ShowDetail(
        TFormManualSelection::ModeReset,
        [&]
        {
            Click(EmptyGround());
            EXPECT_EQ(Records().Items.Count(), before);
        },
        mrOk);
    EXPECT_EQ(Records().Items.Count(), before);
}

TEST_F(ManualSelection, ResetThenOkGivesTheResultsOfTheAnalysis)
{
    const std::vector<int> analysed = Statuses();
    const String count = FormMain->ResultStore->GetString(L"Count");
    const String area = FormMain->ResultStore->GetString(L"ObjectArea");
    ShowDetail(
        TFormManualSelection::ModeInclExcl,
        [&]
        {
            Click(PointOf(FirstWithStatus(osAuto)));
            Click(PointOf(FirstWithStatus(osSize)));
            Click(EmptyGround());
            Form()->ButtonReset->Click();
        },
        mrOk);
    EXPECT_EQ(Statuses(), analysed);
    EXPECT_EQ(FormMain->ResultStore->GetString(L"Count"), count);
    EXPECT_EQ(FormMain->ResultStore->GetString(L"ObjectArea"), area);
}

TEST_F(ManualSelection, OkCommitsTheChangesAndTheResultsFollow)
{
    const int included = Records().CountIncluded();
    ExcludeOneAndAddOneByHand();
    EXPECT_EQ(Records().CountIncluded(), included);
    EXPECT_EQ(Records().CountManualExcluded(), 1);
    EXPECT_EQ(Records().CountManualIncluded(), 1);
    EXPECT_EQ(FormMain->ResultStore->GetString(L"Count"), IntToStr(included));
}

TEST_F(ManualSelection, CancelAfterAddingLeavesRecordsAndResultsUnchanged)
{
    const std::vector<int> analysed = Statuses();
    const String count = FormMain->ResultStore->GetString(L"Count");
    for (int showing = 0; showing < 2; ++showing)
        ShowDetail(
            TFormManualSelection::ModeInclExcl,
            [&]
            {
                Click(EmptyGround());
                Click(PointOf(FirstWithStatus(osAuto)));
            },
            mrCancel);
    // The hand-made objects of both showings went with their Cancel.
    EXPECT_EQ(Statuses(), analysed);
    FormMain->ComputeResults();
    EXPECT_EQ(FormMain->ResultStore->GetString(L"Count"), count);
}

// "Übernehmen" on the options as they came in keeps the results with the corrections made by
// hand, and the mark of the options; a changed option starts over from the picture.
TEST_F(ManualSelection, OptionsConfirmedUnchangedKeepTheCorrectionsAChangeDropsThem)
{
    ExcludeOneAndAddOneByHand();
    const std::vector<int> corrected = Statuses();
    const String count = FormMain->ResultStore->GetString(L"Count");
    const int histogramBars = FormMain->sp_SpectrLinesSize->Count();
    const String mark = FormMain->StatusBarMain->Panels()->Items(4)->Text();
    const int stored = FormMain->ResultStore->Count();
    ASSERT_GT(stored, 0);
    ASSERT_GT(histogramBars, 0);

    forms.QueueModal([](TCustomForm* form)
                     { static_cast<TFormOptions*>(form)->BitBtnOk->Click(); });
    FormMain->ActionOptChange->Execute();
    EXPECT_EQ(FormMain->UIState, 3);
    EXPECT_EQ(Statuses(), corrected);
    EXPECT_EQ(Records().CountManualExcluded(), 1);
    EXPECT_EQ(Records().CountManualIncluded(), 1);
    EXPECT_EQ(FormMain->ResultStore->GetString(L"Count"), count);
    EXPECT_EQ(FormMain->ResultStore->Count(), stored);
    EXPECT_EQ(FormMain->sp_SpectrLinesSize->Count(), histogramBars);
    EXPECT_EQ(FormMain->StatusBarMain->Panels()->Items(4)->Text(), mark);
    EXPECT_FALSE(FormOptions->OptionsModified());

    forms.QueueModal(
        [](TCustomForm* form)
        {
            FormOptions->EditMaxSize->SetText(L"50000");
            static_cast<TFormOptions*>(form)->BitBtnOk->Click();
        });
    FormMain->ActionOptChange->Execute();
    EXPECT_EQ(FormMain->UIState, 1);
    EXPECT_EQ(FormMain->ResultStore->GetString(L"Count"), L"");
    EXPECT_EQ(FormMain->sp_SpectrLinesSize->Count(), 0);
    EXPECT_TRUE(FormMain->StatusBarMain->Panels()->Items(4)->Text().starts_with(L'*'));
    EXPECT_TRUE(FormOptions->OptionsModified());
}

// The measures of all result features are more rows than the detail grid shows: a vertical bar
// reaches them, and the columns fit beside it without a horizontal one.
TEST_F(ManualSelection, TheDetailGridScrollsItsRowsVerticallyOnly)
{
    ShowDetail(
        TFormManualSelection::ModeInfo,
        [&]
        {
            Move(EmptyGround());
            TDrawGrid& grid = *Form()->ManualDrawGrid;
            ASSERT_GT(grid.RowCount() * (grid.DefaultRowHeight() + 1), grid.Height());
            EXPECT_TRUE(grid.VertScrollBarShown());
            EXPECT_FALSE(grid.HorzScrollBarShown());
            grid.SetRow(grid.RowCount() - 1);
            EXPECT_EQ(grid.TopRow(), grid.MaxTopRow());
            EXPECT_LE(grid.CellRect(0, grid.RowCount() - 1).Bottom, grid.ClientHeight());
        },
        mrCancel);
}

// From the top of the right panel: the zoom, the view ("Ansicht"), the mode ("Objekt"), the
// grid, then the colours and the buttons.
TEST_F(ManualSelection, TheRightPanelStacksItsPartsAsDesigned)
{
    const TControl* parts[] = {Form()->Panel1, Form()->RadioGroupView, Form()->RadioGroupObject,
                               Form()->ManualDrawGrid, Form()->GroupBoxColor};
    for (size_t i = 1; i < std::size(parts); ++i)
        EXPECT_EQ(parts[i]->Top(), parts[i - 1]->Top() + parts[i - 1]->Height())
            << ToUtf8(parts[i]->Name());
    EXPECT_EQ(Form()->RadioGroupView->Top(), 40);
    EXPECT_EQ(Form()->PanelButtons->Top(), Form()->PanelControl->Height());
}

// Every measure's label, value and unit shows whole beside the vertical bar, for the dashes
// before any object and for the measures of an object.
TEST_F(ManualSelection, TheDetailGridShowsEveryLabelWhole)
{
    // The program's own captions, the longest being "Kreisdurchmesser aus Fläche".
    UseProgramTexts();
    const auto expectWhole = [&](const char* where)
    {
        TDrawGrid& grid = *Form()->ManualDrawGrid;
        TCanvas& canvas = *grid.Canvas();
        canvas.Font.Assign(grid.EffectiveFont());
        const int s = canvas.Font.Size();
        ASSERT_GT(Form()->DetailRows.size(), 20u) << where;
        int labelled = 0;
        for (const TGridResult* row : Form()->DetailRows)
        {
            if (row->IsHeader)
                continue;
            labelled += row->Label.empty() ? 0 : 1;
            EXPECT_LE(2 * s + canvas.TextWidth(row->Label), grid.ColWidths(0)) << where;
            EXPECT_LE(canvas.TextWidth(row->Value), grid.ColWidths(1)) << where;
            EXPECT_LE(s + canvas.TextWidth(row->Unit), grid.ColWidths(2)) << where;
        }
        EXPECT_EQ(labelled, static_cast<int>(Form()->DetailRows.size()) - 1) << where;
        EXPECT_LE(grid.ColWidths(0) + grid.ColWidths(1) + grid.ColWidths(2), grid.ClientWidth())
            << where;
        EXPECT_FALSE(grid.HorzScrollBarShown()) << where;
    };
    ShowDetail(
        TFormManualSelection::ModeInfo,
        [&]
        {
            // Fitted before the window shows: the first object moves nothing.
            const int panel = Form()->PanelRight->Width();
            Move(EmptyGround());
            expectWhole("empty ground");
            Move(PointOf(FirstWithStatus(osAuto)));
            expectWhole("object");
            EXPECT_EQ(Form()->PanelRight->Width(), panel);
            EXPECT_GE(Form()->ScrollBox1->Width(), Form()->ClientWidth() / 2);
        },
        mrCancel);
}

TEST_F(ManualSelection, InfoHoldsAnObjectAndPinsItsMeasures)
{
    TObjectRecord* held = FirstWithStatus(osAuto);
    ShowDetail(
        TFormManualSelection::ModeInfo,
        [&]
        {
            Move(EmptyGround());
            ASSERT_GE(Form()->DetailRows.size(), 2u);
            EXPECT_EQ(Form()->DetailRows[1]->Value, L" - ");
            const TPoint p = PointOf(held);
            Click(p);
            EXPECT_TRUE(Form()->HoldActive);
            EXPECT_EQ(held->ManualStatus, osHold);
            EXPECT_EQ(ShownColour(ContourPoint(held)), FormOptions->ColorShape());
            const String pinned = Form()->DetailRows[1]->Value;
            EXPECT_NE(pinned, L" - ");
            Move(EmptyGround());
            Move(PointOf(FirstWithStatus(osSize)));
            EXPECT_EQ(Form()->DetailRows[1]->Value, pinned);
            // Kept: an Info click on another object only releases the held one.
            TObjectRecord* other = Records().Record(Records().Items.IndexOf(held) + 1);
            Click(PointOf(other));
            EXPECT_FALSE(Form()->HoldActive);
            EXPECT_EQ(held->ManualStatus, osAuto);
            EXPECT_NE(other->ManualStatus, osHold);
            Click(p);
        },
        mrOk);
    EXPECT_FALSE(Form()->HoldActive);
    EXPECT_EQ(held->Status, osAuto);
}

// A click shows the measures of the object clicked on at once, without a move of the mouse
// first (the window may open with the pointer on an object), as a move onto it shows them.
struct TClickMeasuresCase
{
    const char* name;
    int mode;
    int status;
};

class ClickMeasures : public ManualSelection,
                      public ::testing::WithParamInterface<TClickMeasuresCase>
{
};

TEST_P(ClickMeasures, AClickShowsTheObjectsMeasuresWithoutAMove)
{
    const TClickMeasuresCase& c = GetParam();
    const TPoint p = PointOf(FirstWithStatus(c.status));
    ShowDetail(
        c.mode,
        [&]
        {
            Click(p);
            ASSERT_GE(Form()->DetailRows.size(), 2u);
            const String clicked = Form()->DetailRows[1]->Value;
            EXPECT_NE(clicked, L" - ");
            Move(EmptyGround());
            Move(p);
            EXPECT_EQ(Form()->DetailRows[1]->Value, clicked);
        },
        mrCancel);
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, ClickMeasures,
    ::testing::Values(
        TClickMeasuresCase{"InfoOnAnIncluded", TFormManualSelection::ModeInfo, osAuto},
        TClickMeasuresCase{"InfoOnAnExcluded", TFormManualSelection::ModeInfo, osSize},
        TClickMeasuresCase{"Exclusion", TFormManualSelection::ModeInclExcl, osAuto},
        TClickMeasuresCase{"Inclusion", TFormManualSelection::ModeInclExcl, osSize}),
    [](const auto& tested) { return std::string(tested.param.name); });

struct TUnitCase
{
    const char* name;
    bool useUnit;
    const wchar_t* scale;
    int unitIndex;
    double size;      // the shown Size of an object of 400 pixels
    double perimeter; // of a perimeter of 80 pixels
    const wchar_t* areaUnit;
    const wchar_t* lengthUnit;
};

class UnitTable : public ManualSelection, public ::testing::WithParamInterface<TUnitCase>
{
};

TEST_P(UnitTable, MeasuresAreShownInTheOptionsUnit)
{
    const TUnitCase c = GetParam();
    FormOptions->CheckBoxUseUnit->SetChecked(c.useUnit);
    FormOptions->EditMeasure->SetText(c.scale);
    FormOptions->ComboBoxMeasureUnit->SetItemIndex(c.unitIndex);
    FormOptions->OptionsFromControls();
    TCheckListBox* list = FormOptions->CheckListResults;
    for (int i = 0; i < list->Count(); ++i)
        list->SetChecked(i, i < 2);
    TObjectRecord* record = FirstWithStatus(osAuto);
    record->Size = 400;
    record->Perimeter = 80;
    ShowDetail(
        TFormManualSelection::ModeInfo,
        [&]
        {
            Move(PointOf(record));
            ASSERT_EQ(Form()->DetailRows.size(), 3u);
            EXPECT_EQ(Form()->DetailRows[1]->Value, FormatFloat(L"0.00", c.size));
            EXPECT_EQ(Form()->DetailRows[1]->Unit, c.areaUnit);
            EXPECT_EQ(Form()->DetailRows[2]->Value, FormatFloat(L"0.00", c.perimeter));
            EXPECT_EQ(Form()->DetailRows[2]->Unit, c.lengthUnit);
        },
        mrCancel);
}

INSTANTIATE_TEST_SUITE_P(
    Scales, UnitTable,
    ::testing::Values(TUnitCase{"mm", true, L"2.0", 2, 100, 40, L"mm\u00b2", L"mm"},
                      TUnitCase{"pixels", false, L"2.0", 2, 400, 80, L"px", L"px"},
                      TUnitCase{"zeroScale", true, L"0", 2, 400, 80, L"px", L"px"},
                      TUnitCase{"noUnitLine", true, L"2.0", -1, 400, 80, L"px", L"px"}),
    [](const auto& tested) { return std::string(tested.param.name); });
} // namespace
