/*
 * Exercises helpers for unique file names, path building, write probes and line appending on real
 * files below a test root. Expected names are put together from the folder, the process id and the
 * current sequence number, so that number has to be read before the call that uses it. Most tests
 * take a new scratch folder, which keeps files of one test away from the next. Path joining is
 * checked by a table that runs two functions through one pointer type.
 */
#include "support/KvUtil_Files.h"

#include "platform/core/SysUtils.h"
#include "tests/support/KvUtil_TestFolders.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Comparing from position 0 never throws, and a text shorter than start simply compares unequal.
bool StartsWith(const String& text, const String& start)
{
    return text.compare(0, start.size(), start) == 0;
}

// The id as it appears after _P in generated names.
String Pid()
{
    return IntToStr(static_cast<int64_t>(::getpid()));
}
} // namespace

TEST(KvUtilTempNames, FollowThePatternInsideThePrivateFolder)
{
    const String folder = GetTempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(StartsWith(folder, TestRoot())) << ToUtf8(folder);
    EXPECT_EQ(folder.back(), L'/');
    // The keyword struct is required, since stat is also the name of the function called below.
    struct stat st
    {
    };
    ASSERT_EQ(::stat(ToUtf8(folder).c_str(), &st), 0);
    // The mask drops the file type bits; what remains must give access to the owner and nobody
    // else.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Reading the value does not use it up: the next name carries this same number. With 7, the
    // name ends in _7.bmp.
    const int32_t number = TempFileSequenceValue();
    const String name = GetUniqueTempFileName(L"VxDemo", L"bmp");
    EXPECT_EQ(name, folder + L"VxDemo_P" + Pid() + L"_" + IntToStr(number) + L".bmp");
    EXPECT_TRUE(FileExists(name)) << "the name is reserved by creating the file";
}

TEST(KvUtilTempNames, NeverRepeatAndNeverLeaveThePrivateFolder)
{
    const String folder = GetTempFolder();
    // Equal arguments on purpose, so the sequence number is all that can tell the two names apart.
    const String first = GetUniqueTempFileName(L"KvVxQ", L"ini");
    const String second = GetUniqueTempFileName(L"KvVxQ", L"ini");
    EXPECT_NE(first, second);
    EXPECT_EQ(ExtractFilePath(first), folder);
    EXPECT_EQ(ExtractFilePath(second), folder);
    EXPECT_EQ(ExtractFileExt(second), L".ini");
}

TEST(KvUtilTempNames, ExtensionFormsAndEmptyExtension)
{
    const String folder = NewScratchFolder();
    const String dotted = GetUniqueFileName(folder, L"a", L".bmp");
    const String bare = GetUniqueFileName(folder, L"a", L"bmp");
    EXPECT_EQ(ExtractFileExt(dotted), L".bmp");
    EXPECT_EQ(ExtractFileExt(bare), L".bmp");
    // An empty extension must not leave a trailing dot, so the whole file name is searched for
    // one.
    const String none = GetUniqueFileName(folder, L"a", L"");
    EXPECT_EQ(ExtractFileName(none).find(L'.'), String::npos);
    EXPECT_FALSE(FileExists(dotted)) << "outside the private folder nothing is created";
}

TEST(KvUtilTempNames, SkipNumbersOfExistingFiles)
{
    const String folder = NewScratchFolder();
    const int32_t next = TempFileSequenceValue();
    const String base = folder + L"x_P" + Pid() + L"_";
    // The next two numbers are occupied before the call. With next at 5, files 5 and 6 exist and
    // the result must use 7.
    WriteWholeFile(base + IntToStr(next) + L".txt", "taken");
    WriteWholeFile(base + IntToStr(next + 1) + L".txt", "taken");
    EXPECT_EQ(GetUniqueFileName(folder, L"x", L"txt"), base + IntToStr(next + 2) + L".txt");
}

