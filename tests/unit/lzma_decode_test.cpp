// The decoder of packed resources: what the build packs comes back byte for
// byte, and anything else (cut short, damaged, too large, of a form it does
// not take) is refused with its reason and never mistaken for content.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "tests/support/lzma_pack.h"
#include "unpack/crc32.h"
#include "unpack/dib_layout.h"
#include "unpack/lzma_decode.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using test_support::LzmaPackOptions;
using test_support::PackLzma;
using unpack::DecodedBytes;
using unpack::DecodeLzma;
using unpack::LzmaResult;

// Copies the characters of the text one for one into bytes, so the expected content can be
// compared with what the decoder gives back.
Bytes Of(std::string_view text) { return Bytes(text.begin(), text.end()); }
// Keeps the low byte of each output of a generator seeded with `seed`, so the same seed always
// gives the same bytes; such data hardly compresses.
Bytes Random(std::size_t size, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}
// Text-like bytes with repeats: what a program or a readme looks like to
// the coder.
Bytes Repetitive(std::size_t size, std::uint32_t seed) {
  std::mt19937 rng(seed);
  // Picking among a few short words makes repeats that the coder can match, unlike the output of
  // Random.
  const std::string words[] = {"Orvex ", "QVR ", "update ", "\r\n", "\0\0\0\0", "MZ\x90"};
  Bytes out;
  while (out.size() < size) {
    const std::string& w = words[rng() % std::size(words)];
    out.insert(out.end(), w.begin(), w.end());
  }
  // The last word can run past `size`, so the result is trimmed to exactly `size` bytes.
  out.resize(size);
  return out;
}
// Copies the decoded span into a vector so that whole contents compare with `==`.
Bytes Decoded(const DecodedBytes& d) { return Bytes(d.Bytes().begin(), d.Bytes().end()); }
// Writes `value` little-endian over the eight bytes at `at`; the tests use offset 5, where the
// header's stated decoded size sits after the properties byte and the four-byte dictionary size.
void PutU64(Bytes& packed, std::size_t at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) packed[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST(Crc32, KnownValues) {
  EXPECT_EQ(unpack::Crc32(Of("")), 0u);
  // 0xCBF43926 is the standard CRC-32 check value for "123456789".
  EXPECT_EQ(unpack::Crc32(Of("123456789")), 0xCBF43926u);
  // Passing the CRC of "12345" as the second argument continues it over "6789", which must equal
  // the CRC of the whole string.
  EXPECT_EQ(unpack::Crc32(Of("6789"), unpack::Crc32(Of("12345"))), 0xCBF43926u);
}

TEST(LzmaDecode, WhatIsPackedComesBackByteForByte) {
  struct Row {
    const char* name;
    Bytes data;
    LzmaPackOptions options;
  };
  const Row rows[] = {
      {"empty", {}, {}},
      {"one byte", {0x5A}, {}},
      {"text", Of("Orvex QVR\r\nReadme\r\n"), {}},
      {"zeros, 100 KiB", Bytes(100 * 1024, 0), {}},
      {"random, 64 KiB", Random(64 * 1024, 1), {}},
      {"repetitive, 200 KiB", Repetitive(200 * 1024, 2), {}},
      {"without an end marker", Repetitive(5000, 3), {.end_marker = false}},
      {"empty, without an end marker", {}, {.end_marker = false}},
      {"lc 0, lp 2, pb 0", Repetitive(5000, 4), {.lc = 0, .lp = 2, .pb = 0}},
      {"lc 4 (the most taken)", Repetitive(5000, 5), {.lc = 4, .lp = 0, .pb = 4}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DecodedBytes out;
    // Each row is packed with its own options and must decode as kOk before its size and bytes are
    // compared.
    ASSERT_EQ(DecodeLzma(PackLzma(row.data, row.options), out), LzmaResult::kOk);
    EXPECT_EQ(out.Size(), row.data.size());
    EXPECT_TRUE(Decoded(out) == row.data);
  }
}

TEST(LzmaDecode, RefusesWhatIsNotWholeAndLeavesTheResultUntouched) {
  const Bytes data = Repetitive(3000, 7);
  const Bytes good = PackLzma(data);
  // The packed file ends in a four-byte CRC, so the stream itself ends four bytes before the end.
  const std::size_t stream_end = good.size() - 4;
  // Gives a changed copy of `good` and leaves `good` itself as it is for the next row.
  auto with = [&](auto change) {
    Bytes b = good;
    change(b);
    return b;
  };
  struct Row {
    const char* name;
    Bytes packed;
    LzmaResult expected;
    // Rows that state no limit use the decoder's default limit.
    std::uint64_t limit = unpack::kMaxDecodedBytes;
  };
  const Row rows[] = {
      {"nothing", {}, LzmaResult::kTruncated},
      {"the header alone", Bytes(good.begin(), good.begin() + 13), LzmaResult::kTruncated},
      {"the stream cut short", with([&](Bytes& b) { b.erase(b.begin() + 40, b.end() - 4); }),
       LzmaResult::kTruncated},
      {"the CRC gone", Bytes(good.begin(), good.begin() + stream_end), LzmaResult::kTruncated},
      {"one byte more between stream and CRC",
       with([&](Bytes& b) { b.insert(b.begin() + stream_end, 0); }), LzmaResult::kDamaged},
      {"the CRC changed", with([](Bytes& b) { b.back() ^= 0x80; }), LzmaResult::kDamaged},
      {"stated one byte short", with([&](Bytes& b) { PutU64(b, 5, data.size() - 1); }),
       LzmaResult::kDamaged},
      {"stated one byte long", with([&](Bytes& b) { PutU64(b, 5, data.size() + 1); }),
       LzmaResult::kDamaged},
      {"size stated as unknown", with([](Bytes& b) { PutU64(b, 5, ~std::uint64_t{0}); }),
       LzmaResult::kUnsupported},
      // Refused before anything is allocated, however large.
      {"stated beyond the limit", with([](Bytes& b) { PutU64(b, 5, std::uint64_t{1} << 40); }),
       LzmaResult::kTooLarge},
      {"more than the caller allows", good, LzmaResult::kTooLarge, data.size() - 1},
      {"properties beyond the coder's range", with([](Bytes& b) { b[0] = 225; }),
       LzmaResult::kUnsupported},
      {"lc + lp above 4 (larger tables)", PackLzma(data, {.lc = 4, .lp = 1}),
       LzmaResult::kUnsupported},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DecodedBytes kept;
    // A small result is decoded first, so the check after the call shows that a refused input
    // leaves an earlier result in place.
    ASSERT_EQ(DecodeLzma(PackLzma(Of("kept")), kept), LzmaResult::kOk);
    const LzmaResult result = DecodeLzma(row.packed, kept, row.limit);
    // On a mismatch the decoder's own text for the result is printed, which names the reason.
    EXPECT_EQ(result, row.expected) << unpack::LzmaResultText(result);
    EXPECT_EQ(Decoded(kept), Of("kept"));
  }
  DecodedBytes at_limit;
  // A limit equal to the content size is still accepted, while one byte less is refused in the row
  // above.
  EXPECT_EQ(DecodeLzma(good, at_limit, data.size()), LzmaResult::kOk);
}

// Every single bit of a small packed file flipped in turn: never taken for
// content it is not. (A bit of the stated dictionary size may change
// nothing the decoder needs; then the content must be the original.)
TEST(LzmaDecode, NoSingleBitFlipPassesAsOtherContent) {
  const Bytes data = Repetitive(600, 11);
  const Bytes good = PackLzma(data);
  int refused = 0;
  for (std::size_t at = 0; at < good.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      Bytes b = good;
      b[at] ^= static_cast<std::uint8_t>(1 << bit);
      DecodedBytes out;
      const LzmaResult r = DecodeLzma(b, out);
      if (r == LzmaResult::kOk)
        ASSERT_TRUE(Decoded(out) == data) << "byte " << at << " bit " << bit;
      else
        ++refused;
    }
  }
  // Only the dictionary size's bits may pass.
  EXPECT_GE(refused, static_cast<int>(good.size() * 8 - 32));
}

// Generated and mutated input, thousands of times: the decoder returns, a
// result it calls whole is within the limit and, for a changed packed file,
// the content that was packed; nothing it refuses is handed out.
TEST(LzmaDecode, FuzzedInputEndsInAResultAndNeverInWrongContent) {
  std::mt19937 rng(20261213);
  auto below = [&](std::uint64_t n) { return static_cast<std::uint32_t>(rng() % n); };
  auto seed = [&] { return static_cast<std::uint32_t>(rng()); };
  // 65536 bytes, far above the at most 4095 bytes generated, so only the size-stating mutations
  // reach this limit.
  constexpr std::uint64_t kLimit = 1 << 16;
  int runs = 0, refused = 0;
  for (int base = 0; base < 40; ++base) {
    const std::size_t size = below(4096);
    const Bytes data = base % 3 == 0 ? Random(size, seed()) : Repetitive(size, seed());
    LzmaPackOptions options;
    options.end_marker = below(2) == 0;
    options.lc = static_cast<int>(below(5));
    // lp is drawn below 5 - lc, so lc + lp stays at most 4 and every base file is one the decoder
    // takes.
    options.lp = static_cast<int>(below(static_cast<std::uint64_t>(5 - options.lc)));
    options.pb = static_cast<int>(below(5));
    const Bytes good = PackLzma(data, options);
    for (int round = 0; round < 80; ++round) {
      Bytes b = good;
      // Only bytes that came from the packer have a known content to compare with.
      bool packed = true;  // false: bytes that were never packed
      switch (below(6)) {
        case 0:  // a few bits flipped
          for (std::uint32_t n = 1 + below(3); n > 0; --n)
            b[below(b.size())] ^= static_cast<std::uint8_t>(1u << below(8));
          break;
        case 1:  // cut at any point
          // The new size is drawn below the old one, so at least one byte is always cut.
          b.resize(below(b.size()));
          break;
        case 2:  // a run of bytes overwritten
          for (std::size_t at = below(b.size()), n = 1 + below(16); n > 0 && at < b.size();
               --n, ++at)
            b[at] = static_cast<std::uint8_t>(seed());
          break;
        case 3: {  // a byte inserted or removed inside
          const std::size_t at = below(b.size());
          if (below(2) != 0) {
            b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(seed()));
          } else {
            b.erase(b.begin() + static_cast<std::ptrdiff_t>(at));
          }
          break;
        }
        case 4:  // another stated size, near or far
          // Half the time the stated size is a value below twice the limit; otherwise it is a
          // random 64-bit value built from two 32-bit draws.
          PutU64(b, 5, below(2) != 0 ? below(kLimit * 2) : (std::uint64_t{seed()} << 32) | seed());
          break;
        default:
          // Random bytes stand in place of a packed file, so a kOk result can only be checked
          // against the limit.
          b = Random(below(512), seed());
          packed = false;
          break;
      }
      ++runs;
      DecodedBytes out;
      const LzmaResult r = DecodeLzma(b, out, kLimit);
      if (r == LzmaResult::kOk) {
        ASSERT_LE(out.Size(), kLimit);
        if (packed) {
          ASSERT_TRUE(Decoded(out) == data) << "base " << base << " round " << round;
        }
      } else {
        ++refused;
        // `out` starts empty in each round, so a refusal must leave nothing in it.
        EXPECT_EQ(out.Size(), 0u);
      }
    }
  }
  // 40 bases times 80 rounds each.
  EXPECT_EQ(runs, 3200);
  // If fewer than half the rounds are refused, the mutations have mostly stopped reaching the
  // decoder's checks.
  EXPECT_GT(refused, runs / 2) << "the mutations no longer reach the decoder's checks";
}

