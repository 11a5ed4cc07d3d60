// The main window's result computation: the store from the records, both grids, the histogram,
// and the picture snapshots with the marks of the current object states.

#include "analysis/AnalysisImage.h"
#include "app/FormMain.h"
#include "platform/core/SysUtils.h"
#include "results/ComputeResults.h"
#include "results/FormHistogram.h"
#include "results/FormSHADlg.h"
#include "results/ResultStore.h"

void TFormMain::ComputeResults()
{
    if (!AnalysisImage)
        return;
    const TResultGridViews views = GridViews();
    BuildResultGridLayout(views);
    FillResultStore(*ResultStore, *AnalysisImage->Records, Now());
    FormatComputedResults(views);
    FitResultGrids();
    GlobalDrawGrid->Invalidate();
    ResultDrawGrid->Invalidate();
    UpdateHistogramViews();

    // The plain snapshots replace earlier marks before the current states are drawn.
    StreamLeftPlain->SetPosition(0);
    Image1->Picture()->Bitmap()->LoadFromStream(*StreamLeftPlain);
    AnalysisImage->DrawIncludedContours(ViewLeft.get());
    SaveSnapshot(Image1, *StreamMarked);
    StreamRightPlain->SetPosition(0);
    Image2->Picture()->Bitmap()->LoadFromStream(*StreamRightPlain);
    AnalysisImage->DrawObjectMarks(AnalysisImage.get());
}

void TFormMain::ActionSHAExecute(TObject* /*Sender*/)
{
    FormSHADlg->EditSHAFile->SetText(ResultStore->GetString(L"SHAFile"));
    FormSHADlg->EditSHAOptions->SetText(ResultStore->GetString(L"SHAOptions"));
    FormSHADlg->EditSHAResult->SetText(ResultStore->GetString(L"SHAResult"));
    FormSHADlg->ShowModal();
}
