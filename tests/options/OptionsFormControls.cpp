/*
 * Turns a component's state into one line of text and holds the table of option controls with the
 * line each should give on a freshly built form. DesignValue takes the state from StateOf, which
 * tries control kinds from special to general, and then adds the hint. The form test looks up each
 * row by name and compares class, text and enabled flag, so a change to the text format here has
 * to be carried into the rows. Rows with decimals, such as 1.0 or 0.8, match only a form built
 * while the decimal separator is a point.
 */
#include "tests/options/OptionsFormControls.h"

#include "platform/core/SysUtils.h"
#include "platform/ui/ExtControls.h"

namespace
{

// Puts the selected index behind the items, so one string covers both the choices and the choice.
// Four items with the first selected give "SIS|Bimodal|Bimodal log|Fest #0".
String JoinedItems(const TStrings* items, int index)
{
    String joined;
    // The bar goes before each item except the first, so there is none at either end. A bar inside
    // an item's own text is not escaped and would read as two items.
    for (int i = 0; i < items->Count(); ++i)
        joined += (i ? L"|" : L"") + items->Strings(i);
    // The mark is added even when the list is empty. With no items and no selection the result is
    // " #-1", the value ComboBoxHistogramKind has in the table.
    return joined + L" #" + IntToStr(index);
}

// The leading space belongs to the mark. A box without a caption therefore gives " [ ]", as
// CheckBoxExclFormLower does, whose wording sits in a label of its own.
String CheckMark(bool checked)
{
    return checked ? L" [x]" : L" [ ]";
}

// The first cast that succeeds decides the format, so a derived class has to be tried before its
// base. Put a new kind above any base class it has here, or the base's branch will take it and
// part of its state will be lost. Casting a null component gives null each time, so null ends in
// the empty string.
String StateOf(const TComponent* component)
{
    if (const auto* box = dynamic_cast<const TCheckBox*>(component))
        return box->Caption() + CheckMark(box->Checked());
    // Has a branch of its own so that the checked state is shown too; the plain control branch
    // below would give the caption alone.
    if (const auto* button = dynamic_cast<const TRadioButton*>(component))
        return button->Caption() + CheckMark(button->Checked());
    // Stands before the combo branch because a colour box is itself a combo in the VCL and would
    // otherwise be listed by its items. Six digits keep the leading zeros, so 0xFF becomes
    // "0000FF".
    if (const auto* colours = dynamic_cast<const TColorBox*>(component))
        return IntToHex(colours->Selected(), 6);
    if (const auto* combo = dynamic_cast<const TCustomCombo*>(component))
        return JoinedItems(combo->Items(), combo->ItemIndex());
    // The colon is written even when the caption is empty, which is why RadioGroupSaveKind is
    // expected as ": Text|Excel #0".
    if (const auto* group = dynamic_cast<const TCustomRadioGroup*>(component))
        return group->Caption() + L": " + JoinedItems(group->Items(), group->ItemIndex());
    // Gives the number of entries only. Their texts and check marks stay out of the value, so a
    // difference there would go unnoticed; the empty CheckListResults reads "0 items".
    if (const auto* list = dynamic_cast<const TCustomListBox*>(component))
        return IntToStr(list->Count()) + L" items";
    // Has to come before the plain edit: a labelled edit is also a custom edit, and that branch
    // would drop the label. A label "Minimum" over the text 0 gives "Minimum: 0".
    if (const auto* labelled = dynamic_cast<const TCustomLabeledEdit*>(component))
        return labelled->EditLabel()->Caption() + L": " + labelled->Text();
    // An empty edit gives an empty string, so rows such as EditResultFile have an empty value.
    if (const auto* edit = dynamic_cast<const TCustomEdit*>(component))
        return edit->Text();
    // Comes last of the casts because check boxes, edits and the other kinds above are controls as
    // well. What arrives here, such as labels, buttons, group boxes and panels, is told by its
    // caption.
    if (const auto* control = dynamic_cast<const TControl*>(component))
        return control->Caption();
    // Components that are not controls have no caption or text to show.
    return String();
}

} // namespace

// Builds the value compared with TExpectedControl's Value: first the state, then the hint if there
// is one. The enabled flag is not part of the text and has to be compared separately.
String DesignValue(const TComponent* component)
{
    String value = StateOf(component);
    // The hint is read through TControl, so a component of another kind keeps its bare state.
    // EditMeanFilter, with the text 0 and a hint, becomes "0 ? " followed by the hint, while
    // EditMedian, which has none, stays "0".
    if (const auto* control = dynamic_cast<const TControl*>(component))
        if (!control->Hint().empty())
            value += L" ? " + control->Hint();
    return value;
}

