// The whole program headless: start-up, the picture chooser, the analysis run with its
// progress, abort, the guard that keeps a running analysis' pictures alive, and the close
// query.

#include "analysis/AnalysisImage.h"
#include "app/FormManualSelection.h"
#include "platform/core/Classes.h"
#include "platform/core/Folders.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "platform/graphics/Graphics.h"
#include "results/ResultStore.h"
#include "support/KvUtil_Files.h"
#include "support/Language.h"
#include "tests/app/AppFixture.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

namespace
{
class AnalysisRun : public AppFixture
{
protected:
    // Progress 1 to 4 from the run, 5 to 89 climbing from the analysis, 90 to 100, then 0.
    static void ExpectRunSequence(const std::vector<int>& values)
    {
        ASSERT_GE(values.size(), 17u);
        const std::vector<int> head(values.begin(), values.begin() + 6);
        EXPECT_EQ(head, (std::vector<int>{0, 1, 2, 3, 4, 5}));
        const std::vector<int> tail(values.end() - 12, values.end());
        EXPECT_EQ(tail, (std::vector<int>{90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 0}));
        const std::vector<int> analysis(values.begin() + 5, values.end() - 12);
        EXPECT_TRUE(std::is_sorted(analysis.begin(), analysis.end()));
        EXPECT_LE(analysis.back(), 89);
    }
    static bool Guarded()
    {
        return !FormMain->ActionStart->Enabled() && !FormMain->ActionOpen->Enabled() &&
               !FormMain->ActionOptChange->Enabled() && !FormMain->ActionDetail->Enabled() &&
               !FormMain->ActionOptLoadDefault->Enabled();
    }
};

TEST_F(AnalysisRun, WithoutLanguageFileStartsInGermanAndNamesTheMissingFile)
{
    Start(-1);
    const String expected =
        L"Sprachdatei fehlt.\nNo language file.\n\n[" + ProgramFolder() + L"VxLang.ini]";
    const std::vector<String> messages = Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), expected), messages.end());
    EXPECT_EQ(FormMain->ActionOpen->Caption(), L"Bild laden");
    EXPECT_EQ(FormDemoSelect->Caption(), L"Demobild auswählen");
    EXPECT_EQ(FormMain->Caption(), L"Vendrix");
    // The dialogs' own buttons speak the built-in texts' language too.
    EXPECT_EQ(language.Asked(), std::vector<String>{L"DE"});
    // The chooser was cancelled: no picture, only loading stays possible.
    EXPECT_EQ(FormMain->UIState, 0);
    EXPECT_TRUE(FormMain->ActionOpen->Enabled());
    EXPECT_FALSE(FormMain->ActionStart->Enabled());
    EXPECT_EQ(FormOptions->CheckListResults->Items()->Count(), ResultFeatureCount);
}

// What the start's recovery kept aside is told once the window is there, in its texts.
TEST_F(AnalysisRun, TellsWhatTheStartsRecoveryKeptAsideOnce)
{
    const std::vector<TRecoveredFile> recovered = {{L"/d/erg.xlsx", L"/w/erg (alt).xlsx"}};
    FormMain->RecoveredAtStart = recovered;
    Start(-1);
    const std::vector<String> messages = Messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), RecoveryNoticeText(recovered)), 1);
    EXPECT_TRUE(FormMain->RecoveredAtStart.empty());
}

// What the main window shows of its layout: texts, sizes and the actions the user can take.
std::vector<String> WindowLayout()
{
    TFormMain& m = *FormMain;
    std::vector<String> shown = {L"histogram part: " + m.StaticTextHistogramPart->Caption(),
                                 L"histogram unit x: " + m.StaticTextHistogramUnitX->Caption(),
                                 L"grids' panel width: " +
                                     IntToStr(m.PanelForDrawGridResults->Width()),
                                 L"objects' grid width: " + IntToStr(m.ResultDrawGrid->Width()),
                                 L"objects' grid rows: " + IntToStr(m.ResultDrawGrid->RowCount()),
                                 L"global grid rows: " + IntToStr(m.GlobalDrawGrid->RowCount()),
                                 L"plot width: " + IntToStr(m.sp_XYPlotSize->Width()),
                                 L"picture panel width: " + IntToStr(m.PanelImageLeft->Width()),
                                 L"open enabled: " + IntToStr(m.ActionOpen->Enabled())};
    // Which options the status names depends on how the start found them.
    const TStatusPanels& status = *m.StatusBarMain->Panels();
    for (int i = 0; i <= 3; ++i)
        shown.push_back(L"status " + IntToStr(i) + L": " + status.Items(i)->Text());
    shown.push_back(L"options named: " + IntToStr(!status.Items(4)->Text().empty()));
    return shown;
}

