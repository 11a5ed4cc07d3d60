// The common dialogs through the scripted dialog service: the extension a chosen name gets,
// the folder a dialog opens in, cancelling, the colour dialog; the language of the platform's
// own texts.

#include "platform/ui/Dialogs.h"

#include "platform/core/Classes.h"
#include "platform/core/IniFiles.h"
#include "platform/ui/UIServices.h"
#include "tests/testing/ScratchFolder.h"
#include "tests/testing/ScriptedServices.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <optional>

namespace
{

// Puts a scripted service in place of the real dialogs for the length of a test. A test queues its
// answers first, and each Execute then takes the next one without opening a window.
class Dialogs : public testing::Test
{
protected:
    // The service is one global setting. The previous one is kept and put back in TearDown,
    // because the global would otherwise point at a member of a destroyed fixture.
    void SetUp() override { previous_ = SetDialogService(&dialogs); }
    void TearDown() override { SetDialogService(previous_); }

    // Reports a test failure on destruction if a queued answer was never taken, so a test cannot
    // pass when its dialog did not open.
    TCheckedDialogService dialogs;

private:
    IDialogService* previous_ = nullptr;
};

// One choice in a dialog: what the dialog is set up with, what the user types and what name must
// come out.
struct TExtensionCase
{
    const char* Name;
    // Chooses between a save and an open dialog, which complete names by different rules.
    bool Save;
    const wchar_t* Filter;
    const wchar_t* DefaultExt;
    const wchar_t* Typed;
    // Counts from 1, so 2 means the second entry of the filter.
    int FilterIndex;
    const wchar_t* Chosen;
};

// The base fixture already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second copy of that base.
class ChosenName : public Dialogs, public testing::WithParamInterface<TExtensionCase>
{
};

TEST_P(ChosenName, GetsTheExtensionOfItsKind)
{
    const TExtensionCase& c = GetParam();
    TSaveDialog save(nullptr);
    TOpenDialog open(nullptr);
    // A save dialog is also an open dialog, so the reference binds to either object without
    // copying it, and Execute still runs the behaviour of the real type.
    TOpenDialog& dialog = c.Save ? save : open;
    dialog.SetFilter(c.Filter);
    dialog.SetDefaultExt(c.DefaultExt);
    dialogs.QueueFileName(c.Typed, c.FilterIndex);
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName(), c.Chosen);
    EXPECT_EQ(dialog.FilterIndex(), c.FilterIndex);
    // The list of files must agree with the single name, including the added extension.
    ASSERT_EQ(dialog.Files()->Count(), 1);
    EXPECT_EQ(dialog.Files()->Strings(0), c.Chosen);
}

// Both filters have two entries. The second of kSettings matches all files and so yields no
// extension, which lets the rows below test the fallback to the default.
constexpr const wchar_t* kResults = L"Text files|*.txt|Excel files|*.xlsx";
constexpr const wchar_t* kSettings = L"Einstellungen (*.ini)|*.ini|Alle Dateien|*.*";

