// Event semantics of the controls, action pushing, the event guard, two-phase form creation,
// the modal loop and timers through the scripted services.

#include "platform/core/Services.h"
#include "platform/graphics/Graphics.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/ExtControls.h"
#include "platform/ui/UIServices.h"
#include "tests/platform/ui/AllControlsForm.h"
#include "tests/testing/ScriptedServices.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
// Counts the events of each kind a handler saw.
struct TEventLog
{
    int Clicks = 0;
    int Changes = 0;
    TNotifyEvent Click()
    {
        // The closure keeps a pointer to this log, so the log must stay at its address for as long
        // as a control can still fire the handler.
        return [this](TObject*) { ++Clicks; };
    }
    TNotifyEvent Change()
    {
        return [this](TObject*) { ++Changes; };
    }
};

class EventsTest : public testing::Test
{
protected:
    // The test framework builds a new fixture for each test, so each starts with an untouched form
    // and with counters at zero.
    void SetUp() override { form = std::make_unique<TAllControlsForm>(nullptr); }
    std::unique_ptr<TAllControlsForm> form;
    TEventLog log;
};

TEST_F(EventsTest, CheckBoxCheckedFiresClickOnlyOnChange)
{
    form->CheckBox1->OnClick = log.Click();
    // The box starts unchecked, so this assigns the value it already has and must count nothing.
    form->CheckBox1->SetChecked(false);
    EXPECT_EQ(log.Clicks, 0);
    form->CheckBox1->SetChecked(true);
    // Repeating the assignment is the point here: two calls with the same value leave the count at
    // 1.
    form->CheckBox1->SetChecked(true);
    EXPECT_EQ(log.Clicks, 1);
    // Toggling takes the box from checked to unchecked, which is a real change and raises the
    // count from 1 to 2.
    form->CheckBox1->Toggle(); // the user's click
    EXPECT_FALSE(form->CheckBox1->Checked());
    EXPECT_EQ(log.Clicks, 2);
}

TEST_F(EventsTest, RadioButtonCheckedUnchecksSiblingsAndClicksWhenChecked)
{
    // A second log is needed to tell which of the two buttons fired, since each handler only
    // counts.
    TEventLog other;
    form->RadioButton1->OnClick = log.Click();
    form->RadioButton2->OnClick = other.Click();
    form->RadioButton1->SetChecked(true);
    EXPECT_TRUE(form->RadioButton1->Checked());
    EXPECT_FALSE(form->RadioButton2->Checked());
    EXPECT_EQ(log.Clicks, 1);
    EXPECT_EQ(other.Clicks, 0); // being unchecked by a sibling does not click
    // Checking a button that is already checked changes nothing, so the count stays at 1.
    form->RadioButton1->SetChecked(true);
    EXPECT_EQ(log.Clicks, 1);
}

TEST_F(EventsTest, EditTextFiresChangeOnlyOnChange)
{
    form->Edit1->OnChange = log.Change();
    form->Edit1->SetText(L"1.0"); // its current text
    EXPECT_EQ(log.Changes, 0);
    form->Edit1->SetText(L"2.5");
    EXPECT_EQ(log.Changes, 1);
    // This path stands for typing. It fires the change event as SetText does, and Modified is read
    // only after it, so the test says nothing about what SetText does to that flag.
    form->Edit1->UserSetText(L"3");
    EXPECT_EQ(log.Changes, 2);
    EXPECT_TRUE(form->Edit1->Modified());
}

TEST_F(EventsTest, EditSelectionFollowsSelectAllTheUserAndNewTexts)
{
    TCustomEdit& edit = *form->Edit1;
    edit.SetText(L"1.25");
    // The handler is attached after the first SetText, so that text is not counted. The two
    // changes expected at the end are the typed "1.255" and the final "1.0".
    edit.OnChange = log.Change();
    edit.SelectAll();
    EXPECT_EQ(edit.SelStart(), 0);
    EXPECT_EQ(edit.SelLength(), 4);
    EXPECT_EQ(edit.SelText(), L"1.25");
    EXPECT_EQ(log.Changes, 0); // selecting changes no text
    edit.SetSelStart(9);       // limited to the text
    // The text "1.25" has four characters, so a start of 9 is cut to 4, behind the last one.
    // Setting the start also collapses the selection that SelectAll made.
    EXPECT_EQ(edit.SelStart(), 4);
    EXPECT_EQ(edit.SelLength(), 0);
    // The length is limited to what follows the start: from position 1 of "1.25" only three
    // characters remain, so 99 becomes 3.
    edit.UserSetSelection(1, 99);
    EXPECT_EQ(edit.SelText(), L".25");
    // The user's typing keeps the caret the peer reports; a text set in code starts at 0.
    edit.UserSetSelection(4, 0);
    // The text grows to five characters, yet the caret stays at 4. It would move only if the peer
    // reported a new selection.
    edit.UserSetText(L"1.255");
    EXPECT_EQ(edit.SelStart(), 4);
    edit.SetText(L"1.0");
    EXPECT_EQ(edit.SelStart(), 0);
    EXPECT_EQ(edit.SelLength(), 0);
    EXPECT_EQ(log.Changes, 2);
}

