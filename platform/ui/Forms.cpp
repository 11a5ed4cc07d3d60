// Forms, the application object and the screen.
// The modal loop: ShowModal shows the form and lets the form service run until ModalResult is
// set; the form is then asked (OnCloseQuery, OnClose) and the loop goes on when it refuses.

#include "platform/ui/Forms.h"

#include "platform/core/Folders.h"
#include "platform/core/Services.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdControls.h"
#include "platform/ui/UIServices.h"

#include <algorithm>

namespace
{
// Built on the first call, so it is ready whichever global initializer asks for it first.
TScreen& ScreenInstance()
{
    static TScreen screen(nullptr);
    return screen;
}

// The screen is made first so that it outlives the application, whose forms leave the
// screen's list when the application frees them at exit.
TApplication& ApplicationInstance()
{
    ScreenInstance();
    static TApplication application(nullptr);
    return application;
}
} // namespace

// ApplicationInstance has already made the screen by the time the next line runs, so that line
// only fetches it. Both pointers are set before main starts.
TApplication* Application = &ApplicationInstance();
TScreen* Screen = &ScreenInstance();

// ---- TCustomForm -----------------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* AOwner) : TScrollingWinControl(AOwner)
{
    // A new form starts hidden; no form service or OnHide is involved yet.
    TScrollingWinControl::SetVisible(false);
    // A constructor does not dispatch to derived overrides, so TCustomForm::SetBounds runs here.
    // As windowState_ is still wsNormal, it fills restoredBounds_ too.
    SetBounds(0, 0, 320, 240);
    Screen->AddForm(this);
}

TCustomForm::~TCustomForm()
{
    // Leaves the list and, if this form was the active one, clears the screen's active form, so
    // neither keeps a pointer to a freed form.
    if (Screen)
        Screen->RemoveForm(this);
}

const TPropertyTable& TCustomForm::ClassProperties()
{
    using C = TCustomForm;
    // Built once, on first use, and chained to the TWinControl table.
    static const TPropertyTable table(
        &TWinControl::ClassProperties(),
        {PublishedProp<C>(
             L"Caption", [](const C& c) { return c.Caption(); }, &C::SetCaption),
         PublishedProp<C>(L"ClientWidth", &C::ClientWidth, &C::SetClientWidth),
         PublishedProp<C>(L"ClientHeight", &C::ClientHeight, &C::SetClientHeight),
         PublishedProp<C>(L"Position", &C::Position, &C::SetPosition),
         PublishedProp<C>(L"BorderStyle", &C::BorderStyle, &C::SetBorderStyle),
         PublishedProp<C>(L"WindowState", &C::WindowState, &C::SetWindowState),
         PublishedProp<C>(L"KeyPreview", &C::KeyPreview, &C::SetKeyPreview)});
    return table;
}

void TCustomForm::SetPosition(TPosition value)
{
    position_ = value;
    Changed(L"Position");
}

void TCustomForm::SetBorderStyle(TFormBorderStyle value)
{
    borderStyle_ = value;
    Changed(L"BorderStyle");
}

void TCustomForm::SetWindowState(TWindowState value)
{
    if (value == windowState_)
        return;
    // Saved only when leaving the normal state. A form that goes from normal to maximized to
    // minimized keeps the bounds from before it was maximized, and wsNormal brings those back.
    if (windowState_ == wsNormal)
        restoredBounds_ = BoundsRect();
    windowState_ = value;
    // Minimizing falls through both branches: the bounds stay as they are and only the state
    // changes.
    if (value == wsNormal)
        TWinControl::SetBounds(restoredBounds_.Left, restoredBounds_.Top, restoredBounds_.Width(),
                               restoredBounds_.Height());
    else if (value == wsMaximized)
    {
        const TRect area = ScreenService().WorkArea();
        TWinControl::SetBounds(area.Left, area.Top, area.Width(), area.Height());
    }
    Changed(L"WindowState");
}

TRect TCustomForm::RestoredBounds() const
{
    return windowState_ == wsNormal ? BoundsRect() : restoredBounds_;
}

void TCustomForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    // Bounds set while the form is maximized or minimized do not replace the ones it returns to.
    if (windowState_ == wsNormal)
        restoredBounds_ = BoundsRect();
}

void TCustomForm::SetMenu(TMainMenu* value)
{
    ReplaceNotified(menu_, value);
    Changed(L"Menu");
}

void TCustomForm::SetActiveControl(TWinControl* value)
{
    ReplaceNotified(activeControl_, value);
}

// Drops the menu or active control when it goes away, so that neither pointer outlives its
// component. Insertions need no action.
void TCustomForm::Notification(TComponent* component, bool inserting)
{
    TScrollingWinControl::Notification(component, inserting);
    if (inserting)
        return;
    if (component == menu_)
        menu_ = nullptr;
    if (component == activeControl_)
        activeControl_ = nullptr;
}

// Only stores and reports the value; ShowModal reads it once RunModal has returned.
void TCustomForm::SetModalResult(TModalResult value)
{
    modalResult_ = value;
    Changed(L"ModalResult");
}

void TCustomForm::SetVisible(bool value)
{
    // Without a change nothing fires, so a second Show of a visible form does not run OnShow
    // again.
    if (value == Visible())
        return;
    TScrollingWinControl::SetVisible(value);
    if (value)
    {
        // OnShow runs before the window appears (it may restore the form's place), and the
        // window is mapped once, where it belongs.
        HandleNeeded();
        FireEvent(OnShow, this);
        // An OnShow handler may hide the form. The nested SetVisible(false) has then already
        // called HideForm and fired OnHide, so the rest of the showing is skipped.
        if (!Visible())
            return;
        // Placed after OnShow, so that a size set by the handler is the one that is centred and
        // fitted.
        PlaceForShow();
        FormService().ShowForm(this);
        FocusActiveControl();
    }
    else
    {
        FormService().HideForm(this);
        FireEvent(OnHide, this);
    }
}

void TCustomForm::Show()
{
    SetVisible(true);
    BringToFront();
}

void TCustomForm::BringToFront()
{
    Screen->SetActiveForm(this);
    Changed(L"ZOrder");
}

TModalResult TCustomForm::ShowModal()
{
    // The form must be hidden and not already in a modal loop; the check comes before any state is
    // changed.
    if (modal_ || Visible())
        throw EInvalidOperation(L"Cannot make a visible window modal");
    modal_ = true;
    // Clears the result of an earlier showing. This comes before Show, so a result set in OnShow
    // is kept.
    modalResult_ = mrNone;
    TCustomForm* previousActive = Screen->ActiveForm();
    try
    {
        Show();
        do
        {
            FormService().RunModal(this);
            // The service may return without a result having been set; that counts as mrCancel,
            // and the form is still asked whether it may close.
            if (modalResult_ == mrNone)
                modalResult_ = mrCancel;
        } while (!CloseModal());
    }
    catch (...)
    {
        // Cleared before hiding, so that an OnHide handler already sees Modal() as false. The
        // normal exit below keeps the same order.
        modal_ = false;
        SetVisible(false);
        throw;
    }
    modal_ = false;
    SetVisible(false);
    // Show made this form the active one, so the form that was active before is put back.
    Screen->SetActiveForm(previousActive);
    return modalResult_;
}

// OnClose is asked only when OnCloseQuery agrees. Any action other than caNone ends the loop, and
// ShowModal then hides the form itself.
bool TCustomForm::CloseModal()
{
    bool canClose = CloseQuery();
    TCloseAction action = caHide;
    if (canClose)
        FireEventArgs(OnClose, this, action);
    if (!canClose || action == caNone)
    {
        // The refused result is cleared so that the next round of the loop waits for a new one.
        modalResult_ = mrNone;
        return false;
    }
    return true;
}

bool TCustomForm::CloseQuery()
{
    bool canClose = true;
    FireEventArgs(OnCloseQuery, this, canClose);
    return canClose;
}