// For a save, a typed extension stays, then the chosen filter decides, then the default. With
// kResults, index 2 and default txt, /t/r becomes /t/r.xlsx. With kSettings and index 2 the filter
// yields nothing, so ini is used. An open dialog ignores the filter: *.htm with default html gives
// /t/v.html. A dot in a folder name, as in /t/a.b/c, does not count as an extension.
INSTANTIATE_TEST_SUITE_P(
    Extensions, ChosenName,
    testing::Values(
        TExtensionCase{"SaveFirstFilter", true, kResults, L"", L"/t/r", 1, L"/t/r.txt"},
        TExtensionCase{"SaveSecondFilter", true, kResults, L"", L"/t/r", 2, L"/t/r.xlsx"},
        TExtensionCase{"SaveFilterBeatsDefault", true, kResults, L"txt", L"/t/r", 2, L"/t/r.xlsx"},
        TExtensionCase{"SaveTypedExtensionStays", true, kResults, L"txt", L"/t/r.csv", 1,
                       L"/t/r.csv"},
        TExtensionCase{"SaveAllFilesTakesTheDefault", true, kSettings, L"ini", L"/t/a", 2,
                       L"/t/a.ini"},
        TExtensionCase{"SaveDottedDefault", true, L"Alle|*", L".ini", L"/t/a", 1, L"/t/a.ini"},
        TExtensionCase{"SaveAllFilesWithoutDefault", true, L"Alle|*.*", L"", L"/t/a", 1, L"/t/a"},
        TExtensionCase{"SaveWildcardExtension", true, L"JPEG|*.jp?;*.jpeg", L"", L"/t/a", 1,
                       L"/t/a"},
        TExtensionCase{"SaveFirstOfSeveralPatterns", true, L"JPEG|*.jpg;*.jpeg", L"", L"/t/a.b/c",
                       1, L"/t/a.b/c.jpg"},
        TExtensionCase{"SaveFolderNameGetsNone", true, kResults, L"txt", L"/t/W/", 1, L"/t/W/"},
        TExtensionCase{"OpenTakesOnlyTheDefault", false, L"Vorlage|*.htm", L"html", L"/t/v", 1,
                       L"/t/v.html"},
        TExtensionCase{"OpenWithoutDefault", false, kSettings, L"", L"/t/a", 1, L"/t/a"}),
    [](const auto& row) { return std::string(row.param.Name); });

struct TFilterCase
{
    const char* Name;
    const wchar_t* Filter;
    // Counts from 1. The rows also try 0 and one past the last entry, and both must give an empty
    // result instead of an error.
    int Index;
    const wchar_t* Extension;
};

class FilterEntry : public testing::TestWithParam<TFilterCase>
{
};

TEST_P(FilterEntry, NamesItsExtension)
{
    const TFilterCase& c = GetParam();
    EXPECT_EQ(FilterExtension(c.Filter, c.Index), c.Extension);
}

// An extension comes only from a pattern that begins with a star and a dot and has no further
// wildcard. *.tar.gz gives tar.gz, everything after the first dot, while manual.pdf gives nothing.
// In the last row, Rest has no pattern behind it, so index 2 has no extension.
INSTANTIATE_TEST_SUITE_P(Filters, FilterEntry,
                         testing::Values(TFilterCase{"First", kResults, 1, L"txt"},
                                         TFilterCase{"Second", kResults, 2, L"xlsx"},
                                         TFilterCase{"IndexZero", kResults, 0, L""},
                                         TFilterCase{"IndexPastTheEnd", kResults, 3, L""},
                                         TFilterCase{"AllFiles", kSettings, 2, L""},
                                         TFilterCase{"Star", L"Alle|*", 1, L""},
                                         TFilterCase{"NamedFile", L"Handbuch|manual.pdf", 1, L""},
                                         TFilterCase{"TwoDots", L"Archiv|*.tar.gz", 1, L"tar.gz"},
                                         TFilterCase{"TrailingDescription", L"Text|*.txt|Rest", 2,
                                                     L""}),
                         [](const auto& row) { return std::string(row.param.Name); });

struct TTypesCase
{
    const char* Name;
    const wchar_t* Filter;
    const wchar_t* Types;
};

class OfferedTypes : public testing::TestWithParam<TTypesCase>
{
};

// Checks the readable list of types that is made from a filter, without opening a dialog.
TEST_P(OfferedTypes, NameEachEntryWithItsPatternsOnce)
{
    EXPECT_EQ(FilterFileTypes(GetParam().Filter), GetParam().Types);
}

