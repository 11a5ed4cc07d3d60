/*
 * Exercises path splitting, file and folder calls, atomic writes, exclusive creation and replacing
 * streams, mostly on real files in a scratch folder local to the test. The usual course is to
 * plant files, make the call, then compare the bytes, mode, errno and number of folder entries, so
 * a leftover temporary shows up as one entry too many. Cases that differ only in data are tables
 * fed to parameterised tests. Two helper classes imitate file systems without modes or links by
 * swapping process-wide call hooks, and restore the previous ones in their destructors.
 */
#include "platform/core/Classes.h"
#include "platform/core/FileHold.h"
#include "platform/core/FileIO.h"
#include "platform/core/FileSupport.h"
#include "platform/core/Folders.h"
#include "platform/core/SysUtils.h"
#include "tests/testing/ScratchFolder.h"

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// One input path and the results expected from the splitting functions. The name becomes part of
// the test's name, so it must be unique in the table and made of letters, digits or underscores.
struct PathCase
{
    const char* name;
    const wchar_t* path;
    const wchar_t* filePath;
    const wchar_t* fileDir;
    const wchar_t* fileName;
    const wchar_t* fileExt;
    const wchar_t* changedExt; // ChangeFileExt(path, ".bak")
};

class PathParts : public testing::TestWithParam<PathCase>
{
};

TEST_P(PathParts, SplitLikeThePlatform)
{
    const PathCase& c = GetParam();
    EXPECT_EQ(ExtractFilePath(c.path), c.filePath);
    EXPECT_EQ(ExtractFileDir(c.path), c.fileDir);
    EXPECT_EQ(ExtractFileName(c.path), c.fileName);
    EXPECT_EQ(ExtractFileExt(c.path), c.fileExt);
    EXPECT_EQ(ChangeFileExt(c.path, L".bak"), c.changedExt);
    // None of the table's paths has a drive, so one fixed expectation serves all cases and needs
    // no field.
    EXPECT_EQ(ExtractFileDrive(c.path), L"");
}

