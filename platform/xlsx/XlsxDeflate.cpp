// Inflating with zlib block by block (Z_BLOCK reports each block's end in data_type) and
// continuing a stream at a block's end (deflatePrime for its last bits, deflateSetDictionary
// for the data a block may refer back to).

#include "platform/xlsx/XlsxDeflate.h"

#include "platform/xlsx/XlsxPackage.h"

#include <algorithm>
#include <zlib.h>

namespace
{

constexpr size_t WindowBytes = 32768;
constexpr size_t StreamPieceBytes = 256 * 1024;
// Windows are kept about every span of inflated data; when there are more than MaxWindows, every
// other goes and the span doubles, so a part of any size keeps at most 1 MB of them.
constexpr uint64_t FirstSpan = uint64_t{1} << 20;
constexpr size_t MaxWindows = 32;
constexpr size_t MaxPoints = size_t{1} << 16;
// A shorter run of untouched blocks is not worth the blocks compressed anew around it.
constexpr uint64_t MinRun = 2 * WindowBytes;

using TPoint = TDeflateIndex::TPoint;

[[noreturn]] void Damaged(const std::string& name)
{
    throw EXlsxError(DamagedPartMessage(name, XlsxDamagedReason));
}

// The last WindowBytes of a followed by b.
std::string LastWindow(std::string_view a, std::string_view b)
{
    if (b.size() >= WindowBytes)
        return std::string(b.substr(b.size() - WindowBytes));
    std::string window(a.substr(a.size() - std::min(a.size(), WindowBytes - b.size())));
    window.append(b);
    return window;
}

template <typename T> void DropEveryOther(std::vector<T>& items)
{
    size_t kept = 0;
    for (size_t i = 0; i < items.size(); i += 2)
        items[kept++] = std::move(items[i]);
    items.resize(kept);
}

// A raw (headerless) inflate stream.
struct TRawInflate
{
    z_stream z{};
    TRawInflate()
    {
        if (inflateInit2(&z, -15) != Z_OK)
            throw EXlsxError(XlsxNoMemoryReason);
    }
    ~TRawInflate() { inflateEnd(&z); }
    TRawInflate(const TRawInflate&) = delete;
    TRawInflate& operator=(const TRawInflate&) = delete;
};

Bytef* Bytes(const char* data)
{
    return reinterpret_cast<Bytef*>(const_cast<char*>(data));
}

// Compresses raw deflate data into memory, counting what it took in.
class TDeflater
{
public:
    TDeflater()
    {
        if (deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) !=
            Z_OK)
            throw EXlsxError(XlsxNoMemoryReason);
    }
    ~TDeflater() { deflateEnd(&z_); }
    TDeflater(const TDeflater&) = delete;
    TDeflater& operator=(const TDeflater&) = delete;

