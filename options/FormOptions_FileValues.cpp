// The values of an options file are looked at before any of them reaches the controls: every
// number option must hold a number that its field can hold (a finite double, a float, an int,
// or twice an int for the filter diameters that become int radii), and every list choice an
// item of its list. The scale is checked only while units are used: otherwise a text that is
// no number leaves it unset, as a sample stores it with no unit chosen (index -1), and the
// results are in pixels. The first value that fails is named once, with the file, the key and
// what is wrong; the file is then not loaded at all, so no value that the analysis cannot use
// (a choice outside its switch, a number that parses to nothing or that its field cannot hold)
// reaches the option checks, whose corrections are meant for values the field holds.

#include "options/FormOptions.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "support/Language.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <utility>

namespace
{
const String ValuesSection = L"FormOptions";

// The message names the file, the key and the value, then the bounds the value is outside of
// in the order the message words them (a choice's highest index; a number's lowest and highest).
template <class... Bounds>
void ShowValueProblem(TLabel* TFormLanguage::*label, const String& file, const String& key,
                      const String& value, const Bounds&... bounds)
{
    if (FormLanguage)
        FormLanguage->ShowLanguageMessage(FormLanguage->*label, file, key, value, bounds...);
}

// What a number option becomes when it is parsed.
enum class TNumberField
{
    Double,
    Single,
    Int,
    HalfInt, // a diameter whose half is an int radius
};

// The smallest and the largest value a field holds.
std::pair<double, double> FieldRange(TNumberField field)
{
    switch (field)
    {
    case TNumberField::Single:
        return {-FLT_MAX, FLT_MAX};
    case TNumberField::Int:
        return {INT_MIN, INT_MAX};
    case TNumberField::HalfInt:
        return {2.0 * INT_MIN, 2.0 * INT_MAX};
    case TNumberField::Double:
        break;
    }
    return {-DBL_MAX, DBL_MAX};
}

// What a number option's field holds.
struct TNumberOption
{
    const TCustomEdit* Edit = nullptr;
    TNumberField Field = TNumberField::Double;

    bool Holds(double value) const
    {
        const auto [lowest, highest] = FieldRange(Field);
        return value >= lowest && value <= highest;
    }
};

bool IsFiniteNumber(const String& text, double& value)
{
    value = TFormOptions::ParseFloat(text, false);
    return value != TFormOptions::NotANumber && std::isfinite(value);
}

// The number options a file is checked for, from the number edits of the form; an edit not
// named here is a double. The integer fields include the region's coordinates, which its
// fitting reads as integers. Values the field holds but the option checks do not take (a
// negative median) are left to those checks, which correct them with their own message.
std::vector<TNumberOption> NumberOptions(const TFormOptions& form,
                                         const std::vector<TCustomEdit*>& numberEdits,
                                         bool unitsUsed)
{
    using F = TNumberField;
    std::vector<TNumberOption> options = {
        {form.EditMedianBackground, F::HalfInt},
        {form.EditMeanFilter, F::HalfInt},
        {form.EditRelThresCol, F::Single},
        {form.EditMedian, F::Int},
        {form.EditThresFixed, F::Int},
        {form.EditFormExcl, F::Single},
        {form.EditRelThresForm, F::Single},
        {form.EditMinSize, F::Int},
        {form.EditMaxSize, F::Int},
        {form.EditMinFormFaktor, F::Single},
        {form.EditMaxFormFaktor, F::Single},
        {form.EditMinBright, F::Single},
        {form.EditMaxBright, F::Single},
        {form.EditWaterShedPercentile, F::Single},
        {form.EditExclLeft, F::Int},
        {form.EditExclRight, F::Int},
        {form.EditExclUp, F::Int},
        {form.EditExclDown, F::Int},
        {form.EditSmallExclLeft, F::Int},
        {form.EditSmallExclUp, F::Int},
        {form.EditSmallWidth, F::Int},
        {form.EditSmallHeight, F::Int},
        {form.EditExclX, F::Int},
        {form.EditExclY, F::Int},
        {form.EditExclDiam, F::Int},
        {form.LabeledEditHistogramNumber, F::Int},
    };
    for (const TCustomEdit* edit : numberEdits)
        if (std::none_of(options.begin(), options.end(),
                         [edit](const TNumberOption& option) { return option.Edit == edit; }))
            options.push_back({edit});
    if (unitsUsed)
        options.push_back({form.EditMeasure});
    return options;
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
    const bool unitsUsed =
        ini.ReadBool(ValuesSection, CheckBoxUseUnit->Name(), CheckBoxUseUnit->Checked());
    for (const TNumberOption& option : NumberOptions(*this, NumberOptionEdits(), unitsUsed))
    {
        double value = 0.0;
        if (!stored(option.Edit, text))
            continue;
        if (!IsFiniteNumber(text, value))
        {
            ShowValueProblem(&TFormLanguage::LOptionsFileNoNumber, path, option.Edit->Name(), text);
            return false;
        }
        if (!option.Holds(value))
        {
            const auto [lowest, highest] = FieldRange(option.Field);
            ShowValueProblem(&TFormLanguage::LOptionsFileOutOfRange, path, option.Edit->Name(),
                             text, FloatToStr(lowest), FloatToStr(highest));
            return false;
        }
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
