#pragma once
// SHA-256 (FIPS 180-4) of a byte sequence, as 64 lower-case hex digits.

#include <cstdint>
#include <span>
#include <string>

std::string Sha256Hex(std::span<const uint8_t> bytes);
