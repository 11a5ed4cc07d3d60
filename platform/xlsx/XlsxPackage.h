#pragma once
// The zip package behind a workbook: its parts by name, in the order they were stored. A part
// read from a file stays in that file's compressed form until someone reads or replaces it,
// and is written back as those compressed bytes. Reading is bounded: a part may inflate to at
// most MaxRatio times its compressed size (or MinAllowance), everything read from one package
// to at most TotalBudget, and a part parsed as a whole tree to at most MaxTreeBytes; the
// directory's stated sizes are never trusted, parts are read in pieces to their real end.
// A deflated part read to its end is indexed (XlsxDeflate.h), so that a few edits of it are
// saved with its untouched blocks copied as stored.

#include "platform/core/Exceptions.h"
#include "platform/xlsx/XlsxDeflate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A workbook that cannot be read or written; the message names the file and the reason. When
// the system refused the file itself, the message says what could not be done and SystemError
// holds the errno: its reason is for the caller to word, in the user's language.
class EXlsxError : public Exception
{
public:
    using Exception::Exception;
    EXlsxError(String message, String fileName, int systemError)
        : Exception(std::move(message)), fileName_(std::move(fileName)), systemError_(systemError)
    {
    }
    const String& FileName() const { return fileName_; }
    int SystemError() const { return systemError_; } // 0: the message gives the reason

private:
    String fileName_;
    int systemError_ = 0;
};

// Why a part cannot be read, in the words of the package and of its streams alike.
inline constexpr const wchar_t* XlsxDamagedReason = L"Ein Teil der Arbeitsmappe ist beschädigt";
inline constexpr const wchar_t* XlsxNoMemoryReason = L"Der Arbeitsspeicher reicht nicht aus";
// "Der Teil NAME ist beschädigt: REASON".
String DamagedPartMessage(const std::string& name, const String& reason);

class TXlsxPackage
{
public:
    static constexpr uint64_t MaxRatio = 250;
    static constexpr uint64_t MinAllowance = uint64_t{1} << 20;
    static constexpr uint64_t TotalBudget = uint64_t{2} << 30;
    static constexpr uint64_t MaxTreeBytes = uint64_t{32} << 20;
    // The file is held in memory while the package lives; a larger one holds more than its
    // parts may inflate to, and is refused before a byte of it is read.
    static constexpr uint64_t MaxFileBytes = TotalBudget;

    // An empty package.
    TXlsxPackage();
    // Reads the directory of a zip file (no part is inflated yet); EXlsxError when it is no
    // readable zip or larger than MaxFileBytes.
    static std::unique_ptr<TXlsxPackage> Read(const String& fileName);
    ~TXlsxPackage();
    TXlsxPackage(const TXlsxPackage&) = delete;
    TXlsxPackage& operator=(const TXlsxPackage&) = delete;

    bool Has(std::string_view name) const;
    // Every part's name, in order.
    std::vector<std::string> PartNames() const;
    // The whole part for parsing as a tree: at most MaxTreeBytes.
    std::string ReadPart(std::string_view name);
    // The part's bytes as stored (or as last set by SetPart), in pieces of a few hundred KB.
    using TReader = TPieceReader;
    std::unique_ptr<TReader> OpenPart(std::string_view name);
    // Makes a reader of a part's new bytes, once for every save.
    using TWriter = std::function<std::unique_ptr<TReader>()>;

    // Adds a part or replaces its bytes.
    void SetPart(std::string name, std::string bytes);
    // Replaces a part's bytes by what writer hands out while the package is saved.
    void SetPartWriter(std::string_view name, TWriter writer);
    // Saves a part as its bytes with these edits.
    void SetPartEdits(std::string_view name, std::vector<TDeflateEdit> edits);
    // The zip file of every part in order: unchanged parts as they were stored, new ones
    // compressed.
    std::string ZipBytes();

    // Names the file in messages ("" for a new package).
    const String& FileName() const { return fileName_; }

    struct TEntry;

private:
    TEntry* Find(std::string_view name);
    const TEntry* Find(std::string_view name) const;
    // The entry's stored bytes as libzip reads them: inflated, or as compressed.
    std::unique_ptr<TReader> OpenStored(const TEntry& entry, bool compressed);
    [[noreturn]] void Fail(const String& reason) const;

    String fileName_;
    std::string fileBytes_;
    struct TArchive;
    std::unique_ptr<TArchive> archive_;
    std::vector<std::unique_ptr<TEntry>> entries_;
    uint64_t inflated_ = 0; // bytes read from all parts so far, for TotalBudget
};
