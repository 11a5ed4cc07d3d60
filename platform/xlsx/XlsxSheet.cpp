// One worksheet, never held whole: a first pass over its stored XML finds its rows, the last
// row with a value and the box of its cells; written cells wait in memory; the save passes the
// XML on once more, piece by piece, with those cells put into their rows. A stored row that
// receives cells is the only XML parsed as a tree, so everything we do not touch (styles,
// formulas, merged cells, column widths, other rows) is written back as it was.

#include "platform/xlsx/XlsxScan.h"
#include "platform/xlsx/XlsxWorkbook.h"
#include "platform/xlsx/XlsxXml.h"

#include <charconv>
#include <cmath>

struct TXlsxSheet::TLayout
{
    std::string prefix; // "x:" when the sheet's elements carry one; new elements take it too
    bool hasDimension = false;
    bool hasSheetPr = false;
    int lastContentRow = 0;
    int minRow = 0, maxRow = 0, minColumn = 0, maxColumn = 0; // the box of every cell
    int lastRow = 0; // of the last row element, with or without cells
    // Where the one <dimension> (with its content) and the end tag of the one <sheetData> lie
    // in the part, so that rows written after every stored one are spliced in without a scan.
    int dimensions = 0, sheetDatas = 0, sheetDataEnds = 0;
    uint64_t dimensionBegin = 0, dimensionEnd = 0, sheetDataEnd = 0;
    std::string firstRow; // the stored XML of row 1, where a table keeps its names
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
        throw EXlsxError(L"Zelle außerhalb der Tabelle: Zeile " + IntToStr(row) + L", Spalte " +
                         IntToStr(column));
}

std::string Escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        switch (c)
        {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    return out;
}

std::string CellName(int row, int column)
{
    return XlsxColumnName(column) + std::to_string(row);
}

// The rows of the sheet as the stored XML gives them: the number each states, else the one
// after the previous row. Rows must rise: a number outside the sheet or not above the one
// before is refused, as every row after it would be misplaced.
class TSheetWalk : public TXmlTagHandler
{
public:
    explicit TSheetWalk(std::string partName) : partName_(std::move(partName)) {}

    void Text(std::string_view text) override { OnText(text); }
    void Tag(const TXmlTag& tag) override
    {
        if (tag.kind == TXmlTag::Other)
            return OnText(tag.raw);
        if (tag.kind == TXmlTag::End)
        {
            if (open_.empty() || open_.back() != tag.name)
                Invalid();
            open_.pop_back();
            --depth_;
            if (depth_ == 1 && tag.localName == "sheetData")
                inSheetData_ = false;
            OnTag(tag);
            if (depth_ == 2 && inSheetData_)
                row_ = 0;
            return;
        }
        if (depth_ == 1 && tag.localName == "sheetData")
            inSheetData_ = tag.kind == TXmlTag::Start;
        else if (depth_ == 2 && inSheetData_ && tag.localName == "row")
            row_ = NextRow(tag);
        else if (depth_ == 3 && row_ > 0 && tag.localName == "c")
            column_ = NextColumn(tag);
        if (depth_ == 0 && sawRoot_)
            Invalid(); // a second root
        sawRoot_ = true;
        OnTag(tag);
        if (tag.kind == TXmlTag::Start)
        {
            if (open_.size() >= MaxDepth)
                Invalid();
            open_.emplace_back(tag.name);
            ++depth_;
        }
        else if (depth_ == 2 && inSheetData_)
            row_ = 0;
    }
    // True once the walk has what it looks for; the rest of the part is not read.
    virtual bool Done() const { return false; }
    // Raises EXlsxError unless every element was closed.
    void Finish() const
    {
        if (!sawRoot_ || !open_.empty())
            Invalid();
    }

protected:
    virtual void OnText(std::string_view) {}
    virtual void OnTag(const TXmlTag&) {}

    int Depth() const { return depth_; }
    bool InSheetData() const { return inSheetData_; }
    int Row() const { return row_; }       // of the row element we are in; 0 outside
    int Column() const { return column_; } // of the last cell element begun
    const std::string& PartName() const { return partName_; }

private:
    static constexpr size_t MaxDepth = 256;

