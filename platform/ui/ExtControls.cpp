// Panels, bevels, splitters, images, paint boxes, radio groups, labelled and masked edits,
// colour and drive boxes, scroll boxes, check-list boxes and glyph buttons.

#include "platform/ui/ExtControls.h"

#include "platform/core/SysUtils.h"
#include "platform/graphics/Graphics.h"
#include "platform/ui/CommonControls.h"

#include <algorithm>
#include <cmath>

namespace
{
// Holds the state and rules of the panels, images, lists, edits and buttons. A typical setter
// stores or clamps its value and then calls Changed, so that a peer can follow; the
// ClassProperties tables add each class's published properties to those of an ancestor. Some
// controls pass changes on: the labelled edit moves its label, the splitter resizes its neighbour,
// a grouped speed button raises its siblings. User actions such as Click, DragBy and ToggleCheck
// end in the same setters or bounds calls as program code, so limits and notifications hold for
// both.
template <class C> TPropInfo CaptionProp()
{
    return PublishedProp<C>(
        L"Caption", [](const C& c) { return c.Caption(); }, &C::SetCaption);
}

// The cast gets the list out of a const object. No setter is passed, since a reader fills the list
// in place through the returned pointer.
template <class C> TPropInfo ItemsProp()
{
    return PublishedProp<C>(L"Items", [](const C& c) { return const_cast<C&>(c).Items(); });
}

// Expects target to hold a bitmap already. A null source swaps in a new empty one instead of
// leaving null, which lets ShownGlyph call Empty without a check; a pointer to the old bitmap is
// then no longer valid.
void CopyBitmap(std::unique_ptr<TBitmap>& target, const TBitmap* source)
{
    if (source)
        target->Assign(*source);
    else
        target = std::make_unique<TBitmap>();
}
} // namespace

// ---- TPanel ----------------------------------------------------------------------------------

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetBounds(0, 0, 185, 41);
}

void TCustomPanel::SetBevelInner(TBevelCut value)
{
    bevelInner_ = value;
    // Inner cut, outer cut and width are all reported under the one name "Bevel", so a peer has a
    // single change to handle for the whole frame.
    Changed(L"Bevel");
}

void TCustomPanel::SetBevelOuter(TBevelCut value)
{
    bevelOuter_ = value;
    Changed(L"Bevel");
}

void TCustomPanel::SetBevelWidth(int value)
{
    // Zero and negative widths become 1; a panel without a bevel is expressed through the cuts,
    // not through the width.
    bevelWidth_ = std::max(1, value);
    Changed(L"Bevel");
}

void TCustomPanel::SetBorderStyle(TBorderStyle value)
{
    borderStyle_ = value;
    Changed(L"BorderStyle");
}

void TCustomPanel::SetAlignment(TAlignment value)
{
    alignment_ = value;
    Changed(L"Alignment");
}

const TPropertyTable& TPanel::ClassProperties()
{
    using C = TPanel;
    // Built once, on the first call. The ancestor's table comes first and supplies the inherited
    // properties, so only the panel's own are listed here.
    static const TPropertyTable table(
        &TWinControl::ClassProperties(),
        {CaptionProp<C>(), PublishedProp<C>(L"BevelInner", &C::BevelInner, &C::SetBevelInner),
         PublishedProp<C>(L"BevelOuter", &C::BevelOuter, &C::SetBevelOuter),
         PublishedProp<C>(L"BevelWidth", &C::BevelWidth, &C::SetBevelWidth),
         PublishedProp<C>(L"BorderStyle", &C::BorderStyle, &C::SetBorderStyle),
         PublishedProp<C>(L"Alignment", &C::Alignment, &C::SetAlignment)});
    return table;
}

// ---- TBevel ----------------------------------------------------------------------------------

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 50, 50);
}

const TPropertyTable& TBevel::ClassProperties()
{
    using C = TBevel;
    static const TPropertyTable table(&TControl::ClassProperties(),
                                      {PublishedProp<C>(L"Shape", &C::Shape, &C::SetShape),
                                       PublishedProp<C>(L"Style", &C::Style, &C::SetStyle)});
    return table;
}

