// Radio groups, colour and drive boxes and check-list boxes.

#include "platform/ui/ExtControls.h"
#include "platform/ui/ExtControlsProps.h"

#include <algorithm>
#include <cwctype>

namespace
{
// Entry without a setter: the list is reached through the pointer and edited in place. The getter
// receives a const control, so the const is cast away to call Items().
template <class C> TPropInfo ItemsProp()
{
    return PublishedProp<C>(L"Items", [](const C& c) { return const_cast<C&>(c).Items(); });
}
} // namespace

// ---- TRadioGroup -----------------------------------------------------------------------------

TCustomRadioGroup::TCustomRadioGroup(TComponent* AOwner)
    : TCustomGroupBox(AOwner), items_([this] { ItemsChanged(); })
{
    SetBounds(0, 0, 185, 105);
}

TCustomRadioGroup::~TCustomRadioGroup()
{
    // The list is a member and outlives this body. Detaching it keeps a late change from calling
    // ItemsChanged() on a group that is being destroyed.
    items_.OnChange = nullptr;
}

void TCustomRadioGroup::SetItems(const TStrings* value)
{
    if (value)
        items_.Assign(*value);
    else
        items_.Clear();
}

// Runs through the list's OnChange. A selection that now lies past the end is dropped without a
// Click. One still in range stays at its position, even if another text now stands there.
void TCustomRadioGroup::ItemsChanged()
{
    if (itemIndex_ >= items_.Count())
        itemIndex_ = -1;
    Changed(L"Items");
}

// Selects by position; with three items, both -1 and 3 end as -1, meaning no selection. A real
// change also calls Click(), so setting the index from code acts like a user's choice, while
// setting the same index again does nothing.
void TCustomRadioGroup::SetItemIndex(int value)
{
    if (value < 0 || value >= items_.Count())
        value = -1;
    if (value == itemIndex_)
        return;
    // Stored before the notices, so a click handler reads the new index.
    itemIndex_ = value;
    Changed(L"ItemIndex");
    Click();
}

void TCustomRadioGroup::SetColumns(int value)
{
    // Out-of-range values are corrected, not refused: 0 becomes 1 and 20 becomes 16.
    columns_ = std::clamp(value, 1, 16);
    Changed(L"Columns");
}

const TPropertyTable& TRadioGroup::ClassProperties()
{
    using C = TRadioGroup;
    static const TPropertyTable table(
        &TWinControl::ClassProperties(),
        {ExtControlsProps::CaptionProp<C>(), ItemsProp<C>(),
         PublishedProp<C>(L"ItemIndex", &C::ItemIndex, &C::SetItemIndex),
         PublishedProp<C>(L"Columns", &C::Columns, &C::SetColumns)});
    return table;
}

// ---- TColorBox -------------------------------------------------------------------------------

namespace
{
// A colour with its name, stored without the "cl" prefix, which FillColors() adds when pretty
// names are off. The order of the tables below is the order in the list.
struct TNamedColor
{
    TColor Color;
    const wchar_t* Name;
};

constexpr TNamedColor standardColors[] = {
    {clBlack, L"Black"},   {clMaroon, L"Maroon"},   {clGreen, L"Green"}, {clOlive, L"Olive"},
    {clNavy, L"Navy"},     {clPurple, L"Purple"},   {clTeal, L"Teal"},   {clGray, L"Gray"},
    {clSilver, L"Silver"}, {clRed, L"Red"},         {clLime, L"Lime"},   {clYellow, L"Yellow"},
    {clBlue, L"Blue"},     {clFuchsia, L"Fuchsia"}, {clAqua, L"Aqua"},   {clWhite, L"White"}};

constexpr TNamedColor extendedColors[] = {{0xC0DCC0, L"MoneyGreen"},
                                          {0xF0CAA6, L"SkyBlue"},
                                          {0xF0FBFF, L"Cream"},
                                          {0xA4A0A0, L"MedGray"}};

TObject* ColorObject(TColor color)
{
    // The platform keeps the colour in the item's object slot; it is never dereferenced.
    return reinterpret_cast<TObject*>(static_cast<uintptr_t>(color));
}
} // namespace

TColorBox::TColorBox(TComponent* AOwner) : TCustomCombo(AOwner)
{
    SetStyle(csDropDownList);
    FillColors();
}

const TPropertyTable& TColorBox::ClassProperties()
{
    using C = TColorBox;
    static const TPropertyTable table(
        &TWinControl::ClassProperties(),
        {PublishedProp<C>(L"Selected", &C::Selected, &C::SetSelected),
         PublishedProp<C>(L"ItemIndex", &C::ItemIndex, &C::SetItemIndex)});
    return table;
}

// Rebuilds the list for the new flags and keeps the chosen colour.
void TColorBox::SetColorStyle(TColorBoxStyle value)
{
    // Must be read before the refill, because Selected() looks the colour up by row in the old
    // list.
    const TColor keep = Selected();
    colorStyle_ = value;
    FillColors();
    SetSelected(keep);
}

