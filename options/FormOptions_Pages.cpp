// The options form's component tree: the frame (previews, button column, status bar, page
// control, dialogs) and one page after the other, with the design captions, hints, defaults
// and enabled states. The design states agree with the enabling rules for the design defaults.

#include "options/FormOptions.h"
#include "platform/ui/FormBuilder.h"

#include <span>

namespace
{

// The help memos and the strip behind the two previews share this background, so changing it here
// keeps them alike.
constexpr TColor clCream = 0xF0FBFF;
// The widest page content, the statistic list of the parameter page, ends at 260 + 190 = 450. A
// page therefore needs at least 680 pixels before the right-aligned memo covers a control.
constexpr int MemoWidth = 230;

// The sheet is built without a parent and gets its place by joining the page control, so that
// control must exist first: BuildFrame has to run before the page methods. Sheets are appended as
// they join, so the order in which the page methods run is the order of the tabs.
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
    // The right alignment takes position and height from the page, so the width is the one measure
    // given here. Read-only stops typing, but the text can still be scrolled, selected and copied.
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
    // The bounds are applied after the caption, so they have the last word on the control's size.
    // They are edges, not sizes: TRect(8, 8, 408, 196) makes a box 400 wide and 188 high.
    T* control = Build<T>(form, parent, name, {{L"Caption", caption}});
    control->SetBoundsRect(bounds);
    return control;
}

// The bounds count from the parent's corner, and the controls later put into the group count from
// the group's own. A check box at 12 in a group at 8 thus stands 20 pixels from the page's edge,
// and moving a group takes its content along.
TGroupBox* BuildGroup(TFormOptions* form, TWinControl* parent, const String& name,
                      const wchar_t* caption, TRect bounds)
{
    return BuildCaptioned<TGroupBox>(form, parent, name, caption, bounds);
}

// No width is given, so the caption's text decides how far the label reaches. A longer or
// translated caption can run into the value column beside it, which does not move.
TLabel* BuildLabel(TFormOptions* form, TWinControl* parent, const String& name,
                   const wchar_t* caption, int left, int top)
{
    return Build<TLabel>(form, parent, name,
                         {{L"Caption", caption}, {L"Left", left}, {L"Top", top}});
}

// The text is the design default, which stands until an options file is read. The name matters
// beyond this code: options are stored under control names, so renaming an edit cuts it off from
// the values in existing files. Note that SetBounds takes width and height, unlike the TRect edges
// used elsewhere.
TEdit* BuildEdit(TFormOptions* form, TWinControl* parent, const String& name, const wchar_t* text,
                 int left, int top, int width = 80)
{
    TEdit* edit = Build<TEdit>(form, parent, name, {{L"Text", text}});
    edit->SetBounds(left, top, width, 21);
    return edit;
}

// Where rows of a caption and its value control stand: `Step` pixels apart from `Top` on, the
// caption 4 pixels lower than its value so that the texts line up.
struct TRowLayout
{
    // The coordinates are relative to the parent handed to BuildEditRows, so the same layout can
    // serve in a group box or directly on a page.
    int CaptionLeft = 0;
    int ValueLeft = 0;
    int Top = 0;
    int Step = 0;
};

// A caption with an edit to its right.
struct TEditRow
{
    // The two references are bound to the form's own pointer members, which BuildEditRows fills
    // in; they may still be unset when the table is written. Rows are initialised by position, and
    // the names, caption and text share one type, so the compiler does not notice when two of them
    // are swapped.
    TLabel*& Label;
    const wchar_t* LabelName = nullptr;
    const wchar_t* Caption = nullptr;
    TEdit*& Edit;
    const wchar_t* EditName = nullptr;
    const wchar_t* Text = nullptr;
};

// Each row's edit stands at `top`, and the next row follows one step lower. With Top 22 and Step
// 28 three edits stand at 22, 50 and 78 and their captions at 26, 54 and 82. An edit is 21 high,
// so a step of 28 leaves a gap of 7. An empty table builds nothing.
void BuildEditRows(TFormOptions* form, TWinControl* parent, TRowLayout layout,
                   std::span<const TEditRow> rows)
{
    int top = layout.Top;
    for (const TEditRow& row : rows)
    {
        // The row is const, but its references are not references to const: these assignments set
        // the form's members. Code that uses such a member has to come after this call.
        row.Label =
            BuildLabel(form, parent, row.LabelName, row.Caption, layout.CaptionLeft, top + 4);
        row.Edit = BuildEdit(form, parent, row.EditName, row.Text, layout.ValueLeft, top);
        top += layout.Step;
    }
}

// The box does not grow with its caption, so the width must cover the text and must also end
// before any control to its right. At 12, 22 the default width gives the edges 312 and 39.
TCheckBox* BuildCheckBox(TFormOptions* form, TWinControl* parent, const String& name,
                         const wchar_t* caption, int left, int top, int width = 300)
{
    return BuildCaptioned<TCheckBox>(form, parent, name, caption,
                                     TRect(left, top, left + width, top + 17));
}

