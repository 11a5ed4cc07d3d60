// The options dialog's previews without the analysis: the layout of the two pictures, the test
// area's frame on the left one, the picture file's status panels, the test buttons by test
// state, and the dialog's remaining handlers (file and colour choosers, result checks, the
// histogram inputs, the extension check of the result files). The test analysis itself runs
// the analysis and is wired in from above.

#include "options/FormOptions.h"
#include "platform/core/Numerics.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/graphics/Graphics.h"
#include "platform/ui/Dialogs.h"
#include "support/Language.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{

// The swatch and colour field a "..." colour button sets.
struct TColourButton
{
    // None of these pointers own anything: the entries are built for one click and refer to
    // controls and members of the form.
    TButton* Button = nullptr;
    TPanel* Swatch = nullptr;
    TColor* Field = nullptr;
};

} // namespace

// The handlers keep a plain pointer to this form, so none of the bound controls may fire an event
// after the form is gone.
void TFormOptions::BindPreviewHandlers()
{
    // Wraps a member function as a notify event. Form and method pointer are captured by value
    // because the closure outlives this call.
    auto handler = [this](void (TFormOptions::*method)(TObject*)) -> TNotifyEvent
    { return [this, method](TObject* Sender) { (this->*method)(Sender); }; };
    OnResize = handler(&TFormOptions::FormResize);
    // The two bounds are checked on leaving the field, the number on each change. Checked while
    // typing, a maximum of 150 over a minimum of 20 would already fail at its first digit.
    LabeledEditHistogramMin->OnExit = handler(&TFormOptions::LabeledEditHistogramNumberChange);
    LabeledEditHistogramMax->OnExit = handler(&TFormOptions::LabeledEditHistogramNumberChange);
    LabeledEditHistogramNumber->OnChange = handler(&TFormOptions::LabeledEditHistogramNumberChange);
    CheckBoxResultDetail->OnClick = handler(&TFormOptions::CheckBoxResultDetailClick);
    ButtonResultFile->OnClick = handler(&TFormOptions::ButtonResultFileClick);
    ButtonResultFileDetail->OnClick = handler(&TFormOptions::ButtonResultFileDetailClick);
    SpeedButtonPrintTemplate->OnClick = handler(&TFormOptions::SpeedButtonPrintTemplateClick);
    // One handler serves all five buttons and tells them apart by Sender, so a further colour
    // button also needs a row in the table of ButtonColorInclClick.
    for (TButton* button : {ButtonColorIncl, ButtonColorManualIncl, ButtonColorManualExcl,
                            ButtonColorExclAna, ButtonColorShape})
        button->OnClick = handler(&TFormOptions::ButtonColorInclClick);
    ButtonSelectAll->OnClick = handler(&TFormOptions::ButtonSelectAllClick);
    ButtonReleaseAll->OnClick = handler(&TFormOptions::ButtonReleaseAllClick);
    TabSheetResultSaving->OnHide = handler(&TFormOptions::TabSheetResultSavingExit);
}

// ---- Test state and layout ----------------------------------------------------------------

void TFormOptions::UpdateTestControls()
{
    // State 2 is a running test; 1 and 3 allow a start. Any other value leaves both Start and Stop
    // disabled.
    const bool running = FTestState == 2;
    const bool ready = FTestState == 1 || FTestState == 3;
    BitBtnOk->SetEnabled(!running);
    BitBtnCancel->SetEnabled(!running);
    // The active flag is checked besides the state, so Start stays disabled while it is set even
    // if the state is already 1 or 3.
    ButtonTestStart->SetEnabled(ready && !FTestAnalysisActive);
    ButtonTestStop->SetEnabled(running);
    if (Screen)
        Screen->SetCursor(running ? crHourGlass : crDefault);
    CheckBoxExclFormPreClick(this);
    CheckBoxSeparationClick(this);
}

void TFormOptions::FormResize(TObject* /*Sender*/)
{
    // A client width of 1000 gives 488 per panel: the left one spans 8 to 496, the right one 504
    // to 992, with 8 pixels left over at the edge.
    const int width = PanelImages->ClientWidth() / 2 - 12;
    const int height = PanelImages->ClientHeight() - 16;
    PanelLeft->SetBounds(8, 8, width, height);
    PanelRight->SetBounds(PanelLeft->Width() + 16, 8, width, height);

    const int w = ImageOpt->Picture()->Width();
    const int h = ImageOpt->Picture()->Height();
    // The panels are placed by now; only fitting the picture needs its size, and a zero width or
    // height would end up as a divisor below.
    if (w == 0 || h == 0)
        return;
    const double r = static_cast<double>(h) / w;
    int fitWidth = 0;
    int fitHeight = 0;
    // Compares the proportions of picture and panel by cross-multiplying, in 64 bits so that large
    // pictures do not overflow. Both panels have the same size, so the right one can stand for the
    // left. A 1000x800 picture in 488x584 gives 390400 <= 584000: the width is the limit, and the
    // fit is 484x387.
    if (static_cast<int64_t>(h) * PanelRight->Width() <=
        static_cast<int64_t>(w) * PanelRight->Height())
    {
        fitWidth = PanelLeft->Width() - 4;
        fitHeight = TruncToInt(r * fitWidth);
    }
    else
    {
        // For tall pictures the height is the limit: 1000x2000 in 488x584 becomes 290x580. The 4
        // pixels taken off leave a margin of 2 on each side once centred.
        fitHeight = PanelLeft->Height() - 4;
        fitWidth = TruncToInt(fitHeight / r);
    }
    PanelImageOpt->SetBounds((PanelLeft->Width() - fitWidth) / 2,
                             (PanelLeft->Height() - fitHeight) / 2, fitWidth, fitHeight);
}

