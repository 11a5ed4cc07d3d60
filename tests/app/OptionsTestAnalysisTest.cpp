// The options dialog's test analysis in the whole program: opening with both previews, the
// region preview, the test area check on a 200 x 150 picture with known squares, the
// statistics, the values under the mouse, and Stop while the step-wise pipeline runs.

#include "app/OptionsTestAnalysis.h"

#include "analysis/AnalysisHost.h"
#include "analysis/AnalysisImage.h"
#include "platform/core/Numerics.h"
#include "platform/core/SysUtils.h"
#include "platform/graphics/Graphics.h"
#include "tests/app/AppFixture.h"
#include "tests/imaging/CaseName.h"
#include "tests/testing/ScratchFolder.h"

#include <fstream>
#include <functional>

namespace
{

using F = TFormOptions;
using L = TFormLanguage;

// Drives the options dialog's test analysis from outside, as a user would, against a picture and a
// language file written to disk beforehand. A test first types its values into the global forms,
// then hands InDialog a step that runs while the dialog is open. Within that step a click on Start
// returns after the run has ended, so states, captions and messages can be checked on the next
// line. The expected margins and statistics follow from the squares and the typed area, so
// changing the picture means working them out again.
constexpr int PictureWidth = 200;
constexpr int PictureHeight = 150;

// Squares of 200 on black: four of 10 x 10 inside the test area 10, 10, 100 x 100 and two of
// 6 x 6 right of it.
bool InSquare(int x, int y)
{
    // Upper edges are exclusive: the square 20, 20, 10 covers 20 to 29 in both directions, which
    // makes 100 pixels. With inclusive edges it would be 11 x 11 = 121, and the expected sizes
    // would no longer hold.
    struct TSquare
    {
        int Left, Top, Side;
    };
    constexpr TSquare squares[] = {{20, 20, 10}, {50, 20, 10}, {20, 60, 10},
                                   {60, 60, 10}, {150, 20, 6}, {150, 100, 6}};
    for (const TSquare& s : squares)
        if (x >= s.Left && x < s.Left + s.Side && y >= s.Top && y < s.Top + s.Side)
            return true;
    return false;
}

// The forms are globals, so helpers that touch nothing else are static. What the fixture changes
// in global state it puts back in its destructor.
class OptionsTestAnalysisFixture : public AppFixture
{
protected:
    OptionsTestAnalysisFixture()
    {
        // The captions are compared as text such as "100.00", so the separator must not depend on
        // the locale of the machine.
        FormatSettings.DecimalSeparator = L'.';
        Start(-1);
        // Sets picture_, so it has to come before SetImagePath below.
        WritePicture();
        WriteLanguageFile();
        // No filters, a fixed threshold of 128, no separation, no step questions.
        FormOptions->ComboBoxThresholdKind->SetItemIndex(3);
        // Lies between the two grey values of the picture, 0 and 200, so the threshold separates
        // squares and ground exactly.
        FormOptions->EditThresFixed->SetText(L"128");
        FormOptions->CheckBoxStepWise->SetChecked(false);
        FormOptions->SetImagePath(picture_);
    }
    ~OptionsTestAnalysisFixture() override
    {
        // The flag is global and outlives the fixture; a stopped run must not carry over into the
        // next test.
        AnalysisAbortFlag = 0;
        FormatSettings = savedFormat_;
    }

    // Shows the options dialog modally with step as what the user does in it.
    TModalResult InDialog(const std::function<void()>& step)
    {
        // Messages of an earlier run would otherwise satisfy Shown, which does not look at the
        // order.
        boxes.Clear();
        // Queued before ShowModal, because the modal run is what calls the step. The step may
        // capture a test's locals by reference, since it has finished when ShowModal returns.
        forms.QueueModal([step](TCustomForm*) { step(); });
        return FormOptions->ShowModal();
    }

