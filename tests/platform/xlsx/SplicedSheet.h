#pragma once
// Sheet XML deflated so that the block before </sheetData> ends a chosen number of bits into a
// chosen byte of the compressed data, the place a continued stream splices its new end into.
// The stream is three streams joined on bytes: the start compressed and ended by a full flush,
// stored blocks of filler rows whose length puts the splice byte where the case wants it, and
// the last rows and the end compressed afresh (a fresh stream refers to nothing before it). The
// last rows are cut where their block ends at the bit wanted, with the bits of the splice byte
// not all zero, so a splice that loses them shows.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <zlib.h>

struct TSplicedSheet
{
    std::string xml;
    std::string deflated;
    size_t rowsEnd = 0; // where </sheetData> begins
};

// Rows first.. first + count - 1 of one number cell each.
inline std::string NumberRows(uint64_t first, uint64_t count)
{
    std::string rows;
    for (uint64_t row = first; row < first + count; ++row)
        rows += "<row r=\"" + std::to_string(row) + "\"><c r=\"A" + std::to_string(row) + "\"><v>" +
                std::to_string(row * 2654435761u % 1000003u) + "</v></c></row>";
    return rows;
}

// Raw deflate output of one stream, added to piece by piece.
class TTestDeflater
{
public:
    explicit TTestDeflater(int level = 6)
    {
        deflateInit2(&z_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    }
    ~TTestDeflater() { deflateEnd(&z_); }
    TTestDeflater(const TTestDeflater&) = delete;
    TTestDeflater& operator=(const TTestDeflater&) = delete;

    void Add(const std::string& data, int flush)
    {
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z_.avail_in = static_cast<uInt>(data.size());
        do
        {
            const size_t done = out.size();
            out.resize(done + data.size() + 65536);
            z_.next_out = reinterpret_cast<Bytef*>(out.data() + done);
            z_.avail_out = static_cast<uInt>(out.size() - done);
            deflate(&z_, flush);
            out.resize(z_.total_out);
        } while (z_.avail_out == 0);
    }
    // The bits held back after a Z_BLOCK flush.
    int PendingBits()
    {
        unsigned bytes = 0;
        int bits = 0;
        deflatePending(&z_, &bytes, &bits);
        return bits;
    }
    std::string out;

private:
    z_stream z_{};
};

// Stored blocks of exactly size bytes in all, their data being filler rows padded with spaces.
inline std::string StoredFiller(uint64_t firstRow, size_t size, std::string& xml)
{
    const size_t blocks = (size + 65539) / 65540;
    const size_t data = size - 5 * blocks;
    std::string filler;
    for (uint64_t row = firstRow;; ++row)
    {
        const std::string next = NumberRows(row, 1);
        if (filler.size() + next.size() > data)
            break;
        filler += next;
    }
    filler.resize(data, ' ');
    xml += filler;
    std::string stored;
    for (size_t block = 0, done = 0; block < blocks; ++block)
    {
        const size_t length = (data - done) / (blocks - block);
        const char header[] = {0, static_cast<char>(length & 255), static_cast<char>(length >> 8),
                               static_cast<char>(~length & 255),
                               static_cast<char>((~length >> 8) & 255)};
        stored.append(header, sizeof header);
        stored.append(filler, done, length);
        done += length;
    }
    return stored;
}

// A sheet with one <dimension> whose block before </sheetData> ends bits (1..7) bits into the
// byte at spliceByte (at least 60000) of its deflated data.
inline TSplicedSheet SheetSplicedAt(uint64_t spliceByte, int bits)
{
    constexpr uint64_t StartRows = 1000; // about 40 KB
    TSplicedSheet sheet;
    sheet.xml = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                R"(<dimension ref="A1:A9"/><sheetData>)" +
                NumberRows(1, StartRows);
    TTestDeflater start;
    start.Add(sheet.xml, Z_FULL_FLUSH);
    const std::string end = "</sheetData></worksheet>";
    // Past every row the filler can hold (a row takes more than 16 bytes), so the rows rise.
    const uint64_t lastFirst = StartRows + 1 + spliceByte / 16;
    for (uint64_t rows = 600; rows < 2000; ++rows)
    {
        const std::string last = NumberRows(lastFirst, rows);
        TTestDeflater tail;
        tail.Add(last, Z_BLOCK);
        const size_t whole = tail.out.size();
        const int held = tail.PendingBits();
        tail.Add(end, Z_FINISH);
        if (held != bits || (tail.out[whole] & ((1 << bits) - 1)) == 0)
            continue;
        if (spliceByte < start.out.size() + whole + 5)
            break;
        sheet.deflated = start.out + StoredFiller(StartRows + 1,
                                                  spliceByte - start.out.size() - whole, sheet.xml);
        sheet.deflated += tail.out;
        sheet.xml += last;
        sheet.rowsEnd = sheet.xml.size();
        sheet.xml += end;
        return sheet;
    }
    throw std::invalid_argument("no sheet splices at that byte and bit");
}
