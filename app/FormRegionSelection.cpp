// The region selection dialog: its layout, the nodes made from the edits and written back into
// them after a drag, the zoom, the background picture, and the options dialog's opener that
// hands the region values over and takes them back.

#include "app/FormRegionSelection.h"

#include "app/FormMain.h"
#include "options/FormOptions.h"
#include "platform/core/Classes.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/FormBuilder.h"
#include "support/Language.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>
#include <vector>

namespace
{
// Builds the dialog in code, keeps three shape nodes and their edits in step in both directions,
// and carries the values between this dialog and the options dialog. RegionBounds turns edits into
// a rectangle and NodeChanged turns a dragged rectangle back into edits. Check box clicks go
// through ToggleNode, which creates or deletes a node, so a null node pointer means that the
// region is switched off. ButtonRegionSelectClick runs one whole showing: it sets the background
// first, then hands over edits, check boxes and colours, and copies them back only after OK.
constexpr TColor kGraphColour = 0xFEFEFE;
// Shared by all three nodes through ToggleNode: each one can be selected, dragged and resized, and
// NodeChanged relies on that to have something to report.
constexpr TShapeNodeOptions kNodeOptions = snoMovable | snoResizable | snoSelectable;

// A caption with an edit to its right.
struct TEditRow
{
    // Label and Edit are references to the form's pointer members, so BuildEditRows fills the
    // form's own fields when it assigns through a row. A row is therefore usable only while the
    // form exists.
    TLabel*& Label;
    const wchar_t* LabelName;
    const wchar_t* Caption;
    TEdit*& Edit;
    const wchar_t* EditName;
    const wchar_t* Text;
};

// Vertical distance between two rows; the edits are 21 high, which leaves a gap of 5.
constexpr int kRowStep = 26;

// Stacks the rows downwards from top and returns the first free position below them, so that the
// caller can place the next control without counting rows. Three rows from 30 sit at 30, 56 and
// 82, and the result is 108. With no rows, top comes back unchanged.
int BuildEditRows(TForm* form, TWinControl* parent, int top, std::span<const TEditRow> rows)
{
    for (const TEditRow& row : rows)
    {
        // The label starts 4 lower than the edit so that its text lines up with the text inside
        // the edit's frame.
        row.Label = Build<TLabel>(form, parent, row.LabelName,
                                  {{L"Caption", row.Caption}, {L"Left", 24}, {L"Top", top + 4}});
        row.Edit = Build<TEdit>(form, parent, row.EditName, {{L"Text", row.Text}});
        row.Edit->SetBounds(150, top, 70, 21);
        top += kRowStep;
    }
    return top;
}

TCheckBox* BuildCheckBox(TForm* form, TWinControl* parent, const wchar_t* name,
                         const wchar_t* caption, int top)
{
    TCheckBox* box = Build<TCheckBox>(form, parent, name, {{L"Caption", caption}});
    box->SetBounds(8, top, 212, 17);
    return box;
}

TColorBox* BuildColorBox(TForm* form, TWinControl* parent, const wchar_t* name, TColor colour,
                         int top)
{
    TColorBox* box = Build<TColorBox>(form, parent, name);
    // The style decides which colours the list offers, so it is set before one of them is
    // selected. The three colours passed in by BuildControls are standard colours and so belong to
    // the list.
    box->SetColorStyle(cbStandardColors | cbPrettyNames);
    box->SetSelected(colour);
    box->SetBounds(24, top, 196, 22);
    return box;
}

// The integer of an edit, or the fallback when its text is not one.
int EditInt(const TEdit* edit, int fallback)
{
    // The fallback is used for the calculation only; the edit keeps the text the user typed. An
    // empty edit therefore counts as the fallback too.
    return StrToIntDef(edit->Text(), fallback);
}

void SetEditInt(TEdit* edit, int value)
{
    edit->SetText(IntToStr(value));
}
} // namespace

// The controls must exist before BindHandlers, which dereferences them. The graph is not made here
// but in FormCreate, so Graph stays null until OnCreate has run.
TFormRegionSelection::TFormRegionSelection(TComponent* AOwner) : TForm(AOwner)
{
    SetName(L"FormRegionSelection");
    ApplySettings(this, {{L"Caption", L"Bereichsauswahl"},
                         {L"ClientWidth", 900},
                         {L"ClientHeight", 640},
                         {L"Position", poMainFormCenter}});
    BuildControls();
    BindHandlers();
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
}

