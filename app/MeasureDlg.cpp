// The length dialog's form: designed layout and the check of the length on OK.

#include "app/MeasureDlg.h"

#include "options/FormOptions.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/FormBuilder.h"
#include "support/Language.h"

// Asks for the real length of a stretch whose length in pixels is shown above the edit, together
// with a unit. The constructor builds the controls and binds two events: FormShow puts the cursor
// where input is still needed, and FormCloseQuery keeps the dialog open after OK until the length
// is a number above zero. The caller gets the result by reading the controls.
TMeasureDlgForm* MeasureDlgForm = nullptr;

TMeasureDlgForm::TMeasureDlgForm(TComponent* AOwner) : TForm(AOwner)
{
    SetName(L"MeasureDlgForm");
    ApplySettings(this, {{L"Caption", L"Maßstab"},
                         {L"BorderStyle", bsDialog},
                         {L"ClientWidth", 228},
                         {L"ClientHeight", 150},
                         {L"Position", poScreenCenter}});
    GroupBoxLaenge = Build<TGroupBox>(this, this, L"GroupBoxLaenge",
                                      {{L"Left", 8},
                                       {L"Top", 8},
                                       {L"Width", 212},
                                       {L"Height", 98},
                                       {L"Caption", L"Länge des definierten Bereichs"}});
    Label3 = Build<TLabel>(this, GroupBoxLaenge, L"Label3",
                           {{L"Left", 12}, {L"Top", 28}, {L"Caption", L"Länge"}});
    LabelPixel = Build<TLabel>(this, GroupBoxLaenge, L"LabelPixel",
                               {{L"Left", 64}, {L"Top", 28}, {L"Caption", L"0"}});
    Label4 = Build<TLabel>(this, GroupBoxLaenge, L"Label4",
                           {{L"Left", 140}, {L"Top", 28}, {L"Caption", L"Pixel"}});
    Label1 = Build<TLabel>(this, GroupBoxLaenge, L"Label1",
                           {{L"Left", 12}, {L"Top", 62}, {L"Caption", L"Länge"}});
    EditLaenge = Build<TEdit>(this, GroupBoxLaenge, L"EditLaenge",
                              {{L"Left", 64}, {L"Top", 58}, {L"Width", 68}, {L"Text", L"0"}});
    // A drop-down list allows only the units offered, so no check of the unit is needed on
    // closing.
    ComboBoxMeasureUnit = Build<TComboBox>(this, GroupBoxLaenge, L"ComboBoxMeasureUnit",
                                           {{L"Left", 140},
                                            {L"Top", 58},
                                            {L"Width", 60},
                                            {L"Style", csDropDownList},
                                            {L"Items", L"nm\nµm\nmm\ncm\nm\nkm"}});
    // Selects mm, counted from 0 in the list above; the index has to change if a unit is inserted
    // before it.
    ComboBoxMeasureUnit->SetItemIndex(2);
    BitBtn1 = Build<TBitBtn>(this, this, L"BitBtn1", {{L"Kind", bkOK}});
    BitBtn1->SetBounds(24, 116, 84, 26);
    BitBtn2 = Build<TBitBtn>(this, this, L"BitBtn2", {{L"Kind", bkCancel}});
    BitBtn2->SetBounds(120, 116, 84, 26);
    OnShow = [this](TObject* sender) { FormShow(sender); };
    OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
}

// A text of 0, with or without blanks around it, means that no length has been entered yet, so the
// edit gets the focus. With any other text the focus is left alone.
void TMeasureDlgForm::FormShow(TObject* /*Sender*/)
{
    if (Trim(EditLaenge->Text()) == L"0")
        EditLaenge->SetFocus();
}

// Decides whether the dialog may close. Only OK is checked; Cancel and the window's close button
// pass at once, whatever the edit holds.
void TMeasureDlgForm::FormCloseQuery(TObject* /*Sender*/, bool& CanClose)
{
    CanClose = true;
    if (ModalResult() != mrOk)
        return;
    // Zero and negative numbers are refused as well, so the initial text 0 cannot be confirmed
    // with OK.
    if (TFormOptions::ParseFloat(EditLaenge->Text(), true) > 0.0)
        return;
    // A text that is no number has shown the message once already; kept, as designed.
    FormLanguage->ShowLanguageMessage(FormLanguage->NoFloat);
    // Keeps the dialog open and returns to the edit, so the user can correct the text that is
    // still there.
    CanClose = false;
    EditLaenge->SetFocus();
}
