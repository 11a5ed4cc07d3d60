// The main window built headlessly: its component tree, its actions and menus, its designed
// layout, the state its constructor leaves and the status operations.

#include "app/FormMain.h"

#include "app/FormManualSelection.h"
#include "app/FormMeasure.h"
#include "app/FormRegionSelection.h"
#include "imaging/QStatus.h"
#include "platform/core/Classes.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "results/FormSHADlg.h"
#include "results/ResultStore.h"
#include "tests/app/AppFixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace
{
// Each test gets a new window from SetUp, which goes away with the fixture object, so what one
// test enables, resizes or writes cannot reach the next. The window has no owner, so the
// unique_ptr alone deletes it.
class FormMainTest : public testing::Test
{
protected:
    // Runs before the first window of the suite is built. The title belongs to the global
    // Application and outlasts the single tests.
    static void SetUpTestSuite() { Application->SetTitle(L"Vendrix"); }
    void SetUp() override { form = std::make_unique<TFormMain>(nullptr); }

    // Gives nullptr both for a name that is not found and for a component of another class. The
    // failure is only recorded, not fatal, so callers must assert the result before they use it.
    template <class T = TComponent> T* Find(const String& name)
    {
        auto* component = dynamic_cast<T*>(form->FindComponent(name));
        EXPECT_NE(component, nullptr) << ToUtf8(name);
        return component;
    }

    std::unique_ptr<TFormMain> form;
};

// One row of the component table. A parent name also demands that the component is a TControl,
// while nullptr ends the row after the class check.
struct ControlCase
{
    const wchar_t* Name;
    const wchar_t* ClassName;
    const wchar_t* Parent; // nullptr: not a control
};

// Every component of the window with its class and place.
const ControlCase kComponents[] = {
    {L"PanelTopTop", L"TPanel", L"FormMain"},
    {L"PanelToolBar", L"TPanel", L"PanelTopTop"},
    {L"ToolBar1", L"TToolBar", L"PanelToolBar"},
    {L"ToolButton1", L"TToolButton", L"ToolBar1"},
    {L"ToolButton8", L"TToolButton", L"ToolBar1"},
    {L"PanelFileName", L"TPanel", L"PanelTopTop"},
    {L"EditFileName", L"TEdit", L"PanelFileName"},
    {L"PanelTop", L"TPanel", L"FormMain"},
    {L"PanelImageLeft", L"TPanel", L"PanelTop"},
    {L"Image1", L"TImage", L"PanelImageLeft"},
    {L"LabelClickDetail", L"TLabel", L"PanelImageLeft"},
    {L"PanelImageRight", L"TPanel", L"PanelTop"},
    {L"Image2", L"TImage", L"PanelImageRight"},
    {L"SplitterMain", L"TSplitter", L"FormMain"},
    {L"PanelBottom", L"TPanel", L"FormMain"},
    {L"PanelHistogram", L"TPanel", L"PanelBottom"},
    {L"StaticTextHistogram", L"TStaticText", L"PanelHistogram"},
    {L"StaticTextHistogramPart", L"TStaticText", L"PanelHistogram"},
    {L"StaticTextHistogramUnitY", L"TStaticText", L"PanelHistogram"},
    {L"sp_XYPlotSize", L"Tsp_XYPlot", L"PanelHistogram"},
    {L"StaticTextHistogramUnitX", L"TStaticText", L"PanelHistogram"},
    {L"PanelForDrawGridResults", L"TPanel", L"PanelBottom"},
    {L"GlobalDrawGrid", L"TDrawGrid", L"PanelForDrawGridResults"},
    {L"ResultDrawGrid", L"TDrawGrid", L"PanelForDrawGridResults"},
    {L"StatusBarMain", L"TStatusBar", L"FormMain"},
    {L"sp_SpectrLinesSize", L"Tsp_SpectrLines", nullptr},
    {L"Timer1", L"TTimer", nullptr},
    {L"MainMenu", L"TMainMenu", nullptr},
    {L"ActionList", L"TActionList", nullptr},
    {L"SavePictureDialog1", L"TSavePictureDialog", nullptr},
    {L"SaveDialogResults", L"TSaveDialog", nullptr},
    {L"SaveDialogDetailResult", L"TSaveDialog", nullptr},
    {L"VirtualImageListToolBar", L"TImageList", nullptr},
    {L"VirtualImageListOkCancel", L"TImageList", nullptr},
};

TEST_F(FormMainTest, EveryComponentExistsWithItsClassAndParent)
{
    for (const ControlCase& c : kComponents)
    {
        SCOPED_TRACE(ToUtf8(c.Name));
        TComponent* component = Find(c.Name);
        // ASSERT leaves the whole test, so the rows after a missing component are not checked in
        // that run. The trace above names the row that failed.
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(component->ClassName(), c.ClassName);
        if (!c.Parent)
            continue;
        auto* control = dynamic_cast<TControl*>(component);
        ASSERT_NE(control, nullptr);
        ASSERT_NE(control->Parent(), nullptr);
        // Parents are compared by name, so the table stays plain text and can name the window
        // itself, "FormMain", like any other parent.
        EXPECT_EQ(control->Parent()->Name(), c.Parent);
    }
    // The series and the main menu have no parent to compare, so their links to the plot and the
    // window are checked here instead.
    EXPECT_EQ(form->sp_SpectrLinesSize->Plot(), form->sp_XYPlotSize);
    EXPECT_EQ(form->Menu(), form->MainMenu);
}

// The state expected of one action right after the window's constructor. A ShortCut of 0 means
// none.
struct ActionCase
{
    const wchar_t* Name;
    const wchar_t* Caption;
    int ShortCut;
    const wchar_t* Hint;
    bool Enabled;
};

// Inherits the window fixture, so each action is tested on a window of its own and a failure names
// that action.
class FormMainActions : public FormMainTest, public testing::WithParamInterface<ActionCase>
{
};

TEST_P(FormMainActions, HaveTheirDesignedCaptionShortCutHintAndEnabling)
{
    const ActionCase& c = GetParam();
    auto* action = Find<TAction>(c.Name);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->ActionList(), form->ActionList);
    EXPECT_EQ(action->Caption(), c.Caption);
    EXPECT_EQ(action->ShortCut(), c.ShortCut);
    EXPECT_EQ(action->Hint(), c.Hint);
    EXPECT_EQ(action->Enabled(), c.Enabled);
    // The checked state has no column in the table, as only ActionMarker starts checked. The name
    // is wrapped in a String because two plain wchar_t pointers would compare addresses, not text.
    EXPECT_EQ(action->Checked(), String(c.Name) == L"ActionMarker");
}

