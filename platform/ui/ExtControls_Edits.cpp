// Labelled edits, masked edits and date-time pickers.

#include "platform/ui/ExtControls.h"
#include "platform/ui/ExtControlsProps.h"

// ---- TLabeledEdit ----------------------------------------------------------------------------

const TPropertyTable& TBoundLabel::ClassProperties()
{
    // The bound label publishes its texts but not its position, which follows the edit.
    using C = TBoundLabel;
    static const TPropertyTable table(
        &TComponent::ClassProperties(),
        {ExtControlsProps::CaptionProp<C>(),
         PublishedProp<C>(
             L"Hint", [](const C& c) { return c.Hint(); }, &C::SetHint)});
    return table;
}

TCustomLabeledEdit::TCustomLabeledEdit(TComponent* AOwner) : TCustomEdit(AOwner)
{
    // The edit is the label's owner, but not its parent: SetParent() puts the label beside the
    // edit in the same parent.
    editLabel_ = new TBoundLabel(this);
    editLabel_->SetName(L"SubLabel");
    editLabel_->SetCaption(L"");
    PlaceLabel();
}

const TPropertyTable& TCustomLabeledEdit::ClassProperties()
{
    using C = TCustomLabeledEdit;
    // EditLabel has no setter: the label object cannot be replaced through the property table,
    // only its own published texts can be changed.
    static const TPropertyTable table(
        &TWinControl::ClassProperties(),
        {PublishedProp<C>(L"Text", &C::Text, &C::SetText),
         PublishedProp<C>(L"EditLabel", &C::EditLabel),
         PublishedProp<C>(L"LabelPosition", &C::LabelPosition, &C::SetLabelPosition),
         PublishedProp<C>(L"LabelSpacing", &C::LabelSpacing, &C::SetLabelSpacing),
         PublishedProp<C>(L"ReadOnly", &C::ReadOnly, &C::SetReadOnly)});
    return table;
}

void TCustomLabeledEdit::SetLabelPosition(TLabelPosition value)
{
    labelPosition_ = value;
    PlaceLabel();
}

void TCustomLabeledEdit::SetLabelSpacing(int value)
{
    labelSpacing_ = value;
    PlaceLabel();
}

// The label must share the edit's parent because PlaceLabel() computes its position from the
// edit's Left and Top, which are relative to that parent. It is placed after both have moved.
void TCustomLabeledEdit::SetParent(TWinControl* value)
{
    TCustomEdit::SetParent(value);
    if (editLabel_)
        editLabel_->SetParent(value);
    PlaceLabel();
}

// Runs after the inherited handling, so the label is placed from the edit's final bounds. Only the
// label is moved here, not the edit, so this does not trigger itself.
void TCustomLabeledEdit::BoundsChanged(int oldClientWidth, int oldClientHeight)
{
    TCustomEdit::BoundsChanged(oldClientWidth, oldClientHeight);
    PlaceLabel();
}

// The label is a sibling, not a child, so hiding the edit would leave it on screen. Visibility is
// therefore passed on explicitly, as is the enabled state in SetEnabled().
void TCustomLabeledEdit::SetVisible(bool value)
{
    TCustomEdit::SetVisible(value);
    if (editLabel_)
        editLabel_->SetVisible(value);
}

void TCustomLabeledEdit::SetEnabled(bool value)
{
    TCustomEdit::SetEnabled(value);
    if (editLabel_)
        editLabel_->SetEnabled(value);
}

// Moves the label next to the edit and keeps the label's current size. It has to run after each
// change of parent, bounds, position or spacing, since nothing else here ties the two together.
void TCustomLabeledEdit::PlaceLabel()
{
    if (!editLabel_)
        return;
    const int lw = editLabel_->Width();
    const int lh = editLabel_->Height();
    switch (labelPosition_)
    {
    case lpAbove:
        // Left edges are aligned. With Top 50, a label 15 high and a spacing of 3, the label
        // starts at 50 - 15 - 3 = 32.
        editLabel_->SetBounds(Left(), Top() - lh - labelSpacing_, lw, lh);
        break;
    case lpBelow:
        editLabel_->SetBounds(Left(), Top() + Height() + labelSpacing_, lw, lh);
        break;
    case lpLeft:
        // Centred vertically on the edit: heights 23 and 15 give an offset of (23 - 15) / 2 = 4. A
        // label taller than the edit gets a negative offset and sticks out above and below.
        editLabel_->SetBounds(Left() - lw - labelSpacing_, Top() + (Height() - lh) / 2, lw, lh);
        break;
    case lpRight:
        editLabel_->SetBounds(Left() + Width() + labelSpacing_, Top() + (Height() - lh) / 2, lw,
                              lh);
        break;
    }
}

// ---- TMaskEdit -------------------------------------------------------------------------------

void TCustomMaskEdit::SetEditMask(const String& value)
{
    editMask_ = value;
    Changed(L"EditMask");
}

const TPropertyTable& TMaskEdit::ClassProperties()
{
    using C = TMaskEdit;
    static const TPropertyTable table(
        &TWinControl::ClassProperties(),
        {PublishedProp<C>(L"Text", &C::Text, &C::SetText),
         PublishedProp<C>(
             L"EditMask", [](const C& c) { return c.EditMask(); }, &C::SetEditMask),
         PublishedProp<C>(L"ReadOnly", &C::ReadOnly, &C::SetReadOnly)});
    return table;
}

// ---- TDateTimePicker ---------------------------------------------------------------------------

TDateTimePicker::TDateTimePicker(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 186, 23);
}

const TPropertyTable& TDateTimePicker::ClassProperties()
{
    using C = TDateTimePicker;
    static const TPropertyTable table(
        &TWinControl::ClassProperties(),
        {PublishedProp<C>(L"ShowCheckbox", &C::ShowCheckbox, &C::SetShowCheckbox),
         PublishedProp<C>(L"Checked", &C::Checked, &C::SetChecked)});
    return table;
}

// Stores a new value and tells both the property listeners and OnChange. Assignments from code
// raise the event just as any other caller does.
void TDateTimePicker::SetDateTime(TDateTime value)
{
    // Besides saving work, this ends recursion: the value is stored before OnChange fires, so a
    // handler that assigns the same value again returns here.
    if (value == dateTime_)
        return;
    dateTime_ = value;
    Changed(L"DateTime");
    FireEvent(OnChange, this);
}

void TDateTimePicker::SetShowCheckbox(bool value)
{
    showCheckbox_ = value;
    Changed(L"ShowCheckbox");
}

// The check state is kept independently of ShowCheckbox, so it can be set while the box is hidden
// and survives hiding and showing it.
void TDateTimePicker::SetChecked(bool value)
{
    checked_ = value;
    Changed(L"Checked");
}
