// Option checks: the inputs are tested in a fixed order, the first bad value is reported with
// its message and corrected; the inclusion circle and the test area are fitted into the picture
// about to be analysed; the histogram limits are read.
// While the dialog is hidden (options loaded, analysis start) the corrected rows let the check
// go on, so one pass repairs every simple value; the order rows, the convexity's bounds, the
// exclusion diameter and the two maxima always stop it.

#include "imaging/QROIL.h"
#include "options/FormOptions.h"
#include "platform/core/SysUtils.h"
#include "platform/graphics/Graphics.h"
#include "support/KvUtil_Numbers.h"
#include "support/Language.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{

// What a bad row does: A goes on while the dialog is hidden, B always stops, C stops only while
// the dialog is visible and otherwise ends the whole check as passed.
enum class TBadReaction
{
    A,
    B,
    C
};

struct TCheckRow
{
    std::function<bool()> Bad;
    TEdit* Control = nullptr;
    TLabel* Message = nullptr;      // none for the silent rows
    const wchar_t* Reset = nullptr; // the text set on a bad value; nullptr leaves it
    bool ResetBeforeMessage = false;
    TBadReaction Reaction = TBadReaction::A;
};

void ReportAndCorrect(const TCheckRow& row)
{
    auto reset = [&row]
    {
        if (row.Reset)
            row.Control->SetText(
                NumberTextWithSeparator(row.Reset, FormatSettings.DecimalSeparator));
    };
    if (row.ResetBeforeMessage)
        reset();
    if (row.Message && FormLanguage)
        FormLanguage->ShowLanguageMessage(row.Message);
    if (!row.ResetBeforeMessage)
        reset();
}

} // namespace

bool TFormOptions::CheckOptionInputs(bool focus)
{
    auto value = [](const TEdit* edit) { return ParseFloat(edit->Text(), true); };
    auto negative = [&](const TEdit* edit) { return [=] { return value(edit) < 0; }; };
    auto outside = [&](const TEdit* edit, double high)
    {
        return [=]
        {
            const double v = value(edit);
            return v < 0 || v > high;
        };
    };
    auto notBelow = [&](const TEdit* low, const TEdit* high)
    {
        return [=]
        {
            const double lo = value(low);
            return lo >= value(high);
        };
    };
    // A scale must be a usable divisor: zero and values that are not finite are as bad as a
    // negative one.
    auto noScale = [&]
    {
        const double v = value(EditMeasure);
        return !(v > 0) || !std::isfinite(v);
    };

    TFormLanguage* texts = FormLanguage;
    auto label = [texts](TLabel* TFormLanguage::*member)
    { return texts ? texts->*member : nullptr; };
    using R = TBadReaction;
    const TCheckRow rows[] = {
        {negative(EditMedianBackground), EditMedianBackground,
         label(&TFormLanguage::SettinigsBackgroundMedian), L"0", false, R::A},
        {negative(EditMedian), EditMedian, label(&TFormLanguage::SettinigsBackgroundMedian), L"0",
         false, R::A},
        {negative(EditMeanFilter), EditMeanFilter, label(&TFormLanguage::SettingsFilterMean), L"0",
         false, R::A},
        {negative(EditRelThresCol), EditRelThresCol, label(&TFormLanguage::SettingsThres), L"0",
         true, R::A},
        {outside(EditThresFixed, 255), EditThresFixed, label(&TFormLanguage::SettingsThres), L"0",
         true, R::A},
        {negative(EditRelThresForm), EditRelThresForm, nullptr, L"0", true, R::A},
        {negative(EditFormExcl), EditFormExcl, label(&TFormLanguage::SettingsExclForm), L"0", true,
         R::A},
        {outside(EditWaterShedPercentile, 1), EditWaterShedPercentile,
         label(&TFormLanguage::LabelWaterShedPercentile), L"1.0", false, R::A},
        {outside(EditConvexity, 1), EditConvexity, nullptr, L"1.0", true, R::B},
        {notBelow(EditMinBright, EditMaxBright), EditMinBright,
         label(&TFormLanguage::SettingsBrightCompare), nullptr, false, R::B},
        {notBelow(EditMinFormFaktor, EditMaxFormFaktor), EditMinFormFaktor,
         label(&TFormLanguage::SettingsFormCompare), nullptr, false, R::B},
        {notBelow(EditMinSize, EditMaxSize), EditMinSize,
         label(&TFormLanguage::SettingsSizeCompare), nullptr, false, R::B},
        {negative(EditExclDiam), EditExclDiam, label(&TFormLanguage::SettingsExclDiameter), nullptr,
         false, R::B},
        {negative(EditMaxFormFaktor), EditMaxFormFaktor, label(&TFormLanguage::SettingsMaxForm),
         nullptr, false, R::B},
        {negative(EditMaxSize), EditMaxSize, label(&TFormLanguage::SettingsMaxSize), nullptr, false,
         R::B},
        {noScale, EditMeasure, nullptr, L"1.0", true, R::C},
    };

    const bool visible = Visible();
    for (const TCheckRow& row : rows)
    {
        // The scale is looked at only while units are in use.
        if (row.Control == EditMeasure && !EditMeasure->Enabled())
            return true;
        if (!row.Bad())
            continue;
        ReportAndCorrect(row);
        if (!visible && row.Reaction == R::A)
            continue;
        if (!visible && row.Reaction == R::C)
            return true;
        if (visible && row.Control == EditConvexity)
            EditConvexity->SelectAll();
        if (visible && focus)
            FocusOptionControl(row.Control);
        return false;
    }
    return true;
}

