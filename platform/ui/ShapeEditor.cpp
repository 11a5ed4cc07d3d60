// The shape editor: nodes, their confinement, the view mapping, hit tests, the mouse drag and
// the drawing. A drag keeps the bounds and graph point of its mouse down and computes every
// new position from them, so rounding never accumulates over many mouse moves.

#include "platform/ui/ShapeEditor.h"

#include "platform/core/SysUtils.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// SetZoom clamps to these percentages. Since the lower one is above zero, zoom_ can serve as a
// divisor in the view mapping without a check.
constexpr int kMinZoom = 5;
constexpr int kMaxZoom = 3600;

using TNodeMaker = std::unique_ptr<TShapeNode> (*)(TShapeEditor*);

// Each instantiation has the same signature, so the makers of different node classes fit in one
// table of plain function pointers. A class added to that table needs a constructor taking the
// editor.
template <class Node> std::unique_ptr<TShapeNode> MakeNode(TShapeEditor* editor)
{
    return std::make_unique<Node>(editor);
}

// The node classes by their registered names.
TNodeMaker FindNodeClass(const String& name)
{
    static const std::array<std::pair<const wchar_t*, TNodeMaker>, 2> classes{{
        {L"TRectangularNode", &MakeNode<TRectangularNode>},
        {L"TCircularNode", &MakeNode<TCircularNode>},
    }};
    for (const auto& [className, make] : classes)
        if (name == className)
            return make;
    // InsertNode passes this null on as its own null result, so an unknown name adds no node and
    // raises nothing.
    return nullptr;
}

// This test and the three after it split a handle into the edges it drags. A corner answers true
// to two of them, one horizontal and one vertical, and shNone to none, which lets ResizedBounds
// treat each edge on its own.
bool MovesLeft(TShapeHandle h)
{
    return h == shTopLeft || h == shLeft || h == shBottomLeft;
}
bool MovesRight(TShapeHandle h)
{
    return h == shTopRight || h == shRight || h == shBottomRight;
}
bool MovesTop(TShapeHandle h)
{
    return h == shTopLeft || h == shTop || h == shTopRight;
}
bool MovesBottom(TShapeHandle h)
{
    return h == shBottomLeft || h == shBottom || h == shBottomRight;
}

TCursor HandleCursor(TShapeHandle h)
{
    switch (h)
    {
    case shTopLeft:
    case shBottomRight:
        return crSizeNWSE;
    case shTopRight:
    case shBottomLeft:
        return crSizeNESW;
    case shTop:
    case shBottom:
        return crSizeNS;
    case shLeft:
    case shRight:
        return crSizeWE;
    default:
        return crDefault;
    }
}

// Left and top edges count as inside, right and bottom do not. A rectangle from 10 to 14 takes 10,
// 11, 12 and 13, so two rectangles sharing an edge never both claim a point.
bool Inside(const TRect& r, TPoint p)
{
    return p.x >= r.Left && p.x < r.Right && p.y >= r.Top && p.y < r.Bottom;
}

// A constraint with no width or no height means no limit. Confined and ResizedBounds both ask
// here, so they agree on when the limit applies.
bool Limited(const TRect& constraint)
{
    return constraint.Width() > 0 && constraint.Height() > 0;
}
} // namespace

// ---- TShapeNode ------------------------------------------------------------------------------

void TShapeNode::Changed() const
{
    if (editor_)
        editor_->Invalidate();
}

void TShapeNode::SetText(const String& value)
{
    text_ = value;
    Changed();
}

void TShapeNode::SetPenColor(TColor value)
{
    penColor_ = value;
    Changed();
}

void TShapeNode::SetBrushStyle(TBrushStyle value)
{
    brushStyle_ = value;
    Changed();
}

void TShapeNode::SetBrushColor(TColor value)
{
    brushColor_ = value;
    Changed();
}

// Taking away snoSelectable also drops the selection, which keeps the rule that a selected node is
// selectable. Giving the option back later does not select the node again.
void TShapeNode::SetOptions(TShapeNodeOptions value)
{
    options_ = value;
    if (!(options_ & snoSelectable))
        selected_ = false;
    Changed();
}

void TShapeNode::SetSelected(bool value)
{
    selected_ = value && (options_ & snoSelectable) != 0;
    Changed();
}

