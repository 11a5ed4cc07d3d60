// The options form's component tree: the frame (previews, button column, status bar, page
// control, dialogs) and one page after the other, with the design captions, hints, defaults
// and enabled states. The design states agree with the enabling rules for the design defaults.

#include "app/options/FormOptions.h"
#include "platform/ui/FormBuilder.h"

namespace
{

// Shared by the help memos and the picture strip, so a change here recolours both.
constexpr TColor clCream = 0xF0FBFF;
constexpr int MemoWidth = 230;

// The page is built without a parent and attached through SetPageControl, which makes it a tab of
// the control. PageControl1 must therefore exist before the first page is built. The form is the
// owner, so the page's lifetime follows the form and not the page control.
TTabSheet* BuildPage(TFormOptions* form, TPageControl* pages, const String& name,
                     const wchar_t* caption)
{
    TTabSheet* page = Build<TTabSheet>(form, nullptr, name, {{L"Caption", caption}});
    page->SetPageControl(pages);
    return page;
}

// The read-only help text on the right of a page; its lines come from the language file.
TMemo* BuildHelpMemo(TFormOptions* form, TTabSheet* page, const wchar_t* name)
{
    // Aligned right with a fixed width, the memo takes its strip from the page and follows the
    // page's height. The groups use fixed coordinates counted from the left edge, so a wider memo
    // can run into them on a narrow form.
    return Build<TMemo>(form, page, name,
                        {{L"Align", alRight},
                         {L"Width", MemoWidth},
                         {L"ReadOnly", true},
                         {L"ScrollBars", ssVertical},
                         {L"Color", clCream}});
}

// A control with a caption at its place.
template <class T>
T* BuildCaptioned(TFormOptions* form, TWinControl* parent, const String& name,
                  const wchar_t* caption, TRect bounds)
{
    // The bounds are set after creation, so they replace whatever size the control starts with.
    // TRect takes edges, not sizes: TRect(8, 8, 408, 196) gives a control 400 wide and 188 high.
    T* control = Build<T>(form, parent, name, {{L"Caption", caption}});
    control->SetBoundsRect(bounds);
    return control;
}

// The group returned is passed on as the parent of the controls inside it. Their coordinates count
// from the group's own corner, so moving a group on its page moves its content without further
// edits.
TGroupBox* BuildGroup(TFormOptions* form, TWinControl* parent, const String& name,
                      const wchar_t* caption, TRect bounds)
{
    return BuildCaptioned<TGroupBox>(form, parent, name, caption, bounds);
}

// No size is given, so the width is left to the label. Labels beside an edit are placed 4 pixels
// lower than the edit, for instance 26 beside 22, which brings the two texts to about the same
// height.
TLabel* BuildLabel(TFormOptions* form, TWinControl* parent, const String& name,
                   const wchar_t* caption, int left, int top)
{
    return Build<TLabel>(form, parent, name,
                         {{L"Caption", caption}, {L"Left", left}, {L"Top", top}});
}

// SetBounds takes width and height where TRect takes the right and bottom edges; mixing the two up
// gives wrong sizes without a compile error. The text is a design default and stays until other
// code writes the field.
TEdit* BuildEdit(TFormOptions* form, TWinControl* parent, const String& name, const wchar_t* text,
                 int left, int top, int width = 80)
{
    TEdit* edit = Build<TEdit>(form, parent, name, {{L"Text", text}});
    edit->SetBounds(left, top, width, 21);
    return edit;
}

// The width is turned into a right edge for the rectangle: left 12 and width 200 end at 212. A box
// with an edit beside it at 220 passes 200 for this reason, as the default of 300 would reach
// under the edit.
TCheckBox* BuildCheckBox(TFormOptions* form, TWinControl* parent, const String& name,
                         const wchar_t* caption, int left, int top, int width = 300)
{
    return BuildCaptioned<TCheckBox>(form, parent, name, caption,
                                     TRect(left, top, left + width, top + 17));
}

// The height is fixed at 25, so rows 32 apart leave a gap of 7 pixels: a button at 28 ends at 53
// and the next one starts at 60.
TButton* BuildButton(TFormOptions* form, TWinControl* parent, const String& name,
                     const wchar_t* caption, int left, int top, int width)
{
    return BuildCaptioned<TButton>(form, parent, name, caption,
                                   TRect(left, top, left + width, top + 25));
}

// The entries come as one string with a line break between them, and their order fixes the
// ItemIndex values. The style allows no typed text. No entry is selected here; callers that need a
// default set ItemIndex afterwards, when the entries exist.
TComboBox* BuildDropDownList(TFormOptions* form, TWinControl* parent, const String& name,
                             const wchar_t* items, int left, int top, int width)
{
    return Build<TComboBox>(form, parent, name,
                            {{L"Style", csDropDownList},
                             {L"Items", items},
                             {L"Left", left},
                             {L"Top", top},
                             {L"Width", width}});
}

// AutoSize is off because the caption is emptied before a test and filled again later; a field
// that followed its text would shrink to nothing in between. Left 110 and width 150 put the right
// edge at 260, and the unit labels at 268 rely on that.
TStaticText* BuildResultText(TFormOptions* form, TWinControl* parent, const String& name, int top)
{
    return Build<TStaticText>(form, parent, name,
                              {{L"Left", 110},
                               {L"Top", top},
                               {L"Width", 150},
                               {L"Height", 17},
                               {L"AutoSize", false},
                               {L"BorderStyle", sbsSunken}});
}

// The caption is emptied explicitly so that no text shows on the panel. Callers that align the
// panel afterwards pass zero for the sides the alignment will set, or an empty rectangle when it
// sets them all.
TPanel* BuildPanel(TFormOptions* form, TWinControl* parent, const String& name, TRect bounds,
                   TBevelCut bevel)
{
    TPanel* panel = Build<TPanel>(form, parent, name, {{L"Caption", L""}, {L"BevelOuter", bevel}});
    panel->SetBoundsRect(bounds);
    return panel;
}

// The style comes before the selection because it decides which colours the list holds. Custom
// colours are not among the flags, so the default passed in has to be one of the standard colours
// to be found in the list.
TColorBox* BuildColorBox(TFormOptions* form, TWinControl* parent, const String& name, int top,
                         TColor colour)
{
    TColorBox* box =
        Build<TColorBox>(form, parent, name, {{L"Left", 150}, {L"Top", top}, {L"Width", 145}});
    box->SetColorStyle(cbStandardColors | cbPrettyNames);
    box->SetSelected(colour);
    return box;
}

} // namespace

