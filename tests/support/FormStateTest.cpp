/*
 * Checks that a form's control values and window position survive a trip through an ini file, and
 * what happens when keys, files or folders are absent. The fixtures build on one another:
 * FormState supplies a form, an ini path and the helpers that fill both, FormPosition adds a
 * scripted screen, and the parameterized ones run tables of cases. A test usually sets controls or
 * stores raw keys, calls one save or load function, then reads keys or controls back. In
 * SaveFormStateToIni and LoadFormStateFromIni, mode 1 covers the controls and mode 2 is used for
 * the position too. FormStateToIni and FormPositionToIni take an action first, where 1 saves and 0
 * loads.
 */
#include "support/FormState.h"

#include "platform/core/Folders.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/ExtControls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdControls.h"
#include "platform/ui/UIServices.h"
#include "tests/support/FormFileTest.h"
#include "tests/support/TestFormBuilder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{

// One control of every stored kind, plus a memo and a check-list box, which are not stored.
class TStateForm : public TForm
{
public:
    // The names given here turn up as ini keys in the tests, so renaming a control means changing
    // the expected keys as well.
    explicit TStateForm(TComponent* owner) : TForm(owner)
    {
        SetName(L"StateForm");
        Check = MakeControl<TCheckBox>(this, L"Check");
        Edit = MakeControl<TEdit>(this, L"Edit");
        Labelled = MakeControl<TLabeledEdit>(this, L"Labelled");
        Mask = MakeControl<TMaskEdit>(this, L"Mask");
        Drive = MakeControl<TDriveComboBox>(this, L"Drive");
        Group = MakeControl<TRadioGroup>(this, L"Group");
        // Three items, because FillControls selects index 2.
        Group->Items()->SetCommaText(L"a,b,c");
        Progress = MakeControl<TProgressBar>(this, L"Progress");
        Track = MakeControl<TTrackBar>(this, L"Track");
        // The upper end of 10 leaves room for position 7 in FillControls and is the bound to which
        // the clamping test expects a stored 99 to be cut.
        Track->SetMax(10);
        Radio = MakeControl<TRadioButton>(this, L"Radio");
        Grid = MakeControl<TStringGrid>(this, L"Grid");
        // With the first column and the first row fixed, three columns and two rows leave exactly
        // two data cells, (1, 1) and (2, 1).
        Grid->SetColCount(3);
        Grid->SetRowCount(2);
        Combo = MakeControl<TComboBox>(this, L"Combo");
        Combo->Items()->SetCommaText(L"x,y,z");
        Colors = MakeControl<TColorBox>(this, L"Colors");
        Memo = MakeControl<TMemo>(this, L"Memo");
        CheckList = MakeControl<TCheckListBox>(this, L"CheckList");
        Menu = new TMainMenu(this);
        Menu->SetName(L"Menu");
        // Three menu levels are needed: MFile at the top, MSub1 and MSub2 below it, MDeep below
        // MSub1. The middle level is the stored one, under keys that join parent and item, such as
        // MFile_MSub2.
        File = AddMenuItem(this, Menu->Items(), L"MFile");
        Sub1 = AddMenuItem(this, File, L"MSub1");
        Sub2 = AddMenuItem(this, File, L"MSub2");
        Deep = AddMenuItem(this, Sub1, L"MDeep");
    }

    // These pointers are for access from the tests. The class deletes none of them; the components
    // are created with the form as their owner.
    TCheckBox* Check = nullptr;
    TEdit* Edit = nullptr;
    TLabeledEdit* Labelled = nullptr;
    TMaskEdit* Mask = nullptr;
    TDriveComboBox* Drive = nullptr;
    TRadioGroup* Group = nullptr;
    TProgressBar* Progress = nullptr;
    TTrackBar* Track = nullptr;
    TRadioButton* Radio = nullptr;
    TStringGrid* Grid = nullptr;
    TComboBox* Combo = nullptr;
    TColorBox* Colors = nullptr;
    TMemo* Memo = nullptr;
    TCheckListBox* CheckList = nullptr;
    TMainMenu* Menu = nullptr;
    TMenuItem* File = nullptr;
    TMenuItem* Sub1 = nullptr;
    TMenuItem* Sub2 = nullptr;
    TMenuItem* Deep = nullptr;
};

