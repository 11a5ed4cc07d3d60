// The main window's components as the form resource describes them: actions and menus, the
// tool bar, the two pictures, the histogram panel with its plot, the result grids, the status
// bar and the dialogs. Captions and hints are the built-in German texts; the language file
// replaces them at start-up.

#include "app/FormMain.h"
#include "app/Icons.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/FormBuilder.h"

#include <tuple>
#include <utility>

namespace
{
// Builds the main window's component tree, one method for each part, with the window as owner of
// what is built here. Actions come first; menu items and tool buttons are then linked to them, so
// a caption, hint or enabled state set on an action reaches the controls that show it. The visible
// parts are nested panels placed mostly by alignment, which makes the order of creation part of
// the layout. Event handlers are not attached here.
constexpr int kCtrl = 0x4000;

// A font like the window's with some settings changed.
TFont FontWith(const TControl* control, TColor color, bool bold)
{
    TFont font;
    // Starting from the effective font keeps what the control inherits from the window, such as
    // the typeface, so the control needs its parent before this is called.
    font.Assign(control->EffectiveFont());
    font.Color = color;
    // Bold is only ever added: with false the inherited style stays, bold or not.
    if (bold)
        font.Style << fsBold;
    return font;
}
} // namespace

// ActionList must exist already, since the new action joins it here. The enabled argument is just
// the state at start-up.
TAction* TFormMain::NewAction(const wchar_t* name, const wchar_t* caption, const wchar_t* hint,
                              bool enabled)
{
    TAction* action = Build<TAction>(
        this, nullptr, name, {{L"Caption", caption}, {L"Hint", hint}, {L"Enabled", enabled}});
    action->SetActionList(ActionList);
    return action;
}

void TFormMain::CreateActions()
{
    ActionList = Build<TActionList>(this, nullptr, L"ActionList");
    // The image list is still empty at this point; CreateToolBar fills it later.
    ActionList->SetImages(VirtualImageListToolBar);
    ActionOpen = NewAction(L"ActionOpen", L"Bild laden", L"Ein Bild für die Analyse laden", false);
    // A short-cut is the modifier bit joined with the key code, here 0x4000 | 0x4C = 0x404C.
    // Letter keys have the codes of the capital letters, so the character must be upper case: 'l'
    // is 0x6C and would name a different key.
    ActionOpen->SetShortCut(kCtrl | 'L');
    ActionClose = NewAction(L"ActionClose", L"Beenden", L"Beendet den Vendrix", true);
    ActionStart = NewAction(L"ActionStart", L"Start", L"Startet eine Bildanalyse", false);
    ActionStart->SetShortCut(kCtrl | 'A');
    ActionAbort = NewAction(L"ActionAbort", L"Abbrechen", L"Bricht aktuellen Prozess ab", false);
    // The double blank is the resource's text.
    ActionDetail = NewAction(L"ActionDetail", L"Details",
                             L"Öffnet ein neues Fenster und ermöglicht eine  Detailansicht", false);
    ActionSaveImage = NewAction(L"ActionSaveImage", L"Bild speichern", L"", false);
    ActionSaveResult =
        NewAction(L"ActionSaveResult", L"Speichern", L"Speichert die Analyseresultate ", false);
    // The resource gives this hint to the tool button only; a linked button takes its action's
    // hint here, so the action carries it.
    ActionPrintResult = NewAction(L"ActionPrintResult", L"Druckvorschau",
                                  L"Druckvorschau der aktuelle Analyse", false);
    ActionPrintResult->SetShortCut(kCtrl | 'P');
    ActionMarker = NewAction(L"ActionMarker", L"Markierung", L"", false);
    // Checked while still disabled, so marking is already switched on when the action first
    // becomes available, unless other code clears it before.
    ActionMarker->SetChecked(true);
    ActionOptLoad = NewAction(L"ActionOptLoad", L"Optionen laden", L"", false);
    ActionOptLoad->SetShortCut(kCtrl | 'O');
    ActionOptLoadDefault = NewAction(L"ActionOptLoadDefault", L"Standardoptionen laden", L"", true);
    ActionOptChange =
        NewAction(L"ActionOptChange", L"Optionen",
                  L"Öffnet das Optionenfenster zur Auswahl verschiedener Analyseparameter", false);
    ActionOptSave = NewAction(L"ActionOptSave", L"Optionen speichern", L"", false);
    ActionOptSaveAs = NewAction(L"ActionOptSaveAs", L"Optionen speichern unter ...", L"", true);
    ActionOptSaveAsDefault =
        NewAction(L"ActionOptSaveAsDefault", L"Optionen als Standard speichern", L"", true);
    ActionInfo = NewAction(L"ActionInfo", L"Info", L"", true);
    ActionGeneralOption = NewAction(L"ActionGeneralOption", L"Allgemeine Einstellungen", L"", true);
    ActionSHA = NewAction(L"ActionSHA", L"SHA-Werte anzeigen", L"", true);
    ActionSaveResultsAs =
        NewAction(L"ActionSaveResultsAs", L"Ergebnisse speichern unter...", L"", true);
    ActionSaveDetailedResultsAs = NewAction(L"ActionSaveDetailedResultsAs",
                                            L"Detailergebnisse speichern unter...", L"", true);
}