TEST_F(EventsTest, BitBtnShowsTheImageListsPictureElseItsGlyph)
{
    TBitBtn& button = *form->BitBtnOk;
    EXPECT_EQ(button.ShownGlyph(), nullptr);
    TBitmap glyph;
    glyph.SetSize(8, 8);
    button.SetGlyph(&glyph);
    // The comparison uses the button's own Glyph() and not the address of the local bitmap, so the
    // test does not depend on whether the button keeps a copy.
    EXPECT_EQ(button.ShownGlyph(), button.Glyph());
    auto images = std::make_unique<TImageList>(nullptr);
    TBitmap picture;
    picture.SetSize(16, 16);
    images->Add(&picture, nullptr);
    // From here on the button has both a glyph and a list, so each check below shows which of the
    // two wins.
    button.SetImages(images.get());
    EXPECT_EQ(button.ShownGlyph(), button.Glyph()); // no index yet
    button.SetImageIndex(0);
    EXPECT_EQ(button.ShownGlyph(), images->Bitmap(0));
    // The list holds one picture, so 1 is the first index past its end. The button then falls back
    // to its glyph instead of showing nothing.
    button.SetImageIndex(1); // not in the list
    EXPECT_EQ(button.ShownGlyph(), button.Glyph());
    // A valid index is set again before the list is freed. Otherwise the fallback below could come
    // from the bad index and would not prove that the list was forgotten.
    button.SetImageIndex(0);
    images.reset(); // a freed list is forgotten
    EXPECT_EQ(button.Images(), nullptr);
    EXPECT_EQ(button.ShownGlyph(), button.Glyph());
}

TEST_F(EventsTest, MemoLinesChangeFiresChange)
{
    form->Memo1->OnChange = log.Change();
    // The line is added to the string list and not through the memo, so the memo has to notice
    // changes of its list. Text() joins the lines with a line feed and puts none after the last.
    form->Memo1->Lines()->Add(L"Dritte Zeile");
    EXPECT_EQ(log.Changes, 1);
    EXPECT_EQ(form->Memo1->Text(), L"Erste Zeile\nZweite Zeile\nDritte Zeile");
}

TEST_F(EventsTest, RadioGroupItemIndexFiresClickAndOutOfRangeSelectsNone)
{
    form->RadioGroup1->OnClick = log.Click();
    form->RadioGroup1->SetItemIndex(2);
    EXPECT_EQ(log.Clicks, 1);
    form->RadioGroup1->SetItemIndex(2);
    EXPECT_EQ(log.Clicks, 1);
    // An index past the end is stored as -1. Going from 2 to -1 is still a change, so it fires a
    // click like a valid choice.
    form->RadioGroup1->SetItemIndex(9);
    EXPECT_EQ(form->RadioGroup1->ItemIndex(), -1);
    EXPECT_EQ(log.Clicks, 2);
}

TEST_F(EventsTest, TrackBarPositionFiresChangeAndClamps)
{
    form->TrackBar1->OnChange = log.Change();
    // The position is limited to 100 before it is stored, and the move there fires one change.
    // Setting 100 afterwards finds the same value and fires none.
    form->TrackBar1->SetPosition(500);
    EXPECT_EQ(form->TrackBar1->Position(), 100);
    EXPECT_EQ(log.Changes, 1);
    form->TrackBar1->SetPosition(100);
    EXPECT_EQ(log.Changes, 1);
}

