// Reads the input as the HTML report template and fills it with a report's values, the way the
// program writes a report: every key of the shipped template, each value full of mark-up, "&",
// quotes and a placeholder of another key. The report must be written unless the template or
// the report is larger than its bound, in UTF-8 with a byte-order mark and CR LF after every
// line; a template without "#" comes out as it went in; and no value's mark-up gets through
// unescaped: every "<" of the report is one of the template's or of the results rows', the one
// value that is mark-up. Placeholders, escapes and byte-order marks for the fuzzer:
// -dict=tests/fuzz/fuzz_report_template.dict. The report is written atomically (with fsync): a
// scratch folder on tmpfs (TMPDIR=/dev/shm) runs it faster.
#include "platform/core/Classes.h"
#include "platform/core/TextCodec.h"
#include "results/ReportTemplate.h"
#include "tests/fuzz/FuzzFile.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace
{
const String ResultsRows = L"<table><tr><td>1</td></tr></table>";

// The placeholders of the shipped template.
const wchar_t* const Keys[] = {
    L"Area",           L"BrightnessMean", L"BrightnessMedian", L"BrightnessSD",
    L"Count",          L"Date",           L"Density",          L"DiamFeretMaxMean",
    L"DiamFeretMinSD", L"EdgePercent",    L"FileName",         L"FilePath",
    L"HistogramImage", L"HistogramUrl",   L"Image1",           L"Image1Url",
    L"Image2",         L"Image2Url",      L"ManExcl",          L"ManIncl",
    L"ObjectArea",     L"OptionFileName", L"OptionFilePath",   L"Porosity",
    L"Program",        L"SHAFile",        L"SHAOptions",       L"SHAResult",
    L"SizeMean",       L"SizeMedian",     L"SizeSD",           L"Time",
    L"Unit",           L"Version",        L"XLabel",           L"YLabel"};

const TStringList& ReportValues()
{
    static TStringList* const values = []
    {
        auto* list = new TStringList;
        for (const wchar_t* key : Keys)
            AddReportValue(*list, key, L"<b class=\"v\">'" + String(key) + L"' & #Count# #");
        AddReportValue(*list, L"ResultsRows", ResultsRows);
        return list;
    }();
    return *values;
}

size_t CountOf(std::wstring_view text, std::wstring_view part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::wstring_view::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The report's text with LF line ends; aborts unless it is UTF-8 with a byte-order mark whose
// every line, the last one too, ends in CR LF.
String CheckedReportText(const std::string& bytes)
{
    constexpr std::string_view Bom = "\xEF\xBB\xBF";
    if (bytes.compare(0, Bom.size(), Bom) != 0 || !IsValidUtf8(bytes))
        std::abort();
    const std::string_view body = std::string_view(bytes).substr(Bom.size());
    for (size_t i = 0; i < body.size(); ++i)
        if ((body[i] == '\r') != (i + 1 < body.size() && body[i + 1] == '\n'))
            std::abort();
    if (!body.empty() && body.back() != '\n')
        std::abort();
    return NormalizeLineBreaks(FromUtf8(body));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const String templateFile = WriteFuzzFile("KvVxreport.html", data, size);
    const String reportFile = FuzzFileName("report.html");
    TReportFault fault = TReportFault::None;
    if (!ApplyReportTemplate(templateFile, reportFile, &ReportValues(), &fault))
    {
        // Only a template or report beyond its bound may go unwritten.
        if (fault != TReportFault::TemplateTooLarge && fault != TReportFault::ReportTooLarge)
            std::abort();
        return 0;
    }
    const String report = CheckedReportText(ReadWholeFile(reportFile));

    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    String text = NormalizeLineBreaks(DecodeText(bytes).Text);
    if (!text.empty() && text.back() != L'\n')
        text += L'\n';
    if (text.find(L'#') == String::npos && report != text)
        std::abort();
    const size_t rows = CountOf(text, L"#ResultsRows#");
    if (CountOf(report, L"<") > CountOf(text, L"<") + rows * CountOf(ResultsRows, L"<"))
        std::abort();
    return 0;
}