// Lays out the right-hand panel from top to bottom, each block placed relative to the value
// BuildEditRows returned for the one before. Adding a row to a block thus moves everything below
// it by 26. The texts given here are start values, which ButtonRegionSelectClick overwrites with
// those of the options.
void TFormRegionSelection::BuildControls()
{
    StatusBar1 = Build<TStatusBar>(this, this, L"StatusBar1", {{L"Align", alBottom}});
    // The order of the two Add calls fixes the panel indexes used later: 0 shows the picture size,
    // 1 the zoom.
    StatusBar1->Panels()->Add()->SetWidth(120);
    StatusBar1->Panels()->Add()->SetWidth(160);
    PanelControls = Build<TPanel>(this, this, L"PanelControls",
                                  {{L"Align", alRight}, {L"Width", 232}, {L"BevelOuter", bvNone}});
    // Takes the space that the bottom bar and the right-hand panel leave, and holds the graph.
    PanelSG =
        Build<TPanel>(this, this, L"PanelSG", {{L"Align", alClient}, {L"BevelOuter", bvNone}});

    CheckBoxInclusion =
        BuildCheckBox(this, PanelControls, L"CheckBoxInclusion", L"Einschluss verwenden", 8);
    const TEditRow inclusion[] = {
        {LabelInclDiameter, L"LabelInclDiameter", L"Durchmesser", EditInclDiameter,
         L"EditInclDiameter", L"100"},
        {LabelInclCenterX, L"LabelInclCenterX", L"Mittelpunkt x-Koord.", EditInclCenterX,
         L"EditInclCenterX", L"200"},
        {LabelInclCenterY, L"LabelInclCenterY", L"Mittelpunkt y-Koord.", EditInclCenterY,
         L"EditInclCenterY", L"200"},
    };
    // Returns 108, where the colour box goes; the next check box follows at 144 and its rows start
    // at 166.
    int top = BuildEditRows(this, PanelControls, 30, inclusion);
    ColorBoxInclusion = BuildColorBox(this, PanelControls, L"ColorBoxInclusion", clLime, top);

    CheckBoxExclusion =
        BuildCheckBox(this, PanelControls, L"CheckBoxExclusion", L"Ausschluss verwenden", top + 36);
    const TEditRow exclusion[] = {
        {LabelExclLeft, L"LabelExclLeft", L"Links", EditExclLeft, L"EditExclLeft", L"5"},
        {LabelExclRight, L"LabelExclRight", L"Rechts", EditExclRight, L"EditExclRight", L"5"},
        {LabelExclTop, L"LabelExclTop", L"Oben", EditExclTop, L"EditExclTop", L"5"},
        {LabelExclBottom, L"LabelExclBottom", L"Unten", EditExclBottom, L"EditExclBottom", L"5"},
    };
    // Four rows from 166 end at 270, which puts the colour box there and the test area's check box
    // at 306.
    top = BuildEditRows(this, PanelControls, top + 58, exclusion);
    ColorBoxExclusion = BuildColorBox(this, PanelControls, L"ColorBoxExclusion", clRed, top);

    CheckBoxTestArea = BuildCheckBox(this, PanelControls, L"CheckBoxTestArea",
                                     L"Testbereich definieren", top + 36);
    const TEditRow testArea[] = {
        {LabelTestAreaLeft, L"LabelTestAreaLeft", L"Links", EditTestAreaLeft, L"EditTestAreaLeft",
         L"5"},
        {LabelTestAreaTop, L"LabelTestAreaTop", L"Oben", EditTestAreaTop, L"EditTestAreaTop", L"5"},
        {LabelTestAreaWidth, L"LabelTestAreaWidth", L"Breite", EditTestAreaWidth,
         L"EditTestAreaWidth", L"50"},
        {LabelTestAreaHeight, L"LabelTestAreaHeight", L"Höhe", EditTestAreaHeight,
         L"EditTestAreaHeight", L"50"},
    };
    top = BuildEditRows(this, PanelControls, top + 58, testArea);
    ColorBoxTestArea = BuildColorBox(this, PanelControls, L"ColorBoxTestArea", clYellow, top);

    LabelZoom = Build<TLabel>(this, PanelControls, L"LabelZoom",
                              {{L"Caption", L"Zoom"}, {L"Left", 8}, {L"Top", top + 36}});
    // The position is an exponent in hundredths, not a percentage: TrackBarZoomChange computes
    // 10^(position/100). The range of -80 to 80 thus runs from about 16% to about 631%, with 100%
    // in the middle.
    TrackBarZoom = Build<TTrackBar>(this, PanelControls, L"TrackBarZoom",
                                    {{L"Min", -80}, {L"Max", 80}, {L"Frequency", 10}});
    TrackBarZoom->SetBounds(8, top + 54, 212, 30);
    BitBtnOk = Build<TBitBtn>(this, PanelControls, L"BitBtnOk", {{L"Kind", bkOK}});
    BitBtnOk->SetBounds(8, top + 100, 100, 27);
    BitBtn1 = Build<TBitBtn>(this, PanelControls, L"BitBtn1", {{L"Kind", bkCancel}});
    BitBtn1->SetBounds(120, top + 100, 100, 27);
}

