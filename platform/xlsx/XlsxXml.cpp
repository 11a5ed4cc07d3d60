/*
 * Reads the XML of a package part independently of the namespace prefixes its writer chose:
 * elements are matched by the name after the colon, so <x:t> and <t> count as the same.
 */
#include "platform/xlsx/XlsxXml.h"

std::string_view LocalName(const pugi::xml_node& node)
{
    const std::string_view name = node.name();
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node ChildByLocalName(const pugi::xml_node& node, std::string_view name)
{
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_element && LocalName(child) == name)
            return child;
    return {};
}

void ParseXmlPart(pugi::xml_document& document, const std::string& bytes,
                  const std::string& partName)
{
    const unsigned options =
        pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;
    // load_buffer parses a copy of the bytes, so the document stays valid after the string is
    // gone.
    const pugi::xml_parse_result parsed = document.load_buffer(bytes.data(), bytes.size(), options);
    if (!parsed || !document.document_element())
        throw EXlsxError(L"Der Teil " + FromUtf8(partName) + L" ist kein gültiges XML (" +
                         FromUtf8(parsed.description()) + L")");
}

String StringItemText(const pugi::xml_node& item)
{
    std::string text;
    // Just the direct children count: a <t> inside a phonetic element is never reached. A run
    // without <t> adds nothing, because pugixml gives an empty text for a null node.
    for (pugi::xml_node child : item.children())
    {
        if (child.type() != pugi::node_element)
            continue;
        if (LocalName(child) == "t")
            text += child.text().get();
        else if (LocalName(child) == "r")
            text += ChildByLocalName(child, "t").text().get();
    }
    return FromUtf8(text);
}
