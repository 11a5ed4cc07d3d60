// The options dialog's previews and remaining handlers that need no analysis: the test buttons
// by state, the preview layout, the test area's frame, the picture file's size text, the
// result file checks and choosers, the colour buttons and the histogram inputs.

#include "platform/core/SysUtils.h"
#include "platform/graphics/Graphics.h"
#include "platform/ui/UIServices.h"
#include "tests/imaging/CaseName.h"
#include "tests/options/OptionsFixture.h"
#include "tests/testing/ScratchFolder.h"
#include "tests/testing/ScriptedServices.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace
{

using F = TFormOptions;
using L = TFormLanguage;

class OptionsPreviews : public OptionsFixture
{
protected:
    // The dialog service is global. The constructor swaps in the scripted one and keeps the old
    // pointer; the destructor body puts it back before the member dialogs is destroyed, so the
    // global pointer does not outlive its object.
    OptionsPreviews() : previousDialogs_(SetDialogService(&dialogs)) {}
    ~OptionsPreviews() override { SetDialogService(previousDialogs_); }

    // A white picture in the left preview.
    void PicturePreview(int width, int height)
    {
        // The 24-bit format keeps colours exact when pixels are read back, and the white ground is
        // what the frame tests compare untouched pixels with.
        TBitmap picture;
        picture.SetPixelFormat(pf24bit);
        picture.SetSize(width, height);
        picture.Canvas()->Brush.Color = clWhite;
        picture.Canvas()->FillRect(TRect(0, 0, width, height));
        form->ImageOpt->Picture()->Assign(picture);
    }
    // Reads in picture coordinates, whatever size the control shows the picture at.
    TColor LeftPixel(int x, int y) const
    {
        return form->ImageOpt->Picture()->Bitmap()->PixelColor(x, y);
    }

    TCheckedDialogService dialogs;

private:
    IDialogService* previousDialogs_ = nullptr;
};

// ---- Test buttons by state ----------------------------------------------------------------

struct TStateCase
{
    const char* Name;
    // State and Active are the inputs; the fields after them are what UpdateTestControls must make
    // of the pair.
    int State;
    bool Active; // a stopped test analysis still on the stack
    bool OkCancel;
    bool Start;
    bool Stop;
    TCursor Cursor;
};

class TestButtons : public OptionsPreviews, public ::testing::WithParamInterface<TStateCase>
{
};

TEST_P(TestButtons, FollowTheTestState)
{
    const TStateCase& c = GetParam();
    form->SetTestState(c.State);
    form->SetTestAnalysisActive(c.Active);
    // Called after both setters, because the buttons depend on the state and the flag together.
    form->UpdateTestControls();
    EXPECT_EQ(form->BitBtnOk->Enabled(), c.OkCancel);
    EXPECT_EQ(form->BitBtnCancel->Enabled(), c.OkCancel);
    EXPECT_EQ(form->ButtonTestStart->Enabled(), c.Start);
    EXPECT_EQ(form->ButtonTestStop->Enabled(), c.Stop);
    EXPECT_EQ(Screen->Cursor(), c.Cursor);
    // CloseQuery refuses while the flag is set, as the closing test below shows, so the form is
    // handed back to the fixture without it.
    form->SetTestAnalysisActive(false);
}

// Ready and StoppedStillRunning share state 1 and differ just in the flag: while the old analysis
// is still on the stack, Start stays off so that no second one begins on top of it. Running is the
// one row that locks OK and Cancel, opens Stop and shows the hourglass.
INSTANTIATE_TEST_SUITE_P(
    States, TestButtons,
    ::testing::Values(TStateCase{"NoPicture", 0, false, true, false, false, crDefault},
                      TStateCase{"Ready", 1, false, true, true, false, crDefault},
                      TStateCase{"Running", 2, false, false, false, true, crHourGlass},
                      TStateCase{"Done", 3, false, true, true, false, crDefault},
                      TStateCase{"StoppedStillRunning", 1, true, true, false, false, crDefault}),
    TCaseName());

TEST_F(OptionsPreviews, ClosingWaitsWhileATestAnalysisIsOnTheStack)
{
    // State 1 by itself would let the dialog go, so the refusal below comes from the active flag,
    // even with the OK result set.
    form->SetTestState(1);
    form->SetTestAnalysisActive(true);
    form->SetModalResult(mrOk);
    EXPECT_FALSE(form->CloseQuery());
    form->SetTestAnalysisActive(false);
}

TEST_F(OptionsPreviews, TestControlsApplyTheArtefactAndSeparationRules)
{
    form->CheckBoxExclFormPre->SetChecked(true);
    form->CheckBoxSeparation->SetChecked(true);
    // Checking the boxes may already have enabled these inputs through their click handlers.
    // Switching them off by hand makes sure that UpdateTestControls itself applies the rules.
    form->EditRelThresForm->SetEnabled(false);
    form->EditWaterShedPercentile->SetEnabled(false);
    form->UpdateTestControls();
    EXPECT_TRUE(form->EditRelThresForm->Enabled());
    EXPECT_TRUE(form->EditWaterShedPercentile->Enabled());
}

// ---- Layout -------------------------------------------------------------------------------

struct TLayoutCase
{
    const char* Name;
    int PictureWidth;
    int PictureHeight;
    // In the coordinates of PanelLeft, as left, top, right and bottom, with right and bottom just
    // outside the panel.
    TRect Fitted; // PanelImageOpt in PanelLeft
};

class PreviewLayout : public OptionsPreviews, public ::testing::WithParamInterface<TLayoutCase>
{
};

TEST_P(PreviewLayout, LeftPanelKeepsThePictureAspectCentred)
{
    const TLayoutCase& c = GetParam();
    // The expected rectangles are worked out for this size. Each side panel gets 1000 / 2 - 12 =
    // 488 pixels of width, from 8 to 496 and from 504 to 992, and 260 - 16 = 244 of height.
    ASSERT_EQ(form->PanelImages->ClientWidth(), 1000);
    ASSERT_EQ(form->PanelImages->ClientHeight(), 260);
    PicturePreview(c.PictureWidth, c.PictureHeight);
    form->FormResize(form);
    EXPECT_EQ(form->PanelLeft->BoundsRect(), TRect(8, 8, 496, 252));
    EXPECT_EQ(form->PanelRight->BoundsRect(), TRect(504, 8, 992, 252));
    EXPECT_EQ(form->PanelImageOpt->BoundsRect(), c.Fitted);
}

// Landscape: the height is 244 - 4 = 240, the width 240 * 1024 / 768 = 320, and the left edge (488
// - 320) / 2 = 84. Wide: the width is 484, the height 484 * 100 / 1000 = 48.4, cut to 48, and the
// top (244 - 48) / 2 = 98.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PreviewLayout,
    // The panels are 488 x 244: a wide picture fills the width less 4, a tall one the height.
    ::testing::Values(TLayoutCase{"Landscape", 1024, 768, TRect(84, 2, 404, 242)},
                      TLayoutCase{"Portrait", 300, 600, TRect(184, 2, 304, 242)},
                      TLayoutCase{"Wide", 1000, 100, TRect(2, 98, 486, 146)}),
    TCaseName());

