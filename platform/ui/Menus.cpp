// Menus and menu items.

#include "platform/ui/Menus.h"

#include "platform/core/SysUtils.h"
#include "platform/ui/ActionClient.h"
#include "platform/ui/Actions.h"
#include "platform/ui/CommonControls.h"

#include <algorithm>

// Keeps menus as trees of items and reports their changes to the peer that shows them. Each TMenu
// has a hidden root item, and only that root carries the menu pointer, so an item finds its menu
// by walking up parent_. Changes to an item then pass through TMenu::ItemChanged: with the item
// when a property changed, with null when the structure or images did. Parent links and component
// ownership are separate, so free notifications keep the pointers valid when either side goes
// away.
TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner)
{
}

TMenuItem::~TMenuItem()
{
    SetAction(nullptr);
    // Sub-items are freed here only when nobody else owns them; owned ones go with their owner.
    for (TMenuItem* item : std::vector<TMenuItem*>(items_))
    {
        // Cutting the link first keeps the sub-item's destructor from calling Remove on this item.
        // The loop runs over a copy because removal notices can still reach Notification, which
        // erases from items_.
        item->parent_ = nullptr;
        if (!item->Owner())
            delete item;
    }
    items_.clear();
    if (parent_)
        parent_->Remove(this);
}

const TPropertyTable& TMenuItem::ClassProperties()
{
    using C = TMenuItem;
    static const TPropertyTable table(
        &TComponent::ClassProperties(),
        {PublishedProp<C>(
             L"Caption", [](const C& c) { return c.Caption(); }, &C::SetCaption),
         PublishedProp<C>(
             L"Hint", [](const C& c) { return c.Hint(); }, &C::SetHint),
         PublishedProp<C>(L"Checked", &C::Checked, &C::SetChecked),
         PublishedProp<C>(L"Enabled", &C::Enabled, &C::SetEnabled),
         PublishedProp<C>(L"Visible", &C::Visible, &C::SetVisible),
         PublishedProp<C>(L"RadioItem", &C::RadioItem, &C::SetRadioItem),
         PublishedProp<C>(L"GroupIndex", &C::GroupIndex, &C::SetGroupIndex),
         PublishedProp<C>(L"AutoCheck", &C::AutoCheck, &C::SetAutoCheck),
         PublishedProp<C>(L"ShortCut", &C::ShortCut, &C::SetShortCut),
         PublishedProp<C>(L"ImageIndex", &C::ImageIndex, &C::SetImageIndex)});
    return table;
}

void TMenuItem::Changed()
{
    // An item whose root belongs to no menu changes silently, so a tree can be built before it is
    // attached.
    if (TMenu* menu = GetParentMenu())
        menu->ItemChanged(this);
}

void TMenuItem::SetCaption(const String& value)
{
    if (value == caption_)
        return;
    caption_ = value;
    Changed();
}

void TMenuItem::SetHint(const String& value)
{
    // Hint, shortcut and image are reported even when the value is the same; the caption and the
    // flags with an early return are not.
    hint_ = value;
    Changed();
}

void TMenuItem::SetChecked(bool value)
{
    if (value == checked_)
        return;
    checked_ = value;
    // Checking one radio item clears the checked ones with the same GroupIndex under the same
    // parent; group 2 is untouched when an item of group 1 is checked. Unchecking selects no
    // replacement, so a group can end up with none checked.
    if (value && radioItem_ && parent_)
        for (TMenuItem* sibling : parent_->items_)
            if (sibling != this && sibling->radioItem_ && sibling->groupIndex_ == groupIndex_ &&
                sibling->checked_)
            {
                sibling->checked_ = false;
                sibling->Changed();
            }
    Changed();
}

void TMenuItem::SetEnabled(bool value)
{
    if (value == enabled_)
        return;
    enabled_ = value;
    Changed();
}

void TMenuItem::SetVisible(bool value)
{
    if (value == visible_)
        return;
    visible_ = value;
    Changed();
}

void TMenuItem::SetShortCut(TShortCut value)
{
    shortCut_ = value;
    Changed();
}

void TMenuItem::SetImageIndex(int value)
{
    imageIndex_ = value;
    Changed();
}

void TMenuItem::SetAction(TBasicAction* value)
{
    TBasicAction::Relink(action_, value, this, this);
}

void TMenuItem::ActionChanged()
{
    const TCustomAction* action = ShowLinkedAction(*this, action_);
    if (!action)
        return;
    // Using the setters means an action's checked state also clears the other radio items and
    // reaches the menu.
    SetChecked(action->Checked());
    SetImageIndex(action->ImageIndex());
}