// Connects each group of edits to one shared pair of handlers. They need no Sender, because a
// change in one edit recomputes the whole rectangle of its region from all edits of the group.
void TFormRegionSelection::BindHandlers()
{
    CheckBoxInclusion->OnClick = [this](TObject* s) { CheckBoxInclusionClick(s); };
    CheckBoxExclusion->OnClick = [this](TObject* s) { CheckBoxExclusionClick(s); };
    CheckBoxTestArea->OnClick = [this](TObject* s) { CheckBoxTestAreaClick(s); };
    for (TEdit* edit : {EditInclDiameter, EditInclCenterX, EditInclCenterY})
    {
        edit->OnKeyDown = [this](TObject* s, WORD& key, TShiftState shift)
        { EditInclKeyDown(s, key, shift); };
        edit->OnExit = [this](TObject* s) { EditInclExit(s); };
    }
    for (TEdit* edit : {EditExclLeft, EditExclRight, EditExclTop, EditExclBottom})
    {
        edit->OnKeyDown = [this](TObject* s, WORD& key, TShiftState shift)
        { EditExclKeyDown(s, key, shift); };
        edit->OnExit = [this](TObject* s) { EditExclExit(s); };
    }
    for (TEdit* edit : {EditTestAreaLeft, EditTestAreaTop, EditTestAreaWidth, EditTestAreaHeight})
    {
        edit->OnKeyDown = [this](TObject* s, WORD& key, TShiftState shift)
        { EditTestKeyDown(s, key, shift); };
        edit->OnExit = [this](TObject* s) { EditTestExit(s); };
    }
    ColorBoxInclusion->OnChange = [this](TObject* s) { ColorBoxInclusionChange(s); };
    ColorBoxExclusion->OnChange = [this](TObject* s) { ColorBoxExclusionChange(s); };
    ColorBoxTestArea->OnChange = [this](TObject* s) { ColorBoxTestAreaChange(s); };
    TrackBarZoom->OnChange = [this](TObject* s) { TrackBarZoomChange(s); };
}

// Creates the graph inside PanelSG. It must run before any check box is clicked or a background is
// set, since those paths use Graph without a check.
void TFormRegionSelection::FormCreate(TObject* /*Sender*/)
{
    Graph = new TShapeEditor(PanelSG);
    Graph->SetName(L"Graph");
    Graph->SetParent(PanelSG);
    Graph->SetAlign(alClient);
    Graph->SetColor(kGraphColour);
    // Stays disabled until LoadRegionBackground has set a picture size and switches it on, so
    // nothing can be dragged before there are bounds to drag in.
    Graph->SetEnabled(false);
    Graph->SetMinNodeSize(10);
    Graph->SetMarkerSize(4);
    // Closes the loop from the graph to the edits: a move or resize of a node arrives in
    // NodeChanged.
    Graph->OnNodeMoveResize = [this](TShapeEditor* graph, TShapeNode* node)
    { NodeChanged(graph, node); };
}

// ---- Nodes -----------------------------------------------------------------------------------

