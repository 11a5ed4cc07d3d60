#pragma once
// The region selection dialog: the three parts of the analysis region (the inclusion circle,
// the exclusion rectangle given by four margins, the test area) as nodes of a shape editor
// over the picture. Dragging a node writes its numbers into the edits; Enter in an edit, or
// leaving it, moves and sizes the node from the edits. Created by the options dialog for one
// showing and freed afterwards.

#include "platform/ui/CommonControls.h"
#include "platform/ui/ExtControls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ShapeEditor.h"
#include "platform/ui/StdControls.h"

class TFormOptions;
class TStream;

class TFormRegionSelection : public TForm
{
    VX_CLASS(TFormRegionSelection, TForm)

public:
    explicit TFormRegionSelection(TComponent* AOwner);

    void FormCreate(TObject* Sender);
    void CheckBoxInclusionClick(TObject* Sender);
    void CheckBoxExclusionClick(TObject* Sender);
    void CheckBoxTestAreaClick(TObject* Sender);
    void EditInclKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void EditExclKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void EditTestKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void EditInclExit(TObject* Sender);
    void EditExclExit(TObject* Sender);
    void EditTestExit(TObject* Sender);
    void ColorBoxInclusionChange(TObject* Sender);
    void ColorBoxExclusionChange(TObject* Sender);
    void ColorBoxTestAreaChange(TObject* Sender);
    void TrackBarZoomChange(TObject* Sender);

    // The node's bounds from the current edits, when it is one of the three nodes.
    void ApplyRegionEdits(TShapeNode* node);
    // The graph's end of a drag: the bounds of the node go back into its edits.
    void NodeChanged(TShapeEditor* graph, TShapeNode* node);
    // The picture under the graph from a stream that holds a BMP file.
    void SetRegionBackground(TStream& stream);
    // The picture under the graph; false when it could not be copied (the dialog still works).
    bool LoadRegionBackground(const TBitmap& bitmap);
    // Every node rebuilt from the edits, each check box left as it was.
    void SyncRegionNodes();
    void UpdateNodeColours();

    // The graph and its nodes; a node exists exactly while its check box is checked.
    double Zoom = 1.0;
    TShapeEditor* Graph = nullptr;
    TShapeNode* ExclusionNode = nullptr;
    TShapeNode* TestAreaNode = nullptr;
    TShapeNode* InclusionNode = nullptr;

    TPanel* PanelControls = nullptr;
    TCheckBox* CheckBoxInclusion = nullptr;
    TLabel* LabelInclDiameter = nullptr;
    TEdit* EditInclDiameter = nullptr;
    TLabel* LabelInclCenterX = nullptr;
    TEdit* EditInclCenterX = nullptr;
    TLabel* LabelInclCenterY = nullptr;
    TEdit* EditInclCenterY = nullptr;
    TColorBox* ColorBoxInclusion = nullptr;
    TCheckBox* CheckBoxExclusion = nullptr;
    TLabel* LabelExclLeft = nullptr;
    TEdit* EditExclLeft = nullptr;
    TLabel* LabelExclRight = nullptr;
    TEdit* EditExclRight = nullptr;
    TLabel* LabelExclTop = nullptr;
    TEdit* EditExclTop = nullptr;
    TLabel* LabelExclBottom = nullptr;
    TEdit* EditExclBottom = nullptr;
    TColorBox* ColorBoxExclusion = nullptr;
    TCheckBox* CheckBoxTestArea = nullptr;
    TLabel* LabelTestAreaLeft = nullptr;
    TEdit* EditTestAreaLeft = nullptr;
    TLabel* LabelTestAreaTop = nullptr;
    TEdit* EditTestAreaTop = nullptr;
    TLabel* LabelTestAreaWidth = nullptr;
    TEdit* EditTestAreaWidth = nullptr;
    TLabel* LabelTestAreaHeight = nullptr;
    TEdit* EditTestAreaHeight = nullptr;
    TColorBox* ColorBoxTestArea = nullptr;
    TLabel* LabelZoom = nullptr;
    TTrackBar* TrackBarZoom = nullptr;
    TBitBtn* BitBtnOk = nullptr;
    TBitBtn* BitBtn1 = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    TPanel* PanelSG = nullptr;

private:
    void BuildControls();
    void BindHandlers();
    // Creates the node from the edits when the box is checked, deletes it when not.
    void ToggleNode(const TCheckBox* box, TShapeNode*& node, const wchar_t* nodeClass,
                    const wchar_t* text, const TColorBox* colour);
    TRect RegionBounds(const TShapeNode* node) const;
    TPoint BackgroundSize() const;
};

// The options dialog's "Analysebereich einstellen": the region values of the options go to a
// new dialog over the current test picture and come back when it ends with OK; the preview is
// rebuilt either way.
void ButtonRegionSelectClick(TFormOptions& options);
// Binds the options dialog's button to it (at start-up).
void BindRegionSelection(TFormOptions& options);
