#pragma once
// Actions: a TAction holds Caption, Hint, Enabled, Checked and Visible and pushes them to the
// controls and menu items linked to it whenever they change; executing it runs OnExecute.
// TActionList::UpdateActions runs each action's OnUpdate (the platform does it when idle).

#include "platform/ui/Component.h"

class TImageList;
class IActionClient;
class TCustomActionList;

class TBasicAction : public TComponent
{
    VX_CLASS(TBasicAction, TComponent)

public:
    explicit TBasicAction(TComponent* AOwner);
    ~TBasicAction() override;
    // Runs OnExecute through the event guard; false when there is no handler.
    virtual bool Execute();
    // Runs OnUpdate; false when there is no handler.
    virtual bool Update();
    void RegisterClient(IActionClient* client);
    void UnRegisterClient(IActionClient* client);
    int ClientCount() const { return static_cast<int>(clients_.size()); }
    // Moves a client's link from its action to `value`: the old action forgets the client, the
    // new one learns it, clears the link through `component`'s notification when it is freed,
    // and pushes its state at once.
    static void Relink(TBasicAction*& link, TBasicAction* value, TComponent* component,
                       IActionClient* client);

    TNotifyEvent OnExecute;
    TNotifyEvent OnUpdate;

protected:
    // Pushes the action's state to every linked client.
    void Change();

private:
    std::vector<IActionClient*> clients_;
};

class TContainedAction : public TBasicAction
{
    VX_CLASS(TContainedAction, TBasicAction)

public:
    explicit TContainedAction(TComponent* AOwner);
    ~TContainedAction() override;
    TCustomActionList* ActionList() const { return actionList_; }
    void SetActionList(TCustomActionList* value);
    const String& Category() const { return category_; }
    void SetCategory(const String& value) { category_ = value; }
    int Index() const;

private:
    TCustomActionList* actionList_ = nullptr;
    String category_;
};

class TCustomAction : public TContainedAction
{
    VX_CLASS(TCustomAction, TContainedAction)
    VX_PROPERTIES()

public:
    explicit TCustomAction(TComponent* AOwner);
    const String& Caption() const { return caption_; }
    void SetCaption(const String& value);
    const String& Hint() const { return hint_; }
    void SetHint(const String& value);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool Checked() const { return checked_; }
    // Within a GroupIndex > 0, an action going checked unchecks the others of its list.
    void SetChecked(bool value);
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    int ShortCut() const { return shortCut_; }
    void SetShortCut(int value);
    bool AutoCheck() const { return autoCheck_; }
    void SetAutoCheck(bool value) { autoCheck_ = value; }
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int value) { groupIndex_ = value; }
    // A disabled action does nothing; AutoCheck toggles Checked before OnExecute.
    bool Execute() override;

private:
    String caption_;
    String hint_;
    bool enabled_ = true;
    bool checked_ = false;
    bool visible_ = true;
    int imageIndex_ = -1;
    int shortCut_ = 0;
    bool autoCheck_ = false;
    int groupIndex_ = 0;
};

class TAction : public TCustomAction
{
    VX_CLASS(TAction, TCustomAction)

public:
    using TCustomAction::TCustomAction;
};

class TCustomActionList : public TComponent
{
    VX_CLASS(TCustomActionList, TComponent)
    VX_PROPERTIES()

public:
    explicit TCustomActionList(TComponent* AOwner);
    ~TCustomActionList() override;
    int ActionCount() const { return static_cast<int>(actions_.size()); }
    // EListError out of range.
    TContainedAction* Actions(int index) const;
    TImageList* Images() const { return images_; }
    void SetImages(TImageList* value);
    // OnUpdate of the list first (it may handle everything), then each action's OnUpdate.
    void UpdateActions();

    TNotifyEvent OnUpdate;

protected:
    void Notification(TComponent* component, bool inserting) override;

private:
    friend class TContainedAction;
    void AddAction(TContainedAction* action);
    void RemoveAction(TContainedAction* action);

    std::vector<TContainedAction*> actions_;
    TImageList* images_ = nullptr;
};

class TActionList : public TCustomActionList
{
    VX_CLASS(TActionList, TCustomActionList)

public:
    using TCustomActionList::TCustomActionList;
};