// The program folder's ini file is shared by every test process of this executable, and CTest
// runs them in parallel: a test that writes it must not overlap one that expects it missing.
class ProgramFolderLock
{
public:
    // Creates the lock file if needed and then waits until no other holder is left. An flock lock
    // belongs to the open file, so it works between processes that each open the same path.
    // O_CLOEXEC closes the descriptor in a program started by exec, which could otherwise keep the
    // lock alive. If the open fails, fd_ stays negative and both the lock and the close are
    // skipped.
    ProgramFolderLock()
        : fd_(::open(ToUtf8(ProgramFolder() + L"FormStateTest.lock").c_str(),
                     O_CREAT | O_RDWR | O_CLOEXEC, 0600))
    {
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX);
    }
    // The lock file itself stays on disk. Deleting it would let one process hold a lock on the
    // removed file while another creates and locks a new one of the same name.
    ~ProgramFolderLock()
    {
        if (fd_ >= 0)
            ::close(fd_); // releases the lock
    }
    // A copy would hold the same descriptor, and the first destructor to run would release the
    // lock for both.
    ProgramFolderLock(const ProgramFolderLock&) = delete;
    ProgramFolderLock& operator=(const ProgramFolderLock&) = delete;

private:
    int fd_ = -1;
};

class FormState : public TFormFileTest<TStateForm>
{
protected:
    // The second name has to match the name TStateForm gives itself, which is also the section
    // that Store writes to.
    FormState() : TFormFileTest(L"state", L"StateForm") {}

    // Writes one raw key, bypassing the save functions, so a test can set up text that a save
    // would not produce. The TIniFile lives for this call alone and is gone before the code under
    // test opens the file.
    void Store(const String& key, const String& value)
    {
        TIniFile ini(file);
        ini.WriteString(L"StateForm", key, value);
    }

    // Gives the stored controls values that can be told apart from those of a new form, so a round
    // trip cannot pass on defaults. Sub2 is checked while Sub1 is left alone, which puts both a 1
    // and a 0 among the menu keys.
    void FillControls()
    {
        form->Check->SetChecked(true);
        form->Edit->SetText(L"edit text");
        form->Labelled->SetText(L"labelled text");
        form->Mask->SetText(L"12:34");
        form->Drive->SetDrive(L'd');
        form->Group->SetItemIndex(2);
        form->Progress->SetPosition(40);
        form->Track->SetPosition(7);
        form->Radio->SetChecked(true);
        form->Grid->SetCells(1, 1, L"one");
        form->Grid->SetCells(2, 1, L"two");
        // Cell (0, 0) is a fixed cell; it gets text so that the tests can show this text is left
        // out of the file.
        form->Grid->SetCells(0, 0, L"fixed");
        form->Combo->SetItemIndex(1);
        form->Colors->SetItemIndex(3);
        form->Sub2->SetChecked(true);
    }

    // Taken once the base class is constructed and held until the fixture is destroyed. It
    // therefore spans the body of each test built on FormState, including those that touch the
    // temporary file alone.
    ProgramFolderLock programFolderLock;
};

