// The options form built headlessly: every option control under its file key with its kind,
// design default, caption and hint, the frame, and the enabling rules.

#include "options/FormOptions.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "support/FormState.h"
#include "support/KvUtil_Files.h"
#include "tests/options/OptionsFixture.h"
#include "tests/options/OptionsFormControls.h"

#include <gtest/gtest.h>
#include <set>

namespace
{

// Gives each test a newly built form in its design state, so changes made by one test do not reach
// the next. Unlike OptionsFixture it creates no language form, records no messages and leaves the
// global FormOptions alone.
class OptionsForm : public ::testing::Test
{
protected:
    OptionsForm() { TestApplication(); }
    // The body runs before the members are destroyed, so the form goes while the point separator
    // is still in force.
    ~OptionsForm() override { delete form; }

    // Finds a control by name and type. The cast gives null both for an unknown name and for a
    // control of another class; this only records a failure, so the caller must test the result
    // before using it.
    template <class T> T* Control(const String& name) const
    {
        auto* control = dynamic_cast<T*>(form->FindComponent(name));
        // An ASSERT would not compile here, since it returns without a value and this function
        // returns a pointer.
        EXPECT_NE(control, nullptr) << ToUtf8(name);
        return control;
    }

    // Declared before the form, which shows its design numbers with the separator in force.
    TDecimalSeparatorScope pointSeparator{L'.'};
    TFormOptions* form = new TFormOptions(Application);
};

// Walks the shared table, so a control renamed, retyped or given another default on the form needs
// the same change in its row. Controls of the form that have no row are not noticed here.
TEST_F(OptionsForm, EveryOptionControlHasItsKeyKindAndDesignValue)
{
    for (const TExpectedControl& expected : ExpectedOptionControls())
    {
        // Names the control in each failure below, which would otherwise show only the differing
        // values.
        SCOPED_TRACE(ToUtf8(expected.Name));
        const TComponent* component = form->FindComponent(expected.Name);
        // Ends the whole test at the first missing control, because the lines below dereference
        // the pointer.
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(component->ClassName(), expected.ClassName);
        EXPECT_EQ(DesignValue(component), expected.Value);
        if (const auto* control = dynamic_cast<const TControl*>(component))
        {
            // Enabled is the control's own flag, not that of its parents: the labels on page TMP
            // are expected enabled although the page itself is disabled.
            EXPECT_EQ(control->Enabled(), expected.Enabled);
        }
    }
}

// Fixes the order as well as the names and captions, since the help memo test finds its pages by
// index.
TEST_F(OptionsForm, PagesInOrderWithTheHiddenValuePageLast)
{
    const std::vector<std::pair<String, String>> pages = {{L"TabSheetColor", L"Farbauswahl"},
                                                          {L"TabSheetExclusion", L"Analysebereich"},
                                                          {L"TabSheetAnalysisI", L"Bild"},
                                                          {L"TabSheetAnalysisII", L"Objekte"},
                                                          {L"TabSheetWaterShed", L"Trennung"},
                                                          {L"TabSheetResult", L"Testergebnis"},
                                                          {L"TabSheetSelectResults", L"Parameter"},
                                                          {L"TabSheetMeasure", L"Maßstab"},
                                                          {L"TabSheetHistogramm", L"Histogramm"},
                                                          {L"TabSheetMarker", L"Markierungen"},
                                                          {L"TabSheetResultSaving", L"Speichern"},
                                                          {L"TabSheetPrint", L"Drucken"},
                                                          {L"TabSheet1", L"TMP"}};
    // Must stop the test on a difference, because the loop indexes the expected list with the
    // form's page count.
    ASSERT_EQ(form->PageControl1->PageCount(), static_cast<int>(pages.size()));
    for (int i = 0; i < form->PageControl1->PageCount(); ++i)
    {
        const TTabSheet* page = form->PageControl1->Pages(i);
        EXPECT_EQ(page->Name(), pages[i].first);
        EXPECT_EQ(page->Caption(), pages[i].second);
        // Compared by identity, so exactly one page may be hidden, and it has to be disabled too.
        const bool hidden = page == form->TabSheet1;
        EXPECT_EQ(page->TabVisible(), !hidden);
        EXPECT_EQ(page->Enabled(), !hidden);
    }
    EXPECT_EQ(form->PageControl1->ActivePageIndex(), 0);
}

// Pairs each memo with the page at the same index, 0 to 11. The thirteenth page, the hidden one,
// has no entry.
TEST_F(OptionsForm, EveryVisiblePageHasItsHelpMemo)
{
    const wchar_t* memos[] = {L"MemoColor",        L"MemoExclusion",    L"MemoAnalysisI",
                              L"MemoAnalysisII",   L"MemoWaterShed",    L"MemoResults",
                              L"MemoSelectParams", L"MemoMeasure",      L"MemoHistogram",
                              L"MemoMarker",       L"MemoResultSaving", L"MemoPrint"};
    for (int i = 0; i < 12; ++i)
    {
        const TMemo* memo = Control<TMemo>(memos[i]);
        // Control has already reported the failure; this stops the test before the null pointer is
        // used.
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->Parent(), form->PageControl1->Pages(i)) << ToUtf8(memos[i]);
        EXPECT_TRUE(memo->ReadOnly());
    }
}

