/*
 * The constructor assembles the whole form in code, with no form file behind it. It sets the
 * form's own properties first, then creates the parts without a window place (images, actions,
 * menus, timer, dialogs), then the bars, and last the three tab pages with their contents. The
 * first argument of each Build call is the owner, here the form itself, and the second is the
 * parent that a control sits in. Later steps use pointers set by earlier ones, so an action, list
 * or container must be built before the statement that links to it or fills it.
 */
#include "tests/platform/ui/AllControlsForm.h"

#include "platform/ui/FormBuilder.h"

TAllControlsForm::TAllControlsForm(TComponent* AOwner) : TForm(AOwner)
{
    SetName(L"AllControlsForm");
    ApplySettings(this, {{L"Caption", L"Alle Steuerelemente"},
                         {L"ClientWidth", 800},
                         {L"ClientHeight", 600},
                         {L"Position", poScreenCenter},
                         {L"KeyPreview", true},
                         {L"ShowHint", true}});

    // Components that are not controls get a null parent. They still belong to the form, so it
    // frees them and FindComponent on the form reaches them by name.
    ImageList1 = Build<TImageList>(this, nullptr, L"ImageList1", {{L"Width", 24}, {L"Height", 24}});
    ActionList1 = Build<TActionList>(this, nullptr, L"ActionList1");
    // The caption and hint live in the action alone. The menu item and the tool button linked to
    // it further down are built without texts of their own.
    ActionOpen = Build<TAction>(this, nullptr, L"ActionOpen",
                                {{L"Caption", L"Öffnen"}, {L"Hint", L"Bild öffnen"}});
    ActionOpen->SetActionList(ActionList1);
    ActionToggle = Build<TAction>(this, nullptr, L"ActionToggle",
                                  {{L"Caption", L"Umschalten"}, {L"Checked", false}});
    ActionToggle->SetActionList(ActionList1);
    // No handler is attached in this form, so the check state depends on AutoCheck rather than on
    // code that flips Checked.
    ActionToggle->SetAutoCheck(true);

    MainMenu1 = Build<TMainMenu>(this, nullptr, L"MainMenu1");
    MFile = Build<TMenuItem>(this, nullptr, L"MFile", {{L"Caption", L"&Datei"}});
    // Neither of these two items gets a caption here, unlike their neighbours, because SetAction
    // below ties them to ActionOpen and ActionToggle.
    MOpen = Build<TMenuItem>(this, nullptr, L"MOpen");
    MToggle = Build<TMenuItem>(this, nullptr, L"MToggle");
    MOptions = Build<TMenuItem>(this, nullptr, L"MOptions", {{L"Caption", L"&Optionen"}});
    // The two options differ on purpose in what they set: A has AutoCheck and no initial check, B
    // starts checked and leaves AutoCheck alone. Code that saves or lists menu states meets both
    // kinds.
    MOptionA = Build<TMenuItem>(this, nullptr, L"MOptionA",
                                {{L"Caption", L"Option A"}, {L"AutoCheck", true}});
    MOptionB = Build<TMenuItem>(this, nullptr, L"MOptionB",
                                {{L"Caption", L"Option B"}, {L"Checked", true}});
    // Menu items are no controls, so Add builds the tree instead of a parent argument. The order
    // of the calls is the order on screen: Datei with its two action items, then Optionen with A
    // and B.
    MainMenu1->Items()->Add(MFile);
    MFile->Add(MOpen);
    MFile->Add(MToggle);
    MainMenu1->Items()->Add(MOptions);
    MOptions->Add(MOptionA);
    MOptions->Add(MOptionB);
    MOpen->SetAction(ActionOpen);
    MToggle->SetAction(ActionToggle);
    // Only the main menu is attached to the form. PopupMenu1 below is built and filled but
    // assigned to no control here.
    SetMenu(MainMenu1);
    PopupMenu1 = Build<TPopupMenu>(this, nullptr, L"PopupMenu1");
    PCopy = Build<TMenuItem>(this, nullptr, L"PCopy", {{L"Caption", L"Kopieren"}});
    PopupMenu1->Items()->Add(PCopy);

    // The timer starts disabled. With an interval of 10 ms it would otherwise begin to fire as
    // soon as messages are handled, while a test is still looking at the form.
    Timer1 = Build<TTimer>(this, nullptr, L"Timer1", {{L"Interval", 10}, {L"Enabled", false}});
    // A filter is a flat list of caption and pattern pairs separated by bars. These four parts
    // make two entries, and filter indices count them from 1.
    OpenDialog1 = Build<TOpenDialog>(this, nullptr, L"OpenDialog1",
                                     {{L"Filter", L"Bilder (*.bmp)|*.bmp|Alle (*.*)|*.*"}});
    SaveDialog1 = Build<TSaveDialog>(
        this, nullptr, L"SaveDialog1",
        {{L"Filter", L"Text files|*.txt|Excel files|*.xls"}, {L"DefaultExt", L"txt"}});
    // Both captions already name their pattern in brackets. DialogsTest uses the same filter text
    // to check that such a pattern is not listed twice.
    SavePictureDialog1 = Build<TSavePictureDialog>(
        this, nullptr, L"SavePictureDialog1",
        {{L"Filter", L"JPEG-Grafikdatei (*.jpg)|*.jpg|Bitmaps (*.bmp)|*.bmp"},
         {L"DefaultExt", L"jpg"}});
    ColorDialog1 = Build<TColorDialog>(this, nullptr, L"ColorDialog1");

    // The bar is 39 high for buttons of 35, which leaves 4 pixels around them.
    ToolBar1 = Build<TToolBar>(this, this, L"ToolBar1",
                               {{L"ButtonWidth", 35}, {L"ButtonHeight", 35}, {L"Height", 39}});
    ToolBar1->SetImages(ImageList1);
    ToolButtonOpen = Build<TToolButton>(this, ToolBar1, L"ToolButtonOpen");
    ToolButtonOpen->SetAction(ActionOpen);
    // The check style is set while building, before the action is linked, so the button is already
    // a toggle when it meets the action's Checked state.
    ToolButtonToggle =
        Build<TToolButton>(this, ToolBar1, L"ToolButtonToggle", {{L"Style", tbsCheck}});
    ToolButtonToggle->SetAction(ActionToggle);

    StatusBar1 = Build<TStatusBar>(this, this, L"StatusBar1");
    // The panel widths add up to 200 + 130 + 100 = 430, which is the Left of ProgressBar1 below.
    // Change one of them and the progress bar overlaps a panel or leaves a gap.
    for (int width : {200, 130, 100})
        StatusBar1->Panels()->Add()->SetWidth(width);
    // Panel 0 exists only once the loop has added it, so the text has to come after the loop.
    StatusBar1->Panels()->Items(0)->SetText(L"Bereit");
    // The status bar is the parent, so Left and Top count from its corner and not from the form's.
    ProgressBar1 = Build<TProgressBar>(this, StatusBar1, L"ProgressBar1",
                                       {{L"Left", 430}, {L"Top", 2}, {L"Width", 150}});

    // With alClient the page control takes what the tool bar and the status bar leave over, so it
    // needs no size of its own.
    PageControl1 = Build<TPageControl>(this, this, L"PageControl1", {{L"Align", alClient}});
    // A sheet joins its page control through SetPageControl and not through the parent argument.
    // The tabs appear in the order of these calls: Standard, Erweitert, Tabellen.
    TabSheetStandard =
        Build<TTabSheet>(this, nullptr, L"TabSheetStandard", {{L"Caption", L"Standard"}});
    TabSheetStandard->SetPageControl(PageControl1);
    TabSheetExtended =
        Build<TTabSheet>(this, nullptr, L"TabSheetExtended", {{L"Caption", L"Erweitert"}});
    TabSheetExtended->SetPageControl(PageControl1);
    TabSheetGrids = Build<TTabSheet>(this, nullptr, L"TabSheetGrids", {{L"Caption", L"Tabellen"}});
    TabSheetGrids->SetPageControl(PageControl1);

    // From here on page is the parent for the controls of one tab. It is pointed at the next sheet
    // before each later group, so a control added in the wrong group lands on the wrong tab.
    TWinControl* page = TabSheetStandard;
    Label1 = Build<TLabel>(
        this, page, L"Label1",
        {{L"Left", 8}, {L"Top", 8}, {L"Caption", L"Beschriftung"}, {L"Hint", L"Ein Hinweis"}});
    StaticText1 = Build<TStaticText>(this, page, L"StaticText1",
                                     {{L"Left", 120}, {L"Top", 8}, {L"Caption", L" Statisch"}});
    Edit1 = Build<TEdit>(this, page, L"Edit1", {{L"Left", 8}, {L"Top", 32}, {L"Text", L"1.0"}});
    // The dotted name reaches into the label that the edit carries with it and sets that label's
    // caption. It is a property path, not a component of the form.
    LabeledEdit1 = Build<TLabeledEdit>(
        this, page, L"LabeledEdit1",
        {{L"Left", 140}, {L"Top", 48}, {L"Text", L"8"}, {L"EditLabel.Caption", L"Anzahl Klassen"}});
    MaskEdit1 = Build<TMaskEdit>(this, page, L"MaskEdit1",
                                 {{L"Left", 270}, {L"Top", 48}, {L"Text", L"12:00"}});
    // Line breaks separate the entries of a string list property, so this memo starts with two
    // lines. The Items of the lists below are written in the same way.
    Memo1 = Build<TMemo>(this, page, L"Memo1",
                         {{L"Left", 8},
                          {L"Top", 80},
                          {L"Width", 250},
                          {L"Height", 80},
                          {L"Lines", L"Erste Zeile\nZweite Zeile"},
                          {L"ReadOnly", true}});
    CheckBox1 = Build<TCheckBox>(this, page, L"CheckBox1",
                                 {{L"Left", 8}, {L"Top", 170}, {L"Caption", L"Ankreuzen"}});
    GroupBox1 = Build<TGroupBox>(this, page, L"GroupBox1",
                                 {{L"Left", 8},
                                  {L"Top", 195},
                                  {L"Width", 250},
                                  {L"Height", 70},
                                  {L"Caption", L"Verfahren"}});
    // The group box is the parent, which makes the positions relative to it and ties the two radio
    // buttons into one group, where only one can be checked.
    RadioButton1 = Build<TRadioButton>(this, GroupBox1, L"RadioButton1",
                                       {{L"Left", 8}, {L"Top", 20}, {L"Caption", L"Schnell"}});
    RadioButton2 = Build<TRadioButton>(
        this, GroupBox1, L"RadioButton2",
        {{L"Left", 8}, {L"Top", 42}, {L"Caption", L"Exakt"}, {L"Checked", true}});
    // Four entries result from the three line breaks, and index 0 selects the first, grau.
    // ItemIndex is listed after Items because an index means nothing to an empty list.
    RadioGroup1 = Build<TRadioGroup>(this, page, L"RadioGroup1",
                                     {{L"Left", 270},
                                      {L"Top", 80},
                                      {L"Width", 200},
                                      {L"Height", 110},
                                      {L"Caption", L"Farbe"},
                                      {L"Items", L"grau\nrot\ngrün\nblau"},
                                      {L"ItemIndex", 0}});
    ComboBox1 = Build<TComboBox>(this, page, L"ComboBox1",
                                 {{L"Left", 270},
                                  {L"Top", 200},
                                  {L"Style", csDropDownList},
                                  {L"Items", L"SIS\nBimodal\nBimodal log\nFest"},
                                  {L"ItemIndex", 0}});
    ColorBox1 = Build<TColorBox>(this, page, L"ColorBox1", {{L"Left", 270}, {L"Top", 230}});
    // The style decides which colours the box lists, so it is set before the selection. clLime is
    // one of the standard colours and therefore has an entry to select.
    ColorBox1->SetColorStyle(cbStandardColors | cbPrettyNames);
    ColorBox1->SetSelected(clLime);
    DriveComboBox1 =
        Build<TDriveComboBox>(this, page, L"DriveComboBox1", {{L"Left", 270}, {L"Top", 260}});
    ListBox1 = Build<TListBox>(this, page, L"ListBox1",
                               {{L"Left", 480},
                                {L"Top", 8},
                                {L"Width", 140},
                                {L"Height", 80},
                                {L"Items", L"Eins\nZwei\nDrei"}});
    CheckListBox1 = Build<TCheckListBox>(this, page, L"CheckListBox1",
                                         {{L"Left", 480},
                                          {L"Top", 100},
                                          {L"Width", 140},
                                          {L"Height", 80},
                                          {L"Items", L"Size\nPerimeter\nForm"}});
    // Items count from 0, so this checks Perimeter, the second of the three.
    CheckListBox1->SetChecked(1, true);
    Button1 = Build<TButton>(
        this, page, L"Button1",
        {{L"Left", 480}, {L"Top", 190}, {L"Caption", L"Testanalyse Start"}, {L"Width", 140}});
    // Kind brings a stock caption with it. Caption is listed after it so that Übernehmen is the
    // text that remains.
    BitBtnOk = Build<TBitBtn>(
        this, page, L"BitBtnOk",
        {{L"Left", 480}, {L"Top", 222}, {L"Kind", bkOK}, {L"Caption", L"Übernehmen"}});
    // A group index other than 0 makes the button stay down when clicked. As it is alone in group
    // 1, AllowAllUp is what lets a second click release it.
    SpeedButton1 = Build<TSpeedButton>(this, page, L"SpeedButton1",
                                       {{L"Left", 570},
                                        {L"Top", 222},
                                        {L"Caption", L"..."},
                                        {L"GroupIndex", 1},
                                        {L"AllowAllUp", true}});
    ScrollBar1 = Build<TScrollBar>(this, page, L"ScrollBar1",
                                   {{L"Left", 8}, {L"Top", 280}, {L"Width", 250}});
    // Max is raised to 100 before Position is listed, so that 50 lies inside the range.
    TrackBar1 = Build<TTrackBar>(this, page, L"TrackBar1",
                                 {{L"Left", 8}, {L"Top", 300}, {L"Max", 100}, {L"Position", 50}});

    page = TabSheetExtended;
    // The three aligned controls share the page from left to right: a panel of 300, the splitter,
    // and a panel that fills the rest.
    PanelLeft = Build<TPanel>(this, page, L"PanelLeft",
                              {{L"Align", alLeft},
                               {L"Width", 300},
                               {L"Caption", L""},
                               {L"BevelOuter", bvLowered},
                               {L"Color", clSilver}});
    Image1 = Build<TImage>(this, PanelLeft, L"Image1",
                           {{L"Align", alClient}, {L"Stretch", true}, {L"Tag", 1}});
    // Left matches the width of PanelLeft. Controls with the same alignment are ordered by
    // position, so this puts the splitter to the right of the panel it resizes and not at the
    // page's edge.
    Splitter1 = Build<TSplitter>(this, page, L"Splitter1",
                                 {{L"Align", alLeft}, {L"Left", 300}, {L"MinSize", 50}});
    PanelRight = Build<TPanel>(this, page, L"PanelRight", {{L"Align", alClient}});
    // The paint box covers the top 120 pixels of the panel. The bevel at 130 and the scroll box at
    // 140 are placed by hand below it, so a taller paint box would cover them.
    PaintBox1 =
        Build<TPaintBox>(this, PanelRight, L"PaintBox1", {{L"Align", alTop}, {L"Height", 120}});
    Bevel1 = Build<TBevel>(
        this, PanelRight, L"Bevel1",
        {{L"Left", 8}, {L"Top", 130}, {L"Width", 200}, {L"Height", 4}, {L"Shape", bsTopLine}});
    ScrollBox1 =
        Build<TScrollBox>(this, PanelRight, L"ScrollBox1",
                          {{L"Left", 8}, {L"Top", 140}, {L"Width", 200}, {L"Height", 100}});
    // The label sits several parents deep but is still owned by the form, so the form finds it by
    // name like any other component.
    LabelInScrollBox = Build<TLabel>(this, ScrollBox1, L"LabelInScrollBox",
                                     {{L"Left", 4}, {L"Top", 4}, {L"Caption", L"Im Rollbereich"}});

    page = TabSheetGrids;
    // Without fixed columns and rows all 4 x 6 cells are data cells. Options is assigned as a
    // whole set, so a flag not named here is off.
    DrawGrid1 = Build<TDrawGrid>(this, page, L"DrawGrid1",
                                 {{L"Align", alLeft},
                                  {L"Width", 250},
                                  {L"ColCount", 4},
                                  {L"RowCount", 6},
                                  {L"FixedCols", 0},
                                  {L"FixedRows", 0},
                                  {L"DefaultRowHeight", 18},
                                  {L"Options", goColSizing | goRowSelect}});
    StringGrid1 = Build<TStringGrid>(this, page, L"StringGrid1",
                                     {{L"Align", alClient}, {L"ColCount", 3}, {L"RowCount", 3}});
    // The column comes first and the row second. Cell (0, 0) is the top left corner.
    StringGrid1->SetCells(0, 0, L"Name");
    StringGrid1->SetCells(1, 1, L"42");
    // Each line is a key and a value joined by an equals sign, giving the rows Scale and Unit. The
    // editor docks right and DrawGrid1 left, each 250 wide, so StringGrid1 fills the middle
    // between them.
    ValueListEditor1 = Build<TValueListEditor>(
        this, page, L"ValueListEditor1",
        {{L"Align", alRight}, {L"Width", 250}, {L"Strings", L"Scale=1.0\nUnit=px"}});
}
