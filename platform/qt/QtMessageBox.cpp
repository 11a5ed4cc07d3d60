/*
 * Turns the platform's flags into one modal QMessageBox and maps the pressed button back to the
 * platform's id. The type bits select an ordered list of button and id pairs; that list drives the
 * adding of the buttons, the choice of default and Escape button, and the lookup once the box has
 * closed. ShowMessage takes the same path with a fixed type, and only the title callback is kept
 * between calls.
 */
#include "platform/qt/QtMessageBox.h"

#include "platform/qt/QtConvert.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <vector>

namespace
{

struct TButtonSpec
{
    QMessageBox::StandardButton Button;
    int Id;
};

// The buttons of a box type, in the platform's order (MB_DEFBUTTONn counts in this order).
std::vector<TButtonSpec> ButtonsFor(int flags)
{
    // The type is one number within the masked bits, so it is compared whole; an unknown type
    // falls back to a single OK.
    switch (flags & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT},
                {QMessageBox::Retry, IDRETRY},
                {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {
            {QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL:
        return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon IconFor(int flags)
{
    switch (flags & MB_ICONMASK)
    {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// The answer when the box is closed without a button: Cancel where the box has one, the only
// button of a one-button box, otherwise the default button (the platform offers no close then).
int CloseAnswer(const std::vector<TButtonSpec>& buttons, int flags)
{
    for (const TButtonSpec& b : buttons)
        if (b.Id == IDCANCEL)
            return IDCANCEL;
    if (buttons.size() == 1)
        return buttons.front().Id;
    return DefaultButtonFor(flags);
}

} // namespace

int TQtMessageBoxService::MessageBox(const String& text, const String& caption, int flags)
{
    // NoButton leaves the box without buttons, so the loop below alone decides which it gets.
    QMessageBox box(IconFor(flags), ToQString(caption), ToQString(text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    const std::vector<TButtonSpec> buttons = ButtonsFor(flags);
    const int defaultId = DefaultButtonFor(flags);
    std::vector<std::pair<QAbstractButton*, int>> ids;
    for (const TButtonSpec& b : buttons)
    {
        QPushButton* button = box.addButton(b.Button);
        ids.emplace_back(button, b.Id);
        if (b.Id == defaultId)
            box.setDefaultButton(button);
        // Escape and the window's close button then act as this button. For MB_YESNOCANCEL that is
        // Cancel; MB_YESNO has two buttons and no Cancel, so it is the default one.
        if (b.Id == CloseAnswer(buttons, flags))
            box.setEscapeButton(button);
    }
    box.exec();
    for (const auto& [button, id] : ids)
        if (box.clickedButton() == button)
            return id;
    // Reached when the clicked button is none of the list; the box then counts as closed.
    return CloseAnswer(buttons, flags);
}

void TQtMessageBoxService::ShowMessage(const String& text)
{
    // The title is asked for at each call; an empty callback gives an empty caption.
    MessageBox(text, title_ ? title_() : String(), MB_OK);
}