// Covers the parts that are not in the control table: the form itself, the status bar, the nesting
// of the picture panels and the closing buttons.
TEST_F(OptionsForm, FrameHasTheNameCaptionLimitsAndStatusPanels)
{
    EXPECT_EQ(form->Name(), L"FormOptions");
    EXPECT_EQ(form->Caption(), L"Optionen");
    // Asks for less than the smallest size, so 300 by 200 has to come out as 600 by 450.
    form->SetBounds(0, 0, 300, 200);
    EXPECT_EQ(form->Width(), 600);
    EXPECT_EQ(form->Height(), 450);

    // Checked first because the loop below reads panels 0 to 4.
    ASSERT_EQ(form->StatusBar1->Panels()->Count(), 5);
    const int widths[] = {200, 130, 100, 100, 50};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(form->StatusBar1->Panels()->Items(i)->Width(), widths[i]);

    EXPECT_EQ(form->ImageOpt->Parent(), form->PanelImageOpt);
    EXPECT_EQ(form->PanelImageOpt->Parent(), form->PanelLeft);
    EXPECT_EQ(form->ImageOptSmall->Parent(), form->PanelRight);
    EXPECT_EQ(form->PanelLeft->Parent(), form->PanelImages);
    EXPECT_EQ(form->PanelRight->Parent(), form->PanelImages);
    // Kind and caption are checked apart, since the OK button carries a wording of its own.
    EXPECT_EQ(form->BitBtnOk->Kind(), bkOK);
    EXPECT_EQ(form->BitBtnOk->Caption(), L"Übernehmen");
    EXPECT_EQ(form->BitBtnCancel->Kind(), bkCancel);
    EXPECT_EQ(form->BitBtnOk->Parent(), form->PanelButtons);
    EXPECT_EQ(form->CheckBoxStepWise->Parent(), form->PanelButtons);
}

