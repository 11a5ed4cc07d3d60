#pragma once
// Forms, the application object and the screen. A form is a top-level window; the application
// owns the forms (created with CreateForm), runs the message loop through the loop service,
// and holds the one exception display every guarded event handler ends in.

#include "platform/ui/Control.h"

#include <new>

class TMainMenu;

// A windowed control whose content can scroll (forms and scroll boxes).
class TScrollingWinControl : public TWinControl
{
    VX_CLASS(TScrollingWinControl, TWinControl)

public:
    using TWinControl::TWinControl;
};

enum TPosition
{
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};

enum TWindowState
{
    wsNormal,
    wsMinimized,
    wsMaximized
};

enum TCloseAction
{
    caNone,
    caHide,
    caFree,
    caMinimize
};

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrClose = 8;

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TCustomForm : public TScrollingWinControl
{
    VX_CLASS(TCustomForm, TScrollingWinControl)
    VX_PROPERTIES()

public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;

    TPosition Position() const { return position_; }
    void SetPosition(TPosition value);
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle value);
    TWindowState WindowState() const { return windowState_; }
    void SetWindowState(TWindowState value);
    // The bounds the form has in the normal state (also while maximized or minimized).
    TRect RestoredBounds() const;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    bool KeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool value) { keyPreview_ = value; }
    TMainMenu* Menu() const { return menu_; }
    void SetMenu(TMainMenu* value);
    // The control that has the focus when the form shows (set by SetFocus too).
    TWinControl* ActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* value);

    // Centres the form as Position says and fits it into the work area; run at every show.
    void PlaceForShow();

    TModalResult ModalResult() const { return modalResult_; }
    // While the form is modal, a non-zero result ends the modal loop.
    void SetModalResult(TModalResult value);
    bool Modal() const { return modal_; }

    // Showing a hidden form fires OnShow before the window appears; hiding a shown one fires
    // OnHide.
    void SetVisible(bool value) override;
    void Show();
    // Runs the modal loop of the form service until ModalResult is set and the form agrees to
    // close (OnCloseQuery, OnClose); returns ModalResult.
    TModalResult ShowModal();
    // A modal form: ModalResult := mrCancel. Otherwise OnCloseQuery may refuse; then OnClose
    // decides (hide, free later, minimize, nothing); closing the main form ends the application.
    void Close();
    // OnCloseQuery's answer (true without a handler).
    virtual bool CloseQuery();
    // Return clicks the focused button, else the default button; Escape clicks the cancel
    // button, and cancels a modal form that has none. True when the key was used.
    bool DialogKey(WORD key, TWinControl* focused);
    // Frees the form when the application next processes messages.
    void Release();
    void BringToFront();

    // The non-client frame the real window adds (set by the peer; none without one).
    void SetFrameInsets(const TRect& insets);
    // The window manager's decoration around the bounds (title bar, borders), set by the peer
    // once the window is framed; none without one.
    const TRect& WindowFrame() const { return windowFrame_; }
    void SetWindowFrame(const TRect& margins) { windowFrame_ = margins; }
    // Shrinks the form when it and its frame are larger than the screen's work area, then
    // moves it inside; a form in the normal state only.
    void FitIntoWorkArea();

    // Runs OnCreate; called once the form's constructor has finished (CreateForm does it).
    void AfterConstruction();
    // Runs OnDestroy; called before the form is freed by the application.
    void BeforeDestruction();

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

protected:
    TRect ClientInsets() const override { return frameInsets_; }
    void Notification(TComponent* component, bool inserting) override;

private:
    // OnCloseQuery then OnClose for the end of a modal loop; true when the form may close.
    bool CloseModal();
    // The application that owns the form, else the global one.
    class TApplication* OwningApplication() const;
    // Gives the shown window's focus to the active control, when that can take it.
    void FocusActiveControl();
    // The form whose window a centred form is placed on; null for the screen.
    const TCustomForm* CentringForm() const;

    TPosition position_ = poDesigned;
    TFormBorderStyle borderStyle_ = bsSizeable;
    TWindowState windowState_ = wsNormal;
    TRect restoredBounds_;
    bool keyPreview_ = false;
    TMainMenu* menu_ = nullptr;
    TWinControl* activeControl_ = nullptr;
    TModalResult modalResult_ = mrNone;
    bool modal_ = false;
    bool created_ = false;
    bool destroyed_ = false;
    TRect frameInsets_;
    TRect windowFrame_;
};

