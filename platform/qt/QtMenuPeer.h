#pragma once
// The peer of a menu (main or popup). It is a component owned by its menu, so it goes away with
// the menu. A main menu is shown in its form's QMenuBar; a popup menu is built when it pops up.
// Changes of items are collected and the Qt menus rebuilt from the model on the next pass of
// the event loop (items may be half gone when they notify, during the menu's destruction).

#include "platform/ui/Menus.h"

#include <QPointer>

#include <memory>

class QMenu;
class QKeyEvent;
class QMenuBar;
class QObject;
class QWidget;

class TQtMenuPeer : public TComponent, public IMenuPeer
{
public:
    explicit TQtMenuPeer(TMenu* menu);
    ~TQtMenuPeer() override;

    void MenuChanged(TMenuItem* item) override;
    void Popup(int X, int Y) override;
    // Shows the menu's items in this bar (a main menu).
    void SetMenuBar(QMenuBar* bar);
    // Rebuilds the bar now (also what the deferred rebuild runs).
    void Rebuild();

private:
    TMenu* menu_ = nullptr;
    QPointer<QMenuBar> bar_;
    std::unique_ptr<QObject> context_;
    bool pending_ = false;
};

// The menu's peer, created if it has none.
TQtMenuPeer* EnsureMenuPeer(TMenu* menu);
// Adds the visible sub-items of item to a Qt menu (or bar, through its adder), recursively.
void FillMenu(QWidget* target, const TMenuItem& item, const TImageList* images);
// Whether the key is the short-cut of an enabled menu item of the window.
bool IsMenuShortCut(const QWidget* window, const QKeyEvent& key);
