// Saving a changed sheet: the stored XML passed on piece by piece with the written cells put
// into their rows and a current <dimension>; a stored row that receives cells is the only XML
// parsed as a tree, so everything we do not touch (styles, formulas, merged cells, column
// widths, other rows) is written back as it was. Rows that all come after the stored ones are
// spliced in as two edits of the stored part instead.

#include "platform/xlsx/XlsxSheetWalk.h"
#include "platform/xlsx/XlsxXml.h"

namespace
{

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

std::string RowXml(const std::string& prefix, int row, const TXlsxSheet::TRowCells& cells)
{
    std::string xml = "<" + prefix + "row r=\"" + std::to_string(row) + "\">";
    for (const auto& [column, cell] : cells)
        xml += CellXml(prefix, row, column, cell);
    return xml + "</" + prefix + "row>";
}

// A stored row with written cells: each written cell replaces the value, type and formula of
// the cell in its column (its style stays) or goes in between in column order.
std::string MergedRowXml(const std::string& stored, const std::string& prefix, int row,
                         const TXlsxSheet::TRowCells& cells, const std::string& part)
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

// The <dimension> of the stored cells with the written ones.
std::string DimensionXml(const TXlsxSheet::TLayout& layout, const TXlsxSheet::TWrittenRows& written)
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
                 const TXlsxSheet::TWrittenRows& written)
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
    const TXlsxSheet::TWrittenRows& written_;
    TXlsxSheet::TWrittenRows::const_iterator next_;
    TRowCapture capture_;
    bool skipping_ = false; // inside a stored <dimension> with content
};

// The new XML of a sheet: the stored XML through the rewriting walk.
class TRewriteReader : public TXlsxPackage::TReader
{
public:
    TRewriteReader(TXlsxPackage& package, const std::string& partName,
                   const TXlsxSheet::TLayout& layout, const TXlsxSheet::TWrittenRows& written)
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
bool CanSplice(const TXlsxSheet::TLayout& layout, const TXlsxSheet::TWrittenRows& written)
{
    return layout.dimensions == 1 && layout.sheetDatas == 1 && layout.sheetDataEnds == 1 &&
           layout.dimensionEnd <= layout.sheetDataEnd && !written.empty() &&
           written.begin()->first > layout.lastRow;
}

std::vector<TDeflateEdit> SpliceEdits(const TXlsxSheet::TLayout& layout,
                                      const TXlsxSheet::TWrittenRows& written)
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
