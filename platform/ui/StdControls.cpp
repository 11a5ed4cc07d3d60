// Labels, edits, memos, buttons, check boxes, radio buttons, combo and list boxes, group
// boxes, scroll bars and static texts.

#include "platform/ui/StdControls.h"

#include "platform/core/SysUtils.h"
#include "platform/ui/Forms.h"

#include <algorithm>

namespace
{
// Reads through the TControl base, so one getter serves every class below that publishes a
// Caption.
String CaptionOf(const TControl& c)
{
    return c.Caption();
}

// Builds the Caption entry of class C from the shared getter and the setter C inherits, ready to
// go into that class's property table.
template <class C> TPropInfo CaptionProp()
{
    return PublishedProp<C>(
        L"Caption", [](const C& c) { return CaptionOf(c); }, &C::SetCaption);
}
} // namespace

// ---- Labels ----------------------------------------------------------------------------------

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 65, 17);
}

const TPropertyTable& TCustomLabel::ClassProperties()
{
    using C = TCustomLabel;
    // Built once, on the first call, and shared by all later callers. The first argument links to
    // the ancestor's table, so only the properties added at this level are listed here.
    static const TPropertyTable table(
        &TControl::ClassProperties(),
        {CaptionProp<C>(), PublishedProp<C>(L"Alignment", &C::Alignment, &C::SetAlignment),
         PublishedProp<C>(L"AutoSize", &C::AutoSize, &C::SetAutoSize),
         PublishedProp<C>(L"WordWrap", &C::WordWrap, &C::SetWordWrap),
         PublishedProp<C>(L"Transparent", &C::Transparent, &C::SetTransparent),
         PublishedProp<C>(L"Layout", &C::Layout, &C::SetLayout)});
    return table;
}

// The label setters store and announce without comparing first, so assigning the current value
// again still calls Changed.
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

// focusControl_ is a plain pointer to a control the label does not own. When that component is
// reported as removed the pointer is dropped, otherwise it would be left dangling.
void TCustomLabel::Notification(TComponent* component, bool inserting)
{
    TGraphicControl::Notification(component, inserting);
    if (!inserting && component == focusControl_)
        focusControl_ = nullptr;
}

// ---- Edits -----------------------------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner)
{
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 121, 23);
}

// Equal text returns early, so assigning the same value neither moves the caret nor fires
// OnChange.
void TCustomEdit::SetText(const String& value)
{
    if (value == text_)
        return;
    // The new text must be stored before the selection, because StoreSelection clamps against the
    // length of Text(). If the caret was at 5 and typing leaves "abc", it ends up at 3.
    text_ = value;
    // The user's caret stays where the typing left it; the peer reports it.
    if (typing_)
        StoreSelection(selStart_, selLength_);
    else
        StoreSelection(0, 0);
    // Text and selection are both final by now, so an OnChange handler that reads them sees the
    // new state.
    Changed(L"Text");
    Change();
}

// Compares through the virtual Text(), so the same path serves a memo, whose text lives in its
// lines. The actual change and its OnChange come from SetText.
void TCustomEdit::UserSetText(const String& value)
{
    if (value == Text())
        return;
    // Set before SetText, so that an OnChange handler already finds Modified true.
    modified_ = true;
    typing_ = true;
    // An exception from below, for instance out of a change handler, must not leave typing_ set:
    // later assignments in code would then keep the old caret instead of moving it to the start.
    try
    {
        SetText(value);
    }
    catch (...)
    {
        typing_ = false;
        throw;
    }
    typing_ = false;
}

// The start is limited again because a memo's lines can shrink without passing through
// StoreSelection, and substr throws when the start lies beyond the end. A length that runs past
// the end is simply cut by substr.
String TCustomEdit::SelText() const
{
    const String text = Text();
    return text.substr(std::min<size_t>(size_t(selStart_), text.size()), size_t(selLength_));
}

// Keeps 0 <= start <= size and start + length <= size. The start is clamped first because the room
// for the length depends on it: with five characters, (3, 10) becomes (3, 2) and (9, 1) becomes
// (5, 0). Negative values become 0.
void TCustomEdit::StoreSelection(int start, int length)
{
    const int size = static_cast<int>(Text().size());
    selStart_ = std::clamp(start, 0, size);
    selLength_ = std::clamp(length, 0, size - selStart_);
}

