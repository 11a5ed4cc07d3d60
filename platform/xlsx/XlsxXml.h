#pragma once
// What the sheet and the workbook code share about the package's XML: element names without
// their namespace prefix, parsing a part and collecting the text of a rich-text string.

#include "platform/xlsx/XlsxPackage.h"

#include <pugixml.hpp>
#include <string>
#include <string_view>

// The name of an element without its prefix ("x:row" -> "row").
std::string_view LocalName(const pugi::xml_node& node);
// The first child element of that local name.
pugi::xml_node ChildByLocalName(const pugi::xml_node& node, std::string_view name);
// Parses a part, keeping its declaration and a blank that is an element's whole text.
void ParseXmlPart(pugi::xml_document& document, const std::string& bytes,
                  const std::string& partName);
// The text of a string item (<si> or <is>): its <t>, or the <t> of all its runs; phonetic
// runs left out.
String StringItemText(const pugi::xml_node& item);
