/*
 * Keeps a Qt widget and a model control in step, in both directions. Attach builds the widget and
 * copies the model's state into it; after that PropertyChanged applies the part a property name
 * stands for. Input goes the other way: the event filter passes watched events to FilterEvent, and
 * HandleEvent turns them into calls on the control. Both directions share syncing_, which is above
 * zero while the model is written to the widget and keeps the events of that time from the model.
 * Attach has to come first, since the Apply methods use widget_ unchecked.
 */
#include "platform/qt/QtControlPeer.h"

#include "platform/graphics/Graphics.h"
#include "platform/qt/QtConvert.h"
#include "platform/qt/QtInput.h"
#include "platform/qt/QtMenuPeer.h"
#include "platform/ui/Menus.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>

// Watches the peer's widgets and is the receiver of its input connections.
class TPeerEventFilter : public QObject
{
public:
    explicit TPeerEventFilter(TQtControlPeer* peer) : peer_(peer) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return peer_->FilterEvent(watched, event);
    }

private:
    TQtControlPeer* peer_ = nullptr;
};

namespace
{
// Holds the peer's address on its widget, so that Owning can get from a widget back to the peer.
constexpr const char* kPeerProperty = "vxPeer";

// Counts the peer as syncing for its lifetime (exceptions of the model included).
class TSyncDepth
{
public:
    // A counter and not a flag, because updates can nest: an inner one takes the depth from 1 to 2
    // and back to 1, and the outer one still counts as syncing.
    explicit TSyncDepth(int& depth) : depth_(depth) { ++depth_; }
    ~TSyncDepth() { --depth_; }
    TSyncDepth(const TSyncDepth&) = delete;
    TSyncDepth& operator=(const TSyncDepth&) = delete;

private:
    int& depth_;
};
} // namespace

TQtControlPeer::~TQtControlPeer()
{
    // No more input reaches the model from here on.
    delete filter_;
    filter_ = nullptr;
    // A QPointer, so it is null here if Qt has already deleted the widget together with its
    // parent.
    if (widget_)
    {
        // The widget lives on until the event loop deletes it; with the address left in place
        // Owning would return a peer that is gone.
        widget_->setProperty(kPeerProperty, QVariant());
        widget_->hide();
        // Deferred: the widget may be inside its own event handler (a button that frees its form).
        widget_->deleteLater();
    }
}

void TQtControlPeer::Attach()
{
    // The filter comes before the widget, because WatchInput and Context() hand it out and the
    // overrides called below may use them.
    filter_ = new TPeerEventFilter(this);
    widget_ = CreateWidget();
    widget_->setProperty(kPeerProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
    // Without tracking Qt reports moves only while a button is held down.
    widget_->setMouseTracking(true);
    widget_->installEventFilter(filter_);
    ConnectInput();
    // Before SyncAll, whose ApplyVisible keeps a widget without a parent hidden.
    ApplyParent();
    SyncAll();
}

// Deleting the filter in the destructor drops the connections that have it as receiver, so their
// handlers can't run on a dead peer.
QObject* TQtControlPeer::Context() const
{
    return filter_;
}

// Events of the child arrive with watched different from widget_: its mouse and key input is
// forwarded, its Enter and Leave are not.
void TQtControlPeer::WatchInput(QWidget* child)
{
    child->setMouseTracking(true);
    child->installEventFilter(filter_);
}

TQtControlPeer* TQtControlPeer::Of(const TControl* control)
{
    return control ? dynamic_cast<TQtControlPeer*>(control->Peer()) : nullptr;
}

// Starts at the widget itself and climbs, so an inner viewport leads to the control around it. A
// null widget, as when nothing has the focus, gives nullptr.
TQtControlPeer* TQtControlPeer::Owning(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget())
    {
        const QVariant v = widget->property(kPeerProperty);
        if (v.isValid())
            return reinterpret_cast<TQtControlPeer*>(v.value<quintptr>());
    }
    return nullptr;
}

QWidget* WidgetOf(const TControl* control)
{
    TQtControlPeer* peer = TQtControlPeer::Of(control);
    return peer ? peer->Widget() : nullptr;
}

QWidget* TQtControlPeer::ParentWidget() const
{
    TQtControlPeer* parent = Of(control_->Parent());
    // The client widget can differ from the peer's own widget: children of a scroll box go into
    // its content.
    return parent ? parent->ClientWidget() : nullptr;
}

void TQtControlPeer::SyncAll()
{
    TSyncDepth depth(syncing_);
    {
        TPeerSync sync(widget_);
        ApplyBounds();
        widget_->setEnabled(control_->Enabled());
        widget_->setToolTip(ToQString(control_->Hint()));
        ApplyFont();
        ApplyCursor();
        ApplyColor();
        SyncState();
    }
    // Last, so that the widget appears with its state complete. Signals are free again here, but
    // the depth still holds back the events that showing causes.
    ApplyVisible();
}

