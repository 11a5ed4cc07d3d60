// Controls: bounds, constraints, visibility, captions, action links, peers, and the parent's
// layout of aligned and anchored children.
// Layout: like the platform, alTop children are stacked from the top in order of their Top,
// alBottom from the bottom, then alLeft and alRight, and alClient takes what is left; only
// visible children take space. Cost: O(children log children) per layout.

#include "platform/ui/Control.h"

#include "platform/core/SysUtils.h"
#include "platform/graphics/Graphics.h"
#include "platform/ui/ActionClient.h"
#include "platform/ui/Actions.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"

#include <algorithm>

namespace
{
// Null until a factory is installed; HandleNeeded then creates nothing, and controls work without
// a peer.
IPeerFactory* peerFactory = nullptr;
// Not owned. The destructor of TControl clears it when the focused control goes away.
TWinControl* focusedControl = nullptr;
} // namespace

IPeerFactory* SetPeerFactory(IPeerFactory* factory)
{
    IPeerFactory* previous = peerFactory;
    peerFactory = factory;
    return previous;
}

IPeerFactory* PeerFactory()
{
    return peerFactory;
}

TWinControl* FocusedControl()
{
    return focusedControl;
}
void SetFocusedControl(TWinControl* control)
{
    focusedControl = control;
}

// Climbs to the topmost parent and returns it only if it is a form, otherwise nullptr. A form
// without a parent yields itself; a form placed inside another yields the outer one.
TWinControl* GetParentForm(const TControl* control)
{
    while (control && control->Parent())
        control = control->Parent();
    auto* form = dynamic_cast<TCustomForm*>(const_cast<TControl*>(control));
    return form;
}

// ---- TSizeConstraints ------------------------------------------------------------------------

void TSizeConstraints::SetMinWidth(int value)
{
    minWidth_ = std::max(0, value);
    Changed();
}
void TSizeConstraints::SetMinHeight(int value)
{
    minHeight_ = std::max(0, value);
    Changed();
}
void TSizeConstraints::SetMaxWidth(int value)
{
    // Negative input becomes 0, which ClampWidth reads as no upper limit.
    maxWidth_ = std::max(0, value);
    Changed();
}
void TSizeConstraints::SetMaxHeight(int value)
{
    maxHeight_ = std::max(0, value);
    Changed();
}

int TSizeConstraints::ClampWidth(int width) const
{
    if (maxWidth_ > 0)
        width = std::min(width, maxWidth_);
    // The minimum is applied last and so wins a conflict: with a maximum of 50 and a minimum of
    // 80, a width of 60 becomes 50 and then 80.
    return std::max(width, minWidth_);
}

int TSizeConstraints::ClampHeight(int height) const
{
    if (maxHeight_ > 0)
        height = std::min(height, maxHeight_);
    return std::max(height, minHeight_);
}

// Setting the same bounds again sends them through the clamps, so a new limit takes effect at
// once. If the size already fits, SetBoundsRaw returns early.
void TSizeConstraints::Changed()
{
    if (control_)
        control_->SetBounds(control_->Left(), control_->Top(), control_->Width(),
                            control_->Height());
}

// ---- TControl --------------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), font_(std::make_unique<TFont>())
{
}

TControl::~TControl()
{
    // The peer goes first, so calls to Changed or Invalidate during the remaining steps find none
    // and do nothing.
    peer_.reset();
    if (focusedControl == this)
        focusedControl = nullptr;
    SetAction(nullptr);
    if (parent_)
        parent_->RemoveControl(this);
}

