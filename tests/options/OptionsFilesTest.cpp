/*
 * Exercises the options form against real files: reading, checking, writing and refusing options
 * files, the modal dialog that confirms or cancels changes, number notation, and window positions.
 * A test puts a file in a scratch folder or changes controls, calls the form, then compares
 * control texts, collected messages and what is on disk. Many tests first call InitOptions with a
 * name that does not exist, which leaves the design values in the controls and raises messages
 * that are cleared before the part under test. Dialog tests queue handlers that play the user
 * before they call ShowModal. Helpers that count opens and replacements or limit file size check
 * how the disk is used, not just the result.
 */
#include "options/FormOptions.h"
#include "platform/core/FileIO.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/UIServices.h"
#include "support/KvUtil_Files.h"
#include "tests/options/OptionsFixture.h"
#include "tests/options/OptionsFormControls.h"
#include "tests/platform/core/FileSizeLimit.h"
#include "tests/support/KvUtil_TestFolders.h"
#include "tests/testing/DecimalSeparator.h"
#include "tests/testing/FileOpenCounter.h"
#include "tests/testing/FileReplaceCounter.h"
#include "tests/testing/ScratchFolder.h"
#include "tests/testing/ScriptedServices.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using L = TFormLanguage;

// Adds to the base fixture what the file tests share: 22 result features, a form service that
// answers modal dialogs from a queue, and helpers to write a file and to read the form's state.
// GoogleTest builds a new fixture for each test, so controls and queued dialogs do not carry over
// from one test to the next.
class OptionsFiles : public OptionsFixture
{
protected:
    // Relies on the base fixture having created the form already, since base classes are
    // constructed first.
    OptionsFiles()
    {
        // The result features the program adds at start.
        for (int i = 0; i < 22; ++i)
            form->CheckListResults->Items()->Add(L"Feature" + IntToStr(i));
        // The status text ends up in a member so that the start-up tests can compare it. The
        // lambda holds this fixture by pointer and is valid only as long as the fixture is.
        form->Host.ShowMainOptionsStatus = [this](const String& text) { mainStatus = text; };
        // SetFormService returns the service it replaces; that one is kept so the destructor can
        // put it back.
        previousForms = SetFormService(&forms);
    }
    // The body of a destructor runs before the members are destroyed, so the global service no
    // longer points to forms when forms goes away.
    ~OptionsFiles() override { SetFormService(previousForms); }

    // Writes the bytes unchanged, so a test decides on line ends and encoding itself. The file
    // name is fixed; two files of one test differ by their folder.
    String NewFile(const std::string& content)
    {
        const String path = NewScratchFolder() + L"options.ini";
        WriteWholeFile(path, content);
        return path;
    }
    // Every control's state in one line each, for comparing two forms.
    static std::vector<String> ControlStates(const TFormOptions& options)
    {
        // The order is components, then feature check marks, then the six colours. Vectors are
        // compared by position, so two forms match only if they have the same components in the
        // same order and equally many features.
        std::vector<String> states;
        for (int i = 0; i < options.ComponentCount(); ++i)
            states.push_back(options.Components(i)->Name() + L"=" +
                             DesignValue(options.Components(i)));
        for (int i = 0; i < options.CheckListResults->Items()->Count(); ++i)
            states.push_back(options.CheckListResults->Checked(i) ? L"1" : L"0");
        for (TColor colour :
             {options.ColorAutoIncl(), options.ColorManualIncl(), options.ColorManualExcl(),
              options.ColorExcl(), options.ColorAutoExcl(), options.ColorShape()})
            states.push_back(IntToStr(colour));
        return states;
    }
    // Gives the indexes in ascending order, counted from 0, so a file with CheckListResults3=1 as
    // its one feature is expected to give {3}.
    std::vector<int> CheckedFeatures() const
    {
        std::vector<int> checked;
        for (int i = 0; i < form->CheckListResults->Items()->Count(); ++i)
            if (form->CheckListResults->Checked(i))
                checked.push_back(i);
        return checked;
    }

    // Holds the queued handlers; a test that expects several dialogs or a dialog that stays open
    // queues one handler for each showing.
    TCheckedFormService forms;
    // Not owned here, just remembered between constructor and destructor.
    IFormService* previousForms = nullptr;
    // Keeps the last text reported; a later report overwrites an earlier one.
    String mainStatus;
};

// ---- Identity and round trip ----------------------------------------------------------------

struct TTagCase
{
    // Becomes the last part of the test's name, where GoogleTest takes letters, digits and
    // underscores but no spaces or punctuation.
    const char* Name;
    const char* Content; // nullptr: no file
    // The answer expected from IsValidOptionsFile.
    bool Valid;
};

class IdentityTag : public OptionsFiles, public ::testing::WithParamInterface<TTagCase>
{
};

TEST_P(IdentityTag, MakesAValidOptionsFile)
{
    // The form's own program field gets the tag before the file is asked about, as the round trip
    // test does with its second form.
    form->EditProgram->SetText(TFormOptions::ProgramTag);
    // A null Content gives a name in a scratch folder where nothing was written, so the check
    // meets a file that does not exist.
    const String path =
        GetParam().Content ? NewFile(GetParam().Content) : NewScratchFolder() + L"missing.ini";
    EXPECT_EQ(form->IsValidOptionsFile(path), GetParam().Valid);
}

// The rows fix how strict the match is. Section and key names are found in either case
// ([formoptions], editprogram), but the value must match exactly, so kvq001 is refused. The tag
// counts in the FormOptions section and not in General, and an empty value or a missing file is no
// match.
INSTANTIATE_TEST_SUITE_P(
    Files, IdentityTag,
    ::testing::Values(TTagCase{"Tagged", "[FormOptions]\nEditProgram=KvQ001\n", true},
                      TTagCase{"SectionInOtherCase", "[formoptions]\neditprogram=KvQ001\n", true},
                      TTagCase{"TagInOtherCase", "[FormOptions]\nEditProgram=kvq001\n", false},
                      TTagCase{"EmptyTag", "[FormOptions]\nEditProgram=\n", false},
                      TTagCase{"TagInOtherSection", "[General]\nEditProgram=KvQ001\n", false},
                      TTagCase{"NoFile", nullptr, false}),
    [](const auto& row) { return std::string(row.param.Name); });