void TBevel::SetShape(TBevelShape value)
{
    shape_ = value;
    Changed(L"Shape");
}

void TBevel::SetStyle(TBevelStyle value)
{
    style_ = value;
    Changed(L"Style");
}

// ---- TSplitter -------------------------------------------------------------------------------

TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner)
{
    // A new splitter stands upright: it is aligned left, 3 wide, and shows the west-east cursor
    // that matches a horizontal drag.
    SetAlign(alLeft);
    SetBounds(0, 0, 3, 100);
    SetCursor(crSizeWE);
}

const TPropertyTable& TSplitter::ClassProperties()
{
    using C = TSplitter;
    static const TPropertyTable table(
        &TControl::ClassProperties(),
        {PublishedProp<C>(L"MinSize", &C::MinSize, &C::SetMinSize),
         PublishedProp<C>(L"AutoSnap", &C::AutoSnap, &C::SetAutoSnap)});
    return table;
}

// Finds the control that a drag resizes: a visible sibling with the splitter's own alignment whose
// edge meets the splitter exactly. With a left-aligned splitter at Left 100, a sibling at Left 0
// with Width 100 matches. The first match in z-order wins, and alignments other than the four
// sides match nothing.
TControl* TSplitter::ResizeControl() const
{
    TWinControl* parent = Parent();
    if (!parent)
        return nullptr;
    // The neighbour lies on the side the splitter is aligned to, touching it.
    for (int i = 0; i < parent->ControlCount(); ++i)
    {
        TControl* c = parent->Controls(i);
        if (c == this || !c->Visible() || c->Align() != Align())
            continue;
        const bool touches = (Align() == alLeft && c->Left() + c->Width() == Left()) ||
                             (Align() == alRight && c->Left() == Left() + Width()) ||
                             (Align() == alTop && c->Top() + c->Height() == Top()) ||
                             (Align() == alBottom && c->Top() == Top() + Height());
        if (touches)
            return c;
    }
    return nullptr;
}

// Resizes the neighbour by a mouse movement and returns by how much its size was set to grow, 0 if
// nothing moved. The sign follows the neighbour and not the mouse: a right-aligned neighbour
// dragged by -10 grows, and the result is 10.
int TSplitter::DragBy(int delta)
{
    TControl* neighbour = ResizeControl();
    TWinControl* parent = Parent();
    if (!neighbour || !parent || delta == 0)
        return 0;
    const bool horizontal = Align() == alLeft || Align() == alRight;
    // Dragging towards the neighbour's side shrinks it.
    const int growth = (Align() == alLeft || Align() == alTop) ? delta : -delta;
    const int size = horizontal ? neighbour->Width() : neighbour->Height();
    // What the other client controls of the parent may give up before reaching MinSize.
    int spare = 0;
    for (int i = 0; i < parent->ControlCount(); ++i)
    {
        TControl* c = parent->Controls(i);
        if (c->Align() == alClient && c->Visible())
            spare += std::max(0, (horizontal ? c->Width() : c->Height()) - minSize_);
    }
    // The lower bound is MinSize, or the present size if that is smaller already, so a narrow
    // neighbour is not forced wider and the bounds stay in order for clamp. With size 100, MinSize
    // 30 and a client control of 200, spare is 170 and the new size lies between 30 and 270.
    int newSize = std::clamp(size + growth, std::min(size, minSize_), size + spare);
    if (newSize == size)
        return 0;
    if (horizontal)
        neighbour->SetWidth(newSize);
    else
    {
        // A bottom-aligned neighbour grows upwards: keep its bottom edge.
        neighbour->SetBounds(neighbour->Left(), neighbour->Top() + neighbour->Height() - newSize,
                             neighbour->Width(), newSize);
    }
    // Fires after the neighbour has its new bounds, so a handler reads the final layout; a drag
    // stopped by the limits has returned earlier without an event.
    FireEvent(OnMoved, this);
    return newSize - size;
}

// ---- TImage ----------------------------------------------------------------------------------

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), picture_(std::make_unique<TPicture>())
{
    SetBounds(0, 0, 105, 105);
    // Drawing into or replacing the picture from outside reaches the image through this handler,
    // which is why the destructor has to detach it.
    picture_->OnChange = [this](TObject*) { PictureChanged(); };
}