// Records the main window's layout, and the modal forms shown so far, whenever a message is
// shown.
class TWindowAtMessages : public TInstalledScriptedMessageBoxes
{
public:
    explicit TWindowAtMessages(const TScriptedFormService& forms) : forms_(forms) {}
    void ShowMessage(const String& text) override
    {
        layouts.push_back(WindowLayout());
        modalFormsBefore.push_back(forms_.ShownModal());
        TInstalledScriptedMessageBoxes::ShowMessage(text);
    }
    std::vector<std::vector<String>> layouts;
    std::vector<std::vector<String>> modalFormsBefore;

private:
    const TScriptedFormService& forms_;
};

// The notice stands over the finished window, before the picture chooser: what the window
// shows then is what it shows once the chooser (cancelled here, so nothing changes) is gone.
TEST_F(AnalysisRun, TellsWhatTheStartsRecoveryKeptAsideOverTheFinishedWindow)
{
    const std::vector<TRecoveredFile> recovered = {{L"/d/erg.xlsx", L"/w/erg (alt).xlsx"}};
    FormMain->RecoveredAtStart = recovered;
    TWindowAtMessages atMessages(forms);
    Start(-1);
    const std::vector<TShownMessage>& shown = atMessages.Shown();
    const auto notice = std::find_if(shown.begin(), shown.end(),
                                     [&recovered](const TShownMessage& message)
                                     { return message.Text == RecoveryNoticeText(recovered); });
    ASSERT_NE(notice, shown.end());
    const auto at = static_cast<size_t>(notice - shown.begin());
    EXPECT_EQ(atMessages.layouts[at], WindowLayout());
    EXPECT_TRUE(atMessages.modalFormsBefore[at].empty()) << "the picture chooser came first";
}

class EverySample : public AnalysisRun, public ::testing::WithParamInterface<int>
{
};

