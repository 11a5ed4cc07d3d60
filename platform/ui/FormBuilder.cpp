// Form descriptions: settings applied through the published-property table.

#include "platform/ui/FormBuilder.h"

void ApplySettings(TObject* object, TPropSettings settings)
{
    for (const TPropSetting& setting : settings)
        SetPropValue(object, setting.Name, setting.Value);
}

void ApplySettingsTogether(TObject* object, TWinControl* parent, TPropSettings settings)
{
    // Build passes a null parent for a form or nonvisual component; there is then no layout to
    // hold.
    if (!parent)
    {
        ApplySettings(object, settings);
        return;
    }
    parent->DisableAlign();
    try
    {
        ApplySettings(object, settings);
    }
    catch (...)
    {
        // A setting that throws must still release the hold, or the parent would stop laying out
        // its children.
        parent->EnableAlign();
        throw;
    }
    parent->EnableAlign();
}
