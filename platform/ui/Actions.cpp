// Actions and action lists: state pushed to linked clients, execution through the guard.

#include "platform/ui/Actions.h"

#include "platform/core/SysUtils.h"
#include "platform/graphics/Graphics.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/Control.h"

#include <algorithm>

// Keeps user-interface commands and the controls linked to them in step. A client joins through
// Relink, which registers it and has it read the action's state at once; from then on setters that
// alter shown state end in Change, which calls ActionChanged on the clients, and they read the new
// values back from the action. Execution goes the other way, through the virtual Execute down to
// OnExecute. Actions and lists point at each other without owning: SetActionList is the one place
// that changes both sides, and both destructors go through it.
TBasicAction::TBasicAction(TComponent* AOwner) : TComponent(AOwner)
{
}

TBasicAction::~TBasicAction()
{
    clients_.clear();
}

bool TBasicAction::Execute()
{
    if (!OnExecute)
        return false;
    FireEvent(OnExecute, this);
    return true;
}

bool TBasicAction::Update()
{
    if (!OnUpdate)
        return false;
    FireEvent(OnUpdate, this);
    return true;
}

void TBasicAction::RegisterClient(IActionClient* client)
{
    if (client && std::find(clients_.begin(), clients_.end(), client) == clients_.end())
        clients_.push_back(client);
}

void TBasicAction::UnRegisterClient(IActionClient* client)
{
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

// The client is taken off the old action before the link is overwritten, and the link holds the
// new action before ActionChanged runs, so the client reads the right one. Linking to nullptr
// makes no ActionChanged call: the client keeps what it last showed.
void TBasicAction::Relink(TBasicAction*& link, TBasicAction* value, TComponent* component,
                          IActionClient* client)
{
    if (value == link)
        return;
    if (link)
    {
        link->UnRegisterClient(client);
        link->RemoveFreeNotification(component);
    }
    link = value;
    if (link)
    {
        link->RegisterClient(client);
        link->FreeNotification(component);
        client->ActionChanged();
    }
}

void TBasicAction::Change()
{
    // Loops over a copy, because a client may link or unlink while it is being called, which would
    // invalidate iterators into clients_.
    for (IActionClient* client : std::vector<IActionClient*>(clients_))
        client->ActionChanged();
}

TContainedAction::TContainedAction(TComponent* AOwner) : TBasicAction(AOwner)
{
}

TContainedAction::~TContainedAction()
{
    // Leaves the list while this object is still whole, so that the list keeps no pointer to a
    // freed action.
    SetActionList(nullptr);
}

void TContainedAction::SetActionList(TCustomActionList* value)
{
    if (value == actionList_)
        return;
    if (actionList_)
        actionList_->RemoveAction(this);
    actionList_ = value;
    if (actionList_)
        actionList_->AddAction(this);
}

int TContainedAction::Index() const
{
    if (!actionList_)
        return -1;
    const auto& list = actionList_->actions_;
    return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

TCustomAction::TCustomAction(TComponent* AOwner) : TContainedAction(AOwner)
{
}

const TPropertyTable& TCustomAction::ClassProperties()
{
    using C = TCustomAction;
    static const TPropertyTable table(
        &TComponent::ClassProperties(),
        {PublishedProp<C>(
             L"Caption", [](const C& c) { return c.Caption(); }, &C::SetCaption),
         PublishedProp<C>(
             L"Hint", [](const C& c) { return c.Hint(); }, &C::SetHint),
         PublishedProp<C>(L"Enabled", &C::Enabled, &C::SetEnabled),
         PublishedProp<C>(L"Checked", &C::Checked, &C::SetChecked),
         PublishedProp<C>(L"Visible", &C::Visible, &C::SetVisible),
         PublishedProp<C>(L"ImageIndex", &C::ImageIndex, &C::SetImageIndex),
         PublishedProp<C>(L"ShortCut", &C::ShortCut, &C::SetShortCut)});
    return table;
}

void TCustomAction::SetCaption(const String& value)
{
    if (value == caption_)
        return;
    caption_ = value;
    Change();
}

void TCustomAction::SetHint(const String& value)
{
    if (value == hint_)
        return;
    hint_ = value;
    Change();
}

void TCustomAction::SetEnabled(bool value)
{
    if (value == enabled_)
        return;
    enabled_ = value;
    Change();
}

void TCustomAction::SetChecked(bool value)
{
    if (value == checked_)
        return;
    checked_ = value;
    // Only an action going checked walks the group, so the nested SetChecked(false) calls go no
    // deeper. With A checked and B being checked in group 2, B's flag is set first, then A is
    // cleared and tells its clients, and B's clients hear last. Group 0 means no group.
    if (value && groupIndex_ > 0 && ActionList())
        for (int i = 0; i < ActionList()->ActionCount(); ++i)
            if (auto* other = dynamic_cast<TCustomAction*>(ActionList()->Actions(i)))
                if (other != this && other->groupIndex_ == groupIndex_)
                    other->SetChecked(false);
    Change();
}

void TCustomAction::SetVisible(bool value)
{
    if (value == visible_)
        return;
    visible_ = value;
    Change();
}

void TCustomAction::SetImageIndex(int value)
{
    if (value == imageIndex_)
        return;
    imageIndex_ = value;
    Change();
}

void TCustomAction::SetShortCut(int value)
{
    shortCut_ = value;
    Change();
}

bool TCustomAction::Execute()
{
    if (!enabled_)
        return false;
    // Goes through SetChecked so that the group rule and the clients' update apply before the
    // handler runs. The toggle stands even when there is no handler and the result is false.
    if (autoCheck_)
        SetChecked(!checked_);
    return TContainedAction::Execute();
}

TCustomActionList::TCustomActionList(TComponent* AOwner) : TComponent(AOwner)
{
}

TCustomActionList::~TCustomActionList()
{
    // SetActionList(nullptr) calls back into RemoveAction, which erases from actions_, so the loop
    // needs a copy. The actions are only detached here, not deleted.
    for (TContainedAction* action : std::vector<TContainedAction*>(actions_))
        action->SetActionList(nullptr);
}

const TPropertyTable& TCustomActionList::ClassProperties()
{
    static const TPropertyTable table(&TComponent::ClassProperties(), {});
    return table;
}

TContainedAction* TCustomActionList::Actions(int index) const
{
    if (index < 0 || index >= ActionCount())
        ThrowListIndexError(index);
    return actions_[static_cast<size_t>(index)];
}

void TCustomActionList::SetImages(TImageList* value)
{
    ReplaceNotified(images_, value);
}

void TCustomActionList::UpdateActions()
{
    FireEvent(OnUpdate, this);
    // The copy is taken after the list's own handler has run, so actions which that handler adds
    // are updated too, and handlers may change the list during the loop.
    for (TContainedAction* action : std::vector<TContainedAction*>(actions_))
        action->Update();
}

void TCustomActionList::Notification(TComponent* component, bool inserting)
{
    TComponent::Notification(component, inserting);
    // The list does not own its images; this drops the pointer when they are freed elsewhere.
    if (!inserting && component == images_)
        images_ = nullptr;
}

// Makes no check for duplicates: SetActionList, its caller, returns early when the action already
// belongs to this list.
void TCustomActionList::AddAction(TContainedAction* action)
{
    actions_.push_back(action);
}

void TCustomActionList::RemoveAction(TContainedAction* action)
{
    actions_.erase(std::remove(actions_.begin(), actions_.end(), action), actions_.end());
}