void TQtControlPeer::PropertyChanged(const String& name)
{
    // Changes can arrive before Attach or after Qt has deleted the widget.
    if (!widget_)
        return;
    TSyncDepth depth(syncing_);
    {
        TPeerSync sync(widget_);
        if (name == L"Bounds")
            ApplyBounds();
        else if (name == L"Enabled")
            widget_->setEnabled(control_->Enabled());
        else if (name == L"Hint" || name == L"ShowHint")
            widget_->setToolTip(ToQString(control_->Hint()));
        else if (name == L"Font" || name == L"ParentFont")
            ApplyFont();
        else if (name == L"Cursor")
            ApplyCursor();
        else if (name == L"Color" || name == L"ParentColor")
            ApplyColor();
        else if (name == L"Parent")
            ApplyParent();
        else if (name != L"Visible")
            // Every other property belongs to the class: mirror its whole state (cheap, and
            // robust against the exact name the model uses).
            SyncState();
    }
    // Qt hides a widget when its parent changes, and the parent also decides whether it may show
    // at all, so visibility follows both changes.
    if (name == L"Visible" || name == L"Parent")
        ApplyVisible();
}

void TQtControlPeer::Invalidate()
{
    if (widget_)
        widget_->update();
}

void TQtControlPeer::SetFocus()
{
    // The FocusIn this causes comes back to HandleEvent, which does nothing more if the model
    // already has this control as the focused one.
    if (widget_)
        widget_->setFocus(Qt::OtherFocusReason);
}

void TQtControlPeer::ApplyParent()
{
    QWidget* parent = ParentWidget();
    if (widget_->parentWidget() != parent)
    {
        widget_->setParent(parent);
        // setParent moves the widget to (0, 0); this puts it back and tells the new parent about
        // its child.
        ApplyBounds();
    }
}

void TQtControlPeer::ApplyBounds()
{
    widget_->setGeometry(control_->Left(), control_->Top(), control_->Width(), control_->Height());
    // Told after the move, so that a parent that measures its children finds the new geometry.
    if (TQtControlPeer* parent = Of(control_->Parent()))
        parent->ChildBoundsChanged();
}

void TQtControlPeer::ApplyVisible()
{
    // A control without a parent window would turn into a window of its own: keep it hidden.
    widget_->setVisible(control_->Visible() && widget_->parentWidget() != nullptr);
}

namespace
{
// The model's colours are the enabled look; a disabled widget keeps the style's greyed one.
void SetEnabledColour(QPalette& palette, QPalette::ColorRole role, const QColor& color)
{
    palette.setColor(QPalette::Active, role, color);
    // Same as Active, or the colour would change when the window loses the focus.
    palette.setColor(QPalette::Inactive, role, color);
    palette.setColor(QPalette::Disabled, role,
                     QApplication::palette().color(QPalette::Disabled, role));
}
} // namespace

void TQtControlPeer::ApplyBackground(bool baseRole)
{
    const QColor color = ToQColor(control_->Color());
    const QPalette::ColorRole role = baseRole ? QPalette::Base : QPalette::Window;
    // The style's colour stays for a colour without RGB value, for the parent's colour and for the
    // role's default. Color 0x0000FF with ParentColor off gives a red, filled widget; with
    // ParentColor on it stays unfilled and the parent shows through.
    const bool standard = !color.isValid() || control_->ParentColor() ||
                          control_->Color() == (baseRole ? clWindow : clBtnFace);
    QPalette palette = widget_->palette();
    SetEnabledColour(palette, role, standard ? QApplication::palette().color(role) : color);
    widget_->setPalette(palette);
    widget_->setAutoFillBackground(!standard && !baseRole);
}