TEST_F(FormState, SavesEveryStoredKindUnderItsKey)
{
    FillControls();
    ASSERT_TRUE(SaveFormStateToIni(form, 1, file));
    // Checked states become 1 or 0 and list selections are zero-based indexes. The drive set as d
    // is stored in upper case. Grid keys carry the column before the row, so SetCells(2, 1) ends
    // up under Grid_2_1.
    const std::pair<const wchar_t*, const wchar_t*> expected[] = {
        {L"Check", L"1"},      {L"Edit", L"edit text"}, {L"Labelled", L"labelled text"},
        {L"Mask", L"12:34"},   {L"Drive", L"D"},        {L"Group", L"2"},
        {L"Progress", L"40"},  {L"Track", L"7"},        {L"Radio", L"1"},
        {L"Grid_1_1", L"one"}, {L"Grid_2_1", L"two"},   {L"Combo", L"1"},
        {L"Colors", L"3"},     {L"MFile_MSub1", L"0"},  {L"MFile_MSub2", L"1"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(Stored(key), value) << ToUtf8(key);
    // Fixed cells, the top-level and deeper menu items, memos and check lists are not stored.
    for (const wchar_t* key : {L"Grid_0_0", L"Grid_0_1", L"Grid_1_0", L"Memo", L"CheckList",
                               L"MFile", L"MSub1_MDeep", L"StateFormTop"})
        EXPECT_EQ(Stored(key), L"<none>") << ToUtf8(key);
}

TEST_F(FormState, RoundTripRestoresEveryControl)
{
    FillControls();
    ASSERT_TRUE(SaveFormStateToIni(form, 1, file));
    // A new form is loaded instead of the filled one, so each value found below must have come
    // from the file.
    TStateForm restored(nullptr);
    ASSERT_TRUE(LoadFormStateFromIni(&restored, 1, file));
    EXPECT_TRUE(restored.Check->Checked());
    EXPECT_EQ(restored.Edit->Text(), L"edit text");
    EXPECT_EQ(restored.Labelled->Text(), L"labelled text");
    EXPECT_EQ(restored.Mask->Text(), L"12:34");
    // Compared in upper case, so the test does not depend on the case in which the combo box
    // reports its letter.
    EXPECT_EQ(towupper(restored.Drive->Drive()), L'D');
    EXPECT_EQ(restored.Group->ItemIndex(), 2);
    EXPECT_EQ(restored.Progress->Position(), 40);
    EXPECT_EQ(restored.Track->Position(), 7);
    EXPECT_TRUE(restored.Radio->Checked());
    EXPECT_EQ(restored.Grid->Cells(1, 1), L"one");
    EXPECT_EQ(restored.Grid->Cells(2, 1), L"two");
    // The source form had text in this cell; the empty string shows that it did not travel through
    // the file.
    EXPECT_EQ(restored.Grid->Cells(0, 0), L"");
    EXPECT_EQ(restored.Combo->ItemIndex(), 1);
    EXPECT_EQ(restored.Colors->ItemIndex(), 3);
    EXPECT_FALSE(restored.Sub1->Checked());
    EXPECT_TRUE(restored.Sub2->Checked());
}

// One load of the Check key: the text in the file, the state before the load, the state expected
// after it, and how many OnClick calls the load may cause.
struct BoolReadCase
{
    const char* Name;
    const wchar_t* Stored; // nullptr: no key
    bool Before;
    bool After;
    int Clicks;
};

class FormStateBool : public FormState, public ::testing::WithParamInterface<BoolReadCase>
{
};

TEST_P(FormStateBool, CheckBoxReadsIntegersAndFiresOnlyOnChange)
{
    const BoolReadCase& c = GetParam();
    Store(L"Edit", L"anything"); // the file must exist in every case
    if (c.Stored)
        Store(L"Check", c.Stored);
    // The starting state is set before the handler is attached. In the other order, this
    // assignment could add a click of its own to the count.
    form->Check->SetChecked(c.Before);
    int clicks = 0;
    form->Check->OnClick = [&](TObject*) { ++clicks; };
    ASSERT_TRUE(LoadFormStateFromIni(form, 1, file));
    EXPECT_EQ(form->Check->Checked(), c.After);
    EXPECT_EQ(clicks, c.Clicks);
}

// An integer decides the state, and 2 checks the box just as 1 does. Text that is no integer
// leaves the state alone, which is why yes is tried from both true and false. Clicks is 1 exactly
// in the rows where Before and After differ.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormStateBool,
    ::testing::Values(BoolReadCase{"OneChecks", L"1", false, true, 1},
                      BoolReadCase{"TwoChecks", L"2", false, true, 1},
                      BoolReadCase{"ZeroUnchecks", L"0", true, false, 1},
                      BoolReadCase{"SameValueFiresNothing", L"1", true, true, 0},
                      BoolReadCase{"TextKeepsChecked", L"yes", true, true, 0},
                      BoolReadCase{"TextKeepsUnchecked", L"yes", false, false, 0},
                      BoolReadCase{"MissingKeyKeeps", nullptr, true, true, 0}),
    [](const auto& tc) { return std::string(tc.param.Name); });

TEST_F(FormState, MissingKeysKeepValuesButEmptyCellsAndSelectDriveC)
{
    // This key belongs to no control. It makes the file exist, so the load succeeds while every
    // control finds its own key missing.
    Store(L"Unrelated", L"1");
    form->Edit->SetText(L"kept");
    form->Track->SetPosition(5);
    form->Grid->SetCells(1, 1, L"cleared");
    form->Drive->SetDrive(L'd');
    // One counter serves both handlers, and they are attached after the values are set. Zero at
    // the end means that keeping a value does not count as a change.
    int changes = 0;
    form->Edit->OnChange = [&](TObject*) { ++changes; };
    form->Track->OnChange = [&](TObject*) { ++changes; };
    ASSERT_TRUE(LoadFormStateFromIni(form, 1, file));
    EXPECT_EQ(form->Edit->Text(), L"kept");
    EXPECT_EQ(form->Track->Position(), 5);
    EXPECT_EQ(changes, 0);
    // Grid cells and the drive do not keep their values: with no key, the cell text is emptied and
    // drive D gives way to C.
    EXPECT_EQ(form->Grid->Cells(1, 1), L"");
    EXPECT_EQ(towupper(form->Drive->Drive()), L'C');
}

TEST_F(FormState, StoredTrackPositionIsClampedByTheControl)
{
    // 99 lies beyond the maximum of 10 set in the form's constructor, so the position ends at 10
    // while the load still reports success.
    Store(L"Track", L"99");
    ASSERT_TRUE(LoadFormStateFromIni(form, 1, file));
    EXPECT_EQ(form->Track->Position(), 10);
}

TEST_F(FormState, ModesOtherThanOneAndTwoDoNothing)
{
    // The file must not exist yet, because each pass also checks that a refused save creates none.
    // The key for the load checks is therefore stored after this loop.
    for (int mode : {0, 3, -1})
    {
        EXPECT_FALSE(SaveFormStateToIni(form, mode, file));
        EXPECT_FALSE(FileExists(file));
    }
    Store(L"Edit", L"stored");
    for (int mode : {0, 3})
        EXPECT_FALSE(LoadFormStateFromIni(form, mode, file));
    // The edit of a new form is empty, so finding it empty shows that the stored text was not
    // read.
    EXPECT_EQ(form->Edit->Text(), L"");
    // Here the number is the action and comes first; 2 is neither save nor load.
    EXPECT_FALSE(FormPositionToIni(2, form, file));
}

TEST_F(FormState, UnwritableFileGivesFalse)
{
    // The parent folder does not exist, so the file cannot be created there. Both modes must
    // report this through their result and leave no file behind.
    const String missingFolder = PrivateTempFolder() + L"no-such-folder/state.ini";
    EXPECT_FALSE(SaveFormStateToIni(form, 1, missingFolder));
    EXPECT_FALSE(SaveFormStateToIni(form, 2, missingFolder));
    EXPECT_FALSE(FileExists(missingFolder));
}

TEST_F(FormState, LoadingWithoutAnyFileChangesNothing)
{
    form->Edit->SetText(L"kept");
    EXPECT_FALSE(LoadFormStateFromIni(form, 1, PrivateTempFolder() + L"absent.ini"));
    EXPECT_EQ(form->Edit->Text(), L"kept");
}

TEST_F(FormState, EmptyAndBareNamesLiveInTheProgramFolder)
{
    // An empty name stands for the program's own path with its extension changed to .ini. A name
    // without a folder is placed beside the program.
    const String programIni = ChangeFileExt(ProgramFilePath(), L".ini");
    const String bare = L"FormStateBare.ini";
    form->Edit->SetText(L"beside the program");
    ASSERT_TRUE(SaveFormStateToIni(form, 1, L""));
    ASSERT_TRUE(SaveFormStateToIni(form, 1, bare));
    EXPECT_TRUE(FileExists(programIni));
    EXPECT_TRUE(FileExists(ProgramFolder() + bare));

    // Two separate forms, so that success with one name cannot hide a failure with the other.
    TStateForm fromEmpty(nullptr);
    TStateForm fromBare(nullptr);
    EXPECT_TRUE(LoadFormStateFromIni(&fromEmpty, 1, L""));
    EXPECT_TRUE(LoadFormStateFromIni(&fromBare, 1, bare));
    EXPECT_EQ(fromEmpty.Edit->Text(), L"beside the program");
    EXPECT_EQ(fromBare.Edit->Text(), L"beside the program");
    // Both files lie outside the temporary folder. They are removed while the lock is still held,
    // so the next holder finds the program folder without them.
    DeleteFile(programIni);
    DeleteFile(ProgramFolder() + bare);
}

TEST_F(FormState, FormStateToIniUsesTheNameUnchanged)
{
    form->Edit->SetText(L"direct");
    // Saves the controls without the position, hence no StateFormTop key. Action 0 needs an
    // existing file, whereas action 5 on an existing file still returns true, unlike the odd modes
    // refused by SaveFormStateToIni.
    ASSERT_TRUE(FormStateToIni(1, form, file));
    EXPECT_EQ(Stored(L"Edit"), L"direct");
    EXPECT_EQ(Stored(L"StateFormTop"), L"<none>");
    TStateForm restored(nullptr);
    EXPECT_TRUE(FormStateToIni(0, &restored, file));
    EXPECT_EQ(restored.Edit->Text(), L"direct");
    EXPECT_FALSE(FormStateToIni(0, &restored, PrivateTempFolder() + L"absent.ini"));
    EXPECT_TRUE(FormStateToIni(5, &restored, file));
}

// Replaces the screen for the length of a test, so the results do not depend on the monitor of the
// machine. The 1000 by 700 work area is what the clamping cases are calculated from.
class FormPosition : public FormState
{
protected:
    FormPosition()
    {
        previous = SetScreenService(&screen);
        screen.SetWorkArea(TRect(0, 0, 1000, 700));
    }
    // The previous service must return before the member screen is destroyed, or the global
    // setting would point to a dead object. A destructor body runs ahead of member destruction,
    // which gives that order.
    ~FormPosition() override { SetScreenService(previous); }

    TScriptedScreenService screen;
    IScreenService* previous = nullptr;
};

// The stored bounds are those the window returns to, not the maximized ones. TRect holds edges, so
// left 50 with width 400 gives right 450, and top 60 with height 300 gives bottom 360.
TEST_F(FormPosition, MaximizedFormStoresItsRestoredBoundsAndComesBackMaximized)
{
    form->SetBounds(50, 60, 400, 300);
    form->SetWindowState(wsMaximized);
    ASSERT_TRUE(SaveFormStateToIni(form, 2, file));
    EXPECT_EQ(Stored(L"StateFormLeft"), L"50");
    EXPECT_EQ(Stored(L"StateFormTop"), L"60");
    EXPECT_EQ(Stored(L"StateFormWidth"), L"400");
    EXPECT_EQ(Stored(L"StateFormHeight"), L"300");
    EXPECT_EQ(Stored(L"StateFormWindowState"), L"2");

    TStateForm restored(nullptr);
    ASSERT_TRUE(LoadFormStateFromIni(&restored, 2, file));
    EXPECT_EQ(restored.WindowState(), wsMaximized);
    EXPECT_EQ(restored.RestoredBounds(), TRect(50, 60, 450, 360));
}

// Left, Top, Width and Height go into the file as they are, while Expected holds edges: left, top,
// right, bottom.
struct PositionCase
{
    const char* Name;
    int Left, Top, Width, Height;
    TRect Expected;
};

class FormPositionClamp : public FormPosition, public ::testing::WithParamInterface<PositionCase>
{
};

TEST_P(FormPositionClamp, RestoredBoundsStayInTheWorkArea)
{
    const PositionCase& c = GetParam();
    Store(L"StateFormLeft", IntToStr(c.Left));
    Store(L"StateFormTop", IntToStr(c.Top));
    Store(L"StateFormWidth", IntToStr(c.Width));
    Store(L"StateFormHeight", IntToStr(c.Height));
    // No window state key was stored, and the form is expected to come back as wsNormal.
    ASSERT_TRUE(FormPositionToIni(0, form, file));
    EXPECT_EQ(form->BoundsRect(), c.Expected);
    EXPECT_EQ(form->WindowState(), wsNormal);
}

// Sizes below 100 are raised to 100: width 80 from left 10 gives right 110. A width of 1500 is cut
// to the area's 1000 and starts at 0. Top 600 with height 200 would end at 800, so the form keeps
// its height and moves up to 500, ending at 700.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormPositionClamp,
    ::testing::Values(PositionCase{"Inside", 10, 20, 300, 200, TRect(10, 20, 310, 220)},
                      PositionCase{"SmallSizesBecome100", 10, 20, 80, 100, TRect(10, 20, 110, 120)},
                      PositionCase{"LeftOfTheArea", -500, 20, 300, 200, TRect(0, 20, 300, 220)},
                      PositionCase{"WiderThanTheArea", 10, 20, 1500, 200, TRect(0, 20, 1000, 220)},
                      PositionCase{"PastTheBottom", 10, 600, 300, 200, TRect(10, 500, 310, 700)}),
    [](const auto& tc) { return std::string(tc.param.Name); });

