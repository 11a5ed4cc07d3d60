// Panels, bevels, splitters, scroll boxes and their scroll bars.

#include "platform/ui/ExtControls.h"
#include "platform/ui/ExtControlsProps.h"

#include <algorithm>

// ---- TPanel ----------------------------------------------------------------------------------

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetBounds(0, 0, 185, 41);
}

void TCustomPanel::SetBevelInner(TBevelCut value)
{
    bevelInner_ = value;
    // The inner cut, outer cut and width all report under this one name, so a listener for "Bevel"
    // sees a change to any of them.
    Changed(L"Bevel");
}

void TCustomPanel::SetBevelOuter(TBevelCut value)
{
    bevelOuter_ = value;
    Changed(L"Bevel");
}

void TCustomPanel::SetBevelWidth(int value)
{
    // Zero and negative widths become 1; a bevel is removed through its cut styles, not its width.
    bevelWidth_ = std::max(1, value);
    Changed(L"Bevel");
}

void TCustomPanel::SetBorderStyle(TBorderStyle value)
{
    borderStyle_ = value;
    Changed(L"BorderStyle");
}

void TCustomPanel::SetAlignment(TAlignment value)
{
    alignment_ = value;
    Changed(L"Alignment");
}

const TPropertyTable& TPanel::ClassProperties()
{
    using C = TPanel;
    static const TPropertyTable table(
        &TWinControl::ClassProperties(),
        {ExtControlsProps::CaptionProp<C>(),
         PublishedProp<C>(L"BevelInner", &C::BevelInner, &C::SetBevelInner),
         PublishedProp<C>(L"BevelOuter", &C::BevelOuter, &C::SetBevelOuter),
         PublishedProp<C>(L"BevelWidth", &C::BevelWidth, &C::SetBevelWidth),
         PublishedProp<C>(L"BorderStyle", &C::BorderStyle, &C::SetBorderStyle),
         PublishedProp<C>(L"Alignment", &C::Alignment, &C::SetAlignment)});
    return table;
}

// ---- TBevel ----------------------------------------------------------------------------------

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 50, 50);
}

const TPropertyTable& TBevel::ClassProperties()
{
    using C = TBevel;
    static const TPropertyTable table(&TControl::ClassProperties(),
                                      {PublishedProp<C>(L"Shape", &C::Shape, &C::SetShape),
                                       PublishedProp<C>(L"Style", &C::Style, &C::SetStyle)});
    return table;
}

void TBevel::SetShape(TBevelShape value)
{
    shape_ = value;
    Changed(L"Shape");
}

void TBevel::SetStyle(TBevelStyle value)
{
    style_ = value;
    Changed(L"Style");
}

// ---- TSplitter -------------------------------------------------------------------------------

TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetAlign(alLeft);
    SetBounds(0, 0, 3, 100);
    SetCursor(crSizeWE);
}

const TPropertyTable& TSplitter::ClassProperties()
{
    using C = TSplitter;
    static const TPropertyTable table(
        &TControl::ClassProperties(),
        {PublishedProp<C>(L"MinSize", &C::MinSize, &C::SetMinSize),
         PublishedProp<C>(L"AutoSnap", &C::AutoSnap, &C::SetAutoSnap)});
    return table;
}

// Finds the control that a drag resizes: the first visible one in the parent's order with the same
// alignment whose edge meets the splitter exactly. For alLeft, a control at Left 0 with Width 120
// matches a splitter at Left 120; a gap of one pixel rules it out. Other alignments than the four
// sides give null.
TControl* TSplitter::ResizeControl() const
{
    TWinControl* parent = Parent();
    if (!parent)
        return nullptr;
    // The neighbour lies on the side the splitter is aligned to, touching it.
    for (int i = 0; i < parent->ControlCount(); ++i)
    {
        TControl* c = parent->Controls(i);
        if (c == this || !c->Visible() || c->Align() != Align())
            continue;
        const bool touches = (Align() == alLeft && c->Left() + c->Width() == Left()) ||
                             (Align() == alRight && c->Left() == Left() + Width()) ||
                             (Align() == alTop && c->Top() + c->Height() == Top()) ||
                             (Align() == alBottom && c->Top() == Top() + Height());
        if (touches)
            return c;
    }
    return nullptr;
}