// The route for selections made in code: unlike UserSetSelection it also announces the change.
void TCustomEdit::Select(int start, int length)
{
    StoreSelection(start, length);
    Changed(L"Selection");
}

// Stores the selection without calling Changed, since it comes from the user's side and need not
// be announced back.
void TCustomEdit::UserSetSelection(int start, int length)
{
    StoreSelection(start, length);
}

void TCustomEdit::Change()
{
    FireEvent(OnChange, this);
}

void TCustomEdit::SetReadOnly(bool value)
{
    readOnly_ = value;
    Changed(L"ReadOnly");
}

void TCustomEdit::SetPasswordChar(wchar_t value)
{
    passwordChar_ = value;
    Changed(L"PasswordChar");
}

void TCustomEdit::SetBorderStyle(TBorderStyle value)
{
    borderStyle_ = value;
    Changed(L"BorderStyle");
}

const TPropertyTable& TEdit::ClassProperties()
{
    using C = TEdit;
    // Links straight to TWinControl's table, since TCustomEdit declares no properties of its own.
    // A property meant for both edits and memos has to be listed in both tables.
    static const TPropertyTable table(
        &TWinControl::ClassProperties(),
        {PublishedProp<C>(L"Text", &C::Text, &C::SetText),
         PublishedProp<C>(L"ReadOnly", &C::ReadOnly, &C::SetReadOnly),
         PublishedProp<C>(L"MaxLength", &C::MaxLength, &C::SetMaxLength),
         PublishedProp<C>(L"BorderStyle", &C::BorderStyle, &C::SetBorderStyle)});
    return table;
}

// ---- Memo ------------------------------------------------------------------------------------

TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner)
{
    SetBounds(0, 0, 185, 89);
    // Every change of the list arrives here, whether made through Lines, SetLines or SetText. This
    // is the one place where a memo announces new text and fires OnChange.
    lines_.OnChange = [this](TObject*)
    {
        Changed(L"Lines");
        Change();
    };
}

TCustomMemo::~TCustomMemo()
{
    // The list is destroyed after this body has run. Unhooking it first keeps a late notification
    // from calling into a memo that is already being torn down.
    lines_.OnChange = nullptr;
}

const TPropertyTable& TCustomMemo::ClassProperties()
{
    using C = TCustomMemo;
    // Lines has no setter here: the getter hands out the list itself, and callers edit it in
    // place. The const_cast is needed because getters receive a const object while the list must
    // stay writable.
    static const TPropertyTable table(
        &TWinControl::ClassProperties(),
        {PublishedProp<C>(L"Lines", [](const C& c) { return const_cast<C&>(c).Lines(); }),
         PublishedProp<C>(L"ReadOnly", &C::ReadOnly, &C::SetReadOnly),
         PublishedProp<C>(L"ScrollBars", &C::ScrollBars, &C::SetScrollBars),
         PublishedProp<C>(L"WordWrap", &C::WordWrap, &C::SetWordWrap)});
    return table;
}

// A null list empties the memo.
void TCustomMemo::SetLines(const TStrings* value)
{
    if (value)
        lines_.Assign(*value);
    else
        lines_.Clear();
}

String TCustomMemo::Text() const
{
    // The control's text has no line break after the last line, as the platform's memo.
    String text = lines_.Text();
    // Just one break is removed, so an empty last line survives: "a\n\n" becomes "a\n".
    if (!text.empty() && text.back() == L'\n')
        text.pop_back();
    return text;
}

// Does not call Change itself: the list's OnChange hook does so, and a second call would fire the
// event twice. The base class's text_ plays no part in a memo.
void TCustomMemo::SetText(const String& value)
{
    if (value == Text())
        return;
    lines_.SetText(value);
}

void TCustomMemo::SetScrollBars(TScrollStyle value)
{
    scrollBars_ = value;
    Changed(L"ScrollBars");
}

void TCustomMemo::SetWordWrap(bool value)
{
    wordWrap_ = value;
    Changed(L"WordWrap");
}

// ---- Buttons ---------------------------------------------------------------------------------

TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner)
{
    // Push buttons and check boxes keep this default; a radio button replaces it with its checked
    // state each time that changes.
    SetTabStop(true);
}

