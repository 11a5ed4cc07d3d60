#include "imaging/QObject.h"

#include "imaging/QStatus.h"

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
        QStatus = new TQStatus;
}

TQObject::~TQObject()
{
    if (QSession)
        QSession->Unregister(RegistryItem);
}

void TQObject::AfterConstruction()
{
    if (QSession && !RegistryItem)
        RegistryItem = QSession->Register(this, ClassName());
}

void TQObject::Assign(const TQObject* source, bool)
{
    if (!source)
        return;
    UserValue = source->UserValue;
    UserValue64 = source->UserValue64;
}

int TQObject::GetSessionId() const { return RegistryItem ? RegistryItem->Id : -1; }

// ---- TQDataObject (state; drawing is in QObject_Drawing.cpp) --------------------------------

void TQDataObject::Assign(const TQObject* source, bool keepDisplay)
{
    TQObject::Assign(source, keepDisplay);
    const auto* data = dynamic_cast<const TQDataObject*>(source);
    if (!data)
        return;
    if (!keepDisplay)
    {
        SetDisplay(data->Display);
        Target = data->Target;
        RepaintControl = data->RepaintControl;
        Background = data->Background;
    }
    X0 = data->X0;
    Y0 = data->Y0;
}

void TQDataObject::CopyFrom(const TQObject* source) { Assign(source, true); }

void TQDataObject::SetDisplay(TQImage* display) { Display = display; }

void TQDataObject::SetTarget(TControl* control, TBitmap* bitmap)
{
    RepaintControl = control;
    Target = bitmap;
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
    auto* item = new TObjectItem(object, className, ++RegistrationSequence);
    Items.push_back(item);
    return item;
}

void TQSession::Unregister(TObjectItem* item)
{
    if (!item)
        return;
    const auto found = std::find(Items.begin(), Items.end(), item);
    if (found == Items.end())
        return;
    Items.erase(found);
    delete item;
}

TObjectItem* TQSession::FindByObject(const TQObject* object) const
{
    const auto found = std::find_if(Items.begin(), Items.end(),
                                    [object](const TObjectItem* item) { return item->Object == object; });
    return found == Items.end() ? nullptr : *found;
}

TObjectItem* TQSession::FindByName(const String& name) const
{
    const auto found = std::find_if(Items.begin(), Items.end(),
                                    [&name](const TObjectItem* item) { return item->Name == name; });
    return found == Items.end() ? nullptr : *found;
}

String TQSession::SetUniqueName(TQObject* object, const String& name)
{
    TObjectItem* item = FindByObject(object);
    if (!item)
        return String();
    String candidate = name;
    for (int k = 1; FindByName(candidate); ++k)
        candidate = name + L"_" + std::to_wstring(k);
    item->Name = candidate;
    return candidate;
}