// The patterns are put in brackets after the caption, with spaces in place of semicolons:
// JPEG|*.jpg;*.jpeg reads JPEG (*.jpg *.jpeg). A caption that already contains its patterns stays
// as it is, semicolons included.
INSTANTIATE_TEST_SUITE_P(
    Filters, OfferedTypes,
    testing::Values(TTypesCase{"Results", kResults, L"Text files (*.txt), Excel files (*.xlsx)"},
                    TTypesCase{"CaptionsNamingTheirPatterns",
                               L"JPEG-Grafikdatei (*.jpg)|*.jpg|Bitmaps (*.bmp)|*.bmp",
                               L"JPEG-Grafikdatei (*.jpg), Bitmaps (*.bmp)"},
                    TTypesCase{"SeveralPatterns", L"JPEG|*.jpg;*.jpeg", L"JPEG (*.jpg *.jpeg)"},
                    TTypesCase{"CaptionWithThePatternList", L"Bild (*.jpg;*.jpeg)|*.jpg;*.jpeg",
                               L"Bild (*.jpg;*.jpeg)"},
                    TTypesCase{"NoFilter", L"", L""}),
    [](const auto& row) { return std::string(row.param.Name); });

// A home folder with a folder "Ergebnisse" in it, a folder elsewhere, and the dialogs' folders
// kept in a settings file beside them.
class StartFolders : public Dialogs
{
protected:
    void SetUp() override
    {
        Dialogs::SetUp();
        // The value is copied because setenv below may invalidate the pointer. The optional keeps
        // an unset variable apart from an empty one, so TearDown can restore either state.
        if (const char* home = std::getenv("HOME"))
            previousHome_ = home;
        // The folders must really exist, since a start folder that is missing is passed over.
        // Missing parents are created along the way.
        std::filesystem::create_directories(scratch.Native() / "home" / "Ergebnisse");
        std::filesystem::create_directories(scratch.Native() / "elsewhere" / "deeper");
        ::setenv("HOME", ToUtf8(Home()).c_str(), 1);
        // Points the remembered folders at a file that does not exist yet, so each test begins
        // with none.
        SetDialogFoldersFile(SettingsFile());
    }
    void TearDown() override
    {
        // Lets go of the settings file while the scratch folder still exists. The fixture's
        // members are destroyed only after TearDown.
        SetDialogFoldersFile(L"");
        if (previousHome_)
            ::setenv("HOME", previousHome_->c_str(), 1);
        else
            ::unsetenv("HOME");
        Dialogs::TearDown();
    }

    // Ends in a slash because StartFolder returns folders in that form and the tests compare the
    // texts directly.
    String Home() const { return scratch.File("home") + L"/"; }
    String Elsewhere() const { return scratch.File("elsewhere") + L"/"; }
    String SettingsFile() const { return scratch.File("VxGeneral.ini"); }

    // Confirms fileName in the dialog.
    void Confirm(TOpenDialog& dialog, const String& fileName)
    {
        // The answer has to be waiting before Execute asks for it.
        dialogs.QueueFileName(fileName, 1);
        ASSERT_TRUE(dialog.Execute());
    }

    ScratchFolder scratch;

private:
    std::optional<std::string> previousHome_;
};

struct TStartCase
{
    const char* Name;
    const wchar_t* InitialDir; // a leading '~' stands for the scratch folder
    const wchar_t* Opens;      // below the scratch folder
};

// Covers dialogs that have no remembered folder yet, so only the initial folder and the home
// folder can decide.
class FirstStartFolder : public StartFolders, public testing::WithParamInterface<TStartCase>
{
};

TEST_P(FirstStartFolder, IsTheInitialFolderTakenFromTheHomeFolder)
{
    const TStartCase& c = GetParam();
    String initial = c.InitialDir;
    // The path of the scratch folder is known only at run time, so the table uses a mark for it.
    // For ~elsewhere/deeper the mark is cut off and the rest is appended to the scratch path.
    if (!initial.empty() && initial[0] == L'~')
        initial = scratch.Path() + initial.substr(1);
    TSaveDialog dialog(nullptr);
    dialog.SetName(L"SaveDialogResults");
    dialog.SetInitialDir(initial);
    EXPECT_EQ(dialog.StartFolder(), scratch.Path() + c.Opens);
}