// Takes over the check state of an action. The flag is read by the check box and radio button
// setters, which then update without calling Click; otherwise a state pushed by the action would
// come back as a click. For a plain button SetCheckedState does nothing.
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
        {CaptionProp<C>(), PublishedProp<C>(L"Default", &C::Default, &C::SetDefault),
         PublishedProp<C>(L"Cancel", &C::Cancel, &C::SetCancel),
         PublishedProp<C>(L"ModalResult", &C::ModalResult, &C::SetModalResult)});
    return table;
}

void TButton::Click()
{
    // Zero means the button has no modal result. The result is set before the inherited Click, so
    // a click handler can still replace it. Without a parent form of type TCustomForm this step is
    // skipped and the click still runs.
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
        {CaptionProp<C>(), PublishedProp<C>(L"Checked", &C::Checked, &C::SetChecked),
         PublishedProp<C>(L"State", &C::State, &C::SetState),
         PublishedProp<C>(L"AllowGrayed", &C::AllowGrayed, &C::SetAllowGrayed),
         PublishedProp<C>(L"Alignment", &C::Alignment, &C::SetAlignment)});
    return table;
}

// The new state is stored before Click, so handlers read the new value. Changes made in code click
// as well, unless an action is pushing its state.
void TCheckBox::SetState(TCheckBoxState value)
{
    if (value == state_)
        return;
    state_ = value;
    // Changes to and from grayed are announced under this name too; there is no separate one for
    // State.
    Changed(L"Checked");
    if (!clicksDisabled_)
        Click();
}

// With AllowGrayed the cycle is unchecked, checked, grayed, unchecked; without it, grayed is left
// out. A box that was set to grayed in code still moves on to unchecked. The click comes from
// SetState.
void TCheckBox::Toggle()
{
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
        {CaptionProp<C>(), PublishedProp<C>(L"Checked", &C::Checked, &C::SetChecked),
         PublishedProp<C>(L"Alignment", &C::Alignment, &C::SetAlignment)});
    return table;
}

// Checking one button calls this method on its siblings with false. Those calls return before the
// loop, so the recursion is one level deep and unchecking never clicks.
void TRadioButton::SetChecked(bool value)
{
    if (value == checked_)
        return;
    checked_ = value;
    // The tab stop follows the check, so tabbing into a group lands on its checked button.
    SetTabStop(value);
    Changed(L"Checked");
    if (!value)
        return;
    // The group is made up of the direct children of the same parent; radio buttons inside another
    // container form their own group. A button without a parent has no siblings to uncheck.
    if (TWinControl* parent = Parent())
        for (int i = 0; i < parent->ControlCount(); ++i)
            if (auto* sibling = dynamic_cast<TRadioButton*>(parent->Controls(i)))
                if (sibling != this)
                    sibling->SetChecked(false);
    // Comes after the loop, so a click handler finds the siblings already unchecked.
    if (!clicksDisabled_)
        Click();
}

// ---- Combo boxes -----------------------------------------------------------------------------

TControlStrings::TControlStrings(std::function<void()> changed)
{
    // Adapts the plain callback to the list's event and drops the sender, as the owning control
    // knows which list it is.
    OnChange = [changed = std::move(changed)](TObject*) { changed(); };
}

TCustomCombo::TCustomCombo(TComponent* AOwner)
    : TWinControl(AOwner), items_([this] { ItemsChanged(); })
{
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 145, 23);
}

TCustomCombo::~TCustomCombo()
{
    // text_ is declared after items_ and so destroyed before it. A notification from the dying
    // list would reach ItemsChanged and touch a string that no longer exists.
    items_.OnChange = nullptr;
}

void TCustomCombo::SetItems(const TStrings* value)
{
    if (value)
        items_.Assign(*value);
    else
        items_.Clear();
}

// The selection is a position, not an item. With A, B, C and index 1, deleting A leaves index 1,
// which is now C, and the text follows. If the index falls off the end it becomes -1, and an
// editable combo keeps its text.
void TCustomCombo::ItemsChanged()
{
    if (itemIndex_ >= items_.Count())
        itemIndex_ = -1;
    if (itemIndex_ >= 0)
        text_ = items_.Strings(itemIndex_);
    Changed(L"Items");
}