TEST_F(EventsTest, ComboItemIndexInCodeFiresNothingAndUserSelectionFires)
{
    TComboBox* combo = form->ComboBox1;
    combo->OnChange = log.Change();
    combo->OnClick = log.Click();
    // Unlike the radio group above, a combo box stays silent when code sets its index; only
    // SelectItem, the user's way, fires both events.
    combo->SetItemIndex(3);
    EXPECT_EQ(combo->Text(), L"Fest");
    // The counters only go up, so a sum of zero proves that neither event fired.
    EXPECT_EQ(log.Changes + log.Clicks, 0);
    combo->SetItemIndex(4); // out of range
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(combo->Text(), L"");
    combo->SelectItem(1);
    EXPECT_EQ(log.Clicks, 1);
    EXPECT_EQ(log.Changes, 1);
}

TEST_F(EventsTest, ReplacingAnItemKeepsTheSelectionAndDeletingItClearsIt)
{
    TComboBox* combo = form->ComboBox1;
    combo->SetItemIndex(1);
    // The item is replaced in place, so index 1 stays selected and the combo's text has to follow
    // the new string.
    combo->Items()->SetStrings(1, L"Zweigipflig");
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(combo->Text(), L"Zweigipflig");
    combo->Items()->Clear();
    EXPECT_EQ(combo->ItemIndex(), -1);

    form->RadioGroup1->SetItemIndex(3);
    form->RadioGroup1->Items()->SetStrings(3, L"blue");
    EXPECT_EQ(form->RadioGroup1->ItemIndex(), 3);
}

TEST_F(EventsTest, ColorBoxSelectsByColourAndFallsBackToNone)
{
    EXPECT_EQ(form->ColorBox1->Selected(), clLime);
    EXPECT_EQ(form->ColorBox1->Text(), L"Lime");
    // No item has this colour, so the index becomes -1. Selected() still returns the colour, so it
    // cannot be derived from the item index alone.
    form->ColorBox1->SetSelected(0x123456);
    EXPECT_EQ(form->ColorBox1->ItemIndex(), -1);
    EXPECT_EQ(form->ColorBox1->Selected(), 0x123456u);
}

TEST_F(EventsTest, KeyPreviewGivesTheFormTheKeyFirst)
{
    std::vector<String> order;
    // The key comes by reference, and a handler that sets it to 0 uses it up. The test does not
    // switch on key preview itself; it counts on the form having it set.
    form->OnKeyDown = [&](TObject*, WORD& key, TShiftState)
    {
        order.push_back(L"form");
        if (key == VK_ESCAPE)
            key = 0;
    };
    form->Edit1->OnKeyDown = [&](TObject*, WORD&, TShiftState) { order.push_back(L"edit"); };
    WORD key = VK_RETURN;
    form->Edit1->KeyDown(key, 0);
    key = VK_ESCAPE;
    form->Edit1->KeyDown(key, 0);
    // Return passes the form and then the edit. Escape stops at the form, whose handler zeroes it,
    // so no second "edit" follows.
    EXPECT_EQ(order, (std::vector<String>{L"form", L"edit", L"form"}));
}

// ---- Actions ---------------------------------------------------------------------------------

TEST_F(EventsTest, ActionPushesItsStateToMenuItemsAndToolButtons)
{
    TAction* action = form->ActionOpen;
    // The clients already carry the action's caption and hint before any setter is called here, so
    // linking them pushes the state too.
    EXPECT_EQ(form->MOpen->Caption(), L"Öffnen");
    EXPECT_EQ(form->ToolButtonOpen->Hint(), L"Bild öffnen");
    // Each setter must reach both the menu item and the tool button at once; nothing here calls
    // UpdateActions to refresh them.
    action->SetCaption(L"Open");
    action->SetEnabled(false);
    action->SetVisible(false);
    EXPECT_EQ(form->MOpen->Caption(), L"Open");
    EXPECT_EQ(form->ToolButtonOpen->Caption(), L"Open");
    EXPECT_FALSE(form->MOpen->Enabled());
    EXPECT_FALSE(form->ToolButtonOpen->Enabled());
    EXPECT_FALSE(form->MOpen->Visible());
    EXPECT_FALSE(form->ToolButtonOpen->Visible());

    // One action state maps to two properties: Checked on the menu item and Down on the tool
    // button.
    form->ActionToggle->SetChecked(true);
    EXPECT_TRUE(form->MToggle->Checked());
    EXPECT_TRUE(form->ToolButtonToggle->Down());
}