// Appends to the end of the given menu, so the order of calls is the order on screen. The caption
// "-" makes a separator line. The window, not the menu, owns the item, so the name must be unique
// in the whole window.
TMenuItem* TFormMain::NewItem(TMenuItem* menu, const wchar_t* name, const wchar_t* caption)
{
    TMenuItem* item = Build<TMenuItem>(this, nullptr, name, {{L"Caption", caption}});
    menu->Add(item);
    return item;
}

// The empty caption is filled from the action by the link. The action must not be null, and its
// short-cut must be set beforehand, because the value is copied once and a later change on the
// action is not carried over by this method.
TMenuItem* TFormMain::NewActionItem(TMenuItem* menu, const wchar_t* name, TAction* action)
{
    TMenuItem* item = NewItem(menu, name, L"");
    item->SetAction(action);
    // Menu items keep a short-cut of their own; the resource stores the action's.
    item->SetShortCut(action->ShortCut());
    return item;
}

// Needs the finished actions. Each top-level item is built first and then filled from top to
// bottom.
void TFormMain::CreateMenus()
{
    MainMenu = Build<TMainMenu>(this, nullptr, L"MainMenu");
    TMenuItem* root = MainMenu->Items();

    MFile = NewItem(root, L"MFile", L"Datei");
    MOpen = NewActionItem(MFile, L"MOpen", ActionOpen);
    NewItem(MFile, L"N1", L"-");
    MClose = NewActionItem(MFile, L"MClose", ActionClose);

    MAnalysis = NewItem(root, L"MAnalysis", L"Analyse");
    MStart = NewActionItem(MAnalysis, L"MStart", ActionStart);
    MAbort = NewActionItem(MAnalysis, L"MAbort", ActionAbort);
    NewItem(MAnalysis, L"N2", L"-");
    MDetail = NewActionItem(MAnalysis, L"MDetail", ActionDetail);
    MMarker = NewActionItem(MAnalysis, L"MMarker", ActionMarker);
    MSaveImage = NewActionItem(MAnalysis, L"MSaveImage", ActionSaveImage);
    NewItem(MAnalysis, L"N3", L"-");
    MSaveResult = NewActionItem(MAnalysis, L"MSaveResult", ActionSaveResult);
    MPrintResult = NewActionItem(MAnalysis, L"MPrintResult", ActionPrintResult);

    MOptions = NewItem(root, L"MOptions", L"Optionen");
    MOptLoad = NewActionItem(MOptions, L"MOptLoad", ActionOptLoad);
    MOptLoadDefault = NewActionItem(MOptions, L"MOptLoadDefault", ActionOptLoadDefault);
    NewItem(MOptions, L"N4", L"-");
    MOptChange = NewActionItem(MOptions, L"MOptChange", ActionOptChange);
    NewItem(MOptions, L"N5", L"-");
    MOptSave = NewActionItem(MOptions, L"MOptSave", ActionOptSave);
    MOptSaveAs = NewActionItem(MOptions, L"MOptSaveAs", ActionOptSaveAs);
    MOptSaveAsDefault = NewActionItem(MOptions, L"MOptSaveAsDefault", ActionOptSaveAsDefault);
    NewItem(MOptions, L"N6", L"-");
    MOptManuscript = NewItem(MOptions, L"MOptManuscript", L"Druckvorlage ändern");
    // This item has no action, so it is disabled and hidden on the item itself.
    MOptManuscript->SetEnabled(false);
    MOptManuscript->SetVisible(false);
    MGeneralOption = NewActionItem(MOptions, L"MGeneralOption", ActionGeneralOption);
    // The item hides itself, not its action, so a push from the action would show it again.
    ActionGeneralOption->SetVisible(false);
    NewItem(MOptions, L"N7", L"-");
    MSHAShow = NewActionItem(MOptions, L"MSHAShow", ActionSHA);

    MResults = NewItem(root, L"MResults", L"Ergebnisse");
    MSaveResultsAs = NewActionItem(MResults, L"MSaveResultsAs", ActionSaveResultsAs);
    MSaveDetailedResultsAs =
        NewActionItem(MResults, L"MSaveDetailedResultsAs", ActionSaveDetailedResultsAs);
    // This entry and the next share their actions with entries of the analysis menu, so both
    // places follow the same enabled state and run the same handler.
    MResultsSaveImage = NewActionItem(MResults, L"MResultsSaveImage", ActionSaveImage);
    MResultsSaveResult = NewActionItem(MResults, L"MResultsSaveResult", ActionSaveResult);
    // Set after the link, which copied the action's empty short-cut. Ctrl+S therefore belongs to
    // this item alone; giving it to the action instead would put it on the entry in the analysis
    // menu as well.
    MResultsSaveResult->SetShortCut(kCtrl | 'S');

    MHelp = NewItem(root, L"MHelp", L"Hilfe");
    MManual = NewItem(MHelp, L"MManual", L"Handbuch");
    NewItem(MHelp, L"N8", L"-");
    MWWW = NewItem(MHelp, L"MWWW", L"Vendrix im WWW");
    MInfo = NewActionItem(MHelp, L"MInfo", ActionInfo);
    // The menu is attached to the window once its tree is complete.
    SetMenu(MainMenu);
}