// Lists only what this class adds; Name and Tag come from the TComponent table given as the
// parent.
const TPropertyTable& TControl::ClassProperties()
{
    using C = TControl;
    static const TPropertyTable table(
        &TComponent::ClassProperties(),
        {PublishedProp<C>(L"Left", &C::Left, &C::SetLeft),
         PublishedProp<C>(L"Top", &C::Top, &C::SetTop),
         PublishedProp<C>(L"Width", &C::Width, &C::SetWidth),
         PublishedProp<C>(L"Height", &C::Height, &C::SetHeight),
         PublishedProp<C>(L"Align", &C::Align, &C::SetAlign),
         PublishedProp<C>(L"Anchors", &C::Anchors, &C::SetAnchors),
         PublishedProp<C>(L"Visible", &C::Visible, &C::SetVisible),
         PublishedProp<C>(L"Enabled", &C::Enabled, &C::SetEnabled),
         PublishedProp<C>(
             L"Hint", [](const C& c) { return c.Hint(); }, &C::SetHint),
         PublishedProp<C>(L"ShowHint", &C::ShowHint, &C::SetShowHint),
         PublishedProp<C>(L"Color", &C::Color, &C::SetColor),
         PublishedProp<C>(L"ParentColor", &C::ParentColor, &C::SetParentColor),
         PublishedProp<C>(L"ParentFont", &C::ParentFont, &C::SetParentFont),
         PublishedProp<C>(L"Cursor", &C::Cursor, &C::SetCursor)});
    return table;
}

void TControl::SetParent(TWinControl* value)
{
    if (value == parent_)
        return;
    // Catches only the direct case; InsertControl looks for longer cycles by walking up the
    // parents.
    if (value == this)
        throw EInvalidOperation(L"A control cannot be its own parent");
    if (parent_)
        parent_->RemoveControl(this);
    if (value)
        value->InsertControl(this);
    Changed(L"Parent");
}

// Applies bounds without asking the parent for a new layout, which is why AlignControls uses it to
// place children. Sizes are clamped before the comparison, so a request that ends at the current
// bounds triggers no notification and no event.
void TControl::SetBoundsRaw(int ALeft, int ATop, int AWidth, int AHeight)
{
    AWidth = constraints_.ClampWidth(std::max(0, AWidth));
    AHeight = constraints_.ClampHeight(std::max(0, AHeight));
    if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_)
        return;
    const bool resized = AWidth != width_ || AHeight != height_;
    // Read before the fields change, because anchored children are moved by the difference between
    // the old and new client size.
    const int oldClientWidth = ClientWidth();
    const int oldClientHeight = ClientHeight();
    left_ = ALeft;
    top_ = ATop;
    width_ = AWidth;
    height_ = AHeight;
    Changed(L"Bounds");
    // Children are laid out before Resize, so an OnResize handler sees them in their new places. A
    // pure move does not call Resize.
    BoundsChanged(oldClientWidth, oldClientHeight);
    if (resized)
        Resize();
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    const TRect before = BoundsRect();
    SetBoundsRaw(ALeft, ATop, AWidth, AHeight);
    // Only an aligned control affects its siblings' space. The bounds are compared afterwards
    // because constraints may have cancelled the change.
    if (parent_ && align_ != alNone && BoundsRect() != before)
        parent_->Realign();
}

int TControl::ClientWidth() const
{
    const TRect insets = ClientInsets();
    // Held at 0 when the insets are larger than the control.
    return std::max(0, width_ - insets.Left - insets.Right);
}

int TControl::ClientHeight() const
{
    const TRect insets = ClientInsets();
    return std::max(0, height_ - insets.Top - insets.Bottom);
}

void TControl::SetClientWidth(int value)
{
    const TRect insets = ClientInsets();
    // Adds the insets back: with 4 on each side, a client width of 100 asks for a width of 108.
    // Constraints may still change the result.
    SetWidth(value + insets.Left + insets.Right);
}

void TControl::SetClientHeight(int value)
{
    const TRect insets = ClientInsets();
    SetHeight(value + insets.Top + insets.Bottom);
}

// Each level adds its own position and insets, then hands the point to its parent. With no insets,
// x = 5 in a control at Left 10 inside a top control at Left 100 gives 15, then 115. The topmost
// control's position counts as screen coordinates.
TPoint TControl::ClientToScreen(const TPoint& p) const
{
    const TRect insets = ClientInsets();
    TPoint result(p.x + left_ + insets.Left, p.y + top_ + insets.Top);
    return parent_ ? parent_->ClientToScreen(result) : result;
}

TPoint TControl::ScreenToClient(const TPoint& p) const
{
    // The mapping is a pure shift, so subtracting the mapped origin reverses it: in the same
    // example, 115 - 110 gives 5.
    const TPoint origin = ClientToScreen(TPoint(0, 0));
    return TPoint(p.x - origin.x, p.y - origin.y);
}

