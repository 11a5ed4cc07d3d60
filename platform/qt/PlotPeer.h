#pragma once
// The peer of the histogram plot: the model paints itself into a bitmap, which the widget shows;
// a left click inside the plot runs the model's Click, as the platform's plot control does.

#include "platform/qt/QtControlPeer.h"

class TQtPlotPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;

protected:
    QWidget* CreateWidget() override;
    void SyncState() override;
    bool HandleEvent(QObject* watched, QEvent* event) override;
};