TEST(DibLayout, ReadsOnlyBitmapsWhoseRowsAllFit) {
  // A 24-bit 3 x 2 bitmap: rows of 9 bytes padded to 12.
  auto dib = [](std::int32_t width, std::int32_t height, std::uint16_t bits, std::size_t pixels,
                std::uint32_t header = 40, std::uint32_t compression = 0,
                std::uint32_t colours = 0) {
    // The fields are written at the offsets of the 40-byte bitmap info header: header size at 0,
    // width at 4, height at 8, planes at 12, bits per pixel at 14, compression at 16 and colours
    // used at 32; pixel bytes follow the header.
    Bytes b(40 + pixels, 0);
    auto put = [&](std::size_t at, std::uint32_t v, int n) {
      for (int i = 0; i < n; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(0, header, 4);
    put(4, static_cast<std::uint32_t>(width), 4);
    put(8, static_cast<std::uint32_t>(height), 4);
    put(12, 1, 2);
    put(14, bits, 2);
    put(16, compression, 4);
    put(32, colours, 4);
    return b;
  };
  struct Row {
    const char* name;
    Bytes bytes;
    bool ok;
    std::size_t row_bytes = 0;
    std::size_t pixel_bytes = 0;
  };
  // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits make 9 bytes, padded to 12, and
  // two rows make 24; 32 bits give 12 bytes with no padding; 112 pixels of 24 bits give 336 bytes,
  // already a multiple of 4.
  const Row rows[] = {
      {"24 bits, bottom-up", dib(3, 2, 24, 24), true, 12, 24},
      {"24 bits, top-down", dib(3, -2, 24, 24), true, 12, 24},
      {"32 bits", dib(3, 2, 32, 24), true, 12, 24},
      {"the logo's size", dib(112, 110, 24, 336 * 110), true, 336, 336 * 110},
      {"one byte of pixels short", dib(3, 2, 24, 23), false},
      {"shorter than its header", Bytes(39, 0), false},
      {"a header larger than the data", dib(3, 2, 24, 24, 100), false},
      {"8 bits (a colour table)", dib(3, 2, 8, 24), false},
      {"a colour table with 24 bits", dib(3, 2, 24, 24 + 4, 40, 0, 1), false},
      {"run-length compressed", dib(3, 2, 24, 24, 40, 1), false},
      {"no width", dib(0, 2, 24, 24), false},
      {"no height", dib(3, 0, 24, 24), false},
      {"wider than the limit", dib(4097, 1, 24, 4097 * 3 + 1), false},
      {"a height that overflows", dib(1, -2147483647 - 1, 24, 16), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    unpack::DibLayout layout;
    // -7 marks the layout, so a refused bitmap can be shown to leave it unchanged.
    layout.width = -7;
    ASSERT_EQ(unpack::ReadDibLayout(row.bytes, layout), row.ok);
    if (row.ok) {
      // Every accepted row uses the 40-byte header.
      EXPECT_EQ(layout.header_bytes, 40u);
      EXPECT_EQ(layout.row_bytes, row.row_bytes);
      EXPECT_EQ(layout.pixel_bytes, row.pixel_bytes);
    } else {
      EXPECT_EQ(layout.width, -7) << "untouched";
    }
  }
}

}  // namespace