TEST_P(EverySample, RunsToResultsWithTheProgressInOrder)
{
    Start(GetParam());
    ASSERT_EQ(FormMain->UIState, 1);
    // The sample's own options load, an unset scale among them, and nothing is said of them.
    EXPECT_TRUE(FormOptions->CurrentOptionsFile().starts_with(GetTempFolder()));
    for (const String& message : Messages())
        EXPECT_EQ(message.find(FormOptions->CurrentOptionsFile()), String::npos) << ToUtf8(message);
    // The chosen picture is a new file of the private temporary folder.
    EXPECT_TRUE(FormOptions->ImagePath().starts_with(GetTempFolder()));
    EXPECT_TRUE(FileExists(FormOptions->ImagePath()));
    RecordProgress();
    FormMain->ActionStart->Execute();
    EXPECT_EQ(FormMain->UIState, 3);
    ExpectRunSequence(progress);
    EXPECT_GT(FormMain->AnalysisImage->Records->CountIncluded(), 0);
    EXPECT_EQ(FormMain->ResultStore->GetString(L"Count"),
              IntToStr(FormMain->AnalysisImage->Records->CountIncluded()));
    EXPECT_TRUE(FormMain->ActionDetail->Enabled());
    EXPECT_TRUE(FormMain->ActionMarker->Checked());
    EXPECT_GT(FormMain->StreamMarked->Size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Samples, EverySample,
                         ::testing::Values(Hafer, Hirse, Bakterienkolonien, Schaum));

TEST_F(AnalysisRun, AbortAtTenEndsInStateOneWithoutResults)
{
    Start(Schaum);
    RecordProgress();
    bool aborted = false;
    FormMain->OnProgress = [&](int value)
    {
        progress.push_back(value);
        if (value >= 10 && !aborted)
        {
            aborted = true;
            FormMain->ActionAbortExecute(nullptr);
        }
    };
    FormMain->ActionStart->Execute();
    EXPECT_TRUE(aborted);
    EXPECT_EQ(FormMain->UIState, 1);
    EXPECT_TRUE(FormMain->ResultStore->GetString(L"Count").empty());
    EXPECT_FALSE(FormMain->ResultStore->Exists(L"SizeMedian"));
    EXPECT_EQ(FormMain->StreamMarked->Size(), 0);
    EXPECT_TRUE(FormMain->ActionStart->Enabled());
    EXPECT_FALSE(FormMain->ActionDetail->Enabled());
    const std::vector<int> end(progress.end() - 3, progress.end());
    EXPECT_EQ(end, (std::vector<int>{99, 100, 0}));
}

TEST_F(AnalysisRun, WhileRunningNothingFreesThePictures)
{
    Start(Hirse);
    const TAnalysisImage* analysed = nullptr;
    bool checked = false;
    FormMain->OnProgress = [&](int value)
    {
        if (value != 50 || checked)
            return;
        checked = true;
        analysed = FormMain->AnalysisImage.get();
        // Abort puts the state back to 1 at once, but the run is still on the stack.
        FormMain->ActionAbortExecute(nullptr);
        EXPECT_EQ(FormMain->UIState, 1);
        EXPECT_TRUE(Guarded());
        EXPECT_FALSE(FormMain->PrepareImage());
        FormMain->ActionStart->Execute();
        FormMain->ActionOpenExecute(nullptr);
        FormMain->ActionOptLoadDefaultExecute(nullptr);
        EXPECT_EQ(FormMain->AnalysisImage.get(), analysed);
        EXPECT_FALSE(FormMain->CloseQuery());
        // The close itself follows once the run has ended (CloseDuringRun); not wanted here.
        EXPECT_TRUE(FormMain->CloseAfterRun);
        FormMain->CloseAfterRun = false;
    };
    FormMain->ActionStart->Execute();
    ASSERT_TRUE(checked);
    EXPECT_EQ(FormMain->AnalysisImage.get(), analysed);
    EXPECT_EQ(FormMain->UIState, 1);
    EXPECT_FALSE(Guarded());
}

// A close asked for while the analysis runs (the close box, Alt+F4 or "Beenden") aborts it and
// closes the window once the run has ended; a later run does not close it again.
class CloseDuringRun : public AnalysisRun, public ::testing::WithParamInterface<bool>
{
};

TEST_P(CloseDuringRun, AbortsTheRunAndClosesTheWindowOnceItHasEnded)
{
    const bool viaMenu = GetParam();
    Start(Schaum);
    UseProgramTexts();
    int closes = 0;
    const TCloseEvent close = FormMain->OnClose;
    FormMain->OnClose = [&](TObject* sender, TCloseAction& action)
    {
        ++closes;
        // The window's own close runs; the application is not ended for the tests after it.
        close(sender, action);
        action = caNone;
    };
    bool asked = false;
    FormMain->OnProgress = [&](int value)
    {
        if (value < 10 || asked)
            return;
        asked = true;
        if (viaMenu)
            FormMain->ActionClose->Execute();
        else
            FormMain->Close();
        // Refused while the run is on the stack: it still uses the pictures.
        EXPECT_EQ(closes, 0);
        EXPECT_NE(FormMain->AnalysisImage, nullptr);
    };
    boxes.Clear();
    FormMain->ActionStart->Execute();
    ASSERT_TRUE(asked);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(FormMain->AnalysisImage, nullptr) << "the close freed the working state";
    EXPECT_EQ(Messages(), std::vector<String>{L"Die Analyse wurde vom Benutzer abgebrochen."});
    EXPECT_FALSE(FormMain->CloseAfterRun);
}

INSTANTIATE_TEST_SUITE_P(Requests, CloseDuringRun, ::testing::Bool(),
                         [](const auto& row) { return row.param ? "Menu" : "Window"; });

TEST_F(AnalysisRun, AnotherPictureReplacesTheTemporaryFileACancelKeepsIt)
{
    Start(Hafer);
    const String first = FormOptions->ImagePath();
    forms.QueueModalResult(mrCancel);
    FormMain->ActionOpen->Execute();
    EXPECT_EQ(FormOptions->ImagePath(), first);
    EXPECT_TRUE(FileExists(first));
    EXPECT_EQ(FormMain->UIState, 1);

    QueueSampleClick(Hirse);
    FormMain->ActionOpen->Execute();
    EXPECT_NE(FormOptions->ImagePath(), first);
    EXPECT_FALSE(FileExists(first));
    EXPECT_TRUE(FileExists(FormOptions->ImagePath()));
    EXPECT_EQ(FormMain->UIState, 1);
}

TEST_F(AnalysisRun, TheMarkedPictureIsSavedByItsExtensionOnlyAsBmpOrJpg)
{
    Start(Schaum);
    FormMain->ActionStart->Execute();
    ASSERT_EQ(FormMain->UIState, 3);
    struct TRow
    {
        const wchar_t* Name;
        std::string Magic; // empty: refused
    };
    const String folder = GetTempFolder();
    for (const TRow& row : {TRow{L"marked.JPG", "\xFF\xD8\xFF"}, TRow{L"marked.bmp", "BM"},
                            TRow{L"marked.jpeg", ""}, TRow{L"marked.png", ""}})
    {
        SCOPED_TRACE(ToUtf8(row.Name));
        boxes.Clear();
        const String path = folder + row.Name;
        const String corrected = path + L".bmp";
        DeleteFile(corrected);
        dialogs.QueueFileName(path);
        if (row.Magic.empty())
            dialogs.QueueFileName(corrected);
        FormMain->ActionSaveImage->Execute();
        if (row.Magic.empty())
        {
            // The refusal names the file and the types the dialog offers; the dialog then
            // comes again with the name, and the name put right is saved.
            EXPECT_FALSE(FileExists(path));
            ASSERT_EQ(Messages().size(), 1u);
            const String message = Messages().front();
            EXPECT_EQ(message.find(FormLanguage->InvalidFiletype->Caption()), 0u);
            for (const String& part : {path, String(L"(*.jpg)"), String(L"(*.bmp)")})
                EXPECT_NE(message.find(part), String::npos) << ToUtf8(part);
            EXPECT_EQ(dialogs.Offered().back(), path);
            EXPECT_TRUE(FileExists(corrected));
            continue;
        }
        ASSERT_TRUE(FileExists(path));
        TMemoryStream bytes;
        bytes.LoadFromFile(path);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.Memory()), row.Magic.size()),
                  row.Magic);
        EXPECT_TRUE(Messages().empty());
    }
}

