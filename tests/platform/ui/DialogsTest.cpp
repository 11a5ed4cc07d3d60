// The common dialogs through the scripted dialog service: the extension a chosen name gets,
// cancelling, the colour dialog; the language of the platform's own texts.

#include "platform/ui/Dialogs.h"

#include "platform/core/Classes.h"
#include "platform/ui/UIServices.h"

#include <gtest/gtest.h>

namespace
{

class Dialogs : public testing::Test
{
protected:
    void SetUp() override { previous_ = SetDialogService(&dialogs); }
    void TearDown() override { SetDialogService(previous_); }

    TScriptedDialogService dialogs;

private:
    IDialogService* previous_ = nullptr;
};

struct TExtensionCase
{
    const char* Name;
    bool Save;
    const wchar_t* Filter;
    const wchar_t* DefaultExt;
    const wchar_t* Typed;
    int FilterIndex;
    const wchar_t* Chosen;
};

class ChosenName : public Dialogs, public testing::WithParamInterface<TExtensionCase>
{
};

TEST_P(ChosenName, GetsTheExtensionOfItsKind)
{
    const TExtensionCase& c = GetParam();
    TSaveDialog save(nullptr);
    TOpenDialog open(nullptr);
    TOpenDialog& dialog = c.Save ? save : open;
    dialog.SetFilter(c.Filter);
    dialog.SetDefaultExt(c.DefaultExt);
    dialogs.QueueFileName(c.Typed, c.FilterIndex);
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName(), c.Chosen);
    EXPECT_EQ(dialog.FilterIndex(), c.FilterIndex);
    ASSERT_EQ(dialog.Files()->Count(), 1);
    EXPECT_EQ(dialog.Files()->Strings(0), c.Chosen);
}

constexpr const wchar_t* kResults = L"Text files|*.txt|Excel files|*.xlsx";
constexpr const wchar_t* kSettings = L"Einstellungen (*.ini)|*.ini|Alle Dateien|*.*";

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
        TExtensionCase{"OpenTakesOnlyTheDefault", false, L"Vorlage|*.htm", L"html", L"/t/v", 1,
                       L"/t/v.html"},
        TExtensionCase{"OpenWithoutDefault", false, kSettings, L"", L"/t/a", 1, L"/t/a"}),
    [](const auto& row) { return std::string(row.param.Name); });

struct TFilterCase
{
    const char* Name;
    const wchar_t* Filter;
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
    EXPECT_EQ(dialogs.Asked(), (std::vector<String>{L"save", L"save", L"color"}));
}

TEST(PlatformLanguage, TheInstalledServiceIsAskedAndTheBuiltInOneComesBack)
{
    TScriptedPlatformLanguageService language;
    IPlatformLanguageService* previous = SetPlatformLanguageService(&language);
    EXPECT_EQ(&PlatformLanguageService(), &language);
    EXPECT_TRUE(PlatformLanguageService().SetLanguage(L"DE"));
    EXPECT_EQ(language.Asked(), std::vector<String>{L"DE"});
    EXPECT_EQ(SetPlatformLanguageService(previous), &language);
    EXPECT_NE(&PlatformLanguageService(), &language);
}

} // namespace