void TFormRegionSelection::ToggleNode(const TCheckBox* box, TShapeNode*& node,
                                      const wchar_t* nodeClass, const wchar_t* text,
                                      const TColorBox* colour)
{
    // An existing node is removed first, whatever the box says, so a repeated call replaces the
    // node and never leaves two for one region. The pointer is cleared at once because the other
    // methods take null to mean that the region is off.
    if (node)
    {
        Graph->DeleteNode(node);
        node = nullptr;
    }
    if (!box->Checked())
        return;
    // Drops the old selection so that the new node, selected at the end, is the only one selected.
    Graph->ClearSelection();
    // The empty rectangle is a placeholder. Since node refers to the form's member, this
    // assignment also stores the pointer there, and RegionBounds below depends on that: it
    // recognises the region by comparing with the members, and would take an unstored inclusion
    // node for the test area.
    node = Graph->InsertNode(nodeClass, TRect());
    node->SetText(text);
    node->SetPenColor(colour->Selected());
    // A clear brush leaves the inside unpainted, so the picture stays visible through the node.
    node->SetBrushStyle(bsClear);
    node->SetOptions(kNodeOptions);
    node->SetBoundsRect(RegionBounds(node));
    node->SetSelected(true);
}

void TFormRegionSelection::CheckBoxInclusionClick(TObject* /*Sender*/)
{
    ToggleNode(CheckBoxInclusion, InclusionNode, L"TCircularNode", L"Inclusion", ColorBoxInclusion);
}

void TFormRegionSelection::CheckBoxExclusionClick(TObject* /*Sender*/)
{
    ToggleNode(CheckBoxExclusion, ExclusionNode, L"TRectangularNode", L"Rectangle 1",
               ColorBoxExclusion);
}

void TFormRegionSelection::CheckBoxTestAreaClick(TObject* /*Sender*/)
{
    ToggleNode(CheckBoxTestArea, TestAreaNode, L"TRectangularNode", L"Rectangle Test",
               ColorBoxTestArea);
}

TPoint TFormRegionSelection::BackgroundSize() const
{
    // Is 0 x 0 while there is no picture; the right and bottom margins of the exclusion rectangle
    // are measured from this size.
    return TPoint(Graph->Background().Width(), Graph->Background().Height());
}

// Computes a region's rectangle from its edits; an edit without a valid integer counts as 20 for
// the circle and 2 for the others. Any node that is neither the inclusion nor the exclusion node
// is treated as the test area, so callers must pass one of the three.
TRect TFormRegionSelection::RegionBounds(const TShapeNode* node) const
{
    if (node == InclusionNode)
    {
        const int d = EditInt(EditInclDiameter, 20);
        const int x = EditInt(EditInclCenterX, 20);
        const int y = EditInt(EditInclCenterY, 20);
        // The half is cut to a whole number: diameter 100 around (200, 200) gives r = 50 and the
        // rectangle 150 to 250 in both directions, while 101 gives r = 50 as well.
        const int r = static_cast<int>(d * 0.5);
        return TRect(x - r, y - r, x + r, y + r);
    }
    if (node == ExclusionNode)
    {
        const TPoint size = BackgroundSize();
        // Right and bottom are margins, not coordinates. In a 640 x 480 picture, four margins of 5
        // give left 5, top 5, right 635 and bottom 475.
        return TRect(EditInt(EditExclLeft, 2), EditInt(EditExclTop, 2),
                     size.x - EditInt(EditExclRight, 2), size.y - EditInt(EditExclBottom, 2));
    }
    const int left = EditInt(EditTestAreaLeft, 2);
    const int top = EditInt(EditTestAreaTop, 2);
    // Here the edits hold a size, so right and bottom are sums: left 5 and width 50 end at 55.
    return TRect(left, top, left + EditInt(EditTestAreaWidth, 2),
                 top + EditInt(EditTestAreaHeight, 2));
}

void TFormRegionSelection::ApplyRegionEdits(TShapeNode* node)
{
    // The null test has to come first: regions that are off have null members too, and a null node
    // would otherwise compare equal to one of them.
    if (node && (node == InclusionNode || node == ExclusionNode || node == TestAreaNode))
        node->SetBoundsRect(RegionBounds(node));
}

