// One worksheet as its XML document with an index of its rows. Cells are read and written in
// the document itself, so everything we do not touch (styles, formulas, merged cells, column
// widths, other rows) is written back as it was.

#include "platform/xlsx/XlsxWorkbook.h"
#include "platform/xlsx/XlsxXml.h"

#include <charconv>
#include <cmath>
#include <map>

struct TXlsxSheet::TDom
{
    pugi::xml_document document;
    pugi::xml_node worksheet;
    pugi::xml_node sheetData;
    // "x:" when the sheet's elements carry a prefix; new elements take the same one.
    std::string prefix;
    std::map<int, pugi::xml_node> rows;

    std::string Element(const char* name) const { return prefix + name; }
};

namespace
{

struct TCellRef
{
    int row = 0;
    int column = 0;
};

// "AB12" -> row 12, column 28; zeros for a malformed reference.
TCellRef ParseCellRef(std::string_view ref)
{
    TCellRef cell;
    size_t i = 0;
    for (;
         i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && cell.column <= TXlsxSheet::MaxColumns;
         ++i)
        cell.column = cell.column * 26 + (ref[i] - 'A' + 1);
    std::from_chars(ref.data() + i, ref.data() + ref.size(), cell.row);
    return cell;
}

int ColumnOf(const pugi::xml_node& cell)
{
    return ParseCellRef(cell.attribute("r").value()).column;
}

bool HasContent(const pugi::xml_node& cell)
{
    return ChildByLocalName(cell, "v") || ChildByLocalName(cell, "is") ||
           ChildByLocalName(cell, "f");
}

bool IsXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

String CellSafeText(const String& text)
{
    String safe;
    for (wchar_t c : text)
    {
        if (safe.size() == TXlsxSheet::MaxTextLength)
            break;
        if (IsXmlChar(static_cast<char32_t>(c)))
            safe += c;
    }
    return safe;
}

void CheckPosition(int row, int column)
{
    if (row < 1 || row > TXlsxSheet::MaxRows || column < 1 || column > TXlsxSheet::MaxColumns)
        throw EXlsxError(L"cell outside the sheet: row " + IntToStr(row) + L", column " +
                         IntToStr(column));
}

// The number of a row: the one it states, else the one after the previous row. A number
// outside the sheet is refused: every row after it would be numbered past the sheet's end.
int RowNumber(const pugi::xml_node& row, int previous)
{
    const pugi::xml_attribute stated = row.attribute("r");
    const long long number = stated ? stated.as_llong() : previous + 1LL;
    if (number < 1 || number > TXlsxSheet::MaxRows)
        throw EXlsxError(L"row outside the sheet: " +
                         (stated ? FromUtf8(stated.value()) : IntToStr(int64_t{previous} + 1)));
    return static_cast<int>(number);
}

// Gives every row and cell its explicit number ("r" may be left out and is then implied).
void IndexRows(TXlsxSheet::TDom& dom)
{
    int rowNumber = 0;
    for (pugi::xml_node row : dom.sheetData.children())
    {
        if (row.type() != pugi::node_element || LocalName(row) != "row")
            continue;
        rowNumber = RowNumber(row, rowNumber);
        if (!row.attribute("r"))
            row.append_attribute("r").set_value(rowNumber);
        int column = 0;
        for (pugi::xml_node cell : row.children())
        {
            if (cell.type() != pugi::node_element || LocalName(cell) != "c")
                continue;
            const int statedColumn = ColumnOf(cell);
            column = statedColumn > 0 ? statedColumn : column + 1;
            if (statedColumn <= 0)
                cell.append_attribute("r").set_value(
                    (XlsxColumnName(column) + std::to_string(rowNumber)).c_str());
        }
        dom.rows.emplace(rowNumber, row);
    }
}

String NumberText(const char* text, const TFormatSettings& fs)
{
    double value = 0.0;
    const char* end = text + std::char_traits<char>::length(text);
    if (std::from_chars(text, end, value).ec != std::errc())
        return FromUtf8(text);
    return FloatToStr(value, fs);
}

} // namespace

