// The report template: the bytes written, the one-pass substitution, the escapes, file URLs,
// the picture copy and the report text of store values.

#include "results/ReportTemplate.h"

#include "platform/core/Classes.h"
#include "results/ResultStore.h"
#include "tests/testing/ScratchFolder.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace
{
// The UTF-8 byte order mark. Each report written in the bytes test starts with it, even the one
// made from an empty template.
const std::string Bom = "\xEF\xBB\xBF";

// Adds the entries flat, with each key directly followed by its value. Nothing checks that they
// pair up, so a test can leave a key without a value on purpose.
void Fill(TStringList& list, std::initializer_list<const wchar_t*> entries)
{
    for (const wchar_t* entry : entries)
        list.Add(entry);
}

struct BytesCase
{
    const char* name;
    std::string templateBytes;
    // Given without the mark; the test puts Bom in front of it.
    std::string reportBytes;
};

class ReportTemplateBytes : public ::testing::TestWithParam<BytesCase>
{
};

// Whatever the template's line ends and mark, the report is UTF-8 with a mark and CR LF after
// every line.
TEST_P(ReportTemplateBytes, AreWrittenWithMarkAndCrLf)
{
    const BytesCase& c = GetParam();
    ScratchFolder folder;
    const String templatePath = folder.File("vorlage.html");
    const String reportPath = folder.File("bericht.html");
    WriteWholeFile(templatePath, c.templateBytes);
    TStringList list;
    // Only the case Umlauts has a placeholder for this pair; the other templates pass through with
    // nothing to replace.
    Fill(list, {L"Count", L"7"});
    ASSERT_TRUE(ApplyReportTemplate(templatePath, reportPath, &list));
    EXPECT_EQ(ReadWholeFile(reportPath), Bom + c.reportBytes);
}

// A mark already in the template is not doubled, and its CR LF stays one line end instead of
// becoming two. A lone CR ends a line as well, so "a\rb\n" gives two lines. A last line without an
// end gets one, but an empty template has no line and yields the mark alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportTemplateBytes,
    ::testing::Values(BytesCase{"NoFinalLineEnd", "<p>a</p>\n<p>b</p>", "<p>a</p>\r\n<p>b</p>\r\n"},
                      BytesCase{"MarkAndCrLf", Bom + "a\r\nb\r\n", "a\r\nb\r\n"},
                      BytesCase{"LoneCr", "a\rb\n", "a\r\nb\r\n"},
                      BytesCase{"Umlauts", "Größe #Count#\n", "Größe 7\r\n"},
                      BytesCase{"Empty", "", ""}),
    [](const auto& row) { return row.param.name; });

TEST(ReportTemplate, FailsForAMissingTemplateOrAnUnwritableReport)
{
    ScratchFolder folder;
    const String templatePath = folder.File("vorlage.html");
    // Set to None before each call, so that Failed can only come from the call itself.
    TReportFault fault = TReportFault::None;
    EXPECT_FALSE(ApplyReportTemplate(templatePath, folder.File("a.html"), nullptr, &fault));
    EXPECT_EQ(fault, TReportFault::Failed);
    WriteWholeFile(templatePath, "x\n");
    fault = TReportFault::None;
    // The folder "fehlt" does not exist, and unlike CopyFileIfExists this call does not create it.
    EXPECT_FALSE(ApplyReportTemplate(templatePath, folder.File("fehlt/a.html"), nullptr, &fault));
    EXPECT_EQ(fault, TReportFault::Failed);
    EXPECT_FALSE(FileExists(folder.File("fehlt/a.html")));
}

struct FillCase
{
    const char* name;
    // Keys and values in turn, as in Fill; an odd last entry is a key without a value.
    std::vector<const wchar_t*> list;
    const wchar_t* text;
    const wchar_t* expected;
};

class ReportTemplateFill : public ::testing::TestWithParam<FillCase>
{
};

TEST_P(ReportTemplateFill, ReplacesListedKeysOnce)
{
    const FillCase& c = GetParam();
    TStringList list;
    for (const wchar_t* entry : c.list)
        list.Add(entry);
    // The bound of 1000 is far above every expected text, so it plays no part in these cases.
    EXPECT_EQ(FillReportTemplate(c.text, &list, 1000), c.expected);
}

