#pragma once
// The peer framework: a TQtControlPeer mirrors one model control into a QWidget and feeds the
// user's input back through the control's setters and user entry points, so the model's events
// fire exactly as they do without a peer. The model stays the truth: every update from the model
// is applied with the widget's signals blocked, and widget signals that report the user's
// actions call into the model, which then notifies the peer again (a no-op when equal).
//
// Widgets of child controls live in the parent peer's ClientWidget() at the model's bounds; the
// model does all layout (alignment, anchors), the widgets never use Qt layouts for controls.

#include "platform/ui/Control.h"

#include <QPointer>
#include <QSignalBlocker>
#include <QWidget>

#include <memory>
#include <type_traits>
#include <utility>

class TPeerEventFilter;
class QEvent;

class TQtControlPeer : public IControlPeer
{
public:
    explicit TQtControlPeer(TControl* control) : control_(control) {}
    ~TQtControlPeer() override;
    TQtControlPeer(const TQtControlPeer&) = delete;
    TQtControlPeer& operator=(const TQtControlPeer&) = delete;

    // Creates the widget in the parent's client widget and mirrors the whole state; the factory
    // calls it once, right after construction.
    void Attach();

    void PropertyChanged(const String& name) override;
    void Invalidate() override;
    void SetFocus() override;

    TControl* Control() const { return control_; }
    QWidget* Widget() const { return widget_; }
    // Where the widgets of child controls go.
    virtual QWidget* ClientWidget() const { return widget_; }

    // The peer of a control, nullptr if it has none (or a peer of another kind).
    static TQtControlPeer* Of(const TControl* control);
    // The peer whose widget is this widget or its nearest ancestor.
    static TQtControlPeer* Owning(const QWidget* widget);

    // Called by the event filter; true consumes the event.
    bool FilterEvent(QObject* watched, QEvent* event);

protected:
    virtual QWidget* CreateWidget() = 0;
    // Connects the widget's user signals to the model (connect with Context() as receiver).
    virtual void ConnectInput() {}
    // Mirrors the class's own state (everything but the common properties below).
    virtual void SyncState() {}
    // Common properties; top-level windows override bounds and visibility.
    virtual void ApplyBounds();
    virtual void ApplyVisible();
    virtual void ApplyColor() {}
    virtual void ApplyParent();
    // The bounds of a child control's widget changed (scroll boxes fit their content to it).
    virtual void ChildBoundsChanged() {}
    // Events of the widget before it sees them; true consumes. The base forwards mouse, key
    // and focus input to the model.
    virtual bool HandleEvent(QObject* watched, QEvent* event);
    // A left-button release inside the widget clicks the model (controls whose widget has no
    // click of its own: pictures, panels, the plot).
    void ClickOnLeftRelease(QEvent* event);
    // The widget whose coordinates mouse positions are given in (the control's client area).
    virtual QWidget* MouseOrigin() const { return widget_; }
    // Also watch a child widget that receives the input (a viewport, an inner line edit).
    void WatchInput(QWidget* child);

    // The receiver of input connections: it is disconnected before the model part goes away.
    QObject* Context() const;
    // The widget of the parent's client area; nullptr for a control without a parent peer.
    QWidget* ParentWidget() const;
    // Sets the widget's background colour from the model (autoFill); role Window or Base.
    void ApplyBackground(bool baseRole);
    // True while the peer is updating the widget from the model.
    bool Syncing() const { return syncing_ > 0; }

private:
    void ApplyFont();
    void ApplyCursor();
    void SyncAll();
    bool ForwardMouse(QEvent* event);
    bool ForwardKey(QEvent* event);
    bool ShowPopupMenu(const QPoint& globalPos);

    TControl* control_ = nullptr;
    QPointer<QWidget> widget_;
    TPeerEventFilter* filter_ = nullptr; // owned
    int syncing_ = 0;
};

// Runs a model-to-widget update with the widget's signals blocked.
class TPeerSync
{
public:
    explicit TPeerSync(QWidget* widget) : blocker_(widget) {}

private:
    QSignalBlocker blocker_;
};

// Calls a handler with the signal's arguments, or without them when it takes none
// (clicked(bool) -> Click()). A function template of its own, so that the branch not taken is
// never compiled (clang 14 compiles both inside a generic lambda).
template <class F, class... Args> void CallHandler(const F& handler, Args&&... args)
{
    if constexpr (std::is_invocable_v<const F&, Args...>)
        handler(std::forward<Args>(args)...);
    else
        handler();
}

// Wraps a handler of widget input so that no exception of the model reaches Qt's event loop.
template <class F> auto GuardedInput(F handler)
{
    return [handler](auto&&... args) { CallGuarded([&] { CallHandler(handler, args...); }); };
}

// The control class as C when the peer belongs to one (the factory guarantees it).
template <class C> C& ModelOf(const TQtControlPeer& peer)
{
    return *static_cast<C*>(peer.Control());
}

// The widget of a control's peer, nullptr without one.
QWidget* WidgetOf(const TControl* control);
