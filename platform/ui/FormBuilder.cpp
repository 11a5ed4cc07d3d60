// Form descriptions: settings applied through the published-property table.

#include "platform/ui/FormBuilder.h"

void ApplySettings(TObject* object, TPropSettings settings)
{
    for (const TPropSetting& setting : settings)
        SetPropValue(object, setting.Name, setting.Value);
}