void TCustomCombo::SetItemIndex(int value)
{
    // Normalized before the comparison, so a bad index counts as no change when nothing is
    // selected.
    if (value < 0 || value >= items_.Count())
        value = -1;
    if (value == itemIndex_)
        return;
    itemIndex_ = value;
    // Selecting none clears the text of a drop-down list only; in an editable combo what was typed
    // stays.
    if (value >= 0)
        text_ = items_.Strings(value);
    else if (style_ == csDropDownList)
        text_.clear();
    Changed(L"ItemIndex");
}

// Only csDropDownList derives its text from the selected item. All other styles, the owner-draw
// ones included, answer text_.
String TCustomCombo::Text() const
{
    if (style_ == csDropDownList)
        return itemIndex_ >= 0 ? items_.Strings(itemIndex_) : String();
    return text_;
}

void TCustomCombo::SetText(const String& value)
{
    if (style_ == csDropDownList)
    {
        // A text that matches no item leaves the current selection as it was.
        const int index = items_.IndexOf(value);
        if (index >= 0)
            SetItemIndex(index);
        return;
    }
    if (value == text_)
        return;
    text_ = value;
    // An edited text that differs from the selected item drops the selection. The reverse does not
    // happen: text that equals some item does not select it.
    if (itemIndex_ >= 0 && items_.Strings(itemIndex_) != value)
        itemIndex_ = -1;
    Changed(L"Text");
}

// text_ and itemIndex_ are left alone, but Text() may answer differently at once, because the
// style decides which of the two it reads.
void TCustomCombo::SetStyle(TComboBoxStyle value)
{
    style_ = value;
    Changed(L"Style");
}

// Emptying the items does not clear an editable combo's text, so text and index are reset
// explicitly before the final announcement.
void TCustomCombo::Clear()
{
    items_.Clear();
    text_.clear();
    itemIndex_ = -1;
    Changed(L"ItemIndex");
}

// Picking the item that is already selected changes no index, yet the click and the event still
// fire.
void TCustomCombo::SelectItem(int index)
{
    SetItemIndex(index);
    Click();
    if (OnSelect)
        FireEvent(OnSelect, this);
    else
        FireEvent(OnChange, this);
}

// A drop-down list takes no typing. SetText itself is silent, so the event is fired here.
void TCustomCombo::UserSetText(const String& value)
{
    if (style_ == csDropDownList || value == text_)
        return;
    SetText(value);
    FireEvent(OnChange, this);
}

const TPropertyTable& TComboBox::ClassProperties()
{
    using C = TComboBox;
    static const TPropertyTable table(
        &TWinControl::ClassProperties(),
        {PublishedProp<C>(L"Items", [](const C& c) { return const_cast<C&>(c).Items(); }),
         PublishedProp<C>(L"ItemIndex", &C::ItemIndex, &C::SetItemIndex),
         PublishedProp<C>(L"Text", &C::Text, &C::SetText),
         PublishedProp<C>(L"Style", &C::Style, &C::SetStyle),
         PublishedProp<C>(L"Sorted", &C::Sorted, &C::SetSorted),
         PublishedProp<C>(L"DropDownCount", &C::DropDownCount, &C::SetDropDownCount)});
    return table;
}

// ---- List boxes ------------------------------------------------------------------------------

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TWinControl(AOwner), items_([this] { ItemsChanged(); })
{
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 121, 97);
}

TCustomListBox::~TCustomListBox()
{
    // Needed as in the combo box: selected_ is destroyed before items_, and ItemsChanged would
    // resize it.
    items_.OnChange = nullptr;
}

void TCustomListBox::SetItems(const TStrings* value)
{
    if (value)
        items_.Assign(*value);
    else
        items_.Clear();
}

void TCustomListBox::ItemsChanged()
{
    if (itemIndex_ >= items_.Count())
        itemIndex_ = -1;
    // Keeps one flag per item, which lets the other methods check an index against Count() and
    // then use it on selected_ directly. Flags belong to positions; added places start unselected.
    selected_.resize(static_cast<size_t>(items_.Count()), false);
    Changed(L"Items");
}

