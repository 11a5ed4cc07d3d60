/*
 * Checks SHA-256, SHA-384 and SHA-512 against published digests and against each other's ways in:
 * one-shot hex, buffer, file and piecewise updates. A table of known messages drives a
 * parameterized test that ties HashBuffer to the standard. The later tests can then use HashBuffer
 * as the reference for random data, for which no published digest exists. The rest pins down the
 * edges: the choice of algorithm by bit count, unreadable files and pipes, the wiping of contexts
 * and null arguments.
 */
#include "results/Sha2.h"

#include "results/Sha256_Blocks.h"
#include "tests/testing/ScratchFolder.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

// The names count bits: 56 characters are 448 bits. In a 64-byte block that leaves no room for the
// end mark and the 8-byte length, so SHA-256 pads into a second block.
const std::string Fips448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// 112 characters, 896 bits: the same edge for the 128-byte blocks of SHA-384 and SHA-512, whose
// length field takes 16 bytes.
const std::string Fips896 = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmn"
                            "opjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";

struct DigestCase
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* label;
    std::string message;
    int bits;
    // Lowercase hex, compared as text: 64, 96 or 128 digits for 256, 384 or 512 bits.
    const char* digest;
};

// The FIPS 180-4 examples, and messages of 'a' whose last block ends just before, at and after
// the place of the length field, so that padding takes one block or two.
const DigestCase digestCases[] = {
    {"sha256_empty", "", 256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"sha256_abc", "abc", 256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"sha256_448", Fips448, 256,
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"sha256_896", Fips896, 256,
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {"sha256_million", std::string(1000000, 'a'), 256,
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    {"sha256_55", std::string(55, 'a'), 256,
     "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
    {"sha256_56", std::string(56, 'a'), 256,
     "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
    {"sha256_64", std::string(64, 'a'), 256,
     "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    {"sha384_empty", "", 384,
     "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b"
     "95b"},
    {"sha384_abc", "abc", 384,
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c82"
     "5a7"},
    {"sha384_896", Fips896, 384,
     "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746"
     "039"},
    {"sha384_111", std::string(111, 'a'), 384,
     "3c37955051cb5c3026f94d551d5b5e2ac38d572ae4e07172085fed81f8466b8f90dc23a8ffcdea0b8d8e58e8fdacc"
     "80a"},
    {"sha384_112", std::string(112, 'a'), 384,
     "187d4e07cb306103c69967bf544d0dfbe9042577599c73c330abc0cb64c61236d5ed565ee19119d8c31779a38f791"
     "fcd"},
    {"sha512_empty", "", 512,
     "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
     "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
    {"sha512_abc", "abc", 512,
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
     "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    {"sha512_448", Fips448, 512,
     "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c335"
     "96fd15c13b1b07f9aa1d3bea57789ca031ad85c7a71dd70354ec631238ca3445"},
    {"sha512_896", Fips896, 512,
     "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
     "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
    {"sha512_111", std::string(111, 'a'), 512,
     "fa9121c7b32b9e01733d034cfc78cbf67f926c7ed83e82200ef86818196921760"
     "b4beff48404df811b953828274461673c68d04e297b0eb7b2b4d60fc6b566a2"},
    {"sha512_112", std::string(112, 'a'), 512,
     "c01d080efd492776a1c43bd23dd99d0a2e626d481e16782e75d54c2503b5dc32b"
     "d05f0f1ba33e568b88fd2d970929b719ecbb152f58f130a407c8830604b70ca"},
    {"sha512_128", std::string(128, 'a'), 512,
     "b73d1929aa615934e61a871596b3f3b33359f42b8175602e89f7e06e5f658a243"
     "667807ed300314b95cacdd579f3e33abdfbe351909519a846d465c59582f321"},
};

// The digest text of bytes fed through Update in pieces of the sizes nextPiece gives.
template <typename NextPiece>
String DigestInPieces(const std::string& bytes, int bits, NextPiece nextPiece)
{
    // SHA-384 and SHA-512 share one context type and differ here only in Init and Final, which is
    // why Sha384Update below also feeds the 512-bit case. The context that bits does not select is
    // set up but never fed.
    Sha512Context wide;
    Sha256Context narrow;
    bits == 384 ? Sha384Init(&wide) : Sha512Init(&wide);
    Sha256Init(&narrow);
    for (size_t at = 0; at < bytes.size();)
    {
        // The last piece is cut to what is left. A piece of 0 is allowed and makes an empty
        // update, but a nextPiece that gave only 0 would never end the loop.
        const size_t piece = std::min<size_t>(nextPiece(), bytes.size() - at);
        bits == 256 ? Sha256Update(&narrow, bytes.data() + at, piece)
                    : Sha384Update(&wide, bytes.data() + at, piece);
        at += piece;
    }
    // Room for the longest digest, 128 hex digits, and the closing zero.
    char text[129];
    if (bits == 256)
        Sha256FinalHex(&narrow, text);
    else
        (bits == 384 ? Sha384FinalHex : Sha512FinalHex)(&wide, text);
    return FromUtf8(text);
}

class Sha2Digest : public testing::TestWithParam<DigestCase>
{
};

// The one-shot form, the program's buffer and file digests and a byte-at-a-time feed agree
// with the standard's digest.
TEST_P(Sha2Digest, MatchesTheStandard)
{
    const DigestCase& c = GetParam();
    char text[129];
    (c.bits == 384   ? Sha384Hex
     : c.bits == 512 ? Sha512Hex
                     : Sha256Hex)(c.message.data(), c.message.size(), text);
    EXPECT_STREQ(text, c.digest);
    const String expected = FromUtf8(c.digest);
    EXPECT_EQ(HashBuffer(c.message.data(), static_cast<int32_t>(c.message.size()), c.bits),
              expected);

    ScratchFolder folder;
    const String file = folder.File("message.bin");
    WriteWholeFile(file, c.message);
    EXPECT_EQ(HashFile(file, c.bits), expected);

    // One update per byte is kept to short messages; of the table's cases this leaves out only the
    // million bytes.
    if (c.message.size() <= 1000)
    {
        EXPECT_EQ(DigestInPieces(c.message, c.bits, [] { return 1; }), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Vectors, Sha2Digest, testing::ValuesIn(digestCases),
                         [](const auto& p) { return std::string(p.param.label); });

// The seed fixes the bytes, and the standard fixes the output of mt19937, so a failure can be
// repeated with the same data.
std::string RandomBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Files across the 16 KiB reads and updates of odd sizes give the one-shot digest, for every
// algorithm.
TEST(Sha2, PiecesAndFilesEqualOneShot)
{
    ScratchFolder folder;
    // One full read, one byte more than that, and three full reads with a rest of 17 bytes.
    for (size_t size : {size_t{16384}, size_t{16385}, size_t{3 * 16384 + 17}})
    {
        const std::string bytes = RandomBytes(size, static_cast<unsigned>(size));
        const String file = folder.File("data.bin");
        WriteWholeFile(file, bytes);
        for (int bits : {256, 384, 512})
        {
            const String oneShot = HashBuffer(bytes.data(), static_cast<int32_t>(size), bits);
            EXPECT_EQ(HashFile(file, bits), oneShot) << size << " bytes, " << bits;

            std::mt19937 random(7);
            // Pieces of 0 to 299 bytes: empty ones, ones that leave a block partly filled, and
            // ones that span several blocks.
            EXPECT_EQ(DigestInPieces(bytes, bits, [&] { return random() % 300; }), oneShot)
                << size << " bytes, " << bits;
        }
    }
}

// The processor's SHA instructions, when used, give the portable rounds' state.
TEST(Sha2, InstructionsEqualPortableRounds)
{
    if (!Sha256UsesInstructions())
        GTEST_SKIP() << "this processor has no SHA instructions";
    const std::string bytes = RandomBytes(64 * 9, 3);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // Any state will do as long as both arrays start equal. The last word is at its maximum, so
    // adding anything but 0 to it wraps around.
    uint32_t portable[8] = {1, 2, 3, 4, 5, 6, 7, 0xFFFFFFFF};
    uint32_t instructions[8] = {1, 2, 3, 4, 5, 6, 7, 0xFFFFFFFF};
    Sha256PortableBlocks(portable, data, 9);
    Sha256Blocks(instructions, data, 9);
    EXPECT_TRUE(std::equal(portable, portable + 8, instructions));
}

TEST(Sha2, BitsSelectTheAlgorithm)
{
    const String sha256 = HashBuffer("abc", 3, 256);
    // Every value here falls back to SHA-256, even 224, which does not select SHA-224.
    for (int bits : {16, 0, 224, -1})
        EXPECT_EQ(HashBuffer("abc", 3, bits), sha256) << bits;
    EXPECT_EQ(HashBuffer("abc", 3, 384).size(), 96u);
    EXPECT_EQ(HashBuffer("abc", 3, 512).size(), 128u);
    // A negative size counts as 0, so the three characters do not enter the digest.
    EXPECT_EQ(HashBuffer("abc", -5, 16), HashBuffer(nullptr, 0, 16));
    EXPECT_EQ(HashBuffer(nullptr, 0, 16),
              L"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// A file that cannot be opened or read gives "", never the digest of what was read before.
TEST(Sha2, UnreadableFilesGiveEmptyText)
{
    ScratchFolder folder;
    EXPECT_EQ(HashFile(folder.File("missing.bin"), 16), L"");
    const String directory = folder.File("folder");
    // POSIX lets a directory be opened for reading but fails the read, so a check of the open
    // alone would not catch this case.
    std::filesystem::create_directory(ToUtf8(directory));
    EXPECT_EQ(HashFile(directory, 16), L"");
    const String empty = folder.File("empty.bin");
    WriteWholeFile(empty, "");
    // An empty file is readable and gives the digest of no bytes, which keeps "" as the sign of
    // failure.
    EXPECT_EQ(HashFile(empty, 16), HashBuffer(nullptr, 0, 16));
}

// A FIFO is no file to digest: it gives "" at once. Should the open wait for a writer, the
// writer that comes lets it go on with nothing to read, and the digest of no bytes shows it.
TEST(Sha2, AFifoGivesEmptyTextWithoutWaitingForAWriter)
{
    ScratchFolder folder;
    const String fifo = folder.File("pipe");
    ASSERT_EQ(::mkfifo(ToUtf8(fifo).c_str(), 0600), 0);
    std::atomic<bool> done{false};
    std::thread writer(
        [&]
        {
            // Opens only while a reader waits in its open.
            while (!done)
            {
                // With O_NONBLOCK, opening a FIFO for writing fails at once while no reader has it
                // open, so the thread can keep looking at done instead of hanging.
                const int fd = ::open(ToUtf8(fifo).c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                {
                    ::close(fd);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    const String digest = HashFile(fifo, 16);
    // Must be set before the join: with no reader ever coming, the writer loops until it sees
    // this.
    done = true;
    writer.join();
    EXPECT_EQ(digest, L"");
}

// Final wipes the context, also without a digest buffer; null contexts are ignored.
TEST(Sha2, FinalWipesTheContext)
{
    Sha256Context narrow;
    Sha256Init(&narrow);
    Sha256Update(&narrow, "abc", 3);
    // Without a digest buffer there is no result to look at; the call is made for the wiping
    // alone.
    Sha256Final(nullptr, &narrow);
    Sha512Context wide;
    Sha384Init(&wide);
    Sha384Update(&wide, "abc", 3);
    char text[97];
    Sha384FinalHex(&wide, text);
    // Looks at the raw bytes of the whole object, so the buffered message and the counters must be
    // zero as well as the state.
    const auto isZero = [](const auto& context)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&context);
        return std::all_of(bytes, bytes + sizeof context, [](uint8_t b) { return b == 0; });
    };
    EXPECT_TRUE(isZero(narrow));
    EXPECT_TRUE(isZero(wide));
    // These calls have no result to compare; the test passes if they return.
    Sha256Init(nullptr);
    Sha512Update(nullptr, "abc", 3);
    Sha512Final(nullptr, nullptr);
}

} // namespace
