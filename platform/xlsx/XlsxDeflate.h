#pragma once
// Raw deflate streams (the compressed data of zip entries) read so that they can be continued.
// While a stream is inflated, the end of every deflate block is noted: its bit in the
// compressed data, its offset in the inflated data and the CRC-32 of the data before it; at a
// few of those places the 32 KB before it are kept too, to inflate again from there. A stream
// with a few ranges of its data replaced is then written as the compressed bytes of its longest
// run of untouched blocks copied as they are, and only the data before and after that run
// compressed anew: the new data before it ends on a byte (a sync flush) where the run begins on
// one, and the new data after it continues from the run's last bits with its last 32 KB as the
// dictionary. Blocks refer at most 32 KB back, so the run must begin that far after an edit.

#include "platform/core/String.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Bytes handed out in pieces.
class TPieceReader
{
public:
    virtual ~TPieceReader() = default;
    // Appends the next piece to out (possibly nothing); false at the end. Raises EXlsxError on
    // failure.
    virtual bool Next(std::string& out) = 0;
};

// Bytes in memory, handed out in pieces of at most pieceBytes.
class TBytesReader : public TPieceReader
{
public:
    TBytesReader(const std::string& bytes, size_t pieceBytes)
        : bytes_(bytes), pieceBytes_(pieceBytes)
    {
    }
    bool Next(std::string& out) override;

private:
    const std::string& bytes_;
    size_t pieceBytes_ = 0;
    size_t done_ = 0;
};

// A new reader of a stream's compressed bytes from their start, for each pass over them.
using TCompressedBytes = std::function<std::unique_ptr<TPieceReader>()>;

// Replaces the inflated bytes [begin, end) by text. Edits rise and do not overlap.
struct TDeflateEdit
{
    uint64_t begin = 0, end = 0;
    std::string text;
};

// Applies edits to inflated bytes that come in order from some offset on.
class TEditedBytes
{
public:
    TEditedBytes(const std::vector<TDeflateEdit>& edits, uint64_t from);
    // The next stored bytes, edited, appended to out.
    void Add(std::string_view bytes, std::string& out);
    // The stored bytes ended: the edits there go out; false when an edit lay beyond the end.
    bool Finish(std::string& out);

private:
    const std::vector<TDeflateEdit>& edits_;
    size_t next_ = 0;
    uint64_t position_ = 0; // of the next stored byte
    uint64_t skipTo_ = 0;
};

struct TDeflateIndex
{
    struct TPoint
    {
        uint64_t bit = 0;    // in the compressed data
        uint64_t offset = 0; // in the inflated data
        uint32_t crc = 0;    // of the inflated data before offset
    };
    struct TWindow
    {
        TPoint point;
        std::string bytes; // the up to 32 KB of inflated data before it
    };
    std::vector<TPoint> points;   // the start and every block's end, rising
    std::vector<TWindow> windows; // at the start and then about every span
    TPoint end;                   // of the stream
    uint64_t compressedBytes = 0;
};

// Inflates a raw deflate stream in pieces, indexing it as it goes. name is for messages.
class TInflatingReader : public TPieceReader
{
public:
    TInflatingReader(std::unique_ptr<TPieceReader> compressed, std::string name);
    ~TInflatingReader() override;
    bool Next(std::string& out) override;
    // Once Next returned false: the CRC-32 of the whole data and the index.
    uint32_t Crc() const { return crc_; }
    std::unique_ptr<TDeflateIndex> TakeIndex() { return std::move(index_); }

private:
    void NoteBlockEnd(std::string_view produced);
    [[noreturn]] void Damaged() const;

    struct TStream;
    std::unique_ptr<TStream> stream_;
    std::unique_ptr<TPieceReader> compressed_;
    std::string name_;
    std::string input_;
    std::string recent_; // the last 32 KB of the pieces handed out before this one
    uint64_t span_;      // between kept windows
    size_t pieceBytes_ = 8192;
    uint32_t crc_ = 0;
    std::unique_ptr<TDeflateIndex> index_;
    bool inputEnded_ = false;
    bool ended_ = false;
};

// A stream continued past edits: head + stored bytes [copyBegin, copyEnd) + tail.
struct TContinuedStream
{
    std::string head, tail; // compressed anew
    uint64_t copyBegin = 0, copyEnd = 0;
    uint64_t size = 0; // inflated
    uint32_t crc = 0;
    uint64_t CompressedSize() const { return head.size() + (copyEnd - copyBegin) + tail.size(); }
};

// The edited stream, or nothing when no run of untouched blocks is long enough to copy or when
// the stream made does not inflate across its joins to the edited data (then the part has to be
// compressed whole).
std::optional<TContinuedStream> ContinueStream(const TDeflateIndex& index,
                                               const std::vector<TDeflateEdit>& edits,
                                               const TCompressedBytes& compressed,
                                               const std::string& name);

// The compressed bytes of a continued stream, in pieces.
std::unique_ptr<TPieceReader> ContinuedStreamReader(const TContinuedStream& stream,
                                                    const TCompressedBytes& compressed,
                                                    const std::string& name);