// The reverse of RegionBounds, run after a drag. It writes all the edits of the node's region, not
// just those that changed, and ignores a node that is none of the three.
void TFormRegionSelection::NodeChanged(TShapeEditor* /*graph*/, TShapeNode* node)
{
    if (!node)
        return;
    const TRect b = node->BoundsRect();
    if (node == InclusionNode)
    {
        // A circle stretched to an ellipse reports its width as the diameter.
        SetEditInt(EditInclDiameter, b.Width());
        SetEditInt(EditInclCenterX, node->Center().x);
        SetEditInt(EditInclCenterY, node->Center().y);
    }
    else if (node == ExclusionNode)
    {
        const TPoint size = BackgroundSize();
        SetEditInt(EditExclLeft, b.Left);
        // Turns the coordinate back into a margin: a right edge at 600 in a picture 640 wide is
        // written as 40.
        SetEditInt(EditExclRight, size.x - b.Right);
        SetEditInt(EditExclTop, b.Top);
        SetEditInt(EditExclBottom, size.y - b.Bottom);
    }
    else if (node == TestAreaNode)
    {
        SetEditInt(EditTestAreaLeft, b.Left);
        SetEditInt(EditTestAreaWidth, b.Width());
        SetEditInt(EditTestAreaTop, b.Top);
        SetEditInt(EditTestAreaHeight, b.Height());
    }
}

// Drives the nodes through their check boxes, whose click handlers call ToggleNode. Switching
// every box on and then back to its saved state leaves a node only where the box was checked
// before.
void TFormRegionSelection::SyncRegionNodes()
{
    TCheckBox* const boxes[] = {CheckBoxExclusion, CheckBoxInclusion, CheckBoxTestArea};
    bool saved[3];
    // All three states are saved before the first box is touched, because the next loop overwrites
    // them.
    for (int i = 0; i < 3; ++i)
        saved[i] = boxes[i]->Checked();
    for (TCheckBox* box : boxes)
        box->SetChecked(true);
    for (int i = 0; i < 3; ++i)
        boxes[i]->SetChecked(saved[i]);
}

// Needed after a hand-over, where the colours come after the check boxes: a node built by then
// still has the pen colour its colour box showed earlier. Regions without a node are skipped, and
// ToggleNode reads the colour when one is created.
void TFormRegionSelection::UpdateNodeColours()
{
    if (ExclusionNode)
        ExclusionNode->SetPenColor(ColorBoxExclusion->Selected());
    if (InclusionNode)
        InclusionNode->SetPenColor(ColorBoxInclusion->Selected());
    if (TestAreaNode)
        TestAreaNode->SetPenColor(ColorBoxTestArea->Selected());
}

// ---- Edits and colours -----------------------------------------------------------------------

void TFormRegionSelection::EditInclKeyDown(TObject* /*Sender*/, WORD& Key, TShiftState /*Shift*/)
{
    if (Key == VK_RETURN)
        ApplyRegionEdits(InclusionNode);
}

void TFormRegionSelection::EditExclKeyDown(TObject* /*Sender*/, WORD& Key, TShiftState /*Shift*/)
{
    if (Key == VK_RETURN)
        ApplyRegionEdits(ExclusionNode);
}

void TFormRegionSelection::EditTestKeyDown(TObject* /*Sender*/, WORD& Key, TShiftState /*Shift*/)
{
    if (Key == VK_RETURN)
        ApplyRegionEdits(TestAreaNode);
}

void TFormRegionSelection::EditInclExit(TObject* /*Sender*/)
{
    ApplyRegionEdits(InclusionNode);
}

void TFormRegionSelection::EditExclExit(TObject* /*Sender*/)
{
    ApplyRegionEdits(ExclusionNode);
}

void TFormRegionSelection::EditTestExit(TObject* /*Sender*/)
{
    ApplyRegionEdits(TestAreaNode);
}

void TFormRegionSelection::ColorBoxInclusionChange(TObject* /*Sender*/)
{
    // With the region off there is nothing to recolour; the choice stays in the colour box and is
    // picked up by ToggleNode later.
    if (InclusionNode)
        InclusionNode->SetPenColor(ColorBoxInclusion->Selected());
}

