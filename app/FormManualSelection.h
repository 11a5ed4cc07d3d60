#pragma once
// The detail window: the analysed picture enlarged with every object outlined in the colour of
// its status. The user includes or excludes single objects, returns them to their analysis
// status, adds small round objects by hand and holds one object to read its measures. Every
// change is made on the records' ManualStatus; OK makes it their Status, and the main window
// then computes the results again. Cancel commits nothing and removes the objects added by hand
// during that showing, so that the next result computation does not count them.
//
// The window sets the main window's ShowDetailWindow when it is created.

#include "platform/ui/CommonControls.h"
#include "platform/ui/ExtControls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/StdControls.h"
#include "results/GridResult.h"

#include <memory>
#include <vector>

class TAnalysisImage;
class TResult;
class TVxImage;
struct TObjectRecord;

class TFormManualSelection : public TForm
{
    VX_CLASS(TFormManualSelection, TForm)

public:
    explicit TFormManualSelection(TComponent* AOwner);
    ~TFormManualSelection() override;

    // The view modes of RadioGroupView and the object modes of RadioGroupObject.
    enum TViewMode
    {
        ViewMarked = 0,
        ViewPlain = 1,
        ViewGreyMarked = 2,
        ViewGreyPlain = 3
    };
    enum TObjectMode
    {
        ModeInfo = 0,
        ModeInclExcl = 1,
        ModeReset = 2
    };

    void FormShow(TObject* Sender);
    // Commits the manual statuses on OK, releases a held object and frees the view.
    void FormClose(TObject* Sender, TCloseAction& Action);
    void CBZoomChange(TObject* Sender);
    // The zoom that fits the whole picture into the scroll box.
    void ButtonFitClick(TObject* Sender);
    void ButtonResetClick(TObject* Sender);
    void RadioGroupViewClick(TObject* Sender);
    void RadioGroupObjectClick(TObject* Sender);
    void ImageManuellMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void ImageManuellMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ManualDrawGridDrawCell(TObject* Sender, int ACol, int ARow, TRect Rect,
                                TGridDrawState State);

    void BuildDetailView();
    // The chosen snapshot, with the object marks in the views that show them.
    void ShowDetailView();
    void ApplyZoom();
    void ShowImageFileInfo(const String& path);
    // The measures of the record in the grid; null shows " - " for every feature.
    void ShowObjectParameters(TObjectRecord* record);
    // Fills the grid from the store's items of the checked features.
    void ShowObjectStatistics(TResult& store);
    // Picture point of a control point of ImageManuell.
    TPoint PicturePoint(int X, int Y) const;

    // ---- Components ----------------------------------------------------------------------
    TScrollBox* ScrollBox1 = nullptr;
    TImage* ImageManuell = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    TPanel* PanelRight = nullptr;
    TPanel* PanelControl = nullptr;
    TPanel* Panel1 = nullptr;
    TLabel* LabelZoom = nullptr;
    TComboBox* CBZoom = nullptr;
    TBitBtn* BitBtnFit = nullptr;
    TRadioGroup* RadioGroupView = nullptr;
    TRadioGroup* RadioGroupObject = nullptr;
    TDrawGrid* ManualDrawGrid = nullptr;
    TGroupBox* GroupBoxColor = nullptr;
    TPanel* PanelButtonFarbeFound = nullptr;
    TLabel* LabelFarbeFound = nullptr;
    TPanel* PanelButtonFarbeManualIncl = nullptr;
    TLabel* LabelFarbeManualIncl = nullptr;
    TPanel* PanelButtonFarbeExclAna = nullptr;
    TLabel* LabelFarbeExclAna = nullptr;
    TPanel* PanelButtonFarbeManualExcl = nullptr;
    TLabel* LabelFarbeManualExcl = nullptr;
    TPanel* PanelButtonFarbeKreis = nullptr;
    TLabel* LabelFarbeKreis = nullptr;
    TPanel* PanelColorShape = nullptr;
    TLabel* LabelColorShape = nullptr;
    TPanel* PanelButtons = nullptr;
    TButton* ButtonReset = nullptr;
    TBitBtn* BitBtnOk = nullptr;
    TBitBtn* BitBtnCancel = nullptr;

    // ---- State ---------------------------------------------------------------------------
    // One row per grid row; owned.
    TGridRows DetailRows;
    bool HoldActive = false;
    TObjectRecord* CurrentRecord = nullptr;
    TObjectRecord* HeldRecord = nullptr;
    double DetailZoom = 1.0;
    std::unique_ptr<TVxImage> DetailView;

private:
    void CreatePanels();
    void CreateControlPanel();
    void CreateColorPanels();
    void CreateButtons();
    void BindEvents();
    // Lets go of a record that a manual change destroys.
    void RecordRemoved(const TObjectRecord* record);
    // The hold ends with code: 9 gives the object back its analysis status, 10 restores it.
    void ReleaseHeld(int code);
    // On empty ground in a changing mode: a round object of 29 pixels around the point.
    TObjectRecord* AddHandMadeObject(int X, int Y);
    // The objects added by hand during this showing go again (the Cancel path).
    void RemoveObjectsAddedNow();
    void FreeDetailRows();
    // The grid with its header row only, as a new view starts.
    void ResetDetailRows();
    // Widens the right panel until the grid shows its labels and values whole; it never
    // narrows, so the layout does not jump between objects, and leaves the picture half the
    // window.
    void FitRightPanelToGrid();
    // The main window's analysed picture, null when there is none.
    static TAnalysisImage* Analysis();

    std::vector<TObjectRecord*> addedNow_;
};

extern TFormManualSelection* FormManualSelection;