// An extension starts at the last dot of the last path part: "/a.d/file" has none, and the new one
// is appended, giving "/a.d/file.bak". The folder loses its trailing slash except at the root,
// where "/x.bmp" keeps "/" because nothing would be left. A path that ends in a slash has an empty
// file name, so changing its extension gives "/a/b/.bak".
INSTANTIATE_TEST_SUITE_P(
    Paths, PathParts,
    testing::Values(
        PathCase{"Full", L"/a/b/c.txt", L"/a/b/", L"/a/b", L"c.txt", L".txt", L"/a/b/c.bak"},
        PathCase{"TwoDots", L"/a/c.tar.gz", L"/a/", L"/a", L"c.tar.gz", L".gz", L"/a/c.tar.bak"},
        PathCase{"DotInFolder", L"/a.d/file", L"/a.d/", L"/a.d", L"file", L"", L"/a.d/file.bak"},
        PathCase{"Bare", L"file.ini", L"", L"", L"file.ini", L".ini", L"file.bak"},
        PathCase{"InRoot", L"/x.bmp", L"/", L"/", L"x.bmp", L".bmp", L"/x.bak"},
        PathCase{"Folder", L"/a/b/", L"/a/b/", L"/a/b", L"", L"", L"/a/b/.bak"},
        PathCase{"Empty", L"", L"", L"", L"", L"", L".bak"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Paths, DelimitersAndExpansion)
{
    // Adding a delimiter to a path that already ends in one changes nothing, so callers may apply
    // it without looking first.
    EXPECT_EQ(IncludeTrailingPathDelimiter(L"/a"), L"/a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter(L"/a/"), L"/a/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter(L"/a/"), L"/a");
    EXPECT_EQ(ExcludeTrailingPathDelimiter(L"/"), L"/") << "the root stays";
    EXPECT_EQ(ExpandFileName(L"/a/./b/../c"), L"/a/c");
    // A ".." at the root has nothing to remove and is dropped, while the trailing slash in the
    // next case survives expansion.
    EXPECT_EQ(ExpandFileName(L"/../x"), L"/x");
    EXPECT_EQ(ExpandFileName(L"/a/b/"), L"/a/b/");
    // The expected value is built from the current folder, so the test passes wherever it is
    // started.
    EXPECT_EQ(ExpandFileName(L"rel.txt"),
              IncludeTrailingPathDelimiter(GetCurrentDir()) + L"rel.txt");
}

TEST(Files, CreateRenameDeleteAndSize)
{
    ScratchFolder folder;
    // None of the three levels exists yet, so ForceDirectories has to make the parents as well; x
    // then holds the files used further down.
    const String nested = folder.File(L"x/y/z");
    EXPECT_TRUE(ForceDirectories(nested));
    EXPECT_TRUE(DirectoryExists(nested));
    EXPECT_TRUE(ForceDirectories(nested + L"/")) << "existing folders are fine";
    EXPECT_FALSE(CreateDir(nested)) << "CreateDir of an existing folder fails";

    const String file = folder.File(L"x/data.bin");
    ASSERT_TRUE(WriteFileAtomic(file, std::string(1000, 'a')));
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(nested)) << "a folder is not a file";
    EXPECT_EQ(FileSize(file), 1000);
    // A missing file gives -1, which keeps it apart from an empty file's 0.
    EXPECT_EQ(FileSize(folder.File(L"missing")), -1);

    TDateTime age = 0;
    ASSERT_TRUE(FileAge(file, age));
    // TDateTime counts days, so 1.0 / 24 is one hour: enough for a slow run, while a UTC time
    // taken for local time would be off by the zone's offset.
    EXPECT_LT(std::fabs(age - Now()), 1.0 / 24) << "local modification time";
    EXPECT_FALSE(FileAge(folder.File(L"missing"), age));

    const String other = folder.File(L"x/other.bin");
    ASSERT_TRUE(WriteFileAtomic(other, "b"));
    // The same rename is tried twice: it fails while the target exists and succeeds once the
    // target is deleted, so the target alone decided the first result.
    EXPECT_FALSE(RenameFile(file, other)) << "an existing target is not replaced";
    EXPECT_TRUE(DeleteFile(other));
    EXPECT_TRUE(RenameFile(file, other));
    EXPECT_FALSE(FileExists(file));
    EXPECT_FALSE(DeleteFile(file));
    EXPECT_FALSE(DeleteFile(nested)) << "DeleteFile leaves folders alone";
    EXPECT_TRUE(RemoveDir(nested));
}

TEST(Files, CopyFileHonoursFailIfExists)
{
    ScratchFolder folder;
    ASSERT_TRUE(WriteFileAtomic(folder.File(L"a"), "new"));
    ASSERT_TRUE(WriteFileAtomic(folder.File(L"b"), "old"));
    std::string bytes;
    // The last argument is the fail-if-exists switch: with true the copy is refused and b keeps
    // "old", with false the same copy overwrites it.
    EXPECT_FALSE(CopyFile(folder.File(L"a"), folder.File(L"b"), true));
    ASSERT_TRUE(ReadFileBytes(folder.File(L"b"), bytes));
    EXPECT_EQ(bytes, "old");
    EXPECT_TRUE(CopyFile(folder.File(L"a"), folder.File(L"b"), false));
    ASSERT_TRUE(ReadFileBytes(folder.File(L"b"), bytes));
    EXPECT_EQ(bytes, "new");
    EXPECT_FALSE(CopyFile(folder.File(L"missing"), folder.File(L"c"), false));
}

TEST(Files, AtomicWriteKeepsModeAndLeavesNoTemporaryFile)
{
    ScratchFolder folder;
    const String file = folder.File(L"options.ini");
    ASSERT_TRUE(WriteFileAtomic(file, "one"));
    // The mode is set by hand between the two writes, since the second write puts a new file in
    // place and has to carry 0640 over to it.
    ASSERT_EQ(chmod(ToUtf8(file).c_str(), 0640), 0);
    ASSERT_TRUE(WriteFileAtomic(file, "two"));
    struct stat st = {};
    ASSERT_EQ(stat(ToUtf8(file).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(folder.EntryCount(), 1);
    EXPECT_FALSE(WriteFileAtomic(folder.File(L"no/such/folder/file"), "x"));
    EXPECT_FALSE(WriteFileAtomic(folder.Path(), "x")) << "a folder name is no file name";
    // The two refused writes must leave nothing behind either, so the count is still the one file.
    EXPECT_EQ(folder.EntryCount(), 1);
}

namespace
{
// Runs a whole search and gives the names found. A set makes the comparison independent of the
// order in which the folder lists its entries.
std::set<String> FoundNames(const String& pattern, int attr)
{
    std::set<String> names;
    TSearchRec rec;
    for (int r = FindFirst(pattern, attr, rec); r == 0; r = FindNext(rec))
        names.insert(rec.Name);
    // Closed after the loop even when FindFirst matched nothing, so the search is ended on both
    // paths.
    FindClose(rec);
    return names;
}
} // namespace

TEST(Files, FindFirstMatchesMaskAndAttributes)
{
    ScratchFolder folder;
    // The names probe one rule each: B.TXT that case is ignored, .hidden.txt that a leading dot
    // hides a file, a.txt.old that the mask must cover the whole name and not just a part of it.
    for (const wchar_t* name : {L"a.txt", L"B.TXT", L"c.bmp", L".hidden.txt", L"a.txt.old"})
        ASSERT_TRUE(WriteFileAtomic(folder.File(name), "12345"));
    ASSERT_TRUE(CreateDir(folder.File(L"sub.txt")));

    EXPECT_EQ(FoundNames(folder.File(L"*.txt"), faReadOnly | faArchive),
              (std::set<String>{L"a.txt", L"B.TXT"}));
    // The attributes add kinds to the plain files and do not filter them out: faDirectory brings
    // in sub.txt beside the two text files, and the hidden file appears once faAnyFile is asked
    // for.
    EXPECT_EQ(FoundNames(folder.File(L"*.txt"), faDirectory),
              (std::set<String>{L"a.txt", L"B.TXT", L"sub.txt"}));
    EXPECT_EQ(FoundNames(folder.File(L"*.txt"), faAnyFile),
              (std::set<String>{L"a.txt", L"B.TXT", L".hidden.txt", L"sub.txt"}));
    EXPECT_EQ(FoundNames(folder.File(L"?.bmp"), 0), (std::set<String>{L"c.bmp"}));
    EXPECT_EQ(FoundNames(folder.File(L"*"), 0).count(L"."), 0u);
    EXPECT_TRUE(FoundNames(folder.File(L"*.gif"), faAnyFile).empty());
    // A folder that does not exist gives an empty result, the same as a mask without a match.
    EXPECT_TRUE(FoundNames(folder.File(L"missing/*"), faAnyFile).empty());

    TSearchRec rec;
    ASSERT_EQ(FindFirst(folder.File(L"c.bmp"), 0, rec), 0);
    EXPECT_EQ(rec.Size, 5);
    EXPECT_EQ(rec.Attr & faArchive, faArchive);
    EXPECT_GT(rec.Time, 0);
    // One file fits the mask, so the second step must report the end with a value other than 0.
    EXPECT_NE(FindNext(rec), 0);
    FindClose(rec);
}

// A name that is no UTF-8 (legal on Linux) is listed, opened, read, renamed and deleted like any.
TEST(Files, NamesThatAreNoUtf8Open)
{
    ScratchFolder folder;
    // In UTF-8 the byte E9 must be followed by continuation bytes, and a space is none; FF occurs
    // nowhere in UTF-8. The file is made with the system call so that these exact bytes reach the
    // disk without passing through String.
    const std::string native = (folder.Native() / "caf\xE9 \xFF.png").string();
    const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "12345", 5), 5);
    ::close(fd);

    const std::set<String> found = FoundNames(folder.File(L"*.png"), 0);
    ASSERT_EQ(found.size(), 1u);
    // The name goes back in just as the search gave it, so the conversion to String must keep
    // enough to restore the original bytes.
    const String name = folder.Path() + *found.begin();
    EXPECT_TRUE(FileExists(name));
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(name, bytes));
    EXPECT_EQ(bytes, "12345");
    TFileStream stream(name, fmOpenRead);
    EXPECT_EQ(stream.Size(), 5);

    const String renamed = name + L".old";
    ASSERT_TRUE(RenameFile(name, renamed));
    // Asks the system for the original bytes plus ".old": a rename that wrote a replacement
    // character or an escaped form would not be found here.
    EXPECT_EQ(::access((native + ".old").c_str(), F_OK), 0);
    EXPECT_TRUE(DeleteFile(renamed));
    EXPECT_EQ(folder.EntryCount(), 0);
}