// Buttons are 25 high and edits 21. A button beside an edit is therefore placed 2 pixels higher,
// as with the file buttons at 38 next to edits at 40, so that their centres meet.
TButton* BuildButton(TFormOptions* form, TWinControl* parent, const String& name,
                     const wchar_t* caption, int left, int top, int width)
{
    return BuildCaptioned<TButton>(form, parent, name, caption,
                                   TRect(left, top, left + width, top + 25));
}

// This style lets the user pick an entry but not type one. The entries come as one string, a line
// break between each two, and their order fixes the item indexes. Nothing is selected yet: a
// default must be set by the caller, once the entries are there.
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

// With automatic sizing off, the sunken field keeps its 150 by 17 pixels while it has no text and
// does not jump when values of different length arrive. It ends at 260, which leaves room for the
// unit label at 268.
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

// The caption is the edit's own attached label, which by default sits above it. `top` is the top
// of the edit itself, so the caller must leave free space for a line of text over it.
TLabeledEdit* BuildLabeledEdit(TFormOptions* form, TWinControl* parent, const String& name,
                               const wchar_t* caption, const wchar_t* text, int left, int top)
{
    return Build<TLabeledEdit>(form, parent, name,
                               {{L"EditLabel.Caption", caption},
                                {L"Text", text},
                                {L"Left", left},
                                {L"Top", top},
                                {L"Width", 80}});
}

// One measure of a result group: its caption and the sunken text that shows its value.
struct TResultRow
{
    // As in TEditRow, the references stand for members of the form that BuildResultRows sets.
    TLabel*& Label;
    TStaticText*& Value;
    // The name part: "Size" names LabelResSize and StaticTextResSize.
    const wchar_t* Measure = nullptr;
    const wchar_t* Caption = nullptr;
};

// The measures 26 pixels apart, then the unit beside the first; `suffix` ends every name.
void BuildResultRows(TFormOptions* form, TWinControl* group, const String& suffix,
                     std::span<const TResultRow> rows, TLabel*& unit)
{
    // Four measures stand at 24, 50, 76 and 102, and the last ends at 119, inside the groups'
    // height of 132. A fifth at 128 would end at 145, so it needs taller groups.
    int top = 24;
    for (const TResultRow& row : rows)
    {
        // The parentheses are needed: measure and suffix must become a String first, because two
        // plain character pointers cannot be added. "Size" with the suffix "Single" gives
        // LabelResSizeSingle and StaticTextResSizeSingle, the names of the members they are stored
        // in.
        row.Label =
            BuildLabel(form, group, L"LabelRes" + (row.Measure + suffix), row.Caption, 12, top);
        row.Value = BuildResultText(form, group, L"StaticTextRes" + (row.Measure + suffix), top);
        top += 26;
    }
    // The unit belongs to the first row alone, so a table must start with the measure that has
    // one. Both callers put the size there.
    unit = BuildLabel(form, group, L"LabelResUnit" + suffix, L"px", 268, 24);
}

// For an aligned panel just the free side of the bounds counts: TRect(0, 0, 0, 260) gives a top
// panel its height, TRect(0, 0, 180, 0) a right one its width, and a client panel can take an
// empty rectangle. The caption is blanked so that no text shows behind the content.
TPanel* BuildPanel(TFormOptions* form, TWinControl* parent, const String& name, TRect bounds,
                   TBevelCut bevel)
{
    TPanel* panel = Build<TPanel>(form, parent, name, {{L"Caption", L""}, {L"BevelOuter", bevel}});
    panel->SetBoundsRect(bounds);
    return panel;
}

// The style comes before the selection because it decides which colours the list holds. Custom
// colours are not part of this style, so a design colour should be one of the standard ones, as
// the three used by BuildPageMarker are.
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

