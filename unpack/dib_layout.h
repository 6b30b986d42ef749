// A bitmap as the installer stores it packed: a device-independent bitmap as
// a BITMAP resource holds one (the info header, then the pixel rows; no
// file header), read from bytes that may be damaged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace unpack {

// Larger sides than any picture of a setup wizard; keeps every product below
// far from overflowing.
inline constexpr std::int32_t kMaxDibSide = 4096;

struct DibLayout {
  std::int32_t width = 0;
  std::int32_t height = 0;  // as stored: negative for rows top first
  std::uint16_t bits_per_pixel = 0;
  std::size_t header_bytes = 0;  // where the rows start
  std::size_t row_bytes = 0;     // each row padded to 4 bytes
  std::size_t pixel_bytes = 0;   // all rows
};

// True, with `layout` filled in, for an uncompressed 24- or 32-bit bitmap
// without a colour table whose rows all lie within `dib`; false otherwise,
// and `layout` untouched.
[[nodiscard]] bool ReadDibLayout(std::span<const std::uint8_t> dib, DibLayout& layout);

}  // namespace unpack