// Each writer of the module, on the test form and file.
struct TStateWriter
{
    const char* Name;
    // A plain function pointer is enough, because the lambdas in the table capture nothing.
    bool (*Save)(TStateForm* form, const String& file);
};

class FormStateWriter : public FormPosition, public ::testing::WithParamInterface<TStateWriter>
{
protected:
    bool Save() { return GetParam().Save(form, file); }
};

// One replacing write per save: a save cut off between writes of its own (a kill, a full disk)
// would leave a file of some keys changed and others not.
TEST_P(FormStateWriter, ReplacesTheFileOnce)
{
    FillControls();
    form->SetBounds(10, 20, 300, 200);
    // The count must be exactly one for each writer, including the one that stores controls and
    // position together.
    EXPECT_EQ(ReplacementsBy([this] { return Save(); }), 1);
}

TEST_P(FormStateWriter, ASaveThatCannotBeWrittenLeavesTheOldFile)
{
    // The first save leaves a complete file of short values for the second one to spoil. Controls
    // and bounds are both changed afterwards because some writers store just one of the two;
    // either way the new content differs, for example Left going from 1 to 1000.
    form->SetBounds(1, 2, 100, 100);
    ASSERT_TRUE(Save());
    // Every value grows, so each key written alone would fit under the limit.
    FillControls();
    form->SetBounds(1000, 2000, 3000, 4000);
    ExpectCutSaveLeavesTheFile([this] { return Save(); });
}

