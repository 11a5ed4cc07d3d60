// Reading and writing the zip package on libzip. The file's bytes stay in memory while the
// package lives, so the archive can hand out its compressed entries for the copy at save.

#include "platform/xlsx/XlsxPackage.h"

#include "platform/core/FileIO.h"
#include "platform/core/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <zip.h>

namespace
{

// Upper bound for the buffer that TZipFileReader fills in one call, and the piece size OpenPart
// gives TBytesReader. Limits are checked after each piece, so this also bounds how far a stored
// part read through libzip can overshoot one.
constexpr size_t PieceBytes = 256 * 1024;
// No workbook of ours or of another program has nearly as many parts.
constexpr zip_int64_t MaxEntries = 100000;

// Drops an archive without writing it, which is right both for the archive opened read-only and
// for a new one given up before zip_close succeeded. After a successful zip_close the handle is
// already freed, so ZipBytes has to release it from this owner first.
struct ZipCloser
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// libzip's reasons in the program's language.
String ZipReason(int code)
{
    switch (code)
    {
    case ZIP_ER_NOZIP:
        return L"Die Datei ist keine Arbeitsmappe (kein ZIP-Archiv)";
    case ZIP_ER_INCONS:
        return L"Das ZIP-Archiv der Arbeitsmappe ist in sich widersprüchlich";
    case ZIP_ER_EXISTS:
        return L"Die Arbeitsmappe enthält zwei Teile mit demselben Namen";
    case ZIP_ER_MULTIDISK:
        return L"Die Arbeitsmappe ist ein ZIP-Archiv, das auf mehrere Dateien verteilt ist";
    case ZIP_ER_NOENT:
        return L"Ein Teil der Arbeitsmappe fehlt";
    case ZIP_ER_CRC:
        return String(XlsxDamagedReason) + L" (Prüfsumme falsch)";
    case ZIP_ER_COMPNOTSUPP:
        return L"Ein Teil der Arbeitsmappe ist mit einem unbekannten Verfahren gepackt";
    // No password is set on the archive, so an encrypted part ends here. Read leaves deflated
    // false for such a part, which sends it through libzip's own decoding, where these codes
    // arise.
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return L"Die Arbeitsmappe ist verschlüsselt";
    case ZIP_ER_MEMORY:
        return XlsxNoMemoryReason;
    case ZIP_ER_EOF:
        return String(XlsxDamagedReason) + L" (die Datei endet zu früh)";
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL:
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
        return XlsxDamagedReason;
    default:
        // The rest (a closed archive, a wrong argument, ...) are faults of our own use of it.
        return L"Die ZIP-Bibliothek meldet einen inneren Fehler (Nummer " + IntToStr(code) + L")";
    }
}

// Takes over the error: the code is read first because zip_error_fini ends the error's life. Each
// zip_error_t can therefore be passed here once, and must not be finished again afterwards.
String ZipReason(zip_error_t* error)
{
    const String reason = ZipReason(zip_error_code_zip(error));
    zip_error_fini(error);
    return reason;
}

// The error belongs to the archive and stays valid with it, so unlike the overload for a
// zip_error_t this one finishes nothing.
String ZipReason(zip_t* archive)
{
    return ZipReason(zip_error_code_zip(zip_get_error(archive)));
}

String MiB(uint64_t bytes)
{
    return MegabyteText(static_cast<int64_t>(bytes)) + L" MB";
}

// Reads errno as the failed file call left it, so it has to be called before anything else that
// could set errno.
[[noreturn]] void RefuseUnreadable(const String& fileName)
{
    throw EXlsxError(L"Die Datei kann nicht gelesen werden", fileName, errno);
}

// A zip ends with its end record (a signature and 18 bytes more), followed only by the
// archive's comment of at most 65535 bytes; where the last bytes hold no such signature,
// libzip finds no zip either. Looking there first refuses a file that is no zip at the cost of
// those bytes, not of reading all of it. A file larger than a package may be is left to the
// whole read, which names its size.
void RefuseUnlessZipEnd(const String& fileName, uint64_t maxBytes)
{
    constexpr size_t endRecordBytes = 22;
    constexpr size_t maxCommentBytes = 0xffff;
    constexpr std::string_view signature("PK\x05\x06", 4);
    std::string end;
    uint64_t size = 0;
    if (!ReadFileTail(fileName, endRecordBytes + maxCommentBytes, maxBytes, end, size))
        RefuseUnreadable(fileName);
    // Read then goes on to ReadFileBytes, whose EFBIG branch reports the size. Throwing here would
    // give such a file the message that it is no zip.
    if (size > maxBytes)
        return;
    // The signature counts where the rest of the record fits after it.
    if (end.size() < endRecordBytes ||
        std::string_view(end)
                .substr(0, end.size() - endRecordBytes + signature.size())
                .find(signature) == std::string_view::npos)
        throw EXlsxError(ZipReason(ZIP_ER_NOZIP));
}

} // namespace