// A node without an editor takes the bounds as given. With one, Confined may change both size and
// position, so callers should read BoundsRect() back instead of assuming they got what they asked
// for. No move or resize event fires from here.
void TShapeNode::SetBounds(int left, int top, int width, int height)
{
    const TRect wanted(left, top, left + width, top + height);
    bounds_ = editor_ ? editor_->Confined(wanted) : wanted;
    Changed();
}

TPoint TShapeNode::Center() const
{
    return TPoint(bounds_.Left + bounds_.Width() / 2, bounds_.Top + bounds_.Height() / 2);
}

bool TRectangularNode::ContainsPoint(double x, double y) const
{
    const TRect b = BoundsRect();
    return x >= b.Left && x < b.Right && y >= b.Top && y < b.Bottom;
}

void TRectangularNode::DrawShape(TCanvas& canvas, const TRect& r) const
{
    canvas.Rectangle(r);
}

bool TCircularNode::ContainsPoint(double x, double y) const
{
    const TRect b = BoundsRect();
    const double rx = b.Width() / 2.0;
    const double ry = b.Height() / 2.0;
    // An ellipse without extent covers nothing, and leaving here also avoids dividing by a zero
    // radius below.
    if (rx <= 0.0 || ry <= 0.0)
        return false;
    // Pixel centres against the ellipse through the bounds' edges.
    const double u = (x + 0.5 - (b.Left + rx)) / rx;
    // With bounds 0,0 to 10,10 both radii are 5. Point (0, 5) gives u = -0.9 and v = 0.1, a sum of
    // 0.82, so it is inside. The corner (0, 0) gives -0.9 twice, a sum of 1.62, and is outside.
    const double v = (y + 0.5 - (b.Top + ry)) / ry;
    return u * u + v * v <= 1.0;
}

void TCircularNode::DrawShape(TCanvas& canvas, const TRect& r) const
{
    canvas.Ellipse(r);
}

// ---- TShapeEditor: nodes and settings --------------------------------------------------------

TShapeEditor::TShapeEditor(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetColor(clWhite);
}

TShapeEditor::~TShapeEditor() = default;

TShapeNode* TShapeEditor::Nodes(int index) const
{
    if (index < 0 || index >= NodeCount())
        ThrowListIndexError(index);
    return nodes_[static_cast<size_t>(index)].get();
}

// The editor owns the node through nodes_, and the returned pointer stays valid until DeleteNode
// or the editor's end. Other insertions do not move the node, because the vector holds pointers,
// not nodes. The bounds go through SetBoundsRect, so the new node may differ from the rectangle
// asked for.
TShapeNode* TShapeEditor::InsertNode(const String& nodeClassName, const TRect& bounds)
{
    const TNodeMaker make = FindNodeClass(nodeClassName);
    if (!make)
        return nullptr;
    nodes_.push_back(make(this));
    TShapeNode* node = nodes_.back().get();
    node->SetBoundsRect(bounds);
    return node;
}

void TShapeEditor::DeleteNode(TShapeNode* node)
{
    // The drag holds a plain pointer to its node, so it must be forgotten before erase frees the
    // node. Otherwise the next mouse move would write to freed memory.
    if (drag_.Node == node)
        drag_ = TDrag();
    const auto found = std::find_if(nodes_.begin(), nodes_.end(),
                                    [node](const auto& owned) { return owned.get() == node; });
    // A null pointer, or a node that this editor does not hold, ends here without any change.
    if (found == nodes_.end())
        return;
    nodes_.erase(found);
    Invalidate();
}

bool TShapeEditor::Contains(const TShapeNode* node) const
{
    return std::any_of(nodes_.begin(), nodes_.end(),
                       [node](const auto& owned) { return owned.get() == node; });
}

std::vector<TShapeNode*> TShapeEditor::SelectedNodes() const
{
    std::vector<TShapeNode*> selected;
    for (const auto& node : nodes_)
        if (node->Selected())
            selected.push_back(node.get());
    return selected;
}

void TShapeEditor::ClearSelection()
{
    // Sets the flags directly instead of calling SetSelected, so a single repaint request covers
    // all nodes.
    for (const auto& node : nodes_)
        node->selected_ = false;
    Invalidate();
}

