/*
 * Saves and loads the state of a form with one control of each tested kind and checks the ini
 * keys, the restored values and the file itself. Tests of saving read single keys back through
 * Stored; tests of loading mostly write the ini text by hand first, so that missing, malformed and
 * stale keys can be tried. The scope passed to SaveFormState and LoadFormState is 0 for the
 * placement, 1 for the controls and 2 for both. Two derived fixtures add a second form registered
 * with the Application and a scripted screen.
 */
#include "support/FormStateFull.h"

#include "platform/core/Folders.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/ExtControls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdControls.h"
#include "platform/ui/UIServices.h"
#include "support/KvUtil_Numbers.h"
#include "tests/support/FormFileTest.h"
#include "tests/support/TestFormBuilder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace
{

// The control names set here become the ini keys, and the initial items are the defaults the tests
// expect wherever a load must leave a control alone. Renaming a control or changing its items
// therefore changes expected values throughout the tests.
class TFullForm : public TForm
{
public:
    explicit TFullForm(TComponent* owner) : TForm(owner)
    {
        SetName(L"FullForm");
        Combo = MakeControl<TComboBox>(this, L"Combo");
        Combo->Items()->SetCommaText(L"x,y,z");
        List = MakeControl<TListBox>(this, L"List");
        List->Items()->SetCommaText(L"l0,l1");
        Memo = MakeControl<TMemo>(this, L"Memo");
        Memo->Lines()->SetCommaText(L"m0,m1,m2");
        Checks = MakeControl<TCheckListBox>(this, L"Checks");
        Checks->Items()->SetCommaText(L"c0,c1,c2,c3,c4");
        Grid = MakeControl<TStringGrid>(this, L"Grid");
        Grid->SetColCount(3);
        Grid->SetRowCount(3);
        Edit = MakeControl<TEdit>(this, L"Edit");
        Drive = MakeControl<TDriveComboBox>(this, L"Drive");
        Picker = MakeControl<TDateTimePicker>(this, L"Picker");
        Menu = new TMainMenu(this);
        Menu->SetName(L"Menu");
        // MGrid sits below MView, so its key carries the path: MView___MGrid.
        Sub = AddMenuItem(this, AddMenuItem(this, Menu->Items(), L"MView"), L"MGrid");
    }

    TComboBox* Combo = nullptr;
    TListBox* List = nullptr;
    TMemo* Memo = nullptr;
    TCheckListBox* Checks = nullptr;
    TStringGrid* Grid = nullptr;
    TEdit* Edit = nullptr;
    TDriveComboBox* Drive = nullptr;
    TDateTimePicker* Picker = nullptr;
    TMainMenu* Menu = nullptr;
    TMenuItem* Sub = nullptr;
};

class FullState : public TFormFileTest<TFullForm>
{
protected:
    // The section has to equal the name TFullForm gives itself, or Stored would look in the wrong
    // section and report every key as missing.
    FullState() : TFormFileTest(L"full", L"FullForm") {}

    void WriteFile(const std::string& text)
    {
        // The temporary stream truncates the old file and is closed at the end of the statement,
        // so a load on the next line sees the complete new text. Binary mode keeps the line ends
        // as given.
        std::ofstream(ToUtf8(file), std::ios::binary) << text;
    }

    // Returns the content unparsed, so that comments, spacing and foreign sections count in a
    // comparison. A file that cannot be opened gives an empty string.
    std::string FileBytes()
    {
        std::ostringstream bytes;
        bytes << std::ifstream(ToUtf8(file), std::ios::binary).rdbuf();
        return bytes.str();
    }
};

TEST_F(FullState, ComboStoresCountItemsIndexAndText)
{
    form->Combo->SetItemIndex(2);
    ASSERT_TRUE(SaveFormState(form, 1, file));
    const std::pair<const wchar_t*, const wchar_t*> expected[] = {{L"Combo___Count", L"3"},
                                                                  {L"Combo___0", L"x"},
                                                                  {L"Combo___1", L"y"},
                                                                  {L"Combo___2", L"z"},
                                                                  {L"Combo", L"2"},
                                                                  {L"Combo___Text", L"z"},
                                                                  {L"List___Count", L"2"},
                                                                  {L"Memo___2", L"m2"},
                                                                  {L"Checks___Checked___4", L"0"},
                                                                  {L"Grid___RowCount", L"3"},
                                                                  {L"Grid___1___2", L""},
                                                                  {L"MView___MGrid", L"0"},
                                                                  {L"Drive", L"C"}};
    for (const auto& [key, value] : expected)
        EXPECT_EQ(Stored(key), value) << ToUtf8(key);
}

// The count key decides whether the items are replaced; the index and the text are read on their
// own. Index 1 therefore selects y from the items the form already had.
TEST_F(FullState, MissingCountKeepsItemsButReadsIndexAndText)
{
    WriteFile("[FullForm]\nCombo=1\nCombo___Text=y\n");
    ASSERT_TRUE(LoadFormState(form, 1, file));
    EXPECT_EQ(form->Combo->Items()->ToVector(), (std::vector<String>{L"x", L"y", L"z"}));
    EXPECT_EQ(form->Combo->ItemIndex(), 1);
    EXPECT_EQ(form->Combo->Text(), L"y");
    // Lists and memos without their count keys stay as they are.
    EXPECT_EQ(form->List->Items()->ToVector(), (std::vector<String>{L"l0", L"l1"}));
    EXPECT_EQ(form->Memo->Lines()->ToVector(), (std::vector<String>{L"m0", L"m1", L"m2"}));
}

TEST_F(FullState, DateTimePickerRoundTripsItsValueBitExact)
{
    // Doubles of this size lie about 7e-12 apart, so a decimal text with only a few places would
    // change the value. The hex form keeps every bit, which is why the test can compare with plain
    // equality.
    const double value = 46000.123456789012345;
    form->Picker->SetDateTime(value);
    form->Picker->SetShowCheckbox(true);
    form->Picker->SetChecked(false);
    ASSERT_TRUE(SaveFormState(form, 1, file));
    EXPECT_EQ(Stored(L"Picker___Val"), DoubleToHex(value));

    // A new form proves that the values come from the file. It must go into the same member,
    // because the fixture's destructor deletes whatever form points to.
    delete form;
    form = new TFullForm(nullptr);
    ASSERT_TRUE(LoadFormState(form, 1, file));
    EXPECT_EQ(form->Picker->DateTime(), value);
    EXPECT_TRUE(form->Picker->ShowCheckbox());
    EXPECT_FALSE(form->Picker->Checked());
}

// A malformed value does not fail the load: it returns true and the picker keeps 12.5.
TEST_F(FullState, DateTimePickerIgnoresAValueThatIsNoHexDouble)
{
    form->Picker->SetDateTime(12.5);
    WriteFile("[FullForm]\nPicker___Val=not a number\n");
    ASSERT_TRUE(LoadFormState(form, 1, file));
    EXPECT_EQ(form->Picker->DateTime(), 12.5);
}

TEST_F(FullState, ListsRoundTripAndShrinkWithoutStaleKeys)
{
    ASSERT_TRUE(SaveFormState(form, 1, file));
    // The first save wrote Memo___0 to Memo___2. With one line left, the second save has to remove
    // the keys 1 and 2 as well as lower the count.
    form->Memo->Lines()->SetCommaText(L"only");
    ASSERT_TRUE(SaveFormState(form, 1, file));
    EXPECT_EQ(Stored(L"Memo___Count"), L"1");
    EXPECT_EQ(Stored(L"Memo___1"), L"<none>");
    EXPECT_EQ(Stored(L"Memo___2"), L"<none>");

    // Starts with three memo lines, so the load must also shrink the control and not just
    // overwrite its first line.
    TFullForm restored(nullptr);
    ASSERT_TRUE(LoadFormState(&restored, 1, file));
    EXPECT_EQ(restored.Memo->Lines()->ToVector(), std::vector<String>{L"only"});
    EXPECT_EQ(restored.List->Items()->ToVector(), (std::vector<String>{L"l0", L"l1"}));
}

TEST_F(FullState, CountKeyWithMissingItemsGivesEmptyLines)
{
    // The count rules over the item keys: 3 gives three lines, with 0 and 2 empty because their
    // keys are missing. The default items l0 and l1 are gone.
    WriteFile("[FullForm]\nList___Count=3\nList___1=middle\n");
    ASSERT_TRUE(LoadFormState(form, 1, file));
    EXPECT_EQ(form->List->Items()->ToVector(), (std::vector<String>{L"", L"middle", L""}));
}

struct BadCountCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* Name;
    const char* Value;
};

