#pragma once
// Peers of the controls that hold other controls: forms (top-level windows with their menu bar),
// plain containers, panels, group boxes, radio groups, scroll boxes, bevels, splitters, and the
// page control with its tab sheets.

#include "platform/qt/QtControlPeer.h"

#include <optional>
#include <vector>

class QVBoxLayout;
class QMenuBar;
class QRadioButton;
class TTabSheet;

class TQtFormPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;
    QWidget* ClientWidget() const override { return client_; }

protected:
    QWidget* MouseOrigin() const override { return client_; }
    QWidget* CreateWidget() override;
    void SyncState() override;
    void ApplyBounds() override;
    void ApplyVisible() override;
    void ApplyColor() override;
    void ApplyParent() override {}
    bool HandleEvent(QObject* watched, QEvent* event) override;

private:
    void SyncMenu();
    // The window's place and frame as the window manager shows them, into the model.
    void TakeGeometry();
    void TakeWindowState();
    void ApplyWindowState(Qt::WindowStates state);
    std::optional<Qt::WindowStates> pendingState_;
    QWidget* client_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    Qt::WindowFlags appliedFlags_ = Qt::Window;
};

// Any windowed control without a widget of its own kind; also panels and scroll-box content.
class TQtContainerPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;

protected:
    QWidget* CreateWidget() override;
    void ApplyColor() override { ApplyBackground(false); }
};

class TQtPanelPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;

protected:
    QWidget* CreateWidget() override;
    void SyncState() override;
    void ApplyColor() override { ApplyBackground(false); }
    bool HandleEvent(QObject* watched, QEvent* event) override;

private:
    class QLabel* caption_ = nullptr;
};

class TQtGroupBoxPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;

protected:
    QWidget* CreateWidget() override;
    void SyncState() override;
};

class TQtRadioGroupPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;

protected:
    QWidget* CreateWidget() override;
    void SyncState() override;

private:
    void PlaceButtons();
    std::vector<QRadioButton*> buttons_;
};

class TQtScrollBoxPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;
    QWidget* ClientWidget() const override { return content_; }

protected:
    QWidget* CreateWidget() override;
    void ConnectInput() override;
    void SyncState() override;
    void ChildBoundsChanged() override { FitContent(); }
    bool HandleEvent(QObject* watched, QEvent* event) override;

private:
    // Sizes the content to the children, tells the model what the view covers and scrolls
    // the view to the model's positions.
    void FitContent();
    QWidget* content_ = nullptr;
    bool fitting_ = false;
};

class TQtBevelPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;

protected:
    QWidget* CreateWidget() override;
    void SyncState() override;
};

class TQtSplitterPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;

protected:
    QWidget* CreateWidget() override;
    void SyncState() override;
    bool HandleEvent(QObject* watched, QEvent* event) override;

private:
    bool Vertical() const;
    bool dragging_ = false;
    int last_ = 0;
};

class TQtPageControlPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;
    // Puts a sheet's widget among the tabs, in the model's page order.
    void PlaceSheet(TQtControlPeer* sheet);

protected:
    QWidget* CreateWidget() override;
    void ConnectInput() override;
    void SyncState() override;
    void ApplyBounds() override;
    bool HandleEvent(QObject* watched, QEvent* event) override;

private:
    TTabSheet* PageOf(const QWidget* sheet);
    void SyncTabs(const TTabSheet* attached, QWidget* attachedSheet);
    // The model's pages as large as the area the tab widget gives its pages, once the tab
    // widget has laid them out.
    void TakePageInsetsLater();
    void TakePageInsets();
};

class TQtTabSheetPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;

protected:
    QWidget* CreateWidget() override;
    void SyncState() override;
    // The tab widget places and shows its pages.
    void ApplyBounds() override {}
    void ApplyVisible() override {}
    void ApplyParent() override;
    void ApplyColor() override { ApplyBackground(false); }
};