void TShapeEditor::SetBackground(const TBitmap& picture)
{
    background_.Assign(picture);
    // The scroll limit depends on the picture's size, so a smaller picture can leave the old
    // position out of range. The bounds constraint is not derived from the picture; a caller who
    // wants nodes kept inside the new one sets it separately.
    ClampScroll();
    Invalidate();
}

void TShapeEditor::SetShowBackground(bool value)
{
    showBackground_ = value;
    Invalidate();
}

void TShapeEditor::SetBoundsConstraint(const TRect& value)
{
    constraint_ = value;
    // Writes bounds_ directly, so there is one repaint for all nodes. A node can be shrunk as well
    // as shifted here, and a wider constraint set later does not restore its former bounds.
    for (const auto& node : nodes_)
        node->bounds_ = Confined(node->bounds_);
    Invalidate();
}

void TShapeEditor::SetMinNodeSize(int value)
{
    minNodeSize_ = std::max(1, value);
    for (const auto& node : nodes_)
        node->bounds_ = Confined(node->bounds_);
    Invalidate();
}

void TShapeEditor::SetMarkerSize(int value)
{
    markerSize_ = std::max(1, value);
    Invalidate();
}

void TShapeEditor::SetCommandMode(TShapeCommandMode value)
{
    commandMode_ = value;
    // Changing the mode drops a running drag without firing OnNodeMoveResize. The node keeps the
    // bounds it had reached by then.
    drag_ = TDrag();
    Invalidate();
}

// ---- Confinement -----------------------------------------------------------------------------

TRect TShapeEditor::Confined(const TRect& bounds) const
{
    // Size is settled before position. Capping the size to the constraint keeps the upper limit of
    // each clamp at or above the lower one, which std::clamp requires. With a constraint of 0 to
    // 100, a node from 95 to 125 keeps its width of 30 and slides to 70 to 100. Where the
    // constraint is narrower than the minimum node size, the constraint wins.
    int width = std::max(bounds.Width(), minNodeSize_);
    int height = std::max(bounds.Height(), minNodeSize_);
    int left = bounds.Left;
    int top = bounds.Top;
    if (Limited(constraint_))
    {
        width = std::min(width, constraint_.Width());
        height = std::min(height, constraint_.Height());
        left = std::clamp(left, constraint_.Left, constraint_.Right - width);
        top = std::clamp(top, constraint_.Top, constraint_.Bottom - height);
    }
    return TRect(left, top, left + width, top + height);
}

TRect TShapeEditor::MovedBounds(const TRect& bounds, int dx, int dy) const
{
    return Confined(
        TRect(bounds.Left + dx, bounds.Top + dy, bounds.Right + dx, bounds.Bottom + dy));
}

// Stops the dragged edge and leaves the opposite one in place. Take a node from 20 to 50, a
// minimum size of 10 and a constraint starting at 0. Dragging the left edge by +35 asks for 55 but
// stops at 40; dragging it by -30 asks for -10 but stops at 0.
TRect TShapeEditor::ResizedBounds(const TRect& bounds, TShapeHandle handle, int dx, int dy) const
{
    const bool limited = Limited(constraint_);
    TRect r = bounds;
    if (MovesLeft(handle))
    {
        r.Left = std::min(bounds.Left + dx, bounds.Right - minNodeSize_);
        if (limited)
            r.Left = std::max(r.Left, constraint_.Left);
    }
    if (MovesRight(handle))
    {
        r.Right = std::max(bounds.Right + dx, bounds.Left + minNodeSize_);
        if (limited)
            r.Right = std::min(r.Right, constraint_.Right);
    }
    if (MovesTop(handle))
    {
        r.Top = std::min(bounds.Top + dy, bounds.Bottom - minNodeSize_);
        if (limited)
            r.Top = std::max(r.Top, constraint_.Top);
    }
    if (MovesBottom(handle))
    {
        r.Bottom = std::max(bounds.Bottom + dy, bounds.Top + minNodeSize_);
        if (limited)
            r.Bottom = std::min(r.Bottom, constraint_.Bottom);
    }
    // For bounds that already keep the limits this changes nothing. It cannot replace the edge
    // stops above, because it slides instead of stopping: -10 to 50 would become 0 to 60 and push
    // the undragged right edge along.
    return Confined(r);
}

// ---- View ------------------------------------------------------------------------------------