TEST(Files, MaskMatching)
{
    EXPECT_TRUE(MatchesMask(L"abc.TXT", L"*.txt"));
    EXPECT_TRUE(MatchesMask(L"abc", L"a*c"));
    EXPECT_TRUE(MatchesMask(L"ac", L"a*c"));
    // The star must be able to give up an early match: "bc" first fits at index 1 but leaves "bc"
    // over, so the star has to take "abc" and let the last two letters match.
    EXPECT_TRUE(MatchesMask(L"abcbc", L"*bc"));
    EXPECT_FALSE(MatchesMask(L"abcb", L"*bc"));
    // A question mark stands for exactly one character, and "ab" has none between its a and b.
    EXPECT_FALSE(MatchesMask(L"ab", L"a?b"));
    EXPECT_TRUE(MatchesMask(L"", L"*"));
    EXPECT_FALSE(MatchesMask(L"x", L""));
}

TEST(Folders, AProgramFileReplacedWhileRunningKeepsItsPath)
{
    // Linux adds " (deleted)" to the target of a process's exe link once the program file is
    // unlinked or replaced. The mark is cut at the end of the path only, so the third name, which
    // has it in the middle, stays whole.
    EXPECT_EQ(ProgramPathFromLink("/opt/vendrix/Vendrix (deleted)"), L"/opt/vendrix/Vendrix");
    EXPECT_EQ(ProgramPathFromLink("/opt/vendrix/Vendrix"), L"/opt/vendrix/Vendrix");
    EXPECT_EQ(ProgramPathFromLink("/opt/Vendrix (deleted) 2"), L"/opt/Vendrix (deleted) 2");
}

