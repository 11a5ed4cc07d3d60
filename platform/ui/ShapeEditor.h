#pragma once
// The shape editor: circle and rectangle nodes over a background picture that the user moves
// and resizes with the mouse. Node bounds are kept in picture (graph) pixels as left, top,
// width and height; the view shows the graph at a zoom (percent) from a scroll origin, so
// client = (graph - scroll) * zoom / 100.
//
// Rules: a node is never smaller than MinNodeSize on either side, and while a bounds constraint
// is set (the picture's rectangle) it never leaves it: a move slides the node along the edge,
// a resize stops the dragged edge there. A selected, resizable node has eight handles (corners
// and edge middles) of MarkerSize graph pixels; OnNodeMoveResize fires once when the user ends
// a drag that changed a node's bounds, never for bounds set in code. Mouse input goes through
// the control's MouseDown/MouseMove/MouseUp, so tests inject the events a user makes.

#include "platform/graphics/Graphics.h"
#include "platform/ui/Control.h"

#include <functional>
#include <memory>
#include <vector>

class TShapeEditor;

// Node options: combine with |.
using TShapeNodeOptions = unsigned;
constexpr TShapeNodeOptions snoMovable = 1;
constexpr TShapeNodeOptions snoResizable = 2;
constexpr TShapeNodeOptions snoSelectable = 4;
constexpr TShapeNodeOptions snoShowText = 8;

// The eight resize handles, clockwise from the top-left corner.
enum TShapeHandle
{
    shNone,
    shTopLeft,
    shTop,
    shTopRight,
    shRight,
    shBottomRight,
    shBottom,
    shBottomLeft,
    shLeft
};

enum TShapeCommandMode
{
    smViewOnly,
    smEdit
};

class TShapeNode : public TObject
{
    VX_CLASS(TShapeNode, TObject)

public:
    explicit TShapeNode(TShapeEditor* editor) : editor_(editor) {}
    TShapeNode(const TShapeNode&) = delete;
    TShapeNode& operator=(const TShapeNode&) = delete;

    TShapeEditor* Editor() const { return editor_; }
    const String& Text() const { return text_; }
    void SetText(const String& value);
    TColor PenColor() const { return penColor_; }
    void SetPenColor(TColor value);
    TBrushStyle BrushStyle() const { return brushStyle_; }
    void SetBrushStyle(TBrushStyle value);
    TColor BrushColor() const { return brushColor_; }
    void SetBrushColor(TColor value);
    TShapeNodeOptions Options() const { return options_; }
    void SetOptions(TShapeNodeOptions value);
    bool Selected() const { return selected_; }
    // Only a selectable node can be selected.
    void SetSelected(bool value);

    int Left() const { return bounds_.Left; }
    int Top() const { return bounds_.Top; }
    int Width() const { return bounds_.Width(); }
    int Height() const { return bounds_.Height(); }
    TRect BoundsRect() const { return bounds_; }
    // Confined by the editor's minimum node size and bounds constraint.
    void SetBounds(int left, int top, int width, int height);
    void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
    // The middle of the bounds, in graph pixels (halves rounded down).
    TPoint Center() const;

    // Whether the shape covers a graph point (the inside counts, whatever the brush).
    virtual bool ContainsPoint(double x, double y) const = 0;
    // Draws the outline (and a solid brush) into the client rectangle r.
    virtual void DrawShape(TCanvas& canvas, const TRect& r) const = 0;

private:
    friend class TShapeEditor;
    void Changed() const;

    TShapeEditor* editor_ = nullptr;
    String text_;
    TColor penColor_ = clBlack;
    TBrushStyle brushStyle_ = bsSolid;
    TColor brushColor_ = clWhite;
    TShapeNodeOptions options_ = snoMovable | snoResizable | snoSelectable | snoShowText;
    bool selected_ = false;
    TRect bounds_;
};

class TRectangularNode : public TShapeNode
{
    VX_CLASS(TRectangularNode, TShapeNode)

public:
    using TShapeNode::TShapeNode;
    bool ContainsPoint(double x, double y) const override;
    void DrawShape(TCanvas& canvas, const TRect& r) const override;
};

// An ellipse in its bounds: a circle while width and height are equal.
class TCircularNode : public TShapeNode
{
    VX_CLASS(TCircularNode, TShapeNode)

public:
    using TShapeNode::TShapeNode;
    bool ContainsPoint(double x, double y) const override;
    void DrawShape(TCanvas& canvas, const TRect& r) const override;
};

class TShapeEditor : public TCustomControl
{
    VX_CLASS(TShapeEditor, TCustomControl)

public:
    using TNodeNotifyEvent = std::function<void(TShapeEditor* Graph, TShapeNode* Node)>;

    explicit TShapeEditor(TComponent* AOwner);
    ~TShapeEditor() override;

