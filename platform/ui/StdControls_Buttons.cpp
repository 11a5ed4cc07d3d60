// Buttons, check boxes and radio buttons.

#include "platform/ui/Forms.h"
#include "platform/ui/StdControls.h"
#include "platform/ui/StdControlsProps.h"

// ---- Buttons ---------------------------------------------------------------------------------

TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner)
{
    SetTabStop(true);
}

// Passes on a checked state without causing a click: clicksDisabled_ is true while SetCheckedState
// runs, and TCheckBox::SetState and TRadioButton::SetChecked test that flag before they call
// Click.
void TButtonControl::ActionCheckedChanged(bool checked)
{
    clicksDisabled_ = true;
    SetCheckedState(checked);
    clicksDisabled_ = false;
}

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner)
{
    SetBounds(0, 0, 75, 25);
}

const TPropertyTable& TButton::ClassProperties()
{
    using C = TButton;
    static const TPropertyTable table(
        &TWinControl::ClassProperties(),
        {StdControlsProps::CaptionProp<C>(),
         PublishedProp<C>(L"Default", &C::Default, &C::SetDefault),
         PublishedProp<C>(L"Cancel", &C::Cancel, &C::SetCancel),
         PublishedProp<C>(L"ModalResult", &C::ModalResult, &C::SetModalResult)});
    return table;
}

void TButton::Click()
{
    // The result goes to the form before the inherited Click, so whatever that call runs already
    // finds it there and can still replace it. A result of 0, or a button with no TCustomForm
    // above it, leaves the form alone.
    if (modalResult_ != 0)
        if (auto* form = dynamic_cast<TCustomForm*>(GetParentForm(this)))
            form->SetModalResult(modalResult_);
    TButtonControl::Click();
}

TCheckBox::TCheckBox(TComponent* AOwner) : TButtonControl(AOwner)
{
    SetBounds(0, 0, 97, 17);
}

const TPropertyTable& TCheckBox::ClassProperties()
{
    using C = TCheckBox;
    static const TPropertyTable table(
        &TWinControl::ClassProperties(),
        {StdControlsProps::CaptionProp<C>(),
         PublishedProp<C>(L"Checked", &C::Checked, &C::SetChecked),
         PublishedProp<C>(L"State", &C::State, &C::SetState),
         PublishedProp<C>(L"AllowGrayed", &C::AllowGrayed, &C::SetAllowGrayed),
         PublishedProp<C>(L"Alignment", &C::Alignment, &C::SetAlignment)});
    return table;
}

void TCheckBox::SetState(TCheckBoxState value)
{
    if (value == state_)
        return;
    // Stored before Changed and Click, so both work with the new state.
    state_ = value;
    // Announced as Checked for all three states, a move to cbGrayed included.
    Changed(L"Checked");
    if (!clicksDisabled_)
        Click();
}

void TCheckBox::Toggle()
{
    // With allowGrayed_ the cycle is unchecked, checked, grayed, unchecked; without it the grayed
    // step is skipped. A box that is already grayed goes to unchecked either way.
    switch (state_)
    {
    case cbUnchecked:
        SetState(cbChecked);
        break;
    case cbChecked:
        SetState(allowGrayed_ ? cbGrayed : cbUnchecked);
        break;
    case cbGrayed:
        SetState(cbUnchecked);
        break;
    }
}

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner)
{
    SetBounds(0, 0, 113, 17);
}

const TPropertyTable& TRadioButton::ClassProperties()
{
    using C = TRadioButton;
    static const TPropertyTable table(
        &TWinControl::ClassProperties(),
        {StdControlsProps::CaptionProp<C>(),
         PublishedProp<C>(L"Checked", &C::Checked, &C::SetChecked),
         PublishedProp<C>(L"Alignment", &C::Alignment, &C::SetAlignment)});
    return table;
}

void TRadioButton::SetChecked(bool value)
{
    if (value == checked_)
        return;
    checked_ = value;
    // The tab stop follows the check, so a button that loses its check also leaves the tab order.
    SetTabStop(value);
    Changed(L"Checked");
    if (!value)
        return;
    // Only direct children of the same parent form a group. The nested SetChecked(false) returns
    // before this loop, so clearing a sibling neither recurses further nor clicks.
    if (TWinControl* parent = Parent())
        for (int i = 0; i < parent->ControlCount(); ++i)
            if (auto* sibling = dynamic_cast<TRadioButton*>(parent->Controls(i)))
                if (sibling != this)
                    sibling->SetChecked(false);
    if (!clicksDisabled_)
        Click();
}