TEST(Folders, ProgramDataAndPrivateTempFolders)
{
    // The delimiter comes off first, because the file name of a path that ends in a slash is
    // empty.
    EXPECT_EQ(ExtractFileName(ExcludeTrailingPathDelimiter(ProgramFolder())), L"core");
    EXPECT_EQ(ProgramFolder().back(), L'/');
    EXPECT_EQ(DataFolderRoot().back(), L'/');

    const String temp = PrivateTempFolder();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), L'/');
    EXPECT_EQ(PrivateTempFolder(), temp) << "one folder per process";
    struct stat st = {};
    ASSERT_EQ(stat(ToUtf8(temp).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Folders, ThePrivateTempFolderGoesWithItsContents)
{
    const String temp = PrivateTempFolder();
    ASSERT_TRUE(WriteNewFile(temp + L"chooser.ini", "kept until exit"));
    RemovePrivateTempFolder();
    EXPECT_FALSE(DirectoryExists(temp));
    const String next = PrivateTempFolder();
    // After removal the next call must make a new folder and not hand out the remembered path,
    // which no longer exists. Later tests in this process get the new one.
    EXPECT_NE(next, temp);
    EXPECT_TRUE(DirectoryExists(next));
}

TEST(Folders, ExclusiveCreationRefusesExistingFilesAndLinks)
{
    ScratchFolder folder;
    const String file = folder.File(L"new.bmp");
    EXPECT_TRUE(WriteNewFile(file, "data"));
    EXPECT_FALSE(WriteNewFile(file, "other")) << "an existing file is never reused";
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(file, bytes));
    EXPECT_EQ(bytes, "data");

    const String link = folder.File(L"link.bmp");
    // The link dangles on purpose: a creation that followed it would succeed and make the target,
    // which the last check looks for.
    ASSERT_EQ(symlink(ToUtf8(folder.File(L"target")).c_str(), ToUtf8(link).c_str()), 0);
    EXPECT_EQ(CreateFileExclusive(link), -1) << "a planted link is not followed";
    EXPECT_FALSE(FileExists(folder.File(L"target")));
}