// Draws in bitmap pixels, not screen pixels, and does not restore what an earlier frame covered.
void TFormOptions::DrawTestRegions()
{
    // Without a picture there is nothing to frame (the canvas would make a blank one).
    if (ImageOpt->Picture()->Width() == 0 || ImageOpt->Picture()->Height() == 0)
        return;
    TCanvas* canvas = ImageOpt->Canvas();
    const int W = canvas->Bitmap().Width();
    const int H = canvas->Bitmap().Height();
    // With the test area switched off, the frame runs around the whole picture.
    int left = 0;
    int top = 0;
    int width = W;
    int height = H;
    if (CheckBoxActivateTest->Checked())
    {
        left = TruncToInt(ParseFloat(EditSmallExclLeft->Text(), true));
        top = TruncToInt(ParseFloat(EditSmallExclUp->Text(), true));
        width = TruncToInt(ParseFloat(EditSmallWidth->Text(), true));
        height = TruncToInt(ParseFloat(EditSmallHeight->Text(), true));
    }
    // At least one screen pixel wide once the preview is shrunk; a control without size
    // cannot shrink anything.
    int penWidth = 1;
    // The larger ratio is the axis that shrinks most. A 2000x1000 bitmap shown at 484x242 has a
    // ratio of 4.13, so the pen gets 5 pixels, about 1.2 on screen.
    if (ImageOpt->Width() > 0 && ImageOpt->Height() > 0)
        penWidth = TruncToInt(std::max(static_cast<double>(W) / ImageOpt->Width(),
                                       static_cast<double>(H) / ImageOpt->Height()) +
                              1.0);
    canvas->Pen.Width = penWidth;
    canvas->Pen.Color = ColorBoxTest->Selected();
    canvas->Pen.Mode = pmCopy;
    // Saturated sums: the corners of absurd texts stay outside the bitmap instead of wrapping.
    const int right = TruncToInt(static_cast<double>(left) + width);
    const int bottom = TruncToInt(static_cast<double>(top) + height);
    // A polyline does not close itself, so the first corner is repeated as the fifth point.
    const TPoint frame[] = {TPoint(left, top), TPoint(right, top), TPoint(right, bottom),
                            TPoint(left, bottom), TPoint(left, top)};
    canvas->Polyline(frame);
    ImageOpt->Repaint();
}

// ---- The picture file ---------------------------------------------------------------------

void TFormOptions::ShowImageFileInfo(const String& path)
{
    String date;
    String size;
    FormatFileSize(path, date, size);
    StatusBar1->Panels()->Items(0)->SetText(ExtractFileName(path));
    StatusBar1->Panels()->Items(1)->SetText(date);
    StatusBar1->Panels()->Items(2)->SetText(size);
}

// ---- Result files -------------------------------------------------------------------------

TSaveDialog* TFormOptions::ResultSaveDialog()
{
    // Any index other than 0 or 1, including -1 for no selection, is reported and yields null,
    // which callers must handle.
    switch (RadioGroupSaveKind->ItemIndex())
    {
    case 0:
        return SaveDialogErgebnisAsText;
    case 1:
        return SaveDialogErgebnisAsExcel;
    default:
        ShowMessage(L"Internal error: Wrong RadioGroupSaveKind->ItemIndex: " +
                    IntToStr(RadioGroupSaveKind->ItemIndex()));
        return nullptr;
    }
}

void TFormOptions::ChooseResultFile(TEdit* edit)
{
    TSaveDialog* dialog = ResultSaveDialog();
    // A cancelled or missing dialog leaves the old name in the field.
    if (dialog && dialog->Execute())
        edit->SetText(dialog->FileName());
}

void TFormOptions::ButtonResultFileClick(TObject* /*Sender*/)
{
    ChooseResultFile(EditResultFile);
}

void TFormOptions::ButtonResultFileDetailClick(TObject* /*Sender*/)
{
    ChooseResultFile(EditResultFileDetail);
}

void TFormOptions::CheckBoxResultDetailClick(TObject* /*Sender*/)
{
    // An existing name is kept without asking. If the dialog is cancelled, the box stays ticked
    // with an empty name, which CheckResultFileExtension then rejects.
    if (CheckBoxResultDetail->Checked() && EditResultFileDetail->Text().empty())
        ButtonResultFileDetailClick(this);
}

