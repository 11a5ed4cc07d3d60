// The detail window's form: its designed layout, the showing and closing, the view choice and
// the zoom.

#include "app/FormManualSelection.h"

#include "analysis/AnalysisImage.h"
#include "app/FormMain.h"
#include "options/FormOptions.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/FormBuilder.h"
#include "support/KvUtil_Forms.h"

#include <algorithm>
#include <cmath>

// Shows the analysed picture enlarged with its object marks and lets the user revise object states
// before they count. Showing the window copies each record's Status to ManualStatus; closing with
// OK copies it back, and other endings remove the objects added meanwhile. The picture is reloaded
// from the main window's plain streams before marks are drawn. Static hooks in TAnalysisImage
// connect the two sides: one points to the current view, the other reports removed records so that
// no stale pointer stays here.
TFormManualSelection* FormManualSelection = nullptr;

TFormManualSelection::TFormManualSelection(TComponent* AOwner) : TForm(AOwner)
{
    SetName(L"FormManualSelection");
    ApplySettings(this, {{L"Caption", L"Detailansicht"},
                         {L"ClientWidth", 657},
                         {L"ClientHeight", 602},
                         {L"Position", poScreenCenter}});
    Constraints()->SetMinWidth(580);
    Constraints()->SetMinHeight(580);
    // The status bar and the right panel first: the scroll box fills what they leave.
    StatusBar1 = Build<TStatusBar>(this, this, L"StatusBar1", {{L"Align", alBottom}});
    // Four panels, addressed by index later: file name, date, size and, in the last, the threshold
    // text.
    for (int width : {200, 150, 100, 150})
        StatusBar1->Panels()->Add()->SetWidth(width);
    CreatePanels();
    ::SetParentBackground(this, false, false);
    // Index 4 of the list 25, 50, 75, 100, 150, 200, 400 is 150, so the window starts at 150 %. A
    // changed list needs a new index.
    CBZoom->SetItemIndex(4);
    BindEvents();
    // The hook is static and captures this window, so the destructor has to clear it before the
    // window is gone.
    TAnalysisImage::OnRecordRemoved = [this](const TObjectRecord* record)
    { RecordRemoved(record); };
    // The main window opens this one only through the function set here and recomputes its results
    // when it returns mrOk. The main window must therefore exist first.
    if (FormMain)
        FormMain->ShowDetailWindow = [this] { return ShowModal(); };
}

TFormManualSelection::~TFormManualSelection()
{
    if (FormMain)
        FormMain->ShowDetailWindow = nullptr;
    TAnalysisImage::OnRecordRemoved = nullptr;
    // FormClose normally has cleared the shared pointer already. The comparison leaves a view
    // alone that belongs to someone else.
    if (TAnalysisImage::DetailView == DetailView.get())
        TAnalysisImage::DetailView = nullptr;
    FreeDetailRows();
}

// Parents come before their children: the buttons need PanelRight, the control panel needs
// PanelControl, and the colour rows need GroupBoxColor, which CreateControlPanel makes.
void TFormManualSelection::CreatePanels()
{
    PanelRight = Build<TPanel>(this, this, L"PanelRight",
                               {{L"Align", alRight}, {L"Width", 235}, {L"BevelOuter", bvNone}});
    ScrollBox1 =
        Build<TScrollBox>(this, this, L"ScrollBox1", {{L"Align", alClient}, {L"Color", clSilver}});
    // Stretch makes the picture follow the control's size, which is how ApplyZoom enlarges it
    // without touching the pixels.
    ImageManuell = Build<TImage>(this, ScrollBox1, L"ImageManuell",
                                 {{L"Left", 0}, {L"Top", 0}, {L"Stretch", true}});
    CreateButtons();
    PanelControl = Build<TPanel>(this, PanelRight, L"PanelControl",
                                 {{L"Align", alClient}, {L"BevelOuter", bvNone}});
    CreateControlPanel();
    CreateColorPanels();
}