void TShapeEditor::SetZoom(int percent)
{
    percent = std::clamp(percent, kMinZoom, kMaxZoom);
    if (percent == zoom_)
        return;
    // The graph point at the view's centre stays there.
    const double cx = scroll_.x + ClientWidth() * 50.0 / zoom_;
    // Client size times 50 / zoom_ is half the view in graph pixels, so it is worked out once with
    // the old zoom and once with the new. With a client width of 400 and scroll 100 at 100
    // percent, the centre is 300; at 200 percent the scroll becomes 300 - 100 = 200. ClampScroll
    // may then shift the centre near the picture's edges.
    const double cy = scroll_.y + ClientHeight() * 50.0 / zoom_;
    zoom_ = percent;
    scroll_ = TPoint(static_cast<int>(std::lround(cx - ClientWidth() * 50.0 / zoom_)),
                     static_cast<int>(std::lround(cy - ClientHeight() * 50.0 / zoom_)));
    ClampScroll();
    Invalidate();
}

void TShapeEditor::ScrollTo(TPoint graphPoint)
{
    scroll_ = graphPoint;
    ClampScroll();
    Invalidate();
}

TPoint TShapeEditor::ViewExtent() const
{
    return TPoint(ClientWidth() * 100 / zoom_, ClientHeight() * 100 / zoom_);
}

TPoint TShapeEditor::MaxScrollPos() const
{
    // The picture's far edge may come to the view's far edge, not further.
    const TPoint extent = ViewExtent();
    // A picture 1000 wide in a client 400 wide at 200 percent shows 200 graph pixels, so the
    // scroll goes up to 800. The max with 0 pins a picture smaller than the view at 0 and keeps
    // the limit valid for the clamp in ClampScroll.
    return TPoint(std::max(0, background_.Width() - extent.x),
                  std::max(0, background_.Height() - extent.y));
}

void TShapeEditor::ClampScroll()
{
    const TPoint limit = MaxScrollPos();
    scroll_.x = std::clamp(scroll_.x, 0, limit.x);
    scroll_.y = std::clamp(scroll_.y, 0, limit.y);
}

void TShapeEditor::SetScrollBarsVisible(bool value)
{
    scrollBarsVisible_ = value;
    Changed(L"ScrollBars");
}

void TShapeEditor::SetViewInsets(const TRect& insets)
{
    if (insets == viewInsets_)
        return;
    // ClientInsets hands these to the base control, so they must be stored before ClampScroll
    // works out the limit for the changed client area.
    viewInsets_ = insets;
    ClampScroll();
    Invalidate();
}

void TShapeEditor::BoundsChanged(int oldClientWidth, int oldClientHeight)
{
    TCustomControl::BoundsChanged(oldClientWidth, oldClientHeight);
    // A larger client area shows more of the graph and so lowers the scroll limit, which can leave
    // the current position beyond it.
    ClampScroll();
    Invalidate();
}

TPoint TShapeEditor::ClientToGraph(TPoint client) const
{
    // Floor, not a cast alone, because a drag can leave the client area: at 200 percent, client -1
    // is graph -0.5 and must become -1, while a cast would fold it onto 0. Zoomed in, several
    // client pixels give the same graph pixel.
    return TPoint(static_cast<int>(std::floor(client.x * 100.0 / zoom_)) + scroll_.x,
                  static_cast<int>(std::floor(client.y * 100.0 / zoom_)) + scroll_.y);
}

TPoint TShapeEditor::GraphToClient(TPoint graph) const
{
    return TPoint(static_cast<int>(std::floor((graph.x - scroll_.x) * zoom_ / 100.0)),
                  static_cast<int>(std::floor((graph.y - scroll_.y) * zoom_ / 100.0)));
}

// ---- Hit tests -------------------------------------------------------------------------------

std::vector<TPoint> TShapeEditor::HandlePoints(const TRect& b) const
{
    const int midX = b.Left + b.Width() / 2;
    const int midY = b.Top + b.Height() / 2;
    // In the order of TShapeHandle from shTopLeft.
    return {{b.Left, b.Top},     {midX, b.Top},    {b.Right, b.Top},   {b.Right, midY},
            {b.Right, b.Bottom}, {midX, b.Bottom}, {b.Left, b.Bottom}, {b.Left, midY}};
}

