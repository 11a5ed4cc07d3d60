#pragma once
// The fixture of the form-state tests: a fresh test form and a private ini file of its own, both
// gone after the test.

#include "platform/core/Folders.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"

#include <gtest/gtest.h>

template <class TTestForm> class TFormFileTest : public ::testing::Test
{
protected:
    // The file is prefix1.ini, prefix2.ini, ... in the private temp folder; the form's values
    // are expected in section.
    TFormFileTest(const wchar_t* prefix, const wchar_t* section) : section_(section)
    {
        static int counter = 0;
        file = PrivateTempFolder() + prefix + IntToStr(++counter) + L".ini";
    }
    ~TFormFileTest() override
    {
        delete form;
        DeleteFile(file);
    }

    // The raw value as the file holds it, "<none>" for a missing key.
    String Stored(const String& key)
    {
        TMemIniFile ini(file);
        return ini.ReadString(section_, key, L"<none>");
    }

    String file;
    TTestForm* form = new TTestForm(nullptr);

private:
    String section_;
};
