#pragma once
// Menus: TMainMenu and TPopupMenu (TMenu) hold a tree of TMenuItem. An item linked to an action
// takes the action's Caption, Hint, Enabled, Checked and Visible.

#include "platform/ui/Control.h"

class TMenu;
class TImageList;

using TShortCut = int;

// Tells the peer of a menu that an item changed or the tree changed.
class IMenuPeer
{
public:
    virtual ~IMenuPeer() = default;
    // item is nullptr when the whole tree changed.
    virtual void MenuChanged(class TMenuItem* item) = 0;
    virtual void Popup(int X, int Y) = 0;
};

class TMenuItem : public TComponent, public IActionClient
{
    VX_CLASS(TMenuItem, TComponent)
    VX_PROPERTIES()

public:
    explicit TMenuItem(TComponent* AOwner);
    // Frees the sub-items it holds.
    ~TMenuItem() override;

    const String& Caption() const { return caption_; }
    void SetCaption(const String& value);
    const String& Hint() const { return hint_; }
    void SetHint(const String& value);
    bool Checked() const { return checked_; }
    // A radio item going checked unchecks the other checked radio items of its group.
    void SetChecked(bool value);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    bool RadioItem() const { return radioItem_; }
    void SetRadioItem(bool value) { radioItem_ = value; }
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int value) { groupIndex_ = value; }
    bool AutoCheck() const { return autoCheck_; }
    void SetAutoCheck(bool value) { autoCheck_ = value; }
    TShortCut ShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut value);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    bool IsLine() const { return caption_ == L"-"; }

    TBasicAction* Action() const { return action_; }
    void SetAction(TBasicAction* value);
    void ActionChanged() override;

    int Count() const { return static_cast<int>(items_.size()); }
    // EListError out of range.
    TMenuItem* Items(int index) const;
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    // Takes the item out without freeing it.
    void Remove(TMenuItem* item);
    // Frees the item at index.
    void Delete(int index);
    void Clear();
    int IndexOf(const TMenuItem* item) const;
    TMenuItem* Parent() const { return parent_; }
    int MenuIndex() const;
    TMenu* GetParentMenu() const;

    // The user chose the item: AutoCheck toggles, then OnClick runs (or the action executes).
    virtual void Click();

    TNotifyEvent OnClick;

protected:
    void Notification(TComponent* component, bool inserting) override;

private:
    friend class TMenu;
    void Changed();

    String caption_;
    String hint_;
    bool checked_ = false;
    bool enabled_ = true;
    bool visible_ = true;
    bool radioItem_ = false;
    int groupIndex_ = 0;
    bool autoCheck_ = false;
    TShortCut shortCut_ = 0;
    int imageIndex_ = -1;
    TBasicAction* action_ = nullptr;
    std::vector<TMenuItem*> items_;
    TMenuItem* parent_ = nullptr;
    TMenu* menu_ = nullptr; // set on the root item only
};

class TMenu : public TComponent
{
    VX_CLASS(TMenu, TComponent)
    VX_PROPERTIES()

public:
    explicit TMenu(TComponent* AOwner);
    ~TMenu() override;
    // The root item; its sub-items are the menu's top-level items.
    TMenuItem* Items() const { return items_; }
    TImageList* Images() const { return images_; }
    void SetImages(TImageList* value);
    IMenuPeer* Peer() const { return peer_; }
    void SetPeer(IMenuPeer* peer) { peer_ = peer; }
    // Called by items when they change.
    void ItemChanged(TMenuItem* item);

protected:
    void Notification(TComponent* component, bool inserting) override;

private:
    TMenuItem* items_ = nullptr;
    TImageList* images_ = nullptr;
    IMenuPeer* peer_ = nullptr;
};

class TMainMenu : public TMenu
{
    VX_CLASS(TMainMenu, TMenu)

public:
    using TMenu::TMenu;
};

class TPopupMenu : public TMenu
{
    VX_CLASS(TPopupMenu, TMenu)

public:
    using TMenu::TMenu;
    // Runs OnPopup, then shows the menu at the screen point through the peer.
    void Popup(int X, int Y);
    TComponent* PopupComponent() const { return popupComponent_; }
    void SetPopupComponent(TComponent* value) { popupComponent_ = value; }

    TNotifyEvent OnPopup;

private:
    TComponent* popupComponent_ = nullptr;
};

// Builds a menu item in one expression: NewItem(owner, L"MFile", L"&Datei").
TMenuItem* NewMenuItem(TComponent* owner, const String& name, const String& caption);
