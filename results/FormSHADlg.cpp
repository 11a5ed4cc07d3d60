/*
 * Builds a small dialog of three read-only text fields, each under its own caption, and an OK
 * button. Two helpers give the fields and captions their common left edge, size and colour, so the
 * constructor only passes names, positions, texts and tab order. The fields start out empty and
 * are reached through the form's public pointers.
 */
#include "results/FormSHADlg.h"

#include "platform/graphics/Graphics.h"
#include "platform/ui/FormBuilder.h"

TFormSHADlg* FormSHADlg = nullptr;

namespace
{

constexpr TColor DigestEditColor = 0xEEEEEE;

// Rows are 46 pixels apart (32, 78, 124) and each caption stands 19 above its field (13, 59, 105).
// The last field ends at 145, clear of the button at 171; a further row would need both button and
// form moved.
TEdit* DigestEdit(TFormSHADlg* form, const wchar_t* name, int top, int tabOrder)
{
    return Build<TEdit>(form, form, name,
                        {{L"Left", 16},
                         {L"Top", top},
                         {L"Width", 417},
                         {L"Height", 21},
                         {L"ReadOnly", true},
                         {L"Color", DigestEditColor},
                         {L"TabOrder", tabOrder}});
}

TLabel* DigestLabel(TFormSHADlg* form, const wchar_t* name, int top, const wchar_t* caption)
{
    return Build<TLabel>(form, form, name, {{L"Left", 16}, {L"Top", top}, {L"Caption", caption}});
}

} // namespace

TFormSHADlg::TFormSHADlg(TComponent* AOwner) : TForm(AOwner)
{
    SetName(L"FormSHADlg");
    ApplySettings(this, {{L"BorderStyle", bsToolWindow},
                         {L"Caption", L"SHA-Werte"},
                         {L"ClientWidth", 446},
                         {L"ClientHeight", 217},
                         {L"Color", 0xF0F0F0},
                         {L"Position", poMainFormCenter}});
    TFont font;
    font.Name = L"Tahoma";
    font.SetHeight(-11);
    SetFont(&font);

    EditSHAFile = DigestEdit(this, L"EditSHAFile", 32, 0);
    EditSHAOptions = DigestEdit(this, L"EditSHAOptions", 78, 1);
    LabelSHAFile = DigestLabel(this, L"LabelSHAFile", 13, L"SHA-Wert Bild");
    LabelSHAOptions = DigestLabel(this, L"LabelSHAOptions", 59, L"SHA-Wert Optionen");
    BitBtnOk = Build<TBitBtn>(this, this, L"BitBtnOk",
                              {{L"Left", 178},
                               {L"Top", 171},
                               {L"Width", 90},
                               {L"Height", 29},
                               {L"Kind", bkOK},
                               {L"TabOrder", 2}});
    LabelSHAResult = DigestLabel(this, L"LabelSHAResult", 105, L"SHA-Wert Ergebnis");
    EditSHAResult = DigestEdit(this, L"EditSHAResult", 124, 3);
    // Without this the focus would start in the first field, which has tab order 0.
    SetActiveControl(BitBtnOk);
}

TFormSHADlg::~TFormSHADlg() = default;
