/*
 * Exercises the ini readers and writers on real files: where a key is searched for, how a bare or
 * missing file name is resolved, and what is returned when a value is absent or cannot be
 * converted. A read can fall through from the named file to the default ini in the data folder.
 * That default file and the process's current folder outlive a single test, so tests that depend
 * on them clear or restore them.
 */
#include "support/KvUtil_Ini.h"

#include "platform/core/SysUtils.h"
#include "support/KvUtil_Files.h"
#include "tests/support/KvUtil_TestFolders.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const String kLookupFixture = FromUtf8(VX_TEST_DATA) + L"/support/kvutil/lookup.ini";

// Removes the default ini file so that each test sees the fallback it sets up.
void RemoveDefaultIni()
{
    // The result is ignored because the file may not exist, which is already the wanted state.
    DeleteFile(GetDefaultIniFileName());
}

// Runs the body with the current folder changed, restoring it afterwards.
class TCurrentFolder
{
public:
    // previous_ is filled before the body changes the folder, so the destructor has the old path
    // to return to.
    explicit TCurrentFolder(const String& folder) : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(ToUtf8(folder));
    }
    // Runs on an early return from a failed ASSERT too, so later tests don't inherit the changed
    // folder.
    ~TCurrentFolder() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};
} // namespace

// One lookup with the value and the section it must come from. The label becomes part of the test
// name, so it must be unique and hold just letters, digits and underscores.
struct TLookupCase
{
    const char* label;
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* expected;
    const wchar_t* foundIn;
};

class KvUtilIniLookup : public ::testing::TestWithParam<TLookupCase>
{
};

TEST_P(KvUtilIniLookup, FollowsSectionThenProgramThenFileOrder)
{
    const TLookupCase& c = GetParam();
    // Starts as true so that the check below fails unless the read clears it.
    bool defaultUsed = true;
    EXPECT_EQ(IniReadString(c.key, c.section, kLookupFixture, L"<default>", &defaultUsed),
              c.expected);
    EXPECT_FALSE(defaultUsed);

    TIniKeyLocation location;
    ASSERT_TRUE(IniOpenForRead(kLookupFixture, c.section, c.key, location));
    // Case is ignored here because a lookup may ask for "first" while the table names the section
    // "First".
    EXPECT_TRUE(SameText(location.section, c.foundIn)) << ToUtf8(location.section);
    EXPECT_EQ(location.file, kLookupFixture);
}

// InBoth shows the order: asked from First, which lacks it, the value comes from Program, but
// asked from Third it comes from Third itself. OnlyThird is held by Third and Fourth, so a lookup
// from Nowhere takes the earlier one. An empty stored value counts as found and stops the search.
INSTANTIATE_TEST_SUITE_P(
    Cases, KvUtilIniLookup,
    ::testing::Values(
        TLookupCase{"givenSection", L"First", L"OnlyFirst", L"first", L"First"},
        TLookupCase{"givenBeforeProgram", L"First", L"Shared", L"from First", L"First"},
        TLookupCase{"programFromAnySection", L"Nowhere", L"OnlyProgram", L"program", L"Program"},
        TLookupCase{"programBeforeThird", L"First", L"InBoth", L"program value", L"Program"},
        TLookupCase{"givenBeforeProgramThird", L"Third", L"InBoth", L"third value", L"Third"},
        TLookupCase{"earliestOtherSection", L"Nowhere", L"OnlyThird", L"third one", L"Third"},
        TLookupCase{"givenLaterSection", L"Fourth", L"OnlyThird", L"fourth", L"Fourth"},
        TLookupCase{"emptyValueIsFound", L"Nowhere", L"Empty", L"", L"Third"},
        TLookupCase{"caseIgnored", L"first", L"onlyfirst", L"first", L"First"}),
    [](const auto& testCase) { return std::string(testCase.param.label); });

TEST(KvUtilIniRead, MissingKeyOrFileGivesDefaultWithFlag)
{
    bool defaultUsed = false;
    EXPECT_EQ(IniReadString(L"Missing", L"First", kLookupFixture, L"dflt", &defaultUsed), L"dflt");
    EXPECT_TRUE(defaultUsed);

    // A missing file falls back to the default ini, so a leftover one could supply K and hide the
    // default value 17.
    RemoveDefaultIni();
    defaultUsed = false;
    EXPECT_EQ(IniReadInteger(L"K", L"S", NewScratchFolder() + L"none.ini", 17, &defaultUsed), 17);
    EXPECT_TRUE(defaultUsed);
    EXPECT_EQ(IniReadString(L"K", L"S", L"/no/such/file.ini", L"d", nullptr), L"d");
}

