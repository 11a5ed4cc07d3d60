/*
 * Keeps the optional registry of live library objects and draws data objects into bitmaps. Drawing
 * requests end in PaintOn, which prepares the bitmap, calls the descendant's DrawTo and then
 * notifies the repaint control and the bitmap's change handler. Draw picks the surface: the
 * Display's control when there is one, otherwise the Target bitmap. The registry works through the
 * global QSession: AfterConstruction enters an object and its destructor takes it out, and both do
 * nothing while QSession is null. The session owns the entries but not the objects they point to.
 */
#include "imaging/QObject.h"

#include "imaging/QFormImage.h"
#include "imaging/QImage.h"
#include "imaging/QStatus.h"
#include "platform/graphics/Graphics.h"
#include "platform/ui/ExtControls.h"

#include <algorithm>

TQSession* QSession = nullptr;

namespace
{
// Numbers registrations for the life of the process; the first id is 1.
int RegistrationSequence = 0;
} // namespace

// ---- TQObject ---------------------------------------------------------------------------------

TQObject::TQObject()
{
    if (!QStatus)
        ResetQStatus();
}

TQObject::~TQObject()
{
    // An object that was never registered passes null here, which Unregister ignores.
    if (QSession)
        QSession->Unregister(RegistryItem);
}

void TQObject::AfterConstruction()
{
    // The RegistryItem test keeps a second call from adding a second entry for the same object.
    if (QSession && !RegistryItem)
        RegistryItem = QSession->Register(this, ClassName());
}

void TQObject::Assign(const TQObject* source, bool)
{
    if (!source)
        return;
    // RegistryItem is left out: an entry stands for one object, and a copy sharing it would remove
    // it on destruction while the source still lives.
    UserValue = source->UserValue;
    UserValue64 = source->UserValue64;
}

int TQObject::GetSessionId() const
{
    return RegistryItem ? RegistryItem->Id : -1;
}

// ---- TQDataObject ------------------------------------------------------------------------------

void TQDataObject::Assign(const TQObject* source, bool keepDisplay)
{
    TQObject::Assign(source, keepDisplay);
    // The cast also gives null for a null source, and for an object that is not a data object only
    // the user values are taken over.
    const auto* data = dynamic_cast<const TQDataObject*>(source);
    if (!data)
        return;
    if (!keepDisplay)
    {
        // Goes through the virtual setter so that a descendant's override sees the change.
        SetDisplay(data->Display);
        Target = data->Target;
        RepaintControl = data->RepaintControl;
        Background = data->Background;
    }
    X0 = data->X0;
    Y0 = data->Y0;
}

void TQDataObject::CopyFrom(const TQObject* source)
{
    Assign(source, true);
}

void TQDataObject::SetDisplay(TQImage* display)
{
    Display = display;
}

void TQDataObject::SetTarget(TControl* control, TBitmap* bitmap)
{
    RepaintControl = control;
    Target = bitmap;
}

void TQDataObject::SetBackground(int value)
{
    Background = value;
    // DrawToDisplay fills with the display's Background, not this object's, so both have to change
    // together.
    if (Display)
        Display->Background = value;
}

void TQDataObject::RepaintTargetControl()
{
    if (RepaintControl)
        RepaintControl->Repaint();
}

void TQDataObject::Clear(int colour)
{
    if (Display)
    {
        Display->Clear(static_cast<TColor>(colour));
        return;
    }
    if (!Target)
        return;
    TQImage::FillBitmap(Target, static_cast<TColor>(colour));
    RepaintTargetControl();
}

bool TQDataObject::PaintOn(TBitmap* bitmap, bool fill, int colour, double scaleX, double scaleY)
{
    if (!bitmap)
        return false;
    if (bitmap->Empty())
    {
        // GetExtent may leave these untouched, in which case the bitmap becomes 1 x 1.
        int width = 1;
        int height = 1;
        GetExtent(width, height);
        bitmap->SetPixelFormat(pf32bit);
        bitmap->SetSize(width, height);
    }
    if (fill)
        TQImage::FillBitmap(bitmap, static_cast<TColor>(colour));
    DrawTo(bitmap, scaleX, scaleY);
    RepaintTargetControl();
    if (bitmap->OnChange)
        bitmap->OnChange(nullptr);
    return true;
}

