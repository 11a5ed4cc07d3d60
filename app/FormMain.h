#pragma once
// The main window: its components (tool bar, menus and actions, the two pictures, the histogram
// with its plot, the two result grids, the status bar with the progress bar over panel 5, the
// start-up timer, the save dialogs) and the working state of one analysis. The analysis reports
// to it through IAnalysisHost; the window registers itself as AnalysisHost while it exists.

#include "analysis/AnalysisHost.h"
#include "platform/core/Classes.h"
#include "platform/core/FileIO.h"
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
#include "results/FormHistogram.h"
#include "results/GridResult.h"

#include <array>
#include <memory>
#include <vector>

class TCheckListBoxResultItem;
class TDataFrame;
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
    // The OK and Cancel bitmap buttons of the form show the icons of VirtualImageListOkCancel.
    void UseOkCancelIcons(TComponent& form) const;
    // Lays the progress bar over status panel 5.
    void StatusBarMainResize(TObject* Sender);

    // ---- Saving results (FormMain_SaveResults.cpp) ------------------------------------------
    void ActionSaveResultExecute(TObject* Sender);
    void ActionSaveResultsAsExecute(TObject* Sender);
    void ActionSaveDetailedResultsAsExecute(TObject* Sender);

    // ---- The report (FormMain_Report.cpp) -----------------------------------------------------
    // State 5 while the report is made, the previous state afterwards.
    void ActionPrintResultExecute(TObject* Sender);
    // Opens the report template for editing when there are results.
    void MOptManuscriptClick(TObject* Sender);
    // Renders the pictures and the histogram, fills the template and opens the report in the
    // desktop's browser; with editTemplate opens the template instead. Reports its failures.
    void BuildHtmlReport(bool editTemplate);
    // One row per included object found by the analysis; null when the records cannot be
    // read. The caller owns the table.
    TDataFrame* BuildObjectDataFrame();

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

    // ---- Lifecycle -------------------------------------------------------------------------
    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    // The deferred start-up, on the first tick after the window was shown.
    void Timer1Timer(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& canClose);
    void FormClose(TObject* Sender, TCloseAction& action);
    void FormResize(TObject* Sender);
    // The grid panel takes half the bottom and the objects' grid 60 % of it; where the grids'
    // texts need more, the panel takes it from the histogram, which keeps a fifth of the bottom.
    void FitResultGrids();
    // Writes [General] ProgramName, ResultCount and Version into the file (nothing calls it).
    void WriteProgramInfoIni(const String& fileName);

    // ---- UI states and the analysis run ----------------------------------------------------
    void UpdateActionStates();
    bool PrepareImage();
    void RunAnalysis();
    void OpenChosenImage();
    void ActionStartExecute(TObject* Sender);
    void ActionAbortExecute(TObject* Sender);
    void ActionCloseExecute(TObject* Sender);
    void ActionDetailExecute(TObject* Sender);
    void ActionMarkerExecute(TObject* Sender);
    void ActionOpenExecute(TObject* Sender);
    void SpeedButtonRightClick(TObject* Sender);
    // True while RunAnalysis is on the stack: nothing may free what it uses.
    bool AnalysisRunning() const { return analysisRunning_; }
    // Told every progress value right after the bar shows it (a run's values in order).
    std::function<void(int)> OnProgress;
    // Shows the detail window modally and answers its modal result; the detail window sets it
    // when it is created. Without it the detail action does nothing.
    std::function<TModalResult()> ShowDetailWindow;

    // ---- Options, help and the marked picture ----------------------------------------------
    void UpdateOptionSaveActions();
    void UpdateOptionsStatus();
    int AskSaveChangedOptions();
    bool LoadOptionsFile(const String& path);
    void ActionOptLoadExecute(TObject* Sender);
    void ActionOptLoadDefaultExecute(TObject* Sender);
    void ActionOptChangeExecute(TObject* Sender);
    void ActionOptSaveExecute(TObject* Sender);
    void ActionOptSaveAsExecute(TObject* Sender);
    void ActionOptSaveAsDefaultExecute(TObject* Sender);
    void ActionInfoExecute(TObject* Sender);
    void ActionGeneralOptionExecute(TObject* Sender);
    void MManualClick(TObject* Sender);
    void MWWWClick(TObject* Sender);
    void ActionSaveImageExecute(TObject* Sender);
    bool SaveDetailImage(const String& path);
    void PreviewAnalysisRegion();

    // ---- Results -----------------------------------------------------------------------------
    // Fills the result store from the records, then the grids, the histogram and the
    // snapshots.
    void ComputeResults();
    // The three digests of the last computation in the digest dialog.
    void ActionSHAExecute(TObject* Sender);

    // ---- Working state (the window owns every object member) ------------------------------
    std::array<std::unique_ptr<TCheckListBoxResultItem>, ResultFeatureCount> ResultItems;
    // The run closes the window at its end when set: a close asked for while it ran aborts it
    // and sets this.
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
    std::unique_ptr<TVxImage> ViewLeft;
    std::unique_ptr<TVxImage> ViewRight;
    std::unique_ptr<TAnalysisImage> AnalysisImage;
    // BMP snapshots of the views.
    std::unique_ptr<TMemoryStream> StreamMarked;
    std::unique_ptr<TMemoryStream> StreamLeftPlain;
    std::unique_ptr<TMemoryStream> StreamRightPlain;
    String LanguageFilePath;
    std::unique_ptr<TResult> ResultStore;
    // What the start's recovery of cut saves must tell the user, once the window is there.
    std::vector<TRecoveredFile> RecoveredAtStart;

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
    void BindEvents();
    // The hooks the options store calls on the main window.
    void ConnectOptionsStore();
    // The window's grids, rows and store for the result views.
    TResultGridViews GridViews();
    THistogramViews HistogramViews();
    // Empties the histogram views and rebuilds the grids.
    void ResetDisplays();
    // The histogram of the analysed picture's records, when there is one.
    void UpdateHistogramViews();
    // Frees the objects the window still holds; the close handling frees them first and leaves
    // null behind.
    void FreeWorkingState();
    void FreeGridRows();
    // Start-up steps.
    void CreateResultFeatures();
    // The displays, actions and sizes of the window as the UI state has them.
    void LayOutStartWindow();
    // The picture controls' click handler: the detail window in state 3, nothing otherwise.
    void SetPictureClicks(bool detail);
    // Status panel 4 without its leading "*".
    void RemoveOptionsMark();
    // Writes the options; "modified" and the "*" mark are cleared only when the write succeeded,
    // a failed one is reported.
    bool WriteOptionsReporting(const String& path);
    void SetStatusPanel(int index, const String& text);
    String StatusPanel(int index) const;
    // ReportDesignerFound from the desktop's top-level windows.
    void FindReportDesignerWindow();
    static void SaveSnapshot(TImage* image, TMemoryStream& stream);
    // Deletes the file when it exists and empties the name.
    static void DeleteTempFile(String& path);
    // The report's steps: the template's path, the pictures in temporary files, the report
    // with its kept picture copies.
    String ReportTemplatePath() const;
    void OpenReportTemplate(const String& path);
    void WriteReportPictures(String& histogramPath);
    void WriteAndOpenReport(const String& templatePath, const String& histogramPath);

    TProgressBar* progressBar_ = nullptr;
    String thresholdInfo_;
    bool analysisRunning_ = false;
};

extern TFormMain* FormMain;

// Set while a window titled "Report Designer" was found by the last close request.
inline unsigned char ReportDesignerFound = 0;