// Sets the VCL's Ctrl bit over the key code: Ctrl('L') is 0x4000 | 0x4C = 0x404C. Letters must be
// given in upper case, since their key codes equal the upper-case characters.
constexpr int Ctrl(char key)
{
    return 0x4000 | key;
}

// The texts are compared character by character, so blanks count too. The action's name becomes
// the test's name, and must therefore be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    FormMain, FormMainActions,
    testing::Values(
        ActionCase{L"ActionOpen", L"Bild laden", Ctrl('L'), L"Ein Bild für die Analyse laden",
                   false},
        ActionCase{L"ActionClose", L"Beenden", 0, L"Beendet den Vendrix", true},
        ActionCase{L"ActionStart", L"Start", Ctrl('A'), L"Startet eine Bildanalyse", false},
        ActionCase{L"ActionAbort", L"Abbrechen", 0, L"Bricht aktuellen Prozess ab", false},
        ActionCase{L"ActionDetail", L"Details", 0,
                   L"Öffnet ein neues Fenster und ermöglicht eine  Detailansicht", false},
        ActionCase{L"ActionSaveImage", L"Bild speichern", 0, L"", false},
        ActionCase{L"ActionSaveResult", L"Speichern", 0, L"Speichert die Analyseresultate ", false},
        ActionCase{L"ActionPrintResult", L"Druckvorschau", Ctrl('P'),
                   L"Druckvorschau der aktuelle Analyse", false},
        ActionCase{L"ActionMarker", L"Markierung", 0, L"", false},
        ActionCase{L"ActionOptLoad", L"Optionen laden", Ctrl('O'), L"", false},
        ActionCase{L"ActionOptLoadDefault", L"Standardoptionen laden", 0, L"", true},
        ActionCase{L"ActionOptChange", L"Optionen", 0,
                   L"Öffnet das Optionenfenster zur Auswahl verschiedener Analyseparameter", false},
        ActionCase{L"ActionOptSave", L"Optionen speichern", 0, L"", false},
        ActionCase{L"ActionOptSaveAs", L"Optionen speichern unter ...", 0, L"", true},
        ActionCase{L"ActionOptSaveAsDefault", L"Optionen als Standard speichern", 0, L"", true},
        ActionCase{L"ActionInfo", L"Info", 0, L"", true},
        ActionCase{L"ActionGeneralOption", L"Allgemeine Einstellungen", 0, L"", true},
        ActionCase{L"ActionSHA", L"SHA-Werte anzeigen", 0, L"", true},
        ActionCase{L"ActionSaveResultsAs", L"Ergebnisse speichern unter...", 0, L"", true},
        ActionCase{L"ActionSaveDetailedResultsAs", L"Detailergebnisse speichern unter...", 0, L"",
                   true}),
    [](const auto& p) { return ToUtf8(p.param.Name); });

// A menu as text: each item's caption, separators as "-".
String MenuText(const TMenuItem* menu)
{
    // Joins the direct children only, without going down into submenus, and puts the bar before
    // every item but the first. An empty menu gives an empty string.
    String text;
    for (int i = 0; i < menu->Count(); ++i)
        text += (i ? L"|" : L"") + menu->Items(i)->Caption();
    return text;
}