// Has to run before the page builders, since they hang their sheets on PageControl1, which is
// created at the end. Every component is owned by the form; the parent argument decides where a
// control appears, and the dialogs, which have no place on the form, get none.
void TFormOptions::BuildFrame()
{
    // The dialogs are created once and kept, so settings made on them last from one use to the
    // next.
    ColorDialog1 = Build<TColorDialog>(this, nullptr, L"ColorDialog1");
    OpenDialogPrint = Build<TOpenDialog>(
        this, nullptr, L"OpenDialogPrint",
        {{L"Filter", L"Report template (*.html)|*.html"}, {L"DefaultExt", L"html"}});
    // A filter is a list of pairs, text then pattern, separated by bars. An odd number of parts
    // would shift the patterns onto the wrong texts.
    OpenDialogEinstellungen =
        Build<TOpenDialog>(this, nullptr, L"OpenDialogEinstellungen",
                           {{L"Title", L"Einstellungen öffnen"},
                            {L"Filter", L"Einstellungen (*.ini)|*.ini|Alle Dateien|*.*"}});
    // DefaultExt completes a name typed without an extension: "probe" becomes "probe.ini". The
    // matching open dialog is built without it.
    SaveDialogEinstellungen =
        Build<TSaveDialog>(this, nullptr, L"SaveDialogEinstellungen",
                           {{L"Title", L"Einstellungen speichern"},
                            {L"Filter", L"Einstellungen (*.ini)|*.ini|Alle Dateien|*.*"},
                            {L"DefaultExt", L"ini"}});
    SaveDialogErgebnisAsText = Build<TSaveDialog>(
        this, nullptr, L"SaveDialogErgebnisAsText",
        {{L"Filter", L"Text (*.txt)|*.txt|Alle Dateien|*.*"}, {L"DefaultExt", L"txt"}});
    SaveDialogErgebnisAsExcel = Build<TSaveDialog>(
        this, nullptr, L"SaveDialogErgebnisAsExcel",
        {{L"Filter", L"Excel (*.xls)|*.xls|Alle Dateien|*.*"}, {L"DefaultExt", L"xls"}});

    // Panels are addressed by their position. The test analysis writes the picture size, such as
    // "640 x 480", into index 3, the fourth panel with a width of 100. Inserting or removing a
    // panel before it sends that text to another place.
    StatusBar1 = Build<TStatusBar>(this, this, L"StatusBar1");
    for (int width : {200, 130, 100, 100, 50})
        StatusBar1->Panels()->Add()->SetWidth(width);

    // Only the height of 260 counts here: alTop stretches the strip to the width of the form, so
    // the zero right edge is no mistake to repair with a number.
    PanelImages = BuildPanel(this, this, L"PanelImages", TRect(0, 0, 0, 260), bvNone);
    PanelImages->SetAlign(alTop);
    PanelImages->SetColor(clCream);
    // Both preview frames are 488 by 244. The left one ends at 496 and the right one starts at
    // 504, which keeps the same 8 pixels between them as at the outer edge.
    PanelLeft = BuildPanel(this, PanelImages, L"PanelLeft", TRect(8, 8, 496, 252), bvLowered);
    // The inset of 2 pixels on each side leaves the bevel of the outer panel uncovered: 488 less 4
    // gives 484, and 244 less 4 gives 240.
    PanelImageOpt = BuildPanel(this, PanelLeft, L"PanelImageOpt", TRect(2, 2, 486, 242), bvNone);
    // Stretch without Proportional makes the picture fill the panel in both directions. The aspect
    // is then right only as long as the panel around it has the shape of the picture.
    ImageOpt =
        Build<TImage>(this, PanelImageOpt, L"ImageOpt", {{L"Align", alClient}, {L"Stretch", true}});
    PanelRight = BuildPanel(this, PanelImages, L"PanelRight", TRect(504, 8, 992, 252), bvLowered);
    // The mouse handler of the test analysis turns control positions into picture pixels on the
    // assumption that the picture is scaled in proportion and centred. In a control of 480 by 240,
    // a picture of 960 by 240 is halved to 480 by 120 and starts at row 60. Changing Proportional
    // or Center here would make the handler report values for the wrong object.
    ImageOptSmall = Build<TImage>(
        this, PanelRight, L"ImageOptSmall",
        {{L"Align", alClient}, {L"Stretch", true}, {L"Proportional", true}, {L"Center", true}});
    // Without margins the client-aligned picture would reach right up to the bevel of its panel.
    ImageOptSmall->SetAlignWithMargins(true);

    // Takes the space that the picture strip and the status bar leave over, so its own rectangle
    // can stay empty.
    PanelBottom = BuildPanel(this, this, L"PanelBottom", TRect(), bvNone);
    PanelBottom->SetAlign(alClient);
    // Only the width of 180 matters, as alRight sets the rest. The buttons inside are 164 wide and
    // start at 8, which leaves 8 pixels on the right as well.
    PanelButtons = BuildPanel(this, PanelBottom, L"PanelButtons", TRect(0, 0, 180, 0), bvNone);
    PanelButtons->SetAlign(alRight);
    // Without a test picture (state 0) neither test button can be used.
    ButtonTestStart =
        BuildButton(this, PanelButtons, L"ButtonTestStart", L"Testanalyse Start", 8, 28, 164);
    ButtonTestStart->SetEnabled(false);
    ButtonTestStop =
        BuildButton(this, PanelButtons, L"ButtonTestStop", L"Testanalyse Stop", 8, 60, 164);
    ButtonTestStop->SetEnabled(false);
    // The width of 170 ends at 178, just inside the panel; the default of 300 would be cut off.
    // The test analysis reads this box when a test starts, so a click during a run takes effect
    // with the next one.
    CheckBoxStepWise = BuildCheckBox(this, PanelButtons, L"CheckBoxStepWise",
                                     L"Schrittweise Testanalyse", 8, 94, 170);
    CheckBoxStepWise->SetChecked(true);
    // The kind brings a caption of its own along with the button's role in the dialog. The caption
    // is therefore listed after it, to replace the standard text; the cancel button keeps the one
    // its kind supplies.
    BitBtnOk = Build<TBitBtn>(this, PanelButtons, L"BitBtnOk",
                              {{L"Kind", bkOK}, {L"Caption", L"Übernehmen"}});
    BitBtnOk->SetBounds(8, 150, 164, 25);
    BitBtnCancel = Build<TBitBtn>(this, PanelButtons, L"BitBtnCancel", {{L"Kind", bkCancel}});
    BitBtnCancel->SetBounds(8, 182, 164, 25);

    // Fills what the button column leaves of the lower panel. The sheets are added to it by the
    // page builders.
    PageControl1 = Build<TPageControl>(this, PanelBottom, L"PageControl1", {{L"Align", alClient}});
}