TXlsxSheet::TXlsxSheet(String name, std::string partName, const std::vector<String>* sharedStrings,
                       const std::string& xml)
    : name_(std::move(name)), partName_(std::move(partName)), sharedStrings_(sharedStrings),
      dom_(std::make_unique<TDom>())
{
    ParseXmlPart(dom_->document, xml, partName_);
    dom_->worksheet = dom_->document.document_element();
    const std::string_view rootName = dom_->worksheet.name();
    dom_->prefix =
        std::string(rootName.substr(0, rootName.size() - LocalName(dom_->worksheet).size()));
    dom_->sheetData = ChildByLocalName(dom_->worksheet, "sheetData");
    if (!dom_->sheetData)
        throw EXlsxError(FromUtf8(partName_) + L": no sheetData");
    IndexRows(*dom_);
}

TXlsxSheet::~TXlsxSheet() = default;

namespace
{

pugi::xml_node FindCell(const TXlsxSheet::TDom& dom, int row, int column)
{
    const auto found = dom.rows.find(row);
    if (found == dom.rows.end())
        return {};
    for (pugi::xml_node cell : found->second.children())
        if (cell.type() == pugi::node_element && LocalName(cell) == "c" && ColumnOf(cell) == column)
            return cell;
    return {};
}

pugi::xml_node RowForWriting(TXlsxSheet::TDom& dom, int row)
{
    const auto next = dom.rows.lower_bound(row);
    if (next != dom.rows.end() && next->first == row)
    {
        // Column spans are a hint of the old cells; a stale one would mislead a reader.
        next->second.remove_attribute("spans");
        return next->second;
    }
    pugi::xml_node node =
        next != dom.rows.end()
            ? dom.sheetData.insert_child_before(dom.Element("row").c_str(), next->second)
            : dom.sheetData.append_child(dom.Element("row").c_str());
    node.append_attribute("r").set_value(row);
    dom.rows.emplace_hint(next, row, node);
    return node;
}

// The cell at row and column with its value, type and formula removed; its style stays.
pugi::xml_node EmptiedCell(TXlsxSheet::TDom& dom, int row, int column)
{
    CheckPosition(row, column);
    pugi::xml_node rowNode = RowForWriting(dom, row);
    pugi::xml_node cell;
    pugi::xml_node after;
    for (pugi::xml_node child : rowNode.children())
    {
        if (child.type() != pugi::node_element || LocalName(child) != "c")
            continue;
        const int childColumn = ColumnOf(child);
        if (childColumn == column)
            cell = child;
        if (childColumn >= column)
        {
            after = child;
            break;
        }
    }
    if (!cell)
    {
        const std::string name = dom.Element("c");
        cell = after ? rowNode.insert_child_before(name.c_str(), after)
                     : rowNode.append_child(name.c_str());
        cell.append_attribute("r").set_value(
            (XlsxColumnName(column) + std::to_string(row)).c_str());
    }
    while (cell.first_child())
        cell.remove_child(cell.first_child());
    cell.remove_attribute("t");
    return cell;
}

void SetValue(const TXlsxSheet::TDom& dom, pugi::xml_node& cell, const char* text)
{
    cell.append_child(dom.Element("v").c_str()).text().set(text);
}

} // namespace

String TXlsxSheet::ReadText(int row, int column, const TFormatSettings& fs) const
{
    const pugi::xml_node cell = FindCell(*dom_, row, column);
    if (!cell)
        return String();
    const std::string_view type = cell.attribute("t").value();
    if (type == "inlineStr")
        return StringItemText(ChildByLocalName(cell, "is"));
    const pugi::xml_node value = ChildByLocalName(cell, "v");
    if (!value)
        return String();
    const char* text = value.text().get();
    if (type == "s")
    {
        const size_t index = value.text().as_ullong(~0ull);
        return index < sharedStrings_->size() ? (*sharedStrings_)[index] : String();
    }
    if (type == "b")
        return value.text().as_int() != 0 ? L"TRUE" : L"FALSE";
    if (type == "str" || type == "e" || type == "d")
        return FromUtf8(text);
    return NumberText(text, fs);
}