// Keeps the libzip handle out of the header, so that users of the package need not include zip.h.
struct TXlsxPackage::TArchive
{
    std::unique_ptr<zip_t, ZipCloser> zip;
};

// One part and what will be saved for it. ZipBytes looks at writer and edits first, then at bytes,
// and copies the stored part if none is set. Entries are held by unique_ptr, so their addresses
// stay the same when the list grows; the callbacks made in OpenPart and ZipBytes keep such
// pointers.
struct TXlsxPackage::TEntry
{
    std::string name;
    // SetPart makes a new part with hasBytes set, and nothing clears that flag. OpenPart and
    // ZipBytes test it before they use this index, so -1 does not reach libzip.
    zip_int64_t source = -1; // index in the read archive; -1 for a new part
    uint64_t compressedSize = 0;
    bool deflated = false; // stored deflated and not encrypted: we inflate it ourselves
    bool hasCrc = false;
    uint32_t crc = 0;
    // Set only for a part that was inflated by TInflatingReader and whose CRC-32 matched where one
    // was stated. Its offsets describe the stored part, not bytes set later.
    std::unique_ptr<TDeflateIndex> index; // once the stored part was read to its end
    bool hasBytes = false;                // bytes replace the stored part
    std::string bytes;
    TXlsxPackage::TWriter writer;                   // replaces both at save
    std::optional<std::vector<TDeflateEdit>> edits; // or these edits of them
};

namespace
{

// A stored entry as libzip reads it, in pieces.
class TZipFileReader : public TXlsxPackage::TReader
{
public:
    // The buffer follows the compressed size between 4096 bytes and PieceBytes: 1000 compressed
    // bytes give 4096, 50000 give 50000, and 1000000 give 262144. A package of many small parts
    // thus does not allocate a full piece for each. The reader owns file and closes it.
    TZipFileReader(zip_file_t* file, std::string name, uint64_t compressedSize,
                   std::function<void(const String&)> fail)
        : file_(file), name_(std::move(name)), fail_(std::move(fail)),
          pieceBytes_(static_cast<size_t>(std::clamp<uint64_t>(compressedSize, 4096, PieceBytes)))
    {
    }

    bool Next(std::string& out) override
    {
        if (buffer_.empty())
            buffer_.resize(pieceBytes_);
        // zip_fread returns 0 at the end of the data and a negative number on failure, and may
        // return less than was asked for. Only 0 ends the part; a short piece does not.
        const zip_int64_t n = zip_fread(file_.get(), buffer_.data(), buffer_.size());
        if (n < 0)
        {
            fail_(DamagedPartMessage(
                name_, ZipReason(zip_error_code_zip(zip_file_get_error(file_.get())))));
        }
        out.append(buffer_.data(), static_cast<size_t>(n));
        return n != 0;
    }

private:
    std::unique_ptr<zip_file_t, ZipFileCloser> file_;
    std::string name_;
    std::function<void(const String&)> fail_;
    size_t pieceBytes_; // as much as the compressed part, if that is less
    std::vector<char> buffer_;
};

// A part of the read archive, inflated in pieces and counted against the limits; ended runs
// once it was read to its end.
class TEntryReader : public TXlsxPackage::TReader
{
public:
    // total is the package's own counter, kept by reference, so the package must outlive the
    // reader. allowed is fixed at opening, whereas total grows with what every reader hands out.
    TEntryReader(std::unique_ptr<TXlsxPackage::TReader> inflated, std::string name,
                 uint64_t allowed, uint64_t& total, std::function<void(const String&)> fail,
                 std::function<void()> ended)
        : inflated_(std::move(inflated)), name_(std::move(name)), allowed_(allowed), total_(total),
          fail_(std::move(fail)), ended_(std::move(ended))
    {
    }