// The text is gone through once from the left, and inserted values are not looked at again. In
// "##Count#" the first two signs enclose no listed key, so the first stays as text and the second
// opens the placeholder, which gives "#5". Values are escaped unless the key is ResultsRows in
// whatever case, because that value is mark-up already. The key must still match the template's
// spelling exactly, as "#count#" shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportTemplateFill,
    ::testing::Values(
        FillCase{
            "KeyCaseMatters", {L"Count", L"3"}, L"#Count# #count# #Other#", L"3 #count# #Other#"},
        FillCase{"EveryOccurrence", {L"A", L"x"}, L"#A##A#-#A#", L"xx-x"},
        FillCase{"ValuesAreEscaped", {L"V", L"a&<b>\"'"}, L"#V#", L"a&amp;&lt;b&gt;&quot;&#39;"},
        FillCase{"ResultsRowsIsMarkUp", {L"ResultsRows", L"<tr>"}, L"#ResultsRows#", L"<tr>"},
        FillCase{"AnyCaseOfResultsRows", {L"resultsROWS", L"<b>"}, L"#resultsROWS#", L"<b>"},
        // A file name that holds a placeholder reaches the report as it is.
        FillCase{"InsertedTextIsNotSearched",
                 {L"FileName", L"bild#Count#.png", L"Count", L"12"},
                 L"#FileName# #Count#",
                 L"bild#Count#.png 12"},
        FillCase{"FirstPairWins", {L"K", L"eins", L"K", L"zwei"}, L"#K#", L"eins"},
        FillCase{
            "HashBeforeAPlaceholder", {L"Count", L"5"}, L"color:#fff; ##Count#", L"color:#fff; #5"},
        FillCase{"KeyWithoutValueIsIgnored", {L"A", L"1", L"B"}, L"#A##B#", L"1#B#"},
        FillCase{"UnclosedHash", {L"A", L"1"}, L"#A# #A", L"1 #A"}),
    [](const auto& row) { return row.param.name; });

struct BoundCase
{
    const char* name;
    const wchar_t* text;
    size_t maxLength;
    const wchar_t* filled; // nullptr: beyond the bound
};

class ReportTemplateBound : public ::testing::TestWithParam<BoundCase>
{
};

// The filled text may be as long as the bound, never longer, however the length arises.
TEST_P(ReportTemplateBound, GivesNothingBeyondTheBound)
{
    const BoundCase& c = GetParam();
    TStringList list;
    // B is left out on purpose: its placeholder stays in the text and counts with its full length.
    Fill(list, {L"A", L"xyz", L"Leer", L""});
    const std::optional<String> filled = FillReportTemplate(c.text, &list, c.maxLength);
    // Stops the test on a mismatch, since the lines below read the optional.
    ASSERT_EQ(filled.has_value(), c.filled != nullptr);
    if (c.filled)
    {
        EXPECT_EQ(*filled, c.filled);
    }
}

// What counts is the filled text, not the template. "#A#-#A#" gives 3 + 1 + 3 = 7 characters,
// which fits a bound of 7 but not of 6. "#B# text" keeps its 8 characters because B is not listed,
// while the 12 characters of "#Leer##Leer#" shrink to none and fit even a bound of 0.
INSTANTIATE_TEST_SUITE_P(Cases, ReportTemplateBound,
                         ::testing::Values(BoundCase{"ValuesAtTheBound", L"#A#-#A#", 7, L"xyz-xyz"},
                                           BoundCase{"ValuesOneBeyond", L"#A#-#A#", 6, nullptr},
                                           BoundCase{"LastValueBeyond", L"ab#A#", 4, nullptr},
                                           BoundCase{"TailBeyond", L"#A#abc", 5, nullptr},
                                           BoundCase{"PlainTextBeyond", L"#B# text", 7, nullptr},
                                           BoundCase{"EmptyValuesFit", L"#Leer##Leer#", 0, L""}),
                         [](const auto& row) { return row.param.name; });