    // ---- Nodes, bottom-most first --------------------------------------------------------
    int NodeCount() const { return static_cast<int>(nodes_.size()); }
    TShapeNode* Nodes(int index) const; // EListError out of range
    // A new node of the class registered under that name ("TRectangularNode",
    // "TCircularNode") on top of the others; nullptr for a name not registered.
    TShapeNode* InsertNode(const String& nodeClassName, const TRect& bounds);
    // Removes and frees the node; a drag of it ends without a notification.
    void DeleteNode(TShapeNode* node);
    bool Contains(const TShapeNode* node) const;

    // ---- Selection -----------------------------------------------------------------------
    std::vector<TShapeNode*> SelectedNodes() const;
    void ClearSelection();

    // ---- Picture and limits --------------------------------------------------------------
    // The background picture in graph pixels (a copy).
    const TBitmap& Background() const { return background_; }
    void SetBackground(const TBitmap& picture);
    bool ShowBackground() const { return showBackground_; }
    void SetShowBackground(bool value);
    // The rectangle nodes must stay in; an empty rectangle sets no limit. Existing nodes are
    // confined at once.
    TRect BoundsConstraint() const { return constraint_; }
    void SetBoundsConstraint(const TRect& value);
    int MinNodeSize() const { return minNodeSize_; }
    void SetMinNodeSize(int value);
    // Side of a handle square in graph pixels (at least 1).
    int MarkerSize() const { return markerSize_; }
    void SetMarkerSize(int value);
    TShapeCommandMode CommandMode() const { return commandMode_; }
    void SetCommandMode(TShapeCommandMode value);

    // ---- View ----------------------------------------------------------------------------
    // Percent, 5 to 3600. Changing it keeps the graph point at the view's centre in place.
    int Zoom() const { return zoom_; }
    void SetZoom(int percent);
    // The graph point at the client's top-left corner, kept inside the picture where it can.
    TPoint ScrollPos() const { return scroll_; }
    void ScrollTo(TPoint graphPoint);
    TPoint ClientToGraph(TPoint client) const;
    TPoint GraphToClient(TPoint graph) const;
    // The largest scroll position, and how many graph pixels the client area shows.
    TPoint MaxScrollPos() const;
    TPoint ViewExtent() const;
    // Scroll bars at the right and bottom edge move the view; the room they take (set by the
    // peer, none without one) is not part of the client area.
    bool ScrollBarsVisible() const { return scrollBarsVisible_; }
    void SetScrollBarsVisible(bool value);
    void SetViewInsets(const TRect& insets);

    // ---- Hit tests (client coordinates) --------------------------------------------------
    // A handle of a selected resizable node under the point (the top-most node first); node
    // receives its node, nullptr with shNone.
    TShapeHandle HandleAt(TPoint client, TShapeNode** node) const;
    // The smallest node whose shape covers the point (the top-most of equal ones), so that a
    // node lying inside a bigger one can always be taken; nullptr over no node.
    TShapeNode* NodeAt(TPoint client) const;

    // ---- What a drag does (the mouse handlers use these) ----------------------------------
    // The bounds a node takes when moved by (dx, dy) graph pixels from bounds, respectively
    // when the handle is dragged by (dx, dy): confined as the class comment says.
    TRect MovedBounds(const TRect& bounds, int dx, int dy) const;
    TRect ResizedBounds(const TRect& bounds, TShapeHandle handle, int dx, int dy) const;
    bool Dragging() const { return drag_.Node != nullptr; }

    // ---- Mouse input ---------------------------------------------------------------------
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

    // Sizes the bitmap to the client area (24 bits) and draws background, nodes and handles.
    void PaintTo(TBitmap& bitmap) const;

    // After the user moved or resized a node (once, at the end of the drag).
    TNodeNotifyEvent OnNodeMoveResize;

protected:
    TRect ClientInsets() const override { return viewInsets_; }
    void BoundsChanged(int oldClientWidth, int oldClientHeight) override;

private:
    friend class TShapeNode;
    struct TDrag
    {
        TShapeNode* Node = nullptr;
        TShapeHandle Handle = shNone; // shNone: a move
        TPoint Start;                 // graph point of the mouse down
        TRect StartBounds;
    };

    TRect Confined(const TRect& bounds) const;
    TRect NodeClientRect(const TShapeNode& node) const;
    std::vector<TPoint> HandlePoints(const TRect& bounds) const;
    TRect HandleRect(TPoint graph) const;
    void DrawHandles(TCanvas& canvas, const TShapeNode& node) const;
    void DrawText(TCanvas& canvas, const TShapeNode& node, const TRect& r) const;
    void ClampScroll();
    void SelectAt(TShiftState shift, TShapeNode* node);
    void UpdateHoverCursor(TPoint client);

    std::vector<std::unique_ptr<TShapeNode>> nodes_;
    TBitmap background_;
    bool showBackground_ = true;
    TRect constraint_;
    int minNodeSize_ = 10;
    int markerSize_ = 4;
    TShapeCommandMode commandMode_ = smEdit;
    int zoom_ = 100;
    TPoint scroll_;
    bool scrollBarsVisible_ = false;
    TRect viewInsets_;
    TDrag drag_;
};