    [[noreturn]] void Invalid() const
    {
        throw EXlsxError(L"Der Teil " + FromUtf8(partName_) + L" ist kein gültiges XML");
    }
    int NextRow(const TXmlTag& tag)
    {
        bool stated = false;
        const std::string_view r = TagAttribute(tag.raw, "r", &stated);
        long long number = previousRow_ + 1LL;
        if (stated && std::from_chars(r.data(), r.data() + r.size(), number).ec != std::errc())
            number = 0;
        if (number < 1 || number > TXlsxSheet::MaxRows || number <= previousRow_)
            throw EXlsxError(L"Zeile außerhalb der Tabelle oder nicht in Reihenfolge: " +
                             (stated ? FromUtf8(std::string(r)) : IntToStr(number)));
        previousRow_ = static_cast<int>(number);
        column_ = 0;
        return previousRow_;
    }
    int NextColumn(const TXmlTag& tag) const
    {
        const int stated = ParseCellRef(TagAttribute(tag.raw, "r")).column;
        return stated > 0 ? stated : column_ + 1;
    }

    std::string partName_;
    std::vector<std::string> open_; // the names of the elements we are in
    bool sawRoot_ = false;
    int depth_ = 0;
    bool inSheetData_ = false;
    int previousRow_ = 0;
    int row_ = 0;
    int column_ = 0;
};

// Runs a walk over the whole stored XML of a part.
void WalkPart(TXlsxPackage& package, const std::string& partName, TSheetWalk& walk)
{
    TXmlTagScanner scanner(partName);
    const auto reader = package.OpenPart(partName);
    std::string piece;
    while (!walk.Done() && reader->Next(piece))
    {
        scanner.Feed(piece, walk);
        piece.clear();
    }
    if (walk.Done())
        return;
    scanner.Finish();
    walk.Finish();
}

// Collects the XML of one stored row element, start tag to end tag.
class TRowCapture
{
public:
    void Begin(const TXmlTag& tag)
    {
        bytes_.assign(tag.raw);
        open_ = tag.kind == TXmlTag::Start;
        capturing_ = true;
    }
    // True once the row is complete.
    bool Add(std::string_view raw, bool rowEnds)
    {
        bytes_.append(raw);
        if (bytes_.size() > TXlsxPackage::MaxTreeBytes)
            throw EXlsxError(L"Eine Zeile der Tabelle ist größer als " +
                             MegabyteText(TXlsxPackage::MaxTreeBytes) + L" MB");
        return rowEnds;
    }
    // Follows a tag of a walk at depth, in the row the walk has reached; true once row wanted
    // is complete (then Take it).
    bool Follow(const TXmlTag& tag, int depth, int row, int wanted)
    {
        if (capturing_)
            return Add(tag.raw, tag.kind == TXmlTag::End && depth == 2);
        if (depth != 2 || row != wanted || tag.localName != "row" || tag.kind == TXmlTag::End)
            return false;
        Begin(tag);
        return !open_;
    }
    void FollowText(std::string_view text)
    {
        if (capturing_)
            Add(text, false);
    }
    bool Capturing() const { return capturing_; }
    bool Open() const { return open_; }
    std::string Take()
    {
        capturing_ = false;
        return std::move(bytes_);
    }

private:
    std::string bytes_;
    bool capturing_ = false;
    bool open_ = false;
};

// The first pass: what the layout holds.
class TLayoutWalk : public TSheetWalk
{
public:
    TLayoutWalk(std::string partName, TXlsxSheet::TLayout& layout)
        : TSheetWalk(std::move(partName)), layout_(layout)
    {
    }
    bool SawSheetData() const { return sawSheetData_; }

protected:
    void OnText(std::string_view text) override { firstRow_.FollowText(text); }
    void OnTag(const TXmlTag& tag) override
    {
        if (firstRow_.Follow(tag, Depth(), Row(), 1))
            layout_.firstRow = firstRow_.Take();
        if (tag.kind == TXmlTag::End)
            return OnEndTag(tag);
        if (Depth() == 0)
            layout_.prefix = TagPrefix(tag.raw);
        else if (Depth() == 1)
        {
            layout_.hasDimension |= tag.localName == "dimension";
            layout_.hasSheetPr |= tag.localName == "sheetPr";
            sawSheetData_ |= tag.localName == "sheetData";
            if (tag.localName == "dimension")
            {
                ++layout_.dimensions;
                layout_.dimensionBegin = tag.offset;
                layout_.dimensionEnd = tag.offset + tag.raw.size();
            }
            layout_.sheetDatas += tag.localName == "sheetData" ? 1 : 0;
        }
        else if (Depth() == 2 && Row() > 0 && tag.localName == "row")
            layout_.lastRow = Row();
        else if (Depth() == 3 && Row() > 0 && tag.localName == "c")
        {
            if (layout_.minRow == 0)
                layout_.minRow = Row(), layout_.minColumn = Column();
            layout_.maxRow = Row();
            layout_.minColumn = std::min(layout_.minColumn, Column());
            layout_.maxColumn = std::max(layout_.maxColumn, Column());
        }
        else if (Depth() == 4 && Row() > 0 &&
                 (tag.localName == "v" || tag.localName == "is" || tag.localName == "f"))
            layout_.lastContentRow = Row();
    }

private:
    void OnEndTag(const TXmlTag& tag)
    {
        if (Depth() != 1)
            return;
        if (tag.localName == "dimension")
            layout_.dimensionEnd = tag.offset + tag.raw.size();
        else if (tag.localName == "sheetData")
        {
            ++layout_.sheetDataEnds;
            layout_.sheetDataEnd = tag.offset;
        }
    }