// A template beyond its bound is not read, and a report beyond its bound in UTF-8 bytes (the
// mark and the line ends counted) is not written: the file at the report's place stays as it
// was, and the reason comes back.
TEST(ReportTemplate, RefusesATemplateOrAReportBeyondItsBound)
{
    // At most 64 bytes for the template and 100 for the report.
    const TReportBounds bounds{64, 100};
    ScratchFolder folder;
    const String templatePath = folder.File("vorlage.html");
    const String reportPath = folder.File("bericht.html");
    // Mark and line end take 3 + 2 = 5 bytes, which leaves 95 for the value. 48 times ä is 96
    // bytes in UTF-8, one too many. Ten placeholders take only 30 bytes of template but give 10 *
    // 10 + 5 = 105 bytes of report.
    const struct
    {
        const char* name;
        std::string templateBytes;
        String value;
        TReportFault fault;
    } cases[] = {
        {"TemplateAtItsBound", std::string(64, 'x'), L"", TReportFault::None},
        {"TemplateBeyond", std::string(65, 'x'), L"", TReportFault::TemplateTooLarge},
        // The mark, the value and CR LF: exactly the bound, then a byte more.
        {"ReportAtItsBound", "#V#", String(95, L'v'), TReportFault::None},
        {"ReportBeyond", "#V#", String(96, L'v'), TReportFault::ReportTooLarge},
        // Fewer characters than the bound, but two bytes each.
        {"ReportBeyondInBytes", "#V#", String(48, L'\u00e4'), TReportFault::ReportTooLarge},
        // A small template that repeats a value.
        {"PlaceholderRepeated", "#V##V##V##V##V##V##V##V##V##V#", String(10, L'v'),
         TReportFault::ReportTooLarge},
    };
    for (const auto& c : cases)
    {
        // Gives the report's place a known content, so a refused report can be told from one that
        // was emptied, cut short or deleted.
        WriteWholeFile(reportPath, "alt");
        WriteWholeFile(templatePath, c.templateBytes);
        TStringList list;
        AddReportValue(list, L"V", c.value);
        // Starts as Failed, so a successful call has to set None itself.
        TReportFault fault = TReportFault::Failed;
        const bool written = ApplyReportTemplate(templatePath, reportPath, &list, &fault, bounds);
        EXPECT_EQ(written, c.fault == TReportFault::None) << c.name;
        EXPECT_EQ(fault, c.fault) << c.name;
        const std::string report = ReadWholeFile(reportPath);
        if (written)
        {
            EXPECT_LE(report.size(), bounds.ReportBytes) << c.name;
        }
        else
        {
            EXPECT_EQ(report, "alt") << c.name;
        }
    }
}

TEST(ReportTemplate, EscapesAmpersandFirstAndTheApostropheOnlyInValues)
{
    // If the ampersand were replaced last, the one in the inserted &#39; would be escaped again
    // and the reader would see the code instead of the apostrophe.
    EXPECT_EQ(HtmlEscape(L"&lt; 'x'"), L"&amp;lt; &#39;x&#39;");
    EXPECT_EQ(HtmlEscapeText(L"&lt; 'x' \"y\""), L"&amp;lt; 'x' &quot;y&quot;");
}

TEST(ReportTemplate, AddReportValueReplacesTheFirstPairOrAppends)
{
    TStringList list;
    Fill(list, {L"A", L"1", L"B", L"2", L"A", L"3"});
    // Only the first pair changes and the later A,3 stays. That is enough, because
    // FillReportTemplate takes the first pair of a key.
    AddReportValue(list, L"A", L"neu");
    AddReportValue(list, L"C", L"4");
    EXPECT_EQ(list.CommaText(), L"A,neu,B,2,A,3,C,4");
    // A lone key is no pair: the new pair goes after it.
    TStringList single;
    Fill(single, {L"A"});
    AddReportValue(single, L"A", L"1");
    EXPECT_EQ(single.CommaText(), L"A,A,1");
}

struct UrlCase
{
    const char* name;
    const wchar_t* path;
    const wchar_t* url;
};

class ReportFileUrl : public ::testing::TestWithParam<UrlCase>
{
};

