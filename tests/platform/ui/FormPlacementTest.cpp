// Where forms appear: their Position at every show, the fit into the screen's work area with
// the window manager's frame, and the default and cancel buttons' keys.

#include "platform/ui/ExtControls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdControls.h"
#include "platform/ui/UIServices.h"
#include "tests/testing/ScriptedServices.h"

#include <gtest/gtest.h>

namespace
{
class FormPlacement : public testing::Test
{
protected:
    void SetUp() override
    {
        // The scripted services go in before the first form is created, so that every form of the
        // test is placed and shown through them.
        previousForms = SetFormService(&forms);
        previousScreen = SetScreenService(&screen);
        screen.SetWorkArea(TRect(0, 0, 1600, 1000));
        // The first form an application creates becomes its main form, which the main-form
        // positions refer to. It also has to be shown, since a hidden one is not used for
        // centring.
        application.CreateForm(main);
        main->SetBounds(100, 100, 600, 400);
        main->Show();
    }
    void TearDown() override
    {
        // The forms are destroyed while the scripted services are still installed; only then do
        // the previous ones return.
        application.DestroyForms();
        SetScreenService(previousScreen);
        SetFormService(previousForms);
    }
    TCheckedFormService forms;
    TScriptedScreenService screen;
    IFormService* previousForms = nullptr;
    IScreenService* previousScreen = nullptr;
    TApplication application{nullptr};
    TForm* main = nullptr;
};

struct TCentringCase
{
    TPosition Position;
    bool OwnedByMain;
    TRect Expected; // of a 200 x 100 form first placed at (5, 5)
};

class FormCentring : public FormPlacement, public testing::WithParamInterface<TCentringCase>
{
};

TEST_P(FormCentring, PlacesTheFormAtEveryShowAsItsPositionSays)
{
    const TCentringCase& c = GetParam();
    TForm* dialog = nullptr;
    // An owned dialog has the main form as its owner. The other belongs to the application, so
    // poOwnerFormCenter finds no owner form and uses the main form.
    if (c.OwnedByMain)
        dialog = NewForm<TForm>(main);
    else
        application.CreateForm(dialog);
    dialog->SetPosition(c.Position);
    for (int show = 0; show < 2; ++show)
    {
        // The bounds are reset before each show, so the second round fails if the position is
        // applied only the first time.
        dialog->SetBounds(5, 5, 200, 100);
        dialog->Show();
        // Centring on the main form gives 100 + (600 - 200) / 2 = 300 and 100 + (400 - 100) / 2 =
        // 250; on the work area it gives 700 and 450.
        EXPECT_EQ(dialog->BoundsRect(), c.Expected) << "show " << show;
        dialog->SetVisible(false);
    }
}

// Work area 1600 x 1000; main window at (100, 100), 600 x 400.
INSTANTIATE_TEST_SUITE_P(
    Positions, FormCentring,
    testing::Values(TCentringCase{poDesigned, false, TRect(5, 5, 205, 105)},
                    TCentringCase{poScreenCenter, false, TRect(700, 450, 900, 550)},
                    TCentringCase{poDesktopCenter, false, TRect(700, 450, 900, 550)},
                    TCentringCase{poMainFormCenter, false, TRect(300, 250, 500, 350)},
                    TCentringCase{poOwnerFormCenter, true, TRect(300, 250, 500, 350)},
                    TCentringCase{poOwnerFormCenter, false, TRect(300, 250, 500, 350)}));

TEST_F(FormPlacement, AMainFormCentredDialogGoesToTheScreenWhileTheMainFormIsHidden)
{
    main->SetVisible(false);
    TForm* dialog = nullptr;
    application.CreateForm(dialog);
    dialog->SetPosition(poMainFormCenter);
    dialog->SetBounds(0, 0, 200, 100);
    dialog->Show();
    EXPECT_EQ(dialog->BoundsRect(), TRect(700, 450, 900, 550));
}

TEST_F(FormPlacement, ADialogTallerThanTheWorkAreaFitsWithItsFrame)
{
    TForm* options = nullptr;
    application.CreateForm(options);
    // The rectangle holds the frame's widths, not a position: 1 pixel left, right and below, and
    // 20 above for the title bar.
    options->SetWindowFrame(TRect(1, 20, 1, 1));
    options->SetPosition(poScreenCenter);
    options->SetBounds(0, 0, 1288, 1000);
    options->Show();
    // Frame and window together are as tall as the work area; the title bar is on it.
    EXPECT_EQ(options->BoundsRect(), TRect(156, 20, 1444, 999));
}

TEST_F(FormPlacement, FittingMovesAWindowAndItsTitleBarBackOnTheScreen)
{
    main->SetWindowFrame(TRect(1, 20, 1, 1));
    main->SetBounds(-3, -41, 600, 400);
    main->FitIntoWorkArea();
    EXPECT_EQ(main->BoundsRect(), TRect(1, 20, 601, 420));
    main->SetBounds(1500, 900, 600, 400);
    main->FitIntoWorkArea();
    // The right edge stops at 1600 - 1 and the bottom at 1000 - 1, to leave room for the frame.
    // The size is kept, so the corner moves to (999, 599).
    EXPECT_EQ(main->BoundsRect(), TRect(999, 599, 1599, 999));
    main->SetWindowState(wsMaximized);
    main->FitIntoWorkArea();
    EXPECT_EQ(main->RestoredBounds(), TRect(999, 599, 1599, 999)) << "a maximized form stays";
}

// ---- Return and Escape ----------------------------------------------------------------------

class DialogKeys : public FormPlacement
{
protected:
    void SetUp() override
    {
        FormPlacement::SetUp();
        application.CreateForm(dialog);
        ok = new TBitBtn(dialog);
        ok->SetParent(dialog);
        ok->SetKind(bkOK);
        memo = new TMemo(dialog);
        memo->SetParent(dialog);
        edit = new TEdit(dialog);
        edit->SetParent(dialog);
    }
    TModalResult PressInModal(TWinControl* at, WORD key)
    {
        forms.QueueModal(
            [at, key](TCustomForm*)
            {
                // The captured key is constant inside the lambda, while KeyDown takes a reference
                // it may set to 0, so it needs a copy.
                WORD k = key;
                at->KeyDown(k, 0);
            });
        return dialog->ShowModal();
    }
    TForm* dialog = nullptr;
    TBitBtn* ok = nullptr;
    TMemo* memo = nullptr;
    TEdit* edit = nullptr;
};

TEST_F(DialogKeys, ReturnClicksTheDefaultButtonButAnEditableMemoKeepsIt)
{
    int clicks = 0;
    ok->OnClick = [&](TObject*) { ++clicks; };
    WORD key = VK_RETURN;
    edit->KeyDown(key, 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(key, 0);
    // The first press used the key up and left 0, so it has to be set again. After the editable
    // memo this is not needed, because that one leaves it alone.
    key = VK_RETURN;
    memo->KeyDown(key, 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(key, VK_RETURN);
    memo->SetReadOnly(true);
    memo->KeyDown(key, 0);
    EXPECT_EQ(clicks, 2) << "a read-only memo takes no line break";
    EXPECT_EQ(key, 0);
    key = VK_RETURN;
    edit->KeyDown(key, ssCtrl);
    EXPECT_EQ(clicks, 2) << "Ctrl+Return is not the dialog's";
    ok->SetEnabled(false);
    key = VK_RETURN;
    edit->KeyDown(key, 0);
    EXPECT_EQ(clicks, 2) << "a disabled default button is not clicked";
}

TEST_F(DialogKeys, ReturnAndEscapeEndAModalDialog)
{
    EXPECT_EQ(PressInModal(edit, VK_RETURN), mrOk);
    EXPECT_EQ(PressInModal(dialog, VK_RETURN), mrOk) << "with no focused control";
    // There is no cancel button yet, so a modal dialog ends with mrCancel on Escape by itself.
    EXPECT_EQ(PressInModal(edit, VK_ESCAPE), mrCancel);
    auto* cancel = new TBitBtn(dialog);
    cancel->SetParent(dialog);
    cancel->SetKind(bkCancel);
    int clicks = 0;
    cancel->OnClick = [&](TObject*) { ++clicks; };
    EXPECT_EQ(PressInModal(edit, VK_ESCAPE), mrCancel);
    // The result is the same as without the button, so only this count shows that Escape now goes
    // through its click.
    EXPECT_EQ(clicks, 1);
}

TEST_F(DialogKeys, EscapeLeavesAModelessFormWithoutACancelButtonAlone)
{
    WORD key = VK_ESCAPE;
    edit->KeyDown(key, 0);
    // The key keeps its value, so it is still there for others to handle.
    EXPECT_EQ(key, VK_ESCAPE);
}

} // namespace
