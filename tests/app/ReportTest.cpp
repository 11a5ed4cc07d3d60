// The HTML report of an analysed sample, headless: the files it makes and where, the pictures
// it keeps, the template's checks, the edit entry, the reported failures, and an HTML5 parser's
// verdict on the page.

#include "analysis/AnalysisImage.h"
#include "platform/core/Folders.h"
#include "platform/core/SysUtils.h"
#include "results/DataFrame.h"
#include "results/ReportFolders.h"
#include "results/ReportTemplate.h"
#include "results/ResultStore.h"
#include "support/KvUtil_Files.h"
#include "tests/app/AppFixture.h"
#include "tests/testing/ChildProcess.h"
#include "tests/testing/PythonModule.h"
#include "tests/testing/ScratchFolder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace
{
// The parse errors an HTML5 parser finds in the file, one line each; "" for a well-formed page.
std::string Html5Errors(const String& fileName)
{
    static const char* const script = "import sys, html5lib\n"
                                      "parser = html5lib.HTMLParser(strict=False)\n"
                                      "with open(sys.argv[1], 'rb') as f:\n"
                                      "    parser.parse(f)\n"
                                      "for pos, code, data in parser.errors:\n"
                                      "    print(pos, code, data)\n";
    const std::string page = ToUtf8(fileName);
    const std::string scriptFile = page + ".py";
    std::ofstream(scriptFile) << script;
    const std::string command =
        PythonWithModule("html5lib") + " '" + scriptFile + "' '" + page + "' 2>&1";
    const TCommandRun run = RunShellCommand(command);
    const std::string output = run.output + (run.exitedWell ? "" : "(the parser failed)");
    std::remove(scriptFile.c_str());
    return output;
}

// The first "#" + letters and digits + "#" in the page: a key of the template left unfilled.
std::string UnfilledPlaceholder(const std::string& page)
{
    for (size_t open = page.find('#'); open != std::string::npos; open = page.find('#', open + 1))
    {
        size_t end = open + 1;
        while (end < page.size() && std::isalnum(static_cast<unsigned char>(page[end])))
            ++end;
        if (end > open + 1 && end < page.size() && page[end] == '#')
            return page.substr(open, end - open + 1);
    }
    return std::string();
}

// The files of the private temporary folder whose names start with the prefix.
std::vector<String> TempFiles(const std::string& prefix)
{
    std::vector<String> names;
    for (const auto& entry : std::filesystem::directory_iterator(ToUtf8(GetTempFolder())))
        if (entry.path().filename().string().starts_with(prefix))
            names.push_back(FromUtf8(entry.path().string()));
    std::sort(names.begin(), names.end());
    return names;
}

// The report folders in the reports folder.
int ReportFolderCount()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ToUtf8(ReportsFolder())))
        count += IsReportFolderName(FromUtf8(entry.path().filename().string())) ? 1 : 0;
    return count;
}

class ReportRun : public AppFixture
{
protected:
    void SetUp() override
    {
        Start(Schaum);
        FormMain->ActionStart->Execute();
        ASSERT_EQ(FormMain->UIState, 3);
        FormMain->LanguageFilePath = VX_BUILT_PROGRAM_FOLDER L"VxLang.ini";
        FormOptions->EditPrintFile->SetText(VX_BUILT_PROGRAM_FOLDER L"KvVxreport.html");
        boxes.Clear();
        earlier_ = TempFiles("KvVxQ");
    }

    // The files of the private folder with the prefix that this test made.
    std::vector<String> NewTempFiles(const std::string& prefix) const
    {
        std::vector<String> made;
        for (const String& name : TempFiles(prefix))
            if (!std::binary_search(earlier_.begin(), earlier_.end(), name))
                made.push_back(name);
        return made;
    }

    // Runs the report action; the report's path, or "" when nothing was opened.
    String Report()
    {
        const size_t before = shell.Opened().size();
        FormMain->ActionPrintResult->Execute();
        EXPECT_EQ(FormMain->UIState, 3);
        return shell.Opened().size() > before ? shell.Opened().back() : String();
    }

private:
    std::vector<String> earlier_;
};

