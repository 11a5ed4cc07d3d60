#pragma once
// The main window: its components (tool bar, menus and actions, the two pictures, the histogram
// with its plot, the two result grids, the status bar with the progress bar over panel 5, the
// start-up timer, the save dialogs) and the working state of one analysis. The analysis reports
// to it through IAnalysisHost; the window registers itself as AnalysisHost while it exists.

#include "analysis/AnalysisHost.h"
#include "platform/ui/Actions.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtControls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Plot.h"
#include "platform/ui/StdControls.h"
#include "platform/ui/Timers.h"

#include <array>
#include <vector>

class TMemoryStream;
class TCheckListBoxResultItem;
class TGridResult;
class TVxImage;
class TAnalysisImage;
class TResult;

// The number of result features, one ResultItems entry each.
constexpr int ResultFeatureCount = 22;

class TFormMain : public TForm, public IAnalysisHost
{
    VX_CLASS(TFormMain, TForm)

public:
    explicit TFormMain(TComponent* AOwner);
    ~TFormMain() override;

    // ---- IAnalysisHost ---------------------------------------------------------------------
    // The progress bar's position := value (0 to 100).
    void SetProgress(int value) override;
    // The progress bar laid over status panel 5.
    TProgressBar* ProgressBar() override { return progressBar_; }
    void SetThresholdInfo(const String& text) override { thresholdInfo_ = text; }
    String ThresholdInfo() const override { return thresholdInfo_; }
    // The image library's status hook: the text is accepted and not shown.
    void ShowStatusText(const String& text) override;

    // Status panel 0 := text.
    void SetStatusText(const String& text);
    // Lays the progress bar over status panel 5.
    void StatusBarMainResize(TObject* Sender);

    // ---- Saving results (FormMain_SaveResults.cpp) ------------------------------------------
    void ActionSaveResultExecute(TObject* Sender);
    void ActionSaveResultsAsExecute(TObject* Sender);
    void ActionSaveDetailedResultsAsExecute(TObject* Sender);

    // ---- Components ------------------------------------------------------------------------
    TImageList* VirtualImageListToolBar = nullptr;
    TImageList* VirtualImageListOkCancel = nullptr;
    TActionList* ActionList = nullptr;
    TAction* ActionOpen = nullptr;
    TAction* ActionClose = nullptr;
    TAction* ActionStart = nullptr;
    TAction* ActionAbort = nullptr;
    TAction* ActionDetail = nullptr;
    TAction* ActionSaveImage = nullptr;
    TAction* ActionSaveResult = nullptr;
    TAction* ActionPrintResult = nullptr;
    TAction* ActionMarker = nullptr;
    TAction* ActionOptLoad = nullptr;
    TAction* ActionOptLoadDefault = nullptr;
    TAction* ActionOptChange = nullptr;
    TAction* ActionOptSave = nullptr;
    TAction* ActionOptSaveAs = nullptr;
    TAction* ActionOptSaveAsDefault = nullptr;
    TAction* ActionInfo = nullptr;
    TAction* ActionGeneralOption = nullptr;
    TAction* ActionSHA = nullptr;
    TAction* ActionSaveResultsAs = nullptr;
    TAction* ActionSaveDetailedResultsAs = nullptr;

    TMainMenu* MainMenu = nullptr;
    TMenuItem* MFile = nullptr;
    TMenuItem* MOpen = nullptr;
    TMenuItem* MClose = nullptr;
    TMenuItem* MAnalysis = nullptr;
    TMenuItem* MStart = nullptr;
    TMenuItem* MAbort = nullptr;
    TMenuItem* MDetail = nullptr;
    TMenuItem* MMarker = nullptr;
    TMenuItem* MSaveImage = nullptr;
    TMenuItem* MSaveResult = nullptr;
    TMenuItem* MPrintResult = nullptr;
    TMenuItem* MOptions = nullptr;
    TMenuItem* MOptLoad = nullptr;
    TMenuItem* MOptLoadDefault = nullptr;
    TMenuItem* MOptChange = nullptr;
    TMenuItem* MOptSave = nullptr;
    TMenuItem* MOptSaveAs = nullptr;
    TMenuItem* MOptSaveAsDefault = nullptr;
    TMenuItem* MOptManuscript = nullptr;
    TMenuItem* MGeneralOption = nullptr;
    TMenuItem* MSHAShow = nullptr;
    TMenuItem* MResults = nullptr;
    TMenuItem* MSaveResultsAs = nullptr;
    TMenuItem* MSaveDetailedResultsAs = nullptr;
    TMenuItem* MResultsSaveImage = nullptr;
    TMenuItem* MResultsSaveResult = nullptr;
    TMenuItem* MHelp = nullptr;
    TMenuItem* MManual = nullptr;
    TMenuItem* MWWW = nullptr;
    TMenuItem* MInfo = nullptr;