// The lambdas even out the argument orders: SaveFormStateToIni takes form, mode and name, the
// other two take action, form and name.
INSTANTIATE_TEST_SUITE_P(
    Writers, FormStateWriter,
    ::testing::Values(TStateWriter{"Controls", [](TStateForm* f, const String& name)
                                   { return SaveFormStateToIni(f, 1, name); }},
                      TStateWriter{"ControlsAndPosition", [](TStateForm* f, const String& name)
                                   { return SaveFormStateToIni(f, 2, name); }},
                      TStateWriter{"ControlsUnderTheName", [](TStateForm* f, const String& name)
                                   { return FormStateToIni(1, f, name); }},
                      TStateWriter{"Position", [](TStateForm* f, const String& name)
                                   { return FormPositionToIni(1, f, name); }}),
    [](const auto& tc) { return std::string(tc.param.Name); });

TEST_F(FormPosition, RestoringNeedsTheFile)
{
    form->SetBounds(1, 2, 300, 200);
    // With no file to read, the bounds must stay as set: 1 + 300 gives right 301 and 2 + 200 gives
    // bottom 202.
    EXPECT_FALSE(FormPositionToIni(0, form, PrivateTempFolder() + L"absent.ini"));
    EXPECT_EQ(form->BoundsRect(), TRect(1, 2, 301, 202));
}

} // namespace