void TXlsxSheet::WriteText(int row, int column, const String& text)
{
    pugi::xml_node cell = EmptiedCell(*dom_, row, column);
    changed_ = true;
    const String safe = CellSafeText(text);
    if (safe.empty())
        return;
    cell.append_attribute("t").set_value("inlineStr");
    pugi::xml_node t =
        cell.append_child(dom_->Element("is").c_str()).append_child(dom_->Element("t").c_str());
    t.append_attribute("xml:space").set_value("preserve");
    t.text().set(ToUtf8(safe).c_str());
}

void TXlsxSheet::WriteNumber(int row, int column, double value)
{
    pugi::xml_node cell = EmptiedCell(*dom_, row, column);
    changed_ = true;
    if (!std::isfinite(value))
        return;
    char text[32];
    // Shortest text that reads back as the same double.
    const auto written = std::to_chars(text, text + sizeof text - 1, value);
    *written.ptr = '\0';
    SetValue(*dom_, cell, text);
}

void TXlsxSheet::WriteInt(int row, int column, int64_t value)
{
    pugi::xml_node cell = EmptiedCell(*dom_, row, column);
    changed_ = true;
    SetValue(*dom_, cell, std::to_string(value).c_str());
}

int TXlsxSheet::LastRow() const
{
    for (auto row = dom_->rows.rbegin(); row != dom_->rows.rend(); ++row)
        for (pugi::xml_node cell : row->second.children())
            if (cell.type() == pugi::node_element && LocalName(cell) == "c" && HasContent(cell))
                return row->first;
    return 0;
}

namespace
{

// "A1" for an empty sheet, else the box around every cell ("A1:C4").
std::string DimensionRef(const TXlsxSheet::TDom& dom)
{
    int minRow = 0, maxRow = 0, minColumn = 0, maxColumn = 0;
    for (const auto& [rowNumber, row] : dom.rows)
        for (pugi::xml_node cell : row.children())
        {
            if (cell.type() != pugi::node_element || LocalName(cell) != "c")
                continue;
            const int column = ColumnOf(cell);
            if (minRow == 0)
                minRow = rowNumber, minColumn = column;
            maxRow = rowNumber;
            minColumn = std::min(minColumn, column);
            maxColumn = std::max(maxColumn, column);
        }
    if (minRow == 0)
        return "A1";
    const std::string first = XlsxColumnName(minColumn) + std::to_string(minRow);
    const std::string last = XlsxColumnName(maxColumn) + std::to_string(maxRow);
    return first == last ? first : first + ":" + last;
}

struct StringWriter : pugi::xml_writer
{
    std::string bytes;
    void write(const void* data, size_t size) override
    {
        bytes.append(static_cast<const char*>(data), size);
    }
};

} // namespace

std::string TXlsxSheet::Xml() const
{
    pugi::xml_node dimension = ChildByLocalName(dom_->worksheet, "dimension");
    if (!dimension)
    {
        // Its place is right after <sheetPr>, or first.
        const std::string name = dom_->Element("dimension");
        const pugi::xml_node sheetPr = ChildByLocalName(dom_->worksheet, "sheetPr");
        dimension = sheetPr ? dom_->worksheet.insert_child_after(name.c_str(), sheetPr)
                            : dom_->worksheet.prepend_child(name.c_str());
    }
    pugi::xml_attribute ref = dimension.attribute("ref");
    if (!ref)
        ref = dimension.append_attribute("ref");
    ref.set_value(DimensionRef(*dom_).c_str());
    StringWriter writer;
    dom_->document.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.bytes;
}

std::string XlsxColumnName(int column)
{
    std::string name;
    for (; column > 0; column = (column - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (column - 1) % 26));
    return name;
}