// True when both pictures have the same size and the same colour in every pixel.
bool SamePixels(TBitmap& a, TBitmap& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.PixelColor(x, y) != b.PixelColor(x, y))
                return false;
    return true;
}

// "Bild speichern" writes the view last chosen in the detail window: the original or the grey
// snapshot, with marks where the view has them.
TEST_F(AnalysisRun, TheSavedPictureIsTheViewChosenInTheDetailWindow)
{
    Start(Schaum);
    FormMain->ActionStart->Execute();
    ASSERT_EQ(FormMain->UIState, 3);
    auto snapshot = [](TMemoryStream& stream)
    {
        auto bitmap = std::make_unique<TBitmap>();
        stream.SetPosition(0);
        bitmap->LoadFromStream(stream);
        return bitmap;
    };
    const std::unique_ptr<TBitmap> original = snapshot(*FormMain->StreamLeftPlain);
    const std::unique_ptr<TBitmap> grey = snapshot(*FormMain->StreamRightPlain);
    ASSERT_FALSE(SamePixels(*original, *grey));
    std::vector<std::unique_ptr<TBitmap>> saved;
    boxes.Clear();
    for (int view = 0; view < 4; ++view)
    {
        FormManualSelection->RadioGroupView->SetItemIndex(view);
        const String path = GetTempFolder() + L"view" + IntToStr(view) + L".bmp";
        dialogs.QueueFileName(path);
        FormMain->ActionSaveImage->Execute();
        ASSERT_TRUE(FileExists(path)) << view;
        saved.push_back(std::make_unique<TBitmap>());
        saved.back()->LoadFromFile(path);
    }
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(SamePixels(*saved[0], *original)); // marked
    EXPECT_TRUE(SamePixels(*saved[1], *original));
    EXPECT_FALSE(SamePixels(*saved[2], *grey)); // marked
    EXPECT_FALSE(SamePixels(*saved[2], *saved[0]));
    EXPECT_TRUE(SamePixels(*saved[3], *grey));
}

