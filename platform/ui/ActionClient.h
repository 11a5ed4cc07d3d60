#pragma once
// What every action client, control or menu item, takes over from the action it is linked to.

#include "platform/ui/Actions.h"

// Shows the linked action's caption, hint, enabled state and visibility on `client` and hands
// the action back for what only this kind of client shows; nullptr, with nothing shown, when the
// link holds no TCustomAction.
template <class TClient> const TCustomAction* ShowLinkedAction(TClient& client, TBasicAction* link)
{
    const auto* action = dynamic_cast<const TCustomAction*>(link);
    if (!action)
        return nullptr;
    client.SetCaption(action->Caption());
    client.SetHint(action->Hint());
    client.SetEnabled(action->Enabled());
    client.SetVisible(action->Visible());
    return action;
}