TEST_F(FormMainTest, MenusListTheirActionsInOrder)
{
    const TMenuItem* root = form->MainMenu->Items();
    // The top level first, then each menu through its own field, so a moved, missing or added item
    // changes exactly one of these strings.
    EXPECT_EQ(MenuText(root), L"Datei|Analyse|Optionen|Ergebnisse|Hilfe");
    EXPECT_EQ(MenuText(form->MFile), L"Bild laden|-|Beenden");
    EXPECT_EQ(MenuText(form->MAnalysis),
              L"Start|Abbrechen|-|Details|Markierung|Bild speichern|-|Speichern|Druckvorschau");
    EXPECT_EQ(MenuText(form->MOptions),
              L"Optionen laden|Standardoptionen laden|-|Optionen|-|Optionen speichern|"
              L"Optionen speichern unter ...|Optionen als Standard speichern|-|"
              L"Druckvorlage ändern|Allgemeine Einstellungen|-|SHA-Werte anzeigen");
    EXPECT_EQ(MenuText(form->MResults),
              L"Ergebnisse speichern unter...|Detailergebnisse speichern unter...|Bild speichern|"
              L"Speichern");
    EXPECT_EQ(MenuText(form->MHelp), L"Handbuch|-|Vendrix im WWW|Info");

    EXPECT_EQ(form->MPrintResult->Action(), form->ActionPrintResult);
    EXPECT_EQ(form->MSHAShow->Action(), form->ActionSHA);
    // ActionSaveResult has no shortcut in the action table, so Ctrl+S belongs to this menu item
    // alone. MOpen, in contrast, shows the same Ctrl+L as ActionOpen.
    EXPECT_EQ(form->MResultsSaveResult->ShortCut(), Ctrl('S'));
    EXPECT_EQ(form->MOpen->ShortCut(), Ctrl('L'));
    // Visibility needs checks of its own, because MenuText lists hidden items like shown ones.
    EXPECT_FALSE(form->MOptManuscript->Enabled());
    EXPECT_FALSE(form->MOptManuscript->Visible());
    EXPECT_FALSE(form->MGeneralOption->Visible());
    EXPECT_TRUE(form->MMarker->Checked());
    EXPECT_FALSE(form->MStart->Enabled());
    // The state pushes of later actions reach both items of a shared action.
    form->ActionSaveResult->SetEnabled(true);
    // The action was disabled at the start, so both items can only be enabled here through their
    // link to it.
    EXPECT_TRUE(form->MSaveResult->Enabled());
    EXPECT_TRUE(form->MResultsSaveResult->Enabled());
}

TEST_F(FormMainTest, ToolButtonsSitSideBySideBoundToTheirActions)
{
    // In the order seen from left to right, which is not the order of the button numbers.
    const TAction* expected[] = {
        form->ActionOpen,  form->ActionOptLoad, form->ActionOptChange,  form->ActionStart,
        form->ActionAbort, form->ActionDetail,  form->ActionSaveResult, form->ActionPrintResult};
    // Fatal, since the loop below indexes eight buttons.
    ASSERT_EQ(form->ToolBar1->ButtonCount(), 8);
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        const TToolButton* button = form->ToolBar1->Buttons(i);
        // The last two buttons stand in reverse order: positions 0 to 5 hold ToolButton1 to
        // ToolButton6, position 6 holds ToolButton8 (14 - 6) and position 7 holds ToolButton7 (14
        // - 7).
        EXPECT_EQ(button->Name(), L"ToolButton" + IntToStr(i < 6 ? i + 1 : 14 - i));
        EXPECT_EQ(button->Action(), expected[i]);
        // Squares of 35 without gaps: button 2 spans 70 to 105. Eight of them make the 280 that
        // the panel's width is checked against below.
        EXPECT_EQ(button->BoundsRect(), TRect(35 * i, 0, 35 * i + 35, 35));
        EXPECT_EQ(button->Caption(), expected[i]->Caption());
    }
    EXPECT_EQ(form->ToolButton7->Hint(), L"Druckvorschau der aktuelle Analyse");
    EXPECT_EQ(form->ToolBar1->Images(), form->VirtualImageListToolBar);
    EXPECT_EQ(form->VirtualImageListToolBar->Width(), 24);
    EXPECT_EQ(form->PanelToolBar->Width(), 280);
}