void TMenuItem::Notification(TComponent* component, bool inserting)
{
    TComponent::Notification(component, inserting);
    if (inserting)
        return;
    // The action is going away, so the pointer is dropped without any call into it.
    if (component == action_)
        action_ = nullptr;
    auto it = std::find(items_.begin(), items_.end(), component);
    if (it != items_.end())
        Remove(*it);
}

TMenuItem* TMenuItem::Items(int index) const
{
    if (index < 0 || index >= Count())
        ThrowListIndexError(index);
    return items_[static_cast<size_t>(index)];
}

void TMenuItem::Add(TMenuItem* item)
{
    Insert(Count(), item);
}

void TMenuItem::Insert(int index, TMenuItem* item)
{
    if (!item)
        return;
    // All checks come before the first change, so a throw leaves both the list and the item as
    // they were. An item must be removed from its old parent before it can go elsewhere.
    if (item->parent_)
        throw EInvalidOperation(L"Menu inserted twice");
    if (index < 0 || index > Count())
        ThrowListIndexError(index);
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
    // A sub-item owned elsewhere still tells this item when it goes away.
    FreeNotification(item);
    if (TMenu* menu = GetParentMenu())
        menu->ItemChanged(nullptr);
}

// Only detaches: the item is not deleted, and whoever called must see to its lifetime. An item
// that is not a direct child is ignored.
void TMenuItem::Remove(TMenuItem* item)
{
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end())
        return;
    items_.erase(it);
    item->parent_ = nullptr;
    RemoveFreeNotification(item);
    if (TMenu* menu = GetParentMenu())
        menu->ItemChanged(nullptr);
}

void TMenuItem::Delete(int index)
{
    TMenuItem* item = Items(index);
    // Detached first, so the destructor finds no parent_ to call back. The item is deleted even if
    // another component owns it, unlike in this class's destructor.
    Remove(item);
    delete item;
}

void TMenuItem::Clear()
{
    // Deletes from the end, so no remaining item shifts to a new index.
    while (Count() > 0)
        Delete(Count() - 1);
}

int TMenuItem::IndexOf(const TMenuItem* item) const
{
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

int TMenuItem::MenuIndex() const
{
    return parent_ ? parent_->IndexOf(this) : -1;
}

TMenu* TMenuItem::GetParentMenu() const
{
    const TMenuItem* item = this;
    while (item->parent_)
        item = item->parent_;
    // Null when the topmost item is not the root of a menu, as with a newly created item.
    return item->menu_;
}

void TMenuItem::Click()
{
    if (!enabled_)
        return;
    // The toggle happens before the event, so a handler sees the new state. With an action linked
    // the check mark is left to ActionChanged.
    if (autoCheck_ && !action_)
        SetChecked(!checked_);
    // A handler of the item's own takes precedence: the linked action is not executed then.
    if (OnClick)
        FireEvent(OnClick, this);
    else if (action_)
        CallGuarded([&] { action_->Execute(); });
}

// The root has no component owner, so this menu deletes it itself.
TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), items_(new TMenuItem(nullptr))
{
    items_->menu_ = this;
}

TMenu::~TMenu()
{
    // Cleared before the delete, so items detached during the teardown find no menu and do not
    // call ItemChanged on one being destroyed.
    items_->menu_ = nullptr;
    delete items_;
}

const TPropertyTable& TMenu::ClassProperties()
{
    static const TPropertyTable table(&TComponent::ClassProperties(), {});
    return table;
}

void TMenu::SetImages(TImageList* value)
{
    ReplaceNotified(images_, value);
    ItemChanged(nullptr);
}

void TMenu::ItemChanged(TMenuItem* item)
{
    // A null item tells the peer that more than a single item may have changed. Without a peer,
    // changes are kept in the items alone.
    if (peer_)
        peer_->MenuChanged(item);
}

void TMenu::Notification(TComponent* component, bool inserting)
{
    TComponent::Notification(component, inserting);
    if (!inserting && component == images_)
        images_ = nullptr;
}

void TPopupMenu::Popup(int X, int Y)
{
    // Runs before the menu shows, so a handler can still add, hide or check items for this popup.
    FireEvent(OnPopup, this);
    if (Peer())
        Peer()->Popup(X, Y);
}

TMenuItem* NewMenuItem(TComponent* owner, const String& name, const String& caption)
{
    // The item belongs to owner but is in no menu until it is added to a parent. With a null
    // owner, the parent item frees it.
    auto* item = new TMenuItem(owner);
    item->SetName(name);
    item->SetCaption(caption);
    return item;
}
