// SHA-2 (FIPS 180-4). Update buffers a partial block and compresses full blocks in place; the
// SHA-256 compression uses the processor's SHA instructions when it reports them
// (Sha256_Instructions.cpp), the portable rounds below otherwise. Final pads with 0x80, zeros
// and the big-endian bit count (64 bits for SHA-256, 128 for SHA-512/384), in one block or two.

#include "results/Sha2.h"

#include "platform/core/FileIO.h"
#include "results/Sha256_Blocks.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{

// Indexed by round number, so the order matters as much as the values. The portable loop adds
// entry i in round i, and Sha256RoundConstants hands out the same table.
constexpr uint32_t K256[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// One word for each of the 80 rounds in Sha512Block. SHA-384 and SHA-512 share it because they
// share the compression.
constexpr uint64_t K512[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817};

constexpr uint32_t Sha256Initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
// SHA-384 differs from SHA-512 in this starting state and in how many state words are written out
// at the end; everything between is common.
constexpr uint64_t Sha384Initial[8] = {0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17,
                                       0x152fecd8f70e5939, 0x67332667ffc00b31, 0x8eb44a8768581511,
                                       0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};
constexpr uint64_t Sha512Initial[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b,
                                       0xa54ff53a5f1d36f1, 0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                                       0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};

// Word must be unsigned and n must lie strictly between 0 and the word's width: at n = 0 the left
// shift would equal the full width, which C++ leaves undefined. For a 32-bit word and n = 7 the
// left shift is 25.
template <typename Word> constexpr Word Rotr(Word x, int n)
{
    return (x >> n) | (x << (int(sizeof(Word)) * 8 - n));
}

// Assembled byte by byte, so neither the host's byte order nor the alignment of the input matters:
// 01 02 03 04 gives 0x01020304.
template <typename Word> Word LoadBigEndian(const uint8_t* bytes)
{
    Word word = 0;
    for (size_t i = 0; i < sizeof(Word); ++i)
        word = (word << 8) | bytes[i];
    return word;
}

// Fills from the last byte back to the first, taking the low byte each time. The test decrements i
// after comparing it, so the body sees the last index down to 0 and the unsigned counter does not
// wrap inside the loop.
template <typename Word> void StoreBigEndian(Word word, uint8_t* bytes)
{
    for (size_t i = sizeof(Word); i-- > 0; word >>= 8)
        bytes[i] = static_cast<uint8_t>(word);
}

// Folds one 128-byte block into state in place. It knows nothing of counts or buffers, which are
// the caller's to keep.
void Sha512Block(uint64_t state[8], const uint8_t* block)
{
    uint64_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = LoadBigEndian<uint64_t>(block + 8 * i);
    // Each new word needs the ones 2, 7, 15 and 16 places before it, so the schedule must be
    // filled in ascending order. The sums are meant to wrap modulo 2^64.
    for (int i = 16; i < 80; ++i)
    {
        const uint64_t s0 = Rotr(w[i - 15], 1) ^ Rotr(w[i - 15], 8) ^ (w[i - 15] >> 7);
        const uint64_t s1 = Rotr(w[i - 2], 19) ^ Rotr(w[i - 2], 61) ^ (w[i - 2] >> 6);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 80; ++i)
    {
        const uint64_t t1 =
            h + (Rotr(e, 14) ^ Rotr(e, 18) ^ Rotr(e, 41)) + ((e & f) ^ (~e & g)) + K512[i] + w[i];
        const uint64_t t2 =
            (Rotr(a, 28) ^ Rotr(a, 34) ^ Rotr(a, 39)) + ((a & b) ^ (a & c) ^ (b & c));
        // The chain runs from h back to a so that each variable takes its neighbour's old value,
        // and e reads d before d is overwritten. Another order would copy values already replaced.
        h = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
    }
    const uint64_t v[8] = {a, b, c, d, e, f, g, h};
    // The working values are added to the incoming state, not stored over it; this sum is what
    // links a block to the ones before it.
    for (int i = 0; i < 8; ++i)
        state[i] += v[i];
}

// The text needs room for 2 * bytes + 1 characters, 65 for a 32-byte digest. The high half of a
// byte comes first, so 0xA5 becomes "a5".
void WriteHex(const uint8_t* digest, int bytes, char* text)
{
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < bytes; ++i)
    {
        text[2 * i] = digits[digest[i] >> 4];
        text[2 * i + 1] = digits[digest[i] & 15];
    }
    text[2 * bytes] = '\0';
}