void TControl::SetAlign(TAlign value)
{
    if (value == align_)
        return;
    align_ = value;
    Changed(L"Align");
    // Runs for alNone too, so the remaining aligned siblings can take the space this control gives
    // up.
    if (parent_)
        parent_->Realign();
}

void TControl::SetVisible(bool value)
{
    if (value == visible_)
        return;
    visible_ = value;
    Changed(L"Visible");
    if (parent_ && align_ != alNone)
        parent_->Realign();
}

// Needs every ancestor to be visible as well, so a control whose own Visible is true may still not
// be showing.
bool TControl::Showing() const
{
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->visible_)
            return false;
    return true;
}

void TControl::SetEnabled(bool value)
{
    if (value == enabled_)
        return;
    enabled_ = value;
    Changed(L"Enabled");
}

void TControl::SetCaption(const String& value)
{
    if (value == caption_)
        return;
    caption_ = value;
    Changed(L"Caption");
}

void TControl::SetHint(const String& value)
{
    if (value == hint_)
        return;
    hint_ = value;
    Changed(L"Hint");
}

void TControl::SetShowHint(bool value)
{
    showHint_ = value;
    Changed(L"ShowHint");
}

void TControl::SetColor(TColor value)
{
    parentColor_ = false;
    if (value == color_)
        return;
    color_ = value;
    Changed(L"Color");
}

void TControl::SetParentColor(bool value)
{
    parentColor_ = value;
    Changed(L"Color");
}

void TControl::SetFont(const TFont* value)
{
    // Copies the contents into the control's own font; the caller keeps its object.
    if (value)
        font_->Assign(*value);
    parentFont_ = false;
    Changed(L"Font");
}

void TControl::SetParentFont(bool value)
{
    parentFont_ = value;
    Changed(L"Font");
}

// Follows the parents until a control with its own font is found, or ends at the default font when
// the topmost control still has ParentFont set.
const TFont& TControl::EffectiveFont() const
{
    if (!parentFont_)
        return *font_;
    if (parent_ != nullptr)
        return parent_->EffectiveFont();
    return WindowDefaultFont();
}

const TFont& TControl::WindowDefaultFont()
{
    // Tahoma, 8 points: what the forms are laid out for, not the desktop's (often larger) font.
    static const TFont font = []
    {
        TFont tahoma;
        tahoma.Name = L"Tahoma";
        return tahoma;
    }();
    return font;
}

void TControl::SetCursor(TCursor value)
{
    cursor_ = value;
    Changed(L"Cursor");
}

void TControl::SetPopupMenu(TPopupMenu* value)
{
    // Registers for the menu's free notification, so Notification can clear the pointer when the
    // menu is freed.
    ReplaceNotified(popupMenu_, value);
}

void TControl::SetAction(TBasicAction* value)
{
    TBasicAction::Relink(action_, value, this, this);
}

void TControl::ActionChanged()
{
    if (const TCustomAction* action = ShowLinkedAction(*this, action_))
        ActionCheckedChanged(action->Checked());
}

// Without this, Click could run an action that has been freed. The pointers are cleared directly
// because the component being destroyed removes the notification links itself.
void TControl::Notification(TComponent* component, bool inserting)
{
    TComponent::Notification(component, inserting);
    if (inserting)
        return;
    if (component == action_)
        action_ = nullptr;
    if (component == popupMenu_)
        popupMenu_ = nullptr;
}

void TControl::Invalidate()
{
    if (peer_)
        peer_->Invalidate();
}

void TControl::BringToFront()
{
    if (!parent_)
        return;
    auto& list = parent_->controls_;
    list.erase(std::find(list.begin(), list.end(), this));
    // The end of the list is the front. The list order also decides ties between aligned siblings
    // in AlignControls.
    list.push_back(this);
    Changed(L"ZOrder");
}

void TControl::SendToBack()
{
    if (!parent_)
        return;
    auto& list = parent_->controls_;
    list.erase(std::find(list.begin(), list.end(), this));
    list.insert(list.begin(), this);
    Changed(L"ZOrder");
}