class FullStateBadCount : public FullState, public ::testing::WithParamInterface<BadCountCase>
{
};

TEST_P(FullStateBadCount, IsTreatedAsMissing)
{
    // 2000000000 still fits a 32-bit integer, so a failed number conversion alone would not catch
    // it; the count itself has to be refused. The expected sizes below are those the form was
    // built with.
    const std::string v = GetParam().Value;
    WriteFile("[FullForm]\nList___Count=" + v + "\nMemo___Count=" + v + "\nGrid___RowCount=" + v +
              "\nGrid___ColCount=" + v + "\nChecks___Count=" + v + "\n");
    ASSERT_TRUE(LoadFormState(form, 1, file));
    EXPECT_EQ(form->List->Items()->Count(), 2);
    EXPECT_EQ(form->Memo->Lines()->Count(), 3);
    EXPECT_EQ(form->Grid->RowCount(), 3);
    EXPECT_EQ(form->Grid->ColCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(Cases, FullStateBadCount,
                         ::testing::Values(BadCountCase{"Text", "many"},
                                           BadCountCase{"Negative", "-4"},
                                           BadCountCase{"Huge", "2000000000"}),
                         [](const auto& tc) { return std::string(tc.param.Name); });

TEST_F(FullState, CheckListReadsNoMoreStatesThanItHasItems)
{
    // A partial Tag leaves only the check states, so the items are not refilled first.
    form->Checks->SetTag(1);
    // The count claims 8 states for 5 items. State 4 belongs to the last item and is read, state 7
    // has no item and is ignored, and state 1 has no key and stays unchecked.
    WriteFile("[FullForm]\nChecks___Count=8\nChecks___Checked___0=1\nChecks___Checked___4=1\n"
              "Checks___Checked___7=1\n");
    ASSERT_TRUE(LoadFormState(form, 1, file));
    EXPECT_EQ(form->Checks->Count(), 5);
    EXPECT_TRUE(form->Checks->Checked(0));
    EXPECT_FALSE(form->Checks->Checked(1));
    EXPECT_TRUE(form->Checks->Checked(4));
}

// Tag 2 keeps a control out of the file. Tags 1 and -1 store it partially: the combo box then
// writes its index without its items.
TEST_F(FullState, TagChoosesHowMuchIsStored)
{
    form->Edit->SetTag(2);
    form->Edit->SetText(L"never");
    form->Grid->SetTag(1);
    form->Combo->SetTag(-1);
    form->Combo->SetItemIndex(1);
    ASSERT_TRUE(SaveFormState(form, 1, file));
    EXPECT_EQ(Stored(L"Edit"), L"<none>");
    EXPECT_EQ(Stored(L"Combo"), L"1");
    EXPECT_EQ(Stored(L"Combo___Count"), L"<none>");
    EXPECT_EQ(Stored(L"Grid___RowCount"), L"3"); // a partial grid is written whole

    TFullForm restored(nullptr);
    // The tags count when loading too, so the new form needs its own. With tag 2 the edit must
    // ignore the value put into the file below.
    restored.Edit->SetTag(2);
    restored.Grid->SetTag(1);
    // One row fewer than the 3 stored: a partial grid takes the cells from the file but keeps its
    // own size.
    restored.Grid->SetRowCount(2);
    // The saved grid had an empty cell here, so loading must overwrite this text with an empty
    // one.
    restored.Grid->SetCells(1, 1, L"cleared");
    {
        // TMemIniFile works in memory, so the two changed values reach the load only through
        // UpdateFile. In Grid___2___1 the column comes first, matching Cells(2, 1).
        TMemIniFile ini(file);
        ini.WriteString(L"FullForm", L"Edit", L"stored");
        ini.WriteString(L"FullForm", L"Grid___2___1", L"cell");
        ini.UpdateFile();
    }
    ASSERT_TRUE(LoadFormState(&restored, 1, file));
    EXPECT_EQ(restored.Edit->Text(), L"");
    EXPECT_EQ(restored.Grid->RowCount(), 2);
    EXPECT_EQ(restored.Grid->Cells(2, 1), L"cell");
    EXPECT_EQ(restored.Grid->Cells(1, 1), L"");
}

TEST_F(FullState, ExcludedComponentsAreSkipped)
{
    form->Edit->SetText(L"left out");
    // Exclusion goes by the control itself, not by its name or Tag; the other controls are still
    // written.
    ASSERT_TRUE(SaveFormState(form, 1, file, {form->Edit}));
    EXPECT_EQ(Stored(L"Edit"), L"<none>");
    EXPECT_NE(Stored(L"Combo"), L"<none>");
}

TEST_F(FullState, LoadingNeverRewritesTheFile)
{
    // The comment, the odd spacing and the foreign section would be lost or changed if loading
    // wrote the file back. The spaces around the key and the value do not count when reading.
    const std::string text = "; hand-written\n[FullForm]\n  Edit =  loaded  \nCombo___Count=1\n"
                             "Combo___0=only\n[Other]\nkey=value\n";
    WriteFile(text);
    ASSERT_TRUE(LoadFormState(form, 2, file));
    EXPECT_EQ(form->Edit->Text(), L"loaded");
    EXPECT_EQ(form->Combo->Items()->ToVector(), std::vector<String>{L"only"});
    EXPECT_EQ(FileBytes(), text);
}

TEST_F(FullState, DriveKeyMustNameAnExistingDrive)
{
    // Starting without a drive shows both outcomes: a named drive that does not exist leaves the
    // selection alone, while a file with no Drive key selects c.
    form->Drive->SetDrive(L'\0');
    WriteFile("[FullForm]\nDrive=Q\n");
    ASSERT_TRUE(LoadFormState(form, 1, file));
    EXPECT_EQ(form->Drive->Drive(), L'\0');
    WriteFile("[FullForm]\nEdit=x\n");
    ASSERT_TRUE(LoadFormState(form, 1, file));
    EXPECT_EQ(form->Drive->Drive(), L'c');
}

TEST_F(FullState, ScopesAndMissingFiles)
{
    // The values just outside the range 0 to 2 are refused in both directions, and the refused
    // save must not create the file either.
    for (int scope : {-1, 3})
    {
        EXPECT_FALSE(SaveFormState(form, scope, file));
        EXPECT_FALSE(LoadFormState(form, scope, file));
    }
    EXPECT_FALSE(FileExists(file));
    EXPECT_FALSE(FormControlsToIni(0, form, file));
    // A mode of 7 reports success yet writes nothing, as the last check for the file shows.
    EXPECT_TRUE(FormControlsToIni(7, form, file));
    EXPECT_FALSE(FormPlacementToIni(0, form, file));
    EXPECT_FALSE(FileExists(file));
}

struct TFullWriter
{
    const char* Name;
    // The lambdas in the case list capture nothing, so they convert to this plain function
    // pointer.
    bool (*Save)(TFullForm* form, const String& file);
};

class FullStateWriter : public FullState, public ::testing::WithParamInterface<TFullWriter>
{
protected:
    FullStateWriter()
    {
        // Created once and kept for later tests in the same process; only the forms are inserted
        // and removed for each test.
        if (!Application)
            Application = new TApplication(nullptr);
        // Both forms name themselves FullForm, so the second needs a name of its own to be told
        // apart.
        second->SetName(L"SecondForm");
        for (TFullForm* each : {form, second})
            Application->InsertComponent(each);
    }
    // Both forms leave the Application before either is deleted: this destructor runs first, and
    // the base fixture deletes form afterwards.
    ~FullStateWriter() override
    {
        for (TFullForm* each : {form, second})
            Application->RemoveComponent(each);
        delete second;
    }
    bool Save() { return GetParam().Save(form, file); }
    // Changes the bounds as well as a list, so the file differs for the writer that stores only
    // the placement and for those that store the controls too. A shift of 100 gives left 100, top
    // 200, width 300 and height 400.
    void Change(int shift)
    {
        for (TFullForm* each : {form, second})
        {
            each->SetBounds(shift, 2 * shift, 3 * shift, 4 * shift);
            each->List->Items()->Add(L"added");
        }
    }

    TFullForm* second = new TFullForm(nullptr);
};

TEST_P(FullStateWriter, ReplacesTheFileOnce)
{
    Change(100);
    // One replacement is expected even where controls and placement, or two forms, are saved, so a
    // reader cannot meet a half-updated state between them.
    EXPECT_EQ(ReplacementsBy([this] { return Save(); }), 1);
}

TEST_P(FullStateWriter, ASaveThatCannotBeWrittenLeavesTheOldFile)
{
    Change(100);
    // This save creates the old file, so the check below compares its bytes instead of merely
    // finding no file. The second change is needed because that check demands a save that alters
    // the file.
    ASSERT_TRUE(Save());
    Change(1000);
    ExpectCutSaveLeavesTheFile([this] { return Save(); });
}

INSTANTIATE_TEST_SUITE_P(
    Writers, FullStateWriter,
    ::testing::Values(TFullWriter{"ControlsAndPlacement", [](TFullForm* f, const String& name)
                                  { return SaveFormState(f, 2, name); }},
                      TFullWriter{"EveryFormsControlsAndPlacement",
                                  [](TFullForm*, const String& name)
                                  { return SaveAllFormsState(2, name); }},
                      TFullWriter{"Placement", [](TFullForm* f, const String& name)
                                  { return FormPlacementToIni(1, f, name); }}),
    [](const auto& tc) { return std::string(tc.param.Name); });

class FullPlacement : public FullState
{
protected:
    FullPlacement()
    {
        // Fixed screen sizes make the placement results independent of the machine. The work area
        // ends 40 pixels above the screen's lower edge, so the two can be told apart in the
        // expected values.
        previous = SetScreenService(&screen);
        screen.SetScreenRect(TRect(0, 0, 1200, 900));
        screen.SetWorkArea(TRect(0, 0, 1200, 860));
    }
    // The previous service returns before the screen member is destroyed, so the global pointer
    // does not outlive its object.
    ~FullPlacement() override { SetScreenService(previous); }

    TScriptedScreenService screen;
    IScreenService* previous = nullptr;
};

TEST_F(FullPlacement, MaximizedFormKeepsThePositionSavedBefore)
{
    form->SetBounds(40, 30, 600, 400);
    ASSERT_TRUE(SaveFormState(form, 2, file));
    EXPECT_EQ(Stored(L"FullFormWindowState"), L"wsNormal");
    form->SetWindowState(wsMaximized);
    // Saving while maximized must update the window state but keep the earlier position, because
    // that is where the window returns when it is restored.
    ASSERT_TRUE(SaveFormState(form, 0, file));
    EXPECT_EQ(Stored(L"FullFormWindowState"), L"wsMaximized");
    EXPECT_EQ(Stored(L"FullFormLeft"), L"40");

    TFullForm restored(nullptr);
    ASSERT_TRUE(LoadFormState(&restored, 0, file));
    EXPECT_EQ(restored.WindowState(), wsMaximized);
    // The rectangle holds edges, not sizes: 40 + 600 = 640 and 30 + 400 = 430.
    EXPECT_EQ(restored.RestoredBounds(), TRect(40, 30, 640, 430));
}

TEST_F(FullPlacement, DialogKeepsItsSizeAndAThirdStaysOnTheDesktop)
{
    // Position, size and state are each unusable here for a different reason: far off the desktop,
    // not applied to a dialog, and spelled in lower case.
    WriteFile("[FullForm]\nFullFormLeft=-10000\nFullFormTop=5000\nFullFormWidth=900\n"
              "FullFormHeight=700\nFullFormWindowState=wsmaximized\n");
    form->SetBorderStyle(bsDialog);
    form->SetBounds(0, 0, 300, 240);
    ASSERT_TRUE(LoadFormState(form, 0, file));
    EXPECT_EQ(form->Width(), 300);
    EXPECT_EQ(form->Height(), 240);
    // The limits use the dialog's own size, not the stored 900 by 700: 100 of its 300 pixels stay
    // visible at the left. At the bottom the limit is the screen's 900, not the work area's 860.
    EXPECT_EQ(form->Left(), -200);            // 0 - (2 * 300) / 3
    EXPECT_EQ(form->Top(), 900 - 80);         // 900 - 240 / 3
    EXPECT_EQ(form->WindowState(), wsNormal); // the state is compared with case
}

TEST_F(FullPlacement, SizeableFormTakesItsStoredSize)
{
    WriteFile("[FullForm]\nFullFormLeft=10\nFullFormTop=20\nFullFormWidth=640\n"
              "FullFormHeight=480\n");
    ASSERT_TRUE(LoadFormState(form, 0, file));
    // The stored position lies on the screen, so it is taken unchanged: 10 + 640 = 650 and 20 +
    // 480 = 500.
    EXPECT_EQ(form->BoundsRect(), TRect(10, 20, 650, 500));
}

} // namespace
