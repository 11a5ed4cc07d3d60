/*
 * Checks how TIniFile and TMemIniFile parse, look up, change and save ini text. The IniReading
 * tests run once for each class through the shared TCustomIniFile interface, so a parsing rule
 * that holds in one class and not in the other shows up as a failure. The other tests name a
 * concrete class, because they depend on when it saves or on calls such as UpdateFile. Each test
 * has its own scratch folder, puts bytes there or starts without a file, and then compares lookups
 * or the exact bytes on disk.
 */
#include "platform/core/IniFiles.h"

#include "platform/core/FileIO.h"
#include "platform/core/SysUtils.h"
#include "tests/platform/core/FileSizeLimit.h"
#include "tests/testing/ScratchFolder.h"

#include <gtest/gtest.h>
#include <memory>

using namespace std::string_literals;

namespace
{
// True picks the class that saves on UpdateFile, false the one that saves on every write. The
// callers write the file first, so the result does not depend on when a class reads it.
std::unique_ptr<TCustomIniFile> Open(bool memory, const String& file)
{
    if (memory)
        return std::make_unique<TMemIniFile>(file);
    return std::make_unique<TIniFile>(file);
}
} // namespace

// Both ini classes share the reading rules.
class IniReading : public testing::TestWithParam<bool>
{
protected:
    ScratchFolder folder;
    // Must stay below folder: members are initialised in declaration order, and this initialiser
    // calls folder.File.
    String file = folder.File(L"test.ini");
};

TEST_P(IniReading, NamesIgnoreCaseValuesAreTrimmedFirstWins)
{
    // Width stands here three times: 640 wins over the 1 below it in the same section and over the
    // 2 in the repeated section. Other exists only in that repeated section, so it must not be
    // found at all.
    ASSERT_TRUE(WriteFileAtomic(file, "; comment\r\n"
                                      "[Program]\r\n"
                                      "  Width =  640  \r\n"
                                      "width=1\r\n"
                                      "Empty=\r\n"
                                      "no separator line\r\n"
                                      "[program]\r\n"
                                      "Width=2\r\n"
                                      "Other=3\r\n"
                                      "[ Spaced ]\r\n"
                                      "k=v\r\n"));
    auto ini = Open(GetParam(), file);
    EXPECT_EQ(ini->ReadString(L"PROGRAM", L"WIDTH", L"x"), L"640");
    EXPECT_EQ(ini->ReadString(L"Program", L"Empty", L"x"), L"") << "an empty value is a value";
    EXPECT_EQ(ini->ReadString(L"Program", L"Other", L"x"), L"x") << "only the first section counts";
    EXPECT_EQ(ini->ReadString(L"Spaced", L"k", L"x"), L"v");
    EXPECT_EQ(ini->ReadString(L"Missing", L"k", L"dflt"), L"dflt");

    TStringList names;
    ini->ReadSections(names);
    // The repeated [program] adds no second name, the first spelling is kept, and the blanks
    // inside [ Spaced ] are dropped.
    EXPECT_EQ(names.ToVector(), (std::vector<String>{L"Program", L"Spaced"}));
    ini->ReadSection(L"program", names);
    // The list still held the section names, so this also shows that ReadSection replaces the
    // contents instead of adding to them. The line without an equals sign yields no key.
    EXPECT_EQ(names.ToVector(), (std::vector<String>{L"Width", L"Empty"}));
    ini->ReadSectionValues(L"program", names);
    EXPECT_EQ(names.ToVector(), (std::vector<String>{L"Width=640", L"Empty="}));
    EXPECT_TRUE(ini->SectionExists(L"SPACED"));
    EXPECT_FALSE(ini->SectionExists(L"none"));
    EXPECT_TRUE(ini->ValueExists(L"program", L"empty"));
    EXPECT_FALSE(ini->ValueExists(L"program", L"no separator line"));
}