// Creates at most one peer, and does nothing while no factory is installed, so repeated calls are
// harmless.
void TControl::HandleNeeded()
{
    if (!peer_ && peerFactory)
        peer_ = peerFactory->CreatePeer(this);
}

void TControl::DestroyPeer()
{
    peer_.reset();
}

void TControl::Changed(const String& property)
{
    if (peer_)
        peer_->PropertyChanged(property);
}

void TControl::Resize()
{
    FireEvent(OnResize, this);
}

void TControl::Click()
{
    // An assigned OnClick replaces the linked action: the action runs from here only when there is
    // no handler.
    if (OnClick)
        FireEvent(OnClick, this);
    else if (action_)
        CallGuarded([&] { action_->Execute(); });
}

void TControl::DblClick()
{
    FireEvent(OnDblClick, this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    FireEventArgs(OnMouseDown, this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y)
{
    FireEventArgs(OnMouseMove, this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    FireEventArgs(OnMouseUp, this, Button, Shift, X, Y);
}

void TControl::MouseEnter()
{
    FireEvent(OnMouseEnter, this);
}

void TControl::MouseLeave()
{
    FireEvent(OnMouseLeave, this);
}

// ---- TWinControl -----------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner)
{
}

TWinControl::~TWinControl()
{
    // Children owned elsewhere lose their parent; owned ones are freed by their owner. No
    // layout runs (and no OnResize fires) while the parent goes away.
    ++alignDisabled_;
    // Walks a copy because SetParent(nullptr) edits controls_ through RemoveControl. Destroying()
    // is still false at this point, as ~TComponent sets it later, so the raised count is what
    // holds back Realign.
    for (TControl* child : std::vector<TControl*>(controls_))
        child->SetParent(nullptr);
}

const TPropertyTable& TWinControl::ClassProperties()
{
    using C = TWinControl;
    static const TPropertyTable table(
        &TControl::ClassProperties(),
        {PublishedProp<C>(L"TabOrder", &C::TabOrder, &C::SetTabOrder),
         PublishedProp<C>(L"TabStop", &C::TabStop, &C::SetTabStop),
         PublishedProp<C>(L"ParentBackground", &C::ParentBackground, &C::SetParentBackground),
         PublishedProp<C>(L"DoubleBuffered", &C::DoubleBuffered, &C::SetDoubleBuffered)});
    return table;
}

TControl* TWinControl::Controls(int index) const
{
    if (index < 0 || index >= ControlCount())
        ThrowListIndexError(index);
    return controls_[static_cast<size_t>(index)];
}

void TWinControl::InsertControl(TControl* control)
{
    if (!control || control->parent_ == this)
        return;
    // Inserting an ancestor would close a loop in the parent chain, and walks such as Showing or
    // GetParentForm would never end.
    for (const TControl* p = this; p; p = p->parent_)
        if (p == control)
            throw EInvalidOperation(L"A control cannot be placed inside itself");
    controls_.push_back(control);
    control->parent_ = this;
    // Only windowed controls take part in the tab order; new ones go last.
    if (auto* win = dynamic_cast<TWinControl*>(control))
        tabList_.push_back(win);
    // A child added after the parent got its peer needs one now; otherwise it waits for the
    // parent's HandleNeeded.
    if (HandleAllocated())
        control->HandleNeeded();
    Realign();
}

void TWinControl::RemoveControl(TControl* control)
{
    auto it = std::find(controls_.begin(), controls_.end(), control);
    if (it == controls_.end())
        return;
    controls_.erase(it);
    // Compares pointers instead of casting, because this also runs from ~TControl, when the
    // control is no longer a TWinControl to dynamic_cast.
    tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), control), tabList_.end());
    control->parent_ = nullptr;
    if (!Destroying())
        Realign();
}

// A control counts as containing itself.
bool TWinControl::ContainsControl(const TControl* control) const
{
    for (const TControl* c = control; c; c = c->parent_)
        if (c == this)
            return true;
    return false;
}