TRect TShapeEditor::HandleRect(TPoint graph) const
{
    // A size of 4 covers the point's graph pixel, two before it and one after; a size of 5 is
    // centred on it. The square is in graph pixels, so it grows and shrinks on screen with the
    // zoom.
    const int half = markerSize_ / 2;
    return TRect(graph.x - half, graph.y - half, graph.x - half + markerSize_,
                 graph.y - half + markerSize_);
}

TShapeHandle TShapeEditor::HandleAt(TPoint client, TShapeNode** node) const
{
    const TPoint graph = ClientToGraph(client);
    // nodes_ runs from bottom to top, so the reverse walk meets the top-most node first.
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it)
    {
        const TShapeNode& candidate = **it;
        if (!candidate.Selected() || !(candidate.Options() & snoResizable))
            continue;
        const std::vector<TPoint> points = HandlePoints(candidate.BoundsRect());
        for (size_t i = 0; i < points.size(); ++i)
            if (Inside(HandleRect(points[i]), graph))
            {
                if (node)
                    *node = it->get();
                return static_cast<TShapeHandle>(shTopLeft + static_cast<int>(i));
            }
    }
    if (node)
        *node = nullptr;
    return shNone;
}

TShapeNode* TShapeEditor::NodeAt(TPoint client) const
{
    // The centre of the client pixel in graph units, so that zoomed pixels hit what they show.
    const double x = (client.x + 0.5) * 100.0 / zoom_ + scroll_.x - 0.5;
    const double y = (client.y + 0.5) * 100.0 / zoom_ + scroll_.y - 0.5;
    TShapeNode* best = nullptr;
    int64_t bestArea = 0;
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it)
    {
        TShapeNode* candidate = it->get();
        // The area is that of the bounds, also for an ellipse, and is computed in 64 bits so that
        // large nodes do not overflow. The strict comparison keeps the first node met among
        // equals, which is the upper one in this reverse walk.
        const int64_t area = int64_t(candidate->Width()) * candidate->Height();
        if (candidate->ContainsPoint(x, y) && (!best || area < bestArea))
        {
            best = candidate;
            bestArea = area;
        }
    }
    return best;
}

// ---- Mouse -----------------------------------------------------------------------------------

void TShapeEditor::SelectAt(TShiftState shift, TShapeNode* node)
{
    // Shift toggles the node under the mouse and leaves the others alone; over empty space it does
    // nothing.
    if (shift & ssShift)
    {
        if (node)
            node->SetSelected(!node->Selected());
        return;
    }
    // A plain click on a selected node keeps the whole selection. Elsewhere the click replaces it,
    // and a click on nothing or on a node that is not selectable leaves nothing selected.
    if (node && node->Selected())
        return;
    ClearSelection();
    if (node)
        node->SetSelected(true);
}

void TShapeEditor::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !Enabled() || commandMode_ != smEdit)
        return;
    const TPoint client(X, Y);
    TShapeNode* node = nullptr;
    // Handles are tried before shapes because they reach beyond the node's bounds and may lie over
    // a neighbour. Taking one leaves the selection as it is, even with Shift.
    const TShapeHandle handle = HandleAt(client, &node);
    if (handle == shNone)
    {
        node = NodeAt(client);
        SelectAt(Shift, node);
        // SelectAt may just have deselected the node through Shift, or been unable to select it.
        // Only a node that is selected and movable by now starts a move.
        if (!node || !node->Selected() || !(node->Options() & snoMovable))
            return;
    }
    drag_ = TDrag{node, handle, ClientToGraph(client), node->BoundsRect()};
}

void TShapeEditor::MouseMove(TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseMove(Shift, X, Y);
    if (!drag_.Node)
    {
        UpdateHoverCursor(TPoint(X, Y));
        return;
    }
    const TPoint graph = ClientToGraph(TPoint(X, Y));
    const int dx = graph.x - drag_.Start.x;
    const int dy = graph.y - drag_.Start.y;
    // Only the node that was grabbed moves, even when several are selected. The bounds are already
    // confined, so they are stored directly.
    drag_.Node->bounds_ = drag_.Handle == shNone
                              ? MovedBounds(drag_.StartBounds, dx, dy)
                              : ResizedBounds(drag_.StartBounds, drag_.Handle, dx, dy);
    Invalidate();
}

