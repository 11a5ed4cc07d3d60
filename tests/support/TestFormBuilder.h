#pragma once
// Builds the test forms of the form-state and language tests in a few lines each.

#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"

// A control named name, owned by the form and placed on it.
template <class T> T* MakeControl(TForm* form, const wchar_t* name)
{
    T* control = new T(form);
    control->SetName(name);
    control->SetParent(form);
    return control;
}

// A menu item named name, owned by owner and added below parent.
inline TMenuItem* AddMenuItem(TComponent* owner, TMenuItem* parent, const wchar_t* name)
{
    auto* item = new TMenuItem(owner);
    item->SetName(name);
    parent->Add(item);
    return item;
}
