// Opening, creating and saving workbook packages. The workbook part is found through the
// package relationships, its sheets and shared strings through the workbook's own.

#include "platform/xlsx/XlsxWorkbook.h"

#include "platform/core/FileHold.h"
#include "platform/core/FileIO.h"
#include "platform/xlsx/XlsxXml.h"

#include <cerrno>
#include <map>
#include <sstream>

namespace
{

// CreateNew and Open both end in LoadSheets, which turns the workbook's sheet list and
// relationships into one TXlsxSheet for each stored part, plus a list of names that point at them.
// The sheets work on the package the workbook owns and get a callback for the shared strings, so
// those are parsed only when asked for. Saving goes the other way: the sheets stage their new XML
// in the package first, then the package is zipped and the bytes replace the target file.
const char* const ContentTypesXml =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
    R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
    R"(</Types>)";

const char* const PackageRelsXml =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";

// The id rId1 must match the r:id that WorkbookXml writes. Targets are relative to the folder of
// the workbook part, so worksheets/sheet1.xml means xl/worksheets/sheet1.xml, the name CreateNew
// stores the sheet under.
const char* const WorkbookRelsXml =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(</Relationships>)";

// A cell that states no style takes entry 0 of cellXfs, so one format is enough. Spreadsheet
// programs reserve the first two fills for none and gray125, which is why both are listed though
// the format uses only fill 0.
const char* const StylesXml =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
    R"(</styleSheet>)";

const char* const EmptySheetXml =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<dimension ref="A1"/><sheetData/></worksheet>)";

// Built as a document and not as a literal like the other parts because the sheet name is free
// text: pugixml escapes it, so a name such as R&D still gives well-formed XML.
std::string WorkbookXml(const String& sheetName)
{
    pugi::xml_document document;
    // With a declaration node of its own in the document, pugixml does not write its default one,
    // which would lack the encoding and standalone attributes.
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    declaration.append_attribute("encoding").set_value("UTF-8");
    declaration.append_attribute("standalone").set_value("yes");
    pugi::xml_node workbook = document.append_child("workbook");
    workbook.append_attribute("xmlns").set_value(
        "http://schemas.openxmlformats.org/spreadsheetml/2006/main");
    workbook.append_attribute("xmlns:r").set_value(
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    pugi::xml_node sheet = workbook.append_child("sheets").append_child("sheet");
    sheet.append_attribute("name").set_value(ToUtf8(sheetName).c_str());
    sheet.append_attribute("sheetId").set_value(1);
    sheet.append_attribute("r:id").set_value("rId1");
    std::ostringstream text;
    document.save(text, "", pugi::format_raw, pugi::encoding_utf8);
    return text.str();
}

// An internal relationship of some part. The target is already resolved, so it can be looked up in
// the package as it stands.
struct TRelationship
{
    std::string type;
    std::string target; // the part's name in the package
};

// "xl/" for "xl/workbook.xml".
std::string FolderOf(const std::string& partName)
{
    const size_t slash = partName.rfind('/');
    // The slash is kept so that a file name can be appended directly; a part at the package root
    // has the empty folder.
    return slash == std::string::npos ? std::string() : partName.substr(0, slash + 1);
}

// A relationship target as a part name: absolute ones from the package root, others from the
// source's folder, with "." and ".." resolved.
std::string ResolveTarget(const std::string& folder, const std::string& target)
{
    // For example, folder "xl/" and target "../docProps/./app.xml" join to
    // "xl/../docProps/./app.xml", which comes out as "docProps/app.xml".
    const std::string joined = target.starts_with('/') ? target.substr(1) : folder + target;
    std::vector<std::string> segments;
    size_t start = 0;
    while (start <= joined.size())
    {
        // The last segment has no slash after it, so the search result is clamped to the end of
        // the text; start then moves one past the end, which stops the loop.
        const size_t slash = std::min(joined.find('/', start), joined.size());
        const std::string segment = joined.substr(start, slash - start);
        if (segment == "..")
        {
            // A ".." at the package root has nothing to remove and is dropped, so the name never
            // climbs above the root.
            if (!segments.empty())
                segments.pop_back();
        }
        else if (!segment.empty() && segment != ".")
            segments.push_back(segment);
        start = slash + 1;
    }
    std::string name;
    for (const std::string& segment : segments)
        name += (name.empty() ? "" : "/") + segment;
    return name;
}

// The relationships of a part by id; none when the part has no relationship part.
std::map<std::string, TRelationship> ReadRelationships(TXlsxPackage& package,
                                                       const std::string& partName)
{
    const std::string folder = FolderOf(partName);
    // The relationship part lies in a _rels folder beside its source: "xl/workbook.xml" gives
    // "xl/_rels/workbook.xml.rels".
    const std::string relsName = folder + "_rels/" + partName.substr(folder.size()) + ".rels";
    std::map<std::string, TRelationship> relationships;
    if (!package.Has(relsName))
        return relationships;
    pugi::xml_document document;
    ParseXmlPart(document, package.ReadPart(relsName), relsName);
    for (pugi::xml_node rel : document.document_element().children())
    {
        // External targets are addresses outside the package, so resolving them to part names
        // would make no sense.
        if (LocalName(rel) != "Relationship" ||
            std::string_view(rel.attribute("TargetMode").value()) == "External")
            continue;
        // Where an id occurs twice the later entry replaces the earlier. A missing attribute reads
        // as empty text.
        relationships[rel.attribute("Id").value()] = {
            rel.attribute("Type").value(), ResolveTarget(folder, rel.attribute("Target").value())};
    }
    return relationships;
}

// Only the end of the type is compared, as the strict and transitional variants of the format use
// different URIs with the same last segment. The leading slash in kind keeps it from matching the
// tail of a longer word.
bool HasType(const TRelationship& rel, std::string_view kind)
{
    return std::string_view(rel.type).ends_with(kind);
}

// The r:id of a <sheet>, whatever prefix the relationships namespace has.
std::string SheetRelationshipId(const pugi::xml_node& sheet)
{
    for (pugi::xml_attribute attribute : sheet.attributes())
    {
        const std::string_view name = attribute.name();
        if (name.ends_with(":id"))
            return attribute.value();
    }
    return std::string();
}

// The strings are kept as one text each; the part's bound keeps their number and sum in reach.
std::vector<String> ReadSharedStrings(TXlsxPackage& package, const std::string& partName)
{
    std::vector<String> strings;
    if (!package.Has(partName))
        return strings;
    pugi::xml_document document;
    ParseXmlPart(document, package.ReadPart(partName), partName);
    // Cells refer to shared strings by position, so each si element adds an entry, even one
    // without text; leaving one out would shift all that follow.
    for (pugi::xml_node item : document.document_element().children())
        if (item.type() == pugi::node_element && LocalName(item) == "si")
            strings.push_back(StringItemText(item));
    return strings;
}

} // namespace

