// Bytes packed as the build packs the installer's payload and pictures
// (cmake/lzma_pack.py; the form is in unpack/lzma_decode.h), made with the
// LZMA SDK's own encoder: fixtures for the tests of what reads them back.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace test_support {

struct LzmaPackOptions {
  bool end_marker = true;  // liblzma's .lzma encoder always writes one
  int lc = 3;
  int lp = 0;
  int pb = 2;
};

std::vector<std::uint8_t> PackLzma(std::span<const std::uint8_t> data,
                                   const LzmaPackOptions& options = {});
inline std::vector<std::uint8_t> PackLzma(std::string_view text,
                                          const LzmaPackOptions& options = {}) {
  return PackLzma(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                  options);
}

}  // namespace test_support
