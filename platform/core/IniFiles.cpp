// Ini files on a line-preserving document model.
// The document keeps every line as read (comments, blank and unknown lines included) grouped
// into sections; the lines before the first header form a nameless preamble that no read
// sees. Reads use the first section of a name and its first entry of a key; writes change that
// line in place or add one after the section's last non-blank line, so rewriting changes
// nothing else of the file.

#include "platform/core/IniFiles.h"

#include "platform/core/FileIO.h"
#include "platform/core/SysUtils.h"

#include <algorithm>
#include <sys/stat.h>
#include <unordered_map>

namespace
{
// Turns ini text into sections of raw lines plus indexes from folded names to first positions, so
// a lookup needs no scan and a rewrite can repeat untouched lines exactly. The typed reads and
// writes of the base class all fetch the current document through Document(), and each change is
// followed by Changed(). TIniFile compares the file's stat data on each access, reloads when it
// differs and saves in Changed(); TMemIniFile loads once and saves only in UpdateFile. Pointers
// handed out by the document point into its vectors and hold only until its next change.
struct Line
{
    String raw;
    String key; // trimmed; empty for lines that hold no entry
    String value;
};

// The index key of a section or key name: names match as AnsiSameText matches them.
String FoldedName(const String& name)
{
    return AnsiUpperCase(name);
}

// Folded name -> position of its first occurrence.
using TNameIndex = std::unordered_map<String, size_t>;

// The header is kept as read, while name is its trimmed text for matching. firstLine holds
// positions in lines, so whatever inserts or removes lines must keep the two in step.
struct Section
{
    String name;
    String header;
    std::vector<Line> lines;
    TNameIndex firstLine;

    void AddLine(Line line)
    {
        // The position is taken before the push, when size() is still the index the new line will
        // get. try_emplace leaves an earlier entry alone, so a duplicate key stays in the file but
        // is not found.
        if (!line.key.empty())
            firstLine.try_emplace(FoldedName(line.key), lines.size());
        lines.push_back(std::move(line));
    }
    // Needed after lines were removed, because the later positions have shifted.
    void Reindex()
    {
        firstLine.clear();
        for (size_t i = 0; i < lines.size(); ++i)
            if (!lines[i].key.empty())
                firstLine.try_emplace(FoldedName(lines[i].key), i);
    }
    // The at() relies on the index covering the key of every entry line.
    bool IsFirstOfItsKey(size_t i) const
    {
        return !lines[i].key.empty() && firstLine.at(FoldedName(lines[i].key)) == i;
    }
};

// Splits at the first '=' only: " Path = a=b ; x" gives key "Path" and value "a=b ; x", as a ';'
// after the start of a line is no comment. Lines without '=' or with nothing before it keep just
// their raw text.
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
        Clear();
        const String normalized = NormalizeLineBreaks(text);
        size_t start = 0;
        // A final line break adds no empty line: "a\n" gives one line, "a\n\n" gives two.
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
            // The preamble is told by its address, not by an empty name, since a "[]" header also
            // makes a section with an empty name.
            if (&section != &sections_.front())
                out += section.header + L"\n";
            for (const Line& line : section.lines)
                out += line.raw + L"\n";
        }
        return out;
    }

    void Clear()
    {
        // One empty section must always remain: AddLine appends to back() and EraseSection starts
        // at begin() + 1.
        sections_.assign(1, Section());
        firstSection_.clear();
    }

    Section* Find(const String& name)
    {
        const auto found = firstSection_.find(FoldedName(name));
        return found != firstSection_.end() ? &sections_[found->second] : nullptr;
    }

    static Line* FindKey(Section& section, const String& key)
    {
        const auto found = section.firstLine.find(FoldedName(key));
        return found != section.firstLine.end() ? &section.lines[found->second] : nullptr;
    }

    // Gives null both for an unknown section and for an unknown key, so callers need one test.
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
        // Parsed keys are trimmed, so the key must be too before it is looked up.
        const String cleanKey = Trim(OneLine(key));
        if (Line* line = FindKey(*section, cleanKey))
        {
            // The key keeps the spelling it has in the file: writing 7 to "WIDTH" turns "Width =
            // 5" into "Width=7". raw and value must change together, as one is saved and the other
            // is read.
            line->raw = line->key + L"=" + OneLine(value);
            line->value = Trim(OneLine(value));
            return;
        }
        // Steps back over trailing blank lines so that the gap before the next header stays: with
        // "a=1" and two blank lines, at goes from 3 to 1.
        size_t at = section->lines.size();
        while (at > 0 && Trim(section->lines[at - 1].raw).empty())
            --at;
        // Only blank lines follow the new one, so no indexed position moves.
        section->lines.insert(
            section->lines.begin() + static_cast<std::ptrdiff_t>(at),
            Line{cleanKey + L"=" + OneLine(value), cleanKey, Trim(OneLine(value))});
        section->firstLine.try_emplace(FoldedName(cleanKey), at);
    }

    // Takes every section of that name; if only the first went, the next duplicate would come into
    // view with its old values.
    void EraseSection(const String& name)
    {
        const String folded = FoldedName(name);
        // The preamble is no section of any name.
        sections_.erase(std::remove_if(sections_.begin() + 1, sections_.end(),
                                       [&](const Section& section)
                                       { return FoldedName(section.name) == folded; }),
                        sections_.end());
        ReindexSections();
    }

    // Removes the duplicates of the key as well, so no hidden later entry takes its place. Only
    // the first section of the name is touched.
    void DeleteKey(const String& sectionName, const String& key)
    {
        Section* section = Find(sectionName);
        if (section == nullptr)
            return;
        const String folded = FoldedName(key);
        // The test for an empty key keeps comments, blank and unknown lines from being matched.
        std::erase_if(section->lines, [&](const Line& line)
                      { return !line.key.empty() && FoldedName(line.key) == folded; });
        section->Reindex();
    }

    // Lists names in file order, with the spelling of the first occurrence, and a repeated section
    // once.
    std::vector<String> SectionNames() const
    {
        std::vector<String> names;
        for (size_t i = 1; i < sections_.size(); ++i)
            if (firstSection_.at(FoldedName(sections_[i].name)) == i)
                names.push_back(sections_[i].name);
        return names;
    }

    std::vector<const Line*> Entries(const String& sectionName)
    {
        std::vector<const Line*> entries;
        if (const Section* section = Find(sectionName))
            for (size_t i = 0; i < section->lines.size(); ++i)
                if (section->IsFirstOfItsKey(i))
                    entries.push_back(&section->lines[i]);
        return entries;
    }