TEST(Files, ReadFileBytesGivesEveryByteOfLargeAndEmptyFiles)
{
    ScratchFolder folder;
    // The fixed seed gives the same bytes on each run. Random bytes include zeros and line ends,
    // so a reader that treats the data as text would be caught.
    std::string data(300000, '\0');
    std::mt19937 random(5);
    for (char& c : data)
        c = static_cast<char>(random());
    const String file = folder.File(L"large.bin");
    ASSERT_TRUE(WriteFileAtomic(file, data));
    std::string text;
    ASSERT_TRUE(ReadFileBytes(file, text));
    EXPECT_EQ(text, data);
    TBulkBytes bytes;
    ASSERT_TRUE(ReadFileBytes(file, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), data);

    const String empty = folder.File(L"empty");
    ASSERT_TRUE(WriteFileAtomic(empty, ""));
    // The buffer still holds the 300000 bytes of the previous read, so an empty result shows that
    // it was cleared and not merely left alone.
    ASSERT_TRUE(ReadFileBytes(empty, bytes));
    EXPECT_TRUE(bytes.empty()) << "the old contents are replaced";
    text = "kept";
    EXPECT_FALSE(ReadFileBytes(folder.File(L"missing"), text));
    EXPECT_FALSE(ReadFileBytes(folder.Path(), text)) << "a folder";
    EXPECT_EQ(text, "kept") << "a failed read leaves the bytes alone";
}

// A kind of entry that is no plain file: make plants it at the path, and error is the errno the
// refused call must leave. Both the reading and the writing tests use it.
struct SpecialFile
{
    const char* name;
    void (*make)(const std::string& path);
    int error;
};

namespace
{
// The fatal assertions need a function returning void, and they leave only this helper: the
// calling test goes on after a failure here.
void MakeFifo(const std::string& path)
{
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
}

void MakeFolder(const std::string& path)
{
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
}
} // namespace

class SpecialFiles : public testing::TestWithParam<SpecialFile>
{
};

// A FIFO without a writer would block in open, a link to /dev/zero never ends: both are refused
// at once, with a reason.
TEST_P(SpecialFiles, AreRefusedBeforeAByteIsRead)
{
    ScratchFolder folder;
    const std::string path = ToUtf8(folder.File(L"x.png"));
    GetParam().make(path);
    std::string bytes = "kept";
    // Cleared first, so that a value left by an earlier call cannot pass for the reason of this
    // refusal.
    errno = 0;
    EXPECT_FALSE(ReadFileBytes(FromUtf8(path), bytes));
    EXPECT_EQ(errno, GetParam().error);
    EXPECT_EQ(bytes, "kept");
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialFiles,
                         testing::Values(SpecialFile{"Fifo", MakeFifo, EINVAL},
                                         SpecialFile{"LinkToDevZero",
                                                     [](const std::string& p) {
                                                         ASSERT_EQ(symlink("/dev/zero", p.c_str()),
                                                                   0);
                                                     },
                                                     EINVAL},
                                         SpecialFile{"Folder", MakeFolder, EISDIR}),
                         [](const auto& p) { return p.param.name; });