    TXlsxSheet::TLayout& layout_;
    bool sawSheetData_ = false;
    TRowCapture firstRow_;
};

pugi::xml_node CellOfColumn(const pugi::xml_node& row, int column)
{
    int previous = 0;
    for (pugi::xml_node cell : row.children())
    {
        if (cell.type() != pugi::node_element || LocalName(cell) != "c")
            continue;
        const int stated = ParseCellRef(cell.attribute("r").value()).column;
        previous = stated > 0 ? stated : previous + 1;
        if (previous == column)
            return cell;
    }
    return {};
}

String NumberText(const char* text, const TFormatSettings& fs)
{
    double value = 0.0;
    const char* end = text + std::char_traits<char>::length(text);
    if (std::from_chars(text, end, value).ec != std::errc())
        return FromUtf8(text);
    return FloatToStr(value, fs);
}

String CellText(const pugi::xml_node& cell, const TXlsxSheet::TSharedStrings& sharedStrings,
                const TFormatSettings& fs)
{
    const std::string_view type = cell.attribute("t").value();
    if (type == "inlineStr")
        return StringItemText(ChildByLocalName(cell, "is"));
    const pugi::xml_node value = ChildByLocalName(cell, "v");
    if (!value)
        return String();
    const char* text = value.text().get();
    if (type == "s")
    {
        const std::vector<String>& strings = sharedStrings();
        const size_t index = value.text().as_ullong(~0ull);
        return index < strings.size() ? strings[index] : String();
    }
    if (type == "b")
        return value.text().as_int() != 0 ? L"TRUE" : L"FALSE";
    if (type == "str" || type == "e" || type == "d")
        return FromUtf8(text);
    return NumberText(text, fs);
}

// The XML of a written cell, in the sheet's prefix.
std::string CellXml(const std::string& prefix, int row, int column, const TXlsxSheet::TCell& cell)
{
    const std::string c = prefix + "c";
    std::string xml = "<" + c + " r=\"" + CellName(row, column) + "\"";
    if (cell.value.empty())
        return xml + "/>";
    if (cell.type == "inlineStr")
        return xml + " t=\"inlineStr\"><" + prefix + "is><" + prefix + "t xml:space=\"preserve\">" +
               Escaped(cell.value) + "</" + prefix + "t></" + prefix + "is></" + c + ">";
    return xml + "><" + prefix + "v>" + cell.value + "</" + prefix + "v></" + c + ">";
}

std::string RowXml(const std::string& prefix, int row,
                   const std::map<int, TXlsxSheet::TCell>& cells)
{
    std::string xml = "<" + prefix + "row r=\"" + std::to_string(row) + "\">";
    for (const auto& [column, cell] : cells)
        xml += CellXml(prefix, row, column, cell);
    return xml + "</" + prefix + "row>";
}

