/*
 * Converts text between UTF-8, UTF-16 and the ANSI code page using the two-pass Windows calls: a
 * first call with no buffer measures the length, and a second fills a buffer of exactly that size.
 * Paths are widened first and then given the extended-length prefix when they are long. ANSI text
 * goes through UTF-16 in both directions.
 */
#include "client/windows/wide_text.h"

#include "platform/win32/windows_api.h"

#include "client/core/wipe.h"

namespace qvr {

std::wstring WidenUtf8(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(n > 0 ? static_cast<std::size_t>(n) : 0, L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
  return wide;
}

void NarrowUtf8(std::wstring_view wide, std::string& out) {
  out.clear();
  if (wide.empty()) return;
  const int size = static_cast<int>(wide.size());
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  // A failed measure leaves `out` cleared, the same as empty input.
  if (n <= 0) return;
  out.resize(static_cast<std::size_t>(n));
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), n, nullptr, nullptr);
}

std::wstring LongPathForm(std::wstring path) {
  // Short paths and paths that already carry the prefix come back unchanged.
  if (path.size() < MAX_PATH || path.rfind(L"\\\\?\\", 0) == 0) return path;
  if (path.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + path.substr(2);
  if (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) return L"\\\\?\\" + path;
  return path;
}

std::wstring WidePath(std::string_view utf8) { return LongPathForm(WidenUtf8(utf8)); }

std::string NarrowPath(std::wstring_view wide) {
  std::string out;
  NarrowUtf8(wide, out);
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  const std::wstring wide = WidenUtf8(utf8);
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string ansi(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, wide.data(), size, ansi.data(), n, nullptr, nullptr);
  return ansi;
}

bool AnsiToUtf8(std::string_view ansi, std::string& out) {
  if (ansi.empty()) {
    out.clear();
    return true;
  }
  const int size = static_cast<int>(ansi.size());
  const int n = ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, nullptr, 0);
  if (n <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, wide.data(), n);
  NarrowUtf8(wide, out);
  // The UTF-16 copy is wiped before its memory is released.
  WipeText(wide);
  // Non-empty input that converts to nothing counts as a failure.
  return !out.empty();
}

}  // namespace qvr