TEST_F(ReportRun, SchaumReportKeepsItsPicturesAndFillsEveryPlaceholder)
{
    const String report = Report();
    ASSERT_FALSE(report.empty());
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(report.starts_with(ReportsFolder()));
    const std::string page = ReadWholeFile(report);
    EXPECT_TRUE(page.starts_with("\xEF\xBB\xBF<!DOCTYPE html>\r\n"));
    EXPECT_EQ(UnfilledPlaceholder(page), "");
    EXPECT_NE(page.find("<table class='report-table report-table-global'>"), std::string::npos);
    EXPECT_NE(page.find(ToUtf8(FormMain->ResultStore->GetString(L"SHAResult"))), std::string::npos);

    // The picture copies beside the report are what the page shows; the temporary pictures
    // are gone.
    const String base = ChangeFileExt(report, L"");
    for (const wchar_t* suffix : {L"_Image1.bmp", L"_Image2.bmp", L"_Histogram.bmp"})
    {
        const String copy = base + suffix;
        EXPECT_EQ(ReadWholeFile(copy).substr(0, 2), "BM") << ToUtf8(copy);
        EXPECT_NE(page.find("src=\"file://" + ToUtf8(copy) + "\""), std::string::npos);
        EXPECT_NE(page.find("title=\"" + ToUtf8(copy) + "\""), std::string::npos);
    }
    EXPECT_TRUE(NewTempFiles("KvVxQPrintTemp").empty());
    EXPECT_TRUE(FormMain->PrintTempPath1.empty());
    EXPECT_TRUE(FormMain->PrintTempPath2.empty());

    if (PythonWithModule("html5lib").empty())
        GTEST_SKIP() << "python3 with html5lib is missing";
    EXPECT_EQ(Html5Errors(report), "");
}

// Each report lies in a folder of its own in the data folder, so it outlives the program;
// nothing of it is left in the private temporary folder. A launch that fails at once or later
// names the report's file.
TEST_F(ReportRun, EveryReportKeepsItsOwnFolderInTheDataFolder)
{
    const String first = Report();
    shell.SetAnswer(false);
    const String second = Report();
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(ExtractFilePath(first), ExtractFilePath(second));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Text, L"Failed to open the HTML report.\n" + second);
    EXPECT_EQ(boxes.Shown()[0].Caption, L"Report Error");
    for (const String& report : {first, second})
    {
        const String folder = ExtractFilePath(report);
        EXPECT_EQ(ExtractFilePath(ExcludeTrailingPathDelimiter(folder)), ReportsFolder());
        const String base = ExtractFileName(ChangeFileExt(report, L""));
        std::vector<String> names;
        for (const auto& entry : std::filesystem::directory_iterator(ToUtf8(folder)))
            names.push_back(FromUtf8(entry.path().filename().string()));
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<String>{base + L".html", base + L"_Histogram.bmp",
                                              base + L"_Image1.bmp", base + L"_Image2.bmp"}));
        struct stat info = {};
        ASSERT_EQ(::stat(ToUtf8(folder).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    EXPECT_TRUE(NewTempFiles("KvVxQ").empty());

    // Openers that started but gave up later (no browser): each message names its file.
    boxes.Clear();
    shell.SetAnswer(true);
    const String third = Report();
    EXPECT_TRUE(boxes.Shown().empty());
    shell.FailWatched();
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].Text, L"Failed to open the HTML report.\n" + first);
    EXPECT_EQ(boxes.Shown()[1].Text, L"Failed to open the HTML report.\n" + third);
    EXPECT_EQ(boxes.Shown()[1].Caption, L"Report Error");
    EXPECT_TRUE(FileExists(third));
}

