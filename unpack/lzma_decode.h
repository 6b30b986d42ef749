// Bytes the build stored LZMA-compressed, decoded whole into memory.
//
// The stored form is the .lzma file format with its decoded size stated
// (never "unknown"), followed by the CRC-32 of the decoded bytes:
//   5 bytes   the coder's properties (lc/lp/pb, dictionary size)
//   8 bytes   the decoded size, little-endian
//   ...       the LZMA stream, with or without its end marker
//   4 bytes   CRC-32 of the decoded bytes, little-endian
// cmake/lzma_pack.py writes it. LZMA itself cannot tell a changed byte from
// a meant one; the CRC can, so damage never passes as content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace unpack {

enum class LzmaResult {
  kOk,
  kTruncated,    // ends before the stream or its header does
  kDamaged,      // the stream does not decode, or not to the stated size and CRC
  kUnsupported,  // properties this decoder refuses, or an unknown size
  kTooLarge,     // states more decoded bytes than the caller allows
  kOutOfMemory,
};

// The largest decoded size accepted by default: far above anything the
// installer carries, and small enough to allocate in a 32-bit process.
inline constexpr std::uint64_t kMaxDecodedBytes = std::uint64_t{64} << 20;

// The decoder's tables grow as 768 << (lc + lp) probabilities. Encoders
// that follow the LZMA2 rule (liblzma's, the SDK's defaults) keep lc + lp
// at most 4, which bounds them to about 28 KB; more is refused.
inline constexpr unsigned kMaxLiteralBits = 4;

// What a decode produced: the decoded bytes, owned.
class DecodedBytes {
 public:
  std::span<const std::uint8_t> Bytes() const { return {data_.get(), size_}; }
  std::size_t Size() const { return size_; }

 private:
  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  friend LzmaResult DecodeLzma(std::span<const std::uint8_t>, DecodedBytes&, std::uint64_t);
  std::unique_ptr<std::uint8_t[], Free> data_;
  std::size_t size_ = 0;
};

// Decodes `packed` into `out`. Memory: the stated decoded size (at most
// `max_decoded`) and the decoder's tables; the stated size is checked
// before anything is allocated. `out` is untouched unless kOk.
[[nodiscard]] LzmaResult DecodeLzma(std::span<const std::uint8_t> packed, DecodedBytes& out,
                                    std::uint64_t max_decoded = kMaxDecodedBytes);

// For logs and messages: "damaged", "truncated", ...
const char* LzmaResultText(LzmaResult result);

}  // namespace unpack
