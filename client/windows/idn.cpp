#include "client/windows/idn.h"

#include "platform/win32/windows_api.h"

#include "client/core/ascii_text.h"
#include "client/windows/system_library.h"
#include "client/windows/wide_text.h"

namespace qvr {
namespace {

using IdnToAsciiFn = int(WINAPI*)(DWORD, LPCWSTR, int, LPWSTR, int);

}  // namespace

bool IdnToAsciiName(std::string_view utf8, std::string& ascii) {
  // kernel32 is loaded in every process; normaliz.dll only from the system
  // folder, never by a name the search order could answer with a plant.
  UniqueModule normaliz;
  auto convert = Export<IdnToAsciiFn>(::GetModuleHandleA("kernel32.dll"), "IdnToAscii");
  if (!convert) {
    normaliz = LoadSystemLibrary("normaliz.dll");
    if (normaliz) convert = Export<IdnToAsciiFn>(normaliz.Get(), "IdnToAscii");
  }
  if (!convert) return false;
  const std::wstring wide = WidenUtf8(utf8);
  if (wide.empty() || wide.find(L'\xfffd') != std::wstring::npos) return false;
  // No flags: unassigned code points are refused, as a name registered
  // with the provider cannot hold them.
  wchar_t out[256];
  const int n = convert(0, wide.data(), static_cast<int>(wide.size()), out, 255);
  if (n <= 0) return false;
  ascii = NarrowAscii(std::wstring_view(out, static_cast<std::size_t>(n)));
  // A terminating zero is counted only when the input had one.
  while (!ascii.empty() && ascii.back() == '\0') ascii.pop_back();
  return true;
}

}  // namespace qvr