TEST(KvUtilIniRead, BrokenFileGivesDefaultWithFlag)
{
    const String file = NewScratchFolder() + L"broken.ini";
    // The length 16 is passed because the bytes include zeros; without it the string would end
    // after the first two bytes.
    WriteWholeFile(file, std::string("\xff\xfe\x00[\x01=\n\0\0garbage", 16));
    bool defaultUsed = false;
    EXPECT_EQ(IniReadString(L"garbage", L"S", file, L"d", &defaultUsed), L"d");
    EXPECT_TRUE(defaultUsed);
}

// Two expectations per text tell a converted value from a kept default: "1" gives true both times,
// while "yes" gives back whichever default was passed.
struct TBoolCase
{
    const char* label;
    const char* stored;
    bool whenDefaultFalse;
    bool whenDefaultTrue;
};

class KvUtilIniReadBool : public ::testing::TestWithParam<TBoolCase>
{
};

TEST_P(KvUtilIniReadBool, ReadsIntegersAndKeepsDefaultForOtherTexts)
{
    const String file = NewScratchFolder() + L"bool.ini";
    WriteWholeFile(file,
                   std::string("[FormOptions]\nCheckListResults0=") + GetParam().stored + "\n");
    bool defaultUsed = true;
    EXPECT_EQ(IniReadBool(L"CheckListResults0", L"FormOptions", file, false, &defaultUsed),
              GetParam().whenDefaultFalse);
    // The flag reports a missing key, not a failed conversion, so it stays false even for "yes" or
    // an empty value.
    EXPECT_FALSE(defaultUsed) << "a found key never reports the default";
    EXPECT_EQ(IniReadBool(L"CheckListResults0", L"FormOptions", file, true, nullptr),
              GetParam().whenDefaultTrue);
}

// Any nonzero integer here reads as true, including -7. "1.5" is not an integer, so it keeps the
// default just as plain text does.
INSTANTIATE_TEST_SUITE_P(Cases, KvUtilIniReadBool,
                         ::testing::Values(TBoolCase{"one", "1", true, true},
                                           TBoolCase{"zero", "0", false, false},
                                           TBoolCase{"negative", "-7", true, true},
                                           TBoolCase{"large", "42", true, true},
                                           TBoolCase{"text", "yes", false, true},
                                           TBoolCase{"fraction", "1.5", false, true},
                                           TBoolCase{"empty", "", false, true}),
                         [](const auto& testCase) { return std::string(testCase.param.label); });

TEST(KvUtilIniFileNames, ExpandPlacesBareNamesInTheDataFolder)
{
    // An empty name means the default ini, an absolute path is left alone, and a bare name is
    // appended directly to the data folder, which therefore ends in a separator.
    EXPECT_EQ(ExpandIniFileName(L""), GetDefaultIniFileName());
    EXPECT_EQ(ExpandIniFileName(L"/abs/x.ini"), L"/abs/x.ini");
    EXPECT_EQ(ExpandIniFileName(L"x.ini"), GetDataFolder() + L"x.ini");
    EXPECT_EQ(GetDefaultIniFileName(), GetDataFolder() + L"Vendrix.ini");
    EXPECT_EQ(GetIniFileName(), GetDefaultIniFileName());
}

TEST(KvUtilIniFileNames, BareNameFromDataFolderThenCurrentFolderThenDefault)
{
    RemoveDefaultIni();
    const String bare = L"kvutil_bare_name.ini";
    const String current = NewScratchFolder();
    TCurrentFolder inside(current);
    // A copy left in the data folder would win over the current folder and break the first two
    // steps.
    DeleteFile(GetDataFolder() + bare);

    // The default name is returned although that file was just removed, so a resolved name is no
    // proof that the file exists.
    EXPECT_EQ(ResolveIniFileName(bare), GetDefaultIniFileName());
    WriteWholeFile(current + bare, "[S]\nK=current\n");
    // The bare name comes back unchanged and is opened relative to the current folder.
    EXPECT_EQ(ResolveIniFileName(bare), bare);
    EXPECT_EQ(IniReadString(L"K", L"S", bare, L"", nullptr), L"current");
    WriteWholeFile(GetDataFolder() + bare, "[S]\nK=data\n");
    // Both copies exist now, and the data folder takes precedence.
    EXPECT_EQ(ResolveIniFileName(bare), GetDataFolder() + bare);
    EXPECT_EQ(IniReadString(L"K", L"S", bare, L"", nullptr), L"data");
    DeleteFile(GetDataFolder() + bare);
}