// The newest reports are kept: the oldest folder goes whole, the others and whatever else the
// user keeps in the reports folder stay.
TEST_F(ReportRun, OnlyTheNewestReportsAreKept)
{
    const std::filesystem::path root(ToUtf8(ReportsFolder()));
    // Only the folders made here count (earlier tests of this program made reports too).
    for (const auto& entry : std::filesystem::directory_iterator(root))
        if (IsReportFolderName(FromUtf8(entry.path().filename().string())))
            std::filesystem::remove_all(entry.path());
    std::vector<std::filesystem::path> old;
    for (int i = 0; i < ReportsKept; ++i)
    {
        old.push_back(root / ("20000101-0000" + std::to_string(10 + i) + "-000"));
        std::filesystem::create_directory(old.back());
        std::ofstream(old.back() / "KvVxQReport_P1_1.html") << "<p>\n";
    }
    std::ofstream(root / "Notizen.txt") << "mine\n";
    std::filesystem::create_directory(root / "Archiv");
    const String report = Report();
    ASSERT_FALSE(report.empty());
    EXPECT_FALSE(std::filesystem::exists(old.front()));
    for (size_t i = 1; i < old.size(); ++i)
        EXPECT_TRUE(std::filesystem::exists(old[i] / "KvVxQReport_P1_1.html")) << i;
    EXPECT_TRUE(FileExists(report));
    EXPECT_TRUE(std::filesystem::exists(root / "Notizen.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(root / "Archiv"));
    int reports = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root))
        reports += IsReportFolderName(FromUtf8(entry.path().filename().string())) ? 1 : 0;
    EXPECT_EQ(reports, ReportsKept);
    for (const auto& entry : std::filesystem::directory_iterator(root))
        if (IsReportFolderName(FromUtf8(entry.path().filename().string())) &&
            entry.path() != std::filesystem::path(ToUtf8(ExtractFileDir(report))))
            std::filesystem::remove_all(entry.path());
}

// A named template that is missing stops with the not-found text even though the standard
// template exists; with no name the standard template beside the program serves.
TEST_F(ReportRun, TheTemplateIsTheNamedOneOrTheStandardOne)
{
    ScratchFolder folder;
    FormOptions->EditPrintFile->SetText(folder.File("fehlt.html"));
    EXPECT_EQ(Report(), L"");
    EXPECT_EQ(Messages(),
              (std::vector<String>{L"Die angegebene Druckvorlage kann nicht gefunden werden."}));
    EXPECT_TRUE(NewTempFiles("KvVxQ").empty());
    boxes.Clear();
    FormOptions->EditPrintFile->SetText(L"");
    EXPECT_TRUE(Report().starts_with(ReportsFolder()));
    EXPECT_TRUE(Messages().empty());
}

// A template that cannot be read (a pipe is never waited on) gives the error box; the
// temporary pictures and the report's own files are gone again.
TEST_F(ReportRun, AnUnreadableTemplateIsReportedAndLeavesNoFiles)
{
    ScratchFolder folder;
    const String pipe = folder.File("vorlage.html");
    ASSERT_EQ(::mkfifo(ToUtf8(pipe).c_str(), 0600), 0);
    const int reportsBefore = ReportFolderCount();
    FormOptions->EditPrintFile->SetText(pipe);
    EXPECT_EQ(Report(), L"");
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Text, L"Failed to generate HTML report.");
    EXPECT_EQ(boxes.Shown()[0].Caption, L"Report Error");
    EXPECT_EQ(boxes.Shown()[0].Flags, MB_ICONERROR);
    EXPECT_TRUE(NewTempFiles("KvVxQ").empty());
    EXPECT_EQ(ReportFolderCount(), reportsBefore);
}

