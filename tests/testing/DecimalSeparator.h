#pragma once
// The process's decimal separator set for a scope, and every number setting put back after it.

#include "platform/core/SysUtils.h"

class TDecimalSeparatorScope
{
public:
    explicit TDecimalSeparatorScope(wchar_t separator)
    {
        FormatSettings.DecimalSeparator = separator;
    }
    ~TDecimalSeparatorScope() { FormatSettings = saved_; }
    TDecimalSeparatorScope(const TDecimalSeparatorScope&) = delete;
    TDecimalSeparatorScope& operator=(const TDecimalSeparatorScope&) = delete;

private:
    TFormatSettings saved_ = FormatSettings;
};
