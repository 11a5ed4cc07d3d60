#pragma once
// Forms are described in code, one component per line, the way a form layout reads:
//
//     PanelTop = Build<TPanel>(this, this, L"PanelTop", {{L"Align", alTop}, {L"Height", 36}});
//     EditName = Build<TEdit>(this, PanelTop, L"EditName", {{L"Left", 8}, {L"Text", L"abc"}});
//     ComboKind = Build<TComboBox>(this, this, L"ComboKind", {{L"Items", L"SIS\nFest"}});
//
// Build creates the component with its owner, names it, places a control in its parent and
// then sets the listed published properties in order (Properties.h), laying out the parent once
// they are all set; a string for a string-list property (Items, Lines, Strings) sets its lines.
// An unknown property raises EPropertyError, so a mistyped description fails at once.

#include "platform/ui/Control.h"

#include <initializer_list>
#include <type_traits>

struct TPropSetting
{
    String Name;
    TPropValue Value;

    TPropSetting(const wchar_t* name, const wchar_t* value) : Name(name), Value(String(value)) {}
    TPropSetting(const wchar_t* name, const String& value) : Name(name), Value(value) {}
    TPropSetting(const wchar_t* name, bool value) : Name(name), Value(value) {}
    template <class T>
    requires((std::is_integral_v<T> || std::is_enum_v<T>)&&!std::is_same_v<T, bool>)
        TPropSetting(const wchar_t* name, T value)
        : Name(name), Value(static_cast<int>(value))
    {
    }
};

using TPropSettings = std::initializer_list<TPropSetting>;

// Sets each property in order.
void ApplySettings(TObject* object, TPropSettings settings);
// Sets them with the parent's layout held until all are set, as a form file loads: an aligned
// control takes its place among its siblings by the Top or Left it is given, whichever of Align
// and Top comes first.
void ApplySettingsTogether(TObject* object, TWinControl* parent, TPropSettings settings);

template <class T>
T* Build(TComponent* owner, TWinControl* parent, const String& name, TPropSettings settings = {})
{
    T* component = new T(owner);
    try
    {
        component->SetName(name);
        if constexpr (std::is_base_of_v<TControl, T>)
            if (parent)
                component->SetParent(parent);
        ApplySettingsTogether(component, parent, settings);
    }
    catch (...)
    {
        delete component;
        throw;
    }
    return component;
}