void TQtControlPeer::ApplyFont()
{
    const bool own = !control_->ParentFont() && control_->Font();
    // A control with no parent has nothing to inherit, so it goes on to EffectiveFont even with
    // ParentFont set.
    if (!own && control_->Parent())
    {
        widget_->setFont(QFont());
        // Drops a text colour set earlier, but the background with it, hence the ApplyColor that
        // follows.
        widget_->setPalette(QPalette());
        ApplyColor();
        return;
    }
    const TFont& font = control_->EffectiveFont();
    QFont f(ToQString(font.Name));
    // Qt accepts only point sizes above zero; otherwise the default size stays.
    if (font.Size() > 0)
        f.setPointSize(font.Size());
    f.setBold(font.Style.Contains(fsBold));
    f.setItalic(font.Style.Contains(fsItalic));
    f.setUnderline(font.Style.Contains(fsUnderline));
    f.setStrikeOut(font.Style.Contains(fsStrikeOut));
    widget_->setFont(f);
    const QColor color = ToQColor(font.Color);
    if (color.isValid())
    {
        QPalette palette = widget_->palette();
        for (QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            SetEnabledColour(palette, role, color);
        widget_->setPalette(palette);
    }
}

void TQtControlPeer::ApplyCursor()
{
    const TCursor cursor = control_->Cursor();
    // Unset is not the same as an arrow: Qt then shows the parent widget's cursor.
    if (cursor == crDefault)
        widget_->unsetCursor();
    else
        widget_->setCursor(ToQtCursor(cursor));
}

bool TQtControlPeer::FilterEvent(QObject* watched, QEvent* event)
{
    // Events during an update are echoes of the model's own change, so the widget gets them and
    // the model does not.
    if (!widget_ || Syncing())
        return false;
    // Stays false if the handler throws, and the widget then handles the event as usual.
    bool consumed = false;
    CallGuarded([&] { consumed = HandleEvent(watched, event); });
    return consumed;
}

bool TQtControlPeer::HandleEvent(QObject* watched, QEvent* event)
{
    switch (event->type())
    {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return ForwardMouse(event);
    case QEvent::Enter:
        // Moving onto a watched inner widget is still inside the control and must not count as
        // entering again.
        if (watched == widget_)
            control_->MouseEnter();
        return false;
    case QEvent::Leave:
        if (watched == widget_)
            control_->MouseLeave();
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return ForwardKey(event);
    case QEvent::ShortcutOverride:
        // The form's menu short-cuts come before the control's own keys (an edit's or a grid's
        // select-all on Ctrl+A): the unaccepted override leaves the key to the short-cut.
        if (IsMenuShortCut(widget_->window(), *static_cast<QKeyEvent*>(event)))
        {
            event->ignore();
            return true;
        }
        return false;
    case QEvent::FocusIn:
        // Through the model's SetFocus so that OnExit and OnEnter fire.
        if (auto* win = dynamic_cast<TWinControl*>(control_); win && FocusedControl() != win)
        {
            // Qt has already moved the focus, so a control that the model would refuse is recorded
            // directly.
            if (win->CanFocus())
                win->SetFocus();
            else
                SetFocusedControl(win);
        }
        return false;
    case QEvent::ContextMenu:
        return ShowPopupMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
    default:
        return false;
    }
}

// Going through the global position makes a press at (3, 2) in a viewport placed at (10, 5) arrive
// as (13, 7).
bool TQtControlPeer::ForwardMouse(QEvent* event)
{
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Positions in the control's own coordinates, also when the event came to a child widget.
    const QPoint p = MouseOrigin()->mapFromGlobal(mouse->globalPosition().toPoint());
    const TShiftState shift = ShiftStateOf(mouse->modifiers(), mouse->buttons());
    switch (event->type())
    {
    case QEvent::MouseButtonPress:
        control_->MouseDown(MouseButtonOf(mouse->button()), shift, p.x(), p.y());
        break;
    case QEvent::MouseButtonDblClick:
        // Qt sends the second press of a double click as this event instead of a press, so
        // MouseDown is called here too and the following MouseUp has its partner.
        control_->DblClick();
        control_->MouseDown(MouseButtonOf(mouse->button()), shift | ssDouble, p.x(), p.y());
        break;
    case QEvent::MouseButtonRelease:
        control_->MouseUp(MouseButtonOf(mouse->button()), shift, p.x(), p.y());
        break;
    default:
        control_->MouseMove(shift, p.x(), p.y());
        break;
    }
    // Never consumed: the widget still needs the event for its own pressing, selecting and
    // scrolling.
    return false;
}

void TQtControlPeer::ClickOnLeftRelease(QEvent* event)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Dragging off before the release cancels the click. In a widget 100 wide, x = 99 is inside
    // and x = 100 is not.
    if (mouse->button() == Qt::LeftButton &&
        widget_->rect().contains(widget_->mapFromGlobal(mouse->globalPosition().toPoint())))
        control_->Click();
}

bool TQtControlPeer::ForwardKey(QEvent* event)
{
    auto* win = dynamic_cast<TWinControl*>(control_);
    // Qt passes an unhandled key on to the parents; the model gets it once, at the control
    // that has the focus.
    if (!win || Owning(QApplication::focusWidget()) != this)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    WORD vk = VirtualKeyOf(key->key());
    const TShiftState shift = ShiftStateOf(key->modifiers(), Qt::NoButton);
    bool consumed = false;
    if (vk != 0)
    {
        if (event->type() == QEvent::KeyPress)
            win->KeyDown(vk, shift);
        else
            win->KeyUp(vk, shift);
        // The model swallows a key by setting vk to 0.
        consumed = vk == 0;
    }
    // Character input follows KeyDown and is dropped if that swallowed the key. Shift+A gives
    // KeyDown with the code of A, then KeyPress with 'A'; an arrow key has no text and gives
    // KeyDown alone.
    if (event->type() == QEvent::KeyPress && !consumed && key->text().size() == 1)
    {
        wchar_t ch = static_cast<wchar_t>(key->text().at(0).unicode());
        win->KeyPress(ch);
        consumed = ch == 0;
    }
    return consumed;
}

bool TQtControlPeer::ShowPopupMenu(const QPoint& globalPos)
{
    TPopupMenu* menu = control_->PopupMenu();
    // Left unconsumed, the event can travel on to a parent widget whose control has a menu.
    if (!menu)
        return false;
    EnsureMenuPeer(menu);
    // Set before the menu opens, so that an item's handler can find the control it was opened on.
    menu->SetPopupComponent(control_);
    menu->Popup(globalPos.x(), globalPos.y());
    return true;
}