TImage::~TImage()
{
    // The handler captures this, so it is cut off before the members are destroyed and the picture
    // can no longer call into a dying control.
    picture_->OnChange = nullptr;
}

const TPropertyTable& TImage::ClassProperties()
{
    using C = TImage;
    static const TPropertyTable table(
        &TControl::ClassProperties(),
        {PublishedProp<C>(L"Stretch", &C::Stretch, &C::SetStretch),
         PublishedProp<C>(L"Proportional", &C::Proportional, &C::SetProportional),
         PublishedProp<C>(L"Center", &C::Center, &C::SetCenter),
         PublishedProp<C>(L"AutoSize", &C::AutoSize, &C::SetAutoSize),
         PublishedProp<C>(L"Transparent", &C::Transparent, &C::SetTransparent)});
    return table;
}

// A null value empties the picture but keeps the TPicture object and its OnChange handler, so
// pointers to the picture and the change reports go on working.
void TImage::SetPicture(const TPicture* value)
{
    if (value)
        picture_->Assign(*value);
    else
        picture_->SetGraphic(nullptr);
    PictureChanged();
}

// Gives access to drawing even when no picture was loaded: an image without a graphic first gets a
// blank bitmap of the control's present size. A later resize of the control does not resize that
// bitmap here.
TCanvas* TImage::Canvas()
{
    if (!picture_->Graphic())
    {
        TBitmap blank;
        blank.SetSize(Width(), Height());
        picture_->SetGraphic(&blank);
    }
    return picture_->Bitmap()->Canvas();
}

void TImage::PictureChanged()
{
    // An empty picture leaves the bounds alone, since autosizing to it would collapse the control
    // to nothing. The size is set before the two notifications, so a peer that reacts to them sees
    // the final bounds.
    if (autoSize_ && picture_->Width() > 0 && picture_->Height() > 0)
        SetBounds(Left(), Top(), picture_->Width(), picture_->Height());
    Changed(L"Picture");
    Invalidate();
}

void TImage::SetStretch(bool value)
{
    stretch_ = value;
    Changed(L"Stretch");
}

void TImage::SetProportional(bool value)
{
    proportional_ = value;
    Changed(L"Proportional");
}

void TImage::SetCenter(bool value)
{
    center_ = value;
    Changed(L"Center");
}

void TImage::SetAutoSize(bool value)
{
    autoSize_ = value;
    // Switching AutoSize on adapts the size at once; switching it off keeps the current bounds.
    if (value)
        PictureChanged();
}

void TImage::SetTransparent(bool value)
{
    transparent_ = value;
    Changed(L"Transparent");
}

// Computes where the picture is drawn, in the control's own coordinates. Scaling is settled first,
// since centring needs the final width and height.
TRect TImage::DestRect() const
{
    int w = picture_->Width();
    int h = picture_->Height();
    const int cw = Width();
    const int ch = Height();
    // Also keeps the scale below from dividing by zero.
    if (w <= 0 || h <= 0)
        return TRect(0, 0, 0, 0);
    // Stretch scales in both directions, while Proportional alone only shrinks a picture that is
    // too large in some direction; a smaller one keeps its size.
    if (stretch_ || (proportional_ && (w > cw || h > ch)))
    {
        if (proportional_)
        {
            // Scale by the tighter side; computed in doubles, so no int overflow.
            const double scale = std::min(static_cast<double>(cw) / w, static_cast<double>(ch) / h);
            // The fraction is cut off, so rounding cannot push the picture past the control's
            // edge. A 200 by 100 picture in a 100 by 100 control has scale 0.5 and becomes 100 by
            // 50.
            w = static_cast<int>(w * scale);
            h = static_cast<int>(h * scale);
        }
        else
        {
            w = cw;
            h = ch;
        }
    }
    int x = 0;
    int y = 0;
    if (center_)
    {
        // The 100 by 50 picture gets y = 25 and the rectangle (0, 25, 100, 75). An unscaled
        // picture wider than the control gets a negative x and is cropped on both sides.
        x = (cw - w) / 2;
        y = (ch - h) / 2;
    }
    return TRect(x, y, x + w, y + h);
}