TEST_P(ReportFileUrl, EncodesEveryByteThatIsNotPlain)
{
    EXPECT_EQ(PathToFileUrl(GetParam().path), GetParam().url);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportFileUrl,
    ::testing::Values(UrlCase{"Plain", L"/tmp/vx_1/KvVxQReport_P1_2_Image1.bmp",
                              L"file:///tmp/vx_1/KvVxQReport_P1_2_Image1.bmp"},
                      UrlCase{"SpaceHashPercentQuestion", L"/tmp/a b/c#1%?.bmp",
                              L"file:///tmp/a%20b/c%231%25%3F.bmp"},
                      UrlCase{"NonAscii", L"/tmp/Größe.bmp", L"file:///tmp/Gr%C3%B6%C3%9Fe.bmp"},
                      UrlCase{"QuotesAndBackslash", L"/tmp/'a'\"\\.bmp",
                              L"file:///tmp/%27a%27%22%5C.bmp"},
                      UrlCase{"Relative", L"bilder/x y.bmp", L"bilder/x%20y.bmp"}),
    [](const auto& row) { return row.param.name; });

TEST(ReportTemplate, CopyFileIfExistsMakesFoldersAndOverwrites)
{
    ScratchFolder folder;
    const String source = folder.File("quelle.bmp");
    const String target = folder.File("neu/tief/ziel.bmp");
    // The source does not exist yet, so there is nothing to copy and the result is false.
    EXPECT_FALSE(CopyFileIfExists(source, target));
    WriteWholeFile(source, "BM-eins");
    ASSERT_TRUE(CopyFileIfExists(source, target));
    EXPECT_EQ(ReadWholeFile(target), "BM-eins");
    // As long as the first content, so only the text shows that the target was overwritten.
    WriteWholeFile(source, "BM-zwei");
    ASSERT_TRUE(CopyFileIfExists(source, target));
    EXPECT_EQ(ReadWholeFile(target), "BM-zwei");
    // A folder in place of the target's folder.
    WriteWholeFile(folder.File("datei"), "x");
    // "datei" is a plain file, so no folder of that name can be made and the copy fails.
    EXPECT_FALSE(CopyFileIfExists(source, folder.File("datei/ziel.bmp")));
}

TEST(ReportTemplate, FormatReportValueShowsFullTextsAndGridNumbers)
{
    TFormatSettings german = TFormatSettings::Invariant();
    german.DecimalSeparator = L',';
    TResult store;
    store.AddString(L"FileName", L"ein sehr langer Bildname.png");
    store.AddString(L"SHAFile", L"0123456789abcdef0123456789abcdef");
    // Present but empty gives " - ", whereas a name the store does not hold gives an empty text.
    store.AddString(L"Count", L"");
    store.AddString(L"Unit", L"Pixel/mm");
    // With two decimals 0.005 lies below the smallest step that can be shown and switches to the
    // exponent form. 0.01 is exactly that step and stays plain, and so does zero.
    for (const auto& [name, value] :
         {std::pair{L"Small", 0.005}, std::pair{L"Zero", 0.0}, std::pair{L"Hundredth", 0.01}})
    {
        store.AddDouble(name, value);
        // The decimals are set on the stored item after adding it; Find can be used directly
        // because the name was added just above.
        store.Find(name)->Decimals = 2;
    }
    store.AddInt(L"Objects", 12);
    EXPECT_EQ(FormatReportValue(store, L"FileName", german), L"ein sehr langer Bildname.png");
    EXPECT_EQ(FormatReportValue(store, L"SHAFile", german), L"0123456789abcdef0123456789abcdef");
    EXPECT_EQ(FormatReportValue(store, L"Count", german), L" - ");
    EXPECT_EQ(FormatReportValue(store, L"Unit", german), L"Pixel/mm");
    EXPECT_EQ(FormatReportValue(store, L"Small", german), L"5,00E-03");
    EXPECT_EQ(FormatReportValue(store, L"Zero", german), L"0,00");
    EXPECT_EQ(FormatReportValue(store, L"Hundredth", german), L"0,01");
    EXPECT_EQ(FormatReportValue(store, L"Objects", german), L"12,0");
    EXPECT_EQ(FormatReportValue(store, L"Missing", german), L"");
}
} // namespace