namespace
{
void MakeSocket(const std::string& path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The length must stay below the size of sun_path: copy adds no terminator, and the zeroed
    // structure supplies it only if a byte is left over.
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    path.copy(address.sun_path, path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // bind makes the entry in the folder, and it outlives the descriptor closed below, so the test
    // finds a socket that nobody listens on.
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    close(fd);
}
} // namespace

class SpecialTargets : public testing::TestWithParam<SpecialFile>
{
};

// A save named at a pipe, a socket or a folder (or a link to one) is not ours to replace: the
// rename would put a plain file where another program's pipe was. No link to a device here: a
// writer that follows it would replace the device for a superuser.
TEST_P(SpecialTargets, AreRefusedAndStayWhatTheyWere)
{
    ScratchFolder folder;
    const std::string path = ToUtf8(folder.File(L"options.ini"));
    GetParam().make(path);
    // This is the type of the entry itself, so for the link case it must still be a link
    // afterwards; the stat below follows it and checks the far end as well.
    const mode_t kind = FileModeOf(FromUtf8(path)) & S_IFMT;
    errno = 0;
    EXPECT_FALSE(WriteFileAtomic(FromUtf8(path), "new"));
    EXPECT_EQ(errno, GetParam().error);
    EXPECT_EQ(FileModeOf(FromUtf8(path)) & S_IFMT, kind);
    struct stat followed = {};
    ASSERT_EQ(stat(path.c_str(), &followed), 0);
    EXPECT_FALSE(S_ISREG(followed.st_mode)) << "a plain file took its place";
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialTargets,
                         testing::Values(SpecialFile{"Fifo", MakeFifo, EINVAL},
                                         SpecialFile{"LinkToFifo",
                                                     [](const std::string& p)
                                                     {
                                                         MakeFifo(p + ".fifo");
                                                         ASSERT_EQ(symlink((p + ".fifo").c_str(),
                                                                           p.c_str()),
                                                                   0);
                                                     },
                                                     EINVAL},
                                         SpecialFile{"Socket", MakeSocket, EINVAL},
                                         SpecialFile{"Folder", MakeFolder, EISDIR}),
                         [](const auto& p) { return p.param.name; });

namespace
{
// The marker for a failed read keeps a missing file apart from an empty one in the comparisons.
std::string Contents(const String& file)
{
    std::string bytes;
    return ReadFileBytes(file, bytes) ? bytes : "<unreadable>";
}
} // namespace

TEST(AtomicWrite, ANewFileFollowsTheUmaskAnOldOneKeepsItsMode)
{
    ScratchFolder folder;
    // A new file asks for 0666, and 0666 without 027 is 0640. The later 0604 would shrink to 0600
    // under the same mask, so keeping it shows that the mode was set explicitly after creation.
    const TUmask mask(027);
    const String file = folder.File(L"new.ini");
    ASSERT_TRUE(WriteFileAtomic(file, "one"));
    EXPECT_EQ(FileModeOf(file) & 07777, 0640u);
    ASSERT_EQ(chmod(ToUtf8(file).c_str(), 0604), 0);
    ASSERT_TRUE(WriteFileAtomic(file, "two"));
    EXPECT_EQ(FileModeOf(file) & 07777, 0604u) << "not narrowed by the umask";
    EXPECT_EQ(Contents(file), "two");
}

namespace
{
// A file system whose files take no mode or owner, refusing with error while it lives.
class TFileSystemWithoutModes
{
public:
    // The previous hooks are saved in the initialisers, before the body overwrites them, and the
    // error is set before the first hook that returns it is in place.
    explicit TFileSystemWithoutModes(int error) : mode_(ModeCall), owner_(OwnerCall)
    {
        Error() = error;
        ModeCall = [](int, mode_t) { return Refuse(); };
        OwnerCall = [](int, uid_t, gid_t) { return Refuse(); };
    }
    ~TFileSystemWithoutModes()
    {
        ModeCall = mode_;
        OwnerCall = owner_;
    }
    // A second copy would restore the hooks while the first still counts on them.
    TFileSystemWithoutModes(const TFileSystemWithoutModes&) = delete;
    TFileSystemWithoutModes& operator=(const TFileSystemWithoutModes&) = delete;

private:
    // The hook lambdas capture nothing, so the error sits in a static. Two live objects would
    // therefore share the one set last.
    static int& Error()
    {
        static int error = 0;
        return error;
    }
    static int Refuse()
    {
        errno = Error();
        return -1;
    }