TEST(KvUtilTempNames, OverlongPrefixIsCut)
{
    const String folder = NewScratchFolder();
    // 300 characters is more than common file systems allow for one name. The cut must come out of
    // the prefix, because the extension and the folder are still expected whole.
    const String prefix(300, L'p');
    const String name = GetUniqueFileName(folder, prefix, L"bmp");
    EXPECT_EQ(ExtractFilePath(name), folder);
    EXPECT_TRUE(StartsWith(ExtractFileName(name), L"ppp"));
    EXPECT_EQ(ExtractFileExt(name), L".bmp");
    EXPECT_LE(name.size(), 220u + 30u);
}

TEST(KvUtilTempNames, LikeUsesFolderNameAndExtension)
{
    const String folder = NewScratchFolder();
    // The file named here does not exist; only its path is taken apart. The folder, report and
    // .html are reused around the process id and number.
    const String name = GetUniqueFileNameLike(folder + L"report.html");
    EXPECT_TRUE(StartsWith(name, folder + L"report_P" + Pid() + L"_")) << ToUtf8(name);
    EXPECT_EQ(ExtractFileExt(name), L".html");
}

// One call of a path function. Both functions share the signature name, folder, so a row can
// choose either through place.
struct TPathCase
{
    const char* label;
    String (*place)(const String& name, const String& folder);
    const wchar_t* name;
    const wchar_t* folder;
    const wchar_t* expected;
};

class KvUtilPathPlacement : public ::testing::TestWithParam<TPathCase>
{
};

// An absolute name ignores the folder, and an empty or blank name gives an empty result, not the
// folder itself. For ../y/./x.ini in /work/sub, the joined /work/sub/../y/./x.ini resolves to
// /work/y/x.ini.
TEST_P(KvUtilPathPlacement, PlacesNameRelativeToFolder)
{
    EXPECT_EQ(GetParam().place(GetParam().name, GetParam().folder), GetParam().expected);
}

// MakeFilePath resolves the joined path; MakeFolderPath keeps it and always ends it with '/'.
INSTANTIATE_TEST_SUITE_P(
    Cases, KvUtilPathPlacement,
    ::testing::Values(
        TPathCase{"fileEmpty", MakeFilePath, L"", L"/work", L""},
        TPathCase{"fileBlanks", MakeFilePath, L"  \t ", L"/work", L""},
        TPathCase{"fileAbsoluteTrimmed", MakeFilePath, L"  /d/x.ini ", L"/work", L"/d/x.ini"},
        TPathCase{"fileBare", MakeFilePath, L"x.ini", L"/work", L"/work/x.ini"},
        TPathCase{"fileFolderWithDelimiter", MakeFilePath, L"x.ini", L"/work/", L"/work/x.ini"},
        TPathCase{"fileDotsResolved", MakeFilePath, L"../y/./x.ini", L"/work/sub",
                  L"/work/y/x.ini"},
        TPathCase{"folderTrimmed", MakeFolderPath, L" data ", L"/Work", L"/Work/data/"},
        TPathCase{"folderAbsolute", MakeFolderPath, L"/x", L"/d/Work", L"/x/"},
        TPathCase{"folderEmpty", MakeFolderPath, L"", L"/Work", L""},
        TPathCase{"folderDotsKept", MakeFolderPath, L"../y", L"/Work", L"/Work/../y/"},
        TPathCase{"folderAlreadyEnding", MakeFolderPath, L"a/", L"/Work/", L"/Work/a/"}),
    [](const auto& testCase) { return std::string(testCase.param.label); });

TEST(KvUtilDataFolder, IsCreatedWithItsParentsBelowTheDataRoot)
{
    const String programName = ChangeFileExt(ExtractFileName(GetProgramFileName()), L"");
    const String expected = TestRoot() + L"data/Kelvane/" + programName + L"/";
    // Removes the level above the program's folder too, so GetDataFolder has to create more than
    // the last part of the path.
    std::filesystem::remove_all(ToUtf8(TestRoot() + L"data/Kelvane"));
    EXPECT_EQ(GetDataFolder(), expected);
    EXPECT_TRUE(DirectoryExists(expected));
    EXPECT_EQ(GetDataFilePath(L"a.ini"), expected + L"a.ini");
    EXPECT_EQ(GetDataFolderPath(L"sub"), expected + L"sub/");
}