// What SHA-256 and SHA-512 share about buffering: Traits give the block size, the count
// update and the compression of whole blocks.
struct Sha256Traits
{
    using Context = Sha256Context;
    static constexpr uint64_t BlockBytes = 64;
    // The fill of the buffer is not stored but derived from the bit count: after 100 bytes the
    // count is 800 and 100 % 64 = 36 bytes are pending. Buffer and count must therefore always
    // move together.
    static uint64_t Pending(const Context& c) { return (c.BitCount / 8) % BlockBytes; }
    static void Count(Context& c, uint64_t bytes) { c.BitCount += bytes * 8; }
    static void Blocks(Context& c, const uint8_t* data, uint64_t blocks)
    {
        Sha256Blocks(c.State, data, blocks);
    }
};

struct Sha512Traits
{
    using Context = Sha512Context;
    static constexpr uint64_t BlockBytes = 128;
    // The low word is enough: one step of the high word stands for 2^64 bits, or 2^61 bytes, a
    // multiple of 128 that leaves the remainder unchanged.
    static uint64_t Pending(const Context& c) { return (c.BitCount[0] / 8) % BlockBytes; }
    static void Count(Context& c, uint64_t bytes)
    {
        // Lengths beyond 2^61 bytes carry their top bits straight into the high word.
        const uint64_t low = bytes << 3;
        c.BitCount[1] += bytes >> 61;
        c.BitCount[0] += low;
        // An unsigned sum smaller than one of its addends has wrapped. With 2^64 - 8 in the low
        // word, adding 16 leaves 8, which is below 16, so one is carried.
        if (c.BitCount[0] < low)
            ++c.BitCount[1];
    }
    static void Blocks(Context& c, const uint8_t* data, uint64_t blocks)
    {
        for (; blocks > 0; --blocks, data += BlockBytes)
            Sha512Block(c.State, data);
    }
};

// Tops up a partial block first, then compresses whole blocks straight from the caller's memory,
// and keeps the rest for the next call. With 36 of 64 bytes pending and 200 more arriving, 28
// complete the block, 128 go through as two blocks and 44 stay buffered.
template <typename Traits>
void Update(typename Traits::Context* context, const void* data, uint64_t length)
{
    // A zero length returns before data is looked at, so data may be null then.
    if (context == nullptr || length == 0)
        return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    constexpr uint64_t B = Traits::BlockBytes;
    const uint64_t used = Traits::Pending(*context);
    if (used > 0)
    {
        // The comparison is strict: input that exactly fills the block is compressed at once. A
        // full buffer left waiting would read as empty, since the pending count is a remainder.
        if (length < B - used)
        {
            std::memcpy(context->Buffer + used, bytes, length);
            Traits::Count(*context, length);
            return;
        }
        std::memcpy(context->Buffer + used, bytes, B - used);
        Traits::Count(*context, B - used);
        Traits::Blocks(*context, context->Buffer, 1);
        bytes += B - used;
        length -= B - used;
    }
    const uint64_t blocks = length / B;
    Traits::Blocks(*context, bytes, blocks);
    Traits::Count(*context, blocks * B);
    // An earlier partial block has been used up by now, so the remainder starts at the front of
    // the buffer. It is less than a block and may be nothing.
    std::memcpy(context->Buffer, bytes + blocks * B, length % B);
    Traits::Count(*context, length % B);
}

// Pads the pending bytes: 0x80, zeros up to the count field at lengthAt, then the count.
template <typename Traits, typename WriteCount>
void Pad(typename Traits::Context& context, uint64_t lengthAt, WriteCount writeCount)
{
    // Update leaves less than a full block pending, so there is room for the 0x80 byte.
    const uint64_t used = Traits::Pending(context);
    context.Buffer[used] = 0x80;
    // Decides between one block and two. With the count at 56, 55 pending bytes plus the marker
    // just fit; with 56 the marker takes the count's first place, so that block is zero-filled and
    // compressed, and a second one carries the count.
    if (used + 1 <= lengthAt)
        std::memset(context.Buffer + used + 1, 0, lengthAt - used - 1);
    else
    {
        std::memset(context.Buffer + used + 1, 0, Traits::BlockBytes - used - 1);
        Traits::Blocks(context, context.Buffer, 1);
        std::memset(context.Buffer, 0, lengthAt);
    }
    // Padding is never added to the count, so what is written here is still the length of the
    // message alone.
    writeCount(context.Buffer + lengthAt);
    Traits::Blocks(context, context.Buffer, 1);
}

