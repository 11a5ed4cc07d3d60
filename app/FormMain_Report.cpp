// The main window's HTML report: the two pictures and the histogram into temporary BMP files
// in the private temporary folder, the report and kept copies of the pictures in a folder of
// their own under the reports folder of the data folder, the template filled from the result
// store, and the report opened in the desktop's browser. The temporary pictures go on every
// path out, an exception included; the report's own files outlive the program unless the
// report could not be written.

#include "analysis/AnalysisImage.h"
#include "app/FormMain.h"
#include "options/FormOptions.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileIO.h"
#include "platform/core/Folders.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/graphics/Graphics.h"
#include "platform/ui/UIServices.h"
#include "results/DataFrame.h"
#include "results/FormHistogram.h"
#include "results/ReportFolders.h"
#include "results/ReportTemplate.h"
#include "results/ReportValues.h"
#include "results/ResultStore.h"
#include "support/KvUtil_Files.h"
#include "support/KvUtil_Ini.h"
#include "support/Language.h"
#include "support/Version.h"

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace
{
const wchar_t* const ReportError = L"Report Error";

String LanguageText(const String& key, const String& languageFile,
                    const String& fallback = String())
{
    return IniReadString(key, L"FormLanguage", languageFile, fallback);
}

// Why no report was written, as the message box says it.
String ReportFaultText(TReportFault fault, const String& templatePath, const String& languageFile)
{
    switch (fault)
    {
    case TReportFault::TemplateTooLarge:
        return FormatLanguageText(
            LanguageText(L"FormLanguage.ReportTemplateTooLarge", languageFile,
                         L"Die Druckvorlage %s ist größer als %s MB und wird nicht gelesen."),
            {templatePath, MegabyteText(static_cast<int64_t>(ReportTemplateMaxBytes))});
    case TReportFault::ReportTooLarge:
        return FormatLanguageText(
            LanguageText(L"FormLanguage.ReportTooLarge", languageFile,
                         L"Der Bericht aus der Druckvorlage %s würde größer als %s MB und wird "
                         L"nicht erstellt. Bitte prüfen Sie, wie oft die Vorlage Platzhalter wie "
                         L"#ResultsRows# wiederholt."),
            {templatePath, MegabyteText(static_cast<int64_t>(ReportMaxBytes))});
    default:
        return L"Failed to generate HTML report.";
    }
}

// Deletes the named temporary files and empties their names when the run ends.
class TTemporaryPictures
{
public:
    explicit TTemporaryPictures(std::initializer_list<String*> paths) : paths_(paths) {}
    TTemporaryPictures(const TTemporaryPictures&) = delete;
    TTemporaryPictures& operator=(const TTemporaryPictures&) = delete;
    ~TTemporaryPictures()
    {
        for (String* path : paths_)
        {
            if (!path->empty() && FileExists(*path))
                DeleteFile(*path);
            path->clear();
        }
    }

private:
    std::vector<String*> paths_;
};

// The report file and its picture copies, named after it, in a new folder of their own under
// the reports folder; the folder goes again unless the report was written. A kept report
// makes the oldest ones beyond the bound go.
class TReportFiles
{
public:
    TReportFiles() : root_(ReportsFolder()), folder_(NewReportFolder(root_, Now()))
    {
        if (!folder_.empty())
            report_ = GetUniqueFileName(folder_, L"KvVxQReport", L"html");
    }
    TReportFiles(const TReportFiles&) = delete;
    TReportFiles& operator=(const TReportFiles&) = delete;
    ~TReportFiles()
    {
        if (!kept_)
            RemoveReportFolder(folder_);
    }

    const String& Report() const { return report_; }
    // The copy's path; the copy is made only where no file of that name exists yet.
    String KeepCopy(const String& source, const wchar_t* suffix) const
    {
        const String copy = ChangeFileExt(report_, String()) + suffix;
        if (!FileExists(copy))
            CopyFileIfExists(source, copy);
        return copy;
    }
    void Keep()
    {
        kept_ = true;
        PruneReportFolders(root_, ReportsKept, folder_);
    }

private:
    String root_;
    String folder_;
    String report_;
    bool kept_ = false;
};

// The bitmap as a BMP file under a name reserved in the private temporary folder. These
// pictures live for one report run, so they are written without the sync of a durable save.
void SavePicture(const TBitmap& bitmap, const String& path)
{
    TMemoryStream stream;
    bitmap.SaveToStream(stream);
    const int fd = path.empty()
                       ? -1
                       : ::open(ToUtf8(path).c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    const bool written =
        fd >= 0 && WriteAllBytes(fd, std::string_view(static_cast<const char*>(stream.Memory()),
                                                      static_cast<size_t>(stream.Size())));
    if (fd < 0 || ::close(fd) != 0 || !written)
        throw EFCreateError(L"Cannot create file \"" + path + L"\".");
}

void ShowReportError(const String& text)
{
    Application->MessageBox(text, ReportError, MB_OK | MB_ICONERROR);
}

bool IsHtmlFile(const String& path)
{
    const String extension = LowerCase(ExtractFileExt(path));
    std::error_code error;
    return (extension == L".html" || extension == L".htm") &&
           std::filesystem::is_regular_file(std::filesystem::path(ToUtf8(path)), error);
}
} // namespace

void TFormMain::ActionPrintResultExecute(TObject* /*Sender*/)
{
    struct TRestoreState
    {
        int& state;
        int previous;
        ~TRestoreState() { state = previous; }
    } restore{UIState, UIState};
    UIState = 5;
    BuildHtmlReport(false);
}

void TFormMain::MOptManuscriptClick(TObject* /*Sender*/)
{
    const std::unique_ptr<TDataFrame> objects(BuildObjectDataFrame());
    if (objects && UIState == 3)
        BuildHtmlReport(true);
    else
        ShowMessage(LanguageText(L"FormLanguage.NoPrintData", LanguageFilePath));
}

TDataFrame* TFormMain::BuildObjectDataFrame()
{
    if (!AnalysisImage || !AnalysisImage->Records)
        return nullptr;
    try
    {
        const TReportUnit unit = ReportUnitFromOptions();
        return NewObjectDataFrame(*AnalysisImage->Records, *ResultStore, FormOptions->ImagePath(),
                                  unit.Unit, unit.Scale);
    }
    catch (const std::exception&)
    {
        return nullptr;
    }
}

String TFormMain::ReportTemplatePath() const
{
    const String chosen = FormOptions->EditPrintFile->Text();
    return chosen.empty() ? ProgramFolder() + L"KvVxreport.html" : chosen;
}

void TFormMain::BuildHtmlReport(bool editTemplate)
{
    const String templatePath = ReportTemplatePath();
    if (!FileExists(templatePath))
    {
        ShowMessage(LanguageText(L"FormLanguage.LabelPrnTemplateNotFound", LanguageFilePath));
        return;
    }
    const std::unique_ptr<TDataFrame> objects(BuildObjectDataFrame());
    if (!objects)
    {
        ShowMessage(LanguageText(L"FormLanguage.NoPrintData", LanguageFilePath));
        return;
    }
    if (editTemplate)
    {
        OpenReportTemplate(templatePath);
        return;
    }
    String histogramPath;
    const TTemporaryPictures pictures{&PrintTempPath1, &PrintTempPath2, &histogramPath};
    WriteReportPictures(histogramPath);
    try
    {
        WriteAndOpenReport(templatePath, histogramPath);
    }
    catch (const std::exception& error)
    {
        ShowReportError(FromUtf8(error.what()));
    }
}

void TFormMain::OpenReportTemplate(const String& path)
{
    // Only a page is handed to the desktop for editing, never a program or a device.
    if (!IsHtmlFile(path))
    {
        FormLanguage->ShowLanguageMessage(FormLanguage->InvalidFiletype);
        return;
    }
    if (!OpenDocument(path))
        ShowReportError(L"Failed to open the report template.\n" + path);
}

void TFormMain::WriteReportPictures(String& histogramPath)
{
    PrintTempPath1 = GetUniqueTempFileName(L"KvVxQPrintTemp1", L"bmp");
    PrintTempPath2 = GetUniqueTempFileName(L"KvVxQPrintTemp2", L"bmp");
    SavePicture(*Image1->Picture()->Bitmap(), PrintTempPath1);
    SavePicture(*Image2->Picture()->Bitmap(), PrintTempPath2);
    if (!FormHistogramBuffer)
        return;
    // Rendered offscreen: the user's clipboard stays as it was.
    FormHistogramBuffer->TakeAxesFrom(*sp_XYPlotSize, sp_SpectrLinesSize->Count());
    histogramPath = GetUniqueTempFileName(L"KvVxQPrintTemp3", L"bmp");
    TBitmap histogram;
    FormHistogramBuffer->RenderTo(histogram);
    SavePicture(histogram, histogramPath);
}

void TFormMain::WriteAndOpenReport(const String& templatePath, const String& histogramPath)
{
    TReportFiles files;
    if (files.Report().empty())
    {
        ShowReportError(L"Failed to generate HTML report.");
        return;
    }
    TReportFacts facts;
    facts.Version = GetVersionInfoString(L"", 2);
    facts.ImagePath = FormOptions->ImagePath();
    facts.OptionsFile = FormOptions->CurrentOptionsFile();
    facts.XLabel = StaticTextHistogramUnitX->Caption();
    facts.YLabel = StaticTextHistogramUnitY->Caption();
    facts.Unit = ReportUnitFromOptions();
    facts.StatisticLine = FormOptions->ComboBoxStatistic->ItemIndex();
    facts.Image1 = files.KeepCopy(PrintTempPath1, L"_Image1.bmp");
    facts.Image2 = files.KeepCopy(PrintTempPath2, L"_Image2.bmp");
    facts.Histogram = files.KeepCopy(histogramPath, L"_Histogram.bmp");
    TStringList values;
    FillReportValues(values, GridViews(), facts);
    TReportFault fault = TReportFault::None;
    if (!ApplyReportTemplate(templatePath, files.Report(), &values, &fault))
    {
        ShowReportError(ReportFaultText(fault, templatePath, LanguageFilePath));
        return;
    }
    files.Keep();
    // The report stays where it is whether or not a browser shows it: a failure to start one,
    // now or once the opener has given up, names the file.
    const String report = files.Report();
    const String failure = L"Failed to open the HTML report.\n" + report;
    if (!OpenDocument(report, [failure] { ShowReportError(failure); }))
        ShowReportError(failure);
}
