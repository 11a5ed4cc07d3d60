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

#include <algorithm>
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

// One statement of the help and the line it stands in.
struct TStatement
{
    String Sentence;
    String Line;
};

// The help's statements, each line cut at the ends of its sentences.
std::vector<TStatement> Statements(const TStrings& help)
{
    std::vector<TStatement> statements;
    for (int i = 0; i < help.Count(); ++i)
    {
        const String line = help.Strings(i);
        String sentence;
        for (const wchar_t c : line + L" ")
        {
            if (c == L' ' && sentence.ends_with(L'.'))
            {
                statements.push_back({sentence, line});
                sentence.clear();
            }
            else if (c != L' ' || !sentence.empty())
                sentence += c;
        }
    }
    return statements;
}

// The words of a sentence, without the marks between them.
std::vector<String> Words(const String& sentence)
{
    std::vector<String> words(1);
    for (const wchar_t c : sentence)
    {
        if (String(L" ()[],.;:!?").find(c) == String::npos)
            words.back() += c;
        else if (!words.back().empty())
            words.emplace_back();
    }
    return words;
}

// Every colour of the marker page is an option, which a sample's options set too, shown in the
// field beside its name: the help names a colour only as the default, else that field.
TEST_F(OptionsHelp, TheMarkerHelpNamesAColourOnlyAsTheDefaultElseTheFieldBesideIt)
{
    const std::vector<String> colourWords = {L"grün", L"dunkelgrün", L"hellgrün", L"gelb",
                                             L"rot",  L"blau",       L"hellblau", L"türkis",
                                             L"cyan", L"schwarz",    L"weiß",     L"grau"};
    const auto* memo = dynamic_cast<TMemo*>(FormOptions->FindComponent(L"MemoMarker"));
    ASSERT_NE(memo, nullptr);
    const std::vector<TStatement> statements = Statements(*memo->Lines());
    TFormOptions& o = *FormOptions;
    for (const TLabel* label : {o.LabelColorIncl, o.LabelColorManualIncl, o.LabelColorManualExcl,
                                o.LabelColorExclAna, o.LabelColorShape, o.LabelColorBoxInclusion,
                                o.LabelColorBoxExclusion, o.LabelColorBoxTest})
    {
        const String name = label->Caption() + L":";
        SCOPED_TRACE(ToUtf8(name));
        const auto said =
            std::find_if(statements.begin(), statements.end(),
                         [&name](const TStatement& s) { return s.Sentence.starts_with(name); });
        ASSERT_NE(said, statements.end()) << "the help says nothing of it";
        const std::vector<String> words = Words(said->Sentence);
        bool namesTheDefault = false;
        for (size_t i = 0; i < words.size(); ++i)
        {
            if (std::find(colourWords.begin(), colourWords.end(), words[i]) == colourWords.end())
                continue;
            namesTheDefault = i > 0 && words[i - 1] == L"Vorgabe";
            EXPECT_TRUE(namesTheDefault) << ToUtf8(said->Sentence);
        }
        // The field may be named once for the line's several colours.
        if (!namesTheDefault)
        {
            EXPECT_NE(said->Line.find(L"daneben"), String::npos) << ToUtf8(said->Line);
        }
    }
}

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
