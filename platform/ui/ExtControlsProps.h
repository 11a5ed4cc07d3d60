#pragma once
// Published-property helpers shared by the extended controls' sources.

#include "platform/ui/Properties.h"

namespace ExtControlsProps
{
template <class C> TPropInfo CaptionProp()
{
    return PublishedProp<C>(
        L"Caption", [](const C& c) { return c.Caption(); }, &C::SetCaption);
}
} // namespace ExtControlsProps