// A stored row with written cells: each written cell replaces the value, type and formula of
// the cell in its column (its style stays) or goes in between in column order.
std::string MergedRowXml(const std::string& stored, const std::string& prefix, int row,
                         const std::map<int, TXlsxSheet::TCell>& cells, const std::string& part)
{
    pugi::xml_document document;
    ParseXmlPart(document, stored, part);
    pugi::xml_node rowNode = document.document_element();
    // Column spans are a hint of the old cells; a stale one would mislead a reader.
    rowNode.remove_attribute("spans");
    for (const auto& [column, written] : cells)
    {
        pugi::xml_node cell = CellOfColumn(rowNode, column);
        if (!cell)
        {
            pugi::xml_node after;
            for (pugi::xml_node child : rowNode.children())
                if (child.type() == pugi::node_element && LocalName(child) == "c" &&
                    ParseCellRef(child.attribute("r").value()).column > column)
                {
                    after = child;
                    break;
                }
            const std::string name = prefix + "c";
            cell = after ? rowNode.insert_child_before(name.c_str(), after)
                         : rowNode.append_child(name.c_str());
        }
        if (!cell.attribute("r"))
            cell.append_attribute("r");
        cell.attribute("r").set_value(CellName(row, column).c_str());
        while (cell.first_child())
            cell.remove_child(cell.first_child());
        cell.remove_attribute("t");
        if (written.value.empty())
            continue;
        if (written.type == "inlineStr")
        {
            cell.append_attribute("t").set_value("inlineStr");
            pugi::xml_node t =
                cell.append_child((prefix + "is").c_str()).append_child((prefix + "t").c_str());
            t.append_attribute("xml:space").set_value("preserve");
            t.text().set(written.value.c_str());
        }
        else
            cell.append_child((prefix + "v").c_str()).text().set(written.value.c_str());
    }
    struct : pugi::xml_writer
    {
        std::string bytes;
        void write(const void* data, size_t size) override
        {
            bytes.append(static_cast<const char*>(data), size);
        }
    } writer;
    rowNode.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.bytes;
}

} // namespace

TXlsxSheet::TXlsxSheet(String name, std::string partName, TXlsxPackage* package,
                       TSharedStrings sharedStrings)
    : name_(std::move(name)), partName_(std::move(partName)), package_(package),
      sharedStrings_(std::move(sharedStrings))
{
}

TXlsxSheet::~TXlsxSheet() = default;

const TXlsxSheet::TLayout& TXlsxSheet::Layout() const
{
    if (!layout_)
    {
        auto layout = std::make_unique<TLayout>();
        TLayoutWalk walk(partName_, *layout);
        WalkPart(*package_, partName_, walk);
        if (!walk.SawSheetData())
            throw EXlsxError(L"Der Teil " + FromUtf8(partName_) + L" enthält keine Zellen");
        layout_ = std::move(layout);
    }
    return *layout_;
}

String TXlsxSheet::ReadText(int row, int column, const TFormatSettings& fs) const
{
    const auto writtenRow = written_.find(row);
    if (writtenRow != written_.end())
    {
        const auto cell = writtenRow->second.find(column);
        if (cell != writtenRow->second.end())
            return WrittenText(cell->second, fs);
    }
    const std::string stored = StoredRow(row);
    if (stored.empty())
        return String();
    pugi::xml_document document;
    ParseXmlPart(document, stored, partName_);
    const pugi::xml_node cell = CellOfColumn(document.document_element(), column);
    return cell ? CellText(cell, sharedStrings_, fs) : String();
}

std::vector<String> TXlsxSheet::RowTexts(int row, const TFormatSettings& fs) const
{
    std::map<int, String> cells;
    const std::string stored = StoredRow(row);
    if (!stored.empty())
    {
        pugi::xml_document document;
        ParseXmlPart(document, stored, partName_);
        int column = 0;
        for (pugi::xml_node cell : document.document_element().children())
        {
            if (cell.type() != pugi::node_element || LocalName(cell) != "c")
                continue;
            const int stated = ParseCellRef(cell.attribute("r").value()).column;
            column = stated > 0 ? stated : column + 1;
            cells[column] = CellText(cell, sharedStrings_, fs);
        }
    }
    if (const auto writtenRow = written_.find(row); writtenRow != written_.end())
        for (const auto& [column, cell] : writtenRow->second)
            cells[column] = WrittenText(cell, fs);
    std::erase_if(cells, [](const auto& cell) { return cell.second.empty(); });
    std::vector<String> texts(cells.empty() ? 0 : static_cast<size_t>(cells.rbegin()->first));
    for (auto& [column, text] : cells)
        texts[static_cast<size_t>(column - 1)] = std::move(text);
    return texts;
}

String TXlsxSheet::WrittenText(const TCell& cell, const TFormatSettings& fs)
{
    if (cell.type == "inlineStr")
        return FromUtf8(cell.value);
    return cell.value.empty() ? String() : NumberText(cell.value.c_str(), fs);
}

