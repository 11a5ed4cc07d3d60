// Combo boxes and list boxes.

#include "platform/ui/StdControls.h"

#include <algorithm>

// ---- Combo boxes -----------------------------------------------------------------------------

TControlStrings::TControlStrings(std::function<void()> changed)
{
    // Adapts a callback without arguments to the event's signature by dropping the sender. The
    // callback is called untested, so it must not be empty: an empty std::function throws when
    // called.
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
    // The callback given to items_ captures this, so it is detached before the members are
    // destroyed.
    items_.OnChange = nullptr;
}

void TCustomCombo::SetItems(const TStrings* value)
{
    if (value)
        items_.Assign(*value);
    else
        items_.Clear();
}

void TCustomCombo::ItemsChanged()
{
    // itemIndex_ is a position, not tied to a string: it survives a change of the items as long as
    // it is still in range, and otherwise becomes -1.
    if (itemIndex_ >= items_.Count())
        itemIndex_ = -1;
    // The item at the kept position may have a new string, so the text is read again. Without a
    // selection text_ stays as it is.
    if (itemIndex_ >= 0)
        text_ = items_.Strings(itemIndex_);
    Changed(L"Items");
}

void TCustomCombo::SetItemIndex(int value)
{
    // Every index out of range means no selection, so -1 and, with 3 items, 3 are treated alike.
    if (value < 0 || value >= items_.Count())
        value = -1;
    if (value == itemIndex_)
        return;
    itemIndex_ = value;
    // Removing the selection empties the text only in csDropDownList; the other styles keep what
    // stands in the edit part.
    if (value >= 0)
        text_ = items_.Strings(value);
    else if (style_ == csDropDownList)
        text_.clear();
    Changed(L"ItemIndex");
}

String TCustomCombo::Text() const
{
    // In csDropDownList the text is taken from the selected item, so text_ has no say there.
    if (style_ == csDropDownList)
        return itemIndex_ >= 0 ? items_.Strings(itemIndex_) : String();
    return text_;
}

void TCustomCombo::SetText(const String& value)
{
    if (style_ == csDropDownList)
    {
        // A csDropDownList combo can only show its items: a matching string selects its item, and
        // an unknown one is ignored, leaving the selection as it was.
        const int index = items_.IndexOf(value);
        if (index >= 0)
            SetItemIndex(index);
        return;
    }
    if (value == text_)
        return;
    text_ = value;
    // Text that differs from the selected item ends the selection. The reverse is not done: text
    // equal to some other item does not select it.
    if (itemIndex_ >= 0 && items_.Strings(itemIndex_) != value)
        itemIndex_ = -1;
    Changed(L"Text");
}

void TCustomCombo::SetStyle(TComboBoxStyle value)
{
    style_ = value;
    Changed(L"Style");
}

void TCustomCombo::Clear()
{
    items_.Clear();
    // ItemsChanged leaves text_ alone once no item is selected, so the text has to be emptied
    // separately.
    text_.clear();
    itemIndex_ = -1;
    Changed(L"ItemIndex");
}

// The path for a pick from the list: unlike SetItemIndex it fires events, even when the index
// stays the same. OnSelect takes precedence, and OnChange fires only if no OnSelect handler is
// set.
void TCustomCombo::SelectItem(int index)
{
    SetItemIndex(index);
    Click();
    if (OnSelect)
        FireEvent(OnSelect, this);
    else
        FireEvent(OnChange, this);
}

void TCustomCombo::UserSetText(const String& value)
{
    // A csDropDownList combo takes no typed text. In the other styles OnChange fires here, because
    // SetText itself only calls Changed.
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
    // Keeps one flag per item, which the indexing in SetItemIndex, Selected and SetSelected relies
    // on. Flags belong to positions: growth adds false at the end, shrinking cuts from the end.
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
    // In single selection the flags mirror itemIndex_; in multiple selection moving the index
    // leaves the flags untouched.
    if (!multiSelect_)
    {
        std::fill(selected_.begin(), selected_.end(), false);
        if (value >= 0)
            selected_[static_cast<size_t>(value)] = true;
    }
    Changed(L"ItemIndex");
}

void TCustomListBox::SetMultiSelect(bool value)
{
    // The flags are not reset, so the item chosen by SetItemIndex in single selection is still
    // flagged after switching to multiple selection.
    multiSelect_ = value;
    Changed(L"MultiSelect");
}

bool TCustomListBox::Selected(int index) const
{
    // A bad index simply reads as not selected, whereas SetSelected throws for it.
    if (index < 0 || index >= Count())
        return false;
    if (!multiSelect_)
        return index == itemIndex_;
    return selected_[static_cast<size_t>(index)];
}

void TCustomListBox::SetSelected(int index, bool value)
{
    if (index < 0 || index >= Count())
        ThrowListIndexError(index);
    if (!multiSelect_)
    {
        // Deselecting an item other than the current one changes nothing in single selection.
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
    // The inner max keeps the upper bound at 0 for an empty list, where Count() - 1 would be -1.
    // With 5 items, 9 becomes 4.
    topIndex_ = std::clamp(value, 0, std::max(0, Count() - 1));
    Changed(L"TopIndex");
}

void TCustomListBox::SelectItem(int index)
{
    // Click follows even when the index did not change.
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