TEST_P(IniReading, TypedValuesAndTheirDefaults)
{
    ASSERT_TRUE(WriteFileAtomic(file, "[S]\nzero=0\none=1\nminus=-3\nhex=0x10\ntext=yes\n"
                                      "point=1.5\ncomma=2,5\nbig=99999999999\n"));
    auto ini = Open(GetParam(), file);
    EXPECT_FALSE(ini->ReadBool(L"S", L"zero", true));
    EXPECT_TRUE(ini->ReadBool(L"S", L"one", false));
    EXPECT_TRUE(ini->ReadBool(L"S", L"minus", false)) << "any other number is true";
    EXPECT_TRUE(ini->ReadBool(L"S", L"text", true)) << "text gives the default";
    EXPECT_FALSE(ini->ReadBool(L"S", L"text", false));
    EXPECT_FALSE(ini->ReadBool(L"S", L"missing", false));
    EXPECT_EQ(ini->ReadInteger(L"S", L"hex", 0), 16);
    EXPECT_EQ(ini->ReadInteger(L"S", L"minus", 0), -3);
    EXPECT_EQ(ini->ReadInteger(L"S", L"text", 7), 7);
    // 99999999999 is beyond 2147483647, and the default comes back rather than a clipped or
    // wrapped number.
    EXPECT_EQ(ini->ReadInteger(L"S", L"big", 7), 7) << "out of range";
    EXPECT_EQ(ini->ReadFloat(L"S", L"point", 0), 1.5);
    // The default is too large for a 32-bit integer, so it would come back changed if it passed
    // through one.
    EXPECT_EQ(ini->ReadFloat(L"S", L"text", -1e10), -1e10);
}

struct EncodedFile
{
    const char* name;
    // A std::string and not a char pointer, because UTF-16 text contains zero bytes that would end
    // a C string early.
    std::string bytes;
};

class IniEncodings : public testing::TestWithParam<EncodedFile>
{
};

TEST_P(IniEncodings, ReadsEveryTextEncoding)
{
    ScratchFolder folder;
    const String file = folder.File(L"lang.ini");
    ASSERT_TRUE(WriteFileAtomic(file, GetParam().bytes));
    TMemIniFile ini(file);
    EXPECT_EQ(ini.ReadString(L"FormMain", L"Caption", L""), L"Gr\u00F6\u00DFe");
    EXPECT_EQ(ini.ReadString(L"FormMain", L"Next", L""), L"2");
}

// The literals are split before the final e because it is a hex digit: unsplit, the escape would
// swallow it. F6 DF is not valid UTF-8, so that case passes only if the reader falls back to the
// single-byte code page. The case with a byte order mark also ends without a line break, and its
// last value must still be read. The names become test names, which may hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Encodings, IniEncodings,
    testing::Values(
        EncodedFile{"Utf8Lf", "[FormMain]\nCaption=Gr\xC3\xB6\xC3\x9F"
                              "e\nNext=2\n"},
        EncodedFile{"Utf8BomCrLf", "\xEF\xBB\xBF[FormMain]\r\nCaption=Gr\xC3\xB6\xC3\x9F"
                                   "e\r\nNext=2"},
        EncodedFile{"Windows1252CrLf", "[FormMain]\r\nCaption=Gr\xF6\xDF"
                                       "e\r\nNext=2\r\n"},
        EncodedFile{"Utf16LE", EncodeText(L"[FormMain]\r\nCaption=Gr\u00F6\u00DFe\r\nNext=2\r\n",
                                          TEncoding::Unicode)},
        EncodedFile{"Utf16BE", EncodeText(L"[FormMain]\nCaption=Gr\u00F6\u00DFe\nNext=2\n",
                                          TEncoding::BigEndianUnicode)}),
    [](const auto& p) { return std::string(p.param.name); });

