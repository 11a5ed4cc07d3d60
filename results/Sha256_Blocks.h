#pragma once
// The SHA-256 compression of whole 64-byte blocks, shared by the digest code and its
// instruction-set variants.

#include <cstdint>

// Compresses blocks consecutive blocks into state: with the processor's SHA instructions when
// it reports them, else with the portable rounds. Both give the same state.
void Sha256Blocks(uint32_t state[8], const uint8_t* data, uint64_t blocks);
void Sha256PortableBlocks(uint32_t state[8], const uint8_t* data, uint64_t blocks);
// The 64 round constants of FIPS 180-4.
const uint32_t* Sha256RoundConstants();
// True when Sha256Blocks uses the SHA instructions.
bool Sha256UsesInstructions();