TEST_F(FormMainTest, TheDesignedLayoutStacksTopToolsPicturesSplitterHistogramAndStatus)
{
    EXPECT_EQ(form->ClientWidth(), 917);
    EXPECT_EQ(form->ClientHeight(), 632);
    EXPECT_EQ(form->Constraints()->MinWidth(), 780);
    EXPECT_EQ(form->Constraints()->MinHeight(), 566);
    EXPECT_EQ(form->Font()->Name, L"Segoe UI");
    EXPECT_TRUE(form->ShowHint());

    // The stack is checked edge to edge: each part must begin where its neighbour ends, from 0
    // down to 632. The heights of the splitter and the status bar thus need no numbers of their
    // own here.
    EXPECT_EQ(form->PanelTopTop->BoundsRect(), TRect(0, 0, 917, 36));
    EXPECT_EQ(form->StatusBarMain->BoundsRect().Bottom, 632);
    EXPECT_EQ(form->PanelBottom->Height(), 222);
    EXPECT_EQ(form->PanelBottom->BoundsRect().Bottom, form->StatusBarMain->Top());
    EXPECT_EQ(form->SplitterMain->BoundsRect().Bottom, form->PanelBottom->Top());
    EXPECT_EQ(form->PanelTop->Top(), 36);
    EXPECT_EQ(form->PanelTop->BoundsRect().Bottom, form->SplitterMain->Top());
    // Dragging the splitter changes the bottom panel, and the upper one takes the rest. The
    // splitter's MinSize of 50 limits how far the drag can go.
    EXPECT_EQ(form->SplitterMain->ResizeControl(), form->PanelBottom);
    EXPECT_EQ(form->SplitterMain->MinSize(), 50);
    EXPECT_FALSE(form->SplitterMain->AutoSnap());

    // The picture panels where the resize layout puts them.
    const int half = form->PanelTop->ClientWidth() / 2 - 12;
    // The 12 taken from each half are half of three margins of 8: left, middle and right. With a
    // client width of 917, half is 458 - 12 = 446, the left panel ends at 454 and the right one
    // runs from 462 to 908; the odd pixel stays at the right edge.
    EXPECT_EQ(form->PanelImageLeft->BoundsRect(),
              TRect(8, 8, 8 + half, 8 + form->PanelTop->ClientHeight() - 16));
    EXPECT_EQ(form->PanelImageRight->Left(), half + 16);
    EXPECT_EQ(form->PanelImageRight->Width(), half);
    EXPECT_EQ(form->PanelImageLeft->BevelOuter(), bvLowered);
    EXPECT_EQ(form->PanelImageRight->Color(), clSilver);
    EXPECT_EQ(form->Image1->Tag(), 1);
    EXPECT_EQ(form->Image2->Tag(), 2);
    EXPECT_TRUE(form->Image1->Stretch());
    EXPECT_EQ(form->Image2->Cursor(), crHandPoint);
    EXPECT_FALSE(form->LabelClickDetail->Visible());
    EXPECT_EQ(form->LabelClickDetail->Caption(), L"Bild anklicken für Detailansicht");

    EXPECT_EQ(form->PanelForDrawGridResults->Width(), 303);
    EXPECT_EQ(form->PanelForDrawGridResults->Align(), alRight);
    // Both grids share these settings and differ only in their alignment: one keeps its width at
    // the right, the other fills what is left.
    for (const TDrawGrid* grid : {form->GlobalDrawGrid, form->ResultDrawGrid})
    {
        EXPECT_EQ(grid->ColCount(), 4);
        EXPECT_EQ(grid->FixedCols(), 0);
        EXPECT_EQ(grid->FixedRows(), 0);
        EXPECT_EQ(grid->DefaultRowHeight(), 18);
        EXPECT_EQ(grid->ScrollBars(), ssVertical);
        // Options is a set of bits, so each check asks for one flag and leaves the others open.
        EXPECT_TRUE(grid->Options() & goColSizing);
        EXPECT_TRUE(grid->Options() & goRowSelect);
    }
    EXPECT_EQ(form->ResultDrawGrid->Align(), alRight);
    EXPECT_EQ(form->GlobalDrawGrid->Align(), alClient);
}

TEST_F(FormMainTest, TheHistogramPanelHoldsItsTextsPlotAndSeries)
{
    EXPECT_EQ(form->StaticTextHistogram->Caption(), L" Histogramm");
    // Colours are written in the VCL's order with blue in the highest byte: here blue is 0xE1,
    // green 0x85 and red 0x59.
    EXPECT_EQ(form->StaticTextHistogram->Color(), 0xE18559u);
    EXPECT_TRUE(form->StaticTextHistogram->Font()->Style.Contains(fsBold));
    EXPECT_EQ(form->StaticTextHistogram->Font()->Color, clWhite);
    EXPECT_EQ(form->StaticTextHistogramPart->Caption(), L"0 von 0 (100%) dargestellt");
    EXPECT_EQ(form->StaticTextHistogramPart->Alignment(), taRightJustify);
    EXPECT_EQ(form->StaticTextHistogramUnitY->Caption(), L"Anzahl");
    EXPECT_EQ(form->StaticTextHistogramUnitX->Caption(), L"Quantität");
    EXPECT_EQ(form->StaticTextHistogramUnitX->Align(), alBottom);
    // From the top: title, warning line, y caption, then the plot.
    EXPECT_LT(form->StaticTextHistogram->Top(), form->StaticTextHistogramPart->Top());
    EXPECT_LT(form->StaticTextHistogramPart->Top(), form->StaticTextHistogramUnitY->Top());
    // The plot must fill the room between the two unit captions exactly, whereas the texts above
    // are only checked for their order.
    EXPECT_EQ(form->sp_XYPlotSize->Top(), form->StaticTextHistogramUnitY->BoundsRect().Bottom);
    EXPECT_EQ(form->sp_XYPlotSize->BoundsRect().Bottom, form->StaticTextHistogramUnitX->Top());
    // Beside the grids, not under them.
    EXPECT_EQ(form->PanelHistogram->BoundsRect().Right, form->PanelForDrawGridResults->Left());
    EXPECT_EQ(form->sp_XYPlotSize->BoundsRect().Right, form->PanelHistogram->ClientWidth());

    EXPECT_EQ(form->sp_XYPlotSize->Color(), clWhite);
    for (const Tsp_Axis* axis :
         {form->sp_XYPlotSize->LeftAxis(), form->sp_XYPlotSize->BottomAxis()})
    {
        EXPECT_EQ(axis->LabelFormat(), L"###0.##");
        EXPECT_TRUE(axis->GridAttr()->Visible());
        EXPECT_EQ(axis->GridAttr()->Style(), psDot);
        EXPECT_EQ(axis->GridAttr()->Color(), clGray);
    }
    EXPECT_EQ(form->sp_SpectrLinesSize->LineAttr()->Color(), 0x8C5014u);
    EXPECT_EQ(form->sp_SpectrLinesSize->LineAttr()->Width(), 10);
    EXPECT_EQ(form->sp_SpectrLinesSize->Count(), 0);
}

