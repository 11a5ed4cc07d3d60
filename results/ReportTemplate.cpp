// The report template: one-pass placeholder substitution, the escapes, the results mark-up,
// file URLs and the picture copy.
// Substitution: the keys go into a hash table (first pair wins), then the text is scanned twice,
// once for the filled length against the bound and once to fill; each "#" starts a candidate
// that ends at the next "#". Cost: O(text + list + report), and nothing beyond the template
// for a report beyond its bound.

#include "results/ReportTemplate.h"

#include "platform/core/Classes.h"
#include "platform/core/FileIO.h"
#include "platform/core/Folders.h"
#include "platform/core/TextCodec.h"
#include "platform/ui/Grids.h"
#include "results/ResultStore.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <unordered_map>

namespace
{
struct TReplacement
{
    String Value;
    bool Raw = false;
};

using TReplacements = std::unordered_map<String, TReplacement>;

TReplacements ReplacementsOf(const TStrings& list)
{
    TReplacements replacements;
    for (int i = 1; i < list.Count(); i += 2)
    {
        const String key = list.Strings(i - 1);
        if (replacements.count(key) != 0)
            continue;
        // The results mark-up is the one value that is HTML already.
        const bool raw = AnsiLowerCase(key) == L"resultsrows";
        const String value = list.Strings(i);
        replacements.emplace(key, TReplacement{raw ? value : HtmlEscape(value), raw});
    }
    return replacements;
}

String ReplaceAll(const String& text, std::initializer_list<std::pair<wchar_t, const wchar_t*>> map)
{
    String out;
    out.reserve(text.size() + text.size() / 8);
    for (const wchar_t c : text)
    {
        const wchar_t* entity = nullptr;
        for (const auto& [from, to] : map)
            if (c == from)
                entity = to;
        if (entity)
            out += entity;
        else
            out += c;
    }
    return out;
}

bool HasSuffix(const String& text, const wchar_t* suffix)
{
    const String s(suffix);
    return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

bool IsFullTextKey(const String& key)
{
    for (const wchar_t* name :
         {L"FileName", L"Date", L"Time", L"SHAFile", L"SHAOptions", L"SHAResult"})
        if (key == name)
            return true;
    return false;
}

bool IsWrappedKey(const String& key)
{
    return key == L"FileName" || key == L"SHAFile" || key == L"SHAOptions" || key == L"SHAResult";
}

// The global display item shown on a grid row: one of the layout's first items, found by its
// row so that translated labels do not matter.
const TResultItem* GlobalItemAtRow(const TResult& store, int row)
{
    for (int i = 0; i < GlobalGridItemCount && i < store.Count(); ++i)
    {
        const TResultItem* item = store.Item(i);
        if (item->GridRow == row && !item->IsSD)
            return item;
    }
    return nullptr;
}

String GlobalUnitCell(const String& key, const String& unit)
{
    const String base = HasSuffix(key, L"Unit") ? key.substr(0, key.size() - 4) : key;
    if (base == L"Area" || base == L"ObjectArea")
        return unit + L"²";
    if (base == L"Density")
        return L"1/" + unit + L"²";
    if (base == L"EdgePercent")
        return L"%";
    return String();
}

void AppendObjectCells(String& out, const TGridResult& row)
{
    HtmlTableCell(out, L"td", row.Label, L"left", L"", false);
    HtmlTableCell(out, L"td", row.Value, L"right", L"", false);
    HtmlTableCell(out, L"td", row.SD, L"right", L"", false);
    HtmlTableCell(out, L"td", row.Unit, L"left", L"", false);
}

void AppendGlobalCells(String& out, const TGridResult& row, int index, const String& unit,
                       const TResult& store, const TFormatSettings& fs)
{
    const TResultItem* item = GlobalItemAtRow(store, index);
    String value = row.Value;
    String unitCell = row.Unit;
    bool wrap = false;
    if (item)
    {
        const String text = FormatReportValue(store, item->Name, fs);
        if (!text.empty())
            value = text;
        unitCell = GlobalUnitCell(item->Name, unit);
        wrap = IsWrappedKey(item->Name);
    }
    HtmlTableCell(out, L"td", row.Label, L"left", L"", false);
    HtmlTableCell(out, L"td", value, L"right",
                  L" white-space:normal; overflow-wrap:anywhere; word-break:break-word;", wrap);
    HtmlTableCell(out, L"td", unitCell, L"left", L"", false);
}

void AppendHeaderRow(String& out, const TGridResult& row, bool objects, bool median)
{
    out += objects ? L"<tr><th colspan='4'>" : L"<tr><th colspan='3'>";
    out += HtmlEscapeText(row.Label) + L"</th></tr>";
    if (objects)
        out += L"<tr class='report-row report-row-headings'>"
               L"<td class='label'><b>Merkmal</b></td>"
               L"<td class='value'><b>Mittelwert</b></td>"
               L"<td class='value'><b>" +
               String(median ? L"Median" : L"SD") +
               L"</b></td>"
               L"<td class='unit'><b>Einheit</b></td></tr>";
}

// Hands each piece of the filled text to piece in order: the template's text between the
// placeholders of listed keys and the values that replace them; stops with false as soon as
// piece returns false.
template <class TPiece>
bool ForEachFilledPiece(const String& text, const TReplacements& replacements, TPiece&& piece)
{
    const std::wstring_view source(text);
    size_t done = 0;
    size_t open = text.find(L'#');
    while (open != String::npos)
    {
        const size_t close = text.find(L'#', open + 1);
        if (close == String::npos)
            break;
        const auto found = replacements.find(text.substr(open + 1, close - open - 1));
        if (found == replacements.end())
        {
            // The closing "#" may open the next placeholder.
            open = close;
            continue;
        }
        if (!piece(source.substr(done, open - done)) || !piece(found->second.Value))
            return false;
        done = close + 1;
        open = text.find(L'#', done);
    }
    return piece(source.substr(done));
}

// The report's bytes: a UTF-8 byte-order mark, then every line of the text (CR LF, lone CR and
// LF end one) in UTF-8 with CR LF after it, the last one too.
std::string ReportBytes(std::wstring_view text)
{
    std::string bytes = "\xEF\xBB\xBF";
    bytes.reserve(text.size() + text.size() / 16 + 8);
    size_t start = 0;
    while (start < text.size())
    {
        const size_t end = std::min(text.find_first_of(L"\r\n", start), text.size());
        bytes += ToUtf8(text.substr(start, end - start));
        bytes += "\r\n";
        start = end + 1;
        if (end + 1 < text.size() && text[end] == L'\r' && text[end + 1] == L'\n')
            ++start;
    }
    return bytes;
}

bool IsUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}
} // namespace

