#pragma once
// Controls of the component model: TControl (a rectangle in its parent with caption, colour,
// font, visibility and mouse events) and TWinControl (a control that holds child controls, takes
// the focus and receives keys). The model is the truth; a peer (IControlPeer), when present,
// mirrors it into a real widget and feeds user input back through the public entry points
// (Click, MouseDown, KeyDown, the setters).
//
// Layout: a parent lays out its aligned children (alTop, alBottom, alLeft, alRight, alClient)
// inside its client rectangle the way the platform does, and moves anchored children when its
// size changes. Constraints clamp every size change.

#include "platform/core/Types.h"
#include "platform/ui/Component.h"

#include <algorithm>
#include <cstdint>
#include <memory>

class TFont;
class TPopupMenu;
class TBasicAction;
class TWinControl;

using WORD = uint16_t;
using TCursor = int;

enum TAlign
{
    alNone,
    alTop,
    alBottom,
    alLeft,
    alRight,
    alClient
};

// A set of anchors: combine with |.
using TAnchors = unsigned;
constexpr TAnchors akLeft = 1;
constexpr TAnchors akTop = 2;
constexpr TAnchors akRight = 4;
constexpr TAnchors akBottom = 8;

enum TFormBorderStyle
{
    bsNone,
    bsSingle,
    bsSizeable,
    bsDialog,
    bsToolWindow,
    bsSizeToolWin
};

// Controls with a border take bsNone or bsSingle.
using TBorderStyle = TFormBorderStyle;

enum TAlignment
{
    taLeftJustify,
    taRightJustify,
    taCenter
};

enum TMouseButton
{
    mbLeft,
    mbRight,
    mbMiddle
};

// A set of shift keys and mouse buttons: combine with |.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1;
constexpr TShiftState ssAlt = 2;
constexpr TShiftState ssCtrl = 4;
constexpr TShiftState ssLeft = 8;
constexpr TShiftState ssRight = 16;
constexpr TShiftState ssMiddle = 32;
constexpr TShiftState ssDouble = 64;

constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crNo = -18;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

// Virtual key codes as the platform numbers them.
constexpr WORD VK_BACK = 0x08;
constexpr WORD VK_TAB = 0x09;
constexpr WORD VK_RETURN = 0x0D;
constexpr WORD VK_SHIFT = 0x10;
constexpr WORD VK_CONTROL = 0x11;
constexpr WORD VK_MENU = 0x12;
constexpr WORD VK_ESCAPE = 0x1B;
constexpr WORD VK_SPACE = 0x20;
constexpr WORD VK_PRIOR = 0x21;
constexpr WORD VK_NEXT = 0x22;
constexpr WORD VK_END = 0x23;
constexpr WORD VK_HOME = 0x24;
constexpr WORD VK_LEFT = 0x25;
constexpr WORD VK_UP = 0x26;
constexpr WORD VK_RIGHT = 0x27;
constexpr WORD VK_DOWN = 0x28;
constexpr WORD VK_INSERT = 0x2D;
constexpr WORD VK_DELETE = 0x2E;
constexpr WORD VK_F1 = 0x70;
constexpr WORD VK_F12 = 0x7B;

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, wchar_t& Key)>;

// The model's side of a peer. The model calls these; the peer feeds input back through the
// control's public setters and entry points.
class IControlPeer
{
public:
    virtual ~IControlPeer() = default;
    // A property of the control changed: "Caption", "Text", "Bounds", "Visible", "Enabled",
    // "Items", "Lines", "ItemIndex", "Checked", "Parent", "Font", "Color", ... (the property's
    // name as the model spells it).
    virtual void PropertyChanged(const String& name) = 0;
    virtual void Invalidate() = 0;
    virtual void SetFocus() = 0;
};

// Creates peers for controls; installed by the real widget layer. Without one (tests) controls
// have no peer and work the same.
class IPeerFactory
{
public:
    virtual ~IPeerFactory() = default;
    virtual std::unique_ptr<IControlPeer> CreatePeer(class TControl* control) = 0;
};
IPeerFactory* SetPeerFactory(IPeerFactory* factory); // returns the previous one
IPeerFactory* PeerFactory();

// Receives the pushes of an action it is linked to (controls and menu items).
class IActionClient
{
public:
    virtual ~IActionClient() = default;
    virtual void ActionChanged() = 0;
};

class TControl;