std::string TXlsxSheet::StoredRow(int row) const
{
    if (row > Layout().maxRow)
        return std::string();
    if (row == 1)
        return Layout().firstRow;
    // Rare (the writers only look for the last row): one more pass, as far as the row.
    class TFind : public TSheetWalk
    {
    public:
        TFind(std::string part, int row) : TSheetWalk(std::move(part)), wanted_(row) {}
        std::string found;
        bool Done() const override { return !found.empty() || passed_; }

    protected:
        void OnText(std::string_view text) override { capture_.FollowText(text); }
        void OnTag(const TXmlTag& tag) override
        {
            passed_ |= !capture_.Capturing() && Depth() == 2 && Row() > wanted_ &&
                       tag.localName == "row" && tag.kind != TXmlTag::End;
            if (capture_.Follow(tag, Depth(), Row(), wanted_))
                found = capture_.Take();
        }

    private:
        int wanted_;
        bool passed_ = false;
        TRowCapture capture_;
    } find(partName_, row);
    WalkPart(*package_, partName_, find);
    return find.found;
}

void TXlsxSheet::Write(int row, int column, TCell cell)
{
    CheckPosition(row, column);
    Layout(); // a sheet that cannot be read takes no cells
    written_[row][column] = std::move(cell);
}

void TXlsxSheet::WriteText(int row, int column, const String& text)
{
    const String safe = CellSafeText(text);
    Write(row, column, {safe.empty() ? std::string() : "inlineStr", ToUtf8(safe)});
}

void TXlsxSheet::WriteNumber(int row, int column, double value)
{
    if (!std::isfinite(value))
        return Write(row, column, {});
    char text[32];
    // Shortest text that reads back as the same double.
    const auto written = std::to_chars(text, text + sizeof text, value);
    Write(row, column, {std::string(), std::string(text, written.ptr)});
}

void TXlsxSheet::WriteInt(int row, int column, int64_t value)
{
    Write(row, column, {std::string(), std::to_string(value)});
}

int TXlsxSheet::LastRow() const
{
    int last = Layout().lastContentRow;
    for (const auto& [row, cells] : written_)
        for (const auto& [column, cell] : cells)
            if (!cell.value.empty())
                last = std::max(last, row);
    return last;
}

namespace
{

// The <dimension> of the stored cells with the written ones.
std::string DimensionXml(const TXlsxSheet::TLayout& layout,
                         const std::map<int, std::map<int, TXlsxSheet::TCell>>& written)
{
    int minRow = layout.minRow, maxRow = layout.maxRow;
    int minColumn = layout.minColumn, maxColumn = layout.maxColumn;
    for (const auto& [row, cells] : written)
        for (const auto& [column, cell] : cells)
        {
            if (minRow == 0)
                minRow = maxRow = row, minColumn = maxColumn = column;
            minRow = std::min(minRow, row);
            maxRow = std::max(maxRow, row);
            minColumn = std::min(minColumn, column);
            maxColumn = std::max(maxColumn, column);
        }
    std::string ref = "A1";
    if (minRow != 0)
    {
        const std::string first = CellName(minRow, minColumn);
        const std::string last = CellName(maxRow, maxColumn);
        ref = first == last ? first : first + ":" + last;
    }
    return "<" + layout.prefix + "dimension ref=\"" + ref + "\"/>";
}

// The second pass: the stored XML with the written rows in place, handed out piece by piece.
class TRewriteWalk : public TSheetWalk
{
public:
    TRewriteWalk(std::string partName, const TXlsxSheet::TLayout& layout,
                 const std::map<int, std::map<int, TXlsxSheet::TCell>>& written)
        : TSheetWalk(std::move(partName)), layout_(layout), written_(written),
          next_(written.begin())
    {
    }
    std::string out;

protected:
    void OnText(std::string_view text) override
    {
        if (capture_.Capturing())
            capture_.Add(text, false);
        else if (!skipping_)
            out.append(text);
    }
    void OnTag(const TXmlTag& tag) override
    {
        if (capture_.Capturing())
        {
            if (capture_.Add(tag.raw, tag.kind == TXmlTag::End && Depth() == 2))
                EmitMerged();
            return;
        }
        if (skipping_)
        {
            skipping_ = !(tag.kind == TXmlTag::End && Depth() == 1);
            return;
        }
        if (Depth() == 1 && tag.localName == "dimension" && tag.kind != TXmlTag::End)
        {
            out += DimensionXml(layout_, written_);
            skipping_ = tag.kind == TXmlTag::Start;
            return;
        }
        if (Depth() == 2 && InSheetData() && tag.localName == "row" && tag.kind != TXmlTag::End)
        {
            EmitRowsBefore(Row());
            if (next_ != written_.end() && next_->first == Row())
            {
                capture_.Begin(tag);
                if (!capture_.Open())
                    EmitMerged();
                return;
            }
        }
        if (Depth() == 1 && tag.localName == "sheetData" && tag.kind == TXmlTag::End)
            EmitRowsBefore(TXlsxSheet::MaxRows + 1);
        if (Depth() == 1 && tag.localName == "sheetData" && tag.kind == TXmlTag::Empty)
        {
            out += "<" + layout_.prefix + "sheetData>";
            EmitRowsBefore(TXlsxSheet::MaxRows + 1);
            out += "</" + layout_.prefix + "sheetData>";
            return;
        }
        out.append(tag.raw);
        // Without a <dimension> one goes right after <sheetPr>, or first.
        if (!layout_.hasDimension &&
            ((Depth() == 0 && tag.kind == TXmlTag::Start && !layout_.hasSheetPr) ||
             (Depth() == 1 && tag.localName == "sheetPr" && tag.kind != TXmlTag::Start)))
            out += DimensionXml(layout_, written_);
    }

private:
    void EmitRowsBefore(int row)
    {
        for (; next_ != written_.end() && next_->first < row; ++next_)
            out += RowXml(layout_.prefix, next_->first, next_->second);
    }
    void EmitMerged()
    {
        out +=
            MergedRowXml(capture_.Take(), layout_.prefix, next_->first, next_->second, PartName());
        ++next_;
    }
    const TXlsxSheet::TLayout& layout_;
    const std::map<int, std::map<int, TXlsxSheet::TCell>>& written_;
    std::map<int, std::map<int, TXlsxSheet::TCell>>::const_iterator next_;
    TRowCapture capture_;
    bool skipping_ = false; // inside a stored <dimension> with content
};

} // namespace