bool TQDataObject::PaintOnImage(TImage* image, bool fill, int colour, double scaleX, double scaleY)
{
    if (!image)
        return false;
    const bool painted = PaintOn(image->Picture()->Bitmap(), fill, colour, scaleX, scaleY);
    // PaintOn repaints only RepaintControl, which need not be this image.
    image->Repaint();
    return painted;
}

bool TQDataObject::DrawToDisplay(TQImage* display, bool fill)
{
    // Without a display the Target is drawn unscaled with this object's own Background; without
    // either the result is false.
    if (!display)
        return Target && PaintOn(Target, fill, Background, 1.0, 1.0);
    TImage* control = display->Control;
    if (!control)
        return false;
    const double scaleX = display->GetScaleX();
    const double scaleY = display->GetScaleY();
    const bool painted =
        PaintOn(control->Picture()->Bitmap(), fill, display->Background, scaleX, scaleY);
    control->Repaint();
    return painted;
}

bool TQDataObject::Draw(bool fill)
{
    return DrawToDisplay(Display, fill);
}

bool TQDataObject::ShowIn(TQFormImage* viewer)
{
    if (!viewer || !viewer->QImage || !viewer->QImage->Control)
        return false;
    TBitmap* bitmap = viewer->QImage->Control->Picture()->Bitmap();
    // Drawn at the viewer's corner whatever the object's place in its parent picture.
    const int32_t x0 = X0;
    const int32_t y0 = Y0;
    X0 = 0;
    Y0 = 0;
    // The colour has no effect because fill is false: the object is drawn over what the viewer
    // already shows.
    PaintOn(bitmap, false, 128, 1.0, 1.0);
    X0 = x0;
    Y0 = y0;
    return true;
}

// ---- registry ---------------------------------------------------------------------------------

TObjectItem::TObjectItem(TQObject* object, String className, int id)
    : Object(object), ObjectClassName(std::move(className)), Id(id)
{
}

TQSession::~TQSession()
{
    while (!Items.empty())
    {
        delete Items.back();
        Items.pop_back();
    }
}

TObjectItem* TQSession::Register(TQObject* object, const String& className)
{
    // Unregister does not lower the sequence, so a removed entry's id is not given to the next
    // object.
    auto* item = new TObjectItem(object, className, ++RegistrationSequence);
    Items.push_back(item);
    return item;
}

void TQSession::Unregister(TObjectItem* item)
{
    if (!item)
        return;
    // Looks for the address without reading through it, so an entry this session does not hold is
    // neither touched nor deleted.
    const auto found = std::find(Items.begin(), Items.end(), item);
    if (found == Items.end())
        return;
    Items.erase(found);
    delete item;
}

TObjectItem* TQSession::FindByObject(const TQObject* object) const
{
    const auto found =
        std::find_if(Items.begin(), Items.end(),
                     [object](const TObjectItem* item) { return item->Object == object; });
    return found == Items.end() ? nullptr : *found;
}

TObjectItem* TQSession::FindByName(const String& name) const
{
    // Entries start with an empty Name, so an empty name finds the first entry still unnamed.
    const auto found =
        std::find_if(Items.begin(), Items.end(),
                     [&name](const TObjectItem* item) { return item->Name == name; });
    return found == Items.end() ? nullptr : *found;
}

String TQSession::SetUniqueName(TQObject* object, const String& name)
{
    TObjectItem* item = FindByObject(object);
    if (!item)
        return String();
    String candidate = name;
    // With "a" and "a_1" taken, "a" becomes "a_2". The object's own entry is searched too, so
    // asking again for the name it already has also moves on to the next free one.
    for (int k = 1; FindByName(candidate); ++k)
        candidate = name + L"_" + std::to_wstring(k);
    item->Name = candidate;
    return candidate;
}