TEST(KvUtilIniFileNames, MissingFileFallsBackToTheDefaultIni)
{
    RemoveDefaultIni();
    // An empty file name writes to the default ini, and the path written is returned. The read
    // below then needs two fallbacks: from the missing file to this one, and from section Any to
    // Program.
    ASSERT_EQ(IniWriteString(L"Fallback", L"from default", L"Program", L""),
              GetDefaultIniFileName());
    EXPECT_EQ(IniReadString(L"Fallback", L"Any", NewScratchFolder() + L"missing.ini", L"", nullptr),
              L"from default");
    RemoveDefaultIni();
}

TEST(KvUtilIniWrite, EmptySectionWritesIntoProgram)
{
    const String file = NewScratchFolder() + L"w.ini";
    EXPECT_EQ(IniWriteString(L"Key", L"v", L"", file), file);
    // Read through TMemIniFile because IniReadString falls back to Program by itself and would not
    // prove which section was written.
    TMemIniFile ini(file);
    EXPECT_EQ(ini.ReadString(L"Program", L"Key", L""), L"v");
}

TEST(KvUtilIniWrite, TypedValuesRoundTrip)
{
    const String file = NewScratchFolder() + L"typed.ini";
    EXPECT_EQ(IniWriteBool(L"B", true, L"S", file), file);
    EXPECT_EQ(IniWriteInteger(L"I", -12345, L"S", file), file);
    EXPECT_EQ(IniWriteFloat(L"F", 0.125, L"S", file), file);
    EXPECT_EQ(IniWriteString(L"T", L"text", L"S", file), file);
    EXPECT_TRUE(IniReadBool(L"B", L"S", file, false, nullptr));
    EXPECT_EQ(IniReadInteger(L"I", L"S", file, 0, nullptr), -12345);
    // 0.125 is exact in binary, so the comparison needs no tolerance.
    EXPECT_EQ(IniReadFloat(L"F", L"S", file, 0, nullptr), 0.125);
    bool defaultUsed = true;
    EXPECT_EQ(IniReadInteger(L"T", L"S", file, 5, &defaultUsed), 5);
    EXPECT_FALSE(defaultUsed) << "an unconvertible value is still a found key";
}

TEST(KvUtilIniWrite, FailuresReturnEmptyAndCreateNothing)
{
    const String missing = NewScratchFolder() + L"missing/";
    // A folder named in the path is not created; the write reports failure with an empty string.
    EXPECT_EQ(IniWriteString(L"K", L"v", L"S", missing + L"x.ini"), L"");
    EXPECT_FALSE(DirectoryExists(missing));

    const String readOnly = NewScratchFolder() + L"ro.ini";
    WriteWholeFile(readOnly, "[S]\nK=old\n");
    ::chmod(ToUtf8(readOnly).c_str(), 0444);
    EXPECT_EQ(IniWriteBool(L"K", true, L"S", readOnly), L"");
    // The old content must survive a refused write byte for byte.
    EXPECT_EQ(ReadWholeFile(readOnly), "[S]\nK=old\n");
}

TEST(KvUtilIniWrite, BareNameCreatesTheDataFolder)
{
    // Removed first so that the write has to create the folder itself. remove_all accepts a folder
    // that is not there.
    std::filesystem::remove_all(ToUtf8(TestRoot() + L"data/Kelvane"));
    const String written = IniWriteBool(L"CheckListResults3", true, L"FormOptions", L"opt.ini");
    EXPECT_EQ(written, GetDataFolder() + L"opt.ini");
    EXPECT_TRUE(IniReadBool(L"CheckListResults3", L"FormOptions", L"opt.ini", false, nullptr));
}