void TFormRegionSelection::ColorBoxExclusionChange(TObject* /*Sender*/)
{
    if (ExclusionNode)
        ExclusionNode->SetPenColor(ColorBoxExclusion->Selected());
}

void TFormRegionSelection::ColorBoxTestAreaChange(TObject* /*Sender*/)
{
    if (TestAreaNode)
        TestAreaNode->SetPenColor(ColorBoxTestArea->Selected());
}

// ---- Zoom and background ---------------------------------------------------------------------

void TFormRegionSelection::TrackBarZoomChange(TObject* /*Sender*/)
{
    // The scale is logarithmic, so equal steps of the slider multiply the zoom by equal factors.
    // Position 30 gives 10^0.3, about 1.995, and position -30 about 0.501.
    Zoom = std::pow(10.0, TrackBarZoom->Position() / 100.0);
    // The graph takes whole percent and the fraction is cut off, while the status bar shows one
    // decimal: at position 30 the graph gets 199 and the text reads 199.5%, with the local decimal
    // sign.
    Graph->SetZoom(static_cast<int>(100.0 * Zoom));
    StatusBar1->Panels()->Items(1)->SetText(L"Zoom: " + FloatToStrF(100.0 * Zoom, ffFixed, 15, 1) +
                                            L"%");
    // The handles keep about their size on the screen.
    Graph->SetMarkerSize(static_cast<int>(std::clamp(8.0 / Zoom, 3.0, 25.0)));
}

void TFormRegionSelection::SetRegionBackground(TStream& stream)
{
    // A stream that has just been written stands at its end, so it is rewound before the picture
    // is read from it.
    stream.SetPosition(0);
    TBitmap bitmap;
    try
    {
        bitmap.LoadFromStream(stream);
    }
    catch (const std::exception&)
    {
        // Not a picture: the bitmap stays empty, the graph shows none, the dialog still works.
    }
    LoadRegionBackground(bitmap);
    TrackBarZoomChange(TrackBarZoom);
}

bool TFormRegionSelection::LoadRegionBackground(const TBitmap& bitmap)
{
    const int w = bitmap.Width();
    const int h = bitmap.Height();
    Graph->SetAlign(alClient);
    // The limits follow the picture, so they are set anew with each background, along with the
    // size shown in the status bar.
    Graph->SetBoundsConstraint(TRect(0, 0, w, h));
    Graph->SetMinNodeSize(10);
    Graph->SetMarkerSize(4);
    StatusBar1->Panels()->Items(0)->SetText(IntToStr(w) + L" x " + IntToStr(h));
    // A failure to set the background is remembered instead of passed on, so the steps below still
    // run and the graph is enabled in either case.
    bool copied = true;
    try
    {
        Graph->SetBackground(bitmap);
        Graph->SetShowBackground(true);
    }
    catch (const std::exception&)
    {
        copied = false;
    }
    Graph->SetScrollBarsVisible(true);
    Graph->SetCommandMode(smEdit);
    Graph->SetEnabled(true);
    // Applies the slider's current position to the new background; this also replaces the marker
    // size set above with the one that suits the zoom.
    TrackBarZoomChange(TrackBarZoom);
    // Handles the messages waiting in the queue before returning, so other handlers of the program
    // may run inside this call.
    if (Application)
        Application->ProcessMessages();
    return copied;
}

// ---- The opener in the options dialog --------------------------------------------------------