    TModeCall mode_;
    TOwnerCall owner_;
};

// An error that setting the mode or owner gives, and whether a save should succeed in spite of it.
struct TModelessCase
{
    const char* name;
    int error;
    bool saves;
};

// The first three errors mean that the file system cannot do this, so the save goes on without it;
// EIO means that the disk failed, and the save must too.
const TModelessCase modelessCases[] = {
    {"FatThroughFuseHasNoSuchCall", ENOSYS, true},
    {"AFileSystemWithoutModes", EOPNOTSUPP, true},
    {"FatHoldsNoSuchMode", EPERM, true},
    {"ADiskFault", EIO, false},
};

class ModelessFileSystems : public testing::TestWithParam<TModelessCase>
{
};
} // namespace

// A stick's file system that keeps no modes or owners takes new and replaced files with its
// own; only a real fault refuses the save, the old file staying.
TEST_P(ModelessFileSystems, TakeNewAndReplacedFilesWithTheirOwnModes)
{
    ScratchFolder folder;
    const String file = folder.File(L"Ergebnisse.xlsx");
    ASSERT_TRUE(WriteFileAtomic(file, "old"));
    // Installed after the old file is written, so that file is made with the real calls; declared
    // after the folder, so the hooks are back before the folder's destructor runs.
    const TFileSystemWithoutModes modeless(GetParam().error);
    EXPECT_EQ(WriteFileAtomic(file, "new"), GetParam().saves);
    EXPECT_EQ(Contents(file), GetParam().saves ? "new" : "old");
    const String fresh = folder.File(L"Optionen.ini");
    EXPECT_EQ(WriteFileAtomic(fresh, "fresh"), GetParam().saves);
    EXPECT_EQ(Contents(fresh), GetParam().saves ? "fresh" : "<unreadable>");
    // With a save that works there are the replaced and the fresh file, with EIO just the old one.
    EXPECT_EQ(folder.EntryCount(), GetParam().saves ? 2 : 1) << "a temporary stayed";
}

INSTANTIATE_TEST_SUITE_P(Files, ModelessFileSystems, testing::ValuesIn(modelessCases),
                         [](const testing::TestParamInfo<TModelessCase>& modeless)
                         { return std::string(modeless.param.name); });

namespace
{
// A file system that renames only by replacing and links nothing, as FAT through FUSE.
class TFileSystemWithoutLinks
{
public:
    TFileSystemWithoutLinks() : rename_(RenameWithoutReplacingCall), link_(LinkCall)
    {
        // These are the errors Linux gives for a rename flag the file system does not support and
        // for hard links it does not have, so the code under test has to find another way to avoid
        // replacing a file.
        RenameWithoutReplacingCall = [](const char*, const char*) { return Refuse(EINVAL); };
        LinkCall = [](const char*, const char*) { return Refuse(EPERM); };
    }
    ~TFileSystemWithoutLinks()
    {
        RenameWithoutReplacingCall = rename_;
        LinkCall = link_;
    }
    TFileSystemWithoutLinks(const TFileSystemWithoutLinks&) = delete;
    TFileSystemWithoutLinks& operator=(const TFileSystemWithoutLinks&) = delete;

private:
    static int Refuse(int error)
    {
        errno = error;
        return -1;
    }

