#pragma once
// The fields of the TAB-separated text files the results are written to.

#include "platform/core/String.h"

#include <algorithm>

// A field may not break the line or shift the columns.
inline String TabFieldText(const String& text)
{
    String field = text;
    std::replace_if(
        field.begin(), field.end(),
        [](wchar_t c) { return c == L'\t' || c == L'\r' || c == L'\n'; }, L' ');
    return field;
}