namespace
{
// One value handed over to the dialog and, after OK, back: toDialog gives the direction.
using THandOver = std::function<void(bool toDialog)>;

// The returned function keeps both pointers, so it may be called only while both forms exist. The
// value travels as text, so an entry that is no number arrives unchanged.
THandOver LinkEdit(TEdit* dialog, TEdit* options)
{
    return [=](bool toDialog)
    { toDialog ? dialog->SetText(options->Text()) : options->SetText(dialog->Text()); };
}

THandOver LinkCheck(TCheckBox* dialog, TCheckBox* options)
{
    return [=](bool toDialog)
    { toDialog ? dialog->SetChecked(options->Checked()) : options->SetChecked(dialog->Checked()); };
}

THandOver LinkColour(TColorBox* dialog, TColorBox* options)
{
    return [=](bool toDialog) {
        toDialog ? dialog->SetSelected(options->Selected())
                 : options->SetSelected(dialog->Selected());
    };
}

// In this order both ways: a check box that becomes checked builds its node from the edits
// handed over before it.
std::vector<THandOver> HandOvers(TFormRegionSelection& d, TFormOptions& o)
{
    // Each check box comes after the edits of its own region. The colours stand last, which is why
    // UpdateNodeColours is called after the hand-over.
    return {
        LinkEdit(d.EditInclCenterX, o.EditExclX),
        LinkEdit(d.EditInclCenterY, o.EditExclY),
        LinkEdit(d.EditInclDiameter, o.EditExclDiam),
        LinkCheck(d.CheckBoxInclusion, o.CheckBoxActivateCircle),
        LinkEdit(d.EditExclLeft, o.EditExclLeft),
        LinkEdit(d.EditExclTop, o.EditExclUp),
        LinkEdit(d.EditExclRight, o.EditExclRight),
        LinkEdit(d.EditExclBottom, o.EditExclDown),
        LinkCheck(d.CheckBoxExclusion, o.CheckBoxActivateBorder),
        LinkEdit(d.EditTestAreaLeft, o.EditSmallExclLeft),
        LinkEdit(d.EditTestAreaTop, o.EditSmallExclUp),
        LinkEdit(d.EditTestAreaHeight, o.EditSmallHeight),
        LinkEdit(d.EditTestAreaWidth, o.EditSmallWidth),
        LinkCheck(d.CheckBoxTestArea, o.CheckBoxActivateTest),
        LinkColour(d.ColorBoxInclusion, o.ColorBoxInclusion),
        LinkColour(d.ColorBoxExclusion, o.ColorBoxExclusion),
        LinkColour(d.ColorBoxTestArea, o.ColorBoxTest),
    };
}

void RebuildPreview(TFormOptions& options)
{
    // The resize handler runs first; the regions are drawn only if the host offers
    // PrepareTestRegion and it reports success.
    options.FormResize(&options);
    if (options.Host.PrepareTestRegion && options.Host.PrepareTestRegion())
        options.DrawTestRegions();
}
} // namespace

void ButtonRegionSelectClick(TFormOptions& options)
{
    // A hook that is not set counts as a failed load. In both cases the dialog is not opened and
    // the options and their preview are left alone.
    if (!options.Host.LoadTestImage || !options.Host.LoadTestImage())
    {
        ShowMessage(L"Internal Error #1580");
        return;
    }
    // The picture reaches the dialog as a BMP in memory, which SetRegionBackground reads back into
    // a bitmap of its own.
    TMemoryStream stream;
    options.ImageOpt->Picture()->Bitmap()->SaveToStream(stream);
    // Freed at the end of this function, after the values have been copied back. The hand-over
    // list is declared later and so is destroyed before the controls it points to.
    std::unique_ptr<TFormRegionSelection> dialog(NewForm<TFormRegionSelection>(&options));
    if (FormLanguage && FormMain)
        FormLanguage->ApplyLanguageFileToForm(FormMain->LanguageFilePath, dialog.get());
    if (FormMain)
        FormMain->UseOkCancelIcons(*dialog);
    // Must come before the hand-over: checking the exclusion box builds its node from the picture
    // size. Without a picture, a right margin of 5 would put the right edge at -5.
    dialog->SetRegionBackground(stream);

    const std::vector<THandOver> handOvers = HandOvers(*dialog, options);
    for (const THandOver& handOver : handOvers)
        handOver(true);
    dialog->SyncRegionNodes();
    dialog->UpdateNodeColours();
    // Any other result, such as Cancel, skips the way back, so the controls of the options dialog
    // keep the values they had.
    if (dialog->ShowModal() == mrOk)
    {
        for (const THandOver& handOver : handOvers)
            handOver(false);
        // Runs after all controls have been written, so that the options are read from the
        // complete set of new values.
        options.OptionsFromControls();
    }
    RebuildPreview(options);
}

void BindRegionSelection(TFormOptions& options)
{
    // The handler keeps a reference to the options dialog, which therefore has to live as long as
    // its button can be clicked.
    options.ButtonRegionSelect->OnClick = [&options](TObject*)
    { ButtonRegionSelectClick(options); };
}