    TNamingCall rename_;
    TNamingCall link_;
};
} // namespace

// A new workbook on such a stick takes its free name; a name another file took meanwhile stays
// that file's.
TEST(AtomicWrite, ANewFileTakesOnlyAFreeNameWhereNothingLinks)
{
    ScratchFolder folder;
    const TFileSystemWithoutLinks fat;
    const String file = folder.File(L"results.xlsx");
    TFileHold hold;
    ASSERT_TRUE(hold.Take(file));
    // The stamp is taken after the hold, so it describes the name as it stands once this writer
    // has it.
    ASSERT_TRUE(hold.Replace("new", StampOfFile(file))) << std::strerror(errno);
    EXPECT_EQ(Contents(file), "new");
    EXPECT_EQ(folder.EntryCount(), 1) << "a temporary or placeholder stayed";

    // Plays a writer that finds its name already taken: the call must report EEXIST and leave both
    // files with their own contents.
    const String temporary = folder.File(L".results.xlsx.aB3xY9");
    ASSERT_TRUE(WriteNewFile(temporary, "ours"));
    errno = 0;
    EXPECT_FALSE(PlaceWithoutReplacing(ToFileName(temporary), ToFileName(file)));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(Contents(file), "new");
    EXPECT_EQ(Contents(temporary), "ours");
}

TEST(AtomicWrite, WritesThroughALinkAndKeepsTheLink)
{
    ScratchFolder folder;
    ASSERT_EQ(mkdir(ToUtf8(folder.File(L"real")).c_str(), 0700), 0);
    const String target = folder.File(L"real/options.ini");
    const String link = folder.File(L"options.ini");
    ASSERT_TRUE(WriteFileAtomic(target, "old"));
    // The link's target is relative, so it counts from the folder the link is in and not from the
    // current one.
    ASSERT_EQ(symlink("real/options.ini", ToUtf8(link).c_str()), 0);
    ASSERT_TRUE(WriteFileAtomic(link, "new"));
    EXPECT_TRUE(S_ISLNK(FileModeOf(link)));
    EXPECT_EQ(Contents(target), "new");
    // The two entries are the folder real and the link itself.
    EXPECT_EQ(folder.EntryCount(), 2) << "no temporary file beside the link";
}

TEST(AtomicWrite, RemovesStaleTemporariesOfItsOwnNamingOnly)
{
    ScratchFolder folder;
    const String file = folder.File(L"report.txt");
    const auto plant = [&](const wchar_t* name, time_t age)
    {
        const String path = folder.File(name);
        EXPECT_TRUE(WriteNewFile(path, "partial"));
        // Sets both the access and the modification time back by age seconds.
        const timespec times[2] = {{time(nullptr) - age, 0}, {time(nullptr) - age, 0}};
        EXPECT_EQ(utimensat(AT_FDCWD, ToUtf8(path).c_str(), times, 0), 0);
        return path;
    };
    // The writer's temporaries are named with a dot, the file's name, another dot and six
    // characters. The ".old" file below is just as old, so its name alone must save it.
    const String stale = plant(L".report.txt.aB3xY9", 24 * 3600);
    // No writer holds it: a kill left it a moment ago (a running writer's stays, see
    // AtomicWriteLeftovers).
    const String fresh = plant(L".report.txt.Qw12Er", 0);
    const String other = plant(L".report.txt.old", 24 * 3600);
    ASSERT_TRUE(WriteFileAtomic(file, "done"));
    EXPECT_FALSE(FileExists(stale));
    EXPECT_FALSE(FileExists(fresh));
    EXPECT_TRUE(FileExists(other)) << "not a name the writer makes";
}

// A stream that replaces a file writes a new one beside it: until it is committed the old
// contents stand, then the new ones take the old file's place and mode.
TEST(ReplacingStream, KeepsTheOldFileUntilCommittedAndItsModeAfter)
{
    ScratchFolder folder;
    const String file = folder.File(L"picture.bmp");
    ASSERT_TRUE(WriteFileAtomic(file, "old"));
    ASSERT_EQ(chmod(ToUtf8(file).c_str(), 0604), 0);
    {
        // The stream is not committed by hand here: leaving the block destroys it, and that puts
        // the new contents in place.
        TFileStream stream(file, fmCreate);
        stream.WriteBuffer("new", 3);
        EXPECT_EQ(Contents(file), "old");
        // Goes back to the start, since the position is behind the three bytes just written and a
        // read there would give none.
        stream.Seek(0, soBeginning);
        char back[3] = {};
        EXPECT_EQ(stream.Read(back, 3), 3) << "fmCreate reads what it wrote";
    }
    EXPECT_EQ(Contents(file), "new");
    EXPECT_EQ(FileModeOf(file) & 07777, 0604u);
    EXPECT_EQ(folder.EntryCount(), 1);
}

TEST(ReplacingStream, AFailedCommitIsReportedAndLeavesNoTemporaryFile)
{
    ScratchFolder folder;
    const String file = folder.File(L"taken");
    TFileStream stream(file, fmCreate);
    stream.WriteBuffer("new", 3);
    ASSERT_EQ(mkdir(ToUtf8(file).c_str(), 0700), 0); // the name is a folder by the time we commit
    EXPECT_THROW(stream.Commit(), EFCreateError);
    // The one entry is the folder made above, so the stream's temporary is gone.
    EXPECT_EQ(folder.EntryCount(), 1);
    // After the failed commit the stream takes no more bytes and says so with a count of 0.
    EXPECT_EQ(stream.Write("x", 1), 0);
}
