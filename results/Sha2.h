#pragma once
// SHA-256, SHA-384 and SHA-512 exactly as FIPS 180-4 defines them, with lower-case hexadecimal
// digest texts; and the two digests the program computes: of a file and of a byte buffer.
// Headless: no form or window code, so tools may link it too.

#include "platform/core/String.h"

#include <cstdint>

struct Sha256Context
{
    uint32_t State[8];
    // Message bits absorbed so far; (BitCount / 8) mod 64 bytes of Buffer are pending.
    uint64_t BitCount;
    uint8_t Buffer[64];
};

// Also the context of SHA-384.
struct Sha512Context
{
    uint64_t State[8];
    // 128-bit bit count, low word first.
    uint64_t BitCount[2];
    uint8_t Buffer[128];
};

constexpr int Sha256DigestBytes = 32;
constexpr int Sha384DigestBytes = 48;
constexpr int Sha512DigestBytes = 64;

// Init: the initial hash value, count 0, buffer zeroed; a null context does nothing.
// Transform: one compression of a 64-byte (128-byte) block into the state.
// Update: absorbs length bytes; full blocks are compressed straight from data.
// Final: pads, writes the digest (may be null), then wipes the context with zeros.
// FinalHex: Final, then 2 × digest bytes hex characters and a NUL into text (may be null).
// Hex: Init, Update and FinalHex in one.
void Sha256Init(Sha256Context* context);
void Sha256Transform(Sha256Context* context, const uint8_t* block);
void Sha256Update(Sha256Context* context, const void* data, uint64_t length);
void Sha256Final(uint8_t* digest, Sha256Context* context);
void Sha256FinalHex(Sha256Context* context, char* text);
void Sha256Hex(const void* data, uint64_t length, char* text);

void Sha384Init(Sha512Context* context);
void Sha384Update(Sha512Context* context, const void* data, uint64_t length);
void Sha384Final(uint8_t* digest, Sha512Context* context);
void Sha384FinalHex(Sha512Context* context, char* text);
void Sha384Hex(const void* data, uint64_t length, char* text);

void Sha512Init(Sha512Context* context);
void Sha512Transform(Sha512Context* context, const uint8_t* block);
void Sha512Update(Sha512Context* context, const void* data, uint64_t length);
void Sha512Final(uint8_t* digest, Sha512Context* context);
void Sha512FinalHex(Sha512Context* context, char* text);
void Sha512Hex(const void* data, uint64_t length, char* text);

// bits selects the digest: 384 SHA-384, 512 SHA-512, any other value SHA-256.
// The digest text of a file's bytes, read in blocks of 16 KiB; "" when the file cannot be
// opened, is no regular file (a FIFO, a device: never waited on) or a read fails (the digest
// of a part would pass for the file's).
String HashFile(const String& path, int bits);
// The digest text of the first length bytes; length 0 or less gives the empty message's.
String HashBuffer(const void* data, int32_t length, int bits);