// ---- TPaintBox -------------------------------------------------------------------------------

TPaintBox::TPaintBox(TComponent* AOwner)
    : TGraphicControl(AOwner), bitmap_(std::make_unique<TBitmap>())
{
    SetBounds(0, 0, 105, 105);
}

TPaintBox::~TPaintBox() = default;

const TPropertyTable& TPaintBox::ClassProperties()
{
    static const TPropertyTable table(&TControl::ClassProperties(), {});
    return table;
}

// The backing bitmap follows the control's size lazily, on access and not on resize. Fetch the
// canvas anew after a size change instead of keeping the pointer.
TCanvas* TPaintBox::Canvas()
{
    if (bitmap_->Width() != Width() || bitmap_->Height() != Height())
        bitmap_->SetSize(Width(), Height());
    return bitmap_->Canvas();
}

void TPaintBox::Paint()
{
    // Called for its side effect: the bitmap takes the control's current size before the handler
    // draws into it.
    Canvas();
    FireEvent(OnPaint, this);
}

// ---- TRadioGroup -----------------------------------------------------------------------------

TCustomRadioGroup::TCustomRadioGroup(TComponent* AOwner)
    : TCustomGroupBox(AOwner), items_([this] { ItemsChanged(); })
{
    SetBounds(0, 0, 185, 105);
}

TCustomRadioGroup::~TCustomRadioGroup()
{
    // The list would otherwise be able to call ItemsChanged on a group that is already being
    // destroyed.
    items_.OnChange = nullptr;
}

// Copies the texts and leaves the caller's list with the caller; ItemsChanged is reached through
// the list's own change callback.
void TCustomRadioGroup::SetItems(const TStrings* value)
{
    if (value)
        items_.Assign(*value);
    else
        items_.Clear();
}

void TCustomRadioGroup::ItemsChanged()
{
    // The selection is kept by position, not by text. If index 4 was chosen and three items
    // remain, nothing is selected; this correction does not fire Click.
    if (itemIndex_ >= items_.Count())
        itemIndex_ = -1;
    Changed(L"Items");
}

// An index outside the list means no selection, so the items must be filled before an index is
// set. A real change fires Click, also when program code makes it; setting the same index again
// does nothing, which ends a loop between a handler and this setter.
void TCustomRadioGroup::SetItemIndex(int value)
{
    if (value < 0 || value >= items_.Count())
        value = -1;
    if (value == itemIndex_)
        return;
    // Stored before the notifications, so that a click handler reads the new selection.
    itemIndex_ = value;
    Changed(L"ItemIndex");
    Click();
}

void TCustomRadioGroup::SetColumns(int value)
{
    columns_ = std::clamp(value, 1, 16);
    Changed(L"Columns");
}

const TPropertyTable& TRadioGroup::ClassProperties()
{
    using C = TRadioGroup;
    static const TPropertyTable table(
        &TWinControl::ClassProperties(),
        {CaptionProp<C>(), ItemsProp<C>(),
         PublishedProp<C>(L"ItemIndex", &C::ItemIndex, &C::SetItemIndex),
         PublishedProp<C>(L"Columns", &C::Columns, &C::SetColumns)});
    return table;
}

// ---- TLabeledEdit ----------------------------------------------------------------------------

const TPropertyTable& TBoundLabel::ClassProperties()
{
    // The bound label publishes its texts but not its position, which follows the edit.
    using C = TBoundLabel;
    static const TPropertyTable table(
        &TComponent::ClassProperties(),
        {CaptionProp<C>(), PublishedProp<C>(
                               L"Hint", [](const C& c) { return c.Hint(); }, &C::SetHint)});
    return table;
}

TCustomLabeledEdit::TCustomLabeledEdit(TComponent* AOwner) : TCustomEdit(AOwner)
{
    // The edit is the label's owner, but the label's parent is set in SetParent to the edit's own
    // parent, because the label lies beside the edit and not inside it.
    editLabel_ = new TBoundLabel(this);
    editLabel_->SetName(L"SubLabel");
    editLabel_->SetCaption(L"");
    PlaceLabel();
}