// The colour choice has no ItemIndex here, so no channel is selected until the options are loaded
// into the controls.
void TFormOptions::BuildPageColor()
{
    TabSheetColor = BuildPage(this, PageControl1, L"TabSheetColor", L"Farbauswahl");
    // The position of an entry is its ItemIndex: grey 0, red 1, green 2, blue 3. Translating the
    // texts is harmless, but reordering them changes what a given index means to code that reads
    // it.
    RadioGroupColor = Build<TRadioGroup>(this, TabSheetColor, L"RadioGroupColor",
                                         {{L"Caption", L"Farbe"},
                                          {L"Items", L"grau\nrot\ngrün\nblau"},
                                          {L"Left", 8},
                                          {L"Top", 8},
                                          {L"Width", 200},
                                          {L"Height", 110}});
    CheckBoxInvertImage =
        BuildCheckBox(this, TabSheetColor, L"CheckBoxInvertImage", L"Bild invertieren", 8, 132);
    // Like the colour group, this box gets its click handler from the test analysis, which then
    // rebuilds the left preview. The handler is attached to the finished control, so the box has
    // to be built by then.
    CheckBoxAbsoluteValueDifference = BuildCheckBox(
        this, TabSheetColor, L"CheckBoxAbsoluteValueDifference", L"Betrag Differenzbild", 8, 156);
    MemoColor = BuildHelpMemo(this, TabSheetColor, L"MemoColor");
}

// The page holds just the switches and the button. The numbers that belong to them, such as
// margins, circle and test area, sit in edits on the hidden page that BuildPageTmp makes.
void TFormOptions::BuildPageExclusion()
{
    TabSheetExclusion = BuildPage(this, PageControl1, L"TabSheetExclusion", L"Analysebereich");
    GroupBoxAnalysisRegions = BuildGroup(this, TabSheetExclusion, L"GroupBoxAnalysisRegions",
                                         L"Analysebereiche", TRect(8, 8, 328, 160));
    TWinControl* group = GroupBoxAnalysisRegions;
    CheckBoxActivateCircle =
        BuildCheckBox(this, group, L"CheckBoxActivateCircle", L"Einschluss verwenden", 12, 24);
    CheckBoxActivateBorder =
        BuildCheckBox(this, group, L"CheckBoxActivateBorder", L"Ausschluss verwenden", 12, 50);
    // Decides where a test takes its area from. Checked, the position and size come from the
    // EditSmall fields and the inclusion circle is widened until it no longer limits anything;
    // unchecked, the area is what the four exclusion margins leave over.
    CheckBoxActivateTest =
        BuildCheckBox(this, group, L"CheckBoxActivateTest", L"Testbereich verkleinern", 12, 76);
    ButtonRegionSelect =
        BuildButton(this, group, L"ButtonRegionSelect", L"Analysebereich einstellen", 12, 108, 200);
    MemoExclusion = BuildHelpMemo(this, TabSheetExclusion, L"MemoExclusion");
}

