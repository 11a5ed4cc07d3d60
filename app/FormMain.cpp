// The main window: construction of its components and working state, and the small status
// operations the analysis and other windows call back.

#include "app/FormMain.h"

#include "analysis/AnalysisImage.h"
#include "app/Icons.h"
#include "imaging/QStatus.h"
#include "options/FormOptions.h"
#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/FormBuilder.h"
#include "results/FormHistogram.h"
#include "results/GridResult.h"
#include "results/ResultFeatures.h"
#include "results/ResultStore.h"
#include "support/KvUtil_Forms.h"

// Builds the main window and connects it to the analysis: the constructor creates the component
// tree, then the working state, then registers the window as AnalysisHost and binds the events, so
// handlers find their controls in place. Progress and texts reported from outside land in panels
// of the status bar. The result and histogram code reaches the window through small structures of
// pointers that are filled anew for each call. On destruction the registration goes first, then
// the working state, and the owned components last.
TFormMain* FormMain = nullptr;

TFormMain::TFormMain(TComponent* AOwner) : TForm(AOwner)
{
    SetName(L"FormMain");
    ApplySettings(this, {{L"ClientWidth", 917},
                         {L"ClientHeight", 632},
                         {L"ShowHint", true},
                         {L"Position", poDesigned}});
    Constraints()->SetMinWidth(780);
    Constraints()->SetMinHeight(566);
    TFont font;
    font.Name = L"Segoe UI";
    SetFont(&font);

    VirtualImageListToolBar = Build<TImageList>(this, nullptr, L"VirtualImageListToolBar",
                                                {{L"Width", 24}, {L"Height", 24}});
    VirtualImageListOkCancel = Build<TImageList>(this, nullptr, L"VirtualImageListOkCancel");
    // Images are appended, so their order here is their position in the list. UseOkCancelIcons
    // uses the same constants as image indexes, which holds only while OkIconIndex is 0 and
    // CancelIconIndex is 1.
    for (int index : {OkIconIndex, CancelIconIndex})
    {
        TBitmap icon;
        DrawOkCancelIcon(index, icon);
        VirtualImageListOkCancel->Add(&icon, nullptr);
    }
    // Actions come before menus and tool bar, because both link to the action objects and the menu
    // items read their short-cuts at once.
    CreateActions();
    CreateMenus();
    // The status bar first: the bottom panels stack on it.
    CreateStatusBar();
    CreateToolBar();
    CreateBottomPanels();
    CreatePictures();
    CreateDialogs();
    BindSaveResultActions();

    SetCaption(Application->Title());
    progressBar_ = Build<TProgressBar>(StatusBarMain, StatusBarMain, L"ProgressBar",
                                       {{L"Position", 0}, {L"Max", 100}, {L"Visible", true}});
    StatusBarMain->OnResize = [this](TObject* Sender) { StatusBarMainResize(Sender); };
    // The handler was bound after the status bar got its size, so the first placement of the
    // progress bar is done by hand.
    StatusBarMainResize(StatusBarMain);
    ::SetParentBackground(this, false, false);
    // The window holds the library's progress reporter, in its initial state.
    ResetQStatus();
    AnalysisAbortFlag = 0;
    StreamMarked = std::make_unique<TMemoryStream>();
    StreamLeftPlain = std::make_unique<TMemoryStream>();
    StreamRightPlain = std::make_unique<TMemoryStream>();
    ResultStore = std::make_unique<TResult>();
    // A TColor holds blue in its high byte: 0xE18559 is red 0x59, green 0x85, blue 0xE1, a blue
    // ground for the white title.
    StaticTextHistogram->SetColor(0xE18559);
    AnalysisHost = this;
    BindEvents();
}

TFormMain::~TFormMain()
{
    // The comparison matters when another window has registered since: its pointer must survive
    // the end of this one.
    if (AnalysisHost == this)
        AnalysisHost = nullptr;
    if (FormMain == this)
        FormMain = nullptr;
    FreeWorkingState();
}