// Common end of SHA-384 and SHA-512, with words saying how many state words go out. A null digest
// skips the computation but still clears the context.
void FinishSha512(uint8_t* digest, Sha512Context* context, int words)
{
    if (context == nullptr)
        return;
    if (digest != nullptr)
    {
        // Offset 112 leaves the last 16 bytes of the block for the count, high word first.
        Pad<Sha512Traits>(*context, 112,
                          [&](uint8_t* at)
                          {
                              StoreBigEndian(context->BitCount[1], at);
                              StoreBigEndian(context->BitCount[0], at + 8);
                          });
        for (int i = 0; i < words; ++i)
            StoreBigEndian(context->State[i], digest + 8 * i);
    }
    // Clearing must come after the state has been written out. The zeroed state is not a starting
    // state, so the context needs an Init before it takes another message.
    std::memset(context, 0, sizeof *context);
}

// A null text still calls Final, with a null digest, so that the context is cleared although
// nothing is written.
template <typename Context, int Bytes, void (*Final)(uint8_t*, Context*)>
void FinalHexWith(Context* context, char* text)
{
    uint8_t digest[Bytes];
    Final(text != nullptr ? digest : nullptr, context);
    if (text != nullptr)
        WriteHex(digest, Bytes, text);
}

// Whole digest in one call, on a context of its own. The three steps are template arguments and
// must belong to the same algorithm, as Init fixes the starting state and FinalHex the length of
// the text.
template <typename Context, void (*Init)(Context*), void (*Update)(Context*, const void*, uint64_t),
          void (*FinalHex)(Context*, char*)>
void HexWith(const void* data, uint64_t length, char* text)
{
    Context context;
    Init(&context);
    Update(&context, data, length);
    FinalHex(&context, text);
}

// The table is taken as a reference to an array, so sizeof gives its full 64 bytes; a plain
// pointer parameter would copy only a pointer's worth. Zeroing the count also marks the buffer as
// empty.
void InitSha512(Sha512Context* context, const uint64_t (&initial)[8])
{
    if (context == nullptr)
        return;
    std::memset(context, 0, sizeof *context);
    std::memcpy(context->State, initial, sizeof initial);
}

} // namespace

// ---- SHA-256 ---------------------------------------------------------------------------------