namespace
{
// The first shown, enabled button below the control that answers the test.
TButton* FindButton(const TWinControl& parent, bool (TButton::*test)() const)
{
    // Searches depth first in the order of Controls, so a button inside an earlier panel is found
    // before a later button beside that panel.
    for (int i = 0; i < parent.ControlCount(); ++i)
    {
        TControl* child = parent.Controls(i);
        // Skips everything inside a hidden or disabled container too, even buttons that are
        // themselves shown and enabled.
        if (!child->Visible() || !child->Enabled())
            continue;
        if (auto* button = dynamic_cast<TButton*>(child); button && (button->*test)())
            return button;
        if (auto* win = dynamic_cast<TWinControl*>(child))
            if (TButton* found = FindButton(*win, test))
                return found;
    }
    return nullptr;
}
} // namespace

bool TCustomForm::DialogKey(WORD key, TWinControl* focused)
{
    if (key == VK_RETURN)
    {
        // A memo takes its own line breaks; one that cannot be edited takes none.
        if (auto* memo = dynamic_cast<TCustomMemo*>(focused); memo && !memo->ReadOnly())
            return false;
        // The focused button wins over the default one. A null focused gives a null cast, and the
        // search for the default button follows.
        TButton* button = dynamic_cast<TButton*>(focused);
        if (!button)
            button = FindButton(*this, &TButton::Default);
        if (!button)
            return false;
        button->Click();
        return true;
    }
    if (key != VK_ESCAPE)
        return false;
    if (TButton* button = FindButton(*this, &TButton::Cancel))
        button->Click();
    else if (modal_)
        SetModalResult(mrCancel);
    else
        return false;
    return true;
}