TXlsxWorkbook::TXlsxWorkbook(std::unique_ptr<TXlsxPackage> package) : package_(std::move(package))
{
}

// Members are destroyed in reverse order of declaration, so the sheets go before the package they
// point into.
TXlsxWorkbook::~TXlsxWorkbook() = default;

std::unique_ptr<TXlsxWorkbook> TXlsxWorkbook::CreateNew(const String& sheetName)
{
    auto package = std::make_unique<TXlsxPackage>();
    package->SetPart("[Content_Types].xml", ContentTypesXml);
    package->SetPart("_rels/.rels", PackageRelsXml);
    package->SetPart("xl/workbook.xml", WorkbookXml(sheetName));
    package->SetPart("xl/_rels/workbook.xml.rels", WorkbookRelsXml);
    package->SetPart("xl/styles.xml", StylesXml);
    package->SetPart("xl/worksheets/sheet1.xml", EmptySheetXml);
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<TXlsxWorkbook> workbook(new TXlsxWorkbook(std::move(package)));
    workbook->LoadSheets();
    return workbook;
}

std::unique_ptr<TXlsxWorkbook> TXlsxWorkbook::Open(const String& fileName)
{
    std::unique_ptr<TXlsxWorkbook> workbook(new TXlsxWorkbook(TXlsxPackage::Read(fileName)));
    workbook->LoadSheets();
    return workbook;
}