const TPropertyTable& TCustomLabeledEdit::ClassProperties()
{
    using C = TCustomLabeledEdit;
    // EditLabel is listed without a setter: the label belongs to the edit and is changed through
    // its own properties, not replaced.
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

// The label moves to the same parent as the edit, as both positions are measured in that parent.
// It is placed afterwards from the edit's current bounds.
void TCustomLabeledEdit::SetParent(TWinControl* value)
{
    TCustomEdit::SetParent(value);
    if (editLabel_)
        editLabel_->SetParent(value);
    PlaceLabel();
}

// Reached after a change of the edit's bounds, so the label also follows when a parent's layout
// moves the edit and no setter of this class is called.
void TCustomLabeledEdit::BoundsChanged(int oldClientWidth, int oldClientHeight)
{
    TCustomEdit::BoundsChanged(oldClientWidth, oldClientHeight);
    PlaceLabel();
}

void TCustomLabeledEdit::SetVisible(bool value)
{
    // Edit and label are shown or hidden as a pair; a visibility set on the label alone lasts
    // until the next call.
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

// Moves the label without changing its size. Above and below it lines up with the edit's left
// edge; at the sides it is centred on the edit's height.
void TCustomLabeledEdit::PlaceLabel()
{
    if (!editLabel_)
        return;
    const int lw = editLabel_->Width();
    const int lh = editLabel_->Height();
    switch (labelPosition_)
    {
    case lpAbove:
        // An edit at Top 100 with a label 15 high and a spacing of 3 puts the label at Top 82.
        editLabel_->SetBounds(Left(), Top() - lh - labelSpacing_, lw, lh);
        break;
    case lpBelow:
        editLabel_->SetBounds(Left(), Top() + Height() + labelSpacing_, lw, lh);
        break;
    case lpLeft:
        // With an edit 23 high at Top 100 and a label 15 high, the label's Top is 100 + 8 / 2 =
        // 104. A label taller than the edit makes the offset negative and sticks out on both
        // sides.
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

// ---- TColorBox -------------------------------------------------------------------------------

namespace
{
struct TNamedColor
{
    TColor Color;
    const wchar_t* Name;
};

// The order here is the order in the drop-down list, and SetSelected takes the first entry whose
// colour matches.
constexpr TNamedColor standardColors[] = {
    {clBlack, L"Black"},   {clMaroon, L"Maroon"},   {clGreen, L"Green"}, {clOlive, L"Olive"},
    {clNavy, L"Navy"},     {clPurple, L"Purple"},   {clTeal, L"Teal"},   {clGray, L"Gray"},
    {clSilver, L"Silver"}, {clRed, L"Red"},         {clLime, L"Lime"},   {clYellow, L"Yellow"},
    {clBlue, L"Blue"},     {clFuchsia, L"Fuchsia"}, {clAqua, L"Aqua"},   {clWhite, L"White"}};

constexpr TNamedColor extendedColors[] = {{0xC0DCC0, L"MoneyGreen"},
                                          {0xF0CAA6, L"SkyBlue"},
                                          {0xF0FBFF, L"Cream"},
                                          {0xA4A0A0, L"MedGray"}};

// Colors reverses this cast. Code that treats item objects as real ones must not be used on this
// list, since the slot holds a number.
TObject* ColorObject(TColor color)
{
    // The platform keeps the colour in the item's object slot; it is never dereferenced.
    return reinterpret_cast<TObject*>(static_cast<uintptr_t>(color));
}
} // namespace

TColorBox::TColorBox(TComponent* AOwner) : TCustomCombo(AOwner)
{
    // Users can only pick from the list, so an item text always comes from FillColors.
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

void TColorBox::SetColorStyle(TColorBoxStyle value)
{
    // Read before the refill, since clearing the items takes away the entry that Selected looks
    // at. If the new style no longer lists the colour, it stays available through selected_.
    const TColor keep = Selected();
    colorStyle_ = value;
    FillColors();
    SetSelected(keep);
}

// Rebuilds the list from the style flags. The custom entry has to come first, because SetSelected
// treats index 0 as its place whenever cbCustomColor is set.
void TColorBox::FillColors()
{
    const bool pretty = (colorStyle_ & cbPrettyNames) != 0;
    TStrings* items = Items();
    // Brackets the rebuild, so the many single changes are handled as one update.
    items->BeginUpdate();
    items->Clear();
    // With cbPrettyNames an entry reads "Black", without it "clBlack"; the custom entry is added
    // directly and never gets the prefix.
    auto add = [&](TColor color, const String& name)
    { items->AddObject(pretty ? name : L"cl" + name, ColorObject(color)); };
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
    return static_cast<TColor>(reinterpret_cast<uintptr_t>(Items()->Objects(index)));
}

String TColorBox::ColorNames(int index) const
{
    return Items()->Strings(index);
}

TColor TColorBox::Selected() const
{
    // The item's colour comes first, so a choice made in the list counts even though selected_ was
    // not updated; selected_ answers only when no item is chosen.
    return ItemIndex() >= 0 ? Colors(ItemIndex()) : selected_;
}

// Selects the entry with this colour. A colour not in the list goes into the custom entry if there
// is one; otherwise no item is selected and Selected still returns the value from selected_.
void TColorBox::SetSelected(TColor value)
{
    selected_ = value;
    const bool custom = (colorStyle_ & cbCustomColor) != 0;
    // The custom entry is skipped in the search, as its slot holds the last custom colour, black
    // at first. Searching from 0 would select "Custom..." for black instead of the entry "Black".
    for (int i = custom ? 1 : 0; i < Items()->Count(); ++i)
        if (Colors(i) == value)
        {
            SetItemIndex(i);
            return;
        }
    if (custom)
    {
        // The slot is filled before the index is set, so anything that reacts to the selection
        // reads the new colour.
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
    // The list has this single entry, which SetDrive matches with the letter c.
    Items()->Add(L"c: /");
    SetItemIndex(0);
}

const TPropertyTable& TDriveComboBox::ClassProperties()
{
    static const TPropertyTable table(&TWinControl::ClassProperties(), {});
    return table;
}

void TDriveComboBox::SetDrive(wchar_t value)
{
    // Only characters below 128 are lowered, which leaves others as they are. "C" becomes "c" and
    // selects item 0; "D" is kept as "d" with no item selected.
    drive_ = value < 128 ? static_cast<wchar_t>(std::towlower(value)) : value;
    SetItemIndex(drive_ == L'c' ? 0 : -1);
    Changed(L"Drive");
}

// ---- TScrollBox ------------------------------------------------------------------------------

TScrollBox::TScrollBox(TComponent* AOwner) : TScrollingWinControl(AOwner)
{
    SetBounds(0, 0, 185, 41);
}

const TPropertyTable& TScrollBox::ClassProperties()
{
    using C = TScrollBox;
    static const TPropertyTable table(
        &TWinControl::ClassProperties(),
        {PublishedProp<C>(L"BorderStyle", &C::BorderStyle, &C::SetBorderStyle)});
    return table;
}

void TScrollBox::SetBorderStyle(TBorderStyle value)
{
    borderStyle_ = value;
    Changed(L"BorderStyle");
}

void TScrollBox::SetViewInsets(const TRect& insets)
{
    // Equal insets stop here, so repeated reports of the same values do not start a new layout
    // each time.
    if (insets == viewInsets_)
        return;
    viewInsets_ = insets;
    Realign();
}

// ---- TControlScrollBar -----------------------------------------------------------------------

int TControlScrollBar::Range() const
{
    // The range ends at the farthest right or bottom edge of a child. Starting from 0 gives an
    // empty box, or one whose children lie wholly at negative positions, a range of 0.
    int range = 0;
    for (int i = 0; i < box_->ControlCount(); ++i)
    {
        const TControl* child = box_->Controls(i);
        range = std::max(range, horizontal_ ? child->Left() + child->Width()
                                            : child->Top() + child->Height());
    }
    return range;
}

int TControlScrollBar::MaxPosition() const
{
    // Children reaching to 300 in a client width of 185 allow a position of up to 115; content
    // that fits gives 0 and so cannot be scrolled.
    return std::max(0, Range() - (horizontal_ ? box_->ClientWidth() : box_->ClientHeight()));
}

int TControlScrollBar::Position() const
{
    // Clamped on reading, because children and client size change without touching position_. A
    // stored 115 reads as 50 while the maximum is 50, and as 115 again when the range grows back.
    return std::clamp(position_, 0, MaxPosition());
}

void TControlScrollBar::SetPosition(int value)
{
    value = std::clamp(value, 0, MaxPosition());
    // Compares with the stored value, not the clamped one: setting 50 over a stored 115 is a
    // change, even if Position already read 50.
    if (value == position_)
        return;
    position_ = value;
    box_->Changed(horizontal_ ? L"HorzScrollBar.Position" : L"VertScrollBar.Position");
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
    itemEnabled_.resize(static_cast<size_t>(Count()), true);
    TCustomListBox::ItemsChanged();
}

// Reading outside the list answers false, whereas SetChecked and SetItemEnabled throw for the same
// index.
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

// The user's way to change a mark. A disabled item is left alone, and so is an index outside the
// list, for which ItemEnabled is false. OnClickCheck is fired here and not in SetChecked, so marks
// set by the program do not raise it.
void TCheckListBox::ToggleCheck(int index)
{
    if (!ItemEnabled(index))
        return;
    SetChecked(index, !Checked(index));
    FireEvent(OnClickCheck, this);
}

// ---- TBitBtn ---------------------------------------------------------------------------------

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner), glyph_(std::make_unique<TBitmap>())
{
}

TBitBtn::~TBitBtn() = default;

const TPropertyTable& TBitBtn::ClassProperties()
{
    using C = TBitBtn;
    static const TPropertyTable table(&TButton::ClassProperties(),
                                      {PublishedProp<C>(L"Kind", &C::Kind, &C::SetKind),
                                       PublishedProp<C>(L"Layout", &C::Layout, &C::SetLayout)});
    return table;
}

// Applies a preset: caption, modal result and the default and cancel roles are overwritten
// together. Set an own caption after the kind, or it is lost. bkCustom changes none of them and
// keeps what an earlier kind has set.
void TBitBtn::SetKind(TBitBtnKind value)
{
    struct TKindInfo
    {
        const wchar_t* Caption;
        int Result;
    };
    // Indexed by the kind's numeric value, so the rows must stay in the order of TBitBtnKind; a
    // kind added to the enum needs its row at the same place.
    static const TKindInfo kinds[] = {
        {L"", mrNone},        {L"OK", mrOk},          {L"Cancel", mrCancel}, {L"&Help", mrNone},
        {L"&Yes", mrYes},     {L"&No", mrNo},         {L"&Close", mrNone},   {L"Abort", mrAbort},
        {L"&Retry", mrRetry}, {L"&Ignore", mrIgnore}, {L"&All", 12}};
    kind_ = value;
    if (value != bkCustom)
    {
        SetCaption(kinds[value].Caption);
        SetModalResult(kinds[value].Result);
        SetDefault(value == bkOK || value == bkYes);
        SetCancel(value == bkCancel || value == bkNo);
    }
    Changed(L"Kind");
}

void TBitBtn::SetGlyph(const TBitmap* value)
{
    CopyBitmap(glyph_, value);
    Changed(L"Glyph");
}

void TBitBtn::SetLayout(TButtonLayout value)
{
    layout_ = value;
    Changed(L"Layout");
}

// The button does not own the image list. It signs off from the old list and registers with the
// new one, so that Notification can clear the pointer when the list is destroyed first.
void TBitBtn::SetImages(TImageList* value)
{
    if (images_)
        RemoveFreeNotification(images_);
    images_ = value;
    if (images_)
        FreeNotification(images_);
    Changed(L"Images");
}

void TBitBtn::SetImageIndex(int value)
{
    imageIndex_ = value;
    Changed(L"ImageIndex");
}

// A picture from the image list goes before the button's own glyph. The glyph is used when there
// is no list or the list has no bitmap for the index; null means that there is nothing to draw.
const TBitmap* TBitBtn::ShownGlyph() const
{
    if (const TBitmap* picture = images_ ? images_->Bitmap(imageIndex_) : nullptr)
        return picture;
    return glyph_->Empty() ? nullptr : glyph_.get();
}

void TBitBtn::Notification(TComponent* component, bool inserting)
{
    TButton::Notification(component, inserting);
    if (!inserting && component == images_)
    {
        // Cleared before Changed is called, so a peer that asks for ShownGlyph at once no longer
        // reaches the list being removed.
        images_ = nullptr;
        Changed(L"Images");
    }
}

void TBitBtn::Click()
{
    // The Close kind has no modal result and closes its form itself. Without an OnClick handler
    // that is all; with one, the normal click follows the closing. Outside a form the button acts
    // like any other.
    if (kind_ == bkClose)
        if (auto* form = dynamic_cast<TCustomForm*>(GetParentForm(this)))
        {
            form->Close();
            if (!OnClick)
                return;
        }
    TButton::Click();
}

// ---- TSpeedButton ----------------------------------------------------------------------------

TSpeedButton::TSpeedButton(TComponent* AOwner)
    : TGraphicControl(AOwner), glyph_(std::make_unique<TBitmap>())
{
    SetBounds(0, 0, 23, 22);
}

TSpeedButton::~TSpeedButton() = default;

const TPropertyTable& TSpeedButton::ClassProperties()
{
    using C = TSpeedButton;
    static const TPropertyTable table(
        &TControl::ClassProperties(),
        {CaptionProp<C>(), PublishedProp<C>(L"GroupIndex", &C::GroupIndex, &C::SetGroupIndex),
         PublishedProp<C>(L"Down", &C::Down, &C::SetDown),
         PublishedProp<C>(L"AllowAllUp", &C::AllowAllUp, &C::SetAllowAllUp),
         PublishedProp<C>(L"Flat", &C::Flat, &C::SetFlat)});
    return table;
}

void TSpeedButton::SetGlyph(const TBitmap* value)
{
    CopyBitmap(glyph_, value);
    Changed(L"Glyph");
}

// Keeps the group rule among speed buttons with the same parent and GroupIndex: pressing one
// raises the others, and the last pressed one stays down unless AllowAllUp is set.
void TSpeedButton::SetDown(bool value)
{
    if (groupIndex_ == 0)
        value = false; // only grouped buttons stay down
    if (value == down_)
        return;
    if (!value && !allowAllUp_)
    {
        // The last button of a group cannot go up by itself.
        bool otherDown = false;
        // Only siblings count as the group; a button without a parent finds none and cannot be
        // raised here while AllowAllUp is off.
        if (TWinControl* parent = Parent())
            for (int i = 0; i < parent->ControlCount(); ++i)
                if (auto* b = dynamic_cast<TSpeedButton*>(parent->Controls(i)))
                    otherDown |= b != this && b->groupIndex_ == groupIndex_ && b->down_;
        if (!otherDown)
            return;
    }
    down_ = value;
    if (value)
        if (TWinControl* parent = Parent())
            for (int i = 0; i < parent->ControlCount(); ++i)
                if (auto* b = dynamic_cast<TSpeedButton*>(parent->Controls(i)))
                    if (b != this && b->groupIndex_ == groupIndex_ && b->down_)
                    {
                        // The field is written directly, since SetDown would run the group check
                        // again for each sibling. Its peer therefore has to be told by hand.
                        b->down_ = false;
                        b->Changed(L"Down");
                    }
    Changed(L"Down");
}

void TSpeedButton::SetFlat(bool value)
{
    flat_ = value;
    Changed(L"Flat");
}

void TSpeedButton::Click()
{
    // An unpressed button goes down. A pressed one goes up only with AllowAllUp; otherwise it asks
    // for down again, which changes nothing. This runs before the click event, so a handler reads
    // the new Down state.
    if (groupIndex_ != 0)
        SetDown(!down_ || !allowAllUp_);
    TGraphicControl::Click();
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

void TDateTimePicker::SetDateTime(TDateTime value)
{
    // Stops an OnChange handler or a peer that writes the same value back from starting another
    // round; a different value fires OnChange even when the program sets it.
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

void TDateTimePicker::SetChecked(bool value)
{
    checked_ = value;
    Changed(L"Checked");
}