// Two groups share the page. The rows are 28 pixels apart, with the labels at 12 and the inputs in
// one column at 220.
void TFormOptions::BuildPageAnalysisI()
{
    TabSheetAnalysisI = BuildPage(this, PageControl1, L"TabSheetAnalysisI", L"Bild");
    GroupBoxPreprocessing = BuildGroup(this, TabSheetAnalysisI, L"GroupBoxPreprocessing",
                                       L"Bildvorverarbeitung", TRect(8, 8, 408, 196));
    TWinControl* group = GroupBoxPreprocessing;
    LabelMedianBackground =
        BuildLabel(this, group, L"LabelMedianBackground", L"Medianfilter Hintergrund", 12, 26);
    // The text 0 stands for "no background correction", as the hint tells the user. The design
    // default therefore leaves this step off.
    EditMedianBackground = BuildEdit(this, group, L"EditMedianBackground", L"0", 220, 22);
    EditMedianBackground->SetHint(L"0 bedeutet es wird keine hintergrundkorrektur durchgeführt");
    LabelMedian = BuildLabel(this, group, L"LabelMedian", L"Medianfilter", 12, 54);
    EditMedian = BuildEdit(this, group, L"EditMedian", L"0", 220, 50);
    LabelMeanFilter = BuildLabel(this, group, L"LabelMeanFilter", L"Mittelwertfilter", 12, 82);
    EditMeanFilter = BuildEdit(this, group, L"EditMeanFilter", L"0", 220, 78);
    EditMeanFilter->SetHint(L"0 bedeutet es wird kein Mittelwertfilter verwendet");
    LabelThresholdKind =
        BuildLabel(this, group, L"LabelThresholdKind", L"Schwellenbestimmung Objekte", 12, 110);
    // The index follows the order of the entries, from 0 for SIS to 3 for the fixed threshold. The
    // value for that last kind is entered in EditThresFixed two rows further down.
    ComboBoxThresholdKind = BuildDropDownList(this, group, L"ComboBoxThresholdKind",
                                              L"SIS\nBimodal\nBimodal log\nFest", 220, 106, 120);
    ComboBoxThresholdKind->SetItemIndex(0);
    LabelThresObject =
        BuildLabel(this, group, L"LabelThresObject", L"Schwelle Objekte Faktor", 12, 138);
    EditRelThresCol = BuildEdit(this, group, L"EditRelThresCol", L"1.0", 220, 134);
    LabelThresFixed = BuildLabel(this, group, L"LabelThresFixed", L"Feste Schwelle", 12, 166);
    EditThresFixed = BuildEdit(this, group, L"EditThresFixed", L"128", 220, 162);

    GroupBoxArtefacts = BuildGroup(this, TabSheetAnalysisI, L"GroupBoxArtefacts", L"Artefakte",
                                   TRect(8, 212, 408, 344));
    // The variable now points to the second group, so the controls from here on land in it and
    // their coordinates start again at its corner. Building one of them before this assignment
    // would draw it over the first group.
    group = GroupBoxArtefacts;
    CheckBoxExclFormPre =
        BuildCheckBox(this, group, L"CheckBoxExclFormPre", L"Artefaktkorrektur", 12, 22);
    LabelRelThresForm =
        BuildLabel(this, group, L"LabelRelThresForm", L"Schwelle Artefakte", 12, 52);
    EditRelThresForm = BuildEdit(this, group, L"EditRelThresForm", L"0.8", 220, 48);
    LabelFormExcl = BuildLabel(this, group, L"LabelFormExcl", L"Formfaktor Grenze", 12, 80);
    EditFormExcl = BuildEdit(this, group, L"EditFormExcl", L"1", 220, 76);
    // The box has no caption and is just 17 wide; its text is a label of its own that starts at
    // 32, 3 pixels after the box ends at 29. A change of the wording belongs in the label.
    CheckBoxExclFormLower = BuildCheckBox(this, group, L"CheckBoxExclFormLower", L"", 12, 106, 17);
    LabelCheckBoxExclFormLower =
        BuildLabel(this, group, L"LabelCheckBoxExclFormLower",
                   L"Ausschluss von Objekten mit kleinerem Formfaktor", 32, 106);
    MemoAnalysisI = BuildHelpMemo(this, TabSheetAnalysisI, L"MemoAnalysisI");
}

// The first group is a small table: the limits stand in two columns at 160 and 260, each headed by
// a label with the same left edge. An edit is 80 wide, so 20 pixels stay free between them.
void TFormOptions::BuildPageAnalysisII()
{
    TabSheetAnalysisII = BuildPage(this, PageControl1, L"TabSheetAnalysisII", L"Objekte");
    GroupBoxObjectSelection = BuildGroup(this, TabSheetAnalysisII, L"GroupBoxObjectSelection",
                                         L"Kriterien für Objektauswahl", TRect(8, 8, 408, 134));
    TWinControl* group = GroupBoxObjectSelection;
    LabelMinimum = BuildLabel(this, group, L"LabelMinimum", L"Minimum", 160, 20);
    LabelMaximum = BuildLabel(this, group, L"LabelMaximum", L"Maximum", 260, 20);
    LabelSize = BuildLabel(this, group, L"LabelSize", L"Größe [Pixel]", 12, 44);
    // The pairs start as wide ranges: 0 to 10000 pixels for the size, 0 to 255 for the brightness,
    // which is the full span of an eight-bit value, and 0 to 1 for the form factor.
    EditMinSize = BuildEdit(this, group, L"EditMinSize", L"0", 160, 40);
    EditMaxSize = BuildEdit(this, group, L"EditMaxSize", L"10000", 260, 40);
    LabelBright = BuildLabel(this, group, L"LabelBright", L"Helligkeit", 12, 72);
    EditMinBright = BuildEdit(this, group, L"EditMinBright", L"0", 160, 68);
    EditMaxBright = BuildEdit(this, group, L"EditMaxBright", L"255", 260, 68);
    LabelFormFactor = BuildLabel(this, group, L"LabelFormFactor", L"Formfaktor", 12, 100);
    EditMinFormFaktor = BuildEdit(this, group, L"EditMinFormFaktor", L"0", 160, 96);
    EditMaxFormFaktor = BuildEdit(this, group, L"EditMaxFormFaktor", L"1", 260, 96);

    // The groups follow each other with 8 pixels between them: the first ends at 134 and this one
    // starts at 142, it ends at 192 and the next starts at 200. A taller group means moving those
    // below it.
    GroupBoxInclusions = BuildGroup(this, TabSheetAnalysisII, L"GroupBoxInclusions", L"Einschlüsse",
                                    TRect(8, 142, 408, 192));
    CheckBoxRemoveHoles = BuildCheckBox(this, GroupBoxInclusions, L"CheckBoxRemoveHoles",
                                        L"Einschlüsse entfernen", 12, 22);
    GroupBoxExclusions = BuildGroup(this, TabSheetAnalysisII, L"GroupBoxExclusions", L"Ausschlüsse",
                                    TRect(8, 200, 408, 250));
    CheckBoxExcludeEdgeElements =
        BuildCheckBox(this, GroupBoxExclusions, L"CheckBoxExcludeEdgeElements",
                      L"Randelemente ausschließen", 12, 22);
    MemoAnalysisII = BuildHelpMemo(this, TabSheetAnalysisII, L"MemoAnalysisII");
}