// May run twice: after the first pass the smart pointers are null, which is why ResultStore is
// tested before Clear.
void TFormMain::FreeWorkingState()
{
    StreamMarked.reset();
    StreamLeftPlain.reset();
    StreamRightPlain.reset();
    ViewLeft.reset();
    ViewRight.reset();
    AnalysisImage.reset();
    if (ResultStore)
        ResultStore->Clear();
    ResultStore.reset();
    for (std::unique_ptr<TCheckListBoxResultItem>& item : ResultItems)
        item.reset();
    FreeGridRows();
    FreeQStatus();
}

// The :: selects the free function of the same name; unqualified, the name would find this member,
// which takes no arguments.
void TFormMain::FreeGridRows()
{
    ::FreeGridRows(ResultGridRows, ResultGridRowCount);
    ::FreeGridRows(GlobalGridRows, GlobalGridRowCount);
}

void TFormMain::BindEvents()
{
    // The stored lambda copies the window pointer and the handler, so it outlives this local
    // helper but not the window. The three save-result actions are not bound in this method.
    const auto bind = [this](TAction* action, void (TFormMain::*handler)(TObject*))
    { action->OnExecute = [this, handler](TObject* sender) { (this->*handler)(sender); }; };
    bind(ActionOpen, &TFormMain::ActionOpenExecute);
    bind(ActionClose, &TFormMain::ActionCloseExecute);
    bind(ActionStart, &TFormMain::ActionStartExecute);
    bind(ActionAbort, &TFormMain::ActionAbortExecute);
    bind(ActionDetail, &TFormMain::ActionDetailExecute);
    bind(ActionMarker, &TFormMain::ActionMarkerExecute);
    bind(ActionSaveImage, &TFormMain::ActionSaveImageExecute);
    bind(ActionOptLoad, &TFormMain::ActionOptLoadExecute);
    bind(ActionOptLoadDefault, &TFormMain::ActionOptLoadDefaultExecute);
    bind(ActionOptChange, &TFormMain::ActionOptChangeExecute);
    bind(ActionOptSave, &TFormMain::ActionOptSaveExecute);
    bind(ActionOptSaveAs, &TFormMain::ActionOptSaveAsExecute);
    bind(ActionOptSaveAsDefault, &TFormMain::ActionOptSaveAsDefaultExecute);
    bind(ActionInfo, &TFormMain::ActionInfoExecute);
    bind(ActionGeneralOption, &TFormMain::ActionGeneralOptionExecute);
    bind(ActionSHA, &TFormMain::ActionSHAExecute);
    bind(ActionPrintResult, &TFormMain::ActionPrintResultExecute);
    // These three menu items have no action, so their clicks are bound directly.
    MOptManuscript->OnClick = [this](TObject* sender) { MOptManuscriptClick(sender); };
    MManual->OnClick = [this](TObject* sender) { MManualClick(sender); };
    MWWW->OnClick = [this](TObject* sender) { MWWWClick(sender); };

    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnShow = [this](TObject* sender) { FormShow(sender); };
    OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
    OnResize = [this](TObject* sender) { FormResize(sender); };
    SplitterMain->OnMoved = [this](TObject* sender) { FormResize(sender); };
    // The views are collected at the click, not at binding, so the handler sees the current
    // pointers.
    sp_XYPlotSize->OnClick = [this](TObject*) { HistogramPlotClick(HistogramViews()); };
    // However the plot's size changes (window, splitter, the grid panel beside it), the bars
    // keep their share of it.
    sp_XYPlotSize->OnResize = [this](TObject*)
    { FitBarWidth(*sp_XYPlotSize, *sp_SpectrLinesSize, sp_SpectrLinesSize->Count()); };
    Timer1->OnTimer = [this](TObject* sender) { Timer1Timer(sender); };
}

