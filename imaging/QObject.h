#pragma once
// Root classes of the image library: TQObject (every library object), TQDataObject (objects that
// can be drawn into a bitmap) and the optional registry of live objects (TQSession).

#include "platform/core/Object.h"
#include "platform/core/String.h"

#include <cstdint>
#include <utility>
#include <vector>

class TBitmap;
class TControl;
class TImage;
class TQFormImage;
class TQImage;
class TObjectItem;

class TQObject : public TObject
{
    VX_CLASS(TQObject, TObject)

public:
    // Makes sure the library's progress reporter QStatus exists.
    TQObject();
    // Leaves the registry when the object was registered.
    ~TQObject() override;
    TQObject(const TQObject&) = delete;
    TQObject& operator=(const TQObject&) = delete;

    // Registers the object when QSession is set. C++ has no hook that runs after the most derived
    // constructor, so creators that want registration call it once (QCreate does).
    void AfterConstruction();

    virtual bool ShowIn(TQFormImage* viewer) = 0;
    // Copies the two user values; descendants add their own state.
    virtual void Assign(const TQObject* source, bool keepDisplay);

    // The id of this object's registry entry; -1 when it is not registered.
    int GetSessionId() const;

    TObjectItem* RegistryItem = nullptr;
    // Values that no library operation interprets; Assign copies them.
    int32_t UserValue = 0;
    int64_t UserValue64 = 0;
};

// new T(args...) followed by the registration hook.
template <class T, class... Args> T* QCreate(Args&&... args)
{
    T* object = new T(std::forward<Args>(args)...);
    object->AfterConstruction();
    return object;
}

class TQDataObject : public TQObject
{
    VX_CLASS(TQDataObject, TQObject)

public:
    TQDataObject() = default;

    bool ShowIn(TQFormImage* viewer) override;
    void Assign(const TQObject* source, bool keepDisplay) override;
    virtual void SetDisplay(TQImage* display);
    virtual void DrawTo(TBitmap* bitmap, double scaleX, double scaleY) = 0;
    // Leaves the outputs untouched when there is nothing to report.
    virtual void GetExtent(int& width, int& height) = 0;

    // Assign keeping this object's surface, target, control and background.
    void CopyFrom(const TQObject* source);
    void SetTarget(TControl* control, TBitmap* bitmap);
    void SetBackground(int value);
    void Clear(int colour);
    // Sizes an empty bitmap to the extent (32 bits per pixel), optionally fills it, then DrawTo.
    bool PaintOn(TBitmap* bitmap, bool fill, int colour, double scaleX, double scaleY);
    bool PaintOnImage(TImage* image, bool fill, int colour, double scaleX, double scaleY);
    bool DrawToDisplay(TQImage* display, bool fill);
    bool Draw(bool fill);

    TQImage* Display = nullptr;
    TControl* RepaintControl = nullptr;
    // A platform colour value: 128 is 0x000080, not a grey.
    int32_t Background = 128;
    TBitmap* Target = nullptr;
    int32_t X0 = 0;
    int32_t Y0 = 0;

protected:
    void RepaintTargetControl();
};

class TObjectItem : public TObject
{
    VX_CLASS(TObjectItem, TObject)

public:
    TObjectItem(TQObject* object, String className, int id);

    TQObject* Object = nullptr;
    // The registered object's class name (ClassName() is this entry's own).
    String ObjectClassName;
    int32_t Id = 0;
    String Name;
};

class TQSession : public TObject
{
    VX_CLASS(TQSession, TObject)

public:
    TQSession() = default;
    ~TQSession() override;
    TQSession(const TQSession&) = delete;
    TQSession& operator=(const TQSession&) = delete;

    TObjectItem* Register(TQObject* object, const String& className);
    void Unregister(TObjectItem* item);
    TObjectItem* FindByObject(const TQObject* object) const;
    TObjectItem* FindByName(const String& name) const;
    // A name no entry carries: name, else name_1, name_2, ...; "" when the object has no entry.
    String SetUniqueName(TQObject* object, const String& name);

    // Owned entries in registration order.
    std::vector<TObjectItem*> Items;
};

// The registry; null unless a build creates one.
extern TQSession* QSession;