// The strip is split in two: the left panel is 280 wide, exactly eight buttons of 35, and the file
// name panel takes the rest. Changing the number or width of the buttons means changing the 280
// too.
void TFormMain::CreateToolBar()
{
    PanelTopTop = Build<TPanel>(this, this, L"PanelTopTop",
                                {{L"Align", alTop}, {L"Height", 36}, {L"BevelOuter", bvNone}});
    PanelToolBar = Build<TPanel>(this, PanelTopTop, L"PanelToolBar",
                                 {{L"Align", alLeft}, {L"Width", 280}, {L"BevelOuter", bvNone}});
    ToolBar1 = Build<TToolBar>(this, PanelToolBar, L"ToolBar1",
                               {{L"Align", alClient}, {L"ButtonWidth", 35}, {L"ButtonHeight", 35}});
    // Icon i lands at position i of the list and the buttons below use their loop index as image
    // index, so the icons must be drawn in button order and there must be at least eight of them.
    for (int i = 0; i < ToolBarIconCount; ++i)
    {
        TBitmap icon;
        DrawToolBarIcon(i, icon);
        VirtualImageListToolBar->Add(&icon, nullptr);
    }
    ToolBar1->SetImages(VirtualImageListToolBar);
    // This array, the actions and the numbers run in parallel and must be changed together. For i
    // = 6 they give the field ToolButton8, the action ActionSaveResult and the name "ToolButton8",
    // placed at 35 * 6 = 210 with icon 6.
    TToolButton** buttons[] = {&ToolButton1, &ToolButton2, &ToolButton3, &ToolButton4,
                               &ToolButton5, &ToolButton6, &ToolButton8, &ToolButton7};
    TAction* actions[] = {ActionOpen,  ActionOptLoad, ActionOptChange,  ActionStart,
                          ActionAbort, ActionDetail,  ActionSaveResult, ActionPrintResult};
    // The print button was made before the save button: ToolButton7 sits last.
    const int numbers[] = {1, 2, 3, 4, 5, 6, 8, 7};
    for (int i = 0; i < 8; ++i)
    {
        TToolButton* button = Build<TToolButton>(
            this, ToolBar1, L"ToolButton" + IntToStr(numbers[i]),
            {{L"Left", 35 * i}, {L"Top", 0}, {L"Width", 35}, {L"Height", 35}, {L"ImageIndex", i}});
        // No image index is set on the actions in this code; the icon comes from the button's own
        // ImageIndex.
        button->SetAction(actions[i]);
        *buttons[i] = button;
    }

    PanelFileName = Build<TPanel>(this, PanelTopTop, L"PanelFileName",
                                  {{L"Align", alClient}, {L"BevelOuter", bvNone}});
    // Looks like a label, but the text can still be selected and copied. At the designed size the
    // panel is 917 - 280 = 637 wide and the field ends at 628; the right anchor keeps those 9
    // pixels free when the window is resized.
    EditFileName = Build<TEdit>(this, PanelFileName, L"EditFileName",
                                {{L"Left", 8},
                                 {L"Top", 8},
                                 {L"Width", 620},
                                 {L"Height", 21},
                                 {L"ReadOnly", true},
                                 {L"BorderStyle", bsNone},
                                 {L"Color", static_cast<int>(0xEEEEEE)},
                                 {L"Anchors", akLeft | akTop | akRight}});
}

