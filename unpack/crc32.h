// The CRC-32 of zlib, PNG and Ethernet (reflected polynomial 0xEDB88320),
// with which a packed resource vouches for the bytes it decodes to.
#pragma once

#include <cstdint>
#include <span>

namespace unpack {

// The CRC-32 of `bytes` continued from `crc` (0 to start).
[[nodiscard]] std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

}  // namespace unpack