void TFormManualSelection::CreateControlPanel()
{
    Panel1 = Build<TPanel>(this, PanelControl, L"Panel1",
                           {{L"Align", alTop}, {L"Height", 40}, {L"BevelOuter", bvNone}});
    LabelZoom = Build<TLabel>(this, Panel1, L"LabelZoom",
                              {{L"Left", 8}, {L"Top", 12}, {L"Caption", L"Zoom [%]"}});
    CBZoom = Build<TComboBox>(this, Panel1, L"CBZoom",
                              {{L"Left", 64},
                               {L"Top", 8},
                               {L"Width", 64},
                               {L"Items", L"25\n50\n75\n100\n150\n200\n400"}});
    BitBtnFit = Build<TBitBtn>(this, Panel1, L"BitBtnFit",
                               {{L"Left", 136}, {L"Top", 7}, {L"Width", 90}, {L"Height", 25}});
    BitBtnFit->SetCaption(L"Anpassen");
    // The handlers compare the item index with the View constants, so the order of these lines
    // must stay in step with them. The same holds for RadioGroupObject and the Mode constants.
    RadioGroupView = Build<TRadioGroup>(
        this, PanelControl, L"RadioGroupView",
        {{L"Align", alTop},
         {L"Top", 40},
         {L"Height", 100},
         {L"Caption", L"Ansicht"},
         {L"Items", L"Originalbild mit markierten Objekten\nOriginalbild ohne Markierung\n"
                    L"Graubild mit markierten Objekten\nGraubild ohne Markierung"},
         {L"ItemIndex", 0}});
    RadioGroupObject =
        Build<TRadioGroup>(this, PanelControl, L"RadioGroupObject",
                           {{L"Align", alTop},
                            {L"Top", 140},
                            {L"Height", 80},
                            {L"Caption", L"Objekt"},
                            {L"Items", L"Info\nEinschluss / Ausschluss\nReset Status"},
                            {L"ItemIndex", 0}});
    GroupBoxColor =
        Build<TGroupBox>(this, PanelControl, L"GroupBoxColor",
                         {{L"Align", alBottom}, {L"Height", 150}, {L"Caption", L"Farben"}});
    // The top-aligned controls stack at 0, 40 and 140, each at the end of the one above, and end
    // at 220. The grid fills what is left down to the colour box.
    ManualDrawGrid = Build<TDrawGrid>(this, PanelControl, L"ManualDrawGrid",
                                      {{L"Align", alClient},
                                       {L"ColCount", 3},
                                       {L"RowCount", 1},
                                       {L"FixedCols", 0},
                                       {L"FixedRows", 0},
                                       {L"DefaultRowHeight", 16},
                                       {L"ScrollBars", ssVertical},
                                       {L"Options", goFixedVertLine | goFixedHorzLine | goVertLine |
                                                        goHorzLine | goColSizing | goRowSelect}});
}

