// The options store: construction, the parsing of the option controls into the fields, the
// number parsing every option check uses, the options status and the marking colours, and the
// enabling rules that tie inputs to the switches that make them meaningful.

#include "options/FormOptions.h"

#include "imaging/QROIL.h"
#include "platform/core/SysUtils.h"
#include "support/KvUtil_Forms.h"
#include "support/KvUtil_Numbers.h"
#include "support/Language.h"

#include <cfloat>

TFormOptions* FormOptions = nullptr;

namespace
{

constexpr TColor ResultTextColour = 0xCDE1E1;

// Single precision as the fields hold it; a value beyond the float range saturates instead of
// being an undefined conversion.
float ToSingle(double value)
{
    // NotANumber (-1e10) lies inside the float range and is exactly representable there, so a
    // field filled from a bad text still equals it. A NaN fails both comparisons and goes through
    // the cast as NaN.
    if (value > FLT_MAX)
        return FLT_MAX;
    if (value < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(value);
}

bool TryParseWithSeparator(const String& text, wchar_t separator, double& value)
{
    // Works on a copy, so trying a separator leaves the program-wide FormatSettings as they are.
    TFormatSettings settings = FormatSettings;
    settings.DecimalSeparator = separator;
    return TryStrToFloat(text, value, settings);
}

} // namespace

// The pages are built first because the control pointers start as null and everything after
// dereferences them. The enabling rules are run explicitly once the handlers are bound, since
// binding a handler does not call it.
TFormOptions::TFormOptions(TComponent* AOwner) : TForm(AOwner)
{
    SetName(L"FormOptions");
    ApplyFormSettings();
    BuildFrame();
    BuildPageColor();
    BuildPageExclusion();
    BuildPageAnalysisI();
    BuildPageAnalysisII();
    BuildPageWaterShed();
    BuildPageResult();
    BuildPageSelectResults();
    BuildPageMeasure();
    BuildPageHistogram();
    BuildPageMarker();
    BuildPageResultSaving();
    BuildPagePrint();
    BuildPageTmp();
    PageControl1->SetActivePageIndex(0);
    ShowNumbersWithProgramSeparator();

    for (TWinControl* control : std::initializer_list<TWinControl*>{
             PanelImages, PanelImageOpt, PanelLeft, PanelRight, PanelBottom, PageControl1,
             TabSheetResult, PanelResultLeft, GroupBoxInfoObject})
        control->SetDoubleBuffered(true);
    for (TStaticText* text : {StaticTextResSize, StaticTextResBright, StaticTextResForm,
                              StaticTextResConv, StaticTextResSizeSingle, StaticTextResBrightSingle,
                              StaticTextResFormSingle, StaticTextResConvSingle})
    {
        text->SetDoubleBuffered(true);
        text->SetCaption(L"");
        text->SetColor(ResultTextColour);
    }
    ::SetParentBackground(this, false, false);

    PaintSwatches();
    BindEnablingRules();
    BindDialogHandlers();
    BindPreviewHandlers();
    ApplyEnablingRules();
    // OnOptionsStatusChanged is still unset here, so this clears the flag without notifying
    // anyone.
    SetOptionsModified(false);
}

TFormOptions::~TFormOptions() = default;

void TFormOptions::ApplyFormSettings()
{
    SetCaption(L"Optionen");
    SetClientWidth(1000);
    SetClientHeight(680);
    // Centred until it takes a place of its own with the window positions (RestoreFormPositions).
    SetPosition(poScreenCenter);
    SetShowHint(true);
    Constraints()->SetMinWidth(600);
    Constraints()->SetMinHeight(450);
}

// ---- Parsing ------------------------------------------------------------------------------

void TFormOptions::OptionsFromControls()
{
    // Each bad text shows its own message and parsing goes on, so several bad edits give several
    // messages and the later fields are still refreshed.
    auto parse = [](const TCustomEdit* edit) { return ParseFloat(edit->Text(), true); };
    // A text that is no number gives NotANumber; as an int it becomes the smallest int, which
    // the option checks then reset.
    auto parseInt = [&](const TCustomEdit* edit) { return TruncToInt(parse(edit)); };

    // The edits hold diameters and the fields hold radii, cut to whole pixels: 5 gives 2.5 and
    // then 2, the same as 4. Halving NotANumber leaves -5e9, which is still below the int range.
    FMedianBackgroundRadius = TruncToInt(parse(EditMedianBackground) * 0.5);
    FMeanFilterRadius = TruncToInt(parse(EditMeanFilter) * 0.5);

    // Three cases: the entered circle, a circle around the loaded test picture, or only a very
    // large radius. In the last case FCircleX and FCircleY keep the values of an earlier call.
    if (CheckBoxActivateCircle->Checked())
    {
        FCircleX = ToSingle(parse(EditExclX));
        FCircleY = ToSingle(parse(EditExclY));
        // A diameter that is no number ends as -5e9 here, not as NotANumber, but it stays
        // negative.
        FCircleRadius = ToSingle(parse(EditExclDiam) * 0.5);
    }
    else if (FTestImage)
    {
        // A circle around the centre that covers the whole picture.
        const int w = FTestImageSize.x;
        const int h = FTestImageSize.y;
        // For a 640 x 480 picture the centre is (320, 240) and the radius 2240, while the farthest
        // corner is only 400 away.
        FCircleX = static_cast<float>(w / 2);
        FCircleY = static_cast<float>(h / 2);
        FCircleRadius = 2.0f * (static_cast<float>(w) + static_cast<float>(h));
    }
    else
        FCircleRadius = 99999.0f;

    FFormExcl = ToSingle(parse(EditFormExcl));
    FMinFormFactor = ToSingle(parse(EditMinFormFaktor));
    FMaxFormFactor = ToSingle(parse(EditMaxFormFaktor));
    FMinBright = ToSingle(parse(EditMinBright));
    FMaxBright = ToSingle(parse(EditMaxBright));
    FWaterShedPercentile = ToSingle(parse(EditWaterShedPercentile));
    FRelThresCol = ToSingle(parse(EditRelThresCol));
    FRelThresForm = ToSingle(parse(EditRelThresForm));

    // Through the number text, as the stored options were made: no selection gives -1.
    FColorChannel = TruncToInt(ParseFloat(IntToStr(RadioGroupColor->ItemIndex()), true));

    FResultFile = EditResultFile->Text();
    FResultFileDetail = EditResultFileDetail->Text();

    FMaxSize = parseInt(EditMaxSize);
    FMinSize = parseInt(EditMinSize);

    // With the border switched off all four margins become 1, not 0, whatever the edits contain.
    if (CheckBoxActivateBorder->Checked())
    {
        FExclLeft = parseInt(EditExclLeft);
        FExclRight = parseInt(EditExclRight);
        FExclUp = parseInt(EditExclUp);
        FExclDown = parseInt(EditExclDown);
    }
    else
        FExclLeft = FExclRight = FExclUp = FExclDown = 1;

    // Unlike the other numbers, a scale that cannot be read shows no message and becomes -1, the
    // field's initial value.
    FScale = StrToDoubleDef(EditMeasure->Text(), -1.0);
}

// Tries the text with both decimal separators and takes the first that parses. A text that really
// reads -10000000000 equals NotANumber, so callers cannot tell it from a failure.
double TFormOptions::ParseFloat(const String& text, bool showMessage)
{
    double value = NotANumber;
    bool parsed = false;
    // A lone minus sign is refused without a parsing attempt and ends like any other bad text,
    // message included.
    if (Trim(text) != L"-")
    {
        // A comma anywhere in the text makes the comma the first choice: "3,5" is tried with ','
        // and "3.5" with '.', and both give 3.5.
        const wchar_t first = text.find(L',') != String::npos ? L',' : L'.';
        const wchar_t second = first == L',' ? L'.' : L',';
        parsed =
            TryParseWithSeparator(text, first, value) || TryParseWithSeparator(text, second, value);
    }
    if (parsed)
        return value;
    // The language form holds the message text; it exists from start-up on.
    if (showMessage && FormLanguage)
        FormLanguage->ShowLanguageMessage(FormLanguage->NoFloat);
    // Returns the constant rather than value, so the result does not depend on what the failed
    // attempts left in it.
    return NotANumber;
}

// ---- Options status -----------------------------------------------------------------------

void TFormOptions::SetOptionsModified(bool flag)
{
    FOptionsModified = flag;
    OptionsStatusChanged();
}

void TFormOptions::SetCurrentOptionsFile(const String& path)
{
    FCurrentOptionsFile = path;
    OptionsStatusChanged();
}

// Runs on every call of the two setters, even when nothing changed. A hook must therefore not call
// either setter itself, or the calls would recurse without end.
void TFormOptions::OptionsStatusChanged()
{
    if (OnOptionsStatusChanged)
        OnOptionsStatusChanged();
}

// ---- Marking colours and test pictures ----------------------------------------------------

void TFormOptions::SetColorPanel(TPanel* panel, TColor& variable, TColor colour)
{
    panel->SetColor(colour);
    variable = colour;
}

TColor TFormOptions::GetColorBoxColor(const TColorBox* box, TColor& variable)
{
    variable = box->Selected();
    return variable;
}

// Each field is passed both as the target and as the colour, so the fields keep their values and
// only the panels change. FColorExcl has no swatch and is left out.
void TFormOptions::PaintSwatches()
{
    SetColorPanel(PanelButtonColorIncl, FColorAutoIncl, FColorAutoIncl);
    SetColorPanel(PanelButtonColorManualIncl, FColorManualIncl, FColorManualIncl);
    SetColorPanel(PanelButtonColorManualExcl, FColorManualExcl, FColorManualExcl);
    SetColorPanel(PanelButtonColorExclAna, FColorAutoExcl, FColorAutoExcl);
    SetColorPanel(PanelButtonColorShape, FColorShape, FColorShape);
}

void TFormOptions::SetTestImage(std::shared_ptr<TAnalysisImage> image, TPoint size)
{
    FTestImage = std::move(image);
    // Tests the member because image is empty after the move. Without a picture the size goes back
    // to zero, so picture and size always change together.
    FTestImageSize = FTestImage ? size : TPoint();
}

void TFormOptions::SetTestImageSmall(std::shared_ptr<TAnalysisImage> image)
{
    FTestImageSmall = std::move(image);
}

// ---- Enabling rules -----------------------------------------------------------------------

void TFormOptions::BindEnablingRules()
{
    // The inner lambda captures this and method by value because it outlives this function.
    // Capturing method by reference would leave the controls with a dangling reference.
    auto handler = [this](void (TFormOptions::*method)(TObject*)) -> TNotifyEvent
    { return [this, method](TObject* Sender) { (this->*method)(Sender); }; };
    ComboBoxThresholdKind->OnChange = handler(&TFormOptions::ComboBoxThresholdKindChange);
    CheckBoxExclFormPre->OnClick = handler(&TFormOptions::CheckBoxExclFormPreClick);
    CheckBoxSeparation->OnClick = handler(&TFormOptions::CheckBoxSeparationClick);
    // Kept as designed: the holes switch runs the separation rule too.
    CheckBoxRemoveHoles->OnClick = handler(&TFormOptions::CheckBoxSeparationClick);
    CheckBoxConvexity->OnClick = handler(&TFormOptions::CheckBoxConvexityClick);
    CheckBoxArea->OnClick = handler(&TFormOptions::CheckBoxAreaClick);
    CheckBoxForm->OnClick = handler(&TFormOptions::CheckBoxFormClick);
    CheckBoxUseUnit->OnClick = handler(&TFormOptions::CheckBoxUseUnitClick);
    CheckBoxAutoMinMax->OnClick = handler(&TFormOptions::CheckBoxAutoMinMaxClick);
}

// The design states follow from the design defaults through the same rules.
void TFormOptions::ApplyEnablingRules()
{
    // The convexity, area and form rules are not called here, since CheckBoxSeparationClick runs
    // them when separation is on and disables their edits when it is off.
    ComboBoxThresholdKindChange(this);
    CheckBoxExclFormPreClick(this);
    CheckBoxSeparationClick(this);
    CheckBoxUseUnitClick(this);
    // Called directly instead of through CheckBoxAutoMinMaxClick, which would also parse the
    // histogram settings.
    EnableHistogramLimits();
}

void TFormOptions::ComboBoxThresholdKindChange(TObject* /*Sender*/)
{
    // The fixed threshold is tied to the fourth entry of the list, so reordering the entries means
    // changing this index. No selection (-1) counts as a relative threshold.
    const bool fixed = ComboBoxThresholdKind->ItemIndex() == 3;
    LabelThresObject->SetEnabled(!fixed);
    EditRelThresCol->SetEnabled(!fixed);
    LabelThresFixed->SetEnabled(fixed);
    EditThresFixed->SetEnabled(fixed);
}

void TFormOptions::CheckBoxExclFormPreClick(TObject* /*Sender*/)
{
    const bool on = CheckBoxExclFormPre->Checked();
    for (TControl* control : std::initializer_list<TControl*>{
             EditRelThresForm, EditFormExcl, CheckBoxExclFormLower, LabelRelThresForm,
             LabelFormExcl, LabelCheckBoxExclFormLower})
        control->SetEnabled(on);
}

void TFormOptions::CheckBoxSeparationClick(TObject* /*Sender*/)
{
    const bool on = CheckBoxSeparation->Checked();
    for (TControl* control : std::initializer_list<TControl*>{
             GroupBoxSeparationRegion, GroupBoxExclusion, LabelEditPercentile,
             EditWaterShedPercentile, RadioButtonFastWS, RadioButtonExactWS, CheckBoxConvexity,
             CheckBoxArea, CheckBoxForm, EditConvexity, EditAreaExclusion, EditFormExclusion})
        control->SetEnabled(on);
    // The loop has just given every control the same state. With separation on, the three rules
    // then disable the edits whose own box is unchecked, so they must run after it. With
    // separation off they must not run, as a checked box would enable its edit again.
    if (!on)
        return;
    CheckBoxConvexityClick(this);
    CheckBoxAreaClick(this);
    CheckBoxFormClick(this);
}

// Looks only at its own box, as do the area and form rules. Calling one while separation is off
// would enable an edit that CheckBoxSeparationClick has disabled.
void TFormOptions::CheckBoxConvexityClick(TObject* /*Sender*/)
{
    EditConvexity->SetEnabled(CheckBoxConvexity->Checked());
}

void TFormOptions::CheckBoxAreaClick(TObject* /*Sender*/)
{
    EditAreaExclusion->SetEnabled(CheckBoxArea->Checked());
}

void TFormOptions::CheckBoxFormClick(TObject* /*Sender*/)
{
    EditFormExclusion->SetEnabled(CheckBoxForm->Checked());
}

void TFormOptions::CheckBoxUseUnitClick(TObject* /*Sender*/)
{
    // The switch changes only the enabling. OptionsFromControls reads EditMeasure either way, so
    // Scale() can hold a value while units are off.
    const bool on = CheckBoxUseUnit->Checked();
    ComboBoxMeasureUnit->SetEnabled(on);
    EditMeasure->SetEnabled(on);
    ButtonMeasure->SetEnabled(on);
}

void TFormOptions::CheckBoxAutoMinMaxClick(TObject* /*Sender*/)
{
    // Besides the enabling, the cached limits and class count are read again at once, so they
    // follow the switch without waiting for OptionsFromControls, which does not touch them.
    EnableHistogramLimits();
    HistogramSettingsFromControls();
}

void TFormOptions::EnableHistogramLimits()
{
    // The class count is locked together with the two limits: automatic mode disables all three
    // edits.
    const bool manual = !CheckBoxAutoMinMax->Checked();
    LabeledEditHistogramMin->SetEnabled(manual);
    LabeledEditHistogramMax->SetEnabled(manual);
    LabeledEditHistogramNumber->SetEnabled(manual);
}