class TForm : public TCustomForm
{
    VX_CLASS(TForm, TCustomForm)

public:
    using TCustomForm::TCustomForm;
};

// Creates a form with new and runs its OnCreate once constructed (forms made outside
// CreateForm, such as dialogs created when needed).
template <class T, class... Args> T* NewForm(Args&&... args)
{
    T* form = new T(std::forward<Args>(args)...);
    form->AfterConstruction();
    return form;
}

using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;

class TApplication : public TComponent
{
    VX_CLASS(TApplication, TComponent)

public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    const String& Title() const { return title_; }
    void SetTitle(const String& value) { title_ = value; }
    // Full path of the running program.
    String ExeName() const;
    TCustomForm* MainForm() const { return mainForm_; }
    bool MainFormOnTaskBar() const { return mainFormOnTaskBar_; }
    void SetMainFormOnTaskBar(bool value) { mainFormOnTaskBar_ = value; }
    bool ShowMainForm() const { return showMainForm_; }
    void SetShowMainForm(bool value) { showMainForm_ = value; }

    void Initialize() {}
    // Two-phase creation: the reference is set to the form's storage before the form's
    // constructor runs, so code in the constructor may already reach the form through it. The
    // first form created becomes the main form. The form's OnCreate runs after its constructor.
    template <class T> void CreateForm(T*& reference)
    {
        void* storage = ::operator new(sizeof(T));
        reference = static_cast<T*>(storage);
        try
        {
            new (storage) T(this);
        }
        catch (...)
        {
            reference = nullptr;
            ::operator delete(storage);
            throw;
        }
        FormCreated(reference);
    }

    // Shows the main form and runs the loop service until Terminate.
    void Run();
    // Runs pending thread calls and user-interface events, and frees released forms.
    void ProcessMessages();
    void Terminate();
    bool Terminated() const { return terminated_; }
    // The platform's message box with numeric flags; returns the button id.
    int MessageBox(const String& text, const String& caption, int flags);
    // OnException if set, else the exception display (EAbort is silent).
    void HandleException(const std::exception& error);
    void ShowException(const std::exception& error);
    // Forms released with TCustomForm::Release are freed by ProcessMessages.
    void ReleaseForm(TCustomForm* form);
    // Frees every form (OnDestroy first), as the end of the program does.
    void DestroyForms();

    TExceptionEvent OnException;

protected:
    void Notification(TComponent* component, bool inserting) override;

private:
    void FormCreated(TCustomForm* form);
    void FreeReleasedForms();

    String title_;
    TCustomForm* mainForm_ = nullptr;
    bool mainFormOnTaskBar_ = false;
    bool showMainForm_ = true;
    bool terminated_ = false;
    std::vector<TCustomForm*> released_;
    TExceptionHandler previousHandler_;
};

extern TApplication* Application;

class TScreen : public TComponent
{
    VX_CLASS(TScreen, TComponent)

public:
    explicit TScreen(TComponent* AOwner);
    TCursor Cursor() const { return cursor_; }
    // Passed on to the screen service (the busy cursor of long operations).
    void SetCursor(TCursor value);
    // The primary screen less the task bar, from the screen service.
    TRect WorkAreaRect() const;
    int WorkAreaLeft() const { return WorkAreaRect().Left; }
    int WorkAreaTop() const { return WorkAreaRect().Top; }
    int WorkAreaWidth() const { return WorkAreaRect().Width(); }
    int WorkAreaHeight() const { return WorkAreaRect().Height(); }
    int Width() const;
    int Height() const;
    // The forms that exist, in creation order.
    int FormCount() const { return static_cast<int>(forms_.size()); }
    TCustomForm* Forms(int index) const;
    TCustomForm* ActiveForm() const { return activeForm_; }
    void SetActiveForm(TCustomForm* form) { activeForm_ = form; }

private:
    friend class TCustomForm;
    void AddForm(TCustomForm* form);
    void RemoveForm(TCustomForm* form);

    TCursor cursor_ = crDefault;
    std::vector<TCustomForm*> forms_;
    TCustomForm* activeForm_ = nullptr;
};

extern TScreen* Screen;
