#pragma once
// The options store: every setting of an analysis is the state of a named control on the one
// options form. The controls are the store (the options files are written from and read into
// them by name, so the control names are the file's keys); the F-fields are a parsed cache of
// them that OptionsFromControls refreshes at fixed moments, never on a change event.

#include "platform/ui/CommonControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtControls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdControls.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

// The analysed picture lives in the analysis layer above the store; the store only keeps the
// test pictures that the dialog's test analysis builds.
class TAnalysisImage;
class TCustomIniFile;

class TFormOptions : public TForm
{
    VX_CLASS(TFormOptions, TForm)

public:
    explicit TFormOptions(TComponent* AOwner);
    ~TFormOptions() override;

    // ---- Parsing -------------------------------------------------------------------------
    // Parses the option controls into the fields (numbers with the NoFloat message on).
    void OptionsFromControls();
    // The number in the text with '.' or ',' as the decimal separator, whatever the locale;
    // NotANumber when the text is not one, with the NoFloat message when showMessage is set.
    static double ParseFloat(const String& text, bool showMessage);
    static constexpr double NotANumber = -1e10;

    // ---- Option checks and region fitting (FormOptions_Checks.cpp) -------------------------
    // Checks the option inputs in a fixed order, shows the first bad value's message and
    // corrects it; true when nothing is left that stops the check. focus shows and focuses
    // the control in error while the dialog is visible.
    bool CheckOptionInputs(bool focus);
    // Exit handler of the option edits: the check without focusing.
    void EditExit(TObject* Sender);
    // Shows the page that holds control and focuses it (when it can take the focus).
    void FocusOptionControl(TWinControl* control);
    // Fits the inclusion circle and the test area into the picture of the image control; true
    // when a value was corrected (reported once).
    bool ClampRegionsToImage(const TImage* picture);
    // HistogramMin, HistogramMax (NotANumber each for automatic limits) and the class count.
    bool HistogramSettingsFromControls();

    // ---- Options files and the dialog's lifecycle (FormOptions_Files.cpp) -----------------
    // The identity tag every options file carries under [FormOptions] EditProgram.
    static constexpr const wchar_t* ProgramTag = L"KvQ001";
    // Start-up of the store with the default options file beside the program; true when that
    // file is a valid options file.
    bool InitOptions();
    bool InitOptions(const String& defaultOptionsFile);
    // The file is a regular file of at most 4 MiB (refused unread when larger) and its
    // [FormOptions] EditProgram equals the EditProgram text exactly.
    bool IsValidOptionsFile(const String& path) const;
    // Reads an options file the caller has checked into the controls, colours and checks.
    void ReadOptionsFile(const String& path);
    void ReadOptionsFile(TCustomIniFile& ini);
    // True when every number option the file holds is a number its field can hold (the scale
    // only while units are used) and every list choice an item of its list; otherwise the
    // first bad value is shown once, with the file, its key and the value
    // (FormOptions_FileValues.cpp). The option checks correct the rest later.
    bool CheckOptionsFileValues(TCustomIniFile& ini);
    // Writes the options into path (created or updated); false, with errno set, when a write
    // failed.
    bool WriteOptionsFile(const String& path);
    // Checks and reads a file; a file that cannot be read leaves the options, the modified
    // flag and the current file as they were, with one message saying why (missing, no regular
    // file, too large, another program's file, a bad value). True when the options were read.
    bool LoadOptionsFromFile(const String& path);
    // LoadOptionsFromFile, then ValidateAndWriteWorkingFile; when either fails the options,
    // the modified flag and the current file are put back as they were before the load.
    bool LoadValidatedOptionsFile(const String& path);
    // CheckOptionInputs(true); when it passes the options go to the working copy.
    bool ValidateAndWriteWorkingFile();
    // The window positions file in the data folder: one section for every window.
    static String FormPositionsFile();
    bool RestoreFormPositions(TCustomForm* form);
    bool SaveFormPositions(TCustomForm* form);
    // The places of all the forms, in one write of the file.
    bool SaveFormPositions(const std::vector<TCustomForm*>& forms);
    // [LL10] LL_Language of an existing file (2 when missing); false when there is no file.
    bool ReadLanguageSetting(const String& path);
    int LanguageSetting() const { return FLanguageSetting; }