// From top to bottom the page has the switch for the separation, its parameters, and the criteria
// that exclude objects.
void TFormOptions::BuildPageWaterShed()
{
    TabSheetWaterShed = BuildPage(this, PageControl1, L"TabSheetWaterShed", L"Trennung");
    GroupBoxSeparation = BuildGroup(this, TabSheetWaterShed, L"GroupBoxSeparation",
                                    L"Objektbereiche trennen", TRect(8, 8, 408, 56));
    CheckBoxSeparation =
        BuildCheckBox(this, GroupBoxSeparation, L"CheckBoxSeparation", L"Bereiche trennen", 12, 22);

    GroupBoxSeparationRegion = BuildGroup(this, TabSheetWaterShed, L"GroupBoxSeparationRegion",
                                          L"Trennungsparameter", TRect(8, 64, 408, 166));
    TWinControl* group = GroupBoxSeparationRegion;
    // Radio buttons exclude each other within one parent. Both methods have to stay in this group;
    // moved to different parents, they could be checked at the same time.
    RadioButtonFastWS = Build<TRadioButton>(this, group, L"RadioButtonFastWS",
                                            {{L"Caption", L"Schneller Watershed"},
                                             {L"Left", 12},
                                             {L"Top", 22},
                                             {L"Width", 200},
                                             {L"Height", 17}});
    // Checked in the design, so one of the two methods is selected from the start.
    RadioButtonExactWS = Build<TRadioButton>(this, group, L"RadioButtonExactWS",
                                             {{L"Caption", L"Exakter Watershed"},
                                              {L"Left", 12},
                                              {L"Top", 46},
                                              {L"Width", 200},
                                              {L"Height", 17},
                                              {L"Checked", true}});
    LabelEditPercentile = BuildLabel(this, group, L"LabelEditPercentile", L"Trennschärfe", 12, 76);
    EditWaterShedPercentile = BuildEdit(this, group, L"EditWaterShedPercentile", L"1.0", 220, 72);

    GroupBoxExclusion = BuildGroup(this, TabSheetWaterShed, L"GroupBoxExclusion",
                                   L"Ausschlußkriterien", TRect(8, 174, 408, 282));
    group = GroupBoxExclusion;
    // Each criterion is a row of a switch and its limit. The switch ends at 212 and the edit
    // starts at 220. The rows are 28 apart, and the edit sits 4 pixels higher than the box beside
    // it.
    CheckBoxConvexity =
        BuildCheckBox(this, group, L"CheckBoxConvexity", L"Konvexität kleiner als", 12, 24, 200);
    EditConvexity = BuildEdit(this, group, L"EditConvexity", L"1.0", 220, 20);
    CheckBoxArea = BuildCheckBox(this, group, L"CheckBoxArea", L"Größe größer als", 12, 52, 200);
    EditAreaExclusion = BuildEdit(this, group, L"EditAreaExclusion", L"0.0", 220, 48);
    CheckBoxForm =
        BuildCheckBox(this, group, L"CheckBoxForm", L"Formfaktor kleiner als", 12, 80, 200);
    EditFormExclusion = BuildEdit(this, group, L"EditFormExclusion", L"1.0", 220, 76);
    MemoWaterShed = BuildHelpMemo(this, TabSheetWaterShed, L"MemoWaterShed");
}

// The result fields start empty and are written by the test analysis. The upper group takes mean
// and deviation over the objects after a finished test, as in "12.34 ± 1.20"; the lower one takes
// the values of the object under the mouse, or "-" where there is none.
void TFormOptions::BuildPageResult()
{
    TabSheetResult = BuildPage(this, PageControl1, L"TabSheetResult", L"Testergebnis");
    MemoResults = BuildHelpMemo(this, TabSheetResult, L"MemoResults");
    // Fills the page beside the memo and carries the groups, so their coordinates count from this
    // panel.
    PanelResultLeft = BuildPanel(this, TabSheetResult, L"PanelResultLeft", TRect(), bvNone);
    PanelResultLeft->SetAlign(alClient);

    GroupBoxAllObjects = BuildGroup(this, PanelResultLeft, L"GroupBoxAllObjects", L"Alle Objekte",
                                    TRect(8, 8, 308, 140));
    TWinControl* group = GroupBoxAllObjects;
    LabelResSize = BuildLabel(this, group, L"LabelResSize", L"Größe", 12, 24);
    StaticTextResSize = BuildResultText(this, group, L"StaticTextResSize", 24);
    LabelResBright = BuildLabel(this, group, L"LabelResBright", L"Helligkeit", 12, 50);
    StaticTextResBright = BuildResultText(this, group, L"StaticTextResBright", 50);
    LabelResForm = BuildLabel(this, group, L"LabelResForm", L"Formfaktor", 12, 76);
    StaticTextResForm = BuildResultText(this, group, L"StaticTextResForm", 76);
    LabelResConv = BuildLabel(this, group, L"LabelResConv", L"Konvexität", 12, 102);
    StaticTextResConv = BuildResultText(this, group, L"StaticTextResConv", 102);
    // Stands 8 pixels after the result field, which ends at 260. Just the size row has a unit in
    // pixels; brightness, form factor and convexity are shown as plain numbers.
    LabelResUnit = BuildLabel(this, group, L"LabelResUnit", L"px", 268, 24);

    // Repeats the inner layout of the upper group with the same tops, so a quantity is found in
    // the same row of both. A new quantity needs a row in each of them, and a taller upper group
    // moves this one down.
    GroupBoxInfoObject = BuildGroup(this, PanelResultLeft, L"GroupBoxInfoObject",
                                    L"Info gewähltes Objekt", TRect(8, 148, 308, 280));
    group = GroupBoxInfoObject;
    LabelResSizeSingle = BuildLabel(this, group, L"LabelResSizeSingle", L"Größe", 12, 24);
    StaticTextResSizeSingle = BuildResultText(this, group, L"StaticTextResSizeSingle", 24);
    LabelResBrightSingle = BuildLabel(this, group, L"LabelResBrightSingle", L"Helligkeit", 12, 50);
    StaticTextResBrightSingle = BuildResultText(this, group, L"StaticTextResBrightSingle", 50);
    LabelResFormSingle = BuildLabel(this, group, L"LabelResFormSingle", L"Formfaktor", 12, 76);
    StaticTextResFormSingle = BuildResultText(this, group, L"StaticTextResFormSingle", 76);
    LabelResConvSingle = BuildLabel(this, group, L"LabelResConvSingle", L"Konvexität", 12, 102);
    StaticTextResConvSingle = BuildResultText(this, group, L"StaticTextResConvSingle", 102);
    LabelResUnitSingle = BuildLabel(this, group, L"LabelResUnitSingle", L"px", 268, 24);

    GroupBoxThreshold = BuildGroup(this, PanelResultLeft, L"GroupBoxThreshold", L"Schwelle",
                                   TRect(316, 8, 416, 140));
    // This is a start text. After a test the caption is put together again from the language
    // file's text and the threshold information.
    Label9 = BuildLabel(this, GroupBoxThreshold, L"Label9", L"Schwelle : ", 8, 24);
    // The group is 100 wide and the threshold text added later can be longer than that, so the
    // label has to break it into lines.
    Label9->SetWordWrap(true);
}

