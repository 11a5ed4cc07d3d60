// One worksheet, never held whole: a first pass over its stored XML finds its rows, the last
// row with a value and the box of its cells, and keeps row 1; another stored row is found by a
// pass as far as that row and is the only XML parsed as a tree. Written cells wait in memory
// until the save (XlsxSheetSave.cpp) puts them into the sheet's XML.

#include "platform/xlsx/XlsxSheetWalk.h"
#include "platform/xlsx/XlsxXml.h"

#include <charconv>
#include <cmath>

// Turns the stored sheet part into a layout and into cell texts, and keeps written cells in front
// of both. WalkPart drives every pass: it feeds the part's pieces to a TXmlTagScanner, whose tags
// reach TSheetWalk, which checks nesting, works out row and column and then calls OnTag of the
// derived walk. Layout() runs the first such pass once and caches it; StoredRow relies on it
// before looking for a row, and ReadText and RowTexts parse that row and turn its cells into text.
// Writes only fill written_, which reads consult as well and saving merges in row order.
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

// A cell without a usable "r" stands one column after the cell before it, so the row is counted
// from its start: cells B2, one without "r", then E2 are columns 2, 3 and 5. Returns an empty node
// when no cell has the column.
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

// OnTag sees the same depth for a start tag and its end tag: depth_ is lowered before the call for
// an end tag and raised after it for a start tag. The root is at depth 0, sheetData at 1, row at
// 2, c at 3 and v at 4.
void TSheetWalk::Tag(const TXmlTag& tag)
{
    // A comment or CDATA section goes on as text, so a row being captured or copied keeps it in
    // place.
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
        // Cleared only after OnTag, so that the handler of a row's end tag still gets its number
        // from Row().
        if (depth_ == 2 && inSheetData_)
            row_ = 0;
        return;
    }
    // An empty <sheetData/> has no end tag to reset the flag, so it must not set it.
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

// Refuses a part without any element and one that ends with elements still open; the scanner's own
// Finish only notices a cut inside a tag.
void TSheetWalk::Finish() const
{
    if (!sawRoot_ || !open_.empty())
        Invalid();
}

void TSheetWalk::Invalid() const
{
    throw EXlsxError(L"Der Teil " + FromUtf8(partName_) + L" ist kein gültiges XML");
}

// Rows must ascend strictly: after row 5 a row without "r" is 6, and a second r="5" is refused.
// TLayoutWalk takes the latest row as the highest, and the search in StoredRow stops at the first
// row beyond the wanted one, so both depend on this.
int TSheetWalk::NextRow(const TXmlTag& tag)
{
    bool stated = false;
    const std::string_view r = TagAttribute(tag.raw, "r", &stated);
    // Wider than int, so that a large stated number is compared with MaxRows before it is
    // narrowed.
    long long number = previousRow_ + 1LL;
    // from_chars leaves number untouched on failure, which would pass for the next row; 0 makes
    // the range check refuse it.
    if (stated && std::from_chars(r.data(), r.data() + r.size(), number).ec != std::errc())
        number = 0;
    if (number < 1 || number > TXlsxSheet::MaxRows || number <= previousRow_)
        throw EXlsxError(L"Zeile außerhalb der Tabelle oder nicht in Reihenfolge: " +
                         (stated ? FromUtf8(std::string(r)) : IntToStr(number)));
    previousRow_ = static_cast<int>(number);
    // Cells without a reference count from column 1 again in each row.
    column_ = 0;
    return previousRow_;
}

int TSheetWalk::NextColumn(const TXmlTag& tag) const
{
    const int stated = ParseCellRef(TagAttribute(tag.raw, "r")).column;
    return stated > 0 ? stated : column_ + 1;
}

// Done() is asked between pieces only, so a walk may still get tags from the rest of the piece in
// which it finished.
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
    // A walk that stopped early has elements open and perhaps half a tag carried over, so the
    // checks for a complete end would fail.
    if (walk.Done())
        return;
    scanner.Finish();
    walk.Finish();
}

void TRowCapture::Begin(const TXmlTag& tag)
{
    bytes_.assign(tag.raw);
    open_ = tag.kind == TXmlTag::Start;
    capturing_ = true;
}

// Hands rowEnds back so that the caller learns in one step that the row is complete. The limit
// bounds what is later parsed as a tree.
bool TRowCapture::Add(std::string_view raw, bool rowEnds)
{
    bytes_.append(raw);
    if (bytes_.size() > TXlsxPackage::MaxTreeBytes)
        throw EXlsxError(L"Eine Zeile der Tabelle ist größer als " +
                         MegabyteText(TXlsxPackage::MaxTreeBytes) + L" MB");
    return rowEnds;
}

// True exactly when the wanted row is complete in bytes_: at its end tag, which arrives at depth 2
// again, or at once for an empty <row/>. The caller then takes the bytes.
bool TRowCapture::Follow(const TXmlTag& tag, int depth, int row, int wanted)
{
    if (capturing_)
        return Add(tag.raw, tag.kind == TXmlTag::End && depth == 2);
    if (depth != 2 || row != wanted || tag.localName != "row" || tag.kind == TXmlTag::End)
        return false;
    Begin(tag);
    return !open_;
}