// A template larger than its bound, or one whose report would be (the results tables thousands
// of times), is refused with a message that names it and the bound; nothing is opened and no
// report's files stay.
TEST_F(ReportRun, ATemplateOrReportBeyondItsBoundIsRefusedWithItsReason)
{
    ScratchFolder folder;
    const String large = folder.File("gross.html");
    WriteWholeFile(large, std::string(ReportTemplateMaxBytes + 1, ' '));
    const String repeating = folder.File("wiederholt.html");
    std::string rows;
    for (int i = 0; i < 4500; ++i)
        rows += "<p>#ResultsRows#</p>\n";
    WriteWholeFile(repeating, rows);
    const struct
    {
        String templatePath;
        String message;
    } cases[] = {
        {large, L"Die Druckvorlage " + large + L" ist größer als 2 MB und wird nicht gelesen."},
        {repeating, L"Der Bericht aus der Druckvorlage " + repeating +
                        L" würde größer als 16 MB und wird nicht erstellt. Bitte prüfen Sie, wie "
                        L"oft die Vorlage Platzhalter wie #ResultsRows# wiederholt."},
    };
    const int reportsBefore = ReportFolderCount();
    for (const auto& c : cases)
    {
        boxes.Clear();
        FormOptions->EditPrintFile->SetText(c.templatePath);
        EXPECT_EQ(Report(), L"");
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].Text, c.message);
        EXPECT_EQ(boxes.Shown()[0].Caption, L"Report Error");
        EXPECT_EQ(boxes.Shown()[0].Flags, MB_ICONERROR);
    }
    EXPECT_TRUE(shell.Opened().empty());
    EXPECT_TRUE(NewTempFiles("KvVxQ").empty());
    EXPECT_EQ(ReportFolderCount(), reportsBefore);
}

// Only a regular page file is handed to the desktop for editing, and only with results.
TEST_F(ReportRun, TheEditEntryOpensOnlyThePageTemplate)
{
    FormMain->MOptManuscript->Click();
    EXPECT_EQ(shell.Opened(), (std::vector<String>{VX_BUILT_PROGRAM_FOLDER L"KvVxreport.html"}));
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(NewTempFiles("KvVxQ").empty());

    const String notFound = L"Die angegebene Druckvorlage kann nicht gefunden werden.";
    const struct
    {
        const char* name;
        bool folder;
        String message;
    } refused[] = {{"vorlage.sh", false, L"Ungültiger Dateityp"},
                   {"vorlage.html.txt", false, L"Ungültiger Dateityp"},
                   {"ordner.html", true, notFound}};
    ScratchFolder folder;
    for (const auto& c : refused)
    {
        const String path = folder.File(c.name);
        if (c.folder)
            std::filesystem::create_directory(ToUtf8(path));
        else
            WriteWholeFile(path, "<p>\n");
        FormOptions->EditPrintFile->SetText(path);
        boxes.Clear();
        FormMain->MOptManuscript->Click();
        EXPECT_EQ(shell.Opened().size(), 1u) << c.name;
        EXPECT_EQ(Messages(), (std::vector<String>{c.message})) << c.name;
    }

    FormOptions->EditPrintFile->SetText(VX_BUILT_PROGRAM_FOLDER L"KvVxreport.html");
    FormMain->UIState = 1;
    boxes.Clear();
    FormMain->MOptManuscript->Click();
    EXPECT_EQ(shell.Opened().size(), 1u);
    EXPECT_EQ(Messages(), (std::vector<String>{L"Keine Analysedaten für den Bericht vorhanden."}));
}

// One row per object the analysis found and included, with its measures in pixels.
TEST_F(ReportRun, ObjectTableHoldsTheIncludedObjects)
{
    const std::unique_ptr<TDataFrame> table(FormMain->BuildObjectDataFrame());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetColCount(), 29);
    EXPECT_EQ(table->RowCount, FormMain->AnalysisImage->Records->CountIncluded());
    EXPECT_EQ(table->Columns[11]->Name, L"Brightness");
    EXPECT_EQ(table->GetCellValue(L"Status", 0).Text(), L"Auto");
    EXPECT_EQ(table->GetCellValue(L"Unit", 0).Text(), L"px");
    const TObjectRecord* first = nullptr;
    for (int i = 0; i < FormMain->AnalysisImage->Records->Items.Count() && !first; ++i)
        if (FormMain->AnalysisImage->Records->Record(i)->IsIncluded())
            first = FormMain->AnalysisImage->Records->Record(i);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(table->GetCellValue(L"Size", 0).Double(), first->Size);
}
} // namespace