void AddReportValue(TStrings& list, const String& key, const String& value)
{
    for (int i = 1; i < list.Count(); i += 2)
        if (list.Strings(i - 1) == key)
        {
            list.SetStrings(i, value);
            return;
        }
    list.Add(key);
    list.Add(value);
}

std::optional<String> FillReportTemplate(const String& text, const TStrings* list, size_t maxLength)
{
    if (!list)
        return text.size() <= maxLength ? std::optional<String>(text) : std::nullopt;
    const TReplacements replacements = ReplacementsOf(*list);
    // The length first, so that a text beyond the bound costs no memory, and one that fits is
    // made in one allocation.
    size_t length = 0;
    const bool fits = ForEachFilledPiece(text, replacements,
                                         [&length, maxLength](std::wstring_view piece)
                                         {
                                             length += piece.size();
                                             return length <= maxLength;
                                         });
    if (!fits)
        return std::nullopt;
    String out;
    out.reserve(length);
    ForEachFilledPiece(text, replacements,
                       [&out](std::wstring_view piece)
                       {
                           out.append(piece);
                           return true;
                       });
    return out;
}

bool ApplyReportTemplate(const String& templatePath, const String& outputPath, const TStrings* list,
                         TReportFault* fault, const TReportBounds& bounds)
{
    auto fail = [fault](TReportFault why)
    {
        if (fault)
            *fault = why;
        return false;
    };
    if (fault)
        *fault = TReportFault::None;
    try
    {
        if (!FileExists(templatePath))
            return fail(TReportFault::Failed);
        // The size is looked at before a byte is read, and again once read, should the file
        // have grown in between.
        std::error_code error;
        const auto size = std::filesystem::file_size(ToFileName(templatePath), error);
        if (!error && size > bounds.TemplateBytes)
            return fail(TReportFault::TemplateTooLarge);
        std::string bytes;
        if (!ReadFileBytes(templatePath, bytes))
            return fail(TReportFault::Failed);
        if (bytes.size() > bounds.TemplateBytes)
            return fail(TReportFault::TemplateTooLarge);
        String text = NormalizeLineBreaks(DecodeText(bytes).Text);
        std::string().swap(bytes);
        if (!text.empty() && text.back() != L'\n')
            text += L'\n';
        // Every character takes a byte of UTF-8 at least, so a text beyond the bound in
        // characters is beyond it in bytes.
        const std::optional<String> filled = FillReportTemplate(text, list, bounds.ReportBytes);
        if (!filled)
            return fail(TReportFault::ReportTooLarge);
        String().swap(text);
        const std::string report = ReportBytes(*filled);
        if (report.size() > bounds.ReportBytes)
            return fail(TReportFault::ReportTooLarge);
        return WriteFileAtomic(outputPath, report) || fail(TReportFault::Failed);
    }
    catch (const std::exception&)
    {
        return fail(TReportFault::Failed);
    }
}

