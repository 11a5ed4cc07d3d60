// Ini files on a line-preserving document model.
// The document keeps every line as read (comments, blank and unknown lines included) grouped
// into sections; the lines before the first header form a nameless preamble that no read
// sees. Reads use the first section of a name and its first entry of a key; writes change that
// line in place or add one after the section's last non-blank line, so rewriting changes
// nothing else of the file.

#include "platform/core/IniFiles.h"

#include "platform/core/FileIO.h"
#include "platform/core/SysUtils.h"

#include <sys/stat.h>

namespace
{
struct Line
{
    String raw;
    String key; // trimmed; empty for lines that hold no entry
    String value;
};

struct Section
{
    String name;
    String header;
    std::vector<Line> lines;
};

Line ParseLine(const String& raw)
{
    Line line{raw, String(), String()};
    const String trimmed = Trim(raw);
    if (trimmed.empty() || trimmed[0] == L';')
        return line;
    const size_t equals = trimmed.find(L'=');
    if (equals == String::npos || equals == 0)
        return line;
    line.key = TrimRight(trimmed.substr(0, equals));
    line.value = Trim(trimmed.substr(equals + 1));
    return line;
}

// A value or key is one line of the file; line breaks inside would start new lines.
String OneLine(const String& text)
{
    String out = text;
    for (wchar_t& c : out)
        if (c == L'\r' || c == L'\n')
            c = L' ';
    return out;
}
} // namespace

class TIniDocument
{
public:
    void Parse(const String& text)
    {
        sections_.assign(1, Section());
        const String normalized = NormalizeLineBreaks(text);
        size_t start = 0;
        while (start < normalized.size())
        {
            size_t end = normalized.find(L'\n', start);
            if (end == String::npos)
                end = normalized.size();
            AddLine(normalized.substr(start, end - start));
            start = end + 1;
        }
    }

    String Serialize() const
    {
        String out;
        for (const Section& section : sections_)
        {
            if (&section != &sections_.front())
                out += section.header + L"\n";
            for (const Line& line : section.lines)
                out += line.raw + L"\n";
        }
        return out;
    }

    void Clear() { sections_.assign(1, Section()); }

    Section* Find(const String& name)
    {
        for (size_t i = 1; i < sections_.size(); ++i)
            if (AnsiSameText(sections_[i].name, name))
                return &sections_[i];
        return nullptr;
    }

    static Line* FindKey(Section& section, const String& key)
    {
        for (Line& line : section.lines)
            if (!line.key.empty() && AnsiSameText(line.key, key))
                return &line;
        return nullptr;
    }

    const Line* Lookup(const String& section, const String& key)
    {
        Section* found = Find(section);
        return found != nullptr ? FindKey(*found, key) : nullptr;
    }

    void Write(const String& sectionName, const String& key, const String& value)
    {
        Section* section = Find(sectionName);
        if (section == nullptr)
            section = &AddSection(OneLine(sectionName));
        const String cleanKey = Trim(OneLine(key));
        if (Line* line = FindKey(*section, cleanKey))
        {
            line->raw = line->key + L"=" + OneLine(value);
            line->value = Trim(OneLine(value));
            return;
        }
        size_t at = section->lines.size();
        while (at > 0 && Trim(section->lines[at - 1].raw).empty())
            --at;
        section->lines.insert(
            section->lines.begin() + static_cast<std::ptrdiff_t>(at),
            Line{cleanKey + L"=" + OneLine(value), cleanKey, Trim(OneLine(value))});
    }

    void EraseSection(const String& name)
    {
        for (size_t i = sections_.size() - 1; i >= 1; --i)
            if (AnsiSameText(sections_[i].name, name))
                sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(i));
    }

    void DeleteKey(const String& sectionName, const String& key)
    {
        Section* section = Find(sectionName);
        if (section == nullptr)
            return;
        std::erase_if(section->lines, [&](const Line& line)
                      { return !line.key.empty() && AnsiSameText(line.key, key); });
    }

    std::vector<String> SectionNames() const
    {
        std::vector<String> names;
        for (size_t i = 1; i < sections_.size(); ++i)
            if (!Contains(names, sections_[i].name))
                names.push_back(sections_[i].name);
        return names;
    }

    std::vector<const Line*> Entries(const String& sectionName)
    {
        std::vector<const Line*> entries;
        std::vector<String> keys;
        if (Section* section = Find(sectionName))
            for (const Line& line : section->lines)
                if (!line.key.empty() && !Contains(keys, line.key))
                {
                    keys.push_back(line.key);
                    entries.push_back(&line);
                }
        return entries;
    }

private:
    static bool Contains(const std::vector<String>& names, const String& name)
    {
        for (const String& n : names)
            if (AnsiSameText(n, name))
                return true;
        return false;
    }

    void AddLine(const String& raw)
    {
        const String trimmed = Trim(raw);
        const size_t close = trimmed.find(L']');
        if (!trimmed.empty() && trimmed[0] == L'[' && close != String::npos)
        {
            sections_.push_back(Section{Trim(trimmed.substr(1, close - 1)), raw, {}});
            return;
        }
        sections_.back().lines.push_back(ParseLine(raw));
    }

    Section& AddSection(const String& name)
    {
        const Section& last = sections_.back();
        const bool needsBlank = (!last.lines.empty() && !Trim(last.lines.back().raw).empty()) ||
                                (last.lines.empty() && sections_.size() > 1);
        if (needsBlank)
            sections_.back().lines.push_back(Line{});
        sections_.push_back(Section{Trim(name), L"[" + Trim(name) + L"]", {}});
        return sections_.back();
    }

    std::vector<Section> sections_ = std::vector<Section>(1);
};

