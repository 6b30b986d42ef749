/*
 * Loads packed bitmaps from the program's resources by LZMA-decoding them into a DIB and copying
 * its rows into a fresh DIB section, and cuts rectangles out of bitmaps into 24-bit sections,
 * optionally replacing a key colour with a background. CopyPart reads the whole source through a
 * screen DC as 32-bit top-down rows, then writes each chosen pixel into the output's padded rows.
 * Both flush pending GDI work before returning the section.
 */
#include "platform/win32/ui_bitmaps.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "platform/native_ui.h"
#include "unpack/dib_layout.h"
#include "unpack/lzma_decode.h"

namespace platform::win32 {
namespace {

// A screen DC obtained with GetDC(nullptr).
struct ScreenDcTraits {
  static HDC Invalid() { return nullptr; }
  static bool IsValid(HDC dc) { return dc != nullptr; }
  static void Close(HDC dc) { ::ReleaseDC(nullptr, dc); }
};
using UniqueScreenDc = Unique<HDC, ScreenDcTraits>;

// The negative height makes the DIB top-down, so row 0 is the top row when reading and when
// writing.
BITMAPINFO TopDownInfo(int width, int height, WORD bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = bits;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace

UniqueBitmap LoadBitmapResource(const std::string& name) {
  if (name.empty()) return UniqueBitmap();
  HRSRC info = ::FindResourceA(nullptr, name.c_str(), kPackedBitmapType);
  HGLOBAL loaded = info ? ::LoadResource(nullptr, info) : nullptr;
  const void* data = loaded ? ::LockResource(loaded) : nullptr;
  if (!data) return UniqueBitmap();
  const std::span<const std::uint8_t> packed(static_cast<const std::uint8_t*>(data),
                                             ::SizeofResource(nullptr, info));
  // DecodeLzma unpacks the resource into the whole DIB, header then rows; ReadDibLayout fills in
  // where the rows begin and how many bytes they take.
  unpack::DecodedBytes dib;
  unpack::DibLayout layout;
  if (unpack::DecodeLzma(packed, dib) != unpack::LzmaResult::kOk ||
      !unpack::ReadDibLayout(dib.Bytes(), layout))
    return UniqueBitmap();

  // A section of its own, as LoadImage with LR_CREATEDIBSECTION makes one;
  // the header was checked above, so the rows fit it.
  BITMAPINFO header{};
  // Only the plain header's bytes are copied, so biSize is set to match them whatever the data
  // said.
  std::memcpy(&header.bmiHeader, dib.Bytes().data(), sizeof(BITMAPINFOHEADER));
  header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  header.bmiHeader.biSizeImage = 0;  // uncompressed: the system works it out
  void* bits = nullptr;
  UniqueBitmap bitmap(::CreateDIBSection(nullptr, &header, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || !bits) return UniqueBitmap();
  // The rows are copied as they lie in the decoded data, starting after layout.header_bytes, so
  // the section keeps the header's orientation and row padding.
  std::memcpy(bits, dib.Bytes().data() + layout.header_bytes, layout.pixel_bytes);
  ::GdiFlush();
  return bitmap;
}

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP bm{};
  // A null handle or a failed query gives zero size, which CopyPart's bounds check rejects for any
  // positive part.
  if (!bitmap || ::GetObjectA(bitmap, sizeof bm, &bm) == 0) return SIZE{0, 0};
  return SIZE{bm.bmWidth, bm.bmHeight};
}

UniqueBitmap CopyPart(HBITMAP source, int x, int y, int width, int height, bool keyed,
                      COLORREF background) {
  const SIZE size = BitmapSize(source);
  // The part must lie wholly inside the source: a 16 by 16 part at x = 48 needs a source at least
  // 64 wide.
  if (width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > size.cx ||
      y + height > size.cy)
    return UniqueBitmap();

  // Read the whole source as 32-bit BGRX rows, top row first.
  UniqueScreenDc screen(::GetDC(nullptr));
  BITMAPINFO read_info = TopDownInfo(size.cx, size.cy, 32);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.cx) * size.cy);
  if (::GetDIBits(screen.Get(), source, 0, static_cast<UINT>(size.cy), pixels.data(), &read_info,
                  DIB_RGB_COLORS) == 0)
    return UniqueBitmap();

  // 24 bits, not 32: a static control with visual styles copies a 32-bit
  // bitmap behind our back, and the copy would never be freed.
  BITMAPINFO out_info = TopDownInfo(width, height, 24);
  void* bits = nullptr;
  UniqueBitmap out(::CreateDIBSection(screen.Get(), &out_info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!out || !bits) return UniqueBitmap();

  const auto at = [&](int px, int py) {
    return pixels[static_cast<std::size_t>(py) * size.cx + px] & 0x00FFFFFFu;
  };
  // The bottom-left pixel is row size.cy - 1 in the top-down rows, masked to 24 bits so the unused
  // fourth byte never spoils a match.
  const std::uint32_t key = at(0, size.cy - 1);
  // COLORREF keeps red in its low byte; the shifts rebuild it as the 0x00RRGGBB words GetDIBits
  // gives, so RGB(0x10, 0x20, 0x30) becomes 0x00102030.
  const std::uint32_t fill = (GetRValue(background) << 16) | (GetGValue(background) << 8) |
                             GetBValue(background);
  // 24-bit rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, rounded up to 16.
  const int stride = (width * 3 + 3) & ~3;
  auto* out_bytes = static_cast<std::uint8_t*>(bits);
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      std::uint32_t p = at(x + col, y + row);
      if (keyed && p == key) p = fill;
      std::uint8_t* d = out_bytes + static_cast<std::size_t>(row) * stride + col * 3;
      d[0] = static_cast<std::uint8_t>(p & 0xFF);          // blue
      d[1] = static_cast<std::uint8_t>((p >> 8) & 0xFF);   // green
      d[2] = static_cast<std::uint8_t>((p >> 16) & 0xFF);  // red
    }
  }
  ::GdiFlush();
  return out;
}

}  // namespace platform::win32