// Resizes the neighbour by a mouse distance within limits and returns its change in size, not the
// distance. For alRight and alBottom the sign is therefore opposite to that of delta. Returns 0
// without a neighbour or a parent, or when the limits allow no change.
int TSplitter::DragBy(int delta)
{
    TControl* neighbour = ResizeControl();
    TWinControl* parent = Parent();
    if (!neighbour || !parent || delta == 0)
        return 0;
    const bool horizontal = Align() == alLeft || Align() == alRight;
    // Dragging towards the neighbour's side shrinks it.
    const int growth = (Align() == alLeft || Align() == alTop) ? delta : -delta;
    const int size = horizontal ? neighbour->Width() : neighbour->Height();
    // What the other client controls of the parent may give up before reaching MinSize.
    int spare = 0;
    // Each visible client control counts with what it has above MinSize, and one already below it
    // counts as 0. With no such control spare stays 0, so the neighbour can only shrink.
    for (int i = 0; i < parent->ControlCount(); ++i)
    {
        TControl* c = parent->Controls(i);
        if (c->Align() == alClient && c->Visible())
            spare += std::max(0, (horizontal ? c->Width() : c->Height()) - minSize_);
    }
    // With size 120, MinSize 30 and a client control 200 wide, spare is 170 and the range is 30 to
    // 290: a growth of 50 gives 170, one of -200 stops at 30. The inner min() keeps a neighbour
    // already below MinSize from being forced larger, and keeps the lower bound from passing the
    // upper one, which std::clamp requires.
    int newSize = std::clamp(size + growth, std::min(size, minSize_), size + spare);
    if (newSize == size)
        return 0;
    if (horizontal)
        neighbour->SetWidth(newSize);
    else
    {
        // A bottom-aligned neighbour grows upwards: keep its bottom edge.
        neighbour->SetBounds(neighbour->Left(), neighbour->Top() + neighbour->Height() - newSize,
                             neighbour->Width(), newSize);
    }
    // Raised only for an actual change and after the new size is set, so the handler can read it.
    FireEvent(OnMoved, this);
    return newSize - size;
}

// ---- TScrollBox ------------------------------------------------------------------------------

TScrollBox::TScrollBox(TComponent* AOwner) : TScrollingWinControl(AOwner)
{
    SetBounds(0, 0, 185, 41);
}

const TPropertyTable& TScrollBox::ClassProperties()
{
    using C = TScrollBox;
    static const TPropertyTable table(
        &TWinControl::ClassProperties(),
        {PublishedProp<C>(L"BorderStyle", &C::BorderStyle, &C::SetBorderStyle)});
    return table;
}

void TScrollBox::SetBorderStyle(TBorderStyle value)
{
    borderStyle_ = value;
    Changed(L"BorderStyle");
}

// An unchanged rectangle returns early, so repeated calls do not lay out the children again. New
// insets are stored before Realign() starts.
void TScrollBox::SetViewInsets(const TRect& insets)
{
    if (insets == viewInsets_)
        return;
    viewInsets_ = insets;
    Realign();
}

// ---- TControlScrollBar -----------------------------------------------------------------------

int TControlScrollBar::Range() const
{
    // Starting at 0 keeps the extent from going negative when the box is empty or its children lie
    // wholly left of or above the origin. Hidden children count too.
    int range = 0;
    for (int i = 0; i < box_->ControlCount(); ++i)
    {
        const TControl* child = box_->Controls(i);
        range = std::max(range, horizontal_ ? child->Left() + child->Width()
                                            : child->Top() + child->Height());
    }
    return range;
}

// The furthest position that still fills the view: a range of 500 in a client width of 185 gives
// 315. Content that fits gives 0, so there is nothing to scroll.
int TControlScrollBar::MaxPosition() const
{
    return std::max(0, Range() - (horizontal_ ? box_->ClientWidth() : box_->ClientHeight()));
}

int TControlScrollBar::Position() const
{
    // Limited again on each read, because children or the box may have changed size since the
    // position was stored. The stored value is left alone, so it can apply again if the range
    // grows back.
    return std::clamp(position_, 0, MaxPosition());
}

void TControlScrollBar::SetPosition(int value)
{
    value = std::clamp(value, 0, MaxPosition());
    // Compares with the stored value, not with Position(). If 300 is stored and the maximum has
    // dropped to 100, setting 100 still stores it and sends the notice.
    if (value == position_)
        return;
    position_ = value;
    // The scroll bar reports through its box, under a name that tells the two directions apart.
    box_->Changed(horizontal_ ? L"HorzScrollBar.Position" : L"VertScrollBar.Position");
}