TEST(KvUtilProgramPaths, AreBesideTheProgramFile)
{
    const String folder = ExtractFilePath(GetProgramFileName());
    // Confirms that the program path names a real file before the folder derived from it is used.
    ASSERT_TRUE(FileExists(GetProgramFileName()));
    EXPECT_EQ(GetProgramFilePath(L"VxLang.ini"), folder + L"VxLang.ini");
    EXPECT_EQ(GetProgramFolderPath(L"res"), folder + L"res/");
}

TEST(KvUtilIsFileWritable, MissingFolderIsFalseAndCreatesNothing)
{
    const String folder = NewScratchFolder() + L"missing/";
    // The probe must not create the missing parent in order to answer the question.
    EXPECT_FALSE(IsFileWritable(folder + L"x.ini"));
    EXPECT_FALSE(DirectoryExists(folder));
}

TEST(KvUtilIsFileWritable, NewFileProbeIsRemoved)
{
    const String folder = NewScratchFolder();
    // A file that did not exist before the probe must not exist after it.
    EXPECT_TRUE(IsFileWritable(folder + L"new.ini"));
    EXPECT_FALSE(FileExists(folder + L"new.ini"));
}

TEST(KvUtilIsFileWritable, ExistingFileIsKeptAndReadOnlyIsFalse)
{
    const String file = NewScratchFolder() + L"old.ini";
    WriteWholeFile(file, "keep");
    EXPECT_TRUE(IsFileWritable(file));
    // The probe may open an existing file but must not truncate it, so the content is compared
    // after both the writable and the read-only answer.
    EXPECT_EQ(ReadWholeFile(file), "keep");
    ::chmod(ToUtf8(file).c_str(), 0444);
    EXPECT_FALSE(IsFileWritable(file));
    EXPECT_EQ(ReadWholeFile(file), "keep");
}

TEST(KvUtilIsFileWritable, FolderInPlaceOfFileIsFalse)
{
    const String folder = NewScratchFolder();
    // Two spellings of a folder, the dot entry and a plain directory name. The directory must also
    // survive, which a probe that cleans up after itself could get wrong.
    EXPECT_FALSE(IsFileWritable(folder + L"."));
    std::filesystem::create_directory(ToUtf8(folder + L"dir"));
    EXPECT_FALSE(IsFileWritable(folder + L"dir"));
    EXPECT_TRUE(DirectoryExists(folder + L"dir"));
}

TEST(KvUtilAppendLine, AppendsUtf8LinesAndCreatesTheFile)
{
    const String file = NewScratchFolder() + L"lines.txt";
    EXPECT_TRUE(AppendLineToFile(file, L"one"));
    EXPECT_TRUE(AppendLineToFile(file, L"zwei \u00fc"));
    // Each line gets one newline at its end, and the second call adds to the file instead of
    // replacing it. The character U+00FC becomes the two bytes C3 BC in UTF-8.
    EXPECT_EQ(ReadWholeFile(file), "one\nzwei \xc3\xbc\n");
    EXPECT_FALSE(AppendLineToFile(L"", L"x"));
    EXPECT_FALSE(AppendLineToFile(NewScratchFolder() + L"no/such.txt", L"x"));
}

TEST(KvUtilAppendLine, DoesNotFollowALinkAtItsPlace)
{
    const String folder = NewScratchFolder();
    WriteWholeFile(folder + L"target.txt", "target");
    std::filesystem::create_symlink(ToUtf8(folder + L"target.txt"), ToUtf8(folder + L"link.txt"));
    // The link itself is refused. Opening it in the ordinary way would append to target.txt, so
    // the target's content is checked too.
    EXPECT_FALSE(AppendLineToFile(folder + L"link.txt", L"injected"));
    EXPECT_EQ(ReadWholeFile(folder + L"target.txt"), "target");
}

TEST(KvUtilWriteTextLine, NullStreamIsRefused)
{
    // A null stream must give false instead of being used.
    EXPECT_FALSE(WriteTextLine(nullptr, L"x"));
}