// This has to run before any page method, because they hang their sheets on PageControl1. Within
// it, too, a container is built before its content: a parent pointer is used as soon as a child is
// made.
void TFormOptions::BuildFrame()
{
    // The dialogs have no place on the form, hence no parent.
    ColorDialog1 = Build<TColorDialog>(this, nullptr, L"ColorDialog1");
    OpenDialogPrint = Build<TOpenDialog>(
        this, nullptr, L"OpenDialogPrint",
        {{L"Filter", L"Report template (*.html)|*.html"}, {L"DefaultExt", L"html"}});
    // A typed name must belong to an existing file, but the second filter lets the user choose a
    // file of any kind. Whether it holds options of this program is decided later by
    // ReadOptionsFileOnce.
    OpenDialogEinstellungen = Build<TOpenDialog>(
        this, nullptr, L"OpenDialogEinstellungen",
        {{L"Title", L"Einstellungen öffnen"},
         {L"Filter", L"Einstellungen (*.ini)|*.ini|Alle Dateien|*.*"},
         {L"Options", static_cast<int>(ofHideReadOnly | ofFileMustExist | ofEnableSizing)}});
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
        {{L"Filter", L"Excel (*.xlsx)|*.xlsx|Alle Dateien|*.*"}, {L"DefaultExt", L"xlsx"}});

    StatusBar1 = Build<TStatusBar>(this, this, L"StatusBar1");
    // Five panels are needed. LoadOptionsFromFile writes the current file's path into index 4, and
    // FormShow clears 0 to 3, so removing or reordering a panel means changing those two as well.
    for (int width : {200, 130, 100, 100, 50})
        StatusBar1->Panels()->Add()->SetWidth(width);

    PanelImages = BuildPanel(this, this, L"PanelImages", TRect(0, 0, 0, 260), bvNone);
    PanelImages->SetAlign(alTop);
    PanelImages->SetColor(clCream);
    // Left and right preview are both 488 by 244 with 8 pixels around and between them: 8 to 496
    // and 504 to 992. The strip's height of 260 is 8 + 244 + 8.
    PanelLeft = BuildPanel(this, PanelImages, L"PanelLeft", TRect(8, 8, 496, 252), bvLowered);
    // The inset of 2 pixels on each side leaves the lowered bevel of PanelLeft visible and gives
    // an inner area of 484 by 240.
    PanelImageOpt = BuildPanel(this, PanelLeft, L"PanelImageOpt", TRect(2, 2, 486, 242), bvNone);
    // This picture is stretched over the whole panel without keeping its proportions, so it looks
    // undistorted only while PanelImageOpt has the picture's ratio. ImageOptSmall below keeps the
    // ratio by itself and is centred in what is left over.
    ImageOpt =
        Build<TImage>(this, PanelImageOpt, L"ImageOpt", {{L"Align", alClient}, {L"Stretch", true}});
    PanelRight = BuildPanel(this, PanelImages, L"PanelRight", TRect(504, 8, 992, 252), bvLowered);
    ImageOptSmall = Build<TImage>(
        this, PanelRight, L"ImageOptSmall",
        {{L"Align", alClient}, {L"Stretch", true}, {L"Proportional", true}, {L"Center", true}});
    // The margins keep the client-aligned picture off the bevel, which the left preview gets from
    // its inner panel.
    ImageOptSmall->SetAlignWithMargins(true);

    // The lower part fills what the picture strip and the status bar leave. Inside it the button
    // column takes 180 pixels on the right, and the page control gets the rest.
    PanelBottom = BuildPanel(this, this, L"PanelBottom", TRect(), bvNone);
    PanelBottom->SetAlign(alClient);
    PanelButtons = BuildPanel(this, PanelBottom, L"PanelButtons", TRect(0, 0, 180, 0), bvNone);
    PanelButtons->SetAlign(alRight);
    // Without a test picture (state 0) neither test button can be used.
    ButtonTestStart =
        BuildButton(this, PanelButtons, L"ButtonTestStart", L"Testanalyse Start", 8, 28, 164);
    ButtonTestStart->SetEnabled(false);
    ButtonTestStop =
        BuildButton(this, PanelButtons, L"ButtonTestStop", L"Testanalyse Stop", 8, 60, 164);
    ButtonTestStop->SetEnabled(false);
    CheckBoxStepWise = BuildCheckBox(this, PanelButtons, L"CheckBoxStepWise",
                                     L"Schrittweise Testanalyse", 8, 94, 170);
    CheckBoxStepWise->SetChecked(true);
    // A button's kind brings a caption of its own, so Caption stands after Kind to replace it.
    // What the dialog does with the options hangs on the modal result: BitBtnOkClick sets mrOk,
    // and FormCloseQuery takes the options over only for that value.
    BitBtnOk = Build<TBitBtn>(this, PanelButtons, L"BitBtnOk",
                              {{L"Kind", bkOK}, {L"Caption", L"Übernehmen"}});
    BitBtnOk->SetBounds(8, 150, 164, 25);
    // This kind closes the dialog with a result other than mrOk, which sends FormCloseQuery down
    // the branch that reads the backup file again.
    BitBtnCancel = Build<TBitBtn>(this, PanelButtons, L"BitBtnCancel", {{L"Kind", bkCancel}});
    BitBtnCancel->SetBounds(8, 182, 164, 25);

    PageControl1 = Build<TPageControl>(this, PanelBottom, L"PageControl1", {{L"Align", alClient}});
}

void TFormOptions::BuildPageColor()
{
    TabSheetColor = BuildPage(this, PageControl1, L"TabSheetColor", L"Farbauswahl");
    // The item order gives the indexes: 0 grau, 1 rot, 2 grün, 3 blau. No entry is chosen here;
    // InitOptions selects index 0 before it reads the default file, so a new colour belongs at the
    // end of the list.
    RadioGroupColor = Build<TRadioGroup>(this, TabSheetColor, L"RadioGroupColor",
                                         {{L"Caption", L"Farbe"},
                                          {L"Items", L"grau\nrot\ngrün\nblau"},
                                          {L"Left", 8},
                                          {L"Top", 8},
                                          {L"Width", 200},
                                          {L"Height", 110}});
    CheckBoxInvertImage =
        BuildCheckBox(this, TabSheetColor, L"CheckBoxInvertImage", L"Bild invertieren", 8, 132);
    CheckBoxAbsoluteValueDifference = BuildCheckBox(
        this, TabSheetColor, L"CheckBoxAbsoluteValueDifference", L"Betrag Differenzbild", 8, 156);
    MemoColor = BuildHelpMemo(this, TabSheetColor, L"MemoColor");
}