    void FormShow(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void BitBtnOkClick(TObject* Sender);

    // What the store asks of the parts above it: the dialog's test pictures and previews, the
    // main window's histogram and options status text. Unset hooks do nothing (and report
    // failure where they answer).
    struct THostHooks
    {
        std::function<bool()> LoadTestImages; // both test pictures built
        std::function<bool()> LoadTestImage;  // the left preview rebuilt from the picture
        std::function<bool()> PrepareTestRegion;
        std::function<void()> UpdateHistogram;
        std::function<void(const String&)> ShowMainOptionsStatus;
    };
    THostHooks Host;

    // ---- Previews and the remaining dialog handlers (FormOptions_Previews.cpp) ------------
    // TestState to the test buttons, OK, Cancel and the cursor, then the artefact and
    // separation inputs' enabling. Start stays off while a test analysis is on the stack.
    void UpdateTestControls();
    // Lays out the two previews; the left one keeps the picture's aspect.
    void FormResize(TObject* Sender);
    // The test area (or the whole picture) framed on the left preview in the test colour.
    void DrawTestRegions();
    // Status panels 0-2: the picture file's name, date and size.
    void ShowImageFileInfo(const String& path);
    // The modification time as date-time text and the size as "n Byte", "x.y KB" or
    // "x.y MB"; false, with both texts untouched, when there is no such file.
    static bool FormatFileSize(const String& path, String& date, String& size);
    // ".TXT" or ".XLSX" as the save kind asks, for the result file and, when switched on, the
    // detail file; a named file with another extension is reported with the kind's dialog
    // caption ("Text (*.txt)", "Excel (*.xlsx)").
    bool CheckResultFileExtension();
    void LabeledEditHistogramNumberChange(TObject* Sender);
    void CheckBoxResultDetailClick(TObject* Sender);
    void ButtonResultFileClick(TObject* Sender);
    void ButtonResultFileDetailClick(TObject* Sender);
    void SpeedButtonPrintTemplateClick(TObject* Sender);
    // Any of the five "..." colour buttons: the chosen colour into its swatch and field.
    void ButtonColorInclClick(TObject* Sender);
    void ButtonSelectAllClick(TObject* Sender);
    void ButtonReleaseAllClick(TObject* Sender);
    void TabSheetResultSavingExit(TObject* Sender);

    // While a test analysis is on the stack: it keeps running after Stop (state 1), so the
    // dialog does not close and no new test starts until it has returned.
    bool TestAnalysisActive() const { return FTestAnalysisActive; }
    void SetTestAnalysisActive(bool active) { FTestAnalysisActive = active; }
    // The analysis region of a test analysis: margins, then the circle.
    void SetExclusionMargins(int left, int up, int right, int down);
    void SetInclusionCircle(float x, float y, float radius);

    // ---- Options status ------------------------------------------------------------------
    void SetOptionsModified(bool flag);
    void SetCurrentOptionsFile(const String& path);
    // Refreshes the main window's options display; the main window sets it.
    std::function<void()> OnOptionsStatusChanged;

    // ---- Marking colours -----------------------------------------------------------------
    // The panel's colour and the variable together.
    static void SetColorPanel(TPanel* panel, TColor& variable, TColor colour);
    // The selected colour of the box, stored in the variable.
    static TColor GetColorBoxColor(const TColorBox* box, TColor& variable);

    // ---- Parsed fields -------------------------------------------------------------------
    // The test pictures are shared with the test analysis that builds them; the deleter comes
    // with the pointer, so the store needs no analysis code to free them.
    TAnalysisImage* TestImage() const { return FTestImage.get(); }
    TAnalysisImage* TestImageSmall() const { return FTestImageSmall.get(); }
    // size: the picture's width (x) and height (y), for the circle that covers it.
    void SetTestImage(std::shared_ptr<TAnalysisImage> image, TPoint size);
    void SetTestImageSmall(std::shared_ptr<TAnalysisImage> image);
    int TestState() const { return FTestState; }
    void SetTestState(int value) { FTestState = value; }
    bool OptionsModified() const { return FOptionsModified; }
    // Whether the last OK of the dialog left options other than those it opened with; also
    // when that could not be told, as the working copy could not be written.
    bool ChangedInDialog() const { return FChangedInDialog; }
    const String& CurrentOptionsFile() const { return FCurrentOptionsFile; }
    double HistogramMin() const { return FHistogramMin; }
    double HistogramMax() const { return FHistogramMax; }
    int HistogramBinCount() const { return FHistogramBinCount; }
    const String& ImagePath() const { return FImagePath; }
    void SetImagePath(const String& path) { FImagePath = path; }
    int ExclLeft() const { return FExclLeft; }
    int ExclRight() const { return FExclRight; }
    int ExclUp() const { return FExclUp; }
    int ExclDown() const { return FExclDown; }
    float CircleRadius() const { return FCircleRadius; }
    float CircleX() const { return FCircleX; }
    float CircleY() const { return FCircleY; }
    int ColorChannel() const { return FColorChannel; }
    float RelThresCol() const { return FRelThresCol; }
    float RelThresForm() const { return FRelThresForm; }
    float MinFormFactor() const { return FMinFormFactor; }
    float MaxFormFactor() const { return FMaxFormFactor; }
    float MinBright() const { return FMinBright; }
    float MaxBright() const { return FMaxBright; }
    float WaterShedPercentile() const { return FWaterShedPercentile; }
    float FormExcl() const { return FFormExcl; }
    int MedianBackgroundRadius() const { return FMedianBackgroundRadius; }
    int MeanFilterRadius() const { return FMeanFilterRadius; }
    const String& ResultFile() const { return FResultFile; }
    const String& ResultFileDetail() const { return FResultFileDetail; }
    int MaxSize() const { return FMaxSize; }
    int MinSize() const { return FMinSize; }
    TColor ColorAutoIncl() const { return FColorAutoIncl; }
    TColor ColorManualIncl() const { return FColorManualIncl; }
    TColor ColorManualExcl() const { return FColorManualExcl; }
    TColor ColorExcl() const { return FColorExcl; }
    TColor ColorAutoExcl() const { return FColorAutoExcl; }
    TColor ColorShape() const { return FColorShape; }
    const String& WorkingOptionsFile() const { return FWorkingOptionsFile; }
    const String& BackupOptionsFile() const { return FBackupOptionsFile; }
    const String& DefaultOptionsFile() const { return FDefaultOptionsFile; }
    double Scale() const { return FScale; }

    // ---- Enabling rules ------------------------------------------------------------------
    void ComboBoxThresholdKindChange(TObject* Sender);
    void CheckBoxExclFormPreClick(TObject* Sender);
    void CheckBoxSeparationClick(TObject* Sender);
    void CheckBoxConvexityClick(TObject* Sender);
    void CheckBoxAreaClick(TObject* Sender);
    void CheckBoxFormClick(TObject* Sender);
    void CheckBoxUseUnitClick(TObject* Sender);
    void CheckBoxAutoMinMaxClick(TObject* Sender);

    // ---- Components ----------------------------------------------------------------------
    TColorDialog* ColorDialog1 = nullptr;
    TOpenDialog* OpenDialogPrint = nullptr;
    TOpenDialog* OpenDialogEinstellungen = nullptr;
    TSaveDialog* SaveDialogEinstellungen = nullptr;
    TSaveDialog* SaveDialogErgebnisAsText = nullptr;
    TSaveDialog* SaveDialogErgebnisAsExcel = nullptr;

    TStatusBar* StatusBar1 = nullptr;
    TPanel* PanelImages = nullptr;
    TPanel* PanelLeft = nullptr;
    TPanel* PanelImageOpt = nullptr;
    TImage* ImageOpt = nullptr;
    TPanel* PanelRight = nullptr;
    TImage* ImageOptSmall = nullptr;
    TPanel* PanelBottom = nullptr;
    TPanel* PanelButtons = nullptr;
    TButton* ButtonTestStart = nullptr;
    TButton* ButtonTestStop = nullptr;
    TCheckBox* CheckBoxStepWise = nullptr;
    TBitBtn* BitBtnOk = nullptr;
    TBitBtn* BitBtnCancel = nullptr;
    TPageControl* PageControl1 = nullptr;

    // Page "Farbauswahl".
    TTabSheet* TabSheetColor = nullptr;
    TRadioGroup* RadioGroupColor = nullptr;
    TCheckBox* CheckBoxInvertImage = nullptr;
    TCheckBox* CheckBoxAbsoluteValueDifference = nullptr;
    TMemo* MemoColor = nullptr;

    // Page "Analysebereich".
    TTabSheet* TabSheetExclusion = nullptr;
    TGroupBox* GroupBoxAnalysisRegions = nullptr;
    TCheckBox* CheckBoxActivateCircle = nullptr;
    TCheckBox* CheckBoxActivateBorder = nullptr;
    TCheckBox* CheckBoxActivateTest = nullptr;
    TButton* ButtonRegionSelect = nullptr;
    TMemo* MemoExclusion = nullptr;

    // Page "Bild".
    TTabSheet* TabSheetAnalysisI = nullptr;
    TGroupBox* GroupBoxPreprocessing = nullptr;
    TLabel* LabelMedianBackground = nullptr;
    TEdit* EditMedianBackground = nullptr;
    TLabel* LabelMedian = nullptr;
    TEdit* EditMedian = nullptr;
    TLabel* LabelMeanFilter = nullptr;
    TEdit* EditMeanFilter = nullptr;
    TLabel* LabelThresholdKind = nullptr;
    TComboBox* ComboBoxThresholdKind = nullptr;
    TLabel* LabelThresObject = nullptr;
    TEdit* EditRelThresCol = nullptr;
    TLabel* LabelThresFixed = nullptr;
    TEdit* EditThresFixed = nullptr;
    TGroupBox* GroupBoxArtefacts = nullptr;
    TCheckBox* CheckBoxExclFormPre = nullptr;
    TLabel* LabelRelThresForm = nullptr;
    TEdit* EditRelThresForm = nullptr;
    TLabel* LabelFormExcl = nullptr;
    TEdit* EditFormExcl = nullptr;
    TCheckBox* CheckBoxExclFormLower = nullptr;
    TLabel* LabelCheckBoxExclFormLower = nullptr;
    TMemo* MemoAnalysisI = nullptr;

    // Page "Objekte".
    TTabSheet* TabSheetAnalysisII = nullptr;
    TGroupBox* GroupBoxObjectSelection = nullptr;
    TLabel* LabelMinimum = nullptr;
    TLabel* LabelMaximum = nullptr;
    TLabel* LabelSize = nullptr;
    TEdit* EditMinSize = nullptr;
    TEdit* EditMaxSize = nullptr;
    TLabel* LabelBright = nullptr;
    TEdit* EditMinBright = nullptr;
    TEdit* EditMaxBright = nullptr;
    TLabel* LabelFormFactor = nullptr;
    TEdit* EditMinFormFaktor = nullptr;
    TEdit* EditMaxFormFaktor = nullptr;
    TGroupBox* GroupBoxInclusions = nullptr;
    TCheckBox* CheckBoxRemoveHoles = nullptr;
    TGroupBox* GroupBoxExclusions = nullptr;
    TCheckBox* CheckBoxExcludeEdgeElements = nullptr;
    TMemo* MemoAnalysisII = nullptr;

    // Page "Trennung".
    TTabSheet* TabSheetWaterShed = nullptr;
    TGroupBox* GroupBoxSeparation = nullptr;
    TCheckBox* CheckBoxSeparation = nullptr;
    TGroupBox* GroupBoxSeparationRegion = nullptr;
    TRadioButton* RadioButtonFastWS = nullptr;
    TRadioButton* RadioButtonExactWS = nullptr;
    TLabel* LabelEditPercentile = nullptr;
    TEdit* EditWaterShedPercentile = nullptr;
    TGroupBox* GroupBoxExclusion = nullptr;
    TCheckBox* CheckBoxConvexity = nullptr;
    TEdit* EditConvexity = nullptr;
    TCheckBox* CheckBoxArea = nullptr;
    TEdit* EditAreaExclusion = nullptr;
    TCheckBox* CheckBoxForm = nullptr;
    TEdit* EditFormExclusion = nullptr;
    TMemo* MemoWaterShed = nullptr;

    // Page "Testergebnis".
    TTabSheet* TabSheetResult = nullptr;
    TPanel* PanelResultLeft = nullptr;
    TGroupBox* GroupBoxAllObjects = nullptr;
    TLabel* LabelResSize = nullptr;
    TStaticText* StaticTextResSize = nullptr;
    TLabel* LabelResBright = nullptr;
    TStaticText* StaticTextResBright = nullptr;
    TLabel* LabelResForm = nullptr;
    TStaticText* StaticTextResForm = nullptr;
    TLabel* LabelResConv = nullptr;
    TStaticText* StaticTextResConv = nullptr;
    TLabel* LabelResUnit = nullptr;
    TGroupBox* GroupBoxInfoObject = nullptr;
    TLabel* LabelResSizeSingle = nullptr;
    TStaticText* StaticTextResSizeSingle = nullptr;
    TLabel* LabelResBrightSingle = nullptr;
    TStaticText* StaticTextResBrightSingle = nullptr;
    TLabel* LabelResFormSingle = nullptr;
    TStaticText* StaticTextResFormSingle = nullptr;
    TLabel* LabelResConvSingle = nullptr;
    TStaticText* StaticTextResConvSingle = nullptr;
    TLabel* LabelResUnitSingle = nullptr;
    TGroupBox* GroupBoxThreshold = nullptr;
    TLabel* Label9 = nullptr;
    TMemo* MemoResults = nullptr;

    // Page "Parameter".
    TTabSheet* TabSheetSelectResults = nullptr;
    TCheckListBox* CheckListResults = nullptr;
    TButton* ButtonSelectAll = nullptr;
    TButton* ButtonReleaseAll = nullptr;
    TLabel* LabelStatistic = nullptr;
    TComboBox* ComboBoxStatistic = nullptr;
    TMemo* MemoSelectParams = nullptr;

    // Page "Maßstab".
    TTabSheet* TabSheetMeasure = nullptr;
    TGroupBox* GroupBoxMeasure = nullptr;
    TLabel* LabelMeasure = nullptr;
    TEdit* EditMeasure = nullptr;
    TButton* ButtonMeasure = nullptr;
    TComboBox* ComboBoxMeasureUnit = nullptr;
    TCheckBox* CheckBoxUseUnit = nullptr;
    TMemo* MemoMeasure = nullptr;

    // Page "Histogramm".
    TTabSheet* TabSheetHistogramm = nullptr;
    TGroupBox* GroupBoxHistogram = nullptr;
    TLabel* LabelHistogramKind = nullptr;
    TComboBox* ComboBoxHistogramKind = nullptr;
    TLabeledEdit* LabeledEditHistogramMin = nullptr;
    TLabeledEdit* LabeledEditHistogramMax = nullptr;
    TLabeledEdit* LabeledEditHistogramNumber = nullptr;
    TCheckBox* CheckBoxAutoMinMax = nullptr;
    TMemo* MemoHistogram = nullptr;

    // Page "Markierungen".
    TTabSheet* TabSheetMarker = nullptr;
    TGroupBox* GroupBoxResultDisplay = nullptr;
    TLabel* LabelColorIncl = nullptr;
    TPanel* PanelButtonColorIncl = nullptr;
    TButton* ButtonColorIncl = nullptr;
    TLabel* LabelColorManualIncl = nullptr;
    TPanel* PanelButtonColorManualIncl = nullptr;
    TButton* ButtonColorManualIncl = nullptr;
    TLabel* LabelColorManualExcl = nullptr;
    TPanel* PanelButtonColorManualExcl = nullptr;
    TButton* ButtonColorManualExcl = nullptr;
    TLabel* LabelColorExclAna = nullptr;
    TPanel* PanelButtonColorExclAna = nullptr;
    TButton* ButtonColorExclAna = nullptr;
    TLabel* LabelColorShape = nullptr;
    TPanel* PanelButtonColorShape = nullptr;
    TButton* ButtonColorShape = nullptr;
    TGroupBox* GroupBoxRegionColors = nullptr;
    TLabel* LabelColorBoxInclusion = nullptr;
    TColorBox* ColorBoxInclusion = nullptr;
    TLabel* LabelColorBoxExclusion = nullptr;
    TColorBox* ColorBoxExclusion = nullptr;
    TLabel* LabelColorBoxTest = nullptr;
    TColorBox* ColorBoxTest = nullptr;
    TMemo* MemoMarker = nullptr;

    // Page "Speichern".
    TTabSheet* TabSheetResultSaving = nullptr;
    TGroupBox* GroupBoxResultFiles = nullptr;
    TLabel* LabelResultFile = nullptr;
    TEdit* EditResultFile = nullptr;
    TButton* ButtonResultFile = nullptr;
    TEdit* EditResultFileDetail = nullptr;
    TButton* ButtonResultFileDetail = nullptr;
    TCheckBox* CheckBoxResultDetail = nullptr;
    TRadioGroup* RadioGroupSaveKind = nullptr;
    TMemo* MemoResultSaving = nullptr;

    // Page "Drucken".
    TTabSheet* TabSheetPrint = nullptr;
    TGroupBox* GroupBoxPrint = nullptr;
    TLabel* LabelPrintFile = nullptr;
    TEdit* EditPrintFile = nullptr;
    TSpeedButton* SpeedButtonPrintTemplate = nullptr;
    TMemo* MemoPrint = nullptr;

    // Page "TMP", never shown: the region values the region selection dialog edits.
    TTabSheet* TabSheet1 = nullptr;
    TLabel* LabelExclLeft = nullptr;
    TEdit* EditExclLeft = nullptr;
    TLabel* LabelExclRight = nullptr;
    TEdit* EditExclRight = nullptr;
    TLabel* LabelExclUp = nullptr;
    TEdit* EditExclUp = nullptr;
    TLabel* LabelExclDown = nullptr;
    TEdit* EditExclDown = nullptr;
    TLabel* LabelSmallExclLeft = nullptr;
    TEdit* EditSmallExclLeft = nullptr;
    TLabel* LabelSmallExclUp = nullptr;
    TEdit* EditSmallExclUp = nullptr;
    TLabel* LabelSmallWidth = nullptr;
    TEdit* EditSmallWidth = nullptr;
    TLabel* LabelSmallHeight = nullptr;
    TEdit* EditSmallHeight = nullptr;
    TLabel* LabelExclX = nullptr;
    TEdit* EditExclX = nullptr;
    TLabel* LabelExclY = nullptr;
    TEdit* EditExclY = nullptr;
    TLabel* LabelExclDiam = nullptr;
    TEdit* EditExclDiam = nullptr;
    TEdit* EditProgram = nullptr;

private:
    void BuildFrame();
    void BuildPageColor();
    void BuildPageExclusion();
    void BuildPageAnalysisI();
    void BuildPageAnalysisII();
    void BuildPageWaterShed();
    void BuildPageResult();
    void BuildPageSelectResults();
    void BuildPageMeasure();
    void BuildPageHistogram();
    void BuildPageMarker();
    void BuildPageResultSaving();
    void BuildPagePrint();
    void BuildPageTmp();
    void ApplyFormSettings();
    void PaintSwatches();
    void BindEnablingRules();
    void ApplyEnablingRules();
    void EnableHistogramLimits();
    void OptionsStatusChanged();
    void BindDialogHandlers();
    // The marking colours under their file keys.
    std::array<std::pair<const wchar_t*, TColor*>, 6> MarkingColours();
    bool ReadOptionsFileSafely(TCustomIniFile& ini);
    bool ReadOptionsFileSafely(const String& path);
    // The plain edits of the analysis's numbers, and with the histogram limits the edits whose
    // text is a number in every options file.
    std::vector<TEdit*> AnalysisNumberEdits() const;
    std::vector<TCustomEdit*> NumberOptionEdits() const;
    // The number edits and the scale: numbers stand in them with the program's decimal
    // separator, in the options files with a point, as every stored options file has them.
    std::vector<TCustomEdit*> SeparatorEdits() const;
    void ShowNumbersWithProgramSeparator();
    // The keys the form state writer leaves out or stores otherwise: the version, the marking
    // colours, the colour boxes' colours, the result checks and the numbers with a point.
    void WriteOwnOptionKeys(TCustomIniFile& ini);
    // The default options (null when they are no options file, with why in defaultsFault),
    // else the working copy.
    void ReadStartOptions(TCustomIniFile* defaults, const String& defaultsFault);
    void EnableStartControls();
    void RestoreTestPreview();
    void BindPreviewHandlers();
    // The save dialog of the result kind; false (reported) for a kind without one.
    TSaveDialog* ResultSaveDialog();
    void ChooseResultFile(TEdit* edit);
    bool CheckFileExtension(const TEdit* edit, const String& expected, const String& kind);

    std::shared_ptr<TAnalysisImage> FTestImage;
    std::shared_ptr<TAnalysisImage> FTestImageSmall;
    TPoint FTestImageSize;
    int FTestState = 0;
    bool FTestAnalysisActive = false;
    bool FOptionsModified = false;
    String FCurrentOptionsFile;
    double FHistogramMin = 0.0;
    double FHistogramMax = 0.0;
    int FHistogramBinCount = 0;
    String FImagePath;
    int FExclLeft = 0;
    int FExclRight = 0;
    int FExclUp = 0;
    int FExclDown = 0;
    float FCircleRadius = 0.0f;
    float FCircleX = 0.0f;
    float FCircleY = 0.0f;
    int FColorChannel = 0;
    float FRelThresCol = 0.0f;
    float FRelThresForm = 0.0f;
    float FMinFormFactor = 0.0f;
    float FMaxFormFactor = 0.0f;
    float FMinBright = 0.0f;
    float FMaxBright = 0.0f;
    float FWaterShedPercentile = 0.0f;
    float FFormExcl = 0.0f;
    int FMedianBackgroundRadius = 0;
    int FMeanFilterRadius = 0;
    String FResultFile;
    String FResultFileDetail;
    int FMaxSize = 0;
    int FMinSize = 0;
    // The start colours; ColorExcl and ColorAutoExcl follow the design colours of
    // ColorBoxInclusion and ColorBoxExclusion.
    TColor FColorAutoIncl = clLime;
    TColor FColorManualIncl = clGreen;
    TColor FColorManualExcl = clYellow;
    TColor FColorExcl = clLime;
    TColor FColorAutoExcl = clRed;
    TColor FColorShape = clGreen;
    String FWorkingOptionsFile;
    String FBackupOptionsFile;
    String FDefaultOptionsFile;
    double FScale = -1.0;
    int FLanguageSetting = 2;
    // The modified flag when the dialog opened, which Cancel restores.
    bool FModifiedAtShow = false;
    bool FChangedInDialog = false;
};

// The one options form, created at start-up with the other forms.
extern TFormOptions* FormOptions;