TEST_F(OptionsPreviews, WithoutAPictureOnlyTheTwoPanelsMove)
{
    const TRect before = form->PanelImageOpt->BoundsRect();
    form->SetClientWidth(800);
    form->FormResize(form);
    EXPECT_EQ(form->PanelLeft->Width(), 800 / 2 - 12);
    // Without a picture there is no aspect ratio to fit, so the inner panel keeps its old bounds
    // although its parent is now 388 pixels wide.
    EXPECT_EQ(form->PanelImageOpt->BoundsRect(), before);
}

// ---- The test area's frame ----------------------------------------------------------------

struct TFrameCase
{
    const char* Name;
    int ControlWidth;
    int ControlHeight;
    int PenWidth;
};

class TestAreaFrame : public OptionsPreviews, public ::testing::WithParamInterface<TFrameCase>
{
};

// The frame of 10, 10, 100 x 100 on a 200 x 150 picture, as wide as one control pixel.
TEST_P(TestAreaFrame, IsAtLeastOneScreenPixelWide)
{
    const TFrameCase& c = GetParam();
    PicturePreview(200, 150);
    // An aligned control gets its bounds from its parent's layout, so the alignment must go before
    // the size of the case is set.
    form->ImageOpt->SetAlign(alNone);
    form->ImageOpt->SetBounds(0, 0, c.ControlWidth, c.ControlHeight);
    form->CheckBoxActivateTest->SetChecked(true);
    form->ColorBoxTest->SetSelected(clBlue);
    form->DrawTestRegions();

    // Row 60 crosses the left edge at x = 10 and the right one at x = 110.
    int run = 0;
    // Stops at x = 59, so that only the left edge is counted and the right one at 110 cannot add
    // to the run.
    for (int x = 0; x < 60; ++x)
        run += LeftPixel(x, 60) == clBlue ? 1 : 0;
    EXPECT_EQ(run, c.PenWidth);
    // An odd pen lies evenly about its line: width 3 covers x = 9 to 11, width 5 covers 8 to 12.
    // The edge coordinates are therefore blue in every case, while the centre at 60, 60 shows that
    // the frame is not filled.
    EXPECT_EQ(LeftPixel(10, 60), clBlue);
    EXPECT_EQ(LeftPixel(110, 60), clBlue);
    EXPECT_EQ(LeftPixel(60, 10), clBlue);
    EXPECT_EQ(LeftPixel(60, 60), clWhite);
}

