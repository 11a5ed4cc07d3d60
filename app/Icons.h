#pragma once
// The program's own small pictures, drawn in code: the eight tool-bar icons, the OK and Cancel
// icons of the dialogs and the program icon of the about box.

#include "platform/graphics/Graphics.h"

// 24 x 24 icons in tool-bar order: open, load options, options, start, abort, details, save,
// print preview.
constexpr int ToolBarIconCount = 8;
void DrawToolBarIcon(int index, TBitmap& icon);
// 16 x 16 icons of the dialogs' OK and Cancel buttons: a tick and a cross.
constexpr int OkCancelIconSize = 16;
constexpr int OkIconIndex = 0;
constexpr int CancelIconIndex = 1;
void DrawOkCancelIcon(int index, TBitmap& icon);
// A square picture of the given side: objects in a dish, some marked.
void DrawProgramIcon(int side, TBitmap& icon);