    // Goes on from a stream whose data ended with dictionary and whose last byte holds bits
    // bits of it (the low ones of value).
    void Continue(std::string_view dictionary, int bits, int value)
    {
        deflateSetDictionary(&z_, Bytes(dictionary.data()), static_cast<uInt>(dictionary.size()));
        if (bits > 0)
            deflatePrime(&z_, bits, value);
    }
    void Add(std::string_view bytes)
    {
        crc = static_cast<uint32_t>(
            crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
        size += bytes.size();
        Run(bytes, Z_NO_FLUSH);
    }
    // Ends a block on a byte.
    void Flush() { Run({}, Z_SYNC_FLUSH); }
    uint64_t CompressedSize() const { return z_.total_out; }
    // Z_SYNC_FLUSH ends on a byte with the stream open, Z_FINISH ends it.
    std::string Finish(int flush)
    {
        Run({}, flush);
        out_.resize(z_.total_out);
        return std::move(out_);
    }
    uint32_t crc = 0;
    uint64_t size = 0;

private:
    void Run(std::string_view bytes, int flush)
    {
        z_.next_in = Bytes(bytes.data());
        z_.avail_in = static_cast<uInt>(bytes.size());
        do
        {
            if (out_.size() < z_.total_out + StreamPieceBytes / 4)
                out_.resize(z_.total_out + StreamPieceBytes);
            z_.next_out = reinterpret_cast<Bytef*>(out_.data()) + z_.total_out;
            z_.avail_out = static_cast<uInt>(out_.size() - z_.total_out);
            deflate(&z_, flush);
        } while (z_.avail_out == 0 || z_.avail_in > 0);
    }

    z_stream z_{};
    std::string out_;
};

// Inflates a stream from a kept window's point, handing each piece with its offset to sink
// until sink says it has enough (true) or the stream ends (false). The compressed
// byte at byteWanted is put in byte as soon as the piece holding it was read, which may be
// after the data before it went to sink.
bool InflateFrom(const TDeflateIndex::TWindow& from, const TCompressedBytes& compressed,
                 const std::string& name, uint64_t byteWanted, std::optional<uint8_t>& byte,
                 const std::function<bool(uint64_t offset, std::string_view piece)>& sink)
{
    TRawInflate inflater;
    z_stream& z = inflater.z;
    const std::unique_ptr<TPieceReader> reader = compressed();
    const uint64_t firstByte = from.point.bit / 8;
    const int used = static_cast<int>(from.point.bit % 8);
    uint64_t position = 0; // of input's first byte
    std::string input, output(StreamPieceBytes, '\0');
    uint64_t offset = from.point.offset;
    bool primed = false, inputEnded = false;
    for (;;)
    {
        if (z.avail_in == 0 && !inputEnded)
        {
            position += input.size();
            input.clear();
            inputEnded = !reader->Next(input);
            if (byteWanted >= position && byteWanted - position < input.size())
                byte = static_cast<uint8_t>(input[byteWanted - position]);
            uint64_t skip = 0;
            if (!primed)
            {
                if (position + input.size() <= firstByte)
                    continue;
                skip = firstByte - position;
                if (used > 0)
                    inflatePrime(&z, 8 - used, static_cast<unsigned char>(input[skip++]) >> used);
                if (!from.bytes.empty())
                    inflateSetDictionary(&z, Bytes(from.bytes.data()),
                                         static_cast<uInt>(from.bytes.size()));
                primed = true;
            }
            z.next_in = Bytes(input.data() + skip);
            z.avail_in = static_cast<uInt>(input.size() - skip);
            if (z.avail_in == 0)
                continue;
        }
        z.next_out = reinterpret_cast<Bytef*>(output.data());
        z.avail_out = static_cast<uInt>(output.size());
        const int result = inflate(&z, Z_NO_FLUSH);
        if ((result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) ||
            (result == Z_BUF_ERROR && inputEnded) || !primed)
            Damaged(name);
        const size_t produced = output.size() - z.avail_out;
        if (!sink(offset, std::string_view(output.data(), produced)))
            return true;
        offset += produced;
        if (result == Z_STREAM_END)
            return false;
    }
}

// The first point at or after offset that begins on a byte.
const TPoint* FirstAlignedPoint(const TDeflateIndex& index, uint64_t offset)
{
    for (const TPoint& point : index.points)
        if (point.offset >= offset && point.bit % 8 == 0)
            return &point;
    return nullptr;
}

const TPoint* LastPointUpTo(const TDeflateIndex& index, uint64_t offset)
{
    const TPoint* last = nullptr;
    for (const TPoint& point : index.points)
        if (point.offset <= offset)
            last = &point;
    return last;
}

} // namespace

TEditedBytes::TEditedBytes(const std::vector<TDeflateEdit>& edits, uint64_t from)
    : edits_(edits), position_(from), skipTo_(from)
{
    while (next_ < edits_.size() && edits_[next_].begin < from)
        ++next_;
}

void TEditedBytes::Add(std::string_view bytes, std::string& out)
{
    while (!bytes.empty())
    {
        if (skipTo_ > position_)
        {
            const size_t skipped =
                static_cast<size_t>(std::min<uint64_t>(bytes.size(), skipTo_ - position_));
            bytes.remove_prefix(skipped);
            position_ += skipped;
            continue;
        }
        size_t kept = bytes.size();
        const bool cutHere = next_ < edits_.size() && edits_[next_].begin < position_ + kept;
        if (cutHere)
            kept = static_cast<size_t>(edits_[next_].begin - position_);
        out.append(bytes.substr(0, kept));
        bytes.remove_prefix(kept);
        position_ += kept;
        if (cutHere)
        {
            out.append(edits_[next_].text);
            skipTo_ = edits_[next_].end;
            ++next_;
        }
    }
}