// The width follows how many picture pixels fall on one control pixel. HalfSize has 200 / 100 = 2
// and needs 3; NarrowAndTall has 200 / 50 = 4 across, though 150 / 150 = 1 down, and needs 5. An
// enlarged picture stays at 1, and a control of size 0, which gives no ratio to divide by, must
// also end at 1.
INSTANTIATE_TEST_SUITE_P(Controls, TestAreaFrame,
                         ::testing::Values(TFrameCase{"HalfSize", 100, 75, 3},
                                           TFrameCase{"NarrowAndTall", 50, 150, 5},
                                           TFrameCase{"LargerThanThePicture", 400, 300, 1},
                                           TFrameCase{"WithoutSize", 0, 0, 1}),
                         TCaseName());

TEST_F(OptionsPreviews, WithoutTestAreaTheWholePictureIsFramed)
{
    PicturePreview(200, 150);
    form->ImageOpt->SetAlign(alNone);
    // Twice the picture's size, so the pen is one pixel wide and column 1 must stay white.
    form->ImageOpt->SetBounds(0, 0, 400, 300);
    form->CheckBoxActivateTest->SetChecked(false);
    form->ColorBoxTest->SetSelected(clBlue);
    form->DrawTestRegions();
    EXPECT_EQ(LeftPixel(0, 75), clBlue);
    EXPECT_EQ(LeftPixel(100, 0), clBlue);
    // The frame runs from 0 to the picture's width of 200, while the last column is 199.
    EXPECT_EQ(LeftPixel(199, 75), clWhite) << "the right edge lies just outside";
    EXPECT_EQ(LeftPixel(1, 75), clWhite);
}

TEST_F(OptionsPreviews, NoPictureNoFrame)
{
    form->DrawTestRegions();
    // Drawing must not create a bitmap where none was loaded: the width is still 0 afterwards.
    EXPECT_EQ(form->ImageOpt->Picture()->Width(), 0);
}

// ---- The picture file's size text ---------------------------------------------------------

struct TSizeCase
{
    const char* Name;
    // Wide enough for the row of 5 GB, which does not fit in 32 bits.
    std::uintmax_t Bytes;
    const wchar_t* Text;
};

class FileSizeText : public OptionsPreviews, public ::testing::WithParamInterface<TSizeCase>
{
};

