// The help of the options pages as the shipped language file fills it holds what the program
// does: for each page a default or a range is taken from the options the program starts with
// (its default options file) or from its checks, and the help must state it as the German
// dialog shows it, numbers with the decimal comma.

#include "analysis/AnalysisData.h"
#include "options/FormOptions.h"
#include "platform/core/SysUtils.h"
#include "results/ResultFeatures.h"
#include "support/KvUtil_Numbers.h"
#include "tests/app/AppFixture.h"
#include "tests/testing/DecimalSeparator.h"

#include <functional>
#include <vector>

namespace
{

class OptionsHelp : public AppFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FormOptions->InitOptions(VX_BUILT_PROGRAM_FOLDER L"KvVxdefault.ini"));
        ASSERT_TRUE(FormLanguage->ApplyLanguageFileToForm(VX_BUILT_PROGRAM_FOLDER L"VxLang.ini",
                                                          FormOptions));
        boxes.Clear();
    }

    static String Help(const String& memo)
    {
        auto* control = dynamic_cast<TMemo*>(FormOptions->FindComponent(memo));
        return control ? control->Lines()->Text() : String();
    }
};

// A number as the German dialog shows it.
String German(const TCustomEdit* edit)
{
    return NumberTextWithSeparator(edit->Text(), L',');
}

String ChosenItem(const TCustomRadioGroup* group)
{
    return group->Items()->Strings(group->ItemIndex());
}

String OnOff(bool on)
{
    return on ? L"an" : L"aus";
}

// The German name the help gives a marking colour.
String ColourName(TColor colour)
{
    const std::pair<TColor, const wchar_t*> names[] = {
        {clLime, L"grün"}, {clGreen, L"dunkelgrün"}, {clYellow, L"gelb"}, {clRed, L"rot"}};
    for (const auto& [value, name] : names)
        if (value == colour)
            return name;
    return L"?";
}

// The scale a value of 0 or below becomes while units are in use.
String CorrectedScale(const String& typed)
{
    TDecimalSeparatorScope german(L',');
    FormOptions->CheckBoxUseUnit->SetChecked(true);
    FormOptions->CheckBoxUseUnitClick(FormOptions);
    FormOptions->EditMeasure->SetText(typed);
    FormOptions->CheckOptionInputs(false);
    return FormOptions->EditMeasure->Text();
}

struct THelpFact
{
    const wchar_t* Memo;
    // The claim, with "%s" for the values in order.
    const wchar_t* Claim;
    std::function<std::vector<String>()> Values;
};

String Stated(const THelpFact& fact)
{
    String claim = fact.Claim;
    for (const String& value : fact.Values())
        claim.replace(claim.find(L"%s"), 2, value);
    return claim;
}