namespace
{

bool IsXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Drops the characters XML 1.0 cannot hold even when escaped, such as 0x1. The limit counts the
// characters kept, not those dropped.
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
        // Comes before the branch for end tags, because the end tag of row 1 completes the
        // capture.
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
                // For <dimension> with a separate end tag this is provisional; OnEndTag moves it
                // past that tag. An empty tag of 24 bytes at offset 200 gives 200 and 224.
                layout_.dimensionEnd = tag.offset + tag.raw.size();
            }
            // Counts start and empty tags, while sheetDataEnds counts end tags. An empty
            // <sheetData/> thus gives 1 and 0, and CanSplice leaves it to the rewriting walk, as
            // there is no place inside it to insert rows.
            layout_.sheetDatas += tag.localName == "sheetData" ? 1 : 0;
        }
        else if (Depth() == 2 && Row() > 0 && tag.localName == "row")
            layout_.lastRow = Row();
        else if (Depth() == 3 && Row() > 0 && tag.localName == "c")
        {
            // Row 0 means no cell seen yet. Cells B2, D2 and A5 end as rows 2 to 5 and columns 1
            // to 4.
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
            // The position of the "<" of the end tag, which is where saving inserts rows that
            // follow the stored ones.
            layout_.sheetDataEnd = tag.offset;
        }
    }

    TXlsxSheet::TLayout& layout_;
    bool sawSheetData_ = false;
    TRowCapture firstRow_;
};

// The stored number has a point whatever the locale, hence from_chars; fs only shapes the result.
// Text that does not parse as a number is shown as it stands.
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
    // Handled before <v> is looked for, since an inline string keeps its text under <is>.
    if (type == "inlineStr")
        return StringItemText(ChildByLocalName(cell, "is"));
    const pugi::xml_node value = ChildByLocalName(cell, "v");
    if (!value)
        return String();
    const char* text = value.text().get();
    if (type == "s")
    {
        const std::vector<String>& strings = sharedStrings();
        // An empty <v> yields the largest index, which fails the bounds test and reads as empty
        // text instead of as string 0.
        const size_t index = value.text().as_ullong(~0ull);
        return index < strings.size() ? strings[index] : String();
    }
    if (type == "b")
        return value.text().as_int() != 0 ? L"TRUE" : L"FALSE";
    if (type == "str" || type == "e" || type == "d")
        return FromUtf8(text);
    return NumberText(text, fs);
}

} // namespace

TXlsxSheet::TXlsxSheet(String name, std::string partName, TXlsxPackage* package,
                       TSharedStrings sharedStrings)
    : name_(std::move(name)), partName_(std::move(partName)), package_(package),
      sharedStrings_(std::move(sharedStrings))
{
}

TXlsxSheet::~TXlsxSheet() = default;

// The layout is stored only after the whole pass has succeeded, so a failed pass leaves nothing
// half filled and the next call reads again. StageForSave hands a reference to it to its writer,
// so it must stay in place until that has run.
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

// A written cell hides the stored one even when it is blank. Other columns of the same row still
// come from the stored XML.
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
    // Written cells go in after the stored ones to replace them, blanks included.
    if (const auto writtenRow = written_.find(row); writtenRow != written_.end())
        for (const auto& [column, cell] : writtenRow->second)
            cells[column] = WrittenText(cell, fs);
    // Blanks go before the size is taken, so the last entry is never empty: "x" in A, "y" in C and
    // a blank D give three texts, the second one empty.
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
    // maxRow is the last row with a cell, so a row beyond it has nothing to read and costs no
    // pass.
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
            // Rows ascend, so a later row proves the wanted one absent: looking for 4 among rows 3
            // and 6 ends at 6 instead of reading the rest of the sheet.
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
    // Text with nothing left becomes a cell without type and value, which is saved as a blank
    // cell.
    Write(row, column, {safe.empty() ? std::string() : "inlineStr", ToUtf8(safe)});
}

void TXlsxSheet::WriteNumber(int row, int column, double value)
{
    // A sheet has no number for infinity or NaN; the cell is written blank, which still replaces a
    // stored value.
    if (!std::isfinite(value))
        return Write(row, column, {});
    // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308,
    // so to_chars always has room. It adds no NUL; written.ptr marks the end.
    char text[32];
    // Shortest text that reads back as the same double.
    const auto written = std::to_chars(text, text + sizeof text, value);
    Write(row, column, {std::string(), std::string(text, written.ptr)});
}

void TXlsxSheet::WriteInt(int row, int column, int64_t value)
{
    // Kept as decimal digits, not by way of double, which would turn 9007199254740993 into
    // 9007199254740992.
    Write(row, column, {std::string(), std::to_string(value)});
}

// Blank written cells do not count: with stored content up to row 10, a number written in row 11
// and a blank in row 12, the result is 11.
int TXlsxSheet::LastRow() const
{
    int last = Layout().lastContentRow;
    for (const auto& [row, cells] : written_)
        for (const auto& [column, cell] : cells)
            if (!cell.value.empty())
                last = std::max(last, row);
    return last;
}