// The three check boxes start unchecked, 26 pixels apart, and the button below them ends at 133 in
// a group 152 high.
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
    CheckBoxActivateTest =
        BuildCheckBox(this, group, L"CheckBoxActivateTest", L"Testbereich verkleinern", 12, 76);
    ButtonRegionSelect =
        BuildButton(this, group, L"ButtonRegionSelect", L"Analysebereich einstellen", 12, 108, 200);
    MemoExclusion = BuildHelpMemo(this, TabSheetExclusion, L"MemoExclusion");
}

// Both groups keep their values in one column at 220. The upper group is full: filters at 22, 50
// and 78, the method list at 106, thresholds at 134 and 162, the last ending at 183 of 188. One
// more row needs a taller group, and then GroupBoxArtefacts has to move down.
void TFormOptions::BuildPageAnalysisI()
{
    TabSheetAnalysisI = BuildPage(this, PageControl1, L"TabSheetAnalysisI", L"Bild");
    GroupBoxPreprocessing = BuildGroup(this, TabSheetAnalysisI, L"GroupBoxPreprocessing",
                                       L"Bildvorverarbeitung", TRect(8, 8, 408, 196));
    TWinControl* group = GroupBoxPreprocessing;
    const TEditRow filters[] = {
        {LabelMedianBackground, L"LabelMedianBackground", L"Medianfilter Hintergrund",
         EditMedianBackground, L"EditMedianBackground", L"0"},
        {LabelMedian, L"LabelMedian", L"Medianfilter", EditMedian, L"EditMedian", L"0"},
        {LabelMeanFilter, L"LabelMeanFilter", L"Mittelwertfilter", EditMeanFilter,
         L"EditMeanFilter", L"0"},
    };
    BuildEditRows(this, group, {.CaptionLeft = 12, .ValueLeft = 220, .Top = 22, .Step = 28},
                  filters);
    // The hints can be set only now, because BuildEditRows has just given the two edit pointers
    // their values.
    EditMedianBackground->SetHint(L"0 bedeutet es wird keine hintergrundkorrektur durchgeführt");
    EditMeanFilter->SetHint(L"0 bedeutet es wird kein Mittelwertfilter verwendet");
    LabelThresholdKind =
        BuildLabel(this, group, L"LabelThresholdKind", L"Schwellenbestimmung Objekte", 12, 110);
    // The entries have the indexes 0 to 3 in this order. After the options are read, InitOptions
    // and LoadOptionsFromFile call ComboBoxThresholdKindChange so that the form follows the chosen
    // entry.
    ComboBoxThresholdKind = BuildDropDownList(this, group, L"ComboBoxThresholdKind",
                                              L"SIS\nBimodal\nBimodal log\nFest", 220, 106, 120);
    ComboBoxThresholdKind->SetItemIndex(0);
    // Defaults with a fraction are written with a point. When ReadOptionsFile has loaded a file,
    // it rewrites the edits listed by SeparatorEdits with the program's decimal separator, and
    // WriteOwnOptionKeys stores them with a point again.
    const TEditRow thresholds[] = {
        {LabelThresObject, L"LabelThresObject", L"Schwelle Objekte Faktor", EditRelThresCol,
         L"EditRelThresCol", L"1.0"},
        {LabelThresFixed, L"LabelThresFixed", L"Feste Schwelle", EditThresFixed, L"EditThresFixed",
         L"128"},
    };
    // The table is split in two because the method list stands between them. Top 134 is its 106
    // plus one step of 28, so the even spacing goes on.
    BuildEditRows(this, group, {.CaptionLeft = 12, .ValueLeft = 220, .Top = 134, .Step = 28},
                  thresholds);

    GroupBoxArtefacts = BuildGroup(this, TabSheetAnalysisI, L"GroupBoxArtefacts", L"Artefakte",
                                   TRect(8, 212, 408, 344));
    // From here on `group` means the artefact group. Controls added above this line land in the
    // preprocessing group.
    group = GroupBoxArtefacts;
    CheckBoxExclFormPre =
        BuildCheckBox(this, group, L"CheckBoxExclFormPre", L"Artefaktkorrektur", 12, 22);
    const TEditRow artefacts[] = {
        {LabelRelThresForm, L"LabelRelThresForm", L"Schwelle Artefakte", EditRelThresForm,
         L"EditRelThresForm", L"0.8"},
        {LabelFormExcl, L"LabelFormExcl", L"Formfaktor Grenze", EditFormExcl, L"EditFormExcl",
         L"1"},
    };
    BuildEditRows(this, group, {.CaptionLeft = 12, .ValueLeft = 220, .Top = 48, .Step = 28},
                  artefacts);
    // The box is just wide enough for its square and ends at 29; its text is the separate label at
    // 32. A click on that text is thus not a click on the box.
    CheckBoxExclFormLower = BuildCheckBox(this, group, L"CheckBoxExclFormLower", L"", 12, 106, 17);
    LabelCheckBoxExclFormLower =
        BuildLabel(this, group, L"LabelCheckBoxExclFormLower",
                   L"Ausschluss von Objekten mit kleinerem Formfaktor", 32, 106);
    MemoAnalysisI = BuildHelpMemo(this, TabSheetAnalysisI, L"MemoAnalysisI");
}