    bool Next(std::string& out) override
    {
        // Keeps ended_ from running a second time when a caller asks again after the end.
        if (done_)
            return false;
        const size_t before = out.size();
        done_ = !inflated_->Next(out);
        const uint64_t n = out.size() - before;
        // Both counts grow by what was really appended to out, not by a size stated in the
        // archive. The check comes after the piece, so out may already hold up to one piece more
        // than allowed_ when fail_ throws.
        read_ += n;
        total_ += n;
        if (read_ > allowed_)
            fail_(L"Der Teil " + FromUtf8(name_) + L" entpackt sich auf mehr als " + MiB(allowed_) +
                  L" und damit weit mehr, als eine Arbeitsmappe dieser Größe enthalten kann");
        if (done_ && ended_)
            ended_();
        return !done_;
    }

private:
    std::unique_ptr<TXlsxPackage::TReader> inflated_;
    std::string name_;
    uint64_t allowed_;
    uint64_t read_ = 0;
    uint64_t& total_;
    std::function<void(const String&)> fail_;
    std::function<void()> ended_;
    bool done_ = false;
};

// The stored bytes of a part with edits applied, for a part that cannot be continued.
class TEditingReader : public TXlsxPackage::TReader
{
public:
    // edits is kept by reference inside edited_ and must outlive the reader. Offset 0 fits because
    // stored hands out the part from its beginning.
    TEditingReader(std::unique_ptr<TXlsxPackage::TReader> stored,
                   const std::vector<TDeflateEdit>& edits, std::string name)
        : stored_(std::move(stored)), edited_(edits, 0), name_(std::move(name))
    {
    }
    bool Next(std::string& out) override
    {
        if (ended_)
            return false;
        // Next appends, so without this the previous piece would go through edited_ again and
        // shift the position at which later edits apply.
        piece_.clear();
        if (stored_->Next(piece_))
        {
            edited_.Add(piece_, out);
            return true;
        }
        // Edits placed exactly at the end of the data have no stored byte after them to trigger
        // them, so they go out here. The call still returns true, and the following one reports
        // the end. An edit beyond the last stored byte means the edits do not fit this part.
        if (!edited_.Finish(out))
            throw EXlsxError(L"Der Teil " + FromUtf8(name_) + L" ist kein gültiges XML");
        ended_ = true;
        return true;
    }

private:
    std::unique_ptr<TXlsxPackage::TReader> stored_;
    TEditedBytes edited_;
    std::string name_;
    std::string piece_;
    bool ended_ = false;
};

} // namespace

String DamagedPartMessage(const std::string& name, const String& reason)
{
    return L"Der Teil " + FromUtf8(name) + L" ist beschädigt: " + reason;
}

TXlsxPackage::TXlsxPackage() : archive_(std::make_unique<TArchive>())
{
}

TXlsxPackage::~TXlsxPackage() = default;

void TXlsxPackage::Fail(const String& reason) const
{
    throw EXlsxError(reason);
}