// The list of parameters gets its place here but no entries, so the two buttons beside it have
// nothing to act on until it is filled.
void TFormOptions::BuildPageSelectResults()
{
    TabSheetSelectResults = BuildPage(this, PageControl1, L"TabSheetSelectResults", L"Parameter");
    TWinControl* page = TabSheetSelectResults;
    CheckListResults =
        Build<TCheckListBox>(this, page, L"CheckListResults",
                             {{L"Left", 8}, {L"Top", 8}, {L"Width", 240}, {L"Height", 280}});
    ButtonSelectAll = BuildButton(this, page, L"ButtonSelectAll", L"Alles wählen", 260, 8, 140);
    ButtonReleaseAll =
        BuildButton(this, page, L"ButtonReleaseAll", L"Auswahl löschen", 260, 40, 140);
    LabelStatistic = BuildLabel(this, page, L"LabelStatistic", L"Statistikoption", 260, 84);
    // Index 0 is the standard deviation and index 1 the median. The selection below relies on that
    // order.
    ComboBoxStatistic = BuildDropDownList(this, page, L"ComboBoxStatistic",
                                          L"Standardabweichung\nMedian", 260, 102, 190);
    ComboBoxStatistic->SetItemIndex(0);
    ComboBoxStatistic->SetHint(
        L"Wählen Sie hier aus welche statistische Operation durchgeführt werden soll");
    MemoSelectParams = BuildHelpMemo(this, TabSheetSelectResults, L"MemoSelectParams");
}

// The unit and scale inputs share one row: the edit runs from 12 to 112 and the unit list from 124
// to 234. The button beneath is 222 wide and so ends at 234 too.
void TFormOptions::BuildPageMeasure()
{
    TabSheetMeasure = BuildPage(this, PageControl1, L"TabSheetMeasure", L"Maßstab");
    GroupBoxMeasure = BuildGroup(this, TabSheetMeasure, L"GroupBoxMeasure", L"Maßstab setzen",
                                 TRect(8, 8, 408, 150));
    TWinControl* group = GroupBoxMeasure;
    CheckBoxUseUnit =
        BuildCheckBox(this, group, L"CheckBoxUseUnit", L"Einheiten verwenden", 12, 22);
    // Has the same left edge as the edit and nearly the same top, 54 against 50. It starts hidden
    // because the two would be drawn over each other.
    LabelMeasure = BuildLabel(this, group, L"LabelMeasure", L"Maßstab", 12, 54);
    LabelMeasure->SetVisible(false);
    EditMeasure = BuildEdit(this, group, L"EditMeasure", L"", 12, 50, 100);
    // The compiler joins the two literals into one string. The line break at the end of the first
    // is needed, or the last two units would merge into the single entry "Pixel/mPixel/km".
    ComboBoxMeasureUnit = BuildDropDownList(this, group, L"ComboBoxMeasureUnit",
                                            L"Pixel/nm\nPixel/µm\nPixel/mm\nPixel/cm\nPixel/m\n"
                                            L"Pixel/km",
                                            124, 50, 110);
    // Selects pixels per millimetre, the third entry after nm and µm. A unit inserted before it
    // would shift the default to another one.
    ComboBoxMeasureUnit->SetItemIndex(2);
    ButtonMeasure =
        BuildButton(this, group, L"ButtonMeasure", L"Maßstab grafisch ermitteln", 12, 86, 222);
    MemoMeasure = BuildHelpMemo(this, TabSheetMeasure, L"MemoMeasure");
}

