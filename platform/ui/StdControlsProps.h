#pragma once
// Published-property helpers shared by the standard controls' sources.

#include "platform/ui/Control.h"
#include "platform/ui/Properties.h"

namespace StdControlsProps
{
inline String CaptionOf(const TControl& c)
{
    return c.Caption();
}

template <class C> TPropInfo CaptionProp()
{
    return PublishedProp<C>(
        L"Caption", [](const C& c) { return CaptionOf(c); }, &C::SetCaption);
}
} // namespace StdControlsProps