// The criteria form a table with minimum edits at 160, maximum edits at 260 and rows at 40, 68 and
// 96. BuildEditRows handles one edit per row, so these are placed one by one, the captions again 4
// pixels lower.
void TFormOptions::BuildPageAnalysisII()
{
    TabSheetAnalysisII = BuildPage(this, PageControl1, L"TabSheetAnalysisII", L"Objekte");
    GroupBoxObjectSelection = BuildGroup(this, TabSheetAnalysisII, L"GroupBoxObjectSelection",
                                         L"Kriterien für Objektauswahl", TRect(8, 8, 408, 134));
    TWinControl* group = GroupBoxObjectSelection;
    LabelMinimum = BuildLabel(this, group, L"LabelMinimum", L"Minimum", 160, 20);
    LabelMaximum = BuildLabel(this, group, L"LabelMaximum", L"Maximum", 260, 20);
    LabelSize = BuildLabel(this, group, L"LabelSize", L"Größe [Pixel]", 12, 44);
    EditMinSize = BuildEdit(this, group, L"EditMinSize", L"0", 160, 40);
    EditMaxSize = BuildEdit(this, group, L"EditMaxSize", L"10000", 260, 40);
    LabelBright = BuildLabel(this, group, L"LabelBright", L"Helligkeit", 12, 72);
    EditMinBright = BuildEdit(this, group, L"EditMinBright", L"0", 160, 68);
    EditMaxBright = BuildEdit(this, group, L"EditMaxBright", L"255", 260, 68);
    LabelFormFactor = BuildLabel(this, group, L"LabelFormFactor", L"Formfaktor", 12, 100);
    EditMinFormFaktor = BuildEdit(this, group, L"EditMinFormFaktor", L"0", 160, 96);
    EditMaxFormFaktor = BuildEdit(this, group, L"EditMaxFormFaktor", L"1", 260, 96);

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
    // The two radio buttons exclude each other because they share a parent; in different groups
    // both could be on. The exact method starts checked, so one of them is chosen from the
    // beginning.
    RadioButtonFastWS = Build<TRadioButton>(this, group, L"RadioButtonFastWS",
                                            {{L"Caption", L"Schneller Watershed"},
                                             {L"Left", 12},
                                             {L"Top", 22},
                                             {L"Width", 200},
                                             {L"Height", 17}});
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
                                   L"Ausschlusskriterien", TRect(8, 174, 408, 282));
    group = GroupBoxExclusion;
    // Each limit is switched by the check box in front of it.
    struct TLimitRow
    {
        // Like the other row types, this one refers to the form's members, and the loop below sets
        // them.
        TCheckBox*& Check;
        const wchar_t* CheckName = nullptr;
        const wchar_t* Caption = nullptr;
        TEdit*& Edit;
        const wchar_t* EditName = nullptr;
        const wchar_t* Text = nullptr;
    };
    const TLimitRow limits[] = {
        {CheckBoxConvexity, L"CheckBoxConvexity", L"Konvexität kleiner als", EditConvexity,
         L"EditConvexity", L"1.0"},
        {CheckBoxArea, L"CheckBoxArea", L"Größe größer als", EditAreaExclusion,
         L"EditAreaExclusion", L"0.0"},
        {CheckBoxForm, L"CheckBoxForm", L"Formfaktor kleiner als", EditFormExclusion,
         L"EditFormExclusion", L"1.0"},
    };
    int top = 20;
    for (const TLimitRow& row : limits)
    {
        // The width of 200 ends the box at 212, just before the edit at 220. The default of 300
        // would reach 312 and lie under the edit.
        row.Check = BuildCheckBox(this, group, row.CheckName, row.Caption, 12, top + 4, 200);
        row.Edit = BuildEdit(this, group, row.EditName, row.Text, 220, top);
        top += 28;
    }
    MemoWaterShed = BuildHelpMemo(this, TabSheetWaterShed, L"MemoWaterShed");
}