void TXlsxWorkbook::LoadSheets()
{
    TXlsxPackage& package = *package_;
    std::string workbookName = "xl/workbook.xml";
    for (const auto& [id, rel] : ReadRelationships(package, "_rels/.rels"))
        if (HasType(rel, "/officeDocument"))
            workbookName = rel.target;
    if (!package.Has(workbookName))
        throw EXlsxError(L"Die Datei enthält keine Arbeitsmappe (" + FromUtf8(workbookName) +
                         L" fehlt)");
    pugi::xml_document document;
    ParseXmlPart(document, package.ReadPart(workbookName), workbookName);

    const auto relationships = ReadRelationships(package, workbookName);
    for (const auto& [id, rel] : relationships)
        if (HasType(rel, "/sharedStrings"))
            sharedStringsPart_ = rel.target;

    std::map<std::string, TXlsxSheet*> byPart;
    const pugi::xml_node sheets = ChildByLocalName(document.document_element(), "sheets");
    for (pugi::xml_node sheet : sheets.children())
    {
        if (sheet.type() != pugi::node_element || LocalName(sheet) != "sheet")
            continue;
        const auto rel = relationships.find(SheetRelationshipId(sheet));
        if (rel == relationships.end() || !HasType(rel->second, "/worksheet"))
            continue; // chart sheets and broken links hold no cells
        const std::string& partName = rel->second.target;
        if (!package.Has(partName))
            throw EXlsxError(L"Der Teil " + FromUtf8(partName) + L" einer Tabelle fehlt");
        // A part met for the first time gets a null entry here, which is filled below. A second
        // name for the same part finds the existing sheet, so writes through either name end up in
        // one object and cannot overwrite each other at the save.
        TXlsxSheet*& part = byPart[partName];
        const String name = FromUtf8(sheet.attribute("name").value());
        if (part == nullptr)
        {
            // The callback keeps this, which stays valid because the workbook lives on the heap
            // and is neither copied nor moved. The sheet carries the first name found for its
            // part.
            parts_.push_back(std::make_unique<TXlsxSheet>(name, partName, &package,
                                                          [this]() -> const std::vector<String>&
                                                          { return SharedStrings(); }));
            part = parts_.back().get();
        }
        sheets_.emplace_back(name, part);
    }
}

const std::vector<String>& TXlsxWorkbook::SharedStrings()
{
    // The flag is set only after the read, so a read that throws is tried again at the next call.
    // Without a shared strings part the list simply stays empty.
    if (!sharedStringsRead_ && !sharedStringsPart_.empty())
        sharedStrings_ = ReadSharedStrings(*package_, sharedStringsPart_);
    sharedStringsRead_ = true;
    return sharedStrings_;
}

TXlsxSheet* TXlsxWorkbook::Sheet(const String& name)
{
    for (const auto& [sheetName, sheet] : sheets_)
        if (sheetName == name)
        {
            // The sheet's XML is checked at lookup, so a damaged sheet raises here, while one that
            // is never asked for does not keep the workbook from opening.
            sheet->Check();
            return sheet;
        }
    return nullptr;
}

std::string TXlsxWorkbook::SavedBytes()
{
    // Goes over the parts and not the names, so a sheet with two names is staged once.
    for (const auto& sheet : parts_)
        sheet->StageForSave();
    return package_->ZipBytes();
}

void TXlsxWorkbook::RefuseSave(const String& fileName)
{
    // errno is read here, so this must be called straight after the failed write, before another
    // call can change it.
    throw EXlsxError(L"Die Datei " + fileName + L" kann nicht geschrieben werden", fileName, errno);
}

void TXlsxWorkbook::SaveAs(const String& fileName)
{
    // The bytes are complete before the write begins, so an exception while building them leaves
    // the target untouched.
    if (!WriteFileAtomic(fileName, SavedBytes()))
        RefuseSave(fileName);
}

void TXlsxWorkbook::SaveAs(const String& fileName, TFileHold& hold, const TFileStamp& read)
{
    if (!hold.Replace(SavedBytes(), read))
        RefuseSave(fileName);
}

bool IsWorkbookLockedByOffice(const String& fileName)
{
    // Only the existence of the lock file counts, not its content, so one left behind by a crash
    // also reads as locked. For list.xlsx the name is .~lock.list.xlsx# in the same folder.
    return FileExists(ExtractFilePath(fileName) + L".~lock." + ExtractFileName(fileName) + L"#");
}
