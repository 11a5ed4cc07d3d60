#pragma once
// The peer of the shape editor: the model paints itself into a bitmap that the widget shows;
// mouse presses, moves and releases reach the model's entry points (the base peer forwards
// them, and Qt keeps sending moves to the widget while a button is held), and the wheel
// scrolls the view (with Shift sideways).

#include "platform/qt/QtControlPeer.h"

class TQtShapeEditorPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;

protected:
    QWidget* CreateWidget() override;
    void SyncState() override;
    bool HandleEvent(QObject* watched, QEvent* event) override;
};