TEST_P(FileSizeText, IsInBytesKilobytesOrMegabytes)
{
    const TSizeCase& c = GetParam();
    ScratchFolder folder;
    const String path = folder.File("picture.bmp");
    // resize_file needs an existing file, so an empty one is created and closed first.
    std::ofstream(folder.Native() / "picture.bmp").close();
    // Sparse: a file of gigabytes costs no disk.
    std::filesystem::resize_file(folder.Native() / "picture.bmp", c.Bytes);
    String date;
    String size;
    ASSERT_TRUE(TFormOptions::FormatFileSize(path, date, size));
    EXPECT_EQ(size, c.Text);
    TDateTime age = 0.0;
    // The expected date is read from the file itself after the resize, since changing the size
    // also changes the file's time.
    ASSERT_TRUE(FileAge(path, age));
    EXPECT_EQ(date, DateTimeToStr(age));

    // The status bar takes the file name without its folder, then the same date and size texts
    // that FormatFileSize gave.
    form->ShowImageFileInfo(path);
    EXPECT_EQ(form->StatusBar1->Panels()->Items(0)->Text(), L"picture.bmp");
    EXPECT_EQ(form->StatusBar1->Panels()->Items(1)->Text(), date);
    EXPECT_EQ(form->StatusBar1->Panels()->Items(2)->Text(), c.Text);
}

// A unit changes only above its limit, not at it: 1024 is still in bytes and 1025 is the first in
// KB; 1048576 is still 1024.0 KB. MB is the largest unit, so 5 * 2^30 bytes read 5120.0 MB.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FileSizeText,
    ::testing::Values(TSizeCase{"Empty", 0, L"0 Byte"},
                      TSizeCase{"OneKilobyteInBytes", 1024, L"1024 Byte"},
                      TSizeCase{"JustOverOneKilobyte", 1025, L"1.0 KB"},
                      TSizeCase{"OneAndAHalfKilobytes", 1536, L"1.5 KB"},
                      TSizeCase{"TwoKilobytes", 2048, L"2.0 KB"},
                      TSizeCase{"OneMegabyteInKilobytes", 1048576, L"1024.0 KB"},
                      TSizeCase{"ThreeMegabytes", 3 * 1048576, L"3.0 MB"},
                      TSizeCase{"BeyondThirtyTwoBits", std::uintmax_t{5} << 30, L"5120.0 MB"}),
    TCaseName());

TEST_F(OptionsPreviews, MissingFileLeavesTheTextsAlone)
{
    // Recognisable start values show that a failed call leaves both output texts as they were, not
    // emptied.
    String date = L"d";
    String size = L"s";
    EXPECT_FALSE(TFormOptions::FormatFileSize(L"/nonexistent/picture.bmp", date, size));
    EXPECT_EQ(date, L"d");
    EXPECT_EQ(size, L"s");
}

// ---- Result files -------------------------------------------------------------------------

struct TExtensionCase
{
    const char* Name;
    int Kind; // 0 text, 1 workbook
    const wchar_t* ResultFile;
    bool Detail;
    const wchar_t* DetailFile;
    bool Fits;
    // The kind and extension the message names; none without a message.
    const wchar_t* MessageKind;
    const wchar_t* MessageExtension;
};

class ResultExtension : public OptionsPreviews, public ::testing::WithParamInterface<TExtensionCase>
{
};

TEST_P(ResultExtension, IsCheckedWhenThePageIsLeft)
{
    const TExtensionCase& c = GetParam();
    form->RadioGroupSaveKind->SetItemIndex(c.Kind);
    form->EditResultFile->SetText(c.ResultFile);
    // Checking the box while no detail file is named opens a save dialog, as a later test shows.
    // The handler is removed first because this test sets the file name itself, and sometimes
    // leaves it empty.
    form->CheckBoxResultDetail->OnClick = nullptr;
    form->CheckBoxResultDetail->SetChecked(c.Detail);
    form->EditResultFileDetail->SetText(c.DetailFile);
    EXPECT_EQ(form->CheckResultFileExtension(), c.Fits);
    std::vector<String> expected;
    // The message is expected by its own field and not by Fits: an empty file name fails the check
    // but shows no message.
    if (c.MessageKind)
    {
        TMessageArgs args;
        args[0] = c.MessageKind;
        args[1] = c.MessageExtension;
        expected.push_back(FormatLanguageText(FormLanguage->LSaveFileExtension->Caption(), args));
    }
    EXPECT_EQ(Messages(), expected);

    // Drops the message of the direct call, or it would be counted again. The result page must
    // then be made active first, because the check runs on leaving it.
    boxes.Clear();
    form->PageControl1->SetActivePage(form->TabSheetResultSaving);
    form->PageControl1->SetActivePage(form->TabSheetPrint);
    EXPECT_EQ(Messages(), expected) << "leaving the page runs the same check";
}

