// The values of an options file are looked at before any of them reaches the controls: every
// number option must hold a finite number, and every list choice an item of its list. The scale
// is no such option: a text that is no number leaves it unset, as a sample stores it with
// no unit chosen (index -1), and the results are then in pixels. The first value that fails is
// named once, with the file, the key and what is wrong; the file is then not loaded at all, so no
// value that the analysis cannot use (a choice outside its switch, a number that parses to nothing)
// gets as far as the option checks or the analysis.

#include "options/FormOptions.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "support/Language.h"

#include <cmath>

namespace
{
const String ValuesSection = L"FormOptions";

void ShowValueProblem(TLabel* TFormLanguage::*label, const String& file, const String& key,
                      const String& value, const String& last = L"")
{
    if (FormLanguage)
        FormLanguage->ShowLanguageMessage(FormLanguage->*label, file, key, value, last);
}

bool IsFiniteNumber(const String& text)
{
    const double value = TFormOptions::ParseFloat(text, false);
    return value != TFormOptions::NotANumber && std::isfinite(value);
}
} // namespace

std::vector<TEdit*> TFormOptions::AnalysisNumberEdits() const
{
    return {EditMedianBackground,
            EditMeanFilter,
            EditRelThresCol,
            EditMedian,
            EditThresFixed,
            EditFormExcl,
            EditRelThresForm,
            EditMinSize,
            EditMaxSize,
            EditMinFormFaktor,
            EditMaxFormFaktor,
            EditMinBright,
            EditMaxBright,
            EditWaterShedPercentile,
            EditConvexity,
            EditAreaExclusion,
            EditFormExclusion,
            EditExclLeft,
            EditExclRight,
            EditExclUp,
            EditExclDown,
            EditSmallExclLeft,
            EditSmallExclUp,
            EditSmallWidth,
            EditSmallHeight,
            EditExclX,
            EditExclY,
            EditExclDiam};
}

std::vector<TCustomEdit*> TFormOptions::NumberOptionEdits() const
{
    const std::vector<TEdit*> edits = AnalysisNumberEdits();
    std::vector<TCustomEdit*> numbers(edits.begin(), edits.end());
    numbers.insert(numbers.end(),
                   {LabeledEditHistogramMin, LabeledEditHistogramMax, LabeledEditHistogramNumber});
    return numbers;
}

std::vector<TCustomEdit*> TFormOptions::SeparatorEdits() const
{
    std::vector<TCustomEdit*> edits = NumberOptionEdits();
    edits.push_back(EditMeasure);
    return edits;
}

bool TFormOptions::CheckOptionsFileValues(TCustomIniFile& ini)
{
    const String path = ini.FileName();
    auto stored = [&](const TComponent* control, String& text)
    {
        if (!ini.ValueExists(ValuesSection, control->Name()))
            return false;
        text = ini.ReadString(ValuesSection, control->Name(), L"");
        return true;
    };
    String text;
    for (const TCustomEdit* edit : NumberOptionEdits())
        if (stored(edit, text) && !IsFiniteNumber(text))
        {
            ShowValueProblem(&TFormLanguage::LOptionsFileNoNumber, path, edit->Name(), text);
            return false;
        }
    for (int i = 0; i < ComponentCount(); ++i)
    {
        const TComponent* component = Components(i);
        int count = -1;
        if (const auto* combo = dynamic_cast<const TComboBox*>(component))
            count = combo->Items()->Count();
        else if (const auto* group = dynamic_cast<const TRadioGroup*>(component))
            count = group->Items()->Count();
        // A list that holds no items yet (before start-up) has nothing to choose from.
        if (count <= 0 || !stored(component, text))
            continue;
        int index = -1;
        const int first = component == ComboBoxMeasureUnit ? -1 : 0;
        if (!TryStrToInt(Trim(text), index) || index < first || index >= count)
        {
            ShowValueProblem(&TFormLanguage::LOptionsFileBadChoice, path, component->Name(), text,
                             IntToStr(count - 1));
            return false;
        }
    }
    return true;
}