void TFormOptions::EditExit(TObject* /*Sender*/)
{
    CheckOptionInputs(false);
}

void TFormOptions::FocusOptionControl(TWinControl* control)
{
    TWinControl* parent = control->Parent();
    for (int step = 0; parent && step < 10; ++step, parent = parent->Parent())
        if (parent->ClassName() == L"TTabSheet")
        {
            // The region values sit on a page whose tab is never shown: the user stays on the
            // page in front, and the value becomes the active control without the focus.
            auto* page = static_cast<TTabSheet*>(parent);
            if (page->TabVisible())
                PageControl1->SetActivePage(page);
            break;
        }
    if (control->CanFocus())
        control->SetFocus();
    else
        SetActiveControl(control);
}

bool TFormOptions::ClampRegionsToImage(const TImage* picture)
{
    const int w = picture->Picture()->Width();
    const int h = picture->Picture()->Height();
    auto integer = [](const TEdit* edit) { return StrToIntDef(edit->Text(), -1); };
    bool corrected = false;

    // The circle only has to overlap the picture.
    const int64_t x = integer(EditExclX);
    const int64_t y = integer(EditExclY);
    const int64_t r = integer(EditExclDiam) / 2;
    const bool circleFits = x - r + 1 < w && x + r >= 2 && y - r + 1 < h && y + r >= 2;
    if (!circleFits)
    {
        EditExclX->SetText(IntToStr(w / 2));
        EditExclY->SetText(IntToStr(h / 2));
        EditExclDiam->SetText(IntToStr(std::max(w, h)));
        corrected = true;
    }

    // The test area lies inside with at least one pixel to spare on every side.
    const int left = integer(EditSmallExclLeft);
    const int width = integer(EditSmallWidth);
    const int height = integer(EditSmallHeight);
    const int top = integer(EditSmallExclUp);
    const bool areaFits = left > 0 && top > 0 && width > 0 && height > 0 &&
                          static_cast<int64_t>(left) + width < w &&
                          static_cast<int64_t>(top) + height < h;
    if (!areaFits)
    {
        EditSmallExclLeft->SetText(L"1");
        EditSmallExclUp->SetText(L"1");
        EditSmallHeight->SetText(IntToStr(h - 2));
        EditSmallWidth->SetText(IntToStr(w - 2));
        corrected = true;
    }

    if (corrected && FormLanguage)
        FormLanguage->ShowLanguageMessage(FormLanguage->LInclusionExclusionCorrection);
    OptionsFromControls();
    return corrected;
}

bool TFormOptions::HistogramSettingsFromControls()
{
    if (LabeledEditHistogramMin->Text().empty())
        LabeledEditHistogramMin->SetText(L"0");
    if (LabeledEditHistogramMax->Text().empty())
        LabeledEditHistogramMax->SetText(L"100");
    if (CheckBoxAutoMinMax->Checked())
    {
        FHistogramMin = FHistogramMax = NotANumber;
        FHistogramBinCount = 8;
        return true;
    }
    FHistogramMin = ParseFloat(LabeledEditHistogramMin->Text(), true);
    FHistogramMax = ParseFloat(LabeledEditHistogramMax->Text(), true);
    // An emptied class edit is being typed into: the last count stands, without a message.
    const String binText = LabeledEditHistogramNumber->Text();
    if (binText.empty())
        return true;
    const double bins = ParseFloat(binText, true);
    FHistogramBinCount = bins == NotANumber ? 8 : TruncToInt(bins);
    return true;
}