// Maximising the window widens the plot's panel before the grid panel beside it takes its
// share back: the bars fit the plot's final width, side by side without overlapping.
TEST_F(AnalysisRun, HistogramBarsFitThePlotAfterTheWindowGrows)
{
    Start(Schaum);
    FormMain->ActionStart->Execute();
    ASSERT_EQ(FormMain->UIState, 3);
    const int bars = FormMain->sp_SpectrLinesSize->Count();
    ASSERT_GT(bars, 1);
    for (const TPoint size : {TPoint(1600, 1000), TPoint(900, 700), TPoint(1900, 1050)})
    {
        FormMain->SetBounds(0, 0, size.x, size.y);
        const int plotWidth = FormMain->sp_XYPlotSize->ClientWidth();
        EXPECT_EQ(FormMain->sp_SpectrLinesSize->LineAttr()->Width(),
                  static_cast<int>(plotWidth * 0.67 / bars))
            << size.x;
    }
}

TEST_F(AnalysisRun, HelpOpensOnlyWebAddressesAndNamesAMissingManual)
{
    Start(-1);
    boxes.Clear();
    FormMain->MManual->Click();
    EXPECT_EQ(boxes.Shown().size(), 1u);
    for (const wchar_t* address : {L"file:///etc/passwd", L"https://www.kelvane.example/vendrix"})
    {
        FormLanguage->LabelVxURL->SetCaption(address);
        FormMain->MWWW->Click();
    }
    EXPECT_EQ(shell.Opened(), std::vector<String>{L"https://www.kelvane.example/vendrix"});
}

// A browser that cannot start, at once or once its opener has given up, is told with the
// address; one that opens is not. Both web addresses of the program work so.
struct TBrowserCase
{
    const char* Name;
    bool Starts;       // the opener starts
    bool GivesUpLater; // and then reports an error
    bool InfoLink;     // the about box's link instead of the help menu
};

class WebAddress : public AnalysisRun, public ::testing::WithParamInterface<TBrowserCase>
{
};

TEST_P(WebAddress, ABrowserThatCannotOpenItIsToldWithTheAddress)
{
    const TBrowserCase& c = GetParam();
    Start(-1);
    UseProgramTexts();
    FormLanguage->ApplyLanguageFile(FormMain->LanguageFilePath);
    boxes.Clear();
    shell.SetAnswer(c.Starts);
    if (c.InfoLink)
        AboutBox->Label2->Click();
    else
        FormMain->MWWW->Click();
    if (c.GivesUpLater)
    {
        EXPECT_TRUE(Messages().empty());
        shell.FailWatched();
    }
    const String address =
        (c.InfoLink ? FormLanguage->LabelKvURL : FormLanguage->LabelVxURL)->Caption();
    EXPECT_EQ(shell.Opened(), std::vector<String>{address});
    const std::vector<String> expected{L"Die Internetseite " + address +
                                       L" konnte nicht im Browser geöffnet werden."};
    EXPECT_EQ(Messages(), c.Starts && !c.GivesUpLater ? std::vector<String>{} : expected);
}

INSTANTIATE_TEST_SUITE_P(Openers, WebAddress,
                         ::testing::Values(TBrowserCase{"Opens", true, false, false},
                                           TBrowserCase{"Refused", false, false, false},
                                           TBrowserCase{"GivesUp", true, true, false},
                                           TBrowserCase{"InfoGivesUp", true, true, true}),
                         [](const ::testing::TestParamInfo<TBrowserCase>& row)
                         { return std::string(row.param.Name); });

struct TCloseCase
{
    const char* Name;
    int State;
    bool ReportDesigner;
    bool Modified;
    int Answer; // 0: no question expected
    bool CanClose;
};

class CloseQuery : public AnalysisRun, public ::testing::WithParamInterface<TCloseCase>
{
};