void TCustomListBox::SetItemIndex(int value)
{
    if (value < 0 || value >= items_.Count())
        value = -1;
    if (value == itemIndex_)
        return;
    itemIndex_ = value;
    // In single-selection mode the flags mirror the index, with at most one set. In
    // multi-selection mode the index moves alone and the flags stay.
    if (!multiSelect_)
    {
        std::fill(selected_.begin(), selected_.end(), false);
        if (value >= 0)
            selected_[static_cast<size_t>(value)] = true;
    }
    Changed(L"ItemIndex");
}

// Converts nothing: an item chosen in single mode already has its flag set, so it stays selected
// when multi-selection is turned on.
void TCustomListBox::SetMultiSelect(bool value)
{
    multiSelect_ = value;
    Changed(L"MultiSelect");
}

bool TCustomListBox::Selected(int index) const
{
    if (index < 0 || index >= Count())
        return false;
    if (!multiSelect_)
        return index == itemIndex_;
    return selected_[static_cast<size_t>(index)];
}

// Stricter than Selected: a bad index is an error here instead of being ignored.
void TCustomListBox::SetSelected(int index, bool value)
{
    if (index < 0 || index >= Count())
        ThrowListIndexError(index);
    // Single mode goes through the index. Deselecting an item other than the current one has no
    // effect.
    if (!multiSelect_)
    {
        if (value)
            SetItemIndex(index);
        else if (index == itemIndex_)
            SetItemIndex(-1);
        return;
    }
    selected_[static_cast<size_t>(index)] = value;
    Changed(L"Selected");
}

int TCustomListBox::SelCount() const
{
    if (!multiSelect_)
        return -1; // the platform answers -1 for single-selection lists
    return static_cast<int>(std::count(selected_.begin(), selected_.end(), true));
}

void TCustomListBox::SetTopIndex(int value)
{
    // The inner max keeps the upper limit at 0 for an empty list; Count() - 1 would be -1, and
    // std::clamp is undefined when the upper limit is below the lower. With five items, 9 becomes
    // 4.
    topIndex_ = std::clamp(value, 0, std::max(0, Count() - 1));
    Changed(L"TopIndex");
}

void TCustomListBox::SelectItem(int index)
{
    SetItemIndex(index);
    Click();
}

const TPropertyTable& TListBox::ClassProperties()
{
    using C = TListBox;
    static const TPropertyTable table(
        &TWinControl::ClassProperties(),
        {PublishedProp<C>(L"Items", [](const C& c) { return const_cast<C&>(c).Items(); }),
         PublishedProp<C>(L"ItemIndex", &C::ItemIndex, &C::SetItemIndex),
         PublishedProp<C>(L"MultiSelect", &C::MultiSelect, &C::SetMultiSelect),
         PublishedProp<C>(L"Sorted", &C::Sorted, &C::SetSorted)});
    return table;
}

// ---- Group box, scroll bar, static text ------------------------------------------------------

const TPropertyTable& TGroupBox::ClassProperties()
{
    static const TPropertyTable table(&TWinControl::ClassProperties(), {CaptionProp<TGroupBox>()});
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
    kind_ = value;
    Changed(L"Kind");
}

void TScrollBar::SetMin(int value)
{
    range_.SetMin(value);
    RangeChanged();
}

void TScrollBar::SetMax(int value)
{
    range_.SetMax(value);
    RangeChanged();
}

// Passes the current position through SetPosition again under the new limits. If the range reports
// a change, Position and OnChange follow; otherwise only Range is announced.
void TScrollBar::RangeChanged()
{
    Changed(L"Range");
    SetPosition(range_.Position());
}

void TScrollBar::SetPosition(int value)
{
    // The range does the clamping and tells whether the position changed, so repeated values do
    // not fire OnChange.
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
        {CaptionProp<C>(), PublishedProp<C>(L"Alignment", &C::Alignment, &C::SetAlignment),
         PublishedProp<C>(L"BorderStyle", &C::BorderStyle, &C::SetBorderStyle),
         PublishedProp<C>(L"Transparent", &C::Transparent, &C::SetTransparent),
         PublishedProp<C>(L"AutoSize", &C::AutoSize, &C::SetAutoSize)});
    return table;
}

// As with labels, alignment, border style and transparency are announced on every assignment,
// equal or not. AutoSize is merely stored by its inline setter.
void TStaticText::SetAlignment(TAlignment value)
{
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