TEST_F(EventsTest, ClientsExecuteTheirActionAndADisabledActionDoesNothing)
{
    int executed = 0;
    form->ActionOpen->OnExecute = [&](TObject* sender)
    {
        // The handler sees the action as sender, whichever client was clicked.
        EXPECT_EQ(sender, form->ActionOpen);
        ++executed;
    };
    form->MOpen->Click();
    form->ToolButtonOpen->Click();
    EXPECT_EQ(executed, 2);
    form->ActionOpen->SetEnabled(false);
    form->MOpen->Click();
    form->ToolButtonOpen->Click();
    EXPECT_EQ(executed, 2);
}

TEST_F(EventsTest, AutoCheckActionTogglesThroughItsClients)
{
    // The handler does nothing, so the new checked state can only come from the action itself. One
    // click on the tool button must also reach the menu item.
    form->ActionToggle->OnExecute = [](TObject*) {};
    form->ToolButtonToggle->Click();
    EXPECT_TRUE(form->ActionToggle->Checked());
    EXPECT_TRUE(form->MToggle->Checked());
    EXPECT_TRUE(form->ToolButtonToggle->Down());
}

TEST_F(EventsTest, UpdateActionsRunsEveryOnUpdate)
{
    int updates = 0;
    form->ActionOpen->OnUpdate = [&](TObject*) { ++updates; };
    form->ActionToggle->OnUpdate = [&](TObject*) { ++updates; };
    form->ActionList1->UpdateActions();
    EXPECT_EQ(updates, 2);
}

// ---- The guard -------------------------------------------------------------------------------

class GuardTest : public testing::Test
{
protected:
    // Application outlives the test, and a test's handler captures local variables. Left in place,
    // it would write to a dead variable at the next exception.
    void TearDown() override { Application->OnException = nullptr; }
    TInstalledScriptedMessageBoxes boxes;
};

TEST_F(GuardTest, AnExceptionFromAHandlerIsShownAndGoesNoFurther)
{
    TForm form(nullptr);
    // The form owns the button and frees it, so the tests delete no control themselves.
    auto* button = new TButton(&form);
    button->OnClick = [](TObject*) { throw EConvertError(L"'x' ist keine gültige Zahl"); };
    EXPECT_NO_THROW(button->Click());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Text, L"'x' ist keine gültige Zahl");
    EXPECT_EQ(boxes.Shown()[0].Flags, MB_OK | MB_ICONSTOP);
}

TEST_F(GuardTest, NestedHandlersPassTheExceptionToTheOutermostGuard)
{
    TForm form(nullptr);
    auto* check = new TCheckBox(&form);
    auto* button = new TButton(&form);
    bool afterInner = false;
    check->OnClick = [](TObject*) { throw Exception(L"inner"); };
    button->OnClick = [&](TObject*)
    {
        // Setting the box fires its click handler inside the button's handler, so two guards are
        // active. The inner one must let the exception pass; had it shown the error itself, the
        // next line would run.
        check->SetChecked(true);
        afterInner = true; // not reached: the error leaves the whole click
    };
    button->Click();
    EXPECT_FALSE(afterInner);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Text, L"inner");
}

TEST_F(GuardTest, OnExceptionReplacesTheDisplayAndAbortIsSilent)
{
    String seen;
    Application->OnException = [&](TObject*, const std::exception& e)
    { seen = FromUtf8(e.what()); };
    // CallGuarded returns false when the callee threw. The exception here is a plain standard one,
    // so the guard is not limited to the platform's own Exception type.
    EXPECT_FALSE(CallGuarded([] { throw std::runtime_error("boom"); }));
    EXPECT_EQ(seen, L"boom");
    // The handler is removed so that the abort meets the default display. The empty list below
    // then proves two things: the first error went to the handler alone, and the abort showed
    // nothing.
    Application->OnException = nullptr;
    EXPECT_FALSE(CallGuarded([] { throw EAbort(L"quiet"); }));
    EXPECT_TRUE(boxes.Shown().empty());
}

// ---- Forms -----------------------------------------------------------------------------------

class TReadsReferenceForm : public TForm
{
public:
    // The body is defined further down because it reads the global pointer, which can only be
    // declared after this class.
    explicit TReadsReferenceForm(TComponent* owner);
    bool sawItself = false;
    int creates = 0;
};

// The global form pointer, as the program declares one per form.
TReadsReferenceForm* GlobalReadsForm = nullptr;

TReadsReferenceForm::TReadsReferenceForm(TComponent* owner) : TForm(owner)
{
    // This is true only if CreateForm stores the pointer before it runs the constructor. With a
    // plain assignment from new, the pointer would still be null here.
    sawItself = GlobalReadsForm == this;
    OnCreate = [this](TObject*) { ++creates; };
}