TEST_F(FormMainTest, StatusBarTimerAndDialogsAreAsDesigned)
{
    const TStatusPanels* panels = form->StatusBarMain->Panels();
    // Fatal, as the loop below reads six panels by index. The designed widths add up to 780, the
    // same as the window's minimum width.
    ASSERT_EQ(panels->Count(), 6);
    const int widths[] = {250, 130, 70, 80, 200, 50};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(panels->Items(i)->Width(), widths[i]) << "panel " << i;

    EXPECT_EQ(form->Timer1->Interval(), 10);
    EXPECT_FALSE(form->Timer1->Enabled());

    EXPECT_EQ(form->SavePictureDialog1->DefaultExt(), L"jpg");
    // A filter is a list of pairs, description and mask, split by bars. The default extension jpg
    // matches the first pair.
    EXPECT_EQ(form->SavePictureDialog1->Filter(),
              L"JPEG-Grafikdatei (*.jpg)|*.jpg|Bitmaps (*.bmp)|*.bmp");
    EXPECT_TRUE(form->SavePictureDialog1->Options() & ofOverwritePrompt);
    for (const TSaveDialog* dialog : {form->SaveDialogResults, form->SaveDialogDetailResult})
    {
        EXPECT_EQ(dialog->Filter(), L"Text files|*.txt|Excel files|*.xlsx");
        EXPECT_EQ(dialog->InitialDir(), L".");
    }

    EXPECT_TRUE(form->EditFileName->ReadOnly());
    EXPECT_EQ(form->EditFileName->BorderStyle(), bsNone);
    EXPECT_EQ(form->EditFileName->Color(), 0xEEEEEEu);
    EXPECT_EQ(form->EditFileName->Text(), L"");
}

TEST_F(FormMainTest, TheProgressBarLiesOverStatusPanelFive)
{
    TProgressBar* bar = form->ProgressBar();
    ASSERT_NE(bar, nullptr);
    // The status bar both owns the progress bar and is its parent: it frees the bar, and the bar's
    // coordinates count from the status bar's corner, so they can be compared with PanelRect
    // directly.
    EXPECT_EQ(bar->Owner(), form->StatusBarMain);
    EXPECT_EQ(bar->Parent(), form->StatusBarMain);
    EXPECT_EQ(bar->Position(), 0);
    EXPECT_EQ(bar->Max(), 100);
    EXPECT_TRUE(bar->Visible());
    // A function rather than a value, because the panel's rectangle changes with the window's
    // width and must be read anew after the resize. Panels count from 0, so index 5 is the last of
    // the six, and the bar ends 2 pixels above its lower edge.
    const auto expected = [&]
    {
        TRect panel = form->StatusBarMain->PanelRect(5);
        panel.Bottom -= 2;
        return panel;
    };
    EXPECT_EQ(bar->BoundsRect(), expected());
    // It follows the status bar when the window is resized.
    form->SetClientWidth(1200);
    EXPECT_EQ(bar->BoundsRect(), expected());
    // The panel was designed 50 wide, so a greater width shows that the last panel takes up room
    // gained by the wider window. Without this, a bar and panel that both stayed put would pass.
    EXPECT_GT(bar->Width(), 50);
}

// These tests work on the program's global windows, such as FormMain and FormOptions, rather than
// on a window built by the test.
class ProgramDialogs : public AppFixture
{
};

