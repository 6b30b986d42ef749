/*
 * Checks the info header at the start of a packed bitmap and works out where its pixel rows lie
 * and how many bytes they take. It accepts only the uncompressed 24- and 32-bit forms, with sides
 * up to kMaxDibSide.
 */
#include "unpack/dib_layout.h"

namespace unpack {
namespace {

constexpr std::size_t kInfoHeaderBytes = 40;  // BITMAPINFOHEADER
constexpr std::uint32_t kUncompressed = 0;    // BI_RGB

std::uint32_t U32(const std::uint8_t* p) {
  return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}
std::uint16_t U16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

bool ReadDibLayout(std::span<const std::uint8_t> dib, DibLayout& layout) {
  if (dib.size() < kInfoHeaderBytes) return false;
  const std::uint8_t* h = dib.data();
  const std::uint32_t header_bytes = U32(h);
  const auto width = static_cast<std::int32_t>(U32(h + 4));
  const auto height = static_cast<std::int32_t>(U32(h + 8));
  const std::uint16_t planes = U16(h + 12);
  const std::uint16_t bits = U16(h + 14);
  const std::uint32_t compression = U32(h + 16);
  const std::uint32_t colours_used = U32(h + 32);
  if (header_bytes < kInfoHeaderBytes || header_bytes > dib.size()) return false;
  if (planes != 1 || (bits != 24 && bits != 32) || compression != kUncompressed ||
      colours_used != 0)
    return false;
  if (width < 1 || width > kMaxDibSide || height == 0 || height < -kMaxDibSide ||
      height > kMaxDibSide)
    return false;
  const std::size_t rows = static_cast<std::size_t>(height < 0 ? -height : height);
  // Each row is rounded up to a multiple of 4 bytes: a 24-bit row of width 5 holds 15 bytes and is
  // padded to 16.
  const std::size_t row_bytes = (static_cast<std::size_t>(width) * bits / 8 + 3) & ~std::size_t{3};
  // header_bytes was checked not to exceed dib.size(), so this subtraction cannot wrap.
  if (rows * row_bytes > dib.size() - header_bytes) return false;
  layout = DibLayout{width, height, bits, header_bytes, row_bytes, rows * row_bytes};
  return true;
}

}  // namespace unpack
