#pragma once
// The fixture of the form-state tests: a fresh test form and a private ini file of its own, both
// gone after the test.

#include "platform/core/FileIO.h"
#include "platform/core/Folders.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "tests/platform/core/FileSizeLimit.h"
#include "tests/testing/FileReplaceCounter.h"
#include "tests/testing/ScratchFolder.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>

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

    // How often a save that succeeds replaces the file.
    int ReplacementsBy(const std::function<bool()>& save)
    {
        TFileReplaceCounter counter(file);
        EXPECT_TRUE(counter.Watching());
        EXPECT_TRUE(save());
        return counter.Replacements();
    }

    // A save that cannot write its whole file (a size limit one byte short of what it writes,
    // as a full disk stops it) says so and leaves the file as it was: byte for byte, or missing.
    void ExpectCutSaveLeavesTheFile(const std::function<bool()>& save)
    {
        const std::optional<std::string> before = StoredBytes();
        ASSERT_TRUE(save());
        const std::optional<std::string> complete = StoredBytes();
        ASSERT_TRUE(complete && complete != before) << "the save must change the file";
        if (!before)
            DeleteFile(file);
        else if (!WriteFileAtomic(file, *before))
            FAIL() << "the old file could not be put back";
        {
            ScopedFileSizeLimit oneByteShort(complete->size() - 1);
            EXPECT_FALSE(save());
        }
        EXPECT_EQ(StoredBytes(), before);
    }

    std::optional<std::string> StoredBytes() const { return FileBytes(file); }

    String file;
    TTestForm* form = new TTestForm(nullptr);

private:
    String section_;
};