// Builds the rows from the style flags, which can be combined; with none of the list flags set the
// list is empty. It makes no selection itself, so SetColorStyle() restores it afterwards.
void TColorBox::FillColors()
{
    const bool pretty = (colorStyle_ & cbPrettyNames) != 0;
    TStrings* items = Items();
    items->BeginUpdate();
    items->Clear();
    // Red is listed as "Red" with pretty names and as "clRed" without.
    auto add = [&](TColor color, const String& name)
    { items->AddObject(pretty ? name : L"cl" + name, ColorObject(color)); };
    // Has to remain the first row: SetSelected() starts its search after it and writes the custom
    // colour into row 0. Black is only the initial value.
    if (colorStyle_ & cbCustomColor)
        items->AddObject(L"Custom...", ColorObject(clBlack));
    if (colorStyle_ & cbIncludeNone)
        add(clNone, L"None");
    if (colorStyle_ & cbIncludeDefault)
        add(clDefault, L"Default");
    if (colorStyle_ & cbStandardColors)
        for (const TNamedColor& c : standardColors)
            add(c.Color, c.Name);
    if (colorStyle_ & cbExtendedColors)
        for (const TNamedColor& c : extendedColors)
            add(c.Color, c.Name);
    items->EndUpdate();
}

TColor TColorBox::Colors(int index) const
{
    if (index < 0 || index >= Items()->Count())
        ThrowListIndexError(index);
    // Reverses the casts in ColorObject(): the pointer's bits are the colour itself.
    return static_cast<TColor>(reinterpret_cast<uintptr_t>(Items()->Objects(index)));
}

String TColorBox::ColorNames(int index) const
{
    return Items()->Strings(index);
}

// The selected row decides, so a pick in the list overrides the stored value. The stored value
// answers only when no row is selected, which lets a colour that is not listed still be read back.
TColor TColorBox::Selected() const
{
    return ItemIndex() >= 0 ? Colors(ItemIndex()) : selected_;
}

void TColorBox::SetSelected(TColor value)
{
    selected_ = value;
    const bool custom = (colorStyle_ & cbCustomColor) != 0;
    // The custom row is left out of the search, so a colour left there earlier cannot hide the
    // named row of the same colour. The first match wins.
    for (int i = custom ? 1 : 0; i < Items()->Count(); ++i)
        if (Colors(i) == value)
        {
            SetItemIndex(i);
            return;
        }
    if (custom)
    {
        // An unlisted colour goes into the custom row, which is then selected. Without that row
        // the selection is cleared, and Selected() returns the value from selected_.
        Items()->SetObjects(0, ColorObject(value));
        SetItemIndex(0);
        return;
    }
    SetItemIndex(-1);
}

// ---- TDriveComboBox --------------------------------------------------------------------------

TDriveComboBox::TDriveComboBox(TComponent* AOwner) : TCustomCombo(AOwner)
{
    SetStyle(csDropDownList);
    Items()->Add(L"c: /");
    SetItemIndex(0);
}

const TPropertyTable& TDriveComboBox::ClassProperties()
{
    static const TPropertyTable table(&TWinControl::ClassProperties(), {});
    return table;
}

// Keeps the letter in lower case and selects the matching row. The list holds just the c: row, so
// 'C' selects row 0, while 'D' is stored as 'd' and leaves no row selected.
void TDriveComboBox::SetDrive(wchar_t value)
{
    // Only characters below 128 are folded; others are kept as given, so they do not depend on the
    // locale.
    drive_ = value < 128 ? static_cast<wchar_t>(std::towlower(value)) : value;
    SetItemIndex(drive_ == L'c' ? 0 : -1);
    Changed(L"Drive");
}

// ---- TCheckListBox ---------------------------------------------------------------------------

TCheckListBox::TCheckListBox(TComponent* AOwner) : TCustomListBox(AOwner)
{
}

const TPropertyTable& TCheckListBox::ClassProperties()
{
    using C = TCheckListBox;
    static const TPropertyTable table(
        &TWinControl::ClassProperties(),
        {ItemsProp<C>(), PublishedProp<C>(L"ItemIndex", &C::ItemIndex, &C::SetItemIndex)});
    return table;
}

void TCheckListBox::ItemsChanged()
{
    // Check marks follow the items by position: new items start unchecked and enabled.
    checked_.resize(static_cast<size_t>(Count()), false);
    // Both arrays must match Count() before the inherited handler runs, since the accessors check
    // an index only against Count() and then read the arrays directly.
    itemEnabled_.resize(static_cast<size_t>(Count()), true);
    TCustomListBox::ItemsChanged();
}

// Returns false for an index out of range, whereas SetChecked() raises the list index error.
bool TCheckListBox::Checked(int index) const
{
    return index >= 0 && index < Count() && checked_[static_cast<size_t>(index)];
}

void TCheckListBox::SetChecked(int index, bool value)
{
    if (index < 0 || index >= Count())
        ThrowListIndexError(index);
    checked_[static_cast<size_t>(index)] = value;
    Changed(L"Checked");
}

bool TCheckListBox::ItemEnabled(int index) const
{
    return index >= 0 && index < Count() && itemEnabled_[static_cast<size_t>(index)];
}

void TCheckListBox::SetItemEnabled(int index, bool value)
{
    if (index < 0 || index >= Count())
        ThrowListIndexError(index);
    itemEnabled_[static_cast<size_t>(index)] = value;
    Changed(L"ItemEnabled");
}

// Flips a mark and raises OnClickCheck, which SetChecked() alone does not do.
void TCheckListBox::ToggleCheck(int index)
{
    // Also stops a bad index, for which ItemEnabled() returns false, so SetChecked() is never
    // reached with one.
    if (!ItemEnabled(index))
        return;
    SetChecked(index, !Checked(index));
    FireEvent(OnClickCheck, this);
}
