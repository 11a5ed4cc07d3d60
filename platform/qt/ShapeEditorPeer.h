#pragma once
// The peer of the shape editor: the model paints itself into a bitmap that a view widget
// shows, with the model's scroll bars beside it; mouse presses, moves and releases on the view
// reach the model's entry points (the base peer forwards them, and Qt keeps sending moves to
// the widget while a button is held), the wheel scrolls the view (with Shift sideways) and the
// scroll bars move it too.

#include "platform/qt/QtControlPeer.h"

class QScrollBar;

class TQtShapeEditorPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;
    void Invalidate() override;

protected:
    QWidget* CreateWidget() override;
    void ConnectInput() override;
    void SyncState() override;
    void ApplyBounds() override;
    bool HandleEvent(QObject* watched, QEvent* event) override;
    QWidget* MouseOrigin() const override { return view_; }

private:
    // Places the view and the bars, and tells the model the room the bars take.
    void LayOut();
    void SyncScrollBars();
    bool Scroll(const class QWheelEvent& wheel);

    QWidget* view_ = nullptr;
    QScrollBar* horizontal_ = nullptr;
    QScrollBar* vertical_ = nullptr;
};