namespace
{
std::unique_ptr<TIniDocument> LoadDocument(const String& fileName)
{
    auto document = std::make_unique<TIniDocument>();
    String text;
    if (ReadTextFile(fileName, text))
        document->Parse(text);
    return document;
}

// What identifies one version of a file for the write-through cache.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    int64_t modifiedNs = -1;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const String& fileName)
{
    struct stat st = {};
    if (::stat(ToFileName(fileName).c_str(), &st) != 0)
        return {};
    return {st.st_dev, st.st_ino, st.st_size,
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}
} // namespace

// ---- TCustomIniFile ----

TCustomIniFile::TCustomIniFile(const String& fileName) : fileName_(fileName)
{
}
TCustomIniFile::~TCustomIniFile() = default;

void TCustomIniFile::WriteDocument(TIniDocument& document)
{
    if (!WriteFileAtomic(fileName_, ToUtf8(document.Serialize())))
        throw EIniFileException(L"Unable to write to " + fileName_);
}

String TCustomIniFile::ReadString(const String& section, const String& ident,
                                  const String& defaultValue)
{
    const Line* line = Document().Lookup(section, ident);
    return line != nullptr ? line->value : defaultValue;
}

void TCustomIniFile::WriteString(const String& section, const String& ident, const String& value)
{
    Document().Write(section, ident, value);
    Changed();
}

int TCustomIniFile::ReadInteger(const String& section, const String& ident, int defaultValue)
{
    return StrToIntDef(ReadString(section, ident, String()), defaultValue);
}

void TCustomIniFile::WriteInteger(const String& section, const String& ident, int value)
{
    WriteString(section, ident, IntToStr(value));
}

bool TCustomIniFile::ReadBool(const String& section, const String& ident, bool defaultValue)
{
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const String& section, const String& ident, bool value)
{
    WriteString(section, ident, value ? L"1" : L"0");
}

double TCustomIniFile::ReadFloat(const String& section, const String& ident, double defaultValue)
{
    const String text = ReadString(section, ident, String());
    double value = 0;
    if (TryStrToFloat(text, value, TFormatSettings::Invariant()) ||
        TryStrToFloat(text, value, FormatSettings))
        return value;
    return defaultValue;
}

void TCustomIniFile::WriteFloat(const String& section, const String& ident, double value)
{
    WriteString(section, ident, FloatToStr(value, TFormatSettings::Invariant()));
}

void TCustomIniFile::ReadSection(const String& section, TStrings& keys)
{
    keys.BeginUpdate();
    keys.Clear();
    for (const Line* line : Document().Entries(section))
        keys.Add(line->key);
    keys.EndUpdate();
}

void TCustomIniFile::ReadSections(TStrings& sections)
{
    sections.BeginUpdate();
    sections.Clear();
    sections.AddStrings(Document().SectionNames());
    sections.EndUpdate();
}

void TCustomIniFile::ReadSectionValues(const String& section, TStrings& values)
{
    values.BeginUpdate();
    values.Clear();
    for (const Line* line : Document().Entries(section))
        values.Add(line->key + L"=" + line->value);
    values.EndUpdate();
}

bool TCustomIniFile::SectionExists(const String& section)
{
    return Document().Find(section) != nullptr;
}

bool TCustomIniFile::ValueExists(const String& section, const String& ident)
{
    return Document().Lookup(section, ident) != nullptr;
}

void TCustomIniFile::EraseSection(const String& section)
{
    Document().EraseSection(section);
    Changed();
}

void TCustomIniFile::DeleteKey(const String& section, const String& ident)
{
    Document().DeleteKey(section, ident);
    Changed();
}

// ---- TIniFile ----

struct TIniFile::Cache
{
    std::unique_ptr<TIniDocument> document;
    FileIdentity identity;
};

TIniFile::TIniFile(const String& fileName)
    : TCustomIniFile(fileName), cache_(std::make_unique<Cache>())
{
}
TIniFile::~TIniFile() = default;

TIniDocument& TIniFile::Document()
{
    // Another writer may have changed the file since; read it again then.
    const FileIdentity now = IdentityOf(FileName());
    if (!cache_->document || !(now == cache_->identity))
    {
        cache_->document = LoadDocument(FileName());
        cache_->identity = now;
    }
    return *cache_->document;
}

void TIniFile::Changed()
{
    try
    {
        WriteDocument(*cache_->document);
    }
    catch (...)
    {
        cache_->document.reset(); // the next read sees the file as it is
        throw;
    }
    cache_->identity = IdentityOf(FileName());
}

// ---- TMemIniFile ----

TMemIniFile::TMemIniFile(const String& fileName)
    : TCustomIniFile(fileName), document_(LoadDocument(fileName))
{
}
TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::UpdateFile()
{
    WriteDocument(*document_);
}

void TMemIniFile::Clear()
{
    document_->Clear();
}

void TMemIniFile::GetStrings(TStrings& lines)
{
    lines.SetText(document_->Serialize());
}

void TMemIniFile::SetStrings(const TStrings& lines)
{
    document_->Parse(lines.Text());
}