void TFormOptions::BuildPageResult()
{
    TabSheetResult = BuildPage(this, PageControl1, L"TabSheetResult", L"Testergebnis");
    MemoResults = BuildHelpMemo(this, TabSheetResult, L"MemoResults");
    // The groups are children of this client panel, not of the sheet, so they share the area that
    // the help memo leaves free.
    PanelResultLeft = BuildPanel(this, TabSheetResult, L"PanelResultLeft", TRect(), bvNone);
    PanelResultLeft->SetAlign(alClient);

    GroupBoxAllObjects = BuildGroup(this, PanelResultLeft, L"GroupBoxAllObjects", L"Alle Objekte",
                                    TRect(8, 8, 308, 140));
    const TResultRow allObjects[] = {
        {LabelResSize, StaticTextResSize, L"Size", L"Größe"},
        {LabelResBright, StaticTextResBright, L"Bright", L"Helligkeit"},
        {LabelResForm, StaticTextResForm, L"Form", L"Formfaktor"},
        {LabelResConv, StaticTextResConv, L"Conv", L"Konvexität"},
    };
    BuildResultRows(this, GroupBoxAllObjects, L"", allObjects, LabelResUnit);

    GroupBoxInfoObject = BuildGroup(this, PanelResultLeft, L"GroupBoxInfoObject",
                                    L"Info gewähltes Objekt", TRect(8, 148, 308, 280));
    // The same four measures as above for one object. The suffix keeps the control names apart,
    // and the second set of members receives the pointers.
    const TResultRow chosenObject[] = {
        {LabelResSizeSingle, StaticTextResSizeSingle, L"Size", L"Größe"},
        {LabelResBrightSingle, StaticTextResBrightSingle, L"Bright", L"Helligkeit"},
        {LabelResFormSingle, StaticTextResFormSingle, L"Form", L"Formfaktor"},
        {LabelResConvSingle, StaticTextResConvSingle, L"Conv", L"Konvexität"},
    };
    BuildResultRows(this, GroupBoxInfoObject, L"Single", chosenObject, LabelResUnitSingle);

    GroupBoxThreshold = BuildGroup(this, PanelResultLeft, L"GroupBoxThreshold", L"Schwelle",
                                   TRect(316, 8, 416, 140));
    // The group is 100 pixels wide, so the label may wrap when a value is added to its caption.
    Label9 = BuildLabel(this, GroupBoxThreshold, L"Label9", L"Schwelle : ", 8, 24);
    Label9->SetWordWrap(true);
}

void TFormOptions::BuildPageSelectResults()
{
    TabSheetSelectResults = BuildPage(this, PageControl1, L"TabSheetSelectResults", L"Parameter");
    TWinControl* page = TabSheetSelectResults;
    // The list is built without entries. ReadOptionsFile and WriteOwnOptionKeys run over the
    // entries present and use the position as the key, CheckListResults3 for the fourth, so the
    // list must be filled before options are read, and reordering entries would give stored checks
    // to other features.
    CheckListResults =
        Build<TCheckListBox>(this, page, L"CheckListResults",
                             {{L"Left", 8}, {L"Top", 8}, {L"Width", 240}, {L"Height", 280}});
    ButtonSelectAll = BuildButton(this, page, L"ButtonSelectAll", L"Alles wählen", 260, 8, 140);
    ButtonReleaseAll =
        BuildButton(this, page, L"ButtonReleaseAll", L"Auswahl löschen", 260, 40, 140);
    LabelStatistic = BuildLabel(this, page, L"LabelStatistic", L"Statistikoption", 260, 84);
    ComboBoxStatistic = BuildDropDownList(this, page, L"ComboBoxStatistic",
                                          L"Standardabweichung\nMedian", 260, 102, 190);
    ComboBoxStatistic->SetItemIndex(0);
    ComboBoxStatistic->SetHint(
        L"Wählen Sie hier aus welche statistische Operation durchgeführt werden soll");
    MemoSelectParams = BuildHelpMemo(this, TabSheetSelectResults, L"MemoSelectParams");
}

void TFormOptions::BuildPageMeasure()
{
    TabSheetMeasure = BuildPage(this, PageControl1, L"TabSheetMeasure", L"Maßstab");
    GroupBoxMeasure = BuildGroup(this, TabSheetMeasure, L"GroupBoxMeasure", L"Maßstab setzen",
                                 TRect(8, 8, 408, 150));
    TWinControl* group = GroupBoxMeasure;
    // EnableStartControls enables the unit list, the label, the edit and the button below
    // according to this box.
    CheckBoxUseUnit =
        BuildCheckBox(this, group, L"CheckBoxUseUnit", L"Einheiten verwenden", 12, 22);
    LabelMeasure = BuildLabel(this, group, L"LabelMeasure", L"Maßstab", 12, 54);
    // The hidden label lies under the edit, which covers 12 to 112 across and 50 to 71 down. To
    // show it, one of the two must be moved first.
    LabelMeasure->SetVisible(false);
    EditMeasure = BuildEdit(this, group, L"EditMeasure", L"", 12, 50, 100);
    // The adjacent literals join into one string of six entries. Index 2, the default set below,
    // is Pixel/mm. The list ends at 234, as does the button under it, which spans edit and list.
    ComboBoxMeasureUnit = BuildDropDownList(this, group, L"ComboBoxMeasureUnit",
                                            L"Pixel/nm\nPixel/µm\nPixel/mm\nPixel/cm\nPixel/m\n"
                                            L"Pixel/km",
                                            124, 50, 110);
    ComboBoxMeasureUnit->SetItemIndex(2);
    ButtonMeasure =
        BuildButton(this, group, L"ButtonMeasure", L"Maßstab grafisch ermitteln", 12, 86, 222);
    MemoMeasure = BuildHelpMemo(this, TabSheetMeasure, L"MemoMeasure");
}

