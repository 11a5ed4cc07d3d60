#pragma once
// Places a picture control inside its parent with the picture's aspect, centred, margin pixels
// from the parent's client edge on the side that limits it.

#include "platform/graphics/Graphics.h"
#include "platform/ui/ExtControls.h"

#include <cmath>
#include <cstdint>

// False, and nothing changed, for a picture of zero width or height.
inline bool FitPictureInParent(TImage* image, const TControl* parent, int margin)
{
    const int w = image->Picture()->Width();
    const int h = image->Picture()->Height();
    if (w == 0 || h == 0)
        return false;
    const int cw = parent->ClientWidth();
    const int ch = parent->ClientHeight();
    const double r = static_cast<double>(h) / w;
    int width = 0;
    int height = 0;
    if (static_cast<int64_t>(h) * cw <= static_cast<int64_t>(w) * ch)
    {
        width = cw - 2 * margin;
        height = static_cast<int>(std::trunc(r * width));
    }
    else
    {
        height = ch - 2 * margin;
        width = static_cast<int>(std::trunc(height / r));
    }
    image->SetBounds((cw - width) / 2, (ch - height) / 2, width, height);
    return true;
}
