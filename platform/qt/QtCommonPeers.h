#pragma once
// Peers of the common controls: progress bar, track bar, status bar with panels, tool bar and
// tool buttons.

#include "platform/qt/QtControlPeer.h"

class TQtProgressBarPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;

protected:
    QWidget* CreateWidget() override;
    void SyncState() override;
};

class TQtTrackBarPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;

protected:
    QWidget* CreateWidget() override;
    void ConnectInput() override;
    void SyncState() override;
};

// Panels are painted at the model's PanelRect, so the peer shows what the model computes.
class TQtStatusBarPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;

protected:
    QWidget* CreateWidget() override;
    void SyncState() override;
    void ApplyColor() override { ApplyBackground(false); }
};

class TQtToolBarPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;

protected:
    QWidget* CreateWidget() override;
    void SyncState() override;
};

class TQtToolButtonPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;

protected:
    QWidget* CreateWidget() override;
    void ConnectInput() override;
    void SyncState() override;

private:
    class QFrame* separator_ = nullptr;
};
