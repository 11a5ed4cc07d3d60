// Parses the input bytes as an ini file (any text encoding) and exercises every read, then
// checks that the rewritten text reads back the same.
#include "platform/core/IniFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace
{
// Flattens the ini into one list, each section as a bracketed header followed by its lines.
// Comparing two such lists therefore notices a changed value as well as a line that moved to
// another section.
std::vector<String> ValuesOf(TMemIniFile& ini)
{
    TStringList all;
    TStringList sections;
    ini.ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i)
    {
        TStringList values;
        ini.ReadSectionValues(sections.Strings(i), values);
        all.Add(L"[" + sections.Strings(i) + L"]");
        all.AddStrings(values);
    }
    return all.ToVector();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TDecodedText decoded =
        DecodeText(std::string_view(reinterpret_cast<const char*>(data), size));
    TStringList lines;
    lines.SetText(decoded.Text);
    TMemIniFile ini(L""); // no file: everything happens in memory
    ini.SetStrings(lines);

    const std::vector<String> before = ValuesOf(ini);
    TStringList sections;
    ini.ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i)
    {
        const String section = sections.Strings(i);
        TStringList keys;
        ini.ReadSection(section, keys);
        for (int k = 0; k < keys.Count(); ++k)
        {
            // The results are dropped: whatever text a value holds, the typed reads must return
            // without an escaping exception, which would end the run.
            ini.ReadInteger(section, keys.Strings(k), 0);
            ini.ReadBool(section, keys.Strings(k), false);
            ini.ReadFloat(section, keys.Strings(k), 0);
            if (!ini.ValueExists(section, keys.Strings(k)))
                std::abort();
        }
    }

    TStringList rewritten;
    // Written out after the reads above, while before was taken ahead of them, so a read that
    // altered the ini also shows as a difference.
    ini.GetStrings(rewritten);
    TMemIniFile again(L"");
    again.SetStrings(rewritten);
    if (ValuesOf(again) != before)
        std::abort();

    // Comes last because it changes ini. The names sit in a separate list, so the first can still
    // be looked up once erased; without sections there is no index 0.
    if (sections.Count() > 0)
    {
        ini.WriteString(sections.Strings(0), L"FuzzKey", decoded.Text.substr(0, 64));
        ini.DeleteKey(sections.Strings(0), L"FuzzKey");
        ini.EraseSection(sections.Strings(0));
        if (ini.SectionExists(sections.Strings(0)))
            std::abort();
    }
    return 0;
}
