#pragma once
// Ini files. Section and key names compare without regard to case, values are trimmed, the
// first occurrence of a section or key wins, ';' comment lines and unknown lines are kept when
// the file is rewritten. Files are read in every text encoding of TextCodec.h with CR LF or LF
// line ends and written in UTF-8 with LF; every rewrite is atomic (temporary file, rename).
// A missing or unreadable file reads as empty, so every read returns its default.
// TIniFile writes each value through at once, TMemIniFile keeps changes until UpdateFile.

#include "platform/core/Classes.h"

#include <memory>

class TIniDocument;

class TCustomIniFile : public TObject
{
    VX_CLASS(TCustomIniFile, TObject)
public:
    explicit TCustomIniFile(const String& fileName);
    ~TCustomIniFile() override;
    TCustomIniFile(const TCustomIniFile&) = delete;
    TCustomIniFile& operator=(const TCustomIniFile&) = delete;

    const String& FileName() const { return fileName_; }

    String ReadString(const String& section, const String& ident, const String& defaultValue);
    // Writing fails with EIniFileException when the file cannot be written.
    void WriteString(const String& section, const String& ident, const String& value);
    // Decimal or "0x" hexadecimal; any other text gives the default.
    int ReadInteger(const String& section, const String& ident, int defaultValue);
    void WriteInteger(const String& section, const String& ident, int value);
    // Read as an integer: 0 is false, any other integer true, other texts the default.
    bool ReadBool(const String& section, const String& ident, bool defaultValue);
    void WriteBool(const String& section, const String& ident, bool value); // "1" / "0"
    // Written with '.', read with '.' or the locale's separator.
    double ReadFloat(const String& section, const String& ident, double defaultValue);
    void WriteFloat(const String& section, const String& ident, double value);

    // The keys of a section, the section names, or the section's "key=value" lines; the
    // target list is cleared first.
    void ReadSection(const String& section, TStrings& keys);
    void ReadSections(TStrings& sections);
    void ReadSectionValues(const String& section, TStrings& values);
    bool SectionExists(const String& section);
    bool ValueExists(const String& section, const String& ident);
    void EraseSection(const String& section);
    void DeleteKey(const String& section, const String& ident);
    // TMemIniFile: writes the file. TIniFile: nothing left to write.
    virtual void UpdateFile() = 0;

protected:
    // The current document for reading (TIniFile reloads it when the file changed).
    virtual TIniDocument& Document() = 0;
    // Called after every change of the document.
    virtual void Changed() = 0;
    // Writes the document; EIniFileException on failure.
    void WriteDocument(TIniDocument& document);

private:
    String fileName_;
};

class TIniFile : public TCustomIniFile
{
    VX_CLASS(TIniFile, TCustomIniFile)
public:
    explicit TIniFile(const String& fileName);
    ~TIniFile() override;
    void UpdateFile() override {}

protected:
    TIniDocument& Document() override;
    void Changed() override;

private:
    struct Cache;
    std::unique_ptr<Cache> cache_;
};

class TMemIniFile : public TCustomIniFile
{
    VX_CLASS(TMemIniFile, TCustomIniFile)
public:
    // Reads the whole file now.
    explicit TMemIniFile(const String& fileName);
    // The text of fileName as the caller has read it; the file is not looked at.
    TMemIniFile(const String& fileName, const String& text);
    ~TMemIniFile() override;
    void UpdateFile() override;
    void Clear();
    // The file's lines as they would be written, and replacing them.
    void GetStrings(TStrings& lines);
    void SetStrings(const TStrings& lines);

protected:
    TIniDocument& Document() override { return *document_; }
    void Changed() override {}

private:
    std::unique_ptr<TIniDocument> document_;
};
