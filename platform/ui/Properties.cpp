// Published properties by name.
// Look-up walks the class's table chain (own entries first, so a class can republish a base
// property); names compare without regard to case. A dotted name resolves every part but the
// last through object properties. Setting an object property that holds a string list from a
// text sets the list's text, which lets form descriptions fill Items and Lines.

#include "platform/ui/Properties.h"

#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Component.h"

// base is kept as a pointer and not copied, so the base class's table must outlive this one. It is
// nullptr at the top of the chain.
TPropertyTable::TPropertyTable(const TPropertyTable* base, std::vector<TPropInfo> own)
    : base_(base), own_(std::move(own))
{
}

const TPropInfo* TPropertyTable::Find(const String& name) const
{
    // The first match wins, so an entry of a derived class hides a base entry of the same name.
    for (const TPropInfo& info : own_)
        if (SameText(info.Name, name))
            return &info;
    return base_ ? base_->Find(name) : nullptr;
}

std::vector<const TPropInfo*> TPropertyTable::List() const
{
    // Base entries come first, the opposite of the search order in Find. A republished property is
    // listed once for each table that declares it. The pointers refer into the tables and are
    // valid only as long as those live.
    std::vector<const TPropInfo*> list = base_ ? base_->List() : std::vector<const TPropInfo*>();
    for (const TPropInfo& info : own_)
        list.push_back(&info);
    return list;
}

namespace
{
const TPropertyTable* TableOf(const TObject* object)
{
    // Only components carry a table. For other objects, and for nullptr, the cast gives nullptr
    // and the callers treat the object as having no properties.
    const auto* component = dynamic_cast<const TComponent*>(object);
    return component ? &component->Properties() : nullptr;
}

// Splits "A.B.C" into the object that holds C and the name "C"; nullptr when a part is missing.
const TObject* ResolveOwner(const TObject* object, const String& name, String& last)
{
    size_t start = 0;
    // For "A.B.C" the loop looks up "A", then "B" in the object it returned, and leaves "C" in
    // last. A name without a dot skips the loop and stays with the object passed in.
    for (size_t dot = name.find(L'.'); dot != String::npos; dot = name.find(L'.', start))
    {
        const TPropertyTable* table = TableOf(object);
        const TPropInfo* info = table ? table->Find(name.substr(start, dot - start)) : nullptr;
        // The kind is checked before std::get, which would throw on a value that holds no object
        // pointer.
        if (!info || info->Kind != TTypeKind::tkClass)
            return nullptr;
        object = std::get<TObject*>(info->Get(*object));
        if (!object)
            return nullptr;
        start = dot + 1;
    }
    last = name.substr(start);
    return object;
}

// The throwing look-up behind GetPropValue and SetPropValue. holder receives the object that has
// the last part of the name; the accessors must be called on it, not on the object passed in.
const TPropInfo& RequireProp(const TObject* object, const String& name, const TObject*& holder)
{
    String last;
    holder = object ? ResolveOwner(object, name, last) : nullptr;
    const TPropertyTable* table = holder ? TableOf(holder) : nullptr;
    const TPropInfo* info = table ? table->Find(last) : nullptr;
    // A null object, a broken path and an unknown last part all end here, with the full dotted
    // name in the message.
    if (!info)
        throw EPropertyError(L"Unknown property: " + name);
    return *info;
}
} // namespace

// Takes the same path as RequireProp but answers nullptr when the property is not found, so it can
// serve as a test.
const TPropInfo* GetPropInfo(const TObject* object, const String& name)
{
    if (!object)
        return nullptr;
    String last;
    const TObject* holder = ResolveOwner(object, name, last);
    const TPropertyTable* table = holder ? TableOf(holder) : nullptr;
    return table ? table->Find(last) : nullptr;
}

bool IsPublishedProp(const TObject* object, const String& name)
{
    return GetPropInfo(object, name) != nullptr;
}

std::vector<const TPropInfo*> GetPropList(const TObject* object)
{
    const TPropertyTable* table = TableOf(object);
    return table ? table->List() : std::vector<const TPropInfo*>();
}

TPropValue GetPropValue(const TObject* object, const String& name)
{
    const TObject* holder = nullptr;
    const TPropInfo& info = RequireProp(object, name, holder);
    return info.Get(*holder);
}

void SetPropValue(TObject* object, const String& name, const TPropValue& value)
{
    const TObject* holder = nullptr;
    const TPropInfo& info = RequireProp(object, name, holder);
    // RequireProp is shared with the getters and therefore works on const objects. Removing const
    // is valid here because the caller passed a modifiable object, and nested ones come from
    // getters as plain pointers.
    auto* target = const_cast<TObject*>(holder);
    // This case must come before the setter test, so that a string list without a setter can still
    // be filled. The list object stays in place and only its text is replaced.
    if (info.Kind == TTypeKind::tkClass && std::holds_alternative<String>(value))
    {
        auto* strings = dynamic_cast<TStrings*>(std::get<TObject*>(info.Get(*target)));
        // Also reached when the property currently holds no object, since the cast of nullptr
        // gives nullptr.
        if (!strings)
            throw EPropertyError(L"Property is not a string list: " + name);
        strings->SetText(std::get<String>(value));
        return;
    }
    if (!info.Set)
        throw EPropertyError(L"Property is read-only: " + name);
    info.Set(*target, value);
}

String GetStrProp(const TObject* object, const String& name)
{
    TPropValue value = GetPropValue(object, name);
    // Values are not converted: reading an integer property this way throws.
    if (!std::holds_alternative<String>(value))
        throw EPropertyError(L"Not a string property: " + name);
    return std::get<String>(value);
}

void SetStrProp(TObject* object, const String& name, const String& value)
{
    SetPropValue(object, name, value);
}

int GetOrdProp(const TObject* object, const String& name)
{
    TPropValue value = GetPropValue(object, name);
    // bool and int are separate alternatives of the value, so a bool is turned into 1 or 0 before
    // the int test.
    if (std::holds_alternative<bool>(value))
        return std::get<bool>(value) ? 1 : 0;
    if (!std::holds_alternative<int>(value))
        throw EPropertyError(L"Not an ordinal property: " + name);
    return std::get<int>(value);
}

void SetOrdProp(TObject* object, const String& name, int value)
{
    const TPropInfo* info = GetPropInfo(object, name);
    // A bool property must receive a bool value, so the int is converted first: 0 gives false, 5
    // gives true. An unknown name takes the other branch, where SetPropValue throws.
    if (info && info->Kind == TTypeKind::tkBool)
        SetPropValue(object, name, value != 0);
    else
        SetPropValue(object, name, value);
}

TObject* GetObjectProp(const TObject* object, const String& name)
{
    TPropValue value = GetPropValue(object, name);
    // Only the type of the value is tested; an object property that is not set returns nullptr
    // without an exception.
    if (!std::holds_alternative<TObject*>(value))
        throw EPropertyError(L"Not an object property: " + name);
    return std::get<TObject*>(value);
}