void TFormManualSelection::CreateColorPanels()
{
    struct TColorRow
    {
        // The table holds the addresses of the member pointers, so the loop below can create a
        // control and store it in its member.
        TPanel** panel;
        const wchar_t* panelName;
        TLabel** label;
        const wchar_t* labelName;
        const wchar_t* caption;
    };
    const TColorRow rows[] = {
        {&PanelButtonFarbeFound, L"PanelButtonFarbeFound", &LabelFarbeFound, L"LabelFarbeFound",
         L"Einschluss Analyse"},
        {&PanelButtonFarbeManualIncl, L"PanelButtonFarbeManualIncl", &LabelFarbeManualIncl,
         L"LabelFarbeManualIncl", L"Manueller Einschluss"},
        {&PanelButtonFarbeExclAna, L"PanelButtonFarbeExclAna", &LabelFarbeExclAna,
         L"LabelFarbeExclAna", L"Ausschluss Analyse"},
        {&PanelButtonFarbeManualExcl, L"PanelButtonFarbeManualExcl", &LabelFarbeManualExcl,
         L"LabelFarbeManualExcl", L"Manueller Ausschluss"},
        {&PanelButtonFarbeKreis, L"PanelButtonFarbeKreis", &LabelFarbeKreis, L"LabelFarbeKreis",
         L"Rand Analysebereich"},
        {&PanelColorShape, L"PanelColorShape", &LabelColorShape, L"LabelColorShape",
         L"Auswahlrahmen"},
    };
    // Six rows in steps of 21 start at 20, 41, 62, 83, 104 and 125. The last swatch ends at 141,
    // inside the box height of 150; a seventh row would need a higher box.
    int top = 20;
    for (const TColorRow& row : rows)
    {
        *row.panel = Build<TPanel>(this, GroupBoxColor, row.panelName,
                                   {{L"Left", 10},
                                    {L"Top", top},
                                    {L"Width", 30},
                                    {L"Height", 16},
                                    {L"BevelOuter", bvNone},
                                    {L"Caption", L""}});
        *row.label = Build<TLabel>(this, GroupBoxColor, row.labelName,
                                   {{L"Left", 48}, {L"Top", top + 1}, {L"Caption", row.caption}});
        top += 21;
    }
}

void TFormManualSelection::CreateButtons()
{
    PanelButtons = Build<TPanel>(this, PanelRight, L"PanelButtons",
                                 {{L"Align", alBottom}, {L"Height", 44}, {L"BevelOuter", bvNone}});
    ButtonReset = Build<TButton>(this, PanelButtons, L"ButtonReset",
                                 {{L"Left", 8}, {L"Top", 10}, {L"Width", 60}, {L"Height", 25}});
    ButtonReset->SetCaption(L"Reset");
    // The button kinds supply the modal results, and FormClose decides by mrOk whether the changes
    // are taken.
    BitBtnOk = Build<TBitBtn>(this, PanelButtons, L"BitBtnOk", {{L"Kind", bkOK}});
    BitBtnOk->SetBounds(76, 10, 72, 25);
    BitBtnCancel = Build<TBitBtn>(this, PanelButtons, L"BitBtnCancel", {{L"Kind", bkCancel}});
    BitBtnCancel->SetBounds(156, 10, 72, 25);
}

