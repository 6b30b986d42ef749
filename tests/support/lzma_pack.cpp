/*
 * Compresses a byte buffer with LZMA into one block: the coder properties, the uncompressed size
 * as 8 little-endian bytes, the compressed stream, then a CRC32 of the input as 4 little-endian
 * bytes. The options choose lc, lp, pb and whether the stream ends with a marker.
 */
#include "tests/support/lzma_pack.h"

#include <cstdlib>
#include <stdexcept>

#include "unpack/crc32.h"

extern "C" {
#include "LzmaEnc.h"
}

namespace test_support {
namespace {

void* Allocate(void*, size_t size) { return std::malloc(size); }
void Release(void*, void* address) { std::free(address); }

// Writes the low `bytes` bytes of value, least significant first: 0x1234 with 4 bytes gives 34 12
// 00 00.
void Append(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> PackLzma(std::span<const std::uint8_t> data,
                                   const LzmaPackOptions& options) {
  CLzmaEncProps props;
  LzmaEncProps_Init(&props);
  props.level = 5;
  props.dictSize = 1 << 16;  // small: quick to set up for many small fixtures
  props.lc = options.lc;
  props.lp = options.lp;
  props.pb = options.pb;

  // Room for the input plus half again plus 1024 bytes; a stream needing more makes LzmaEncode
  // fail, and the throw below reports it.
  std::vector<std::uint8_t> stream(data.size() + data.size() / 2 + 1024);
  SizeT stream_size = stream.size();
  std::uint8_t coder_props[LZMA_PROPS_SIZE];
  SizeT coder_props_size = sizeof coder_props;
  ISzAlloc alloc = {&Allocate, &Release};
  const SRes result = LzmaEncode(stream.data(), &stream_size, data.data(), data.size(), &props,
                                 coder_props, &coder_props_size, options.end_marker ? 1 : 0,
                                 nullptr, &alloc, &alloc);
  if (result != SZ_OK) throw std::runtime_error("LzmaEncode failed: " + std::to_string(result));

  std::vector<std::uint8_t> out(coder_props, coder_props + coder_props_size);
  Append(out, data.size(), 8);
  out.insert(out.end(), stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(stream_size));
  Append(out, unpack::Crc32(data), 4);
  return out;
}

}  // namespace test_support
