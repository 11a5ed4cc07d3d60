#pragma once
// Translation of Qt's keys, modifiers, mouse buttons and cursors into the platform's values.

#include "platform/ui/Control.h"

#include <Qt>

// The platform's virtual key of a Qt key; 0 for keys it has no code for.
WORD VirtualKeyOf(int qtKey);
// The Qt key of a virtual key; 0 for none.
int QtKeyOf(WORD vk);
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
TMouseButton MouseButtonOf(Qt::MouseButton button);
Qt::CursorShape ToQtCursor(TCursor cursor);