void TFormMain::CreatePictures()
{
    // The resize layout places the two picture panels; these are its places at the designed
    // client size.
    PanelTop =
        Build<TPanel>(this, this, L"PanelTop", {{L"Align", alClient}, {L"BevelOuter", bvNone}});
    // The designed places share out the client width of 917: the left panel ends at 8 + 446 = 454,
    // a gap of 8 follows, and the right one runs from 462 to 908.
    PanelImageLeft = Build<TPanel>(this, PanelTop, L"PanelImageLeft",
                                   {{L"Left", 8},
                                    {L"Top", 8},
                                    {L"Width", 446},
                                    {L"Height", 336},
                                    {L"BevelOuter", bvLowered},
                                    {L"Color", clSilver}});
    // A margin of 4 on each side remains: 446 - 8 = 438 and 336 - 8 = 328. Image2 repeats these
    // measures and differs in its Tag, 2 instead of 1.
    Image1 = Build<TImage>(this, PanelImageLeft, L"Image1",
                           {{L"Left", 4},
                            {L"Top", 4},
                            {L"Width", 438},
                            {L"Height", 328},
                            {L"Tag", 1},
                            {L"Stretch", true}});
    // Made after Image1 in the same panel, so it is painted over the picture; being transparent,
    // it hides only what its letters cover.
    LabelClickDetail = Build<TLabel>(this, PanelImageLeft, L"LabelClickDetail",
                                     {{L"Left", 8},
                                      {L"Top", 8},
                                      {L"Caption", L"Bild anklicken für Detailansicht"},
                                      {L"Transparent", true},
                                      {L"Visible", false}});
    const TFont aqua = FontWith(LabelClickDetail, clAqua, false);
    LabelClickDetail->SetFont(&aqua);

    PanelImageRight = Build<TPanel>(this, PanelTop, L"PanelImageRight",
                                    {{L"Left", 462},
                                     {L"Top", 8},
                                     {L"Width", 446},
                                     {L"Height", 336},
                                     {L"BevelOuter", bvLowered},
                                     {L"Color", clSilver}});
    Image2 = Build<TImage>(this, PanelImageRight, L"Image2",
                           {{L"Left", 4},
                            {L"Top", 4},
                            {L"Width", 438},
                            {L"Height", 328},
                            {L"Tag", 2},
                            {L"Stretch", true},
                            {L"Cursor", crHandPoint}});
}

