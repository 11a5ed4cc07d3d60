// Labels, group boxes, scroll bars and static texts.

#include "platform/ui/StdControls.h"
#include "platform/ui/StdControlsProps.h"

// ---- Labels ----------------------------------------------------------------------------------

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 65, 17);
}

const TPropertyTable& TCustomLabel::ClassProperties()
{
    using C = TCustomLabel;
    // The table is built on the first call and reused afterwards. It extends the table of
    // TControl, not TWinControl, because a label derives from TGraphicControl.
    static const TPropertyTable table(
        &TControl::ClassProperties(),
        {StdControlsProps::CaptionProp<C>(),
         PublishedProp<C>(L"Alignment", &C::Alignment, &C::SetAlignment),
         PublishedProp<C>(L"AutoSize", &C::AutoSize, &C::SetAutoSize),
         PublishedProp<C>(L"WordWrap", &C::WordWrap, &C::SetWordWrap),
         PublishedProp<C>(L"Transparent", &C::Transparent, &C::SetTransparent),
         PublishedProp<C>(L"Layout", &C::Layout, &C::SetLayout)});
    return table;
}

// Like the label's other setters here, this one has no equality test: Changed goes out even when
// the value stays the same.
void TCustomLabel::SetAlignment(TAlignment value)
{
    alignment_ = value;
    Changed(L"Alignment");
}

void TCustomLabel::SetAutoSize(bool value)
{
    autoSize_ = value;
    Changed(L"AutoSize");
}

void TCustomLabel::SetWordWrap(bool value)
{
    wordWrap_ = value;
    Changed(L"WordWrap");
}

void TCustomLabel::SetTransparent(bool value)
{
    transparent_ = value;
    Changed(L"Transparent");
}

void TCustomLabel::SetLayout(TTextLayout value)
{
    layout_ = value;
    Changed(L"Layout");
}

void TCustomLabel::Notification(TComponent* component, bool inserting)
{
    TGraphicControl::Notification(component, inserting);
    // The label refers to focusControl_ without owning it. When that component is reported as
    // removed, the pointer has to be dropped here, or it would be left pointing at a destroyed
    // control.
    if (!inserting && component == focusControl_)
        focusControl_ = nullptr;
}

// ---- Group box, scroll bar, static text ------------------------------------------------------

const TPropertyTable& TGroupBox::ClassProperties()
{
    // Caption is the one property added to those inherited from TWinControl.
    static const TPropertyTable table(&TWinControl::ClassProperties(),
                                      {StdControlsProps::CaptionProp<TGroupBox>()});
    return table;
}

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 121, 17);
}

const TPropertyTable& TScrollBar::ClassProperties()
{
    using C = TScrollBar;
    static const TPropertyTable table(
        &TWinControl::ClassProperties(),
        {PublishedProp<C>(L"Kind", &C::Kind, &C::SetKind),
         PublishedProp<C>(L"Min", &C::Min, &C::SetMin),
         PublishedProp<C>(L"Max", &C::Max, &C::SetMax),
         PublishedProp<C>(L"Position", &C::Position, &C::SetPosition)});
    return table;
}

void TScrollBar::SetKind(TScrollBarKind value)
{
    // Only the kind is stored; this method does not swap width and height, so a caller that turns
    // the bar has to set fitting bounds itself.
    kind_ = value;
    Changed(L"Kind");
}

void TScrollBar::SetMin(int value)
{
    // Minimum, maximum and position are kept together in range_; the setters change it there and
    // leave the announcements to RangeChanged.
    range_.SetMin(value);
    RangeChanged();
}

void TScrollBar::SetMax(int value)
{
    range_.SetMax(value);
    RangeChanged();
}

void TScrollBar::RangeChanged()
{
    // The range is announced before the position, so a listener hears of the new limits first. The
    // position held by range_ then goes through SetPosition, which announces Position and fires
    // OnChange only if range_.SetPosition answers true.
    Changed(L"Range");
    SetPosition(range_.Position());
}

void TScrollBar::SetPosition(int value)
{
    // range_ decides whether the value counts as a change; on false nothing is announced. On true
    // OnChange fires, no matter whether the program or the user moved the bar.
    if (!range_.SetPosition(value))
        return;
    Changed(L"Position");
    FireEvent(OnChange, this);
}

TStaticText::TStaticText(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 65, 17);
}

const TPropertyTable& TStaticText::ClassProperties()
{
    using C = TStaticText;
    static const TPropertyTable table(
        &TWinControl::ClassProperties(),
        {StdControlsProps::CaptionProp<C>(),
         PublishedProp<C>(L"Alignment", &C::Alignment, &C::SetAlignment),
         PublishedProp<C>(L"BorderStyle", &C::BorderStyle, &C::SetBorderStyle),
         PublishedProp<C>(L"Transparent", &C::Transparent, &C::SetTransparent),
         PublishedProp<C>(L"AutoSize", &C::AutoSize, &C::SetAutoSize)});
    return table;
}

void TStaticText::SetAlignment(TAlignment value)
{
    // Stored and announced without comparing with the old value, as in the border style and
    // transparency setters below.
    alignment_ = value;
    Changed(L"Alignment");
}

void TStaticText::SetBorderStyle(TStaticBorderStyle value)
{
    borderStyle_ = value;
    Changed(L"BorderStyle");
}

void TStaticText::SetTransparent(bool value)
{
    transparent_ = value;
    Changed(L"Transparent");
}
