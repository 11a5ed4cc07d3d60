#pragma once
// What reading a sheet and saving it share: the first pass's findings, the walk over a sheet's
// stored XML that numbers its rows and cells as a reader would, and the capture of one stored
// row. Reading is in XlsxSheet.cpp, the save in XlsxSheetSave.cpp.

#include "platform/xlsx/XlsxScan.h"
#include "platform/xlsx/XlsxWorkbook.h"

#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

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

struct TCellRef
{
    int row = 0;
    int column = 0;
};

// "AB12" -> row 12, column 28; zeros for a malformed reference.
TCellRef ParseCellRef(std::string_view ref);
// The cell element of a column in a row element; empty when the row has none.
pugi::xml_node CellOfColumn(const pugi::xml_node& row, int column);

// The rows of the sheet as the stored XML gives them: the number each states, else the one
// after the previous row. Rows must rise: a number outside the sheet or not above the one
// before is refused, as every row after it would be misplaced.
class TSheetWalk : public TXmlTagHandler
{
public:
    explicit TSheetWalk(std::string partName) : partName_(std::move(partName)) {}

    void Text(std::string_view text) override { OnText(text); }
    void Tag(const TXmlTag& tag) override;
    // True once the walk has what it looks for; the rest of the part is not read.
    virtual bool Done() const { return false; }
    // Raises EXlsxError unless every element was closed.
    void Finish() const;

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

    [[noreturn]] void Invalid() const;
    int NextRow(const TXmlTag& tag);
    int NextColumn(const TXmlTag& tag) const;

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
void WalkPart(TXlsxPackage& package, const std::string& partName, TSheetWalk& walk);

// Collects the XML of one stored row element, start tag to end tag.
class TRowCapture
{
public:
    void Begin(const TXmlTag& tag);
    // True once the row is complete.
    bool Add(std::string_view raw, bool rowEnds);
    // Follows a tag of a walk at depth, in the row the walk has reached; true once row wanted
    // is complete (then Take it).
    bool Follow(const TXmlTag& tag, int depth, int row, int wanted);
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
