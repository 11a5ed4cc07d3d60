#pragma once
// Published properties by name: each component class lists the properties it publishes in a
// small explicit table (name, kind, getter, setter), chained to its base class's table. This is
// what the language file and the form-state module use to read and set "Caption", "Hint",
// "ParentBackground" and friends by name; it is not a general reflection system.
// A dotted name ("EditLabel.Caption") walks through published object properties.

#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"

#include <functional>
#include <type_traits>
#include <variant>
#include <vector>

// Raised when a property is looked up by a name the class does not publish, or is set with a
// value of the wrong kind.
VX_EXCEPTION(EPropertyError, Exception)

enum class TTypeKind
{
    tkUString,
    tkBool,
    tkInteger,
    tkClass
};

using TPropValue = std::variant<String, bool, int, TObject*>;

struct TPropInfo
{
    String Name;
    TTypeKind Kind = TTypeKind::tkUString;
    std::function<TPropValue(const TObject&)> Get;
    std::function<void(TObject&, const TPropValue&)> Set; // empty for a read-only property
};

class TPropertyTable
{
public:
    TPropertyTable(const TPropertyTable* base, std::vector<TPropInfo> own);
    // Names compare without regard to case, as the platform's type information does.
    const TPropInfo* Find(const String& name) const;
    // Base class properties first, then this class's, in declared order.
    std::vector<const TPropInfo*> List() const;

private:
    const TPropertyTable* base_ = nullptr;
    std::vector<TPropInfo> own_;
};

// Builds a table entry from a getter and an optional setter of class C. The kind follows the
// getter's type: String -> tkUString, bool -> tkBool, integral -> tkInteger, pointer -> tkClass.
template <class C, class Getter, class Setter = std::nullptr_t>
TPropInfo PublishedProp(const wchar_t* name, Getter get, Setter set = nullptr)
{
    using R = std::decay_t<std::invoke_result_t<Getter, const C&>>;
    TPropInfo info;
    info.Name = name;
    if constexpr (std::is_same_v<R, String>)
        info.Kind = TTypeKind::tkUString;
    else if constexpr (std::is_same_v<R, bool>)
        info.Kind = TTypeKind::tkBool;
    else if constexpr (std::is_pointer_v<R>)
        info.Kind = TTypeKind::tkClass;
    else
        info.Kind = TTypeKind::tkInteger;
    info.Get = [get](const TObject& o) -> TPropValue
    {
        const auto& self = static_cast<const C&>(o);
        if constexpr (std::is_pointer_v<R>)
            return static_cast<TObject*>(std::invoke(get, self));
        else if constexpr (std::is_same_v<R, String> || std::is_same_v<R, bool>)
            return std::invoke(get, self);
        else
            return static_cast<int>(std::invoke(get, self));
    };
    if constexpr (!std::is_same_v<Setter, std::nullptr_t>)
    {
        info.Set = [set](TObject& o, const TPropValue& v)
        {
            auto& self = static_cast<C&>(o);
            if constexpr (std::is_same_v<R, String> || std::is_same_v<R, bool>)
            {
                if (!std::holds_alternative<R>(v))
                    throw EPropertyError(L"Invalid property value");
                std::invoke(set, self, std::get<R>(v));
            }
            else
            {
                if (!std::holds_alternative<int>(v))
                    throw EPropertyError(L"Invalid property value");
                std::invoke(set, self, static_cast<R>(std::get<int>(v)));
            }
        };
    }
    return info;
}

// Declares the published-property table of a component class; define ClassProperties() in the
// class's .cpp file with its base's table as the chain.
#define VX_PROPERTIES()                                                                            \
public:                                                                                            \
    static const TPropertyTable& ClassProperties();                                                \
    const TPropertyTable& Properties() const override                                              \
    {                                                                                              \
        return ClassProperties();                                                                  \
    }

// The property access by name of the platform's type information. Objects that publish nothing
// (not components) have no properties. A dotted name walks through object properties.
const TPropInfo* GetPropInfo(const TObject* object, const String& name);
bool IsPublishedProp(const TObject* object, const String& name);
std::vector<const TPropInfo*> GetPropList(const TObject* object);
TPropValue GetPropValue(const TObject* object, const String& name);
void SetPropValue(TObject* object, const String& name, const TPropValue& value);
String GetStrProp(const TObject* object, const String& name);
void SetStrProp(TObject* object, const String& name, const String& value);
int GetOrdProp(const TObject* object, const String& name); // bool as 0/1
void SetOrdProp(TObject* object, const String& name, int value);
TObject* GetObjectProp(const TObject* object, const String& name);