// Lists the controls page by page for the reader; the tests find them by name, so the order
// carries no meaning. Each check box, radio button, edit, combo, radio group or colour box that
// the options file stores needs a row, because the key test compares the file's keys with these
// names in both directions.
const std::vector<TExpectedControl>& ExpectedOptionControls()
{
    // Built on the first call and kept until the process ends, so the returned reference stays
    // valid. A row without a fourth value expects an enabled control. Rows marked false follow
    // from the design state of their switch: the threshold kind starts at #0, so the factor edit
    // is enabled and EditThresFixed is not.
    static const std::vector<TExpectedControl> controls = {
        // Page "Farbauswahl".
        {L"RadioGroupColor", L"TRadioGroup", L"Farbe: grau|rot|grün|blau #-1"},
        {L"CheckBoxInvertImage", L"TCheckBox", L"Bild invertieren [ ]"},
        {L"CheckBoxAbsoluteValueDifference", L"TCheckBox", L"Betrag Differenzbild [ ]"},
        // Page "Analysebereich".
        {L"GroupBoxAnalysisRegions", L"TGroupBox", L"Analysebereiche"},
        {L"CheckBoxActivateCircle", L"TCheckBox", L"Einschluss verwenden [ ]"},
        {L"CheckBoxActivateBorder", L"TCheckBox", L"Ausschluss verwenden [ ]"},
        {L"CheckBoxActivateTest", L"TCheckBox", L"Testbereich verkleinern [ ]"},
        {L"ButtonRegionSelect", L"TButton", L"Analysebereich einstellen"},
        // Page "Bild".
        {L"GroupBoxPreprocessing", L"TGroupBox", L"Bildvorverarbeitung"},
        {L"LabelMedianBackground", L"TLabel", L"Medianfilter Hintergrund"},
        {L"EditMedianBackground", L"TEdit",
         L"0 ? 0 bedeutet es wird keine hintergrundkorrektur durchgeführt"},
        {L"LabelMedian", L"TLabel", L"Medianfilter"},
        {L"EditMedian", L"TEdit", L"0"},
        {L"LabelMeanFilter", L"TLabel", L"Mittelwertfilter"},
        {L"EditMeanFilter", L"TEdit", L"0 ? 0 bedeutet es wird kein Mittelwertfilter verwendet"},
        {L"LabelThresholdKind", L"TLabel", L"Schwellenbestimmung Objekte"},
        {L"ComboBoxThresholdKind", L"TComboBox", L"SIS|Bimodal|Bimodal log|Fest #0"},
        {L"LabelThresObject", L"TLabel", L"Schwelle Objekte Faktor"},
        {L"EditRelThresCol", L"TEdit", L"1.0"},
        {L"LabelThresFixed", L"TLabel", L"Feste Schwelle", false},
        {L"EditThresFixed", L"TEdit", L"128", false},
        {L"GroupBoxArtefacts", L"TGroupBox", L"Artefakte"},
        {L"CheckBoxExclFormPre", L"TCheckBox", L"Artefaktkorrektur [ ]"},
        {L"LabelRelThresForm", L"TLabel", L"Schwelle Artefakte", false},
        {L"EditRelThresForm", L"TEdit", L"0.8", false},
        {L"LabelFormExcl", L"TLabel", L"Formfaktor Grenze", false},
        {L"EditFormExcl", L"TEdit", L"1", false},
        {L"CheckBoxExclFormLower", L"TCheckBox", L" [ ]", false},
        {L"LabelCheckBoxExclFormLower", L"TLabel",
         L"Ausschluss von Objekten mit kleinerem Formfaktor", false},
        // Page "Objekte".
        {L"GroupBoxObjectSelection", L"TGroupBox", L"Kriterien für Objektauswahl"},
        {L"LabelMinimum", L"TLabel", L"Minimum"},
        {L"LabelMaximum", L"TLabel", L"Maximum"},
        {L"LabelSize", L"TLabel", L"Größe [Pixel]"},
        {L"EditMinSize", L"TEdit", L"0"},
        {L"EditMaxSize", L"TEdit", L"10000"},
        {L"LabelBright", L"TLabel", L"Helligkeit"},
        {L"EditMinBright", L"TEdit", L"0"},
        {L"EditMaxBright", L"TEdit", L"255"},
        {L"LabelFormFactor", L"TLabel", L"Formfaktor"},
        {L"EditMinFormFaktor", L"TEdit", L"0"},
        {L"EditMaxFormFaktor", L"TEdit", L"1"},
        {L"GroupBoxInclusions", L"TGroupBox", L"Einschlüsse"},
        {L"CheckBoxRemoveHoles", L"TCheckBox", L"Einschlüsse entfernen [ ]"},
        {L"GroupBoxExclusions", L"TGroupBox", L"Ausschlüsse"},
        {L"CheckBoxExcludeEdgeElements", L"TCheckBox", L"Randelemente ausschließen [ ]"},
        // Page "Trennung": everything but the switch waits for it.
        {L"GroupBoxSeparation", L"TGroupBox", L"Objektbereiche trennen"},
        {L"CheckBoxSeparation", L"TCheckBox", L"Bereiche trennen [ ]"},
        {L"GroupBoxSeparationRegion", L"TGroupBox", L"Trennungsparameter", false},
        {L"RadioButtonFastWS", L"TRadioButton", L"Schneller Watershed [ ]", false},
        {L"RadioButtonExactWS", L"TRadioButton", L"Exakter Watershed [x]", false},
        {L"LabelEditPercentile", L"TLabel", L"Trennschärfe", false},
        {L"EditWaterShedPercentile", L"TEdit", L"1.0", false},
        {L"GroupBoxExclusion", L"TGroupBox", L"Ausschlusskriterien", false},
        {L"CheckBoxConvexity", L"TCheckBox", L"Konvexität kleiner als [ ]", false},
        {L"EditConvexity", L"TEdit", L"1.0", false},
        {L"CheckBoxArea", L"TCheckBox", L"Größe größer als [ ]", false},
        {L"EditAreaExclusion", L"TEdit", L"0.0", false},
        {L"CheckBoxForm", L"TCheckBox", L"Formfaktor kleiner als [ ]", false},
        {L"EditFormExclusion", L"TEdit", L"1.0", false},
        // Page "Testergebnis".
        {L"GroupBoxAllObjects", L"TGroupBox", L"Alle Objekte"},
        {L"LabelResSize", L"TLabel", L"Größe"},
        {L"LabelResBright", L"TLabel", L"Helligkeit"},
        {L"LabelResForm", L"TLabel", L"Formfaktor"},
        {L"LabelResConv", L"TLabel", L"Konvexität"},
        {L"LabelResUnit", L"TLabel", L"px"},
        {L"GroupBoxInfoObject", L"TGroupBox", L"Info gewähltes Objekt"},
        {L"LabelResSizeSingle", L"TLabel", L"Größe"},
        {L"LabelResBrightSingle", L"TLabel", L"Helligkeit"},
        {L"LabelResFormSingle", L"TLabel", L"Formfaktor"},
        {L"LabelResConvSingle", L"TLabel", L"Konvexität"},
        {L"LabelResUnitSingle", L"TLabel", L"px"},
        {L"GroupBoxThreshold", L"TGroupBox", L"Schwelle"},
        {L"Label9", L"TLabel", L"Schwelle : "},
        // Page "Parameter".
        {L"CheckListResults", L"TCheckListBox", L"0 items"},
        {L"ButtonSelectAll", L"TButton", L"Alles wählen"},
        {L"ButtonReleaseAll", L"TButton", L"Auswahl löschen"},
        {L"LabelStatistic", L"TLabel", L"Statistikoption"},
        {L"ComboBoxStatistic", L"TComboBox",
         L"Standardabweichung|Median #0 ? Wählen Sie hier aus welche statistische Operation "
         L"durchgeführt werden soll"},
        // Page "Maßstab".
        {L"GroupBoxMeasure", L"TGroupBox", L"Maßstab setzen"},
        {L"EditMeasure", L"TEdit", L"", false},
        {L"ButtonMeasure", L"TButton", L"Maßstab grafisch ermitteln", false},
        {L"ComboBoxMeasureUnit", L"TComboBox",
         L"Pixel/nm|Pixel/µm|Pixel/mm|Pixel/cm|Pixel/m|Pixel/km #2", false},
        {L"CheckBoxUseUnit", L"TCheckBox", L"Einheiten verwenden [ ]"},
        // Page "Histogramm".
        {L"GroupBoxHistogram", L"TGroupBox", L"Histogramm"},
        {L"LabelHistogramKind", L"TLabel", L"Parameter"},
        {L"ComboBoxHistogramKind", L"TComboBox", L" #-1"},
        {L"LabeledEditHistogramMin", L"TLabeledEdit", L"Minimum: 0", false},
        {L"LabeledEditHistogramMax", L"TLabeledEdit", L"Maximum: 100", false},
        {L"LabeledEditHistogramNumber", L"TLabeledEdit", L"Anzahl Klassen: 8", false},
        {L"CheckBoxAutoMinMax", L"TCheckBox", L"Grenzen automatisch setzen [x]"},
        // Page "Markierungen".
        {L"GroupBoxResultDisplay", L"TGroupBox", L"Ergebnisanzeige"},
        {L"LabelColorIncl", L"TLabel", L"Einschluss Analyse"},
        {L"PanelButtonColorIncl", L"TPanel", L""},
        {L"ButtonColorIncl", L"TButton", L"..."},
        {L"LabelColorManualIncl", L"TLabel", L"Manueller Einschluss"},
        {L"PanelButtonColorManualIncl", L"TPanel", L""},
        {L"ButtonColorManualIncl", L"TButton", L"..."},
        {L"LabelColorManualExcl", L"TLabel", L"Manueller Ausschluss"},
        {L"PanelButtonColorManualExcl", L"TPanel", L""},
        {L"ButtonColorManualExcl", L"TButton", L"..."},
        {L"LabelColorExclAna", L"TLabel", L"Ausschluss Analyse"},
        {L"PanelButtonColorExclAna", L"TPanel", L""},
        {L"ButtonColorExclAna", L"TButton", L"..."},
        {L"LabelColorShape", L"TLabel", L"Markierungen"},
        {L"PanelButtonColorShape", L"TPanel", L""},
        {L"ButtonColorShape", L"TButton", L"..."},
        {L"GroupBoxRegionColors", L"TGroupBox", L"Analysebereich - Auswahl"},
        {L"LabelColorBoxInclusion", L"TLabel", L"Einschluss"},
        {L"ColorBoxInclusion", L"TColorBox", L"00FF00"},
        {L"LabelColorBoxExclusion", L"TLabel", L"Ausschluss"},
        {L"ColorBoxExclusion", L"TColorBox", L"0000FF"},
        {L"LabelColorBoxTest", L"TLabel", L"Testbereich"},
        {L"ColorBoxTest", L"TColorBox", L"FF0000"},
        // Page "Speichern".
        {L"GroupBoxResultFiles", L"TGroupBox", L"Ergebnisdateien"},
        {L"LabelResultFile", L"TLabel", L"Ergebnisdatei"},
        {L"EditResultFile", L"TEdit", L""},
        {L"ButtonResultFile", L"TButton", L"..."},
        {L"EditResultFileDetail", L"TEdit", L""},
        {L"ButtonResultFileDetail", L"TButton", L"..."},
        {L"CheckBoxResultDetail", L"TCheckBox", L"Detailergebnisse speichern [ ]"},
        {L"RadioGroupSaveKind", L"TRadioGroup", L": Text|Excel #0"},
        // Page "Drucken".
        {L"GroupBoxPrint", L"TGroupBox", L"Drucken"},
        {L"LabelPrintFile", L"TLabel", L"Druckvorlage"},
        {L"EditPrintFile", L"TEdit", L""},
        {L"SpeedButtonPrintTemplate", L"TSpeedButton", L"..."},
        // Page "TMP": disabled edits only the region dialog changes.
        {L"LabelExclLeft", L"TLabel", L"links"},
        {L"EditExclLeft", L"TEdit", L"1", false},
        {L"LabelExclRight", L"TLabel", L"rechts"},
        {L"EditExclRight", L"TEdit", L"1", false},
        {L"LabelExclUp", L"TLabel", L"oben"},
        {L"EditExclUp", L"TEdit", L"1", false},
        {L"LabelExclDown", L"TLabel", L"unten"},
        {L"EditExclDown", L"TEdit", L"1", false},
        {L"LabelSmallExclLeft", L"TLabel", L"Position links"},
        {L"EditSmallExclLeft", L"TEdit", L"10", false},
        {L"LabelSmallExclUp", L"TLabel", L"Position oben"},
        {L"EditSmallExclUp", L"TEdit", L"10", false},
        {L"LabelSmallWidth", L"TLabel", L"Breite"},
        {L"EditSmallWidth", L"TEdit", L"100", false},
        {L"LabelSmallHeight", L"TLabel", L"Höhe"},
        {L"EditSmallHeight", L"TEdit", L"100", false},
        {L"LabelExclX", L"TLabel", L"Mittelpunkt x-Koord."},
        {L"EditExclX", L"TEdit", L"100", false},
        {L"LabelExclY", L"TLabel", L"Mittelpunkt y-Koord."},
        {L"EditExclY", L"TEdit", L"100", false},
        {L"LabelExclDiam", L"TLabel", L"Durchmesser in Pixel"},
        {L"EditExclDiam", L"TEdit", L"100", false},
        {L"EditProgram", L"TEdit", L"", false},
        // Outside the pages; without a test picture neither test button can be used.
        {L"ButtonTestStart", L"TButton", L"Testanalyse Start", false},
        {L"ButtonTestStop", L"TButton", L"Testanalyse Stop", false},
        {L"CheckBoxStepWise", L"TCheckBox", L"Schrittweise Testanalyse [x]"},
    };
    return controls;
}