// Lookups stay right through every change: added keys and sections, erased sections (every
// occurrence), deleted keys (later lines move up), and non-ASCII names in any case.
TEST_P(IniReading, LookupsFollowEveryChange)
{
    ASSERT_TRUE(WriteFileAtomic(file, "[A]\nk=1\nold=0\n\n[B]\nx=1\n[b]\nx=2\n"
                                      "[Gr\xC3\xB6\xC3\x9F"
                                      "e]\n\xC3\x84rger=1\n"));
    auto ini = Open(GetParam(), file);
    ini->WriteString(L"a", L"New", L"2");
    EXPECT_EQ(ini->ReadString(L"A", L"NEW", L""), L"2");
    TStringList names;
    ini->ReadSection(L"A", names);
    EXPECT_EQ(names.ToVector(), (std::vector<String>{L"k", L"old", L"New"}));

    // Both [B] and [b] must go. If the second stayed, it would now be the first match and x would
    // read as 2.
    ini->EraseSection(L"b");
    EXPECT_FALSE(ini->SectionExists(L"B"));
    ini->WriteString(L"B", L"y", L"3");
    EXPECT_EQ(ini->ReadString(L"b", L"Y", L""), L"3");
    EXPECT_EQ(ini->ReadString(L"b", L"x", L"gone"), L"gone");
    ini->ReadSections(names);
    // B was erased and then written again, so it now stands at the end instead of between the
    // other two.
    EXPECT_EQ(names.ToVector(), (std::vector<String>{L"A", L"Gr\u00F6\u00DFe", L"B"}));

    // Removing k moves old and New up one line, so line positions remembered from before would now
    // give wrong values.
    ini->DeleteKey(L"A", L"K");
    EXPECT_EQ(ini->ReadString(L"A", L"k", L"gone"), L"gone");
    EXPECT_EQ(ini->ReadString(L"A", L"old", L""), L"0");
    EXPECT_EQ(ini->ReadString(L"A", L"new", L""), L"2");
    EXPECT_EQ(ini->ReadString(L"GR\u00D6\u00DFE", L"\u00E4RGER", L""), L"1");
}

INSTANTIATE_TEST_SUITE_P(BothClasses, IniReading, testing::Bool(),
                         [](const auto& p) { return p.param ? "TMemIniFile" : "TIniFile"; });

TEST(IniWriting, RewriteKeepsCommentsAndOtherLines)
{
    ScratchFolder folder;
    const String file = folder.File(L"opt.ini");
    ASSERT_TRUE(WriteFileAtomic(file,
                                "; keep me\r\n[FormOptions]\r\n; and me\r\nEditProgram=KvQ001\r\n"
                                "Old = 1\r\n\r\n[Other]\r\nx=y\r\n"));
    TIniFile ini(file);
    ini.WriteString(L"formoptions", L"OLD", L"2");
    ini.WriteString(L"FormOptions", L"New", L"  spaced  ");
    ini.WriteBool(L"Added", L"Flag", true);
    // Line ends become plain LF, and the changed line is written anew without blanks around the
    // equals sign but with the file's spelling Old, not OLD. New goes before the blank line that
    // closes its section, and a new section gets a blank line in front.
    EXPECT_EQ(ReadWholeFile(file), "; keep me\n[FormOptions]\n; and me\nEditProgram=KvQ001\n"
                                   "Old=2\nNew=  spaced  \n\n[Other]\nx=y\n\n[Added]\nFlag=1\n");
    // The blanks are in the file, but reading trims them, so such a value does not survive a round
    // trip.
    EXPECT_EQ(ini.ReadString(L"FormOptions", L"New", L""), L"spaced");
    EXPECT_EQ(folder.EntryCount(), 1) << "no temporary file is left";
}

TEST(IniWriting, TypedWritesReadBack)
{
    ScratchFolder folder;
    TMemIniFile ini(folder.File(L"x.ini"));
    ini.WriteInteger(L"S", L"i", -42);
    ini.WriteFloat(L"S", L"f", 0.1);
    ini.WriteBool(L"S", L"b", false);
    EXPECT_EQ(ini.ReadString(L"S", L"f", L""), L"0.1") << "written with a point in every locale";
    EXPECT_EQ(ini.ReadInteger(L"S", L"i", 0), -42);
    EXPECT_EQ(ini.ReadFloat(L"S", L"f", 0), 0.1);
    EXPECT_EQ(ini.ReadString(L"S", L"b", L""), L"0");
}

TEST(IniWriting, LineBreaksInValuesCannotStartNewEntries)
{
    ScratchFolder folder;
    const String file = folder.File(L"x.ini");
    TIniFile ini(file);
    ini.WriteString(L"S", L"k", L"a\n[Evil]\nx=1");
    // A second object parses the saved bytes, so the check does not rest on anything the writing
    // object remembers. Each line break was saved as a space.
    TIniFile again(file);
    EXPECT_FALSE(again.SectionExists(L"Evil"));
    EXPECT_EQ(again.ReadString(L"S", L"k", L""), L"a [Evil] x=1");
}