// The expected extension must be upper case and include the dot, since only the typed one is
// converted: "run.txt" gives ".TXT".
bool TFormOptions::CheckFileExtension(const TEdit* edit, const String& expected, const String& kind)
{
    const String extension = ExtractFileExt(edit->Text());
    if (UpperCase(extension) == expected)
        return true;
    // An empty name fails too, but without a message.
    if (!edit->Text().empty() && FormLanguage)
        FormLanguage->ShowLanguageMessage(FormLanguage->LSaveFileExtension, kind, extension);
    return false;
}

bool TFormOptions::CheckResultFileExtension()
{
    // The dialog that picks the file of the kind names it: its first entry's extension, which
    // the writer writes, and its caption, which names that extension too.
    const TSaveDialog* dialog =
        RadioGroupSaveKind->ItemIndex() == 1 ? SaveDialogErgebnisAsExcel : SaveDialogErgebnisAsText;
    const String expected = UpperCase(L"." + FilterExtension(dialog->Filter(), 1));
    // Taking the first entry requires that the dialog's filter has at least one.
    const String kind = ParseFilter(dialog->Filter()).front().Description;
    // Stops at the first bad name, so at most one message appears; the detail file counts only
    // while its box is ticked.
    if (!CheckFileExtension(EditResultFile, expected, kind))
        return false;
    return !CheckBoxResultDetail->Checked() ||
           CheckFileExtension(EditResultFileDetail, expected, kind);
}

void TFormOptions::TabSheetResultSavingExit(TObject* /*Sender*/)
{
    // The result is dropped: the user is told of a wrong extension, but leaving the page is not
    // prevented.
    CheckResultFileExtension();
}

void TFormOptions::SpeedButtonPrintTemplateClick(TObject* /*Sender*/)
{
    // Cleared so that the dialog does not offer the previous choice again.
    OpenDialogPrint->SetFileName(L"");
    if (OpenDialogPrint->Execute())
        EditPrintFile->SetText(OpenDialogPrint->FileName());
}

// ---- Colours, result features, histogram inputs -------------------------------------------

void TFormOptions::ButtonColorInclClick(TObject* Sender)
{
    const TColourButton buttons[] = {
        {ButtonColorIncl, PanelButtonColorIncl, &FColorAutoIncl},
        {ButtonColorManualIncl, PanelButtonColorManualIncl, &FColorManualIncl},
        {ButtonColorManualExcl, PanelButtonColorManualExcl, &FColorManualExcl},
        {ButtonColorExclAna, PanelButtonColorExclAna, &FColorAutoExcl},
        {ButtonColorShape, PanelButtonColorShape, &FColorShape}};
    const auto* pressed =
        std::find_if(std::begin(buttons), std::end(buttons),
                     [Sender](const TColourButton& b) { return b.Button == Sender; });
    // The sender is looked up first, so an unknown one never opens the colour dialog; cancelling
    // keeps the old colour.
    if (pressed == std::end(buttons) || !ColorDialog1->Execute())
        return;
    SetColorPanel(pressed->Swatch, *pressed->Field, ColorDialog1->Color());
}

void TFormOptions::ButtonSelectAllClick(TObject* /*Sender*/)
{
    for (int i = 0; i < CheckListResults->Items()->Count(); ++i)
        CheckListResults->SetChecked(i, true);
}

void TFormOptions::ButtonReleaseAllClick(TObject* /*Sender*/)
{
    for (int i = 0; i < CheckListResults->Items()->Count(); ++i)
        CheckListResults->SetChecked(i, false);
}

void TFormOptions::LabeledEditHistogramNumberChange(TObject* Sender)
{
    // Empty text is let through, so a field can be cleared before retyping. NotANumber is compared
    // with ==, so it has to be an ordinary marker value; an IEEE NaN would never match.
    if (auto* edit = dynamic_cast<TCustomLabeledEdit*>(Sender))
        if (!edit->Text().empty() && ParseFloat(edit->Text(), true) == NotANumber)
            FocusOptionControl(edit);
    // Equal bounds pass; 50 and 20 do not. With automatic bounds the two fields are not compared.
    if (!CheckBoxAutoMinMax->Checked() && ParseFloat(LabeledEditHistogramMin->Text(), false) >
                                              ParseFloat(LabeledEditHistogramMax->Text(), false))
    {
        if (FormLanguage)
            FormLanguage->ShowLanguageMessage(FormLanguage->LabeGeneralOptionslMinMax);
        // The focus goes to the minimum even if the maximum was edited last.
        FocusOptionControl(LabeledEditHistogramMin);
    }
    // Reached on every path, also after a complaint above.
    HistogramSettingsFromControls();
}

// ---- Test region fields -------------------------------------------------------------------

void TFormOptions::SetExclusionMargins(int left, int up, int right, int down)
{
    // Only stores the margins; drawing or updating controls is left to the caller.
    FExclLeft = left;
    FExclUp = up;
    FExclRight = right;
    FExclDown = down;
}

void TFormOptions::SetInclusionCircle(float x, float y, float radius)
{
    FCircleX = x;
    FCircleY = y;
    FCircleRadius = radius;
}