// Size limits of a control; 0 means no limit.
// Min, Max and Position of a ranged control (progress, track and scroll bars): a new end drags
// the other one along, and the position always lies inside the range.
class TPositionRange
{
public:
    TPositionRange(int min, int max) : min_(min), max_(max) {}
    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }
    void SetMin(int value)
    {
        min_ = value;
        max_ = std::max(max_, min_);
    }
    void SetMax(int value)
    {
        max_ = value;
        min_ = std::min(min_, max_);
    }
    // Clamps into the range; true when the position changed.
    bool SetPosition(int value)
    {
        value = std::clamp(value, min_, max_);
        if (value == position_)
            return false;
        position_ = value;
        return true;
    }

private:
    int min_;
    int max_;
    int position_ = 0;
};

class TSizeConstraints : public TObject
{
    VX_CLASS(TSizeConstraints, TObject)

public:
    explicit TSizeConstraints(TControl* control) : control_(control) {}
    int MinWidth() const { return minWidth_; }
    int MinHeight() const { return minHeight_; }
    int MaxWidth() const { return maxWidth_; }
    int MaxHeight() const { return maxHeight_; }
    void SetMinWidth(int value);
    void SetMinHeight(int value);
    void SetMaxWidth(int value);
    void SetMaxHeight(int value);
    int ClampWidth(int width) const;
    int ClampHeight(int height) const;

private:
    void Changed();
    TControl* control_ = nullptr;
    int minWidth_ = 0;
    int minHeight_ = 0;
    int maxWidth_ = 0;
    int maxHeight_ = 0;
};

struct TMargins
{
    int Left = 3;
    int Top = 3;
    int Right = 3;
    int Bottom = 3;
};

class TControl : public TComponent, public IActionClient
{
    VX_CLASS(TControl, TComponent)
    VX_PROPERTIES()

public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* value);

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int value) { SetBounds(value, top_, width_, height_); }
    void SetTop(int value) { SetBounds(left_, value, width_, height_); }
    void SetWidth(int value) { SetBounds(left_, top_, value, height_); }
    void SetHeight(int value) { SetBounds(left_, top_, width_, value); }
    // Sizes are clamped by Constraints and never negative; OnResize fires when the size changed.
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect BoundsRect() const { return TRect(left_, top_, left_ + width_, top_ + height_); }
    void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
    // The client area: the control's size less its frame (a form's border, for example).
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientWidth(int value);
    void SetClientHeight(int value);
    TRect ClientRect() const { return TRect(0, 0, ClientWidth(), ClientHeight()); }
    TPoint ClientToScreen(const TPoint& p) const;
    TPoint ScreenToClient(const TPoint& p) const;
    TSizeConstraints* Constraints() { return &constraints_; }
    const TSizeConstraints* Constraints() const { return &constraints_; }

    // The space kept around the control; only read where AlignWithMargins is set.
    TMargins* Margins() { return &margins_; }
    const TMargins* Margins() const { return &margins_; }
    bool AlignWithMargins() const { return alignWithMargins_; }
    void SetAlignWithMargins(bool value) { alignWithMargins_ = value; }

    TAlign Align() const { return align_; }
    void SetAlign(TAlign value);
    TAnchors Anchors() const { return anchors_; }
    void SetAnchors(TAnchors value) { anchors_ = value; }

    bool Visible() const { return visible_; }
    virtual void SetVisible(bool value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible and every parent visible.
    bool Showing() const;
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool value);

    // Every control holds a caption; only classes that publish it list it in their table.
    const String& Caption() const { return caption_; }
    void SetCaption(const String& value);
    const String& Hint() const { return hint_; }
    void SetHint(const String& value);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool value);
    TColor Color() const { return color_; }
    void SetColor(TColor value);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool value);
    TFont* Font() const { return font_.get(); }
    // Copies the font's properties and tells the peer.
    void SetFont(const TFont* value);
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool value);
    // The font the control shows: its parent's, as that one shows it, while ParentFont is set;
    // a window without a font of its own shows the platform's window font.
    const TFont& EffectiveFont() const;
    static const TFont& WindowDefaultFont();
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor value);
    TPopupMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TPopupMenu* value);

    // Linking an action copies its Caption, Hint, Enabled, Visible (and Checked where the
    // control has one) now and whenever the action changes; Click then executes the action
    // unless OnClick is set.
    TBasicAction* Action() const { return action_; }
    void SetAction(TBasicAction* value);
    void ActionChanged() override;

    void Invalidate();
    void Repaint() { Invalidate(); }
    void Refresh() { Invalidate(); }
    void Update() { Invalidate(); }
    void BringToFront();
    void SendToBack();

    IControlPeer* Peer() const { return peer_.get(); }
    // Creates the peer through the installed factory if there is none yet (and for children).
    virtual void HandleNeeded();
    bool HandleAllocated() const { return peer_ != nullptr; }
    void DestroyPeer();

    // Entry points of user input (the peer calls these); they fire the events.
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    // The mouse came over the control or left it.
    virtual void MouseEnter();
    virtual void MouseLeave();

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TNotifyEvent OnResize;