TEST_P(CloseQuery, DecidesByStateWindowsAndChangedOptions)
{
    const TCloseCase& c = GetParam();
    Start(Hafer);
    boxes.Clear();
    FormMain->UIState = c.State;
    if (c.ReportDesigner)
        windows.SetTitles({L"", L"List & Label Report Designer - bericht"});
    FormOptions->SetOptionsModified(c.Modified);
    if (c.Answer)
        boxes.QueueAnswer(c.Answer);
    AnalysisAbortFlag = 0;
    EXPECT_EQ(FormMain->CloseQuery(), c.CanClose);
    EXPECT_EQ(boxes.PendingAnswers(), 0);
    EXPECT_EQ(AnalysisAbortFlag, c.State == 2 ? 1 : 0);
    EXPECT_EQ(windows.Activated().size(),
              c.ReportDesigner && c.State < 4 && c.State != 2 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, CloseQuery,
                         ::testing::Values(TCloseCase{"Report", 5, false, true, 0, false},
                                           TCloseCase{"Saving", 4, false, true, 0, false},
                                           TCloseCase{"Running", 2, false, false, 0, false},
                                           TCloseCase{"Designer", 1, true, false, 0, false},
                                           TCloseCase{"Unchanged", 3, false, false, 0, true},
                                           TCloseCase{"ChangedNo", 1, false, true, mrNo, true},
                                           TCloseCase{"ChangedCancel", 1, false, true, mrCancel,
                                                      false}),
                         [](const ::testing::TestParamInfo<TCloseCase>& row)
                         { return std::string(row.param.Name); });

TEST_F(AnalysisRun, ChangedSampleOptionsAreSavedWhereTheUserSaysOnClose)
{
    // The sample's options are a copy in the temporary folder, which goes with the program.
    Start(Hafer);
    ASSERT_TRUE(InPrivateTempFolder(FormOptions->CurrentOptionsFile()));
    FormOptions->SetOptionsModified(true);
    FormMain->UpdateOptionSaveActions();
    ASSERT_TRUE(FormMain->ActionOptSave->Enabled());
    boxes.Clear();
    boxes.QueueAnswer(mrYes);
    const String kept = GetTempFolder() + L"kept-options.ini";
    DeleteFile(kept);
    dialogs.QueueFileName(kept);
    EXPECT_TRUE(FormMain->CloseQuery());
    EXPECT_EQ(FormOptions->CurrentOptionsFile(), kept);
    EXPECT_TRUE(FileExists(kept));
    EXPECT_FALSE(FormOptions->OptionsModified());
}

// Changed options, then another sample: its own options load, so they are unchanged, and
// neither the status bar nor the close says otherwise.
TEST_F(AnalysisRun, ASampleLoadedAfterChangedOptionsClearsTheirMark)
{
    Start(Hafer);
    forms.QueueModal(
        [](TCustomForm* form)
        {
            FormOptions->EditMaxSize->SetText(L"50000");
            form->SetModalResult(mrOk);
        });
    FormMain->ActionOptChange->Execute();
    TStatusPanel* options = FormMain->StatusBarMain->Panels()->Items(4);
    ASSERT_TRUE(options->Text().starts_with(L"* VxDemo_")) << ToUtf8(options->Text());
    ASSERT_TRUE(FormOptions->OptionsModified());

    QueueSampleClick(Hirse);
    FormMain->ActionOpen->Execute();
    EXPECT_EQ(options->Text().find(L'*'), String::npos) << ToUtf8(options->Text());
    EXPECT_NE(options->Text().find(ExtractFileName(FormOptions->CurrentOptionsFile())),
              String::npos);
    EXPECT_FALSE(FormOptions->OptionsModified());
    EXPECT_FALSE(FormMain->ActionOptSave->Enabled());
    boxes.Clear();
    EXPECT_TRUE(FormMain->CloseQuery());
    EXPECT_TRUE(Messages().empty());
}

// The message says why, in the words of every save's message.
TEST_F(AnalysisRun, FailedOptionsSaveKeepsTheChangeAndSaysSo)
{
    Start(Hafer);
    FormOptions->SetOptionsModified(true);
    const String before = FormOptions->CurrentOptionsFile();
    boxes.Clear();
    const String nowhere = GetTempFolder() + L"no/such/folder/options.ini";
    dialogs.QueueFileName(nowhere);
    FormMain->ActionOptSaveAs->Execute();
    EXPECT_TRUE(FormOptions->OptionsModified());
    EXPECT_EQ(FormOptions->CurrentOptionsFile(), before);
    EXPECT_EQ(Messages(),
              std::vector<String>{
                  FormatLanguageText(FormLanguage->LSaveResult->Caption(), TMessageArgs{nowhere}) +
                  L"\n" + FormLanguage->LFileFolderMissing->Caption()});

    boxes.Clear();
    const String saved = GetTempFolder() + L"saved-options.ini";
    dialogs.QueueFileName(saved);
    FormMain->ActionOptSaveAs->Execute();
    EXPECT_FALSE(FormOptions->OptionsModified());
    EXPECT_EQ(FormOptions->CurrentOptionsFile(), saved);
    EXPECT_TRUE(Messages().empty());
}
} // namespace