// The three number fields stand side by side at 12, 104 and 196; with a width of 80 they have 12
// pixels between them.
void TFormOptions::BuildPageHistogram()
{
    TabSheetHistogramm = BuildPage(this, PageControl1, L"TabSheetHistogramm", L"Histogramm");
    GroupBoxHistogram = BuildGroup(this, TabSheetHistogramm, L"GroupBoxHistogram", L"Histogramm",
                                   TRect(8, 8, 408, 200));
    TWinControl* group = GroupBoxHistogram;
    LabelHistogramKind = BuildLabel(this, group, L"LabelHistogramKind", L"Parameter", 12, 24);
    // The entries are left empty here, and for that reason no ItemIndex is set.
    ComboBoxHistogramKind =
        BuildDropDownList(this, group, L"ComboBoxHistogramKind", L"", 12, 40, 240);
    // EditLabel.Caption reaches the label that belongs to the edit. That label stands above the
    // edit and needs room of its own, which is why the row begins at 88 although the list starts
    // at 40.
    LabeledEditHistogramMin = Build<TLabeledEdit>(this, group, L"LabeledEditHistogramMin",
                                                  {{L"EditLabel.Caption", L"Minimum"},
                                                   {L"Text", L"0"},
                                                   {L"Left", 12},
                                                   {L"Top", 88},
                                                   {L"Width", 80}});
    LabeledEditHistogramMax = Build<TLabeledEdit>(this, group, L"LabeledEditHistogramMax",
                                                  {{L"EditLabel.Caption", L"Maximum"},
                                                   {L"Text", L"100"},
                                                   {L"Left", 104},
                                                   {L"Top", 88},
                                                   {L"Width", 80}});
    LabeledEditHistogramNumber = Build<TLabeledEdit>(this, group, L"LabeledEditHistogramNumber",
                                                     {{L"EditLabel.Caption", L"Anzahl Klassen"},
                                                      {L"Text", L"8"},
                                                      {L"Left", 196},
                                                      {L"Top", 88},
                                                      {L"Width", 80}});
    CheckBoxAutoMinMax =
        BuildCheckBox(this, group, L"CheckBoxAutoMinMax", L"Grenzen automatisch setzen", 12, 124);
    CheckBoxAutoMinMax->SetChecked(true);
    MemoHistogram = BuildHelpMemo(this, TabSheetHistogramm, L"MemoHistogram");
}

// The upper group is built from a table because its five rows differ just in names and texts. The
// lower group holds the three colours used to draw the analysis regions.
void TFormOptions::BuildPageMarker()
{
    TabSheetMarker = BuildPage(this, PageControl1, L"TabSheetMarker", L"Markierungen");
    GroupBoxResultDisplay = BuildGroup(this, TabSheetMarker, L"GroupBoxResultDisplay",
                                       L"Ergebnisanzeige", TRect(8, 8, 408, 180));
    TWinControl* group = GroupBoxResultDisplay;
    // The first three members are references to the form's pointers. An assignment through a row
    // therefore fills the form's own field; with plain pointers the loop would fill the table and
    // leave the form's fields as they were.
    struct TSwatchRow
    {
        TLabel*& Label;
        TPanel*& Panel;
        TButton*& Button;
        const wchar_t* Name;
        const wchar_t* Caption;
    };
    // The rows can be constant although the loop writes through them: const protects the
    // references, not the pointers they refer to. The order of the entries is the order on the
    // page.
    const TSwatchRow rows[] = {
        {LabelColorIncl, PanelButtonColorIncl, ButtonColorIncl, L"ColorIncl",
         L"Einschluss Analyse"},
        {LabelColorManualIncl, PanelButtonColorManualIncl, ButtonColorManualIncl,
         L"ColorManualIncl", L"Manueller Einschluss"},
        {LabelColorManualExcl, PanelButtonColorManualExcl, ButtonColorManualExcl,
         L"ColorManualExcl", L"Manueller Ausschluss"},
        {LabelColorExclAna, PanelButtonColorExclAna, ButtonColorExclAna, L"ColorExclAna",
         L"Ausschluss Analyse"},
        {LabelColorShape, PanelButtonColorShape, ButtonColorShape, L"ColorShape", L"Markierungen"},
    };
    int top = 22;
    // The tops run 22, 52, 82, 112, 142. The last button ends at 167, inside the group's height of
    // 172, so a sixth row needs a taller group and a lower position for the next one.
    for (const TSwatchRow& row : rows)
    {
        // The component names are put together from a prefix and the row's name, so "ColorIncl"
        // gives LabelColorIncl, PanelButtonColorIncl and ButtonColorIncl. Code that looks
        // components up by name depends on this. The prefix is made a String first, since two
        // plain literals pointers cannot be added.
        row.Label = BuildLabel(this, group, String(L"Label") + row.Name, row.Caption, 12, top + 4);
        // Serves as the colour swatch of the row. No colour is set here, so it has the panel's
        // default until the options supply one.
        row.Panel = BuildPanel(this, group, String(L"PanelButton") + row.Name,
                               TRect(170, top, 230, top + 22), bvLowered);
        row.Button = BuildButton(this, group, String(L"Button") + row.Name, L"...", 236, top, 28);
        top += 30;
    }

    GroupBoxRegionColors = BuildGroup(this, TabSheetMarker, L"GroupBoxRegionColors",
                                      L"Analysebereich - Auswahl", TRect(8, 188, 408, 300));
    group = GroupBoxRegionColors;
    LabelColorBoxInclusion =
        BuildLabel(this, group, L"LabelColorBoxInclusion", L"Einschluss", 12, 26);
    // The test analysis reads this selection when it draws the region's contour into the previews.
    ColorBoxInclusion = BuildColorBox(this, group, L"ColorBoxInclusion", 22, clLime);
    LabelColorBoxExclusion =
        BuildLabel(this, group, L"LabelColorBoxExclusion", L"Ausschluss", 12, 54);
    ColorBoxExclusion = BuildColorBox(this, group, L"ColorBoxExclusion", 50, clRed);
    LabelColorBoxTest = BuildLabel(this, group, L"LabelColorBoxTest", L"Testbereich", 12, 82);
    // Gives the colour of the frame that a finished test draws around the right preview.
    ColorBoxTest = BuildColorBox(this, group, L"ColorBoxTest", 78, clBlue);
    MemoMarker = BuildHelpMemo(this, TabSheetMarker, L"MemoMarker");
}

