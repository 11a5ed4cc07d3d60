// Glyph buttons and speed buttons.

#include "platform/graphics/Graphics.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/ExtControls.h"
#include "platform/ui/ExtControlsProps.h"

namespace
{
// Fills a glyph slot from a bitmap the caller keeps. A null source replaces the slot with a new
// empty bitmap, so the pointer stays non-null and ShownGlyph() can call Empty() on it without a
// check. The bitmap that was there is destroyed in that case, so pointers to it must not be kept.
void CopyBitmap(std::unique_ptr<TBitmap>& target, const TBitmap* source)
{
    if (source)
        target->Assign(*source);
    else
        target = std::make_unique<TBitmap>();
}
} // namespace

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

// Applies a preset to the button. bkCustom changes only the kind and leaves caption, modal result,
// Default and Cancel as they were; the other kinds overwrite all four, so a caption set earlier is
// lost.
void TBitBtn::SetKind(TBitBtnKind value)
{
    struct TKindInfo
    {
        const wchar_t* Caption;
        int Result;
    };
    // Indexed directly by the enum value, so the rows must stay in the order of TBitBtnKind, with
    // one row for each kind.
    static const TKindInfo kinds[] = {
        {L"", mrNone},        {L"OK", mrOk},          {L"Cancel", mrCancel}, {L"&Help", mrNone},
        {L"&Yes", mrYes},     {L"&No", mrNo},         {L"&Close", mrNone},   {L"Abort", mrAbort},
        {L"&Retry", mrRetry}, {L"&Ignore", mrIgnore}, {L"&All", 12}};
    kind_ = value;
    if (value != bkCustom)
    {
        SetCaption(kinds[value].Caption);
        SetModalResult(kinds[value].Result);
        // Both flags are written on each preset, so going from bkOK to bkCancel clears Default as
        // well as setting Cancel.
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

void TBitBtn::SetImages(TImageList* value)
{
    ReplaceNotified(images_, value);
    Changed(L"Images");
}

void TBitBtn::SetImageIndex(int value)
{
    imageIndex_ = value;
    Changed(L"ImageIndex");
}

// Picks the picture to draw: the image list's entry first, then the button's own glyph, and null
// when neither has one. The result still belongs to the list or to this button.
const TBitmap* TBitBtn::ShownGlyph() const
{
    if (const TBitmap* picture = images_ ? images_->Bitmap(imageIndex_) : nullptr)
        return picture;
    return glyph_->Empty() ? nullptr : glyph_.get();
}

void TBitBtn::Notification(TComponent* component, bool inserting)
{
    TButton::Notification(component, inserting);
    // The list is not owned here and can go away first. Without this reset ShownGlyph() would call
    // through a dangling pointer.
    if (!inserting && component == images_)
    {
        images_ = nullptr;
        Changed(L"Images");
    }
}

void TBitBtn::Click()
{
    if (kind_ == bkClose)
        if (auto* form = dynamic_cast<TCustomForm*>(GetParentForm(this)))
        {
            // The form is closed before any handler runs. With no OnClick the method ends here and
            // the inherited click is skipped; with one, the inherited click still follows. A
            // button without a parent form clicks normally.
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
        {ExtControlsProps::CaptionProp<C>(),
         PublishedProp<C>(L"GroupIndex", &C::GroupIndex, &C::SetGroupIndex),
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

// Keeps at most one button down among those that share a parent and a non-zero group index.
// Buttons under different parents do not affect each other, even with equal indexes.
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
        if (TWinControl* parent = Parent())
            for (int i = 0; i < parent->ControlCount(); ++i)
                if (auto* b = dynamic_cast<TSpeedButton*>(parent->Controls(i)))
                    otherDown |= b != this && b->groupIndex_ == groupIndex_ && b->down_;
        if (!otherDown)
            return;
    }
    // Stored before the siblings are raised, so their listeners already see this button down.
    down_ = value;
    if (value)
        if (TWinControl* parent = Parent())
            for (int i = 0; i < parent->ControlCount(); ++i)
                if (auto* b = dynamic_cast<TSpeedButton*>(parent->Controls(i)))
                    if (b != this && b->groupIndex_ == groupIndex_ && b->down_)
                    {
                        // The field is written directly, which spares each sibling its own scan of
                        // the group, so its change must be reported here by hand.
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
    // A button that is up goes down. One that is down goes up only if AllowAllUp is set: true
    // gives !true || !true, which is false. Otherwise it asks for down again, and SetDown()
    // returns without a change.
    if (groupIndex_ != 0)
        SetDown(!down_ || !allowAllUp_);
    TGraphicControl::Click();
}