void TCustomForm::Close()
{
    if (modal_)
    {
        // OnCloseQuery and OnClose are left to CloseModal, which runs when the modal loop ends, so
        // they are not asked twice.
        SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = caHide;
    FireEventArgs(OnClose, this, action);
    if (action == caNone)
        return;
    TApplication* application = OwningApplication();
    // For the main form every action except caNone ends the application, whether it asks to hide,
    // minimize or free.
    if (application->MainForm() == this)
    {
        application->Terminate();
        return;
    }
    switch (action)
    {
    case caHide:
        SetVisible(false);
        break;
    case caMinimize:
        SetWindowState(wsMinimized);
        break;
    case caFree:
        Release();
        break;
    case caNone:
        break;
    }
}

// Hides at once but leaves the deletion to FreeReleasedForms, so code of the form that is still
// running after this call has a live object.
void TCustomForm::Release()
{
    SetVisible(false);
    OwningApplication()->ReleaseForm(this);
}

TApplication* TCustomForm::OwningApplication() const
{
    // An owner that is null or another kind of component gives a null cast, and the global
    // application is used.
    auto* application = dynamic_cast<TApplication*>(Owner());
    return application ? application : Application;
}

void TCustomForm::SetFrameInsets(const TRect& insets)
{
    frameInsets_ = insets;
    // ClientInsets returns these insets, so the children have to be laid out again in the changed
    // client area.
    Realign();
}

void TCustomForm::FitIntoWorkArea()
{
    const TRect area = ScreenService().WorkArea();
    // An empty work area gives nothing to fit into, so the bounds are left alone.
    if (windowState_ != wsNormal || area.Width() <= 0 || area.Height() <= 0)
        return;
    // The outer window, frame included, has to fit; the bounds themselves exclude the frame.
    const TRect& f = windowFrame_;
    const int width = std::min(Width() + f.Left + f.Right, area.Width());
    const int height = std::min(Height() + f.Top + f.Bottom, area.Height());
    // From here left, top, width and height describe the outer window. With a work area from 0 to
    // 1024, Left 900, Width 320 and side frames of 4, the outer left is 896 and the outer width
    // 328. That ends at 1224, so left becomes 696, and SetBounds gets 700 and 320.
    int left = std::max(Left() - f.Left, area.Left);
    int top = std::max(Top() - f.Top, area.Top);
    // The width was capped to the area's above, so moving the window back from the right edge
    // cannot push it past the left one. The same holds for top and bottom.
    if (left + width > area.Right)
        left = area.Right - width;
    if (top + height > area.Bottom)
        top = area.Bottom - height;
    SetBounds(left + f.Left, top + f.Top, width - f.Left - f.Right, height - f.Top - f.Bottom);
}

// A form that is null, hidden or this one cannot serve as the centre. An unusable owner falls back
// to the main form, and an unusable main form to the screen; a main form with poMainFormCenter is
// therefore centred on the screen.
const TCustomForm* TCustomForm::CentringForm() const
{
    const auto usable = [this](const TCustomForm* form)
    { return form && form != this && form->Visible() ? form : nullptr; };
    const TCustomForm* main = usable(OwningApplication()->MainForm());
    switch (position_)
    {
    case poMainFormCenter:
        return main;
    case poOwnerFormCenter:
        if (const TCustomForm* owner = usable(dynamic_cast<const TCustomForm*>(Owner())))
            return owner;
        return main;
    default:
        return nullptr;
    }
}

void TCustomForm::PlaceForShow()
{
    if (windowState_ != wsNormal)
        return;
    if (position_ == poScreenCenter || position_ == poDesktopCenter ||
        position_ == poMainFormCenter || position_ == poOwnerFormCenter)
    {
        const TCustomForm* on = CentringForm();
        const TRect area = on ? on->BoundsRect() : ScreenService().WorkArea();
        // A 320 by 240 form on a 1024 by 728 area at 0, 0 goes to 352, 244. On a smaller form the
        // offsets are negative and the form overlaps it evenly.
        SetBounds(area.Left + (area.Width() - Width()) / 2,
                  area.Top + (area.Height() - Height()) / 2, Width(), Height());
    }
    // Runs for every position, so a designed or restored place outside the work area is corrected
    // too, as is a form centred on one near the edge.
    FitIntoWorkArea();
}

void TCustomForm::FocusActiveControl()
{
    TWinControl* control = activeControl_;
    if (!control || !control->CanFocus())
        return;
    // The model may still hold the focus of an earlier showing that the window has not.
    if (control->Focused() && control->Peer())
        control->Peer()->SetFocus();
    else
        control->SetFocus();
}

void TCustomForm::AfterConstruction()
{
    if (created_)
        return;
    // Set before the event, so that OnCreate runs at most once even if the handler throws or calls
    // back here.
    created_ = true;
    FireEvent(OnCreate, this);
}

// Has to run before delete, while the derived form is still whole for its OnDestroy handler. The
// flag keeps a second call from firing the event again.
void TCustomForm::BeforeDestruction()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    FireEvent(OnDestroy, this);
}

// ---- TApplication ----------------------------------------------------------------------------

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner)
{
    // The handler captures this, so the destructor has to put the previous one back before the
    // object is gone.
    previousHandler_ =
        SetExceptionHandler([this](const std::exception& error) { HandleException(error); });
}

TApplication::~TApplication()
{
    SetExceptionHandler(std::move(previousHandler_));
    mainForm_ = nullptr;
}

String TApplication::ExeName() const
{
    return ProgramFilePath();
}

void TApplication::FormCreated(TCustomForm* form)
{
    // Set before AfterConstruction, so that the first form's OnCreate already finds itself as
    // MainForm.
    if (!mainForm_)
        mainForm_ = form;
    form->AfterConstruction();
}

void TApplication::Notification(TComponent* component, bool inserting)
{
    TComponent::Notification(component, inserting);
    if (!inserting && component == mainForm_)
        mainForm_ = nullptr;
    // A form deleted directly after Release is dropped from the list here, so FreeReleasedForms
    // does not delete it a second time.
    if (!inserting)
        released_.erase(std::remove(released_.begin(), released_.end(), component),
                        released_.end());
}