// The extension must match the save kind regardless of case, so ".TXT" and ".XLSX" pass. The
// detail name counts only while its box is checked: "d.xls" is ignored in DetailOffIsNotRead, but
// "d.xlsx" beside a text result is reported with the kind that was expected and the extension that
// was found.
INSTANTIATE_TEST_SUITE_P(
    Files, ResultExtension,
    ::testing::Values(
        TExtensionCase{"WorkbookNamedText", 1, L"res.txt", false, L"", false, L"Excel (*.xlsx)",
                       L".txt"},
        TExtensionCase{"TextInCapitals", 0, L"/a/res.TXT", false, L"", true, nullptr, nullptr},
        TExtensionCase{"NoFileNoMessage", 0, L"", false, L"", false, nullptr, nullptr},
        TExtensionCase{"DetailOffIsNotRead", 0, L"r.txt", false, L"d.xls", true, nullptr, nullptr},
        TExtensionCase{"DetailOfAnotherKind", 0, L"r.txt", true, L"d.xlsx", false, L"Text (*.txt)",
                       L".xlsx"},
        TExtensionCase{"BothWorkbooks", 1, L"r.xlsx", true, L"d.XLSX", true, nullptr, nullptr},
        // The workbook writer writes ".xlsx" content, which an ".xls" name would misname.
        TExtensionCase{"OldWorkbookName", 1, L"r.xls", false, L"", false, L"Excel (*.xlsx)",
                       L".xls"},
        TExtensionCase{"OldWorkbookDetail", 1, L"r.xlsx", true, L"d.xls", false, L"Excel (*.xlsx)",
                       L".xls"}),
    TCaseName());

TEST_F(OptionsPreviews, FileButtonsUseTheDialogOfTheSaveKind)
{
    form->RadioGroupSaveKind->SetItemIndex(1);
    dialogs.QueueFileName(L"/data/results");
    form->ButtonResultFile->Click();
    // The chosen name had no extension and gets the one of the save kind; the complete name is
    // also kept in the dialog. The text name below already has its extension and stays unchanged.
    EXPECT_EQ(form->EditResultFile->Text(), L"/data/results.xlsx");
    EXPECT_EQ(form->SaveDialogErgebnisAsExcel->FileName(), L"/data/results.xlsx");

    form->RadioGroupSaveKind->SetItemIndex(0);
    dialogs.QueueFileName(L"/data/details.txt");
    form->ButtonResultFileDetail->Click();
    EXPECT_EQ(form->EditResultFileDetail->Text(), L"/data/details.txt");
    EXPECT_EQ(form->SaveDialogErgebnisAsText->FileName(), L"/data/details.txt");

    dialogs.QueueCancel();
    form->ButtonResultFile->Click();
    EXPECT_EQ(form->EditResultFile->Text(), L"/data/results.xlsx") << "cancel keeps the name";

    // With no kind selected there is no dialog to choose, so the handler reports an internal
    // error. The count stays at the three earlier requests: two names and one cancel.
    form->RadioGroupSaveKind->SetItemIndex(-1);
    form->ButtonResultFile->Click();
    EXPECT_EQ(dialogs.Asked().size(), 3u) << "no dialog without a save kind";
    EXPECT_EQ(Messages(),
              std::vector<String>{L"Internal error: Wrong RadioGroupSaveKind->ItemIndex: -1"});
}

TEST_F(OptionsPreviews, SwitchingOnDetailsWithoutAFileAsksForOne)
{
    // Queued beforehand, because SetChecked runs the click handler at once and the dialog must
    // find its answer ready.
    dialogs.QueueFileName(L"/data/details.txt");
    form->CheckBoxResultDetail->SetChecked(true);
    EXPECT_EQ(dialogs.Asked(), std::vector<String>{L"save"});
    EXPECT_EQ(form->EditResultFileDetail->Text(), L"/data/details.txt");

    form->CheckBoxResultDetail->SetChecked(false);
    form->CheckBoxResultDetail->SetChecked(true);
    EXPECT_EQ(dialogs.Asked().size(), 1u) << "unchecking, or a named file, asks nothing";
}