void TFormOptions::BuildPageHistogram()
{
    TabSheetHistogramm = BuildPage(this, PageControl1, L"TabSheetHistogramm", L"Histogramm");
    GroupBoxHistogram = BuildGroup(this, TabSheetHistogramm, L"GroupBoxHistogram", L"Histogramm",
                                   TRect(8, 8, 408, 200));
    TWinControl* group = GroupBoxHistogram;
    LabelHistogramKind = BuildLabel(this, group, L"LabelHistogramKind", L"Parameter", 12, 24);
    // The entries are filled in elsewhere. InitOptions selects the first if nothing is chosen
    // after the options were read, so the list should have its entries by then.
    ComboBoxHistogramKind =
        BuildDropDownList(this, group, L"ComboBoxHistogramKind", L"", 12, 40, 240);
    // The three edits are 80 wide and stand 92 apart, at 12, 104 and 196. Their top of 88 leaves
    // room for the attached captions under the list at 40.
    LabeledEditHistogramMin =
        BuildLabeledEdit(this, group, L"LabeledEditHistogramMin", L"Minimum", L"0", 12, 88);
    LabeledEditHistogramMax =
        BuildLabeledEdit(this, group, L"LabeledEditHistogramMax", L"Maximum", L"100", 104, 88);
    LabeledEditHistogramNumber = BuildLabeledEdit(this, group, L"LabeledEditHistogramNumber",
                                                  L"Anzahl Klassen", L"8", 196, 88);
    CheckBoxAutoMinMax =
        BuildCheckBox(this, group, L"CheckBoxAutoMinMax", L"Grenzen automatisch setzen", 12, 124);
    CheckBoxAutoMinMax->SetChecked(true);
    MemoHistogram = BuildHelpMemo(this, TabSheetHistogramm, L"MemoHistogram");
}

void TFormOptions::BuildPageMarker()
{
    TabSheetMarker = BuildPage(this, PageControl1, L"TabSheetMarker", L"Markierungen");
    GroupBoxResultDisplay = BuildGroup(this, TabSheetMarker, L"GroupBoxResultDisplay",
                                       L"Ergebnisanzeige", TRect(8, 8, 408, 180));
    TWinControl* group = GroupBoxResultDisplay;
    struct TSwatchRow
    {
        // One row makes three controls from one name part: "ColorIncl" gives LabelColorIncl,
        // PanelButtonColorIncl and ButtonColorIncl. The panels get no colour here; InitOptions
        // sets the first ones, and PaintSwatches runs after a file was read.
        TLabel*& Label;
        TPanel*& Panel;
        TButton*& Button;
        const wchar_t* Name = nullptr;
        const wchar_t* Caption = nullptr;
    };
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
    for (const TSwatchRow& row : rows)
    {
        row.Label = BuildLabel(this, group, String(L"Label") + row.Name, row.Caption, 12, top + 4);
        row.Panel = BuildPanel(this, group, String(L"PanelButton") + row.Name,
                               TRect(170, top, 230, top + 22), bvLowered);
        row.Button = BuildButton(this, group, String(L"Button") + row.Name, L"...", 236, top, 28);
        top += 30;
    }

    GroupBoxRegionColors = BuildGroup(this, TabSheetMarker, L"GroupBoxRegionColors",
                                      L"Analysebereich - Auswahl", TRect(8, 188, 408, 300));
    group = GroupBoxRegionColors;
    struct TRegionColourRow
    {
        // The references are set by the loop below. Colour is the box's design default and would
        // be black for a row that leaves it out.
        TLabel*& Label;
        TColorBox*& Box;
        const wchar_t* Name = nullptr;
        const wchar_t* Caption = nullptr;
        TColor Colour = clBlack;
    };
    // InitOptions copies the selected colours of the first two boxes into FColorExcl and
    // FColorAutoExcl before it reads the default file, so changing clLime or clRed here changes
    // those starting values too.
    const TRegionColourRow regions[] = {
        {LabelColorBoxInclusion, ColorBoxInclusion, L"Inclusion", L"Einschluss", clLime},
        {LabelColorBoxExclusion, ColorBoxExclusion, L"Exclusion", L"Ausschluss", clRed},
        {LabelColorBoxTest, ColorBoxTest, L"Test", L"Testbereich", clBlue},
    };
    // `top` still holds 22 + 5 * 30 = 172 from the swatches, which is below the bottom of this
    // group of height 112, so it must be reset.
    top = 22;
    for (const TRegionColourRow& row : regions)
    {
        row.Label =
            BuildLabel(this, group, String(L"LabelColorBox") + row.Name, row.Caption, 12, top + 4);
        // The box's name is also the key under which WriteOwnOptionKeys stores its colour; a new
        // name part would leave the stored colours unread.
        row.Box = BuildColorBox(this, group, String(L"ColorBox") + row.Name, top, row.Colour);
        top += 28;
    }
    MemoMarker = BuildHelpMemo(this, TabSheetMarker, L"MemoMarker");
}