std::unique_ptr<TXlsxPackage> TXlsxPackage::Read(const String& fileName)
{
    // The constructor is called directly and the result kept in a unique_ptr, so each throw below
    // also frees the file's bytes and the archive.
    std::unique_ptr<TXlsxPackage> package(new TXlsxPackage());
    package->fileName_ = fileName;
    RefuseUnlessZipEnd(fileName, MaxFileBytes);
    int64_t size = 0;
    if (!ReadFileBytes(fileName, package->fileBytes_, MaxFileBytes, &size))
    {
        if (errno == EFBIG)
            throw EXlsxError(L"Die Datei " + fileName + L" ist " +
                             MiB(static_cast<uint64_t>(size)) +
                             L" groß; eine Arbeitsmappe hat höchstens " + MiB(MaxFileBytes));
        RefuseUnreadable(fileName);
    }
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip neither to free nor to take over the buffer: it reads straight from
    // fileBytes_, which must stay unchanged while the archive is open. The header declares
    // fileBytes_ before archive_, so the archive is destroyed first; swapping the two would leave
    // it with freed memory.
    zip_source_t* source =
        zip_source_buffer_create(package->fileBytes_.data(), package->fileBytes_.size(), 0, &error);
    if (source == nullptr)
        throw EXlsxError(ZipReason(&error));
    package->archive_->zip.reset(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!package->archive_->zip)
    {
        // zip_open_from_source takes the source over only when it succeeds; after a failure it is
        // still ours to free.
        zip_source_free(source);
        throw EXlsxError(ZipReason(&error));
    }
    zip_error_fini(&error);

    zip_t* archive = package->archive_->zip.get();
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    // Checked before the loop, so that a huge directory is refused before an entry is allocated
    // for each of its records.
    if (count > MaxEntries)
        throw EXlsxError(L"Die Arbeitsmappe besteht aus " + IntToStr(count) +
                         L" Teilen, weit mehr als eine Arbeitsmappe enthält");
    for (zip_int64_t i = 0; i < count; ++i)
    {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 ||
            stat.name == nullptr || (stat.valid & ZIP_STAT_COMP_SIZE) == 0)
            throw EXlsxError(L"Ein Eintrag des ZIP-Archivs ist unlesbar");
        // A name ending in a slash is a directory without data. It gets no entry, so PartNames
        // does not list it and a save does not write it.
        if (std::string_view(stat.name).ends_with('/'))
            continue;
        auto entry = std::make_unique<TEntry>();
        entry->name = stat.name;
        // Because directories are skipped, the place in entries_ can differ from libzip's index.
        // With "xl/" at 0 and "xl/workbook.xml" at 1, the workbook is entries_[0] but has source
        // 1.
        entry->source = i;
        entry->compressedSize = stat.comp_size;
        // Both facts must be stated as valid, not just hold the right value. Where either is
        // missing the part is read through libzip, which costs it the index but not its
        // readability.
        entry->deflated =
            (stat.valid & ZIP_STAT_COMP_METHOD) != 0 && stat.comp_method == ZIP_CM_DEFLATE &&
            (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method == ZIP_EM_NONE;
        entry->hasCrc = (stat.valid & ZIP_STAT_CRC) != 0;
        entry->crc = stat.crc;
        package->entries_.push_back(std::move(entry));
    }
    return package;
}

TXlsxPackage::TEntry* TXlsxPackage::Find(std::string_view name)
{
    // A linear search that returns the first entry of that name. Names are compared byte by byte,
    // so case matters.
    for (const auto& entry : entries_)
        if (entry->name == name)
            return entry.get();
    return nullptr;
}

const TXlsxPackage::TEntry* TXlsxPackage::Find(std::string_view name) const
{
    // The cast lets both overloads share one search; the other one changes nothing, and its result
    // becomes a pointer to const again here.
    return const_cast<TXlsxPackage*>(this)->Find(name);
}

bool TXlsxPackage::Has(std::string_view name) const
{
    return Find(name) != nullptr;
}

std::vector<std::string> TXlsxPackage::PartNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : entries_)
        names.push_back(entry->name);
    return names;
}

std::unique_ptr<TXlsxPackage::TReader> TXlsxPackage::OpenStored(const TEntry& entry,
                                                                bool compressed)
{
    // With ZIP_FL_COMPRESSED libzip hands out the raw deflate stream and does not check the CRC-32
    // of the inflated data, so whoever inflates it has to. Without the flag libzip decompresses
    // the part and checks it itself.
    zip_file_t* file = zip_fopen_index(archive_->zip.get(), static_cast<zip_uint64_t>(entry.source),
                                       compressed ? ZIP_FL_COMPRESSED : 0);
    if (file == nullptr)
        Fail(L"Der Teil " + FromUtf8(entry.name) + L" kann nicht gelesen werden: " +
             ZipReason(archive_->zip.get()));
    return std::make_unique<TZipFileReader>(file, entry.name, entry.compressedSize,
                                            [this](const String& reason) { Fail(reason); });
}