// Holds the state before any file or picture has been given to the form: no test pictures, nothing
// modified, a scale of -1 and empty paths.
TEST_F(OptionsForm, ConstructionStateOfFieldsAndResultTexts)
{
    EXPECT_EQ(form->TestState(), 0);
    EXPECT_EQ(form->TestImage(), nullptr);
    EXPECT_EQ(form->TestImageSmall(), nullptr);
    EXPECT_FALSE(form->OptionsModified());
    EXPECT_DOUBLE_EQ(form->Scale(), -1.0);
    // Taking the addresses works only because these methods return references; one that returned
    // its String by value would no longer compile here.
    for (const String* text : {&form->CurrentOptionsFile(), &form->ImagePath(), &form->ResultFile(),
                               &form->ResultFileDetail(), &form->WorkingOptionsFile(),
                               &form->BackupOptionsFile(), &form->DefaultOptionsFile()})
        EXPECT_TRUE(text->empty());

    for (const TStaticText* text :
         {form->StaticTextResSize, form->StaticTextResBright, form->StaticTextResForm,
          form->StaticTextResConv, form->StaticTextResSizeSingle, form->StaticTextResBrightSingle,
          form->StaticTextResFormSingle, form->StaticTextResConvSingle})
    {
        EXPECT_TRUE(text->Caption().empty());
        EXPECT_EQ(text->Color(), 0xCDE1E1u);
        EXPECT_TRUE(text->DoubleBuffered());
    }
    // The element type is spelled out because panels, page control, tab sheet and group box are
    // different pointer types, from which the compiler could not deduce a common one.
    for (const TWinControl* control : std::initializer_list<const TWinControl*>{
             form->PanelImages, form->PanelImageOpt, form->PanelLeft, form->PanelRight,
             form->PanelBottom, form->PageControl1, form->TabSheetResult, form->PanelResultLeft,
             form->GroupBoxInfoObject})
        EXPECT_TRUE(control->DoubleBuffered()) << ToUtf8(control->Name());
}

// Goes through everything the form owns instead of a list of names, so a windowed control added
// later is covered as well.
TEST_F(OptionsForm, NoOwnedWindowedControlTakesItsParentsBackground)
{
    for (int i = 0; i < form->ComponentCount(); ++i)
    {
        const auto* control = dynamic_cast<const TWinControl*>(form->Components(i));
        // Labels and other controls without a window fail the cast and are passed over; scroll
        // bars are left out by class name.
        if (control && !control->InheritsFrom(L"TScrollBar"))
        {
            EXPECT_FALSE(control->ParentBackground()) << ToUtf8(control->Name());
        }
    }
}

// Filter strings alternate between the text shown and its pattern, separated by bars, so they are
// compared whole.
TEST_F(OptionsForm, DialogsCarryTheirFiltersAndTitles)
{
    EXPECT_EQ(form->OpenDialogPrint->Filter(), L"Report template (*.html)|*.html");
    EXPECT_EQ(form->OpenDialogPrint->DefaultExt(), L"html");
    EXPECT_EQ(form->OpenDialogEinstellungen->Title(), L"Einstellungen öffnen");
    // A name that names no file is refused in the dialog itself, which says so.
    EXPECT_TRUE(form->OpenDialogEinstellungen->Options() & ofFileMustExist);
    EXPECT_EQ(form->SaveDialogEinstellungen->Title(), L"Einstellungen speichern");
    EXPECT_EQ(form->SaveDialogEinstellungen->DefaultExt(), L"ini");
    EXPECT_EQ(form->SaveDialogEinstellungen->Filter(),
              L"Einstellungen (*.ini)|*.ini|Alle Dateien|*.*");
    EXPECT_EQ(form->SaveDialogErgebnisAsText->Filter(), L"Text (*.txt)|*.txt|Alle Dateien|*.*");
    // The workbook writer writes ".xlsx" packages.
    EXPECT_EQ(form->SaveDialogErgebnisAsExcel->Filter(), L"Excel (*.xlsx)|*.xlsx|Alle Dateien|*.*");
    EXPECT_EQ(form->SaveDialogErgebnisAsExcel->DefaultExt(), L"xlsx");
}

// ---- The options file ---------------------------------------------------------------------

// The kinds whose state the options file holds.
bool IsStoredKind(const String& className)
{
    // Compares the exact class name, so a derived class does not count. The check list, labels,
    // buttons and group boxes in the table are therefore not expected in the file.
    for (const wchar_t* kind : {L"TCheckBox", L"TRadioButton", L"TEdit", L"TLabeledEdit",
                                L"TRadioGroup", L"TComboBox", L"TColorBox"})
        if (className == kind)
            return true;
    return false;
}