void TFormOptions::BuildPageResultSaving()
{
    TabSheetResultSaving = BuildPage(this, PageControl1, L"TabSheetResultSaving", L"Speichern");
    GroupBoxResultFiles = BuildGroup(this, TabSheetResultSaving, L"GroupBoxResultFiles",
                                     L"Ergebnisdateien", TRect(8, 8, 408, 220));
    TWinControl* group = GroupBoxResultFiles;
    LabelResultFile = BuildLabel(this, group, L"LabelResultFile", L"Ergebnisdatei", 12, 22);
    // The path edit ends at 352, and its button runs from 356 to 384 within the group's 400. The
    // detail row below uses the same columns.
    EditResultFile = BuildEdit(this, group, L"EditResultFile", L"", 12, 40, 340);
    ButtonResultFile = BuildButton(this, group, L"ButtonResultFile", L"...", 356, 38, 28);
    CheckBoxResultDetail =
        BuildCheckBox(this, group, L"CheckBoxResultDetail", L"Detailergebnisse speichern", 12, 74);
    EditResultFileDetail = BuildEdit(this, group, L"EditResultFileDetail", L"", 12, 96, 340);
    ButtonResultFileDetail =
        BuildButton(this, group, L"ButtonResultFileDetail", L"...", 356, 94, 28);
    // ItemIndex follows Items because an index needs an entry to point to. Index 0 is Text and 1
    // is Excel, and BuildFrame has a save dialog for each.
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

void TFormOptions::BuildPagePrint()
{
    TabSheetPrint = BuildPage(this, PageControl1, L"TabSheetPrint", L"Drucken");
    GroupBoxPrint =
        BuildGroup(this, TabSheetPrint, L"GroupBoxPrint", L"Drucken", TRect(8, 8, 408, 90));
    LabelPrintFile = BuildLabel(this, GroupBoxPrint, L"LabelPrintFile", L"Druckvorlage", 12, 22);
    EditPrintFile = BuildEdit(this, GroupBoxPrint, L"EditPrintFile", L"", 12, 40, 340);
    // Unlike the other file buttons this is a speed button, which takes no keyboard focus. A click
    // on it therefore does not by itself make EditPrintFile lose the focus and run its exit
    // handler.
    SpeedButtonPrintTemplate = Build<TSpeedButton>(
        this, GroupBoxPrint, L"SpeedButtonPrintTemplate",
        {{L"Caption", L"..."}, {L"Left", 356}, {L"Top", 38}, {L"Width", 28}, {L"Height", 25}});
    MemoPrint = BuildHelpMemo(this, TabSheetPrint, L"MemoPrint");
}

void TFormOptions::BuildPageTmp()
{
    TabSheet1 = BuildPage(this, PageControl1, L"TabSheet1", L"TMP");
    // Hiding the tab keeps the user away from the page while its controls go on existing, so code
    // can still read and set them by their members.
    TabSheet1->SetTabVisible(false);
    TabSheet1->SetEnabled(false);
    const TEditRow rows[] = {
        {LabelExclLeft, L"LabelExclLeft", L"links", EditExclLeft, L"EditExclLeft", L"1"},
        {LabelExclRight, L"LabelExclRight", L"rechts", EditExclRight, L"EditExclRight", L"1"},
        {LabelExclUp, L"LabelExclUp", L"oben", EditExclUp, L"EditExclUp", L"1"},
        {LabelExclDown, L"LabelExclDown", L"unten", EditExclDown, L"EditExclDown", L"1"},
        {LabelSmallExclLeft, L"LabelSmallExclLeft", L"Position links", EditSmallExclLeft,
         L"EditSmallExclLeft", L"10"},
        {LabelSmallExclUp, L"LabelSmallExclUp", L"Position oben", EditSmallExclUp,
         L"EditSmallExclUp", L"10"},
        {LabelSmallWidth, L"LabelSmallWidth", L"Breite", EditSmallWidth, L"EditSmallWidth", L"100"},
        {LabelSmallHeight, L"LabelSmallHeight", L"Höhe", EditSmallHeight, L"EditSmallHeight",
         L"100"},
        {LabelExclX, L"LabelExclX", L"Mittelpunkt x-Koord.", EditExclX, L"EditExclX", L"100"},
        {LabelExclY, L"LabelExclY", L"Mittelpunkt y-Koord.", EditExclY, L"EditExclY", L"100"},
        {LabelExclDiam, L"LabelExclDiam", L"Durchmesser in Pixel", EditExclDiam, L"EditExclDiam",
         L"100"},
    };
    // The eleven rows run from 8 to 8 + 10 * 26 = 268. The names must stay as they are even on a
    // hidden page, since they are what ties an edit to its stored value.
    BuildEditRows(this, TabSheet1, {.CaptionLeft = 8, .ValueLeft = 160, .Top = 8, .Step = 26},
                  rows);
    for (const TEditRow& row : rows)
        row.Edit->SetEnabled(false);
    // This edit carries the identity tag. InitOptions puts ProgramTag into it, and
    // ReadOptionsFileOnce compares that text with the EditProgram key of a file, so the name must
    // match that key or files would no longer be recognised.
    EditProgram = BuildEdit(this, TabSheet1, L"EditProgram", L"", 260, 8);
    EditProgram->SetEnabled(false);
    EditProgram->SetVisible(false);
}