// Relative folders are resolved from the home folder, not from the working directory, and dots are
// worked out: ./Ergebnisse/../Ergebnisse/ ends as home/Ergebnisse/. A missing folder leads to the
// home folder itself, even where its parent exists, as with elsewhere/fehlt.
INSTANTIATE_TEST_SUITE_P(
    InitialDirs, FirstStartFolder,
    testing::Values(TStartCase{"None", L"", L"home/"}, TStartCase{"Dot", L".", L"home/"},
                    TStartCase{"Relative", L"Ergebnisse", L"home/Ergebnisse/"},
                    TStartCase{"RelativeUpAndDown", L"./Ergebnisse/../Ergebnisse/",
                               L"home/Ergebnisse/"},
                    TStartCase{"RelativeMissing", L"fehlt", L"home/"},
                    TStartCase{"Absolute", L"~elsewhere/deeper", L"elsewhere/deeper/"},
                    TStartCase{"AbsoluteMissing", L"~elsewhere/fehlt", L"home/"}),
    [](const auto& row) { return std::string(row.param.Name); });

// Each dialog is remembered under its own name, so confirming one must not move another.
TEST_F(StartFolders, EachDialogOpensWhereItWasLastConfirmed)
{
    TSaveDialog results(nullptr);
    results.SetName(L"SaveDialogResults");
    results.SetInitialDir(L".");
    TSavePictureDialog picture(nullptr);
    picture.SetName(L"SavePictureDialog1");
    TOpenDialog settings(nullptr);
    settings.SetName(L"OpenDialogEinstellungen");
    Confirm(results, Elsewhere() + L"deeper/r.txt");
    Confirm(picture, Home() + L"Ergebnisse/bild");
    // A cancelled dialog leaves the remembered folder as the last confirmation set it.
    dialogs.QueueCancel();
    EXPECT_FALSE(results.Execute());
    EXPECT_EQ(results.StartFolder(), Elsewhere() + L"deeper/");
    EXPECT_EQ(picture.StartFolder(), Home() + L"Ergebnisse/");
    EXPECT_EQ(settings.StartFolder(), Home()) << "a dialog not used yet";
    // The name is the key that a folder is stored under, so a dialog without one has nowhere to
    // keep it and goes back to the home folder.
    TSaveDialog unnamed(nullptr);
    Confirm(unnamed, Elsewhere() + L"x.txt");
    EXPECT_EQ(unnamed.StartFolder(), Home()) << "only named dialogs are remembered";
}

// Window places and dialog folders share one settings file, so writing the one must keep the
// other.
TEST_F(StartFolders, TheFoldersHoldAcrossStartsBesideTheWindowPlaces)
{
    {
        // TMemIniFile works in memory, and UpdateFile writes it to disk. The block ends the object
        // before the dialog code touches the same file.
        TMemIniFile ini(SettingsFile());
        ini.WriteInteger(L"FormOptions", L"FormMainLeft", 40);
        ini.UpdateFile();
    }
    TSaveDialog results(nullptr);
    results.SetName(L"SaveDialogResults");
    Confirm(results, Elsewhere() + L"r.txt");
    // Setting the file again stands in for a restart, so the folder has to come from the file.
    SetDialogFoldersFile(SettingsFile()); // the next start
    EXPECT_EQ(LastDialogFolder(L"SaveDialogResults"), Elsewhere());
    EXPECT_EQ(results.StartFolder(), Elsewhere());
    // A newly opened object reads what is on disk: the 40 written at the start must still be
    // there, beside the new entry under FileDialogs.
    TMemIniFile ini(SettingsFile());
    EXPECT_EQ(ini.ReadInteger(L"FormOptions", L"FormMainLeft", 0), 40);
    EXPECT_EQ(ini.ReadString(L"FileDialogs", L"SaveDialogResults", L""), Elsewhere());
}