TEST_F(ProgramDialogs, OkAndCancelButtonsShowTheIconsOfTheMainWindowsList)
{
    const TImageList* icons = FormMain->VirtualImageListOkCancel;
    ASSERT_EQ(icons->Count(), 2);
    // A green tick and a red cross.
    const auto has = [](const TBitmap* icon, auto test)
    {
        for (int y = 0; y < icon->Height(); ++y)
            for (int x = 0; x < icon->Width(); ++x)
                if (test(icon->PixelColor(x, y)))
                    return true;
        return false;
    };
    // One matching pixel is enough. Asking for more than double the other channel rules out white
    // and grey: for white, 255 > 510 is false.
    EXPECT_TRUE(has(icons->Bitmap(0), [](TColor c) { return GetGValue(c) > 2 * GetRValue(c); }));
    EXPECT_TRUE(has(icons->Bitmap(1), [](TColor c) { return GetRValue(c) > 2 * GetGValue(c); }));
    // Each button with the index of its icon, 0 for the tick of an OK button and 1 for the cross
    // of a Cancel button.
    const std::pair<const TBitBtn*, int> buttons[] = {{FormSHADlg->BitBtnOk, 0},
                                                      {FormOptions->BitBtnOk, 0},
                                                      {FormOptions->BitBtnCancel, 1},
                                                      {FormManualSelection->BitBtnOk, 0},
                                                      {FormManualSelection->BitBtnCancel, 1},
                                                      {FormMeasure->BitBtnOk, 0},
                                                      {FormMeasure->BitBtnCancel, 1}};
    for (const auto& [button, index] : buttons)
    {
        SCOPED_TRACE(ToUtf8(button->Name()));
        // Compares pointers: the button must show the list's own bitmap, and an equal-looking copy
        // would fail.
        EXPECT_EQ(button->ShownGlyph(), icons->Bitmap(index));
    }
}

// Without a place of its own (a first start), the options dialog opens centred on the screen and
// inside its work area, wherever the options file put it: the samples' files hold a window of
// 1288 x 1002 at (-4, -4).
struct OptionsPlacementCase
{
    const char* name;
    int sample; // -1: the chooser cancelled, the default options
    TRect workArea;
};

class OptionsPlacement : public AppFixture, public testing::WithParamInterface<OptionsPlacementCase>
{
};

TEST_P(OptionsPlacement, TheDialogOpensCentredOnTheScreen)
{
    const OptionsPlacementCase& c = GetParam();
    // Set before the start, so the program and its dialogs find this screen from the beginning.
    screen.SetWorkArea(c.workArea);
    Start(c.sample);
    TRect shown;
    // Must be queued before ShowModal, which returns only once the dialog has closed; the step
    // notes the bounds while the dialog is open. The local is captured by reference and outlives
    // the call.
    forms.QueueModal([&](TCustomForm* form) { shown = form->BoundsRect(); });
    FormOptions->ShowModal();
    // Shows that the queued step ran. Otherwise the rectangle was never filled in and the checks
    // below would say nothing.
    ASSERT_EQ(forms.PendingModal(), 0);
    const TRect& area = c.workArea;
    EXPECT_GE(shown.Left, area.Left);
    EXPECT_GE(shown.Top, area.Top);
    EXPECT_LE(shown.Right, area.Right);
    EXPECT_LE(shown.Bottom, area.Bottom);
    // Measured from the work area's corner, so a shifted screen works too: with the area from 200
    // to 1480, a dialog 1000 wide would have to stand at 200 + (1280 - 1000) / 2 = 340.
    EXPECT_EQ(shown.Left - area.Left, (area.Width() - shown.Width()) / 2);
    EXPECT_EQ(shown.Top - area.Top, (area.Height() - shown.Height()) / 2);
}

// The small screen, 1280 x 695, cannot hold the 1288 x 1002 of the samples' files, so there the
// dialog must also shrink. The shifted one catches centring that forgets the area's origin.
INSTANTIATE_TEST_SUITE_P(
    Screens, OptionsPlacement,
    testing::Values(OptionsPlacementCase{"SampleOnALargeScreen", Hafer, TRect(0, 0, 1920, 1040)},
                    OptionsPlacementCase{"DefaultsOnALargeScreen", -1, TRect(0, 0, 1600, 1000)},
                    OptionsPlacementCase{"SampleOnASmallScreen", Hirse, TRect(0, 0, 1280, 695)},
                    OptionsPlacementCase{"DefaultsOnAShiftedScreen", -1,
                                         TRect(200, 30, 1480, 750)}),
    [](const auto& row) { return row.param.name; });

// A place of the dialog's own, from the window file or where the user left it at its last
// showing, is kept and fitted into the work area; the options files' bounds move it not.
struct OptionsOwnPlaceCase
{
    const char* name;
    int sample;
    TRect saved;    // in the window file
    TRect expected; // as shown first
};

class OptionsOwnPlace : public AppFixture, public testing::WithParamInterface<OptionsOwnPlaceCase>
{
protected:
    // Shows the options dialog once and returns the bounds it opened with. The optional step acts
    // on the open dialog, as a user would.
    TRect ShownBounds(const std::function<void(TCustomForm*)>& step = {})
    {
        TRect shown;
        forms.QueueModal(
            [&](TCustomForm* form)
            {
                // Read before the step runs, since the step may move the dialog.
                shown = form->BoundsRect();
                // The default argument is an empty function, which tests as false; calling it
                // would throw.
                if (step)
                    step(form);
            });
        FormOptions->ShowModal();
        EXPECT_EQ(forms.PendingModal(), 0);
        return shown;
    }
};