String HtmlEscape(const String& text)
{
    return ReplaceAll(
        text,
        {{L'&', L"&amp;"}, {L'<', L"&lt;"}, {L'>', L"&gt;"}, {L'"', L"&quot;"}, {L'\'', L"&#39;"}});
}

String HtmlEscapeText(const String& text)
{
    return ReplaceAll(text,
                      {{L'&', L"&amp;"}, {L'<', L"&lt;"}, {L'>', L"&gt;"}, {L'"', L"&quot;"}});
}

void HtmlTableCell(String& out, const String& tag, const String& text, const String& align,
                   const String& extraStyle, bool wrap)
{
    out += L"<" + tag +
           L" style='padding:6px 10px; border:1px solid #d0d7de; vertical-align:middle; "
           L"text-align:" +
           align + L";" + extraStyle + L"'>";
    if (wrap)
        out += L"<span style='display:inline-block; max-width:100%; white-space:normal; "
               L"overflow-wrap:anywhere; word-break:break-all;'>" +
               HtmlEscapeText(text) + L"</span>";
    else
        out += HtmlEscapeText(text);
    out += L"</" + tag + L">";
}

String FormatReportValue(const TResult& store, const String& key, const TFormatSettings& fs)
{
    const TResultItem* item = store.Find(key);
    if (!item)
        return String();
    if (IsFullTextKey(key))
        return item->Text;
    if (item->Text.empty())
        return L" - ";
    if (item->Kind == ResultKindString)
        return item->Text;
    const double value =
        item->Kind == ResultKindInt ? static_cast<double>(item->IntValue) : item->DoubleValue;
    return FormatGridValue(value, item->Decimals, fs);
}

String BuildResultsHtml(const TDrawGrid* grid, const TGridRows* rows, bool objects, bool pageBreak,
                        const String& unit, int statisticLine, const TResult& store,
                        const TFormatSettings& fs)
{
    if (!rows || !grid || grid->RowCount() < 1)
        return String();
    String out = pageBreak ? L"<div class='results-block page-break-before'>"
                           : L"<div class='results-block'>";
    out += objects ? L"<table class='report-table report-table-objects'><colgroup>"
                     L"<col class='col-label'><col class='col-mean'><col class='col-sd'>"
                     L"<col class='col-unit'></colgroup>"
                   : L"<table class='report-table report-table-global'><colgroup>"
                     L"<col class='col-label'><col class='col-value'><col class='col-unit'>"
                     L"</colgroup>";
    const int count = std::min(grid->RowCount(), static_cast<int>(rows->size()));
    int header = 0;
    for (int i = 0; i < count; ++i)
    {
        const TGridResult* row = (*rows)[static_cast<size_t>(i)];
        if (!row)
            continue;
        if (row->IsHeader)
        {
            AppendHeaderRow(out, *row, objects, statisticLine == 1);
            header = i;
            continue;
        }
        out +=
            (i + header) % 2 == 1 ? L"<tr class='report-row'>" : L"<tr class='report-row shaded'>";
        if (objects)
            AppendObjectCells(out, *row);
        else
            AppendGlobalCells(out, *row, i, unit, store, fs);
        out += L"</tr>";
    }
    out += L"</table></div>";
    return out;
}

String PathToFileUrl(const String& path)
{
    static const char* const hex = "0123456789ABCDEF";
    String url = !path.empty() && path[0] == L'/' ? L"file://" : L"";
    for (const char byte : ToUtf8(path))
    {
        const auto c = static_cast<unsigned char>(byte);
        if (IsUnreserved(c))
            url += static_cast<wchar_t>(c);
        else
        {
            url += L'%';
            url += static_cast<wchar_t>(hex[c >> 4]);
            url += static_cast<wchar_t>(hex[c & 15]);
        }
    }
    return url;
}

bool CopyFileIfExists(const String& source, const String& target)
{
    try
    {
        if (!FileExists(source))
            return false;
        const String folder = ExtractFileDir(target);
        if (!folder.empty() && !DirectoryExists(folder) && !ForceDirectories(folder))
            return false;
        if (FileExists(target))
            return CopyFile(source, target, false) && FileExists(target);
        // A new copy is created exclusively, never through a link at its place.
        std::string bytes;
        return ReadFileBytes(source, bytes) && WriteNewFile(target, bytes);
    }
    catch (const std::exception&)
    {
        return false;
    }
}
