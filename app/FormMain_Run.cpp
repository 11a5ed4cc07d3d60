// The main window's UI states and the analysis run: the state table applied to the actions,
// the preparation of a picture, the run with its progress values, and the actions Start,
// Abort, Close, Details, Markierung and Bild laden.
//
// A run pumps messages, so the Abort and Close handlers run while it is on the stack; Abort
// sets state 1 at once. While the run is on the stack the actions that would free what it uses
// stay disabled whatever the state says, and PrepareImage refuses.

#include "analysis/AnalysisImage.h"
#include "app/DemoSelect.h"
#include "app/FormMain.h"
#include "options/FormOptions.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "results/FormHistogram.h"
#include "support/KvUtil_Ini.h"
#include "support/Language.h"

namespace
{
// Clears a flag when the scope ends, also by an exception.
class TRunningScope
{
public:
    explicit TRunningScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~TRunningScope() { flag_ = false; }
    TRunningScope(const TRunningScope&) = delete;
    TRunningScope& operator=(const TRunningScope&) = delete;

private:
    bool& flag_;
};

void EmptyPicture(TImage* image)
{
    image->Picture()->SetGraphic(nullptr);
}
} // namespace

void TFormMain::SetPictureClicks(bool detail)
{
    for (TImage* image : {Image1, Image2})
        image->OnClick =
            detail ? TNotifyEvent([this](TObject* s) { ActionDetailExecute(s); }) : TNotifyEvent();
}

void TFormMain::UpdateActionStates()
{
    if (UIState < 0 || UIState > 4)
        return;
    const int s = UIState;
    const bool open = s == 0 || s == 1 || s == 3;
    const bool start = s == 1 || s == 3;
    const bool results = s == 3;
    const bool busy = s == 2 || s == 4;
    const bool guard = analysisRunning_;
    ActionOpen->SetEnabled(open && !guard);
    ActionOptLoad->SetEnabled(open && !guard);
    ActionStart->SetEnabled(start && !guard);
    ActionOptChange->SetEnabled(start && !guard);
    ActionAbort->SetEnabled(s == 2);
    for (TAction* action :
         {ActionDetail, ActionSaveResult, ActionSaveResultsAs, ActionSaveDetailedResultsAs,
          ActionSaveImage, ActionPrintResult, ActionSHA})
        action->SetEnabled(results && !guard);
    // Never changed by the state; kept off while a run could have its picture freed.
    ActionOptLoadDefault->SetEnabled(!guard);
    MOptManuscript->SetEnabled(results);
    ActionMarker->SetEnabled(results);
    ActionMarker->SetChecked(results);
    Image1->SetEnabled(results);
    Image2->SetEnabled(results);
    LabelClickDetail->SetVisible(results);
    Screen->SetCursor(busy ? crHourGlass : crDefault);
    if (busy)
        return;
    const TCursor cursor = results ? crHandPoint : crDefault;
    for (TControl* control : {static_cast<TControl*>(Image1), static_cast<TControl*>(Image2),
                              static_cast<TControl*>(sp_XYPlotSize)})
        control->SetCursor(cursor);
    SetPictureClicks(results);
}

bool TFormMain::PrepareImage()
{
    if (analysisRunning_)
        return false;
    ViewLeft.reset();
    ViewRight.reset();
    AnalysisImage.reset();
    EmptyPicture(Image1);
    EmptyPicture(Image2);
    for (TMemoryStream* stream :
         {StreamMarked.get(), StreamRightPlain.get(), StreamLeftPlain.get()})
        stream->Clear();
    const String& path = FormOptions->ImagePath();
    bool loaded = false;
    if (!path.empty())
    {
        ViewLeft = std::make_unique<TVxImage>(Image1, 1, path);
        if (!ViewLeft->LoadFailed)
        {
            AnalysisImage = std::make_unique<TAnalysisImage>(Image2, 1, path);
            loaded = !AnalysisImage->LoadFailed;
            if (loaded)
                SetStatusPanel(3, IntToStr(AnalysisImage->RegionData->Width) + L" x " +
                                      IntToStr(AnalysisImage->RegionData->Height));
        }
    }
    UIState = loaded ? 1 : 0;
    UpdateActionStates();
    FormResize(this);
    return loaded;
}

void TFormMain::ActionStartExecute(TObject* /*Sender*/)
{
    if (analysisRunning_)
        return;
    progressBar_->SetMax(100);
    SetProgress(0);
    ResetDisplays();
    if (PrepareImage())
    {
        FormOptions->ClampRegionsToImage(Image2);
        RunAnalysis();
    }
    SetProgress(0);
}

void TFormMain::SaveSnapshot(TImage* image, TMemoryStream& stream)
{
    stream.SetPosition(0);
    image->Picture()->Bitmap()->SaveToStream(stream);
}