bool TEditedBytes::Finish(std::string& out)
{
    for (; next_ < edits_.size() && edits_[next_].begin == position_ &&
           edits_[next_].end == position_;
         ++next_)
        out.append(edits_[next_].text);
    return next_ == edits_.size() && skipTo_ <= position_;
}

struct TInflatingReader::TStream : TRawInflate
{
};

TInflatingReader::TInflatingReader(std::unique_ptr<TPieceReader> compressed, std::string name)
    : stream_(std::make_unique<TStream>()), compressed_(std::move(compressed)),
      name_(std::move(name)), span_(FirstSpan), index_(std::make_unique<TDeflateIndex>())
{
    index_->points.emplace_back();
    index_->windows.emplace_back();
}

TInflatingReader::~TInflatingReader() = default;

void TInflatingReader::Damaged() const
{
    ::Damaged(name_);
}

bool TInflatingReader::Next(std::string& out)
{
    if (ended_)
        return false;
    z_stream& z = stream_->z;
    // Small parts take small pieces.
    const size_t start = out.size();
    pieceBytes_ = std::min(StreamPieceBytes, 2 * pieceBytes_);
    out.resize(start + pieceBytes_);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + start);
    z.avail_out = static_cast<uInt>(pieceBytes_);
    size_t checked = start; // out is in crc_ up to here
    while (z.avail_out > 0 && !ended_)
    {
        if (z.avail_in == 0 && !inputEnded_)
        {
            input_.clear();
            inputEnded_ = !compressed_->Next(input_);
            z.next_in = Bytes(input_.data());
            z.avail_in = static_cast<uInt>(input_.size());
        }
        const int result = inflate(&z, Z_BLOCK);
        // Without progress once the compressed data ended, the stream ended inside a block.
        if ((result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) ||
            (result == Z_BUF_ERROR && inputEnded_))
            Damaged();
        const size_t produced =
            static_cast<size_t>(reinterpret_cast<char*>(z.next_out) - out.data());
        crc_ = static_cast<uint32_t>(crc32_z(
            crc_, reinterpret_cast<const Bytef*>(out.data() + checked), produced - checked));
        checked = produced;
        ended_ = result == Z_STREAM_END;
        // The end of the last block is the stream's, where nothing can follow.
        if (!ended_ && (z.data_type & 128) != 0 && (z.data_type & 64) == 0)
            NoteBlockEnd(std::string_view(out).substr(start, produced - start));
    }
    out.resize(checked);
    recent_ = LastWindow(recent_, std::string_view(out).substr(start));
    if (ended_)
    {
        index_->end = {8 * uint64_t{z.total_in} - static_cast<uint64_t>(z.data_type & 7),
                       uint64_t{z.total_out}, crc_};
        index_->compressedBytes = z.total_in;
    }
    return true;
}

void TInflatingReader::NoteBlockEnd(std::string_view produced)
{
    const z_stream& z = stream_->z;
    const TPoint point{8 * uint64_t{z.total_in} - static_cast<uint64_t>(z.data_type & 7),
                       uint64_t{z.total_out}, crc_};
    std::vector<TPoint>& points = index_->points;
    if (point.bit == points.back().bit)
        return;
    points.push_back(point);
    if (points.size() > MaxPoints)
        DropEveryOther(points);
    std::vector<TDeflateIndex::TWindow>& windows = index_->windows;
    if (point.offset >= windows.back().point.offset + span_)
    {
        windows.push_back({point, LastWindow(recent_, produced)});
        if (windows.size() > MaxWindows)
        {
            DropEveryOther(windows);
            span_ *= 2;
        }
    }
}

