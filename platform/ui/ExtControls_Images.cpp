// Images and paint boxes.

#include "platform/graphics/Graphics.h"
#include "platform/ui/ExtControls.h"

#include <algorithm>

// ---- TImage ----------------------------------------------------------------------------------

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), picture_(std::make_unique<TPicture>())
{
    SetBounds(0, 0, 105, 105);
    // Edits made to the picture object itself also reach PictureChanged() this way. The lambda
    // holds a raw this, so the destructor has to detach it.
    picture_->OnChange = [this](TObject*) { PictureChanged(); };
}

TImage::~TImage()
{
    // The picture is destroyed after this body has run. Detaching first keeps a late notification
    // from calling into a half-destroyed control.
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

// Copies the given picture into the control's own one, or empties it on null. The picture object
// stays the same, so its OnChange hook stays attached.
void TImage::SetPicture(const TPicture* value)
{
    if (value)
        picture_->Assign(*value);
    else
        picture_->SetGraphic(nullptr);
    PictureChanged();
}

// Gives a surface to draw on even when no picture is loaded: it first installs a blank bitmap of
// the control's current size. Asking for the canvas of an empty image therefore changes its
// picture.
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
    // An empty picture has no size to adopt, so the control keeps its bounds instead of collapsing
    // to nothing. Resizing comes before the notice, so listeners see the new size.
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
    // Switching on fits the control to the current picture at once. Switching off keeps the bounds
    // reached so far.
    if (value)
        PictureChanged();
}

void TImage::SetTransparent(bool value)
{
    transparent_ = value;
    Changed(L"Transparent");
}

// Computes where the picture goes, in the control's own coordinates. Without a picture the
// rectangle is empty.
TRect TImage::DestRect() const
{
    int w = picture_->Width();
    int h = picture_->Height();
    const int cw = Width();
    const int ch = Height();
    if (w <= 0 || h <= 0)
        return TRect(0, 0, 0, 0);
    // Proportional alone only shrinks: a 50x50 picture in a 100x100 control stays 50x50. With
    // Stretch as well it grows to 100x100, and Stretch alone fills the control without keeping the
    // aspect ratio.
    if (stretch_ || (proportional_ && (w > cw || h > ch)))
    {
        if (proportional_)
        {
            // Scale by the tighter side; computed in doubles, so no int overflow.
            const double scale = std::min(static_cast<double>(cw) / w, static_cast<double>(ch) / h);
            // For 400x200 in 100x100 the scale is min(0.25, 0.5) = 0.25, which gives 100x50.
            // Fractions are cut off, so the result does not exceed the control.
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
        // Negative when the picture is wider than the control: (100 - 140) / 2 = -20 puts 20
        // pixels outside on each side.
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

TCanvas* TPaintBox::Canvas()
{
    // The backing bitmap follows the control's size lazily, on the next request for the canvas,
    // and is resized only if a side differs.
    if (bitmap_->Width() != Width() || bitmap_->Height() != Height())
        bitmap_->SetSize(Width(), Height());
    return bitmap_->Canvas();
}

void TPaintBox::Paint()
{
    // Called for its side effect: it brings the bitmap to the current size before the OnPaint
    // handler draws.
    Canvas();
    FireEvent(OnPaint, this);
}