TEST(FormTest, TwoPhaseCreationAndOnCreateAfterTheConstructor)
{
    TApplication application(nullptr);
    application.CreateForm(GlobalReadsForm);
    EXPECT_TRUE(GlobalReadsForm->sawItself);
    EXPECT_EQ(GlobalReadsForm->creates, 1);
    EXPECT_EQ(application.MainForm(), GlobalReadsForm);
    TForm* second = nullptr;
    application.CreateForm(second);
    EXPECT_EQ(application.MainForm(), GlobalReadsForm); // the first stays the main form
    EXPECT_EQ(application.ComponentCount(), 2);
    // The application owns both forms, so this frees them; the global pointer is cleared
    // afterwards so that nothing can follow it to the freed form.
    application.DestroyForms();
    EXPECT_EQ(application.ComponentCount(), 0);
    GlobalReadsForm = nullptr;
}

class ModalTest : public testing::Test
{
protected:
    void SetUp() override { previous = SetFormService(&service); }
    // The previous service goes back before the fixture's own service is destroyed, so no pointer
    // to a dead object stays installed.
    void TearDown() override { SetFormService(previous); }
    TCheckedFormService service;
    IFormService* previous = nullptr;
};

TEST_F(ModalTest, ShowModalReturnsTheButtonsModalResult)
{
    TAllControlsForm form(nullptr);
    int shows = 0;
    form.OnShow = [&](TObject*) { ++shows; };
    // The script has to be queued first, because ShowModal returns only when the form has closed.
    // The click runs while the form is open.
    service.QueueModal([&](TCustomForm*) { form.BitBtnOk->Click(); });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(shows, 1);
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(service.ShownModal(), (std::vector<String>{L"AllControlsForm"}));
}

TEST_F(ModalTest, CloseQueryCanKeepAModalFormOpen)
{
    TForm form(nullptr);
    int queries = 0;
    // The first query evaluates 1 > 1 and refuses, so mrOk is dropped and the form stays open. The
    // second evaluates 2 > 1, and mrCancel gets through.
    form.OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++queries > 1; };
    service.QueueModalResult(mrOk);
    service.QueueModalResult(mrCancel);
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(queries, 2);
}

TEST_F(ModalTest, ClosingTheMainFormTerminatesTheApplication)
{
    TApplication application(nullptr);
    TForm* main = nullptr;
    application.CreateForm(main);
    // The start value differs from the expected caHide, so the check also proves that the handler
    // ran.
    TCloseAction seen = caNone;
    main->OnClose = [&](TObject*, TCloseAction& action) { seen = action; };
    service.QueueMainLoop([&] { main->Close(); });
    application.Run();
    EXPECT_EQ(seen, caHide);
    EXPECT_TRUE(application.Terminated());
}

TEST(TimerTest, EnabledTimerTicksThroughTheTimerService)
{
    TScriptedTimerService timers;
    ITimerService* previous = SetTimerService(&timers);
    {
        TAllControlsForm form(nullptr);
        int ticks = 0;
        form.Timer1->OnTimer = [&](TObject*)
        {
            ++ticks;
            // The second FireAll finds no running timer because of this line, so the count stays
            // at 1.
            form.Timer1->SetEnabled(false); // the start-up timer stops itself
        };
        EXPECT_FALSE(timers.Running(form.Timer1));
        form.Timer1->SetEnabled(true);
        EXPECT_EQ(timers.Interval(form.Timer1), 10);
        timers.FireAll();
        timers.FireAll();
        EXPECT_EQ(ticks, 1);
        // The timer is left running on purpose: the form is destroyed at the end of this block,
        // and that has to take the timer out of the service.
        form.Timer1->SetEnabled(true);
    }
    timers.FireAll(); // a freed timer left the service
    SetTimerService(previous);
}

TEST(ShellTest, OnlyExistingFilesAndWebAddressesAreOpened)
{
    TScriptedShellService shell;
    IShellService* previous = SetShellService(&shell);
    EXPECT_TRUE(OpenDocument(L"https://example.org/manual"));
    EXPECT_FALSE(OpenDocument(L"javascript:alert(1)"));
    EXPECT_FALSE(OpenDocument(L"/no/such/file.pdf"));
    EXPECT_FALSE(OpenDocument(L""));
    // Only the accepted address reached the shell; the three refused ones were stopped before it.
    EXPECT_EQ(shell.Opened(), (std::vector<String>{L"https://example.org/manual"}));
    SetShellService(previous);
}
} // namespace