TEST(IniWriting, IniFileWritesAtOnceMemIniFileOnUpdate)
{
    ScratchFolder folder;
    const String file = folder.File(L"x.ini");
    {
        TMemIniFile mem(file);
        mem.WriteString(L"S", L"k", L"v");
        EXPECT_FALSE(FileExists(file));
        mem.UpdateFile();
        EXPECT_EQ(ReadWholeFile(file), "[S]\nk=v\n");
    }
    TIniFile ini(file);
    ini.WriteString(L"S", L"k2", L"w");
    EXPECT_EQ(ReadWholeFile(file), "[S]\nk=v\nk2=w\n");

    // The write-through file sees another writer's change.
    TMemIniFile other(file);
    other.WriteString(L"S", L"k", L"changed");
    other.UpdateFile();
    // ini was created before this change, so it has to look at the file again instead of answering
    // from what it read earlier.
    EXPECT_EQ(ini.ReadString(L"S", L"k", L""), L"changed");
}

TEST(IniWriting, EraseSectionAndDeleteKeyRemoveEveryOccurrence)
{
    ScratchFolder folder;
    const String file = folder.File(L"x.ini");
    ASSERT_TRUE(WriteFileAtomic(file, "[A]\nk=1\nk=2\nj=3\n[B]\nx=1\n[a]\nk=9\n"));
    TIniFile ini(file);
    // Takes out k=1 and k=2 together; with only the first gone, the lookup below would return 2.
    // The k=9 under [a] is not seen, since lookups stop at the first section of that name.
    ini.DeleteKey(L"A", L"K");
    EXPECT_EQ(ini.ReadString(L"A", L"k", L"gone"), L"gone") << "no duplicate takes its place";
    EXPECT_EQ(ini.ReadString(L"A", L"j", L""), L"3");
    ini.EraseSection(L"a");
    EXPECT_FALSE(ini.SectionExists(L"A"));
    EXPECT_EQ(ReadWholeFile(file), "[B]\nx=1\n");
}

TEST(IniWriting, MissingOrUnreadableFilesReadAsEmpty)
{
    ScratchFolder folder;
    TIniFile missing(folder.File(L"none.ini"));
    EXPECT_EQ(missing.ReadString(L"S", L"k", L"d"), L"d");
    EXPECT_EQ(missing.ReadInteger(L"S", L"k", 5), 5);
    // The path is the folder itself, which opens as no readable text; the constructor must not
    // throw and the object acts as empty.
    TMemIniFile dir(folder.Path());
    EXPECT_FALSE(dir.SectionExists(L"S"));
}

TEST(IniWriting, FailedWritesRaiseAndLeaveTheFileAlone)
{
    ScratchFolder folder;
    TIniFile nowhere(folder.File(L"no/folder/x.ini"));
    EXPECT_THROW(nowhere.WriteString(L"S", L"k", L"v"), EIniFileException);

    const String file = folder.File(L"x.ini");
    ASSERT_TRUE(WriteFileAtomic(file, "[S]\nk=old\n"));
    TMemIniFile ini(file);
    // Changes memory only, so nothing can fail yet; the error is due at UpdateFile.
    ini.WriteString(L"S", L"k", L"a value longer than the limit");
    {
        // The new text is well over 8 bytes, so the save breaks off partway. The block confines
        // the limit to that one call.
        ScopedFileSizeLimit limit(8);
        EXPECT_THROW(ini.UpdateFile(), EIniFileException);
    }
    EXPECT_EQ(ReadWholeFile(file), "[S]\nk=old\n");
    EXPECT_EQ(folder.EntryCount(), 1) << "no temporary file left behind";
}

TEST(IniWriting, MemIniFileStringsRoundTrip)
{
    ScratchFolder folder;
    TMemIniFile ini(folder.File(L"x.ini"));
    TStringList lines;
    lines.SetText(L"[S]\n;c\nk=v\n");
    ini.SetStrings(lines);
    EXPECT_EQ(ini.ReadString(L"s", L"K", L""), L"v");
    TStringList out;
    ini.GetStrings(out);
    // The comment line comes back as well, so the text is held line by line and not just as keys
    // and values. No UpdateFile is needed for lookups to see the new lines.
    EXPECT_EQ(out.ToVector(), lines.ToVector());
    ini.Clear();
    EXPECT_FALSE(ini.SectionExists(L"S"));
}