TEST_P(OptionsOwnPlace, TheSavedPlaceAndTheUsersMoveAreKept)
{
    const OptionsOwnPlaceCase& c = GetParam();
    screen.SetWorkArea(TRect(0, 0, 1366, 738));
    {
        // The block ends the ini object's life before the program starts. The file keeps width and
        // height rather than the right and bottom edges: the case from (120, 40) to (1136, 718) is
        // stored as 1016 x 678.
        TMemIniFile ini(TFormOptions::FormPositionsFile());
        ini.WriteInteger(L"FormOptions", L"FormOptionsLeft", c.saved.Left);
        ini.WriteInteger(L"FormOptions", L"FormOptionsTop", c.saved.Top);
        ini.WriteInteger(L"FormOptions", L"FormOptionsWidth", c.saved.Width());
        ini.WriteInteger(L"FormOptions", L"FormOptionsHeight", c.saved.Height());
        // TMemIniFile keeps its values in memory until this call, so without it the program would
        // find no saved place.
        ini.UpdateFile();
    }
    Start(c.sample);
    // Two checks in one showing: the dialog opens at the place from the file, and then is moved as
    // the user would move it, for the second showing to find.
    EXPECT_EQ(ShownBounds([](TCustomForm* form) { form->SetBounds(70, 20, 900, 640); }),
              c.expected);
    // Another sample's options, with their bounds of another screen, load in between.
    QueueSampleClick(Schaum);
    FormMain->ActionOpen->Execute();
    ASSERT_EQ(forms.PendingModal(), 0);
    // The same place as set above: SetBounds takes a width and height, TRect the right and bottom
    // edges, so 70 + 900 = 970 and 20 + 640 = 660.
    EXPECT_EQ(ShownBounds(), TRect(70, 20, 970, 660));
}

// The case off the screen keeps its size of 1016 x 600 and is only pushed back: left 1366 - 1016 =
// 350, top 738 - 600 = 138. The other two already fit and must not move.
INSTANTIATE_TEST_SUITE_P(
    Places, OptionsOwnPlace,
    testing::Values(
        OptionsOwnPlaceCase{"Inside", Hafer, TRect(120, 40, 1136, 718), TRect(120, 40, 1136, 718)},
        OptionsOwnPlaceCase{"OffTheScreen", Hirse, TRect(900, 300, 1916, 900),
                            TRect(350, 138, 1366, 738)},
        OptionsOwnPlaceCase{"Defaults", -1, TRect(10, 10, 1010, 700), TRect(10, 10, 1010, 700)}),
    [](const auto& row) { return row.param.name; });

// Return right after the options dialog or the detail window opens takes its OK button, also
// when another control had the focus as it last closed.
class ReturnAtOpening : public AppFixture, public testing::WithParamInterface<bool>
{
};

TEST_P(ReturnAtOpening, TakesTheOkButton)
{
    const bool detail = GetParam();
    Start(Hafer);
    // The detail window opens through ActionDetail, which is disabled at the start, so an analysis
    // has to run first.
    FormMain->ActionStart->Execute();
    ASSERT_EQ(FormMain->UIState, 3);
    // The casts give both branches of the conditional one common type, as the two windows'
    // controls are of different classes.
    TWinControl* ok = detail ? static_cast<TWinControl*>(FormManualSelection->BitBtnOk)
                             : static_cast<TWinControl*>(FormOptions->BitBtnOk);
    TWinControl* elsewhere = detail ? static_cast<TWinControl*>(FormManualSelection->CBZoom)
                                    : static_cast<TWinControl*>(FormOptions->RadioGroupColor);
    // The first showing leaves the focus on another control when it closes; the second proves that
    // this focus is not carried over.
    for (int showing = 1; showing <= 2; ++showing)
    {
        SCOPED_TRACE(showing);
        // Declared afresh for each showing, so the second cannot pass on values left by the first.
        TWinControl* focused = nullptr;
        TModalResult result = mrNone;
        forms.QueueModal(
            [&](TCustomForm* form)
            {
                focused = FocusedControl();
                WORD key = VK_RETURN;
                if (focused)
                    focused->KeyDown(key, TShiftState());
                // Read straight after the key and before SetModalResult below, which would
                // otherwise hide whether Return itself had pressed OK.
                result = form->ModalResult();
                elsewhere->SetFocus();
                form->SetModalResult(mrOk);
            });
        if (detail)
            FormMain->ActionDetail->Execute();
        else
            FormOptions->ShowModal();
        ASSERT_EQ(forms.PendingModal(), 0);
        EXPECT_EQ(focused, ok);
        EXPECT_EQ(result, mrOk);
    }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, ReturnAtOpening, testing::Bool(),
                         [](const auto& row) { return row.param ? "Detail" : "Options"; });

