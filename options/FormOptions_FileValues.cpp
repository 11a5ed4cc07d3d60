// The values of an options file are looked at before any of them reaches the controls: every
// number option must hold a number that its field can hold (a finite double, a float, an int,
// or twice an int for the filter diameters that become int radii) within the bounds its option
// check keeps it to, and every list choice an item of its list. The scale is checked only while
// units are used: otherwise a text that is no number leaves it unset, as a sample stores it
// with no unit chosen (index -1), and the results are in pixels. The first value that fails is
// named once, with the file, the key and what is wrong; the file is then not loaded at all, so
// no value that the analysis cannot use (a choice outside its switch, a number that parses to
// nothing or that its field cannot hold) reaches the option checks, which would set it to 0.

#include "options/FormOptions.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "support/Language.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
const String ValuesSection = L"FormOptions";
constexpr double Unbounded = std::numeric_limits<double>::infinity();

void ShowValueProblem(TLabel* TFormLanguage::*label, const String& file, const String& key,
                      const String& value, const String& a4 = L"", const String& a5 = L"")
{
    if (FormLanguage)
        FormLanguage->ShowLanguageMessage(FormLanguage->*label, file, key, value, a4, a5);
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

// A number option's bounds: those of its option check (none when the check has none) within
// those of its field.
struct TNumberOption
{
    const TCustomEdit* Edit = nullptr;
    TNumberField Field = TNumberField::Double;
    double Low = -Unbounded;
    double High = Unbounded;
    bool LowIncluded = true;

    void FitIntoField()
    {
        const auto [lowest, highest] = FieldRange(Field);
        Low = std::max(Low, lowest);
        High = std::min(High, highest);
    }
    bool Holds(double value) const
    {
        return (LowIncluded ? value >= Low : value > Low) && value <= High;
    }
};

bool IsFiniteNumber(const String& text, double& value)
{
    value = TFormOptions::ParseFloat(text, false);
    return value != TFormOptions::NotANumber && std::isfinite(value);
}

// The number options a file is checked for, from the number edits of the form; an edit not
// named here holds any finite number. The integer fields include the region's coordinates,
// which its fitting reads as integers.
std::vector<TNumberOption> NumberOptions(const TFormOptions& form,
                                         const std::vector<TCustomEdit*>& numberEdits,
                                         bool unitsUsed)
{
    using F = TNumberField;
    constexpr double none = Unbounded;
    std::vector<TNumberOption> options = {
        {form.EditMedianBackground, F::HalfInt, 0, none},
        {form.EditMeanFilter, F::HalfInt, 0, none},
        {form.EditRelThresCol, F::Single, 0, none},
        {form.EditMedian, F::Int, 0, none},
        {form.EditThresFixed, F::Int, 0, 255},
        {form.EditFormExcl, F::Single, 0, none},
        {form.EditRelThresForm, F::Single, 0, none},
        {form.EditMinSize, F::Int},
        {form.EditMaxSize, F::Int, 0, none},
        {form.EditMinFormFaktor, F::Single},
        {form.EditMaxFormFaktor, F::Single, 0, none},
        {form.EditMinBright, F::Single},
        {form.EditMaxBright, F::Single},
        {form.EditWaterShedPercentile, F::Single, 0, 1},
        {form.EditConvexity, F::Double, 0, 1},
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
        {form.EditExclDiam, F::Int, 0, none},
        {form.LabeledEditHistogramNumber, F::Int},
    };
    for (const TCustomEdit* edit : numberEdits)
        if (std::none_of(options.begin(), options.end(),
                         [edit](const TNumberOption& option) { return option.Edit == edit; }))
            options.push_back({edit});
    // A scale divides the results: it must be above 0.
    if (unitsUsed)
        options.push_back({form.EditMeasure, F::Double, 0, none, false});
    for (TNumberOption& option : options)
        option.FitIntoField();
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
            ShowValueProblem(option.LowIncluded ? &TFormLanguage::LOptionsFileOutOfRange
                                                : &TFormLanguage::LOptionsFileNotAbove,
                             path, option.Edit->Name(), text, FloatToStr(option.Low),
                             FloatToStr(option.High));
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
