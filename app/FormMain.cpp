// The main window: construction of its components and working state, and the small status
// operations the analysis and other windows call back.

#include "app/FormMain.h"

#include "imaging/QStatus.h"
#include "platform/core/Classes.h"
#include "platform/ui/FormBuilder.h"
#include "support/KvUtil_Forms.h"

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
    StatusBarMainResize(StatusBarMain);
    ::SetParentBackground(this, false, false);
    // The window holds the library's progress reporter, in its initial state.
    delete QStatus;
    QStatus = new TQStatus;
    AnalysisAbortFlag = 0;
    StreamMarked = new TMemoryStream;
    StreamLeftPlain = new TMemoryStream;
    StreamRightPlain = new TMemoryStream;
    StaticTextHistogram->SetColor(0xE18559);
    AnalysisHost = this;
}

TFormMain::~TFormMain()
{
    if (AnalysisHost == this)
        AnalysisHost = nullptr;
    if (FormMain == this)
        FormMain = nullptr;
    FreeWorkingState();
}

void TFormMain::FreeWorkingState()
{
    for (TMemoryStream** stream : {&StreamMarked, &StreamLeftPlain, &StreamRightPlain})
    {
        delete *stream;
        *stream = nullptr;
    }
    delete QStatus;
    QStatus = nullptr;
}

void TFormMain::StatusBarMainResize(TObject* /*Sender*/)
{
    const TRect panel = StatusBarMain->PanelRect(5);
    progressBar_->SetBounds(panel.Left, panel.Top, panel.Width(), panel.Height() - 2);
}

void TFormMain::SetProgress(int value)
{
    progressBar_->SetPosition(value);
}

void TFormMain::ShowStatusText(const String& /*text*/)
{
}

void TFormMain::SetStatusText(const String& text)
{
    StatusBarMain->Panels()->Items(0)->SetText(text);
}
