// Components: ownership, names, free notification, and the event guard.

#include "platform/ui/Component.h"

#include "platform/core/SysUtils.h"

#include <algorithm>
#include <cwctype>

namespace
{
// An empty name passes, so components may stay unnamed. Otherwise the first character must be an
// ASCII letter or underscore, and digits may follow: "Edit1" and "_x" pass, "1Edit" does not.
bool IsValidIdent(const String& name)
{
    if (name.empty())
        return true;
    auto letter = [](wchar_t c) { return c == L'_' || (c < 128 && std::iswalpha(c)); };
    if (!letter(name[0]))
        return false;
    return std::all_of(name.begin(), name.end(),
                       [&](wchar_t c) { return letter(c) || (c < 128 && std::iswdigit(c)); });
}

// The function-local static is built on the first call, so a handler can be installed even while
// other static objects are still being initialized.
TExceptionHandler& InstalledHandler()
{
    static TExceptionHandler handler;
    return handler;
}

// Goes from 0 to 1 while the outermost guard runs; nested calls do not raise it further.
int guardDepth = 0;
} // namespace

// The owner is notified while only the base part of the new component exists, so an override that
// reacts to an insertion must not use the component's derived members.
TComponent::TComponent(TComponent* AOwner)
{
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent()
{
    // Set before anything is freed: from here on Notification no longer forwards removals to the
    // owned components.
    destroying_ = true;
    // Walks a copy, because a notified component may call RemoveFreeNotification, which edits this
    // list.
    for (TComponent* other : std::vector<TComponent*>(freeNotifies_))
    {
        other->Notification(this, false);
        // Links are held on both sides, so the other side must drop its pointer to this object or
        // it would later notify freed memory.
        auto& back = other->freeNotifies_;
        back.erase(std::remove(back.begin(), back.end(), this), back.end());
    }
    freeNotifies_.clear();
    // Last created is freed first, as the platform's owner does.
    while (!components_.empty())
    {
        TComponent* child = components_.back();
        // Detaching first clears the child's owner_, so its destructor does not call back into
        // this list.
        RemoveComponent(child);
        delete child;
    }
    // A component deleted directly leaves its owner's list here; otherwise the owner would delete
    // it a second time.
    if (owner_)
        owner_->RemoveComponent(this);
}

const TPropertyTable& TComponent::ClassProperties()
{
    static const TPropertyTable table(
        nullptr, {PublishedProp<TComponent>(L"Name", &TComponent::Name, &TComponent::SetName),
                  PublishedProp<TComponent>(L"Tag", &TComponent::Tag, &TComponent::SetTag)});
    return table;
}

void TComponent::SetName(const String& value)
{
    if (value == name_)
        return;
    // Both checks run before the assignment, so a rejected name leaves the old one in place.
    if (!IsValidIdent(value))
        throw EComponentError(L"\"" + value + L"\" is not a valid component name");
    if (owner_ && !value.empty())
    {
        TComponent* other = owner_->FindComponent(value);
        // The search ignores case and can find this component itself, which lets "ok" be renamed
        // to "OK".
        if (other && other != this)
            throw EComponentError(L"A component named " + value + L" already exists");
    }
    name_ = value;
}

TComponent* TComponent::Components(int index) const
{
    if (index < 0 || index >= ComponentCount())
        ThrowListIndexError(index);
    return components_[static_cast<size_t>(index)];
}

int TComponent::ComponentIndex() const
{
    if (!owner_)
        return -1;
    auto& list = owner_->components_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TComponent* TComponent::FindComponent(const String& name) const
{
    if (name.empty())
        return nullptr;
    for (TComponent* c : components_)
        if (SameText(c->name_, name))
            return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component)
{
    if (!component || component->owner_ == this)
        return;
    if (component->owner_)
        component->owner_->RemoveComponent(component);
    if (!component->name_.empty() && FindComponent(component->name_))
        throw EComponentError(L"A component named " + component->name_ + L" already exists");
    components_.push_back(component);
    component->owner_ = this;
    Notification(component, true);
}

void TComponent::RemoveComponent(TComponent* component)
{
    auto it = std::find(components_.begin(), components_.end(), component);
    if (it == components_.end())
        return;
    // Sent while the component is still listed and still has its owner.
    Notification(component, false);
    // Searched again because the notification may have changed the list and invalidated the
    // earlier iterator.
    components_.erase(std::find(components_.begin(), components_.end(), component));
    component->owner_ = nullptr;
}

void TComponent::Notification(TComponent* component, bool inserting)
{
    // An owner passes removals on to its components, so references across a form are cleared.
    if (!inserting && !destroying_)
        for (TComponent* c : std::vector<TComponent*>(components_))
            if (c != component)
                c->Notification(component, false);
}

// Records the link in both components, once per pair, so whichever is freed first informs the
// other.
void TComponent::FreeNotification(TComponent* component)
{
    if (!component || component == this)
        return;
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end())
        freeNotifies_.push_back(component);
    if (std::find(component->freeNotifies_.begin(), component->freeNotifies_.end(), this) ==
        component->freeNotifies_.end())
        component->freeNotifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component)
{
    if (!component)
        return;
    freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), component),
                        freeNotifies_.end());
    auto& back = component->freeNotifies_;
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
}

TExceptionHandler SetExceptionHandler(TExceptionHandler handler)
{
    TExceptionHandler previous = std::move(InstalledHandler());
    InstalledHandler() = std::move(handler);
    return previous;
}

bool CallGuarded(const std::function<void()>& call)
{
    if (guardDepth > 0)
    {
        // An outer guard is active: let the exception travel up to it.
        call();
        return true;
    }
    // The destructor lowers the depth during unwinding, before a catch block runs. A guarded call
    // made by the exception handler therefore gets a guard of its own.
    struct TDepth
    {
        TDepth() { ++guardDepth; }
        ~TDepth() { --guardDepth; }
    };
    try
    {
        TDepth depth;
        call();
        return true;
    }
    catch (const std::exception& error)
    {
        if (InstalledHandler())
            InstalledHandler()(error);
    }
    catch (...)
    {
        // Something thrown that is not a std::exception has no text to pass on, so the handler
        // receives an Exception with an empty message.
        if (InstalledHandler())
            InstalledHandler()(Exception(L""));
    }
    // Reached after either catch, even when no handler is installed; the exception then ends here
    // silently.
    return false;
}

void FireEvent(const TNotifyEvent& event, TObject* sender)
{
    if (event)
        CallGuarded([&] { event(sender); });
}
