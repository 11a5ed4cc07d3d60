/*
 * Checks how the options dialog validates its inputs: which bad value stops the check, which
 * message appears, what the edit holds afterwards and where the focus goes. Most cases are table
 * rows that name edits and message labels by member pointers, which the tests resolve on the
 * fixture's form. The same rules are run with the dialog visible, with it hidden, on leaving an
 * edit and on loading an options file, since the outcome differs between these. Further tests
 * cover fitting the circle and the area into a picture and reading the histogram settings.
 */
#include "options/FormOptions.h"
#include "platform/graphics/Graphics.h"
#include "tests/options/OptionsFixture.h"
#include "tests/support/KvUtil_TestFolders.h"
#include "tests/testing/ScratchFolder.h"

#include <gtest/gtest.h>

namespace
{

using TEditMember = TEdit* TFormOptions::*;
using TLabelMember = TLabel* TFormLanguage::*;

class OptionChecks : public OptionsFixture
{
protected:
    // Member pointers let the static tables name an edit before any form exists; they are resolved
    // here on the form of the running test. The texts are set in the order given, so a later entry
    // for the same edit wins.
    void Enter(const std::vector<std::pair<TEditMember, const wchar_t*>>& inputs)
    {
        for (const auto& [edit, text] : inputs)
            (form->*edit)->SetText(text);
    }
};

// ---- One bad row while the dialog is visible ------------------------------------------------

struct TBadRowCase
{
    const char* Name;
    // Entered on top of the design values, so a row lists just what it changes.
    std::vector<std::pair<TEditMember, const wchar_t*>> Inputs;
    TLabelMember Message; // nullptr: a silent row
    TEditMember Checked;  // the edit whose text the row corrects or leaves
    const wchar_t* TextAfter;
    // Named apart from Checked because the two can differ: a wrong order of the form factors is
    // provoked through the maximum, but the minimum gets the focus.
    TEditMember Focused;
    bool SelectsAll = false; // the corrected text is selected whole, so typing replaces it
};

// The fixture is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class BadRowWhileVisible : public OptionChecks, public ::testing::WithParamInterface<TBadRowCase>
{
};

TEST_P(BadRowWhileVisible, StopsWithItsMessageCorrectionAndFocus)
{
    const TBadRowCase& c = GetParam();
    // The scale is checked only while units are in use, so units are switched on for all rows. The
    // 2 is a valid scale and keeps that check quiet; the scale rows replace it through their
    // inputs, which is why Enter comes afterwards.
    form->CheckBoxUseUnit->SetChecked(true);
    form->EditMeasure->SetText(L"2");
    Enter(c.Inputs);
    // Visibility matters: a hidden dialog corrects a simple row and carries on, while a visible
    // one stops there and sets the focus.
    ShowWithoutOpening();

    EXPECT_FALSE(form->CheckOptionInputs(true));

    std::vector<String> expected;
    if (c.Message)
        expected.push_back(Text(c.Message));
    // Compares the whole list, so a second message fails the test too, and a silent row must leave
    // the list empty.
    EXPECT_EQ(Messages(), expected);
    TEdit* checked = form->*c.Checked;
    EXPECT_EQ(checked->Text(), c.TextAfter);
    EXPECT_EQ(checked->SelStart(), 0);
    // Without SelectsAll nothing may be selected, and the caret stands at the start in both cases.
    EXPECT_EQ(checked->SelLength(), c.SelectsAll ? static_cast<int>(checked->Text().size()) : 0);
    TWinControl* focused = form->*c.Focused;
    EXPECT_EQ(form->ActiveControl(), focused);
    // Climbs from the edit to the tab sheet that holds it. The loop has no test for null, so a
    // focused edit in the table must lie somewhere on a tab sheet.
    TWinControl* parent = focused->Parent();
    while (parent->ClassName() != L"TTabSheet")
        parent = parent->Parent();
    auto* page = static_cast<TTabSheet*>(parent);
    // The hidden page of the region values is never brought to the front.
    EXPECT_EQ(form->PageControl1->ActivePage(),
              page->TabVisible() ? page : form->PageControl1->Pages(0));
}

using F = TFormOptions;
using L = TFormLanguage;
// Simple rows replace the bad text with 0 or 1.0, while order rows and negative maxima leave it
// for the user. Order rows also reject equal values, as with 100 and 100 for the sizes. The
// negative maxima come with a still smaller minimum, such as -2 and -1: otherwise the order check
// would stop first and the row meant here would not be reached.
INSTANTIATE_TEST_SUITE_P(
    Rows, BadRowWhileVisible,
    ::testing::Values(TBadRowCase{"MedianBackground",
                                  {{&F::EditMedianBackground, L"-1"}},
                                  &L::SettinigsBackgroundMedian,
                                  &F::EditMedianBackground,
                                  L"0",
                                  &F::EditMedianBackground},
                      TBadRowCase{"Median",
                                  {{&F::EditMedian, L"-3"}},
                                  &L::SettinigsBackgroundMedian,
                                  &F::EditMedian,
                                  L"0",
                                  &F::EditMedian},
                      TBadRowCase{"MeanFilter",
                                  {{&F::EditMeanFilter, L"-0,5"}},
                                  &L::SettingsFilterMean,
                                  &F::EditMeanFilter,
                                  L"0",
                                  &F::EditMeanFilter},
                      TBadRowCase{"RelThresCol",
                                  {{&F::EditRelThresCol, L"-1"}},
                                  &L::SettingsThres,
                                  &F::EditRelThresCol,
                                  L"0",
                                  &F::EditRelThresCol},
                      TBadRowCase{"ThresFixedAbove255",
                                  {{&F::EditThresFixed, L"256"}},
                                  &L::SettingsThres,
                                  &F::EditThresFixed,
                                  L"0",
                                  &F::EditThresFixed},
                      TBadRowCase{"RelThresFormSilent",
                                  {{&F::EditRelThresForm, L"-1"}},
                                  nullptr,
                                  &F::EditRelThresForm,
                                  L"0",
                                  &F::EditRelThresForm},
                      TBadRowCase{"FormExcl",
                                  {{&F::EditFormExcl, L"-2"}},
                                  &L::SettingsExclForm,
                                  &F::EditFormExcl,
                                  L"0",
                                  &F::EditFormExcl},
                      TBadRowCase{"PercentileAboveOne",
                                  {{&F::EditWaterShedPercentile, L"1.5"}},
                                  &L::LabelWaterShedPercentile,
                                  &F::EditWaterShedPercentile,
                                  L"1.0",
                                  &F::EditWaterShedPercentile},
                      TBadRowCase{"ConvexitySilent",
                                  {{&F::EditConvexity, L"2"}},
                                  nullptr,
                                  &F::EditConvexity,
                                  L"1.0",
                                  &F::EditConvexity,
                                  true},
                      TBadRowCase{"BrightEqual",
                                  {{&F::EditMinBright, L"255"}},
                                  &L::SettingsBrightCompare,
                                  &F::EditMinBright,
                                  L"255",
                                  &F::EditMinBright},
                      TBadRowCase{"FormOrderFocusesTheMinimum",
                                  {{&F::EditMaxFormFaktor, L"0"}},
                                  &L::SettingsFormCompare,
                                  &F::EditMaxFormFaktor,
                                  L"0",
                                  &F::EditMinFormFaktor},
                      TBadRowCase{"SizeEqual",
                                  {{&F::EditMinSize, L"100"}, {&F::EditMaxSize, L"100"}},
                                  &L::SettingsSizeCompare,
                                  &F::EditMinSize,
                                  L"100",
                                  &F::EditMinSize},
                      TBadRowCase{"ExclDiamOnTheHiddenPage",
                                  {{&F::EditExclDiam, L"-5"}},
                                  &L::SettingsExclDiameter,
                                  &F::EditExclDiam,
                                  L"-5",
                                  &F::EditExclDiam},
                      TBadRowCase{"MaxFormNegative",
                                  {{&F::EditMinFormFaktor, L"-2"}, {&F::EditMaxFormFaktor, L"-1"}},
                                  &L::SettingsMaxForm,
                                  &F::EditMaxFormFaktor,
                                  L"-1",
                                  &F::EditMaxFormFaktor},
                      TBadRowCase{"MaxSizeNegative",
                                  {{&F::EditMinSize, L"-5"}, {&F::EditMaxSize, L"-1"}},
                                  &L::SettingsMaxSize,
                                  &F::EditMaxSize,
                                  L"-1",
                                  &F::EditMaxSize},
                      TBadRowCase{"ScaleZero",
                                  {{&F::EditMeasure, L"0"}},
                                  nullptr,
                                  &F::EditMeasure,
                                  L"1.0",
                                  &F::EditMeasure},
                      TBadRowCase{"ScaleNegative",
                                  {{&F::EditMeasure, L"-0.5"}},
                                  nullptr,
                                  &F::EditMeasure,
                                  L"1.0",
                                  &F::EditMeasure}),
    [](const auto& row) { return std::string(row.param.Name); });

// ---- A bad row in a loaded options file ------------------------------------------------------

struct TLoadedRowCase
{
    const char* Name;
    // Lines in the form key=value, each ending in a line break, since they are appended directly
    // to the section written by the test.
    const char* Lines;    // the file's values
    TLabelMember Message; // nullptr: a silent row
    // True where the load must fail and change nothing, false where the value is corrected and the
    // rest of the file is taken over.
    bool Refused;
};

class BadRowInALoadedFile : public OptionChecks,
                            public ::testing::WithParamInterface<TLoadedRowCase>
{
protected:
    // Collects the text of all edits among the form's components, with the name in front, so that
    // a failed comparison shows which edit changed. Other controls, such as check boxes, are not
    // covered.
    std::vector<String> EditTexts() const
    {
        std::vector<String> texts;
        for (int i = 0; i < form->ComponentCount(); ++i)
            if (const auto* edit = dynamic_cast<const TCustomEdit*>(form->Components(i)))
                texts.push_back(edit->Name() + L"=" + edit->Text());
        return texts;
    }
};

// The rows that stop the check refuse the whole file and leave every option as it was; the
// others correct their value and the file is loaded (the simple rows are held by the files'
// tests).
TEST_P(BadRowInALoadedFile, RefusesTheFileOnlyWhereTheRowStopsTheCheck)
{
    const TLoadedRowCase& c = GetParam();
    // The file does not exist in the new folder, so the form starts without loaded values.
    form->InitOptions(NewScratchFolder() + L"none.ini");
    // Drops whatever the initialisation reported, so that the messages compared later come from
    // the load.
    boxes.Clear();
    // Taken after InitOptions, because this is the state a refused file has to leave in place.
    const std::vector<String> before = EditTexts();
    const String path = NewScratchFolder() + L"row.ini";
    // A good value beside the bad one shows whether the file was loaded.
    WriteWholeFile(path, std::string("[FormOptions]\nEditProgram=KvQ001\nEditThresFixed=100\n") +
                             c.Lines);

    EXPECT_EQ(form->LoadValidatedOptionsFile(path), !c.Refused);

    std::vector<String> expected;
    if (c.Message)
        expected.push_back(Text(c.Message));
    EXPECT_EQ(Messages(), expected);
    // The file also holds the valid EditThresFixed=100. A refused file must not let even that
    // through, and an accepted one must have set it.
    if (c.Refused)
        EXPECT_EQ(EditTexts(), before) << "a refused file changes no option";
    else
        EXPECT_EQ(form->EditThresFixed->Text(), L"100");
}

// Order rows, negative maxima, a negative exclusion diameter and a convexity outside 0 to 1 refuse
// the file, the convexity without a message. A negative median is corrected with a message and a
// zero scale silently, and both files load. The scale row also has to switch the units on, because
// the scale is not checked without them.
INSTANTIATE_TEST_SUITE_P(
    Rows, BadRowInALoadedFile,
    ::testing::Values(
        TLoadedRowCase{"ConvexityAboveOne", "EditConvexity=1.5\n", nullptr, true},
        TLoadedRowCase{"ConvexityNegative", "EditConvexity=-0.1\n", nullptr, true},
        TLoadedRowCase{"BrightOrder", "EditMinBright=200\nEditMaxBright=100\n",
                       &L::SettingsBrightCompare, true},
        TLoadedRowCase{"FormOrder", "EditMinFormFaktor=1\nEditMaxFormFaktor=1\n",
                       &L::SettingsFormCompare, true},
        TLoadedRowCase{"SizeOrder", "EditMinSize=100\nEditMaxSize=100\n", &L::SettingsSizeCompare,
                       true},
        TLoadedRowCase{"ExclDiamNegative", "EditExclDiam=-2\n", &L::SettingsExclDiameter, true},
        TLoadedRowCase{"MaxFormNegative", "EditMinFormFaktor=-2\nEditMaxFormFaktor=-1\n",
                       &L::SettingsMaxForm, true},
        TLoadedRowCase{"MaxSizeNegative", "EditMinSize=-5\nEditMaxSize=-1\n", &L::SettingsMaxSize,
                       true},
        TLoadedRowCase{"MedianNegative", "EditMedian=-3\n", &L::SettinigsBackgroundMedian, false},
        TLoadedRowCase{"ScaleZeroWithUnits", "CheckBoxUseUnit=1\nEditMeasure=0\n", nullptr, false}),
    [](const auto& row) { return std::string(row.param.Name); });

// ---- Whole checks ---------------------------------------------------------------------------

TEST_F(OptionChecks, DesignValuesPassWithoutAMessage)
{
    // Shown first, because a visible dialog is the stricter case: there the simple rows stop the
    // check as well.
    ShowWithoutOpening();
    EXPECT_TRUE(form->CheckOptionInputs(true));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(OptionChecks, HiddenDialogCorrectsSimpleRowsAndStopsAtAnOrderRow)
{
    // The median is corrected with a message and the check goes on to the sizes. There -1 is below
    // the minimum, so the order row stops it before the row for a negative maximum, which makes
    // exactly two messages in this order.
    Enter({{&F::EditMedian, L"-3"}, {&F::EditMaxSize, L"-1"}});
    EXPECT_FALSE(form->CheckOptionInputs(true));
    EXPECT_EQ(Messages(), (std::vector<String>{Text(&L::SettinigsBackgroundMedian),
                                               Text(&L::SettingsSizeCompare)}));
    EXPECT_EQ(form->EditMedian->Text(), L"0");
    EXPECT_EQ(form->ActiveControl(), nullptr) << "nothing is focused while hidden";
}

TEST_F(OptionChecks, ScaleIsCheckedOnlyWhileUnitsAreUsed)
{
    // Units are off here, so even a text that is no number passes.
    form->EditMeasure->SetText(L"abc");
    EXPECT_TRUE(form->CheckOptionInputs(true));
    EXPECT_TRUE(Messages().empty()) << "a disabled scale is not read";

    form->CheckBoxUseUnit->SetChecked(true);
    // The same 0 stops the check in a visible dialog, as the ScaleZero row shows.
    form->EditMeasure->SetText(L"0");
    EXPECT_TRUE(form->CheckOptionInputs(true)) << "hidden: corrected and passed";
    EXPECT_EQ(form->EditMeasure->Text(), L"1.0");
    EXPECT_TRUE(Messages().empty());
}

TEST_F(OptionChecks, LeavingAnEditRunsTheCheckWithoutFocus)
{
    ShowWithoutOpening();
    // Fixes the page first, so that the last line can show that the check did not turn to another
    // one.
    form->PageControl1->SetActivePageIndex(0);
    form->EditThresFixed->SetText(L"300");
    // Calls the handler directly with the edit as its sender, as leaving the edit would. 300 is
    // above the limit of 255, so the text becomes 0 and the message appears.
    form->EditThresFixed->OnExit(form->EditThresFixed);
    EXPECT_EQ(form->EditThresFixed->Text(), L"0");
    EXPECT_EQ(Messages(), std::vector<String>{Text(&L::SettingsThres)});
    EXPECT_EQ(form->PageControl1->ActivePageIndex(), 0);
}

// ---- Region fitting ---------------------------------------------------------------------------

struct TClampCase
{
    const char* Name;
    const wchar_t* Circle[3]; // x, y, diameter
    const wchar_t* Area[4];   // left, top, width, height
    // The texts expected afterwards, also where nothing changes, so that a correction of the wrong
    // group is noticed.
    const wchar_t* CircleAfter[3];
    const wchar_t* AreaAfter[4];
    // The expected return value, and also whether the message appears.
    bool Corrected;
};

class RegionFitting : public OptionChecks, public ::testing::WithParamInterface<TClampCase>
{
};

TEST_P(RegionFitting, CorrectsWhatDoesNotFitThe500By300Picture)
{
    const TClampCase& c = GetParam();
    // The order of the edits has to match the order of the texts in TClampCase, as both are walked
    // with the same index.
    TEdit* circle[] = {form->EditExclX, form->EditExclY, form->EditExclDiam};
    TEdit* area[] = {form->EditSmallExclLeft, form->EditSmallExclUp, form->EditSmallWidth,
                     form->EditSmallHeight};
    for (int i = 0; i < 3; ++i)
        circle[i]->SetText(c.Circle[i]);
    for (int i = 0; i < 4; ++i)
        area[i]->SetText(c.Area[i]);
    // The size of the bitmap is all this image provides; nothing is drawn on it.
    TImage image(nullptr);
    image.Picture()->Bitmap()->SetSize(500, 300);

    EXPECT_EQ(form->ClampRegionsToImage(&image), c.Corrected);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(circle[i]->Text(), c.CircleAfter[i]) << i;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(area[i]->Text(), c.AreaAfter[i]) << i;
    std::vector<String> expected;
    // One message at most, even when both the circle and the area are corrected.
    if (c.Corrected)
        expected.push_back(Text(&L::LInclusionExclusionCorrection));
    EXPECT_EQ(Messages(), expected);
}

// The corrected circle is centred at 250, 150 with the picture's width as its diameter; the
// corrected area leaves one pixel free on each side, 500 - 2 by 300 - 2. An area reaching 10 + 490
// = 500 is already refused, as is one starting at 0. A circle may stick out: centre y 290 with
// radius 50 is accepted at height 300. Circle and area are judged separately, so a bad one leaves
// the other alone.
INSTANTIATE_TEST_SUITE_P(Regions, RegionFitting,
                         ::testing::Values(TClampCase{"BothFit",
                                                      {L"250", L"290", L"100"},
                                                      {L"10", L"10", L"480", L"280"},
                                                      {L"250", L"290", L"100"},
                                                      {L"10", L"10", L"480", L"280"},
                                                      false},
                                           TClampCase{"AreaTouchesTheRightEdge",
                                                      {L"250", L"290", L"100"},
                                                      {L"10", L"10", L"490", L"50"},
                                                      {L"250", L"290", L"100"},
                                                      {L"1", L"1", L"498", L"298"},
                                                      true},
                                           TClampCase{"CircleOutsideAndAreaAtZero",
                                                      {L"700", L"100", L"100"},
                                                      {L"0", L"10", L"20", L"20"},
                                                      {L"250", L"150", L"500"},
                                                      {L"1", L"1", L"498", L"298"},
                                                      true},
                                           TClampCase{"TextsThatAreNoIntegers",
                                                      {L"abc", L"10", L"1.5"},
                                                      {L"10", L"10", L"20", L"20"},
                                                      {L"250", L"150", L"500"},
                                                      {L"10", L"10", L"20", L"20"},
                                                      true}),
                         [](const auto& row) { return std::string(row.param.Name); });

// ---- Histogram settings ---------------------------------------------------------------------

TEST_F(OptionChecks, HistogramLimitsAreAutomaticOrParsed)
{
    // The settings alone: the class edit's change handler checks its text on its own.
    form->LabeledEditHistogramNumber->OnChange = nullptr;
    form->LabeledEditHistogramNumber->SetText(L"20");
    // Empty limits are allowed while they are automatic. The settings then report the marker
    // NotANumber, and the edits are filled with 0 and 100.
    form->LabeledEditHistogramMin->SetText(L"");
    form->LabeledEditHistogramMax->SetText(L"");
    EXPECT_TRUE(form->HistogramSettingsFromControls());
    // The marker has to be an ordinary number for this comparison to hold, as a true NaN is not
    // equal to itself.
    EXPECT_DOUBLE_EQ(form->HistogramMin(), TFormOptions::NotANumber);
    EXPECT_DOUBLE_EQ(form->HistogramMax(), TFormOptions::NotANumber);
    EXPECT_EQ(form->HistogramBinCount(), 8) << "automatic limits ignore the class edit";
    EXPECT_EQ(form->LabeledEditHistogramMin->Text(), L"0");
    EXPECT_EQ(form->LabeledEditHistogramMax->Text(), L"100");

    form->CheckBoxAutoMinMax->SetChecked(false);
    // A decimal comma is accepted. The maximum is not entered here: its 100 is the text that the
    // automatic pass filled in above.
    form->LabeledEditHistogramMin->SetText(L"2,5");
    form->HistogramSettingsFromControls();
    EXPECT_DOUBLE_EQ(form->HistogramMin(), 2.5);
    EXPECT_DOUBLE_EQ(form->HistogramMax(), 100.0);
    // With the automatic limits off, the 20 entered at the start finally counts.
    EXPECT_EQ(form->HistogramBinCount(), 20);
    form->LabeledEditHistogramNumber->SetText(L"");
    form->HistogramSettingsFromControls();
    EXPECT_EQ(form->HistogramBinCount(), 20) << "an emptied edit keeps the last count";
    EXPECT_TRUE(Messages().empty());

    // A text that is no number falls back to 8 classes and gives a message, unlike the emptied
    // edit, which kept 20 in silence.
    form->LabeledEditHistogramNumber->SetText(L"many");
    form->HistogramSettingsFromControls();
    EXPECT_EQ(form->HistogramBinCount(), 8);
    EXPECT_EQ(Messages(), std::vector<String>{Text(&L::NoFloat)});
}

} // namespace
