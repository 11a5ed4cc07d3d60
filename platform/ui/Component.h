#pragma once
// The root of the component model: a named object that owns other components and frees them,
// and the one guard through which every event handler of the model runs.

#include "platform/ui/Properties.h"

#include <vector>

enum class TComponentStateFlag
{
    csLoading,
    csDestroying
};

class TComponent : public TObject
{
    VX_CLASS(TComponent, TObject)

public:
    // The owner takes the component into its Components list and frees it in its destructor.
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    static const TPropertyTable& ClassProperties();
    virtual const TPropertyTable& Properties() const { return ClassProperties(); }

    const String& Name() const { return name_; }
    // Empty or an identifier; a sibling of the same owner with the same name (without regard to
    // case) raises EComponentError, as the platform does.
    void SetName(const String& value);
    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    // EListError when the index is out of range.
    TComponent* Components(int index) const;
    int ComponentIndex() const;
    // An owned component by name, without regard to case; nullptr if none.
    TComponent* FindComponent(const String& name) const;
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    int Tag() const { return tag_; }
    void SetTag(int value) { tag_ = value; }
    bool Destroying() const { return destroying_; }

protected:
    // Called on an owner when one of its components is inserted or removed, and on every
    // component when another it refers to is going away (so references can be cleared).
    virtual void Notification(TComponent* component, bool inserting);
    // Components that refer to others (actions, images, popup menus) register here to learn
    // when those are freed.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);
    // Points a reference at another component, moving the free notification with it.
    template <class T> void ReplaceNotified(T*& reference, T* value)
    {
        if (reference)
            RemoveFreeNotification(reference);
        reference = value;
        if (reference)
            FreeNotification(reference);
    }

private:
    String name_;
    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
    int tag_ = 0;
    bool destroying_ = false;
};

VX_EXCEPTION(EComponentError, Exception)

// The event guard. Every event handler of the model is called through CallGuarded: an exception
// that leaves the outermost guarded call is caught there and handed to the installed exception
// handler (TApplication's, which shows it or calls OnException); inside a handler that is itself
// guarded, exceptions pass up to the outer guard as they would to the platform's message loop.
using TExceptionHandler = std::function<void(const std::exception& error)>;
TExceptionHandler SetExceptionHandler(TExceptionHandler handler); // returns the previous one
// Runs call; true when it finished without an exception reaching this guard.
bool CallGuarded(const std::function<void()>& call);
// Fires a notify event through the guard; an empty handler does nothing.
void FireEvent(const TNotifyEvent& event, TObject* sender);

// Fires any event through the guard: FireEventArgs(OnMouseDown, this, mbLeft, shift, x, y).
template <class Event, class... Args> void FireEventArgs(const Event& event, Args&&... args)
{
    if (event)
        CallGuarded([&] { event(std::forward<Args>(args)...); });
}