// The designed heights close without a gap: the panel reaches from 391 to 391 + 222 = 613, where
// the status bar begins, and 613 + 19 = 632 is the client height.
void TFormMain::CreateBottomPanels()
{
    // Bottom-aligned controls stack by their bottom edge: the panel takes its designed place
    // before its alignment, so it lands on the status bar and the splitter on the panel.
    PanelBottom = Build<TPanel>(
        this, this, L"PanelBottom",
        {{L"Top", 391}, {L"Height", 222}, {L"Align", alBottom}, {L"BevelOuter", bvNone}});
    // With AutoSnap off, dragging stops at the minimum of 50 instead of collapsing the panel to
    // nothing.
    SplitterMain = Build<TSplitter>(this, this, L"SplitterMain",
                                    {{L"Align", alBottom},
                                     {L"Height", 3},
                                     {L"MinSize", 50},
                                     {L"AutoSnap", false},
                                     {L"Cursor", crSizeNS}});
    // The grid panel first: a panel resized by its parent's alignment does not lay out its own
    // children again, so the histogram panel gets its final width before it is filled.
    CreateResultGrids();
    CreateHistogram();
}

// Fills the panel from the edges inwards. The three top strips have rising Top values, 0, 18 and
// 35, which fixes their order under alTop; the unit of the X axis takes the bottom, and the plot
// gets what is left, 222 - 52 - 17 = 153 high at the designed size.
void TFormMain::CreateHistogram()
{
    PanelHistogram =
        Build<TPanel>(this, PanelBottom, L"PanelHistogram",
                      {{L"Align", alClient}, {L"BevelOuter", bvNone}, {L"Color", clWhite}});
    StaticTextHistogram = Build<TStaticText>(this, PanelHistogram, L"StaticTextHistogram",
                                             {{L"Align", alTop},
                                              {L"Top", 0},
                                              {L"Height", 18},
                                              {L"AutoSize", false},
                                              {L"Transparent", false},
                                              {L"Caption", L" Histogramm"}});
    // White text needs the opaque ground requested above with Transparent false; the constructor
    // sets that colour later.
    const TFont title = FontWith(StaticTextHistogram, clWhite, true);
    StaticTextHistogram->SetFont(&title);
    StaticTextHistogramPart = Build<TStaticText>(this, PanelHistogram, L"StaticTextHistogramPart",
                                                 {{L"Align", alTop},
                                                  {L"Top", 18},
                                                  {L"Height", 17},
                                                  {L"AutoSize", false},
                                                  {L"Alignment", taRightJustify},
                                                  {L"Caption", L"0 von 0 (100%) dargestellt"}});
    StaticTextHistogramUnitY = Build<TStaticText>(this, PanelHistogram, L"StaticTextHistogramUnitY",
                                                  {{L"Align", alTop},
                                                   {L"Top", 35},
                                                   {L"Height", 17},
                                                   {L"AutoSize", false},
                                                   {L"Caption", L"Anzahl"}});
    StaticTextHistogramUnitX = Build<TStaticText>(this, PanelHistogram, L"StaticTextHistogramUnitX",
                                                  {{L"Align", alBottom},
                                                   {L"Height", 17},
                                                   {L"AutoSize", false},
                                                   {L"Alignment", taCenter},
                                                   {L"Caption", L"Quantität"}});

    sp_XYPlotSize = Build<Tsp_XYPlot>(this, PanelHistogram, L"sp_XYPlotSize",
                                      {{L"Align", alClient}, {L"Color", clWhite}});
    TFont plotFont;
    plotFont.Name = L"Segoe UI";
    plotFont.SetHeight(12);
    sp_XYPlotSize->SetFont(&plotFont);
    // Both axes get the same look. The label format shows at least one digit before the decimal
    // point and up to two after it, without trailing zeros: 0 stays "0" and 12.50 loses its last
    // digit.
    for (Tsp_Axis* axis : {sp_XYPlotSize->LeftAxis(), sp_XYPlotSize->BottomAxis()})
    {
        axis->SetLabelFormat(L"###0.##");
        axis->GridAttr()->SetVisible(true);
        axis->GridAttr()->SetStyle(psDot);
        axis->GridAttr()->SetColor(clGray);
    }
    // The bar series is not a control and has no parent; it appears only through its link to the
    // plot, which must therefore exist first.
    sp_SpectrLinesSize = Build<Tsp_SpectrLines>(this, nullptr, L"sp_SpectrLinesSize");
    sp_SpectrLinesSize->SetPlot(sp_XYPlotSize);
    sp_SpectrLinesSize->LineAttr()->SetColor(0x8C5014);
    // A starting value only: the plot's resize handler fits the bar width to the plot.
    sp_SpectrLinesSize->LineAttr()->SetWidth(10);
}