private:
    // Text after the ']' is ignored for the name but stays in the header: "[Main] ; note" has its
    // ']' at 5, so four characters from 1 give "Main". A '[' without ']' is handled as an ordinary
    // line.
    void AddLine(const String& raw)
    {
        const String trimmed = Trim(raw);
        const size_t close = trimmed.find(L']');
        if (!trimmed.empty() && trimmed[0] == L'[' && close != String::npos)
        {
            AppendSection(Section{Trim(trimmed.substr(1, close - 1)), raw, {}, {}});
            return;
        }
        // Until a header has been met, back() is the preamble.
        sections_.back().AddLine(ParseLine(raw));
    }

    Section& AddSection(const String& name)
    {
        const Section& last = sections_.back();
        // Separates the new header by one blank line, unless the last line is blank already or the
        // document is still empty. The second part covers a last section that consists of its
        // header alone.
        const bool needsBlank = (!last.lines.empty() && !Trim(last.lines.back().raw).empty()) ||
                                (last.lines.empty() && sections_.size() > 1);
        if (needsBlank)
            sections_.back().lines.push_back(Line{});
        AppendSection(Section{Trim(name), L"[" + Trim(name) + L"]", {}, {}});
        return sections_.back();
    }

    // The index entry comes first, while size() is still the position of the new section.
    void AppendSection(Section section)
    {
        firstSection_.try_emplace(FoldedName(section.name), sections_.size());
        sections_.push_back(std::move(section));
    }

    void ReindexSections()
    {
        firstSection_.clear();
        // Starts at 1 so that an empty name can never find the preamble.
        for (size_t i = 1; i < sections_.size(); ++i)
            firstSection_.try_emplace(FoldedName(sections_[i].name), i);
    }

    // sections_[0] is the nameless preamble.
    std::vector<Section> sections_ = std::vector<Section>(1);
    TNameIndex firstSection_;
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
    // No existing file has size -1, so the defaults stand for a missing file, and two missing
    // results compare equal.
    off_t size = -1;
    int64_t modifiedNs = -1;
    bool operator==(const FileIdentity&) const = default;
};

// An atomic rewrite renames a new file into place, so the inode tells versions apart even when
// size and time agree.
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

// A key that is present with an empty value returns that empty value, not the default.
String TCustomIniFile::ReadString(const String& section, const String& ident,
                                  const String& defaultValue)
{
    const Line* line = Document().Lookup(section, ident);
    return line != nullptr ? line->value : defaultValue;
}

void TCustomIniFile::WriteString(const String& section, const String& ident, const String& value)
{
    // For TIniFile, Document() first picks up what others wrote, so saving the whole document
    // keeps their changes.
    Document().Write(section, ident, value);
    Changed();
}

int TCustomIniFile::ReadInteger(const String& section, const String& ident, int defaultValue)
{
    // A missing key is read as empty text, which is no number and so gives the default too.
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
    // The invariant format is tried first because WriteFloat writes it; the locale's format is for
    // text such as "1,5" typed by hand.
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
    // Built from the trimmed parts, so "Width = 10" is listed as "Width=10".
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
    // Reached even when no section matched, so TIniFile writes the file in that case too.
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
    // Null before the first access and after a failed write; both make Document() load.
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
        // Stores the identity taken before loading. If the file changes during the load, the next
        // access sees a difference and reads again.
        cache_->identity = now;
    }
    return *cache_->document;
}

// Works on the cached document directly: asking Document() here could reload the file and lose the
// change just made. The caller must therefore have called Document() before.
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
    // The write gave the file a new identity; without taking it over, the next access would reload
    // our own output.
    cache_->identity = IdentityOf(FileName());
}

// ---- TMemIniFile ----

TMemIniFile::TMemIniFile(const String& fileName)
    : TCustomIniFile(fileName), document_(LoadDocument(fileName))
{
}
TMemIniFile::TMemIniFile(const String& fileName, const String& text)
    : TCustomIniFile(fileName), document_(std::make_unique<TIniDocument>())
{
    document_->Parse(text);
}
TMemIniFile::~TMemIniFile() = default;

// Writes the whole document without looking at the file again, so it replaces whatever the file
// holds by then.
void TMemIniFile::UpdateFile()
{
    WriteDocument(*document_);
}

// The file keeps its contents until UpdateFile.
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
    // Parse clears first, so the lines replace the document and are not merged into it.
    document_->Parse(lines.Text());
}