// The order is not stored but is the position in the parent's tab list, so moving one control
// renumbers its siblings.
int TWinControl::TabOrder() const
{
    if (!Parent())
        return 0;
    const auto& list = Parent()->tabList_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int value)
{
    if (!Parent())
        return;
    auto& list = Parent()->tabList_;
    list.erase(std::find(list.begin(), list.end(), this));
    // Clamped after the erase, when the list is one shorter. In A, B, C, moving A to 5 gives
    // position 2 and the order B, C, A; a negative value moves it to the front.
    const int position = std::clamp(value, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + position, this);
}

// A disabled or hidden ancestor is enough to refuse the focus.
bool TWinControl::CanFocus() const
{
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled())
            return false;
    return true;
}

void TWinControl::SetFocus()
{
    if (!CanFocus())
        throw EInvalidOperation(L"Cannot focus a disabled or invisible window");
    TWinControl* previous = focusedControl;
    if (previous == this)
        return;
    // Set before the form and the handlers are called, so OnExit already sees the new focus, and a
    // nested SetFocus on this control returns at the check above.
    focusedControl = this;
    if (auto* form = dynamic_cast<TCustomForm*>(GetParentForm(this)))
        if (form != this)
            form->SetActiveControl(this);
    if (previous)
        previous->DoExit();
    if (Peer())
        Peer()->SetFocus();
    DoEnter();
}

bool TWinControl::Focused() const
{
    return focusedControl == this;
}

void TWinControl::SetParentBackground(bool value)
{
    parentBackground_ = value;
    Changed(L"ParentBackground");
}

void TWinControl::SetDoubleBuffered(bool value)
{
    doubleBuffered_ = value;
    Changed(L"DoubleBuffered");
}

// Nothing to do after a move or when the client size is unchanged. Anchored children are shifted
// first, then the aligned ones are laid out in the new area.
void TWinControl::BoundsChanged(int oldClientWidth, int oldClientHeight)
{
    if (ClientWidth() == oldClientWidth && ClientHeight() == oldClientHeight)
        return;
    AnchorControls(oldClientWidth, oldClientHeight);
    Realign();
}

void TWinControl::HandleNeeded()
{
    TControl::HandleNeeded();
    for (TControl* child : controls_)
        child->HandleNeeded();
}

// Disabling nests: only the call that brings the count back to 0 runs a layout, and an extra call
// at 0 is ignored.
void TWinControl::EnableAlign()
{
    if (alignDisabled_ > 0 && --alignDisabled_ == 0)
        Realign();
}

void TWinControl::Realign()
{
    // Placing children can fire OnResize handlers that change bounds and ask for another layout;
    // aligning_ drops such requests, which would otherwise recurse.
    if (alignDisabled_ > 0 || aligning_ || Destroying())
        return;
    aligning_ = true;
    try
    {
        AlignControls();
    }
    catch (...)
    {
        // Without the reset, one exception would block all later layouts of this control.
        aligning_ = false;
        throw;
    }
    aligning_ = false;
}

// Each placed child shrinks the area left for the next. In a 200 by 100 client area, an alTop
// child 20 high and an alLeft child 50 wide leave the alClient child 150 by 80, with its corner 50
// right of and 20 below the area's origin.
void TWinControl::AlignControls()
{
    TRect area = ClientRect();
    // Collects the visible children of one alignment before any of them is moved, so the sort uses
    // their positions from before this step. Equal positions keep their order in controls_.
    auto take = [&](TAlign align, auto before)
    {
        std::vector<TControl*> list;
        for (TControl* c : controls_)
            if (c->Align() == align && c->Visible())
                list.push_back(c);
        std::stable_sort(list.begin(), list.end(), before);
        return list;
    };
    for (TControl* c : take(alTop, [](TControl*a, TControl*b) { return a->Top() < b->Top(); }))
    {
        c->SetBoundsRaw(area.Left, area.Top, area.Width(), c->Height());
        // Height is read again after placing, since constraints may have changed it when the
        // bounds were applied.
        area.Top += c->Height();
    }
    // Sorted by lower edge, largest first: of two children ending at 100 and 80, the one ending at
    // 100 takes the bottom place.
    for (TControl* c : take(alBottom, [](TControl*a, TControl*b)
                            { return a->Top() + a->Height() > b->Top() + b->Height(); }))
    {
        c->SetBoundsRaw(area.Left, area.Bottom - c->Height(), area.Width(), c->Height());
        area.Bottom -= c->Height();
    }
    for (TControl* c : take(alLeft, [](TControl*a, TControl*b) { return a->Left() < b->Left(); }))
    {
        // The area's height turns negative when the top and bottom children need more than there
        // is, hence the floor of 0.
        c->SetBoundsRaw(area.Left, area.Top, c->Width(), std::max(0, area.Height()));
        area.Left += c->Width();
    }
    for (TControl* c : take(alRight, [](TControl*a, TControl*b)
                            { return a->Left() + a->Width() > b->Left() + b->Width(); }))
    {
        c->SetBoundsRaw(area.Right - c->Width(), area.Top, c->Width(), std::max(0, area.Height()));
        area.Right -= c->Width();
    }
    // Each alClient child gets the same remaining area, so several of them overlap. The comparison
    // is false throughout and keeps the list order.
    for (TControl* c : take(alClient, [](TControl*, TControl*) { return false; }))
        c->SetBoundsRaw(area.Left, area.Top, std::max(0, area.Width()), std::max(0, area.Height()));
}