TEST_F(OptionsPreviews, TemplateButtonOffersNoPresetName)
{
    form->OpenDialogPrint->SetFileName(L"/old/report.html");
    dialogs.QueueCancel();
    form->SpeedButtonPrintTemplate->Click();
    // The old name is cleared before the dialog runs, so it is gone even after a cancel, while the
    // edit is left as it was.
    EXPECT_EQ(form->OpenDialogPrint->FileName(), L"");
    EXPECT_EQ(form->EditPrintFile->Text(), L"");

    dialogs.QueueFileName(L"/t/report.html");
    form->SpeedButtonPrintTemplate->Click();
    EXPECT_EQ(form->EditPrintFile->Text(), L"/t/report.html");
}

// ---- Colours and result features ----------------------------------------------------------

struct TColourCase
{
    const char* Name;
    // Pointers to members let one test body press a button and read its swatch and its getter on
    // the fixture's form.
    TButton* TFormOptions::*Button;
    TPanel* TFormOptions::*Swatch;
    TColor (TFormOptions::*Field)() const;
};

class ColourButton : public OptionsPreviews, public ::testing::WithParamInterface<TColourCase>
{
};

TEST_P(ColourButton, SetsItsSwatchAndFieldOnlyWhenConfirmed)
{
    const TColourCase& c = GetParam();
    const TColor before = (form->*c.Field)();
    // The cancelled round comes first, while the field still holds its starting colour, so a
    // change made without confirmation would show.
    dialogs.QueueCancel();
    (form->*c.Button)->Click();
    EXPECT_EQ((form->*c.Field)(), before);

    dialogs.QueueColor(0x123456);
    (form->*c.Button)->Click();
    EXPECT_EQ((form->*c.Field)(), 0x123456);
    EXPECT_EQ((form->*c.Swatch)->Color(), 0x123456);
    // Counts the test colour over all five getters. A button wired to a second field would give 2,
    // and so would another field that already had this colour.
    int changed = 0;
    for (TColor colour : {form->ColorAutoIncl(), form->ColorManualIncl(), form->ColorManualExcl(),
                          form->ColorAutoExcl(), form->ColorShape()})
        changed += colour == 0x123456 ? 1 : 0;
    EXPECT_EQ(changed, 1) << "only the pressed button's colour";
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, ColourButton,
    ::testing::Values(
        TColourCase{"Incl", &F::ButtonColorIncl, &F::PanelButtonColorIncl, &F::ColorAutoIncl},
        TColourCase{"ManualIncl", &F::ButtonColorManualIncl, &F::PanelButtonColorManualIncl,
                    &F::ColorManualIncl},
        TColourCase{"ManualExcl", &F::ButtonColorManualExcl, &F::PanelButtonColorManualExcl,
                    &F::ColorManualExcl},
        TColourCase{"ExclAna", &F::ButtonColorExclAna, &F::PanelButtonColorExclAna,
                    &F::ColorAutoExcl},
        TColourCase{"Shape", &F::ButtonColorShape, &F::PanelButtonColorShape, &F::ColorShape}),
    TCaseName());

TEST_F(OptionsPreviews, SelectAndReleaseAllResultFeatures)
{
    TStrings* items = form->CheckListResults->Items();
    for (const wchar_t* name : {L"Size", L"Perimeter", L"Form"})
        items->Add(name);
    // Starts from a mixed list: a handler that toggled the entries would clear this one instead of
    // selecting it.
    form->CheckListResults->SetChecked(1, true);
    form->ButtonSelectAll->Click();
    for (int i = 0; i < items->Count(); ++i)
        EXPECT_TRUE(form->CheckListResults->Checked(i));
    form->ButtonReleaseAll->Click();
    for (int i = 0; i < items->Count(); ++i)
        EXPECT_FALSE(form->CheckListResults->Checked(i));
}