// Runs after CreatePanels, since it dereferences the controls made there.
void TFormManualSelection::BindEvents()
{
    OnShow = [this](TObject* sender) { FormShow(sender); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
    CBZoom->OnChange = [this](TObject* sender) { CBZoomChange(sender); };
    BitBtnFit->OnClick = [this](TObject* sender) { ButtonFitClick(sender); };
    ButtonReset->OnClick = [this](TObject* sender) { ButtonResetClick(sender); };
    RadioGroupView->OnClick = [this](TObject* sender) { RadioGroupViewClick(sender); };
    RadioGroupObject->OnClick = [this](TObject* sender) { RadioGroupObjectClick(sender); };
    ImageManuell->OnMouseMove = [this](TObject* sender, TShiftState shift, int x, int y)
    { ImageManuellMouseMove(sender, shift, x, y); };
    ImageManuell->OnMouseUp = [this](TObject* sender, TMouseButton button, TShiftState shift, int x,
                                     int y) { ImageManuellMouseUp(sender, button, shift, x, y); };
    ManualDrawGrid->OnDrawCell =
        [this](TObject* sender, int col, int row, TRect rect, TGridDrawState state)
    { ManualDrawGridDrawCell(sender, col, row, rect, state); };
}

// Asked anew for each use, because the main window replaces its analysis image when a picture is
// loaded. The result is null without a main window or a loaded picture.
TAnalysisImage* TFormManualSelection::Analysis()
{
    return FormMain ? FormMain->AnalysisImage.get() : nullptr;
}

void TFormManualSelection::FormShow(TObject* /*Sender*/)
{
    // Return takes the changes (the default button) rather than the zoom box's text.
    SetActiveControl(BitBtnOk);
    // Pointers and the list of added objects from an earlier showing must not reach into this one:
    // a later Cancel removes whatever the list holds.
    HeldRecord = nullptr;
    HoldActive = false;
    addedNow_.clear();
    RadioGroupObject->SetItemIndex(ModeInfo);
    BuildDetailView();
    // The swatches only show the option colours; the options keep their own.
    const std::pair<TPanel*, TColor> swatches[] = {
        {PanelButtonFarbeFound, FormOptions->ColorAutoIncl()},
        {PanelButtonFarbeManualIncl, FormOptions->ColorManualIncl()},
        {PanelButtonFarbeExclAna, FormOptions->ColorAutoExcl()},
        {PanelButtonFarbeManualExcl, FormOptions->ColorManualExcl()},
        {PanelButtonFarbeKreis, FormOptions->ColorExcl()},
        {PanelColorShape, FormOptions->ColorShape()},
    };
    for (auto [panel, colour] : swatches)
    {
        TColor shown = colour;
        TFormOptions::SetColorPanel(panel, shown, colour);
    }
    ShowImageFileInfo(FormOptions->ImagePath());
    StatusBar1->Panels()->Items(3)->SetText(FormMain->ThresholdInfo());
    ShowDetailView();
}

void TFormManualSelection::BuildDetailView()
{
    Screen->SetCursor(crHourGlass);
    // Loading starts at the stream's current position, and earlier readers or writers leave it
    // elsewhere.
    FormMain->StreamLeftPlain->SetPosition(0);
    DetailView = std::make_unique<TVxImage>(ImageManuell, 1, FormMain->StreamLeftPlain.get());
    // The shared pointer does not own the view. It has to be renewed with each new view, since the
    // assignment above frees the old one.
    TAnalysisImage::DetailView = DetailView.get();
    // ManualStatus is the working copy for this showing and starts from the accepted Status.
    // FormClose writes it back only after OK.
    if (TAnalysisImage* analysis = Analysis())
        for (int i = 0; i < analysis->Records->Items.Count(); ++i)
            analysis->Records->Record(i)->ManualStatus = analysis->Records->Record(i)->Status;
    ApplyZoom();
    ShowDetailView();
    Screen->SetCursor(crDefault);
    // The panel fits the measures before the window shows rather than at the first object:
    // their labels, beside values of up to five digits before the separator.
    ShowObjectParameters(nullptr);
    // These sample values serve the measuring alone; headers stay empty, and ResetDetailRows drops
    // the rows once the panel has its width.
    for (TGridResult* row : DetailRows)
        row->Value = row->IsHeader ? String() : FormatGridValue(99999.0, 2, FormatSettings);
    FitRightPanelToGrid();
    ResetDetailRows();
    for (TWinControl* control :
         {static_cast<TWinControl*>(PanelRight), static_cast<TWinControl*>(PanelControl),
          static_cast<TWinControl*>(ManualDrawGrid)})
        control->SetDoubleBuffered(true);
}

// Marks are drawn into the bitmap, so each change of view or state reloads the plain picture
// first; otherwise old marks would remain under the new ones.
void TFormManualSelection::ShowDetailView()
{
    FormMain->StreamLeftPlain->SetPosition(0);
    FormMain->StreamRightPlain->SetPosition(0);
    const int view = RadioGroupView->ItemIndex();
    TMemoryStream* source = view == ViewGreyMarked || view == ViewGreyPlain
                                ? FormMain->StreamRightPlain.get()
                                : FormMain->StreamLeftPlain.get();
    // The streams are emptied when a picture is prepared and filled by a completed run. With
    // nothing in the stream, the present bitmap stays.
    if (source->Size() > 0)
        ImageManuell->Picture()->Bitmap()->LoadFromStream(*source);
    TAnalysisImage* analysis = Analysis();
    if (analysis && DetailView && (view == ViewMarked || view == ViewGreyMarked))
        analysis->DrawObjectMarks(DetailView.get());
    ImageManuell->Invalidate();
}

void TFormManualSelection::ApplyZoom()
{
    int percent = 0;
    // The box accepts typed text, so anything that is not a whole number counts as 100 %.
    if (!TryStrToInt(CBZoom->Text(), percent))
        percent = 100;
    DetailZoom = percent * 0.01;
    const TPicture* picture = ImageManuell->Picture();
    // Sizes are cut to whole pixels: at 150 % a picture of 800 x 600 gives 1200 x 900, and at 50 %
    // a width of 333 gives 166.
    ImageManuell->SetHeight(static_cast<int>(picture->Height() * DetailZoom));
    ImageManuell->SetWidth(static_cast<int>(picture->Width() * DetailZoom));
}

void TFormManualSelection::CBZoomChange(TObject* /*Sender*/)
{
    ApplyZoom();
}

void TFormManualSelection::ButtonFitClick(TObject* /*Sender*/)
{
    const TPicture* picture = ImageManuell->Picture();
    if (picture->Width() <= 0 || picture->Height() <= 0)
        return;
    // The smaller ratio lets both sides fit. A client area of 600 x 400 and a picture of 1000 x
    // 800 give 0.6 and 0.5, so 50 % is chosen. Cutting to whole percent never makes the picture
    // larger than the area.
    const double z = std::min(double(ScrollBox1->ClientWidth()) / picture->Width(),
                              double(ScrollBox1->ClientHeight()) / picture->Height());
    // ApplyZoom reads the box, so the text is set first and the shown number matches the zoom in
    // use.
    CBZoom->SetText(IntToStr(static_cast<int>(z * 100)));
    ApplyZoom();
}

TPoint TFormManualSelection::PicturePoint(int X, int Y) const
{
    // A zoom of 0 % would divide by zero; such a view shows nothing to point at.
    if (DetailZoom <= 0.0)
        return TPoint(-1, -1);
    // The reverse of ApplyZoom: at 150 %, control position 300 is picture column 200.
    return TPoint(static_cast<int>(X / DetailZoom), static_cast<int>(Y / DetailZoom));
}

void TFormManualSelection::RadioGroupViewClick(TObject* /*Sender*/)
{
    // A held object is settled as a manual inclusion before the redraw, so that the new view
    // already shows its final state.
    if (HoldActive)
        ReleaseHeld(osManualIncl);
    ShowDetailView();
    const int view = RadioGroupView->ItemIndex();
    const bool marks = view == ViewMarked || view == ViewGreyMarked;
    RadioGroupObject->SetEnabled(marks);
    ButtonReset->SetEnabled(marks);
    // Objects cannot be changed while their marks are hidden, so the mode falls back to Info.
    // Should this raise the group's click handler, nothing happens there, as it acts on
    // ModeInclExcl alone.
    if (!marks)
        RadioGroupObject->SetItemIndex(ModeInfo);
}

void TFormManualSelection::RadioGroupObjectClick(TObject* /*Sender*/)
{
    // Holding does not carry over into the include/exclude mode; the object is released as
    // included and the marks are redrawn.
    if (RadioGroupObject->ItemIndex() == ModeInclExcl && HoldActive)
    {
        ReleaseHeld(osManualIncl);
        ShowDetailView();
    }
}

void TFormManualSelection::ButtonResetClick(TObject* /*Sender*/)
{
    // Passes no single record. Records may be destroyed on the way, and RecordRemoved then clears
    // this window's pointers to them.
    if (TAnalysisImage* analysis = Analysis())
        analysis->ChangeObjectState(nullptr, osRestore, 8);
    ShowDetailView();
}

// Runs before ShowModal returns, so the main window recomputes from states already written back.
// The state changes come first, while the detail view still exists; the view and the rows are
// released last.
void TFormManualSelection::FormClose(TObject* /*Sender*/, TCloseAction& /*Action*/)
{
    TAnalysisImage* analysis = Analysis();
    if (analysis && ModalResult() == mrOk)
        for (int i = 0; i < analysis->Records->Items.Count(); ++i)
        {
            TObjectRecord* record = analysis->Records->Record(i);
            // A held object has no decided state yet: its Status keeps the old value, and the
            // object is restored below.
            if (record->ManualStatus != osHold)
                record->Status = record->ManualStatus;
        }
    if (HeldRecord)
        ReleaseHeld(osRestore);
    // Covers every ending other than OK. The test of analysis is needed here because
    // RemoveObjectsAddedNow uses it unchecked.
    if (analysis && ModalResult() != mrOk)
        RemoveObjectsAddedNow();
    // After OK the added objects stay in the records; only the list of them is dropped.
    addedNow_.clear();
    // The shared pointer is cleared before the view is freed, so it never points to a destroyed
    // view.
    TAnalysisImage::DetailView = nullptr;
    DetailView.reset();
    ImageManuell->SetPicture(nullptr);
    FreeDetailRows();
}

// Compares addresses without reading the record. A record that is unknown here, or already taken
// off the list, changes nothing.
void TFormManualSelection::RecordRemoved(const TObjectRecord* record)
{
    if (CurrentRecord == record)
        CurrentRecord = nullptr;
    if (HeldRecord == record)
    {
        HeldRecord = nullptr;
        HoldActive = false;
    }
    std::erase(addedNow_, record);
}

void TFormManualSelection::ReleaseHeld(int code)
{
    if (TAnalysisImage* analysis = Analysis())
        analysis->ChangeObjectState(HeldRecord, code, 0);
    // The call above may destroy the record, in which case RecordRemoved has cleared both fields
    // already; clearing them again is harmless and also covers the case without an analysis.
    HeldRecord = nullptr;
    HoldActive = false;
}

void TFormManualSelection::RemoveObjectsAddedNow()
{
    TAnalysisImage* analysis = Analysis();
    // Restoring a hand-made object destroys it, and the removal hook takes it off the list.
    while (!addedNow_.empty())
    {
        TObjectRecord* record = addedNow_.back();
        // Taken off before the call, because the removal hook edits the same list. The loop also
        // ends if a record is not destroyed.
        addedNow_.pop_back();
        analysis->ChangeObjectState(record, osRestore, 0);
    }
}

// Called on closing and again by the destructor, so the list may already be empty. ResetDetailRows
// counts on an empty list afterwards, as it addresses its new row as index 0.
void TFormManualSelection::FreeDetailRows()
{
    int count = 0;
    FreeGridRows(DetailRows, count);
}

void TFormManualSelection::ResetDetailRows()
{
    FreeDetailRows();
    // The grid's row count and the list stay in step: one row in each, an empty header.
    ManualDrawGrid->SetRowCount(1);
    DetailRows.push_back(NewMainGridRow());
    DetailRows[0]->IsHeader = true;
}

void TFormManualSelection::FitRightPanelToGrid()
{
    const int wanted = PanelRight->Width() + DetailGridShortfall(*ManualDrawGrid, DetailRows);
    // The panel grows by what the columns lack, up to half the window, and the limit never falls
    // below its present width. With a panel of 235 and a client width of 657 the limit is 328: a
    // shortfall of 40 gives 275, one of 120 gives 328.
    const int width = std::min(wanted, std::max(ClientWidth() / 2, PanelRight->Width()));
    if (width == PanelRight->Width())
        return;
    PanelRight->SetWidth(width);
    // The columns are set again after the panel has grown, since the grid inside it is wider now.
    SetDetailGridColumnWidths(*ManualDrawGrid, DetailRows);
}

void TFormManualSelection::ShowImageFileInfo(const String& path)
{
    StatusBar1->Panels()->Items(0)->SetText(ExtractFileName(path));
    String date;
    String size;
    // Fills both strings, the date and the size, for the panels below.
    TFormOptions::FormatFileSize(path, date, size);
    StatusBar1->Panels()->Items(1)->SetText(date);
    StatusBar1->Panels()->Items(2)->SetText(size);
}
