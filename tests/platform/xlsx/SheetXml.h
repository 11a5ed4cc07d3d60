#pragma once
// Workbooks whose one sheet holds XML of the test's making, as another program might write it.

#include "platform/xlsx/XlsxWorkbook.h"
#include "tests/testing/ScratchFolder.h"

#include <map>
#include <string>

// A worksheet of the given rows (the contents of <sheetData>).
inline std::string SheetXmlOfRows(const std::string& rows)
{
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
           R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
           "<sheetData>" +
           rows + "</sheetData></worksheet>";
}

// Writes a workbook of one sheet of that name and XML.
inline void WriteWorkbookWithSheetXml(const String& fileName, const String& sheetName,
                                      const std::string& sheetXml)
{
    TXlsxWorkbook::CreateNew(sheetName)->SaveAs(fileName);
    const auto package = TXlsxPackage::Read(fileName);
    package->SetPart("xl/worksheets/sheet1.xml", sheetXml);
    WriteWholeFile(fileName, package->ZipBytes());
}

// Every part of a workbook by name, inflated by our reader.
inline std::map<std::string, std::string> PartsOf(const String& fileName)
{
    std::map<std::string, std::string> parts;
    const auto package = TXlsxPackage::Read(fileName);
    for (const std::string& name : package->PartNames())
        parts[name] = package->ReadPart(name);
    return parts;
}