void TWinControl::AnchorControls(int oldClientWidth, int oldClientHeight)
{
    const int dw = ClientWidth() - oldClientWidth;
    const int dh = ClientHeight() - oldClientHeight;
    for (TControl* c : controls_)
    {
        // Aligned children are skipped, because the Realign that follows in BoundsChanged places
        // them.
        if (c->Align() != alNone)
            continue;
        const TAnchors a = c->Anchors();
        int left = c->Left(), top = c->Top(), width = c->Width(), height = c->Height();
        // With dw = 20, akRight alone moves the control 20 to the right, akLeft with akRight
        // widens it by 20, and without akRight it stays as it is. The vertical case below works
        // the same way.
        if (a & akRight)
        {
            if (a & akLeft)
                width += dw;
            else
                left += dw;
        }
        if (a & akBottom)
        {
            if (a & akTop)
                height += dh;
            else
                top += dh;
        }
        c->SetBounds(left, top, width, height);
    }
}

// Returns nullptr when this control is the form itself, so the form's handler does not run twice
// for one key.
TWinControl* TWinControl::KeyPreviewForm()
{
    auto* form = dynamic_cast<TCustomForm*>(GetParentForm(this));
    return form && form != this && form->KeyPreview() ? form : nullptr;
}

// The form's handler goes first when KeyPreview is on. Key is passed on by reference, and 0 means
// it was taken; a Return or Escape accepted by DialogKey is also reported to the caller as 0.
void TWinControl::KeyDown(WORD& Key, TShiftState Shift)
{
    if (TWinControl* form = KeyPreviewForm())
        FireEventArgs(form->OnKeyDown, form, Key, Shift);
    // Skipped when the form's handler has set Key to 0.
    if (Key != 0)
        FireEventArgs(OnKeyDown, this, Key, Shift);
    // Keys nobody took work the form's default and cancel buttons.
    if ((Key == VK_RETURN || Key == VK_ESCAPE) && Shift == TShiftState())
        if (auto* form = dynamic_cast<TCustomForm*>(GetParentForm(this)))
            if (form->DialogKey(Key, this))
                Key = 0;
}

void TWinControl::KeyUp(WORD& Key, TShiftState Shift)
{
    if (TWinControl* form = KeyPreviewForm())
        FireEventArgs(form->OnKeyUp, form, Key, Shift);
    if (Key != 0)
        FireEventArgs(OnKeyUp, this, Key, Shift);
}

// Same order as KeyDown, with the form first, but without the step for default and cancel buttons.
void TWinControl::KeyPress(wchar_t& Key)
{
    if (TWinControl* form = KeyPreviewForm())
        FireEventArgs(form->OnKeyPress, form, Key);
    if (Key != 0)
        FireEventArgs(OnKeyPress, this, Key);
}

void TWinControl::DoEnter()
{
    FireEvent(OnEnter, this);
}
void TWinControl::DoExit()
{
    FireEvent(OnExit, this);
}
