// The files of a data frame: TAB text, workbook, delimited text with type inference, and the
// ini form. Number text always takes its decimal separator from an argument (or the
// process-wide FormatSettings, which nothing changes).

#include "platform/core/Classes.h"
#include "platform/core/FileIO.h"
#include "platform/core/IniFiles.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/CommonControls.h"
#include "results/DataFrame.h"
#include "results/ExcelOLE.h"
#include "results/TabFields.h"

#include <algorithm>
#include <exception>

namespace
{

// Works on a copy of FormatSettings, so the process-wide settings stay as they are. A blank stands
// for "no override" and keeps the process separator; with L',' the text "1,5" reads as a number.
TFormatSettings WithSeparator(wchar_t decimalSeparator)
{
    TFormatSettings fs = FormatSettings;
    if (decimalSeparator != L' ')
        fs.DecimalSeparator = decimalSeparator;
    return fs;
}

// Splits at every delimiter: n delimiters give n + 1 fields.
std::vector<String> SplitFields(const String& text, wchar_t delimiter)
{
    std::vector<String> fields;
    size_t start = 0;
    // Each search resumes one past the last delimiter, so neighbouring delimiters yield an empty
    // field: "a;;b" gives "a", "", "b". The rest after the last delimiter is added below in every
    // case, so even an empty text gives one empty field.
    for (size_t end = text.find(delimiter); end != String::npos; end = text.find(delimiter, start))
    {
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    fields.push_back(text.substr(start));
    return fields;
}

// The missing text goes out as given; only real values pass through TabFieldText.
String CellText(const TCell& cell, const String& missingText, const TFormatSettings& fs)
{
    return cell.IsMissing() ? missingText : TabFieldText(VarToStr(cell.Value, fs));
}

// A number converts to a double; an integer is a number that also converts to 32 bits.
bool IsNumberText(const String& text, const TFormatSettings& fs, double& value)
{
    return TryStrToFloat(text, value, fs);
}

// The two tests can differ: with a decimal comma "1,5" passes only the number test, and
// "3000000000" is a number but exceeds 32 bits, which makes its whole column double.
bool IsIntegerText(const String& text, const TFormatSettings& fs, int& value)
{
    double number = 0.0;
    return IsNumberText(text, fs, number) && TryStrToInt(text, value);
}

// Makes a column of texts an integer or double column when all its values allow it.
void InferColumnType(TCol& column, const TFormatSettings& fs)
{
    // Two passes: the first only judges, the second converts, so a text in the last row still
    // leaves every cell and the type untouched. "1", "2", "3,5" with a decimal comma becomes a
    // double column; "1", "x" stays text. Missing cells have no vote, so a column without any
    // value ends as varInteger.
    bool numbers = true;
    bool integers = true;
    for (const auto& cell : column.Cells)
    {
        if (cell->IsMissing())
            continue;
        double number = 0.0;
        int integer = 0;
        numbers = numbers && IsNumberText(cell->Value.Text(), fs, number);
        integers = integers && IsIntegerText(cell->Value.Text(), fs, integer);
        // An integer must also be a number, so once this fails neither type is possible and the
        // scan can stop.
        if (!numbers)
            return;
    }
    column.Type = integers ? varInteger : varDouble;
    for (auto& cell : column.Cells)
    {
        if (cell->IsMissing())
            continue;
        // The text is copied before the cell's value is replaced. Both conversions repeat what the
        // first pass accepted, with the same settings.
        const String text = cell->Value.Text();
        if (integers)
            cell->Value = Variant(static_cast<int32_t>(StrToInt(text)));
        else
            cell->Value = Variant(StrToFloat(text, fs));
    }
}

// ---- Ini form ----

String CellSection(int col, int row)
{
    // Both indexes count from zero: column 2, row 5 is "Col2Row5". Saving and loading share this
    // name, so changing it makes existing files unreadable as frames.
    return L"Col" + IntToStr(col) + L"Row" + IntToStr(row);
}

// Ini values are trimmed on reading, so a text with blanks or quotes at its ends is quoted.
String IniValueText(const String& text)
{
    // Anything up to the blank counts, so tabs and other control characters at an end also cause
    // quoting. A text that already has quotes gets a second pair, which lets UnquotedIniValue give
    // back the original pair.
    const auto loose = [](wchar_t c) { return c <= L' ' || c == L'"'; };
    if (!text.empty() && (loose(text.front()) || loose(text.back())))
        return L"\"" + text + L"\"";
    return text;
}

String UnquotedIniValue(const String& value)
{
    // Removes one pair only and leaves inner quotes alone. The length test keeps a lone quote from
    // being taken as both ends of a pair.
    if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"')
        return value.substr(1, value.size() - 2);
    return value;
}

// Integer is tried before double, so "3" in a double column comes back as an integer value while
// the column keeps its stored type. In a column that is not numeric "12" stays text, and a numeric
// column keeps an unreadable number as text.
Variant IniCellValue(const String& value, bool numeric)
{
    const String text = UnquotedIniValue(value);
    // Must match the settings SaveDataFrame writes with, or stored doubles would not read back.
    const TFormatSettings fs = TFormatSettings::Invariant();
    int integer = 0;
    double number = 0.0;
    if (numeric && IsIntegerText(text, fs, integer))
        return Variant(static_cast<int32_t>(integer));
    if (numeric && IsNumberText(text, fs, number))
        return Variant(number);
    return Variant(text, varString);
}

// Every cell section takes more than this many bytes, so larger counts cannot be a frame.
constexpr int64_t MinimumCellBytes = 16;

} // namespace

// ---- TAB text --------------------------------------------------------------------------------

bool TDataFrame::SaveToFileAsTabText(const String& fileName, bool append, wchar_t decimalSeparator,
                                     TProgressBar* /*bar*/) const
{
    const TFormatSettings fs = WithSeparator(decimalSeparator);
    String header;
    for (size_t c = 0; c < Columns.size(); ++c)
        header += (c > 0 ? L"\t" : L"") + TabFieldText(Columns[c]->Name);
    header += L"\r\n";
    // Kept apart from the header because an append may have to write the rows alone.
    String text;
    for (int row = 0; row < RowCount; ++row)
    {
        for (size_t c = 0; c < Columns.size(); ++c)
            text += (c > 0 ? L"\t" : L"") +
                    CellText(*Columns[c]->Cells[static_cast<size_t>(row)], MissingText, fs);
        // The last row ends its line too, so a later append starts on a fresh one.
        text += L"\r\n";
    }
    // A new file gets its header even when the frame has no rows.
    if (!append)
        return WriteFileAtomic(fileName, ToUtf8(header + text));
    // The header goes into an empty file only (IsEmptyTextFile), decided under the append's
    // lock, so that programs starting one file at once give it one header.
    const std::string headerBytes = ToUtf8(header);
    return AppendFileBytes(fileName, ToUtf8(text),
                           [&](int file, off_t size, std::string_view, TAppendStart& start)
                           {
                               if (IsEmptyTextFile(file, size))
                                   start.Prefix = headerBytes;
                               return true;
                           });
}

// ---- Workbook --------------------------------------------------------------------------------

bool TDataFrame::SaveToFileAsExcel(const String& fileName, int& /*row*/, TProgressBar* bar) const
{
    const auto progress = [bar](int position)
    {
        if (bar != nullptr)
            bar->SetPosition(position);
    };
    // Matches the steps below: 2 after the start, 2 * (r + 2) at row r, then the maximum. With 10
    // rows the maximum is 24 and the last row reports 22.
    if (bar != nullptr)
        bar->SetMax(2 * RowCount + 4);
    TExcelOLE excel;
    excel.StartExcel(false);
    TXlsxWorkbook* workbook = excel.NewWorkbook(1);
    // The name has to be the one NewWorkbook gives its first sheet, otherwise the lookup fails.
    TXlsxSheet* sheet = workbook != nullptr ? excel.GetSheet(workbook, L"Tabelle1") : nullptr;
    // Covers a failed workbook as well as a failed sheet; the wrapper has already shown a message
    // for either.
    if (sheet == nullptr)
    {
        excel.QuitExcel();
        return false;
    }
    progress(2);
    // Sheet rows and columns count from 1 and row 1 holds the names, so frame row 0 lands in sheet
    // row 2.
    for (int c = 0; c < GetColCount(); ++c)
        excel.SetCellValue(sheet, 1, c + 1, Columns[static_cast<size_t>(c)]->Name);
    for (int r = 0; r < RowCount; ++r)
    {
        progress(2 * (r + 2));
        for (int c = 0; c < GetColCount(); ++c)
        {
            const TCell& cell = *Columns[static_cast<size_t>(c)]->Cells[static_cast<size_t>(r)];
            // The missing text is the default and stays when no branch below applies. Integers and
            // doubles keep their type so that the sheet holds numbers, while other values go in as
            // text.
            TCellValue value = MissingText;
            if (cell.Value.VarType() == varInteger)
                value = static_cast<int64_t>(cell.Value.Integer());
            else if (cell.Value.VarType() == varDouble)
                value = cell.Value.Double();
            else if (!cell.IsMissing())
                value = VarToStr(cell.Value);
            excel.SetCellValue(sheet, r + 2, c + 1, value);
        }
    }
    progress(bar != nullptr ? bar->Max() : 0);
    // The result is taken first, because the workbook is gone after the two calls below.
    const bool saved = excel.SaveWorkbookAs(workbook, fileName, false);
    // NewWorkbook does not set ExcelBooks, so this call drops every workbook the wrapper holds,
    // and the workbook and sheet pointers are dead from here on.
    excel.CloseWorkbook(fileName);
    excel.QuitExcel();
    return saved;
}

// ---- Delimited text --------------------------------------------------------------------------

bool TDataFrame::LoadFromFileAsStrings(const String& fileName, bool header, wchar_t delimiter)
{
    if (!FileExists(fileName))
        return false;
    TStringList lines;
    try
    {
        lines.LoadFromFile(fileName);
    }
    catch (const std::exception&)
    {
        return false;
    }
    // Cleared only once the file has been read, so a missing or unreadable file leaves the old
    // contents in place.
    Clear();
    size_t fieldCount = 0;
    for (int i = 0; i < lines.Count(); ++i)
    {
        // An empty line still gives one field, which fits only a file with a single column.
        const std::vector<String> fields = SplitFields(lines.Strings(i), delimiter);
        // The first line sets the field count for all others. On a mismatch the frame holds the
        // rows read so far, not its former contents.
        if (i > 0 && fields.size() != fieldCount)
        {
            ShowMessage(L"internal error: Can not read '" + fileName +
                        L"' in DataFrame - counts of columns differs in rows");
            return false;
        }
        if (i == 0)
        {
            fieldCount = fields.size();
            // Without a header the names are Var0, Var1 and so on, and the first line goes on to
            // be stored as data too.
            for (size_t j = 0; j < fields.size(); ++j)
                AddCol(header ? fields[j] : L"Var" + IntToStr(static_cast<int64_t>(j)));
            if (header)
                continue;
        }
        const size_t row = static_cast<size_t>(AddRow());
        // Every field is kept as text here; LoadFromFile relies on that when it infers the types.
        for (size_t j = 0; j < fields.size(); ++j)
            Columns[j]->Cells[row]->Value = Variant(fields[j], varUString);
    }
    return true;
}

bool TDataFrame::LoadFromFile(const String& fileName, bool header, wchar_t delimiter,
                              wchar_t decimalSeparator)
{
    // Types can be judged only when all rows are present, since one text in a column decides
    // against numbers. The delimiter splits first: with a comma as delimiter "1,5" is already two
    // fields.
    if (!LoadFromFileAsStrings(fileName, header, delimiter))
        return false;
    const TFormatSettings fs = WithSeparator(decimalSeparator);
    for (auto& column : Columns)
        InferColumnType(*column, fs);
    return true;
}

void TDataFrame::SplitString(const String& text, wchar_t delimiter, TStringList* fields)
{
    // Fields are added behind what the list already holds; an empty text adds nothing.
    if (fields == nullptr || text.empty())
        return;
    // "a;b;" gives "a", "b" and "a;;" gives "a", "", because just the final empty field is
    // dropped.
    std::vector<String> parts = SplitFields(text, delimiter);
    if (text.back() == delimiter)
        parts.pop_back(); // kept: a delimiter at the very end adds no empty last field
    fields->AddStrings(parts);
}

// Positions count from 1, 0 means not found, and the start position itself is searched: looking
// for L'b' in "abcb" from 3 gives 4. A start outside the text also gives 0.
int TDataFrame::IScan(wchar_t c, const String& text, int start)
{
    if (start < 1 || start > static_cast<int>(text.size()))
        return 0;
    const size_t found = text.find(c, static_cast<size_t>(start - 1));
    return found == String::npos ? 0 : static_cast<int>(found) + 1;
}

// ---- Ini form --------------------------------------------------------------------------------

bool TDataFrame::SaveDataFrame(const String& fileName) const
{
    const TFormatSettings fs = TFormatSettings::Invariant();
    try
    {
        TMemIniFile ini(fileName);
        // The counts steer the reading: LoadDataFrame asks only for sections inside them.
        ini.WriteInteger(L"General", L"ColCount", GetColCount());
        ini.WriteInteger(L"General", L"RowCount", RowCount);
        for (int c = 0; c < GetColCount(); ++c)
        {
            const TCol& column = *Columns[static_cast<size_t>(c)];
            const String section = L"Col" + IntToStr(c);
            ini.WriteString(section, L"Name", IniValueText(column.Name));
            ini.WriteInteger(section, L"Type", column.Type);
            for (int r = 0; r < RowCount; ++r)
            {
                const TCell& cell = *column.Cells[static_cast<size_t>(r)];
                // The flag tells a missing cell from an empty text, as both have an empty Value.
                ini.WriteBool(CellSection(c, r), L"IsMissing", cell.IsMissing());
                ini.WriteString(CellSection(c, r), L"Value",
                                cell.IsMissing() ? String()
                                                 : IniValueText(VarToStr(cell.Value, fs)));
            }
        }
        ini.UpdateFile();
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool TDataFrame::LoadDataFrame(const String& fileName)
{
    if (!FileExists(fileName))
        return false;
    TMemIniFile ini(fileName);
    // The default -1 marks an absent count, so a file that is no frame is turned away below.
    const int colCount = ini.ReadInteger(L"General", L"ColCount", -1);
    const int rowCount = ini.ReadInteger(L"General", L"RowCount", -1);
    // Checked before any cell is allocated: 3 columns by 1000 rows need a file of at least 48000
    // bytes. Counting at least one column bounds the row count of a frame without columns too.
    if (colCount < 0 || rowCount < 0 ||
        static_cast<int64_t>(std::max(colCount, 1)) * rowCount * MinimumCellBytes >
            FileSize(fileName))
        return false;
    // Built on the side so that a failure on the way leaves the present columns and RowCount
    // unchanged.
    std::vector<std::unique_ptr<TCol>> columns;
    for (int c = 0; c < colCount; ++c)
    {
        const String section = L"Col" + IntToStr(c);
        auto column = std::make_unique<TCol>();
        column->Name = UnquotedIniValue(ini.ReadString(section, L"Name", String()));
        // The type must be known before the cells are read, as IsTypeNumeric decides how their
        // text is converted.
        column->Type = ini.ReadInteger(section, L"Type", varString);
        for (int r = 0; r < rowCount; ++r)
        {
            column->AddEmptyCell();
            // A cell without a section counts as missing and keeps the empty cell just added, so
            // every column ends up with rowCount cells.
            if (!ini.ReadBool(CellSection(c, r), L"IsMissing", true))
                column->Cells.back()->Value = IniCellValue(
                    ini.ReadString(CellSection(c, r), L"Value", String()), column->IsTypeNumeric());
        }
        columns.push_back(std::move(column));
    }
    // Columns and RowCount change together, because other methods index each column's cells up to
    // RowCount.
    Columns = std::move(columns);
    RowCount = rowCount;
    return true;
}
