#pragma once
// The HTML report's template and mark-up: a user-editable UTF-8 file in which "#" + key + "#"
// stands for a named value of a report value list, the two HTML escapes, the mark-up of the two
// results tables that fills "ResultsRows", file URLs for the report's pictures and the copy of
// those pictures. Plain text processing; nothing here shows a message.
//
// A report value list is one string list in which every key (even position) is followed by its
// value (odd position). Keys compare case-sensitively; the first pair of a key is the one used.

#include "platform/core/SysUtils.h"
#include "results/GridResult.h"

#include <cstddef>
#include <optional>

class TDrawGrid;
class TResult;
class TStrings;

// The largest template read and the largest report written. The standard template takes 9 KB
// and its report about 26 KB; a template beyond the bound is no page, and a report beyond it
// comes from a template that repeats its placeholders (each "#ResultsRows#" brings both results
// tables, about 17 KB), which no browser shows nor printer takes.
constexpr size_t ReportTemplateMaxBytes = size_t{2} << 20;
constexpr size_t ReportMaxBytes = size_t{16} << 20;

// The bounds ApplyReportTemplate holds to: the program's are the ones above.
struct TReportBounds
{
    size_t TemplateBytes = ReportTemplateMaxBytes;
    size_t ReportBytes = ReportMaxBytes;
};

// Why ApplyReportTemplate wrote no report.
enum class TReportFault
{
    None,
    // Missing, unreadable, or the report could not be written.
    Failed,
    // The template file is larger than its bound; it is not read.
    TemplateTooLarge,
    // The filled report would be larger than its bound; nothing is written.
    ReportTooLarge,
};

// Sets the value of the first pair whose key equals key, or appends the pair.
void AddReportValue(TStrings& list, const String& key, const String& value);

// The template text with every placeholder of a listed key replaced, in one pass from left to
// right: inserted values are never searched again, so a value holding "#Count#" stays as it
// is. Values are escaped with HtmlEscape, except under a key that reads "resultsrows" in any
// letter case, which carries mark-up. Text between "#" signs that is no key stays; a final key
// without a value is ignored. Nothing, and nothing allocated for it, when the filled text would
// be longer than maxLength characters.
std::optional<String> FillReportTemplate(const String& text, const TStrings* list,
                                         size_t maxLength);
// Reads the template (UTF-8, a byte-order mark skipped; any line ends), fills it and writes
// the report as UTF-8 with a byte-order mark and CR LF after every line, the last one too,
// replacing outputPath atomically. False, with the reason in fault when given, when the
// template is missing, unreadable or too large, the report would be too large, or it cannot be
// written; the file at outputPath is then as it was.
bool ApplyReportTemplate(const String& templatePath, const String& outputPath, const TStrings* list,
                         TReportFault* fault = nullptr, const TReportBounds& bounds = {});

// & < > " and ' as entities ("&amp;" first, so no entity is escaped twice).
String HtmlEscape(const String& text);
// The same without the apostrophe: for element content, where it needs no entity.
String HtmlEscapeText(const String& text);

// Appends one cell "<tag style='...'>text</tag>" with padding, border, the alignment and the
// extra style; with wrap the text sits in a span that may break anywhere (file names,
// digests). The text is escaped here, exactly once.
void HtmlTableCell(String& out, const String& tag, const String& text, const String& align,
                   const String& extraStyle, bool wrap);

// The report text of a store item: "" when the store has none of that name; the full text of
// "FileName", "Date", "Time" and the digests; " - " for an empty value; a text item's text;
// otherwise the number as the result grids show it (FormatGridValue with the item's decimals).
String FormatReportValue(const TResult& store, const String& key,
                         const TFormatSettings& fs = FormatSettings);

// The mark-up of one results table from a grid's rows: the per-feature table (label, mean, SD
// or median, unit) when objects is true, else the general table, each in a "results-block" div
// that
// starts a new printed page with pageBreak. The third column is headed "Median" on statistic
// line 1 and "SD" otherwise, as the object grid shows it. Rows after a header alternate plain
// and shaded.
// General rows are matched to the store's display items by their grid row, whatever language
// the labels are in: the value comes from FormatReportValue, the unit from the item's kind
// (area unit², 1/unit², % or none). "" without rows or a grid with no row.
String BuildResultsHtml(const TDrawGrid* grid, const TGridRows* rows, bool objects, bool pageBreak,
                        const String& unit, int statisticLine, const TResult& store,
                        const TFormatSettings& fs = FormatSettings);

// A URL for a local path: "file://" + the absolute path with every byte of its UTF-8 form but
// letters, digits, "-._~" and "/" percent-encoded (space, "#", "%", "?", non-ASCII ...); a
// relative path becomes an encoded relative reference.
String PathToFileUrl(const String& path);

// False when source is no file; otherwise makes the target's folders, copies source over
// target and answers whether target exists afterwards. A new target is created exclusively
// (not through a link); an existing one is replaced atomically. Never raises.
bool CopyFileIfExists(const String& source, const String& target);