    // Takes the values as text, as typed. The position is given by left and top, the extent by
    // width and height, unlike Margins, where the last two values count from the right and lower
    // edges.
    static void TestArea(const wchar_t* left, const wchar_t* up, const wchar_t* width,
                         const wchar_t* height)
    {
        FormOptions->CheckBoxActivateTest->SetChecked(true);
        FormOptions->EditSmallExclLeft->SetText(left);
        FormOptions->EditSmallExclUp->SetText(up);
        FormOptions->EditSmallWidth->SetText(width);
        FormOptions->EditSmallHeight->SetText(height);
    }
    // Switches the test area off, so that the margins decide what is analysed.
    static void Margins(const wchar_t* left, const wchar_t* up, const wchar_t* right,
                        const wchar_t* down)
    {
        FormOptions->CheckBoxActivateTest->SetChecked(false);
        FormOptions->EditExclLeft->SetText(left);
        FormOptions->EditExclUp->SetText(up);
        FormOptions->EditExclRight->SetText(right);
        FormOptions->EditExclDown->SetText(down);
    }

    // The language form keeps message texts as label captions. Formatting with no arguments gives
    // the text as it appears in a message box, so that it can be compared with Shown.
    static String LanguageText(TLabel* TFormLanguage::*label)
    {
        return FormatLanguageText((FormLanguage->*label)->Caption(), TMessageArgs());
    }
    // Compares whole texts, so a message that merely contains the text does not count.
    bool Shown(const String& text) const
    {
        const std::vector<String> texts = Messages();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    static TColor LeftPixel(int x, int y)
    {
        // The bitmap is read in picture coordinates, independent of the size at which the control
        // displays it.
        return FormOptions->ImageOpt->Picture()->Bitmap()->PixelColor(x, y);
    }
    // The control point of ImageOptSmall that shows picture point (x, y).
    static TPoint ControlPoint(int x, int y)
    {
        const TImage* control = FormOptions->ImageOptSmall;
        // Picture points per control point. The larger ratio wins, so the whole picture fits, and
        // the other direction gets a band on both sides. For a control of 100 x 100, s is max(2,
        // 1.5) = 2, the picture takes 100 x 75, and (25, 25) lands at 12.5 and 12.5 + 12.5, cut to
        // (12, 25).
        const double s = std::max(double(PictureWidth) / control->Width(),
                                  double(PictureHeight) / control->Height());
        return TPoint(TruncToInt(x / s + (control->Width() - PictureWidth / s) / 2),
                      TruncToInt(y / s + (control->Height() - PictureHeight / s) / 2));
    }

    ScratchFolder folder;
    String picture_;

private:
    void WritePicture()
    {
        TBitmap bitmap;
        // Three bytes a pixel make rows of 600 bytes, a multiple of four, so the BMP rows need no
        // padding and the file size checked below is exact.
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetSize(PictureWidth, PictureHeight);
        for (int y = 0; y < PictureHeight; ++y)
            for (int x = 0; x < PictureWidth; ++x)
                bitmap.SetPixelColor(x, y, InSquare(x, y) ? TColor(0xC8C8C8) : clBlack);
        picture_ = folder.File("squares.bmp");
        bitmap.SaveToFile(picture_);
    }
    void WriteLanguageFile()
    {
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the path is handed to the main form.
        std::ofstream(folder.Native() / "VxLang.ini")
            << "[FormLanguage]\nFormLanguage.UserAbort=Vom Benutzer abgebrochen.\n"
               "[FormOptions]\nFormOptions.Label9.Caption=Schwelle :\n";
        FormMain->LanguageFilePath = folder.File("VxLang.ini");
    }

    // This initializer runs before the constructor body, so it copies the settings before the
    // separator is changed there.
    TFormatSettings savedFormat_ = FormatSettings;
};

TEST_F(OptionsTestAnalysisFixture, OpeningBuildsBothPreviewsAndTheStatusPanels)
{
    InDialog(
        [&]
        {
            EXPECT_EQ(FormOptions->TestState(), 1);
            EXPECT_TRUE(FormOptions->ButtonTestStart->Enabled());
            // A failed ASSERT leaves just this lambda; the checks after InDialog still run.
            ASSERT_NE(FormOptions->TestImage(), nullptr);
            ASSERT_NE(FormOptions->TestImageSmall(), nullptr);
            EXPECT_EQ(FormOptions->ImageOptSmall->Picture()->Width(), PictureWidth);
            const TStatusPanels* panels = FormOptions->StatusBar1->Panels();
            EXPECT_EQ(panels->Items(0)->Text(), L"squares.bmp");
            // 54 header bytes and 200 x 150 pixels of three bytes: 90054 bytes.
            EXPECT_EQ(panels->Items(2)->Text(), L"87.9 KB");
            EXPECT_EQ(panels->Items(3)->Text(), L"200 x 150");
        });
    EXPECT_EQ(FormOptions->TestImage(), nullptr) << "closing frees the test pictures";
    EXPECT_EQ(FormOptions->TestImageSmall(), nullptr);
}

// An empty path replaces the one set by the fixture. The dialog still opens, but stays in state 0
// instead of 1.
TEST_F(OptionsTestAnalysisFixture, WithoutAPictureNoTestCanStart)
{
    FormOptions->SetImagePath(L"");
    InDialog(
        [&]
        {
            EXPECT_EQ(FormOptions->TestState(), 0);
            EXPECT_FALSE(FormOptions->ButtonTestStart->Enabled());
            EXPECT_EQ(FormOptions->TestImage(), nullptr);
        });
}

TEST_F(OptionsTestAnalysisFixture, RegionSwitchRedrawsTheContourOnTheLeftPreview)
{
    FormOptions->EditExclX->SetText(L"100");
    FormOptions->EditExclY->SetText(L"75");
    FormOptions->EditExclDiam->SetText(L"100");
    FormOptions->ColorBoxInclusion->SetSelected(clLime);
    FormOptions->CheckBoxActivateCircle->SetChecked(true);
    EXPECT_EQ(FormOptions->TestImage(), nullptr) << "no working copy before the dialog opens";
    InDialog(
        [&]
        {
            // The box is already checked from before the opening, so it has to go off first for
            // the next call to be a change that redraws.
            FormOptions->CheckBoxActivateCircle->SetChecked(false);
            FormOptions->CheckBoxActivateCircle->SetChecked(true);
            // The circle of radius 50 about (100, 75): its left end is contour, its centre not.
            EXPECT_EQ(LeftPixel(50, 75), clLime);
            EXPECT_NE(LeftPixel(100, 75), clLime);
            // 70 pixels from the centre and so outside the circle: the colour must not spread
            // there either.
            EXPECT_NE(LeftPixel(30, 75), clLime);
        });
}

// ---- The test area ------------------------------------------------------------------------

struct TAreaCase
{
    const char* Name;
    bool TestAreaOn;
    // Test area left, top, width, height; or the margins left, top, right, bottom.
    const wchar_t* A;
    const wchar_t* B;
    const wchar_t* C;
    const wchar_t* D;
    // False means that the test is refused with the text of LabelSmallImageOptionAna; that message
    // must be absent otherwise.
    bool Accepted;
    // Margins expected after Start, in both modes. A test area is converted: 10, 10, 100 x 100
    // leaves 200 - 10 - 100 = 90 on the right and 150 - 10 - 100 = 40 below.
    int ExclLeft, ExclUp, ExclRight, ExclDown;
    // The size statistics of the squares inside; empty when refused or nothing is counted.
    const wchar_t* SizeText;
    // A pointer to member, since the cases are built when the tests are registered and a pointer
    // to a label would need the language form by then.
    TLabel* TFormLanguage::*Message; // shown besides, or nullptr
};

class TestAreaCheck : public OptionsTestAnalysisFixture,
                      public ::testing::WithParamInterface<TAreaCase>
{
};

TEST_P(TestAreaCheck, OnTheTwoHundredByOneHundredFiftyPicture)
{
    const TAreaCase& c = GetParam();
    if (c.TestAreaOn)
        TestArea(c.A, c.B, c.C, c.D);
    else
        Margins(c.A, c.B, c.C, c.D);
    InDialog(
        [&]
        {
            FormOptions->ButtonTestStart->Click();
            // A refused area ends in the same state as a finished run, so the state alone does not
            // tell them apart.
            EXPECT_EQ(FormOptions->TestState(), 3);
            EXPECT_EQ(FormOptions->ExclLeft(), c.ExclLeft);
            EXPECT_EQ(FormOptions->ExclUp(), c.ExclUp);
            EXPECT_EQ(FormOptions->ExclRight(), c.ExclRight);
            EXPECT_EQ(FormOptions->ExclDown(), c.ExclDown);
            EXPECT_EQ(FormOptions->StaticTextResSize->Caption(), c.SizeText);
            EXPECT_EQ(Shown(LanguageText(&L::LabelSmallImageOptionAna)), !c.Accepted);
            if (c.Message)
            {
                EXPECT_TRUE(Shown(LanguageText(c.Message)));
            }
            // The text comes from the language file of the fixture, which shows that it was
            // loaded. What follows the colon is left open.
            EXPECT_TRUE(FormOptions->Label9->Caption().starts_with(L"Schwelle :"));
        });
}

// With margins of one, six squares count: (4 x 100 + 2 x 36) / 6 = 78.67. The squared deviations
// add up to about 5461, and divided by 6 - 1 their root is 33.05, the sample deviation. The area
// without objects covers rows 110 to 139, while the nearest square ends at row 105. Margins of 75
// + 75 use up all 150 rows, and 150 + 100 exceeds the 200 columns.
INSTANTIATE_TEST_SUITE_P(
    Areas, TestAreaCheck,
    ::testing::Values(TAreaCase{"TestAreaInside", true, L"10", L"10", L"100", L"100", true, 10, 10,
                                90, 40, L"100.00 ± 0.00", nullptr},
                      // The region preview fits an area outside the picture first: 1, 1, 198 x 148.
                      TAreaCase{"TestAreaOutsideIsFittedFirst", true, L"150", L"10", L"100", L"100",
                                true, 1, 1, 1, 1, L"78.67 ± 33.05",
                                &L::LInclusionExclusionCorrection},
                      TAreaCase{"TestAreaWithoutObjects", true, L"120", L"110", L"50", L"30", true,
                                120, 110, 30, 10, L"", nullptr},
                      TAreaCase{"MarginsOfOne", false, L"1", L"1", L"1", L"1", true, 1, 1, 1, 1,
                                L"78.67 ± 33.05", nullptr},
                      TAreaCase{"MarginsWiderThanThePicture", false, L"150", L"1", L"100", L"1",
                                false, 150, 1, 100, 1, L"", nullptr},
                      TAreaCase{"MarginsLeavingNoRow", false, L"1", L"75", L"1", L"75", false, 1,
                                75, 1, 75, L"", nullptr}),
    TCaseName());

TEST_F(OptionsTestAnalysisFixture, StatisticsAndTheObjectUnderTheMouse)
{
    TestArea(L"10", L"10", L"100", L"100");
    InDialog(
        [&]
        {
            TImage* small = FormOptions->ImageOptSmall;
            // Inside the first square, which spans 20 to 29, with room for the rounding in
            // ControlPoint.
            const TPoint square = ControlPoint(25, 25);
            small->MouseMove(0, square.x, square.y);
            EXPECT_EQ(FormOptions->StaticTextResSizeSingle->Caption(), L"")
                << "nothing before a test";

            FormOptions->ButtonTestStart->Click();
            EXPECT_EQ(FormOptions->StaticTextResBright->Caption(), L"200.00 ± 0.00");
            EXPECT_EQ(FormOptions->StaticTextResForm->Caption(), L"0.79 ± 0.00");
            EXPECT_EQ(FormOptions->StaticTextResConv->Caption(), L"1.00 ± 0.00");

            small->MouseMove(0, square.x, square.y);
            EXPECT_EQ(FormOptions->StaticTextResSizeSingle->Caption(), L"100.0");
            EXPECT_EQ(FormOptions->StaticTextResBrightSingle->Caption(), L"200.00");
            EXPECT_EQ(FormOptions->StaticTextResFormSingle->Caption(), L"0.79");
            EXPECT_EQ(FormOptions->StaticTextResConvSingle->Caption(), L"1.00");

            // In the gap between the squares, which leave 30 to 49 free across and 30 to 59 down.
            const TPoint ground = ControlPoint(40, 40);
            small->MouseMove(0, ground.x, ground.y);
            EXPECT_EQ(FormOptions->StaticTextResSizeSingle->Caption(), L"-");
            // Brings the object's values back first, so that the dashes checked next come from the
            // move into the band and not from the move before.
            small->MouseMove(0, square.x, square.y);
            // Left of the picture in the centring band.
            small->MouseMove(0, 1, square.y);
            EXPECT_EQ(FormOptions->StaticTextResSizeSingle->Caption(), L"-");
            EXPECT_EQ(FormOptions->StaticTextResConvSingle->Caption(), L"-");
        });
}

// The progress callback runs inside the click on Start, so Stop, OK and a second Start are pressed
// while the pipeline is still on the call stack.
TEST_F(OptionsTestAnalysisFixture, StopDuringAStepWiseTestWaitsForThePipelineBeforeClosing)
{
    TestArea(L"10", L"10", L"100", L"100");
    FormOptions->CheckBoxStepWise->SetChecked(true);
    bool stopped = false;
    const TAnalysisImage* small = nullptr;
    int questions = 0;
    const TModalResult result = InDialog(
        [&]
        {
            // Drops whatever the opening showed, so that the count below covers the test run
            // alone.
            boxes.Clear();
            FormMain->OnProgress = [&](int value)
            {
                if (value < 36 || stopped)
                    return;
                // Set before the clicks, so that further progress reports, nested or later, do not
                // press the buttons again.
                stopped = true;
                questions = static_cast<int>(boxes.Shown().size());
                // Kept to show by its address that neither OK nor the second Start replaces the
                // picture during the run.
                small = FormOptions->TestImageSmall();
                FormOptions->ButtonTestStop->Click();
                EXPECT_EQ(FormOptions->TestState(), 1) << "at once";
                EXPECT_TRUE(FormOptions->BitBtnOk->Enabled());
                EXPECT_FALSE(FormOptions->ButtonTestStart->Enabled());
                // OK now must not free what the pipeline still uses, nor may a new test.
                FormOptions->BitBtnOk->Click();
                // Closing is refused while the pipeline runs, although Stop has already put the
                // state back to 1.
                EXPECT_FALSE(FormOptions->CloseQuery());
                FormOptions->ButtonTestStart->Click();
                EXPECT_EQ(FormOptions->TestImageSmall(), small);
            };
            FormOptions->ButtonTestStart->Click();
            // The callback refers to locals of this test. It is removed before the ASSERT below,
            // which could leave the lambda early.
            FormMain->OnProgress = nullptr;
            ASSERT_TRUE(stopped);
            EXPECT_EQ(FormOptions->TestState(), 3) << "after the pipeline returned";
            EXPECT_EQ(FormOptions->TestImageSmall(), small);
            EXPECT_GT(questions, 0) << "the steps before Stop were asked";
            // The one box more is the abort message, checked next.
            EXPECT_EQ(boxes.Shown().size(), size_t(questions) + 1) << "none after Stop";
            EXPECT_EQ(boxes.Shown().back().Text, L"Vom Benutzer abgebrochen.");
            for (TStaticText* text :
                 {FormOptions->StaticTextResSize, FormOptions->StaticTextResBright,
                  FormOptions->StaticTextResForm, FormOptions->StaticTextResConv})
                EXPECT_EQ(text->Caption(), L"");
        });
    EXPECT_EQ(result, mrOk) << "the OK pressed during the run closes the dialog afterwards";
    EXPECT_EQ(FormOptions->TestImageSmall(), nullptr);
}

} // namespace