    TPanel* PanelTopTop = nullptr;
    TPanel* PanelToolBar = nullptr;
    TToolBar* ToolBar1 = nullptr;
    TToolButton* ToolButton1 = nullptr;
    TToolButton* ToolButton2 = nullptr;
    TToolButton* ToolButton3 = nullptr;
    TToolButton* ToolButton4 = nullptr;
    TToolButton* ToolButton5 = nullptr;
    TToolButton* ToolButton6 = nullptr;
    TToolButton* ToolButton7 = nullptr;
    TToolButton* ToolButton8 = nullptr;
    TPanel* PanelFileName = nullptr;
    TEdit* EditFileName = nullptr;

    TPanel* PanelTop = nullptr;
    TPanel* PanelImageLeft = nullptr;
    TImage* Image1 = nullptr;
    TLabel* LabelClickDetail = nullptr;
    TPanel* PanelImageRight = nullptr;
    TImage* Image2 = nullptr;

    TSplitter* SplitterMain = nullptr;
    TPanel* PanelBottom = nullptr;
    TPanel* PanelHistogram = nullptr;
    TStaticText* StaticTextHistogram = nullptr;
    TStaticText* StaticTextHistogramPart = nullptr;
    TStaticText* StaticTextHistogramUnitY = nullptr;
    Tsp_XYPlot* sp_XYPlotSize = nullptr;
    Tsp_SpectrLines* sp_SpectrLinesSize = nullptr;
    TStaticText* StaticTextHistogramUnitX = nullptr;
    TPanel* PanelForDrawGridResults = nullptr;
    TDrawGrid* GlobalDrawGrid = nullptr;
    TDrawGrid* ResultDrawGrid = nullptr;

    TStatusBar* StatusBarMain = nullptr;
    TTimer* Timer1 = nullptr;
    TSavePictureDialog* SavePictureDialog1 = nullptr;
    TSaveDialog* SaveDialogResults = nullptr;
    TSaveDialog* SaveDialogDetailResult = nullptr;

    // ---- Working state (the window owns every object member) ------------------------------
    std::array<TCheckListBoxResultItem*, ResultFeatureCount> ResultItems{};
    // The run closes the window at its end when set; nothing in the program sets it.
    bool CloseAfterRun = false;
    // 0 no picture, 1 picture ready, 2 analysis running, 3 results available, 4 results being
    // saved, 5 report being produced.
    int UIState = 0;
    bool ExcelAvailable = false;
    String PrintTempPath1;
    String PrintTempPath2;
    std::vector<TGridResult*> ResultGridRows;
    std::vector<TGridResult*> GlobalGridRows;
    int GlobalGridRowCount = 0;
    int ResultGridRowCount = 0;
    TVxImage* ViewLeft = nullptr;
    TVxImage* ViewRight = nullptr;
    TAnalysisImage* AnalysisImage = nullptr;
    // BMP snapshots of the views.
    TMemoryStream* StreamMarked = nullptr;
    TMemoryStream* StreamLeftPlain = nullptr;
    TMemoryStream* StreamRightPlain = nullptr;
    String LanguageFilePath;
    TResult* ResultStore = nullptr;

private:
    // The component tree, part by part.
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreatePictures();
    void CreateBottomPanels();
    void CreateHistogram();
    void CreateResultGrids();
    void CreateStatusBar();
    void CreateDialogs();
    void BindSaveResultActions();
    TAction* NewAction(const wchar_t* name, const wchar_t* caption, const wchar_t* hint,
                       bool enabled);
    TMenuItem* NewActionItem(TMenuItem* menu, const wchar_t* name, TAction* action);
    TMenuItem* NewItem(TMenuItem* menu, const wchar_t* name, const wchar_t* caption);
    // Frees the objects the window still holds; the close handling frees them first and leaves
    // null behind.
    void FreeWorkingState();

    TProgressBar* progressBar_ = nullptr;
    String thresholdInfo_;
};

extern TFormMain* FormMain;