// Reads the names of the keys, not their values. A set makes the comparison independent of the
// order in which they were written.
std::set<String> SectionKeys(const String& fileName)
{
    TMemIniFile ini(fileName);
    TStringList keys;
    // The section has the same name as the form, which the frame test holds to FormOptions.
    ini.ReadSection(L"FormOptions", keys);
    std::set<String> names;
    for (int i = 0; i < keys.Count(); ++i)
        names.insert(keys.Strings(i));
    return names;
}

// Fails in both directions: for a stored control without a row in the table, and for a row whose
// control is not written. As the names are the file's keys, renaming a control changes what
// existing options files can restore.
TEST_F(OptionsForm, OptionsFileKeysAreExactlyTheOptionControls)
{
    const String file = GetUniqueTempFileName(L"KvVxQ", L"ini");
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(SaveFormStateToIni(form, 1, file));

    std::set<String> expected;
    for (const TExpectedControl& control : ExpectedOptionControls())
        if (IsStoredKind(control.ClassName))
            expected.insert(control.Name);
    // An EXPECT, so the temporary file is still deleted after a mismatch.
    EXPECT_EQ(SectionKeys(file), expected);
    DeleteFile(file);
}

// Saves changed values from one form and loads them into another. Each value differs from the
// design state, for example 5000 instead of 10000 and 12 classes instead of 8, so a control that
// was not loaded shows up.
TEST_F(OptionsForm, OptionsFileRoundTripRestoresEveryKindOfControl)
{
    form->EditMaxSize->SetText(L"5000");
    form->CheckBoxSeparation->SetChecked(true);
    form->RadioButtonFastWS->SetChecked(true);
    form->RadioGroupColor->SetItemIndex(3);
    form->ComboBoxThresholdKind->SetItemIndex(2);
    form->ColorBoxTest->SetSelected(clYellow);
    form->LabeledEditHistogramNumber->SetText(L"12");
    const String file = GetUniqueTempFileName(L"KvVxQ", L"ini");
    ASSERT_TRUE(SaveFormStateToIni(form, 1, file));

    // A second form at its design values, without an owner and on the stack, so it ends with the
    // test.
    TFormOptions other(nullptr);
    ASSERT_TRUE(LoadFormStateFromIni(&other, 1, file));
    EXPECT_EQ(other.EditMaxSize->Text(), L"5000");
    EXPECT_TRUE(other.CheckBoxSeparation->Checked());
    EXPECT_TRUE(other.EditWaterShedPercentile->Enabled()) << "loading clicks the switch";
    EXPECT_TRUE(other.RadioButtonFastWS->Checked());
    // The exact method is the one checked by design, so loading has to clear it as well as set the
    // other.
    EXPECT_FALSE(other.RadioButtonExactWS->Checked());
    EXPECT_EQ(other.RadioGroupColor->ItemIndex(), 3);
    EXPECT_EQ(other.ComboBoxThresholdKind->ItemIndex(), 2);
    EXPECT_EQ(other.ColorBoxTest->Selected(), clYellow);
    EXPECT_EQ(other.LabeledEditHistogramNumber->Text(), L"12");
    DeleteFile(file);
}

// ---- Enabling rules -----------------------------------------------------------------------

TEST_F(OptionsForm, FixedThresholdSwapsTheThresholdInputs)
{
    // Index 3 is "Fest", the last of the four kinds. Choosing it has to swap the inputs by itself,
    // with no further call.
    form->ComboBoxThresholdKind->SelectItem(3);
    EXPECT_FALSE(form->LabelThresObject->Enabled());
    EXPECT_FALSE(form->EditRelThresCol->Enabled());
    EXPECT_TRUE(form->LabelThresFixed->Enabled());
    EXPECT_TRUE(form->EditThresFixed->Enabled());
    // Back to "Bimodal", which uses the factor again, so the swap is shown to work both ways.
    form->ComboBoxThresholdKind->SelectItem(1);
    EXPECT_TRUE(form->EditRelThresCol->Enabled());
    EXPECT_FALSE(form->EditThresFixed->Enabled());
}

