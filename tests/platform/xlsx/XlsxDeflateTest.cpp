// Deflate streams continued past edits, made with zlib so that their blocks end where each case
// wants them: at the edit, just before or after it, on a byte or not, with stored blocks in the
// run that is copied. The continued stream must inflate to the edited data with the CRC-32 and
// size it states, and must have copied the run rather than compressed it anew.
#include "platform/xlsx/XlsxDeflate.h"

#include "platform/xlsx/XlsxPackage.h"
#include "tests/platform/xlsx/SplicedSheet.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <zlib.h>

namespace
{

// Rows much like a sheet's, varied enough that they do not pack into nothing.
std::string SheetLikeData(size_t size)
{
    std::string data = R"(<worksheet><dimension ref="A1:C9"/><sheetData>)";
    for (uint64_t row = 1; data.size() < size; ++row)
        data += "<row r=\"" + std::to_string(row) + "\"><c r=\"A" + std::to_string(row) + "\"><v>" +
                std::to_string(row * 2654435761u % 1000003u) + "</v></c></row>";
    return data.substr(0, size);
}

// Where the compressor ends a block, or changes how it packs the data after.
struct TMark
{
    size_t offset;
    enum
    {
        OnAByte, // Z_FULL_FLUSH: the block ends on a byte
        AnyBit,  // Z_BLOCK: the block ends where its bits do
        Stored,  // level 0 from here: stored blocks
        Packed,  // level 6 from here
    } kind;
};

std::string Deflated(const std::string& data, std::vector<TMark> marks)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(compressBound(static_cast<uLong>(data.size())) + 1024 * (marks.size() + 1),
                    '\0');
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    marks.push_back({data.size(), TMark::Packed});
    size_t done = 0;
    for (const TMark& mark : marks)
    {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + done));
        z.avail_in = static_cast<uInt>(mark.offset - done);
        done = mark.offset;
        if (done == data.size())
            EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
        else if (mark.kind == TMark::OnAByte || mark.kind == TMark::AnyBit)
            EXPECT_EQ(deflate(&z, mark.kind == TMark::OnAByte ? Z_FULL_FLUSH : Z_BLOCK), Z_OK);
        else
        {
            EXPECT_EQ(deflate(&z, Z_NO_FLUSH), Z_OK);
            EXPECT_EQ(deflateParams(&z, mark.kind == TMark::Stored ? 0 : 6, Z_DEFAULT_STRATEGY),
                      Z_OK);
        }
        EXPECT_EQ(z.avail_in, 0u);
    }
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string Inflated(const std::string& raw)
{
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    std::string out(4 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

// Small pieces, so that block ends fall across them.
std::unique_ptr<TPieceReader> Pieces(const std::string& bytes)
{
    return std::make_unique<TBytesReader>(bytes, 1000);
}

std::string ReadAll(TPieceReader& reader)
{
    std::string all;
    while (reader.Next(all))
    {
    }
    return all;
}

std::string Edited(const std::string& data, const std::vector<TDeflateEdit>& edits)
{
    std::string out;
    TEditedBytes edited(edits, 0);
    edited.Add(data, out);
    EXPECT_TRUE(edited.Finish(out));
    return out;
}

constexpr size_t Size = 600000;
constexpr size_t Near = 540000; // where the rows go in, as at the end of a sheet's data
const TDeflateEdit Dimension{27, 33, "A1:C12345"};

struct ContinueCase
{
    const char* label;
    std::vector<TMark> marks;
    std::vector<TDeflateEdit> edits;
};

const ContinueCase continueCases[] = {
    {"rows_at_a_block_end_on_a_byte", {{Near, TMark::OnAByte}}, {Dimension, {Near, Near, "<r/>"}}},
    {"rows_at_a_block_end_within_a_byte",
     {{Near, TMark::AnyBit}},
     {Dimension, {Near, Near, "<r/>"}}},
    {"rows_just_before_a_block_end",
     {{Near, TMark::AnyBit}},
     {Dimension, {Near - 1, Near - 1, "<r/>"}}},
    {"rows_just_after_a_block_end",
     {{Near, TMark::AnyBit}},
     {Dimension, {Near + 1, Near + 1, "<r/>"}}},
    {"stored_blocks_in_the_copied_run",
     {{100000, TMark::OnAByte}, {200000, TMark::Stored}, {260000, TMark::Packed}},
     {Dimension, {Near, Near, "<r/>"}}},
    {"edit_near_the_start_only", {}, {Dimension}},
    {"rows_at_the_very_end_only", {}, {{Size, Size, "<r/>"}}},
    {"edit_replacing_the_last_bytes", {}, {Dimension, {Size - 3, Size, "end"}}},
};

class DeflateContinued : public testing::TestWithParam<ContinueCase>
{
};

TEST_P(DeflateContinued, InflatesToTheEditedDataWithTheRunCopied)
{
    const std::string data = SheetLikeData(Size);
    const std::string stored = Deflated(data, GetParam().marks);
    EXPECT_TRUE(Inflated(stored) == data);
    TInflatingReader reader(Pieces(stored), "sheet.xml");
    ASSERT_TRUE(ReadAll(reader) == data);
    EXPECT_EQ(reader.Crc(), crc32(0, reinterpret_cast<const Bytef*>(data.data()),
                                  static_cast<uInt>(data.size())));
    const std::unique_ptr<TDeflateIndex> index = reader.TakeIndex();
    ASSERT_NE(index, nullptr);
    const TCompressedBytes bytes = [&stored] { return Pieces(stored); };

    const auto continued = ContinueStream(*index, GetParam().edits, bytes, "sheet.xml");
    ASSERT_TRUE(continued.has_value());
    EXPECT_GT(continued->copyEnd - continued->copyBegin, stored.size() / 3);
    const auto written = ContinuedStreamReader(*continued, bytes, "sheet.xml");
    const std::string compressed = ReadAll(*written);
    EXPECT_EQ(compressed.size(), continued->CompressedSize());
    const std::string expected = Edited(data, GetParam().edits);
    const std::string inflated = Inflated(compressed);
    ASSERT_EQ(inflated.size(), expected.size());
    EXPECT_TRUE(inflated == expected);
    EXPECT_EQ(continued->size, expected.size());
    EXPECT_EQ(continued->crc, crc32(0, reinterpret_cast<const Bytef*>(expected.data()),
                                    static_cast<uInt>(expected.size())));
}

INSTANTIATE_TEST_SUITE_P(Cases, DeflateContinued, testing::ValuesIn(continueCases),
                         [](const auto& p) { return std::string(p.param.label); });

uint32_t Crc(const std::string& data)
{
    return static_cast<uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

// The new end of a continued stream takes over the used bits of the byte where the block before
// </sheetData> ends. When that byte begins a piece of the compressed data, the data before it
// are all inflated before the byte is read: the new end must still start with its bits.
class DeflateSplice : public testing::TestWithParam<std::tuple<size_t, int>>
{
};

TEST_P(DeflateSplice, TakesOverTheBitsOfASpliceByteThatBeginsAPiece)
{
    const auto [pieceBytes, bits] = GetParam();
    const uint64_t spliceByte = (150000 + pieceBytes - 1) / pieceBytes * pieceBytes;
    const TSplicedSheet sheet = SheetSplicedAt(spliceByte, bits);
    ASSERT_TRUE(Inflated(sheet.deflated) == sheet.xml);
    const TCompressedBytes bytes = [&sheet, pieceBytes = pieceBytes]
    { return std::make_unique<TBytesReader>(sheet.deflated, pieceBytes); };
    TInflatingReader reader(bytes(), "sheet.xml");
    ASSERT_TRUE(ReadAll(reader) == sheet.xml);
    const size_t dimension = sheet.xml.find("A1:A9");
    const std::vector<TDeflateEdit> edits = {
        {dimension, dimension + 5, "A1:A99999"},
        {sheet.rowsEnd, sheet.rowsEnd, R"(<row r="99999"><c r="A99999"><v>1</v></c></row>)"}};

    const auto continued = ContinueStream(*reader.TakeIndex(), edits, bytes, "sheet.xml");
    ASSERT_TRUE(continued.has_value());
    EXPECT_EQ(continued->copyEnd, spliceByte);
    const std::string expected = Edited(sheet.xml, edits);
    EXPECT_TRUE(Inflated(ReadAll(*ContinuedStreamReader(*continued, bytes, "sheet.xml"))) ==
                expected);
    EXPECT_EQ(continued->crc, Crc(expected));
    EXPECT_EQ(continued->size, expected.size());
}

INSTANTIATE_TEST_SUITE_P(PiecesAndBits, DeflateSplice,
                         testing::Combine(testing::Values(1000, 4096, 65536, 262144),
                                          testing::Range(1, 8)),
                         [](const auto& p)
                         {
                             return "pieces_of_" + std::to_string(std::get<0>(p.param)) + "_bits_" +
                                    std::to_string(std::get<1>(p.param));
                         });

// The index is our own bookkeeping of the stream. Where it is off at the run's start or at the
// block end the new end splices into, the continued stream would not inflate to the data and
// the CRC-32 it states: the save must not get it (it compresses the whole part instead).
struct MisindexCase
{
    const char* label;
    void (*spoil)(TDeflateIndex::TPoint& runStart, TDeflateIndex::TPoint& splice);
};

const MisindexCase misindexCases[] = {
    {"splice_one_bit_late", [](auto&, auto& splice) { ++splice.bit; }},
    {"splice_one_bit_early", [](auto&, auto& splice) { --splice.bit; }},
    {"splice_with_a_wrong_crc", [](auto&, auto& splice) { splice.crc ^= 1; }},
    {"run_start_one_byte_late", [](auto& runStart, auto&) { ++runStart.offset; }},
    {"run_start_with_a_wrong_crc", [](auto& runStart, auto&) { runStart.crc ^= 1; }},
};

class DeflateMisindexed : public testing::TestWithParam<MisindexCase>
{
};

TEST_P(DeflateMisindexed, IsNotContinued)
{
    const std::string data = SheetLikeData(Size);
    const std::string stored = Deflated(data, {{Near, TMark::AnyBit}});
    TInflatingReader reader(Pieces(stored), "sheet.xml");
    ReadAll(reader);
    const std::unique_ptr<TDeflateIndex> index = reader.TakeIndex();
    const TCompressedBytes bytes = [&stored] { return Pieces(stored); };
    const std::vector<TDeflateEdit> edits = {Dimension, {Near, Near, "<r/>"}};
    const auto continued = ContinueStream(*index, edits, bytes, "sheet.xml");
    ASSERT_TRUE(continued.has_value());
    const auto runStart =
        std::find_if(index->points.begin(), index->points.end(),
                     [&](const auto& point) { return point.bit == 8 * continued->copyBegin; });
    const auto splice = std::find_if(index->points.begin(), index->points.end(),
                                     [](const auto& point) { return point.offset == Near; });
    ASSERT_NE(runStart, index->points.end());
    ASSERT_NE(splice, index->points.end());
    ASSERT_NE(splice->bit % 8, 0u);

    GetParam().spoil(*runStart, *splice);
    EXPECT_FALSE(ContinueStream(*index, edits, bytes, "sheet.xml").has_value());
}

INSTANTIATE_TEST_SUITE_P(Cases, DeflateMisindexed, testing::ValuesIn(misindexCases),
                         [](const auto& p) { return std::string(p.param.label); });

// Too short a stream to hold a run worth copying is not continued, and a damaged one is refused
// while it is read, naming the part.
TEST(DeflateContinued, ShortOrDamagedStreams)
{
    const std::string data = SheetLikeData(20000);
    const std::string stored = Deflated(data, {});
    TInflatingReader reader(Pieces(stored), "sheet.xml");
    ReadAll(reader);
    const TCompressedBytes bytes = [&stored] { return Pieces(stored); };
    EXPECT_FALSE(ContinueStream(*reader.TakeIndex(), {Dimension, {19000, 19000, "<r/>"}}, bytes,
                                "sheet.xml"));

    for (const std::string& damaged :
         {stored.substr(0, stored.size() / 2), std::string(1, '\xff') + stored.substr(1)})
    {
        TInflatingReader broken(Pieces(damaged), "sheet.xml");
        try
        {
            ReadAll(broken);
            ADD_FAILURE() << "a damaged stream was read";
        }
        catch (const EXlsxError& error)
        {
            EXPECT_NE(error.Message().find(L"sheet.xml ist beschädigt"), String::npos);
        }
    }
}

} // namespace