TEST_F(OptionsHelp, EachPageStatesADefaultOrRangeOfTheProgram)
{
    TFormOptions& o = *FormOptions;
    const THelpFact facts[] = {
        {L"MemoColor", L"Farbe: %s (Vorgabe)",
         [&] { return std::vector{ChosenItem(o.RadioGroupColor)}; }},
        {L"MemoExclusion", L"Aus (Vorgabe): je %s Pixel",
         [&]
         {
             o.OptionsFromControls();
             return std::vector{IntToStr(o.ExclLeft())};
         }},
        {L"MemoAnalysisI", L"mal der Schwelle (Vorgabe %s)",
         [&] { return std::vector{German(o.EditRelThresCol)}; }},
        {L"MemoAnalysisI", L"Schwelle mal Schwelle Artefakte, %s",
         [&] { return std::vector{German(o.EditRelThresForm)}; }},
        {L"MemoAnalysisII", L"Fläche in Pixel (Vorgabe %s bis %s)",
         [&] {
             return std::vector{o.EditMinSize->Text(), o.EditMaxSize->Text()};
         }},
        {L"MemoWaterShed", L"Trennschärfe: 0 bis 1; %s (Vorgabe)",
         [&] { return std::vector{German(o.EditWaterShedPercentile)}; }},
        {L"MemoWaterShed", L"(0 bis 1, Vorgabe %s)",
         [&] { return std::vector{German(o.EditConvexity)}; }},
        {L"MemoWaterShed", L"Formfaktor kleiner als: bis zu dem Wert (Vorgabe %s)",
         [&] { return std::vector{German(o.EditFormExclusion)}; }},
        {L"MemoResults", L"Schrittweise Testanalyse (Vorgabe %s)",
         [&] { return std::vector{OnOff(o.CheckBoxStepWise->Checked())}; }},
        {L"MemoSelectParams", L"welche der %s Merkmale",
         [&] { return std::vector{IntToStr(static_cast<int>(ResultFeatures.size()))}; }},
        {L"MemoMeasure", L"Einheit (Liste): Pixel/nm bis Pixel/km, Vorgabe %s",
         [&]
         {
             return std::vector{
                 o.ComboBoxMeasureUnit->Items()->Strings(o.ComboBoxMeasureUnit->ItemIndex())};
         }},
        {L"MemoMeasure", L"Ein Wert von 0 oder weniger wird %s.",
         [] { return std::vector{CorrectedScale(L"0")}; }},
        {L"MemoMeasure", L"Ein Wert von 0 oder weniger wird %s.",
         [] { return std::vector{CorrectedScale(L"-2,5")}; }},
        {L"MemoHistogram", L"(Vorgabe %s und %s); Anzahl Klassen: Zahl der Balken (Vorgabe %s)",
         [&]
         {
             return std::vector{o.LabeledEditHistogramMin->Text(),
                                o.LabeledEditHistogramMax->Text(),
                                o.LabeledEditHistogramNumber->Text()};
         }},
        {L"MemoMarker", L"Einschluss Analyse: gezählte Objekte (Vorgabe %s)",
         [&] { return std::vector{ColourName(o.ColorAutoIncl())}; }},
        {L"MemoResultSaving", L"%s (Vorgabe): Textdatei",
         [&] { return std::vector{ChosenItem(o.RadioGroupSaveKind)}; }},
        {L"MemoPrint", L"%s (Vorgabe): KvVxreport.html aus dem Programmordner",
         [&]
         {
             const String chosen = o.EditPrintFile->Text();
             EXPECT_TRUE(FileExists(VX_BUILT_PROGRAM_FOLDER L"KvVxreport.html"));
             return std::vector{chosen.empty() ? String(L"Leer") : chosen};
         }},
    };
    for (const THelpFact& fact : facts)
    {
        SCOPED_TRACE(ToUtf8(fact.Memo));
        const String stated = Stated(fact);
        EXPECT_NE(Help(fact.Memo).find(stated), String::npos) << ToUtf8(stated);
    }
}

// The margins are not held to 1: 0, or a negative value, leaves out nothing on its side, and
// the checks take both as they are.
TEST_F(OptionsHelp, AMarginOfZeroOrLessLeavesOutNothingAsTheHelpSays)
{
    EXPECT_NE(Help(L"MemoExclusion").find(L"0 oder weniger lässt dort nichts weg"), String::npos);
    TFormOptions& o = *FormOptions;
    o.CheckBoxActivateBorder->SetChecked(true);
    for (const wchar_t* margin : {L"0", L"-3"})
    {
        SCOPED_TRACE(ToUtf8(margin));
        for (TEdit* edit : {o.EditExclLeft, o.EditExclRight, o.EditExclUp, o.EditExclDown})
            edit->SetText(margin);
        EXPECT_TRUE(o.CheckOptionInputs(false));
        EXPECT_EQ(o.EditExclLeft->Text(), margin);
        o.OptionsFromControls();
        const TAnalysisData data(6, 4);
        EXPECT_EQ(data.AnalysisFrame(), Rect(0, 0, 6, 4));
    }
    EXPECT_TRUE(Messages().empty());
}

} // namespace