// Both file rows have the same form: the edit ends at 352 and its button starts at 356.
void TFormOptions::BuildPageResultSaving()
{
    TabSheetResultSaving = BuildPage(this, PageControl1, L"TabSheetResultSaving", L"Speichern");
    GroupBoxResultFiles = BuildGroup(this, TabSheetResultSaving, L"GroupBoxResultFiles",
                                     L"Ergebnisdateien", TRect(8, 8, 408, 220));
    TWinControl* group = GroupBoxResultFiles;
    LabelResultFile = BuildLabel(this, group, L"LabelResultFile", L"Ergebnisdatei", 12, 22);
    EditResultFile = BuildEdit(this, group, L"EditResultFile", L"", 12, 40, 340);
    // Stands 2 pixels higher than the edit because it is 25 high and the edit 21. Both then have
    // their middle at 50.5.
    ButtonResultFile = BuildButton(this, group, L"ButtonResultFile", L"...", 356, 38, 28);
    CheckBoxResultDetail =
        BuildCheckBox(this, group, L"CheckBoxResultDetail", L"Detailergebnisse speichern", 12, 74);
    EditResultFileDetail = BuildEdit(this, group, L"EditResultFileDetail", L"", 12, 96, 340);
    ButtonResultFileDetail =
        BuildButton(this, group, L"ButtonResultFileDetail", L"...", 356, 94, 28);
    // ItemIndex is listed after Items, as an index can be selected only once its entry exists.
    // Text is 0 and Excel is 1; the frame has a save dialog for each of these two formats.
    RadioGroupSaveKind = Build<TRadioGroup>(this, group, L"RadioGroupSaveKind",
                                            {{L"Caption", L""},
                                             {L"Items", L"Text\nExcel"},
                                             {L"ItemIndex", 0},
                                             {L"Left", 12},
                                             {L"Top", 130},
                                             {L"Width", 200},
                                             {L"Height", 70}});
    MemoResultSaving = BuildHelpMemo(this, TabSheetResultSaving, L"MemoResultSaving");
}

// A single row with the path of the report template; the frame's OpenDialogPrint offers the
// matching html files.
void TFormOptions::BuildPagePrint()
{
    TabSheetPrint = BuildPage(this, PageControl1, L"TabSheetPrint", L"Drucken");
    GroupBoxPrint =
        BuildGroup(this, TabSheetPrint, L"GroupBoxPrint", L"Drucken", TRect(8, 8, 408, 90));
    LabelPrintFile = BuildLabel(this, GroupBoxPrint, L"LabelPrintFile", L"Druckvorlage", 12, 22);
    EditPrintFile = BuildEdit(this, GroupBoxPrint, L"EditPrintFile", L"", 12, 40, 340);
    // A speed button takes no keyboard focus, so the focus stays where it is when the button is
    // clicked. The other file rows use ordinary buttons, which do take part in the tab order.
    SpeedButtonPrintTemplate = Build<TSpeedButton>(
        this, GroupBoxPrint, L"SpeedButtonPrintTemplate",
        {{L"Caption", L"..."}, {L"Left", 356}, {L"Top", 38}, {L"Width", 28}, {L"Height", 25}});
    MemoPrint = BuildHelpMemo(this, TabSheetPrint, L"MemoPrint");
}

// The sheet is hidden from the user, but its edits are in use: the test analysis reads margins and
// test area from their texts. Removing the page or renaming its fields would break the region
// settings.
void TFormOptions::BuildPageTmp()
{
    TabSheet1 = BuildPage(this, PageControl1, L"TabSheet1", L"TMP");
    TabSheet1->SetTabVisible(false);
    TabSheet1->SetEnabled(false);
    // As with the colour rows, the references let the loop store the new controls directly in the
    // form's fields.
    struct TValueRow
    {
        TLabel*& Label;
        TEdit*& Edit;
        const wchar_t* Name;
        const wchar_t* Caption;
        const wchar_t* Text;
    };
    // The texts are working defaults. In a picture of 640 by 480, margins of 1 leave an area of
    // 638 by 478. With the small test area, left 10 and width 100 leave 640 - 110 = 530 pixels as
    // the right margin.
    const TValueRow rows[] = {
        {LabelExclLeft, EditExclLeft, L"ExclLeft", L"links", L"1"},
        {LabelExclRight, EditExclRight, L"ExclRight", L"rechts", L"1"},
        {LabelExclUp, EditExclUp, L"ExclUp", L"oben", L"1"},
        {LabelExclDown, EditExclDown, L"ExclDown", L"unten", L"1"},
        {LabelSmallExclLeft, EditSmallExclLeft, L"SmallExclLeft", L"Position links", L"10"},
        {LabelSmallExclUp, EditSmallExclUp, L"SmallExclUp", L"Position oben", L"10"},
        {LabelSmallWidth, EditSmallWidth, L"SmallWidth", L"Breite", L"100"},
        {LabelSmallHeight, EditSmallHeight, L"SmallHeight", L"Höhe", L"100"},
        {LabelExclX, EditExclX, L"ExclX", L"Mittelpunkt x-Koord.", L"100"},
        {LabelExclY, EditExclY, L"ExclY", L"Mittelpunkt y-Koord.", L"100"},
        {LabelExclDiam, EditExclDiam, L"ExclDiam", L"Durchmesser in Pixel", L"100"},
    };
    int top = 8;
    for (const TValueRow& row : rows)
    {
        row.Label =
            BuildLabel(this, TabSheet1, String(L"Label") + row.Name, row.Caption, 8, top + 4);
        row.Edit = BuildEdit(this, TabSheet1, String(L"Edit") + row.Name, row.Text, 160, top);
        // Disabling blocks input by the user, not access by code: the text can still be read and
        // set.
        row.Edit->SetEnabled(false);
        top += 26;
    }
    // Placed to the right of the value column, which ends at 240. It is hidden on its own account
    // as well, so it would stay out of sight even if the page were shown.
    EditProgram = BuildEdit(this, TabSheet1, L"EditProgram", L"", 260, 8);
    EditProgram->SetEnabled(false);
    EditProgram->SetVisible(false);
}
