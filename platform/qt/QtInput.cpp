/*
 * Maps key, modifier, button and cursor codes between Qt and the platform, without any state.
 * Letters, digits and F1 to F12 are converted by range, and the remaining keys go through one
 * table that both key functions search. A key with no counterpart gives 0, which callers treat as
 * no key.
 */
#include "platform/qt/QtInput.h"

#include <array>
#include <utility>

namespace
{
// The first match wins, so order matters where a virtual key occurs twice: VK_TAB gives Key_Tab
// and not Key_Backtab, VK_RETURN gives Key_Return and not Key_Enter. A new pair needs a larger
// array size.
constexpr std::array<std::pair<int, WORD>, 20> kNamedKeys{{
    {Qt::Key_Backspace, VK_BACK},  {Qt::Key_Tab, VK_TAB},       {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},   {Qt::Key_Enter, VK_RETURN},  {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},      {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},     {Qt::Key_PageUp, VK_PRIOR},  {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},         {Qt::Key_Home, VK_HOME},     {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},           {Qt::Key_Right, VK_RIGHT},   {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Delete, VK_DELETE},   {Qt::Key_Insert, VK_INSERT},
}};
} // namespace

int QtKeyOf(WORD vk)
{
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return vk;
    // Both sides number these keys in sequence: VK_F5 is VK_F1 + 4 and gives Key_F1 + 4.
    if (vk >= VK_F1 && vk <= VK_F12)
        return Qt::Key_F1 + (vk - VK_F1);
    for (const auto& [qt, key] : kNamedKeys)
        if (key == vk)
            return qt;
    return 0;
}

WORD VirtualKeyOf(int qtKey)
{
    // Letters and digits share their codes with the platform's keys.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return static_cast<WORD>(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return static_cast<WORD>(VK_F1 + (qtKey - Qt::Key_F1));
    // Qt reports Shift+Tab as Key_Backtab; it becomes VK_TAB here, and the Shift is carried by
    // ShiftStateOf.
    for (const auto& [qt, vk] : kNamedKeys)
        if (qt == qtKey)
            return vk;
    // A comma key ends here, for example. ForwardKey then skips KeyDown but still sends the
    // character.
    return 0;
}

// The flags add up: Ctrl and Shift with the left button held give ssShift | ssCtrl | ssLeft.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    TShiftState shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (modifiers & Qt::AltModifier)
        shift |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    if (buttons & Qt::LeftButton)
        shift |= ssLeft;
    if (buttons & Qt::RightButton)
        shift |= ssRight;
    if (buttons & Qt::MiddleButton)
        shift |= ssMiddle;
    return shift;
}

TMouseButton MouseButtonOf(Qt::MouseButton button)
{
    switch (button)
    {
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    default:
        return mbLeft;
    }
}

Qt::CursorShape ToQtCursor(TCursor cursor)
{
    switch (cursor)
    {
    case crCross:
        return Qt::CrossCursor;
    case crIBeam:
        return Qt::IBeamCursor;
    case crSizeNESW:
        // Qt's BDiag runs from lower left to upper right, FDiag from upper left to lower right.
        return Qt::SizeBDiagCursor;
    case crSizeNS:
        return Qt::SizeVerCursor;
    case crSizeNWSE:
        return Qt::SizeFDiagCursor;
    case crSizeWE:
        return Qt::SizeHorCursor;
    case crHourGlass:
        return Qt::WaitCursor;
    case crNo:
        return Qt::ForbiddenCursor;
    case crHandPoint:
        return Qt::PointingHandCursor;
    case crSizeAll:
        return Qt::SizeAllCursor;
    // crDefault would also end here, but ApplyCursor deals with it before calling.
    default:
        return Qt::ArrowCursor;
    }
}
