/*
 * Decodes one packed resource in a single call to the LZMA SDK's LzmaDecode. The header is checked
 * and the stated size bounded before the output buffer is allocated. The whole stream is then
 * decoded into that buffer, and the result is accepted only if it fills the buffer exactly, ends
 * where the CRC begins and matches that CRC. The result moves into `out` only on success, so a
 * failure anywhere leaves `out` as it was.
 */
#include "unpack/lzma_decode.h"

#include <limits>
#include <utility>

#include "unpack/crc32.h"

extern "C" {
#include "LzmaDec.h"
}

namespace unpack {
namespace {

constexpr std::size_t kSizeBytes = 8;
constexpr std::size_t kHeaderBytes = LZMA_PROPS_SIZE + kSizeBytes;
constexpr std::size_t kCrcBytes = 4;

std::uint64_t ReadLittleEndian(const std::uint8_t* p, std::size_t count) {
  std::uint64_t value = 0;
  // Reads from the last byte down, so the first byte ends up least significant.
  for (std::size_t i = count; i-- > 0;) value = (value << 8) | p[i];
  return value;
}

// These adapters give the SDK's allocator interface the C heap, which the SDK uses for its
// probability tables.
void* Allocate(void*, size_t size) { return std::malloc(size); }
void Release(void*, void* address) { std::free(address); }

}  // namespace

LzmaResult DecodeLzma(std::span<const std::uint8_t> packed, DecodedBytes& out,
                      std::uint64_t max_decoded) {
  if (packed.size() < kHeaderBytes + kCrcBytes) return LzmaResult::kTruncated;
  const std::uint8_t* header = packed.data();

  CLzmaProps props;
  if (LzmaProps_Decode(&props, header, LZMA_PROPS_SIZE) != SZ_OK) return LzmaResult::kUnsupported;
  if (props.lc + props.lp > kMaxLiteralBits) return LzmaResult::kUnsupported;

  const std::uint64_t stated = ReadLittleEndian(header + LZMA_PROPS_SIZE, kSizeBytes);
  // All ones is the .lzma format's mark for an unknown size, which this stored form never uses.
  if (stated == std::numeric_limits<std::uint64_t>::max()) return LzmaResult::kUnsupported;
  if (stated > max_decoded || stated > std::numeric_limits<SizeT>::max())
    return LzmaResult::kTooLarge;
  const auto size = static_cast<std::size_t>(stated);

  DecodedBytes decoded;
  // A zero-size result still gets a one-byte block, so a null pointer means only that the
  // allocation failed.
  decoded.data_.reset(static_cast<std::uint8_t*>(std::malloc(size > 0 ? size : 1)));
  if (!decoded.data_) return LzmaResult::kOutOfMemory;

  const std::uint8_t* stream = header + kHeaderBytes;
  const std::size_t stream_size = packed.size() - kHeaderBytes - kCrcBytes;
  // These are in-out counts: the SDK takes the buffer and stream lengths and returns how much it
  // wrote and read.
  SizeT written = size;
  SizeT consumed = stream_size;
  ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
  ISzAlloc alloc = {&Allocate, &Release};
  const SRes result = LzmaDecode(decoded.data_.get(), &written, stream, &consumed, header,
                                 LZMA_PROPS_SIZE, LZMA_FINISH_END, &status, &alloc);
  if (result == SZ_ERROR_MEM) return LzmaResult::kOutOfMemory;
  if (result == SZ_ERROR_INPUT_EOF || status == LZMA_STATUS_NEEDS_MORE_INPUT)
    return LzmaResult::kTruncated;
  if (result != SZ_OK) return LzmaResult::kDamaged;
  // Exactly the stated size, the stream ended there, and nothing but the
  // CRC after it.
  if (written != size || consumed != stream_size ||
      (status != LZMA_STATUS_FINISHED_WITH_MARK &&
       status != LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK))
    return LzmaResult::kDamaged;
  decoded.size_ = size;
  const auto crc = static_cast<std::uint32_t>(
      ReadLittleEndian(packed.data() + packed.size() - kCrcBytes, kCrcBytes));
  if (Crc32(decoded.Bytes()) != crc) return LzmaResult::kDamaged;

  out = std::move(decoded);
  return LzmaResult::kOk;
}

const char* LzmaResultText(LzmaResult result) {
  switch (result) {
    case LzmaResult::kOk: return "decoded";
    case LzmaResult::kTruncated: return "truncated";
    case LzmaResult::kDamaged: return "damaged";
    case LzmaResult::kUnsupported: return "stored in an unsupported form";
    case LzmaResult::kTooLarge: return "larger than allowed";
    case LzmaResult::kOutOfMemory: return "too large for the memory available";
  }
  return "unreadable";
}

}  // namespace unpack
