/*
 * Computes the CRC-32 one byte at a time through a 256-entry table that the compiler builds, eight
 * shift steps for each byte value.
 */
#include "unpack/crc32.h"

#include <array>

namespace unpack {
namespace {

// Made by the compiler: no start-up code, no guard.
constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  // Inverting on the way in and out lets a returned value be passed back as `crc` to continue over
  // further bytes.
  crc = ~crc;
  for (const std::uint8_t b : bytes) crc = kTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

}  // namespace unpack