std::unique_ptr<TXlsxPackage::TReader> TXlsxPackage::OpenPart(std::string_view name)
{
    TEntry* entry = Find(name);
    if (entry == nullptr)
        Fail(L"Der Teil " + FromUtf8(std::string(name)) + L" fehlt");
    // Replaced bytes are in memory already and count against no limit. The reader refers to
    // entry->bytes, so SetPart must not be called for this part while the reader is in use. A
    // writer or edits set for the part are not seen here: they take effect at save.
    if (entry->hasBytes)
        return std::make_unique<TBytesReader>(entry->bytes, PieceBytes);
    // Up to 4194 compressed bytes the fixed minimum decides: 2000 * 250 is 500000, less than
    // 1048576. From 4195 on the ratio does: 100000 compressed bytes may inflate to 25000000.
    const uint64_t byRatio = std::max(MinAllowance, entry->compressedSize * MaxRatio);
    // inflated_ can pass the budget by part of a piece before a reader throws. Capping it first
    // keeps the unsigned subtraction from wrapping round to a huge remainder. Reading a part twice
    // counts twice.
    const uint64_t left = TotalBudget - std::min(TotalBudget, inflated_);
    if (left == 0)
        Fail(L"Die Arbeitsmappe entpackt sich auf mehr als " + MiB(TotalBudget));
    const auto fail = [this](const String& reason) { Fail(reason); };
    if (!entry->deflated)
        return std::make_unique<TEntryReader>(OpenStored(*entry, false), entry->name,
                                              std::min(byRatio, left), inflated_, fail, nullptr);
    auto inflating = std::make_unique<TInflatingReader>(OpenStored(*entry, true), entry->name);
    // The plain pointer stays good because the TEntryReader that owns the inflater also owns the
    // callback using it, and runs it when Next has returned false, which is when Crc and TakeIndex
    // may be called.
    TInflatingReader* inflater = inflating.get();
    return std::make_unique<TEntryReader>(
        std::move(inflating), entry->name, std::min(byRatio, left), inflated_, fail,
        [this, entry, inflater]()
        {
            // The checksum comes before the index is kept: an index of damaged data would let a
            // later save copy the damaged blocks. A part that is not read to its end keeps
            // whatever index it had before.
            if (entry->hasCrc && inflater->Crc() != entry->crc)
                Fail(DamagedPartMessage(entry->name, ZipReason(ZIP_ER_CRC)));
            entry->index = inflater->TakeIndex();
        });
}

std::string TXlsxPackage::ReadPart(std::string_view name)
{
    const std::unique_ptr<TReader> reader = OpenPart(name);
    std::string bytes;
    // The size is tested as the part grows, so a part that is too large is given up soon after the
    // limit instead of being inflated whole.
    while (reader->Next(bytes))
        if (bytes.size() > MaxTreeBytes)
            Fail(L"Der Teil " + FromUtf8(std::string(name)) + L" ist größer als " +
                 MiB(MaxTreeBytes));
    return bytes;
}

void TXlsxPackage::SetPart(std::string name, std::string bytes)
{
    // The name is looked up before it is moved into a new entry, which goes to the end of the list
    // and so to the end of the zip. A replaced part keeps its place.
    TEntry* entry = Find(name);
    if (entry == nullptr)
    {
        entries_.push_back(std::make_unique<TEntry>());
        entry = entries_.back().get();
        entry->name = std::move(name);
    }
    entry->hasBytes = true;
    // The last call decides what is saved. A writer or edits left from before would win over the
    // new bytes in ZipBytes.
    entry->writer = nullptr;
    entry->edits.reset();
    entry->bytes = std::move(bytes);
}

void TXlsxPackage::SetPartWriter(std::string_view name, TWriter writer)
{
    TEntry* entry = Find(name);
    if (entry == nullptr)
        Fail(L"Der Teil " + FromUtf8(std::string(name)) + L" fehlt");
    // The part's bytes and index stay as they are, so the writer can itself read the old content
    // through OpenPart while it makes the new one.
    entry->writer = std::move(writer);
    entry->edits.reset();
}

void TXlsxPackage::SetPartEdits(std::string_view name, std::vector<TDeflateEdit> edits)
{
    TEntry* entry = Find(name);
    if (entry == nullptr)
        Fail(L"Der Teil " + FromUtf8(std::string(name)) + L" fehlt");
    entry->writer = nullptr;
    // The offsets count in the bytes OpenPart hands out: those of SetPart if it was called,
    // otherwise the inflated stored part. An empty list still counts as edits, since the optional
    // then holds a value.
    entry->edits = std::move(edits);
}