namespace
{
// At the main window's first size the result grids hold more rows than they show: each of them
// can be brought into view whole, and the columns keep beside the scroll bar.
TEST_F(AnalysisRun, EveryResultRowCanBeScrolledIntoViewWhole)
{
    Start(Hafer);
    FormMain->ActionStart->Execute();
    for (TDrawGrid* grid : {FormMain->GlobalDrawGrid, FormMain->ResultDrawGrid})
    {
        SCOPED_TRACE(ToUtf8(grid->Name()));
        ASSERT_GT(grid->RowCount() * (grid->DefaultRowHeight() + 1), grid->Height());
        EXPECT_LT(grid->ClientWidth(), grid->Width());
        int columns = 0;
        for (int col = 0; col < grid->ColCount(); ++col)
            columns += grid->ColWidths(col);
        EXPECT_LE(columns, grid->ClientWidth());
        for (int row : {grid->RowCount() - 1, 0, grid->RowCount() / 2})
        {
            grid->SetRow(row);
            const TRect cell = grid->CellRect(0, row);
            EXPECT_GT(cell.Height(), 0) << row;
            EXPECT_LE(cell.Bottom, grid->ClientHeight()) << row;
        }
    }
}

// Scrolled down, the grids show the results of the next sample analysed from their first rows.
TEST_F(AnalysisRun, TheGridsShowTheNextSamplesResultsFromTheTop)
{
    Start(Hafer);
    FormMain->ActionStart->Execute();
    const std::vector<TDrawGrid*> grids{FormMain->GlobalDrawGrid, FormMain->ResultDrawGrid};
    for (TDrawGrid* grid : grids)
    {
        grid->SetTopRow(grid->MaxTopRow());
        ASSERT_GT(grid->TopRow(), grid->FixedRows()) << ToUtf8(grid->Name());
    }
    QueueSampleClick(Hirse);
    FormMain->ActionOpen->Execute();
    FormMain->ActionStart->Execute();
    ASSERT_EQ(FormMain->UIState, 3);
    for (TDrawGrid* grid : grids)
        EXPECT_EQ(grid->TopRow(), grid->FixedRows()) << ToUtf8(grid->Name());
}

// The global grid's German labels ("Manuell ausgeschlossen", "Analysierte Fläche") show whole
// beside their values and units at the designed size: the grid panel takes what they need from
// the histogram, which keeps most of its half.
// Every label of the grid fits its column, and every value and unit too unless shortened.
void ExpectGridTextsWhole(TDrawGrid& grid, const TGridRows& rows)
{
    TCanvas& canvas = *grid.Canvas();
    canvas.Font.Assign(grid.EffectiveFont());
    const int s = canvas.Font.Size();
    const int unitColumn = grid.ColCount() - 1;
    int labelled = 0;
    for (const TGridResult* row : rows)
    {
        if (!row || row->IsHeader)
            continue;
        SCOPED_TRACE(ToUtf8(row->Label));
        labelled += row->Label.empty() ? 0 : 1;
        EXPECT_LE(2 * s + canvas.TextWidth(row->Label), grid.ColWidths(0));
        // A shortened name or digest gives way to the labels.
        if (!row->Value.ends_with(L"..."))
        {
            EXPECT_LE(canvas.TextWidth(row->Value), grid.ColWidths(1));
        }
        EXPECT_LE(s + canvas.TextWidth(row->Unit), grid.ColWidths(unitColumn));
    }
    EXPECT_GE(labelled, 13);
}

TEST_F(AnalysisRun, TheGridsShowEveryLabelWholeFromTheDesignedToTheSmallestSize)
{
    Start(Hafer);
    UseProgramTexts();
    FormMain->ActionStart->Execute();
    ASSERT_EQ(FormMain->UIState, 3);
    ASSERT_EQ(FormMain->ClientWidth(), 917);
    for (const int width : {917, 780})
    {
        SCOPED_TRACE(width);
        FormMain->SetBounds(FormMain->Left(), FormMain->Top(), width, FormMain->Height());
        ExpectGridTextsWhole(*FormMain->GlobalDrawGrid, FormMain->GlobalGridRows);
        ExpectGridTextsWhole(*FormMain->ResultDrawGrid, FormMain->ResultGridRows);
        EXPECT_GE(FormMain->PanelHistogram->Width(), FormMain->PanelBottom->Width() / 5);
    }
}

TEST_F(AnalysisRun, TheDetailHintLiesOnThePictureAtEverySize)
{
    Start(Hafer);
    FormMain->ActionStart->Execute();
    ASSERT_EQ(FormMain->UIState, 3);
    const TLabel& hint = *FormMain->LabelClickDetail;
    ASSERT_TRUE(hint.Visible());
    // The picture is wider than high: a tall window leaves the panel's top bare, a wide one its
    // sides.
    for (const auto& [width, height] : {std::pair{917, 632}, {780, 900}, {1600, 700}})
    {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        FormMain->SetBounds(FormMain->Left(), FormMain->Top(), width, height);
        const TImage& picture = *FormMain->Image1;
        EXPECT_GE(hint.Left(), picture.Left());
        EXPECT_GE(hint.Top(), picture.Top());
        EXPECT_LE(hint.Left() + hint.Width(), picture.Left() + picture.Width());
        EXPECT_LE(hint.Top() + hint.Height(), picture.Top() + picture.Height());
    }
}

TEST_F(AnalysisRun, StartUpShowsTheDetailWindowAtFullSizeAndCloseKeepsSixWindowPlaces)
{
    Start(-1);
    EXPECT_EQ(FormManualSelection->CBZoom->Text(), L"100");
    FormMain->SetBounds(40, 30, 900, 640);
    FormMain->SetWindowState(wsMaximized);
    TCloseAction action = caHide;
    FormMain->OnClose(FormMain, action);
    TMemIniFile ini(TFormOptions::FormPositionsFile());
    TStringList keys;
    ini.ReadSection(L"FormOptions", keys);
    // Four for each of six windows, and the state of the one that is maximized.
    EXPECT_EQ(keys.Count(), 25);
    for (const wchar_t* form : {L"FormMain", L"FormOptions", L"FormManualSelection", L"FormMeasure",
                                L"FormHistogram", L"FormDemoSelect"})
        EXPECT_TRUE(ini.ValueExists(L"FormOptions", String(form) + L"Height")) << ToUtf8(form);
    EXPECT_EQ(ini.ReadInteger(L"FormOptions", L"FormMainWindowState", 0), 2);
    EXPECT_EQ(ini.ReadInteger(L"FormOptions", L"FormMainLeft", 0), 40);
    EXPECT_EQ(ini.ReadInteger(L"FormOptions", L"FormMainWidth", 0), 900);
}

TEST_F(AnalysisRun, EachSaveDialogKeepsTheFolderOfItsOwnLastUseInTheWindowPlacesFile)
{
    Start(Schaum);
    FormMain->ActionStart->Execute();
    ASSERT_EQ(FormMain->UIState, 3);
    const String results = GetTempFolder() + L"Ergebnisse äöü ß/";
    const String pictures = GetTempFolder() + L"Bilder/";
    ASSERT_TRUE(ForceDirectories(results) && ForceDirectories(pictures));
    dialogs.QueueFileName(results + L"r", 1);
    FormMain->ActionSaveResultsAs->Execute();
    dialogs.QueueFileName(pictures + L"b.bmp");
    FormMain->ActionSaveImage->Execute();
    ASSERT_TRUE(FileExists(results + L"r.txt") && FileExists(pictures + L"b.bmp"));
    EXPECT_EQ(FormMain->SaveDialogResults->StartFolder(), results);
    EXPECT_EQ(FormMain->SavePictureDialog1->StartFolder(), pictures);
    EXPECT_EQ(FormMain->SaveDialogDetailResult->StartFolder(), UserHomeFolder())
        << "not where another dialog was";
    TMemIniFile ini(TFormOptions::FormPositionsFile());
    EXPECT_EQ(ini.ReadString(L"FileDialogs", L"SaveDialogResults", L""), results);
    EXPECT_FALSE(ini.ValueExists(L"FileDialogs", L"SaveDialogDetailResult"));
    EXPECT_EQ(ini.ReadString(L"FileDialogs", L"SavePictureDialog1", L""), pictures);
}
} // namespace