// The program's texts spell inclusion and exclusion one way, as "Einschluss" and "Ausschluss".
TEST_F(ProgramDialogs, InclusionAndExclusionAreSpelledOneWay)
{
    UseProgramTexts();
    ASSERT_TRUE(FormLanguage->ApplyLanguageFile(FormMain->LanguageFilePath));
    // Built here without an owner, so it is not among the Application's components: it needs the
    // language file applied separately and is put into the list by hand.
    TFormRegionSelection region(nullptr);
    FormLanguage->ApplyLanguageFileToForm(FormMain->LanguageFilePath, &region);
    EXPECT_EQ(region.CheckBoxInclusion->Caption(), L"Einschluss verwenden");
    EXPECT_EQ(region.CheckBoxExclusion->Caption(), L"Ausschluss verwenden");
    std::vector<TComponent*> shown{&region};
    for (int i = 0; i < Application->ComponentCount(); ++i)
        shown.push_back(Application->Components(i));
    int texts = 0;
    for (TComponent* form : shown)
        for (int i = 0; i < form->ComponentCount(); ++i)
            for (const wchar_t* property : {L"Caption", L"Hint", L"Text"})
            {
                TComponent* component = form->Components(i);
                // Few components have all three texts, and those lacking one are skipped and not
                // counted.
                if (!FormLanguage->HasStrProperty(component, property))
                    continue;
                // Lower case lets one search find both words in any capitalisation, also inside
                // longer words.
                const String text = LowerCase(FormLanguage->GetStrProperty(component, property));
                ++texts;
                EXPECT_EQ(text.find(L"schluß"), String::npos) << ToUtf8(component->Name());
            }
    // Keeps the test from passing on nothing: if the walk over the windows found hardly any texts,
    // the search would succeed without meaning.
    EXPECT_GT(texts, 300);
}

// Uses no fixture, because the globals must be spoiled before the window is built and looked at
// again after it is gone.
TEST(FormMainConstruction, StartsWithAFreshStateAndRegistersAsTheHost)
{
    // Left over on purpose, like the abort below: only a constructor that clears both flags can
    // pass the checks inside the block.
    AnalysisAbortFlag = 1;
    // Has to come before the next line, which writes through QStatus; the pointer is null once an
    // earlier window has been destroyed.
    ResetQStatus();
    QStatus->Abort = true;
    {
        // Lives in a block of its own, so that its destructor has run before the last two checks.
        TFormMain form(nullptr);
        EXPECT_EQ(AnalysisAbortFlag, 0);
        EXPECT_EQ(AnalysisHost, &form);
        ASSERT_NE(QStatus, nullptr);
        EXPECT_FALSE(QStatus->Abort);
        EXPECT_EQ(QStatus->PumpInterval, 200);
        EXPECT_EQ(form.UIState, 0);
        EXPECT_FALSE(form.CloseAfterRun);
        EXPECT_FALSE(form.ExcelAvailable);
        EXPECT_EQ(form.ThresholdInfo(), L"");
        EXPECT_TRUE(form.PrintTempPath1.empty());
        EXPECT_TRUE(form.PrintTempPath2.empty());
        // The streams exist from the start and are empty, while the views and the analysis image
        // below are still null. Code that uses those must expect null until they are made.
        for (TMemoryStream* stream :
             {form.StreamMarked.get(), form.StreamLeftPlain.get(), form.StreamRightPlain.get()})
        {
            ASSERT_NE(stream, nullptr);
            EXPECT_EQ(stream->Size(), 0);
        }
        EXPECT_EQ(form.ViewLeft, nullptr);
        EXPECT_EQ(form.ViewRight, nullptr);
        EXPECT_EQ(form.AnalysisImage, nullptr);
        ASSERT_NE(form.ResultStore, nullptr);
        EXPECT_EQ(form.ResultStore->Count(), 0);
        for (const std::unique_ptr<TCheckListBoxResultItem>& item : form.ResultItems)
            EXPECT_EQ(item, nullptr);
        // Parent backgrounds are switched off for the window's controls.
        EXPECT_FALSE(form.PanelTop->ParentBackground());
        EXPECT_FALSE(form.PanelHistogram->ParentBackground());
    }
    // The destructor takes the window out of both globals, so nobody reaches a destroyed host
    // through them.
    EXPECT_EQ(AnalysisHost, nullptr);
    EXPECT_EQ(QStatus, nullptr);
}

TEST_F(FormMainTest, TheAnalysisReportsThroughTheHostInterface)
{
    // Everything below goes through the interface pointer that the constructor registered and is
    // then read back from the window.
    IAnalysisHost* host = AnalysisHost;
    ASSERT_EQ(host, form.get());
    host->SetProgress(37);
    EXPECT_EQ(form->ProgressBar()->Position(), 37);
    EXPECT_EQ(host->ProgressBar(), form->ProgressBar());
    host->SetThresholdInfo(L"Schwelle 128");
    EXPECT_EQ(form->ThresholdInfo(), L"Schwelle 128");

    // The file name is set first so that the next call has something it could overwrite: the
    // host's status text must leave both panel 0 and the window's caption as they are.
    form->SetStatusText(L"bild.bmp");
    host->ShowStatusText(L"Labelling");
    EXPECT_EQ(form->StatusBarMain->Panels()->Items(0)->Text(), L"bild.bmp");
    EXPECT_EQ(form->Caption(), L"Vendrix");
}
} // namespace