TEST_F(OptionsForm, ArtefactInputsFollowTheArtefactPass)
{
    const TControl* inputs[] = {form->EditRelThresForm,      form->EditFormExcl,
                                form->CheckBoxExclFormLower, form->LabelRelThresForm,
                                form->LabelFormExcl,         form->LabelCheckBoxExclFormLower};
    // The inputs start disabled, so switching on comes first to show a real change, and switching
    // off then shows the way back.
    for (bool on : {true, false})
    {
        form->CheckBoxExclFormPre->SetChecked(on);
        for (const TControl* input : inputs)
            EXPECT_EQ(input->Enabled(), on) << ToUtf8(input->Name());
    }
}

// A limit's edit is usable only while both the separation switch and its own box are checked. The
// test changes the two in either order, because each change has to take account of the other.
TEST_F(OptionsForm, SeparationEnablesItsPageAndEachLimitFollowsItsBox)
{
    // Checked while separation is still off, so the switch below has to find the box already set
    // and enable its edit, but not the edits of the two unchecked limits.
    form->CheckBoxArea->SetChecked(true);
    form->CheckBoxSeparation->SetChecked(true);
    for (const TControl* control : std::initializer_list<const TControl*>{
             form->GroupBoxSeparationRegion, form->GroupBoxExclusion, form->LabelEditPercentile,
             form->EditWaterShedPercentile, form->RadioButtonFastWS, form->RadioButtonExactWS,
             form->CheckBoxConvexity, form->CheckBoxArea, form->CheckBoxForm})
        EXPECT_TRUE(control->Enabled()) << ToUtf8(control->Name());
    EXPECT_TRUE(form->EditAreaExclusion->Enabled());
    EXPECT_FALSE(form->EditConvexity->Enabled());
    EXPECT_FALSE(form->EditFormExclusion->Enabled());

    // Now the other order: separation is on, and checking the box alone enables its edit.
    form->CheckBoxForm->SetChecked(true);
    EXPECT_TRUE(form->EditFormExclusion->Enabled());
    form->CheckBoxConvexity->SetChecked(true);
    EXPECT_TRUE(form->EditConvexity->Enabled());

    // The limit boxes were checked and are not cleared here, yet their edits have to be disabled
    // along with the page.
    form->CheckBoxSeparation->SetChecked(false);
    for (const TControl* control : std::initializer_list<const TControl*>{
             form->GroupBoxExclusion, form->CheckBoxForm, form->EditFormExclusion,
             form->EditConvexity, form->RadioButtonExactWS})
        EXPECT_FALSE(control->Enabled()) << ToUtf8(control->Name());
}

// The two switches work in opposite senses: using units enables the scale inputs, while automatic
// limits disable the histogram inputs.
TEST_F(OptionsForm, UnitsAndHistogramLimitsFollowTheirSwitches)
{
    form->CheckBoxUseUnit->SetChecked(true);
    EXPECT_TRUE(form->ComboBoxMeasureUnit->Enabled());
    EXPECT_TRUE(form->EditMeasure->Enabled());
    EXPECT_TRUE(form->ButtonMeasure->Enabled());
    form->CheckBoxUseUnit->SetChecked(false);
    EXPECT_FALSE(form->EditMeasure->Enabled());

    // This box is checked by design, so the three edits start disabled and clearing it is what
    // enables them.
    form->CheckBoxAutoMinMax->SetChecked(false);
    for (const TLabeledEdit* edit : {form->LabeledEditHistogramMin, form->LabeledEditHistogramMax,
                                     form->LabeledEditHistogramNumber})
    {
        EXPECT_TRUE(edit->Enabled());
        EXPECT_TRUE(edit->EditLabel()->Enabled()) << "the label follows its edit";
    }
    form->CheckBoxAutoMinMax->SetChecked(true);
    EXPECT_FALSE(form->LabeledEditHistogramNumber->Enabled());
}

} // namespace