void TFormMain::RunAnalysis()
{
    if (analysisRunning_ || !AnalysisImage || !ViewLeft)
        return;
    TRunningScope running(analysisRunning_);
    DeleteTempFile(PrintTempPath1);
    DeleteTempFile(PrintTempPath2);
    if (AnalysisImage->LoadFailed)
    {
        ActionAbort->SetEnabled(false);
        return;
    }
    SetStatusPanel(0, ExtractFileName(FormOptions->ImagePath()));
    AnalysisAbortFlag = 0;
    UIState = 2;
    UpdateActionStates();
    SetProgress(1);
    Application->ProcessMessages();

    TAnalysisData* work = AnalysisImage->WorkData.get();
    const TColor inclusion = FormOptions->ColorBoxInclusion->Selected();
    work->ApplyAnalysisRegion();
    SetProgress(2);
    AnalysisImage->DrawContour(work, inclusion, ViewLeft.get(), true);
    SetProgress(3);
    const double area = work->Area();
    if (work->Height * (work->Width * 0.1) > area)
        FormLanguage->ShowLanguageMessage(FormLanguage->LWarnSmallAnaRegion);
    SetProgress(4);
    AnalyseWithinMemory(*AnalysisImage); // a picture too large for the memory ends as an abort

    const auto unlessAborted = [](auto step)
    {
        if (!AnalysisAbortFlag)
            step();
    };
    unlessAborted([&] { AnalysisImage->ShowData(work, true); });
    SetProgress(90);
    unlessAborted(
        [&] {
            AnalysisImage->DrawContour(AnalysisImage->RegionData.get(), inclusion, ViewLeft.get(),
                                       false);
        });
    SetProgress(91);
    unlessAborted(
        [&]
        {
            AnalysisImage->DrawContour(AnalysisImage->RegionData.get(), inclusion,
                                       AnalysisImage.get(), false);
        });
    SetProgress(92);
    unlessAborted([&] { SaveSnapshot(Image1, *StreamLeftPlain); });
    SetProgress(93);
    unlessAborted([&] { SaveSnapshot(Image2, *StreamRightPlain); });
    SetProgress(94);
    unlessAborted([&] { AnalysisImage->DrawIncludedContours(ViewLeft.get()); });
    SetProgress(95);
    unlessAborted([&] { AnalysisImage->DrawObjectMarks(AnalysisImage.get()); });
    SetProgress(96);
    unlessAborted([&] { StreamMarked->SetPosition(0); });
    SetProgress(97);
    unlessAborted([&] { SaveSnapshot(Image1, *StreamMarked); });
    SetProgress(98);

    const bool aborted = AnalysisAbortFlag != 0;
    UIState = aborted ? 1 : 3;
    if (!aborted)
        ComputeResults();
    SetProgress(99);
    // The guard ends before the states are applied, so Start and the others come back on.
    analysisRunning_ = false;
    UpdateActionStates();
    SetProgress(100);
    // A close asked for during the run; a Cancel of its question keeps the window for good.
    if (CloseAfterRun)
    {
        CloseAfterRun = false;
        Close();
    }
}

void TFormMain::ActionAbortExecute(TObject* /*Sender*/)
{
    AnalysisAbortFlag = 1;
    UIState = 1;
    UpdateActionStates();
    ShowMessage(IniReadString(L"FormLanguage.UserAbort", L"FormLanguage", LanguageFilePath, L""));
}

void TFormMain::ActionCloseExecute(TObject* /*Sender*/)
{
    AnalysisAbortFlag = 1;
    Close();
}

void TFormMain::ActionDetailExecute(TObject* /*Sender*/)
{
    if (!AnalysisImage || analysisRunning_ || !ShowDetailWindow)
        return;
    if (ShowDetailWindow() == mrOk)
        ComputeResults();
}

void TFormMain::ActionMarkerExecute(TObject* /*Sender*/)
{
    ActionMarker->SetChecked(!ActionMarker->Checked());
    TMemoryStream* source = ActionMarker->Checked() ? StreamMarked.get() : StreamLeftPlain.get();
    source->SetPosition(0);
    ViewLeft = std::make_unique<TVxImage>(Image1, 1, source);
}

void TFormMain::ActionOpenExecute(TObject* /*Sender*/)
{
    if (analysisRunning_)
        return;
    // The chooser replaces the previous temporary picture once a new one is chosen; a Cancel
    // keeps picture, file and state.
    String previous = FormOptions->ImagePath();
    if (FormDemoSelect->ShowModal() != mrOk)
        return;
    if (previous != FormOptions->ImagePath())
        DeleteTempFile(previous);
    UIState = 1;
}

void TFormMain::OpenChosenImage()
{
    for (int i = 0; i <= 3; ++i)
        SetStatusPanel(i, L"");
    SetStatusPanel(0, FormOptions->ImagePath());
    Screen->SetCursor(crHourGlass);
    if (PrepareImage())
    {
        AnalysisImage->WorkData->ApplyAnalysisRegion();
        AnalysisImage->DrawContour(AnalysisImage->WorkData.get(), FormOptions->ColorExcl(),
                                   ViewLeft.get(), true);
    }
    Application->ProcessMessages();
    Screen->SetCursor(crDefault);
    SetStatusPanel(0, ExtractFileName(FormOptions->ImagePath()));
    SetPictureClicks(false);
}

void TFormMain::SpeedButtonRightClick(TObject* /*Sender*/)
{
    StreamRightPlain->SetPosition(0);
    ViewRight = std::make_unique<TVxImage>(Image2, 1, StreamRightPlain.get());
}