void Sha256PortableBlocks(uint32_t state[8], const uint8_t* data, uint64_t blocks)
{
    // State is carried from one block to the next, so blocks must come in message order. Zero
    // blocks leave it untouched.
    for (; blocks > 0; --blocks, data += 64)
    {
        uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = LoadBigEndian<uint32_t>(data + 4 * i);
        // Expands the 16 message words to 64, in ascending order because later words build on
        // earlier ones.
        for (int i = 16; i < 64; ++i)
        {
            const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
#pragma GCC unroll 64
        for (int i = 0; i < 64; ++i)
        {
            const uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) +
                                ((e & f) ^ (~e & g)) + K256[i] + w[i];
            const uint32_t t2 =
                (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            // Same back-to-front shift as in Sha512Block: every copy must read a value not yet
            // replaced.
            h = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
        }
        const uint32_t v[8] = {a, b, c, d, e, f, g, h};
        for (int i = 0; i < 8; ++i)
            state[i] += v[i];
    }
}

// The table is private to this file's unnamed namespace; this is the way to it from outside. The
// pointer refers to 64 words with static lifetime.
const uint32_t* Sha256RoundConstants()
{
    return K256;
}

void Sha256Init(Sha256Context* context)
{
    if (context == nullptr)
        return;
    std::memset(context, 0, sizeof *context);
    std::memcpy(context->State, Sha256Initial, sizeof Sha256Initial);
}

// Compresses one 64-byte block without touching the buffer or the bit count. Blocks passed here
// are missing from the length that Sha256Final pads with.
void Sha256Transform(Sha256Context* context, const uint8_t* block)
{
    Sha256Blocks(context->State, block, 1);
}

void Sha256Update(Sha256Context* context, const void* data, uint64_t length)
{
    Update<Sha256Traits>(context, data, length);
}

void Sha256Final(uint8_t* digest, Sha256Context* context)
{
    if (context == nullptr)
        return;
    if (digest != nullptr)
    {
        // Offset 56 leaves the last 8 bytes of the block for the 64-bit count.
        Pad<Sha256Traits>(*context, 56,
                          [&](uint8_t* at) { StoreBigEndian(context->BitCount, at); });
        for (int i = 0; i < 8; ++i)
            StoreBigEndian(context->State[i], digest + 4 * i);
    }
    std::memset(context, 0, sizeof *context);
}

void Sha256FinalHex(Sha256Context* context, char* text)
{
    FinalHexWith<Sha256Context, Sha256DigestBytes, Sha256Final>(context, text);
}

void Sha256Hex(const void* data, uint64_t length, char* text)
{
    HexWith<Sha256Context, Sha256Init, Sha256Update, Sha256FinalHex>(data, length, text);
}

// ---- SHA-384 and SHA-512 ---------------------------------------------------------------------

void Sha384Init(Sha512Context* context)
{
    InitSha512(context, Sha384Initial);
}

// Buffering and compression do not depend on the variant, so the SHA-512 update serves both. Only
// Init and Final must be the matching pair.
void Sha384Update(Sha512Context* context, const void* data, uint64_t length)
{
    Sha512Update(context, data, length);
}

void Sha384Final(uint8_t* digest, Sha512Context* context)
{
    // The division turns digest bytes into 64-bit state words: 48 bytes are the first six of the
    // eight.
    FinishSha512(digest, context, Sha384DigestBytes / 8);
}

void Sha384FinalHex(Sha512Context* context, char* text)
{
    FinalHexWith<Sha512Context, Sha384DigestBytes, Sha384Final>(context, text);
}

void Sha384Hex(const void* data, uint64_t length, char* text)
{
    HexWith<Sha512Context, Sha384Init, Sha384Update, Sha384FinalHex>(data, length, text);
}

void Sha512Init(Sha512Context* context)
{
    InitSha512(context, Sha512Initial);
}

// As with Sha256Transform, the block bypasses buffer and count; here it is 128 bytes long.
void Sha512Transform(Sha512Context* context, const uint8_t* block)
{
    Sha512Block(context->State, block);
}

void Sha512Update(Sha512Context* context, const void* data, uint64_t length)
{
    Update<Sha512Traits>(context, data, length);
}

void Sha512Final(uint8_t* digest, Sha512Context* context)
{
    FinishSha512(digest, context, Sha512DigestBytes / 8);
}

void Sha512FinalHex(Sha512Context* context, char* text)
{
    FinalHexWith<Sha512Context, Sha512DigestBytes, Sha512Final>(context, text);
}

void Sha512Hex(const void* data, uint64_t length, char* text)
{
    HexWith<Sha512Context, Sha512Init, Sha512Update, Sha512FinalHex>(data, length, text);
}

// ---- Program digests -------------------------------------------------------------------------

namespace
{

// A multiple of both block sizes (256 blocks of 64 bytes, 128 of 128), so full reads are
// compressed directly from the read buffer. Shorter reads still work through the context's own
// buffer.
constexpr size_t HashBlockBytes = 16384;

// One digest of the selected algorithm, fed piece by piece.
class TSelectedDigest
{
public:
    // Any value other than 384 or 512 selects SHA-256. Update and FinalHex branch on the same
    // values, and the three must stay in step or they would work on a context never initialised.
    explicit TSelectedDigest(int bits) : bits_(bits)
    {
        if (bits_ == 384)
            Sha384Init(&sha512_);
        else if (bits_ == 512)
            Sha512Init(&sha512_);
        else
            Sha256Init(&sha256_);
    }

    void Update(const void* data, uint64_t length)
    {
        if (bits_ == 384 || bits_ == 512)
            Sha512Update(&sha512_, data, length);
        else
            Sha256Update(&sha256_, data, length);
    }

    // Ends the digest: the context is cleared on the way, so a second call would not return the
    // same text.
    String FinalHex()
    {
        // Sized for the longest digest, 128 digits and the terminator; the shorter ones end
        // earlier with their own.
        char text[2 * Sha512DigestBytes + 1];
        if (bits_ == 384)
            Sha384FinalHex(&sha512_, text);
        else if (bits_ == 512)
            Sha512FinalHex(&sha512_, text);
        else
            Sha256FinalHex(&sha256_, text);
        return FromUtf8(text);
    }

private:
    int bits_;
    Sha256Context sha256_{};
    Sha512Context sha512_{};
};

} // namespace

// An empty string means the file could not be opened or read. An empty file is no failure and
// gives the digest of a message of no bytes.
String HashFile(const String& path, int bits)
{
    // Only a regular file, opened without waiting: a FIFO would block until its writer comes.
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0)
        return String();
    TSelectedDigest digest(bits);
    uint8_t block[HashBlockBytes];
    ssize_t read = 0;
    // Zero is the end of the file. A read interrupted by a signal is repeated; any other error
    // leaves the loop with read still negative, which the return below relies on.
    while ((read = ::read(fd, block, sizeof block)) != 0)
    {
        if (read > 0)
            digest.Update(block, static_cast<size_t>(read));
        else if (errno != EINTR)
            break;
    }
    ::close(fd);
    // After a read error the digest would cover only part of the file, so it is dropped.
    return read < 0 ? String() : digest.FinalHex();
}

String HashBuffer(const void* data, int32_t length, int bits)
{
    TSelectedDigest digest(bits);
    // The test comes before the cast because a negative length would turn into a huge unsigned
    // one. Zero or less gives the digest of an empty message, without data being read.
    if (length > 0)
        digest.Update(data, static_cast<uint64_t>(length));
    return digest.FinalHex();
}