// The name is emptied even when no file was there, so a repeated call does nothing.
void TFormMain::DeleteTempFile(String& path)
{
    if (!path.empty() && FileExists(path))
        DeleteFile(path);
    path.clear();
}

// The index runs from 0 to 5, the panels made by CreateStatusBar. Panel 5 lies under the progress
// bar, so text put there would be covered.
void TFormMain::SetStatusPanel(int index, const String& text)
{
    StatusBarMain->Panels()->Items(index)->SetText(text);
}

String TFormMain::StatusPanel(int index) const
{
    return StatusBarMain->Panels()->Items(index)->Text();
}

void TFormMain::StatusBarMainResize(TObject* /*Sender*/)
{
    const TRect panel = StatusBarMain->PanelRect(5);
    progressBar_->SetBounds(panel.Left, panel.Top, panel.Width(), panel.Height() - 2);
}

// Looks through the components the form owns, not its child controls, so a button nested in panels
// is found too as long as the form is its owner.
void TFormMain::UseOkCancelIcons(TComponent& form) const
{
    for (int i = 0; i < form.ComponentCount(); ++i)
        if (auto* button = dynamic_cast<TBitBtn*>(form.Components(i));
            button && (button->Kind() == bkOK || button->Kind() == bkCancel))
        {
            button->SetImages(VirtualImageListOkCancel);
            button->SetImageIndex(button->Kind() == bkOK ? OkIconIndex : CancelIconIndex);
        }
}

void TFormMain::SetProgress(int value)
{
    progressBar_->SetPosition(value);
    if (OnProgress)
        OnProgress(value);
}

void TFormMain::ShowStatusText(const String& /*text*/)
{
}

void TFormMain::SetStatusText(const String& text)
{
    SetStatusPanel(0, text);
}

// The rows and their counts go out by address, so the grid code can replace them in this window.
// The store is a plain pointer without ownership and is null once the working state has been
// freed; do not keep the structure beyond the call.
TResultGridViews TFormMain::GridViews()
{
    TResultGridViews views;
    views.ResultStore = ResultStore.get();
    views.PanelForDrawGridResults = PanelForDrawGridResults;
    views.GlobalDrawGrid = GlobalDrawGrid;
    views.GlobalGridRows = &GlobalGridRows;
    views.GlobalGridRowCount = &GlobalGridRowCount;
    views.ResultDrawGrid = ResultDrawGrid;
    views.ResultGridRows = &ResultGridRows;
    views.ResultGridRowCount = &ResultGridRowCount;
    views.LanguageFilePath = LanguageFilePath;
    return views;
}

THistogramViews TFormMain::HistogramViews()
{
    THistogramViews views;
    views.sp_XYPlotSize = sp_XYPlotSize;
    views.sp_SpectrLinesSize = sp_SpectrLinesSize;
    views.StaticTextHistogramPart = StaticTextHistogramPart;
    views.StaticTextHistogramUnitX = StaticTextHistogramUnitX;
    views.StaticTextHistogramUnitY = StaticTextHistogramUnitY;
    views.Image1 = Image1;
    return views;
}

void TFormMain::ResetDisplays()
{
    ResetResultDisplays(HistogramViews(), GridViews());
}

// Without an analysed picture the histogram stays as it is. When there is one, its Records must be
// set.
void TFormMain::UpdateHistogramViews()
{
    if (AnalysisImage)
        UpdateHistogram(HistogramViews(), *AnalysisImage->Records);
}

// FormOptions must exist before this call. The hooks capture this window, so they may run only
// while it lives.
void TFormMain::ConnectOptionsStore()
{
    FormOptions->OnOptionsStatusChanged = [this] { UpdateOptionsStatus(); };
    FormOptions->Host.ShowMainOptionsStatus = [this](const String& text)
    { SetStatusPanel(4, text); };
    FormOptions->Host.UpdateHistogram = [this] { UpdateHistogramViews(); };
}