TEST_F(StartFolders, AFolderThatIsGoneIsPassedOver)
{
    TSaveDialog results(nullptr);
    results.SetName(L"SaveDialogResults");
    results.SetInitialDir(L"Ergebnisse");
    Confirm(results, Elsewhere() + L"deeper/r.txt");
    // Removes only an empty folder. That holds here because the scripted dialog returns the name
    // r.txt without creating the file.
    std::filesystem::remove(scratch.Native() / "elsewhere" / "deeper");
    // The fallback is the dialog's initial folder, and not elsewhere, the nearest parent that
    // still exists.
    EXPECT_EQ(results.StartFolder(), Home() + L"Ergebnisse/");
}

// The first confirmation gives the dialog a name to lose. After the cancel it must still be
// /t/r.txt, including the extension from the filter.
TEST_F(Dialogs, CancelLeavesTheNameAndTheColourDialogAnswers)
{
    TSaveDialog save(nullptr);
    save.SetFilter(kResults);
    dialogs.QueueFileName(L"/t/r", 1);
    ASSERT_TRUE(save.Execute());
    dialogs.QueueCancel();
    EXPECT_FALSE(save.Execute());
    EXPECT_EQ(save.FileName(), L"/t/r.txt");
    TColorDialog colour(nullptr);
    dialogs.QueueColor(clRed);
    ASSERT_TRUE(colour.Execute());
    EXPECT_EQ(colour.Color(), clRed);
    // The cancelled dialog is recorded as well, because the service notes each request and not
    // just the confirmed ones.
    EXPECT_EQ(dialogs.Asked(), (std::vector<String>{L"save", L"save", L"color"}));
}

// A queued answer that no dialog took fails the test, whatever its kind; the names the dialogs
// opened with are kept in order.
TEST(CheckedDialogs, AnAnswerNoDialogTookFailsTheTest)
{
    // The service has to be created and destroyed inside the statement. Its destructor raises the
    // failure, and the macro can only catch what happens while the statement runs.
    EXPECT_NONFATAL_FAILURE(
        {
            TCheckedDialogService unused;
            unused.QueueFileName(L"/t/r.txt");
        },
        "dialogs never opened");
    EXPECT_NONFATAL_FAILURE(
        {
            TCheckedDialogService unused;
            unused.QueueCancel();
        },
        "dialogs never opened");
    EXPECT_NONFATAL_FAILURE(
        {
            TCheckedDialogService unused;
            unused.QueueColor(clRed);
        },
        "dialogs never opened");

    // This test has no fixture, so it installs the service and restores the previous one by hand.
    TCheckedDialogService used;
    IDialogService* previous = SetDialogService(&used);
    TSaveDialog save(nullptr);
    // The name set here is what the first Execute offers. The confirmed second.txt replaces it and
    // is what the next Execute offers, even though that one is cancelled.
    save.SetFileName(L"/t/first.txt");
    used.QueueFileName(L"/t/second.txt");
    used.QueueCancel();
    EXPECT_TRUE(save.Execute());
    EXPECT_FALSE(save.Execute());
    // Restored before the end of the test, where used is destroyed and the global pointer would be
    // left dangling.
    SetDialogService(previous);
    EXPECT_EQ(used.Offered(), (std::vector<String>{L"/t/first.txt", L"/t/second.txt"}));
}

// The setter returns the service it replaces. The test uses that twice: to keep the one to
// restore, and to prove that its own was the one installed.
TEST(PlatformLanguage, TheInstalledServiceIsAskedAndTheBuiltInOneComesBack)
{
    TScriptedPlatformLanguageService language;
    IPlatformLanguageService* previous = SetPlatformLanguageService(&language);
    EXPECT_EQ(&PlatformLanguageService(), &language);
    EXPECT_TRUE(PlatformLanguageService().SetLanguage(L"DE"));
    // The language code reaches the service exactly as it was passed, in a single call.
    EXPECT_EQ(language.Asked(), std::vector<String>{L"DE"});
    EXPECT_EQ(SetPlatformLanguageService(previous), &language);
    EXPECT_NE(&PlatformLanguageService(), &language);
}

} // namespace
