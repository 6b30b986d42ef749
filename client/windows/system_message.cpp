#include "client/windows/system_message.h"

#include "client/windows/wide_text.h"
#include "platform/win32/owned.h"

namespace qvr {

std::wstring SystemMessageW(DWORD error) {
  wchar_t* raw = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error, 0, reinterpret_cast<wchar_t*>(&raw), 0, nullptr);
  platform::win32::UniqueLocal<wchar_t*> owned(raw);
  // Widened from the narrow number: the library's wide number text goes
  // through its wide printf, which would bring some 20 KB with it.
  if (length == 0 || raw == nullptr) return L"error " + WidenUtf8(std::to_string(error));
  std::wstring text(raw, length);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  return text;
}

std::string SystemMessage(DWORD error) {
  std::string text;
  NarrowUtf8(SystemMessageW(error), text);
  return text;
}

}  // namespace qvr