protected:
    // Tells the peer that a property changed.
    void Changed(const String& property);
    // Frame between the bounds and the client area: Left/Top/Right/Bottom insets.
    virtual TRect ClientInsets() const { return TRect(); }
    virtual void Resize();
    void Notification(TComponent* component, bool inserting) override;
    // Pushes of a linked action that only some controls take (a check state).
    virtual void ActionCheckedChanged(bool /*checked*/) {}
    // Sets the bounds without asking the parent to realign (the parent's own layout uses it).
    void SetBoundsRaw(int ALeft, int ATop, int AWidth, int AHeight);
    // After every change of the bounds, however made, before OnResize.
    virtual void BoundsChanged(int /*oldClientWidth*/, int /*oldClientHeight*/) {}

private:
    friend class TWinControl;
    friend class TSizeConstraints;

    TWinControl* parent_ = nullptr;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    TSizeConstraints constraints_{this};
    TMargins margins_;
    bool alignWithMargins_ = false;
    TAlign align_ = alNone;
    TAnchors anchors_ = akLeft | akTop;
    bool visible_ = true;
    bool enabled_ = true;
    String caption_;
    String hint_;
    bool showHint_ = false;
    TColor color_ = clBtnFace;
    bool parentColor_ = false;
    std::unique_ptr<TFont> font_;
    bool parentFont_ = true;
    TCursor cursor_ = crDefault;
    TPopupMenu* popupMenu_ = nullptr;
    TBasicAction* action_ = nullptr;
    std::unique_ptr<IControlPeer> peer_;
};

class TWinControl : public TControl
{
    VX_CLASS(TWinControl, TControl)
    VX_PROPERTIES()

public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    // In z-order, first is bottom-most; EListError out of range.
    TControl* Controls(int index) const;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    bool ContainsControl(const TControl* control) const;

    int TabOrder() const;
    void SetTabOrder(int value);
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool value) { tabStop_ = value; }
    // Showing and enabled up to the top.
    bool CanFocus() const;
    virtual void SetFocus();
    bool Focused() const;
    bool ParentBackground() const { return parentBackground_; }
    void SetParentBackground(bool value);
    bool DoubleBuffered() const { return doubleBuffered_; }
    void SetDoubleBuffered(bool value);
    void HandleNeeded() override;

    // Lays out the aligned children now (also done on every size or alignment change).
    void Realign();
    void DisableAlign() { ++alignDisabled_; }
    void EnableAlign();

    // Entry points of keyboard and focus input. KeyDown and KeyUp go to the form first when its
    // KeyPreview is set; a handler that sets Key to 0 stops the key there.
    virtual void KeyDown(WORD& Key, TShiftState Shift);
    virtual void KeyUp(WORD& Key, TShiftState Shift);
    virtual void KeyPress(wchar_t& Key);
    virtual void DoEnter();
    virtual void DoExit();

    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

protected:
    // A new client size (also when the parent's layout resized this control) moves the
    // anchored children and lays out the aligned ones.
    void BoundsChanged(int oldClientWidth, int oldClientHeight) override;

private:
    friend class TControl;
    void AlignControls();
    void AnchorControls(int oldClientWidth, int oldClientHeight);
    TWinControl* KeyPreviewForm();

    std::vector<TControl*> controls_;
    std::vector<TWinControl*> tabList_;
    bool tabStop_ = false;
    bool parentBackground_ = true;
    bool doubleBuffered_ = false;
    int alignDisabled_ = 0;
    bool aligning_ = false;
};

// The control that has the focus (set by SetFocus and by the peers), nullptr if none.
TWinControl* FocusedControl();
void SetFocusedControl(TWinControl* control);
// The form (top-level window) a control lies on, nullptr if none.
TWinControl* GetParentForm(const TControl* control);

// A control without a window of its own (labels, images, speed buttons).
class TGraphicControl : public TControl
{
    VX_CLASS(TGraphicControl, TControl)

public:
    using TControl::TControl;
};

// A windowed control that paints itself.
class TCustomControl : public TWinControl
{
    VX_CLASS(TCustomControl, TWinControl)

public:
    using TWinControl::TWinControl;
};