namespace
{

// The new XML of a sheet: the stored XML through the rewriting walk.
class TRewriteReader : public TXlsxPackage::TReader
{
public:
    TRewriteReader(TXlsxPackage& package, const std::string& partName,
                   const TXlsxSheet::TLayout& layout,
                   const std::map<int, std::map<int, TXlsxSheet::TCell>>& written)
        : stored_(package.OpenPart(partName)), walk_(partName, layout, written), scanner_(partName)
    {
    }
    bool Next(std::string& out) override
    {
        if (ended_)
            return false;
        piece_.clear();
        if (stored_->Next(piece_))
            scanner_.Feed(piece_, walk_);
        else
        {
            scanner_.Finish();
            walk_.Finish();
            ended_ = true;
        }
        out.append(walk_.out);
        walk_.out.clear();
        return true;
    }

private:
    std::unique_ptr<TXlsxPackage::TReader> stored_;
    TRewriteWalk walk_;
    TXmlTagScanner scanner_;
    std::string piece_;
    bool ended_ = false;
};

// Rows written after every stored row of a sheet whose one <dimension> and one <sheetData> are
// known by place go in without a second scan: the stored XML is saved with two edits, the new
// dimension in place of the old one and the rows before the end of the sheet data, as the
// rewriting walk would write it.
bool CanSplice(const TXlsxSheet::TLayout& layout,
               const std::map<int, std::map<int, TXlsxSheet::TCell>>& written)
{
    return layout.dimensions == 1 && layout.sheetDatas == 1 && layout.sheetDataEnds == 1 &&
           layout.dimensionEnd <= layout.sheetDataEnd && !written.empty() &&
           written.begin()->first > layout.lastRow;
}

std::vector<TDeflateEdit>
SpliceEdits(const TXlsxSheet::TLayout& layout,
            const std::map<int, std::map<int, TXlsxSheet::TCell>>& written)
{
    std::string rows;
    for (const auto& [row, cells] : written)
        rows += RowXml(layout.prefix, row, cells);
    return {{layout.dimensionBegin, layout.dimensionEnd, DimensionXml(layout, written)},
            {layout.sheetDataEnd, layout.sheetDataEnd, std::move(rows)}};
}

} // namespace

void TXlsxSheet::StageForSave()
{
    if (!Changed())
        return;
    const TLayout& layout = Layout();
    if (CanSplice(layout, written_))
        return package_->SetPartEdits(partName_, SpliceEdits(layout, written_));
    package_->SetPartWriter(
        partName_,
        [this, &layout]() -> std::unique_ptr<TXlsxPackage::TReader>
        { return std::make_unique<TRewriteReader>(*package_, partName_, layout, written_); });
}

std::string XlsxColumnName(int column)
{
    std::string name;
    for (; column > 0; column = (column - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (column - 1) % 26));
    return name;
}