namespace
{

// The libzip source of a part whose bytes a writer hands out while the archive is written:
// its data, or its deflated data of the size and CRC-32 stated.
struct TWriterSource
{
    // Called at each opening of the source, so it must give a reader that begins at the first byte
    // every time.
    TXlsxPackage::TWriter writer;
    bool deflated = false;
    uint64_t size = 0, compressedSize = 0;
    uint32_t crc = 0;
    std::unique_ptr<TXlsxPackage::TReader> reader;
    // Bytes taken from the reader; those before offset have already gone to libzip.
    std::string pending;
    size_t offset = 0;
    bool ended = false;
    // libzip carries only an error number, so the text of an exception is kept here for ZipBytes
    // to throw once zip_close has failed.
    String failure;
    zip_error_t error;
};

zip_int64_t WriterSourceCallback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd)
{
    auto* source = static_cast<TWriterSource*>(state);
    switch (cmd)
    {
    case ZIP_SOURCE_OPEN:
        // libzip is C code that an exception must not pass through, so an Exception is turned into
        // an error code here and in the read below.
        try
        {
            source->reader = source->writer();
            source->pending.clear();
            source->offset = 0;
            source->ended = false;
            return 0;
        }
        catch (const Exception& failure)
        {
            source->failure = failure.Message();
            zip_error_set(&source->error, ZIP_ER_READ, 0);
            return -1;
        }
    case ZIP_SOURCE_CLOSE:
        source->reader.reset();
        return 0;
    case ZIP_SOURCE_READ:
    {
        try
        {
            // Fills up until the request can be met or the reader has ended. A reader may append
            // nothing and still return true; going on in that case matters, because libzip takes a
            // result of 0 as the end of the data. With 6 bytes left and 16 wanted, the used bytes
            // are dropped and further pieces are appended behind the 6.
            while (source->pending.size() - source->offset < length && !source->ended)
            {
                source->pending.erase(0, source->offset);
                source->offset = 0;
                source->ended = !source->reader->Next(source->pending);
            }
        }
        catch (const Exception& failure)
        {
            source->failure = failure.Message();
            zip_error_set(&source->error, ZIP_ER_READ, 0);
            return -1;
        }
        const size_t n = std::min<size_t>(length, source->pending.size() - source->offset);
        std::copy_n(source->pending.data() + source->offset, n, static_cast<char*>(data));
        source->offset += n;
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_STAT:
    {
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        // Stating the deflate method with the sizes and the CRC-32 makes libzip store the bytes as
        // they come instead of compressing them again. For a plain writer nothing is stated, and
        // libzip finds the size and checksum while it compresses.
        if (source->deflated)
        {
            stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD |
                           ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
            stat->size = source->size;
            stat->comp_size = source->compressedSize;
            stat->comp_method = ZIP_CM_DEFLATE;
            stat->encryption_method = ZIP_EM_NONE;
            stat->crc = source->crc;
        }
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
        // Ends the error but not the state, which belongs to the list in ZipBytes.
        zip_error_fini(&source->error);
        return 0;
    // Seeking is not offered, as a reader only goes forward. The -1 ends the argument list.
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
    default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace

std::string TXlsxPackage::ZipBytes()
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (target == nullptr)
        throw EXlsxError(ZipReason(&error));
    zip_source_keep(target); // stays ours after the archive closes
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> targetOwner(target, &zip_source_free);
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open_from_source(target, ZIP_TRUNCATE, &error));
    if (!archive)
        throw EXlsxError(ZipReason(&error));
    zip_error_fini(&error);

    // The writers' states live until the archive is closed; libzip frees only its sources.
    std::vector<std::unique_ptr<TWriterSource>> writers;
    std::vector<std::unique_ptr<TContinuedStream>> continued;
    // Adding a part only registers its source; the data is pulled later, in zip_close. Bytes set
    // by SetPart are passed without a copy and stored parts refer to the read archive, so neither
    // may change before then.
    for (const auto& entry : entries_)
    {
        zip_source_t* data = nullptr;
        bool fast = false;
        if (entry->writer || entry->edits)
        {
            writers.push_back(std::make_unique<TWriterSource>());
            TWriterSource& writer = *writers.back();
            zip_error_init(&writer.error);
            writer.writer = entry->writer;
            if (entry->edits)
            {
                TEntry* edited = entry.get();
                // Gives a fresh reader of the raw deflate data at each call, since ContinueStream
                // and later the writer each pass over it. It is called only where an index exists,
                // and only deflated parts get one.
                const TCompressedBytes stored = [this, edited]
                { return OpenStored(*edited, true); };
                std::optional<TContinuedStream> stream;
                // After SetPart the index describes data that is no longer the part's. Such a
                // part, one without an index and one ContinueStream gives up on are all edited as
                // plain data and compressed whole.
                if (!edited->hasBytes && edited->index)
                    stream = ContinueStream(*edited->index, *edited->edits, stored, edited->name);
                if (stream)
                {
                    // The stream lives on the heap, so the pointer held by the writer survives
                    // growth of the list.
                    continued.push_back(std::make_unique<TContinuedStream>(std::move(*stream)));
                    const TContinuedStream* next = continued.back().get();
                    writer.writer = [next, stored, edited]
                    { return ContinuedStreamReader(*next, stored, edited->name); };
                    writer.deflated = true;
                    writer.size = next->size;
                    // The three lengths together: a head of 300 bytes, 50000 copied and a tail of
                    // 200 make 50500. The size and CRC-32 beside it are those of the edited data
                    // once inflated.
                    writer.compressedSize = next->CompressedSize();
                    writer.crc = next->crc;
                }
                else
                    writer.writer = [this, edited]() -> std::unique_ptr<TReader> {
                        return std::make_unique<TEditingReader>(OpenPart(edited->name),
                                                                *edited->edits, edited->name);
                    };
            }
            data = zip_source_function(archive.get(), &WriterSourceCallback, &writer);
            // A continued stream is compressed already, so setting a level applies only to data
            // that libzip still has to deflate.
            fast = !writer.deflated;
        }
        else if (entry->hasBytes)
            data = zip_source_buffer(archive.get(), entry->bytes.data(), entry->bytes.size(), 0);
        else
            data =
                zip_source_zip(archive.get(), archive_->zip.get(),
                               static_cast<zip_uint64_t>(entry->source), ZIP_FL_COMPRESSED, 0, -1);
        // zip_file_add takes the source over only on success. On failure it is freed below, where
        // a null from a source that could not be made does no harm.
        const zip_int64_t index = data == nullptr
                                      ? -1
                                      : zip_file_add(archive.get(), entry->name.c_str(), data,
                                                     ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0)
        {
            zip_source_free(data);
            throw EXlsxError(ZipReason(archive.get()));
        }
        // A streamed part is the large sheet: the fastest level keeps a save near the cost of
        // its new rows; the size it adds is small next to the part's XML.
        if (fast)
            zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index),
                                     ZIP_CM_DEFLATE, 1);
    }
    // All writers run inside this call. Their own message comes first, because libzip would report
    // just a read error, which ZipReason words as a damaged part.
    if (zip_close(archive.get()) != 0)
    {
        for (const auto& writer : writers)
            if (!writer->failure.empty())
                throw EXlsxError(writer->failure);
        throw EXlsxError(ZipReason(archive.get()));
    }
    // The successful zip_close has freed the archive, so the owner must let go of it or it would
    // be discarded a second time.
    archive.release();

    zip_stat_t stat;
    zip_stat_init(&stat);
    // The finished zip lies in target, which the extra reference has kept alive. Its size is known
    // only now, and it has to be opened anew for reading.
    if (zip_source_stat(target, &stat) != 0 || zip_source_open(target) != 0)
        throw EXlsxError(L"Das geschriebene ZIP-Archiv kann nicht gelesen werden");
    std::string bytes(static_cast<size_t>(stat.size), '\0');
    const zip_int64_t read = zip_source_read(target, bytes.data(), stat.size);
    zip_source_close(target);
    // A short or failed read is an error, as the rest of the string would still hold its zero
    // filling.
    if (read != static_cast<zip_int64_t>(stat.size))
        throw EXlsxError(L"Das geschriebene ZIP-Archiv kann nicht gelesen werden");
    return bytes;
}