void TApplication::Run()
{
    if (mainForm_ && showMainForm_)
        CallGuarded([&] { mainForm_->Show(); });
    // A Terminate made while the main form was being shown keeps the loop from starting.
    while (!terminated_)
    {
        FormService().RunMainLoop(*this);
        if (!terminated_)
            break; // the loop service ended without a terminate (headless runs)
    }
}

// The :: selects the free function; without it the name would find this method and recurse without
// end.
void TApplication::ProcessMessages()
{
    ::ProcessMessages();
    // Comes after the events, so forms released by their handlers are freed in the same call.
    FreeReleasedForms();
}

void TApplication::Terminate()
{
    terminated_ = true;
}

int TApplication::MessageBox(const String& text, const String& caption, int flags)
{
    return ShowMessageBox(text, caption, flags);
}

void TApplication::HandleException(const std::exception& error)
{
    if (OnException)
    {
        // An error thrown by OnException is shown in place of the first one and is not passed to
        // OnException again, which could repeat without end.
        try
        {
            OnException(this, error);
            return;
        }
        catch (const std::exception& nested)
        {
            ShowException(nested);
            return;
        }
    }
    ShowException(error);
}

void TApplication::ShowException(const std::exception& error)
{
    if (dynamic_cast<const EAbort*>(&error))
        return;
    // The platform's own exceptions carry a String; the what() text of other standard exceptions
    // is read as UTF-8.
    const auto* platformError = dynamic_cast<const Exception*>(&error);
    const String text = platformError ? platformError->Message() : FromUtf8(error.what());
    ShowMessageBox(text, title_, MB_OK | MB_ICONSTOP);
}

void TApplication::ReleaseForm(TCustomForm* form)
{
    // Releasing a form twice must list it once, since each entry is deleted.
    if (std::find(released_.begin(), released_.end(), form) == released_.end())
        released_.push_back(form);
}

void TApplication::FreeReleasedForms()
{
    while (!released_.empty())
    {
        // Taken off the list before OnDestroy and delete run. The list is read afresh each round,
        // so forms released by those handlers are freed as well.
        TCustomForm* form = released_.back();
        released_.pop_back();
        form->BeforeDestruction();
        delete form;
    }
}

void TApplication::DestroyForms()
{
    // Released forms owned by the application are still among its components and are deleted
    // below; leaving them listed would have them deleted again later.
    released_.clear();
    // OnDestroy runs for all forms before the first is deleted, so a handler can still reach the
    // other forms. The newest goes first.
    for (int i = ComponentCount() - 1; i >= 0; --i)
        if (auto* form = dynamic_cast<TCustomForm*>(Components(i)))
            form->BeforeDestruction();
    // Relies on each component leaving its owner's list as it is destroyed; the count is read
    // again each round, because one deletion may remove others.
    while (ComponentCount() > 0)
        delete Components(ComponentCount() - 1);
    mainForm_ = nullptr;
    // Lets the application be used again: the next form created becomes the main form, and Run
    // enters its loop.
    terminated_ = false;
}

// ---- TScreen ---------------------------------------------------------------------------------

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner)
{
}

void TScreen::SetCursor(TCursor value)
{
    cursor_ = value;
    ScreenService().SetCursor(value);
}

TRect TScreen::WorkAreaRect() const
{
    return ScreenService().WorkArea();
}
int TScreen::Width() const
{
    return ScreenService().ScreenRect().Width();
}
int TScreen::Height() const
{
    return ScreenService().ScreenRect().Height();
}

TCustomForm* TScreen::Forms(int index) const
{
    // Rejects a negative index before the cast to size_t would turn it into a huge one.
    if (index < 0 || index >= FormCount())
        throw EListError(L"List index out of bounds");
    return forms_[static_cast<size_t>(index)];
}

void TScreen::AddForm(TCustomForm* form)
{
    // Called from the TCustomForm constructor, so the list can hold a form whose derived
    // constructor has not finished.
    forms_.push_back(form);
}

void TScreen::RemoveForm(TCustomForm* form)
{
    forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
    if (activeForm_ == form)
        activeForm_ = nullptr;
}