void TShapeEditor::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (drag_.Node && Button == mbLeft)
    {
        // Applies the release position first, since it may differ from the last mouse move.
        MouseMove(Shift | ssLeft, X, Y);
        const TDrag ended = drag_;
        // The drag is cleared before the event, so a handler finds Dragging() false. Comparing
        // with the start bounds keeps a plain click, or a drag back to the start, from firing it.
        drag_ = TDrag();
        if (ended.Node->BoundsRect() != ended.StartBounds)
            FireEventArgs(OnNodeMoveResize, this, ended.Node);
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TShapeEditor::UpdateHoverCursor(TPoint client)
{
    if (commandMode_ != smEdit)
        return;
    const TShapeHandle handle = HandleAt(client, nullptr);
    if (handle != shNone)
        SetCursor(HandleCursor(handle));
    else
    {
        const TShapeNode* node = NodeAt(client);
        SetCursor(node && (node->Options() & snoMovable) ? crSizeAll : crDefault);
    }
}

// ---- Drawing ---------------------------------------------------------------------------------

TRect TShapeEditor::NodeClientRect(const TShapeNode& node) const
{
    // Both corners are mapped, not one corner and a scaled size, so nodes that touch in the graph
    // also touch on screen. At 50 percent, a node from 1 to 4 is drawn from 0 to 2 and its
    // neighbour starting at 4 begins at 2.
    const TPoint topLeft = GraphToClient(TPoint(node.Left(), node.Top()));
    const TPoint bottomRight =
        GraphToClient(TPoint(node.BoundsRect().Right, node.BoundsRect().Bottom));
    return TRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

void TShapeEditor::DrawHandles(TCanvas& canvas, const TShapeNode& node) const
{
    canvas.Pen = TPen();
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = clBlack;
    for (const TPoint& p : HandlePoints(node.BoundsRect()))
    {
        const TRect g = HandleRect(p);
        const TPoint a = GraphToClient(TPoint(g.Left, g.Top));
        const TPoint b = GraphToClient(TPoint(g.Right, g.Bottom));
        // At least one client pixel is filled each way. At 5 percent a marker of 4 graph pixels is
        // only 0.2 client pixels wide, and both corners can map to the same point.
        canvas.FillRect(TRect(a.x, a.y, std::max(b.x, a.x + 1), std::max(b.y, a.y + 1)));
    }
}

void TShapeEditor::DrawText(TCanvas& canvas, const TShapeNode& node, const TRect& r) const
{
    // The font has to be set before the text is measured below. Text larger than the node gets a
    // negative offset and overhangs both sides equally.
    canvas.Font.Assign(EffectiveFont());
    canvas.Font.Color = node.PenColor();
    canvas.Brush.Style = bsClear;
    const int x = r.Left + (r.Width() - canvas.TextWidth(node.Text())) / 2;
    const int y = r.Top + (r.Height() - canvas.TextHeight(node.Text())) / 2;
    canvas.TextOut(x, y, node.Text());
}

void TShapeEditor::PaintTo(TBitmap& bitmap) const
{
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(ClientWidth(), ClientHeight());
    if (bitmap.Empty())
        return;
    TCanvas& canvas = *bitmap.Canvas();
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = Color();
    canvas.FillRect(TRect(0, 0, bitmap.Width(), bitmap.Height()));
    if (showBackground_ && !background_.Empty())
    {
        const TPoint a = GraphToClient(TPoint(0, 0));
        const TPoint b = GraphToClient(TPoint(background_.Width(), background_.Height()));
        canvas.StretchDraw(TRect(a.x, a.y, b.x, b.y), background_);
    }
    for (const auto& node : nodes_)
    {
        const TRect r = NodeClientRect(*node);
        // Pen and brush are set anew for each node, because DrawText leaves the brush clear for
        // the next one.
        canvas.Pen = TPen();
        canvas.Pen.Color = node->PenColor();
        canvas.Brush.Style = node->BrushStyle();
        canvas.Brush.Color = node->BrushColor();
        node->DrawShape(canvas, r);
        if ((node->Options() & snoShowText) && !node->Text().empty())
            DrawText(canvas, *node, r);
    }
    // A second pass, so that no node lying higher up can cover the handles of a selected one.
    for (const auto& node : nodes_)
        if (node->Selected() && (node->Options() & snoResizable))
            DrawHandles(canvas, *node);
}