// ---- Histogram inputs ---------------------------------------------------------------------

struct THistogramCase
{
    const char* Name;
    bool Automatic;
    const wchar_t* Minimum;
    const wchar_t* Maximum;
    const wchar_t* Classes;
    // The edit passed to the change handler as the one that was typed in; it need not be the one
    // that gets the focus.
    TLabeledEdit* TFormOptions::*Sender;
    std::vector<TLabel * TFormLanguage::*> Messages;
    TLabeledEdit* TFormOptions::*Focused; // nullptr: the focus stays
};

class HistogramInput : public OptionsPreviews, public ::testing::WithParamInterface<THistogramCase>
{
};

TEST_P(HistogramInput, ReportsAndFocusesTheBadInput)
{
    const THistogramCase& c = GetParam();
    ShowWithoutOpening();
    form->CheckBoxAutoMinMax->SetChecked(c.Automatic);
    for (auto [edit, text] : {std::pair{form->LabeledEditHistogramMin, c.Minimum},
                              std::pair{form->LabeledEditHistogramMax, c.Maximum},
                              std::pair{form->LabeledEditHistogramNumber, c.Classes}})
    {
        // With the handler attached, each SetText would check a half-filled set, such as a new
        // minimum against the old maximum. It is put back afterwards, and the check then runs
        // once, by the direct call below.
        const TNotifyEvent change = edit->OnChange;
        edit->OnChange = nullptr;
        edit->SetText(text);
        edit->OnChange = change;
    }
    // With no active control and no recorded messages, whatever is found after the call comes from
    // the handler, and a null focus means that it moved nothing.
    form->SetActiveControl(nullptr);
    boxes.Clear();
    form->LabeledEditHistogramNumberChange(form->*c.Sender);
    std::vector<String> expected;
    for (TLabel* TFormLanguage::*label : c.Messages)
        expected.push_back(Text(label));
    EXPECT_EQ(Messages(), expected);
    // The conditional guards the member pointer, since a null one must not be applied to the form.
    EXPECT_EQ(form->ActiveControl(), c.Focused ? form->*c.Focused : nullptr);
}

// Only a minimum above the maximum is an error, so 5 and 5 pass. For 50 and 10 the focus goes to
// the minimum although the maximum was the sender; with automatic limits the same pair is
// accepted, as the typed values are not compared.
INSTANTIATE_TEST_SUITE_P(
    Inputs, HistogramInput,
    ::testing::Values(
        THistogramCase{
            "GoodLimits", false, L"0", L"100", L"8", &F::LabeledEditHistogramNumber, {}, nullptr},
        THistogramCase{
            "EqualLimitsPass", false, L"5", L"5", L"8", &F::LabeledEditHistogramMin, {}, nullptr},
        THistogramCase{"LimitsInTheWrongOrder",
                       false,
                       L"50",
                       L"10",
                       L"8",
                       &F::LabeledEditHistogramMax,
                       {&L::LabeGeneralOptionslMinMax},
                       &F::LabeledEditHistogramMin},
        THistogramCase{"AutomaticLimitsAreNotCompared",
                       true,
                       L"50",
                       L"10",
                       L"8",
                       &F::LabeledEditHistogramMax,
                       {},
                       nullptr},
        // The handler's own check, then the settings' parse of the class count.
        THistogramCase{"ClassesNoNumber",
                       false,
                       L"0",
                       L"100",
                       L"viele",
                       &F::LabeledEditHistogramNumber,
                       {&L::NoFloat, &L::NoFloat},
                       &F::LabeledEditHistogramNumber}),
    TCaseName());

TEST_F(OptionsPreviews, TypingTheClassCountRunsTheCheckAndTheSettings)
{
    form->CheckBoxAutoMinMax->SetChecked(false);
    // Here OnChange stays attached, so setting the text acts like typing: the handler checks the
    // input and stores the count that is read back below.
    form->LabeledEditHistogramNumber->SetText(L"12");
    EXPECT_EQ(form->HistogramBinCount(), 12);
    EXPECT_TRUE(Messages().empty());
}

} // namespace