// At the designed width of 303 the right-aligned objects' grid takes 181, about 60 %, and the
// other grid fills the remaining 122.
void TFormMain::CreateResultGrids()
{
    PanelForDrawGridResults =
        Build<TPanel>(this, PanelBottom, L"PanelForDrawGridResults",
                      {{L"Align", alRight}, {L"Width", 303}, {L"BevelOuter", bvNone}});
    // Whole rows are selected and column widths can be dragged; goEditing is absent, so cells
    // cannot be typed into.
    const TGridOptions options =
        goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goRowSelect;
    // The tuples hold the addresses of the two members, so the assignment in the loop sets the
    // window's own fields. The shared width of 181 counts only for the right-aligned grid;
    // alignment overrides it for the client-aligned one.
    for (auto [grid, name, align] : {std::tuple{&GlobalDrawGrid, L"GlobalDrawGrid", alClient},
                                     std::tuple{&ResultDrawGrid, L"ResultDrawGrid", alRight}})
        *grid = Build<TDrawGrid>(this, PanelForDrawGridResults, name,
                                 {{L"Align", align},
                                  {L"Width", 181},
                                  {L"ColCount", 4},
                                  {L"FixedCols", 0},
                                  {L"FixedRows", 0},
                                  {L"DefaultRowHeight", 18},
                                  {L"ScrollBars", ssVertical},
                                  {L"Options", options}});
}

void TFormMain::CreateStatusBar()
{
    StatusBarMain = Build<TStatusBar>(this, this, L"StatusBarMain",
                                      {{L"Align", alBottom}, {L"Top", 613}, {L"Height", 19}});
    // The order is relied on elsewhere by number: 0 takes status texts, 4 the options status, and
    // 5 is covered by the progress bar. A panel inserted earlier would shift them. Panel 5 begins
    // after 250 + 130 + 70 + 80 + 200 = 730.
    for (int width : {250, 130, 70, 80, 200, 50})
        StatusBarMain->Panels()->Add()->SetWidth(width);
}

void TFormMain::CreateDialogs()
{
    // Created disabled, so no tick can arrive while the window is still being built; once enabled,
    // the first comes after about 10 ms.
    Timer1 = Build<TTimer>(this, nullptr, L"Timer1", {{L"Interval", 10}, {L"Enabled", false}});
    // The filter alternates description and mask, and its entries count from 1: JPEG is 1, bitmap
    // is 2. A name typed without an extension gets jpg, and an existing file is replaced only
    // after a question.
    SavePictureDialog1 = Build<TSavePictureDialog>(
        this, nullptr, L"SavePictureDialog1",
        {{L"DefaultExt", L"jpg"},
         {L"Filter", L"JPEG-Grafikdatei (*.jpg)|*.jpg|Bitmaps (*.bmp)|*.bmp"},
         {L"Options", static_cast<int>(ofOverwritePrompt | ofHideReadOnly | ofEnableSizing)}});
    // Both result dialogs offer the same two formats, text as filter entry 1 and Excel as 2. The
    // initial folder "." is relative, so it means the current directory of the process when the
    // dialog opens.
    for (auto [dialog, name] : {std::pair{&SaveDialogResults, L"SaveDialogResults"},
                                std::pair{&SaveDialogDetailResult, L"SaveDialogDetailResult"}})
        *dialog = Build<TSaveDialog>(
            this, nullptr, name,
            {{L"Filter", L"Text files|*.txt|Excel files|*.xlsx"}, {L"InitialDir", L"."}});
}