namespace
{

// The blocks copied as stored: from first to last.
struct TRun
{
    const TPoint* first = nullptr;
    const TPoint* last = nullptr;
};

// The longest run of blocks in a gap between edits (or before the first, or after the last):
// it begins on a byte a window after the edit before it.
TRun LongestRun(const TDeflateIndex& index, const std::vector<TDeflateEdit>& edits)
{
    TRun longest;
    for (size_t i = 0; i <= edits.size(); ++i)
    {
        const TPoint* begin = i == 0 ? &index.points.front()
                                     : FirstAlignedPoint(index, edits[i - 1].end + WindowBytes);
        const TPoint* end = i == edits.size() ? &index.end : LastPointUpTo(index, edits[i].begin);
        if (begin != nullptr && end != nullptr && end->offset >= begin->offset + MinRun &&
            (longest.first == nullptr ||
             end->offset - begin->offset > longest.last->offset - longest.first->offset))
            longest = {begin, end};
    }
    return longest;
}

// Data compressed anew: the compressed bytes, the CRC-32 and size of the data.
struct TNewData
{
    std::string bytes;
    uint32_t crc = 0;
    uint64_t size = 0;
};

// Data before or after the run compressed anew, and where a check of their join with the run
// can begin: for the start, a point of its own a window before its end; for the end, the run's
// last point before it. Either comes with the 32 KB before it.
struct TNewPart
{
    TNewData data;
    TDeflateIndex::TWindow checkFrom;
};

// The edited data before the run, ended on a byte where the run begins on one.
TNewPart NewStart(const TDeflateIndex& index, const std::vector<TDeflateEdit>& edits,
                  const TPoint& first, const TCompressedBytes& compressed, const std::string& name)
{
    // It ends on a byte a window after its last edit too, so that the next save of the same
    // edits compresses no more than that anew, and a window before its end (or there).
    uint64_t flushAt = 0;
    for (const TDeflateEdit& edit : edits)
        if (edit.end <= first.offset)
            flushAt = edit.end + WindowBytes;
    const uint64_t checkAt = std::max(flushAt, first.offset - std::min(first.offset, WindowBytes));
    TNewPart start;
    TDeflater head;
    TEditedBytes edited(edits, 0);
    std::string piece, recent;
    const auto add = [&](std::string_view bytes)
    {
        piece.clear();
        edited.Add(bytes, piece);
        head.Add(piece);
        recent = LastWindow(recent, piece);
    };
    const auto noteCheck = [&] {
        start.checkFrom = {{8 * head.CompressedSize(), head.size, head.crc}, recent};
    };
    std::optional<uint8_t> unused;
    const bool reached = InflateFrom(
        index.windows.front(), compressed, name, UINT64_MAX, unused,
        [&](uint64_t offset, std::string_view bytes)
        {
            bytes = bytes.substr(0, std::min<uint64_t>(bytes.size(), first.offset - offset));
            const uint64_t end = offset + bytes.size();
            for (const uint64_t at : {flushAt, checkAt})
                if (offset < at && at <= end && at < first.offset)
                {
                    add(bytes.substr(0, at - offset));
                    head.Flush();
                    if (at == checkAt)
                        noteCheck();
                    bytes.remove_prefix(at - offset);
                    offset = at;
                }
            add(bytes);
            return end < first.offset;
        });
    if (!reached)
        Damaged(name);
    start.data.bytes = head.Finish(Z_SYNC_FLUSH);
    if (checkAt == first.offset)
        noteCheck();
    start.data.crc = head.crc;
    start.data.size = head.size;
    return start;
}

// The edited data after the run, going on from the bits of the run's last byte with its last
// 32 KB as the dictionary.
TNewPart NewEnd(const TDeflateIndex& index, const std::vector<TDeflateEdit>& edits,
                const TPoint& last, const TCompressedBytes& compressed, const std::string& name)
{
    const TDeflateIndex::TWindow* from = &index.windows.front();
    for (const auto& window : index.windows)
        if (window.point.offset < last.offset)
            from = &window;
    TNewPart end{{}, *from};
    for (const TPoint& point : index.points)
        if (point.offset > from->point.offset && point.offset < last.offset)
            end.checkFrom.point = point;
    std::string dictionary = from->bytes;
    const auto keep = [&](uint64_t offset, std::string_view bytes)
    {
        const uint64_t at = end.checkFrom.point.offset;
        if (offset < at && at <= offset + bytes.size())
        {
            dictionary = LastWindow(dictionary, bytes.substr(0, at - offset));
            end.checkFrom.bytes = dictionary;
            bytes.remove_prefix(at - offset);
        }
        dictionary = LastWindow(dictionary, bytes);
    };
    const int bits = static_cast<int>(last.bit % 8);
    std::optional<uint8_t> lastByte;
    std::unique_ptr<TDeflater> tail;
    // The data before the run's last byte may all be inflated before the piece holding that
    // byte was read.
    const auto startTail = [&]
    {
        if (tail || (bits > 0 && !lastByte))
            return;
        tail = std::make_unique<TDeflater>();
        tail->Continue(dictionary, bits, lastByte.value_or(0) & ((1 << bits) - 1));
    };
    TEditedBytes edited(edits, last.offset);
    std::string piece;
    const bool stopped =
        InflateFrom(*from, compressed, name, last.bit / 8, lastByte,
                    [&](uint64_t offset, std::string_view bytes)
                    {
                        if (offset < last.offset)
                        {
                            const size_t before = static_cast<size_t>(
                                std::min<uint64_t>(bytes.size(), last.offset - offset));
                            keep(offset, bytes.substr(0, before));
                            bytes.remove_prefix(before);
                            offset += before;
                        }
                        if (offset < last.offset)
                            return true;
                        startTail();
                        if (!tail)
                        {
                            // Nothing follows the block's end before that byte was read.
                            if (!bytes.empty())
                                Damaged(name);
                            return true;
                        }
                        piece.clear();
                        edited.Add(bytes, piece);
                        tail->Add(piece);
                        return true;
                    });
    startTail();
    piece.clear();
    if (stopped || !tail || !edited.Finish(piece))
        Damaged(name);
    tail->Add(piece);
    end.data = {tail->Finish(Z_FINISH), tail->crc, tail->size};
    return end;
}

// The CRC-32 of data1 followed by data2. CRC-32 is linear: combining the CRC-32 of the data
// before one point with that before a later point gives the CRC-32 of the data between them.
uint32_t CrcCombined(uint32_t crc1, uint32_t crc2, uint64_t size2)
{
    return static_cast<uint32_t>(crc32_combine64(crc1, crc2, static_cast<z_off64_t>(size2)));
}

// Where a stream's data inflated from one of its points went up to, and their CRC-32.
struct TInflatedSpan
{
    uint64_t end = 0;
    uint32_t crc = 0;
};

// The data a stream inflates to from a point up to until or its end; nothing when it does not
// inflate.
std::optional<TInflatedSpan> InflatedSpan(const TDeflateIndex::TWindow& from,
                                          const TCompressedBytes& compressed,
                                          const std::string& name, uint64_t until)
{
    TInflatedSpan span{from.point.offset, 0};
    std::optional<uint8_t> unused;
    try
    {
        InflateFrom(from, compressed, name, UINT64_MAX, unused,
                    [&](uint64_t offset, std::string_view bytes)
                    {
                        bytes = bytes.substr(0, std::min<uint64_t>(bytes.size(), until - offset));
                        span.crc = static_cast<uint32_t>(crc32_z(
                            span.crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
                        span.end = offset + bytes.size();
                        return span.end < until;
                    });
    }
    catch (const EXlsxError&)
    {
        return std::nullopt;
    }
    return span;
}

// Whether the continued stream inflates to the data intended across its joins: from a window
// before the new start's end past the run's first window of data (its blocks may refer back
// into the new start), and from the run's last point before its end across the new end to the
// stream's end. Between those the run is copied as it was read.
bool JoinsHold(const TDeflateIndex& index, const TRun& run, const TNewPart& start,
               const TNewPart& end, const TContinuedStream& stream,
               const TCompressedBytes& compressed, const std::string& name)
{
    const TCompressedBytes continued = [&]
    { return ContinuedStreamReader(stream, compressed, name); };
    // A point of the run as the continued stream has it.
    const auto moved = [&](const TPoint& point)
    {
        const uint64_t length = point.offset - run.first->offset;
        return TPoint{
            8 * stream.head.size() + (point.bit - run.first->bit), start.data.size + length,
            CrcCombined(start.data.crc, CrcCombined(run.first->crc, point.crc, length), length)};
    };
    // The data from a point of the continued stream up to until (or its end) end where the
    // expected point is, with the CRC-32 it has.
    const auto inflatesTo =
        [&](const TDeflateIndex::TWindow& from, uint64_t until, const TPoint& expected)
    {
        const auto span = InflatedSpan(from, continued, name, until);
        return span && span->end == expected.offset &&
               span->crc ==
                   CrcCombined(from.point.crc, expected.crc, expected.offset - from.point.offset);
    };
    if (run.first->offset > 0)
    {
        const TPoint* to = run.last;
        for (const TPoint& point : index.points)
            if (point.offset >= run.first->offset + WindowBytes)
            {
                to = point.offset < to->offset ? &point : to;
                break;
            }
        const TPoint expected = moved(*to);
        if (!inflatesTo(start.checkFrom, expected.offset, expected))
            return false;
    }
    if (run.last == &index.end)
        return true;
    const TDeflateIndex::TWindow& before = end.checkFrom;
    return inflatesTo(before.point.bit >= run.first->bit
                          ? TDeflateIndex::TWindow{moved(before.point), before.bytes}
                          : start.checkFrom,
                      UINT64_MAX, {0, stream.size, stream.crc});
}

} // namespace

std::optional<TContinuedStream> ContinueStream(const TDeflateIndex& index,
                                               const std::vector<TDeflateEdit>& edits,
                                               const TCompressedBytes& compressed,
                                               const std::string& name)
{
    if (edits.empty())
        return std::nullopt;
    const TRun run = LongestRun(index, edits);
    if (run.first == nullptr)
        return std::nullopt;
    const bool toTheEnd = run.last == &index.end;
    TNewPart start, end;
    if (run.first->offset > 0)
        start = NewStart(index, edits, *run.first, compressed, name);
    if (!toTheEnd)
        end = NewEnd(index, edits, *run.last, compressed, name);

    TContinuedStream stream;
    stream.head = std::move(start.data.bytes);
    stream.tail = std::move(end.data.bytes);
    stream.copyBegin = run.first->bit / 8;
    stream.copyEnd = toTheEnd ? index.compressedBytes : run.last->bit / 8;
    const uint64_t length = run.last->offset - run.first->offset;
    stream.size = start.data.size + length + end.data.size;
    stream.crc = CrcCombined(
        CrcCombined(start.data.crc, CrcCombined(run.first->crc, run.last->crc, length), length),
        end.data.crc, end.data.size);
    // The file is only replaced by bytes that were seen to inflate to what they should.
    if (!JoinsHold(index, run, start, end, stream, compressed, name))
        return std::nullopt;
    return stream;
}

namespace
{

class TContinuedReader : public TPieceReader
{
public:
    TContinuedReader(const TContinuedStream& stream, const TCompressedBytes& compressed,
                     std::string name)
        : stream_(stream), compressed_(compressed()), name_(std::move(name))
    {
    }
    bool Next(std::string& out) override
    {
        switch (stage_++)
        {
        case 0:
            out.append(stream_.head);
            return true;
        case 1:
            while (position_ < stream_.copyEnd)
            {
                piece_.clear();
                if (!compressed_->Next(piece_))
                    Damaged(name_);
                const uint64_t begin = std::max(position_, stream_.copyBegin);
                const uint64_t end = std::min(position_ + piece_.size(), stream_.copyEnd);
                position_ += piece_.size();
                if (begin < end)
                {
                    out.append(piece_, static_cast<size_t>(begin - (position_ - piece_.size())),
                               static_cast<size_t>(end - begin));
                    --stage_; // more of the run
                    return true;
                }
            }
            return true;
        case 2:
            out.append(stream_.tail);
            return true;
        default:
            return false;
        }
    }

private:
    const TContinuedStream& stream_;
    std::unique_ptr<TPieceReader> compressed_;
    std::string name_;
    std::string piece_;
    uint64_t position_ = 0; // in the stored bytes, after the last piece read
    int stage_ = 0;
};

} // namespace

std::unique_ptr<TPieceReader> ContinuedStreamReader(const TContinuedStream& stream,
                                                    const TCompressedBytes& compressed,
                                                    const std::string& name)
{
    return std::make_unique<TContinuedReader>(stream, compressed, name);
}

bool TBytesReader::Next(std::string& out)
{
    if (done_ >= bytes_.size())
        return false;
    const size_t n = std::min(pieceBytes_, bytes_.size() - done_);
    out.append(bytes_, done_, n);
    done_ += n;
    return true;
}
