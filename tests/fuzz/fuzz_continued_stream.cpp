// Continues a deflate stream past edits several times, as saves of rows appended to a sheet do.
// The input chooses the sheet-like data (with incompressible stretches, so stored blocks occur),
// how zlib compressed it (level and flushes: blocks ending on a byte or anywhere), the edits
// of each save, and the seeds of the piece sizes the compressed bytes are read in (different on
// every pass). Every continued stream must inflate, with zlib itself, to the edited data with
// the size and CRC-32 it states; the next save continues it.
// The data are a few times the shortest run of blocks a stream is continued past, and pieces are
// long but around the bytes a splice can fall in: an input takes milliseconds, and the buffers
// it frees fill AddressSanitizer's quarantine without taking the fuzzer past its memory limit.
#include "platform/xlsx/XlsxDeflate.h"
#include "tests/platform/xlsx/SplicedSheet.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>
#include <zlib.h>

namespace
{

// The input read as numbers; zeros once it is used up.
class TFuzzInput
{
public:
    TFuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint32_t Next32()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | (at_ < size_ ? data_[at_++] : 0);
        return value;
    }
    // A number below bound.
    uint32_t Below(uint32_t bound) { return bound == 0 ? 0 : Next32() % bound; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Hands out bytes in pieces of random sizes up to a largest chosen for the reader, now and then
// none at all. Around the bytes that hold a block's end, where a stream is spliced, the pieces
// are a few bytes long and often one begins right at such a byte; elsewhere they are long, so a
// pass over the stream takes few pieces (each costs the readers a copy of a window).
class TRandomPieces : public TPieceReader
{
public:
    TRandomPieces(const std::string& bytes, const std::vector<uint64_t>& splices, uint32_t seed)
        : bytes_(bytes), splices_(splices), random_(seed), largest_(Largest[random_() % 3])
    {
    }
    bool Next(std::string& out) override
    {
        if (done_ >= bytes_.size())
            return false;
        const size_t n = random_() % 16 == 0 ? 0 : std::min(Size(), bytes_.size() - done_);
        out.append(bytes_, done_, n);
        done_ += n;
        return true;
    }

private:
    static constexpr uint32_t Largest[] = {4096, 65536, 256 * 1024};
    static constexpr uint64_t Near = 16;

    size_t Size()
    {
        while (next_ < splices_.size() && splices_[next_] + Near <= done_)
            ++next_;
        if (next_ == splices_.size())
            return 1 + random_() % largest_;
        const uint64_t splice = splices_[next_];
        const uint64_t nearFrom = splice - std::min(splice, Near);
        if (done_ >= nearFrom)
            return 1 + random_() % 8;
        // A long piece stops where the small ones begin, or right before the splice's byte.
        const uint64_t stop = random_() % 2 == 0 ? nearFrom : splice;
        return static_cast<size_t>(std::min<uint64_t>(1 + random_() % largest_, stop - done_));
    }

    const std::string& bytes_;
    const std::vector<uint64_t>& splices_;
    std::mt19937 random_;
    uint32_t largest_;
    size_t done_ = 0;
    size_t next_ = 0; // the first splice not yet behind the pieces
};

void AddRow(std::string& out, uint64_t row, uint32_t value)
{
    char text[80];
    const int n = std::snprintf(
        text, sizeof text, R"(<row r="%llu"><c r="A%llu"><v>%u</v></c></row>)",
        static_cast<unsigned long long>(row), static_cast<unsigned long long>(row), value);
    out.append(text, static_cast<size_t>(n));
}

std::string SheetData(std::minstd_rand& random, size_t size)
{
    std::string data = R"(<worksheet><dimension ref="A1:C9"/><sheetData>)";
    data.reserve(size + 4096);
    for (uint64_t row = 1; data.size() < size; ++row)
        if (random() % 64 == 0)
            for (uint32_t n = random() % 1000; n > 0; --n)
            {
                const uint32_t bytes = random();
                data.append(reinterpret_cast<const char*>(&bytes), sizeof bytes);
            }
        else
            AddRow(data, row, random() % 1000003);
    data.resize(size);
    return data;
}

std::string Compressed(TFuzzInput& in, const std::string& data)
{
    static constexpr int Flushes[] = {Z_BLOCK, Z_SYNC_FLUSH, Z_FULL_FLUSH, Z_PARTIAL_FLUSH};
    std::vector<uint32_t> marks(in.Below(9));
    for (uint32_t& mark : marks)
        mark = in.Below(static_cast<uint32_t>(data.size()));
    std::sort(marks.begin(), marks.end());
    // Levels 7 to 9 make the same kinds of blocks as 6, only slower.
    TTestDeflater deflater(static_cast<int>(in.Below(7)));
    size_t done = 0;
    for (const uint32_t mark : marks)
    {
        deflater.Add(data.substr(done, mark - done), Flushes[in.Below(4)]);
        done = mark;
    }
    deflater.Add(data.substr(done), Z_FINISH);
    return deflater.out;
}

// Edits mostly where saves make them, near the start and before the end, rising.
std::vector<TDeflateEdit> Edits(TFuzzInput& in, size_t size, uint64_t& nextRow)
{
    std::vector<TDeflateEdit> edits;
    uint64_t from = 0;
    for (uint32_t count = 1 + in.Below(3); count > 0; --count)
    {
        const uint64_t room = size - from;
        uint64_t begin = from + in.Below(static_cast<uint32_t>(room + 1));
        if (const uint32_t where = in.Below(3); where == 0)
            begin = from + std::min<uint64_t>(room, in.Below(200));
        else if (where == 1)
            begin = size - std::min<uint64_t>(room, in.Below(300));
        const uint64_t end = begin + std::min<uint64_t>(size - begin, in.Below(40));
        std::string text;
        for (uint32_t rows = in.Below(6); rows > 0; --rows)
            AddRow(text, nextRow++, in.Next32());
        edits.push_back({begin, end, text});
        from = end;
    }
    return edits;
}

// The edited data, made apart from the code under test.
std::string Edited(const std::string& data, const std::vector<TDeflateEdit>& edits)
{
    std::string out;
    uint64_t done = 0;
    for (const TDeflateEdit& edit : edits)
    {
        out.append(data, done, edit.begin - done);
        out += edit.text;
        done = edit.end;
    }
    out.append(data, done);
    return out;
}

uint32_t Crc(const std::string& data)
{
    return static_cast<uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

bool InflatesTo(const std::string& compressed, const std::string& data)
{
    z_stream z{};
    inflateInit2(&z, -15);
    std::string out(data.size() + 1, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    z.avail_in = static_cast<uInt>(compressed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    const bool whole = result == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return whole && out == data;
}

std::string ReadAll(TPieceReader& reader)
{
    std::string all;
    while (reader.Next(all))
    {
    }
    return all;
}

// Whether reader hands out data, piece by piece.
bool ReadsAs(TPieceReader& reader, std::string_view data)
{
    size_t done = 0;
    for (std::string piece; reader.Next(piece); piece.clear())
    {
        if (data.substr(done, piece.size()) != piece)
            return false;
        done += piece.size();
    }
    return done == data.size();
}

// The bytes of the compressed data that hold a block's end.
std::vector<uint64_t> SpliceBytes(const TDeflateIndex& index)
{
    std::vector<uint64_t> bytes;
    for (const TDeflateIndex::TPoint& point : index.points)
        bytes.push_back(point.bit / 8);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    TFuzzInput in(bytes, size);
    std::minstd_rand random(in.Next32());
    std::string data = SheetData(random, 64 * 1024 + in.Below(96 * 1024));
    std::string stream = Compressed(in, data);
    uint64_t nextRow = 1u << 20;
    for (uint32_t saves = 1 + in.Below(3); saves > 0; --saves)
    {
        std::vector<uint64_t> splices; // known once the first pass indexed the stream
        uint32_t seed = in.Next32();
        const TCompressedBytes pieces = [&stream, &splices, seed]() mutable
        { return std::make_unique<TRandomPieces>(stream, splices, seed++); };
        TInflatingReader reader(pieces(), "sheet.xml");
        if (!ReadsAs(reader, data) || reader.Crc() != Crc(data))
            std::abort();
        const std::unique_ptr<TDeflateIndex> index = reader.TakeIndex();
        splices = SpliceBytes(*index);
        const std::vector<TDeflateEdit> edits = Edits(in, data.size(), nextRow);
        const std::string edited = Edited(data, edits);
        const auto continued = ContinueStream(*index, edits, pieces, "sheet.xml");
        if (continued)
        {
            const std::string written =
                ReadAll(*ContinuedStreamReader(*continued, pieces, "sheet.xml"));
            if (written.size() != continued->CompressedSize() || continued->size != edited.size() ||
                continued->crc != Crc(edited) || !InflatesTo(written, edited))
                std::abort();
            stream = written;
        }
        else
            stream = Compressed(in, edited);
        data = edited;
    }
    return 0;
}