TEST_F(OptionsFiles, WritingAndReadingBackRestoresEveryOption)
{
    // The missing file brings the controls to a known start, their design values. It also raises
    // the start-up messages, which the next line drops so that the final check for no messages
    // covers the write and the read alone.
    form->InitOptions(NewScratchFolder() + L"none.ini");
    boxes.Clear();
    form->CheckBoxSeparation->SetChecked(true);
    form->RadioButtonFastWS->SetChecked(true);
    form->EditMaxSize->SetText(L"5000");
    // The umlaut makes sure that text beyond ASCII survives the way into the file and back.
    form->EditResultFile->SetText(L"/data/r\u00e4sults.txt");
    form->LabeledEditHistogramNumber->SetText(L"12");
    form->RadioGroupSaveKind->SetItemIndex(1);
    form->ComboBoxMeasureUnit->SetItemIndex(4);
    form->ColorBoxTest->SetSelected(clFuchsia);
    TColor shape = 0;
    TFormOptions::SetColorPanel(form->PanelButtonColorShape, shape, 0x123456);
    // Features 3 and 21 stand for one in the middle and the last of the 22, so a loop that ends
    // one too early shows up.
    form->CheckListResults->SetChecked(3, true);
    form->CheckListResults->SetChecked(21, true);
    const String path = NewScratchFolder() + L"all.ini";
    ASSERT_TRUE(form->WriteOptionsFile(path));

    TFormOptions copy(nullptr);
    // The second form needs the same features before it reads, or it would have no items to check
    // and its state list would be shorter than the first one's.
    for (int i = 0; i < 22; ++i)
        copy.CheckListResults->Items()->Add(L"Feature" + IntToStr(i));
    copy.EditProgram->SetText(TFormOptions::ProgramTag);
    ASSERT_TRUE(copy.IsValidOptionsFile(path));
    copy.ReadOptionsFile(path);

    // Both states are taken after the read, so the comparison also shows a write that altered the
    // form it wrote from.
    std::vector<String> written = ControlStates(*form);
    std::vector<String> read = ControlStates(copy);
    EXPECT_EQ(read, written);
    EXPECT_EQ(IntToStr(copy.ColorBoxTest->Selected()), IntToStr(clFuchsia));
    // The file is also looked at directly, because two forms that agree cannot reveal a mistake
    // that writer and reader share.
    TMemIniFile ini(path);
    EXPECT_EQ(ini.ReadString(L"General", L"Version", L""), L"1000");
    EXPECT_EQ(ini.ReadString(L"FormOptions", L"ColorBoxTest", L""), IntToStr(clFuchsia));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(OptionsFiles, AFailedWriteIsReported)
{
    // The folder does not exist, so no file can be created in it; the failure has to arrive as the
    // return value.
    EXPECT_FALSE(form->WriteOptionsFile(NewScratchFolder() + L"no/such/folder/o.ini"));
}

// The controls, the colours and the numbers are one text written once: a save cut off between
// writes of its own would leave the colour boxes' item indexes (near black) where the colours
// belong, in a file that loads without a word.
TEST_F(OptionsFiles, ASaveReplacesItsFileOnce)
{
    form->InitOptions(NewScratchFolder() + L"none.ini");
    const String path = NewScratchFolder() + L"once.ini";
    // The counter starts before the first save, so it sees the new file appear as well as the
    // later replacement. Two saves must give 2; a save in two steps would give more.
    TFileReplaceCounter counter(path);
    // Without a working watch the count would say nothing, so the test stops here.
    ASSERT_TRUE(counter.Watching());
    ASSERT_TRUE(form->WriteOptionsFile(path)) << "a new file";
    ASSERT_TRUE(form->WriteOptionsFile(path)) << "over the old one";
    EXPECT_EQ(counter.Replacements(), 2);
}

struct TCutSaveCase
{
    const char* Name;
    // True if a complete save comes first, so that the cut one meets an existing file.
    bool OldFile;
};

class CutOptionsSave : public OptionsFiles, public ::testing::WithParamInterface<TCutSaveCase>
{
};

// A save that cannot write the whole file (the file size limit one byte short of it, as a full
// disk stops it) says so and leaves the old options byte for byte, or no file.
TEST_P(CutOptionsSave, SaysSoAndLeavesTheFileAsItWas)
{
    form->InitOptions(NewScratchFolder() + L"none.ini");
    const String path = NewScratchFolder() + L"cut.ini";
    if (GetParam().OldFile)
    {
        ASSERT_TRUE(form->WriteOptionsFile(path));
    }
    // The optional is empty when there is no file, so one comparison at the end serves both cases:
    // the same bytes as before, or still no file.
    const std::optional<std::string> before = FileBytes(path);
    // The new values make the text differ from the old one; with equal contents, a file that was
    // replaced after all would look untouched.
    form->EditMaxSize->SetText(L"123456");
    form->ColorBoxTest->SetSelected(clFuchsia);
    // Writes the same controls to another name to learn how long the whole text is. If it takes
    // 2000 bytes, the limit below is 1999, and the save to path fails on its last byte.
    const String complete = NewScratchFolder() + L"complete.ini";
    ASSERT_TRUE(form->WriteOptionsFile(complete));
    {
        // The limit applies inside this block alone and is lifted before the file is read back.
        ScopedFileSizeLimit oneByteShort(FileBytes(complete)->size() - 1);
        EXPECT_FALSE(form->WriteOptionsFile(path));
    }
    EXPECT_EQ(FileBytes(path), before);
}

INSTANTIATE_TEST_SUITE_P(Files, CutOptionsSave,
                         ::testing::Values(TCutSaveCase{"OverOldOptions", true},
                                           TCutSaveCase{"NewFile", false}),
                         [](const auto& row) { return std::string(row.param.Name); });

// ---- Start-up -------------------------------------------------------------------------------

// A default file far too large for options is refused unread at start, with its name and size
// before the usual messages.
TEST_F(OptionsFiles, StartUpRefusesAHugeDefaultFileUnread)
{
    // The start of the file is a valid options text with the right tag, so the size is what gets
    // it refused.
    const String huge = NewFile("[FormOptions]\nEditProgram=KvQ001\nEditMaxSize=5\n");
    // Extending a file with truncate fills it with zero bytes, usually without using disk space
    // for them. 3 shifted left by 30 is 3221225472 bytes, the 3072 MB of the message; the LL
    // suffix is needed because this does not fit a 32-bit int.
    ASSERT_EQ(::truncate(ToUtf8(huge).c_str(), 3LL << 30), 0);
    EXPECT_FALSE(form->InitOptions(huge));
    // The order counts: first why the file was refused, then the same three messages that a
    // missing default file gives.
    EXPECT_EQ(Messages(),
              (std::vector<String>{L"Die Datei " + huge +
                                       L" kann nicht gelesen werden. Sie ist 3072 MB "
                                       L"gro\u00df; eine Datei dieser Art hat h\u00f6chstens 4 MB.",
                                   Text(&L::LNoDefaultOptionFile, huge), Text(&L::LUseLastOptions),
                                   Text(&L::OptionsIniTempWrong, form->WorkingOptionsFile())}));
    // The file says 5, so the design value shows that nothing of it was taken.
    EXPECT_EQ(form->EditMaxSize->Text(), L"10000");
}

TEST_F(OptionsFiles, StartUpWithoutDefaultFileKeepsTheDesignValues)
{
    const String missing = NewScratchFolder() + L"KvVxdefault.ini";
    EXPECT_FALSE(form->InitOptions(missing));
    EXPECT_EQ(Messages(), (std::vector<String>{
                              Text(&L::LNoDefaultOptionFile, missing), Text(&L::LUseLastOptions),
                              Text(&L::OptionsIniTempWrong, form->WorkingOptionsFile())}));
    EXPECT_EQ(mainStatus, L" ??? ");
    // The name given at start becomes the current options file even though there is no such file.
    EXPECT_EQ(form->CurrentOptionsFile(), missing);
    EXPECT_EQ(form->EditMaxSize->Text(), L"10000");
    EXPECT_EQ(form->EditProgram->Text(), L"KvQ001");
    // The working copy has its place in the temporary folder, not beside the options file.
    EXPECT_EQ(ExtractFilePath(form->WorkingOptionsFile()), GetTempFolder());
}

TEST_F(OptionsFiles, StartUpReadsTheDefaultFileOverTheDesignValues)
{
    // The number at the end of the key is the index of the feature. The other keys are left out on
    // purpose, so the checks below see what a short file leaves alone.
    const String path = NewFile("[FormOptions]\nEditProgram=KvQ001\nCheckListResults3=1\n");
    EXPECT_TRUE(form->InitOptions(path));
    EXPECT_EQ(CheckedFeatures(), std::vector<int>{3});
    EXPECT_EQ(mainStatus, L" - DEFAULT OPTIONS - ");
    EXPECT_EQ(form->EditMaxSize->Text(), L"10000") << "missing keys keep their controls";
    // The file names no colours, so these two are the values the form starts with.
    EXPECT_EQ(form->ColorAutoIncl(), 0x00FF00);
    EXPECT_EQ(form->PanelButtonColorShape->Color(), 0x008000);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(OptionsFiles, ShippedDefaultsAreCompleteAndPassTheChecks)
{
    const String shipped = FromUtf8(VX_RESOURCES) + L"/KvVxdefault.ini";
    // Compares the whole contents, so a changed default in the resources that did not reach the
    // program's folder fails here.
    EXPECT_EQ(ReadWholeFile(FromUtf8(VX_PROGRAM_FOLDER) + L"/KvVxdefault.ini"),
              ReadWholeFile(shipped))
        << "the build puts the defaults beside the program";
    ASSERT_TRUE(form->InitOptions(shipped));
    // The shipped file switches on all the features the fixture has added.
    EXPECT_EQ(CheckedFeatures().size(), 22u);
    ShowWithoutOpening();
    EXPECT_TRUE(form->CheckOptionInputs(true));
    EXPECT_TRUE(Messages().empty());

    // Every key the writer writes is in the file (it is complete), and nothing else.
    const String written = NewScratchFolder() + L"written.ini";
    form->WriteOptionsFile(written);
    TMemIniFile a(shipped), b(written);
    // The keys are sorted because their order in a file carries no meaning. Only the names are
    // compared; a shipped value may differ from the written one.
    TStringList keysShipped, keysWritten;
    a.ReadSection(L"FormOptions", keysShipped);
    b.ReadSection(L"FormOptions", keysWritten);
    keysShipped.Sort();
    keysWritten.Sort();
    EXPECT_EQ(keysShipped.Text(), keysWritten.Text());
}

// ---- The dialog -----------------------------------------------------------------------------

TEST_F(OptionsFiles, OkWithABadValueStaysOpenUntilTheValueIsGood)
{
    form->InitOptions(NewScratchFolder() + L"none.ini");
    boxes.Clear();
    // Plays a user who enters a bad value and presses OK. The check is expected to keep the dialog
    // open, so the handler queued next runs within the same ShowModal call.
    forms.QueueModal(
        [](TCustomForm* shown)
        {
            auto* options = static_cast<TFormOptions*>(shown);
            options->EditMedianBackground->SetText(L"-4");
            options->BitBtnOk->Click();
        });
    // Has to be noted while the dialog is open, because the working copy is expected to be gone
    // once it closes. The handler writes to it by reference, which works because ShowModal returns
    // before this variable goes out of scope.
    bool workingExisted = false;
    forms.QueueModal(
        [&](TCustomForm* shown)
        {
            auto* options = static_cast<TFormOptions*>(shown);
            workingExisted = FileExists(options->WorkingOptionsFile());
            EXPECT_EQ(options->ActiveControl(), options->EditMedianBackground);
            // The refused -4 has already been replaced by 0, and the focus was put on the field to
            // correct.
            EXPECT_EQ(options->EditMedianBackground->Text(), L"0");
            options->EditMedianBackground->SetText(L"3");
            options->BitBtnOk->Click();
        });

    EXPECT_EQ(form->ShowModal(), mrOk);
    // No handler left over proves that the second one ran, so the first OK did not close the
    // dialog.
    EXPECT_EQ(forms.PendingModal(), 0);
    EXPECT_EQ(form->EditMedianBackground->Text(), L"3");
    // One message in total: the -4 was reported once and the 3 was accepted silently.
    EXPECT_EQ(Messages(), std::vector<String>{Text(&L::SettinigsBackgroundMedian)});
    EXPECT_TRUE(form->OptionsModified());
    EXPECT_TRUE(workingExisted);
    EXPECT_FALSE(FileExists(form->WorkingOptionsFile()));
    EXPECT_FALSE(FileExists(form->BackupOptionsFile()));
}

// OK on options left as they came in (the dialog moved, a value typed and put back) changes
// nothing, neither the flag nor its mark; a value changed is a change.
TEST_F(OptionsFiles, OkOnTheOptionsOfTheOpeningKeepsTheirFlag)
{
    form->InitOptions(NewScratchFolder() + L"none.ini");
    // Turns an edit into a handler that applies it and then closes the dialog with OK. The inner
    // lambda copies the edit, because it runs later in ShowModal, when the call that made it has
    // long returned.
    auto ok = [](std::function<void(TFormOptions&)> edit)
    {
        return [=](TCustomForm* shown)
        {
            edit(*static_cast<TFormOptions*>(shown));
            shown->SetModalResult(mrOk);
        };
    };
    // Moves the dialog by 40 and changes the size from 10000 to 700 and back, so there are edits
    // but no difference at the end.
    const auto leftAsItCame = [](TFormOptions& options)
    {
        options.SetLeft(options.Left() + 40);
        options.EditMaxSize->SetText(L"700");
        options.EditMaxSize->SetText(L"10000");
    };
    // Both flags matter: an unchanged dialog must not mark clean options as modified, nor clear
    // the mark of an earlier change that is still unsaved.
    for (const bool modified : {false, true})
    {
        form->SetOptionsModified(modified);
        forms.QueueModal(ok(leftAsItCame));
        EXPECT_EQ(form->ShowModal(), mrOk);
        EXPECT_FALSE(form->ChangedInDialog());
        EXPECT_EQ(form->OptionsModified(), modified);
    }
    // The loop ends with the flag set, so it is cleared here; otherwise the check for true below
    // would prove nothing.
    form->SetOptionsModified(false);
    forms.QueueModal(ok([](TFormOptions& options) { options.EditMaxSize->SetText(L"700"); }));
    form->ShowModal();
    EXPECT_TRUE(form->ChangedInDialog());
    EXPECT_TRUE(form->OptionsModified());
    // Asks the option itself rather than its control, which shows that OK carried the text over as
    // a number.
    EXPECT_EQ(form->MaxSize(), 700);
}

// A working copy that cannot be written (a full disk) still holds the options of the opening,
// so comparing it with the backup would take a real change for none and keep the old options'
// results and corrections as current. Unverified options count as changed, and the user learns
// why they could not be kept, of the options file they know: the copy is a private temporary.
TEST_F(OptionsFiles, OkWhenTheWorkingCopyCannotBeWrittenCountsAsAChange)
{
    form->InitOptions(NewScratchFolder() + L"none.ini");
    // The expected message has two lines, what was not kept and the reason, and names the current
    // options file instead of the working copy.
    const String notKept =
        Text(&L::LOptionsNotKept, form->CurrentOptionsFile()) + L"\n" + Text(&L::LFileSizeLimit);
    // The first round goes from 10000 to 700. The second opens with the 700 just confirmed and
    // goes back to 10000.
    for (const wchar_t* maxSize : {L"700", L"10000"})
    {
        SCOPED_TRACE(std::wstring(L"EditMaxSize ") + maxSize);
        form->SetOptionsModified(false);
        boxes.Clear();
        // An optional lets the limit begin inside the handler, after the dialog has opened and
        // made its copies, and end before the results are checked.
        std::optional<ScopedFileSizeLimit> noGrowth;
        forms.QueueModal(
            [&](TCustomForm* shown)
            {
                auto* options = static_cast<TFormOptions*>(shown);
                options->EditMaxSize->SetText(maxSize);
                // With a limit of 0 bytes no content can be written, so the OK that follows cannot
                // store the working copy.
                noGrowth.emplace(0);
                options->BitBtnOk->Click();
            });
        // Noted before the dialog runs, so the check at the end asks for the file that this dialog
        // used.
        const String working = form->WorkingOptionsFile();
        EXPECT_EQ(form->ShowModal(), mrOk);
        noGrowth.reset();

        EXPECT_TRUE(form->ChangedInDialog());
        EXPECT_TRUE(form->OptionsModified());
        EXPECT_EQ(form->EditMaxSize->Text(), maxSize);
        EXPECT_EQ(Messages(), std::vector<String>{notKept});
        EXPECT_FALSE(FileExists(working)) << "the stale copy is gone with the dialog";
    }
}

TEST_F(OptionsFiles, CancelRestoresTheOptionsAndTheFlagOfTheOpening)
{
    form->InitOptions(NewScratchFolder() + L"none.ini");
    // Makes a handler that enters a size and ends the dialog with the given result. It copies the
    // pointer, not the text, which is enough as the callers pass string literals.
    auto change = [](const wchar_t* size, TModalResult result)
    {
        return [=](TCustomForm* shown)
        {
            static_cast<TFormOptions*>(shown)->EditMaxSize->SetText(size);
            shown->SetModalResult(result);
        };
    };

    forms.QueueModal(change(L"700", mrCancel));
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_EQ(form->EditMaxSize->Text(), L"10000");
    EXPECT_FALSE(form->OptionsModified());

    // Confirms 500 and then cancels 900. Cancel has to go back to the options of the latest
    // opening, so 500 is expected and not the design value 10000.
    forms.QueueModal(change(L"500", mrOk));
    form->ShowModal();
    forms.QueueModal(change(L"900", mrCancel));
    form->ShowModal();
    EXPECT_EQ(form->EditMaxSize->Text(), L"500") << "the options confirmed before";
    EXPECT_EQ(form->MaxSize(), 500);
    // The flag was already set when the cancelled dialog opened, by the confirmed 500, and returns
    // to that state.
    EXPECT_TRUE(form->OptionsModified()) << "still not saved";
    EXPECT_FALSE(FileExists(form->BackupOptionsFile()));
}

TEST_F(OptionsFiles, ClosingIsRefusedWhileTheTestAnalysisRuns)
{
    form->SetTestState(2);
    // Starts as true so that the refusal can only come from the handler, which answers through
    // this reference. The modal result is set to OK to show that even a confirmed dialog has to
    // stay open.
    bool canClose = true;
    form->SetModalResult(mrOk);
    form->FormCloseQuery(form, canClose);
    EXPECT_FALSE(canClose);
    EXPECT_TRUE(Messages().empty());
}

// ---- Loading --------------------------------------------------------------------------------

TEST_F(OptionsFiles, LoadingAFileWithoutTheTagChangesNothing)
{
    form->InitOptions(NewScratchFolder() + L"none.ini");
    boxes.Clear();
    const String current = form->CurrentOptionsFile();
    // The size is a valid value that differs from the design value, so it would show if any value
    // were taken before the tag was checked.
    const String path = NewFile("[FormOptions]\nEditProgram=other\nEditMaxSize=5\n");
    EXPECT_FALSE(form->LoadOptionsFromFile(path));
    EXPECT_EQ(Messages(), std::vector<String>{L"Die Datei " + path +
                                              L" ist keine Optionsdatei dieses Programms. Werte "
                                              L"k\u00f6nnen nicht gesetzt werden."});
    EXPECT_EQ(form->EditMaxSize->Text(), L"10000");
    EXPECT_EQ(form->CurrentOptionsFile(), current);
}

// Only a missing file is "invalid or missing"; a FIFO (which would block the read) and a file
// far larger than any options file are refused unread, each with what is wrong with it.
TEST_F(OptionsFiles, LoadingSaysWhyAFileIsNoOptionsFile)
{
    form->InitOptions(NewScratchFolder() + L"none.ini");
    const String folder = NewScratchFolder();
    const String missing = folder + L"missing.ini";
    const String fifo = folder + L"fifo.ini";
    // Opening a FIFO for reading waits until a writer comes. No one writes here, so code that
    // opened it in the usual way would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(ToUtf8(fifo).c_str(), 0600), 0);
    const String huge = NewFile("[FormOptions]\nEditProgram=KvQ001\nEditMaxSize=5\n");
    // 64 shifted left by 20 is 67108864 bytes, the 64 MB of the message and well over the 4 MB
    // allowed. The text at the start has the right tag, so only the size is wrong.
    ASSERT_EQ(::truncate(ToUtf8(huge).c_str(), 64 << 20), 0);
    for (const String& path : {missing, fifo, huge})
        EXPECT_FALSE(form->IsValidOptionsFile(path)) << ToUtf8(path);
    const std::pair<String, String> refusals[] = {
        {huge, L"Die Datei " + huge +
                   L" kann nicht gelesen werden. Sie ist 64 MB gro\u00df; eine Datei "
                   L"dieser Art hat h\u00f6chstens 4 MB."},
        {fifo, L"Die Datei " + fifo +
                   L" kann nicht gelesen werden. Sie ist keine gew\u00f6hnliche Datei, sondern "
                   L"eine Pipe, ein Ger\u00e4t oder ein Socket."},
        {missing, Text(&L::OptionsIniTempWrong, missing)}};
    for (const auto& [path, message] : refusals)
    {
        // Cleared for each path, so that the comparison demands exactly one message per refused
        // file.
        boxes.Clear();
        EXPECT_FALSE(form->LoadOptionsFromFile(path));
        EXPECT_EQ(Messages(), std::vector<String>{message});
    }
    EXPECT_EQ(form->EditMaxSize->Text(), L"10000");
}

// The file's bounds of the dialog are those of the screen it was saved on: the dialog keeps
// its own.
TEST_F(OptionsFiles, LoadingSetsTheOptionsAndTheFileButNotTheFormBounds)
{
    form->InitOptions(NewScratchFolder() + L"none.ini");
    const TRect bounds = form->BoundsRect();
    // If the dialog already had the bounds from the file, the last check could not tell whether
    // they were applied. Left 10 plus width 700 gives 710, top 20 plus height 600 gives 620.
    ASSERT_NE(bounds, TRect(10, 20, 710, 620));
    const String path = NewFile("[FormOptions]\nEditProgram=KvQ001\nEditMaxSize=5000\n"
                                "FormOptionsLeft=10\nFormOptionsTop=20\nFormOptionsWidth=700\n"
                                "FormOptionsHeight=600\n");
    EXPECT_TRUE(form->LoadOptionsFromFile(path));
    EXPECT_EQ(form->EditMaxSize->Text(), L"5000");
    EXPECT_EQ(form->CurrentOptionsFile(), path);
    // The status bar must show the new name too, in the panel with index 4.
    EXPECT_EQ(form->StatusBar1->Panels()->Items(4)->Text(), path);
    EXPECT_EQ(form->BoundsRect(), bounds);
}

TEST_F(OptionsFiles, ALoadThatFailsTheChecksPutsEverythingBack)
{
    form->InitOptions(NewScratchFolder() + L"none.ini");
    // The flag is set first, so a failed load that cleared it would be noticed.
    form->SetOptionsModified(true);
    const String current = form->CurrentOptionsFile();
    // The equal sizes are what make this load fail. A negative EditMedian alone is corrected and
    // the file still loaded, as ValuesTheFieldHoldsAreLeftToTheOptionChecks shows with -3. Here
    // the correction must be undone along with the rest.
    const String path = NewFile("[FormOptions]\nEditProgram=KvQ001\nEditMinSize=100\n"
                                "EditMaxSize=100\nEditMedian=-2\n");
    EXPECT_FALSE(form->LoadValidatedOptionsFile(path));
    EXPECT_EQ(form->EditMinSize->Text(), L"0");
    EXPECT_EQ(form->EditMaxSize->Text(), L"10000");
    EXPECT_EQ(form->EditMedian->Text(), L"0");
    EXPECT_EQ(form->CurrentOptionsFile(), current);
    EXPECT_TRUE(form->OptionsModified());

    const String good = NewFile("[FormOptions]\nEditProgram=KvQ001\nEditMaxSize=700\n");
    EXPECT_TRUE(form->LoadValidatedOptionsFile(good));
    EXPECT_EQ(form->CurrentOptionsFile(), good);
    // A load that passes the checks also brings the working copy up to date, so the file there
    // already holds 700.
    TMemIniFile working(form->WorkingOptionsFile());
    EXPECT_EQ(working.ReadString(L"FormOptions", L"EditMaxSize", L""), L"700");
}

// ---- A file read once -----------------------------------------------------------------------

// Its size, its tag, its values and what is loaded come from one read: a file opened again by
// name for each of them could be another file each time.
TEST_F(OptionsFiles, LoadAndStartUpOpenTheirFileOnce)
{
    const String path = NewFile("[FormOptions]\nEditProgram=KvQ001\nEditMaxSize=5000\n"
                                "ColorAutoIncl=255\nCheckListResults3=1\n");
    {
        // This counter lives in a block of its own, so the open made by start-up is not mixed with
        // the count for the load.
        TFileOpenCounter counter(path);
        ASSERT_TRUE(counter.Watching());
        EXPECT_TRUE(form->InitOptions(path));
        EXPECT_EQ(counter.Opens(), 1) << "start-up";
    }
    TFileOpenCounter counter(path);
    EXPECT_TRUE(form->LoadOptionsFromFile(path));
    EXPECT_EQ(counter.Opens(), 1) << "load";
    EXPECT_EQ(form->EditMaxSize->Text(), L"5000");
    EXPECT_EQ(form->ColorAutoIncl(), 255);
    EXPECT_EQ(CheckedFeatures(), std::vector<int>{3});
}

// The handlers that run while the controls are read (a region switch prepares its preview, a
// message runs the message loop) leave time for another program to put a new file in place:
// the load still takes the file as it was checked, not the new one with a value no check saw.
TEST_F(OptionsFiles, AFileReplacedWhileItLoadsIsLoadedAsItWasChecked)
{
    form->InitOptions(NewScratchFolder() + L"none.ini");
    boxes.Clear();
    const String path = NewFile("[FormOptions]\nEditProgram=KvQ001\nCheckBoxActivateCircle=1\n"
                                "EditThresFixed=100\nEditMaxSize=5000\nColorAutoIncl=255\n");
    // Lies in the same folder as the file it will replace, because rename works only within one
    // file system.
    const String replacement = ExtractFilePath(path) + L"replacement.ini";
    WriteWholeFile(replacement, "[FormOptions]\nEditProgram=KvQ001\nCheckBoxActivateCircle=1\n"
                                "EditThresFixed=nan\nEditMaxSize=7\nColorAutoIncl=0\n");
    bool replaced = false;
    // The file sets this box to 1. Unchecking it first makes that a real change, so the click
    // handler runs in the middle of the load.
    form->CheckBoxActivateCircle->SetChecked(false);
    // The rename swaps the file under the same name in one step while the load is still going on.
    // The new file has the right tag but a threshold of nan, a size of 7 and the colour 0, so each
    // value read from it would show.
    form->CheckBoxActivateCircle->OnClick = [&](TObject*)
    { replaced = std::rename(ToUtf8(replacement).c_str(), ToUtf8(path).c_str()) == 0; };
    EXPECT_TRUE(form->LoadValidatedOptionsFile(path));
    // If the handler had not run, the values below would be right without any replacement, so the
    // test may not pass in that case.
    ASSERT_TRUE(replaced);
    EXPECT_EQ(form->EditThresFixed->Text(), L"100");
    EXPECT_EQ(form->EditMaxSize->Text(), L"5000");
    EXPECT_EQ(form->ColorAutoIncl(), 255);
    EXPECT_TRUE(Messages().empty());
}

// ---- Values of an options file --------------------------------------------------------------

struct TBadValueCase
{
    const char* Name;
    const char* Key;
    const char* Value;
    // Points to the label in the language form whose caption is the message pattern, so the test
    // follows the text of the language in use.
    TLabel* TFormLanguage::*Message;
    const char* Low = ""; // the range (the last choice of a list), "" for none
    const char* High = "";
    // Placed before the bad line; the scale rows use it to switch on units.
    const char* More = ""; // further lines of the file
};

class BadOptionsValue : public OptionsFiles, public ::testing::WithParamInterface<TBadValueCase>
{
};

// A value the analysis cannot use, or that its field cannot hold, or outside the bounds of its
// option check, is named once, with the file, the key and what it may hold, and the options
// stay as they were: none is set to 0 by the checks, nor written back so.
TEST_P(BadOptionsValue, IsNamedOnceAndTheFileIsNotLoaded)
{
    const TBadValueCase& c = GetParam();
    form->InitOptions(NewScratchFolder() + L"none.ini");
    // Gives the list 22 entries with the indexes 0 to 21, so the value 22 in the HistogramKind row
    // is the first one past the end. They are added before the state is recorded, as they are not
    // part of the load.
    for (int i = 0; i < 22; ++i)
        form->ComboBoxHistogramKind->Items()->Add(L"Feature" + IntToStr(i));
    boxes.Clear();
    const std::vector<String> before = ControlStates(*form);
    // The good EditMaxSize comes before the bad value, so a load that applied lines until it met
    // the bad one would leave 5000 behind and fail the comparison of states.
    const String path =
        NewFile(std::string("[FormOptions]\nEditProgram=KvQ001\nEditMaxSize=5000\n") + c.More +
                c.Key + "=" + c.Value + "\n");
    EXPECT_FALSE(form->LoadValidatedOptionsFile(path));
    TMessageArgs args;
    args[0] = path;
    args[1] = FromUtf8(c.Key);
    args[2] = FromUtf8(c.Value);
    // A bad choice has one bound, the last index, and it takes the place of the lower bound in the
    // message. For ThresholdKind the arguments after the path are ComboBoxThresholdKind, 7, 3 and
    // an empty text.
    const bool choice = c.Message == &TFormLanguage::LOptionsFileBadChoice;
    args[3] = FromUtf8(choice ? c.High : c.Low);
    args[4] = choice ? String() : FromUtf8(c.High);
    // Comparing with a list of one entry also fails if the option checks add a message of their
    // own.
    EXPECT_EQ(Messages(),
              std::vector<String>{FormatLanguageText((FormLanguage->*c.Message)->Caption(), args)});
    EXPECT_EQ(ControlStates(*form), before);
}

// Short names for the three messages keep the rows of the table readable.
constexpr auto NoNumber = &TFormLanguage::LOptionsFileNoNumber;
constexpr auto BadChoice = &TFormLanguage::LOptionsFileBadChoice;
constexpr auto OutOfRange = &TFormLanguage::LOptionsFileOutOfRange;
// A scale must be a number once units are switched on. Without units an unset scale is accepted,
// as GoodValuesOfEveryKindAreLoaded shows.
constexpr const char* Units = "CheckBoxUseUnit=1\n";

// 1e400 exceeds a double and counts as no number, while the largest double can be read and is out
// of range. A whole number may run from -2147483648 to 2147483647. The background diameter is
// halved to a radius, which doubles its bounds: 4294967294 gives 2147483647, but 4294967296 gives
// 2147483648, one too many. The lists take indexes from 0 to the last one given; the unit also
// takes -1 for none, so its row uses -2. A scale with both a point and a comma is refused.
INSTANTIATE_TEST_SUITE_P(
    OptionsFiles, BadOptionsValue,
    ::testing::Values(
        TBadValueCase{"NotANumber", "EditMinBright", "NaN", NoNumber},
        TBadValueCase{"Infinite", "EditRelThresCol", "inf", NoNumber},
        TBadValueCase{"TooLarge", "LabeledEditHistogramMax", "1e400", NoNumber},
        TBadValueCase{"Text", "EditExclDiam", "abc", NoNumber},
        TBadValueCase{"FixedThresholdFarAbove", "EditThresFixed", "1e20", OutOfRange, "-2147483648",
                      "2147483647"},
        TBadValueCase{"FixedThresholdLargestDouble", "EditThresFixed", "1,7976931348623157e308",
                      OutOfRange, "-2147483648", "2147483647"},
        TBadValueCase{"SizeBelowInt", "EditMinSize", "-2147483649", OutOfRange, "-2147483648",
                      "2147483647"},
        TBadValueCase{"MarginAboveInt", "EditExclLeft", "2147483648", OutOfRange, "-2147483648",
                      "2147483647"},
        TBadValueCase{"DiameterWhoseRadiusIsNoInt", "EditMedianBackground", "4294967296",
                      OutOfRange, "-4294967296", "4294967294"},
        TBadValueCase{"FactorBeyondFloat", "EditMaxBright", "-1e39", OutOfRange,
                      "-3.40282346638529E38", "3.40282346638529E38"},
        TBadValueCase{"ScaleInThousands", "EditMeasure", "2.200,0", NoNumber, "", "", Units},
        TBadValueCase{"ScaleNaN", "EditMeasure", "nan", NoNumber, "", "", Units},
        TBadValueCase{"ScaleEmpty", "EditMeasure", "", NoNumber, "", "", Units},
        TBadValueCase{"ThresholdKind", "ComboBoxThresholdKind", "7", BadChoice, "", "3"},
        TBadValueCase{"NoColour", "RadioGroupColor", "-1", BadChoice, "", "3"},
        TBadValueCase{"UnitBelowNone", "ComboBoxMeasureUnit", "-2", BadChoice, "", "5"},
        TBadValueCase{"Statistic", "ComboBoxStatistic", "Median", BadChoice, "", "1"},
        TBadValueCase{"HistogramKind", "ComboBoxHistogramKind", "22", BadChoice, "", "21"}),
    [](const auto& testCase) { return std::string(testCase.param.Name); });

// A value its field holds but its option check does not take is loaded and corrected by that
// check with its own message, as the options checks do for any hidden load.
TEST_F(OptionsFiles, ValuesTheFieldHoldsAreLeftToTheOptionChecks)
{
    form->InitOptions(NewScratchFolder() + L"none.ini");
    boxes.Clear();
    // Both values fit their fields but not their checks. The threshold 256 is just too high, since
    // the next test loads 255 without a message.
    const String path = NewFile("[FormOptions]\nEditProgram=KvQ001\nEditMaxSize=5000\n"
                                "EditMedian=-3\nEditThresFixed=256\n");
    // The load still succeeds, unlike one with a value its field cannot hold: each of the two is
    // reported once and set to 0.
    EXPECT_TRUE(form->LoadValidatedOptionsFile(path));
    EXPECT_EQ(Messages(),
              (std::vector<String>{Text(&L::SettinigsBackgroundMedian), Text(&L::SettingsThres)}));
    EXPECT_EQ(form->EditMedian->Text(), L"0");
    EXPECT_EQ(form->EditThresFixed->Text(), L"0");
}

// Numbers in either notation, an unset scale (no number, no unit) and every choice of a list
// are good values.
TEST_F(OptionsFiles, GoodValuesOfEveryKindAreLoaded)
{
    form->InitOptions(NewScratchFolder() + L"none.ini");
    boxes.Clear();
    // Several values sit on a limit: -2147483648 is the lowest whole number, 3, 3 and 1 are the
    // last choices of their lists, and 2,55e2 is the threshold 255. The scale of a dash and blanks
    // passes because units are off.
    const String path =
        NewFile("[FormOptions]\nEditProgram=KvQ001\nEditRelThresCol=1,5\n"
                "EditMinBright=1e1\nEditMeasure=-   \nComboBoxMeasureUnit=-1\n"
                "ComboBoxThresholdKind=3\nRadioGroupColor=3\nComboBoxStatistic=1\n"
                "EditThresFixed=2,55e2\nEditMinSize=-2147483648\nEditConvexity=0\n");
    EXPECT_TRUE(form->LoadValidatedOptionsFile(path));
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(form->ComboBoxThresholdKind->ItemIndex(), 3);
    EXPECT_EQ(form->ComboBoxMeasureUnit->ItemIndex(), -1);
    EXPECT_EQ(form->EditRelThresCol->Text(), L"1.5") << "shown with the program's separator";
    // Only the separator is changed. The text keeps its exponent and is not rewritten as 255.
    EXPECT_EQ(form->EditThresFixed->Text(), L"2.55e2");
    EXPECT_EQ(form->EditMinSize->Text(), L"-2147483648");

    const String withUnits = NewFile("[FormOptions]\nEditProgram=KvQ001\nCheckBoxUseUnit=1\n"
                                     "EditMeasure=2,5\nComboBoxMeasureUnit=2\n");
    EXPECT_TRUE(form->LoadValidatedOptionsFile(withUnits));
    EXPECT_TRUE(Messages().empty());
    // Takes the control texts over into the options, where Scale() finds its number.
    form->OptionsFromControls();
    EXPECT_DOUBLE_EQ(form->Scale(), 2.5);
}

// ---- Number texts ---------------------------------------------------------------------------

class NumberSeparator : public OptionsFiles, public ::testing::WithParamInterface<wchar_t>
{
protected:
    // text with the case's separator in place of '.'.
    static String Shown(const String& text)
    {
        return StringReplace(text, L".", String(1, GetParam()), rfReplaceAll);
    }
};

TEST_P(NumberSeparator, NumbersReadFromAFileShowTheProgramSeparator)
{
    // Must be in place before the file is read, because the texts get their separator as they are
    // put into the controls. It lasts to the end of the test.
    const TDecimalSeparatorScope separator(GetParam());
    form->InitOptions(NewScratchFolder() + L"none.ini");
    // Mixes points and commas, as a file may hold either. The zeros at the end of 1.70 and 2.20
    // must survive, which they would not if the texts were converted to numbers and back.
    const String path =
        NewFile("[FormOptions]\nEditProgram=KvQ001\nEditRelThresCol=1.70\nEditConvexity=0,95\n"
                "EditMeasure=2.20\nLabeledEditHistogramMax=100.5\nEditMaxSize=10000\n"
                "EditResultFile=2.5\nEditThresFixed=1.5e2\n");
    ASSERT_TRUE(form->LoadOptionsFromFile(path));
    EXPECT_EQ(form->EditRelThresCol->Text(), Shown(L"1.70"));
    EXPECT_EQ(form->EditConvexity->Text(), Shown(L"0.95"));
    EXPECT_EQ(form->EditMeasure->Text(), Shown(L"2.20"));
    EXPECT_EQ(form->LabeledEditHistogramMax->Text(), Shown(L"100.5"));
    EXPECT_EQ(form->EditMaxSize->Text(), L"10000");
    EXPECT_EQ(form->EditResultFile->Text(), L"2.5") << "a file name is no number";
    EXPECT_EQ(form->EditThresFixed->Text(), Shown(L"1.5e2"));
    form->OptionsFromControls();
    // Checks that the text with the program's separator can be read back as a number: 1,70 on
    // screen has to give 1.7 and not 1.
    EXPECT_FLOAT_EQ(form->RelThresCol(), 1.7f);
    EXPECT_DOUBLE_EQ(form->Scale(), 2.2);
}

TEST_P(NumberSeparator, NumbersTypedInEitherFormAreStoredWithAPoint)
{
    const TDecimalSeparatorScope separator(GetParam());
    form->InitOptions(NewScratchFolder() + L"none.ini");
    // Here the typed separator may differ from the program's own, in the threshold with an
    // exponent as well; the file must come out the same for both.
    form->EditMinBright->SetText(L"12,5");
    form->EditMaxBright->SetText(L"200.25");
    form->EditMeasure->SetText(Shown(L"15.00"));
    // Looks like a number but is a file name, so its comma must stay.
    form->EditResultFile->SetText(L"3,5");
    form->EditThresFixed->SetText(L"1,5e2");
    const String path = NewScratchFolder() + L"typed.ini";
    ASSERT_TRUE(form->WriteOptionsFile(path));
    TMemIniFile ini(path);
    // The question mark as default tells a missing key apart from a stored empty text.
    auto stored = [&](const wchar_t* key) { return ini.ReadString(L"FormOptions", key, L"?"); };
    EXPECT_EQ(stored(L"EditMinBright"), L"12.5");
    EXPECT_EQ(stored(L"EditMaxBright"), L"200.25");
    EXPECT_EQ(stored(L"EditMeasure"), L"15.00");
    // This field was not typed into; its design value is written with a point even if the screen
    // shows 1,0.
    EXPECT_EQ(stored(L"EditRelThresCol"), L"1.0");
    EXPECT_EQ(stored(L"EditResultFile"), L"3,5");
    EXPECT_EQ(stored(L"EditThresFixed"), L"1.5e2");
}

TEST_P(NumberSeparator, DesignNumbersAndCorrectionsShowTheProgramSeparator)
{
    const TDecimalSeparatorScope separator(GetParam());
    // A new form is needed because the fixture's form was built before the separator was set,
    // while design texts take theirs when the form is created.
    TFormOptions fresh(nullptr);
    EXPECT_EQ(fresh.EditRelThresCol->Text(), Shown(L"1.0"));
    EXPECT_EQ(fresh.EditRelThresForm->Text(), Shown(L"0.8"));
    EXPECT_EQ(fresh.EditAreaExclusion->Text(), Shown(L"0.0"));
    form->InitOptions(NewScratchFolder() + L"none.ini");
    // 7 is not accepted for this field, and the check puts 1.0 in its place, which must also
    // appear with the program's separator.
    form->EditWaterShedPercentile->SetText(L"7");
    form->CheckOptionInputs(false);
    EXPECT_EQ(form->EditWaterShedPercentile->Text(), Shown(L"1.0"));
}

// The names are spelled out because a comma or point is not allowed in a test name.
INSTANTIATE_TEST_SUITE_P(Separators, NumberSeparator, ::testing::Values(L',', L'.'),
                         [](const auto& testCase)
                         { return std::string(testCase.param == L',' ? "Comma" : "Point"); });

// ---- Window positions -----------------------------------------------------------------------

TEST_F(OptionsFiles, WindowPositionsShareOneSectionInTheDataFolder)
{
    TForm window(Application);
    // The window's name is the start of its keys, FormDetailWidth for example, and so keeps
    // windows apart in the shared section.
    window.SetName(L"FormDetail");
    window.SetBounds(30, 40, 500, 400);
    ASSERT_TRUE(form->SaveFormPositions(&window));
    // Moves the window away, so that the restored bounds can only come from the file. Left 30 plus
    // width 500 gives the right edge 530, top 40 plus height 400 the bottom edge 440.
    window.SetBounds(0, 0, 200, 200);
    EXPECT_TRUE(form->RestoreFormPositions(&window));
    EXPECT_EQ(window.BoundsRect(), TRect(30, 40, 530, 440));

    TMemIniFile ini(TFormOptions::FormPositionsFile());
    EXPECT_EQ(ini.ReadInteger(L"FormOptions", L"FormDetailWidth", 0), 500);
    TForm other(Application);
    // Nothing was saved under this name, so the section exists but has no keys for this window.
    other.SetName(L"FormOther");
    other.SetBounds(1, 2, 300, 300);
    form->RestoreFormPositions(&other);
    EXPECT_EQ(other.BoundsRect(), TRect(1, 2, 301, 302)) << "missing keys keep the bounds";
}

// The main window's closing stores every window's place in one write of the shared file.
TEST_F(OptionsFiles, ThePositionsOfSeveralWindowsAreOneWrite)
{
    TForm first(Application);
    first.SetName(L"FormFirst");
    first.SetBounds(30, 40, 500, 400);
    TForm second(Application);
    second.SetName(L"FormSecond");
    second.SetBounds(50, 60, 700, 600);
    // Maximized after its bounds are set, to see that the file keeps both the normal place and the
    // state.
    second.SetWindowState(wsMaximized);
    const String file = TFormOptions::FormPositionsFile();
    TFileReplaceCounter counter(file);
    ASSERT_TRUE(counter.Watching());
    ASSERT_TRUE(form->SaveFormPositions({&first, &second}));
    // One replacement for two windows; saving them one by one would count 2.
    EXPECT_EQ(counter.Replacements(), 1);

    TMemIniFile ini(file);
    EXPECT_EQ(ini.ReadInteger(L"FormOptions", L"FormFirstWidth", 0), 500);
    EXPECT_EQ(ini.ReadInteger(L"FormOptions", L"FormSecondLeft", 0), 50);
    EXPECT_EQ(ini.ReadInteger(L"FormOptions", L"FormSecondWindowState", 0), wsMaximized);
    // A window in its normal state gets no state key, so only the maximized one has an entry.
    EXPECT_FALSE(ini.ValueExists(L"FormOptions", L"FormFirstWindowState"));
}

TEST_F(OptionsFiles, LanguageSettingComesFromAnExistingFile)
{
    // A missing file is reported by the return value, and the number is read from the LL10 section
    // of a file that exists.
    EXPECT_FALSE(form->ReadLanguageSetting(NewScratchFolder() + L"none.ini"));
    EXPECT_TRUE(form->ReadLanguageSetting(NewFile("[LL10]\nLL_Language=5\n")));
    EXPECT_EQ(form->LanguageSetting(), 5);
}

} // namespace
